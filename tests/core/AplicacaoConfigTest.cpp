// The application object at start: its defaults, "savrel.ini" and the server-folder dialog,
// the rules of "conexao.dat" and the update folder's "senhabd.dat" and "memoria.txt", read
// from real files in a temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/Aplicacao.h"
#include "core/frmLocalServidor.h"
#include "platform/ui/ScriptedDialogs.h"
#include "util/QelUtils.h"
#include "util/UVariaveis.h"

namespace {

// Replaces the whole file. The ASSERT needs a void function and leaves only this one, so after a
// failure the calling test still goes on.
void Grava(const QString& caminho, const QByteArray& conteudo) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
  f.write(conteudo);
}

// The marker tells a file that is absent or cannot be opened from an empty one, which gives an
// empty array.
QByteArray Le(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Runs acao on the server-folder dialog once it is shown modally.
void AoAbrirDialogo(std::function<void(TfrmLocalServidor*)> acao, int tentativas = 200) {
  // The code under test blocks inside the modal dialog, so this must be called beforehand: the
  // timer then fires in the dialog's own event loop. If the dialog is not active yet, it tries
  // again on a later pass, up to 200 times, and then records a failure. The action is captured by
  // value because this function has returned by then. It must close the dialog, or the blocked
  // call would not return.
  QTimer::singleShot(0, [acao, tentativas] {
    if (auto* f = dynamic_cast<TfrmLocalServidor*>(QApplication::activeModalWidget()))
      acao(f);
    else if (tentativas > 0)
      AoAbrirDialogo(acao, tentativas - 1);
    else
      ADD_FAILURE() << "the server-folder dialog did not open";
  });
}

// Gives each test a new application object and its own temporary tree with program, server and
// update folders. No configuration file exists at first; a test writes the ones it needs and then
// calls the reading routines.
class AplicacaoConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pasta.isValid());
    QDir(pasta.path()).mkpath("programa");
    QDir(pasta.path()).mkpath("servidor");
    QDir(pasta.path()).mkpath("atualizacao");
    apl = std::make_unique<TAplicacao>();
    // The global pointer is set to the object under test, so code that goes through Aplicacao sees
    // the same settings as the test.
    Aplicacao = apl.get();
    apl->SetPastaPrograma(Programa());
    // The work folder is the program folder too; the tests look for logeis.txt there.
    apl->SetPastaTrabalho(Programa());
    apl->SetLocalServidor(Servidor());
  }
  // The object goes here, while the temporary folder and the scripted dialogs still exist.
  void TearDown() override { apl.reset(); }

  QString Programa() const { return pasta.path() + "/programa"; }
  QString Servidor() const { return pasta.path() + "/servidor"; }
  QString Atualizacao() const { return pasta.path() + "/atualizacao"; }

  // Writes conexao.dat with the lines given (CR LF, as the installations write it) and reads it.
  bool LeConexao(const QStringList& linhas) {
    // Reads into the same object on every call, so a second call also shows which properties a new
    // file resets and which keep their earlier value.
    Grava(Servidor() + "/conexao.dat", (linhas.join("\r\n") + "\r\n").toUtf8());
    return apl->AbriArqDat();
  }

  // Removes the folder and everything in it when the fixture is destroyed.
  QTemporaryDir pasta;
  // Messages are recorded here instead of waiting for a user, and the tests check their number,
  // text and type.
  TScriptedDialogsScope dialogos;
  std::unique_ptr<TAplicacao> apl;
};

// ---- Defaults ----

TEST_F(AplicacaoConfig, ConstructorDefaults) {
  EXPECT_EQ(apl->PosicaoForm(), 30);
  EXPECT_EQ(apl->PctMaxMemoriaUsada(), 85);
  EXPECT_EQ(apl->Idioma(), 1);
  EXPECT_EQ(apl->TempoLock(), -1);
  EXPECT_EQ(apl->CaixaUsuarioRevenda(), -1);
  EXPECT_EQ(apl->ImpressoraUsuarioRomaneio(), -1);
  EXPECT_EQ(apl->RevendaMontadora(), "N");
  EXPECT_EQ(apl->Redirecionador(), "N");
  EXPECT_EQ(apl->UsuarioOracle(), "Qel");
  EXPECT_EQ(apl->VersaoOracle(), 12);
  EXPECT_EQ(apl->ReleaseBD(), "0");
  EXPECT_EQ(apl->VersaoEIS(), "7.0");
  EXPECT_EQ(apl->DirArquivosWebPadrao(), "DocumentosWeb\\");
  EXPECT_EQ(apl->UsuarioAutenticacaoFederada().Usuario, -1);
  EXPECT_TRUE(apl->UsuarioAutenticacaoFederada().Login.isEmpty());
  EXPECT_TRUE(apl->PodeAtualizarIcone());
  EXPECT_EQ(apl->DataProcessamento(), Date());
  EXPECT_EQ(apl->MarcaCherry().CommaText(), "CHE,CH,CHER,CAOA");
  EXPECT_EQ(apl->MarcaHyundai().CommaText(), "HYU,HYUN,HYD,HMB");
  EXPECT_FALSE(apl->MostrarParametrosVW() || apl->MostrarParametrosHPE() || apl->MostrarParametrosToyota() ||
               apl->MostrarParametrosGarnola());
  // Everything else empty, 0 or False.
  EXPECT_TRUE(apl->BancoDados().isEmpty());
  EXPECT_TRUE(apl->Porta().isEmpty());
  EXPECT_EQ(apl->Empresa(), 0);
  EXPECT_FALSE(apl->UsuarioPadraoFirebird());
  EXPECT_FALSE(apl->SavrelVW());

  const QList<qint64> menus{10000, 19000, 980000, 982000, 983000, 984000, 990000, 999000};
  // Stops the test when the sizes differ, so the loop below cannot read past the end of the list.
  // The order of the menus counts as well.
  ASSERT_EQ(apl->LstMenuSempreVisivel.Count(), menus.size());
  for (int i = 0; i < menus.size(); ++i) EXPECT_EQ(apl->LstMenuSempreVisivel[i], menus[i]);
}

