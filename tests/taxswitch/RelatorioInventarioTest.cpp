// The parts inventory book and the goods-received-without-ST list, from the options form's
// preview down to the printed texts.
#include <QPushButton>

#include "platform/report/RLLabel.h"
#include "taxswitch/RelInventarioItens.h"
#include "taxswitch/RelMerSemST.h"
#include "tests/taxswitch/RelatorioTeste.h"

namespace {
// Opens the options form, clicks preview and checks the texts of the pages the fixture collects in
// previews, for the inventory book and for the goods list. Texts are kept page by page in printing
// order, so a value is found right after its caption or at a fixed distance from a known cell.
// Where PDF text can be extracted, whole printed lines are compared too. A form that closes itself
// is gone only after ProcessaExclusoes has run the pending deletions.
bool Tem(const QStringList& textos, const QString& t) { return textos.contains(t); }
// Joined into one string, the PDF lines can be searched for part of a line; Tem needs a text equal
// to the whole entry.
QString Junta(const QStringList& linhas) { return linhas.join('\n'); }
}  // namespace

using RelatorioInventario = RelatorioTeste;

TEST_F(RelatorioInventario, PrintsTheBookWithGroupTotalsGrandTotalsAndTheSummaryOnANewPage) {
  GravaArquivos(ItensPadrao());
  // Has to be set before the click, since the PDF pages are collected along with the preview.
  comPdf = true;
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoInventario);
  // isVisibleTo asks whether the button would show with its form, so the answer does not depend on
  // the form being on screen.
  EXPECT_FALSE(f.btnExportaExcel->isVisibleTo(&f));
  f.btnVisualizar->click();
  ASSERT_EQ(previews.size(), 1u);
  const auto& p = previews[0];
  EXPECT_EQ(p.Relatorio, "rlrPadrao");
  ASSERT_EQ(p.Paginas.size(), 2u);
  const QStringList& p1 = p.Paginas[0];
  const QStringList& p2 = p.Paginas[1];

  // Page header of every page: dealership data, masked CNPJ, sheet number, stock date.
  for (const QStringList* pg : {&p1, &p2}) {
    EXPECT_TRUE(Tem(*pg, "Inventário de peças, componentes e acessórios para produtos autopropulsados e outros fins"));
    EXPECT_EQ(pg->count("AUTO PECAS SUL LTDA"), 2);  // EMPRESA and REVENDA lines
    EXPECT_TRUE(Tem(*pg, "12.345.678/0001-90"));
    EXPECT_TRUE(Tem(*pg, "254.123.456"));
    EXPECT_TRUE(Tem(*pg, "31/03/2020"));
    EXPECT_FALSE(Tem(*pg, "% BASE CONSIDERADA:"));
  }
  // The sheet number is the text printed right after its caption.
  EXPECT_EQ(p1.at(p1.indexOf("FOLHA/LIVRO") + 1), "1");
  EXPECT_EQ(p2.at(p2.indexOf("FOLHA/LIVRO") + 1), "2");
  // Column captions only while items print.
  EXPECT_TRUE(Tem(p1, "C.M.ORIG.Tot.") && Tem(p1, "V   A   L   O   R   E   S") && Tem(p1, "DATA ULT. NOTA"));
  EXPECT_FALSE(Tem(p2, "C.M.ORIG.Tot."));
  EXPECT_TRUE(Tem(p2, "R E S U M O"));
  EXPECT_FALSE(Tem(p1, "R E S U M O"));

  // Group 1 holds two brands: the same group header twice and two group totals.
  EXPECT_EQ(p1.count("FILTROS"), 2);
  // Group 1 is totalled once for each of its two brands and group 2 once.
  EXPECT_EQ(p1.count("TOTAL DO GRUPO"), 3);
  EXPECT_TRUE(Tem(p1, "01") && Tem(p1, "02"));
  // A detail line: codes, masks of quantity and values, the last note centred.
  const int i11 = p1.indexOf("8421.31.00");
  // indexOf gives -1 for a missing row, and the slice below would then start at the wrong text.
  ASSERT_GE(i11, 0);
  // New total cost is 1.200,00 - 170,00 = 1.030,00, and divided by the 30 units it gives 34,33.
  EXPECT_EQ(p1.mid(i11, 13), (QStringList{"8421.31.00", "FLT-002", "11", "FILTRO DE AR", "PC", "30,00", "1.200,00",
                                          "1.000,00", "170,00", "1.030,00", "34,33", "1/1/12346", "11/05/2021"}));

  const QString pdf1 = p.PaginasPdf.isEmpty() ? QString() : Junta(LinhasSimples(p.PaginasPdf.value(0)));
  const QString pdf2 = p.PaginasPdf.isEmpty() ? QString() : Junta(LinhasSimples(p.PaginasPdf.value(1)));
  // Without the extraction tool these checks are passed over; the page texts above have been
  // tested either way.
  if (PdfToTextDisponivel()) {
    ASSERT_EQ(p.PaginasPdf.size(), 2);
    // GM of group 1, then VW of group 1 (items 10 and 5), then group 2.
    EXPECT_TRUE(pdf1.contains("TOTAL DO GRUPO 30,00 1.200,00 1.000,00 170,00 1.030,00 34,33")) << pdf1.toStdString();
    // The new cost again follows from the other columns: 1.755,00 - 243,88 = 1.511,12.
    EXPECT_TRUE(pdf1.contains("TOTAL DO GRUPO 110,00 1.755,00 1.434,56 243,88 1.511,12 35,00"));
    EXPECT_TRUE(pdf1.contains("TOTAL DO GRUPO 5,00 150,00 0,00 0,00 150,00 30,00"));
    // The last column adds up the unit costs and does not average them: 34,33 + 35,00 + 30,00 =
    // 99,33.
    EXPECT_TRUE(pdf1.contains("TOTAL INVENTÁRIO 145,00 3.105,00 2.434,56 413,88 2.691,12 99,33"));
    EXPECT_TRUE(
        pdf1.contains("2710.19.32 OL-5W30 20 OLEO 5W30; SINTETICO LT 5,00 150,00 0,00 0,00 150,00 30,00 2/1/999"));
    EXPECT_TRUE(pdf2.contains("QUANT. C.M. UNITÁRIO Novo C.M. TOTAL")) << pdf2.toStdString();
    EXPECT_TRUE(pdf2.contains("autopropulsados e outros fins"));  // no ligatures in the PDF text
    // The CNPJ in its standard form on every page.
    EXPECT_TRUE(pdf1.contains("12.345.678/0001-90")) << pdf1.toStdString();
    EXPECT_TRUE(pdf2.contains("12.345.678/0001-90"));
    // The summary merges the brands of a group: quantity 30 + 110 = 140, unit cost 34,33 + 35,00 =
    // 69,33, total 1.030,00 + 1.511,12 = 2.541,12.
    EXPECT_TRUE(pdf2.contains("01 FILTROS 140,00 69,33 2.541,12"));
    EXPECT_TRUE(pdf2.contains("02 LUBRIFICANTES 5,00 30,00 150,00"));
    EXPECT_TRUE(pdf2.contains("TOTAL INVENTÁRIO 145,00 99,33 2.691,12"));
  }
  // The options form closed itself after the preview.
  ProcessaExclusoes();
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(dialogos->Calls.empty());
}

