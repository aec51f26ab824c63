// Parts held by or for third parties: the query texts of the parts inventory book for third
// parties' parts in stock, own parts with third parties and the fulfilment operation. The
// caller runs them on the connection.
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/rtl/SysUtils.h"
#include "util/MontaSQL.h"

namespace {

// " and <campo> in (...)" for the comma list of parts (900 values per group), or empty.
QString PecasTerceirosFiltroPecas(const QString& campo, const QString& sPfPecas) {
  // A blank list means no restriction. An empty condition is returned rather than brackets with
  // nothing inside, which would break the query.
  if (sPfPecas.trimmed().isEmpty()) return QString();
  QString r;
  // The groups are built into r and then wrapped in parentheses, so that however they are
  // connected they act as one condition beside the others of the where clause.
  MontaFiltroIn(campo, sPfPecas, 900, r, false);
  return QStringLiteral(" and (") + r + QStringLiteral(") ");
}

// Groups, brands and the part-number range on PIE.
QString PecasTerceirosFiltroGrupos(const QString& alias, const QString& PGrupos, const QString& PMarcas, int PPItem,
                                   int PUItem) {
  // Both lists go into the SQL as they come, so the caller must pass them ready for an "in"
  // clause, with quotes where the column needs them. PMarcas is used only when PGrupos is given,
  // and then it must not be empty either.
  QString r;
  if (!PGrupos.isEmpty()) {
    r += QStringLiteral(" and ") + alias + QStringLiteral(".GRUPO in (") + PGrupos + QStringLiteral(") ");
    r += QStringLiteral(" and ") + alias + QStringLiteral(".MARCA in (") + PMarcas + QStringLiteral(") ");
  }
  // A bound of zero or less is left out, and both bounds are inclusive: 100 and 0 give just
  // ITEM_ESTOQUE >= 100, while 100 and 200 take in both end numbers.
  if (PPItem > 0) r += QStringLiteral(" and ") + alias + QStringLiteral(".ITEM_ESTOQUE >= %1 ").arg(PPItem);
  if (PUItem > 0) r += QStringLiteral(" and ") + alias + QStringLiteral(".ITEM_ESTOQUE <= %1 ").arg(PUItem);
  return r;
}

// Gives the table for the branch's stock data: PEC_ITEM_REVENDA when no other is named, else the
// caller's text, which must bring its own alias PIR because the joins refer to it. The blanks at
// both ends matter, as the result is glued between "left join" and "on PIR.EMPRESA".
QString PecasTerceirosTabela(const QString& PTabela, const QString& alias) {
  if (PTabela.trimmed().isEmpty()) return QStringLiteral(" PEC_ITEM_REVENDA ") + alias + QStringLiteral(" ");
  QString t = PTabela;
  if (alias != QLatin1String("PIR")) t.replace(QStringLiteral(" PIR"), QStringLiteral(" ") + alias);
  return QStringLiteral(" ") + t + QStringLiteral(" ");
}

// A period counts only when both dates are filled. The dates are SQL text joined straight into the
// query, so they must arrive as valid date expressions.
bool PecasTerceirosDatas(const QString& a, const QString& b) { return !a.trimmed().isEmpty() && !b.trimmed().isEmpty(); }

// All six columns are needed to tie an item to its own note, since any one of them can repeat
// between notes. The aliases FMC and FMI are fixed, so a query using this text must name its
// tables so.
const char* const kPecasTerceirosJuncaoNota =
    " FMC.EMPRESA = FMI.EMPRESA and FMC.REVENDA = FMI.REVENDA and FMC.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL"
    " and FMC.SERIE_NOTA_FISCAL = FMI.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO"
    " and FMC.CONTADOR = FMI.CONTADOR ";

// The columns of list A after the header's part (from ITEM_ESTOQUE on) for aliases of one branch.
QString PecasTerceirosColunasA(const QString& qtd, const QString& qtd2, const QString& pie, const QString& pir,
                               const QString& fcl, const QString& grp, const QString& gct, const QString& capa,
                               const QString& valor, const QString& tipo, bool comSubstituicao) {
  // The aliases are parameters because the same columns serve the invoice items and the
  // free-description items of a union. Branches of one union must agree in number and order of
  // columns, so a column added here reaches all of them, while one added in a caller must be
  // repeated by hand in its other branches.
  QString s = QLatin1Char(' ') + pie + QStringLiteral(".ITEM_ESTOQUE, ") + capa + QStringLiteral(".TIPO_TRANSACAO, ") +
              pir + QStringLiteral(".BASE_ICMS_RETIDO, ") + pir + QStringLiteral(".VAL_ICMS_RETIDO, ");
  // Note the crossing: the second quantity is given out as QUANTIDADE and the first as
  // QUANTIDADE_TOTAL. In balance mode an entry of 10 with 4 returned thus shows 6 and 10.
  s += qtd2 + QStringLiteral(" as QUANTIDADE, ") + tipo + QStringLiteral(" as TIPO, ") + qtd +
       QStringLiteral(" as QUANTIDADE_TOTAL, ");
  s += fcl + QStringLiteral(".NOME, ") + pie + QStringLiteral(".MARCA, ") + pie + QStringLiteral(".GRUPO, ") + pie +
       QStringLiteral(".UNIDADE_MEDIDA, cast(") + grp + QStringLiteral(".DES_GRUPO as varchar(50)) as DES_GRUPO, ") +
       capa + QStringLiteral(".NUMERO_NOTA_FISCAL, ") + fcl + QStringLiteral(".CLIENTE, ");
  for (const char* c : {"ITEM_ESTOQUE_PUB", "ITEM_EDICAO", "DES_ITEM_ESTOQUE", "UNIDADE_MEDIDA", "POSICAO_FISCAL",
                        "COD_EAN_GTIN", "COD_EAN_TRIB_GTIN"})
    s += pie + QLatin1Char('.') + QLatin1String(c) + QStringLiteral(", ");
  // The "first 1" keeps this subquery to one value; two rows for the same classification and
  // segment would otherwise make the whole statement fail.
  s += valor + QStringLiteral(" as VAL_TOTAL_NOTA_ITEM, 0 as CLIENTE_NF, (select first 1 PCF.CEST from PEC_CLASS_FISCAL PCF"
                              " where PCF.CLASSIFICACAO = ") +
       pie + QStringLiteral(".POSICAO_FISCAL and PCF.COD_SEGMENTO_NCM = ") + pie +
       QStringLiteral(".COD_SEGMENTO_NCM) as CEST, ") + pie + QStringLiteral(".CEST as CEST_ITEM, ") + gct +
       QStringLiteral(".ORIGEM as ORIGEM_CST, ") + gct + QStringLiteral(".CODIGO_CST, ");
  // The choice must be the same in every branch of a union, or the column counts would differ.
  if (comSubstituicao) s += gct + QStringLiteral(".SUBSTITUICAO, ");
  s += gct + QStringLiteral(".OPERACAO_FISCAL, ") + capa + QStringLiteral(".REVENDA ");
  return s;
}

}  // namespace

