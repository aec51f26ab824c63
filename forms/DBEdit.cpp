/*
 * Ties Qt widgets to dataset fields in both directions. A data change reaches the widget through
 * DataChange; a user's edit puts the dataset into edit mode and marks the link modified, and the
 * link's UpdateRecord then has UpdateData copy the widget into the field. FLendo is raised while
 * the code itself is filling a widget, so that this is not taken for user input. The navigator
 * acts on the dataset behind its source and has pending edits written before a post.
 */
#include "forms/DBEdit.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "platform/data/EditMask.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"

// ---- TDBEdit ----

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
  connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (FLendo) return;
    // The text is replaced only when the case conversion changes it; setText moves the cursor to
    // the end, so the position is put back for typing in the middle of a word.
    QString ajustado = t;
    if (FCharCase == TCharCaseQel::Maiusculo) ajustado = t.toUpper();
    if (FCharCase == TCharCaseQel::Minusculo) ajustado = t.toLower();
    if (ajustado != t) {
      const int pos = cursorPosition();
      FLendo = true;
      setText(ajustado);
      setCursorPosition(pos);
      FLendo = false;
    }
    if (!FDataLink.Field()) return;
    ExecutaEvento([this] {
      if (FDataLink.Edit()) FDataLink.Modified();
    });
  });
  connect(this, &QLineEdit::editingFinished, this, [this] { ExecutaEvento([this] { FDataLink.UpdateRecord(); }); });
}

TDBEdit::~TDBEdit() {
  // The callbacks capture this and the link is a member that outlives the destructor body, so they
  // are detached before the widget is torn down.
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
}

void TDBEdit::DataChange() {
  TField* f = FDataLink.Field();
  FLendo = true;
  // The field's edit mask becomes the edit's input mask; its text then holds one character per
  // mask position, whether the edit has the focus or not.
  const QString mascara = f ? MaskToQtInputMask(f->EditMask()) : QString();
  // The mask goes in before the text, because Qt lays the text out by the mask in force. With no
  // field the mask becomes empty, which also removes one set directly on the widget.
  if (mascara != inputMask()) setInputMask(mascara);
  if (!mascara.isEmpty())
    setText(f->EditText());
  else
    setText(f ? (hasFocus() ? f->AsString() : f->DisplayText()) : QString());
  FLendo = false;
}

void TDBEdit::UpdateData() {
  TField* f = FDataLink.Field();
  if (!f) return;
  // An empty unmasked edit stores null through Clear, not an empty string.
  if (!inputMask().isEmpty() && !f->EditMask().isEmpty())
    f->SetEditText(displayText());
  else if (text().isEmpty())
    f->Clear();
  else
    f->SetAsString(text());
}

// ---- TDBLookupCampo ----

TDBLookupCampo::TDBLookupCampo(QWidget* parent) : TDBLookupComboBox(parent) {
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
  // Qt emits activated for a user's choice only. The key is written to the field at once instead
  // of on leaving the box; when the dataset refuses to edit, DataChange puts the field's key back
  // on show.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
    if (FLendo || !FDataLink.Field()) return;
    ExecutaEvento([this] {
      if (FDataLink.Edit()) {
        FDataLink.Modified();
        FDataLink.UpdateRecord();
      } else {
        DataChange();
      }
    });
  });
}

TDBLookupCampo::~TDBLookupCampo() {
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
}

void TDBLookupCampo::DataChange() {
  TField* f = FDataLink.Field();
  FLendo = true;
  SetKeyValue(f && !f->IsNull() ? f->Value() : QVariant());
  FLendo = false;
}

void TDBLookupCampo::UpdateData() {
  TField* f = FDataLink.Field();
  if (!f) return;
  const QVariant v = KeyValue();
  if (v.isNull() || !v.isValid())
    f->Clear();
  else
    f->SetValue(v);
}

// ---- TDBNavigator ----

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(1);
  const struct {
    TNavigateBtn b;
    const char* nome;
    const char* texto;
  } botoes[] = {{nbFirst, "nbFirst", "|<"}, {nbPrior, "nbPrior", "<"},   {nbNext, "nbNext", ">"},
                {nbLast, "nbLast", ">|"},   {nbInsert, "nbInsert", "+"}, {nbDelete, "nbDelete", "-"},
                {nbEdit, "nbEdit", "^"},    {nbPost, "nbPost", "v"},     {nbCancel, "nbCancel", "x"},
                {nbRefresh, "nbRefresh", "@"}};
  for (const auto& b : botoes) {
    auto* t = new QToolButton(this);
    t->setObjectName(QString::fromLatin1(b.nome));
    t->setText(QString::fromLatin1(b.texto));
    l->addWidget(t);
    FBotoes[b.b] = t;
    // The lambda outlives the local button table, so it takes the action by value.
    const TNavigateBtn qual = b.b;
    connect(t, &QToolButton::clicked, this, [this, qual] { ExecutaEvento([this, qual] { BtnClick(qual); }); });
  }
}

void TDBNavigator::SetVisibleButtons(std::initializer_list<TNavigateBtn> visiveis) {
  for (auto& [b, t] : FBotoes) t->setVisible(false);
  for (TNavigateBtn b : visiveis) FBotoes.at(b)->setVisible(true);
}

void TDBNavigator::SetHints(const QStringList& hints) {
  // The position in the list is the enum value: hint 0 goes to nbFirst and hint 9 to nbRefresh.
  // Surplus hints are ignored.
  for (int i = 0; i < hints.size() && i <= nbRefresh; ++i) FBotoes.at(static_cast<TNavigateBtn>(i))->setToolTip(hints[i]);
}

void TDBNavigator::BtnClick(TNavigateBtn Botao) {
  TDataSet* d = FDataSource ? FDataSource->DataSet() : nullptr;
  if (!d || !d->Active()) return;
  if (BeforeAction) BeforeAction(Botao);
  // Read after BeforeAction, so a change of state made by that callback counts.
  const bool editando = d->State() == dsEdit || d->State() == dsInsert;
  switch (Botao) {
    case nbFirst: d->First(); break;
    case nbPrior: d->Prior(); break;
    case nbNext: d->Next(); break;
    case nbLast: d->Last(); break;
    case nbInsert: d->Insert(); break;
    case nbDelete:
      if (!d->IsEmpty() && (!ConfirmDelete || MessageDlg(QStringLiteral("Excluir este registro?"), mtConfirmation, mbYesNo) ==
                                                         mrYes))
        d->Delete();
      break;
    case nbEdit: d->Edit(); break;
    case nbPost:
      if (editando) {
        // Clicking a QToolButton does not take the focus by default, so editingFinished may not
        // have fired for the edit being typed in; its text is flushed here.
        FDataSource->UpdateRecord();
        d->Post();
      }
      break;
    case nbCancel:
      if (editando) d->Cancel();
      break;
    case nbRefresh: d->Refresh(); break;
  }
}
