// The posting of a parts invoice: the pending orders of the note and the notices of the posting.
#include "parts/dmPecaServer.h"

#include "parts/dmPecaServerTransacionaInterno.h"
#include "platform/numeracao/Numeracao.h"

// ============================================================================================
// Pending orders and notices
// ============================================================================================

void TdmPecaServer::PendentesExclusao(TComandosNota& c, TNotaPostagem& n) {
  // Lines of the note that name an order and an ordering dealership are read into a list first,
  // then walked one by one. For a line, the first matching wait is looked up and put back to state
  // '3', and the quantity held for it is taken off the counter sale or the service request and off
  // the item's totals.
  QList<TLinhaPostagem> linhas;
  QSqlQuery& q = c.Consulta(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, PEDIDO, REVENDA_PEDIDO from "
                                           "FAT_MOVIMENTO_ITEM") +
                                kChaveNota +
                                QStringLiteral(" and REVENDA_PEDIDO is not null and PEDIDO is not null and "
                                               "CONFERENCIA = 'N' order by ITEM_ESTOQUE, PEDIDO"),
                            Chave(n));
  while (q.next()) {
    TLinhaPostagem l;
    l.ItemProprio = q.value(0).toInt();
    l.Quantidade = Num(q.value(1));
    l.Pedido = Txt(q.value(2));
    l.RevendaPedido = Txt(q.value(3));
    linhas.append(l);
  }
  q.finish();
  const int emp = n.EmpresaSessao, rev = n.RevendaSessao;
  for (const TLinhaPostagem& l : linhas) {
    // The quantity to give back starts as the line's and may be narrowed twice: to the wait's
    // quantity, then to what the sale or request really holds. A line of 10 against a wait of 6
    // gives back 6; a line of 4 against the same wait gives back 4.
    double x = l.Quantidade;
    QSqlQuery& w = c.Consulta(QStringLiteral("select CONTATO, NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO, CONTADOR, "
                                             "STATUS_PROVIDENCIA, QUANTIDADE from OFI_PECA_PENDENTE where EMPRESA = ? "
                                             "and REVENDA = ? and PEDIDO = ? and ITEM_ESTOQUE = ? order by CONTADOR"),
                              {n.Empresa, l.RevendaPedido.toInt(), l.Pedido, l.ItemProprio});
    // The query is ordered by CONTADOR and read once, so one line handles one wait, the one with
    // the lowest counter. A line whose order has no wait changes nothing.
    if (!w.next()) {
      w.finish();
      continue;
    }
    const int contato = w.value(0).toInt(), os = w.value(1).toInt(), solicitacao = w.value(2).toInt(),
              lancamento = w.value(3).toInt(), contador = w.value(4).toInt();
    const QString status = Txt(w.value(5));
    const double qtdEspera = Num(w.value(6));
    w.finish();
    if (l.Quantidade - qtdEspera > 0.002) x = qtdEspera;
    // Reopening clears the conclusion date along with the state. The five placeholders are filled
    // by the list below in this same order, which the two service-order updates further down
    // share.
    const QString volta = QStringLiteral(
        "update OFI_PECA_PENDENTE set DTA_CONCLUSAO = null, STATUS_PROVIDENCIA = '3' where EMPRESA = ? and REVENDA = ? "
        "and CONTATO = ? and ITEM_ESTOQUE = ? and CONTADOR = ?");
    const QVariantList espera{emp, rev, contato, l.ItemProprio, contador};
    // Without a service order the wait belongs to a counter sale. If there is no contact, or the
    // contact's SITUACAO is "F", the wait is reopened and no quantity is released. The contact
    // number is tested first, so the lookup is not run for a number below 1.
    if (os < 1) {
      if (contato < 1 ||
          Txt(c.Escalar(QStringLiteral("select SITUACAO from CAC_CONTATO where EMPRESA = ? and REVENDA = "
                                       "? and CONTATO = ?"),
                        {emp, rev, contato})) == QLatin1String("F")) {
        c.Executa(volta, espera);
        continue;
      }
      QSqlQuery& b =
          c.Consulta(QStringLiteral("select QTDE_COMPROMETIDA, QUANTIDADE from PEC_PECA_BALCAO where EMPRESA = "
                                    "? and REVENDA = ? and ATENDE_BALCAO = ? and ITEM_ESTOQUE = ? and ORDEM = ?"),
                     {emp, rev, contato, l.ItemProprio, lancamento});
      if (b.next()) {
        const double comprometida = Num(b.value(0)), quantidade = Num(b.value(1));
        // A sale line committed in part gives back just the committed part. With 10 sold and 4
        // committed, x becomes 4 and the update below brings the commitment to 0; taking off 10
        // would leave -6. State '6' keeps the quantity worked out before.
        if (comprometida > 0.002 && quantidade - comprometida > 0.002 && status != QLatin1String("6")) x = comprometida;
      }
      b.finish();
      c.Executa(QStringLiteral(
                    "update PEC_PECA_BALCAO set COMPROMETIDO = 'N', QTDE_COMPROMETIDA = coalesce(QTDE_COMPROMETIDA, "
                    "0) - ? where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ? and ITEM_ESTOQUE = ? and "
                    "ORDEM = ?"),
                {x, emp, rev, contato, l.ItemProprio, lancamento});
      // This runs after the commitment has been lowered, and stores the figure the stock module
      // returns as the line's available quantity. When that module is not created the refresh is
      // skipped and the remaining updates still run.
      if (dmGeralServer) {
        const double disponivel = dmGeralServer->MovimentaItem(
            c.Conexao(), emp, rev, l.ItemProprio, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0, true);
        c.Executa(QStringLiteral("update PEC_PECA_BALCAO set QTDE_DISPONIVEL = ? where EMPRESA = ? and REVENDA = ? and "
                                 "ATENDE_BALCAO = ? and ITEM_ESTOQUE = ? and ORDEM = ?"),
                  {disponivel, emp, rev, contato, l.ItemProprio, lancamento});
      }
      c.Executa(volta, espera);
      // The dealership's total under negotiation drops by the same x as the sale line, so x must
      // not change between the two updates.
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = coalesce(QTD_NEGOCIACAO, 0) - ?") + kOnde,
                {x, emp, rev, l.ItemProprio});
      continue;
    }
    // A closed order (or closed service of the request's kind) only reopens a wait in state 8.
    if (OrdemServicoFechada(c, emp, rev, contato, solicitacao, os)) {
      // No quantity is released here and DTA_CONCLUSAO keeps its value, unlike in the counter
      // branch above. The state is tested in the update itself, so a wait in another state is left
      // as it is.
      c.Executa(
          QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3' where EMPRESA = ? and REVENDA = ? "
                         "and CONTATO = ? and ITEM_ESTOQUE = ? and CONTADOR = ? and STATUS_PROVIDENCIA = '8'"),
          espera);
      continue;
    }
    QSqlQuery& s =
        c.Consulta(QStringLiteral("select QUANTIDADE, QTD_ALOCADA from OFI_PECA_SOLICITADA where EMPRESA = ? "
                                  "and REVENDA = ? and CONTATO = ? and NRO_SOLICITACAO = ? and NRO_LANCAMENTO "
                                  "= ?"),
                   {emp, rev, contato, solicitacao, lancamento});
    if (s.next()) {
      const double quantidade = Num(s.value(0)), alocada = Num(s.value(1));
      // Same rule as for the counter sale: with 5 requested and 2 allocated, x becomes 2, so the
      // allocation goes down to 0 and not below it.
      if (alocada > 0.002 && quantidade - alocada > 0.002 && status != QLatin1String("6")) x = alocada;
    }
    s.finish();
    // The update matches requests in SITUACAO 2 and moves them to 4, and its row count decides
    // whether the rest happens. Once a request has left state 2, a further line that finds it
    // again neither deletes from OFI_PECA_OS nor lowers QTD_ORCADA a second time.
    if (c.Executa(
            QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 4, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) - ? "
                           "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and SITUACAO = 2"),
            {x, emp, rev, contato, l.ItemProprio}) > 0) {
      c.Executa(QStringLiteral("delete from OFI_PECA_OS where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                               "NRO_SOLICITACAO = ? and NRO_LANCAMENTO_SOL = ?"),
                {emp, rev, contato, solicitacao, lancamento});
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = coalesce(QTD_ORCADA, 0) - ?") + kOnde,
                {x, emp, rev, l.ItemProprio});
      // Only a wait in state '7' goes back to '3' here; the condition sits in the update, so other
      // states pass through unchanged.
      c.Executa(
          QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3' where EMPRESA = ? and REVENDA = ? "
                         "and CONTATO = ? and ITEM_ESTOQUE = ? and CONTADOR = ? and STATUS_PROVIDENCIA = '7'"),
          espera);
    }
  }
}

