// The utility library through its C interface and through the wrappers of QelUtils: date
// literals (run on a real Firebird database for "INTERBASE"), month texts, day numbers, the
// keyed cipher and the self-closing box.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>
#include <limits>

#include "platform/libs/ZbUtils01/ZbUtils01.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"
#include "util/QelUtils.h"

namespace {

// Copies the text, so the QString no longer depends on the buffer behind the returned pointer.
QString Q(const char16_t* p) { return QString::fromUtf16(p); }

TDateTime Dia(int a, int m, int d) { return EncodeDate(a, m, d); }
// A TDateTime is a day number plus a fraction of a day. Adding the two fits day numbers from 0 up;
// before that the fraction is subtracted, so 06:00 on 29/12/1899 is -1.25 and not -0.75. Cases
// that early write the number out.
TDateTime DiaHora(int a, int m, int d, int h, int n, int s, int ms = 0) {
  return EncodeDate(a, m, d) + EncodeTime(h, n, s, ms);
}

// ---- Date literals ----

struct TCasoLiteral {
  // Each row gives a database kind and a value, then the date literal and the timestamp literal
  // expected for them. Empty expected texts stand for values that have no literal.
  const char* Banco;
  TDateTime Valor;
  const char* Data;
  const char* DataHora;
};

class LiteraisSQL : public ::testing::TestWithParam<TCasoLiteral> {};

// Both formatters get the same value, so a row also shows that the date form drops the time while
// the other keeps it.
TEST_P(LiteraisSQL, FormaPorTipoDeBanco) {
  const TCasoLiteral& c = GetParam();
  EXPECT_EQ(FormataDataSQL(c.Banco, c.Valor), QString::fromUtf8(c.Data));
  EXPECT_EQ(FormataDataHoraSQL(c.Banco, c.Valor), QString::fromUtf8(c.DataHora));
}

// The row 0.4 ms before midnight separates the two forms: the date is taken from the whole day and
// stays at 31/12/2024, while the timestamp is rounded first and moves on to 01/01/2025. NaN and
// day number 1.0e7, which lies beyond the year 9999, give empty texts.
INSTANTIATE_TEST_SUITE_P(
    Tipos, LiteraisSQL,
    ::testing::Values(
        TCasoLiteral{"INTERBASE", DiaHora(2024, 3, 5, 14, 30, 5), "CAST('2024-03-05' AS DATE)",
                     "CAST('2024-03-05 14:30:05' AS TIMESTAMP)"},
        TCasoLiteral{"ORACLE", DiaHora(2024, 3, 5, 14, 30, 5), "TO_DATE('05/03/2024','DD/MM/YYYY')",
                     "TO_DATE('05/03/2024 14:30:05','DD/MM/YYYY HH24:MI:SS')"},
        TCasoLiteral{"SQLSERVER", DiaHora(2024, 3, 5, 14, 30, 5), "CONVERT(DATETIME,'20240305',112)",
                     "CONVERT(DATETIME,'2024-03-05T14:30:05',126)"},
        TCasoLiteral{"DB2", DiaHora(2024, 3, 5, 14, 30, 5), "DATE('2024-03-05')", "TIMESTAMP('2024-03-05-14.30.05')"},
        // The kind is compared trimmed and without regard to case; an unknown kind gets the CAST form.
        TCasoLiteral{" oracle ", Dia(1999, 12, 31), "TO_DATE('31/12/1999','DD/MM/YYYY')",
                     "TO_DATE('31/12/1999 00:00:00','DD/MM/YYYY HH24:MI:SS')"},
        TCasoLiteral{"", Dia(2000, 2, 29), "CAST('2000-02-29' AS DATE)", "CAST('2000-02-29 00:00:00' AS TIMESTAMP)"},
        // Milliseconds are dropped after rounding to the millisecond; 23:59:59.9996 rounds to midnight.
        TCasoLiteral{"INTERBASE", DiaHora(2024, 3, 5, 14, 30, 5, 999), "CAST('2024-03-05' AS DATE)",
                     "CAST('2024-03-05 14:30:05' AS TIMESTAMP)"},
        TCasoLiteral{"INTERBASE", Dia(2024, 12, 31) + (86400000.0 - 0.4) / 86400000.0, "CAST('2024-12-31' AS DATE)",
                     "CAST('2025-01-01 00:00:00' AS TIMESTAMP)"},
        // Before 30/12/1899 the fraction still counts forward from midnight.
        TCasoLiteral{"INTERBASE", -1.25, "CAST('1899-12-29' AS DATE)", "CAST('1899-12-29 06:00:00' AS TIMESTAMP)"},
        TCasoLiteral{"INTERBASE", std::numeric_limits<double>::quiet_NaN(), "", ""},
        TCasoLiteral{"ORACLE", 1.0e7, "", ""}));

TEST(LiteraisSQLFirebird, CadaLiteralValeNoBanco) {
  auto db = TestDatabase::Create();
  struct {
    TDateTime Valor;
    // Whole seconds only: the last case goes in with 500 ms and must come back without them.
    QDateTime Esperado;
  } casos[] = {
      {DiaHora(2024, 3, 5, 14, 30, 5), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 5))},
      {Dia(2000, 2, 29), QDateTime(QDate(2000, 2, 29), QTime(0, 0))},
      {DiaHora(1899, 12, 30, 23, 59, 59), QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59))},
      {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
      {DiaHora(2099, 12, 31, 12, 0, 0, 500), QDateTime(QDate(2099, 12, 31), QTime(12, 0, 0))},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(FormataDataHoraSQL("INTERBASE", c.Valor).toStdString());
    // RDB$DATABASE has exactly one row, so the SELECT yields the literal once, as the server
    // itself understood it.
    EXPECT_EQ(db->Scalar("SELECT " + FormataDataSQL("INTERBASE", c.Valor) + " FROM RDB$DATABASE").toDate(),
              c.Esperado.date());
    EXPECT_EQ(db->Scalar("SELECT " + FormataDataHoraSQL("INTERBASE", c.Valor) + " FROM RDB$DATABASE").toDateTime(),
              c.Esperado);
  }
  // After a comparison operator and inside BETWEEN ... AND ...
  const QString sql = "SELECT COUNT(*) FROM RDB$DATABASE WHERE " + FormataDataSQL("INTERBASE", Dia(2024, 3, 5)) +
                      " BETWEEN " + FormataDataSQL("INTERBASE", Dia(2024, 3, 1)) + " AND " +
                      FormataDataHoraSQL("INTERBASE", DiaHora(2024, 3, 5, 0, 0, 0)) + " AND " +
                      FormataDataHoraSQL("INTERBASE", DiaHora(2024, 3, 5, 8, 0, 0)) + " > " +
                      FormataDataSQL("INTERBASE", Dia(2024, 3, 5));
  // COUNT over the one-row table is 1 only when both conditions hold. The upper bound of BETWEEN
  // is midnight of the same day and is included, and 08:00 has to compare as later than the bare
  // date.
  EXPECT_EQ(db->Scalar(sql).toInt(), 1);
}

