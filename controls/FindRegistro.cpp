/*
 * Shows the rows of an in-memory dataset in a grid so that the user can pick one, or tick several
 * through the boolean field Sel. The caller describes the fields with CriaCampos and
 * CriaCamposGrid, creates the dataset with CriaDataSet or CriaIndice, fills it and shows the
 * dialog; FinalizaSelecao then releases the data. MarcaTodosRegistros and MarcaSelecionados set
 * the ticks on whatever dataset they are given. Apart from that, VerificaColunaInativo uses two
 * helper datasets, one for a direct connection and one for a remote server, to add the
 * inactive-rows filter to a SELECT.
 */
#include "controls/FindRegistro.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "controls/DataSetModel.h"
#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "controls/FiltroInativo.h"
#include "controls/ProvedorRemoto.h"
#include "controls/cxDBGridQel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelTexto.h"
#include "util/UVariaveis.h"

TfrmFindRegistro::TfrmFindRegistro(QWidget* parent) : QDialog(parent) {
  setObjectName("frmFindRegistro");
  setWindowTitle(QStringLiteral("Selecione um registro"));
  resize(411, 431);

  cdsConsRegistro = new TClientDataSet(&FComponentes);
  cdsConsRegistro->SetName("cdsConsRegistro");
  dtsConsRegistro = new TDataSource(&FComponentes);
  dtsConsRegistro->SetName("dtsConsRegistro");
  dtsConsRegistro->SetDataSet(cdsConsRegistro);
  sdsBuscaInativo = new TSQLDataSet(&FComponentes);
  sdsBuscaInativo->SetName("sdsBuscaInativo");
  sdsBuscaInativo->SetNoMetadata(true);
  cdsBuscaInativo = new TClientDataSet(&FComponentes);
  cdsBuscaInativo->SetName("cdsBuscaInativo");
  cdsBuscaInativo->SetProviderName("dspBuscaInativo");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  cxdbgrdqelConsulta = new TcxDBGridQel(this);
  cxdbgrdqelConsulta->setObjectName("cxdbgrdqelConsulta");
  cxgrdbtblvwConsulta = cxdbgrdqelConsulta->CreateView("cxgrdbtblvwConsulta");
  cxgrdbtblvwConsulta->FindPanelAlways = true;
  cxgrdbtblvwConsulta->FindPanelDelay = 500;
  cxgrdbtblvwConsulta->IncSearch = true;
  cxgrdbtblvwConsulta->Inserting = false;
  cxgrdbtblvwConsulta->Deleting = false;
  cxgrdbtblvwConsulta->GroupByBox = false;
  cxgrdbtblvwConsulta->Indicator = true;
  columnCheck = cxgrdbtblvwConsulta->CreateColumn();
  columnCheck->Name = "columnCheck";
  columnCheck->Caption = QStringLiteral("Sel.");
  columnCheck->Width = 29;
  columnCheck->FieldName = "Sel";
  columnCheck->CheckBox = true;
  columnCheck->OnPropertiesChange = [this](TcxGridDBColumn&) { cxgrdbtblvwConsultaColumn1PropertiesChange(); };
  layout->addWidget(cxdbgrdqelConsulta, 1);

  auto* painel = new QWidget(this);
  painel->setObjectName("pnlBotoes");
  auto* botoes = new QHBoxLayout(painel);
  btnMarcaTodos = new QPushButton(QStringLiteral("&Todos"), painel);
  btnMarcaTodos->setObjectName("btnMarcaTodos");
  btnMarcaTodos->setToolTip(QStringLiteral("Marca Todos os Itens"));
  // In a dialog, a focused auto-default button takes over Enter; switching that off here and on
  // the other two leaves Enter to OK.
  btnMarcaTodos->setAutoDefault(false);
  btnNenhum = new QPushButton(QStringLiteral("&Nenhum"), painel);
  btnNenhum->setObjectName("btnNenhum");
  btnNenhum->setToolTip(QStringLiteral("Desmarca Todos os Itens"));
  btnNenhum->setAutoDefault(false);
  btnOk = new QPushButton(QStringLiteral("OK"), painel);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), painel);
  btnCancelar->setObjectName("btnCancelar");
  btnCancelar->setAutoDefault(false);
  botoes->addWidget(btnMarcaTodos);
  botoes->addWidget(btnNenhum);
  botoes->addStretch(1);
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  layout->addWidget(painel);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  layout->addWidget(StatusBar1);

  // Both handlers write to the dataset and may throw; the wrapper turns that into a message before
  // it can reach Qt's event loop.
  connect(btnMarcaTodos, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnMarcaTodosClick(); }); });
  connect(btnNenhum, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnNenhumClick(); }); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

  // FormCreate
  cdsConsRegistro->Close();
  // CriaCampos looks for an empty list to decide whether Sel must be added, so the definitions
  // have to start out empty.
  cdsConsRegistro->FieldDefs().Clear();
  cxgrdbtblvwConsulta->SetDataSource(dtsConsRegistro);
  Tecnologia = QStringLiteral("CLIENTSERVER");
}

