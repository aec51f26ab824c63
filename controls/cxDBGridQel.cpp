/*
 * Keeps a table widget, a dataset model and the active view's column definitions in step, and
 * stores view layouts in a database table. Changes in a view reach the screen through Sincroniza,
 * which rebuilds the model's columns, sort keys, widths, grouping and current row. User actions on
 * the header go the other way, into the view's columns. The flag m_sincronizando is shared by both
 * directions and stops one from setting off the other. Saving and loading use the same four-part
 * key, and the first paint of a view takes an in-memory copy of its layout before the stored one
 * is loaded over it.
 */
#include "controls/cxDBGridQel.h"

#include <QAction>
#include <QBrush>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/DataSetModel.h"
#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "controls/TextosComponentes.h"
#include "controls/TransacaoConexao.h"
#include "controls/cxGridDBChartView.h"
#include "controls/cxGridDataController.h"
#include "controls/uUtilComponentes.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/UVariaveis.h"

Q_LOGGING_CATEGORY(lcCxDBGridQel, "quarn.controls.cxdbgridqel")

namespace {

// Prefers the text held by Exception, which is already a QString; for other exceptions the bytes
// of what() are read as UTF-8.
QString MensagemDe(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

// Binds the four parameters named in kCondicaoChave. The insert in GravaPadraoGrid names them the
// same way, so one function serves all the statements. The callers set the command text first and
// bind afterwards.
void ParametrosChave(TSQLDataSet& sds, int usuario, const QString& unit, const QString& grid, int contador) {
  sds.ParamByName("USUARIO").SetAsInteger(usuario);
  sds.ParamByName("NOMEUNIT").SetAsString(unit);
  sds.ParamByName("NOMEGRID").SetAsString(grid);
  sds.ParamByName("CONTADOR").SetAsInteger(contador);
}

// Starts with a space because it is appended directly to the end of a statement.
const char* const kCondicaoChave =
    " where USUARIO = :USUARIO and NOME_UNIT = :NOMEUNIT and NOME_GRID = :NOMEGRID and CONTADOR = :CONTADOR";

}  // namespace

TcxDBGridQel::TcxDBGridQel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  m_busca = new QLineEdit(this);
  m_busca->setObjectName("edtFindPanel");
  m_busca->setPlaceholderText(TextosComponentes::Texto(TextosComponentes::GridFindPanelInfo));
  m_busca->setClearButtonEnabled(true);
  m_busca->hide();
  layout->addWidget(m_busca);

  // Each keystroke restarts this single-shot timer, so the search runs once, after typing pauses.
  // The 500 ms hold until Sincroniza replaces them with the active view's FindPanelDelay.
  m_atrasoBusca = new QTimer(this);
  m_atrasoBusca->setSingleShot(true);
  m_atrasoBusca->setInterval(500);
  connect(m_atrasoBusca, &QTimer::timeout, this, [this] { AplicaBusca(); });
  connect(m_busca, &QLineEdit::textChanged, this, [this] { m_atrasoBusca->start(); });
  m_busca->installEventFilter(this);  // Enter applies the find text (and stays in the grid)

  m_tabela = new QTableView(this);
  m_tabela->setObjectName("tvGrade");
  m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tabela->verticalHeader()->hide();
  m_tabela->verticalHeader()->setDefaultSectionSize(20);
  QHeaderView* cab = m_tabela->horizontalHeader();
  cab->setSectionsMovable(true);
  cab->setSectionsClickable(true);
  cab->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(m_tabela);

  m_modelo = new TDataSetModel(this);
  // The model calls back into the grid for cell backgrounds and for ticks in check box columns,
  // because styles and column definitions live here and not in the model.
  m_modelo->DadoExtra = [this](int l, int c, int r) { return Dado(l, c, r); };
  m_modelo->AoMarcar = [this](int l, int c, bool m) { Marca(l, c, m); };
  // The filter sees the viewport's resize, which repositions the empty-view label, and its paint,
  // which triggers the first layout load.
  m_tabela->viewport()->installEventFilter(this);

