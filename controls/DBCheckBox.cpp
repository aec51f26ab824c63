/*
 * Ties a check box to a dataset field through FDataLink, whose two callbacks carry the state in
 * each direction. A click changes the box only after the link agrees to edit; without a field it
 * acts as a plain check box.
 */
#include "controls/DBCheckBox.h"

#include "controls/DataSource.h"
#include "platform/data/Field.h"

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent) {
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
}

// The callbacks capture this, so they are removed before the object goes away.
TDBCheckBox::~TDBCheckBox() {
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
}

void TDBCheckBox::nextCheckState() {
  if (!FDataLink.Field()) {
    QCheckBox::nextCheckState();
    return;
  }
  if (!FDataLink.Edit()) return;  // a dataset that cannot be edited keeps the field's state
  QCheckBox::nextCheckState();
  FDataLink.Modified();
  FDataLink.UpdateRecord();
}

void TDBCheckBox::UpdateData() {
  TField* f = FDataLink.Field();
  if (!f) return;
  switch (checkState()) {
    case Qt::Checked:
      f->SetAsString(ValueChecked);
      break;
    case Qt::Unchecked:
      f->SetAsString(ValueUnchecked);
      break;
    default:
      // The grayed state is stored as null.
      f->Clear();
      break;
  }
}

void TDBCheckBox::DataChange() {
  TField* f = FDataLink.Field();
  Qt::CheckState estado = AllowGrayed() ? Qt::PartiallyChecked : Qt::Unchecked;
  if (f && !f->IsNull()) {
    const QString v = f->AsString();
    if (v.compare(ValueChecked, Qt::CaseInsensitive) == 0)
      estado = Qt::Checked;
    else if (v.compare(ValueUnchecked, Qt::CaseInsensitive) == 0)
      estado = Qt::Unchecked;
  }
  // Signals are blocked so that showing a field's value is not reported as a change of state.
  const bool antes = blockSignals(true);
  setCheckState(estado);
  blockSignals(antes);
}
