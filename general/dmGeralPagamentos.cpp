// TdmGeral: the payment lines of a counter attendance or a workshop order paid on a card
// terminal (the dealership's POS-integration conditions or a condition with a card reference),
// whether they were all settled by their QR payment items, and the online payment through the
// web front end's QR payment page.
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QVariant>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/DadosExternalLogin.h"
#include "general/PagamentoQRQuarnClasses.h"
#include "general/dmGeral.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramaExterno.h"

// Totals and checks payment lines with SQL put together from fragments, and runs the online
// payment on top of that. The first letter of the attendance type picks the source: "B" for
// counter lines, "O" for workshop lines. A line builder gives a distinct row set, a condition
// fragment narrows it, and the method wraps the result in a sum or a count. Bound values are a
// plain list, so their order must follow the placeholders in the finished text. PagamentOnline
// opens the page, waits, and then takes its answer from the database, not from what the user
// clicked.
Q_LOGGING_CATEGORY(lcGeralPagamentos, "quarn.general.pagamentos")

namespace {

// The first column of the first row of a bound read; invalid when there is no row.
QVariant PrimeiroValorPagamentos(const QString& sql, const QVariantList& valores) {
  // An unfiltered failure of the query is not caught here; callers that must survive one need
  // their own try, as the completeness check has.
  auto ds = AbreConsultaConexao(sql, valores);
  return ds->Eof() ? QVariant() : ds->Fields()[0]->Value();
}

// An SQL sum over no lines still returns one row, holding null, so both an absent row and a null
// value are turned into 0.0.
double SomaPagamentos(const QString& sql, const QVariantList& valores) {
  const QVariant v = PrimeiroValorPagamentos(sql, valores);
  return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

// Blanks around the text are dropped and the case is kept: " Balcao" gives "B", while "b" matches
// neither branch of the callers. Empty text gives the null character, which avoids reading
// position 0 of an empty string.
QChar TipoAtendimentoPagamentos(const QString& pTipoAtendimento) {
  const QString t = pTipoAtendimento.trimmed();
  return t.isEmpty() ? QChar(0) : t.at(0);
}

// A terminal line of alias A (its EMPRESA, REVENDA and CONDICAO): one of the dealership's two
// POS conditions while the integration is on, or a condition with a card reference.
QString CondicaoTerminalPagamentos(const QString& a) {
  // The outer parentheses are needed because the text holds an "or" and is appended after an
  // "and"; without them the card reference alone would let lines of other contacts through. The
  // enclosing query must also have GER_REVENDA joined as GR.
  return QStringLiteral(
             "((GR.USA_POSCONECT = 'S' and (%1.CONDICAO = GR.CONDICAO_PAGCRE_POSCONECT or %1.CONDICAO = "
             "GR.CONDICAO_PAGDEB_POSCONECT)) or exists (select 1 from FIN_REF_PAGTO_CARTAO RC where RC.EMPRESA = "
             "%1.EMPRESA and RC.REVENDA = %1.REVENDA and RC.CONDICAO = %1.CONDICAO))")
      .arg(a);
}

// The distinct counter lines of the contact (the columns that tell two lines apart).
QString LinhasBalcaoPagamentos(const QString& condicao) {
  // CONTADOR and ORDEM are in the list so that equal amounts survive the distinct: two lines of
  // 100.00 with ORDEM 1 and 2 stay two rows and sum to 200.00. The condition is appended last and
  // brings no placeholder, so the values are company, branch and contact.
  return QStringLiteral(
             "select distinct FP.EMPRESA, FP.REVENDA, FP.CONTATO, FP.CONTADOR, FP.ORIGEM, FP.CONDICAO, FP.NRO_DIAS, "
             "FP.ORDEM, FP.VALOR from OFI_FORMA_PAGAMENTO FP join GER_REVENDA GR on GR.EMPRESA = FP.EMPRESA and "
             "GR.REVENDA = FP.REVENDA where FP.EMPRESA = :EMPRESA and FP.REVENDA = :REVENDA and FP.CONTATO = "
             ":CONTATO and FP.ORIGEM = 'P' and ") +
         condicao;
}

// The distinct workshop lines (ORIGEM "G") of the rows the filter keeps.
QString LinhasOficinaPagamentos(const QString& filtro, const QString& condicao) {
  // The filter's placeholders come after those of company and branch, so its values follow these
  // two in the list. The condition brings none.
  return QStringLiteral(
             "select distinct FO.EMPRESA, FO.REVENDA, FO.NRO_OS, FO.TIPO_SERVICO_OS, FO.ORIGEM, FO.CONDICAO, "
             "FO.NRO_DIAS, FO.VALOR from OFI_FORMA_PAGAMENTO_OS FO join GER_REVENDA GR on GR.EMPRESA = FO.EMPRESA "
             "and GR.REVENDA = FO.REVENDA where FO.EMPRESA = :EMPRESA and FO.REVENDA = :REVENDA and FO.ORIGEM = 'G' "
             "and ") +
         filtro + QStringLiteral(" and ") + condicao;
}

// The orders of a contact.
const QString kOrdensDoContatoPagamentos = QStringLiteral(
    "FO.NRO_OS in (select OS.NRO_OS from OFI_ORDEM_SERVICO OS where OS.EMPRESA = FO.EMPRESA and OS.REVENDA = "
    "FO.REVENDA and OS.CONTATO = :CONTATO)");

// The lines' not settled: a line without its QR payment item or with an item not paid (3, 5).
const QString kNaoPagoPagamentos = QStringLiteral(
    " left join FAT_PAGTO_QRQUARN_ITEM Q on Q.EMPRESA = MT.EMP_QRQUARN and Q.REVENDA = MT.REV_QRQUARN and "
    "Q.CONTATO = MT.CONTATO_QRQUARN and Q.SEQUENCIA = MT.SEQUENCIA_QRQUARN where Q.STATUS is null or Q.STATUS not "
    "in (3, 5)");

}  // namespace

// The total of the lines that are not paid on a terminal. The service type is not used: for "O"
// the lines of the contact's orders are summed whatever their service type. Another attendance
// type, or a total of zero or less, gives 0.
double TdmGeral::ValorCondicoesNaoSaoCondicoesConnect(int pEmpresa, int pRevenda, int pContato,
                                                      const QString& pTipoAtendimento,
                                                      const QString& /*pTiposervicoOS*/) {
  // The two POS conditions compared as SQL values: while either is not set no line passes.
  const auto naoTerminal = [](const QString& a) {
    // This is not the exact opposite of the terminal condition, since USA_POSCONECT is not looked
    // at: with the integration off, a line on one of the two POS conditions without a card
    // reference is in neither total. The terms are joined by "and" alone, so no outer parentheses
    // are needed.
    return QStringLiteral(
               "%1.CONDICAO <> GR.CONDICAO_PAGCRE_POSCONECT and %1.CONDICAO <> GR.CONDICAO_PAGDEB_POSCONECT and "
               "not exists (select 1 from FIN_REF_PAGTO_CARTAO RC where RC.EMPRESA = %1.EMPRESA and RC.REVENDA = "
               "%1.REVENDA and RC.CONDICAO = %1.CONDICAO)")
        .arg(a);
  };
  const QChar tipo = TipoAtendimentoPagamentos(pTipoAtendimento);
  double soma = 0;
  if (tipo == QLatin1Char('B'))
    soma = SomaPagamentos(
        QStringLiteral("select sum(L.VALOR) from (") + LinhasBalcaoPagamentos(naoTerminal(QStringLiteral("FP"))) +
            QStringLiteral(") L"),
        {pEmpresa, pRevenda, pContato});
  else if (tipo == QLatin1Char('O'))
    soma = SomaPagamentos(QStringLiteral("select sum(L.VALOR) from (") +
                              LinhasOficinaPagamentos(kOrdensDoContatoPagamentos, naoTerminal(QStringLiteral("FO"))) +
                              QStringLiteral(") L"),
                          {pEmpresa, pRevenda, pContato});
  return soma > 0 ? soma : 0.0;
}

// The total of the terminal lines. "B" looks at the whole contact, while "O" looks at one order
// and service type and leaves pContato unused. For any other type the given total comes back
// untouched, so the caller's amount stands.
double TdmGeral::ValorCondicoesPosConnect(int pEmpresa, int pRevenda, int pContato, double pValTorTotal,
                                          const QString& pTipoAtendimento, int pNroOS,
                                          const QString& pTipoServicoOS) {
  const QChar tipo = TipoAtendimentoPagamentos(pTipoAtendimento);
  if (tipo == QLatin1Char('B'))
    return SomaPagamentos(QStringLiteral("select sum(L.VALOR) from (") +
                              LinhasBalcaoPagamentos(CondicaoTerminalPagamentos(QStringLiteral("FP"))) +
                              QStringLiteral(") L"),
                          {pEmpresa, pRevenda, pContato});
  if (tipo == QLatin1Char('O'))
    return SomaPagamentos(
        QStringLiteral("select sum(L.VALOR) from (") +
            LinhasOficinaPagamentos(QStringLiteral("FO.NRO_OS = :NRO_OS and FO.TIPO_SERVICO_OS = :TIPO_SERVICO_OS"),
                                    CondicaoTerminalPagamentos(QStringLiteral("FO"))) +
            QStringLiteral(") L"),
        {pEmpresa, pRevenda, pNroOS, pTipoServicoOS});
  return pValTorTotal;
}

// Counts the terminal lines that still lack a paid item and answers true at zero. With two lines,
// one linked to an item of status 3 and one without a link, the count is 1 and the answer false. A
// contact without terminal lines also counts zero and so is complete.
bool TdmGeral::CondicoesPosConnectPagamentoCompleto(int pEmpresa, int pRevenda, int pContato,
                                                    const QString& pTipoAtendimento, const QString& pTipoServicoOS) {
  const QChar tipo = TipoAtendimentoPagamentos(pTipoAtendimento);
  QString sql;
  QVariantList valores{pEmpresa, pRevenda, pContato};
  // A line without days matches its link without days (is not distinct from).
  if (tipo == QLatin1Char('B')) {
    // The left joins keep a line that has no link or no item; an inner join would drop it and make
    // an unpaid line look settled. The closing fragment has to come last because it finishes the
    // joins and opens the where clause.
    sql = QStringLiteral("select count(*) from (") +
          LinhasBalcaoPagamentos(CondicaoTerminalPagamentos(QStringLiteral("FP"))) +
          QStringLiteral(
              ") L left join FAT_MEIOSPAGAMENTO_TITULO MT on MT.EMP_FORMPAG = L.EMPRESA and MT.REV_FORMPAG = "
              "L.REVENDA and MT.CONTATO_FORMPAG = L.CONTATO and MT.CONTADOR_FORMPAG = L.CONTADOR and "
              "MT.CONDICAO_FORMPAG = L.CONDICAO and MT.NRO_DIAS_FORMPAG is not distinct from L.NRO_DIAS") +
          kNaoPagoPagamentos;
  } else if (tipo == QLatin1Char('O')) {
    sql = QStringLiteral("select count(*) from (") +
          LinhasOficinaPagamentos(kOrdensDoContatoPagamentos +
                                      QStringLiteral(" and FO.TIPO_SERVICO_OS = :TIPO_SERVICO_OS"),
                                  CondicaoTerminalPagamentos(QStringLiteral("FO"))) +
          QStringLiteral(
              ") L left join FAT_MEIOSPAGAMENTO_TITULO MT on MT.EMP_FORMPAG_OS = L.EMPRESA and MT.REV_FORMPAG_OS = "
              "L.REVENDA and MT.NRO_OS = L.NRO_OS and MT.TIPO_SERVICO_OS = L.TIPO_SERVICO_OS and "
              "MT.CONDICAO_FORMPAG_OS = L.CONDICAO and MT.ORIGEM_OS = L.ORIGEM and MT.NRO_DIAS_FORMPAG_OS is not "
              "distinct from L.NRO_DIAS") +
          kNaoPagoPagamentos;
    // The service type is the fourth placeholder, after the contact inside the orders' subquery,
    // so its value is appended at the end of the list.
    valores << pTipoServicoOS;
  } else {
    // An unknown type is refused here; an empty statement must not reach the query, nor be
    // reported as paid.
    return false;
  }
  // A failed read answers false, as an unpaid line does: the caller must not take a payment as
  // complete when its lines could not be read.
  try {
    const QVariant v = PrimeiroValorPagamentos(sql, valores);
    return v.isValid() && v.toInt() == 0;
  } catch (const std::exception& e) {
    qCWarning(lcGeralPagamentos) << "terminal payment lines not read:" << e.what();
    return false;
  }
}

// The selected constant is never null, so a valid value means that a row exists. A database error
// is not turned into false but goes up to the caller.
bool TdmGeral::CondicaoReferenciaPagtoCartao(int pEmpresa, int pRevenda, int pCondicao) {
  return PrimeiroValorPagamentos(QStringLiteral("select 1 from FIN_REF_PAGTO_CARTAO where EMPRESA = :EMPRESA and "
                                                "REVENDA = :REVENDA and CONDICAO = :CONDICAO"),
                                 {pEmpresa, pRevenda, pCondicao})
      .isValid();
}

// Fills the payment request, opens its page in the browser, waits for the user or the time limit,
// and then reads the payment state. The result is that state alone, so a payment already recorded
// counts even if the page did not open.
bool TdmGeral::PagamentOnline(int empresa, int revenda, int contato, int cliente, const QString& TipoAtendimento,
                              const QString& TipoServicoOS, double valorTotal, double valorCond,
                              const QString& sPfSolicitacoesOs, bool pFrenteCaixa) {
  TCursorGuard ampulheta;  // the default cursor comes back however the routine ends
  TInicializaPagamentoQRQuarn pedido;
  pedido.Empresa = empresa;
  pedido.Revenda = revenda;
  pedido.Contato = contato;
  pedido.Cliente = cliente;
  pedido.TipoAtendimento = TipoAtendimentoPagamentos(TipoAtendimento);
  pedido.TipoServicoOS = TipoServicoOS;
  pedido.SolicitacoesOs = sPfSolicitacoesOs;
  pedido.Tipo = QStringLiteral("Q");
  pedido.Subtipo = QStringLiteral("Q");
  // The request carries two amounts: Valor is the part of this condition, ValorTotal further down
  // is the whole attendance.
  pedido.Valor = valorCond;
  if (contato > 0) {
    const QVariant depto = PrimeiroValorPagamentos(
        QStringLiteral("select DEPARTAMENTO from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                       "CONTATO = :CONTATO"),
        {empresa, revenda, contato});
    // A contact that is not found sends -1. Without a positive contact number the field is not
    // touched and keeps the default of its type.
    pedido.Departamento = !depto.isValid() ? -1 : depto.toInt();
  }
  pedido.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  pedido.ValorTotal = valorTotal;
  // A negative amount stops the routine before a link is built or the browser opened; zero goes
  // through.
  if (pedido.Valor < 0) {
    MessageDlg(QStringLiteral("Valor inválido! Verifique os valores da condição do tipo Q."), mtWarning, mbOKOnly);
    return false;
  }

  TDadosExternalLogin dados;
  dados.empresa = empresa;
  dados.revenda = revenda;
  dados.pathFrontend = QStringLiteral("meios-de-pagamento");
  // The payment request travels as JSON inside the external login data, so the page gets the login
  // and the payment through a single link. The request must be complete by this point, since later
  // changes to it would not reach the link.
  dados.data = pedido.ToJson();
  const QString link = MontaLinkLoginExterno(Aplicacao ? Aplicacao->URLQuarnKovo() : QString(), dados);

  // The page opens in the desktop's browser; the user pays there and tells us when done, or the
  // wait ends at its bound.
  bool esgotou = false;
  if (InicioOK(ProgramaExterno().AbreEndereco(link))) {
    // A limit of zero or less becomes one second, so the wait stays bounded.
    const int segundos = iPbEsperaPagamentoOnline > 0 ? iPbEsperaPagamentoOnline : 1;
    // When the hook is set it takes the place of the message, and its true means that the time ran
    // out.
    if (AguardaPagamentoOnline) {
      esgotou = AguardaPagamentoOnline(segundos);
    } else {
      QElapsedTimer relogio;
      relogio.start();
      TimedMessage(QStringLiteral("Conclua o pagamento na página aberta no navegador e clique em OK."),
                   mtInformation, mbOKOnly, segundos);
      // The elapsed time tells an OK from a timeout: with 300 seconds, an OK after 40 gives 40000
      // against 300000 and is no timeout. The qint64 keeps the multiplication from overflowing an
      // int.
      esgotou = relogio.elapsed() >= qint64(segundos) * 1000;
    }
  } else {
    // There is no return here: the state is still read below, and since no wait took place the
    // timeout message stays away.
    MessageDlg(QStringLiteral("Não foi possível abrir a página de pagamento no navegador."), mtWarning, mbOKOnly);
  }

  bool pago = false;
  // The two paths ask for different things. At the front cashier the contact's terminal lines must
  // all be settled; otherwise a single item of the contact with status 3 or 5 is enough, whatever
  // condition it belongs to.
  if (pFrenteCaixa)
    pago = CondicoesPosConnectPagamentoCompleto(empresa, revenda, contato, TipoAtendimento, TipoServicoOS);
  else
    pago = PrimeiroValorPagamentos(QStringLiteral("select first 1 1 from FAT_PAGTO_QRQUARN_ITEM where EMPRESA = "
                                                  ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and STATUS "
                                                  "in (3, 5)"),
                                   {empresa, revenda, contato})
               .isValid();
  // The message is for a wait that ran out unpaid; an OK without payment just returns false.
  // Adding 59 rounds the minutes up: 300 seconds show 5, 61 show 2.
  if (!pago && esgotou)
    MessageDlg(QStringLiteral("O tempo de espera do pagamento (%1 minutos) terminou sem a confirmação do pagamento. "
                              "Verifique a situação do pagamento antes de tentar novamente.")
                   .arg((iPbEsperaPagamentoOnline + 59) / 60),
               mtWarning, mbOKOnly);
  ProcessMessages();
  return pago;
}
