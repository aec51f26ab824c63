/*
 * Prints the vehicle inventory book from one dataset of vehicles, in blocks per company and
 * dealership and, inside them, per NOVO_USADO type. Handlers wired in CriaRelatorio do the work
 * while the rows print: each summed value feeds a type total and a block total, and each finished
 * detail line adds its vehicle to FcdsResumo, an in-memory table by category. The footers print
 * their totals and then clear them, and the category summary closes the block and is emptied for
 * the next one. The page header reopens the dealership query when the block changes. AtribuiDados
 * has to come before printing, with the rows sorted by block and type.
 */
#include "taxswitch/RelInventarioVeic.h"

#include "core/dmConexao.h"
#include "general/dmGeral.h"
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
#include "vehicles/dmVeiculoCompartilhado.h"

namespace {

// A CNPJ prints as 12.345.678/0001-90, as on the parts book.
const QString kMascaraCNPJ = QStringLiteral("99\\.999\\.999\\/9999\\-00;0;_");
const QString kMascaraCusto = QStringLiteral("###,###,##0.00");
const QString kMascaraValor = QStringLiteral("###,###,###,##0.00");
// Line height in mm. Captions in the column header sit at 4.5 and 8.5, so a value above 4 would
// make the two lines overlap.
constexpr double kLinha = 4;

// Columns of the detail lines (left and width, mm), in caption order.
constexpr TColuna cFiscal{0, 17}, cNota{18, 14}, cEntrada{33, 15}, cSituacao{49, 18}, cCodigo{68, 12}, cChassi{81, 28},
    cIdent{110, 24}, cDescricao{135, 40}, cUnid{176, 6}, cCusto{183, 19}, cICMS{203, 16}, cNovoCusto{220, 19},
    cBase{240, 19}, cCustoVeic{260, 18}, cContador{279, 2};

TRLLabel* Rotulo(TRLContainer* pai, const QString& nome, const QString& texto, TColuna c, double y = 0,
                 TRLTextAlignment a = taLeftJustify) {
  return RotuloColuna(pai, nome, texto, c, kLinha, y, a);
}

// Binds a field without a mask, for codes and texts. Amounts that must be formatted and summed are
// labels with handlers instead (see valor in CriaRelatorio).
TRLDBText* Campo(TRLContainer* pai, const QString& nome, const QString& campo, TColuna c,
                 TRLTextAlignment a = taLeftJustify) {
  return CampoColuna(pai, nome, campo, QString(), c, kLinha, a);
}

}  // namespace

TfrmRelInventarioVeic::TfrmRelInventarioVeic(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRelInventarioVeic"));
  // This placeholder and FcdsResumo must both exist before CriaRelatorio, which binds the CNPJ
  // text to the first and hands the second to the summary sub-detail.
  FcdsSemRevenda = std::make_unique<TClientDataSet>();
  // Borrowed from the general data module and not owned. When it is null, the page header leaves
  // the dealership fields as they are.
  FRevendaAtual = dmGeral ? dmGeral->cdsRevendaAtual : nullptr;
  FcdsResumo = std::make_unique<TClientDataSet>();
  FcdsResumo->SetName(QStringLiteral("cdsResumo"));
  // These definitions just describe the columns; the table itself is created by the first
  // CriaResumo, so a new column has to be added here.
  FcdsResumo->FieldDefs().Add(QStringLiteral("CATEGORIA_VEICULO"), ftInteger);
  FcdsResumo->FieldDefs().Add(QStringLiteral("DES_CATEGORIA_VEICULO"), ftString, 40);
  FcdsResumo->FieldDefs().Add(QStringLiteral("QUANTIDADE"), ftInteger);
  FcdsResumo->FieldDefs().Add(QStringLiteral("VALOR"), ftFloat);
  // One row per category, listed in category order. Because the key is unique,
  // AcumulaResumoCategoria looks for an existing row before it appends.
  FcdsResumo->AddIndex(QStringLiteral("IDX_CATEGORIA"), QStringLiteral("CATEGORIA_VEICULO"), ixPrimary | ixUnique);
  FcdsResumo->SetIndexName(QStringLiteral("IDX_CATEGORIA"));
  CriaRelatorio();
  // The form hands the program's connection to the shared vehicle calculations.
  if (dmVeiculoCompartilhado && dmConexao) dmVeiculoCompartilhado->AtribuiConexao(dmConexao->SQLConnection);
}