  // The grid's empty view says so in the grids' own words.
  m_semDados = new QLabel(m_tabela->viewport());
  m_semDados->setObjectName("lblSemDados");
  m_semDados->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_semDados->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] { AtualizaSemDados(); });
  connect(m_modelo, &QAbstractItemModel::layoutChanged, this, [this] { AtualizaSemDados(); });
  connect(m_modelo, &QAbstractItemModel::rowsInserted, this, [this] { AtualizaSemDados(); });
  connect(m_modelo, &QAbstractItemModel::rowsRemoved, this, [this] { AtualizaSemDados(); });
  AtualizaSemDados();

  m_agrupado = new TcxGridGroupModel(m_modelo, this);
  connect(m_agrupado, &TcxGridGroupModel::Remontado, this, [this] { MarcaGrupos(); });
  // Dataset to table: when the dataset's current row changes, the table selection follows. The
  // flag keeps the resulting currentRowChanged from moving the dataset again.
  connect(m_modelo, &TDataSetModel::LinhaAtualMudou, this, [this](int linha) {
    if (m_sincronizando) return;
    m_sincronizando = true;
    const int exibida = LinhaTabela(linha);
    if (exibida >= 0) {
      // Without a current index the column is -1, so the selection then goes to column 0.
      const int coluna = std::max(0, m_tabela->currentIndex().column());
      m_tabela->setCurrentIndex(m_tabela->model()->index(exibida, coluna));
    }
    m_sincronizando = false;
  });
  ExibeModelo(m_modelo);
  // A click on a group row expands or collapses it.
  connect(m_tabela, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    if (!Agrupada() || !i.isValid()) return;
    const int grupo = m_agrupado->GrupoDaLinha(i.row());
    TcxGridDataController* dc = m_agrupado->Controlador();
    if (grupo >= 0 && dc) dc->ChangeExpanding(grupo, !dc->GetExpanded(grupo));
  });
  // A width dragged by the user is written to the column, where the next Sincroniza reads it back.
  // Resizes made by Sincroniza itself are ignored. The section number is the logical index, which
  // is also the position in m_mostradas.
  connect(cab, &QHeaderView::sectionResized, this, [this](int secao, int, int largura) {
    if (m_sincronizando || secao < 0 || secao >= int(m_mostradas.size())) return;
    m_mostradas[size_t(secao)]->Width = largura;
  });
  // Queued so that the columns are rearranged after the header has finished the move that emitted
  // this signal, not in the middle of it.
  connect(cab, &QHeaderView::sectionMoved, this, [this] {
    if (!m_sincronizando)
      QMetaObject::invokeMethod(
          this, [this] { ColunaMovida(); }, Qt::QueuedConnection);
  });
  connect(cab, &QHeaderView::sectionClicked, this, [this](int secao) { ColunaClicada(secao); });
  connect(cab, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& p) { MenuColunas(p); });

  fTecnologia = UVariaveis::Tecnologia;
  fRemoteServer = UVariaveis::RemoteServer;
  SetarVariaveisPadrao();
}

TcxDBGridQel::~TcxDBGridQel() {
  // The models are children of this widget and are deleted by the base destructor, after m_views
  // is already gone. They must let go of the view's controller and of the dataset here, while both
  // still exist.
  m_agrupado->SetControlador(nullptr, {});
  m_modelo->SetDataSet(nullptr);
  for (auto& v : m_views) v->BeginUpdate();  // no more redisplay while the views go
}

// ---------------------------------------------------------------------------------------------
// Views

TcxGridDBTableView* TcxDBGridQel::CreateView(const QString& name) {
  // The grid owns the view. Holding it by unique_ptr keeps the returned pointer valid when the
  // vector grows.
  m_views.push_back(std::make_unique<TcxGridDBTableView>(this, name));
  TcxGridDBTableView* v = m_views.back().get();
  // Expanding or collapsing rebuilds the grouped rows just for the view on display; another view
  // is regrouped when it becomes active.
  v->DataController()->AoMudarExpansao = [this, v] {
    if (v == m_ativa && Agrupada()) m_agrupado->Remonta();
  };
  if (!m_ativa) SetActiveView(v);
  return v;
}

void TcxDBGridQel::SetActiveView(TcxGridDBTableView* view) {
  m_ativa = view;
  if (m_ativa) {
    AjustaPropriedadesDefault(false);
    // An odd-row style already set on the view is kept; the zebra style fills in only where there
    // is none.
    if (m_ativa->StyleContentOdd == nullptr && fZebrar) m_ativa->StyleContentOdd = &cxEstiloZebrado;
  }
  Sincroniza();
}

void TcxDBGridQel::ViewChanged(TcxGridDBTableView* view) {
  if (view == m_ativa) Sincroniza();
}

