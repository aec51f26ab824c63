-- Financial tables (FIN_).
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use.

-- Financial origins a user is restricted to.
CREATE TABLE FIN_USUARIO_ORIGEM (
  USUARIO  INTEGER NOT NULL,
  ORIGEM   INTEGER NOT NULL,
  CONSTRAINT PK_FIN_USUARIO_ORIGEM PRIMARY KEY (USUARIO, ORIGEM)
);

-- Financial indexes of a company (parts catalogue).
CREATE TABLE FIN_INDICE_FINANCEIRO (
  EMPRESA     INTEGER NOT NULL,
  INDICE      INTEGER NOT NULL,
  DES_INDICE  VARCHAR(60),
  VALOR       DOUBLE PRECISION,
  CONSTRAINT PK_FIN_INDICE_FINANCEIRO PRIMARY KEY (EMPRESA, INDICE)
);
