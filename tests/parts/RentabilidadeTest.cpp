// Minimum-price and real profitability, and the interstate ICMS sharing (DIFAL), on tables of
// cases worked out by hand.
#include <gtest/gtest.h>

#include "general/dmGeralServer.h"
#include "general/functions/ICMSOperInter.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "tests/parts/PecaTeste.h"

namespace {

class RentabilidadeTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2024, 5, 10));
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_PIS, PCT_COFINS) values (1, 2, 'SC', 1.65, 7.6)");
    // Item 100: 10 units worth 400 (cost 40); 101: no stock row; 102: 5 units worth nothing;
    // 103: like 100 but with a PIS/COFINS base of its own.
    for (int i : {100, 101, 102, 103}) {
      db->Exec(
          "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, BASE_PIS, BASE_COFINS, "
          "LOTE_ECONOMICO) values (1, ?, 5, ?, ?, ?)",
          {i, i == 103 ? 100.0 : 0.0, i == 103 ? 100.0 : 0.0, i == 102 ? QVariant(7) : QVariant()});
      db->Exec("insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) values (1, ?, ?)", {i, i});
    }
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CLASS_ABC, CLASS_XYZ, QTD_CONTABIL, "
        "VAL_ESTOQUE) values (1, 2, 100, 'A', 'X', 10, 400)");
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CLASS_ABC, CLASS_XYZ, QTD_CONTABIL, "
        "VAL_ESTOQUE) values (1, 2, 102, 'A', 'X', 5, 0)");
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CLASS_ABC, CLASS_XYZ, QTD_CONTABIL, "
        "VAL_ESTOQUE) values (1, 2, 103, 'A', 'X', 10, 400)");
  }
  void Politica(double impostos, double despesas, double margem) {
    db->Exec("delete from PEC_PRECO_MINIMO");
    db->Exec(
        "insert into PEC_PRECO_MINIMO (EMPRESA, REVENDA, DEPARTAMENTO, GRUPO_DESCONTO, CLASS_ABC, CLASS_XYZ, "
        "PCT_IMPOSTOS, PCT_DESPESAS, MARGEM_CONTRIB, FORMULA_PADRAO) values (1, 2, 3, 5, 'A', 'X', ?, ?, ?, 'N')",
        {impostos, despesas, margem});
  }
};

}  // namespace

TEST_F(RentabilidadeTeste, MinimumPriceTableOfCases) {
  const struct {
    const char* Caso;
    int Item;
    double Impostos, Despesas, Margem, Preco, Desejada, Renta0;
    const char* UF;
    double Custo, Deducoes, Renta;
    int Resultado;
    bool Guarda;
  } casos[] = {
      // 20 % taxes less PIS 1.65 and COFINS 7.6 = 10.75; + 10 + 15 = 35.75 at 100; (100 - 75.75) / 100.
      {"policy with taxes", 100, 20, 10, 15, 100, 0, 0, "", 40, 35.75, 24.25, 1, false},
      // Taxes equal to PIS + COFINS: nothing left, the caller computes the taxes (result 2).
      {"taxes left to the caller", 100, 9.25, 10, 15, 100, 0, 0, "", 40, 25, 35, 2, false},
      // Desired 10: markup round2(100 / (1 - 0.4575)) = 184.33; deductions round2(40 * 1.8433) = 73.73.
      {"desired profitability", 100, 20, 10, 15, 100, 10, 0, "", 40, 73.73, -13.73, 1, false},
      // Price 0: the profitability keeps the caller's value.
      {"price zero", 100, 20, 10, 15, 0, 0, 7.5, "", 40, 0, 7.5, 1, false},
      // 10.75 + 10 + 15 + 64.25 = 100 %: no markup can be computed (guarded, deductions 0).
      {"shares of 100 %", 100, 20, 10, 15, 100, 64.25, 0, "", 40, 0, 60, 1, true},
      {"shares above 100 %", 100, 20, 10, 15, 100, 80, 0, "", 40, 0, 60, 1, true},
      // No stock row: cost 0.01 and no policy (no classes): nothing deducted.
      {"no stock row", 101, 20, 10, 15, 100, 0, 0, "", 0.01, 0, 99.99, 2, false},
      // Stock without value: cost 0.01.
      {"stock without value", 102, 20, 10, 15, 100, 0, 0, "", 0.01, 35.75, 64.24, 1, false},
      // The state's row replaces the policy: 9.25 - 9.25 + 5 + 5 = 10.
      {"customer state", 100, 20, 10, 15, 100, 0, 0, "SP", 40, 10, 50, 2, false},
  };
  db->Exec(
      "insert into PEC_PRCMINIMO_UF (EMPRESA, REVENDA, DEPARTAMENTO, GRUPO_DESCONTO, CLASS_ABC, CLASS_XYZ, UF, "
      "PCT_IMPOSTOS, PCT_DESPESAS, MARGEM_CONTRIB) values (1, 2, 3, 5, 'A', 'X', 'SP', 9.25, 5, 5)");
  for (const auto& c : casos) {
    Politica(c.Impostos, c.Despesas, c.Margem);
    double renta = c.Renta0, custo = -1, deducoes = -1;
    const int r = Servidor().CalculaRentabilidades(c.Item, 3, c.Preco, QString::fromLatin1(c.UF), renta, custo,
                                                   deducoes, -1, -1, 0, c.Desejada);
    EXPECT_EQ(r, c.Resultado) << c.Caso;
    EXPECT_NEAR(custo, c.Custo, 0.0001) << c.Caso;
    EXPECT_NEAR(deducoes, c.Deducoes, 0.0001) << c.Caso;
    EXPECT_NEAR(renta, c.Renta, 0.0001) << c.Caso;
    EXPECT_EQ(!Servidor().MensagemRentabilidade().isEmpty(), c.Guarda) << c.Caso;
  }
}

