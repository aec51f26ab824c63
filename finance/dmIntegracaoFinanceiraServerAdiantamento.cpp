// Advances (titles of type "AD") that pay a note's conditions, new advances owed to the customer,
// the takeover of a vehicle proposal's titles by the note, and the advance balances.
#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/data/SQLError.h"
#include "util/QelUtils.h"

namespace {

// The balance of a title whose key columns are those of alias T: value less payments plus returns.
QString SaldoTituloAdiantamento(const QString& t) {
  // Each sum over no rows gives null, and null would swallow the whole expression, so both fall
  // back to 0. The single arg call fills every %1, so the alias passed must carry VAL_TITULO and
  // the six key columns. With a value of 1000, payments of 300 and returns of 50 the result is
  // 750. The text is a bare expression in parentheses, and the callers append their own
  // comparison.
  return QStringLiteral(
             "(%1.VAL_TITULO - coalesce((select sum(PG.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO PG where PG.EMPRESA = "
             "%1.EMPRESA and PG.REVENDA = %1.REVENDA and PG.TITULO = %1.TITULO and PG.DUPLICATA = %1.DUPLICATA and "
             "PG.CLIENTE = %1.CLIENTE and PG.TIPO = %1.TIPO), 0) + coalesce((select sum(DV.VAL_DEVOLUCAO) from "
             "FIN_DEVOLUCAO DV where DV.EMPRESA = %1.EMPRESA and DV.REVENDA = %1.REVENDA and DV.TITULO = %1.TITULO and "
             "DV.DUPLICATA = %1.DUPLICATA and DV.CLIENTE = %1.CLIENTE and DV.TIPO = %1.TIPO), 0))")
      .arg(t);
}

// Only the payments of the negotiation marked as NEGOCIACAO_FINAL take part, so amounts from other
// negotiation rounds of the same proposal do not match. The fragment ends in a blank and has no
// where clause, because the users add further joins on VP or go straight to their conditions. They
// rely on the aliases PR, VP and CP.
const QString kPagamentosPropostaAdiantamento = QStringLiteral(
    "from VEI_PROPOSTA PR join VEI_PAGAMENTO VP on VP.EMPRESA = PR.EMPRESA and VP.REVENDA = PR.REVENDA and "
    "VP.PROPOSTA = PR.PROPOSTA and VP.NEGOCIACAO = PR.NEGOCIACAO_FINAL join FAT_CONDICAO_PAGAMENTO CP on "
    "CP.EMPRESA = VP.EMPRESA and CP.CONDICAO = VP.CONDICAO ");

}  // namespace

