/*
 * Signs a user in through the browser with the OAuth 2.0 authorization code flow and PKCE, and
 * validates the ID token that comes back. The constructor draws the random values and starts a
 * local listener, RequestUserLogin opens the browser, and WaitForAuthorizationCode polls until the
 * listener's thread has stored the code. GetAccessToken then exchanges the code and keeps the
 * validated claims, from which decodeJWTpart reads the user, so the calls have to come in this
 * order. The code is the state shared by the two threads and is guarded by FTrava. Waiting ends
 * the listener, so an object serves one sign-in.
 */
#include "general/AzureFederatedAuth.h"

#include <openssl/rand.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <functional>

#include "general/ValidadorTokenIdentidade.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelHTTP.h"

Q_LOGGING_CATEGORY(lcLoginFederado, "quarn.general.loginfederado")

// The listener of the redirect: its own thread with a blocking accept loop, so it answers while
// the main thread waits without running its event loop.
class TEscutaRedirecionamento : public QThread {
 public:
  using TTratador = std::function<QByteArray(const QByteArray& alvo)>;

  // Returns only after the new thread has tried to bind the port, so Escutando and Porta can be
  // relied on right after construction.
  TEscutaRedirecionamento(quint16 porta, TTratador tratador) : FPorta(porta), FTratador(std::move(tratador)) {
    start();
    FPronto.acquire();
  }
  // The thread has to end before the members it uses are destroyed; destroying a QThread that
  // still runs aborts the program.
  ~TEscutaRedirecionamento() override { Para(); }

  // The loop sees the flag after at most about 100 ms when idle, or after the request being
  // answered. Calling it again does no harm, since waiting for a finished thread returns at once.
  void Para() {
    FParar = true;
    wait();
  }
  bool Escutando() const { return FEscutando && !FParar; }
  quint16 Porta() const { return FPortaAtiva; }

 protected:
  void run() override {
    // Created inside run so that the server and its sockets belong to the thread that uses them.
    QTcpServer servidor;
    // Binding to the loopback address limits the listener to connections from this machine.
    FEscutando = servidor.listen(QHostAddress::LocalHost, FPorta);
    FPortaAtiva = FEscutando ? servidor.serverPort() : 0;
    if (!FEscutando) qCWarning(lcLoginFederado) << "listener could not bind 127.0.0.1 port" << FPorta;
    // Must also happen when the bind failed, otherwise the constructor would wait forever.
    FPronto.release();
    if (!FEscutando) return;
    while (!FParar) {
      // The short timeout is what lets the loop look at FParar regularly.
      if (!servidor.waitForNewConnection(100)) continue;
      while (QTcpSocket* s = servidor.nextPendingConnection()) {
        Atende(*s);
        delete s;
      }
    }
    servidor.close();
  }

 private:
  void Atende(QTcpSocket& s) {
    QByteArray pedido;
    QDeadlineTimer prazo(3000);
    // Reading stops at the blank line that ends the headers, once 16384 bytes are reached, or
    // after 3 seconds, so a silent connection cannot hold the listener for good.
    while (!pedido.contains("\r\n\r\n") && pedido.size() < 16384 && !prazo.hasExpired()) {
      if (!s.waitForReadyRead(100)) {
        if (s.state() != QAbstractSocket::ConnectedState) break;
        continue;
      }
      pedido += s.readAll();
    }
    // From "GET /?code=abc HTTP/1.1" the second part, "/?code=abc", is the target. A line with
    // fewer parts is answered as "/".
    const QList<QByteArray> primeira = pedido.left(pedido.indexOf("\r\n")).split(' ');
    const QByteArray alvo = primeira.size() >= 2 ? primeira[1] : QByteArray("/");
    const QByteArray pagina = FTratador(alvo);
    QByteArray resposta = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n";
    resposta += "Content-Length: " + QByteArray::number(pagina.size()) + "\r\nConnection: close\r\n\r\n" + pagina;
    s.write(resposta);
    s.waitForBytesWritten(2000);
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(500);
  }

  quint16 FPorta;
  // Called on the listener's thread, so whatever it shares with other threads needs its own lock.
  TTratador FTratador;
  QSemaphore FPronto;
  std::atomic<bool> FParar{false};
  std::atomic<bool> FEscutando{false};
  std::atomic<quint16> FPortaAtiva{0};
};

namespace {

// A configured value (kept in URL form) as plain text, then form-encoded.
QByteArray CampoFormulario(const QString& nome, const QString& valor) {
  // Decoding first avoids a double encoding: "openid%20profile" becomes "openid profile" and then
  // "openid%20profile" again, where encoding it directly would give "openid%2520profile".
  const QString texto = QUrl::fromPercentEncoding(valor.toUtf8());
  return nome.toUtf8() + '=' + QUrl::toPercentEncoding(texto);
}

}  // namespace

QString TAzureFederatedAuth::Aleatorio(int bytes) {
  QByteArray b(bytes, '\0');
  // RAND_bytes reports success only with 1. Any other answer stops the sign-in, so no predictable
  // value is used.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), bytes) != 1)
    throw Exception(QStringLiteral("Não foi possível gerar um valor aleatório seguro."));
  return TValidadorTokenIdentidade::CodificaBase64Url(b);
}

