// Federated sign-in end to end against a local fake identity provider: the browser is the test's
// recorder plus a thread that follows the redirect; the provider signs ID tokens with a key made
// for the test run.

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <thread>

#include "general/AzureFederatedAuth.h"
#include "general/ValidadorTokenIdentidade.h"
#include "platform/ui/ProgramaExternoGravador.h"
#include "tests/general/WebServidorTeste.h"

namespace {

// Plays a whole sign-in attempt against an in-process provider: authorization address, redirect
// with the code, token exchange and ID token check. The fixture holds what the steps share: the
// port used by both the attempt's listener and the simulated redirect, the reply and status the
// provider gives at the token address, and the page the redirect got back. A usual test sets the
// reply, builds an attempt, lets EntraComCodigo act as the browser and then trades the code with
// GetAccessToken. Other tests skip the browser and call the exchange or the request handler
// directly.
const QString kClientId = QStringLiteral("cli-123");
const QString kTenant = QStringLiteral("tnt-9");

QString B64(const QByteArray& b) { return TValidadorTokenIdentidade::CodificaBase64Url(b); }

// An RSA key pair of the test run (made once).
class TChaveTeste {
 public:
  TChaveTeste() { m_chave = EVP_RSA_gen(2048); }
  ~TChaveTeste() { EVP_PKEY_free(m_chave); }
  // Publishes the public half in JWK form. The null pointers make OpenSSL allocate both numbers,
  // which are therefore freed here. BN_bn2bin writes big-endian bytes without leading zeros, the
  // form JWK wants: an exponent of 65537 becomes the bytes 01 00 01, encoded as "AQAB".
  QJsonObject Jwk(const QString& kid) const {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    EVP_PKEY_get_bn_param(m_chave, OSSL_PKEY_PARAM_RSA_N, &n);
    EVP_PKEY_get_bn_param(m_chave, OSSL_PKEY_PARAM_RSA_E, &e);
    // BN_bn2bin takes no buffer size, so each array must already have the exact length from
    // BN_num_bytes.
    QByteArray bn(BN_num_bytes(n), '\0'), be(BN_num_bytes(e), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(bn.data()));
    BN_bn2bin(e, reinterpret_cast<unsigned char*>(be.data()));
    BN_free(n);
    BN_free(e);
    return QJsonObject{{"kty", "RSA"}, {"use", "sig"}, {"kid", kid}, {"n", B64(bn)}, {"e", B64(be)}};
  }
  // Signs with SHA-256 and the RSA key's default PKCS#1 v1.5 padding, which is what RS256 means.
  QByteArray Assina(const QByteArray& dados) const {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, m_chave);
    size_t tamanho = 0;
    // With a null buffer this call only reports the largest signature size, 256 bytes for a
    // 2048-bit key; the next call does the signing.
    EVP_DigestSign(md, nullptr, &tamanho, reinterpret_cast<const unsigned char*>(dados.constData()), dados.size());
    QByteArray assinatura(static_cast<qsizetype>(tamanho), '\0');
    EVP_DigestSign(md, reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                   reinterpret_cast<const unsigned char*>(dados.constData()), dados.size());
    EVP_MD_CTX_free(md);
    // The second call sets the length really written, so the array is cut to it.
    return assinatura.left(static_cast<qsizetype>(tamanho));
  }

 private:
  // Owned by this object and freed in its destructor, so instances are handed around by reference;
  // a copy would free the key twice.
  EVP_PKEY* m_chave = nullptr;
};

// The key is generated on the first call and then stays the same, so the one published at the keys
// address is the one Token signs with by default.
const TChaveTeste& ChaveProvedor() {
  static const TChaveTeste chave;
  return chave;
}
// A second key that the provider does not publish. Token still writes kid "k1" in the header, so a
// token signed with this key names the published key while its signature does not match it.
const TChaveTeste& ChaveEstranha() {
  static const TChaveTeste chave;
  return chave;
}

