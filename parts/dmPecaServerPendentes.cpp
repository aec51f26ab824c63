// Pending workshop and counter items on goods receipt: the received quantity of an item and order
// handed to the waits of OFI_PECA_PENDENTE that the arrival marked (states 5 and 6), and the
// binding of waits without an order to a Volvo order.
//
// Both run on the caller's connection and transaction and open none; every value is bound.
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

// Hands received parts to the waits that asked for them and ties waits without an order to a Volvo
// order. AtualizaItemPendente loads the waits of an item and order, then for each one follows the
// workshop or the counter path according to the contact's origin, moving the dealership's stock
// figures and closing the wait; Cummins adds a back-order step afterwards. The steps depend on
// their sequence, since later tests read what earlier updates wrote. A text trace grows along the
// run and is kept in FRastroPendente. Database errors in the handover reach the caller, whereas
// the Volvo binding logs them and sets bPvErro.
Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

namespace {

// Two quantities within 0.002 are equal.
constexpr double kTolerancia = 0.002;
// Quantities are doubles, so sums are compared with a margin: 1.001 equals 1.
bool Igual(double a, double b) { return std::fabs(a - b) <= kTolerancia; }
// Uses the same margin as Igual, so a pair cannot be both equal and greater: 1.001 is not greater
// than 1, but 1.01 is.
bool Maior(double a, double b) { return a - b > kTolerancia; }

// Prints three decimals and strips the zeros at the end together with a bare point: 2.5 gives
// "2.5" and 10 gives "10". The zeros of 10 or 100 itself survive because the match must reach the
// end of the text, past the point.
QString Valor(double v) { return QString::number(v, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$"))); }
QString Verdade(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

// The trace of one run: headings, results and the statements sent (blank runs collapsed).
class TRastroPendente {
 public:
  void Titulo(const QString& t) {
    FTexto += t + QStringLiteral("\r\n") + QString(56, u'=') + QStringLiteral("\r\n");
  }
  void Linha(const QString& t) { FTexto += t + QStringLiteral("\r\n"); }
  // Only writes text and sends nothing. The values follow the statement in the order they are
  // bound, with nulls spelled out.
  void Sql(const QString& s, const QVariantList& v) {
    QStringList valores;
    for (const QVariant& x : v) valores << (x.isNull() ? QStringLiteral("null") : x.toString());
    const QString linha = QString(56, u'=') + QStringLiteral("\r\n");
    FTexto += linha + QStringLiteral("SQL: ") + RetiraEspacosDuplos(s, true) + QStringLiteral(" [") +
              valores.join(QStringLiteral(", ")) + QStringLiteral("]\r\n") + linha;
  }
  // Returns a reference, so the run can write its opening and closing lines directly into the
  // trace.
  QString& Texto() { return FTexto; }

 private:
  QString FTexto;
};

}  // namespace

// A service order counts as closed when it is, or when the service of the request's kind is.
bool TdmPecaServer::OrdemServicoFechada(TComandosNota& c, int Empresa, int Revenda, int Contato, int Solicitacao,
                                        int NroOS) {
  // A situation above 1 on the order itself settles the matter, and the kind of service is not
  // looked at.
  if (c.Escalar(QStringLiteral("select SITUACAO_OS from OFI_ORDEM_SERVICO where EMPRESA = ? and REVENDA = ? and NRO_OS "
                               "= ?"),
                {Empresa, Revenda, NroOS})
          .toInt() > 1)
    return true;
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  bool fechada = false;
  // The order number is bound first because its placeholder sits in the join, ahead of the where
  // clause.
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select S.TIPO_SERVICO_OS, O.SERVICO_EXTERNO, O.SERVICO_INTERNO, O.SERVICO_REVISAO, "
                     "O.SERVICO_GARANTIA, O.SERVICO_PMS_SCANIA from OFI_SOLICITACAO S join OFI_ORDEM_SERVICO O on "
                     "O.EMPRESA = S.EMPRESA and O.REVENDA = S.REVENDA and O.NRO_OS = ? where S.EMPRESA = ? and "
                     "S.REVENDA = ? and S.CONTATO = ? and S.NRO_SOLICITACAO = ?"),
      {NroOS, Empresa, Revenda, Contato, Solicitacao});
  if (q.next()) {
    const QString tipo = Txt(q.value(0));
    // Each kind of request looks at its own service column: a "G" request is closed once
    // SERVICO_GARANTIA is above 1, even if the other services are still open. Kind "C" counts only
    // for the brand SCA, and a kind not listed leaves the order open.
    fechada = (tipo == QLatin1String("E") && q.value(1).toInt() > 1) ||
              (tipo == QLatin1String("I") && q.value(2).toInt() > 1) ||
              (tipo == QLatin1String("R") && q.value(3).toInt() > 1) ||
              (tipo == QLatin1String("G") && q.value(4).toInt() > 1) ||
              (marca == QLatin1String("SCA") && tipo == QLatin1String("C") && q.value(5).toInt() > 1);
  }
  q.finish();
  return fechada;
}

bool TdmPecaServer::AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                                         double dPfQuantidade, bool bPfComprometeItemPendente) {
  // Convenience form on the module's connection. A caller already working through its own
  // TComandosNota uses the other overload, so that everything stays on its connection.
  TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
  return AtualizaItemPendente(c, iPfEmpresa, iPfRevenda, iPfCodigoItem, sPfPedido, dPfQuantidade,
                              bPfComprometeItemPendente);
}

