// The billing client module's lookups: a customer's row, the service fiscal code of a sale, the
// customer's agreements (forwarded), the operation selection text, the service-request check of
// a sale and the fields of the NF-e download authorizations.
#include "billing/dmFaturamento.h"
#include "billing/dmFaturamentoServer.h"

#include "core/Aplicacao.h"
#include "core/SQLDataSetQuarn.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Closes the command dataset however the lookup ends.
struct TFechaConsultaFaturamento {
  // Borrowed, not owned: the destructor closes the dataset but does not free it, so the shared
  // sdsAux can serve the next lookup.
  TSQLDataSetQuarn* ds;
  ~TFechaConsultaFaturamento() {
    if (ds) ds->Close();
  }
};

}  // namespace

// Leaves cdsDadosCliente open on the customer found, so the caller can read the row after a true
// result. False means the query ran and gave no row; a missing dataset raises instead.
bool TdmFaturamento::BuscaCliente(int PCliente) {
  TClientDataSet* cds = Cds(QStringLiteral("cdsDadosCliente"));
  if (!cds) throw EDatabaseError(QStringLiteral("cdsDadosCliente não encontrado."));
  // Closed before the parameter changes, because opening a dataset that is already open would not
  // run the query again and the former customer's row would stay.
  cds->Close();
  TParam* p = cds->Params().FindParam(QStringLiteral("Cliente"));
  // The parameter is created when the dataset lacks it; later calls then find it and only replace
  // its value.
  if (!p) p = &cds->Params().CreateParam(ftInteger, QStringLiteral("Cliente"));
  p->SetAsInteger(PCliente);
  cds->Open();
  return !cds->IsEmpty();
}

// Runs three reads in turn on sdsAux: the dealership's city and state, the customer's delivery
// city and state, then the fiscal code that these and the transaction type select. The result is
// empty when no reference row matches.
QString TdmFaturamento::BuscaCFPS(int PCliente, double PTotalServicos, double /*PTotalMercadorias*/,
                                  const QString& PTipoTransacao) {
  // The 0.001 margin keeps rounding residue in a floating-point total from counting as a service:
  // 0.0004 gives "S", while 0.01 gives "C".
  const QString comServicos = PTotalServicos - 0.001 > 0 ? QStringLiteral("C") : QStringLiteral("S");
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  // The first two reads stand outside the try block below, so an error there leaves the method;
  // this guard still closes sdsAux. On the normal path it runs after the returned text has been
  // built from the open row.
  TFechaConsultaFaturamento fecha{sdsAux};
  QString cidadeRevenda, ufRevenda;
  sdsAux->Close();
  sdsAux->SetCommandText(
      QStringLiteral("select CIDADE, UF from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"));
  sdsAux->Params().Clear();
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Empresa")).SetAsInteger(empresa);
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Revenda")).SetAsInteger(revenda);
  sdsAux->Open();
  if (!sdsAux->IsEmpty()) {
    cidadeRevenda = sdsAux->FieldByName(QStringLiteral("CIDADE"))->AsString();
    ufRevenda = sdsAux->FieldByName(QStringLiteral("UF"))->AsString();
  }
  sdsAux->Close();
  sdsAux->SetCommandText(
      QStringLiteral("select UF_ENTREGA, MUNICIPIO_ENTREGA from FAT_CLIENTE where CLIENTE = :Cliente"));
  sdsAux->Params().Clear();
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Cliente")).SetAsInteger(PCliente);
  sdsAux->Open();
  QString uf, cidade;
  if (!sdsAux->IsEmpty()) {
    uf = sdsAux->FieldByName(QStringLiteral("UF_ENTREGA"))->AsString();
    cidade = sdsAux->FieldByName(QStringLiteral("MUNICIPIO_ENTREGA"))->AsString();
  }
  sdsAux->Close();
  // A blank delivery state or city takes the dealership's value, each on its own. A customer
  // without a row or delivery address is therefore treated as local: with the dealership in
  // "CURITIBA", a blank city becomes "CURITIBA" and the next test gives "D".
  if (uf.trimmed().isEmpty()) uf = ufRevenda;
  if (cidade.trimmed().isEmpty()) cidade = cidadeRevenda;
  // The comparison is exact, including case and spaces, since trimming above serves only the blank
  // test. "CURITIBA" against "Curitiba" gives "F".
  const QString dentroFora = cidade == cidadeRevenda ? QStringLiteral("D") : QStringLiteral("F");

  // A failed read counts as none.
  try {
    sdsAux->SetCommandText(
        QStringLiteral("select first 1 CFPS from FAT_REF_CFPS where EMPRESA = :Empresa and REVENDA = :Revenda and "
                       "TIPO_TRANSACAO = :Tipo and UF = :UF and DENTRO_FORA_MUNICIPIO = :DentroFora and "
                       "COM_SEM_SERVICOS = :ComSem and SERVICO = :Servico"));
    sdsAux->Params().Clear();
    sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Empresa")).SetAsInteger(empresa);
    sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Revenda")).SetAsInteger(revenda);
    sdsAux->Params().CreateParam(ftString, QStringLiteral("Tipo")).SetAsString(PTipoTransacao);
    sdsAux->Params().CreateParam(ftString, QStringLiteral("UF")).SetAsString(uf);
    sdsAux->Params().CreateParam(ftString, QStringLiteral("DentroFora")).SetAsString(dentroFora);
    sdsAux->Params().CreateParam(ftString, QStringLiteral("ComSem")).SetAsString(comServicos);
    sdsAux->Params().CreateParam(ftString, QStringLiteral("Servico")).SetAsString(PTipoTransacao);
    sdsAux->Open();
    // No match and a failed read both return an empty string, so the caller cannot tell them
    // apart.
    return sdsAux->IsEmpty() ? QString() : sdsAux->Fields()[0]->AsString();
  } catch (const std::exception&) {
    return QString();
  }
}