TEST_F(RelatorioInventario, EveryTotalIsTheSumOfItsColumn) {
  // Many items over several pages: each group total and the grand total must equal the sums of
  // the values printed above them.
  std::vector<TItemTeste> itens;
  // i % 3 picks one of three groups and i % 2 one of two brands, which makes six blocks of 15
  // items with quantities from 1 to 90. The block of multiples of 6, for instance, adds up to 720.
  for (int i = 1; i <= 90; ++i)
    itens.push_back({i, "X", i % 2 ? "1111.11.11" : "2222.22.22", "PC", "ITEM", 1 + i % 3, i % 2 ? "VW" : "GM", "GRUPO",
                     1, i * 1.1, i * 0.7, i * 0.119, i * 0.01, i * 0.987, double(i), 17, "", 0});
  GravaArquivos(itens);
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoInventario);
  f.btnVisualizar->click();
  ASSERT_EQ(previews.size(), 1u);
  const auto& pgs = previews[0].Paginas;
  ASSERT_GE(pgs.size(), 3u);
  // Declared outside the page loop because a group may run over a page break; somaGrupo starts
  // again after each group total and somaGeral never does.
  double somaGrupo = 0, somaGeral = 0, grupos = 0;
  int totaisGrupo = 0;
  // The summary page prints the same caption again, so just the first occurrence is compared.
  bool viuGeral = false;
  for (const auto& pg : pgs) {
    for (int k = 0; k < pg.size(); ++k) {
      // The quantity column: the 6th text of a detail line, after its unit "PC".
      if (pg[k] == "PC" && k + 1 < pg.size()) {
        somaGrupo += StrToFloat(pg[k + 1]);
        somaGeral += StrToFloat(pg[k + 1]);
      } else if (pg[k] == "TOTAL DO GRUPO") {
        ++totaisGrupo;
        // The thousands points of the print mask have to go before the text can be converted.
        const double v = StrToFloat(QString(pg[k + 1]).remove('.'));
        EXPECT_DOUBLE_EQ(v, somaGrupo) << "group total " << totaisGrupo;
        grupos += v;
        somaGrupo = 0;
      } else if (pg[k] == "TOTAL INVENTÁRIO" && !viuGeral) {
        viuGeral = true;
        EXPECT_DOUBLE_EQ(StrToFloat(pg[k + 1]), somaGeral);
        // Compared with the closed formula as well, 4095, so a row missing from the print cannot
        // pass by being absent from the sum too.
        EXPECT_DOUBLE_EQ(StrToFloat(pg[k + 1]), 90 * 91 / 2.0);
      }
    }
  }
  // A group total printed twice or skipped at a page break would change this count.
  EXPECT_EQ(totaisGrupo, 6);  // three groups of two brands
  EXPECT_DOUBLE_EQ(grupos, somaGeral);
  EXPECT_TRUE(viuGeral);
  // The sheet counter runs on through the summary page.
  for (size_t i = 0; i < pgs.size(); ++i)
    EXPECT_EQ(pgs[i].at(pgs[i].indexOf("FOLHA/LIVRO") + 1), QString::number(i + 1));
}

