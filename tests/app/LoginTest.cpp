// The login through the main window's start-up: unattended with switches and bare parameters,
// the messages of an unattended login in "logsavrel.txt", refusals ending the program, and the
// token that may stand in for a password only for its own user.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include "app/frmLogin.h"
#include "forms/DefaultTela.h"
#include "general/BibliotecaDinamica.h"
#include "parts/dmPecaServer.h"
#include "taxswitch/Form1.h"
#include "tests/app/ShellTeste.h"
#include "tests/general/WebServidorTeste.h"
#include "vehicles/dmVeiculoCompartilhadoServer.h"

namespace {

// A token whose claims name the login.
QString TokenDe(const QString& login) {
  // The claims become the middle one of three parts joined by dots: TokenDe("admin") gives the
  // encoded header, the encoded {"login":"admin"} and a fixed "x" where a signature would be. The
  // tests that need the token accepted put a lambda answering "true" in place of the web API.
  QJsonObject claims;
  claims.insert(QStringLiteral("login"), login);
  // Base64url without padding leaves no "+", "/" or "=" in a part, so the token can stand
  // unescaped in the JSON body that a test later compares.
  const auto b64 = [](const QByteArray& b) {
    return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  };
  // Compact JSON of a single claim makes the result repeatable: two calls with the same login give
  // the same string, which the comparison of the posted body relies on.
  return b64("{\"alg\":\"none\"}") + QLatin1Char('.') + b64(QJsonDocument(claims).toJson(QJsonDocument::Compact)) +
         QStringLiteral(".x");
}

using LoginShell = ShellTeste;

// The login dialog shows its caption and every label whole.
TEST(LoginDialog, CaptionAndLabelsAreNotCut) {
  TfrmLogin d;
  d.show();
  // Widths are read after the show and layout events have run; before that the labels may not have
  // their final size.
  QCoreApplication::processEvents();
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Identificação "));
  // The caption is measured in the dialog's own font, and the dialog must be 100 pixels wider: a
  // caption of 120 pixels asks for a width of at least 220.
  EXPECT_GE(d.width(), d.fontMetrics().horizontalAdvance(d.windowTitle()) + 100);
  for (QLabel* l : d.findChildren<QLabel*>()) {
    // Hidden labels need not have been laid out and empty ones have nothing to cut, so neither is
    // measured.
    if (!l->isVisible() || l->text().isEmpty()) continue;
    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
  }
}

// Follows one unattended login from the switches to the closing of the window. The order of the
// checks matters: the form's stored values are looked at before and after FormClose, and the
// recorded workstation before and after close.
TEST_F(LoginShell, DemoUserLogsInAndFindsTheMainWindowReady) {
  // The switches and the login come in mixed case, yet the session must be ADMIN's. ASSERT stops
  // the test here on a refusal, since the lines below use objects that a completed start makes;
  // the texts of the boxes shown tell why it failed.
  ASSERT_TRUE(Inicia({"/usu=admin", "/SEN=demo"})) << dialogos->Texts().join("|").toStdString();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(menu->Encerrado());
  EXPECT_EQ(menu->windowTitle(), QString::fromUtf8("Atualiza ICMS ST/Retido nas NF´s de entrada de Transferências"));
  EXPECT_EQ(menu->Painel(0), FormatDateTime("dd/mm/yyyy", Aplicacao->DataProcessamento()));
  EXPECT_EQ(menu->Painel(1), QString::fromUtf8("Usuário: ADMIN"));
  EXPECT_EQ(menu->Painel(2), "");
  EXPECT_EQ(menu->Painel(3), "Empresa/Revenda [1.1] - " + Aplicacao->RevendaRodape());
  EXPECT_FALSE(Aplicacao->RevendaRodape().isEmpty());
  EXPECT_EQ(menu->Painel(4), QString::fromUtf8("Versão:24.12.03.0"));
  ASSERT_NE(menu->Form1(), nullptr);
  EXPECT_TRUE(menu->JaExiste(menu->Form1()));
  EXPECT_EQ(menu->mdiArea->subWindowList().size(), 1);
  EXPECT_EQ(menu->Form1()->windowTitle(),
            QString::fromUtf8("Decretos de Troca da tributação de Substituição Tributária par ICMS Normal"));
  // The work form keeps its screen values through the window's service.
  ASSERT_NE(menu->DefaultTela(), nullptr);
  // Config must be empty before the form closes, or the later check would not show that FormClose
  // filled it. The same closing writes one GER_DEFAULT row under the form's object name.
  EXPECT_TRUE(menu->DefaultTela()->Config.isEmpty());
  auto* form1 = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form1, nullptr);
  EXPECT_TRUE(form1->FormClose());
  EXPECT_FALSE(menu->DefaultTela()->Config.isEmpty());
  EXPECT_EQ(db->Count("GER_DEFAULT", QString("FORMULARIO = '%1'").arg(menu->Form1()->objectName())), 1);
  EXPECT_EQ(Aplicacao->Usuario(), 1);
  // The password was given as "demo" and the session keeps it in upper case.
  EXPECT_EQ(Aplicacao->sPbSenhaUsuario(), "DEMO");
  // The comparison covers the order of creation as well as the names, so a module made earlier or
  // later than listed fails it.
  EXPECT_EQ(menu->ModulosCriados(),
            (QStringList{"TdmGeral", "TfrmLogin", "TdmFuncoesGerais", "TdmVeiculoCompartilhado", "TdmVeiculo",
                         "TdmPeca", "TdmIntegracaoContabil", "TdmNotaFiscalEletronica", "TdmFaturamento",
                         "TdmGeralBD"}));
  // The parts module was created with its server module, and the parts library started.
  ASSERT_NE(dmPecaServer, nullptr);
  EXPECT_TRUE(dmPecaServer->BibliotecaIniciada());
  EXPECT_TRUE(dmPecaServer->BibliotecaPecas02().Carregada());
  // The shared vehicle calculations started the vehicle library.
  ASSERT_NE(dmVeiculoCompartilhadoServer, nullptr);
  EXPECT_TRUE(dmVeiculoCompartilhadoServer->BibliotecaVeiculo().Carregada());
  EXPECT_EQ(db->Count("GER_SESSAO_USUARIO", "USUARIO = 1"), 1);
  // A message can come out as a box or as a line in the login log, so both are checked before the
  // start counts as silent.
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_TRUE(LogLogin().isEmpty());
  // The workstation is recorded on the user, and cleared when the window closes.
  EXPECT_EQ(db->Scalar("select IP from GER_USUARIO where USUARIO = 1").toString(), Aplicacao->IP());
  menu->close();
  EXPECT_TRUE(db->Scalar("select IP from GER_USUARIO where USUARIO = 1").isNull());
}

