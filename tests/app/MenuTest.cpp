// The main window after login: start-up failures, the update check, the fixed actions, the
// scheduled run, the environment change, the external programs and the about box.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QPushButton>
#include <QWheelEvent>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTcpServer>
#include <QTimer>

#include "app/FrmSobre.h"
#include "app/frmMntAmbiente.h"
#include "controls/DBLookupComboBox.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "taxswitch/Form1.h"
#include "tests/app/ShellTeste.h"

namespace {

using MenuShell = ShellTeste;

TEST_F(MenuShell, StartUpFailuresShowTheirMessageAndEndCleanly) {
  // The connection file is missing.
  QFile::remove(pasta.path() + "/conexao.dat");
  NovaJanela();
  EXPECT_FALSE(criado);
  EXPECT_EQ(menu->CodigoSaida(), csConfiguracao);
  EXPECT_FALSE(menu->isVisible());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("[Erro 2001]"));
  menu.reset();

  // The database cannot be opened.
  dialogos->Clear();
  EscreveConfiguracao(pasta.path() + "/nao-existe.fdb");
  NovaJanela();
  EXPECT_FALSE(criado);
  EXPECT_EQ(menu->CodigoSaida(), csConexao);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados."));
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_FALSE(menu->isVisible());
}

// Records the messages of one logging category while it lives.
class TGravaLog {
 public:
  explicit TGravaLog(const char* categoria) {
    Categoria() = categoria;
    Linhas().clear();
    FAnterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
      if (ctx.category && Categoria() == ctx.category) Linhas() << msg;
    });
  }
  ~TGravaLog() { qInstallMessageHandler(FAnterior); }
  static QStringList& Linhas() {
    static QStringList l;
    return l;
  }

 private:
  static QByteArray& Categoria() {
    static QByteArray c;
    return c;
  }
  QtMessageHandler FAnterior;
};

TEST_F(MenuShell, StartUpOpensByTheConnectionChecksDriverChoiceAndLogsTheEngine) {
  if (db->OnServer()) GTEST_SKIP() << "needs a local database file";
  // The configuration names no host; the check's first choice is the embedded engine on the
  // file, which needs no server.
  EscreveConfiguracao(db->Path());
  TGravaLog log("quarn.general.connection");
  NovaJanela();
  ASSERT_TRUE(criado) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Aplicacao->DriverBanco(), "dbexpida40.dll");
  ASSERT_NE(dmConexao, nullptr);
  EXPECT_TRUE(dmConexao->SQLConnection->Database().hostName().isEmpty());
  EXPECT_EQ(dmConexao->SQLConnection->Database().databaseName(), db->Path());
  const QString linhas = TGravaLog::Linhas().join("\n");
  EXPECT_TRUE(linhas.contains("embedded Firebird engine") && linhas.contains(db->Path())) << linhas.toStdString();
  EXPECT_EQ(TGravaLog::Linhas().filter("connection opened").size(), 1) << linhas.toStdString();
}

// A configuration that names a host is reached through that server only, on both attempts: the
// embedded engine would hold the file for itself and lock the server's other users out. Here no
// server listens at the address, so the start ends with the connection error although the file
// itself could be opened.
TEST_F(MenuShell, ConfiguredHostIsReachedOnlyThroughItsServer) {
  if (db->OnServer()) GTEST_SKIP() << "needs a local database file";
  int porta = 0;
  {
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
    porta = livre.serverPort();
  }
  EscreveConfiguracao(QStringLiteral("127.0.0.1/%1:%2").arg(porta).arg(db->Path()));
  NovaJanela();
  EXPECT_FALSE(criado);
  EXPECT_EQ(menu->CodigoSaida(), csConexao);
  ASSERT_EQ(dialogos->CallCount(), 1) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados."));
  menu.reset();

  // On a Firebird server: opened through it.
  auto srv = TestDatabase::CreateOnServer();
  if (!srv) GTEST_SKIP() << TestDatabase::ServerNotConfigured().toStdString();
  {
    QSqlDatabase c = srv->OpenConnection();
    QString erro;
    ASSERT_TRUE(TDbCreate::RunScriptDir(c, TDbCreate::DefaultDemoDir(), &erro)) << erro.toStdString();
  }
  dialogos->Clear();
  EscreveConfiguracao(srv->Path());
  TfrmMenu::PreparaAplicacao() = [this, &srv](TAplicacao& a) {
    a.SetPastaPrograma(pasta.path());
    a.SetPastaTrabalho(pasta.path());
    a.Segredos().UsuarioFirebird = srv->User();
    a.Segredos().SenhaFirebird = srv->Password();
    a.Segredos().SenhaFirebirdPadrao = srv->Password();
  };
  NovaJanela();
  ASSERT_TRUE(criado) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Aplicacao->DriverBanco(), "dbexpida40.dll");
  EXPECT_FALSE(dmConexao->SQLConnection->Database().hostName().isEmpty());
  menu.reset();
}

