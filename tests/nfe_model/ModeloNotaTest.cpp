/*
 * Checks the note model without a network or database: the modulo 11 digit, the access key built
 * from a note's fields, the additional-data code, the setters' clean-up rules and the object
 * lists. The digit routine is first tested on hand-computed values and published keys, then reused
 * to verify the last digit of generated codes. Key tests start from one published note and change
 * single fields. A key is kept once generated, so each variation needs a fresh note.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "nfe/NotaFiscalEletronica.h"
#include "util/DigitoModulo11.h"
#include "tests/support/AmostrasPublicadas.h"

namespace {

// PesoMaximo is the highest weight before the count restarts at 2. RetornaResto asks for the
// remainder itself instead of the digit, which is why Esperado is text and may be "10".
struct CasoDigito {
  const char* Valor;
  int PesoMaximo;
  bool RetornaResto;
  const char* Esperado;
};

// Computed by hand (weights 2..9 from the right): a lone 1 in the last place weighs 2 (rest 2,
// digit 9); in the second-last it weighs 3 (digit 8); 5 in the last place sums 10 (digit 1, or
// the rest 10); 6 sums 12, rest 1, digit 0; all zeros rest 0, digit 0.
const CasoDigito kDigitos[] = {
    {"0000000000000000000000000000000000000000001", 9, false, "9"},
    {"0000000000000000000000000000000000000000010", 9, false, "8"},
    {"0000000000000000000000000000000000000000005", 9, false, "1"},
    {"0000000000000000000000000000000000000000005", 9, true, "10"},
    {"0000000000000000000000000000000000000000006", 9, false, "0"},
    {"0000000000000000000000000000000000000000000", 9, false, "0"},
    // Ten ones: weights 2..9 then 2, 3 again = 44 + 5 = 49, rest 5, digit 6.
    {"1111111111", 9, false, "6"},
    // With weights up to 4: 1,1,1,1 -> 2+3+4+2 = 11, rest 0.
    {"1111", 4, false, "0"},
};

TEST(CalculaDigitoModulo11Test, HandComputedCases) {
  for (const auto& c : kDigitos)
    EXPECT_EQ(CalculaDigitoModulo11(QString::fromLatin1(c.Valor), c.PesoMaximo, c.RetornaResto),
              QString::fromLatin1(c.Esperado))
        << c.Valor;
}

TEST(CalculaDigitoModulo11Test, PublishedSampleKeysCheck) {
  QUARN_PULA_SEM_AMOSTRAS();
  // Every access key of the published authorised documents ends with its own digit; the two
  // unsigned samples carry keys whose last digit is wrong, and the routine says so.
  const QDir dir(QStringLiteral(QUARN_REFDATA "/samples"));
  // Captures exactly 44 digits after the NFe prefix; files without such an Id are skipped and not
  // counted.
  const QRegularExpression re(QStringLiteral("Id=\"NFe(\\d{44})\""));
  int chaves = 0;
  for (const QString& nome : dir.entryList({QStringLiteral("nfe*proc*.xml")}, QDir::Files)) {
    QFile f(dir.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto m = re.match(QString::fromUtf8(f.readAll()));
    if (!m.hasMatch()) continue;
    const QString chave = m.captured(1);
    EXPECT_EQ(CalculaDigitoModulo11(chave.left(43), 9, false), chave.right(1)) << nome.toStdString();
    ++chaves;
  }
  // Keeps the test from passing on an empty folder or a pattern that matches nothing.
  EXPECT_GE(chaves, 20);
  // The first 43 digits of a sample whose key ends in 0, which is not the digit the routine
  // computes.
  EXPECT_NE(CalculaDigitoModulo11(QStringLiteral("4321110573092800014565001000000240171726812"), 9, false),
            QStringLiteral("0"));  // nfe400-nfe-01.xml
}

// The reported position counts from 1: 'A' is at index 2 of "12A4" and is named as position 3.
// FAIL covers the case where nothing is raised.
TEST(CalculaDigitoModulo11Test, NonDigitRaisesNamingTheCharacter) {
  try {
    CalculaDigitoModulo11(QStringLiteral("12A4"), 9, false);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("'A' (posição 3"))) << e.Message().toStdString();
  }
}

// A note that reproduces the published key 35180834128745000152550010000474641681223493.
void PreencheNotaPublicada(TNotaFiscalEletronica& n) {
  // The fields line up with the key as 35, 1808 (year and month of dhEmi), 34128745000152, 55,
  // 001, 000047464, 1, 68122349 and the check digit 3: 2+4+14+2+3+9+1+8+1 = 44 digits.
  n.Versao = tv400;
  n.Identificacao()->cUF = 35;
  n.Identificacao()->dhEmi = EncodeDate(2018, 8, 20) + EncodeTime(10, 0, 0, 0);
  n.Emitente()->SetCNPJ(QStringLiteral("34128745000152"));
  n.Identificacao()->modNF = QStringLiteral("55");
  n.Identificacao()->serie = 1;
  n.Identificacao()->nNF = 47464;
  n.Identificacao()->tpEmis = feNormal;
  n.Identificacao()->cNF = 68122349;
}

TEST(GeraChaveTest, ReproducesAPublishedKeyOnceAndKeepsIt) {
  TNotaFiscalEletronica n;
  PreencheNotaPublicada(n);
  EXPECT_EQ(n.ChaveDeAcesso(), QStringLiteral("35180834128745000152550010000474641681223493"));
  EXPECT_EQ(n.Identificacao()->cDV, 3);
  // Changing the number after the first read must not alter the key, which is built once and then
  // returned as stored.
  n.Identificacao()->nNF = 1;
  EXPECT_EQ(n.ChaveDeAcesso(), QStringLiteral("35180834128745000152550010000474641681223493"));
}

// The code is padded with zeros to eight digits or cut to its last eight: 123 becomes 00000123,
// and 1234567890 becomes 34567890, here preceded by emission digit 2.
TEST(GeraChaveTest, CodeAndEmissionFormDigits) {
  struct Caso {
    TFormaEmissao Forma;
    double cNF;
    const char* Fim;  // emission digit and the 8 code digits
  } casos[] = {
      {feNormal, 123, "100000123"},
      {feContingenciaOFF, 1234567890, "234567890"},
      {feContingenciaSCAN, 1, "300000001"},
      {feDPEC, 1, "400000001"},
      {feSVCAN, 1, "600000001"},
      {feSVCRS, 1, "700000001"},
      {feContingenciaNFCE, 1, "900000001"},
  };
  for (const auto& c : casos) {
    // A new note per case, because a note that already has a key would return it unchanged.
    TNotaFiscalEletronica n;
    PreencheNotaPublicada(n);
    n.Identificacao()->tpEmis = c.Forma;
    n.Identificacao()->cNF = c.cNF;
    const QString chave = n.ChaveDeAcesso();
    ASSERT_EQ(chave.size(), 44);
    // Offset 34 is where the emission digit starts, after 2+4+14+2+3+9 digits.
    EXPECT_EQ(chave.mid(34, 9), QString::fromLatin1(c.Fim));
    EXPECT_EQ(chave.right(1), CalculaDigitoModulo11(chave.left(43), 9, false));
  }
}

TEST(GeraChaveTest, Layout110HasNineDigitCodeAndNoEmissionDigit) {
  TNotaFiscalEletronica n;
  PreencheNotaPublicada(n);
  n.Versao = tv110;
  n.Identificacao()->cNF = 123;
  const QString chave = n.ChaveDeAcesso();
  // After the note number 000047464 comes 000000123 directly. The ninth code digit takes the place
  // of the emission digit, so 43 digits still precede the check digit.
  EXPECT_EQ(chave.left(43), QStringLiteral("3518083412874500015255001000047464000000123"));
}

TEST(GeraChaveTest, CnpjWithLettersIsRejectedClearly) {
  TNotaFiscalEletronica n;
  PreencheNotaPublicada(n);
  // The setter accepts the letters; the error is raised only when the key is generated.
  n.Emitente()->SetCNPJ(QStringLiteral("12ABC34501DE35"));  // alphanumeric CNPJ
  try {
    n.GeraChave();
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("CNPJ alfanumérico"))) << e.Message().toStdString();
  }
  SCOPED_TRACE("the key stays empty and is tried again on the next read");
  n.Emitente()->SetCNPJ(QStringLiteral("34128745000152"));
  // A failed attempt stores nothing, so correcting the CNPJ is enough for the next read to build
  // the key.
  EXPECT_EQ(n.ChaveDeAcesso().size(), 44);
}

// The 36 digits are state 35, a 2, the CNPJ, the value in cents over 14 places (1234.50 gives
// 00000000123450), two tax flags, the day of issue 20 and a modulo 11 digit over the first 35. A
// flag is 1 when the tax has a value and 2 when it is zero, hence "21" for no ICMS and an ST of
// 10.
TEST(DadosAdicionaisTest, ValueDigitsAndTaxFlags) {
  TNotaFiscalEletronica n;
  PreencheNotaPublicada(n);
  n.TotalICMS()->vNF = 1234.5;
  n.TotalICMS()->vICMS = 0;
  n.TotalICMS()->vST = 10;
  const QString d = n.DadosAdicionais();
  ASSERT_EQ(d.size(), 36);
  EXPECT_EQ(d.left(17), QStringLiteral("35234128745000152"));
  EXPECT_EQ(d.mid(17, 14), QStringLiteral("00000000123450"));
  EXPECT_EQ(d.mid(31, 2), QStringLiteral("21"));
  EXPECT_EQ(d.mid(33, 2), QStringLiteral("20"));
  EXPECT_EQ(d.right(1), CalculaDigitoModulo11(d.left(35), 9, false));
}

// A short CNPJ is filled with zeros on the left and a long one loses its last digits, so 14 remain
// in both cases.
TEST(SetterRulesTest, PartiesAndTexts) {
  TNotaFiscalEletronica n;
  n.Emitente()->SetCNPJ(QStringLiteral("123"));
  EXPECT_EQ(n.Emitente()->CNPJ(), QStringLiteral("00000000000123"));
  n.Emitente()->SetCNPJ(QStringLiteral("123456789012345"));
  EXPECT_EQ(n.Emitente()->CNPJ(), QStringLiteral("12345678901234"));

  auto* d = n.Destinatario();
  // The person type must be set before the document, because the setter cuts to 11 digits for a
  // natural person and keeps 14 for a company.
  d->TipoPessoa = tpPessoaFisica;
  d->SetCNPJCPF(QStringLiteral("12345678000195"));
  EXPECT_EQ(d->CNPJCPF(), QStringLiteral("12345678000"));
  d->TipoPessoa = tpPessoaJuridica;
  d->SetCNPJCPF(QStringLiteral("12345678000195"));
  EXPECT_EQ(d->CNPJCPF(), QStringLiteral("12345678000195"));
  d->SetIE(QStringLiteral("123 456 789"));
  EXPECT_EQ(d->IE(), QStringLiteral("123456789"));
  d->SetxNome(QStringLiteral("Peças & Cia"));
  EXPECT_EQ(d->xNome(), QStringLiteral("Pecas & Cia"));

  n.Frete()->SetCNPFCPF(QStringLiteral("11222333000181"));
  // Blank input is ignored and the earlier document stays.
  n.Frete()->SetCNPFCPF(QStringLiteral("   "));
  EXPECT_EQ(n.Frete()->CNPFCPF(), QStringLiteral("11222333000181"));

  n.SetinfCpl(QStringLiteral("Ajuste & estoque\r\nlinha"));
  // The ampersand becomes "e", and CR and LF each become a space, hence the two spaces. The text
  // for the tax authority below keeps its ampersand.
  EXPECT_EQ(n.infCpl(), QStringLiteral("Ajuste e estoque  linha"));
  n.SetinfAdFisco(QStringLiteral("Decreto & portaria"));
  EXPECT_EQ(n.infAdFisco(), QStringLiteral("Decreto & portaria"));
}

// A new product already has its nested tax and vehicle objects, so callers can fill them without
// creating them.
TEST(SetterRulesTest, ItemTaxes) {
  TProduto p;
  EXPECT_TRUE(p.IndicadorEscala);
  EXPECT_EQ(p.indTot, 0);
  ASSERT_NE(p.Imposto()->ICMS(), nullptr);
  ASSERT_NE(p.Imposto()->IBSCBS()->IBSUF()->Dif(), nullptr);
  ASSERT_NE(p.veicProd(), nullptr);
  struct {
    const char* In;
    // One digit gains a leading zero, three digits are kept whole, empty gives "00", and four
    // digits are cut to the first two.
    const char* Out;
  } icms[] = {{"1", "01"}, {"101", "101"}, {"", "00"}, {"0102", "01"}};
  for (const auto& c : icms) {
    p.Imposto()->ICMS()->SetCST(QString::fromLatin1(c.In));
    EXPECT_EQ(p.Imposto()->ICMS()->CST(), QString::fromLatin1(c.Out)) << c.In;
  }
  p.Imposto()->IPI()->SetCST({});
  EXPECT_EQ(p.Imposto()->IPI()->CST(), QStringLiteral("00"));
  p.SetNCM(QStringLiteral("870899901"));
  EXPECT_EQ(p.NCM(), QStringLiteral("87089990"));
  p.Imposto()->ISSQN()->cMun = QStringLiteral("4205407");
  EXPECT_TRUE(p.Imposto()->ISSQN()->cServico.isEmpty());
}

// Add returns the entry it has just appended, so it can be filled in the same expression. Nested
// objects such as RefNF and card exist as soon as their entry does.
TEST(ListaObjetosTest, ListsOwnTheirEntries) {
  TNotaFiscalEletronica n;
  for (int i = 0; i < 3; ++i) n.Produtos().Add()->SetcProd(QString::number(i));
  EXPECT_EQ(n.Produtos().Count(), 3);
  EXPECT_EQ(n.Produtos()[2]->cProd(), QStringLiteral("2"));
  n.Produtos().Clear();
  EXPECT_EQ(n.Produtos().Count(), 0);
  auto* ref = n.Identificacao()->NFref().Add();
  ASSERT_NE(ref->RefNF(), nullptr);
  ASSERT_NE(n.Pag().Add()->card(), nullptr);
}

}  // namespace
