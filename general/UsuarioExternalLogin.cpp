/*
 * Copies login and token to and from JSON; a missing or non-text member reads as empty text.
 */
#include "general/UsuarioExternalLogin.h"

QJsonObject TUsuarioExternalLogin::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("login"), login}, {QStringLiteral("token"), token}};
}

void TUsuarioExternalLogin::FromJson(const QJsonObject& o) {
  login = o.value(QLatin1String("login")).toString();
  token = o.value(QLatin1String("token")).toString();
}
