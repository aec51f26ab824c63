// TdmFuncoesGeraisServer / TdmFuncoesGerais: the CF-e/MFE payment reconciliation through the
// middleware (the connector's conciliation call).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "nfe/NfeKovoServer.h"
#include "util/MessageCallback.h"

namespace {

// Fetches the conciliation result of one CF-e through the connector and writes the returned
// identifiers to the sale's payment conditions. TdmFuncoesGerais hands the request to the server
// method, which runs the call, parses its JSON reply and issues updates per list entry. The
// helpers turn bad numbers and connector failures into one exception type, and the server method
// turns that into a message and a false result.
class EConciliacaoMFE : public Exception {
 public:
  using Exception::Exception;
};

// A JSON integer, or a text holding one; anything else is a conversion failure.
int InteiroConciliacao(const QJsonValue& v, const char* Nome) {
  if (v.isDouble()) return v.toInt();
  bool ok = false;
  // A null, missing or boolean value gives an empty text here, so it fails like any non-numeric
  // text, while " 42 " gives 42.
  const int n = v.toString().trimmed().toInt(&ok);
  if (!ok)
    throw EConciliacaoMFE(QStringLiteral("'%1' não é um valor inteiro válido (%2).")
                              .arg(v.isString() ? v.toString() : QString(), QLatin1String(Nome)));
  return n;
}

// The reason and detail of the connector's failure reply (the reply itself when it has none).
QString MotivoFalhaConciliacao(const QString& Resposta) {
  auto valor = [&Resposta](const char* Nome) {
    const QRegularExpression re(QStringLiteral("<%1>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</%1>").arg(QLatin1String(Nome)),
                                QRegularExpression::DotMatchesEverythingOption);
    // The lazy group stops at the first closing tag and leaves out an optional CDATA wrapper:
    // <NfeMotivo><![CDATA[Falha]]></NfeMotivo> gives "Falha". A tag that is not found gives an
    // empty string.
    return re.match(Resposta).captured(1).trimmed();
  };
  const QString motivo = valor("NfeMotivo"), detalhe = valor("NfeDetalhe");
  if (motivo.isEmpty()) return Resposta;
  return detalhe.isEmpty() ? motivo : motivo + QStringLiteral(" ") + detalhe;
}

}  // namespace

// True means the reply was read and its updates ran without an exception, even if they matched no
// row. Updates made for earlier entries are not undone here when a later entry fails.
bool TdmFuncoesGeraisServer::ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString& pChave,
                                             TDBXCallback* cbPfMensagem) {
  using FuncoesGeraisSQL::ExecutaComando;
  try {
    TConciliarCFeMFE c;
    c.UrlGetConciliacao = (Aplicacao ? Aplicacao->UrlNorvelClient() : QString()) +
                          QStringLiteral("Integrador/GetRetornoConciliacaoByChaveNota?chaveAcesso=");
    c.Chave = pChave;
    if (!c.Executa()) throw EConciliacaoMFE(MotivoFalhaConciliacao(c.XmlRetorno()));
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(c.Retorno.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
      throw EConciliacaoMFE(QStringLiteral("Resposta da conciliação inválida: %1").arg(erro.errorString()));
    // A reply without this list gives an empty array, so nothing is updated and the result is
    // still true.
    const QJsonArray lista = doc.object().value(QStringLiteral("RetornoIntegradorList")).toArray();
    for (const QJsonValue& v : lista) {
      const QJsonObject e = v.toObject();
      // The reference may come as a number or a text. A number goes through a 64-bit integer so
      // that it is compared as plain digits, such as 1234567890123, with no exponent.
      const QString referencia = e.value(QStringLiteral("IdReferenciaClient")).isDouble()
                                     ? QString::number(e.value(QStringLiteral("IdReferenciaClient")).toInteger())
                                     : e.value(QStringLiteral("IdReferenciaClient")).toString();
      // All three identifiers are converted before the first update, so an entry with a bad one
      // changes no column.
      const int pagamento = InteiroConciliacao(e.value(QStringLiteral("IdPagamento")), "IdPagamento");
      const int fila = InteiroConciliacao(e.value(QStringLiteral("IdFila")), "IdFila");
      const int retorno = InteiroConciliacao(e.value(QStringLiteral("Retorno")), "Retorno");
      // Each identifier only where it differs, on the lines of this sale and client reference.
      for (const auto& [coluna, valor] : {std::pair{QStringLiteral("ID_PAGAMENTO_SEFAZ_SAT"), pagamento},
                                          std::pair{QStringLiteral("ID_FILA_SEFAZ_SAT"), fila},
                                          std::pair{QStringLiteral("ID_RETORNO_SEFAZ_SAT"), retorno}})
        ExecutaComando(QStringLiteral("UPDATE FAT_OPERACAO_CONDICAO SET %1 = ? WHERE EMPRESA = ? AND REVENDA = ? AND "
                                      "OPERACAO = ? AND ID_REFERENCIA_CLIENT_SAT = ? AND (%1 IS NULL OR %1 <> ?)")
                           .arg(coluna),
                       {valor, pEmpresa, pRevenda, pOperacao, referencia, valor});
    }
    return true;
  } catch (const std::exception& e) {
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("Erro ao conciliar o MFE\n") + QString::fromUtf8(e.what()));
    return false;
  }
}

// Adds the message callback, through which the error text travels; the caller itself gets only the
// bool.
bool TdmFuncoesGerais::ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString& pChave) {
  return Servidor()->ConciliarCFeMFE(pEmpresa, pRevenda, pOperacao, pChave, CallbackMensagem());
}
