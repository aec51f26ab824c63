/*
 * Works out the interstate tax sharing of an invoice line in two stages, gathering facts from the
 * database and then computing from them. VeSeCalcICMSOperInter fills one facts structure query by
 * query, in an order that matters: the delivery place and the customer settle the state, and the
 * state selects the method letter and the rates row. CalculaICMSOperInter touches no database; it
 * decides whether the sharing applies, computes by method letter, then derives the fund and the
 * two states' shares. The destination-state rule is shared by both stages, so the rates read and
 * the decision taken rest on the same function.
 */
#include "general/functions/ICMSOperInter.h"

#include <cmath>

#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "util/QelUtils.h"

namespace {
double R2(double v) { return ArredondaValor(-2, v); }
}  // namespace

// The operation's own delivery state wins only when it differs from the dealership's and the
// presence indicator is "1". Otherwise EnderecoMala picks the customer's delivery (1) or billing
// (2) state, and other values pick the dealership's. A chosen state that is blank also falls back
// to the dealership's, which makes the line count as in-state.
QString UFDestinoICMSOperInter(const TFatosICMSOperInter& F) {
  QString d;
  if (!F.UFEntregaClienteEntrega.isEmpty() && F.UFEntregaClienteEntrega != F.UFRevenda &&
      F.IndicadorPresenca == QLatin1String("1"))
    d = F.UFEntregaClienteEntrega;
  else if (F.EnderecoMala == 1)
    d = F.UFEntrega;
  else if (F.EnderecoMala == 2)
    d = F.UFCobranca;
  else
    d = F.UFRevenda;
  return d.isEmpty() ? F.UFRevenda : d;
}

// Year 0 (no return) and years before 2016 keep the dealership's percentage; a return of a 2017
// invoice gives 60 whatever the dealership has configured.
double PctPartilhaICMSOperInter(double PctRevenda, int AnoDevolucao) {
  if (AnoDevolucao == 2016) return 40;
  if (AnoDevolucao == 2017) return 60;
  if (AnoDevolucao == 2018) return 80;
  if (AnoDevolucao > 2018) return 100;
  return PctRevenda;
}

