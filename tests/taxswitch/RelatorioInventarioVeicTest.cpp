// The vehicle inventory book rendered from a vehicles file of two dealerships: blocks on pages of
// their own with their headers, type and block totals of their own, the category summary of each
// block, and the options form's road from the work form's file to the preview and the PDF.
#include <QDir>
#include <QPushButton>

#include "controls/DatePicker.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/RLPreview.h"
#include "platform/report/RLReport.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/RelInventarioVeic.h"
#include "taxswitch/RelSInventarioVeic.h"
#include "tests/general/GeralClienteTeste.h"
#include "tests/platform/report/PdfTexto.h"
#include "vehicles/dmVeiculoCompartilhado.h"
#include "vehicles/dmVeiculoCompartilhadoServer.h"

namespace relatorio_inventario_veic_test {

// One row for GravaArquivo. Custo fills both VAL_CUSTO_VEICULO and VAL_CUSTO_CONTABIL. The rows of
// these tests keep NovoCusto equal to Custo minus ICMS, for example 50000 - 1200.50 = 48799.50.
// Nothing checks this, so new rows must be worked out by hand.
struct TVeiculoLivro {
  const char *Veiculo, *NovoUsado, *Categoria;
  int Empresa, Revenda;
  double Custo, ICMS, NovoCusto, Base;
  TDateTime DtaNota;  // 0: null
};

// Copy of one preview's output, so that tests can compare it after the report is gone. PaginasPdf
// stays empty when pdftotext is not installed.
struct TPreviewLivro {
  std::vector<QStringList> Paginas;
  QStringList PaginasPdf;
};

// Tests write the file with GravaArquivo, run the form with Visualiza and then read previews,
// which gains one entry for each report previewed.
class LivroVeiculos : public GeralClienteTeste {
 protected:
  // A skip or fatal failure in the base SetUp only returns from that function, so it is tested
  // again here before db is used.
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Only category 1 is registered. Category 7 of vehicle 103 gets no row here, which is how the
    // summary comes to print NÃO ENCONTRADA.
    for (const char* s : {
             "update or insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, CNPJ, INSC_ESTADUAL) values (1, 1, "
             "'VEICULOS MATRIZ LTDA', '12345678000190', '254.000.001') matching (EMPRESA, REVENDA)",
             "update or insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, CNPJ, INSC_ESTADUAL) values (1, 2, "
             "'VEICULOS FILIAL LTDA', '12345678000270', '254.000.002') matching (EMPRESA, REVENDA)",
             "insert into VEI_CATEGORIA_VEICULO (EMPRESA, CATEGORIA_VEICULO, DES_CATEGORIA_VEICULO) values (1, 1, "
             "'AUTOMOVEL')",
         })
      db->Exec(s);
    // Stands in for the preview window while the scope lives. The callback captures this and
    // copies the page texts out of the report.
    preview = std::make_unique<TRLPreviewScope>([this](TRLReport& r) {
      TPreviewLivro p;
      for (int i = 0; i < r.Pages().Count(); ++i) p.Paginas.push_back(r.Pages().PageTexts(i));
      if (PdfToTextDisponivel()) {
        // Each preview writes to this same name, so its text is extracted at once, before another
        // preview can replace the file.
        const QString pdf = pasta.filePath("livro.pdf");
        r.SaveToPdf(pdf);
        p.PaginasPdf = PaginasDoPdf(pdf);
      }
      previews.push_back(p);
    });
  }
  void TearDown() override {
    // The callback writes to previews, which is declared after preview and so destroyed before it.
    // Dropping the scope here keeps the callback from outliving what it uses.
    preview.reset();
    GeralClienteTeste::TearDown();
  }

