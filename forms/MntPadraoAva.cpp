/*
 * Builds and runs a record maintenance window with a search tab, split into filter and result
 * pages, and a maintenance tab where one record is edited. The grid, the navigator, the keyboard
 * handling and the question asked on closing all work on the dataset behind dtsCadastro. A filled
 * filter enables btnProcurar, opening a result row moves to the maintenance tab, and each state
 * change of the dataset locks or frees the search page. FormCreate belongs before the first show,
 * because FormShow runs once and then clears the filter, attaches the keys and calls the entry
 * point that FormCreate made.
 */
#include "forms/MntPadraoAva.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "controls/CheckListBox.h"
#include "controls/DBGridQel.h"
#include "controls/DBLookupComboBox.h"
#include "controls/DataSource.h"
#include "controls/DatePicker.h"
#include "controls/EditSelRegistro.h"
#include "controls/ExecutaEvento.h"
#include "controls/RadioGroup.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/SQLDataSet.h"
#include "forms/DBEdit.h"
#include "forms/PontoEntrada.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// The direct children of Parent that are widgets, in creation order.
std::vector<QWidget*> FilhosMntPadraoAva(QWidget* Parent) {
  // A null Parent gives an empty list, so the recursive walkers below need no check of their own.
  // The list is a copy, so a change among the children during a walk does not disturb the loop.
  std::vector<QWidget*> r;
  if (!Parent) return r;
  for (QObject* o : Parent->children())
    if (auto* w = qobject_cast<QWidget*>(o)) r.push_back(w);
  return r;
}

// Tells the walkers which widgets to descend into. The QFrame test also lets them through the
// internal stack of a QTabWidget to its pages, but it matches text edits and lists too, since
// those derive from QFrame. Callers must therefore test for the concrete controls first and ask
// this last.
bool ContainerMntPadraoAva(QWidget* w) {
  return qobject_cast<QGroupBox*>(w) || qobject_cast<QTabWidget*>(w) ||
         (w->metaObject() == &QWidget::staticMetaObject) || qobject_cast<QFrame*>(w) != nullptr;
}

// Editing controls the key handler is attached to.
bool ControleEdicaoMntPadraoAva(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
         qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
         qobject_cast<QListWidget*>(w) || dynamic_cast<TDatePicker*>(w);
}

// Dynamic property that a form sets to true on a control to keep DBEditKeyDown away from it. It
// has to be set before AtribuiTeclasCampos walks the window, because it is read only there.
const char* const kTeclaPropria = "quarnKeyDownProprio";

}  // namespace

TfrmMntPadraoAva::TfrmMntPadraoAva(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMntPadraoAva"));
  // Closing only hides the window; the object stays alive until its owner deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  MontaTela();
}

// Both data sources are created without a Qt parent, so they have to be freed by hand.
TfrmMntPadraoAva::~TfrmMntPadraoAva() {
  delete dtsCadastro;
  delete dtsItemSelec;
}

