#pragma once
// The data-aware combo box whose list shows one text per choice (Items) while the field
// stores a code (Values): "Credora", "Devedora", "Ambos" stored as "C", "D", "A". Value reads
// and selects the current choice by its code.

#include <QComboBox>
#include <QStringList>

#include "controls/EventosControles.h"
#include "controls/FieldDataLink.h"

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

 private:
  void DataChange();
  void UpdateData();

  QStringList m_values;
  TFieldDataLink FDataLink;
  bool m_lendo = false;
};