// Builds the list of third parties' parts in one of two modes. With pMostrarPT "P" it lists the
// entries not yet fully returned, with the balance of each; otherwise it lists entries and exits
// alike, exits with a negative quantity. PBalcao adds the exits recorded as free-description
// items.
QString TdmFuncoesGerais::MontaSQLQtdPecasPertenceTerceiros(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                                            const QString& pDataInicial, const QString& pDataFinal,
                                                            const QString& pMostrarPT, const QString& PGrupos,
                                                            const QString& PMarcas, int PPItem, int PUItem,
                                                            const QString& PTabela, const QString& PAnoeMesTabela,
                                                            const QString& sPfPecas, bool PBalcao) {
  const bool saldo = pMostrarPT == QLatin1String("P");
  // The year and month condition belongs to the caller's own table, so it is dropped when the
  // default table is used.
  const QString anoMes = PTabela.trimmed().isEmpty() ? QString() : PAnoeMesTabela;
  // Exits count as negative, so summing the rows gives the stock held: an entry of 10 and an exit
  // of 4 leave 6.
  const QString sinal = QStringLiteral("(case when FTT.TIPO = 'S' then -FMI.QUANTIDADE else FMI.QUANTIDADE end)");
  // R: the quantity of the entry already returned by finalized exits of the same operation.
  const QString devolvido =
      QStringLiteral("coalesce((select sum(FMI3.QUANTIDADE) from FAT_MOVIMENTO_CAPA FMC3, FAT_MOVIMENTO_ITEM FMI3,"
                     " FAT_TIPO_TRANSACAO FTT3 where FMC3.EMPRESA = FMI3.EMPRESA and FMC3.REVENDA = FMI3.REVENDA"
                     " and FMC3.NUMERO_NOTA_FISCAL = FMI3.NUMERO_NOTA_FISCAL and FMC3.SERIE_NOTA_FISCAL ="
                     " FMI3.SERIE_NOTA_FISCAL and FMC3.TIPO_TRANSACAO = FMI3.TIPO_TRANSACAO and FMC3.CONTADOR ="
                     " FMI3.CONTADOR and FMC3.STATUS = 'F' and FMI3.EMPRESA = FMI.EMPRESA and FMI3.REVENDA ="
                     " FMI.REVENDA and FMI3.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE and FTT3.TIPO_TRANSACAO ="
                     " FMC3.TIPO_TRANSACAO and FTT3.SUBTIPO_TRANSACAO in ('P','R') and FTT3.TIPO = 'S'"
                     " and FMC3.FATOPERACAO_ORIGINAL_PT = FMC.FATOPERACAO") +
      PecasTerceirosFiltroPecas(QStringLiteral("FMI3.ITEM_ESTOQUE"), sPfPecas) + QStringLiteral("), 0)");
  // Subtypes P and R count as they are, subtype N only when its fiscal operation is marked as a
  // simple remittance. The condition reads CFO, so that table must be joined before FTT, whose
  // join it completes.
  const QString subtipo = QStringLiteral(
      " (FTT.SUBTIPO_TRANSACAO in ('P','R') or (FTT.SUBTIPO_TRANSACAO = 'N' and CFO.SIMPLES_REMESSA_FCA = 'S')) ");

  QString s = QStringLiteral(
      "select FMC.DTA_ENTRADA_SAIDA, FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.TIPO_TRANSACAO,"
      " FMC.DTA_DOCUMENTO, FMI.PEDIDO, ") + sinal + QStringLiteral(" as QUANTIDADE, FMC.SERIE_NOTA_FISCAL, ");
  // In balance mode the first quantity stays the signed movement and the second has the returned
  // part taken off; in the other mode both are the same.
  s += PecasTerceirosColunasA(sinal, saldo ? QStringLiteral("(FMI.QUANTIDADE - ") + devolvido + QLatin1Char(')') : sinal,
                              QStringLiteral("PIE"), QStringLiteral("PIR"), QStringLiteral("FCL"),
                              QStringLiteral("GRP"), QStringLiteral("GCT"), QStringLiteral("FMC"),
                              QStringLiteral("FMI.VAL_TOTAL_NOTA_ITEM"), QStringLiteral("FTT.TIPO"), true);
  // The stock data come by a left join, so a part without a row there is not lost by the join
  // itself. The other joins are inner and drop an item whose group, customer, tax code or fiscal
  // operation is not found.
  s += QStringLiteral(" from FAT_MOVIMENTO_CAPA FMC join FAT_MOVIMENTO_ITEM FMI on ") +
       QLatin1String(kPecasTerceirosJuncaoNota) + QStringLiteral(" left join") + PecasTerceirosTabela(PTabela, QStringLiteral("PIR")) +
       QStringLiteral(
           "on PIR.EMPRESA = FMI.EMPRESA and PIR.REVENDA = FMI.REVENDA and PIR.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE"
           " join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE"
           " join PEC_GRUPO GRP on GRP.EMPRESA = PIE.EMPRESA and GRP.MARCA = PIE.MARCA and GRP.GRUPO = PIE.GRUPO"
           " join FAT_CLIENTE FCL on FCL.CLIENTE = FMC.CLIENTE"
           " join GER_CODIGO_TRIBUTACAO GCT on GCT.EMPRESA = PIE.EMPRESA and GCT.CODIGO_TRIBUTACAO = PIE.CODIGO_TRIBUTACAO_S"
           " join FAT_CODFISCAL_OPERACAO CFO on CFO.EMPRESA = FMI.EMPRESA and CFO.REVENDA = FMI.REVENDA"
           " and CFO.CODFISCAL_OPERACAO = FMI.CODFISCAL_OPERACAO"
           " join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and") + subtipo;
  // pRevenda may be a comma list of branches. The month condition is added after the marks are
  // filled, so a percent sign in it is not taken for a mark; it must begin with its own "and".
  s += QStringLiteral(" where FMC.EMPRESA = %1 and FMC.REVENDA in (%2) and FMC.STATUS = 'F' ").arg(pEmpresa).arg(pRevenda) +
       anoMes;
  // Numbers below 1 mean every part.
  if (pItemEstoque >= 1) s += QStringLiteral(" and FMI.ITEM_ESTOQUE = %1 ").arg(pItemEstoque);
  s += PecasTerceirosFiltroPecas(QStringLiteral("FMI.ITEM_ESTOQUE"), sPfPecas);
  // The list is a position at the final date, so nothing is cut off at the start. The initial date
  // matters only in that leaving it blank turns the date limit off.
  if (PecasTerceirosDatas(pDataInicial, pDataFinal)) s += QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA <= ") + pDataFinal;
  s += QStringLiteral(" and FMC.INTEGRACAO_LIVRO_FISCAL = 'S' ");
  if (saldo) {
    // Repeats the returned quantity in the condition to drop entries with nothing left. An entry
    // of 10 with 10 returned fails 10 < 10 and goes; with 4 returned it stays, showing 6.
    s += QStringLiteral(" and FTT.TIPO = 'E' and ") + devolvido + QStringLiteral(" < FMI.QUANTIDADE ");
    // Groups, brands and the number range narrow the list in balance mode only.
    s += PecasTerceirosFiltroGrupos(QStringLiteral("PIE"), PGrupos, PMarcas, PPItem, PUItem);
  }
  if (PBalcao) {
    const QString sinal2 =
        QStringLiteral("(case when FTT.TIPO = 'S' then -FMDL.QUANTIDADE else FMDL.QUANTIDADE end)");
    // "union all" keeps equal rows, since two identical movements are still two movements. The
    // null stands in the place of PEDIDO, which this branch does not supply, and keeps the columns
    // aligned.
    s += QStringLiteral(
        " union all select FMC2.DTA_ENTRADA_SAIDA, FMC2.EMPRESA, FMC2.REVENDA, FMC2.NUMERO_NOTA_FISCAL,"
        " FMC2.TIPO_TRANSACAO, FMC2.DTA_DOCUMENTO, null, ") + sinal2 + QStringLiteral(", FMC2.SERIE_NOTA_FISCAL, ");
    // Both quantities are the signed one, as no returns are taken off here. The where clause
    // admits exits alone, so a quantity of 3 shows as -3.
    s += PecasTerceirosColunasA(sinal2, sinal2, QStringLiteral("PIE2"), QStringLiteral("PIR2"), QStringLiteral("FCL2"),
                                QStringLiteral("GRP2"), QStringLiteral("GCT2"), QStringLiteral("FMC2"),
                                QStringLiteral("FMDL.VAL_TOTAL_NOTA_ITEM"), QStringLiteral("FTT.TIPO"), true);
    // Free-description items have no ITEM_ESTOQUE, so the part is found by matching CODIGO_ITEM to
    // its public code; an item with no such part is dropped. The stock data come from
    // PEC_ITEM_REVENDA even when the caller named another table.
    s += QStringLiteral(
        " from FAT_MOVIMENTO_CAPA FMC2 join FAT_MOVIMENTO_DESC_LIVRE FMDL on FMC2.EMPRESA = FMDL.EMPRESA"
        " and FMC2.REVENDA = FMDL.REVENDA and FMC2.NUMERO_NOTA_FISCAL = FMDL.NUMERO_NOTA_FISCAL"
        " and FMC2.SERIE_NOTA_FISCAL = FMDL.SERIE_NOTA_FISCAL and FMC2.TIPO_TRANSACAO = FMDL.TIPO_TRANSACAO"
        " and FMC2.CONTADOR = FMDL.CONTADOR"
        " join PEC_ITEM_ESTOQUE PIE2 on PIE2.EMPRESA = FMDL.EMPRESA and PIE2.ITEM_ESTOQUE_PUB = FMDL.CODIGO_ITEM"
        " left join PEC_ITEM_REVENDA PIR2 on PIR2.EMPRESA = FMDL.EMPRESA and PIR2.REVENDA = FMDL.REVENDA"
        " and PIR2.ITEM_ESTOQUE = PIE2.ITEM_ESTOQUE"
        " join FAT_CLIENTE FCL2 on FCL2.CLIENTE = FMC2.CLIENTE"
        " join PEC_GRUPO GRP2 on GRP2.EMPRESA = PIE2.EMPRESA and GRP2.MARCA = PIE2.MARCA and GRP2.GRUPO = PIE2.GRUPO"
        " join GER_CODIGO_TRIBUTACAO GCT2 on GCT2.EMPRESA = PIE2.EMPRESA and GCT2.CODIGO_TRIBUTACAO = PIE2.CODIGO_TRIBUTACAO_S"
        " left join FAT_CODFISCAL_OPERACAO CFO on CFO.EMPRESA = FMDL.EMPRESA and CFO.REVENDA = FMDL.REVENDA"
        " and CFO.CODFISCAL_OPERACAO = FMDL.CODFISCAL_OPERACAO"
        " join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC2.TIPO_TRANSACAO and") + subtipo;
    // The marks are filled in order, company first and then the branch list. The month condition
    // is not added, as it belongs to the table this branch does not read.
    s += QStringLiteral(" where FMC2.EMPRESA = %1 and FMC2.REVENDA in (%2) and FMC2.STATUS = 'F' and FTT.TIPO = 'S' ")
             .arg(pEmpresa)
             .arg(pRevenda);
    if (pItemEstoque >= 1) s += QStringLiteral(" and PIE2.ITEM_ESTOQUE = %1 ").arg(pItemEstoque);
    s += PecasTerceirosFiltroPecas(QStringLiteral("PIE2.ITEM_ESTOQUE"), sPfPecas);
    if (PecasTerceirosDatas(pDataInicial, pDataFinal)) s += QStringLiteral(" and FMC2.DTA_ENTRADA_SAIDA <= ") + pDataFinal;
  }
  // The position 1 stands for DTA_ENTRADA_SAIDA; a union is sorted by column position because its
  // branches use different aliases.
  return s + QStringLiteral(" order by 1");
}