// Rebuilds the display from the active view. The previous flag value is put back at the end
// instead of false, so a call made while another synchronisation is running does not lift that
// one's guard.
void TcxDBGridQel::Sincroniza() {
  const bool antes = m_sincronizando;
  m_sincronizando = true;
  QHeaderView* cab = m_tabela->horizontalHeader();
  if (!m_ativa) {
    m_mostradas.clear();
    m_modelo->SetColunas({});
    m_modelo->SetDataSet(nullptr);
    AjustaAgrupamento();
    m_sincronizando = antes;
    return;
  }
  TDataSource* fonte = m_ativa->DataSource();
  m_modelo->SetDataSet(fonte ? fonte->DataSet() : nullptr);
  m_mostradas = m_ativa->VisibleColumns();
  std::vector<TDataSetModel::TColuna> colunas;
  // Pairs each sort key with its SortIndex, since the columns come in display order and not in
  // order of sort priority. If column 0 has SortIndex 1 and column 2 has SortIndex 0, the keys
  // come out as column 2, then column 0. The stable sort leaves columns with equal indexes in
  // display order.
  std::vector<std::pair<int, TDataSetModel::TOrdem>> ordem;
  for (size_t i = 0; i < m_mostradas.size(); ++i) {
    const TcxGridDBColumn* c = m_mostradas[i];
    colunas.push_back({c->FieldName, c->Caption, c->CheckBox, c->CheckBox && c->Editing});
    if (c->SortOrder != soNone) ordem.push_back({c->SortIndex, {int(i), c->SortOrder == soDescending}});
  }
  std::stable_sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TDataSetModel::TOrdem> chaves;
  for (auto& o : ordem) chaves.push_back(o.second);
  // Columns go in before the sort keys, because each key refers to a column by its position in
  // this list.
  m_modelo->SetColunas(colunas);
  m_modelo->SetOrdem(chaves);
  // The model already has the columns in their final order, so any section the user dragged must
  // return to its natural place, or the move would show twice. With logical sections 2, 0, 1 on
  // screen, the first pass gives 0, 2, 1 and the next 0, 1, 2.
  for (int i = 0; i < cab->count(); ++i)
    if (cab->visualIndex(i) != i) cab->moveSection(cab->visualIndex(i), i);
  for (size_t i = 0; i < m_mostradas.size(); ++i) cab->resizeSection(int(i), m_mostradas[i]->Width);
  // The header shows one indicator, so with several keys it marks the first one.
  cab->setSortIndicatorShown(!chaves.empty());
  if (!chaves.empty())
    cab->setSortIndicator(chaves.front().Coluna, chaves.front().Descendente ? Qt::DescendingOrder : Qt::AscendingOrder);
  m_busca->setVisible(m_ativa->FindPanelAlways);
  m_atrasoBusca->setInterval(m_ativa->FindPanelDelay);
  m_tabela->verticalHeader()->setVisible(m_ativa->Indicator);
  AjustaAgrupamento();
  AplicaEstilos();
  // Worked out after AjustaAgrupamento, which may have switched the table to the other model and
  // so changed which table row shows the record.
  const int linha = LinhaTabela(m_modelo->LinhaAtual());
  if (linha >= 0) m_tabela->setCurrentIndex(m_tabela->model()->index(linha, 0));
  m_sincronizando = antes;
}

// ---------------------------------------------------------------------------------------------
// Grouping

bool TcxDBGridQel::Agrupada() const { return m_tabela->model() == m_agrupado; }

// Chooses between the flat and the grouped model. Without grouping columns the controller is
// regrouped with no keys, the group model is detached and the table returns to the flat model;
// otherwise the group model gets the controller and keys before it is shown.
void TcxDBGridQel::AjustaAgrupamento() {
  std::vector<TcxGridDataController::TChave> chaves;
  if (m_ativa)
    for (const TcxGridDBColumn* c : m_ativa->GroupingColumns())
      chaves.push_back({c->FieldName, c->Caption, c->SortOrder == soDescending});
  if (chaves.empty()) {
    if (m_ativa) m_ativa->DataController()->Agrupa(*m_modelo, {});
    m_agrupado->SetControlador(nullptr, {});
    if (Agrupada()) ExibeModelo(m_modelo);
    return;
  }
  m_agrupado->SetControlador(m_ativa->DataController(), chaves);
  if (!Agrupada()) ExibeModelo(m_agrupado);
  MarcaGrupos();
}

// Spans belong to row numbers, so they are cleared before another model takes over those rows.
// setModel creates a new selection model and leaves the old one undeleted, hence the delete, and
// the connection has to be made again on the new one.
void TcxDBGridQel::ExibeModelo(QAbstractItemModel* modelo) {
  QItemSelectionModel* antigo = m_tabela->selectionModel();
  m_tabela->clearSpans();
  m_tabela->setModel(modelo);
  delete antigo;
  connect(m_tabela->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual, const QModelIndex&) {
            // Table to dataset: the reverse of the LinhaAtualMudou handler, under the same flag,
            // so the two do not chase each other.
            if (m_sincronizando || !atual.isValid()) return;
            const int linha = LinhaModelo(atual.row());
            if (linha < 0) return;  // a group row
            m_sincronizando = true;
            ExecutaEvento([&] { m_modelo->VaiParaLinha(linha); });
            m_sincronizando = false;
          });
}

