#pragma once
// Options form of the two reports printed from the parts dataset file of a run: the parts
// inventory book (kind "Inventario") and the goods received without ICMS-ST retention (kind
// "MercSemST"), which can also be exported as a ";"-separated file. cds5 holds the parts rows:
// the work form loads it from "Apur_ICMS.XML" (CarregaArquivo), sets the report kind, the
// caption and the codes typed in its fields, and shows the form modally. The form frees itself
// when it closes.

#include <QDialog>
#include <QString>
#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TClientDataSet;
class TDatePicker;

class TfrmSRelInventarioItens : public QDialog {
  Q_OBJECT
 public:
  static inline const QString TipoInventario = QStringLiteral("Inventario");
  static inline const QString TipoMercSemST = QStringLiteral("MercSemST");
  static inline const QString NomeArquivoPecas = QStringLiteral("Apur_ICMS.XML");
  static inline const QString NomeArquivoGrupo = QStringLiteral("Apur_ICMS_Grupo.XML");

  explicit TfrmSRelInventarioItens(QWidget* parent = nullptr);
  ~TfrmSRelInventarioItens() override;

  // ---- Components ----
  QGroupBox* GroupBox1;
  QLabel* Label1;
  TDatePicker* dpDataInventario;
  QFrame* Panel1;
  QPushButton* btnVisualizar;
  QPushButton* btnCancelar;
  QPushButton* btnExportaExcel;
  TClientDataSet* cds5;

  // Report kind: "Inventario" or "MercSemST".
  QString sPbTipoRel;
  // The texts of the work form's edtCodEmpresa and edtCodRevenda (the dealership of the headers).
  QString sPbCodEmpresa, sPbCodRevenda;
  // The work form's cdsInventarioPorGrupo, used as it stands when open; when none is given, or
  // it is closed, the group rows are read from "Apur_ICMS_Grupo.XML" in the working folder.
  TClientDataSet* cdsInventarioPorGrupo = nullptr;
  // The working folder (dataset files and the CSV); empty: the session's working folder.
  QString sPbPasta;

  QString Pasta() const;
  // Loads cds5 from a dataset file, or a kept book of a switch with its parts, and remembers it,
  // so that cds5 can be opened on it again (EInOutError when it cannot be read); a kept book gives
  // Grupos its group totals (TGuardaApuracao::CarregaLivro).
  void CarregaArquivo(const QString& caminho, TClientDataSet* Grupos = nullptr);
  const QString& ArquivoDados() const { return FArquivoDados; }
  // "EstoqueSemST" + session company + session dealership + ".csv".
  static QString NomeArquivoCSV();

  // ---- Handlers (the buttons report a failure in an error box) ----
  void FormShow();
  void btnVisualizarClick();
  void btnExportaExcelClick();
  void btnCancelarClick();
  void FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The form is as wide as its caption needs (the no-ST list's names the state in a long text).
  void changeEvent(QEvent* event) override;

 private:
  // Closes and opens a dataset in the given order (on its file when it has one).
  void ReabreDados(TClientDataSet& cds, const QString& arquivo, const QString& indice);
  TClientDataSet& DadosGrupo();
  void VisualizaInventario();
  void VisualizaMercSemST();
  // Runs a handler, turning a failure into an error box.
  void Executa(void (TfrmSRelInventarioItens::*handler)());

  QString sPvNomeArqAux;
  QString FArquivoDados;
  std::unique_ptr<TClientDataSet> Fcds5;
  std::unique_ptr<TClientDataSet> FcdsGrupo;  // group rows read here when the work form gives none
};