TEST_F(AplicacaoConfig, DefaultDatabasePasswordIsADeploymentSetting) {
  // Value and presence are kept apart because qgetenv returns an empty array both for an unset
  // variable and for an empty one. The last line restores a variable that was set.
  const QByteArray antes = qgetenv("QUARN_DB_SENHA");
  const bool tinha = qEnvironmentVariableIsSet("QUARN_DB_SENHA");
  qputenv("QUARN_DB_SENHA", "da-instalacao");
  // The fixture's object was built under the previous environment, so a new one is created for
  // each setting.
  TAplicacao outra;
  EXPECT_EQ(outra.SenhadoBanco(), "da-instalacao");
  EXPECT_EQ(outra.Segredos().SenhaBancoPadrao, "da-instalacao");
  qunsetenv("QUARN_DB_SENHA");
  TAplicacao sem;
  EXPECT_EQ(sem.SenhadoBanco(), "qorvitampel") << "the installation's own default";
  if (tinha) qputenv("QUARN_DB_SENHA", antes);
}

TEST_F(AplicacaoConfig, CreationRegistersTheComponentTexts) {
  int chamadas = 0;
  // The function is registered on the class, not on one object, so it runs for each object created
  // from here on.
  TAplicacao::DefineTextosComponentes([&chamadas] { ++chamadas; });
  {
    TAplicacao nova;
    EXPECT_EQ(chamadas, 1);
  }
  // Clears the registration, which would otherwise outlive this test and call a function holding a
  // reference to the local counter.
  TAplicacao::DefineTextosComponentes({});
  TAplicacao outra;
  EXPECT_EQ(chamadas, 1);
}

// ---- savrel.ini ----

