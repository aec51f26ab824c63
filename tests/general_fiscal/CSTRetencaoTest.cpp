// CST lookups, the CST rule by CFOP, the IR rates of customers and dealerships, the IR and PCC
// withholding line by line, the reform CST checks and references, and the item tax parameters,
// on a fresh embedded database.
#include <gtest/gtest.h>

#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/DataSetProvider.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace cst_retencao_test {

// Runs the tax helpers of the general functions module against rows that each test inserts first,
// then compares the returned codes, rates and amounts. The lookups answer from the tables, so the
// inserts must precede the calls, and a missing row is itself a case under test. Revenda and
// Cliente write the dealership and customer rows from which the income tax tests take their rates.
// The withholding calculators keep their running sums in the caller's variables, so those tests
// call them line by line in order and zero the sums before a new document.
class CSTRetencaoTest : public FuncoesGeraisTeste {
 protected:
  // The three rates differ on purpose: an expected 1.2, 1.5 or 4.8 shows which column of the
  // dealership row answered.
  void Revenda() {
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, PCT_IR_PECAS, PCT_IR, PCT_IR_SERVICOS_GOVERNO) "
             "values (1, 2, 1.2, 1.5, 4.8)");
  }
  // The rates are QVariant so that a test can store NULL as well as 0. The default state SC equals
  // the dealership state set in the rate test, so passing another state makes the customer an
  // out-of-state one.
  void Cliente(int cliente, const char* reter, QVariant servico, QVariant peca, const char* uf = "SC") {
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, RETER_IR, PCT_IR_SERVICO, PCT_IR_PECA, ENDERECO_MALA, UF_ENTREGA) "
             "values (?, 'C', ?, ?, ?, 1, ?)",
             {cliente, reter, servico, peca, uf});
  }
};

// The F row spans the whole NCM range while the J row covers just 87000000 to 87999999, which lets
// the same calls show both a hit and a miss by range.
TEST_F(CSTRetencaoTest, IpiAndPisCofinsCstOfTheTables) {
  db->Exec("insert into FAT_CST_IPI values (1, 2, 'V21', 5102, 'F', 'S', 'S', 0, 99999999, '1')");
  db->Exec("insert into FAT_CST_IPI values (1, 2, 'V21', 5102, 'J', 'S', 'S', 87000000, 87999999, '50')");
  db->Exec("insert into FAT_CST_PIS_COFINS values (1, 2, 'V21', 5102, 'F', 'S', 'S', 0, 99999999, '1', '999', '03')");
  struct Caso {
    const char* tipo;
    const char* ncm;
    const char* cst;
  };
  // Kind O gets the code of the F row, and the stored '1' comes back padded as 01. An empty NCM
  // behaves like 0: it lies inside the F range, which starts at 0, but outside the J range, so F
  // gives 01 and J gives nothing.
  for (const Caso& c : {Caso{"F", "87089990", "01"}, Caso{"J", "87089990", "50"}, Caso{"O", "87089990", "01"},
                        Caso{"J", "12345678", ""}, Caso{"J", "", ""}, Caso{"F", "", "01"}}) {
    SCOPED_TRACE(std::string(c.tipo) + " " + c.ncm);
    EXPECT_EQ(funcoes->RetornaCSTIPI("1", "2", "V21", "5102", c.tipo, "S", c.ncm, "S"), c.cst);
  }
  // Both outputs start with a value so that the checks prove they were overwritten.
  QString nat = "x", rec = "y";
  EXPECT_EQ(funcoes->RetornaCSTPisCofins("1", "2", "V21", "5102", "O", "S", "87089990", nat, "S", rec), "01");
  EXPECT_EQ(nat, "03");
  EXPECT_EQ(rec, "999");
  // There is no J row in this table. A miss must also clear nat and rec, which still hold 03 and
  // 999 from the call before; otherwise a caller looping over items would carry the codes of one
  // item into the next.
  EXPECT_EQ(funcoes->RetornaCSTPisCofins("1", "2", "V21", "5102", "J", "S", "87089990", nat, "S", rec), "");
  EXPECT_TRUE(nat.isEmpty());
  EXPECT_TRUE(rec.isEmpty());
  // Values are bound: a quote in a value is a value.
  EXPECT_EQ(funcoes->RetornaCSTIPI("1", "2", "V'1", "5102", "F", "S", "0", "S"), "");
}