// Five searches run in a fixed order and the first hit stays loaded in cdsFormaPagamento, from
// which BaixaAdiantamento, TomaAdiantamento and retornaSaldoAd take TITULO, DUPLICATA and CLIENTE.
// Searches 1, 2 and 5 compare no balance, so a short advance found there comes to light in
// BaixaAdiantamento. False means either that nothing was found or that a title could not be taken
// in searches 3 or 4; the latter case has been reported by then.
bool TdmIntegracaoFinanceiraServer::LocalizaAdiantamento(int Empresa, int Revenda, int Contato, int Condicao,
                                                         int NroDias, TDBXCallback* /*cbPfMensagem*/) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  const double v = Num(cond, "VAL_OPERACAO_CONDICAO");
  // 1. The workshop order's payment form.
  const QString tipoOs = Txt(nota, "TIPO_OS");
  // A note without TIPO_OS does not come from a workshop order, so the search starts at the
  // contact's form. With one, the form must match type, condition, days and amount exactly, and
  // the title must still be in status EM or PP.
  if (!tipoOs.isEmpty()) {
    QString sql = QStringLiteral(
        "select FO.TITULO, FO.DUPLICATA, FO.REVENDA_TITULO, FO.CLIENTE_TITULO as CLIENTE from OFI_FORMA_PAGAMENTO_OS "
        "FO join OFI_ORDEM_SERVICO OS on OS.EMPRESA = FO.EMPRESA and OS.REVENDA = FO.REVENDA and OS.NRO_OS = FO.NRO_OS "
        "join FIN_TITULO T on T.EMPRESA = FO.EMPRESA and T.REVENDA = FO.REVENDA_TITULO and T.TITULO = FO.TITULO and "
        "T.DUPLICATA = FO.DUPLICATA and T.CLIENTE = FO.CLIENTE_TITULO and T.TIPO = 'AD' where FO.EMPRESA = :EMPRESA "
        "and FO.REVENDA = :REVENDA and FO.TIPO_SERVICO_OS = :TIPO_OS and FO.CONDICAO = :CONDICAO and FO.NRO_DIAS = "
        ":NRO_DIAS and FO.ORIGEM = 'G' and FO.VALOR = :VALOR and T.STATUS in ('EM', 'PP')");
    QVariantList valores{Empresa, Revenda, tipoOs, Condicao, NroDias, v};
    // Type F is tied to the note's customer, the other types to the contact that owns the order.
    // The value is appended in step with its placeholder: the seventh value is a customer in one
    // branch and a contact in the other, so text and list must change together.
    if (tipoOs == u"F") {
      sql += QStringLiteral(" and FO.CLIENTE_TITULO = :CLIENTE");
      valores << Int(nota, "CLIENTE");
    } else {
      sql += QStringLiteral(" and OS.CONTATO = :CONTATO and exists (select 1 from OFI_ATENDIMENTO A where A.EMPRESA = "
                            "OS.EMPRESA and A.REVENDA = OS.REVENDA and A.CONTATO = OS.CONTATO)");
      valores << Contato;
    }
    if (CarregaCds(*cdsFormaPagamento, sql, valores) && !Nulo(*cdsFormaPagamento, "TITULO")) return true;
  }
  // 2. The contact's payment form.
  if (CarregaCds(*cdsFormaPagamento,
                 QStringLiteral("select FP.TITULO, FP.DUPLICATA, FP.REVENDA_TITULO, case when coalesce(FP.CLIENTE_TITULO, "
                                "0) > 0 then FP.CLIENTE_TITULO else coalesce((select A.CLIENTE_FATURAMENTO from "
                                "OFI_ATENDIMENTO A where A.EMPRESA = C.EMPRESA and A.REVENDA = C.REVENDA and A.CONTATO = "
                                "C.CONTATO), C.CLIENTE) end as CLIENTE from OFI_FORMA_PAGAMENTO FP join CAC_CONTATO C on "
                                "C.EMPRESA = FP.EMPRESA and C.REVENDA = FP.REVENDA and C.CONTATO = FP.CONTATO where "
                                "FP.EMPRESA = :EMPRESA and FP.REVENDA = :REVENDA and FP.CONTATO = :CONTATO and "
                                "FP.CONDICAO = :CONDICAO and FP.CONTADOR = 1 and FP.NRO_DIAS = :NRO_DIAS"),
                 {Empresa, Revenda, Contato, Condicao, NroDias}))
    return true;
  // 3. The proposal's payment with enough balance; a short one is reported. The advances such a
  // payment names are taken first, so their balances are read after any other note that pays
  // them at the same time has ended.
  const int numeroPagamento = Nulo(cond, "NUMERO_PAGAMENTO") ? -1 : Int(cond, "NUMERO_PAGAMENTO");
  // One text serves the taking of the titles, the search for a payment with enough balance and the
  // count of short ones. Shared this way, the three statements cannot drift apart and judge
  // different payments. A null NUMERO_PAGAMENTO is passed as -1.
  const QString proposta = kPagamentosPropostaAdiantamento +
                           QStringLiteral(
                               "join FIN_TITULO T on T.EMPRESA = VP.EMPRESA and T.REVENDA = VP.REVENDA_TITULO and "
                               "T.TITULO = VP.TITULO and T.DUPLICATA = VP.DUPLICATA and T.CLIENTE = VP.CLIENTE and "
                               "T.TIPO = 'AD' where PR.EMPRESA = :EMPRESA and PR.REVENDA = :REVENDA and PR.CONTATO = "
                               ":CONTATO and CP.TIPO_PAGTO in ('A', 'B') and VP.NUMERO_PAGAMENTO = :NUMERO_PAGAMENTO "
                               "and VP.VAL_PAGAMENTO = :VALOR");
  // All five searches deliver these four columns, with the customer under the name CLIENTE, so the
  // code that reads cdsFormaPagamento need not know which search found the row.
  const QString colunasProposta = QStringLiteral("select VP.TITULO, VP.DUPLICATA, VP.REVENDA_TITULO, VP.CLIENTE ");
  // The condition is left open at its right end: one query completes it with >= and the other with
  // <. For a payment of 800, an advance with 800 left is a hit, and one with 700 left is counted
  // as short.
  const QString saldoProposta = QStringLiteral(" and ") + SaldoTituloAdiantamento(QStringLiteral("T"));
  const QVariantList valoresProposta{Empresa, Revenda, Contato, numeroPagamento, v};
  // Here the branch of the title is VP.REVENDA_TITULO, which can differ from the proposal's
  // branch, and it is renamed to REVENDA because TomaTitulosDe selects its key columns by name. On
  // false the search stops at once, as a balance read without holding the row could change before
  // it is used.
  if (!TomaTitulosDe(QStringLiteral("select VP.EMPRESA, VP.REVENDA_TITULO as REVENDA, VP.TITULO, VP.DUPLICATA, "
                                     "VP.CLIENTE, T.TIPO ") +
                         proposta,
                     valoresProposta))
    return false;
  // The hit is kept in a variable instead of returned at once, so that the count of short payments
  // below runs in both cases.
  const bool achou = CarregaCds(*cdsFormaPagamento,
                                colunasProposta + proposta + saldoProposta + QStringLiteral(" >= VP.VAL_PAGAMENTO"),
                                valoresProposta);
  // A short payment sets Erro even when another payment with enough balance was found. The return
  // value and Erro are therefore independent: true can come back with Erro set, and a caller has
  // to look at both. If only short ones exist, the remaining searches still run.
  if (Escalar(QStringLiteral("select count(*) ") + proposta + saldoProposta + QStringLiteral(" < VP.VAL_PAGAMENTO"),
              valoresProposta)
          .toInt() > 0) {
    Erro = true;
    MensagemErro(QStringLiteral("[Erro 2639] Adiantamento possui saldo menor que o valor do pagamento."));
  }
  if (achou) return true;
  // 4. The order's forms reached through the contact (their advances taken first, as above).
  const QString ordem = QStringLiteral(
      "from OFI_FORMA_PAGAMENTO FP join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = FP.EMPRESA and CP.CONDICAO = "
      "FP.CONDICAO join CAC_CONTATO C on C.EMPRESA = FP.EMPRESA and C.REVENDA = FP.REVENDA and C.CONTATO = FP.CONTATO "
      "join OFI_FORMA_PAGAMENTO_OS FO on FO.EMPRESA = FP.EMPRESA and FO.REVENDA = FP.REVENDA and FO.NRO_OS = C.NRO_OS "
      "and FO.CONDICAO = FP.CONDICAO and FO.NRO_DIAS = FP.NRO_DIAS join FIN_TITULO T on T.EMPRESA = FO.EMPRESA and "
      "T.REVENDA = FO.REVENDA_TITULO and T.TITULO = FO.TITULO and T.DUPLICATA = FO.DUPLICATA and T.CLIENTE = "
      "FO.CLIENTE_TITULO and T.TIPO = 'AD' where FP.EMPRESA = :EMPRESA and FP.REVENDA = :REVENDA and FP.CONTATO = "
      ":CONTATO and FP.CONDICAO = :CONDICAO and FP.NRO_DIAS = 1 and FP.VALOR = :VALOR and CP.TIPO_PAGTO in ('A', 'B')");
  // NroDias is missing from the list on purpose of the query's form: the text fixes FP.NRO_DIAS at
  // 1 and has no placeholder for it. The order must follow the placeholders EMPRESA, REVENDA,
  // CONTATO, CONDICAO and VALOR, and it holds for both statements built on this text.
  const QVariantList valoresOrdem{Empresa, Revenda, Contato, Condicao, v};
  // The keys come from the order's form FO, the same columns through which T is joined, so the
  // rows taken are those whose balance the next query computes.
  if (!TomaTitulosDe(QStringLiteral("select FO.EMPRESA, FO.REVENDA_TITULO as REVENDA, FO.TITULO, FO.DUPLICATA, "
                                     "FO.CLIENTE_TITULO as CLIENTE, T.TIPO ") +
                         ordem,
                     valoresOrdem))
    return false;
  // Two amounts play different parts here: the condition's value selects the contact's form
  // through FP.VALOR, while the balance of the advance has to cover the order form's FO.VALOR.
  if (CarregaCds(*cdsFormaPagamento,
                 QStringLiteral("select FP.TITULO, FP.DUPLICATA, FP.REVENDA_TITULO, FO.CLIENTE_TITULO as CLIENTE ") +
                     ordem + QStringLiteral(" and ") + SaldoTituloAdiantamento(QStringLiteral("T")) +
                     QStringLiteral(" >= FO.VALOR"),
                 valoresOrdem))
    return true;
  // 5. The advance of the contact's form.
  return CarregaCds(*cdsFormaPagamento,
                    QStringLiteral("select FP.TITULO, FP.DUPLICATA, FP.REVENDA_TITULO, coalesce((select "
                                   "A.CLIENTE_FATURAMENTO from OFI_ATENDIMENTO A where A.EMPRESA = C.EMPRESA and "
                                   "A.REVENDA = C.REVENDA and A.CONTATO = C.CONTATO), C.CLIENTE) as CLIENTE from "
                                   "OFI_FORMA_PAGAMENTO FP join CAC_CONTATO C on C.EMPRESA = FP.EMPRESA and C.REVENDA = "
                                   "FP.REVENDA and C.CONTATO = FP.CONTATO join FIN_TITULO T on T.EMPRESA = FP.EMPRESA "
                                   "and T.REVENDA = FP.REVENDA and T.TITULO = FP.TITULO and T.DUPLICATA = FP.DUPLICATA "
                                   "and T.CLIENTE = C.CLIENTE and T.TIPO = 'AD' where FP.EMPRESA = :EMPRESA and "
                                   "FP.REVENDA = :REVENDA and FP.CONTATO = :CONTATO and FP.CONDICAO = :CONDICAO and "
                                   "FP.VALOR = :VALOR"),
                    {Empresa, Revenda, Contato, Condicao, v});
}