TEST_F(RentabilidadeTeste, CostSurchargeOfTheMonthAndTheLotFallback) {
  Politica(20, 10, 15);
  db->Exec(
      "insert into GER_CUSTO_RENTABILIDADE (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, PERCENTUAL) values "
      "(1, 2, 3, 202405, 10)");
  // Item 102 has lot 7 and no lot row: the department's row of the month.
  EXPECT_DOUBLE_EQ(Servidor().CalculaCustoRentabilidades(102, 3, QString(), 0, 0), 10);
  db->Exec(
      "insert into GER_CUSTO_RENTABILIDADE_LOTE (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, LOTE_ECONOMICO, "
      "PERCENTUAL) values (1, 2, 3, 202405, '7', 4)");
  EXPECT_DOUBLE_EQ(Servidor().CalculaCustoRentabilidades(102, 3, QString(), 0, 0), 4);
  EXPECT_DOUBLE_EQ(Servidor().CalculaCustoRentabilidades(100, 3, "202406", 0, 0), 0);
  // The surcharge raises the cost of the judgement: 40 + 10 % = 44; (100 - 44 - 35.75) = 20.25.
  double renta = 0, custo = 0, deducoes = 0;
  Servidor().CalculaRentabilidades(100, 3, 100, QString(), renta, custo, deducoes, -1, -1, 0, 0);
  EXPECT_NEAR(custo, 44, 1e-9);
  EXPECT_NEAR(renta, 20.25, 1e-9);
}

TEST_F(RentabilidadeTeste, BatchKeepsTheDealershipRatesAndFillsThePacket) {
  Politica(20, 10, 15);
  double renta = 0, custo = 0, deducoes = 0;
  // Item 103 has PIS and COFINS bases: its own rates are 0, so 20 % is deducted in full.
  EXPECT_EQ(Servidor().CalculaRentabilidadeGeral(103, 3, 100, QString(), renta, custo, deducoes), 1);
  EXPECT_NEAR(deducoes, 45, 1e-9);
  // The next item still gets the dealership's rates.
  Servidor().CalculaRentabilidadeGeral(100, 3, 100, QString(), renta, custo, deducoes);
  EXPECT_NEAR(deducoes, 35.75, 1e-9);
  EXPECT_NEAR(renta, 24.25, 1e-9);

  TClientDataSet cds;
  cds.FieldDefs().Add("ITEM_ESTOQUE", ftInteger);
  cds.FieldDefs().Add("PRECO_PUBLICO_ATUAL", ftFloat);
  cds.FieldDefs().Add("VAL_RENTABILIDADE", ftFloat);
  cds.FieldDefs().Add("LUCRO", ftFloat);
  cds.CreateDataSet();
  for (const auto& [item, preco, lucro] : {std::tuple{100, 100.0, 0.0}, std::tuple{103, 100.0, 3.0}}) {
    cds.Append();
    cds.FieldByName("ITEM_ESTOQUE")->SetAsInteger(item);
    cds.FieldByName("PRECO_PUBLICO_ATUAL")->SetAsFloat(preco);
    cds.FieldByName("LUCRO")->SetAsFloat(lucro);
    cds.Post();
  }
  TDataPacket pacote = cds.Data();
  peca->CalculaRentabilidadeGeralDataset(3, QString(), pacote);
  TClientDataSet volta;
  volta.SetData(pacote);
  volta.Open();
  volta.First();
  EXPECT_NEAR(volta.FieldByName("VAL_RENTABILIDADE")->AsFloat(), 24.25, 1e-9);
  EXPECT_NEAR(volta.FieldByName("LUCRO")->AsFloat(), 24.25, 1e-9);
  volta.Next();
  EXPECT_NEAR(volta.FieldByName("VAL_RENTABILIDADE")->AsFloat(), 15, 1e-9);  // 100 - 40 - 45
  EXPECT_NEAR(volta.FieldByName("LUCRO")->AsFloat(), 3, 1e-9);               // kept
}

