-- Expense processes of a dealership, their allocation over cost centres, the expected approvers
-- and the authority-level policy that names them. Firebird 3, dialect 3. Types not given by the
-- data are commented.

CREATE TABLE FAT_PROCESSO_DESPESA (
  EMPRESA              INTEGER NOT NULL,
  REVENDA              INTEGER NOT NULL,
  NRO_PROCESSO         INTEGER NOT NULL,
  DESCRICAO            VARCHAR(200),    -- length inferred
  USUARIO_AUTORIZANTE  INTEGER,         -- the user asked instead of the policy's approvers
  CLIENTE              INTEGER,         -- the supplier of the expense (its advance titles)
  VAL_PROCESSO         NUMERIC(15,2),
  DTA_EMISSAO          DATE,
  SITUACAO             CHAR(1),         -- "A", "E", "P" live; other letters closed; meaning inferred
  DEPARTAMENTO         INTEGER,
  ORIGEM               INTEGER,         -- FIN_ORIGEM of the expense; type inferred
  CONSTRAINT PK_FAT_PROCESSO_DESPESA PRIMARY KEY (EMPRESA, REVENDA, NRO_PROCESSO)
);

-- Allocation rows; the first eight columns in the order a department-only process fills them.
CREATE TABLE FAT_PROCESSO_DESPESA_RATEIO (
  EMPRESA               INTEGER NOT NULL,
  REVENDA               INTEGER NOT NULL,
  NRO_PROCESSO          INTEGER NOT NULL,
  CENTRO_CUSTO          INTEGER NOT NULL,
  VAL_LANCAMENTO        NUMERIC(15,2),
  SEQUENCIA             INTEGER NOT NULL,
  ORIGEM                INTEGER,         -- FIN_ORIGEM of the expense; type inferred
  REVENDA_CENTRO_CUSTO  INTEGER,         -- the dealership of the cost centre
  PER_LANCAMENTO        NUMERIC(9,4),    -- share of the process; type inferred
  HISTORICO             VARCHAR(200),    -- type inferred
  CONSTRAINT PK_FAT_PROCESSO_DESPESA_RATEIO PRIMARY KEY (EMPRESA, REVENDA, NRO_PROCESSO, CENTRO_CUSTO, SEQUENCIA)
);

-- Expected approvers of an allocation row; APROVADO "S" approved.
CREATE TABLE FAT_PROCESSO_DESPESA_APROVADOR (
  EMPRESA               INTEGER NOT NULL,
  REVENDA               INTEGER NOT NULL,
  NRO_PROCESSO          INTEGER NOT NULL,
  CENTRO_CUSTO          INTEGER NOT NULL,
  SEQUENCIA             INTEGER NOT NULL,
  USUARIO_APROV         INTEGER NOT NULL,
  REVENDA_CENTRO_CUSTO  INTEGER NOT NULL,
  APROVADO              CHAR(1),
  CONSTRAINT PK_FAT_PROCESSO_DESPESA_APROV PRIMARY KEY (EMPRESA, REVENDA, NRO_PROCESSO, CENTRO_CUSTO, SEQUENCIA,
                                                        USUARIO_APROV, REVENDA_CENTRO_CUSTO)
);

-- The value ceilings of a dealership's authority levels 1, 2 and 3.
CREATE TABLE FAT_ALCADAS (
  EMPRESA   INTEGER NOT NULL,
  REVENDA   INTEGER NOT NULL,
  ALCADA_1  NUMERIC(15,2),
  ALCADA_2  NUMERIC(15,2),
  ALCADA_3  NUMERIC(15,2),
  CONSTRAINT PK_FAT_ALCADAS PRIMARY KEY (EMPRESA, REVENDA)
);

-- The positions that approve at a level on a cost centre.
CREATE TABLE FAT_POLITICA_ALCADAS (
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  CENTRO_CUSTO  INTEGER NOT NULL,
  ALCADA        INTEGER NOT NULL,
  CARGO         INTEGER NOT NULL,
  CONSTRAINT PK_FAT_POLITICA_ALCADAS PRIMARY KEY (EMPRESA, REVENDA, CENTRO_CUSTO, ALCADA, CARGO)
);

