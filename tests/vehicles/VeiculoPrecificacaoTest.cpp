// The vehicle pricing routes and the BYD vehicle information of the maker's web API, against a
// local HTTPS server (certificate verified, the web API's sign-in first).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "util/CustomIdHTTP.h"
#include "util/QelUtils.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Calls the pricing and BYD methods of TdmVeiculo against a local HTTPS server and checks both the
// request sent and the object built from the reply. The server answers the sign-in at /token
// itself and passes every other request to Rota, which each test that calls the API sets
// beforehand. Pedido then returns the request that followed the sign-in. The certificate is made
// once for the suite, while server and module are new for each test; the last test only converts
// JSON and sends nothing.
class VeiculoPrecificacao : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "api", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    // Released before the folder its files were generated in.
    s_cert.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The list of authorities is static and outlives a test, so it is emptied before the suite's
    // own certificate is added and again in TearDown.
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({s_cert->Certificado});
    api = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    // Rota is looked up when a request arrives, not now, so a test can set or replace it after
    // SetUp. While it is empty, a default reply goes out.
    api->Responde = [this](const TRequisicaoWeb& r) {
      if (r.Caminho == "/token") return TRespostaWeb{200, R"({"token_type":"Bearer","access_token":"tk-9"})"};
      return Rota ? Rota(r) : TRespostaWeb{};
    };
    apl->SetAPIQuarnKovo(api->Base());
    apl->SetLoginUsuario(QStringLiteral("ana"));
    // The login matches the one given to apl, and the password is stored encrypted.
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, SENHA) values (7, 'ana', 'ANA', ?)",
             {Criptografa("s3nh4-ana")});
    modulo = std::make_unique<TdmVeiculo>();
  }
  void TearDown() override {
    // The module goes first, while the server it talks to is still there.
    modulo.reset();
    api.reset();
    TCustomIdHTTP::ClearCACertificates();
    FuncoesGeraisTeste::TearDown();
  }
  // The request of the route (the sign-in comes first).
  const TRequisicaoWeb& Pedido() {
    // Exactly two requests are expected, sign-in and route, so this is called after a single
    // module call. The reference points into Recebidas and is valid only until that list changes.
    EXPECT_EQ(api->Recebidas.size(), 2);
    return api->Recebidas.last();
  }
  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificadoTeste> s_cert;
  std::unique_ptr<TServidorWebTeste> api;
  std::function<TRespostaWeb(const TRequisicaoWeb&)> Rota;
  std::unique_ptr<TdmVeiculo> modulo;
};
std::unique_ptr<QTemporaryDir> VeiculoPrecificacao::s_pasta;
std::unique_ptr<TCertificadoTeste> VeiculoPrecificacao::s_cert;

// Returns the sorted key names, so a missing or an extra key both show up in one comparison,
// whatever order the body was written in.
QStringList ChavesPrecificacao(const QByteArray& corpo) {
  QStringList k = QJsonDocument::fromJson(corpo).object().keys();
  k.sort();
  return k;
}

}  // namespace

TEST_F(VeiculoPrecificacao, ThePricingCheckSendsTheFiveKeys) {
  // The reply holds the price only; the three flags checked at the end must then stay false.
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"ValorPrecificacao": 85000.5})"}; };
  const TVerificaPrecificacaoVeiculoModel pedido(1, 2, 10, "V1", "T1");
  const auto r = modulo->VerificaPrecificacao(pedido);
  const TRequisicaoWeb& p = Pedido();
  EXPECT_EQ(p.Metodo, "POST");
  EXPECT_EQ(p.Caminho, "/Veiculos/Precificacao/VerificaPrecificacao");
  EXPECT_EQ(p.Cabecalho("Authorization"), "Bearer tk-9");
  EXPECT_EQ(ChavesPrecificacao(p.Corpo), (QStringList{"Cliente", "Empresa", "Revenda", "Transacao", "Veiculo"}));
  const QJsonObject o = QJsonDocument::fromJson(p.Corpo).object();
  EXPECT_EQ(o.value("Empresa").toInt(), 1);
  EXPECT_EQ(o.value("Revenda").toInt(), 2);
  EXPECT_EQ(o.value("Cliente").toInt(), 10);
  EXPECT_EQ(o.value("Veiculo").toString(), "V1");
  EXPECT_EQ(o.value("Transacao").toString(), "T1");
  // Stops here when there is no result, as the lines below dereference it.
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->ValorPrecificacao, 85000.5);
  EXPECT_FALSE(r->ClienteEmpresaGrupo);
  EXPECT_FALSE(r->ValorizacaoTransacaoPrecificacao);
  EXPECT_FALSE(r->CalcularPrecificacao);
}

