// The general-functions server's small web integrations: the card-payment order query against a
// local HTTPS web API (certificate verified), the Simova switch, the download CNPJ filter and the module's web form request.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "util/CustomIdHTTP.h"
#include "util/QelUtils.h"

namespace {

class IntegracoesWebTest : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "api", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    // The certificate was generated inside the temporary folder, so it is released before the
    // folder is deleted.
    s_cert.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so this one must
    // stop by itself before touching the session or the database.
    if (IsSkipped() || HasFatalFailure()) return;
    TCustomIdHTTP::ClearCACertificates();
    // The server's own certificate is registered as a CA, because no system authority vouches for
    // it and verification would refuse the connection.
    TCustomIdHTTP::AddCACertificates({s_cert->Certificado});
    api = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    api->Responde = [this](const TRequisicaoWeb& r) {
      if (r.Caminho == "/token") return TRespostaWeb{200, R"({"token_type":"Bearer","access_token":"tk-9"})"};
      return Rota ? Rota(r) : TRespostaWeb{};
    };
    apl->SetAPIQuarnKovo(api->Base());
    apl->SetLoginUsuario(QStringLiteral("ana"));
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, SENHA) values (7, 'ana', 'ANA', ?)",
             {Criptografa("s3nh4-ana")});
  }
  void TearDown() override {
    // The server's callback captures this fixture and reads Rota, so the server goes first, while
    // both still exist.
    api.reset();
    TCustomIdHTTP::ClearCACertificates();
    FuncoesGeraisTeste::TearDown();
  }
  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificadoTeste> s_cert;
  std::unique_ptr<TServidorWebTeste> api;
  // Left empty, it makes the server reply with a default TRespostaWeb.
  std::function<TRespostaWeb(const TRequisicaoWeb&)> Rota;
};
std::unique_ptr<QTemporaryDir> IntegracoesWebTest::s_pasta;
std::unique_ptr<TCertificadoTeste> IntegracoesWebTest::s_cert;

TEST_F(IntegracoesWebTest, CardPaymentOrderQuery) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"status":"paid"})"}; };
  EXPECT_EQ(funcoes->BuscaPagamentoMundipagg("or_77"), R"({"status":"paid"})");
  ASSERT_EQ(api->Recebidas.size(), 2);
  // Request 0 fetched the token; request 1 is the order query, which carries that token as its
  // Bearer value.
  const TRequisicaoWeb& c = api->Recebidas[1];
  EXPECT_EQ(c.Metodo, "GET");
  EXPECT_EQ(c.Caminho, "/MundiPagg/ObterPedidoMundipagg//1/2/or_77");
  EXPECT_EQ(c.Cabecalho("Authorization"), "Bearer tk-9");
  // The header carries the USUARIO number of the row SetUp inserted for login ana, not the login.
  EXPECT_EQ(c.Cabecalho("CodUser"), "7");
}

TEST_F(IntegracoesWebTest, CardPaymentOrderFailuresComeBackAsText) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{500, R"(falhou)"}; };
  EXPECT_FALSE(funcoes->BuscaPagamentoMundipagg("or_1").isEmpty());
  // Port 1 replaces the test server's address, so this failure comes from the connection and not
  // from an HTTP status.
  apl->SetAPIQuarnKovo(QStringLiteral("https://127.0.0.1:1"));
  QString r;
  EXPECT_NO_THROW(r = funcoes->BuscaPagamentoMundipagg("or_1"));
  EXPECT_FALSE(r.isEmpty());
  // The error text is returned to the caller, so it must not carry the user's decrypted password.
  EXPECT_FALSE(r.contains("s3nh4-ana"));
}

TEST_F(IntegracoesWebTest, SimovaSwitch) {
  EXPECT_FALSE(funcoes->UsaIntegracaoSimova(1, 2)) << "no row";
  db->Exec("insert into SIM_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO) values (1, 2, 'S')");
  db->Exec("insert into SIM_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO) values (1, 3, 'N')");
  EXPECT_TRUE(funcoes->UsaIntegracaoSimova(1, 2));
  EXPECT_FALSE(funcoes->UsaIntegracaoSimova(1, 3));
}

TEST_F(IntegracoesWebTest, TheFormRequestNamesTheModuleAndGivesNoneWithoutAnAnswer) {
  // No one answers the form here, so a short limit keeps the test from waiting long before mrNone.
  apl->SetTempoMaximoRespostaWeb(50);
  EXPECT_EQ(Servidor().ShowModalQuarn(), mrNone);
  const QJsonObject q = QJsonDocument::fromJson(apl->RetornoCallback().toUtf8()).object();
  EXPECT_EQ(q.value("nomeComponente").toString(), QStringLiteral("TdmFuncoesGeraisServer"));
}

TEST_F(IntegracoesWebTest, DownloadCnpjFilter) {
  const struct {
    bool filtra;
    QString cnpj;
    bool esperado;
  } casos[] = {
      {false, "99999999000199", true},
      {true, "11222333000181", true},
      {true, "11.222.333/0001-81", false},  // punctuation does not match
      {true, "99999999000199", false},
  };
  apl->SetCNPJ(QStringLiteral("11222333000181"));
  for (const auto& c : casos) {
    apl->SetDownloadDocCnpjRevenda(c.filtra);
    EXPECT_EQ(Servidor().VerificaCnpjDownloadRevenda(c.cnpj), c.esperado) << c.cnpj.toStdString();
  }
}

}  // namespace
