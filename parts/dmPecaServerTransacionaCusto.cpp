// The posting of a parts invoice: the costs and stock of the note's items recomputed after its lines.
#include "parts/dmPecaServer.h"

#include "parts/dmPecaServerTransacionaInterno.h"

// ============================================================================================
// Costs after the lines
// ============================================================================================

void TdmPecaServer::Recalcula(TComandosNota& c, TNotaPostagem& n) {
  // Holds the note's own item codes, duplicates included; the relation to stock items is applied
  // in the loop below.
  QList<int> itens;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM") + kChaveNota +
                                  QStringLiteral(" order by ITEM_ESTOQUE"),
                              Chave(n));
    while (q.next()) itens.append(q.value(0).toInt());
    q.finish();
  }
  // An excluded note has no lines left: its items are those of the exclusion list.
  if (itens.isEmpty()) itens = n.ItensExclusao;
  // Keeps stock codes, not the note's codes: if own items 10 and 11 both relate to stock item 7,
  // item 7 is recomputed once.
  QSet<int> feitos;
  for (int proprio : itens) {
    // The join to PEC_ITEM_ESTOQUE drops a relation whose target item does not exist; the own code
    // then stands for itself.
    const QVariant rel =
        c.Escalar(QStringLiteral("select R.ITEM_ESTOQUE from PEC_ITEM_RELACAO R join PEC_ITEM_ESTOQUE E on "
                                 "E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE where "
                                 "R.EMPRESA = ? and R.ITEM_PUBLICO = ?"),
                  {n.Empresa, proprio});
    const int item = rel.isValid() ? rel.toInt() : proprio;
    if (feitos.contains(item)) continue;
    feitos.insert(item);
    const QVariantList chave{n.Empresa, n.Revenda, item};
    // The note contact's committed counter lines of the item give their commitment back.
    if (n.BalcaoComprometido)
      c.Executa(QStringLiteral("update PEC_PECA_BALCAO set QTDE_COMPROMETIDA = 0 where EMPRESA = ? and REVENDA = ? and "
                               "ITEM_ESTOQUE = ? and ATENDE_BALCAO = ? and COMPROMETIDO = 'S'"),
                chave + QVariantList{n.Contato});
    // The reservation sums of the item, in one query: requested, on service orders (other contacts
    // and orders, and the note's own of another service kind), counter and boutique commitments.
    const QString somaOS = QStringLiteral(
        "(select sum(OS.QUANTIDADE) from OFI_PECA_OS OS join OFI_SOLICITACAO S on S.EMPRESA = OS.EMPRESA and S.REVENDA "
        "= OS.REVENDA and S.CONTATO = OS.CONTATO and S.NRO_SOLICITACAO = OS.NRO_SOLICITACAO where OS.EMPRESA = ? and "
        "OS.REVENDA = ? and OS.ITEM_ESTOQUE = ? and OS.SITUACAO = 'R' and OS.TIPO_LANCAMENTO in (1, 2) and "
        "coalesce(S.GAR_RECALL_FCA, 'N') = 'N' and %1)");
    const QString balcao = QStringLiteral(
        "(select sum(QTDE_COMPROMETIDA) from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? "
        "and "
        "COMPROMETIDO = 'S' and CONTATO_BOUTIQUE = '%1')");
    // Five scalar subqueries over Firebird's one-row RDB$DATABASE, so one row comes back even when
    // nothing is reserved. The parameters are positional and must follow the subqueries: 3, 5, 6,
    // 3 and 3 values.
    QSqlQuery& somas = c.Consulta(
        QStringLiteral("select (select sum(PS.QTD_ALOCADA) from OFI_PECA_SOLICITADA PS join OFI_SOLICITACAO S on "
                       "S.EMPRESA = PS.EMPRESA and S.REVENDA = PS.REVENDA and S.CONTATO = PS.CONTATO and "
                       "S.NRO_SOLICITACAO = PS.NRO_SOLICITACAO where PS.EMPRESA = ? and PS.REVENDA = ? and "
                       "PS.ITEM_ESTOQUE = ? and PS.SITUACAO in (2, 4) and coalesce(S.GAR_RECALL_FCA, 'N') = 'N'), ") +
            somaOS.arg(QStringLiteral("not (OS.CONTATO = ? and OS.NRO_OS = ?)")) + QStringLiteral(", ") +
            somaOS.arg(QStringLiteral("OS.CONTATO = ? and OS.NRO_OS = ? and coalesce(S.TIPO_SERVICO_OS, '') <> ?")) +
            QStringLiteral(", ") + balcao.arg(QLatin1Char('N')) + QStringLiteral(", ") +
            balcao.arg(QLatin1Char('S')) +
            QStringLiteral(" from RDB$DATABASE"),
        chave + chave + QVariantList{n.Contato, n.NroOS} + chave + QVariantList{n.Contato, n.NroOS, n.TipoOS} + chave +
            chave);
    double solicitado = 0, naOS = 0, negociacao = 0, boutique = 0;
    if (somas.next()) {
      solicitado = Num(somas.value(0));
      naOS = Num(somas.value(1)) + Num(somas.value(2));
      negociacao = Num(somas.value(3));
      boutique = Num(somas.value(4));
    }
    somas.finish();
    if (naOS < 0) naOS = 0;
    // sets and v run in parallel, and the positions matter: index 0 is QTD_ORCADA and index 1 is
    // QTD_ALOCADA, which the warranty case below removes by number.
    QStringList sets{QStringLiteral("QTD_ORCADA = ?"), QStringLiteral("QTD_ALOCADA = ?"),
                     QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE = ?"), QStringLiteral("QTD_NEGOCIACAO = ?")};
    QVariantList v{solicitado, naOS, boutique, negociacao};
    // PedidoUltimaEntrada is the order of the last entry line that PostaLinha posted with "N".
    // When it is a warranty order, one of the first two columns keeps the value the lines gave it.
    if (n.NovaGarantia == QLatin1String("S") && !n.PedidoUltimaEntrada.isEmpty() &&
        Txt(c.Escalar(QStringLiteral("select TIPO from PEC_PEDIDO where EMPRESA = ? and REVENDA = ? and PEDIDO = ?"),
                      {n.Empresa, n.Revenda, n.PedidoUltimaEntrada})) == QLatin1String("G")) {
      const QString semEstoque = Txt(
          c.Escalar(QStringLiteral(
                        "select OPS.SEM_ESTOQUE from PEC_ITEM_PEDIDO PIP join OFI_PECA_SOLICITADA OPS on OPS.EMPRESA = "
                        "PIP.EMPRESA and OPS.REVENDA = PIP.REVENDA and OPS.CONTATO = PIP.CONTATO and "
                        "OPS.ITEM_ESTOQUE = PIP.ITEM_ESTOQUE where PIP.EMPRESA = ? and PIP.REVENDA = ? and PIP.PEDIDO "
                        "= ? and PIP.ITEM_ESTOQUE = ?"),
                    {n.Empresa, n.Revenda, n.PedidoUltimaEntrada, item}));
      // With SEM_ESTOQUE = 'S' index 0 goes, so QTD_ORCADA is not recomputed; otherwise index 1
      // goes and QTD_ALOCADA is left.
      const int fora = semEstoque == QLatin1String("S") ? 0 : 1;
      sets.removeAt(fora);
      v.removeAt(fora);
    }
    // Rows that already hold the sums are not rewritten.
    QStringList difere;
    // The text before the first blank is the column: "QTD_ORCADA = ?" becomes
    // "coalesce(QTD_ORCADA, 0) <> ?". A null column with a sum of 0 therefore counts as equal.
    for (const QString& a : sets) difere << QStringLiteral("coalesce(%1, 0) <> ?").arg(a.section(u' ', 0, 0));
    c.UltimoAtualiza = QStringLiteral("update PEC_ITEM_REVENDA set ") + sets.join(QStringLiteral(", ")) + kOnde +
                       QStringLiteral(" and (") + difere.join(QStringLiteral(" or ")) + u')';
    // v is bound twice, first for the assignments and then for the comparisons, with the row key
    // between them.
    c.Executa(c.UltimoAtualiza, v + chave + v);
    if (dmGeralServer && n.DtaEntradaSaida.isValid()) {
      const QString data = DateToStr(DateTimeFromQDate(n.DtaEntradaSaida.toDate()));
      if (!dmGeralServer->LancaEncerramentoItem(n.Empresa, n.Revenda, item, data, false)) {
        // The library's own reason, kept by the connection module; a generic text when it kept none.
        const QString motivo = dmConexao ? dmConexao->GetMensagemErro() : QString();
        // The exception leaves the loop, so the items after the refused one are not recomputed.
        throw EPostagem(motivo.trimmed().isEmpty() ? QStringLiteral("Encerramento do item [%1] recusado.").arg(item)
                                                   : motivo);
      }
    }
    const QString data = DateToStr(DateTimeFromQDate(n.DtaEntradaSaida.toDate()));
    if (!n.TerceirosUltimaLinha && !n.MovInterna) AcertaEstoque(n.Empresa, n.Revenda, item, data, false);
    // PostaLinha ends a P or R line with TerceirosUltimaLinha set, which makes the condition above
    // false; this call covers those subtypes, internal movements included.
    if (Subtipo(n, "PR")) AcertaEstoque(n.Empresa, n.Revenda, item, data, false);
  }
}