// Runs after each rebuild of the grouped rows, because the row numbers that carried the spans may
// then belong to other rows. Group rows are stretched over all columns; with a single column there
// is nothing to stretch.
void TcxDBGridQel::MarcaGrupos() {
  if (!Agrupada()) return;
  m_tabela->clearSpans();
  const int colunas = m_agrupado->columnCount();
  if (colunas > 1)
    for (int l = 0; l < m_agrupado->rowCount(); ++l)
      if (m_agrupado->GrupoDaLinha(l) >= 0) m_tabela->setSpan(l, 0, 1, colunas);
  // The current record stays the current row while its group is expanded.
  const int linha = LinhaTabela(m_modelo->LinhaAtual());
  if (linha >= 0) {
    const bool antes = m_sincronizando;
    m_sincronizando = true;
    m_tabela->setCurrentIndex(m_agrupado->index(linha, std::max(0, m_tabela->currentIndex().column())));
    m_sincronizando = antes;
  }
}

// Table row to model row. The two are equal in the flat display; in the grouped one the group
// model translates, and callers treat a negative result as a group row.
int TcxDBGridQel::LinhaModelo(int linhaTabela) const {
  return Agrupada() ? m_agrupado->LinhaFonte(linhaTabela) : linhaTabela;
}

// The opposite of LinhaModelo. A negative row, meaning no current record, gives -1 before the
// group model is asked.
int TcxDBGridQel::LinhaTabela(int linhaModelo) const {
  if (linhaModelo < 0) return -1;
  return Agrupada() ? m_agrupado->LinhaExibida(linhaModelo) : linhaModelo;
}

// Reads the header from left to right and hands the view its shown columns in that order. If A, B,
// C are shown and C is dragged to the front, the logical indexes read 2, 0, 1 and the list becomes
// C, A, B.
void TcxDBGridQel::ColunaMovida() {
  if (!m_ativa) return;
  QHeaderView* cab = m_tabela->horizontalHeader();
  std::vector<TcxGridDBColumn*> ordem;
  for (int v = 0; v < cab->count(); ++v) {
    const int logica = cab->logicalIndex(v);
    if (logica >= 0 && logica < int(m_mostradas.size())) ordem.push_back(m_mostradas[size_t(logica)]);
  }
  m_ativa->MoveColumns(ordem);
}

void TcxDBGridQel::ColunaClicada(int secao) {
  if (!m_ativa || secao < 0 || secao >= int(m_mostradas.size())) return;
  TcxGridDBColumn* alvo = m_mostradas[size_t(secao)];
  // Decided before the loop below clears the order. An ascending column turns descending; an
  // unsorted or descending one turns ascending.
  const TcxDataSortOrder nova = alvo->SortOrder == soAscending ? soDescending : soAscending;
  m_ativa->BeginUpdate();
  // Goes over all the view's columns, hidden ones included, so that the clicked column is left as
  // the single sort key. The update bracket holds the view's notifications until both passes are
  // done.
  for (int i = 0; i < m_ativa->ColumnCount(); ++i) {
    m_ativa->Columns(i)->SortOrder = soNone;
    m_ativa->Columns(i)->SortIndex = -1;
  }
  alvo->SortOrder = nova;
  alvo->SortIndex = 0;
  m_ativa->Changed();
  m_ativa->EndUpdate();
}

void TcxDBGridQel::MenuColunas(const QPoint& pos) {
  if (!m_ativa) return;
  QMenu menu(this);
  for (int i = 0; i < m_ativa->ColumnCount(); ++i) {
    TcxGridDBColumn* c = m_ativa->Columns(i);
    QAction* a = menu.addAction(c->Caption.isEmpty() ? c->FieldName : c->Caption);
    a->setCheckable(true);
    // The state is set before toggled is connected, so filling the menu does not count as a change
    // by the user.
    a->setChecked(c->Visible);
    connect(a, &QAction::toggled, this, [this, c](bool v) {
      c->Visible = v;
      if (m_ativa) m_ativa->Changed();
    });
  }
  menu.exec(m_tabela->horizontalHeader()->mapToGlobal(pos));
}

QString TcxDBGridQel::TextoBusca() const { return m_modelo->TextoBusca(); }

void TcxDBGridQel::AplicaBusca() {
  // Enter can come while the delay is still running; stopping the timer avoids applying the same
  // text a second time.
  m_atrasoBusca->stop();
  m_modelo->SetTextoBusca(m_busca->text());
}

int TcxDBGridQel::RecNoDaLinha(int linha) const {
  const int l = LinhaModelo(linha);
  return l < 0 ? -1 : m_modelo->RecNoDaLinha(l);
}

void TcxDBGridQel::Marca(int linha, int coluna, bool marcado) {
  if (coluna < 0 || coluna >= int(m_mostradas.size())) return;
  TcxGridDBColumn* c = m_mostradas[size_t(coluna)];
  TDataSet* ds = m_modelo->DataSet();
  if (!ds) return;
  // The dataset must stand on the ticked row before it is edited, or the value would go to
  // whichever record was current.
  m_modelo->VaiParaLinha(linha);
  TField* f = ds->FieldByName(c->FieldName);
  // Edit is called just from browse state, so an edit or insert already under way goes on.
  if (ds->State() == dsBrowse) ds->Edit();
  f->SetAsBoolean(marcado);
  // With a handler on the column, posting is left to it; without one the tick is posted at once.
  if (c->OnPropertiesChange)
    c->OnPropertiesChange(*c);
  else
    ds->Post();
}

