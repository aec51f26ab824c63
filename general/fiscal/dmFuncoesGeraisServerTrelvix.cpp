// TdmFuncoesGeraisServer: the payment hub's client: settings of a dealership, the access token
// (OAuth2 client credentials), the signed cancellation, the order query and the dated hub log.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>
#include <mutex>

#include "core/Aplicacao.h"
#include "general/dmGeralServer.h"
#include "general/fiscal/TrelvixHttp.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"

// Each hub call follows the same path: load the dealership's settings into the object's fields,
// refuse an address that is not HTTPS, prepare the client, send, and log the exchange as a block
// with an opening and a closing line. A protocol error from the hub becomes the returned text,
// while other exceptions are passed on after the log block is closed. The object does not keep the
// token: AutenticacaoTrelvix returns the hub's raw answer, and the other calls receive the token
// as an argument. The settings fields hold whichever dealership was loaded last, so each call
// loads them anew.
Q_LOGGING_CATEGORY(lcTrelvix, "quarn.general.trelvix")

namespace {

// One mutex for all instances, since they append to the same daily file. As a local static it is
// built on first use, which C++ guards between threads.
std::mutex& TravaLogTrelvix() {
  static std::mutex m;
  return m;
}

}  // namespace

namespace trelvix {

// An empty result means accepted; otherwise the result is the refusal text, ready to log and
// throw. An empty setting has no host and is refused as well.
QString EnderecoRecusado(const QString& url) {
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  if (u.isValid() && !u.host().isEmpty() && u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
    return QString();
  // User info and query are cut from the address because this text ends up in the log and in the
  // exception.
  return QStringLiteral("Endereço do hub de pagamentos recusado: [%1] não é HTTPS.")
      .arg(QUrl(url.trimmed()).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

// Call this first on a new client: it replaces the whole header list, so headers appended earlier
// would be lost.
void PreparaCliente(TCustomIdHTTP& http, const QString& accept, const QString& token) {
  http.SetConnectTimeout(10000);
  http.SetReadTimeout(60000);
  http.SetHandleRedirects(true);
  http.SetAccept(accept);
  http.CustomHeaders() = {
      {QStringLiteral("Connection"), QStringLiteral("close")},
      {QStringLiteral("User-Agent"),
       QStringLiteral("Mozilla/5.0 (Windows NT 6.1; Win64; x64; rv:25.0) Gecko/20100101 Firefox/25.0")},
      {QStringLiteral("Content-Encoding"), QStringLiteral("raw")},
      {QStringLiteral("Accept-Charset"), QStringLiteral("UTF-8")},
  };
  // Null and empty differ here: a null token adds no header, an empty one still sends "Bearer ".
  // AutenticacaoTrelvix passes null because it appends its own Authorization header.
  if (!token.isNull()) http.CustomHeaders().append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token});
}

QString TextoErro(const EIdHTTPProtocolException& e) {
  const int s = e.ErrorCode();
  // For these statuses the hub's own message is returned even when it is empty, so a caller that
  // needs some text must supply it, as PreCheckoutTrelvix does.
  if (s == 400 || s == 401 || s == 403 || s == 404 || s == 422) return e.ErrorMessage();
  return e.ErrorMessage().isEmpty() ? e.Message() : e.ErrorMessage();
}

// The mask has a fixed length and so does not show the secret's. An empty value stays empty, which
// lets the log tell a missing token from a present one.
QString Mascara(const QString& segredo) { return segredo.isEmpty() ? QString() : QStringLiteral("*****"); }

// Masks in two steps: the general credential masking first, then each given secret wherever it
// occurs literally. Secrets under three characters are passed over, since they would match all
// over ordinary text.
QString SemSegredos(const QString& texto, const QStringList& segredos) {
  QString r = TdmGeralServer::MascaraCredenciais(texto);
  for (const QString& s : segredos)
    if (s.size() >= 3) r.replace(s, QStringLiteral("*****"));
  return r;
}

}  // namespace trelvix

void TdmFuncoesGeraisServer::CarregaParametrosTrelvix(int PEmpresa, int PRevenda) {
  const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select USR_TRELVIX, PWD_TRELVIX, URL_CREDENCIAL_TRELVIX, URL_ENVIO_PAGTO_TRELVIX, "
                     "URL_BUSCA_PAGTO_TRELVIX, URL_LOJA_TRELVIX from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
      {PEmpresa, PRevenda});
  if (l.isEmpty()) return;  // no row: the previous settings stay
  // Fields are filled by position in the select list, so both must change together. A null column
  // becomes an empty string, which EnderecoRecusado later refuses if it is an address.
  FUsernameTrelvix = l.value(0).toString().trimmed();
  FPasswordTrelvix = l.value(1).toString().trimmed();
  FUrlCredencialTrelvix = l.value(2).toString().trimmed();
  FUrlEnvioPagtoTrelvix = l.value(3).toString().trimmed();
  FUrlBuscaPagtoTrelvix = l.value(4).toString().trimmed();
  FUrlLojaTrelvix = l.value(5).toString().trimmed();
}