// Builds header.payload.signature. The alg argument changes only the header text: the signature is
// made with RSA and SHA-256 whatever it says.
QString Token(const QJsonObject& claims, const TChaveTeste& chave = ChaveProvedor(), const QString& alg = "RS256") {
  const QByteArray cabecalho =
      QJsonDocument(QJsonObject{{"alg", alg}, {"typ", "JWT"}, {"kid", "k1"}}).toJson(QJsonDocument::Compact);
  // The signature covers the two encoded parts with the dot between them, not the raw JSON.
  const QString assinado = B64(cabecalho) + '.' + B64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
  return assinado + '.' + B64(chave.Assina(assinado.toLatin1()));
}

// A port nobody listens on right now.
quint16 PortaLivre() {
  QTcpServer s;
  // Port 0 lets the system pick a free port. The server closes when it goes out of scope, so the
  // attempt can then listen on that number.
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// What the browser does after the user signed in: GET the redirect address; returns the page.
QByteArray SegueRedirecionamento(quint16 porta, const QByteArray& alvo) {
  // The socket is created and used inside this call because it runs on the browser thread, and a
  // Qt socket belongs to the thread that made it.
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, porta);
  // A failed connection comes back as text in place of a page, so the thread still ends normally
  // and the checks on the page content fail.
  if (!s.waitForConnected(5000)) return "sem conexão";
  s.write("GET " + alvo + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
  s.waitForBytesWritten(2000);
  // The reply is gathered until the peer closes or five seconds pass without data, since
  // waitForReadyRead returns false in both cases. The result holds the status line and headers as
  // well as the body.
  QByteArray resposta;
  while (s.waitForReadyRead(5000)) resposta += s.readAll();
  resposta += s.readAll();
  return resposta;
}

class LoginFederadoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorded browser counts as still running by default; the test of a browser that hands
    // the address on switches this off.
    navegador->SetAtivo(true);
    porta = PortaLivre();
    // The reply and status are read at each request, not copied here, so a test may change them
    // after the attempt was built and even between two exchanges.
    provedor.Responde = [this](const TRequisicaoWeb& r) {
      TRespostaWeb resp;
      if (r.Caminho.endsWith("/discovery/v2.0/keys")) {
        // Only the provider's key is in the published set, under the same "k1" that Token puts in
        // its headers.
        resp.Corpo = QJsonDocument(QJsonObject{{"keys", QJsonArray{ChaveProvedor().Jwk("k1")}}}).toJson();
      } else if (r.Caminho.endsWith("/oauth2/v2.0/token")) {
        resp.Corpo = RespostaToken;
        resp.Status = StatusToken;
      } else {
        resp.Status = 404;
      }
      return resp;
    };
  }

  // Claims that pass the checks: issuer made of the provider's base address and the tenant,
  // audience equal to the client id, valid from a minute ago until an hour from now. Tests spoil
  // or remove single claims from this set.
  QJsonObject ClaimsValidos() const {
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    return QJsonObject{{"iss", provedor.Base() + "/" + kTenant + "/v2.0"},
                       {"aud", kClientId},
                       {"exp", double(agora + 3600)},
                       {"nbf", double(agora - 60)},
                       {"unique_name", "joao@revenda.com.br"},
                       {"ipaddr", "10.1.2.3"},
                       {"name", "João Ação"}};
  }
  // The access token is plain text with no JWT parts, so the user's data can only come from the ID
  // token.
  void ProvedorDevolve(const QString& idToken) {
    RespostaToken = QJsonDocument(QJsonObject{{"access_token", "AT-opaco"}, {"id_token", idToken}}).toJson();
  }
  // The redirect address is built from the current value of porta, so a test that wants another
  // listener port must change it before this call.
  std::unique_ptr<TAzureFederatedAuth> NovaTentativa() {
    return std::make_unique<TAzureFederatedAuth>(kClientId, QStringLiteral("http://localhost:%1/").arg(porta),
                                                 QStringLiteral("User.Read"), kTenant, provedor.Base());
  }
  // Opens the browser, follows the redirect with the code (and the given state, or the right one)
  // and returns the code the wait gave.
  QString EntraComCodigo(TAzureFederatedAuth& auth, const QString& codigo, const QString& state = QString(),
                         int msLimite = 20000) {
    // This has to come first: the state and the address are read from the launch that the recorder
    // stored.
    auth.RequestUserLogin();
    const QUrl url(navegador->UltimaChamada().Endereco);
    // An empty state argument means the right one, taken from the recorded address as a provider
    // would echo it.
    const QString s = state.isEmpty() ? QUrlQuery(url).queryItemValue("state") : state;
    // The redirect needs its own thread because the wait below blocks this one.
    std::thread browser([&] {
      Pagina = SegueRedirecionamento(
          porta, "/?code=" + codigo.toUtf8() + "&state=" + QUrl::toPercentEncoding(s) + "&session_state=x");
    });
    const QString recebido = auth.WaitForAuthorizationCode(msLimite);
    // Joined before returning because the lambda holds references to locals of this function, and
    // because Pagina is written by the thread and may be read only once it has ended.
    browser.join();
    return recebido;
  }

  TProgramaExternoGravadorScope navegador;
  TServidorWebTeste provedor;
  quint16 porta = 0;
  QByteArray RespostaToken;
  int StatusToken = 200;
  QByteArray Pagina;
};

