#pragma once
// A combo box that lists the rows of a dataset: each item shows ListField and keeps KeyField as
// its key. KeyValue is the key of the item shown (null when none); setting it to a key the list
// does not hold shows nothing. The mouse wheel changes the item only while the combo has the
// focus (the focus comes by a click or the keyboard, never by the wheel); otherwise it scrolls
// the page the combo is on.
#include <QComboBox>
#include <QVariant>

class QWheelEvent;

class TDataSet;

class TDBLookupComboBox : public QComboBox {
 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);
  // Fills the list from the dataset's rows (from its first row on; the cursor ends at the last).
  void CarregaLista(TDataSet& ListSource, const QString& KeyField, const QString& ListField);
  QVariant KeyValue() const;
  void SetKeyValue(const QVariant& Key);

 protected:
  void wheelEvent(QWheelEvent* e) override;
};