// Qt would delete the grid as a child only in the base class destructor, after the members of this
// class, FComponentes among them, are gone.
TfrmFindRegistro::~TfrmFindRegistro() {
  // The grid goes before the datasets it shows.
  delete cxdbgrdqelConsulta;
  cxdbgrdqelConsulta = nullptr;
}

void TfrmFindRegistro::CriaCamposGrid(const QString& TituloCampo, int Index) {
  if (TituloCampo.isEmpty()) return;
  cxgrdbtblvwConsulta->BeginUpdate();
  TcxGridDBColumn* c = cxgrdbtblvwConsulta->CreateColumn();
  // The column is bound by its title passed through RemoveAcentos, so the dataset field must be
  // created under that same result.
  c->FieldName = RemoveAcentos(TituloCampo);
  c->Caption = TituloCampo;
  c->Editing = false;
  // One place is left free at the front for the tick column: Index 0 becomes position 1.
  c->SetIndex(Index + 1);
  cxgrdbtblvwConsulta->EndUpdate();
}

void TfrmFindRegistro::CriaCampos(const QString& TNome, TFieldType TTipo, int TTamanho, const QString& TCampoSQL) {
  TFieldDefs& defs = cdsConsRegistro->FieldDefs();
  // Sel goes in ahead of the first field only, so SelecaoMultipla and EscolhaSelecao must be set
  // before the first call.
  if (SelecaoMultipla && defs.Count() == 0 && !EscolhaSelecao) defs.Add("Sel", ftBoolean);
  defs.Add(TNome, TTipo, TTamanho, false);
  if (!TCampoSQL.isEmpty()) LstCampos << TNome + ";" + TCampoSQL;
  cxgrdbtblvwConsulta->BeginUpdate();
  for (int i = 0; i < cxgrdbtblvwConsulta->ColumnCount(); ++i) {
    TcxGridDBColumn* c = cxgrdbtblvwConsulta->Columns(i);
    // Runs again with each field, so columns made in the meantime are locked too; the tick column
    // alone may be edited, and just in multiple selection.
    c->Editing = (c == columnCheck) && SelecaoMultipla;
  }
  cxgrdbtblvwConsulta->Changed();
  cxgrdbtblvwConsulta->EndUpdate();
}

// Also empties the key field list and the remembered selection, so ListaCamposChave must be filled
// after this call. The same holds for CriaIndice, which comes through here when the dataset is
// still closed.
void TfrmFindRegistro::CriaDataSet() {
  cdsConsRegistro->CreateDataSet();
  ListaCamposChave.Clear();
  SelecaoString.clear();
}

void TfrmFindRegistro::CriaIndice(const QString& TIndice) {
  for (const QString& n : cdsConsRegistro->IndexNames()) cdsConsRegistro->DeleteIndex(n);
  // The earlier indexes are gone by now, so idxPrincipal can be added again on a second call. It
  // is declared unique: TIndice has to name fields that tell the rows apart.
  cdsConsRegistro->AddIndex("idxPrincipal", TIndice, ixPrimary | ixUnique);
  if (!cdsConsRegistro->Active()) CriaDataSet();
  cdsConsRegistro->SetIndexName("idxPrincipal");
  vIndice = TIndice;
}

void TfrmFindRegistro::FinalizaSelecao() {
  // The grid is detached before its rows disappear. FormShow does not attach it again, so a caller
  // that shows the form once more must set the data source itself.
  cxgrdbtblvwConsulta->SetDataSource(nullptr);
  cdsConsRegistro->Close();
  LstNomeCol.clear();
  LstCampos.clear();
  LstCamposDetalhe.clear();
}

void TfrmFindRegistro::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ExecutaEvento([this] { FormShow(); });
}

