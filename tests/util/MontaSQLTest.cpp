#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "platform/rtl/SysUtils.h"
#include "tests/support/TestDatabase.h"
#include "util/MontaSQL.h"
#include "util/QelUtils.h"

namespace {

QString FiltroIn(const QString& campo, const QString& valores, int qtde, bool aspas) {
  QString r = QStringLiteral("<antes>");
  MontaFiltroIn(campo, valores, qtde, r, aspas);
  return r;
}

QString FiltroOperador(const QString& campo, const QString& valores, const QString& op, int qtde, bool aspas) {
  QString r = QStringLiteral("<antes>");
  MontaFiltroListaOperador(campo, valores, op, r, aspas, qtde);
  return r;
}

TEST(MontaFiltroIn, GruposEValorUnico) {
  EXPECT_EQ(FiltroIn("CODIGO", "1,2,3", 2, false), QStringLiteral("( (CODIGO in (1, 2)) \nor (CODIGO in (3)) )"));
  EXPECT_EQ(FiltroIn("CODIGO", "1,2,3", 900, false), QStringLiteral("(  (CODIGO in (1, 2, 3)) )"));
  EXPECT_EQ(FiltroIn("CODIGO", "7", 900, false), QStringLiteral("(  (CODIGO = 7)  )"));
  EXPECT_EQ(FiltroIn("CODIGO", "1,2,3,4", 2, false), QStringLiteral("( (CODIGO in (1, 2)) \nor (CODIGO in (3, 4)) )"));
  EXPECT_EQ(FiltroIn("CODIGO", "", 2, false), QStringLiteral("<antes>"));
  EXPECT_EQ(FiltroIn("CODIGO", "  ", 2, true), QStringLiteral("<antes>"));
}

TEST(MontaFiltroIn, AspasEValoresRecusados) {
  EXPECT_EQ(FiltroIn("M", "A, B", 995, true), QStringLiteral("(  (M in ('A', 'B')) )"));
  EXPECT_EQ(FiltroIn("M", "D'AGUA,X", 995, true), QStringLiteral("(  (M in ('DAGUA', 'X')) )"));
  EXPECT_EQ(FiltroIn("M", "O'BRIEN", 995, true), QStringLiteral("(  (M = 'OBRIEN')  )"));
  // Without Aspas, numbers and well-formed literals pass; anything else is refused by name.
  EXPECT_EQ(FiltroIn("V", "-1, 2.5,'CITR'", 995, false), QStringLiteral("(  (V in (-1, 2.5, 'CITR')) )"));
  for (const char* ruim : {"1,2) or (1=1", "1;drop table X", "'A' or 'B'='B'", "abc", "1,,2", "'it's'"}) {
    SCOPED_TRACE(ruim);
    try {
      FiltroIn("V", QString::fromUtf8(ruim), 995, false);
      ADD_FAILURE() << "aceito";
    } catch (const EConvertError& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Valor inválido para o filtro SQL"))) << e.what();
    }
  }
}

TEST(MontaFiltroListaOperador, OperadorEJuncaoDosGrupos) {
  EXPECT_EQ(FiltroOperador("C", "1,2,3,4,5", "NOT IN", 2, false),
            QStringLiteral("( (C NOT IN (1, 2)) \nand (C NOT IN (3, 4)) \nand (C NOT IN (5)) )"));
  EXPECT_EQ(FiltroOperador("C", "1,2,3", "not in", 2, false),
            QStringLiteral("( (C not in (1, 2)) \nand (C not in (3)) )"));
  EXPECT_EQ(FiltroOperador("C", "1,2,3", "in", 2, false), QStringLiteral("( (C in (1, 2)) \nor (C in (3)) )"));
  EXPECT_EQ(FiltroOperador("C", "9", "not in", 2, false), QStringLiteral("(  (C not in (9))  )"));
  EXPECT_EQ(FiltroOperador("C", "A,B", "not in", 900, true), QStringLiteral("(  (C not in ('A', 'B')) )"));
}

TEST(MontaSQLChaveComposta, SemFormato) {
  // One field; three fields; text fields marked with double quotes.
  EXPECT_EQ(MontaSQLChaveComposta("1,2", "ITEM", ";", ",", ""), QStringLiteral("(ITEM = 1 or ITEM = 2)"));
  EXPECT_EQ(MontaSQLChaveComposta("1;2;X'Y|3;;Z", "EMPRESA;REVENDA;\"NOME\"", ";", "|", ""),
            QStringLiteral("(EMPRESA = 1 and REVENDA = 2 and NOME = 'X''Y' or EMPRESA = 3 and REVENDA = -1 and NOME = "
                           "'Z')"));
  // A numeric field holding a quoted value is quoted as a text.
  EXPECT_EQ(MontaSQLChaveComposta("'AB'", "CODIGO", ";", ",", ""), QStringLiteral("(CODIGO = 'AB')"));
  EXPECT_THROW(MontaSQLChaveComposta("1 or 1=1", "CODIGO", ";", ",", ""), EConvertError);
}

TEST(MontaSQLChaveComposta, DoisCamposAgrupadosPeloPrimeiro) {
  EXPECT_EQ(MontaSQLChaveComposta("1;10,1;11,2;5,1;12", "EMPRESA;ITEM", ";", ",", ""),
            QStringLiteral("(EMPRESA = 1 and ITEM in (10,11) or EMPRESA = 2 and ITEM in (5) or EMPRESA = 1 and ITEM in "
                           "(12))"));
  QStringList registros;
  for (int i = 1; i <= 2000; ++i) registros << QStringLiteral("1;%1").arg(i);
  const QString r = MontaSQLChaveComposta(registros.join(u','), "EMPRESA;ITEM", ";", ",", "");
  const QStringList grupos = r.mid(1, r.size() - 2).split(QStringLiteral(" or "));
  ASSERT_EQ(grupos.size(), 3);
  EXPECT_EQ(grupos[0].count(u',') + 1, 951);
  EXPECT_EQ(grupos[1].count(u',') + 1, 951);
  EXPECT_EQ(grupos[2].count(u',') + 1, 98);
  EXPECT_TRUE(grupos[1].startsWith(QStringLiteral("EMPRESA = 1 and ITEM in (952,")));
  EXPECT_TRUE(grupos[2].endsWith(QStringLiteral(",2000)")));
}

TEST(MontaSQLChaveComposta, ComFormato) {
  EXPECT_EQ(MontaSQLChaveComposta("1;'AB'|2;C'D", "EMPRESA;\"CODIGO\"", ";", "|", "N;S"),
            QStringLiteral("(EMPRESA = 1 and CODIGO = 'AB' or EMPRESA = 2 and CODIGO = 'CD')"));
  EXPECT_EQ(MontaSQLChaveComposta("1;", "EMPRESA;CODIGO", ";", "|", "N;N"),
            QStringLiteral("(EMPRESA = 1 and CODIGO = -1)"));
  EXPECT_THROW(MontaSQLChaveComposta("1;X", "EMPRESA;CODIGO", ";", "|", "N;N"), EConvertError);
}

TEST(MontaSQLEmpresaRevenda, Opcoes) {
  EXPECT_EQ(MontaSQLEmpresaRevenda("1.1,1.2,2.5", "EMPRESA", "REVENDA", 2),
            QStringLiteral("((EMPRESA = 1 and REVENDA in (1,2)) or (EMPRESA = 2 and REVENDA in (5)))"));
  EXPECT_EQ(MontaSQLEmpresaRevenda("", "EMPRESA", "REVENDA", 0), QStringLiteral("(EMPRESA = 0 and REVENDA = 0)"));
  EXPECT_EQ(MontaSQLEmpresaRevenda("1.1,1.2", "E", "R", 0), QStringLiteral("((E = 1 and R = 1) or (E = 1 and R = 2))"));
  EXPECT_EQ(MontaSQLEmpresaRevenda("1.1,1.2,2.1", "E", "R", 1), QStringLiteral("E in (1,1,2)"));
  EXPECT_EQ(MontaSQLEmpresaRevenda("3.4", "E", "R", 2), QStringLiteral("(E = 3 and R = 4)"));
  EXPECT_EQ(MontaSQLEmpresaRevenda(".,1.'A'", "E", "R", 0),
            QStringLiteral("((E = -1 and R = -1) or (E = 1 and R = 'A'))"));
  EXPECT_THROW(MontaSQLEmpresaRevenda("1.1 or 1=1", "E", "R", 0), EConvertError);
  EXPECT_THROW(MontaSQLEmpresaRevenda("x.1", "E", "R", 2), EConvertError);
}

TEST(MontaSQLEmpresaRevenda, NovoGrupoACada900Pares) {
  QStringList pares;
  for (int i = 1; i <= 1000; ++i) pares << QStringLiteral("1.%1").arg(i);
  const QString r = MontaSQLEmpresaRevenda(pares.join(u','), "E", "R", 2);
  EXPECT_EQ(r.count(QStringLiteral("(E = 1 and R in (")), 2);
  EXPECT_TRUE(r.contains(QStringLiteral(",900)) or (E = 1 and R in (901,")));
}

// The number check holds to the very end of the text: a line break after the digits is no
// number, nor is anything else around them.
TEST(EhNumeroSQL, AteOFimDoTexto) {
  const struct {
    const char* Texto;
    bool Numero;
  } casos[] = {{"12", true},    {"-1.5", true}, {".5", true},   {"12\n", false}, {"12\r\n", false},
               {"\n12", false}, {"12 ", false}, {"1e3", false}, {"", false}};
  for (const auto& c : casos) EXPECT_EQ(EhNumeroSQL(QString::fromUtf8(c.Texto)), c.Numero) << c.Texto;
}

TEST(MontaFiltroCamposValores, Registros) {
  EXPECT_EQ(MontaFiltroCamposValores({"EMPRESA", "REVENDA"}, "1.1,2.3"),
            QStringLiteral("((EMPRESA = 1 and REVENDA = 1 ) or ( EMPRESA = 2 and REVENDA = 3))"));
  EXPECT_EQ(MontaFiltroCamposValores({"E"}, "4"), QStringLiteral("((E = 4))"));
  EXPECT_EQ(MontaFiltroCamposValores({"E"}, ""), QString());
  EXPECT_THROW(MontaFiltroCamposValores({"E", "R"}, "1.1,2"), EConvertError);
  EXPECT_THROW(MontaFiltroCamposValores({"E"}, "1 or 1=1"), EConvertError);
}

TEST(FormataValorSQL, Tipos) {
  EXPECT_EQ(FormataValorSQL("", "A", "ORACLE"), QStringLiteral("NULL,"));
  EXPECT_EQ(FormataValorSQL(QString(), "N", "ORACLE"), QStringLiteral("NULL,"));
  EXPECT_EQ(FormataValorSQL("D'ÁGUA", "A", "ORACLE"), QStringLiteral("'DÁGUA',"));
  EXPECT_EQ(FormataValorSQL("1.234,56", "F", "ORACLE"), QStringLiteral("1234.56,"));
  EXPECT_EQ(FormataValorSQL("-7", "N", "ORACLE"), QStringLiteral("-7,"));
  EXPECT_EQ(FormataValorSQL("25/12/2023", "D", "INTERBASE"),
            FormataDataSQL("INTERBASE", EncodeDate(2023, 12, 25)) + ",");
  EXPECT_THROW(FormataValorSQL("31/02/2023", "D", "INTERBASE"), EConvertError);
  EXPECT_THROW(FormataValorSQL("1); delete from X; --", "N", "ORACLE"), EConvertError);
  EXPECT_THROW(FormataValorSQL("1,2,3", "F", "ORACLE"), EConvertError);
}

// The conditions are valid SQL that pick the right rows.
TEST(MontaSQLFirebird, CondicoesSelecionamAsLinhas) {
  auto db = TestDatabase::Create();
  db->Exec(QStringLiteral("create table TST_FILTRO (EMPRESA integer, REVENDA integer, NOME varchar(20))"));
  for (int e = 1; e <= 3; ++e)
    for (int r = 1; r <= 4; ++r)
      db->Exec(QStringLiteral("insert into TST_FILTRO values (?, ?, ?)"),
               {e, r, QStringLiteral("N%1%2").arg(e).arg(r)});

  auto conta = [&](const QString& condicao) { return db->Count(QStringLiteral("TST_FILTRO"), condicao); };
  EXPECT_EQ(conta(MontaSQLEmpresaRevenda("1.1,1.2,2.3,3.4", "EMPRESA", "REVENDA", 2)), 4);
  // Pasted after AND, the pairs stay inside their parentheses.
  EXPECT_EQ(conta("EMPRESA = 1 and " + MontaSQLEmpresaRevenda("3.4,3.1,1.1", "EMPRESA", "REVENDA", 0)), 1);
  EXPECT_EQ(conta(MontaSQLEmpresaRevenda("1.1,3.1", "EMPRESA", "REVENDA", 1)), 8);
  QString filtro;
  MontaFiltroIn("REVENDA", "1,2,3", 2, filtro, false);
  EXPECT_EQ(conta("EMPRESA = 1 and " + filtro), 3);
  filtro.clear();
  MontaFiltroListaOperador("REVENDA", "1,2,3", "not in", filtro, false, 2);
  EXPECT_EQ(conta(filtro), 3);
  filtro.clear();
  MontaFiltroIn("NOME", "N11, N34", 1, filtro, true);
  EXPECT_EQ(conta(filtro), 2);
  EXPECT_EQ(conta(MontaSQLChaveComposta("1;1,1;2,2;4", "EMPRESA;REVENDA", ";", ",", "")), 3);
  EXPECT_EQ(conta(MontaFiltroCamposValores({"EMPRESA", "REVENDA"}, "2.2,3.3")), 2);
}

}  // namespace
