-- General tables (GER_): companies, dealerships, users and permissions, sessions, error log,
-- schedules, numbering, invoice forms, tax codes, calendar, internal messages and approvals.
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use. The grid layouts, the menu and the
-- functions granted to users are in ger_grid.sql.

-- Database version rows; the database clock and the connection check read them.
CREATE TABLE GER_DBVERSAO (
  VERSAO      VARCHAR(20) NOT NULL,  -- version text; read as a number by the connection check
  ATUALIZADO  CHAR(1) DEFAULT 'S',   -- 'N' blocks the login
  CONSTRAINT PK_GER_DBVERSAO PRIMARY KEY (VERSAO)
);

INSERT INTO GER_DBVERSAO (VERSAO, ATUALIZADO) VALUES ('1', 'S');

-- Companies. Row 1 carries the federated sign-in settings of the installation.
CREATE TABLE GER_EMPRESA (
  EMPRESA                    INTEGER NOT NULL,
  NOME                       VARCHAR(100),
  ULTIMA_ATUALIZACAO_SESSAO  TIMESTAMP,      -- last purge of expired session rows (row EMPRESA = 1)
  AUTENTICACAO_FEDERADA      CHAR(1),        -- 'S': sign-in through the identity provider
  TENANT_ID                  VARCHAR(100),   -- identity provider's directory; length inferred
  APPLICATION_ID             VARCHAR(100),   -- registered application; length inferred
  URL_CALLBACK_WEB           VARCHAR(255),   -- length inferred
  URL_CALLBACK_DESKTOP       VARCHAR(255),   -- length inferred
  ESCOPO_AUTH_FEDERADA       VARCHAR(255),   -- scopes requested; length inferred
  ULTIMA_BUSCA_SCRIPT        TIMESTAMP,      -- when the database last fetched its update scripts
  TIPOINT_NFE                CHAR(1),        -- NF-e integration type ('M' ...)
  DIR_FOTO_VEI               VARCHAR(255),  -- folder of the vehicle photos
  BASE_PRODUCAO              VARCHAR(255),  -- scrambled identity of the production database
  CONSTRAINT PK_GER_EMPRESA PRIMARY KEY (EMPRESA)
);

-- Dealerships of a company: the data loaded into the session at login.
CREATE TABLE GER_REVENDA (
  EMPRESA                    INTEGER NOT NULL,
  REVENDA                    INTEGER NOT NULL,
  NOME                       VARCHAR(100),
  RAZAO_SOCIAL               VARCHAR(100),
  NOME_FANTASIA              VARCHAR(100),
  USA_NOME_FANTASIA_RODAPE   CHAR(1),         -- 'S': the trade name goes into report footers
  CNPJ                       VARCHAR(18),     -- digits, or formatted; length inferred
  INSC_ESTADUAL              VARCHAR(20),     -- state registration, as printed; length inferred
  CLIENTE                    INTEGER,         -- customer code of the dealership itself
  REVENDA_MONTADORA          CHAR(1) DEFAULT 'N',
  QDT_HORAS_DIF_SERVIDOR     INTEGER DEFAULT 0,  -- hours added to the server's clock; whole hours inferred
  FUSO_HORARIO               INTEGER,         -- time-zone difference in minutes for NF-e events; 0/null: the system's
  USAR_4DECIMAIS_PECAS       CHAR(1),         -- 'S': part prices carry four decimals
  MARCA                      VARCHAR(10),     -- brand code ("VW", "FORD", "LX", ...); length inferred
  TIPO_MARCA                 VARCHAR(10),     -- brand kind ("A", "C", "M", ...); length inferred
  DIR_ARQUIVOS               VARCHAR(255),
  DIR_ARQUIVOS_WEB           VARCHAR(255),
  DIR_ARQUIVOS_EXPORTACAO    VARCHAR(255),
  EXTENSAO_RELATORIO         INTEGER DEFAULT 0,  -- not 0: reports as ".pdf"; numeric test inferred
  UF                         VARCHAR(2),
  ESTPECAS_ST                CHAR(1),         -- 'S': parts under tax substitution
  IPI_VENDA                  CHAR(1),         -- 'S': parts sales bear IPI
  USA_PAF_ECF                CHAR(1),
  HOMOLOGACAO                CHAR(1),
  ID_NO_ICARROS              VARCHAR(50),     -- not null: classifieds integration; text inferred
  USA_NFCE                   CHAR(1),
  NFCE_ENDERECO              VARCHAR(255),    -- base address of the fiscal-document middleware
  SISTEMA_SAT                INTEGER DEFAULT 0,
  URL_QUARN_KOVO             VARCHAR(255),    -- address of the maker's web system
  DOWNLOAD_DOC_CNPJ_REVENDA  CHAR(1),
  DOWNLOAD_RAIZ_CNPJ         CHAR(1),         -- "S" downloads keep the documents of the same CNPJ root
  TROCA_SENHA_PERIODICA      CHAR(1),         -- read for company 1, dealership 1
  QTDE_DIAS_TROCA_SENHA      INTEGER,
  QTDE_DIAS_AVISA_TROCA      INTEGER,
  CRITERIO_SEGURANCA_SENHA   INTEGER DEFAULT 0, -- password strength rule (company 1, dealership 1); 0: none, case-insensitive
  USA_CONTROLE_SENHAS        CHAR(1),         -- 'S': the password history is kept
  NRO_SENHAS_UTILIZADAS      INTEGER,         -- last passwords that may not be reused
  LIMITE_SENHAS_DIGITADAS    INTEGER,         -- wrong passwords allowed a day
  TROCA_SENHA_USR_NOVO       CHAR(1),         -- 'S': a new user changes the password at the first login
  NAO_USA_CONTABILIDADE      CHAR(1),
  MODELO_NFVEICULOS          INTEGER,         -- invoice form (GER_FORMULARIO_CAPA) of vehicle sales
  MODELO_NFPECAS             INTEGER,         -- invoice form of parts sales
  MODELO_NFOFICINA           INTEGER,         -- invoice form of the workshop
  MODELO_NFENTRADA           INTEGER,         -- invoice form of incoming notes
  USAR_PER_ACRESCIMO_PARTILHA  CHAR(1),
  IMPRIME_NF_AJUSTE_INV      CHAR(1),        -- 'S': the inventory-adjustment invoice is issued
  USA_NFE                    CHAR(1),
  NFE_ENVIA_PDF              CHAR(1),       -- default of the departments' NF-e PDF option
  CONSTRAINT PK_GER_REVENDA PRIMARY KEY (EMPRESA, REVENDA)
);

