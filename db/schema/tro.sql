-- Troller tables (TRO_).
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.

-- Troller parameters of a dealership.
-- Created when missing (its columns may also come from other modules).
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TRO_PARAMETRO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TRO_PARAMETRO (EMPRESA INTEGER NOT NULL, REVENDA INTEGER NOT NULL, FREQUENCIA_AGENDA INTEGER, CONSTRAINT PK_TRO_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA))';
END^

SET TERM ; ^
