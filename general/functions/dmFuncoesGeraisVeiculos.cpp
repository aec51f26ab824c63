// Vehicle inventory SQL: the dealership's own vehicles as registered now or as they stood on an
// inventory date by their invoice movements (MontaSQL), the vehicles held for or by third parties
// on that date (MontaSQLQtdVeicTerceiros), and the cost and profit column expressions of the
// vehicle sales reports. The builders only return text; every value a caller passes is checked
// (numbers, quoted literals) before it is placed in it, and dates are the session's literals.
#include <QRegularExpression>

#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "util/CustoVeiculoSQL.h"
#include "util/MontaSQL.h"
#include "util/QelUtils.h"

namespace {

using CustoVeiculoSQL::AjustesAte;
using CustoVeiculoSQL::ChaveNota;
using CustoVeiculoSQL::CustoMovimento;

// Assembles SELECT texts for the vehicle inventory and column expressions for the sales reports,
// in the dialect of the session's database. MontaSQL checks the lists, fills shared members with
// fragments for ordering, type and cost, and joins them into the movement or the register form.
// MontaSQLQtdVeicTerceiros reuses those members, so it is meant to follow a MontaSQL call made
// with the options of the same report, and it changes some of them itself. The cost and profit
// methods at the end hold no state and differ in the column they sum and the formula lines they
// take.
QString Banco() { return Aplicacao ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE"); }

// A caller's list for an IN condition: numbers or quoted literals separated by commas.
QString ListaSQL(const QString& lista) {
  QStringList itens;
  QString atual;
  bool aspas = false;
  for (QChar c : lista) {
    // Commas inside quotes do not split: 'A,B',3 gives two items. A doubled quote inside a literal
    // flips the flag twice and so leaves it as it was.
    if (c == QLatin1Char('\'')) aspas = !aspas;
    if (c == QLatin1Char(',') && !aspas) {
      itens << atual;
      atual.clear();
    } else {
      atual += c;
    }
  }
  // The last item has no comma after it and is added here. An empty list therefore still gives one
  // empty item, which is why callers test for blank lists beforehand.
  itens << atual;
  QStringList r;
  for (const QString& i : itens) r << ValidaValorSQL(i.trimmed());
  return r.join(QLatin1Char(','));
}

// A list of dealership numbers.
QString ListaNumeros(const QString& lista) {
  QStringList r;
  // Splitting an empty text gives one empty piece, which is not a number, so an empty list is
  // refused and no query is built without a dealership.
  for (const QString& i : lista.split(QLatin1Char(','))) {
    bool ok = false;
    const int n = i.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' não é uma lista de revendas válida").arg(lista));
    // Writes the parsed number, not the caller's text: " 1, 02" becomes "1,2".
    r << QString::number(n);
  }
  return r.join(QLatin1Char(','));
}

// Text of a number padded with zeros to ten digits, so that text order is number order.
QString Pad(const QString& expr) {
  // SQL Server gets the zeros by concatenation and RIGHT, the others by a format or LPAD. In DB2
  // the text from CHAR carries trailing blanks, hence the TRIM before padding.
  const QString b = Banco();
  if (b == QLatin1String("ORACLE")) return QStringLiteral("TO_CHAR(%1,'FM0000000000')").arg(expr);
  if (b == QLatin1String("SQLSERVER"))
    return QStringLiteral("RIGHT('0000000000' + CAST(%1 AS VARCHAR(10)), 10)").arg(expr);
  if (b == QLatin1String("DB2")) return QStringLiteral("LPAD(TRIM(CHAR(%1)),10,'0')").arg(expr);
  return QStringLiteral("LPAD(CAST(%1 AS VARCHAR(10)),10,'0')").arg(expr);
}

// Writes the date with the year first and without the time, so that comparing texts compares
// dates. It forms the first part of the keys whose maximum picks the latest movement.
QString TextoData(const QString& coluna) {
  const QString b = Banco();
  if (b == QLatin1String("ORACLE") || b == QLatin1String("DB2"))
    return QStringLiteral("TO_CHAR(%1,'YYYY/MM/DD')").arg(coluna);
  if (b == QLatin1String("SQLSERVER")) return QStringLiteral("convert(varchar, %1, 111)").arg(coluna);
  return QStringLiteral("CAST(%1 AS DATE)").arg(coluna);
}

// SQL Server joins texts with "+", the other databases with "||".
QString Concat(const QStringList& partes) {
  return partes.join(Banco() == QLatin1String("SQLSERVER") ? QStringLiteral(" + ") : QStringLiteral(" || "));
}

// The vehicle's entry invoice (its key on VV) joined to alias a.
QString NotaEntrada(const QString& a) {
  // The six columns together are the invoice key, and the query that receives this text must have
  // VV in scope.
  return QStringLiteral(
             "%1.EMPRESA = VV.EMPRESA_NFENTRADA and %1.REVENDA = VV.REVENDA_NFENTRADA and %1.NUMERO_NOTA_FISCAL = "
             "VV.NUMERO_NOTA_NFENTRADA and %1.SERIE_NOTA_FISCAL = VV.SERIE_NOTA_NFENTRADA and %1.TIPO_TRANSACAO = "
             "VV.TIPO_TRANSACAO_NFENTRADA and %1.CONTADOR = VV.CONTADOR_NFENTRADA")
      .arg(a);
}

// The grouped queries ask for max, because the subquery is not in their GROUP BY; the register
// form has no grouping and takes it bare. The text carries its own column alias, so it can only
// stand in a select list.
QString CfopEntrada(bool max) {
  const QString s = QStringLiteral(
                        "(select max(MVE.CODFISCAL_OPERACAO) from FAT_MOVIMENTO_VEICULO MVE where %1 and MVE.VEICULO = "
                        "VV.VEICULO)")
                        .arg(NotaEntrada(QStringLiteral("MVE")));
  return (max ? QStringLiteral("max(%1)").arg(s) : s) + QStringLiteral(" as CFOP_ENTRADA");
}

QString Filtro(const QString& campo, const QString& valores, int porGrupo) {
  QString r;
  // MontaFiltroIn writes the condition into r. Callers skip this for a blank list and join the
  // result to other conditions with "and".
  MontaFiltroIn(campo, valores, porGrupo, r, true);
  return r.trimmed();
}

}  // namespace

// Gives an expression to subtract from the cost. It reads the flag that MontaSQL stores, so the
// flag must be set before the call.
QString TdmFuncoesGerais::DesconsideraServicos(const QString& pEmpresa, const QString& pRevenda_Origem,
                                               const QString& pChassi) {
  // A literal zero lets the callers subtract the result without a separate case.
  if (!bPvDesconsideraServicos) return QStringLiteral("0");
  // The three arguments are column references of the builder's query, numbers or quoted
  // literals; anything else is refused (ValidaTermoSQL). The internal services of the chassis's
  // service orders (requested, not cancelled) dated on or after its latest entry: by the order's
  // issue date when the dealership counts the inventory by issue ('E'), by its closing date when
  // by closing ('N').
  return QStringLiteral(
             "coalesce((select cast(sum(SOS.VAL_SERVICO * SOS.QUANTIDADE) as numeric(12,2)) "
             "from OFI_ATENDIMENTO ATD "
             "join OFI_ORDEM_SERVICO OSV on OSV.EMPRESA = ATD.EMPRESA and OSV.REVENDA = ATD.REVENDA and "
             "OSV.CONTATO = ATD.CONTATO "
             "join OFI_SERVICO_OS SOS on SOS.EMPRESA = OSV.EMPRESA and SOS.REVENDA = OSV.REVENDA and "
             "SOS.NRO_OS = OSV.NRO_OS "
             "join OFI_TIPO_SERVICO OTS on OTS.EMPRESA = SOS.EMPRESA and OTS.REVENDA = SOS.REVENDA and "
             "OTS.TIPO_SERVICO = SOS.TIPO_SERVICO "
             "where ATD.EMPRESA = %1 and ATD.REVENDA = %2 and ATD.CHASSI = %3 and OTS.TIPO_SERVICO_OS = 'I' "
             "and SOS.SITUACAO = 'N' and SOS.TIPO_REQUISICAO = 1 "
             "and (case (select VPS.DTA_INVENTARIO_VEICULO from VEI_PARAMETRO VPS where VPS.EMPRESA = %1 and "
             "VPS.REVENDA = %2) when 'E' then OSV.DTA_EMISSAO when 'N' then OSV.DTA_ENCERRAMENTO end) >= "
             "(select max(VVS.DTA_ENTRADA) from VEI_VEICULO VVS where VVS.CHASSI = %3)), 0)")
      .arg(ValidaTermoSQL(pEmpresa), ValidaTermoSQL(pRevenda_Origem), ValidaTermoSQL(pChassi));
}

QString TdmFuncoesGerais::MontaSQL(int iPfEmpresa, int iPfRevenda, const TParametrosMontaSQL& p) {
  return MontaSQL(iPfEmpresa, QString::number(iPfRevenda), p);
}

// Builds the inventory of own vehicles in one of two forms. With bPfDatasPassadas it works from
// the invoice movements up to the inventory date, with grouping; otherwise it reads the vehicle
// register as it is now, with one row per vehicle. Besides returning the text it leaves fragments
// in members for MontaSQLQtdVeicTerceiros.
QString TdmFuncoesGerais::MontaSQL(int iPfEmpresa, const QString& sPfRevendas, const TParametrosMontaSQL& p) {
  // Stored before any fragment is built: DesconsideraServicos reads the second flag further down,
  // and the builder for third parties reads the first one later.
  bPvConsideraDespesas = p.bPfConsideraDespesas;
  bPvDesconsideraServicos = p.bPfDesconsideraServicos;
  const QString revendas = ListaNumeros(sPfRevendas);
  const QString empresa = QString::number(iPfEmpresa);
  const bool mov = p.bPfDatasPassadas;

  // 1. Ordering, break columns and text fragments.
  const QString K = mov ? QStringLiteral("MC.EMPRESA, MC.REVENDA") : QStringLiteral("VV.EMPRESA, VV.REVENDA_ORIGEM");
  // The dealership is that of the movement in one form and the vehicle's origin in the other; the
  // aliases give the report the same break columns in both.
  const QString Q = mov ? QStringLiteral("MC.EMPRESA as QUEBRA_EMPRESA, MC.REVENDA as QUEBRA_REVENDA")
                        : QStringLiteral("VV.EMPRESA as QUEBRA_EMPRESA, VV.REVENDA_ORIGEM as QUEBRA_REVENDA");
  // The chosen text goes into the select list, into GROUP BY in the movement form and, without
  // aliases, into ORDER BY. Entries must therefore be plain columns, not expressions.
  static const char* const kOrdens[] = {
      "VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM",
      "VV.NOVO_USADO, VV.CHASSI, VV.VEICULO, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM",
      "VV.NOVO_USADO, VV.DTA_ENTRADA, VV.CHASSI, VV.VEICULO, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM",
      "VV.SITUACAO, VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM"};
  // Outside 0 to 3 the ordering already held in sPvOrdem is kept, so a first call needs a value in
  // this range.
  if (p.iPfSelecao >= 0 && p.iPfSelecao <= 3) {
    QString ordem = QString::fromLatin1(kOrdens[p.iPfSelecao]);
    // At a past date the entry is read from the movement, not from the register.
    if (p.iPfSelecao == 2 && mov)
      ordem.replace(QStringLiteral("VV.DTA_ENTRADA"), QStringLiteral("MC.DTA_ENTRADA_SAIDA"));
    sPvOrdem = K + QStringLiteral(", ") + ordem;
  }
  // ORDER BY refers to output columns, so the table aliases are taken off: "VV.NOVO_USADO,
  // VV.VEICULO" becomes "NOVO_USADO, VEICULO".
  QString ordemPor = sPvOrdem;
  ordemPor.remove(QStringLiteral("MC.")).remove(QStringLiteral("VV."));
  sPvDtaEntr = TextoData(QStringLiteral("VV.DTA_ENTRADA"));
  sPvDtaEntrSai = TextoData(QStringLiteral("MC.DTA_ENTRADA_SAIDA"));
  // The maximum of date, type and padded invoice number is the group's latest movement. The parts
  // have fixed places in the text, so the date decides first and the number settles equal dates
  // and types.
  sPvTipo = QStringLiteral("MAX(%1) as DADOS, TT.TIPO")
                .arg(Concat({sPvDtaEntrSai, QStringLiteral("TT.TIPO"), Pad(QStringLiteral("MC.NUMERO_NOTA_FISCAL"))}));
  // The register form has no movement to read the type from, so it is the constant 'E' and the
  // date and number come from the entry data on VV.
  sPvTipo1 = QStringLiteral("%1 as DADOS, 'E' as TIPO")
                 .arg(Concat({sPvDtaEntr, QStringLiteral("'E'"), Pad(QStringLiteral("VV.NUMERO_NOTA_NFENTRADA"))}));
  const QString D = FormataDataSQL(Banco(), p.tPfDataInventario);
  // With bCat42 the inventory date itself is left out: for 31/12 the movements count up to 30/12,
  // otherwise through 31/12.
  const QString ateD = (p.bCat42 ? QStringLiteral(" < ") : QStringLiteral(" <= ")) + D;
  // The maximum reduces several tracking sheets of one chassis to one value. When not asked for,
  // the column is still present, so the result keeps its layout.
  const QString ident = p.bPfIdentificacao ? QStringLiteral(
                                                 "(select max(O2.IDENTIFICACAO) from OFI_FICHA_SEGUIMENTO O2 "
                                                 "where O2.CHASSI = VV.CHASSI)")
                                           : QStringLiteral("cast('' as varchar(1))");
  const QString S = DesconsideraServicos(QStringLiteral("VV.EMPRESA"), QStringLiteral("VV.REVENDA_ORIGEM"),
                                         QStringLiteral("VV.CHASSI"));
  // The trailing comma belongs to the fragment, so that it vanishes together with the column. The
  // movement form's GROUP BY tests the same flag.
  const QString marca = bPbMontaSQLMostraMarca ? QStringLiteral("VF.MARCA, ") : QString();
  // Payment status of the entry invoice's titles: "Pend." while they add up to more than their
  // payments (up to the inventory date when asked), "Pago " otherwise, empty without titles.
  const QString titulos = QStringLiteral(
                              "from FIN_TITULO FTS join FAT_MOVIMENTO_CAPA MCP on MCP.EMPRESA = FTS.EMPRESA and "
                              "MCP.REVENDA = FTS.REVENDA and MCP.OPERACAO = FTS.OPERACAO where %1")
                              .arg(NotaEntrada(QStringLiteral("MCP")));
  // With titles of 1000 and payments of 600 the result is "Pend."; with payments of 1000 it is
  // "Pago ", padded to five characters. The outer EXISTS separates an invoice without titles from
  // a paid one, since both sums would be 0.
  const QString situacaoPagar =
      p.bPfSituacaoPagar
          ? QStringLiteral(
                "(case when exists (select 1 %1) then (case when (select coalesce(sum(FTS.VAL_TITULO), 0) %1) > "
                "(select coalesce(sum(FTP.VAL_PAGAMENTO), 0) from FIN_TITULO FTS join FAT_MOVIMENTO_CAPA MCP on "
                "MCP.EMPRESA = FTS.EMPRESA and MCP.REVENDA = FTS.REVENDA and MCP.OPERACAO = FTS.OPERACAO join "
                "FIN_TITULO_PAGAMENTO FTP on FTP.EMPRESA = FTS.EMPRESA and FTP.REVENDA = FTS.REVENDA and "
                "FTP.TITULO = FTS.TITULO and FTP.DUPLICATA = FTS.DUPLICATA and FTP.TIPO = FTS.TIPO and "
                "FTP.CLIENTE = FTS.CLIENTE where %2%3) then cast('Pend.' as varchar(5)) else cast('Pago ' as "
                "varchar(5)) end) else cast('' as varchar(5)) end)")
                .arg(titulos, NotaEntrada(QStringLiteral("MCP")),
                     p.bPfSituacaoPagarReferencia ? QStringLiteral(" and FTP.DTA_PAGAMENTO <= ") + D : QString())
          : QString();
  // The maximum keeps this to one value per vehicle. The movement form puts 1 in place of a
  // missing code, and the register form leaves it null.
  const QString cest = QStringLiteral(
      "(select max(PCF.CEST) from PEC_CLASS_FISCAL PCF where PCF.CLASSIFICACAO = "
      "VV.POSICAO_FISCAL and PCF.COD_SEGMENTO_NCM = VV.COD_SEGMENTO_NCM)");

  // Pieces of the WHERE clause, joined with "and" at the end. The helpers below append to it, so a
  // filter that is not wanted simply adds nothing.
  QStringList cond;
  // "N" keeps the dealership's own brands, another non-empty value keeps the remaining ones, and
  // an empty value does not filter. The two-brand conditions are added on top: CITR_OUTROS
  // excludes PEUG, so it keeps CITR together with the other brands.
  auto marcaRevenda = [&](const QString& subMarca) {
    if (p.sPfOutrasMarcas == QLatin1String("N"))
      cond << QStringLiteral("VF.MARCA in (%1)").arg(subMarca);
    else if (!p.sPfOutrasMarcas.isEmpty())
      cond << QStringLiteral("VF.MARCA not in (%1)").arg(subMarca);
    if (p.bPfRevendaBiMarca) {
      if (p.sPfMarca == QLatin1String("CITR")) cond << QStringLiteral("VF.MARCA = 'CITR'");
      if (p.sPfMarca == QLatin1String("CITR_OUTROS")) cond << QStringLiteral("VF.MARCA <> 'PEUG'");
      if (p.sPfMarca == QLatin1String("PEUG")) cond << QStringLiteral("VF.MARCA = 'PEUG'");
      if (p.sPfMarca == QLatin1String("PEUG_OUTROS")) cond << QStringLiteral("VF.MARCA <> 'CITR'");
    }
  };
  // Values other than 0 and 1 add no condition, so both kinds are listed.
  auto tipoVeiculo = [&] {
    if (p.iPfTipoVeiculo == 0) cond << QStringLiteral("VV.NOVO_USADO = 'N'");
    if (p.iPfTipoVeiculo == 1) cond << QStringLiteral("VV.NOVO_USADO = 'U'");
  };
  // A blank list must add nothing, because "in ()" is not valid SQL.
  auto emLista = [&](const QString& campo, const QString& lista, bool nao = false) {
    if (!lista.trimmed().isEmpty())
      cond << QStringLiteral("%1 %2 (%3)")
                  .arg(campo, nao ? QStringLiteral("not in") : QStringLiteral("in"), ListaSQL(lista));
  };
  // Fixes company, dealerships and date limit, so that the alias is the one part left to choose.
  auto baseNota = [&](const QString& alias) { return CustoVeiculoSQL::NotaDoEstoque(alias, empresa, revendas, ateD); };

  QString sql;
  if (mov) {
    // 2. Movement form.
    const QString ajuste = AjustesAte(ateD);
    // Cost of the movement plus adjustments up to the date, less the internal services. The
    // coalesce is needed because the adjustments come by a left join and may be absent. The member
    // holds two columns, the cost and the entry CFOP.
    sPbSQLValCustoContabil = QStringLiteral("max(%1 + coalesce(AJST.VAL_AJUSTE, 0) - %2) as VAL_CUSTO_CONTABIL, %3")
                                 .arg(CustoMovimento(D, bPvConsideraDespesas), S, CfopEntrada(true));
    emLista(QStringLiteral("OFI.COMBUSTIVEL"), p.sPfComb);
    emLista(QStringLiteral("VF.FAMILIA"), p.sPfFamilia);
    emLista(QStringLiteral("MC.TIPO_TRANSACAO"), p.sPfTipoTransacao);
    // Vehicles named one by one are listed whatever their situation. The register form below
    // applies the situations even with such a list.
    if (p.sPfVeiculos.trimmed().isEmpty()) emLista(QStringLiteral("VV.SITUACAO"), p.sPfSituacoes);
    emLista(QStringLiteral("VV.CATEGORIA_VEICULO"), p.sPfCategoriaVeiculo);
    emLista(QStringLiteral("VV.CATEGORIA_VEICULO"), p.sPfCategoriaVeiculoDesconsiderar, true);
    marcaRevenda(
        QStringLiteral("select GR.MARCA from GER_REVENDA GR where GR.EMPRESA = MC.EMPRESA and GR.REVENDA = "
                       "MC.REVENDA"));
    if (!p.sPfModelos.trimmed().isEmpty()) cond << Filtro(QStringLiteral("VV.MODELO"), p.sPfModelos, 995);
    tipoVeiculo();
    if (!p.sPfVeiculos.trimmed().isEmpty()) cond << Filtro(QStringLiteral("VV.VEICULO"), p.sPfVeiculos, 900);
    // The same types restrict the search for the deciding movement as well as the outer query.
    // Without this a later movement of another type could be chosen and then fail the outer
    // filter, and the vehicle would disappear.
    const QString tipos = p.sPfTipoTransacao.trimmed().isEmpty()
                              ? QString()
                              : QStringLiteral(" and MC2.TIPO_TRANSACAO in (%1)").arg(ListaSQL(p.sPfTipoTransacao));
    // Added without a test, so the WHERE clause of this form has at least one condition.
    cond << CustoVeiculoSQL::MovimentoDecisivo(empresa, revendas, ateD, tipos);

    // The payment status is wrapped in max because it is not a grouped column.
    sql = QStringLiteral(
              "select 0 as INDICA_PROPRIEDADE, %1, %2, coalesce(%3, 1) as CEST, VV.CEST as CEST_ITEM, %4 as "
              "IDENTIFICACAO, cast(MO.DES_MODELO as varchar(50)) as DES_MODELO, VV.FORMULA, "
              "VV.CATEGORIA_VEICULO, MO.MODELO, %5%6 as SITUACAO_PAGAR, %7, %8 ")
              .arg(sPvOrdem, Q, cest, ident, marca,
                   situacaoPagar.isEmpty() ? QStringLiteral("cast('' as varchar(1))")
                                           : QStringLiteral("max(%1)").arg(situacaoPagar),
                   sPbSQLValCustoContabil, sPvTipo);
    // A vehicle can have several movements, so these joins may give more than one row for it
    // before the grouping.
    sql += QStringLiteral(
               "from VEI_VEICULO VV join FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = VV.EMPRESA and MV.VEICULO = "
               "VV.VEICULO join FAT_MOVIMENTO_CAPA MC on %1 and %2 join VEI_MODELO MO on MO.EMPRESA = VV.EMPRESA and "
               "MO.MODELO = VV.MODELO join VEI_FAMILIA VF on VF.EMPRESA = MO.EMPRESA and VF.FAMILIA = MO.FAMILIA join "
               "FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO left join %3 AJST on AJST.VEICULO = "
               "VV.VEICULO join OFI_FICHA_SEGUIMENTO OFI on OFI.CHASSI = VV.CHASSI ")
               .arg(ChaveNota("MC", "MV"), baseNota(QStringLiteral("MC")), ajuste);
    sql += QStringLiteral("where ") + cond.join(QStringLiteral(" and "));
    // Repeats the plain columns of the select list; a new column there must be added here too or
    // be aggregated. VV.EMPRESA is listed separately because sPvOrdem carries MC.EMPRESA in this
    // form.
    sql += QStringLiteral(
               " group by %1, MO.DES_MODELO, VV.EMPRESA, VV.FORMULA, TT.TIPO, VV.CEST, VV.CATEGORIA_VEICULO, "
               "MO.MODELO%2")
               .arg(sPvOrdem, bPbMontaSQLMostraMarca ? QStringLiteral(", VF.MARCA") : QString());
    // Empty tells MontaSQLQtdVeicTerceiros to leave the entry invoice columns out of its grouping.
    sPvSQLValCustoContabilGoupBy.clear();
  } else {
    // 3. Register form.
    sPbSQLValCustoContabil =
        QStringLiteral("VV.VAL_CUSTO_CONTABIL - %1 as VAL_CUSTO_CONTABIL, %2").arg(S, CfopEntrada(false));
    // The builder for third parties tests whether this is empty and puts its own column list in
    // place of the text.
    sPvSQLValCustoContabilGoupBy = sPbSQLValCustoContabil;
    // In parentheses, so that the builder for third parties can put MAX in front of it.
    sPvDados = QStringLiteral(
                   "(case when exists (select 1 from FAT_MOVIMENTO_CAPA MCE where %1) then %2 else (select max(%3) "
                   "from FAT_MOVIMENTO_VEICULO MVT join FAT_MOVIMENTO_CAPA MC on %4 join FAT_TIPO_TRANSACAO TTT on "
                   "TTT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO where MVT.EMPRESA = VV.EMPRESA and MVT.VEICULO = "
                   "VV.VEICULO and MC.EMPRESA = VV.EMPRESA and MC.REVENDA = VV.REVENDA_ORIGEM and MC.STATUS = 'F' "
                   "and TTT.TIPO = 'E' and TTT.SUBTIPO_TRANSACAO = 'T') end) as DADOS")
                   .arg(NotaEntrada(QStringLiteral("MCE")),
                        Concat({sPvDtaEntr, QStringLiteral("'E'"), Pad(QStringLiteral("VV.NUMERO_NOTA_NFENTRADA"))}),
                        Concat({sPvDtaEntrSai, QStringLiteral("'E'"), Pad(QStringLiteral("MC.NUMERO_NOTA_FISCAL"))}),
                        ChaveNota("MC", "MVT"));
    emLista(QStringLiteral("VV.SITUACAO"), p.sPfSituacoes);
    emLista(QStringLiteral("VV.CATEGORIA_VEICULO"), p.sPfCategoriaVeiculo);
    emLista(QStringLiteral("VV.CATEGORIA_VEICULO"), p.sPfCategoriaVeiculoDesconsiderar, true);
    // The tracking sheet by the chassis alone; the sheets of one chassis in two companies give
    // one row (the form has no grouping to fold them): a sheet must exist, of the fuel asked.
    cond << QStringLiteral("exists (select 1 from OFI_FICHA_SEGUIMENTO OFI where OFI.CHASSI = VV.CHASSI%1)")
                .arg(p.sPfComb.trimmed().isEmpty()
                         ? QString()
                         : QStringLiteral(" and OFI.COMBUSTIVEL in (%1)").arg(ListaSQL(p.sPfComb)));
    emLista(QStringLiteral("VF.FAMILIA"), p.sPfFamilia);
    // A list of dealerships has a brand each: "in" over all of them.
    marcaRevenda(QStringLiteral("select GR.MARCA from GER_REVENDA GR where GR.EMPRESA = %1 and GR.REVENDA in (%2)")
                     .arg(empresa, revendas));
    if (!p.sPfModelos.trimmed().isEmpty()) cond << Filtro(QStringLiteral("VV.MODELO"), p.sPfModelos, 995);
    tipoVeiculo();
    if (!p.sPfVeiculos.trimmed().isEmpty()) cond << Filtro(QStringLiteral("VV.VEICULO"), p.sPfVeiculos, 900);
    // Company and dealership go first and are added without a test, so the WHERE clause is not
    // empty here either.
    cond.prepend(QStringLiteral("VV.EMPRESA = %1 and VV.REVENDA_ORIGEM in (%2)").arg(empresa, revendas));
    // Nothing is aggregated at this level. Two columns are named DADOS: sPvDados looks for the
    // entry invoice and falls back to the latest 'E' movement of subtype 'T' when there is none,
    // and sPvTipo1 uses the register's entry data alone.
    sql = QStringLiteral(
              "select 0 as INDICA_PROPRIEDADE, %1, %2, %3 as CEST, VV.CEST as CEST_ITEM, %4 as IDENTIFICACAO, "
              "cast(MO.DES_MODELO as varchar(50)) as DES_MODELO, VV.FORMULA, VV.CATEGORIA_VEICULO, "
              "MO.MODELO, %5%6, %7 as SITUACAO_PAGAR, %8, %9 ")
              .arg(sPvOrdem, Q, cest, ident, marca, sPbSQLValCustoContabil,
                   situacaoPagar.isEmpty() ? QStringLiteral("cast('' as varchar(1))") : situacaoPagar, sPvDados,
                   sPvTipo1);
    // Model and family are inner joins, so a vehicle without either is not listed.
    sql += QStringLiteral(
        "from VEI_VEICULO VV join VEI_MODELO MO on MO.EMPRESA = VV.EMPRESA and MO.MODELO = VV.MODELO join VEI_FAMILIA "
        "VF on VF.EMPRESA = MO.EMPRESA and VF.FAMILIA = MO.FAMILIA where ");
    sql += cond.join(QStringLiteral(" and "));
  }
  // The ordering has no aliases, so it fits the output columns of both forms.
  if (p.bPfOrdenar) sql += QStringLiteral(" order by %1, CEST").arg(ordemPor);
  return sql;
}

// Lists the vehicles whose last movement up to the inventory date is of one of the transaction
// types given. Ordering, type and DADOS fragments, and the expenses flag, come from the members
// left by MontaSQL.
QString TdmFuncoesGerais::MontaSQLQtdVeicTerceiros(int PEmpresa, const QString& PRevenda,
                                                   const QString& PTransaPoderTerceiros, TDateTime PDataInvVeiculo,
                                                   const QString& PIndicaPropriedade, const QString& sPfVeiculos) {
  const QString revendas = ListaNumeros(PRevenda);
  bool okInd = false;
  // The number goes into the query as the INDICA_PROPRIEDADE column and also takes part in
  // choosing the comparison key below.
  const int indica = PIndicaPropriedade.trimmed().toInt(&okInd);
  if (!okInd) throw EConvertError(QStringLiteral("'%1' não é um indicador de propriedade").arg(PIndicaPropriedade));
  const QString D = FormataDataSQL(Banco(), PDataInvVeiculo);
  // Only the presence of text matters here. The list ends with a comma because it is inserted in
  // the middle of the GROUP BY, and running it again on its own result gives the same text.
  if (!sPvSQLValCustoContabilGoupBy.isEmpty())
    sPvSQLValCustoContabilGoupBy = QStringLiteral(
        "VV.EMPRESA_NFENTRADA, VV.REVENDA_NFENTRADA, VV.NUMERO_NOTA_NFENTRADA, VV.TIPO_TRANSACAO_NFENTRADA, "
        "VV.SERIE_NOTA_NFENTRADA, VV.CONTADOR_NFENTRADA, VV.VAL_CUSTO_CONTABIL, ");
  // The deciding movement by date, type and operation, the operation padded so that text order is
  // number order (operation 100 after operation 9); on Oracle with "1" by processing time.
  auto chave = [&](const QString& mc, const QString& tt) {
    // Both sides of the comparison get their key from this function with different aliases, so
    // they stay alike; a change made to one side alone would match no row.
    if (Banco() == QLatin1String("ORACLE") && indica == 1)
      return QStringLiteral(
                 "TO_CHAR(%1.DTA_PROCESSAMENTO,'YYYY/MM/DD HH24:MI')||%2.TIPO||to_char(%1.OPERACAO,'FM0000000000')")
          .arg(mc, tt);
    return Concat({TextoData(mc + QStringLiteral(".DTA_ENTRADA_SAIDA")), tt + QStringLiteral(".TIPO"),
                   Pad(mc + QStringLiteral(".OPERACAO"))});
  };
  // Fallbacks for when no earlier call has filled the members.
  if (sPvOrdem.isEmpty()) sPvOrdem = QStringLiteral("VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL");
  // Replaced only if both type fragments are empty, so the aggregate left by MontaSQL is kept.
  if (sPvTipo.isEmpty() && sPvTipo1.isEmpty()) sPvTipo = QStringLiteral("TT.TIPO");
  // The register form's first DADOS column as the group's largest value: " MAX" before the
  // parenthesised expression (never doubled).
  QString dados = sPvDados;
  if (!dados.isEmpty()) {
    // "(case ... end) as DADOS" becomes " MAX(case ... end) as DADOS"; the replacement below
    // covers a fragment that already began with " MAX".
    dados = QStringLiteral(" MAX") + dados;
    dados.replace(QStringLiteral(" MAX MAX"), QStringLiteral(" MAX"));
  }
  // Takes the movement cost alone, without the adjustments and services that MontaSQL applies, and
  // overwrites the member with this version.
  sPbSQLValCustoContabil = QStringLiteral("max(%1) as VAL_CUSTO_CONTABIL, %2")
                               .arg(CustoMovimento(D, bPvConsideraDespesas), CfopEntrada(true));
  QString sql =
      QStringLiteral(
          "select %1 as INDICA_PROPRIEDADE, %2, MC.DTA_ENTRADA_SAIDA, MC.TIPO_TRANSACAO, MC.EMPRESA, "
          "MC.REVENDA, MC.CLIENTE, MC.OPERACAO, MV.VAL_BASE_ICMS_RETIDO, MV.VAL_ICMS_RETIDO, "
          "MV.BC_OPER_PROPRIA, VV.FORMULA, VV.CATEGORIA_VEICULO, MC.NUMERO_NOTA_FISCAL, GCT.ORIGEM as "
          "ORIGEM_CST, GCT.CODIGO_CST, GCT.OPERACAO_FISCAL, (select max(O2.IDENTIFICACAO) from "
          "OFI_FICHA_SEGUIMENTO O2 where O2.CHASSI = VV.CHASSI) as IDENTIFICACAO, cast('' as varchar(1)) as "
          "SITUACAO_PAGAR, VV.CEST as CEST_ITEM, coalesce((select max(PCF.CEST) from PEC_CLASS_FISCAL PCF where "
          "PCF.CLASSIFICACAO = VV.POSICAO_FISCAL and PCF.COD_SEGMENTO_NCM = VV.COD_SEGMENTO_NCM), 1) as CEST, "
          "%3, %4cast(MO.DES_MODELO as varchar(50)) as DES_MODELO, %5 ")
          .arg(QString::number(indica), sPvOrdem, sPbSQLValCustoContabil,
               dados.isEmpty() ? QString() : dados + QStringLiteral(", "), sPvTipo);
  // Family and tracking sheet are not joined here, so an ordering in sPvOrdem can use only columns
  // of the tables listed, such as VV and MC.
  sql += QStringLiteral(
             "from FAT_MOVIMENTO_VEICULO MV join FAT_MOVIMENTO_CAPA MC on %1 join FAT_TIPO_TRANSACAO TT on "
             "TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO join VEI_VEICULO VV on VV.EMPRESA = MV.EMPRESA and VV.VEICULO = "
             "MV.VEICULO join VEI_MODELO MO on MO.EMPRESA = VV.EMPRESA and MO.MODELO = VV.MODELO join "
             "GER_CODIGO_TRIBUTACAO GCT on GCT.EMPRESA = MV.EMPRESA and GCT.CODIGO_TRIBUTACAO = "
             "MV.CODTRIBUTACAO_VEICULO ")
             .arg(ChaveNota("MC", "MV"));
  // The types are tested outside the subquery, after the latest movement is found. A vehicle sent
  // out on the 10th and returned on the 20th is listed for an inventory on the 15th; on the 31st
  // the return decides, and the vehicle drops out unless that type is in the list.
  sql += QStringLiteral(
             "where MC.EMPRESA = %1 and MC.REVENDA in (%2) and MC.STATUS = 'F' and MC.DTA_ENTRADA_SAIDA <= %3 and %4 = "
             "(select max(%5) from FAT_MOVIMENTO_VEICULO FMV1 join FAT_MOVIMENTO_CAPA FMC1 on %6 join "
             "FAT_TIPO_TRANSACAO TT1 on TT1.TIPO_TRANSACAO = FMC1.TIPO_TRANSACAO where FMV1.EMPRESA = MV.EMPRESA and "
             "FMV1.VEICULO = MV.VEICULO and FMC1.EMPRESA = MC.EMPRESA and FMC1.REVENDA = MC.REVENDA and FMC1.STATUS = "
             "'F' and FMC1.DTA_ENTRADA_SAIDA <= %3) and TT.TIPO_TRANSACAO in (%7)")
             .arg(QString::number(PEmpresa), revendas, D, chave(QStringLiteral("MC"), QStringLiteral("TT")),
                  chave(QStringLiteral("FMC1"), QStringLiteral("TT1")), ChaveNota("FMC1", "FMV1"),
                  ListaSQL(PTransaPoderTerceiros));
  // A blank list leaves the query open to all vehicles that meet the conditions above.
  if (!sPfVeiculos.trimmed().isEmpty())
    sql += QStringLiteral(" and ") + Filtro(QStringLiteral("MV.VEICULO"), sPfVeiculos, 900);
  // Covers the plain columns of the select list, and a column added there needs a place here too.
  // The second placeholder brings its own comma or nothing.
  sql += QStringLiteral(
             " group by %1, MC.DTA_ENTRADA_SAIDA, TT.TIPO, %2MC.TIPO_TRANSACAO, MC.EMPRESA, MC.REVENDA, MC.CLIENTE, "
             "MC.OPERACAO, MC.NUMERO_NOTA_FISCAL, MV.VAL_BASE_ICMS_RETIDO, MV.VAL_ICMS_RETIDO, MV.BC_OPER_PROPRIA, "
             "VV.FORMULA, VV.CATEGORIA_VEICULO, GCT.ORIGEM, GCT.CODIGO_CST, GCT.OPERACAO_FISCAL, VV.CEST, "
             "VV.NOVO_USADO, MO.DES_MODELO order by %1")
             .arg(sPvOrdem, sPvSQLValCustoContabilGoupBy);
  return sql;
}

// ---- Cost and profit column expressions of the vehicle sales reports ----

namespace {

// Sums the lines that add and subtracts those that reduce: 50000 and 1200 against 700 give 50500.
// While the proposal P has no costing date the vehicle's current costing is read, afterwards the
// history kept for that proposal.
QString DiferencaCusteio(const QString& P, const QString& V, const QString& coluna, const QString& mais,
                         const QString& menos, bool ativas) {
  // With ativas false the formula lines count whatever their status.
  const QString filtro = ativas ? QStringLiteral(" and VFL.STATUS = 'A'") : QString();
  auto soma = [&](const QString& tabela, const QString& chave, const QString& condicao) {
    // The parentheses around the condition are needed because it may contain "or"; without them
    // the second alternative would escape the vehicle key and add lines of other vehicles. The
    // coalesce keeps a side without lines from making the whole difference null.
    return QStringLiteral(
               "coalesce((select sum(VVC.%1) from %2 VVC join VEI_FORMULA_LINHA VFL on VFL.EMPRESA = "
               "VVC.EMPRESA and VFL.FORMULA = VVC.FORMULA and VFL.LINHA_FORMULA = VVC.LINHA_FORMULA where %3 "
               "and (%4)%5), 0)")
        .arg(coluna, tabela, chave, condicao, filtro);
  };
  // The current costing is found by company and vehicle alone.
  const QString vivo = QStringLiteral("VVC.EMPRESA = %1.EMPRESA and VVC.VEICULO = %1.VEICULO").arg(V);
  // The history is also tied to dealership and proposal, because one vehicle may have been costed
  // for several proposals. The company is taken from EMPRESA_VEICULO, not from the proposal's own
  // company column.
  const QString hist = QStringLiteral(
                           "VVC.EMPRESA = %1.EMPRESA_VEICULO and VVC.VEICULO = %1.VEICULO and VVC.REVENDA = %1.REVENDA "
                           "and VVC.PROPOSTA = %1.PROPOSTA")
                           .arg(P);
  // Four independent sums, two for each source; the database returns the difference of the pair
  // that the date selects.
  return QStringLiteral("(case when %1.DTA_CALCULO_CUSTEIO is null then %2 - %3 else %4 - %5 end)")
      .arg(P, soma(QStringLiteral("VEI_VEICULO_CUSTEIO"), vivo, mais),
           soma(QStringLiteral("VEI_VEICULO_CUSTEIO"), vivo, menos),
           soma(QStringLiteral("VEI_VEICULO_CUSTEIO_HISTORICO"), hist, mais),
           soma(QStringLiteral("VEI_VEICULO_CUSTEIO_HISTORICO"), hist, menos));
}

// Aliases are placed in the text as they come, so they must be plain identifiers: a letter or
// underscore first, then up to 30 letters, digits or underscores. An empty alias is refused.
void ValidaAlias(const QString& a) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,30}$"));
  if (!re.match(a).hasMatch()) throw EConvertError(QStringLiteral("'%1' não é um apelido de tabela válido").arg(a));
}

