// Fiscal lookups of the general-functions pair through the client's forwards, on a fresh embedded
// database with small seeded tables: DIFAL state rules, the origin letter of an invoice,
// maintenance contracts, part prices, inactive cost centres and CMC7 lines.
#include <gtest/gtest.h>

#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace consultas_fiscais_test {

// Seeds a few rows per test, calls one or more lookups and compares the answers, so an expectation
// can be traced to the inserts above it. The inherited db writes the tables, apl holds session
// values some lookups depend on (brand, processing date), funcoes is the client side and
// Servidor() reaches the server side directly. The helpers fix company 1, dealership 2, series
// '1', type V21 and counter 0, so an invoice number alone ties a header, its lines and the origin
// query together. A session value has to be set before the lookup that reads it.
class ConsultasFiscaisTest : public FuncoesGeraisTeste {
 protected:
  // The contact is a QVariant so that a null can be bound: the header row then exists without a
  // contact, a different case from an invoice that has no header.
  void Nota(int numero, QVariant contato) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CONTATO) values (1, 2, ?, '1', 'V21', 0, ?)",
             {numero, contato});
  }
  // The table name is concatenated because a placeholder can bind a value but not an identifier.
  // The six key columns repeat those of Nota, otherwise the line would belong to no invoice.
  void Linha(const QString& tabela, int numero) {
    // The item table takes two more columns than the others. This list and the next test the same
    // table name and must keep the same order: 1, 77, 1 fill ORDEM_TRANSACAO, ITEM_ESTOQUE and
    // ORDEM.
    const QString extra = tabela == "FAT_MOVIMENTO_ITEM" ? ", ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM" : ", ORDEM";
    const QString valores = tabela == "FAT_MOVIMENTO_ITEM" ? ", 1, 77, 1" : ", 1";
    db->Exec("insert into " + tabela + " (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR" + extra + ") values (1, 2, ?, '1', 'V21', 0" + valores + ")",
             {numero});
  }
  // The letter sits on the contact, not on the invoice, so a header reaches it through its CONTATO
  // number under the same company and dealership.
  void Contato(int contato, const QString& origem) {
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, ?, ?)", {contato, origem});
  }
  // The counter comes before the series and the type here, unlike the column order of the inserts.
  QString Origem(int numero) { return funcoes->BuscaOrigem(1, 2, numero, 0, "1", "V21"); }
};

TEST_F(ConsultasFiscaisTest, DifalRulesOfAState) {
  db->Exec("insert into GER_ESTADO (UF, ICMSST_PELA_DIFAL, ICMSST_DIFAL_VEI_NOVO, FCP_COMPOE_ICMSST_DIFAL) "
           "values ('SC', 'S', 'S', 'S')");
  // The null flag checks that a missing value reads as false, just as the explicit 'N' beside it
  // does.
  db->Exec("insert into GER_ESTADO (UF, ICMSST_PELA_DIFAL, ICMSST_DIFAL_VEI_NOVO, FCP_COMPOE_ICMSST_DIFAL) "
           "values ('PR', 'S', 'N', null)");
  struct Caso {
    const char* uf;
    bool difal, veiculoNovo, fcp;
  };
  // RS has no row, so its three false results show that an unknown state is no error. PR holds S,
  // N and null, so a second or third function that read the first column by mistake would return
  // true and fail.
  for (const Caso& c : {Caso{"SC", true, true, true}, Caso{"PR", true, false, false}, Caso{"RS", false, false, false}}) {
    SCOPED_TRACE(c.uf);
    EXPECT_EQ(funcoes->RetornaICMSSTPelaDIFAL(c.uf), c.difal);
    EXPECT_EQ(funcoes->CalculaStVeiculoNovoPorDIFAL(c.uf), c.veiculoNovo);
    EXPECT_EQ(funcoes->RetornaFCPCompoeICMSSTDIFAL(c.uf), c.fcp);
  }
}

