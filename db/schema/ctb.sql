-- Accounting integration tables (CTB_).
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.

-- The accounts each event of a note is posted to, per dealership (dealership 0: the company's
-- default). Events: NOTA, MERCADORIA, ICMS, ICMS_RETIDO, PIS, COFINS.
CREATE TABLE CTB_CONTA_INTEGRACAO (
  EMPRESA        INTEGER NOT NULL,
  REVENDA        INTEGER NOT NULL,
  EVENTO         VARCHAR(20) NOT NULL,
  CONTA_DEBITO   VARCHAR(20) NOT NULL,
  CONTA_CREDITO  VARCHAR(20) NOT NULL,
  CONSTRAINT PK_CTB_CONTA_INTEGRACAO PRIMARY KEY (EMPRESA, REVENDA, EVENTO)
);

CREATE SEQUENCE GEN_CTB_LANCAMENTO;

-- The postings of notes: each event one debit and one credit row; a reversal adds the rows of
-- the opposite nature and marks the rows it reverses.
CREATE TABLE CTB_LANCAMENTO_INTEGRACAO (
  LANCAMENTO            INTEGER NOT NULL,
  EMPRESA               INTEGER NOT NULL,
  REVENDA               INTEGER NOT NULL,
  OPERACAO              INTEGER NOT NULL,
  TIPO                  CHAR(1) NOT NULL,       -- 'A' posting, 'C' reversal
  EVENTO                VARCHAR(20) NOT NULL,
  CONTA                 VARCHAR(20) NOT NULL,
  NATUREZA              CHAR(1) NOT NULL,       -- 'D' debit, 'C' credit
  VALOR                 NUMERIC(15,2) NOT NULL,
  DTA_LANCAMENTO        DATE NOT NULL,
  NUMERO_NOTA_FISCAL    INTEGER,
  SERIE_NOTA_FISCAL     VARCHAR(5),
  HISTORICO             VARCHAR(200),
  USUARIO               INTEGER,
  LCTO_ORIGEM           INTEGER,
  LANCAMENTO_ESTORNADO  INTEGER,                -- a reversal row: the row it reverses
  ESTORNADO             CHAR(1) DEFAULT 'N' NOT NULL,
  DTA_INCLUSAO          TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_CTB_LANCAMENTO_INTEGRACAO PRIMARY KEY (LANCAMENTO)
);

CREATE INDEX IX_CTB_LANCAMENTO_OPERACAO ON CTB_LANCAMENTO_INTEGRACAO (EMPRESA, REVENDA, OPERACAO);
