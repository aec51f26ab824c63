// CST and IR lookups of the general-functions server: the IPI and PIS/COFINS CST of the
// dealership's tables, the PIS/COFINS CST of an entry by the fixed CFOP rule, and the IR
// withholding rate of a customer. Every value is bound.
#include <QSet>

#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Turns a fiscal position, a CFOP and the kind of person into tax codes and rates, keeping no
// state between calls. The two table lookups convert the position to a number, search through one
// shared helper that can retry under another person kind, and pad the code they find; an empty
// answer means no row. The rule lookup reads no table at all. The withholding rate tries the
// customer first and then the dealership of the session, so Aplicacao must exist by then.
qlonglong NcmComoNumeroCST(const QString& ncm) {
  // A blank position counts as 0, so it can still match a row whose range starts at 0.
  const QString n = ncm.trimmed().isEmpty() ? QStringLiteral("0") : ncm.trimmed();
  bool ok = false;
  const qlonglong v = n.toLongLong(&ok);
  // Punctuation is not accepted: "87032310" converts, "8703.23.10" raises. The message quotes the
  // text as received, blanks included.
  if (!ok) throw EConvertError(QStringLiteral("'%1' não é um NCM válido").arg(ncm));
  return v;
}

// Only a single character is padded: "5" becomes "05", while "50" and an empty code stay as they
// are.
QString ZeroAEsquerdaCST(const QString& cst) { return cst.size() == 1 ? QStringLiteral("0") + cst : cst; }

// The row of the table for the operation; kind "O" without a row of its own takes the rows of "F".
QVariantList LinhaCST(const QString& sql, QVariantList valores, int posicaoTipo, const QString& tipo) {
  // The list is taken by value, so the retry can overwrite the person kind without touching the
  // caller's values. posicaoTipo must be the zero-based place of that kind in the bind order.
  QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(sql, valores);
  if (l.isEmpty() && tipo == u"O") {
    valores[posicaoTipo] = QStringLiteral("F");
    l = FuncoesGeraisSQL::PrimeiraLinha(sql, valores);
  }
  return l;
}

}  // namespace

// Everything but the fiscal position is matched exactly; the position has to fall between the two
// ends of the row's range, both included.
QString TdmFuncoesGeraisServer::RetornaCSTIPI(const QString& PEmpresa, const QString& PRevenda,
                                              const QString& PTipoTransacao, const QString& PCFOP,
                                              const QString& PPessoaFisicaJurica, const QString& PComSemValorIPI,
                                              const QString& PPosicaoFiscal, const QString& PComSemBaseIPI) {
  const qlonglong ncm = NcmComoNumeroCST(PPosicaoFiscal);
  // The 4 is the place of the person kind among the bound values: company 0, branch 1, transaction
  // 2, CFOP 3, kind 4. A condition added before it moves that number.
  const QVariantList l =
      LinhaCST(QStringLiteral("select first 1 CST_IPI from FAT_CST_IPI where EMPRESA = ? and REVENDA = ? "
                              "and TIPO_TRANSACAO = ? and CODFISCAL_OPERACAO = ? and PESSOA_FISICA_JURIDICA = ? "
                              "and COM_SEM_VALOR_IPI = ? and COM_SEM_BASE_IPI = ? "
                              "and ? between POSICAO_FISCAL1 and POSICAO_FISCAL2"),
               {PEmpresa, PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica, PComSemValorIPI, PComSemBaseIPI, ncm},
               4, PPessoaFisicaJurica);
  return l.isEmpty() ? QString() : ZeroAEsquerdaCST(l[0].toString().trimmed());
}

QString TdmFuncoesGeraisServer::RetornaCSTPisCofins(const QString& PEmpresa, const QString& PRevenda,
                                                    const QString& PTipoTransacao, const QString& PCFOP,
                                                    const QString& PPessoaFisicaJurica,
                                                    const QString& PComSemValorPisCofins,
                                                    const QString& PPosicaoFiscal, QString& sPfNatOperacaoCred,
                                                    const QString& PComSemBasePisCofins, QString& sPfNAT_REC) {
  // Cleared before the conversion that may raise, so a caller reusing its strings for several
  // items does not keep the previous item's values.
  sPfNatOperacaoCred.clear();
  sPfNAT_REC.clear();
  const qlonglong ncm = NcmComoNumeroCST(PPosicaoFiscal);
  const QVariantList l = LinhaCST(
      QStringLiteral("select first 1 CST_PIS_COFINS, NAT_BC_CRED, NAT_REC from FAT_CST_PIS_COFINS where EMPRESA = ? "
                     "and REVENDA = ? and TIPO_TRANSACAO = ? and CODFISCAL_OPERACAO = ? and PESSOA_FISICA_JURIDICA = ? "
                     "and COM_SEM_VALOR_PIS_COFINS = ? and COM_SEM_BASE_PIS_COFINS = ? "
                     "and ? between POSICAO_FISCAL1 and POSICAO_FISCAL2"),
      {PEmpresa, PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica, PComSemValorPisCofins, PComSemBasePisCofins,
       ncm},
      4, PPessoaFisicaJurica);
  if (l.isEmpty()) return QString();
  // Unlike the CST, these two go out as stored, neither trimmed nor padded.
  sPfNatOperacaoCred = l[1].toString();
  sPfNAT_REC = l[2].toString();
  return ZeroAEsquerdaCST(l[0].toString().trimmed());
}

