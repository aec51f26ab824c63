/*
 * Converts the sign-in data to and from JSON, leaving the user part to the user object's own
 * ToJson and FromJson.
 */
#include "general/DadosExternalLogin.h"

TDadosExternalLogin::TDadosExternalLogin() : user(std::make_unique<TUsuarioExternalLogin>()) {}

QJsonObject TDadosExternalLogin::ToJson(bool SomenteLinhaDataSet) const {
  return QJsonObject{{QStringLiteral("empresa"), empresa},
                     {QStringLiteral("revenda"), revenda},
                     {QStringLiteral("user"), user ? QJsonValue(user->ToJson(SomenteLinhaDataSet)) : QJsonValue()},
                     {QStringLiteral("pathFrontend"), pathFrontend},
                     {QStringLiteral("data"), data.isObject() ? data : QJsonValue(QJsonValue::Null)}};
}

void TDadosExternalLogin::FromJson(const QJsonObject& o) {
  empresa = o.value(QLatin1String("empresa")).toInt();
  revenda = o.value(QLatin1String("revenda")).toInt();
  // An existing object is filled in place, so a derived type put there by a subclass constructor
  // survives.
  if (!user) user = std::make_unique<TUsuarioExternalLogin>();
  user->FromJson(o.value(QLatin1String("user")).toObject());
  pathFrontend = o.value(QLatin1String("pathFrontend")).toString();
  const QJsonValue d = o.value(QLatin1String("data"));
  // Strings, numbers and arrays become null, the same rule ToJson applies.
  data = d.isObject() ? d : QJsonValue(QJsonValue::Null);
}
