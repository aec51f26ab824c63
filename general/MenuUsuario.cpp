#include "general/MenuUsuario.h"

#include <QJsonValue>

namespace {
// A member as text: strings as they are, numbers in their decimal form (the API sends codes
// either way).
QString Texto(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble(), 'f', 0);
  return QString();
}
}  // namespace

QJsonObject TMenuUsuario::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("menu"), menu},
                     {QStringLiteral("menuPai"), menuPai},
                     {QStringLiteral("desMenu"), desMenu},
                     {QStringLiteral("rota"), rota},
                     {QStringLiteral("aplicacao"), aplicacao}};
}

TMenuUsuario TMenuUsuario::FromJson(const QJsonObject& o) {
  TMenuUsuario m;
  m.menu = Texto(o.value(QLatin1String("menu")));
  m.menuPai = Texto(o.value(QLatin1String("menuPai")));
  m.desMenu = Texto(o.value(QLatin1String("desMenu")));
  m.rota = Texto(o.value(QLatin1String("rota")));
  m.aplicacao = Texto(o.value(QLatin1String("aplicacao")));
  return m;
}
