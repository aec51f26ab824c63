// The demo run folder end to end: the sample configuration copied by tools/demo-config.sh, the
// demo database built with the demo scripts (once for the binary, see TestDatabase::CopyOfDemo), the start order of the main window and the
// login-time loading of the demo administrator.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "platform/data/SQLConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

namespace {

TEST(AplicacaoDemo, SampleConfigurationOpensTheDemoDatabaseAndLogsIn) {
  // The source tree: the demo scripts live in its db/demo.
  const QString fonte = QDir::cleanPath(TDbCreate::DefaultDemoDir() + "/../..");
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString execucao = pasta.path() + "/run";

  QProcess script;
  script.start("bash", {fonte + "/tools/demo-config.sh", execucao});
  ASSERT_TRUE(script.waitForFinished(30000));
  ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

  // The demo database of the run folder: the demo scripts' load, made once for this binary.
  TestDatabase::CopyOfDemo(execucao + "/demo.fdb");

  // The program runs inside the run folder, which is also its own folder here.
  const QString anterior = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(execucao));
  struct TVolta {
    QString pasta;
    ~TVolta() { QDir::setCurrent(pasta); }
  } volta{anterior};

  TScriptedDialogsScope dialogos;
  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetPastaPrograma(execucao);
  ASSERT_TRUE(apl.AbriArqIni());
  ASSERT_TRUE(apl.AbriArqDat());
  ASSERT_TRUE(apl.VersaoOk());
  EXPECT_EQ(apl.BancoDados(), "INTERBASE");
  EXPECT_EQ(apl.DataBase(), "demo.fdb");
  EXPECT_EQ(apl.LoginPadrao(), "ADMIN");
  EXPECT_EQ(dialogos->CallCount(), 0);

  apl.Segredos().UsuarioFirebird = "SYSDBA";
  apl.Segredos().SenhaFirebirdPadrao = TDbCreate::DefaultPassword();
  TdmConexao con;
  con.AtribuiConexao();
  con.SQLConnection->Open();
  EXPECT_TRUE(apl.VersaoBDValida());

  apl.SetUsuario(1);
  ASSERT_TRUE(apl.BuscaRevendaPadraoUsuario("", "", true));
  EXPECT_EQ(apl.Empresa(), 1);
  EXPECT_EQ(apl.Revenda(), 1);
  ASSERT_TRUE(apl.BuscaDadosRevenda(true)) << apl.sPbMsgSavrelWeb().toStdString();
  EXPECT_EQ(apl.RazaoSocial(), "Auto Demonstração Matriz Ltda");
  EXPECT_EQ(apl.NomeEmpresa(), "Auto Demonstração Matriz Ltda");
  EXPECT_TRUE(apl.SavrelVW());
  EXPECT_FALSE(apl.VerificaTrocaSenha());
  apl.VerificaUsaPPSoJSON();
  EXPECT_FALSE(apl.ProjetoAtivo_StatusGerProjetos("P537"));

  apl.SetUsuario(2);
  ASSERT_TRUE(apl.BuscaRevendaPadraoUsuario("", "", true));
  EXPECT_EQ(apl.Revenda(), 2);
  ASSERT_TRUE(apl.BuscaDadosRevenda(true)) << apl.sPbMsgSavrelWeb().toStdString();
  EXPECT_EQ(apl.Marca(), "FORD");
  EXPECT_FALSE(apl.Usa_FordSEIS());
  EXPECT_EQ(dialogos->CallCount(), 0);
  con.SQLConnection->Close();
  Aplicacao = nullptr;
}

}  // namespace
