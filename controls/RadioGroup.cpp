/*
 * Shows a list of captions as radio buttons and reports the choice by position. SetItems and
 * SetColumns both end in Monta, which deletes the buttons and builds new ones, so a pointer from
 * Botao lasts only until the next such call. The chosen position is carried over without calling
 * OnClick.
 */
#include "controls/RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& Caption, QWidget* parent) : QGroupBox(Caption, parent) {
  FLayout = new QGridLayout(this);
}

void TRadioGroup::SetItems(const QStringList& Items) {
  FItems = Items;
  Monta();
}

void TRadioGroup::SetColumns(int Columns) {
  FColumns = Columns < 1 ? 1 : Columns;
  Monta();
}

void TRadioGroup::Monta() {
  const int atual = ItemIndex();
  for (QRadioButton* b : FBotoes) delete b;
  FBotoes.clear();
  // Rounded up, and filled column by column: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3 rows,
  // so item 3 lands in row 0 of column 1.
  const int linhas = (static_cast<int>(FItems.size()) + FColumns - 1) / FColumns;
  for (int i = 0; i < FItems.size(); ++i) {
    auto* b = new QRadioButton(FItems[i], this);
    b->setObjectName(objectName() + QStringLiteral("_") + QString::number(i));
    FLayout->addWidget(b, linhas ? i % linhas : 0, linhas ? i / linhas : 0);
    QObject::connect(b, &QRadioButton::clicked, this, [this]() {
      if (OnClick) OnClick();
    });
    FBotoes.push_back(b);
  }
  if (atual >= 0 && atual < static_cast<int>(FBotoes.size())) FBotoes[static_cast<size_t>(atual)]->setChecked(true);
}

int TRadioGroup::ItemIndex() const {
  for (size_t i = 0; i < FBotoes.size(); ++i)
    if (FBotoes[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TRadioGroup::SetItemIndex(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FBotoes.size())) {
    for (QRadioButton* b : FBotoes) {
      // A checked auto-exclusive button refuses to be unchecked, so exclusivity is lifted for the
      // moment.
      b->setAutoExclusive(false);
      b->setChecked(false);
      b->setAutoExclusive(true);
    }
  } else {
    FBotoes[static_cast<size_t>(Index)]->setChecked(true);
  }
  // setChecked does not emit clicked, so the callback is made here.
  if (OnClick) OnClick();
}

QRadioButton* TRadioGroup::Botao(int Index) const {
  return Index >= 0 && Index < static_cast<int>(FBotoes.size()) ? FBotoes[static_cast<size_t>(Index)] : nullptr;
}
