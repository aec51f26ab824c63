// The titles of a vehicle sale's costing formulas on embedded Firebird, and the grouping of the
// vehicle library's bonus records; worked out by hand.
#include <gtest/gtest.h>

#include "tests/finance/IntegracaoFinanceiraTeste.h"
#include "vehicles/dmVeiculoCompartilhado.h"
#include "vehicles/dmVeiculoCompartilhadoServer.h"

namespace {

// Runs the integration of a vehicle sale on an embedded database and compares the titles it writes
// with amounts worked out by hand. Apart from one test that only parses bonus text, a test seeds
// formula lines, a vehicle and its costing values, runs the integration and reads FIN_TITULO back.
// The formula line decides the kind of title, its customer and its due date, while the costing row
// or the vehicle's bonuses supply the amount. The fixture owns the accounting and vehicle modules,
// and a test must create those its lines need before it starts the integration.
class FormulaVeiculoTest : public IntegracaoFinanceiraTest {
 protected:
  // The shared vehicle calculations on the test's connection, as the main window starts them.
  void Veiculos() {
    veiculos = std::make_unique<TdmVeiculoCompartilhado>();
    // Without this call the library has no connection and refuses what it is asked; the refusal
    // test further down builds the object without it for that reason.
    veiculos->AtribuiConexao(con->SQLConnection);
  }
  void TearDown() override {
    // Both modules go before the base fixture is torn down, because the vehicle module was handed
    // the connection that the base fixture provides. Resetting an empty pointer does nothing, so
    // tests that never filled these members pass through here too.
    veiculos.reset();
    contabil.reset();
    IntegracaoFinanceiraTest::TearDown();
  }
  // Cross references of formula payables (51) and receivables (52).
  void Referencias() {
    // The rows below carry dealership 0 while the notes are of dealership 1, so they act as the
    // company's default. TIPO has to agree with the title: CP goes with reference 51 and CR with
    // 52.
    contabil = std::make_unique<TdmIntegracaoContabil>();
    db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
             "CONTA_CREDITO) VALUES (1, 0, 1, 'CP', 'LC', 51, '3.2.01', '2.1.07')");
    db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
             "CONTA_CREDITO) VALUES (1, 0, 2, 'CR', 'LC', 52, '1.1.09', '4.1.02')");
  }
  // Filled by Referencias() only; the test of the two-vehicle sale leaves it empty and uses a
  // local object of the same name.
  std::unique_ptr<TdmIntegracaoContabil> contabil;
  std::unique_ptr<TdmVeiculoCompartilhado> veiculos;
};

// Records are separated by § and their fields by semicolons, with the key second, the bulletin
// third and the value last. Equal keys are added up: K with 100,00 and 50,00 gives 150.00 for N1
// and N2. An empty key never joins another empty key, a group worth zero is dropped, and an
// unreadable value counts as nothing although its bulletin is still listed.
TEST_F(FormulaVeiculoTest, BonusRecordsAreGroupedByTheirKey) {
  const struct {
    const char* Texto;
    // One entry per group, written as value, colon and bulletins, with a bar between groups; the
    // order of the groups is checked as well.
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
    // The text is decoded as UTF-8 because the separator § takes more than one byte there; read
    // byte by byte as Latin-1 it would turn into two characters.
    for (const auto& g : TdmIntegracaoFinanceiraServer::AgrupaBonusFormula(QString::fromUtf8(c.Texto)))
      grupos << QString::number(g.Valor, 'f', 2) + QStringLiteral(":") + g.Comunicados;
    EXPECT_EQ(grupos.join(u'|'), QString::fromUtf8(c.Esperado));
  }
}

