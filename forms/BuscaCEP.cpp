/*
 * Builds and runs the modal search for postal codes on a dataset that belongs to the billing
 * module. A search rewrites the command of cdsConCEP, and the grid shows its rows through dtsCEP.
 * OK copies the current row into the public fields before the dialog closes, because closing the
 * dialog also closes the dataset. The cleanup runs once, from done or at the latest from the
 * destructor, and nothing reconnects the dataset afterwards, so each search needs a new instance.
 */
#include "forms/BuscaCEP.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/dmFaturamento.h"
#include "controls/DBGridQel.h"
#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/ui/Dialogs.h"

namespace {

// Capitals are forced while the user types. textEdited is not emitted for setText, so the
// correction below does not call this handler again, and text set by code is not converted.
QLineEdit* EditMaiusculoBuscaCEP(QWidget* pai, const char* nome, int maximo) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  e->setMaxLength(maximo);
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    if (t != t.toUpper()) {
      // setText moves the cursor to the end; restoring the position lets the user go on typing in
      // the middle of a word.
      const int pos = e->cursorPosition();
      e->setText(t.toUpper());
      e->setCursorPosition(pos);
    }
  });
  return e;
}

}  // namespace

// The global module is used when none is passed. It may be null as well, which Consulta passes on
// as a null dataset.
TfrmBuscaCEP::TfrmBuscaCEP(QWidget* parent, TdmFaturamento* Faturamento)
    : QDialog(parent), FFaturamento(Faturamento ? Faturamento : dmFaturamento) {
  setObjectName(QStringLiteral("frmBuscaCEP"));
  setWindowTitle(QStringLiteral("Consulta de C.E.P."));
  setModal(true);
  auto* raiz = new QVBoxLayout(this);
  auto* filtros = new QGridLayout();
  EdtCidade = EditMaiusculoBuscaCEP(this, "EdtCidade", 70);
  EdtLogradouro = EditMaiusculoBuscaCEP(this, "EdtLogradouro", 70);
  filtros->addWidget(new QLabel(QStringLiteral("Cidade"), this), 0, 0);
  filtros->addWidget(EdtCidade, 1, 0);
  filtros->addWidget(new QLabel(QStringLiteral("Logradouro"), this), 0, 1);
  filtros->addWidget(EdtLogradouro, 1, 1);
  SpdBusca = new QToolButton(this);
  SpdBusca->setObjectName(QStringLiteral("SpdBusca"));
  SpdBusca->setText(QStringLiteral("..."));
  filtros->addWidget(SpdBusca, 1, 2);
  raiz->addLayout(filtros);
  // Created without a parent, so the destructor has to delete it.
  dtsCEP = new TDataSource();
  GrdCEPs = new TDBGridQel(this);
  GrdCEPs->setObjectName(QStringLiteral("GrdCEPs"));
  GrdCEPs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GrdCEPs->setSelectionBehavior(QAbstractItemView::SelectRows);
  GrdCEPs->AddColumn(QStringLiteral("CEP"), QStringLiteral("C.E.P."), 70);
  GrdCEPs->AddColumn(QStringLiteral("CIDADE"), QStringLiteral("Cidade"), 150);
  GrdCEPs->AddColumn(QStringLiteral("LOGRADOURO"), QStringLiteral("Logradouro"), 250);
  GrdCEPs->SetDataSource(dtsCEP);
  raiz->addWidget(GrdCEPs, 1);
  auto* botoes = new QHBoxLayout();
  BtnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
  BtnLimpar->setObjectName(QStringLiteral("BtnLimpar"));
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setEnabled(false);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Qt makes buttons in a dialog auto-default, so a focused one would take over Enter. With this
  // off, btnOk is the only default button.
  for (QPushButton* b : {BtnLimpar, btnOk, btnCancelar}) b->setAutoDefault(false);
  btnOk->setDefault(true);
  botoes->addWidget(BtnLimpar);
  botoes->addStretch();
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  raiz->addLayout(botoes);

  // The search can throw, so it goes through ExecutaEvento here and for the Enter key.
  connect(SpdBusca, &QToolButton::clicked, this, [this] { ExecutaEvento([this] { SpdBuscaClick(); }); });
  connect(BtnLimpar, &QPushButton::clicked, this, [this] { BtnLimparClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
  connect(GrdCEPs, &QAbstractItemView::doubleClicked, this, [this] { GrdCEPsDblClick(); });
  for (QLineEdit* e : {EdtCidade, EdtLogradouro}) e->installEventFilter(this);
  FormCreate();
}

// FormClose has to come first, since it still uses dtsCEP; after a normal close it returns at
// once.
TfrmBuscaCEP::~TfrmBuscaCEP() {
  FormClose();
  delete dtsCEP;
}

TClientDataSet* TfrmBuscaCEP::Consulta() const {
  return FFaturamento ? FFaturamento->Cds(QStringLiteral("cdsConCEP")) : nullptr;
}

void TfrmBuscaCEP::FormCreate() { dtsCEP->SetDataSet(Consulta()); }

// A dialog can receive several show events; the flag keeps a later one from wiping filters already
// typed.
void TfrmBuscaCEP::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (FMostrado) return;
  FMostrado = true;
  FormShow();
}

void TfrmBuscaCEP::FormShow() { BtnLimparClick(); }

// Only the filters are cleared: rows already found stay in the grid and OK keeps its state.
void TfrmBuscaCEP::BtnLimparClick() {
  EdtCidade->clear();
  EdtLogradouro->clear();
  EdtCidade->setFocus();
}

void TfrmBuscaCEP::SpdBuscaClick() {
  const QString cidade = EdtCidade->text();
  const QString rua = EdtLogradouro->text();
  if (cidade.isEmpty() && rua.isEmpty()) {
    MessageDlg(QStringLiteral("Campo requerido não informado. [%1]").arg(QStringLiteral("Nome da Cidade e/ou Logradouro")),
               mtWarning, mbOKOnly);
    return;
  }
  TClientDataSet* cds = Consulta();
  if (!cds) throw EDatabaseError(QStringLiteral("Módulo de faturamento não criado."));
  // The conditions and the parameters below are built under the same two tests and must stay in
  // step. City "SAO P" with no street gives "where CIDADE like :CIDADE" with the value "SAO P%", a
  // match on the start of the name.
  QStringList cond;
  if (!cidade.isEmpty()) cond << QStringLiteral("CIDADE like :CIDADE");
  if (!rua.isEmpty()) cond << QStringLiteral("LOGRADOURO like :LOGRADOURO");
  // The query is closed before its text and parameters change; old parameters are cleared because
  // the previous search may have used a different set.
  cds->Close();
  cds->SetCommandText(QStringLiteral("select * from FAT_CEP where ") + cond.join(QStringLiteral(" and ")));
  cds->Params().Clear();
  if (!cidade.isEmpty()) cds->Params().CreateParam(ftString, QStringLiteral("CIDADE")).SetAsString(cidade + QStringLiteral("%"));
  if (!rua.isEmpty()) cds->Params().CreateParam(ftString, QStringLiteral("LOGRADOURO")).SetAsString(rua + QStringLiteral("%"));
  cds->Open();
  if (!cds->IsEmpty()) {
    GrdCEPs->setFocus();
    btnOk->setEnabled(true);
  } else {
    MessageDlg(QStringLiteral("Nenhum registro encontrado com os parâmetros informados."), mtWarning, mbOKOnly);
    EdtCidade->setFocus();
    btnOk->setEnabled(false);
  }
}

void TfrmBuscaCEP::LimpaResultados() {
  CEP = 0;
  UF.clear();
  Bairro.clear();
  Cidade.clear();
  TipoVia.clear();
  Logradouro.clear();
}

// A double click on the grid arrives here too, even while the button is disabled, hence the branch
// without a row. The fields must be read before accept, which leads through done to FormClose and
// closes the dataset.
void TfrmBuscaCEP::btnOkClick() {
  TClientDataSet* cds = Consulta();
  if (cds && cds->Active() && !cds->IsEmpty()) {
    // As an integer the code loses leading zeros: 01310100 is returned as 1310100.
    CEP = cds->FieldByName(QStringLiteral("CEP"))->AsInteger();
    Logradouro = cds->FieldByName(QStringLiteral("LOGRADOURO"))->AsString();
    Cidade = cds->FieldByName(QStringLiteral("CIDADE"))->AsString();
    Bairro = cds->FieldByName(QStringLiteral("BAIRRO"))->AsString();
    TipoVia = cds->FieldByName(QStringLiteral("TIPOVIA"))->AsString();
    UF = cds->FieldByName(QStringLiteral("UF"))->AsString();
  } else {
    LimpaResultados();
  }
  accept();
}

void TfrmBuscaCEP::btnCancelarClick() {
  LimpaResultados();
  reject();
}

// accept and reject both end here, so the cleanup follows either outcome.
void TfrmBuscaCEP::done(int r) {
  QDialog::done(r);
  FormClose();
}

void TfrmBuscaCEP::FormClose() {
  if (FFechado) return;
  FFechado = true;
  EdtCidade->clear();
  EdtLogradouro->clear();
  if (TClientDataSet* cds = Consulta()) cds->Close();
  dtsCEP->SetDataSet(nullptr);
  if (Aplicacao) Aplicacao->SetPosicaoForm(y());
}

// Installed on the two filter edits only. Escape goes through btnCancelarClick so that the results
// are cleared too, and Enter searches. Returning true keeps both keys from the dialog's own
// handling.
bool TfrmBuscaCEP::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape) {
      btnCancelarClick();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      ExecutaEvento([this] { SpdBuscaClick(); });
      return true;
    }
  } else if (e->type() == QEvent::FocusIn) {
    // While a filter has the focus OK is not the default button; it becomes so again when the
    // focus leaves.
    btnOk->setDefault(false);
  } else if (e->type() == QEvent::FocusOut) {
    btnOk->setDefault(true);
  }
  return QDialog::eventFilter(o, e);
}
