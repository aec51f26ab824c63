// The shared routines of QelUtils: money rounding, documents and masks, fixed-width text,
// fields, dates and the process helpers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>
#include <pthread.h>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/ProgramaExterno.h"
#include "util/QelUtils.h"

namespace {

// A TDateTime counts days and keeps the time of day as the fraction, so a date and a time are
// joined by a sum, and adding 1 gives the same hour of the next day.
TDateTime Dia(int a, int m, int d) { return EncodeDate(a, m, d); }
TDateTime DiaHora(int a, int m, int d, int h, int n, int s) { return EncodeDate(a, m, d) + EncodeTime(h, n, s, 0); }

// ---- Rounding ----

TEST(Arredondamento, ArredondaValor) {
  // Casas is the power of ten to round to: -2 is cents, 0 is units and 1 is tens, so 25 at 1
  // becomes 30. ArredondaABNT counts decimals with a positive number instead; mixing up the two
  // signs rounds at the wrong place.
  struct {
    int Casas;
    double Valor;
    double Esperado;
  } casos[] = {
      {-2, 1.005, 1.01},          // as far as the double 1.005 allows
      {-2, 2.345, 2.35},          // a half cent goes up
      {-2, 82.30 * 0.15, 12.35},  // 12.344999... in binary
      {0, 2.5, 3},                // the addend beats half-to-even
      {0, 3.5, 4},
      {0, 2.4999, 2},
      {-2, 1.234, 1.23},
      {-2, 1.236, 1.24},
      {-2, -2.345, -2.34},  // a negative half goes toward zero
      {-2, -2.346, -2.35},
      {-1, 0.25, 0.3},
      {1, 25, 30},
      {-2, 0, 0},
      {-2, 10, 10},
  };
  // EXPECT_DOUBLE_EQ accepts a difference of up to 4 ULPs, so a result need not have the very bits
  // of the literal in the table.
  for (const auto& c : casos)
    EXPECT_DOUBLE_EQ(ArredondaValor(c.Casas, c.Valor), c.Esperado) << c.Casas << " " << c.Valor;
}

TEST(Arredondamento, ArredondaABNT) {
  // A half goes to the even digit here: 2.345 stays at 2.34, 2.355 rises to 2.36. Anything beyond
  // the half rounds away from zero, and negative values mirror the positive ones. 82.30 * 0.15 is
  // a half on 12.34, so it gives 12.34 where ArredondaValor gives 12.35.
  struct {
    int Casas;
    double Valor;
    double Esperado;
  } casos[] = {
      {2, 2.345, 2.34},   // even digit kept
      {2, 2.355, 2.36},   // odd digit rounded up
      {2, 2.3451, 2.35},  // digits beyond the half
      {2, 2.344, 2.34},   {2, 2.346, 2.35},   {2, 123.455, 123.46}, {2, 82.30 * 0.15, 12.34},
      {2, -2.345, -2.34}, {2, -2.355, -2.36}, {2, -2.3451, -2.35},  {0, 12.5, 12},
      {0, 13.5, 14},      {2, 0, 0},          {2, 1234.5, 1234.5},
  };
  for (const auto& c : casos)
    EXPECT_DOUBLE_EQ(ArredondaABNT(c.Casas, 0.00001, c.Valor), c.Esperado) << c.Casas << " " << c.Valor;
}

TEST(Arredondamento, TruncaValorTexto) {
  // The cut goes toward zero on both sides, so -2.999 gives -2.99 and not -3.00. Values with fewer
  // decimals than asked, such as 5 and 2.1, must come back without losing a cent to their binary
  // form.
  struct {
    int Casas;
    double Valor;
    double Esperado;
  } casos[] = {
      {2, 2.999, 2.99},         {2, 5, 5},          {2, 2.1, 2.1}, {3, 1.23456, 1.234}, {0, 7.9, 7},
      {2, -2.999, -2.99},       {2, -0.999, -0.99},  // the sign of a value between -1 and 0 stays
      {2, 82.30 * 0.15, 12.34},
  };
  for (const auto& c : casos) {
    // Both values of the flag must agree on every row; it may change how the result is reached,
    // not the result.
    EXPECT_DOUBLE_EQ(TruncaValorTexto(c.Casas, true, c.Valor), c.Esperado) << c.Casas << " " << c.Valor;
    EXPECT_DOUBLE_EQ(TruncaValorTexto(c.Casas, false, c.Valor), c.Esperado) << c.Casas << " " << c.Valor;
  }
}

TEST(Arredondamento, TruncaDecimaisArredondaADecimaSeguinteAntesDeCortar) {
  // The value is first rounded to one decimal more than asked, then cut. At 2 places 0.129999
  // becomes 0.130 and gives 0.13, while 0.1294 becomes 0.129 and gives 0.12. In the same way 0.999
  // stays below 1, but 0.9999 reaches 1.000 first.
  struct {
    int Casas;
    double Valor;
    double Esperado;
  } casos[] = {
      {2, 0.129999, 0.13}, {2, 0.1294, 0.12}, {2, 5.129999, 5.13}, {2, -1.129999, -1.13}, {2, -1.1294, -1.12},
      {2, 0.999, 0.99},    {2, 0.9999, 1.0},  {0, 2.94, 2},        {0, 2.96, 3},          {2, 7, 7},
  };
  for (const auto& c : casos) {
    // The two names are held to one table, so a change to either that is not made in the other
    // fails here.
    EXPECT_DOUBLE_EQ(TruncaDecimais(c.Casas, c.Valor), c.Esperado) << c.Casas << " " << c.Valor;
    EXPECT_DOUBLE_EQ(TruncaCasasDecimais(c.Casas, c.Valor), c.Esperado) << c.Casas << " " << c.Valor;
  }
}

TEST(Arredondamento, RotinasPorModo) {
  // 15% of 82.30 is 12.345, a half cent that tells the modes apart: P takes it up as
  // ArredondaValor does, A keeps the even digit as ArredondaABNT does, and T cuts.
  EXPECT_DOUBLE_EQ(CalculaPercentualArredondado("P", 15, 82.30), 12.35);
  EXPECT_DOUBLE_EQ(CalculaPercentualArredondado("A", 15, 82.30), 12.34);
  EXPECT_DOUBLE_EQ(CalculaPercentualArredondado("T", 15, 82.30), 12.34);
  EXPECT_DOUBLE_EQ(CalculaPercentualArredondado("P", 0, 82.30), 0);
  EXPECT_DOUBLE_EQ(CalculaPercentualArredondado("P", 15, 0), 0);

  // The divisor comes first and the dividend last: this is 10 / 3. A letter other than P and A
  // cuts, as 20 / 3 = 6.666... gives 6.66 with X. The half 0.05 / 2 = 0.025 then goes up with P,
  // to the even digit with A, and is cut with an empty mode.
  EXPECT_DOUBLE_EQ(DivideArredondado(3, "P", 10), 3.33);
  EXPECT_DOUBLE_EQ(DivideArredondado(3, "X", 20), 6.66);
  EXPECT_DOUBLE_EQ(DivideArredondado(2, "P", 0.05), 0.03);
  EXPECT_DOUBLE_EQ(DivideArredondado(2, "A", 0.05), 0.02);
  EXPECT_DOUBLE_EQ(DivideArredondado(2, "", 0.05), 0.02);
  EXPECT_DOUBLE_EQ(DivideArredondado(0, "P", 10), 0);  // no division by zero
  EXPECT_DOUBLE_EQ(DivideArredondado(3, "P", 0), 0);

  // The result is the total less the parts: 100 - 3 * 33.33 = 0.01, the cent left over when a
  // total is split into rounded shares.
  EXPECT_DOUBLE_EQ(CalculaDiferencaArredondada(3, "P", 33.33, 100), 0.01);
  EXPECT_DOUBLE_EQ(CalculaDiferencaArredondada(3, "X", 33.33, 100), 0.01);
  // D = -0.125 exactly: the three modes part ways.
  EXPECT_DOUBLE_EQ(CalculaDiferencaArredondada(1, "P", 1.125, 1), -0.12);
  // P and A both reach -0.12 but for different reasons: P takes a negative half toward zero, A
  // picks the even digit.
  EXPECT_DOUBLE_EQ(CalculaDiferencaArredondada(1, "A", 1.125, 1), -0.12);
  EXPECT_DOUBLE_EQ(CalculaDiferencaArredondada(1, "X", 1.125, 1), -0.13);
  // A zero in any of the three numbers gives 0, not the plain difference: 1 - 1 * 0 would be 1,
  // and 0 - 1 * 1.125 would be -1.125.
  EXPECT_DOUBLE_EQ(CalculaDiferencaArredondada(0, "P", 1.125, 1), 0);
  EXPECT_DOUBLE_EQ(CalculaDiferencaArredondada(1, "P", 0, 1), 0);
  EXPECT_DOUBLE_EQ(CalculaDiferencaArredondada(1, "P", 1.125, 0), 0);
}

// ---- Documents ----

TEST(Documentos, ValidaCNPJ) {
  struct {
    // Only digits are accepted, so a masked number must go through RetiraMascaraDocumento first.
    // The last two digits are the check digits: for 112223330001 the weighted sum is 102, 102 mod
    // 11 is 3 and 11 - 3 = 8; with that 8 added the sum is 120, the remainder 10 and the second
    // digit 1. The rows ending in 80 and 71 each break one of them.
    const char* Texto;
    bool Valido;
  } casos[] = {
      {"11222333000181", true},   {"01222333000128", true},  {"1222333000128", true},  // checked with a leading 0
      {"11222333000180", false},  {"11222333000171", false}, {"11.222.333/0001-81", false},
      {"111222333000181", false}, {"1122233300018a", false},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidaCNPJ(c.Texto), c.Valido) << c.Texto;
}

TEST(Documentos, ValidaCPF) {
  struct {
    const char* Texto;
    // Eleven zeros satisfy the check digit sums, so this flag alone decides whether they pass. A
    // ten-digit number is checked with a leading zero; twelve digits fail even with the flag off.
    bool RejeitaZeros;
    bool Valido;
  } casos[] = {
      {"52998224725", true, true},    {"52998224726", true, false},    {"52998224715", true, false},
      {"1234567890", true, true},     {"01234567890", true, true},     {"00000000000", true, false},
      {"00000000000", false, true},   {"529.982.247-25", true, false}, {"abc", true, false},
      {"123456789012", false, false},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidaCPF(c.Texto, c.RejeitaZeros), c.Valido) << c.Texto;
}

TEST(Documentos, MascarasDeDocumentos) {
  EXPECT_EQ(RetiraMascaraDocumento("11.222.333/0001-81"), "11222333000181");
  // The mask is removed before padding to 14 digits. A number that is already longer comes back
  // uncut, so the result is not sure to have 14 digits.
  EXPECT_EQ(CompletaCNPJ("1.222.333/0001-28"), "01222333000128");
  EXPECT_EQ(CompletaCNPJ("123456789012345"), "123456789012345");
  EXPECT_EQ(FormataCNPJ("11222333000181"), "11.222.333/0001-81");
  // The formatters pad as well: 13 digits gain a leading zero here, and 10 digits do in
  // FormataCPF, so a number that lost its zero as an integer still prints correctly.
  EXPECT_EQ(FormataCNPJ("1222333000128"), "01.222.333/0001-28");
  EXPECT_EQ(FormataCPF("52998224725"), "529.982.247-25");
  EXPECT_EQ(FormataCPF("1234567890"), "012.345.678-90");
}

// ---- Masks and fixed-width text ----

TEST(Mascaras, AplicaMascara) {
  // The placeholder decides the alignment. With # the trimmed text fills from the left, missing
  // places become blanks and the excess is dropped; with 9 it fills from the right, so 123 in
  // 99.999 leaves the first two places blank. With 0 the text is read as a number and padded with
  // zeros after its sign, so -42 takes four places as -042.
  struct {
    const char* Texto;
    const char* Mascara;
    const char* Esperado;
  } casos[] = {
      {"12345", "##-###", "12-345"},  {"12", "##-###", "12-   "},  {"1234567", "##-###", "12-345"},
      {"  12  ", "##-###", "12-   "}, {"123", "99.999", "  .123"}, {"12345", "99.999", "12.345"},
      {"42", "0000", "0042"},         {"-42", "0000", "-042"},     {"x", "--", "--"},
  };
  for (const auto& c : casos) EXPECT_EQ(AplicaMascara(c.Texto, c.Mascara), c.Esperado) << c.Texto << " " << c.Mascara;
  // The 0 mask converts to a number, so text that is not one throws instead of coming back
  // unformatted.
  EXPECT_THROW(AplicaMascara("abc", "0000"), EConvertError);
  EXPECT_EQ(AplicaMascaraDireita("123", "##-##"), " 1-23");
  // Excess is dropped on the left here: 12345 keeps its last four digits, where AplicaMascara
  // would keep the first.
  EXPECT_EQ(AplicaMascaraDireita(" 12345 ", "##-##"), "23-45");
}

TEST(TextoLargura, AlinhaECompleta) {
  struct {
    const char* Texto;
    int Tamanho;
    // The signs > and the letters R and D, in either case, align to the right; other letters,
    // known or not, align to the left. Text that is too long loses its end in both alignments, so
    // D turns abcdefg into abcde and not cdefg.
    char Alinhamento;
    const char* Esperado;
  } casos[] = {
      {"abc", 5, '>', "  abc"}, {"abc", 5, 'R', "  abc"},     {"abc", 5, 'r', "  abc"},
      {"abc", 5, 'd', "  abc"}, {"abcdefg", 5, 'D', "abcde"}, {" ab", 5, '>', "   ab"},
      {"abc", 5, 'L', "abc  "}, {"abcdefg", 5, 'E', "abcde"}, {"ab ", 5, 'x', "ab   "},
  };
  for (const auto& c : casos)
    EXPECT_EQ(AlinhaTexto(c.Texto, c.Tamanho, QChar(c.Alinhamento)), c.Esperado) << c.Texto << " " << c.Alinhamento;

  // The text is trimmed before it is padded, so the leading blank is gone. Longer text is not cut,
  // unlike in CompletaTexto, and would push the later columns of a fixed-width record.
  EXPECT_EQ(CompletaEspacosDireita(" ab ", 5), "ab   ");
  EXPECT_EQ(CompletaEspacosDireita("abcdef", 3), "abcdef");
  EXPECT_EQ(CompletaTexto("12", 5, true, u'0'), "00012");
  EXPECT_EQ(CompletaTexto("12", 5, false), "12   ");
  EXPECT_EQ(CompletaTexto("123456", 3, true, u'0'), "123");
  // A null fill character stands for a blank, so no zero character ends up in the text.
  EXPECT_EQ(CompletaTexto("1", 3, true, QChar(0)), "  1");
  // N pads with zeros on the left and A with blanks on the right, and both cut the end. An unknown
  // type gives an empty text, not blanks of the given width, so a record built with it comes out
  // short.
  EXPECT_EQ(FormataCampoTamanho("12", "N", 5), "00012");
  EXPECT_EQ(FormataCampoTamanho("ab", "A", 4), "ab  ");
  EXPECT_EQ(FormataCampoTamanho("abcdef", "A", 3), "abc");
  EXPECT_EQ(FormataCampoTamanho("abcdef", "N", 3), "abc");
  EXPECT_EQ(FormataCampoTamanho("ab", "X", 4), "");
}

TEST(TextoLargura, EspacosSeparadoresEOcorrencias) {
  EXPECT_EQ(RetiraEspacos(" a b  c "), "abc");
  // Runs of blanks shrink to one; the flag decides whether the blanks at the ends go too.
  EXPECT_EQ(RetiraEspacosDuplos("a   b    c ", false), "a b c ");
  EXPECT_EQ(RetiraEspacosDuplos("  a  b  ", true), "a b");
  // The blank is not a separator here and stays.
  EXPECT_EQ(RetiraSeparadores("1.2/3\\4-5,6:7 8"), "1234567 8");
  EXPECT_EQ(RetiraVirgulasExtremas(" ,1,2, "), "1,2");
  // One comma is taken from each end, not the whole run, so an empty first or last field keeps its
  // own comma.
  EXPECT_EQ(RetiraVirgulasExtremas(",,1,,"), ",1,");
  QString t = "banana";
  // The text is changed in place, and the search goes on after the inserted text; scanning it
  // again would find the new a each time and never end. An empty search text leaves the text
  // untouched.
  SubstituiOcorrencias("a", "aa", t);
  EXPECT_EQ(t, "baanaanaa");
  SubstituiOcorrencias("", "x", t);
  EXPECT_EQ(t, "baanaanaa");
  // Matches do not overlap: aaaa holds aa twice, not three times. An empty search text counts as
  // 0.
  EXPECT_EQ(ContaOcorrencias("aaaa", "aa"), 2);
  EXPECT_EQ(ContaOcorrencias("abcabc", "bc"), 2);
  EXPECT_EQ(ContaOcorrencias("abc", ""), 0);
  EXPECT_EQ(RetornaValorOuMenosUm("  "), "-1");
  EXPECT_EQ(RetornaValorOuMenosUm(""), "-1");
  EXPECT_EQ(RetornaValorOuMenosUm("12"), "12");
}

TEST(TextoLargura, MaiusculasECodigoNumerico) {
  EXPECT_EQ(ConverteMaiusculas("ação ü ñ abc ÿ 1"), "AÇÃO Ü Ñ ABC ÿ 1");
  // Each known character gives two digits: letters run from 11 for A to 36 for Z in either case,
  // digits from 50 plus their value, and signs have low codes such as 03 for the hyphen. The ç
  // gives nothing, so seven characters make twelve digits here.
  EXPECT_EQ(ConverteCodigoNumerico("ab-1/ç."), "111203510401");
  EXPECT_EQ(ConverteCodigoNumerico(" *Z9"), "00023659");
  // The mask is read as two-digit positions counted from 1: 06, 03 and 01 pick F, C and A.
  EXPECT_EQ(ReordenaPorMascara("ABCDEF", "0603010"), "FCA");  // stops at the incomplete pair
  // Position 09 lies past the end of the text and adds nothing, so the result can be shorter than
  // the mask suggests.
  EXPECT_EQ(ReordenaPorMascara("ABC", "0109"), "A");
  EXPECT_THROW(ReordenaPorMascara("ABC", "0x"), EConvertError);
}

// ---- Fields ----

TEST(Campos, ExtraiEContaCampos) {
  // Fields count from 1 and empty ones keep their place. An index outside the text also gives an
  // empty field, so the result cannot tell a missing field from an empty one; ContaCampos can.
  struct {
    const char* Texto;
    int Indice;
    const char* Esperado;
  } casos[] = {
      {"a;;c", 1, "a"}, {"a;;c", 2, ""}, {"a;;c", 3, "c"}, {"a;;c", 4, ""},
      {"a;;c", 0, ""},  {"", 1, ""},     {"a;b;", 3, ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ExtraiCampo(c.Texto, c.Indice, u';'), c.Esperado) << c.Texto << " " << c.Indice;
    EXPECT_EQ(ExtraiCampoWide(c.Texto, c.Indice, u';'), c.Esperado) << c.Texto << " " << c.Indice;
  }
  EXPECT_EQ(ExtraiCampoWide("ação|ç", 2, u'|'), "ç");
  EXPECT_EQ(ContaCampos("a;;c", u';'), 3);
  // The count is the separators plus one, so an empty text has one field, while SeparaTexto gives
  // an empty list for it.
  EXPECT_EQ(ContaCampos("", u';'), 1);
}

TEST(Campos, SeparaTexto) {
  // A separator at the end closes the last item and does not open an empty one: "a,b," has two
  // items and "," has one, which is empty. Empty items in the middle are kept.
  struct {
    const char* Texto;
    const char* Separador;
    QStringList Esperado;
  } casos[] = {
      {"a,b,", ",", {"a", "b"}}, {"a,,b", ",", {"a", "", "b"}}, {"", ",", {}},
      {",", ",", {""}},          {"a||b", "||", {"a", "b"}},    {"sem", ",", {"sem"}},
  };
  for (const auto& c : casos) {
    auto lista = SeparaTexto(c.Texto, c.Separador);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->List(), c.Esperado) << c.Texto;
  }
}

