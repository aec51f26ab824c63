// Company/dealership filters by menu rights, the permission lookups and the publishing of a
// saved grid query.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "core/Aplicacao.h"
#include "core/ReconcileError.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace permissoes_test {

[[maybe_unused]] void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Seeds three users for the tests: 20 (ANA) in group 3, and 0 and 21 (RUI) in group 0. Only user
// 20 gets rights rows, so what the other two are allowed in the tests can't come from
// GER_USUARIO_MENU.
class PermissoesTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("update or insert into GER_USUARIO (USUARIO, LOGIN, NOME, GRUPO) values (0, 'SISTEMA', 'Sistema', 0) "
             "matching (USUARIO)");
    db->Exec("update or insert into GER_USUARIO (USUARIO, LOGIN, NOME, GRUPO) values (20, 'ANA', 'Ana', 3) "
             "matching (USUARIO)");
    db->Exec("update or insert into GER_USUARIO (USUARIO, LOGIN, NOME, GRUPO) values (21, 'RUI', 'Rui', 0) "
             "matching (USUARIO)");
    // User 20 holds menu 500 at company 1, dealerships 1 and 3, and at company 2, dealership 5.
    // The expected lists below follow from these three rows.
    for (const auto& [e, r] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 5}})
      db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (20, 500, ?, ?)", {e, r});
  }
};

TEST_F(PermissoesTest, FiltersByTheUsersMenuRights) {
  struct Caso {
    const char* lista;
    const char* forma;
    int usuario;
    const char* esperado;
  };
  // "E" filters companies, "R" dealerships and "ER" company.dealership pairs. For user 20,
  // "1.1,1.2, 2.5" keeps 1.1 and 2.5, because no row exists for 1.2. In "1,,2" nothing after the
  // empty item is returned, although company 2 is permitted. Users 0 and 21 get their lists back
  // whole, and the unknown form "X" gives an empty text.
  const Caso casos[] = {
      {"1,2,3", "E", 20, "1, 2"},        {"1, 3 ,9", "E", 20, "1"},       {"1,,2", "E", 20, "1"},
      {"1,2,3", "R", 20, "1, 3"},        {"1.1,1.2, 2.5", "ER", 20, "1.1,2.5"},
      {"1.1,1.2", "ER", 0, "1.1,1.2"},   {"1.1,1.2", "ER", 21, "1.1,1.2"}, {"1,2", "X", 20, ""},
  };
  // The "R" items carry no company number, so the current company has to be set first: dealership
  // 3 is permitted only under company 1.
  apl->SetEmpresa(1);
  for (const Caso& c : casos)
    EXPECT_EQ(funcoes->VerificaEmpresaRevenda(c.lista, c.forma, 500, c.usuario), c.esperado)
        << c.lista << " " << c.forma << " " << c.usuario;
}

TEST_F(PermissoesTest, MenuReleasedAndFunctionNames) {
  apl->SetEmpresa(1);
  apl->SetRevenda(3);
  EXPECT_TRUE(funcoes->BuscaMenuLiberado(500, 20));
  EXPECT_FALSE(funcoes->BuscaMenuLiberado(501, 20));
  EXPECT_TRUE(funcoes->BuscaMenuLiberado(12345, 0)) << "user 0 without a group";
  // Only the current dealership changes here. User 20 has no row for 1/2, so the menu that was
  // released at 1/3 is now refused.
  apl->SetRevenda(2);
  EXPECT_FALSE(funcoes->BuscaMenuLiberado(500, 20));
  db->Exec("update or insert into GER_FUNCAO (FUNCAO, DES_FUNCAO) values (342, 'Excluir mensagens') matching (FUNCAO)");
  EXPECT_EQ(funcoes->BuscaDescricaoFuncao(342), "Excluir mensagens");
  // A function code without a row gives this fixed text, not an empty one.
  EXPECT_EQ(funcoes->BuscaDescricaoFuncao(99999), QString::fromUtf8("FUNÇÃO NÃO ENCONTRADA"));
}