namespace {

// One branch of the own-parts-with-third-parties union (list B) over invoice items: exits of the
// given transaction-type condition, not workshop remittances nor operations later reversed.
QString PecasTerceirosSaidas(int pEmpresa, const QString& pRevenda, const QString& condTipo, int pItemEstoque,
                             const QString& pDataFinal, const QString& tabela, const QString& anoMes,
                             const QString& PGrupos, const QString& PMarcas, int PPItem, int PUItem,
                             const QString& sPfPecas) {
  // The text opens with " union ", so it can only follow a complete select with the same columns.
  // The order number is an empty string cast to the width used by the workshop branch, as these
  // exits belong to no service order.
  QString s = QStringLiteral(
      " union select FMI.ITEM_ESTOQUE, cast('' as varchar(7)) as NRO_OS, FMC.TIPO_TRANSACAO,"
      " sum(FMI.QUANTIDADE) as QUANTIDADE, sum(PIR.BASE_ICMS_RETIDO) as BASE_ICMS_RETIDO,"
      " sum(PIR.VAL_ICMS_RETIDO) as VAL_ICMS_RETIDO, FCL.NOME, FMC.DTA_ENTRADA_SAIDA, FMC.NUMERO_NOTA_FISCAL,"
      " FCL.CLIENTE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA,"
      " PIE.POSICAO_FISCAL, PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN, FMI.VAL_TOTAL_NOTA_ITEM, 0 as CLIENTE_NF,"
      " PIE.GRUPO, PIE.MARCA, GCT.SUBSTITUICAO, PCF.CEST, PIE.CEST as CEST_ITEM"
      " from FAT_MOVIMENTO_CAPA FMC join FAT_MOVIMENTO_ITEM FMI on ") +
      QLatin1String(kPecasTerceirosJuncaoNota) +
      QStringLiteral(" join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO"
                     " join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE"
                     " left join") +
      tabela +
      QStringLiteral("on PIR.EMPRESA = FMI.EMPRESA and PIR.REVENDA = FMI.REVENDA and PIR.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE"
                     " left join PEC_CLASS_FISCAL PCF on PCF.CLASSIFICACAO = PIE.POSICAO_FISCAL"
                     " and PCF.COD_SEGMENTO_NCM = PIE.COD_SEGMENTO_NCM"
                     " join FAT_CLIENTE FCL on FCL.CLIENTE = FMC.CLIENTE"
                     " left join GER_CODIGO_TRIBUTACAO GCT on GCT.EMPRESA = PIE.EMPRESA and GCT.CODIGO_TRIBUTACAO = PIE.CODIGO_TRIBUTACAO_S");
  // condTipo follows directly after "and ", so it must come without one of its own, unlike
  // condDatas in the workshop branch.
  s += QStringLiteral(" where FMC.EMPRESA = %1 and FMC.REVENDA in (%2) and FMC.STATUS = 'F' and FTT.TIPO = 'S' and ")
           .arg(pEmpresa)
           .arg(pRevenda) +
       condTipo + QStringLiteral(" and FMC.INTEGRACAO_LIVRO_FISCAL = 'S' ") + anoMes;
  // The final date alone is enough here, and the comparison is strict: an exit on the final day
  // itself is not listed.
  if (!pDataFinal.trimmed().isEmpty()) s += QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA < ") + pDataFinal;
  // The first test leaves out notes that are some order part's remittance, which the workshop
  // branch already lists and which would otherwise count twice. The second leaves out a note that
  // a later one names as its original operation.
  s += QStringLiteral(
      " and not exists (select 1 from OFI_PECA_OS POS2 where POS2.EMPRESA = FMC.EMPRESA and POS2.REVENDA ="
      " FMC.REVENDA and POS2.CONTATO_NF_REMESSA = FMC.CONTATO)"
      " and not exists (select 1 from FAT_MOVIMENTO_CAPA FMCO where FMCO.EMPRESA = FMC.EMPRESA and FMCO.REVENDA ="
      " FMC.REVENDA and FMCO.FATOPERACAO_ORIGINAL = FMC.FATOPERACAO)");
  if (pItemEstoque >= 1) s += QStringLiteral(" and FMI.ITEM_ESTOQUE = %1 ").arg(pItemEstoque);
  s += PecasTerceirosFiltroPecas(QStringLiteral("FMI.ITEM_ESTOQUE"), sPfPecas);
  s += PecasTerceirosFiltroGrupos(QStringLiteral("PIE"), PGrupos, PMarcas, PPItem, PUItem);
  // The 2 stands for the second column, the order number. The item value is part of the grouping
  // and not summed, so quantities are added only within items of equal value.
  s += QStringLiteral(
      " group by FMI.ITEM_ESTOQUE, 2, FMC.TIPO_TRANSACAO, FCL.NOME, FMC.DTA_ENTRADA_SAIDA, FMC.NUMERO_NOTA_FISCAL,"
      " FCL.CLIENTE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA,"
      " PIE.POSICAO_FISCAL, PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN, FMI.VAL_TOTAL_NOTA_ITEM, PIE.GRUPO, PIE.MARCA,"
      " GCT.SUBSTITUICAO, PCF.CEST, PIE.CEST");
  return s;
}

// The workshop remittances of one date window (condDatas), list B.
QString PecasTerceirosRemessasOS(int pEmpresa, const QString& pRevenda, const QString& condDatas, int pItemEstoque,
                                 const QString& tabela, const QString& anoMes, const QString& PGrupos,
                                 const QString& PMarcas, int PPItem, int PUItem, const QString& sPfPecas) {
  // Serves as the first select of list B, so it has no leading "union". The customer shown is the
  // one of the order's contact, while CLIENTE_NF is the one on the remittance note; the two can
  // differ. Quantity and value are summed over the order's rows: 2 and 3 pieces at 15 each give 5
  // and 75.
  QString s = QStringLiteral(
      "select POS.ITEM_ESTOQUE, cast(OS.NRO_OS as varchar(7)) as NRO_OS, FMC.TIPO_TRANSACAO,"
      " sum(POS.QUANTIDADE) as QUANTIDADE, sum(PIR.BASE_ICMS_RETIDO) as BASE_ICMS_RETIDO,"
      " sum(PIR.VAL_ICMS_RETIDO) as VAL_ICMS_RETIDO, FCL.NOME, FMC.DTA_ENTRADA_SAIDA, FMC.NUMERO_NOTA_FISCAL,"
      " FCL.CLIENTE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA,"
      " PIE.POSICAO_FISCAL, PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN,"
      " sum(POS.VAL_UNITARIO * POS.QUANTIDADE) as VAL_TOTAL_NOTA_ITEM, FMC.CLIENTE as CLIENTE_NF,"
      " PIE.GRUPO, PIE.MARCA, GCT.SUBSTITUICAO, PCF.CEST, PIE.CEST as CEST_ITEM"
      " from OFI_PECA_OS POS"
      " join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = POS.EMPRESA and PIE.ITEM_ESTOQUE = POS.ITEM_ESTOQUE"
      " left join") +
      tabela +
      QStringLiteral(
          "on PIR.EMPRESA = POS.EMPRESA and PIR.REVENDA = POS.REVENDA and PIR.ITEM_ESTOQUE = POS.ITEM_ESTOQUE"
          " left join PEC_CLASS_FISCAL PCF on PCF.CLASSIFICACAO = PIE.POSICAO_FISCAL"
          " and PCF.COD_SEGMENTO_NCM = PIE.COD_SEGMENTO_NCM"
          " join OFI_ORDEM_SERVICO OS on OS.EMPRESA = POS.EMPRESA and OS.REVENDA = POS.REVENDA"
          " and OS.NRO_OS = POS.NRO_OS and OS.CONTATO = POS.CONTATO"
          " join OFI_ATENDIMENTO OA on OA.EMPRESA = OS.EMPRESA and OA.REVENDA = OS.REVENDA and OA.CONTATO = OS.CONTATO"
          " join CAC_CONTATO CC on CC.EMPRESA = OS.EMPRESA and CC.REVENDA = OS.REVENDA and CC.CONTATO = OS.CONTATO"
          " join FAT_CLIENTE FCL on FCL.CLIENTE = CC.CLIENTE"
          " left join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = POS.EMPRESA and FMC.REVENDA = POS.REVENDA"
          " and FMC.CONTATO = POS.CONTATO_NF_REMESSA and FMC.INTEGRACAO_LIVRO_FISCAL = 'S'"
          " left join GER_CODIGO_TRIBUTACAO GCT on GCT.EMPRESA = PIE.EMPRESA and GCT.CODIGO_TRIBUTACAO = PIE.CODIGO_TRIBUTACAO_S");
  s += QStringLiteral(" where POS.EMPRESA = %1 and POS.REVENDA in (%2) ").arg(pEmpresa).arg(pRevenda) + anoMes;
  if (pItemEstoque >= 1) s += QStringLiteral(" and POS.ITEM_ESTOQUE = %1 ").arg(pItemEstoque);
  s += PecasTerceirosFiltroPecas(QStringLiteral("POS.ITEM_ESTOQUE"), sPfPecas);
  // condDatas brings its own leading "and" and decides which remittances this select covers.
  s += condDatas;
  s += PecasTerceirosFiltroGrupos(QStringLiteral("PIE"), PGrupos, PMarcas, PPItem, PUItem);
  s += QStringLiteral(
      " group by POS.ITEM_ESTOQUE, 2, FMC.TIPO_TRANSACAO, FCL.NOME, FMC.DTA_ENTRADA_SAIDA, FMC.NUMERO_NOTA_FISCAL,"
      " FCL.CLIENTE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA,"
      " PIE.POSICAO_FISCAL, PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN, FMC.CLIENTE, PIE.GRUPO, PIE.MARCA,"
      " GCT.SUBSTITUICAO, PCF.CEST, PIE.CEST");
  return s;
}

}  // namespace

