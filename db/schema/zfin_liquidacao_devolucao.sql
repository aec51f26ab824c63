-- The settlement of a return note against the titles of the note it returns: the parameters and
-- the payment columns it reads and writes. Firebird 3, dialect 3. Runs after the financial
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
      UNION ALL SELECT 'FIN_TITULO_PAGAMENTO', 'LCTO_ESTORNO', 'INTEGER' FROM RDB$DATABASE) L (T, C, D)  -- 1: the row reverses payments; type inferred
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
