// The month close's stock conference: the balances of every item of the dealership rebuilt from
// the month's opening stock and its invoice movements, written into the item and into the next
// month's opening stock; then the warehouse, future-delivery and future-sale quantities.
#include <QHash>
#include <QLoggingCategory>

#include "core/dmConexao.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"

// Rebuilds a dealership's stock quantities for the month close by adding the month's movements to
// its opening figures and storing the result as the next month's opening. ConfereEstoqueMes drives
// the run: it loads sums into hashes by item, computes and writes each item, then calls the
// warehouse and the two future-stock conferences. They share the company, dealership and period
// members, the list of transaction types to leave out, and bPvErro, which a failed item write sets
// without stopping the run. The final message and bPvProcessou are settled last, once those
// failures are known.
Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

namespace {

// Gives null when the connection module does not exist.
TSQLConnection* ConexaoModulo() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

// Sums of a query "item, value" by item.
QHash<int, double> SomaPorItem(TComandosNota& c, const QString& sql, const QVariantList& valores) {
  // Adds instead of assigning, so an item that comes in several rows gets their total; an item
  // without rows later reads as 0 through value().
  QHash<int, double> r;
  QSqlQuery& q = c.Consulta(sql, valores);
  while (q.next()) r[q.value(0).toInt()] += Num(q.value(1));
  q.finish();
  return r;
}

// The item numbers are gathered in memory, so the query is finished before the callers update the
// same table through the same command object.
QList<int> ItensRevenda(TComandosNota& c, int empresa, int revenda) {
  QList<int> itens;
  QSqlQuery& q = c.Consulta(
      QStringLiteral(
          "select ITEM_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = ? and REVENDA = ? order by ITEM_ESTOQUE"),
      {empresa, revenda});
  while (q.next()) itens << q.value(0).toInt();
  q.finish();
  return itens;
}

QString LeTransacoesNaoMovimenta(TComandosNota& c, int empresa, int revenda) {
  return Txt(
      c.Escalar(QStringLiteral("select TRANSACOES_NAO_MOVIMENTA from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
                {empresa, revenda}));
}

// The join of an invoice line to its header and transaction type.
const char kLinhaCapa[] =
    "from FAT_MOVIMENTO_ITEM I join FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA and "
    "C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = "
    "I.SERIE_NOTA_FISCAL and C.CONTADOR = I.CONTADOR join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = "
    "I.TIPO_TRANSACAO ";

}  // namespace

// Splits the member on spaces and trims what is left, so repeated blanks give no empty entries:
// "10 20  30" yields three types. The member must have been loaded before, as nothing is read from
// the database here.
QStringList TdmPecaServer::ListaTransacoesNaoMovimenta() const {
  QStringList r;
  for (const QString& t : TransacoesNaoMovimenta.split(u' ', Qt::SkipEmptyParts))
    if (!t.trimmed().isEmpty()) r << t.trimmed();
  return r;
}

// Builds the exclusion clause and appends its values to Valores. The clause must stand in the
// statement after the placeholders already in the list and before later ones. Two types on field
// I.TIPO_TRANSACAO give " and I.TIPO_TRANSACAO not in (?, ?)".
QString TdmPecaServer::FiltroTransacoes(const QString& Campo, QVariantList& Valores) const {
  const QStringList tipos = ListaTransacoesNaoMovimenta();
  // An empty list must give no clause at all, since "not in ()" is not valid SQL.
  if (tipos.isEmpty()) return {};
  QStringList marcas;
  for (const QString& t : tipos) {
    marcas << QStringLiteral("?");
    Valores << t;
  }
  return QStringLiteral(" and %1 not in (%2)").arg(Campo, marcas.join(QStringLiteral(", ")));
}

// Expects company, dealership, the period XData1 to XData2, the month read (AAno, AMes) and the
// month written (NAno, NMes) to be set beforehand. It starts no transaction. A failed item write
// is logged and flagged, while a failed read throws and leaves bPvProcessou false.
void TdmPecaServer::ConfereEstoqueMes(TDBXCallback* cbPfMensagem) {
  // The flags first, so a failure to zero the balances stays flagged.
  bPvErro = false;
  // The item loop runs only while this is true; clearing it during the run is how the conference
  // is stopped.
  bPvProcessando = true;
  bPvProcessou = false;
  ZeraSaldosItemRevenda();

  TComandosNota c(ConexaoModulo());
  const int empresa = iPvEmpresa, revenda = iPvRevenda;
  const QDate inicio = DateTimeToQDate(XData1), fim = DateTimeToQDate(XData2);
  // Must precede the first FiltroTransacoes, which works from this member; ConfereArmazem also
  // relies on it being loaded here.
  TransacoesNaoMovimenta = LeTransacoesNaoMovimenta(c, empresa, revenda);
  // Left out of every selection below by bound values (FiltroTransacoes), never pasted as a list.

  // 1. Opening balances.
  struct TInicial {
    double Quantidade = 0, Valor = 0, Boutique = 0;
  };
  // An item without an opening row is absent here and later starts from the zeros of the struct.
  QHash<int, TInicial> iniciais;
  {
    QSqlQuery& q =
        c.Consulta(QStringLiteral("select ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, QTD_BOUTIQUE from "
                                  "PEC_ESTOQUEINICIAL where EMPRESA = ? and REVENDA = ? and ANO = ? and MES = ?"),
                   {empresa, revenda, AAno, AMes});
    while (q.next()) iniciais.insert(q.value(0).toInt(), {Num(q.value(1)), Num(q.value(2)), Num(q.value(3))});
    q.finish();
  }

  // 2. The month's movements by item, direction, subtype and original operation.
  struct TMovimento {
    QString Tipo, Subtipo, SubtipoOriginal;
    double Quantidade, Valor;
  };
  QHash<int, QList<TMovimento>> movimentos;
  {
    // The order follows the placeholders in the text: the subquery in the select list comes first
    // with its own company and dealership, then the inner query's pair and dates, then the types
    // appended by the filter.
    QVariantList valores{empresa, revenda, empresa, revenda, inicio, fim};
    const QString filtro = FiltroTransacoes(QStringLiteral("I.TIPO_TRANSACAO"), valores);
    // Grouping by FATOPERACAO_ORIGINAL keeps each group to one original operation, whose subtype
    // the outer select looks up; max makes that lookup a single value when several headers share
    // the operation. Only headers with status 'F' count, and lines with TIPO_PEDIDO_RENAULT 480
    // enter only when SEM_ESTOQUE is 'S'.
    QSqlQuery& q = c.Consulta(
        QStringLiteral(
            "select X.ITEM_ESTOQUE, X.TIPO, X.SUBTIPO_TRANSACAO, X.QUANTIDADE, X.VAL_CUSTO_MEDIO, (select "
            "max(TO2.SUBTIPO_TRANSACAO) from FAT_MOVIMENTO_CAPA CO join FAT_TIPO_TRANSACAO TO2 on TO2.TIPO_TRANSACAO = "
            "CO.TIPO_TRANSACAO where CO.EMPRESA = ? and CO.REVENDA = ? and CO.FATOPERACAO = X.FATOPERACAO_ORIGINAL) "
            "SUBTIPO_ORIGINAL from (select I.ITEM_ESTOQUE, T.TIPO, T.SUBTIPO_TRANSACAO, C.FATOPERACAO_ORIGINAL, "
            "sum(I.QUANTIDADE) QUANTIDADE, sum(I.VAL_CUSTO_MEDIO) VAL_CUSTO_MEDIO ") +
            QString::fromLatin1(kLinhaCapa) +
            QStringLiteral(
                "join FAT_CODFISCAL_OPERACAO F on F.EMPRESA = I.EMPRESA and F.REVENDA = I.REVENDA and "
                "F.CODFISCAL_OPERACAO = I.CODFISCAL_OPERACAO where C.EMPRESA = ? and C.REVENDA = ? and "
                "C.DTA_ENTRADA_SAIDA between ? and ? and C.STATUS = 'F' and T.SUBTIPO_TRANSACAO not in ('P', 'Z') and "
                "(I.TIPO_PEDIDO_RENAULT is null or I.TIPO_PEDIDO_RENAULT <> 480 or I.SEM_ESTOQUE = 'S') and "
                "coalesce(F.SIMPLES_REMESSA_FCA, 'N') = 'N'") +
            filtro +
            QStringLiteral(" group by I.ITEM_ESTOQUE, T.TIPO, T.SUBTIPO_TRANSACAO, C.FATOPERACAO_ORIGINAL) X order by "
                           "X.ITEM_ESTOQUE, X.TIPO, X.SUBTIPO_TRANSACAO, X.FATOPERACAO_ORIGINAL"),
        valores);
    while (q.next())
      movimentos[q.value(0).toInt()].append(
          {Txt(q.value(1)), Txt(q.value(2)), Txt(q.value(5)), Num(q.value(3)), Num(q.value(4))});
    q.finish();
  }

  // 3. and 4. Workshop requests and orders (recall warranty of the maker left out).
  const QHash<int, double> orcada = SomaPorItem(
      c,
      QStringLiteral(
          "select PS.ITEM_ESTOQUE, sum(PS.QTD_ALOCADA) from OFI_PECA_SOLICITADA PS join OFI_SOLICITACAO S on "
          "S.EMPRESA = PS.EMPRESA and S.REVENDA = PS.REVENDA and S.CONTATO = PS.CONTATO and "
          "S.NRO_SOLICITACAO = PS.NRO_SOLICITACAO where PS.EMPRESA = ? and PS.REVENDA = ? and PS.SITUACAO "
          "in (2, 4) and coalesce(S.GAR_RECALL_FCA, 'N') <> 'S' group by PS.ITEM_ESTOQUE"),
      {empresa, revenda});
  // The join to the request is what allows its recall flag to be tested; coalesce keeps requests
  // where that flag is null.
  const QHash<int, double> alocada = SomaPorItem(
      c,
      QStringLiteral(
          "select O.ITEM_ESTOQUE, sum(O.QUANTIDADE) from OFI_PECA_OS O join OFI_SOLICITACAO S on S.EMPRESA = "
          "O.EMPRESA and S.REVENDA = O.REVENDA and S.CONTATO = O.CONTATO and S.NRO_SOLICITACAO = "
          "O.NRO_SOLICITACAO where O.EMPRESA = ? and O.REVENDA = ? and O.SITUACAO = 'R' and "
          "O.TIPO_LANCAMENTO in (1, 2) and coalesce(S.GAR_RECALL_FCA, 'N') <> 'S' group by O.ITEM_ESTOQUE"),
      {empresa, revenda});
  // 5. and 6. Committed counter and boutique counter lines.
  const QString balcao = QStringLiteral(
      "select ITEM_ESTOQUE, sum(QTDE_COMPROMETIDA) from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and "
      "coalesce(CONTATO_BOUTIQUE, 'N') = ? and COMPROMETIDO = 'S' group by ITEM_ESTOQUE");
  // The same statement runs twice, with 'N' and 'S'; a null CONTATO_BOUTIQUE counts as 'N', so
  // such a line falls among the ordinary commitments.
  const QHash<int, double> negociacao = SomaPorItem(c, balcao, {empresa, revenda, QStringLiteral("N")});
  const QHash<int, double> negociacaoBoutique = SomaPorItem(c, balcao, {empresa, revenda, QStringLiteral("S")});
  // 7. The month's boutique documents.
  const QHash<int, double> boutique = SomaPorItem(
      c,
      QStringLiteral(
          "select BI.ITEM_ESTOQUE, sum(BI.QUANTIDADE) from PEC_BOUTIQUE_ITEM BI join PEC_BOUTIQUE_CAPA BC on "
          "BC.EMPRESA = BI.EMPRESA and BC.REVENDA = BI.REVENDA and BC.DOCUMENTO = BI.DOCUMENTO where "
          "BC.EMPRESA = ? and BC.REVENDA = ? and BC.DATA_EMISSAO between ? and ? group by BI.ITEM_ESTOQUE"),
      {empresa, revenda, inicio, fim});
  // 8. The items.
  const QList<int> itens = ItensRevenda(c, empresa, revenda);

  sPvFiltro_RevendaMsg = QStringLiteral("%1.%2 ").arg(empresa).arg(revenda);
  MensagemEncerramento(cbPfMensagem, QStringLiteral("lblInfo.Caption"),
                       QStringLiteral("Fazendo conferências. Aguarde... Emp/Rev: ") + sPvFiltro_RevendaMsg);
  MensagemEncerramento(cbPfMensagem, QStringLiteral("pgbClassifica"), QStringLiteral("0"));

  int contador = 0, ultimo = 0;
  for (int item : itens) {
    // Checked before each item, so a stop never falls between an item's two writes. Items already
    // written keep their new balances, and the conferences after the loop still run.
    if (!bPvProcessando) break;
    const TInicial ini = iniciais.value(item);
    double quantidade = ini.Quantidade, valor = ini.Valor, qtdBoutique = ini.Boutique;
    const auto mov = movimentos.constFind(item);
    // The iterator tells an item without movements from one whose movements cancel out; without
    // any, the opening balance carries over.
    if (mov == movimentos.constEnd()) {
      if (quantidade < 0) quantidade = 0;
    } else {
      for (const TMovimento& m : *mov) {
        // Type 'E' adds to the balance and every other type subtracts.
        if (m.Tipo == QLatin1String("E")) {
          // A customer return of a sale of subtype "S" does not come back into stock.
          if (m.Subtipo == QLatin1String("D") && m.SubtipoOriginal == QLatin1String("S")) continue;
          quantidade += m.Quantidade;
          valor += m.Valor;
        } else {
          // Outgoing subtype 'S' never reduced the stock here, which is why its customer return is
          // skipped above; counting one side alone would unbalance the item.
          if (m.Subtipo == QLatin1String("S")) continue;
          quantidade -= m.Quantidade;
          valor -= m.Valor;
        }
      }
    }
    if (quantidade < 0) quantidade = 0;
    if (valor < 0) valor = 0;
    // Quantity and value are kept consistent: under a hundredth of a unit both become 0, so 0.005
    // units worth 30 leave nothing. A real quantity with almost no value gets 0.01 per unit, so 5
    // units at value 0 are stored as 0.05.
    if (quantidade < 0.01) {
      quantidade = 0;
      valor = 0;
    } else if (valor < 0.01) {
      valor = quantidade * 0.01;
    }
    const double qtdOrcada = orcada.value(item);
    // The month's boutique documents are added to the opening boutique quantity with the sign they
    // are stored with; this balance is not limited at zero.
    qtdBoutique += boutique.value(item);
    double qtdAlocada = alocada.value(item);
    if (qtdAlocada < 0) qtdAlocada = 0;
    const double qtdNegociacao = negociacao.value(item), qtdNegBoutique = negociacaoBoutique.value(item);

    // The order must match the SET lists of both updates below, which bind this list first and
    // their keys after it.
    const QVariantList saldos{quantidade, valor, qtdBoutique, qtdOrcada, qtdAlocada, qtdNegociacao, qtdNegBoutique};
    // Each write has its own try, so a failure on the item does not keep the opening stock from
    // being written, nor the other way round. Either one flags the run.
    try {
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = ?, VAL_ESTOQUE = ?, QTD_BOUTIQUE = ?, "
                               "QTD_ORCADA = ?, QTD_ALOCADA = ?, QTD_NEGOCIACAO = ?, QTD_NEGOCIACAO_BOUTIQUE = ? where "
                               "EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?"),
                saldos + QVariantList{empresa, revenda, item});
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "stock conference: item" << item << "not written:" << e.what();
      bPvErro = true;
    }
    try {
      // Writes to the next month, not the one read above. It is an update and creates no row, so
      // the opening row of NAno and NMes has to exist already.
      c.Executa(QStringLiteral("update PEC_ESTOQUEINICIAL set QTD_CONTABIL = ?, VAL_ESTOQUE = ?, QTD_BOUTIQUE = ?, "
                               "QTD_ORCADA = ?, QTD_ALOCADA = ?, QTD_NEGOCIACAO = ?, QTD_NEGOCIACAO_BOUTIQUE = ? where "
                               "EMPRESA = ? and REVENDA = ? and ANO = ? and MES = ? and ITEM_ESTOQUE = ?"),
                saldos + QVariantList{empresa, revenda, NAno, NMes, item});
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "stock conference: opening stock of item" << item << "not written:" << e.what();
      bPvErro = true;
    }
    ++contador;
    // Whole percent by integer division: with 300 items the first two give 0 and the third gives
    // 1. Reporting only increases limits the loop to 100 progress messages.
    const int pct = contador * 100 / itens.size();
    if (pct > ultimo) {
      ultimo = pct;
      MensagemEncerramento(cbPfMensagem, QStringLiteral("pgbClassifica"), QString::number(pct));
    }
  }

  // These come before the outcome is decided because they too can set bPvErro. Each takes the
  // month read first and the month written last, with the new month ahead of the new year.
  ConfereArmazem(AAno, AMes, NMes, NAno);
  ConfereEntregaFutura(AAno, AMes, NMes, NAno);
  ConfereVendaFutura(AAno, AMes, NMes, NAno);

  sPvFiltro_RevendaMsg = QStringLiteral("%1.%2 ").arg(empresa).arg(revenda);
  // A run stopped by the user is not a finished conference either.
  if (bPvErro || !bPvProcessando) {
    MensagemEncerramento(cbPfMensagem, QStringLiteral("lblInfo.Caption"),
                         QStringLiteral("Encerramento Cancelado! Emp/Rev: ") + sPvFiltro_RevendaMsg);
    bPvProcessou = false;
  } else {
    MensagemEncerramento(cbPfMensagem, QStringLiteral("lblInfo.Caption"),
                         QStringLiteral("Encerramento Executado! Emp/Rev: ") + sPvFiltro_RevendaMsg);
    bPvProcessou = true;
  }
}

