-- Parts tables (PEC_): parts and their stock, discount groups, price tables and the parts
-- parameters of a dealership (month closing, price policies, price tables).
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use.

-- Parts of a company.
CREATE TABLE PEC_ITEM_ESTOQUE (
  EMPRESA              INTEGER NOT NULL,
  ITEM_ESTOQUE         INTEGER NOT NULL,
  DESCRICAO            VARCHAR(60),       -- length inferred
  CODIGO_TRIBUTACAO_E  INTEGER,
  CODIGO_TRIBUTACAO_S  INTEGER,
  BASE_PIS             DOUBLE PRECISION,
  BASE_COFINS          DOUBLE PRECISION,
  IPI_VENDA            CHAR(1),
  GRUPO_DESCONTO       INTEGER,
  -- The four prices below may be read from a price table instead (PEC_PARAMETRO).
  PRECO_PUBLICO_ATUAL  NUMERIC(15,2),
  PRECO_GARANTIA       NUMERIC(15,2),
  PRECO_ALTERNATIVO    NUMERIC(15,2),
  PRECO_A_VISTA        NUMERIC(15,2),
  PRECO_MARKUP         NUMERIC(15,2),
  MARCA                VARCHAR(20),
  ALIQUOTA_IPI         DOUBLE PRECISION,
  LOTE_ECONOMICO       INTEGER,
  ACRESCIMO_DESCONTO   CHAR(1),
  CONSTRAINT PK_PEC_ITEM_ESTOQUE PRIMARY KEY (EMPRESA, ITEM_ESTOQUE)
);

-- Stock of a part in a dealership.
CREATE TABLE PEC_ITEM_REVENDA (
  EMPRESA          INTEGER NOT NULL,
  REVENDA          INTEGER NOT NULL,
  ITEM_ESTOQUE     INTEGER NOT NULL,
  VAL_ESTOQUE      NUMERIC(15,2),
  QTD_CONTABIL     DOUBLE PRECISION,
  CUSTO_REPOSICAO  NUMERIC(15,2),  -- replacement cost kept by the general library's rule
  CONSTRAINT PK_PEC_ITEM_REVENDA PRIMARY KEY (EMPRESA, REVENDA, ITEM_ESTOQUE)
);

-- Public item to stock item.
CREATE TABLE PEC_ITEM_RELACAO (
  EMPRESA       INTEGER NOT NULL,
  ITEM_PUBLICO  INTEGER NOT NULL,
  ITEM_ESTOQUE  INTEGER NOT NULL,
  CONSTRAINT PK_PEC_ITEM_RELACAO PRIMARY KEY (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE)
);

-- Discount groups.
CREATE TABLE PEC_GRUPO_DESCONTO (
  EMPRESA               INTEGER NOT NULL,
  GRUPO_DESCONTO        INTEGER NOT NULL,
  PCT_DESCONTO          DOUBLE PRECISION,
  PCT_DESC_MONOFASICAS  DOUBLE PRECISION,
  PCT_DESCONTO_VENDA    DOUBLE PRECISION,
  CONSTRAINT PK_PEC_GRUPO_DESCONTO PRIMARY KEY (EMPRESA, GRUPO_DESCONTO)
);

-- Prices of the parts in the numbered price tables of a company.
CREATE TABLE PEC_TABELA_PRECO_ITEM (
  EMPRESA       INTEGER NOT NULL,
  TABELA        INTEGER NOT NULL,  -- table number named by PEC_PARAMETRO; integer inferred
  ITEM_ESTOQUE  INTEGER NOT NULL,
  PRECO         NUMERIC(15,2),
  CONSTRAINT PK_PEC_TABELA_PRECO_ITEM PRIMARY KEY (EMPRESA, TABELA, ITEM_ESTOQUE)
);

