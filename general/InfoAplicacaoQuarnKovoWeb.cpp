/*
 * Carries the application's build version to and from a one-member JSON object; a missing or
 * non-text member reads as empty text.
 */
#include "general/InfoAplicacaoQuarnKovoWeb.h"

QJsonObject TInfoAplicacaoQuarnKovoWeb::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("versaoBuildAplicacao"), versaoBuildAplicacao}};
}

TInfoAplicacaoQuarnKovoWeb TInfoAplicacaoQuarnKovoWeb::FromJson(const QJsonObject& o) {
  TInfoAplicacaoQuarnKovoWeb i;
  i.versaoBuildAplicacao = o.value(QLatin1String("versaoBuildAplicacao")).toString();
  return i;
}
