/*
 * Search form that shows the rows of a query, or rows the caller supplies, and lets the user take
 * the current row, tick several or gather them in a second list. The caller sets the mode flags,
 * then describes the columns with CriaCampos and CriaCamposDetalhe, and CriaIndice creates the
 * datasets and puts the SQL together. On show, FormShow picks the visible panels and either runs
 * Pesquisa or waits for a search text. Pesquisa reads through the connection module's cdsAux and
 * copies the rows into the form's own datasets, which the grids display.
 */
#include "controls/BuscaUmRegistro.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "controls/FindRegistro.h"
#include "controls/cxDBGridQel.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"

namespace {

// With autoDefault off, Enter goes on pressing btnOk even while another button has the focus.
QPushButton* Botao(QWidget* pai, const QString& nome, const QString& texto, const QString& dica = QString()) {
  auto* b = new QPushButton(texto, pai);
  b->setObjectName(nome);
  b->setToolTip(dica);
  b->setAutoDefault(false);
  return b;
}

// Hands back the grid as its result and the grid's view through tv. Editing is not decided here
// but column by column, in NovaColuna and FormShow.
TcxDBGridQel* Grade(QWidget* pai, const QString& nome, const QString& view, TcxGridDBTableView*& tv) {
  auto* g = new TcxDBGridQel(pai);
  g->setObjectName(nome);
  tv = g->CreateView(view);
  tv->Inserting = false;
  tv->Deleting = false;
  tv->GroupByBox = false;
  return g;
}

// A hidden panel holding only a grid.
QWidget* PainelOculto(QWidget* pai, const QString& nome, TcxDBGridQel*& grade, const QString& nomeGrade,
                      const QString& view, TcxGridDBTableView*& tv) {
  auto* painel = new QWidget(pai);
  painel->setObjectName(nome);
  auto* layout = new QVBoxLayout(painel);
  layout->setContentsMargins(0, 0, 0, 0);
  grade = Grade(painel, nomeGrade, view, tv);
  layout->addWidget(grade);
  painel->hide();
  return painel;
}

// Dropping the existing indexes first lets CriaIndice be called again with other fields under the
// same fixed index name. The index is primary and unique, so campos must identify a row.
void Indexa(TClientDataSet& cds, const QString& campos) {
  for (const QString& n : cds.IndexNames()) cds.DeleteIndex(n);
  cds.AddIndex("idxPrincipal", campos, ixPrimary | ixUnique);
}

}  // namespace