TAzureFederatedAuth::TAzureFederatedAuth(const QString& ClientId, const QString& RedirectUri, const QString& Scope,
                                         const QString& TenantName, const QString& Autoridade)
    : FTenantName(TenantName), FClientId(ClientId), FRedirectUri(RedirectUri), FScope(Scope) {
  FState = Aleatorio(32);
  // 48 bytes become 64 Base64 characters, within the 43 to 128 that PKCE allows for a verifier.
  FCodeVerifier = Aleatorio(48);
  QString autoridade = Autoridade.isEmpty() ? AutoridadePadrao() : Autoridade;
  while (autoridade.endsWith(QLatin1Char('/'))) autoridade.chop(1);
  FAuthEndpoint = autoridade + QLatin1Char('/') + FTenantName + QStringLiteral("/oauth2/v2.0/authorize");
  FTokenEndpoint = autoridade + QLatin1Char('/') + FTenantName + QStringLiteral("/oauth2/v2.0/token");
  FKeysEndpoint = autoridade + QLatin1Char('/') + FTenantName + QStringLiteral("/discovery/v2.0/keys");
  FIssuer = autoridade + QLatin1Char('/') + FTenantName + QStringLiteral("/v2.0");

  const int porta = QUrl(FRedirectUri).port(-1);
  // Started after FState has been set, because a request may reach TrataRequisicao as soon as the
  // port is open. The port is the one in the redirect address, or PortaPadrao when the address
  // names none.
  FHTTPServer = std::make_unique<TEscutaRedirecionamento>(
      static_cast<quint16>(porta >= 0 && porta <= 65535 ? porta : PortaPadrao),
      [this](const QByteArray& alvo) { return TrataRequisicao(alvo); });
  FAutenticado = false;
}

// Ends the listener's thread explicitly while the members its handler uses still exist.
TAzureFederatedAuth::~TAzureFederatedAuth() { FHTTPServer.reset(); }

quint16 TAzureFederatedAuth::PortaEscuta() const { return FHTTPServer ? FHTTPServer->Porta() : 0; }

bool TAzureFederatedAuth::Escutando() const { return FHTTPServer && FHTTPServer->Escutando(); }

QString TAzureFederatedAuth::GetAuthorizationUrl() const {
  // An ID token is only issued for the "openid" scope.
  QString escopo = FScope;
  // The scope is kept in URL form, hence the encoded space: "profile" becomes "openid%20profile",
  // and an empty scope becomes "openid".
  if (!QUrl::fromPercentEncoding(escopo.toUtf8()).split(QLatin1Char(' ')).contains(QLatin1String("openid")))
    escopo = escopo.isEmpty() ? QStringLiteral("openid") : QStringLiteral("openid%20") + escopo;
  const QString desafio = TValidadorTokenIdentidade::CodificaBase64Url(
      QCryptographicHash::hash(FCodeVerifier.toLatin1(), QCryptographicHash::Sha256));
  // The values go in as they are, so client, redirect address and scope must already be in URL
  // form. All five are given in one arg call, since chained calls would take the "%20" of a value
  // for a place marker.
  return QStringLiteral("%1?client_id=%2&response_type=code&redirect_uri=%3&response_mode=query&scope=%4&state=%5")
             .arg(FAuthEndpoint, FClientId, FRedirectUri, escopo, FState) +
         QStringLiteral("&code_challenge=%1&code_challenge_method=S256").arg(desafio);
}

void TAzureFederatedAuth::RequestUserLogin() {
  Rec = ProgramaExterno().IniciaNavegadorApp(QStringLiteral("chrome.exe"), GetAuthorizationUrl());
  if (!Rec.OK()) qCWarning(lcLoginFederado) << "browser did not start, code" << Rec.Resultado;
}

// Runs on the listener's thread. A code is stored only when the state equals the one sent with the
// authorization address; other requests, such as one for "/favicon.ico", get the page saying that
// no code came and change nothing.
QByteArray TAzureFederatedAuth::TrataRequisicao(const QByteArray& Alvo) {
  const qsizetype inicio = Alvo.indexOf('?');
  const QString consulta = inicio >= 0 ? QString::fromUtf8(Alvo.mid(inicio + 1)) : QString();
  const QUrlQuery parametros(consulta);
  QString mensagem = QStringLiteral("Código de autorização não recebido. Você pode fechar essa página.");
  const QString codigo = parametros.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
  if (consulta.contains(QLatin1String("code")) && !codigo.isEmpty() &&
      parametros.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == FState) {
    QMutexLocker trava(&FTrava);
    FAuthCode = codigo;
    mensagem = QStringLiteral("Código de autorização recebido. Você pode fechar essa página.");
  }
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quarn Kovo</title></head>"
             "<body onload=\"setTimeout(function(){window.close();},5000);\"><p>%1</p></body></html>")
      .arg(mensagem)
      .toUtf8();
}