void TfrmFindRegistro::FormShow() {
  // Centres the form on the part of the screen left free by task bars: with 1920 by 1040 at the
  // origin and a form of 411 by 431, it goes to 754, 304.
  if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
  // Collected afresh at each show, because the caller may have created columns since the last one.
  LstNomeCol.clear();
  for (int i = 0; i < cxgrdbtblvwConsulta->ColumnCount(); ++i) LstNomeCol << cxgrdbtblvwConsulta->Columns(i)->FieldName;
  btnMarcaTodos->setVisible(SelecaoMultipla);
  btnNenhum->setVisible(SelecaoMultipla);
  columnCheck->Visible = SelecaoMultipla;
  if (VAbrirOrdenada && cdsConsRegistro->Active() && cdsConsRegistro->FieldCount() > 0) {
    TField* primeiro = cdsConsRegistro->Fields()[0];
    cdsConsRegistro->SetIndexFieldNames(primeiro->FieldName());
    if (cxgrdbtblvwConsulta->ColumnCount() > 0)
      primeiro->SetDisplayLabel(cxgrdbtblvwConsulta->Columns(0)->FieldName + "[*]");
  }
  cxgrdbtblvwConsulta->Changed();
  // With IrParaPrimeiro off, the cursor stays on the row where the caller left it.
  if (cdsConsRegistro->Active() && IrParaPrimeiro) cdsConsRegistro->First();
  cxdbgrdqelConsulta->TableView()->setFocus();
}

void TfrmFindRegistro::cxgrdbtblvwConsultaColumn1PropertiesChange() {
  // Posting at once puts the tick in the record itself; otherwise it would wait in the edit buffer
  // until the user left the row.
  if (cdsConsRegistro->State() == dsEdit || cdsConsRegistro->State() == dsInsert) cdsConsRegistro->Post();
}

void TfrmFindRegistro::MarcaTodos(bool valor) {
  if (!cdsConsRegistro->Active()) return;
  MarcaTodosRegistros(*cdsConsRegistro, *cxdbgrdqelConsulta, *cxgrdbtblvwConsulta, dtsConsRegistro, valor);
}

// Sets Sel to valor in all rows, or just in those the grid lists while a search text is in force.
// The record numbers are gathered first, because the grid is detached during the writing and its
// model could no longer supply them.
void TfrmFindRegistro::MarcaTodosRegistros(TClientDataSet& cds, TcxDBGridQel& grade, TcxGridDBTableView& visao,
                                           TDataSource* fonte, bool valor, bool doUltimo) {
  // The find panel works with a delay, so the search is applied before its text and the listed
  // rows are read.
  grade.AplicaBusca();
  std::vector<int> registros;
  if (grade.TextoBusca().isEmpty()) {
    const int total = cds.RecordCount();
    // Record numbers start at 1; with doUltimo a total of 3 gives 3, 2, 1.
    for (int i = 1; i <= total; ++i) registros.push_back(doUltimo ? total + 1 - i : i);
  } else {
    TDataSetModel* m = grade.Model();
    for (int l = 0; l < m->rowCount(); ++l) registros.push_back(m->RecNoDaLinha(l));
  }
  // Detached, the grid does not have to follow every move and post of the loop.
  visao.SetDataSource(nullptr);
  try {
    for (int r : registros) {
      cds.SetRecNo(r);
      cds.Edit();
      cds.FieldByName("Sel")->SetAsBoolean(valor);
      cds.Post();
    }
  } catch (...) {
    // Drops the half-made edit and gives the grid its source back before the error goes on; rows
    // already posted keep their new mark.
    if (cds.State() == dsEdit) cds.Cancel();
    visao.SetDataSource(fonte);
    throw;
  }
  cds.First();
  visao.SetDataSource(fonte);
}

void TfrmFindRegistro::btnMarcaTodosClick() { MarcaTodos(true); }

void TfrmFindRegistro::btnNenhumClick() { MarcaTodos(false); }

void TfrmFindRegistro::SelecionaRegistros(const QString& RegSelecionados) {
  MarcaSelecionados(*cdsConsRegistro, ListaCamposChave, SelecaoString, RegSelecionados);
}

