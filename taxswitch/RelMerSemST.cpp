/*
 * Builds a portrait list with one line per item under a two-panel page header and a column header.
 * The constructor lays out the bands once; the caller then hands over the rows with AtribuiDados,
 * sets the two codes and the stock date, and previews. As pages print, the handler of the upper
 * header panel reads the dealership row for those codes and refills the company name and CNPJ, so
 * the codes must be set before the preview starts.
 */
#include "taxswitch/RelMerSemST.h"

#include "platform/data/ClientDataSet.h"
#include "platform/report/RLBand.h"
#include "platform/report/RLDBText.h"
#include "platform/report/RLLabel.h"
#include "platform/report/RLPanel.h"
#include "platform/report/RLReport.h"
#include "platform/report/RLSystemInfo.h"
#include "taxswitch/RelColuna.h"
#include "taxswitch/RelRevenda.h"

namespace {

// The backslashes make the punctuation literal, and the 0 in the second part says the text comes
// without it: 12345678000100 prints as 12.345.678/0001-00.
const QString kMascaraCNPJ = QStringLiteral("99\\.999\\.999\\/9999\\-00;0;_");
const QString kMascaraValor = QStringLiteral("###,###,##0.00");
constexpr double kLinha = 4.5;

// Left edge and width of each column, shared by headings and details so that they line up. One
// unit stays free between neighbours: cNCM ends at 61 + 18 = 79 and cValor starts at 80. Widening
// one column means moving those to its right.
constexpr TColuna cDescricao{0, 60}, cNCM{61, 18}, cValor{80, 25}, cBase{106, 25}, cAliquota{132, 31},
    cImposto{164, 26};

TRLLabel* Rotulo(TRLContainer* pai, const QString& nome, const QString& texto, TColuna c, double y = 0,
                 TRLTextAlignment a = taLeftJustify) {
  return RotuloColuna(pai, nome, texto, c, kLinha, y, a);
}

TRLDBText* Campo(TRLContainer* pai, const QString& nome, const QString& campo, const QString& mascara, TColuna c,
                 TRLTextAlignment a = taLeftJustify) {
  return CampoColuna(pai, nome, campo, mascara, c, kLinha, a);
}

}  // namespace

TfrmRelMerSemST::TfrmRelMerSemST(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRelMerSemST"));
  // Must exist before CriaRelatorio, which binds the CNPJ text to it.
  FcdsRevendaAtual = std::make_unique<TClientDataSet>();
  CriaRelatorio();
}

// Defined here because unique_ptr needs the complete types to delete them, and the header only
// forward-declares TRLReport and TClientDataSet.
TfrmRelMerSemST::~TfrmRelMerSemST() = default;

// Keeps a plain pointer without taking ownership, so the rows must outlive the preview.
void TfrmRelMerSemST::AtribuiDados(TDataSet* livroInventario) {
  FLivro = livroInventario;
  rlrRelMerSemST->SetDataSet(FLivro);
}

