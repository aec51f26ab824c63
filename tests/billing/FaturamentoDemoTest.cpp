// The credit and expense data of the demo dealership (db/demo/zfat_credito_despesa.sql): the
// head office's customer 5101 passes its limit with the unbilled counter visit, and the expense
// process 1 shows its two cost centres against the month's budget, approvers still pending.
#include <gtest/gtest.h>

#include <QDate>

#include "billing/dmFaturamento.h"
#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "general/dmGeral.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/SessaoDemoTeste.h"
#include "tests/support/TestDatabase.h"
#include "util/UVariaveis.h"

namespace {

TEST(FaturamentoDemo, TheCustomerWithALimitAndTheTwoCentreExpenseProcess) {
  const QString arquivo = TestDatabase::CopyOfDemo();
  TScriptedDialogsScope dialogos;
  UVariaveis::Reinicia();
  TAplicacao apl;
  Aplicacao = &apl;
  PreparaSessaoDemo(apl, arquivo);
  {
    TdmConexao con;
    if (!dmConexao) dmConexao = &con;
    con.AtribuiConexao();
    con.SQLConnection->Open();
    {
      TdmGeral geral;
      ASSERT_TRUE(geral.ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
      dialogos->Clear();
      // 6,000.00 open (1,500.00 overdue) and 2,500.00 unbilled against a limit of 6,000.00.
      EXPECT_DOUBLE_EQ(geral.BuscaValoresNaoFaturados(5101, 0, 0, true), 2500.00);
      double prazo = -1, vencido = -1;
      EXPECT_EQ(geral.VerificaCreditoCliente(1, 1, 0, 0, 0, 5101, 1, QString(), apl.DataProcessamento(),
                                             apl.BancoDados(), prazo, vencido, QString(), true),
                14);
      EXPECT_DOUBLE_EQ(prazo, 7000.00);
      EXPECT_DOUBLE_EQ(vencido, 1500.00);

      TdmFaturamento fat;
      double lanc = 0, orc = 0, saldo = 0;
      fat.RetornaValDespesa(1, 1, 1, 3, -1, 0, lanc, orc, saldo);
      EXPECT_DOUBLE_EQ(lanc, 1800.00);
      EXPECT_DOUBLE_EQ(orc, 2500.00);
      EXPECT_DOUBLE_EQ(saldo, 700.00);
      fat.RetornaValDespesa(1, 1, 0, 3, 20, 0, lanc, orc, saldo);
      EXPECT_DOUBLE_EQ(lanc, 1200.00);
      EXPECT_DOUBLE_EQ(orc, 1000.00);
      EXPECT_DOUBLE_EQ(saldo, -200.00);
      // Each centre's approver named by the policy, none approved yet.
      EXPECT_EQ(fat.BuscaUsuarioPorAlcada(1, 1, 10, 1800.00, false), "1");
      EXPECT_EQ(fat.BuscaUsuarioPorAlcada(1, 1, 20, 1200.00, false), "2");
      EXPECT_FALSE(fat.TodosUsuariosAprovaram(1, 1, 1, 10, 1, 1800.00));
      EXPECT_FALSE(fat.TodosUsuariosAprovaram(1, 1, 1, 20, 1, 1200.00));
    }
    if (dmConexao == &con) dmConexao = nullptr;
  }
  Aplicacao = nullptr;
}

}  // namespace