// ---- Real profitability: the taxes of the sale through the general server module ----

namespace {
class RentabilidadeRealTeste : public RentabilidadeTeste {
 protected:
  void SetUp() override {
    RentabilidadeTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    geral = std::make_unique<TdmGeralServer>();
    QString versao;
    ASSERT_TRUE(geral->CriadmServer(versao)) << versao.toStdString();
    apl->SetUFRevenda("SC");
    // Item 100 sold under tax code 1 (taxed, 100 % base), CFOP 5102 at 18 %; PIS base 100 %.
    db->Exec(
        "update PEC_ITEM_ESTOQUE set CODIGO_TRIBUTACAO_S = 1, BASE_PIS = 100, BASE_COFINS = 100 where "
        "ITEM_ESTOQUE = 100");
    db->Exec(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, SUBSTITUICAO, OPERACAO_FISCAL) "
        "values (1, 1, 100, 'N', '1')");
    db->Exec(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, SUBSTITUICAO, OPERACAO_FISCAL) "
        "values (1, 3, 100, 'N', '3')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, CALCULA_PIS_COFINS) values ('V01', 'S', 'S')");
    db->Exec(
        "insert into FAT_TRANSACAO_TRIBUTACAO (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO_ORI, "
        "CODIGO_TRIBUTACAO) values (1, 1, 2, 'V01', null, 1)");
    db->Exec(
        "insert into FAT_TRANSACAO_CFOP (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, ABRANGENCIA, TIPO_ITEM, "
        "CODIGO_TRIBUTACAO, CODFISCAL_OPERACAO) values (1, 1, 2, 'V01', 'D', null, null, 5102)");
    db->Exec(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) values "
        "(1, 2, 5102, 18)");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF) values (50, 'CLIENTE', 'J', 'SC')");
    db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, NOVOCALC_RENTABILIDADE) values (1, 2, 'N')");
    // Item 100 now has PIS and COFINS bases, so the policy deducts no PIS/COFINS of its own; with no
    // tax percentage the taxes come from the sale.
    Politica(0, 10, 15);
  }
  void TearDown() override {
    geral.reset();
    RentabilidadeTeste::TearDown();
  }
  std::unique_ptr<TdmGeralServer> geral;
};
}  // namespace