TEST_F(ConsultasFiscaisTest, OriginLetterOfAnInvoice) {
  // The brand is set because the letter can depend on it, as the next test shows. No brand link is
  // seeded here, so the letters below come from the lines and the contact.
  apl->SetMarca("VW");
  Contato(500, "E"); Contato(501, "E"); Contato(502, "E"); Contato(503, "O"); Contato(504, "O");
  Contato(505, "V"); Contato(506, "X");
  // Contacts 500 to 502 share the letter E and differ just in their lines, so P, V and E come from
  // the line tables. In the same way O becomes S with a service line (503) and stays O without one
  // (504).
  Nota(1, 500); Linha("FAT_MOVIMENTO_ITEM", 1);                       // parts: P
  Nota(2, 501); Linha("FAT_MOVIMENTO_VEICULO", 2);                    // vehicle lines: V
  Nota(3, 502);                                                        // nothing: E
  Nota(4, 503); Linha("FAT_MOVIMENTO_SERVICO", 4);                    // services: S
  Nota(5, 504);                                                        // O
  Nota(6, 505);                                                        // V kept
  Nota(7, 506);                                                        // another letter: P
  Nota(8, QVariant());                                                 // no contact: P
  // Contact 503 carries O, yet the result is L: the free-discount lines decide before the
  // contact's letter does.
  Nota(9, 503); Linha("FAT_MOVIMENTO_DESC_LIVRE", 9);                 // free-discount lines: L
  Contato(507, "v"); Nota(10, 507);                                    // a lower-case letter is another: P
  // Number 99 has no header and gives P, the same as invoice 8, whose contact is null.
  const std::pair<int, const char*> casos[] = {{1, "P"}, {2, "V"}, {3, "E"}, {4, "S"}, {5, "O"}, {6, "V"},
                                               {7, "P"}, {8, "P"}, {9, "L"}, {10, "P"}, {99, "P"}};
  for (const auto& [nota, letra] : casos) EXPECT_EQ(Origem(nota), letra) << nota;
}

TEST_F(ConsultasFiscaisTest, BrandProgrammeLinksGiveA) {
  Contato(500, "O");
  Nota(1, 500);
  // Both kinds of line are present so that the answers show the order of the checks: a brand link
  // gives A ahead of the free-discount lines, and these give L ahead of the contact's O.
  Linha("FAT_MOVIMENTO_ITEM", 1);
  Linha("FAT_MOVIMENTO_DESC_LIVRE", 1);
  // The link is found through the _SAIDA columns, which have to repeat the whole key of invoice 1:
  // number, series, type and counter.
  db->Exec("insert into GMC_RECOMPRA (EMPRESA, REVENDA, RECOMPRA, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, "
           "TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA) values (1, 2, 1, 1, '1', 'V21', 0)");
  db->Exec("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, NUMERO_NOTA_SAIDA, "
           "SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA) values (1, 2, 'P1', 1, 1, '1', 'V21', 0)");
  struct Caso {
    const char* marca;
    const char* letra;
  };
  // GM: linked even with free-discount lines; MBB has no link; CUMI without the Cumpas process
  // looks in CUM_PARTNET; a brand without a programme goes on to the free-discount lines.
  for (const Caso& c : {Caso{"GM", "A"}, Caso{"MBB", "L"}, Caso{"CUMI", "A"}, Caso{"FORD", "L"}}) {
    apl->SetMarca(c.marca);
    EXPECT_EQ(Origem(1), c.letra) << c.marca;
  }
  // The mark on the header switches the table searched. The CUM_PARTNET row is still there, so
  // getting L instead of A proves that it is no longer consulted.
  db->Exec("update FAT_MOVIMENTO_CAPA set PROCESSO_CUMMINS = 'C' where NUMERO_NOTA_FISCAL = 1");
  apl->SetMarca("CUMI");
  EXPECT_TRUE(Servidor().VerificaSeNotaCumpas(1, 2, "1"));
  EXPECT_FALSE(Servidor().VerificaSeNotaCumpas(1, 2, "x"));
  EXPECT_EQ(Origem(1), "L") << "a Cumpas invoice looks in the Cumpas order items";
}

