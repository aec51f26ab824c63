// The banded report engine: grouped layout, masks, hooks, running results, page numbers and
// the PDF output read back with pdftotext.
#include <gtest/gtest.h>

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/report/MaskUtils.h"
#include "platform/report/RLBand.h"
#include "platform/report/RLDBResult.h"
#include "platform/report/RLDBText.h"
#include "platform/report/RLGroup.h"
#include "platform/report/RLLabel.h"
#include "platform/report/RLPanel.h"
#include "platform/report/RLPreview.h"
#include "platform/report/RLReport.h"
#include "platform/report/RLSubDetail.h"
#include "platform/report/RLSystemInfo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/platform/QtPrinters.h"
#include "tests/platform/report/PdfTexto.h"

namespace {

// Rows: GRUPO, MARCA, DESCR, VALOR.
struct TLinha {
  int grupo;
  QString marca;
  QString descr;
  double valor;
};

// Builds an in-memory dataset and hands it to the caller. Reports receive it as a raw pointer, so
// tests declare the dataset before the report, which makes it outlive the report.
std::unique_ptr<TClientDataSet> Dados(const std::vector<TLinha>& linhas) {
  auto cds = std::make_unique<TClientDataSet>();
  cds->FieldDefs().Add("GRUPO", ftInteger);
  cds->FieldDefs().Add("MARCA", ftString, 4);
  cds->FieldDefs().Add("DESCR", ftString, 40);
  cds->FieldDefs().Add("VALOR", ftFloat);
  cds->CreateDataSet();
  for (const auto& l : linhas) {
    cds->Append();
    cds->FieldByName("GRUPO")->SetAsInteger(l.grupo);
    cds->FieldByName("MARCA")->SetAsString(l.marca);
    cds->FieldByName("DESCR")->SetAsString(l.descr);
    cds->FieldByName("VALOR")->SetAsFloat(l.valor);
    cds->Post();
  }
  // Groups break where the value changes from one record to the next, so equal values must be
  // adjacent. The index guarantees that for GRUPO, and for MARCA within it, whatever order the
  // rows were given in.
  cds->SetIndexFieldNames("GRUPO;MARCA;DESCR");
  return cds;
}

// Many rows in three groups: enough for several pages.
std::vector<TLinha> MuitasLinhas() {
  std::vector<TLinha> v;
  // Gives 120 rows whose values tell group and item apart: item 1 of group 1 is 1001.25. The item
  // number is padded to two digits because DESCR sorts as text, where "10" would come before "2".
  for (int g = 1; g <= 3; ++g)
    for (int i = 1; i <= 40; ++i)
      v.push_back({g, "VW", QString("PECA %1-%2").arg(g).arg(i, 2, 10, QChar('0')), g * 1000 + i + 0.25});
  return v;
}

// A report with a page header, column header, group on GRUPO, detail, group footer with a
// group sum, summary with the grand sum and a page footer with "Página N de M".
struct TRelatorioTeste {
  // Puts the whole layout together but prepares nothing, so a test can still set hooks,
  // orientation or sub-details before the pages are laid out.
  explicit TRelatorioTeste(TDataSet* ds) {
    rel.SetDataSet(ds);
    rel.SetName("rlrTeste");
    rel.SetTitle("Teste");
    // A fixed date makes the printed "Data: 30/06/2021" independent of the day the test runs.
    rel.SetReportDateTime(EncodeDateTime(2021, 6, 30, 14, 30, 5, 0));
    cab = rel.AddBand(btHeader, "rlbCabecalho", 10);
    auto* t = new TRLLabel(cab, "labTitulo", "RELATORIO DE TESTE");
    t->SetBounds(0, 0, 100, 5);
    auto* d = new TRLSystemInfo(cab, "rliData", itDate, "Data: ");
    d->SetBounds(140, 0, 50, 5);
    colunas = rel.AddBand(btColumnHeader, "rlbColunas", 5);
    // The column labels are children of the panel, not of the band, so hiding the panel hides both
    // at once.
    painel = new TRLPanel(colunas, "rlpColunas");
    painel->SetBounds(0, 0, 190, 5);
    (new TRLLabel(painel, "labDescr", "DESCRICAO"))->SetBounds(0, 0, 60, 5);
    auto* cv = new TRLLabel(painel, "labValor", "VALOR");
    cv->SetBounds(100, 0, 40, 5);
    cv->SetAlignment(taRightJustify);
    grupo = rel.AddGroup("rlgGrupo", "GRUPO");
    auto* gh = grupo->AddBand(btGroupHeader, "rlbGrupo", 5);
    auto* gcod = new TRLDBText(gh, "dbGrupo", "GRUPO", "00");
    gcod->SetBounds(0, 0, 10, 5);
    (new TRLLabel(gh, "labGrupo", "GRUPO"))->SetBounds(12, 0, 30, 5);
    detalhe = rel.AddBand(btDetail, "rlbDetalhe", 5);
    (new TRLDBText(detalhe, "dbDescr", "DESCR"))->SetBounds(0, 0, 60, 5);
    // In the mask the comma marks thousands and the point marks decimals, but the output uses the
    // Brazilian signs: 1001.25 prints as 1.001,25.
    auto* v = new TRLDBText(detalhe, "dbValor", "VALOR", "###,###,##0.00");
    v->SetBounds(100, 0, 40, 5);
    v->SetAlignment(taRightJustify);
    rodapeGrupo = grupo->AddBand(btGroupFooter, "rlbTotalGrupo", 6);
    (new TRLLabel(rodapeGrupo, "labTotGrupo", "TOTAL DO GRUPO"))->SetBounds(0, 0, 40, 5);
    auto* gf = new TRLDBText(rodapeGrupo, "dbGrupoRodape", "GRUPO", "00");
    gf->SetBounds(42, 0, 10, 5);
    somaGrupo = new TRLDBResult(rodapeGrupo, "rlrSomaGrupo", "VALOR", riSum, "###,###,##0.00");
    somaGrupo->SetBounds(100, 0, 40, 5);
    somaGrupo->SetAlignment(taRightJustify);
    // Clears the sum once the footer is printed. Without it group 2 would show 40.830,00 +
    // 80.830,00 = 121.660,00.
    somaGrupo->SetResetAfterPrint(true);
    // Counting needs no field, so the name is empty; it must reset for the same reason as the sum.
    auto* conta = new TRLDBResult(rodapeGrupo, "rlrContaGrupo", QString(), riCount, "0");
    conta->SetBounds(150, 0, 20, 5);
    conta->SetResetAfterPrint(true);
    resumo = rel.AddBand(btSummary, "rlbTotal", 6);
    (new TRLLabel(resumo, "labTotal", "TOTAL GERAL"))->SetBounds(0, 0, 40, 5);
    // Has no reset, so it runs over all the groups up to the summary.
    somaGeral = new TRLDBResult(resumo, "rlrSomaGeral", "VALOR", riSum, "###,###,##0.00");
    somaGeral->SetBounds(100, 0, 40, 5);
    somaGeral->SetAlignment(taRightJustify);
    rodape = rel.AddBand(btFooter, "rlbRodape", 6);
    // The total is not known until the last page is laid out, yet it has to appear on page 1 too.
    auto* pg = new TRLSystemInfo(rodape, "rliPagina", itPageOfPages, "Página ");
    pg->SetBounds(150, 0, 40, 5);
  }
  // The pointers below refer to parts of this report; tests use them to attach hooks.
  TRLReport rel;
  TRLBand *cab, *colunas, *detalhe, *rodapeGrupo, *resumo, *rodape;
  TRLPanel* painel;
  TRLGroup* grupo;
  TRLDBResult *somaGrupo, *somaGeral;
};

// Joins the texts of all pages in print order. Page limits are lost, so tests that care about them
// read PageTexts directly.
QStringList TodosOsTextos(const TRLReport& r) {
  QStringList out;
  for (int i = 0; i < r.Pages().Count(); ++i) out << r.Pages().PageTexts(i);
  return out;
}

}  // namespace