// ---- Month texts and day texts ----

TEST(TextosDeMes, AnoMesMesAnoEDiaMesAno) {
  EXPECT_EQ(ConverteDataAnoMes(Dia(2024, 3, 5)), "202403");
  EXPECT_EQ(ConverteDataAnoMes(std::numeric_limits<double>::infinity()), "");
  struct {
    const char* Entrada;
    // Leading blanks are accepted, but the rest must be six digits with a month from 01 to 12;
    // otherwise the text is empty.
    const char* MesAno;
  } anoMes[] = {{"202403", "03/2024"},
                {" 202401", "01/2024"},
                {"202412", "12/2024"},
                {"202413", ""},
                {"202400", ""},
                {"2024-03", ""},
                {"", ""},
                {"abcdef", ""}};
  for (const auto& c : anoMes) EXPECT_EQ(ConverteAnoMesMesAno(c.Entrada), c.MesAno) << c.Entrada;

  struct {
    const char* Entrada;
    // The number is year * 10000 + month * 100 + day: 2024, 3 and 5 give 20240305. It is 0 for a
    // rejected text, such as one with mixed separators, a two-digit year or a day missing from the
    // calendar. A time may follow, but an impossible one such as 25:00 rejects the whole text.
    int Amd;
  } dma[] = {{"05/03/2024", 20240305},
             {"5/3/2024", 20240305},
             {"05-03-2024", 20240305},
             {"05.03.2024", 20240305},
             {"29/02/2024", 20240229},
             {"05/03/2024 14:30", 20240305},
             {"29/02/2023", 0},
             {"05/03-2024", 0},
             {"05/03/24", 0},
             {"2024-03-05", 0},
             {"", 0},
             {"05/03/2024 25:00", 0}};
  for (const auto& c : dma) EXPECT_EQ(ConverteDmaAmd(c.Entrada), c.Amd) << c.Entrada;
}

