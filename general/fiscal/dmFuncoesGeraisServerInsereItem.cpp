// Part lines added to an invoice being built in memory (the invoice-item packet), each with its
// discount, IPI, ICMS bases, ICMS-ST with the state poverty fund (FCP) and the ICMS-ST of the own
// operation. Only the packet changes; the lookups read the database with bound values.
#include <QVariant>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"

using FuncoesGeraisSQL::PrimeiraLinha;

namespace {

// Two places, halves away from zero.
double R2InsereItem(double v) { return std::copysign(std::floor(std::abs(v) * 100 + 0.5 + 1e-9) / 100, v); }

// The dataset must be in insert state, between Append and Post. A column that may be absent from
// the packet has to be tested with FindField first, since FieldByName raises on a missing one.
void PoeInsereItem(TClientDataSet& cds, const char* campo, const QVariant& v) {
  cds.FieldByName(QLatin1String(campo))->SetValue(v);
}

}  // namespace

// Appends one line to the open dataset. The part and its tax code are resolved first, then price,
// discount and IPI are written, and the ICMS-ST comes last because it needs the line total and the
// IPI value. Tax columns are set to zero before their step, so a step that does not apply leaves
// zeros. The discount is per unit, while the freight is for the whole line.
void TdmFuncoesGeraisServer::InsereItemSelecao(TClientDataSet& cds, int Ordem, int itemestoque, double quantidade,
                                               double valor, double desconto, double pctdesconto, double val_frete,
                                               const QString& pOrdemCompraCliente, const QString& pCodItemPedidoCompra,
                                               const TTributosInsereItem& t) {
  // Aplicacao and dmGeralServer are used without a null test, so both must exist before a line is
  // inserted.
  TAplicacao& apl = *Aplicacao;
  // The session's company and dealership drive the part, tax and CFOP lookups; the CEmpresa and
  // CRevenda passed in t serve only the available-stock query further down.
  const int empresa = apl.Empresa(), revenda = apl.Revenda(), cliente = apl.Codigo_do_Cliente();
  // 1. Person kind and total indicator.
  const QString pessoa = t.pFisjur.left(1);
  // pFisjur can carry two facts: its first character is the person kind and its third the total
  // indicator. "F-0" gives "F" and 0, while a lone "J" keeps the indicator at 1.
  int indTot = 1;
  if (t.pFisjur.size() >= 2) {
    const QString d = t.pFisjur.mid(2, 1);
    if (d.size() != 1 || !d.at(0).isDigit())
      throw EConvertError(QStringLiteral("'%1' não é um indicador de total válido").arg(d));
    indTot = d.toInt();
  }
  // 2. The part.
  const QVariantList p = PrimeiraLinha(
      QStringLiteral("select PIE.ITEM_ESTOQUE_PUB, PIE.ALIQUOTA_IPI, PIE.IPI_VENDA, PIE.PRECO_PUBLICO_ATUAL, "
                     "PIE.CODIGO_TRIBUTACAO_S, PIE.CODIGO_TRIBUTACAO_BONIF, PIE.DES_ITEM_ESTOQUE, PIE.CATEGORIA, "
                     "PIE.LOTE_ECONOMICO, PIE.FORNECEDOR, PIE.POSICAO_FISCAL, PIE.ITEM_DE_FABRICA, PIE.PCT_PIS_IMPORTA, "
                     "PIR.BASE_ICMS_RETIDO, PIR.QTD_CONTABIL, PIR.VAL_ESTOQUE_SEM_ICMSRET, PIR.PCT_MARGEM_LUCRO, "
                     "PIR.QTD_PERTENCE_TERCEIROS, PC.PCT_MARGEM_LUCRO, PIR.LOCACAO_ZONA, PIR.LOCACAO_RUA, "
                     "PIR.LOCACAO_ESTANTE, PIR.LOCACAO_PRATELEIRA, PIR.LOCACAO_NUMERO "
                     "from PEC_ITEM_ESTOQUE PIE left join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = PIE.EMPRESA "
                     "and PIR.REVENDA = ? and PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE "
                     "left join PEC_CATEGORIA PC on PC.EMPRESA = PIE.EMPRESA and PC.CATEGORIA = PIE.CATEGORIA "
                     "where PIE.EMPRESA = ? and PIE.ITEM_ESTOQUE = ?"),
      {revenda, empresa, itemestoque});
  // These readers use the column's position in the select above, so adding or moving a column
  // there shifts every index after it. A part that is not found, or has no row for the dealership,
  // reads as null and becomes 0 or empty text instead of an error.
  const auto v = [&p](int i) { return p.isEmpty() ? QVariant() : p.value(i); };
  const auto n = [&v](int i) { return v(i).toDouble(); };
  const auto s = [&v](int i) { return v(i).isNull() ? QString() : v(i).toString().trimmed(); };
  const double qtdContabil = n(14);
  // The stock figures are totals, so they are divided by the book quantity: a base of 250.00 over
  // 20 pieces gives 12.50 per piece. A zero or negative total or quantity gives 0, which also
  // avoids the division.
  const double baseRetidoEstoqueUnit = n(13) > 0 && qtdContabil > 0 ? R2InsereItem(n(13) / qtdContabil) : 0;
  const double custoUnit = n(15) > 0 && qtdContabil > 0 ? R2InsereItem(n(15) / qtdContabil) : 0;
  // "V" takes the part's own margin at the dealership, anything else the margin of its category.
  // This is a first value: it may be cleared or replaced below.
  double margem = t.Para_ICMS_Retido == u"V" ? n(16) : n(18);
  const double precoPublico = n(3), aliqIpi = n(1);
  const QString categoria = s(7), ncm = s(10);
  // 3. Tax code.
  int codigoProprio = v(4).toInt();
  const int codigoBonif = v(5).toInt();
  // A line that does not count in the invoice total uses the bonus tax code when the part has one.
  // The swap comes before the code is resolved, so the resolution and the CFOP lookup both start
  // from the bonus code.
  if (indTot == 0 && codigoBonif > 0) codigoProprio = codigoBonif;
  const int codigo = dmGeralServer->RetornaCodTributacao(empresa, revenda, t.TipoTransacao, codigoProprio, cliente, ncm, 0);
  const int codigoConsulta = codigoProprio;  // the new CFOP reference by the part's own code
  // 4. The tax code's register.
  const QVariantList ct = PrimeiraLinha(
      QStringLiteral("select SUBSTITUICAO, BASE_ICM, BASE_ICMS_NORMAL, PCT_BASE_ICMS_RETIDO from GER_CODIGO_TRIBUTACAO "
                     "where EMPRESA = ? and CODIGO_TRIBUTACAO = ?"),
      {empresa, codigo});
  const QString substituicao = ct.value(0).toString().trimmed();
  const double baseIcm = ct.value(1).toDouble(), baseIcmsNormalCT = ct.value(2).toDouble();
  const double pctBaseRetido = ct.value(3).toDouble();
  // The separate normal base applies only when pEnquadradoSimples is set and the tax code's value
  // is not 0; otherwise both bases are the same percentage.
  const double baseIcmsNormal = t.pEnquadradoSimples && baseIcmsNormalCT != 0 ? baseIcmsNormalCT : baseIcm;
  // Without substitution the margin is cleared, which also rules out the own-operation
  // calculation, since that one needs a positive margin.
  if (substituicao != u"S") margem = 0;
  // 5. Location.
  QStringList locacao;
  // Empty parts are kept, so the five positions stay separated: a part without a location gives
  // four spaces.
  for (int i = 19; i <= 23; ++i) locacao << s(i);
  // 6. The line.
  cds.Append();
  PoeInsereItem(cds, "ORDEM", Ordem);
  PoeInsereItem(cds, "ITEM_ESTOQUE", itemestoque);
  PoeInsereItem(cds, "ITEM_ESTOQUE_PUB", s(0));
  // Padded on the left with zeros to 14 characters, so "AB123" becomes "000000000AB123"; a longer
  // code is cut to its first 14.
  PoeInsereItem(cds, "ITEM_ESTOQUE_PUB_PAF", s(0).rightJustified(14, QLatin1Char('0'), true));
  PoeInsereItem(cds, "DES_ITEM_ESTOQUE", s(6));
  PoeInsereItem(cds, "LOTE_ECONOMICO", n(8));
  PoeInsereItem(cds, "FORNECEDOR", v(9).toInt());
  PoeInsereItem(cds, "LOCACAO", locacao.join(QLatin1Char(' ')));
  PoeInsereItem(cds, "QUANTIDADE", quantidade);
  PoeInsereItem(cds, "VALOR", valor);
  PoeInsereItem(cds, "VAL_UNITARIO_4CASAS", valor);
  PoeInsereItem(cds, "PCT_MARGEM_LUCRO", margem);
  PoeInsereItem(cds, "PCT_PIS_IMPORTA", n(12));
  bool ncmOk = false;
  const qlonglong ncmNum = ncm.toLongLong(&ncmOk);
  // The column takes a number: a fiscal position that is empty or contains other characters is
  // stored as 0, and leading zeros are lost. The lookups keep using the text.
  PoeInsereItem(cds, "POSICAO_FISCAL", ncmOk ? ncmNum : 0);
  PoeInsereItem(cds, "PCT_BASE_ICMS_RETIDO", pctBaseRetido);
  PoeInsereItem(cds, "QTDE_DISPONIVEL",
                dmGeralServer->MovimentaItem(dmConexao ? dmConexao->SQLConnection : nullptr, t.CEmpresa, t.CRevenda,
                                             itemestoque, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0,
                                             true));
  PoeInsereItem(cds, "QTD_PERTENCE_TERCEIROS", n(17));
  // The column is optional in the packet. For a bonus line the part's bonus code is stored as it
  // stands, not the code resolved from it.
  if (cds.FindField(QStringLiteral("CODIGO_TRIBUTACAO_S")))
    PoeInsereItem(cds, "CODIGO_TRIBUTACAO_S", indTot == 0 && codigoBonif > 0 ? codigoBonif : codigo);
  // 7. Discount.
  const double descontoUnit = std::abs(desconto);
  // With a price of 100, a unit discount of 10 and quantity 3, the net unit price is 90 and the
  // line total 270. The total is not rounded here.
  const double liquidoUnit = valor - descontoUnit;
  const double valorTotal = liquidoUnit * quantidade;
  PoeInsereItem(cds, "VALOR_DESCONTO", descontoUnit);
  PoeInsereItem(cds, "VALOR_TOTAL", valorTotal);
  // Without a discount the percentage is stored as received. With one, it is kept only if the
  // part's public price exceeds the net price by more than 0.001: at net 90, a public price of 100
  // keeps it and one of 80 stores 0.
  if (desconto < 0.001)
    PoeInsereItem(cds, "PCT_DESCONTO", pctdesconto);
  else
    PoeInsereItem(cds, "PCT_DESCONTO",
                  RetornaPrecoPublico(t.pValorizacao, t.pUsaPrecoMarkUp, itemestoque) > liquidoUnit + 0.001 ? pctdesconto
                                                                                                             : 0.0);
  // 8. IPI.
  double valorIpi = 0;
  // Zeros go in first, so a line outside both branches below shows no IPI.
  PoeInsereItem(cds, "ALIQUOTA_IPI", 0.0);
  PoeInsereItem(cds, "VALOR_IPI", 0.0);
  PoeInsereItem(cds, "BASE_IPI", 0.0);
  if (apl.Tributa_IPI_Pecas()) {
    // Subtype "D" shows base and rate but no amount: VALOR_IPI and valorIpi stay 0, so no IPI
    // enters the ICMS-ST later.
    if (t.SubTipoTransacao == u"D") {
      PoeInsereItem(cds, "BASE_IPI", liquidoUnit);
      PoeInsereItem(cds, "ALIQUOTA_IPI", aliqIpi);
    } else if (s(2) == u"S" && t.pIpiVendaTransacao == u"S" &&
               !EnquadramentoIPI(empresa, revenda, t.TipoTransacao, codigo, cliente) && indTot == 1) {
      // Subtype "T" is taxed on the line's price or on the public price, depending on
      // pCalculaIPIValorizacao; the others are taxed on the net unit price.
      const double baseUnit = t.SubTipoTransacao == u"T" ? (t.pCalculaIPIValorizacao ? valor : precoPublico) : liquidoUnit;
      // Freight joins the base once per line: 90 x 3 + 30 gives 300, and at 10 % the IPI is 30.00.
      valorIpi = R2InsereItem((baseUnit * quantidade + val_frete) * aliqIpi / 100);
      PoeInsereItem(cds, "ALIQUOTA_IPI", aliqIpi);
      PoeInsereItem(cds, "VALOR_IPI", valorIpi);
      PoeInsereItem(cds, "BASE_IPI", baseUnit + val_frete);
    }
  }
  // 9. Reset of the ICMS-ST columns.
  for (const char* c : {"BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS",
                        "ICMS_RETIDO", "ICMS_INTERESTADUAL", "BASE_ICMS_OPERACAO_PROPRIA", "VAL_ICMS_OPER_PROPRIA",
                        "VAL_BCFCP_ST", "VAL_FCP_ST", "ALIQ_ICMS_COMB_POBRE", "VAL_ICMS_COMB_POBREZA", "VAL_BC_FCP"})
    PoeInsereItem(cds, c, 0.0);
  PoeInsereItem(cds, "CATEGORIA_PECAS_ST", QString());
  // These two columns hold percentages from the tax code, not amounts.
  PoeInsereItem(cds, "BASE_ICMS", baseIcm);
  PoeInsereItem(cds, "BASE_ICMS_NORMAL", baseIcmsNormal);
  // Both order references are written only if the packet has the column and the text is not empty;
  // otherwise the column is left as Append made it.
  if (cds.FindField(QStringLiteral("ORDEM_COMPRA_CLIENTE")) && !pOrdemCompraCliente.isEmpty())
    PoeInsereItem(cds, "ORDEM_COMPRA_CLIENTE", pOrdemCompraCliente);
  if (cds.FindField(QStringLiteral("COD_ITEM_PEDIDO_COMPRA")) && !pCodItemPedidoCompra.isEmpty())
    PoeInsereItem(cds, "COD_ITEM_PEDIDO_COMPRA", pCodItemPedidoCompra);
  PoeInsereItem(cds, "INDTOT", indTot);
  // 10. Whether the ICMS-ST is considered.
  bool categoriaPermitida = t.Categoria_Pecas_ST.isEmpty() || t.Categoria_Pecas_ST == categoria;
  // Fixed here from the first margin and the unit cost; the margin search below does not change
  // this decision.
  const bool operacaoPropria = t.CalculaICMRetVendaDE == u"S" && margem > 0 && custoUnit > 0;
  if (operacaoPropria) categoriaPermitida = false;
  // The CFOP is looked up with the part's own code rather than the resolved one. An answer of -1
  // means none was found, and the line then keeps its zeroed ICMS-ST columns.
  const int cfop = dmGeralServer->RetornaCFO(empresa, revenda, apl.UFRevenda(), t.TipoTransacao, cliente, codigoConsulta,
                                             QStringLiteral("P"), QString(), ncm, t.PIndicadorPresenca, 0);
  // With a CFOP, one of three reasons is enough: the own operation applies; a Para_ICMS_Retido
  // other than "N" is given and the category matches or is not restricted; or the customer is in
  // MT with person kind "F" and a transaction type.
  const bool considera =
      cfop != -1 && (operacaoPropria ||
                     (!t.Para_ICMS_Retido.isEmpty() && t.Para_ICMS_Retido != u"N" && categoriaPermitida) ||
                     (t.pUFCliente == u"MT" && pessoa == u"F" && !t.TipoTransacao.isEmpty()));
  if (considera) {
    // 11. The fiscal operation and the margin.
    const QVariantList fco = PrimeiraLinha(
        QStringLiteral("select SOMA_ICMS_RETIDO_NOTA, SOMA_ICMS_RETIDO_NOTA_DE, ALIQUOTA_ICMS, ICMS_RETIDO, "
                       "SOMA_ICMS_RETIDO_NOTA_PF, CALCULAR_ICMS_ST_BRUTO, PCT_FECOP from FAT_CODFISCAL_OPERACAO "
                       "where EMPRESA = ? and REVENDA = ? and CODFISCAL_OPERACAO = ?"),
        {empresa, revenda, cfop});
    const auto fs = [&fco](int i) { return fco.value(i).toString().trimmed(); };
    const double aliqIcms = fco.value(2).toDouble(), icmsRetido = fco.value(3).toDouble();
    const double pctFecop = fco.value(6).toDouble();
    // The searched margin replaces the first one only when positive. It can also supply a margin
    // after the missing substitution has cleared it to 0.
    if (t.Para_ICMS_Retido == u"V") {
      const double m = BuscaPercMargemLucro(empresa, revenda, cliente, codigoConsulta, t.TipoTransacao, apl.UFRevenda(),
                                            ncm, s(11));
      if (m > 0) margem = m;
    }
    PoeInsereItem(cds, "PCT_MARGEM_LUCRO", margem);
    PoeInsereItem(cds, "CALCULAR_ICMS_ST_BRUTO", fs(5));
    // An own operation whose CFOP has no ICMS_RETIDO does not stop here: it goes on to the regular
    // branch if one of the three sum flags is "S".
    if (operacaoPropria && icmsRetido > 0) {
      // 12. The own operation's ICMS-ST.
      double base = 0, retido = 0, proprio = 0;
      // base, retido and proprio are filled by the call. It receives the unit cost but the total
      // of the whole line.
      CalculaValorICMSRetidoOP(quantidade, custoUnit, valorTotal, margem, icmsRetido, base, retido, proprio);
      // A negative result means nothing is retained, so the margin written just above is cleared
      // along with the amounts. A result of exactly 0 is still stored with its base and margin.
      if (retido < 0) {
        for (const char* c : {"VAL_ICMS_OPER_PROPRIA", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ICMS_RETIDO",
                              "PCT_MARGEM_LUCRO"})
          PoeInsereItem(cds, c, 0.0);
      } else {
        PoeInsereItem(cds, "BASE_ICMS_OPERACAO_PROPRIA", custoUnit);
        PoeInsereItem(cds, "VAL_ICMS_OPER_PROPRIA", proprio);
        PoeInsereItem(cds, "VALOR_ICMS_RETIDO", retido);
        PoeInsereItem(cds, "BASE_ICMS_RETIDO", base);
        PoeInsereItem(cds, "ICMS_RETIDO", icmsRetido);
        PoeInsereItem(cds, "PCT_MARGEM_LUCRO", margem);
      }
    } else if (fs(0) == u"S" || fs(1) == u"S" || fs(4) == u"S") {
      // 13. The regular ICMS-ST.
      const double valorDesconto = descontoUnit;
      // baseSt covers the line: it decides whether the calculation runs and is the provisional
      // BASE_ICMS_RETIDO. baseStUnit is what the calculation receives.
      double baseSt = 0, baseStUnit = 0;
      // "B" starts from the base already retained on the stock: at 12.50 per piece and quantity 4,
      // baseSt is 50.00 and baseStUnit 12.50. The other kinds start from the public price, and "V"
      // adds the IPI.
      if (t.Para_ICMS_Retido == u"B") {
        baseSt = baseRetidoEstoqueUnit * quantidade;
        baseStUnit = baseRetidoEstoqueUnit;
      } else if (t.Para_ICMS_Retido == u"V") {
        baseSt = valorIpi + precoPublico * quantidade - valorDesconto;
        baseStUnit = valorIpi + precoPublico - valorDesconto;
      } else {
        baseSt = precoPublico * quantidade;
        baseStUnit = precoPublico - valorDesconto;
      }
      // Both bases are provisional: a positive result replaces the first, and without one the
      // reset below clears both.
      PoeInsereItem(cds, "BASE_ICMS_RETIDO", baseSt);
      PoeInsereItem(cds, "BASE_ICMS_RETIDO_UNITARIO", baseStUnit);
      bool temRetido = false;
      if (baseSt > 0) {
        const double bruto = fs(5) == u"S" ? valorTotal + valorDesconto : valorTotal;
        // The tax code's retained-base percentage wins over BASE_ICM when positive. For 270
        // without the gross option, 50 % gives 135; with it at 0 and BASE_ICM at 100, the value
        // stays 270.
        const double valorItem = pctBaseRetido > 0 ? bruto * pctBaseRetido / 100 : bruto * baseIcm / 100;
        // The own ICMS value starts from the net total even when the gross option is on: 270 with
        // a normal base of 60 % gives 162.
        const double valorProprio =
            baseIcmsNormal > 0 ? valorTotal * baseIcmsNormal / 100 : valorTotal * baseIcm / 100;
        // This is a member, not a local, so it is set again for each line that gets here; the
        // empty text keeps an earlier line's state from carrying over. It names the customer's
        // state only when pCalculaComDifal is set and the margin is practically 0.
        sPvUFClienteAux = t.pCalculaComDifal && std::abs(margem) < 0.001 ? t.pUFCliente : QString();
        const double aliqFcpSt = RetornaAliqFCPST(empresa, revenda, cfop, cliente, apl.UFRevenda());
        const bool fcpDifal = RetornaFCPCompoeICMSSTDIFAL(t.pUFCliente);
        double base = 0, retido = 0, proprio = 0, fcp = 0;
        CalculaValorICMSRetido(t.Para_ICMS_Retido, quantidade, valorIpi, margem, baseStUnit, valorItem, aliqIcms,
                               icmsRetido, t.ICMS_InterEstadual, base, retido, proprio, fcp, t.pSuframa, valorProprio,
                               t.pPctCargaTribMedia, false, t.pSomaIPIICMSCalcST, pctBaseRetido, sPvUFClienteAux,
                               pctFecop, aliqFcpSt, fcpDifal, QStringLiteral("N"), false, 0, 0, QStringLiteral("S"));
        // Only a positive retained value is written. BASE_ICMS_RETIDO_UNITARIO keeps the starting
        // unit base, while BASE_ICMS_RETIDO becomes the one the calculation returned.
        if (retido > 0) {
          temRetido = true;
          PoeInsereItem(cds, "BASE_ICMS_RETIDO", base);
          PoeInsereItem(cds, "VALOR_ICMS_RETIDO", retido);
          PoeInsereItem(cds, "ALIQUOTA_ICMS", aliqIcms);
          PoeInsereItem(cds, "ICMS_RETIDO", icmsRetido);
          PoeInsereItem(cds, "ICMS_INTERESTADUAL", t.ICMS_InterEstadual);
          PoeInsereItem(cds, "CATEGORIA_PECAS_ST", categoria);
          PoeInsereItem(cds, "ALIQ_ICMS_COMB_POBRE", pctFecop);
          PoeInsereItem(cds, "VAL_ICMS_COMB_POBREZA", fcp);
          // The poverty-fund base is the same as the ICMS-ST base and is shown only when there is
          // a fund value, so a base never stands beside a zero amount.
          if (fcp > 0) PoeInsereItem(cds, "VAL_BC_FCP", base);
        }
      }
      // Reached when the base was not positive or nothing was retained. It undoes the provisional
      // bases, so the line does not show a base without tax; the margin and the gross flag stay as
      // written.
      if (!temRetido) {
        for (const char* c : {"BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS",
                              "ICMS_RETIDO", "ICMS_INTERESTADUAL", "ALIQ_ICMS_COMB_POBRE", "VAL_ICMS_COMB_POBREZA",
                              "VAL_BC_FCP"})
          PoeInsereItem(cds, c, 0.0);
        PoeInsereItem(cds, "CATEGORIA_PECAS_ST", QString());
      }
    }
  }
  // Until this call the line is only pending in the dataset; the callers read the packet back
  // afterwards.
  cds.Post();
}