// The category list is a raw pointer owned by the form and renewed by CarregaCategorias; deleting
// it is fine even when no list was ever loaded, since it is then null.
TfrmRelInventarioVeic::~TfrmRelInventarioVeic() { delete cdsPvCategoria; }

// Stores the pointer without owning it. The handlers of the groups and detail lines use FVeiculos
// with no null check, so this call must precede the print.
void TfrmRelInventarioVeic::AtribuiDados(TDataSet* veiculos) {
  FVeiculos = veiculos;
  rlrPadrao->SetDataSet(FVeiculos);
}

// Builds the bands once and attaches the handlers; nothing is computed here. The handlers refer to
// members of the form, so labels created further down, such as labTotalTipo, can be used in
// handlers written earlier: these run only at print time.
void TfrmRelInventarioVeic::CriaRelatorio() {
  rlrPadrao = std::make_unique<TRLReport>(nullptr, QStringLiteral("rlrPadrao"));
  TRLReport& r = *rlrPadrao;
  r.SetOrientation(poLandscape);
  r.SetMargins(8, 8, 8, 8);
  r.SetTitle(QStringLiteral("Inventário de Veículos"));
  QFont fonte(QStringLiteral("DejaVu Sans Condensed"));
  fonte.setPointSizeF(6.5);
  r.SetFont(fonte);
  const double largura = r.ClientWidth();
  // Every print run starts by resetting the block, type and summary state, so a second preview
  // does not continue the counts of the first.
  r.BeforePrint = [this](TRLReport&, bool&) { rlrPadraoBeforePrint(); };
  // The page header makes the same call at each change of block; this one comes when printing
  // ends, after the last block, when no further change will trigger it.
  r.AfterPrint = [this](TRLReport&) { BuscaAtualizaNroLivros(); };

  // 1. Page header.
  rlbCabecalho = r.AddBand(btHeader, QStringLiteral("rlbCabecalho"), 22);
  rlpCabecalho = new TRLPanel(rlbCabecalho, QStringLiteral("rlpCabecalho"));
  rlpCabecalho->SetBounds(0, 0, largura, 21);
  rlpCabecalho->BeforePrint = [this](TRLElement&, QString&, bool&) { rlpCabecalhoBeforePrint(); };
  Rotulo(rlpCabecalho, QStringLiteral("labTitulo"),
         QStringLiteral("LI V R O  R E G I S T R O  D E  I N V E N T Á R I O"), {0, largura}, 0, taCenter)
      ->SetFontStyle(true, 9);
  Rotulo(rlpCabecalho, QStringLiteral("labCapEmpresa"), QStringLiteral("EMPRESA"), {0, 22}, 6);
  labEmpresa = Rotulo(rlpCabecalho, QStringLiteral("labEmpresa"), QString(), {23, 125}, 6);
  Rotulo(rlpCabecalho, QStringLiteral("labCapInscEst"), QStringLiteral("INSC.EST."), {150, 20}, 6);
  labInscEst = Rotulo(rlpCabecalho, QStringLiteral("labInscEst"), QString(), {171, 45}, 6);
  Rotulo(rlpCabecalho, QStringLiteral("labCapFolha"), QStringLiteral("FOLHA/LIVRO"), {225, 22}, 6);
  labFolha = Rotulo(rlpCabecalho, QStringLiteral("labFolha"), QString(), {248, 10}, 6, taRightJustify);
  Rotulo(rlpCabecalho, QStringLiteral("labBarra"), QStringLiteral("/"), {259, 3}, 6);
  labLivro = Rotulo(rlpCabecalho, QStringLiteral("labLivro"), QString(), {263, 15}, 6);
  Rotulo(rlpCabecalho, QStringLiteral("labCapRevenda"), QStringLiteral("REVENDA"), {0, 22}, 11);
  labRevenda = Rotulo(rlpCabecalho, QStringLiteral("labRevenda"), QString(), {23, 125}, 11);
  Rotulo(rlpCabecalho, QStringLiteral("labCapCNPJ"), QStringLiteral("CNPJ"), {150, 20}, 11);
  rldbCNPJ = new TRLDBText(rlpCabecalho, QStringLiteral("rldbCNPJ"), QStringLiteral("CNPJ"));
  rldbCNPJ->SetBounds(171, 11, 45, kLinha);
  rldbCNPJ->SetDataSet(FcdsSemRevenda.get());
  Rotulo(rlpCabecalho, QStringLiteral("labCapData"), QStringLiteral("ESTOQUES EXISTENTES EM"), {0, 40}, 16);
  rllData = Rotulo(rlpCabecalho, QStringLiteral("rllData"), QString(), {41, 30}, 16);

  // 2. Column header.
  rlbCabecColuna = r.AddBand(btColumnHeader, QStringLiteral("rlbCabecColuna"), 13);
  auto* colunas = new TRLPanel(rlbCabecColuna, QStringLiteral("rlpCabecColuna"));
  colunas->SetBounds(0, 0, largura, 13);
  colunas->SetBorders(true);
  // Spans the amount columns from cCusto to cCustoVeic: 260 + 18 - 183 = 95 mm starting at 183.
  Rotulo(colunas, QStringLiteral("labValores"), QStringLiteral("V   A   L   O   R   E   S"),
         {cCusto.x, cCustoVeic.x + cCustoVeic.w - cCusto.x}, 0.5, taCenter);
  // Tops of the two caption lines. The second ends at 8.5 + 4 = 12.5, inside the 13 mm panel.
  const double y = 4.5, y2 = 8.5;
  Rotulo(colunas, QStringLiteral("labClassificacao"), QStringLiteral("CLASSIFICAÇÃO"), cFiscal, y);
  Rotulo(colunas, QStringLiteral("labFiscal"), QStringLiteral("FISCAL"), cFiscal, y2);
  Rotulo(colunas, QStringLiteral("labNF"), QStringLiteral("NF"), cNota, y, taRightJustify);
  Rotulo(colunas, QStringLiteral("labEntrada"), QStringLiteral("ENTRADA"), cEntrada, y);
  Rotulo(colunas, QStringLiteral("labSit"), QStringLiteral("SIT."), cSituacao, y);
  Rotulo(colunas, QStringLiteral("labCodigo"), QStringLiteral("CÓDIGO"), cCodigo, y);
  Rotulo(colunas, QStringLiteral("labChassi"), QStringLiteral("CHASSI"), cChassi, y);
  Rotulo(colunas, QStringLiteral("labIdentificacao"), QStringLiteral("IDENTIFICAÇAO"), cIdent, y);
  Rotulo(colunas, QStringLiteral("labDescricao"), QStringLiteral("DESCRIÇÃO"), cDescricao, y);
  Rotulo(colunas, QStringLiteral("labUnid"), QStringLiteral("UNID"), cUnid, y);
  Rotulo(colunas, QStringLiteral("labCusto"), QStringLiteral("Custo atual"), cCusto, y, taRightJustify);
  Rotulo(colunas, QStringLiteral("labCusto2"), QStringLiteral("Inventário"), cCusto, y2, taRightJustify);
  Rotulo(colunas, QStringLiteral("labAjuste"), QStringLiteral("ajuste ICMS "), cICMS, y, taRightJustify);
  Rotulo(colunas, QStringLiteral("labNovoCusto"), QStringLiteral("Novo Custo"), cNovoCusto, y, taRightJustify);
  Rotulo(colunas, QStringLiteral("labNovoCusto2"), QStringLiteral("Cad.Veic."), cNovoCusto, y2, taRightJustify);
  Rotulo(colunas, QStringLiteral("labBase"), QStringLiteral("Base ICMS"), cBase, y, taRightJustify);
  Rotulo(colunas, QStringLiteral("labBase2"), QStringLiteral("Retido"), cBase, y2, taRightJustify);
  Rotulo(colunas, QStringLiteral("labCustoVeic"), QStringLiteral("Custo atual"), cCustoVeic, y, taRightJustify);
  Rotulo(colunas, QStringLiteral("labCustoVeic2"), QStringLiteral("Cad.Veic."), cCustoVeic, y2, taRightJustify);

  // 3. The block (company and dealership), on pages of its own; inside it RLGroup1 (same keys,
  // no bands) and the type group.
  RLGroup4 = r.AddGroup(QStringLiteral("RLGroup4"), QStringLiteral("QUEBRA_EMPRESA;QUEBRA_REVENDA"));
  // The band has zero height and no content; it exists to carry the page break that starts each
  // block on a new page.
  rlbQuebraBloco = RLGroup4->AddBand(btGroupHeader, QStringLiteral("rlbQuebraBloco"), 0);
  rlbQuebraBloco->SetPageBreaking(pbBeforePrint);
  RLGroup1 = r.AddGroup(QStringLiteral("RLGroup1"), QStringLiteral("QUEBRA_EMPRESA;QUEBRA_REVENDA"));
  // The type key repeats company and dealership so that a new block also opens a new type group.
  // If one block ends with used vehicles and the next begins with used ones, NOVO_USADO alone
  // would not change and their totals would run together.
  rlgNovoUsado = r.AddGroup(QStringLiteral("rlgNovoUsado"), QStringLiteral("QUEBRA_EMPRESA;QUEBRA_REVENDA;NOVO_USADO"));

  rlbNovoUsado = rlgNovoUsado->AddBand(btGroupHeader, QStringLiteral("rlbNovoUsado"), 6);
  Rotulo(rlbNovoUsado, QStringLiteral("labTipo"), QStringLiteral("Tipo:"), {0, 10}, 1)->SetFontStyle(true);
  auto* tipo = Rotulo(rlbNovoUsado, QStringLiteral("rldbNovoUsado"), QString(), {11, 40}, 1);
  tipo->SetFontStyle(true);
  tipo->BeforePrint = [this](TRLElement&, QString& t, bool&) {
    const QString v = FVeiculos->FieldByName(QStringLiteral("NOVO_USADO"))->AsString();
    // N and U are translated; any other value prints as stored, so an empty type leaves the label
    // blank.
    t = v == QLatin1String("N") ? QStringLiteral("NOVOS") : v == QLatin1String("U") ? QStringLiteral("USADOS") : v;
  };
  // Prepares the captions of the type footer while the current row still belongs to this type.
  // Anything other than N, an empty type included, gets the captions for used vehicles.
  rlbNovoUsado->AfterPrint = [this](TRLBand&) {
    const bool novo = FVeiculos->FieldByName(QStringLiteral("NOVO_USADO"))->AsString() == QLatin1String("N");
    labTotalTipo->SetCaption(novo ? QStringLiteral("Total Novos") : QStringLiteral("Total Usados"));
    labQuantidadeTipo->SetCaption(novo ? QStringLiteral("Quantidade Novos") : QStringLiteral("Quantidade Usados"));
  };

  rlbDetalhe = r.AddBand(btDetail, QStringLiteral("rlbDetalhe"), kLinha);
  auto* fiscal = Rotulo(rlbDetalhe, QStringLiteral("rldbPosicaoFiscal"), QString(), cFiscal);
  fiscal->BeforePrint = [this](TRLElement&, QString& t, bool&) {
    // A row with an empty type prints no fiscal code, where the conversion below would otherwise
    // show a number.
    if (FVeiculos->FieldByName(QStringLiteral("NOVO_USADO"))->AsString().isEmpty()) {
      t.clear();
      return;
    }
    bool ok = false;
    const qlonglong n = FVeiculos->FieldByName(QStringLiteral("POSICAO_FISCAL"))->AsString().trimmed().toLongLong(&ok);
    // Pads with zeros to ten digits: 87032310 prints as 0087032310. Text that is not a whole
    // number, such as one with dots, becomes 0 and prints as ten zeros; a longer number is not
    // cut.
    t = QString::number(ok ? n : 0).rightJustified(10, QLatin1Char('0'));
  };
  Campo(rlbDetalhe, QStringLiteral("rldbUltNota"), QStringLiteral("ULT_NOTA"), cNota, taRightJustify);
  auto* entrada = Rotulo(rlbDetalhe, QStringLiteral("rldbDtaNota"), QString(), cEntrada);
  entrada->BeforePrint = [this](TRLElement&, QString& t, bool&) {
    TField* f = FVeiculos->FieldByName(QStringLiteral("DTA_NOTA"));
    t = f->IsNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime());
    // 30/12/1899 is day zero of TDateTime, so a date stored as 0 prints blank, the same as a null
    // one.
    if (t == QLatin1String("30/12/1899")) t.clear();
  };
  Campo(rlbDetalhe, QStringLiteral("rldbSituacao"), QStringLiteral("DES_SITUACAO"), cSituacao);
  Campo(rlbDetalhe, QStringLiteral("rldbVeiculo"), QStringLiteral("VEICULO"), cCodigo);
  Campo(rlbDetalhe, QStringLiteral("rldbChassi"), QStringLiteral("CHASSI"), cChassi);
  Campo(rlbDetalhe, QStringLiteral("rldbIdentificacao"), QStringLiteral("IDENTIFICACAO"), cIdent);
  Campo(rlbDetalhe, QStringLiteral("rldbDesModelo"), QStringLiteral("DES_MODELO"), cDescricao);
  Rotulo(rlbDetalhe, QStringLiteral("labUN"), QStringLiteral("UN"), cUnid);
  // A value as printed; an empty text prints blank and adds nothing.
  const auto valor = [this](const QString& nome, const QString& campo, const QString& mascara, TColuna c,
                            std::function<void(double)> soma) {
    auto* l = Rotulo(rlbDetalhe, nome, QString(), c, 0, taRightJustify);
    // The name, mask and function are copied into the handler, since the arguments are often
    // temporaries that are gone before printing.
    l->BeforePrint = [this, campo, mascara, soma](TRLElement&, QString& t, bool&) {
      TField* f = FVeiculos->FieldByName(campo);
      if (f->IsNull() || f->AsString().isEmpty()) {
        t.clear();
        // Passing 0 matters for VALOR_ICMS: its function also sets fPvAuxValor, and without this
        // call a vehicle with no amount would add the previous vehicle's amount to its own
        // category.
        if (soma) soma(0);
        return;
      }
      const double v = f->AsFloat();
      t = FormatFloat(mascara, v);
      if (soma) soma(v);
    };
  };
  // Each amount goes into a block total (AcumuladorCusto) and a type total (totalCustoTipo), which
  // their own footers clear at different moments.
  valor(QStringLiteral("rldbCusto"), QStringLiteral("VAL_CUSTO_CONTABIL"), kMascaraCusto, cCusto, [this](double v) {
    AcumuladorCusto += v;
    totalCustoTipo += v;
  });
  valor(QStringLiteral("rldbValorICMS"), QStringLiteral("VALOR_ICMS"), kMascaraValor, cICMS, [this](double v) {
    AcumuladorICMS += v;
    totalNovosUsados += v;
    // Hands this row's adjustment to the AfterPrint of the detail band, which adds it to the
    // category summary.
    fPvAuxValor = v;
  });
  valor(QStringLiteral("rldbNovoCusto"), QStringLiteral("VAL_CUSTO_CONTABIL_NOVO"), kMascaraValor, cNovoCusto,
        [this](double v) {
          AcumuladorNovoCusto += v;
          totalNovoCustoTipo += v;
        });
  // No function: this column and the next are printed but not totalled.
  valor(QStringLiteral("rldbBaseICMS"), QStringLiteral("BASE_ICMS"), kMascaraValor, cBase, nullptr);
  valor(QStringLiteral("rldbCustoVeiculo"), QStringLiteral("VAL_CUSTO_VEICULO"), kMascaraValor, cCustoVeic, nullptr);
  auto* contador = Rotulo(rlbDetalhe, QStringLiteral("labContador"), QString(), cContador);
  // Counts vehicles for the type footer. A row with an empty NOVO_USADO shows 0 and is left out of
  // qtdVeic; a counted row prints nothing in this column.
  contador->BeforePrint = [this](TRLElement&, QString& t, bool&) {
    if (FVeiculos->FieldByName(QStringLiteral("NOVO_USADO"))->AsString().isEmpty()) {
      t = QStringLiteral("0");
    } else {
      t.clear();
      ++qtdVeic;
    }
  };
  // Has to run after the values of the line, because fPvAuxValor is set by the VALOR_ICMS handler.
  // A category that is not a number is accumulated under 0.
  rlbDetalhe->AfterPrint = [this](TRLBand&) {
    bool ok = false;
    const int categoria = FVeiculos->FieldByName(QStringLiteral("CATEGORIA_VEICULO"))->AsString().trimmed().toInt(&ok);
    AcumulaResumoCategoria(FVeiculos->FieldByName(QStringLiteral("QUEBRA_EMPRESA"))->AsInteger(), ok ? categoria : 0,
                           fPvAuxValor);
  };

  // A total printed from a running value.
  const auto total = [](TRLContainer* pai, const QString& nome, const double& v, const QString& mascara, TColuna c) {
    // Prints without clearing; the footer bands reset their totals in their own AfterPrint. The
    // handler keeps a reference, so v must be a member of the form and never a temporary.
    auto* l = Rotulo(pai, nome, QString(), c, 1, taRightJustify);
    l->BeforePrint = [&v, mascara](TRLElement&, QString& t, bool&) { t = FormatFloat(mascara, v); };
    return l;
  };
  const auto quantidade = [](TRLContainer* pai, const QString& nome, int& q, int* soma) {
    auto* l = Rotulo(pai, nome, QString(), {cChassi.x, 12}, 1, taRightJustify);
    l->BeforePrint = [&q](TRLElement&, QString& t, bool&) { t = QString::number(q); };
    // After printing, the count moves up one level and restarts. With 3 new and 2 used vehicles,
    // the type footers print 3 and 2, qtdVeicTotal grows to 5, and the block footer prints 5 and
    // clears it; there soma is null because no higher level exists.
    l->AfterPrint = [&q, soma](TRLElement&) {
      if (soma) *soma += q;
      q = 0;
    };
    return l;
  };

  // Type footer: the type's own totals.
  RLBand1 = rlgNovoUsado->AddBand(btGroupFooter, QStringLiteral("RLBand1"), 6);
  RLBand1->SetBorders(true, false);
  labQuantidadeTipo =
      Rotulo(RLBand1, QStringLiteral("labQuantidadeTipo"), QStringLiteral("Quantidade Novos"), {cSituacao.x, 30}, 1);
  Rotulo(RLBand1, QStringLiteral("labUNTipo"), QStringLiteral("UN"), {cCodigo.x, 8}, 1);
  quantidade(RLBand1, QStringLiteral("labQtdVeic"), qtdVeic, &qtdVeicTotal);
  labTotalTipo = Rotulo(RLBand1, QStringLiteral("labTotalTipo"), QStringLiteral("Total Novos"), cDescricao, 1);
  labTotalTipo->SetFontStyle(true);
  total(RLBand1, QStringLiteral("labTotCustoTipo"), totalCustoTipo, kMascaraValor, cCusto);
  total(RLBand1, QStringLiteral("labTotICMSTipo"), totalNovosUsados, kMascaraValor, cICMS);
  total(RLBand1, QStringLiteral("labTotNovoCustoTipo"), totalNovoCustoTipo, kMascaraValor, cNovoCusto);
  // Cleared once the footer is complete, so that the next type, in this block or the next, starts
  // from 0. The block totals are not touched.
  RLBand1->AfterPrint = [this](TRLBand&) {
    totalCustoTipo = 0;
    totalNovosUsados = 0;
    totalNovoCustoTipo = 0;
  };

  // Block footer: the block's own totals.
  rlbSumTotal = RLGroup4->AddBand(btGroupFooter, QStringLiteral("rlbSumTotal"), 7);
  rlbSumTotal->SetBorders(true, true);
  Rotulo(rlbSumTotal, QStringLiteral("labQuantidadeTotal"), QStringLiteral("Quantidade Total"), {cSituacao.x, 30}, 1);
  Rotulo(rlbSumTotal, QStringLiteral("labUNTotal"), QStringLiteral("UN"), {cCodigo.x, 8}, 1);
  quantidade(rlbSumTotal, QStringLiteral("labQtdVeicTotal"), qtdVeicTotal, nullptr);
  Rotulo(rlbSumTotal, QStringLiteral("labTotalInventario"), QStringLiteral("Total Inventário"), cDescricao, 1)
      ->SetFontStyle(true);
  total(rlbSumTotal, QStringLiteral("labTotCusto"), AcumuladorCusto, kMascaraValor, cCusto);
  total(rlbSumTotal, QStringLiteral("labTotICMS"), AcumuladorICMS, kMascaraValor, cICMS);
  total(rlbSumTotal, QStringLiteral("labTotNovoCusto"), AcumuladorNovoCusto, kMascaraValor, cNovoCusto);
  // Clears the block totals for the next block. The flag tells the next page header that it
  // belongs to the summary, so it keeps the current company and dealership instead of reading them
  // from the vehicle row.
  rlbSumTotal->AfterPrint = [this](TRLBand&) {
    AcumuladorCusto = 0;
    AcumuladorICMS = 0;
    AcumuladorNovoCusto = 0;
    bPvResumo = true;  // the category summary starts
  };

  // 5. The block's summary by category, on a new page.
  RLSubDetail1 = r.AddSubDetail(QStringLiteral("RLSubDetail1"), FcdsResumo.get(), spGroup);
  RLSubDetail1->SetPageBreaking(pbBeforePrint);
  // Ties the summary to the block group, so that it prints once per company and dealership rather
  // than once at the end of the report.
  RLGroup4->AttachSubDetail(RLSubDetail1);
  constexpr TColuna rCategoria{0, 10}, rDescricao{11, 80}, rQtde{95, 20}, rValor{120, 30};
  auto* titulo = RLSubDetail1->AddBand(btHeader, QStringLiteral("rlbTituloResumo"), 8);
  titulo->SetBorders(false, true);
  Rotulo(titulo, QStringLiteral("labResumo"), QStringLiteral("R E S U M O"), {0, largura}, 1, taCenter)
      ->SetFontStyle(true, 9);
  auto* linha = RLSubDetail1->AddBand(btDetail, QStringLiteral("rlbResumo"), kLinha);
  // Uses CampoColuna directly because these fields need masks, which Campo does not accept;
  // category 3 prints as 03.
  CampoColuna(linha, QStringLiteral("rldbResCategoria"), QStringLiteral("CATEGORIA_VEICULO"), QStringLiteral("00"),
              rCategoria, kLinha);
  CampoColuna(linha, QStringLiteral("rldbResDescricao"), QStringLiteral("DES_CATEGORIA_VEICULO"), QString(), rDescricao,
              kLinha);
  CampoColuna(linha, QStringLiteral("rldbResQuantidade"), QStringLiteral("QUANTIDADE"), QStringLiteral("0"), rQtde,
              kLinha, taRightJustify);
  // VALOR holds the sum of the ICMS adjustments of the category, passed through fPvAuxValor, and
  // not the vehicles' cost.
  CampoColuna(linha, QStringLiteral("rldbResValor"), QStringLiteral("VALOR"), kMascaraValor, rValor, kLinha,
              taRightJustify);
  auto* rodape = RLSubDetail1->AddBand(btSummary, QStringLiteral("rlbTotalResumo"), 6);
  rodape->SetBorders(true, false);
  Rotulo(rodape, QStringLiteral("labResTotal"), QStringLiteral("TOTAL INVENTÁRIO"), rDescricao, 1)->SetFontStyle(true);
  auto* qResumo = Rotulo(rodape, QStringLiteral("labResQuantidade"), QString(), rQtde, 1, taRightJustify);
  qResumo->BeforePrint = [this](TRLElement&, QString& t, bool&) { t = QString::number(iPvResumoQtde); };
  total(rodape, QStringLiteral("labResValor"), fPvResumoValor, kMascaraCusto, rValor);
  // Empties the summary only after its footer has printed, since the footer still shows
  // iPvResumoQtde and fPvResumoValor. The next block then starts with no categories.
  rodape->AfterPrint = [this](TRLBand&) { CriaResumo(); };

  // 6. Page footer: an empty user-name label.
  rlbRodaPe = r.AddBand(btFooter, QStringLiteral("rlbRodaPe"), 5);
  Rotulo(rlbRodaPe, QStringLiteral("labUsuario"), QString(), {0, 60});
}

