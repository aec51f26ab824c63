#pragma once
// The rows of a dataset as a Qt table model, for the grids. Each column shows one field (by
// name); a check column shows a Boolean field as a check box and writes a click back to the
// record (edit, set, post). The model keeps a copy of the values of every record, read again
// when the dataset's data change while it is browsing; while a record is being edited only that
// row follows the edit buffer. Rows can be narrowed by a find text (any shown column containing
// it, ignoring case) and ordered by columns; row numbers map to the dataset's record numbers.
// The dataset must outlive the binding (SetDataSet(nullptr) before it goes).

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class TDataSet;
class TField;

class TDataSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct TColuna {
    QString FieldName;
    QString Titulo;
    bool Check = false;     // Boolean field shown as a check box
    bool Editavel = false;  // the check box may be clicked
  };
  struct TOrdem {
    int Coluna = -1;  // index in Colunas
    bool Descendente = false;
  };

  explicit TDataSetModel(QObject* parent = nullptr);
  ~TDataSetModel() override;

  TDataSet* DataSet() const { return m_dataSet; }
  void SetDataSet(TDataSet* dataSet);
  const std::vector<TColuna>& Colunas() const { return m_colunas; }
  void SetColunas(const std::vector<TColuna>& colunas);
  void SetTitulo(int coluna, const QString& titulo);

  const QString& TextoBusca() const { return m_busca; }
  void SetTextoBusca(const QString& texto);
  const std::vector<TOrdem>& Ordem() const { return m_ordem; }
  void SetOrdem(const std::vector<TOrdem>& ordem);

  // Record number (from 1) of a row, -1 when out of range; row of a record number, -1 when it is
  // not shown.
  int RecNoDaLinha(int linha) const;
  int LinhaDoRecNo(int recNo) const;
  // Row of the dataset's current record (-1 when not shown).
  int LinhaAtual() const;
  // Moves the dataset to the record of a row (browse state: nothing else happens on a move).
  void VaiParaLinha(int linha);
  // Value and display text of a field of a row (as read at the last refresh).
  QVariant Valor(int linha, const QString& fieldName) const;
  QString Texto(int linha, const QString& fieldName) const;
  // Reads every record again.
  void Recarrega();

  // Lets the grid colour or decorate cells: return an invalid QVariant to keep the default.
  std::function<QVariant(int linha, int coluna, int role)> DadoExtra;
  // A click on an editable check box; without it the record is edited, set and posted.
  std::function<void(int linha, int coluna, bool marcado)> AoMarcar;
  // Header text of a column (default: its Titulo).
  std::function<QString(int coluna)> TituloExtra;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // The dataset's cursor moved (or the rows were read again) to this row.
  void LinhaAtualMudou(int linha);

 private:
  struct TLinha {
    int RecNo = 0;
    QVector<QVariant> Valores;  // by field index
    QStringList Textos;
  };
  void Evento(int e, TField* f);
  void Le();
  void LeLinhaAtual();
  void Filtra();
  int IndiceCampo(const QString& fieldName) const;
  bool Passa(const TLinha& l) const;

  TDataSet* m_dataSet = nullptr;
  int m_ouvinte = 0;
  bool m_lendo = false;
  std::vector<TColuna> m_colunas;
  std::vector<TLinha> m_linhas;
  std::vector<int> m_visiveis;  // indexes in m_linhas, in the order shown
  QStringList m_nomes;          // field names of the dataset at the last reading, upper case
  QString m_busca;
  std::vector<TOrdem> m_ordem;
};