  // Block 1/1 holds two new vehicles and a used one without entry date and with an unregistered
  // category; block 1/2 holds one used vehicle. Expected totals in the tests are sums of these
  // rows, so changing a value means recalculating them.
  static std::vector<TVeiculoLivro> Padrao() {
    return {{"101", "N", "1", 1, 1, 50000, 1200.50, 48799.50, 10000, EncodeDate(2021, 6, 10)},
            {"102", "N", "1", 1, 1, 40000, 800, 39200, 8000, EncodeDate(2021, 6, 11)},
            {"103", "U", "7", 1, 1, 20000, 100, 19900, 1000, 0},
            {"201", "U", "1", 1, 2, 30000, 300, 29700, 2000, EncodeDate(2021, 5, 2)}};
  }
  // The vehicles file of a run in the working folder.
  QString GravaArquivo(const std::vector<TVeiculoLivro>& linhas) {
    TClientDataSet cds;
    TArquivosApuracao::DefineCamposVeiculos(cds.FieldDefs());
    cds.CreateDataSet();
    for (const TVeiculoLivro& l : linhas) {
      cds.Append();
      cds.FieldByName("VEICULO")->SetAsString(l.Veiculo);
      cds.FieldByName("POSICAO_FISCAL")->SetAsString("87032100");
      // Descriptive fields derive from the vehicle code: 101 gives MODELO 101, note 5101, chassis
      // 9BW101 and ID101. A page can thus be tested for a given vehicle.
      cds.FieldByName("DES_MODELO")->SetAsString(QString("MODELO %1").arg(l.Veiculo));
      cds.FieldByName("VAL_CUSTO_VEICULO")->SetAsFloat(l.Custo);
      cds.FieldByName("VAL_CUSTO_CONTABIL")->SetAsFloat(l.Custo);
      cds.FieldByName("BASE_ICMS")->SetAsFloat(l.Base);
      cds.FieldByName("VALOR_ICMS")->SetAsFloat(l.ICMS);
      cds.FieldByName("VAL_CUSTO_CONTABIL_NOVO")->SetAsFloat(l.NovoCusto);
      cds.FieldByName("ULT_NOTA")->SetAsString(QString("5%1").arg(l.Veiculo));
      // Left unset, the field stays null. Storing 0 would instead be a real date, 30/12/1899, the
      // zero day of TDateTime.
      if (l.DtaNota) cds.FieldByName("DTA_NOTA")->SetAsDateTime(l.DtaNota);
      cds.FieldByName("QUEBRA_EMPRESA")->SetAsInteger(l.Empresa);
      cds.FieldByName("QUEBRA_REVENDA")->SetAsInteger(l.Revenda);
      cds.FieldByName("NOVO_USADO")->SetAsString(l.NovoUsado);
      cds.FieldByName("CATEGORIA_VEICULO")->SetAsString(l.Categoria);
      cds.FieldByName("CHASSI")->SetAsString(QString("9BW%1").arg(l.Veiculo));
      cds.FieldByName("IDENTIFICACAO")->SetAsString(QString("ID%1").arg(l.Veiculo));
      cds.FieldByName("DES_SITUACAO")->SetAsString("ESTOQUE");
      cds.Post();
    }
    const QString arquivo = QDir(pasta.path()).filePath(TArquivosApuracao::NomeDatasetVeiculos);
    cds.SaveToFile(arquivo, dfXMLUTF8);
    return arquivo;
  }
  // Opens the options form on the file, the way the work form does, and previews the book.
  void Visualiza(const QString& data = "30/06/2021") {
    QPointer<TfrmSRelInventarioVeic> form;
    // Registered before the form opens, because the opening call below is where the modal form
    // runs. The handler previews, then cancels so that the call can return.
    AoAbrirModal<TfrmSRelInventarioVeic>([data](TfrmSRelInventarioVeic* f) {
      f->dpDataInventario->SetText(data);
      f->btnVisualizar->click();
      f->btnCancelar->click();
    });
    // The date passed here differs from the one the handler types, so 30/06/2021 in the heading
    // shows that the form's own field is used.
    AbreRelInventarioVeic(form, EncodeDate(2021, 7, 1), pasta.path());
    EXPECT_TRUE(form.isNull()) << "forgotten after it closed";
  }
  // Compares whole texts, case included, not substrings: "1" does not match "101", and "NOVOS"
  // does not match "Total Novos".
  static bool Tem(const QStringList& textos, const QString& t) { return textos.contains(t); }

  std::unique_ptr<TRLPreviewScope> preview;
  std::vector<TPreviewLivro> previews;
};

}  // namespace relatorio_inventario_veic_test

using relatorio_inventario_veic_test::LivroVeiculos;