// Answers for the background and leaves other roles to the model. Rows count from 0, so the odd
// style falls on the second, fourth and following rows. If its colour is not valid, the ordinary
// content style is tried, and an empty result means no colour of its own.
QVariant TcxDBGridQel::Dado(int linha, int /*coluna*/, int role) const {
  if (role != Qt::BackgroundRole || !m_ativa) return QVariant();
  if (linha % 2 == 1 && m_ativa->StyleContentOdd) {
    const QColor c = CorQt(m_ativa->StyleContentOdd->Color);
    if (c.isValid()) return QBrush(c);
  }
  if (m_ativa->StyleContent) {
    const QColor c = CorQt(m_ativa->StyleContent->Color);
    if (c.isValid()) return QBrush(c);
  }
  return QVariant();
}

// ---------------------------------------------------------------------------------------------
// Styles

void TcxDBGridQel::AplicaEstilos() {
  // Stays invalid when there is no header style or its colour has no Qt equivalent; the empty
  // style sheet then removes a colour set earlier.
  QColor titulo;
  if (m_ativa && m_ativa->StyleHeader) titulo = CorQt(m_ativa->StyleHeader->Color);
  m_tabela->horizontalHeader()->setStyleSheet(
      titulo.isValid() ? QStringLiteral("QHeaderView::section { background-color: %1; }").arg(titulo.name())
                       : QString());
  // Row colours are read in Dado while painting, so a repaint is enough to show a changed style.
  m_tabela->viewport()->update();
}

// Resets the colours that are saved with a layout, and the chart setting; the zebra and normal
// styles are not part of that. It and AjustaPropriedadesDefault call each other, and the false
// passed here is what ends the recursion.
void TcxDBGridQel::SetarVariaveisPadrao() {
  cxEstiloTitulo.Color = clDefault;
  cxEstiloGrupo.Color = clDefault;
  cxEstiloLinha.Color = clDefault;
  cxEstiloTotalTitulo.Color = clDefault;
  cxEstiloGraficoLegenda.Tag = 0;
  AjustaPropriedadesDefault(false);
}

void TcxDBGridQel::AjustaPropriedadesDefault(bool bLcReiniciaCores) {
  if (bLcReiniciaCores) SetarVariaveisPadrao();
  if (m_ativa) {
    // The view receives addresses of the grid's own styles, not copies. Views that have been
    // active therefore share them, and a later change of colour needs no new assignment.
    m_ativa->StyleContent = &cxEstiloLinha;
    m_ativa->StyleFooter = &cxEstiloTotalTitulo;
    m_ativa->StyleGroup = &cxEstiloGrupo;
    m_ativa->StyleHeader = &cxEstiloTitulo;
  }
  AplicaEstilos();
  if (ActiveLevel && ActiveLevel->ChartView) AjustaLegendaGrafico(*ActiveLevel->ChartView);
}

// The tag of cxEstiloGraficoLegenda picks a row of the table, which translates one setting into
// the position names of each diagram type. Tag 2, for example, puts column captions at the inside
// base, bar captions in the centre, pie captions at the outside end, and line and area captions
// below.
void TcxDBGridQel::AjustaLegendaGrafico(TcxGridDBChartView& grafico) const {
  struct TPosicoes {
    TcxGridChartColumnDiagramValueCaptionPosition Coluna, Barra;
    TcxGridChartPieDiagramValueCaptionPosition Pizza;
    TcxGridChartLineDiagramValueCaptionPosition Linha;
  };
  static const TPosicoes kPosicoes[] = {
      {cdvcpNone, cdvcpNone, pdvcpNone, ldvcpNone},
      {cdvcpCenter, cdvcpCenter, pdvcpCenter, ldvcpCenter},
      {cdvcpInsideBase, cdvcpCenter, pdvcpOutsideEnd, ldvcpBelow},
      {cdvcpInsideEnd, cdvcpInsideEnd, pdvcpInsideEnd, ldvcpAbove},
      {cdvcpOutsideEnd, cdvcpOutsideEnd, pdvcpOutsideEndWithLeaderLines, ldvcpLeft},
  };
  const int valor = cxEstiloGraficoLegenda.Tag;
  if (valor < 0 || valor > 4) return;  // any other value leaves the captions as they are
  const TPosicoes& p = kPosicoes[valor];
  grafico.DiagramColumn.Values.CaptionPosition = p.Coluna;
  grafico.DiagramBar.Values.CaptionPosition = p.Barra;
  grafico.DiagramPie.Values.CaptionPosition = p.Pizza;
  grafico.DiagramLine.Values.CaptionPosition = p.Linha;
  grafico.DiagramArea.Values.CaptionPosition = p.Linha;
  if (grafico.chart() && grafico.isVisible()) grafico.Refresh();
}