TEST_F(RentabilidadeRealTeste, TaxesOfTheSaleAreAddedToTheDeductions) {
  const struct {
    const char* Caso;
    const char* ExcluiICMS;
    int CodigoTributacao;
    const char* ConsideraICMS;
    double Deducoes;
  } casos[] = {
      // 25 (expenses and margin) + PIS 1.65 + COFINS 7.6 + ICMS 18.
      {"old calculation", "N", 1, "N", 52.25},
      // ICMS out of the PIS/COFINS base: base 82, PIS 1.353, COFINS 6.232.
      {"ICMS out of the base", "S", 1, "N", 25 + 1.353 + 6.232 + 18},
      // Tax situation 3 without CONSIDERAR_ICMS_RENT: no ICMS.
      {"other operation", "N", 3, "N", 25 + 1.65 + 7.6},
      {"other operation counted", "N", 3, "S", 52.25},
  };
  for (const auto& c : casos) {
    db->Exec("update FAT_TIPO_TRANSACAO set EXCLUIR_ICMS_BASE_PIS_COFINS = ? where TIPO_TRANSACAO = 'V01'",
             {QString::fromLatin1(c.ExcluiICMS)});
    db->Exec("update FAT_TRANSACAO_TRIBUTACAO set CODIGO_TRIBUTACAO = ?", {c.CodigoTributacao});
    db->Exec("update PEC_PARAMETRO set CONSIDERAR_ICMS_RENT = ?", {QString::fromLatin1(c.ConsideraICMS)});
    Servidor().LimpaVarRentabilidade();
    double renta = 0, custo = 0, deducoes = 0, impostos = -1, venda = -1;
    QString novo;
    EXPECT_EQ(peca->CalculaRentabilidadeReal(100, 3, 50, 0, 100, QString(), "V01", "0", 0, renta, custo, deducoes,
                                             impostos, venda, novo, -1, -1, 1, 0, 0, 0),
              0)
        << c.Caso;
    EXPECT_EQ(novo, "N") << c.Caso;
    EXPECT_NEAR(custo, 40, 1e-9) << c.Caso;
    EXPECT_NEAR(deducoes, c.Deducoes, 1e-9) << c.Caso;
    EXPECT_NEAR(renta, (100 - 40 - c.Deducoes), 1e-9) << c.Caso;
    // The new calculation's outputs are left as the caller gave them.
    EXPECT_EQ(impostos, -1) << c.Caso;
  }
}

TEST_F(RentabilidadeRealTeste, NewCalculationAndTheDesiredPriceWithItsGuard) {
  db->Exec("update PEC_PARAMETRO set NOVOCALC_RENTABILIDADE = 'S', SOMAR_ICMS = 'S'");
  double renta = 0, custo = 0, deducoes = 0, impostos = 0, venda = 0;
  QString novo;
  peca->CalculaRentabilidadeReal(100, 3, 50, 0, 100, QString(), "V01", "0", 0, renta, custo, deducoes, impostos, venda,
                                 novo, -1, -1, 1, 0, 10, 0);
  EXPECT_EQ(novo, "S");
  // Taxes 1.65 + 7.6 + 18 + freight ICMS trunc(100 * 10 / 100 * 0.18) = 1.8; sale value 110.
  EXPECT_NEAR(impostos, 29.05, 1e-9);
  EXPECT_NEAR(venda, 110, 1e-9);
  EXPECT_NEAR(renta, (1 - 40 / (110 - 29.05)) * 100, 1e-9);

  // Old calculation with a desired profitability: markup over PIS, COFINS, ICMS and the desired 20.
  db->Exec("update PEC_PARAMETRO set NOVOCALC_RENTABILIDADE = 'N'");
  peca->CalculaRentabilidadeReal(100, 3, 50, 0, 100, QString(), "V01", "0", 0, renta, custo, deducoes, impostos, venda,
                                 novo, -1, -1, 1, 0, 0, 20);
  // 1 / (1 - (0.0165 + 0.076 + 0.18 + 0.20)) = 1.89573... -> 189.57 %; round2(40 * 1.8957) = 75.83.
  EXPECT_NEAR(venda, 75.83, 1e-9);
  EXPECT_TRUE(Servidor().MensagemRentabilidade().isEmpty());
  // Shares reaching 100 %: no price, deductions 0 and the reason kept.
  peca->CalculaRentabilidadeReal(100, 3, 50, 0, 100, QString(), "V01", "0", 0, renta, custo, deducoes, impostos, venda,
                                 novo, -1, -1, 1, 0, 0, 72.75);
  EXPECT_EQ(venda, 0);
  EXPECT_EQ(deducoes, 0);
  EXPECT_FALSE(Servidor().MensagemRentabilidade().isEmpty());
}

TEST_F(RentabilidadeRealTeste, PolicyWithTaxesReturnsTheMinimumPriceJudgementUnchanged) {
  Politica(20, 10, 15);
  double renta = 0, custo = 0, deducoes = 0, impostos = -1, venda = -1;
  QString novo;
  peca->CalculaRentabilidadeReal(100, 3, 50, 0, 100, QString(), "V01", "0", 0, renta, custo, deducoes, impostos, venda,
                                 novo, -1, -1, 1, 0, 0, 0);
  // 20 % in full (the item's bases leave no PIS/COFINS rate) + 10 + 15.
  EXPECT_NEAR(deducoes, 45, 1e-9);
  EXPECT_NEAR(renta, 15, 1e-9);
  EXPECT_EQ(venda, -1);
}

