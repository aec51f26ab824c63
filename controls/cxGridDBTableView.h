#pragma once
// A table view of the dealership grid: its columns (field, caption, width, visibility, position,
// sorting), the data source it shows, its options and its styles. The view's layout can be
// stored as bytes and restored from them (StoreToStream / RestoreFromStream); the stored form is
// a compact JSON document, and the reader ignores whatever follows the document, so callers may
// append a block of their own after it.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class TcxDBGridQel;
class TcxGridDBTableView;
class TcxStyle;
class TcxGridDataController;

enum TcxDataSortOrder { soNone, soAscending, soDescending };

class TcxGridDBColumn {
 public:
  explicit TcxGridDBColumn(TcxGridDBTableView* view) : GridView(view) {}

  TcxGridDBTableView* GridView;
  QString Name;       // the column's component name
  QString FieldName;  // the field it shows
  QString Caption;
  int Width = 64;
  bool Visible = true;
  bool Editing = true;    // false: read-only
  bool CheckBox = false;  // a Boolean field shown as a check box
  TcxDataSortOrder SortOrder = soNone;
  int SortIndex = -1;
  // Position among the columns that group the view's rows (from 0; -1: does not group).
  int GroupIndex = -1;
  // Raised after the user changed the value of the column's editor (a check box click).
  std::function<void(TcxGridDBColumn&)> OnPropertiesChange;

  // Position in the view (from 0).
  int Index() const;
  void SetIndex(int index);
  // Name when set, else the field name (how a stored layout finds the column again).
  QString Identificacao() const { return Name.isEmpty() ? FieldName : Name; }
};

class TcxGridDBTableView {
 public:
  TcxGridDBTableView(TcxDBGridQel* grid, const QString& name);
  ~TcxGridDBTableView();
  TcxGridDBTableView(const TcxGridDBTableView&) = delete;
  TcxGridDBTableView& operator=(const TcxGridDBTableView&) = delete;

  TcxDBGridQel* Grid() const { return m_grid; }
  const QString& Name() const { return m_name; }

  TDataSource* DataSource() const { return m_dataSource; }
  void SetDataSource(TDataSource* source);

  int ColumnCount() const { return static_cast<int>(m_columns.size()); }
  TcxGridDBColumn* Columns(int i) const { return m_columns.at(static_cast<size_t>(i)).get(); }
  TcxGridDBColumn* CreateColumn();
  // Removes and frees a column.
  void DeleteColumn(TcxGridDBColumn* column);
  void ClearItems();
  // Names and field names compared ignoring case; nullptr when absent.
  TcxGridDBColumn* GetColumnByFieldName(const QString& fieldName) const;
  TcxGridDBColumn* FindColumnByName(const QString& name) const;
  // Puts the given columns first, in that order (the others follow as they were).
  void MoveColumns(const std::vector<TcxGridDBColumn*>& ordem);
  // Visible columns in position order.
  std::vector<TcxGridDBColumn*> VisibleColumns() const;
  // The columns with a group index, in group order.
  std::vector<TcxGridDBColumn*> GroupingColumns() const;
  // The groups of the rows shown (filled while the view is the grid's active one).
  TcxGridDataController* DataController() const { return m_dataController.get(); }

  // ---- Options ----
  bool FindPanelAlways = false;  // the find panel is always shown
  int FindPanelDelay = 500;      // ms after typing stops before the find text applies
  bool FilterRow = false;
  bool ColumnFilterLists = true;
  bool Inserting = true;
  bool Deleting = true;
  bool GroupByBox = true;
  bool Indicator = false;
  bool IncSearch = false;

  // ---- Styles (not owned) ----
  TcxStyle* StyleContent = nullptr;
  TcxStyle* StyleContentOdd = nullptr;
  TcxStyle* StyleHeader = nullptr;
  TcxStyle* StyleGroup = nullptr;
  TcxStyle* StyleFooter = nullptr;

  // ---- Layout ----
  QByteArray StoreToStream() const;
  // Applies a stored layout: position, visibility, width and sorting of every column found by
  // its name (or field); missing columns are created when createMissing. Columns the layout does
  // not name keep their state, or are removed when removeMissing. Raises EConvertError when the
  // bytes hold no layout.
  void RestoreFromStream(const QByteArray& data, bool createMissing = true, bool removeMissing = false);

  // Tells the grid that columns or options changed (it shows them again).
  void Changed();
  // Changes between BeginUpdate and EndUpdate are shown once, at the end.
  void BeginUpdate() { ++m_updating; }
  void EndUpdate();

 private:
  friend class TcxGridDBColumn;
  TcxDBGridQel* m_grid;
  QString m_name;
  TDataSource* m_dataSource = nullptr;
  std::vector<std::unique_ptr<TcxGridDBColumn>> m_columns;
  std::unique_ptr<TcxGridDataController> m_dataController;
  int m_updating = 0;
  bool m_pending = false;
};
