// The parts IR on the total of an order, counter sale or request, the budget available to a
// purchase commitment and the tax-classification picker, on a fresh embedded database.
#include <gtest/gtest.h>

#include <QTest>

#include "controls/BuscaUmRegistro.h"
#include "platform/data/ClientDataSet.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace retencao_total_orcamento_test {

class RetencaoTotalOrcamentoTest : public FuncoesGeraisTeste {
 protected:
  // Parts 1, 2 and 4 are parts ("P", 1 %), part 3 an accessory ("A", 2 %).
  void Pecas() {
    // The dealership has a rate of its own, 0.5 %. The expected sums use 1 % and 2 %, so the
    // customer's rates come first when they are filled in.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, PCT_IR_PECAS) values (1, 2, 0.5)");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, RETER_IR, PCT_IR_ACESSORIO, PCT_IR_PECA) values (20, 'C', 'S', 2, 1)");
    db->Exec("insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, IDENTIFICACAO) values (1, 5, 'A')");
    db->Exec("insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, IDENTIFICACAO) values (1, 6, 'P')");
    for (int item : {1, 2, 3, 4})
      db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA) values (1, ?, ?)", {item, item == 3 ? 5 : 6});
  }
};

TEST_F(RetencaoTotalOrcamentoTest, PartsIrOnTheTotalGroupsTheLinesByCategory) {
  Pecas();
  // A request ordered by part: P 100 + P 50, A 200, P 10 make three groups.
  db->Exec("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values (1, 2, 500, 1, 'C')");
  db->Exec("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values (1, 2, 500, 2, 'G')");
  // The launch numbers do not follow the part numbers. Sorted by part the lines read 100 and 50
  // (parts), 200 (accessory), 10 (part); neighbours of the same category form one group. The
  // second request, with 999, has type "G" and must stay out of a call made for "C".
  const struct {
    int solicitacao, lancamento, item;
    double qtd, unitario;
  } linhas[] = {{1, 1, 4, 1, 10}, {1, 2, 1, 2, 50}, {1, 3, 3, 4, 50}, {1, 4, 2, 5, 10}, {2, 1, 1, 1, 999}};
  for (const auto& l : linhas)
    db->Exec("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
             "QUANTIDADE, VAL_UNITARIO) values (1, 2, 500, ?, ?, ?, ?, ?)",
             {l.solicitacao, l.lancamento, l.item, l.qtd, l.unitario});
  // Starting from 7 shows that the result replaces the variable's content and is not added to it.
  double valor = 7;
  funcoes->CalcularIrPecas_PorTotal("1", "R", "C", "N", "N", 500, 20, valor);
  // The three groups give 1.50 + 4.00 + 0.10 = 5.60.
  EXPECT_NEAR(valor, 150 * 0.01 + 200 * 0.02 + 10 * 0.01, 1e-9);

  // A service order: the retained ICMS only for a public body that adds it; a line "B" is out.
  db->Exec("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values (1, 2, 600, 1, 'C')");
  // The line's value is 2 x 10 + 1 freight + 2 IPI - 3 discount = 20, and 25 with the retained
  // ICMS of 5.
  db->Exec("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
           "QUANTIDADE, VAL_UNITARIO, VAL_FRETE, VAL_IPI, VAL_DESCONTO, VALOR_ICMS_RETIDO, SITUACAO) "
           "values (1, 2, 900, 1, 600, 1, 1, 2, 10, 1, 2, 3, 5, 'A')");
  db->Exec("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
           "QUANTIDADE, VAL_UNITARIO, SITUACAO) values (1, 2, 900, 2, 600, 1, 3, 1, 100, 'B')");
  // This insert gives no SITUACAO, freight, IPI or discount. The line must still count with its
  // full 50, so the exclusion of "B" must not drop a line without a situation.
  db->Exec("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
           "QUANTIDADE, VAL_UNITARIO, VAL_ICMS_COMO_DESCONTO) values (1, 2, 900, 3, 600, 1, 3, 1, 50, 0)");
  // Both flags are "S", so the retained ICMS is in: 50 x 2 % + 25 x 1 % = 1.25. With the second
  // flag at "N" the part counts 20 and the result is 1.20.
  funcoes->CalcularIrPecas_PorTotal("1", "O", "C", "S", "S", 900, 20, valor);
  EXPECT_NEAR(valor, 50 * 0.02 + 25 * 0.01, 1e-9);
  funcoes->CalcularIrPecas_PorTotal("1", "O", "C", "S", "N", 900, 20, valor);
  EXPECT_NEAR(valor, 50 * 0.02 + 20 * 0.01, 1e-9);

  // A counter sale.
  db->Exec("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, VAL_TOTAL, VAL_IPI, "
           "VALOR_ICMS_RETIDO) values (1, 2, 300, 1, 1, 100, 10, 4)");
  // The IPI is added to the line total, 100 + 10, and 1 % of it is 1.10. The retained ICMS of 4
  // stays out, because only one of the two flags is "S".
  funcoes->CalcularIrPecas_PorTotal("1", "B", "", "N", "S", 300, 20, valor);
  EXPECT_NEAR(valor, 1.1, 1e-9);

  // No line, or another kind: the value is left as it was.
  valor = 7;
  // A caller that needs zero when there is nothing to retain has to set the variable itself before
  // the call.
  funcoes->CalcularIrPecas_PorTotal("1", "R", "C", "N", "N", 999, 20, valor);
  EXPECT_DOUBLE_EQ(valor, 7);
  funcoes->CalcularIrPecas_PorTotal("1", "X", "C", "N", "N", 500, 20, valor);
  EXPECT_DOUBLE_EQ(valor, 7);
}

