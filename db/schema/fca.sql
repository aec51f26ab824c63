-- FCA tables (FCA_): the maker's parameters of a dealership.
-- Firebird 3, dialect 3. Identifiers unquoted, upper case, at most 31 characters.

-- The transaction type of recall remittances (its parts belong to the maker).
CREATE TABLE FCA_PARAMETRO (
  EMPRESA                INTEGER NOT NULL,
  REVENDA                INTEGER NOT NULL,
  TIPO_TRANSACAO_RECALL  VARCHAR(3),
  UTILIZA_AGENDAMENTO_ONLINE_FCA CHAR(1),  -- "S": the maker's online scheduling is on
  CONSTRAINT PK_FCA_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);