TEST(TextosDeMes, SomaMesesAnoMesSegueAOrdemDasDatas) {
  // November plus 3 is month 14, so the year carries and February 2025 results.
  EXPECT_EQ(SomaMesesAnoMes("202411", 3), "202502");
  EXPECT_EQ(SomaMesesAnoMes("202401", -1), "202312");
  EXPECT_EQ(SomaMesesAnoMes("202401", -25), "202112");
  EXPECT_EQ(SomaMesesAnoMes("202401", 0), "202401");
  EXPECT_EQ(SomaMesesAnoMes("202413", 1), "");
  // A result past the year 9999 no longer fits the six digits and gives an empty text.
  EXPECT_EQ(SomaMesesAnoMes("999912", 1), "");
  QString anterior = "199911";
  // With the year first and a fixed width, comparing the texts as strings follows the dates. The
  // 29 steps run from 199911 to 200204 and cross three year ends, where a wrong carry would break
  // the order.
  for (int i = 1; i < 30; ++i) {
    const QString atual = SomaMesesAnoMes("199911", i);
    EXPECT_LT(anterior, atual);
    anterior = atual;
  }
}

TEST(TextosDeMes, PrimeiroEUltimoDiaDoMes) {
  EXPECT_EQ(RetornaUltimoDiaTexto("10/02/2024"), "29/02/2024");
  EXPECT_EQ(RetornaUltimoDiaTexto("1/4/2023"), "30/04/2023");
  EXPECT_EQ(RetornaPrimeiroDiaTexto("10/02/2024"), "01/02/2024");
  EXPECT_EQ(RetornaUltimoDiaTexto("32/01/2024"), "");
  EXPECT_EQ(RetornaPrimeiroDiaTexto("xx"), "");
  // The time of day is dropped as well: 15:00 goes in and midnight of the last day comes out.
  EXPECT_DOUBLE_EQ(RetornaUltimoDia(DiaHora(2023, 2, 10, 15, 0, 0)), Dia(2023, 2, 28));
  EXPECT_DOUBLE_EQ(RetornaPrimeiroDia(DiaHora(2023, 12, 31, 23, 0, 0)), Dia(2023, 12, 1));
}

// ---- Date arithmetic ----

TEST(AritmeticaDeDatas, SomaMesesCortaNoUltimoDiaEGuardaAHora) {
  // A day missing from the target month is cut to that month's last day, which is 29 or 28
  // depending on the leap year.
  EXPECT_DOUBLE_EQ(SomaMeses(Dia(2024, 1, 31), 1), Dia(2024, 2, 29));
  EXPECT_DOUBLE_EQ(SomaMeses(Dia(2023, 1, 31), 1), Dia(2023, 2, 28));
  EXPECT_DOUBLE_EQ(SomaMeses(Dia(2024, 3, 31), -1), Dia(2024, 2, 29));
  EXPECT_DOUBLE_EQ(SomaMeses(Dia(2024, 1, 15), -13), Dia(2022, 12, 15));
  // Adding the time back to another day number can change the last bits, so the comparison allows
  // 1e-9 of a day, less than a tenth of a millisecond.
  EXPECT_NEAR(SomaMeses(DiaHora(2024, 1, 15, 18, 0, 0), 2), DiaHora(2024, 3, 15, 18, 0, 0), 1e-9);
  EXPECT_DOUBLE_EQ(SomaAnos(Dia(2024, 2, 29), 1), Dia(2025, 2, 28));
  EXPECT_DOUBLE_EQ(SomaAnos(Dia(2024, 2, 29), -4), Dia(2020, 2, 29));
  // Past the year 9999 the result is 0, which is also the day number of 30/12/1899; a caller
  // cannot tell the two apart by the value.
  EXPECT_DOUBLE_EQ(SomaMeses(Dia(9999, 12, 1), 1), 0);
}

TEST(AritmeticaDeDatas, DiferencaEmMesesDeCalendario) {
  // Days are ignored and the second date is taken from the first: one day apart across a month end
  // counts as 1, while two dates within March count as 0. March 2024 less January 2023 is 12 + 2 =
  // 14, although the 20th has not been reached.
  EXPECT_EQ(CalculaDiferencaMeses(Dia(2024, 2, 1), Dia(2024, 1, 31)), 1);
  EXPECT_EQ(CalculaDiferencaMeses(Dia(2024, 3, 15), Dia(2023, 1, 20)), 14);
  EXPECT_EQ(CalculaDiferencaMeses(Dia(2023, 1, 20), Dia(2024, 3, 15)), -14);
  EXPECT_EQ(CalculaDiferencaMeses(Dia(2024, 3, 31), Dia(2024, 3, 1)), 0);
}

