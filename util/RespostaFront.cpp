/*
 * Serialises an answer as a two-member JSON object, ignoring the flag.
 */
#include "util/RespostaFront.h"

QJsonObject TRespostaFront::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("Variavel"), Variavel}, {QStringLiteral("Resposta"), QString(Resposta)}};
}
