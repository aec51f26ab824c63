// The ";"-separated export of the goods received without ST.
#include <QFile>
#include <QPushButton>
#include <QStringDecoder>

#include "tests/taxswitch/RelatorioTeste.h"

namespace {
// Clicks the export button of the options form and compares the CSV it leaves on disk with the
// expected text. A test writes the source lists with GravaArquivos, opens the form for the goods
// list, points sPbPasta at the target folder and clicks; file and message box are there as soon as
// the click returns. Files are decoded as windows-1252 so accented texts compare correctly, and a
// missing file reads as empty.
QString LeArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  QStringDecoder decodificador("windows-1252");
  return decodificador.decode(f.readAll());
}
}  // namespace

using RelatorioExporta = RelatorioTeste;

TEST_F(RelatorioExporta, WritesTheListInInternalCodeOrderExactly) {
  GravaArquivos(ItensPadrao());
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoMercSemST);
  f.sPbPasta = pasta.path();
  f.btnExportaExcel->click();
  // The 1 and 2 at the end are the session's company and dealership.
  const QString caminho = pasta.filePath("EstoqueSemST12.csv");
  ASSERT_TRUE(QFile::exists(caminho));
  const QString b(15, ' ');
  // Values have a decimal comma and no thousands point, so 1234.56 at 17% gives 1234,56 and
  // 209,88. Each item line ends with a separator, and the one description containing ";" is put in
  // quotes.
  const QString esperado =
      "Empresa : ;AUTO PECAS SUL LTDA;" + b + ";CNPJ: ;12345678000190\n" +  //
      b + "ESTOQUE EM : 31/03/2020\n" +                                     //
      b +
      " Mercadorias Recebidas SEM a Retenção do ICMS por Substituição Tributária\n"
      "Descrição Mercadoria ;NCM;Valor da Mercadoria;Base de Cálculo;Alíquota Interna Aplicável;Valor Imposto "
      "Devido\n"
      "FILTRO COMBUSTIVEL;8421.29.90;12,00;1234,56;17,00;209,88;\n"
      "FILTRO DE OLEO;8421.23.00;25,50;200,00;17,00;34,00;\n"
      "FILTRO DE AR;8421.31.00;40,00;1000,00;17,00;170,00;\n"
      "\"OLEO 5W30; SINTETICO\";2710.19.32;1500,00;0,00;7,00;0,00;\n";
  EXPECT_EQ(LeArquivo(caminho), esperado);
  // Single-byte code page: "ç" is one byte.
  QFile bruto(caminho);
  ASSERT_TRUE(bruto.open(QIODevice::ReadOnly));
  // In UTF-8 each of these letters would take two bytes and the search would fail. The escape \xE3
  // ends at the "o" because that is no hexadecimal digit.
  EXPECT_TRUE(bruto.readAll().contains("Reten\xE7\xE3o"));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Arquivo EstoqueSemST12.csv foi gerado com sucesso! ");
  EXPECT_EQ(dialogos->LastCall().Type, mtInformation);
  // The form stays open after an export.
  ProcessaExclusoes();
  // Pending deletions have just been run, so a form that had scheduled its own closing would
  // already be null here.
  EXPECT_FALSE(form.isNull());
}

TEST_F(RelatorioExporta, DescriptionsWithQuotesAreQuotedAndDoubled) {
  std::vector<TItemTeste> itens = ItensPadrao();
  itens[0].Descricao = "TUBO 3/4\" \"REFORCADO\"";
  GravaArquivos(itens);
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoMercSemST);
  f.sPbPasta = pasta.path();
  f.btnExportaExcel->click();
  const QString texto = LeArquivo(pasta.filePath("EstoqueSemST12.csv"));
  // The quote after 3/4 is doubled, as are both around REFORCADO, and then the whole field is
  // enclosed in one more pair.
  EXPECT_TRUE(texto.contains("\n\"TUBO 3/4\"\" \"\"REFORCADO\"\"\";8421.23.00;25,50;200,00;17,00;34,00;\n"))
      << texto.toStdString();
  EXPECT_TRUE(texto.contains("\nFILTRO DE AR;8421.31.00;"));
}

TEST_F(RelatorioExporta, ExportingAgainOverwritesAndTheDateOnlyChangesTheHeader) {
  GravaArquivos(ItensPadrao());
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoMercSemST);
  f.sPbPasta = pasta.path();
  f.btnExportaExcel->click();
  const QString caminho = pasta.filePath("EstoqueSemST12.csv");
  const QString primeiro = LeArquivo(caminho);
  f.dpDataInventario->SetText("30/06/2021");
  f.btnExportaExcel->click();
  const QString segundo = LeArquivo(caminho);
  // An export that appended to the file would double the number of lines.
  EXPECT_EQ(segundo.count('\n'), primeiro.count('\n'));
  EXPECT_TRUE(segundo.contains("ESTOQUE EM : 30/06/2021\n"));
  // Sections 0 and 1 are the company line and the date line; everything from section 2 on must be
  // unchanged.
  EXPECT_EQ(segundo.section('\n', 2), primeiro.section('\n', 2));
  EXPECT_EQ(dialogos->CallCount(), 2);
}

TEST_F(RelatorioExporta, NameCarriesTheSessionCompanyAndDealership) {
  apl->SetEmpresa(3);
  apl->SetRevenda(14);
  // Company 3 and dealership 14 are joined without a separator.
  EXPECT_EQ(TfrmSRelInventarioItens::NomeArquivoCSV(), "EstoqueSemST314.csv");
}

TEST_F(RelatorioExporta, EmptyListWritesNothing) {
  GravaArquivos({});
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoMercSemST);
  f.sPbPasta = pasta.path();
  f.btnExportaExcel->click();
  // The list is tested before the file is created, so no file holding just headings is left
  // behind.
  EXPECT_FALSE(QFile::exists(pasta.filePath("EstoqueSemST12.csv")));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Nenhum registro foi encontrado para as opções informadas.");
}

TEST_F(RelatorioExporta, WithoutTheDealershipRowLineOneHasEmptyNameAndCNPJ) {
  GravaArquivos(ItensPadrao());
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoMercSemST, "5", "5");
  f.sPbPasta = pasta.path();
  f.btnExportaExcel->click();
  // Without a dealership row the export still runs; name and CNPJ are left empty and the
  // separators keep their places.
  EXPECT_EQ(LeArquivo(pasta.filePath("EstoqueSemST12.csv")).section('\n', 0, 0),
            "Empresa : ;;" + QString(15, ' ') + ";CNPJ: ;");
}

TEST_F(RelatorioExporta, AFolderThatCannotBeWrittenGivesAnErrorBox) {
  GravaArquivos(ItensPadrao());
  auto& f = AbreOpcoes(TfrmSRelInventarioItens::TipoMercSemST);
  // The folder does not exist and is not created; the failure must end in one error box that names
  // the file.
  f.sPbPasta = pasta.filePath("nao-existe");
  f.btnExportaExcel->click();
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_TRUE(dialogos->LastCall().Text.contains("EstoqueSemST12.csv"));
}
