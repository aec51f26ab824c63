// The cancellation notice of an entry note sent to a local web API.
#include <QJsonDocument>
#include <QJsonObject>

#include "general/NotaFiscalModel.h"
#include "tests/general/WebTeste.h"

// Sends the notice for a fixed note through geral to a local web server and checks both
// directions: the request that Chamadas() recorded and the Boolean made from the reply that Rota
// gives.
class GeralClienteNotaEntradaTest : public WebTeste {
 protected:
  static NotaFiscalModel Nota() {
    NotaFiscalModel n;
    n.Empresa = 1;
    n.Revenda = 2;
    n.NumeroNotaFiscal = 1234;
    n.SerieNotaFiscal = "1";
    n.TipoTransacao = "E01";
    n.Contador = 3;
    n.ChaveAcessoNfe = "35201234567890123456550010000012341000012345";
    n.UsuarioCancelamento = 7;
    return n;
  }
};

TEST_F(GeralClienteNotaEntradaTest, AvisoEnviadoEResultadoPelaResposta) {
  struct Caso {
    int Status;
    QByteArray Corpo;
    bool Esperado;
  };
  // Success needs status 200 and a body that says so, either a bare true or an object with
  // "sucesso" true; an empty body counts as failure.
  const Caso casos[] = {
      {200, "true", true}, {200, R"({"sucesso":true})", true}, {200, "false", false},
      {200, "", false},    {500, "true", false},  // an HTTP failure is a failure whatever the body
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Corpo.toStdString() + " " + std::to_string(c.Status));
    api.Recebidas.clear();
    Rota = [&c](const TRequisicaoWeb&) { return TRespostaWeb{c.Status, c.Corpo}; };
    EXPECT_EQ(geral->CancelaNotaEntradaLoteXml(Nota()), c.Esperado);
    ASSERT_EQ(Chamadas().size(), 1);
    const TRequisicaoWeb r = Chamadas()[0];
    EXPECT_EQ(r.Metodo, "POST");
    EXPECT_EQ(r.Caminho, "/Pecas/Transacoes/Entradas/EntradaLoteXmlNfe/NotaCanceladaExcluidaSistema");
    EXPECT_EQ(r.Cabecalho("Authorization"), "Bearer tk-1");
    const QJsonObject corpo = QJsonDocument::fromJson(r.Corpo).object();
    EXPECT_EQ(corpo, Nota().ToJson());
    // One key for each of the eight fields that Nota() fills.
    EXPECT_EQ(corpo.keys().size(), 8);
  }
  EXPECT_EQ(Nota().ToJson().value("ChaveAcessoNfe").toString(), Nota().ChaveAcessoNfe);
  // toInt() gives 0 for a JSON string, so this also proves that the number is sent as a number.
  EXPECT_EQ(Nota().ToJson().value("NumeroNotaFiscal").toInt(), 1234);
}

TEST_F(GeralClienteNotaEntradaTest, SemServidorDaFalso) {
  apl->SetAPIQuarnKovo(QStringLiteral("http://127.0.0.1:1"));
  // A refused connection comes back as false, not as an exception.
  EXPECT_FALSE(geral->CancelaNotaEntradaLoteXml(Nota()));
}
