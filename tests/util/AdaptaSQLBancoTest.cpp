// The SQL Server dialect adapter has no SQL Server to run against here: its proof is the table
// of input and output texts below. Expected texts are compared with runs of blanks read as one
// blank (the adapter's output carries the blanks of its fixed patterns).

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "util/AdaptaSQLBanco.h"
#include "util/AjustaColunasPreco.h"

namespace {

// The argument is a copy, so replacing in place leaves the caller's text alone. Nothing is trimmed
// and no missing blank is supplied: an output with ")where" still differs from an expected ")
// where".
QString UmBranco(QString s) {
  // Compiled on the first call and shared by later ones. It matches only the blank character, two
  // or more in a row: "A,  B" becomes "A, B", while carriage returns pass through, as the rows
  // that expect a kept \r require.
  static const QRegularExpression brancos(QStringLiteral(" {2,}"));
  return s.replace(brancos, QStringLiteral(" "));
}

// Plain pointers to string literals: a row owns nothing and holds no Qt object, so the table can
// be built before main, when gtest registers the tests.
struct TCaso {
  // Becomes the last part of the test's name, so it may hold only ASCII letters, digits and
  // underscores and must be unique in the table; gtest aborts otherwise.
  const char* Nome;
  const char* Entrada;
  // Must be written with single blanks: only the actual output goes through UmBranco, so a doubled
  // blank here could never match.
  const char* Saida;
};

// The sub-select rows show how an aggregate over a correlated query becomes a join. In
// soma_sobre_subselect the equalities with A leave the inner WHERE for the ON of T1, B.ANO = 2020
// stays inside, and B.ITEM and B.EMPRESA enter the inner select list and its GROUP BY. Numbering
// does not follow reading order: in max_e_min_com_count_numerados_na_ordem_transformada the second
// sub-select is T1 and the first T2, with T2's join written ahead of T1's. In the concatenation
// rows an operand is cast to varchar(1000) unless it is already a cast or a literal containing
// blanks.
const TCaso kCasosSQLServer[] = {
    // Join conditions.
    {"juncoes_fechadas_antes_de_left_e_where",
     "select A.X from T A inner join U B on A.X = B.X left join V C on C.Y = B.Y where A.Z = 1",
     "select A.X from T A inner join U B on (A.X = B.X) left join V C on (C.Y = B.Y) where A.Z = 1"},
    {"juncoes_fechadas_antes_de_right_full_inner_a_ultima_fica",
     "select 1 from T A left join U B on A.X = B.X right join V C on C.Y = B.Y full join W D on D.Z = C.Z inner "
     "join X E on E.K = D.K",
     "select 1 from T A left join U B on (A.X = B.X) right join V C on (C.Y = B.Y) full join W D on (D.Z = C.Z) "
     "inner join X E on E.K = D.K"},
    {"juncao_fechada_antes_da_virgula", "select 1 from T A inner join U B on A.X = B.X, V C where C.Y = A.Y",
     "select 1 from T A inner join U B on (A.X = B.X) , V C where C.Y = A.Y"},
    {"juncao_ja_entre_parenteses_fica",
     "select 1 from T A inner join U B on (A.X = B.X) left join V C on C.Y = B.Y where 1 = 1",
     "select 1 from T A inner join U B on (A.X = B.X) left join V C on (C.Y = B.Y) where 1 = 1"},
    {"juncoes_sem_palavra_de_fecho_ficam_com_os_brancos",
     "select 1 from T A join U B on A.X = B.X join V C on C.Y = B.Y",
     "select 1 from T A join U B on A.X = B.X join V C on C.Y = B.Y"},

    // Aggregate spacing, renames, operator.
    {"agregados_datas_e_current_date", "select count (*) , sum (A.V) from T A where cast(A.D as date) = CURRENT_DATE",
     "select COUNT(*) , SUM(A.V) from T A where cast(A.D as DATETIME) = CURRENT_TIMESTAMP"},
    {"current_date_dentro_de_identificador", "select A.DTA_CURRENT_DATE_X from T A",
     "select A.DTA_CURRENT_TIMESTAMP_X from T A"},
    {"substr_e_number", "select substr(A.X,1,2), cast(A.N as number(10)) from T A",
     "select SUBSTRING( A.X,1,2), cast(A.N as NUMERIC(10)) from T A"},
    {"number_e_date_soltos", "select cast(A.N as number) N, cast(A.D as date ) D from T A",
     "select cast(A.N as NUMERIC) N, cast(A.D as DATETIME ) D from T A"},

    // Aggregates over correlated sub-selects.
    {"soma_sobre_subselect",
     "select A.EMPRESA, sum((select sum(B.QTDE) from PEC_ESTOQUE B where B.EMPRESA = A.EMPRESA and B.ITEM = A.ITEM "
     "and B.ANO = 2020)) QTD from PEC_ITEM_ESTOQUE A where A.EMPRESA = 1 group by A.EMPRESA",
     "select A.EMPRESA, SUM((T1.VALOR)) QTD from PEC_ITEM_ESTOQUE A left outer join (select B.ITEM, B.EMPRESA, "
     "SUM(B.QTDE) VALOR from PEC_ESTOQUE B where B.ANO = 2020 Group by B.EMPRESA, B.ITEM) T1 on ( T1.EMPRESA = "
     "A.EMPRESA and T1.ITEM = A.ITEM )where A.EMPRESA = 1 group by A.EMPRESA"},
    {"max_e_min_com_count_numerados_na_ordem_transformada",
     "select A.ITEM, max((select count(*) from PEC_NOTA N where N.ITEM = A.ITEM)) NOTAS, min((select sum(E.QTDE) "
     "from PEC_ESTOQUE E where E.ITEM = A.ITEM)) QTD from PEC_ITEM A where A.EMPRESA = 1 group by A.ITEM",
     "select A.ITEM, MAX((T2.VALOR)) NOTAS, MIN((T1.VALOR)) QTD from PEC_ITEM A left outer join (select N.ITEM, "
     "COUNT(*) VALOR from PEC_NOTA N Group by N.ITEM) T2 on ( T2.ITEM = A.ITEM) left outer join (select E.ITEM, "
     "SUM(E.QTDE) VALOR from PEC_ESTOQUE E Group by E.ITEM) T1 on ( T1.ITEM = A.ITEM)where A.EMPRESA = 1 group by "
     "A.ITEM"},
    {"valor_sem_agregado_nao_ganha_group_by",
     "select A.ITEM, sum((select B.PRECO from PEC_PRECO B where B.ITEM = A.ITEM)) P from PEC_ITEM A where "
     "A.EMPRESA = 1",
     "select A.ITEM, SUM((T1.VALOR)) P from PEC_ITEM A left outer join (select B.ITEM, B.PRECO VALOR from "
     "PEC_PRECO B) T1 on ( T1.ITEM = A.ITEM)where A.EMPRESA = 1"},
    {"group_by_existente_recebe_a_coluna",
     "select A.ITEM, sum((select sum(B.QTDE) from PEC_ESTOQUE B where B.ITEM = A.ITEM and B.ANO = 2020 group by "
     "B.ANO)) Q from PEC_ITEM A where A.EMPRESA = 1",
     "select A.ITEM, SUM((T1.VALOR)) Q from PEC_ITEM A left outer join (select B.ITEM, SUM(B.QTDE) VALOR from "
     "PEC_ESTOQUE B where B.ANO = 2020 group by B.ANO, B.ITEM) T1 on ( T1.ITEM = A.ITEM )where A.EMPRESA = 1"},
    {"distinct_recebe_a_coluna_depois_de_distinct",
     "select A.ITEM, max((select distinct B.COR from PEC_COR B where B.ITEM = A.ITEM)) COR from PEC_ITEM A where "
     "A.EMPRESA = 1",
     "select A.ITEM, MAX((T1.VALOR)) COR from PEC_ITEM A left outer join (select distinct B.ITEM, B.COR VALOR from "
     "PEC_COR B) T1 on ( T1.ITEM = A.ITEM)where A.EMPRESA = 1"},
    {"tabela_externa_juntada_recebe_a_juncao_depois_do_on",
     "select A.ITEM, sum((select sum(B.QTDE) from PEC_ESTOQUE B where B.ITEM = A.ITEM)) Q from PEC_GRUPO G inner "
     "join PEC_ITEM A on (A.GRUPO = G.GRUPO) where G.EMPRESA = 1",
     "select A.ITEM, SUM((T1.VALOR)) Q from PEC_GRUPO G inner join PEC_ITEM A on (A.GRUPO = G.GRUPO) left outer "
     "join (select B.ITEM, SUM(B.QTDE) VALOR from PEC_ESTOQUE B Group by B.ITEM) T1 on ( T1.ITEM = A.ITEM) where "
     "G.EMPRESA = 1"},
    {"tabela_externa_seguida_de_virgula",
     "select A.ITEM, sum((select sum(B.QTDE) from PEC_ESTOQUE B where B.ITEM = A.ITEM)) Q from PEC_ITEM A, "
     "PEC_GRUPO G where G.GRUPO = A.GRUPO",
     "select A.ITEM, SUM((T1.VALOR)) Q from PEC_ITEM A left outer join (select B.ITEM, SUM(B.QTDE) VALOR from "
     "PEC_ESTOQUE B Group by B.ITEM) T1 on ( T1.ITEM = A.ITEM), PEC_GRUPO G where G.GRUPO = A.GRUPO"},
    {"ultima_condicao_correlacionada_sai_do_where",
     "select A.ITEM, sum((select sum(B.QTDE) from PEC_ESTOQUE B where B.ANO = 2020 and B.ITEM = A.ITEM)) Q from "
     "PEC_ITEM A where A.EMPRESA = 1",
     "select A.ITEM, SUM((T1.VALOR)) Q from PEC_ITEM A left outer join (select B.ITEM, SUM(B.QTDE) VALOR from "
     "PEC_ESTOQUE B where B.ANO = 2020 Group by B.ITEM) T1 on ( T1.ITEM = A.ITEM)where A.EMPRESA = 1"},
    // The price sub-select inside an aggregate becomes a derived table of the price tables.
    {"agregado_sobre_preco_reescrito",
     "select A.EMPRESA, sum(A.PRECO_A_VISTA * A.QTDE) TOTAL from PEC_ITEM_ESTOQUE A where A.EMPRESA = 1 group by "
     "A.EMPRESA",
     "select A.EMPRESA, SUM( coalesce((T1.VALOR),A.PRECO_A_VISTA) * A.QTDE) TOTAL from PEC_ITEM_ESTOQUE A left outer "
     "join (select ZZY.ITEM_ESTOQUE, ZZY.EMPRESA, PRECO VALOR from PEC_TABELA_PRECO_ITEM ZZY inner join "
     "PEC_PARAMETRO PPZ on (PPZ.EMPRESA = ZZY.EMPRESA and PPZ.REVENDA = 1 and PPZ.PRECO_A_VISTA = ZZY.TABELA)) T1 "
     "on ( T1.EMPRESA = A.EMPRESA and T1.ITEM_ESTOQUE = A.ITEM_ESTOQUE)where A.EMPRESA = 1 group by A.EMPRESA"},
    {"juncao_inserida_uma_vez",
     "select A.ITEM, sum((select sum(B.QTDE) from PEC_ESTOQUE B where B.ITEM = A.ITEM)) Q from PEC_ITEM A where "
     "exists (select 1 from PEC_Z A, PEC_W W where W.K = A.K)",
     "select A.ITEM, SUM((T1.VALOR)) Q from PEC_ITEM A left outer join (select B.ITEM, SUM(B.QTDE) VALOR from "
     "PEC_ESTOQUE B Group by B.ITEM) T1 on ( T1.ITEM = A.ITEM)where exists (select 1 from PEC_Z A, PEC_W W where W.K "
     "= A.K)"},
    {"tabela_externa_no_fim_da_linha",
     "select A.ITEM, sum((select sum(B.QTDE) from PEC_ESTOQUE B where B.ITEM = A.ITEM)) Q from PEC_ITEM A\r\nwhere "
     "A.EMPRESA = 1",
     "select A.ITEM, SUM((T1.VALOR)) Q from PEC_ITEM A\r left outer join (select B.ITEM, SUM(B.QTDE) VALOR from "
     "PEC_ESTOQUE B Group by B.ITEM) T1 on ( T1.ITEM = A.ITEM) where A.EMPRESA = 1"},

    // Concatenation.
    {"literal_com_brancos_fica", "select A.X || ' - ' || B.Y NOME from T",
     "select cast(A.X as varchar(1000))+' - '+cast(B.Y as varchar(1000))NOME from T"},
    {"literal_sem_brancos_e_convertido", "select A.X || '-' || B.Y NOME from T",
     "select cast(A.X as varchar(1000))+cast('-' as varchar(1000))+cast(B.Y as varchar(1000))NOME from T"},
    {"coalesce_como_ultimo_operando", "select A.X || coalesce(B.Y, '') NOME from T",
     "select cast(A.X as varchar(1000))+cast (coalesce(B.Y, '') as varchar(1000)) NOME from T"},
    {"operandos_entre_parenteses", "select (A.X || B.Y) NOME from T",
     "select (cast(A.X as varchar(1000))+cast(B.Y as varchar(1000))) NOME from T"},
    {"concatenacao_em_condicao", "select 1 from T A where A.X || A.Y = 'AB' and B.Z = 1",
     "select 1 from T A where cast(A.X as varchar(1000))+cast(A.Y as varchar(1000))= 'AB' and B.Z = 1"},
    {"primeira_palavra_depois_da_concatenacao", "select A.X || B.Y NOME, C.Z || D.W NOME2 from T",
     "select cast(A.X as varchar(1000))+ cast(B.Y as varchar(1000)) NOME, cast(C.Z as varchar(1000))+cast(D.W as "
     "varchar(1000))NOME2 from T"},
    {"cast_existente_nao_e_repetido", "select cast(A.X as varchar(10)) || B.Y N from T",
     "select cast(A.X as varchar(10))+cast(B.Y as varchar(1000))N from T"},
    {"quebras_de_linha_viram_branco_e_retornos_ficam", "select A.X ||\nB.Y NOME\r\nfrom T",
     "select cast(A.X as varchar(1000))+cast(B.Y as varchar(1000))NOME\r from T"},
};

class AdaptaSQLBancoSQLServer : public ::testing::TestWithParam<TCaso> {};

// Runs the adapter twice on one row. The first output is checked against the table with blanks
// collapsed; the second must equal the first exactly, blanks included, which would catch the T1,
// T2 numbering running on from an earlier call.
TEST_P(AdaptaSQLBancoSQLServer, TextoEsperado) {
  const TCaso& c = GetParam();
  // Dealership 1 comes back as PPZ.REVENDA = 1 in agregado_sobre_preco_reescrito, so changing this
  // argument means changing that row too. The output is kept uncollapsed for the repeat below.
  const QString saida = AdaptaSQLBanco(QString::fromUtf8(c.Entrada), QStringLiteral("SQLSERVER"), 1, false);
  EXPECT_EQ(UmBranco(saida).toStdString(), std::string(c.Saida));
  // Same input, same output: no state between calls.
  EXPECT_EQ(AdaptaSQLBanco(QString::fromUtf8(c.Entrada), QStringLiteral("SQLSERVER"), 1, false), saida);
}

// Each test is named after its row, for instance
// Tabela/AdaptaSQLBancoSQLServer.TextoEsperado/literal_com_brancos_fica, so a gtest filter can
// pick a single row.
INSTANTIATE_TEST_SUITE_P(Tabela, AdaptaSQLBancoSQLServer, ::testing::ValuesIn(kCasosSQLServer),
                         [](const ::testing::TestParamInfo<TCaso>& i) { return std::string(i.param.Nome); });

// The expected value is whatever AjustaColunasPreco returns for the same dealership and flag. The
// loop therefore proves that no dialect step is added to the price rewrite, not what that rewrite
// looks like.
TEST(AdaptaSQLBanco, OutrosBancosRecebemSoAReescritaDePrecos) {
  // Holds what the SQL Server steps would change: a concatenation, CURRENT_DATE, an open join
  // condition and an aggregate with a blank before its parenthesis. A.PRECO_GARANTIA before a
  // comma gives the price rewrite something to do. The text is only compared, never run.
  const QString sql = QStringLiteral(
      "select A.ITEM_ESTOQUE || ' ' || A.DESCRICAO D, A.PRECO_GARANTIA, CURRENT_DATE from PEC_ITEM_ESTOQUE A inner "
      "join PEC_GRUPO G on A.GRUPO = G.GRUPO where sum (A.X) > 0");
  for (const char* banco : {"ORACLE", "INTERBASE", "DB2", ""}) {
    SCOPED_TRACE(banco);
    EXPECT_EQ(AdaptaSQLBanco(sql, QString::fromLatin1(banco), 4, false), AjustaColunasPreco(sql, 4, false));
  }
  // Has no price column and does not read PEC_ITEM_ESTOQUE, so the output must be the input
  // itself. This complements the loop, where both sides go through the price rewrite.
  const QString semPreco = QStringLiteral("select A.X || B.Y from T A inner join U B on A.K = B.K");
  EXPECT_EQ(AdaptaSQLBanco(semPreco, QStringLiteral("ORACLE"), 1, false), semPreco);
}

// CURRENT_DATE serves as the marker: it becomes CURRENT_TIMESTAMP only when the kind is recognised
// as SQL Server, so a case-sensitive comparison of the kind would leave the text unchanged and
// fail both checks.
TEST(AdaptaSQLBanco, TipoDeBancoComparadoEmMaiusculas) {
  const QString sql = QStringLiteral("select CURRENT_DATE from RDB$DATABASE");
  EXPECT_EQ(AdaptaSQLBanco(sql, QStringLiteral("sqlserver"), 1, false),
            QStringLiteral("select CURRENT_TIMESTAMP from RDB$DATABASE"));
  EXPECT_EQ(AdaptaSQLBanco(sql, QStringLiteral("SqlServer"), 1, false),
            QStringLiteral("select CURRENT_TIMESTAMP from RDB$DATABASE"));
}

// Empty text takes both routes, with and without the SQL Server steps, and must come out empty.
// QString treats a null and an empty string as equal, so either result passes.
TEST(AdaptaSQLBanco, TextoVazio) {
  EXPECT_EQ(AdaptaSQLBanco(QString(), QStringLiteral("SQLSERVER"), 1, false), QString());
  EXPECT_EQ(AdaptaSQLBanco(QString(), QStringLiteral("ORACLE"), 1, false), QString());
}

// Outside an aggregate the price sub-select stays correlated in the select list, unlike the
// agregado_sobre_preco_reescrito row, where it becomes the derived table T1.
TEST(AdaptaSQLBanco, PrecosReescritosAntesDoDialeto) {
  // The price sub-select reaches the SQL Server steps: its ON condition is already in
  // parentheses and stays so, and the column keeps its name.
  const QString sql = QStringLiteral(
      "select A.ITEM_ESTOQUE, A.PRECO_GARANTIA, A.DESCRICAO from PEC_ITEM_ESTOQUE A where A.EMPRESA = 1");
  const QString saida = UmBranco(AdaptaSQLBanco(sql, QStringLiteral("SQLSERVER"), 5, false));
  // Dealership 5 must turn up as PPZ.REVENDA = 5. The coalesce falls back to A.PRECO_GARANTIA when
  // the sub-select finds no price, and the trailing PRECO_GARANTIA keeps the result column under
  // the name the input query gave it.
  EXPECT_EQ(
      saida.toStdString(),
      "select A.ITEM_ESTOQUE, coalesce((select PRECO from PEC_TABELA_PRECO_ITEM ZZY inner join PEC_PARAMETRO PPZ "
      "on (PPZ.EMPRESA = ZZY.EMPRESA and PPZ.REVENDA = 5 and PPZ.PRECO_GARANTIA = ZZY.TABELA) where ZZY.EMPRESA = "
      "A.EMPRESA and ZZY.ITEM_ESTOQUE = A.ITEM_ESTOQUE),A.PRECO_GARANTIA) PRECO_GARANTIA, A.DESCRICAO from "
      "PEC_ITEM_ESTOQUE A where A.EMPRESA = 1");
}

}  // namespace
