// JSON requests of the general client module against a local web API: direct and authenticated
// calls, failures, the SQL monitor's trace with credentials masked, the reply clean-up and the
// system log.
#include <gtest/gtest.h>

#include "core/SQLMonitor.h"
#include "core/dmConexao.h"
#include "tests/general/WebTeste.h"

namespace {

// Each test sets Rota to choose the local server's reply, calls the client module and then reads
// what the server recorded through Chamadas and CampoToken. The fixture answers /token itself and
// counts those requests in Tokens, so Rota sees only the other paths. Client and server share one
// thread and the request is served while the call waits, so the records can be read as soon as the
// call returns.
class WebRequisicaoTest : public WebTeste {};

TEST_F(WebRequisicaoTest, DirectCallSendsTheBodyAndLeavesTheStreamAlone) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"ok":"ção"})"}; };
  // The preset text would show any write to the stream: with the flags true and false the reply
  // comes back only as the return value, even when a stream is passed.
  QByteArray bruto("intocado");
  const QString r = geral->RequisicaoJSON(api.Base() + "/servico/x", "POST", R"({"nome":"João"})", true, false, &bruto);
  EXPECT_EQ(r, QStringLiteral(R"({"ok":"ção"})"));
  EXPECT_EQ(bruto, QByteArray("intocado"));
  EXPECT_EQ(Tokens, 0);
  ASSERT_EQ(Chamadas().size(), 1);
  const auto c = Chamadas()[0];
  EXPECT_EQ(c.Metodo, "POST");
  EXPECT_EQ(c.Caminho, "/servico/x");
  EXPECT_EQ(QString::fromUtf8(c.Corpo), QStringLiteral(R"({"nome":"João"})"));
  EXPECT_TRUE(c.Cabecalho("Authorization").isEmpty());
  EXPECT_TRUE(c.Cabecalho("Content-Type").startsWith("application/json"));
}

TEST_F(WebRequisicaoTest, AuthenticatedCallTakesATokenAndKeepsTheSessionPassword) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"([1,2])"}; };
  // The session password must start empty, otherwise the check at the end could not show that the
  // calls filled it from the user's stored record.
  ASSERT_TRUE(apl->sPbSenhaUsuario().isEmpty());
  struct Caso {
    QString url;
    QByteArray caminho;
  };
  // A full address reaches the server as its path and query; a bare route gets the base address
  // and a slash put in front.
  const Caso casos[] = {
      {api.Base() + "/Geral/Rota/1?x=2", "/Geral/Rota/1?x=2"},
      {"Outra/Rota", "/Outra/Rota"},  // without the base address nothing is removed
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.url.toStdString());
    // Only the recorded requests are reset. Tokens keeps counting over both cases, which is why 2
    // is expected after the loop.
    api.Recebidas.clear();
    QByteArray bruto;
    const QString r = geral->RequisicaoJSON(caso.url, "GET", QString(), false, true, &bruto);
    // With the flags false and true the bytes go to the stream when there is one, and the returned
    // text is empty.
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(bruto, QByteArray("[1,2]"));
    ASSERT_EQ(Chamadas().size(), 1);
    EXPECT_EQ(Chamadas()[0].Caminho, caso.caminho);
    EXPECT_EQ(Chamadas()[0].Cabecalho("Authorization"), "Bearer tk-1");
    // 7 is the USUARIO value of the row the fixture inserts for the login ana.
    EXPECT_EQ(Chamadas()[0].Cabecalho("CodUser"), "7");
    EXPECT_EQ(CampoToken("username"), QStringLiteral("ana"));
    EXPECT_EQ(CampoToken("password"), QStringLiteral("s3nh4-ana"));
  }
  EXPECT_EQ(Tokens, 2) << "every authenticated call asks for a fresh token";
  EXPECT_EQ(apl->sPbSenhaUsuario(), QStringLiteral("s3nh4-ana"));
  // Without a stream the reply text is the result.
  EXPECT_EQ(geral->RequisicaoJSON(api.Base() + "/Geral/Rota/1", "GET", QString(), false, true),
            QStringLiteral("[1,2]"));
}

