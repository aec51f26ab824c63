/*
 * Checks the retained ICMS calculation against figures worked out by hand. The CalculaICMSRetido
 * tests start from the defaults of TEntrada, set the fields their case needs and go through
 * Calcula, which returns the four results in a TSaida. Which rule applies follows from the inputs,
 * such as the mode letter, the margin or the average burden. The tolerance of 1e-9 makes rounding
 * to cents part of what is checked. The last two tests call CalculaICMSRetidoOP and
 * CalculaKmMensal directly.
 */
#include <gtest/gtest.h>

#include "util/CalculoICMSRetido.h"

namespace {

// The defaults are neutral: quantity 1, rates and amounts 0, both states SP. A new default
// therefore changes the case under test wherever a test does not set that field.
struct TEntrada {
  QString Modo = "V";
  double Quantidade = 1, IPI = 0, MVA = 0, BaseUnitaria = 0, Total = 0, Aliq = 0, AliqST = 0, Interestadual = 0;
  QString Suframa;
  double Normal = 0, CargaMedia = 0;
  bool SuframaNordeste = false;
  QString SomaIPI = "N";
  double PctBase = 0;
  QString UFCliente = "SP";
  double PctFECP = 0, AliqFCPST = 0;
  bool FCPCompoe = false;
  double Desconto = 0;
  QString UFRevenda = "SP";
};

// -99 is no plausible result, so a field that still holds it was not written by the rule that ran.
// A written zero stays distinguishable from an untouched output.
struct TSaida {
  double Base = -99, Retido = -99, Proprio = -99, FCP = -99;
};

TSaida Calcula(const TEntrada& e) {
  TSaida s;
  // The arguments are positional and many share a type, so a swapped pair would still compile. The
  // literals "N", false, 0 and "N" are inputs that no test here varies.
  CalculaICMSRetido(e.Modo, e.Quantidade, e.IPI, e.MVA, e.BaseUnitaria, e.Total, e.Aliq, e.AliqST, e.Interestadual,
                    s.Base, s.Retido, s.Proprio, s.FCP, e.Suframa, e.Normal, e.CargaMedia, e.SuframaNordeste, e.SomaIPI,
                    e.PctBase, e.UFCliente, e.PctFECP, e.AliqFCPST, e.FCPCompoe, "N", false, e.Desconto, 0, "N",
                    e.UFRevenda);
  return s;
}

TEST(CalculaICMSRetido, CargaTributariaMedia) {
  TEntrada e;
  e.Total = 100;
  e.Normal = 100;
  e.Aliq = 18;
  e.CargaMedia = 12;
  e.Interestadual = 12;
  const TSaida s = Calcula(e);
  EXPECT_NEAR(s.Proprio, 18, 1e-9);
  EXPECT_NEAR(s.Retido, 12, 1e-9);
  // (own 18 + retained 12) / 12% = 250; the interstate rate is the divisor.
  EXPECT_NEAR(s.Base, 250, 1e-9);
  EXPECT_EQ(s.FCP, -99);  // written only by the margin rule
}

TEST(CalculaICMSRetido, SemDivisorABaseEhZero) {
  // Average tax burden without an interstate rate: no base; own and retained ICMS as usual.
  TEntrada carga;
  carga.Total = 100;
  carga.Normal = 100;
  carga.Aliq = 18;
  carga.CargaMedia = 12;
  carga.Interestadual = 0;
  TSaida s;
  ASSERT_NO_THROW(s = Calcula(carga));
  EXPECT_EQ(s.Base, 0);
  EXPECT_NEAR(s.Proprio, 18, 1e-9);
  EXPECT_NEAR(s.Retido, 12, 1e-9);

  // Double base with 1 - rate/100 = 0: no base, the retained value is 0 - own ICMS.
  const struct {
    // The third pair adds up to 100 from decimals that binary cannot hold exactly, so the zero
    // divisor must be recognised for such sums too.
    double AliqST, AliqFCPST;
    bool FCPCompoe;
  } casos[] = {{100, 0, false}, {98, 2, true}, {82.1, 17.9, true}};
  for (const auto& c : casos) {
    TEntrada e;
    e.Total = 100;
    e.Aliq = 12;
    e.AliqST = c.AliqST;
    e.AliqFCPST = c.AliqFCPST;
    e.FCPCompoe = c.FCPCompoe;
    ASSERT_NO_THROW(s = Calcula(e)) << c.AliqST << " + " << c.AliqFCPST;
    EXPECT_EQ(s.Base, 0) << c.AliqST << " + " << c.AliqFCPST;
    EXPECT_NEAR(s.Proprio, 12, 1e-9);
    EXPECT_NEAR(s.Retido, -12, 1e-9) << "negative: no retention for the caller";
    EXPECT_EQ(s.FCP, -99);
  }
}

// Base mode takes unit base x quantity, 10 x 3 = 30, and leaves the total of 25 out of the base.
// Aliq stays 0, so there is no own ICMS to subtract from 30 x 18% = 5.40.
TEST(CalculaICMSRetido, UFDesconhecidaModoBase) {
  TEntrada e;
  e.Modo = "B";
  e.UFCliente = "";
  e.BaseUnitaria = 10;
  e.Quantidade = 3;
  e.AliqST = 18;
  e.Total = 25;
  const TSaida s = Calcula(e);
  EXPECT_NEAR(s.Base, 30, 1e-9);
  EXPECT_NEAR(s.Retido, 5.40, 1e-9);
  EXPECT_EQ(s.Proprio, 0);
}

TEST(CalculaICMSRetido, MargemComFCPEIPI) {
  TEntrada e;
  e.Total = 1000;
  e.IPI = 100;
  e.PctBase = 50;  // half the IPI enters the base: 50
  e.MVA = 40;
  e.Aliq = 12;
  e.AliqST = 18;
  e.PctFECP = 2;
  const TSaida s = Calcula(e);
  // base r2(1050 x 1.4) = 1470; own part r2(1000 x 12%) = 120; retained 264.60 - 120 - FCP 29.40.
  EXPECT_NEAR(s.Base, 1470, 1e-9);
  // FCP is 2% of the same base: 1470 x 2% = 29.40.
  EXPECT_NEAR(s.FCP, 29.40, 1e-9);
  EXPECT_NEAR(s.Retido, 264.60 - 120 - 29.40, 1e-9);
  EXPECT_EQ(s.Proprio, 0);  // this rule does not return the own ICMS
  e.SomaIPI = "S";          // own part over total + IPI: r2(1100 x 12%) = 132
  EXPECT_NEAR(Calcula(e).Retido, 264.60 - 132 - 29.40, 1e-9);
}

// The own part uses the interstate rate, not Aliq: 100 x 18% = 18 less 80 x 7% = 5.60 gives 12.40.
// With Aliq it would be 18 - 14.40 = 3.60.
TEST(CalculaICMSRetido, ModoPorcentagemInterestadual) {
  TEntrada e;
  e.Modo = "P";
  e.UFCliente = "";
  e.BaseUnitaria = 50;
  e.Quantidade = 2;
  e.Total = 80;
  e.Aliq = 18;
  e.Interestadual = 7;
  const TSaida s = Calcula(e);
  EXPECT_NEAR(s.Base, 100, 1e-9);
  EXPECT_NEAR(s.Retido, 18 - 5.60, 1e-9);
}

TEST(CalculaICMSRetido, BaseDuplaDaDiferencaInterestadual) {
  TEntrada e;
  e.Total = 100;
  e.Aliq = 12;
  e.AliqST = 18;
  TSaida s = Calcula(e);
  EXPECT_NEAR(s.Proprio, 12, 1e-9);
  // (100 - 12) / (1 - 0.18) = 107.317..., rounded to 107.32 before the tax is taken: 107.32 x 18%
  // = 19.3176, rounded to 19.32, less 12 = 7.32.
  EXPECT_NEAR(s.Base, 107.32, 1e-9);
  EXPECT_NEAR(s.Retido, 7.32, 1e-9);
  e.FCPCompoe = true;
  e.AliqFCPST = 2;
  s = Calcula(e);
  EXPECT_NEAR(s.Base, 110.0, 1e-9);  // 88 / 0.80
  // The FCP rate enters the divisor only: 110 is still taxed at 18%, giving 19.80, and not at 20%.
  EXPECT_NEAR(s.Retido, 19.80 - 12, 1e-9);
}

// Here the own ICMS leaves the item before the margin is applied, so the margin is 10% of 88.
TEST(CalculaICMSRetido, ZonaFrancaNoParana) {
  TEntrada e;
  e.Suframa = "123";
  e.UFRevenda = "PR";
  e.Total = 100;
  e.Aliq = 12;
  e.AliqST = 18;
  e.MVA = 10;
  const TSaida s = Calcula(e);
  // own 12; item 88; base 88 + r2(8.80) = 96.80; retained r2(17.424) - 12.
  EXPECT_NEAR(s.Proprio, 12, 1e-9);
  EXPECT_NEAR(s.Base, 96.80, 1e-9);
  EXPECT_NEAR(s.Retido, 17.42 - 12, 1e-9);
}

// Here the margin is applied to the full 100 and the own ICMS comes off afterwards. The order
// matters: the same figures give a base of 98 instead of 96.80.
TEST(CalculaICMSRetido, ZonaFrancaNordesteSemDesconto) {
  TEntrada e;
  e.Suframa = "123";
  e.SuframaNordeste = true;
  e.Total = 100;
  e.Aliq = 12;
  e.AliqST = 18;
  e.MVA = 10;
  const TSaida s = Calcula(e);
  // item keeps 100; base r2(110) - 12 = 98; retained r2(17.64) - 12.
  EXPECT_NEAR(s.Base, 98, 1e-9);
  EXPECT_NEAR(s.Retido, 17.64 - 12, 1e-9);
  EXPECT_NEAR(s.Proprio, 12, 1e-9);
}

TEST(CalculaICMSRetido, MeioCentavoArredondaParaCima) {
  // 82.30 x 15% = 12.345, which binary holds as 12.34499...: still 12.35.
  TEntrada e;
  e.Modo = "B";
  e.UFCliente = "";
  e.BaseUnitaria = 82.30;
  e.AliqST = 15;
  EXPECT_NEAR(Calcula(e).Retido, 12.35, 1e-9);
}

TEST(CalculaICMSRetidoOP, Exemplo) {
  double base = -1, retido = -1, proprio = -1;
  // Own 100 x 18% = 18; base 100 x 1.40 = 140; retained 140 x 18% = 25.20 less 18 = 7.20.
  CalculaICMSRetidoOP(1, 100, 100, 40, 18, base, retido, proprio);
  EXPECT_NEAR(proprio, 18, 1e-9);
  EXPECT_NEAR(base, 140, 1e-9);
  EXPECT_NEAR(retido, 7.20, 1e-9);
}

TEST(CalculaKmMensal, Casos) {
  const TDateTime hoje = EncodeDate(2024, 6, 30);
  // A month counts as 30 days: 365 / 30 = 12.17 months, and 12000 / 12.17 = 986.3, rounded to 986.
  EXPECT_EQ(CalculaKmMensal(12000, hoje, hoje - 365), 986);
  // A zero date means no start date, so the distance comes back undivided.
  EXPECT_EQ(CalculaKmMensal(12000, hoje, 0), 12000);
  EXPECT_EQ(CalculaKmMensal(12000, hoje, hoje - 10), 12000);  // less than a month counts as one
  EXPECT_EQ(CalculaKmMensal(0, hoje, hoje - 365), 0);
  EXPECT_EQ(CalculaKmMensal(-5, hoje, hoje - 365), 0);
  EXPECT_EQ(CalculaKmMensal(3000, hoje, hoje - 60.9), 1500);  // whole days only
  EXPECT_EQ(CalculaKmMensal(25, hoje, hoje - 300), 2);        // 2.5 rounds to even
  EXPECT_EQ(CalculaKmMensal(35, hoje, hoje - 300), 4);        // 3.5 rounds to even
}

}  // namespace