// ---- Dates and conversions ----

TEST(Datas, DiaDaSemanaPorIdioma) {
  const char* portugues[] = {"Sábado", "Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta"};
  const char* espanhol[] = {"Sábado", "Domingo", "Lunes", "Martes", "Miércoles", "Jueves", "Viernes"};
  for (int i = 0; i < 7; ++i) {
    // Both tables start on Saturday to match this date; another starting day would shift every
    // name.
    const TDateTime d = Dia(2024, 3, 2) + i;  // a Saturday, then the week
    EXPECT_EQ(RetornaDiaSemana(1, d), QString::fromUtf8(portugues[i]));
    EXPECT_EQ(RetornaDiaSemana(2, d), QString::fromUtf8(espanhol[i]));
    // A language other than 1 and 2 gives an empty name, not a fallback to Portuguese.
    EXPECT_EQ(RetornaDiaSemana(3, d), "");
  }
}

TEST(Datas, NumeroDoMesEInicioDoMes) {
  // The comparison minds case, and an unknown abbreviation gives 1, the same as Jan, so a caller
  // cannot detect a bad month from the result.
  struct {
    const char* Abreviatura;
    int Mes;
  } casos[] = {{"Jan", 1}, {"Fev", 2}, {"Set", 9}, {"Dez", 12}, {"dez", 1}, {"DEZ", 1}, {"Xyz", 1}, {"", 1}};
  for (const auto& c : casos) EXPECT_EQ(RetornaNumeroMes(c.Abreviatura), c.Mes) << c.Abreviatura;
  // The time goes along with the day: 15 March at 10:00 becomes 1 March at 0:00.
  EXPECT_DOUBLE_EQ(RetornaInicioMes(DiaHora(2024, 3, 15, 10, 0, 0)), Dia(2024, 3, 1));
}

