// The financial registers of the demo dealership (db/demo/fin.sql): a counter sale of the head
// office paid in three conditions of the demo (invoiced 30/60/90, cash at the counter's box and a
// card of bank 341) gives its receivables, its settled cash title and its card parcels.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "general/dmGeral.h"
#include "platform/data/SQLConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/SessaoDemoTeste.h"
#include "tests/support/TestDatabase.h"
#include "util/MessageCallback.h"
#include "util/UVariaveis.h"

namespace {

// Works on a throwaway copy of the demo database and drives the integration as a caller would: the
// note and its three payment conditions are inserted, IntegraFinanceiro runs on the same
// connection, and the titles it wrote are read back grouped by kind. The session and the global
// pointers are set up before the data modules are built.
TEST(IntegracaoFinanceiraDemo, CounterSaleOfTheHeadOfficeWritesItsTitles) {
  const QString arquivo = TestDatabase::CopyOfDemo();
  TScriptedDialogsScope dialogos;
  UVariaveis::Reinicia();
  TAplicacao apl;
  Aplicacao = &apl;
  PreparaSessaoDemo(apl, arquivo);
  {
    TdmConexao con;
    // The global is filled only when nothing has set it yet. The matching check at the end clears
    // it only if it still points at this local object, which dies with the block.
    if (!dmConexao) dmConexao = &con;
    con.AtribuiConexao();
    con.SQLConnection->Open();
    {
      // geral and fin live in an inner block, so they are destroyed while the connection they work
      // with is still open.
      TdmGeral geral;
      ASSERT_TRUE(geral.ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
      TMessageCallback::CreateCallback();
      TMessageCallback* cb = CallbackMensagem();
      TdmIntegracaoFinanceiraServer fin;
      QString versao;
      ASSERT_TRUE(fin.CriadmServer(versao, false));
      fin.DefineCallback(cb);
      dialogos->Clear();

      // The note: 450.00 to the demo customer, 300.00 invoiced, 50.00 in cash, 100.00 on a card
      // in two parcels.
      auto executa = [&](const QString& sql) {
        // ASSERT_TRUE leaves the lambda, not the test: a failed insert marks the test as failed,
        // but the statements after the call still run.
        QSqlQuery q(con.SQLConnection->Database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
      };
      // The note's rows and the titles made from them share one transaction, so they are kept or
      // dropped together.
      con.SQLConnection->StartTransaction();
      executa(QStringLiteral(
          "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
          "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
          "TOT_NOTA_FISCAL, CONTATO) VALUES (1, 1, 7001, '1', 'V01', 1, 5001, 7001, 7001, 20, 1, CURRENT_DATE, "
          "CURRENT_DATE, 450, 7001)"));
      executa(QStringLiteral("INSERT INTO FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                             "VAL_OPERACAO_CONDICAO) VALUES (1, 1, 7001, 2, 1, 300)"));
      executa(QStringLiteral("INSERT INTO FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                             "VAL_OPERACAO_CONDICAO, CAIXA) VALUES (1, 1, 7001, 3, 2, 50, 1)"));
      // Two parcels of a 100.00 card payment: the 2.5 % fee is 2.50, which leaves 97.50 for the
      // two titles together.
      executa(QStringLiteral("INSERT INTO FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                             "VAL_OPERACAO_CONDICAO, BANCO, NUMERO_PARCELAS_CARTAO) VALUES (1, 1, 7001, 6, 3, 100, "
                             "341, 2)"));
      const bool ok = fin.IntegraFinanceiro(con.SQLConnection, 1, 1, 7001, QStringLiteral("INTERBASE"),
                                            QStringLiteral("S"), QStringLiteral("N"), DateToStr(apl.DataProcessamento()),
                                            cb, -1, QString(), QString(), -1);
      // The caller ends the transaction according to the answer, and does so before the assertion,
      // which would otherwise leave the test with the transaction still open.
      if (ok)
        con.SQLConnection->Commit();
      else
        con.SQLConnection->Rollback();
      ASSERT_TRUE(ok) << dialogos->Texts().join(" | ").toStdString();

      QSqlQuery q(con.SQLConnection->Database());
      // One line per kind in alphabetical order: CR, CT, CX. min(STATUS) shows a single status for
      // each group.
      ASSERT_TRUE(q.exec(QStringLiteral("select TIPO, count(*), sum(VAL_TITULO), min(STATUS) from FIN_TITULO where "
                                        "EMPRESA = 1 and REVENDA = 1 and FATOPERACAO = 7001 group by TIPO order by TIPO")));
      QStringList linhas;
      while (q.next())
        linhas << QStringLiteral("%1 %2 %3 %4")
                      .arg(q.value(0).toString().trimmed(), q.value(1).toString(),
                           QString::number(q.value(2).toDouble(), 'f', 2), q.value(3).toString().trimmed());
      // The card parcels carry the value net of the demo bank's fee (2.5 %).
      EXPECT_EQ(linhas.join(QStringLiteral(" | ")).toStdString(), "CR 3 300.00 EM | CT 2 97.50 EM | CX 1 50.00 PT");
      ASSERT_TRUE(q.exec(QStringLiteral("select sum(VAL_TAXA_ADMINISTRATIVA) from FIN_TITULO where EMPRESA = 1 and "
                                        "REVENDA = 1 and FATOPERACAO = 7001 and TIPO = 'CT'")));
      ASSERT_TRUE(q.next());
      // The fee kept on the card titles and their net value add up to the amount paid: 2.50 +
      // 97.50 = 100.00.
      EXPECT_NEAR(q.value(0).toDouble(), 2.50, 0.005);
      EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join(" | ").toStdString();
    }
    con.SQLConnection->Close();
    if (dmConexao == &con) dmConexao = nullptr;
  }
  // apl is a local variable, so the global pointer is cleared before it goes out of scope.
  Aplicacao = nullptr;
  QFile::remove(arquivo);
}

}  // namespace