TEST(MascaraEdicao, FormatsTheValueThroughTheMask) {
  // A mask has three parts: the pattern, whether the value already contains the literals (1) or
  // not (0), and the character shown for missing positions. "1234" fills four places and leaves
  // the rest as "_", giving 12.34_.___.____-__. An empty value stays empty instead of showing a
  // bare pattern, and an empty mask returns the value unchanged.
  struct {
    const char* mascara;
    const char* valor;
    const char* esperado;
  } casos[] = {
      {"99\\.999\\.999\\.9999\\-00;0;_", "12345678000190", "12.345.678.0001-90"},
      {"99\\.999\\.999\\.9999\\-00;0;_", "1234", "12.34_.___.____-__"},
      {"99\\.999\\.999\\.9999\\-00;0;_", "", ""},
      {"00/00/0000;1;_", "30/06/2021", "30/06/2021"},
      {"(00) 0000-0000;0;_", "4833334444", "(48) 3333-4444"},
      {"", "abc", "abc"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mascara), QString::fromUtf8(c.valor)), QString::fromUtf8(c.esperado))
        << c.mascara << " / " << c.valor;
}

TEST(Relatorio, GroupedReportToPdfShowsHeadersTotalsMasksAndPageNumbersOnEveryPage) {
  if (!PdfToTextDisponivel()) GTEST_SKIP() << "pdftotext not installed";
  auto ds = Dados(MuitasLinhas());
  TRelatorioTeste t(ds.get());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath("grupos.pdf");
  // No Prepare call comes first: saving lays out the pages itself, and they stay available for the
  // page count compared below.
  t.rel.SaveToPdf(pdf);
  const QStringList paginas = PaginasDoPdf(pdf);
  // A lower bound only, because the exact number depends on how many bands fit on a page. Stopping
  // here also keeps the loop from passing on an empty list.
  ASSERT_GE(paginas.size(), 3);
  ASSERT_EQ(paginas.size(), t.rel.Pages().Count());
  const int n = static_cast<int>(paginas.size());
  QString tudo;
  for (int i = 0; i < n; ++i) {
    // Blank runs become one blank, so the text of neighbouring columns can be matched without
    // knowing the gap between them.
    const QStringList linhas = LinhasSimples(paginas[i]);
    const QString pagina = linhas.join('\n');
    EXPECT_TRUE(pagina.contains("RELATORIO DE TESTE")) << "page " << i + 1;
    EXPECT_TRUE(pagina.contains("Data: 30/06/2021")) << "page " << i + 1;
    EXPECT_TRUE(pagina.contains("DESCRICAO VALOR")) << "page " << i + 1;
    // The total is the page count of the finished PDF, so a page numbered before the layout ended
    // would fail.
    EXPECT_TRUE(pagina.contains(QString("Página %1 de %2").arg(i + 1).arg(n))) << pagina.toStdString();
    // Pages are joined because groups and their totals may fall on different pages.
    tudo += pagina + '\n';
  }
  // Group headers with the "00" mask, values with thousands separators, group and grand totals.
  EXPECT_TRUE(tudo.contains("01 GRUPO"));
  EXPECT_TRUE(tudo.contains("03 GRUPO"));
  EXPECT_TRUE(tudo.contains("PECA 1-01 1.001,25"));
  EXPECT_TRUE(tudo.contains("PECA 3-40 3.040,25"));
  // Group g: sum over i of (1000 g + i + 0.25) = 40000 g + 820 + 10.
  EXPECT_TRUE(tudo.contains("TOTAL DO GRUPO 01 40.830,00 40"));
  EXPECT_TRUE(tudo.contains("TOTAL DO GRUPO 02 80.830,00 40"));
  EXPECT_TRUE(tudo.contains("TOTAL DO GRUPO 03 120.830,00 40"));
  // The sum of the three group totals: 40.830 + 80.830 + 120.830.
  EXPECT_TRUE(tudo.contains("TOTAL GERAL 242.490,00"));
  // Once per group, even where a group runs over a page break.
  EXPECT_EQ(tudo.count("TOTAL DO GRUPO"), 3);
  // The total follows the last detail line of its group.
  EXPECT_LT(tudo.indexOf("PECA 1-40"), tudo.indexOf("TOTAL DO GRUPO 01"));
  EXPECT_LT(tudo.indexOf("TOTAL DO GRUPO 01"), tudo.indexOf("02 GRUPO"));
}