TEST_F(VeiculoPrecificacao, ThePriceQueryAddsTheTwoCodes) {
  Rota = [](const TRequisicaoWeb&) {
    return TRespostaWeb{200, R"({"ClienteEmpresaGrupo":true,"CalcularPrecificacao":true,"ValorPrecificacao":1200})"};
  };
  // The last two arguments are the added codes; 5102 has to arrive as CodigoFiscal.
  const TPrecificacaoVeiculoModel pedido(1, 2, 10, "V1", "T1", 40, 5102);
  const auto r = modulo->BuscaPrecificacaoVeiculo(pedido);
  const TRequisicaoWeb& p = Pedido();
  EXPECT_EQ(p.Caminho, "/Veiculos/Precificacao/BuscaPrecificacaoVeiculo");
  EXPECT_EQ(ChavesPrecificacao(p.Corpo), (QStringList{"Cliente", "CodigoFiscal", "CodigoTributacao", "Empresa",
                                                      "Revenda", "Transacao", "Veiculo"}));
  EXPECT_EQ(QJsonDocument::fromJson(p.Corpo).object().value("CodigoFiscal").toInt(), 5102);
  EXPECT_TRUE(r->ClienteEmpresaGrupo);
  EXPECT_TRUE(r->CalcularPrecificacao);
  EXPECT_FALSE(r->ValorizacaoTransacaoPrecificacao);
  EXPECT_DOUBLE_EQ(r->ValorPrecificacao, 1200);
}

TEST_F(VeiculoPrecificacao, AnErrorStatusRaisesTheTreatedText) {
  // The body is a JSON string, so the text raised has to come without the quotes and with the
  // escaped \r\n turned into a real line break.
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{400, R"("Veiculo inexistente.\r\nVerifique o codigo.")"}; };
  try {
    modulo->VerificaPrecificacao(TVerificaPrecificacaoVeiculoModel(1, 2, 10, "V9", "T1"));
    FAIL() << "no exception";
  } catch (const EIdHTTPProtocolException&) {
    FAIL() << "the HTTP error went through untreated";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Veiculo inexistente.\r\nVerifique o codigo."));
  }
}

TEST_F(VeiculoPrecificacao, BYDConfigurationNumber) {
  struct Caso {
    const char* nome;
    QByteArray resposta;
    QString esperado;
  };
  // A successful reply gives its configNo. The error object without data gives a fixed text
  // instead. A reply with success false gives an empty text even though it holds a configNo.
  const Caso casos[] = {
      {"found",
       R"({"code":"0","mesg":"ok","time":"2026-03-01T10:00:00Z","success":true,"fail":false,"traceId":"t1",)"
       R"("data":{"configNo":"CFG-778","modelName":"Dolphin","dateOfProduction":"2025-11-02T08:30:00.000Z"}})",
       "CFG-778"},
      {"an error object without configNo", R"({"code":"404","mesg":"VIN not found","success":false})",
       "Chassi não cadastrado na BYD"},
      {"not a success", R"({"success":false,"data":{"configNo":"CFG-1"}})", ""},
  };
  for (const Caso& caso : casos) {
    // Pedido expects two requests in the list, so those of the previous case are removed; each
    // call signs in anew.
    api->Recebidas.clear();
    const QByteArray corpo = caso.resposta;
    Rota = [corpo](const TRequisicaoWeb&) { return TRespostaWeb{200, corpo}; };
    // The dealership comes before the company here: 2 and 1 arrive as revenda=2 and empresa=1. The
    // blank and the slash of the chassis must be escaped as %20 and %2F to stay inside the vin
    // value.
    EXPECT_EQ(modulo->ExecutaGetVehicleInformationBYD("LGX 12/34", 2, 1), caso.esperado) << caso.nome;
    const TRequisicaoWeb& p = Pedido();
    EXPECT_EQ(p.Metodo, "GET") << caso.nome;
    EXPECT_EQ(p.Caminho, "/Fabrica/BYD/Vehicle/GetVehicleInformation?empresa=1&revenda=2&vin=LGX%2012%2F34")
        << caso.nome;
  }
}

TEST_F(VeiculoPrecificacao, TheBodiesReadBackWhatTheyWrite) {
  TResponseVehicleInformation r;
  r.FromJson(QJsonDocument::fromJson(R"({"code":"0","time":"2026-03-01T10:00:00Z","success":true,)"
                                     R"("data":{"configNo":"C1","rechargeMileage":"420",)"
                                     R"("dateOfProduction":"2025-11-02T08:30:00Z"}})")
                 .object());
  ASSERT_TRUE(r.Data);
  EXPECT_EQ(r.Data->RechargeMileage, "420");
  // The trailing Z is read as UTC, so the result does not shift with the time zone of the machine.
  EXPECT_EQ(r.Data->DateOfProduction, QDateTime(QDate(2025, 11, 2), QTime(8, 30), Qt::UTC));
  const QJsonObject o = r.ToJson(nullptr, false);
  EXPECT_EQ(o.value("data").toObject().value("configNo").toString(), "C1");
  EXPECT_TRUE(o.value("success").toBool());
  // Times are written with milliseconds, so the text differs from the one read, although the
  // moment is the same.
  EXPECT_EQ(o.value("time").toString(), "2026-03-01T10:00:00.000Z");
  TPrecificacaoRetornoModel p;
  p.ValorPrecificacao = 10.25;
  p.CalcularPrecificacao = true;
  TPrecificacaoRetornoModel q;
  // Reads the written object into a second, untouched one, so both values can only come from the
  // JSON.
  q.FromJson(p.ToJson());
  EXPECT_DOUBLE_EQ(q.ValorPrecificacao, 10.25);
  EXPECT_TRUE(q.CalcularPrecificacao);
}
