// The grid, chart and report-page services: the printed page header, the switch between value,
// quantity and percentage series, the stock-age colours, the sort column of a grid and the
// legend window; the chart and the grid rows rendered to PDF and read back with pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "controls/DataSource.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBChartView.h"
#include "controls/cxGridDBTableView.h"
#include "controls/cxGridDataController.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace graficos_funcoes_test {

// Tests the chart, grid and report services of the general-functions module, which are called here
// without creating the module. Tests that need a chart share the GraficoTeste fixture, where one
// two-row dataset feeds a table view and a chart view, each in its own level of the same grid.
// They switch series or levels and then look at the Qt chart itself, or print to PDF and search
// the text that pdftotext extracts. The remaining tests build their own small grid, panel or
// report link and check margins, colours, sort column, legend window and group expansion.
TEST(PadraoRelatorio, MargemECabecalhoPorFiltros) {
  struct Caso {
    QString f4, f5;
    int margem;
    int linhasEsquerda;
    int linhasCentro;
  };
  // Five left lines are the minimum, and each filled optional filter adds one, so both give 7. The
  // margin follows the last filled one: 28000 for the fourth alone, 31000 once the fifth is
  // present, with or without the fourth. The centre has two lines fewer than the left in each
  // case.
  const Caso casos[] = {
      {"", "", 25000, 5, 3},
      {"F4", "", 28000, 6, 4},
      {"", "F5", 31000, 6, 4},
      {"F4", "F5", 31000, 7, 5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(QString(c.f4 + "|" + c.f5).toStdString());
    TdxGridReportLink link;
    // The link starts with an old title and stray lines, so the call must replace what it finds
    // and not append to it.
    link.ReportTitle = "antigo";
    link.PageHeader.Left << "sobra";
    link.PageFooter.Right << "sobra";
    TdmFuncoesGerais::PadraoRelatorio(link, "Estoque de peças", "JOAO", "1 - Matriz", "2 - Filial", "Filtro 1",
                                      "Filtro 2", "Filtro 3", c.f4, c.f5);
    EXPECT_EQ(link.TopMargin, c.margem);
    EXPECT_TRUE(link.ReportTitle.isEmpty());
    ASSERT_EQ(link.PageHeader.Left.size(), c.linhasEsquerda);
    EXPECT_EQ(link.PageHeader.Left[0], "Empresa: 1 - Matriz");
    EXPECT_EQ(link.PageHeader.Left[1], "Revenda: 2 - Filial");
    EXPECT_EQ(link.PageHeader.Left[4], "Filtro 3");
    // The last left line is the fifth filter if given, otherwise the fourth, otherwise the third.
    EXPECT_EQ(link.PageHeader.Left.last(), c.f5.isEmpty() ? (c.f4.isEmpty() ? "Filtro 3" : c.f4) : c.f5);
    ASSERT_EQ(link.PageHeader.Center.size(), c.linhasCentro);
    EXPECT_EQ(link.PageHeader.Center.last(), "Estoque de peças");
    // Blank lines push the title down to the last centre line.
    for (int i = 0; i + 1 < link.PageHeader.Center.size(); ++i) EXPECT_TRUE(link.PageHeader.Center[i].isEmpty());
    ASSERT_EQ(link.PageHeader.Right.size(), 2);
    EXPECT_EQ(link.PageHeader.Right[0], "Página: [Página #]");
    // Only the label is compared, because a date would change with the day of the run.
    EXPECT_TRUE(link.PageHeader.Right[1].startsWith("  Data: "));
    EXPECT_EQ(link.PageFooter.Right, QStringList{"JOAO"});
  }
}

class GraficoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    cds.FieldDefs().Add("MES", ftString, 10);
    cds.FieldDefs().Add("QTD", ftInteger);
    cds.FieldDefs().Add("VLR", ftFloat);
    cds.CreateDataSet();
    const struct {
      const char* mes;
      int qtd;
      double vlr;
    } linhas[] = {{"Janeiro", 3, 1500.25}, {"Fevereiro", 5, 2750.5}};
    for (const auto& l : linhas) {
      cds.Append();
      cds.FieldByName("MES")->SetAsString(l.mes);
      cds.FieldByName("QTD")->SetAsInteger(l.qtd);
      cds.FieldByName("VLR")->SetAsFloat(l.vlr);
      cds.Post();
    }
    // Makes the appended rows the dataset's base data, with no pending changes left in its log.
    cds.MergeChangeLog();
    // Posting leaves the cursor on the last row added. The tests rely on starting at row 1.
    cds.First();
    fonte.SetDataSet(&cds);

    tabela = grade.CreateView("cxgrdbtblvwEstoque");
    for (const char* f : {"MES", "QTD", "VLR"}) {
      TcxGridDBColumn* c = tabela->CreateColumn();
      c->FieldName = f;
      c->Caption = QString("Col_") + f;
    }
    tabela->SetDataSource(&fonte);

    grafico = new TcxGridDBChartView("cxgrdbchrtvwEstoque", &grade);
    grafico->DataSource = &fonte;
    grafico->CategoryFieldName = "MES";
    // The end of the name, "_QTD" or "_VLR", is what the series are later chosen by, so it matters
    // more than the caption. The order of creation makes quantity Series(0) and value Series(1).
    grafico->CreateSeries("serQtd_QTD", "QTD", "Quantidade");
    grafico->CreateSeries("serVal_VLR", "VLR", "Valor");
    // The link is set from both sides: the level knows its view here, and the view knows its level
    // on the next line.
    nivelGrafico.ChartView = grafico;
    grafico->Level = &nivelGrafico;
    nivelTabela.TableView = tabela;
  }
  // Detaches the view before the members are destroyed.
  void TearDown() override { tabela->SetDataSource(nullptr); }

  // Reads the captions actually drawn and not the Visible flags. An empty chart, or one whose
  // first series is not a bar series, gives an empty list, since value(0) is then null or the cast
  // fails.
  QStringList Conjuntos() const {
    QStringList r;
    auto* barras = qobject_cast<QBarSeries*>(grafico->chart()->series().value(0));
    if (!barras) return r;
    for (QBarSet* s : barras->barSets()) r << s->label();
    return r;
  }

  // The order of the members matters: destruction runs backwards, so the levels go before the grid
  // they point to, and the dataset outlives both the data source and the grid.
  TClientDataSet cds;
  TDataSource fonte;
  TcxDBGridQel grade;
  TcxGridDBTableView* tabela = nullptr;
  TcxGridDBChartView* grafico = nullptr;
  TcxGridLevel nivelTabela{&grade, "cxgrdlvlEstoque"};
  TcxGridLevel nivelGrafico{&grade, "cxgrdlvlGrafico"};
};