TResultadoICMSOperInter CalculaICMSOperInter(const TFatosICMSOperInter& F) {
  TResultadoICMSOperInter r;
  r.PBCFCP = F.BCFCP;
  QString d = UFDestinoICMSOperInter(F);
  const double s = PctPartilhaICMSOperInter(F.PctPartilha, F.AnoDevolucao);
  const QString m = F.Metodo.isEmpty() ? QStringLiteral("F") : F.Metodo;
  // The caller's fund base survives only when the destination is the dealership's own state.
  // Zeroing it here makes the later step replace it with the base computed by the method.
  if (d != F.UFRevenda) r.PBCFCP = 0;
  const QString ie = F.InscricaoEstadual.trimmed().toUpper();
  // True for a customer without a usable state registration: blank, "ISENTO", or a FisJur "J"
  // customer whose IE indicator is "9".
  const bool nc = ie == QLatin1String("ISENTO") || ie.isEmpty() ||
                  (F.FisJur == QLatin1String("J") && F.IndicadorIE == QLatin1String("9"));
  const bool cf = F.ConsumidorFinal == QLatin1String("S");
  const bool sp = m == QLatin1String("S") || m == QLatin1String("P");
  bool calcula = false;
  // For methods other than S and P, a missing registration or the final-consumer flag is enough. S
  // and P need both, plus a presence indicator other than "1", unless dealership and destination
  // are both RJ, which always calculates.
  if ((nc || cf) && !sp)
    calcula = true;
  else if (d == F.UFRevenda && F.UFRevenda == QLatin1String("RJ"))
    calcula = true;
  else
    calcula = nc && cf && F.IndicadorPresenca != QLatin1String("1") && sp;
  // Without sharing, only the state and the fund base carry information; the other outputs keep
  // their zero defaults.
  if (!calcula) {
    r.PUFCliente = d;
    return r;
  }
  r.PCalcICMSOperInter = true;
  r.PPctParilhaICMSInter = s;
  // The switch to the delivery place comes after the decision, which must use the customer's
  // state. From here on d only feeds the reported state, because the rates in F were already read
  // for the delivery place.
  if (F.LocalEntregaConta && !F.UFLocalEntrega.isEmpty()) d = F.UFLocalEntrega;
  double ad = 0, ai = 0, af = 0, pctBase = 0;
  if (F.CFOPEncontrado) {
    ad = F.AliqDestino;
    ai = F.AliqInter;
    af = F.AliqFCP;
    pctBase = F.PctBase;
    // The deferral rate is passed on only together with a fund rate, since it defers nothing else.
    if (af > 0) r.PCT_FCP_DIFERIDO = F.AliqDiferimento;
  }
  r.PAliqICMSUFDest = ad;
  r.PAliqICMSUFEnvol = ai;
  r.PAliqICMSCombPobre = af;
  const double Ad = ad / 100, Ai = ai / 100, Af = af / 100;
  double b0 = F.ValorLiq + F.ValIPI;
  // A percentage of zero means no reduction, not an empty base; 80 turns 1000 into 800.
  if (pctBase > 0) b0 = R2(pctBase / 100 * b0);
  // A denominator that reaches zero (a rate of 100 % or more) gives no base.
  auto divide = [](double v, double taxa) { return 1 - taxa > 0.0000001 ? R2(v / (1 - taxa)) : 0.0; };
  double vd = 0, vi = 0, base = 0;
  const QChar metodo = m.isEmpty() ? QChar(u'F') : m.at(0);
  switch (metodo.unicode()) {
    // Examples below use b0 = 1000, destination rate 18 and interstate rate 12. Here each value is
    // grossed up by its own rate: base 1219.51 and vd 219.51, but vi is 136.36, taken from 1000 /
    // 0.88.
    case u'D': {
      base = divide(b0, Ad);
      vd = ad > 0 ? R2(Ad * base) : 0;
      vi = ai > 0 ? R2(Ai * divide(b0, Ai)) : 0;
      break;
    }
    // Both rates apply to the one base grossed up by the destination rate: 219.51 and 146.34 on
    // 1219.51.
    case u'U':
      base = divide(b0, Ad);
      vd = ad > 0 ? R2(Ad * base) : 0;
      vi = ai > 0 ? R2(Ai * base) : 0;
      break;
    // No gross-up: 180 and 120 on 1000, a difference of 60.
    case u'F':
      base = b0;
      vd = ad > 0 ? R2(Ad * b0) : 0;
      vi = ai > 0 ? R2(Ai * b0) : 0;
      break;
    // vd already holds the difference (180 - 120 = 60), so vi must be computed first and must not
    // be subtracted again below.
    case u'S':
      base = b0;
      vi = ai > 0 ? R2(Ai * b0) : 0;
      vd = ad > 0 ? R2(Ad * b0) - vi : 0;
      break;
    // The fund rate joins the gross-up. With a fund rate of 2, the base is 1000 / 0.80 = 1250 and
    // vd is 250, which includes 25 of fund that is taken out later.
    case u'M':
      base = ad > 0 ? divide(b0, Ad + Af) : 0;
      vd = ad > 0 ? R2(base * (Ad + Af)) : 0;
      vi = ai > 0 ? R2(Ai * base) : 0;
      break;
    // The rate difference is applied directly: 6 % of 1219.51 gives 73.17. As in method S, vd is
    // already the difference.
    case u'B':
      base = divide(b0, Ad);
      vd = ad > 0 ? R2((Ad - Ai) * base) : 0;
      vi = 0;
      break;
    // The interstate value is removed before grossing up: 1000 - 120 = 880, then 880 / 0.82 =
    // 1073.17, and vd is 193.17.
    case u'N': {
      vi = ai > 0 ? R2(Ai * b0) : 0;
      const double b1 = R2((1 - Ai) * b0);
      base = divide(b1, Ad);
      vd = ad > 0 ? R2(Ad * base) : 0;
      break;
    }
    // This method sets the destination share itself, as the full difference (219.51 - 146.34 =
    // 73.17), with no split by percentage. If either rate is zero, the base and both reported
    // rates are cleared.
    case u'P':
      r.FormaCalcImpostosNT201503 = QStringLiteral("P");
      if (ai > 0 && ad > 0) {
        base = divide(b0, Ad);
        vd = R2(Ad * base);
        vi = R2(Ai * base);
        r.ValICMSInterUFEnv = vi;
      } else {
        base = 0;
        r.PAliqICMSUFDest = r.PAliqICMSUFEnvol = 0;
      }
      r.VAL_ICMS_Normal = R2(Ai * base);
      r.PValICMSPartilUFDest = std::fabs(vd - r.VAL_ICMS_Normal);
      break;
    default:
      break;
  }
  r.PVBCUFDest = base;
  // A fund base kept from the caller takes precedence; otherwise the method's base is used, and
  // method N falls back to its interstate value when that base is zero.
  if (!(r.PBCFCP > 0)) {
    r.PBCFCP = base;
    if (metodo == u'N' && !(r.PBCFCP > 0)) r.PBCFCP = vi;
  }
  double fundo = 0;
  if (af > 0) {
    fundo = R2(Af * r.PBCFCP);
  } else {
    r.PBCFCP = 0;
  }
  // The full fund value is reported here even when part is deferred. A fund of 25 with a 50 %
  // deferral gives 12.50 deferred and 12.50 effective.
  r.PValICMSCombPobreza = fundo;
  if (r.PCT_FCP_DIFERIDO > 0 && fundo > 0) r.VAL_FCP_DIFERIDO = R2(fundo * r.PCT_FCP_DIFERIDO / 100);
  r.VAL_FCP_EFETIVO = fundo - r.VAL_FCP_DIFERIDO;
  // Method P is left out because its share was set in the switch. The remaining methods need both
  // values positive to have a difference, except S and B, whose vd already is one.
  if (metodo != u'P') {
    double dif = 0;
    if (metodo == u'S' || metodo == u'B')
      dif = vd;
    else if (vd > 0 && vi > 0)
      dif = std::fabs(vd - vi);
    // In method M vd was computed with the fund rate included, so the fund is removed to avoid
    // counting it twice: 250 - 150 - 25 = 75.
    if (metodo == u'M' && dif > 0 && fundo > 0) dif -= fundo;
    // A difference of 60 at 40 % gives 24 to the destination and 36 to the origin. With no
    // difference or percentage, base, shares and percentage are cleared, while the rates, the fund
    // and the calculation flag stay.
    if (vd > 0 && dif > 0 && s > 0) {
      r.PValICMSPartilUFDest = R2(dif * s / 100);
      r.PValICMSPartilUFRem = r.PValICMSPartilUFDest == dif ? 0 : std::fabs(dif - r.PValICMSPartilUFDest);
    } else {
      r.PVBCUFDest = 0;
      r.PValICMSPartilUFDest = r.PValICMSPartilUFRem = 0;
      r.PPctParilhaICMSInter = 0;
    }
  }
  r.PUFCliente = d;
  return r;
}

