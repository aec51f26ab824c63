// Item tax parameters of the general-functions server (the ICMS-ST margin, the FCP-ST rate and
// the PIS/COFINS bases of an NCM, each by the customer's destination state) and the ICMS-ST
// calculations it hands to the shared utilities with the session dealership's state.
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "util/CalculoICMSRetido.h"

using FuncoesGeraisSQL::PrimeiraLinha;

namespace {

// An NCM compared as a number with the range bounds (not a number: no range can hold it).
QVariant NcmNumeroParametrosItem(const QString& ncm) {
  // Surrounding spaces are dropped and leading zeros lose their meaning: "01012100" becomes
  // 1012100. toLongLong accepts no punctuation, so "8409.91.90" fails and gives -1.
  bool ok = false;
  const qlonglong v = ncm.trimmed().toLongLong(&ok);
  return ok ? QVariant(v) : QVariant(-1LL);
}

}  // namespace

// The margin is settled in three steps, from general to specific. The reference by fiscal code and
// customer category gives a starting value, a matching NCM range may replace it, and the NCM table
// by state is tried only when no range matched. When no step has a percentage the result is 0.
double TdmFuncoesGeraisServer::BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                                    const QString& pTipoTransacao, const QString& pUF,
                                                    const QString& PNCM, const QString& PItemOriginal) {
  // Read through the module's sdsDisponivel.
  TSQLDataSet& ds = *sdsDisponivel;
  QString uf;
  int categoria = 0;
  double margem = 0;
  const QVariantList c = PrimeiraLinha(
      ds, QStringLiteral("select UF_ENTREGA, coalesce(CATEGORIA, 0) from FAT_CLIENTE where CLIENTE = :Cliente"),
      {pCliente});
  if (!c.isEmpty()) {
    // The customer's delivery state wins, and pUF serves only when that column is null or blank.
    // The same state then filters all the margin lookups below.
    uf = c[0].toString().trimmed().isEmpty() ? pUF : c[0].toString().trimmed();
    categoria = c[1].toInt();
    // The list of values follows the order in which the named parameters appear in the text, so
    // the category is third here but sixth in the NCM range query. The customer row was already
    // taken into a list, so the data set can be used again.
    const QVariantList m =
        PrimeiraLinha(ds,
                      QStringLiteral("select first 1 PCT_MARGEM_LUCRO_CFOP from FAT_REF_CODIGO_FISCAL where EMPRESA = "
                                     ":Empresa and REVENDA = :Revenda and CATEGORIA = :Categoria and "
                                     "CODIGO_TRIBUTACAO_ORI = :CodTributacao and TIPO_TRANSACAO = :TipoTransacao and "
                                     "UF = :UF"),
                      {pEmpresa, pRevenda, categoria, PCodTributacao, pTipoTransacao, uf});
    margem = m.isEmpty() ? 0.0 : m[0].toDouble();
  }
  // Without an NCM the margin by fiscal code is final, because both remaining lookups are keyed by
  // it.
  if (PNCM.trimmed().isEmpty()) return margem;
  const QVariantList n = PrimeiraLinha(
      ds,
      QStringLiteral("select first 1 PCT_MARGEM_LUCRO_NCM, PCT_MARGEM_LUCRO_NCM_PARALELO from FAT_REF_NCM_COD_TRIB "
                     "where EMPRESA = :Empresa and REVENDA = :Revenda and :NCM between NCM_INICIAL and NCM_FINAL and "
                     "TIPO_TRANSACAO = :TipoTransacao and UF = :UF and CATEGORIA = :Categoria and "
                     "COD_TRIBUTACAO_ORI = :CodTributacao"),
      {pEmpresa, pRevenda, NcmNumeroParametrosItem(PNCM), pTipoTransacao, uf, categoria, PCodTributacao});
  if (!n.isEmpty()) {
    // Null and zero both mean "not filled in" and leave the margin found so far. With 30 from the
    // fiscal code and a range row holding 40 and 50, an original item gets 40.
    if (!n[0].isNull() && n[0].toDouble() > 0) margem = n[0].toDouble();
    // This must come after the general NCM percentage, since it overrides it for items not marked
    // "S": the same row with 40 and 50 gives 50. If the second percentage is null or zero, 40
    // stays.
    if (PItemOriginal != u"S" && !n[1].isNull() && n[1].toDouble() > 0) margem = n[1].toDouble();
    // A matching range ends the search even when neither of its percentages was usable; the margin
    // by fiscal code is then returned and the table by state is not read.
    return margem;
  }
  // This table holds single codes, not ranges, so the NCM is matched as trimmed text rather than
  // as the number used above. It depends only on state and code, not on dealership, category or
  // transaction type.
  const QVariantList t =
      PrimeiraLinha(ds,
                    QStringLiteral("select first 1 PCT_MARGEM_LUCRO_NCM from FAT_IMPOSTO_NCM_NBS where UF = :UF and "
                                   "TABELA_NCM_NBS = 0 and CODIGO_NCM_NBS = :NCM"),
                    {uf, PNCM.trimmed()});
  if (!t.isEmpty() && !t[0].isNull() && t[0].toDouble() > 0) margem = t[0].toDouble();
  return margem;
}