TEST_F(ConsultasFiscaisTest, MaintenanceContractsInForce) {
  // Whether a contract is in force is measured against this session date, not the computer's
  // clock. The four contracts are an open-ended one, one ending on this day, one that ended the
  // day before and one starting the day after.
  apl->SetDataProcessamento(EncodeDate(2026, 6, 15));
  for (const auto& [contrato, ini, fim] : {std::tuple<int, QVariant, QVariant>{10, QDate(2026, 1, 1), QVariant()},
                                           {11, QDate(2026, 1, 1), QDate(2026, 6, 15)},
                                           {12, QDate(2026, 1, 1), QDate(2026, 6, 14)},
                                           {13, QDate(2026, 6, 16), QVariant()}}) {
    db->Exec("insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) values (1, 2, ?, ?, ?)",
             {contrato, ini, fim});
    db->Exec("insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 2, ?, '9BW1')", {contrato});
  }
  // The end day still counts, so 11 stays and 12 drops out; a null end never expires. The numbers
  // come back as one text, joined by a comma and a space.
  EXPECT_EQ(funcoes->RetornaContratosManutencao("9BW1"), "10, 11");
  EXPECT_EQ(funcoes->RetornaContratosManutencao("OUTRO"), "");
}

TEST_F(ConsultasFiscaisTest, PartPriceByValuation) {
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_GARANTIA, PRECO_CUSTO, PRECO_MARKUP, "
           "PRECO_PUBLICO_ATUAL) values (1, 5, 80, 50, 120, 100)");
  // A markup of 0 tests the fallback: item 6 with markup asked for gives its public price, 90, and
  // not 0.
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_MARKUP, PRECO_PUBLICO_ATUAL) values (1, 6, 0, 90)");
  struct Caso {
    const char* valorizacao;
    bool markup;
    int item;
    double preco;
  };
  // A valuation letter counts as given: "g" and "r" are neither kind, so the public price.
  const Caso casos[] = {{"G", false, 5, 80},  {"M", false, 5, 50}, {"R", true, 5, 50},  {"P", true, 5, 120},
                        {"P", false, 5, 100}, {"P", true, 6, 90},  {"P", true, 404, 0}, {"g", false, 5, 100},
                        {"r", true, 5, 120}};
  // G reads the warranty price (80); M and R read the cost (50), R even with markup asked for. P
  // gives the markup price (120) when asked for and the public one (100) otherwise. Item 404 has
  // no row and gives 0.
  for (const Caso& c : casos)
    EXPECT_DOUBLE_EQ(funcoes->RetornaPrecoPublico(c.valorizacao, c.markup, c.item), c.preco)
        << c.valorizacao << c.markup << c.item;
}

