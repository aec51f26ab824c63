// The NF-e event requests of the general-functions client: the dealership's time-zone offset and
// the receiving authority added to the server's event methods.
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

namespace {

// Completes each NF-e event request with what its caller does not supply, then makes one FServidor
// call and returns its bool, while status, protocol and XML come back through the caller's
// reference parameters. EventoNFe and EventoAtorInteressado get the authority from
// OrgaoEventoNFeRevenda, which reads it with the one-value query helper below. The other methods
// rely on RetornaFusoHorarioRevenda and, mostly, RetornaOrgaoEventoNFe; EventoCBSIBS sends a fixed
// authority and CancelaNFe sends none. The lookups depend on two shared globals, dmConexao for the
// connection and Aplicacao for the environment and state.
QString PrimeiroValorEventosCliente(const QString& Sql, const QList<std::pair<const char*, QVariant>>& Valores) {
  TSQLDataSet d;
  d.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  d.SetNoMetadata(true);
  d.SetCommandText(Sql);
  // Each name has to match a :NAME marker in Sql, which is why the command text is set before the
  // values.
  for (const auto& [nome, valor] : Valores) d.ParamByName(QLatin1String(nome)).SetValue(valor);
  d.Open();
  // Eof is tested first, so the field is touched only when a row exists. No row, a null and a
  // blank value all end as empty text, and callers cannot tell them apart.
  const QString r = d.Eof() || d.Fields()[0]->IsNull() ? QString() : d.Fields()[0]->AsString().trimmed();
  d.Close();
  return r;
}

// Compares the whole code exactly: "210210" gives true, while "110111" or a code with a stray
// space gives false and so selects the ordinary event authority.
bool ManifestacaoEventoCliente(const QString& Tipo) {
  return Tipo == u"210200" || Tipo == u"210210" || Tipo == u"210220" || Tipo == u"210240";
}

}  // namespace

// Returns the authority code as trimmed text, trying the web service table first and the state
// table second. The result is still empty when neither source has a value, so callers must not
// assume a code was found.
QString TdmFuncoesGerais::OrgaoEventoNFeRevenda(int pEmpresa, int pRevenda, bool pManifestacao) {
  // Only environment 1 with Aplicacao present counts as production; any other value, or no
  // Aplicacao, selects the HOM_ columns.
  const bool producao = Aplicacao && Aplicacao->NfeAmbiente() == 1;
  // A column name cannot be a bound parameter, so it is placed into the SQL text. Keep it one of
  // these literals and never build it from input.
  const QString coluna = pManifestacao ? (producao ? QStringLiteral("W.PRO_ORGAO_MANDEST") : QStringLiteral("W.HOM_ORGAO_MANDEST"))
                                       : (producao ? QStringLiteral("W.PRO_ORGAO_EVENTO") : QStringLiteral("W.HOM_ORGAO_EVENTO"));
  // The inner join yields no row when the dealership is not found or when its NFE_UF_NORMAL has no
  // matching WS_UF; both cases lead to the fallback below, as does an empty column.
  QString orgao = PrimeiroValorEventosCliente(
      QStringLiteral("SELECT %1 FROM GER_REVENDA R INNER JOIN GER_NFE_WEBSERVICE W ON W.WS_UF = R.NFE_UF_NORMAL "
                     "WHERE R.EMPRESA = :EMPRESA AND R.REVENDA = :REVENDA")
          .arg(coluna),
      {{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}});
  // This second lookup is keyed by the state that Aplicacao reports, not by pEmpresa and pRevenda.
  if (orgao.isEmpty())
    orgao = PrimeiroValorEventosCliente(
        QStringLiteral("SELECT ORGAO_RECEPCAO_EVENTO_NFE FROM GER_ESTADO WHERE UF = :UF"),
        {{"UF", Aplicacao ? Aplicacao->UFRevenda() : QString()}});
  return orgao;
}