TEST(Datas, ConverteDataHoraTexto) {
  // This is a copy, not a reference: it is compared at the end to show that the shared settings
  // are as before, even after the text that could not be read.
  const TFormatSettings antes = FormatSettings();
  // The tolerance is in days: 1e-8 is just under a millisecond, so a wrong second fails.
  EXPECT_NEAR(ConverteDataHoraTexto("2024-03-05T14:30:05", "yyyy-mm-dd"), DiaHora(2024, 3, 5, 14, 30, 5), 1e-8);
  EXPECT_NEAR(ConverteDataHoraTexto("2024-03-05t14:30:05", "yyyy-mm-dd"), DiaHora(2024, 3, 5, 14, 30, 5), 1e-8);
  EXPECT_NEAR(ConverteDataHoraTexto("05-03-2024", "dd-mm-yyyy"), Dia(2024, 3, 5), 1e-8);
  // Unreadable text gives the current time and no exception, so the result is held between two
  // readings of the clock.
  const TDateTime inicio = Now();
  const TDateTime lido = ConverteDataHoraTexto("não é data", "yyyy-mm-dd");
  EXPECT_GE(lido, inicio);
  EXPECT_LE(lido, Now());
  EXPECT_EQ(FormatSettings().ShortDateFormat, antes.ShortDateFormat);
  EXPECT_EQ(FormatSettings().DateSeparator, antes.DateSeparator);
}

