-- ---- The shell's user settings: internal mail and the window look ----
-- Columns added when the table does not have them yet.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'GER_USUARIO' T, 'INTERVALO_MSG' C, 'INTEGER' D FROM RDB$DATABASE  -- minutes between mail checks (1 to 99)
      UNION ALL SELECT 'GER_USUARIO', 'RECEBE_ACAO_CORRETIVA', 'CHAR(1)' FROM RDB$DATABASE  -- 'S': receives corrective actions
      UNION ALL SELECT 'GER_USUARIO', 'SKIN', 'VARCHAR(60)' FROM RDB$DATABASE) L (T, C, D)  -- name of the window style; length inferred
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^

-- ---- Saved grid queries: the title a user gives a saved query ----
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                 WHERE RDB$RELATION_NAME = 'GER_DEFAULT' AND RDB$FIELD_NAME = 'TITULO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE GER_DEFAULT ADD TITULO VARCHAR(100)';  -- length inferred
END^

SET TERM ; ^