// The demo logs in at company 2 (its dealership 1, where ADMIN works). A dealership check that
// refuses (here the processing month, without the dealership's parts parameters) shows its box
// in a "/USU=" "/SEN=" start, and is logged in a scheduled ("/PRO=") one, where nothing waits.
TEST_F(LoginShell, TheDemoLogsInAtCompanyTwoAndItsDealershipChecksShowTheirBox) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/EMP=2", "/REV=1"})) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Aplicacao->Empresa(), 2);
  EXPECT_EQ(Aplicacao->Revenda(), 1);
  EXPECT_EQ(menu->Painel(3), QString::fromUtf8("Empresa/Revenda [2.1] - Auto Demonstração Interior Ltda"));
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_TRUE(LogLogin().isEmpty()) << LogLogin().toStdString();
  // The next Inicia puts a new window in menu, so the earlier one is destroyed first and its start
  // is over before the data is changed.
  menu.reset();

  // The start above passed with the same four switches, so the refusals below come from this
  // deletion alone.
  db->Exec("delete from PEC_PARAMETRO where EMPRESA = 2 and REVENDA = 1");
  const QString mes = QString::fromUtf8("Mês/Ano da Data de processamento não pode ser superior a dois meses que a data "
                                        "de encerramento.");
  dialogos->Clear();
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo", "/EMP=2", "/REV=1"}));
  // A refused start still leaves the window object in menu, which is why its exit code can be read
  // until the reset.
  EXPECT_EQ(menu->CodigoSaida(), csLogin);
  ASSERT_EQ(dialogos->CallCount(), 1) << dialogos->Texts().join("|").toStdString();
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(mes)) << dialogos->LastCall().Text.toStdString();
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  // The message goes to one place per kind of start: here to the box and not to the log, in the
  // scheduled start below to the log and not to a box.
  EXPECT_FALSE(LogLogin().contains(mes)) << LogLogin().toStdString();
  menu.reset();

  dialogos->Clear();
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo", "/EMP=2", "/REV=1", "/PRO=1", "/MEN=982000"}));
  EXPECT_EQ(menu->CodigoSaida(), csLogin);
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_TRUE(LogLogin().contains(mes)) << LogLogin().toStdString();
}

