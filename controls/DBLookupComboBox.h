#pragma once
// A combo box that lists the rows of a dataset: each item keeps KeyField as its key and shows the
// fields of ListField, one or more names separated by ";" as in the dataset's field lists. With
// several fields the drop-down list shows them side by side, one column each, and the closed box
// shows the field at ListFieldIndex (from 0; the first, unless set otherwise). KeyValue is the key of the item shown (null when none); setting
// it to a key the list does not hold shows nothing. The mouse wheel changes the item only while
// the combo has the focus (the focus comes by a click or the keyboard, never by the wheel);
// otherwise it scrolls the page the combo is on.
#include <QComboBox>
#include <QVariant>

class QWheelEvent;

class TDataSet;

class TDBLookupComboBox : public QComboBox {
 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);
  // Fills the list from the dataset's rows (from its first row on; the cursor ends at the last).
  // An unknown field name raises the dataset's error.
  void CarregaLista(TDataSet& ListSource, const QString& KeyField, const QString& ListField);
  QVariant KeyValue() const;
  void SetKeyValue(const QVariant& Key);
  // The field of ListField (from 0) the closed box shows, at once when set; an index outside the
  // list shows the first field.
  int ListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(int Indice);
  // The drop-down list, its columns as wide as their texts.
  void showPopup() override;

 protected:
  void wheelEvent(QWheelEvent* e) override;

 private:
  int FListFieldIndex = 0;
  void MostraCampoDaLista();
};
