// Menu and function rights of the general client module: answers for granted, refused and
// missing rows, the caches per user, and a failed check that denies.
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "tests/general/BancoForaTeste.h"

class PermissaoClienteMenuTest : public BancoForaTeste {
 protected:
  void SetUp() override {
    BancoForaTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    geral->CriaDataSetsPermissao();
    apl->SetGrupoUsu(5);
    Menu(7, 10100, 1, 1);
    Menu(7, 10100, 1, 2);
    Menu(7, 10200, 1, 2);
    Menu(8, 10300, 1, 2);
    db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 100)");
    db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (8, 300)");
  }
  void Menu(int usuario, int menu, int empresa, int revenda) {
    db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (?, ?, ?, ?)",
             {usuario, menu, empresa, revenda});
  }
};

TEST_F(PermissaoClienteMenuTest, MenusConcedidosNegadosESempreVisiveis) {
  struct Caso {
    int Grupo, Menu;
    bool Qualquer;     // PermissaoMenu(menu)
    bool NaRevenda12;  // PermissaoMenu(menu, 1, 2)
  };
  const Caso casos[] = {
      {5, 10100, true, true},    // granted in both dealerships
      {5, 10200, true, true},    // granted in 1/2 only
      {5, 10300, false, false},  // another user's row
      {5, 55555, false, false},  // no row at all
      {5, 10000, true, true},    // always visible
      {5, 999000, true, true},   // always visible
      {0, 55555, true, true},    // group 0 passes every menu
  };
  for (const Caso& c : casos) {
    apl->SetGrupoUsu(c.Grupo);
    EXPECT_EQ(geral->PermissaoMenu(c.Menu), c.Qualquer) << c.Menu;
    EXPECT_EQ(geral->PermissaoMenu(c.Menu, 1, 2), c.NaRevenda12) << c.Menu;
  }
  apl->SetGrupoUsu(5);
  EXPECT_TRUE(geral->PermissaoMenu(10100, 1, 1));
  EXPECT_FALSE(geral->PermissaoMenu(10200, 1, 1));
  EXPECT_EQ(geral->cdsPermissaoMenuA->IndexName(), "IDX_CHAVE");
  EXPECT_EQ(geral->cdsPermissaoMenuB->IndexName(), "IDX_CHAVE");
}

TEST_F(PermissaoClienteMenuTest, CadaCacheDeMenusSoRespondeComAsLinhasDoUsuarioDaSessao) {
  EXPECT_EQ(geral->UsuarioMenuCache(), -1);
  EXPECT_TRUE(geral->PermissaoMenu(10200));  // A loaded for user 7
  EXPECT_EQ(geral->UsuarioMenuCache(), 7);
  EXPECT_TRUE(geral->PermissaoMenu(10200, 1, 2));  // B copied from A
  EXPECT_EQ(geral->cdsPermissaoMenuB->RecordCount(), 3);

  apl->SetUsuario(8);
  EXPECT_TRUE(geral->PermissaoMenu(10300, 1, 2));  // B reloaded for user 8
  EXPECT_EQ(geral->UsuarioMenuCache(), 8);
  EXPECT_FALSE(geral->PermissaoMenu(10200));  // A still held user 7's rows: refreshed from B
  EXPECT_TRUE(geral->PermissaoMenu(10300));
  EXPECT_EQ(geral->cdsPermissaoMenuA->RecordCount(), 1);

  apl->SetUsuario(7);
  EXPECT_FALSE(geral->PermissaoMenu(10300));
  EXPECT_FALSE(geral->PermissaoMenu(10300, 1, 2));
  EXPECT_TRUE(geral->PermissaoMenu(10200, 1, 2));

  // A user without rows asks the server at every question and sees new rows at once.
  apl->SetUsuario(9);
  EXPECT_FALSE(geral->PermissaoMenu(10400));
  Menu(9, 10400, 1, 2);
  EXPECT_TRUE(geral->PermissaoMenu(10400));
}

TEST_F(PermissaoClienteMenuTest, FuncoesPorUsuarioComCache) {
  struct Caso {
    int Usuario, Funcao;
    bool Tem;
  };
  const Caso casos[] = {{7, 100, true}, {7, 300, false}, {8, 300, true}, {9, 100, false}, {0, 12345, true}};
  for (const Caso& c : casos) EXPECT_EQ(geral->PermissaoFuncao(c.Usuario, c.Funcao), c.Tem) << c.Usuario;
  EXPECT_EQ(geral->UsuarioFuncaoCache(), 0);
  EXPECT_TRUE(geral->PermissaoFuncao(7, 100));
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 400)");
  EXPECT_FALSE(geral->PermissaoFuncao(7, 400));  // the cache of user 7 is kept
  EXPECT_TRUE(geral->PermissaoFuncao(8, 300));
  EXPECT_TRUE(geral->PermissaoFuncao(7, 400));  // reloaded after the change of user
  EXPECT_EQ(geral->cdsPermissaoFuncao->IndexName(), "IDX_CHAVE");
}

TEST_F(PermissaoClienteMenuTest, ErroAoConsultarNegaMesmoQuemPassariaSempre) {
  apl->SetGrupoUsu(0);
  SemBanco();
  EXPECT_FALSE(geral->PermissaoMenu(10100));
  EXPECT_FALSE(geral->PermissaoMenu(10100, 1, 2));
  EXPECT_FALSE(geral->PermissaoFuncao(0, 100));
  EXPECT_FALSE(geral->PermissaoFuncao(7, 100));
  EXPECT_EQ(geral->UsuarioFuncaoCache(), -1);
  // Back on line, the next question loads the caches and answers.
  ComBanco();
  EXPECT_TRUE(geral->PermissaoFuncao(7, 100));
  apl->SetGrupoUsu(5);
  EXPECT_TRUE(geral->PermissaoMenu(10100, 1, 2));
  EXPECT_TRUE(geral->PermissaoMenu(10100));
}

TEST_F(PermissaoClienteMenuTest, AcessoAoMenuFicaRegistradoEFalhaNaoAparece) {
  geral->GravaLogAcessoMenu(10200);
  EXPECT_EQ(db->Scalar("select count(*) from GER_LOG_ACESSO_MENU where USUARIO = 7 and EMPRESA = 1 and REVENDA = 2 "
                       "and MENU = 10200 and DATAHORA_ACESSO is not null")
                .toInt(),
            1);
  SemBanco();
  geral->GravaLogAcessoMenu(10300);  // swallowed
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(db->Scalar("select count(*) from GER_LOG_ACESSO_MENU").toInt(), 1);
}