void TfrmMntPadraoAva::MontaTela() {
  setWindowTitle(QStringLiteral("Form Manutenção Padrão Avançado"));
  auto* raiz = new QVBoxLayout(this);
  pgePrincipal = new QTabWidget(this);
  pgePrincipal->setObjectName(QStringLiteral("pgePrincipal"));
  tabConsulta = new QWidget();
  tabConsulta->setObjectName(QStringLiteral("tabConsulta"));
  tabManutencao = new QWidget();
  tabManutencao->setObjectName(QStringLiteral("tabManutencao"));
  pgePrincipal->addTab(tabConsulta, QStringLiteral(" &Consulta "));
  pgePrincipal->addTab(tabManutencao, QStringLiteral(" &Manutenção "));
  raiz->addWidget(pgePrincipal, 1);

  auto* lc = new QVBoxLayout(tabConsulta);
  pgeConsulta = new QTabWidget(tabConsulta);
  pgeConsulta->setObjectName(QStringLiteral("pgeConsulta"));
  tabFiltro = new QWidget();
  tabFiltro->setObjectName(QStringLiteral("tabFiltro"));
  tabResultado = new QWidget();
  tabResultado->setObjectName(QStringLiteral("tabResultado"));
  pgeConsulta->addTab(tabFiltro, QStringLiteral(" Filtr&o "));
  pgeConsulta->addTab(tabResultado, QStringLiteral(" &Resultado "));
  lc->addWidget(pgeConsulta, 1);
  auto* botoes = new QHBoxLayout();
  btnProcurar = new QPushButton(QStringLiteral("&Procurar"), tabConsulta);
  btnProcurar->setObjectName(QStringLiteral("btnProcurar"));
  // Stays disabled until EdtConsultaChange finds at least one filled filter field, which prevents
  // a search without any criterion.
  btnProcurar->setEnabled(false);
  btnLimpar = new QPushButton(QStringLiteral("&Limpar"), tabConsulta);
  btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
  btnLimpar->setToolTip(QStringLiteral("Limpa os campos"));
  btnFecharCon = new QPushButton(QStringLiteral("&Fechar"), tabConsulta);
  btnFecharCon->setObjectName(QStringLiteral("btnFecharCon"));
  for (QPushButton* b : {btnProcurar, btnLimpar, btnFecharCon}) {
    b->setAutoDefault(false);
    botoes->addWidget(b);
  }
  botoes->addStretch();
  lc->addLayout(botoes);

  // The data sources must exist before the grid and the navigator, which are both bound to
  // dtsCadastro further down.
  dtsCadastro = new TDataSource();
  dtsItemSelec = new TDataSource();
  auto* lr = new QVBoxLayout(tabResultado);
  grdResultado = new TDBGridQel(tabResultado);
  grdResultado->setObjectName(QStringLiteral("grdResultado"));
  grdResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdResultado->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdResultado->SetDataSource(dtsCadastro);
  lr->addWidget(grdResultado, 1);
  pnlPadraoAva = new QWidget(tabResultado);
  pnlPadraoAva->setObjectName(QStringLiteral("pnlPadraoAva"));
  auto* lp = new QHBoxLayout(pnlPadraoAva);
  SpbPadraoAva = new QToolButton(pnlPadraoAva);
  SpbPadraoAva->setObjectName(QStringLiteral("SpbPadraoAva"));
  SpbPadraoAva->setToolTip(QStringLiteral("Exporta para arquivo texto para importação em planilha"));
  labTotalizacao = new QLabel(pnlPadraoAva);
  labTotalizacao->setObjectName(QStringLiteral("labTotalizacao"));
  labTotalizacao->setVisible(false);
  lp->addWidget(SpbPadraoAva);
  lp->addWidget(labTotalizacao, 1);
  lr->addWidget(pnlPadraoAva);

  auto* lm = new QVBoxLayout(tabManutencao);
  pnlCentral = new QWidget(tabManutencao);
  pnlCentral->setObjectName(QStringLiteral("pnlCentral"));
  // A plain QWidget takes no focus by default. The panel needs it because its FocusIn event is
  // what leads eventFilter to pnlCentralEnter.
  pnlCentral->setFocusPolicy(Qt::StrongFocus);
  lm->addWidget(pnlCentral, 1);
  pnlNavigator = new QWidget(tabManutencao);
  pnlNavigator->setObjectName(QStringLiteral("pnlNavigator"));
  auto* ln = new QHBoxLayout(pnlNavigator);
  btnFechar = new QToolButton(pnlNavigator);
  btnFechar->setObjectName(QStringLiteral("btnFechar"));
  btnFechar->setToolTip(QStringLiteral("Fecha janela - ESC"));
  btnPontoEntrada = new QToolButton(pnlNavigator);
  btnPontoEntrada->setObjectName(QStringLiteral("btnPontoEntrada"));
  btnPontoEntrada->setToolTip(QStringLiteral("Ponto de entrada"));
  btnPontoEntrada->setVisible(false);
  navManutencao = new TDBNavigator(pnlNavigator);
  navManutencao->setObjectName(QStringLiteral("navManutencao"));
  navManutencao->SetDataSource(dtsCadastro);
  // The keys named in these hints are the ones DBEditKeyDown handles, so a change to either has to
  // be made in both.
  navManutencao->SetHints({QStringLiteral("Primeiro registro-Ctrl+Home"), QStringLiteral("Registro anterior-Seta para Cima"),
                           QStringLiteral("Próximo registro-Seta para Baixo"), QStringLiteral("Último registro-Ctrl+End"),
                           QStringLiteral("Inclui registro-F3"), QStringLiteral("Exclui registro-Ctrl+Delete"),
                           QStringLiteral("Altera registro"), QStringLiteral("Grava registro-F2"),
                           QStringLiteral("Cancela alteração-F9"), QStringLiteral("Relê tabela")});
  ln->addWidget(btnFechar);
  ln->addWidget(btnPontoEntrada);
  ln->addStretch();
  ln->addWidget(navManutencao);
  lm->addWidget(pnlNavigator);

  barMsg = new QStatusBar(this);
  barMsg->setObjectName(QStringLiteral("barMsg"));
  raiz->addWidget(barMsg);

  // The connections come after the pages are added: the first addTab on a QTabWidget already emits
  // currentChanged, which would otherwise run page handlers on a half-built window.
  connect(btnLimpar, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnLimparClick(); }); });
  // Closing needs no ExecutaEvento here, since closeEvent already wraps FormClose in it.
  connect(btnFecharCon, &QPushButton::clicked, this, [this] { btnFecharClick(); });
  connect(btnFechar, &QToolButton::clicked, this, [this] { btnFecharClick(); });
  connect(btnPontoEntrada, &QToolButton::clicked, this, [this] { btnPontoEntradaClick(); });
  connect(SpbPadraoAva, &QToolButton::clicked, this, [this] { ExecutaEvento([this] { SpbPadraoAvaClick(); }); });
  connect(grdResultado, &QAbstractItemView::doubleClicked, this,
          [this] { ExecutaEvento([this] { grdResultadoDblClick(); }); });
  // Index 1 is tabResultado and, in the outer tab below, tabManutencao, because each was added
  // second. Inserting a page before them breaks these tests.
  connect(pgeConsulta, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 1) ExecutaEvento([this] { tabResultadoShow(); });
    else tabResultadoExit();
  });
  connect(pgePrincipal, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 1) ExecutaEvento([this] { tabManutencaoShow(); });
  });
  grdResultado->installEventFilter(this);
  pnlCentral->installEventFilter(this);
  // The buttons and the status bar follow the dataset itself, so they stay right whether the
  // navigator, a key or code changes the state.
  dtsCadastro->OnStateChange = [this](TDataSource&) { dtsCadastroStateChange(); };
}