TEST_F(LoginShell, TwoBareParametersLogInAtTheUsersDefaultDealership) {
  // The first bare parameter is the login and the second the password. No company is named, so the
  // session opens at the user's default, 1.2, and not at the 1.1 that ADMIN gets.
  ASSERT_TRUE(Inicia({"vendedor", "demo"})) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Aplicacao->LoginUsuario(), "VENDEDOR");
  EXPECT_EQ(Aplicacao->Empresa(), 1);
  EXPECT_EQ(Aplicacao->Revenda(), 2);
  // Bare parameters do not turn on the automatic mode, the flag that the token tests set by hand
  // before they look for refusals in the log.
  EXPECT_FALSE(Aplicacao->ELoginAutomatico());
  EXPECT_TRUE(menu->Painel(3).startsWith("Empresa/Revenda [1.2] - "));
}

TEST_F(LoginShell, UnattendedRefusalsAreLoggedAndEndTheProgram) {
  struct TCaso {
    const char* nome;
    QStringList parametros;
    const char* mensagem;
  };
  // A wrong password and an unknown login must give the same text, so the message does not tell
  // whether the login exists.
  const TCaso casos[] = {
      {"senha errada", {"/USU=ADMIN", "/SEN=errada"}, "Usuário ou senha inválida."},
      {"usuario inexistente", {"/USU=NINGUEM", "/SEN=demo"}, "Usuário ou senha inválida."},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Both cases expect the same message, so a log left by the first would satisfy the second even
    // if nothing were written.
    QFile::remove(pasta.path() + "/logsavrel.txt");
    dialogos->Clear();
    EXPECT_FALSE(Inicia(c.parametros));
    EXPECT_EQ(menu->CodigoSaida(), csLogin);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
    const QString log = LogLogin();
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.mensagem))) << log.toStdString();
    // Passwords never reach the log.
    EXPECT_FALSE(log.contains("errada", Qt::CaseInsensitive));
    EXPECT_FALSE(log.contains("DEMO"));
    menu.reset();
  }
}

TEST_F(LoginShell, InactiveAndBlockedUsersAreRefused) {
  // Both marks are set at once, and the log must name the inactivity. The next update takes that
  // one away, which leaves the block as the reason for the second refusal.
  db->Exec("update GER_USUARIO set ATIVO = 'N', BLOQUEADO = 'S' where USUARIO = 1");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_TRUE(LogLogin().contains(QString::fromUtf8("Usuário inativo não permite Login.")));
  menu.reset();
  db->Exec("update GER_USUARIO set ATIVO = 'S' where USUARIO = 1");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_TRUE(LogLogin().contains(QString::fromUtf8("Usuário bloqueado não permite Login.")));
}

TEST_F(LoginShell, CancelledInteractiveLoginEndsTheProgram) {
  // The lambda answers dialogs while this object lives, so it has to exist before Inicia, which
  // opens the login dialog and waits for its result.
  TRespondeDialogoScope responde([](QDialog& d) {
    if (auto* b = d.findChild<QPushButton*>("btnCancelar")) b->click();
    return int(QDialog::Rejected);
  });
  // An empty parameter list gives no login to try, so the start asks for one in the dialog.
  EXPECT_FALSE(Inicia({}));
  EXPECT_EQ(menu->CodigoSaida(), csLogin);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(menu->Form1(), nullptr);
}