// Joins up to five selects with the same columns: workshop remittances, one or two of them by
// date, then exits of the listed transactions, transfers to third parties and the stock in outside
// warehouses. "union" without "all" removes rows equal in every column, so an exit meeting two
// conditions is listed once.
QString TdmFuncoesGerais::MontaSQLQtdPecasTerceiros(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                                    const QString& pDataInicial, const QString& pDataFinal,
                                                    const QString& PGrupos, const QString& PMarcas,
                                                    const QString& PTabela, const QString& PAnoeMesTabela, int PAno,
                                                    int PMes, bool PConsideraTransfTerceiros, int PPItem, int PUItem,
                                                    const QString& sPfPecas) {
  // The transaction list is kept in sPvTransacoes_Fora and read again only when the company or the
  // branch list differs from the last call. A change to the parameter is therefore not seen by
  // repeated calls for the same pair.
  if (pEmpresa != EmpresaA || pRevenda != RevendaA) {
    EmpresaA = pEmpresa;
    RevendaA = pRevenda;
    sPvTransacoes_Fora = ObtemTransacoesNaoConsiderar();
  }
  const QString tabela = PecasTerceirosTabela(PTabela, QStringLiteral("PIR"));
  const QString anoMes = PTabela.trimmed().isEmpty() ? QString() : PAnoeMesTabela;
  const bool datas = PecasTerceirosDatas(pDataInicial, pDataFinal);
  // Not returned by the final date: no return note, or its finalized return is dated after it.
  const QString naoRetornado =
      QStringLiteral(" and (POS.CONTATO_NF_RETORNO is null or exists (select 1 from FAT_MOVIMENTO_CAPA FMCR"
                     " where FMCR.EMPRESA = POS.EMPRESA and FMCR.REVENDA = POS.REVENDA and FMCR.CONTATO ="
                     " POS.CONTATO_NF_RETORNO and FMCR.STATUS = 'F' and FMCR.DTA_ENTRADA_SAIDA > ") +
      pDataFinal + QStringLiteral(")) ");
  QString s;
  // With a period there are two selects: remittances dated inside it, both ends included, and
  // those dated before it. Both keep just what was still out at the final date. For a period from
  // the 1st to the 31st, a part sent the month before and returned on the 5th is left out.
  if (datas) {
    s = PecasTerceirosRemessasOS(pEmpresa, pRevenda,
                                 QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA between ") + pDataInicial +
                                     QStringLiteral(" and ") + pDataFinal + naoRetornado,
                                 pItemEstoque, tabela, anoMes, PGrupos, PMarcas, PPItem, PUItem, sPfPecas);
    s += QStringLiteral(" union ") +
         PecasTerceirosRemessasOS(pEmpresa, pRevenda,
                                  QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA < ") + pDataInicial + naoRetornado,
                                  pItemEstoque, tabela, anoMes, PGrupos, PMarcas, PPItem, PUItem, sPfPecas);
  } else {
    // Without a full period the part's current state decides: rows in situation T are taken,
    // whatever their dates.
    s = PecasTerceirosRemessasOS(pEmpresa, pRevenda, QStringLiteral(" and POS.SITUACAO = 'T' "), pItemEstoque,
                                 tabela, anoMes, PGrupos, PMarcas, PPItem, PUItem, sPfPecas);
  }
  // An empty list would produce "in ()", which is not valid SQL, so the whole branch is skipped.
  // The items arrive already quoted and separated by commas.
  if (!sPvTransacoes_Fora.isEmpty())
    s += PecasTerceirosSaidas(pEmpresa, pRevenda,
                              QStringLiteral("FMC.TIPO_TRANSACAO in (") + sPvTransacoes_Fora + QLatin1Char(')'),
                              pItemEstoque, pDataFinal, tabela, anoMes, PGrupos, PMarcas, PPItem, PUItem, sPfPecas);
  // Transfers are recognised by subtype S instead of by the parameter's list, and are added only
  // when the caller asks for them.
  if (PConsideraTransfTerceiros)
    s += PecasTerceirosSaidas(pEmpresa, pRevenda, QStringLiteral("FTT.SUBTIPO_TRANSACAO = 'S'"), pItemEstoque,
                              pDataFinal, tabela, anoMes, PGrupos, PMarcas, PPItem, PUItem, sPfPecas);
  // A third party's warehouse: the month's quantities, whatever part or list was asked.
  const QString dataFinal = pDataFinal.trimmed().isEmpty() ? QStringLiteral("cast(null as date)") : pDataFinal;
  // Stored quantities have no note, so constants fill the order, transaction type and note number,
  // and the final date stands as the movement date. The cast null used when there is no final date
  // still gives that column a date type. VAL_ESTOQUE takes the place of the item value and the
  // warehouse's customer that of CLIENTE_NF.
  s += QStringLiteral(
      " union select PIA.ITEM_ESTOQUE, cast('' as varchar(7)), cast('' as varchar(3)), sum(PIA.QUANTIDADE),"
      " sum(PIR.BASE_ICMS_RETIDO), sum(PIR.VAL_ICMS_RETIDO), FCL.NOME, ") + dataFinal +
       QStringLiteral(
           ", 0, FCL.CLIENTE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA,"
           " PIE.POSICAO_FISCAL, PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN, PIR.VAL_ESTOQUE, PIA.CLIENTE_ARMAZEM,"
           " PIE.GRUPO, PIE.MARCA, GCT.SUBSTITUICAO, PCF.CEST, PIE.CEST"
           " from PEC_ITEM_ARMAZEM PIA left join") + tabela +
       QStringLiteral(
           "on PIR.EMPRESA = PIA.EMPRESA and PIR.REVENDA = PIA.REVENDA and PIR.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE"
           " join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE"
           " left join PEC_CLASS_FISCAL PCF on PCF.CLASSIFICACAO = PIE.POSICAO_FISCAL"
           " and PCF.COD_SEGMENTO_NCM = PIE.COD_SEGMENTO_NCM"
           " join FAT_CLIENTE FCL on FCL.CLIENTE = PIA.CLIENTE_ARMAZEM"
           " left join GER_CODIGO_TRIBUTACAO GCT on GCT.EMPRESA = PIE.EMPRESA and GCT.CODIGO_TRIBUTACAO = PIE.CODIGO_TRIBUTACAO_S");
  // PAno and PMes choose the warehouse month and apply even when no period was given, so the
  // caller must pass real values.
  s += QStringLiteral(" where PIA.EMPRESA = %1 and PIA.REVENDA in (%2) ").arg(pEmpresa).arg(pRevenda) + anoMes +
       QStringLiteral(" and PIA.ANO = %1 and PIA.MES = %2 ").arg(PAno).arg(PMes);
  s += PecasTerceirosFiltroGrupos(QStringLiteral("PIE"), PGrupos, PMarcas, PPItem, PUItem);
  s += QStringLiteral(
      " group by PIA.ITEM_ESTOQUE, FCL.NOME, FCL.CLIENTE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO,"
      " PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA, PIE.POSICAO_FISCAL, PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN,"
      " PIR.VAL_ESTOQUE, PIA.CLIENTE_ARMAZEM, PIE.GRUPO, PIE.MARCA, GCT.SUBSTITUICAO, PCF.CEST, PIE.CEST");
  // The position 1 is ITEM_ESTOQUE here, so rows of a part stand together whichever select they
  // came from.
  return s + QStringLiteral(" order by 1");
}

