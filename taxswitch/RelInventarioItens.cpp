/*
 * Prints the parts stock book from two datasets supplied by the caller: item rows for the body and
 * one row per parts group for the closing summary. The constructor builds the whole band tree once
 * and wires it to handlers that run during printing. Each summed detail value adds itself to a
 * pair of running totals just before it prints, and the footers print those totals, the group
 * footer clearing its own for the next group. The page header loads the dealership on the first
 * page and keeps it until FormClose. AtribuiDados and the two dealership codes have to be set
 * before printing starts, because the handlers read them directly.
 */
#include "taxswitch/RelInventarioItens.h"

#include <QCloseEvent>

#include "platform/data/ClientDataSet.h"
#include "platform/report/RLBand.h"
#include "platform/report/RLDBText.h"
#include "platform/report/RLGroup.h"
#include "platform/report/RLLabel.h"
#include "platform/report/RLPanel.h"
#include "platform/report/RLReport.h"
#include "platform/report/RLSubDetail.h"
#include "platform/rtl/SysUtils.h"
#include "taxswitch/RelColuna.h"
#include "taxswitch/RelRevenda.h"

namespace {

// The backslashes make the dots, the slash and the dash literal, and the 0 after the first
// semicolon means that the stored text holds digits without punctuation: 12345678000190 prints as
// 12.345.678/0001-90.
const QString kMascaraCNPJ = QStringLiteral("99\\.999\\.999\\/9999\\-00;0;_");
// Quantities have no thousands separator, so 1234.5 keeps its four integer digits together and
// gets two decimals; the value masks below do group by thousands.
const QString kMascaraQtde = QStringLiteral("########0.00");
const QString kMascaraValor = QStringLiteral("###,###,##0.00");
const QString kMascaraTotal = QStringLiteral("###,###,###,##0.00");
// Height in mm of a line of text. The header rows start at 6, 11 and 16, so a value above 5 would
// make them overlap, and the last row now ends at 16 + 4 = 20 inside a 21 mm panel.
constexpr double kLinha = 4;

// Columns of the detail lines (left and width, mm), in caption order.
constexpr TColuna cFiscal{0, 18}, cItem{19, 30}, cInterno{50, 13}, cDescricao{65, 54}, cUnidade{120, 6}, cQtde{126, 18},
    cCMOrig{145, 20}, cBase{166, 20}, cICMS{187, 18}, cCMNovo{206, 20}, cFinalUn{227, 18}, cUltNota{246, 17},
    cDtaNota{264, 17};

// Adds a label at this report's line height. The returned pointer is for later captions, font
// changes or handlers; nothing here deletes the label.
TRLLabel* Rotulo(TRLContainer* pai, const QString& nome, const QString& texto, TColuna c, double y = 0,
                 TRLTextAlignment a = taLeftJustify) {
  return RotuloColuna(pai, nome, texto, c, kLinha, y, a);
}

// Adds a data-bound text that starts at the top of its band, which is why there is no y argument.
// It names a field but no dataset; the detail bands get theirs through AtribuiDados.
TRLDBText* Campo(TRLContainer* pai, const QString& nome, const QString& campo, const QString& mascara, TColuna c,
                 TRLTextAlignment a = taLeftJustify) {
  return CampoColuna(pai, nome, campo, mascara, c, kLinha, a);
}

}  // namespace

TfrmRelInventarioItens::TfrmRelInventarioItens(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRelInventarioItens"));
  // Must exist before CriaRelatorio, which binds the CNPJ text to it.
  FcdsSemRevenda = std::make_unique<TClientDataSet>();
  CriaRelatorio();
}

// Defaulted here and not in the header, because unique_ptr needs the complete TClientDataSet and
// TRLReport types to destroy them, and the header only declares their names.
TfrmRelInventarioItens::~TfrmRelInventarioItens() = default;

