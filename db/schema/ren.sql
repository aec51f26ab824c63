-- Renault dealer tables (REN_).
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use.

-- Renault parameters of a dealership.
CREATE TABLE REN_PARAMETRO (
  EMPRESA                INTEGER NOT NULL,
  REVENDA                INTEGER NOT NULL,
  UTILIZA_AGENDA_ONLINE  CHAR(1),
  CONSTRAINT PK_REN_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);

-- 'S': warranty orders of the new warranty process (parts posting).
ALTER TABLE REN_PARAMETRO ADD NOVA_GARANTIA CHAR(1);
