/*
 * Shows a dataset in a table with its own list of columns, which the user can resize, move,
 * rename, freeze and sort by, and whose layout is stored per user. m_colunas owns the columns,
 * while m_mostradas points to the visible ones in the order of the model. Changes to the list end
 * in Sincroniza, which rebuilds model and header from it. m_sincronizando silences the selection
 * and header handlers while the code makes such changes. With frozen columns, sideways scrolling
 * hides whole columns, counted in m_roladas, instead of shifting the view.
 */
#include "controls/DBGridQel.h"

#include <QBrush>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "controls/BuscaDirExp.h"
#include "controls/DataSetModel.h"
#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "controls/FieldDataLink.h"
#include "controls/ImageList.h"
#include "controls/TransacaoConexao.h"
#include "controls/uUtilComponentes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/UVariaveis.h"

Q_LOGGING_CATEGORY(lcDBGridQel, "quarn.controls.dbgridqel")

namespace {

// Appended to the title of the sorted column. EstadoColunas removes it, so the mark is not stored
// with the title.
const QString kMarcaOrdem = QStringLiteral("[*]");

// The title row: tells the grid of presses and releases with the position in the grid's own
// coordinates (releases after the header's own handling, so column moves are already known).
class TTituloGrade : public QHeaderView {
 public:
  explicit TTituloGrade(TDBGridQel* grade) : QHeaderView(Qt::Horizontal, grade), m_grade(grade) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint p = viewport()->mapTo(m_grade, e->position().toPoint());
    // Told before the header's own handling: the grid decides here whether the release may sort.
    ExecutaEvento([&] { m_grade->TituloMouseDown(e, p); });
    QHeaderView::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QHeaderView::mouseReleaseEvent(e);
    const QPoint p = viewport()->mapTo(m_grade, e->position().toPoint());
    ExecutaEvento([&] { m_grade->TituloMouseUp(e, p); });
  }

 private:
  TDBGridQel* m_grade;
};

// Accepts null, so callers can pass the result of ColumnAt directly.
bool EhSel(const TColumn* c) { return c && c->FieldName.toUpper() == QLatin1String("SEL"); }

QString MensagemDe(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

}  // namespace

TDBGridQel::TDBGridQel(QWidget* parent) : QTableView(parent), m_link(std::make_unique<TFieldDataLink>()) {
  // A grid shows the dataset its source holds at the time: a source given another dataset, or
  // going away, moves the grid with it.
  const auto segue = [this] {
    if (m_link->DataSource() != m_dataSource) m_dataSource = m_link->DataSource();
    TDataSet* ds = m_dataSource ? m_dataSource->DataSet() : nullptr;
    // Data changes arrive often, so the grid is linked again only when the dataset really differs
    // from the one listened to or shown.
    if (ds != m_ouvido || m_modelo->DataSet() != ds) LigaDataSet();
  };
  // The lambda uses m_modelo, which is created further down, so no source may be attached to the
  // link before then.
  m_link->OnActiveChange = segue;
  m_link->OnDataChange = segue;
  // The header is replaced before the connections below, which would otherwise hang on the old
  // one.
  setHorizontalHeader(new TTituloGrade(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->setDefaultSectionSize(20);
  verticalHeader()->setFixedWidth(14);

  m_modelo = new TDataSetModel(this);
  m_modelo->DadoExtra = [this](int l, int c, int r) { return Dado(l, c, r); };
  m_modelo->TituloExtra = [this](int c) -> QString {
    if (c < 0 || c >= int(m_mostradas.size())) return QString();
    const TColumn* col = m_mostradas[size_t(c)];
    // The check column shows an image in its cells and no title.
    if (GridSelecao && ImageListSelecao && EhSel(col)) return QString();
    return col->Titulo;
  };
  setModel(m_modelo);
  // A reset shows every section again: the frozen columns are set up anew.
  connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] {
    if (!m_sincronizando) AplicaColunasFixas();
  });

  connect(m_modelo, &TDataSetModel::LinhaAtualMudou, this, [this](int linha) {
    if (m_sincronizando || linha < 0) return;
    // The dataset moved and the view follows. Without the flag the row change would come back
    // through currentRowChanged and move the dataset again.
    m_sincronizando = true;
    setCurrentIndex(m_modelo->index(linha, std::max(0, currentIndex().column())));
    m_sincronizando = false;
  });
  // The selection model is created by setModel, so this connection has to come after it.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual, const QModelIndex&) {
            if (m_sincronizando || !atual.isValid()) return;
            m_sincronizando = true;
            // The view moved and the dataset follows, with the same flag stopping the echo from
            // LinhaAtualMudou.
            ExecutaEvento([&] { m_modelo->VaiParaLinha(atual.row()); });
            m_sincronizando = false;
          });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int secao, int, int largura) {
    if (m_sincronizando || secao < 0 || secao >= int(m_mostradas.size())) return;
    m_mostradas[size_t(secao)]->Width = largura;
    nao_ordena = true;
  });
  connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
    if (m_sincronizando) return;
    // A drag is just noted here. AposMouseUp reorders the list on release, since rebuilding the
    // columns in the middle of a drag would disturb the header.
    m_colunaMovida = true;
    nao_ordena = true;
  });

  Tecnologia = UVariaveis::Tecnologia;
  RemoteServer = UVariaveis::RemoteServer;
  ConexaoServerClient = UVariaveis::ConexaoSC;
}

