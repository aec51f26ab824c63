#pragma once
// Internal helper of the maker's libraries that talk to web services (not part of any call
// interface): one synchronous HTTPS request with Qt Network. Only https addresses are accepted;
// the peer's certificate is verified against the process's default TLS configuration (the
// system's authorities and those the program added to it). The caller's thread waits in a local
// event loop, so a peer served by that same thread keeps answering. A reply body above
// ZbTamanhoMaximoRespostaHttps (16 MiB, the XML layer's own cap; the services answer far less) is
// refused, a redirect is followed only within the address's origin, and the whole exchange has a
// deadline (QUARN_HTTP_TIMEOUT seconds, 30 when not set). Internal linkage, like ZbComum.h.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <stdexcept>

#include "platform/net/RespostaHttpLimitada.h"

namespace {

constexpr qint64 ZbTamanhoMaximoRespostaHttps = 16 * 1024 * 1024;

struct ZbRespostaHttps {
  int Status = 0;
  QByteArray Corpo;
};

// Raises std::runtime_error on an address that is not https, on a transport failure (no
// connection, certificate refused, time-out), on a reply above the bound and on a redirect to
// another origin; an HTTP status of any value is returned.
[[maybe_unused]] ZbRespostaHttps ZbRequisicaoHttps(const QString& endereco, const QByteArray& metodo,
                                                   const QByteArray& tipoConteudo, const QByteArray& corpo,
                                                   int tempoLimiteMs = PrazoHttpMs(VariavelPrazoHttp, 30)) {
  const QUrl url(endereco);
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    throw std::runtime_error(QStringLiteral("O endereço [%1] não é HTTPS.").arg(endereco).toStdString());
  QNetworkAccessManager rede;
  QNetworkRequest req(url);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  req.setSslConfiguration(tls);
  req.setRawHeader("Accept-Charset", "UTF-8");
  if (!tipoConteudo.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, tipoConteudo);
  RedirecionaSoNaOrigem(req);
  QNetworkReply* resposta = rede.sendCustomRequest(req, metodo, corpo);
  QByteArray recebido;
  QUrl desvio;
  const TLeituraHttp leitura =
      LeRespostaHttpLimitada(resposta, ZbTamanhoMaximoRespostaHttps, recebido, tempoLimiteMs, &desvio);
  if (leitura == TLeituraHttp::Esgotou) resposta->abort();
  if (leitura != TLeituraHttp::Completa) {
    resposta->deleteLater();
    const QString publico = EnderecoPublicoHttp(url);
    throw std::runtime_error(
        (leitura == TLeituraHttp::Excedeu
             ? QStringLiteral("A resposta de [%1] passa do limite de %2 bytes e foi recusada.")
                   .arg(publico)
                   .arg(ZbTamanhoMaximoRespostaHttps)
         : leitura == TLeituraHttp::Esgotou
             ? QStringLiteral("Tempo esgotado na requisição a [%1] (%2 ms).").arg(publico).arg(tempoLimiteMs)
             : TextoRedirecionamentoRecusado(url, desvio))
            .toStdString());
  }
  ZbRespostaHttps r;
  r.Status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.Corpo = recebido;
  const QNetworkReply::NetworkError erro = resposta->error();
  const QString texto = resposta->errorString();
  resposta->deleteLater();
  if (r.Status == 0 && erro != QNetworkReply::NoError)
    throw std::runtime_error(QStringLiteral("Falha na requisição a [%1]: %2").arg(endereco, texto).toStdString());
  return r;
}

// Form fields URL-encoded in their order; empty values are left out.
[[maybe_unused]] QByteArray ZbFormularioHttps(const QList<QPair<QString, QString>>& campos) {
  QByteArray r;
  for (const auto& [nome, valor] : campos) {
    if (valor.isEmpty()) continue;
    if (!r.isEmpty()) r += '&';
    r += QUrl::toPercentEncoding(nome) + '=' + QUrl::toPercentEncoding(valor);
  }
  return r;
}

}  // namespace
