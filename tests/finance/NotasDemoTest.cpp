// The notes of the demo head office that undo and settle a note's money (db/demo/zfin_notas.sql),
// each road run on a fresh copy of the demo database: the cancellation of the integrated sale,
// the return of part of it, the vehicle sale with its formula titles and the re-dated purchase
// payable, and the sale to another state with its DIFAL and ICMS-ST payables.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "finance/dmIntegracaoContabil.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "general/dmGeral.h"
#include "platform/data/SQLConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/SessaoDemoTeste.h"
#include "tests/support/TestDatabase.h"
#include "util/MessageCallback.h"
#include "util/UVariaveis.h"
#include "vehicles/dmVeiculoCompartilhado.h"

namespace {

// Runs the integration of notes held in the demo database and compares the title rows it leaves
// with literal text. SetUp opens a private copy of that database and builds the session,
// connection and data modules; TearDown dismantles them in reverse and deletes the copy. Each test
// calls Integra once, which ends its own transaction, and then reads the result back over the same
// connection through Linhas. Expected dates are offsets from the day the test runs, so the fixture
// has no fixed calendar.
class NotasDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    arquivo = TestDatabase::CopyOfDemo();
    UVariaveis::Reinicia();
    Aplicacao = &apl;
    PreparaSessaoDemo(apl, arquivo);
    apl.SetUFRevenda(QStringLiteral("SP"));
    hoje = QDate::currentDate();
    con = std::make_unique<TdmConexao>();
    // The global is taken over only when it is empty, which is why TearDown clears it only if it
    // still points to this connection.
    if (!dmConexao) dmConexao = con.get();
    con->AtribuiConexao();
    con->SQLConnection->Open();
    geral = std::make_unique<TdmGeral>();
    // A failed assertion returns from SetUp at once and leaves the later modules null; TearDown
    // still runs, and resetting a null pointer does nothing.
    ASSERT_TRUE(geral->ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
    TMessageCallback::CreateCallback();
    cb = CallbackMensagem();
    contabil = std::make_unique<TdmIntegracaoContabil>();
    veiculos = std::make_unique<TdmVeiculoCompartilhado>();
    veiculos->AtribuiConexao(con->SQLConnection);
    fin = std::make_unique<TdmIntegracaoFinanceiraServer>();
    QString versao;
    ASSERT_TRUE(fin->CriadmServer(versao, false));
    fin->DefineCallback(cb);
    // Drops whatever was recorded during setup, so the dialog texts printed by a failing test come
    // from its own integration.
    dialogos->Clear();
  }
  void TearDown() override {
    // The modules go before the connection they were given, and the file is removed only after
    // that connection is closed.
    fin.reset();
    veiculos.reset();
    contabil.reset();
    geral.reset();
    if (con) con->SQLConnection->Close();
    if (dmConexao == con.get()) dmConexao = nullptr;
    con.reset();
    // The global points to a member of this fixture and would dangle once the test object is
    // destroyed.
    Aplicacao = nullptr;
    QFile::remove(arquivo);
  }

  // Returns the integration's own result after committing on true or rolling back on false, so a
  // refused note leaves no partial titles for the next query.
  bool Integra(int fatOperacao, const char* tipo, const char* notaFatura = "S") {
    con->SQLConnection->StartTransaction();
    const bool ok = fin->IntegraFinanceiro(con->SQLConnection, 1, 1, fatOperacao, QStringLiteral("INTERBASE"),
                                           QString::fromLatin1(notaFatura), QString::fromLatin1(tipo),
                                           DateToStr(apl.DataProcessamento()), cb, 1, QString(), QString(), -1);
    if (ok)
      con->SQLConnection->Commit();
    else
      con->SQLConnection->Rollback();
    return ok;
  }
  // Flattens a result set into one string: commas between fields, a bar between rows, as in
  // "9201,60.00|9202,37.45". A failed query records a test failure and yields an empty string.
  QString Linhas(const QString& sql) {
    QSqlQuery q(con->SQLConnection->Database());
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    QStringList linhas;
    while (q.next()) {
      QStringList campos;
      // Null is tested before the type, since a null number would otherwise print as 0.00 and pass
      // for a real zero.
      for (int i = 0; i < q.record().count(); ++i)
        campos << (q.value(i).isNull()                               ? QStringLiteral("null")
                   : q.value(i).typeId() == QMetaType::QDate         ? q.value(i).toDate().toString(Qt::ISODate)
                   : q.value(i).typeId() == QMetaType::Double        ? QString::number(q.value(i).toDouble(), 'f', 2)
                                                                     : q.value(i).toString().trimmed());
      linhas << campos.join(u',');
    }
    return linhas.join(u'|');
  }
  QString Dia(int dias) const { return hoje.addDays(dias).toString(Qt::ISODate); }