void TcxDBGridQel::AjustaZebra(bool Value) {
  fZebrar = Value;
  // Switching off assigns the white style instead of null. Since SetActiveView fills in only a
  // null odd style, this view keeps the choice when it is activated again. Other views are not
  // touched here.
  if (m_ativa) m_ativa->StyleContentOdd = Value ? &cxEstiloZebrado : &cxEstiloNormal;
  AplicaEstilos();
}

// The tag names must match those read in RestauraPadraoGrid. The block ends with CR LF, which the
// reader cuts off again.
QString TcxDBGridQel::StringConfigAuxiliar() const {
  const QString fim = QStringLiteral("\r\n");
  auto linha = [&](const QString& tag, const QString& valor) {
    return QStringLiteral("<%1>%2</%1>").arg(tag, valor) + fim;
  };
  return QStringLiteral("<CONFIGURACAO>") + fim + linha("COR-BKG-TITULO", ColorToString(cxEstiloTitulo.Color)) +
         linha("COR-BKG-GRUPO", ColorToString(cxEstiloGrupo.Color)) +
         linha("COR-BKG-LINHA", ColorToString(cxEstiloLinha.Color)) +
         linha("COR-BKG-TOTTITULO", ColorToString(cxEstiloTotalTitulo.Color)) +
         linha("LEG-BKG-VALOR", QString::number(cxEstiloGraficoLegenda.Tag)) + QStringLiteral("</CONFIGURACAO>") + fim;
}

// Takes the text from the end of the first opening tag to the next closing tag. An opening tag
// without its closing tag gives an empty string, unlike a missing tag, which gives the default.
QString TcxDBGridQel::ObtemTagConfiguracao(const QString& Texto, const QString& sLcTagIni) {
  const QString abre = "<" + sLcTagIni + ">";
  const int i = Texto.indexOf(abre);
  if (i < 0) return sLcTagIni == QLatin1String("LEG-BKG-VALOR") ? QStringLiteral("0") : QStringLiteral("clDefault");
  const int inicio = i + abre.size();
  const int f = Texto.indexOf("</" + sLcTagIni + ">", inicio);
  if (f < 0) return QString();
  return Texto.mid(inicio, f - inicio);
}

// ---------------------------------------------------------------------------------------------
// Layouts

QString TcxDBGridQel::Texto(const char* portugues, const char* espanhol) const {
  // Language 2 selects Spanish; any other value gives Portuguese.
  return QString::fromUtf8(fIdioma == 2 ? espanhol : portugues);
}

// Runs at the start of each save and load and takes both values from UVariaveis again, so what was
// set through SetTecnologia or SetRemoteServer lasts only until then.
void TcxDBGridQel::AtualizaTecnologia() {
  fTecnologia = UVariaveis::Tecnologia;
  fRemoteServer = UVariaveis::RemoteServer;
  if (NomeFormPai.isEmpty()) NomeFormPai = BuscaNomeFormPai();
}

QString TcxDBGridQel::BuscaNomeFormPai() const { return NomeFormDono(this); }

bool TcxDBGridQel::GravaPadraoGrid(bool bLcSomenteUpdate) {
  AtualizaTecnologia();
  if (!m_ativa) return false;
  const QString V = m_ativa->Name().toUpper();
  // The description is written by the insert alone; the update-only path leaves the stored one as
  // it is. Contador 0 is the user's default layout and gets a fixed title, other numbers the view
  // name.
  const QString D = fContador == 0 ? Texto("CONFIGURAÇÃO PADRÃO", "CONFIGURACIÓN PATRÓN") : V;
  try {
    // The style block follows the layout bytes in the same blob, and its opening tag is how the
    // loader finds it.
    const QByteArray C = m_ativa->StoreToStream() + StringConfigAuxiliar().toLatin1();
    // The remote path needs the server-method proxy, which this program does not have.
    if (fTecnologia == QLatin1String("DATASNAP")) return false;
    if (!fSQLConnection) return false;
    const QString unit = NomeFormPai.toUpper();
    TSQLDataSet sds;
    sds.SetSQLConnection(fSQLConnection);
    sds.SetNoMetadata(true);
    // The number of rows changed is not looked at, so this also returns true when no row has the
    // key.
    if (bLcSomenteUpdate) {
      sds.SetCommandText(QStringLiteral("update GER_GRID_USUARIO set CONFIGURACAO = :CONFIGURACAO") +
                         QLatin1String(kCondicaoChave));
      sds.ParamByName("CONFIGURACAO").SetAsBlob(C);
      ParametrosChave(sds, fUsuario, unit, V, fContador);
      sds.ExecSQL();
      return true;
    }
    // The old layout goes only together with the new one.
    TTransacaoConexao transacao(*fSQLConnection);
    sds.SetCommandText(QStringLiteral("delete from GER_GRID_USUARIO") + QLatin1String(kCondicaoChave));
    ParametrosChave(sds, fUsuario, unit, V, fContador);
    sds.ExecSQL();
    TSQLDataSet ins;
    ins.SetSQLConnection(fSQLConnection);
    ins.SetNoMetadata(true);
    ins.SetCommandText(QStringLiteral(
        "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONFIGURACAO, CONTADOR, DES_CONFIGURACAO) "
        "values (:USUARIO, :NOMEUNIT, :NOMEGRID, :CONFIGURACAO, :CONTADOR, :DESCONF)"));
    ParametrosChave(ins, fUsuario, unit, V, fContador);
    ins.ParamByName("CONFIGURACAO").SetAsBlob(C);
    ins.ParamByName("DESCONF").SetAsString(D.toUpper());
    ins.ExecSQL();
    // Last step on purpose: an exception in the delete or the insert skips it, and the deletion is
    // not committed alone.
    transacao.Commit();
    return true;
  } catch (const std::exception& e) {
    throw Exception(
        Texto("Erro ao gravar as configurações da grade!", "¡Error al grabar las configuraciones de la grada!") + "\n" +
        MensagemDe(e));
  }
}

