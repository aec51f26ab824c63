// Menus and functions granted to users, the function cache of the module, the financial-origin
// restriction, passwords and the user/salesman/manager links.
#include "platform/data/ClientDataSet.h"
#include "tests/general/GeralServerTeste.h"
#include "util/QelUtils.h"

// Checks what dm answers about functions, menus, financial origins, passwords and salesman links,
// with each test inserting its own rows. PermissaoFuncao and PermissaoFuncaoServer answer the same
// question, but the second keeps the list of one user and reloads it when another user is asked
// about. Because that list outlives the call, the order of the questions in a test matters.
class PermissaoTest : public GeralServerTeste {
 protected:
  // User 9 gets no row and serves as the user without functions.
  void Funcoes() {
    db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 100)");
    db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 200)");
    db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (8, 300)");
  }
};

TEST_F(PermissaoTest, UsuarioZeroTemTodasAsFuncoes) {
  Funcoes();
  struct Caso {
    int Usuario, Funcao;
    bool Tem;
  };
  const Caso casos[] = {{0, 999, true},  {0, 100, true}, {7, 100, true},
                        {7, 300, false}, {8, 300, true}, {9, 100, false}};
  for (const Caso& c : casos) {
    EXPECT_EQ(dm->PermissaoFuncao(c.Usuario, c.Funcao), c.Tem) << c.Usuario << "/" << c.Funcao;
    EXPECT_EQ(dm->PermissaoFuncaoServer(c.Usuario, c.Funcao), c.Tem) << c.Usuario << "/" << c.Funcao;
  }
  // ValidaFuncao answers true when the origin restriction applies, so false means that user 0 is
  // not restricted.
  EXPECT_FALSE(dm->ValidaFuncao(1, 2, 0, 999));
}

TEST_F(PermissaoTest, CacheDeFuncoesRecarregaNaTrocaDeUsuario) {
  Funcoes();
  // -1 means that no user's list has been loaded yet.
  EXPECT_EQ(dm->UsuarioFuncaoCache(), -1);
  EXPECT_TRUE(dm->PermissaoFuncaoServer(7, 200));
  EXPECT_EQ(dm->UsuarioFuncaoCache(), 7);
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 400)");
  EXPECT_FALSE(dm->PermissaoFuncaoServer(7, 400));  // the cache still holds the earlier list
  EXPECT_TRUE(dm->PermissaoFuncao(7, 400));         // the table is always read
  EXPECT_TRUE(dm->PermissaoFuncaoServer(8, 300));
  EXPECT_EQ(dm->UsuarioFuncaoCache(), 8);
  // Asking about user 8 in between replaced the list, so this call reloads user 7's rows and finds
  // 400.
  EXPECT_TRUE(dm->PermissaoFuncaoServer(7, 400));
  EXPECT_EQ(dm->cdsPermissaoFuncao->IndexName(), "IDX_CHAVE");
  // The previous question left the cache on user 7, so the 8 expected below shows that this call
  // moves it as well.
  const TDataPacket pacote = dm->PermissaoFuncaoA(8);
  EXPECT_EQ(pacote.RecordCount(), 1);
  EXPECT_EQ(dm->UsuarioFuncaoCache(), 8);
}

TEST_F(PermissaoTest, MenusDistintosDoUsuario) {
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (7, 10100, 1, 1)");
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (7, 10100, 1, 2)");
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (7, 10200, 1, 2)");
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (8, 10300, 1, 2)");
  TClientDataSet cds;
  cds.SetData(dm->PermissaoMenuA(7));
  cds.Open();
  // Menu 10100 counts twice because it is granted in two dealerships.
  EXPECT_EQ(cds.RecordCount(), 3);
  EXPECT_TRUE(cds.Locate("MENU;EMPRESA;REVENDA", QVariantList{10200, 1, 2}));
  EXPECT_FALSE(cds.Locate("MENU", QVariant(10300)));
}

TEST_F(PermissaoTest, OrigensFinanceirasSoValemSemAFuncao) {
  Funcoes();
  db->Exec("insert into FIN_USUARIO_ORIGEM (USUARIO, ORIGEM) values (7, 1)");
  db->Exec("insert into FIN_USUARIO_ORIGEM (USUARIO, ORIGEM) values (9, 1)");
  EXPECT_FALSE(dm->ValidaFuncao(1, 2, 7, 100));  // the function exempts the user
  EXPECT_TRUE(dm->ValidaFuncao(1, 2, 7, 555));
  // The origin rows carry no company, so user 9 is restricted in 5/5 too.
  EXPECT_TRUE(dm->ValidaFuncao(5, 5, 9, 100));
  EXPECT_FALSE(dm->ValidaFuncao(1, 2, 8, 100));  // no origins, no function
}

TEST_F(PermissaoTest, SenhaSemDiferencaDeCaixa) {
  db->Exec("insert into GER_USUARIO (USUARIO, NOME, SENHA, GERENTE) values (7, 'ANA', ?, 3)",
           {Criptografa("SEGREDO1")});
  // Stored in mixed case, so a match with "misto" needs the case of the stored password ignored as
  // well as that of the typed one.
  db->Exec("insert into GER_USUARIO (USUARIO, NOME, SENHA) values (8, 'BIA', ?)", {Criptografa("MiStO")});
  EXPECT_TRUE(dm->ValidaSenhaUsuario(7, "segredo1"));
  EXPECT_TRUE(dm->ValidaSenhaUsuario(7, "SEGREDO1"));
  EXPECT_FALSE(dm->ValidaSenhaUsuario(7, "segredo"));
  EXPECT_TRUE(dm->ValidaSenhaUsuario(8, "misto"));
  // User 9 has no row; an empty password must not match a missing user.
  EXPECT_FALSE(dm->ValidaSenhaUsuario(9, ""));
  EXPECT_EQ(dm->BuscaGerenteUsuario(7), 3);
  // A null GERENTE and a missing user both give 0.
  EXPECT_EQ(dm->BuscaGerenteUsuario(8), 0);
  EXPECT_EQ(dm->BuscaGerenteUsuario(9), 0);
}

TEST_F(PermissaoTest, VendedorEUsuarioLigados) {
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 2, 45, 7, 3)");
  // User 7 is a salesman in two dealerships, so the dealership decides between 45 and 46.
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 3, 46, 7, 4)");
  int departamento = -1;
  EXPECT_EQ(dm->BuscaVendedorPorUsuario(1, 3, 7, departamento), 46);
  EXPECT_EQ(departamento, 4);
  EXPECT_EQ(dm->BuscaVendedorPorUsuario(1, 4, 7, departamento), 0);
  // A failed search resets the output to 0 instead of leaving the earlier 4.
  EXPECT_EQ(departamento, 0);
  EXPECT_EQ(dm->BuscaUsuarioPorVendedor(1, 2, 45), 7);
  // Salesman 46 exists only in 1/3.
  EXPECT_EQ(dm->BuscaUsuarioPorVendedor(1, 2, 46), 0);
}