// No rows are inserted here: the code is derived from the base, the CFOP, the subtype and the kind
// of person alone.
TEST_F(CSTRetencaoTest, PisCofinsCstByTheCfopRule) {
  struct Caso {
    double base;
    const char *cfop, *subtipo, *pessoa, *cst;
  };
  // A zero base gives 73 even for 1102, which gives 50 or 98 once there is a base. With base 100
  // and person F, 1102 depends on the subtype: D gives 50 and V gives 98. For person J without a
  // subtype, the entry 1102 gives 50 and the exit 5102 gives 70.
  for (const Caso& c : {Caso{0, "1102", "D", "J", "73"}, Caso{100, "2351", "", "F", "60"},
                        Caso{100, "1102", "", "J", "50"}, Caso{100, "5102", "", "J", "70"},
                        Caso{100, "1102", "D", "F", "50"}, Caso{100, "1102", "V", "F", "98"},
                        Caso{100, "5405", "", "F", "73"}}) {
    SCOPED_TRACE(c.cfop);
    EXPECT_EQ(funcoes->RetornaCSTPisCofinsPorRegra(c.base, c.cfop, c.subtipo, c.pessoa), c.cst);
  }
}

TEST_F(CSTRetencaoTest, IrRateOfCustomerOrDealership) {
  // The state set here is the one a public body's state is compared with, so it decides between
  // 4.8 and 1.5 for customers 12 and 13.
  apl->SetUFRevenda("SC");
  Revenda();
  Cliente(10, "S", 2.0, 0.0);
  Cliente(11, "N", 2.0, 3.0);
  // Customer 12 is set to withhold but has zero rates, so the answer must come from the
  // dealership; its state PR and the public body flag then select the government rate.
  Cliente(12, "S", 0.0, 0.0, "PR");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, EH_ORGAO_PUBLICO) values (12, 'S')");
  // NULL rates must fall through to the dealership just as the zero rates of customer 12 do.
  Cliente(13, "N", QVariant(), QVariant(), "SC");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, EH_ORGAO_PUBLICO) values (13, 'S')");
  // The customer's own rate wins when withholding is on and the rate is not zero.
  EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(10, "S"), 2.0);
  EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(10, "P"), 1.2) << "a 0 rate falls through to the dealership's";
  EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(11, "P"), 1.2) << "RETER_IR N";
  EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(11, "S"), 1.5);
  EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(12, "S"), 4.8) << "a public body of another state";
  EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(13, "S"), 1.5) << "a public body of the dealership's state";
  EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(99, "S"), 1.5) << "an unknown customer";
  // The column goes by the kind's first letter as given, the services' rates only by the kind "S"
  // itself: a lower-case letter reads no column, a longer kind is not a service.
  const struct {
    int Cliente;
    const char* Tipo;
    double Taxa;
  } casos[] = {{10, "s", 1.2}, {10, "Servico", 2.0}, {11, "SERVICO", 1.2}, {12, "SV", 1.2}, {10, "p", 1.2}};
  // Customer 10 with "Servico" reads the service column by its first letter and gets 2.0. Customer
  // 12 with "SV" finds 0 there and falls back to the parts rate 1.2, not the government 4.8,
  // because the fallback compares the whole kind with "S".
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(c.Cliente, c.Tipo), c.Taxa) << c.Tipo;
}