TEST_F(LoginShell, InteractiveLoginKeepsTheDialogOpenAfterAWrongPassword) {
  int tentativas = 0;
  // The lambda runs once for each opening of the dialog. Both clicks happen in the same run, so
  // the second works only if the refusal left the dialog open.
  TRespondeDialogoScope responde([&](QDialog& d) {
    auto* usu = d.findChild<QLineEdit*>("edtUsuario");
    auto* sen = d.findChild<QLineEdit*>("edtSenha");
    auto* ok = d.findChild<QPushButton*>("btnOk");
    usu->setText("admin");
    sen->setText("errada");
    ok->click();
    ++tentativas;
    // Case does not matter without a strength rule.
    sen->setText("DeMo");
    ok->click();
    ++tentativas;
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(Inicia({}));
  // Two tries with one refusal text mean that the second try was accepted. Had the dialog been
  // opened anew, the lambda would have run again and brought the count to 4.
  EXPECT_EQ(tentativas, 2);
  EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8("Usuário ou senha inválida.")});
  EXPECT_EQ(Aplicacao->LoginUsuario(), "ADMIN");
}

TEST_F(LoginShell, WrongPasswordsAreCountedAndBlockTheUserAtTheDailyLimit) {
  // No dealership is named in the update, so the limit holds wherever the user logs in. With a
  // limit of 3, the first error leaves 2 tries, the second leaves 1 and the third blocks the user.
  db->Exec("update GER_REVENDA set USA_CONTROLE_SENHAS = 'S', LIMITE_SENHAS_DIGITADAS = 3");
  int tentativas = 0;
  TRespondeDialogoScope responde([&](QDialog& d) {
    auto* usu = d.findChild<QLineEdit*>("edtUsuario");
    auto* sen = d.findChild<QLineEdit*>("edtSenha");
    auto* ok = d.findChild<QPushButton*>("btnOk");
    usu->setText("admin");
    for (int i = 0; i < 3; ++i) {
      sen->setText("errada");
      ok->click();
      ++tentativas;
    }
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(Inicia({}));
  EXPECT_EQ(menu->CodigoSaida(), csLogin);
  EXPECT_EQ(tentativas, 3);
  const QString invalida = QString::fromUtf8("Usuário ou senha inválida.\r\n");
  // The whole list is compared, so the texts must come in this order with no other box among them.
  // The third replaces the count of remaining tries with the notice of the block.
  EXPECT_EQ(
      dialogos->Texts(),
      (QStringList{invalida + QString::fromUtf8("Usuário ainda possui [2] tentativas antes do bloqueio do sistema."),
                   invalida + QString::fromUtf8("Usuário ainda possui [1] tentativas antes do bloqueio do sistema."),
                   invalida + QString::fromUtf8("Usuário ultrapassou o limite diário de [3] senhas erradas e será "
                                                "bloqueado. \r\nFavor entrar em contato com o Administrador do "
                                                "Sistema para desbloqueio.")}));
  // Trimming makes the comparison independent of blanks that a fixed-width column would add.
  EXPECT_EQ(db->Scalar("select BLOQUEADO from GER_USUARIO where USUARIO = 1").toString().trimmed(), "S");
  // The block also records the station it came from, here this machine's own address.
  EXPECT_EQ(db->Scalar("select IP_BLOQUEIO from GER_USUARIO where USUARIO = 1").toString(), Aplicacao->IP());
  menu.reset();

  // The right password no longer opens the session; unattended refusals are counted as well.
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_TRUE(LogLogin().contains(QString::fromUtf8("Usuário bloqueado não permite Login.")))
      << LogLogin().toStdString();
  menu.reset();
  dialogos->Clear();
  // The block and the count are both taken back, so the next error is again the first: it must
  // leave 3 - 1 = 2 tries and store a count of 1. The limit set at the top still applies.
  db->Exec("update GER_USUARIO set BLOQUEADO = 'N', NRO_DIGITACAO_SENHA_ERRADA = null where USUARIO = 1");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=errada"}));
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_TRUE(LogLogin().contains(QString::fromUtf8("Usuário ainda possui [2] tentativas")));
  EXPECT_EQ(db->Scalar("select NRO_DIGITACAO_SENHA_ERRADA from GER_USUARIO where USUARIO = 1").toInt(), 1);
  menu.reset();

  // An accepted login clears the count.
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"})) << LogLogin().toStdString();
  // A cleared count may be stored as null or as 0; coalesce accepts both.
  EXPECT_EQ(db->Scalar("select coalesce(NRO_DIGITACAO_SENHA_ERRADA, 0) from GER_USUARIO where USUARIO = 1").toInt(), 0);
}

TEST_F(LoginShell, DatabaseAwaitingTheMonthlyConverterEndsTheProgram) {
  db->Exec("update GER_DBVERSAO set ATUALIZADO = 'N'");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_EQ(menu->CodigoSaida(), csLogin);
  // This refusal shows a box although login and password came as switches, unlike a wrong
  // password, which such a start only logs.
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Caption, "Aviso");
  EXPECT_TRUE(dialogos->LastCall().Text.contains("ConversorEncerramento.exe"));
}

TEST_F(LoginShell, UserWithoutDefaultDealershipGetsError2009) {
  // The user keeps his dealerships but none is marked as the default, and the start names no
  // company, so nothing says where to open the session.
  db->Exec("update GER_USUARIO_REVENDA set PADRAO = 'N' where USUARIO = 1");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  // Other boxes may come before the error, so the count has only a lower bound and the last box is
  // the one examined.
  ASSERT_GE(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("[Erro 2009]"));
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
}

TEST_F(LoginShell, StockRecountStopsEveryUserButUserZero) {
  // The row makes user 2 appear to be running a stock recount at 1.1, the dealership where ADMIN
  // is about to log in. It must be there before the start, which checks for it during the login.
  db->Exec("insert into GER_SESSAO_USUARIO (ID, USUARIO, EMPRESA, REVENDA, ACERTA_ESTOQUE) values (77, 2, 1, 1, 'S')");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  ASSERT_EQ(dialogos->CallCount(), 1);
  // The two ends of the text are checked and the middle is left open: who is running the recount,
  // and that the login was cancelled.
  EXPECT_TRUE(dialogos->LastCall().Text.endsWith(" Login cancelado."));
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(QString::fromUtf8("O usuário Vendedor da Filial está executando")));
}