TDBGridQel::~TDBGridQel() {
  // The callbacks go before the source is detached; otherwise detaching could run segue on a grid
  // being destroyed. The listener captures this and has to be removed as well.
  m_link->OnActiveChange = nullptr;
  m_link->OnDataChange = nullptr;
  m_link->SetDataSource(nullptr);
  if (m_ouvido) m_ouvido->RemoveDataEventListener(m_ouvinte);
  m_modelo->SetDataSet(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Data and columns

TDataSet* TDBGridQel::DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

void TDBGridQel::SetDataSource(TDataSource* source) {
  // Set before the link, so that a callback raised by SetDataSource already finds the new source.
  m_dataSource = source;
  // The source tells of a later change of its dataset (and of its own end) through the link.
  if (m_link->DataSource() != source) m_link->SetDataSource(source);
  LigaDataSet();
}

void TDBGridQel::LigaDataSet() {
  TDataSet* ds = DataSet();
  if (ds != m_ouvido) {
    if (m_ouvido) m_ouvido->RemoveDataEventListener(m_ouvinte);
    m_ouvido = ds;
    m_ouvinte = 0;
    if (m_ouvido)
      m_ouvinte = m_ouvido->AddDataEventListener([this](TDataSet& d, TDataEvent e, TField*) {
        // Default columns can be built only from an open dataset, so the grid waits for its state
        // to change. Columns given by the program are left alone unless the list is empty.
        if (e == deUpdateState && d.Active() && (m_colunasPadrao || m_colunas.empty())) ColunasPadrao();
      });
  }
  if (ds && ds->Active() && (m_colunasPadrao || m_colunas.empty())) ColunasPadrao();
  Sincroniza();
}

void TDBGridQel::ColunasPadrao() {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  QStringList atuais, novos;
  for (const auto& c : m_colunas) atuais << c->FieldName;
  for (TField* f : ds->Fields())
    if (f->Visible()) novos << f->FieldName();
  // The same fields in the same order keep the existing columns, and with them the widths and
  // titles changed since.
  if (m_colunasPadrao && atuais == novos) return;
  m_colunas.clear();
  for (TField* f : ds->Fields()) {
    if (!f->Visible()) continue;
    auto c = std::make_unique<TColumn>();
    c->FieldName = f->FieldName();
    c->Titulo = f->DisplayLabel();
    m_colunas.push_back(std::move(c));
  }
  m_colunasPadrao = true;
  Sincroniza();
}

TColumn* TDBGridQel::AddColumn(const QString& FieldName, const QString& Titulo, int Width) {
  // The first column added by the program replaces the whole default set.
  if (m_colunasPadrao) {
    m_colunas.clear();
    m_colunasPadrao = false;
  }
  auto c = std::make_unique<TColumn>();
  c->FieldName = FieldName;
  c->Titulo = Titulo.isEmpty() ? FieldName : Titulo;
  c->Width = Width;
  m_colunas.push_back(std::move(c));
  Sincroniza();
  // The pointer stays valid when columns are moved, because the list moves the owners and not the
  // columns. It ends when the list is cleared or rebuilt.
  return m_colunas.back().get();
}

void TDBGridQel::ClearColumns() {
  m_colunas.clear();
  // An empty list is still filled with default columns the next time the dataset opens.
  m_colunasPadrao = false;
  Sincroniza();
}

void TDBGridQel::MoveColumn(int De, int Para) {
  const int n = ColumnCount();
  if (De < 0 || De >= n || Para < 0 || Para >= n || De == Para) return;
  auto item = std::move(m_colunas[size_t(De)]);
  // Para is the final position, counted after the removal: in A, B, C, moving 0 to 2 gives B, C,
  // A.
  m_colunas.erase(m_colunas.begin() + De);
  m_colunas.insert(m_colunas.begin() + Para, std::move(item));
  Sincroniza();
}

TColumn* TDBGridQel::ColumnByFieldName(const QString& FieldName) const {
  for (const auto& c : m_colunas)
    if (c->FieldName.compare(FieldName, Qt::CaseInsensitive) == 0) return c.get();
  return nullptr;
}

TColumn* TDBGridQel::ColumnAt(int GridCol) const {
  // Grid column 0 is the row header, so shown columns count from 1 while m_mostradas counts from
  // 0.
  if (GridCol < 1 || GridCol > int(m_mostradas.size())) return nullptr;
  return m_mostradas[size_t(GridCol - 1)];
}

void TDBGridQel::ColumnsChanged() { Sincroniza(); }

void TDBGridQel::SetFixedCols(int v) {
  // The count includes the row header: 3 freezes two data columns, and 0 or 1 freezes none.
  m_fixedCols = std::max(0, v);
  AplicaColunasFixas();
  viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Frozen columns

int TDBGridQel::ColunasFixas() const { return std::clamp(m_fixedCols - 1, 0, int(m_mostradas.size())); }

int TDBGridQel::LarguraMostrada(int i) const {
  const QHeaderView* cab = horizontalHeader();
  // A column out of view keeps its width; one in view has the width the title row gave it.
  if (i < cab->count() && !cab->isSectionHidden(i)) return cab->sectionSize(i);
  return m_mostradas[size_t(i)]->Width;
}

// Returns how many columns after the frozen ones may leave the view before the last column is
// fully visible. With a width of 300, one frozen column of 100 and five others of 80, two fit in
// the remaining 200, so the result is 3.
int TDBGridQel::MaximoRoladas() const {
  const int n = int(m_mostradas.size());
  const int fixas = ColunasFixas();
  if (n <= fixas) return 0;
  int livre = viewport()->width();
  for (int i = 0; i < fixas; ++i) livre -= LarguraMostrada(i);
  // From the last column back, the columns that fit beside the frozen ones.
  int primeira = n;
  while (primeira > fixas && LarguraMostrada(primeira - 1) <= livre) livre -= LarguraMostrada(--primeira);
  // The second bound keeps at least one unfrozen column in view, even when the last one is wider
  // than the space left.
  return std::min(primeira - fixas, n - fixas - 1);
}

void TDBGridQel::AplicaColunasFixas() {
  QHeaderView* cab = horizontalHeader();
  QScrollBar* barra = horizontalScrollBar();
  const int fixas = ColunasFixas();
  const bool antes = m_sincronizando;
  // Hiding a section makes the header report a resize to 0. Without the flag that 0 would be
  // stored as the column's Width.
  m_sincronizando = true;
  if (fixas > 0 && !m_rolagemPorColuna) {
    barra->setValue(0);  // still by pixels: the view goes back to its first column
    m_rolagemPorColuna = true;
    m_roladas = 0;
  } else if (fixas == 0 && m_rolagemPorColuna) {
    const bool ajustando = m_ajustandoRolagem;
    // Keeps scrollContentsBy from reading this reset as a scroll by the user while the bar still
    // counts columns.
    m_ajustandoRolagem = true;
    barra->setValue(0);
    m_ajustandoRolagem = ajustando;
    m_rolagemPorColuna = false;
    m_roladas = 0;
  }
  if (m_rolagemPorColuna) m_roladas = std::clamp(m_roladas, 0, MaximoRoladas());
  for (int i = 0; i < cab->count(); ++i) {
    // With two frozen columns and m_roladas at 3, columns 2, 3 and 4 are hidden.
    const bool fora = m_rolagemPorColuna && i >= fixas && i < fixas + m_roladas;
    if (cab->isSectionHidden(i) != fora) cab->setSectionHidden(i, fora);
  }
  m_sincronizando = antes;
  updateGeometries();
  viewport()->update();
}

void TDBGridQel::SemDeslocamentoLateral() {
  // QTableView may shift the header by pixels on its own; in column mode the offset has to stay 0
  // or titles and cells would part.
  if (m_rolagemPorColuna && horizontalHeader()->offset() != 0) horizontalHeader()->setOffset(0);
}

void TDBGridQel::updateGeometries() {
  const bool antes = m_ajustandoRolagem;
  // The base class sets the bar's range in its own units and may move its value; scrollContentsBy
  // must not take that as a scroll.
  m_ajustandoRolagem = true;
  QTableView::updateGeometries();
  bool refaz = false;
  if (m_rolagemPorColuna) {
    QScrollBar* barra = horizontalScrollBar();
    const int maximo = MaximoRoladas();
    // From here on the bar counts columns: one step is one column out of view.
    barra->setRange(0, maximo);
    barra->setSingleStep(1);
    barra->setPageStep(1);
    refaz = m_roladas > maximo;  // the grid grew wider: fewer columns need to be out of view
    barra->setValue(std::min(m_roladas, maximo));
  }
  m_ajustandoRolagem = antes;
  SemDeslocamentoLateral();
  // This calls updateGeometries again, but with m_roladas already cut down to the maximum, so the
  // second pass does not ask for another.
  if (refaz) AplicaColunasFixas();
}

void TDBGridQel::scrollContentsBy(int dx, int dy) {
  if (m_rolagemPorColuna && dx != 0) {
    // The header and the cells never move sideways: columns are taken out of view instead.
    dx = 0;
    // Only a move of the bar that did not come from the grid's own adjustment changes the hidden
    // columns.
    if (!m_ajustandoRolagem && horizontalScrollBar()->value() != m_roladas) {
      m_roladas = horizontalScrollBar()->value();
      AplicaColunasFixas();
    }
  }
  if (dx != 0 || dy != 0) QTableView::scrollContentsBy(dx, dy);
}

void TDBGridQel::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!m_rolagemPorColuna) {
    QTableView::scrollTo(index, hint);
    return;
  }
  const int fixas = ColunasFixas();
  const int c = index.isValid() ? index.column() : -1;
  if (c >= fixas && c < int(m_mostradas.size())) {
    // A hidden column comes back by lowering the count: with two frozen, m_roladas at 3 and column
    // 3 wanted, the target is 1, so only column 2 stays hidden. The limit c - fixas keeps the
    // wanted column itself from being hidden.
    int alvo = std::min(m_roladas, c - fixas);
    // A column past the right edge: the columns before it go out of view until it fits.
    auto direita = [&](int roladas) {
      int x = 0;
      for (int i = 0; i < fixas; ++i) x += LarguraMostrada(i);
      for (int i = fixas + roladas; i <= c; ++i) x += LarguraMostrada(i);
      return x;
    };
    const int maximo = MaximoRoladas();
    while (alvo < std::min(maximo, c - fixas) && direita(alvo) > viewport()->width()) ++alvo;
    if (alvo != m_roladas) {
      m_roladas = alvo;
      AplicaColunasFixas();
    }
  }
  // The rows as the view scrolls them; the columns stay as set above.
  const bool antes = m_ajustandoRolagem;
  // The base call may move the horizontal bar by its own reckoning. The move is ignored here and
  // the bar is then set back to m_roladas.
  m_ajustandoRolagem = true;
  QTableView::scrollTo(index, hint);
  horizontalScrollBar()->setValue(m_roladas);
  m_ajustandoRolagem = antes;
}

QModelIndex TDBGridQel::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  // QTableView skips hidden sections, so without this case Left would jump over to a frozen
  // column. Making the hidden column current leads to scrollTo, which brings it into view.
  const QModelIndex atual = currentIndex();
  // Left from the first column in view goes to the column out of view before it.
  if (m_rolagemPorColuna && m_roladas > 0 && atual.isValid() &&
      (cursorAction == MoveLeft || cursorAction == MovePrevious) && atual.column() == ColunasFixas() + m_roladas)
    return m_modelo->index(atual.row(), atual.column() - 1);
  return QTableView::moveCursor(cursorAction, modifiers);
}