TEST_F(RelatorioInventario, WithoutTheDealershipRowTheHeaderIsBlank) {
  GravaArquivos(ItensPadrao());
  // The second pair has SQL text as its dealership. It has to be handled as a value that matches
  // no row; the count after the loop shows the table is still there.
  for (const auto& codigos : {std::pair<QString, QString>{"9", "9"}, {"1", "x; drop table GER_REVENDA"}}) {
    // Previews pile up in the fixture, so each pass starts empty for the size check to hold.
    previews.clear();
    auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoInventario, codigos.first, codigos.second);
    f.btnVisualizar->click();
    ASSERT_EQ(previews.size(), 1u);
    const QStringList& p1 = previews[0].Paginas[0];
    EXPECT_FALSE(Tem(p1, "AUTO PECAS SUL LTDA"));
    EXPECT_FALSE(Tem(p1, "12.345.678/0001-90"));
    // The field is still printed, as an empty text, so the position after the caption stays valid.
    EXPECT_EQ(p1.at(p1.indexOf("EMPRESA") + 1), "");
    EXPECT_EQ(p1.at(p1.indexOf("FOLHA/LIVRO") + 1), "1");
    // Lets the closed form be deleted before the next pass opens another.
    ProcessaExclusoes();
  }
  EXPECT_EQ(db->Count("GER_REVENDA"), 1);
}

