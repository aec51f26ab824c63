#include "platform/libs/ZbICarros01/ZbICarros01.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "platform/libs/ZbGeral01/ZbComum.h"
#include "platform/net/RespostaHttpLimitada.h"

namespace {

QString EnderecoICarros() {
  QString e = qEnvironmentVariable("QUARN_ICARROS_URL").trimmed();
  while (e.endsWith(u'/')) e.chop(1);
  return e;
}

// The largest reply taken from the service (real ones are far smaller): one past it is refused.
constexpr qint64 kTamanhoMaximoRespostaICarros = 16 * 1024 * 1024;

// The service gets the dealer's user and password (service 1): only an https address, or plain
// http to this machine itself (a loopback address, "localhost"), may be asked.
bool EnderecoSeguroICarros(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString esquema = url.scheme().toLower();
  if (esquema == QLatin1String("https")) return true;
  if (esquema != QLatin1String("http")) return false;
  if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress ip(url.host());
  return !ip.isNull() && ip.isLoopback();
}

QString ExecutaICarros(int servico, const QString& corpo) {
  const QString endereco = EnderecoICarros();
  if (endereco.isEmpty())
    throw std::runtime_error("Endereço do serviço de classificados não configurado (QUARN_ICARROS_URL).");
  const QUrl url(endereco + QStringLiteral("/servicos/") + QString::number(servico));
  if (!EnderecoSeguroICarros(url))
    throw std::runtime_error(QStringLiteral("O endereço do serviço de classificados [%1] não é HTTPS e foi recusado.")
                                 .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery))
                                 .toStdString());
  // The whole call's deadline and, half of it, the longest silence of the service (30 s of 60).
  const int prazo = PrazoHttpMs(VariavelPrazoHttp, 60);
  const int silencio = std::max(1, prazo / 2);
  QNetworkAccessManager rede;
  QNetworkRequest pedido(url);
  pedido.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  pedido.setTransferTimeout(silencio);
  // The dealer's user and password stay with the service's origin.
  RedirecionaSoNaOrigem(pedido);
  QNetworkReply* resposta = rede.post(pedido, corpo.toUtf8());
  QByteArray texto;
  QUrl desvio;
  const TLeituraHttp leitura = LeRespostaHttpLimitada(resposta, kTamanhoMaximoRespostaICarros, texto, prazo, &desvio);
  if (leitura == TLeituraHttp::Esgotou) resposta->abort();
  const int status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString falha = resposta->errorString();
  const QNetworkReply::NetworkError erro = resposta->error();
  const bool erroRede = erro != QNetworkReply::NoError && status == 0;
  // The silence time-out cancels the reply: its own failure, not Qt's "Operation canceled".
  const bool calou = leitura == TLeituraHttp::Completa &&
                     (erro == QNetworkReply::OperationCanceledError || erro == QNetworkReply::TimeoutError);
  resposta->deleteLater();
  if (leitura == TLeituraHttp::Excedeu)
    throw std::runtime_error(QStringLiteral("Resposta do serviço de classificados acima de %1 bytes e recusada.")
                                 .arg(kTamanhoMaximoRespostaICarros)
                                 .toStdString());
  if (leitura == TLeituraHttp::Esgotou)
    throw std::runtime_error(
        QStringLiteral("O serviço de classificados não respondeu em %1 ms.").arg(prazo).toStdString());
  if (leitura == TLeituraHttp::Desviou)
    throw std::runtime_error(TextoRedirecionamentoRecusado(url, desvio).toStdString());
  if (calou)
    throw std::runtime_error(
        QStringLiteral("O serviço de classificados ficou %1 ms sem responder.").arg(silencio).toStdString());
  if (erroRede) throw std::runtime_error(falha.toStdString());
  if (status >= 400)
    throw std::runtime_error(
        (texto.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : QString::fromUtf8(texto)).toStdString());
  if (!QJsonDocument::fromJson(texto).isObject())
    throw std::runtime_error("Resposta do serviço de classificados inválida.");
  return QString::fromUtf8(texto);
}

}  // namespace

extern "C" {

bool DLL_Inicializa_iCarros(void) { return !EnderecoICarros().isEmpty(); }

void DLL_Finaliza_iCarros(void) {}

const char16_t* DLL_UltimoErro_iCarros(void) { return ZbDevolveTexto(ZbErro()); }

const char16_t* DLL_ExecutaServico_iCarros(int32_t Servico, const char16_t* Corpo) {
  return ZbChamada<const char16_t*>(nullptr, [&]() -> const char16_t* {
    return ZbDevolveTexto(ExecutaICarros(Servico, ZbTexto(Corpo)));
  });
}

}  // extern "C"