TEST(Conversoes, TextoFloatBoolEEmail) {
  // A reference to the settings shared by the process: the separators set here change what
  // ConverteTextoFloat accepts, and they must be put back or later tests would read numbers
  // differently.
  TFormatSettings& fs = FormatSettings();
  const TFormatSettings antes = fs;
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  EXPECT_DOUBLE_EQ(ConverteTextoFloat("1.234,56"), 1234.56);
  EXPECT_DOUBLE_EQ(ConverteTextoFloat(""), 0);
  EXPECT_THROW(ConverteTextoFloat("abc"), EConvertError);
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  EXPECT_DOUBLE_EQ(ConverteTextoFloat("1,234.56"), 1234.56);
  fs = antes;

  EXPECT_EQ(ConverteBoolTexto(true), "True");
  EXPECT_EQ(ConverteBoolTexto(false), "False");
  EXPECT_TRUE(ConverteTextoBool("True"));
  // Only the exact text that ConverteBoolTexto writes for true counts as true; other spellings are
  // false and raise no error.
  EXPECT_FALSE(ConverteTextoBool("true"));
  EXPECT_FALSE(ConverteTextoBool("False"));

  // An empty address passes, so a required one needs its own check. Otherwise at least two
  // characters are needed before the @, between it and the dot, and after the dot; each of the
  // short rows breaks one of these.
  struct {
    const char* Email;
    bool Valido;
  } emails[] = {{"", true},          {"ab@cd.ef", true}, {"a@cd.ef", false},  {"abc@d.ef", false},
                {"abc@de.f", false}, {"abc@de", false},  {"a@b@cd.ef", true}, {"joao.silva@empresa.com.br", true}};
  for (const auto& c : emails) EXPECT_EQ(ValidaEmail(c.Email), c.Valido) << c.Email;

  // The flag turns the test over: with it on, another brand passes and the brand itself does not,
  // even in small letters.
  EXPECT_TRUE(VerificaMarcaLeap("LEAP", false));
  EXPECT_FALSE(VerificaMarcaLeap("FIAT", false));
  EXPECT_TRUE(VerificaMarcaLeap("FIAT", true));
  EXPECT_FALSE(VerificaMarcaLeap("leap", true));
}

