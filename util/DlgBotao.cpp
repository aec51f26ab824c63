/*
 * Turns a dialog button into a JSON object; its two QChar fields go out as one-character strings.
 */
#include "util/DlgBotao.h"

QJsonObject TDlgBotao::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("IdentificadorIcone"), QString(IdentificadorIcone)},
                     {QStringLiteral("PosicaoDoIcone"), QString(PosicaoDoIcone)},
                     {QStringLiteral("TextoDoBotao"), TextoDoBotao},
                     {QStringLiteral("Valor"), Valor}};
}