// Writes one payment against the advance that cdsFormaPagamento points to, so one of the searches
// must have loaded a row first. Within the caller's transaction it takes the title, measures its
// balance, resolves the ledger reference, inserts the payment, sets the new status and posts to
// the ledger last. Nothing is returned: failures show in Erro, and the caller has to roll back,
// since some rows may already be written.
void TdmIntegracaoFinanceiraServer::BaixaAdiantamento(int Empresa, int Revenda, int Operacao,
                                                      const QString& /*BancoDados*/, TDBXCallback* cbPfMensagem,
                                                      int RevendaTitulo, int Condicao, bool ContabilizaPeloTitulo) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& fp = *cdsFormaPagamento;
  // The title may belong to another branch than the note; zero or a negative RevendaTitulo means
  // the note's own. From here on d keys the advance and its payments, while Revenda is still
  // stored as REVENDA_PAGAMENTO, which keeps the paying branch visible. TomaAdiantamento picks the
  // branch by the same test, so the row taken is the row paid.
  const int d = RevendaTitulo >= 1 ? RevendaTitulo : Revenda;
  const int titulo = Int(fp, "TITULO"), cliente = Int(fp, "CLIENTE");
  const QString duplicata = Txt(fp, "DUPLICATA");
  const double v = Arredonda2(Num(*cdsCondicoesNota, "VAL_OPERACAO_CONDICAO"));
  // The order follows the placeholders of the two reads below. TIPO is not in the list because
  // both statements carry 'AD' as a literal.
  const QVariantList chave{Empresa, d, titulo, duplicata, cliente};
  // 1. The advance is taken before what was paid from it is read: another note paying it at the
  // same time waits here and then sees this one's payment. (The payment's number is drawn when
  // it is written, step 4.)
  if (!TomaAdiantamento(Empresa, Revenda, RevendaTitulo)) return;
  // An advance without payments gives 0 through coalesce instead of null. The sum has to be read
  // before the insert, because the status calculation below adds v to it and would otherwise count
  // this payment twice.
  const double pago = Escalar(QStringLiteral("select coalesce(sum(VAL_PAGAMENTO), 0) from FIN_TITULO_PAGAMENTO where "
                                             "EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and "
                                             "DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'AD'"),
                              chave)
                          .toDouble();
  TSQLDataSet& t = Abre(*sdsAuxA,
                        QStringLiteral("select VAL_TITULO, PAGAR_RECEBER from FIN_TITULO where EMPRESA = :EMPRESA and "
                                       "REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
                                       ":CLIENTE and TIPO = 'AD'"),
                        chave);
  // A title that does not exist counts as value 0. With nothing paid and a payment of 100, the
  // balance is 0 and the check below reports the advance as short, so a missing title needs no
  // branch of its own.
  const double valorTitulo = t.Eof() ? 0 : Num(t, "VAL_TITULO");
  const QString direcao = t.Eof() ? QString() : Txt(t, "PAGAR_RECEBER");
  t.Close();
  // 2. A short advance: reported; the payment row is still written (the caller rolls back).
  const double saldo = TruncaDecimais(2, valorTitulo - pago);
  // The margin of 0.001 absorbs the noise of binary fractions while staying well below a cent. A
  // payment of 500.00 against a balance of 500.00 passes; against 499.99 the difference of about
  // 0.01 is reported.
  if (v - saldo > 0.001)
    Falha(QStringLiteral("Adiantamento %1-%2 tem saldo de %3, menor que o pagamento de %4.")
              .arg(titulo)
              .arg(duplicata)
              .arg(FormatFloat(QStringLiteral("#,##0.00"), saldo), FormatFloat(QStringLiteral("#,##0.00"), v)));
  // 3.
  QVariant revendaRef = NuloInt(), ref = NuloInt();
  // The reference is resolved before the insert because it is stored in the payment row itself.
  // revendaIntegracao starts as the note's branch, is handed to the lookup and is then stored
  // beside the reference. When the titles are not posted individually, both columns stay null. The
  // title's own PAGAR_RECEBER is passed along as the direction.
  if (ContabilizaPeloTitulo) {
    int revendaIntegracao = Revenda;
    QString mensagem;
    const int r = BuscaRefCruzadaContabil(Empresa, Revenda, -1, -1, -1, QStringLiteral("AD"), QStringLiteral("PG"),
                                          QStringLiteral("P"), revendaIntegracao, mensagem, cbPfMensagem, true, direcao);
    // -1 is the lookup's sign of failure, not a reference. Leaving here means that neither the
    // payment nor the new status is written.
    if (r == -1) {
      Erro = true;
      return;
    }
    revendaRef = revendaIntegracao;
    ref = r;
  }
  // 4.
  const TDateTime data = Dta(nota, "DTA_ENTRADA_SAIDA");
  // The number belongs to the series of this one title and reaches the values through the lambda.
  // It fills both NRO_PAGAMENTO and SEQUENCIA, because the placeholder occurs twice in the text
  // but gets a single value. The same holds for the two dates.
  GravaNumerado(
      SeriePagamento(Empresa, d, titulo, duplicata, cliente, QStringLiteral("AD")),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TIPO, TITULO, DUPLICATA, CLIENTE, "
                     "NRO_PAGAMENTO, SEQUENCIA, TIPO_COBRANCA, DEPARTAMENTO, DTA_PAGAMENTO, DTA_CONTABIL, "
                     "VAL_PAGAMENTO, VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_HOLD_BACK, VAL_CONTRIBUICAO, "
                     "VAL_FLOOR_PLAN, VAL_BONUS, REVENDA_PAGAMENTO, OPERACAO, USUARIO, REVENDA_REFCRUZADA, REFCRUZADA) "
                     "values (:EMPRESA, :REVENDA, 'AD', :TITULO, :DUPLICATA, :CLIENTE, :NRO_PAGAMENTO, "
                     ":NRO_PAGAMENTO, 'P', :DEPARTAMENTO, :DTA_PAGAMENTO, :DTA_PAGAMENTO, :VAL_PAGAMENTO, 0, 0, 0, 0, "
                     "0, 0, 0, :REVENDA_PAGAMENTO, :OPERACAO, :USUARIO, :REVENDA_REFCRUZADA, :REFCRUZADA)"),
      [&](int numero) -> QVariantList {
        // One value for each distinct placeholder, in the order of first appearance: 14 values for
        // 14 names. A new column needs its value at the matching place, or the values after it
        // shift to the wrong columns.
        return {Empresa,
                d,
                titulo,
                duplicata,
                cliente,
                numero,
                ValorOuNulo(nota, "DEPARTAMENTO"),
                DataSQL(data),
                v,
                Revenda,
                Operacao,
                ValorOuNulo(nota, "USUARIO"),
                revendaRef,
                ref};
      },
      QStringLiteral("o pagamento do adiantamento %1-%2").arg(titulo).arg(duplicata));
  // 5.
  if (Erro) return;
  // PP means that something is left, PT that the advance is used up. For a title of 1000 with 300
  // paid before, a payment of 700 leaves 0 and gives PT, while 699.99 leaves 0.01 and gives PP.
  // The limit of 0.004 lies below half a cent, so rounding noise cannot keep a settled advance
  // open.
  const QString status = valorTitulo - (pago + v) > 0.004 ? QStringLiteral("PP") : QStringLiteral("PT");
  // -1 stands for no condition and leaves CONDICAO_PAGAMENTO as the title has it. A separate
  // statement is used because the other one would overwrite the column with -1.
  if (Condicao == -1)
    Grava(QStringLiteral("update FIN_TITULO set STATUS = :STATUS, DTA_ULTIMA_ALTERACAO = :DTA where EMPRESA = :EMPRESA "
                         "and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE "
                         "and TIPO = 'AD'"),
          {status, DataSQL(DataAtual), Empresa, d, titulo, duplicata, cliente},
          QStringLiteral("a situação do adiantamento %1-%2").arg(titulo).arg(duplicata));
  else
    Grava(QStringLiteral("update FIN_TITULO set STATUS = :STATUS, DTA_ULTIMA_ALTERACAO = :DTA, CONDICAO_PAGAMENTO = "
                         ":CONDICAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA "
                         "= :DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'AD'"),
          {status, DataSQL(DataAtual), Condicao, Empresa, d, titulo, duplicata, cliente},
          QStringLiteral("a situação do adiantamento %1-%2").arg(titulo).arg(duplicata));
  // The posting comes last, when payment and status are in place, and is skipped once Erro is set.
  // It gets the connection of the note's dataset. Without a dmIntegracaoContabilServer the posting
  // is left out and no error is raised.
  if (!Erro && ContabilizaPeloTitulo && dmIntegracaoContabilServer &&
      !dmIntegracaoContabilServer->LancaContabilidade(QStringLiteral("P"), sdsInformacaoNota->SQLConnection(), Empresa,
                                                      d, Operacao, Int(nota, "OPERACAO"), Int(nota, "USUARIO"),
                                                      cbPfMensagem, QStringLiteral("null"), QStringLiteral("0"), 0,
                                                      QString(), 0, QString()))
    Erro = true;
}