// Keeps both pointers without taking ownership, so the datasets must stay alive while the report
// can print. The item rows must arrive sorted by GRUPO and MARCA, since the group breaks whenever
// either value changes from one row to the next.
void TfrmRelInventarioItens::AtribuiDados(TDataSet* livroInventario, TDataSet* inventarioPorGrupo) {
  FLivro = livroInventario;
  FPorGrupo = inventarioPorGrupo;
  rlrPadrao->SetDataSet(FLivro);
  RLSubDetail2->SetDataSet(FPorGrupo);
}

// Runs once, from the constructor, before any dataset is assigned. The handlers set here keep
// references to members of the form, so they remain valid after this method returns and see the
// current totals at print time.
void TfrmRelInventarioItens::CriaRelatorio() {
  rlrPadrao = std::make_unique<TRLReport>(nullptr, QStringLiteral("rlrPadrao"));
  TRLReport& r = *rlrPadrao;
  r.SetOrientation(poLandscape);
  // The detail columns end at 264 + 17 = 281 mm, which is what A4 landscape leaves between these
  // margins (297 - 8 - 8). A wider margin or column needs the others rebalanced.
  r.SetMargins(8, 8, 8, 8);
  r.SetTitle(QStringLiteral("Inventário de Itens"));
  QFont fonte(QStringLiteral("DejaVu Sans Condensed"));
  fonte.setPointSizeF(6.5);
  r.SetFont(fonte);
  // Read after orientation and margins are set, since the usable width depends on both.
  const double largura = r.ClientWidth();

  // 1. Page header.
  rlbCabecalho = r.AddBand(btHeader, QStringLiteral("rlbCabecalho"), 22);
  rlpCabecalho = new TRLPanel(rlbCabecalho, QStringLiteral("rlpCabecalho"));
  rlpCabecalho->SetBounds(0, 0, largura, 21);
  rlpCabecalho->BeforePrint = [this](TRLElement& s, QString& t, bool& p) { rlpCabecalhoBeforePrint(s, t, p); };
  auto* titulo = Rotulo(rlpCabecalho, QStringLiteral("labTitulo"),
                        QStringLiteral("Inventário de peças, componentes e acessórios para produtos autopropulsados e "
                                       "outros fins"),
                        {0, largura}, 0, taCenter);
  titulo->SetFontStyle(true, 9);
  Rotulo(rlpCabecalho, QStringLiteral("labCapEmpresa"), QStringLiteral("EMPRESA"), {0, 22}, 6);
  labEmpresa = Rotulo(rlpCabecalho, QStringLiteral("labEmpresa"), QString(), {23, 125}, 6);
  Rotulo(rlpCabecalho, QStringLiteral("labCapInscEst"), QStringLiteral("INSC.EST."), {150, 20}, 6);
  labInscEst = Rotulo(rlpCabecalho, QStringLiteral("labInscEst"), QString(), {171, 45}, 6);
  Rotulo(rlpCabecalho, QStringLiteral("labCapFolha"), QStringLiteral("FOLHA/LIVRO"), {225, 22}, 6);
  // Right-aligned and ending at 248 + 10 = 258, so the sheet number sits against the slash at 259
  // however many digits it has.
  labFolha = Rotulo(rlpCabecalho, QStringLiteral("labFolha"), QString(), {248, 10}, 6, taRightJustify);
  Rotulo(rlpCabecalho, QStringLiteral("labBarra"), QStringLiteral("/"), {259, 3}, 6);
  // Left empty by this form, like labICMS, rllData and labBaseConsiderada; the pointers are public
  // so that the caller can set the captions before the preview.
  labLivro = Rotulo(rlpCabecalho, QStringLiteral("labLivro"), QString(), {263, 15}, 6);
  Rotulo(rlpCabecalho, QStringLiteral("labCapRevenda"), QStringLiteral("REVENDA"), {0, 22}, 11);
  labRevenda = Rotulo(rlpCabecalho, QStringLiteral("labRevenda"), QString(), {23, 125}, 11);
  Rotulo(rlpCabecalho, QStringLiteral("labCapCNPJ"), QStringLiteral("CNPJ"), {150, 20}, 11);
  rldbCNPJ = new TRLDBText(rlpCabecalho, QStringLiteral("rldbCNPJ"), QStringLiteral("CNPJ"));
  rldbCNPJ->SetBounds(171, 11, 45, kLinha);
  // Placeholder binding; rlpCabecalhoBeforePrint swaps in the loaded dealership on the first page,
  // and FormClose puts this one back.
  rldbCNPJ->SetDataSet(FcdsSemRevenda.get());
  Rotulo(rlpCabecalho, QStringLiteral("labCapICMS"), QStringLiteral("% ICMS:"), {225, 22}, 11);
  labICMS = Rotulo(rlpCabecalho, QStringLiteral("labICMS"), QString(), {248, 15}, 11);
  Rotulo(rlpCabecalho, QStringLiteral("labCapData"), QStringLiteral("ESTOQUES EXISTENTES EM"), {0, 40}, 16);
  rllData = Rotulo(rlpCabecalho, QStringLiteral("rllData"), QString(), {41, 30}, 16);
  LabNomeBaseConsiderado = Rotulo(rlpCabecalho, QStringLiteral("LabNomeBaseConsiderado"),
                                  QStringLiteral("% BASE CONSIDERADA:"), {150, 35}, 16);
  labBaseConsiderada = Rotulo(rlpCabecalho, QStringLiteral("labBaseConsiderada"), QString(), {186, 20}, 16);

  // 2. Column header.
  rlbCabecColuna = r.AddBand(btColumnHeader, QStringLiteral("rlbCabecColuna"), 10);
  rlbCabecColuna->BeforePrint = [this](TRLBand& s, bool& p) { rlbCabecColunaBeforePrint(s, p); };
  rlpCabecColuna = new TRLPanel(rlbCabecColuna, QStringLiteral("rlpCabecColuna"));
  rlpCabecColuna->SetBounds(0, 0, largura, 10);
  rlpCabecColuna->SetBorders(true);
  // Spans the columns from cCMOrig to cFinalUn: it starts at 145 and is 227 + 18 - 145 = 100 mm
  // wide. Being derived from the columns, it follows them when they move.
  Rotulo(rlpCabecColuna, QStringLiteral("labValores"), QStringLiteral("V   A   L   O   R   E   S"),
         {cCMOrig.x, cFinalUn.x + cFinalUn.w - cCMOrig.x}, 0.5, taCenter);
  const double y = 5.5;
  Rotulo(rlpCabecColuna, QStringLiteral("labCodFiscal"), QStringLiteral("CÓD.FISCAL"), cFiscal, y);
  Rotulo(rlpCabecColuna, QStringLiteral("labCodItem"), QStringLiteral("CÓDIGO ITEM"), cItem, y);
  Rotulo(rlpCabecColuna, QStringLiteral("labCodInt"), QStringLiteral("CÓD. INT."), cInterno, y, taRightJustify);
  Rotulo(rlpCabecColuna, QStringLiteral("labDescricao"), QStringLiteral("DESCRIÇÃO ITEM"), cDescricao, y);
  Rotulo(rlpCabecColuna, QStringLiteral("labUnidade"), QStringLiteral("UN."), cUnidade, y);
  Rotulo(rlpCabecColuna, QStringLiteral("labQuant"), QStringLiteral("QUANT."), cQtde, y, taRightJustify);
  Rotulo(rlpCabecColuna, QStringLiteral("labCMOrig"), QStringLiteral("C.M.ORIG.Tot."), cCMOrig, y, taRightJustify);
  Rotulo(rlpCabecColuna, QStringLiteral("labBICMS"), QStringLiteral("B.ICMS AGRG"), cBase, y, taRightJustify);
  Rotulo(rlpCabecColuna, QStringLiteral("labVlrICMS"), QStringLiteral("VLR.ICMS"), cICMS, y, taRightJustify);
  Rotulo(rlpCabecColuna, QStringLiteral("labCMNovo"), QStringLiteral("C.M.Tot.Novo"), cCMNovo, y, taRightJustify);
  Rotulo(rlpCabecColuna, QStringLiteral("labCFinalUn"), QStringLiteral("C.Final Un."), cFinalUn, y, taRightJustify);
  Rotulo(rlpCabecColuna, QStringLiteral("labUltNota"), QStringLiteral("Nº ULT NOTA"), cUltNota, y, taCenter);
  Rotulo(rlpCabecColuna, QStringLiteral("labDtaNota"), QStringLiteral("DATA ULT. NOTA"), cDtaNota, y, taCenter);

  // 3. Group on parts group and brand (the brand is not printed).
  rlgGrupo = r.AddGroup(QStringLiteral("rlgGrupo"), QStringLiteral("GRUPO;MARCA"));
  // The group key includes the brand, so two brands within group 5 give two headers that both read
  // 05, each with its own footer. TOTAL DO GRUPO therefore covers one group and brand pair.
  rlbGrupo = rlgGrupo->AddBand(btGroupHeader, QStringLiteral("rlbGrupo"), 5);
  Campo(rlbGrupo, QStringLiteral("rldbGrupo"), QStringLiteral("GRUPO"), QStringLiteral("00"), {0, 8})
      ->SetFontStyle(true);
  Campo(rlbGrupo, QStringLiteral("rldbDesGrupo"), QStringLiteral("DES_GRUPO"), QString(), {9, 80})->SetFontStyle(true);

  rlbDetalhe = r.AddBand(btDetail, QStringLiteral("rlbDetalhe"), kLinha);
  Campo(rlbDetalhe, QStringLiteral("rldbPosicaoFiscal"), QStringLiteral("POSICAO_FISCAL"), QString(), cFiscal);
  Campo(rlbDetalhe, QStringLiteral("rldbItemEdicao"), QStringLiteral("ITEM_EDICAO"), QString(), cItem);
  Campo(rlbDetalhe, QStringLiteral("rldbItemEstoque"), QStringLiteral("ITEM_ESTOQUE"), QStringLiteral("######0"),
        cInterno, taRightJustify);
  Campo(rlbDetalhe, QStringLiteral("rldbDesItem"), QStringLiteral("DES_ITEM_ESTOQUE"), QString(), cDescricao);
  Campo(rlbDetalhe, QStringLiteral("rldbUnidade"), QStringLiteral("UNIDADE_MEDIDA"), QString(), cUnidade);
  // Each value printed goes into its two running totals.
  const auto soma = [this](TRLDBText* t, double& total, double& totalGrupo) {
    // Sums the field's own value and not its printed text, so rounding is not carried into the
    // totals: two items of 10.004 print as 10.00 each but total 20.01. A value that does not go
    // through this handler is not summed. The captured references point to form members, not to
    // locals of this lambda.
    t->BeforePrint = [this, t, &total, &totalGrupo](TRLElement&, QString&, bool&) {
      const double v = FLivro->FieldByName(t->DataField())->AsFloat();
      total += v;
      totalGrupo += v;
    };
  };
  soma(Campo(rlbDetalhe, QStringLiteral("rldbQtde"), QStringLiteral("QTD_CONTABIL"), kMascaraQtde, cQtde,
             taRightJustify),
       Qtde, QtdeGrupo);
  soma(Campo(rlbDetalhe, QStringLiteral("rldbCMedioOrig"), QStringLiteral("CUSTO_MEDIO_ORIGINAL"), kMascaraValor,
             cCMOrig, taRightJustify),
       CMedioOrig, CMedioOrigGrupo);
  soma(Campo(rlbDetalhe, QStringLiteral("rldbBaseICMS"), QStringLiteral("BASE_ICMS"), kMascaraValor, cBase,
             taRightJustify),
       BaseICMS, BaseICMSGrupo);
  soma(Campo(rlbDetalhe, QStringLiteral("rldbValorICMS"), QStringLiteral("VALOR_ICMS"), kMascaraValor, cICMS,
             taRightJustify),
       ValorICMS, ValorICMSGrupo);
  soma(Campo(rlbDetalhe, QStringLiteral("rldbCMedioFinal"), QStringLiteral("NOVO_CUSTO_MEDIO_TOTAL"), kMascaraValor,
             cCMNovo, taRightJustify),
       CMedioFinal, CMedioFinalGrupo);
  soma(Campo(rlbDetalhe, QStringLiteral("rldbNovoCusto"), QStringLiteral("NOVO_CUSTO_MEDIO"),
             QStringLiteral("###,###,###,##0.00"), cFinalUn, taRightJustify),
       Acumulador, AcumuladorGrupo);
  Campo(rlbDetalhe, QStringLiteral("rldbUltNota"), QStringLiteral("ULT_NOTA"), QString(), cUltNota, taCenter);
  Campo(rlbDetalhe, QStringLiteral("rldbDtaNota"), QStringLiteral("DTA_NOTA"), QString(), cDtaNota, taCenter);

  // A total printed from a running total; zera: set back to 0 once printed.
  const auto total = [](TRLContainer* pai, const QString& nome, double& valor, const QString& mascara, TColuna c,
                        bool zera) {
    // Created with an empty text, because the amount is unknown until the rows above it have
    // printed. The value passed in must be a member of the form, as the handlers keep a reference
    // to it.
    auto* l = Rotulo(pai, nome, QString(), c, 0, taRightJustify);
    l->BeforePrint = [&valor, mascara](TRLElement&, QString& texto, bool&) { texto = FormatFloat(mascara, valor); };
    // Clearing waits until after the print, since the handler above still needs the sum; the next
    // group then starts from 0.
    if (zera) l->AfterPrint = [&valor](TRLElement&) { valor = 0; };
    return l;
  };

  RLBand1 = rlgGrupo->AddBand(btGroupFooter, QStringLiteral("RLBand1"), 6);
  RLBand1->SetBorders(true, false);
  Rotulo(RLBand1, QStringLiteral("labTotalGrupo"), QStringLiteral("TOTAL DO GRUPO"), {cDescricao.x, 40})
      ->SetFontStyle(true);
  total(RLBand1, QStringLiteral("labTotQtdeGrupo"), QtdeGrupo, kMascaraTotal, cQtde, true);
  // The two original-cost totals swap roles against their names: CMedioOrig is cleared per group
  // and CMedioOrigGrupo runs to the end. With costs 100 and 50 in one group and 30 in the next,
  // CMedioOrig prints 150 and then 30, while CMedioOrigGrupo reaches 180.
  total(RLBand1, QStringLiteral("labTotCMOrigGrupo"), CMedioOrig, kMascaraTotal, cCMOrig, true);
  total(RLBand1, QStringLiteral("labTotBaseGrupo"), BaseICMSGrupo, kMascaraTotal, cBase, true);
  total(RLBand1, QStringLiteral("labTotICMSGrupo"), ValorICMSGrupo, kMascaraTotal, cICMS, true);
  total(RLBand1, QStringLiteral("labTotCMNovoGrupo"), CMedioFinalGrupo, kMascaraTotal, cCMNovo, true);
  total(RLBand1, QStringLiteral("labTotFinalUnGrupo"), AcumuladorGrupo, kMascaraTotal, cFinalUn, true);

  // 4. Report summary.
  rlbSumTotal = r.AddBand(btSummary, QStringLiteral("rlbSumTotal"), 6);
  rlbSumTotal->SetBorders(true, true);
  Rotulo(rlbSumTotal, QStringLiteral("labTotalInventario"), QStringLiteral("TOTAL INVENTÁRIO"), {cDescricao.x, 40})
      ->SetFontStyle(true);
  total(rlbSumTotal, QStringLiteral("labTotQtde"), Qtde, kMascaraQtde, cQtde, true);
  // Takes CMedioOrigGrupo on purpose, because the group footer has already cleared CMedioOrig by
  // the time this band prints. Changing one of the two lines means changing the other.
  total(rlbSumTotal, QStringLiteral("labTotCMOrig"), CMedioOrigGrupo, kMascaraTotal, cCMOrig, true);
  total(rlbSumTotal, QStringLiteral("labTotBase"), BaseICMS, kMascaraTotal, cBase, true);
  total(rlbSumTotal, QStringLiteral("labTotICMS"), ValorICMS, kMascaraTotal, cICMS, true);
  total(rlbSumTotal, QStringLiteral("labTotCMNovo"), CMedioFinal, kMascaraTotal, cCMNovo, true);
  total(rlbSumTotal, QStringLiteral("labTotFinalUn"), Acumulador, kMascaraTotal, cFinalUn, false);

  // 5. Summary by group, on a new page.
  RLSubDetail2 = r.AddSubDetail(QStringLiteral("RLSubDetail2"), nullptr, spSummary);
  // Starts the summary on a fresh page. Its dataset was given as null when it was added and is
  // filled in by AtribuiDados.
  RLSubDetail2->SetPageBreaking(pbBeforePrint);
  // The summary has its own, wider columns; they are independent of the detail columns above.
  constexpr TColuna rGrupo{0, 8}, rDesGrupo{9, 80}, rQtde{100, 25}, rUnitario{130, 35}, rTotal{170, 35};
  auto* titResumo = RLSubDetail2->AddBand(btHeader, QStringLiteral("rlbTituloResumo"), 12);
  titResumo->SetBorders(false, true);
  Rotulo(titResumo, QStringLiteral("labResumo"), QStringLiteral("R E S U M O"), {0, largura}, 0, taCenter)
      ->SetFontStyle(true, 9);
  Rotulo(titResumo, QStringLiteral("labResQuant"), QStringLiteral("QUANT."), rQtde, 7, taRightJustify);
  Rotulo(titResumo, QStringLiteral("labResUnitario"), QStringLiteral("C.M. UNITÁRIO Novo"), rUnitario, 7,
         taRightJustify);
  Rotulo(titResumo, QStringLiteral("labResTotal"), QStringLiteral("C.M. TOTAL"), rTotal, 7, taRightJustify);
  auto* linhaResumo = RLSubDetail2->AddBand(btDetail, QStringLiteral("rlbResumo"), kLinha);
  Campo(linhaResumo, QStringLiteral("rldbResGrupo"), QStringLiteral("GRUPO"), QStringLiteral("00"), rGrupo);
  Campo(linhaResumo, QStringLiteral("rldbResDesGrupo"), QStringLiteral("DES_GRUPO"), QString(), rDesGrupo);
  const auto somaResumo = [this](TRLDBText* t, double& acumulado) {
    // Same idea as soma, but reads FPorGrupo, the dataset this sub-detail walks through; FLivro
    // has finished its rows by now. One total is enough here because the summary has no inner
    // groups.
    t->BeforePrint = [this, t, &acumulado](TRLElement&, QString&, bool&) {
      acumulado += FPorGrupo->FieldByName(t->DataField())->AsFloat();
    };
  };
  somaResumo(Campo(linhaResumo, QStringLiteral("rldbResQtde"), QStringLiteral("QTD_CONTABIL"), kMascaraQtde, rQtde,
                   taRightJustify),
             QtdeResumo);
  // AcumuladorResumo0 belongs to the unit-cost column (VAL_ESTOQUE) and AcumuladorResumo to the
  // total-cost column (VAL_CUSTO_MEDIO); the footer below pairs them in the same way.
  somaResumo(Campo(linhaResumo, QStringLiteral("rldbResValEstoque"), QStringLiteral("VAL_ESTOQUE"), kMascaraValor,
                   rUnitario, taRightJustify),
             AcumuladorResumo0);
  somaResumo(Campo(linhaResumo, QStringLiteral("rldbResValCusto"), QStringLiteral("VAL_CUSTO_MEDIO"), kMascaraTotal,
                   rTotal, taRightJustify),
             AcumuladorResumo);
  auto* rodapeResumo = RLSubDetail2->AddBand(btSummary, QStringLiteral("rlbTotalResumo"), 6);
  rodapeResumo->SetBorders(true, false);
  Rotulo(rodapeResumo, QStringLiteral("labResTotalInventario"), QStringLiteral("TOTAL INVENTÁRIO"), rDesGrupo)
      ->SetFontStyle(true);
  total(rodapeResumo, QStringLiteral("labResTotQtde"), QtdeResumo, kMascaraQtde, rQtde, false);
  total(rodapeResumo, QStringLiteral("labResTotUnitario"), AcumuladorResumo0, kMascaraTotal, rUnitario, false);
  total(rodapeResumo, QStringLiteral("labResTotCusto"), AcumuladorResumo, kMascaraTotal, rTotal, false);

  // 6. Page footer: an empty panel.
  rlbRodaPe = r.AddBand(btFooter, QStringLiteral("rlbRodaPe"), 5);
  (new TRLPanel(rlbRodaPe, QStringLiteral("rlpRodaPe")))->SetBounds(0, 0, largura, 5);
}

