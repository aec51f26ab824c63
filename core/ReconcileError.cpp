/*
 * Builds and runs the dialog for a refused record. The constructor lays out the widgets, then
 * turns the dataset's fields into texts, derives the grid columns from them and finally offers the
 * actions those columns allow; each of these steps reads what the one before it set. The grid
 * itself is filled when the dialog is shown and again at each click on a check box, from the
 * stored texts and not from the dataset. The action is read from the radio buttons after the
 * dialog is accepted.
 */
#include "core/ReconcileError.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Besides being shown, this text is the mark DisplayFieldValues compares with to filter rows, so
// entries must be built with this same constant.
const QString kNaoModificado = QStringLiteral("<Não Modificado>");
const QString kNenhumRegistro = QStringLiteral("<Nenhum Registro>");

bool CampoBinario(TFieldType t) { return t == ftBlob || t == ftBytes; }

}  // namespace

// A value outside the three kinds gives an empty text.
QString TextoTipoAlteracao(TUpdateKind UpdateKind) {
  switch (UpdateKind) {
    case ukModify:
      return QStringLiteral("Alteração");
    case ukInsert:
      return QStringLiteral("Inclusão");
    case ukDelete:
      return QStringLiteral("Exclusão");
  }
  return QString();
}

// The text is also part of the radio button's object name in InitReconcileActions, so changing one
// renames the button too.
QString TextoAcaoAjuste(TReconcileAction Action) {
  switch (Action) {
    case raSkip:
      return QStringLiteral("Ignorar");
    case raAbort:
      return QStringLiteral("Abortar");
    case raMerge:
      return QStringLiteral("Unir");
    case raCorrect:
      return QStringLiteral("Corrigir");
    case raCancel:
      return QStringLiteral("Cancelar");
    case raRefresh:
      return QStringLiteral("Reler");
  }
  return QString();
}

TReconcileAction TrataErroReconciliacao(TClientDataSet& DataSet, TUpdateKind UpdateKind,
                                        EReconcileError& ReconcileError) {
  // The form lives on the stack and keeps plain pointers to the dataset and the error, which is
  // enough because exec() returns before either goes out of use here.
  TReconcileErrorForm form(&DataSet, UpdateKind, &ReconcileError, QApplication::activeWindow());
  if (form.exec() == QDialog::Accepted) return form.Action();
  return raAbort;
}

