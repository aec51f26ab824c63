// The posting of a parts invoice: one line of the note, its stock and the Renault warranty order of the line.
#include "parts/dmPecaServer.h"

#include "parts/dmPecaServerTransacionaInterno.h"
#include "platform/numeracao/Numeracao.h"

// ============================================================================================
// One line
// ============================================================================================

int TdmPecaServer::PostaLinha(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  // s carries the stock direction, so a line of 5 adds 5 with s = 1 and takes 5 off with s = -1.
  // It is tested apart from Direcao, which tells an entry from an exit. The steps below share one
  // PEC_ITEM_REVENDA row and later ones read what earlier ones wrote, so their order is part of
  // the result.
  const int s = n.Sinal;
  const double q = l.Quantidade;
  // "N" posts the note; the other values handled here are "E", which feeds the exclusion list, and
  // "C", which unlinks orders. Several steps run only for "N" because a reversal must not stamp
  // dates, prices or receipts.
  const bool lanca = n.Operacao == QLatin1String("N");
  const bool entrada = n.Direcao == QLatin1String("E"), saida = n.Direcao == QLatin1String("S");
  // Recalcula falls back to this list when the note has no lines left, so it must hold the note's
  // own code, before the relation is applied.
  if (n.Operacao == QLatin1String("E")) n.ItensExclusao.append(l.ItemProprio);

  // Monthly demand: the first movement of the month of an item clears its counters.
  if (!n.ItensDemanda.contains(l.ItemProprio)) {
    // The item is marked before the month is tested, so a second line of the same item skips the
    // whole step, whatever the first one did.
    n.ItensDemanda.insert(l.ItemProprio);
    const QDate proc = DateTimeToQDate(n.Processamento);
    if (proc.month() == n.DataBanco.month()) {
      const QDate ini(proc.year(), proc.month(), 1);
      // First day of the next month less one day gives the month's last day, so a leap-year
      // February ends on the 29th. Both bounds are inclusive in the search for another final note,
      // and this note's own number is excluded so that it does not count as an earlier movement.
      const QDate fim = ini.addMonths(1).addDays(-1);
      // One statement: rows already at zero, and items with another final note of the month, are
      // left alone.
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA R set DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, "
                         "DEMANDA_TELEMARK = 0, OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where R.EMPRESA = ? and "
                         "R.REVENDA = ? and R.ITEM_ESTOQUE = ? and (coalesce(R.DEMANDA_BALCAO, 0) <> 0 or "
                         "coalesce(R.DEMANDA_OFICINA, 0) <> 0 or coalesce(R.DEMANDA_TELEMARK, 0) <> 0 or "
                         "coalesce(R.OCORRENCIA_VENDAS, 0) <> 0 or coalesce(R.DEMANDA_MES, 0) <> 0) and not exists "
                         "(select 1 from FAT_MOVIMENTO_ITEM I join FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA "
                         "and C.REVENDA = I.REVENDA and C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and "
                         "C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and "
                         "C.CONTADOR = I.CONTADOR where I.EMPRESA = R.EMPRESA and I.REVENDA = R.REVENDA and "
                         "I.ITEM_ESTOQUE = R.ITEM_ESTOQUE and C.STATUS = 'F' and C.DTA_ENTRADA_SAIDA between ? "
                         "and ? and C.NUMERO_NOTA_FISCAL <> ?)"),
          {n.Empresa, n.Revenda, l.ItemProprio, ini, fim, n.NotaFiscal});
    }
  }

  // Must come before the availability test and the main update, which read the order type, the
  // warranty contact and the without-stock mark it fills in. It works with ItemProprio, so it does
  // not need the relation resolved below.
  GarantiaRenault(c, n, l);
  // Item codes through the public-to-stock relation.
  auto relacao = [&](int codigo) {
    // The join requires the related item to exist in PEC_ITEM_ESTOQUE; without such a row the code
    // is returned unchanged.
    const QVariant v = c.Escalar(QStringLiteral("select R.ITEM_ESTOQUE from PEC_ITEM_RELACAO R join PEC_ITEM_ESTOQUE E "
                                                "on E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE where "
                                                "R.EMPRESA = ? and R.ITEM_PUBLICO = ?"),
                                 {n.Empresa, codigo});
    return v.isValid() ? v.toInt() : codigo;
  };
  // From here two codes are in use: l.Item is the balance row that moves, while l.ItemProprio
  // stays the code written on the note's line. They differ when the own item has a relation, and
  // mixing them up would update no row or the wrong one.
  l.Item = relacao(l.ItemProprio);
  // 0 means that the line names no separate receiving item; the transit step then uses l.Item.
  if (l.ItemRecebTransf > 0) l.ItemRecebTransf = relacao(l.ItemRecebTransf);
  const QVariantList item = Item(n, l.Item);

  // An exit that takes the whole stock takes the whole stock value.
  if (saida && lanca) {
    // Has to be read before the main update changes QTD_CONTABIL. A line without its own
    // dealership uses the note's.
    QSqlQuery& e = c.Consulta(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA") + kOnde,
                              {n.Empresa, l.RevendaLinha ? l.RevendaLinha : n.Revenda, l.ItemProprio});
    double qtd = 0, val = 0;
    bool achou = false;
    if (e.next()) {
      achou = true;
      qtd = Num(e.value(0));
      val = Num(e.value(1));
    }
    e.finish();
    // Quantities are doubles, so equality allows 0.001. With 4 pieces worth 100.02 in stock, an
    // exit of 4 at an average cost of 100.00 takes 100.02 and leaves no 0.02 behind on an empty
    // stock. The same value is written to the note's line, which keeps both in agreement.
    if (achou && std::fabs(q - qtd) <= 0.001) {
      l.CustoEstoqueTotal = val;
      c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = ?") + kChaveNota +
                    QStringLiteral(" and ORDEM = ?"),
                QVariantList{val} + Chave(n) + QVariantList{l.Ordem});
    }
  }
  // A line cost of 0.001 or less becomes 0.01, even when the whole stock value was taken above.
  // Otherwise the whole stock value goes first, then the average cost. CustoMedio is the cost of
  // the full line, not of one piece.
  l.ValorCusto = l.CustoMedio <= 0.001 ? 0.01 : (l.CustoEstoqueTotal != 0 ? l.CustoEstoqueTotal : l.CustoMedio);
  // The cost without ST has the same floor but no whole-stock case.
  l.ValorCustoSemST = l.CustoMedioSemST <= 0.001 ? 0.01 : l.CustoMedioSemST;
  // A pair counts when both its base and its value are positive. An exit skips the first pair and
  // can use only the auxiliary one; with neither pair both amounts stay 0 and the retained columns
  // do not move.
  if (l.BaseRetido > 0 && l.ValRetido > 0 && !saida) {
    l.RetidoBase = l.BaseRetido;
    l.RetidoValor = l.ValRetido;
  } else if (l.BaseRetidoAux > 0 && l.ValRetidoAux > 0) {
    l.RetidoBase = l.BaseRetidoAux;
    l.RetidoValor = l.ValRetidoAux;
  }
  // A line cost of 30 for 4 pieces gives 7.5 each; a zero quantity keeps the line cost and avoids
  // the division.
  l.CustoUnitario = q != 0 ? l.CustoMedio / q : l.CustoMedio;

  // FCI lots.
  if (!l.CodigoFCI.isEmpty()) {
    // The time lives in n and advances a minute for each line with an FCI code: the first such
    // line gets the start time plus 1 minute, the second plus 2. Lines of one note therefore never
    // share a time.
    n.DataFCI = n.DataFCI.addSecs(60);
    // Without a quantity text of its own the line passes its quantity with three decimals and a
    // comma, so 2.5 goes as "2,500".
    AtualizaFCIItem(c, n.Operacao, n.Empresa, n.Revenda, n.Direcao, n.Subtipo, l.Item, l.CodigoFCI, l.PrcImportacao,
                    l.QtdeCadaFCI.isEmpty() ? QString::number(q, 'f', 3).replace(u'.', u',') : l.QtdeCadaFCI, n.DataFCI,
                    Chave(n) + QVariantList{l.Ordem});
  }
  if (n.Boutique) InsereItemBoutique(c, n, l.Ordem, s * q, l.Item);

  // Volvo orders: the waits without an order are bound to the line's order, whatever the operation.
  if (n.Marca == QLatin1String("VOLV") && n.TipoMarca == QLatin1String("Q") && !l.Pedido.isNull())
    AtualizaPedidoVolvo(c, l.ItemProprio, l.Pedido, q);
  // Conference quantity and pending orders.
  if (l.Conferencia == QLatin1String("S") && entrada) {
    // The main update adds this quantity to QTD_CONFERENCIA. Clearing Compromete acts on the note,
    // not just on this line: neither this line nor the later ones look up pending orders or commit
    // stock.
    l.QtdConferencia = q;
    n.Compromete = false;
  }
  if (n.Compromete && !l.Pedido.isNull() && !l.Pedido.isEmpty()) {
    // An order with a named dealership also accepts parts waiting at another dealership, which
    // must have status '1'; parts waiting at the order's own dealership use the other list.
    // Without a named dealership the note's is used, and neither '1' nor '6' counts as pending.
    if (!l.RevendaPedido.isEmpty())
      l.PedidoPendente = c.Existe(
          QStringLiteral("select 1 from PEC_ITEM_PEDIDO IP join OFI_PECA_PENDENTE PP on PP.EMPRESA = IP.EMPRESA and "
                         "PP.PEDIDO = IP.PEDIDO and PP.ITEM_ESTOQUE = IP.ITEM_ESTOQUE where IP.EMPRESA = ? and "
                         "IP.PEDIDO = ? and IP.ITEM_ESTOQUE = ? and IP.REVENDA = ? and PP.REVENDA_PEDIDO = IP.REVENDA "
                         "and ((PP.REVENDA = PP.REVENDA_PEDIDO and PP.STATUS_PROVIDENCIA in ('0','2','3','5','6')) or "
                         "(PP.STATUS_PROVIDENCIA = '1' and PP.REVENDA <> PP.REVENDA_PEDIDO))"),
          {n.Empresa, l.Pedido, l.Item, l.RevendaPedido.toInt()});
    else
      l.PedidoPendente = c.Existe(
          QStringLiteral("select 1 from PEC_ITEM_PEDIDO IP join OFI_PECA_PENDENTE PP on PP.EMPRESA = IP.EMPRESA and "
                         "PP.PEDIDO = IP.PEDIDO and PP.ITEM_ESTOQUE = IP.ITEM_ESTOQUE where IP.EMPRESA = ? and "
                         "IP.PEDIDO = ? and IP.ITEM_ESTOQUE = ? and IP.REVENDA = ? and PP.REVENDA = IP.REVENDA and "
                         "PP.STATUS_PROVIDENCIA in ('0','2','3','5')"),
          {n.Empresa, l.Pedido, l.Item, n.Revenda});
  }
  // Non-zero only for an entry whose order has parts waiting. Both the availability test and the
  // commitment column read it.
  l.QtdCompromete = entrada && n.Compromete && l.PedidoPendente ? q : 0;
  // The note's totals take the cost as it stands, without the 0.01 floor that goes to the stock
  // value.
  n.SomaCusto += l.CustoEstoqueTotal != 0 ? l.CustoEstoqueTotal : l.CustoMedio;
  n.SomaCustoSemST += l.CustoMedioSemST;

  // Future delivery and future sale.
  auto futura = [&](const char* coluna, int sinal) {
    // A decrease is applied only when the column holds enough: with 3 held and a line of 5 the row
    // is left as it is, so the column does not turn negative. The second statement then sets
    // anything under 0.01 to 0, null included, which clears rounding residue.
    const QString col = QLatin1String(coluna);
    QString sql = QStringLiteral("update PEC_ITEM_REVENDA set %1 = coalesce(%1, 0) + ?").arg(col) + kOnde;
    if (sinal < 0) sql += QStringLiteral(" and coalesce(%1, 0) >= ?").arg(col);
    c.UltimoAtualiza = sql;
    c.Executa(sql, sinal < 0 ? QVariantList{-q} + item + QVariantList{q} : QVariantList{q} + item);
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(col) + kOnde +
                  QStringLiteral(" and coalesce(%1, 0) < 0.01").arg(col),
              item);
  };
  // The signs are opposed because each column counts what is still outstanding: an entry with s =
  // 1 lowers the quantity awaiting delivery by q, and its reversal raises it again.
  if (n.EntregaFutura == QLatin1String("S") && entrada) futura("QTD_ENTREGA_FUTURA", -s);
  // A sale already has s = -1, so s itself lowers the outstanding quantity.
  if (n.VendaFutura == QLatin1String("S") && saida) futura("QTD_VENDA_FUTURA", s);

  // Cummins order quantity of the exits of an order note.
  if (saida && n.NotaOrdem == QLatin1String("S") && n.Marca == QLatin1String("CUMI")) {
    if (n.Operacao != QLatin1String("C")) {
      QString sql = QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORDEM = coalesce(QTD_ORDEM, 0) + ?") + kOnde;
      QVariantList v = QVariantList{s * q} + item;
      // The extra condition belongs to decreases alone, and its parameter goes after the key
      // because it stands last in the statement.
      if (s < 0) {
        sql += QStringLiteral(" and coalesce(QTD_ORDEM, 0) >= ?");
        v << q;
      }
      c.Executa(sql, v);
      // "QTD_ORDEM <> 0" is not true for null, so null rows and rows already at 0 are not
      // rewritten.
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORDEM = 0") + kOnde +
                    QStringLiteral(" and coalesce(QTD_ORDEM, 0) < 0.01 and QTD_ORDEM <> 0"),
                item);
    } else if (!n.OrdensCumminsCanceladas) {
      // The update below covers all items of the contact, so the first cancelled line does the
      // work for the whole note and the flag spares the rest.
      n.OrdensCumminsCanceladas = true;
      c.Executa(QStringLiteral("update CUM_NF_ORDEM_ITEM set STATUS = 'C' where EMPRESA = ? and REVENDA = ? and "
                               "CONTATO = ?"),
                {n.EmpresaSessao, n.RevendaSessao, n.Contato});
    }
  }
  // Subtipo matches when the note's subtype is exactly one of these letters. Subtypes S, P, R and
  // L skip this block, main update included, and move their own columns further down.
  if (Subtipo(n, "ADINT")) {
    // Ordered quantity of an entry that fills an order.
    if (s > 0 && !l.Pedido.isEmpty()) {
      // An entry may fill an order placed by another dealership; the ordered quantity then comes
      // off that dealership's row, not off the note's.
      const int revPedido = entrada && !l.RevendaPedido.isEmpty() ? l.RevendaPedido.toInt() : l.RevendaLinha;
      const QVariantList ip{n.Empresa, revPedido, l.Item};
      // The clearing must precede the subtraction. With 10 ordered and a line of 6, this leaves 10
      // and the next statement gives 4. In the reverse order the 4 would then be below 6 and be
      // cleared to 0.
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = 0") + kOnde + QStringLiteral(" and QTD_PEDIDA < ?"),
          ip + QVariantList{q});
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = QTD_PEDIDA - ?") + kOnde +
                    QStringLiteral(" and QTD_PEDIDA >= ?"),
                QVariantList{q} + ip + QVariantList{q});
    }
    // Availability.
    const bool recompra = n.RecompraGM || n.RecompraMBB || n.PedidoCummins || n.Cumpas;
    // Tests movements that take stock away: the reversals, and a return with s < 0 unless its
    // quantity is under conference or it belongs to a buy-back or order process. The ordinary
    // posting of a sale is not tested here.
    if ((!lanca && s < 0) || (n.Subtipo == QLatin1String("D") && s < 0 && l.QtdConferencia == 0 && !recompra)) {
      // Free quantity is the accounted stock less everything set aside in the row. A row that is
      // missing leaves it at 0 and the message shows the internal code in place of the public one.
      QSqlQuery& d = c.Consulta(
          QStringLiteral("select E.ITEM_ESTOQUE_PUB, R.QTD_CONTABIL - (coalesce(R.QTD_NEGOCIACAO, 0) + "
                         "coalesce(R.QTD_BOUTIQUE, 0) + coalesce(R.QTD_ALOCADA, 0) + coalesce(R.QTD_ORCADA, 0) + "
                         "coalesce(R.QTD_LITIGIO, 0) + coalesce(R.QTD_TERCEIROS, 0) + coalesce(R.QTD_CONFERENCIA, 0) + "
                         "coalesce(R.QTD_FULFILLMENT, 0) + coalesce(R.QTD_NEGOCIACAO_FULFILLMEN, 0) + "
                         "coalesce(R.QTD_COMPROMETIDA, 0)) from PEC_ITEM_ESTOQUE E join PEC_ITEM_REVENDA R on "
                         "R.EMPRESA = E.EMPRESA and R.ITEM_ESTOQUE = E.ITEM_ESTOQUE where R.EMPRESA = ? and R.REVENDA "
                         "= ? and R.ITEM_ESTOQUE = ?"),
          item);
      QString publico = QString::number(l.Item);
      double livre = 0;
      if (d.next()) {
        publico = Txt(d.value(0));
        livre = Num(d.value(1));
      }
      d.finish();
      // A Renault warranty line counts its own quantity only when the note's contact has counter
      // lines; the orders of types 450, 480 and 490 are never refused for lack of quantity.
      const bool somaLinha =
          l.ContatoGarantia == 0 ||
          c.Existe(
              QStringLiteral("select 1 from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ?"),
              {n.Empresa, n.Revenda, n.Contato});
      // Adding q makes the test ask whether the free quantity is already below zero. With -2 free
      // and a line of 5, 3 are available and the 2 missing refuse it; with 1 free, 6 are available
      // and it passes. When q is not added, the free quantity must cover the whole line, so 1 free
      // against 5 is refused.
      const double disponivel = livre + l.QtdCompromete + (somaLinha ? q : 0);
      const bool semRecusa = l.TipoPedidoRenault == 450 || l.TipoPedidoRenault == 480 || l.TipoPedidoRenault == 490;
      if (!semRecusa && q - disponivel > 0.001) {
        FsPbMensagemTran =
            QStringLiteral("Quantidade em Estoque do Item [%1] não permite Cancelamento/Exclusão.").arg(publico);
        // A non-zero result means that the posting must not go on: 1 for lack of quantity, 2 for a
        // negative quantity, with the text in FsPbMensagemTran. Statements above have already run
        // for this line, so the caller is left with a partly posted line.
        return 1;
      }
      if (ExisteQuantidadeNegativa(c, n.Empresa, n.Revenda, l.ItemProprio)) {
        FsPbMensagemTran = QStringLiteral("Item [%1] possui quantidade negativa. Verificar!").arg(publico);
        return 2;
      }
    }
    // Main update (a return of goods sent to third parties moves their quantity instead, and
    // re-links no warranty order).
    const bool retornoTerceiros = entrada && n.Subtipo == QLatin1String("D") && n.TipoRef == QLatin1String("S") &&
                                  n.SubtipoRef == QLatin1String("S");
    if (!retornoTerceiros) {
      // Returns at once unless the line's warranty part was ordered without stock. It shares the
      // condition of the main update, so request line and stock move together or not at all.
      RelinkaGarantiaRenault(c, n, l);
      bool terceiros = false;
      if (n.GarantiaTerceiros) {
        // The transaction type decides which test applies: type "E" looks at the subtypes and at
        // the CFOP of this very line, the other types at the recall transaction or at the note the
        // return refers to.
        const QString tipo = Txt(
            c.Escalar(QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ?"), {n.Transacao}));
        auto cfopRemessa = [&](const QString& sql, const QVariantList& v) {
          return Txt(c.Escalar(sql, v)) == QLatin1String("S");
        };
        if (tipo == QLatin1String("E"))
          terceiros = (n.Subtipo == QLatin1String("D") && n.SubtipoRef == QLatin1String("P")) ||
                      n.Subtipo == QLatin1String("P") ||
                      cfopRemessa(QStringLiteral("select O.SIMPLES_REMESSA_FCA from FAT_MOVIMENTO_ITEM I join "
                                                 "FAT_CODFISCAL_OPERACAO O on O.EMPRESA = I.EMPRESA and O.REVENDA = "
                                                 "I.REVENDA and O.CODFISCAL_OPERACAO = I.CODFISCAL_OPERACAO where "
                                                 "I.EMPRESA = ? and I.REVENDA = ? and I.NUMERO_NOTA_FISCAL = ? and "
                                                 "I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? and I.CONTADOR = ? "
                                                 "and I.ORDEM = ?"),
                                  Chave(n) + QVariantList{l.Ordem});
        else
          // The recall type, or a return exit whose referenced operation sent the item under a
          // remittance CFOP.
          terceiros =
              n.Transacao == Txt(c.Escalar(QStringLiteral("select TIPO_TRANSACAO_RECALL from FCA_PARAMETRO "
                                                          "where EMPRESA = ? and REVENDA = ?"),
                                           {n.Empresa, n.Revenda})) ||
              (n.Direcao == QLatin1String("S") && n.Subtipo == QLatin1String("D") && n.FatOperacaoOriginal != 0 &&
               c.Existe(QStringLiteral("select 1 from FAT_MOVIMENTO_CAPA C join FAT_MOVIMENTO_ITEM I on "
                                       "I.EMPRESA = C.EMPRESA and I.REVENDA = C.REVENDA and "
                                       "I.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and I.SERIE_NOTA_FISCAL = "
                                       "C.SERIE_NOTA_FISCAL and I.TIPO_TRANSACAO = C.TIPO_TRANSACAO and "
                                       "I.CONTADOR = C.CONTADOR join FAT_CODFISCAL_OPERACAO O on O.EMPRESA = "
                                       "I.EMPRESA and O.REVENDA = I.REVENDA and O.CODFISCAL_OPERACAO = "
                                       "I.CODFISCAL_OPERACAO where C.EMPRESA = ? and C.REVENDA = ? and "
                                       "C.FATOPERACAO = ? and I.ITEM_ESTOQUE = ? and O.SIMPLES_REMESSA_FCA = "
                                       "'S'"),
                        {n.Empresa, n.Revenda, n.FatOperacaoOriginal, l.Item}));
        n.AvaliouTerceiros = true;
      }
      // Overwritten by each line that gets here, so after the lines it describes the last one;
      // Recalcula reads it to decide whether to call AcertaEstoque.
      n.TerceirosUltimaLinha = terceiros;
      // The statement is built in pieces. Each "?" added to sets needs its value added to v in the
      // same order, and the row key is appended last. A piece inserted without its value shifts
      // all the parameters after it.
      QStringList sets;
      QVariantList v;
      // The quantity part: a Renault order line without stock moves the stock and the budgeted
      // quantity; a Renault order of type 480 moves the manufacturing quantity only.
      const bool renaultSemEstoque = l.SemEstoque == QLatin1String("S");
      const bool renaultFabricacao = !renaultSemEstoque && l.TipoPedidoRenault == 480;
      // Exactly one branch supplies the quantity part, tested in this order: without stock,
      // manufacturing, internal movement, third parties, ordinary stock. QTD_CONTABIL moves in the
      // first and the last only.
      if (renaultSemEstoque) {
        sets << QStringLiteral("QTD_CONTABIL = coalesce(QTD_CONTABIL, 0) + ?")
             << QStringLiteral("QTD_ORCADA = coalesce(QTD_ORCADA, 0) + ?");
        v << s * q << s * q;
      } else if (renaultFabricacao) {
        // An exit adds the quantity; an entry adds it while nothing is in manufacturing and
        // takes it off otherwise.
        sets << QStringLiteral(
            "QTD_FABRICACAO = coalesce(QTD_FABRICACAO, 0) + case when coalesce(QTD_FABRICACAO, 0) <= 0 then cast(? as "
            "double precision) else cast(? as double precision) end");
        // With 0 in manufacturing an entry of 3 gives 3, and a further entry of 3 brings it back
        // to 0; an exit of 3 on top of 3 gives 6. The casts state the type of parameters that
        // stand inside a case expression.
        v << q << (s < 0 ? q : -q);
      } else if (n.MovInterna) {
        sets << QStringLiteral("QTD_MOV_INTERNA = coalesce(QTD_MOV_INTERNA, 0) + ?");
        // The sign is turned: an exit raises the internal movement and an entry lowers it, while
        // the accounted stock stays put.
        v << -s * q;
      } else if (terceiros) {
        // Goods of third parties leave QTD_CONTABIL alone. When n.Terceiros is false this branch
        // adds no quantity column at all, and the line still moves the value columns below.
        if (n.Terceiros) {
          sets << QStringLiteral("QTD_PERTENCE_TERCEIROS = coalesce(QTD_PERTENCE_TERCEIROS, 0) + ?");
          v << s * q;
        }
      } else {
        sets << QStringLiteral("QTD_CONTABIL = coalesce(QTD_CONTABIL, 0) + ?");
        v << s * q;
      }
      const bool formaRenault = renaultSemEstoque || renaultFabricacao;
      if (n.SerieInterna && !formaRenault) {
        sets << QStringLiteral("QTD_MOV_INTERNA = coalesce(QTD_MOV_INTERNA, 0) + ?");
        v << s * q;
      }
      if (n.Boutique && !formaRenault) {
        sets << QStringLiteral("QTD_BOUTIQUE = coalesce(QTD_BOUTIQUE, 0) + ?");
        // Moves in step with the stock; the free quantity computed above subtracts this column.
        v << s * q;
      }
      sets << QStringLiteral("VAL_ESTOQUE = coalesce(VAL_ESTOQUE, 0) + ?")
           << QStringLiteral("VAL_ESTOQUE_SEM_ICMSRET = coalesce(VAL_ESTOQUE_SEM_ICMSRET, 0) + ?")
           << QStringLiteral("QTD_CONFERENCIA = coalesce(QTD_CONFERENCIA, 0) + ?");
      // These value columns move in all the branches, including those that leave QTD_CONTABIL
      // untouched, and use the costs with the 0.01 floor.
      v << s * l.ValorCusto << s * l.ValorCustoSemST << s * l.QtdConferencia;
      if (n.Compromete && l.PedidoPendente && !renaultSemEstoque) {
        // Current commitment + the line above the commit quantity: the commit quantity.
        sets << QStringLiteral(
            "QTD_COMPROMETIDA = case when cast(? as double precision) + coalesce(QTD_COMPROMETIDA, 0) > cast(? as "
            "double precision) then cast(? as double precision) else coalesce(QTD_COMPROMETIDA, 0) + cast(? as "
            "double precision) end");
        // Four values for the four casts, in the order of the text. For an entry of 5 on a
        // commitment of 0, 5 + 0 is not above 5, so the column becomes 5; on a commitment of 2, 7
        // is above 5 and the result is capped at 5.
        v << q << l.QtdCompromete << l.QtdCompromete << s * q;
      }
      sets << QStringLiteral("BASE_ICMS_RETIDO = coalesce(BASE_ICMS_RETIDO, 0) + ?")
           << QStringLiteral("VAL_ICMS_RETIDO = coalesce(VAL_ICMS_RETIDO, 0) + ?")
           << QStringLiteral("ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1");
      v << s * l.RetidoBase << s * l.RetidoValor;
      c.UltimoAtualiza = QStringLiteral("update PEC_ITEM_REVENDA set ") + sets.join(QStringLiteral(", ")) + kOnde;
      // Executa's result is compared with 0 to learn that no row was changed. Outside an entry
      // posted with s > 0 a missing row stays missing and the movement changes nothing.
      if (c.Executa(c.UltimoAtualiza, v + item) == 0 && lanca && s > 0) {
        // The item's first entry at the dealership opens its balance row.
        c.Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, "
                                 "VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET, ORDEM_TRANSACAO, DTA_PRIM_ENTRADA) values (?, "
                                 "?, ?, 0, 0, 0, 0, ?)"),
                  item + QVariantList{QDate(1900, 1, 1)});
        // The new row starts at zero and the same statement runs again, so a first entry goes
        // through the same arithmetic as later ones. Its placeholder first-entry date is replaced
        // by the stamps further down.
        c.Executa(c.UltimoAtualiza, v + item);
      }
    }
    // In transit between dealerships of the company.
    if (n.Subtipo == QLatin1String("T")) {
      // Transit runs against the stock sign: an exit of 5 puts 5 in transit at the destination,
      // the receiving entry takes 5 off its own row, and each reversal does the opposite.
      const int transito = s > 0 ? -1 : 1;
      if (saida && n.RevendaDestino != 0) {
        // The destination may keep the part under another item. Its COD_ITEM_TRANSFERENCIA is a
        // public code and is converted to the internal one; when it is empty or unknown the item
        // of this note is used.
        int itemDestino = l.Item;
        const QString transf =
            Txt(c.Escalar(QStringLiteral("select COD_ITEM_TRANSFERENCIA from PEC_ITEM_REVENDA") + kOnde,
                          {n.Empresa, n.RevendaDestino, l.Item}));
        if (!transf.isEmpty()) {
          const QVariant v = c.Escalar(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = ? and "
                                                      "ITEM_ESTOQUE_PUB = ?"),
                                       {n.Empresa, transf});
          if (v.isValid()) itemDestino = v.toInt();
        }
        const QVariantList d{n.Empresa, n.RevendaDestino, itemDestino};
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = coalesce(QTD_TRANSITO, 0) + ?") + kOnde,
                  QVariantList{transito * q} + d);
        // An excess receipt or reversal would leave the column below zero; it is cut to 0 so that
        // it cannot offset a later transfer.
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = 0") + kOnde +
                      QStringLiteral(" and QTD_TRANSITO < 0"),
                  d);
      } else if (entrada && n.OperacaoOrigTrans != 0) {
        const QString status =
            Txt(c.Escalar(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = ? and "
                                         "REVENDA = ? and OPERACAO = ?"),
                          {n.EmpresaOrigTrans, n.RevendaOrigTrans, n.OperacaoOrigTrans}));
        // If the sending note is cancelled, the transit column is left alone. A sending note that
        // is not found gives an empty status and is treated as not cancelled.
        if (status != QLatin1String("C")) {
          const QVariantList d = Item(n, l.ItemRecebTransf > 0 ? l.ItemRecebTransf : l.Item);
          c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = coalesce(QTD_TRANSITO, 0) + ?") + kOnde,
                    QVariantList{transito * q} + d);
          c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = 0") + kOnde +
                        QStringLiteral(" and QTD_TRANSITO < 0"),
                    d);
        }
      }
    }
    // Buy-back returns and Cummins orders: the quantity waits in the conference column.
    if (n.OrigemContato == QLatin1String("S") &&
        ((n.Subtipo == QLatin1String("D") && n.RecompraGM) || n.RecompraMBB || n.PedidoCummins)) {
      // The column name comes from the note's settings, so it is placed in the text while the
      // quantities stay parameters. A result below zero is cut to 0 by the second statement.
      const QString col = n.ColunaConferencia;
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = coalesce(%1, 0) + ?").arg(col) + kOnde,
                QVariantList{s * q} + item);
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(col) + kOnde +
                    QStringLiteral(" and %1 < 0").arg(col),
                item);
      if (n.Operacao == QLatin1String("C")) {
        const QVariantList saidaNota{n.Empresa, n.Revenda, n.NotaFiscal, n.Serie, n.Transacao, n.Contador};
        // The orders are found by the exit note written on them, so they must be searched by this
        // key before the updates below erase it.
        const QString ondeSaida = QStringLiteral(
            " where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_SAIDA = ? and SERIE_NOTA_SAIDA = ? and "
            "TIPO_TRANSACAO_SAIDA = ? and CONTADOR_SAIDA = ?");
        // Just the first process that applies is unlinked, in the order tested here.
        if (n.RecompraGM)
          c.Executa(QStringLiteral("update GMC_RECOMPRA set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', "
                                   "TIPO_TRANSACAO_SAIDA = '', CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, SITUACAO_ITEM "
                                   "= 'C'") +
                        ondeSaida,
                    saidaNota);
        else if (n.RecompraMBB)
          c.Executa(QStringLiteral("update MBB_RECOMPRA set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', "
                                   "TIPO_TRANSACAO_SAIDA = '', CONTADOR_SAIDA = null, ORDEM_NOTA_SAIDA = null, "
                                   "SITUACAO_ITEM = 'C'") +
                        ondeSaida,
                    saidaNota);
        else if (n.PedidoCummins || n.Cumpas) {
          const QString tab = n.TabelaCummins;
          // An order line served with a substitute part is matched by the substitute's code, since
          // that is the item that left on the note.
          const QString ondeItem =
              ondeSaida + QStringLiteral(" and coalesce(ITEM_SUBSTITUTO_CUMMINS, ITEM_ESTOQUE_CUMMINS) = ?");
          QSqlQuery& r = c.Consulta(
              QStringLiteral("select QUANTIDADE_BO, QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, PEDIDO from %1")
                      .arg(tab) +
                  ondeItem,
              saidaNota + QVariantList{l.Item});
          bool achou = false;
          double bo = 0, atendida = 0, selecao = 0;
          QString situacao, pedido;
          if (r.next()) {
            achou = true;
            bo = Num(r.value(0));
            atendida = std::trunc(Num(r.value(1)));
            selecao = Num(r.value(2));
            situacao = Txt(r.value(3));
            pedido = Txt(r.value(4));
          }
          r.finish();
          if (achou) {
            // Cancelling takes the line's quantity, rounded to a whole number, off the served
            // quantity: 5 served and a line of 3 leave 2.
            const double servida = atendida - std::trunc(ArredondaValor(0, q));
            const bool backorder = bo >= 1;
            // With a back order of at least 1 and a status other than "N", the full served
            // quantity read above goes back to selection: 1 selected and 5 served give 6. The line
            // returns to status "B" with a back order and to "S" without one.
            const double novaSelecao = backorder && situacao != QLatin1String("N") ? selecao + atendida : selecao;
            c.Executa(QStringLiteral("update %1 set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', "
                                     "TIPO_TRANSACAO_SAIDA = '', CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, "
                                     "QTD_ATENDIDA = ?, ROMANEIO_AUTO_GERADO = null, CONTATO_ROMANEIO = null, ROMANEIO "
                                     "= null, SITUACAO_ITEM = ?, QTD_SELECAO = ?")
                              .arg(tab) +
                          ondeItem,
                      QVariantList{servida, backorder ? QStringLiteral("B") : QStringLiteral("S"), novaSelecao} +
                          saidaNota + QVariantList{l.Item});
            if (n.Cumpas) MarcaPedidoCumpasAtualizado(c.Conexao(), n.Empresa, n.Revenda, pedido);
          }
        }
      }
    }
    // Reservations a sale consumes.
    if (Subtipo(n, "DINT") && lanca) {
      // Only items on committed counter lines of the contact move: none when it has none.
      if (n.OrigemContato != QLatin1String("O")) {
        if (n.BalcaoComprometido)
          for (const auto& [col, boutique] :
               {std::pair{"QTD_NEGOCIACAO", "N"}, std::pair{"QTD_NEGOCIACAO_BOUTIQUE", "S"}}) {
            // The two passes pair each column with the boutique mark of the counter lines it
            // stands for, so a boutique commitment does not lower the ordinary one.
            const QString cc = QLatin1String(col);
            const QString naBalcao = QStringLiteral(
                " and exists (select 1 from PEC_PECA_BALCAO B where B.EMPRESA = PEC_ITEM_REVENDA.EMPRESA and B.REVENDA "
                "= "
                "PEC_ITEM_REVENDA.REVENDA and B.ITEM_ESTOQUE = PEC_ITEM_REVENDA.ITEM_ESTOQUE and B.ATENDE_BALCAO = ? "
                "and B.CONTATO_BOUTIQUE = ? and B.COMPROMETIDO = 'S')");
            const QVariantList extra{n.Contato, QString::fromLatin1(boutique)};
            // Zeroing comes first, for reservations up to q, and the subtraction then handles
            // those above q. A reservation of 4 and a sale of 6 give 0, one of 10 gives 4.
            // Swapped, the 4 left from 10 would be zeroed as well. The line's available quantity
            // is computed from these columns later, and Recalcula writes them again from their
            // sources.
            c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(cc) + kOnde +
                          QStringLiteral(" and coalesce(%1, 0) <= ?").arg(cc) + naBalcao,
                      item + QVariantList{q} + extra);
            c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = %1 - ?").arg(cc) + kOnde +
                          QStringLiteral(" and %1 > ?").arg(cc) + naBalcao,
                      QVariantList{q} + item + QVariantList{q} + extra);
          }
      } else {
        // For contact origin "O" the sale consumes the allocated quantity instead, by the same
        // pair of statements and with no counter line required.
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = 0") + kOnde +
                      QStringLiteral(" and coalesce(QTD_ALOCADA, 0) <= ?"),
                  item + QVariantList{q});
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = QTD_ALOCADA - ?") + kOnde +
                      QStringLiteral(" and QTD_ALOCADA > ?"),
                  QVariantList{q} + item + QVariantList{q});
      }
      // The budgets of the contact, once a note (the same rows for every line).
      if (!n.OrcamentosFechados) {
        // Set before the update, so the remaining lines of the note skip it.
        n.OrcamentosFechados = true;
        c.Executa(
            QStringLiteral("update OFI_ORCAMENTO set SITUACAO = 9 where EMPRESA = ? and REVENDA = ? and CONTATO = ? "
                           "and SITUACAO <> 8 and SITUACAO <> 9"),
            {n.Empresa, n.Revenda, n.Contato});
      }
    }
    // Automatic sale price and last purchase.
    if (entrada && n.Subtipo == QLatin1String("N") && lanca) {
      // Price per piece after discount: a total of 100 less 10 over 8 pieces gives 11.25. R2Longe
      // nudges the value away from zero before rounding, so 10.05 over 2 gives 5.03 despite the
      // binary form of 5.025. A zero quantity keeps the line's net total.
      const double unitario = q != 0 ? R2Longe((l.TotalItem - l.Desconto) / q) : l.TotalItem - l.Desconto;
      double ultAquisicao = 0;
      if (n.UltAquisicao) {
        // Starts from the line's total, adding tax and, where the settings ask for them, retained
        // ICMS and freight. With a total of 100, IPI of 8, a discount of 10 and 8 pieces the
        // result is 98 / 8 = 12.25, not rounded.
        ultAquisicao = l.TotalItem + l.IPI - l.Desconto;
        if (n.UltAquisicaoICMS) ultAquisicao += l.ICMSRetARecolher + l.ValRetido;
        if (n.UltAquisicaoFrete) ultAquisicao += l.FretePF;
        if (q > 0) ultAquisicao /= q;
      }
      // The inner join means that an item without a matching group yields no row; automatico then
      // stays false and no price is changed.
      QSqlQuery& g = c.Consulta(QStringLiteral("select G.PRECO_AUTOMATICO, G.CALCULO_PRECO_AUTOMATICO, G.PCT_LUCRO, "
                                               "G.PRECO_REVENDA, E.PCT_LUCRO_ITEM from PEC_ITEM_ESTOQUE E join "
                                               "PEC_GRUPO G on G.GRUPO = E.GRUPO and G.MARCA = E.MARCA where E.EMPRESA "
                                               "= ? and E.ITEM_ESTOQUE = ?"),
                                {n.Empresa, l.Item});
      bool automatico = false, porRevenda = false;
      QString calculo;
      double margem = 0;
      if (g.next()) {
        automatico = Txt(g.value(0)) == QLatin1String("S");
        calculo = Txt(g.value(1));
        porRevenda = Txt(g.value(3)) == QLatin1String("S");
        // The item's own margin wins when it is positive; 0 or a negative one falls back to the
        // margin of the group.
        margem = Num(g.value(4)) > 0 ? Num(g.value(4)) : Num(g.value(2));
        margem = R2(margem);
      }
      g.finish();
      if (automatico) {
        // "C" prices from the average unit cost and "U" from the acquisition cost. "U" without the
        // acquisition setting falls through to the net unit price, because ultAquisicao is still 0
        // then and would give a price of 0.
        const double base = calculo == QLatin1String("C")                     ? l.CustoUnitario
                            : calculo == QLatin1String("U") && n.UltAquisicao ? ultAquisicao
                                                                              : unitario;
        // The margin is a percentage added on the base: 20 with a margin of 50 gives 30. The
        // result is not rounded here.
        const double preco = base + base * margem / 100;
        // The price is written on the item itself for session dealership 1 or when the group does
        // not price by dealership; other dealerships use their own price tables.
        if (n.RevendaSessao == 1 || !porRevenda) {
          c.Executa(
              QStringLiteral("update PEC_ITEM_ESTOQUE set DTA_PRECO_ANTER = DTA_PRECO_ATUAL, PRECO_PUBLICO_ANTER = "
                             "PRECO_PUBLICO_ATUAL, DTA_PRECO_ATUAL = ?, PRECO_A_VISTA = ?, PRECO_PUBLICO_ATUAL = ? "
                             "where EMPRESA = ? and ITEM_ESTOQUE = ?"),
              {n.DtaDocumento, preco, preco, n.Empresa, l.Item});
        } else {
          // The names are columns of PEC_PARAMETRO that hold a price table's number, not prices.
          // Each dealership has one table for each of the two, and both receive the same price.
          for (const char* coluna : {"PRECO_PUBLICO_ATUAL", "PRECO_A_VISTA"}) {
            const QString col = QLatin1String(coluna);
            QVariant tabela =
                c.Escalar(QStringLiteral("select %1 from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?").arg(col),
                          {n.EmpresaSessao, n.RevendaSessao});
            if (tabela.isNull() || !tabela.isValid() || Txt(tabela).isEmpty()) {
              // The company's highest + 1, drawn through the numbering routine.
              const int nova = NumeraPecas(
                  c,
                  {QStringLiteral("PEC_TABELA_PRECO"), QStringLiteral("TABELA"), {QStringLiteral("EMPRESA")},
                   {n.EmpresaSessao}, QStringLiteral("a tabela de preço da empresa %1").arg(n.EmpresaSessao)},
                  [&](int numero) {
                    c.Executa(
                        QStringLiteral("insert into PEC_TABELA_PRECO (EMPRESA, TABELA, DESCRICAO) values (?, ?, ?)"),
                        {n.EmpresaSessao, numero,
                         (col == QLatin1String("PRECO_A_VISTA") ? QStringLiteral("PRECO_A_VISTA_")
                                                                : QStringLiteral("PRECO_PUBLICO_")) +
                             QString::number(n.EmpresaSessao) + u'.' + QString::number(n.RevendaSessao)});
                  });
              // Records the new table as the dealership's own, so that the next item finds it and
              // does not create another.
              c.Executa(QStringLiteral("update PEC_PARAMETRO set %1 = ? where EMPRESA = ? and REVENDA = ?").arg(col),
                        {nova, n.EmpresaSessao, n.RevendaSessao});
              tabela = nova;
            }
            // No row changed means that the item is not in the table yet, and it is inserted with
            // the same price and date.
            if (c.Executa(
                    QStringLiteral("update PEC_TABELA_PRECO_ITEM set PRECO = ?, DTA_PRECO_ATUAL = ? where EMPRESA = "
                                   "? and TABELA = ? and ITEM_ESTOQUE = ?"),
                    {preco, n.DtaDocumento, n.Empresa, tabela, l.Item}) == 0)
              c.Executa(QStringLiteral("insert into PEC_TABELA_PRECO_ITEM (EMPRESA, TABELA, ITEM_ESTOQUE, PRECO, "
                                       "DTA_PRECO_ATUAL) values (?, ?, ?, ?, ?)"),
                        {n.Empresa, tabela, l.Item, preco, n.DtaDocumento});
          }
        }
      }
      // The last purchase is written with the last entry below (one statement for the row).
      l.UltimaCompra = true;
      // Kept on the line because the statement that writes it runs after this block, together with
      // the last entry.
      l.ValorUnitario = unitario;
    }
  }

  // Third parties, warehouse and litigation.
  if (n.Subtipo == QLatin1String("S")) {
    // Subtype S is outside the block above, so the counter commitments are consumed here. As
    // before, values up to q are zeroed first and larger ones reduced afterwards.
    for (const char* col : {"QTD_NEGOCIACAO", "QTD_NEGOCIACAO_BOUTIQUE"}) {
      const QString cc = QLatin1String(col);
      const QString naBalcao = QStringLiteral(
          " and exists (select 1 from PEC_PECA_BALCAO B where B.EMPRESA = PEC_ITEM_REVENDA.EMPRESA and B.REVENDA = "
          "PEC_ITEM_REVENDA.REVENDA and B.ITEM_ESTOQUE = PEC_ITEM_REVENDA.ITEM_ESTOQUE and B.ATENDE_BALCAO = ? and "
          "B.CONTATO_BOUTIQUE = ? and B.COMPROMETIDO = 'S')");
      const QVariantList extra{n.Contato,
                               cc == QLatin1String("QTD_NEGOCIACAO") ? QStringLiteral("N") : QStringLiteral("S")};
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(cc) + kOnde +
                    QStringLiteral(" and coalesce(%1, 0) <= ?").arg(cc) + naBalcao,
                item + QVariantList{q} + extra);
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = %1 - ?").arg(cc) + kOnde +
                    QStringLiteral(" and %1 > ?").arg(cc) + naBalcao,
                QVariantList{q} + item + QVariantList{q} + extra);
    }
    // Goods sent out raise QTD_TERCEIROS by q, since s is -1, and QTD_CONTABIL does not change:
    // the parts remain in the stock but are no longer free. The transaction order is raised here
    // because the main update, which normally does it, was skipped.
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = coalesce(QTD_TERCEIROS, 0) + ?, "
                             "ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1") +
                  kOnde,
              QVariantList{-s * q} + item);
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = 0") + kOnde +
                  QStringLiteral(" and QTD_TERCEIROS < 0.01"),
              item);
  } else if (entrada && n.Subtipo == QLatin1String("D") && n.TipoRef == QLatin1String("S") &&
             n.SubtipoRef == QLatin1String("S")) {
    // The way back of the branch above: a return with s = 1 lowers the quantity at third parties.
    // The same condition kept this line out of the main update, so the stock is not increased a
    // second time.
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = coalesce(QTD_TERCEIROS, 0) + ?, "
                             "ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1") +
                  kOnde,
              QVariantList{-s * q} + item);
  }
  if (Subtipo(n, "PR")) {
    const QString tipo =
        Txt(c.Escalar(QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ?"), {n.Transacao}));
    // The quantity moves for entry types, and for exit types just when the posting comes from
    // counter service. In the other cases the transaction order alone advances.
    if (n.Terceiros && (tipo == QLatin1String("E") ||
                        (tipo == QLatin1String("S") && n.TipoPeca == QLatin1String("ATENDIMENTOBALCAO"))))
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PERTENCE_TERCEIROS = coalesce(QTD_PERTENCE_TERCEIROS, "
                               "0) + ?, ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1") +
                    kOnde,
                QVariantList{s * q} + item);
    else
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1") + kOnde,
          item);
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PERTENCE_TERCEIROS = 0") + kOnde +
                  QStringLiteral(" and coalesce(QTD_PERTENCE_TERCEIROS, 0) < 0.01"),
              item);
    // Makes Recalcula skip its general AcertaEstoque call, so that these subtypes get it once,
    // through their own condition.
    n.TerceirosUltimaLinha = true;
  }
  if (l.ClienteArmazem > 0 && n.DtaEntradaSaida.isValid()) {
    const QDate d = n.DtaEntradaSaida.toDate();
    // Warehouse balances are kept by customer, year and month, taken from the entry or exit date;
    // a note without a valid date does not touch them.
    const QVariantList chave = item + QVariantList{l.ClienteArmazem, d.year(), d.month()};
    const QString onde = kOnde + QStringLiteral(" and CLIENTE_ARMAZEM = ? and ANO = ? and MES = ?");
    // Moves the balance by the signed quantity and then clears anything below 0.01, negative
    // values included.
    auto move = [&]() {
      c.Executa(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = coalesce(QUANTIDADE, 0) + ?") + onde,
                QVariantList{s * q} + chave);
      c.Executa(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = 0") + onde +
                    QStringLiteral(" and QUANTIDADE < 0.01"),
                chave);
    };
    // These subtypes draw on a balance that must already be positive; with none the line changes
    // nothing in the warehouse.
    if ((saida && Subtipo(n, "ND")) || n.Subtipo == QLatin1String("D")) {
      if (c.Existe(QStringLiteral("select 1 from PEC_ITEM_ARMAZEM") + onde + QStringLiteral(" and QUANTIDADE > 0"),
                   chave))
        move();
    } else if (n.Subtipo == QLatin1String("Z")) {
      // Subtype Z opens the month's balance when there is none. It looks for any row, whatever its
      // quantity, because a row at 0 must be updated and not inserted again.
      if (c.Existe(QStringLiteral("select 1 from PEC_ITEM_ARMAZEM") + onde, chave))
        move();
      else
        c.Executa(QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, "
                                 "MES, QUANTIDADE) values (?, ?, ?, ?, ?, ?, ?)"),
                  chave + QVariantList{q});
    }
  }
  // Accounted and litigation quantities move together. An entry of 5 raises both by 5, and since
  // the free quantity subtracts QTD_LITIGIO it stays the same. The two statements raise the
  // transaction order by 2.
  if (n.Subtipo == QLatin1String("L")) {
    c.Executa(
        QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = coalesce(QTD_CONTABIL, 0) + ?, ORDEM_TRANSACAO "
                       "= coalesce(ORDEM_TRANSACAO, 0) + 1") +
            kOnde,
        QVariantList{s * q} + item);
    c.Executa(
        QStringLiteral("update PEC_ITEM_REVENDA set QTD_LITIGIO = coalesce(QTD_LITIGIO, 0) + ?, ORDEM_TRANSACAO = "
                       "coalesce(ORDEM_TRANSACAO, 0) + 1") +
            kOnde,
        QVariantList{s * q} + item);
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_LITIGIO = 0") + kOnde +
                  QStringLiteral(" and QTD_LITIGIO < 0.01"),
              item);
  }
  // Entry and exit stamps.
  if (entrada && lanca) {
    // Last entry, the last purchase of a purchase entry, and the first entry of A, N and T in one
    // statement (an entry posted with "N").
    QString sql = QStringLiteral(
        "update PEC_ITEM_REVENDA set DTA_ULT_ENTRADA = ?, QTD_ULT_ENTRADA = ?, DTA_ESTOQUE_ALTERADO = ?, "
        "CUS_ULT_ENTRADA = ?");
    // Values follow the columns of the text: entry date, quantity, the clock's current time and
    // unit cost. The optional pieces below append columns and values together, and the row key
    // goes last.
    QVariantList v{n.DtaEntradaSaida, q, QDateTime::currentDateTime(), l.CustoUnitario};
    if (l.UltimaCompra) {
      sql += QStringLiteral(", DTA_ULT_COMPRA = ?, QTD_ULT_COMPRA = ?, CUS_ULT_COMPRA = ?");
      v << n.DtaDocumento << q << l.ValorUnitario;
    }
    if (Subtipo(n, "ANT")) {
      // Only the placeholder date set when the row was opened is replaced; a real first entry is
      // kept. The comparison value is bound before the new date.
      sql += QStringLiteral(", DTA_PRIM_ENTRADA = case when DTA_PRIM_ENTRADA = ? then ? else DTA_PRIM_ENTRADA end");
      v << QDate(1900, 1, 1) << n.DtaEntradaSaida;
    }
    c.Executa(sql + kOnde, v + item);
  } else if (entrada && Subtipo(n, "ANT"))
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_PRIM_ENTRADA = ?") + kOnde +
                  QStringLiteral(" and DTA_PRIM_ENTRADA = ?"),
              QVariantList{n.DtaEntradaSaida} + item + QVariantList{QDate(1900, 1, 1)});
  if (saida) {
    // This brand also resets a sending mark on each exit; the exit date itself is written in both
    // cases, whatever the operation.
    if (n.Marca == QLatin1String("SCA"))
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_SAIDA = ?, DSM_ENVIO_CORRECAO = 'N'") + kOnde,
                QVariantList{n.DtaEntradaSaida} + item);
    else
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_SAIDA = ?") + kOnde,
                QVariantList{n.DtaEntradaSaida} + item);
  }
  // Transaction order and available quantity of the note's lines of the item.
  if (lanca) {
    // Read after the movements above, so it sees the row with this line applied. Unlike the free
    // quantity of the refusal test, it counts the ordered quantity as available and subtracts the
    // workshop reservation.
    QSqlQuery& o = c.Consulta(
        QStringLiteral(
            "select ORDEM_TRANSACAO, (coalesce(QTD_CONTABIL, 0) + coalesce(QTD_PEDIDA, 0)) - "
            "(coalesce(QTD_NEGOCIACAO, 0) + coalesce(QTD_BOUTIQUE, 0) + coalesce(QTD_RES_OFICINA, 0) + "
            "coalesce(QTD_ALOCADA, 0) + coalesce(QTD_ORCADA, 0) + coalesce(QTD_LITIGIO, 0) + "
            "coalesce(QTD_TERCEIROS, 0) + coalesce(QTD_CONFERENCIA, 0) + coalesce(QTD_FULFILLMENT, 0) + "
            "coalesce(QTD_NEGOCIACAO_FULFILLMEN, 0) + coalesce(QTD_COMPROMETIDA, 0)) from PEC_ITEM_REVENDA") +
            kOnde,
        item);
    QVariant ordem;
    double disp = 0;
    if (o.next()) {
      ordem = o.value(0);
      disp = Num(o.value(1));
    }
    o.finish();
    // QUANTIDADE is added back to give the quantity before an exit: 7 left after a line of 3 is
    // recorded as 10. The filter is the item and not ORDEM, so with several lines of one item the
    // last one posted rewrites the values of all of them.
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set ORDEM_TRANSACAO = ?, QTD_DISPONIVEL = QUANTIDADE + ?") +
                  kChaveNota + QStringLiteral(" and ITEM_ESTOQUE = ?"),
              QVariantList{ordem, disp} + Chave(n) + QVariantList{l.ItemProprio});
  }
  // Sales demand of the month.
  const bool contaDemanda = n.Subtipo != QLatin1String("T") || l.AtualizaDemandaTransf == QLatin1String("S");
  // A transfer counts as demand only when its own setting says so, and the exit must fall in the
  // current month, since the counters hold one month.
  if (contaDemanda && l.AtualizaDemanda == QLatin1String("S") && saida && n.DtaEntradaSaida.isValid() &&
      n.DtaEntradaSaida.toDate().month() == n.DataBanco.month()) {
    // A sale has s = -1 and so adds q to the demand and 1 to the occurrences; its reversal takes
    // the same amounts off.
    const int o = -s;  // the opposite sign
    // Departments other than "T" and "O" are counted as counter demand. DEMANDA_MES grows along
    // with the chosen channel.
    const QString canal = n.IdentDepto == QLatin1String("T")   ? QStringLiteral("DEMANDA_TELEMARK")
                          : n.IdentDepto == QLatin1String("O") ? QStringLiteral("DEMANDA_OFICINA")
                                                               : QStringLiteral("DEMANDA_BALCAO");
    c.Executa(
        QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_MES = coalesce(DEMANDA_MES, 0) + ?, OCORRENCIA_VENDAS = "
                       "coalesce(OCORRENCIA_VENDAS, 0) + ?, %1 = coalesce(%1, 0) + ?")
                .arg(canal) +
            kOnde,
        QVariantList{o * q, o, o * q} + item);
  }
  // Entries: value notices, order-line receipt and pending items.
  if (entrada && !l.Pedido.trimmed().isEmpty()) {
    AvisoDivergencia(c, n, l);
    const int revPedido = !l.RevendaPedido.isEmpty() ? l.RevendaPedido.toInt() : l.RevendaLinha;
    const QVariantList ip{n.Empresa, revPedido, l.Pedido, l.Item};
    const QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and PEDIDO = ? and ITEM_ESTOQUE = ?");
    // Only the arrival of pending items reads it.
    if (lanca && n.AtualizaPendente)
      l.SomaRecebida = Num(c.Escalar(QStringLiteral("select sum(QTDE_BAIXADA) from PEC_ITEM_PEDIDO") + onde +
                                       QStringLiteral(" and SITUACAO <> '9'"),
                                   {n.Empresa, n.Revenda, l.Pedido, l.Item}));
    // The received sum above has to be read before these updates change QTDE_BAIXADA.
    if (lanca) {
      // Closes the order line when what is missing fits in q: 10 ordered, 6 received and an entry
      // of 4 give 10 and status '3'. An excess is not recorded, because the received quantity is
      // set to the ordered one.
      c.Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = QTDE_PEDIDA, SITUACAO = '3', DTA_BAIXA = ?") +
                    onde + QStringLiteral(" and QTDE_PEDIDA - coalesce(QTDE_BAIXADA, 0) <= ?"),
                QVariantList{n.DtaEntradaSaida} + ip + QVariantList{q});
      // A partial receipt: with 6 of 10 received, an entry of 3 gives 9 and status '2'. It must
      // follow the closing statement; run first, it would leave 1 missing, which the closing test
      // with q = 3 would take as complete.
      c.Executa(
          QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = coalesce(QTDE_BAIXADA, 0) + ?, SITUACAO = '2', "
                         "DTA_BAIXA = ?") +
              onde + QStringLiteral(" and QTDE_PEDIDA > coalesce(QTDE_BAIXADA, 0) + ?"),
          QVariantList{q, n.DtaEntradaSaida} + ip + QVariantList{q});
      // Recalcula uses this order to recognise a warranty entry. It is one value for the note, so
      // the last such line decides.
      n.PedidoUltimaEntrada = l.Pedido;
    } else {
      c.Executa(
          QStringLiteral("update PEC_ITEM_PEDIDO set SITUACAO = '0', DTA_BAIXA = null, QTDE_BAIXADA = QTDE_PEDIDA - "
                         "coalesce(QTDE_BAIXADA, 0)") +
              onde,
          ip);
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = coalesce(QTD_PEDIDA, 0) + ?") + kOnde,
                QVariantList{q} + item);
    }
  }
  // Follows the receipt of the order line, and SomaRecebida still carries the sum from before it.
  if (entrada && lanca) ChegadaPendentes(c, n, l);
  // End of the line: a stock that is gone (below 0.01, a negative one too) is cleared to 0 with its
  // value and retained ICMS; a stock without value gets one.
  {
    QSqlQuery& f = c.Consulta(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE, coalesce(BASE_ICMS_RETIDO, 0), "
                                             "coalesce(VAL_ICMS_RETIDO, 0), coalesce(VAL_ESTOQUE_SEM_ICMSRET, 0), "
                                             "coalesce(QTD_BOUTIQUE, 0) from PEC_ITEM_REVENDA") +
                                  kOnde,
                              item);
    // limpo stays true only if all six columns are 0 and none is null, so a row with nulls is
    // still rewritten with zeros. For a stock without value the floor is 0.01 a piece: 20 pieces
    // get 0.20. This reads the row last, so it corrects what any of the steps above left.
    bool achou = false, limpo = true;
    double qtd = 0, val = 0;
    if (f.next()) {
      achou = true;
      qtd = Num(f.value(0));
      val = Num(f.value(1));
      for (int i = 0; i < 6; ++i) limpo = limpo && Num(f.value(i)) == 0 && !f.value(i).isNull();
    }
    f.finish();
    // A row already at zero throughout is left alone.
    if (achou && qtd < 0.01 && !limpo)
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = 0, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, "
                         "VAL_ESTOQUE_SEM_ICMSRET = 0, QTD_BOUTIQUE = 0, QTD_CONTABIL = 0") +
              kOnde,
          item);
    else if (achou && qtd >= 0.01 && val < 0.01)
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = QTD_CONTABIL * 0.01, VAL_ESTOQUE_SEM_ICMSRET = "
                         "QTD_CONTABIL * 0.01") +
              kOnde,
          item);
  }
  // Reached only when the line was posted to its end; a refused line returns earlier and leaves
  // the previous item and order in n.
  n.ItemAnterior = l.Item;
  n.PedidoAnterior = l.Pedido;
  return 0;
}