TEST_F(CSTRetencaoTest, ServiceIrOnTheTotalLastLineTakesTheDifference) {
  Revenda();
  Cliente(10, "S", 1.0, 0.0);
  // These are passed by reference and carry the accumulated state from line to line, so they are
  // declared outside the loop.
  double base = 0, item = 0, total = 0, soma = 0, aliq = 0;
  std::vector<double> linhas;
  // Lines are numbered from 1, and the call with number equal to the count 3 is the one that
  // settles the difference.
  for (int i = 1; i <= 3; ++i) {
    funcoes->CalculaIrServico(10, i, 3, "T", 33.33, base, item, total, soma, aliq, "A");
    linhas.push_back(item);
  }
  EXPECT_DOUBLE_EQ(aliq, 1.0);
  // One percent of 33.33 is 0.3333, rounded to 0.33. The total 99.99 gives 0.9999, rounded to
  // 1.00, so the last line takes 1.00 - 0.66 = 0.34 and the lines add up to the tax on the total.
  EXPECT_DOUBLE_EQ(linhas[0], 0.33);
  EXPECT_DOUBLE_EQ(linhas[1], 0.33);
  EXPECT_DOUBLE_EQ(linhas[2], 0.34);
  EXPECT_DOUBLE_EQ(base, 99.99);
  // Not on the total: each line alone, no base accumulated.
  base = item = total = soma = 0;
  // The sums were zeroed above; without that the base check would see the 99.99 of the first run.
  // The third line stays at 0.33 because no difference is settled in this mode.
  for (int i = 1; i <= 3; ++i) funcoes->CalculaIrServico(10, i, 3, "I", 33.33, base, item, total, soma, aliq, "A");
  EXPECT_DOUBLE_EQ(item, 0.33);
  EXPECT_DOUBLE_EQ(base, 0.0);
  // Another mode truncates.
  EXPECT_DOUBLE_EQ(TdmFuncoesGerais::ArredondaTruncaRetencao("T", 0.999), 0.99);
  // The same 0.999 goes up to 1.00 with "A", so the mode letter alone can move a result by a cent.
  EXPECT_DOUBLE_EQ(TdmFuncoesGerais::ArredondaTruncaRetencao("A", 0.999), 1.0);
}

TEST_F(CSTRetencaoTest, PccOnTheTotal) {
  // As with the service income tax, the running values belong to the caller and must start at zero
  // for each document.
  double base = 0, acumulado = 0, calculado = 0, diferenca = 0;
  std::vector<double> linhas;
  for (int i = 1; i <= 3; ++i) {
    // The rate is an argument in percent, so neither a customer nor a dealership row is needed.
    TdmFuncoesGerais::CalculaPCCServico(i, 3, "T", "A", 33.33, 4.65, base, acumulado, calculado, diferenca);
    linhas.push_back(calculado);
  }
  // 33.33 x 4.65 % = 1.549845 -> 1.55 each; the total 99.99 x 4.65 % = 4.649535 -> 4.65: -0.00 difference.
  EXPECT_DOUBLE_EQ(linhas[0], 1.55);
  EXPECT_DOUBLE_EQ(linhas[2], 1.55);
  // Three lines of 1.55 already make 4.65, so nothing is left for the last line to correct.
  EXPECT_DOUBLE_EQ(diferenca, 0.0);
  // A new document starts here; keeping the old base would add 99.99 to the new total of 30.03.
  base = acumulado = calculado = diferenca = 0;
  for (int i = 1; i <= 3; ++i)
    TdmFuncoesGerais::CalculaPCCServico(i, 3, "T", "A", 10.01, 4.65, base, acumulado, calculado, diferenca);
  // 0.465465 -> 0.47 each (1.41); the total 30.03 x 4.65 % = 1.396395 -> 1.40: the last line 0.46.
  EXPECT_DOUBLE_EQ(diferenca, -0.01);
  // The correction can also be downwards: 0.47 + 0.47 + 0.46 = 1.40, the rounded tax on the total.
  EXPECT_DOUBLE_EQ(calculado, 0.46);
}