// Follows one successful attempt through all its steps, then checks what each side saw: the page,
// the recorded launch, the form sent to the provider and the user taken from the claims.
TEST_F(LoginFederadoTest, ValidTokenSignsTheUserIn) {
  ProvedorDevolve(Token(ClaimsValidos()));
  auto auth = NovaTentativa();
  ASSERT_TRUE(auth->Escutando());
  EXPECT_EQ(auth->PortaEscuta(), porta);
  // The listener takes connections on the loopback address only.
  for (const QHostAddress& endereco : QNetworkInterface::allAddresses()) {
    // Only IPv4 addresses outside loopback are tried; on a machine without one the loop checks
    // nothing.
    if (endereco.isLoopback() || endereco.protocol() != QAbstractSocket::IPv4Protocol) continue;
    QTcpSocket s;
    s.connectToHost(endereco, porta);
    EXPECT_FALSE(s.waitForConnected(2000)) << endereco.toString().toStdString();
  }

  const QString codigo = EntraComCodigo(*auth, QStringLiteral("COD-1"));
  EXPECT_EQ(codigo, QStringLiteral("COD-1"));
  EXPECT_TRUE(QString::fromUtf8(Pagina).contains("Código de autorização recebido. Você pode fechar essa página."));
  EXPECT_TRUE(Pagina.contains("5000"));
  EXPECT_FALSE(auth->Escutando()) << "the listener stops once the code was taken";

  // The browser was opened as an application window on the authorization address, with PKCE.
  const auto& chamada = navegador->Chamadas.at(0);
  EXPECT_EQ(chamada.Programa, QStringLiteral("chrome.exe"));
  ASSERT_EQ(chamada.Argumentos.size(), 1);
  EXPECT_TRUE(chamada.Argumentos[0].startsWith(
      "--app=" + provedor.Base() + "/" + kTenant +
      "/oauth2/v2.0/authorize?client_id=cli-123&response_type=code&redirect_uri=http://localhost:"));
  const QUrlQuery consulta(QUrl(chamada.Endereco));
  EXPECT_EQ(consulta.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
  EXPECT_EQ(consulta.queryItemValue("state"), auth->State());
  EXPECT_GE(auth->State().size(), 32);

  EXPECT_EQ(auth->GetAccessToken(codigo), QStringLiteral("AT-opaco"));
  EXPECT_TRUE(auth->Autenticado());
  const TRequisicaoWeb* pedido = nullptr;
  // The keys request may be in the same list, so the path picks out the exchange; the last match
  // is kept.
  for (const auto& r : provedor.Recebidas)
    if (r.Caminho.endsWith("/token")) pedido = &r;
  ASSERT_NE(pedido, nullptr);
  EXPECT_EQ(pedido->Metodo, "POST");
  const QUrlQuery form(QString::fromUtf8(pedido->Corpo));
  EXPECT_EQ(form.queryItemValue("client_id"), kClientId);
  EXPECT_EQ(form.queryItemValue("code"), QStringLiteral("COD-1"));
  EXPECT_EQ(form.queryItemValue("grant_type"), QStringLiteral("authorization_code"));
  // The form carries this address percent-encoded, so it is fully decoded before comparing. It has
  // to equal the address of the authorization request.
  EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), QStringLiteral("http://localhost:%1/").arg(porta));
  const QString verificador = form.queryItemValue("code_verifier");
  // PKCE sets 43 characters as the shortest verifier, the length of 32 bytes in unpadded
  // base64url.
  EXPECT_GE(verificador.size(), 43);
  // Links both halves of PKCE: the challenge shown to the browser must be the base64url of the
  // SHA-256 of the verifier sent with the code.
  EXPECT_EQ(B64(QCryptographicHash::hash(verificador.toLatin1(), QCryptographicHash::Sha256)),
            consulta.queryItemValue("code_challenge"));

  // The argument has no claims in it; what comes back is from the ID token accepted by
  // GetAccessToken.
  const QString claims = auth->decodeJWTpart(QStringLiteral("AT-opaco"));
  EXPECT_TRUE(claims.contains("unique_name"));
  EXPECT_EQ(auth->Usuario().Login, QStringLiteral("joao@revenda.com.br"));
  EXPECT_EQ(auth->Usuario().IP, QStringLiteral("10.1.2.3"));
  EXPECT_EQ(auth->Usuario().Nome, QStringLiteral("João Ação"));
}