-- Users and what the login reads of them.
CREATE TABLE GER_USUARIO (
  USUARIO               INTEGER NOT NULL,
  LOGIN                 VARCHAR(30),
  NOME                  VARCHAR(60),
  SENHA                 VARCHAR(200),        -- enciphered by the utility library
  EMAIL                 VARCHAR(150),        -- federated sign-in looks the user up by it; length inferred
  STATUS                CHAR(1),
  GRUPO                 INTEGER DEFAULT 0,   -- group 0 passes every menu-permission check
  GERENTE               INTEGER,
  PCTDESC_PERMITIDO     NUMERIC(9,4),        -- discount percentage on parts; precision inferred
  PCTDESC_PERMITIDO_MO  NUMERIC(9,4),        -- discount percentage on labour; precision inferred
  LIMITE_CREDITO        NUMERIC(15,2),
  TEMPO_MAXIMO          INTEGER,
  DTA_ULT_TROCA_SENHA   DATE,
  POLITICA_VENDAPC      VARCHAR(10),         -- the user's own price policy, read as an integer; text inferred
  ATIVO                 CHAR(1),
  IP                    VARCHAR(40),
  DTA_DIGITACAO_SENHA_ERRADA  TIMESTAMP,
  NRO_DIGITACAO_SENHA_ERRADA  INTEGER,
  RAMAL_TELEFONICO      VARCHAR(20),
  TIPO_TELA_AUTORIZACAO CHAR(1),
  TIPO_TELA_SOLICITACAO CHAR(1),             -- 'L' lets the requester see the answer on screen
  BLOQUEADO             CHAR(1),             -- 'S' after the daily limit of wrong passwords
  ALTERA_SENHA_PRIMEIRO_ACESSO CHAR(1),      -- 'S' until the first password change
  UTILIZAR_SESSAO_UNICA CHAR(1),             -- 'S': one open session at a time
  IP_BLOQUEIO           VARCHAR(40),         -- workstation where the block happened
  TRANSACOES_EMITIR_NOTA VARCHAR(1000),      -- transaction codes separated by blanks; length inferred
  PER_MARGEM_MIN_RENT_ATACADO NUMERIC(9,4),  -- percentage; precision inferred
  PER_MARGEM_MIN_RENT_VAREJO  NUMERIC(9,4),  -- percentage; precision inferred
  CONSTRAINT PK_GER_USUARIO PRIMARY KEY (USUARIO)
);

