/*
 * Checks the rewrite that replaces price columns of PEC_ITEM_ESTOQUE with sub-selects on a
 * dealership's price tables, first as text and then by running the result on Firebird. The
 * sub-select itself is pinned literally in one test; the table of cases builds its expected texts
 * from the same function, so it checks where the expression goes and when a query is left alone.
 * The database tests seed a new database each time, and most of them compare rows flattened to
 * strings, column names first.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "tests/support/TestDatabase.h"
#include "util/AdaptaSQLBanco.h"
#include "util/AjustaColunasPreco.h"

namespace {

// Also trims, because the expression from MontaSubSelectPreco starts with a blank.
QString UmBranco(QString s) {
  static const QRegularExpression brancos(QStringLiteral(" {2,}"));
  return s.replace(brancos, QStringLiteral(" ")).trimmed();
}

// Keeps the leading blank, which decides how expected texts are glued together. A qualified column
// leaves the blank before it in place, so "select " + Expr has two; an unqualified name gives up
// the blanks in front of it, hence "select" + Expr.
QString Expr(const char* coluna, const char* alias, int revenda) {
  return MontaSubSelectPreco(QString::fromLatin1(coluna), QString::fromLatin1(alias), revenda);
}

// The expression without its trailing column name (a reference in a condition or before the
// query's own alias).
QString ExprSemNome(const char* coluna, const char* alias, int revenda) {
  const QString e = Expr(coluna, alias, revenda);
  // Cuts the name by its length, 13 characters for PRECO_A_VISTA, and leaves the blank before it,
  // so the result ends in "A.PRECO_A_VISTA) ". This relies on the expression ending in the column
  // name exactly as passed.
  return e.left(e.size() - static_cast<qsizetype>(qstrlen(coluna)));
}

TEST(MontaSubSelectPreco, ExpressaoDaColuna) {
  EXPECT_EQ(UmBranco(Expr("PRECO_GARANTIA", "A", 3)).toStdString(),
            "coalesce((select PRECO from PEC_TABELA_PRECO_ITEM ZZY inner join PEC_PARAMETRO PPZ on (PPZ.EMPRESA = "
            "ZZY.EMPRESA and PPZ.REVENDA = 3 and PPZ.PRECO_GARANTIA = ZZY.TABELA) where ZZY.EMPRESA = A.EMPRESA and "
            "ZZY.ITEM_ESTOQUE = A.ITEM_ESTOQUE),A.PRECO_GARANTIA) PRECO_GARANTIA");
  // With no alias the outer table's full name qualifies the references. Bare names would not do:
  // inside the sub-select, EMPRESA would be looked up in ZZY and PPZ first.
  EXPECT_EQ(UmBranco(Expr("PRECO_A_VISTA", "", 12)).toStdString(),
            "coalesce((select PRECO from PEC_TABELA_PRECO_ITEM ZZY inner join PEC_PARAMETRO PPZ on (PPZ.EMPRESA = "
            "ZZY.EMPRESA and PPZ.REVENDA = 12 and PPZ.PRECO_A_VISTA = ZZY.TABELA) where ZZY.EMPRESA = "
            "PEC_ITEM_ESTOQUE.EMPRESA and ZZY.ITEM_ESTOQUE = PEC_ITEM_ESTOQUE.ITEM_ESTOQUE),"
            "PEC_ITEM_ESTOQUE.PRECO_A_VISTA) PRECO_A_VISTA");
  // Checked on the raw text, since UmBranco trims this blank away. It separates the expression
  // from the word before it when an unqualified name has given up its own blanks.
  EXPECT_TRUE(Expr("PRECO_GARANTIA", "A", 3).startsWith(QStringLiteral(" coalesce((")));
}

// Expected texts are assembled with Expr at run time, so rows hold QStrings and come from a
// function instead of a static array.
struct TCaso {
  const char* Nome;
  QString Entrada;
  QString Saida;
  // True rewrites a query even though it contains a :parameter; rows that omit it get false.
  bool Forca = false;
};

std::vector<TCaso> Casos() {
  // The expected expressions use dealership 7, which must match the 7 passed by the tests. What
  // follows a column decides whether its name is kept: before a comma A.PRECO_GARANTIA keeps it as
  // the result column's name, while before "> 0" or an alias it is dropped, since a name there
  // would break the SQL. A column in GROUP BY stays as written, and so does a whole query that
  // already reads PEC_TABELA_PRECO_ITEM.
  return {
      {"qualificada_seguida_de_virgula_mantem_o_nome",
       "select A.ITEM_ESTOQUE, A.PRECO_GARANTIA, A.DESCRICAO from PEC_ITEM_ESTOQUE A where A.EMPRESA = 1",
       "select A.ITEM_ESTOQUE, " + Expr("PRECO_GARANTIA", "A", 7) +
           ", A.DESCRICAO from PEC_ITEM_ESTOQUE A where A.EMPRESA = 1"},
      {"garantia_por_ultimo_sem_virgula_fica", "select A.ITEM_ESTOQUE, A.PRECO_GARANTIA from PEC_ITEM_ESTOQUE A",
       "select A.ITEM_ESTOQUE, A.PRECO_GARANTIA from PEC_ITEM_ESTOQUE A"},
      {"em_condicao_vira_expressao_sem_nome", "select A.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE A where A.PRECO_A_VISTA > 0",
       "select A.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE A where " + ExprSemNome("PRECO_A_VISTA", "A", 7) + " > 0"},
      {"seguida_do_proprio_nome_como_alias",
       "select A.PRECO_A_VISTA PRECO_A_VISTA, A.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE A",
       "select " + ExprSemNome("PRECO_A_VISTA", "A", 7) + " PRECO_A_VISTA, A.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE A"},
      {"antes_de_from_mantem_o_nome", "select A.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE A",
       "select " + Expr("PRECO_PUBLICO_ATUAL", "A", 7) + " from PEC_ITEM_ESTOQUE A"},
      {"sem_qualificacao", "select PRECO_GARANTIA, ITEM_ESTOQUE from PEC_ITEM_ESTOQUE",
       "select" + Expr("PRECO_GARANTIA", "", 7) + ", ITEM_ESTOQUE from PEC_ITEM_ESTOQUE"},
      {"alias_de_expressao_fica",
       "select A.ITEM_ESTOQUE, coalesce(A.CUSTO_MEDIO, 0) PRECO_A_VISTA, A.CUSTO from PEC_ITEM_ESTOQUE A",
       "select A.ITEM_ESTOQUE, coalesce(A.CUSTO_MEDIO, 0) PRECO_A_VISTA, A.CUSTO from PEC_ITEM_ESTOQUE A"},
      {"alias_de_expressao_colado_ganha_branco",
       "select coalesce(A.CUSTO_MEDIO, 0)PRECO_A_VISTA from PEC_ITEM_ESTOQUE A",
       "select coalesce(A.CUSTO_MEDIO, 0) PRECO_A_VISTA from PEC_ITEM_ESTOQUE A"},
      {"group_by_fica_como_escrito",
       "select A.PRECO_PUBLICO_ATUAL, count(*) from PEC_ITEM_ESTOQUE A group by A.PRECO_PUBLICO_ATUAL",
       "select " + Expr("PRECO_PUBLICO_ATUAL", "A", 7) +
           ", count(*) from PEC_ITEM_ESTOQUE A group by A.PRECO_PUBLICO_ATUAL"},
      {"parametros_sem_forcar_fica",
       "select A.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE A where A.ITEM_ESTOQUE = :ITEM",
       "select A.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE A where A.ITEM_ESTOQUE = :ITEM"},
      {"parametros_forcados", "select A.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE A where A.ITEM_ESTOQUE = :ITEM",
       "select " + Expr("PRECO_PUBLICO_ATUAL", "A", 7) + " from PEC_ITEM_ESTOQUE A where A.ITEM_ESTOQUE = :ITEM", true},
      {"tabela_em_minusculas_fica", "select a.PRECO_GARANTIA, a.X from pec_item_estoque a",
       "select a.PRECO_GARANTIA, a.X from pec_item_estoque a"},
      {"ja_le_tabela_de_precos_fica",
       "select A.PRECO_GARANTIA, PTP.PRECO from PEC_ITEM_ESTOQUE A, PEC_TABELA_PRECO_ITEM PTP where PTP.ITEM_ESTOQUE = "
       "A.ITEM_ESTOQUE",
       "select A.PRECO_GARANTIA, PTP.PRECO from PEC_ITEM_ESTOQUE A, PEC_TABELA_PRECO_ITEM PTP where PTP.ITEM_ESTOQUE = "
       "A.ITEM_ESTOQUE"},
      {"brancos_duplos_antes_do_nome", "select A.X,  PRECO_GARANTIA , A.Y from PEC_ITEM_ESTOQUE A",
       "select A.X," + Expr("PRECO_GARANTIA", "", 7) + " , A.Y from PEC_ITEM_ESTOQUE A"},
      {"outro_texto_fica", "select X from GER_EMPRESA", "select X from GER_EMPRESA"},
  };
}

TEST(AjustaColunasPreco, Tabela) {
  for (const TCaso& c : Casos()) {
    SCOPED_TRACE(c.Nome);
    EXPECT_EQ(AjustaColunasPreco(c.Entrada, 7, c.Forca).toStdString(), c.Saida.toStdString());
  }
}

// A second pass must not wrap the column inside the coalesce again. A rewritten text names
// PEC_TABELA_PRECO_ITEM, the situation that ja_le_tabela_de_precos_fica expects to be left alone.
// Forcing every row makes those with :ITEM go through the rewrite too.
TEST(AjustaColunasPreco, Idempotente) {
  for (const TCaso& c : Casos()) {
    SCOPED_TRACE(c.Nome);
    const QString uma = AjustaColunasPreco(c.Entrada, 7, true);
    EXPECT_EQ(AjustaColunasPreco(uma, 7, true), uma);
  }
}

TEST(AjustaColunasPreco, RevendaDoArgumento) {
  // The query's own REVENDA = 9 is a decoy: the parameter row must be chosen by the argument, 2,
  // and not by a value found in the text.
  const QString sql = QStringLiteral("select A.PRECO_ALTERNATIVO from PEC_ITEM_ESTOQUE A where A.REVENDA = 9");
  const QString r = UmBranco(AjustaColunasPreco(sql, 2, false));
  EXPECT_TRUE(r.contains(QStringLiteral("PPZ.REVENDA = 2 and PPZ.PRECO_ALTERNATIVO = ZZY.TABELA")));
  EXPECT_FALSE(r.contains(QStringLiteral("PPZ.REVENDA = 9")));
}

// ---- The rewritten texts run on Firebird and read the table prices ----

class AjustaColunasPrecoFirebird : public ::testing::Test {
 protected:
  void SetUp() override {
    db = TestDatabase::Create();
    const QString item = QStringLiteral(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, DESCRICAO, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA, "
        "PRECO_ALTERNATIVO, PRECO_A_VISTA) values (?, ?, ?, ?, ?, ?, ?)");
    // An item's four prices differ from one another and from its table prices, so a value read
    // back tells where it came from.
    db->Exec(item, {1, 10, "FILTRO", 100.0, 90.0, 80.0, 70.0});
    db->Exec(item, {1, 20, "VELA", 40.0, 30.0, 20.0, 10.0});
    // Dealership 1 reads the guarantee and cash prices from tables 5 and 6; dealership 2 from none.
    const QString parametro = QStringLiteral(
        "insert into PEC_PARAMETRO (EMPRESA, REVENDA, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA, PRECO_ALTERNATIVO, "
        "PRECO_A_VISTA) values (?, ?, ?, ?, ?, ?)");
    // QVariant() binds NULL. A NULL table number equals no TABELA, so the sub-select finds no row
    // and the coalesce returns the item's own price.
    db->Exec(parametro, {1, 1, 4, 5, QVariant(), 6});
    db->Exec(parametro, {1, 2, QVariant(), QVariant(), QVariant(), QVariant()});
    const QString preco =
        QStringLiteral("insert into PEC_TABELA_PRECO_ITEM (EMPRESA, TABELA, ITEM_ESTOQUE, PRECO) values (?, ?, ?, ?)");
    db->Exec(preco, {1, 4, 10, 111.0});
    db->Exec(preco, {1, 5, 10, 95.5});  // item 20 has no guarantee price in table 5
    db->Exec(preco, {1, 6, 20, 12.25});
  }

  // Rows of the query, each as its columns joined by "|"; the column names first.
  QStringList Consulta(const QString& sql) {
    QSqlDatabase con = db->OpenConnection();
    QSqlQuery q(con);
    // ADD_FAILURE is used because ASSERT macros need a void function. The empty list returned here
    // differs from the result of a query without rows, which still carries the line of column
    // names.
    if (!q.exec(sql)) {
      ADD_FAILURE() << q.lastError().text().toStdString() << "\n" << sql.toStdString();
      return {};
    }
    QStringList linhas;
    QStringList nomes;
    for (int i = 0; i < q.record().count(); ++i) nomes << q.record().fieldName(i);
    linhas << nomes.join(u'|');
    while (q.next()) {
      QStringList valores;
      for (int i = 0; i < q.record().count(); ++i) valores << q.value(i).toString();
      linhas << valores.join(u'|');
    }
    return linhas;
  }

  std::unique_ptr<TestDatabase> db;
};

TEST_F(AjustaColunasPrecoFirebird, SelecaoLePrecosDaTabela) {
  const QString sql = QStringLiteral(
      "select A.ITEM_ESTOQUE, A.PRECO_GARANTIA, A.DESCRICAO from PEC_ITEM_ESTOQUE A where A.EMPRESA = 1 order by "
      "A.ITEM_ESTOQUE");
  EXPECT_EQ(Consulta(AjustaColunasPreco(sql, 1, false)),
            QStringList({"ITEM_ESTOQUE|PRECO_GARANTIA|DESCRICAO", "10|95.5|FILTRO", "20|30|VELA"}));
  // The dialect adapter gives the Firebird kind the same text.
  EXPECT_EQ(Consulta(AdaptaSQLBanco(sql, QStringLiteral("INTERBASE"), 1, false)),
            QStringList({"ITEM_ESTOQUE|PRECO_GARANTIA|DESCRICAO", "10|95.5|FILTRO", "20|30|VELA"}));
  // Dealership 2 names no tables: the register's own columns.
  EXPECT_EQ(Consulta(AjustaColunasPreco(sql, 2, false)),
            QStringList({"ITEM_ESTOQUE|PRECO_GARANTIA|DESCRICAO", "10|90|FILTRO", "20|30|VELA"}));
}

TEST_F(AjustaColunasPrecoFirebird, CondicaoEUltimaColuna) {
  const QString sql = QStringLiteral(
      "select A.ITEM_ESTOQUE, A.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE A where A.PRECO_A_VISTA < 50 and "
      "A.EMPRESA = 1 order by A.ITEM_ESTOQUE");
  const QString reescrito = AjustaColunasPreco(sql, 1, false);
  // Without this check an untouched query would pass too: the register's own cash price of item 20
  // is 10, also below 50, and its public price reads 40 either way.
  ASSERT_NE(reescrito, sql);
  // Cash price of item 10 stays 70 (no table price), item 20 reads 12.25; the public price of
  // item 10 comes from table 4.
  EXPECT_EQ(Consulta(reescrito), QStringList({"ITEM_ESTOQUE|PRECO_PUBLICO_ATUAL", "20|40"}));
  const QString todos = QStringLiteral(
      "select A.ITEM_ESTOQUE, A.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE A where A.PRECO_A_VISTA < 80 order by "
      "A.ITEM_ESTOQUE");
  // Here the rewrite shows in the rows: item 10 reads 111 where its own column holds 100, and item
  // 20, absent from table 4, keeps 40.
  EXPECT_EQ(Consulta(AjustaColunasPreco(todos, 1, false)),
            QStringList({"ITEM_ESTOQUE|PRECO_PUBLICO_ATUAL", "10|111", "20|40"}));
}

TEST_F(AjustaColunasPrecoFirebird, SemQualificacaoEComAliasProprio) {
  EXPECT_EQ(Consulta(AjustaColunasPreco(
                QStringLiteral("select PRECO_GARANTIA, ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = 1 order by "
                               "ITEM_ESTOQUE"),
                1, false)),
            QStringList({"PRECO_GARANTIA|ITEM_ESTOQUE", "95.5|10", "30|20"}));
  // The expression drops its own name because VISTA follows; two names in a row would be a syntax
  // error. Item 10 has no row in table 6 and keeps 70, while item 20 reads 12.25.
  EXPECT_EQ(Consulta(AjustaColunasPreco(
                QStringLiteral("select A.PRECO_A_VISTA VISTA, A.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE A order by "
                               "A.ITEM_ESTOQUE"),
                1, false)),
            QStringList({"VISTA|ITEM_ESTOQUE", "70|10", "12.25|20"}));
}

TEST_F(AjustaColunasPrecoFirebird, ParametroForcadoComValorLigado) {
  const QString sql =
      QStringLiteral("select A.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE A where A.ITEM_ESTOQUE = :ITEM");
  QSqlDatabase con = db->OpenConnection();
  QSqlQuery q(con);
  // Forcing is needed for a text with :ITEM to be rewritten at all. The inserted expression adds
  // no placeholder, so one bound value is enough. Consulta does not fit here, as it runs its text
  // without binding.
  ASSERT_TRUE(q.prepare(AjustaColunasPreco(sql, 1, true))) << q.lastError().text().toStdString();
  q.bindValue(QStringLiteral(":ITEM"), 10);
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  ASSERT_TRUE(q.next());
  // The price comes from table 4; the query left as written would return 100.
  EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 111.0);
}

}  // namespace