// Each case starts from valid claims and spoils the token in one way. The redirect still delivers
// the code, so the refusal has to come from the exchange, and it must leave no user behind.
TEST_F(LoginFederadoTest, RefusedIdTokensGiveNoUser) {
  struct Caso {
    const char* nome;
    std::function<QString(QJsonObject)> token;
  };
  const Caso casos[] = {
      {"bad signature", [](QJsonObject c) { return Token(c, ChaveEstranha()); }},
      {"wrong audience",
       [](QJsonObject c) {
         c["aud"] = "outra-aplicacao";
         return Token(c);
       }},
      {"expired",
       [](QJsonObject c) {
         c["exp"] = double(QDateTime::currentSecsSinceEpoch() - 3600);
         return Token(c);
       }},
      {"wrong issuer",
       [](QJsonObject c) {
         c["iss"] = "https://falso/tnt-9/v2.0";
         return Token(c);
       }},
      {"not RS256", [](QJsonObject c) { return Token(c, ChaveProvedor(), "HS256"); }},
      {"payload tampered",
       [](QJsonObject c) {
         // The original signature is kept while the payload now names another user.
         QStringList p = Token(c).split('.');
         c["unique_name"] = "chefe@revenda.com.br";
         p[1] = B64(QJsonDocument(c).toJson(QJsonDocument::Compact));
         return p.join('.');
       }},
      {"payload of bad length",
       [](QJsonObject c) {
         QStringList p = Token(c).split('.');
         // Five characters leave one over after a group of four, and its six bits cannot make a
         // byte, so this length is impossible in base64url.
         p[1] = "abcde";
         return p.join('.');
       }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ProvedorDevolve(caso.token(ClaimsValidos()));
    // Each case gets a fresh port for its own listener.
    porta = PortaLivre();
    auto auth = NovaTentativa();
    ASSERT_EQ(EntraComCodigo(*auth, QStringLiteral("COD-2")), QStringLiteral("COD-2"));
    EXPECT_THROW(auth->GetAccessToken(QStringLiteral("COD-2")), ETokenInvalido);
    EXPECT_FALSE(auth->Autenticado());
    EXPECT_TRUE(auth->decodeJWTpart(QStringLiteral("AT-opaco")).isEmpty());
    EXPECT_TRUE(auth->Usuario().Login.isEmpty());
  }
}

// GetAccessToken is called without the browser step, and the provider's reply is changed between
// calls on the same attempt. No failed exchange may leave it authenticated.
TEST_F(LoginFederadoTest, TokenReplyFailuresRaise) {
  auto auth = NovaTentativa();
  StatusToken = 400;
  RespostaToken = R"({"error":"invalid_grant"})";
  EXPECT_ANY_THROW(auth->GetAccessToken(QStringLiteral("X")));
  StatusToken = 200;
  RespostaToken = R"({"access_token":"AT"})";  // no ID token
  EXPECT_THROW(auth->GetAccessToken(QStringLiteral("X")), ETokenInvalido);
  RespostaToken = R"({"id_token":"a.b.c"})";  // no access token
  EXPECT_THROW(auth->GetAccessToken(QStringLiteral("X")), ETokenInvalido);
  EXPECT_FALSE(auth->Autenticado());
}

// The code and its verifier go to a remote provider over HTTPS only: a plain http authority
// that is not this machine is refused before the form is built, and the provider (a peer on
// this machine's network address) receives nothing. The local provider of these tests, plain
// http on 127.0.0.1, keeps working (the other tests).
TEST_F(LoginFederadoTest, APlainHttpProviderGetsNoCode) {
  // Null when the machine has no network address; the case with a real listening peer is then left
  // out and the two fixed authorities remain.
  const QHostAddress rede = EnderecoDaRede();
  std::unique_ptr<TServidorWebTeste> remoto;
  QStringList autoridades{"http://192.0.2.10:9", "http://login.exemplo.com.br"};
  if (!rede.isNull()) {
    remoto = std::make_unique<TServidorWebTeste>(rede);
    // This peer would answer with a token reply, so a code that did go out would be noticed in its
    // list of requests.
    remoto->Responde = [this](const TRequisicaoWeb&) { return TRespostaWeb{200, RespostaToken}; };
    autoridades.prepend(remoto->Base());
  }
  ProvedorDevolve(Token(ClaimsValidos()));
  for (const QString& autoridade : autoridades) {
    SCOPED_TRACE(autoridade.toStdString());
    TAzureFederatedAuth auth(kClientId, QStringLiteral("http://localhost:0/"), QStringLiteral("User.Read"), kTenant,
                             autoridade);
    try {
      auth.GetAccessToken(QStringLiteral("COD-1"));
      ADD_FAILURE() << "the code went out";
    } catch (const std::exception& e) {
      // The text is checked because a mere connection failure would also throw; only the HTTPS
      // refusal counts.
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8("não é HTTPS"))) << e.what();
    }
    EXPECT_FALSE(auth.Autenticado());
  }
  if (remoto) {
    EXPECT_TRUE(remoto->Recebidas.isEmpty());
  }
  // The fixture's own provider must see no request either.
  EXPECT_TRUE(provedor.Recebidas.isEmpty());
}

