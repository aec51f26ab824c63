/*
 * Asks a municipal provider over HTTPS to cancel one service note and hands the answer back as
 * malloc'd UTF-16 texts. The exported function gathers its arguments into one JSON object; a
 * helper checks the address, posts the object, reads the reply within a size and time limit and
 * sorts the outcome into a result. Failures use the same result type with a status beginning "9",
 * so the out texts are filled by one path either way. Network manager, reply and result are local
 * to each call, which needs an existing QCoreApplication and returns only once the outcome is
 * known.
 */
#include "platform/libs/QuarnKovoNfseCon/QuarnKovoNfseCon.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cstdlib>
#include <cstring>

#include "platform/libs/VersaoModulo.h"
#include "platform/net/RespostaHttpLimitada.h"

namespace {

// Cancelada starts false and is set only from a valid provider reply, so a path that fails earlier
// reports no cancellation without having to say so.
struct TResultadoNfse {
  bool Cancelada = false;
  QString Pedido, Status, Descricao, Resposta;
};

// Uses malloc because the caller releases the text with free. The size counts UTF-16 units plus
// the terminator, so an empty text gives a one-unit buffer, not null; null means the allocation
// failed.
char16_t* NovoTextoNfse(const QString& Texto) {
  const size_t n = static_cast<size_t>(Texto.size());
  auto* p = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  if (!p) return nullptr;
  std::memcpy(p, Texto.utf16(), n * sizeof(char16_t));
  p[n] = 0;
  return p;
}

// The old pointer is freed first, so the caller must pass null or a malloc'd text there; an
// uninitialised pointer would crash. A null Destino means the caller does not want that output.
void EntregaTextoNfse(NfseTexto* Destino, const QString& Texto) {
  if (!Destino) return;
  std::free(*Destino);
  *Destino = NovoTextoNfse(Texto);
}

QString TextoNfse(NfseTextoIn t) { return t ? QString::fromUtf16(t) : QString(); }

// Milliseconds of one call to the provider, as a whole.
int TempoLimiteNfse() { return PrazoHttpMs("QUARN_NFSE_TIMEOUT", 60); }

QString DataHoraNfse(double Data) {
  // Zero stands for no date and travels as an empty text, not as 30/12/1899.
  if (Data == 0) return QString();
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  // Half a day is 43,200,000 ms. Rounding matters because most day fractions are inexact in
  // binary, and truncating could drop a second from the formatted text.
  const qint64 ms = qRound64(Data * 86400000.0);
  return base.addMSecs(ms).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
}

// The largest reply taken from the provider (real replies are a few kilobytes): one past it is
// refused as an invalid reply.
constexpr qint64 kTamanhoMaximoRespostaNfse = 16 * 1024 * 1024;

TResultadoNfse Falha(const QString& Status, const QString& Descricao) {
  TResultadoNfse r;
  r.Status = Status;
  r.Descricao = Descricao;
  return r;
}

// Pedido is sent with the real password; only the copy returned to the caller is masked. Each
// return path carries that copy, even when nothing was sent.
TResultadoNfse EnviaCancelamentoNfse(const QString& Url, QJsonObject Pedido) {
  const QUrl url(Url.trimmed());
  QJsonObject exibido = Pedido;
  exibido.insert(QStringLiteral("Senha"), QStringLiteral("***"));
  const QString pedidoExibido = QString::fromUtf8(QJsonDocument(exibido).toJson(QJsonDocument::Compact));
  auto comPedido = [&](TResultadoNfse r) {
    r.Pedido = pedidoExibido;
    return r;
  };
  // Checked before any connection is made, since the body holds the password and must not leave
  // over plain http.
  if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    return comPedido(Falha(QStringLiteral("9400"),
                           QStringLiteral("Endereço de cancelamento da NFS-e inválido ou não configurado: \"%1\" "
                                          "(é preciso um endereço https).")
                               .arg(Url.trimmed())));
  if (!QCoreApplication::instance())
    return comPedido(Falha(QStringLiteral("9400"), QStringLiteral("Cancelamento da NFS-e sem laço de eventos.")));

  QNetworkAccessManager rede;
  QNetworkRequest req(url);
  req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
  req.setRawHeader("X-Quarn-Formato", "QuarnNfseCancelamento/1.0");
  // Qt restarts this timeout whenever data moves, so alone it would not bound a slow trickle; the
  // read below receives the same limit for the call.
  req.setTransferTimeout(TempoLimiteNfse());
  // The request carries the provider's user and password: its redirects stay within its origin.
  RedirecionaSoNaOrigem(req);
  QNetworkReply* resp = rede.post(req, QJsonDocument(Pedido).toJson(QJsonDocument::Compact));
  QByteArray corpo;
  QUrl desvio;
  const TLeituraHttp leitura =
      LeRespostaHttpLimitada(resp, kTamanhoMaximoRespostaNfse, corpo, TempoLimiteNfse(), &desvio);
  if (leitura == TLeituraHttp::Esgotou) resp->abort();
  // Status, error and error text are copied out here because the reply is deleted just below.
  const int http = resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError erro = resp->error();
  const QString erroTexto = resp->errorString();
  delete resp;
  if (leitura == TLeituraHttp::Excedeu)
    return comPedido(Falha(QStringLiteral("9300"), QStringLiteral("Resposta do provedor de NFS-e acima de %1 bytes "
                                                                  "e recusada.")
                                                       .arg(kTamanhoMaximoRespostaNfse)));
  if (leitura == TLeituraHttp::Esgotou)
    return comPedido(Falha(QStringLiteral("9100"),
                           QStringLiteral("O provedor de NFS-e não respondeu em %1 ms.").arg(TempoLimiteNfse())));
  if (leitura == TLeituraHttp::Desviou)
    return comPedido(Falha(QStringLiteral("9100"), TextoRedirecionamentoRecusado(url, desvio)));

  TResultadoNfse r;
  r.Pedido = pedidoExibido;
  r.Resposta = QString::fromUtf8(corpo);
  // Covers no HTTP status at all and a transfer that broke after a good one. Qt also reports an
  // error for a 404, but 404 is not below 400, so it falls to the next test, which keeps the code
  // and body.
  if (http == 0 || (erro != QNetworkReply::NoError && http < 400)) {
    r.Status = QStringLiteral("9100");
    r.Descricao = QStringLiteral("O provedor de NFS-e não respondeu: %1").arg(erroTexto);
    return r;
  }
  if (http < 200 || http >= 300) {
    r.Status = QStringLiteral("9100");
    r.Descricao = QStringLiteral("O provedor de NFS-e respondeu HTTP %1: %2").arg(http).arg(r.Resposta.left(500));
    return r;
  }
  QJsonParseError pe{};
  const QJsonDocument doc = QJsonDocument::fromJson(corpo, &pe);
  const QJsonObject o = doc.object();
  // Cancelada must be a JSON boolean: "true" as a string, 1 or a missing field gives 9300, so a
  // doubtful answer never counts as a cancellation.
  if (pe.error != QJsonParseError::NoError || !doc.isObject() || !o.value(QLatin1String("Cancelada")).isBool()) {
    r.Status = QStringLiteral("9300");
    r.Descricao = QStringLiteral("Resposta do provedor de NFS-e inválida.");
    return r;
  }
  r.Cancelada = o.value(QLatin1String("Cancelada")).toBool();
  const QJsonValue st = o.value(QLatin1String("Status"));
  // The provider may send the status as a number or a string: 100 and "100" both give "100".
  r.Status = st.isDouble() ? QString::number(st.toInteger()) : st.toString();
  r.Descricao = o.value(QLatin1String("Descricao")).toString();
  return r;
}

}  // namespace