TEST_F(LivroVeiculos, EachBlockPrintsOnItsOwnPagesWithItsOwnTotalsAndCategorySummary) {
  GravaArquivo(Padrao());
  Visualiza();
  EXPECT_EQ(dialogos->Texts(), QStringList{"Processo Encerrado"});
  ASSERT_EQ(previews.size(), 1u);
  const auto& p = previews[0].Paginas;
  // Two blocks, each with one listing page and one summary page. The assertion also guards the
  // indexing below.
  ASSERT_EQ(p.size(), 4u);
  // Block 1/1: header, types new then used with their own totals, the block's own total.
  const QStringList& b1 = p[0];
  EXPECT_TRUE(Tem(b1, QString::fromUtf8("LI V R O  R E G I S T R O  D E  I N V E N T Á R I O")));
  EXPECT_TRUE(Tem(b1, "1-VEICULOS MATRIZ LTDA"));
  EXPECT_TRUE(Tem(b1, "1-VEICULOS MATRIZ LTDA"));
  EXPECT_TRUE(Tem(b1, "12.345.678/0001-90"));
  EXPECT_TRUE(Tem(b1, "254.000.001"));
  EXPECT_TRUE(Tem(b1, "30/06/2021"));
  EXPECT_TRUE(Tem(b1, "1")) << "sheet 1";
  EXPECT_TRUE(Tem(b1, "NOVOS"));
  EXPECT_TRUE(Tem(b1, "USADOS"));
  // The eight-digit fiscal position 87032100 is printed padded with zeros to ten digits.
  EXPECT_TRUE(Tem(b1, "0087032100"));
  EXPECT_TRUE(Tem(b1, "10/06/2021"));
  EXPECT_TRUE(Tem(b1, "50.000,00"));
  EXPECT_TRUE(Tem(b1, "1.200,50"));
  EXPECT_TRUE(Tem(b1, "48.799,50"));
  EXPECT_TRUE(Tem(b1, "Total Novos"));
  // New vehicles 101 and 102: cost 50000 + 40000, ICMS 1200.50 + 800, new cost 48799.50 + 39200.
  EXPECT_TRUE(Tem(b1, "90.000,00"));
  EXPECT_TRUE(Tem(b1, "2.000,50"));
  EXPECT_TRUE(Tem(b1, "87.999,50"));
  EXPECT_TRUE(Tem(b1, "Quantidade Usados"));
  EXPECT_TRUE(Tem(b1, "Total Usados"));
  EXPECT_TRUE(Tem(b1, "19.900,00"));
  EXPECT_TRUE(Tem(b1, QString::fromUtf8("Total Inventário")));
  // The used vehicle 103 joins the new ones: 90000 + 20000 = 110000, 2000.50 + 100 = 2100.50 and
  // 87999.50 + 19900 = 107899.50.
  EXPECT_TRUE(Tem(b1, "110.000,00"));
  EXPECT_TRUE(Tem(b1, "2.100,50"));
  EXPECT_TRUE(Tem(b1, "107.899,50"));
  EXPECT_TRUE(Tem(b1, "3")) << "vehicles of the block";
  EXPECT_FALSE(Tem(b1, "30/12/1899")) << "an empty entry date prints blank";
  EXPECT_FALSE(Tem(b1, "MODELO 201"));
  // Its summary on a new page, under the same block's header.
  const QStringList& r1 = p[1];
  EXPECT_TRUE(Tem(r1, "R E S U M O"));
  EXPECT_TRUE(Tem(r1, "1-VEICULOS MATRIZ LTDA"));
  EXPECT_TRUE(Tem(r1, "2")) << "sheet 2 of the block";
  EXPECT_TRUE(Tem(r1, "AUTOMOVEL"));
  EXPECT_TRUE(Tem(r1, QString::fromUtf8("NÃO ENCONTRADA")));
  // Category codes are printed with two digits, 1 as 01 and 7 as 07.
  EXPECT_TRUE(Tem(r1, "01"));
  EXPECT_TRUE(Tem(r1, "07"));
  EXPECT_TRUE(Tem(r1, QString::fromUtf8("TOTAL INVENTÁRIO")));
  EXPECT_TRUE(Tem(r1, "2.100,50"));
  // Block 1/2 starts again at sheet 1 with its own header and totals that hold only its own.
  const QStringList& b2 = p[2];
  EXPECT_TRUE(Tem(b2, "2-VEICULOS FILIAL LTDA"));
  EXPECT_TRUE(Tem(b2, "12.345.678/0002-70"));
  EXPECT_TRUE(Tem(b2, "1")) << "sheet 1 again";
  EXPECT_FALSE(Tem(b2, "NOVOS"));
  EXPECT_TRUE(Tem(b2, "Total Usados"));
  EXPECT_TRUE(Tem(b2, "30.000,00"));
  EXPECT_TRUE(Tem(b2, "300,00"));
  EXPECT_TRUE(Tem(b2, "29.700,00"));
  // These would be the running sums over both blocks: 110000 + 30000 and 2100.50 + 300. Finding
  // them would mean the totals were not reset.
  EXPECT_FALSE(Tem(b2, "140.000,00")) << "the first block's values are not carried over";
  EXPECT_FALSE(Tem(b2, "2.400,50"));
  const QStringList& r2 = p[3];
  EXPECT_TRUE(Tem(r2, "R E S U M O"));
  EXPECT_TRUE(Tem(r2, "2-VEICULOS FILIAL LTDA"));
  EXPECT_TRUE(Tem(r2, "AUTOMOVEL"));
  EXPECT_FALSE(Tem(r2, QString::fromUtf8("NÃO ENCONTRADA")));
  EXPECT_TRUE(Tem(r2, "300,00"));
  EXPECT_FALSE(Tem(r2, "2.100,50"));

  // The PDF carries the same blocks, category summaries and totals.
  if (!PdfToTextDisponivel()) GTEST_SKIP() << "pdftotext not installed";
  const QStringList& pdf = previews[0].PaginasPdf;
  ASSERT_EQ(pdf.size(), 4);
  EXPECT_TRUE(pdf[0].contains("VEICULOS MATRIZ LTDA"));
  EXPECT_TRUE(pdf[0].contains("MODELO 101"));
  EXPECT_TRUE(pdf[0].contains("107.899,50"));
  // The heading is spaced out letter by letter, so blanks are removed before comparing.
  EXPECT_TRUE(QString(pdf[1]).remove(QChar(' ')).contains("RESUMO"));
  EXPECT_TRUE(pdf[1].contains(QString::fromUtf8("NÃO ENCONTRADA")));
  EXPECT_TRUE(pdf[2].contains("VEICULOS FILIAL LTDA"));
  EXPECT_TRUE(pdf[2].contains("29.700,00"));
  EXPECT_TRUE(pdf[3].contains("AUTOMOVEL"));
}

