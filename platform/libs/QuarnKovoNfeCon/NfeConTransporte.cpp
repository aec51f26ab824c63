/*
 * Sends one SOAP envelope by HTTPS POST and can probe whether an address accepts a TLS connection,
 * both through libcurl. PostSoap and AlcancaEndereco share the one-time libcurl start and the TLS
 * settings, and each opens and frees its own handle. During a POST the reply is gathered piece by
 * piece into the TResultadoHttp that PostSoap returns, which then says whether the call was
 * answered, refused for size or failed. FalhaDaLeitura stands apart: it turns the outcome of a
 * bounded JSON read into a reply with a 9xxx status.
 */
#include "NfeConTransporte.h"

#include <curl/curl.h>

#include <QFile>
#include <QLoggingCategory>
#include <mutex>

Q_LOGGING_CATEGORY(lcNfeTransporte, "quarn.nfe.conector")

namespace nfecon {

namespace {

// Shared by PostSoap and AlcancaEndereco, so the global start runs once whichever is called first,
// even from two threads.
std::once_flag gCurl;

// Takes the reply as it arrives, up to the bound; past it the transfer is stopped (a short count
// makes libcurl end with a write error).
size_t Acumula(char* dados, size_t tam, size_t n, void* destino) {
  auto* r = static_cast<TResultadoHttp*>(destino);
  const size_t parte = tam * n;
  // Compares with the room left: with 16,777,000 bytes held, 216 remain, so a piece of 300 sets
  // Excedeu and is not appended.
  if (r->Excedeu || static_cast<qsizetype>(parte) > TamanhoMaximoResposta - r->Corpo.size()) {
    r->Excedeu = true;
    return 0;
  }
  r->Corpo.append(dados, static_cast<qsizetype>(parte));
  return parte;
}

// Seconds for the whole transfer: "90" gives 90, while an unset variable, "abc", "0" or "-5" gives
// 60.
long TempoLimite() {
  bool ok = false;
  const long v = qEnvironmentVariable("QUARN_NFE_TIMEOUT").toLong(&ok);
  return ok && v > 0 ? v : 60;
}

void ConfiguraTls(CURL* c, QByteArray& ca) {
  ca = QFile::encodeName(qEnvironmentVariable("QUARN_NFE_CAINFO"));
  if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // This is the lowest version accepted, not the only one: TLS 1.3 can still be agreed.
  curl_easy_setopt(c, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
}

}  // namespace

TResultadoHttp PostSoap(const QString& Url, const QString& Acao, const QByteArray& Envelope,
                        const QString& PathCertificado, const QString& PasswordCertificado) {
  std::call_once(gCurl, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  TResultadoHttp r;
  CURL* c = curl_easy_init();
  if (!c) {
    r.Erro = QStringLiteral("Não foi possível iniciar o cliente HTTP.");
    return r;
  }
  const QByteArray url = Url.toUtf8();
  const QByteArray cert = QFile::encodeName(PathCertificado);
  const QByteArray senha = PasswordCertificado.toUtf8();
  // SOAP 1.2 carries the action as a parameter of the content type, not in a SOAPAction header.
  const QByteArray tipo = "Content-Type: application/soap+xml; charset=utf-8; action=\"" + Acao.toUtf8() + "\"";
  QByteArray ca;
  curl_slist* cab = curl_slist_append(nullptr, tipo.constData());
  char erro[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // libcurl keeps only the pointer here, so Envelope must stay alive and unchanged until
  // curl_easy_perform returns.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, Envelope.constData());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(Envelope.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cab);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Acumula);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
  // Stops a reply whose announced length is over the bound; Acumula covers one that announces no
  // length.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(TamanhoMaximoResposta));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, TempoLimite());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  ConfiguraTls(c, ca);
  // A PKCS#12 file holds certificate and key together, so no separate key file is set. With an
  // empty path the call goes without a client certificate.
  if (!cert.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(c, CURLOPT_SSLCERT, cert.constData());
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, senha.constData());
  }
  qCInfo(lcNfeTransporte) << "POST" << Url << Acao << Envelope.size() << "bytes";
  const CURLcode rc = curl_easy_perform(c);
  // Tested before rc, because a stop by Acumula comes back as a plain write error. The partial
  // body is dropped.
  if (r.Excedeu || rc == CURLE_FILESIZE_EXCEEDED) {
    r.Excedeu = true;
    r.Corpo.clear();
    r.Erro = QStringLiteral("A resposta passa do limite de %1 bytes e foi recusada.").arg(TamanhoMaximoResposta);
    qCWarning(lcNfeTransporte) << "recusada" << Url << r.Erro;
  } else if (rc == CURLE_OK) {
    // Set for HTTP error codes too, such as a 500 carrying a SOAP fault; the caller judges
    // CodigoHttp and Corpo.
    r.Conectou = true;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.CodigoHttp);
    qCInfo(lcNfeTransporte) << "HTTP" << r.CodigoHttp << r.Corpo.size() << "bytes";
  } else {
    r.Erro = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(curl_easy_strerror(rc)),
                                           QString::fromUtf8(*erro ? erro : curl_easy_strerror(rc)));
    qCWarning(lcNfeTransporte) << "falha" << Url << r.Erro;
  }
  curl_slist_free_all(cab);
  curl_easy_cleanup(c);
  return r;
}

// Completa yields a reply with no values, since there is no failure to tell.
TRetorno FalhaDaLeitura(TLeituraHttp Leitura, const QString& Quem, const QUrl& Url, const QUrl& Desvio, int PrazoMs) {
  switch (Leitura) {
    case TLeituraHttp::Excedeu:
      return TRetorno::Falha(QStringLiteral("9300"),
                             QStringLiteral("Resposta do %1 acima do limite e recusada.").arg(Quem),
                             QStringLiteral("Mais de %1 bytes.").arg(TamanhoMaximoResposta));
    case TLeituraHttp::Esgotou:
      return TRetorno::Falha(QStringLiteral("9100"),
                             QStringLiteral("O %1 não respondeu dentro do prazo de %2 ms.").arg(Quem).arg(PrazoMs),
                             EnderecoPublicoHttp(Url));
    case TLeituraHttp::Desviou:
      return TRetorno::Falha(QStringLiteral("9100"),
                             QStringLiteral("O %1 redirecionou a chamada para outra origem.").arg(Quem),
                             TextoRedirecionamentoRecusado(Url, Desvio));
    case TLeituraHttp::Completa:
      break;
  }
  return TRetorno();
}

bool AlcancaEndereco(const QString& Url) {
  std::call_once(gCurl, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* c = curl_easy_init();
  if (!c) return false;
  const QByteArray url = Url.toUtf8();
  QByteArray ca;
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  // Ends after the connection and TLS handshake without sending a request, so no HTTP status is
  // checked.
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  ConfiguraTls(c, ca);
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  return rc == CURLE_OK;
}

}  // namespace nfecon