// Runs before the header panel of each page. The query is made once and its result reused, so a
// change to sPbCodEmpresa or sPbCodRevenda has no effect on the header until FormClose drops the
// loaded row.
void TfrmRelInventarioItens::rlpCabecalhoBeforePrint(TRLElement&, QString&, bool&) {
  if (!FcdsPvRevendaAtual) {
    FcdsPvRevendaAtual = CarregaRevendaRelatorio(QStringLiteral("CNPJ, INSC_ESTADUAL, RAZAO_SOCIAL"), sPbCodEmpresa,
                                                 sPbCodRevenda, true);
    rldbCNPJ->SetDataSet(FcdsPvRevendaAtual.get());
  }
  rldbCNPJ->SetEditMask(kMascaraCNPJ);
  labInscEst->SetCaption(CampoRevenda(*FcdsPvRevendaAtual, QStringLiteral("INSC_ESTADUAL")));
  // Company and dealership show the same text, because RAZAO_SOCIAL is the single name column
  // requested and both labels read the same row.
  labEmpresa->SetCaption(CampoRevenda(*FcdsPvRevendaAtual, QStringLiteral("RAZAO_SOCIAL")));
  labRevenda->SetCaption(CampoRevenda(*FcdsPvRevendaAtual, QStringLiteral("RAZAO_SOCIAL")));
  // Incremented before it is shown, so a starting value of 0 numbers the first page 1. Folha is
  // public: a caller that sets it to 10 gets 11 on the first page.
  ++Folha;
  labFolha->SetCaption(QString::number(Folha));
}

void TfrmRelInventarioItens::rlbCabecColunaBeforePrint(TRLBand&, bool&) {
  // Hides the captions once the item rows are used up, so the pages of the group summary do not
  // carry item headings. Just the panel is hidden; the band's PrintIt flag is left alone.
  rlpCabecColuna->SetVisible(FLivro && !FLivro->Eof());
}

void TfrmRelInventarioItens::FormClose() {
  // Rebind first: the text would otherwise keep pointing to the dataset destroyed on the next
  // line. After this the next print loads the dealership again. Calling it twice is harmless, as
  // resetting an empty pointer does nothing.
  rldbCNPJ->SetDataSet(FcdsSemRevenda.get());
  FcdsPvRevendaAtual.reset();
}

// Releases the dealership row when the window is closed by an event; code that never opens the
// window has to call FormClose itself for the same result.
void TfrmRelInventarioItens::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}