// The received order lines handed to the waits the arrival marked: once for each item, order and
// ordering dealership of the note, with the note's quantity of that item and order (a second call
// for another line of the same order would hand the same quantity again).
void TdmPecaServer::PendentesEntrada(TComandosNota& c, TNotaPostagem& n) {
  // One entry stands for all the lines of the note that share dealership, item and order. Two
  // lines of 3 and 2 for the same three values become one entry of 5, because "distinct" folds the
  // rows and the inner sum adds the quantities.
  struct TPedidoLinha {
    int Revenda, Item;
    QString Pedido;
    double Quantidade;
  };
  QList<TPedidoLinha> pedidos;
  // The quantity is that of every line of the note with the item and order.
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select distinct I.REVENDA_PEDIDO, I.ITEM_ESTOQUE, I.PEDIDO, (select sum(T.QUANTIDADE) from "
                     "FAT_MOVIMENTO_ITEM T where T.EMPRESA = I.EMPRESA and T.REVENDA = I.REVENDA and "
                     "T.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and T.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and "
                     "T.TIPO_TRANSACAO = I.TIPO_TRANSACAO and T.CONTADOR = I.CONTADOR and T.ITEM_ESTOQUE = "
                     "I.ITEM_ESTOQUE and T.PEDIDO = I.PEDIDO) from FAT_MOVIMENTO_ITEM I where I.EMPRESA = ? and "
                     "I.REVENDA = ? and I.NUMERO_NOTA_FISCAL = ? and I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? "
                     "and I.CONTADOR = ? and I.REVENDA_PEDIDO is not null and I.PEDIDO is not null and "
                     "I.CONFERENCIA = 'N' order by 2, 3, 1"),
      Chave(n));
  while (q.next()) pedidos.append({q.value(0).toInt(), q.value(1).toInt(), Txt(q.value(2)), Num(q.value(3))});
  q.finish();
  // The list is complete and its query finished before the first call. Entries come in the order
  // item, order, dealership, and each is handed over once with the summed quantity.
  for (const TPedidoLinha& p : pedidos)
    AtualizaItemPendente(c, n.Empresa, p.Revenda, p.Item, p.Pedido, p.Quantidade, n.Compromete);
}

