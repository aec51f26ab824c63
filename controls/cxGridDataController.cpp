/*
 * Groups the rows of a dataset model by one or more key fields and presents them as a flat table
 * in which group header rows alternate with data rows. Agrupa sorts the row numbers and builds the
 * group tree; TcxGridGroupModel then flattens the expanded part of that tree into m_itens and
 * keeps m_exibida as the way back from source row to displayed row. Group indexes change with each
 * regrouping, so expansion is remembered by the path of group texts. Changes in the source model
 * trigger the rebuild.
 */
#include "controls/cxGridDataController.h"

#include <QFont>
#include <algorithm>
#include <map>

#include "controls/DataSetModel.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

// ---------------------------------------------------------------------------------------------
// Groups

QString TcxGridDataController::Caminho(int grupo) const {
  // Builds the key that identifies a group across regroupings, from the root's text down to its
  // own. The separator keeps the paths "AB", "C" and "A", "BC" distinct.
  QStringList partes;
  for (int g = grupo; g >= 0; g = m_grupos[size_t(g)].Pai) partes.prepend(m_grupos[size_t(g)].Texto);
  return partes.join(QChar(0x1F));
}

bool TcxGridDataController::GetExpanded(int grupo) const {
  return grupo >= 0 && grupo < GroupCount() && m_grupos[size_t(grupo)].Expandido;
}

// Changes both the flag of the current group and the remembered path, which have to agree for the
// state to survive the next Agrupa. Subgroups are visited with an explicit stack, and the handler
// is told once, at the end. An invalid index changes nothing and tells nobody.
void TcxGridDataController::ChangeExpanding(int grupo, bool expandir, bool recursive) {
  if (grupo < 0 || grupo >= GroupCount()) return;
  std::vector<int> pendentes{grupo};
  while (!pendentes.empty()) {
    const int g = pendentes.back();
    pendentes.pop_back();
    m_grupos[size_t(g)].Expandido = expandir;
    if (expandir)
      m_expandidos.insert(Caminho(g));
    else
      m_expandidos.erase(Caminho(g));
    if (recursive)
      for (int s : m_grupos[size_t(g)].Subgrupos) pendentes.push_back(s);
  }
  Avisa();
}

void TcxGridDataController::FullExpand() {
  for (size_t g = 0; g < m_grupos.size(); ++g) {
    m_grupos[g].Expandido = true;
    m_expandidos.insert(Caminho(int(g)));
  }
  Avisa();
}

void TcxGridDataController::FullCollapse() {
  for (TGrupo& g : m_grupos) g.Expandido = false;
  // Also forgets paths of groups that are not present at the moment, so they come back collapsed.
  m_expandidos.clear();
  Avisa();
}

void TcxGridDataController::Avisa() {
  if (AoMudarExpansao) AoMudarExpansao();
}