TEST_F(FormulaVeiculoTest, SaleOfTwoVehiclesWritesOneTitlePerVehicleAndLineAfterTheConditionTitles) {
  // This local object hides the fixture's member of the same name and is destroyed when the test
  // body ends, before TearDown runs.
  TdmIntegracaoContabil contabil;
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 1, 'CP', 'LC', 51, '3.2.01', '2.1.07')");
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 2, 'CR', 'LC', 52, '1.1.09', '4.1.02')");
  Nota(900, "V51", 90000.00);
  Condicao(5, "F");
  // Two terms produce two condition titles, which take numbers 01 and 02, so the first formula
  // title must be 03.
  Dias(5, {30, 60}, 50);
  Linha(900, 5, 1, 90000.00);
  // Two vehicles of formula 3: a commission payable (present value), a factory bonus receivable
  // (historical value) and a negative line that asks for its absolute value.
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR, "
           "TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA, EXCLUI_TITULO_NA_DEVOLUCAO) VALUES (1, 3, 1, 'P', 'S', 'P', "
           "'D', 10, 610, 'V', 'S')");
  // TIPO_VALOR 'H' picks the historical value: the costing row holds 1000 and 999, and the title
  // must show 1000.00, not 999.00.
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR, "
           "TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA) VALUES (1, 3, 2, 'R', 'S', 'H', 'D', 20, 620, 'V')");
  // With GERAR_TITULO_VALOR_NEGATIVO set to 'S', the present value of -25 becomes a payable of
  // 25.00. Zero days leave it due on the processing date, 2026-12-01.
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR, "
           "GERAR_TITULO_VALOR_NEGATIVO, TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA) VALUES (1, 3, 3, 'P', 'S', 'P', "
           "'S', 'D', 0, 610, 'V')");
  // A line for entry notes only: not read for a sale.
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR) "
           "VALUES (1, 3, 4, 'P', 'E', 'P')");
  // Both vehicles share formula 3, so its three sale lines are applied once for each: 2 x 3 = 6
  // titles. Category 4 comes back in the title's CATEGORIA column.
  for (int veiculo : {1, 2}) {
    db->Exec("INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, CHASSI, NOVO_USADO, FORMULA, CATEGORIA_VEICULO) VALUES (1, ?, "
             "?, 'N', 3, 4)",
             {veiculo, QStringLiteral("9BW00000000000%1").arg(veiculo)});
    // ORDEM equals the vehicle number, so the expected numbering, vehicle 1 before vehicle 2, is
    // the same by either column.
    db->Exec("INSERT INTO FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) VALUES (1, 1, ?, '1', 'V51', 1, ?, ?)",
             {kNota, veiculo, veiculo});
    const double valores[][2] = {{0, 300.0 * veiculo}, {1000, 999}, {0, -25}, {0, 70}};
    for (int linha = 1; linha <= 4; ++linha)
      db->Exec("INSERT INTO VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
               "VAL_PRESENTE) VALUES (1, ?, 3, ?, ?, ?)",
               {veiculo, linha, valores[linha - 1][0], valores[linha - 1][1]});
  }
  // Stops the test on failure, since the title queries below would then only add misleading
  // differences; the collected messages give the reason.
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
  // The formula lines name customers 610 and 620, so the sale's own customer must be left with
  // just the two condition titles.
  EXPECT_EQ(Titulos(QStringLiteral("CLIENTE = %1").arg(kCliente)), 2);
  EXPECT_TRUE(Linhas("select HISTORICO from FIN_TITULO where DUPLICATA = '03'")
                  .startsWith(QStringLiteral("LANCAMENTO REF. NOTA(S) FISCAL(IS) : 1234 OPERACAO: 900  CLIENTE: "
                                             "-Cliente Teste  VEICULO: 1  CHASSI: 9BW000000000001")));
  // Each formula title posted once through its own cross reference.
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO"), 12);
}

