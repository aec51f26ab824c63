// The DANFE module through TDanfe: the block's layout, notes of 1 and 990 items saved as PDF and
// read back (text with pdftotext, the barcode with zbarimg on a page rendered by pdftoppm),
// printing without a printer, a missing module reported, Base64 in 76-column lines.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstddef>

#include "nfe/ImprimeDanfe.h"
#include "nfe/NFeSerializer.h"
#include "platform/libs/QuarnKovoNfeDanfe/DanfeParam.h"
#include "tests/nfe_model/NotaAjusteTeste.h"
#include "tests/platform/report/PdfTexto.h"

namespace {

// 44 digits, used for the note's Id, its protocol and the expected file names. It repeats the
// CNPJ, model 55 and number 1234 written in NotaXml, so these have to be changed together.
const QString kChave = QStringLiteral("35261212345678000195550010000012341000012348");

// An authorised note (nfeProc) with n items of 2 units at 10.50 each.
QString NotaXml(int n) {
  // Each item is worth 2 x 10.50 = 21.00, with ICMS of 18% = 3.78. The number in the code is
  // padded to four digits, as in PECA-0001, because the tests count codes with a four-digit
  // pattern. Only the first item gets the long extra text, whose last word shows whether the
  // wrapping lost anything.
  QString det;
  for (int i = 1; i <= n; ++i) {
    det += QStringLiteral(
               "<det nItem=\"%1\"><prod><cProd>PECA-%2</cProd><cEAN>SEM GTIN</cEAN><xProd>PARAFUSO %2 AÇO</xProd>"
               "<NCM>73181500</NCM><CFOP>5927</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>10.5000000000</vUnCom>"
               "<vProd>21.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
               "<vUnTrib>10.5000000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig>"
               "<CST>00</CST><modBC>3</modBC><vBC>21.00</vBC><pICMS>18.00</pICMS><vICMS>3.78</vICMS></ICMS00>"
               "</ICMS></imposto>%3</det>")
               .arg(i)
               .arg(i, 4, 10, QChar('0'))
               .arg(i == 1 ? QStringLiteral("<infAdProd>APLICACAO NO MOTOR DIANTEIRO DOS MODELOS DA LINHA PESADA, "
                                            "TORQUE DE APERTO CONFORME O MANUAL DE SERVICO FIM-DESCRICAO</infAdProd>")
                           : QString());
  }
  // No item has a discount, freight or tax on top, so one total serves as ICMS base, products,
  // note and invoice value. For 990 items it is 20790.00, and the ICMS is 3742.20.
  const QString total = QString::number(21.0 * n, 'f', 2);
  const QString icms = QString::number(3.78 * n, 'f', 2);
  // The arguments go in with a single arg call, which replaces all the markers in one pass, so
  // text inside det is not searched for markers again.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
             "versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\" versao=\"4.00\"><ide><cUF>35</cUF><natOp>AJUSTE DE ESTOQUE"
             "</natOp><mod>55</mod><serie>1</serie><nNF>1234</nNF><dhEmi>2026-12-17T10:00:00-03:00</dhEmi>"
             "<tpNF>1</tpNF><tpAmb>2</tpAmb><tpEmis>1</tpEmis></ide><emit><CNPJ>12345678000195</CNPJ>"
             "<xNome>CONCESSIONÁRIA TESTE LTDA</xNome><enderEmit><xLgr>AV BRASIL</xLgr><nro>100</nro>"
             "<xBairro>CENTRO</xBairro><xMun>SÃO PAULO</xMun><UF>SP</UF><CEP>01000000</CEP></enderEmit>"
             "<IE>111222333444</IE></emit><dest><CNPJ>12345678000195</CNPJ><xNome>CONCESSIONÁRIA TESTE LTDA</xNome>"
             "<enderDest><xLgr>AV BRASIL</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><xMun>SÃO PAULO</xMun>"
             "<UF>SP</UF><CEP>01000000</CEP></enderDest><IE>111222333444</IE></dest>%2"
             "<total><ICMSTot><vBC>%3</vBC><vICMS>%4</vICMS><vBCST>0.00</vBCST><vST>0.00</vST><vProd>%3</vProd>"
             "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vOutro>0.00</vOutro><vIPI>0.00</vIPI>"
             "<vNF>%3</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp>"
             "<cobr><fat><nFat>1234</nFat><vOrig>%3</vOrig><vLiq>%3</vLiq></fat><dup><nDup>001</nDup>"
             "<dVenc>2027-01-16</dVenc><vDup>%3</vDup></dup></cobr>"
             "<infAdic><infCpl>AJUSTE DO REGIME DE ICMS DAS PEÇAS EM ESTOQUE</infCpl></infAdic></infNFe></NFe>"
             "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>%1</chNFe>"
             "<dhRecbto>2026-12-17T10:00:05-03:00</dhRecbto><nProt>135260000012345</nProt><cStat>100</cStat>"
             "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>")
      .arg(kChave, det, total, icms);
}