void TDBGridQel::focusInEvent(QFocusEvent* event) {
  const bool antes = m_sincronizando;
  // On receiving focus Qt may choose a first cell by itself when none is current. The flag keeps
  // that from moving the dataset, and the view is then put on the dataset's row.
  m_sincronizando = true;
  QTableView::focusInEvent(event);
  const int linha = m_modelo->LinhaAtual();
  if (linha >= 0 && currentIndex().row() != linha)
    setCurrentIndex(m_modelo->index(linha, std::max(0, currentIndex().column())));
  m_sincronizando = antes;
}

void TDBGridQel::Sincroniza() {
  const bool antes = m_sincronizando;
  m_sincronizando = true;
  // The columns shown go first: the view may lay itself out while the model changes.
  m_mostradas.clear();
  // The pointers in m_mostradas may refer to columns already gone, so they are dropped before the
  // model is touched.
  m_modelo->SetDataSet(DataSet());
  std::vector<TDataSetModel::TColuna> colunas;
  for (const auto& c : m_colunas)
    if (c->Visible) {
      m_mostradas.push_back(c.get());
      colunas.push_back({c->FieldName, c->Titulo, false, false});
    }
  m_modelo->SetColunas(colunas);
  QHeaderView* cab = horizontalHeader();
  // The model already has the columns in list order, so sections displaced by a drag are put back
  // where visual and logical index agree.
  for (int i = 0; i < cab->count(); ++i)
    if (cab->visualIndex(i) != i) cab->moveSection(cab->visualIndex(i), i);
  for (size_t i = 0; i < m_mostradas.size(); ++i) cab->resizeSection(int(i), m_mostradas[i]->Width);
  const int linha = m_modelo->LinhaAtual();
  // Set under the flag, so the selection follows the dataset's row without moving the dataset.
  if (linha >= 0) setCurrentIndex(m_modelo->index(linha, 0));
  m_colunaMovida = false;
  m_sincronizando = antes;
  // The model's reset handler did nothing while the flag was set, so the frozen columns are
  // applied here.
  AplicaColunasFixas();
}