TEST_F(AplicacaoConfig, IniFirstLineIsTheServerFolderUntrimmed) {
  // Only the line end is removed: the blanks at both ends stay part of the folder name, and the
  // second line is ignored.
  Grava(apl->ArquivoIni(), "  /srv/quarn dados  \r\nsegunda linha\r\n");
  EXPECT_EQ(apl->ArquivoIni(), Programa() + "/savrel.ini");
  ASSERT_TRUE(apl->AbriArqIni());
  EXPECT_EQ(apl->LocalServidor(), "  /srv/quarn dados  ");
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(AplicacaoConfig, MissingIniAsksForTheFolderAndWritesTheFile) {
  // The folder must hold a connection file before OK is clicked, or the dialog would refuse it and
  // stay open.
  Grava(Servidor() + "/conexao.dat", "[BANCODADOS]=INTERBASE\r\n");
  AoAbrirDialogo([this](TfrmLocalServidor* f) {
    f->edtLocalServidor->setText(Servidor());
    f->btnOk->click();
  });
  ASSERT_TRUE(apl->AbriArqIni());
  EXPECT_EQ(apl->LocalServidor(), Servidor());
  EXPECT_EQ(Le(apl->ArquivoIni()), (Servidor() + "\n").toUtf8()) << "exactly one line";
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(AplicacaoConfig, DialogWithAFolderWithoutConnectionFileWarnsAndStaysOpen) {
  AoAbrirDialogo([this](TfrmLocalServidor* f) {
    f->edtLocalServidor->setText(Atualizacao());
    f->btnOk->click();
    EXPECT_TRUE(f->isVisible()) << "an invalid folder keeps the dialog open";
    // OK was refused, so Cancel is what ends the modal dialog and lets AbriArqIni return.
    f->btnCancelar->click();
  });
  EXPECT_FALSE(apl->AbriArqIni());
  // The first message comes from the dialog when OK is clicked, the second from AbriArqIni after
  // the cancel. No INI file is left behind, so the next start asks again.
  ASSERT_EQ(dialogos->CallCount(), 2);
  EXPECT_EQ(dialogos->Calls[0].Text, "Caminho inválido. Arquivo [conexao.dat] não foi encontrado.");
  EXPECT_EQ(dialogos->Calls[0].Type, mtWarning);
  EXPECT_EQ(dialogos->Calls[1].Text, "[Erro 2001] Não foi possível abrir o arquivo [" + apl->ArquivoIni() + "].");
  EXPECT_EQ(dialogos->Calls[1].Type, mtError);
  EXPECT_FALSE(QFile::exists(apl->ArquivoIni()));
}

TEST_F(AplicacaoConfig, CancelledDialogWhenHiddenGoesToTheLog) {
  // Hidden mode sends the error message to the log; the folder dialog itself still opens and has
  // to be answered.
  apl->SetOcultoEIS(true);
  AoAbrirDialogo([](TfrmLocalServidor* f) { f->btnCancelar->click(); });
  EXPECT_FALSE(apl->AbriArqIni());
  EXPECT_EQ(dialogos->CallCount(), 0);
  const QString log = QString::fromUtf8(Le(Programa() + "/logeis.txt"));
  // The text is matched from "] : " on, which leaves the variable start of the log line out of the
  // comparison.
  EXPECT_TRUE(log.contains("] : [Erro 2001] Não foi possível abrir o arquivo [" + apl->ArquivoIni() + "]."))
      << log.toStdString();
}

TEST(frmLocalServidor, LayoutAndOkButtonRule) {
  TScriptedDialogsScope dialogos;
  QTemporaryDir pasta;
  TfrmLocalServidor f;
  EXPECT_EQ(f.windowTitle(), "Local Servidor");
  EXPECT_EQ(f.lblLocalServidor->text(), "Informe o caminho do servidor");
  EXPECT_EQ(f.btnOk->text(), "OK");
  EXPECT_EQ(f.btnCancelar->text(), "Cancelar");
  EXPECT_TRUE(f.btnOk->isDefault());
  EXPECT_EQ(f.findChild<QLineEdit*>("edtLocalServidor"), f.edtLocalServidor);
  EXPECT_FALSE(f.btnOk->isEnabled());
  f.edtLocalServidor->setText("   ");
  EXPECT_FALSE(f.btnOk->isEnabled()) << "blanks only";
  f.edtLocalServidor->setText(" x ");
  EXPECT_TRUE(f.btnOk->isEnabled());
  f.edtLocalServidor->clear();
  EXPECT_FALSE(f.btnOk->isEnabled());

  // An empty file is enough, since the dialog asks for its existence and not for its content.
  Grava(pasta.path() + "/conexao.dat", "");
  f.edtLocalServidor->setText(pasta.path());
  // The handler is called directly because this form is not run modally; the outcome is read from
  // result().
  f.btnOkClick();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

// ---- conexao.dat ----

TEST_F(AplicacaoConfig, MissingConnectionFileIsReportedAndKeepsTheDefaults) {
  EXPECT_EQ(apl->ArquivoConexao(), Servidor() + "/conexao.dat");
  EXPECT_FALSE(apl->AbriArqDat());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            "[Erro 2001] Não foi possível abrir o arquivo [" + Servidor() + "/conexao.dat].");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
  // A successful read fills in the port and, without its key, sets the Firebird flag to true. Both
  // still being unset shows that the failed read changed neither.
  EXPECT_TRUE(apl->Porta().isEmpty());
  EXPECT_FALSE(apl->UsuarioPadraoFirebird());
}

TEST_F(AplicacaoConfig, MissingConnectionFileWhenHiddenIsLogged) {
  apl->SetOcultoEIS(true);
  EXPECT_FALSE(apl->AbriArqDat());
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_TRUE(QString::fromUtf8(Le(Programa() + "/logeis.txt"))
                  .contains("[Erro 2001] Não foi possível abrir o arquivo [" + Servidor() + "/conexao.dat]."));
}

TEST_F(AplicacaoConfig, UnreadableFilesAreReportedAndStopTheStart) {
  // A folder where a file is expected cannot be read, whoever runs the program.
  ASSERT_TRUE(QDir().mkpath(apl->ArquivoIni()));
  ASSERT_TRUE(QDir().mkpath(Servidor() + "/conexao.dat"));
  // A recognisable old value, to show that a failed read of the INI leaves the server folder
  // alone.
  apl->SetLocalServidor("anterior");
  EXPECT_FALSE(apl->AbriArqIni());
  EXPECT_EQ(apl->LocalServidor(), "anterior");
  ASSERT_EQ(dialogos->CallCount(), 1) << "no folder dialog: the file is there";
  EXPECT_EQ(dialogos->LastCall().Text, "[Erro 2001] Não foi possível abrir o arquivo [" + apl->ArquivoIni() + "].");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);

  // The path of the connection file is built from the server folder, so the real folder has to be
  // put back before that file is tried.
  apl->SetLocalServidor(Servidor());
  EXPECT_FALSE(apl->AbriArqDat());
  ASSERT_EQ(dialogos->CallCount(), 2);
  EXPECT_EQ(dialogos->LastCall().Text, "[Erro 2001] Não foi possível abrir o arquivo [" + apl->ArquivoConexao() + "].");
  EXPECT_TRUE(apl->Porta().isEmpty()) << "nothing of a half-read connection file";
  EXPECT_FALSE(apl->UsuarioPadraoFirebird());
  EXPECT_TRUE(apl->BancoDados().isEmpty());

  // The main window's start stops at the first routine that fails.
  apl->SetOcultoEIS(true);
  // The && stops at the first false, so AbriArqDat does not run. The count of dialogs stays at 2
  // because hidden mode writes to the log.
  EXPECT_FALSE(apl->AbriArqIni() && apl->AbriArqDat() && apl->VersaoOk());
  EXPECT_EQ(dialogos->CallCount(), 2);
  const QString log = QString::fromUtf8(Le(Programa() + "/logeis.txt"));
  EXPECT_TRUE(log.contains(apl->ArquivoIni())) << log.toStdString();
  EXPECT_FALSE(log.contains("conexao.dat")) << "the connection file is not tried once the INI failed";
}

TEST_F(AplicacaoConfig, EveryKeySetsItsProperty) {
  // These two keys take their first occurrence in a file. The old values show that this holds
  // within one reading and that a new file still replaces what the object had.
  apl->SetDataBase("anterior");
  apl->SetEspelhado("anterior");
  ASSERT_TRUE(LeConexao({
      "[BANCODADOS]=INTERBASE",
      "[DATABASE]=/dados/quarn.fdb",
      "[ESPELHADO]=espelho:1433",
      "[DESENVOLVIMENTO]=S",
      "[AutenticaQuarnKovo]=True",
      "[URL_API_QUARN]=https://api.exemplo/",
      "[URL_AZURE]=https://azure.exemplo/",
      "[REDIRECIONADOR]=S",
      "[USUARIO_ORACLE]=QelOra",
      "[TEMPO_LOCK]=15",
      "[LOGINPADRAO]=maria",
      "[SENHAPADRAO]=abc123",
      "[DIRATUALIZACAO]=" + Atualizacao(),
      "[DIRATUALIZACAOSCRIPT]=/scripts",
      "[EDITOR]=kate",
      "[USUARIOPADRAOFIREBIRD]=NAO",
      "[MODULO_DANFE]=DanfeQuarn",
      "[MEMORIA]=90",
      "[IDIOMA]= 2 ",
      "[NAVEGADOR]=firefox",
      "[MONITORSQL]= S",
      "[ABRIR_MENUSWEB_NODESKTOP]=S ",
  }));
  EXPECT_EQ(apl->BancoDados(), "INTERBASE");
  EXPECT_EQ(apl->DataBase(), "/dados/quarn.fdb");
  EXPECT_EQ(apl->Espelhado(), "espelho:1433");
  EXPECT_EQ(apl->Desenvolvimento(), "S");
  EXPECT_TRUE(apl->AutenticaQuarnKovo());
  EXPECT_EQ(apl->URL_API_QUARN(), "https://api.exemplo/");
  EXPECT_EQ(apl->URLAzure(), "https://azure.exemplo/");
  EXPECT_EQ(apl->Redirecionador(), "S");
  EXPECT_EQ(apl->UsuarioOracle(), "QelOra");
  EXPECT_EQ(apl->TempoLock(), 15);
  EXPECT_EQ(apl->LoginPadrao(), "maria");
  EXPECT_EQ(apl->SenhaPadrao(), "abc123");
  EXPECT_EQ(apl->DirAtualizacao(), Atualizacao());
  EXPECT_EQ(apl->DirAtualizacaoScript(), "/scripts");
  EXPECT_EQ(apl->EditorPadrao(), "kate");
  EXPECT_FALSE(apl->UsuarioPadraoFirebird());
  EXPECT_EQ(apl->ModuloDanfe(), "DanfeQuarn");
  // The update folder named in the file exists but holds no memoria.txt, so the 90 of the
  // connection file stands.
  EXPECT_EQ(apl->PctMaxMemoriaUsada(), 90);
  // Read from " 2 ", so blanks around the number do no harm.
  EXPECT_EQ(apl->Idioma(), 2);
  EXPECT_EQ(apl->NavegadorPadrao(), "firefox");
  EXPECT_TRUE(apl->MonitorSQLNaAbertura());
  EXPECT_TRUE(apl->AbrirMenusWebNoDesktop());
  // No line of the file gives the port; the reading itself fills it in.
  EXPECT_EQ(apl->Porta(), "211");
  EXPECT_EQ(dialogos->CallCount(), 0);
}

// The CNPJ roots of the installation's test companies: a list separated by commas, blanks
// around each root dropped; empty without the key, also after a file that had it.
TEST_F(AplicacaoConfig, TestCompanyRootsOfTheInstallation) {
  EXPECT_TRUE(apl->CnpjsEmpresasTeste().isEmpty());
  // The comma at the end adds no empty root to the list.
  ASSERT_TRUE(LeConexao({"[BANCODADOS]=INTERBASE", "[CNPJS_EMPRESAS_TESTE]= 11222333, 44555666,"}));
  EXPECT_EQ(apl->CnpjsEmpresasTeste(), (QStringList{"11222333", "44555666"}));
  ASSERT_TRUE(LeConexao({"[BANCODADOS]=INTERBASE"}));
  EXPECT_TRUE(apl->CnpjsEmpresasTeste().isEmpty());
}

TEST_F(AplicacaoConfig, FirstWinsAndLastWins) {
  // DATABASE and ESPELHADO keep their first line, BANCODADOS and EDITOR take their last. Changing
  // how repeated keys are read therefore has to be decided key by key.
  ASSERT_TRUE(
      LeConexao({"[DATABASE]=/primeiro.fdb", "[BANCODADOS]=ORACLE", "[DATABASE]=/segundo.fdb", "[BANCODADOS]=INTERBASE",
                 "[ESPELHADO]=um", "[ESPELHADO]=dois", "[EDITOR]=vi", "[EDITOR]=kate"}));
  EXPECT_EQ(apl->DataBase(), "/primeiro.fdb");
  EXPECT_EQ(apl->BancoDados(), "INTERBASE");
  EXPECT_EQ(apl->Espelhado(), "um");
  EXPECT_EQ(apl->EditorPadrao(), "kate");
}

TEST_F(AplicacaoConfig, WebApiKeysCountOnlyBeforeTheAzureAddress) {
  // The order of the lines matters: once URL_AZURE has been read, the later API address and the
  // later False are ignored.
  ASSERT_TRUE(LeConexao({"[URL_API_QUARN]=https://antes/", "[AutenticaQuarnKovo]=True", "[URL_AZURE]=https://azure/",
                         "[URL_API_QUARN]=https://depois/", "[AutenticaQuarnKovo]=False"}));
  EXPECT_EQ(apl->URL_API_QUARN(), "https://antes/");
  EXPECT_TRUE(apl->AutenticaQuarnKovo());

  // A new object is used because the first one already holds an API address, which would hide that
  // the late line was ignored.
  TAplicacao outra;
  outra.SetLocalServidor(Servidor());
  Grava(Servidor() + "/conexao.dat", "[URL_AZURE]=https://azure/\r\n[URL_API_QUARN]=https://depois/\r\n");
  ASSERT_TRUE(outra.AbriArqDat());
  EXPECT_TRUE(outra.URL_API_QUARN().isEmpty());
  EXPECT_EQ(outra.APIQuarnKovo(), QString());
}

TEST_F(AplicacaoConfig, CommentsSubstringKeysAndValues) {
  ASSERT_TRUE(LeConexao({
      "//[BANCODADOS]=ORACLE",
      "  //[LOGINPADRAO]=indentado",                // not a comment: the key is found
      "configuracao [DATABASE] servidor=/a/b.fdb",  // the key anywhere in the line
      "[EDITOR][NAVEGADOR]=mesmo",                  // two keys, one value
      "[SENHAPADRAO]= com=igual ",                  // after the first "=", untrimmed
      "[DIRATUALIZACAOSCRIPT]=/x",                  // does not carry "[DIRATUALIZACAO]"
  }));
  EXPECT_TRUE(apl->BancoDados().isEmpty()) << "no database kind: nothing matches later";
  // The comment mark counts only at the very start of the line; with blanks ahead of it the line
  // is read like the others.
  EXPECT_EQ(apl->LoginPadrao(), "indentado");
  EXPECT_EQ(apl->DataBase(), "/a/b.fdb");
  EXPECT_EQ(apl->EditorPadrao(), "mesmo");
  EXPECT_EQ(apl->NavegadorPadrao(), "mesmo");
  // The value starts after the first "=", so a further "=" and the blanks at both ends belong to
  // the password.
  EXPECT_EQ(apl->SenhaPadrao(), " com=igual ");
  EXPECT_TRUE(apl->DirAtualizacao().isEmpty());
  EXPECT_EQ(apl->DirAtualizacaoScript(), "/x");
}

TEST_F(AplicacaoConfig, ValuesAreCutToTheirLengths) {
  // Longer than the limits checked here, 100 and 150, so both values must come out cut.
  const QString longo = QString(200, 'a');
  ASSERT_TRUE(LeConexao({"[BANCODADOS]=INTERBASE_E_MAIS_COISAS_AQUI", "[DATABASE]=" + longo, "[URL_AZURE]=" + longo,
                         "[USUARIOPADRAOFIREBIRD]=NAOX"}));
  // The database kind is cut to 20 characters.
  EXPECT_EQ(apl->BancoDados(), "INTERBASE_E_MAIS_COI");
  EXPECT_EQ(apl->DataBase().size(), 100);
  EXPECT_EQ(apl->URLAzure().size(), 150);
  EXPECT_FALSE(apl->UsuarioPadraoFirebird()) << "cut to 3 gives NAO";
}

struct TCasoValor {
  const char* linha;
  int esperado;
};

TEST_F(AplicacaoConfig, NumericValuesAndTheirFallbacks) {
  // 10 is the lowest value accepted. Below it, or with text or nothing after the "=", the result
  // is 85. The 9 is read after a valid 10 and still gives 85, so the fallback is the default and
  // not the previous value.
  const TCasoValor memoria[] = {{"[MEMORIA]=5", 85},  {"[MEMORIA]=letras", 85}, {"[MEMORIA]=90", 90},
                                {"[MEMORIA]=10", 10}, {"[MEMORIA]=9", 85},      {"[MEMORIA]=", 85}};
  for (const auto& c : memoria) {
    ASSERT_TRUE(LeConexao({c.linha}));
    EXPECT_EQ(apl->PctMaxMemoriaUsada(), c.esperado) << c.linha;
  }
  const TCasoValor tempo[] = {{"[TEMPO_LOCK]=30", 30}, {"[TEMPO_LOCK]=abc", -1}, {"[TEMPO_LOCK]=", -1}};
  for (const auto& c : tempo) {
    ASSERT_TRUE(LeConexao({c.linha}));
    EXPECT_EQ(apl->TempoLock(), c.esperado) << c.linha;
  }
  // Two reads into one object: the first sets 2, and the second must leave it, unlike the memory
  // limit, which goes back to its default.
  ASSERT_TRUE(LeConexao({"[IDIOMA]=2"}));
  ASSERT_TRUE(LeConexao({"[IDIOMA]=espanhol"}));
  EXPECT_EQ(apl->Idioma(), 2) << "a language that is no number keeps the one in force";
}

TEST_F(AplicacaoConfig, DefaultFirebirdUser) {
  // Only NAO gives false, in capitals or not. The value is cut to 3 characters without trimming:
  // "NAO " becomes "NAO" and counts, while " NAO" becomes " NA" and does not.
  struct {
    const char* linha;
    bool esperado;
  } casos[] = {{"[USUARIOPADRAOFIREBIRD]=nao", false},
               {"[USUARIOPADRAOFIREBIRD]=N", true},
               {"[USUARIOPADRAOFIREBIRD]=NAO ", false},
               {"[USUARIOPADRAOFIREBIRD]= NAO", true},
               {"[EDITOR]=sem a chave", true}};
  for (const auto& c : casos) {
    // Starts from the opposite of the expected value, so that the result can only come from the
    // reading.
    apl->SetUsuarioPadraoFirebird(!c.esperado);
    ASSERT_TRUE(LeConexao({c.linha}));
    EXPECT_EQ(apl->UsuarioPadraoFirebird(), c.esperado) << c.linha;
  }
}

TEST_F(AplicacaoConfig, FlagsAreTrimmedAndTrueOnlyForS) {
  // Blanks are dropped but case and length count: "s" and "SIM" are both false.
  ASSERT_TRUE(LeConexao({"[MONITORSQL]=s", "[ABRIR_MENUSWEB_NODESKTOP]=SIM", "[AutenticaQuarnKovo]=true"}));
  EXPECT_FALSE(apl->MonitorSQLNaAbertura());
  EXPECT_FALSE(apl->AbrirMenusWebNoDesktop());
  EXPECT_FALSE(apl->AutenticaQuarnKovo()) << "only the exact text True";
}

TEST_F(AplicacaoConfig, LatinOneFileIsRead) {
  // Written directly because LeConexao would encode the text as UTF-8. The bytes e7 and e3 are "ç"
  // and "ã" in Latin-1 and do not form valid UTF-8 here.
  Grava(Servidor() + "/conexao.dat", QByteArray("[EDITOR]=Bloco de notas \xe7\xe3o\r\n"));
  ASSERT_TRUE(apl->AbriArqDat());
  EXPECT_EQ(apl->EditorPadrao(), "Bloco de notas ção");
}

// ---- Update folder ----

TEST_F(AplicacaoConfig, UpdateFolderPaths) {
  // A separator is added only when the folder does not end in one; both "/" and "\\" count as an
  // ending.
  apl->SetDirAtualizacao("/srv/atual");
  EXPECT_EQ(apl->ArquivoAtualizacao("senhabd.dat"), "/srv/atual/senhabd.dat");
  apl->SetDirAtualizacao("C:\\atual\\");
  EXPECT_EQ(apl->ArquivoAtualizacao("senhabd.dat"), "C:\\atual\\senhabd.dat");
  apl->SetDirAtualizacao("/srv/atual/");
  EXPECT_EQ(apl->ArquivoAtualizacao("memoria.txt"), "/srv/atual/memoria.txt");
}

TEST_F(AplicacaoConfig, PasswordAndMemoryFilesOfTheUpdateFolder) {
  apl->SetSenhadoBanco("padrao");
  // The file holds the password encoded by CodificaSenhaBD and the reader decodes it. Only the
  // first line is used, without its CR LF.
  Grava(Atualizacao() + "/senhabd.dat", (CodificaSenhaBD("segredo-do-banco") + "\r\nsegunda\r\n").toUtf8());
  Grava(Atualizacao() + "/memoria.txt", "[MEMORIA]=70\r\n");
  ASSERT_TRUE(LeConexao({"[MEMORIA]=90", "[DIRATUALIZACAO]=" + Atualizacao() + "/"}));
  EXPECT_EQ(apl->SenhadoBanco(), "segredo-do-banco");
  EXPECT_EQ(apl->PctMaxMemoriaUsada(), 70) << "memoria.txt is read after conexao.dat";

  // 3 is below the limit of 10, so the result is the default 85 and not the 90 that conexao.dat
  // had just set.
  Grava(Atualizacao() + "/memoria.txt", "[MEMORIA]=3\r\n");
  ASSERT_TRUE(LeConexao({"[MEMORIA]=90", "[DIRATUALIZACAO]=" + Atualizacao()}));
  EXPECT_EQ(apl->PctMaxMemoriaUsada(), 85);

  // The first line has a number but not the key, and the valid second line is not looked at, so
  // the 90 stays.
  Grava(Atualizacao() + "/memoria.txt", "sem chave=40\r\n[MEMORIA]=40\r\n");
  ASSERT_TRUE(LeConexao({"[MEMORIA]=90", "[DIRATUALIZACAO]=" + Atualizacao()}));
  EXPECT_EQ(apl->PctMaxMemoriaUsada(), 90) << "only the first line counts";
}

TEST_F(AplicacaoConfig, AbsentUpdateFilesKeepTheDefaults) {
  apl->SetSenhadoBanco("padrao");
  ASSERT_TRUE(LeConexao({"[MEMORIA]=90", "[DIRATUALIZACAO]=" + Atualizacao()}));
  EXPECT_EQ(apl->SenhadoBanco(), "padrao");
  EXPECT_EQ(apl->PctMaxMemoriaUsada(), 90);
  // Unlike conexao.dat, the files of the update folder are optional, and their absence is not
  // reported.
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(AplicacaoConfig, UpdateFilesAreReadEvenWithoutConnectionFile) {
  // Set by code because there is no connection file to name the folder.
  apl->SetDirAtualizacao(Atualizacao());
  Grava(Atualizacao() + "/senhabd.dat", CodificaSenhaBD("outra").toUtf8());
  EXPECT_FALSE(apl->AbriArqDat());
  EXPECT_EQ(apl->SenhadoBanco(), "outra");
}

TEST_F(AplicacaoConfig, StartOrderOfTheMainWindow) {
  // Written without a line end: the last line of a file counts even when nothing closes it.
  Grava(apl->ArquivoIni(), Servidor().toUtf8());
  Grava(Servidor() + "/conexao.dat", "[BANCODADOS]=INTERBASE\r\n[DATABASE]=demo.fdb\r\n");
  // The order is needed: the INI gives the server folder, and the connection file is looked up in
  // that folder.
  EXPECT_TRUE(apl->AbriArqIni() && apl->AbriArqDat() && apl->VersaoOk());
  EXPECT_EQ(apl->BancoDados(), "INTERBASE");
  EXPECT_EQ(apl->DataBase(), "demo.fdb");
  EXPECT_TRUE(apl->UsuarioPadraoFirebird());
}

// ---- Brand and small accessors ----

TEST_F(AplicacaoConfig, BrandToEnumeration) {
  // Blanks and case are ignored, and several codes may lead to one brand, as NIS and NISS do. The
  // CHER, CH, CAOA and CHE codes keep separate values, and an unlisted code such as FORD gives
  // tmNone.
  const std::pair<const char*, TMarca> casos[] = {
      {" toyo ", tmToyota}, {"NIS", tmNissan},    {"NISS", tmNissan},  {"LEAP", tmFiat}, {"fiat", tmFiat},
      {"MBB", tmMercedes},  {"GM", tmGM},         {"HYUN", tmHyundai}, {"AUDI", tmAudi}, {"JEEP", tmJeep},
      {"CHRY", tmChrysler}, {"VW", tmVolkswagen}, {"BYD", tmBYD},      {"CHER", tmCHER}, {"CH", tmCH},
      {"CAOA", tmCAOA},     {"CHE", tmCHE},       {"FORD", tmNone},    {"", tmNone}};
  for (const auto& [marca, esperado] : casos) {
    apl->SetMarca(marca);
    EXPECT_EQ(apl->Get_Marca(), esperado) << marca;
    // As arguments, tmNone and ttmNone set no condition, so this is true whatever the brand is.
    EXPECT_TRUE(apl->Get_Marca(tmNone, ttmNone)) << marca;
  }
  const std::pair<const char*, TTipoMarca> tipos[] = {{"q", ttmMaquinas}, {" A ", ttmAutomoveis}, {"C", ttmCaminhoes},
                                                      {"M", ttmMotos},    {"T", ttmTratores},     {"P", ttmPostos},
                                                      {"Z", ttmNone}};
  for (const auto& [tipo, esperado] : tipos) {
    apl->SetTipoMarca(tipo);
    EXPECT_EQ(apl->Get_TipoMarca(), esperado) << tipo;
    EXPECT_TRUE(apl->Get_TipoMarca(esperado));
  }
  apl->SetMarca("VW");
  apl->SetTipoMarca("A");
  // Both conditions must hold: the right brand with another type fails, and so does another brand
  // with the type left open.
  EXPECT_TRUE(apl->Get_Marca(tmVolkswagen, ttmAutomoveis));
  EXPECT_TRUE(apl->Get_Marca(tmNone, ttmAutomoveis));
  EXPECT_FALSE(apl->Get_Marca(tmVolkswagen, ttmCaminhoes));
  EXPECT_FALSE(apl->Get_Marca(tmFiat, ttmNone));
}

TEST_F(AplicacaoConfig, VwDealerMode) {
  apl->SetTipoMarca("A");
  apl->SetMarca("VW");
  EXPECT_TRUE(apl->SavrelVW());
  apl->SetTipoMarca("C");
  // The brand is set again after the type, so the check does not depend on which of the two
  // setters works out the mode.
  apl->SetMarca("VW");
  EXPECT_FALSE(apl->SavrelVW());
  // The type is still "C" here: trucks switch the mode off for VW but not for AUDI.
  apl->SetMarca("AUDI");
  EXPECT_TRUE(apl->SavrelVW());
  // The setter does not simply store its argument, since the brand in force can override it.
  apl->SetSavrelVW(false);
  EXPECT_TRUE(apl->SavrelVW()) << "False becomes True for AUDI";
  apl->SetMarca("FORD");
  EXPECT_FALSE(apl->SavrelVW());
}

TEST_F(AplicacaoConfig, SmallAccessors) {
  apl->SetMarca("hmb");
  // HMB is one of the codes in MarcaHyundai(), and lower case is accepted; KIA is not in that
  // list.
  EXPECT_TRUE(apl->IsHyundai());
  apl->SetMarca("KIA");
  EXPECT_FALSE(apl->IsHyundai());

  apl->SetMarca("FEND");
  // The prefix is the first three letters of the brand, FEND giving FEN and MASS giving MAS, while
  // the parameter table has the prefix AGC.
  EXPECT_EQ(apl->TabelaAGCO(tttTabelaDIn), "FEN_D_IN");
  EXPECT_EQ(apl->TabelaAGCO(tttTabelaXML), "FEN_XML");
  EXPECT_EQ(apl->TabelaAGCO(tttTabelaParametro), "AGC_PARAMETRO");
  apl->SetMarca("MASS");
  EXPECT_EQ(apl->TabelaAGCO(tttTabelaDIn), "MAS_D_IN");
  EXPECT_EQ(apl->TabelaAGCO(tttTabelaXML), "MAS_XML");

  // The text is trimmed and its first 8 characters are returned; one that is too short gives an
  // empty string and not a partial root.
  EXPECT_EQ(TAplicacao::BuscaCnpjBase("  12345678000195 "), "12345678");
  EXPECT_EQ(TAplicacao::BuscaCnpjBase("12345"), "");

  // The stored address is a fallback: it answers while URL_API_QUARN is empty and gives way once
  // that one is set.
  apl->SetAPIQuarnKovo("https://guardado/");
  EXPECT_EQ(apl->APIQuarnKovo(), "https://guardado/");
  apl->SetURL_API_QUARN("https://configurado/");
  EXPECT_EQ(apl->APIQuarnKovo(), "https://configurado/");

  apl->SetDirArquivosExportacao("/exporta");
  EXPECT_EQ(UVariaveis::DirArquivosExportacao, "/exporta");
  // The export folder is written to a global variable, so it is reset here to keep it from
  // reaching later tests.
  UVariaveis::Reinicia();

  TUsuarioAutenticacaoFederada u{5, "login", "senha"};
  apl->SetUsuarioAutenticacaoFederada(u);
  EXPECT_EQ(apl->UsuarioAutenticacaoFederada().Usuario, 5);
  EXPECT_EQ(apl->UsuarioAutenticacaoFederada().Passwd, "senha");
}

}  // namespace
