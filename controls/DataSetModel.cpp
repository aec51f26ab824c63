/*
 * Copies a dataset's records into m_linhas and serves them to Qt views through m_visiveis, a list
 * of positions that carries the filter and the sort. Dataset events enter at Evento, which either
 * reads everything again (Le, then Filtra) or refreshes the current row alone. A change of
 * columns, find text or order just runs Filtra over the copy. Row numbers are positions in
 * m_visiveis and hold until the next Filtra; each rebuild sits inside a model reset, and
 * LinhaAtualMudou follows so that a grid can select the current row again.
 */
#include "controls/DataSetModel.h"

#include <QLoggingCategory>
#include <algorithm>
#include <utility>

#include "controls/ExecutaEvento.h"
#include "controls/TextosComponentes.h"
#include "platform/data/DataSet.h"

Q_LOGGING_CATEGORY(lcDataSetModel, "quarn.controls.grade")

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

TDataSetModel::~TDataSetModel() {
  if (m_dataSet) m_dataSet->RemoveDataEventListener(m_ouvinte);
}

void TDataSetModel::SetDataSet(TDataSet* dataSet) {
  if (dataSet == m_dataSet) return;
  beginResetModel();
  if (m_dataSet) m_dataSet->RemoveDataEventListener(m_ouvinte);
  m_dataSet = dataSet;
  m_ouvinte = 0;
  if (m_dataSet)
    m_ouvinte =
        m_dataSet->AddDataEventListener([this](TDataSet&, TDataEvent e, TField* f) { Evento(static_cast<int>(e), f); });
  Le();
  Filtra();
  endResetModel();
  emit LinhaAtualMudou(LinhaAtual());
}

void TDataSetModel::SetColunas(const std::vector<TColuna>& colunas) {
  beginResetModel();
  m_colunas = colunas;
  // Filtra indexes m_colunas with these numbers directly, so orders past the new columns must go
  // before it runs: with two columns left, an order on column 2 is dropped.
  m_ordem.erase(std::remove_if(m_ordem.begin(), m_ordem.end(),
                               [this](const TOrdem& o) { return o.Coluna < 0 || o.Coluna >= int(m_colunas.size()); }),
                m_ordem.end());
  Filtra();
  endResetModel();
  emit LinhaAtualMudou(LinhaAtual());
}

