-- MBB_ tables of the car maker: buy-back returns of parts.
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.

-- A part taken back by the maker, with the exit note that returned it.
CREATE TABLE MBB_RECOMPRA (
  EMPRESA               INTEGER NOT NULL,
  REVENDA               INTEGER NOT NULL,
  RECOMPRA              INTEGER NOT NULL,
  ITEM_ESTOQUE          INTEGER,
  QUANTIDADE            DOUBLE PRECISION,
  SITUACAO_ITEM         CHAR(1),
  NUMERO_NOTA_SAIDA     INTEGER,
  SERIE_NOTA_SAIDA      VARCHAR(5),
  TIPO_TRANSACAO_SAIDA  VARCHAR(3),
  CONTADOR_SAIDA        INTEGER,
  ORDEM_NOTA_SAIDA      INTEGER,
  CONSTRAINT PK_MBB_RECOMPRA PRIMARY KEY (EMPRESA, REVENDA, RECOMPRA)
);
CREATE INDEX IX_MBB_RECOMPRA_SAIDA ON MBB_RECOMPRA (EMPRESA, REVENDA, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA);
