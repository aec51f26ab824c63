/*
 * Keeps running totals over records and prints one of them. Accumulate takes in one record at a
 * time, Value picks the result by m_info, and GetText formats it for the base class to print.
 */
#include "platform/report/RLDBResult.h"

#include "platform/data/DataSet.h"
#include "platform/report/RLDataController.h"
#include "platform/report/RLReport.h"
#include "platform/rtl/SysUtils.h"

TRLDBResult::TRLDBResult(TRLContainer* parent, const QString& name, const QString& dataField, TRLResultInfo info,
                         const QString& displayMask)
    : TRLCustomText(parent, name), m_dataField(dataField), m_info(info), m_displayMask(displayMask) {
  Report()->RegisterResult(this);
}

void TRLDBResult::Evaluate(std::vector<TRLDrawItem>& items, double x, double y) {
  TRLCustomText::Evaluate(items, x, y);
  // Runs also when the element was hidden or refused by BeforePrint, so the next stretch still
  // starts from zero.
  if (m_resetAfterPrint) Reset();
}

TDataSet* TRLDBResult::DataSet() const {
  if (m_dataSet) return m_dataSet;
  TRLDataController* c = Controller();
  return c ? c->DataSet() : nullptr;
}

void TRLDBResult::Reset() {
  m_count = 0;
  m_values = 0;
  m_sum = m_min = m_max = 0;
}

void TRLDBResult::Accumulate() {
  ++m_count;
  // The record is counted before this return, so riCount works without a field and includes NULLs.
  if (m_info == riCount || m_dataField.isEmpty()) return;
  TDataSet* ds = DataSet();
  if (!ds) return;
  const TField* f = ds->FieldByName(m_dataField);
  if (f->IsNull()) return;
  const double v = f->AsFloat();
  // The first value seeds both bounds; starting from 0 would give 5 and 8 a minimum of 0.
  if (m_values == 0) {
    m_min = m_max = v;
  } else {
    m_min = qMin(m_min, v);
    m_max = qMax(m_max, v);
  }
  m_sum += v;
  ++m_values;
}

double TRLDBResult::Value() const {
  switch (m_info) {
    case riSum:
      return m_sum;
    case riCount:
      return m_count;
    case riMin:
      return m_min;
    case riMax:
      return m_max;
    case riAverage:
      // Divides by the non-NULL values: 4, NULL and 8 average 6.
      return m_values ? m_sum / m_values : 0;
  }
  return 0;
}

QString TRLDBResult::GetText() const {
  return m_displayMask.isEmpty() ? FloatToStr(Value()) : FormatFloat(m_displayMask, Value());
}
