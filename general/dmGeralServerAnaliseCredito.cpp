// The general server module: the services around the credit check — monthly open receivables
// against the limit, the credit analysis of the maker's web API, the credit-limit send queue,
// the zero-value condition block, billing to another customer and the latest approval request.
#include <QJsonDocument>

#include "general/RequestAnaliseCreditoDeps.h"
#include "general/dmGeralServer.h"
#include "general/dmGeralServerInterno.h"

namespace {

// A null pointer and a null column both give an empty string. The trim matters because the results
// are compared with exact one-letter flags, which a padded column would otherwise miss.
QString AnaliseTexto(TField* f) { return f && !f->IsNull() ? f->AsString().trimmed() : QString(); }
// Null reads as 0, so a null credit limit is treated like a limit of zero.
double AnaliseNumero(TField* f) { return f && !f->IsNull() ? f->AsFloat() : 0; }

}  // namespace

// Builds one row per month with MES, VALOR and SALDO and returns true when there is at least one.
// A pGrupo above 0 takes the limit and the titles of the whole customer group and ignores
// pCliente. On an exception the error is logged, the result is false and pDatset keeps what the
// caller had in it, since it is filled at the very end.
bool TdmGeralServer::ValorTitulosAbertoMensal(TDataPacket& pDatset, int pCliente, int pGrupo) {
  try {
    // 1. The limit and the customers.
    double limite = 0;
    TSQLDataSet& lim =
        pGrupo > 0 ? Abre(*sdsConsultaLoc,
                          QStringLiteral("select LIMITE_CREDITO from FAT_GRUPO_CLIENTE where GRUPO_CLIENTE = :Grupo"),
                          {pGrupo})
                   : Abre(*sdsConsultaLoc, QStringLiteral("select LIMITE_CREDITO from FAT_CLIENTE where CLIENTE = :Cliente"),
                          {pCliente});
    // A customer or group without a row leaves the limit at 0, and each month's SALDO is then the
    // negative of its VALOR.
    if (!lim.IsEmpty()) limite = AnaliseNumero(lim.Fields()[0]);
    lim.Close();

    // 2. The open receivables, latest due date first, vehicle sales left out.
    const QString clientes =
        pGrupo > 0 ? QStringLiteral("T.CLIENTE in (select GC.CLIENTE from FAT_CLIENTE GC where GC.GRUPO_CLIENTE = :Grupo)")
                   : QStringLiteral("T.CLIENTE = :Cliente");
    // The open amount is the title less its payments: 1000 with payments of 300 and 200 counts as
    // 500. The coalesce keeps a title without payments at its full value, where a null sum would
    // make the whole subtraction null. Either form of the customer condition holds exactly one
    // placeholder, so a single bound value fits both. The order by is needed by the month grouping
    // below, which compares neighbouring rows.
    TSQLDataSet& q = Abre(
        *sdsConsultaLoc,
        QStringLiteral("select T.DTA_VENCIMENTO, T.VAL_TITULO - coalesce((select sum(P.VAL_PAGAMENTO) from "
                       "FIN_TITULO_PAGAMENTO P where P.EMPRESA = T.EMPRESA and P.REVENDA = T.REVENDA and P.TITULO = "
                       "T.TITULO and P.DUPLICATA = T.DUPLICATA and P.TIPO = T.TIPO and P.CLIENTE = T.CLIENTE), 0) "
                       "from FIN_TITULO T where ") +
            clientes +
            QStringLiteral(
                " and T.TIPO = 'CR' and T.STATUS in ('EM', 'PP') and not exists (select 1 from "
                "FAT_MOVIMENTO_CAPA M inner join CAC_CONTATO C on C.EMPRESA = M.EMPRESA and C.REVENDA = M.REVENDA "
                "and C.CONTATO = M.CONTATO where M.EMPRESA = T.EMPRESA and M.REVENDA = T.REVENDA and M.OPERACAO = "
                "T.OPERACAO and C.ORIGEM = 'V') order by T.DTA_VENCIMENTO desc"),
        {pGrupo > 0 ? pGrupo : pCliente});

    TClientDataSet cds;
    cds.FieldDefs().Add(QStringLiteral("MES"), ftString, 10);
    cds.FieldDefs().Add(QStringLiteral("VALOR"), ftFloat);
    cds.FieldDefs().Add(QStringLiteral("SALDO"), ftFloat);
    cds.CreateDataSet();
    // 3. The month of a due date: its year-month-day number cut to year and month.
    auto mes = [](TField* f) {
      // Titles without a due date get an empty label and form a run of their own.
      if (!f || f->IsNull()) return QString();
      // For 15/03/2024 the number is 20240315, and its first six digits, 202403, are what
      // ConverteAnoMesMesAno turns into the label.
      const QString amd = QString::number(ConverteDmaAmd(FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime())));
      return ConverteAnoMesMesAno(amd.left(6));
    };
    // 4. One row per run of titles of the same month.
    bool temLinha = false;
    // The grava lambda captures atual and soma by reference, so it writes whatever they hold at
    // the moment of the call.
    QString atual;
    double soma = 0;
    auto grava = [&]() {
      cds.Append();
      cds.FieldByName(QStringLiteral("MES"))->SetAsString(atual);
      cds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(soma);
      // The balance is the limit less this month alone, not a running total. With a limit of 1000
      // and months of 300 and 500 the rows show 700 and 500.
      cds.FieldByName(QStringLiteral("SALDO"))->SetAsFloat(ArredondaValor(-2, limite - soma));
      cds.Post();
    };
    for (q.First(); !q.Eof(); q.Next()) {
      const QString rotulo = mes(q.Fields()[0]);
      const double aberto = AnaliseNumero(q.Fields()[1]);
      // A changed label ends the run, so the finished month is written before atual and soma take
      // the new title. Without temLinha the first title would write an empty row, as its label
      // differs from the blank start value.
      if (temLinha && rotulo != atual) {
        grava();
        soma = 0;
      }
      atual = rotulo;
      soma += aberto;
      temLinha = true;
    }
    q.Close();
    // The loop writes a month when the next one begins, so the last month has to be written here.
    if (temLinha) grava();
    pDatset = cds.Data();
    return temLinha;
  } catch (const std::exception& e) {
    // The exception may have come while the shared query was open; it is closed so the next method
    // finds it free.
    sdsConsultaLoc->Close();
    qCWarning(lcGeralServer) << "ValorTitulosAbertoMensal:" << e.what();
    return false;
  }
}