TEST_F(CSTRetencaoTest, PartsIrByTheCategoryOfThePart) {
  Revenda();
  // Accessories at 2 and parts at 1 make the chosen category visible in the amount as well as in
  // the code.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, RETER_IR, PCT_IR_ACESSORIO, PCT_IR_PECA) values (20, 'C', 'S', 2, 1)");
  // The stock category says A while the fiscal classification below says P, so the result tells
  // which of the two sources was used.
  db->Exec("insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, IDENTIFICACAO) values (1, 5, 'A')");
  db->Exec("insert into PEC_CLASS_FISCAL (CLASSIFICACAO, COD_SEGMENTO_NCM, TIPO_CATEGORIA) values ('87089990', 1, 'P')");
  // Item 77 has a fiscal position without a classification row, so its kind comes from category 5.
  // Item 78 has the same category, but its position 87089990 is classified.
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, POSICAO_FISCAL, COD_SEGMENTO_NCM) "
           "values (1, 77, 5, '11111111', 1)");
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, POSICAO_FISCAL, COD_SEGMENTO_NCM) "
           "values (1, 78, 5, '87089990', 1)");
  QString cat, desc;
  double baseItem = 0, baseTotal = 0, valor = 0, soma = 0, aliq = 0;
  funcoes->CalcularIrPecas_PorItem("1", "O", "S", "S", 77, 20, 100, 10, cat, desc, baseItem, baseTotal, valor, soma, aliq);
  EXPECT_EQ(cat, "A");
  EXPECT_EQ(desc, "ACESSORIO");
  // The rate comes back as a fraction here, 0.02 for 2 percent, while BuscaAliquotaIR answers in
  // percent.
  EXPECT_DOUBLE_EQ(aliq, 0.02);
  EXPECT_DOUBLE_EQ(baseItem, 110.0) << "the retained ICMS for a public body";
  EXPECT_DOUBLE_EQ(valor, 2.2);
  // With N as the fourth argument the 10 of ICMS stays out: the base is 100 and the tax at 1
  // percent is 1.00. The total base grows from 110 to 210 because baseTotal is carried over from
  // the call before.
  funcoes->CalcularIrPecas_PorItem("1", "O", "S", "N", 78, 20, 100, 10, cat, desc, baseItem, baseTotal, valor, soma, aliq);
  EXPECT_EQ(cat, "P") << "the fiscal classification's kind first";
  EXPECT_DOUBLE_EQ(valor, 1.0);
  EXPECT_DOUBLE_EQ(baseTotal, 210.0);
  // Item 99 has no stock row, so the kind defaults to parts.
  funcoes->CalcularIrPecas_PorItem("1", "O", "N", "N", 99, 20, 50, 0, cat, desc, baseItem, baseTotal, valor, soma, aliq);
  EXPECT_EQ(cat, "P");
  EXPECT_EQ(desc, "PEÇAS");
}

TEST_F(CSTRetencaoTest, ReformCstChecksAndReferences) {
  // The indicators drive the checks below: CST 000 demands a base and regular taxation, 410
  // forbids both, and the IS row demands a base through VBC_IS.
  db->Exec("insert into GER_CST (ID_CST, IMPOSTO, COD_CST, COD_CLASSIF_TRIB, IND_GIBSCBS, IND_G_TRIB_REGULAR) "
           "values (1, 'CI', '000', '000001', '1', 1)");
  db->Exec("insert into GER_CST (ID_CST, IMPOSTO, COD_CST, COD_CLASSIF_TRIB, IND_GIBSCBS) values (2, 'CI', '410', "
           "'410026', '0')");
  db->Exec("insert into GER_CST (ID_CST, IMPOSTO, COD_CST, COD_CLASSIF_TRIB, VBC_IS) values (3, 'IS', '000', '000001', 'sim')");
  db->Exec("insert into GER_CST (ID_CST, IMPOSTO, COD_CST, COD_CLASSIF_TRIB) values (4, 'SI', '000', '000001')");
  struct Caso {
    double base, baseIs, cbsReg, ibsUfReg;
    const char *cst, *cstIs, *cstReg, *msg;
  };
  // An unknown CST such as 999 passes without a message. The regular amounts are checked one after
  // the other: with both at 0 the general message comes first, and once the CBS amount is 5 the
  // missing state amount is reported.
  for (const Caso& c : {
           Caso{100, 0, 0, 0, "000", "", "", ""},
           Caso{0, 0, 0, 0, "000", "", "", "O CST [000] exige o valor da base de CBSIBS"},
           Caso{10, 0, 0, 0, "410", "", "", "O CST [410] não permite informar valor da base de CBSIBS"},
           Caso{10, 0, 0, 0, "999", "", "", ""},
           Caso{10, 0, 0, 0, "", "", "000", "O CST [000] exige o valor de tributação regular"},
           Caso{10, 0, 5, 0, "", "", "000", "O CST [000] exige o valor de tributação estadual regular"},
           Caso{0, 0, 0, 0, "", "", "410", ""},
           Caso{0, 0, 3, 0, "", "", "410", "O CST [410] não permite informar valor de tributação regular"},
           Caso{0, 0, 0, 0, "", "000", "", "O CST [000] exige o valor da base de IS"},
       }) {
    SCOPED_TRACE(c.msg);
    EXPECT_EQ(funcoes->ConsisteBaseECodCSTReforma(c.base, c.baseIs, c.cbsReg, 0, c.ibsUfReg, c.cst, c.cstIs, c.cstReg),
              QString::fromUtf8(c.msg));
  }
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, CATEGORIA, UF_ENTREGA) values (30, 'C', 3, 'SC')");
  // Reference 7 is tied to a transaction type, a customer category and a state, and customer 30
  // fits the last two.
  db->Exec("insert into FAT_REF_CST (ID_REFERENCIA_CST) values (7)");
  db->Exec("insert into FAT_REF_CST_TIPO_TRANSACAO values (7, 'V21')");
  db->Exec("insert into FAT_REF_CST_CATEGORIA values (7, 3)");
  db->Exec("insert into FAT_REF_CST_UF values (7, 'SC')");
  // The seeds -1 and "x" separate an output that was left alone from one that was written: without
  // a customer the ids stay at -1 while the reference is cleared.
  int is = -1, ci = -1, reg = -1;
  QString ref = "x";
  funcoes->RetornaIdTabelaGerCst(is, ci, reg, ref, "V21", "", "000001", "000001", "000001");
  EXPECT_TRUE(ref.isEmpty());
  EXPECT_EQ(is, -1) << "nothing without a customer";
  funcoes->RetornaIdTabelaGerCst(is, ci, reg, ref, "V21", "30", "000001", "000001", "000001");
  EXPECT_EQ(ref, "7");
  EXPECT_EQ(ci, 1);
  // Rows 3 and 4 carry the same class 000001; the id returned is that of the SI row, not of the IS
  // row.
  EXPECT_EQ(is, 4);
  EXPECT_EQ(reg, 1);
  // No reference is tied to V99, so the text is cleared, yet the ids are still looked up by class.
  // An empty class writes 0 over the earlier 4.
  funcoes->RetornaIdTabelaGerCst(is, ci, reg, ref, "V99", "30", "", "410026", "");
  EXPECT_TRUE(ref.isEmpty());
  EXPECT_EQ(ci, 2);
  EXPECT_EQ(is, 0);
}