// ---- Life cycle ----

void TfrmMntPadraoAva::FormCreate() {
  bPvAchouDBEdit = false;
  Substituto = 0;
  // Both pointers are reset here, so a form has to assign its first fields after this method has
  // run. While they are null the focus steps that use them are skipped.
  PrimeiroCampo = nullptr;
  PrimeiroCampoConsulta = nullptr;
  pgePrincipal->setCurrentWidget(tabConsulta);
  pgeConsulta->setCurrentWidget(tabFiltro);
  FPontoEntrada = std::make_unique<TPontoEntrada>();
  FPontoEntrada->SetForm(this);
}

void TfrmMntPadraoAva::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (FMostrado) return;
  // Set before FormShow runs, so that another show event arriving meanwhile does not start it
  // again. Later shows keep the filter as the user left it.
  FMostrado = true;
  ExecutaEvento([this] { FormShow(); });
}

void TfrmMntPadraoAva::FormShow() {
  // Clearing at show time also places the focus: btnLimparClick focuses PrimeiroCampoConsulta only
  // when it is visible, which it is not before the window is shown.
  btnLimpar->click();
  // Covers the controls that exist now, on the filter page as well as in the maintenance tab. A
  // control created later gets the keys only after another walk.
  AtribuiTeclasCampos(this);
  if (FPontoEntrada) FPontoEntrada->DLLPontoEntrada();
}