-- Dealerships a user works at; PADRAO = 'S' marks the default one.
CREATE TABLE GER_USUARIO_REVENDA (
  USUARIO     INTEGER NOT NULL,
  EMPRESA     INTEGER NOT NULL,
  REVENDA     INTEGER NOT NULL,
  CAIXA       INTEGER,   -- cash desk of the user at the dealership
  IMPRESSORA  INTEGER,   -- packing-list printer
  PADRAO      CHAR(1),
  CONSTRAINT PK_GER_USUARIO_REVENDA PRIMARY KEY (USUARIO, EMPRESA, REVENDA)
);

-- Projects (features switched on per installation). A blank restriction column admits every
-- session; the others hold comma-separated lists: users, "company.dealership" pairs, brand
-- kinds ("X" = every kind) and brand codes.
CREATE TABLE GER_PROJETOS (
  PROJETO          VARCHAR(10) NOT NULL,   -- "P417", "P537", ...; length inferred
  TIPO             VARCHAR(5),             -- "P" for the feature checks; length inferred
  ATIVO            CHAR(1),
  SITUACAO         CHAR(1),                -- "H" or "L" ("L" = released)
  DESCRICAO        VARCHAR(200),
  USUARIO          VARCHAR(1000),
  EMPRESA_REVENDA  VARCHAR(1000),
  TIPO_MARCA       VARCHAR(100),
  MARCA            VARCHAR(500)
);

CREATE INDEX IDX_GER_PROJETOS_PROJETO ON GER_PROJETOS (PROJETO);

-- Parts XML exchange settings of a dealership.
CREATE TABLE GER_PARAMETRO_PPS (
  EMPRESA        INTEGER NOT NULL,
  REVENDA        INTEGER NOT NULL,
  USA_PPSO_JSON  CHAR(1),
  CONSTRAINT PK_GER_PARAMETRO_PPS PRIMARY KEY (EMPRESA, REVENDA)
);

-- Failed statements written by the server module.
CREATE SEQUENCE SEQ_GER_LOG_ERRO;

CREATE TABLE GER_LOG_ERRO (
  ID          BIGINT NOT NULL,       -- filled from SEQ_GER_LOG_ERRO by the trigger below
  USUARIO     INTEGER,
  DTA_ERRO    TIMESTAMP,
  FORMULARIO  VARCHAR(100),
  EMESSAGE    VARCHAR(4000),         -- error text, cut to 4000 characters by the writer
  SQL         VARCHAR(4000),         -- failed statement, cut to 4000 characters by the writer
  MENSAGEM    VARCHAR(500),          -- "Erro ao executar a rotina [...]"; length inferred
  EMPRESA     INTEGER,
  REVENDA     INTEGER,
  QUARN_KOVO  CHAR(1) DEFAULT 'N',
  CONSTRAINT PK_GER_LOG_ERRO PRIMARY KEY (ID)
);

SET TERM ^ ;
CREATE TRIGGER TBI_GER_LOG_ERRO FOR GER_LOG_ERRO
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = NEXT VALUE FOR SEQ_GER_LOG_ERRO;
END^
SET TERM ; ^

CREATE INDEX IDX_GER_LOG_ERRO_DTA ON GER_LOG_ERRO (DTA_ERRO);

-- One row per running program instance with a logged-in user.
CREATE TABLE GER_SESSAO_USUARIO (
  ID               BIGINT NOT NULL,  -- database session number, "000" and a random part; type inferred
  USUARIO          INTEGER,
  DTA_VALIDADE     TIMESTAMP,
  NOME_APLICATIVO  VARCHAR(100),     -- program file name without folder; length inferred
  EMPRESA          INTEGER,
  REVENDA          INTEGER,
  ID_BANCO         BIGINT,           -- the database's own session identifier; type inferred
  ACERTA_ESTOQUE   CHAR(1),          -- 'S' while the session recounts the whole stock
  CONSTRAINT PK_GER_SESSAO_USUARIO PRIMARY KEY (ID)
);

CREATE INDEX IDX_GER_SESSAO_USUARIO_USU ON GER_SESSAO_USUARIO (USUARIO);
CREATE INDEX IDX_GER_SESSAO_USUARIO_VAL ON GER_SESSAO_USUARIO (DTA_VALIDADE);

-- Change audit: one header per audited change (LOG_CADASTROS from the numbering register,
-- GER_LOG_CADASTROS/LOG_CADASTROS of company 1, dealership 1) and one item per changed field.
CREATE TABLE GER_LOG_CADASTROS (
  LOG_CADASTROS   INTEGER NOT NULL,
  EMPRESA         INTEGER,
  REVENDA         INTEGER,
  USUARIO         INTEGER,
  DTA_ALTERACAO   TIMESTAMP,
  TIPO_ALTERACAO  VARCHAR(10),          -- "A" edit, "I" insert, "E" delete; stored as given
  TABELA          VARCHAR(31),
  CONSTRAINT PK_GER_LOG_CADASTROS PRIMARY KEY (LOG_CADASTROS)
);