// Returns true when no analysis is needed or when the reply approves the customer; sPfRetorno
// tells the two apart, being empty in the first case. A request goes out only if the check flag is
// set and the branch's ATIVO is P or H. Exceptions do not leave the method: they become false plus
// a text in sPfRetorno.
bool TdmGeralServer::ConsultarAnaliseCreditoDeps(int iPfEmpresa, int iPfRevenda, int iPfCliente,
                                                 double dPfLimiteRequisitado, QString& sPfRetorno,
                                                 bool bPfVerificarUtilizaIntegracao) {
  sPfRetorno.clear();
  try {
    QString ativo = QStringLiteral("N");
    if (bPfVerificarUtilizaIntegracao) {
      // This look-up has its own dataset and does not disturb sdsConsultaLoc. No row, or a null
      // ATIVO, ends up as N.
      TSQLDataSet integra;
      integra.SetSQLConnection(Conexao());
      integra.SetCommandText(QStringLiteral("select coalesce(ATIVO, 'N') from GER_INTEGRA_DEPS where EMPRESA = "
                                            ":Empresa and REVENDA = :Revenda"));
      integra.Params()[0].SetValue(iPfEmpresa);
      integra.Params()[1].SetValue(iPfRevenda);
      integra.Open();
      if (!integra.IsEmpty()) ativo = AnaliseTexto(integra.Fields()[0]);
      integra.Close();
    }
    if (ativo != QLatin1String("P") && ativo != QLatin1String("H")) return true;

    const TRequestAnaliseCreditoDeps pedido(iPfEmpresa, iPfRevenda, iPfCliente, dPfLimiteRequisitado);
    const QString url = (Aplicacao ? Aplicacao->APIQuarnKovo() : QString()) +
                        QStringLiteral("/IntegracaoDeps/ConsultarAnaliseCreditoDeps");
    const QString resposta = RequisicaoJSON(
        url, QStringLiteral("POST"), QString::fromUtf8(QJsonDocument(pedido.ToJson(false)).toJson(QJsonDocument::Compact)),
        false, true);
    // The reply is made ready for display: capitals, a carriage return for each bar, no quotes. A
    // reply of "ok cliente|limite 500" becomes OK CLIENTE and LIMITE 500 on two lines, and the
    // test below finds its text and returns true.
    sPfRetorno = resposta.toUpper();
    sPfRetorno.replace(QLatin1Char('|'), QLatin1Char('\r'));
    sPfRetorno.remove(QLatin1Char('"'));
    // Approval rests on this phrase alone. Any other reply gives false, with the text left in
    // sPfRetorno for the caller.
    return sPfRetorno.contains(QLatin1String("OK CLIENTE"), Qt::CaseInsensitive);
  } catch (const std::exception& e) {
    // The message is added to the text already there, so a failure before the reply gives a blank
    // followed by the message.
    sPfRetorno = sPfRetorno + QLatin1Char(' ') + QString::fromUtf8(e.what());
    return false;
  }
}

