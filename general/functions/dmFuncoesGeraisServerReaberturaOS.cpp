// The general-functions server's check after a workshop invoice was cancelled: whether the service
// order it closed must be reopened, and what the caller needs to reopen it.
#include "core/Aplicacao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The service flag of OFI_ORDEM_SERVICO an OS kind selects on (the first letter test that holds),
// empty when the kind selects on none.
QString CondicaoTipoServicoOS(const QString& tipoOS, const QString& marca) {
  // The order of the tests matters, because a kind may hold several letters: "RI" selects on
  // SERVICO_REVISAO and never reaches the test for I. The match is case-sensitive and finds the
  // letter at any position.
  if (tipoOS.contains(QLatin1Char('E'))) return QStringLiteral(" and SERVICO_EXTERNO = 9");
  if (tipoOS.contains(QLatin1Char('G'))) return QStringLiteral(" and SERVICO_GARANTIA = 9");
  if (tipoOS.contains(QLatin1Char('R'))) return QStringLiteral(" and SERVICO_REVISAO = 9");
  if (tipoOS.contains(QLatin1Char('I'))) return QStringLiteral(" and SERVICO_INTERNO = 9");
  if (marca == QLatin1String("SCA") && tipoOS.contains(QLatin1Char('C')))
    return QStringLiteral(" and SERVICO_PMS_SCANIA = 9");
  // With nothing appended, the caller's query accepts any service order of the contact.
  return {};
}

}  // namespace

