// Forwards of the general-functions client to the server's invoice totals, fiscal indicators and
// feature flags.
#include "general/functions/dmFuncoesGerais.h"
#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/dmGeralCallback.h"

// Passes invoice totals, fiscal indicators, feature flags and SMS requests on to FServidor and
// returns its answers unchanged. The totals call sends the data packet of the header dataset
// rather than the dataset itself, and nothing is written back to the dataset here. Three of the
// feature flags also have a form without arguments, which takes company and branch from the global
// Aplicacao and then calls the form with arguments. FServidor must be set before any of these
// calls.
void TdmFuncoesGerais::TotalizaNF(const TClientDataSet& cdsCapa) { FServidor->TotalizaNF(cdsCapa.Data()); }

void TdmFuncoesGerais::RetornaIndicadorPresencaConsumidorFinal(int PEmpresa, int PRevenda, int PContato,
                                                               const QString& POrigem, int& PIndicadorPresenca,
                                                               bool& PConsumidorFinal) {
  // Both answers come back through the last two references, since the method itself returns
  // nothing.
  FServidor->RetornaIndicadorPresencaConsumidorFinal(PEmpresa, PRevenda, PContato, POrigem, PIndicadorPresenca,
                                                     PConsumidorFinal);
}

int TdmFuncoesGerais::RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP) {
  return FServidor->RetornaIndTotCFOP(pEmpresa, pRevenda, pCFOP);
}

QString TdmFuncoesGerais::RetornaUFCliente(int Empresa, int Revenda, int Cliente) {
  return FServidor->RetornaUFCliente(Empresa, Revenda, Cliente);
}

bool TdmFuncoesGerais::UtilizaDataLake(int PEmpresa) { return FServidor->UtilizaDataLake(PEmpresa); }
bool TdmFuncoesGerais::UtilizaTrelvix(int pEmpresa, int pRevenda) { return FServidor->UtilizaTrelvix(pEmpresa, pRevenda); }
bool TdmFuncoesGerais::UtilizaPagarme(int pEmpresa, int pRevenda) { return FServidor->UtilizaPagarme(pEmpresa, pRevenda); }
bool TdmFuncoesGerais::UtilizaWebVeiculos(int pEmpresa, int pRevenda) {
  return FServidor->UtilizaWebVeiculos(pEmpresa, pRevenda);
}
bool TdmFuncoesGerais::UtilizaPagarme() {
  // Without an Aplicacao object the question is asked for company 0 and branch 0 instead of
  // failing; with company 3 and branch 2 in session it becomes UtilizaPagarme(3, 2).
  return UtilizaPagarme(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0);
}

bool TdmFuncoesGerais::UtilizaTrelvix() {
  // Same fallback to 0 and 0 as above; the two-argument overload does the server call, so both
  // forms give the same answer for the same pair.
  return UtilizaTrelvix(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0);
}

bool TdmFuncoesGerais::UtilizaWebVeiculos() {
  // Company and branch are read at each call, so a change of session branch takes effect at once.
  return UtilizaWebVeiculos(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0);
}

bool TdmFuncoesGerais::UsaPrecoMarkUp(int pEmpresa, int pRevenda) { return FServidor->UsaPrecoMarkUp(pEmpresa, pRevenda); }
bool TdmFuncoesGerais::UsaSMS(int iPfEmpresa, int iPfRevenda) { return FServidor->UsaSMS(iPfEmpresa, iPfRevenda); }
void TdmFuncoesGerais::BuscaMediaImpostos(int pEmpresa, int pRevenda, int PitemEstoque, TDateTime pDtaInicio,
                                          TDateTime pDtaFim, const QString& pPastaLog) {
  // The log folder goes on as given; it is neither checked nor created here.
  FServidor->BuscaMediaImpostos(pEmpresa, pRevenda, PitemEstoque, pDtaInicio, pDtaFim, pPastaLog);
}
bool TdmFuncoesGerais::SMSCliente(int iPfCliente, int& iPfCodPais, int& iPfDDD, int& iPfCelular) {
  // Country code, area code and mobile number come back through the three references, in the order
  // in which GeraContatoSMS takes them.
  return FServidor->SMSCliente(iPfCliente, iPfCodPais, iPfDDD, iPfCelular);
}
bool TdmFuncoesGerais::SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString& sPfTipoSMS,
                                      const QString& sPfTipoOS) {
  return FServidor->SMSConfigurado(iPfEmpresa, iPfRevenda, sPfTipoSMS, sPfTipoOS);
}
bool TdmFuncoesGerais::GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, int iPfCelular,
                                      const QString& sPfTipoSMS, const QString& sPfTextoTAG, bool bPfPerguntar,
                                      const QString& sPfTipoOS, int iPfNroOS, int iPfNroContato,
                                      int iPfEmpresaProposta, int iPfRevendaProposta, int iPfPropostaProposta,
                                      int iPfTipoRevisaoServico, const QString& iPfChassi,
                                      const QString& iPfCampanhaRecall) {
  // The callback is inserted right after bPfPerguntar, so later arguments stand one place further
  // on than in this signature. The chassis and recall campaign are strings despite their i prefix.
  return FServidor->GeraContatoSMS(iPfCliente, iPfCodPais, iPfDDD, iPfCelular, sPfTipoSMS, sPfTextoTAG, bPfPerguntar,
                                   CallbackRelatorioErro(), sPfTipoOS, iPfNroOS, iPfNroContato, iPfEmpresaProposta,
                                   iPfRevendaProposta, iPfPropostaProposta, iPfTipoRevisaoServico, iPfChassi,
                                   iPfCampanhaRecall);
}
