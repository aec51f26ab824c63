-- The expense values and the invoice rules of the billing module: the cross references of the
-- financial origins, the posting references of the facts, and the columns they use on tables
-- that earlier scripts create when missing. Firebird 3, dialect 3. Runs after those scripts
-- (file-name order); each column is added only when missing. Types not given by the data are
-- commented.

-- The accounting codes (FAT_CODIGO_CONTABIL) a financial origin is posted with.
CREATE TABLE FIN_REFCRUZADA (
  EMPRESA         INTEGER NOT NULL,
  REVENDA         INTEGER NOT NULL,
  ORIGEM          INTEGER NOT NULL,
  SEQUENCIA       INTEGER NOT NULL,  -- several codes per origin; type inferred
  CONTABIL_VALOR  INTEGER,           -- FAT_CODIGO_CONTABIL.CODIGO_CONTABIL of the value
  CONSTRAINT PK_FIN_REFCRUZADA PRIMARY KEY (EMPRESA, REVENDA, ORIGEM, SEQUENCIA)
);

-- How a fact's value is posted: OPERACAO "LCTO_TITULO", CAMPO_ORIGEM "VAL_TITULO" and
-- OPERACAO_TITULO "LC" mark an origin whose titles the reconciler posts.
CREATE TABLE GER_REFERENCIA_FATOS (
  EMPRESA          INTEGER NOT NULL,
  REVENDA          INTEGER NOT NULL,
  OPERACAO         VARCHAR(30) NOT NULL,  -- length inferred
  CAMPO_ORIGEM     VARCHAR(31) NOT NULL,  -- a column name
  ORIGEM           INTEGER NOT NULL,
  OPERACAO_TITULO  VARCHAR(3),            -- length inferred
  CONSTRAINT PK_GER_REFERENCIA_FATOS PRIMARY KEY (EMPRESA, REVENDA, OPERACAO, CAMPO_ORIGEM, ORIGEM)
);

-- ---- Columns ----
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'FIN_ORIGEM' T, 'CONTA_DESPESA' C, 'VARCHAR(20)' D FROM RDB$DATABASE  -- CTB_CONTA.CONTA; length inferred
      UNION ALL SELECT 'FIN_ORIGEM', 'TRIBUTO', 'CHAR(1)' FROM RDB$DATABASE  -- "S": the origin retains taxes
      UNION ALL SELECT 'FIN_TITULO', 'DOCUMENTO_ZEEV', 'VARCHAR(30)' FROM RDB$DATABASE  -- workflow document; length inferred
      UNION ALL SELECT 'FIN_TITULO', 'OPERACAO', 'INTEGER' FROM RDB$DATABASE
      UNION ALL SELECT 'FAT_FRENTE_CAIXA', 'TIPO_OS', 'CHAR(1)' FROM RDB$DATABASE  -- as FAT_MOVIMENTO_CAPA.TIPO_OS
      UNION ALL SELECT 'FAT_FRENTE_CAIXA', 'SITUACAO', 'CHAR(1)' FROM RDB$DATABASE
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'TIPO_OS', 'CHAR(1)' FROM RDB$DATABASE
      UNION ALL SELECT 'FAT_CONDICAO_PAGAMENTO', 'ORIGEM', 'INTEGER' FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