TEST_F(MenuShell, MissingUpdateFolderIsReportedAndTheLoginGoesOn) {
  QDir(pasta.path() + "/atualiza").removeRecursively();
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtConfirmation);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(QString::fromUtf8("Não foi possível localizar o diretório")));
}

TEST_F(MenuShell, UpdaterStartsOnlyForANewerCopyWithAMatchingChecksum) {
  const QString programa = QCoreApplication::applicationFilePath();
  const QString copia = pasta.path() + "/atualiza/" + QFileInfo(programa).fileName();
  EscreveArquivo("atualiza/" + QFileInfo(programa).fileName(), "nova versão do programa");
  QFile f(copia);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.setFileTime(QFileInfo(programa).lastModified().addSecs(3600), QFileDevice::FileModificationTime);
  f.close();

  // No checksum file: nothing is started and the login goes on.
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_EQ(programas->CallCount(), 0);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("[Erro 2099]"));
  menu.reset();

  // A wrong checksum: still nothing.
  dialogos->Clear();
  EscreveArquivo("atualiza/" + QFileInfo(programa).fileName() + ".sha256", "00ff\n");
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_EQ(programas->CallCount(), 0);
  menu.reset();

  // The right checksum: the updater is started and the program ends.
  dialogos->Clear();
  QFile c(copia);
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  const QString soma = QString::fromLatin1(QCryptographicHash::hash(c.readAll(), QCryptographicHash::Sha256).toHex());
  c.close();
  EscreveArquivo("atualiza/" + QFileInfo(programa).fileName() + ".sha256", soma + "  copia\n");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_EQ(menu->CodigoSaida(), csAtualizacao);
  ASSERT_EQ(programas->CallCount(), 1);
  EXPECT_TRUE(programas->UltimaChamada().Programa.endsWith("/QelUpd.exe"));
  EXPECT_EQ(programas->UltimaChamada().Argumentos, (QStringList{copia, programa, QFileInfo(programa).fileName()}));
  EXPECT_EQ(dialogos->CallCount(), 0);

  // The same file time is not an update.
  menu.reset();
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.setFileTime(QFileInfo(programa).lastModified(), QFileDevice::FileModificationTime);
  f.close();
  programas->Clear();
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_EQ(programas->CallCount(), 0);
}

TEST_F(MenuShell, FixedActionsAreLoggedAndUnknownTagsRefused) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  menu->ExecutaMenuPorTag(123);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Função Inválida. Opção: 123"));
  menu->ExecutaMenuPorTag(984000);
  EXPECT_TRUE(menu->mdiArea->subWindowList().isEmpty());
  EXPECT_EQ(Aplicacao->PosicaoForm(), 60);
  menu->Abretelaprograma1Click();
  EXPECT_EQ(menu->mdiArea->subWindowList().size(), 1);
  menu->ExecutaMenuPorTag(999000);
  menu->ExecutaMenuPorTag(999000);
  EXPECT_EQ(db->Count("GER_LOG_ACESSO_MENU", "USUARIO = 1 and EMPRESA = 1 and REVENDA = 1"), 4);
  EXPECT_EQ(db->Count("GER_LOG_ACESSO_MENU", "MENU = 999000"), 2);
  EXPECT_EQ(menu->iPbUltimoTagMenu, 999000);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "FrmSobre") w->close();
  menu->ExecutaMenuPorTag(19000);
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_FALSE(menu->isVisible());
}

TEST_F(MenuShell, SqlMonitorSwitchShowsMonitorInTheFirstPanel) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  menu->MonitordeSQLmonitortxt1->trigger();
  EXPECT_EQ(menu->Painel(0), "Monitor");
  EXPECT_TRUE(menu->tmrMonitorando->isActive());
  menu->MonitordeSQLmonitortxt1->trigger();
  EXPECT_EQ(menu->Painel(0), FormatDateTime("dd/mm/yyyy", Aplicacao->DataProcessamento()));
  EXPECT_FALSE(menu->tmrMonitorando->isActive());
}

