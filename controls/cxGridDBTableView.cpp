/*
 * Keeps the ordered, owned list of a grid's columns and converts their layout to and from JSON.
 * The order of m_columns is the column position itself, so moving a column means moving its
 * unique_ptr, and column pointers stay valid until the column is deleted. Methods that alter the
 * list report through Changed, which tells the grid at once or, between BeginUpdate and EndUpdate,
 * only notes that something is pending. RestoreFromStream relies on this to apply a whole layout
 * with a single notification.
 */
#include "controls/cxGridDBTableView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "controls/cxDBGridQel.h"
#include "controls/cxGridDataController.h"
#include "platform/rtl/SysUtils.h"

// Searches the view's list for this object, so the result follows every move. It is -1 when the
// view does not hold the column.
int TcxGridDBColumn::Index() const {
  const auto& cols = GridView->m_columns;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].get() == this) return static_cast<int>(i);
  return -1;
}

// An index out of range is clamped to the first or last position. The target counts after removal,
// so it is the final position: moving A to 2 in A B C D leaves B C D, then gives B C A D.
void TcxGridDBColumn::SetIndex(int index) {
  auto& cols = GridView->m_columns;
  const int atual = Index();
  if (atual < 0) return;
  index = std::clamp(index, 0, static_cast<int>(cols.size()) - 1);
  if (index == atual) return;
  auto item = std::move(cols[size_t(atual)]);
  cols.erase(cols.begin() + atual);
  cols.insert(cols.begin() + index, std::move(item));
  GridView->Changed();
}

TcxGridDBTableView::TcxGridDBTableView(TcxDBGridQel* grid, const QString& name)
    : m_grid(grid), m_name(name), m_dataController(std::make_unique<TcxGridDataController>()) {}

// Defined here because the header only forward-declares TcxGridDataController, and unique_ptr
// needs the complete type to delete it.
TcxGridDBTableView::~TcxGridDBTableView() = default;

void TcxGridDBTableView::SetDataSource(TDataSource* source) {
  m_dataSource = source;
  Changed();
}

// The grid is notified before the caller can fill in the column, whose fields are plain members
// that report nothing. Wrap the creation and the assignments in BeginUpdate and EndUpdate so that
// the grid sees the finished column.
TcxGridDBColumn* TcxGridDBTableView::CreateColumn() {
  m_columns.push_back(std::make_unique<TcxGridDBColumn>(this));
  Changed();
  return m_columns.back().get();
}

// Frees the column, so pointers to it become invalid. A pointer the view does not hold is ignored
// without a notification.
void TcxGridDBTableView::DeleteColumn(TcxGridDBColumn* column) {
  auto it = std::find_if(m_columns.begin(), m_columns.end(), [column](const auto& c) { return c.get() == column; });
  if (it == m_columns.end()) return;
  m_columns.erase(it);
  Changed();
}

void TcxGridDBTableView::ClearItems() {
  m_columns.clear();
  Changed();
}

