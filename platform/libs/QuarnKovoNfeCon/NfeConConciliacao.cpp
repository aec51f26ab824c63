/*
 * Fetches the reconciliation list with a single blocking GET and checks it in stages, returning at
 * the first stage that fails. Status 9400 means nothing was sent, 9100 means no HTTP status or one
 * outside 200 to 299, and 9300 means a body of the wrong shape. A read that does not complete gets
 * its reply from FalhaDaLeitura.
 */
#include "NfeConConciliacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include "NfeConTransporte.h"
#include "platform/net/RespostaHttpLimitada.h"

namespace nfecon {

namespace {

// In seconds. An unset, non-numeric, zero or negative value falls back to 60: "abc" and "-5" both
// give 60, "90" gives 90.
int TempoLimiteConciliacao() {
  bool ok = false;
  const int v = qEnvironmentVariable("QUARN_NFE_TIMEOUT").toInt(&ok);
  return ok && v > 0 ? v : 60;
}

}  // namespace

TRetorno ConsultaConciliacao(const QString& UrlGetConciliacao, const QString& Chave, QString& Corpo) {
  // Cleared first, so that each early return leaves it empty.
  Corpo.clear();
  // The key is glued on with no separator, so the configured address must already end in its slash
  // or "chave=" part.
  const QUrl url(UrlGetConciliacao.trimmed() + QString::fromLatin1(QUrl::toPercentEncoding(Chave.trimmed())));
  const QString esquema = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (esquema != u"https" && esquema != u"http"))
    return TRetorno::Falha(QStringLiteral("9400"), QStringLiteral("Endereço do integrador inválido."),
                           UrlGetConciliacao);
  // Qt Network needs the application object to deliver the reply's events; without it the wait
  // could not end.
  if (!QCoreApplication::instance())
    return TRetorno::Falha(QStringLiteral("9400"), QStringLiteral("Falha ao montar a requisição."),
                           QStringLiteral("Sem laço de eventos no processo."));
  QNetworkRequest req(url);
  req.setTransferTimeout(TempoLimiteConciliacao() * 1000);
  req.setRawHeader("Accept", "application/json");
  const QString ca = qEnvironmentVariable("QUARN_NFE_CAINFO");
  if (esquema == u"https" && !ca.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Adds to the default authorities instead of replacing them, and only for this request.
    tls.addCaCertificates(ca, QSsl::Pem);
    req.setSslConfiguration(tls);
  }
  RedirecionaSoNaOrigem(req);
  QNetworkAccessManager rede;
  QNetworkReply* resp = rede.get(req);
  // The reply is taken as it arrives, up to the bound the authority's replies have too.
  QByteArray corpo;
  QUrl desvio;
  const int prazo = TempoLimiteConciliacao() * 1000;
  const TLeituraHttp leitura = LeRespostaHttpLimitada(resp, TamanhoMaximoResposta, corpo, prazo, &desvio);
  if (leitura == TLeituraHttp::Esgotou) resp->abort();
  if (leitura != TLeituraHttp::Completa) {
    delete resp;
    return FalhaDaLeitura(leitura, QStringLiteral("integrador"), url, desvio, prazo);
  }
  // Status and error text are taken from the reply before it is deleted.
  const int http = resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString erro = resp->errorString();
  delete resp;
  // A missing status attribute converts to 0, so 0 means no HTTP answer arrived.
  if (http == 0)
    return TRetorno::Falha(QStringLiteral("9100"), QStringLiteral("O integrador não respondeu."), erro);
  if (http < 200 || http >= 300)
    return TRetorno::Falha(QStringLiteral("9100"), QStringLiteral("O integrador respondeu HTTP %1.").arg(http),
                           QString::fromUtf8(corpo.left(2000)));
  QJsonParseError pe{};
  const QJsonDocument doc = QJsonDocument::fromJson(corpo, &pe);
  // An empty list passes; a missing one, or an object in its place, does not.
  if (pe.error != QJsonParseError::NoError || !doc.isObject() ||
      !doc.object().value(QLatin1String("RetornoIntegradorList")).isArray())
    return TRetorno::Falha(QStringLiteral("9300"), QStringLiteral("Resposta do integrador inválida."),
                           QString::fromUtf8(corpo.left(2000)));
  Corpo = QString::fromUtf8(corpo);
  TRetorno r;
  r.Define(QStringLiteral("NfeStatus"), QStringLiteral("0000"));
  r.Define(QStringLiteral("NfeMotivo"), QStringLiteral("Conciliação recebida do integrador."));
  return r;
}

}  // namespace nfecon