TEST(Relatorio, LayoutIsTheSameEveryTimeAndBandsStayInsideThePage) {
  auto ds = Dados(MuitasLinhas());
  TRelatorioTeste t(ds.get());
  ASSERT_TRUE(t.rel.Prepare());
  const QStringList primeiro = TodosOsTextos(t.rel);
  // Rectangles are kept as one flat list in page and item order, to be compared with the second
  // layout.
  std::vector<QRectF> rects;
  for (int p = 0; p < t.rel.Pages().Count(); ++p)
    for (const auto& it : t.rel.Pages().Page(p).Items) {
      rects.push_back(it.Rect);
      // The small tolerance absorbs floating-point rounding where a band ends exactly at the
      // margin.
      EXPECT_LE(it.Rect.bottom(), t.rel.PaperHeight() - t.rel.MarginBottom() + 1e-6);
      EXPECT_GE(it.Rect.top(), t.rel.MarginTop() - 1e-6);
    }
  ASSERT_TRUE(t.rel.Prepare());
  // A sum carried over from the first run would print 484.980,00, twice the real total, and the
  // lists would differ.
  EXPECT_EQ(TodosOsTextos(t.rel), primeiro);
  // Runs on across pages and is not reset per page. at() throws if the second layout has more
  // items than the first.
  size_t k = 0;
  for (int p = 0; p < t.rel.Pages().Count(); ++p)
    for (const auto& it : t.rel.Pages().Page(p).Items) EXPECT_EQ(it.Rect, rects.at(k++));
  // Results start again on each preparation.
  EXPECT_TRUE(primeiro.contains("242.490,00"));
}