// Carries each customer's warehouse stock into the new month: opening quantity plus the net
// movement of that item and customer. Relies on the period members and on TransacoesNaoMovimenta
// as already loaded by ConfereEstoqueMes.
void TdmPecaServer::ConfereArmazem(int AnoAtual, int MesAtual, int MesNovo, int AnoNovo) {
  TComandosNota c(ConexaoModulo());
  const int empresa = iPvEmpresa, revenda = iPvRevenda;
  struct TArmazem {
    int Item, Cliente;
    double Quantidade;
  };
  QList<TArmazem> armazem;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select ITEM_ESTOQUE, CLIENTE_ARMAZEM, QUANTIDADE from PEC_ITEM_ARMAZEM "
                                             "where EMPRESA = ? and REVENDA = ? and ANO = ? and MES = ?"),
                              {empresa, revenda, AnoAtual, MesAtual});
    while (q.next()) armazem.append({q.value(0).toInt(), q.value(1).toInt(), Num(q.value(2))});
    q.finish();
  }
  // Only pairs with a row in the month read are ever updated, so without such rows the movement
  // query would serve nothing.
  if (armazem.isEmpty()) return;

  // Movements by item and customer: lines of warehouse transaction types (the header's customer)
  // and lines naming a warehouse customer.
  const QDate inicio = DateTimeToQDate(XData1), fim = DateTimeToQDate(XData2);
  // The statement has two halves, each with four values followed by its filter's. The filter is
  // called once per half, at the point where its values belong; sharing one call would leave the
  // second half's placeholders without values.
  QVariantList valores{empresa, revenda, inicio, fim};
  const QString filtro1 = FiltroTransacoes(QStringLiteral("I.TIPO_TRANSACAO"), valores);
  valores << empresa << revenda << inicio << fim;
  const QString filtro2 = FiltroTransacoes(QStringLiteral("I.TIPO_TRANSACAO"), valores);
  const QString comum = QStringLiteral(
      "where C.EMPRESA = ? and C.REVENDA = ? and C.DTA_ENTRADA_SAIDA between ? and ? and C.STATUS = 'F'");
  // Both halves select these columns first and then the customer, so position 5 is the customer in
  // either of them, which the reading loop depends on.
  const QString campos = QStringLiteral(
      "I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, T.TIPO, T.SUBTIPO_TRANSACAO, "
      "C.FATOPERACAO_ORIGINAL, ");
  // Keyed by item and customer, as several customers can hold the same item.
  QHash<QPair<int, int>, double> saldoMov;
  // Records that a pair moved at all: 5 in and 5 out net to 0 in the balance, yet the new month's
  // row must still be written.
  QHash<QPair<int, int>, bool> temMov;
  {
    // The halves are joined by union, not union all, so a row that comes out identical from both
    // counts once. The value sum is not read afterwards, but it takes part in that comparison.
    QSqlQuery& q = c.Consulta(
        QStringLiteral("select ") + campos + QStringLiteral("C.CLIENTE, sum(I.QUANTIDADE), sum(I.VAL_CUSTO_MEDIO) ") +
            QString::fromLatin1(kLinhaCapa) + comum + QStringLiteral(" and T.SUBTIPO_TRANSACAO = 'Z'") + filtro1 +
            QStringLiteral(" group by I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, T.TIPO, T.SUBTIPO_TRANSACAO, "
                           "C.FATOPERACAO_ORIGINAL, C.CLIENTE union select ") +
            campos + QStringLiteral("I.CLIENTE_ARMAZEM, sum(I.QUANTIDADE), sum(I.VAL_CUSTO_MEDIO) ") +
            QString::fromLatin1(kLinhaCapa) + comum + QStringLiteral(" and coalesce(I.CLIENTE_ARMAZEM, 0) > 0") +
            filtro2 +
            QStringLiteral(" group by I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, T.TIPO, T.SUBTIPO_TRANSACAO, "
                           "C.FATOPERACAO_ORIGINAL, I.CLIENTE_ARMAZEM order by 1, 2"),
        valores);
    while (q.next()) {
      const QPair<int, int> chave{q.value(0).toInt(), q.value(5).toInt()};
      const double qtd = Num(q.value(6));
      // Entries add and any other type subtracts; a customer's rows from both halves meet in the
      // same sum.
      saldoMov[chave] += Txt(q.value(2)) == QLatin1String("E") ? qtd : -qtd;
      temMov[chave] = true;
    }
    q.finish();
  }
  for (const TArmazem& a : armazem) {
    const QPair<int, int> chave{a.Item, a.Cliente};
    // A pair without movements is skipped, so its row in the new month keeps the quantity it
    // already has.
    if (!temMov.value(chave)) continue;
    try {
      // An opening of 10 with 5 in and 8 out is stored as 7. Unlike the item balances, the result
      // is not limited at zero.
      c.Executa(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = ? where EMPRESA = ? and REVENDA = ? and "
                               "ITEM_ESTOQUE = ? and CLIENTE_ARMAZEM = ? and ANO = ? and MES = ?"),
                {a.Quantidade + saldoMov.value(chave), empresa, revenda, a.Item, a.Cliente, AnoNovo, MesNovo});
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "warehouse conference: item" << a.Item << "not written:" << e.what();
      bPvErro = true;
    }
  }
}