TEST_F(GraficoTeste, ConfiguraGraficoEscolheAsSeries) {
  struct Caso {
    int item;
    bool qtd, vlr;
  };
  // Item 3 shows everything; 2 (no "_PER" series) hides both; 7 leaves them as they were.
  const Caso casos[] = {{1, true, false}, {0, false, true}, {3, true, true}, {2, false, false}, {7, false, false}};
  // The cases run on one chart without a reset, so their order counts. Item 7 expects both series
  // hidden only because item 2 has just hidden them; after item 3 it would have to expect both
  // shown.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.item);
    // Hidden again each time, so that the call itself must show the level and make it active.
    nivelGrafico.Visible = false;
    TdmFuncoesGerais::ConfiguraGrafico(&nivelGrafico, c.item);
    EXPECT_TRUE(nivelGrafico.Visible);
    EXPECT_EQ(grade.ActiveLevel, &nivelGrafico);
    EXPECT_EQ(grafico->Series(0)->Visible, c.qtd);
    EXPECT_EQ(grafico->Series(1)->Visible, c.vlr);
    QStringList esperado;
    if (c.qtd) esperado << "Quantidade";
    if (c.vlr) esperado << "Valor";
    EXPECT_EQ(Conjuntos(), esperado);
  }
  // The drawn quantities are the dataset's, and the dataset keeps its row.
  cds.Next();
  // The cursor stands on row 2 when the chart is redrawn. Both quantities, 3 and 5, must still be
  // drawn, and the cursor must be back on row 2 afterwards.
  TdmFuncoesGerais::ConfiguraGrafico(&nivelGrafico, 1);
  auto* barras = qobject_cast<QBarSeries*>(grafico->chart()->series().value(0));
  ASSERT_NE(barras, nullptr);
  ASSERT_EQ(barras->barSets().size(), 1);
  EXPECT_EQ(barras->barSets()[0]->at(0), 3);
  EXPECT_EQ(barras->barSets()[0]->at(1), 5);
  EXPECT_EQ(cds.RecNo(), 2);
}

