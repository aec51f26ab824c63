/*
 * Reads one field of the current record and shapes it into text: Field finds it, FormatField
 * applies the display mask, and GetText passes the result through the edit mask.
 */
#include "platform/report/RLDBText.h"

#include "platform/data/DataSet.h"
#include "platform/report/MaskUtils.h"
#include "platform/report/RLDataController.h"
#include "platform/rtl/SysUtils.h"

TRLDBText::TRLDBText(TRLContainer* parent, const QString& name, const QString& dataField, const QString& displayMask)
    : TRLCustomText(parent, name), m_dataField(dataField), m_displayMask(displayMask) {}

TDataSet* TRLDBText::DataSet() const {
  if (m_dataSet) return m_dataSet;
  TRLDataController* c = Controller();
  return c ? c->DataSet() : nullptr;
}

TField* TRLDBText::Field() const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty() || m_dataField.isEmpty()) return nullptr;
  return ds->FieldByName(m_dataField);
}

QString TRLDBText::FormatField(const TField& f, const QString& displayMask) {
  if (f.IsNull()) return QString();
  if (!displayMask.isEmpty()) {
    if (IsFloatFieldType(f.DataType()) || IsIntegerFieldType(f.DataType()))
      return FormatFloat(displayMask, f.AsFloat());
    if (IsDateTimeFieldType(f.DataType())) return FormatDateTime(displayMask, f.AsDateTime());
  }
  // Other types, and any field without a display mask, fall back to the field's own display text.
  return f.DisplayText();
}

QString TRLDBText::GetText() const {
  TField* f = Field();
  if (!f) return QString();
  const QString text = FormatField(*f, m_displayMask);
  // A NULL gives empty text, which FormatMaskText returns unchanged, so no blanks are printed.
  return m_editMask.isEmpty() ? text : FormatMaskText(m_editMask, text);
}
