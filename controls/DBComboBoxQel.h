#pragma once
// The data-aware combo box whose list shows one text per choice (Items) while the field
// stores a code (Values): "Credora", "Devedora", "Ambos" stored as "C", "D", "A". Value reads
// and selects the current choice by its code. The mouse wheel changes the choice only while the
// combo has the focus (given by a click or the keyboard, never by the wheel); otherwise it
// scrolls the page the combo is on.

#include <QComboBox>
#include <QStringList>

#include "controls/EventosControles.h"
#include "controls/FieldDataLink.h"

class QWheelEvent;
class TDataSource;

class TDBComboBoxQel : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBComboBoxQel(QWidget* parent = nullptr);
  ~TDBComboBoxQel() override;

  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }

  // The texts shown and the codes stored, entry by entry.
  QStringList Items() const;
  void SetItems(const QStringList& items);
  const QStringList& Values() const { return m_values; }
  void SetValues(const QStringList& values);
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int i) { setCurrentIndex(i); }

  // The code of entry I: Values[I] when present and not empty, else Items[I], else empty.
  QString ValorDoItem(int I) const;
  // Values[ItemIndex] (empty when nothing is selected or the entry has no value).
  QString Value() const;
  // Selects the first entry whose code is V (none: no selection), then passes the selection to
  // the field and raises OnChange; the value already selected changes nothing.
  void SetValue(const QString& V);

  TNotifyEvent OnChange;
  TNotifyEvent OnClick;

 protected:
  // Passes the selection to the data link and raises OnChange.
  virtual void Change();
  void wheelEvent(QWheelEvent* e) override;

 private:
  void DataChange();
  void UpdateData();

  QStringList m_values;
  TFieldDataLink FDataLink;
  bool m_lendo = false;
};