void TfrmMntPadraoAva::closeEvent(QCloseEvent* e) {
  if (FFechando) {
    e->accept();
    return;
  }
  bool pode = true;
  ExecutaEvento([this, &pode] { pode = FormClose(); });
  if (!pode) {
    e->ignore();
    return;
  }
  // From here on a further close event is accepted at once, without repeating the question or the
  // closing work.
  FFechando = true;
  e->accept();
}

// Returns false to keep the window open. With a pending record, Yes tries to save it, while No
// cancels the edit and lets the window close.
bool TfrmMntPadraoAva::FormClose() {
  TDataSet* d = dtsCadastro->DataSet();
  if (d && Editando()) {
    if (MessageDlg(QStringLiteral("Registro ainda não foi gravado. Deseja salvar ?"), mtConfirmation, mbYesNo) == mrYes) {
      // An EAbort ends the attempt silently and other exceptions show their message. Neither
      // decides the result, which is read from the dataset afterwards.
      try {
        if (PosConfirmacao) PosConfirmacao();
        dtsCadastro->UpdateRecord();
        d->Post();
      } catch (const EAbort&) {
      } catch (const Exception& e) {
        MessageDlg(e.Message(), mtError, mbOKOnly);
      }
      // Post on a client dataset only reaches its local change log. A record that has left edit
      // mode but still has, say, one change not applied gives ChangeCount 1, so the window stays
      // open rather than lose it.
      auto* cds = dynamic_cast<TClientDataSet*>(d);
      if (Editando() || (cds && cds->ChangeCount() > 0)) {
        if (PrimeiroCampo && PrimeiroCampo->isEnabled()) PrimeiroCampo->setFocus();
        return false;
      }
    } else {
      d->Cancel();
    }
  }
  // The window's own queries on the shared connection; the datasets of the other open windows
  // (the work form, the mailbox) stay open.
  for (TSQLDataSet* ds : DataSetsJanela())
    if (ds && ds->Active() && dmConexao && ds->SQLConnection() == dmConexao->SQLConnection) ds->Close();
  if (Aplicacao) {
    if (Aplicacao->FecharAposExecucao()) QApplication::quit();
    Aplicacao->SetPosicaoForm(y());
  }
  return true;
}

// False without a dataset, so after a true result callers may use the dataset pointer without a
// null check.
bool TfrmMntPadraoAva::Editando() const {
  TDataSet* d = dtsCadastro->DataSet();
  return d && (d->State() == dsEdit || d->State() == dsInsert);
}

// ---- Keys ----

void TfrmMntPadraoAva::keyPressEvent(QKeyEvent* e) {
  FormKeyDown(e);
  if (!e->isAccepted()) QWidget::keyPressEvent(e);
}

void TfrmMntPadraoAva::FormKeyDown(QKeyEvent* Key) {
  // Key events arrive accepted. Ignoring first means that only the branch that starts the search
  // keeps the key, and keyPressEvent passes the others to QWidget.
  Key->ignore();
  if ((Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) && pgePrincipal->currentWidget() == tabConsulta &&
      pgeConsulta->currentWidget() == tabFiltro) {
    QWidget* foco = QApplication::focusWidget();
    // On the clear and close buttons Enter must not start a search, nor may it while no filter
    // field is filled.
    if (foco == btnLimpar || foco == btnFecharCon || !btnProcurar->isEnabled()) return;
    Key->accept();
    // Moving the focus first makes the field being typed in lose it, so work tied to leaving that
    // field is done before the search starts.
    btnProcurar->setFocus();
    btnProcurar->click();
  }
}