// The vehicle must get one title for K, 100 + 50 = 150.00, and one for L, 30.00, instead of a
// single title for the line. Both fall due 15 days after 2026-12-01, and they start at 02 because
// the condition has a single term.
TEST_F(FormulaVeiculoTest, BonusLineGivesOneTitlePerGroupOfTheMakersBonuses) {
  Veiculos();
  Referencias();
  Nota(900, "V51", 90000.00);
  Condicao(5, "F");
  Dias(5, {30}, 100);
  Linha(900, 5, 1, 90000.00);
  // A per-unit receivable line of individual bonus titles, group empty (every group of the model).
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_TRANSACAO, TIPO_VALOR, "
           "TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA, TITULO_INDIVIDUAL_BONUS) VALUES (1, 3, 1, 'R', 'S', 'P', 'D', "
           "15, 620, 'U', 'S')");
  // The sale date is also the first day of bonus 12's range, so the test shows that the starting
  // day itself counts. A null start or end leaves that side of the range open.
  db->Exec("INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, CHASSI, NOVO_USADO, FORMULA, DTA_FAT_FABRICA, DTA_VENDA) VALUES "
           "(1, 1, '9BW000000000001', 'N', 3, '2026-10-05', '2026-12-01')");
  // The vehicle row above carries no model or edition; GOL and E1 are given only here, so the
  // chassis has to be the same in both rows.
  db->Exec("INSERT INTO OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, EDICAO) VALUES (1, '9BW000000000001', 'GOL', "
           "'E1')");
  db->Exec("INSERT INTO FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) VALUES (1, 1, ?, '1', 'V51', 1, 1, 1)",
           {kNota});
  // The costing value 180 is the sum of the three bonuses that apply, 100 + 50 + 30, and the
  // titles split exactly that amount.
  db->Exec("INSERT INTO VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, VAL_PRESENTE) "
           "VALUES (1, 1, 3, 1, 0, 180)");
  // Records K, K and L of 100, 50 and 30; beside them bonuses that do not apply: another model, a
  // sale outside the range, another edition.
  const char* bonus[] = {
      "(1, 10, 'GOL', 'K', 100, 'N1', null, null)",
      "(1, 11, 'GOL', 'K', 50, 'N2', '2026-11-01', '2026-12-31')",
      "(1, 12, 'GOL', 'L', 30, 'N3', '2026-12-01', null)",
      "(1, 13, 'UP', 'K', 1000, 'N4', null, null)",
      "(1, 14, 'GOL', 'K', 2000, 'N5', '2027-01-01', '2027-01-31')",
      "(1, 15, 'GOL', 'L', 3000, 'N6', null, null)",
  };
  for (const char* b : bonus)
    db->Exec(QStringLiteral("INSERT INTO VEI_BONUS (EMPRESA, BONUS, MODELO, GRUPO_BONUS, VAL_BONUS, COMUNICADO, "
                            "DTA_VENDA_INICIAL, DTA_VENDA_FINAL) VALUES %1")
                 .arg(QLatin1String(b)));
  // This row ties bonus 15 to edition E2 while the vehicle is E1. Bonuses 10 to 12 have no edition
  // row and apply without one. If the restriction were ignored, group L would come to 3030.00.
  db->Exec("INSERT INTO VEI_BONUS_EDICAO (EMPRESA, BONUS, EDICAO) VALUES (1, 15, 'E2')");
  ASSERT_TRUE(Integra(900)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TIPO, CLIENTE, DUPLICATA, VAL_TITULO, DTA_VENCIMENTO, ORIGEM_FORMULA_CUSTEIO from FIN_TITULO "
                   "where CLIENTE = 620 order by DUPLICATA"),
            QStringLiteral("CR,620,02,150.00,2026-12-16,U|CR,620,03,30.00,2026-12-16,U"));
  // The bulletins close the history text in the order of their records, which lets a title be
  // traced back to the bonuses added up in it.
  EXPECT_TRUE(Linhas("select HISTORICO from FIN_TITULO where CLIENTE = 620 and DUPLICATA = '02'")
                  .endsWith(QStringLiteral(" NR. COMUNICADO(S) DA FÁBRICA: N1, N2")));
  EXPECT_TRUE(Linhas("select HISTORICO from FIN_TITULO where CLIENTE = 620 and DUPLICATA = '03'")
                  .endsWith(QStringLiteral(" NR. COMUNICADO(S) DA FÁBRICA: N3")));
}