namespace {
using FuncoesGeraisSQL::PrimeiraLinha;
// A missing column or a null reads as blank text, so an empty row can be passed without checking
// it first.
QString Texto(const QVariantList& l, int i) {
  return i < l.size() && !l.at(i).isNull() ? l.at(i).toString().trimmed() : QString();
}
double Numero(const QVariantList& l, int i) { return i < l.size() && !l.at(i).isNull() ? l.at(i).toDouble() : 0; }
}  // namespace

bool ConfereEnderecoEntrega(TSQLConnection* Conexao, const QString& PCliente, const QString& POrigem, int PContato,
                            QString& pUF_ClienteEntrega, QString& pConsumidorFinal_ClienteEntrega,
                            QString& pContribuinte_ClienteEntrega, QString& pIndicadorPresencao_ClienteEntrega) {
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0, revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  // Only FAT_CLIENTE is required; the other tables are left-joined, so their absence gives blank
  // outputs rather than a failure. The parameters bind by position: the four operation keys come
  // before the customer.
  const QVariantList e = PrimeiraLinha(
      Conexao,
      QStringLiteral("select PJ.INSCRICAO_ESTADUAL, coalesce(FDA.CONSUMIDOR_FINAL, FCC.CONSUMIDOR_FINAL), "
                     "FDA.UF_ENTREGA, coalesce(FDA.INDICADOR_PRESENCA, CFC.INDICADOR_PRESENCA) from FAT_CLIENTE FC "
                     "left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = FC.CLIENTE left join FAT_CATEGORIA_CLIENTE "
                     "FCC on FCC.CATEGORIA = FC.CATEGORIA left join FAT_DADO_ADICIONAL FDA on FDA.CONTATO = ? and "
                     "FDA.EMPRESA = ? and FDA.REVENDA = ? and FDA.ORIGEM = ? left join CAC_CONTATO CC on "
                     "CC.EMPRESA = FDA.EMPRESA and CC.REVENDA = FDA.REVENDA and CC.CONTATO = FDA.CONTATO left "
                     "join CAC_FORMA_CONTATO CFC on CFC.FORMA_CONTATO = CC.FORMA_CONTATO where FC.CLIENTE = ?"),
      {PContato, empresa, revenda, POrigem, PCliente.trimmed().toInt()});
  if (e.isEmpty()) return false;
  pContribuinte_ClienteEntrega = Texto(e, 0);
  pConsumidorFinal_ClienteEntrega = Texto(e, 1);
  pUF_ClienteEntrega = Texto(e, 2);
  pIndicadorPresencao_ClienteEntrega = Texto(e, 3);
  return true;
}