void TDataSetModel::SetTitulo(int coluna, const QString& titulo) {
  if (coluna < 0 || coluna >= int(m_colunas.size())) return;
  m_colunas[size_t(coluna)].Titulo = titulo;
  emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

void TDataSetModel::SetTextoBusca(const QString& texto) {
  if (texto == m_busca) return;
  beginResetModel();
  m_busca = texto;
  Filtra();
  endResetModel();
  emit LinhaAtualMudou(LinhaAtual());
}

void TDataSetModel::SetOrdem(const std::vector<TOrdem>& ordem) {
  beginResetModel();
  m_ordem = ordem;
  Filtra();
  endResetModel();
  emit LinhaAtualMudou(LinhaAtual());
}

void TDataSetModel::Recarrega() {
  beginResetModel();
  Le();
  Filtra();
  endResetModel();
  emit LinhaAtualMudou(LinhaAtual());
}

int TDataSetModel::RecNoDaLinha(int linha) const {
  if (linha < 0 || linha >= int(m_visiveis.size())) return -1;
  // The shown row gives a position in m_linhas, and that gives the record number. With m_visiveis
  // {2, 0} over records 1, 2 and 3, row 0 is record 3 and record 2 has no row.
  return m_linhas[size_t(m_visiveis[size_t(linha)])].RecNo;
}

int TDataSetModel::LinhaDoRecNo(int recNo) const {
  for (size_t i = 0; i < m_visiveis.size(); ++i)
    if (m_linhas[size_t(m_visiveis[i])].RecNo == recNo) return int(i);
  return -1;
}

int TDataSetModel::LinhaAtual() const {
  if (!m_dataSet || !m_dataSet->Active()) return -1;
  return LinhaDoRecNo(m_dataSet->RecNo());
}

void TDataSetModel::VaiParaLinha(int linha) {
  const int recNo = RecNoDaLinha(linha);
  // Leaving when the record is already current ends a round trip: a scroll makes Evento emit
  // LinhaAtualMudou, and a grid following that signal may call back here.
  if (recNo <= 0 || !m_dataSet || !m_dataSet->Active() || m_dataSet->RecNo() == recNo) return;
  m_dataSet->SetRecNo(recNo);
}

int TDataSetModel::IndiceCampo(const QString& fieldName) const { return m_nomes.indexOf(fieldName.toUpper()); }

QVariant TDataSetModel::Valor(int linha, const QString& fieldName) const {
  const int c = IndiceCampo(fieldName);
  if (linha < 0 || linha >= int(m_visiveis.size()) || c < 0) return QVariant();
  return m_linhas[size_t(m_visiveis[size_t(linha)])].Valores.value(c);
}

QString TDataSetModel::Texto(int linha, const QString& fieldName) const {
  const int c = IndiceCampo(fieldName);
  if (linha < 0 || linha >= int(m_visiveis.size()) || c < 0) return QString();
  return m_linhas[size_t(m_visiveis[size_t(linha)])].Textos.value(c);
}

void TDataSetModel::Evento(int e, TField* /*f*/) {
  // m_lendo drops the events that Le causes by walking the records, which would otherwise start
  // another reading inside the first.
  if (m_lendo || !m_dataSet) return;
  const TDataSetState estado = m_dataSet->State();
  const bool navegando = estado == dsBrowse || estado == dsInactive;
  switch (static_cast<TDataEvent>(e)) {
    case deDataSetScroll:
      emit LinhaAtualMudou(LinhaAtual());
      break;
    case deFieldChange:
      LeLinhaAtual();
      break;
    case deUpdateState:
    case deDataSetChange:
    case deRecordChange:
      // Le empties the copy and fills it only in dsBrowse, so a full reading during an edit or
      // insert would blank the grid; the current row alone is refreshed then.
      if (navegando)
        Recarrega();
      else
        LeLinhaAtual();
      break;
  }
}

namespace {

// The text a grid shows for a field: a boolean reads as the grids' yes/no words.
QString TextoCampo(const TField& f) {
  if (f.DataType() == ftBoolean && !f.IsNull())
    return TextosComponentes::Texto(f.AsBoolean() ? TextosComponentes::GridTrue : TextosComponentes::GridFalse);
  return f.DisplayText();
}

}  // namespace

void TDataSetModel::Le() {
  m_linhas.clear();
  m_nomes.clear();
  if (!m_dataSet || !m_dataSet->Active()) return;
  TDataSet& ds = *m_dataSet;
  // Names, Valores and Textos are all filled in the order of Fields(), so one index from
  // IndiceCampo serves the three lists.
  for (TField* f : ds.Fields()) m_nomes << f->FieldName().toUpper();
  if (ds.State() != dsBrowse) return;
  // Reading walks the records: the scroll events of the dataset stay quiet meanwhile.
  m_lendo = true;
  // The handlers are taken out for the walk and put back after the try block, so a reading that
  // ends in a std::exception restores them as well; the rows read before the failure stay.
  auto antes = std::exchange(ds.BeforeScroll, nullptr);
  auto depois = std::exchange(ds.AfterScroll, nullptr);
  const int atual = ds.RecNo();
  ds.DisableControls();
  try {
    ds.First();
    while (!ds.Eof()) {
      TLinha l;
      l.RecNo = ds.RecNo();
      for (TField* f : ds.Fields()) {
        l.Valores << f->Value();
        l.Textos << TextoCampo(*f);
      }
      m_linhas.push_back(std::move(l));
      ds.Next();
    }
    if (atual > 0) ds.SetRecNo(atual);
  } catch (const std::exception& e) {
    qCWarning(lcDataSetModel) << "reading the rows failed:" << e.what();
  }
  ds.BeforeScroll = std::move(antes);
  ds.AfterScroll = std::move(depois);
  ds.EnableControls();
  // Lowered last, so events sent during EnableControls are still ignored by Evento.
  m_lendo = false;
}

// Refreshes one row of the copy without running Filtra, so the row keeps its place during an edit
// even when its new text no longer fits the find text or the order. A record absent from the copy
// changes nothing, and one hidden by the filter is updated without a signal.
void TDataSetModel::LeLinhaAtual() {
  if (!m_dataSet || !m_dataSet->Active()) return;
  const int recNo = m_dataSet->RecNo();
  for (size_t i = 0; i < m_linhas.size(); ++i) {
    TLinha& l = m_linhas[i];
    if (l.RecNo != recNo) continue;
    l.Valores.clear();
    l.Textos.clear();
    for (TField* f : m_dataSet->Fields()) {
      l.Valores << f->Value();
      l.Textos << TextoCampo(*f);
    }
    const int linha = LinhaDoRecNo(recNo);
    if (linha >= 0) emit dataChanged(index(linha, 0), index(linha, std::max(0, columnCount() - 1)));
    return;
  }
}

bool TDataSetModel::Passa(const TLinha& l) const {
  if (m_busca.isEmpty()) return true;
  for (const TColuna& c : m_colunas) {
    if (c.Check) continue;
    const int i = IndiceCampo(c.FieldName);
    if (i >= 0 && l.Textos.value(i).contains(m_busca, Qt::CaseInsensitive)) return true;
  }
  return false;
}

// Rebuilds m_visiveis without signalling, so callers wrap it in a model reset. Rows enter in
// record order and are then sorted key by key, a later key deciding only where the earlier ones
// tie.
void TDataSetModel::Filtra() {
  m_visiveis.clear();
  for (size_t i = 0; i < m_linhas.size(); ++i)
    if (Passa(m_linhas[i])) m_visiveis.push_back(int(i));
  if (m_ordem.empty() || !m_dataSet) return;
  std::vector<std::pair<int, std::pair<TFieldType, bool>>> chaves;
  for (const TOrdem& o : m_ordem) {
    const int i = IndiceCampo(m_colunas[size_t(o.Coluna)].FieldName);
    TField* f = m_dataSet->FindField(m_colunas[size_t(o.Coluna)].FieldName);
    if (i >= 0 && f) chaves.push_back({i, {f->DataType(), o.Descendente}});
  }
  // The stable sort leaves full ties in record order, and a descending key flips its own
  // comparison instead of reversing the list, so ties keep that order too. Values 5, 9, 5 at
  // positions 0, 1, 2 sort descending to {1, 0, 2}.
  std::stable_sort(m_visiveis.begin(), m_visiveis.end(), [&](int a, int b) {
    for (const auto& [i, tipo] : chaves) {
      const int r = TField::CompareValues(m_linhas[size_t(a)].Valores.value(i), m_linhas[size_t(b)].Valores.value(i),
                                          tipo.first, true);
      if (r != 0) return tipo.second ? r > 0 : r < 0;
    }
    return false;
  });
}

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_visiveis.size()); }

int TDataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_colunas.size()); }

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(m_visiveis.size()) || index.column() >= int(m_colunas.size()))
    return QVariant();
  if (DadoExtra) {
    QVariant v = DadoExtra(index.row(), index.column(), role);
    if (v.isValid()) return v;
  }
  const TColuna& c = m_colunas[size_t(index.column())];
  const int i = IndiceCampo(c.FieldName);
  if (i < 0) return QVariant();
  const TLinha& l = m_linhas[size_t(m_visiveis[size_t(index.row())])];
  const QVariant& valor = l.Valores.value(i);
  switch (role) {
    case Qt::DisplayRole:
      return c.Check ? QVariant() : QVariant(l.Textos.value(i));
    case Qt::EditRole:
      return valor;
    case Qt::CheckStateRole:
      // An invalid value means no check box at all; in a check column a null Boolean shows as
      // unchecked.
      if (!c.Check) return QVariant();
      return (valor.isValid() && valor.toBool()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
      const QMetaType::Type t = static_cast<QMetaType::Type>(valor.typeId());
      if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double)
        return int(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant();
    }
    default:
      return QVariant();
  }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) return QString();
  if (section < 0 || section >= int(m_colunas.size())) return QVariant();
  if (TituloExtra) return TituloExtra(section);
  return m_colunas[size_t(section)].Titulo;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags r = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TColuna& c = m_colunas[size_t(index.column())];
  // Qt's delegate toggles only cells with this flag, so a click on a read-only check box does not
  // reach setData.
  if (c.Check && c.Editavel) r |= Qt::ItemIsUserCheckable;
  return r;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || !m_dataSet) return false;
  const TColuna& c = m_colunas[size_t(index.column())];
  if (!c.Check || !c.Editavel) return false;
  bool feito = false;
  ExecutaEvento([&] {
    if (AoMarcar) {
      AoMarcar(index.row(), index.column(), value.toInt() == Qt::Checked);
      feito = true;
      return;
    }
    // Edit works on the current record, so the cursor has to reach the clicked row first. feito is
    // set after Post, so a failure on the way leaves it false.
    VaiParaLinha(index.row());
    TField* f = m_dataSet->FieldByName(c.FieldName);
    m_dataSet->Edit();
    f->SetAsBoolean(value.toInt() == Qt::Checked);
    m_dataSet->Post();
    feito = true;
  });
  return feito;
}
