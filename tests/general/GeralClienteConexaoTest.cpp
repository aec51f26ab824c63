// The connection check of the general client module on a real database: without a host the
// embedded engine is tried first, the Firebird server second; a configured host is reached
// through its server only; a failure of both is reported once.
#include <QSqlDatabase>
#include <QTcpServer>

#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "tests/general/GeralClienteTeste.h"
#include "util/MessageCallback.h"

// The modules created but the connection still closed, as at start-up.
class GeralClienteConexaoTest : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    con->SQLConnection->Close();
    apl->SetVersaoBD(QStringLiteral("1"));
    UVariaveis::Reinicia();
    UVariaveis::Tecnologia = QStringLiteral("DATASNAP");
    geral = std::make_unique<TdmGeral>();
  }
  void TearDown() override {
    geral.reset();
    ConexaoTeste::TearDown();
    UVariaveis::Reinicia();
  }
  QString AlvoConexao() const { return con->SQLConnection->Params().Values("DataBase"); }

  TScriptedDialogsScope dialogos;
  std::unique_ptr<TdmGeral> geral;
};

TEST_F(GeralClienteConexaoTest, AbreOArquivoPeloMotorEmbutidoPrimeiro) {
  if (db->OnServer()) GTEST_SKIP() << "needs a local database file";
  // No host in the configuration: the first attempt needs no server.
  apl->SetDataBase(db->Path());
  ASSERT_TRUE(geral->ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(apl->DriverBanco(), "dbexpida40.dll");
  EXPECT_EQ(AlvoConexao(), db->Path());
  EXPECT_TRUE(con->SQLConnection->Database().hostName().isEmpty());
  EXPECT_TRUE(geral->cdsDBVersao->Active());
  EXPECT_EQ(geral->cdsDBVersao->FieldByName("VERSAO")->AsString(), "1");
  EXPECT_EQ(UVariaveis::BancoDados, "INTERBASE");
  EXPECT_TRUE(UVariaveis::Tecnologia.isEmpty());
  EXPECT_NE(CallbackMensagem(), nullptr);
  EXPECT_NE(CallbackRelatorioErro(), nullptr);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

// A host in the configuration is reached through its server on both attempts, never by opening
// the file through the embedded engine (which would lock the server's other users out): with no
// server listening there, the check fails although the file could be opened.
TEST_F(GeralClienteConexaoTest, HostDaConfiguracaoSoPeloServidor) {
  if (db->OnServer()) GTEST_SKIP() << "needs a local database file";
  int porta = 0;
  {
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
    porta = livre.serverPort();
  }
  const QString servidor = QStringLiteral("127.0.0.1/%1:").arg(porta);
  apl->SetDataBase(servidor + db->Path());
  EXPECT_FALSE(geral->ConexaoOK());
  EXPECT_FALSE(con->SQLConnection->Connected());
  EXPECT_EQ(apl->DriverBanco(), "dbxint30.dll");
  EXPECT_EQ(AlvoConexao(), servidor + db->Path());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "[Erro 2004] Não consegui conectar com o banco de dados.");
}

TEST_F(GeralClienteConexaoTest, SemBancoTentaOServidorEAvisaUmaVez) {
  apl->SetDataBase(TestDatabase::NewFilePath());  // no such file
  EXPECT_FALSE(geral->ConexaoOK());
  // The second attempt went to the server of this computer.
  EXPECT_EQ(apl->DriverBanco(), "dbxint30.dll");
  EXPECT_TRUE(AlvoConexao().startsWith("127.0.0.1:")) << AlvoConexao().toStdString();
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "[Erro 2004] Não consegui conectar com o banco de dados.");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
  EXPECT_EQ(UVariaveis::Tecnologia, "DATASNAP");
  EXPECT_TRUE(UVariaveis::BancoDados.isEmpty());
}

TEST_F(GeralClienteConexaoTest, FalhaSilenciosaQuandoPedido) {
  apl->SetDataBase(TestDatabase::NewFilePath());
  geral->bPbNaoMostraTela = true;
  EXPECT_FALSE(geral->ConexaoOK());
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(GeralClienteConexaoTest, OutroTipoDeBancoGuardaOProprioDriver) {
  apl->SetBancoDados(QStringLiteral("DB2"));
  apl->SetDriverBanco(QStringLiteral("db2proprio.dll"));
  geral->bPbNaoMostraTela = true;
  EXPECT_FALSE(geral->ConexaoOK());  // no DB2 here
  EXPECT_EQ(apl->DriverBanco(), "db2proprio.dll");
}

TEST_F(GeralClienteConexaoTest, NovaVerificacaoTrocaOCallbackDeErro) {
  ASSERT_TRUE(geral->ConexaoOK());
  auto* primeiro = CallbackRelatorioErro();
  ASSERT_TRUE(geral->ConexaoOK());
  EXPECT_NE(CallbackRelatorioErro(), primeiro);
  EXPECT_EQ(primeiro->Execute(QJsonValue(false)), QJsonValue(false));  // the old object stays valid
}

// The server path, on the Firebird server named by QUARN_FB_SERVER.
class GeralClienteConexaoServidorTest : public GeralClienteConexaoTest {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override { return TestDatabase::CreateOnServer(); }
};

TEST_F(GeralClienteConexaoServidorTest, ConectaNoServidor) {
  apl->SetDataBase(db->Path());
  ASSERT_TRUE(geral->ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_TRUE(geral->cdsDBVersao->Active());
  EXPECT_EQ(UVariaveis::BancoDados, "INTERBASE");
}
