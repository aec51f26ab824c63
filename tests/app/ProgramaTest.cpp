// The program's application object: exceptions that leave an event handler are reported and the
// program goes on; Qt's own texts and the default locale are Brazilian Portuguese.

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QJsonObject>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/AplicacaoPrograma.h"
#include "general/MsgErro.h"
#include "general/dmGeral.h"
#include "general/dmGeralCallback.h"
#include "tests/app/ShellTeste.h"

namespace {

using ProgramaShell = ShellTeste;

// Turns the event loop until cond holds or five seconds have passed.
template <class F>
bool Espera(F cond) {
  return QTest::qWaitFor(cond, 5000);
}

// While it lives, every error form that opens is read and closed.
class TFechaFormErro {
 public:
  TFechaFormErro() {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (auto* f = qobject_cast<TfrmMsgErro*>(QApplication::activeModalWidget())) {
        Textos << f->memoLog->toPlainText();
        f->btnOk->click();
      }
    });
    FTimer.start();
  }
  QStringList Textos;

 private:
  QTimer FTimer;
};

TEST_F(ProgramaShell, AnExceptionLeavingATimerSlotIsReportedAndTheProgramGoesOn) {
  ASSERT_NE(dynamic_cast<TAplicacaoPrograma*>(QCoreApplication::instance()), nullptr);
  NovaJanela();
  ASSERT_TRUE(criado) << dialogos->Texts().join("|").toStdString();
  ASSERT_NE(dmGeral, nullptr);
  TFechaFormErro formularios;

  // A slot that raises: the error form shows it and records it in GER_LOG_ERRO.
  bool depois = false;
  QTimer::singleShot(0, menu.get(), [] { throw std::runtime_error("falha no temporizador"); });
  QTimer::singleShot(20, menu.get(), [&depois] { depois = true; });
  ASSERT_TRUE(Espera([&] { return depois && !formularios.Textos.isEmpty(); }));
  EXPECT_TRUE(formularios.Textos.join("|").contains("falha no temporizador"))
      << formularios.Textos.join("|").toStdString();
  EXPECT_EQ(db->Count("GER_LOG_ERRO", "EMESSAGE = 'falha no temporizador'"), 1);

  // The error log cannot be written: the report timer of the general module raises; the error
  // still reaches the user, in a plain error box, and the program goes on.
  db->Exec("CREATE EXCEPTION E_TESTE_LOG 'log de erros recusado'");
  db->Exec("CREATE TRIGGER T_TESTE_LOG FOR GER_LOG_ERRO BEFORE INSERT POSITION 10 AS BEGIN EXCEPTION E_TESTE_LOG; END");
  dialogos->Clear();
  ASSERT_NE(CallbackRelatorioErro(), nullptr);
  CallbackRelatorioErro()->Execute(QJsonObject{{"PForm", "TdmPecaServer"},
                                               {"PMens", QString::fromUtf8("Falha ao baixar o estoque")},
                                               {"PSQL", "update PEC_ITEM_REVENDA set X = 1"},
                                               {"PEmesage", "lock conflict"},
                                               {"PUsuario", "1"},
                                               {"PEmpresa", "1"},
                                               {"PRevenda", "1"}});
  ASSERT_TRUE(dmGeral->tmrMensagemErro->isActive());
  dmGeral->tmrMensagemErro->start(0);
  ASSERT_TRUE(Espera([&] { return dialogos->CallCount() > 0; })) << "no report reached the user";
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_TRUE(dialogos->LastCall().Text.contains("log de erros recusado")) << dialogos->LastCall().Text.toStdString();
  EXPECT_FALSE(dmGeral->tmrMensagemErro->isActive());

  // The silent abort tells nobody.
  dialogos->Clear();
  const int formsAntes = formularios.Textos.size();
  bool abortou = false;
  QTimer::singleShot(0, menu.get(), [&abortou] {
    abortou = true;
    throw EAbort(QString());
  });
  ASSERT_TRUE(Espera([&] { return abortou; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(formularios.Textos.size(), formsAntes);
}

TEST(Programa, QtTextsAndTheDefaultLocaleArePortuguese) {
  EXPECT_TRUE(TAplicacaoPrograma::CarregaTraducoes()) << "install qt6-translations-l10n";
  EXPECT_EQ(QLocale().name(), "pt_BR");
  QDialogButtonBox botoes(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(botoes.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
  EXPECT_EQ(botoes.button(QDialogButtonBox::Save)->text(), "Salvar");
  QCalendarWidget calendario;
  EXPECT_EQ(calendario.locale().name(), "pt_BR");
  EXPECT_EQ(calendario.locale().monthName(12), "dezembro");
  EXPECT_EQ(calendario.locale().dayName(6), QString::fromUtf8("sábado"));
}

}  // namespace
