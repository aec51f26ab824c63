-- The classification of the vehicles department's CRM contacts and the kind of a model family.
-- Firebird 3, dialect 3. Columns added when the tables do not have them yet; the contact columns
-- follow OFI_PARAMETRO, the family kind's length is inferred.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'VEI_PARAMETRO' T, 'TIPO_CONTATO' C, 'VARCHAR(3)' D FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_PARAMETRO', 'SUB_TIPO_CONTATO', 'VARCHAR(3)' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_PARAMETRO', 'ORIGEM_TRAFEGO', 'INTEGER' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_FAMILIA', 'TIPO_FAMILIA', 'VARCHAR(10)' FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^

-- The delivery schedule of a sale's vehicle (the vehicle-delivery SMS names its model and the
-- consultant who scheduled it). Types inferred; the key follows the proposal.
CREATE TABLE VEI_AGENDA_ENTREGA (
  EMPRESA          INTEGER NOT NULL,
  REVENDA          INTEGER NOT NULL,
  PROPOSTA         INTEGER NOT NULL,
  VEICULO          INTEGER,
  USUARIO          INTEGER,          -- who scheduled the delivery
  DTA_ENTREGA      TIMESTAMP,
  DTA_ENTREGA_PREVISTA TIMESTAMP,  -- the delivery date the proposal's invoice checks
  CONSTRAINT PK_VEI_AGENDA_ENTREGA PRIMARY KEY (EMPRESA, REVENDA, PROPOSTA)
);