// ============================================================================================
// Renault warranty of a line
// ============================================================================================

// The Renault warranty order of a line, read with the line's own item code when the order is a
// warranty order (new warranty process); an entry posted with "N" records the order type and the
// without-stock mark on the note line.
void TdmPecaServer::GarantiaRenault(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  // On an early return the line keeps its defaults, type 0 and contact 0, and PostaLinha then
  // treats it as an ordinary line.
  if (n.NovaGarantia != QLatin1String("S") || l.Pedido.isEmpty()) return;
  const int revPedido = l.RevendaPedido.toInt();
  if (Txt(c.Escalar(QStringLiteral("select TIPO from PEC_PEDIDO where EMPRESA = ? and REVENDA = ? and PEDIDO = ?"),
                    {n.Empresa, revPedido, l.Pedido})) != QLatin1String("G"))
    return;
  // The order line and the requested part are joined by contact and item. Only the first row found
  // is used, and without one the fields keep their defaults.
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select PIP.TIPO_PEDIDO_RENAULT, OPS.SEM_ESTOQUE, PIP.CONTATO, OPS.NRO_SOLICITACAO, "
                     "OPS.NRO_LANCAMENTO, OPS.QUANTIDADE, OPS.VAL_DESCONTO, OPS.PER_DESCONTO, OPS.VAL_UNITARIO, "
                     "OPS.TIPO_DESCONTO, PIP.NRO_OS, coalesce(OPS.INDTOT, 1) from PEC_ITEM_PEDIDO PIP join "
                     "OFI_PECA_SOLICITADA OPS on OPS.EMPRESA = PIP.EMPRESA and OPS.REVENDA = PIP.REVENDA and "
                     "OPS.CONTATO = PIP.CONTATO and OPS.ITEM_ESTOQUE = PIP.ITEM_ESTOQUE where PIP.EMPRESA = ? and "
                     "PIP.REVENDA = ? and PIP.PEDIDO = ? and PIP.ITEM_ESTOQUE = ?"),
      {n.Empresa, revPedido, l.Pedido, l.ItemProprio});
  if (q.next()) {
    l.TipoPedidoRenault = q.value(0).toInt();
    l.SemEstoque = Txt(q.value(1));
    l.ContatoGarantia = q.value(2).toInt();
    l.SolicitacaoGarantia = q.value(3).toInt();
    l.LancamentoGarantia = q.value(4).toInt();
    l.QtdGarantia = Num(q.value(5));
    l.ValDescontoGarantia = Num(q.value(6));
    l.PerDescontoGarantia = Num(q.value(7));
    l.ValUnitarioGarantia = Num(q.value(8));
    l.TipoDescontoGarantia = Txt(q.value(9));
    l.OSGarantia = q.value(10).toInt();
    l.IndTotGarantia = q.value(11).toInt();
  }
  q.finish();
  // Salesperson and service type are looked up with the session's company and dealership, as
  // RelinkaGarantiaRenault does when it writes the service order. The salesperson stays a QVariant
  // and is bound to that insert as it was read.
  l.VendedorGarantia = c.Escalar(QStringLiteral("select VENDEDOR from OFI_ATENDIMENTO where EMPRESA = ? and REVENDA = ? "
                                                "and CONTATO = ?"),
                                 {n.EmpresaSessao, n.RevendaSessao, l.ContatoGarantia});
  l.TipoServicoGarantia = Txt(c.Escalar(QStringLiteral("select TIPO_SERVICO from OFI_SOLICITACAO where EMPRESA = ? and "
                                                       "REVENDA = ? and CONTATO = ? and NRO_SOLICITACAO = ?"),
                                        {n.EmpresaSessao, n.RevendaSessao, l.ContatoGarantia, l.SolicitacaoGarantia}));
  // The service order line needs a service type; a request without one, or one not found, gets
  // "GF".
  if (l.TipoServicoGarantia.isEmpty()) l.TipoServicoGarantia = QStringLiteral("GF");
  // Type 0 means that no order line was found, and then the note's line is not marked. An empty
  // without-stock mark is bound as a typed null, so the column receives null and not an empty
  // text.
  if (n.Direcao == QLatin1String("E") && n.Operacao == QLatin1String("N") && l.TipoPedidoRenault != 0)
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set TIPO_PEDIDO_RENAULT = ?, SEM_ESTOQUE = ?") + kChaveNota +
                  QStringLiteral(" and ORDEM = ?"),
              QVariantList{l.TipoPedidoRenault, l.SemEstoque.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                       : QVariant(l.SemEstoque)} +
                  Chave(n) + QVariantList{l.Ordem});
}