void TDBGridQel::ColunaMovida() {
  QHeaderView* cab = horizontalHeader();
  // The shown columns in the order now seen on screen, left to right.
  std::vector<TColumn*> ordem;
  for (int v = 0; v < cab->count(); ++v) {
    const int l = cab->logicalIndex(v);
    if (l >= 0 && l < int(m_mostradas.size())) ordem.push_back(m_mostradas[size_t(l)]);
  }
  // The shown columns take the new order in their own slots; hidden columns stay where they were.
  size_t k = 0;
  // With A, a hidden H, B and C, dragging C to the front gives the order C, A, B and the new list
  // C, H, A, B.
  std::vector<std::unique_ptr<TColumn>> novas;
  std::vector<std::unique_ptr<TColumn>> antigas = std::move(m_colunas);
  // Moves the owner out and leaves a null behind, so a column cannot be taken twice.
  auto retira = [&](TColumn* c) {
    for (auto& a : antigas)
      if (a.get() == c) return std::move(a);
    return std::unique_ptr<TColumn>();
  };
  std::vector<TColumn*> lugares;
  for (auto& a : antigas) lugares.push_back(a.get());
  for (TColumn* s : lugares) {
    const bool visivel = s->Visible && k < ordem.size();
    novas.push_back(retira(visivel ? ordem[k++] : s));
  }
  m_colunas.clear();
  for (auto& n : novas)
    if (n) m_colunas.push_back(std::move(n));
  // The order is now the user's, so reopening the dataset must not rebuild the default columns.
  m_colunasPadrao = false;
  Sincroniza();
}