bool TdmPecaServer::AtualizaItemPendente(TComandosNota& c, int iPfEmpresa, int iPfRevenda, int iPfCodigoItem,
                                         const QString& sPfPedido, double dPfQuantidade,
                                         bool bPfComprometeItemPendente) {
  const int emp = iPfEmpresa, rev = iPfRevenda, item = iPfCodigoItem;
  // The session's keys serve only the Toyota appointment query and the numbering of OFI_PECA_OS;
  // the stock and wait updates use the keys passed in.
  const int empSessao = Aplicacao ? Aplicacao->Empresa() : emp, revSessao = Aplicacao ? Aplicacao->Revenda() : rev;
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  // Waits are closed with the processing date of the application; the clock is used only when
  // there is no Aplicacao.
  const QDate hoje = DateTimeToQDate(Aplicacao ? Aplicacao->DataProcessamento() : Now());
  const bool compromete = bPfComprometeItemPendente;
  TRastroPendente t;
  t.Texto() = QStringLiteral("INICIO AtualizaItemPendente DO ITEM: [") + QString::number(item) +
              QStringLiteral("]\r\n") + QString(42, u'=') + u' ';
  // Every statement goes to the trace before it is sent.
  auto executa = [&](const QString& sql, const QVariantList& v) {
    // Updates, inserts and deletes of the run go through here. Reads go straight to c, and only
    // the first of them is written to the trace by hand.
    t.Sql(sql, v);
    return c.Executa(sql, v);
  };

  struct TEspera {
    int Contato, NroOS, Contador, Solicitacao, Lancamento;
    QString Status;
    double Quantidade;
  };
  QList<TEspera> esperas;
  {
    // The waits are copied into a list before any work, because the updates below change
    // STATUS_PROVIDENCIA, the very column this query filters on. The fixed order makes contacts
    // and their waits come up in the same sequence each time.
    const QString sql = QStringLiteral(
        "select CONTATO, NRO_OS, CONTADOR, NRO_SOLICITACAO, NRO_LANCAMENTO, STATUS_PROVIDENCIA, QUANTIDADE from "
        "OFI_PECA_PENDENTE where EMPRESA = ? and REVENDA = ? and PEDIDO = ? and ITEM_ESTOQUE = ? and "
        "STATUS_PROVIDENCIA in ('5', '6') order by CONTATO, CONTADOR");
    const QVariantList v{emp, rev, sPfPedido, item};
    t.Titulo(QStringLiteral("CONSULTA OFI_PECA_PENDENTE: "));
    t.Sql(sql, v);
    QSqlQuery& q = c.Consulta(sql, v);
    while (q.next())
      esperas.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                      q.value(4).toInt(), Txt(q.value(5)), Num(q.value(6))});
    q.finish();
  }
  // False tells the caller that nothing was waiting for this item and order. FRastroPendente is
  // not touched in that case.
  if (esperas.isEmpty()) return false;

  const double recebido = dPfQuantidade;
  for (const TEspera& e : esperas) {
    const double pendente = e.Quantidade;
    // What is handed over is the smaller of the two quantities: a wait for 5 with 3 received takes
    // 3, a wait for 2 takes 2.
    const double qtd = pendente > recebido ? recebido : pendente;
    t.Titulo(QStringLiteral("CONSULTA OFI_PECA_PENDENTE RESULTADOS: "));
    t.Linha(QStringLiteral("CONTATO: [%1]").arg(e.Contato));
    t.Linha(QStringLiteral("NRO_OS: [%1]").arg(e.NroOS));
    t.Linha(QStringLiteral("CONTADOR: [%1]").arg(e.Contador));
    t.Linha(QStringLiteral("NRO_SOLICITACAO: [%1]").arg(e.Solicitacao));
    t.Linha(QStringLiteral("NRO_LANCAMENTO: [%1]").arg(e.Lancamento));
    t.Linha(QStringLiteral("STATUS_PROVIDENCIA: [%1]").arg(e.Status));
    t.Linha(QStringLiteral("QUANTIDADE PEDIDA: [%1]").arg(Valor(pendente)));
    t.Linha(QStringLiteral("QUANTIDADE DA NOTA: [%1]").arg(Valor(recebido)));
    t.Titulo(QStringLiteral("QUANTIDADE PEDIDA É MAIOR QUE A QUANTIDADE DA NOTA ? [") + Verdade(pendente > recebido) +
             u']');
    t.Linha(QStringLiteral("VERDADEIRO: A QUANTIDADE DA NOTA VAI SER USADA PARA ATUALIZAR AS TABELAS"));
    t.Linha(QStringLiteral("FALSO: A QUANTIDADE PEDIDA VAI SER USADA PARA ATUALIZAR AS TABELAS "));

    // A Toyota wait without a service order whose contact has a workshop appointment stops the run.
    if (marca == QLatin1String("TOYO") && e.NroOS == 0) {
      // The appointment date has to be filled in and also lie after the fixed early date bound
      // here, so a placeholder date below it does not count as an appointment.
      const QVariant agendado = c.Escalar(
          QStringLiteral("select CONTATO from OFI_ATENDIMENTO where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                         "ORIGEM = 'O' and DTA_AGENDAMENTO is not null and DTA_AGENDAMENTO > ?"),
          {empSessao, revSessao, e.Contato, QDateTime(QDate(1899, 12, 31), QTime(0, 0))});
      if (agendado.isValid() && agendado.toInt() > 0) return false;
    }

    QString situacao, origem;
    {
      // ORIGEM chooses the path below: "O" for the workshop, "P" for the counter. With any other
      // value neither path runs and only the Cummins step can still apply. SITUACAO "F" means the
      // contact is finished.
      QSqlQuery& q = c.Consulta(
          QStringLiteral("select SITUACAO, ORIGEM from CAC_CONTATO where EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
          {emp, rev, e.Contato});
      if (q.next()) {
        situacao = Txt(q.value(0));
        origem = Txt(q.value(1));
      }
      q.finish();
    }
    const bool finalizado = situacao == QLatin1String("F");
    // The where texts and their key lists are built once and reused. Placeholders are positional,
    // so the values of the set clause must come first and the keys after them, as in
    // QVariantList{qtd} + chaveItem.
    const QVariantList chaveItem{emp, rev, item};
    const QString ondeItem = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?");
    // The wait, in its arrived state 5, closed with the processing date.
    const QString ondeEspera = QStringLiteral(
        " where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? and CONTATO = ? and CONTADOR = ? and "
        "STATUS_PROVIDENCIA = '5'");
    // Must follow the order of the placeholders in ondeEspera: item before contact. The state is a
    // literal there and takes no value.
    const QVariantList chaveEspera{emp, rev, item, e.Contato, e.Contador};

    if (origem == QLatin1String("O")) {
      t.Titulo(QStringLiteral("É PEDIDO DE OFICINA? [S]"));
      t.Titulo(QStringLiteral("BUSCA QUANTIDADES NA O.S "));
      // If the request line is not found these zeros remain, and the entry is then treated as a
      // normal one, not a partial one.
      double valDesconto = 0, perDesconto = 0, valUnitario = 0, solicitada = 0, alocada = 0;
      QString tipoDesconto, tipoServico;
      QVariant vendedor;
      int indTot = 1;
      {
        // Reads the request line behind the wait. The quantities decide between partial and normal
        // entry; price, discount, seller and service type are carried into the OFI_PECA_OS row
        // inserted further down.
        QSqlQuery& q = c.Consulta(
            QStringLiteral("select PS.VAL_DESCONTO, PS.PER_DESCONTO, PS.VAL_UNITARIO, PS.TIPO_DESCONTO, "
                           "S.TIPO_SERVICO, A.VENDEDOR, PS.QUANTIDADE, PS.QTD_ALOCADA, coalesce(PS.INDTOT, 1) from "
                           "OFI_PECA_SOLICITADA PS join OFI_SOLICITACAO S on S.EMPRESA = PS.EMPRESA and S.REVENDA = "
                           "PS.REVENDA and S.CONTATO = PS.CONTATO and S.NRO_SOLICITACAO = PS.NRO_SOLICITACAO join "
                           "OFI_ATENDIMENTO A on A.EMPRESA = PS.EMPRESA and A.REVENDA = PS.REVENDA and A.CONTATO = "
                           "PS.CONTATO where PS.EMPRESA = ? and PS.REVENDA = ? and PS.CONTATO = ? and "
                           "PS.NRO_SOLICITACAO = ? and PS.NRO_LANCAMENTO = ?"),
            {emp, rev, e.Contato, e.Solicitacao, e.Lancamento});
        if (q.next()) {
          valDesconto = Num(q.value(0));
          perDesconto = Num(q.value(1));
          valUnitario = Num(q.value(2));
          tipoDesconto = Txt(q.value(3));
          tipoServico = Txt(q.value(4));
          vendedor = q.value(5);
          solicitada = Num(q.value(6));
          alocada = Num(q.value(7));
          indTot = q.value(8).toInt();
        }
        q.finish();
      }
      t.Titulo(QStringLiteral("CONSULTA QUANTIDADES NA O.S RESULTADOS: "));
      t.Linha(QStringLiteral("QUANTIDADE SOLICITADA: [%1]").arg(Valor(solicitada)));
      t.Linha(QStringLiteral("QUANTIDADE ALOCADA: [%1]").arg(Valor(alocada)));

      // A finished contact counts as closed by itself, which spares the queries on the service
      // order.
      const bool fechada = finalizado || OrdemServicoFechada(c, emp, rev, e.Contato, e.Solicitacao, e.NroOS);
      if (fechada || finalizado) {
        t.Titulo(QStringLiteral("O.S ESTÁ FECHADA? [S] "));
        // The commitment is touched only when the caller asks for it. With the order closed nobody
        // takes the part, so the quantity handed over is released.
        if (compromete) {
          t.Titulo(QStringLiteral("DIMINUI A QUANTIDADE COMPROMETIDA, POIS O ITEM VOLTARÁ PARA O ESTOQUE"));
          executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = coalesce(QTD_COMPROMETIDA, 0) - ?") +
                      ondeItem,
                  QVariantList{qtd} + chaveItem);
        }
        // State 8 closes a wait whose contact or service order was already over; a wait that is
        // really served ends in state 7.
        executa(QStringLiteral("update OFI_PECA_PENDENTE set DTA_ULT_ALT = ?, DTA_CONCLUSAO = ?, STATUS_PROVIDENCIA = "
                               "'8'") +
                    ondeEspera,
                QVariantList{hoje, hoje} + chaveEspera);
      } else {
        t.Titulo(QStringLiteral("O.S ESTÁ FECHADA? [False]"));
        // An entry is partial only when something is already allocated and more is still wanted.
        // For 5 requested, 2 allocated is partial; 0 allocated is a normal first entry.
        const bool parcial = alocada > kTolerancia && Maior(solicitada, alocada);
        if (parcial) {
          t.Titulo(QStringLiteral("O.S JÁ POSSUI QUANTIDADE ALOCADA E A QUANTIDADE ALOCADA É MENOR QUE A QUANTIDADE "
                                  "SOLICITADA, ENTÃO É ENTRADA PARCIAL! "));
          t.Titulo(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_SOLICITADA DE FORMA PARCIAL "));
          // The normal entry below moves the request line from situation 4 to 2, so a later
          // partial entry finds it among 2 and 9 and adds to what is allocated.
          executa(QStringLiteral("update OFI_PECA_SOLICITADA set QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) + ? where "
                                 "EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and SITUACAO in (2, "
                                 "9)"),
                  {qtd, emp, rev, e.Contato, item});
          if (e.NroOS > 0) {
            // Shared by the update and by the select after it, so both address the same line of
            // the service order.
            const QVariantList linhaOS{emp, rev, e.Contato, item, e.Solicitacao, e.Lancamento};
            const QString ondeOS = QStringLiteral(
                " where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and NRO_SOLICITACAO = ? and "
                "NRO_LANCAMENTO_SOL = ?");
            t.Titulo(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_OS DE FORMA PARCIAL "));
            executa(QStringLiteral("update OFI_PECA_OS set QUANTIDADE = coalesce(QUANTIDADE, 0) + ?") + ondeOS,
                    QVariantList{qtd} + linhaOS);
            // The line's own number is needed because PEC_ROMANEIO is keyed by it and not by the
            // request. Without a number above 0 no PEC_ROMANEIO row is changed.
            const int lancamentoOS =
                c.Escalar(QStringLiteral("select NRO_LANCAMENTO from OFI_PECA_OS") + ondeOS, linhaOS).toInt();
            if (lancamentoOS > 0) {
              t.Titulo(QStringLiteral("ATUALIZA O ITEM NA PEC_ROMANEIO DE FORMA PARCIAL "));
              executa(QStringLiteral("update PEC_ROMANEIO set QUANTIDADE = coalesce(QUANTIDADE, 0) + ? where EMPRESA "
                                     "= ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and NRO_LANCAMENTO = "
                                     "?"),
                      {qtd, emp, rev, e.Contato, item, lancamentoOS});
            }
          }
        } else {
          t.Titulo(QStringLiteral("O.S NÃO POSSUI QUANTIDADE ALOCADA, ENTÃO É ENTRADA NORMAL! "));
          t.Titulo(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_SOLICITADA DE FORMA NORMAL "));
          executa(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 2, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) "
                                 "+ ? where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and "
                                 "SITUACAO = 4"),
                  {qtd, emp, rev, e.Contato, item});
          if (e.NroOS > 0) {
            t.Titulo(QStringLiteral("INSERE O ITEM NA OFI_PECA_OS "));
            // Numbers run per service order, which is why the order number is passed as the key.
            // The number has to be drawn before the insert that uses it.
            const int lancamento = ProximoNumeroTranPecas(c, empSessao, revSessao, QStringLiteral("OFI_PECA_OS"),
                                                          QString::number(e.NroOS));
            // The row carries only the quantity handed over now; later partial entries add to it.
            // Empty service and discount types are bound as null instead of an empty text.
            executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
                                   "NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, "
                                   "QUANTIDADE, VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, "
                                   "TIPO_DESCONTO, SITUACAO, INDTOT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "1, ?, 'A', ?)"),
                    {emp, rev, e.NroOS, lancamento, e.Contato, e.Solicitacao, e.Lancamento, item, vendedor,
                     tipoServico.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(tipoServico), qtd,
                     valDesconto, perDesconto, valUnitario,
                     tipoDesconto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(tipoDesconto),
                     indTot});
          }
        }
        // The dealership figures in one statement: the whole wait leaves the commitment once the
        // request is complete with this entry.
        QStringList sets;
        // Values are appended in step with the pieces in sets: the commitment first if present,
        // then the quantity, and the item keys at the end. A new piece must keep both lists
        // aligned.
        QVariantList v;
        // Uses the allocation read before the updates above, so this receipt is counted once: 2
        // allocated plus 3 received makes 5.
        const double completo = ArredondaValor(-2, alocada + recebido);
        // With 5 requested, a total of 5 releases the whole wait from the commitment. A total of 6
        // does so only for a wait in state 5, and a total of 4 leaves the commitment as it is.
        if (compromete &&
            (Igual(completo, solicitada) || (Maior(completo, solicitada) && e.Status == QLatin1String("5")))) {
          sets << QStringLiteral("QTD_COMPROMETIDA = coalesce(QTD_COMPROMETIDA, 0) - ?");
          v << pendente;
        }
        // A partial entry raises the allocated stock figure, a normal one the budgeted figure;
        // exactly one of the two grows by the quantity handed over.
        if (parcial) {
          t.Titulo(QStringLiteral("É ENTRADA PARCIAL? [S]: "));
          t.Titulo(QStringLiteral("ATUALIZA A QTD_ALOCADA DA PEC_ITEM_REVENDA "));
          sets << QStringLiteral("QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) + ?");
        } else {
          t.Titulo(QStringLiteral("É ENTRADA PARCIAL? [N]: "));
          t.Titulo(QStringLiteral("ATUALIZA A QTD_ORCADA DA PEC_ITEM_REVENDA "));
          sets << QStringLiteral("QTD_ORCADA = coalesce(QTD_ORCADA, 0) + ?");
        }
        v << qtd;
        t.Titulo(QStringLiteral("ATUALIZA O ITEM NA PEC_ITEM_REVENDA "));
        executa(QStringLiteral("update PEC_ITEM_REVENDA set ") + sets.join(QStringLiteral(", ")) + ondeItem,
                v + chaveItem);
        executa(QStringLiteral("update OFI_PECA_PENDENTE set DTA_ULT_ALT = ?, DTA_CONCLUSAO = ?, STATUS_PROVIDENCIA = "
                               "'7'") +
                    ondeEspera,
                QVariantList{hoje, hoje} + chaveEspera);
      }
    } else if (origem == QLatin1String("P")) {
      const QString ondeEsperaBalcao = QStringLiteral(
          " where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and CONTADOR = ? and "
          "STATUS_PROVIDENCIA = '5'");
      // The contact precedes the item here, unlike in chaveEspera, so the two key lists cannot be
      // swapped.
      const QVariantList chaveBalcao{emp, rev, e.Contato, item, e.Contador};
      if (finalizado) {
        t.Titulo(QStringLiteral("ATENDIMENTO BALCÃO ESTÁ FECHADO? [S] "));
        if (compromete) {
          t.Titulo(QStringLiteral("ATUALIZA QTD_COMPROMETIDA NA PEC_ITEM_REVENDA"));
          // As for a closed service order, a finished counter contact no longer needs the part, so
          // its quantity leaves the commitment.
          executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = coalesce(QTD_COMPROMETIDA, 0) - ?") +
                      ondeItem,
                  QVariantList{qtd} + chaveItem);
        }
        // Besides the closing state and dates, the wait's quantity is replaced by the received
        // one.
        executa(QStringLiteral("update OFI_PECA_PENDENTE set DTA_ULT_ALT = ?, DTA_CONCLUSAO = ?, STATUS_PROVIDENCIA = "
                               "'8', QUANTIDADE = ?") +
                    ondeEsperaBalcao,
                QVariantList{hoje, hoje, recebido} + chaveBalcao);
      } else {
        t.Titulo(QStringLiteral("ATENDIMENTO BALCÃO ESTÁ FECHADO? [N] "));
        t.Titulo(QStringLiteral("É PEDIDO DE BALCÃO? [S]"));
        t.Titulo(QStringLiteral("BUSCA QUANTIDADES NO ATENDIMENTO "));
        const QString ondeBalcao = QStringLiteral(
            " where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? and ORDEM = ? and ATENDE_BALCAO = ?");
        // The counter line is found through the wait: its NRO_LANCAMENTO matches ORDEM and its
        // contact matches ATENDE_BALCAO.
        const QVariantList linhaBalcao{emp, rev, item, e.Lancamento, e.Contato};
        double quantidade = 0, comprometida = 0;
        {
          QSqlQuery& q = c.Consulta(
              QStringLiteral("select QUANTIDADE, QTDE_COMPROMETIDA from PEC_PECA_BALCAO") + ondeBalcao, linhaBalcao);
          if (q.next()) {
            quantidade = Num(q.value(0));
            comprometida = Num(q.value(1));
          }
          q.finish();
        }
        // The workshop's completeness test again, with the quantity already committed on the
        // counter line: 4 wanted, 1 committed and 3 received makes 4, so the whole wait leaves the
        // dealership's commitment.
        const double completo = ArredondaValor(-2, comprometida + recebido);
        if (compromete &&
            (Igual(completo, quantidade) || (Maior(completo, quantidade) && e.Status == QLatin1String("5")))) {
          t.Titulo(QStringLiteral("ATUALIZA QTD_COMPROMETIDA NA PEC_ITEM_REVENDA"));
          executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = coalesce(QTD_COMPROMETIDA, 0) - ?") +
                      ondeItem,
                  QVariantList{pendente} + chaveItem);
        }
        t.Titulo(QStringLiteral("ATUALIZA QTDE_COMPROMETIDA NA PEC_PECA_BALCAO"));
        // Must come after the test above, which needs QTDE_COMPROMETIDA as it was before this
        // receipt.
        executa(QStringLiteral("update PEC_PECA_BALCAO set COMPROMETIDO = 'S', QTDE_COMPROMETIDA = "
                               "coalesce(QTDE_COMPROMETIDA, 0) + ?") +
                    ondeBalcao,
                QVariantList{qtd} + linhaBalcao);
        t.Titulo(QStringLiteral("ATUALIZA QTDE_DISPONIVEL NA PEC_PECA_BALCAO"));
        // Asked after the commitment has been updated and before QTD_NEGOCIACAO is raised, on the
        // connection of c and so within the caller's transaction. Without dmGeralServer the line
        // is stored with 0 available.
        const double disponivel =
            dmGeralServer ? dmGeralServer->MovimentaItem(c.Conexao(), emp, rev, item, QStringLiteral("DISPONIVEL"),
                                                         QStringLiteral("BALCAO"), 0, true)
                          : 0;
        // The line's total is recomputed from its unit price and full quantity, not from the part
        // received now.
        executa(QStringLiteral("update PEC_PECA_BALCAO set QTDE_DISPONIVEL = ?, VAL_TOTAL = VAL_UNITARIO * "
                               "QUANTIDADE") +
                    ondeBalcao,
                QVariantList{disponivel} + linhaBalcao);
        // Writes back the quantity read at the start, so a served wait keeps the amount it asked
        // for.
        executa(QStringLiteral("update OFI_PECA_PENDENTE set DTA_ULT_ALT = ?, DTA_CONCLUSAO = ?, STATUS_PROVIDENCIA = "
                               "'7', QUANTIDADE = ?") +
                    ondeEsperaBalcao,
                QVariantList{hoje, hoje, pendente} + chaveBalcao);
        t.Titulo(QStringLiteral("ATUALIZA QTD_NEGOCIACAO NA PEC_ITEM_REVENDA"));
        // The quantity handed over now counts as under negotiation at the dealership, since the
        // counter contact is still open.
        executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = coalesce(QTD_NEGOCIACAO, 0) + ?") +
                    ondeItem,
                QVariantList{qtd} + chaveItem);
      }
    }

    // Cummins: the back-order of the contact's distributor or CUMPAS order takes the receipt.
    if (marca == QLatin1String("CUMI")) {
      QString partnet, cumpas;
      {
        // Runs after the path above, whatever the contact's origin. The two order numbers of the
        // contact decide which back-order table is updated, if any.
        QSqlQuery& q = c.Consulta(QStringLiteral("select PEDIDO_PARTNET, PEDIDO_CUMPAS from OFI_ATENDIMENTO where "
                                                 "EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
                                  {emp, rev, e.Contato});
        if (q.next()) {
          partnet = Txt(q.value(0));
          cumpas = Txt(q.value(1));
        }
        q.finish();
      }
      QString tabela, pedido;
      if (!partnet.isEmpty()) {
        tabela = QStringLiteral("CUM_PARTNET");
        pedido = partnet;
      }
      // Tested second, so a CUMPAS order wins when the contact has both numbers.
      if (!cumpas.isEmpty()) {
        tabela = QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS");
        pedido = cumpas;
      }
      if (!tabela.isEmpty()) {
        const QString ondeBO =
            QStringLiteral(" where EMPRESA = ? and REVENDA = ? and PEDIDO = ? and ITEM_ESTOQUE_CUMMINS = ?");
        const QVariantList chaveBO{emp, rev, pedido, item};
        const QVariant bo = c.Escalar(QStringLiteral("select QUANTIDADE_BO from ") + tabela + ondeBO, chaveBO);
        // Without a valid back-order quantity for this order and item, the rest of the Cummins
        // step is skipped, including its stock updates.
        if (bo.isValid()) {
          // A back-order of 10 with 4 received leaves 6: the item stays in 'B' and its selection
          // grows by 4. With 12 received nothing is left: the item goes to 'S' and the selection
          // grows by the 10 that were owed, not by 12. In both cases the quantity already attended
          // is taken off.
          const double resto = Num(bo) - recebido;
          // Clears the link to an earlier outgoing invoice and romaneio. The text ends with a
          // comma because each update below adds its own columns after it.
          const QString limpa = QStringLiteral(
              "NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = null, TIPO_TRANSACAO_SAIDA = null, CONTADOR_SAIDA = null, "
              "ORDEM_NOTA_SAIDA = null, ROMANEIO_AUTO_GERADO = null, CONTATO_ROMANEIO = null, ROMANEIO = null, ");
          if (resto <= 0)
            executa(QStringLiteral("update ") + tabela + QStringLiteral(" set ") + limpa +
                        QStringLiteral("QTD_SELECAO = coalesce(QTD_SELECAO, 0) + coalesce(QUANTIDADE_BO, 0) - "
                                       "coalesce(QTD_ATENDIDA, 0), QUANTIDADE_BO = 0, SITUACAO_ITEM = 'S'") +
                        ondeBO,
                    chaveBO);
          else
            executa(QStringLiteral("update ") + tabela + QStringLiteral(" set ") + limpa +
                        QStringLiteral("QTD_SELECAO = coalesce(QTD_SELECAO, 0) + ? - coalesce(QTD_ATENDIDA, 0), "
                                       "QUANTIDADE_BO = ?, SITUACAO_ITEM = 'B'") +
                        ondeBO,
                    QVariantList{recebido, resto} + chaveBO);
          // Taking off the attended quantity can push the selection below zero: 0 + 4 - 6 gives
          // -2, which is reset to 0.
          executa(QStringLiteral("update ") + tabela + QStringLiteral(" set QTD_SELECAO = 0") + ondeBO +
                      QStringLiteral(" and QTD_SELECAO < 0"),
                  chaveBO);
          // The received quantity moves from negotiation to commitment. The subtraction is made
          // only on a positive figure and the next statement lifts a negative result to 0: 2 less
          // 5 becomes -3, then 0.
          executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = QTD_NEGOCIACAO - ?") + ondeItem +
                      QStringLiteral(" and QTD_NEGOCIACAO > 0"),
                  QVariantList{recebido} + chaveItem);
          executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 0") + ondeItem +
                      QStringLiteral(" and QTD_NEGOCIACAO < 0"),
                  chaveItem);
          executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = coalesce(QTD_COMPROMETIDA, 0) + ?") +
                      ondeItem,
                  QVariantList{recebido} + chaveItem);
          executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 0") + ondeItem +
                      QStringLiteral(" and QTD_COMPROMETIDA < 0"),
                  chaveItem);
          // Called while the contact's counter lines for this item still exist; the delete right
          // after removes them.
          CopiaItensBalcaoNFEmitida(c.Conexao(), emp, item, QString::number(e.Contato), rev);
          executa(QStringLiteral("delete from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ? "
                                 "and ITEM_ESTOQUE = ?"),
                  {emp, rev, e.Contato, item});
          // The wait closed above is already in state 7 or 8 and no longer counts, so closing it
          // first matters. The test goes by order and item, not by contact: another contact's wait
          // in one of the listed states also holds the change to 9 back.
          if (!c.Existe(QStringLiteral("select 1 from PEC_ITEM_PEDIDO IP join OFI_PECA_PENDENTE PP on PP.EMPRESA = "
                                       "IP.EMPRESA and PP.REVENDA = IP.REVENDA and PP.PEDIDO = IP.PEDIDO and "
                                       "PP.ITEM_ESTOQUE = IP.ITEM_ESTOQUE where IP.EMPRESA = ? and IP.REVENDA = ? and "
                                       "IP.PEDIDO = ? and IP.ITEM_ESTOQUE = ? and PP.STATUS_PROVIDENCIA in ('0', '2', "
                                       "'3', '5')"),
                        {emp, rev, sPfPedido, item}))
            executa(QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 9 where EMPRESA = ? and REVENDA = ? and "
                                   "CONTATO = ?"),
                    {emp, rev, e.Contato});
        }
      }
    }
  }

  t.Texto() += QStringLiteral("FIM AtualizaItemPendente DO ITEM: [") + QString::number(item) + u']';
  // Stored before the log is attempted, so the trace is available even when sending it fails.
  FRastroPendente = t.Texto();
  // The trace goes to the system log of the web API; a log that cannot be sent never undoes the
  // handover.
  if (dmGeral && Aplicacao && !Aplicacao->APIQuarnKovo().isEmpty()) {
    try {
      dmGeral->GravaSisLogAsync(emp, rev, Aplicacao->Usuario(), 7, 5, 6, FRastroPendente);
    } catch (const std::exception& x) {
      qCWarning(lcPecaServer) << "system log of the pending items:" << x.what();
    }
  }
  return true;
}

