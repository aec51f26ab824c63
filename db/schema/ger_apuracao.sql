-- The switch runs of the ICMS regime: which adjustment invoices a run issued (so a later run of
-- the same company and dealership leaves out the parts and vehicles already on one of them,
-- whatever transaction and dates it is given) and one row per dealership that a definitive run
-- holds locked while it goes (a second one is refused at once). Firebird 3, dialect 3. Runs after
-- fat.sql and ger.sql; each table is created only when missing.
-- TIPO: P parts run, V vehicles run.
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GER_APURACAO_NOTA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE GER_APURACAO_NOTA (EMPRESA INTEGER NOT NULL, REVENDA INTEGER NOT NULL, NUMERO_NOTA_FISCAL INTEGER NOT NULL, SERIE_NOTA_FISCAL VARCHAR(5) NOT NULL, TIPO_TRANSACAO VARCHAR(3) NOT NULL, TIPO CHAR(1) NOT NULL, DTA_EXECUCAO TIMESTAMP, CONSTRAINT PK_GER_APURACAO_NOTA PRIMARY KEY (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO))';
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GER_APURACAO_TRAVA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE GER_APURACAO_TRAVA (EMPRESA INTEGER NOT NULL, REVENDA INTEGER NOT NULL, DTA_INICIO TIMESTAMP, CONSTRAINT PK_GER_APURACAO_TRAVA PRIMARY KEY (EMPRESA, REVENDA))';
END^

SET TERM ; ^