// The rate is found by dealership, fiscal operation code and the customer's state, with pUFRevenda
// filling in for a blank delivery state. A missing row and a null rate both come back as 0, so the
// caller cannot tell them from a real zero rate.
double TdmFuncoesGeraisServer::RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente,
                                                const QString& pUFRevenda) {
  // Read through the module's sdsDisponivel.
  TSQLDataSet& ds = *sdsDisponivel;
  const QVariantList c =
      PrimeiraLinha(ds, QStringLiteral("select UF_ENTREGA from FAT_CLIENTE where CLIENTE = :Cliente"), {pCodCliente});
  // An unknown customer ends here with 0; pUFRevenda replaces only a blank state, not a missing
  // customer.
  if (c.isEmpty()) return 0;
  const QString uf = c[0].toString().trimmed().isEmpty() ? pUFRevenda : c[0].toString().trimmed();
  const QVariantList a =
      PrimeiraLinha(ds,
                    QStringLiteral("select first 1 ALIQ_FCP_ST from FAT_CFOP_UF where EMPRESA = :Empresa and REVENDA = "
                                   ":Revenda and CODFISCAL_OPERACAO = :CFOP and UF = :UF"),
                    {pEmpresa, pRevenda, pCodCFO, uf});
  return a.isEmpty() ? 0.0 : a[0].toDouble();
}