TEST_F(LoginShell, FirstAccessChangeKeepsTheLoginOpenEvenUnattended) {
  db->Exec("update GER_REVENDA set TROCA_SENHA_USR_NOVO = 'S' where EMPRESA = 1 and REVENDA = 1");
  db->Exec("update GER_USUARIO set ALTERA_SENHA_PRIMEIRO_ACESSO = 'S' where USUARIO = 1");
  // The window is made and shown in two steps here, where Inicia would do both, because the
  // password-change service has to be replaced after the window exists and before FormShow runs
  // the login.
  NovaJanela({"/USU=ADMIN", "/SEN=demo", "/PRO=1"});
  ASSERT_TRUE(criado);
  int trocas = 0;
  // The replacement only counts the calls and changes no password. The login therefore stays
  // incomplete, and FormShow must return false with the login exit code.
  menu->Servicos().MostraTrocaSenha = [&] { ++trocas; };
  EXPECT_FALSE(menu->FormShow());
  EXPECT_EQ(trocas, 1);
  EXPECT_EQ(menu->CodigoSaida(), csLogin);
}

TEST_F(LoginShell, SingleSessionAndOtherStation) {
  // The recorded address belongs to another station, which the refusal must quote back.
  db->Exec("update GER_USUARIO set UTILIZAR_SESSAO_UNICA = 'S', IP = '10.0.0.9' where USUARIO = 1");
  // The row describes a session that is still valid for 30 minutes by the database's clock and
  // belongs to this same program. The program's name is taken from the running executable because
  // a fixed one would not match under the test.
  db->Exec(
      "insert into GER_SESSAO_USUARIO (ID, USUARIO, DTA_VALIDADE, NOME_APLICATIVO, EMPRESA, REVENDA) values "
      "(79, 1, dateadd(30 minute to current_timestamp), ?, 1, 1)",
      {QFileInfo(QCoreApplication::applicationFilePath()).fileName()});
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8("Usuário [ADMIN] já está logado no sistema. Estação [10.0.0.9]. Não é permitido abrir "
                              "nova sessão."));
  menu.reset();

  // With "/MEN" the single-session rule is skipped; the other station is only logged.
  dialogos->Clear();
  // The user and session rows from above are still in place, so "/MEN" alone turns the refusal
  // into a login.
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/MEN=982000"})) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_TRUE(LogLogin().contains(QString::fromUtf8("Usuário [ADMIN] já está logado no sistema. Estação [10.0.0.9].")));
}