// The vehicle library refuses (it was never handed a connection): the bonus line and the line due
// on the vehicle's reference date fail the integration with the line named and the library's
// reason, instead of writing no bonus title or a title due on the processing date.
TEST_F(FormulaVeiculoTest, ARefusalOfTheVehicleLibraryFailsTheLineItAsksFor) {
  veiculos = std::make_unique<TdmVeiculoCompartilhado>();
  Referencias();
  const struct {
    const char* Nome;
    // The values follow the column list of the insert in the loop below. The first case reaches
    // the library through the individual bonus flag 'S', the second through due type 'R'.
    const char* Linha;
  } casos[] = {
      {"bonus", "(1, 3, 1, 'R', 'S', 'P', 'D', 15, 620, 'U', 'S')"},
      {"reference date", "(1, 3, 1, 'P', 'S', 'P', 'R', 40, 610, 'V', 'N')"},
  };
  // Dates, note link and a costing value of 180 are all present, so the refusal can be put down to
  // the missing connection and not to missing data.
  db->Exec(
      "INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, CHASSI, NOVO_USADO, FORMULA, DTA_FAT_FABRICA, DTA_VENDA) VALUES "
      "(1, 1, '9BW000000000001', 'N', 3, '2026-10-05', '2026-12-01')");
  db->Exec(
      "INSERT INTO FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) VALUES (1, 1, ?, '1', 'V51', 1, 1, 1)",
      {kNota});
  db->Exec(
      "INSERT INTO VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, VAL_PRESENTE) "
      "VALUES (1, 1, 3, 1, 0, 180)");
  Nota(900, "V51", 90000.00);
  Condicao(5, "F");
  Dias(5, {30}, 100);
  Linha(900, 5, 1, 90000.00);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    // Both cases use line number 1, so the earlier one is removed first and each run sees a single
    // formula line.
    db->Exec("DELETE FROM VEI_FORMULA_LINHA");
    db->Exec(QStringLiteral("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, "
                            "TIPO_TRANSACAO, TIPO_VALOR, TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA, "
                            "TITULO_INDIVIDUAL_BONUS) VALUES %1")
                 .arg(QLatin1String(c.Linha)));
    dialogos->Clear();
    EXPECT_FALSE(Integra(900));
    // The count has no filter: the condition titles of the same run must be gone too, not just the
    // formula title that failed. This also lets the next case integrate operation 900 again.
    EXPECT_EQ(Titulos(), 0) << "the run is rolled back";
    // Exactly one message is expected, and LastCall() below is read only once it is known that
    // there was a call.
    ASSERT_EQ(dialogos->CallCount(), 1) << dialogos->Texts().join("|").toStdString();
    EXPECT_TRUE(dialogos->LastCall().Text.startsWith(
        QString::fromUtf8("Falha ao gerar o título da linha 1 da fórmula 3 do veículo 1: Conexão com o banco de dados "
                          "não informada")))
        << dialogos->LastCall().Text.toStdString();
  }
}

// Due type 'R' counts from a date of the vehicle, chosen by REFERENCIA. 2026-10-05 plus 40 days is
// 2026-11-14, 2026-11-28 plus 5 is 2026-12-03, and without a reference 2026-12-01 plus 7 is
// 2026-12-08.
TEST_F(FormulaVeiculoTest, ReferenceDueDateIsTheVehiclesNamedDatePlusTheLinesDays) {
  Veiculos();
  Referencias();
  Nota(900, "V51", 90000.00);
  Condicao(5, "F");
  Dias(5, {30}, 100);
  Linha(900, 5, 1, 90000.00);
  // Line 1 by the factory purchase date plus 40 days, line 2 by the sale date plus 5, line 3 names
  // no date: the processing date plus 7.
  const char* linhas[] = {"(1, 3, 1, 'P', 'S', 'P', 'R', 40, 610, 'V', 'C')", "(1, 3, 2, 'P', 'S', 'P', 'R', 5, 610, 'V', 'V')",
                          "(1, 3, 3, 'P', 'S', 'P', 'R', 7, 610, 'V', null)"};
  for (const char* l : linhas)
    db->Exec(QStringLiteral("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, "
                            "TIPO_TRANSACAO, TIPO_VALOR, TIPO_VECTO, DIAS_VECTO, CLIENTE, INCIDENCIA, REFERENCIA) VALUES %1")
                 .arg(QLatin1String(l)));
  db->Exec("INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, CHASSI, NOVO_USADO, FORMULA, DTA_FAT_FABRICA, DTA_VENDA) VALUES "
           "(1, 1, '9BW000000000001', 'N', 3, '2026-10-05', '2026-11-28')");
  db->Exec("INSERT INTO FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) VALUES (1, 1, ?, '1', 'V51', 1, 1, 1)",
           {kNota});
  // The amounts 100, 200 and 300 identify the lines, so each due date in the result can be matched
  // to its line.
  for (int linha = 1; linha <= 3; ++linha)
    db->Exec("INSERT INTO VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
             "VAL_PRESENTE) VALUES (1, 1, 3, ?, 0, ?)",
             {linha, 100.0 * linha});
  ASSERT_TRUE(Integra(900)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select VAL_TITULO, DTA_VENCIMENTO from FIN_TITULO where CLIENTE = 610 order by DUPLICATA"),
            QStringLiteral("100.00,2026-11-14|200.00,2026-12-03|300.00,2026-12-08"));
}

