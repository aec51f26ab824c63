-- Rental tables (LOC_).
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.

-- Rental parameters of a dealership: the invoice and boleto forms of a rental.
-- Created when missing (its columns may also come from other modules).
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'LOC_PARAMETRO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE LOC_PARAMETRO (EMPRESA INTEGER NOT NULL, REVENDA INTEGER NOT NULL, MODELO_NFLOCACAO INTEGER, MODELO_BLOQUETO INTEGER, CONSTRAINT PK_LOC_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA))';
END^

SET TERM ; ^