TEST_F(LoginShell, RefusedReLoginEndsTheProgram) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  // Installed after the unattended start, this answers just the dialog that the user change opens.
  TRespondeDialogoScope responde([](QDialog& d) {
    d.findChild<QPushButton*>("btnCancelar")->click();
    return int(QDialog::Rejected);
  });
  menu->ExecutaMenuPorTag(12000);
  // Cancelling the user change does not return to ADMIN's session: the program ends with the same
  // exit code as a refused first login.
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(menu->CodigoSaida(), csLogin);
}

// At "Troca de Usuário" a wrong password is told and the login asked again; only "Cancelar" ends
// the program (the README's shell section).
TEST_F(LoginShell, AWrongPasswordAtTheUserChangeAsksAgain) {
  int chamadas = 0;
  bool aberto = false;  // the dialog asks again after the refusal
  TRespondeDialogoScope responde([&](QDialog& d) {
    auto* usuario = d.findChild<QLineEdit*>("edtUsuario");
    auto* senha = d.findChild<QLineEdit*>("edtSenha");
    // The number of the opening picks the answer: 1 is the login of the start, 2 the user change,
    // and a further one would be cancelled.
    switch (++chamadas) {
      case 1:  // the login of the start, typed in the dialog
        usuario->setText("ADMIN");
        senha->setText("demo");
        d.findChild<QPushButton*>("btnOk")->click();
        return int(QDialog::Accepted);
      case 2:  // "Troca de Usuário": a wrong password
        usuario->setText("VENDEDOR");
        senha->setText("errada");
        d.findChild<QPushButton*>("btnOk")->click();
        // If the wrong password were accepted, the lambda would stop here, and the checks below
        // would fail with aberto still false.
        if (d.result() == QDialog::Accepted) return int(QDialog::Accepted);
        aberto = !dialogos->Texts().isEmpty();  // told, and the dialog still waits for the user
        // The same open dialog is then cancelled, which is how this test gets out of it.
        [[fallthrough]];
      // A program that opened a new dialog after each refusal would also be cancelled here, so the
      // test ends, and chamadas would reach 3 and fail the count below.
      default:
        d.findChild<QPushButton*>("btnCancelar")->click();
        return int(QDialog::Rejected);
    }
  });
  ASSERT_TRUE(Inicia({})) << dialogos->Texts().join("|").toStdString();
  ASSERT_EQ(Aplicacao->LoginUsuario(), "ADMIN");
  // Keeps just the messages of the user change for the comparison that follows.
  dialogos->Clear();
  menu->ExecutaMenuPorTag(12000);
  EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8("Usuário ou senha inválida.")});
  EXPECT_TRUE(aberto);
  // One opening at the start and one at the user change: the login was asked again inside the same
  // dialog.
  EXPECT_EQ(chamadas, 2);
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_EQ(menu->CodigoSaida(), csLogin);
}

TEST_F(LoginShell, TokenStandsInForThePasswordOnlyForItsOwnUser) {
  // The window is made without being shown, so no login has run and LogaUsuario can be called
  // directly with chosen arguments.
  NovaJanela();
  ASSERT_TRUE(criado);
  QStringList pedidos;
  TfrmLogin& login = *menu->frmLogin();
  // This web API says "true" to whatever it is asked, so a refusal below has to come from the
  // login's own checks. The recorded requests show whether it was asked at all.
  login.Servicos().RequisicaoJSON = [&](const QString&, const QString& url, const QString& corpo) {
    pedidos << url + " " + corpo;
    return QStringLiteral("true");
  };
  // In automatic mode the refusals go to the log, where the checks below look for them, and no box
  // waits for an answer.
  Aplicacao->SetELoginAutomatico(true);

  // A wrong password without a token asks the web API nothing.
  EXPECT_FALSE(login.LogaUsuario("ADMIN", "errada", "", "", "", ""));
  EXPECT_TRUE(pedidos.isEmpty());
  EXPECT_TRUE(LogLogin().contains(QString::fromUtf8("Usuário ou senha inválida.")));

  // A valid token of another user does not open this one.
  EXPECT_FALSE(login.LogaUsuario("ADMIN", "", "", "", "", TokenDe("VENDEDOR")));
  // The mismatch is found by reading the login in the token's claims, before a request is made.
  EXPECT_TRUE(pedidos.isEmpty());
  EXPECT_TRUE(LogLogin().contains("Token inválido, verifique se login QuarnKovo(web) está ativo!"));

  // The user's own token, accepted by the web API, logs in.
  login.bPbEncerra = false;
  // The token names "admin" and the login is "ADMIN": the two are compared without regard to case.
  EXPECT_TRUE(login.LogaUsuario("ADMIN", "", "", "", "", TokenDe("admin")));
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_TRUE(pedidos[0].endsWith("/Geral/Cadastros/Usuarios/ValidarToken {\"Token\":\"" + TokenDe("admin") + "\"}"));
  EXPECT_EQ(Aplicacao->Usuario(), 1);
}