// Gives 64 lower-case hex digits. The hash runs over Latin-1 bytes, so an accented letter such as
// "é" counts as one byte; with UTF-8 the signature would come out different.
QString TdmFuncoesGeraisServer::CalculaSha256Hex(const QString& Texto) {
  return QString::fromLatin1(QCryptographicHash::hash(Texto.toLatin1(), QCryptographicHash::Sha256).toHex());
}

// An empty text writes a bare line without user or time; the callers use it to set the blocks
// apart.
void TdmFuncoesGeraisServer::GravaLogTrelvix(const QString& Texto) {
  const QString pasta = Aplicacao ? Aplicacao->PastaPrograma() : QDir::currentPath();
  // Taken once, so the time in the line and the day in the file name agree even around midnight.
  const QDateTime agora = QDateTime::currentDateTime();
  // The last guard of the rule: whatever a caller logs, the hub password never reaches the file.
  QString linha = Texto;
  if (FPasswordTrelvix.size() >= 3) linha.replace(FPasswordTrelvix, QStringLiteral("*****"));
  if (!linha.isEmpty())
    linha = QStringLiteral("[") + (Aplicacao ? Aplicacao->LoginUsuario() : QString()) + QLatin1Char(' ') +
            agora.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("]-> ") + linha;
  // Held until the method returns, so lines from different threads of this process do not mix.
  std::lock_guard<std::mutex> trava(TravaLogTrelvix());
  // Declared after the lock and so destroyed before it: the file is flushed and closed while the
  // mutex is still held. The day in the name starts a new file each day.
  QFile f(pasta + QStringLiteral("/QuarnTrelvix_") + agora.toString(QStringLiteral("yyyyMMdd")) +
          QStringLiteral(".log"));
  // A log that cannot be opened costs a warning and the line, not the hub call.
  if (!f.open(QIODevice::Append | QIODevice::Text)) {
    qCWarning(lcTrelvix).noquote() << "hub log not written:" << f.errorString();
    return;
  }
  f.write((linha + QLatin1Char('\n')).toUtf8());
}

