-- Vehicle tables (VEI_): parameters and model editions.
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use.

-- Vehicle parameters of a dealership.
CREATE TABLE VEI_PARAMETRO (
  EMPRESA               INTEGER NOT NULL,
  REVENDA               INTEGER NOT NULL,
  UTILIZA_PRECO_PACOTE  CHAR(1),
  UTILIZA_PRECO_EDICAO  CHAR(1),
  FORMA_CONTATO         INTEGER,         -- default contact form of the vehicles department
  SN_UTILIZA_SERVICO_CONECTADO CHAR(1),  -- connected-services flag (null read as 'N')
  CONSTRAINT PK_VEI_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);

-- Editions of a model and model year.
CREATE TABLE VEI_MODELO_EDICAO (
  EMPRESA             INTEGER NOT NULL,
  MODELO              VARCHAR(20) NOT NULL,
  ANO_MODELO          INTEGER NOT NULL,
  EDICAO              VARCHAR(20) NOT NULL,
  PROG_REVISAO_SERIE  CHAR(1),
  CONSTRAINT PK_VEI_MODELO_EDICAO PRIMARY KEY (EMPRESA, MODELO, ANO_MODELO, EDICAO)
);

-- Vehicle models.
CREATE TABLE VEI_MODELO (
  EMPRESA     INTEGER NOT NULL,
  MODELO      VARCHAR(20) NOT NULL,
  DES_MODELO  VARCHAR(60),
  FAMILIA     VARCHAR(20),                 -- VEI_FAMILIA of the model; length inferred
  CONSTRAINT PK_VEI_MODELO PRIMARY KEY (EMPRESA, MODELO)
);

-- Vehicle families (brand lines) of a company.
CREATE TABLE VEI_FAMILIA (
  EMPRESA      INTEGER NOT NULL,
  FAMILIA      VARCHAR(20) NOT NULL,
  DES_FAMILIA  VARCHAR(60),
  MARCA        VARCHAR(10),                -- brand code, as GER_REVENDA.MARCA
  CONSTRAINT PK_VEI_FAMILIA PRIMARY KEY (EMPRESA, FAMILIA)
);

-- Vehicles of a company: what the inventory reads of them.
CREATE TABLE VEI_VEICULO (
  EMPRESA                   INTEGER NOT NULL,
  VEICULO                   INTEGER NOT NULL,
  REVENDA_ORIGEM            INTEGER,
  CHASSI                    VARCHAR(30),
  MODELO                    VARCHAR(20),
  NOVO_USADO                CHAR(1),              -- 'N' new, 'U' used
  SITUACAO                  VARCHAR(3),           -- stock situation code; length inferred
  CATEGORIA_VEICULO         INTEGER,
  FORMULA                   INTEGER,              -- costing formula (VEI_FORMULA_LINHA)
  POSICAO_FISCAL            VARCHAR(10),          -- NCM
  COD_SEGMENTO_NCM          INTEGER,
  CEST                      VARCHAR(7),
  DTA_ENTRADA               DATE,
  VAL_CUSTO_CONTABIL        NUMERIC(15,2),
  VAL_PRESENTE_VENDA        NUMERIC(15,2),
  EMPRESA_NFENTRADA         INTEGER,              -- the entry invoice's key
  REVENDA_NFENTRADA         INTEGER,
  NUMERO_NOTA_NFENTRADA     INTEGER,
  SERIE_NOTA_NFENTRADA      VARCHAR(5),
  TIPO_TRANSACAO_NFENTRADA  VARCHAR(3),
  CONTADOR_NFENTRADA        INTEGER,
  TIPO_COMERCIALIZACAO      INTEGER,              -- VEI_TIPO_COMERCIALIZACAO; type inferred
  DTA_FAT_FABRICA           DATE,                 -- the factory's invoice (purchase) date
  DTA_VENDA                 DATE,
  NUMERO_NOTA_VENDA_DIRETA  INTEGER,              -- the factory's invoice of a direct sale
  DEPARTAMENTO              INTEGER,              -- GER_DEPARTAMENTO of the vehicle's sale
  CONSTRAINT PK_VEI_VEICULO PRIMARY KEY (EMPRESA, VEICULO)
);

CREATE INDEX IDX_VEI_VEICULO_CHASSI ON VEI_VEICULO (CHASSI);