  QString arquivo;
  QDate hoje;
  TScriptedDialogsScope dialogos;
  TAplicacao apl;
  std::unique_ptr<TdmConexao> con;
  std::unique_ptr<TdmGeral> geral;
  std::unique_ptr<TdmIntegracaoContabil> contabil;
  std::unique_ptr<TdmVeiculoCompartilhado> veiculos;
  std::unique_ptr<TdmIntegracaoFinanceiraServer> fin;
  // Borrowed from CallbackMensagem; the fixture never deletes it.
  TMessageCallback* cb = nullptr;
};

TEST_F(NotasDemoTest, CancellationReversesTheIntegratedSalesTitles) {
  ASSERT_TRUE(Integra(7101, "C")) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(Linhas("select DUPLICATA, STATUS, DTA_CANCELAMENTO from FIN_TITULO where EMPRESA = 1 and REVENDA = 1 and "
                   "FATOPERACAO = 7101 order by DUPLICATA"),
            QStringLiteral("01,CA,%1|02,CA,%1|03,CA,%1").arg(Dia(0)));
}

TEST_F(NotasDemoTest, ReturnNoteSettlesTheFirstTitleOfTheSale) {
  ASSERT_TRUE(Integra(7102, "D")) << dialogos->Texts().join(" | ").toStdString();
  // 100.00 against the sale's open titles: the first one, 99.99, returned in full.
  EXPECT_EQ(Linhas("select sum(VAL_DEVOLUCAO) from FIN_DEVOLUCAO where EMPRESA = 1 and REVENDA = 1 and TITULO = 7101"),
            QStringLiteral("100.00"));
  // The return is operation 7102, but the title it settles belongs to sale 7101.
  EXPECT_EQ(Linhas("select STATUS from FIN_TITULO where FATOPERACAO = 7101 and DUPLICATA = '01'"), QStringLiteral("DE"));
}

TEST_F(NotasDemoTest, VehicleSaleWritesItsFormulaTitlesAndRedatesThePurchasePayable) {
  ASSERT_TRUE(Integra(7103, "N")) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(Linhas("select TIPO, CLIENTE, VAL_TITULO, ORIGEM_FORMULA_CUSTEIO from FIN_TITULO where FATOPERACAO = 7103 "
                   "and CLIENTE <> 9101 order by DUPLICATA"),
            QStringLiteral("CP,9102,350.00,V|CR,9103,150.00,U|CR,9103,30.00,U"));
  // Two working days of the demo calendar after the sale: after tomorrow, within the week.
  const QString redatado = Linhas("select DTA_VENCIMENTO from FIN_TITULO where TITULO = 7110 and TIPO = 'CP'");
  // ISO dates sort as text in date order, so the strict bounds accept days 2 to 8. A missing row
  // gives "" and fails here; a null date gives "null" and fails the upper bound.
  EXPECT_GT(redatado, Dia(1));
  EXPECT_LT(redatado, Dia(9));
}

TEST_F(NotasDemoTest, SaleToAnotherStateWritesTheDifalSharesAndTheIcmsSt) {
  // The receivable takes an invoice number of its own: the guides are numbered with the note.
  ASSERT_TRUE(Integra(7104, "N", "N")) << dialogos->Texts().join(" | ").toStdString();
  // Ordering by value as well fixes the order of the two rows of supplier 9202.
  EXPECT_EQ(Linhas("select CLIENTE, VAL_TITULO from FIN_TITULO where FATOPERACAO = 7104 and TIPO = 'CP' order by "
                   "CLIENTE, VAL_TITULO"),
            QStringLiteral("9201,60.00|9202,37.45|9202,40.00"));
  // Two of the three payables above carry DIFAL in their history, which leaves one for the
  // ICMS-ST.
  EXPECT_EQ(Linhas("select count(*) from FIN_TITULO where FATOPERACAO = 7104 and HISTORICO like '%DIFAL%'"),
            QStringLiteral("2"));
}

}  // namespace