TEST(Conversoes, ExtraiTagXML) {
  // NFeExtra stands before NFe on purpose: a search for the bare start "<NFe" would stop at the
  // wrong element. The wanted one also carries an attribute, so a search for "<NFe>" would miss
  // it.
  const QString xml =
      "<nfeProc versao=\"4.00\"><NFeExtra>x</NFeExtra><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "<infNFe Id=\"N1\"><nNF>123</nNF></infNFe></NFe><protNFe/></nfeProc>";
  EXPECT_EQ(ExtraiTagXML(xml, "NFe", true),
            "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"N1\"><nNF>123</nNF></infNFe></NFe>");
  // The flag chooses between the whole element with its tags and only what is inside. An absent
  // tag gives an empty text.
  EXPECT_EQ(ExtraiTagXML(xml, "nNF", false), "123");
  EXPECT_EQ(ExtraiTagXML(xml, "nNF", true), "<nNF>123</nNF>");
  EXPECT_EQ(ExtraiTagXML(xml, "protNFe", true), "<protNFe/>");
  EXPECT_EQ(ExtraiTagXML(xml, "cStat", false), "");
  const QString comPrefixo = "<ns2:retorno><ns2:cStat>100</ns2:cStat></ns2:retorno>";
  // The tag is asked for without its namespace prefix, which stays in the text when the whole
  // element is returned.
  EXPECT_EQ(ExtraiTagXML(comPrefixo, "cStat", false), "100");
  EXPECT_EQ(ExtraiTagXML(comPrefixo, "retorno", true), comPrefixo);
}

