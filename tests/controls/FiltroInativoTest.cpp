/*
 * Checks the rewriting of a SELECT so that it leaves out inactive rows, by adding an
 * INATIVO_CONSULTAS condition for tables in the FROM list that have that column. The parameterized
 * cases compare complete output strings and answer the column question from a set, so they need no
 * database. Separate tests cover the reading of the FROM list and the choice of catalog query by
 * database kind. The last fixture runs rewritten statements on Firebird and compares the keys that
 * come back.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "BancoControlesTeste.h"
#include "ControlesTeste.h"
#include "controls/FiltroInativo.h"

namespace {

struct TCasoFiltro {
  // Becomes the suffix of the gtest name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Nome;
  const char* Sql;
  // Tables said to have the column. Write them in upper case: the rewriter asks for CLI_A even
  // when the statement says cli_a.
  QSet<QString> ComColuna;
  bool SegueUnion;
  // Compared character by character, including the space left after the last condition.
  const char* Esperado;
};

// At most 20 tables, UNION followed, and the text that joins the conditions of the second and
// later tables. In DuasTabelas it appears before B's condition, without the space that follows the
// parenthesis in A's.
const TOpcoesFiltroInativo kDialogo{20, true, QStringLiteral(" AND (")};

class FiltroInativoCasos : public ::testing::TestWithParam<TCasoFiltro> {};

TEST_P(FiltroInativoCasos, InsertsTheConditionsIntoTheStatementAsWritten) {
  const TCasoFiltro& c = GetParam();
  TOpcoesFiltroInativo op = kDialogo;
  op.SegueUnion = c.SegueUnion;
  const QString r = InsereFiltroInativo(
      QString::fromUtf8(c.Sql), [&](const QString& t) { return c.ComColuna.contains(t); }, op);
  EXPECT_EQ(r, QString::fromUtf8(c.Esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroInativoCasos,
    ::testing::Values(
        TCasoFiltro{"SemWhere",
                    "select codigo from CLI_A",
                    {"CLI_A"},
                    true,
                    "select codigo from CLI_A WHERE (coalesce(CLI_A.INATIVO_CONSULTAS,'N') <> 'S') "},
        TCasoFiltro{"ComWhereEOrder",
                    "select A.CODIGO from CLI_A A, CLI_B B where A.X = B.X order by 1",
                    {"CLI_A"},
                    true,
                    "select A.CODIGO from CLI_A A, CLI_B B where (A.X = B.X) AND ( "
                    "coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') order by 1"},
        TCasoFiltro{"GroupSemWhere",
                    "select a.grupo, count(*) from CLI_A a group by a.grupo",
                    {"CLI_A"},
                    true,
                    "select a.grupo, count(*) from CLI_A a WHERE (coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') "
                    "group by a.grupo"},
        TCasoFiltro{"WhereGroupOrder",
                    "select a.g from CLI_A a where a.x > 1 group by a.g order by a.g",
                    {"CLI_A"},
                    true,
                    "select a.g from CLI_A a where (a.x > 1) AND ( coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') "
                    "group by a.g order by a.g"},
        TCasoFiltro{"DuasTabelas",
                    "select 1 from CLI_A A, CLI_B B where A.X = B.X",
                    {"CLI_A", "CLI_B"},
                    true,
                    "select 1 from CLI_A A, CLI_B B where (A.X = B.X) AND ( coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') "
                    " AND (coalesce(B.INATIVO_CONSULTAS,'N') <> 'S') "},
        TCasoFiltro{"NenhumaTabelaComColuna",
                    "select nome from cli_a a where a.nome = 'João' order by 1",
                    {},
                    true,
                    "select nome from cli_a a where a.nome = 'João' order by 1"},
        TCasoFiltro{"LiteraisMantemACaixa",
                    "select nome from cli_a a where a.nome = 'abc'",
                    {"CLI_A"},
                    true,
                    "select nome from cli_a a where (a.nome = 'abc') AND ( coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') "},
        TCasoFiltro{"OrDoChamadorEntreParenteses",
                    "select nome from cli_a a where a.x = 1 or a.y = 2 order by 1",
                    {"CLI_A"},
                    true,
                    "select nome from cli_a a where (a.x = 1 or a.y = 2) AND ( "
                    "coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') order by 1"},
        TCasoFiltro{"GroupDeSubSelectNaoECorte",
                    "select a.nome from cli_a a where a.g in (select g from cli_b group by g) order by 1",
                    {"CLI_A"},
                    true,
                    "select a.nome from cli_a a where (a.g in (select g from cli_b group by g)) AND ( "
                    "coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') order by 1"},
        TCasoFiltro{"WhereEOrderEmTextoNaoContam",
                    "select a.nome from cli_a a, cli_b b where a.nome <> 'order by where' group by a.nome",
                    {"CLI_A"},
                    true,
                    "select a.nome from cli_a a, cli_b b where (a.nome <> 'order by where') AND ( "
                    "coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') group by a.nome"},
        TCasoFiltro{"UnionSegueParaOProximoFrom",
                    "select x from CLI_A union select y from CLI_B B, CLI_C C",
                    {"CLI_B"},
                    true,
                    "select x from CLI_A union select y from CLI_B B, CLI_C C WHERE "
                    "(coalesce(B.INATIVO_CONSULTAS,'N') <> 'S') "},
        TCasoFiltro{"UnionNaoSeguido",
                    "select x from CLI_A union select y from CLI_B B, CLI_C C",
                    {"CLI_B"},
                    false,
                    "select x from CLI_A union select y from CLI_B B, CLI_C C"}),
    [](const ::testing::TestParamInfo<TCasoFiltro>& i) { return std::string(i.param.Nome); });

TEST(FiltroInativo, ReadsTheFromListAsTablesAndAliases) {
  const auto t = LeTabelasFrom("select * from GER_REVENDA R, GER_EMPRESA E where R.EMPRESA = E.EMPRESA", kDialogo);
  // Fatal, because the checks below index the result.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].Tabela, "GER_REVENDA");
  EXPECT_EQ(t[0].Alias, "R");
  EXPECT_EQ(t[1].Tabela, "GER_EMPRESA");
  EXPECT_EQ(t[1].Alias, "E");
  // A name followed directly by a comma keeps the comma (and so gets no condition).
  const auto c = LeTabelasFrom("select * from CLI_A, CLI_B B", kDialogo);
  // Only the first entry is checked, so the size is not fixed; the assertion just protects c[0].
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c[0].Tabela, "CLI_A,");
}

// The first FROM in the text belongs to the sub-select in the column list. Taking it would give
// CLI_GRUPO instead of the two outer tables. Aliases written as c and b come back in upper case.
TEST(FiltroInativo, TheFromListIsTheStatementsOwnNotASubSelects) {
  const auto t = LeTabelasFrom(
      "select c.CODIGO, (select max(g.DESCRICAO) from CLI_GRUPO g where g.GRUPO = c.GRUPO) from CLI_TESTE c, "
      "CLI_B b where c.X = b.X",
      kDialogo);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].Tabela, "CLI_TESTE");
  EXPECT_EQ(t[0].Alias, "C");
  EXPECT_EQ(t[1].Tabela, "CLI_B");
  EXPECT_EQ(t[1].Alias, "B");
}

TEST(FiltroInativo, TheDialogReadsAtMostTwentyTablesTheLookupEditAll) {
  QStringList tabelas;
  // QString::arg replaces both %1 markers, giving "T0 A0", "T1 A1" and so on. The alias keeps the
  // comma from sticking to the table name.
  for (int i = 0; i < 25; ++i) tabelas << QStringLiteral("T%1 A%1").arg(i);
  const QString sql = "select 1 from " + tabelas.join(", ");
  EXPECT_EQ(LeTabelasFrom(sql, kDialogo).size(), 20u);
  // A limit of 0 means no limit, so all 25 tables are read.
  EXPECT_EQ(LeTabelasFrom(sql, TOpcoesFiltroInativo{0, false, " AND ( "}).size(), 25u);
}

TEST(FiltroInativo, CatalogQueryByDatabaseKind) {
  EXPECT_TRUE(SQLColunaInativo("Firebird", false).contains("rdb$relation_fields"));
  EXPECT_TRUE(SQLColunaInativo("DevartInterBase", false).contains("rdb$relation_fields"));
  // An empty string means there is no catalog query for that kind. The flag adds INTERBASE to the
  // accepted names, but does nothing for an unknown one such as DB2.
  EXPECT_TRUE(SQLColunaInativo("INTERBASE", false).isEmpty());
  EXPECT_TRUE(SQLColunaInativo("INTERBASE", true).contains("rdb$relation_fields"));
  EXPECT_TRUE(SQLColunaInativo("ORACLE", false).contains("user_tab_columns"));
  EXPECT_TRUE(SQLColunaInativo("MSSQL", false).contains("INFORMATION_SCHEMA.COLUMNS"));
  // The kind name SQLSERVER is read as SQL Server by the dialog too; only INTERBASE needs the flag.
  EXPECT_TRUE(SQLColunaInativo("SQLSERVER", false).contains("INFORMATION_SCHEMA.COLUMNS"));
  EXPECT_TRUE(SQLColunaInativo("SQLSERVER", true).contains("INFORMATION_SCHEMA.COLUMNS"));
  EXPECT_TRUE(SQLColunaInativo("DB2", true).isEmpty());
}

// The filtered statements run on Firebird: valid SQL, and no inactive row offered.
class FiltroInativoBanco : public BancoControles {
 protected:
  // Rewrites the statement, runs it and returns the first column of each row. The column check
  // answers yes for CLI_TESTE alone, so CLI_GRUPO in a sub-select gets no condition.
  QList<int> Codigos(const QString& sql) {
    const QString filtrado = InsereFiltroInativo(
        sql, [](const QString& t) { return t == QLatin1String("CLI_TESTE"); }, kDialogo);
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    QList<int> r;
    if (!q.exec(filtrado)) {
      // ADD_FAILURE records the error without returning, which a fatal assertion cannot do in a
      // function that returns a value. It also keeps a failed query from passing where an empty
      // list is expected.
      ADD_FAILURE() << filtrado.toStdString() << ": " << q.lastError().text().toStdString();
      return r;
    }
    while (q.next()) r << q.value(0).toInt();
    return r;
  }
};

TEST_F(FiltroInativoBanco, OrGroupByESubSelectRodamSemOferecerInativos) {
  InsereClientes();  // 2 (Beta) is inactive
  EXPECT_EQ(Codigos("select c.CODIGO from CLI_TESTE c where c.GRUPO = 1 or c.GRUPO = 2 order by 1"),
            (QList<int>{1, 3, 4}));
  // The GROUP BY inside the IN sub-select must not be taken for the outer one, or the condition
  // would land inside the parentheses.
  EXPECT_EQ(Codigos("select c.CODIGO from CLI_TESTE c where c.GRUPO in (select g.GRUPO from CLI_GRUPO g "
                    "group by g.GRUPO) order by 1"),
            (QList<int>{1, 3, 4}));
  // Beta's name also differs from 'x', so without parentheses around the OR its group 2 would come
  // back beside group 1.
  EXPECT_EQ(Codigos("select c.GRUPO from CLI_TESTE c where c.NOME <> 'x' or c.GRUPO = 2 group by c.GRUPO "
                    "order by 1"),
            (QList<int>{1}));
  // Beta is the row with code 2, and being inactive it leaves the result empty. The quoted 'order
  // by%' must not be taken for the end of the WHERE.
  EXPECT_EQ(Codigos("select c.CODIGO from CLI_TESTE c where c.NOME like 'order by%' or c.CODIGO = 2"), QList<int>{});
  // A sub-select in the column list has a FROM and a WHERE of its own.
  EXPECT_EQ(Codigos("select c.CODIGO, (select max(g.DESCRICAO) from CLI_GRUPO g where g.GRUPO = c.GRUPO) from "
                    "CLI_TESTE c order by 1"),
            (QList<int>{1, 3, 4}));
  // Group 2 comes first in this OR, so an unwrapped condition would bind only to group 1 and let
  // Beta through. The WHERE inside the column sub-select must stay untouched.
  EXPECT_EQ(Codigos("select c.CODIGO, (select max(g.DESCRICAO) from CLI_GRUPO g where g.GRUPO = c.GRUPO) from "
                    "CLI_TESTE c where c.GRUPO = 2 or c.GRUPO = 1 order by 1"),
            (QList<int>{1, 3, 4}));
}

}  // namespace