// Marks the customer's limit as waiting to be sent. Nothing is written for a customer number of 0
// or less, or unless the flag is set and the branch's UTILIZA_PLR_API is S. Unlike the two methods
// above it catches nothing, so a database error reaches the caller.
void TdmGeralServer::GravaLimiteCredito(int piEmpresa, int piRevenda, int piCliente, bool pbVerificaUtilizaIntegracao) {
  if (piCliente <= 0) return;
  QString usa = QStringLiteral("N");
  if (pbVerificaUtilizaIntegracao) {
    TSQLDataSet& q = Abre(*sdsConsultaLoc,
                          QStringLiteral("select coalesce(UTILIZA_PLR_API, 'N') from REN_PARAMETRO where EMPRESA = "
                                         ":Empresa and REVENDA = :Revenda"),
                          {piEmpresa, piRevenda});
    if (!q.IsEmpty()) usa = AnaliseTexto(q.Fields()[0]);
    q.Close();
  }
  if (usa != QLatin1String("S")) return;
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select CLIENTE from REN_LIMITE_CREDITO where CLIENTE = :Cliente"), {piCliente});
  // The answer is kept in a local because the query must be closed before the same dataset runs
  // the write.
  const bool existe = !q.IsEmpty();
  q.Close();
  // A customer already in the table is queued again by clearing DTA_ENVIO. Repeated calls thus
  // reuse the existing row instead of adding a second one.
  if (existe)
    Executa(*sdsConsultaLoc, QStringLiteral("update REN_LIMITE_CREDITO set DTA_ENVIO = null where CLIENTE = :Cliente"),
            {piCliente});
  else
    Executa(*sdsConsultaLoc, QStringLiteral("insert into REN_LIMITE_CREDITO (CLIENTE) values (:Cliente)"), {piCliente});
}