void TfrmRelMerSemST::CriaRelatorio() {
  rlrRelMerSemST = std::make_unique<TRLReport>(nullptr, QStringLiteral("rlrRelMerSemST"));
  TRLReport& r = *rlrRelMerSemST;
  r.SetOrientation(poPortrait);
  r.SetMargins(10, 10, 10, 10);
  r.SetTitle(QStringLiteral("Mercadorias Recebidas SEM a Retenção do ICMS por Substituição Tributária"));
  QFont fonte(QStringLiteral("DejaVu Sans Condensed"));
  fonte.setPointSizeF(7);
  r.SetFont(fonte);
  const double largura = r.ClientWidth();

  // 1. Page header: upper and lower panels.
  RLBand2 = r.AddBand(btHeader, QStringLiteral("RLBand2"), 22);
  // The band's height of 22 holds two panels of 11. Text rows start at 1 and 6 and are 4.5 high,
  // so the second ends at 10.5, just inside the panel.
  rlpCabecalho = new TRLPanel(RLBand2, QStringLiteral("rlpCabecalho"));
  rlpCabecalho->SetBounds(0, 0, largura, 11);
  rlpCabecalho->SetBorders(true);
  rlpCabecalho->BeforePrint = [this](TRLElement& s, QString& t, bool& p) { rlpCabecalhoBeforePrint(s, t, p); };
  labEmpresa3 = Rotulo(rlpCabecalho, QStringLiteral("labEmpresa3"), QStringLiteral("Empresa : "), {1, 130}, 1);
  labEmpresa3->SetFontStyle(true);
  Rotulo(rlpCabecalho, QStringLiteral("labCNPJ"), QStringLiteral("CNPJ :"), {1, 12}, 6);
  rldbCNPJ = new TRLDBText(rlpCabecalho, QStringLiteral("rldbCNPJ"), QStringLiteral("CNPJ"));
  rldbCNPJ->SetBounds(14, 6, 45, kLinha);
  rldbCNPJ->SetDataSet(FcdsRevendaAtual.get());
  Rotulo(rlpCabecalho, QStringLiteral("labPagina"), QStringLiteral("Página:"), {150, 14}, 1);
  rliPagina = new TRLSystemInfo(rlpCabecalho, QStringLiteral("rliPagina"), itPageNumber);
  rliPagina->SetBounds(165, 1, 24, kLinha);
  Rotulo(rlpCabecalho, QStringLiteral("labData"), QStringLiteral("Data:"), {150, 14}, 6);
  rliData = new TRLSystemInfo(rlpCabecalho, QStringLiteral("rliData"), itDate);
  rliData->SetBounds(165, 6, 24, kLinha);

  rlpCabecalhoInferior = new TRLPanel(RLBand2, QStringLiteral("rlpCabecalhoInferior"));
  rlpCabecalhoInferior->SetBounds(0, 11, largura, 11);
  Rotulo(rlpCabecalhoInferior, QStringLiteral("labEstoqueEm"), QStringLiteral("ESTOQUE EM: "), {1, 20}, 1);
  labDataEstoque = Rotulo(rlpCabecalhoInferior, QStringLiteral("labDataEstoque"), QString(), {22, 30}, 1);
  Rotulo(rlpCabecalhoInferior, QStringLiteral("labTitulo"),
         QStringLiteral(" Mercadorias Recebidas SEM a Retenção do ICMS por Substituição Tributária"), {1, largura - 2},
         6)
      ->SetFontStyle(true, 8);

  // 2. Column header.
  RLBand1 = r.AddBand(btColumnHeader, QStringLiteral("RLBand1"), 6);
  RLBand1->SetBorders(true, true);
  Rotulo(RLBand1, QStringLiteral("labDescricao"), QStringLiteral("Descrição Mercadoria"), cDescricao, 0.75);
  Rotulo(RLBand1, QStringLiteral("labNCM"), QStringLiteral("NCM"), cNCM, 0.75);
  Rotulo(RLBand1, QStringLiteral("labValor"), QStringLiteral("Valor da Mercadoria"), cValor, 0.75, taRightJustify);
  Rotulo(RLBand1, QStringLiteral("labBase"), QStringLiteral("Base de Cálculo"), cBase, 0.75, taRightJustify);
  Rotulo(RLBand1, QStringLiteral("labAliquota"), QStringLiteral("Alíquota Interna Aplicável"), cAliquota, 0.75,
         taRightJustify);
  Rotulo(RLBand1, QStringLiteral("labImposto"), QStringLiteral("Valor Imposto Devido"), cImposto, 0.75, taRightJustify);

  // 3. Detail.
  RLBand3 = r.AddBand(btDetail, QStringLiteral("RLBand3"), kLinha);
  // These texts name only a field; the rows come from the dataset given to the report in
  // AtribuiDados, while rldbCNPJ has a dataset of its own.
  Campo(RLBand3, QStringLiteral("rldbDescricao"), QStringLiteral("DES_ITEM_ESTOQUE"), QString(), cDescricao);
  Campo(RLBand3, QStringLiteral("rldbNCM"), QStringLiteral("POSICAO_FISCAL"), QString(), cNCM);
  Campo(RLBand3, QStringLiteral("rldbValor"), QStringLiteral("VALOR_ULT_COMPRA"), kMascaraValor, cValor,
        taRightJustify);
  Campo(RLBand3, QStringLiteral("rldbBase"), QStringLiteral("BASE_ICMS"), kMascaraValor, cBase, taRightJustify);
  Campo(RLBand3, QStringLiteral("rldbAliquota"), QStringLiteral("ALIQUOTA"), QStringLiteral("#0.00"), cAliquota,
        taRightJustify);
  Campo(RLBand3, QStringLiteral("rldbImposto"), QStringLiteral("VALOR_ICMS"), kMascaraValor, cImposto, taRightJustify);
}

void TfrmRelMerSemST::rlpCabecalhoBeforePrint(TRLElement&, QString&, bool&) {
  FcdsRevendaAtual = CarregaRevendaRelatorio(QStringLiteral("*"), sPbCodEmpresa, sPbCodRevenda, true);
  // The assignment above freed the dataset this text was bound to, so it must be bound to the new
  // one before it prints.
  rldbCNPJ->SetDataSet(FcdsRevendaAtual.get());
  rldbCNPJ->SetEditMask(kMascaraCNPJ);
  // Without a row the field text is empty and only the prefix prints.
  labEmpresa3->SetCaption(QStringLiteral("Empresa : ") +
                          CampoRevenda(*FcdsRevendaAtual, QStringLiteral("RAZAO_SOCIAL")));
}