// Shows which claim gives the login. With both upn and email present, upn wins; a claim of blanks
// counts as absent.
TEST_F(LoginFederadoTest, TheLoginComesFromTheClaimsTheTokensCarryAndKeepsAccents) {
  struct Caso {
    const char* nome;
    QStringList remove;
    QJsonObject acrescenta;
    const char* login;  // nullptr: no user
  };
  const Caso casos[] = {
      {"all claims", {}, {}, "joao@revenda.com.br"},
      {"no ipaddr (v2.0 token)", {"ipaddr"}, {}, "joao@revenda.com.br"},
      {"no name", {"name"}, {}, "joao@revenda.com.br"},
      {"preferred_username only",
       {"unique_name", "ipaddr"},
       {{"preferred_username", "ana@revenda.com.br"}},
       "ana@revenda.com.br"},
      {"email only", {"unique_name", "ipaddr"}, {{"email", "rui@revenda.com.br"}}, "rui@revenda.com.br"},
      {"upn before email",
       {"unique_name"},
       {{"email", "x@outro.com"}, {"upn", "bia@revenda.com.br"}},
       "bia@revenda.com.br"},
      {"no account claim", {"unique_name"}, {}, nullptr},
      {"blank account claim", {"unique_name"}, {{"email", "  "}}, nullptr},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    QJsonObject c = ClaimsValidos();
    for (const QString& r : caso.remove) c.remove(r);
    // Added after the removals, so a case can take a claim out and put another in its place.
    for (auto it = caso.acrescenta.begin(); it != caso.acrescenta.end(); ++it) c.insert(it.key(), it.value());
    ProvedorDevolve(Token(c));
    auto auth = NovaTentativa();
    auth->GetAccessToken(QStringLiteral("C"));
    // Holds even without an account claim: the token itself is valid, and only the login stays
    // empty.
    EXPECT_TRUE(auth->Autenticado());
    auth->decodeJWTpart(QString());
    EXPECT_EQ(auth->Usuario().Login, caso.login ? QString::fromUtf8(caso.login) : QString());
    // The name is compared only where a user is expected and the case kept the name claim.
    if (caso.login && !caso.remove.contains("name")) {
      EXPECT_EQ(auth->Usuario().Nome, QStringLiteral("João Ação"));
    }
  }
}