// Looks the program up in the PATH, so a test can skip itself on a machine without the tool.
bool Ferramenta(const char* nome) { return !QStandardPaths::findExecutable(QString::fromLatin1(nome)).isEmpty(); }

// Returns the standard output only. A program that does not start or runs for over two minutes
// gives an empty text, and the exit code is not looked at, so callers must check the output or the
// file they expect.
QString Executa(const QString& programa, const QStringList& args) {
  QProcess p;
  p.start(programa, args);
  if (!p.waitForFinished(120000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

class DanfeTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test writes to a folder that
  // could not be created.
  void SetUp() override { ASSERT_TRUE(pasta.isValid()); }
  // A note ready to save or print, with the module name left at its default. The thousands
  // separator is switched on, so 20790.00 is expected as 20.790,00.
  TDanfe Danfe(int itens) {
    TDanfe d;
    d.NFe = NotaXml(itens);
    d.ChaveNfe = kChave;
    d.CasasDecimais = 2;
    d.ImprimeSeparadorMilhar = true;
    return d;
  }
  // GoogleTest builds a new fixture for each test, so every test starts with an empty folder,
  // which is deleted with its contents when the fixture goes.
  QTemporaryDir pasta;
};

}  // namespace

TEST(DanfeParamTest, BlocoTemOLayoutFixo) {
  // The expected numbers include the padding. The two texts take 256 bytes each, from 40 to 296
  // and from 296 to 552; three one-byte flags follow at 552 to 554, and one unused byte brings
  // LocalLogoImage to 556. A field that is added, moved or resized shifts the offsets after it.
  EXPECT_EQ(sizeof(TDanfeParam), 572u);
  const struct {
    size_t offset, esperado;
  } casos[] = {
      {offsetof(TDanfeParam, Cabecalho), 0},
      {offsetof(TDanfeParam, ImprimeDireto), 4},
      {offsetof(TDanfeParam, MarcaDagua), 8},
      {offsetof(TDanfeParam, ImpMarcaAguaReimpNF), 12},
      {offsetof(TDanfeParam, ImprimeSeparadorMilhar), 13},
      {offsetof(TDanfeParam, Logotipo), 16},
      {offsetof(TDanfeParam, ValorLiquido), 20},
      {offsetof(TDanfeParam, CasasDecimais), 24},
      {offsetof(TDanfeParam, NFe), 28},
      {offsetof(TDanfeParam, DataHora), 32},
      {offsetof(TDanfeParam, Usuario), 40},
      {offsetof(TDanfeParam, RegimeEspecialST), 296},
      {offsetof(TDanfeParam, Utiliza4DecimaisPecas), 552},
      {offsetof(TDanfeParam, ImpMarcaAguaCancelada), 553},
      {offsetof(TDanfeParam, IncluiICMSSTDestacNaDescrProd), 554},
      {offsetof(TDanfeParam, LocalLogoImage), 556},
      {offsetof(TDanfeParam, TextoEmMarcaDagua), 560},
  };
  for (const auto& c : casos) EXPECT_EQ(c.offset, c.esperado);
  EXPECT_EQ(sizeof(TDanfeParam::NFe), 4u);  // a 32-bit handle, not an address
  EXPECT_EQ(sizeof(TDanfeParam::LocalLogoImage), 4u);
}

TEST_F(DanfeTest, NotasDeUmE990ItensViramPdfLegivel) {
  if (!PdfToTextDisponivel()) GTEST_SKIP() << "pdftotext missing";
  const struct {
    int itens;
    QString total;
  } casos[] = {{1, QStringLiteral("21,00")}, {990, QStringLiteral("20.790,00")}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.itens);
    // The file name comes from the key, which is the same in both cases, so each case needs its
    // own folder.
    const QString sub = pasta.filePath(QString::number(c.itens));
    ASSERT_TRUE(QDir().mkpath(sub));
    TDanfe d = Danfe(c.itens);
    QString arquivo;
    ASSERT_TRUE(d.SalvaPDF(sub, arquivo)) << d.Erro().toStdString();
    EXPECT_EQ(arquivo, QDir(sub).filePath(kChave + "-nfe.pdf"));
    const QStringList paginas = PaginasDoPdf(arquivo);
    ASSERT_FALSE(paginas.isEmpty());
    const QString texto = paginas.join('\n');
    QString chaveFormatada;
    // The key is expected in eleven groups of four digits with a space between them, starting with
    // 3526 1212 3456.
    for (int i = 0; i < 44; i += 4) chaveFormatada += (i ? " " : "") + kChave.mid(i, 4);
    EXPECT_TRUE(texto.contains(chaveFormatada));
    EXPECT_TRUE(texto.contains(c.total));
    EXPECT_TRUE(texto.contains("135260000012345"));
    // An exact count finds items that were dropped at a page break as well as items printed twice.
    EXPECT_EQ(texto.count(QRegularExpression("PECA-\\d{4}")), c.itens);
    EXPECT_TRUE(texto.contains(QString("PECA-%1").arg(c.itens, 4, 10, QChar('0'))));
    EXPECT_TRUE(texto.contains("FIM-DESCRICAO"));  // a long description wraps, never cut
    const int n = static_cast<int>(paginas.size());
    if (c.itens == 1) {
      EXPECT_EQ(n, 1);
    } else {
      // A loose lower bound, so that small changes in row height do not break the test.
      EXPECT_GT(n, 10);
    }
    // Every page carries the header with its own number.
    for (int p = 0; p < n; ++p)
      EXPECT_TRUE(paginas[p].contains(QString("Folha %1/%2").arg(p + 1).arg(n))) << "page " << p + 1;
    // The additional data belong to the first page, and the second page of a long note must not
    // repeat the box.
    EXPECT_TRUE(paginas[0].contains("DADOS ADICIONAIS"));
    if (n > 1) {
      EXPECT_FALSE(paginas[1].contains("DADOS ADICIONAIS"));
    }
  }
}