void TdmPecaServer::AtualizaPedidoVolvo(int iPvCodItem, const QString& sPvPedido, double dPfQuantidade) {
  // As with AtualizaItemPendente, this form works on the module's connection, the other on the
  // caller's.
  TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
  AtualizaPedidoVolvo(c, iPvCodItem, sPvPedido, dPfQuantidade);
}

void TdmPecaServer::AtualizaPedidoVolvo(TComandosNota& c, int iPvCodItem, const QString& sPvPedido,
                                        double dPfQuantidade) {
  // No company or dealership is passed in; both the search and the binding use the session's, or 0
  // without an Aplicacao.
  const int emp = Aplicacao ? Aplicacao->Empresa() : 0, rev = Aplicacao ? Aplicacao->Revenda() : 0;
  struct TEspera {
    int Contato;
    double Quantidade;
  };
  QList<TEspera> esperas;
  try {
    // Only waits without an order, in state 3 or 6, and with a matching PEC_PECA_ORDEM_COMPRA row
    // are taken. The oldest come first, so they have first claim on the ordered quantity.
    QSqlQuery& q = c.Consulta(
        QStringLiteral("select P.EMPRESA, P.REVENDA, P.CONTATO, P.ITEM_ESTOQUE, P.DTA_INCLUSAO, P.QUANTIDADE from "
                       "OFI_PECA_PENDENTE P where P.EMPRESA = ? and P.REVENDA = ? and P.ITEM_ESTOQUE = ? and P.PEDIDO "
                       "is null and P.STATUS_PROVIDENCIA in ('3', '6') and exists (select 1 from "
                       "PEC_PECA_ORDEM_COMPRA O where O.EMPRESA = P.EMPRESA and O.REVENDA = P.REVENDA and O.CONTATO = "
                       "P.CONTATO and O.ITEM_ESTOQUE = P.ITEM_ESTOQUE) order by P.DTA_INCLUSAO"),
        {emp, rev, iPvCodItem});
    while (q.next()) esperas.append({q.value(2).toInt(), Num(q.value(5))});
    q.finish();
  } catch (const std::exception& x) {
    qCWarning(lcPecaServer) << "waits of the Volvo order:" << x.what();
    // Errors do not leave this method: the caller learns of them only through bPvErro, which is
    // set here and not cleared.
    bPvErro = true;
    return;
  }
  // Waits are bound whole while any quantity remains. With 5 ordered and waits of 2, 4 and 1, the
  // first leaves 3, the second is still bound and leaves -1, and the third stays without an order.
  double resta = dPfQuantidade;
  for (const TEspera& e : esperas) {
    if (resta <= 0) break;
    try {
      c.Executa(QStringLiteral("update OFI_PECA_PENDENTE set PEDIDO = ?, REVENDA_PEDIDO = ? where EMPRESA = ? and "
                               "REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ?"),
                {sPvPedido, rev, emp, rev, e.Contato, iPvCodItem});
    } catch (const std::exception& x) {
      qCWarning(lcPecaServer) << "binding of a wait to the Volvo order:" << x.what();
      bPvErro = true;
    }
    resta -= e.Quantidade;
  }
}
