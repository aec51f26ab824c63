/*
 * Keeps a pick-only combo and a dataset field in step by code instead of by text. A user's pick or
 * SetValue ends in Change, which has the data link store the code through UpdateData. In the other
 * direction the link calls DataChange, which selects the entry whose code the field holds. m_lendo
 * is set while the code itself moves the selection, and Change leaves the field alone during that
 * time.
 */
#include "controls/DBComboBoxQel.h"

#include <QWheelEvent>

#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"

TDBComboBoxQel::TDBComboBoxQel(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setFocusPolicy(Qt::StrongFocus);
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
    ExecutaEvento([this] {
      if (OnClick) OnClick(this);
      Change();
    });
  });
}

void TDBComboBoxQel::wheelEvent(QWheelEvent* e) {
  if (hasFocus())
    QComboBox::wheelEvent(e);
  else
    e->ignore();
}

TDBComboBoxQel::~TDBComboBoxQel() {
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
}

QStringList TDBComboBoxQel::Items() const {
  QStringList r;
  for (int i = 0; i < count(); ++i) r << itemText(i);
  return r;
}

void TDBComboBoxQel::SetItems(const QStringList& items) {
  // QComboBox selects the first entry by itself when an empty list is filled, so the selection is
  // dropped with -1. DataChange then picks the entry of the field; with no field the combo stays
  // unselected.
  m_lendo = true;
  clear();
  addItems(items);
  setCurrentIndex(-1);
  m_lendo = false;
  DataChange();
}

void TDBComboBoxQel::SetValues(const QStringList& values) {
  m_values = values;
  DataChange();
}

// With Items "Credora", "Devedora" and Values "C", "" the codes are "C" and "Devedora".
QString TDBComboBoxQel::ValorDoItem(int I) const {
  if (I >= 0 && I < m_values.size() && !m_values[I].isEmpty()) return m_values[I];
  if (I >= 0 && I < count()) return itemText(I);
  return QString();
}

QString TDBComboBoxQel::Value() const {
  const int i = currentIndex();
  if (i < 0) return QString();
  return m_values.value(i);
}

void TDBComboBoxQel::SetValue(const QString& V) {
  const int atual = currentIndex();
  if (atual >= 0 && m_values.value(atual) == V) return;
  int achado = -1;
  for (int i = 0; i < count(); ++i)
    if (ValorDoItem(i) == V) {
      achado = i;
      break;
    }
  m_lendo = true;
  setCurrentIndex(achado);
  m_lendo = false;
  Change();
}

void TDBComboBoxQel::Change() {
  if (FDataLink.Field() && !m_lendo) {
    if (FDataLink.Edit()) {
      FDataLink.Modified();
      FDataLink.UpdateRecord();
    } else {
      DataChange();  // the dataset cannot be edited: the field's choice comes back
      return;
    }
  }
  if (OnChange) OnChange(this);
}

void TDBComboBoxQel::UpdateData() {
  TField* f = FDataLink.Field();
  if (!f) return;
  const QString v = ValorDoItem(currentIndex());
  // An entry with neither code nor text is stored as null, just like no selection.
  if (currentIndex() < 0 || v.isEmpty())
    f->Clear();
  else
    f->SetAsString(v);
}

void TDBComboBoxQel::DataChange() {
  TField* f = FDataLink.Field();
  if (!f) return;
  // Null and the empty string both skip the search, so achado stays -1 and the combo shows no
  // choice.
  const QString v = f->IsNull() ? QString() : f->AsString();
  int achado = -1;
  for (int i = 0; i < count() && !v.isEmpty(); ++i)
    if (ValorDoItem(i) == v) {
      achado = i;
      break;
    }
  m_lendo = true;
  setCurrentIndex(achado);
  m_lendo = false;
}