extern "C" {

uint8_t CancelaNFSe(NfseStr CodMunicipio, NfseStr ModeloLayout, NfseStr EmpresaServico, NfseStr Certificado,
                    NfseStr Cnpj, NfseStr InscMunicipal, NfseStr NumeroNfse, NfseStr Serie, NfseStr Aedf,
                    NfseStr Usuario, NfseStr Senha, NfseStr Motivo, NfseStr MotivoCodigo, NfseTextoIn MotivoTexto,
                    NfseTextoIn MotivoComplemento, NfseTextoIn Protocolo, NfseTextoIn UrlCancelamento,
                    NfseTextoIn UrlEmissao, double DataEmissao, NfseTexto* Pedido, NfseTexto* Status,
                    NfseTexto* Descricao, NfseTexto* Resposta) {
  using nfsecon::DeShortString;
  // Declared outside the try so that the out texts are still delivered after an exception, which
  // must not cross the C interface.
  TResultadoNfse r;
  try {
    QJsonObject p;
    p.insert(QStringLiteral("Formato"), QStringLiteral("QuarnNfseCancelamento"));
    p.insert(QStringLiteral("Versao"), QStringLiteral("1.0"));
    p.insert(QStringLiteral("Municipio"), DeShortString(CodMunicipio));
    p.insert(QStringLiteral("ModeloLayout"), DeShortString(ModeloLayout));
    p.insert(QStringLiteral("EmpresaServico"), DeShortString(EmpresaServico));
    p.insert(QStringLiteral("Certificado"), DeShortString(Certificado));
    p.insert(QStringLiteral("Cnpj"), DeShortString(Cnpj));
    p.insert(QStringLiteral("InscricaoMunicipal"), DeShortString(InscMunicipal));
    p.insert(QStringLiteral("Numero"), DeShortString(NumeroNfse));
    p.insert(QStringLiteral("Serie"), DeShortString(Serie));
    p.insert(QStringLiteral("Aedf"), DeShortString(Aedf));
    p.insert(QStringLiteral("Usuario"), DeShortString(Usuario));
    p.insert(QStringLiteral("Senha"), DeShortString(Senha));
    // The reason travels as the wide text (no code-page loss); the short form is its fallback.
    const QString motivo = TextoNfse(MotivoTexto);
    p.insert(QStringLiteral("Motivo"), motivo.isEmpty() ? DeShortString(Motivo) : motivo);
    p.insert(QStringLiteral("MotivoCodigo"), DeShortString(MotivoCodigo));
    p.insert(QStringLiteral("MotivoComplemento"), TextoNfse(MotivoComplemento));
    p.insert(QStringLiteral("Protocolo"), TextoNfse(Protocolo));
    p.insert(QStringLiteral("UrlEmissao"), TextoNfse(UrlEmissao));
    p.insert(QStringLiteral("DataEmissao"), DataHoraNfse(DataEmissao));
    r = EnviaCancelamentoNfse(TextoNfse(UrlCancelamento), p);
  } catch (const std::exception& e) {
    r = Falha(QStringLiteral("9400"), QString::fromLocal8Bit(e.what()));
  } catch (...) {
    r = Falha(QStringLiteral("9400"), QStringLiteral("Falha inesperada no cancelamento da NFS-e."));
  }
  EntregaTextoNfse(Pedido, r.Pedido);
  EntregaTextoNfse(Status, r.Status);
  EntregaTextoNfse(Descricao, r.Descricao);
  EntregaTextoNfse(Resposta, r.Resposta);
  return r.Cancelada ? 1 : 0;
}

}  // extern "C"

// The module's version, shown by the about box.
QUARN_EXPORTA_VERSAO_MODULO