TEST_F(DanfeTest, CodigoDeBarrasDaChaveLidoDaPagina) {
  if (!Ferramenta("pdftoppm") || !Ferramenta("zbarimg")) GTEST_SKIP() << "pdftoppm or zbarimg missing";
  TDanfe d = Danfe(3);
  QString arquivo;
  ASSERT_TRUE(d.SalvaPDF(pasta.path(), arquivo)) << d.Erro().toStdString();
  const QString base = pasta.filePath("pagina");
  // Only page 1 is rendered, and -singlefile keeps a page number out of the name, so the picture
  // is exactly pagina.png. At 300 dpi the narrow bars stay wide enough to be read.
  Executa("pdftoppm", {"-r", "300", "-f", "1", "-l", "1", "-png", "-singlefile", arquivo, base});
  ASSERT_TRUE(QFile::exists(base + ".png"));
  // The raw mode leaves out the symbology prefix, and trimming removes the line end. The
  // comparison is with the whole output, so a second barcode read from the page would fail it too.
  const QString lido = Executa("zbarimg", {"--quiet", "--raw", "-Scode128.enable", base + ".png"}).trimmed();
  EXPECT_EQ(lido, kChave);
}

TEST_F(DanfeTest, SemImpressoraImprimeEmArquivoPdf) {
  // With this variable set, Imprime writes a PDF to the folder it names. The folder is not created
  // here, so printing has to create it.
  qputenv("QUARN_DANFE_IMPRESSAO", pasta.filePath("impressao").toLocal8Bit());
  TDanfe d = Danfe(2);
  d.sPbUsuario = QString("USR9 ").repeated(60);  // 300 characters, cut to 255 in the block
  d.tPbDataHora = EncodeDateTime(2026, 12, 17, 9, 30, 0, 0);
  d.ImpMarcaAguaReimpNF = true;
  d.RegimeEspecialST = "REGIME ESPECIAL ST 123";
  // Not an ASSERT, because leaving the test here would skip the qunsetenv below and redirect the
  // printing of later tests.
  EXPECT_TRUE(d.Imprime()) << d.Erro().toStdString();
  qunsetenv("QUARN_DANFE_IMPRESSAO");
  const QString arquivo = pasta.filePath("impressao/" + kChave + "-nfe.pdf");
  ASSERT_TRUE(QFile::exists(arquivo));
  if (PdfToTextDisponivel()) {
    const QString texto = PaginasDoPdf(arquivo).join('\n');
    EXPECT_TRUE(texto.contains("REGIME ESPECIAL ST 123"));
    EXPECT_TRUE(texto.contains("REIMPRESSÃO"));
    EXPECT_TRUE(texto.contains("17/12/2026 09:30"));
    // The 255 characters that fit hold 51 whole groups of the five characters in "USR9 ".
    EXPECT_EQ(texto.count("USR9"), 51);
  }
}