// The user's group is read through the module's own dataset for it, closed after each answer.
TEST_F(PermissoesTest, TheGroupIsReadThroughItsOwnDataset) {
  TSQLDataSet* ds = Servidor().FindComponentAs<TSQLDataSet>("sdsBuscaGrupo");
  ASSERT_NE(ds, nullptr);
  int aberturas = 0;
  // The handler holds a reference to a local counter, so it must be cleared before the test ends;
  // the dataset belongs to the server, not to this test.
  ds->AfterOpen = [&aberturas](TDataSet&) { ++aberturas; };
  EXPECT_EQ(Servidor().BuscaGrupo(20), 3);
  EXPECT_EQ(Servidor().BuscaGrupo(999), 0) << "a user that does not exist";
  ds->AfterOpen = nullptr;
  // One opening per call, including the call for the missing user, shows that neither answer came
  // from a cache.
  EXPECT_EQ(aberturas, 2);
  EXPECT_FALSE(ds->Active());
}

TEST_F(PermissoesTest, PublishingASavedQueryAppendsAfterTheHighest) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  const int eu = apl->Usuario();
  // This is the row being published: its counter 7 is the last argument of the call below, and it
  // belongs to the current user.
  db->Exec("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO, TITULO) values "
           "(1, 1, 'frmVendas', ?, 7, 'cfg', 'Minha consulta')",
           {eu});
  // User 20 already has counter 4 on this form, so the published copy must take 5 and leave this
  // row alone.
  db->Exec("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO, TITULO) values "
           "(1, 1, 'frmVendas', 20, 4, 'outra', 'Dela')");
  // A quote in a login is only a value; a login that does not exist publishes to user 0.
  EXPECT_TRUE(funcoes->PlublicaConsultaCxGrid({"ANA", "NINGUEM", "X' or '1'='1", "RUI"}, "frmVendas", 7));
  EXPECT_EQ(db->Count("GER_DEFAULT", "USUARIO = 20 and CONTADOR = 5 and TITULO = 'Minha consulta'"), 1);
  // RUI had no saved query on the form, so numbering starts at 1.
  EXPECT_EQ(db->Count("GER_DEFAULT", "USUARIO = 21 and CONTADOR = 1 and CONFIGURACAO = 'cfg'"), 1);
  // Both unknown logins land on user 0 and get counters 1 and 2, so the second copy must take the
  // first into account.
  EXPECT_EQ(db->Scalar("select list(CONTADOR || ':' || TITULO, ' ') from (select * from GER_DEFAULT where USUARIO = 0 "
                       "and FORMULARIO = 'frmVendas' order by CONTADOR)")
                .toString(),
            QString("1:Minha consulta 2:Minha consulta"));
  // Two rows were there before and four logins add one each: 2 + 4 = 6.
  EXPECT_EQ(db->Count("GER_DEFAULT", "1 = 1"), 6);
  EXPECT_FALSE(ServidorGeral().cdsDefault->Active());
}

// The rows go through the general server's dataset of the saved settings: a row the database
// refuses comes back through its reconcile dialog, and the publication is undone as a whole.
TEST_F(PermissoesTest, ARefusedRowComesBackThroughTheGeneralServersDatasetAndUndoesThePublication) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  db->Exec("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO, TITULO) values "
           "(1, 1, 'frmVendas', ?, 7, 'cfg', 'Minha consulta')",
           {apl->Usuario()});
  db->Exec("create exception E_TESTE_DEFAULT 'consulta recusada'");
  // The trigger refuses only user 21, so ANA's row is acceptable by itself and can only disappear
  // through the undoing of the whole publication.
  db->Exec("create trigger T_TESTE_DEFAULT for GER_DEFAULT before insert as begin if (new.USUARIO = 21) then "
           "exception E_TESTE_DEFAULT; end");
  bool dialogo = false;
  // The hook has to be registered before the call, since the dialog opens modally inside it and
  // needs its OK click to let the call return.
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    dialogo = true;
    EXPECT_TRUE(f->ErrorMsg->toPlainText().contains("consulta recusada")) << f->ErrorMsg->toPlainText().toStdString();
    f->OK->click();
  });
  EXPECT_FALSE(funcoes->PlublicaConsultaCxGrid({"ANA", "RUI"}, "frmVendas", 7));
  EXPECT_TRUE(dialogo);
  EXPECT_EQ(db->Count("GER_DEFAULT", "1 = 1"), 1) << "ANA's row is undone with the rest";
  EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
  EXPECT_FALSE(ServidorGeral().cdsDefault->Active());
}

}  // namespace permissoes_test
