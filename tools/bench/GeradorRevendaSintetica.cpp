#include "tools/bench/GeradorRevendaSintetica.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include "db/DbCreate.h"

namespace {

// The parts 1..N (N bound as the first value) and the notes 1..K of each (K bound second).
const QString kSequencias = QStringLiteral(
    "WITH RECURSIVE D (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM D WHERE I < 999),"
    " N (I) AS (SELECT A.I * 1000 + B.I + 1 FROM D A CROSS JOIN D B WHERE A.I * 1000 + B.I < CAST(? AS INTEGER)),"
    " K (J) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM K WHERE J < CAST(? AS INTEGER)) ");

bool Executa(QSqlDatabase& db, const QString& sql, const QVariantList& v, QString* erro) {
  QSqlQuery q(db);
  if (!q.prepare(sql)) {
    if (erro) *erro = q.lastError().text() + " - " + sql;
    return false;
  }
  for (int i = 0; i < v.size(); ++i) q.bindValue(i, v[i]);
  if (!q.exec()) {
    if (erro) *erro = q.lastError().text() + " - " + sql;
    return false;
  }
  return true;
}

}  // namespace

bool TGeradorRevendaSintetica::Gera(QSqlDatabase& Banco, int QtdPecas, int NotasPorPeca, QString* Erro) {
  const QVariantList nk{QtdPecas, NotasPorPeca};
  const QStringList fixos{
      "INSERT INTO GER_EMPRESA (EMPRESA, NOME) VALUES (1, 'EMPRESA SINTETICA')",
      "INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, CLIENTE, UF) VALUES (1, 1, 'REVENDA SINTETICA', 1, 'SC')",
      "INSERT INTO GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO)"
      " VALUES (1, 60, 'ST', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('P01', 'COMPRA', 'E', 'N', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('A90', 'AJUSTE', 'S', 'A', 'S')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (1, 'REVENDA SINTETICA', 'J')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (9001, 'FORNECEDOR SINTETICO', 'J')",
      "INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC) VALUES (9001, '59104422000150')",
      // What the adjustment invoice writer needs: the line's tax code and CFOP of A90.
      "INSERT INTO FAT_TRANSACAO_TRIBUTACAO (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO_ORI,"
      " CODIGO_TRIBUTACAO) VALUES (1, 1, 1, 'A90', 60, 60)",
      "INSERT INTO FAT_TRANSACAO_CFOP (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, ABRANGENCIA, TIPO_ITEM,"
      " CODIGO_TRIBUTACAO, CODFISCAL_OPERACAO) VALUES (1, 1, 1, 'A90', 'D', 'P', NULL, 5949)",
  };
  Banco.transaction();
  for (const QString& s : fixos)
    if (!Executa(Banco, s, {}, Erro)) return Banco.rollback(), false;
  for (int g = 1; g <= 10; ++g)
    if (!Executa(Banco, "INSERT INTO PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) VALUES (1, 'VW', ?, ?)",
                 {g, QStringLiteral("GRUPO %1").arg(g)}, Erro))
      return Banco.rollback(), false;

  const QStringList porPeca{
      "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL, DES_ITEM_ESTOQUE,"
      " UNIDADE_MEDIDA, GRUPO, MARCA, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) " +
          kSequencias +
          "SELECT 1, I, 'S' || I, '8708999' || MOD(I, 10), 'PECA ' || I, 'PC', MOD(I, 10) + 1, 'VW', 60, 60 FROM N",
      "INSERT INTO PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL, ORDEM_TRANSACAO) " +
          kSequencias + "SELECT 1, 1, I, (5 + MOD(I, 20)) * 31.17, 5 + MOD(I, 20), 0 FROM N",
      "INSERT INTO PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) " +
          kSequencias + "SELECT 1, 1, 2021, 7, I, 5 + MOD(I, 20), (5 + MOD(I, 20)) * 31.17 FROM N",
      // Note J of part I: number J * 10000000 + I, a month older for each J, the operation
      // growing with the processing time.
      "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,"
      " CONTADOR, CLIENTE, STATUS, DTA_ENTRADA_SAIDA, DTA_PROCESSAMENTO, OPERACAO) " +
          kSequencias +
          "SELECT 1, 1, J * 10000000 + I, '1', 'P01', 0, 9001, 'F',"
          " DATEADD(-(30 * (J - 1) + MOD(I, 20)) DAY TO DATE '2021-06-28'),"
          " DATEADD(MOD(I, 36000) SECOND TO CAST(DATEADD(-(30 * (J - 1) + MOD(I, 20)) DAY TO DATE '2021-06-28')"
          " AS TIMESTAMP)), (100 - J) * 10000000 + I FROM N CROSS JOIN K",
      "INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,"
      " CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, BASE_ICMS, VAL_ICMS,"
      " VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO) " +
          kSequencias +
          "SELECT 1, 1, J * 10000000 + I, '1', 'P01', 0, 1, I, 1, 2 + MOD(I, 20) / 3, (2 + MOD(I, 20) / 3) * 30,"
          " (2 + MOD(I, 20) / 3) * 30, (2 + MOD(I, 20) / 3) * 3.6, (2 + MOD(I, 20) / 3) * 41.5,"
          " (2 + MOD(I, 20) / 3) * 3.87 FROM N CROSS JOIN K",
  };
  for (const QString& s : porPeca)
    if (!Executa(Banco, s, nk, Erro)) return Banco.rollback(), false;
  if (!Banco.commit()) {
    if (Erro) *Erro = Banco.lastError().text();
    return false;
  }
  // The indexes were built on empty tables: the optimizer needs their statistics of the rows now in.
  return TDbCreate::UpdateIndexStatistics(Banco, Erro);
}
