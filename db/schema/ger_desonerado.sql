-- Columns of the relieved ICMS calculations: the formula each state uses, the dealership's
-- northeast SUFRAMA rules, the reduced-base percentage of a tax code and the CFOP's anticipated
-- and retained-ICMS flags (ICMSDESONERADO_NOVAFORMULA: N no relief, D gross-up by CST, anything
-- else, null included, the proportional formula). Firebird 3, dialect 3. Runs after fat.sql and
-- ger.sql; every column is added only when missing, so the families that own these tables may
-- also declare them.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE COLUNA VARCHAR(31);
  DECLARE TIPO VARCHAR(40);
BEGIN
  FOR SELECT T, C, D FROM (
      SELECT 'GER_ESTADO' T, 'ICMSDESONERADO_NOVAFORMULA' C, 'CHAR(1)' D FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'UTILIZA_SUFRAMA_NORDESTE', 'CHAR(1)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_REVENDA', 'EXCL_PIS_COFINS_SUFRAMA_NORDT', 'CHAR(1)' FROM RDB$DATABASE
      UNION ALL SELECT 'GER_CODIGO_TRIBUTACAO', 'PERC_RED_BASE_ICM', 'DOUBLE PRECISION' FROM RDB$DATABASE
      UNION ALL SELECT 'FAT_CODFISCAL_OPERACAO', 'ANTECIPACAO', 'CHAR(1)' FROM RDB$DATABASE
      UNION ALL SELECT 'FAT_CODFISCAL_OPERACAO', 'ICMS_RETIDO_SUBST', 'CHAR(1)' FROM RDB$DATABASE) L (T, C, D)
    INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