TResultadoICMSOperInter VeSeCalcICMSOperInter(TSQLConnection* Conexao, const QString& PCliente, const QString& PCodCFOP,
                                              const QString& Porigem, int PContato, double PValorLiq, double PValIPI,
                                              double PBCFCP, int AnoDevolucao) {
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0, revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  TFatosICMSOperInter f;
  f.ValorLiq = PValorLiq;
  f.ValIPI = PValIPI;
  f.BCFCP = PBCFCP;
  f.AnoDevolucao = AnoDevolucao;
  {
    const QVariantList l = PrimeiraLinha(Conexao,
                                         QStringLiteral("select COD_LOCAL_ENTREGA, UF_ENTREGA from FAT_DADO_ADICIONAL "
                                                        "where CONTATO = ? and EMPRESA = ? and REVENDA = ? and "
                                                        "ORIGEM = ?"),
                                         {PContato, empresa, revenda, Porigem});
    const QString local = Texto(l, 0);
    f.UFLocalEntrega = Texto(l, 1);
    // Without a delivery-place code LocalEntregaConta stays false, and the state read above then
    // has no effect.
    if (!local.isEmpty()) {
      QString uf = f.UFLocalEntrega, consumidor, ie, presenca;
      if (ConfereEnderecoEntrega(Conexao, local, Porigem, PContato, uf, consumidor, ie, presenca)) {
        if (!uf.isEmpty()) f.UFLocalEntrega = uf;
        ie = ie.toUpper();
        // The place replaces the customer's state only for an unregistered final consumer whose
        // presence indicator is not "1".
        f.LocalEntregaConta = consumidor == QLatin1String("S") &&
                              (ie.isEmpty() || ie == QLatin1String("ISENTO")) && presenca != QLatin1String("1");
      }
    }
  }
  {
    // GER_REVENDA is an inner join, so a missing dealership row also yields no line and takes the
    // early return below.
    const QVariantList l = PrimeiraLinha(
        Conexao,
        QStringLiteral("select FC.UF_ENTREGA, FC.UF_COBRANCA, FC.INDICADOR_IE, FC.FISJUR, FC.ENDERECO_MALA, "
                       "PJ.INSCRICAO_ESTADUAL, GR.UF, GR.PCT_PARTILHA_ICMS_INTER, coalesce(FDA.CONSUMIDOR_FINAL, "
                       "FCC.CONSUMIDOR_FINAL), coalesce(FDA.INDICADOR_PRESENCA, CFC.INDICADOR_PRESENCA), "
                       "FDA.UF_ENTREGA, GR.FORMA_CALC_IMPOSTOS_NT2015_03 from FAT_CLIENTE FC join GER_REVENDA GR on "
                       "GR.EMPRESA = ? and GR.REVENDA = ? left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = FC.CLIENTE "
                       "left join FAT_CATEGORIA_CLIENTE FCC on FCC.CATEGORIA = FC.CATEGORIA left join "
                       "FAT_DADO_ADICIONAL FDA on FDA.CONTATO = ? and FDA.EMPRESA = GR.EMPRESA and FDA.REVENDA = "
                       "GR.REVENDA and FDA.ORIGEM = ? left join CAC_CONTATO CC on CC.EMPRESA = GR.EMPRESA and "
                       "CC.REVENDA = GR.REVENDA and CC.CONTATO = ? left join CAC_FORMA_CONTATO CFC on "
                       "CFC.FORMA_CONTATO = CC.FORMA_CONTATO where FC.CLIENTE = ?"),
        {empresa, revenda, PContato, Porigem, PContato, PCliente.toInt()});
    if (l.isEmpty()) {
      // No customer: every output reset except the caller's poverty-fund base.
      TResultadoICMSOperInter r;
      r.PBCFCP = PBCFCP;
      return r;
    }
    f.UFEntrega = Texto(l, 0);
    f.UFCobranca = Texto(l, 1);
    f.IndicadorIE = Texto(l, 2);
    f.FisJur = Texto(l, 3);
    f.EnderecoMala = l.at(4).toInt();
    f.InscricaoEstadual = Texto(l, 5);
    f.UFRevenda = Texto(l, 6);
    f.PctPartilha = Numero(l, 7);
    f.ConsumidorFinal = Texto(l, 8);
    f.IndicadorPresenca = Texto(l, 9);
    f.UFEntregaClienteEntrega = Texto(l, 10);
    f.Metodo = Texto(l, 11);
  }
  const QString destino = UFDestinoICMSOperInter(f);
  const QString metodoUF = Texto(
      PrimeiraLinha(Conexao, QStringLiteral("select FORMA_CALC_IMPOSTOS_NT2015_03 from GER_ESTADO where UF = ?"),
                    {destino}),
      0);
  // The state's method overrides the dealership's; if both are blank, the calculation uses F. The
  // state here is the customer's destination, even when the rates come from the delivery place.
  if (!metodoUF.isEmpty()) f.Metodo = metodoUF;
  // Must stay the same condition as the switch in CalculaICMSOperInter, or the reported state and
  // the rates would belong to different places.
  const QString ufTaxas = f.LocalEntregaConta && !f.UFLocalEntrega.isEmpty() ? f.UFLocalEntrega : destino;
  const QVariantList t = PrimeiraLinha(
      Conexao,
      QStringLiteral("select U.ALIQ_ICMS_UF_DESTINO, U.ALIQ_ICMS_UF_ENVOLVI, U.ALIQ_ICMS_COMB_POBRE, "
                     "O.ALIQ_DIFERIMENTO_ICMS, U.PCT_BASE from FAT_CFOP_UF U left join FAT_CODFISCAL_OPERACAO O on "
                     "O.EMPRESA = U.EMPRESA and O.REVENDA = U.REVENDA and O.CODFISCAL_OPERACAO = U.CODFISCAL_OPERACAO "
                     "where U.EMPRESA = ? and U.REVENDA = ? and U.CODFISCAL_OPERACAO = ? and U.UF = ?"),
      {empresa, revenda, PCodCFOP.toInt(), ufTaxas});
  // With no row the rates stay zero: the sharing can still be flagged as applicable, but its
  // values come out as zero.
  if (!t.isEmpty()) {
    f.CFOPEncontrado = true;
    f.AliqDestino = Numero(t, 0);
    f.AliqInter = Numero(t, 1);
    f.AliqFCP = Numero(t, 2);
    f.AliqDiferimento = Numero(t, 3);
    f.PctBase = Numero(t, 4);
  }
  if (Aplicacao && !Aplicacao->UFRevenda().isEmpty())
    f.UFRevenda = f.UFRevenda.isEmpty() ? Aplicacao->UFRevenda() : f.UFRevenda;
  return CalculaICMSOperInter(f);
}