TEST(Relatorio, BeforePrintHooksHideBandsAndPanelsAndChangeTexts) {
  auto ds = Dados({{1, "VW", "A", 10}, {1, "VW", "B", 0}, {2, "VW", "C", 5}});
  TRelatorioTeste t(ds.get());
  int chamadasDetalhe = 0;
  t.detalhe->BeforePrint = [&](TRLBand& b, bool& printIt) {
    ++chamadasDetalhe;
    // The controller gives the dataset the band is running over, which stands on the record about
    // to be printed.
    printIt = b.Controller()->DataSet()->FieldByName("VALOR")->AsFloat() != 0;
  };
  // Element hooks also receive the text by reference, while the band hook above has just the flag.
  t.painel->BeforePrint = [](TRLElement&, QString&, bool& printIt) { printIt = false; };
  auto* total = t.rel.FindComponentAs<TRLDBResult>("rlrSomaGeral");
  ASSERT_NE(total, nullptr);
  // The text arrives already formatted by the mask, so the brackets go around "15,00" and not
  // around the raw number.
  total->BeforePrint = [](TRLElement&, QString& texto, bool&) { texto = "[" + texto + "]"; };
  ASSERT_TRUE(t.rel.Prepare());
  const QStringList textos = TodosOsTextos(t.rel);
  // One call per row, so finding the total number of pages does not run the detail hooks a second
  // time.
  EXPECT_EQ(chamadasDetalhe, 3);
  EXPECT_TRUE(textos.contains("A"));
  EXPECT_FALSE(textos.contains("B"));  // the hidden band prints nothing
  EXPECT_TRUE(textos.contains("C"));
  EXPECT_FALSE(textos.contains("DESCRICAO"));  // hidden panel: its labels are left out
  EXPECT_TRUE(textos.contains("[15,00]"));     // the hidden row still counts in the totals
  EXPECT_TRUE(textos.contains("10,00"));
  EXPECT_EQ(textos.count("TOTAL DO GRUPO"), 2);
}

