#pragma once
// Definitions of the fields of a dataset (structure only, no values).

#include <QString>
#include <vector>

#include "platform/data/FieldTypes.h"

class TFieldDef {
 public:
  TFieldDef() = default;
  TFieldDef(const QString& name, TFieldType dataType, int size = 0, bool required = false)
      : Name(name), DataType(dataType), Size(size), Required(required) {}

  QString Name;
  TFieldType DataType = ftUnknown;
  // Characters for text types; bytes for ftBytes; for ftBCD/ftFMTBcd the number of decimals.
  int Size = 0;
  // Total digits for ftBCD/ftFMTBcd; 0 otherwise.
  int Precision = 0;
  bool Required = false;
  // Carried with the data so that a provider applying a change log knows key and update fields.
  TProviderFlags ProviderFlags = DefaultProviderFlags;

  bool operator==(const TFieldDef& o) const = default;
};

class TFieldDefs {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TFieldDef& Items(int i) { return m_items.at(static_cast<size_t>(i)); }
  const TFieldDef& Items(int i) const { return m_items.at(static_cast<size_t>(i)); }
  TFieldDef& operator[](int i) { return Items(i); }
  const TFieldDef& operator[](int i) const { return Items(i); }

  // Adds a definition; a name already present raises EDatabaseError "Duplicate field name 'X'".
  TFieldDef& Add(const QString& name, TFieldType dataType, int size = 0, bool required = false);
  TFieldDef& Add(const TFieldDef& def);
  void Clear() { m_items.clear(); }
  // Names compared ignoring case; -1 / nullptr when absent.
  int IndexOf(const QString& name) const;
  TFieldDef* Find(const QString& name);
  const TFieldDef* Find(const QString& name) const;

  bool operator==(const TFieldDefs& o) const = default;

  auto begin() { return m_items.begin(); }
  auto end() { return m_items.end(); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  std::vector<TFieldDef> m_items;
};
