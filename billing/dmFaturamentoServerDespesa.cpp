// The billing server module: the values of the expense processes — what was already launched in
// the processing month for a department or a cost centre and an expense origin against its
// budget, whether a contact's payment origins carry tax retention and are posted by the
// reconciler, and the deductions of an allocation for taxes and discount.
#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

namespace {

// Closes ds, sets the statement, binds the values in the order of its parameters and opens it.
TSQLDataSet& AbreDespesaServidor(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  // Any rows a caller still needs from ds must be copied before this point, since the same
  // datasets serve several methods.
  ds.Close();
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetCommandText(sql);
  // Binding is by position; the value lists below differ from one another only because their
  // statements name the parameters in different orders.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  return ds;
}

// The first column of the first row as a number (0 for none or null); the dataset is closed again.
double SomaDespesaServidor(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  AbreDespesaServidor(ds, sql, valores);
  // A sum over no rows still returns one row, holding null, so both tests are needed to arrive at
  // 0.
  const double r = !ds.IsEmpty() && !ds.Fields()[0]->IsNull() ? ds.Fields()[0]->AsFloat() : 0.0;
  ds.Close();
  return r;
}

// Live processes: opened, sent for approval or approved.
const char kProcessoVivoDespesa[] = "P.SITUACAO in ('A', 'E', 'P')";

}  // namespace

