#pragma once
// The list of goods received without ICMS retention by tax substitution (rlrRelMerSemST): one
// line per part of the parts run with its description, NCM, value of the goods, ICMS base,
// internal rate and tax due; no totals. The form is never shown; the options form fills it and
// previews its report.

#include <QString>
#include <QWidget>
#include <memory>

class TClientDataSet;
class TDataSet;
class TRLBand;
class TRLDBText;
class TRLElement;
class TRLLabel;
class TRLPanel;
class TRLReport;
class TRLSystemInfo;

class TfrmRelMerSemST : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmRelMerSemST(QWidget* parent = nullptr);
  ~TfrmRelMerSemST() override;

  // dtsLivroInventario: the item rows (ordered ITEM_ESTOQUE;POSICAO_FISCAL).
  void AtribuiDados(TDataSet* livroInventario);
  TDataSet* dtsLivroInventario() const { return FLivro; }
  // The codes typed in the work form's edtCodEmpresa and edtCodRevenda.
  QString sPbCodEmpresa, sPbCodRevenda;

  std::unique_ptr<TRLReport> rlrRelMerSemST;
  TRLBand* RLBand2;  // page header
  TRLPanel *rlpCabecalho, *rlpCabecalhoInferior;
  TRLLabel *labEmpresa3, *labDataEstoque;
  TRLDBText* rldbCNPJ;
  TRLSystemInfo *rliPagina, *rliData;
  TRLBand* RLBand1;  // column header
  TRLBand* RLBand3;  // detail

  // The GER_REVENDA row of the page header (read again on every page).
  TClientDataSet* cdsRevendaAtual() const { return FcdsRevendaAtual.get(); }

  void rlpCabecalhoBeforePrint(TRLElement& Sender, QString& Text, bool& PrintIt);

 private:
  void CriaRelatorio();

  TDataSet* FLivro = nullptr;
  std::unique_ptr<TClientDataSet> FcdsRevendaAtual;
};