TEST_F(GraficoTeste, TipoGraficoPorIndice) {
  // The index counts only among the series with the given suffix: "_VLR" with 0 shows Series(1)
  // and hides Series(0).
  TdmFuncoesGerais::TipoGrafico("_VLR", 0, grafico);
  EXPECT_FALSE(grafico->Series(0)->Visible);
  EXPECT_TRUE(grafico->Series(1)->Visible);
  TdmFuncoesGerais::TipoGrafico("_VLR", 5, grafico);  // no such series: nothing changes
  TdmFuncoesGerais::TipoGrafico("_QTD", 0, grafico);
  EXPECT_TRUE(grafico->Series(0)->Visible);
}

TEST_F(GraficoTeste, PadraoGraficoQel) {
  grade.SetarPadraoGraficoQel(grafico);
  EXPECT_EQ(grafico->LegendPosition, cppNone);
  EXPECT_EQ(grafico->ToolBoxBorder, tbNone);
  EXPECT_TRUE(grafico->ToolBoxCustomizeButton);
  EXPECT_TRUE(grafico->ToolBoxDiagramSelector);
  EXPECT_EQ(grade.RootLevelDetailTabsPosition, dtpTop);
  // The legend setting belongs to the view; the Qt chart is inspected only after a refresh has
  // carried it over.
  grafico->Refresh();
  EXPECT_FALSE(grafico->chart()->legend()->isVisible());
}