// The unit and view names are put in upper case exactly as GravaPadraoGrid does, otherwise the key
// would not match. If there is no row, the view and the colours stay as they are, but AfterRestore
// is still raised and the result is true.
bool TcxDBGridQel::RestauraPadraoGrid() {
  AtualizaTecnologia();
  if (fTecnologia == QLatin1String("DATASNAP")) return false;
  if (!fSQLConnection || !fSQLConnection->Connected() || !m_ativa) return false;
  try {
    TSQLDataSet sds;
    sds.SetSQLConnection(fSQLConnection);
    sds.SetNoMetadata(true);
    sds.SetCommandText(QStringLiteral("select CONFIGURACAO from GER_GRID_USUARIO") + QLatin1String(kCondicaoChave));
    ParametrosChave(sds, fUsuario, NomeFormPai.toUpper(), m_ativa->Name().toUpper(), fContador);
    sds.Open();
    if (!sds.IsEmpty()) {
      const QByteArray conteudo = sds.FieldByName("CONFIGURACAO")->AsBytes();
      sds.Close();
      // Defaults come first, so a stored layout without a style block does not inherit the colours
      // of the one before it.
      SetarVariaveisPadrao();
      // Latin-1 turns each byte into one character, so the binary layout in front cannot upset the
      // search for the block.
      const QString texto = QString::fromLatin1(conteudo);
      const int i = texto.indexOf(QLatin1String("<CONFIGURACAO>"));
      if (i >= 0) {
        QString bloco = texto.mid(i);
        // Drops the CR LF that StringConfigAuxiliar writes after the closing tag.
        bloco.chop(2);
        cxEstiloTitulo.Color = StringToColor(ObtemTagConfiguracao(bloco, "COR-BKG-TITULO"));
        cxEstiloTotalTitulo.Color = StringToColor(ObtemTagConfiguracao(bloco, "COR-BKG-TOTTITULO"));
        cxEstiloGrupo.Color = StringToColor(ObtemTagConfiguracao(bloco, "COR-BKG-GRUPO"));
        cxEstiloLinha.Color = StringToColor(ObtemTagConfiguracao(bloco, "COR-BKG-LINHA"));
        cxEstiloGraficoLegenda.Tag = StrToInt(ObtemTagConfiguracao(bloco, "LEG-BKG-VALOR"));
        AjustaPropriedadesDefault(false);
      }
      m_ativa->BeginUpdate();
      // All columns are hidden first, so a column that the stored layout does not bring back stays
      // hidden.
      for (int c = 0; c < m_ativa->ColumnCount(); ++c) m_ativa->Columns(c)->Visible = false;
      m_ativa->Changed();
      try {
        m_ativa->RestoreFromStream(conteudo, true);
      } catch (...) {
        m_ativa->EndUpdate();
        throw;
      }
      m_ativa->EndUpdate();
    }
  } catch (const std::exception& e) {
    throw Exception(
        Texto("Erro ao restaurar as configurações da grade!", "¡Error al restaurar las configuraciones de la grada!") +
        "\n" + MensagemDe(e));
  }
  if (AfterRestore) AfterRestore(this);
  return true;
}

