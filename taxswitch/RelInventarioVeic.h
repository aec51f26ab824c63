#pragma once
// The vehicle inventory book (rlrPadrao): the vehicle rows a vehicles run wrote, one block per
// company and dealership on pages of its own, the vehicles grouped as new or used; per type and
// per block quantity and value totals, and per block a summary by vehicle category on a new page.
// The form is never shown; the options form fills it and previews its report. Its totals are kept
// by the before-print and after-print handlers of the printed values. The costs printed are the
// ones the run wrote in the file.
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

class TfrmRelInventarioVeic : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmRelInventarioVeic(QWidget* parent = nullptr);
  ~TfrmRelInventarioVeic() override;

  // dtsVeiculo: the vehicle rows, in the order QUEBRA_EMPRESA;QUEBRA_REVENDA;NOVO_USADO;VEICULO.
  void AtribuiDados(TDataSet* veiculos);
  TDataSet* dtsVeiculo() const { return FVeiculos; }
  // dtsRevendaAtual: the general client module's cdsRevendaAtual (GER_REVENDA of :Empresa and
  // :Revenda), reopened for each block.
  TClientDataSet* dtsRevendaAtual() const { return FRevendaAtual; }
  TClientDataSet* cdsResumo() const { return FcdsResumo.get(); }

  // ---- Report ----
  std::unique_ptr<TRLReport> rlrPadrao;
  TRLBand* rlbCabecalho;
  TRLPanel* rlpCabecalho;
  TRLLabel *labEmpresa, *labRevenda, *labInscEst, *labFolha, *labLivro, *rllData;
  TRLDBText* rldbCNPJ;
  TRLBand* rlbCabecColuna;
  TRLGroup *RLGroup4, *RLGroup1, *rlgNovoUsado;
  TRLBand *rlbQuebraBloco, *rlbNovoUsado, *rlbDetalhe, *RLBand1, *rlbSumTotal, *rlbRodaPe;
  TRLLabel *labQuantidadeTipo, *labTotalTipo;
  TRLSubDetail* RLSubDetail1;

  // ---- Totals ----
  // The block's value totals (reset after the block's total prints).
  double AcumuladorCusto = 0, AcumuladorICMS = 0, AcumuladorNovoCusto = 0;
  // The type group's value totals (reset after the type's total prints).
  double totalCustoTipo = 0, totalNovosUsados = 0, totalNovoCustoTipo = 0;
  int qtdVeic = 0, qtdVeicTotal = 0;
  double fPvAuxValor = 0;
  int iPvResumoQtde = 0;
  double fPvResumoValor = 0;
  int iPvEmpresa = -1, iPvRevenda = -1;
  bool bPvResumo = false;
  int Folha = 0;

  // ---- Handlers ----
  void rlrPadraoBeforePrint();
  void rlpCabecalhoBeforePrint();
  void CriaResumo();
  void CarregaCategorias();
  void AcumulaResumoCategoria(int Empresa, int Categoria, double Valor);
  void BuscaAtualizaNroLivros() { Folha = 0; }

 private:
  void CriaRelatorio();
  TDataSet* FVeiculos = nullptr;
  TClientDataSet* FRevendaAtual = nullptr;
  std::unique_ptr<TClientDataSet> FcdsSemRevenda;  // what the CNPJ shows before the first page
  std::unique_ptr<TClientDataSet> FcdsResumo;
  TClientDataSet* cdsPvCategoria = nullptr;
};