// Creates a new advance from the current condition and hands its key back through Titulo and
// Duplicata. The sign of the condition's amount decides the due date and the collection type,
// while the stored value is positive. PagarReceber comes from the caller and is not derived from
// the sign. If the ledger reference fails, the method leaves before writing and the two outputs
// keep their old contents, so Erro must be checked before they are used.
void TdmIntegracaoFinanceiraServer::GeraTituloAdiantamento(int Empresa, int Revenda, int FatOperacao,
                                                           const QString& /*BancoDados*/, double& Titulo,
                                                           QString& Duplicata, const QString& PagarReceber,
                                                           TDBXCallback* cbPfMensagem, bool ContabilizaPeloTitulo) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  const double v = Num(cond, "VAL_OPERACAO_CONDICAO");
  // 1. Customer.
  int cliente = RetornaClienteFaturamentoLeasing(Empresa, Revenda, Int(nota, "CONTATO"));
  // 0 means that the contact has no separate billing customer, and the note's customer takes the
  // advance. This choice has to precede the insert, because the number series is kept by customer.
  if (cliente == 0) cliente = Int(nota, "CLIENTE");
  // 2. Due date.
  const TDateTime emissao = Dta(nota, "DTA_ENTRADA_SAIDA");
  // The issue date is the default and stays in force for amounts of zero or more, and for negative
  // ones without a matching proposal payment or without a due date there.
  TDateTime vencimento = emissao;
  if (v < 0) {
    TSQLDataSet& p = Abre(*sdsVeiPagamento,
                          QStringLiteral("select first 1 VP.DTA_VENCIMENTO ") + kPagamentosPropostaAdiantamento +
                              QStringLiteral("where PR.EMPRESA = :EMPRESA and PR.REVENDA = :REVENDA and PR.CONTATO = "
                                             ":CONTATO and VP.VAL_PAGAMENTO = :VALOR"),
                          {Empresa, Revenda, Int(nota, "CONTATO"), v});
    // A due date earlier than the issue date is raised to it: a payment due three days before the
    // note is issued falls due on the day of issue, and one due ten days later keeps its date.
    if (!p.Eof() && !Nulo(p, "DTA_VENCIMENTO")) vencimento = std::max(Dta(p, "DTA_VENCIMENTO"), emissao);
    p.Close();
  }
  // 3. Number: advances run per customer (drawn when the title is written, step 6).
  // 4. Origin.
  QString origem = Txt(nota, "ORIGEM");
  // The origin comes from the note, then from the condition's origin by way of
  // RetornaOrigemValida. If both give nothing, the word null is kept as a marker and turned into a
  // real null in the insert.
  if (origem.isEmpty()) RetornaOrigemValida(Empresa, Revenda, Txt(cond, "ORIGEM"), origem);
  if (origem.isEmpty()) origem = QStringLiteral("null");
  // 5.
  QVariant revendaRef = NuloInt(), ref = NuloInt();
  if (ContabilizaPeloTitulo) {
    int revendaIntegracao = Revenda;
    QString mensagem;
    bool ok = false;
    // The marker null is not a number, so ok becomes false and the lookup gets -1, the same value
    // passed for the other criteria left open.
    const int nOrigem = origem.toInt(&ok);
    const int r = BuscaRefCruzadaContabil(Empresa, Revenda, -1, -1, ok ? nOrigem : -1, QStringLiteral("AD"),
                                          QStringLiteral("LC"), QStringLiteral("C"), revendaIntegracao, mensagem,
                                          cbPfMensagem, true, PagarReceber);
    if (r == -1) {
      Erro = true;
      return;
    }
    revendaRef = revendaIntegracao;
    ref = r;
  }
  // 6.
  QString historico = QStringLiteral("LANCAMENTO REF. NOTA(S) FISCAL(IS) : ");
  // The dataset can hold several notes of the same operation, and each number goes into the
  // history text. For notes 10 and 11 the text continues with "10 11 " before the operation.
  for (nota.First(); !nota.Eof(); nota.Next()) historico += Txt(nota, "NUMERO_NOTA_FISCAL") + u' ';
  // The loop ends behind the last row. Without going back, the note fields read further down, such
  // as NOTA_VEICULO, OPERACAO and USUARIO, would no longer come from the first note.
  nota.First();
  historico += QStringLiteral("OPERACAO: ") + QString::number(FatOperacao);
  // The call has to come first in this statement's condition chain, before sPvVeiculo is read, as
  // the text is appended only when MontaDescricaoVeiculo reports success.
  if (Txt(nota, "NOTA_VEICULO") == u"S" && MontaDescricaoVeiculo(Empresa, Revenda, FatOperacao)) historico += sPvVeiculo;
  // The series is that of type AD for this customer, so two customers can hold the same advance
  // number, and CLIENTE is needed to identify a title. DUPLICATA is fixed at '00' and the title
  // starts in status EM. The number returned goes on to the ledger posting and to the caller.
  const int numero = GravaNumerado(
      SerieTitulo(Empresa, Revenda, QStringLiteral("AD"), cliente),
      QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, "
                     "STATUS, REVENDA_COMPROMISSO, TITULO, DUPLICATA, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, "
                     "DTA_EMISSAO, DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, "
                     "PREVISAO, ORIGEM, DTA_ULTIMA_ALTERACAO, CONDICAO_PAGAMENTO, REVENDA_REFCRUZADA, REFCRUZADA) "
                     "values (:EMPRESA, :REVENDA, :FATOPERACAO, 'AD', :TIPO_COBRANCA, 'S', 'EM', "
                     ":REVENDA_COMPROMISSO, :TITULO, '00', :CLIENTE, :OPERACAO, :DEPARTAMENTO, :USUARIO, "
                     ":DTA_EMISSAO, :DTA_EMISSAO, :DTA_VENCIMENTO, :PAGAR_RECEBER, :HISTORICO, :VAL_TITULO, null, "
                     "'N', :ORIGEM, :DTA_ULTIMA_ALTERACAO, :CONDICAO_PAGAMENTO, :REVENDA_REFCRUZADA, :REFCRUZADA)"),
      [&](int numero) -> QVariantList {
        // Again one value for each distinct placeholder in order of first appearance, DTA_EMISSAO
        // serving the accounting date too. An amount of -250 is stored as 250.00 with collection
        // type P, and 250 as 250.00 with type C. The history is cut to 2000 characters, the same
        // limit VinculaTitulosProposta keeps when it extends the column.
        return {Empresa,
                Revenda,
                FatOperacao,
                v < 0 ? QStringLiteral("P") : QStringLiteral("C"),
                ValorOuNulo(nota, "REVENDA_COMPROMISSO"),
                numero,
                cliente,
                Int(nota, "OPERACAO"),
                ValorOuNulo(nota, "DEPARTAMENTO"),
                ValorOuNulo(nota, "USUARIO"),
                DataSQL(emissao),
                DataSQL(vencimento),
                PagarReceber,
                historico.left(2000),
                Arredonda2(std::abs(v)),
                origem == u"null" ? NuloInt() : QVariant(origem.toInt()),
                DataSQL(DataAtual),
                ValorOuNulo(cond, "CONDICAO"),
                revendaRef,
                ref};
      },
      QStringLiteral("o adiantamento do cliente %1").arg(cliente));
  // 7.
  if (ContabilizaPeloTitulo && !Erro && dmIntegracaoContabilServer &&
      !dmIntegracaoContabilServer->LancaContabilidade(QStringLiteral("L"), sdsInformacaoNota->SQLConnection(), Empresa,
                                                      Revenda, Int(nota, "OPERACAO"), Int(nota, "OPERACAO"),
                                                      Int(nota, "USUARIO"), cbPfMensagem, QStringLiteral("null"),
                                                      DateToStr(emissao), 0, QStringLiteral("00"), 0,
                                                      QString::number(numero)))
    Erro = true;
  // 8.
  Titulo = numero;
  Duplicata = QStringLiteral("00");
}