void TcxDBGridQel::RestauraConfiguracaoPadrao() {
  if (!m_ativa) return;
  const QString nome = m_ativa->Name();
  // The angle brackets around the name keep one view's name from matching inside a longer one.
  // Views are told apart by name alone here, so the names within a grid must differ.
  if (sPvListaAbasCriadas.contains("<" + nome + ">")) return;
  try {
    // The copy has to be taken before the load below, which overwrites the layout it preserves.
    sPvConfiguracoes += ("<INICIO-" + nome + ">").toUtf8() + m_ativa->StoreToStream() + ("<FIM-" + nome + ">").toUtf8();
    // Set up before loading: a load that fails is reported once, not at every paint.
    sPvListaAbasCriadas += "<" + nome + ">";
    const int salvo = fContador;
    // RestauraPadraoGrid reads its key from fContador, so it is set to 0 for this one call. Both
    // exits put the caller's number back, since later saves use it too.
    fContador = 0;
    try {
      RestauraPadraoGrid();
    } catch (...) {
      fContador = salvo;
      throw;
    }
    fContador = salvo;
  } catch (const std::exception& e) {
    throw Exception(Texto("Erro ao restaurar a configuração padrão da grade!",
                          "¡Error al restaurar la configuración patrón de la grada!") +
                    "\n" + MensagemDe(e));
  }
}

// Works from the copy in memory and leaves the user's row in the database alone.
void TcxDBGridQel::LimpaConfiguracao() {
  if (!m_ativa) return;
  const QString nome = m_ativa->Name();
  if (!sPvListaAbasCriadas.contains("<" + nome + ">")) return;
  try {
    const QByteArray inicio = ("<INICIO-" + nome + ">").toUtf8();
    const QByteArray fim = ("<FIM-" + nome + ">").toUtf8();
    const qsizetype i = sPvConfiguracoes.indexOf(inicio);
    // The search for the end marker starts after the opening one. With the opening marker at 0 and
    // 11 bytes long, and the end marker at 300, the layout is the 289 bytes from position 11.
    const qsizetype f = i < 0 ? -1 : sPvConfiguracoes.indexOf(fim, i + inicio.size());
    if (i < 0 || f < 0) throw EConvertError(QStringLiteral("Configuração original da grade não encontrada."));
    const QByteArray layout = sPvConfiguracoes.mid(i + inicio.size(), f - i - inicio.size());
    m_ativa->BeginUpdate();
    for (int c = 0; c < m_ativa->ColumnCount(); ++c) m_ativa->Columns(c)->Visible = false;
    m_ativa->Changed();
    try {
      m_ativa->RestoreFromStream(layout, true);
    } catch (...) {
      m_ativa->EndUpdate();
      throw;
    }
    m_ativa->EndUpdate();
    // The copy in memory holds the view's layout without a style block, so the colours and the
    // chart setting are reset separately.
    cxEstiloTitulo.Color = clDefault;
    cxEstiloGrupo.Color = clDefault;
    cxEstiloLinha.Color = clDefault;
    cxEstiloTotalTitulo.Color = clDefault;
    cxEstiloGraficoLegenda.Tag = 0;
    AplicaEstilos();
  } catch (const std::exception& e) {
    throw Exception(
        Texto("Erro ao limpar as configurações da grade!", "¡Error al limpiar las configuraciones de la grada!") +
        "\n" + MensagemDe(e));
  }
}

void TcxDBGridQel::AfterRestoreConf(QObject* /*Sender*/) {
  if (AfterRestore) AfterRestore(this);
}

// The label is not in a layout, so its width has to follow the viewport on each resize. Rows are
// counted in the dataset model, so collapsed groups do not make the grid look empty.
void TcxDBGridQel::AtualizaSemDados() {
  m_semDados->setText(TextosComponentes::Texto(TextosComponentes::GridNoDataInfo));
  m_semDados->setGeometry(0, 8, m_tabela->viewport()->width(), m_semDados->sizeHint().height());
  m_semDados->setVisible(m_modelo->rowCount() == 0);
}

bool TcxDBGridQel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_tabela->viewport() && event->type() == QEvent::Resize) AtualizaSemDados();
  if (watched == m_busca && event->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      AplicaBusca();
      // Consumes the key, so Enter does not travel on to the form, where it could press a default
      // button.
      return true;
    }
  }
  // Loading the layout can cause further paints, and m_restaurando keeps those from entering
  // again. For a view already set up, RestauraConfiguracaoPadrao returns at once, so later paints
  // cost little. Exceptions are caught here because they must not pass through Qt's event
  // dispatch.
  if (watched == m_tabela->viewport() && event->type() == QEvent::Paint && RestauraConfig && !m_restaurando) {
    m_restaurando = true;
    try {
      RestauraConfiguracaoPadrao();
    } catch (const std::exception& e) {
      // Shown after the paint, not inside it.
      const QString texto = MensagemDe(e);
      qCWarning(lcCxDBGridQel) << texto;
      // The text is captured by value because the exception is gone by then. With this as context,
      // the message is dropped if the grid is destroyed first.
      QTimer::singleShot(0, this, [texto] { MessageDlg(texto, mtError, mbOKOnly); });
    }
    m_restaurando = false;
  }
  return QWidget::eventFilter(watched, event);
}