// Adds a single line to the caller's packet: it loads the packet into a local dataset, appends
// there and hands the result back.
void TdmFuncoesGeraisServer::InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor, double desconto,
                                          double pctdesconto, double val_frete, TDataPacket& pcdsSelecao,
                                          const QString& Para_ICMS_Retido, const QString& TipoTransacao,
                                          bool pEnquadradoSimples, int CEmpresa, int CRevenda,
                                          const QString& pValorizacao, const QString& SubTipoTransacao,
                                          const QString& pIpiVendaTransacao, const QString& Categoria_Pecas_ST,
                                          const QString& CalculaICMRetVendaDE, const QString& pUFCliente,
                                          const QString& pFisjur, const QString& pSuframa,
                                          const QString& pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp,
                                          bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
                                          double pPctCargaTribMedia, const QString& pOrdemCompraCliente,
                                          const QString& pCodItemPedidoCompra, int PIndicadorPresenca,
                                          bool pCalculaComDifal) {
  // Filled by position, so the order must follow the declaration of TTributosInsereItem. Many
  // neighbours are texts, and two swapped ones would still compile. The same list is built in
  // InsereSelecao and has to change with it.
  const TTributosInsereItem t{Para_ICMS_Retido,   TipoTransacao,          pEnquadradoSimples, CEmpresa,
                              CRevenda,           pValorizacao,           SubTipoTransacao,   pIpiVendaTransacao,
                              Categoria_Pecas_ST, CalculaICMRetVendaDE,   pUFCliente,         pFisjur,
                              pSuframa,           pSomaIPIICMSCalcST,     pUsaPrecoMarkUp,    pCalculaIPIValorizacao,
                              ICMS_InterEstadual, pPctCargaTribMedia,     PIndicadorPresenca, pCalculaComDifal};
  TClientDataSet cds;
  cds.SetData(pcdsSelecao);
  cds.Open();
  InsereItemSelecao(cds, Ordem, itemestoque, quantidade, valor, desconto, pctdesconto, val_frete, pOrdemCompraCliente,
                    pCodItemPedidoCompra, t);
  // The packet is replaced only here, so a failure while inserting leaves the caller's packet as
  // it was.
  pcdsSelecao = cds.Data();
}