QVariant TDBGridQel::Dado(int linha, int coluna, int role) const {
  if (coluna < 0 || coluna >= int(m_mostradas.size())) return QVariant();
  const TColumn* col = m_mostradas[size_t(coluna)];
  const bool check = GridSelecao && ImageListSelecao && EhSel(col);
  // The cell's text is emptied, because the image alone shows the state.
  if (check && role == Qt::DisplayRole) return QString();
  if (check && role == Qt::DecorationRole) {
    const bool marcado = m_modelo->Valor(linha, col->FieldName).toBool();
    return QIcon(ImageListSelecao->Imagem(marcado ? 1 : 0));
  }
  if (role == Qt::BackgroundRole && Zebrar) {
    // The position counts hidden columns as well, since it is looked up in m_colunas.
    int posicao = 0;
    for (size_t i = 0; i < m_colunas.size(); ++i)
      if (m_colunas[i].get() == col) posicao = int(i);
    // Stripes fall on even record numbers and skip the frozen columns: with m_fixedCols at 3,
    // positions 0 and 1 stay plain.
    if (posicao >= m_fixedCols - 1 && m_modelo->RecNoDaLinha(linha) % 2 == 0) return QBrush(CorLinhaZebrada());
  }
  return QVariant();
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

TGridCoord TDBGridQel::MouseCoord(int X, int Y) const {
  const QPoint p(X, Y);
  const QHeaderView* h = horizontalHeader();
  const QHeaderView* v = verticalHeader();
  TGridCoord c;
  if (!h->isHidden() && h->geometry().contains(p)) {
    // The header expects a position relative to itself, so its own offset in the grid is taken
    // off.
    const int l = h->logicalIndexAt(p.x() - h->x());
    c.Y = 0;
    c.X = l < 0 ? -1 : l + 1;
    return c;
  }
  if (!v->isHidden() && v->geometry().contains(p)) {
    const int r = v->logicalIndexAt(p.y() - v->y());
    c.X = 0;
    c.Y = r < 0 ? -1 : r + 1;
    return c;
  }
  if (viewport()->geometry().contains(p)) {
    const QPoint q = p - viewport()->pos();
    const int col = columnAt(q.x());
    const int row = rowAt(q.y());
    c.X = col < 0 ? -1 : col + 1;
    c.Y = row < 0 ? -1 : row + 1;
    return c;
  }
  // What is left near the top left is the corner between both headers.
  if (p.x() < v->x() + v->width() && p.y() < h->y() + h->height()) c = {0, 0};
  return c;
}

void TDBGridQel::TituloMouseDown(QMouseEvent* event, const QPoint& pos) {
  const TGridCoord coord = MouseCoord(pos.x(), pos.y());
  if (coord.Y != 0) return;
  TColumn* col = ColumnAt(coord.X);
  if (event->button() == Qt::LeftButton) {
    // The press only arms the sort; AposMouseUp carries it out. The check column does not arm it.
    if (col) bPvOrdenacaoAtiva = Ordenar && !EhSel(col);
    return;
  }
  if (event->button() != Qt::RightButton) return;
  nao_ordena = true;
  if (event->modifiers() & Qt::ControlModifier) {
    // Control with the right button freezes up to the clicked column: on column 2 the count
    // becomes 3, which is the row header and two columns.
    if (coord.X >= 0) SetFixedCols(coord.X + 1);
    return;
  }
  if (!col) return;
  col->Titulo = InputBox(Texto("Rótulo da Coluna", "Rótulo de la Columna"),
                         Texto("Informe o Rótulo da Coluna", "Informe el Rótulo de la Columna"), col->Titulo);
  Sincroniza();
}

void TDBGridQel::TituloMouseUp(QMouseEvent* /*event*/, const QPoint& pos) { AposMouseUp(pos); }

void TDBGridQel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) nao_ordena = true;
  QTableView::mousePressEvent(event);
}

void TDBGridQel::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  const QPoint pos = viewport()->mapTo(this, event->position().toPoint());
  ExecutaEvento([&] {
    if (event->button() == Qt::LeftButton && GridSelecao && ImageListSelecao) {
      const QModelIndex i = indexAt(event->position().toPoint());
      TDataSet* ds = DataSet();
      if (i.isValid() && ds && i.column() < int(m_mostradas.size()) && EhSel(m_mostradas[size_t(i.column())])) {
        // The clicked row has to be the current record first, because Edit and Post work on that
        // one.
        m_modelo->VaiParaLinha(i.row());
        ds->Edit();
        TField* sel = ds->FieldByName(m_mostradas[size_t(i.column())]->FieldName);
        sel->SetAsBoolean(!sel->AsBoolean());
        ds->Post();
      }
    }
    AposMouseUp(pos);
  });
}

void TDBGridQel::AposMouseUp(const QPoint& pos) {
  // A moved column is settled before sorting and saving, so both work on the new order.
  if (m_colunaMovida) ColunaMovida();
  if (Ordenar && bPvOrdenacaoAtiva) {
    const TGridCoord coord = MouseCoord(pos.x(), pos.y());
    // bPvOrdenacaoAtiva keeps its value after a release, so the position is tested too; otherwise
    // a later click in the cells would sort.
    if (coord.Y == 0 && ColumnAt(coord.X)) OrdenaPorTitulo(pos.x(), pos.y());
  }
  // The layout is saved after each mouse release, which covers resizing, moving, freezing and
  // renaming alike.
  if (GravarEstado) GravaEstado();
}

void TDBGridQel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) fTeclaShiftPressionada = true;
  const bool shift = fTeclaShiftPressionada || (event->modifiers() & Qt::ShiftModifier);
  if (shift && event->key() == Qt::Key_R) {
    // Deletes the stored layout but leaves the columns on screen as they are. With GravarEstado
    // set, the next mouse release in the grid stores them again.
    ExecutaEvento([this] { EsqueceEstado(); });
    return;
  }
  if (shift && event->key() == Qt::Key_E) {
    ExportToTxt();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TDBGridQel::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) fTeclaShiftPressionada = false;
  QTableView::keyReleaseEvent(event);
}

