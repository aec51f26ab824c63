// The rest of the small register services of the general functions: the brand pick-list, the
// GER_CST column lookup (only GER_CST's columns reach the statement), the brand-dependent
// parameter tests, the gate release of a proposal, the permission message of financial entries.
// Query texts are run on Firebird.
#include <gtest/gtest.h>

#include "core/Aplicacao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace consultas_indicadores_test {

using ConsultasIndicadoresTest = FuncoesGeraisTeste;

// Checks lookups and permission tests whose answer depends on the user, the menu, the session's
// brand or the state of a proposal's invoices. Each test seeds its rows through db, sets the
// session on apl where the call reads it, and then calls through funcoes. Returned query texts are
// both inspected as strings and run, so quoting and grouping are checked along with the rows.
// Within a test the order matters, since later steps change a row or the session and ask again.
TEST_F(ConsultasIndicadoresTest, BrandPickListByUserAndMenu) {
  db->Exec("insert into GER_MARCA (MARCA, NOME_MARCA) values ('VW', 'VOLKSWAGEN')");
  db->Exec("insert into GER_MARCA (MARCA, NOME_MARCA) values ('FORD', 'FORD')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, MARCA) values (1, 1, 'A', 'VW')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, MARCA) values (1, 2, 'B', 'FORD')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, MARCA) values (2, 1, 'C', 'VW')");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (5, 'LIVRE', 0)");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (6, 'RESTRITO', 3)");
  // Menu 900 leads user 6 to dealership 2.1 and so to VW, while menu 901 leads to 1.2 and so to
  // FORD. Menu 902 is granted nowhere and gives no brand.
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (6, 2, 1, 900)");
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (6, 1, 2, 901)");
  // VW belongs to two dealerships but is listed once, and FORD comes first although it was
  // inserted second.
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaMarcaUsuario(900, 5)), (QStringList{"FORD|FORD", "VW|VOLKSWAGEN"}));
  // User 0 has no GER_USUARIO row and still gets the full list, like a user of group 0.
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaMarcaUsuario(900, 0)), (QStringList{"FORD|FORD", "VW|VOLKSWAGEN"}));
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaMarcaUsuario(900, 6)), (QStringList{"VW|VOLKSWAGEN"}));
  EXPECT_EQ(LinhasDaConsulta(funcoes->BuscaMarcaUsuario(901, 6)), (QStringList{"FORD|FORD"}));
  EXPECT_TRUE(LinhasDaConsulta(funcoes->BuscaMarcaUsuario(902, 6)).isEmpty());
  // A restricted user's brand with a quote stays one literal (the quote doubled).
  const QString texto = funcoes->BuscaRevendaMarcaUsuario(900, 6, "V'W", "S");
  EXPECT_TRUE(texto.contains("GR.MARCA = 'V''W'")) << texto.toStdString();
  EXPECT_TRUE(LinhasDaConsulta(texto).isEmpty());
}

TEST_F(ConsultasIndicadoresTest, ManyBrandsSplitTheInConditionIntoGroups) {
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, MARCA) values (1, 1, 'A', 'M1')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, MARCA) values (1, 2, 'B', 'M1200')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, MARCA) values (1, 3, 'C', 'X')");
  QStringList marcas;
  // M1 and M1200 are the two ends of the list, so they fall into different groups; brand X is in
  // neither.
  for (int i = 1; i <= 1200; ++i) marcas << QStringLiteral("M%1").arg(i);
  const QString texto = funcoes->BuscaRevendaMarcaUsuario(0, 0, marcas.join(','), "N");
  EXPECT_EQ(texto.count("MARCA in ("), 2) << texto.left(200).toStdString();
  // Getting rows from both ends shows that the groups are alternatives. If both had to hold, no
  // dealership could match.
  EXPECT_EQ(LinhasDaConsulta(texto), (QStringList{"1|1|A", "1|2|B"}));
}

TEST_F(ConsultasIndicadoresTest, GerCstColumnOnlyFromItsColumns) {
  db->Exec("insert into GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB) values (1, 'IB', "
           "'000', 'TRIBUTACAO INTEGRAL', '000001')");
  EXPECT_EQ(funcoes->BuscaStringNaGer_CST("IB", "000001", "COD_CST"), QStringLiteral("000"));
  // The column name is accepted in lower case too.
  EXPECT_EQ(funcoes->BuscaStringNaGer_CST("IB", "000001", "descricao_cst"), QStringLiteral("TRIBUTACAO INTEGRAL"));
  EXPECT_TRUE(funcoes->BuscaStringNaGer_CST("IB", "", "COD_CST").isEmpty());
  EXPECT_TRUE(funcoes->BuscaStringNaGer_CST("CB", "000001", "COD_CST").isEmpty());  // no row
  EXPECT_TRUE(funcoes->BuscaStringNaGer_CST("IB", "000002", "COD_CST").isEmpty());
  // Names that are not GER_CST's columns never reach the statement.
  for (const char* campo : {"NOME", "CURRENT_USER", "CURRENT_CONNECTION", "RDB$RELATION_NAME",
                            "COD_CST from GER_CST --", "(select 1 from RDB$DATABASE)"})
    EXPECT_TRUE(funcoes->BuscaStringNaGer_CST("IB", "000001", campo).isEmpty()) << campo;
}