TReconcileErrorForm::TReconcileErrorForm(TClientDataSet* DataSet, TUpdateKind UpdateKind, EReconcileError* Error,
                                         QWidget* parent)
    : QDialog(parent), FDataSet(DataSet), FUpdateKind(UpdateKind), FError(Error) {
  setObjectName("ReconcileErrorForm");
  resize(594, 394);

  auto* icone = new QLabel(this);
  icone->setObjectName("IconImage");
  icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  auto* rotuloTipo = new QLabel(QStringLiteral("Tipo de alteração:"), this);
  UpdateType = new QLabel(this);
  UpdateType->setObjectName("UpdateType");
  auto* rotuloErro = new QLabel(QStringLiteral("Mensagem de erro:"), this);
  ErrorMsg = new QPlainTextEdit(this);
  ErrorMsg->setObjectName("ErrorMsg");
  ErrorMsg->setReadOnly(true);
  ErrorMsg->setMaximumHeight(60);
  UpdateData = new QTableWidget(this);
  UpdateData->setObjectName("UpdateData");
  UpdateData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  UpdateData->horizontalHeader()->setDefaultSectionSize(119);
  UpdateData->verticalHeader()->hide();
  ConflictsOnly = new QCheckBox(QStringLiteral("Exibir apenas campos em conflito"), this);
  ConflictsOnly->setObjectName("ConflictsOnly");
  ChangedOnly = new QCheckBox(QStringLiteral("Exibir apenas campos modificados"), this);
  ChangedOnly->setObjectName("ChangedOnly");
  OK = new QPushButton(QStringLiteral("OK"), this);
  OK->setObjectName("OK");
  OK->setDefault(true);
  Cancel = new QPushButton(QStringLiteral("Cancelar"), this);
  Cancel->setObjectName("Cancel");
  Cancel->setAutoDefault(false);
  ActionGroup = new QGroupBox(QStringLiteral(" Ação de Ajuste "), this);
  ActionGroup->setObjectName("ActionGroup");
  // The layout installs itself in the group box; InitReconcileActions fetches it from there to add
  // the radio buttons.
  new QVBoxLayout(ActionGroup);
  // Hiding the group does not affect Action(), which reads the checked state of the buttons and
  // not their visibility.
  ActionGroup->hide();

  auto* topo = new QGridLayout;
  topo->addWidget(icone, 0, 0, 2, 1, Qt::AlignTop);
  topo->addWidget(rotuloTipo, 0, 1);
  topo->addWidget(UpdateType, 0, 2);
  topo->addWidget(rotuloErro, 1, 1, Qt::AlignTop);
  topo->addWidget(ErrorMsg, 1, 2);
  topo->setColumnStretch(2, 1);
  auto* marcas = new QHBoxLayout;
  marcas->addWidget(ConflictsOnly);
  marcas->addWidget(ChangedOnly);
  marcas->addStretch(1);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  botoes->addWidget(OK);
  botoes->addWidget(Cancel);
  auto* principal = new QVBoxLayout(this);
  principal->addLayout(topo);
  principal->addWidget(UpdateData, 1);
  principal->addLayout(marcas);
  principal->addWidget(ActionGroup);
  principal->addLayout(botoes);

  connect(OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The clicked signal comes from the user and not from setChecked, so presetting ConflictsOnly
  // further down does not fill the grid early.
  connect(ConflictsOnly, &QCheckBox::clicked, this, [this] { DisplayFieldValues(); });
  connect(ChangedOnly, &QCheckBox::clicked, this, [this] { DisplayFieldValues(); });

  if (const QScreen* tela = QApplication::primaryScreen())
    move(tela->availableGeometry().center() - QPoint(width() / 2, height() / 2));

  // Without a dataset the list of actions stays empty and Action() falls back to skip.
  if (!FDataSet) return;
  InitDataFields();
  setWindowTitle(QStringLiteral("Problema na alteração - ") + FDataSet->Name());
  UpdateType->setText(TextoTipoAlteracao(FUpdateKind));
  if (FError) {
    QString texto = FError->Message();
    if (!FError->Context().isEmpty()) texto += "\n" + FError->Context();
    ErrorMsg->setPlainText(texto);
  }
  // Must follow InitDataFields, which finds out whether a conflict column is needed, and precede
  // the lines below, which test the column indexes.
  SetupGrid();
  // With no value from the database there is nothing in conflict, so the filter is off and
  // disabled; left on, it would hide every field.
  ConflictsOnly->setEnabled(FCurColIdx > 0);
  ConflictsOnly->setChecked(FCurColIdx > 0);
  ChangedOnly->setEnabled(FNewColIdx > 0);
  InitReconcileActions();
  UpdateData->setFocus();
}

TReconcileErrorForm::~TReconcileErrorForm() = default;

// The unassigned case is tested first, so a binary field without a value also gets the mark the
// filters look for. Conversion exceptions become the cell's text, so one unreadable field does not
// stop the dialog.
QString TReconcileErrorForm::GetFieldValue(TField* Field, const QVariant& Value, bool Assigned) {
  if (!Assigned) return kNaoModificado;
  if (CampoBinario(Field->DataType())) return QStringLiteral("(Binário)");
  try {
    return TField::ValueToString(Value, Field->DataType());
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

void TReconcileErrorForm::InitDataFields() {
  FHasCurValues = false;
  for (TField* f : FDataSet->Fields()) {
    // Calculated and lookup fields are left out of the entries.
    if (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) continue;
    TFieldEntry e;
    e.Field = f;
    const QVariant antigo = f->OldValue();
    switch (FUpdateKind) {
      case ukModify: {
        // The value being applied is the record's; it counts as not modified only when it
        // equals the value first read (a field cleared to null is a change).
        const QVariant novo = f->NewValue();
        // A valid NewValue counts as a change by itself; otherwise the current value is compared
        // with the old one. With an old value of 10 and no NewValue, a current 10 shows as not
        // modified and a current 12 shows as 12.
        const bool mudou = novo.isValid() || f->Value() != antigo;
        e.NewValue = GetFieldValue(f, novo.isValid() ? novo : f->Value(), mudou);
        e.OldValue = GetFieldValue(f, antigo, true);
        break;
      }
      case ukInsert: {
        const QVariant novo = f->NewValue();
        // Passed as assigned even when null, so an inserted field never carries the not-modified
        // mark and the ChangedOnly filter keeps it.
        e.NewValue = GetFieldValue(f, novo.isValid() ? novo : f->Value(), true);
        break;
      }
      case ukDelete:
        e.OldValue = GetFieldValue(f, antigo, true);
        break;
    }
    // The test is for a valid variant, not a non-null one. A single field with such a value is
    // enough to give the whole grid its conflict column.
    const QVariant atual = f->CurValue();
    e.CurValue = GetFieldValue(f, atual, atual.isValid());
    if (atual.isValid()) FHasCurValues = true;
    FDataFields.push_back(e);
  }
}

// Column 0 is the field name, so an index of 0 means the column does not exist. A modification
// with conflicts gets new 1, conflicting 2 and original 3; without conflicts the original moves to
// 2. A deletion has the original at 1 and, if present, the conflicting value at 2.
void TReconcileErrorForm::SetupGrid() {
  QStringList titulos{QStringLiteral("Nome do Campo")};
  if (FUpdateKind == ukDelete) {
    FOldColIdx = static_cast<int>(titulos.size());
    titulos << QStringLiteral("Valor Original");
  } else {
    FNewColIdx = static_cast<int>(titulos.size());
    titulos << TextoTipoAlteracao(FUpdateKind) + QStringLiteral(" Valor");
  }
  if (FHasCurValues) {
    FCurColIdx = static_cast<int>(titulos.size());
    titulos << QStringLiteral("Valor Conflitante");
  }
  if (FUpdateKind == ukModify) {
    FOldColIdx = static_cast<int>(titulos.size());
    titulos << QStringLiteral("Valor Original");
  }
  UpdateData->setColumnCount(static_cast<int>(titulos.size()));
  UpdateData->setHorizontalHeaderLabels(titulos);
  // Rows as high as the text "SWgjp" in the grid's font, plus 7.
  UpdateData->verticalHeader()->setMinimumSectionSize(1);
  UpdateData->verticalHeader()->setDefaultSectionSize(
      QFontMetrics(UpdateData->font()).boundingRect(QStringLiteral("SWgjp")).height() + 7);
}

void TReconcileErrorForm::InitReconcileActions() {
  auto* layout = ActionGroup->layout();
  auto adiciona = [&](TReconcileAction a) {
    auto* r = new QRadioButton(TextoAcaoAjuste(a), ActionGroup);
    r->setObjectName(QStringLiteral("Acao") + TextoAcaoAjuste(a));
    layout->addWidget(r);
    FActions.emplace_back(r, a);
  };
  // Skip has to be added first, because the first entry is the one checked at the end.
  adiciona(raSkip);
  adiciona(raCancel);
  adiciona(raCorrect);
  // Refresh and merge are offered only when some field brought a value from the database.
  if (FCurColIdx > 0) {
    adiciona(raRefresh);
    adiciona(raMerge);
  }
  // The buttons share a parent, so Qt keeps them mutually exclusive and checking one clears the
  // others.
  FActions.front().first->setChecked(true);
}

TReconcileAction TReconcileErrorForm::Action() const {
  for (const auto& [botao, acao] : FActions)
    if (botao->isChecked()) return acao;
  return raSkip;
}

// The column widths come from the viewport's width, which depends on the laid-out size, so filling
// waits until the dialog is being shown.
void TReconcileErrorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  DisplayFieldValues();
}

void TReconcileErrorForm::DisplayFieldValues() {
  const int colunas = UpdateData->columnCount();
  UpdateData->clearContents();
  // Starts with one placeholder row, which remains when the filters let no field through.
  UpdateData->setRowCount(1);
  UpdateData->setItem(0, 0, new QTableWidgetItem(kNenhumRegistro));
  for (int c = 1; c < colunas; ++c) UpdateData->setItem(0, c, new QTableWidgetItem(QString()));
  bool vazio = true;
  for (const TFieldEntry& e : FDataFields) {
    // The two filters add up: with both checked, a field must have a conflicting value and a new
    // value to be listed.
    if (ConflictsOnly->isChecked() && e.CurValue == kNaoModificado) continue;
    if (ChangedOnly->isChecked() && e.NewValue == kNaoModificado) continue;
    int linha = 0;
    // The first field listed overwrites the placeholder in row 0; later ones each add a row, so
    // three fields end up in rows 0, 1 and 2.
    if (!vazio) {
      linha = UpdateData->rowCount();
      UpdateData->setRowCount(linha + 1);
    }
    vazio = false;
    // The table owns its items and deletes the one being replaced, so the placeholder cells need
    // no cleanup.
    auto celula = [&](int coluna, const QString& texto) {
      UpdateData->setItem(linha, coluna, new QTableWidgetItem(texto));
    };
    celula(0, e.Field->DisplayName());
    if (FNewColIdx > 0) celula(FNewColIdx, e.NewValue);
    if (FCurColIdx > 0) celula(FCurColIdx, e.CurValue);
    if (FOldColIdx > 0) celula(FOldColIdx, e.OldValue);
  }
  if (colunas > 1) {
    // Splits what the name column leaves evenly among the others, less one pixel each. A viewport
    // of 600, a name column of 119 and four columns give 481 / 3 = 160, minus 1, so 159. The check
    // above avoids dividing by zero.
    const int largura = (UpdateData->viewport()->width() - UpdateData->columnWidth(0)) / (colunas - 1) - 1;
    for (int c = 1; c < colunas; ++c) UpdateData->setColumnWidth(c, largura);
  }
}
