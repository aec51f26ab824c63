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
