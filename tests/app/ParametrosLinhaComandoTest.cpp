// The command-line switches: which parameter is which switch and what value it gives.

#include <gtest/gtest.h>

#include "app/ParametrosLinhaComando.h"

namespace {

// One row of the table: a parameter list and the seven values expected from it, where an empty
// string means the switch gave nothing.
struct TCaso {
  const char* nome;
  QStringList parametros;
  // Rows fill these by position, so the order matters: "menu e revenda" passes /MEN first, yet its
  // "2" sits in the revenda slot, before "999000".
  QString processo, usuario, senha, empresa, revenda, menu, marca;
};

TEST(ParametrosLinhaComando, SwitchTable) {
  const TCaso casos[] = {
      {"nenhum", {}, "", "", "", "", "", "", ""},
      {"usuario minusculo com brancos", {"/usu= admin "}, "", "ADMIN", "", "", "", "", ""},
      {"empresa guarda os brancos", {"/EMP= 1 "}, "", "", "", " 1 ", "", "", ""},
      {"valor com igual e cortado", {"/USU=JOAO=X"}, "", "JOAO", "", "", "", "", ""},
      {"chave mais longa nao e o switch", {"/USUARIO=JOAO"}, "", "", "", "", "", "", ""},
      {"branco antes do switch", {" /USU=JOAO"}, "", "", "", "", "", "", ""},
      {"PRO em qualquer lugar", {"xx/pro=12"}, "12", "", "", "", "", "", ""},
      {"PRO sem igual", {"/PRO"}, "/PRO", "", "", "", "", "", ""},
      {"PRO guarda o resto", {"/PRO=5=6"}, "5=6", "", "", "", "", "", ""},
      {"o ultimo vence", {"/USU=A", "/USU=B"}, "", "B", "", "", "", "", ""},
      {"senha maiuscula", {"/SEN=demo"}, "", "", "DEMO", "", "", "", ""},
      {"menu e revenda", {"/MEN=999000", "/REV=2"}, "", "", "", "", "2", "999000", ""},
      {"marca", {"/marca=suzuki"}, "", "", "", "", "", "", "SUZUKI"},
  };
  for (const TCaso& c : casos) {
    // Adds the row's name to a failure; the EXPECT checks let the other fields and rows still run.
    SCOPED_TRACE(c.nome);
    const TParametrosLinhaComando p = TParametrosLinhaComando::Le(c.parametros);
    // Unlike /USU=, which stops at a second equals sign (JOAO=X gives JOAO), /PRO=5=6 keeps 5=6.
    EXPECT_EQ(p.Processo, c.processo);
    EXPECT_EQ(p.Usuario, c.usuario);
    EXPECT_EQ(p.Senha, c.senha);
    EXPECT_EQ(p.Empresa, c.empresa);
    EXPECT_EQ(p.Revenda, c.revenda);
    EXPECT_EQ(p.Menu, c.menu);
    EXPECT_EQ(p.Marca, c.marca);
  }
}

// Only the count varies here: two parameters pass, one or three do not.
TEST(ParametrosLinhaComando, TwoBareParametersAreTheUnattendedLogin) {
  EXPECT_TRUE(TParametrosLinhaComando::DoisParametros({"ADMIN", "demo"}));
  EXPECT_FALSE(TParametrosLinhaComando::DoisParametros({"ADMIN"}));
  EXPECT_FALSE(TParametrosLinhaComando::DoisParametros({"A", "B", "C"}));
}

}  // namespace