TEST_F(MenuShell, NonIntegerMenuWithoutProcessShowsTheConversionErrorAndStaysOpen) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/MEN=abc"}));
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(menu->Encerrado());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
}

TEST_F(MenuShell, ScheduledRunClicksTheFormsButtonAndCloses) {
  db->Exec(
      "insert into GER_AGENDAMENTO (MENU, CONTADOR, FORMULARIO, PANEL, BOTAO, FREQUENCIA, DIRETORIO, "
      "EMAIL_DESTINO) values (982000, 5, 'frmAgendaTeste', 'pnlAgenda', 'btnGerar', 'M', '/tmp/agenda', "
      "'a@b.c')");
  QWidget form;
  form.setObjectName("frmAgendaTeste");
  auto* painel = new QWidget(&form);
  painel->setObjectName("pnlAgenda");
  auto* botao = new QPushButton(painel);
  botao->setObjectName("btnGerar");
  int cliques = 0;
  QObject::connect(botao, &QPushButton::clicked, [&] { ++cliques; });
  form.show();

  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=5", "/MEN=982000"}));
  EXPECT_EQ(cliques, 1);
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Aplicacao->IP(), "999.999.999.999");
  EXPECT_EQ(Aplicacao->AgendCamin(), "/tmp/agenda");
  EXPECT_EQ(Aplicacao->AgendDest(), "a@b.c");
  EXPECT_FALSE(db->Scalar("select ULTIMA_GERACAO from GER_AGENDAMENTO where MENU = 982000 and CONTADOR = 5").isNull());
  EXPECT_EQ(db->Count("GER_LOG_ACESSO_MENU", "MENU = 982000"), 1);
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
}

TEST_F(MenuShell, ScheduledRunWithoutItsRowReportsTagZeroAndCloses) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=9", "/MEN=982000"}));
  EXPECT_TRUE(menu->Encerrado());
  // Nobody answers a scheduled run's boxes: the message goes to the unattended log.
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_TRUE(LogLogin().contains(QString::fromUtf8("Função Inválida. Opção: 0"))) << LogLogin().toStdString();
  EXPECT_TRUE(LogLogin().contains(QString::fromUtf8("Agendamento não encontrado: MENU 982000, CONTADOR 9.")))
      << LogLogin().toStdString();
  // The scheduler that started it learns that nothing ran.
  EXPECT_EQ(menu->CodigoSaida(), csAgendamento);
}

TEST_F(MenuShell, ProcessWithoutMenuRunsNothingAndSaysSo) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=1"}));
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(menu->CodigoSaida(), csSemMenu);
  EXPECT_TRUE(LogLogin().contains(
      QString::fromUtf8("Início agendado (/PRO=1) sem a opção de menu (/MEN=): nada foi executado.")))
      << LogLogin().toStdString();
  EXPECT_EQ(db->Count("GER_LOG_ACESSO_MENU"), 0);
}

// The exit code of a scheduled start follows how the form's run ended, as the form keeps it.
TEST_F(MenuShell, ScheduledRunEndsWithTheCodeOfHowItsRunEnded) {
  struct Caso {
    QVariant Situacao;
    TCodigoSaida Codigo;
  };
  const Caso casos[] = {
      {QVariant(), csNormal},
      {int(TForm1::seConcluida), csNormal},
      {int(TForm1::seNadaAFazer), csNadaAFazer},
      {int(TForm1::seRecusada), csExecucaoRecusada},
      {int(TForm1::seFalhou), csExecucaoFalhou},
  };
  db->Exec(
      "insert into GER_AGENDAMENTO (MENU, CONTADOR, FORMULARIO, PANEL, BOTAO, FREQUENCIA, DIRETORIO) values "
      "(982000, 5, 'frmAgendaTeste', 'pnlAgenda', 'btnGerar', 'M', '/tmp/agenda')");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Situacao.toString().toStdString());
    QWidget form;
    form.setObjectName("frmAgendaTeste");
    // A situation left by an earlier run is not taken for this one's.
    form.setProperty(TForm1::kPropriedadeSituacao, int(TForm1::seFalhou));
    auto* painel = new QWidget(&form);
    painel->setObjectName("pnlAgenda");
    auto* botao = new QPushButton(painel);
    botao->setObjectName("btnGerar");
    QObject::connect(botao, &QPushButton::clicked,
                     [&] { form.setProperty(TForm1::kPropriedadeSituacao, c.Situacao); });
    form.show();
    ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=5", "/MEN=982000"}));
    EXPECT_TRUE(menu->Encerrado());
    EXPECT_EQ(menu->CodigoSaida(), c.Codigo);
  }
}

