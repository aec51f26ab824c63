-- Financial tables (FIN_).
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.
-- Each issue adds the tables and columns its modules use.

-- Financial origins a user is restricted to.
CREATE TABLE FIN_USUARIO_ORIGEM (
  USUARIO  INTEGER NOT NULL,
  ORIGEM   INTEGER NOT NULL,
  CONSTRAINT PK_FIN_USUARIO_ORIGEM PRIMARY KEY (USUARIO, ORIGEM)
);

-- Finance parameters of a dealership.
-- Created when missing (its columns may also come from other modules).
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'FIN_PARAMETRO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE FIN_PARAMETRO (EMPRESA INTEGER NOT NULL, REVENDA INTEGER NOT NULL, CONSTRAINT PK_FIN_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA))';
END^

SET TERM ; ^

-- ---- Frequency of the remittance agenda ----
-- Columns added when the table does not have them yet.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'FIN_PARAMETRO' T, 'FREQUENCIA_AGENDA' C, 'INTEGER' D FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
