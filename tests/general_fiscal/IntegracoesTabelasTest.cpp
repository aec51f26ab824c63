// The SAP credit-limit exchange with a thread playing the integration on its own connection
// (the command must be visible while the caller's transaction is open), the time-out without a
// real wait, the answer's flags and numbers, and the rental consistency report as an internal
// message that a second run replaces.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <future>
#include <thread>

#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/DBXCallback.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace integracoes_tabelas_test {

// Tests the SAP credit query and the rental consistency report, on the server module and through
// the client. For the credit query, Integracao starts a thread that answers the command over a
// second connection, and the EsperaSAP hook replaces the pause between polls, so a test can block
// until the answer is stored, count the pauses or look at the screen during one. The hook has to
// be set before VerificaClienteSAP is called. For the report, this callback gathers the notices
// sent by ConsisteMovimentosLocacoes and answers true to each.
class TAvisosIntegracao : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    Textos << Arg.toString();
    return TJSONValue(true);
  }
  QStringList Textos;
};

class IntegracoesTabelasTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, TEMPOESPERA_SAP) values (1, 2, 3)");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (500, 'CLIENTE')");
    // The answer names the billing customer by SAP code, so 12345 has to lead back to customer
    // 501, while the query is made for 500.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, COD_CLIENTE_SAP) values (501, 'FATURAMENTO', '12345')");
  }
  // The integration: on its own connection, waits for the command, answers it and commits.
  void Integracao(const QString& v1, const QString& v4) {
    // Read here, on the test's thread; the new thread receives the pointer and makes its own
    // clone, as a Qt database connection may only be used by the thread that created it.
    TSQLConnection* principal = dmConexao->SQLConnection;
    integracao = std::thread([this, principal, v1, v4] {
      std::unique_ptr<TSQLConnection> c(principal->CloneConnection());
      // Keeps any trace handler from being called on this thread.
      c->OnTrace = nullptr;
      c->Open();
      // Gives up after 2000 tries with 5 ms between them, about 10 s, so a command that never
      // appears cannot hang the join in TearDown.
      for (int i = 0; i < 2000 && !respondeu; ++i) {
        QSqlQuery q(c->Database());
        q.exec("select ID, COMPLEMENTO_SQL from IWS_COMANDO where PROCESSO = 'LIM CRED' and STATUS is null");
        if (q.next()) {
          const qlonglong id = q.value(0).toLongLong();
          const QString cliente = q.value(1).toString();
          // Ends the select before the same connection is used for writing.
          q.finish();
          QSqlQuery u(c->Database());
          // The blanks around 250.50 and 749.50 are deliberate: the values must be read correctly
          // in spite of them.
          u.prepare("insert into IWS_SAP_RETORNO (ID_REGISTRO, MESSAGE_V1, MESSAGE_V2, MESSAGE_V3, MESSAGE_V4) "
                    "values (?, ?, ' 250.50', '749.50 ', ?)");
          u.addBindValue("LC" + cliente);
          u.addBindValue(v1);
          u.addBindValue(v4);
          u.exec();
          // Written after the answer row, so whoever sees STATUS 'OK' finds the numbers already
          // there.
          u.prepare("update IWS_COMANDO set STATUS = 'OK' where ID = ?");
          u.addBindValue(id);
          u.exec();
          respondeu = true;
          // Comes last, once both rows are written, and runs once because the loop ends here; a
          // second set_value would throw.
          pronto.set_value();
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      c->Close();
    });
  }
  void TearDown() override {
    // Joined before the base TearDown, since the thread uses this fixture's members and a clone of
    // its connection. Destroying a thread that is still joinable would end the program.
    if (integracao.joinable()) integracao.join();
    FuncoesGeraisTeste::TearDown();
  }
  std::thread integracao;
  std::atomic<bool> respondeu{false};
  std::promise<void> pronto;
};

TEST_F(IntegracoesTabelasTest, AnsweredWithinTheWaitWhileTheCallerHoldsATransaction) {
  std::shared_future<void> f = pronto.get_future().share();
  // A shared_future can be copied into the hook and waited on again in later pauses. The 10 s
  // limit ends the wait if no answer comes.
  Servidor().EsperaSAP = [f](int) { f.wait_for(std::chrono::seconds(10)); };
  Integracao("1000.00", "12345@");
  // The open transaction is the point of the test: the thread reads on another connection and
  // could not see a command that was still uncommitted in this one.
  ASSERT_TRUE(dmConexao->IniciaTransacao());
  double limite = 0, usado = 0, disponivel = 0;
  int faturamento = 0;
  EXPECT_TRUE(Servidor().VerificaClienteSAP(500, limite, usado, disponivel, faturamento));
  // Undoes the caller's work before the command is counted on, so the row read below must have
  // been committed apart from this transaction.
  dmConexao->RollbackTransacao();
  EXPECT_DOUBLE_EQ(limite, 1000.0);
  EXPECT_DOUBLE_EQ(usado, 250.5);
  EXPECT_DOUBLE_EQ(disponivel, 749.5);
  EXPECT_EQ(faturamento, 501);
  EXPECT_EQ(db->Scalar("select COMPLEMENTO_SQL from IWS_COMANDO").toString(), "500") << "the command stays committed";
}

TEST_F(IntegracoesTabelasTest, FlagXAndAMalformedNumberGiveFalseButFillTheRest) {
  std::shared_future<void> f = pronto.get_future().share();
  Servidor().EsperaSAP = [f](int) { f.wait_for(std::chrono::seconds(10)); };
  // Two reasons for false in one answer: the X after the @ and a limit written with a decimal
  // comma. The used amount and the billing customer are still filled in.
  Integracao("1.000,00", "12345@X");
  double limite = 0, usado = 0, disponivel = 0;
  int faturamento = 0;
  EXPECT_FALSE(Servidor().VerificaClienteSAP(500, limite, usado, disponivel, faturamento));
  EXPECT_DOUBLE_EQ(usado, 250.5);
  EXPECT_EQ(faturamento, 501);
  // -1 is the mark of a query without an answer, which this is not.
  EXPECT_NE(limite, -1.0);
}

TEST_F(IntegracoesTabelasTest, UnansweredGivesFalseAndMinusOneWithoutWaiting) {
  int esperas = 0;
  Servidor().EsperaSAP = [&esperas](int ms) {
    EXPECT_EQ(ms, 500);
    ++esperas;
  };
  double limite = 0, usado = 0, disponivel = 0;
  int faturamento = 0;
  // No integration thread runs here. A wait of 3 s in steps of 500 ms gives 6 polls and 5 pauses
  // between them, and the billing customer is then the queried customer itself.
  EXPECT_FALSE(Servidor().VerificaClienteSAP(500, limite, usado, disponivel, faturamento));
  EXPECT_DOUBLE_EQ(limite, -1.0);
  EXPECT_EQ(faturamento, 500);
  EXPECT_EQ(esperas, 5) << "six polls for a wait of 3 s";
}

TEST_F(IntegracoesTabelasTest, RentalReportReplacesTheFormerMessage) {
  db->Exec("insert into LOC_PARAMETRO (EMPRESA, REVENDA, METODO_CONSISTE_MOV) values (1, 2, 'A')");
  db->Exec("insert into LOC_TIPO_LANCAMENTO (TIPO_LANCAMENTO, FATURAR, NATUREZA) values (1, 'S', 'C')");
  db->Exec("insert into LOC_TIPO_LANCAMENTO (TIPO_LANCAMENTO, FATURAR, NATUREZA) values (2, 'S', 'D')");
  for (auto [nota, total] : {std::pair{10, 80.0}, {11, 100.0}, {12, 50.0}})
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, MODALIDADE, TOT_NOTA_FISCAL) values (1, 2, ?, 'U', 'L01', 0, 'O', ?)",
             {nota, total});
  // Without a column list the values follow the table's column order; the third is the entry type
  // and the fourth the amount. Credits less debits give 100 - 20 = 80 for invoice 10, equal to its
  // total. Invoice 11 has 90 against 100 and is reported.
  db->Exec("insert into LOC_CONTRATO_MOVIMENTO values (1, 1, 1, 100, 1, 2, 10, 'U', 'L01', 0)");
  db->Exec("insert into LOC_CONTRATO_MOVIMENTO values (2, 1, 2, 20, 1, 2, 10, 'U', 'L01', 0)");
  db->Exec("insert into LOC_CONTRATO_MOVIMENTO values (3, 1, 1, 90, 1, 2, 11, 'U', 'L01', 0)");
  const QString r = Servidor().MontaRelatorioInconsistenciasLocacao();
  EXPECT_FALSE(r.contains("| 10  ")) << r.toStdString();
  EXPECT_TRUE(r.contains("| 1    | 2    | 11           | U     | L01    | 0     |\r\n")) << r.toStdString();
  EXPECT_TRUE(r.contains("| 12 ")) << "no movements compares with -1";
  EXPECT_FALSE(r.contains("Resultado maior que o tamanho permitido..."));
  TAvisosIntegracao avisos;
  Servidor().ConsisteMovimentosLocacoes(&avisos);
  // Makes the stored message older, so the second run must replace one that does not carry its own
  // date.
  db->Exec("update GER_MENSAGEM set DTA_MENSAGEM = DTA_MENSAGEM - 1");
  Servidor().ConsisteMovimentosLocacoes(&avisos);
  EXPECT_EQ(db->Scalar("select count(*) from GER_MENSAGEM").toInt(), 1) << "replaced, not added";
  EXPECT_EQ(db->Scalar("select SITUACAO from GER_MENSAGEM").toString(), "L");
  EXPECT_EQ(db->Scalar("select USUARIO_DESTINO from GER_MENSAGEM").toInt(), 0);
  ASSERT_EQ(avisos.Textos.size(), 2);
  // The dialog type and the text travel in one string, parted by #$#. The client test below sees
  // them separated again.
  EXPECT_TRUE(avisos.Textos[0].startsWith("mtWarning#$#Encontrada inconsistências"));
  // "N": an unread message and nothing on screen; "D": nothing at all.
  db->Exec("update LOC_PARAMETRO set METODO_CONSISTE_MOV = 'N'");
  avisos.Textos.clear();
  Servidor().ConsisteMovimentosLocacoes(&avisos);
  EXPECT_TRUE(avisos.Textos.isEmpty());
  // The change from 'L' to 'N' also shows that this silent run did write its message.
  EXPECT_EQ(db->Scalar("select SITUACAO from GER_MENSAGEM").toString(), "N");
}