// ---- Interstate ICMS sharing ----

namespace {
// A customer without state registration in SP, dealership in SC, value 1000, no IPI.
TFatosICMSOperInter Fatos(const char* metodo, double ad = 18, double ai = 12, double af = 2) {
  TFatosICMSOperInter f;
  f.UFEntrega = "SP";
  f.EnderecoMala = 1;
  f.InscricaoEstadual = "ISENTO";
  f.FisJur = "J";
  f.ConsumidorFinal = "S";
  f.UFRevenda = "SC";
  f.PctPartilha = 100;
  f.Metodo = QString::fromLatin1(metodo);
  f.CFOPEncontrado = true;
  f.AliqDestino = ad;
  f.AliqInter = ai;
  f.AliqFCP = af;
  f.ValorLiq = 1000;
  return f;
}
}  // namespace

TEST(ICMSOperInter, MethodsTableOfCases) {
  const struct {
    const char* Metodo;
    double Base, Destino, Remetente, Fundo;
  } casos[] = {
      {"F", 1000, 60, 0, 20},
      // R2(1000 / 0.82) = 1219.51; 219.51 - 146.34 = 73.17.
      {"U", 1219.51, 73.17, 0, 24.39},
      // Bi = R2(1000 / 0.88) = 1136.36, V_i = 136.36; 219.51 - 136.36.
      {"D", 1219.51, 83.15, 0, 24.39},
      // V_d = 180 - 120 = 60 is the difference.
      {"S", 1000, 60, 0, 20},
      // B = 1000 / 0.80 = 1250; 250 - 150 = 100, less the fund 25.
      {"M", 1250, 75, 0, 25},
      // (0.18 - 0.12) * 1219.51.
      {"B", 1219.51, 73.17, 0, 24.39},
      // V_i on 1000 = 120; B = R2(880 / 0.82) = 1073.17; V_d 193.17.
      {"N", 1073.17, 73.17, 0, 21.46},
  };
  for (const auto& c : casos) {
    const TResultadoICMSOperInter r = CalculaICMSOperInter(Fatos(c.Metodo));
    EXPECT_TRUE(r.PCalcICMSOperInter) << c.Metodo;
    EXPECT_EQ(r.PUFCliente, "SP") << c.Metodo;
    EXPECT_NEAR(r.PVBCUFDest, c.Base, 1e-9) << c.Metodo;
    EXPECT_NEAR(r.PValICMSPartilUFDest, c.Destino, 1e-9) << c.Metodo;
    EXPECT_NEAR(r.PValICMSPartilUFRem, c.Remetente, 1e-9) << c.Metodo;
    EXPECT_NEAR(r.PValICMSCombPobreza, c.Fundo, 1e-9) << c.Metodo;
  }
  // Method P: its own destination value and the interstate value kept aside.
  const TResultadoICMSOperInter p = CalculaICMSOperInter(Fatos("P"));
  EXPECT_EQ(p.FormaCalcImpostosNT201503, "P");
  EXPECT_NEAR(p.VAL_ICMS_Normal, 146.34, 1e-9);
  EXPECT_NEAR(p.ValICMSInterUFEnv, 146.34, 1e-9);
  EXPECT_NEAR(p.PValICMSPartilUFDest, 73.17, 1e-9);
}

TEST(ICMSOperInter, SharingOfTheYearOfTheReturnedInvoice) {
  const struct {
    int Ano;
    double Pct, Destino, Remetente;
  } casos[] = {{0, 100, 60, 0},    {2016, 40, 24, 36}, {2017, 60, 36, 24},
               {2018, 80, 48, 12}, {2019, 100, 60, 0}, {2023, 100, 60, 0}};
  for (const auto& c : casos) {
    TFatosICMSOperInter f = Fatos("F");
    f.AnoDevolucao = c.Ano;
    const TResultadoICMSOperInter r = CalculaICMSOperInter(f);
    EXPECT_DOUBLE_EQ(r.PPctParilhaICMSInter, c.Pct) << c.Ano;
    EXPECT_NEAR(r.PValICMSPartilUFDest, c.Destino, 1e-9) << c.Ano;
    EXPECT_NEAR(r.PValICMSPartilUFRem, c.Remetente, 1e-9) << c.Ano;
  }
}

