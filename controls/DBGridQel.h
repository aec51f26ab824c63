#pragma once
// The data grid of the forms that do not use the dealership grid: columns over the fields of a
// data source, an optional check column bound to the Boolean field "SEL" (painted with the images
// of ImageListSelecao, toggled by a click), ordering by a click on a column title (client
// datasets), zebra rows, the per-user column state (position, width, title, frozen columns)
// saved in GER_USUARIO_GRID after every mouse click and loaded at the first paint, renaming a
// title by right-click (Ctrl+right-click freezes the columns up to the one clicked) and an export
// of all rows to a ";"-separated text file. Shift+R forgets the user's saved state, Shift+E
// exports.
//
// Coordinates given to MouseCoord and the ordering are the grid's own; grid column 0 is the
// indicator (the row header), grid row 0 the title row.

#include <QList>
#include <QPoint>
#include <QString>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class TComponent;
class TDataSet;
class TDataSetModel;
class TDataSource;
class TFieldDataLink;
class TImageList;
class TSQLConnection;
class TSQLDataSet;
class TdmConexaoServerClient;

class TColumn {
 public:
  QString FieldName;
  QString Titulo;  // the title caption
  int Width = 64;
  bool Visible = true;
  Qt::Alignment TitleAlignment = Qt::AlignLeft;
};

// One column's saved state: a row of GER_USUARIO_GRID (names in upper case).
struct TEstadoColunaGrid {
  QString Grade;   // NOME_GRID
  QString Campo;   // NOME_CAMPO
  QString Titulo;  // TITULO_CAMPO ("[*]" of the ordering mark removed)
  int Largura = 0;
  int Posicao = 0;
  QString Fixo;    // "S" or "N"
};

struct TGridCoord {
  int X = -1;  // grid column (0: indicator)
  int Y = -1;  // grid row (0: titles)
};

class TDBGridQel : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGridQel(QWidget* parent = nullptr);
  ~TDBGridQel() override;

  // ---- Data and columns ----
  TDataSource* DataSource() const { return m_dataSource; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  int ColumnCount() const { return static_cast<int>(m_colunas.size()); }
  TColumn* Columns(int i) const { return m_colunas.at(static_cast<size_t>(i)).get(); }
  TColumn* AddColumn(const QString& FieldName, const QString& Titulo = QString(), int Width = 64);
  void ClearColumns();
  // Moves a column to position Index (from 0).
  void MoveColumn(int De, int Para);
  TColumn* ColumnByFieldName(const QString& FieldName) const;
  // The column shown at a grid column (1 and up), nullptr for the indicator or outside.
  TColumn* ColumnAt(int GridCol) const;
  // Shows the columns again after changes made through Columns().
  void ColumnsChanged();

  // ---- Published ----
  bool GridSelecao = false;
  TImageList* ImageListSelecao = nullptr;
  bool Ordenar = true;
  QString CamposOrdenacaoFixa;
  bool Zebrar = true;
  bool GravarEstado = true;
  QString NomeFormPai;
  int Idioma = 1;
  TSQLConnection* SQLConnection = nullptr;
  QString Tecnologia;
  TComponent* RemoteServer = nullptr;
  TdmConexaoServerClient* ConexaoServerClient = nullptr;
  int FixedCols() const { return m_fixedCols; }
  void SetFixedCols(int v);
  int Usuario = 0;

  // ---- Methods ----
  void MarcarTodos();
  void DesMarcarTodos();
  // Saves the column state under the owner name: the old rows go only together with the new
  // ones (one transaction), so a failed save keeps the saved state whole. False when nothing
  // was saved; a failing delete raises.
  bool GravaEstado();
  void LeEstado();
  // The columns' state as saved: one row per column in order; "S" for the columns frozen
  // before the indicator's count runs out, then "N".
  QList<TEstadoColunaGrid> EstadoColunas() const;
  // Applies saved rows: for each row every column of its field takes the title (not blank; the
  // demand columns of GRIDDEMANDA keep theirs), the width and the position (one inside the
  // grid); with n rows "S" the grid freezes n columns besides the indicator.
  void AplicaEstadoColunas(const QList<TEstadoColunaGrid>& linhas);
  void ExportToTxt();
  // Shift+R: deletes the user's saved state of this grid (the grid itself is not changed).
  void EsqueceEstado();
  bool EstadoGravado() const { return estado_gravado; }
  // The owner name: NomeFormPai, else the name of the form that holds the grid (the MDI form,
  // not the main window around it).
  QString NomeDono() const;

  TGridCoord MouseCoord(int X, int Y) const;
  // Ordering by the title under (X, Y), with CamposOrdenacaoFixa in front.
  void OrdenaPorTitulo(int X, int Y);
  TDataSetModel* Model() const { return m_modelo; }

  // Called by the title row.
  void TituloMouseDown(QMouseEvent* event, const QPoint& pos);
  void TituloMouseUp(QMouseEvent* event, const QPoint& pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // Taking the focus never moves the dataset: the view's own choice of a current row (its first,
  // when it has none) is put back to the dataset's current record.
  void focusInEvent(QFocusEvent* event) override;
  // While columns are frozen the grid scrolls sideways by whole columns: the frozen ones stay at
  // the left with their titles and the columns after them are taken out of view one by one (the
  // horizontal scroll bar counts them).
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

 private:
  void Sincroniza();
  // Listens to the dataset the source holds now and shows it.
  void LigaDataSet();
  void ColunasPadrao();
  void MarcaTodos(bool valor);
  void AposMouseUp(const QPoint& pos);
  QVariant Dado(int linha, int coluna, int role) const;
  QString Texto(const char* portugues, const char* espanhol) const;
  bool CaminhoRemoto() const;
  void ColunaMovida();
  QString ChaveUnit() const { return NomeDono().toUpper(); }
  QString ChaveGrid() const { return objectName().toUpper(); }
  // Points sds at the connection with sql and the keys of this grid's saved state
  // (:USUARIO, :NOMEUNIT, :NOMEGRID) filled in.
  void PreparaEstado(TSQLDataSet& sds, const QString& sql) const;
  // Deletes this grid's saved column state.
  void ApagaEstado();
  // The shown columns frozen (FixedCols less the indicator).
  int ColunasFixas() const;
  // The most columns after the frozen ones that can be scrolled out of view: the last column
  // stays in view.
  int MaximoRoladas() const;
  int LarguraMostrada(int i) const;
  // Shows the frozen columns and the columns scrolled out of view as FixedCols and m_roladas say.
  void AplicaColunasFixas();
  // While scrolling by columns the title row is never shifted by pixels.
  void SemDeslocamentoLateral();

  std::vector<std::unique_ptr<TColumn>> m_colunas;
  std::vector<TColumn*> m_mostradas;
  bool m_colunasPadrao = false;
  TDataSource* m_dataSource = nullptr;
  TDataSet* m_ouvido = nullptr;
  int m_ouvinte = 0;
  std::unique_ptr<TFieldDataLink> m_link;
  TDataSetModel* m_modelo;
  int m_fixedCols = 1;
  bool m_rolagemPorColuna = false;  // columns are frozen: sideways scrolling by columns
  int m_roladas = 0;                // columns after the frozen ones out of view
  bool m_ajustandoRolagem = false;  // the scroll bar is being set up, not moved by the user
  bool fTeclaShiftPressionada = false;
  bool bPvOrdenacaoAtiva = false;
  bool nao_ordena = false;
  bool estado_gravado = false;
  bool m_sincronizando = false;
  bool m_colunaMovida = false;
  bool m_lendoEstado = false;
};