// Puts the report back in its starting state before each run. It creates the summary table on the
// first run and reloads the categories, so both are ready before the first detail line.
void TfrmRelInventarioVeic::rlrPadraoBeforePrint() {
  RLGroup1->SetDataFields(QStringLiteral("QUEBRA_EMPRESA;QUEBRA_REVENDA"));
  rlgNovoUsado->SetDataFields(QStringLiteral("QUEBRA_EMPRESA;QUEBRA_REVENDA;NOVO_USADO"));
  // With -1 in both, the first page header sees a change of block and loads the dealership, even
  // if the previous run ended on the same one.
  iPvEmpresa = -1;
  iPvRevenda = -1;
  bPvResumo = false;
  qtdVeic = 0;
  qtdVeicTotal = 0;
  totalCustoTipo = totalNovosUsados = totalNovoCustoTipo = 0;
  CriaResumo();
  CarregaCategorias();
}

// Gives an empty summary table and zero totals. The table is created on the first call and
// afterwards just emptied, which keeps the dataset that the sub-detail and its index are bound to.
void TfrmRelInventarioVeic::CriaResumo() {
  if (FcdsResumo->Active())
    FcdsResumo->EmptyDataSet();
  else
    FcdsResumo->CreateDataSet();
  iPvResumoQtde = 0;
  fPvResumoValor = 0;
  // Also dropped here, so that no amount from an earlier line is left waiting for a category.
  fPvAuxValor = 0;
}

