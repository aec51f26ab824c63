// Cost price of a part for a transaction: average cost per unit, the transaction's add-on on it
// and the PIS/COFINS add-on; the transaction add-on of a value; the replacing item; rounding.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLDataSet.h"
#include "tests/general/GeralServerTeste.h"

// Checks the cost price arithmetic of the general server module against rows written straight into
// the database. The first fixture seeds stock values, tax codes, customers and a set of
// transaction types, so that an expected price shows which rule added or withheld a percentage.
// The second fixture, further down, seeds catalogue prices, discount groups and dealership
// parameters for the loyalty cost, which dm reads either directly or through caches it keeps
// between calls. Both take db and dm from GeralServerTeste, and a test that changes a row must do
// so before the call that is meant to see it.
class PrecoCustoTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so without this
    // check the inserts below would run on a fixture that was never completed.
    if (IsSkipped() || HasFatalFailure()) return;
    // 1000 over 3 units does not divide evenly, which makes the rounding to 333.33 visible. Item
    // 501 below has a value but zero quantity, to cover a unit cost that cannot be divided out.
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values "
        "(1, 2, 500, 1000, 3)");
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values "
        "(1, 2, 501, 100, 0)");
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, "
        "BASE_PIS, BASE_COFINS) values (1, 500, 50, 60, 1, 1)");
    // V01 carries a 10 % add-on that must be ignored because its VALORIZACAO is not M. Z01 has no
    // ordinary add-on, only the 5 % PIS/COFINS one, so the two percentages are never mixed in one
    // expected price.
    const char* tipos[] = {
        "('V01', 'E', 'R', 10, null, 0, null, null, null, null)",
        "('M01', 'S', 'M', 10, null, 0, null, null, null, null)",
        "('M02', 'S', 'M', 10, 'S', 0, null, null, null, null)",
        "('M03', 'S', 'M', 10, 'S', 0, null, null, null, null)",
        "('Z01', 'S', 'M', 0, null, 5, 'S', 'S', 'S', 'S')",
        "('A01', 'S', 'R', 12.5, null, 0, null, null, null, 'S')",
        "('A02', 'S', 'R', 12.5, null, 0, null, null, null, 'N')",
    };
    for (const char* t : tipos)
      db->Exec(QString("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, VALORIZACAO, PCT_ACRESC_CUSTO_MED, "
                       "APLICA_PCT_ACRESC_CUSTOMED, PCT_ACRE_CUSMED_PISCOF, APLICA_ACRESC_CUSTMED_PISCOF, "
                       "CALCULA_PIS_COFINS, ISENTO_CALCULA_PIS_COFINS_ZFM, USA_PCT_ACRESC_DESC_TRAN) values %1")
                   .arg(t));
    // The part's exit code 60 becomes 61 for M02 and 62 for M03. These codes differ in
    // OPERACAO_FISCAL, and that alone decides whether the 10 % is added. The insert names no
    // columns, so it depends on the column order of the table.
    db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO values (1, 1, 2, 'M02', 60, 61, null)");
    db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO values (2, 1, 2, 'M03', 60, 62, null)");
    db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, 61, '2')");
    db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, 62, '1')");
    // Both customers are in the free-trade zone and differ in FISJUR, which is what separates the
    // two Z01 cases.
    db->Exec(
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, EH_ZONA_FRANCA_MANAUS) values (5, 'A', 'F', 'AM', 'S')");
    db->Exec(
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, EH_ZONA_FRANCA_MANAUS) values (6, 'B', 'J', 'AM', 'S')");
  }
};

TEST_F(PrecoCustoTest, CustoMedioComOsAcrescimosDaTransacao) {
  struct Caso {
    int Item;
    const char* Tipo;
    int Cliente;
    double Custo;
  };
  // The unit cost is rounded before the percentage is applied: 333.33 * 1.10 = 366.663 gives
  // 366.66, while 333.3333 * 1.10 would round to 366.67. For Z01, 333.33 * 1.05 = 349.9965 rounds
  // to 350.00. Zero quantity (501) and a part without a stock row (502) both give 0 instead of an
  // error.
  const Caso casos[] = {
      {500, "", 0, 333.33},    {500, "V01", 6, 333.33},  // not valued at average cost
      {500, "M01", 6, 366.66},                           // no apply flag: the add-on always applies
      {500, "M02", 6, 333.33},                           // operation tax code not taxed
      {500, "M03", 6, 366.66},                           // taxed
      {500, "Z01", 5, 333.33},                           // natural person in the free-trade zone
      {500, "Z01", 6, 350.00},                           // a company: 5 % of the unit cost added
      {501, "M01", 6, 0},      {502, "M01", 6, 0},
  };
  for (const Caso& c : casos)
    EXPECT_DOUBLE_EQ(dm->CalculaPrecoCusto(1, 2, c.Item, c.Tipo, c.Cliente), c.Custo) << c.Item << " " << c.Tipo;
}