// A warranty part ordered without stock follows the stock: an entry allocates the request line
// and puts it on the service order, its reversal takes it back.
void TdmPecaServer::RelinkaGarantiaRenault(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  // Any other mark, empty included, leaves the request and the service order alone.
  if (l.SemEstoque != QLatin1String("S")) return;
  const int emp = n.EmpresaSessao, rev = n.RevendaSessao;
  const double q = l.Quantidade;
  if (n.Sinal < 0) {
    // Only a request in status 2 goes back to 4, the exact reverse of the entry below. The status
    // filter keeps a second reversal from taking the quantity off again.
    c.Executa(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 4, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) - ? "
                             "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and SITUACAO = 2"),
              {q, emp, rev, l.ContatoGarantia, l.ItemProprio});
    // The service order line is found by the request line it came from, because the number it was
    // given at insertion is not kept on the posting's line.
    c.Executa(QStringLiteral("delete from OFI_PECA_OS where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                             "ITEM_ESTOQUE = ? and NRO_LANCAMENTO_SOL = ?"),
              {emp, rev, l.ContatoGarantia, l.ItemProprio, l.LancamentoGarantia});
    return;
  }
  // Status 4 becomes 2 and the arrived quantity is allocated; a request in another status is not
  // changed.
  c.Executa(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 2, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) + ? "
                           "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and SITUACAO = 4"),
            {q, emp, rev, l.ContatoGarantia, l.ItemProprio});
  // The number is drawn for OFI_PECA_OS under the service order's number, and has to exist before
  // the insert that uses it.
  const int lancamento =
      ProximoNumeroTranPecas(c, emp, rev, QStringLiteral("OFI_PECA_OS"), QString::number(l.OSGarantia));
  // The quantity is the one requested in the warranty, QtdGarantia, and not that of the note's
  // line. The line is created with status 'A', while the sums in Recalcula count status 'R', so
  // this insert alone does not enter the allocated quantity computed there.
  c.Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                           "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, QUANTIDADE, VAL_DESCONTO, "
                           "PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, TIPO_DESCONTO, SITUACAO, INDTOT) values (?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 'A', ?)"),
            {emp, rev, l.OSGarantia, lancamento, l.ContatoGarantia, l.SolicitacaoGarantia, l.LancamentoGarantia,
             l.ItemProprio, l.VendedorGarantia, l.TipoServicoGarantia, l.QtdGarantia, l.ValDescontoGarantia,
             l.PerDescontoGarantia, l.ValUnitarioGarantia,
             l.TipoDescontoGarantia.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                              : QVariant(l.TipoDescontoGarantia),
             l.IndTotGarantia});
}
