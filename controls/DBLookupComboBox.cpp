#include "controls/DBLookupComboBox.h"

#include <QWheelEvent>

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void TDBLookupComboBox::wheelEvent(QWheelEvent* e) {
  if (hasFocus())
    QComboBox::wheelEvent(e);
  else
    e->ignore();
}

void TDBLookupComboBox::CarregaLista(TDataSet& ListSource, const QString& KeyField, const QString& ListField) {
  clear();
  if (!ListSource.Active()) return;
  for (ListSource.First(); !ListSource.Eof(); ListSource.Next())
    addItem(ListSource.FieldByName(ListField)->AsString(), ListSource.FieldByName(KeyField)->Value());
  setCurrentIndex(-1);
}

QVariant TDBLookupComboBox::KeyValue() const { return currentIndex() >= 0 ? currentData() : QVariant(); }

void TDBLookupComboBox::SetKeyValue(const QVariant& Key) {
  if (Key.isNull() || !Key.isValid()) {
    setCurrentIndex(-1);
    return;
  }
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toString() == Key.toString()) {
      setCurrentIndex(i);
      return;
    }
  setCurrentIndex(-1);
}