// Moves the titles behind a proposal payment, and the ledger entries of their old operation, to
// the note's operation. The payment is picked by number, condition, amount, description and
// payment type together, all taken from the current condition. No new title is created. A problem
// shows only in Erro, so the caller must check it after the call.
void TdmIntegracaoFinanceiraServer::VinculaTitulosProposta(int Empresa, int Revenda, int Contato, int Operacao,
                                                           int NotaFiscal, QChar TipoPagto,
                                                           TDBXCallback* /*cbPfMensagem*/) {
  TClientDataSet& cond = *cdsCondicoesNota;
  const int numeroPagamento = Nulo(cond, "NUMERO_PAGAMENTO") ? -1 : Int(cond, "NUMERO_PAGAMENTO");
  {
    // Read whole before the updates: they change the rows the query walks.
    const bool achou = CarregaCds(
        *cdsPagamentos,
        QStringLiteral("select VP.TITULO, VP.DUPLICATA, VP.TIPO, VP.CLIENTE, T.OPERACAO, T.HISTORICO, T.STATUS ") +
            kPagamentosPropostaAdiantamento +
            QStringLiteral("join FIN_TITULO T on T.EMPRESA = VP.EMPRESA and T.REVENDA = VP.REVENDA and T.TITULO = "
                           "VP.TITULO and T.DUPLICATA = VP.DUPLICATA and T.CLIENTE = VP.CLIENTE and T.TIPO = VP.TIPO "
                           "where PR.EMPRESA = :EMPRESA and PR.REVENDA = :REVENDA and PR.CONTATO = :CONTATO and "
                           "VP.NUMERO_PAGAMENTO = :NUMERO_PAGAMENTO and VP.CONDICAO = :CONDICAO and VP.VAL_PAGAMENTO = "
                           ":VALOR and coalesce(VP.DES_PAGAMENTO, '') = :DES_PAGAMENTO and CP.TIPO_PAGTO = :TIPO_PAGTO"),
        {Empresa, Revenda, Contato, numeroPagamento, Int(cond, "CONDICAO"), Num(cond, "VAL_OPERACAO_CONDICAO"),
         Txt(cond, "DES_PAGAMENTO"), QString(TipoPagto)});
    // A condition without a matching proposal payment is a normal case and leaves everything as it
    // is, without an error.
    if (!achou) return;
  }
  // The mark serves two purposes: it is appended to the texts of titles and ledger entries, and
  // the ledger update searches for it to recognise entries already handled. Note 123 gives " nf:
  // 123".
  const QString marca = QStringLiteral(" nf: ") + QString::number(NotaFiscal);
  for (TClientDataSet& p = *cdsPagamentos; !p.Eof(); p.Next()) {
    const QString tipo = Txt(p, "TIPO");
    // Only payment type B with an advance in status PT raises this error. The loop is not left:
    // the updates for this row and the following ones still run, and it is up to the caller to
    // discard them on Erro.
    if (TipoPagto == u'B' && tipo == u"AD" && Txt(p, "STATUS") == u"PT") {
      Erro = true;
      MensagemErro(QStringLiteral("[Erro 2605] A proposta possui adiantamento de contas a receber com pagamentos.\r\n"
                                  "É preciso estornar os pagamentos antes de emitir a nota fiscal."));
    }
    // The value comes from the loaded copy, so it is still the old operation after the title
    // itself has been updated. The ledger update needs it to find its entries.
    const int anterior = Int(p, "OPERACAO");
    // The supplement goes behind the existing text and the result is cut at 2000 characters. Old
    // text therefore survives, and in a full history it is the new supplement that gets lost.
    Grava(QStringLiteral("update FIN_TITULO set OPERACAO = :OPERACAO, HISTORICO = substring(coalesce(HISTORICO, '') || "
                         ":COMPLEMENTO from 1 for 2000) where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = "
                         ":TITULO and CLIENTE = :CLIENTE and DUPLICATA = :DUPLICATA and TIPO = :TIPO"),
          {Operacao, marca + QStringLiteral(" Nova Operacao: ") + QString::number(Operacao), Empresa, Revenda,
           Int(p, "TITULO"), Int(p, "CLIENTE"), Txt(p, "DUPLICATA"), tipo},
          QStringLiteral("o título %1-%2 da proposta").arg(Txt(p, "TITULO"), Txt(p, "DUPLICATA")));
    // The entries are found by operation, not by title. When two titles share an old operation,
    // the first pass moves all its entries and the second finds none left. When the old and the
    // new operation are equal, the entries would be found again, and the test for the mark keeps
    // it from being appended twice. The coalesce is needed because a position in null would be
    // null and exclude entries without text.
    Grava(QStringLiteral("update CTB_LANCAMENTO set OPERACAO = :OPERACAO, HIS_COMPLEMENTAR = "
                         "substring(coalesce(HIS_COMPLEMENTAR, '') || :MARCA from 1 for 500) where EMPRESA = :EMPRESA "
                         "and REVENDA_OPERACAO = :REVENDA and OPERACAO = :ANTERIOR and position(:MARCA in "
                         "coalesce(HIS_COMPLEMENTAR, '')) = 0"),
          {Operacao, marca, Empresa, Revenda, anterior},
          QStringLiteral("os lançamentos contábeis do título %1-%2").arg(Txt(p, "TITULO"), Txt(p, "DUPLICATA")));
  }
  cdsPagamentos->Close();
}

