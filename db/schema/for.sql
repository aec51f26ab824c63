-- Ford dealer tables (FOR_).
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use.

-- Ford parameters of a dealership.
CREATE TABLE FOR_PARAMETRO (
  EMPRESA           INTEGER NOT NULL,
  REVENDA           INTEGER NOT NULL,
  UTILIZA_FORDSEIS  CHAR(1),          -- null counts as 'N'
  PERC_FIDELIDADE   DOUBLE PRECISION, -- loyalty discount percentage
  FAT_AJUSTE_BA     DOUBLE PRECISION, -- price adjustment factor when OPC_CALC_REPOS is 'B'
  FAT_AJUSTE_SP     DOUBLE PRECISION, -- price adjustment factor otherwise
  OPC_CALC_REPOS    CHAR(1),          -- replacement-cost option ('B', ...)
  CONSTRAINT PK_FOR_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);

-- Tolerance of a purchase value against the expected value, and who is told (parts posting).
ALTER TABLE FOR_PARAMETRO
  ADD TOLERANCIA_FP9  NUMERIC(15,2),
  ADD USU_EMAIL_FP9   INTEGER;

-- ---- Frequencies of the scheduled exchanges ----
-- Columns added when the table does not have them yet.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'FOR_PARAMETRO' T, 'FREQUENCIA_LEADS' C, 'INTEGER' D FROM RDB$DATABASE  -- minutes, inferred
      UNION ALL SELECT 'FOR_PARAMETRO', 'FREQUENCIA_SEIS', 'INTEGER' FROM RDB$DATABASE
      UNION ALL SELECT 'FOR_PARAMETRO', 'FREQUENCIA_AGENDA', 'INTEGER' FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