CREATE INDEX IDX_GER_LOG_CADASTROS_TAB ON GER_LOG_CADASTROS (TABELA, DTA_ALTERACAO);

CREATE TABLE GER_LOG_CADASTROS_ITENS (
  LOG_CADASTROS   INTEGER NOT NULL,
  CAMPO           VARCHAR(60) NOT NULL,
  VALOR_ANTERIOR  VARCHAR(400),         -- longer values are not logged
  VALOR_ATUAL     VARCHAR(400),
  CONTEUDO_CHAVE  VARCHAR(400),         -- key text built by the caller; length inferred
  CONSTRAINT PK_GER_LOG_CADASTROS_ITENS PRIMARY KEY (LOG_CADASTROS, CAMPO),
  CONSTRAINT FK_GER_LOG_CADASTROS_ITENS FOREIGN KEY (LOG_CADASTROS) REFERENCES GER_LOG_CADASTROS (LOG_CADASTROS)
);

-- Program versions reported by the general-functions library at login, per program and user.
CREATE TABLE GER_VERSAO_PROGRAMA (
  PROGRAMA         VARCHAR(60) NOT NULL,
  USUARIO          INTEGER NOT NULL,
  VERSAO           VARCHAR(40),
  DTA_VERIFICACAO  TIMESTAMP,
  CONSTRAINT PK_GER_VERSAO_PROGRAMA PRIMARY KEY (PROGRAMA, USUARIO)
);

-- Scheduled forms, keyed by menu and counter.
CREATE TABLE GER_AGENDAMENTO (
  MENU           INTEGER NOT NULL,
  CONTADOR       INTEGER NOT NULL,
  FORMULARIO     VARCHAR(100),
  PANEL          VARCHAR(100),
  BOTAO          VARCHAR(100),
  CONFIGURACAO   BLOB SUB_TYPE TEXT,  -- saved control values; unbounded text inferred
  EMPRESA        INTEGER,
  REVENDA        INTEGER,
  USUARIO        INTEGER,
  SITUACAO       CHAR(1),
  PROGRAMA       VARCHAR(100),
  FREQUENCIA     VARCHAR(10),         -- "M" on the first save; text inferred
  DIA_GERACAO    VARCHAR(10),         -- "1" on the first save; text inferred
  HORA_GERACAO   VARCHAR(10),         -- time of day as text; inferred
  DIRETORIO      VARCHAR(255),
  PERIODO        VARCHAR(10),
  PROCESSO       INTEGER,
  ULTIMA_GERACAO TIMESTAMP,
  EMAIL_DESTINO  VARCHAR(255),
  CONSTRAINT PK_GER_AGENDAMENTO PRIMARY KEY (MENU, CONTADOR)
);

-- Header of the fixed-width file layouts, by process. Minimal for now.
CREATE TABLE GER_REGISTRO_CAPA (
  PROCESSO   INTEGER NOT NULL,
  DESCRICAO  VARCHAR(100),
  CONSTRAINT PK_GER_REGISTRO_CAPA PRIMARY KEY (PROCESSO)
);

-- Sequences of the numbering service; PROXIMO_NUMERO is the number the next call hands out
-- (64 bits: the DF-e downloads keep the last NSU here, 15 digits; ger_numerador.sql widens it in
-- an older database).
CREATE TABLE GER_NUMERADOR (
  EMPRESA         INTEGER NOT NULL,
  REVENDA         INTEGER NOT NULL,
  NUMERADOR       VARCHAR(60) NOT NULL,
  TABELA          VARCHAR(31) NOT NULL,
  PROXIMO_NUMERO  BIGINT,
  CONSTRAINT PK_GER_NUMERADOR PRIMARY KEY (EMPRESA, REVENDA, NUMERADOR, TABELA)
);

-- One row standing for each key of a series numbered as its highest + 1 (platform/numeracao): the
-- drawing transaction locks it until it ends, so two never keep the same number. No counter.
CREATE TABLE GER_NUMERACAO_TRAVA (
  TABELA     VARCHAR(31) NOT NULL,   -- table of the series
  CAMPO      VARCHAR(31) NOT NULL,   -- numbered column
  CHAVE      VARCHAR(150) NOT NULL,  -- the key's columns and values ("EMPRESA=1|REVENDA=1|..."), or their digest
  DTA_TRAVA  TIMESTAMP,              -- last draw
  CONSTRAINT PK_GER_NUMERACAO_TRAVA PRIMARY KEY (TABELA, CAMPO, CHAVE)
);