bool TdmFuncoesGerais::EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                                 const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                                 double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
                                 QString& pXmlEvento, QString& pXmlEnvioEvento, const QString& pCNPJ) {
  // Empty text and text that is not a whole number both convert to 0, so a missing row ends the
  // same way as a null offset.
  int fuso = PrimeiroValorEventosCliente(QStringLiteral("SELECT COALESCE(FUSO_HORARIO, 0) FROM GER_REVENDA WHERE "
                                                        "EMPRESA = :EMPRESA AND REVENDA = :REVENDA"),
                                         {{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}})
                 .toInt();
  // Zero stands for "not configured" here: a stored -4 is sent as it is, while a stored 0 is
  // handed to LeFusoHorarioWindows.
  if (fuso == 0) LeFusoHorarioWindows(fuso);
  // The event type picks the column. In production, "210210" reads W.PRO_ORGAO_MANDEST and
  // "110111" reads W.PRO_ORGAO_EVENTO; in any other environment the matching HOM_ column is read.
  const QString orgao = OrgaoEventoNFeRevenda(pEmpresa, pRevenda, ManifestacaoEventoCliente(pTipoEvento));
  return FServidor->EventoNFe(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService, MotivoEvento,
                              PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento,
                              fuso, orgao, pCNPJ);
}

// Differs from EventoNFe in that a pFusoLocal of 0 gets no replacement, so the caller must already
// have settled the offset.
bool TdmFuncoesGerais::EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                                             const QString& pChaveAcesso, const QString& pWebService,
                                             const QString& MotivoEvento, double PNrRequisicao, QString& pDescrStatus,
                                             QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                                             QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                                             const QString& pCNPJ, const QString& pCNPJAutorizado,
                                             const QString& pTpAutorizacao) {
  // The authority is looked up afresh below with the manifestation flag fixed to true, so the
  // _MANDEST column is read whatever pTipoEvento holds, and a value given in POrgao has no effect.
  Q_UNUSED(POrgao);
  // The caller's offset goes on as it came (the form knows the dealership it works for).
  return FServidor->EventoAtorInteressado(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                          MotivoEvento, PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus,
                                          pXmlEvento, pXmlEnvioEvento, pFusoLocal,
                                          OrgaoEventoNFeRevenda(pEmpresa, pRevenda, true), pCNPJ, pCNPJAutorizado,
                                          pTpAutorizacao);
}

bool TdmFuncoesGerais::CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso,
                                        const QString& MotivoCC, double PNrRequisicao, QString& pDescrStatus,
                                        QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                                        QString& pXmlEnvioEvento) {
  // RetornaFusoHorarioRevenda takes no arguments, so the offset does not follow pEmpresa and
  // pRevenda as it does in EventoNFe; only the authority lookup receives them. This request
  // carries no event type or web service.
  return FServidor->CartaCorrecaoNFe(pEmpresa, pRevenda, pSequencia, pChaveAcesso, MotivoCC, PNrRequisicao,
                                     pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento,
                                     RetornaFusoHorarioRevenda(), RetornaOrgaoEventoNFe(pEmpresa, pRevenda));
}

bool TdmFuncoesGerais::EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                                             const QString& pChaveAcesso, const QString& pWebService,
                                             const QString& MotivoEvento, const QString& sPfProtAutNFe,
                                             double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento,
                                             int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                                             const QString& pCNPJ) {
  // The authorisation protocol sPfProtAutNFe goes right after the reason text; both are strings,
  // so the compiler would not notice an exchange.
  return FServidor->EventoProrrogSuspICMS(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                          MotivoEvento, sPfProtAutNFe, PNrRequisicao, pDescrStatus, pProtocoloEvento,
                                          pStatus, pXmlEvento, pXmlEnvioEvento, RetornaFusoHorarioRevenda(),
                                          RetornaOrgaoEventoNFe(pEmpresa, pRevenda), pCNPJ);
}