-- Parts parameters of a dealership: month closing, price policies and price tables.
CREATE TABLE PEC_PARAMETRO (
  EMPRESA                      INTEGER NOT NULL,
  REVENDA                      INTEGER NOT NULL,
  DATA_ENCERRAMENTO            DATE,
  PECA_MAIS_DE_UMA_TRIBUTACAO  CHAR(1),
  -- Policy percentages (0 to 100); precision inferred.
  PCT_POLITICA_1               NUMERIC(9,4),
  PCT_POLITICA_2               NUMERIC(9,4),
  PCT_POLITICA_3               NUMERIC(9,4),
  PCT_POLITICA_4               NUMERIC(9,4),
  PCT_POLITICA1_GAR            NUMERIC(9,4),
  PCT_POLITICA2_GAR            NUMERIC(9,4),
  PCT_POLITICA3_GAR            NUMERIC(9,4),
  PCT_POLITICA4_GAR            NUMERIC(9,4),
  DES_POLITICA_1               VARCHAR(50),  -- length inferred
  DES_POLITICA_2               VARCHAR(50),
  DES_POLITICA_3               VARCHAR(50),
  DES_POLITICA_4               VARCHAR(50),
  VALOR_MEIO_TURNO             DOUBLE PRECISION,
  FORMA_CONTATO                INTEGER,
  CONSISTE_DESC_LOTE           CHAR(1),
  USA_PRECO_MARKUP             CHAR(1),
  DEPTOS_USAM_PRECO_MARCKUP    VARCHAR(200),
  -- Price table (PEC_TABELA_PRECO_ITEM.TABELA) each price of the parts is read from at this
  -- dealership; null: the part's own column. Table numbers; integer inferred.
  PRECO_PUBLICO_ATUAL          INTEGER,
  PRECO_GARANTIA               INTEGER,
  PRECO_ALTERNATIVO            INTEGER,
  PRECO_A_VISTA                INTEGER,
  CONSTRAINT PK_PEC_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);

-- Quantities of a part per area (parts library).
CREATE TABLE PEC_ITEM_AREA (
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  ITEM_ESTOQUE  INTEGER NOT NULL,
  AREA          VARCHAR(10) NOT NULL,
  DISPONIVEL    DOUBLE PRECISION,
  ORCADA        DOUBLE PRECISION,
  CONSTRAINT PK_PEC_ITEM_AREA PRIMARY KEY (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA)
);

-- Monthly stock closing of a part (parts library).
CREATE TABLE PEC_ENCERRAMENTO_ITEM (
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  ITEM_ESTOQUE  INTEGER NOT NULL,
  ANO_MES       VARCHAR(6) NOT NULL,
  QTD_CONTABIL  DOUBLE PRECISION,
  VAL_ESTOQUE   NUMERIC(15,2),
  CONSTRAINT PK_PEC_ENCERRAMENTO_ITEM PRIMARY KEY (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_MES)
);


-- Economic batches of parts and the largest discount each accepts.
CREATE TABLE PEC_LOTE_ECONOMICO (
  EMPRESA          INTEGER NOT NULL,
  COD_LOTE         INTEGER NOT NULL,
  DES_LOTE         VARCHAR(60),
  DESCONTO_MAXIMO  DOUBLE PRECISION,
  CONSTRAINT PK_PEC_LOTE_ECONOMICO PRIMARY KEY (EMPRESA, COD_LOTE)
);


-- Promotions of a dealership, valid between two dates and for a list of departments.
CREATE TABLE PEC_PROMOCAO (
  EMPRESA                  INTEGER NOT NULL,
  REVENDA                  INTEGER NOT NULL,
  PROMOCAO                 INTEGER NOT NULL,
  DES_PROMOCAO             VARCHAR(60),
  DTA_INICIO               DATE,
  DTA_FIM                  DATE,
  DEPARTAMENTOS_VALIDADE   VARCHAR(200),   -- comma-separated department numbers
  CONSTRAINT PK_PEC_PROMOCAO PRIMARY KEY (EMPRESA, REVENDA, PROMOCAO)
);


CREATE TABLE PEC_ITEM_PROMOCAO (
  EMPRESA         INTEGER NOT NULL,
  REVENDA         INTEGER NOT NULL,
  PROMOCAO        INTEGER NOT NULL,
  ITEM_ESTOQUE    INTEGER NOT NULL,
  PRECO_PROMOCAO  NUMERIC(15,2),
  CONSTRAINT PK_PEC_ITEM_PROMOCAO PRIMARY KEY (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE)
);
