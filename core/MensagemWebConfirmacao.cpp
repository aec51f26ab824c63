/*
 * Converts a web answer to and from JSON; both directions must use the same key names, since
 * FromJson looks each one up by its text.
 */
#include "core/MensagemWebConfirmacao.h"

QJsonObject TMensagemWebConfirmacao::ToJson(bool SomenteLinhaDataSet) const {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("Tipo"), Tipo},
                     {QStringLiteral("Resposta"), Resposta},
                     {QStringLiteral("Observacao"), Observacao},
                     {QStringLiteral("ResultadoSelRegistro"), ResultadoSelRegistro.ToJson(SomenteLinhaDataSet)}};
}

// A key that is absent or of another type reads as 0, an empty text or an empty object.
TMensagemWebConfirmacao TMensagemWebConfirmacao::FromJson(const QJsonObject& o) {
  TMensagemWebConfirmacao c;
  c.id = o.value(QLatin1String("id")).toDouble();
  c.Tipo = o.value(QLatin1String("Tipo")).toInt();
  c.Resposta = o.value(QLatin1String("Resposta")).toInt();
  c.Observacao = o.value(QLatin1String("Observacao")).toString();
  c.ResultadoSelRegistro = TResultadoSelRegistro::FromJson(o.value(QLatin1String("ResultadoSelRegistro")).toObject());
  return c;
}