TEST_F(CSTRetencaoTest, ItemTaxParameters) {
  // The delivery state is NULL, so the PR passed by the caller has to be used to find the margin.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, CATEGORIA, UF_ENTREGA, ENDERECO_MALA) values (40, 'C', 3, null, 1)");
  db->Exec("insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO, CODIGO_TRIBUTACAO_ORI, "
           "TIPO_TRANSACAO, UF, PCT_MARGEM_LUCRO_CFOP) values (1, 2, 3, 60, 60, 'V21', 'PR', 35)");
  EXPECT_DOUBLE_EQ(Servidor().BuscaPercMargemLucro(1, 2, 40, 60, "V21", "PR", "", "S"), 35.0) << "the caller's state";
  // The two margins differ, 0 and 50, so that the last argument of the lookup can be seen choosing
  // the column: S reads the first and N the PARALELO one.
  db->Exec("insert into FAT_REF_NCM_COD_TRIB (ID_REF, EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
           "CATEGORIA, COD_TRIBUTACAO_ORI, PCT_MARGEM_LUCRO_NCM, PCT_MARGEM_LUCRO_NCM_PARALELO, PCT_BASE_PIS, "
           "PCT_BASE_COFINS) values (1, 1, 2, 87000000, 87999999, 'V21', 'PR', 3, 60, 0, 50, 80, 70)");
  EXPECT_DOUBLE_EQ(Servidor().BuscaPercMargemLucro(1, 2, 40, 60, "V21", "PR", "87089990", "S"), 35.0)
      << "an NCM margin of 0 keeps the CFOP margin";
  EXPECT_DOUBLE_EQ(Servidor().BuscaPercMargemLucro(1, 2, 40, 60, "V21", "PR", "87089990", "N"), 50.0);
  db->Exec("insert into FAT_IMPOSTO_NCM_NBS values ('', 0, '12345678', 44)");
  EXPECT_DOUBLE_EQ(Servidor().BuscaPercMargemLucro(1, 2, 999, 60, "V21", "PR", "12345678", "S"), 44.0)
      << "an unknown customer: the NCM table with an empty state";
  db->Exec("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_FCP_ST) values (1, 2, 5405, 'PR', 2)");
  EXPECT_DOUBLE_EQ(Servidor().RetornaAliqFCPST(1, 2, 5405, 40, "PR"), 2.0);
  // The PR row exists, but an unknown customer gives 0 instead of falling back to the caller's
  // state.
  EXPECT_DOUBLE_EQ(Servidor().RetornaAliqFCPST(1, 2, 5405, 999, "PR"), 0.0);
  // The next call passes SC while the NCM row is for PR, so after this update the match can come
  // from the customer's own state.
  db->Exec("update FAT_CLIENTE set UF_ENTREGA = 'PR' where CLIENTE = 40");
  // The bases start at -1 to prove they are written; the rates start at 9 to prove they are not,
  // since the row sets no rate.
  double bPis = -1, bCof = -1, pPis = 9, pCof = 9;
  Servidor().RetornaBasePisCofinsRefNCM(1, 2, "SC", "V21", 40, 60, "P", "", "87089990", 0, bPis, bCof, pPis, pCof);
  EXPECT_DOUBLE_EQ(bPis, 80.0);
  EXPECT_DOUBLE_EQ(bCof, 70.0);
  EXPECT_DOUBLE_EQ(pPis, 9.0) << "a rate not set keeps the caller's value";
}

