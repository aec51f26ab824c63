/*
 * Turns the menu list into its JSON object and back, leaving the members of each entry to
 * TMenuUsuario.
 */
#include "general/ListaMenus.h"

#include <QJsonArray>

QJsonObject TListaMenus::ToJson(bool SomenteLinhaDataSet) const {
  QJsonArray lista;
  for (const auto& m : Menus) lista.append(m->ToJson(SomenteLinhaDataSet));
  return QJsonObject{{QStringLiteral("Menus"), lista}};
}

void TListaMenus::FromJson(const QJsonObject& o) {
  // Cleared first, so a missing "Menus" or one that is not an array leaves an empty list.
  Menus.clear();
  for (const QJsonValue& v : o.value(QLatin1String("Menus")).toArray())
    if (v.isObject()) Menus.push_back(std::make_unique<TMenuUsuario>(TMenuUsuario::FromJson(v.toObject())));
}