// Turns each selected row into an invoice line. The caller names the source columns, so different
// selection packets can be used; an empty name for order, quantity, price or discount means the
// value is not supplied, while the part code column is required.
void TdmFuncoesGeraisServer::InsereSelecao(
    TDataPacket& pcdsSelecao, const TDataPacket& pcdsSelecionado, const QString& Para_ICMS_Retido,
    const QString& TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString& pValorizacao,
    const QString& SubTipoTransacao, const QString& pIpiVendaTransacao, const QString& Categoria_Pecas_ST,
    const QString& CalculaICMRetVendaDE, const QString& pUFCliente, const QString& pFisjur, const QString& pSuframa,
    const QString& pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
    double pPctCargaTribMedia, const QString& pCampoOrdem, const QString& pCampoCodigo,
    const QString& pCampoQuantidade, const QString& pCampoPreco, const QString& pCampoDesconto,
    const QString& pCampoPreco4Casas, const QString& pCampoPerDesconto, int PIndicadorPresenca,
    bool pCalculaComDifal) {
  const TTributosInsereItem t{Para_ICMS_Retido,   TipoTransacao,          pEnquadradoSimples, CEmpresa,
                              CRevenda,           pValorizacao,           SubTipoTransacao,   pIpiVendaTransacao,
                              Categoria_Pecas_ST, CalculaICMRetVendaDE,   pUFCliente,         pFisjur,
                              pSuframa,           pSomaIPIICMSCalcST,     pUsaPrecoMarkUp,    pCalculaIPIValorizacao,
                              ICMS_InterEstadual, pPctCargaTribMedia,     PIndicadorPresenca, pCalculaComDifal};
  TClientDataSet cds, sel;
  cds.SetData(pcdsSelecao);
  cds.Open();
  sel.SetData(pcdsSelecionado);
  sel.Open();
  const TAplicacao& apl = *Aplicacao;
  // The four-place price column is read only when the last menu called is 81000 and either the
  // brand type is "P" or the four-decimals switch is on. The caller must then name that column as
  // well.
  const bool quatroCasas = (apl.TipoMarca() == u"P" || bPvUtiliza4DecimaisPecas) && apl.UltimoMenuChamado() == 81000;
  const auto preco = [&]() {
    return sel.FieldByName(quatroCasas ? pCampoPreco4Casas : pCampoPreco)->AsFloat();
  };
  for (sel.First(); !sel.Eof(); sel.Next()) {
    // The two order references and the freight are optional in the selection: an absent column
    // gives empty text or 0 instead of an error.
    const QString oc = sel.FindField(QStringLiteral("ORDEM_COMPRA_CLIENTE"))
                           ? sel.FieldByName(QStringLiteral("ORDEM_COMPRA_CLIENTE"))->AsString()
                           : QString();
    const QString ocItem = sel.FindField(QStringLiteral("COD_ITEM_PEDIDO_COMPRA"))
                               ? sel.FieldByName(QStringLiteral("COD_ITEM_PEDIDO_COMPRA"))->AsString()
                               : QString();
    const double frete =
        sel.FindField(QStringLiteral("VAL_FRETE")) ? sel.FieldByName(QStringLiteral("VAL_FRETE"))->AsFloat() : 0;
    const int ordem = pCampoOrdem.isEmpty() ? 0 : sel.FieldByName(pCampoOrdem)->AsInteger();
    const int codigo = sel.FieldByName(pCampoCodigo)->AsInteger();
    // Defaults for columns the caller did not name. The tests are nested: without a quantity
    // column neither price nor discount is read, and the line goes in with quantity 1 and price 0.
    double quantidade = 1, valor = 0, desconto = 0, pct = 0;
    if (!pCampoQuantidade.isEmpty()) {
      quantidade = sel.FieldByName(pCampoQuantidade)->AsFloat();
      if (!pCampoPreco.isEmpty()) {
        valor = preco();
        if (!pCampoDesconto.isEmpty()) {
          const double d = sel.FieldByName(pCampoDesconto)->AsFloat();
          // The selection holds the discount of the whole row, but the insertion expects it per
          // unit: 30 over 3 pieces gives 10. Amounts up to half a cent count as none, and a zero
          // quantity gives 0 instead of dividing.
          desconto = std::abs(d) > 0.005 && quantidade != 0 ? d / quantidade : 0;
          // Read whenever a discount column is named, even if the discount is 0, so the percentage
          // column must be named with it.
          pct = sel.FieldByName(pCampoPerDesconto)->AsFloat();
        }
      }
    }
    InsereItemSelecao(cds, ordem, codigo, quantidade, valor, desconto, pct, frete, oc, ocItem, t);
  }
  // Assigned after the last row, so the selection goes in as a whole: an error on one row leaves
  // the caller's packet without the earlier rows too.
  pcdsSelecao = cds.Data();
}