// Returns whether the key was used; eventFilter then withholds it from the control. Keys act by
// dataset state: while editing, Escape, F9 and F2 apply, and while browsing the movement, insert
// and delete keys do. With no open dataset only Escape has an effect, closing the window.
bool TfrmMntPadraoAva::DBEditKeyDown(QKeyEvent* Key) {
  TDataSet* d = dtsCadastro->DataSet();
  const bool editando = Editando();
  const bool navegando = d && d->State() == dsBrowse;
  // Exact comparison: Ctrl+Shift+End, for example, is not taken here and still selects text in the
  // field.
  const bool soCtrl = Key->modifiers() == Qt::ControlModifier;
  bool usada = true;
  ExecutaEvento([&] {
    switch (Key->key()) {
      case Qt::Key_Escape:
        // The first Escape during an edit only cancels it; the window closes on the next one, when
        // nothing is being edited.
        if (editando)
          d->Cancel();
        else
          close();
        break;
      case Qt::Key_F9:
        if (editando) d->Cancel();
        else usada = false;
        break;
      case Qt::Key_F2:
        if (editando) {
          // Hands the text still being typed in the focused control to its field, so that Post
          // includes it.
          dtsCadastro->UpdateRecord();
          d->Post();
        } else {
          usada = false;
        }
        break;
      case Qt::Key_F3:
        if (navegando) d->Insert();
        else usada = false;
        break;
      case Qt::Key_F8:
        if (navegando) {
          pgePrincipal->setCurrentWidget(tabConsulta);
          // Returns to the result list if there are records, otherwise to the filter, where a new
          // search can be entered.
          if (!d->IsEmpty()) {
            pgeConsulta->setCurrentWidget(tabResultado);
            if (grdResultado->isEnabled()) grdResultado->setFocus();
          } else {
            pgeConsulta->setCurrentWidget(tabFiltro);
          }
        } else {
          usada = false;
        }
        break;
      // While browsing, Up and Down move between records even inside a combo box or a multi-line
      // text. While editing they are left to the control.
      case Qt::Key_Down:
        if (navegando) d->Next();
        else usada = false;
        break;
      case Qt::Key_Up:
        if (navegando) d->Prior();
        else usada = false;
        break;
      case Qt::Key_Home:
        if (navegando && soCtrl) d->First();
        else usada = false;
        break;
      case Qt::Key_End:
        if (navegando && soCtrl) d->Last();
        else usada = false;
        break;
      case Qt::Key_Delete:
        // Plain Delete is left to the control for erasing text. Answering No still counts as a
        // used key, so Ctrl+Delete does not then erase a word in the field.
        if (navegando && soCtrl && !d->IsEmpty()) {
          if (MessageDlg(QStringLiteral("Excluir este registro?"), mtConfirmation, mbYesNo) == mrYes) d->Delete();
        } else {
          usada = false;
        }
        break;
      default: usada = false;
    }
  });
  return usada;
}

bool TfrmMntPadraoAva::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // In the grid, Enter opens the row just as a double click does and Escape closes the window,
    // instead of the grid's own handling of these keys.
    if (o == grdResultado) {
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        ExecutaEvento([this] { grdResultadoDblClick(); });
        return true;
      }
      if (k->key() == Qt::Key_Escape) {
        close();
        return true;
      }
    } else if (o->property("quarnTeclasMnt").toBool()) {
      if (DBEditKeyDown(k)) return true;
    }
  } else if (e->type() == QEvent::FocusIn && o == pnlCentral) {
    // The event is not consumed, so the panel still handles its FocusIn as usual.
    pnlCentralEnter();
  }
  return QWidget::eventFilter(o, e);
}

void TfrmMntPadraoAva::AtribuiTeclasCampos(QWidget* Parent) {
  for (QWidget* w : FilhosMntPadraoAva(Parent)) {
    if (ControleEdicaoMntPadraoAva(w)) {
      // A control whose own key handler was set by its form keeps it.
      if (!w->property(kTeclaPropria).toBool() && !w->property("quarnTeclasMnt").toBool()) {
        // The mark is what eventFilter looks for, and it also lets the walk be repeated without
        // attaching a control twice.
        w->setProperty("quarnTeclasMnt", true);
        w->installEventFilter(this);
      }
    } else if (ContainerMntPadraoAva(w)) {
      AtribuiTeclasCampos(w);
    }
  }
}

// ---- Filter ----

