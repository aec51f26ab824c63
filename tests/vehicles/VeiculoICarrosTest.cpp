// The classifieds service through the vehicle module, against a local HTTP server standing for
// the service (its address in QUARN_ICARROS_URL).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/general/WebServidorTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Calls the module's numbered classifieds services and inspects both sides of the exchange: the
// requests the local server recorded in Recebidas, and the values or exceptions the module gives
// back. Each test may set Rota to choose the reply; otherwise a plain OK is returned. SetUp points
// the environment variable at the local server and gives the branch its dealer code before the
// module is created. TearDown drops the module before the server and puts the variable back as it
// was.
class VeiculoICarros : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    api = std::make_unique<TServidorWebTeste>();
    // Rota is looked up at each request, not copied here, so a test can set or change it after
    // SetUp.
    api->Responde = [this](const TRequisicaoWeb& r) {
      return Rota ? Rota(r) : TRespostaWeb{200, R"({"resultado":"OK"})"};
    };
    m_enderecoAnterior = qgetenv("QUARN_ICARROS_URL");
    qputenv("QUARN_ICARROS_URL", (api->Base() + QStringLiteral("/api")).toUtf8());
    db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, ID_NO_ICARROS) values (1, 2, 'DLR-77') "
             "matching (EMPRESA, REVENDA)");
    modulo = std::make_unique<TdmVeiculo>();
  }
  void TearDown() override {
    modulo.reset();
    api.reset();
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull restores either state exactly.
    if (m_enderecoAnterior.isNull())
      qunsetenv("QUARN_ICARROS_URL");
    else
      qputenv("QUARN_ICARROS_URL", m_enderecoAnterior);
    FuncoesGeraisTeste::TearDown();
  }
  static QJsonObject Corpo(const TRequisicaoWeb& r) { return QJsonDocument::fromJson(r.Corpo).object(); }
  std::unique_ptr<TServidorWebTeste> api;
  std::function<TRespostaWeb(const TRequisicaoWeb&)> Rota;
  std::unique_ptr<TdmVeiculo> modulo;
  QByteArray m_enderecoAnterior;
};

}  // namespace

TEST_F(VeiculoICarros, TheBrandsAreAskedForEachSegmentInTurn) {
  modulo->ICarrosServico5(1, 2);
  // One call yields three requests, and the loop below relies on their order to match each with
  // its segment.
  ASSERT_EQ(api->Recebidas.size(), 3);
  const char* segmentos[] = {"CARRO", "CAMINHAO", "MOTO"};
  for (int i = 0; i < 3; ++i) {
    const TRequisicaoWeb& r = api->Recebidas[i];
    EXPECT_EQ(r.Metodo, "POST");
    EXPECT_EQ(r.Caminho, "/api/servicos/5");
    EXPECT_TRUE(r.Cabecalho("Content-Type").startsWith("application/json"));
    const QJsonObject o = Corpo(r);
    EXPECT_EQ(o.value("servico").toInt(), 5);
    EXPECT_EQ(o.value("nome").toString(), QStringLiteral("Obtém Marcas"));
    EXPECT_EQ(o.value("empresa").toInt(), 1);
    EXPECT_EQ(o.value("revenda").toInt(), 2);
    EXPECT_EQ(o.value("dealer").toString(), "DLR-77");
    EXPECT_EQ(o.value("parametros").toObject().value("segmento").toString(), segmentos[i]);
  }
}

TEST_F(VeiculoICarros, ADealershipWithoutTheServiceSendsNothing) {
  db->Exec("update GER_REVENDA set ID_NO_ICARROS = null where EMPRESA = 1 and REVENDA = 2");
  modulo->ICarrosServico5(1, 2);
  EXPECT_EQ(modulo->ICarrosServico14(1, 2, 10), QString());
  EXPECT_EQ(modulo->ICarrosServico17(1, 2, 10, "AAAA", "jpg"), 0);
  // The 7 is a marker: if it is still there afterwards, the price argument was left untouched.
  double preco = 7;
  double z = 0;
  modulo->ICarrosServico10(1, 2, 2024, 1000, 55, preco, z, z, z, z, z, z, z, z);
  EXPECT_EQ(preco, 7);
  EXPECT_TRUE(api->Recebidas.isEmpty());
}