TEST_F(WebRequisicaoTest, FailuresReachTheCaller) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{500, R"({"erro":"falhou"})"}; };
  EXPECT_ANY_THROW(geral->RequisicaoJSON(api.Base() + "/x", "GET", QString(), true, false));
  // The fixture still grants the token with status 200, so what fails here is the route and not
  // the login.
  EXPECT_ANY_THROW(geral->RequisicaoJSON(api.Base() + "/x", "POST", "{}", true, true));
  // This failure carries no HTTP status, unlike the two above.
  EXPECT_ANY_THROW(geral->RequisicaoJSON("http://127.0.0.1:1/nada", "GET", QString(), true, false));
}

TEST_F(WebRequisicaoTest, TraceLinesWhileTheMonitorIsOnWithoutCredentials) {
  Rota = [](const TRequisicaoWeb& r) {
    return r.Caminho == "/vazio" ? TRespostaWeb{200, ""}
                                 : TRespostaWeb{200, R"({"access_token":"segredo-resp","v":1})"};
  };
  geral->RequisicaoJSON(api.Base() + "/antes", "GET", QString(), true, false);  // monitor off: nothing traced
  dmConexao->HabilitaMonitor(true);
  ASSERT_TRUE(geral->MonitorAtivo());
  // The body hides its secrets under token and senha, the reply under access_token. The user name
  // is no secret and must stay readable in the trace.
  geral->RequisicaoJSON(api.Base() + "/login", "POST", R"({"usuario":"ana","token":"tk-secreto","senha":"abc123"})",
                        true, false);
  geral->RequisicaoJSON(api.Base() + "/vazio", "GET", QString(), true, false);
  const QStringList linhas = dmConexao->SQLMonitor1->TraceList();
  const QString tudo = linhas.join('\n');
  EXPECT_FALSE(tudo.contains("/antes"));
  EXPECT_TRUE(tudo.contains("POST - " + api.Base() + "/login"));
  EXPECT_TRUE(tudo.contains("GET - " + api.Base() + "/vazio"));
  EXPECT_TRUE(tudo.contains(R"(Request: {"usuario":"ana")"));
  EXPECT_TRUE(tudo.contains("Response: "));
  for (const char* segredo : {"tk-secreto", "abc123", "segredo-resp", "s3nh4-ana"})
    EXPECT_FALSE(tudo.contains(segredo)) << segredo;
  // Two calls are traced and only /login has both a body and a reply text, so one line of each
  // kind is expected.
  EXPECT_EQ(linhas.filter("Request: ").size(), 1) << "an empty body writes no Request line";
  EXPECT_EQ(linhas.filter("Response: ").size(), 1) << "an empty reply writes no Response line";
  dmConexao->HabilitaMonitor(false);
}

TEST_F(WebRequisicaoTest, ReplyCleanUp) {
  // One surrounding pair of quotes is removed and the four typed characters \r\n become a real
  // line break. An opening quote without its partner stays, and so does a typed \n on its own,
  // while a lone quote gives empty text.
  const struct {
    QString entrada, saida;
  } casos[] = {
      {"\"a\"", "a"},     {"\"", ""}, {"a\\r\\nb", "a\r\nb"}, {"\"x\\r\\ny\"", "x\r\ny"}, {"\"meio", "\"meio"},
      {"a\\nb", "a\\nb"}, {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(geral->TrataRetornoQuarnKovo(c.entrada), c.saida) << c.entrada.toStdString();
}

TEST_F(WebRequisicaoTest, SystemLogPostsTheRecordAuthenticated) {
  geral->GravaSisLogAsync(1, 2, 7, 33, 4, 3, QStringLiteral("Início da apuração"));
  // Despite the Async in the name, the request has already arrived when the call returns.
  ASSERT_EQ(Chamadas().size(), 1);
  const auto c = Chamadas()[0];
  EXPECT_EQ(c.Metodo, "POST");
  // The sixth argument, 3, travels at the end of the path; the others are checked in the JSON
  // body.
  EXPECT_EQ(c.Caminho, "/SisLog/GravarLogAplicacaoAsync/3");
  EXPECT_EQ(c.Cabecalho("Authorization"), "Bearer tk-1");
  const QJsonObject o = QJsonDocument::fromJson(c.Corpo).object();
  EXPECT_EQ(o.value("Empresa").toInt(), 1);
  EXPECT_EQ(o.value("Revenda").toInt(), 2);
  EXPECT_EQ(o.value("Usuario").toInt(), 7);
  EXPECT_EQ(o.value("Processo").toInt(), 33);
  EXPECT_EQ(o.value("Operacao").toInt(), 4);
  EXPECT_EQ(o.value("Descricao").toString(), QStringLiteral("Início da apuração"));
}

}  // namespace