// The "-" sends the text to standard output, and "-layout" keeps the placement of the page. If the
// program cannot start or takes over 30 seconds, the result is empty and the searches in it fail.
QString TextoPdfGraficos(const QString& arquivo) {
  QProcess p;
  p.start("pdftotext", {"-layout", arquivo, "-"});
  if (!p.waitForFinished(30000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(GraficoTeste, ImprimeGridGraficoEscalaEPdf) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TdxGridReportLink link(&grade);
  grafico->resize(600, 400);
  std::vector<TdxScaleMode> escalas;
  // Stands in for a preview window: each print calls it once, and it notes the scale in force and
  // saves the page. The push comes first, so the size gives the file number, p1.pdf and then
  // p2.pdf.
  link.OnPreview = [&](TdxGridReportLink& l) {
    escalas.push_back(l.ScaleMode);
    ASSERT_TRUE(l.ExportaPDF(dir.filePath(QString("p%1.pdf").arg(escalas.size()))));
  };
  // The chart is shown: natural size in the preview.
  TdmFuncoesGerais::ConfiguraGrafico(&nivelGrafico, 3);
  TdmFuncoesGerais::ImprimeGridGrafico(link, &nivelGrafico, "Vendas por mês", "MARIA", "1", "2", "Período: 01/2026",
                                       "", "", "", "");
  // The table is shown: fit to page.
  nivelTabela.MakeVisible();
  // The chart's level is passed again although the table is showing: what is visible in the grid
  // decides what gets printed, not the level given.
  TdmFuncoesGerais::ImprimeGridGrafico(link, &nivelGrafico, "Vendas por mês", "MARIA", "1", "2", "Período: 01/2026",
                                       "", "", "", "Filtro cinco");
  ASSERT_EQ(escalas.size(), 2u);
  EXPECT_EQ(escalas[0], smAdjust);
  EXPECT_EQ(escalas[1], smFit);
  EXPECT_EQ(link.ScaleMode, smFit);

  const QString grafico1 = TextoPdfGraficos(dir.filePath("p1.pdf"));
  EXPECT_TRUE(grafico1.contains("Vendas por mês")) << grafico1.toStdString();
  EXPECT_TRUE(grafico1.contains("Período: 01/2026"));
  // The page placeholder of the header must come out as a real number.
  EXPECT_TRUE(grafico1.contains("Página: 1"));
  EXPECT_TRUE(grafico1.contains("MARIA"));
  EXPECT_TRUE(grafico1.contains("Fevereiro"));  // a category of the chart axis

  const QString linhas = TextoPdfGraficos(dir.filePath("p2.pdf"));
  EXPECT_TRUE(linhas.contains("Filtro cinco")) << linhas.toStdString();
  EXPECT_TRUE(linhas.contains("Col_MES"));
  EXPECT_TRUE(linhas.contains("Janeiro"));
  EXPECT_TRUE(linhas.contains("Fevereiro"));

  // A file that cannot be written is refused.
  EXPECT_FALSE(link.ExportaPDF(dir.filePath("nao/existe/p.pdf")));
}

TEST(CorDiasEstoque, CoresPorFaixa) {
  const struct {
    // Each range is tested at both edges: black up to 15 days, gray to 30, teal to 60, blue to 90
    // and red from 91. A missing value counts as black.
    QVariant dias;
    TColor cor;
  } casos[] = {{15, clBlack}, {16, clGray}, {30, clGray}, {31, clTeal}, {60, clTeal},
               {61, clBlue},  {90, clBlue}, {91, clRed},  {QVariant(), clBlack}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dias.toString().toStdString());
    TcxGridTableDataCellViewInfo info;
    info.Valores = {QVariant("ABC123"), c.dias};
    TcxCanvas canvas;
    // A colour no case expects, so black has to be set by the call and cannot be just what was
    // there before.
    canvas.FontColor = clFuchsia;
    TdmFuncoesGerais::CorDiasEstoque(1, info, canvas);
    EXPECT_EQ(canvas.FontColor, c.cor);
  }
}

TEST(RetornarIndiceCxGridQel, UltimaColunaOrdenadaNaOrdemDasColunas) {
  TcxDBGridQel grade;
  TcxGridDBTableView* v = grade.CreateView("cxgrdbtblvwOrdem");
  for (const char* f : {"CODIGO", "NOME", "VALOR"}) v->CreateColumn()->FieldName = f;
  // Values the function does not return for a sorted grid, which makes an untouched argument
  // visible.
  QString ascDesc = "X";
  bool padrao = false;
  // No sorting column: empty, both as they came.
  EXPECT_EQ(TdmFuncoesGerais::RetornarIndiceCxGridQel(ascDesc, padrao, *v), "");
  EXPECT_EQ(ascDesc, "X");
  EXPECT_FALSE(padrao);

  // Sorted by VALOR first (descending), then CODIGO: VALOR comes later in column order.
  v->GetColumnByFieldName("VALOR")->SortIndex = 0;
  v->GetColumnByFieldName("VALOR")->SortOrder = soDescending;
  v->GetColumnByFieldName("CODIGO")->SortIndex = 1;
  v->GetColumnByFieldName("CODIGO")->SortOrder = soAscending;
  // VALOR wins by its place among the columns, not by its sort priority. "D" stands for its
  // descending order, and the flag becomes true once a sorting column is found.
  EXPECT_EQ(TdmFuncoesGerais::RetornarIndiceCxGridQel(ascDesc, padrao, *v), "VALOR");
  EXPECT_EQ(ascDesc, "D");
  EXPECT_TRUE(padrao);

  // Moving CODIGO to the end makes it decide.
  v->GetColumnByFieldName("CODIGO")->SetIndex(2);
  // CODIGO now stands after VALOR while its sort index is still 1, so position alone changed the
  // answer.
  EXPECT_EQ(TdmFuncoesGerais::RetornarIndiceCxGridQel(ascDesc, padrao, *v), "CODIGO");
  EXPECT_EQ(ascDesc, "A");
}

TEST(AbreFormLegenda, MostraOPainelEDevolveAoPai) {
  QWidget pai;
  pai.setObjectName("frmPai");
  auto* painel = new QLabel("Legenda", &pai);
  painel->setObjectName("pnlLegenda");
  painel->setGeometry(10, 20, 200, 80);
  QString legenda;
  QSize tamanho;
  QPoint posicao;
  // Queued before the call below, which does not return until the legend window closes. The zero
  // timer therefore fires inside that window's event loop, the only time the window can be
  // inspected.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "frmLegenda" || !w->isVisible()) continue;
      legenda = w->windowTitle();
      tamanho = w->size();
      posicao = painel->pos();
      EXPECT_EQ(painel->parentWidget(), w);
      EXPECT_TRUE(painel->isVisible());
      // Ends the wait, so that AbreFormLegenda can return.
      w->close();
    }
  });
  TdmFuncoesGerais::AbreFormLegenda("Legenda do estoque", painel);
  EXPECT_EQ(legenda, "Legenda do estoque");
  // The panel is 200 by 80; one pixel on each side makes 202 by 82 and puts the panel at (1, 1).
  EXPECT_EQ(tamanho, QSize(202, 82));
  EXPECT_EQ(posicao, QPoint(1, 1));
  EXPECT_EQ(painel->parentWidget(), &pai);
  EXPECT_TRUE(painel->isHidden());
}