TEST_F(ConsultasIndicadoresTest, ParameterTestsByBrand) {
  // Both switches are on before any brand is set, so the two false answers under VW come from the
  // brand alone.
  db->Exec("insert into FOR_PARAMETRO (EMPRESA, REVENDA, UTILIZA_SALES_FORCE) values (1, 2, 'S')");
  db->Exec("insert into FCA_PARAMETRO (EMPRESA, REVENDA, UTILIZA_AGENDAMENTO_ONLINE_FCA) values (1, 2, 'S')");
  apl->SetMarca("VW");
  EXPECT_FALSE(funcoes->UtilizaSalesForceFord());
  EXPECT_FALSE(funcoes->UtilizaAgendaOnlineFCA());
  apl->SetMarca("FORD");
  // The false answer given under VW was not kept, otherwise this call would still return it.
  EXPECT_TRUE(funcoes->UtilizaSalesForceFord());
  // Kept for the run once read.
  db->Exec("update FOR_PARAMETRO set UTILIZA_SALES_FORCE = 'N'");
  EXPECT_TRUE(funcoes->UtilizaSalesForceFord());
  for (const char* marca : {"JEEP", "CHRY", "FIAT", "LEAP"}) {
    apl->SetMarca(marca);
    EXPECT_TRUE(funcoes->UtilizaAgendaOnlineFCA()) << marca;
  }
  // Read on every call.
  db->Exec("update FCA_PARAMETRO set UTILIZA_AGENDAMENTO_ONLINE_FCA = 'N'");
  // The brand is still "LEAP" from the loop's last turn, so only the changed switch can turn the
  // answer to false.
  EXPECT_FALSE(funcoes->UtilizaAgendaOnlineFCA());
}

TEST_F(ConsultasIndicadoresTest, GateReleaseOfAProposal) {
  TDateTime data = 0;
  EXPECT_FALSE(funcoes->PortariaLiberada(10, 1, 2, data));  // no proposal
  // The proposal reaches its invoices through contact 500, and each invoice reaches its gate row
  // through its operation number. Operation 71 has no gate row at first, 72 has one with "S".
  db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO) values (1, 2, 10, 500)");
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, CONTATO, FATOPERACAO) values (1, 2, 1, '1', 'V21', 1, 500, 71)");
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, CONTATO, FATOPERACAO) values (1, 2, 2, '1', 'V21', 1, 500, 72)");
  db->Exec("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR, SITUACAO) values (1, 2, 72, 1, 'S')");
  db->Exec("insert into VEI_AGENDA_ENTREGA (EMPRESA, REVENDA, PROPOSTA, DTA_ENTREGA_PREVISTA) values (1, 2, 10, "
           "'2027-03-04')");
  // Gate situations null and "S": released, the delivery date given back.
  EXPECT_TRUE(funcoes->PortariaLiberada(10, 1, 2, data));
  EXPECT_EQ(DateTimeToQDate(data), QDate(2027, 3, 4));
  // The date argument can be left out when only the answer is wanted.
  EXPECT_TRUE(funcoes->PortariaLiberada(10, 1, 2));
  // Operation 72 still has "S", so one invoice with "N" is enough to hold back the whole proposal.
  db->Exec("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR, SITUACAO) values (1, 2, 71, 1, 'N')");
  EXPECT_FALSE(funcoes->PortariaLiberada(10, 1, 2));
}

TEST_F(ConsultasIndicadoresTest, FinancialEntryPermissionMessage) {
  // Group 3 is an ordinary group and no menu rows are seeded, so the permission is missing.
  apl->SetGrupoUsu(3);
  EXPECT_FALSE(funcoes->PermissaoMenuLancamentos(4100, 1, 2, 123, "A1", "título", "Contas a Receber", "cliente"));
  // Stops the test here if no dialog was shown, since the lines below read the last call.
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  // The arguments build the text: 123 and "A1" become [123-A1], 1 and 2 become 1.2, and the last
  // three fill in the kind of entry, the menu item and whose dealership it is. The menu number
  // 4100 is not shown.
  EXPECT_EQ(dialogos->LastCall().Text,
            QStringLiteral("Para consultar o título [123-A1] da revenda 1.2 é necessário ter permissão no menu "
                           "Financeiro > Lançamentos > Contas a Receber na revenda do cliente."));
  // Forgets the first warning so that the count of 0 below speaks for the second call only.
  dialogos->Clear();
  apl->SetGrupoUsu(0);  // the administrators' group holds every menu
  EXPECT_TRUE(funcoes->PermissaoMenuLancamentos(4100, 1, 2, 123, "A1", "título", "Contas a Receber", "cliente"));
  EXPECT_EQ(dialogos->CallCount(), 0);
}

}  // namespace consultas_indicadores_test
