#pragma once
// The grouping of a table view of the dealership grid. Columns with a group index (from 0) group
// the view's rows: one group per value of the first grouping column, inside it one per value of
// the next, and so on; the rows of a group keep the view's order. Groups are ordered by value
// (descending when the column sorts descending). Each group is expanded or collapsed; a new group
// starts collapsed, and a group keeps its state while the rows are read again. TcxGridGroupModel
// shows the groups over the dataset model as one table: a row per group, and under an expanded
// group its subgroups or its rows.

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <functional>
#include <set>
#include <vector>

class TDataSetModel;

class TcxGridDataController {
 public:
  struct TGrupo {
    int Nivel = 0;        // 0: grouped by the first grouping column
    int Pai = -1;         // the group it belongs to (-1 at the first level)
    QString FieldName;    // the grouping column's field
    QString Caption;      // its caption (the field name when empty)
    QVariant Valor;       // the value the group's rows share
    QString Texto;        // that value as shown
    std::vector<int> Subgrupos;  // its groups (all levels but the last)
    std::vector<int> Linhas;     // rows of the dataset model (last level only)
    int Quantidade = 0;          // the data rows under it
    bool Expandido = false;
  };
  struct TChave {
    QString FieldName;
    QString Caption;
    bool Descendente = false;
  };

  // ---- Groups (in display order: a group before its subgroups) ----
  int GroupCount() const { return static_cast<int>(m_grupos.size()); }
  const TGrupo& Groups(int i) const { return m_grupos.at(static_cast<size_t>(i)); }
  // The groups of the first level.
  const std::vector<int>& Raizes() const { return m_raizes; }
  bool Agrupado() const { return !m_chaves.empty(); }

  bool GetExpanded(int grupo) const;
  // Expands or collapses one group (recursive: its subgroups too).
  void ChangeExpanding(int grupo, bool expandir, bool recursive = false);
  void FullExpand();
  void FullCollapse();

  // Groups the rows the model shows now by these columns (none: no grouping).
  void Agrupa(const TDataSetModel& modelo, const std::vector<TChave>& chaves);
  // Raised after a group was expanded or collapsed.
  std::function<void()> AoMudarExpansao;

 private:
  QString Caminho(int grupo) const;  // identifies a group across readings
  void Avisa();

  std::vector<TChave> m_chaves;
  std::vector<TGrupo> m_grupos;
  std::vector<int> m_raizes;
  std::set<QString> m_expandidos;  // paths of the expanded groups
};

// The grouped display of a dataset model (see TcxGridDataController).
class TcxGridGroupModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Role telling a group row: its group index; invalid on data rows.
  static constexpr int RoleGrupo = Qt::UserRole + 100;

  TcxGridGroupModel(TDataSetModel* fonte, QObject* parent = nullptr);

  TcxGridDataController* Controlador() const { return m_controlador; }
  // The controller whose groups are shown (not owned; nullptr: nothing grouped).
  void SetControlador(TcxGridDataController* c, const std::vector<TcxGridDataController::TChave>& chaves);
  // Groups the source's rows again and shows them.
  void Reagrupa();
  // Shows the groups again as they are (after a group was expanded or collapsed).
  void Remonta();

  // The source row of a displayed row (-1 for a group row) and the other way (-1 when the row is
  // inside a collapsed group); the group of a displayed row (-1 for a data row).
  int LinhaFonte(int linha) const;
  int LinhaExibida(int linhaFonte) const;
  int GrupoDaLinha(int linha) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // The rows shown were laid out again (group rows span the whole width).
  void Remontado();

 private:
  struct TItem {
    int Grupo = -1;  // a group row
    int Linha = -1;  // else a source row
  };
  void Monta();
  void MontaGrupo(int grupo);

  TDataSetModel* m_fonte;
  TcxGridDataController* m_controlador = nullptr;
  std::vector<TcxGridDataController::TChave> m_chaves;
  std::vector<TItem> m_itens;
  std::vector<int> m_exibida;  // displayed row of each source row (-1: hidden)
};
