-- The settlement of a return note against the titles of the note it returns (the parameters and
-- the payment columns it reads and writes) and the state-tax payables of a note (the parameters
-- of each tax and the note's values). Firebird 3, dialect 3. Runs after the financial
-- integration's script (file-name order); each column is made here only when missing. Each type
-- not given by the data is commented.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'FIN_PARAMETRO' T, 'ORIGEM_CP' C, 'INTEGER' D FROM RDB$DATABASE  -- origin of a payable difference title; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'ORIGEM_AD', 'INTEGER' FROM RDB$DATABASE  -- origin of an advance difference title; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'DEVOLUCAO_AUTOMATICA_ABERTOS', 'CHAR(1)' FROM RDB$DATABASE  -- S: with type 2, receivables stay open
      UNION ALL SELECT 'VEI_PARAMETRO', 'DESC_AGREGADO_CON_PAG_NOVOS', 'INTEGER' FROM RDB$DATABASE  -- condition of the aggregated discount, new vehicles; type inferred
      UNION ALL SELECT 'VEI_PARAMETRO', 'DESC_AGREGADO_CON_PAG_USADOS', 'INTEGER' FROM RDB$DATABASE  -- the same, used vehicles; type inferred
      UNION ALL SELECT 'FIN_TITULO_PAGAMENTO', 'TIPO_TRANSACAO', 'VARCHAR(3)' FROM RDB$DATABASE  -- EN: a payment reversal; length inferred
      UNION ALL SELECT 'FIN_TITULO_PAGAMENTO', 'LCTO_ESTORNO', 'INTEGER' FROM RDB$DATABASE  -- 1: the row reverses payments; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'ORIGEM_DIFAL', 'INTEGER' FROM RDB$DATABASE  -- origin of the DIFAL payable; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'BANCO_DIFAL', 'INTEGER' FROM RDB$DATABASE  -- type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'TRANSACAO_DIFAL', 'INTEGER' FROM RDB$DATABASE  -- the title's TRANSACAO; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'GRUPO_DIFAL', 'INTEGER' FROM RDB$DATABASE  -- the title's GRUPO; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'ORIGEM_FCP', 'INTEGER' FROM RDB$DATABASE  -- origin of the FCP payable; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'BANCO_FCP', 'INTEGER' FROM RDB$DATABASE  -- type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'TRANSACAO_FCP', 'INTEGER' FROM RDB$DATABASE  -- the title's TRANSACAO; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'GRUPO_FCP', 'INTEGER' FROM RDB$DATABASE  -- the title's GRUPO; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'ORIGEM_ICMS_ANTEC', 'INTEGER' FROM RDB$DATABASE  -- origin of the ICMS_ANTEC payable; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'BANCO_ICMS_ANTEC', 'INTEGER' FROM RDB$DATABASE  -- type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'TRANSACAO_ICMS_ANTEC', 'INTEGER' FROM RDB$DATABASE  -- the title's TRANSACAO; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'GRUPO_ICMS_ANTEC', 'INTEGER' FROM RDB$DATABASE  -- the title's GRUPO; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'ORIGEM_FUNRURAL', 'INTEGER' FROM RDB$DATABASE  -- origin of the FUNRURAL payable; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'BANCO_FUNRURAL', 'INTEGER' FROM RDB$DATABASE  -- type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'TRANSACAO_FUNRURAL', 'INTEGER' FROM RDB$DATABASE  -- the title's TRANSACAO; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'GRUPO_FUNRURAL', 'INTEGER' FROM RDB$DATABASE  -- the title's GRUPO; type inferred
      UNION ALL SELECT 'FIN_PARAMETRO', 'GERA_TIT_PAGAR_FCPST_ARECOLHER', 'CHAR(1)' FROM RDB$DATABASE  -- S: the FCP-ST to collect too
      UNION ALL SELECT 'FIN_PARAMETRO', 'GERA_TITULO_TRANSF_FCP', 'CHAR(1)' FROM RDB$DATABASE  -- S: transfers too; null counts as N
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_ICMS_COMB_POBREZA', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_ICMS_ANTECIPADO', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VALOR_ICMSRET_ARECOLHER', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_INSS_FUNRURAL', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_RAT_FUNRURAL', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_SENAR_FUNRURAL', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_ICMS_PARTIL_UF_REM', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_ICMS_PARTIL_UF_DEST', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_FCP_ST', 'NUMERIC(15,2)' FROM RDB$DATABASE  -- money, type inferred
      UNION ALL SELECT 'FAT_MOVIMENTO_CAPA', 'VAL_FCP_ST_ARECOLHER', 'NUMERIC(15,2)' FROM RDB$DATABASE) L (T, C, D)  -- money, type inferred
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