TEST_F(PrecoCustoTest, AcrescimoDaTransacaoItemSubstitutoEArredondamento) {
  // 12.5 % of 200 is 25. A02 has the same percentage with USA_PCT_ACRESC_DESC_TRAN set to N, so
  // the value comes back unchanged, as it does for an unknown or empty transaction type.
  EXPECT_DOUBLE_EQ(dm->CalculaPrecoAcrescimo(1, 2, 500, "A01", 200), 225);
  EXPECT_DOUBLE_EQ(dm->CalculaPrecoAcrescimo(1, 2, 500, "A02", 200), 200);
  EXPECT_DOUBLE_EQ(dm->CalculaPrecoAcrescimo(1, 2, 500, "XXX", 200), 200);
  EXPECT_DOUBLE_EQ(dm->CalculaPrecoAcrescimo(1, 2, 500, "", 200), 200);
  db->Exec("insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) values (1, 700, 701)");
  db->Exec("insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) values (1, 800, 800)");
  EXPECT_EQ(dm->ItemSubstituido(1, 700), 701);
  // A part related to itself counts as not replaced, and 0 is also the answer when the company has
  // no relation for the part.
  EXPECT_EQ(dm->ItemSubstituido(1, 800), 0);
  EXPECT_EQ(dm->ItemSubstituido(2, 700), 0);
  EXPECT_DOUBLE_EQ(dm->ArredondaUmValor("S", 10.127), 10.13);
  // With N the third decimal is cut off instead of rounded, so 10.127 gives 10.12.
  EXPECT_DOUBLE_EQ(dm->ArredondaUmValor("N", 10.127), 10.12);
}

class CustoFidelidadeTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, MARCA, "
        "ALIQUOTA_IPI, BASE_PIS, BASE_COFINS) values (1, 500, 3, 1000, 'FORD', 10, 1, 1)");
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, MARCA, "
        "ALIQUOTA_IPI, BASE_PIS, BASE_COFINS) values (1, 501, 3, 1000, 'FORD', 10, 0, 0)");
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, MARCA, "
        "ALIQUOTA_IPI, BASE_PIS, BASE_COFINS) values (1, 502, 3, 1000, 'VW', 10, 1, 1)");
    db->Exec(
        "insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO, PCT_DESCONTO, PCT_DESC_MONOFASICAS) values "
        "(1, 3, 10, 20)");
    // Dealership 2 takes the first factor (1.1, option B) and dealership 3 the second (2, option
    // S). The factors within a row differ, so choosing the wrong one changes the result.
    db->Exec(
        "insert into FOR_PARAMETRO (EMPRESA, REVENDA, PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, "
        "OPC_CALC_REPOS) values (1, 2, 5, 1.1, 1.2, 'B')");
    db->Exec(
        "insert into FOR_PARAMETRO (EMPRESA, REVENDA, PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, "
        "OPC_CALC_REPOS) values (1, 3, 0, 1, 2, 'S')");
  }
};

TEST_F(CustoFidelidadeTest, SoPecasFordComDescontoAjusteFidelidadeLoteEIPI) {
  struct Caso {
    int Revenda, Item;
    double Lote, Custo;
  };
  // The cost is price less group discount, times the factor, less loyalty and lot percentages,
  // with the 10 % IPI divided out. For dealership 2 that is 1000 * 0.90 * 1.1 * 0.95 / 1.1 = 855,
  // and a lot discount of 10 leaves 769.5. Part 501 has zero PIS and COFINS bases and so uses 20
  // %: 1000 * 0.80 * 0.95 = 760. Another brand or an unknown part gives 0.
  const Caso casos[] = {
      {2, 500, 0, 855.0},        {2, 500, 10, 769.5}, {2, 501, 0, 760.0},  // monophasic: the group's other discount
      {3, 500, 0, 1800.0 / 1.1}, {2, 502, 0, 0},      {2, 999, 0, 0},
  };
  // Cached and direct reading must agree on every case.
  for (bool geral : {true, false})
    for (const Caso& c : casos)
      EXPECT_NEAR(dm->CalculaCustoFidelidade(1, c.Revenda, c.Item, c.Lote, geral), c.Custo, 1e-9)
          << c.Revenda << "/" << c.Item << " " << geral;
}

TEST_F(CustoFidelidadeTest, CachesValemAteATrocaDeRevenda) {
  EXPECT_NEAR(dm->CalculaCustoFidelidade(1, 2, 500, 0, true), 855.0, 1e-9);
  // The doubled price would give 2000 * 0.90 * 0.95 = 1710, so 855 afterwards can only come from
  // the cache. Asking for dealership 3 drops the cached rows, which is why the last call for
  // dealership 2 sees the new price.
  db->Exec("update PEC_ITEM_ESTOQUE set PRECO_A_VISTA = 2000 where ITEM_ESTOQUE = 500");
  EXPECT_NEAR(dm->CalculaCustoFidelidade(1, 2, 500, 0, true), 855.0, 1e-9);         // cached
  EXPECT_NEAR(dm->CalculaCustoFidelidade(1, 2, 500, 0, false), 1710.0, 1e-9);       // read directly
  EXPECT_NEAR(dm->CalculaCustoFidelidade(1, 3, 500, 0, true), 3600.0 / 1.1, 1e-9);  // reloaded
  EXPECT_NEAR(dm->CalculaCustoFidelidade(1, 2, 500, 0, true), 1710.0, 1e-9);
}

