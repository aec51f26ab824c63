#pragma once
// The HTTP client of the web-API calls: one synchronous request at a time over
// QNetworkAccessManager, waiting in a local event loop (user input is held back meanwhile).
//
// HTTPS is TLS 1.2 or later only; the server's certificate chain and host name are always
// verified (the server name goes in the handshake), against the system's certificate
// authorities plus those added with AddCACertificates. Only http and https URLs are accepted.
//
// Every request has a read time-out (60000 ms unless set), a deadline for the whole exchange
// (QUARN_HTTP_TIMEOUT seconds, 60 unless set: a peer that keeps sending a byte now and then holds
// it no longer) and a reply of at most MaxResponseSize bytes (its body, kept or written to
// Destino): a larger one is refused.
//
// A request that carries credentials (an Authorization, Proxy-Authorization or Cookie header, a
// user or password in the URL, or a body marked with SetCredentialsInBody) or that sends a body
// (POST, PUT, or any request with a body: what it posts goes to whoever it was meant for) follows
// redirects only within its own origin (scheme, host and port): a redirect elsewhere fails,
// naming both addresses, and nothing is sent there.
//
// Failures raise:
//   EIdHTTPProtocolException  the server answered 4xx or 5xx (ErrorCode, reply text in ErrorMessage)
//   EIdConnectTimeout         no connection within ConnectTimeout
//   EIdReadTimeout            no data for ReadTimeout while waiting for the reply, or the exchange
//                             not ended within TotalTimeout (or by the Deadline of the call)
//   EIdOSSLConnectError       TLS handshake failed (certificate refused, host name mismatch, ...)
//   EIdSocketError            any other network failure (refused, host not found, closed, ...)
//   EIdException              anything else (bad URL, too many redirects, a redirect of a request
//                             with credentials or a body to another origin, write failure, a reply
//                             above MaxResponseSize, ...)

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <memory>

#include "platform/rtl/SysUtils.h"

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;

class EIdException : public Exception {
 public:
  using Exception::Exception;
};

class EIdSocketError : public EIdException {
 public:
  // LastError: the network error number (QNetworkReply::NetworkError).
  EIdSocketError(QString message, int lastError) : EIdException(std::move(message)), m_lastError(lastError) {}
  int LastError() const { return m_lastError; }

 private:
  int m_lastError;
};

class EIdConnectTimeout : public EIdSocketError {
 public:
  using EIdSocketError::EIdSocketError;
};

class EIdReadTimeout : public EIdSocketError {
 public:
  using EIdSocketError::EIdSocketError;
};

class EIdOSSLConnectError : public EIdSocketError {
 public:
  using EIdSocketError::EIdSocketError;
};

class EIdHTTPProtocolException : public EIdException {
 public:
  // Message: the status line ("HTTP/1.1 404 Not Found"); ErrorMessage: the reply text.
  EIdHTTPProtocolException(QString message, int errorCode, QString errorMessage)
      : EIdException(std::move(message)), m_errorCode(errorCode), m_errorMessage(std::move(errorMessage)) {}
  int ErrorCode() const { return m_errorCode; }
  const QString& ErrorMessage() const { return m_errorMessage; }

 private:
  int m_errorCode;
  QString m_errorMessage;
};

class TCustomIdHTTP {
 public:
  using THeaders = QList<QPair<QString, QString>>;
  // The largest reply body taken (16 MiB, the XML layer's own cap): the web APIs answer far less.
  static constexpr qint64 MaxResponseSize = 16 * 1024 * 1024;
  // The read time-out of a client that sets none.
  static constexpr int ReadTimeoutPadrao = 60000;
  // The whole-exchange deadline when QUARN_HTTP_TIMEOUT is not set.
  static constexpr int TotalTimeoutPadrao = 60000;

  TCustomIdHTTP();
  ~TCustomIdHTTP();
  TCustomIdHTTP(const TCustomIdHTTP&) = delete;
  TCustomIdHTTP& operator=(const TCustomIdHTTP&) = delete;