-- Positions; a substitute position approves in place of the position.
CREATE TABLE CAC_CARGO (
  EMPRESA           INTEGER NOT NULL,
  CARGO             INTEGER NOT NULL,
  DES_CARGO         VARCHAR(60),       -- length inferred
  CARGO_SUBSTITUTO  INTEGER,
  CONSTRAINT PK_CAC_CARGO PRIMARY KEY (EMPRESA, CARGO)
);

-- The shares of the expense of a contact over cost centres and origins.
CREATE TABLE FAT_RATEIO_DESPESA (
  EMPRESA               INTEGER NOT NULL,
  REVENDA               INTEGER NOT NULL,
  CONTATO               INTEGER NOT NULL,
  CENTRO_CUSTO          INTEGER NOT NULL,
  SEQUENCIA             INTEGER NOT NULL,
  REVENDA_CENTRO_CUSTO  INTEGER,
  ORIGEM                INTEGER,
  VAL_LANCAMENTO        NUMERIC(15,2),
  PERCENTUAL            NUMERIC(9,4),    -- percentage; type inferred
  CONSTRAINT PK_FAT_RATEIO_DESPESA PRIMARY KEY (EMPRESA, REVENDA, CONTATO, CENTRO_CUSTO, SEQUENCIA)
);

-- The management shares of the expense of a contact.
CREATE TABLE FAT_RATEIO_DESPESA_GER (
  EMPRESA              INTEGER NOT NULL,
  REVENDA              INTEGER NOT NULL,
  CONTATO              INTEGER NOT NULL,
  SEQUENCIA            INTEGER NOT NULL,
  EMPRESA_ORIGEM       INTEGER,
  REVENDA_ORIGEM       INTEGER,
  CENTRO_CUSTO_ORIGEM  INTEGER,
  ORIGEM               INTEGER,
  VAL_LANCAMENTO       NUMERIC(15,2),
  PER_LANCAMENTO       NUMERIC(9,4),     -- percentage; type inferred
  CONSTRAINT PK_FAT_RATEIO_DESPESA_GER PRIMARY KEY (EMPRESA, REVENDA, CONTATO, SEQUENCIA)
);

-- The shares of a purchase invoice.
CREATE TABLE GMA_RATEIO_DESPESA (
  EMPRESA               INTEGER NOT NULL,
  REVENDA               INTEGER NOT NULL,
  NUMERO_NOTA_FISCAL    INTEGER NOT NULL,
  SERIE_NOTA_FISCAL     VARCHAR(5) NOT NULL,
  TIPO_TRANSACAO        VARCHAR(3) NOT NULL,
  CENTRO_CUSTO          INTEGER NOT NULL,
  SEQUENCIA             INTEGER NOT NULL,
  REVENDA_CENTRO_CUSTO  INTEGER,
  ORIGEM                INTEGER,
  VAL_LANCAMENTO        NUMERIC(15,2),
  PERCENTUAL            NUMERIC(9,4),    -- percentage; type inferred
  CONSTRAINT PK_GMA_RATEIO_DESPESA PRIMARY KEY (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
                                                TIPO_TRANSACAO, CENTRO_CUSTO, SEQUENCIA)
);

-- The payments of an expense process (an advance pays the title REVENDA_TITULO, TITULO, DUPLICATA).
CREATE TABLE FAT_PROCESSO_DESPESA_PAGTO (
  EMPRESA         INTEGER NOT NULL,
  REVENDA         INTEGER NOT NULL,
  NRO_PROCESSO    INTEGER NOT NULL,
  TIPO_TRANSACAO  VARCHAR(3) NOT NULL,
  CONDICAO        INTEGER NOT NULL,
  NRO_DIAS        INTEGER DEFAULT 0 NOT NULL,  -- type inferred
  PERCENTUAL      NUMERIC(9,4),                -- percentage; type inferred
  REVENDA_TITULO  INTEGER,
  TITULO          INTEGER,
  DUPLICATA       VARCHAR(10),
  CONSTRAINT PK_FAT_PROCESSO_DESPESA_PAGTO PRIMARY KEY (EMPRESA, REVENDA, NRO_PROCESSO, TIPO_TRANSACAO, CONDICAO,
                                                        NRO_DIAS)
);
