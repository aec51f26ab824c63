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
  CONSTRAINT PK_VEI_MODELO PRIMARY KEY (EMPRESA, MODELO)
);