// ---- Process helpers ----

TEST(Processos, ExecutaProgramaAguardaSemShell) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  // The program is waited for: the file it writes last is there on return.
  const QString marca = pasta.filePath("fim.txt");
  // With sh -c the first argument after the script becomes $0, so the path reaches the script
  // without being pasted into it. The sleep makes a launch that does not wait return before the
  // file exists.
  EXPECT_EQ(ExecutaProgramaAguarda("/bin/sh", {"-c", "sleep 0.2; echo ok > \"$0\"", marca}, 1), 0u);
  EXPECT_TRUE(QFile::exists(marca));
  // Arguments go as they are: blanks and shell characters are not interpreted.
  const QString estranho = pasta.filePath("a b;c $(x)");
  EXPECT_EQ(ExecutaProgramaAguarda("touch", {estranho}, 0), 0u);
  EXPECT_TRUE(QFile::exists(estranho));
  // The result tells whether the program could be started, not how it ended: exit code 3 still
  // gives 0.
  EXPECT_EQ(ExecutaProgramaAguarda("/bin/sh", {"-c", "exit 3"}, 0), 0u);

  // A failed start returns the errno value, both for a full path and for a name looked up in PATH.
  EXPECT_EQ(ExecutaProgramaAguarda(pasta.filePath("nao-existe"), {}, 0), static_cast<unsigned>(ENOENT));
  EXPECT_EQ(ExecutaProgramaAguarda("programa-que-nao-existe-xyz", {}, 0), static_cast<unsigned>(ENOENT));
  EXPECT_EQ(ExecutaProgramaAguarda(marca, {}, 0), static_cast<unsigned>(EACCES));  // not executable
}