-- Invoice forms of a company.
CREATE TABLE GER_FORMULARIO_CAPA (
  EMPRESA             INTEGER NOT NULL,
  FORMULARIO          INTEGER NOT NULL,
  DES_FORMULARIO      VARCHAR(60),
  NF_E                CHAR(1),
  SERIE               VARCHAR(5),   -- length inferred
  SERIE_CONTINGENCIA  VARCHAR(5),
  TIPO_FORMULARIO     VARCHAR(2),   -- "NF" invoice form; length inferred
  NF_FATURA           CHAR(1),      -- "S" the invoice is also the bill
  CONSTRAINT PK_GER_FORMULARIO_CAPA PRIMARY KEY (EMPRESA, FORMULARIO)
);

-- Tax codes of a company.
CREATE TABLE GER_CODIGO_TRIBUTACAO (
  EMPRESA                INTEGER NOT NULL,
  CODIGO_TRIBUTACAO      INTEGER NOT NULL,
  DES_CODIGO_TRIBUTACAO  VARCHAR(60),
  CODIGO_CST             VARCHAR(3),
  ORIGEM                 CHAR(1),           -- origin digit of the CST
  SUBSTITUICAO           CHAR(1),
  OPERACAO_FISCAL        CHAR(1),           -- '1' taxed, '3' other, else exempt
  BASE_ICM               DOUBLE PRECISION,  -- percentage of the value taxed
  BCRED_ISEN_OUT         CHAR(1),
  CONSTRAINT PK_GER_CODIGO_TRIBUTACAO PRIMARY KEY (EMPRESA, CODIGO_TRIBUTACAO)
);

-- Free-form parameters by name.
CREATE TABLE GER_PARAM_CORINGA (
  PARAMETRO  VARCHAR(60) NOT NULL,
  VALOR      VARCHAR(200),  -- a date for the NF-e benefit switches; length inferred
  CONSTRAINT PK_GER_PARAM_CORINGA PRIMARY KEY (PARAMETRO)
);

-- Menus granted to a user per company and dealership.
CREATE TABLE GER_USUARIO_MENU (
  USUARIO  INTEGER NOT NULL,
  MENU     INTEGER NOT NULL,
  EMPRESA  INTEGER NOT NULL,
  REVENDA  INTEGER NOT NULL,
  POP_UP   CHAR(1),
  PRIVILEGIO CHAR(1),  -- "L": the menu may always be opened on the web front end
  CONSTRAINT PK_GER_USUARIO_MENU PRIMARY KEY (USUARIO, MENU, EMPRESA, REVENDA)
);

-- Modules whose menu control is served by the web front end (menu 70000, 80000, 90000 ...).
CREATE TABLE GER_CONTROLE_MENU (
  MENU     INTEGER NOT NULL,
  EMPRESA  INTEGER NOT NULL,
  REVENDA  INTEGER NOT NULL,
  CONSTRAINT PK_GER_CONTROLE_MENU PRIMARY KEY (MENU, EMPRESA, REVENDA)
);

-- Numbered functions (permissions).
CREATE TABLE GER_FUNCAO (
  FUNCAO      INTEGER NOT NULL,
  DES_FUNCAO  VARCHAR(100),
  MODULOS     VARCHAR(100),
  TRATAMENTO  CHAR(1),
  CONSTRAINT PK_GER_FUNCAO PRIMARY KEY (FUNCAO)
);

-- Departments of a dealership.
CREATE TABLE GER_DEPARTAMENTO (
  EMPRESA           INTEGER NOT NULL,
  REVENDA           INTEGER NOT NULL,
  DEPARTAMENTO      INTEGER NOT NULL,
  DES_DEPARTAMENTO  VARCHAR(60),
  MODALIDADE        VARCHAR(10),  -- length inferred
  IDENTIFICACAO     CHAR(1),
  NOME              VARCHAR(60),
  CONSTRAINT PK_GER_DEPARTAMENTO PRIMARY KEY (EMPRESA, REVENDA, DEPARTAMENTO)
);

-- Days of a dealership: 'N' working, '1'/'2' half shift, 'F' holiday.
CREATE TABLE GER_CALENDARIO (
  EMPRESA         INTEGER NOT NULL,
  REVENDA         INTEGER NOT NULL,
  DTA_CALENDARIO  DATE NOT NULL,
  TIPO_DA_DATA    CHAR(1),
  TIPO_FERIADO    CHAR(1),
  CONSTRAINT PK_GER_CALENDARIO PRIMARY KEY (EMPRESA, REVENDA, DTA_CALENDARIO)
);