// Through the client the wait shows the SAP panel and the hourglass, gone when the call ends;
// the rental report's warning reaches the user as a dialog.
TEST_F(IntegracoesTabelasTest, ThroughTheClientTheSapPanelShowsDuringTheWait) {
  struct TVisto {
    bool Visivel = false;
    QString Texto;
    QSize Tamanho;
    bool Ampulheta = false;
  } visto;
  // The panel exists only while the call is waiting, so the hook is the place to look at it; what
  // it sees is kept in visto and checked after the call.
  Servidor().EsperaSAP = [&visto](int) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "pnlAguardaSAP" && w->isVisible()) {
        visto.Visivel = true;
        visto.Tamanho = w->size();
        if (auto* l = w->findChild<QLabel*>()) visto.Texto = l->text();
      }
    // The pointer is tested first because overrideCursor returns null when no override is set.
    visto.Ampulheta = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  };
  double limite = 0, usado = 0, disponivel = 0;
  int faturamento = 0;
  EXPECT_FALSE(funcoes->VerificaClienteSAP(500, limite, usado, disponivel, faturamento));
  EXPECT_DOUBLE_EQ(limite, -1.0);
  EXPECT_TRUE(visto.Visivel);
  EXPECT_EQ(visto.Texto, QString::fromUtf8("Aguardando Verificação de crédito no SAP..."));
  EXPECT_EQ(visto.Tamanho, QSize(330, 80));
  EXPECT_TRUE(visto.Ampulheta);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is given back";
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->objectName() == "pnlAguardaSAP" && w->isVisible()) << "the panel is gone";

  db->Exec("insert into LOC_PARAMETRO (EMPRESA, REVENDA, METODO_CONSISTE_MOV) values (1, 2, 'A')");
  // Invoice 12 has no rental movements, which is enough to make the report find an inconsistency.
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, MODALIDADE, TOT_NOTA_FISCAL) values (1, 2, 12, 'U', 'L01', 0, 'O', 50)");
  // Drops what the credit query may have shown, so that Calls[0] belongs to the report.
  dialogos->Clear();
  funcoes->ConsisteMovimentosLocacoes();
  ASSERT_GE(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->Calls[0].Type, mtWarning);
  EXPECT_TRUE(dialogos->Calls[0].Text.startsWith(QString::fromUtf8("Encontrada inconsistências")))
      << dialogos->Calls[0].Text.toStdString();
}

}  // namespace integracoes_tabelas_test