TEST_F(CustoFidelidadeTest, LeituraQueFalhaNaoMarcaOCacheComoCarregado) {
  // The discount groups cannot be read (a column the query names is missing): the first call
  // fails and the cache stays unloaded, so the call after the table is right reads it again.
  db->Exec("alter table PEC_GRUPO_DESCONTO alter column PCT_DESC_MONOFASICAS to PCT_DESC_MONO_FORA");
  EXPECT_ANY_THROW(dm->CalculaCustoFidelidade(1, 2, 500, 0, true));
  EXPECT_ANY_THROW(dm->CalculaCustoFidelidade(1, 2, 500, 0, true)) << "still failing, never a stale answer";
  db->Exec("alter table PEC_GRUPO_DESCONTO alter column PCT_DESC_MONO_FORA to PCT_DESC_MONOFASICAS");
  EXPECT_NEAR(dm->CalculaCustoFidelidade(1, 2, 500, 0, true), 855.0, 1e-9);
  // Part 501 needs the very column that was renamed, so 760 shows that the discount groups were
  // really read again.
  EXPECT_NEAR(dm->CalculaCustoFidelidade(1, 2, 501, 0, true), 760.0, 1e-9);
}

TEST_F(CustoFidelidadeTest, PacoteDePecasRecebeOsCustosPorColuna) {
  // Builds a new packet on each call, because the calculation rewrites the packet it is given. The
  // placeholder columns are cast to double precision so that they can hold the computed costs, and
  // the fixed order puts part 500 first and 502 second, as the checks below expect.
  auto pacote = [this] {
    TSQLDataSet q;
    q.SetSQLConnection(con->SQLConnection);
    q.SetCommandText(
        "select ITEM_ESTOQUE, cast(7 as double precision) VAL_UNITARIO, cast(0 as double precision) DESCONTO_1, "
        "cast(10 as double precision) DESCONTO_2, cast(1 as double precision) DESCONTO_3, cast(0 as double "
        "precision) DESCONTO_4, cast(0 as double precision) DESCONTO_5, cast(0 as double precision) CUSTO_MEDIO_CALC, "
        "cast(0 as double precision) CUSTO_TOTAL, cast(0 as double precision) PUBLICO, cast(0 as double precision) "
        "CUSTO_REPOSICAO, cast(0 as double precision) LUCRO from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE in (500, 502) "
        "order by ITEM_ESTOQUE");
    TDataSetProvider p;
    p.SetDataSet(&q);
    return p.GetPacket();
  };
  for (const char* marca : {"FORD", "VW"}) {
    apl->SetMarca(marca);
    TDataPacket dados = pacote();
    // Only the packet is passed, so company and dealership are not taken from the caller; the
    // expected figures are those of dealership 2.
    dm->CalculaCustoFidelidadeDataset(dados);
    TClientDataSet c;
    c.SetData(dados);
    c.Open();
    ASSERT_EQ(c.RecordCount(), 2);
    c.First();
    // The unit value is replaced only when the application's brand is FORD; otherwise the 7 from
    // the query stays. The other cost columns are filled for either brand.
    EXPECT_DOUBLE_EQ(c.FieldByName("VAL_UNITARIO")->AsFloat(), QString(marca) == "FORD" ? 855.0 : 7.0) << marca;
    EXPECT_DOUBLE_EQ(c.FieldByName("CUSTO_MEDIO_CALC")->AsFloat(), 855.0);
    // Each cost column applies its own discount column as the lot percentage: 10 gives 769.5 and 1
    // gives 855 * 0.99 = 846.45.
    EXPECT_DOUBLE_EQ(c.FieldByName("CUSTO_TOTAL")->AsFloat(), 769.5);
    EXPECT_DOUBLE_EQ(c.FieldByName("PUBLICO")->AsFloat(), 846.45);
    EXPECT_DOUBLE_EQ(c.FieldByName("LUCRO")->AsFloat(), 855.0);
    c.Next();
    EXPECT_DOUBLE_EQ(c.FieldByName("CUSTO_MEDIO_CALC")->AsFloat(), 0);  // not a FORD part
  }
}

TEST_F(PrecoCustoTest, CustoDeReposicaoDaBibliotecaGeral) {
  db->Exec("update PEC_ITEM_REVENDA set CUSTO_REPOSICAO = 250.5 where ITEM_ESTOQUE = 501");
  EXPECT_DOUBLE_EQ(dm->CalculaCustoReposicao(1, 2, 501), 250.5);
  // Part 500 has no replacement cost stored, so its average cost of 333.33 is returned instead; a
  // part without a stock row gives 0.
  EXPECT_DOUBLE_EQ(dm->CalculaCustoReposicao(1, 2, 500), 333.33);
  EXPECT_DOUBLE_EQ(dm->CalculaCustoReposicao(1, 2, 999), 0);
}