// Returns false, meaning no block, only when two things hold together: the branch's parameter is
// N, and the contact has a movement of type E and subtype D whose original operation nets to zero.
// Every other case blocks.
bool TdmGeralServer::BloqueiaCondicaoZerada(int pContato) {
  TSQLDataSet& p = Abre(*sdsConsultaLoc,
                        QStringLiteral("select BLOQUEAR_OS_ZERADA from OFI_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  // Only an explicit N counts. A missing parameter row, a null or another letter keeps the block.
  const bool naoBloqueia = !p.IsEmpty() && AnaliseTexto(p.Fields()[0]) == QLatin1String("N");
  p.Close();
  if (!naoBloqueia) return true;
  // The net value is the invoice total less the discounts over all movements of the original
  // operation: 150 with 150 of discount gives 0 and is counted. Both sums fall back to 0, so a
  // movement whose original is not found also nets to zero and is counted.
  TSQLDataSet& q = Abre(
      *sdsConsultaLoc,
      QStringLiteral(
          "select count(*) from FAT_MOVIMENTO_CAPA M inner join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = "
          "M.TIPO_TRANSACAO where M.EMPRESA = :Empresa and M.REVENDA = :Revenda and M.CONTATO = :Contato and "
          "TT.TIPO = 'E' and TT.SUBTIPO_TRANSACAO = 'D' and coalesce((select sum(O.TOT_NOTA_FISCAL) from "
          "FAT_MOVIMENTO_CAPA O where O.EMPRESA = M.EMPRESA and O.REVENDA = M.REVENDA and O.FATOPERACAO = "
          "M.FATOPERACAO_ORIGINAL), 0) - coalesce((select sum(O.VALDESCONTO) from FAT_MOVIMENTO_CAPA O where "
          "O.EMPRESA = M.EMPRESA and O.REVENDA = M.REVENDA and O.FATOPERACAO = M.FATOPERACAO_ORIGINAL), 0) = 0"),
      {Empresa(), Revenda(), pContato});
  const bool devolucaoZerada = !q.IsEmpty() && AnaliseNumero(q.Fields()[0]) > 0;
  q.Close();
  return !devolucaoZerada;
}

// Checks billing to a customer other than the contact's own. The result is 0 when nothing stands
// in the way, 1 when approval is needed but no usable request is found, and 2, 3 or 4 for the
// state of the latest request. Nro_os above 0 reads the service order's tables, otherwise the
// parts counter's. The parameters Empresa and Revenda hide the module's methods of the same names
// here.
int TdmGeralServer::ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                                             const QString& Tipo_Servico_os) {
  TSQLDataSet& c =
      Nro_os > 0
          ? Abre(*sdsConsultaLoc,
                 QStringLiteral("select CLIENTE from CAC_CONTATO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                                "CONTATO = :Contato"),
                 {Empresa, Revenda, Contato})
          : Abre(*sdsConsultaLoc,
                 QStringLiteral("select first 1 CLIENTE_ATENDIMENTO from PEC_PECA_BALCAO where EMPRESA = :Empresa and "
                                "REVENDA = :Revenda and ATENDE_BALCAO = :Contato"),
                 {Empresa, Revenda, Contato});
  // A contact that is not found counts as customer 0, so any real ClienteFat is then treated as a
  // different customer.
  const int cliente = c.IsEmpty() ? 0 : static_cast<int>(AnaliseNumero(c.Fields()[0]));
  c.Close();
  if (ClienteFat == cliente) return 0;

  // Another customer matters only if a payment condition of TIPO_PAGTO A is in use. The service
  // order query also filters by Tipo_Servico_os, which the counter query ignores.
  TSQLDataSet& a =
      Nro_os > 0
          ? Abre(*sdsConsultaLoc,
                 QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO_OS F inner join FAT_CONDICAO_PAGAMENTO C on "
                                "C.EMPRESA = F.EMPRESA and C.CONDICAO = F.CONDICAO where F.EMPRESA = :Empresa and "
                                "F.REVENDA = :Revenda and F.NRO_OS = :NroOS and F.TIPO_SERVICO_OS = :Tipo and "
                                "C.TIPO_PAGTO = 'A'"),
                 {Empresa, Revenda, Nro_os, Tipo_Servico_os})
          : Abre(*sdsConsultaLoc,
                 QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO F inner join FAT_CONDICAO_PAGAMENTO C on "
                                "C.EMPRESA = F.EMPRESA and C.CONDICAO = F.CONDICAO where F.EMPRESA = :Empresa and "
                                "F.REVENDA = :Revenda and F.CONTATO = :Contato and C.TIPO_PAGTO = 'A'"),
                 {Empresa, Revenda, Contato});
  const bool adiantamento = !a.IsEmpty() && AnaliseNumero(a.Fields()[0]) > 0;
  a.Close();
  if (!adiantamento) return 0;
  int aprovacao = 0;
  // The -1 and 0 switch off the condition and value filters. Each result is the state plus one: an
  // undecided request, state 1, gives 2, and no request, state 0, gives 1. The request's number is
  // not passed on.
  switch (BuscaSituacaoAprovacao(Empresa, Revenda, Contato, 368, aprovacao, -1, 0)) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 4;
    default:
      return 1;
  }
}