TEST(AritmeticaDeDatas, AnoMesENumerosDeDia) {
  EXPECT_EQ(RetornaAno(DiaHora(2024, 3, 5, 23, 59, 0)), 2024);
  EXPECT_EQ(RetornaMes(DiaHora(2024, 3, 5, 23, 59, 0)), 3);
  // The result is the day number plus 2415019: 01/01/2000 is day 36526, which gives 2451545.
  EXPECT_EQ(RetornaDataJuliana(Dia(2000, 1, 1)), 2451545);
  EXPECT_EQ(RetornaDataJuliana(0), 2415019);
  // Saturday 02/03/2024 to Friday 08/03/2024 give the remainders 0 to 6.
  for (int i = 0; i < 7; ++i) {
    const TDateTime d = Dia(2024, 3, 2) + i;
    EXPECT_EQ(RetornaJuliano(d) % 7, i);
    // 0.75 is 18:00; the time must not push the number on to the next day.
    EXPECT_EQ(RetornaJuliano(d + 0.75) % 7, i);
  }
  EXPECT_EQ(RetornaJuliano(0) % 7, 0);  // 30/12/1899 was a Saturday
}

// ---- Text tests ----

TEST(TestesDeTexto, DatasENumeros) {
  struct {
    const char* Texto;
    // The calendar is checked, not just the shape: 29/02/2023 fails, and 05/13/2024 is not reread
    // as month before day.
    bool Data;
  } datas[] = {{"05/03/2024", true}, {"31/12/1999 23:59:59", true}, {"29/02/2023", false}, {"", false},
               {"hoje", false},      {"05/13/2024", false}};
  for (const auto& c : datas) EXPECT_EQ(EhData(c.Texto), c.Data) << c.Texto;

  struct {
    const char* Texto;
    // One sign, one decimal comma or point and blanks around the number are allowed, and the
    // digits may stand on just one side of the separator. A sign alone, a second separator, an
    // exponent or an inner blank is refused.
    bool Numero;
  } numeros[] = {{"123", true}, {"-1,5", true}, {"+2.25", true},  {" 7 ", true},  {",5", true},   {"1,", true},
                 {"", false},   {"-", false},   {"1,2,3", false}, {"1e5", false}, {"12a", false}, {"1 2", false}};
  for (const auto& c : numeros) EXPECT_EQ(EhNumero(c.Texto), c.Numero) << c.Texto;
}

TEST(TestesDeTexto, ContaERetiraCaracteres) {
  EXPECT_EQ(ContaCaracter("a;b;;c", u';'), 3);
  EXPECT_EQ(ContaCaracter("ação", u'ç'), 1);
  EXPECT_EQ(ContaCaracter("", u';'), 0);
  // The characters to remove come first and the text second, the reverse of ContaCaracter's order.
  EXPECT_EQ(RetiraCaracteres(".", "12.345.678"), "12345678");
  EXPECT_EQ(RetiraCaracteres("", "abc"), "abc");
}

// ---- The result buffer of the C interface ----

TEST(InterfaceC, ResultadoPodeVoltarComoArgumentoEPonteiroNuloEVazio) {
  // The inner result is the outer argument, so a function has to finish reading its argument
  // before it overwrites a result buffer the two may share. In the next line "abcab" loses its b's
  // to become "aca", then its a's, leaving "c".
  EXPECT_EQ(Q(DLL_AmPMesAno(DLL_DataPAm(Dia(2024, 7, 9)))), "07/2024");
  EXPECT_EQ(Q(DLL_RetiraStrings(u"a", DLL_RetiraStrings(u"b", u"abcab"))), "c");
  // A null kind acts like an unknown one and gets the CAST form.
  EXPECT_EQ(Q(DLL_DataPSql(Dia(2024, 7, 9), nullptr)), "CAST('2024-07-09' AS DATE)");
  EXPECT_EQ(DLL_DmaPAmd(nullptr), 0);
  EXPECT_FALSE(DLL_IsNumber(nullptr));
  EXPECT_EQ(Q(DLL_DeCript(nullptr)), "");
}

// ---- The cipher ----

class Cifra : public ::testing::Test {
 protected:
  void SetUp() override { Restaura(); }
  void TearDown() override { Restaura(); }
  // The key is state of the whole process, held in an environment variable and in the defined key.
  // Clearing both before and after each test keeps one test's key from reaching the next.
  static void Restaura() {
    unsetenv("QUARN_CHAVE_CRIPT");
    DefineChaveCriptografia(QString());
  }
};