TcxGridDBColumn* TcxGridDBTableView::GetColumnByFieldName(const QString& fieldName) const {
  for (const auto& c : m_columns)
    if (c->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return c.get();
  return nullptr;
}

// Columns without a name are skipped, so an empty name finds nothing.
TcxGridDBColumn* TcxGridDBTableView::FindColumnByName(const QString& name) const {
  for (const auto& c : m_columns)
    if (!c->Name.isEmpty() && c->Name.compare(name, Qt::CaseInsensitive) == 0) return c.get();
  return nullptr;
}

// With A B C D and the order C, A the result is C A B D. Each column found leaves m_columns at
// once, so a repeated, null or foreign pointer is not found and is skipped.
void TcxGridDBTableView::MoveColumns(const std::vector<TcxGridDBColumn*>& ordem) {
  std::vector<std::unique_ptr<TcxGridDBColumn>> novas;
  for (TcxGridDBColumn* c : ordem) {
    auto it = std::find_if(m_columns.begin(), m_columns.end(), [c](const auto& x) { return x.get() == c; });
    if (it == m_columns.end()) continue;
    novas.push_back(std::move(*it));
    m_columns.erase(it);
  }
  for (auto& resto : m_columns) novas.push_back(std::move(resto));
  m_columns = std::move(novas);
  Changed();
}

std::vector<TcxGridDBColumn*> TcxGridDBTableView::VisibleColumns() const {
  std::vector<TcxGridDBColumn*> r;
  for (const auto& c : m_columns)
    if (c->Visible) r.push_back(c.get());
  return r;
}

std::vector<TcxGridDBColumn*> TcxGridDBTableView::GroupingColumns() const {
  std::vector<TcxGridDBColumn*> r;
  for (const auto& c : m_columns)
    if (c->GroupIndex >= 0) r.push_back(c.get());
  // The stable sort keeps columns with the same GroupIndex in their position order.
  std::stable_sort(r.begin(), r.end(), [](const auto* a, const auto* b) { return a->GroupIndex < b->GroupIndex; });
  return r;
}

void TcxGridDBTableView::Changed() {
  if (m_updating > 0) {
    m_pending = true;
    return;
  }
  if (m_grid) m_grid->ViewChanged(this);
}

// Calls may be nested, and only the outermost one notifies, if something changed. The counter
// reaches zero before Changed runs, otherwise the change would be marked pending again. A call
// without a matching BeginUpdate does nothing.
void TcxGridDBTableView::EndUpdate() {
  if (m_updating > 0 && --m_updating == 0 && m_pending) {
    m_pending = false;
    Changed();
  }
}

namespace {

QString TextoOrdem(TcxDataSortOrder o) {
  switch (o) {
    case soAscending:
      return QStringLiteral("A");
    case soDescending:
      return QStringLiteral("D");
    default:
      return QString();
  }
}

// The inverse of TextoOrdem: any text other than "A" or "D" reads as soNone.
TcxDataSortOrder OrdemDoTexto(const QString& t) {
  if (t == QLatin1String("A")) return soAscending;
  if (t == QLatin1String("D")) return soDescending;
  return soNone;
}

}  // namespace

// Hidden columns are stored too. Captions and group indexes are not, so a restore leaves those of
// existing columns alone.
QByteArray TcxGridDBTableView::StoreToStream() const {
  QJsonArray colunas;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    const TcxGridDBColumn& c = *m_columns[i];
    QJsonObject o;
    o["Nome"] = c.Name;
    o["Campo"] = c.FieldName;
    o["Posicao"] = static_cast<int>(i);
    o["Visivel"] = c.Visible;
    o["Largura"] = c.Width;
    o["Ordem"] = TextoOrdem(c.SortOrder);
    o["IndiceOrdem"] = c.SortIndex;
    colunas.append(o);
  }
  QJsonObject raiz;
  raiz["Layout"] = QStringLiteral("cxGridDBTableView");
  raiz["Versao"] = 1;
  raiz["View"] = m_name;
  raiz["Colunas"] = colunas;
  return QJsonDocument(raiz).toJson(QJsonDocument::Compact);
}

void TcxGridDBTableView::RestoreFromStream(const QByteArray& data, bool createMissing, bool removeMissing) {
  QJsonParseError erro{};
  QJsonDocument doc = QJsonDocument::fromJson(data, &erro);
  // Bytes after the document make the first parse fail with the offset where they begin, so the
  // part before that offset is parsed again by itself.
  if (erro.error == QJsonParseError::GarbageAtEnd) doc = QJsonDocument::fromJson(data.left(erro.offset), &erro);
  // Checked before BeginUpdate, so bad input throws with the columns unchanged and the update
  // counter balanced.
  if (erro.error != QJsonParseError::NoError || !doc.isObject() ||
      doc.object().value("Layout").toString() != QLatin1String("cxGridDBTableView"))
    throw EConvertError(QStringLiteral("O conteúdo não é uma configuração de grade válida."));
  const QJsonArray colunas = doc.object().value("Colunas").toArray();

  BeginUpdate();
  std::vector<std::pair<int, TcxGridDBColumn*>> ordem;
  for (const QJsonValue& v : colunas) {
    const QJsonObject o = v.toObject();
    const QString nome = o.value("Nome").toString();
    const QString campo = o.value("Campo").toString();
    TcxGridDBColumn* c = nome.isEmpty() ? nullptr : FindColumnByName(nome);
    // The field name is tried only for entries stored without a name. A named entry that is not
    // found counts as missing, even if another column shows the same field.
    if (!c && nome.isEmpty()) c = GetColumnByFieldName(campo);
    if (!c) {
      if (!createMissing) continue;
      c = CreateColumn();
      c->Name = nome;
      c->FieldName = campo;
      c->Caption = campo;
    }
    c->Visible = o.value("Visivel").toBool(true);
    // A missing width keeps the column's current one, while missing visibility, order and sort
    // index become visible, unsorted and -1.
    c->Width = o.value("Largura").toInt(c->Width);
    c->SortOrder = OrdemDoTexto(o.value("Ordem").toString());
    c->SortIndex = o.value("IndiceOrdem").toInt(-1);
    ordem.push_back({o.value("Posicao").toInt(), c});
  }
  // The columns named by the layout take its order, in front of the others.
  std::stable_sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TcxGridDBColumn*> lista;
  for (auto& par : ordem) lista.push_back(par.second);
  MoveColumns(lista);
  if (removeMissing) {
    // The columns to drop are collected first, because DeleteColumn erases from the list this loop
    // walks.
    std::vector<TcxGridDBColumn*> sobra;
    for (const auto& c : m_columns)
      if (std::find(lista.begin(), lista.end(), c.get()) == lista.end()) sobra.push_back(c.get());
    for (TcxGridDBColumn* c : sobra) DeleteColumn(c);
  }
  Changed();
  EndUpdate();
}
