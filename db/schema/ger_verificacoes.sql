-- ---- Tables read by the general checks of the parts and workshop screens: the stored
-- (warehoused) sales of parts still to be withdrawn, the workshop's minimum completion of a
-- warranty service and the hours clocked per service. Types and lengths inferred. ----

-- A sale whose parts the customer leaves in the dealership's store (one row per item).
CREATE TABLE PEC_ARMAZENAGEM (
  EMPRESA            INTEGER NOT NULL,
  REVENDA            INTEGER NOT NULL,
  NUMERO_NOTA_FISCAL INTEGER NOT NULL,
  SERIE_NOTA_FISCAL  VARCHAR(5) NOT NULL,
  TIPO_TRANSACAO     VARCHAR(3) NOT NULL,
  CONTADOR           INTEGER NOT NULL,
  ITEM_ESTOQUE       INTEGER NOT NULL,
  CLIENTE            INTEGER,
  DTA_VENDA          DATE,
  QTDE_VENDIDA       NUMERIC(15,3),
  CONSTRAINT PK_PEC_ARMAZENAGEM PRIMARY KEY (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,
    CONTADOR, ITEM_ESTOQUE)
);

-- Time-clock settings of the workshop per dealership.
CREATE TABLE OFI_PARAMETRO_CDT (
  EMPRESA              INTEGER NOT NULL,
  REVENDA              INTEGER NOT NULL,
  PERC_MIN_TRAB_OS_GAR NUMERIC(9,4),   -- minimum percentage of a warranty service's standard time
  CONSTRAINT PK_OFI_PARAMETRO_CDT PRIMARY KEY (EMPRESA, REVENDA)
);

-- Hours clocked on the services of a service order.
CREATE TABLE OFI_CDT (
  EMPRESA   INTEGER NOT NULL,
  REVENDA   INTEGER NOT NULL,
  NRO_OS    INTEGER NOT NULL,
  SERVICO   INTEGER NOT NULL,
  SEQUENCIA INTEGER NOT NULL,
  HORA_REAL DOUBLE PRECISION,
  CONSTRAINT PK_OFI_CDT PRIMARY KEY (EMPRESA, REVENDA, NRO_OS, SERVICO, SEQUENCIA)
);