// Asks up to four questions in turn through the shared sdsAux: the invoice header, a matching
// service order, service invoices of the same contact and kind, and the status of the newest one.
// Each result is closed before the next command text is set. The outputs are cleared first, so a
// false answer leaves them empty. A true answer with contact 0 and empty kinds comes from the
// branch without service invoices.
bool TdmFuncoesGeraisServer::DeveReabrirOS(int iPfFatOperacaoOri, QString& sPfTipoOS, QString& sPfTipoNFOS,
                                           int& iPfContatoOS, QString& sPfSolicitacoesOs) {
  sPfTipoOS.clear();
  sPfTipoNFOS.clear();
  iPfContatoOS = 0;
  sPfSolicitacoesOs.clear();
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  // Decides whether SOLICITACOES_OS is part of the select list. The later read of that field must
  // depend on the same flag, since the column is otherwise not in the result.
  const bool porSolicitacao = dmGeralServer && dmGeralServer->EncerrarOSPorSolicitacaoScania();

  TSQLDataSet& q = *sdsAux;
  q.Close();
  q.SetCommandText(QStringLiteral("select CONTATO, TIPO_OS, TIPO_NF_OS%1 from FAT_MOVIMENTO_CAPA where EMPRESA = "
                                  ":Empresa and REVENDA = :Revenda and FATOPERACAO = :FatOperacao and STATUS = 'F'")
                       .arg(porSolicitacao ? QStringLiteral(", SOLICITACOES_OS") : QString()));
  q.ParamByName(QStringLiteral("Empresa")).SetValue(empresa);
  q.ParamByName(QStringLiteral("Revenda")).SetValue(revenda);
  q.ParamByName(QStringLiteral("FatOperacao")).SetValue(iPfFatOperacaoOri);
  q.Open();
  // Only a header with status F counts; when the operation has none, there is nothing to reopen.
  if (q.IsEmpty()) {
    q.Close();
    return false;
  }
  // The values are copied to locals because the same dataset runs the following queries and this
  // row is gone after Close.
  const int contato = q.FieldByName(QStringLiteral("CONTATO"))->AsInteger();
  const QString tipoOS = q.FieldByName(QStringLiteral("TIPO_OS"))->AsString().trimmed();
  const QString tipoNFOS = q.FieldByName(QStringLiteral("TIPO_NF_OS"))->AsString().trimmed();
  const QString solicitacoes =
      porSolicitacao ? q.FieldByName(QStringLiteral("SOLICITACOES_OS"))->AsString() : QString();
  q.Close();

  q.SetCommandText(QStringLiteral("select distinct CONTATO from OFI_ORDEM_SERVICO where EMPRESA = :Empresa and "
                                  "REVENDA = :Revenda and CONTATO = :Contato") +
                   CondicaoTipoServicoOS(tipoOS, marca));
  q.ParamByName(QStringLiteral("Empresa")).SetValue(empresa);
  q.ParamByName(QStringLiteral("Revenda")).SetValue(revenda);
  q.ParamByName(QStringLiteral("Contato")).SetValue(contato);
  q.Open();
  const bool temOS = !q.IsEmpty();
  q.Close();
  // An empty kind ends here, before it could serve as the TIPO_OS filter of the next two queries.
  if (!temOS || tipoOS.isEmpty()) return false;

  // Earlier service invoices of the contact and OS kind.
  q.SetCommandText(QStringLiteral(
      "select max(FMS.NUMERO_NOTA_FISCAL), FMS.TIPO_TRANSACAO, FMS.SERIE_NOTA_FISCAL, FMC.DTA_ENTRADA_SAIDA "
      "from FAT_MOVIMENTO_SERVICO FMS inner join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FMS.EMPRESA and "
      "FMC.REVENDA = FMS.REVENDA and FMC.NUMERO_NOTA_FISCAL = FMS.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = "
      "FMS.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FMS.TIPO_TRANSACAO and FMC.CONTADOR = FMS.CONTADOR "
      "where FMS.EMPRESA = :Empresa and FMS.REVENDA = :Revenda and FMC.CONTATO = :Contato and FMC.TIPO_OS = :TipoOS "
      "group by FMS.TIPO_TRANSACAO, FMS.SERIE_NOTA_FISCAL, FMC.DTA_ENTRADA_SAIDA"));
  q.ParamByName(QStringLiteral("Empresa")).SetValue(empresa);
  q.ParamByName(QStringLiteral("Revenda")).SetValue(revenda);
  q.ParamByName(QStringLiteral("Contato")).SetValue(contato);
  q.ParamByName(QStringLiteral("TipoOS")).SetValue(tipoOS);
  q.Open();
  // The emptiness test relies on the "group by": an aggregate without it returns one row even when
  // nothing matches, and temNotas would then be true every time.
  const bool temNotas = !q.IsEmpty();
  q.Close();
  if (!temNotas) {
    // No service invoice of that kind yet: reopen, with only the requests known.
    sPfSolicitacoesOs = solicitacoes;
    return true;
  }

  // The latest invoice of the contact and OS kind decides: reopen only when it is cancelled.
  q.SetCommandText(QStringLiteral(
      "select FMS.NUMERO_NOTA_FISCAL, FMS.TIPO_TRANSACAO, FMS.SERIE_NOTA_FISCAL, FMC.DTA_ENTRADA_SAIDA, FMC.STATUS "
      "from FAT_MOVIMENTO_SERVICO FMS left join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FMS.EMPRESA and "
      "FMC.REVENDA = FMS.REVENDA and FMC.NUMERO_NOTA_FISCAL = FMS.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = "
      "FMS.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FMS.TIPO_TRANSACAO and FMC.CONTADOR = FMS.CONTADOR and "
      "FMC.DTA_PROCESSAMENTO = (select max(U.DTA_PROCESSAMENTO) from FAT_MOVIMENTO_CAPA U where U.EMPRESA = "
      "FMC.EMPRESA and U.REVENDA = FMC.REVENDA and U.CONTATO = FMC.CONTATO and U.TIPO_OS = FMC.TIPO_OS) "
      "where FMS.EMPRESA = :Empresa and FMS.REVENDA = :Revenda and FMC.CONTATO = :Contato and FMC.TIPO_OS = :TipoOS"));
  q.ParamByName(QStringLiteral("Empresa")).SetValue(empresa);
  q.ParamByName(QStringLiteral("Revenda")).SetValue(revenda);
  q.ParamByName(QStringLiteral("Contato")).SetValue(contato);
  q.ParamByName(QStringLiteral("TipoOS")).SetValue(tipoOS);
  q.Open();
  // The subselect leaves only headers with the newest processing date of the contact and kind.
  // With one invoice processed on the 3rd and cancelled, and another on the 10th with status F,
  // only the second remains and the answer is false. No row at all also counts as not cancelled.
  // The status is trimmed because a fixed-width column can come back padded with blanks.
  const bool cancelada = !q.IsEmpty() && q.FieldByName(QStringLiteral("STATUS"))->AsString().trimmed() == "C";
  q.Close();
  if (!cancelada) return false;
  // The outputs are filled only once the decision is final, so no earlier return can hand back
  // half of them.
  sPfTipoOS = tipoOS;
  sPfTipoNFOS = tipoNFOS;
  iPfContatoOS = contato;
  sPfSolicitacoesOs = solicitacoes;
  return true;
}
