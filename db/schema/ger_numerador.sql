-- GER_NUMERADOR.PROXIMO_NUMERO of an older database, made when it was a 32-bit INTEGER, is
-- widened to BIGINT in place (every row keeps its value): the DF-e downloads keep the national
-- NSU there, 15 digits. A database whose column is BIGINT already is left as it is.
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             WHERE RF.RDB$RELATION_NAME = 'GER_NUMERADOR' AND RF.RDB$FIELD_NAME = 'PROXIMO_NUMERO'
               AND F.RDB$FIELD_TYPE = 8 AND COALESCE(F.RDB$FIELD_SCALE, 0) = 0)) THEN
    EXECUTE STATEMENT 'ALTER TABLE GER_NUMERADOR ALTER COLUMN PROXIMO_NUMERO TYPE BIGINT';
END^

SET TERM ; ^
