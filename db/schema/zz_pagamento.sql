-- Card and terminal payments of a counter attendance or a workshop order and the link of a
-- payment line to its QR payment item: the tables they read and the columns they use on tables
-- that earlier scripts make. Firebird 3, dialect 3. Runs after the other scripts (file-name
-- order); each column is added only when missing. Each type not given by the data is commented.

-- Payment conditions that carry a card reference (paid on a card terminal).
CREATE TABLE FIN_REF_PAGTO_CARTAO (
  EMPRESA   INTEGER NOT NULL,
  REVENDA   INTEGER NOT NULL,
  CONDICAO  INTEGER NOT NULL,
  CONSTRAINT PK_FIN_REF_PAGTO_CARTAO PRIMARY KEY (EMPRESA, REVENDA, CONDICAO)
);

-- Links a payment line (a counter line or a workshop line) to the QR payment item that settles
-- it. No key is given by the data: a line is found by its own columns, an item by its four.
CREATE TABLE FAT_MEIOSPAGAMENTO_TITULO (
  EMP_FORMPAG           INTEGER,
  REV_FORMPAG           INTEGER,
  CONTATO_FORMPAG       INTEGER,
  CONTADOR_FORMPAG      INTEGER,
  CONDICAO_FORMPAG      INTEGER,
  NRO_DIAS_FORMPAG      INTEGER,         -- type inferred
  EMP_FORMPAG_OS        INTEGER,
  REV_FORMPAG_OS        INTEGER,
  NRO_OS                INTEGER,
  TIPO_SERVICO_OS       VARCHAR(10),     -- as OFI_FORMA_PAGAMENTO_OS
  CONDICAO_FORMPAG_OS   INTEGER,
  ORIGEM_OS             CHAR(1),         -- "G"; type inferred
  NRO_DIAS_FORMPAG_OS   INTEGER,         -- type inferred
  EMP_QRQUARN           INTEGER,
  REV_QRQUARN           INTEGER,
  CONTATO_QRQUARN       INTEGER,
  SEQUENCIA_QRQUARN     INTEGER
);
CREATE INDEX IDX_MEIOSPAGTO_TIT_FORMPAG ON FAT_MEIOSPAGAMENTO_TITULO (EMP_FORMPAG, REV_FORMPAG, CONTATO_FORMPAG);
CREATE INDEX IDX_MEIOSPAGTO_TIT_OS ON FAT_MEIOSPAGAMENTO_TITULO (EMP_FORMPAG_OS, REV_FORMPAG_OS, NRO_OS);

-- ---- Columns ----
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      -- the dealership's POS integration and its credit and debit conditions
      SELECT 'GER_REVENDA' T, 'USA_POSCONECT' C, 'CHAR(1)' D FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'CONDICAO_PAGCRE_POSCONECT', 'INTEGER' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'CONDICAO_PAGDEB_POSCONECT', 'INTEGER' FROM RDB$DATABASE
      -- the order of a counter payment line; type inferred
      UNION ALL SELECT 'OFI_FORMA_PAGAMENTO', 'ORDEM', 'INTEGER' FROM RDB$DATABASE
      UNION ALL SELECT 'OFI_FORMA_PAGAMENTO', 'NRO_DIAS', 'INTEGER' FROM RDB$DATABASE
      UNION ALL SELECT 'OFI_FORMA_PAGAMENTO_OS', 'NRO_DIAS', 'INTEGER' FROM RDB$DATABASE
      UNION ALL SELECT 'CAC_CONTATO', 'DEPARTAMENTO', 'INTEGER' FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
