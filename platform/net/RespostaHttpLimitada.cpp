/*
 * Waits in a nested event loop for an HTTP reply and collects its body, stopping early at a size
 * limit, a deadline or a redirect that leaves the first address's origin. The reply's signals and
 * the timer run lambdas that share one state: the first reason to stop sets it, and later signals
 * then leave the emptied body alone. Redirects are checked only when the request carried the
 * user-verified policy before it was sent.
 */
#include "platform/net/RespostaHttpLimitada.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <climits>

int PrazoHttpMs(const char* Variavel, int PadraoSegundos) {
  bool ok = false;
  const int segundos = qEnvironmentVariable(Variavel).trimmed().toInt(&ok);
  // The cap avoids int overflow: 2147483 seconds still multiplies, 2147484 gives INT_MAX.
  if (ok && segundos > 0) return segundos > INT_MAX / 1000 ? INT_MAX : segundos * 1000;
  return PadraoSegundos * 1000;
}

bool MesmaOrigemHttp(const QUrl& A, const QUrl& B) {
  const QString esquema = A.scheme().toLower();
  if (esquema != B.scheme().toLower() || A.host().isEmpty() || A.host().compare(B.host(), Qt::CaseInsensitive) != 0)
    return false;
  const int padrao = esquema == QLatin1String("https") ? 443 : esquema == QLatin1String("http") ? 80 : -1;
  return A.port(padrao) == B.port(padrao);
}

QString EnderecoPublicoHttp(const QUrl& Url) {
  return Url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString TextoRedirecionamentoRecusado(const QUrl& De, const QUrl& Para) {
  return QStringLiteral(
             "Redirecionamento recusado: %1 mandou a requisição para %2, fora da sua origem; nada foi "
             "enviado para lá.")
      .arg(EnderecoPublicoHttp(De), EnderecoPublicoHttp(Para));
}

void RedirecionaSoNaOrigem(QNetworkRequest& Pedido) {
  Pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

bool SegueRedirecionamentoNaOrigem(QNetworkReply* Resposta, const QUrl& Origem, const QUrl& Destino) {
  if (!MesmaOrigemHttp(Origem, Origem.resolved(Destino))) return false;
  // Under the user-verified policy Qt holds the redirect until this signal is emitted.
  Q_EMIT Resposta->redirectAllowed();
  return true;
}

TLeituraHttp LeRespostaHttpLimitada(QNetworkReply* Resposta, qint64 Limite, QByteArray& Corpo, int PrazoMs,
                                    QUrl* Desvio) {
  // The origin every redirect is checked against: the address first asked, not the last one.
  const QUrl origem = Resposta->request().url();
  const bool verifica = Resposta->request().attribute(QNetworkRequest::RedirectPolicyAttribute).toInt() ==
                        QNetworkRequest::UserVerifiedRedirectPolicy;
  QEventLoop espera;
  QTimer prazo;
  TLeituraHttp estado = TLeituraHttp::Completa;
  const auto encerra = [&](TLeituraHttp motivo) {
    // Set before abort(), which can emit signals at once: le must already see the stop, or it
    // could refill Corpo.
    estado = motivo;
    Corpo.clear();
    if (motivo != TLeituraHttp::Esgotou) Resposta->abort();
  };
  const auto le = [&] {
    if (estado != TLeituraHttp::Completa) return;
    bool ok = false;
    const qint64 anunciado = Resposta->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    Corpo += Resposta->readAll();
    // The announced length can refuse a body before it arrives; without one only the bytes held
    // count. With Limite 10, 10 bytes pass and 11 do not.
    if ((ok && anunciado > Limite) || Corpo.size() > Limite) encerra(TLeituraHttp::Excedeu);
  };
  // With espera as context, these connections end with it, so no lambda outlives the locals it
  // references.
  QObject::connect(Resposta, &QNetworkReply::metaDataChanged, &espera, le);
  QObject::connect(Resposta, &QIODevice::readyRead, &espera, le);
  QObject::connect(Resposta, &QNetworkReply::redirected, &espera, [&](const QUrl& destino) {
    if (!verifica || estado != TLeituraHttp::Completa) return;
    if (SegueRedirecionamentoNaOrigem(Resposta, origem, destino)) return;
    if (Desvio) *Desvio = origem.resolved(destino);
    encerra(TLeituraHttp::Desviou);
  });
  QObject::connect(Resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
  if (PrazoMs > 0) {
    prazo.setSingleShot(true);
    QObject::connect(&prazo, &QTimer::timeout, &espera, [&] {
      if (estado == TLeituraHttp::Completa && !Resposta->isFinished()) encerra(TLeituraHttp::Esgotou);
      espera.quit();
    });
    prazo.start(PrazoMs);
  }
  // A reply already finished will not emit finished again, so waiting could never end.
  if (!Resposta->isFinished() && estado == TLeituraHttp::Completa) espera.exec();
  // Takes the bytes no signal delivered, and may still end in Excedeu.
  if (estado == TLeituraHttp::Completa) le();
  return estado;
}