// With a positive base, CFOP 1353 gives "50" for "J" and "60" for others; 1102 gives "50" for "J",
// and for others "50" under subtype "D" or "98"; 5102, in neither list, gives "70" for "J" and
// "73" for others.
QString TdmFuncoesGeraisServer::RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString& PCFOP,
                                                            const QString& PSubTipo, const QString& PPessoaFisJur) {
  // Each code here is also in kListaB, so for anyone but "J" this list has to be tested first, or
  // "60" would never be returned.
  static const QSet<int> kListaA{1351, 1353, 1360, 1932, 2351, 2353, 2932};
  static const QSet<int> kListaB{
      1101, 1102, 1111, 1113, 1116, 1117, 1118, 1120, 1121, 1122, 1124, 1125, 1126, 1128, 1201, 1202, 1203, 1204,
      1251, 1252, 1253, 1254, 1255, 1256, 1257, 1303, 1351, 1352, 1353, 1354, 1355, 1356, 1360, 1401, 1403, 1407,
      1410, 1411, 1556, 1651, 1652, 1653, 1660, 1661, 1662, 1922, 1932, 1933, 2101, 2102, 2111, 2113, 2116, 2117,
      2118, 2120, 2121, 2122, 2124, 2125, 2126, 2128, 2201, 2202, 2251, 2252, 2253, 2254, 2255, 2256, 2257, 2351,
      2352, 2353, 2354, 2355, 2356, 2401, 2403, 2407, 2410, 2411, 2556, 2651, 2652, 2653, 2660, 2661, 2662, 2922,
      2932, 2933, 3101, 3102, 3126, 3128, 3251, 3351, 3352, 3353, 3356, 3556, 3651, 3652, 3653};
  // Written as a negated comparison so that a NaN base takes this exit too, along with zero and
  // negative ones.
  if (!(PBasePisCofins > 0)) return QStringLiteral("73");
  bool ok = false;
  const int cfop = PCFOP.trimmed().toInt(&ok);
  // A CFOP that is not a plain number, such as "1.102", belongs to neither list and is treated
  // like an unlisted one.
  const bool emA = ok && kListaA.contains(cfop), emB = ok && kListaB.contains(cfop);
  const bool juridica = PPessoaFisJur == u"J";
  if (!juridica && emA) return QStringLiteral("60");
  if (juridica) return emB ? QStringLiteral("50") : QStringLiteral("70");
  if (emB) return PSubTipo == u"D" ? QStringLiteral("50") : QStringLiteral("98");
  return QStringLiteral("73");
}

double TdmFuncoesGeraisServer::BuscaAliquotaIR(int PCliente, const QString& PTipo) {
  // The column by the kind's first letter as given (a lower-case letter is no kind of its own).
  const QChar letra = PTipo.isEmpty() ? QChar() : PTipo.at(0);
  QString coluna;
  switch (letra.unicode()) {
    case 'A': coluna = QStringLiteral("PCT_IR_ACESSORIO"); break;
    case 'C': coluna = QStringLiteral("PCT_IR_COMBUSTIVEL"); break;
    case 'L': coluna = QStringLiteral("PCT_IR_LUBRIFICANTES"); break;
    case 'O': coluna = QStringLiteral("PCT_IR_OUTROS"); break;
    case 'P': coluna = QStringLiteral("PCT_IR_PECA"); break;
    case 'S': coluna = QStringLiteral("PCT_IR_SERVICO"); break;
    case 'V': coluna = QStringLiteral("PCT_IR_VEICULO"); break;
    // An unknown or missing letter selects the constant 0, which keeps the query at two columns
    // and lets the dealership's rate decide.
    default: coluna = QStringLiteral("0"); break;
  }
  // The column name comes from the fixed list above, never from the caller.
  const QVariantList c = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select RETER_IR, coalesce(%1, 0) from FAT_CLIENTE where CLIENTE = ?").arg(coluna), {PCliente});
  // The customer's rate wins only when the flag is "S" and the rate is not zero; otherwise the
  // search goes on to the dealership instead of answering 0.
  if (!c.isEmpty() && c[0].toString().trimmed() == u"S" && c[1].toDouble() != 0) return c[1].toDouble();
  const int empresa = Aplicacao->Empresa(), revenda = Aplicacao->Revenda();
  // Not a service (the whole kind "S"): the dealership's parts rate.
  if (PTipo != u"S") {
    // The first letter chose the customer's column, but the whole text decides here: "SERVICO"
    // reads the service column above and still ends with the parts rate.
    const QVariantList r = FuncoesGeraisSQL::PrimeiraLinha(
        QStringLiteral("select PCT_IR_PECAS from GER_REVENDA where EMPRESA = ? and REVENDA = ?"), {empresa, revenda});
    return r.isEmpty() ? 0.0 : r[0].toDouble();
  }
  // The left join keeps customers without a legal-person row; their null PJ.CLIENTE is how the
  // test below recognises them.
  const QVariantList p = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select case when C.ENDERECO_MALA = 1 then C.UF_ENTREGA else C.UF_COBRANCA end, "
                     "PJ.EH_ORGAO_PUBLICO, PJ.CLIENTE from FAT_CLIENTE C "
                     "left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = C.CLIENTE where C.CLIENTE = ?"),
      {PCliente});
  QString orgaoPublico = QStringLiteral("N");
  // The public-body flag is read only for a legal person whose state differs from the
  // dealership's; within the same state it stays "N" and the ordinary rate applies.
  if (!p.isEmpty() && !p[2].isNull() && p[0].toString().trimmed() != Aplicacao->UFRevenda())
    orgaoPublico = p[1].toString().trimmed();
  const QVariantList r = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select PCT_IR_SERVICOS_GOVERNO, PCT_IR from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
      {empresa, revenda});
  if (r.isEmpty()) return 0.0;
  return orgaoPublico == u"S" ? r[0].toDouble() : r[1].toDouble();
}