// Returns the code, or an empty text when the time runs out or the listener never got its port; in
// the latter case it does not wait at all.
QString TAzureFederatedAuth::WaitForAuthorizationCode(int msLimite) {
  QString codigo;
  QDeadlineTimer prazo(msLimite);
  while (Escutando()) {
    {
      QMutexLocker trava(&FTrava);
      codigo = FAuthCode;
    }
    if (!codigo.isEmpty()) break;
    if (prazo.hasExpired()) {
      qCWarning(lcLoginFederado) << "no authorization code within" << msLimite << "ms";
      break;
    }
    // The launched process says nothing: a browser that hands the address to a window already
    // open ends at once, while the user is still signing in there.
    QThread::msleep(100);
  }
  // Done whatever the outcome, so a later redirect finds no listener and another wait returns
  // empty at once.
  if (FHTTPServer) FHTTPServer->Para();
  Rec.Processo = 0;  // the browser itself stays open
  return codigo;
}

// Exchanges the code for the tokens and returns the access token. The claims are cleared first, so
// a failure on the way leaves none from an earlier sign-in behind.
QString TAzureFederatedAuth::GetAccessToken(const QString& AuthCode) {
  FClaimsIdentidade = QJsonObject();
  // The code and its verifier are the user's credential: only over HTTPS to a remote provider.
  ExigeEnderecoParaCredenciais(FTokenEndpoint);
  // The redirect address has to repeat the one used for the authorization, and the verifier is the
  // text whose hash was sent there as the challenge; the provider refuses the code if either
  // differs.
  const QByteArray corpo =
      CampoFormulario(QStringLiteral("client_id"), FClientId) + '&' + CampoFormulario(QStringLiteral("scope"), FScope) +
      '&' + CampoFormulario(QStringLiteral("code"), AuthCode) + '&' +
      CampoFormulario(QStringLiteral("redirect_uri"), FRedirectUri) + '&' + "grant_type=authorization_code&" +
      CampoFormulario(QStringLiteral("code_verifier"), FCodeVerifier);
  QString resposta;
  ExecutaRequisicaoHTTP(FTokenEndpoint, QStringLiteral("POST"), QString::fromLatin1(corpo), true,
                        QStringLiteral("application/x-www-form-urlencoded"), nullptr, resposta, true);
  const QJsonDocument doc = QJsonDocument::fromJson(resposta.toUtf8());
  const QString acesso = doc.object().value(QLatin1String("access_token")).toString();
  const QString identidade = doc.object().value(QLatin1String("id_token")).toString();
  if (!doc.isObject() || acesso.isEmpty())
    throw ETokenInvalido(QStringLiteral("A resposta do provedor de identidade não trouxe o token de acesso."));
  if (identidade.isEmpty())
    throw ETokenInvalido(QStringLiteral("A resposta do provedor de identidade não trouxe o token de identidade."));

  QString chaves;
  ExecutaRequisicaoHTTP(FKeysEndpoint, QStringLiteral("GET"), QString(), true, QStringLiteral("application/json"),
                        nullptr, chaves);
  // The client identifier is decoded from its URL form because the token carries it as plain text.
  TValidadorTokenIdentidade validador(FIssuer, QUrl::fromPercentEncoding(FClientId.toUtf8()));
  validador.DefineChaves(chaves);
  FClaimsIdentidade = validador.Valida(identidade);
  // Reached only when the validation returned without an exception.
  FAutenticado = true;
  return acesso;
}

// Ignores its argument and works on the claims kept by GetAccessToken. Without them it returns an
// empty text and leaves a blank user.
QString TAzureFederatedAuth::decodeJWTpart(const QString& /*base64*/) {
  FUsuario = TUsuarioAutenticado();
  if (FClaimsIdentidade.isEmpty()) return QString();
  // The login: the first of the claims that name the account. The v1.0 tokens carry
  // "unique_name"; the v2.0 ID tokens carry "preferred_username" and, with the matching scopes,
  // "upn" and "email". "name" and "ipaddr" are kept when present: the v2.0 tokens need not carry
  // them, so they are not required.
  for (const char* claim : {"unique_name", "upn", "preferred_username", "email"}) {
    // A claim that is missing, blank or not a text is passed over: without "unique_name" and with
    // a blank "upn", the login comes from "preferred_username".
    const QJsonValue v = FClaimsIdentidade.value(QLatin1String(claim));
    if (v.isString() && !v.toString().trimmed().isEmpty()) {
      FUsuario.Login = v.toString().trimmed();
      break;
    }
  }
  // Address and name are filled only along with a login, so the user is never left with those
  // details alone.
  if (!FUsuario.Login.isEmpty()) {
    FUsuario.IP = FClaimsIdentidade.value(QLatin1String("ipaddr")).toString();
    FUsuario.Nome = FClaimsIdentidade.value(QLatin1String("name")).toString();
  }
  return QString::fromUtf8(QJsonDocument(FClaimsIdentidade).toJson(QJsonDocument::Compact));
}