QString TdmFaturamento::BuscaConvenio(int pEmpresa, int pRevenda, int pCliente, const QString& pTipo) {
  return FServidor->BuscaConvenio(pEmpresa, pRevenda, pCliente, pTipo);
}

// Only builds the text; running it and binding its parameters is left to the caller. The condition
// is appended after both arg calls, so a percent sign inside it is not taken for a placeholder. It
// lands between the where clause and the order by, so it may add filters but not an ordering of
// its own; an empty one also yields a valid statement. The tables are inner joined, so a fiscal
// code row lacking any of its related rows drops out, and a null INATIVO_CONSULTAS counts as 'N'.
QString TdmFaturamento::GetSelectTransacao(int iLcEmpresa, int iLcRevenda, const QString& sLcCondicao) {
  // The company and dealership are written as integers; sLcCondicao is the caller's own fragment
  // (it begins with "and"), whose user values the caller binds.
  return QStringLiteral(
             "select CF.CODIGO_TRIBUTACAO_ORI, TT.UTILIZA_VEICULOS, TT.UTILIZA_VEICULOS_NOVOS, "
             "TT.UTILIZA_VEICULOS_USADOS, TT.UTILIZA_DESCLIVRE, CF.PCT_MARGEM_LUCRO_CFOP, CF.TIPO_TRANSACAO, CF.UF, "
             "CF.CATEGORIA, CF.CODIGO_TRIBUTACAO, CF.CODFISCAL_OPERACAO, CF.SITUACAO, CT.OPERACAO_FISCAL, "
             "ST.DES_SITUACAO, CO.DES_CODFISCAL_OPERACAO, CO.ALIQUOTA_ICMS, CO.ICMS_RETIDO, CO.ICMS_RETIDO_SUBST, "
             "CO.SOMA_ICMS_RETIDO, CO.ARREDONDA_ICMS, CO.PAGA_COMISSAO, TT.DES_TIPO_TRANSACAO, TT.TIPO, "
             "TT.SUBTIPO_TRANSACAO, TT.VALORIZACAO, ES.NOME, TT.ARMAZENAGEM, CO.IMP_ICMSRET_ESPACO_FISCO "
             "from FAT_REF_CODIGO_FISCAL CF, GER_CODIGO_TRIBUTACAO CT, FAT_CODFISCAL_OPERACAO CO, "
             "FAT_TIPO_TRANSACAO TT, FAT_CATEGORIA_CLIENTE CC, VEI_SITUACAO ST, GER_ESTADO ES "
             "where CO.EMPRESA = CF.EMPRESA and CO.REVENDA = CF.REVENDA and CO.CODFISCAL_OPERACAO = "
             "CF.CODFISCAL_OPERACAO and TT.TIPO_TRANSACAO = CF.TIPO_TRANSACAO and CC.CATEGORIA = CF.CATEGORIA and "
             "ST.EMPRESA = CF.EMPRESA and ST.SITUACAO = CF.SITUACAO and ES.UF = CF.UF and CT.EMPRESA = CF.EMPRESA "
             "and CF.CODIGO_TRIBUTACAO_ORI = CT.CODIGO_TRIBUTACAO and CF.EMPRESA = %1 and CF.REVENDA = %2 and "
             "coalesce(TT.INATIVO_CONSULTAS, 'N') = 'N' ")
             .arg(iLcEmpresa)
             .arg(iLcRevenda) +
         sLcCondicao + QStringLiteral(" order by CO.DES_CODFISCAL_OPERACAO, CF.CODFISCAL_OPERACAO");
}