bool TfrmMntPadraoAva::VerificaFiltroPreenchido(QWidget* Parent) const {
  // The order of the tests matters: composite controls are judged by their own value, and
  // containers come last because several controls are also frames. Each type here needs its
  // counterpart in LimpaCamposFiltro, or a cleared filter could still count as filled.
  for (QWidget* w : FilhosMntPadraoAva(Parent)) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (!e->text().isEmpty()) return true;
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      if (!m->toPlainText().isEmpty()) return true;
    } else if (auto* r = dynamic_cast<TRadioGroup*>(w)) {
      if (r->ItemIndex() >= 0) return true;
    } else if (auto* l = dynamic_cast<TDBLookupComboBox*>(w)) {
      if (!l->KeyValue().isNull() && l->KeyValue().isValid()) return true;
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // An editable combo counts by its text, since the user may type something that is not in the
      // list; a fixed one counts by having a selected item.
      if (c->isEditable() ? !c->currentText().isEmpty() : c->currentIndex() >= 0) return true;
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      if (b->isChecked()) return true;
    } else if (auto* cl = dynamic_cast<TCheckListBox*>(w)) {
      for (int i = 0; i < cl->count(); ++i)
        if (cl->item(i)->checkState() == Qt::Checked) return true;
    } else if (auto* dp = dynamic_cast<TDatePicker*>(w)) {
      // Date 0 means no date, the same value LimpaCamposFiltro writes.
      if (dp->Date() > 0) return true;
    } else if (auto* sr = dynamic_cast<TEditSelRegistro*>(w)) {
      if (!sr->Text().isEmpty()) return true;
    } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
      if (sp->value() != 0) return true;
    } else if (ContainerMntPadraoAva(w)) {
      if (VerificaFiltroPreenchido(w)) return true;
    }
  }
  return false;
}

void TfrmMntPadraoAva::LimpaCamposFiltro(QWidget* Parent) {
  for (QWidget* w : FilhosMntPadraoAva(Parent)) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->clear();
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      m->clear();
    } else if (auto* r = dynamic_cast<TRadioGroup*>(w)) {
      r->SetItemIndex(-1);
    } else if (auto* l = dynamic_cast<TDBLookupComboBox*>(w)) {
      l->SetKeyValue(QVariant());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      c->setCurrentIndex(-1);
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      b->setChecked(false);
    } else if (auto* cl = dynamic_cast<TCheckListBox*>(w)) {
      for (int i = 0; i < cl->count(); ++i) cl->item(i)->setCheckState(Qt::Unchecked);
    } else if (auto* dp = dynamic_cast<TDatePicker*>(w)) {
      dp->SetDate(0);
    } else if (auto* sr = dynamic_cast<TEditSelRegistro*>(w)) {
      sr->SetText(QString());
    } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
      // Zero stands for an empty spin box, so one used as a filter needs 0 within its range. With
      // a minimum of 1 it would go to 1 and count as filled.
      sp->setValue(0);
    } else if (ContainerMntPadraoAva(w)) {
      LimpaCamposFiltro(w);
    }
  }
}

// Recomputed over the whole filter page, so emptying one field leaves the button enabled while
// another is still filled.
void TfrmMntPadraoAva::EdtConsultaChange() { btnProcurar->setEnabled(VerificaFiltroPreenchido(tabFiltro)); }

void TfrmMntPadraoAva::btnLimparClick() {
  LimpaCamposFiltro(tabFiltro);
  btnProcurar->setEnabled(false);
  if (PrimeiroCampoConsulta && PrimeiroCampoConsulta->isEnabled() && PrimeiroCampoConsulta->isVisible())
    PrimeiroCampoConsulta->setFocus();
}

void TfrmMntPadraoAva::btnFecharClick() { close(); }

void TfrmMntPadraoAva::btnPontoEntradaClick() {
  if (FPontoEntrada) FPontoEntrada->exec();
}

// ---- Pages ----

void TfrmMntPadraoAva::MostraConsulta() { pgePrincipal->setCurrentWidget(tabConsulta); }

void TfrmMntPadraoAva::MostraResultado() {
  pgePrincipal->setCurrentWidget(tabConsulta);
  // Selecting the page that is already current emits no currentChanged, so its show handler is
  // called directly to refresh the count and totals. MostraManutencao does the same for its tab.
  if (pgeConsulta->currentWidget() == tabResultado)
    tabResultadoShow();
  else
    pgeConsulta->setCurrentWidget(tabResultado);
}