// Loads the categories of all companies in one query; the lookup later filters by company. With no
// connection module the method returns early and keeps whatever list it had.
void TfrmRelInventarioVeic::CarregaCategorias() {
  if (!dmConexao) return;
  // The old list is released first, because RetornaDataset receives the pointer by reference and
  // may replace it. On failure the pointer ends up null, and the summary then shows NÃO ENCONTRADA
  // instead of names.
  delete cdsPvCategoria;
  cdsPvCategoria = nullptr;
  if (!dmConexao->RetornaDataset(cdsPvCategoria, QStringLiteral("select * from VEI_CATEGORIA_VEICULO"))) {
    delete cdsPvCategoria;
    cdsPvCategoria = nullptr;
  }
}

// Adds one vehicle to its category and to the summary totals. Two vehicles of category 3 with 100
// and 50 leave one row with quantity 2 and value 150; the first call appends it and the second
// edits it. Empresa serves only to find the description, so it has no part in the summary key.
void TfrmRelInventarioVeic::AcumulaResumoCategoria(int Empresa, int Categoria, double Valor) {
  TClientDataSet& r = *FcdsResumo;
  if (r.Locate(QStringLiteral("CATEGORIA_VEICULO"), Categoria)) {
    r.Edit();
  } else {
    r.Append();
    r.FieldByName(QStringLiteral("CATEGORIA_VEICULO"))->SetAsInteger(Categoria);
    // A new row starts at zero because the common code below adds this vehicle to new and existing
    // rows alike.
    r.FieldByName(QStringLiteral("QUANTIDADE"))->SetAsInteger(0);
    r.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(0);
    // The description is looked up once, when the category first appears in the block. Company and
    // category are both needed, as the loaded list covers every company.
    const bool achou =
        cdsPvCategoria && cdsPvCategoria->Active() &&
        cdsPvCategoria->Locate(QStringLiteral("EMPRESA;CATEGORIA_VEICULO"), QVariantList{Empresa, Categoria});
    r.FieldByName(QStringLiteral("DES_CATEGORIA_VEICULO"))
        ->SetAsString(achou ? cdsPvCategoria->FieldByName(QStringLiteral("DES_CATEGORIA_VEICULO"))->AsString()
                            : QStringLiteral("NÃO ENCONTRADA"));
  }
  r.FieldByName(QStringLiteral("QUANTIDADE"))
      ->SetAsInteger(r.FieldByName(QStringLiteral("QUANTIDADE"))->AsInteger() + 1);
  r.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(r.FieldByName(QStringLiteral("VALOR"))->AsFloat() + Valor);
  r.Post();
  ++iPvResumoQtde;
  fPvResumoValor += Valor;
}