// Gives the month's launched total, the budget and the balance for one origin, by department when
// pCentroCusto is -1 and by cost centre otherwise. The total joins two disjoint sums: processes
// without allocation by their own value, and allocation rows of the others. Process pProcesso is
// left out of both, so its own value can be compared with the balance.
void TdmFaturamentoServer::RetornaValDespesa(int pEmpresa, int pRevenda, int pDepartamento, int pOrigem,
                                             int pCentroCusto, int pProcesso, double& pValLanc, double& pValOrc,
                                             double& pValSaldo) {
  pValLanc = 0;
  pValOrc = 0;
  const TDateTime processamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  // The first and last day of the processing month; "between" includes both.
  const QDate inicio = DateTimeToQDate(RetornaPrimeiroDia(processamento));
  const QDate fim = DateTimeToQDate(RetornaUltimoDia(processamento));
  const QString vivo = QString::fromLatin1(kProcessoVivoDespesa);
  // Keeps the two sums apart: a process with allocation rows enters only through them, and without
  // this condition its value would be counted twice.
  const QString semRateio = QStringLiteral(
      " and not exists (select 1 from FAT_PROCESSO_DESPESA_RATEIO R where R.EMPRESA = P.EMPRESA and R.REVENDA = "
      "P.REVENDA and R.NRO_PROCESSO = P.NRO_PROCESSO)");
  double a = 0, b = 0;
  if (pCentroCusto == -1) {
    // Processes of the department itself, without allocation. The department must be linked to at
    // least one cost centre to be counted.
    a = SomaDespesaServidor(
        *sdsConsultaLoc,
        QStringLiteral("select sum(P.VAL_PROCESSO) from FAT_PROCESSO_DESPESA P where P.EMPRESA = :Empresa and "
                       "P.REVENDA = :Revenda and P.DTA_EMISSAO between :Inicio and :Fim and ") +
            vivo +
            QStringLiteral(" and P.DEPARTAMENTO = :Departamento and P.ORIGEM = :Origem and P.NRO_PROCESSO <> "
                           ":Processo and exists (select 1 from CTB_REL_CCUSTO_DEPTO D where D.EMPRESA = P.EMPRESA "
                           "and D.REVENDA = P.REVENDA and D.DEPARTAMENTO = P.DEPARTAMENTO)") +
            semRateio,
        {pEmpresa, pRevenda, inicio, fim, pDepartamento, pOrigem, pProcesso});
    // Allocation rows on the cost centres linked to the department. The department written on the
    // process plays no part here, so another department's process counts for the share it puts on
    // these centres. The origin is the row's, not the process's.
    b = SomaDespesaServidor(
        *sdsConsultaLoc,
        QStringLiteral("select sum(R.VAL_LANCAMENTO) from FAT_PROCESSO_DESPESA_RATEIO R inner join "
                       "FAT_PROCESSO_DESPESA P on P.EMPRESA = R.EMPRESA and P.REVENDA = R.REVENDA and "
                       "P.NRO_PROCESSO = R.NRO_PROCESSO where R.EMPRESA = :Empresa and R.REVENDA = :Revenda and "
                       "R.ORIGEM = :Origem and R.NRO_PROCESSO <> :Processo and P.DTA_EMISSAO between :Inicio and "
                       ":Fim and ") +
            vivo +
            QStringLiteral(" and R.CENTRO_CUSTO in (select D.CENTRO_CUSTO from CTB_REL_CCUSTO_DEPTO D where "
                           "D.EMPRESA = R.EMPRESA and D.REVENDA = R.REVENDA and D.DEPARTAMENTO = :Departamento)"),
        {pEmpresa, pRevenda, pOrigem, pProcesso, inicio, fim, pDepartamento});
  } else {
    // A process without allocation names no cost centre, so it is reached through the departments
    // linked to this one and counted with its whole value.
    a = SomaDespesaServidor(
        *sdsConsultaLoc,
        QStringLiteral("select sum(P.VAL_PROCESSO) from FAT_PROCESSO_DESPESA P where P.EMPRESA = :Empresa and "
                       "P.REVENDA = :Revenda and P.DTA_EMISSAO between :Inicio and :Fim and ") +
            vivo +
            QStringLiteral(" and P.ORIGEM = :Origem and P.NRO_PROCESSO <> :Processo and P.DEPARTAMENTO in (select "
                           "D.DEPARTAMENTO from CTB_REL_CCUSTO_DEPTO D where D.EMPRESA = P.EMPRESA and D.REVENDA = "
                           "P.REVENDA and D.CENTRO_CUSTO = :Centro)") +
            semRateio,
        {pEmpresa, pRevenda, inicio, fim, pOrigem, pProcesso, pCentroCusto});
    // The allocation rows name the cost centre directly, so the link table is not needed here.
    b = SomaDespesaServidor(
        *sdsConsultaLoc,
        QStringLiteral("select sum(R.VAL_LANCAMENTO) from FAT_PROCESSO_DESPESA_RATEIO R inner join "
                       "FAT_PROCESSO_DESPESA P on P.EMPRESA = R.EMPRESA and P.REVENDA = R.REVENDA and "
                       "P.NRO_PROCESSO = R.NRO_PROCESSO where R.EMPRESA = :Empresa and R.REVENDA = :Revenda and "
                       "R.ORIGEM = :Origem and R.NRO_PROCESSO <> :Processo and R.CENTRO_CUSTO = :Centro and "
                       "P.DTA_EMISSAO between :Inicio and :Fim and ") +
            vivo,
        {pEmpresa, pRevenda, pOrigem, pProcesso, pCentroCusto, inicio, fim});
  }
  pValLanc = a + b;

  // The budget: the month's rows whose cost centre and account stand for the department (or the
  // cost centre) and for the origin's expense account, directly or through its cross references.
  const QString centro =
      pCentroCusto == -1 ? QStringLiteral(
                               "E.CCUSTO in (select C.CODIGO from EIS_CENTROCUSTO C where C.EMPRESA = E.EMPRESA and "
                               "C.CODCCUSTO in (select D.CENTRO_CUSTO from CTB_REL_CCUSTO_DEPTO D where D.EMPRESA = "
                               "E.EMPRESA and D.REVENDA = E.REVENDA and D.DEPARTAMENTO = :Departamento))")
                         : QStringLiteral(
                               "E.CCUSTO in (select C.CODIGO from EIS_CENTROCUSTO C where C.EMPRESA = E.EMPRESA and "
                               "C.CODCCUSTO = :Centro)");
  // An account qualifies by either of two routes: it is the origin's CONTA_DESPESA, or it is the
  // debit or credit account of an accounting code that the origin's cross references point to.
  // Because the budget row is tested with "in", it is summed once even when both routes lead to
  // its account.
  const QString conta = QStringLiteral(
      "E.CCONTAB in (select K.CODIGO from EIS_CONTA K where exists (select 1 from FIN_ORIGEM O where O.EMPRESA = "
      "E.EMPRESA and O.REVENDA = E.REVENDA and O.ORIGEM = :Origem and O.EMPRESA = K.EMPRESA and (O.CONTA_DESPESA = "
      "K.CODCONTA or O.ORIGEM in (select F.ORIGEM from FIN_REFCRUZADA F where exists (select 1 from "
      "FAT_CODIGO_CONTABIL CC where CC.EMPRESA = F.EMPRESA and CC.REVENDA = F.REVENDA and CC.CODIGO_CONTABIL = "
      "F.CONTABIL_VALOR and (CC.CONTA_DEBITO = K.CODCONTA or CC.CONTA_CREDITO = K.CODCONTA))))))");
  // The text of centro comes before that of conta, so the department or cost centre is bound
  // before the origin. Exchanging the two texts without the values would silently bind each to the
  // other's parameter.
  pValOrc = SomaDespesaServidor(*sdsConsultaLoc,
                                QStringLiteral("select sum(E.VALOR) from EIS_PREVRESULTADO E where E.EMPRESA = "
                                               ":Empresa and E.REVENDA = :Revenda and E.ANOMES = :AnoMes and ") +
                                    centro + QStringLiteral(" and ") + conta,
                                {pEmpresa, pRevenda, ConverteDataAnoMes(processamento).toInt(),
                                 pCentroCusto == -1 ? pDepartamento : pCentroCusto, pOrigem});
  // Negative once the budget is exceeded: a budget of 1000 with 700 from processes and 500 from
  // allocations gives -200.
  pValSaldo = pValOrc - pValLanc;
}