// Tipo 1 pairs title type CH with payment type H, and any other value pairs CT with R. The title
// must have enough balance for the payment, and the payment must equal the condition's amount. A
// hit is left in cdsFormaPagamento, without the REVENDA_TITULO column that the searches for
// advances supply. The title is only read here, not taken.
bool TdmIntegracaoFinanceiraServer::LocalizaTituloCheque(int Empresa, int Revenda, int Contato, int Tipo) {
  const QString tipoTitulo = Tipo == 1 ? QStringLiteral("CH") : QStringLiteral("CT");
  const QString letra = Tipo == 1 ? QStringLiteral("H") : QStringLiteral("R");
  // The title type is the first value because :TIPO stands in the join, ahead of the where clause.
  // Moving the join text would require reordering the list.
  return CarregaCds(*cdsFormaPagamento,
                    QStringLiteral("select VP.TITULO, VP.DUPLICATA, VP.CLIENTE ") + kPagamentosPropostaAdiantamento +
                        QStringLiteral("join FIN_TITULO T on T.EMPRESA = VP.EMPRESA and T.REVENDA = VP.REVENDA and "
                                       "T.TITULO = VP.TITULO and T.DUPLICATA = VP.DUPLICATA and T.CLIENTE = VP.CLIENTE "
                                       "and T.TIPO = :TIPO where PR.EMPRESA = :EMPRESA and PR.REVENDA = :REVENDA and "
                                       "PR.CONTATO = :CONTATO and CP.TIPO_PAGTO = :LETRA and VP.VAL_PAGAMENTO = :VALOR "
                                       "and ") +
                        SaldoTituloAdiantamento(QStringLiteral("T")) + QStringLiteral(" >= VP.VAL_PAGAMENTO"),
                    {tipoTitulo, Empresa, Revenda, Contato, letra, Num(*cdsCondicoesNota, "VAL_OPERACAO_CONDICAO")});
}

// Works its way from the contact to a proposal, from there to its first payment, and from that
// payment's advance to an operation number, which then selects the titles loaded into
// cdsTitulosLancados. Each step depends on the one before, and a break anywhere gives false
// without reporting an error.
bool TdmIntegracaoFinanceiraServer::CarregaTitulosProposta(int Empresa, int Revenda, int Contato) {
  TSQLDataSet& pr = Abre(*sdsAuxA,
                         QStringLiteral("select first 1 PROPOSTA from VEI_PROPOSTA where CONTATO = :CONTATO and EMPRESA = "
                                        ":EMPRESA and REVENDA = :REVENDA order by PROPOSTA"),
                         {Contato, Empresa, Revenda});
  if (pr.Eof()) return false;
  // Copied out before closing, because the next query runs on the same dataset sdsAuxA. With
  // several proposals for the contact, the lowest number is used.
  const int proposta = Int(pr, "PROPOSTA");
  pr.Close();
  TSQLDataSet& pg = Abre(*sdsAuxA,
                         QStringLiteral("select first 1 TITULO, DUPLICATA, CLIENTE, REVENDA_TITULO, TIPO from "
                                        "VEI_PAGAMENTO where PROPOSTA = :PROPOSTA and EMPRESA = :EMPRESA and REVENDA = "
                                        ":REVENDA order by NEGOCIACAO, NUMERO_PAGAMENTO"),
                         {proposta, Empresa, Revenda});
  // Only the first payment by negotiation and number is looked at. If it is of another type than
  // AD, the method gives up, even if a later payment names an advance.
  if (pg.Eof() || Txt(pg, "TIPO") != u"AD") return false;
  const int titulo = Int(pg, "TITULO"), cliente = Int(pg, "CLIENTE");
  // A payment without a title branch refers to the proposal's own branch. The result is used for
  // the operation lookup and for both halves of the final query.
  const int revendaTitulo = Nulo(pg, "REVENDA_TITULO") ? Revenda : Int(pg, "REVENDA_TITULO");
  const QString duplicata = Txt(pg, "DUPLICATA");
  pg.Close();
  // A missing title and a title without an operation both end up as 0 here, and both lead to false
  // below.
  const int operacao = Escalar(QStringLiteral("select OPERACAO from FIN_TITULO where TITULO = :TITULO and DUPLICATA = "
                                              ":DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'AD' and EMPRESA = :EMPRESA "
                                              "and REVENDA = :REVENDA"),
                               {titulo, duplicata, cliente, Empresa, revendaTitulo})
                           .toInt();
  if (operacao == 0) return false;
  // Both halves of the union need the same columns in the same order, which a shared list
  // guarantees. TIPO has to stay first, because the final order by 1 refers to it and puts AD
  // before CR.
  const QString colunas = QStringLiteral(
      "T.TIPO, T.VAL_TITULO, T.PAGAR_RECEBER, T.STATUS, T.TITULO, T.DUPLICATA, T.CLIENTE, C.NOME, T.GRUPO, "
      "T.TRANSACAO, T.EMPRESA, T.REVENDA, T.OPERACAO, T.TIPO_COBRANCA, T.CAIXA, T.BANCO, T.DEPARTAMENTO, T.USUARIO, "
      "T.ORIGEM, T.DTA_VENCIMENTO, T.HISTORICO, '0' as NRO_CHEQUE, T.NUMERO_CHEQUE, T.ORIGEM_FORMULA_CUSTEIO, "
      "T.EXCLUI_TITULO_NA_DEVOLUCAO, coalesce(CP.DEVOLUCAO_AUTOMATICA, 'S') as DEVOLUCAO_AUTOMATICA, T.PROPOSTA");
  // The left joins keep titles whose customer or condition has no row. In that case NOME is null
  // and DEVOLUCAO_AUTOMATICA counts as 'S'. Together the two halves show either side, not both: an
  // advance in PP appears itself, while one in PT with a CR title of the same proposal and key
  // gives way to that CR title.
  const QString de = QStringLiteral(
      " from FIN_TITULO T left join FAT_CLIENTE C on C.CLIENTE = T.CLIENTE left join FAT_CONDICAO_PAGAMENTO CP on "
      "CP.EMPRESA = T.EMPRESA and CP.CONDICAO = T.CONDICAO ");
  // A settled advance stands for the receivable of the same proposal and key when there is one.
  const bool achou = CarregaCds(
      *cdsTitulosLancados,
      QStringLiteral("select ") + colunas + de +
          QStringLiteral("where T.EMPRESA = :EMPRESA and T.REVENDA = :REVENDA and T.OPERACAO = :OPERACAO and T.TITULO = "
                         ":TITULO and T.DUPLICATA = :DUPLICATA and T.TIPO = 'AD' and (T.STATUS <> 'PT' or not exists "
                         "(select 1 from FIN_TITULO R where R.EMPRESA = T.EMPRESA and R.REVENDA = T.REVENDA and "
                         "R.PROPOSTA = T.PROPOSTA and R.TITULO = T.TITULO and R.DUPLICATA = T.DUPLICATA and R.CLIENTE "
                         "= T.CLIENTE and R.TIPO = 'CR')) union all select ") +
          colunas + de +
          QStringLiteral("join FIN_TITULO A on A.EMPRESA = T.EMPRESA and A.REVENDA = T.REVENDA and A.PROPOSTA = "
                         "T.PROPOSTA and A.TITULO = T.TITULO and A.DUPLICATA = T.DUPLICATA and A.CLIENTE = T.CLIENTE "
                         "and A.TIPO = 'AD' and A.STATUS = 'PT' and A.OPERACAO = :OPERACAO where T.EMPRESA = :EMPRESA "
                         "and T.REVENDA = :REVENDA and T.TITULO = :TITULO and T.DUPLICATA = :DUPLICATA and T.TIPO = "
                         "'CR' order by 1"),
      {Empresa, revendaTitulo, operacao, titulo, duplicata});
  return achou;
}