// The program blocks SIGTERM in its threads (one watcher takes it); a program it starts begins
// with SIGTERM unblocked all the same, whether it is waited for or detached. The child copies its
// own /proc status, whose SigBlk mask has bit 15 (SIGTERM, 0x4000) clear.
TEST(Processos, ProgramaIniciadoTerminaComSIGTERM) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  sigset_t termo, antes;
  sigemptyset(&termo);
  sigaddset(&termo, SIGTERM);
  // A child inherits the signal mask through fork and exec, so blocking SIGTERM here makes the
  // test fail if a launcher does not clear it.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &termo, &antes), 0);
  const struct {
    const char* Via;
    std::function<void(const QString&)> Inicia;
  } casos[] = {
      {"ExecutaProgramaAguarda",
       [](const QString& saida) { ExecutaProgramaAguarda("cp", {"/proc/self/status", saida}, 0); }},
      {"IniciaProgramaExterno",
       [](const QString& saida) {
         TProgramaExterno real;
         const TInicioPrograma inicio = real.IniciaPrograma("cp", {"/proc/self/status", saida}, QString());
         // The detached program must have ended before its output is read, or the file could be
         // missing or cut short.
         if (inicio.OK()) real.AguardaPrograma(inicio.Processo, 10000);
       }},
  };
  for (const auto& c : casos) {
    const QString saida = pasta.filePath(QString::fromLatin1(c.Via));
    c.Inicia(saida);
    QFile status(saida);
    ASSERT_TRUE(status.open(QIODevice::ReadOnly)) << c.Via;
    bool ok = false;
    qulonglong bloqueados = 0;
    // The mask is hexadecimal and follows the seven characters of the label. If the line is
    // absent, ok stays false and the test fails instead of taking the initial 0 for a clear mask.
    for (const QByteArray& linha : status.readAll().split('\n'))
      if (linha.startsWith("SigBlk:")) bloqueados = linha.mid(7).trimmed().toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << c.Via;
    EXPECT_EQ(bloqueados & (1ull << (SIGTERM - 1)), 0u) << c.Via;
  }
  pthread_sigmask(SIG_SETMASK, &antes, nullptr);
}