-- Freight notes of a vehicle, added to its cost.
CREATE TABLE VEI_NOTA_FRETE (
  EMPRESA            INTEGER NOT NULL,
  REVENDA            INTEGER NOT NULL,
  VEICULO            INTEGER NOT NULL,
  NOTA_FRETE         INTEGER NOT NULL,
  DTA_ENTRADA_SAIDA  DATE,
  VAL_FRETE          NUMERIC(15,2),
  CONSTRAINT PK_VEI_NOTA_FRETE PRIMARY KEY (EMPRESA, REVENDA, VEICULO, NOTA_FRETE)
);

-- Expense kinds and the expenses of a vehicle.
CREATE TABLE VEI_DESPESA (
  EMPRESA                INTEGER NOT NULL,
  DESPESA                INTEGER NOT NULL,
  DES_DESPESA            VARCHAR(60),
  SINAL                  CHAR(1),           -- '+' or '-'
  COMPOE_CUSTO_CONTABIL  CHAR(1),
  CONSTRAINT PK_VEI_DESPESA PRIMARY KEY (EMPRESA, DESPESA)
);

CREATE TABLE VEI_DESPESA_VEICULO (
  EMPRESA              INTEGER NOT NULL,
  VEICULO              INTEGER NOT NULL,
  DESPESA              INTEGER NOT NULL,
  SEQUENCIA            INTEGER NOT NULL,
  DTA_DESPESA_VEICULO  DATE,
  VAL_DESPESA_VEICULO  NUMERIC(15,2),
  CONSTRAINT PK_VEI_DESPESA_VEICULO PRIMARY KEY (EMPRESA, VEICULO, DESPESA, SEQUENCIA)
);

-- Costing formulas: how each line enters the cost, the gross profit and the margin.
CREATE TABLE VEI_FORMULA_LINHA (
  EMPRESA              INTEGER NOT NULL,
  FORMULA              INTEGER NOT NULL,
  LINHA_FORMULA        INTEGER NOT NULL,
  CUSTO_TOTAL          CHAR(1),
  LUCRO_BRUTO          CHAR(1),
  MARGEM_CONTRIBUICAO  CHAR(1),
  CUSTO_CONTABIL       CHAR(1),
  TIPO                 CHAR(1),
  INCIDENCIA           CHAR(1),
  STATUS               CHAR(1),           -- 'A' active
  -- The title a line asks for when the vehicle is sold (types inferred):
  GERAR_TITULO                 CHAR(1),     -- 'P' payable, 'R' receivable
  TIPO_TRANSACAO               CHAR(1),     -- transaction kind of the note ('S' sale, 'E' entry)
  TIPO_VALOR                   CHAR(1),     -- 'H' historical value, else present value
  GERAR_TITULO_VALOR_NEGATIVO  CHAR(1),     -- 'S': a negative value gives a title of its absolute value
  TITULO_INDIVIDUAL_BONUS      CHAR(1),     -- 'S': one title per group of bonus records (per-unit lines)
  GRUPO_BONUS                  VARCHAR(20), -- bonus group asked of the vehicle library; length inferred
  PREVISAO                     CHAR(1),
  TIPO_VECTO                   CHAR(1),     -- 'R' by reference date, else the due-date rule
  DIAS_VECTO                   INTEGER,
  CLIENTE                      INTEGER,     -- the title's customer
  ORIGEM                       INTEGER,
  REFERENCIA                   VARCHAR(20), -- length inferred
  EXCLUI_TITULO_NA_DEVOLUCAO   CHAR(1),     -- 'S': the title is returned with the vehicle
  CONSTRAINT PK_VEI_FORMULA_LINHA PRIMARY KEY (EMPRESA, FORMULA, LINHA_FORMULA)
);

-- A vehicle's costing, line by line, live and frozen per proposal.
CREATE TABLE VEI_VEICULO_CUSTEIO (
  EMPRESA        INTEGER NOT NULL,
  VEICULO        INTEGER NOT NULL,
  FORMULA        INTEGER NOT NULL,
  LINHA_FORMULA  INTEGER NOT NULL,
  VAL_HISTORICO  NUMERIC(15,2),
  VAL_PRESENTE   NUMERIC(15,2),
  CLIENTE_FI     INTEGER,                -- the customer of the line's title when not 0; type inferred
  CONSTRAINT PK_VEI_VEICULO_CUSTEIO PRIMARY KEY (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA)
);