// Works in three stages: it moves the waits of the line's item and order to their arrival states,
// builds the list of notices from the contacts touched, and then writes the messages and SMS
// contacts. The contact lists filled in the first stage decide what the second one reads, so the
// stages cannot be swapped.
void TdmPecaServer::ChegadaPendentes(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  if (!n.AtualizaPendente) return;
  // The received quantity below is summed over all lines of the note with this item and order, so
  // a repeated line would count it again. The test compares with the previous line only: lines
  // must arrive grouped by item and order, and the caller has to keep the two previous values up
  // to date, as they are not set here.
  if (l.Item == n.ItemAnterior && l.Pedido == n.PedidoAnterior) return;
  // For subtype "T" the note's dealership is matched with the one that holds the wait, otherwise
  // with the one that placed the order. The column name is put into the text with arg because a
  // placeholder can carry a value but not a name.
  const QString colRevenda =
      n.Subtipo == QLatin1String("T") ? QStringLiteral("REVENDA") : QStringLiteral("REVENDA_PEDIDO");
  const QString ondeBase = QStringLiteral(" where EMPRESA = ? and %1 = ? and ITEM_ESTOQUE = ?").arg(colRevenda);
  const QDate hoje = DateTimeToQDate(n.Processamento);
  // Contacts and orders served wholly and in part.
  QStringList contatosTotal, contatosParcial;
  const bool comPedido = !l.Pedido.trimmed().isEmpty();
  if (comPedido) {
    // The order of these values is fixed by the conditions: company, dealership, item, order. The
    // same list serves the sum, the walk over the waits and the partial update, so a change to one
    // condition has to be made in all three.
    const QVariantList filtro{n.Empresa, n.Revenda, l.ItemProprio, l.Pedido};
    const QString onde = ondeBase + QStringLiteral(" and PEDIDO = ?");
    const double recebido = Num(c.Escalar(QStringLiteral("select sum(QUANTIDADE) from FAT_MOVIMENTO_ITEM") +
                                              kChaveNota + QStringLiteral(" and ITEM_ESTOQUE = ? and PEDIDO = ?"),
                                          Chave(n) + QVariantList{l.ItemProprio, l.Pedido}));
    // The first sum is what is still waited for, including state '1' when the wait belongs to
    // another dealership than the ordering one. The second is what already stands in state '5'.
    double espera = 0, chegouAntes = 0;
    {
      QSqlQuery& s = c.Consulta(
          QStringLiteral("select sum(case when STATUS_PROVIDENCIA in ('0','2','3','6') or (STATUS_PROVIDENCIA = '1' "
                         "and REVENDA_PEDIDO <> REVENDA) then QUANTIDADE else 0 end), sum(case when "
                         "STATUS_PROVIDENCIA = '5' then QUANTIDADE else 0 end) from OFI_PECA_PENDENTE") +
              onde,
          filtro);
      if (s.next()) {
        espera = Num(s.value(0));
        chegouAntes = Num(s.value(1));
      }
      s.finish();
    }
    // What earlier receipts of the order brought in and no wait took yet.
    double somaRecebida = l.SomaRecebida;
    // Captured by reference, so it is worked out anew at each call and follows later reductions of
    // somaRecebida. With 10 received earlier and 7 in state '5', the surplus is 3; after 1 of it
    // is used, the next call gives 2.
    auto sobra = [&] { return somaRecebida - chegouAntes; };
    if (espera > 0.001) {
      // Arrival state: '5' at the ordering dealership; a wait of another dealership goes to '1' first.
      const QString chega = QStringLiteral(
          "update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = case when REVENDA = REVENDA_PEDIDO then '5' when "
          "STATUS_PROVIDENCIA = '1' then '5' else '1' end, DTA_ULT_ALT = ?");
      // These two helpers keep a contact once in its list, since the notices are later read per
      // contact and a repeated entry would repeat them. They do not look at each other's list, so
      // a contact served in part can stand in both.
      auto total = [&](int contato) {
        if (!contatosTotal.contains(QString::number(contato))) contatosTotal << QString::number(contato);
      };
      auto parcial = [&](int contato) {
        if (!contatosParcial.contains(QString::number(contato))) contatosParcial << QString::number(contato);
      };
      // The waits of a contact (all contacts when 0) in the filter "waiting", in the walk's order.
      struct TEspera {
        int Contato, Contador;
        double Quantidade;
      };
      // The rows are copied into a list and the query finished before anything is updated, so
      // state changes made during the walk do not disturb it. The left join keeps waits whose
      // contact has no row. With comUm, waits of other dealerships already in state '1' are taken
      // too.
      auto esperas = [&](int contato, bool comUm) {
        QList<TEspera> r;
        QString sql = QStringLiteral(
                          "select P.CONTATO, P.CONTADOR, P.QUANTIDADE from OFI_PECA_PENDENTE P left join CAC_CONTATO "
                          "C on C.EMPRESA = P.EMPRESA and C.REVENDA = P.REVENDA and C.CONTATO = P.CONTATO where "
                          "P.EMPRESA = ? and P.%1 = ? and P.ITEM_ESTOQUE = ? and P.PEDIDO = ? and ")
                          .arg(colRevenda);
        sql += comUm ? QStringLiteral("(P.STATUS_PROVIDENCIA in ('0','2','3','6') or (P.STATUS_PROVIDENCIA = '1' and "
                                      "P.REVENDA_PEDIDO <> P.REVENDA))")
                     : QStringLiteral("P.STATUS_PROVIDENCIA in ('0','2','3','6')");
        QVariantList v = filtro;
        if (contato > 0) {
          sql += QStringLiteral(" and P.CONTATO = ?");
          v << contato;
        }
        sql += QStringLiteral(" order by C.DTA_CONTATO, P.CONTATO, P.CONTADOR");
        QSqlQuery& q = c.Consulta(sql, v);
        while (q.next()) r.append({q.value(0).toInt(), q.value(1).toInt(), Num(q.value(2))});
        q.finish();
        return r;
      };
      const QString ondeEspera = ondeBase + QStringLiteral(" and CONTATO = ? and CONTADOR = ?");
      // The update has no condition on the state, so it must run once per wait and receipt. A wait
      // of another dealership in state '2' goes to '1'; a second call would take it on to '5'. The
      // date comes first in the values because the "set" part precedes the conditions.
      auto chegou = [&](const TEspera& e) {
        c.Executa(chega + ondeEspera, QVariantList{hoje, n.Empresa, n.Revenda, l.ItemProprio, e.Contato, e.Contador});
      };
      // A partly served contact: its waits of the order go to '6'.
      auto emParte = [&](int contato) {
        // All open waits of the contact for this order are marked, not just the one that ran
        // short. Waits already moved to '1' or '5' fall outside the state filter and keep their
        // arrival.
        c.Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '6', DTA_ULT_ALT = ?") + onde +
                      QStringLiteral(" and CONTATO = ? and STATUS_PROVIDENCIA in ('0','2','3','6')"),
                  QVariantList{hoje} + filtro + QVariantList{contato});
        parcial(contato);
      };
      // The second condition lets the surplus fill a shortage. With 10 waited for, 8 received and
      // a surplus of 2, 8 is above 10 - 2 - 0.001, so all waits are served. The 0.001 absorbs
      // rounding in the summed quantities.
      if (recebido > espera - 0.001 ||
          (recebido < espera && recebido > espera - sobra() - 0.001)) {
        // The note, with what earlier receipts left, covers every wait.
        if (recebido < espera - 0.001) somaRecebida -= espera - recebido;
        for (const TEspera& e : esperas(0, true)) {
          chegou(e);
          total(e.Contato);
        }
      } else {
        // Oldest contacts first, while the received quantity lasts. A contact served through one of
        // its waits has all its waits handled, so its other waits of the walk are passed over.
        double resta = recebido;
        QSet<int> atendidos;
        for (const TEspera& e : esperas(0, false)) {
          if (resta <= 0.001) break;
          if (atendidos.contains(e.Contato)) continue;
          const double r = e.Quantidade;
          // Neither what remains nor what remains plus the surplus reaches this wait. With 2 left,
          // a wait of 5 and a surplus of 1, 2 is below 4, so the contact is served in part. What
          // remains becomes -3 and the walk ends at the next turn.
          if (resta < r && resta < r - sobra()) {
            emParte(e.Contato);
            resta -= r;
          } else if (resta < r) {
            // Here the surplus closes the gap: with 4 left, a wait of 5 and a surplus of 1, one
            // unit is taken from it. All the contact's waits are marked as arrived, and the
            // remainder falls to -1, which ends the walk.
            somaRecebida -= r - resta;
            total(e.Contato);
            for (const TEspera& w : esperas(e.Contato, true)) chegou(w);
            atendidos.insert(e.Contato);
            resta -= r;
          } else {
            // The contact is noted before its waits are handled, and its waits are read afresh,
            // now with those in state '1'. With 10 left and waits of 4 and 8, the first arrives
            // and leaves 6; the second falls short, so the contact is also marked as served in
            // part.
            atendidos.insert(e.Contato);
            for (const TEspera& w : esperas(e.Contato, true)) {
              if (resta <= 0) break;
              // Fractions are dropped from the wait before comparing and subtracting: a wait of
              // 2.6 needs and uses 2.
              const double qw = std::trunc(w.Quantidade);
              if (resta < qw) {
                emParte(w.Contato);
              } else {
                total(w.Contato);
                chegou(w);
              }
              resta -= qw;
            }
          }
        }
      }
    }
  }

  // Who is told: the users of step "U" or "T" of the parameters, and the waiting contacts.
  QString tipoAviso, semPedido;
  int usuarioSemPedido = 0;
  QSqlQuery& p = c.Consulta(QStringLiteral("select TIPO_AVISO_RECEBIMENTO, NOTIFICACAO_SEM_PEDIDO, "
                                           "USUARIO_NOTIFICACAO_SEM_PEDIDO from PEC_PARAMETRO where EMPRESA = ? and "
                                           "REVENDA = ?"),
                            {n.Empresa, n.Revenda});
  // With no parameter row the texts stay empty. No extra users are then told, but the contacts
  // waiting for an item received without an order still are, because just an explicit "N" stops
  // that.
  if (p.next()) {
    tipoAviso = Txt(p.value(0));
    semPedido = Txt(p.value(1));
    if (!p.value(2).isNull()) usuarioSemPedido = p.value(2).toInt();
  }
  p.finish();
  QList<int> usuarios;
  // "T" tells all users of the dealership who have parts notices switched on. "U" narrows them to
  // those who made the order or asked for one of its waits. A line without an order has no such
  // list.
  if (comPedido && (tipoAviso == QLatin1String("U") || tipoAviso == QLatin1String("T"))) {
    QSqlQuery& u =
        tipoAviso == QLatin1String("T")
            ? c.Consulta(QStringLiteral("select USUARIO from GER_USUARIO_REVENDA where EMPRESA = ? and REVENDA = ? and "
                                        "NOTIFICACAO_PECA = 'S' order by USUARIO"),
                         {n.Empresa, n.Revenda})
            : c.Consulta(
                  QStringLiteral("select U.USUARIO from GER_USUARIO_REVENDA U where U.EMPRESA = ? and U.REVENDA = ? "
                                 "and U.NOTIFICACAO_PECA = 'S' and (U.USUARIO in (select P.USUARIO from PEC_PEDIDO "
                                 "P where P.EMPRESA = U.EMPRESA and P.PEDIDO = ?) or U.USUARIO in (select "
                                 "W.USUARIO_SOLICITANTE from OFI_PECA_PENDENTE W where W.EMPRESA = U.EMPRESA and "
                                 "W.%1 = U.REVENDA and W.ITEM_ESTOQUE = ? and W.PEDIDO = ?)) order by U.USUARIO")
                      .arg(colRevenda),
                  {n.Empresa, n.Revenda, l.Pedido, l.ItemProprio, l.Pedido});
    while (u.next()) usuarios << u.value(0).toInt();
    u.finish();
  }
  struct TAviso {
    int Contato;
    bool Total;
    QString Pedido, Observacao;
  };
  QList<TAviso> avisos;
  // The waits are read again after their states have changed, so no state is tested here.
  // "distinct" gives one notice per different remark: two waits of a contact with the same remark
  // yield one, with different remarks two.
  auto esperasDe = [&](const QStringList& contatos, bool total) {
    for (const QString& ct : contatos) {
      QSqlQuery& w = c.Consulta(QStringLiteral("select distinct PEDIDO, OBSERVACAO from OFI_PECA_PENDENTE") + ondeBase +
                                    QStringLiteral(" and PEDIDO = ? and CONTATO = ?"),
                                {n.Empresa, n.Revenda, l.ItemProprio, l.Pedido, ct.toInt()});
      while (w.next()) avisos.append({ct.toInt(), total, Txt(w.value(0)), Txt(w.value(1))});
      w.finish();
    }
  };
  if (!contatosTotal.isEmpty() || !contatosParcial.isEmpty()) {
    esperasDe(contatosTotal, true);
    esperasDe(contatosParcial, false);
  } else if (!comPedido && semPedido != QLatin1String("N")) {
    // Without an order no state was changed above; the contacts waiting for the item under
    // whatever order are merely told, and their notices count as whole arrivals.
    QSqlQuery& w = c.Consulta(QStringLiteral("select distinct CONTATO, PEDIDO, OBSERVACAO from OFI_PECA_PENDENTE") +
                                  ondeBase + QStringLiteral(" and STATUS_PROVIDENCIA in ('0','2','3','5') order by 1"),
                              {n.Empresa, n.Revenda, l.ItemProprio});
    while (w.next()) avisos.append({w.value(0).toInt(), true, Txt(w.value(1)), Txt(w.value(2))});
    w.finish();
  }
  if (avisos.isEmpty()) return;
  QString publico, descricao, descricaoItem;
  QSqlQuery& e =
      c.Consulta(QStringLiteral("select ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = "
                                "? and ITEM_ESTOQUE = ?"),
                 {n.Empresa, l.ItemProprio});
  if (e.next()) {
    publico = Txt(e.value(0));
    descricaoItem = Txt(e.value(1));
    // Apostrophes are removed from a copy used in the message text; the SMS further down gets the
    // description unchanged.
    descricao = QString(descricaoItem).remove(u'\'');
  }
  e.finish();
  // The time is kept in the note and set from the processing time just once. The insert below
  // stores back the time it receives, so messages for later lines go on from the last one and do
  // not start over.
  if (!n.DataMensagem.isValid()) n.DataMensagem = DateTimeToQDateTime(n.Processamento);
  auto insere = [&](int destino, const QString& assunto, const QString& texto) {
    // One message a second for the same sender and addressee.
    n.DataMensagem = Numeracao::GravaMensagem(c.Conexao()->Database(),
                                              {n.DataMensagem, n.UsuarioNota, destino, assunto, texto});
  };
  const QString empRev = QString::number(n.Empresa) + u'/' + QString::number(n.Revenda);
  for (const TAviso& a : avisos) {
    QString detalhe;
    // The pieces open a bracket and leave it open, as the next piece starts by closing it. Item X,
    // description Y and order A give "ITEM [X - Y] DO PEDIDO [A] PENDENTE CONFORME CONTATO [...".
    // A new piece has to follow the same pattern.
    if (!a.Pedido.isEmpty()) detalhe = QStringLiteral("] DO PEDIDO [") + a.Pedido;
    if (n.Marca == QLatin1String("CUMI")) detalhe += QStringLiteral("] OBSERVACAO [") + a.Observacao;
    int abriu = 0, cliente = 0;
    QSqlQuery& ct = c.Consulta(QStringLiteral("select USUARIO_ABRIU, CLIENTE from CAC_CONTATO where EMPRESA = ? and "
                                              "REVENDA = ? and CONTATO = ?"),
                               {n.Empresa, n.Revenda, a.Contato});
    if (ct.next()) {
      abriu = ct.value(0).toInt();
      cliente = ct.value(1).toInt();
    }
    ct.finish();
    const QString nome = Txt(c.Escalar(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = ?"), {cliente}));
    // With "S" and a configured user, that user replaces the one who opened the contact. This also
    // holds for notices of lines that do have an order.
    const int destino = semPedido == QLatin1String("S") && usuarioSemPedido > 0 ? usuarioSemPedido : abriu;
    const QString assunto = (a.Total ? QStringLiteral("CHEGADA DE ITEM PENDENTE EMP/REV: ")
                                     : QStringLiteral("CHEGADA PARCIAL DE ITEM PENDENTE EMP/REV: ")) +
                            empRev;
    const QString texto =
        QStringLiteral("ITEM [") + publico + QStringLiteral(" - ") + descricao + detalhe +
        QStringLiteral("] PENDENTE CONFORME CONTATO [") + QString::number(a.Contato) + QStringLiteral("] EMP/REV [") +
        empRev + QStringLiteral("]") + QStringLiteral(" CLIENTE [") + nome +
        (a.Total ? QStringLiteral("] DEU ENTRADA NO ESTOQUE.") : QStringLiteral("] DEU ENTRADA PARCIAL NO ESTOQUE."));
    insere(destino, assunto, texto);
    if (a.Total && n.Marca == QLatin1String("TOYO"))
      c.Executa(QStringLiteral("update PEC_PECA_BALCAO set DEMANDA_CRIADA = 'X' where EMPRESA = ? and REVENDA = ? and "
                               "ATENDE_BALCAO = ? and ITEM_ESTOQUE = ?"),
                {n.Empresa, n.Revenda, a.Contato, l.ItemProprio});
    AvisoSMS(n, cliente, descricaoItem);
    // The main addressee may be among the notified users and is passed over, so the same message
    // does not reach that user twice.
    for (int u : usuarios)
      if (u != destino) insere(u, assunto, texto);
  }
}

void TdmPecaServer::AvisoSMS(TNotaPostagem& n, int Cliente, const QString& Descricao) {
  if (!dmFuncoesGeraisServer) {
    // Without the general functions there is nobody to record the SMS contact (said once).
    if (!FAvisouSMS) {
      FAvisouSMS = true;
      qCWarning(lcPecaServer) << "SMS of a pending item's arrival not available: the general-functions module is not "
                                 "created; customers are told by internal message only";
    }
    return;
  }
  // The checks go from the dealership's settings to the customer's number, and the first that
  // fails ends the method quietly. Area code and number must both be above zero; the country code
  // is passed on unchecked.
  if (!dmFuncoesGeraisServer->UsaSMS(n.Empresa, n.Revenda) ||
      !dmFuncoesGeraisServer->SMSConfigurado(n.Empresa, n.Revenda, QStringLiteral("P"), QString()))
    return;
  int pais = 0, ddd = 0, celular = 0;
  if (!dmFuncoesGeraisServer->SMSCliente(Cliente, pais, ddd, celular) || ddd <= 0 || celular <= 0) return;
  // The posting does not look at the answer: a contact that could not be written is reported by
  // the general functions themselves.
  dmFuncoesGeraisServer->GeraContatoSMS(Cliente, pais, ddd, celular, QStringLiteral("P"), Descricao, false, nullptr,
                                        QString(), 0, 0, 0, 0, 0, 0, QString(), QString());
}

// Compares the invoiced total of a line with a total worked out from the system's own price, and
// writes one message when the invoice is higher by more than the brand's tolerance. Brands other
// than FORD and GM leave at once.
void TdmPecaServer::AvisoDivergencia(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  const QString& marca = n.MarcaRevenda;
  if (marca != QLatin1String("FORD") && marca != QLatin1String("GM")) return;
  const bool ford = marca == QLatin1String("FORD");
  // The discount is looked up at the dealership that placed the order; a line that names none
  // falls back to its own dealership.
  const int revPedido = !l.RevendaPedido.isEmpty() ? l.RevendaPedido.toInt() : l.RevendaLinha;
  const QVariant lote =
      c.Escalar(QStringLiteral("select PERC_DESC_LOTE_ECONOMICO from PEC_ITEM_PEDIDO where EMPRESA = ? "
                               "and REVENDA = ? and PEDIDO = ? and ITEM_ESTOQUE = ?"),
                {n.Empresa, revPedido, l.Pedido, l.ItemProprio});
  double tolerancia = 0, unitario = 0;
  int destino = 0;
  QSqlQuery& p =
      c.Consulta(ford ? QStringLiteral("select TOLERANCIA_FP9, USU_EMAIL_FP9 from FOR_PARAMETRO where EMPRESA "
                                       "= ? and REVENDA = ?")
                      : QStringLiteral("select TOLERANCIA_NP, USU_EMAIL_NP from GMC_PARAMETRO where EMPRESA = "
                                       "? and REVENDA = ?"),
                 {n.Empresa, n.Revenda});
  if (p.next()) {
    tolerancia = Num(p.value(0));
    destino = p.value(1).toInt();
  }
  p.finish();
  if (ford) {
    unitario =
        dmGeralServer
            ? R2Longe(dmGeralServer->CalculaCustoFidelidade(n.Empresa, n.Revenda, l.ItemProprio, Num(lote), false))
            : 0;
  } else {
    unitario =
        R2Longe(Num(c.Escalar(QStringLiteral("select PRECO_ALTERNATIVO from PEC_ITEM_ESTOQUE where EMPRESA = ? and "
                                             "ITEM_ESTOQUE = ?"),
                              {n.Empresa, l.ItemProprio})));
    // An invalid result of the lookup leaves the price undiscounted, which is why the discount is
    // held as a QVariant until here. A price of 200 with 10 percent becomes 180. The rounding
    // above comes before the discount; the product below is rounded again.
    if (lote.isValid()) unitario -= unitario * Num(lote) / 100;
  }
  // Whole units are priced: a quantity of 2.5 at 180 gives an expected 360.
  const double esperado = R2Longe(std::trunc(l.Quantidade) * unitario);
  const double diferenca = l.TotalItem - esperado;
  // An invoice below the expected total gives a negative difference and is not reported. With 50
  // expected, 53 invoiced and a tolerance of 2, the difference of 3 is reported; a difference
  // equal to the tolerance is not, and the small constant keeps rounding noise from tipping that
  // case.
  if (!(diferenca > tolerancia + 0.0000001)) return;
  QString edicao, descricao;
  QSqlQuery& e =
      c.Consulta(QStringLiteral("select ITEM_EDICAO, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = ? "
                                "and ITEM_ESTOQUE = ?"),
                 {n.Empresa, l.ItemProprio});
  if (e.next()) {
    edicao = Txt(e.value(0));
    descricao = Txt(e.value(1));
  }
  e.finish();
  const QDateTime quando = DateTimeToQDateTime(n.Processamento);
  const TFormatSettings fs = FormatSettings();
  auto valor = [&fs](const char* mascara, double v) { return FormatFloat(QString::fromLatin1(mascara), v, fs); };
  // The note number is a floating-point value and is printed without decimals. Item code and
  // description go into a single arg call, so a percent sign followed by a digit in the first is
  // not taken as a placeholder for the second.
  const QString texto =
      QStringLiteral("DIVERGÊNCIA DE VALORES NA NOTA FISCAL %1 - %2").arg(n.NotaFiscal, 0, 'f', 0).arg(n.Serie) +
      QStringLiteral("\n\nITEM %1 - %2").arg(edicao, descricao) + QStringLiteral("\n\nVALOR DA NOTA FISCAL ") +
      valor("###,###,##0.00", l.TotalItem) + QStringLiteral("\n\nVALOR CALCULADO PELO SISTEMA ") +
      valor("###,###,##0.00", esperado) + QStringLiteral("\n\nVALOR DA DIFERENÇA ") + valor("#,###,##0.00", diferenca) +
      QStringLiteral("\n\nVALOR DE TOLERÂNCIA ") + valor("##0.00", tolerancia);
  // The message carries the processing time itself; the returned time is not kept, so
  // n.DataMensagem does not move on as it does for the arrival notices.
  Numeracao::GravaMensagem(c.Conexao()->Database(),
                           {quando, n.UsuarioNota, destino,
                            ford ? QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS FORD")
                                 : QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS GM"),
                            texto});
}
