/*
 * Runs one HTTP exchange at a time and turns its outcome into a body or an exception. The public
 * request methods only choose verb and body; DoRequest validates the settings, builds the request,
 * waits in a local event loop and then sorts out how it ended. Signal handlers and timers record
 * the reason for an abort in local flags, which are read after the loop. Status, status line and
 * headers stay in the object until the next request clears them. The added certificate authorities
 * are shared by the whole process under a mutex, while the network manager belongs to each client
 * and is made on first use.
 */
#include "util/CustomIdHTTP.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringConverter>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>

#include "platform/net/RespostaHttpLimitada.h"

// The threshold is info, so the qCDebug lines of DoRequest appear only when a logging rule enables
// them.
Q_LOGGING_CATEGORY(lcHTTP, "quarn.util.http", QtInfoMsg)

namespace {

// Certificate authorities added by the program, and the whole trusted list built from them.
struct TAutoridades {
  // Held for every access to the two lists, since clients on several threads share them.
  QMutex Trava;
  QList<QSslCertificate> Adicionadas;
  QList<QSslCertificate> Todas;  // system + added; empty while nothing was added
};

// A function-local static is built on first use, so it is ready even when called during the
// start-up of other globals.
TAutoridades& Autoridades() {
  static TAutoridades a;
  return a;
}

// Called for each request, so authorities added or cleared meanwhile count from the next request
// on.
QSslConfiguration ConfiguracaoTLS() {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setProtocol(QSsl::TlsV1_2OrLater);
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  TAutoridades& a = Autoridades();
  QMutexLocker trava(&a.Trava);
  if (!a.Adicionadas.isEmpty()) {
    // setCaCertificates replaces the whole list, so the system's authorities must be in it too.
    // The joined list is kept, to avoid reading the system store on each request.
    if (a.Todas.isEmpty()) a.Todas = QSslConfiguration::systemCaCertificates() + a.Adicionadas;
    conf.setCaCertificates(a.Todas);
  }
  return conf;
}

// The URL as it may appear in messages and logs: no user, password or query.
QString UrlPublica(const QUrl& url) { return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery); }

// A line break inside a header value would end that header and let the rest pass as another one.
bool CabecalhoValido(const QString& texto) {
  return !texto.contains(QLatin1Char('\r')) && !texto.contains(QLatin1Char('\n')) && !texto.contains(QChar(0));
}

// For text/xml; Charset="ISO-8859-1" the result is iso-8859-1: the name is matched in lower case,
// 8 is the length of "charset=", and one pair of quotes is taken off.
QString CharSetDe(const QByteArray& contentType) {
  for (const QByteArray& parte : contentType.split(';')) {
    const QByteArray p = parte.trimmed();
    if (p.toLower().startsWith("charset=")) {
      QByteArray v = p.mid(8).trimmed();
      if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
      return QString::fromLatin1(v).toLower();
    }
  }
  return QString();
}

// A charset that is missing or that Qt cannot decode falls back to UTF-8, so an error text is
// still produced.
QString Decodifica(const QByteArray& dados, const QString& charset) {
  if (!charset.isEmpty()) {
    QStringDecoder decodificador(charset.toLatin1().constData());
    if (decodificador.isValid()) return decodificador.decode(dados);
  }
  return QString::fromUtf8(dados);
}

}  // namespace

// The default is handed over in seconds: 60000 / 1000 = 60.
TCustomIdHTTP::TCustomIdHTTP() : m_totalTimeout(PrazoHttpMs(VariavelPrazoHttp, TotalTimeoutPadrao / 1000)) {}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the full type to delete it.
TCustomIdHTTP::~TCustomIdHTTP() = default;

QByteArray TCustomIdHTTP::Get(const QString& URL, QIODevice* Destino) {
  return DoRequest("GET", URL, nullptr, nullptr, Destino);
}

QByteArray TCustomIdHTTP::Post(const QString& URL, const QByteArray& Corpo, QIODevice* Destino) {
  return DoRequest("POST", URL, &Corpo, nullptr, Destino);
}

