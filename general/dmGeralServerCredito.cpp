// The general server module: the customer credit check (exposure and overdue amount against the
// limit of the customer or of the customer's group, then the credit-rules module).
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"
#include "general/dmIntegracaoQuarnKovoGeral.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace {

// Both helpers take a null pointer as well as a database null, so a column that FindField does not
// find reads as empty text here and as 0 in CreditoNumero. Text is trimmed, so padded values such
// as "S " still compare equal to "S".
QString CreditoTexto(TField* f) { return f && !f->IsNull() ? f->AsString().trimmed() : QString(); }
double CreditoNumero(TField* f) { return f && !f->IsNull() ? f->AsFloat() : 0; }

// A bound value of a credit query: its placeholder name and value.
struct TValorCredito {
  QString Nome;
  QVariant Valor;
};

// The SQL of one credit query grows with its bound values in the order of their placeholders.
struct TConsultaCredito {
  // Sql and Valores have to grow together: a placeholder written as plain text adds no value, and
  // whoever writes one must append its value at the same position in the order. A customer query
  // over a period, for example, holds :Cliente, :Inicio, :Fim and the list of customer, start,
  // end.
  QString Sql;
  QVariantList Valores;
  TConsultaCredito& operator<<(const QString& texto) {
    Sql += texto;
    return *this;
  }
  TConsultaCredito& operator<<(const TValorCredito& v);
};

// Streaming a TValorCredito writes ":Nome" and appends the value in one step, which keeps the text
// and the list aligned without counting placeholders by hand.
TConsultaCredito& TConsultaCredito::operator<<(const TValorCredito& v) {
  Sql += QLatin1Char(':') + v.Nome;
  Valores << v.Valor;
  return *this;
}

}  // namespace

int TdmGeralServer::VerificaCreditoClienteA(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS,
                                            int Cliente, int Status, const QString& Tipo_Servico_OS,
                                            const QString& DataProcessamento, const QString& BancoDados,
                                            const QString& pParcelas) {
  // The rules module lives for this call only; the shared variable names it while it runs.
  ++iPvChamadasRegrasCredito;
  auto regras = std::make_unique<TdmIntegracaoQuarnKovoGeral>();
  // The shared variable is a plain pointer to the object that regras owns, so it is valid only
  // until this method returns.
  dmIntegracaoQuarnKovoGeral = regras.get();
  // limpa is declared after regras and is therefore destroyed first: the shared pointer becomes
  // null before the module is freed, on a normal return and on an exception alike.
  struct TLimpa {
    ~TLimpa() { dmIntegracaoQuarnKovoGeral = nullptr; }
  } limpa;
  return regras->VerificaCreditoClienteA(Conexao(), Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Status,
                                         Tipo_Servico_OS, DataProcessamento, BancoDados, pParcelas);
}

