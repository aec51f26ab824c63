// TStringLista (searches, loaders from a real Firebird query, month lists) and TIntList.

#include <gtest/gtest.h>

#include <memory>

#include "platform/data/SQLConnection.h"
#include "platform/data/SQLQuery.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestDatabase.h"
#include "util/IntList.h"
#include "util/StringLista.h"

namespace {

TStringLista Lista(const QStringList& itens) {
  TStringLista l;
  l.AddStrings(itens);
  return l;
}

// ---- Searches ----

TEST(StringListaBusca, EncontraExatoComMaiusculas) {
  // "Abc" comes first, so index 1 shows that case is respected. On failure the index is
  // overwritten with -1.
  const TStringLista l = Lista({"Abc", "abc", "x"});
  int i = 99;
  EXPECT_TRUE(l.Encontra("abc", i));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(l.Encontra("ABC", i));  // differs only in case
  EXPECT_EQ(i, -1);
  EXPECT_FALSE(l.Encontra("ab", i));
  EXPECT_EQ(i, -1);
}

// Items are split at the dash and the parts trimmed, and the search must equal one whole part.
// "20" occurs in items 0 and 3 and the first wins; the fragment "1", the full item "10 - 20" and
// an empty search find nothing.
TEST(StringListaBusca, EncontraGrupo) {
  const TStringLista l = Lista({"10 - 20", "30-40", "50", "20 -60"});
  struct {
    const char* Procura;
    bool Achou;
    int Indice;
  } casos[] = {{"10", true, 0}, {"20", true, 0},  {"40", true, 1},        {"50", true, 2},
               {"60", true, 3}, {"1", false, -1}, {"10 - 20", false, -1}, {"", false, -1}};
  for (const auto& c : casos) {
    // Reset for each case, so that the -1 has to come from the call.
    int i = 99;
    EXPECT_EQ(l.EncontraGrupo(c.Procura, i), c.Achou) << c.Procura;
    EXPECT_EQ(i, c.Indice) << c.Procura;
  }
}

// ---- Loaders from a query ----

class StringListaQuery : public ::testing::Test {
 protected:
  // The table is filled through m_db and read through a second connection of the class the loaders
  // work with, opened with the test database's own path and login.
  void SetUp() override {
    m_db = TestDatabase::Create();
    m_db->Exec("CREATE TABLE T_LISTA (ORDEM INTEGER, V VARCHAR(10), G VARCHAR(10))");
    // The rows hold repeats (b, a), a pair differing only in case (b, B) and an empty value, with
    // the groups interleaved.
    const struct {
      int Ordem;
      const char* V;
      const char* G;
    } linhas[] = {{1, "b", "jan"}, {2, "a", "fev"}, {3, "b", "jan"}, {4, "B", "mar"}, {5, "c", "fev"},
                  {6, "", "jan"},  {7, "d", "fev"}, {8, "a", "jan"}, {9, "e", "fev"}};
    for (const auto& l : linhas) m_db->Exec("INSERT INTO T_LISTA VALUES (?, ?, ?)", {l.Ordem, l.V, l.G});
    m_con = std::make_unique<TSQLConnection>();
    m_con->SetDriverName("Firebird");
    m_con->Params().SetValues("DataBase", m_db->Path());
    m_con->Params().SetValues("User_Name", m_db->User());
    m_con->Params().SetValues("Password", m_db->Password());
    m_con->Open();
  }
  // Returns the query already open. It keeps a plain pointer to m_con, so it must not outlive the
  // fixture.
  std::unique_ptr<TSQLQuery> Query(const QString& sql) {
    auto q = std::make_unique<TSQLQuery>();
    q->SetSQLConnection(m_con.get());
    q->SetSQL(sql);
    q->Open();
    return q;
  }
  // Members are destroyed in reverse order, so the connection goes before the database it is
  // connected to. Keep m_con declared last.
  std::unique_ptr<TestDatabase> m_db;
  std::unique_ptr<TSQLConnection> m_con;
};

// Repeats are dropped by exact comparison, so "b" and "B" both stay, and so does the empty value.
// Each load replaces the old content and sees all rows again, although the previous load has
// already read through the same query.
TEST_F(StringListaQuery, CarregaQueryValoresDistintosNaOrdemVista) {
  auto q = Query("SELECT ORDEM, V, G FROM T_LISTA ORDER BY ORDEM");
  TStringLista l;
  l.CarregaQuery(q.get(), 1);
  EXPECT_EQ(l.List(), QStringList({"b", "a", "B", "c", "", "d", "e"}));
  l.CarregaDataSet(q.get(), 2);
  EXPECT_EQ(l.List(), QStringList({"jan", "fev", "mar"}));
  l.CarregaQuery(q.get(), 3);  // no such field: left empty
  EXPECT_EQ(l.Count(), 0);
}

// No rows gives one empty item, while a missing field gives none, so Count alone does not show
// whether data was found.
TEST_F(StringListaQuery, CarregaQueryVaziaDeixaUmItemVazio) {
  auto q = Query("SELECT V FROM T_LISTA WHERE ORDEM < 0");
  TStringLista l = Lista({"velho"});
  l.CarregaQuery(q.get(), 0);
  EXPECT_EQ(l.List(), QStringList({""}));
}

TEST_F(StringListaQuery, CarregaQueryGrupoPivotaPorGrupo) {
  // jan: b, b, "", a   fev: a, c, d, e   mar: B
  auto q = Query("SELECT V, G FROM T_LISTA ORDER BY ORDEM");
  TStringLista l;
  // Column 0 is the value, column 1 the group. Line n joins the nth non-empty value of each group,
  // in the order jan, fev, mar, and repeats are kept: jan supplies b, b, a. A group that has run
  // out leaves no gap, so "e" stands without separators and a position does not identify its
  // group.
  l.CarregaQueryGrupo(q.get(), 0, 1, ";");
  EXPECT_EQ(l.List(), QStringList({"b;a;B", "b;c", "a;d", "e"}));
}

// ---- Month lists ----

TEST(StringListaMeses, CarregaDatasGrupoMensalEDiario) {
  TStringLista l;
  // The third argument starts the comparison column, which advances month by month with the first
  // and also crosses the year end: 202312 is followed by 202401.
  l.CarregaDatasGrupo("202311", "202402", "202211", "Mensal");
  EXPECT_EQ(l.List(), QStringList({"202311- 202211", "202312- 202212", "202401- 202301", "202402- 202302"}));
  l.ConvAmPMa();
  EXPECT_EQ(l.List(), QStringList({"11/2023- 11/2022", "12/2023- 12/2022", "01/2024- 01/2023", "02/2024- 02/2023"}));

  // A start after the end gives an empty list.
  l.CarregaDatasGrupo("202403", "202402", "202303", "Mensal");
  EXPECT_EQ(l.Count(), 0);
  l.CarregaDatasGrupo("lixo", "zzzz", "202303", "Mensal");  // ends instead of looping
  EXPECT_EQ(l.List(), QStringList({"lixo- 202303"}));

  TFormatSettings& fs = FormatSettings();
  const TFormatSettings antes = fs;
  // Daily dates are read and written in the session format, so dd/mm/yyyy is set here and the
  // saved copy put back at the end.
  fs = TFormatSettings::PtBr();
  l.CarregaDatasGrupo("28/02/2024", "01/03/2024", "27/02/2023", "Diario");
  // Each column follows its own calendar: 2024 has a 29 February and 2023 does not, yet both reach
  // 1 March in the third line.
  EXPECT_EQ(l.List(), QStringList({"28/02/2024- 27/02/2023", "29/02/2024- 28/02/2023", "01/03/2024- 01/03/2023"}));
  EXPECT_THROW(l.CarregaDatasGrupo("31/02/2024", "01/03/2024", "27/02/2023", "Diario"), EConvertError);
  fs = antes;
}

TEST(StringListaMeses, ConvAmPMaItemSimples) {
  // The second item has no blank after the dash; both halves are converted and the spacing stays
  // as it was.
  TStringLista l = Lista({"202401", "202412-202501"});
  l.ConvAmPMa();
  EXPECT_EQ(l.List(), QStringList({"01/2024", "12/2024-01/2025"}));
}

// ---- Comma text and integer sort ----

TEST(StringListaTexto, CarregaDeStringVirgula) {
  // Empty text gives one empty item, and every comma adds another. Quotes are removed but do not
  // protect a comma: "x, y" in quotes still becomes two items.
  struct {
    const char* Texto;
    QStringList Esperado;
  } casos[] = {
      {"a, b ,\"c\"", {"a", "b", "c"}}, {"", {""}}, {"a,", {"a", ""}}, {",,", {"", "", ""}}, {" \"x, y\" ", {"x", "y"}},
  };
  for (const auto& c : casos) {
    TStringLista l = Lista({"velho"});
    l.CarregaDeStringVirgula(c.Texto);
    EXPECT_EQ(l.List(), c.Esperado) << c.Texto;
  }
}

TEST(StringListaTexto, SortIntPorValorNumerico) {
  // As text, "100" would come before "9 ". The two nines are equal as numbers and keep their
  // order, and the items keep their blanks.
  TStringLista l = Lista({" 10", "9 ", "100", "-5", " 9"});
  l.SortInt();
  EXPECT_EQ(l.List(), QStringList({"-5", "9 ", " 9", " 10", "100"}));

  // The bad item raises the error before anything has moved, so the list keeps its original order.
  TStringLista ruim = Lista({"3", "x", "1"});
  EXPECT_THROW(ruim.SortInt(), EConvertError);
  EXPECT_EQ(ruim.List(), QStringList({"3", "x", "1"}));

  // With a single item there is nothing to compare, and the text is not converted.
  TStringLista um = Lista({"x"});
  EXPECT_NO_THROW(um.SortInt());
}

TEST(StringListaTexto, LeituraForaDaListaLevantaErro) {
  const TStringLista l = Lista({"a"});
  EXPECT_THROW(l.Strings(1), EListError);
}

// ---- TIntList ----

TEST(IntList, AdicionaBuscaOrdenaERemove) {
  TIntList l;
  EXPECT_EQ(l.Count(), 0);
  // Larger than 32 bits, to show that the list stores the full 64-bit value.
  const qint64 grande = (qint64(1) << 40) + 7;
  for (qint64 v : {qint64(30), qint64(-2), grande, qint64(30), qint64(5)}) l.Add(v);
  EXPECT_EQ(l.Count(), 5);

  int pos = 99;
  EXPECT_TRUE(l.Find(30, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(l.Find(5, pos));
  EXPECT_EQ(pos, 4);
  EXPECT_FALSE(l.Find(77, pos));
  // Position 0 is also a valid hit, so only the return value tells whether the number was found.
  EXPECT_EQ(pos, 0);  // absent: 0, not -1

  l.Sort();
  EXPECT_EQ(l.Ints(0), -2);
  EXPECT_EQ(l[1], 5);
  EXPECT_EQ(l.GetInts(2), 30);
  EXPECT_EQ(l.GetInts(3), 30);
  EXPECT_EQ(l.GetInts(4), grande);

  // Delete returns the removed value cut down to 32 bits: of 2^40 + 7 only the 7 remains, although
  // the stored value was complete.
  EXPECT_EQ(l.Delete(4), 7);  // the low 32 bits
  EXPECT_EQ(l.Delete(0), -2);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.GetInts(0), 5);

  // Writing outside the list is silently ignored and does not extend it, whereas reading or
  // deleting outside raises EListError.
  l.SetInts(1, 99);
  l.SetInts(3, 1);   // outside: ignored
  l.SetInts(-1, 1);  // outside: ignored
  EXPECT_EQ(l.GetInts(1), 99);
  EXPECT_EQ(l.Count(), 3);

  EXPECT_THROW(l.GetInts(3), EListError);
  EXPECT_THROW(l.GetInts(-1), EListError);
  EXPECT_THROW(l.Delete(3), EListError);

  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_FALSE(l.Find(5, pos));
}

}  // namespace