TEST(Processos, MemoriaENomeDoModulo) {
  LiberaMemoria();
  EXPECT_GT(RetornaMemoriaUsadaKB(), 1000);
  const QString nome = RetornaNomeModulo();
  EXPECT_TRUE(QFileInfo(nome).isExecutable()) << nome.toStdString();
  // Canonical paths resolve symbolic links, so two different names of the same executable compare
  // equal.
  EXPECT_EQ(QFileInfo(nome).canonicalFilePath(),
            QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

TEST(Processos, ApagaArquivosExcedentesGuardaOsMaisNovos) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  // Names and ages in different orders: b is the newest, then d, e, a, c.
  const struct {
    const char* Nome;
    int HorasAtras;
  } arquivos[] = {{"log_a.txt", 30}, {"log_b.txt", 1}, {"log_c.txt", 40}, {"log_d.txt", 5}, {"log_e.txt", 10}};
  const QDateTime agora = QDateTime::currentDateTime();
  for (const auto& a : arquivos) {
    QFile f(pasta.filePath(a.Nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // The data must reach the file before its time is set; a buffered write at close would set the
    // time back to now and make all the files look new.
    f.flush();
    ASSERT_TRUE(f.setFileTime(agora.addSecs(-3600LL * a.HorasAtras), QFileDevice::FileModificationTime));
  }
  QFile outro(pasta.filePath("outro.dat"));
  ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
  outro.close();

  // The limit equals the number of files, so nothing may be deleted.
  ApagaArquivosExcedentes(pasta.filePath("log_*.txt"), 5);
  EXPECT_EQ(QDir(pasta.path()).entryList({"log_*.txt"}, QDir::Files).size(), 5);

  // The two newest by modification time stay, at 1 and 5 hours; keeping by name would have left a
  // and b, or d and e.
  ApagaArquivosExcedentes(pasta.filePath("log_*.txt"), 2);
  EXPECT_EQ(QDir(pasta.path()).entryList({"log_*.txt"}, QDir::Files, QDir::Name),
            QStringList({"log_b.txt", "log_d.txt"}));
  EXPECT_TRUE(QFile::exists(pasta.filePath("outro.dat")));

  ApagaArquivosExcedentes(pasta.filePath("log_*.txt"), 0);
  EXPECT_TRUE(QDir(pasta.path()).entryList({"log_*.txt"}, QDir::Files).isEmpty());
}

TEST(SenhaBD, CodificaEDecodificaSaoInversas) {
  QString todos;
  // The printable ASCII range, blank included, so every one of its 95 characters is checked for a
  // change and for the way back.
  for (char16_t c = 0x20; c < 0x7F; ++c) todos += QChar(c);
  const QString codificado = CodificaSenhaBD(todos);
  // The sizes must match before the loop below uses one index for both texts.
  ASSERT_EQ(codificado.size(), todos.size());
  for (qsizetype i = 0; i < todos.size(); ++i) EXPECT_NE(codificado[i], todos[i]) << i;
  EXPECT_EQ(DecodificaSenhaBD(codificado), todos);
  EXPECT_EQ(DecodificaSenhaBD(CodificaSenhaBD("masterkey")), "masterkey");
  EXPECT_NE(CodificaSenhaBD("masterkey"), "masterkey");
  // Characters outside ASCII, here ç and ã, pass through unchanged, while a and o get the same
  // code as when encoded alone.
  EXPECT_EQ(CodificaSenhaBD("ação"),
            QString("ação").replace(u'a', CodificaSenhaBD("a")[0]).replace(u'o', CodificaSenhaBD("o")[0]));
}

}  // namespace