// Sums the open titles and unbilled sales, tests them against the limit, then lets the rules
// module, through VerificaCreditoClienteA, confirm or change the result. It returns 0 when neither
// test objects, 14 when the own limit is exceeded, or a code from the module. The date and
// database name handed to the module come from the application and the module's own BancoDados(),
// not from the two unnamed parameters.
int TdmGeralServer::VerificaCreditoClienteB(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS,
                                            int Cliente, int Status, const QString& Tipo_Servico_OS,
                                            const QString& /*DataProcessamento*/, const QString& /*BancoDados*/,
                                            double& dPfTotPrazo, double& dPfTotVencido, const QString& pParcelas,
                                            bool pConsideraContatoAtual) {
  TCursorGuard ampulheta;
  double exposicao = 0, vencido = 0, acumuladoVeiculo = 0, limite = 0;
  // Without an application object the processing date is 0. The same date splits due from overdue
  // titles and is the base for the day offsets in pParcelas, so the whole check sees a single
  // "today".
  const TDateTime processamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  const QDate hoje = DateTimeToQDate(processamento);

  // 2. The switches of the check.
  TSQLDataSet& par = Abre(*sdsConsultaLoc,
                          QStringLiteral("select * from FIN_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"),
                          {this->Empresa(), this->Revenda()});
  // The row belongs to the session's dealership: this->Empresa() and this->Revenda() are the
  // methods, which the parameters of the same names would otherwise hide. A missing row leaves
  // each switch off.
  const bool temPar = !par.IsEmpty();
  auto chave = [&](const char* coluna) {
    return temPar && CreditoTexto(par.FindField(QString::fromLatin1(coluna))) == QLatin1String("S");
  };
  QString tipos;
  if (chave("CONS_LIMITECRED_CARTAO")) tipos += QStringLiteral("'CT',");
  if (chave("CONS_LIMITECRED_CHEQUE")) tipos += QStringLiteral("'CH',");
  if (chave("CONS_LIMITECRED_CTARECEBER")) tipos += QStringLiteral("'CR',");
  if (chave("CONS_AD_RECEB_COMPRA_PRAZO")) tipos += QStringLiteral("'AD',");
  // With the card and cheque switches on, tipos is "'CT','CH',"; chop removes the last comma and
  // the result is " IN ('CF', 'CP', 'CT','CH')". With none of the four switches on it stays empty,
  // and escopo then adds no type list at all, so the titles are limited just by its fixed
  // exclusion of 'BC' and 'CX'.
  if (!tipos.isEmpty()) {
    tipos.chop(1);
    tipos = QStringLiteral(" IN ('CF', 'CP', ") + tipos + QStringLiteral(")");
  }
  const bool pedeGrupo = chave("UTILIZAR_LIMITE_GRUPO");
  const bool mensalLigado = chave("LIMITE_CREDITO_MENSAL");
  const bool somaNaoFaturados = chave("SOMAR_VENDAS_NAOREALIZADAS");
  // The switches were copied into locals because sdsConsultaLoc is shared: the group and limit
  // queries below, and BuscaValoresNaoFaturados, open other SQL on the same dataset.
  par.Close();

  // 3. Group mode, the limit and the blocking flag.
  int grupo = 0;
  // grupo stays 0 when the switch is off, the customer has no row or the group is null, and a
  // negative group is brought back to 0. Zero therefore means "check the customer alone", both
  // here and in BuscaValoresNaoFaturados, which tests for a group different from 0.
  if (pedeGrupo) {
    TSQLDataSet& q =
        Abre(*sdsConsultaLoc, QStringLiteral("select GRUPO_CLIENTE from FAT_CLIENTE where CLIENTE = :Cliente"),
             {Cliente});
    if (!q.IsEmpty()) grupo = static_cast<int>(CreditoNumero(q.Fields()[0]));
    q.Close();
    if (grupo < 0) grupo = 0;
  }
  // This flag picks the source of the limit and, in escopo, the customers whose titles are summed.
  // The two must change together, or a group's debt would be measured against one customer's
  // limit.
  const bool modoGrupo = grupo > 0;
  QString bloqueio;
  {
    TSQLDataSet& q =
        modoGrupo ? Abre(*sdsConsultaLoc,
                         QStringLiteral("select LIMITE_CREDITO, BLOQUEIO_CREDITO from FAT_GRUPO_CLIENTE where "
                                        "GRUPO_CLIENTE = :Grupo"),
                         {grupo})
                  : Abre(*sdsConsultaLoc,
                         QStringLiteral("select LIMITE_CREDITO, BLOQUEIO_CREDITO from FAT_CLIENTE where CLIENTE = "
                                        ":Cliente"),
                         {Cliente});
    // With no row the limit stays 0 and bloqueio stays empty. Since the limit test below looks for
    // anything other than "0", an empty flag counts as blocking, and a positive exposure then
    // gives 14.
    if (!q.IsEmpty()) {
      limite = CreditoNumero(q.Fields()[0]);
      bloqueio = CreditoTexto(q.Fields()[1]);
    }
    q.Close();
  }

  // The customer's titles (alias T), the vehicle-sale test and the sums over them.
  auto escopo = [&](TConsultaCredito& c) {
    // This block opens the condition list and so starts without "and"; the later blocks start with
    // " and ". It must stay the first one after "where", and its placeholder the first value in
    // the list.
    c << QStringLiteral(
        " T.PAGAR_RECEBER = 'R' and T.TIPO not in ('BC', 'CX') and T.EMPRESA > 0 and T.REVENDA > 0 and "
        "T.TITULO > 0 and ");
    // The group's customers come from a subquery rather than a join, so the titles keep one row
    // each and the sums are not multiplied.
    if (modoGrupo)
      c << QStringLiteral("T.CLIENTE in (select GC.CLIENTE from FAT_CLIENTE GC where GC.GRUPO_CLIENTE = ") << TValorCredito{QStringLiteral("Grupo"), grupo}
        << QStringLiteral(")");
    else
      c << QStringLiteral("T.CLIENTE = ") << TValorCredito{QStringLiteral("Cliente"), Cliente};
    if (!tipos.isEmpty()) c << QStringLiteral(" and T.TIPO") << tipos;
  };
  // A title counts as a vehicle sale when an invoice with its operation belongs to a contact of
  // origin 'V' for the title's own customer. The exists test counts a title once even if several
  // invoices match. notaDoCliente narrows it further to invoices issued to that same customer.
  auto veiculo = [](TConsultaCredito& c, bool notaDoCliente) {
    c << QStringLiteral(
        " and exists (select 1 from FAT_MOVIMENTO_CAPA VM inner join CAC_CONTATO VC on VC.EMPRESA = VM.EMPRESA "
        "and VC.REVENDA = VM.REVENDA and VC.CONTATO = VM.CONTATO where VM.EMPRESA = T.EMPRESA and VM.REVENDA = "
        "T.REVENDA and VM.OPERACAO = T.OPERACAO and VC.ORIGEM = 'V' and VC.CLIENTE = T.CLIENTE");
    if (notaDoCliente) c << QStringLiteral(" and VM.CLIENTE = VC.CLIENTE");
    c << QStringLiteral(")");
  };
  // The windows apply to the due date. A title due today falls in DesdeHoje and not in
  // AntesDeHoje, so those two never share a title; Entre includes both of its end dates.
  enum class TJanela { Todas, DesdeHoje, AntesDeHoje, Entre };
  // valor: the summed column; de: the FROM and joins; status: the statuses; vei: 0 any title,
  // 1 vehicle-sale titles, 2 vehicle-sale titles whose invoice is the contact's customer's.
  auto soma = [&](const QString& valor, const QString& de, const QString& status, int vei, TJanela janela,
                  const QDate& inicio = {}, const QDate& fim = {}) {
    TConsultaCredito c;
    c << QStringLiteral("select sum(") << valor << QStringLiteral(") from ") << de << QStringLiteral(" where");
    // The values follow the text: first the customer or group from escopo, then none, one or two
    // dates from the window. The status and vehicle blocks bind nothing, so they can stand between
    // these without disturbing the order.
    escopo(c);
    c << QStringLiteral(" and T.STATUS in (") << status << QStringLiteral(")");
    if (vei > 0) veiculo(c, vei == 2);
    switch (janela) {
      case TJanela::Todas:
        break;
      case TJanela::DesdeHoje:
        c << QStringLiteral(" and T.DTA_VENCIMENTO >= ") << TValorCredito{QStringLiteral("Hoje"), hoje};
        break;
      case TJanela::AntesDeHoje:
        c << QStringLiteral(" and T.DTA_VENCIMENTO < ") << TValorCredito{QStringLiteral("Hoje"), hoje};
        break;
      case TJanela::Entre:
        c << QStringLiteral(" and T.DTA_VENCIMENTO between ") << TValorCredito{QStringLiteral("Inicio"), inicio}
          << QStringLiteral(" and ") << TValorCredito{QStringLiteral("Fim"), fim};
        break;
    }
    TSQLDataSet& q = Abre(*sdsConsultaLoc1, c.Sql, c.Valores);
    // A sum over no titles is one row holding null, not an empty result; CreditoNumero turns that
    // into 0. Closing before returning frees sdsConsultaLoc1 for the next sum in the same
    // expression.
    const double r = q.IsEmpty() ? 0 : CreditoNumero(q.Fields()[0]);
    q.Close();
    return r;
  };
  const QString titulo = QStringLiteral("FIN_TITULO T");
  // Returns and payments are joined to their title because the conditions of soma are all written
  // on alias T. The status and due date tested are thus those of the title, not the date of the
  // return or payment. The join uses the full title key, so each amount meets its own title.
  const QString devolucao = QStringLiteral(
      "FIN_DEVOLUCAO D inner join FIN_TITULO T on T.EMPRESA = D.EMPRESA and T.REVENDA = D.REVENDA and T.TITULO = "
      "D.TITULO and T.DUPLICATA = D.DUPLICATA and T.CLIENTE = D.CLIENTE and T.TIPO = D.TIPO");
  const QString pagamento = QStringLiteral(
      "FIN_TITULO_PAGAMENTO P inner join FIN_TITULO T on T.EMPRESA = P.EMPRESA and T.REVENDA = P.REVENDA and "
      "T.TITULO = P.TITULO and T.DUPLICATA = P.DUPLICATA and T.TIPO = P.TIPO and T.CLIENTE = P.CLIENTE");
  const QString valTitulo = QStringLiteral("T.VAL_TITULO");
  const QString em = QStringLiteral("'EM'"), pp = QStringLiteral("'PP'"), emCd = QStringLiteral("'EM', 'CD'");

  // Gives what is still owed on partly paid titles with vehicle sales left out on both sides.
  // Titles of 1000 with 300 from vehicles, and payments of 250 with 50 on vehicles, give 700 - 200
  // = 500.
  auto restoParcial = [&](TJanela janela, const QDate& inicio = {}, const QDate& fim = {}) {
    const double parcial = soma(valTitulo, titulo, pp, 0, janela, inicio, fim) -
                           soma(valTitulo, titulo, pp, 1, janela, inicio, fim);
    const double pago = soma(QStringLiteral("P.VAL_PAGAMENTO"), pagamento, pp, 0, janela, inicio, fim) -
                        soma(QStringLiteral("P.VAL_PAGAMENTO"), pagamento, pp, 1, janela, inicio, fim);
    return parcial >= pago ? parcial - pago : parcial;
  };
  // The switch is tested first, so the unbilled-sales queries do not run when it is off. grupo is
  // 0 in customer mode, which makes the called method use Cliente instead.
  auto naoFaturado = [&]() {
    return somaNaoFaturados ? BuscaValoresNaoFaturados(Cliente, grupo, Contato, pConsideraContatoAtual) : 0.0;
  };

  // Both the monthly switch and a non-blank pParcelas are needed; otherwise the check falls back
  // to a single total over the titles from today on.
  if (mensalLigado && !pParcelas.trimmed().isEmpty()) {
    // 5. Month by month, up to the first month above the limit.
    for (const QString& linha : pParcelas.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
      // Empty lines, such as the one after a closing line break, are not instalments. The pattern
      // lists "\r\n" before the single characters so that this pair splits once instead of leaving
      // an empty line between its halves.
      if (linha.isEmpty()) continue;
      const int sep = linha.indexOf(QLatin1String("||"));
      // The text before the first "||" is the number of days from the processing date: "30||..."
      // gives 30. A line without the separator passes "||" itself to StrToInt, which is not a
      // number, so such a line does not quietly become day 0.
      const int dias = StrToInt(sep < 0 ? QStringLiteral("||") : linha.left(sep).trimmed());
      const TDateTime dia = processamento + dias;
      const QDate inicio = DateTimeToQDate(RetornaPrimeiroDia(dia));
      const QDate fim = DateTimeToQDate(RetornaUltimoDia(dia));
      // The exposure is assigned, not accumulated, so each month is held against the limit by
      // itself. The unbilled sales have no due date and enter each month in full.
      exposicao = soma(valTitulo, titulo, em, 0, TJanela::Entre, inicio, fim) + naoFaturado() -
                  soma(valTitulo, titulo, em, 2, TJanela::Entre, inicio, fim) -
                  soma(QStringLiteral("D.VAL_DEVOLUCAO"), devolucao, em, 0, TJanela::Entre, inicio, fim) +
                  restoParcial(TJanela::Entre, inicio, fim);
      acumuladoVeiculo += soma(valTitulo, titulo, emCd, 1, TJanela::Entre, inicio, hoje);
      // Leaving here keeps the offending month's figure. With a limit of 1000 and months of 800,
      // 1200 and 500, the loop stops at the second and hands 1200 to the later steps; when no
      // month exceeds the limit, the last one remains.
      if (exposicao > limite) break;
    }
  } else {
    // 6. All open titles from today on.
    exposicao = soma(valTitulo, titulo, em, 0, TJanela::DesdeHoje) + naoFaturado() -
                soma(valTitulo, titulo, em, 2, TJanela::DesdeHoje) -
                soma(QStringLiteral("D.VAL_DEVOLUCAO"), devolucao, em, 0, TJanela::Todas);
  }

  // 7. The partly paid titles of every due date.
  exposicao += restoParcial(TJanela::Todas);
  // acumuladoVeiculo collects vehicle-sale amounts apart from the exposure. It takes no part in
  // the limit test and reaches the caller only through the overdue total, in the one case handled
  // near the end.
  acumuladoVeiculo += soma(valTitulo, titulo, pp, 1, TJanela::Todas) -
                      soma(QStringLiteral("P.VAL_PAGAMENTO"), pagamento, pp, 1, TJanela::Todas);

  // 8. Overdue.
  const double vencidoVeiculo = soma(valTitulo, titulo, emCd, 1, TJanela::AntesDeHoje);
  // Vehicle sales are taken out of the overdue amount but remembered: 900 overdue, 400 of it from
  // vehicles, leaves 500 in vencido and adds 400 to acumuladoVeiculo.
  vencido = soma(valTitulo, titulo, emCd, 0, TJanela::AntesDeHoje) - vencidoVeiculo;
  acumuladoVeiculo += vencidoVeiculo;

  // 9. The own limit test, then the rules module.
  int resultado = 0;
  // Reaching the limit exactly is accepted; only an exposure above it gives 14. A flag of "0"
  // switches this test off, and the rules module then decides alone.
  if (bloqueio != QLatin1String("0") && exposicao > limite) resultado = 14;
  // A failed own limit settles the matter unless Status is 4, so the rules module is not created
  // in that case. With Status 4 it still runs, because its code 4 may replace the 14.
  if (!(resultado == 14 && Status != 4)) {
    const int codigo = VerificaCreditoClienteA(Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Status,
                                               Tipo_Servico_OS, DateTimeToStr(processamento),
                                               TdmGeralServer::BancoDados(), pParcelas);
    // With Status 4 and an own result of 14, a module code of 4 gives 4 while a code of 7 leaves
    // 14. With an own result of 0, any positive code is taken over, whatever the Status.
    if ((Status == 4 && codigo == 4) || (resultado == 0 && codigo > 0)) resultado = codigo;
  }
  // Only this combination reports the vehicle-sale amounts, by adding them to the overdue total
  // just before it is handed out.
  if (resultado == 4 && Status == 4) vencido += acumuladoVeiculo;

  // The two output totals are written at the very end, so an exception in a query leaves the
  // caller's variables as they were.
  dPfTotPrazo = exposicao;
  dPfTotVencido = vencido;
  return resultado;
}

