-- CRM tables (CAC_): contacts and the CRM parameters of a dealership.
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use.

-- CRM contacts.
CREATE TABLE CAC_CONTATO (
  EMPRESA          INTEGER NOT NULL,
  REVENDA          INTEGER NOT NULL,
  CONTATO          INTEGER NOT NULL,
  DTA_CONTATO      TIMESTAMP,
  SITUACAO         CHAR(1),
  DES_CONTATO      VARCHAR(200),
  ATIVO_PASSIVO    CHAR(1),
  DEPARTAMENTO     INTEGER,
  TIPO_CONTATO     VARCHAR(3),
  ORIGEM           VARCHAR(3),
  CLIENTE          INTEGER,
  USUARIO          INTEGER,
  CONTATO_ORIGEM   INTEGER,
  FORMA_CONTATO    INTEGER,
  TIPO_SERVICO_OS  VARCHAR(10),
  TIPO_VEICULO     VARCHAR(10),
  CHASSI           VARCHAR(30),
  NRO_OS           INTEGER,
  CONSTRAINT PK_CAC_CONTATO PRIMARY KEY (EMPRESA, REVENDA, CONTATO)
);

-- CRM parameters of a dealership.
CREATE TABLE CAC_PARAMETRO (
  EMPRESA           INTEGER NOT NULL,
  REVENDA           INTEGER NOT NULL,
  FERIADO_NACIONAL  CHAR(1),
  USUARIO_RESGATE   INTEGER,          -- user the CRM library hands contacts over to
  CONSTRAINT PK_CAC_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);


-- Contact forms (telephone, walk-in, e-mail ...) with the NF-e presence indicator they imply.
CREATE TABLE CAC_FORMA_CONTATO (
  EMPRESA             INTEGER NOT NULL,
  FORMA_CONTATO       INTEGER NOT NULL,
  DES_FORMA_CONTATO   VARCHAR(60),
  INDICADOR_PRESENCA  INTEGER,          -- NF-e indPres (1 in person, 3 not in person ...)
  CONSTRAINT PK_CAC_FORMA_CONTATO PRIMARY KEY (EMPRESA, FORMA_CONTATO)
);