TEST_F(RelatorioInventario, EmptyFileGivesTheMessageAndTheFormStaysOpen) {
  GravaArquivos({});
  for (const QString& tipo : {TfrmSRelInventarioItens::TipoInventario, TfrmSRelInventarioItens::TipoMercSemST}) {
    dialogos->Clear();
    auto& f = AbreOpcoes(tipo);
    f.btnVisualizar->click();
    EXPECT_TRUE(previews.empty());
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Text, "Nenhum registro foi encontrado para as opções informadas.");
    EXPECT_EQ(dialogos->LastCall().Type, mtInformation);
    ProcessaExclusoes();
    // With nothing to print the user can change the options, so the form must survive the pending
    // deletions.
    EXPECT_FALSE(form.isNull());
    // This form did not close itself, so the test frees it before the next pass opens a new one.
    delete form.data();
  }
}

// A kind that is neither the book nor the goods list gives no preview and leaves no form behind.
TEST_F(RelatorioInventario, AnyOtherKindJustClosesTheForm) {
  GravaArquivos(ItensPadrao());
  auto& f = AbreOpcoes("Outro");
  f.btnVisualizar->click();
  ProcessaExclusoes();
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(previews.empty());
}

TEST_F(RelatorioInventario, MissingGroupFileIsReportedAsAnError) {
  GravaArquivos(ItensPadrao());
  // The item file stays in place, so the error can come from the group file alone.
  QFile::remove(pasta.filePath(TfrmSRelInventarioItens::NomeArquivoGrupo));
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoInventario);
  f.sPbPasta = pasta.path();
  f.btnVisualizar->click();
  EXPECT_TRUE(previews.empty());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_TRUE(dialogos->LastCall().Text.contains("Apur_ICMS_Grupo.XML"));
}

TEST_F(RelatorioInventario, UsesTheWorkFormsGroupDatasetWhenGiven) {
  GravaArquivos(ItensPadrao());
  TClientDataSet grupos;
  grupos.LoadFromFile(pasta.filePath(TfrmSRelInventarioItens::NomeArquivoGrupo));
  // With the file gone, the group names on the summary can come only from the dataset handed to
  // the form.
  QFile::remove(pasta.filePath(TfrmSRelInventarioItens::NomeArquivoGrupo));
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoInventario);
  f.cdsInventarioPorGrupo = &grupos;
  f.btnVisualizar->click();
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_TRUE(Tem(previews[0].Paginas.back(), "LUBRIFICANTES"));
  // The report sorts the caller's own dataset and leaves this index set on it.
  EXPECT_EQ(grupos.IndexFieldNames(), "GRUPO;DES_GRUPO");
}

TEST_F(RelatorioInventario, AClosedGroupDatasetOfTheWorkFormIsOpenedOnTheFile) {
  GravaArquivos(ItensPadrao());
  // Never loaded, so the report has to open it from the file in sPbPasta; it is still open with
  // both groups afterwards.
  TClientDataSet grupos;
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoInventario);
  f.cdsInventarioPorGrupo = &grupos;
  f.sPbPasta = pasta.path();
  f.btnVisualizar->click();
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_TRUE(grupos.Active());
  EXPECT_EQ(grupos.RecordCount(), 2);
  EXPECT_TRUE(Tem(previews[0].Paginas.back(), "LUBRIFICANTES"));
}

using RelatorioMerSemST = RelatorioTeste;