CREATE TABLE VEI_VEICULO_CUSTEIO_HISTORICO (
  EMPRESA        INTEGER NOT NULL,
  VEICULO        INTEGER NOT NULL,
  REVENDA        INTEGER NOT NULL,
  PROPOSTA       INTEGER NOT NULL,
  FORMULA        INTEGER NOT NULL,
  LINHA_FORMULA  INTEGER NOT NULL,
  VAL_HISTORICO  NUMERIC(15,2),
  VAL_PRESENTE   NUMERIC(15,2),
  CONSTRAINT PK_VEI_VEICULO_CUSTEIO_HIST PRIMARY KEY (EMPRESA, VEICULO, REVENDA, PROPOSTA, FORMULA, LINHA_FORMULA)
);

-- Appraisals handed to the valuation service by the general-functions library.
CREATE TABLE VEI_AVALIACAO_VMOTORS (
  AVALIACAO        INTEGER NOT NULL,
  ID_VMOTORS       INTEGER,
  JSON             BLOB SUB_TYPE TEXT,
  DTA_ATUALIZACAO  TIMESTAMP,
  CONSTRAINT PK_VEI_AVALIACAO_VMOTORS PRIMARY KEY (AVALIACAO)
);

-- ---- Vehicles published on the web portal ----
-- Columns added when the table does not have them yet.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'VEI_PARAMETRO' T, 'UTILIZA_WEBMOTORS' C, 'CHAR(1)' D FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^

-- ---- Inventory date of the vehicles' services ----
-- Columns added when the table does not have them yet.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'VEI_PARAMETRO' T, 'DTA_INVENTARIO_VEICULO' C, 'CHAR(1)' D FROM RDB$DATABASE) L (T, C, D)  -- E by issue, N by closing of the service order
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
-- ---- The shared vehicle calculations: what their datasets and the vehicle library read ----

-- Public price and paint surcharges ('S' solid, 'M' metallic, 'P' pearl, 'E' special) of a model,
-- of a model edition, and per dealership.
ALTER TABLE VEI_MODELO
  ADD PRECO_PUBLICO  NUMERIC(15,2),
  ADD VAL_PINTURA_S  NUMERIC(15,2),
  ADD VAL_PINTURA_M  NUMERIC(15,2),
  ADD VAL_PINTURA_P  NUMERIC(15,2),
  ADD VAL_PINTURA_E  NUMERIC(15,2);

ALTER TABLE VEI_MODELO_EDICAO
  ADD VAL_PINTURA_S  NUMERIC(15,2),
  ADD VAL_PINTURA_M  NUMERIC(15,2),
  ADD VAL_PINTURA_P  NUMERIC(15,2),
  ADD VAL_PINTURA_E  NUMERIC(15,2);

CREATE TABLE VEI_MODELO_PRECO (
  EMPRESA        INTEGER NOT NULL,
  MODELO         VARCHAR(20) NOT NULL,
  REVENDA        INTEGER NOT NULL,
  PRECO_PUBLICO  NUMERIC(15,2),
  VAL_PINTURA_S  NUMERIC(15,2),
  VAL_PINTURA_M  NUMERIC(15,2),
  VAL_PINTURA_P  NUMERIC(15,2),
  VAL_PINTURA_E  NUMERIC(15,2),
  CONSTRAINT PK_VEI_MODELO_PRECO PRIMARY KEY (EMPRESA, MODELO, REVENDA)
);

