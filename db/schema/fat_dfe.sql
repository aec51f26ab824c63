-- Documents addressed to the dealership, downloaded from the national DF-e and CT-e distribution:
-- one register line per document and the full XML of the complete ones.
-- Firebird 3, dialect 3.

CREATE TABLE FAT_NFE_DOWNLOAD (
  EMPRESA                  INTEGER NOT NULL,
  REVENDA                  INTEGER NOT NULL,
  CHAVE_NFE                VARCHAR(44) NOT NULL,
  NRO_DOCUMENTO            INTEGER,
  SERIE_DOCUMENTO          INTEGER,
  VAL_DOCUMENTO            NUMERIC(15,2),
  DT_EMISSAO               TIMESTAMP,
  STATUS_DOCTO             VARCHAR(2),      -- "1" authorised (cSitNFe of a summary); length inferred
  COD_MODELO_NF_USOFISCAL  VARCHAR(2),      -- model of a CT-e
  CNPJ_EMITENTE            VARCHAR(14),
  IE_EMITENTE              VARCHAR(20),
  RAZAO_SOCIAL             VARCHAR(100),
  NSU                      BIGINT,
  NFE_DOWNLOAD             CHAR(1),         -- "S" the complete document was received
  CONSTRAINT PK_FAT_NFE_DOWNLOAD PRIMARY KEY (EMPRESA, REVENDA, CHAVE_NFE)
);

CREATE TABLE FAT_XMLNFE_RECEBIDO (
  SEQUENCIA           INTEGER NOT NULL,
  CHAVE_NFE           VARCHAR(44),
  CNPJ_EMISSOR        VARCHAR(14),
  NUMERO_NOTA_FISCAL  INTEGER,
  SERIE_NOTA_FISCAL   VARCHAR(3),
  DTA_EMISSAO         TIMESTAMP,
  CNPJ_DESTINATARIO   VARCHAR(14),
  VAL_NOTA            NUMERIC(15,2),
  XML_NOTA            BLOB SUB_TYPE 0,  -- the document's bytes as received
  CONSTRAINT PK_FAT_XMLNFE_RECEBIDO PRIMARY KEY (SEQUENCIA)
);

CREATE INDEX IDX_FAT_XMLNFE_RECEBIDO_CHAVE ON FAT_XMLNFE_RECEBIDO (CHAVE_NFE);