// The two bases and the two percentages follow different rules. The bases are reset to 0 before
// the NCM lookup, while the percentages are written only when the row has a value. The caller must
// therefore set the percentages beforehand to what should apply when no reference exists.
void TdmFuncoesGeraisServer::RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString& UF,
                                                        const QString& TipoTransacao, int Cliente, int Tributacao,
                                                        const QString& TipoItem, const QString& UFForaMunicipio,
                                                        const QString& NCM, int PIndicadorPresenca,
                                                        double& PBasePISRefNCM, double& PBaseCOFINSRefNCM,
                                                        double& PPctPisRefNCM, double& PPctCofinsRefNCM) {
  (void)TipoItem;  // takes no part
  const QVariantList rev = PrimeiraLinha(
      QStringLiteral("select USAR_PER_ACRESCIMO_PARTILHA from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
      {Empresa, Revenda});
  // A missing dealership row counts as switched off, and only "S" switches it on.
  const bool partilha = !rev.isEmpty() && rev[0].toString().trimmed() == u"S";
  const QVariantList tt =
      PrimeiraLinha(QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ?"), {TipoTransacao});
  // Only the first letter of the type is kept, for the test against "E" below. An unknown
  // transaction or a blank type counts as "S".
  const QString tipo = tt.isEmpty() || tt[0].toString().trimmed().isEmpty() ? QStringLiteral("S")
                                                                            : tt[0].toString().trimmed().left(1);
  // ENDERECO_MALA chooses the address: 1 takes the delivery state, while another value or null
  // takes the billing state. The margin and FCP-ST lookups above use the delivery state in every
  // case.
  const QVariantList c = PrimeiraLinha(
      QStringLiteral("select case when ENDERECO_MALA = 1 then UF_ENTREGA else UF_COBRANCA end, coalesce(CATEGORIA, 0) "
                     "from FAT_CLIENTE where CLIENTE = ?"),
      {Cliente});
  // This return comes before the outputs are touched, so for an unknown customer all four keep the
  // caller's values.
  if (c.isEmpty()) return;
  QString ufCliente = c[0].toString().trimmed();
  if (ufCliente.isEmpty()) ufCliente = UF;
  // The order of these steps sets the precedence: the customer's own state, then UF if it is
  // blank, then UFForaMunicipio over both when given. The presence rule comes last and can still
  // undo that choice.
  if (!UFForaMunicipio.trimmed().isEmpty()) ufCliente = UFForaMunicipio.trimmed();
  // With UF "SP", customer state "RJ" and the dealership switch on, indicator 1 gives "SP".
  // Indicator 0 gives "SP" for a type other than "E" and "RJ" for "E", and indicator 2 keeps "RJ".
  // With the switch off the result is "RJ" in each case.
  if ((PIndicadorPresenca == 1 || (PIndicadorPresenca == 0 && tipo != u"E")) && UF != ufCliente && partilha)
    ufCliente = UF;
  PBasePISRefNCM = 0;
  PBaseCOFINSRefNCM = 0;
  if (ufCliente.isEmpty() || NCM.trimmed().isEmpty()) return;
  // The question marks are filled by position, so the list must keep the order of the conditions,
  // with the numeric NCM third, between the dealership and the transaction type.
  const QVariantList n = PrimeiraLinha(
      QStringLiteral("select first 1 PCT_BASE_PIS, PCT_BASE_COFINS, PCT_PIS, PCT_COFINS from FAT_REF_NCM_COD_TRIB "
                     "where EMPRESA = ? and REVENDA = ? and ? between NCM_INICIAL and NCM_FINAL and TIPO_TRANSACAO = ? "
                     "and UF = ? and CATEGORIA = ? and COD_TRIBUTACAO_ORI = ?"),
      {Empresa, Revenda, NcmNumeroParametrosItem(NCM), TipoTransacao, ufCliente, c[1].toInt(), Tributacao});
  if (n.isEmpty()) return;
  if (!n[0].isNull()) PBasePISRefNCM = n[0].toDouble();
  if (!n[1].isNull()) PBaseCOFINSRefNCM = n[1].toDouble();
  // A null percentage leaves the caller's value alone, whereas a stored 0 replaces it.
  if (!n[2].isNull()) PPctPisRefNCM = n[2].toDouble();
  if (!n[3].isNull()) PPctCofinsRefNCM = n[3].toDouble();
}

// The calculation itself is in CalculaICMSRetido; this method only adds the session dealership's
// state as the last argument, or an empty one without a session. Many neighbouring arguments are
// of type double, so two swapped by mistake would still compile. Keep the order equal to the
// parameter list when adding one.
void TdmFuncoesGeraisServer::CalculaValorICMSRetido(
    const QString& PPara_ICMS_Retido, double Quantidade, double Valor_IPI, double Pct_Margem_Lucro,
    double Base_ICMS_Retido, double Valor_Total_Item, double Aliquota_ICMS, double Aliq_ICMS_Retido,
    double ICMS_Interestadual, double& BaseF_ICMS_Retido, double& Valor_ICMS_Retido,
    double& Valor_ICMS_Operacao_Propria, double& PValFCP, const QString& PSuframa, double ValorTotalItemICMSNormal,
    double PPctCargaTribMedia, bool PUtilizaSuframaNordeste, const QString& PSomaIPIICMSCalcST,
    double PctBaseICMSRetido, const QString& PUFCliente, double PPctFECP, double PAliqFCPST,
    bool PbFCPCompoeICMSSTDIFAL, const QString& PEhOrgaoPublico, bool PbSomaICMSSTBasePCC,
    double PValICMSComoDesconto, int PNroOS, const QString& PConsumidorFinal) {
  CalculaICMSRetido(PPara_ICMS_Retido, Quantidade, Valor_IPI, Pct_Margem_Lucro, Base_ICMS_Retido, Valor_Total_Item,
                    Aliquota_ICMS, Aliq_ICMS_Retido, ICMS_Interestadual, BaseF_ICMS_Retido, Valor_ICMS_Retido,
                    Valor_ICMS_Operacao_Propria, PValFCP, PSuframa, ValorTotalItemICMSNormal, PPctCargaTribMedia,
                    PUtilizaSuframaNordeste, PSomaIPIICMSCalcST, PctBaseICMSRetido, PUFCliente, PPctFECP, PAliqFCPST,
                    PbFCPCompoeICMSSTDIFAL, PEhOrgaoPublico, PbSomaICMSSTBasePCC, PValICMSComoDesconto, PNroOS,
                    PConsumidorFinal, Aplicacao ? Aplicacao->UFRevenda() : QString());
}

// This variant needs nothing from the session: its arguments go on unchanged, in the same order,
// and the last three are references through which results reach the caller.
void TdmFuncoesGeraisServer::CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                                                      double Valor_Total_Item, double Pct_Margem_Lucro,
                                                      double Aliquota_ICMS_Ret, double& Basef_ICMS_Retido,
                                                      double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria) {
  CalculaICMSRetidoOP(quantidade, Base_ICMS_Operacao_Propria, Valor_Total_Item, Pct_Margem_Lucro, Aliquota_ICMS_Ret,
                      Basef_ICMS_Retido, Valor_ICMS_Retido, Valor_ICMS_Operacao_Propria);
}