TEST_F(DanfeTest, ModuloAusenteOuNotaInvalidaSaoRelatados) {
  TDanfe semModulo = Danfe(1);
  semModulo.NomeModulo = "ModuloQueNaoExiste";
  // Starts with a text, so the check for an empty name proves that a failed call clears it.
  QString arquivo = "x";
  EXPECT_FALSE(semModulo.SalvaPDF(pasta.path(), arquivo));
  EXPECT_TRUE(arquivo.isEmpty());
  EXPECT_TRUE(semModulo.Erro().contains("ModuloQueNaoExiste"));
  EXPECT_FALSE(semModulo.Imprime());
  EXPECT_FALSE(semModulo.Erro().isEmpty());

  TDanfe invalida = Danfe(1);
  // Well-formed XML that is no NF-e, so the module is loaded and the refusal has to come from
  // reading the note.
  invalida.NFe = "<nada/>";
  EXPECT_FALSE(invalida.SalvaPDF(pasta.path(), arquivo));
  EXPECT_TRUE(invalida.Erro().contains("NF-e")) << invalida.Erro().toStdString();
  // Must stay before the last case, which succeeds and leaves a PDF in this same folder.
  EXPECT_TRUE(QDir(pasta.path()).entryList({"*.pdf"}).isEmpty());

  TDanfe vazio = Danfe(1);
  vazio.NomeModulo.clear();  // the default module
  EXPECT_TRUE(vazio.SalvaPDF(pasta.path(), arquivo)) << vazio.Erro().toStdString();
}

TEST_F(DanfeTest, PdfProntoEmBase64DeLinhasDe76Colunas) {
  QByteArray dados;
  // Steps of 7 run through all 256 byte values, among them zero, line ends and values above 127,
  // so any text conversion on the way would show. The 1000 bytes become 1336 characters: 17 full
  // lines of 76 and a last one of 44.
  for (int i = 0; i < 1000; ++i) dados.append(static_cast<char>(i * 7));
  const QString b64 = CodificaBase64Mime(dados);
  const QStringList linhas = b64.split("\r\n");
  ASSERT_GT(linhas.size(), 2);
  // Every line but the last must be full; the last holds the rest.
  for (int i = 0; i + 1 < linhas.size(); ++i) EXPECT_EQ(linhas[i].size(), 76);
  EXPECT_LE(linhas.last().size(), 76);
  // Fails if a line feed stands without a carriage return before it.
  EXPECT_FALSE(b64.contains('\n') && b64.count('\n') != b64.count("\r\n"));

  TDanfe d;
  d.ChaveNfe = kChave;
  // The content is not a real PDF, so the check below shows that a ready document is decoded and
  // written byte for byte.
  d.PdfDanfe = b64;
  d.NomeModulo = "ModuloQueNaoExiste";  // never loaded for a ready PDF
  QString arquivo;
  EXPECT_TRUE(d.SalvaPDF(pasta.path(), arquivo));
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), dados);

  // Unreadable Base64 raises an exception, unlike the failures above that return false with a text
  // in Erro(), so a caller has to handle both.
  d.PdfDanfe = "@@não é base64@@";
  EXPECT_ANY_THROW(d.SalvaPDF(pasta.path(), arquivo));
}

