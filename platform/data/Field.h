#pragma once
// One column of a dataset: its definition, display settings and provider flags, and typed
// access to the value of the dataset's current record.
//
// Values are held as QVariant of the field's own kind: QString (text and memo), int (ftSmallint,
// ftInteger), qlonglong (ftLargeint), bool, double (ftFloat, ftCurrency, ftBCD, ftFMTBcd), QDate
// (ftDate), QTime (ftTime), QDateTime (ftDateTime, ftTimeStamp), QByteArray (ftBlob, ftBytes).
// NULL is an invalid QVariant. Assigning converts to the field's kind; an empty text assigned to a
// text field (not a memo) makes it NULL, as the platform does.

#include <QVariant>
#include <functional>
#include <vector>

#include "platform/data/FieldTypes.h"
#include "platform/rtl/SysUtils.h"

class TDataSet;

class TField {
 public:
  TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size = 0, TFieldKind kind = fkData);
  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return m_dataSet; }
  const QString& FieldName() const { return m_fieldName; }
  TFieldType DataType() const { return m_dataType; }
  int Size() const { return m_size; }  // for ftBCD/ftFMTBcd: decimals
  void SetSize(int s) { m_size = s; }
  int Precision() const { return m_precision; }
  void SetPrecision(int p) { m_precision = p; }
  TFieldKind FieldKind() const { return m_kind; }
  // Changes the kind of a field of a closed dataset (raises on an open one): the field takes its
  // place among the data or the computed fields at the next opening. A data field made
  // calculated or internally calculated no longer reads the column of its name; the dataset's
  // OnCalcFields gives it its value for each record.
  void SetFieldKind(TFieldKind kind);
  // The field's component name (the dataset's name and the field name, as the field builders
  // give it), apart from the column it shows (FieldName); empty unless set.
  const QString& Name() const { return m_name; }
  void SetName(const QString& name) { m_name = name; }
  // The value is computed for the record (calculated and lookup fields), not stored in it.
  bool Calculated() const { return m_kind == fkCalculated || m_kind == fkInternalCalc || m_kind == fkLookup; }
  bool Lookup() const { return m_kind == fkLookup; }
  bool Required() const { return m_required; }
  void SetRequired(bool r) { m_required = r; }
  bool ReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool r) { m_readOnly = r; }
  bool Visible() const { return m_visible; }
  void SetVisible(bool v) { m_visible = v; }
  // DisplayLabel defaults to the field name.
  QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
  void SetDisplayLabel(const QString& l) { m_displayLabel = l; }
  QString DisplayName() const { return DisplayLabel(); }
  // FormatFloat mask for numbers, FormatDateTime format for dates; used by DisplayText.
  const QString& DisplayFormat() const { return m_displayFormat; }
  void SetDisplayFormat(const QString& f) { m_displayFormat = f; }
  // Edit mask "mask;save-literals;blank-char" (platform/data/EditMask.h). On a text field it
  // shapes DisplayText and the edit text; on a time field a time-of-day mask ("!90:00:\0\0;1;_")
  // shows and edits the time of day of the value.
  const QString& EditMask() const { return m_editMask; }
  void SetEditMask(const QString& m) { m_editMask = m; }
  // The message of the field's constraint; report forms mark with "NAO MOSTRA" the fields their
  // text export does not offer.
  const QString& ConstraintErrorMessage() const { return m_constraintErrorMessage; }
  void SetConstraintErrorMessage(const QString& m) { m_constraintErrorMessage = m; }
  int DisplayWidth() const;
  void SetDisplayWidth(int w) { m_displayWidth = w; }
  TProviderFlags ProviderFlags() const { return m_providerFlags; }
  void SetProviderFlags(TProviderFlags f) { m_providerFlags = f; }
  // Position in the dataset's field list.
  int Index() const;
  // Position of the value in the record buffer (set by the dataset).
  int FieldNo() const { return m_fieldNo; }

  // Value of the current record (or of the edit buffer while editing).
  QVariant Value() const;
  void SetValue(const QVariant& v);
  bool IsNull() const;
  void Clear() { SetValue(QVariant()); }

  QString AsString() const;
  int AsInteger() const;
  long long AsLargeInt() const;
  double AsFloat() const;
  double AsCurrency() const { return AsFloat(); }
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  QByteArray AsBytes() const;
  // Text for showing: OnGetText's when set; else DisplayFormat applied when set; otherwise AsString.
  QString DisplayText() const;
  // Text for an edit: with an edit mask, one character per mask position and its blank character
  // in the empty ones; otherwise AsString.
  QString EditText() const;
  // Assigns the text of an edit (as EditText gives it): under an edit mask only what the mask
  // keeps is stored; nothing typed makes the value NULL.
  void SetEditText(const QString& s);

  void SetAsString(const QString& s);
  void SetAsInteger(int v);
  void SetAsLargeInt(long long v);
  void SetAsFloat(double v);
  void SetAsCurrency(double v) { SetAsFloat(v); }
  void SetAsDateTime(TDateTime v);
  void SetAsBoolean(bool v);
  void SetAsBytes(const QByteArray& v);

  // Values of a change being reconciled (or of the current record's change log entry):
  // unassigned (invalid QVariant) when not known or not changed.
  QVariant OldValue() const;
  QVariant CurValue() const;
  QVariant NewValue() const;

  // Called when the value was assigned (OnValidate before it is stored: raise to refuse it).
  std::function<void(TField&)> OnChange;
  std::function<void(TField&)> OnValidate;
  // The text shown for the value (DisplayText), in place of the formatted value when set.
  std::function<QString(TField& Sender)> OnGetText;

  // Converts a value to this field's kind (raises EConvertError on text that does not read).
  QVariant ConvertValue(const QVariant& v) const;
  // The same, for any field type (used by datasets and packets).
  static QVariant ConvertToType(const QVariant& v, TFieldType type);
  // Text of a value of a field type, as AsString gives it.
  static QString ValueToString(const QVariant& v, TFieldType type);
  // Order of two values of a field type: NULL first; text optionally ignoring case.
  static int CompareValues(const QVariant& a, const QVariant& b, TFieldType type, bool caseInsensitive = false);

 private:
  friend class TDataSet;
  TDataSet* m_dataSet;
  QString m_name;
  QString m_fieldName;
  TFieldType m_dataType;
  int m_size;
  int m_precision = 0;
  TFieldKind m_kind;
  bool m_required = false;
  bool m_readOnly = false;
  bool m_visible = true;
  QString m_displayLabel;
  QString m_displayFormat;
  QString m_editMask;
  QString m_constraintErrorMessage;
  int m_displayWidth = 0;
  TProviderFlags m_providerFlags = DefaultProviderFlags;
  int m_fieldNo = -1;
};

class TFields {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TField* Fields(int i) const { return m_items.at(static_cast<size_t>(i)); }
  TField* operator[](int i) const { return Fields(i); }
  // Names compared ignoring case.
  TField* FindField(const QString& name) const;
  // Raises EDatabaseError "Field 'X' not found".
  TField* FieldByName(const QString& name) const;
  int IndexOf(const TField* f) const;

  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  friend class TDataSet;
  std::vector<TField*> m_items;  // owned by the dataset
};