TEST_F(LivroVeiculos, PreviewingTwiceGivesTwoIdenticalBooks) {
  GravaArquivo(Padrao());
  // Creates the form directly instead of through AbreRelInventarioVeic, so the test has to load
  // and sort the dataset itself.
  TfrmSRelInventarioVeic* f = new TfrmSRelInventarioVeic;
  f->cds5->LoadFromFile(QDir(pasta.path()).filePath(TArquivosApuracao::NomeDatasetVeiculos));
  // Puts the rows of a block next to each other and, within it, those of a type, with N ahead of
  // U.
  f->cds5->SetIndexFieldNames("QUEBRA_EMPRESA;QUEBRA_REVENDA;NOVO_USADO;VEICULO");
  f->dpDataInventario->SetText("01/01/2022");
  f->VisualizaInventario();
  f->VisualizaInventario();
  ASSERT_EQ(previews.size(), 2u);
  // Equal pages, sheet numbers and totals included, show that the first run leaves nothing behind
  // in the form or dataset.
  EXPECT_EQ(previews[0].Paginas, previews[1].Paginas);
  EXPECT_TRUE(Tem(previews[0].Paginas[0], "01/01/2022")) << "the date only changes the heading";
  delete f;
}

TEST_F(LivroVeiculos, ABlockOfUsedVehiclesOnlyPrintsOneTypeGroup) {
  GravaArquivo({{"301", "U", "1", 1, 2, 10000, 50, 9950, 500, EncodeDate(2021, 1, 5)},
                {"302", "U", "1", 1, 2, 11000, 60, 10940, 600, EncodeDate(2021, 1, 6)}});
  Visualiza();
  ASSERT_EQ(previews.size(), 1u);
  const auto& p = previews[0].Paginas;
  // A single block gives one listing page and one summary page.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(Tem(p[0], "USADOS"));
  EXPECT_FALSE(Tem(p[0], "NOVOS"));
  EXPECT_FALSE(Tem(p[0], "Total Novos"));
  EXPECT_TRUE(Tem(p[0], "Total Usados"));
  // 10000 + 11000 for the cost and, below, 50 + 60 for the ICMS.
  EXPECT_TRUE(Tem(p[0], "21.000,00"));
  EXPECT_TRUE(Tem(p[0], "110,00"));
  EXPECT_TRUE(Tem(p[1], "AUTOMOVEL"));
}

TEST_F(LivroVeiculos, ReportHandsTheConnectionToTheSharedVehicleModule) {
  TdmVeiculoCompartilhado veiculos;
  EXPECT_TRUE(veiculos.Servidor()->sPvBancoDados.isEmpty());
  // Constructing the report is enough to fill in the shared module's server; no preview is needed.
  // The module must exist first, so that its empty state can be seen beforehand.
  TfrmRelInventarioVeic rel;
  EXPECT_EQ(veiculos.Servidor()->sPvBancoDados, "INTERBASE");
  EXPECT_EQ(veiculos.Servidor()->Conexao, dmConexao->SQLConnection);
}

TEST_F(LivroVeiculos, WithoutTheFileTheWorkFormIsTold) {
  QPointer<TfrmSRelInventarioVeic> form;
  // No file was written and no modal handler registered: the call is expected to give the message
  // and return without leaving a form or producing a preview.
  AbreRelInventarioVeic(form, EncodeDate(2021, 7, 1), pasta.path());
  EXPECT_EQ(dialogos->Texts(),
            QStringList{QString::fromUtf8("Arquivo Apur_ICMSVeic.XML não foi encontrado, Não será possível gerar o "
                                          "Inventário sem antes refazer o processo de cálculo!")});
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(previews.empty());
}
