/*
 * Keeps the check mark in each list item's own check state; an index outside the list reads as
 * unchecked and is ignored when set.
 */
#include "controls/CheckListBox.h"

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {}

void TCheckListBox::AddItem(const QString& Texto, bool Marcado) {
  auto* it = new QListWidgetItem(Texto, this);
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  // Qt draws the box only once an item has a check state.
  it->setCheckState(Marcado ? Qt::Checked : Qt::Unchecked);
}

bool TCheckListBox::Checked(int Index) const {
  const QListWidgetItem* it = item(Index);
  return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int Index, bool Marcado) {
  if (QListWidgetItem* it = item(Index)) it->setCheckState(Marcado ? Qt::Checked : Qt::Unchecked);
}
