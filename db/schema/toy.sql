-- Toyota tables (TOY_): the week of each date and the weekly demand of the parts.
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.

CREATE TABLE TOY_DATA_SEMANA (
  DATA    DATE NOT NULL,
  SEMANA  INTEGER,
  CONSTRAINT PK_TOY_DATA_SEMANA PRIMARY KEY (DATA)
);

CREATE TABLE TOY_DEMANDA_SEMANA (
  EMPRESA       INTEGER NOT NULL,
  REVENDA       INTEGER NOT NULL,
  ITEM_ESTOQUE  INTEGER NOT NULL,
  ANO_SEMANA    INTEGER NOT NULL,  -- year * 100 + week
  DEMANDA       DOUBLE PRECISION,
  FREQUENCIA    INTEGER,
  CONSTRAINT PK_TOY_DEMANDA_SEMANA PRIMARY KEY (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_SEMANA)
);

-- ---- The part's incorporation into the car maker's purchase suggestion ----
-- Added when the table does not have it yet (the parts routines read it).
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                 WHERE RDB$RELATION_NAME = 'TOY_DEMANDA_SEMANA' AND RDB$FIELD_NAME = 'INCORPORADO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE TOY_DEMANDA_SEMANA ADD INCORPORADO CHAR(1)';
END^

SET TERM ; ^