TEST(AgrupaExpandeGrid, OBotaoPeloNomeExpandeOuAgrupaTodosOsGrupos) {
  TClientDataSet cds;
  cds.FieldDefs().Add("SECAO", ftString, 10);
  cds.FieldDefs().Add("ITEM", ftInteger);
  cds.CreateDataSet();
  for (int i = 1; i <= 6; ++i) {
    cds.Append();
    // The remainder spreads six items over S0, S1 and S2, which gives three groups of two.
    cds.FieldByName("SECAO")->SetAsString(QStringLiteral("S%1").arg(i % 3));
    cds.FieldByName("ITEM")->SetAsInteger(i);
    cds.Post();
  }
  TDataSource ds;
  ds.SetDataSet(&cds);
  TcxDBGridQel grade;
  TcxGridDBTableView* v = grade.CreateView("tvItens");
  v->SetDataSource(&ds);
  for (const char* campo : {"SECAO", "ITEM"}) v->CreateColumn()->FieldName = campo;
  v->GetColumnByFieldName("SECAO")->GroupIndex = 0;
  v->Changed();
  TcxGridDataController* dc = v->DataController();
  ASSERT_EQ(dc->GroupCount(), 3);

  struct Caso {
    const char* botao;
    std::vector<bool> esperado;  // from the first group expanded, the others collapsed
    int linhas;
  };
  // Visible rows are the 3 group rows plus 2 for each open group: 9 with all open, 3 with none and
  // 5 with just the first. The button's name must match exactly, since the upper-case spelling
  // changes nothing.
  const Caso casos[] = {
      {"spdExpande", {true, true, true}, 9},
      {"spdAgrupa", {false, false, false}, 3},
      {"spdImprime", {true, false, false}, 5},
      {"SPDEXPANDE", {true, false, false}, 5},
      {"", {true, false, false}, 5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.botao);
    // Each case starts with only the first group open, a state that differs from both full
    // expansion and full collapse, so a call without effect can be told apart.
    dc->FullCollapse();
    dc->ChangeExpanding(0, true);
    QToolButton botao;
    botao.setObjectName(c.botao);
    TdmFuncoesGerais::AgrupaExpandeGrid(&botao, v);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(dc->GetExpanded(g), c.esperado[size_t(g)]) << g;
    EXPECT_EQ(grade.TableView()->model()->rowCount(), c.linhas);
  }
  // No button or no view: nothing happens.
  dc->FullCollapse();
  TdmFuncoesGerais::AgrupaExpandeGrid(nullptr, v);
  QToolButton expande;
  expande.setObjectName("spdExpande");
  TdmFuncoesGerais::AgrupaExpandeGrid(&expande, nullptr);
  EXPECT_FALSE(dc->GetExpanded(0));
}

}  // namespace graficos_funcoes_test
