// Small services of the general functions over the registers: the sister companies, the
// pick-list texts by user, the field of a delimited line, the category names, the next request
// number, the CFOP total indicator and the linked transaction types of a vehicle invoice.
#include <gtest/gtest.h>

#include "core/Aplicacao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace consultas_cadastros_test {

using ConsultasCadastrosTest = FuncoesGeraisTeste;

// Seeds register tables through db and checks what the general functions return for them, either
// as plain values or as query texts. For the pick-lists, LinhasDaConsulta runs the returned text
// and gives each row as its columns joined by "|". Some lookups depend on the session's company
// and dealership, so those tests set them on apl before calling. Rows for another company,
// dealership or menu are seeded beside the wanted ones to show that the filters hold.
TEST_F(ConsultasCadastrosTest, EmpresasDuplicacaoDaEmpresaMestre) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, EMPRESA_MASTER, EMPRESAS_DESTINO) values (1, 'S', '3, x,7')");
  db->Exec("insert into GER_EMPRESA (EMPRESA, EMPRESA_MASTER, EMPRESAS_DESTINO) values (2, 'N', '3')");
  db->Exec("insert into GER_EMPRESA (EMPRESA, EMPRESA_MASTER, EMPRESAS_DESTINO) values (4, 'S', '')");
  // The item "x" is not a number and comes back as 0 in its own place, so '3, x,7' gives three
  // entries.
  EXPECT_EQ(funcoes->EmpresasDuplicacao(1), (QList<int>{3, 0, 7}));
  // Company 2 has a destination but is not a master. Company 4 is a master with an empty list, and
  // company 9 has no row; all three give an empty list.
  EXPECT_TRUE(funcoes->EmpresasDuplicacao(2).isEmpty());
  EXPECT_TRUE(funcoes->EmpresasDuplicacao(4).isEmpty());
  EXPECT_TRUE(funcoes->EmpresasDuplicacao(9).isEmpty());
}

TEST_F(ConsultasCadastrosTest, ValorDoCampoECategoria) {
  struct Caso {
    int Campo;
    const char* Valor;
  };
  // Fields count from 1 and lose their dots, so "1.234" gives "1234". Field 3 is the empty text
  // after the last delimiter and field 4 lies past the end; both give an empty text.
  for (const Caso& c : {Caso{1, "1234"}, Caso{2, "ABC"}, Caso{3, ""}, Caso{4, ""}})
    EXPECT_EQ(TdmFuncoesGerais::BuscaValorCampo("1.234;ABC;", ";", c.Campo), c.Valor) << c.Campo;
  // Services are keyed by the whole word "Servico", not by one letter. An unknown or empty code
  // falls back to "Item".
  const char* categorias[][2] = {{"A", "Acessórios"}, {"C", "Combustíveis"}, {"L", "Lubrificantes"},
                                 {"O", "Outros"},     {"P", "Peças"},        {"Servico", "Serviços"},
                                 {"V", "Veículos"},   {"X", "Item"},         {"", "Item"}};
  for (const auto& c : categorias)
    EXPECT_EQ(TdmFuncoesGerais::PegaDescricaoCategoria(c[0]), QString::fromUtf8(c[1])) << c[0];
}

TEST_F(ConsultasCadastrosTest, TextosDasRevendasPorUsuarioEMenu) {
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, RAZAO_SOCIAL, MARCA) values (1, 1, 'A', 'Um', "
      "'VW')");
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, RAZAO_SOCIAL, MARCA) values (1, 2, 'B', 'Um', "
      "'FORD')");
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, RAZAO_SOCIAL, MARCA) values (2, 1, 'C', "
      "'Dois', 'VW')");
  // User 5 is in group 0 and sees every dealership without any menu rows. User 6, in group 3, sees
  // only what GER_USUARIO_MENU grants for the menu asked.
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (5, 'LIVRE', 0)");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (6, 'RESTRITO', 3)");
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (6, 1, 2, 900)");
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (6, 2, 1, 901)");
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, VISUALIZAR_VENDEDORES) values (6, 1, 2, 'S')");
  apl->SetEmpresa(1);
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaEmpresaRevendaUsuario(900, 5)), (QStringList{"1|1|A", "1|2|B", "2|1|C"}));
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaEmpresaRevendaUsuario(900, 6)), (QStringList{"1|2|B"}));
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaEmpresaRevendaUsuarioVendedorPadrao(900, 6)), (QStringList{"1|2|B"}));
  // Menu 901 is granted to user 6 at dealership 2.1, but the GER_USUARIO_REVENDA row covers only
  // 1.2, so nothing is left.
  EXPECT_TRUE(LinhasDaConsulta(funcoes->BuscaEmpresaRevendaUsuarioVendedorPadrao(901, 6)).isEmpty());
  // This list keeps to the session's company, 1, and so drops 2.1. The company and brand lists
  // around it span companies.
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaRevendaUsuario(900, 5)), (QStringList{"1|A", "2|B"}));
  EXPECT_TRUE(LinhasDaConsulta(funcoes->BuscaRevendaUsuario(901, 6)).isEmpty());  // only company 2 for that menu
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaEmpresaUsuario(901, 6)), (QStringList{"2|Dois"}));
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaRevendaMarcaUsuario(900, 5, "VW", "S")), (QStringList{"1|1|A", "2|1|C"}));
  EXPECT_TRUE(LinhasDaConsulta(funcoes->BuscaRevendaMarcaUsuario(900, 6, "VW", "S")).isEmpty());
  // With menu 0 and "N" the restricted user gets all three dealerships, and the comma list matches
  // either brand.
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaRevendaMarcaUsuario(0, 6, "VW,FORD", "N")), (QStringList{"1|1|A", "1|2|B", "2|1|C"}));
  // A brand with a quote stays a literal.
  EXPECT_TRUE(LinhasDaConsulta(funcoes->BuscaRevendaMarcaUsuario(900, 5, "VW' or '1'='1", "S")).isEmpty());
}

TEST_F(ConsultasCadastrosTest, ProximoLancamentoETotalDaNota) {
  apl->SetEmpresa(1);
  apl->SetRevenda(2);
  EXPECT_EQ(funcoes->BuscaProximoNroLancamento(77), 1);
  db->Exec(
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO) values (1, 2, 77, "
      "1, 4)");
  db->Exec(
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO) values (1, 3, 77, "
      "1, 9)");
  // The highest entry of contact 77 in dealership 1.2 is 4, so the next is 5. The 9 belongs to
  // dealership 1.3; counting it would give 10.
  EXPECT_EQ(funcoes->BuscaProximoNroLancamento(77), 5);

  db->Exec(
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 2, 5102, "
      "null)");
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 2, 5949, 0)");
  // A null INDTOT counts as adding to the total, 0 does not, and a code with no row, 6102, does
  // not either.
  EXPECT_TRUE(funcoes->TestaSomarAoTotalNF("5102"));
  EXPECT_FALSE(funcoes->TestaSomarAoTotalNF("5949"));
  EXPECT_FALSE(funcoes->TestaSomarAoTotalNF("6102"));
}

TEST_F(ConsultasCadastrosTest, TransacaoSemVinculadasNaoLeNotas) {
  // Starts non-empty so that the check below proves the call clears the text.
  QString erro = "antes";
  EXPECT_TRUE(funcoes->VerificaTransacoesVinculadas(1, "CHASSI1", "V21", erro));
  EXPECT_TRUE(erro.isEmpty());
}

}  // namespace consultas_cadastros_test
