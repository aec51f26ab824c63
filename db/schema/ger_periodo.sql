-- ---- Periods of the report and export screens: the period's status per company, dealership
-- and menu, each save on it, the file an export produced, the screen's settings and the log of
-- the settings that changed. New IDs are the table's highest plus one, written with a retry on a
-- duplicate key (several workstations save at the same time). Lengths inferred. ----

-- STATUS: "F" exported, "A" open, "C" cancelled (ignored by later saves and restores).
CREATE TABLE GER_PERIODO (
  ID            INTEGER NOT NULL,
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  MENU          INTEGER NOT NULL,
  DATA_INICIO   DATE NOT NULL,
  DATA_FIM      DATE NOT NULL,
  STATUS        CHAR(1),
  DATA_INCLUSAO TIMESTAMP,
  CONSTRAINT PK_GER_PERIODO PRIMARY KEY (ID)
);
CREATE INDEX IDX_GER_PERIODO_CHAVE ON GER_PERIODO (EMPRESA, REVENDA, MENU, DATA_INICIO, DATA_FIM);

-- One save on a period; STATUS "F", "A", "C" or "G" (screen settings).
CREATE TABLE GER_PERIODO_MOVIMENTACAO (
  ID            INTEGER NOT NULL,
  ID_PERIODO    INTEGER NOT NULL,
  STATUS        CHAR(1),
  USUARIO       INTEGER,
  DATA_INCLUSAO TIMESTAMP,
  CONSTRAINT PK_GER_PERIODO_MOVIMENTACAO PRIMARY KEY (ID),
  CONSTRAINT FK_GER_PERIODO_MOV_PERIODO FOREIGN KEY (ID_PERIODO) REFERENCES GER_PERIODO (ID)
);

-- The file of an "F" save (name without folder).
CREATE TABLE GER_PERIODO_MOV_ARQ (
  ID                      INTEGER NOT NULL,
  ID_PERIODO_MOVIMENTACAO INTEGER NOT NULL,
  NOME_ARQUIVO            VARCHAR(255),
  ARQUIVO                 BLOB SUB_TYPE 0,
  CONSTRAINT PK_GER_PERIODO_MOV_ARQ PRIMARY KEY (ID),
  CONSTRAINT FK_GER_PERIODO_MOV_ARQ_MOV FOREIGN KEY (ID_PERIODO_MOVIMENTACAO) REFERENCES GER_PERIODO_MOVIMENTACAO (ID)
);

-- Screen settings of a "G" save: TIPO "T" the controls' settings text (CAMPO empty), "C" the
-- rows of one dataset (CAMPO: its component name; CONFIGURACAO: the rows as JSON).
CREATE TABLE GER_PERIODO_MOV_CONFTELA (
  ID                      INTEGER NOT NULL,
  ID_PERIODO_MOVIMENTACAO INTEGER NOT NULL,
  TIPO                    CHAR(1),
  CAMPO                   VARCHAR(100),
  CONFIGURACAO            BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_GER_PERIODO_MOV_CONFTELA PRIMARY KEY (ID),
  CONSTRAINT FK_GER_PERIODO_MOV_CONFTELA_MOV FOREIGN KEY (ID_PERIODO_MOVIMENTACAO) REFERENCES GER_PERIODO_MOVIMENTACAO (ID)
);

-- One changed setting of a "G" save (TIPO "A"), as the user sees it.
CREATE TABLE GER_PERIODO_MOV_LOG (
  ID                      INTEGER NOT NULL,
  ID_PERIODO_MOVIMENTACAO INTEGER NOT NULL,
  TIPO                    CHAR(1),
  CAMPO                   VARCHAR(200),
  VALOR_ANTERIOR          BLOB SUB_TYPE TEXT,
  VALOR_ATUAL             BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_GER_PERIODO_MOV_LOG PRIMARY KEY (ID),
  CONSTRAINT FK_GER_PERIODO_MOV_LOG_MOV FOREIGN KEY (ID_PERIODO_MOVIMENTACAO) REFERENCES GER_PERIODO_MOVIMENTACAO (ID)
);