TfrmBuscaUmRegistro::TfrmBuscaUmRegistro(QWidget* parent) : QDialog(parent) {
  setObjectName("frmBuscaUmRegistro");
  setWindowTitle(QStringLiteral("Selecione um registro"));
  resize(631, 623);

  // Datasets and data sources are created under FComponentes while the widgets have Qt parents, so
  // the two groups are destroyed at different times; the destructor puts them in order.
  auto cria = [this](const QString& nome) {
    auto* cds = new TClientDataSet(&FComponentes);
    cds->SetName(nome);
    return cds;
  };
  auto fonte = [this](const QString& nome, TClientDataSet* cds) {
    auto* ds = new TDataSource(&FComponentes);
    ds->SetName(nome);
    ds->SetDataSet(cds);
    return ds;
  };
  cdsConsRegistro = cria("cdsConsRegistro");
  cdsConsDetalhe = cria("cdsConsDetalhe");
  cdsSelecionado = cria("cdsSelecionado");
  dtsConsRegistro = fonte("dtsConsRegistro", cdsConsRegistro);
  dtsConDetalhe = fonte("dtsConDetalhe", cdsConsDetalhe);
  dtsSelecionado = fonte("dtsSelecionado", cdsSelecionado);
  // Moving to another result row refilters the detail rows.
  cdsConsRegistro->AfterScroll = [this](TDataSet& ds) { cdsConsRegistroAfterScroll(ds); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  pnlSELECAO = new QWidget(this);
  pnlSELECAO->setObjectName("pnlSELECAO");
  auto* selecao = new QHBoxLayout(pnlSELECAO);
  lblSeleciona = new QLabel(QStringLiteral("Seleciona"), pnlSELECAO);
  edtSeleciona = new QLineEdit(pnlSELECAO);
  edtSeleciona->setObjectName("edtSeleciona");
  SpdBuscaCli = new QToolButton(pnlSELECAO);
  SpdBuscaCli->setObjectName("SpdBuscaCli");
  SpdBuscaCli->setToolTip(QStringLiteral("Selecionar cliente através do filtro"));
  SpdBuscaCli->setText(QStringLiteral("..."));
  // Stays disabled until edtSelecionaChange sees a text that is not blank.
  SpdBuscaCli->setEnabled(false);
  selecao->addWidget(lblSeleciona);
  selecao->addWidget(edtSeleciona, 1);
  selecao->addWidget(SpdBuscaCli);
  pnlSELECAO->hide();
  layout->addWidget(pnlSELECAO);

  splPrincipal = new QSplitter(Qt::Vertical, this);
  splPrincipal->setObjectName("splPrincipal");
  pnlConsulta = new QWidget(splPrincipal);
  pnlConsulta->setObjectName("pnlConsulta");
  auto* consulta = new QVBoxLayout(pnlConsulta);
  consulta->setContentsMargins(0, 0, 0, 0);
  cxdbgrdqelConsulta = Grade(pnlConsulta, "cxdbgrdqelConsulta", "cxgrdtvConsulta", cxgrdtvConsulta);
  cxgrdtvConsulta->FindPanelAlways = true;
  cxgrdtvConsulta->FilterRow = true;
  cxgrdtvConsulta->ColumnFilterLists = true;
  cxgrdtvConsulta->Indicator = true;
  // Created before the other columns, so the tick column comes first; CriaCampos leaves that place
  // free when it positions its own.
  columnCheck = cxgrdtvConsulta->CreateColumn();
  columnCheck->Name = "columnCheck";
  columnCheck->Caption = QStringLiteral("Sel.");
  columnCheck->Width = 34;
  columnCheck->FieldName = "Sel";
  columnCheck->CheckBox = true;
  // Posts a tick at once instead of leaving it pending in the row being edited.
  columnCheck->OnPropertiesChange = [this](TcxGridDBColumn&) { columnCheckPropertiesChange(); };
  consulta->addWidget(cxdbgrdqelConsulta);

  PanelBotoes = new QWidget(splPrincipal);
  PanelBotoes->setObjectName("PanelBotoes");
  PanelBotoes->setMinimumHeight(36);
  pnlButtons = new QWidget(PanelBotoes);
  pnlButtons->setObjectName("pnlButtons");
  auto* tira = new QHBoxLayout(pnlButtons);
  tira->setContentsMargins(2, 2, 2, 2);
  btnSelecionar = Botao(pnlButtons, "btnSelecionar", QStringLiteral("Seleciona"));
  // Pesquisa enables this button and btnSelTodos once it has loaded rows.
  btnSelecionar->setEnabled(false);
  btnRemover = Botao(pnlButtons, "btnRemover", QStringLiteral("Remove"));
  btnSelTodos = Botao(pnlButtons, "btnSelTodos", QStringLiteral("Seleciona Todos"));
  btnSelTodos->setEnabled(false);
  BitBtn2 = Botao(pnlButtons, "BitBtn2", QStringLiteral("Remove Todos"));
  tira->addWidget(btnSelecionar);
  tira->addWidget(btnRemover);
  tira->addWidget(btnSelTodos);
  tira->addWidget(BitBtn2);

  pnlDetalhe = PainelOculto(splPrincipal, "pnlDetalhe", cxgrdDetalhe, "cxgrdDetalhe", "cxgrdtvDetalhe", cxgrdtvDetalhe);
  pnlSelecionado = PainelOculto(splPrincipal, "pnlSelecionado", cxgrdSelecionado, "cxgrdSelecionado",
                                "cxgrdtvSelecionado", cxgrdtvSelecionado);
  layout->addWidget(splPrincipal, 1);

  auto* rodape = new QWidget(this);
  rodape->setObjectName("pnlRodape");
  auto* botoes = new QHBoxLayout(rodape);
  btnMarcaTodos = Botao(rodape, "btnMarcaTodos", QStringLiteral("&Todos"), QStringLiteral("Marca Todos os Itens"));
  btnNenhum = Botao(rodape, "btnNenhum", QStringLiteral("&Nenhum"), QStringLiteral("Desmarca Todos os Itens"));
  btnOk = Botao(rodape, "btnOk", QStringLiteral("OK"));
  btnOk->setDefault(true);
  btnCancelar = Botao(rodape, "btnCancelar", QStringLiteral("Cancelar"));
  botoes->addWidget(btnMarcaTodos);
  botoes->addWidget(btnNenhum);
  botoes->addStretch(1);
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  layout->addWidget(rodape);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  layout->addWidget(StatusBar1);

  // Wires a button to a member function and runs the handler inside ExecutaEvento, as showEvent
  // does with FormShow. OK and "Cancelar" skip it because they go straight to QDialog's slots.
  auto liga = [this](QAbstractButton* b, void (TfrmBuscaUmRegistro::*m)()) {
    connect(b, &QAbstractButton::clicked, this, [this, m] { ExecutaEvento([this, m] { (this->*m)(); }); });
  };
  liga(btnSelecionar, &TfrmBuscaUmRegistro::btnSelecionarClick);
  liga(btnRemover, &TfrmBuscaUmRegistro::btnRemoverClick);
  liga(btnSelTodos, &TfrmBuscaUmRegistro::btnSelTodosClick);
  liga(BitBtn2, &TfrmBuscaUmRegistro::BitBtn2Click);
  liga(btnMarcaTodos, &TfrmBuscaUmRegistro::btnMarcaTodosClick);
  liga(btnNenhum, &TfrmBuscaUmRegistro::btnNenhumClick);
  liga(SpdBuscaCli, &TfrmBuscaUmRegistro::SpdBuscaCliClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(edtSeleciona, &QLineEdit::textChanged, this, [this] { edtSelecionaChange(); });
  // The filter sees Enter before the dialog can turn it into a press of btnOk.
  edtSeleciona->installEventFilter(this);

  // FormCreate
  cdsConsRegistro->Close();
  cdsConsRegistro->FieldDefs().Clear();
  cdsConsDetalhe->Close();
  cdsConsDetalhe->FieldDefs().Clear();
  // At this point the view has just the tick column; FormShow rebuilds the list once the caller's
  // columns exist.
  for (int i = 0; i < cxgrdtvConsulta->ColumnCount(); ++i) LstNomeCol << cxgrdtvConsulta->Columns(i)->Caption;
  // Each search form moves the top of the next cascading window down.
  if (Aplicacao) Aplicacao->SetPosicaoForm(Aplicacao->PosicaoForm() + 30);
}

// Qt deletes child widgets in the QWidget destructor, which runs after this class's members are
// gone. Deleting the grids by hand here keeps them from outliving their datasets.
TfrmBuscaUmRegistro::~TfrmBuscaUmRegistro() {
  // The callback captures this, so it is removed before anything is torn down that could still
  // move the cursor.
  cdsConsRegistro->AfterScroll = nullptr;
  // The grids go before the datasets they show.
  delete cxdbgrdqelConsulta;
  delete cxgrdDetalhe;
  delete cxgrdSelecionado;
}

// The field name doubles as the caption, and the column starts read-only. BeginUpdate and
// EndUpdate bracket creation and placement so that the view takes them as one change.
TcxGridDBColumn* TfrmBuscaUmRegistro::NovaColuna(TcxGridDBTableView* view, const QString& nome, int posicao) {
  view->BeginUpdate();
  TcxGridDBColumn* c = view->CreateColumn();
  c->FieldName = nome;
  c->Caption = nome;
  c->Editing = false;
  c->SetIndex(posicao);
  view->EndUpdate();
  return c;
}

// Defines a result field together with its grid column and, with EscolhaSelecao, the same field
// and column in the selected list. SelecaoMultipla and EscolhaSelecao are read here, so they must
// be set before the first call. TCampoSQL names the query column: "Nome" with "NOME_CLI" is stored
// as "Nome;NOME_CLI" for Pesquisa to split. With an empty TCampoSQL the field exists, but neither
// Pesquisa nor btnSelecionarClick fills it.
void TfrmBuscaUmRegistro::CriaCampos(const QString& TNome, TFieldType TTipo, int TTamanho, const QString& TCampoSQL) {
  TFieldDefs& defs = cdsConsRegistro->FieldDefs();
  // The empty-definitions test adds "Sel" once, ahead of the caller's fields. With EscolhaSelecao
  // the choice is kept in the second list, so no tick field is needed.
  if (SelecaoMultipla && defs.Count() == 0 && !EscolhaSelecao) defs.Add("Sel", ftBoolean);
  defs.Add(TNome, TTipo, TTamanho, false);
  if (EscolhaSelecao) {
    cdsSelecionado->FieldDefs().Add(TNome, TTipo, TTamanho, false);
    NovaColuna(cxgrdtvSelecionado, TNome, iColunaSelecao++);
  }
  // The extra 1 skips the tick column: with iColuna at 0 the new column goes to position 1.
  NovaColuna(cxgrdtvConsulta, TNome, iColuna + 1);
  ++iColuna;
  if (!TCampoSQL.isEmpty()) LstCampos << TNome + ";" + TCampoSQL;
}

// There is no tick column here, so positions need no offset. Unlike in CriaCampos the pair is
// stored unconditionally, so TCampoSQL has to name a column that LinhaSELECT_Detalhe returns.
void TfrmBuscaUmRegistro::CriaCamposDetalhe(const QString& TNome, TFieldType TTipo, int TTamanho,
                                            const QString& TCampoSQL) {
  cdsConsDetalhe->FieldDefs().Add(TNome, TTipo, TTamanho, false);
  NovaColuna(cxgrdtvDetalhe, TNome, iColunaDetalhe++);
  LstCamposDetalhe << TNome + ";" + TCampoSQL;
}

void TfrmBuscaUmRegistro::CriaDataSet() {
  cdsConsRegistro->CreateDataSet();
  if (TemDetalhes) cdsConsDetalhe->CreateDataSet();
  // Pesquisa calls this method for a new search, and the Active test is what lets rows already
  // chosen survive it.
  if (EscolhaSelecao && !cdsSelecionado->Active()) cdsSelecionado->CreateDataSet();
  ListaCamposChave.Clear();
  SelecaoString.clear();
}

// Needs the fields to be defined already, since it creates the datasets when they are not active.
// TIndice holds field names separated by semicolons, and they must exist in each dataset indexed
// here.
void TfrmBuscaUmRegistro::CriaIndice(const QString& TIndice) {
  const auto indexa = [&](TClientDataSet& cds) {
    Indexa(cds, TIndice);
    // For the first dataset this creates the others the form needs as well, so the later calls
    // normally find theirs active.
    if (!cds.Active()) CriaDataSet();
    cds.SetIndexName("idxPrincipal");
  };
  indexa(*cdsConsRegistro);
  if (TemDetalhes) indexa(*cdsConsDetalhe);
  if (EscolhaSelecao) indexa(*cdsSelecionado);
  // LinhaSELECT "SELECT * FROM CLIENTE", CampoBUSCA "NOME" and LinhaORDEM "ORDER BY NOME" give
  // "SELECT * FROM CLIENTE WHERE NOME LIKE :BUSCA ORDER BY NOME". When LinhaJOIN is present the
  // search term is added with AND, so LinhaJOIN must already end in a condition.
  if (!LinhaSELECT.isEmpty()) {
    QStringList partes{LinhaSELECT};
    if (!LinhaJOIN.isEmpty()) partes << LinhaJOIN;
    if (!CampoBUSCA.isEmpty()) partes << (LinhaJOIN.isEmpty() ? "WHERE " : "AND ") + CampoBUSCA + " LIKE :BUSCA";
    if (!LinhaORDEM.isEmpty()) partes << LinhaORDEM;
    SQL_Busca = partes.join(' ');
  }
  // Kept so that btnSelecionarClick can recognise a row that is already in the selected list.
  vIndice = TIndice;
}

// Detaches the views before closing the datasets, so the grids do not follow them while they shut
// down. The field definitions and grid columns stay as they are.
void TfrmBuscaUmRegistro::FinalizaSelecao() {
  cxgrdtvConsulta->SetDataSource(nullptr);
  cxgrdtvDetalhe->SetDataSource(nullptr);
  cxgrdtvSelecionado->SetDataSource(nullptr);
  cdsConsRegistro->Close();
  cdsConsDetalhe->Close();
  cdsSelecionado->Close();
  LstCampos.clear();
  LstCamposDetalhe.clear();
  LstNomeCol.clear();
}

// Works on the rows loaded so far. A later Pesquisa builds the dataset anew and loses the marks,
// and CriaDataSet empties ListaCamposChave and SelecaoString.
void TfrmBuscaUmRegistro::SelecionaRegistros(const QString& RegSelecionados) {
  TfrmFindRegistro::MarcaSelecionados(*cdsConsRegistro, ListaCamposChave, SelecaoString, RegSelecionados);
}

// ---------------------------------------------------------------------------------------------
// Showing

void TfrmBuscaUmRegistro::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events can come more than once for the same form, and FormShow then runs again, including
  // the search in step 5.
  ExecutaEvento([this] { FormShow(); });
}

// The steps depend on their order: the selection mode is settled before the buttons and panels
// that follow from it, and the grids receive their data at the end.
void TfrmBuscaUmRegistro::FormShow() {
  if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
  // 1.
  LstNomeCol.clear();
  for (int i = 0; i < cxgrdtvConsulta->ColumnCount(); ++i) {
    TcxGridDBColumn* c = cxgrdtvConsulta->Columns(i);
    LstNomeCol << c->Caption;
    c->Editing = (c == columnCheck) && SelecaoMultipla;
  }
  // 2.
  if (!CampoBUSCA.isEmpty()) SelecaoMultipla = false;
  // A form that searches by typed text has just given up multiple selection, and step 1 may have
  // opened the tick column under the old value, so it is set again.
  columnCheck->Editing = SelecaoMultipla;
  // 3.
  btnMarcaTodos->setVisible(SelecaoMultipla);
  btnNenhum->setVisible(SelecaoMultipla);
  columnCheck->Visible = SelecaoMultipla;
  // The two ways of choosing exclude each other: ticks come with the mark and unmark buttons, the
  // other modes with this panel.
  PanelBotoes->setVisible(!SelecaoMultipla);
  cxgrdtvConsulta->Changed();
  // 4.
  if (TemDetalhes) {
    pnlSelecionado->hide();
    pnlDetalhe->show();
  }
  // 5.
  if (!LinhaSELECT.isEmpty()) {
    // With a search field the form waits for the user's text; otherwise the query runs at once.
    // Without LinhaSELECT neither happens, and the rows already in cdsConsRegistro are shown.
    if (!CampoBUSCA.isEmpty()) {
      pnlSELECAO->show();
      edtSeleciona->setFocus();
    } else {
      Pesquisa();
    }
  }
  // 6.
  if (EscolhaSelecao) {
    // Runs after step 4, so when TemDetalhes is also set the selected list takes the place of the
    // detail panel.
    pnlDetalhe->hide();
    pnlSelecionado->show();
    const int largura = PermiteSelTodos ? 441 : 210;
    btnSelTodos->setVisible(PermiteSelTodos);
    // PanelBotoes has no layout, so the strip is centred by hand: a panel 800 wide with
    // PermiteSelTodos puts it at x = (800 - 441) / 2 = 179.
    pnlButtons->setGeometry((PanelBotoes->width() - largura) / 2, 0, largura, std::max(32, PanelBotoes->height()));
  }
  // 7: the splitter gives the result grid the room the hidden panels leave.
  // 8.
  if (SelecaoMultipla && cdsConsRegistro->Active()) {
    cdsConsRegistro->DisableControls();
    cdsConsRegistro->First();
    while (!cdsConsRegistro->Eof()) {
      // Gives unticked rows a definite false instead of null. Rows that already have a value are
      // left alone, which preserves marks made before the form was shown.
      if (cdsConsRegistro->FieldByName("Sel")->IsNull()) {
        cdsConsRegistro->Edit();
        cdsConsRegistro->FieldByName("Sel")->SetAsBoolean(false);
        cdsConsRegistro->Post();
      }
      cdsConsRegistro->Next();
    }
    cdsConsRegistro->EnableControls();
  }
  // 9.
  cxgrdtvConsulta->SetDataSource(dtsConsRegistro);
  cxgrdtvDetalhe->SetDataSource(dtsConDetalhe);
  cxgrdtvSelecionado->SetDataSource(dtsSelecionado);
  if (cdsConsRegistro->Active()) cdsConsRegistro->First();
}

// ---------------------------------------------------------------------------------------------
// Search

void TfrmBuscaUmRegistro::Pesquisa() {
  cdsConsRegistro->DisableControls();
  cdsConsDetalhe->DisableControls();
  // Reenables both datasets on whatever way the method ends: the normal end, the early return for
  // an empty result or an exception.
  struct TReativa {
    TClientDataSet* a;
    TClientDataSet* b;
    ~TReativa() {
      a->EnableControls();
      b->EnableControls();
    }
  } reativa{cdsConsRegistro, cdsConsDetalhe};

  if (cdsConsRegistro->Active()) cdsConsRegistro->Close();
  if (cdsConsDetalhe->Active()) cdsConsDetalhe->Close();
  // Starts from empty datasets, so results of an earlier search do not mix with the new ones.
  CriaDataSet();
  if (!dmConexao) throw EDatabaseError(QStringLiteral("A conexão com o banco de dados não foi configurada."));
  // This dataset belongs to the connection module and not to the form, so it is closed before its
  // command is replaced and closed again after use.
  TClientDataSet* aux = dmConexao->cdsAux;
  aux->Close();
  aux->SetCommandText(SQL_Busca);
  aux->Params().Clear();
  // A prefix search: typing "MAR" sends "MAR%". As a parameter the text needs no quoting, but a %
  // typed by the user still works as a wildcard.
  if (!CampoBUSCA.isEmpty()) aux->Params().CreateParam(ftString, "BUSCA").SetAsString(edtSeleciona->text() + "%");
  aux->Open();
  // The old rows are already gone here, so the grid stays empty behind the message.
  if (aux->IsEmpty()) {
    aux->Close();
    MessageDlg(QStringLiteral("Nenhum registro foi encontrado para as opções informadas."), mtWarning, mbOKOnly);
    return;
  }
  const bool marca = SelecaoMultipla && !NomeCampoSelecionados.isEmpty() && !CamposSelecionados.isEmpty();
  while (!aux->Eof()) {
    cdsConsRegistro->Append();
    // For the pair "Nome;NOME_CLI" the part before the first semicolon is the field to fill and
    // the rest is the query column to read.
    for (const QString& par : LstCampos)
      cdsConsRegistro->FieldByName(par.section(';', 0, 0))->SetValue(aux->FieldByName(par.section(';', 1))->Value());
    // Runs before the Post, so the row is stored with its tick in a single change.
    if (marca && CamposSelecionados.contains(cdsConsRegistro->FieldByName(NomeCampoSelecionados)->AsString()))
      cdsConsRegistro->FieldByName("Sel")->SetAsBoolean(true);
    cdsConsRegistro->Post();
    aux->Next();
  }
  aux->Close();
  cdsConsRegistro->First();
  btnSelecionar->setEnabled(true);
  btnSelTodos->setEnabled(true);
  // Loads the detail rows of the whole result with one query; moving through the master rows later
  // just changes a filter and does not go back to the database.
  if (TemDetalhes) {
    aux->SetCommandText(LinhaSELECT_Detalhe);
    aux->Params().Clear();
    aux->Open();
    while (!aux->Eof()) {
      cdsConsDetalhe->Append();
      for (const QString& par : LstCamposDetalhe)
        cdsConsDetalhe->FieldByName(par.section(';', 0, 0))->SetValue(aux->FieldByName(par.section(';', 1))->Value());
      cdsConsDetalhe->Post();
      aux->Next();
    }
    aux->Close();
    // The details arrived after the cursor was put on the first row, so the filter for that row is
    // applied explicitly.
    cdsConsRegistroAfterScroll(*cdsConsRegistro);
  }
}

void TfrmBuscaUmRegistro::SpdBuscaCliClick() { Pesquisa(); }

// Blanks do not count as text, the same test eventFilter makes.
void TfrmBuscaUmRegistro::edtSelecionaChange() { SpdBuscaCli->setEnabled(!edtSeleciona->text().trimmed().isEmpty()); }

bool TfrmBuscaUmRegistro::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtSeleciona && event->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      if (pnlSELECAO->isVisible() && !edtSeleciona->text().trimmed().isEmpty() && edtSeleciona->hasFocus())
        SpdBuscaCli->click();
      // Enter is swallowed even when no search starts; passed on, it would press btnOk and close
      // the form with the field still blank.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Detail rows

QString TfrmBuscaUmRegistro::FiltroDetalhe() const {
  // Turns the current row's key values into a filter for the detail dataset, which must have
  // fields of the same names. With EMPRESA 1 (integer) and SERIE "A" as keys the result is
  // "EMPRESA = 1 AND SERIE = 'A'". The terms follow the field order of the dataset, not that of
  // CamposChave, and a key name with no matching field adds no term.
  QStringList chaves;
  for (const QString& c : CamposChave.split(';', Qt::SkipEmptyParts)) chaves << c.trimmed();
  QStringList termos;
  for (TField* f : cdsConsRegistro->Fields()) {
    if (!chaves.contains(f->FieldName(), Qt::CaseInsensitive)) continue;
    // A null key needs its own form, because a comparison with "=" does not find nulls.
    if (f->IsNull())
      termos << f->FieldName() + " IS NULL";
    else if (IsIntegerFieldType(f->DataType()))
      termos << f->FieldName() + " = " + f->AsString();
    else
      termos << f->FieldName() + " = " + QuotedStr(f->AsString());  // quotes inside doubled
  }
  return termos.join(" AND ");
}

void TfrmBuscaUmRegistro::cdsConsRegistroAfterScroll(TDataSet& /*DataSet*/) {
  if (!TemDetalhes || !cdsConsRegistro->Active() || cdsConsRegistro->IsEmpty()) return;
  const QString filtro = FiltroDetalhe();
  // The filter is switched off while its text changes, then on again for the new row. An empty
  // text leaves it off, so the detail rows are shown unfiltered.
  cdsConsDetalhe->SetFiltered(false);
  cdsConsDetalhe->SetFilter(filtro);
  cdsConsDetalhe->SetFiltered(!filtro.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Selected list

void TfrmBuscaUmRegistro::btnSelecionarClick() {
  // Copies the current result row into the selected list. cdsSelecionado is active when
  // EscolhaSelecao made CriaDataSet create it; otherwise the click has no effect.
  if (!cdsConsRegistro->Active() || cdsConsRegistro->IsEmpty() || !cdsSelecionado->Active()) return;
  if (!vIndice.isEmpty()) {
    QVariantList chave;
    // The values are gathered in the order of vIndice because Locate pairs them with its field
    // names by position. A row whose key is already in the list is skipped silently.
    for (const QString& c : vIndice.split(';')) chave << cdsConsRegistro->FieldByName(c.trimmed())->Value();
    if (!cdsSelecionado->IsEmpty() && cdsSelecionado->Locate(vIndice, chave)) return;
  }
  cdsSelecionado->Append();
  // Both datasets got these fields under the same name in CriaCampos, so just the first part of
  // the pair is needed.
  for (const QString& par : LstCampos) {
    const QString nome = par.section(';', 0, 0);
    cdsSelecionado->FieldByName(nome)->SetValue(cdsConsRegistro->FieldByName(nome)->Value());
  }
  cdsSelecionado->Post();
}

void TfrmBuscaUmRegistro::btnRemoverClick() {
  if (cdsSelecionado->Active() && !cdsSelecionado->IsEmpty()) cdsSelecionado->Delete();
}

void TfrmBuscaUmRegistro::BitBtn2Click() {
  // Empties the list but leaves the dataset open, so rows can be chosen again straight away.
  if (cdsSelecionado->Active()) cdsSelecionado->EmptyDataSet();
}

void TfrmBuscaUmRegistro::btnSelTodosClick() {
  if (!cdsConsRegistro->Active()) return;
  const int total = cdsConsRegistro->RecordCount();
  // The question starts at exactly 100 rows; 99 are taken without asking.
  if (total >= 100) {
    const QString pergunta = QStringLiteral(
                                 "A Consulta atual tem %1 registros. Selecionar todos eles é uma operação que pode "
                                 "ser demorada.")
                                 .arg(total) +
                             "\r\n" + QStringLiteral("Continuar mesmo assim?");
    if (MessageDlg(pergunta, mtWarning, mbYesNo) != mrYes) return;
  }
  cdsConsRegistro->First();
  while (!cdsConsRegistro->Eof()) {
    // Works on the current row, which is why the loop moves the cursor, and it skips rows already
    // chosen, so repeating the operation adds no duplicates.
    btnSelecionarClick();
    // Lets the window repaint and react during a long copy.
    ProcessMessages();
    cdsConsRegistro->Next();
  }
}

// ---------------------------------------------------------------------------------------------
// Checks

void TfrmBuscaUmRegistro::MarcaTodos(bool valor) {
  // "Sel" exists just when CriaCampos added it for multiple selection; FindField allows testing
  // for that without raising an error.
  if (!cdsConsRegistro->Active() || !cdsConsRegistro->FindField("Sel")) return;
  TfrmFindRegistro::MarcaTodosRegistros(*cdsConsRegistro, *cxdbgrdqelConsulta, *cxgrdtvConsulta,
                                        cxgrdtvConsulta->DataSource(), valor, true);
}

void TfrmBuscaUmRegistro::btnMarcaTodosClick() { MarcaTodos(true); }

void TfrmBuscaUmRegistro::btnNenhumClick() { MarcaTodos(false); }

void TfrmBuscaUmRegistro::columnCheckPropertiesChange() {
  // Post is valid only while the row is being edited or inserted, hence the state test.
  if (cdsConsRegistro->State() == dsEdit || cdsConsRegistro->State() == dsInsert) cdsConsRegistro->Post();
}

// Flips the tick of the current row when the click falls on the "Sel" column; a click on another
// column, or with no rows, is ignored.
void TfrmBuscaUmRegistro::grdConsultaCellClick(TcxGridDBColumn* Column) {
  if (!Column || Column->FieldName.compare("Sel", Qt::CaseInsensitive) != 0 || !cdsConsRegistro->Active() ||
      cdsConsRegistro->IsEmpty())
    return;
  cdsConsRegistro->Edit();
  TField* sel = cdsConsRegistro->FieldByName("Sel");
  sel->SetAsBoolean(!sel->AsBoolean());
  cdsConsRegistro->Post();
}