// Returns the hub's answer as received, or the error text after a protocol error; the caller has
// to tell the two apart.
QString TdmFuncoesGeraisServer::AutenticacaoTrelvix(int /*pEmpresa*/, int /*pRevenda*/) {
  // The session's dealership authenticates, whatever the arguments say.
  CarregaParametrosTrelvix(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0);
  // Closes the log block; every way out of the method goes through it, including the refusal and
  // the rethrow.
  const auto fim = [this] {
    GravaLogTrelvix(QStringLiteral("===== Fim Autenticação Trelvix ====="));
    GravaLogTrelvix(QString());
  };
  // Before any header is built: the address must be HTTPS.
  if (const QString recusa = trelvix::EnderecoRecusado(FUrlCredencialTrelvix); !recusa.isEmpty()) {
    GravaLogTrelvix(QString());
    GravaLogTrelvix(recusa);
    fim();
    throw Exception(recusa);
  }
  TCustomIdHTTP http;
  trelvix::PreparaCliente(http, QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,"), QString());
  http.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
  // Basic authentication is the Base64 form of user, colon and password: "ab:cd" becomes
  // "YWI6Y2Q=". It is appended after PreparaCliente, which would otherwise wipe it.
  http.CustomHeaders().append(
      {QStringLiteral("Authorization"),
       QStringLiteral("Basic ") +
           QString::fromLatin1((FUsernameTrelvix + QLatin1Char(':') + FPasswordTrelvix).toUtf8().toBase64())});
  // The form carries no secret, so it can be logged whole below.
  const QByteArray formulario = "grant_type=client_credentials";
  QString resultado;
  try {
    const QByteArray resposta = http.Post(FUrlCredencialTrelvix, formulario);
    resultado = QString::fromUtf8(resposta);
    GravaLogTrelvix(QString());
    GravaLogTrelvix(QStringLiteral("===== Autenticação Trelvix ====="));
    GravaLogTrelvix(QStringLiteral("Envio: ") + QString::fromLatin1(formulario));
    // Only the logged copy is masked; the caller needs the token in the untouched result.
    GravaLogTrelvix(QStringLiteral("Retorno: ") + trelvix::SemSegredos(resultado, {FPasswordTrelvix}));
  } catch (const EIdHTTPProtocolException& e) {
    resultado = trelvix::TextoErro(e);
    GravaLogTrelvix(QStringLiteral("Erro ao Solicitar Autenticação Trelvix [") +
                    trelvix::SemSegredos(resultado, {FPasswordTrelvix}) + QStringLiteral("]"));
  } catch (...) {
    fim();
    throw;
  }
  fim();
  return resultado;
}

QString TdmFuncoesGeraisServer::EnviaCancelTrelvix(int pEmpresa, int pRevenda, const QString& pToken,
                                                   const QString& pSecretKey, const QString& pMerchantOrderId,
                                                   const QString& pRequestId) {
  // The "6" is the transactionType sent in the body below, and the two must stay equal. For order
  // "1_2_345_78" and key "k" the hashed text is "1_2_345_786k".
  const QString assinatura = CalculaSha256Hex(pMerchantOrderId + QStringLiteral("6") + pSecretKey);
  CarregaParametrosTrelvix(pEmpresa, pRevenda);
  QString url = FUrlBuscaPagtoTrelvix;
  // There is no setting for the cancel address; it is derived from the query address. The 16 is
  // the length of "/orders/checkout", so a path "/v1/orders/checkout" becomes "/v1/sales/cancel".
  // Without that part the address is used unchanged.
  const qsizetype p = url.indexOf(QLatin1String("/orders/checkout"));
  if (p >= 0) url.replace(p, 16, QStringLiteral("/sales/cancel"));
  if (const QString recusa = trelvix::EnderecoRecusado(url); !recusa.isEmpty()) {
    GravaLogTrelvix(QString());
    GravaLogTrelvix(QStringLiteral("===== Inicio Cancel Trelvix===="));
    GravaLogTrelvix(recusa);
    GravaLogTrelvix(QStringLiteral("===== Fim Cancel Trelvix ====="));
    GravaLogTrelvix(QString());
    throw Exception(recusa);
  }
  TCustomIdHTTP http;
  trelvix::PreparaCliente(http, QStringLiteral("*/*"), pToken);
  http.SetContentType(QStringLiteral("application/json"));
  http.CustomHeaders().append({QStringLiteral("Accept-Encoding"), QStringLiteral("gzip, deflate")});
  GravaLogTrelvix(QString());
  GravaLogTrelvix(QStringLiteral("===== Inicio Cancel Trelvix===="));
  GravaLogTrelvix(QStringLiteral("Token          : [") + trelvix::Mascara(pToken) + QStringLiteral("]"));
  GravaLogTrelvix(QStringLiteral("RequestID      : [") + pRequestId + QStringLiteral("]"));
  GravaLogTrelvix(QStringLiteral("MerchantOrderID: [") + pMerchantOrderId + QStringLiteral("]"));
  GravaLogTrelvix(QStringLiteral("Signature      : [") + assinatura + QStringLiteral("]"));
  // The placeholders have no quotes around them, so JsonTexto has to supply them. Passing the
  // three values in one arg call keeps a "%2" inside a value from being taken as a placeholder.
  const QString corpo = QStringLiteral("{\"signature\":%1,\"requestId\":%2,\"merchantOrderId\":%3,\"transactionType\":6}")
                            .arg(trelvix::JsonTexto(assinatura), trelvix::JsonTexto(pRequestId),
                                 trelvix::JsonTexto(pMerchantOrderId));
  QString resultado;
  // Captures by reference, so it logs what resultado holds when it is called: the answer, the
  // error text, or nothing when another exception is on its way out.
  const auto fim = [&] {
    GravaLogTrelvix(QStringLiteral("Resposta: [") + trelvix::SemSegredos(resultado, {pToken, pSecretKey}) +
                    QStringLiteral(" ]"));
    GravaLogTrelvix(QStringLiteral("===== Fim Cancel Trelvix ====="));
    GravaLogTrelvix(QString());
  };
  try {
    resultado = QString::fromUtf8(http.Post(url, corpo.toUtf8()));
  } catch (const EIdHTTPProtocolException& e) {
    // A refusal by the hub is returned like an answer, and the log shows it twice, as the error
    // and as the response.
    resultado = trelvix::TextoErro(e);
    GravaLogTrelvix(QStringLiteral("Erro ao Solicitar Cancel Trelvix [") +
                    trelvix::SemSegredos(resultado, {pToken, pSecretKey}) + QStringLiteral("]"));
  } catch (...) {
    fim();
    throw;
  }
  fim();
  return resultado;
}

// The order number goes unchanged into the address as its last path segment, so the query needs no
// body. Errors are handled as in EnviaCancelTrelvix.
QString TdmFuncoesGeraisServer::BuscaPagamentoTrelvix(int pEmpresa, int pRevenda, int /*pNroOs*/,
                                                      const QString& pToken, const QString& pOrder) {
  CarregaParametrosTrelvix(pEmpresa, pRevenda);
  if (const QString recusa = trelvix::EnderecoRecusado(FUrlBuscaPagtoTrelvix); !recusa.isEmpty()) {
    GravaLogTrelvix(QString());
    GravaLogTrelvix(QStringLiteral("===== Inicio Get-Order Trelvix===="));
    GravaLogTrelvix(recusa);
    GravaLogTrelvix(QStringLiteral("===== Fim Get-Order Trelvix ====="));
    GravaLogTrelvix(QString());
    throw Exception(recusa);
  }
  TCustomIdHTTP http;
  trelvix::PreparaCliente(http, QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,"), pToken);
  http.SetContentType(QStringLiteral("application/json"));
  GravaLogTrelvix(QString());
  GravaLogTrelvix(QStringLiteral("===== Inicio Get-Order Trelvix===="));
  GravaLogTrelvix(QStringLiteral("Token: [") + trelvix::Mascara(pToken) + QStringLiteral("]"));
  GravaLogTrelvix(QStringLiteral("Order: [") + pOrder + QStringLiteral("]"));
  QString resultado;
  const auto fim = [&] {
    // The hub's answer could repeat the token, so it is masked in the logged copy and left alone
    // in the returned one.
    GravaLogTrelvix(QStringLiteral("Resposta: [") + trelvix::SemSegredos(resultado, {pToken}) + QStringLiteral(" ]"));
    GravaLogTrelvix(QStringLiteral("===== Fim Get-Order Trelvix ====="));
    GravaLogTrelvix(QString());
  };
  try {
    resultado = QString::fromUtf8(http.Get(FUrlBuscaPagtoTrelvix + QLatin1Char('/') + pOrder));
  } catch (const EIdHTTPProtocolException& e) {
    resultado = trelvix::TextoErro(e);
    GravaLogTrelvix(QStringLiteral("Erro ao Solicitar Get-Order Trelvix [") + trelvix::SemSegredos(resultado, {pToken}) +
                    QStringLiteral("]"));
  } catch (...) {
    fim();
    throw;
  }
  fim();
  return resultado;
}