TEST_F(RetencaoTotalOrcamentoTest, BudgetAvailableToACommitment) {
  // Origin 7 lets approved requests draw on the balance, origin 8 does not. The last check of this
  // test depends on the second.
  db->Exec("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PROCESSO_AUTOMATICO_SALDO) values (1, 2, 7, 'S')");
  db->Exec("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PROCESSO_AUTOMATICO_SALDO) values (1, 2, 8, 'N')");
  // Status "P" marks a budget that can be used. Budget 12 has "F" and the largest value, so it
  // would show up at once in the call for 6000 if the status were ignored.
  for (const auto& o : {std::pair{10, "P"}, std::pair{11, "P"}, std::pair{12, "F"}, std::pair{13, "P"}})
    db->Exec("insert into GMA_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, STATUS) values (1, 2, ?, ?)", {o.first, o.second});
  // The columns go by position: company, dealership, budget, origin, department, supplier and
  // value. Supplier 0 stands for a budget open to any supplier without one of its own.
  db->Exec("insert into GMA_ORCAMENTO_VALORES values (1, 2, 10, 7, 3, 0, 1000)");
  db->Exec("insert into GMA_ORCAMENTO_VALORES values (1, 2, 11, 7, 3, 0, 5000)");
  db->Exec("insert into GMA_ORCAMENTO_VALORES values (1, 2, 12, 7, 3, 0, 9999)");  // closed
  // The entries carry their sign in NATUREZA. For origin 7 and department 3, budget 10 has 1000 -
  // 200 + 50 = 850 before the requests.
  db->Exec("insert into GMA_ORCAMENTO_LCTOS (EMPRESA, REVENDA, ORCAMENTO, LANCAMENTO, ORIGEM, DEPARTAMENTO, NATUREZA, "
           "VALOR) values (1, 2, 10, 1, 7, 3, '-', 200)");
  db->Exec("insert into GMA_ORCAMENTO_LCTOS (EMPRESA, REVENDA, ORCAMENTO, LANCAMENTO, ORIGEM, DEPARTAMENTO, NATUREZA, "
           "VALOR) values (1, 2, 10, 2, 7, 3, '+', 50)");
  db->Exec("insert into GMA_ORCAMENTO_LCTOS (EMPRESA, REVENDA, ORCAMENTO, LANCAMENTO, ORIGEM, DEPARTAMENTO, NATUREZA, "
           "VALOR) values (1, 2, 10, 3, 7, 4, '-', 500)");  // another department
  // Request 1 on budget 10: an approved line counts, a line not approved or of situation 1 does not.
  db->Exec("insert into GMA_SOLICITACAO (EMPRESA, REVENDA, NRO_SOLICITACAO, ORIGEM, DEPARTAMENTO, ORCAMENTO) "
           "values (1, 2, 1, 7, 3, 10)");
  // Only the first line draws on the budget, with 10.5 x 10 = 105, which leaves 850 - 105 = 745.
  // The second is approved but has situation 1, and the third has no approval row.
  const struct {
    int material, lancamento, situacao;
    double unitario, qtd;
    bool aprovado;
  } materiais[] = {{100, 1, 2, 10.5, 10, true}, {101, 1, 1, 100, 1, true}, {102, 1, 5, 300, 1, false}};
  for (const auto& m : materiais) {
    db->Exec("insert into GMA_SOLICITACAO_MATERIAL (EMPRESA, REVENDA, NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, "
             "VALOR_UNITARIO, QTD_SOLICITADA) values (1, 2, 1, ?, ?, ?, ?, ?)",
             {m.material, m.lancamento, m.situacao, m.unitario, m.qtd});
    if (m.aprovado)
      db->Exec("insert into GMA_SOLICITACAO_MATERIAL_APROV (EMPRESA, REVENDA, NRO_SOLICITACAO, MATERIAL, LANCAMENTO) "
               "values (1, 2, 1, ?, ?)",
               {m.material, m.lancamento});
  }
  int orcamento = 0;
  // The sixth argument is the amount wanted. With orcamento at 0 the function looks for the first
  // budget that covers it and returns the whole available balance, not the amount; the budget's
  // number goes back in orcamento.
  EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 3, 55, 1, 2, 700, orcamento), 745);
  EXPECT_EQ(orcamento, 10);
  orcamento = 0;
  // 800 is more than the 745 left in budget 10, so the search moves on to budget 11.
  EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 3, 55, 1, 2, 800, orcamento), 5000);
  EXPECT_EQ(orcamento, 11);
  orcamento = 0;
  // No single budget covers 6000. Balances are not added together, and the result is 0 with
  // orcamento left untouched.
  EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 3, 55, 1, 2, 6000, orcamento), 0);
  EXPECT_EQ(orcamento, 0) << "no budget: kept";
  // A budget number given on entry is kept. Budget 10 would also cover 100 and comes first, yet
  // the answer is for 11.
  orcamento = 11;
  EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 3, 55, 1, 2, 100, orcamento), 5000);
  EXPECT_EQ(orcamento, 11);

  // A supplier's budget counts only that supplier's requests (through the request or the line).
  db->Exec("insert into GMA_ORCAMENTO_VALORES values (1, 2, 13, 7, 3, 55, 300)");
  db->Exec("insert into GMA_SOLICITACAO (EMPRESA, REVENDA, NRO_SOLICITACAO, ORIGEM, DEPARTAMENTO, FORNECEDOR, ORCAMENTO) "
           "values (1, 2, 2, 7, 3, 55, 13)");
  // Request 3 belongs to supplier 66, but its line points to budget 13 through ORCAMENTO_EMP. Its
  // 50 must not reduce the balance kept for supplier 55.
  db->Exec("insert into GMA_SOLICITACAO (EMPRESA, REVENDA, NRO_SOLICITACAO, ORIGEM, DEPARTAMENTO, FORNECEDOR) "
           "values (1, 2, 3, 7, 3, 66)");
  db->Exec("insert into GMA_SOLICITACAO_MATERIAL (EMPRESA, REVENDA, NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, "
           "VALOR_UNITARIO, QTD_SOLICITADA) values (1, 2, 2, 1, 1, 12, 100, 1)");
  db->Exec("insert into GMA_SOLICITACAO_MATERIAL (EMPRESA, REVENDA, NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, "
           "VALOR_UNITARIO, QTD_SOLICITADA, ORCAMENTO_EMP) values (1, 2, 3, 1, 1, 12, 50, 1, 13)");
  for (int s : {2, 3})
    db->Exec("insert into GMA_SOLICITACAO_MATERIAL_APROV (EMPRESA, REVENDA, NRO_SOLICITACAO, MATERIAL, LANCAMENTO) "
             "values (1, 2, ?, 1, 1)",
             {s});
  orcamento = 0;
  // 300 minus the 100 of request 2 leaves 200. Had the line of supplier 66 been counted, it would
  // be 150.
  EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 3, 55, 1, 2, 150, orcamento), 200);
  EXPECT_EQ(orcamento, 13);
  orcamento = 0;
  // Once a supplier has a budget of its own, the general ones are out of reach: 250 does not fit
  // in 200, and the 5000 of budget 11 is not offered.
  EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 3, 55, 1, 2, 250, orcamento), 0);
  EXPECT_EQ(orcamento, 0);
  // Another supplier sees the budgets without a supplier; line 3 now draws on none of them.
  orcamento = 0;
  EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 3, 77, 1, 2, 700, orcamento), 745);
  // An origin whose requests do not draw on the balance.
  db->Exec("insert into GMA_ORCAMENTO_VALORES values (1, 2, 11, 8, 3, 0, 400)");
  db->Exec("insert into GMA_SOLICITACAO (EMPRESA, REVENDA, NRO_SOLICITACAO, ORIGEM, DEPARTAMENTO, ORCAMENTO) "
           "values (1, 2, 4, 8, 3, 11)");
  db->Exec("insert into GMA_SOLICITACAO_MATERIAL (EMPRESA, REVENDA, NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, "
           "VALOR_UNITARIO, QTD_SOLICITADA) values (1, 2, 4, 1, 1, 2, 100, 1)");
  db->Exec("insert into GMA_SOLICITACAO_MATERIAL_APROV (EMPRESA, REVENDA, NRO_SOLICITACAO, MATERIAL, LANCAMENTO) "
           "values (1, 2, 4, 1, 1)");
  orcamento = 0;
  // The approved 100 is not deducted. If it were, only 300 would be left and the 350 asked for
  // would not fit.
  EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(8, 3, 77, 1, 2, 350, orcamento), 400);
}

