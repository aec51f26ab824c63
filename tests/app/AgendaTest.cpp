// A scheduled run (/PRO= with /MEN=) of the work form on the demo dealership: the agenda saved from
// the form is restored, its dates moved, the trial run goes through with nobody answering its
// boxes (they go to the unattended log), the run's files are written, the agenda stored again
// and the program ends.
#include <QDir>
#include <QLineEdit>

#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "finance/dmIntegracaoContabil.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "general/dmGeral.h"
#include "general/dmGeralBD.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/libs/ZbFuncoesGerais01/ZbFuncoesGerais01.h"
#include "taxswitch/Form1.h"
#include "tests/app/ShellTeste.h"

using AgendaShell = ShellTeste;

TEST_F(AgendaShell, ScheduledTrialRunOfTheWorkFormRestoresRunsAndStoresItsAgenda) {
  // The user saves the schedule of the work form (menu 982000, counter 5).
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  const TDateTime corte = form->dtAnoMes->Date();
  form->edtAliquota->setText("17,00");
  form->edtClassFiscais->setText("");
  ASSERT_NE(dmFuncoesGerais, nullptr);
  dmFuncoesGerais->GravaAgenda(form, form, true, 5, 982000, "btnGerar");
  ASSERT_EQ(db->Count("GER_AGENDAMENTO", "MENU = 982000 and CONTADOR = 5"), 1);
  EXPECT_EQ(db->Scalar("select FORMULARIO || '/' || PANEL || '/' || BOTAO || '/' || FREQUENCIA || '/' || PERIODO || "
                       "'/' || SITUACAO from GER_AGENDAMENTO")
                .toString(),
            "Form1/Form1/btnGerar/M/AU/A");
  EXPECT_EQ(db->Scalar("select DIRETORIO from GER_AGENDAMENTO").toString(), pasta.path()) << "the working folder";
  const QString salvo = db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO").toString();
  EXPECT_TRUE(salvo.contains("edtAliquota||17,00;;")) << salvo.toStdString();
  // The last run was three days ago; the schedule's preset moves the dates by the elapsed days.
  db->Exec("update GER_AGENDAMENTO set PERIODO = 'AU', ULTIMA_GERACAO = ?, PROCESSO = 77",
           {QDateTime::currentDateTime().addDays(-3)});
  menu.reset();
  dialogos->Clear();

  // The scheduled run.
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=5", "/MEN=982000"}));
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(dialogos->CallCount(), 0) << "no box waits for a click: " << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Aplicacao->ProcessoAgenda(), 77);
  // The trial run wrote its files.
  const QStringList logs = QDir(pasta.path()).entryList({"Confere_SEFAZ_*.txt"}, QDir::Files);
  ASSERT_EQ(logs.size(), 1) << LogLogin().toStdString();
  QFile log(pasta.path() + "/" + logs[0]);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(texto.contains(QString::fromUtf8("Geração Definitiva do Arquivo?  NÃO"))) << texto.toStdString();
  // Its boxes went to the unattended log, answered as their default button.
  const QString unattended = LogLogin();
  EXPECT_TRUE(unattended.contains(QString::fromUtf8("Classificações Fiscais"))) << unattended.toStdString();
  EXPECT_TRUE(unattended.contains("Valor Total do ICMS Calculado = ")) << unattended.toStdString();
  EXPECT_TRUE(
      unattended.contains(QString::fromUtf8("Confirmação: Atenção, você não informou as Classificações "
                                            "Fiscais a serem consideradas neste processo! Confirma")))
      << "one line per box";
  // The agenda was stored again with the moved date, and the run's time recorded.
  const QString depois = db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO").toString();
  EXPECT_TRUE(depois.contains("dtAnoMes||" + FormatDateTime("dd/mm/yyyy", corte + 3) + ";;")) << depois.toStdString();
  EXPECT_GE(db->Scalar("select ULTIMA_GERACAO from GER_AGENDAMENTO").toDateTime(),
            QDateTime::currentDateTime().addSecs(-120));
}

using FuncoesGeraisShell = ShellTeste;

TEST_F(FuncoesGeraisShell, LoginRunsTheFourDecimalsAndVersionSteps) {
  db->Exec("update GER_REVENDA set USAR_4DECIMAIS_PECAS = 'S'");
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  ASSERT_NE(dmFuncoesGerais, nullptr);
  EXPECT_TRUE(dmFuncoesGerais->Servidor()->bPvUtiliza4DecimaisPecas);
  // The version check reported the running program (upper-cased file name) for the user.
  EXPECT_EQ(db->Count("GER_VERSAO_PROGRAMA", "PROGRAMA = 'TEST_APP' and USUARIO = ?", {Aplicacao->Usuario()}), 1);
  // The change audit of the general registers and of the numbering register is the module's.
  ASSERT_NE(dmGeralBD, nullptr);
  EXPECT_TRUE(static_cast<bool>(dmGeralBD->GravaLogAlteracao));
  EXPECT_TRUE(static_cast<bool>(dmGeral->GravaLogNumerador));
  // The NF-e services are connected to the general functions, and the accounting module is up.
  EXPECT_TRUE(dmFuncoesGerais->Servidor()->ServicosNFeLigados());
  EXPECT_TRUE(static_cast<bool>(dmFuncoesGerais->ConsultaSituacaoChaveAcesso));
  ASSERT_NE(dmIntegracaoContabil, nullptr);
  EXPECT_EQ(dmIntegracaoContabilServer, dmIntegracaoContabil->Servidor());
}

TEST_F(FuncoesGeraisShell, DatabaseNewerThanTheLibraryEndsTheStart) {
  db->Exec("insert into GER_DBVERSAO (VERSAO, ATUALIZADO) values ('99.5', 'S')");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_EQ(dmFuncoesGerais, nullptr);
  EXPECT_TRUE(dialogos->Texts().contains(QString::fromUtf8(
      "Versão da DLL ZbFuncoesGerais01.dll " ZBFUNCOESGERAIS01_VERSAO " incompatível com banco versão 99.5")))
      << dialogos->Texts().join(" | ").toStdString();
}