// Works in two steps: the contact's payment conditions give the origins marked as tax, and the
// posting rules are then searched for those origins. The second answer can be true only when the
// first is.
void TdmFaturamentoServer::VerificaSeContabilizaPeloConciliador(int PEmpresa, int PRevenda, int PContato,
                                                                bool& pTemRetencaoTributos,
                                                                bool& pContabilizaPeloConciliador) {
  pTemRetencaoTributos = false;
  TSQLDataSet& o = AbreDespesaServidor(
      *sdsAuxB,
      QStringLiteral("select C.ORIGEM from OFI_FORMA_PAGAMENTO F inner join FAT_CONDICAO_PAGAMENTO C on C.EMPRESA = "
                     "F.EMPRESA and C.CONDICAO = F.CONDICAO where F.EMPRESA = :Empresa and F.REVENDA = :Revenda and "
                     "F.CONTATO = :Contato and exists (select 1 from FIN_ORIGEM O where O.EMPRESA = F.EMPRESA and "
                     "O.REVENDA = F.REVENDA and O.ORIGEM = C.ORIGEM and O.TRIBUTO = 'S')"),
      {PEmpresa, PRevenda, PContato});
  // The origins are copied to a list because the second query runs on the same dataset.
  QVariantList origens;
  for (o.First(); !o.Eof(); o.Next())
    if (!o.Fields()[0]->IsNull()) origens << o.Fields()[0]->AsInteger();
  o.Close();
  pTemRetencaoTributos = !origens.isEmpty();
  pContabilizaPeloConciliador = false;
  // Without origins the list in the next statement would be "in ()", which is not valid SQL; both
  // answers are already false.
  if (origens.isEmpty()) return;
  QStringList marcas;
  QVariantList valores{PEmpresa, PRevenda};
  // Two origins give ":Origem0, :Origem1", with their values after company and dealership, as the
  // statement names them.
  for (int i = 0; i < origens.size(); ++i) {
    marcas << QStringLiteral(":Origem%1").arg(i);
    valores << origens[i];
  }
  // A failed count counts as none.
  try {
    // One matching rule for any of the origins is enough.
    pContabilizaPeloConciliador =
        SomaDespesaServidor(*sdsAuxB,
                            QStringLiteral("select count(*) from GER_REFERENCIA_FATOS where EMPRESA = :Empresa and "
                                           "REVENDA = :Revenda and OPERACAO = 'LCTO_TITULO' and CAMPO_ORIGEM = "
                                           "'VAL_TITULO' and OPERACAO_TITULO = 'LC' and ORIGEM in (") +
                                marcas.join(QStringLiteral(", ")) + QStringLiteral(")"),
                            valores) > 0;
  } catch (const EDatabaseError&) {
    // When the query fails, SomaDespesaServidor does not reach its own close, so it is done here.
    sdsAuxB->Close();
    pContabilizaPeloConciliador = false;
  }
}