// The token is checked only over HTTPS with a remote web API (or over plain http with this
// machine's own): a plain http remote address is asked nothing and the token opens nothing.
TEST_F(LoginShell, TheTokenIsNotCheckedOverPlainHttpWithARemoteWebApi) {
  NovaJanela();
  ASSERT_TRUE(criado);
  QStringList pedidos;
  TfrmLogin& login = *menu->frmLogin();
  login.Servicos().RequisicaoJSON = [&](const QString&, const QString& url, const QString& corpo) {
    pedidos << url + " " + corpo;
    return QStringLiteral("true");
  };
  Aplicacao->SetELoginAutomatico(true);
  // The setting is changed in all dealerships, so it applies whichever one the login reads the
  // address from.
  db->Exec("update GER_REVENDA set URL_QUARN_KOVO = 'http://api.exemplo.com.br/QuarnKovoPrincipal'");
  EXPECT_FALSE(login.LogaUsuario("ADMIN", "", "", "", "", TokenDe("admin")));
  EXPECT_TRUE(pedidos.isEmpty());
  EXPECT_TRUE(LogLogin().contains("Token inválido, verifique se login QuarnKovo(web) está ativo!"));

  login.bPbEncerra = false;
  // Only the scheme differs from the refused attempt; the host, the user and the token are the
  // same, so the scheme decides.
  db->Exec("update GER_REVENDA set URL_QUARN_KOVO = 'https://api.exemplo.com.br/QuarnKovoPrincipal'");
  EXPECT_TRUE(login.LogaUsuario("ADMIN", "", "", "", "", TokenDe("admin")));
  ASSERT_EQ(pedidos.size(), 1);
  // The request does not go below the stored address as it stands: its last segment,
  // "QuarnKovoPrincipal", is replaced by "QuarnKovo" before the path of the token check is added.
  EXPECT_TRUE(pedidos[0].startsWith("https://api.exemplo.com.br/QuarnKovo/Geral/Cadastros/Usuarios/ValidarToken "));
}

TEST_F(LoginShell, TokenOfUnknownUserGetsTheWebLoginMessage) {
  NovaJanela();
  ASSERT_TRUE(criado);
  Aplicacao->SetELoginAutomatico(true);
  // The token names the same login, so a mismatch cannot be the reason: the user is missing from
  // the register. With a password, this login gets the general "Usuário ou senha inválida."
  // instead.
  EXPECT_FALSE(menu->frmLogin()->LogaUsuario("NINGUEM", "", "", "", "", TokenDe("NINGUEM")));
  EXPECT_TRUE(
      LogLogin().contains(QString::fromUtf8("Usuário inválido, verifique se login QuarnKovo(web) está ativo!")));
}