// Answers the environment dialog: picks the item of the company and dealership and presses OK.
TRespondeDialogo EscolheRevenda(const QString& prefixo, QStringList* itens = nullptr) {
  return [prefixo, itens](QDialog& d) {
    auto& amb = dynamic_cast<TfrmMntAmbiente&>(d);
    amb.FormShow();
    if (itens) {
      itens->clear();
      for (int i = 0; i < amb.cbxRevenda->count(); ++i) *itens << amb.cbxRevenda->itemText(i);
    }
    for (int i = 0; i < amb.cbxRevenda->count(); ++i)
      if (amb.cbxRevenda->itemText(i).startsWith(prefixo)) amb.cbxRevenda->setCurrentIndex(i);
    amb.btnOk->click();
    return amb.ModalResult() == mrOk ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
}

TEST_F(MenuShell, EnvironmentChangeMovesTheSessionAndRefreshesTheStatusBar) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  QStringList itens;
  TRespondeDialogoScope responde(EscolheRevenda("[1.2]", &itens));
  menu->ExecutaMenuPorTag(11000);
  // Group 0 sees every dealership of the register.
  EXPECT_EQ(itens, (QStringList{"[1.1] Auto Demo Matriz", QString::fromUtf8("[1.2] Auto Demonstração Filial Ltda"),
                                QString::fromUtf8("[2.1] Auto Demonstração Interior Ltda")}));
  EXPECT_EQ(Aplicacao->Empresa(), 1);
  EXPECT_EQ(Aplicacao->Revenda(), 2);
  EXPECT_TRUE(menu->Painel(3).startsWith("Empresa/Revenda [1.2] - "));
  EXPECT_EQ(Aplicacao->CaixaUsuarioRevenda(), 2);
  EXPECT_EQ(db->Count("GER_SESSAO_USUARIO", "USUARIO = 1 and EMPRESA = 1 and REVENDA = 2"), 1);
  ASSERT_NE(menu->Form1(), nullptr);
  EXPECT_TRUE(menu->JaExiste(menu->Form1()));
}

// The work form opens as a child window of 850 x 680 (within the area it is shown in), so that it
// fits a 1366 x 768 screen and its pages need no sideways scrolling.
TEST_F(MenuShell, WorkFormOpensAtItsSizeWithinTheArea) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  auto* janela = qobject_cast<QMdiSubWindow*>(form->parentWidget());
  ASSERT_NE(janela, nullptr);
  const QSize area = janela->mdiArea()->viewport()->size();
  EXPECT_EQ(janela->size(), QSize(850, 680).boundedTo(area));
  menu->showNormal();
  menu->resize(1366, 768);
  QCoreApplication::processEvents();
  form->AjustaTamanhoJanela();
  QCoreApplication::processEvents();
  ASSERT_GE(janela->mdiArea()->viewport()->height(), 680);
  EXPECT_EQ(janela->size(), QSize(850, 680));
  auto* rolagem = form->findChild<QScrollArea*>("sbxPrincipal");
  ASSERT_NE(rolagem, nullptr);
  EXPECT_FALSE(rolagem->horizontalScrollBar()->isVisible());
}

// At the first login the main window is maximised through the event loop after the work form was
// made: the form's window ends at its own size once the area has grown.
TEST_F(MenuShell, WorkFormHasItsSizeAtTheFirstLogin) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(menu->isMaximized());
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  auto* janela = qobject_cast<QMdiSubWindow*>(form->parentWidget());
  ASSERT_NE(janela, nullptr);
  ASSERT_GT(menu->mdiArea->viewport()->height(), 680);
  EXPECT_EQ(janela->size(), QSize(850, 680));
  // The transaction's description shows whole (the arrow and the frame beside it).
  const int i = form->dblckTransacao->findText("AJUSTE DE INVENTARIO - PECAS");
  ASSERT_GE(i, 0);
  form->dblckTransacao->setCurrentIndex(i);
  QCoreApplication::processEvents();
  EXPECT_GE(form->dblckTransacao->width(),
            form->dblckTransacao->fontMetrics().horizontalAdvance(form->dblckTransacao->currentText()) + 24);
  // A size the user gives the window stays when the area changes again.
  janela->resize(700, 500);
  menu->showNormal();
  menu->resize(1300, 740);
  QCoreApplication::processEvents();
  EXPECT_EQ(janela->size(), QSize(700, 500));
}