// Ticks the rows whose key is in a comma-separated list, where a dot separates the parts of a
// compound key. With two key fields, the list 1.10,2.20 ticks the rows with keys 1 and 10, and 2
// and 20. "-1" stands for the list remembered in SelecaoString. Ticks already set on other rows
// are not removed.
void TfrmFindRegistro::MarcaSelecionados(TClientDataSet& cds, const TStringLista& ListaCamposChave,
                                         QString& SelecaoString, const QString& RegSelecionados) {
  QString texto = RegSelecionados == QLatin1String("-1") ? SelecaoString : RegSelecionados;
  if (texto.isEmpty()) return;
  if (texto.startsWith(',')) texto.remove(0, 1);
  if (texto.endsWith(',')) texto.chop(1);
  // Stored ahead of the checks below, so a list given while the dataset is closed can still be
  // applied later with "-1".
  SelecaoString = texto;
  std::vector<QStringList> entradas;
  for (QString e : texto.split(',')) {
    e = e.remove('"').trimmed();
    QStringList partes;
    for (QString p : e.split('.')) partes << p.remove('"').trimmed().remove('\'');
    entradas.push_back(partes);
  }
  if (!cds.Active() || ListaCamposChave.Count() == 0) return;
  cds.First();
  while (!cds.Eof()) {
    QStringList textos;
    for (int k = 0; k < ListaCamposChave.Count(); ++k)
      textos << cds.FieldByName(ListaCamposChave[k])->AsString().remove('.');
    for (const QStringList& partes : entradas)
      if (partes == textos) {
        cds.Edit();
        cds.FieldByName("Sel")->SetAsBoolean(true);
        cds.Post();
        break;
      }
    cds.Next();
  }
  cds.First();
}

// Asks the menu table whether the current menu's screen has type M; a menu without a row counts as
// no. MOBILE is answered without a query.
bool TfrmFindRegistro::VerificaTipoTelaManutencao() {
  if (Tecnologia == QLatin1String("MOBILE")) return false;
  const QString sql = QStringLiteral("select TIPO_TELA from GER_MENU where MENU = :MENU");
  TDataSet* ds = nullptr;
  if (Tecnologia == QLatin1String("DATASNAP")) {
    // The provider is attached here and not in VerificaColunaInativo, which depends on having
    // called this method first.
    LigaProvedorRemoto(*cdsBuscaInativo, cdsBuscaInativo->RemoteServer(), "dspBuscaInativo");
    cdsBuscaInativo->Close();
    cdsBuscaInativo->SetCommandText(sql);
    // The same dataset later runs the catalog query with TABELA, so the parameters are rebuilt for
    // each statement.
    cdsBuscaInativo->Params().Clear();
    cdsBuscaInativo->Params().CreateParam(ftInteger, "MENU").SetAsInteger(UVariaveis::MenuAtual);
    ds = cdsBuscaInativo;
  } else {
    sdsBuscaInativo->Close();
    sdsBuscaInativo->SetCommandText(sql);
    sdsBuscaInativo->ParamByName("MENU").SetAsInteger(UVariaveis::MenuAtual);
    ds = sdsBuscaInativo;
  }
  ds->Open();
  const bool manutencao = !ds->IsEmpty() && ds->Fields()[0]->AsString() == QLatin1String("M");
  ds->Close();
  return manutencao;
}

QString TfrmFindRegistro::VerificaColunaInativo(const QString& pCommandText) {
  // On other screens the SELECT goes back untouched, without a catalog query.
  if (!VerificaTipoTelaManutencao()) return pCommandText;
  // A kind set by the caller wins; otherwise the driver name is taken and kept for later calls.
  if (BancoDados.isEmpty() && sdsBuscaInativo->SQLConnection())
    BancoDados = sdsBuscaInativo->SQLConnection()->DriverName();
  const QString consulta = SQLColunaInativo(BancoDados, false);
  auto temColuna = [&](const QString& tabela) {
    // For an unknown database kind each table is answered with no, and InsereFiltroInativo then
    // returns the text unchanged.
    if (consulta.isEmpty()) return false;
    TDataSet* ds = nullptr;
    if (Tecnologia == QLatin1String("DATASNAP")) {
      cdsBuscaInativo->Close();
      cdsBuscaInativo->SetCommandText(consulta);
      cdsBuscaInativo->Params().Clear();
      cdsBuscaInativo->Params().CreateParam(ftString, "TABELA").SetAsString(tabela);
      ds = cdsBuscaInativo;
    } else {
      sdsBuscaInativo->Close();
      sdsBuscaInativo->SetCommandText(consulta);
      sdsBuscaInativo->ParamByName("TABELA").SetAsString(tabela);
      ds = sdsBuscaInativo;
    }
    ds->Open();
    const bool tem = !ds->IsEmpty();
    // Closed before returning, since the next table of the FROM list runs its query on the same
    // dataset.
    ds->Close();
    return tem;
  };
  return InsereFiltroInativo(pCommandText, temColuna, TOpcoesFiltroInativo{20, true, QStringLiteral(" AND (")});
}
