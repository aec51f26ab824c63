#pragma once
// The menus the web API released for a session: {"Menus": [TMenuUsuario, ...]}. Owns its entries.
#include <QJsonObject>
#include <memory>
#include <vector>

#include "general/MenuUsuario.h"

class TListaMenus {
 public:
  std::vector<std::unique_ptr<TMenuUsuario>> Menus;

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  // Replaces the entries by those of the object's "Menus" array (entries that are not objects
  // are skipped).
  void FromJson(const QJsonObject& o);
};