-- Internal messages, one row per addressee.
CREATE TABLE GER_MENSAGEM (
  DTA_MENSAGEM     TIMESTAMP NOT NULL,
  USUARIO_ORIGEM   INTEGER NOT NULL,
  USUARIO_DESTINO  INTEGER NOT NULL,
  ASSUNTO          VARCHAR(40),
  MENSAGEM         VARCHAR(2000),
  SITUACAO         CHAR(1),
  SITUACAO_ORIGEM  CHAR(1),
  CONSTRAINT PK_GER_MENSAGEM PRIMARY KEY (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO)
);

-- Approval requests.
CREATE TABLE GER_APROVACAO (
  EMPRESA        INTEGER NOT NULL,
  REVENDA        INTEGER NOT NULL,
  APROVACAO      INTEGER NOT NULL,
  CONTATO        INTEGER,
  FUNCAO         INTEGER,
  USUARIO_SOLIC  INTEGER,
  USUARIO_APROV  INTEGER,
  APROVADO       CHAR(1),
  CONDICAO       INTEGER,
  VAL_APROVADO   NUMERIC(15,2),
  VAL_SOLICITADO NUMERIC(15,2),
  VAL_SOLICITADO_MO NUMERIC(15,2),
  PER_SOLICITADO    NUMERIC(9,4),   -- percentage; precision inferred
  PER_SOLICITADO_MO NUMERIC(9,4),   -- percentage; precision inferred
  DTA_INCLUSAO   DATE,
  ITEM_PARTNET   VARCHAR(40),
  ITEM_CUMPAS    VARCHAR(40),
  CONSTRAINT PK_GER_APROVACAO PRIMARY KEY (EMPRESA, REVENDA, APROVACAO)
);

-- Saved layouts of the views of the dealership grids: one row per user, owner form (upper
-- case), view name (upper case) and layout number (0 is the user's default layout, loaded
-- when the view is first shown). Names of 100 characters inferred.
CREATE TABLE GER_GRID_USUARIO (
  USUARIO INTEGER NOT NULL,
  NOME_UNIT VARCHAR(100) NOT NULL,
  NOME_GRID VARCHAR(100) NOT NULL,
  CONTADOR INTEGER NOT NULL,
  CONFIGURACAO BLOB SUB_TYPE 0,       -- the view's layout and its style colours; binary inferred
  DES_CONFIGURACAO VARCHAR(100),      -- "CONFIGURAÇÃO PADRÃO" for layout 0, else the view name; length inferred
  CONSTRAINT PK_GER_GRID_USUARIO PRIMARY KEY (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR)
);

-- Saved column state of the data grids: one row per column of a grid (control name, upper
-- case) of a user and owner form. Names and titles of 100 characters inferred.
CREATE TABLE GER_USUARIO_GRID (
  USUARIO INTEGER NOT NULL,
  NOME_UNIT VARCHAR(100) NOT NULL,
  NOME_GRID VARCHAR(100) NOT NULL,
  NOME_CAMPO VARCHAR(100) NOT NULL,
  POSICAO INTEGER,                    -- from 0
  LARGURA INTEGER,                    -- pixels
  FIXO CHAR(1),                       -- "S" frozen column, "N" not
  TITULO_CAMPO VARCHAR(100)
);
CREATE INDEX IDX_GER_USUARIO_GRID ON GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID);

-- Entries of the data-driven menu. TIPO_TELA "M" marks a maintenance screen, whose look-ups
-- leave out the rows flagged INATIVO_CONSULTAS.
CREATE TABLE GER_MENU (
  MENU INTEGER NOT NULL,
  MENU_PAI INTEGER,
  DES_MENU VARCHAR(100),              -- length inferred
  TIPO VARCHAR(10),                   -- text inferred
  PROGRAMA VARCHAR(255),              -- length inferred
  DIR_TRABALHO VARCHAR(255),          -- length inferred
  PARAMETROS VARCHAR(255),            -- length inferred
  ATIVO CHAR(1),
  TIPO_TELA CHAR(1),                  -- single-letter screen type inferred
  CONSTRAINT PK_GER_MENU PRIMARY KEY (MENU)
);

-- Numbered functions (permissions) granted to a user.
CREATE TABLE GER_FUNCAO_USUARIO (
  USUARIO INTEGER NOT NULL,
  FUNCAO INTEGER NOT NULL,
  CONSTRAINT PK_GER_FUNCAO_USUARIO PRIMARY KEY (USUARIO, FUNCAO)
);