TEST(Relatorio, NestedGroupsBreakInnerGroupsWithTheOuterOne) {
  auto ds = Dados({{1, "VW", "A", 1}, {1, "VW", "B", 2}, {1, "GM", "C", 4}, {2, "GM", "D", 8}});
  TRLReport rel;
  rel.SetDataSet(ds.get());
  // The group added first is the outer one. Quoted parts of the masks below are printed as they
  // stand, so 'G'00 turns 1 into G01.
  auto* g1 = rel.AddGroup("g1", "GRUPO");
  auto* g2 = rel.AddGroup("g2", "MARCA");
  (new TRLDBText(g1->AddBand(btGroupHeader, "h1"), "t1", "GRUPO", "'G'00"))->SetBounds(0, 0, 20, 5);
  (new TRLDBText(g2->AddBand(btGroupHeader, "h2"), "t2", "MARCA"))->SetBounds(0, 0, 20, 5);
  (new TRLDBText(rel.AddBand(btDetail, "d"), "td", "DESCR"))->SetBounds(0, 0, 20, 5);
  auto* r2 = new TRLDBResult(g2->AddBand(btGroupFooter, "f2"), "r2", "VALOR", riSum, "'M='0");
  // Without this reset the VW footer of group 1 would print M=7, the 4 of GM added to its own 3.
  r2->SetResetAfterPrint(true);
  auto* r1 = new TRLDBResult(g1->AddBand(btGroupFooter, "f1"), "r1", "VALOR", riSum, "'G='0");
  // The outer sum must survive the inner footers: it collects 4 and 3 and prints G=7 before it
  // starts again.
  r1->SetResetAfterPrint(true);
  ASSERT_TRUE(rel.Prepare());
  // Sorted GRUPO;MARCA;DESCR: group 1 holds GM (C) then VW (A, B).
  EXPECT_EQ(TodosOsTextos(rel),
            (QStringList{"G01", "GM", "C", "M=4", "VW", "A", "B", "M=3", "G=7", "G02", "GM", "D", "M=8", "G=8"}));
}

TEST(Relatorio, GroupSubDetailRunsAfterEachRunOfTheGroupOnItsOwnPage) {
  auto ds = Dados({{1, "VW", "A", 1}, {1, "VW", "B", 2}, {2, "VW", "C", 4}});
  // One row, but the sub-detail gets no detail band, so "R" is not printed; its header alone
  // appears.
  auto resumo = Dados({{9, "VW", "R", 0}});
  TRLReport rel;
  rel.SetDataSet(ds.get());
  auto* g = rel.AddGroup("g", "GRUPO");
  auto* h = g->AddBand(btGroupHeader, "h");
  h->SetPageBreaking(pbBeforePrint);  // each group on a page of its own
  (new TRLDBText(h, "th", "GRUPO", "'G'00"))->SetBounds(0, 0, 20, 5);
  (new TRLDBText(rel.AddBand(btDetail, "d"), "td", "DESCR"))->SetBounds(0, 0, 20, 5);
  (new TRLLabel(g->AddBand(btGroupFooter, "f"), "tf", "FIM"))->SetBounds(0, 0, 20, 5);
  // The summary sees the master still on the group's last record.
  auto* sub = rel.AddSubDetail("resumo", resumo.get(), spGroup);
  sub->SetPageBreaking(pbBeforePrint);
  auto* l = new TRLLabel(sub->AddBand(btHeader, "rh"), "tr", QString());
  l->SetBounds(0, 0, 40, 5);
  // The text is read from the master dataset at print time. Group 1 must give "RESUMO B", its last
  // record; a master that had already moved on would give C.
  l->BeforePrint = [&](TRLElement&, QString& t, bool&) { t = "RESUMO " + ds->FieldByName("DESCR")->AsString(); };
  // Ties the sub-detail to this group, so it runs after the group footer: FIM ends the page before
  // each RESUMO.
  g->AttachSubDetail(sub);
  ASSERT_TRUE(rel.Prepare());
  // Two groups with two pages each. The break before the first group header adds no blank page in
  // front.
  ASSERT_EQ(rel.Pages().Count(), 4);
  EXPECT_EQ(rel.Pages().PageTexts(0), (QStringList{"G01", "A", "B", "FIM"}));
  EXPECT_EQ(rel.Pages().PageTexts(1), (QStringList{"RESUMO B"}));
  EXPECT_EQ(rel.Pages().PageTexts(2), (QStringList{"G02", "C", "FIM"}));
  EXPECT_EQ(rel.Pages().PageTexts(3), (QStringList{"RESUMO C"}));
}