void TfrmMntPadraoAva::MostraManutencao() {
  if (pgePrincipal->currentWidget() == tabManutencao)
    tabManutencaoShow();
  else
    pgePrincipal->setCurrentWidget(tabManutencao);
}

void TfrmMntPadraoAva::grdResultadoDblClick() {
  TDataSet* d = dtsCadastro->DataSet();
  // Unless Substituto is 1, the grid's dataset already stands on the chosen record and only the
  // page changes. With 1, the choice comes from dtsItemSelec and the registration dataset is
  // queried again for that item.
  if (Substituto != 1) {
    if (d && d->Active() && !d->IsEmpty()) {
      MostraManutencao();
      // Comes after the page change, so it overrides the field that pnlCentralEnter picked.
      if (PrimeiroCampo && PrimeiroCampo->isEnabled()) PrimeiroCampo->setFocus();
    }
    return;
  }
  TDataSet* sel = dtsItemSelec->DataSet();
  auto* cds = dynamic_cast<TClientDataSet*>(d);
  if (!sel || !sel->Active() || sel->IsEmpty() || !cds) return;
  TField* subst = sel->FindField(QStringLiteral("ITEM_ESTOQUE_SUBSTITUTO"));
  // A filled substitute wins: item 100 with substitute 250 opens 250, and with a null substitute
  // it opens 100.
  const QVariant item = subst && !subst->IsNull() ? subst->Value() : sel->FieldByName(QStringLiteral("ITEM_ESTOQUE"))->Value();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    cds->Close();
    cds->SetCommandText(QStringLiteral("select * from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"));
    cds->Params().Clear();
    cds->Params().CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
    cds->Params().CreateParam(ftInteger, QStringLiteral("ITEM")).SetValue(item);
    cds->Open();
  } catch (...) {
    // Override cursors stack, so the wait cursor has to be removed on the error path too before
    // the exception goes on.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  MostraManutencao();
  if (PrimeiroCampo && PrimeiroCampo->isEnabled()) PrimeiroCampo->setFocus();
}

void TfrmMntPadraoAva::tabResultadoShow() {
  TDataSet* d = dtsCadastro->DataSet();
  if (!d || !d->Active() || d->IsEmpty()) return;
  barMsg->showMessage(QStringLiteral(" Foram encontrados ") + QString::number(d->RecordCount()) +
                      QStringLiteral(" registros ") + QStringLiteral(" - Tecle sobre o título da coluna para ordenar"));
  struct TColunaTotal {
    QString Campo, Titulo;
    double Soma = 0;
  };
  std::vector<TColunaTotal> colunas;
  // Picks at most three columns to total: the field must be a float or BCD type and the title must
  // be "Valor" or start with "+". An integer column titled "+Qtd" is therefore left out.
  for (int i = 0; i < grdResultado->ColumnCount() && colunas.size() < 3; ++i) {
    TColumn* c = grdResultado->Columns(i);
    TField* f = d->FindField(c->FieldName);
    if (!f || !(IsFloatFieldType(f->DataType()) || f->DataType() == ftFMTBcd || f->DataType() == ftBCD)) continue;
    if (c->Titulo == QLatin1String("Valor") || c->Titulo.startsWith(QLatin1Char('+')))
      colunas.push_back({c->FieldName, c->Titulo, 0});
  }
  if (colunas.empty()) {
    labTotalizacao->setVisible(false);
    return;
  }
  // The grid and the data change handler are detached during the sum, so that they do not react to
  // every record passed. Both are put back afterwards, with the cursor on the first record and not
  // on the one that was current.
  grdResultado->SetDataSource(nullptr);
  auto aoMudar = dtsCadastro->OnDataChange;
  dtsCadastro->OnDataChange = nullptr;
  for (d->First(); !d->Eof(); d->Next())
    for (auto& c : colunas) c.Soma += d->FieldByName(c.Campo)->AsFloat();
  d->First();
  grdResultado->SetDataSource(dtsCadastro);
  dtsCadastro->OnDataChange = aoMudar;
  QString texto;
  for (size_t i = 0; i < colunas.size(); ++i) {
    if (i > 0) texto += QStringLiteral("   ");
    texto += colunas[i].Titulo + QStringLiteral(":  ") + FormatFloat(QStringLiteral("###,###,##0.00"), colunas[i].Soma);
  }
  labTotalizacao->setText(texto);
  labTotalizacao->setVisible(true);
}

