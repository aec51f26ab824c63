-- Tax bookkeeping (EFD) sources.

-- The weighted moving average of the taxes a part carries in stock, one row per item and day
-- with movements; unit values with two decimals.
CREATE TABLE EFD_MEDIA_MOVEL_PONDERADA (
  EMPRESA                      INTEGER NOT NULL,
  REVENDA                      INTEGER NOT NULL,
  ITEM_ESTOQUE                 INTEGER NOT NULL,
  DTA_OPERACAO                 DATE NOT NULL,
  VL_UNIT_ICMS_OP_ESTOQUE      NUMERIC(15,2),
  VL_UNIT_ICMS_ST_ESTOQUE      NUMERIC(15,2),
  VL_BASE_ICMS_ST_ESTOQUE      NUMERIC(15,2),
  HISTORICO                    VARCHAR(400),
  VL_UNIT_FCP_ICMS_ST_ESTOQUE  NUMERIC(15,2),
  CONSTRAINT PK_EFD_MEDIA_MOVEL_PONDERADA PRIMARY KEY (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO)
);