// ============================================================================================
// Unbilled sales of a customer or group: open counter sales, open workshop orders, valid
// budgets. Every payment line and every item line is counted once (conditions on the visit,
// its orders and requests are existence tests, never joins that repeat a line), and the
// requests of every budget add up.
// ============================================================================================

double TdmGeralServer::BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual) {
  TSQLDataSet& par = Abre(*sdsConsultaLoc,
                          QStringLiteral("select * from FIN_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"),
                          {Empresa(), Revenda()});
  // The parameter row is read again here instead of being passed in. The method uses both shared
  // datasets, sdsConsultaLoc and sdsConsultaLoc1, so a caller must have closed its own queries on
  // them before calling.
  const bool temPar = !par.IsEmpty();
  auto chave = [&](const char* coluna) {
    return temPar && CreditoTexto(par.FindField(QString::fromLatin1(coluna))) == QLatin1String("S");
  };
  bool balcao = chave("SOMAR_VENDAS_BALCAO");
  const bool oficina = chave("SOMAR_VENDAS_OFICINA");
  const bool orcamentos = chave("SOMAR_VENDAS_ORCAMENTOS");
  QString todo = temPar ? CreditoTexto(par.FindField(QStringLiteral("SOMAR_TODO_ATENDIMENTO"))) : QString();
  // A missing row, column or value counts as "N". Any other text turns on item mode, in which the
  // parts and services themselves are summed instead of the payment lines.
  if (todo.isEmpty()) todo = QStringLiteral("N");
  const bool porItens = todo != QLatin1String("N");
  par.Close();

  bool integracao = false;
  if (Aplicacao && Aplicacao->Marca() == QLatin1String("FORD")) {
    TSQLDataSet& q = Abre(*sdsConsultaLoc,
                          QStringLiteral("select INTEGRA_AUTO_BUSCA from FOR_PARAMETRO where EMPRESA = :Empresa and "
                                         "REVENDA = :Revenda"),
                          {Empresa(), Revenda()});
    integracao = !q.IsEmpty() && CreditoTexto(q.Fields()[0]) == QLatin1String("S");
    q.Close();
  }
  // The order integration forces counter sales into the total even when their own switch is off;
  // pedidoCredito then filters which of them count.
  if (integracao) balcao = true;
  const QDate hoje = DateTimeToQDate(Aplicacao ? Aplicacao->DataProcessamento() : 0);

  // The visit A of the customer (or group), without the current contact when asked.
  auto visita = [&](TConsultaCredito& c) {
    // These conditions are appended inside an exists block that is already open on alias A, so the
    // caller must have introduced A and must close the parenthesis afterwards. The customer tested
    // is the one billed for the visit.
    if (pGrupo != 0)
      c << QStringLiteral(" and A.CLIENTE_FATURAMENTO in (select GC.CLIENTE from FAT_CLIENTE GC where "
                          "GC.GRUPO_CLIENTE = ") << TValorCredito{QStringLiteral("Grupo"), pGrupo}
        << QStringLiteral(")");
    else
      c << QStringLiteral(" and A.CLIENTE_FATURAMENTO = ") << TValorCredito{QStringLiteral("Cliente"), pCliente};
    // The sale being checked may already have a contact on file; leaving it out keeps its own
    // value from counting as earlier debt. With no contact number there is nothing to leave out.
    if (pcontato > 0 && !pConsideraContatoAtual)
      c << QStringLiteral(" and A.CONTATO <> ") << TValorCredito{QStringLiteral("Contato"), pcontato};
  };
  auto pedidoCredito = [&](TConsultaCredito& c) {
    // With the integration on, a visit passes if it has no linked order, or if the linked order
    // has a positive ORDER_ID and one of the two dealer-credit payment codes. Visits whose order
    // is paid in another way drop out. No values are bound, so it may follow visita freely.
    if (!integracao) return;
    c << QStringLiteral(
        " and (not exists (select 1 from CAC_CONTATO IC inner join FOR_AUTO_BUSCA_PEDIDO IP on IP.EMPRESA = "
        "IC.EMPRESA and IP.REVENDA = IC.REVENDA and IP.ORDER_ID = IC.ORDER_ID_AUTO_BUSCA where IC.EMPRESA = "
        "A.EMPRESA and IC.REVENDA = A.REVENDA and IC.CONTATO = A.CONTATO) or exists (select 1 from CAC_CONTATO IC "
        "inner join FOR_AUTO_BUSCA_PEDIDO IP on IP.EMPRESA = IC.EMPRESA and IP.REVENDA = IC.REVENDA and "
        "IP.ORDER_ID = IC.ORDER_ID_AUTO_BUSCA where IC.EMPRESA = A.EMPRESA and IC.REVENDA = A.REVENDA and "
        "IC.CONTATO = A.CONTATO and IP.ORDER_ID > 0 and IP.PAYMENT_CODE in ('DEALERCREDIT', 'DEALER_CREDIT')))");
  };
  auto valor = [&](const TConsultaCredito& c) {
    TSQLDataSet& q = Abre(*sdsConsultaLoc1, c.Sql, c.Valores);
    const double r = q.IsEmpty() ? 0 : CreditoNumero(q.Fields()[0]);
    q.Close();
    return r;
  };
  // %1 is the alias of the payment line table, replaced in both places by one arg call. Only lines
  // whose payment condition is marked as blocking credit are counted.
  const QString bloqueia = QStringLiteral(
      " and exists (select 1 from FAT_CONDICAO_PAGAMENTO CP where CP.EMPRESA = %1.EMPRESA and CP.CONDICAO = "
      "%1.CONDICAO and CP.BLOQUEIA_CREDITO = 'S')");
  // Each service type is checked against its own column of the order: an 'R' line looks at
  // SERVICO_REVISAO and ignores the other two. A null or a 9 in that column leaves the line out,
  // and so does a service type other than these three.
  const QString linhaAtiva = QStringLiteral(
      " and ((F.TIPO_SERVICO_OS = 'E' and OS.SERVICO_EXTERNO is not null and OS.SERVICO_EXTERNO <> 9) or "
      "(F.TIPO_SERVICO_OS = 'R' and OS.SERVICO_REVISAO is not null and OS.SERVICO_REVISAO <> 9) or "
      "(F.TIPO_SERVICO_OS = 'F' and OS.SITUACAO_FRANQUIA is not null and OS.SITUACAO_FRANQUIA <> 9))");
  // Payment lines of the service orders of the visits that pass condicaoVisita.
  auto pagamentosOS = [&](const QString& condicaoVisita) {
    // condicaoVisita lands inside the exists on A, so it can refer to the visit. It must not hold
    // a placeholder, because only the values added by visita are bound here.
    TConsultaCredito c;
    c << QStringLiteral(
             "select sum(F.VALOR) from OFI_FORMA_PAGAMENTO_OS F inner join OFI_ORDEM_SERVICO OS on OS.EMPRESA = "
             "F.EMPRESA and OS.REVENDA = F.REVENDA and OS.NRO_OS = F.NRO_OS where F.ORIGEM = 'P'")
      << linhaAtiva << bloqueia.arg(QStringLiteral("F"))
      << QStringLiteral(
             " and exists (select 1 from OFI_ATENDIMENTO A where A.EMPRESA = OS.EMPRESA and A.REVENDA = OS.REVENDA "
             "and A.CONTATO = OS.CONTATO and A.EMPRESA > 0 and A.REVENDA > 0 and A.CONTATO > 0 and A.ORIGEM = 'O' "
             "and A.SITUACAO in (0, 1)");
    visita(c);
    c << condicaoVisita << QStringLiteral(")");
    return valor(c);
  };
  // Item value of the requests S that pass condicaoPedido (alias A: their visit).
  auto itens = [&](const QString& condicaoPedido) {
    // Parts and services live in two tables with the same column names, so one query text serves
    // both and the results add up. Nulls count as 0: 3 units at 10 with a discount of 5 give 25,
    // and a line without a price contributes only its discount, subtracted.
    double total = 0;
    for (const QString& tabela : {QStringLiteral("OFI_PECA_SOLICITADA"), QStringLiteral("OFI_SERVICO_SOLICITADO")}) {
      TConsultaCredito c;
      c << QStringLiteral(
               "select sum(coalesce(X.VAL_UNITARIO, 0) * coalesce(X.QUANTIDADE, 0) - coalesce(X.VAL_DESCONTO, 0)) "
               "from ")
        << tabela
        << QStringLiteral(
               " X where exists (select 1 from OFI_SOLICITACAO S inner join OFI_ATENDIMENTO A on A.EMPRESA = "
               "S.EMPRESA and A.REVENDA = S.REVENDA and A.CONTATO = S.CONTATO where S.EMPRESA = X.EMPRESA and "
               "S.REVENDA = X.REVENDA and S.CONTATO = X.CONTATO and S.NRO_SOLICITACAO = X.NRO_SOLICITACAO and "
               "A.ORIGEM = 'O' and S.TIPO_SERVICO_OS in ('E', 'R')");
      visita(c);
      c << condicaoPedido << QStringLiteral(")");
      total += valor(c);
    }
    return total;
  };
  const QString temOS = QStringLiteral(
      " and exists (select 1 from OFI_ORDEM_SERVICO O2 where O2.EMPRESA = A.EMPRESA and O2.REVENDA = A.REVENDA and "
      "O2.CONTATO = A.CONTATO)");
  // The text starts without "and" so that a caller can put " and " or " and not " before it. In
  // item mode that splits the requests of visits with a service order in two: those without a
  // budget belong to the workshop part and those with one to the budget part, so having both
  // switches on does not count a request twice.
  const QString orcamentoDoPedido = QStringLiteral(
      "exists (select 1 from OFI_ORCAMENTO OR2 where OR2.EMPRESA = S.EMPRESA and OR2.REVENDA = S.REVENDA and "
      "OR2.CONTATO = S.CONTATO and OR2.NRO_ORCAMENTO = S.NRO_ORCAMENTO)");

  double total = 0;
  if (balcao) {
    TConsultaCredito c;
    if (!porItens) {
      c << QStringLiteral("select sum(F.VALOR) from OFI_FORMA_PAGAMENTO F where F.ORIGEM = 'P'")
        << bloqueia.arg(QStringLiteral("F"))
        << QStringLiteral(
               " and exists (select 1 from OFI_ATENDIMENTO A where A.EMPRESA = F.EMPRESA and A.REVENDA = F.REVENDA "
               "and A.CONTATO = F.CONTATO and A.EMPRESA > 0 and A.REVENDA > 0 and A.CONTATO > 0 and A.ORIGEM = 'P' "
               "and A.SITUACAO in (0, 1)");
    } else {
      // In item mode the amount comes from the counter parts, which reach their visit through
      // ATENDE_BALCAO, and only visits in situation 0 count; the payment-line query also accepts
      // 1.
      c << QStringLiteral(
          "select sum(B.VAL_TOTAL) from PEC_PECA_BALCAO B where exists (select 1 from OFI_ATENDIMENTO A where "
          "A.EMPRESA = B.EMPRESA and A.REVENDA = B.REVENDA and A.CONTATO = B.ATENDE_BALCAO and A.EMPRESA > 0 and "
          "A.REVENDA > 0 and A.CONTATO > 0 and A.ORIGEM = 'P' and A.SITUACAO = 0");
    }
    // Both branches leave their exists block open at the same point, so the filters and the
    // closing parenthesis can be shared.
    visita(c);
    pedidoCredito(c);
    c << QStringLiteral(")");
    total += valor(c);
  }
  if (oficina) {
    // The payment lines are chosen by the visit having a request with no budget number, whereas
    // the item query tests each request on its own.
    if (!porItens)
      total += pagamentosOS(QStringLiteral(
          " and exists (select 1 from OFI_SOLICITACAO S where S.EMPRESA = A.EMPRESA and S.REVENDA = A.REVENDA and "
          "S.CONTATO = A.CONTATO and S.NRO_ORCAMENTO is null)"));
    else
      total += itens(temOS + QStringLiteral(" and A.SITUACAO in (0, 1) and not ") + orcamentoDoPedido);
  }
  if (orcamentos) {
    // :Hoje is written here as plain text and so brings no value with it; the query using this
    // text has to append the date itself.
    const QString orcamentoValido = QStringLiteral(
        " and exists (select 1 from OFI_ORCAMENTO OV where OV.EMPRESA = A.EMPRESA and OV.REVENDA = A.REVENDA and "
        "OV.CONTATO = A.CONTATO and OV.DTA_VALIDADE >= :Hoje) and not exists (select 1 from OFI_ORDEM_SERVICO O3 "
        "where O3.EMPRESA = A.EMPRESA and O3.REVENDA = A.REVENDA and O3.CONTATO = A.CONTATO)");
    if (!porItens) {
      TConsultaCredito c;
      c << QStringLiteral("select sum(F.VALOR) from OFI_FORMA_PAGAMENTO F where F.ORIGEM = 'P'")
        << bloqueia.arg(QStringLiteral("F"))
        << QStringLiteral(
               " and exists (select 1 from OFI_ATENDIMENTO A where A.EMPRESA = F.EMPRESA and A.REVENDA = F.REVENDA "
               "and A.CONTATO = F.CONTATO and A.ORIGEM = 'O'");
      visita(c);
      c << orcamentoValido << QStringLiteral(")");
      // The date must be added after visita has run, because :Hoje stands behind the customer and
      // contact placeholders in the text. Moving this line up would bind the date to the customer.
      c.Valores << hoje;
      total += valor(c);
      // The query above covers visits without a service order; this one starts from the service
      // orders and so adds the lines of budgeted visits that already have one. The two sets do not
      // overlap.
      total += pagamentosOS(QStringLiteral(
                                " and exists (select 1 from OFI_SOLICITACAO S where S.EMPRESA = A.EMPRESA and "
                                "S.REVENDA = A.REVENDA and S.CONTATO = A.CONTATO and ") +
                            orcamentoDoPedido + QStringLiteral(")"));
    } else {
      // Requests of a budget still valid, of visits without a service order.
      double orc = 0;
      // The loop resembles itens but cannot use it: the condition here needs the bound date, and
      // itens takes its condition as text without values.
      for (const QString& tabela :
           {QStringLiteral("OFI_PECA_SOLICITADA"), QStringLiteral("OFI_SERVICO_SOLICITADO")}) {
        TConsultaCredito c;
        c << QStringLiteral(
                 "select sum(coalesce(X.VAL_UNITARIO, 0) * coalesce(X.QUANTIDADE, 0) - coalesce(X.VAL_DESCONTO, "
                 "0)) from ")
          << tabela
          << QStringLiteral(
                 " X where exists (select 1 from OFI_SOLICITACAO S inner join OFI_ATENDIMENTO A on A.EMPRESA = "
                 "S.EMPRESA and A.REVENDA = S.REVENDA and A.CONTATO = S.CONTATO where S.EMPRESA = X.EMPRESA and "
                 "S.REVENDA = X.REVENDA and S.CONTATO = X.CONTATO and S.NRO_SOLICITACAO = X.NRO_SOLICITACAO and "
                 "A.ORIGEM = 'O' and S.TIPO_SERVICO_OS in ('E', 'R')");
        visita(c);
        // The valid budget must be the one the request itself names, through NRO_ORCAMENTO. A
        // request tied to an expired budget stays out even if the same visit has another budget
        // still valid.
        c << QStringLiteral(
                 " and exists (select 1 from OFI_ORCAMENTO OV where OV.EMPRESA = S.EMPRESA and OV.REVENDA = "
                 "S.REVENDA and OV.CONTATO = S.CONTATO and OV.NRO_ORCAMENTO = S.NRO_ORCAMENTO and OV.DTA_VALIDADE "
                 ">= ")
          << TValorCredito{QStringLiteral("Hoje"), hoje}
          << QStringLiteral(
                 ") and not exists (select 1 from OFI_ORDEM_SERVICO O3 where O3.EMPRESA = A.EMPRESA and O3.REVENDA "
                 "= A.REVENDA and O3.CONTATO = A.CONTATO))");
        orc += valor(c);
      }
      total += orc;
      // Once the visit has a service order, the budget's validity date is no longer asked; it is
      // enough that the request belongs to a budget and the visit is in situation 0 or 1.
      total += itens(temOS + QStringLiteral(" and A.SITUACAO in (0, 1) and ") + orcamentoDoPedido);
    }
  }
  return total;
}