// Finds the latest request of the contact for one function and returns 0 for none or an unknown
// decision, 1 for undecided, 2 for N or C, and 3 for S or B. ValidaClienteFaturamento builds its
// own codes on these, so the numbers must stay in step.
int TdmGeralServer::BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao,
                                           int Condicao, double Valor_aprovacao) {
  Aprovacao = 0;
  QString sql = QStringLiteral(
      "select A.APROVACAO, A.APROVADO from GER_APROVACAO A where A.EMPRESA = :Empresa and A.REVENDA = :Revenda and "
      "A.CONTATO = :Contato and A.FUNCAO = :Funcao");
  QVariantList valores{Empresa, Revenda, Contato, Funcao};
  // Condition 0 is a real filter and only a negative number turns it off, while a value of 0 means
  // no value filter. Each value is appended together with its placeholder, which keeps the list in
  // the order of the SQL.
  if (Condicao >= 0) {
    sql += QStringLiteral(" and A.CONDICAO = :Condicao");
    valores << Condicao;
  }
  if (Valor_aprovacao > 0) {
    sql += QStringLiteral(" and A.VAL_SOLICITADO = :Valor");
    valores << Valor_aprovacao;
  }
  // The highest number is taken without regard to the value. If request 5 asked for 100 and
  // request 7 for 200, a search for 100 finds nothing and gives 0, because the latest request is
  // 7.
  sql += QStringLiteral(
      " and A.APROVACAO = (select max(B.APROVACAO) from GER_APROVACAO B where B.EMPRESA = A.EMPRESA and B.REVENDA = "
      "A.REVENDA and B.CONTATO = A.CONTATO and B.FUNCAO = A.FUNCAO");
  if (Condicao >= 0) sql += QStringLiteral(" and B.CONDICAO = A.CONDICAO");
  sql += QLatin1Char(')');
  TSQLDataSet& q = Abre(*sdsConsultaLoc, sql, valores);
  int estado = 0;
  if (!q.IsEmpty()) {
    const QString aprovado = q.Fields()[1]->IsNull() ? QString() : q.Fields()[1]->AsString().trimmed();
    const int numero = static_cast<int>(AnaliseNumero(q.Fields()[0]));
    // Null means not decided yet and differs from a blank or unknown letter, which leaves the
    // state at 0.
    if (q.Fields()[1]->IsNull()) {
      estado = 1;
    } else if (aprovado == QLatin1String("N") || aprovado == QLatin1String("C")) {
      estado = 2;
    } else if (aprovado == QLatin1String("S") || aprovado == QLatin1String("B")) {
      estado = 3;
    }
    // Aprovacao stays 0 unless the state was recognised, so a caller never gets a number along
    // with state 0.
    if (estado > 0) Aprovacao = numero;
  }
  q.Close();
  return estado;
}