TEST_F(ConsultasFiscaisTest, CostCentreOfASalesperson) {
  // The lookup walks from the salesperson to the department, through CTB_REL_CCUSTO_DEPTO to cost
  // centre 40, and the message names all three, so the four rows belong together.
  db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME) values (1, 2, 3, 'PECAS')");
  db->Exec("insert into CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) values (1, 2, 3, 40)");
  db->Exec("insert into CTB_CENTRO_CUSTO (EMPRESA, CENTRO_CUSTO, DES_CENTRO_CUSTO, INATIVO_CONSULTAS) "
           "values (1, 40, 'BALCAO', 'N')");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO) values (1, 2, 9, 'MARIA', 3)");
  QString msg;
  // The result is false, with the message filled, while INATIVO_CONSULTAS is 'N', and true once
  // the update below makes it 'S'.
  EXPECT_FALSE(funcoes->VerificaCentroCustoInativo(1, 2, 9, msg));
  EXPECT_EQ(msg, QString::fromUtf8("ATENÇÃO: Centro de Custo [40 - BALCAO] do Departamento [3 - PECAS] do Vendedor "
                                   "[MARIA] está inativo.\r\nVerifique o cadastro do Centro de Custo no Menu: "
                                   "Contabilidade > Cadastros > Centro Custo"));
  db->Exec("update CTB_CENTRO_CUSTO set INATIVO_CONSULTAS = 'S'");
  EXPECT_TRUE(funcoes->VerificaCentroCustoInativo(1, 2, 9, msg));
  // False is also the answer for an unknown salesperson, so a caller can tell the two cases apart
  // just by whether the message changed. The preset text makes that visible.
  msg = "antes";
  EXPECT_FALSE(funcoes->VerificaCentroCustoInativo(1, 2, 10, msg));
  EXPECT_EQ(msg, "antes") << "a salesperson not found leaves the message alone";
}

TEST_F(ConsultasFiscaisTest, Cmc7Line) {
  // The layout row says how many digits the account of bank 1 has; without one the account cannot
  // be cut out of the line.
  db->Exec("insert into GER_CONFIGURACAO_CMC7 (NRO_BANCO, NRO_DIGITOS_CONTA) values (1, 6)");
  //                  1234567890123456789012345678901234
  const QString linha = "<00124587<0180001234>712345678901:";
  // The outputs start at values that the expected results never hold, so one left unwritten would
  // show.
  int banco = -1, agencia = -1, cheque = -1;
  QString conta = "x";
  EXPECT_TRUE(funcoes->RetornaCMC7Dividido(linha, banco, agencia, cheque, conta));
  EXPECT_EQ(banco, 1);
  EXPECT_EQ(agencia, 2458);
  EXPECT_EQ(cheque, 123);  // characters 14 to 19: "000123"
  // Position 26 counted from zero is character 27, so the six digits are "567890", ending just
  // before the last digit and the colon.
  EXPECT_EQ(conta, linha.mid(26, 6));
  // A bank without a layout row: no account, still true.
  EXPECT_TRUE(funcoes->RetornaCMC7Dividido("<23724587<0180001234>712345678901:", banco, agencia, cheque, conta));
  EXPECT_EQ(banco, 237);
  // The account still held "567890" from the call before, so an empty text proves that it was
  // cleared.
  EXPECT_TRUE(conta.isEmpty());
  // A letter in the bank part: false and every output zero.
  EXPECT_FALSE(funcoes->RetornaCMC7Dividido("<0A124587<0180001234>712345678901:", banco, agencia, cheque, conta));
  // Bank, agency and cheque held 237, 2458 and 123 before this call; the zeros show that a refused
  // line resets them.
  EXPECT_EQ(banco, 0);
  EXPECT_EQ(agencia, 0);
  EXPECT_EQ(cheque, 0);
  EXPECT_TRUE(conta.isEmpty());
}

TEST_F(ConsultasFiscaisTest, LeadContactAndClosingADataset) {
  db->Exec("insert into CAC_CONTATO_LEAD (EMPRESA, REVENDA, CONTATO) values (1, 2, 44)");
  EXPECT_TRUE(Servidor().ExisteContatoLead(1, 2, 44));
  EXPECT_FALSE(Servidor().ExisteContatoLead(1, 2, 45));
  // The client's forward.
  EXPECT_TRUE(funcoes->ExisteContatoLead(1, 2, 44));
  // The same contact under dealership 3 is not found: the dealership is part of the key.
  EXPECT_FALSE(funcoes->ExisteContatoLead(1, 3, 44));
  // There is nothing to compare here. The two calls pass if neither throws, for a dataset name
  // that is unknown as well.
  Servidor().FechaSds("sdsAux");
  Servidor().FechaSds("naoexiste");
}

}  // namespace consultas_fiscais_test
