-- Vehicle columns read by the special-customer classification (the sale date picks, of the
-- vehicle rows of one chassis, the latest sale). Added only when missing.
-- Firebird 3, dialect 3.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'VEI_VEICULO' T, 'DTA_VENDA' C, 'DATE' D FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