TEST_F(RetencaoTotalOrcamentoTest, ClassificationPicker) {
  db->Exec("insert into GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB) "
           "values (1, 'CI', '000', 'Tributação integral', '000001', 'Integral')");
  db->Exec("insert into GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB) "
           "values (2, 'CI', '200', 'Redução', '200001', 'Reduzida')");
  // This row has the same codes as the first one but belongs to another tax. The unfiltered cases
  // expect 2 rows, so it must not appear in a list for "CI".
  db->Exec("insert into GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB) "
           "values (3, 'IS', '000', 'Seletivo', '000001', 'Seletivo')");
  // One run of the picker: the current classification, an extra SQL condition, the code to choose,
  // the number of rows listed and the expected result, which holds an "S" or "N" flag, the
  // classification and its CST.
  struct Caso {
    const char* atual;
    const char* filtro;
    const char* escolha;  // nullptr: cancel
    int linhas;
    TResultArray esperado;
  };
  // The flag reports a change, not a confirmation. Choosing 200001 over 000001 gives "S" with both
  // codes, while confirming the code already held gives "N" and empty texts, exactly as cancelling
  // does.
  for (const Caso& c : {Caso{"000001", "", "200001", 2, {"S", "200001", "200"}},
                        Caso{"200001", "", "200001", 2, {"N", "", ""}}, Caso{"", "", nullptr, 2, {"N", "", ""}},
                        Caso{"", "and COD_CST = '000'", "000001", 1, {"S", "000001", "000"}}}) {
    SCOPED_TRACE(c.atual + std::string(" ") + c.filtro);
    // -1 is no possible row count, so the check after the call also fails if the dialog never
    // opened.
    int linhas = -1;
    QString titulo;
    // The handler has to be registered before the call below, which blocks while the modal dialog
    // is open. It works through references to this loop's variables, and they are compared once
    // the dialog has closed.
    AoAbrirModal<TfrmBuscaUmRegistro>([&](TfrmBuscaUmRegistro* d) {
      titulo = d->windowTitle();
      TClientDataSet& cds = *d->cdsConsRegistro;
      linhas = cds.RecordCount();
      if (!c.escolha) {
        QTest::mouseClick(d->btnCancelar, Qt::LeftButton);
        return;
      }
      // Locate moves the dataset to the chosen row, and OK returns whatever row is current.
      // Without this step the first row listed would be taken.
      EXPECT_TRUE(cds.Locate("Classif.Trib", QVariantList{QString::fromUtf8(c.escolha)}));
      QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    const TResultArray r = funcoes->BuscaCOD_CLASSIF_CBSIBS("CI", c.atual, c.filtro);
    EXPECT_EQ(titulo, QStringLiteral("Seleção de CST e Cód.Classf.Tributária"));
    EXPECT_EQ(linhas, c.linhas);
    EXPECT_EQ(r, c.esperado);
  }
}

}  // namespace retencao_total_orcamento_test