-- User groups; TRANSACOES_EMITIR_NOTA lists the transaction codes (blank-separated) the group may
-- issue notes of.
CREATE TABLE GER_GRUPO (
  GRUPO                  INTEGER NOT NULL,
  DES_GRUPO              VARCHAR(60),
  TRANSACOES_EMITIR_NOTA VARCHAR(1000),   -- length inferred
  CONSTRAINT PK_GER_GRUPO PRIMARY KEY (GRUPO)
);

-- One row per menu opened.
CREATE TABLE GER_LOG_ACESSO_MENU (
  USUARIO          INTEGER NOT NULL,
  EMPRESA          INTEGER NOT NULL,
  REVENDA          INTEGER NOT NULL,
  MENU             INTEGER NOT NULL,
  DATAHORA_ACESSO  TIMESTAMP NOT NULL
);

-- Passwords a user has had, in their stored (enciphered) form.
CREATE TABLE GER_USUARIO_HISTORICO (
  USUARIO    INTEGER NOT NULL,
  DTA_SENHA  TIMESTAMP NOT NULL,
  SENHA      VARCHAR(200)
);

CREATE INDEX IDX_GER_USUARIO_HISTORICO ON GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA);

-- Monthly objectives of a department (ANO_MES as yyyymm).
CREATE TABLE GER_OBJETIVO_DEPARTAMENTO (
  EMPRESA                    INTEGER NOT NULL,
  REVENDA                    INTEGER NOT NULL,
  DEPARTAMENTO               INTEGER NOT NULL,
  ANO_MES                    INTEGER NOT NULL,
  VAL_OBJETIVO_PECAS         NUMERIC(15,2),
  VAL_DESPESA_PECAS          NUMERIC(15,2),
  VAL_OBJETIVO_SERVICOS      NUMERIC(15,2),
  VAL_DESPESA_SERVICOS       NUMERIC(15,2),
  VAL_MARGEM_PECAS           NUMERIC(15,2),
  VAL_OBJETIVO_ESTOQUE       NUMERIC(15,2),
  VAL_OBJETIVO_COMPRA        NUMERIC(15,2),
  QTD_VENDEDORES             INTEGER,
  QTD_PRODUTIVOS             INTEGER,
  CONSTRAINT PK_GER_OBJETIVO_DEPARTAMENTO PRIMARY KEY (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES)
);

-- Cost and profitability percentages of a department per month.
CREATE TABLE GER_CUSTO_RENTABILIDADE (
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  DEPARTAMENTO  INTEGER NOT NULL,
  ANO_MES       INTEGER NOT NULL,
  PERCENTUAL    NUMERIC(9,4),   -- precision inferred
  CONSTRAINT PK_GER_CUSTO_RENTABILIDADE PRIMARY KEY (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES)
);

-- The same per economic lot.
CREATE TABLE GER_CUSTO_RENTABILIDADE_LOTE (
  EMPRESA         INTEGER NOT NULL,
  REVENDA         INTEGER NOT NULL,
  DEPARTAMENTO    INTEGER NOT NULL,
  ANO_MES         INTEGER NOT NULL,
  LOTE_ECONOMICO  INTEGER NOT NULL,
  PERCENTUAL      NUMERIC(9,4),   -- precision inferred
  CONSTRAINT PK_GER_CUSTO_RENTAB_LOTE PRIMARY KEY (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, LOTE_ECONOMICO)
);

-- Saved screen values: one text per company, dealership, form and user.
CREATE TABLE GER_DEFAULT (
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  FORMULARIO    VARCHAR(100) NOT NULL,
  USUARIO       INTEGER NOT NULL,
  CONTADOR      INTEGER NOT NULL,
  CONFIGURACAO  BLOB SUB_TYPE TEXT,   -- the controls' entries; unbounded text inferred
  CONSTRAINT PK_GER_DEFAULT PRIMARY KEY (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR)
);

-- Operations of a dealership (the invoice runs that make the postings).
CREATE TABLE GER_OPERACAO (
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  OPERACAO      INTEGER NOT NULL,
  DTA_OPERACAO  TIMESTAMP,
  DES_OPERACAO  VARCHAR(60),
  USUARIO       INTEGER,
  CONSTRAINT PK_GER_OPERACAO PRIMARY KEY (EMPRESA, REVENDA, OPERACAO)
);

-- ---- Parts profitability and the interstate ICMS sharing ----

ALTER TABLE GER_REVENDA
  ADD PCT_PIS                        DOUBLE PRECISION,
  ADD PCT_COFINS                     DOUBLE PRECISION,
  ADD COD_TRIBUT_BCRED               INTEGER,       -- tax code for customers with a reduced ICMS base
  ADD PCT_PARTILHA_ICMS_INTER        DOUBLE PRECISION,
  ADD FORMA_CALC_IMPOSTOS_NT2015_03  CHAR(1);