// "Sair" closes the work form with its child window, both freed; the pop-up opens a new one.
TEST_F(MenuShell, SairFreesTheWorkFormAndItsWindow) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  QCoreApplication::processEvents();
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  QPointer<QWidget> viva(form);
  QPointer<QWidget> janela(form->parentWidget());
  ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(janela.data()));
  form->btnSair->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(viva.isNull());
  EXPECT_TRUE(janela.isNull());
  EXPECT_EQ(menu->Form1(), nullptr);
  for (QMdiSubWindow* w : menu->mdiArea->subWindowList()) EXPECT_EQ(dynamic_cast<TForm1*>(w->widget()), nullptr);
  EXPECT_FALSE(menu->Encerrado()) << "the program goes on";
  menu->Abretelaprograma1->trigger();
  QCoreApplication::processEvents();
  auto* novo = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(novo, nullptr);
  EXPECT_TRUE(menu->JaExiste(novo));
  EXPECT_EQ(menu->mdiArea->subWindowList().size(), 1);
  EXPECT_EQ(novo->parentWidget()->size(), QSize(850, 680));
}

// The mouse wheel over a combo that has not the focus leaves its value (the page scrolls); a
// focused combo takes it.
TEST_F(MenuShell, TheWheelChangesOnlyAFocusedCombo) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  QCoreApplication::processEvents();
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  menu->activateWindow();
  QApplication::setActiveWindow(menu.get());
  const struct {
    const char* rotulo;
    TDBLookupComboBox* combo;
    QWidget* pagina;
  } casos[] = {{"Transação", form->dblckTransacao, form->tsPecas},
               {"Departamento", form->dblckDepartamento, form->tsPecas},
               {"Via de Transporte", form->dblckViaTransporte, form->tsPecas},
               {"Código Tributação de ENTRADA", form->LcCodTribAnt[0], form->tsCodTribPecas}};
  const auto roda = [](QWidget* w) {
    const QPointF dentro(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(dentro, w->mapToGlobal(dentro), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  };
  for (const auto& c : casos) {
    form->PgePrincipal->setCurrentWidget(c.pagina);
    QCoreApplication::processEvents();
    ASSERT_GE(c.combo->count(), 1) << c.rotulo;
    c.combo->setCurrentIndex(-1);  // nothing chosen yet
    form->btnSair->setFocus();
    ASSERT_FALSE(c.combo->hasFocus()) << c.rotulo;
    roda(c.combo);
    EXPECT_EQ(c.combo->currentIndex(), -1) << c.rotulo;
    EXPECT_FALSE(c.combo->hasFocus()) << c.rotulo << ": the wheel gives no focus";
    c.combo->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(c.combo->hasFocus()) << c.rotulo;
    roda(c.combo);
    EXPECT_EQ(c.combo->currentIndex(), 0) << c.rotulo;
  }
}

TEST_F(MenuShell, EnvironmentChangeListsOnlyTheUsersDealershipsAndHonoursTheStockRecount) {
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  db->Exec("insert into GER_SESSAO_USUARIO (ID, USUARIO, EMPRESA, REVENDA, ACERTA_ESTOQUE) values (78, 1, 1, 2, 'S')");
  QStringList itens;
  TRespondeDialogoScope responde(EscolheRevenda("[1.2]", &itens));
  menu->TrocaAmbiente();
  EXPECT_EQ(itens, QStringList{QString::fromUtf8("[1.2] Auto Demonstração Filial Ltda")});
  ASSERT_GE(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.endsWith(QString::fromUtf8(" Troca de ambiente não permitida.")));
  EXPECT_EQ(Aplicacao->Revenda(), 2);
}

TEST_F(MenuShell, ExternalProgramNeverGetsThePasswordOnItsCommandLine) {
  db->Exec(
      "insert into GER_MENU (MENU, DES_MENU, TIPO, PROGRAMA, PARAMETROS, ATIVO) values (40001, 'Externo', 'P', "
      "'/opt/externo', '-x', 'S')");
  db->Exec(
      "insert into GER_MENU (MENU, DES_MENU, TIPO, PROGRAMA, PARAMETROS, ATIVO) values (50001, 'Outro', 'P', "
      "'/opt/outro', '-a \"b c\"', 'S')");
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  QAction item;
  item.setData(40001);
  menu->mniItemVariavelClick(&item);
  ASSERT_EQ(programas->CallCount(), 1);
  EXPECT_EQ(programas->UltimaChamada().Programa, "/opt/externo");
  EXPECT_EQ(programas->UltimaChamada().Argumentos, QStringList{"ADMIN"});
  item.setData(50001);
  menu->mniItemVariavelClick(&item);
  EXPECT_EQ(programas->UltimaChamada().Argumentos, (QStringList{"-a", "b c"}));
  programas->PushResultado(ResultadoInicioNaoEncontrado);
  menu->mniItemVariavelClick(&item);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(QString::fromUtf8("[Erro 2014] Programa não encontrado")));
  item.setData(1);
  menu->mniItemVariavelClick(&item);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("[Erro 2013] Programa não foi encontrado."));
}