// Same calculation as the future sale; the last argument chooses the delivery columns.
void TdmPecaServer::ConfereEntregaFutura(int AnoAtual, int MesAtual, int MesNovo, int AnoNovo) {
  ConfereFuturas(AnoAtual, MesAtual, MesNovo, AnoNovo, true);
}

// Passing false chooses the future-sale columns for both the source flags and the balance written.
void TdmPecaServer::ConfereVendaFutura(int AnoAtual, int MesAtual, int MesNovo, int AnoNovo) {
  ConfereFuturas(AnoAtual, MesAtual, MesNovo, AnoNovo, false);
}

// Future delivery (goods billed, delivered later) or future sale (goods bought, sold later): the
// opening balance, plus the simple-billing invoices of the month, less their delivery invoices.
void TdmPecaServer::ConfereFuturas(int AnoAtual, int MesAtual, int MesNovo, int AnoNovo, bool Entrega) {
  // Fixed column names of the two conferences, never values.
  const QString coluna = Entrega ? QStringLiteral("QTD_ENTREGA_FUTURA") : QStringLiteral("QTD_VENDA_FUTURA");
  // Header flag that marks the invoices increasing the balance; the one below marks those
  // decreasing it.
  const QString simples = Entrega ? QStringLiteral("NF_SIMPLES_FATURA") : QStringLiteral("NF_SIMPLES_FAT_SAI");
  const QString encomenda =
      Entrega ? QStringLiteral("ENCOMENDA_ENTREGA_FUTURA") : QStringLiteral("ENCOMENDA_VENDA_FUTURA");
  TComandosNota c(ConexaoModulo());
  const int empresa = iPvEmpresa, revenda = iPvRevenda;
  // Read again here, so this conference does not depend on the list having been loaded by an
  // earlier step.
  TransacoesNaoMovimenta = LeTransacoesNaoMovimenta(c, empresa, revenda);
  const QHash<int, double> inicial = SomaPorItem(
      c,
      QStringLiteral("select ITEM_ESTOQUE, %1 from PEC_ESTOQUEINICIAL where EMPRESA = ? and REVENDA = ? and "
                     "ANO = ? and MES = ?")
          .arg(coluna),
      {empresa, revenda, AnoAtual, MesAtual});

  const QDate inicio = DateTimeToQDate(XData1), fim = DateTimeToQDate(XData2);
  // Eight values, four for each half of the union. The type filter stands only in the second half,
  // after its placeholders, so appending its values at the end keeps the order right.
  QVariantList valores{empresa, revenda, inicio, fim, empresa, revenda, inicio, fim};
  const QString filtro = FiltroTransacoes(QStringLiteral("I.TIPO_TRANSACAO"), valores);
  QHash<int, double> movimento;
  {
    // The first half takes free-description lines, found by the item's public code; the second
    // takes ordinary invoice lines. The null cast to integer keeps the columns aligned, and the
    // constant 'S' and 'N' columns tell the reader which half a row came from. The first half
    // accepts any status but 'C', the second requires 'F'.
    QSqlQuery& q = c.Consulta(
        QStringLiteral(
            "select E.ITEM_ESTOQUE, cast(null as integer) ORDEM_TRANSACAO, T.TIPO, T.SUBTIPO_TRANSACAO, "
            "sum(D.QUANTIDADE) "
            "QUANTIDADE, cast('S' as char(1)) SIMPLES, cast('N' as char(1)) ENCOMENDA from FAT_MOVIMENTO_DESC_LIVRE D "
            "join FAT_MOVIMENTO_CAPA C on C.EMPRESA = D.EMPRESA and C.REVENDA = D.REVENDA and C.TIPO_TRANSACAO = "
            "D.TIPO_TRANSACAO and C.NUMERO_NOTA_FISCAL = D.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = "
            "D.SERIE_NOTA_FISCAL and C.CONTADOR = D.CONTADOR join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = "
            "C.TIPO_TRANSACAO join PEC_ITEM_ESTOQUE E on E.EMPRESA = D.EMPRESA and E.ITEM_ESTOQUE_PUB = D.CODIGO_ITEM "
            "where C.EMPRESA = ? and C.REVENDA = ? and C.%1 = 'S' and C.DTA_ENTRADA_SAIDA between ? and ? and "
            "coalesce(C.STATUS, ' ') <> 'C' and D.QUANTIDADE > 0.009 group by E.ITEM_ESTOQUE, T.TIPO, "
            "T.SUBTIPO_TRANSACAO, C.%1 union select I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, T.TIPO, T.SUBTIPO_TRANSACAO, "
            "sum(I.QUANTIDADE), cast('N' as char(1)), cast('S' as char(1)) ")
                .arg(simples) +
            QString::fromLatin1(kLinhaCapa) +
            QStringLiteral(
                "where C.EMPRESA = ? and C.REVENDA = ? and I.CALCULADO = 'F' and C.DTA_ENTRADA_SAIDA between "
                "? and ? and C.STATUS = 'F' and C.%1 = 'S' and I.QUANTIDADE > 0.009")
                .arg(encomenda) +
            filtro +
            QStringLiteral(" group by I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, T.TIPO, T.SUBTIPO_TRANSACAO, C.%1")
                .arg(encomenda),
        valores);
    // The sign comes from the half a row belongs to, not from the transaction's direction: simple
    // billing adds, delivery or sale against it subtracts.
    while (q.next()) {
      const double qtd = Num(q.value(4));
      if (Txt(q.value(5)) == QLatin1String("S"))
        movimento[q.value(0).toInt()] += qtd;
      else if (Txt(q.value(6)) == QLatin1String("S"))
        movimento[q.value(0).toInt()] -= qtd;
    }
    q.finish();
  }

  // Goes through every item of the dealership, not just those that moved, so an untouched balance
  // carries over: an opening of 12 without movements is written as 12. With 10 opening, 5 billed
  // and 8 delivered the result is 7.
  for (int item : ItensRevenda(c, empresa, revenda)) {
    double saldo = inicial.value(item) + movimento.value(item);
    if (saldo < 0.01) saldo = 0;  // below zero and below a hundredth alike
    // The present balance and the next month's opening get the same figure in separate attempts,
    // so one failure does not prevent the other write; bPvErro carries it to the caller's final
    // message.
    try {
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set %1 = ? where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?")
              .arg(coluna),
          {saldo, empresa, revenda, item});
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "future-stock conference: item" << item << "not written:" << e.what();
      bPvErro = true;
    }
    try {
      // Only this conference's column changes, so the balances ConfereEstoqueMes wrote to the same
      // row stay as they are.
      c.Executa(QStringLiteral("update PEC_ESTOQUEINICIAL set %1 = ? where EMPRESA = ? and REVENDA = ? and ANO = ? and "
                               "MES = ? and ITEM_ESTOQUE = ?")
                    .arg(coluna),
                {saldo, empresa, revenda, AnoNovo, MesNovo, item});
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "future-stock conference: opening stock of item" << item << "not written:" << e.what();
      bPvErro = true;
    }
  }
}