TEST_F(FormulaVeiculoTest, DirectSaleTitlesHangOnANewOperationWithTheDirectSaleInvoice) {
  Veiculos();
  Referencias();
  db->Exec("INSERT INTO CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) VALUES (1, 1, 88, ?)", {kCliente});
  db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO) VALUES (1, 1, 40, 88, 7)");
  // Invoice 4711 becomes the title number and department 10 is copied to the titles. Due dates
  // count from this sale date, not from the date passed to the call: 2026-11-20 plus 10 days is
  // 2026-11-30, plus 20 is 2026-12-10.
  db->Exec("INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, CHASSI, NOVO_USADO, FORMULA, DTA_VENDA, "
           "NUMERO_NOTA_VENDA_DIRETA, DEPARTAMENTO) VALUES (1, 7, '9BW000000000007', 'N', 3, '2026-11-20', 4711, 10)");
  // A commission payable, a receivable and a negative line (not read: no sign change here).
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_VALOR, TIPO_VECTO, "
           "DIAS_VECTO, CLIENTE, INCIDENCIA, GERAR_TITULO_VALOR_NEGATIVO) VALUES (1, 3, 1, 'P', 'P', 'D', 10, 610, "
           "'V', 'S')");
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_VALOR, TIPO_VECTO, "
           "DIAS_VECTO, INCIDENCIA) VALUES (1, 3, 2, 'R', 'H', 'D', 20, 'V')");
  db->Exec("INSERT INTO VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, GERAR_TITULO, TIPO_VALOR, TIPO_VECTO, "
           "DIAS_VECTO, CLIENTE, INCIDENCIA, GERAR_TITULO_VALOR_NEGATIVO) VALUES (1, 3, 3, 'P', 'P', 'D', 0, 610, "
           "'V', 'S')");
  const double valores[][2] = {{0, 250}, {800, 1}, {0, -40}};
  for (int linha = 1; linha <= 3; ++linha)
    db->Exec("INSERT INTO VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
             "VAL_PRESENTE) VALUES (1, 7, 3, ?, ?, ?)",
             {linha, valores[linha - 1][0], valores[linha - 1][1]});
  const int antes = db->Count("GER_OPERACAO");
  // The caller opens and commits the transaction; the method is only handed the connection to work
  // on.
  con->SQLConnection->StartTransaction();
  EXPECT_TRUE(fin->PegaInformacaoFormulaVD(1, 1, 40, 3, QStringLiteral("01/12/2026"), QStringLiteral("FIREBIRD"),
                                           con->SQLConnection, cb));
  con->SQLConnection->Commit();
  EXPECT_FALSE(fin->Erro) << dialogos->Texts().join("|").toStdString();
  // Must hold before the next query, which takes the highest operation number to be the one just
  // created.
  ASSERT_EQ(db->Count("GER_OPERACAO"), antes + 1);
  const QString operacao = Linhas("select max(OPERACAO) from GER_OPERACAO");
  // The payable to the line's customer, the receivable to the proposal contact's customer; both on
  // the direct-sale invoice, no note operation, the vehicle's department, the caller's user.
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, CLIENTE, VAL_TITULO, DTA_VENCIMENTO, FATOPERACAO, OPERACAO, "
                   "DEPARTAMENTO, USUARIO, TIPO_ITEM from FIN_TITULO order by DUPLICATA"),
            QStringLiteral("CP,4711,01,610,250.00,2026-11-30,null,%1,10,3,null|"
                           "CR,4711,02,%2,800.00,2026-12-10,null,%1,10,3,null")
                .arg(operacao)
                .arg(kCliente));
  // Two titles with a debit and a credit row each make four postings.
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO"), 4);
  // No line of a positive value: no operation.
  con->SQLConnection->StartTransaction();
  // Proposal 41 is not inserted in this test. The call still returns true and must not leave an
  // empty operation behind, so the count stays at the one added above.
  EXPECT_TRUE(fin->PegaInformacaoFormulaVD(1, 1, 41, 3, QStringLiteral("01/12/2026"), QStringLiteral("FIREBIRD"),
                                           con->SQLConnection, cb));
  con->SQLConnection->Commit();
  EXPECT_EQ(db->Count("GER_OPERACAO"), antes + 1);
}

}  // namespace
