// The SQL text and key-list routines, and the conditions they build read back on Firebird.
#include "platform/rtl/StringList.h"
#include "util/MontaSQL.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

using TextosSQL = FuncoesGeraisTeste;

TEST_F(TextosSQL, CompanyDealershipConditions) {
  EXPECT_EQ(funcoes->SQLEmpresaRevenda("1.1,1.2", "A.EMPRESA", "A.REVENDA", 0, ","),
            "(A.EMPRESA = 1 and A.REVENDA = 1) or (A.EMPRESA = 1 and A.REVENDA = 2)");
  EXPECT_EQ(funcoes->SQLEmpresaRevenda("1.1,1.2", "A.EMPRESA", "A.REVENDA", 1, ","), "A.EMPRESA in (1,1)");
  EXPECT_EQ(funcoes->SQLEmpresaRevenda("1.1;2.3", "E", "R", 2, ";"), "1,2");
  // An empty list gives the empty text, whatever the option.
  for (int opcao : {0, 1, 2}) EXPECT_EQ(funcoes->SQLEmpresaRevenda("", "A.EMPRESA", "A.REVENDA", opcao, ","), "");
  // The condition selects the rows it names.
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 1) matching (EMPRESA, REVENDA)");
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 2) matching (EMPRESA, REVENDA)");
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA) values (2, 1) matching (EMPRESA, REVENDA)");
  const QString cond = funcoes->SQLEmpresaRevenda("1.2,2.1", "A.EMPRESA", "A.REVENDA", 0, ",");
  EXPECT_EQ(db->Scalar("select list(A.EMPRESA || '.' || A.REVENDA, ',') from (select EMPRESA, REVENDA from "
                       "GER_REVENDA order by EMPRESA, REVENDA) A where " +
                       cond)
                .toString(),
            "1.2,2.1");
}

