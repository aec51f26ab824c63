// The titles of a vehicle sale's costing formulas on embedded Firebird, and the grouping of the
// vehicle library's bonus records; worked out by hand.
#include <gtest/gtest.h>

#include "tests/finance/IntegracaoFinanceiraTeste.h"

namespace {

class FormulaVeiculoTest : public IntegracaoFinanceiraTest {};

TEST_F(FormulaVeiculoTest, BonusRecordsAreGroupedByTheirKey) {
  const struct {
    const char* Texto;
    const char* Esperado;
  } casos[] = {
      {"1;K;N1;100,00§2;K;N2;50,00§3;L;N3;30,00", "150.00:N1, N2|30.00:N3"},
      {"1;;N1;10,00§2;;N2;20,00", "10.00:N1|20.00:N2"},
      {"1;K;N1;10,00§2;L;N2;0,00", "10.00:N1"},
      {"1;K;N1;abc§2;K;N2;5,00§§3;L;N3;7,00", "5.00:N1, N2"},
      {"", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Texto);
    QStringList grupos;
    for (const auto& g : TdmIntegracaoFinanceiraServer::AgrupaBonusFormula(QString::fromUtf8(c.Texto)))
      grupos << QString::number(g.Valor, 'f', 2) + QStringLiteral(":") + g.Comunicados;
    EXPECT_EQ(grupos.join(u'|'), QString::fromUtf8(c.Esperado));
  }
}

TEST_F(FormulaVeiculoTest, SaleOfTwoVehiclesWritesOneTitlePerVehicleAndLineAfterTheConditionTitles) {
  TdmIntegracaoContabil contabil;
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 1, 'CP', 'LC', 51, '3.2.01', '2.1.07')");
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 2, 'CR', 'LC', 52, '1.1.09', '4.1.02')");
  Nota(900, "V51", 90000.00);
  Condicao(5, "F");
  Dias(5, {30, 60}, 50);
  Linha(900, 5, 1, 90000.00);
  // Two vehicles of formula 3: a commission payable (present value), a factory bonus receivable
  // (historical value) and a negative line that asks for its absolute value.
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR, "
           "TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA, EXCLUI_TITULO_NA_DEVOLUCAO) VALUES (1, 3, 1, 'P', 'S', 'P', "
           "'D', 10, 610, 'V', 'S')");
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR, "
           "TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA) VALUES (1, 3, 2, 'R', 'S', 'H', 'D', 20, 620, 'V')");
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR, "
           "GERAR_TITULO_VALOR_NEGATIVO, TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA) VALUES (1, 3, 3, 'P', 'S', 'P', "
           "'S', 'D', 0, 610, 'V')");
  // A line for entry notes only: not read for a sale.
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR) "
           "VALUES (1, 3, 4, 'P', 'E', 'P')");
  for (int veiculo : {1, 2}) {
    db->Exec("INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, CHASSI, NOVO_USADO, FORMULA, CATEGORIA_VEICULO) VALUES (1, ?, "
             "?, 'N', 3, 4)",
             {veiculo, QStringLiteral("9BW00000000000%1").arg(veiculo)});
    db->Exec("INSERT INTO FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) VALUES (1, 1, ?, '1', 'V51', 1, ?, ?)",
             {kNota, veiculo, veiculo});
    const double valores[][2] = {{0, 300.0 * veiculo}, {1000, 999}, {0, -25}, {0, 70}};
    for (int linha = 1; linha <= 4; ++linha)
      db->Exec("INSERT INTO VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
               "VAL_PRESENTE) VALUES (1, ?, 3, ?, ?, ?)",
               {veiculo, linha, valores[linha - 1][0], valores[linha - 1][1]});
  }
  ASSERT_TRUE(Integra(900)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  // The condition titles 01 and 02; the formula titles after them, per vehicle and line.
  EXPECT_EQ(Linhas("select TIPO, CLIENTE, DUPLICATA, VAL_TITULO, DTA_VENCIMENTO, ORIGEM_FORMULA_CUSTEIO, "
                   "EXCLUI_TITULO_NA_DEVOLUCAO, TIPO_ITEM, CATEGORIA, REFCRUZADA from FIN_TITULO where CLIENTE <> ? "
                   "order by DUPLICATA",
                   {kCliente}),
            QStringLiteral("CP,610,03,300.00,2026-12-11,V,S,V,4,51|CR,620,04,1000.00,2026-12-21,V,null,V,4,52|"
                           "CP,610,05,25.00,2026-12-01,V,null,V,4,51|CP,610,06,600.00,2026-12-11,V,S,V,4,51|"
                           "CR,620,07,1000.00,2026-12-21,V,null,V,4,52|CP,610,08,25.00,2026-12-01,V,null,V,4,51"));
  EXPECT_EQ(Titulos(QStringLiteral("CLIENTE = %1").arg(kCliente)), 2);
  EXPECT_TRUE(Linhas("select HISTORICO from FIN_TITULO where DUPLICATA = '03'")
                  .startsWith(QStringLiteral("LANCAMENTO REF. NOTA(S) FISCAL(IS) : 1234 OPERACAO: 900  CLIENTE: "
                                             "-Cliente Teste  VEICULO: 1  CHASSI: 9BW000000000001")));
  // Each formula title posted once through its own cross reference.
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO"), 12);
}

}  // namespace