// The four module libraries this program builds lie beside it and give their version and build
// date; the two it does not have show "ND".
TEST_F(MenuShell, AboutBoxListsModuleVersions) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  db->Exec("update GER_EMPRESA set ULTIMA_BUSCA_SCRIPT = '2026-03-05 07:08:09' where EMPRESA = 1");
  TFrmSobre sobre;
  sobre.FormShow();
  EXPECT_EQ(sobre.lblUltimaBuscaScript->text(), QString::fromUtf8("Última busca atualização BD: 05/03/2026 07:08:09"));
  EXPECT_EQ(sobre.lblVerPrograma->text(), QString::fromUtf8("Programa versão: 5.19"));
  ASSERT_EQ(sobre.grdModulos->rowCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const bool presente = i < 4;  // QuarnKovoNfeCon, QuarnKovoNfeDb, QuarnKovoNfeDanfe, QuarnKovoNfseCon
    SCOPED_TRACE(TFrmSobre::Modulos()[i].toStdString());
    EXPECT_EQ(sobre.grdModulos->item(i, 0)->text(), TFrmSobre::Modulos()[i] + ".dll");
    EXPECT_EQ(sobre.grdModulos->item(i, 1)->text(), presente ? "5.19" : "ND");
    EXPECT_EQ(sobre.grdModulos->item(i, 2)->text(), presente ? "28/03/2026 - 04:17" : "ND");
  }
}

TEST(MenuFundo, BitmapByScreenWidth) {
  EXPECT_EQ(TfrmMenu::ArquivoFundo("/p", 800), "/p/Fundo800.bmp");
  EXPECT_EQ(TfrmMenu::ArquivoFundo("/p", 1024), "/p/Fundo1024.bmp");
  EXPECT_EQ(TfrmMenu::ArquivoFundo("/p", 1025), "/p/Fundo1280.bmp");
}

// The general client module the window creates has its permission caches and the approval
// defaults from the start: an approval row posted with only its contact takes its keys from the
// dataset's parameters and its inclusion date from today.
TEST_F(MenuShell, GeneralModuleComesWithItsPermissionDatasets) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"})) << dialogos->Texts().join("|").toStdString();
  ASSERT_NE(dmGeral, nullptr);
  for (const char* nome : {"cdsPermissaoMenuA", "cdsPermissaoMenuB", "cdsPermissaoFuncao"})
    EXPECT_NE(dmGeral->FindComponent(QString::fromLatin1(nome)), nullptr) << nome;
  TClientDataSet& cds = *dmGeral->cdsAprovacao;
  cds.FetchParams();
  cds.Params().ParamByName("Empresa").SetAsInteger(1);
  cds.Params().ParamByName("Revenda").SetAsInteger(2);
  cds.Params().ParamByName("Aprovacao").SetAsInteger(91);
  cds.Open();
  cds.Append();
  cds.FieldByName("CONTATO")->SetAsInteger(5);
  cds.Post();
  cds.Close();
  EXPECT_EQ(db->Count("GER_APROVACAO",
                      "EMPRESA = 1 and REVENDA = 2 and APROVACAO = 91 and CONTATO = 5 and "
                      "DTA_INCLUSAO = CURRENT_DATE"),
            1);
}

}  // namespace
