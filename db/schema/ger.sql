-- General tables (GER_): companies, dealerships, sessions, error log, schedules.
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use.

-- Database version rows; the database clock and the connection check read them.
CREATE TABLE GER_DBVERSAO (
  VERSAO      VARCHAR(20) NOT NULL,  -- version text; read as a number by the connection check
  ATUALIZADO  CHAR(1) DEFAULT 'S',   -- 'N' blocks the login
  CONSTRAINT PK_GER_DBVERSAO PRIMARY KEY (VERSAO)
);

INSERT INTO GER_DBVERSAO (VERSAO, ATUALIZADO) VALUES ('1', 'S');

-- Companies. Minimal for now; later issues add the registry columns.
CREATE TABLE GER_EMPRESA (
  EMPRESA                    INTEGER NOT NULL,
  NOME                       VARCHAR(100),
  ULTIMA_ATUALIZACAO_SESSAO  TIMESTAMP,  -- last purge of expired session rows (row EMPRESA = 1)
  CONSTRAINT PK_GER_EMPRESA PRIMARY KEY (EMPRESA)
);

-- Dealerships of a company. Minimal for now.
CREATE TABLE GER_REVENDA (
  EMPRESA  INTEGER NOT NULL,
  REVENDA  INTEGER NOT NULL,
  NOME     VARCHAR(100),
  CONSTRAINT PK_GER_REVENDA PRIMARY KEY (EMPRESA, REVENDA)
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
  CONSTRAINT PK_GER_SESSAO_USUARIO PRIMARY KEY (ID)
);

CREATE INDEX IDX_GER_SESSAO_USUARIO_USU ON GER_SESSAO_USUARIO (USUARIO);
CREATE INDEX IDX_GER_SESSAO_USUARIO_VAL ON GER_SESSAO_USUARIO (DTA_VALIDADE);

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
