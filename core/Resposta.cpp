/*
 * Writes the base fields of a handler's result as JSON, arRetry for instance as 2, and turns a
 * failed result into a warning dialog.
 */
#include "core/Resposta.h"

#include "platform/ui/Dialogs.h"

QJsonObject TResposta::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("Status"), Status},
                     {QStringLiteral("Acao"), static_cast<int>(Acao)},
                     {QStringLiteral("MensagemErro"), MensagemErro}};
}

bool RespostaOk(const TResposta& Resposta) {
  if (Resposta.Sucesso()) return true;
  MessageDlg(Resposta.MensagemErro, mtWarning, mbOKOnly);
  return false;
}