void TcxGridDataController::Agrupa(const TDataSetModel& modelo, const std::vector<TChave>& chaves) {
  // Runs before m_chaves is replaced, as it compares with the previous keys. The size test comes
  // first because std::equal reads as many old keys as there are new ones. A change of direction
  // or caption alone keeps the expanded groups, but the same fields in another order do not.
  if (chaves.size() != m_chaves.size() ||
      !std::equal(chaves.begin(), chaves.end(), m_chaves.begin(), [](const TChave& a, const TChave& b) {
        return a.FieldName.compare(b.FieldName, Qt::CaseInsensitive) == 0;
      }))
    m_expandidos.clear();  // other grouping columns: other groups
  m_chaves = chaves;
  m_grupos.clear();
  m_raizes.clear();
  if (m_chaves.empty()) return;

  TDataSet* ds = modelo.DataSet();
  std::vector<TFieldType> tipos;
  for (const TChave& c : m_chaves) {
    TField* f = ds ? ds->FindField(c.FieldName) : nullptr;
    // A field that cannot be found is compared as a string.
    tipos.push_back(f ? f->DataType() : ftString);
  }
  std::vector<int> linhas(size_t(modelo.rowCount()));
  for (size_t i = 0; i < linhas.size(); ++i) linhas[i] = int(i);
  // Only row numbers are sorted, so the source model keeps its order. Rows with equal keys stay in
  // source order because the sort is stable.
  std::stable_sort(linhas.begin(), linhas.end(), [&](int a, int b) {
    for (size_t k = 0; k < m_chaves.size(); ++k) {
      const int r = TField::CompareValues(modelo.Valor(a, m_chaves[k].FieldName), modelo.Valor(b, m_chaves[k].FieldName),
                                          tipos[k], true);
      if (r != 0) return m_chaves[k].Descendente ? r > 0 : r < 0;
    }
    return false;
  });

  std::vector<int> abertos;  // the open group of each level
  int anterior = -1;
  for (int linha : linhas) {
    // The first level whose value differs from the previous row starts new groups from there.
    size_t nivel = 0;
    if (anterior >= 0) {
      nivel = m_chaves.size();
      for (size_t k = 0; k < m_chaves.size(); ++k)
        if (TField::CompareValues(modelo.Valor(linha, m_chaves[k].FieldName),
                                  modelo.Valor(anterior, m_chaves[k].FieldName), tipos[k], true) != 0) {
          nivel = k;
          break;
        }
    }
    // Closes the groups from the changed level down and opens new ones there. For the rows (A,
    // 2020), (A, 2021), (B, 2021), the first opens groups 0 and 1, the second opens only group 2
    // under group 0, and the third opens groups 3 and 4, although its year repeats. When no key
    // differs, the row joins the groups already open.
    abertos.resize(nivel);
    for (size_t k = nivel; k < m_chaves.size(); ++k) {
      TGrupo g;
      g.Nivel = int(k);
      g.Pai = k == 0 ? -1 : abertos[k - 1];
      g.FieldName = m_chaves[k].FieldName;
      g.Caption = m_chaves[k].Caption.isEmpty() ? m_chaves[k].FieldName : m_chaves[k].Caption;
      g.Valor = modelo.Valor(linha, m_chaves[k].FieldName);
      g.Texto = modelo.Texto(linha, m_chaves[k].FieldName);
      const int indice = GroupCount();
      m_grupos.push_back(g);
      if (g.Pai < 0)
        m_raizes.push_back(indice);
      else
        m_grupos[size_t(g.Pai)].Subgrupos.push_back(indice);
      // Caminho reads the group and its parents from m_grupos, so the group has to be stored
      // before its expansion can be looked up.
      m_grupos.back().Expandido = m_expandidos.count(Caminho(indice)) > 0;
      abertos.push_back(indice);
    }
    // Only the deepest group lists the row, while every open level counts it. In the example
    // above, group 0 has a Quantidade of 2 and no rows of its own. There is an open group here
    // because an empty key list returned earlier.
    m_grupos[size_t(abertos.back())].Linhas.push_back(linha);
    for (int g : abertos) ++m_grupos[size_t(g)].Quantidade;
    anterior = linha;
  }
}

// ---------------------------------------------------------------------------------------------
// Grouped display

TcxGridGroupModel::TcxGridGroupModel(TDataSetModel* fonte, QObject* parent) : QAbstractTableModel(parent), m_fonte(fonte) {
  // Groups store source row numbers, which become stale when the source is reset, reordered or
  // changes its row count, so each of these signals regroups everything.
  connect(fonte, &QAbstractItemModel::modelReset, this, [this] { Reagrupa(); });
  connect(fonte, &QAbstractItemModel::layoutChanged, this, [this] { Reagrupa(); });
  connect(fonte, &QAbstractItemModel::rowsInserted, this, [this] { Reagrupa(); });
  connect(fonte, &QAbstractItemModel::rowsRemoved, this, [this] { Reagrupa(); });
  connect(fonte, &QAbstractItemModel::headerDataChanged, this,
          [this](Qt::Orientation o, int a, int b) { emit headerDataChanged(o, a, b); });
  connect(fonte, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
    // A changed grouping value moves its row to another group.
    if (m_controlador && !m_chaves.empty()) {
      Reagrupa();
      return;
    }
    for (int l = a.row(); l <= b.row(); ++l) {
      const int exibida = LinhaExibida(l);
      if (exibida >= 0) emit dataChanged(index(exibida, a.column()), index(exibida, b.column()));
    }
  });
}

void TcxGridGroupModel::SetControlador(TcxGridDataController* c,
                                       const std::vector<TcxGridDataController::TChave>& chaves) {
  m_controlador = c;
  m_chaves = chaves;
  Reagrupa();
}

// Regrouping is needed when data or keys change. After a mere change of expansion Remonta is
// enough, as it reads the Expandido flags again from the existing groups.
void TcxGridGroupModel::Reagrupa() {
  if (m_controlador) m_controlador->Agrupa(*m_fonte, m_chaves);
  Remonta();
}