// Besides the lines marked '+', those of type B with a parenthesis as incidence count as cost,
// whatever their CUSTO_TOTAL.
const QString kMaisCusto = QStringLiteral("VFL.CUSTO_TOTAL = '+' or (VFL.TIPO = 'B' and VFL.INCIDENCIA in ('(', ')'))");
const QString kMenosCusto = QStringLiteral("VFL.CUSTO_TOTAL = '-'");

}  // namespace

// Cost at the historical values of the active formula lines, as a parenthesised expression without
// a column alias, so the caller names it.
QString TdmFuncoesGerais::MontaSQLValorCustoHistorico(const QString& vcr_proposta, const QString& vcr_veiculo) {
  ValidaAlias(vcr_proposta);
  ValidaAlias(vcr_veiculo);
  return DiferencaCusteio(vcr_proposta, vcr_veiculo, QStringLiteral("VAL_HISTORICO"), kMaisCusto, kMenosCusto, true);
}

// Takes the same lines as the historical cost but sums their present values, so the two results
// can be compared line for line.
QString TdmFuncoesGerais::MontaSQLValorCustoPresente(const QString& vcr_proposta, const QString& vcr_veiculo) {
  ValidaAlias(vcr_proposta);
  ValidaAlias(vcr_veiculo);
  return DiferencaCusteio(vcr_proposta, vcr_veiculo, QStringLiteral("VAL_PRESENTE"), kMaisCusto, kMenosCusto, true);
}