TEST_F(VeiculoICarros, AnErrorReplyNamesTheService) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{500, "dealer bloqueado"}; };
  try {
    modulo->ICarrosServico5(1, 2);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    const QString t = QString::fromUtf8(e.what());
    EXPECT_TRUE(t.startsWith(QStringLiteral("Erro ao processar serviço [Obtém Marcas]: "))) << t.toStdString();
    EXPECT_TRUE(t.contains("dealer bloqueado")) << t.toStdString();
  }
  // The first segment's failure ends the call: there is no retry, and the other two segments are
  // not requested.
  EXPECT_EQ(api->Recebidas.size(), 1);
}

// The service's reply is taken up to 16 MiB: one byte more fails the service with the bound
// named; at the bound it is read as usual.
TEST_F(VeiculoICarros, AReplyPastTheBoundFailsTheService) {
  const qsizetype limite = 16 * 1024 * 1024;
  for (qsizetype tamanho : {limite, limite + 1}) {
    SCOPED_TRACE(tamanho);
    Rota = [tamanho](const TRequisicaoWeb&) {
      QByteArray corpo = R"({"resultado":"OK"})";
      // Spaces after the closing brace are still valid JSON, so the two replies differ only in
      // size: 16777216 bytes and 16777217.
      corpo += QByteArray(tamanho - corpo.size(), ' ');
      return TRespostaWeb{200, corpo};
    };
    if (tamanho == limite) {
      EXPECT_NO_THROW(modulo->ICarrosServico2(1, 2));
      continue;
    }
    try {
      modulo->ICarrosServico2(1, 2);
      ADD_FAILURE() << "a reply past the bound was taken";
    } catch (const std::exception& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8("acima de 16777216 bytes e recusada")))
          << e.what();
    }
  }
}

// A service that keeps silent: the call ends after the silence time-out, half the settings'
// deadline (here 2 s, so one second), with the library's own text rather than Qt's.
TEST_F(VeiculoICarros, ASilentServiceEndsWithTheLibrarysOwnTimeOutText) {
  const QByteArray antes = qgetenv("QUARN_HTTP_TIMEOUT");
  // Kept apart from the value so that a variable that was unset is removed again, not left empty.
  const bool tinha = qEnvironmentVariableIsSet("QUARN_HTTP_TIMEOUT");
  qputenv("QUARN_HTTP_TIMEOUT", "2");
  Rota = [](const TRequisicaoWeb&) {
    TRespostaWeb w;
    w.Cala = true;
    return w;
  };
  // The text is kept and checked only after the time-out variable is restored. If nothing is
  // thrown it stays empty and the first check below fails.
  QString falha;
  try {
    modulo->ICarrosServico2(1, 2);
  } catch (const std::exception& e) {
    falha = QString::fromUtf8(e.what());
  }
  if (tinha)
    qputenv("QUARN_HTTP_TIMEOUT", antes);
  else
    qunsetenv("QUARN_HTTP_TIMEOUT");
  EXPECT_TRUE(falha.contains(QString::fromUtf8("O serviço de classificados ficou 1000 ms sem responder.")))
      << falha.toStdString();
  EXPECT_FALSE(falha.contains("Operation canceled")) << falha.toStdString();
  // A single request shows that the silent call was not repeated.
  EXPECT_EQ(api->Recebidas.size(), 1);
}

// The dealer's user and password go to the service over HTTPS only (or over plain http to this
// machine, as in these tests): a plain http address elsewhere is refused before anything is sent.
TEST_F(VeiculoICarros, APlainHttpRemoteAddressGetsNoCredentials) {
  // A null address means there is no network interface to listen on; the remote server case is
  // then left out and the fixed addresses still run.
  const QHostAddress rede = EnderecoDaRede();
  std::unique_ptr<TServidorWebTeste> remoto;
  // The ftp entry shows that the rule demands HTTPS and does not merely exclude http.
  QStringList enderecos{"http://192.0.2.10:9/api", "http://classificados.exemplo.com.br/api", "ftp://x/api"};
  if (!rede.isNull()) {
    remoto = std::make_unique<TServidorWebTeste>(rede);
    enderecos.prepend(remoto->Base() + "/api");
  }
  for (const QString& e : enderecos) {
    SCOPED_TRACE(e.toStdString());
    qputenv("QUARN_ICARROS_URL", e.toUtf8());
    try {
      modulo->ICarrosServico1(1, 2, "senha-1", "usuario-1", "senha-2", "usuario-2");
      ADD_FAILURE() << "the credentials went out";
    } catch (const std::exception& x) {
      EXPECT_TRUE(QString::fromUtf8(x.what()).contains(QString::fromUtf8("não é HTTPS e foi recusado"))) << x.what();
      // Both passwords contain this word, so neither may appear in the error text.
      EXPECT_FALSE(QString::fromUtf8(x.what()).contains("senha")) << x.what();
    }
  }
  if (remoto) {
    // This server was really listening, so an empty list proves that nothing was sent, not just
    // that a connection failed.
    EXPECT_TRUE(remoto->Recebidas.isEmpty());
  }
  EXPECT_TRUE(api->Recebidas.isEmpty());
  // This machine's service over plain http still gets them.
  qputenv("QUARN_ICARROS_URL", (api->Base() + QStringLiteral("/api")).toUtf8());
  modulo->ICarrosServico1(1, 2, "senha-1", "usuario-1", "senha-2", "usuario-2");
  ASSERT_EQ(api->Recebidas.size(), 1);
  EXPECT_EQ(Corpo(api->Recebidas[0]).value("parametros").toObject().value("Password").toString(), "senha-1");
}

