/*
 * Keeps a list of field definitions whose names are unique regardless of case. Both Add forms end
 * in the same checks, and lookups go through IndexOf, so adding and finding agree on what counts
 * as the same name.
 */
#include "platform/data/FieldDef.h"

#include "platform/rtl/SysUtils.h"

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType dataType, int size, bool required) {
  return Add(TFieldDef(name, dataType, size, required));
}

TFieldDef& TFieldDefs::Add(const TFieldDef& def) {
  if (def.Name.trimmed().isEmpty()) throw EDatabaseError("Field name missing");
  // After "Code" is added, "CODE" is refused; a refused definition leaves the list unchanged.
  if (IndexOf(def.Name) >= 0) throw EDatabaseError(QString("Duplicate field name '%1'").arg(def.Name));
  m_items.push_back(def);
  return m_items.back();
}

int TFieldDefs::IndexOf(const QString& name) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

TFieldDef* TFieldDefs::Find(const QString& name) {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &m_items[static_cast<size_t>(i)];
}

const TFieldDef* TFieldDefs::Find(const QString& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &m_items[static_cast<size_t>(i)];
}
