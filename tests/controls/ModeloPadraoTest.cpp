// The base of the form-logic modules: the settings of its record-selection component, the
// routing of the component's web requests, and the selection over a search left open.

#include <gtest/gtest.h>

#include <memory>

#include "controls/SelRegistro.h"
#include "controls/dmModeloPadrao.h"
#include "core/Aplicacao.h"
#include "platform/data/SQLConnection.h"
#include "tests/support/TestDatabase.h"

namespace {

TEST(ModeloPadrao, HoldsOneRecordSelectionWithItsSettings) {
  TdmModeloPadrao dm;
  ASSERT_NE(dm.SelRegistro, nullptr);
  // Lookup by name must lead to the very object the field points to, not to a second component.
  EXPECT_EQ(dm.FindComponent("SelRegistro"), dm.SelRegistro);
  const TSelRegistro& s = *dm.SelRegistro;
  EXPECT_EQ(s.Caption(), QString("Selecione um Registro"));
  EXPECT_TRUE(s.MultiplaEscolha());
  EXPECT_FALSE(s.ChaveTipoString());
  EXPECT_EQ(s.SeparadorCampos(), QString(";"));
  EXPECT_EQ(s.SeparadorRegistros(), QString(","));
  EXPECT_EQ(s.Indice(), 0);
  EXPECT_FALSE(s.SoPesquisa());
  EXPECT_EQ(s.FuncaoPermissao(), 0);
  EXPECT_EQ(s.Usuario(), 0);
  EXPECT_EQ(s.Idioma(), 1);
}

TEST(ModeloPadrao, RoutesTheSelectionRequestsToTheApplicationObject) {
  TdmModeloPadrao dm;
  // Asserted, not just expected, because the handler is called a few lines below.
  ASSERT_TRUE(static_cast<bool>(dm.SelRegistro->ExecutaSelRegistro));
  TAplicacao* anterior = Aplicacao;
  // The global is saved and put back so that later tests find it as it was. The check in between
  // is an EXPECT, which lets the test go on to the restoring line even when it fails.
  Aplicacao = nullptr;
  TPropriedadesSelResgistro p;
  EXPECT_EQ(dm.SelRegistro->ExecutaSelRegistro(&p), QString()) << "nothing answers without an application object";
  Aplicacao = anterior;
}

TEST(ModeloPadrao, SelectsOverTheSearchItsComponentLeftOpen) {
  auto db = TestDatabase::Create();
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Um')");
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Dois')");
  TSQLConnection con;
  con.SetDriverName("Firebird");
  con.Params().SetValues("DataBase", db->Path());
  con.Params().SetValues("User_Name", db->User());
  con.Params().SetValues("Password", db->Password());
  con.Open();

  // Declared after the connection, so the module and its component are destroyed before the
  // connection they were lent.
  TdmModeloPadrao dm;
  TSelRegistro& s = *dm.SelRegistro;
  EXPECT_THROW(dm.executeSelecionaRegistro(), EDatabaseError) << "no search was run";

  s.SetConnection(&con);
  s.SetCommandText("select EMPRESA, NOME from GER_EMPRESA order by EMPRESA");
  // Key and description are swapped from their usual roles: the name is the key, so selecting
  // "Dois" has to yield the company number "2" as its description.
  s.SetCampoChave("NOME");
  s.SetCampoDescricao("EMPRESA");
  s.SetMultiplaEscolha(false);
  s.SetSoPesquisa(true);
  s.SetSelecionados("Dois");
  // Runs the search and leaves its result open. The same executeSelecionaRegistro call that threw
  // above now succeeds, so this step must come first. The returned object is kept until the end of
  // the test.
  std::unique_ptr<TPropriedadesSelResgistro> busca = s.BuscaRegistro();
  ASSERT_NE(busca, nullptr);
  EXPECT_TRUE(dm.executeSelecionaRegistro());
  EXPECT_EQ(dm.SelecionadosSelecionaRegistro(), QString("Dois"));
  EXPECT_EQ(s.DescSelecionados(), QString("2"));
  con.Close();
}

}  // namespace