void TcxGridGroupModel::Remonta() {
  beginResetModel();
  Monta();
  endResetModel();
  // Emitted after the reset has ended, so a receiver can already query the new rows.
  emit Remontado();
}

void TcxGridGroupModel::Monta() {
  m_itens.clear();
  // Every source row starts as not displayed (-1), and MontaGrupo fills in those inside expanded
  // groups.
  m_exibida.assign(size_t(m_fonte->rowCount()), -1);
  if (!m_controlador) return;  // not shown: the grid shows the source itself
  for (int g : m_controlador->Raizes()) MontaGrupo(g);
}

// An item holds either a group or a source row, with -1 in the other place. If only groups 0 and 1
// of the earlier example are expanded, the items are group 0, group 1, row 0, group 2 and group 3,
// so m_exibida[0] is 2 and rows 1 and 2 stay at -1. A collapsed group adds just its header.
void TcxGridGroupModel::MontaGrupo(int grupo) {
  m_itens.push_back({grupo, -1});
  const TcxGridDataController::TGrupo& g = m_controlador->Groups(grupo);
  if (!g.Expandido) return;
  for (int s : g.Subgrupos) MontaGrupo(s);
  for (int l : g.Linhas) {
    if (l >= 0 && l < int(m_exibida.size())) m_exibida[size_t(l)] = int(m_itens.size());
    m_itens.push_back({-1, l});
  }
}

// Gives -1 for a group header as well as for a row out of range, which flags and setData use to
// recognise headers.
int TcxGridGroupModel::LinhaFonte(int linha) const {
  return linha >= 0 && linha < int(m_itens.size()) ? m_itens[size_t(linha)].Linha : -1;
}

int TcxGridGroupModel::LinhaExibida(int linhaFonte) const {
  return linhaFonte >= 0 && linhaFonte < int(m_exibida.size()) ? m_exibida[size_t(linhaFonte)] : -1;
}

int TcxGridGroupModel::GrupoDaLinha(int linha) const {
  return linha >= 0 && linha < int(m_itens.size()) ? m_itens[size_t(linha)].Grupo : -1;
}

int TcxGridGroupModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_itens.size()); }

int TcxGridGroupModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_fonte->columnCount();
}

QVariant TcxGridGroupModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(m_itens.size())) return QVariant();
  const TItem& item = m_itens[size_t(index.row())];
  if (item.Grupo < 0) return m_fonte->data(m_fonte->index(item.Linha, index.column()), role);
  // Answered for every column, so the group can be found from any cell of the header row. The text
  // and font exist only in column 0.
  if (role == RoleGrupo) return item.Grupo;
  if (index.column() != 0 || !m_controlador) return QVariant();
  const TcxGridDataController::TGrupo& g = m_controlador->Groups(item.Grupo);
  switch (role) {
    case Qt::DisplayRole:
      // An expanded group of level 1 with caption Ano, text 2020 and 12 rows reads "[-] Ano : 2020
      // (12)" after four spaces. arg() applies to the last literal alone, so a percent sign in the
      // group's text is left untouched.
      return QString(g.Nivel * 4, QLatin1Char(' ')) + (g.Expandido ? QStringLiteral("[-] ") : QStringLiteral("[+] ")) +
             g.Caption + QStringLiteral(" : ") + g.Texto + QStringLiteral(" (%1)").arg(g.Quantidade);
    case Qt::FontRole: {
      QFont f;
      f.setBold(true);
      return f;
    }
    default:
      return QVariant();
  }
}

QVariant TcxGridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) return m_fonte->headerData(section, orientation, role);
  // Vertical headers use the base class numbering, which counts displayed rows, group headers
  // included.
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TcxGridGroupModel::flags(const QModelIndex& index) const {
  const int l = LinhaFonte(index.row());
  // Group headers can be selected but not edited.
  if (index.isValid() && l < 0) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return m_fonte->flags(m_fonte->index(l, index.column()));
}

// Writes go to the source model. If it answers with dataChanged, the connection made in the
// constructor may regroup and so move the edited row.
bool TcxGridGroupModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const int l = LinhaFonte(index.row());
  if (!index.isValid() || l < 0) return false;
  return m_fonte->setData(m_fonte->index(l, index.column()), value, role);
}