TEST(Relatorio, SummarySubDetailStartsOnANewPageAndColumnHeadersSeeTheEndOfTheData) {
  auto ds = Dados({{1, "VW", "A", 1}, {2, "VW", "B", 2}});
  auto resumo = Dados({{1, "VW", "R1", 10}, {2, "VW", "R2", 20}});
  TRelatorioTeste t(ds.get());
  // Runs again for each page's column header. On page 1 records are still to come, so it prints;
  // when the summary page starts the data is at its end and the header is left out.
  t.colunas->BeforePrint = [&](TRLBand&, bool& printIt) { printIt = !ds->Eof(); };
  // Placed at the summary, so it follows the report's own TOTAL GERAL, which stays on page 1.
  auto* sub = t.rel.AddSubDetail("RLSubDetail2", resumo.get(), spSummary);
  sub->SetPageBreaking(pbBeforePrint);
  (new TRLLabel(sub->AddBand(btHeader, "rlbTitResumo"), "labResumo", "R E S U M O"))->SetBounds(0, 0, 40, 5);
  (new TRLDBText(sub->AddBand(btDetail, "rlbResumo"), "dbResumo", "DESCR"))->SetBounds(0, 0, 40, 5);
  // Sums the sub-detail's dataset, 10 + 20, and not the master's, which would give 3.
  auto* soma = new TRLDBResult(sub->AddBand(btSummary, "rlbTotResumo"), "rlrResumo", "VALOR", riSum, "0.00");
  soma->SetBounds(0, 0, 40, 5);
  ASSERT_TRUE(t.rel.Prepare());
  ASSERT_EQ(t.rel.Pages().Count(), 2);
  const QStringList p1 = t.rel.Pages().PageTexts(0), p2 = t.rel.Pages().PageTexts(1);
  EXPECT_TRUE(p1.contains("TOTAL GERAL"));
  EXPECT_TRUE(p1.contains("DESCRICAO"));
  EXPECT_FALSE(p1.contains("R E S U M O"));
  EXPECT_TRUE(p2.contains("RELATORIO DE TESTE"));  // page header on the summary page too
  EXPECT_FALSE(p2.contains("DESCRICAO"));          // the detail data is at its end there
  EXPECT_TRUE(p2.contains("R E S U M O"));
  EXPECT_TRUE(p2.contains("30,00"));  // the sub-detail's own results
  EXPECT_TRUE(p2.contains("Página 2 de 2"));
  EXPECT_TRUE(p1.contains("Página 1 de 2"));
}