TEST_F(LoginFederadoTest, WrongStateIsRefusedAndTheWaitEndsEmpty) {
  auto auth = NovaTentativa();
  // The refused code does not end the wait, so it runs to its limit; 300 ms keeps the test short.
  EXPECT_TRUE(EntraComCodigo(*auth, QStringLiteral("COD-3"), QStringLiteral("outro-estado"), 300).isEmpty());
  EXPECT_TRUE(QString::fromUtf8(Pagina).contains("Código de autorização não recebido. Você pode fechar essa página."));
  EXPECT_FALSE(auth->Escutando());
}

// A browser already open takes the address and the process we started ends at once: the wait
// goes on until the redirect brings the code.
TEST_F(LoginFederadoTest, TheWaitOutlivesABrowserThatHandedTheAddressOn) {
  auto auth = NovaTentativa();
  // Set after SetUp turned it on and before the launch in EntraComCodigo.
  navegador->SetAtivo(false);
  EXPECT_EQ(EntraComCodigo(*auth, QStringLiteral("COD-9")), QStringLiteral("COD-9"));
  EXPECT_TRUE(QString::fromUtf8(Pagina).contains("recebido."));
  EXPECT_FALSE(auth->Escutando());
}

// Requests go straight to the handler, with no socket or browser. A is stored and B replaces it; C
// has the wrong state and the last request has no code, so neither disturbs B.
TEST_F(LoginFederadoTest, SecondCodeReplacesTheFirstUntilTaken) {
  auto auth = NovaTentativa();
  const QByteArray estado = QUrl::toPercentEncoding(auth->State());
  EXPECT_TRUE(QString::fromUtf8(auth->TrataRequisicao("/?code=A&state=" + estado)).contains("recebido."));
  auth->TrataRequisicao("/?code=B&state=" + estado);
  auth->TrataRequisicao("/?code=C&state=errado");
  auth->TrataRequisicao("/?state=" + estado);
  EXPECT_EQ(auth->WaitForAuthorizationCode(1000), QStringLiteral("B"));
}

TEST_F(LoginFederadoTest, ListenerPortFromTheRedirectAddress) {
  for (const char* endereco : {"http://localhost/", "http://localhost:abc/"}) {
    SCOPED_TRACE(endereco);
    TAzureFederatedAuth auth(kClientId, QString::fromLatin1(endereco), QStringLiteral("User.Read"), kTenant);
    // Both a missing port and one that is not a number lead to 5001. Another program may hold that
    // port, so it is checked only when listening succeeded.
    if (auth.Escutando()) {
      EXPECT_EQ(auth.PortaEscuta(), 5001);
    }
    // With no authority argument the public Microsoft address is used, and the redirect address
    // appears exactly as given, without the fallback port.
    EXPECT_TRUE(auth.GetAuthorizationUrl().startsWith(
        "https://login.microsoftonline.com/tnt-9/oauth2/v2.0/"
        "authorize?client_id=cli-123&response_type=code&redirect_uri=" +
        QString::fromLatin1(endereco) + "&response_mode=query&scope=openid%20User.Read&state="));
  }
  // Every attempt draws its own state.
  TAzureFederatedAuth a(kClientId, "http://localhost:0/", "s", kTenant),
      b(kClientId, "http://localhost:0/", "s", kTenant);
  EXPECT_NE(a.State(), b.State());
}

TEST(Base64Url, PaddingByLength) {
  QByteArray b;
  EXPECT_FALSE(TValidadorTokenIdentidade::DecodificaBase64Url(QStringLiteral("abcde"), b));
  // Fourteen characters are three groups of four plus two, so two padding signs are implied; they
  // decode to ten bytes, two of them for the accented letter.
  ASSERT_TRUE(TValidadorTokenIdentidade::DecodificaBase64Url(QStringLiteral("eyJhIjoiw6cifQ"), b));
  EXPECT_EQ(QString::fromUtf8(b), QStringLiteral("{\"a\":\"ç\"}"));
  // Covers the two characters that differ from plain base64: "-" is 62 and "_" is 63, and with "8"
  // as 60 the bits give the bytes FB FF.
  ASSERT_TRUE(TValidadorTokenIdentidade::DecodificaBase64Url(QStringLiteral("-_8"), b));
  EXPECT_EQ(b, QByteArray("\xfb\xff", 2));
}

}  // namespace