TEST_F(Cifra, IdaEVoltaComAcentos) {
  const QString textos[] = {"a", "Senha123", "ação ÇÃO ü ñ €", "com espaços e 'aspas' \"duplas\"",
                            QString(100, u'x') + "fim"};
  for (const QString& t : textos) {
    const QString c = Criptografa(t);
    EXPECT_NE(c, t);
    EXPECT_FALSE(c.contains(t));
    for (QChar ch : c) EXPECT_LT(ch.unicode(), 128) << c.toStdString();
    EXPECT_EQ(Descriptografa(c), t);
    // Blanks at the ends are ignored on decryption, so a value read back from a fixed-width column
    // still decrypts.
    EXPECT_EQ(Descriptografa("  " + c + "  "), t);  // blank-padded columns
    EXPECT_EQ(Criptografa(t), c);                   // equal texts give equal forms
  }
  EXPECT_EQ(Criptografa(""), "");
  EXPECT_EQ(Descriptografa(""), "");
  EXPECT_NE(Criptografa("SENHA"), Criptografa("senha"));
}

TEST_F(Cifra, OutraChaveNaoDecifra) {
  const QString c = Criptografa("segredo");
  DefineChaveCriptografia("outra chave");
  EXPECT_NE(Criptografa("segredo"), c);
  // A wrong key gives an empty text instead of garbage, so the caller can recognise the failure.
  EXPECT_EQ(Descriptografa(c), "");
  EXPECT_EQ(Descriptografa(Criptografa("segredo")), "segredo");
  // An empty key removes the defined one and brings the previous choice back, as the next check
  // shows.
  DefineChaveCriptografia(QString());
  EXPECT_EQ(Descriptografa(c), "segredo");
}

TEST_F(Cifra, ChaveDoAmbienteQuandoNaoDefinida) {
  const QString padrao = Criptografa("segredo");
  // Takes effect on the next call, so the environment is not read just once at start-up. The order
  // of choice is the defined key, then this variable, then the built-in default.
  setenv("QUARN_CHAVE_CRIPT", "chave do ambiente", 1);
  const QString doAmbiente = Criptografa("segredo");
  EXPECT_NE(doAmbiente, padrao);
  EXPECT_EQ(Descriptografa(padrao), "");
  DefineChaveCriptografia("chave do ambiente");
  EXPECT_EQ(Criptografa("segredo"), doAmbiente);  // the same key, however it came
  DefineChaveCriptografia("mais forte");
  EXPECT_EQ(Descriptografa(doAmbiente), "");  // the defined key wins over the environment
  DefineChaveCriptografia(QString());
  unsetenv("QUARN_CHAVE_CRIPT");
  EXPECT_EQ(Descriptografa(padrao), "segredo");
}

TEST_F(Cifra, TextoQueNaoDecifraDaVazio) {
  QString adulterado = Criptografa("segredo");
  // Swaps the middle character for "A", or for "B" where it already is "A", so the text is certain
  // to change.
  adulterado[adulterado.size() / 2] = adulterado[adulterado.size() / 2] == u'A' ? u'B' : u'A';
  const QString ruins[] = {
      "!!!!", "abcd", "QUJD", "AAAAAAAAAAAA", "çãoçãoçãoçãoçãoç", adulterado, Criptografa("segredo").left(8)};
  // Malformed, altered and cut texts all end in an empty result, and none may raise an exception.
  for (const QString& r : ruins) EXPECT_EQ(Descriptografa(r), "") << r.toStdString();
}

// ---- The self-closing box ----

TEST(MensagemTemporizada, PassaPeloServicoDeDialogos) {
  TScriptedDialogsScope dialogos;
  // The answer is queued before the call, which then returns it without waiting for a user or for
  // the 30 seconds.
  dialogos->PushAnswer(mrOk);
  const int r = ExibeMensagemTemporizada("Não foi possível alterar a sessão.", mtError, mbOKOnly, 30, 7, 2);
  EXPECT_EQ(r, mrOk);
  ASSERT_EQ(dialogos->CallCount(), 1);
  const TDialogCall& c = dialogos->LastCall();
  EXPECT_EQ(c.Kind, TDialogCall::dkTimed);
  EXPECT_EQ(c.Type, mtError);
  EXPECT_EQ(c.Buttons, mbOKOnly);
  EXPECT_EQ(c.Seconds, 30);
  EXPECT_EQ(c.Text, "Não foi possível alterar a sessão.");
  // 99 matches no dialog type, and the C interface then passes mtCustom on.
  EXPECT_EQ(DLL_MessageDlgTimmer(u"x", 99, mbOKOnly, 1, 0, 2), mrOk);
  EXPECT_EQ(dialogos->LastCall().Type, mtCustom);
}

}  // namespace