void TDBGridQel::paintEvent(QPaintEvent* event) {
  // The layout is loaded on the first paint because the connection, the owner name and
  // GravarEstado are set after construction. m_lendoEstado keeps a paint caused by the loading
  // from starting it again.
  if (!estado_gravado && GravarEstado && !m_lendoEstado && SQLConnection && !NomeDono().trimmed().isEmpty()) {
    m_lendoEstado = true;
    try {
      LeEstado();
    } catch (const std::exception& e) {
      // Marked loaded all the same: the failure is shown once, after the paint.
      estado_gravado = true;
      const QString texto = MensagemDe(e);
      qCWarning(lcDBGridQel) << texto;
      // A message box runs its own event loop, which must not happen inside a paint, so it waits
      // for the timer. The text is captured by value because e is gone by then.
      QTimer::singleShot(0, this, [texto] { MessageDlg(texto, mtError, mbOKOnly); });
    }
    m_lendoEstado = false;
  }
  QTableView::paintEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Ordering

void TDBGridQel::OrdenaPorTitulo(int X, int Y) {
  auto* cds = dynamic_cast<TClientDataSet*>(DataSet());
  const TGridCoord coord = MouseCoord(X, Y);
  TColumn* alvo = coord.Y == 0 ? ColumnAt(coord.X) : nullptr;
  if (!cds || !alvo) return;
  // A fixed order that names one field gets its ";" here: "GRUPO" and a click on NOME give
  // "GRUPO;NOME". Anything else is used as written, so a list has to bring its own final ";".
  QString prefixo = CamposOrdenacaoFixa;
  if (!CamposOrdenacaoFixa.trimmed().isEmpty() && cds->FindField(CamposOrdenacaoFixa.trimmed()))
    prefixo = CamposOrdenacaoFixa + ";";
  // The mark is taken off all columns first, so that no more than one title carries it.
  for (const auto& c : m_colunas) {
    const int i = c->Titulo.indexOf(kMarcaOrdem);
    if (i >= 0) c->Titulo.remove(i, kMarcaOrdem.size());
  }
  TField* f = cds->FindField(alvo->FieldName);
  if (f && !f->Calculated()) {
    const QString campo = alvo->FieldName;
    // A companion field takes the place of the clicked one: with NOME_ORD in the dataset, a click
    // on NOME sorts by NOME_ORD. Failing that, a field _ORDEMLINHA goes in front of the clicked
    // one.
    if (cds->FindField(campo + "_ORD"))
      cds->SetIndexFieldNames(prefixo + campo + "_ORD");
    else if (cds->FindField("_ORDEMLINHA"))
      cds->SetIndexFieldNames(prefixo + "_ORDEMLINHA;" + campo);
    else
      cds->SetIndexFieldNames(prefixo + campo);
    alvo->Titulo += kMarcaOrdem;
  }
  Sincroniza();
}

// ---------------------------------------------------------------------------------------------
// Check column

void TDBGridQel::MarcaTodos(bool valor) {
  TDataSet* ds = DataSet();
  if (!GridSelecao || !ds || !ds->Active() || ds->IsEmpty()) return;
  const int atual = ds->RecNo();
  // The model lets go of the dataset so that the grid does not follow every record of the walk.
  // Sincroniza attaches it again on both ways out.
  m_modelo->SetDataSet(nullptr);
  try {
    ds->First();
    while (!ds->Eof()) {
      ds->Edit();
      ds->FieldByName("SEL")->SetAsBoolean(valor);
      ds->Post();
      ds->Next();
    }
    // Posting and walking have moved the cursor, so the user's record is made current again.
    ds->SetRecNo(atual);
  } catch (...) {
    // A record left half edited is cancelled before the error goes on, so the dataset does not
    // stay in edit mode.
    if (ds->State() == dsEdit) ds->Cancel();
    Sincroniza();
    throw;
  }
  Sincroniza();
}

void TDBGridQel::MarcarTodos() { MarcaTodos(true); }

void TDBGridQel::DesMarcarTodos() { MarcaTodos(false); }

// ---------------------------------------------------------------------------------------------
// Column state

QString TDBGridQel::Texto(const char* portugues, const char* espanhol) const {
  return QString::fromUtf8(Idioma == 2 ? espanhol : portugues);
}

bool TDBGridQel::CaminhoRemoto() const { return Tecnologia == QLatin1String("DATASNAP"); }

QString TDBGridQel::NomeDono() const {
  // A name set by the program wins over the one found from the form that owns the grid.
  if (!NomeFormPai.isEmpty()) return NomeFormPai;
  return NomeFormDono(this);
}

// Sets up the parts that the delete, insert and select share. The SQL passed in must contain the
// parameters USUARIO, NOMEUNIT and NOMEGRID, and it is set before they are looked up by name.
void TDBGridQel::PreparaEstado(TSQLDataSet& sds, const QString& sql) const {
  sds.SetSQLConnection(SQLConnection);
  sds.SetNoMetadata(true);
  sds.SetCommandText(sql);
  sds.ParamByName("USUARIO").SetAsInteger(Usuario);
  sds.ParamByName("NOMEUNIT").SetAsString(ChaveUnit());
  sds.ParamByName("NOMEGRID").SetAsString(ChaveGrid());
}

void TDBGridQel::ApagaEstado() {
  TSQLDataSet sds;
  PreparaEstado(sds, QStringLiteral("delete from GER_USUARIO_GRID where USUARIO = :USUARIO and NOME_UNIT = :NOMEUNIT "
                                    "and NOME_GRID = :NOMEGRID"));
  sds.ExecSQL();
}

bool TDBGridQel::GravaEstado() {
  if (!GravarEstado) return false;
  const QString dono = NomeDono();
  if (dono.trimmed().isEmpty()) return false;
  // The remote path needs the server-method proxy, which this program does not have.
  if (CaminhoRemoto() || !SQLConnection) return false;
  // Old rows are deleted and all columns inserted again in one transaction, so a failure in
  // between does not lose the saved layout.
  TTransacaoConexao transacao(*SQLConnection);
  ApagaEstado();
  try {
    TSQLDataSet ins;
    PreparaEstado(
        ins,
        QStringLiteral("insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, "
                       "FIXO, TITULO_CAMPO) values (:USUARIO, :NOMEUNIT, :NOMEGRID, :NOMECAMPO, :POSICAO, :LARGURA, "
                       ":FIXO, :TITULO)"));
    // User, unit and grid were set once above; just the values of the column change from one
    // insert to the next.
    for (const TEstadoColunaGrid& e : EstadoColunas()) {
      ins.ParamByName("NOMECAMPO").SetAsString(e.Campo);
      ins.ParamByName("POSICAO").SetAsInteger(e.Posicao);
      ins.ParamByName("LARGURA").SetAsInteger(e.Largura);
      ins.ParamByName("FIXO").SetAsString(e.Fixo);
      ins.ParamByName("TITULO").SetAsString(e.Titulo);
      ins.ExecSQL();
    }
  } catch (const std::exception& e) {
    // The saved state stays as it was (the delete goes back with the transaction).
    if (!transacao.Propria()) throw;
    // This point is reached only when the transaction was opened here. In a transaction of the
    // caller the error is passed on, so that the caller can decide about its own work.
    qCWarning(lcDBGridQel) << "column state not saved:" << e.what();
    return false;
  }
  transacao.Commit();
  return true;
}

void TDBGridQel::LeEstado() {
  if (!GravarEstado || CaminhoRemoto() || !SQLConnection) return;
  TSQLDataSet sds;
  // The order by POSICAO matters: AplicaEstadoColunas puts the columns in place from left to
  // right, so later moves do not push back those already placed.
  const QString sql = QStringLiteral(
      "select NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO from GER_USUARIO_GRID where USUARIO = "
      ":USUARIO and NOME_UNIT = :NOMEUNIT and NOME_GRID = :NOMEGRID order by POSICAO");
  PreparaEstado(sds, sql);
  sds.Open();
  QList<TEstadoColunaGrid> linhas;
  while (!sds.Eof()) {
    TEstadoColunaGrid e;
    e.Grade = sds.FieldByName("NOME_GRID")->AsString();
    e.Campo = sds.FieldByName("NOME_CAMPO")->AsString();
    e.Titulo = sds.FieldByName("TITULO_CAMPO")->AsString();
    e.Largura = sds.FieldByName("LARGURA")->AsInteger();
    e.Posicao = sds.FieldByName("POSICAO")->AsInteger();
    e.Fixo = sds.FieldByName("FIXO")->AsString();
    linhas.append(e);
    sds.Next();
  }
  sds.Close();
  AplicaEstadoColunas(linhas);
}

QList<TEstadoColunaGrid> TDBGridQel::EstadoColunas() const {
  QList<TEstadoColunaGrid> linhas;
  // Once it turns to "N" it stays so for the rest. With m_fixedCols at 3, columns 0 and 1 give
  // "S", and from column 2 on 3 < 4 gives "N".
  QString fixo = m_fixedCols > 1 ? QStringLiteral("S") : QStringLiteral("N");
  for (int i = 0; i < ColumnCount(); ++i) {
    const TColumn* c = Columns(i);
    if (m_fixedCols < i + 2) fixo = QStringLiteral("N");
    TEstadoColunaGrid e;
    e.Grade = ChaveGrid();
    // Stored in upper case, because AplicaEstadoColunas compares it with the field name in upper
    // case.
    e.Campo = c->FieldName.toUpper();
    e.Posicao = i;
    e.Largura = c->Width;
    e.Fixo = fixo;
    e.Titulo = QString(c->Titulo).remove(kMarcaOrdem);
    linhas.append(e);
  }
  return linhas;
}

void TDBGridQel::AplicaEstadoColunas(const QList<TEstadoColunaGrid>& linhas) {
  int fixas = 0;
  for (const TEstadoColunaGrid& e : linhas) {
    // Every column of the field takes the row (a field may be shown twice).
    for (int i = 0; i < ColumnCount(); ++i) {
      TColumn* c = Columns(i);
      if (c->FieldName.toUpper() != e.Campo) continue;
      // An empty stored title keeps the current one. So do the columns with DEMANDA_ in their name
      // in the grid GRIDDEMANDA.
      if (!e.Titulo.trimmed().isEmpty() &&
          !(e.Grade.trimmed() == QLatin1String("GRIDDEMANDA") && e.Campo.contains(QLatin1String("DEMANDA_"))))
        c->Titulo = e.Titulo;
      c->Width = e.Largura;
      // A position beyond the present columns is ignored, as when the layout was saved with more
      // columns than the grid has now.
      if (e.Posicao < ColumnCount() && e.Posicao >= 0 && e.Posicao != i) {
        auto item = std::move(m_colunas[size_t(i)]);
        m_colunas.erase(m_colunas.begin() + i);
        m_colunas.insert(m_colunas.begin() + e.Posicao, std::move(item));
      }
    }
    if (e.Fixo == QLatin1String("S")) ++fixas;
  }
  m_colunasPadrao = false;
  // Two rows marked "S" give 3, because the row header counts as well. With none marked, the
  // number set by the program stays.
  if (fixas > 0) m_fixedCols = fixas + 1;
  estado_gravado = true;
  Sincroniza();
}

void TDBGridQel::EsqueceEstado() {
  const QString dono = NomeDono();
  if (dono.trimmed().isEmpty() || CaminhoRemoto() || !SQLConnection) return;
  ApagaEstado();
}

// ---------------------------------------------------------------------------------------------
// Text export

void TDBGridQel::ExportToTxt() {
  TDataSet* ds = DataSet();
  QString arquivo;
  // The hourglass from the request on, the chooser included, until the export's closing box (a
  // cancelled chooser gives it back too).
  std::optional<TCursorGuard> ampulheta(std::in_place);
  {
    // The inner block destroys the chooser before the export starts; just the file name is carried
    // out of it.
    TBuscaDirExp escolha(window());
    escolha.resize(escolha.width(), 150);
    escolha.bPbForcarCSV = true;
    escolha.iPbIdioma = Idioma;
    if (escolha.exec() != QDialog::Accepted) return;
    arquivo = escolha.edtArquivo->text();
  }
  if (arquivo.isEmpty()) {
    // The hourglass is given back before the box, so that the user sees the normal pointer while
    // answering.
    ampulheta.reset();
    MessageDlg(Texto("Campo requerido não informado: [Diretorio/Nome do arquivo de exportação]",
                     "Campo necesario no informado: [Directorio/Nombre del archivo de exportación]"),
               mtWarning, mbOKOnly);
    return;
  }
  // An empty dataset gives the title line alone; a closed one (or none) fails as any other
  // failure, leaving no file.
  const int atual = ds && ds->Active() ? ds->RecNo() : 0;
  bool ok = false;
  {
    // The grid lets go of the rows while they are walked.
    m_modelo->SetDataSet(nullptr);
    // Paired with EnableControls after the catch, so bound controls are released after a failed
    // export too.
    if (ds) ds->DisableControls();
    try {
      if (!ds || !ds->Active()) throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
      // QSaveFile writes to a temporary file and replaces the target at commit, so a failure
      // halfway leaves an existing file untouched.
      QSaveFile f(arquivo);
      if (!f.open(QIODevice::WriteOnly)) throw EInOutError(f.errorString());
      QStringEncoder ansi("windows-1252");
      auto grava = [&](const QStringList& campos) {
        const QString linha = campos.join(';') + "\r\n";
        // If Qt has no converter for windows-1252, the text goes out as Latin-1, which has the
        // same accented letters.
        const QByteArray bytes = ansi.isValid() ? QByteArray(ansi.encode(linha)) : linha.toLatin1();
        if (f.write(bytes) != bytes.size()) throw EInOutError(f.errorString());
      };
      QStringList titulos;
      // The separator is removed from titles and values, since the lines have no quoting and an
      // extra ";" would shift the columns. Hidden columns are exported too.
      for (const auto& c : m_colunas) titulos << QString(c->Titulo).remove(';');
      grava(titulos);
      ds->First();
      while (!ds->Eof()) {
        QStringList valores;
        for (const auto& c : m_colunas) {
          TField* campo = c->FieldName.isEmpty() ? nullptr : ds->FindField(c->FieldName);
          // A null value or a field the dataset lacks still gives an empty entry, so the lines
          // keep the same number of columns.
          if (!campo || campo->IsNull())
            valores << QString();
          else if (GridSelecao && EhSel(c.get()))
            valores << (campo->AsBoolean() ? QStringLiteral("X") : QString());
          else
            valores << campo->AsString().remove(';');
        }
        grava(valores);
        ds->Next();
      }
      if (!f.commit()) throw EInOutError(f.errorString());
      ok = true;
    } catch (const std::exception& e) {
      qCWarning(lcDBGridQel) << "text export failed:" << e.what();
    }
    if (ds) {
      // The record is restored while the controls are still disabled, so they see the final
      // position and not the walk.
      if (atual > 0 && ds->Active()) ds->SetRecNo(atual);
      ds->EnableControls();
    }
    // Attaches the model to the dataset again, whether the export worked or not.
    Sincroniza();
  }
  ampulheta.reset();
  if (ok)
    MessageDlg(Texto("Arquivo Texto [", "Archivo Texto [") + arquivo + Texto("] gerado.", "] generado."), mtInformation,
               mbOKOnly);
  else
    MessageDlg(
        Texto("Não foi possível gerar o arquivo de exportação!", "¡No fue posible generar el archivo de exportación!"),
        mtError, mbOKOnly);
}