// Uses the sign in LUCRO_BRUTO, which is independent of the one in CUSTO_TOTAL, so a line can
// count in the cost and not here.
QString TdmFuncoesGerais::MontaSQLValorLucroBruto(const QString& vcr_proposta, const QString& vcr_veiculo) {
  ValidaAlias(vcr_proposta);
  ValidaAlias(vcr_veiculo);
  return DiferencaCusteio(vcr_proposta, vcr_veiculo, QStringLiteral("VAL_PRESENTE"),
                          QStringLiteral("VFL.LUCRO_BRUTO = '+'"), QStringLiteral("VFL.LUCRO_BRUTO = '-'"), true);
}

// Follows MARGEM_CONTRIBUICAO, leaves out lines of types B and C on both sides and, unlike the
// three expressions above, includes inactive lines.
QString TdmFuncoesGerais::MontaSQLValorLucroGerencial(const QString& vcr_proposta, const QString& vcr_veiculo) {
  ValidaAlias(vcr_proposta);
  ValidaAlias(vcr_veiculo);
  return DiferencaCusteio(vcr_proposta, vcr_veiculo, QStringLiteral("VAL_PRESENTE"),
                          QStringLiteral("VFL.MARGEM_CONTRIBUICAO = '+' and VFL.TIPO not in ('B', 'C')"),
                          QStringLiteral("VFL.MARGEM_CONTRIBUICAO = '-' and VFL.TIPO not in ('B', 'C')"), false);
}

// The proposal's value comes first, then the vehicle's, then 0. A zero stored in the proposal is
// not null, so it is used and the vehicle's value is not consulted.
QString TdmFuncoesGerais::MontaSQLValorPresenteVenda(const QString& vcr_proposta, const QString& vcr_veiculo) {
  ValidaAlias(vcr_proposta);
  ValidaAlias(vcr_veiculo);
  return QStringLiteral("coalesce(%1.VAL_PRESENTE_VENDA, %2.VAL_PRESENTE_VENDA, 0)").arg(vcr_proposta, vcr_veiculo);
}
