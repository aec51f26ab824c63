#pragma once
// A field of the current record. DisplayMask formats numbers (FormatFloat) and dates
// (FormatDateTime); EditMask (see MaskUtils.h) formats the text after that. A NULL value, a
// closed or empty dataset print nothing. The dataset is the element's own, else the one of the
// report or sub-detail that runs its band.

#include "platform/report/RLCustomText.h"

class TDataSet;
class TField;

class TRLDBText : public TRLCustomText {
 public:
  TRLDBText(TRLContainer* parent, const QString& name, const QString& dataField = QString(),
            const QString& displayMask = QString());

  TDataSet* DataSet() const;
  void SetDataSet(TDataSet* ds) { m_dataSet = ds; }
  const QString& DataField() const { return m_dataField; }
  void SetDataField(const QString& f) { m_dataField = f; }
  const QString& DisplayMask() const { return m_displayMask; }
  void SetDisplayMask(const QString& m) { m_displayMask = m; }
  const QString& EditMask() const { return m_editMask; }
  void SetEditMask(const QString& m) { m_editMask = m; }
  // The field printed; nullptr while nothing can be read. Raises EDatabaseError for a field the
  // dataset does not have.
  TField* Field() const;
  QString GetText() const override;

  // The text of a field through a display mask, as the report prints it.
  static QString FormatField(const TField& f, const QString& displayMask);

 private:
  TDataSet* m_dataSet = nullptr;
  QString m_dataField;
  QString m_displayMask;
  QString m_editMask;
};
