-- The management budget: the monthly forecast per budget cost centre and budget account, and the
-- accounting cost centre and account each budget code stands for. Firebird 3, dialect 3. Types
-- not given by the data are commented.

CREATE TABLE EIS_CENTROCUSTO (
  EMPRESA    INTEGER NOT NULL,
  CODIGO     INTEGER NOT NULL,     -- type inferred
  CODCCUSTO  INTEGER,              -- CTB_CENTRO_CUSTO.CENTRO_CUSTO
  CONSTRAINT PK_EIS_CENTROCUSTO PRIMARY KEY (EMPRESA, CODIGO)
);

CREATE TABLE EIS_CONTA (
  EMPRESA   INTEGER NOT NULL,
  CODIGO    INTEGER NOT NULL,      -- type inferred
  CODCONTA  VARCHAR(20),           -- CTB_CONTA.CONTA; length inferred
  CONSTRAINT PK_EIS_CONTA PRIMARY KEY (EMPRESA, CODIGO)
);

CREATE TABLE EIS_PREVRESULTADO (
  EMPRESA  INTEGER NOT NULL,
  REVENDA  INTEGER NOT NULL,
  ANOMES   INTEGER NOT NULL,       -- yyyymm; type inferred
  CCUSTO   INTEGER NOT NULL,       -- EIS_CENTROCUSTO.CODIGO
  CCONTAB  INTEGER NOT NULL,       -- EIS_CONTA.CODIGO
  VALOR    NUMERIC(15,2),
  CONSTRAINT PK_EIS_PREVRESULTADO PRIMARY KEY (EMPRESA, REVENDA, ANOMES, CCUSTO, CCONTAB)
);