bool TdmFuncoesGerais::CancelaNFe(int pEmpresa, int pRevenda, const QString& pChaveAcesso,
                                  const QString& pProtocoloEmissao, const QString& pJustificativa,
                                  const QString& pWebService, const QString& pVersao, double PNrRequisicao,
                                  QString& pDescrStatusNFE, QString& pProtocoloCancel, int& pStatus,
                                  QString& pXmlCancel, QString& pDanfe, const QString& sPfTipoEvento,
                                  int iPfSequencia) {
  // The offset stands between pXmlCancel and pDanfe, not after all the outputs as in the other
  // event calls, and no authority is passed.
  return FServidor->CancelaNFe(pEmpresa, pRevenda, pChaveAcesso, pProtocoloEmissao, pJustificativa, pWebService,
                               pVersao, PNrRequisicao, pDescrStatusNFE, pProtocoloCancel, pStatus, pXmlCancel,
                               RetornaFusoHorarioRevenda(), pDanfe, sPfTipoEvento, iPfSequencia);
}

bool TdmFuncoesGerais::EventoCBSIBS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                                    const QString& pChaveAcesso, const QString& pOrdem, const QString& pWebService,
                                    const QString& sPfMotivoEvento, const QString& sPfProtAutNFe,
                                    double PNrRequisicao, QString& pDescrStatus, QString& pProtEnvioEvento,
                                    int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                                    const QString& pCNPJ, const QString& pUNIDADE, double pIBS, double pCBS,
                                    double pQUANTIDADE, double pCRED_IBS, double pCRED_CBS, TDateTime dtPfData,
                                    double pBC, double pPCRED_IBS, double pPCRED_CBS, int pCCredPres) {
  // The authority is the constant "91" for every dealership and environment, so the lookup tables
  // play no part. The amounts that follow pUNIDADE are mostly doubles in a row, which makes their
  // order the only thing that keeps, for example, pIBS apart from pCBS.
  return FServidor->EventoCBSIBS(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pOrdem, pWebService,
                                 sPfMotivoEvento, sPfProtAutNFe, PNrRequisicao, pDescrStatus, pProtEnvioEvento,
                                 pStatus, pXmlEvento, pXmlEnvioEvento, RetornaFusoHorarioRevenda(),
                                 QStringLiteral("91"), pCNPJ, pUNIDADE, pIBS, pCBS, pQUANTIDADE, pCRED_IBS, pCRED_CBS,
                                 dtPfData, pBC, pPCRED_IBS, pPCRED_CBS, pCCredPres);
}

bool TdmFuncoesGerais::EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                                   const QString& pChaveAcesso, const QString& pWebService,
                                   const QString& sPfMotivoEvento, double PNrRequisicao, QString& pDescrStatus,
                                   QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                                   QString& pXmlEnvioEvento, const QString& pCNPJ, const QString& sPfTPAG,
                                   const QString& sPfIndPag, const QString& sPfCNPJPag, const QString& sPfUFPag,
                                   const QString& sPfCNPJIF, const QString& sPftBand, const QString& sPfcAut,
                                   const QString& sPfCNPJReceb, const QString& sPfUFReceb, double dPfValor,
                                   TDateTime dtPfDataRec) {
  // Offset and authority go between pXmlEnvioEvento and pCNPJ. The payment fields after them are
  // nearly all strings, among them two CNPJ and UF pairs, payer's before receiver's, so new
  // arguments must be placed with care on both sides of the call.
  return FServidor->EventoECONF(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                sPfMotivoEvento, PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento,
                                pXmlEnvioEvento, RetornaFusoHorarioRevenda(), RetornaOrgaoEventoNFe(pEmpresa, pRevenda),
                                pCNPJ, sPfTPAG, sPfIndPag, sPfCNPJPag, sPfUFPag, sPfCNPJIF, sPftBand, sPfcAut,
                                sPfCNPJReceb, sPfUFReceb, dPfValor, dtPfDataRec);
}
