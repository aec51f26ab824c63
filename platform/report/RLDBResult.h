#pragma once
// A running result of a field over the records of its dataset (the report's or sub-detail's
// that runs its band, or its own): sum, count, minimum, maximum or average of the records run
// so far. With ResetAfterPrint it starts again after each print, so in a group footer it gives
// the group's result and in a summary the whole report's.

#include "platform/report/RLCustomText.h"

class TDataSet;

class TRLDBResult : public TRLCustomText {
 public:
  TRLDBResult(TRLContainer* parent, const QString& name, const QString& dataField = QString(),
              TRLResultInfo info = riSum, const QString& displayMask = QString());

  TDataSet* DataSet() const;
  void SetDataSet(TDataSet* ds) { m_dataSet = ds; }
  const QString& DataField() const { return m_dataField; }
  void SetDataField(const QString& f) { m_dataField = f; }
  TRLResultInfo Info() const { return m_info; }
  void SetInfo(TRLResultInfo i) { m_info = i; }
  const QString& DisplayMask() const { return m_displayMask; }
  void SetDisplayMask(const QString& m) { m_displayMask = m; }
  bool ResetAfterPrint() const { return m_resetAfterPrint; }
  void SetResetAfterPrint(bool v) { m_resetAfterPrint = v; }

  double Value() const;
  int Count() const { return m_count; }
  void Reset();
  // Takes the current record of the dataset in (NULL values are left out but for riCount).
  void Accumulate();

  QString GetText() const override;
  // Prints, then starts again when ResetAfterPrint is set.
  void Evaluate(std::vector<TRLDrawItem>& items, double x, double y) override;

 private:
  TDataSet* m_dataSet = nullptr;
  QString m_dataField;
  TRLResultInfo m_info;
  QString m_displayMask;
  bool m_resetAfterPrint = false;
  int m_count = 0;   // records taken in
  int m_values = 0;  // non-NULL values taken in
  double m_sum = 0, m_min = 0, m_max = 0;
};
