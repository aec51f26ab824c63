-- The attachment and linked-document folders of the vehicles (after the vehicle tables).

-- ---- Document folders of the vehicles ----
-- Columns added when the table does not have them yet.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'VEI_PARAMETRO' T, 'DIR_PASTA_ANEXOS' C, 'VARCHAR(250)' D FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_PARAMETRO', 'DIR_PASTA_DOC_VINCULADO', 'VARCHAR(250)' FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