// Refreshes the dealership data at a change of block and numbers the page. Comparing with
// iPvEmpresa and iPvRevenda avoids running the query again on each page of the same block.
void TfrmRelInventarioVeic::rlpCabecalhoBeforePrint() {
  if (FVeiculos && FVeiculos->Active() && !FVeiculos->IsEmpty() && !bPvResumo) {
    const int empresa = FVeiculos->FieldByName(QStringLiteral("QUEBRA_EMPRESA"))->AsInteger();
    const int revenda = FVeiculos->FieldByName(QStringLiteral("QUEBRA_REVENDA"))->AsInteger();
    if ((empresa != iPvEmpresa || revenda != iPvRevenda) && FRevendaAtual) {
      // Closed before the parameters change, so that Open runs the query again with the new
      // company and dealership.
      FRevendaAtual->Close();
      auto param = [this](const QString& nome, int v) {
        TParam* p = FRevendaAtual->Params().FindParam(nome);
        // The parameter is created when the query does not declare it yet; afterwards the same one
        // is reused with a new value.
        if (!p) p = &FRevendaAtual->Params().CreateParam(ftInteger, nome);
        p->SetValue(v);
      };
      param(QStringLiteral("Empresa"), empresa);
      param(QStringLiteral("Revenda"), revenda);
      FRevendaAtual->Open();
      rldbCNPJ->SetDataSet(FRevendaAtual);
      rldbCNPJ->SetEditMask(kMascaraCNPJ);
      // With no dealership row the fields come back as empty text, so the company line shows just
      // its code and a dash, such as 1-.
      const bool tem = !FRevendaAtual->IsEmpty();
      const auto campo = [&](const char* c) {
        return tem ? FRevendaAtual->FieldByName(QLatin1String(c))->AsString() : QString();
      };
      labInscEst->SetCaption(campo("INSC_ESTADUAL"));
      labEmpresa->SetCaption(QString::number(empresa) + QLatin1Char('-') + campo("RAZAO_SOCIAL"));
      labRevenda->SetCaption(QString::number(revenda) + QLatin1Char('-') + campo("RAZAO_SOCIAL"));
      // During this call the labels already show the new block, while iPvEmpresa and iPvRevenda
      // still hold the previous one, or -1 at the start of a run; they are updated only
      // afterwards.
      BuscaAtualizaNroLivros();
      iPvEmpresa = empresa;
      iPvRevenda = revenda;
    }
  }
  // Each page counts, the summary pages included.
  ++Folha;
  labFolha->SetCaption(QString::number(Folha));
  // The flag covers a single header; the next one compares the vehicle row with the current block
  // again.
  bPvResumo = false;
}