// Reserves one title for the running transaction, so that balances read afterwards cannot be
// changed by another note until it ends. The key holds six values in the order company, branch,
// title, duplicate, customer, type. On failure the message has been issued before false comes
// back, so callers just stop.
bool TdmIntegracaoFinanceiraServer::TomaSaldoTitulo(const QVariantList& Chave) {
  // Positions 2, 3 and 5 are title, duplicate and type, giving a name such as 1234-01 (AD).
  // Trimming removes padding blanks from the message only; the key itself goes to the update
  // unchanged.
  const QString nome = QStringLiteral("%1-%2 (%3)").arg(Chave.value(2).toString(), Chave.value(3).toString().trimmed(),
                                                         Chave.value(5).toString().trimmed());
  // No exception of these kinds leaves the method: both are turned into a reported failure, which
  // lets callers work with the return value alone.
  try {
    // A change that leaves the row as it is: the row is this transaction's until it ends.
    Executa(QStringLiteral("update FIN_TITULO set STATUS = STATUS where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                           "TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = :TIPO"),
            Chave);
    return true;
  } catch (const ESQLError& e) {
    // A lock timeout or an update conflict means that another transaction holds or has changed the
    // row, so the user is told to try again. Other database errors carry the original message,
    // since repeating would not necessarily help.
    if (e.IsLockTimeout() || e.IsUpdateConflict())
      Falha(QStringLiteral("O título %1 está sendo baixado por outra nota neste momento; a integração não foi gravada. "
                           "Tente novamente em seguida.")
                .arg(nome));
    else
      Falha(QStringLiteral("Falha ao reservar o título %1: %2").arg(nome, e.Message()));
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Falha ao reservar o título %1: %2").arg(nome, QString::fromUtf8(e.what())));
  }
  return false;
}

// Expects a select that yields the columns EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE and TIPO
// under exactly these names, as it is wrapped as a subquery. A query without rows is a success:
// there is nothing to take and the result is true.
bool TdmIntegracaoFinanceiraServer::TomaTitulosDe(const QString& Sql, const QVariantList& Valores) {
  // The keys first (in key order, so that two notes take the titles they share in the same
  // order), then each row.
  QList<QVariantList> chaves;
  // The distinct makes a title named by several payments appear once, so it is taken once. The
  // order by 1 to 6 refers to the columns of the outer select.
  TSQLDataSet& q = Abre(*sdsAuxiliarA,
                        QStringLiteral("select distinct EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO from (") +
                            Sql + QStringLiteral(") order by 1, 2, 3, 4, 5, 6"),
                        Valores);
  for (; !q.Eof(); q.Next())
    chaves << QVariantList{Int(q, "EMPRESA"), Int(q, "REVENDA"), Int(q, "TITULO"), Txt(q, "DUPLICATA"), Int(q, "CLIENTE"),
                           Txt(q, "TIPO")};
  q.Close();
  // Stops at the first title that cannot be taken. Those taken before it stay reserved until the
  // transaction ends, so the caller should end it soon after a false.
  for (const QVariantList& chave : chaves)
    if (!TomaSaldoTitulo(chave)) return false;
  return true;
}

bool TdmIntegracaoFinanceiraServer::TomaAdiantamento(int Empresa, int Revenda, int Revenda_Origem) {
  const TClientDataSet& fp = *cdsFormaPagamento;
  // Title, duplicate and customer come from the current row of cdsFormaPagamento, which must be
  // loaded. A Revenda_Origem of 0 or less means the branch of the note.
  return TomaSaldoTitulo({Empresa, Revenda_Origem > 0 ? Revenda_Origem : Revenda, Int(fp, "TITULO"),
                          Txt(fp, "DUPLICATA"), Int(fp, "CLIENTE"), QStringLiteral("AD")});
}

// Computes what is left of the current advance in cdsFormaPagamento as value less payments, so a
// title of 1500 with 400.50 paid gives 1099.50. The amounts passed as parameters are not used;
// both figures are read from the tables. Nothing is reserved, so the result holds only for the
// moment unless TomaAdiantamento was called before.
double TdmIntegracaoFinanceiraServer::retornaSaldoAd(int Empresa, int Revenda, int /*Operacao*/, int Revenda_Origem,
                                                     double /*ValorPago*/, double /*ValorTitulo*/) {
  const int d = Revenda_Origem > 0 ? Revenda_Origem : Revenda;
  const QVariantList chave{Empresa, d, Int(*cdsFormaPagamento, "TITULO"), Txt(*cdsFormaPagamento, "DUPLICATA"),
                           Int(*cdsFormaPagamento, "CLIENTE")};
  const double pago = Escalar(QStringLiteral("select coalesce(sum(VAL_PAGAMENTO), 0) from FIN_TITULO_PAGAMENTO where "
                                             "EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and "
                                             "DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'AD'"),
                              chave)
                          .toDouble();
  const QVariant valor = Escalar(QStringLiteral("select VAL_TITULO from FIN_TITULO where EMPRESA = :EMPRESA and REVENDA "
                                                "= :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
                                                ":CLIENTE and TIPO = 'AD'"),
                                 chave);
  // An invalid value means that no title row was found and counts as 0, so the result is then 0
  // less whatever has been paid.
  return TruncaDecimais(2, (valor.isValid() ? valor.toDouble() : 0.0) - pago);
}

// Answers whether the same customer has another advance, linked to the note's contact, whose
// balance equals the condition's amount. It is only a test: the advance found is not handed back,
// and cdsFormaPagamento still points to the current one.
bool TdmIntegracaoFinanceiraServer::VerificaProxAdiantamento(int Empresa, int Revenda, int /*Operacao*/,
                                                             int Revenda_Origem, double /*ValorPago*/,
                                                             double /*ValorTitulo*/, double /*rlcSaldoTitulo*/) {
  const int d = Revenda_Origem > 0 ? Revenda_Origem : Revenda;
  // The current advance is excluded by its number alone, so other duplicates under that number are
  // left out as well. Several payment forms can point to one title and repeat it in the result,
  // which does not matter because a single match is enough.
  TSQLDataSet& q = Abre(*sdsAuxiliarA,
                        QStringLiteral("select T.TITULO, T.DUPLICATA, T.VAL_TITULO, T.CLIENTE, coalesce((select "
                                       "sum(PG.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO PG where PG.EMPRESA = T.EMPRESA "
                                       "and PG.REVENDA = T.REVENDA and PG.TITULO = T.TITULO and PG.DUPLICATA = "
                                       "T.DUPLICATA and PG.CLIENTE = T.CLIENTE and PG.TIPO = 'AD'), 0) as PAGO from "
                                       "FIN_TITULO T join OFI_FORMA_PAGAMENTO FP on FP.EMPRESA = T.EMPRESA and "
                                       "FP.REVENDA = T.REVENDA and FP.TITULO = T.TITULO where T.EMPRESA = :EMPRESA and "
                                       "T.REVENDA = :REVENDA and T.TIPO = 'AD' and T.TITULO <> :TITULO and T.CLIENTE = "
                                       ":CLIENTE and FP.CONTATO = :CONTATO"),
                        {Empresa, d, Int(*cdsFormaPagamento, "TITULO"), Int(*cdsFormaPagamento, "CLIENTE"),
                         Int(*cdsInformacaoNota, "CONTATO")});
  const double alvo = Num(*cdsCondicoesNota, "VAL_OPERACAO_CONDICAO");
  bool achou = false;
  for (; !q.Eof() && !achou; q.Next()) {
    const double saldo = TruncaDecimais(2, Num(q, "VAL_TITULO") - Num(q, "PAGO"));
    // The allowed difference grows with the amounts but never falls below 1e-12, which keeps the
    // comparison usable when one side is 0. For 500 it is 5e-10, far less than a cent, so 499.99
    // does not match 500.00. The balance has to be equal, not just sufficient.
    const double tolerancia = std::max(1e-12, 1e-12 * std::min(std::abs(saldo), std::abs(alvo)));
    achou = std::abs(saldo - alvo) <= tolerancia;
  }
  q.Close();
  return achou;
}

// Records in the vehicle proposal's payment which CP title belongs to it. The note names the
// payment through its VEIPAGTO fields, and the title is found by the note's customer and number.
// It must therefore run after that title has been written. If there is nothing to link, it returns
// silently.
void TdmIntegracaoFinanceiraServer::VinculaPagamentoVeiculo(int Empresa, int Revenda) {
  TClientDataSet& nota = *cdsInformacaoNota;
  if (Nulo(nota, "VEIPAGTO_NUMERO_PAGAMENTO")) return;
  const QVariantList chave{Int(nota, "VEIPAGTO_EMPRESA"), Int(nota, "VEIPAGTO_REVENDA"), Int(nota, "VEIPAGTO_PROPOSTA"),
                           Int(nota, "VEIPAGTO_NEGOCIACAO"), Int(nota, "VEIPAGTO_NUMERO_PAGAMENTO")};
  // The count is 0 when the payment does not exist and also when any of the six USADO_CP columns
  // is filled. An existing link is thus never overwritten here, and a second call for the same
  // note changes nothing.
  if (Escalar(QStringLiteral("select count(*) from VEI_PAGAMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                             "PROPOSTA = :PROPOSTA and NEGOCIACAO = :NEGOCIACAO and NUMERO_PAGAMENTO = :NUMERO and "
                             "USADO_CP_EMPRESA is null and USADO_CP_REVENDA is null and USADO_CP_TITULO is null and "
                             "USADO_CP_DUPLICATA is null and USADO_CP_CLIENTE is null and USADO_CP_TIPO is null"),
              chave)
          .toInt() == 0)
    return;
  // The billing customer takes precedence when the note has one, and the title is searched under
  // that customer only.
  const int cliente = Nulo(nota, "CLIENTE_FATURAMENTO") ? Int(nota, "CLIENTE") : Int(nota, "CLIENTE_FATURAMENTO");
  // If the note's title was split into several duplicates, the lowest one is recorded, since the
  // payment has room for a single key.
  TSQLDataSet& t = Abre(*sdsAuxiliar,
                        QStringLiteral("select first 1 TITULO, DUPLICATA, CLIENTE, TIPO from FIN_TITULO where EMPRESA = "
                                       ":EMPRESA and REVENDA = :REVENDA and CLIENTE = :CLIENTE and TITULO = :TITULO and "
                                       "TIPO = 'CP' order by DUPLICATA"),
                        {Empresa, Revenda, cliente, Int(nota, "NUMERO_NOTA_FISCAL")});
  if (t.Eof()) {
    t.Close();
    return;
  }
  // The six values of the title are copied before the dataset is closed. The payment's key is
  // appended after them, matching an update whose set clause comes before its where clause.
  QVariantList valores{Empresa, Revenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")};
  t.Close();
  valores += chave;
  // The set clause uses short names such as :E and :R so that they stay distinct from :EMPRESA and
  // :REVENDA in the where clause. The title's company and branch and the payment's can differ, and
  // a shared name would bind one value to both.
  Grava(QStringLiteral("update VEI_PAGAMENTO set USADO_CP_EMPRESA = :E, USADO_CP_REVENDA = :R, USADO_CP_TITULO = :T, "
                       "USADO_CP_DUPLICATA = :D, USADO_CP_CLIENTE = :C, USADO_CP_TIPO = :TP where EMPRESA = :EMPRESA "
                       "and REVENDA = :REVENDA and PROPOSTA = :PROPOSTA and NEGOCIACAO = :NEGOCIACAO and "
                       "NUMERO_PAGAMENTO = :NUMERO"),
        valores, QStringLiteral("o pagamento da proposta de veículo"));
}