// The margin and the FCP-ST rate are read through the module's own sdsDisponivel (its connection
// and open rule), which is closed again after each answer; its provider keeps the default options.
TEST_F(CSTRetencaoTest, MarginAndFcpRateReadThroughTheModulesDataset) {
  TSQLDataSet* ds = Servidor().FindComponentAs<TSQLDataSet>("sdsDisponivel");
  // A fatal check, because the pointer is dereferenced below.
  ASSERT_NE(ds, nullptr);
  auto* dsp = Servidor().FindComponentAs<TDataSetProvider>("dspDisponivel");
  ASSERT_NE(dsp, nullptr);
  EXPECT_EQ(dsp->DataSet(), ds);
  EXPECT_EQ(dsp->Options(), TProviderOptions(0)) << "neither command text nor quoted names";
  EXPECT_EQ(dsp->UpdateMode(), upWhereAll);
  QStringList tabelas;
  // The hook runs on each opening of the dataset and notes which of the listed tables its command
  // text names, so the list records the order of the queries.
  ds->AfterOpen = [&tabelas](TDataSet& d) {
    const QString t = static_cast<TSQLDataSet&>(d).CommandText();
    for (const char* n : {"FAT_CLIENTE", "FAT_REF_CODIGO_FISCAL", "FAT_REF_NCM_COD_TRIB", "FAT_IMPOSTO_NCM_NBS",
                          "FAT_CFOP_UF"})
      if (t.contains(QString::fromLatin1(n))) tabelas << QString::fromLatin1(n);
  };
  // The customer is in SC while both calls pass PR. The rows below exist just for SC, so 42 and 1
  // show that the customer's state goes before the caller's.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, CATEGORIA, UF_ENTREGA) values (41, 'C', 0, 'SC')");
  db->Exec("insert into FAT_IMPOSTO_NCM_NBS values ('SC', 0, '40111000', 42)");
  db->Exec("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_FCP_ST) values (1, 2, 6403, 'SC', 1)");
  EXPECT_DOUBLE_EQ(Servidor().BuscaPercMargemLucro(1, 2, 41, 60, "V21", "PR", "40111000", "S"), 42.0);
  EXPECT_DOUBLE_EQ(Servidor().RetornaAliqFCPST(1, 2, 6403, 41, "PR"), 1.0);
  // The hook holds a reference to the local list and must be removed before that list goes out of
  // scope.
  ds->AfterOpen = nullptr;
  // The margin search goes from the customer to the CFOP margin, the NCM margin and at last the
  // NCM tax table, since the two before it have no rows here. The FCP-ST rate reads the customer
  // again and then its own table.
  EXPECT_EQ(tabelas, QStringList({"FAT_CLIENTE", "FAT_REF_CODIGO_FISCAL", "FAT_REF_NCM_COD_TRIB",
                                  "FAT_IMPOSTO_NCM_NBS", "FAT_CLIENTE", "FAT_CFOP_UF"}));
  EXPECT_FALSE(ds->Active());
}

}  // namespace cst_retencao_test
