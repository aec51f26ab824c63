#pragma once
// Parameters of a statement: named, typed values bound at execution.

#include <QStringList>
#include <QVariant>
#include <vector>

#include "platform/data/FieldTypes.h"
#include "platform/rtl/SysUtils.h"

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  TParam() = default;
  TParam(const QString& name, TFieldType dataType = ftUnknown, TParamType paramType = ptInput)
      : m_name(name), m_dataType(dataType), m_paramType(paramType) {}

  const QString& Name() const { return m_name; }
  void SetName(const QString& n) { m_name = n; }
  TFieldType DataType() const { return m_dataType; }
  void SetDataType(TFieldType t) { m_dataType = t; }
  TParamType ParamType() const { return m_paramType; }
  void SetParamType(TParamType t) { m_paramType = t; }

  // NULL is an invalid QVariant. Setting a value of unknown type takes the type from the value.
  const QVariant& Value() const { return m_value; }
  void SetValue(const QVariant& v);
  bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
  void Clear() { m_value = QVariant(); }

  QString AsString() const;
  int AsInteger() const;
  long long AsLargeInt() const;
  double AsFloat() const;
  double AsCurrency() const { return AsFloat(); }
  TDateTime AsDateTime() const;
  TDateTime AsDate() const { return Int(AsDateTime()); }
  bool AsBoolean() const;

  void SetAsString(const QString& v);
  void SetAsInteger(int v);
  void SetAsLargeInt(long long v);
  void SetAsFloat(double v);
  void SetAsCurrency(double v);
  void SetAsBCD(double v);
  void SetAsDateTime(TDateTime v);
  void SetAsDate(TDateTime v);
  void SetAsTime(TDateTime v);
  void SetAsBoolean(bool v);
  void SetAsBlob(const QByteArray& v);

  // The value as it is handed to the database driver (dates as QDate/QDateTime, ...).
  QVariant BindValue() const;

  bool operator==(const TParam& o) const = default;

 private:
  QString m_name;
  TFieldType m_dataType = ftUnknown;
  TParamType m_paramType = ptInput;
  QVariant m_value;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TParam& Items(int i) { return m_items.at(static_cast<size_t>(i)); }
  const TParam& Items(int i) const { return m_items.at(static_cast<size_t>(i)); }
  TParam& operator[](int i) { return Items(i); }
  const TParam& operator[](int i) const { return Items(i); }

  // Names compared ignoring case. ParamByName raises EDatabaseError "Parameter 'X' not found".
  TParam& ParamByName(const QString& name);
  const TParam& ParamByName(const QString& name) const;
  TParam* FindParam(const QString& name);
  const TParam* FindParam(const QString& name) const;
  int IndexOf(const QString& name) const;
  TParam& CreateParam(TFieldType dataType, const QString& name, TParamType paramType = ptInput);
  TParam& AddParam(const TParam& p);
  void Clear() { m_items.clear(); }
  // Values (and types) of the parameters of the same name in source.
  void AssignValues(const TParams& source);

  // Reads the ":Name" placeholders of a statement; quoted literals ('...' and "..."), "::",
  // and comments (-- and /* */) are skipped. Returns the statement with each placeholder
  // replaced by "?"; names receives one entry per placeholder, in order (a name may repeat).
  // When doCreate, a parameter is created for every name not yet present (once per name).
  QString ParseSQL(const QString& sql, bool doCreate = true, QStringList* names = nullptr);

  bool operator==(const TParams& o) const = default;

  auto begin() { return m_items.begin(); }
  auto end() { return m_items.end(); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  std::vector<TParam> m_items;
};