TEST(ICMSOperInter, DecisionAndGuards) {
  // A contributor that is not a final consumer, dealership outside RJ: nothing computed.
  TFatosICMSOperInter contribuinte = Fatos("F");
  contribuinte.InscricaoEstadual = "123456";
  contribuinte.ConsumidorFinal = "N";
  TResultadoICMSOperInter r = CalculaICMSOperInter(contribuinte);
  EXPECT_FALSE(r.PCalcICMSOperInter);
  EXPECT_EQ(r.PUFCliente, "SP");
  EXPECT_EQ(r.PValICMSPartilUFDest, 0);
  // The same customer in the dealership's own state, when the dealership is in RJ: computed.
  contribuinte.UFEntrega = "RJ";
  contribuinte.UFRevenda = "RJ";
  EXPECT_TRUE(CalculaICMSOperInter(contribuinte).PCalcICMSOperInter);
  // Method S for a non-contributor that is not a final consumer: not computed.
  TFatosICMSOperInter s = Fatos("S");
  s.ConsumidorFinal = "N";
  EXPECT_FALSE(CalculaICMSOperInter(s).PCalcICMSOperInter);
  // No rates row: computed, every value 0.
  TFatosICMSOperInter semTaxas = Fatos("F");
  semTaxas.CFOPEncontrado = false;
  r = CalculaICMSOperInter(semTaxas);
  EXPECT_TRUE(r.PCalcICMSOperInter);
  EXPECT_EQ(r.PValICMSPartilUFDest + r.PValICMSPartilUFRem + r.PValICMSCombPobreza + r.PVBCUFDest, 0);
  // Method S with no destination rate: no shares.
  r = CalculaICMSOperInter(Fatos("S", 0));
  EXPECT_EQ(r.PValICMSPartilUFDest + r.PValICMSPartilUFRem, 0);
  // A destination rate (or rate and fund) of 100 %: the base's denominator is zero; no base, no shares.
  for (const char* m : {"U", "D", "B", "N", "P"}) {
    r = CalculaICMSOperInter(Fatos(m, 100, 12, 0));
    EXPECT_TRUE(std::isfinite(r.PVBCUFDest)) << m;
    EXPECT_EQ(r.PVBCUFDest, 0) << m;
    EXPECT_EQ(r.PValICMSPartilUFDest + r.PValICMSPartilUFRem, 0) << m;
  }
  r = CalculaICMSOperInter(Fatos("M", 98, 12, 2));
  EXPECT_EQ(r.PVBCUFDest, 0);
  EXPECT_EQ(r.PValICMSCombPobreza, 0);
  // Deferred fund: half of the 20 is deferred.
  TFatosICMSOperInter diferido = Fatos("F");
  diferido.AliqDiferimento = 50;
  r = CalculaICMSOperInter(diferido);
  EXPECT_NEAR(r.VAL_FCP_DIFERIDO, 10, 1e-9);
  EXPECT_NEAR(r.VAL_FCP_EFETIVO, 10, 1e-9);
}

TEST_F(RentabilidadeTeste, SharingFactsAreReadFromTheCustomerAndTheStateRates) {
  apl->SetUFRevenda("SC");
  db->Exec(
      "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, UF_ENTREGA, ENDERECO_MALA) values (60, 'C', 'J', 'SP', "
      "'SP', 1)");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, INSCRICAO_ESTADUAL) values (60, 'ISENTO')");
  db->Exec("insert into GER_ESTADO (UF, FORMA_CALC_IMPOSTOS_NT2015_03) values ('SP', 'U')");
  db->Exec("update GER_REVENDA set PCT_PARTILHA_ICMS_INTER = 100");
  db->Exec(
      "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
      "ALIQ_ICMS_UF_ENVOLVI, ALIQ_ICMS_COMB_POBRE) values (1, 2, 6108, 'SP', 18, 12, 2)");
  const TResultadoICMSOperInter r = VeSeCalcICMSOperInter(con->SQLConnection, "60", "6108", "P", 0, 1000, 0);
  EXPECT_TRUE(r.PCalcICMSOperInter);
  EXPECT_EQ(r.PUFCliente, "SP");
  EXPECT_NEAR(r.PVBCUFDest, 1219.51, 1e-9);
  EXPECT_NEAR(r.PValICMSPartilUFDest, 73.17, 1e-9);
  // An unknown customer: nothing.
  EXPECT_TRUE(VeSeCalcICMSOperInter(con->SQLConnection, "61", "6108", "P", 0, 1000, 0).PUFCliente.isEmpty());
}
