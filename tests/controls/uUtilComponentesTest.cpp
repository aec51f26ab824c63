/*
 * Checks the helpers shared by the components: month and year arithmetic, character counting,
 * turning titles into field names, zebra painting and the components' own copy of the SQL adapter.
 * Date and text cases compare with written results. The adapter cases compare partly with literal
 * SQL and partly with the general adapter's output, so a change in the general one must keep both
 * in step, except where the two are expected to differ.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ControlesTeste.h"
#include "controls/uUtilComponentes.h"
#include "util/AdaptaSQLBanco.h"
#include "util/AjustaColunasPreco.h"

namespace {

TDateTime D(int a, int m, int d) { return EncodeDate(a, m, d); }

struct TCasoMeses {
  int meses;
  TDateTime de;
  TDateTime para;
};

// Month ends lead to month ends: 31/01/2021 plus one month gives 28/02, and 28/02/2021 minus one
// gives 31/01, not 28/01. 30/01/2021 also goes back to the last day, 31/12/2020, while 29/04 stays
// on day 29.
TEST(uUtilComponentes, SomaMesesDataFollowsMonthEnds) {
  const TCasoMeses casos[] = {
      {1, D(2021, 1, 31), D(2021, 2, 28)},    {-1, D(2021, 3, 31), D(2021, 2, 28)},
      {-1, D(2021, 4, 30), D(2021, 3, 31)},   {-1, D(2021, 1, 30), D(2020, 12, 31)},
      {-1, D(2021, 2, 28), D(2021, 1, 31)},   {-12, D(2025, 2, 28), D(2024, 2, 29)},
      {-13, D(2021, 1, 15), D(2019, 12, 15)}, {1, D(2021, 12, 10), D(2022, 1, 10)},
      {13, D(2021, 12, 10), D(2023, 1, 10)},  {0, D(2021, 4, 30), D(2021, 4, 30)},
      {-1, D(2021, 4, 29), D(2021, 3, 29)},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", SomaMesesData(c.meses, c.de)), FormatDateTime("dd/mm/yyyy", c.para))
        << c.meses << " from " << FormatDateTime("dd/mm/yyyy", c.de).toStdString();
    // The time of day stays.
    EXPECT_NEAR(Frac(SomaMesesData(c.meses, c.de + 0.75)), 0.75, 1e-9);
  }
}

TEST(uUtilComponentes, SomaAnosDataClampsLeapDay) {
  EXPECT_EQ(SomaAnosData(1, D(2024, 2, 29)), D(2025, 2, 28));
  EXPECT_EQ(SomaAnosData(-1, D(2022, 7, 1)), D(2021, 7, 1));
}

TEST(uUtilComponentes, YearsAndMonths) {
  // Centuries are leap years only when divisible by 400, hence 1900 against 2000.
  EXPECT_FALSE(EhAnoBissexto(1900));
  EXPECT_TRUE(EhAnoBissexto(2000));
  EXPECT_TRUE(EhAnoBissexto(2024));
  EXPECT_FALSE(EhAnoBissexto(2023));
  EXPECT_EQ(RetornaDiasMes(2, 2024), 29);
  EXPECT_EQ(RetornaDiasMes(2, 2023), 28);
  EXPECT_EQ(RetornaDiasMes(4, 2023), 30);
  EXPECT_EQ(RetornaDiasMes(12, 2023), 31);
  // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950. A year that already has four
  // digits is returned as it is.
  EXPECT_EQ(RetornaAnoQuatroDigitos(D(49, 3, 1)), 2049);
  EXPECT_EQ(RetornaAnoQuatroDigitos(D(50, 3, 1)), 1950);
  EXPECT_EQ(RetornaAnoQuatroDigitos(D(2021, 3, 1)), 2021);
}

TEST(uUtilComponentes, ContaOcorrenciasCaracter) {
  EXPECT_EQ(ContaOcorrenciasCaracter("sum((a)+(b))", '('), 3);
  EXPECT_EQ(ContaOcorrenciasCaracter("", ')'), 0);
}

// Each character gives exactly one, so the length stays: in "Nº ñ ü #1" the four replaced
// characters and the three blanks between them make the seven blanks of the result.
TEST(uUtilComponentes, RemoveAcentosComponentesTurnsTitlesIntoFieldNames) {
  EXPECT_EQ(RemoveAcentosComponentes("Descrição"), "Descricao");
  EXPECT_EQ(RemoveAcentosComponentes("Cód."), "Cod.");
  EXPECT_EQ(RemoveAcentosComponentes("ÀÁÂÃ àáâã éêÉÊ íÍ óôõÓÔÕ úÚ çÇ"), "AAAA aaaa eeEE iI oooOOO uU cC");
  // Other characters, including letters with accents the rule does not fold, become blanks.
  EXPECT_EQ(RemoveAcentosComponentes("Nº ñ ü #1"), "N       1");
  EXPECT_EQ(RemoveAcentosComponentes("a.b:c;d-e\\f/g[h](i)*j,k@l_m"), "a.b:c;d-e\\f/g[h](i)*j,k@l_m");
}

// The return value and the call of the drawing function must agree: both happen for even,
// unselected records only, and otherwise the image stays white.
TEST(uUtilComponentes, PintaLinhaZebradaPaintsEvenUnselectedRows) {
  QImage img(10, 10, QImage::Format_RGB32);
  struct TCaso {
    int recNo;
    bool selecionada;
    bool pinta;
  } casos[] = {{2, false, true}, {1, false, false}, {2, true, false}, {4, false, true}};
  for (const auto& c : casos) {
    img.fill(Qt::white);
    bool desenhou = false;
    QPainter p(&img);
    const bool r = PintaLinhaZebrada(c.recNo, p, QRect(0, 0, 10, 10), c.selecionada, [&] { desenhou = true; });
    // The painter is finished before the pixel is read, so the image holds all that was drawn.
    p.end();
    EXPECT_EQ(r, c.pinta) << c.recNo;
    EXPECT_EQ(desenhou, c.pinta);
    EXPECT_EQ(QColor(img.pixel(5, 5)), c.pinta ? QColor(223, 239, 255) : QColor(Qt::white));
  }
}

}  // namespace

namespace {

TEST(uUtilComponentes, AdapterCopyJoinsAggregatesToTheirParenthesis) {
  EXPECT_EQ(AdaptaSQLBancoComponentes("select sum  (x) from t", "SQLSERVER", 1, false), "select SUM(x) from t");
  // The database kind is compared without regard to case, and the aggregate's name comes out in
  // capitals.
  EXPECT_EQ(AdaptaSQLBancoComponentes("select a,count (b) from t", "sqlserver", 1, false), "select a,COUNT(b) from t");
  // A name used as an alias is joined to the word after it.
  EXPECT_EQ(AdaptaSQLBancoComponentes("select x SUM from t", "SQLSERVER", 1, false), "select x SUMfrom t");
  // Other database kinds only get the price rewrite.
  EXPECT_EQ(AdaptaSQLBancoComponentes("select sum  (x) from t", "ORACLE", 1, false), "select sum  (x) from t");
  // The rest is the general adapter's.
  EXPECT_EQ(AdaptaSQLBancoComponentes("select A.X || B.Y NOME from T", "SQLSERVER", 1, false),
            AdaptaSQLBanco("select A.X || B.Y NOME from T", "SQLSERVER", 1, false));
  const QString preco = "select I.PRECO_A_VISTA from PEC_ITEM_ESTOQUE I";
  EXPECT_EQ(AjustaColunasPrecoComponentes(preco, 3, false), AjustaColunasPreco(preco, 3, false));
  EXPECT_EQ(MontaSubSelectPrecoComponentes("PRECO_GARANTIA", "I", 3), MontaSubSelectPreco("PRECO_GARANTIA", "I", 3));
}

// A sub-select reading 16 tables whose first condition names the sixteenth table: the general
// adapter knows all 16 aliases and correlates with the outer alias A; the controls' copy keeps
// only 15, so it takes B16 for the outer alias, as it does for any alias it did not keep.
TEST(uUtilComponentes, AdapterCopyKeepsFifteenAliasesOfASubSelect) {
  // Builds the query for a number of tables: 2 gives "T1 B1, T2 B2" with the condition on B2.K.
  // The condition names the last alias, so it is the first one lost when the list is cut.
  auto sql = [](int tabelas) {
    QString de;
    for (int i = 1; i <= tabelas; ++i) de += QStringLiteral("%1T%2 B%2").arg(i > 1 ? ", " : "").arg(i);
    return "select A.X, sum((select sum(B1.Q) from " + de + " where B" + QString::number(tabelas) +
           ".K = A.K)) V from TA A group by A.X";
  };
  for (int tabelas : {15, 16}) {
    // Adds the number of tables to a failure message, as both rounds run the same checks.
    SCOPED_TRACE(tabelas);
    const QString geral = AdaptaSQLBanco(sql(tabelas), "SQLSERVER", 1, false);
    const QString copia = AdaptaSQLBancoComponentes(sql(tabelas), "SQLSERVER", 1, false);
    EXPECT_TRUE(geral.contains("T1 on ( T1.K = A.K)")) << geral.toStdString();
    if (tabelas == 15)
      EXPECT_EQ(copia, geral);
    else
      EXPECT_FALSE(copia.contains("T1 on ( T1.K = A.K)")) << copia.toStdString();
  }
}

}  // namespace