  // ---- Request settings ----
  // Milliseconds to reach the server (name look-up, connection and TLS handshake), for each
  // server of a redirect chain; 0: no limit.
  int ConnectTimeout() const { return m_connectTimeout; }
  void SetConnectTimeout(int ms) { m_connectTimeout = ms; }
  // Milliseconds without any data while the request runs (default ReadTimeoutPadrao); 0: no limit.
  int ReadTimeout() const { return m_readTimeout; }
  void SetReadTimeout(int ms) { m_readTimeout = ms; }
  // Milliseconds the whole exchange may take, redirects and reading included (default: the
  // QUARN_HTTP_TIMEOUT setting, read when the client is made; TotalTimeoutPadrao without it);
  // 0: no limit.
  int TotalTimeout() const { return m_totalTimeout; }
  void SetTotalTimeout(int ms) { m_totalTimeout = ms; }
  // The moment a call made of several requests (a token, then the call itself) must be over by:
  // each request ends by then at the latest, and one started after it fails at once with the
  // time-out error naming TotalTimeout (the call's whole deadline). Forever unless set.
  const QDeadlineTimer& Deadline() const { return m_deadline; }
  void SetDeadline(const QDeadlineTimer& d) { m_deadline = d; }
  // The body holds a user, a password, a token or a code that grants one (a token request):
  // redirects stay within the origin, as with an Authorization header.
  bool CredentialsInBody() const { return m_credentialsInBody; }
  void SetCredentialsInBody(bool v) { m_credentialsInBody = v; }
  // Whether the next request to URL carries credentials (see above).
  bool CarriesCredentials(const QString& URL) const;
  // Redirects are followed (never from https to http; with credentials or a body only within the
  // origin) up to RedirectMaximum; when not handled the 3xx reply comes back as it is.
  bool HandleRedirects() const { return m_handleRedirects; }
  void SetHandleRedirects(bool v) { m_handleRedirects = v; }
  int RedirectMaximum() const { return m_redirectMaximum; }
  void SetRedirectMaximum(int n) { m_redirectMaximum = n; }
  // Content-Type of the body (not sent when empty; form posts set their own).
  const QString& ContentType() const { return m_contentType; }
  void SetContentType(const QString& t) { m_contentType = t; }
  const QString& Accept() const { return m_accept; }
  void SetAccept(const QString& a) { m_accept = a; }
  // Further request headers, sent in this order. Names and values with CR or LF are refused.
  THeaders& CustomHeaders() { return m_customHeaders; }
  const THeaders& CustomHeaders() const { return m_customHeaders; }

  // ---- Requests ----
  // Each returns the reply body, or writes it to Destino when one is given (then returning
  // nothing); a failure raises (see above) and leaves Destino with what was written so far.
  QByteArray Get(const QString& URL, QIODevice* Destino = nullptr);
  QByteArray Post(const QString& URL, const QByteArray& Corpo, QIODevice* Destino = nullptr);
  // The form must stay alive during the call; its own Content-Type (with the boundary) is sent.
  QByteArray Post(const QString& URL, QHttpMultiPart* Formulario, QIODevice* Destino = nullptr);
  QByteArray Put(const QString& URL, const QByteArray& Corpo, QIODevice* Destino = nullptr);
  QByteArray Delete(const QString& URL, const QByteArray& Corpo, QIODevice* Destino = nullptr);

  // ---- Last reply ----
  // Status of the last reply received; -1 before any or when the last request got none.
  int ResponseCode() const { return m_responseCode; }
  // "HTTP/1.1 200 OK"; empty when there was no reply.
  const QString& ResponseText() const { return m_responseText; }
  // A header of the last reply (empty when absent).
  QByteArray ResponseHeader(const QByteArray& name) const;
  // The charset of the last reply's Content-Type, lower case; empty when none was given.
  QString ResponseCharSet() const;

  // Closes the connections kept open for further requests.
  void Disconnect();

  // ---- Certificate authorities trusted besides the system's (process-wide) ----
  static void AddCACertificates(const QList<QSslCertificate>& certificados);
  static void ClearCACertificates();
  static QList<QSslCertificate> CACertificates();

 private:
  QByteArray DoRequest(const QByteArray& metodo, const QString& URL, const QByteArray* corpo,
                       QHttpMultiPart* formulario, QIODevice* destino);

  int m_connectTimeout = 10000;
  int m_readTimeout = ReadTimeoutPadrao;
  int m_totalTimeout;
  QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
  bool m_credentialsInBody = false;
  bool m_handleRedirects = true;
  int m_redirectMaximum = 15;
  QString m_contentType;
  QString m_accept;
  THeaders m_customHeaders;
  int m_responseCode = -1;
  QString m_responseText;
  QList<QPair<QByteArray, QByteArray>> m_responseHeaders;
  std::unique_ptr<QNetworkAccessManager> m_manager;
};