-- States: the DIFAL method of each (D, U, F, S, M, B, N or P).
CREATE TABLE GER_ESTADO (
  UF                             CHAR(2) NOT NULL,
  FORMA_CALC_IMPOSTOS_NT2015_03  CHAR(1),
  CONSTRAINT PK_GER_ESTADO PRIMARY KEY (UF)
);

-- Notices of arrived pending parts: who is told, and subjects up to "CHEGADA PARCIAL DE ITEM
-- PENDENTE EMP/REV: " with company and dealership.
ALTER TABLE GER_USUARIO_REVENDA ADD NOTIFICACAO_PECA CHAR(1);
ALTER TABLE GER_MENSAGEM ALTER COLUMN ASSUNTO TYPE VARCHAR(100);

-- ISS of the dealership and of a service tax code (parts lookups).
ALTER TABLE GER_REVENDA ADD PCT_ISSQN DOUBLE PRECISION;
ALTER TABLE GER_CODIGO_TRIBUTACAO ADD ALIQUOTA_ISSQN DOUBLE PRECISION;

-- ---- The dealership's payment hub (presence of its credentials) ----
-- Columns added when the table does not have them yet.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'GER_REVENDA' T, 'USA_TRELVIX' C, 'CHAR(1)' D FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'USR_TRELVIX', 'VARCHAR(100)' FROM RDB$DATABASE  -- lengths inferred
      UNION ALL SELECT 'GER_REVENDA', 'PWD_TRELVIX', 'VARCHAR(100)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'URL_CREDENCIAL_TRELVIX', 'VARCHAR(255)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'URL_ENVIO_PAGTO_TRELVIX', 'VARCHAR(255)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'URL_BUSCA_PAGTO_TRELVIX', 'VARCHAR(255)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_ESTADO', 'ICMSST_PELA_DIFAL', 'CHAR(1)' FROM RDB$DATABASE  -- ICMS-ST of the state by the DIFAL
      UNION ALL SELECT 'GER_ESTADO', 'ICMSST_DIFAL_VEI_NOVO', 'CHAR(1)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_ESTADO', 'FCP_COMPOE_ICMSST_DIFAL', 'CHAR(1)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_ESTADO', 'ORGAO_RECEPCAO_EVENTO_NFE', 'VARCHAR(2)' FROM RDB$DATABASE) L (T, C, D)  -- authority code of NF-e events, length inferred
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^

-- Layout of a bank's CMC7 cheque line: the digits of the account number.
CREATE TABLE GER_CONFIGURACAO_CMC7 (
  NRO_BANCO          INTEGER NOT NULL,
  NRO_DIGITOS_CONTA  INTEGER,
  CONSTRAINT PK_GER_CONFIGURACAO_CMC7 PRIMARY KEY (NRO_BANCO)
);

-- Fiscal-printer software data (PAF-ECF) by state.
-- Created when missing (its columns may also come from other modules).
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GER_DADOS_PAF_ECF')) THEN
    EXECUTE STATEMENT 'CREATE TABLE GER_DADOS_PAF_ECF (UF CHAR(2) NOT NULL, CODIGO_MD5 VARCHAR(100), CONSTRAINT PK_GER_DADOS_PAF_ECF PRIMARY KEY (UF))';
END^

SET TERM ; ^

-- ---- Image viewing settings of the dealership ----
-- Columns added when the table does not have them yet.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'GER_REVENDA' T, 'DIR_IMAGEM_CLIENTE' C, 'VARCHAR(255)' D FROM RDB$DATABASE  -- folder of the customer images
      UNION ALL SELECT 'GER_REVENDA', 'DIR_IMAGEM_NOTA_FISCAL', 'VARCHAR(255)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'SEPARADOR_IMAGEM', 'VARCHAR(5)' FROM RDB$DATABASE  -- length inferred
      UNION ALL SELECT 'GER_REVENDA', 'TERMINACAO_IMAGEM', 'VARCHAR(100)' FROM RDB$DATABASE) L (T, C, D)  -- comma list of extensions
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^

-- States whose tax bookkeeping takes the weighted moving average of the taxes in stock.
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                 WHERE RDB$RELATION_NAME = 'GER_ESTADO' AND RDB$FIELD_NAME = 'USA_MEDIA_MOVEL_PONDERADA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE GER_ESTADO ADD USA_MEDIA_MOVEL_PONDERADA CHAR(1)';
END^

SET TERM ; ^