// Federated sign-in: the identity platform checked the user, so the login takes the signed-in
// user without any password; a failed sign-in ends the program before the dialog opens, and a
// user typed in place of the signed-in one still needs his password.
TEST_F(LoginShell, FederatedSignInLogsInWithoutPassword) {
  struct TCaso {
    const char* nome;
    bool assinou;
    const char* trocaUsuario;  // typed over the signed-in login in the dialog (nullptr: none)
    bool logado;
    int dialogosAbertos;
  };
  // In the first case one dialog opens and logs in; in the second the sign-in fails and none
  // opens; in the third "vendedor" replaces ADMIN with no password typed, and the dialog refuses
  // him.
  const TCaso casos[] = {
      {"assinado", true, nullptr, true, 1},
      {"assinatura recusada", false, nullptr, false, 0},
      {"outro usuario digitado", true, "vendedor", false, 1},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    int abertos = 0;
    TRespondeDialogoScope responde([&](QDialog& d) {
      ++abertos;
      auto* sen = d.findChild<QLineEdit*>("edtSenha");
      // The sign-in hands over a login but no password, so the field must still be empty when the
      // dialog opens.
      EXPECT_TRUE(sen->text().isEmpty());
      if (c.trocaUsuario) d.findChild<QLineEdit*>("edtUsuario")->setText(c.trocaUsuario);
      d.findChild<QPushButton*>("btnOk")->click();
      // The answer follows what the click on "btnOk" achieved. A fixed Accepted would report the
      // third case as a login although the dialog had refused it.
      return int(d.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
    });
    NovaJanela();
    ASSERT_TRUE(criado);
    Aplicacao->SetUtilizaAutenticacaoFederada(true);
    int chamadas = 0;
    // The service returns the user through its two reference parameters, and its result says
    // whether the sign-in succeeded. On failure it leaves both as they were.
    menu->Servicos().AutenticacaoFederada = [&](QString& Login, QString& Senha) {
      ++chamadas;
      if (!c.assinou) return false;
      Login = QStringLiteral("ADMIN");
      Senha.clear();
      return true;
    };
    EXPECT_EQ(menu->FormShow(), c.logado);
    // The sign-in is asked once per start, also when it fails or when another user is typed
    // afterwards.
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(abertos, c.dialogosAbertos);
    if (c.logado) {
      EXPECT_EQ(Aplicacao->Usuario(), 1);
      EXPECT_EQ(Aplicacao->LoginUsuario(), "ADMIN");
      EXPECT_EQ(db->Count("GER_SESSAO_USUARIO", "USUARIO = 1"), 1);
      EXPECT_NE(menu->Form1(), nullptr);
    } else {
      EXPECT_EQ(menu->CodigoSaida(), csLogin);
    }
    // The service kept in the window refers to this turn's local variables, so the window goes
    // before they do.
    menu.reset();
  }
}

// Each login puts the user's own skin back: the first user's stored style at the start, the
// program's own look again when the user who logs in next has none.
TEST_F(LoginShell, EveryLoginAppliesTheUsersSkin) {
  const QString inicial = QApplication::style()->name();
  QString outro;
  // Takes the last installed style that differs from the current one. Case is ignored because a
  // style's key and its name may be spelled with different capitals.
  for (const QString& k : QStyleFactory::keys())
    if (k.compare(inicial, Qt::CaseInsensitive) != 0) outro = k;
  if (outro.isEmpty()) GTEST_SKIP() << "only one window style is installed";
  // The style belongs to the whole application and would carry over into later tests. The
  // destructor puts it back even when an ASSERT leaves the test early.
  struct TVolta {
    QString estilo;
    ~TVolta() {
      // QApplication takes ownership of the new style, so nothing is deleted here.
      if (QApplication::style()->name() != estilo) QApplication::setStyle(QStyleFactory::create(estilo));
    }
  } volta{inicial};
  // The skin is stored before the start, because the login is what reads and applies it. VENDEDOR
  // gets none, which the second half of the test depends on.
  db->Exec("update GER_USUARIO set SKIN = ? where LOGIN = 'ADMIN'", {outro});

  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"})) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(QApplication::style()->name().toLower(), outro.toLower());

  TRespondeDialogoScope responde([](QDialog& d) {
    d.findChild<QLineEdit*>("edtUsuario")->setText("vendedor");
    d.findChild<QLineEdit*>("edtSenha")->setText("demo");
    d.findChild<QPushButton*>("btnOk")->click();
    return int(QDialog::Accepted);
  });
  // The second login happens in the same running program, so the first user's style is still
  // active and has to be undone, not merely left unset.
  menu->ExecutaMenuPorTag(12000);
  ASSERT_FALSE(menu->Encerrado()) << dialogos->Texts().join("|").toStdString();
  ASSERT_EQ(Aplicacao->LoginUsuario(), "VENDEDOR");
  EXPECT_EQ(QApplication::style()->name(), inicial);
}

}  // namespace