// Passes when the customer does not demand a service request or when the contact already has one.
// False comes only together with a message in pErro; database errors are raised, not reported
// through it.
bool TdmFaturamento::ValidaSolicitacaoServico(int pEmpresa, int pRevenda, int pContato, int pCliente, QString& pErro) {
  // Cleared first so that a message from an earlier call does not survive a successful check.
  pErro.clear();
  TFechaConsultaFaturamento fecha{sdsAux};
  sdsAux->Close();
  sdsAux->SetCommandText(QStringLiteral("select INF_SOLICITACAO_SERVICO from FAT_CLIENTE where CLIENTE = :Cliente"));
  sdsAux->Params().Clear();
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Cliente")).SetAsInteger(pCliente);
  sdsAux->Open();
  // Only an exact "S" makes the request mandatory; a customer without a row passes.
  const bool exige = !sdsAux->IsEmpty() && sdsAux->Fields()[0]->AsString() == QLatin1String("S");
  sdsAux->Close();
  if (!exige) return true;
  sdsAux->SetCommandText(
      QStringLiteral("select max(SOLICITACAO_SERVICO) from FAT_DADO_ADICIONAL where EMPRESA = :Empresa and REVENDA = "
                     ":Revenda and CONTATO = :Contato"));
  sdsAux->Params().Clear();
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Empresa")).SetAsInteger(pEmpresa);
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Revenda")).SetAsInteger(pRevenda);
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Contato")).SetAsInteger(pContato);
  sdsAux->Open();
  // An aggregate without group by returns one row even when nothing matches, with a null in it.
  // The emptiness test alone would therefore accept a contact with no request, and the text has to
  // be checked too.
  const bool informada = !sdsAux->IsEmpty() && !sdsAux->Fields()[0]->AsString().trimmed().isEmpty();
  sdsAux->Close();
  if (informada) return true;
  pErro = QStringLiteral(
      "Informe a Solicitação de Serviço pelo botão < Inf. Adicionais>, para enviar ao frente de caixa.");
  return false;
}

// Both the dataset and the general module are checked before any field is touched, so a failure
// here leaves the field list as it was.
void TdmFaturamento::PreparaCampos() {
  TClientDataSet* cds = Cds(QStringLiteral("cdsAutorizaDownloadNfe"));
  if (!cds) throw EDatabaseError(QStringLiteral("cdsAutorizaDownloadNfe não encontrado."));
  if (!dmGeral) throw EDatabaseError(QStringLiteral("O módulo geral não foi criado."));
  dmGeral->PreparaCamposSds(QStringLiteral("SELECT * FROM GER_NFE_AUTXML WHERE CLIENTE = -1"), *cds, false);
  // The width of 40 goes with the cut to 40 characters in cdsAutorizaDownloadNfeCalcFields, which
  // fills NOME; change both together.
  dmGeral->IncluiCampoStringCalculado(*cds, QStringLiteral("NOME"), QStringLiteral("NOME"), 40);
}