void TfrmMntPadraoAva::tabResultadoExit() { barMsg->clearMessage(); }

void TfrmMntPadraoAva::tabManutencaoShow() {
  // Focusing the panel normally triggers pnlCentralEnter through eventFilter. The direct call
  // below covers a panel that is disabled, hidden or already focused; running it twice is harmless
  // because it starts over each time.
  if (pnlCentral->isEnabled() && pnlCentral->isVisible()) pnlCentral->setFocus();
  pnlCentralEnter();
}

void TfrmMntPadraoAva::pnlCentralEnter() {
  // Without this reset the walk would stop at once, taking the field found last time as its
  // result. The first pass accepts only key fields, the second any usable edit.
  bPvAchouDBEdit = false;
  if (!FocaPrimeiroCampoEdicao(tabManutencao, true)) FocaPrimeiroCampoEdicao(tabManutencao, false);
}

bool TfrmMntPadraoAva::FocaPrimeiroCampoEdicao(QWidget* Parent, bool SoChave) {
  for (QWidget* w : FilhosMntPadraoAva(Parent)) {
    if (bPvAchouDBEdit) return true;
    if (auto* e = dynamic_cast<TDBEdit*>(w)) {
      // Key fields are recognised by object name in any letter case: "edtChaveItem" passes and
      // "edtNome" is skipped.
      if (SoChave && !e->objectName().toUpper().contains(QLatin1String("CHAVE"))) continue;
      // isVisibleTo ignores whether the window itself is shown yet, but still rules out a field on
      // an inner tab page that is not the current one.
      if (!e->isVisibleTo(this) || !e->isEnabled() || e->focusPolicy() == Qt::NoFocus) continue;
      e->setFocus();
      bPvAchouDBEdit = true;
      return true;
    }
    if (ContainerMntPadraoAva(w) && FocaPrimeiroCampoEdicao(w, SoChave)) return true;
  }
  return bPvAchouDBEdit;
}

void TfrmMntPadraoAva::SpbPadraoAvaClick() {
  // The text export of the grid into the dealership's files folder (the general service writes it
  // to the export folder), named after the processing date and the user.
  if (!Aplicacao) return;
  // The slashes of the date are removed because they would be read as folder separators. A second
  // export by the same user for the same processing date gets the same name.
  const QString nome = DateToStr(Aplicacao->DataProcessamento()).remove(QLatin1Char('/')) +
                       QString::number(Aplicacao->Usuario());
  TdmGeral::GeraTexto(*grdResultado, nome, Aplicacao->DirArquivos(), QString());
}

void TfrmMntPadraoAva::dtsCadastroStateChange() {
  barMsg->clearMessage();
  TDataSet* d = dtsCadastro->DataSet();
  if (!d) return;
  if (d->State() == dsInsert) {
    barMsg->showMessage(QStringLiteral("INSERINDO"));
    // Company and branch are filled only on insert, so an existing record keeps its own. A dataset
    // without these fields is simply skipped.
    if (TField* f = d->FindField(QStringLiteral("EMPRESA")); f && Aplicacao) f->SetAsInteger(Aplicacao->Empresa());
    if (TField* f = d->FindField(QStringLiteral("REVENDA")); f && Aplicacao) f->SetAsInteger(Aplicacao->Revenda());
    if (PrimeiroCampo && PrimeiroCampo->isEnabled() && PrimeiroCampo->isVisible()) PrimeiroCampo->setFocus();
  } else if (d->State() == dsEdit) {
    barMsg->showMessage(QStringLiteral("ALTERANDO"));
  }
  const bool editando = Editando();
  // During an edit the close button and the search page are locked, leaving the user to save or
  // cancel first. Closing the window by other means still goes through the question in FormClose.
  btnFechar->setEnabled(!editando);
  tabConsulta->setEnabled(!editando);
  if (editando) TdmFuncoesGerais::AjustaCampoIndeterminado(this);
}