// The server's company filters: the same conditions, but an empty list gives the field and an
// empty " in ()" for option 1, which Firebird refuses rather than reading it as no filter; the
// composite-key filter is the shared builder's.
TEST_F(TextosSQL, TheServersCompanyFilters) {
  const struct {
    const char *Lista, *Separador;
    int Opcao;
    const char* Esperado;
  } casos[] = {
      {"1.1,1.2", ",", 0, "(A.EMPRESA = 1 and A.REVENDA = 1) or (A.EMPRESA = 1 and A.REVENDA = 2)"},
      {"1.1,1.2", ",", 1, "A.EMPRESA in (1,1)"},
      {"1.1;2.3", ";", 2, "1,2"},
      {"5", ",", 0, "(A.EMPRESA =  and A.REVENDA = 5)"},
      {"", ",", 0, ""},
      {"", ",", 2, ""},
      {"", ",", 1, "A.EMPRESA in ()"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TdmFuncoesGeraisServer::SQLEmpresaRevenda(c.Lista, "A.EMPRESA", "A.REVENDA", c.Opcao, c.Separador),
              QString::fromUtf8(c.Esperado))
        << c.Lista << " " << c.Opcao;
  EXPECT_THROW(db->Scalar("select count(*) from GER_REVENDA A where " +
                          Servidor().SQLEmpresaRevenda("", "A.EMPRESA", "A.REVENDA", 1, ",")),
               std::exception);
  EXPECT_THROW(Servidor().SQLEmpresaRevenda("1.1) or (1=1", "E", "R", 0, ","), EConvertError);
  EXPECT_EQ(Servidor().SQLChaveComposta("1.2,3.4", "EMPRESA;REVENDA", ".", ",", "N"),
            MontaSQLChaveComposta("1.2,3.4", "EMPRESA;REVENDA", ".", ",", "N"));
}

TEST_F(TextosSQL, KeyListsSplitAndJoin) {
  auto l = funcoes->SeparaCamposChave("10;20,30;40", ",", false, ";");
  ASSERT_EQ(l->Count(), 2);
  EXPECT_EQ((*l)[0], "10<|>20");
  EXPECT_EQ((*l)[1], "30<|>40");
  EXPECT_EQ(funcoes->AgrupaCamposChave(*l, ",", true, ";"), "'10;20','30;40'");
  EXPECT_EQ(funcoes->AgrupaCamposChave(*l, ",", false, ";"), "10;20,30;40");
  auto q = funcoes->SeparaCamposChave("'1;2','3;4'", ",", true, ";");
  ASSERT_EQ(q->Count(), 2);
  EXPECT_EQ((*q)[0], "1<|>2");
  EXPECT_EQ((*q)[1], "3<|>4");
  // Quoted records keep their fields whatever the record separator's length.
  const struct {
    const char *Texto, *Separador, *Campos, *Esperado;
  } casos[] = {
      {"'1;2', '3;4'", ", ", ";", "1<|>2/3<|>4"},
      {"'1;2','3;4','5;6'", ",", ";", "1<|>2/3<|>4/5<|>6"},
      {"'10;20' , '30;40' , '5'", " , ", ";", "10<|>20/30<|>40/5"},
      {"'A|B'<r>'C|D'", "<r>", "|", "A<|>B/C<|>D"},
      {"'',''", ",", ";", "/"},
  };
  for (const auto& c : casos) {
    auto l = funcoes->SeparaCamposChave(c.Texto, c.Separador, true, c.Campos);
    QStringList itens;
    for (int i = 0; i < l->Count(); ++i) itens << (*l)[i];
    EXPECT_EQ(itens.join('/'), c.Esperado) << c.Texto;
  }
  // Without quoting, a quote inside a record other than the last stays.
  auto r = funcoes->SeparaCamposChave("a'b,c'd", ",", false, ";");
  EXPECT_EQ((*r)[0], "a'b");
  EXPECT_EQ((*r)[1], "cd");
  EXPECT_EQ(funcoes->SeparaCamposChave("  ", ",", false, ";")->Count(), 0);
  TStringList vazia;
  EXPECT_EQ(funcoes->AgrupaCamposChave(vazia, ",", true, ";"), "");
}

// Items that would change the condition are refused, named in the error; a quote inside a quoted
// record is doubled, so the record stays one literal.
TEST_F(TextosSQL, ItemsThatWouldChangeTheSqlAreRefused) {
  for (const char* lista : {"9.9,1.2) or (1=1", "1.1 or 1=1", "x.1", "1.'A'", "1.-1", "1.1e3"}) {
    SCOPED_TRACE(lista);
    for (int opcao : {0, 1, 2}) {
      try {
        funcoes->SQLEmpresaRevenda(lista, "VV.EMPRESA", "VV.REVENDA", opcao, ",");
        ADD_FAILURE() << "accepted with option " << opcao;
      } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().contains("lista de empresas e revendas")) << e.Message().toStdString();
      }
    }
  }
  EXPECT_EQ(funcoes->SQLEmpresaRevenda(" 1 . 2 ", "E", "R", 0, ","), "(E =  1  and R =  2 )");

  TStringList numeros;
  numeros.Add("10<|>20");
  numeros.Add("9.5<|>-1");
  EXPECT_EQ(funcoes->AgrupaCamposChave(numeros, ",", false, ";"), "10;20,9.5;-1");
  TStringList hostil;
  hostil.Add("10<|>20");
  hostil.Add("x') or ('1'='1");
  EXPECT_THROW(funcoes->AgrupaCamposChave(hostil, ",", false, ";"), EConvertError);
  EXPECT_EQ(funcoes->AgrupaCamposChave(hostil, ",", true, ";"), "'10;20','x'') or (''1''=''1'");
  // Read back on Firebird: the quoted list matches its own records and nothing else.
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 1) matching (EMPRESA, REVENDA)");
  EXPECT_EQ(db->Scalar("select count(*) from GER_REVENDA where cast(EMPRESA as varchar(10)) in (" +
                       funcoes->AgrupaCamposChave(hostil, ",", true, ";") + ")")
                .toInt(),
            0);
}

TEST_F(TextosSQL, ReplaceAndDateText) {
  EXPECT_EQ(TdmFuncoesGerais::ReplaceString("aaa", "aa", "a"), "aa");
  EXPECT_EQ(TdmFuncoesGerais::ReplaceString("xAx", "a", "b"), "xAx");
  EXPECT_EQ(TdmFuncoesGerais::ReplaceString("abc", "", "z"), "abc");
  EXPECT_EQ(TdmFuncoesGerais::ReplaceString("", "a", "z"), "");
  EXPECT_EQ(TdmFuncoesGerais::StrParaData("2024-03-05"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(TdmFuncoesGerais::StrParaData("abcd-xx-yy"), EncodeDate(1980, 1, 1));
  EXPECT_THROW(TdmFuncoesGerais::StrParaData("2024-13-01"), EConvertError);
}