TEST(Relatorio, EmptyDataGivesOnePageWithHeadersAndZeroTotals) {
  // The fields exist but there are no rows, so the layout can still resolve its columns.
  auto ds = Dados({});
  TRelatorioTeste t(ds.get());
  ASSERT_TRUE(t.rel.Prepare());
  ASSERT_EQ(t.rel.Pages().Count(), 1);
  const QStringList p = t.rel.Pages().PageTexts(0);
  EXPECT_TRUE(p.contains("RELATORIO DE TESTE"));
  // A sum over no rows prints as zero through its mask and is not left blank.
  EXPECT_TRUE(p.contains("0,00"));
  // No row means that no group ever starts, so there is no footer to print.
  EXPECT_FALSE(p.contains("TOTAL DO GRUPO"));
  EXPECT_TRUE(p.contains("Página 1 de 1"));
}

TEST(Relatorio, PreviewGoesToTheInstalledHandlerWithPreparedPages) {
  auto ds = Dados({{1, "VW", "A", 1}});
  TRelatorioTeste t(ds.get());
  // Starts at -1 so that a handler that was not called differs from a report with no pages.
  int paginas = -1;
  {
    // The handler runs in place of a window. It finds one page although the test never calls
    // Prepare, so Preview prepares before handing the report over.
    TRLPreviewScope scope([&](TRLReport& r) { paginas = r.Pages().Count(); });
    t.rel.Preview();
  }
  EXPECT_EQ(paginas, 1);
  EXPECT_EQ(TRLPreview::PdfFilterName(), "Documento PDF");
}

// The preview's PDF export says where the file went, or why it could not be written.
TEST(Relatorio, PdfExportOfThePreviewConfirmsTheFileItWrote) {
  auto ds = Dados({{1, "VW", "A", 1}});
  TRelatorioTeste t(ds.get());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Captures the message texts, so no dialog waits for a click and the wording can be checked.
  TScriptedDialogsScope dialogos;
  // The name comes without an extension; the export adds ".pdf" and returns the name it really
  // used.
  const QString nome = TRLPreview::ExportaPdf(t.rel, dir.filePath("livro"));
  EXPECT_EQ(nome, dir.filePath("livro.pdf"));
  EXPECT_TRUE(QFile::exists(nome));
  EXPECT_EQ(dialogos->Texts(), QStringList{"Arquivo " + nome + " gravado com sucesso!"});
  // Drops the success message, so the count below covers the second export alone.
  dialogos->Clear();
  // A failure here comes back as an empty name plus one message, not as an exception.
  EXPECT_TRUE(TRLPreview::ExportaPdf(t.rel, "/nonexistent-folder/x.PDF").isEmpty());
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_FALSE(dialogos->Texts()[0].contains("gravado com sucesso"));
}

TEST(Relatorio, PdfToAFolderThatCannotBeWrittenRaisesAndLeavesNoFile) {
  auto ds = Dados({{1, "VW", "A", 1}});
  TRelatorioTeste t(ds.get());
  // Called directly, saving raises the error and leaves it to the caller to report.
  EXPECT_THROW(t.rel.SaveToPdf("/nonexistent-folder/x.pdf"), EInOutError);
}

TEST(Relatorio, PrintingGoesToThePrinterPageByPageInTheReportsOrientation) {
  if (!PdfToTextDisponivel()) GTEST_SKIP() << "pdftotext not installed";
  auto ds = Dados(MuitasLinhas());
  TRelatorioTeste t(ds.get());
  // Set before the pages are laid out, since it changes how many lines fit on each.
  t.rel.SetOrientation(poLandscape);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Printing into a PDF file needs no real printer and lets the pages be read back as text.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("impresso.pdf"));
  t.rel.PrintTo(printer);
  // The printer was not told about landscape here; PrintTo takes it from the report.
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  const QStringList paginas = PaginasDoPdf(dir.filePath("impresso.pdf"));
  ASSERT_EQ(paginas.size(), t.rel.Pages().Count());
  EXPECT_GT(paginas.size(), 1);  // fewer lines fit on a landscape page, still more than one page
  for (int i = 0; i < paginas.size(); ++i)
    EXPECT_TRUE(
        LinhasSimples(paginas[i]).join('\n').contains(QString("Página %1 de %2").arg(i + 1).arg(paginas.size())));
}
