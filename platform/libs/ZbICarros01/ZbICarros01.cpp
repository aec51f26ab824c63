#include "platform/libs/ZbICarros01/ZbICarros01.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

#include "platform/libs/ZbGeral01/ZbComum.h"

namespace {

QString EnderecoICarros() {
  QString e = qEnvironmentVariable("QUARN_ICARROS_URL").trimmed();
  while (e.endsWith(u'/')) e.chop(1);
  return e;
}

QString ExecutaICarros(int servico, const QString& corpo) {
  const QString endereco = EnderecoICarros();
  if (endereco.isEmpty())
    throw std::runtime_error("Endereço do serviço de classificados não configurado (QUARN_ICARROS_URL).");
  QNetworkAccessManager rede;
  QNetworkRequest pedido(QUrl(endereco + QStringLiteral("/servicos/") + QString::number(servico)));
  pedido.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  pedido.setTransferTimeout(30000);
  QNetworkReply* resposta = rede.post(pedido, corpo.toUtf8());
  QEventLoop espera;
  QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
  espera.exec();
  const QByteArray texto = resposta->readAll();
  const int status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString falha = resposta->errorString();
  const bool erroRede = resposta->error() != QNetworkReply::NoError && status == 0;
  resposta->deleteLater();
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
