#pragma once
// Options form of the vehicle inventory book ("Inventário de Veículos"): cds5 holds the vehicle
// rows of the last vehicles run (file "Apur_ICMSVeic.XML"), the date picker the reference date
// printed on the book; "Visualizar" previews the book (and may be pressed again), "Cancelar"
// closes. The form frees itself when it closes. dtsVeiculo is the vehicle module's auxiliary
// vehicle dataset, from which the vehicles run reads its vehicle list.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>

class QPushButton;
class QLabel;
class TClientDataSet;
class TDatePicker;

class TfrmSRelInventarioVeic : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSRelInventarioVeic(QWidget* parent = nullptr);
  ~TfrmSRelInventarioVeic() override;

  QLabel* Label1;
  TDatePicker* dpDataInventario;
  QPushButton* btnVisualizar;
  QPushButton* btnCancelar;
  TClientDataSet* cds5;
  // The vehicle module's cdsAuxVeiculo (null without the vehicle module).
  TClientDataSet* dtsVeiculo() const;

  void btnVisualizarClick();
  void btnCancelarClick() { close(); }
  // Previews the book over cds5 as it stands, with zero totals and sheet 1.
  void VisualizaInventario();

 private:
  std::unique_ptr<TClientDataSet> Fcds5;
};

// The work form's vehicle inventory: creates the options form when none exists, gives it the
// date of dtAnoMes, orders cds5 by "QUEBRA_EMPRESA;QUEBRA_REVENDA;NOVO_USADO;VEICULO" and, when
// the file "Apur_ICMSVeic.XML" lies in the working folder Pasta, loads it, shows the form
// modally and then "Processo Encerrado"; otherwise it says the file was not found.
void PreparaRelInventarioVeic(QPointer<TfrmSRelInventarioVeic>& Form, double DataAnoMes);
// NomeArquivo: the vehicles file in Pasta (the working one, or the kept file of a switch).
void AbreRelInventarioVeic(QPointer<TfrmSRelInventarioVeic>& Form, double DataAnoMes, const QString& Pasta,
                           const QString& NomeArquivo = QStringLiteral("Apur_ICMSVeic.XML"));