// Works out the amount in two stages: first the taxes that count, chosen by the net-value,
// reconciler and deduction flags, then their combination with the discount. The retention flag
// overrides the reconciler flag, which in turn overrides PAcumulaValoresImpostos.
double TdmFaturamentoServer::AcumularDeducoesRateioDespesa(
    int PEmpresa, int PRevenda, int /*Pcontato*/, bool PAcumulaValoresImpostos, bool pTemRetencaoTributos,
    bool PContabilizaPeloConciliador, bool PCalculaLiquido, bool PAbateISS, bool PAbatePCC, double PValorIR,
    double PValorINSSRet, double PValorISSRet, double PValorISSQN, double PValorPISST, double PValorCOFINSST,
    double PValorCSLL, double PValorDesconto) {
  // A failed read gives an empty flag (the discount is not posted separately).
  QString separado;
  try {
    TSQLDataSet& r = AbreDespesaServidor(
        *sdsAuxB,
        QStringLiteral("select INTEGRA_DESCONTO_SEPARADO from GER_REVENDA where EMPRESA = :Empresa and REVENDA = "
                       ":Revenda"),
        {PEmpresa, PRevenda});
    if (!r.IsEmpty()) separado = r.Fields()[0]->AsString().trimmed();
    r.Close();
  } catch (const EDatabaseError&) {
    sdsAuxB->Close();
    separado.clear();
  }
  // Only "S" separates the discount; a missing dealership or any other content leaves it together
  // with the value.
  const bool descontoSeparado = separado == QLatin1String("S");
  // The withheld taxes count for a net value or for the reconciler. With IR 15, INSS 10 and
  // retained ISS 5 this starts at 30, otherwise at 0.
  double impostos = PCalculaLiquido || PContabilizaPeloConciliador ? PValorIR + PValorINSSRet + PValorISSRet : 0.0;
  // For a net value, ISSQN and the PIS, COFINS and CSLL group each depend on their own flag.
  // Otherwise the group is added regardless of PAbatePCC, and ISSQN is left out. Starting from 30,
  // with ISSQN 20 and a group of 5, a net value with only PAbateISS gives 50; the reconciler
  // without net value gives 35.
  if (PCalculaLiquido) {
    if (PAbateISS) impostos += PValorISSQN;
    if (PAbatePCC) impostos += PValorPISST + PValorCOFINSST + PValorCSLL;
  } else {
    impostos += PValorPISST + PValorCOFINSST + PValorCSLL;
  }
  double r = 0;
  // With tax retention the computed taxes are ignored, and only a separately posted discount
  // remains.
  if (pTemRetencaoTributos) {
    r = descontoSeparado ? PValorDesconto : 0.0;
  } else if (PContabilizaPeloConciliador) {
    // Here a separate discount is added to the taxes: taxes of 50 and a discount of 8 give 58, or
    // 50 when it is not separate.
    r = impostos + (descontoSeparado ? PValorDesconto : 0.0);
  } else {
    r = PAcumulaValoresImpostos ? impostos : 0.0;
    // In this branch a discount that is not separate is subtracted instead: taxes of 50 and a
    // discount of 8 give 42. When the taxes are not accumulated the result is -8, so callers must
    // expect a negative amount.
    if (!descontoSeparado) r -= PValorDesconto;
  }
  return r;
}