-- Vehicle categories (the inventory book's summary) and stock situations.
CREATE TABLE VEI_CATEGORIA_VEICULO (
  EMPRESA                INTEGER NOT NULL,
  CATEGORIA_VEICULO      INTEGER NOT NULL,
  DES_CATEGORIA_VEICULO  VARCHAR(40),
  CONSTRAINT PK_VEI_CATEGORIA_VEICULO PRIMARY KEY (EMPRESA, CATEGORIA_VEICULO)
);

CREATE TABLE VEI_SITUACAO (
  EMPRESA       INTEGER NOT NULL,
  SITUACAO      VARCHAR(3) NOT NULL,             -- as VEI_VEICULO.SITUACAO
  DES_SITUACAO  VARCHAR(40),                     -- length inferred
  CONSTRAINT PK_VEI_SITUACAO PRIMARY KEY (EMPRESA, SITUACAO)
);

-- Sale proposals and the returns (dispatcher 'D', insurer 'S', financing 'F') of a negotiation.
CREATE TABLE VEI_PROPOSTA (
  EMPRESA            INTEGER NOT NULL,
  REVENDA            INTEGER NOT NULL,
  PROPOSTA           INTEGER NOT NULL,
  NEGOCIACAO_FINAL   INTEGER,
  SITUACAO           VARCHAR(3),                 -- proposal situation code; length inferred
  OBSERVACAO         VARCHAR(500),               -- length inferred
  CONTATO            INTEGER,                    -- the customer's contact; type inferred
  VEICULO            INTEGER,                    -- the proposal's vehicle (VEI_VEICULO); type inferred
  CONSTRAINT PK_VEI_PROPOSTA PRIMARY KEY (EMPRESA, REVENDA, PROPOSTA)
);

CREATE TABLE VEI_RETORNO (
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  PROPOSTA      INTEGER NOT NULL,
  NEGOCIACAO    INTEGER NOT NULL,
  SEQUENCIA     INTEGER NOT NULL,
  TIPO_RETORNO  CHAR(1),
  VAL_RETORNO   NUMERIC(15,2),
  CONSTRAINT PK_VEI_RETORNO PRIMARY KEY (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, SEQUENCIA)
);

-- Maker's subsidies and their periods.
CREATE TABLE VEI_SUBSIDIO (
  EMPRESA       INTEGER NOT NULL,
  SUBSIDIO      VARCHAR(20) NOT NULL,            -- code; length inferred
  DES_SUBSIDIO  VARCHAR(60),
  CONSTRAINT PK_VEI_SUBSIDIO PRIMARY KEY (EMPRESA, SUBSIDIO)
);

CREATE TABLE VEI_SUBSIDIO_PERIODO (
  EMPRESA       INTEGER NOT NULL,
  SUBSIDIO      VARCHAR(20) NOT NULL,
  PERIODO       INTEGER NOT NULL,
  DTA_INICIAL   DATE,
  DTA_FINAL     DATE,
  VAL_SUBSIDIO  NUMERIC(15,2),
  CONSTRAINT PK_VEI_SUBSIDIO_PERIODO PRIMARY KEY (EMPRESA, SUBSIDIO, PERIODO)
);

-- Option packages and their prices per model year, paint and price kind.
CREATE TABLE VEI_PACOTE (
  EMPRESA     INTEGER NOT NULL,
  PACOTE      VARCHAR(20) NOT NULL,              -- length inferred
  DES_PACOTE  VARCHAR(60),
  CONSTRAINT PK_VEI_PACOTE PRIMARY KEY (EMPRESA, PACOTE)
);

CREATE TABLE VEI_PACOTE_ANO (
  EMPRESA       INTEGER NOT NULL,
  PACOTE        VARCHAR(20) NOT NULL,
  ANO_MODELO    INTEGER NOT NULL,
  TIPO_PINTURA  CHAR(1) NOT NULL,
  TIPO_PRECO    CHAR(1) NOT NULL,                -- price kind; type inferred
  VAL_PACOTE    NUMERIC(15,2),
  CONSTRAINT PK_VEI_PACOTE_ANO PRIMARY KEY (EMPRESA, PACOTE, ANO_MODELO, TIPO_PINTURA, TIPO_PRECO)
);

-- Maker's bonuses of a model and the packages, editions, dealerships and options they cover.
-- A date range with a null start is open.
CREATE TABLE VEI_BONUS (
  EMPRESA               INTEGER NOT NULL,
  BONUS                 INTEGER NOT NULL,
  MODELO                VARCHAR(20),
  GRUPO_BONUS           VARCHAR(20),             -- grouping key; length inferred
  DES_BONUS             VARCHAR(60),
  VAL_BONUS             NUMERIC(15,2),
  DTA_COMPRA_INICIAL    DATE,
  DTA_COMPRA_FINAL      DATE,
  DTA_VENDA_INICIAL     DATE,
  DTA_VENDA_FINAL       DATE,
  DTA_PRODUCAO_INICIAL  DATE,
  DTA_PRODUCAO_FINAL    DATE,
  COMUNICADO            VARCHAR(20),             -- the factory's notice number; length inferred
  CONSTRAINT PK_VEI_BONUS PRIMARY KEY (EMPRESA, BONUS)
);

CREATE TABLE VEI_BONUS_PACOTE (
  EMPRESA  INTEGER NOT NULL,
  BONUS    INTEGER NOT NULL,
  PACOTE   VARCHAR(20) NOT NULL,
  CONSTRAINT PK_VEI_BONUS_PACOTE PRIMARY KEY (EMPRESA, BONUS, PACOTE)
);

CREATE TABLE VEI_BONUS_EDICAO (
  EMPRESA  INTEGER NOT NULL,
  BONUS    INTEGER NOT NULL,
  EDICAO   VARCHAR(20) NOT NULL,
  CONSTRAINT PK_VEI_BONUS_EDICAO PRIMARY KEY (EMPRESA, BONUS, EDICAO)
);

CREATE TABLE VEI_BONUS_REVENDA (
  EMPRESA  INTEGER NOT NULL,
  BONUS    INTEGER NOT NULL,
  REVENDA  INTEGER NOT NULL,
  CONSTRAINT PK_VEI_BONUS_REVENDA PRIMARY KEY (EMPRESA, BONUS, REVENDA)
);

CREATE TABLE VEI_BONUS_OPCIONAL (
  EMPRESA   INTEGER NOT NULL,
  BONUS     INTEGER NOT NULL,
  MODELO    VARCHAR(20) NOT NULL,
  OPCIONAL  VARCHAR(20) NOT NULL,                -- option code; length inferred
  CONSTRAINT PK_VEI_BONUS_OPCIONAL PRIMARY KEY (EMPRESA, BONUS, MODELO, OPCIONAL)
);

CREATE TABLE VEI_BONUS_OPCIONAL_SEM (
  EMPRESA   INTEGER NOT NULL,
  BONUS     INTEGER NOT NULL,
  MODELO    VARCHAR(20) NOT NULL,
  OPCIONAL  VARCHAR(20) NOT NULL,
  CONSTRAINT PK_VEI_BONUS_OPCIONAL_SEM PRIMARY KEY (EMPRESA, BONUS, MODELO, OPCIONAL)
);

-- ---- The ICMS-ST switch of vehicles: what its run and its tax-code swap read and write ----
-- Purchase value, description, PIS/COFINS of imports and the tax codes of the vehicle, its
-- freight, insurance and options (GER_CODIGO_TRIBUTACAO codes; types inferred).
ALTER TABLE VEI_VEICULO
  ADD VAL_COMPRA          NUMERIC(15,2),
  ADD DES_VEICULO         VARCHAR(60),          -- length inferred
  ADD TRIBUTA_VEICULO     INTEGER,
  ADD TRIBUTA_FRETE       INTEGER,
  ADD TRIBUTA_SEGURO      INTEGER,
  ADD TRIBUTA_OPCIONAIS   INTEGER,
  ADD PCT_PIS_IMPORTA     DOUBLE PRECISION,
  ADD PCT_COFINS_IMPORTA  DOUBLE PRECISION;

-- ---- Columns added when the table does not have them yet: the tax columns of a vehicle that
-- follow its NCM code, and what the older identical vehicle in stock is matched by ----
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'VEI_VEICULO' T, 'ORIGEM_VEICULO' C, 'CHAR(1)' D FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'PCT_BASE_PIS', 'DOUBLE PRECISION' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'PCT_BASE_COFINS', 'DOUBLE PRECISION' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'ALIQUOTA_IPI', 'DOUBLE PRECISION' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'PCT_PIS_IMPORTA', 'DOUBLE PRECISION' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'PCT_COFINS_IMPORTA', 'DOUBLE PRECISION' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'PCT_IMPOSTO_IMPORTACAO', 'DOUBLE PRECISION' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'ALIQ_MAJORACAO_COFINS', 'DOUBLE PRECISION' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'TRIBUTA_VEICULO', 'INTEGER' FROM RDB$DATABASE
      UNION ALL SELECT 'VEI_VEICULO', 'COR', 'VARCHAR(10)' FROM RDB$DATABASE -- colour code; length inferred
      UNION ALL SELECT 'VEI_VEICULO', 'OPCIONAIS', 'VARCHAR(200)' FROM RDB$DATABASE  -- option codes fitted, as one text; length inferred
      UNION ALL SELECT 'VEI_VEICULO', 'DTA_COMPRA_FABRICA', 'DATE' FROM RDB$DATABASE -- bought from the factory
      UNION ALL SELECT 'VEI_SITUACAO', 'LOCALIZACAO', 'CHAR(1)' FROM RDB$DATABASE    -- 'E' in stock, 'V' sold
      UNION ALL SELECT 'VEI_PROPOSTA', 'VEICULO', 'INTEGER' FROM RDB$DATABASE)       -- the proposal's vehicle
      L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
