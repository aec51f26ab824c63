/*
 * Computes the retained ICMS of a sale item, with its base and the ICMS of the own operation, and
 * separately a vehicle's average monthly mileage. CalculaICMSRetido picks one of four formulas
 * from the rates, the mode, the customer's state and the margin; CalculaICMSRetidoOP is a shorter
 * form with a single formula. Amounts are mostly rounded to cents at each step through r2, so
 * changing the order of operations can change the result by a cent. No state is kept between
 * calls.
 */
#include "util/CalculoICMSRetido.h"

#include <cmath>

#include "util/QelUtils.h"

namespace {

// Two decimals, halves away from zero. The product is first read at six decimals of a cent so
// that a half that binary cannot hold exactly (82.30 x 0.15 = 12.345) still rounds up.
double r2(double x) {
  // Works on the absolute value and puts the sign back at the end, so -12.345 gives -12.35 just as
  // 12.345 gives 12.35.
  long double a = std::fabs(static_cast<long double>(x)) * 100.0L;
  a = std::roundl(a * 1000000.0L) / 1000000.0L;
  const double r = static_cast<double>(std::floor(a + 0.5L) / 100.0L);
  return x < 0 ? -r : r;
}

// A divisor that is zero (up to the noise of the percentage arithmetic).
bool SemDivisor(double d) { return std::fabs(d) < 1e-12; }

}  // namespace

// The first matching case wins, and an average burden goes before all others. PValFCP is written
// only in the margin case with PPctFECP above 0; otherwise it keeps the value the caller passed
// in.
void CalculaICMSRetido(const QString& PPara_ICMS_Retido, double Quantidade, double Valor_IPI, double Pct_Margem_Lucro,
                       double Base_ICMS_Retido, double Valor_Total_Item, double Aliquota_ICMS, double Aliq_ICMS_Retido,
                       double ICMS_Interestadual, double& BaseF_ICMS_Retido, double& Valor_ICMS_Retido,
                       double& Valor_ICMS_Operacao_Propria, double& PValFCP, const QString& PSuframa,
                       double ValorTotalItemICMSNormal, double PPctCargaTribMedia, bool PUtilizaSuframaNordeste,
                       const QString& PSomaIPIICMSCalcST, double PctBaseICMSRetido, const QString& PUFCliente,
                       double PPctFECP, double PAliqFCPST, bool PbFCPCompoeICMSSTDIFAL,
                       const QString& /*PEhOrgaoPublico*/, bool /*PbSomaICMSSTBasePCC*/, double PValICMSComoDesconto,
                       int /*PNroOS*/, const QString& /*PConsumidorFinal*/, const QString& PUFRevenda) {
  const QString& modo = PPara_ICMS_Retido;
  double total = Valor_Total_Item;
  const double ipi = Valor_IPI;
  const double mva = Pct_Margem_Lucro;
  const double aliq = Aliquota_ICMS;
  const double aliqST = Aliq_ICMS_Retido;
  double normal = ValorTotalItemICMSNormal;
  const double desconto = PValICMSComoDesconto;
  const bool ufPR = PUFRevenda == QLatin1String("PR");
  // A percentage of zero or less means the whole IPI enters the base; with an IPI of 50 and 40
  // percent, 20 enters.
  const double parteIPI = PctBaseICMSRetido <= 0 ? ipi : r2(ipi * PctBaseICMSRetido / 100);

  double base = 0;
  double retido = 0;
  double proprio = 0;

  if (PPctCargaTribMedia > 0) {
    // Average tax burden. Without an interstate rate there is no base.
    proprio = desconto > 0 ? desconto : r2(normal * aliq / 100);
    // The base is worked back from the two amounts: own 120 plus retained 50 at an interstate rate
    // of 17 gives 170 / 17 * 100 = 1000.
    retido = r2((total + ipi) * PPctCargaTribMedia / 100);
    base = SemDivisor(ICMS_Interestadual) ? 0 : r2((proprio + retido) / ICMS_Interestadual * 100);
  } else if (aliqST > 0 && modo == QLatin1String("V") && !PSuframa.isEmpty() && (ufPR || PUtilizaSuframaNordeste)) {
    // Free-trade-zone customer.
    if (normal == 0) normal = total;
    if (desconto > 0)
      proprio = desconto;
    else if (aliq > 0)
      proprio = r2(aliq * (normal + ipi) / 100);
    const bool nordesteCompleto = PUtilizaSuframaNordeste && !PSuframa.isEmpty() && desconto > 0;
    // The own ICMS leaves either before or after the margin. With a total of 1000, no IPI, own 120
    // and margin 40, taking it out first gives 880 * 1.4 = 1232; taking it out afterwards gives
    // 1400 - 120 = 1280.
    if (ufPR || nordesteCompleto) total -= proprio;
    base = parteIPI + total;
    if (!ufPR && !nordesteCompleto) {
      if (mva > 0) base = r2(base * (1 + mva / 100));
      base -= proprio;
    } else if (mva > 0) {
      base += r2(base * mva / 100);
    }
    retido = r2(base * aliqST / 100) - proprio;
  } else if (PUFCliente.isEmpty() || std::fabs(mva) > 0.001) {
    // Customer's state unknown, or a profit margin.
    if (normal == 0) normal = total;
    if (aliqST <= 0 || modo != QLatin1String("V")) {
      // Here the base is the unit base times the quantity, without margin. Modes other than "P"
      // and "B" leave the retained value at 0.
      base = Base_ICMS_Retido * Quantidade;
      if (modo == QLatin1String("P") && aliq > 0 && ICMS_Interestadual > 0)
        retido = (desconto > 0 ? desconto : r2(base * aliq / 100)) - r2(ICMS_Interestadual / 100 * normal);
      else if (modo == QLatin1String("B") && aliqST > 0)
        retido = r2(aliqST / 100 * base);
    } else {
      // With a total of 1000, IPI 100 and margin 40 the base is 1540. At 18 percent that is
      // 277.20, less 12 percent of 1000, leaving 157.20; with PSomaIPIICMSCalcST "S" the 12
      // percent is taken on 1100, leaving 145.20.
      base = parteIPI + total;
      if (mva > 0) base = r2(base * (1 + mva / 100));
      double parte = 0;
      if (aliq > 0) {
        if (desconto > 0)
          parte = desconto;
        else if (PSomaIPIICMSCalcST == QLatin1String("S"))
          parte = r2(aliq * (normal + ipi) / 100);
        else
          parte = r2(normal * aliq / 100);
      }
      retido = r2(aliqST / 100 * base) - parte;
    }
    if (PPctFECP > 0) {
      // The FCP share is split off the retained value, not added to it: 2 percent of 1540 is
      // 30.80, and 157.20 drops to 126.40.
      PValFCP = r2(PPctFECP / 100 * base);
      retido -= PValFCP;
    }
  } else {
    // Known customer state without margin: the double base of the interstate difference.
    if (total > 0) normal = total;
    if (desconto > 0)
      proprio = desconto;
    else if (aliq > 0)
      proprio = r2(aliq * normal / 100);
    // A retained rate of 100% leaves no base (the retained value is then minus the own ICMS).
    const double divisor = PbFCPCompoeICMSSTDIFAL ? 1 - (aliqST + PAliqFCPST) / 100 : 1 - aliqST / 100;
    // Dividing puts the tax inside its own base. With a total of 1000, own 120 and a rate of 18,
    // 880 / 0.82 = 1073.17, and 193.17 - 120 leaves 73.17.
    base = SemDivisor(divisor) ? 0 : ArredondaValor(-2, ArredondaValor(-2, total - proprio) / divisor);
    retido = r2(aliqST / 100 * base) - proprio;
  }

  BaseF_ICMS_Retido = base;
  Valor_ICMS_Retido = retido;
  Valor_ICMS_Operacao_Propria = proprio;
}

void CalculaICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                         double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double& Basef_ICMS_Retido,
                         double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria) {
  // The last line reads both earlier results, so the order counts. Quantity 2, unit base 100,
  // total 200, margin 50 and rate 18 give own 36, base 300 and retained 54 - 36 = 18.
  Valor_ICMS_Operacao_Propria = r2(Aliquota_ICMS_Ret / 100 * Valor_Total_Item);
  Basef_ICMS_Retido = r2((1 + Pct_Margem_Lucro / 100) * Base_ICMS_Operacao_Propria * quantidade);
  Valor_ICMS_Retido = r2(Aliquota_ICMS_Ret / 100 * Basef_ICMS_Retido) - Valor_ICMS_Operacao_Propria;
}

int CalculaKmMensal(int KmAtual, TDateTime DataAtual, TDateTime DataVenda) {
  if (KmAtual <= 0) return 0;
  long long dias = 0;
  if (DataVenda > 0) {
    constexpr long long kMsPorDia = 86400000LL;
    // Rounding to milliseconds before the whole-number division keeps floating-point noise from
    // losing a day. The absolute difference makes the order of the dates irrelevant.
    dias = std::llround(std::fabs(DataAtual - DataVenda) * static_cast<double>(kMsPorDia)) / kMsPorDia;
  }
  double meses = dias >= 1 ? static_cast<double>(dias) / 30.0 : 0;
  // Less than a month, or no sale date, counts as one month, which also rules out a division by
  // zero; 12000 km over 60 days gives 6000.
  if (meses < 1) meses = 1;
  return static_cast<int>(Round(KmAtual / meses));
}