TEST_F(DanfeTest, DanfeEmBase64ParaGuardarNaoDeixaArquivo) {
  // An empty folder takes the place of the temporary one, so that anything left behind can be
  // seen.
  const QString temp = pasta.filePath("temp");
  ASSERT_TRUE(QDir().mkpath(temp));
  const QByteArray antes = qgetenv("TEMP");
  qputenv("TEMP", temp.toLocal8Bit());
  QString danfe, erro;
  const bool ok = GeraDanfeBase64Pdf(NotaXml(5), kChave, QString(), QString(), danfe, erro);
  QString danfeFalha, erroFalha;
  // The failing call also runs while TEMP is redirected, because its leftovers count in the last
  // check too.
  const bool okFalha = GeraDanfeBase64Pdf("<nada/>", kChave, QString(), QString(), danfeFalha, erroFalha);
  // Put back before the first ASSERT, which could leave the test early.
  qputenv("TEMP", antes);
  ASSERT_TRUE(ok) << erro.toStdString();
  const QStringList linhas = danfe.split("\r\n");
  for (int i = 0; i + 1 < linhas.size(); ++i) ASSERT_EQ(linhas[i].size(), 76);
  // The line breaks are taken out before decoding, and the first bytes show that the result is a
  // PDF.
  EXPECT_TRUE(QByteArray::fromBase64(danfe.toLatin1().replace("\r\n", "")).startsWith("%PDF"));
  EXPECT_FALSE(okFalha);
  EXPECT_TRUE(danfeFalha.isEmpty());
  EXPECT_FALSE(erroFalha.isEmpty());
  // One check covers both calls, the one that succeeded and the one that failed.
  EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

namespace {

// The colour at a point (mm) of the first page, rendered at 100 dpi.
QColor CorNaPagina(const QString& pdf, double xMm, double yMm, const QString& base) {
  // An inch has 25.4 mm, so at 100 dpi the point 9 mm, 48 mm is pixel 35, 188. The caller gives a
  // different base each time, so a failed rendering can't pick up an earlier picture.
  Executa("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, base});
  const QImage img(base + ".png");
  // An invalid colour reads as 0 in red and green, so the caller's check on a high value fails
  // when nothing was rendered.
  if (img.isNull()) return {};
  return img.pixelColor(static_cast<int>(xMm / 25.4 * 100), static_cast<int>(yMm / 25.4 * 100));
}

}  // namespace

TEST_F(DanfeTest, LogotipoDoRegistroOuDoArquivoAoLadoDoEmitente) {
  if (!Ferramenta("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  // One solid colour, so any point inside the logo will do, whatever its scaling.
  QImage quadrado(40, 40, QImage::Format_RGB32);
  quadrado.fill(QColor(200, 0, 0));
  QByteArray png;
  {
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(quadrado.save(&buf, "PNG"));
  }
  const QString arquivoLogo = pasta.filePath("logo.png");
  ASSERT_TRUE(quadrado.save(arquivoLogo));

  // Saved: the logo text of the register (Base64).
  TDanfe salvo = Danfe(1);
  salvo.Logotipo = QString::fromLatin1(png.toBase64());
  QString pdf;
  ASSERT_TRUE(salvo.SalvaPDF(pasta.path(), pdf)) << salvo.Erro().toStdString();
  const QColor c1 = CorNaPagina(pdf, 9, 48, pasta.filePath("salvo"));
  EXPECT_GT(c1.red(), 150);
  // White paper also has a high red value; the low green is what tells the logo from an empty
  // spot.
  EXPECT_LT(c1.green(), 60);

  // Printed: the logo image file.
  qputenv("QUARN_DANFE_IMPRESSAO", pasta.filePath("impressao").toLocal8Bit());
  TDanfe impresso = Danfe(1);
  // Printing takes the logo from a file path, while saving above took it from the Base64 text, so
  // both sources are covered.
  impresso.LocalArquivoLogo = arquivoLogo;
  EXPECT_TRUE(impresso.Imprime()) << impresso.Erro().toStdString();
  qunsetenv("QUARN_DANFE_IMPRESSAO");
  const QColor c2 = CorNaPagina(pasta.filePath("impressao/" + kChave + "-nfe.pdf"), 9, 48, pasta.filePath("impr"));
  EXPECT_GT(c2.red(), 150);
  EXPECT_LT(c2.green(), 60);

  // Without a logo the spot is blank paper.
  TDanfe sem = Danfe(1);
  // The first case has already saved a file of the same name, with a logo, in the main folder.
  const QString sub = pasta.filePath("sem");
  ASSERT_TRUE(QDir().mkpath(sub));
  ASSERT_TRUE(sem.SalvaPDF(sub, pdf));
  // Paper has green near 255, while the logo's green is 0.
  EXPECT_GT(CorNaPagina(pdf, 9, 48, pasta.filePath("sem")).green(), 200);
}

TEST_F(DanfeTest, OpcoesDeValoresDoItem) {
  if (!PdfToTextDisponivel()) GTEST_SKIP() << "pdftotext missing";
  // One item with a discount of 1.00 and ICMS-ST of 4.20 on a base of 30.00.
  QString xml = NotaXml(1);
  xml.replace("<vProd>21.00</vProd>", "<vProd>21.00</vProd><vDesc>1.00</vDesc>");
  // The tax group is exchanged for one with ICMS-ST: 14% of 30.00 is 4.20.
  xml.replace(
      "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>21.00</vBC><pICMS>18.00</pICMS>"
      "<vICMS>3.78</vICMS></ICMS00>",
      "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>21.00</vBC><pICMS>18.00</pICMS>"
      "<vICMS>3.78</vICMS><modBCST>4</modBCST><vBCST>30.00</vBCST><pICMSST>14.00</pICMSST>"
      "<vICMSST>4.20</vICMSST></ICMS10>");
  // replace does nothing when its search text is not found, so this stops the test if the item
  // text in NotaXml has changed.
  ASSERT_TRUE(xml.contains("ICMS10"));
  // Without options the item shows its gross values with two decimals. The net option takes off
  // the discount: 21.00 - 1.00 = 20.00, or 10.00 for each of the 2 units. The ST option adds base
  // and tax to the description, and the last one shows quantity and price with four decimals.
  const struct {
    bool liquido, st, quatro;
    QStringList presentes, ausentes;
  } casos[] = {
      {false, false, false, {"10,50 21,00", "2,00"}, {"ICMS-ST R$", "10,5000"}},
      {true, false, false, {"10,00 20,00"}, {"10,50 21,00"}},
      {false, true, false, {"BC ICMS-ST", "30,00", "4,20"}, {}},
      {false, false, true, {"2,0000", "10,5000"}, {}},
  };
  int n = 0;
  for (const auto& c : casos) {
    // The trace counts from 0 and the folders from 1, so a failure under trace 0 belongs to caso1.
    SCOPED_TRACE(n);
    const QString sub = pasta.filePath(QString("caso%1").arg(++n));
    // Each case prints to its own folder, since the file name is the same for all of them.
    qputenv("QUARN_DANFE_IMPRESSAO", sub.toLocal8Bit());
    TDanfe d = Danfe(1);
    d.NFe = xml;
    d.ValorLiquido = c.liquido;
    d.IncluiICMSSTDestacNaDescrProd = c.st;
    d.Utiliza4DecimaisPecas = c.quatro;
    EXPECT_TRUE(d.Imprime()) << d.Erro().toStdString();
    qunsetenv("QUARN_DANFE_IMPRESSAO");
    const QString texto = LinhasSimples(PaginasDoPdf(sub + "/" + kChave + "-nfe.pdf").join('\n')).join('\n');
    // The expected pairs such as 10,50 21,00 are unit price and total side by side, which ties the
    // two values to one row.
    for (const QString& p : c.presentes) EXPECT_TRUE(texto.contains(p)) << p.toStdString();
    for (const QString& a : c.ausentes) EXPECT_FALSE(texto.contains(a)) << a.toStdString();
  }
}

TEST_F(DanfeTest, NotaDoModeloPeloGeradorDe400) {
  if (!PdfToTextDisponivel()) GTEST_SKIP() << "pdftotext missing";
  // The unsigned NFe as the writer makes it from the object model, 990 parts.
  auto nota = NotaAjuste(990, 4321);
  TNFeSerializer s;
  QString xml, erro;
  ASSERT_TRUE(s.NotaToXML(nota.get(), xml, erro)) << erro.toStdString();
  TDanfe d;
  // This XML has neither the nfeProc wrapper nor a protocol, so the module must also accept a bare
  // note.
  d.NFe = xml;
  d.ChaveNfe = nota->ChaveDeAcesso();
  d.CasasDecimais = 2;
  d.ImprimeSeparadorMilhar = true;
  QString arquivo;
  ASSERT_TRUE(d.SalvaPDF(pasta.path(), arquivo)) << d.Erro().toStdString();
  const QStringList paginas = PaginasDoPdf(arquivo);
  const QString texto = paginas.join('\n');
  QString chave;
  for (int i = 0; i < 44; i += 4) chave += (i ? " " : "") + d.ChaveNfe.mid(i, 4);
  EXPECT_TRUE(texto.contains(chave));
  // The word boundaries keep a P with more than six digits, or one inside a longer word, out of
  // the count.
  EXPECT_EQ(texto.count(QRegularExpression("\\bP\\d{6}\\b")), 990);
  // Number 4321 is filled up to nine digits and split into groups of three.
  EXPECT_TRUE(texto.contains("Nº 000.004.321"));
  // The marker stands twice, so the last page must show its own number equal to the total.
  EXPECT_TRUE(paginas.last().contains(QString("Folha %1/%1").arg(paginas.size())));
}

TEST_F(DanfeTest, InformacaoComplementarLongaContinuaAposOsProdutos) {
  if (!PdfToTextDisponivel()) GTEST_SKIP() << "pdftotext missing";
  QStringList partes;
  // 150 sentences of 45 characters with spaces between them make 6899 characters. The padded
  // numbers keep OBS001 from also matching inside a longer one.
  for (int i = 1; i <= 150; ++i)
    partes << QString("OBS%1 referente ao ajuste do regime de ICMS.").arg(i, 3, 10, QChar('0'));
  TDanfe d = Danfe(40);
  d.NFe.replace("AJUSTE DO REGIME DE ICMS DAS PEÇAS EM ESTOQUE", partes.join(' '));
  QString arquivo;
  ASSERT_TRUE(d.SalvaPDF(pasta.path(), arquivo)) << d.Erro().toStdString();
  const QStringList paginas = PaginasDoPdf(arquivo);
  const QString texto = paginas.join('\n');
  // Nothing is lost: every part of the text is there once.
  for (int i = 1; i <= 150; ++i) EXPECT_EQ(texto.count(QString("OBS%1 ").arg(i, 3, 10, QChar('0'))), 1) << i;
  // The first page must say that the text goes on, and the rest must appear under its own title on
  // the last page.
  EXPECT_TRUE(paginas[0].contains("continua após os produtos"));
  EXPECT_TRUE(paginas.last().contains("DADOS ADICIONAIS (CONTINUAÇÃO)"));
}
