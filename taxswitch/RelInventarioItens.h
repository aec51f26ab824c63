#pragma once
// The parts inventory book (rlrPadrao): the stock at the chosen date item by item, grouped by
// parts group and brand, with group totals, the grand total and a summary by group on a new
// page. The form is never shown; the options form fills it and previews its report. Its
// running totals are kept by the before-print handlers of the printed values.

#include <QString>
#include <QWidget>
#include <memory>

class TClientDataSet;
class TDataSet;
class TRLBand;
class TRLDBText;
class TRLElement;
class TRLGroup;
class TRLLabel;
class TRLPanel;
class TRLReport;
class TRLSubDetail;

class TfrmRelInventarioItens : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmRelInventarioItens(QWidget* parent = nullptr);
  ~TfrmRelInventarioItens() override;

  // dtsLivroInventario: the item rows (the report's master data, ordered GRUPO;MARCA;POSICAO_FISCAL);
  // dtsInventarioPorGrupo: one row per parts group (ordered GRUPO;DES_GRUPO).
  void AtribuiDados(TDataSet* livroInventario, TDataSet* inventarioPorGrupo);
  TDataSet* dtsLivroInventario() const { return FLivro; }
  TDataSet* dtsInventarioPorGrupo() const { return FPorGrupo; }
  // The codes typed in the work form's edtCodEmpresa and edtCodRevenda.
  QString sPbCodEmpresa, sPbCodRevenda;

  // ---- Report ----
  std::unique_ptr<TRLReport> rlrPadrao;
  TRLBand* rlbCabecalho;
  TRLPanel* rlpCabecalho;
  TRLLabel *labEmpresa, *labRevenda, *labInscEst, *labFolha, *labLivro, *labICMS, *rllData;
  TRLLabel *LabNomeBaseConsiderado, *labBaseConsiderada;
  TRLDBText* rldbCNPJ;
  TRLBand* rlbCabecColuna;
  TRLPanel* rlpCabecColuna;
  TRLGroup* rlgGrupo;
  TRLBand* rlbGrupo;
  TRLBand* rlbDetalhe;
  TRLBand* RLBand1;  // group footer
  TRLBand* rlbSumTotal;
  TRLSubDetail* RLSubDetail2;
  TRLBand* rlbRodaPe;

  // ---- Running totals ----
  double Qtde = 0, QtdeGrupo = 0;
  double CMedioOrig = 0, CMedioOrigGrupo = 0;
  double BaseICMS = 0, BaseICMSGrupo = 0;
  double ValorICMS = 0, ValorICMSGrupo = 0;
  double CMedioFinal = 0, CMedioFinalGrupo = 0;
  double Acumulador = 0, AcumuladorGrupo = 0;
  double QtdeResumo = 0, AcumuladorResumo0 = 0, AcumuladorResumo = 0;
  int Folha = 0;

  // The dealership of the page header; loaded on the first page.
  TClientDataSet* cdsPvRevendaAtual() const { return FcdsPvRevendaAtual.get(); }

  // ---- Handlers ----
  void rlpCabecalhoBeforePrint(TRLElement& Sender, QString& Text, bool& PrintIt);
  void rlbCabecColunaBeforePrint(TRLBand& Sender, bool& PrintIt);
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CriaRelatorio();

  TDataSet* FLivro = nullptr;
  TDataSet* FPorGrupo = nullptr;
  std::unique_ptr<TClientDataSet> FcdsPvRevendaAtual;
  std::unique_ptr<TClientDataSet> FcdsSemRevenda;  // closed: what the CNPJ shows before the first page
};
