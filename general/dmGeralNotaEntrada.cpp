// The cancellation notice of an entry note to the web API's XML batch entry.
#include <QJsonDocument>
#include <QLoggingCategory>
#include <exception>

#include "core/Aplicacao.h"
#include "general/NotaFiscalModel.h"
#include "general/dmGeral.h"

namespace {
Q_LOGGING_CATEGORY(lcGeralNotaEntrada, "quarn.general.entrynote")
}

// Posts the request as compact JSON through RequisicaoJSON and reduces the reply to a flag. An
// exception is logged and comes back as false, so a caller cannot tell a failed sending from a
// reply without confirmation.
bool TdmGeral::CancelaNotaEntradaLoteXml(const NotaFiscalModel& request) {
  try {
    const QString corpo = QString::fromUtf8(QJsonDocument(request.ToJson()).toJson(QJsonDocument::Compact));
    const QString base = Aplicacao ? Aplicacao->APIQuarnKovo() : QString();
    const QString resposta =
        RequisicaoJSON(base + QStringLiteral("/Pecas/Transacoes/Entradas/EntradaLoteXmlNfe/NotaCanceladaExcluidaSistema"),
                       QStringLiteral("POST"), corpo, true, true);
    // The reply is searched as plain text, case-sensitively; an empty reply therefore gives false.
    return resposta.contains(QLatin1String("true"));
  } catch (const std::exception& e) {
    qCWarning(lcGeralNotaEntrada).noquote() << "entry note cancellation not sent:" << e.what();
    return false;
  } catch (...) {
    qCWarning(lcGeralNotaEntrada) << "entry note cancellation not sent";
    return false;
  }
}
