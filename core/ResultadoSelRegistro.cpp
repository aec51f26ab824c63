/*
 * Carries a selection result to JSON and back under the same four keys, so both methods must
 * change together.
 */
#include "core/ResultadoSelRegistro.h"

QJsonObject TResultadoSelRegistro::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("listaSelecionados"), listaSelecionados},
                     {QStringLiteral("retorno"), retorno},
                     {QStringLiteral("descSelecionados"), descSelecionados},
                     {QStringLiteral("selecionados"), selecionados}};
}

// A key that is missing or holds another JSON type raises nothing: the texts become empty and
// retorno becomes false.
TResultadoSelRegistro TResultadoSelRegistro::FromJson(const QJsonObject& o) {
  TResultadoSelRegistro r;
  r.listaSelecionados = o.value(QLatin1String("listaSelecionados")).toString();
  r.retorno = o.value(QLatin1String("retorno")).toBool();
  r.descSelecionados = o.value(QLatin1String("descSelecionados")).toString();
  r.selecionados = o.value(QLatin1String("selecionados")).toString();
  return r;
}