// Joins three selects: invoice items of the given fulfilment subtype, free-description items of
// the same subtype, both marked X, and the notes of the transaction type set in PEC_PARAMETRO,
// marked S. Quantities carry no sign; the TIPO column tells entries from exits.
QString TdmFuncoesGerais::MontaSQLQtdFulfillment(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                                 const QString& pDataInicial, const QString& pDataFinal,
                                                 const QString& pTipoFulfillment, const QString& pTabela,
                                                 const QString& sPfPecas, const QString& pAnoMesTabela, int /*pAno*/,
                                                 int /*pMes*/, int PPItem, int PUItem) {
  // The type of the fulfilment note is read for the session's company and branch, not for pEmpresa
  // and pRevenda; with no parameter row it stays empty.
  const QVariantList r = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select TIPO_TRANSACAO_NFFULFILL from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
      {Aplicacao->Empresa(), Aplicacao->Revenda()});
  const QString tipoNf = r.isEmpty() ? QString() : r[0].toString();
  const QString anoMes = pTabela.trimmed().isEmpty() ? QString() : pAnoMesTabela;
  const bool datas = PecasTerceirosDatas(pDataInicial, pDataFinal);
  // Takes the column as a parameter because invoice items are filtered on FMI and free-description
  // items on PIE2.
  const auto filtrosPeca = [&](const QString& campo) {
    QString f;
    // A single part overrides the number range: with part 50 and a range from 100, only part 50 is
    // asked for. The list of parts in sPfPecas is added in both cases.
    if (pItemEstoque >= 1)
      f += QStringLiteral(" and ") + campo + QStringLiteral(" = %1 ").arg(pItemEstoque);
    else {
      if (PPItem > 0) f += QStringLiteral(" and ") + campo + QStringLiteral(" >= %1 ").arg(PPItem);
      if (PUItem > 0) f += QStringLiteral(" and ") + campo + QStringLiteral(" <= %1 ").arg(PUItem);
    }
    return f + PecasTerceirosFiltroPecas(campo, sPfPecas);
  };
  // Left open on purpose: the caller adds the column to compare and the closing parenthesis.
  const QString tipoSub = QStringLiteral("(select FTTX.TIPO from FAT_TIPO_TRANSACAO FTTX where FTTX.TIPO_TRANSACAO = ");
  // The %1 is the alias of the note header and is filled in at each use, FMC or FMC2. Testing with
  // "exists" avoids a further join.
  const QString subtipo = QStringLiteral(
      " and exists (select 1 from FAT_TIPO_TRANSACAO FTTS where FTTS.TIPO_TRANSACAO = %1.TIPO_TRANSACAO"
      " and FTTS.SUBTIPO_TRANSACAO = ") + QuotedStr(pTipoFulfillment) + QStringLiteral(") ");
  const QString juncoes = QStringLiteral(
      " join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE"
      " join PEC_GRUPO GRP on GRP.EMPRESA = PIE.EMPRESA and GRP.MARCA = PIE.MARCA and GRP.GRUPO = PIE.GRUPO"
      " join FAT_CLIENTE FCL on FCL.CLIENTE = FMC.CLIENTE"
      " join GER_CODIGO_TRIBUTACAO GCT on GCT.EMPRESA = PIE.EMPRESA and GCT.CODIGO_TRIBUTACAO = PIE.CODIGO_TRIBUTACAO_S"
      " join FAT_CODFISCAL_OPERACAO CFO on CFO.EMPRESA = FMI.EMPRESA and CFO.REVENDA = FMI.REVENDA"
      " and CFO.CODFISCAL_OPERACAO = FMI.CODFISCAL_OPERACAO");
  // Builds a whole select for invoice items, used once for the X rows and once for the S rows.
  // condTipo is added last, so it must begin with "and".
  const auto itens = [&](const QString& tip, const QString& condTipo) {
    QString s = QStringLiteral(
        "select FMC.DTA_ENTRADA_SAIDA, '") + tip + QStringLiteral("' as TIP, FMC.EMPRESA, FMC.REVENDA,"
        " FMC.NUMERO_NOTA_FISCAL, FMC.TIPO_TRANSACAO, FMC.DTA_DOCUMENTO, FMI.PEDIDO, FMI.QUANTIDADE,"
        " FMC.SERIE_NOTA_FISCAL, ");
    // SUBSTITUICAO is left out here and in the free-description select alike, which keeps the
    // branches of the union equal.
    s += PecasTerceirosColunasA(QStringLiteral("FMI.QUANTIDADE"), QStringLiteral("FMI.QUANTIDADE"), QStringLiteral("PIE"),
                                QStringLiteral("PIR"), QStringLiteral("FCL"), QStringLiteral("GRP"), QStringLiteral("GCT"),
                                QStringLiteral("FMC"), QStringLiteral("FMI.VAL_TOTAL_NOTA_ITEM"),
                                tipoSub + QStringLiteral("FMC.TIPO_TRANSACAO)"), false);
    s += QStringLiteral(" from FAT_MOVIMENTO_CAPA FMC join FAT_MOVIMENTO_ITEM FMI on ") +
         QLatin1String(kPecasTerceirosJuncaoNota) + QStringLiteral(" left join") +
         PecasTerceirosTabela(pTabela, QStringLiteral("PIR")) +
         QStringLiteral("on PIR.EMPRESA = FMI.EMPRESA and PIR.REVENDA = FMI.REVENDA and PIR.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE") +
         juncoes;
    s += QStringLiteral(" where FMC.EMPRESA = %1 and FMC.REVENDA in (%2) and FMC.STATUS = 'F' ").arg(pEmpresa).arg(pRevenda) +
         anoMes + filtrosPeca(QStringLiteral("FMI.ITEM_ESTOQUE"));
    // As in the list of third parties' parts, only the final date limits the rows; the initial one
    // just has to be filled.
    if (datas) s += QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA <= ") + pDataFinal;
    return s + condTipo;
  };
  // The X rows must also be integrated in the fiscal book, a condition the S rows do not have.
  QString s = itens(QStringLiteral("X"), QStringLiteral(" and FMC.INTEGRACAO_LIVRO_FISCAL = 'S' ") +
                                             subtipo.arg(QStringLiteral("FMC")));
  // Free-description items of the same transactions.
  s += QStringLiteral(
      " union all select FMC2.DTA_ENTRADA_SAIDA, 'X', FMC2.EMPRESA, FMC2.REVENDA, FMC2.NUMERO_NOTA_FISCAL,"
      " FMC2.TIPO_TRANSACAO, FMC2.DTA_DOCUMENTO, null, FMDL.QUANTIDADE, FMC2.SERIE_NOTA_FISCAL, ");
  s += PecasTerceirosColunasA(QStringLiteral("FMDL.QUANTIDADE"), QStringLiteral("FMDL.QUANTIDADE"), QStringLiteral("PIE2"),
                              QStringLiteral("PIR2"), QStringLiteral("FCL2"), QStringLiteral("GRP2"),
                              QStringLiteral("GCT2"), QStringLiteral("FMC2"), QStringLiteral("FMDL.VAL_TOTAL_NOTA_ITEM"),
                              tipoSub + QStringLiteral("FMC2.TIPO_TRANSACAO)"), false);
  // The part is again found by its public code, and the stock data come from PEC_ITEM_REVENDA
  // whatever pTabela says. The fiscal operation is not joined, so an item without one stays in the
  // list.
  s += QStringLiteral(
      " from FAT_MOVIMENTO_CAPA FMC2 join FAT_MOVIMENTO_DESC_LIVRE FMDL on FMC2.EMPRESA = FMDL.EMPRESA"
      " and FMC2.REVENDA = FMDL.REVENDA and FMC2.NUMERO_NOTA_FISCAL = FMDL.NUMERO_NOTA_FISCAL"
      " and FMC2.SERIE_NOTA_FISCAL = FMDL.SERIE_NOTA_FISCAL and FMC2.TIPO_TRANSACAO = FMDL.TIPO_TRANSACAO"
      " and FMC2.CONTADOR = FMDL.CONTADOR"
      " join PEC_ITEM_ESTOQUE PIE2 on PIE2.EMPRESA = FMDL.EMPRESA and PIE2.ITEM_ESTOQUE_PUB = FMDL.CODIGO_ITEM"
      " left join PEC_ITEM_REVENDA PIR2 on PIR2.EMPRESA = FMDL.EMPRESA and PIR2.REVENDA = FMDL.REVENDA"
      " and PIR2.ITEM_ESTOQUE = PIE2.ITEM_ESTOQUE"
      " join FAT_CLIENTE FCL2 on FCL2.CLIENTE = FMC2.CLIENTE"
      " join PEC_GRUPO GRP2 on GRP2.EMPRESA = PIE2.EMPRESA and GRP2.MARCA = PIE2.MARCA and GRP2.GRUPO = PIE2.GRUPO"
      " join GER_CODIGO_TRIBUTACAO GCT2 on GCT2.EMPRESA = PIE2.EMPRESA and GCT2.CODIGO_TRIBUTACAO = PIE2.CODIGO_TRIBUTACAO_S");
  // The month condition is missing on purpose of the joins above: it concerns the caller's table,
  // which this select does not read.
  s += QStringLiteral(" where FMC2.EMPRESA = %1 and FMC2.REVENDA in (%2) and FMC2.STATUS = 'F' ").arg(pEmpresa).arg(pRevenda) +
       filtrosPeca(QStringLiteral("PIE2.ITEM_ESTOQUE")) + subtipo.arg(QStringLiteral("FMC2"));
  if (datas) s += QStringLiteral(" and FMC2.DTA_ENTRADA_SAIDA <= ") + pDataFinal;
  // The fulfilment invoices themselves.
  s += QStringLiteral(" union all ") +
       itens(QStringLiteral("S"), QStringLiteral(" and FMC.TIPO_TRANSACAO = ") + QuotedStr(tipoNf) + QLatin1Char(' '));
  // There is no "order by", unlike in the other two lists, so the caller cannot count on any row
  // order. With "union all", a note that meets both the subtype and the note type appears once as
  // X and once as S.
  return s;
}