TEST_F(VeiculoICarros, AMissingAddressFailsTheService) {
  // TearDown restores the variable, so the other tests are not affected.
  qunsetenv("QUARN_ICARROS_URL");
  EXPECT_THROW(modulo->ICarrosServico2(1, 2), std::exception);
  EXPECT_TRUE(api->Recebidas.isEmpty());
}

TEST_F(VeiculoICarros, ThePricesComeBackByName) {
  // All nine prices differ, so two swapped output arguments would be noticed.
  Rota = [](const TRequisicaoWeb&) {
    return TRespostaWeb{200, R"({"resultado":"OK","precos":{"PrecoFipe":50000.5,"PrecoFipeBrasil":51000,)"
                             R"("PrecoMaximoBrasil":60000,"PrecoMinimoBrasil":40000,"PrecoMedioBrasil":50500,)"
                             R"("PrecoFipeUF":49000,"PrecoMaximoUF":58000,"PrecoMinimoUF":41000,"PrecoMedioUF":49500}})"};
  };
  double p[9] = {};
  modulo->ICarrosServico10(1, 2, 2024, 15000, 3321, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  // Listed in the order of the output arguments, which is also the order of the names in the
  // reply.
  const double esperado[9] = {50000.5, 51000, 60000, 40000, 50500, 49000, 58000, 41000, 49500};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(p[i], esperado[i]) << i;
  ASSERT_EQ(api->Recebidas.size(), 1);
  EXPECT_EQ(api->Recebidas[0].Caminho, "/api/servicos/10");
  const QJsonObject par = Corpo(api->Recebidas[0]).value("parametros").toObject();
  EXPECT_EQ(par.value("Ano").toInt(), 2024);
  EXPECT_EQ(par.value("Km").toInt(), 15000);
  EXPECT_DOUBLE_EQ(par.value("VersaoID").toDouble(), 3321);
}

TEST_F(VeiculoICarros, AdsAndImagesCarryTheirArguments) {
  // Service 17 answers with a number and the other with text, matching the integer and the string
  // that the two calls return.
  Rota = [](const TRequisicaoWeb& r) {
    if (r.Caminho.endsWith("/17")) return TRespostaWeb{200, R"({"resultado":4321})"};
    return TRespostaWeb{200, R"({"resultado":"ANUNCIO-9"})"};
  };
  EXPECT_EQ(modulo->ICarrosServico13(1, 2, "V100", 3, 4, 1, 12000, 2024, 2023, 77, 5, 1, 89900.9, 85000, "ABC1D23",
                                     "Único dono", "AR;DH", true),
            "ANUNCIO-9");
  EXPECT_EQ(modulo->ICarrosServico17(1, 2, 9, "QUJD", "jpg"), 4321);
  ASSERT_EQ(api->Recebidas.size(), 2);
  const QJsonObject anuncio = Corpo(api->Recebidas[0]).value("parametros").toObject();
  EXPECT_EQ(Corpo(api->Recebidas[0]).value("nome").toString(), QStringLiteral("Envia Anúncio"));
  EXPECT_EQ(anuncio.value("Veiculo").toString(), "V100");
  EXPECT_EQ(anuncio.value("AnoModelo").toInt(), 2024);
  EXPECT_DOUBLE_EQ(anuncio.value("Preco").toDouble(), 89900.9);
  EXPECT_EQ(anuncio.value("Texto").toString(), QStringLiteral("Único dono"));
  EXPECT_TRUE(anuncio.value("Recurso1").toBool());
  EXPECT_EQ(api->Recebidas[1].Caminho, "/api/servicos/17");
  // The picture arrives as the same text that was passed in, so the module does not encode it
  // again.
  EXPECT_EQ(Corpo(api->Recebidas[1]).value("parametros").toObject().value("Foto").toString(), "QUJD");
}