// Without this check a null form would go on to DoRequest as a POST with an empty body.
QByteArray TCustomIdHTTP::Post(const QString& URL, QHttpMultiPart* Formulario, QIODevice* Destino) {
  if (!Formulario) throw EIdException(QStringLiteral("Formulário HTTP não informado"));
  return DoRequest("POST", URL, nullptr, Formulario, Destino);
}

QByteArray TCustomIdHTTP::Put(const QString& URL, const QByteArray& Corpo, QIODevice* Destino) {
  return DoRequest("PUT", URL, &Corpo, nullptr, Destino);
}

QByteArray TCustomIdHTTP::Delete(const QString& URL, const QByteArray& Corpo, QIODevice* Destino) {
  return DoRequest("DELETE", URL, &Corpo, nullptr, Destino);
}

// The first header with that name counts, whatever its case.
QByteArray TCustomIdHTTP::ResponseHeader(const QByteArray& name) const {
  for (const auto& [nome, valor] : m_responseHeaders)
    if (nome.compare(name, Qt::CaseInsensitive) == 0) return valor;
  return QByteArray();
}

// Answers from the settings as they are now, so headers and the body mark must be set before
// asking. Header names are trimmed first, so " cookie " counts as well.
bool TCustomIdHTTP::CarriesCredentials(const QString& URL) const {
  if (m_credentialsInBody) return true;
  const QUrl url(URL.trimmed());
  if (!url.userName().isEmpty() || !url.password().isEmpty()) return true;
  for (const auto& par : m_customHeaders) {
    const QString nome = par.first.trimmed();
    for (const char* credencial : {"Authorization", "Proxy-Authorization", "Cookie"})
      if (nome.compare(QLatin1String(credencial), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString TCustomIdHTTP::ResponseCharSet() const { return CharSetDe(ResponseHeader("Content-Type")); }

// The next request makes a new manager. Not to be called while a request is waiting, because the
// running reply belongs to this manager.
void TCustomIdHTTP::Disconnect() { m_manager.reset(); }

void TCustomIdHTTP::AddCACertificates(const QList<QSslCertificate>& certificados) {
  TAutoridades& a = Autoridades();
  QMutexLocker trava(&a.Trava);
  a.Adicionadas += certificados;
  // Emptying the joined list makes ConfiguracaoTLS rebuild it; otherwise the new certificates
  // would be ignored once the list had been built.
  a.Todas.clear();
}

void TCustomIdHTTP::ClearCACertificates() {
  TAutoridades& a = Autoridades();
  QMutexLocker trava(&a.Trava);
  a.Adicionadas.clear();
  a.Todas.clear();
}

QList<QSslCertificate> TCustomIdHTTP::CACertificates() {
  TAutoridades& a = Autoridades();
  QMutexLocker trava(&a.Trava);
  return a.Adicionadas;
}

// corpo and formulario are alternatives, and both are null for GET. Each failure leaves by an
// exception, so a normal return means that the exchange ended without an error and with no status
// of 400 or above.
QByteArray TCustomIdHTTP::DoRequest(const QByteArray& metodo, const QString& URL, const QByteArray* corpo,
                                    QHttpMultiPart* formulario, QIODevice* destino) {
  // Cleared before the first check, so a request refused early shows -1 and not the previous
  // reply's status.
  m_responseCode = -1;
  m_responseText.clear();
  m_responseHeaders.clear();

  if (!QCoreApplication::instance())
    throw EIdException(QStringLiteral("Requisição HTTP sem o objeto de aplicação do Qt"));
  // Strict parsing refuses a malformed URL, such as one with a raw space, where the tolerant mode
  // would repair it.
  const QUrl url(URL.trimmed(), QUrl::StrictMode);
  const QString esquema = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty())
    throw EIdException(QStringLiteral("URL inválida: %1").arg(UrlPublica(url)));
  if (esquema != QLatin1String("http") && esquema != QLatin1String("https"))
    throw EIdException(QStringLiteral("Protocolo não suportado na URL %1").arg(UrlPublica(url)));

  QNetworkRequest req(url);
  // A Content-Type set here for a form would lack the boundary that separates its parts.
  if (!m_contentType.isEmpty() && !formulario) {
    if (!CabecalhoValido(m_contentType)) throw EIdException(QStringLiteral("Content-Type inválido"));
    req.setRawHeader("Content-Type", m_contentType.toUtf8());
  }
  if (!m_accept.isEmpty()) {
    if (!CabecalhoValido(m_accept)) throw EIdException(QStringLiteral("Accept inválido"));
    req.setRawHeader("Accept", m_accept.toUtf8());
  }
  // setRawHeader replaces a header of the same name, so an Accept in this list wins over m_accept,
  // and the last of two equal names is the one sent.
  for (const auto& [nome, valor] : m_customHeaders) {
    // The value is left out of the message: it may be a credential.
    if (nome.trimmed().isEmpty() || !CabecalhoValido(nome) || nome.contains(QLatin1Char(':')) ||
        !CabecalhoValido(valor))
      throw EIdException(QStringLiteral("Cabeçalho HTTP inválido: %1").arg(nome.simplified()));
    req.setRawHeader(nome.toUtf8(), valor.toUtf8());
  }
  req.setSslConfiguration(ConfiguracaoTLS());
  // A user, password or token stays with its origin, and so does a body (a post of a customer's
  // data is meant for the server it was posted to): each redirect of such a request is checked
  // before it is followed, and nothing is sent elsewhere.
  const bool comCorpo =
      formulario || metodo == "POST" || metodo == "PUT" || (corpo && !corpo->isEmpty());
  // A GET with a Cookie header gives true; a DELETE with an empty body and no credentials gives
  // false. The redirected handler below reads the same flag.
  const bool soNaOrigem = comCorpo || CarriesCredentials(URL);
  if (!m_handleRedirects)
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  else if (soNaOrigem)
    RedirecionaSoNaOrigem(req);
  else
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  req.setMaximumRedirectsAllowed(m_redirectMaximum);
  req.setTransferTimeout(m_readTimeout > 0 ? m_readTimeout : 0);

  // The exchange's own deadline, shortened to what is left of the call's.
  const auto textoPrazo = [&] {
    return QStringLiteral("Tempo limite da requisição esgotado (%1 ms) com %2").arg(m_totalTimeout).arg(UrlPublica(url));
  };
  // -1 stands for no limit. With a total of 60000 and 12000 left until the deadline, prazoMs is
  // 12000; with a total of 0 and no deadline it stays -1 and the timer is not started.
  qint64 prazoMs = m_totalTimeout > 0 ? m_totalTimeout : -1;
  if (!m_deadline.isForever()) {
    const qint64 resta = m_deadline.remainingTime();
    if (resta <= 0) throw EIdReadTimeout(textoPrazo(), QNetworkReply::TimeoutError);
    if (prazoMs < 0 || resta < prazoMs) prazoMs = resta;
  }

  // Kept between requests so that open connections can be reused.
  if (!m_manager) m_manager = std::make_unique<QNetworkAccessManager>();
  qCDebug(lcHTTP).noquote() << QString::fromLatin1(metodo) << UrlPublica(url);

  const QByteArray vazio;
  std::unique_ptr<QNetworkReply> reply;
  // DELETE falls to sendCustomRequest, since deleteResource cannot send a body.
  if (formulario)
    reply.reset(metodo == "PUT" ? m_manager->put(req, formulario) : m_manager->post(req, formulario));
  else if (metodo == "GET")
    reply.reset(m_manager->get(req));
  else if (metodo == "POST")
    reply.reset(m_manager->post(req, corpo ? *corpo : vazio));
  else if (metodo == "PUT")
    reply.reset(m_manager->put(req, corpo ? *corpo : vazio));
  else
    reply.reset(m_manager->sendCustomRequest(req, metodo, corpo ? *corpo : vazio));

  QByteArray recebido;  // body kept in memory (all of it without destino; otherwise non-2xx replies)
  qint64 total = 0;     // body bytes received, kept or written
  // These flags tell this routine's own aborts apart, which the reply's error code alone could not
  // do.
  bool excedeu = false;
  bool esgotou = false;
  bool prazoEsgotado = false;
  QUrl desvio;  // a redirect to another origin, refused
  bool falhaGravacao = false;
  QString erroGravacao;
  QList<QSslError> errosTLS;

  // Runs on each readyRead and once more after the loop. Bytes are counted before they are stored:
  // 16777216 are accepted, one more aborts the reply.
  auto recebe = [&] {
    const QByteArray parte = reply->readAll();
    if (parte.isEmpty() || falhaGravacao || excedeu) return;
    total += parte.size();
    if (total > MaxResponseSize) {
      excedeu = true;
      reply->abort();
      return;
    }
    // Only 2xx data goes straight to destino. An error body stays in memory, where it becomes the
    // exception's text instead of ending up in the caller's file.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (destino && status >= 200 && status < 300) {
      if (destino->write(parte) != parte.size()) {
        falhaGravacao = true;
        erroGravacao = destino->errorString();
        reply->abort();
      }
    } else {
      recebido += parte;
    }
  };

  // Context object of all the connections below. It is declared after reply and the flags, so it
  // is destroyed first and no handler can run on locals that are gone.
  QEventLoop espera;
  QTimer prazo;  // the whole exchange
  prazo.setSingleShot(true);
  QObject::connect(&prazo, &QTimer::timeout, &espera, [&] {
    prazoEsgotado = true;
    reply->abort();
  });
  // Limits the connection phase only; a slow reply is left to the transfer time-out and to prazo.
  QTimer relogio;
  relogio.setSingleShot(true);
  QObject::connect(&relogio, &QTimer::timeout, &espera, [&] {
    esgotou = true;
    reply->abort();
  });
  // Plain http has no handshake signal, so requestSent stops the clock there; with https,
  // encrypted does so earlier.
  auto conectou = [&] { relogio.stop(); };
  QObject::connect(reply.get(), &QNetworkReply::encrypted, &espera, conectou);
  QObject::connect(reply.get(), &QNetworkReply::requestSent, &espera, conectou);
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &espera, [&] {
    relogio.stop();
    // A reply that announces more than the bound is refused before its body is read.
    bool ok = false;
    // Without a Content-Length ok is false, and the count in recebe is what enforces the bound.
    const qint64 anunciado = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && anunciado > MaxResponseSize && !excedeu) {
      excedeu = true;
      reply->abort();
    }
  });
  // Here destino is the redirect's URL and hides the device of the same name. The comparison is
  // with the first URL, not with the previous hop, and desvio is made absolute for the message.
  QObject::connect(reply.get(), &QNetworkReply::redirected, &espera, [&](const QUrl& destino) {
    if (soNaOrigem && !SegueRedirecionamentoNaOrigem(reply.get(), url, destino)) {
      desvio = url.resolved(destino);
      reply->abort();
      return;
    }
    // The redirect may lead to a new server, which gets the full connection time again.
    if (m_connectTimeout > 0) relogio.start(m_connectTimeout);
  });
  // The errors are only noted for the message. Nothing tells the reply to ignore them, so the
  // handshake still fails.
  QObject::connect(reply.get(), &QNetworkReply::sslErrors, &espera,
                   [&](const QList<QSslError>& erros) { errosTLS = erros; });
  QObject::connect(reply.get(), &QIODevice::readyRead, &espera, recebe);
  QObject::connect(reply.get(), &QNetworkReply::finished, &espera, &QEventLoop::quit);
  if (m_connectTimeout > 0) relogio.start(m_connectTimeout);
  if (prazoMs > 0) prazo.start(std::chrono::milliseconds(prazoMs));
  // A reply that has already finished would not emit finished again, and the loop would have
  // nothing to end it.
  if (!reply->isFinished()) espera.exec(QEventLoop::ExcludeUserInputEvents);
  relogio.stop();
  prazo.stop();
  // Takes in whatever arrived without a readyRead of its own, before the flags are examined.
  recebe();

  const QVariant atributoStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = atributoStatus.isValid() ? atributoStatus.toInt() : -1;
  // Filled in before the throws below, so a caller that catches one can still read status and
  // headers; the decoding of the error text needs the headers as well. trimmed removes the blank
  // left by an empty reason phrase, giving "HTTP/2 200".
  if (atributoStatus.isValid()) {
    m_responseCode = status;
    const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    m_responseText = QStringLiteral("%1 %2 %3")
                         .arg(http2 ? QStringLiteral("HTTP/2") : QStringLiteral("HTTP/1.1"))
                         .arg(status)
                         .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                         .trimmed();
    m_responseHeaders = reply->rawHeaderPairs();
  }
  qCDebug(lcHTTP).noquote() << QString::fromLatin1(metodo) << UrlPublica(url) << "->" << status;

  const QString onde = UrlPublica(url);
  // The routine's own aborts come first. Each also leaves a cancelled reply, which the general
  // error checks further down would report as a read time-out.
  if (falhaGravacao) throw EIdException(QStringLiteral("Falha ao gravar a resposta de %1: %2").arg(onde, erroGravacao));
  if (excedeu)
    throw EIdException(
        QStringLiteral("A resposta de %1 passa do limite de %2 bytes e foi recusada.").arg(onde).arg(MaxResponseSize));
  if (!desvio.isEmpty()) throw EIdException(TextoRedirecionamentoRecusado(url, desvio));
  if (prazoEsgotado) throw EIdReadTimeout(textoPrazo(), QNetworkReply::TimeoutError);
  if (esgotou)
    throw EIdConnectTimeout(QStringLiteral("Tempo de conexão esgotado (%1 ms) com %2").arg(m_connectTimeout).arg(onde),
                            QNetworkReply::TimeoutError);
  // Has to precede the check of reply->error(): Qt reports a 404 as an error too, and the server's
  // text would be lost.
  if (status >= 400) throw EIdHTTPProtocolException(m_responseText, status, Decodifica(recebido, ResponseCharSet()));

  const QNetworkReply::NetworkError erro = reply->error();
  if (erro != QNetworkReply::NoError) {
    const QString texto = reply->errorString();
    if (erro == QNetworkReply::SslHandshakeFailedError) {
      // The certificate errors say more than the general text, which is used only when none were
      // noted.
      QStringList motivos;
      for (const QSslError& e : errosTLS) motivos << e.errorString();
      throw EIdOSSLConnectError(QStringLiteral("Conexão segura recusada com %1: %2")
                                    .arg(onde, motivos.isEmpty() ? texto : motivos.join(QStringLiteral("; "))),
                                erro);
    }
    // The transfer time-out of the request (ReadTimeout) cancels the reply; the cancellations of
    // this routine itself were handled above.
    if (erro == QNetworkReply::TimeoutError || (erro == QNetworkReply::OperationCanceledError && m_readTimeout > 0))
      throw EIdReadTimeout(QStringLiteral("Tempo de leitura esgotado (%1 ms) com %2").arg(m_readTimeout).arg(onde),
                           erro);
    // Handshake, time-out and cancellation codes also lie below ContentAccessDenied, so their
    // branches must stay above this one.
    if (erro < QNetworkReply::ContentAccessDenied)  // connection and proxy failures
      throw EIdSocketError(QStringLiteral("Falha na conexão com %1: %2").arg(onde, texto), erro);
    throw EIdException(QStringLiteral("Falha na requisição a %1: %2").arg(onde, texto));
  }

  if (destino) {
    // At this point recebido holds only a reply outside 2xx and below 400, such as a 302 with
    // redirects not handled; its body reaches destino here.
    if (!recebido.isEmpty() && destino->write(recebido) != recebido.size())
      throw EIdException(QStringLiteral("Falha ao gravar a resposta de %1: %2").arg(onde, destino->errorString()));
    return QByteArray();
  }
  return recebido;
}