TEST_F(RelatorioMerSemST, ListsEveryRowByInternalCodeWithRateAndValues) {
  GravaArquivos(ItensPadrao());
  comPdf = true;
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoMercSemST);
  // The export exists for this list only; the book hides the button.
  EXPECT_TRUE(f.btnExportaExcel->isVisibleTo(&f));
  f.btnVisualizar->click();
  ASSERT_EQ(previews.size(), 1u);
  const auto& p = previews[0];
  EXPECT_EQ(p.Relatorio, "rlrRelMerSemST");
  ASSERT_EQ(p.Paginas.size(), 1u);
  const QStringList& t = p.Paginas[0];
  EXPECT_TRUE(Tem(t, "Empresa : AUTO PECAS SUL LTDA"));
  EXPECT_TRUE(Tem(t, "12.345.678/0001-90"));
  EXPECT_EQ(t.at(t.indexOf("Página:") + 1), "1");
  EXPECT_EQ(t.at(t.indexOf("ESTOQUE EM: ") + 1), "31/03/2020");
  EXPECT_TRUE(Tem(t, " Mercadorias Recebidas SEM a Retenção do ICMS por Substituição Tributária"));
  // Rows in ascending internal code: 5, 10, 11, 20.
  QStringList descricoes;
  for (const char* d : {"FILTRO COMBUSTIVEL", "FILTRO DE OLEO", "FILTRO DE AR", "OLEO 5W30; SINTETICO"})
    descricoes << d;
  std::vector<int> pos;
  for (const auto& d : descricoes) pos.push_back(t.indexOf(d));
  // A missing description has position -1. With the first position at least 0 and the list
  // ascending, all four are present and in order.
  EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end()) && pos.front() >= 0);
  const int i20 = t.indexOf("OLEO 5W30; SINTETICO");
  // The print has a thousands point, 1.500,00, where the export writes 1500,00.
  EXPECT_EQ(t.mid(i20, 6), (QStringList{"OLEO 5W30; SINTETICO", "2710.19.32", "1.500,00", "0,00", "7,00", "0,00"}));
  if (PdfToTextDisponivel()) {
    const QString pdf = Junta(LinhasSimples(p.PaginasPdf.value(0)));
    EXPECT_TRUE(
        pdf.contains("Descrição Mercadoria NCM Valor da Mercadoria Base de Cálculo Alíquota Interna Aplicável "
                     "Valor Imposto Devido"))
        << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("FILTRO COMBUSTIVEL 8421.29.90 12,00 1.234,56 17,00 209,88"));
    EXPECT_TRUE(pdf.contains("CNPJ : 12.345.678/0001-90"));
  }
  ProcessaExclusoes();
  EXPECT_TRUE(form.isNull());
}

TEST_F(RelatorioMerSemST, WithoutTheDealershipRowShowsEmpresaAlone) {
  GravaArquivos(ItensPadrao());
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoMercSemST, "7", "7");
  f.btnVisualizar->click();
  ASSERT_EQ(previews.size(), 1u);
  const QStringList& t = previews[0].Paginas[0];
  // The caption keeps its trailing blank when no name follows it.
  EXPECT_TRUE(Tem(t, "Empresa : "));
  EXPECT_EQ(t.at(t.indexOf("CNPJ :") + 1), "");
}

// A CNPJ stored already punctuated prints once through the mask in both reports, the same as
// one stored as 14 digits; the export keeps it as stored.
TEST_F(RelatorioMerSemST, CNPJGravadoFormatadoSaiUmaVezFormatado) {
  // Changed before the form is opened, so both reports read the punctuated value.
  db->Exec("update GER_REVENDA set CNPJ = '12.345.678/0001-90' where EMPRESA = 1 and REVENDA = 2");
  GravaArquivos(ItensPadrao());
  for (const QString& tipo : {TfrmSRelInventarioItens::TipoInventario, TfrmSRelInventarioItens::TipoMercSemST}) {
    SCOPED_TRACE(tipo.toStdString());
    previews.clear();
    auto& f = AbreOpcoes(tipo);
    f.btnVisualizar->click();
    ASSERT_EQ(previews.size(), 1u);
    const QStringList& t = previews[0].Paginas[0];
    EXPECT_TRUE(Tem(t, "12.345.678/0001-90")) << t.join(" | ").toStdString();
    // Masking the stored text as if it were bare digits would set a point after "12" in front of
    // the one already there and print "12..34".
    EXPECT_FALSE(t.join(" ").contains("..")) << t.join(" | ").toStdString();
    ProcessaExclusoes();
  }
}
