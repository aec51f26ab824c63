// Forwards of the general-functions client to the server's CRM services: providences, the
// pending-SMS list, the sales visit planning and the working-day search.
#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"

// Passes CRM requests on to the server object FServidor and returns its answers, with no rules
// applied on this side. Dates cross as text: DateTimeToStr writes them on the way out and
// StrToDateTime reads the one that comes back in ProximoDiaUtil. Methods whose server call takes
// an error callback add CallbackRelatorioErro() themselves, so callers don't supply it. FServidor
// must be set before these methods are called. SetSQLsdsEnviaSMS is the one that also changes
// client state, as it prepares cdsEnviaSMS for a new opening.
bool TdmFuncoesGerais::GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente,
                                             int iPfUsuario, int iPfFormaContato, TDateTime tPfDtaProvidencia,
                                             const QString& sPfTexto) {
  return FServidor->GravaProvidenciaEmail(iPfEmpresa, iPfRevenda, iPfContato, iPfCliente, iPfUsuario,
                                          iPfFormaContato, DateTimeToStr(tPfDtaProvidencia), sPfTexto,
                                          CallbackRelatorioErro());
}

// Same path as the e-mail version, but it carries the phone number in three integer parts, and the
// type of SMS after the text. The run of neighbouring integers must keep its order, since the
// compiler accepts two of them swapped.
bool TdmFuncoesGerais::GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente,
                                           int iPfCodPais, int iPfDDD, int iPfCelular, int iPfFormaContato,
                                           TDateTime tPfDtaProvidencia, const QString& sPfTexto,
                                           const QString& sPfTipoSMS) {
  return FServidor->GravaProvidenciaSMS(iPfEmpresa, iPfRevenda, iPfContato, iPfCliente, iPfCodPais, iPfDDD,
                                        iPfCelular, iPfFormaContato, DateTimeToStr(tPfDtaProvidencia), sPfTexto,
                                        sPfTipoSMS, CallbackRelatorioErro());
}

// Has the server set its query first, then brings the client dataset's parameters into line with
// it. The dataset is left closed, so the caller fills the parameters and opens it.
void TdmFuncoesGerais::SetSQLsdsEnviaSMS() {
  FServidor->SetSQLsdsEnviaSMS();
  cdsEnviaSMS->Close();
  TParams& p = cdsEnviaSMS->Params();
  // The old parameters go first; otherwise each call would add four more to the list.
  p.Clear();
  // The company and branch pair is there twice, in this order, as four separate integer inputs.
  // They get no value here, so all four have to be filled before opening.
  for (const char* nome : {"EMPRESA", "REVENDA", "EMPRESA", "REVENDA"})
    p.AddParam(TParam(QString::fromLatin1(nome), ftInteger, ptInput));
}

// Fleet size and purchase propensity are plain inputs here; ObtemTamanhoFrota and
// ObtemPropensaoCompra return integers that a caller can pass on.
int TdmFuncoesGerais::ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamTamanhoFrota,
                                                int iLcParamPropensaoCompra, const QString& sPfRegiao) {
  return FServidor->ObtemQtdDiasProximaVisita(iLcParamEmpresa, iLcParamRevenda, iLcParamTamanhoFrota,
                                              iLcParamPropensaoCompra, sPfRegiao);
}
int TdmFuncoesGerais::ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato, int iLcFrota) {
  return FServidor->ObtemTamanhoFrota(iLcParamEmpresa, iLcParamRevenda, iLcParamContato, iLcFrota);
}
int TdmFuncoesGerais::ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return FServidor->ObtemPropensaoCompra(iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}
bool TdmFuncoesGerais::ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return FServidor->ExisteInteresse(iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}
bool TdmFuncoesGerais::ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return FServidor->ExisteProvidencia(iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}
// The server takes the callback third, between the user and the flags, so the argument order
// differs from this signature. The three flags are all bool, and a swap among them would compile
// without complaint.
bool TdmFuncoesGerais::AjustaVisitas(TDateTime dLcParamDataReferencia, int iLcParamUsuarioVisita,
                                     bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente,
                                     bool bLcParamNovoDia, int iLcParamTamanhoSalto, int iLcParamContadorSalto) {
  return FServidor->AjustaVisitas(DateTimeToStr(dLcParamDataReferencia), iLcParamUsuarioVisita,
                                  CallbackRelatorioErro(), bLcParamConsiderarSabado,
                                  bLcParamConsiderarMeioExpediente, bLcParamNovoDia, iLcParamTamanhoSalto,
                                  iLcParamContadorSalto);
}
bool TdmFuncoesGerais::DiaMeioExpediente(TDateTime dLcParamDataReferencia) {
  return FServidor->DiaMeioExpediente(DateTimeToStr(dLcParamDataReferencia));
}
// Both directions go through text: the reference date is written by DateTimeToStr and the answer
// is parsed by StrToDateTime. The server therefore has to read and return the format these two
// functions share, or the date is misread.
TDateTime TdmFuncoesGerais::ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias,
                                           TDateTime dLcParamDataReferencia, bool bLcParamConsiderarSabado,
                                           bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos) {
  return StrToDateTime(FServidor->ProximoDiaUtil(iLcEmpresa, iLcRevenda, iLcQtdDias,
                                                 DateTimeToStr(dLcParamDataReferencia), bLcParamConsiderarSabado,
                                                 bLcParamConsiderarMeioExpediente, bLcDiasCorridos));
}
bool TdmFuncoesGerais::VerificaContatos(int PMes, int PAno, int PUsuario, const QString& PSistematica) {
  return FServidor->VerificaContatos(PMes, PAno, PUsuario, PSistematica);
}
// The connection is chosen by the caller and handed on, unlike in the other forwards above. The
// callback goes in after the mileage, ahead of pGeral, so the server's argument order isn't the
// one seen here. Nothing is returned, which leaves the callback as the visible way to report an
// error.
void TdmFuncoesGerais::CalculaPeriodicos(TSQLConnection* Conexao, const QString& pChassi, int pKM_Atual, bool pGeral,
                                         const QString& pMarca, const QString& pFamilia, const QString& pModelo,
                                         const QString& pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                                         bool pAtualizarDataRealizados) {
  FServidor->CalculaPeriodicos(Conexao, pChassi, pKM_Atual, CallbackRelatorioErro(), pGeral, pMarca, pFamilia, pModelo,
                               pCodigoTabelaPeriodico, pRecalcularRealizados, pAtualizarDataRealizados);
}
// Also works on the caller's connection; here the callback comes last.
void TdmFuncoesGerais::AtualizaTipoRevisaoContatos(TSQLConnection* Conexao, const QString& pCodigoTabelaPeriodico) {
  FServidor->AtualizaTipoRevisaoContatos(Conexao, pCodigoTabelaPeriodico, CallbackRelatorioErro());
}
void TdmFuncoesGerais::PesquisaContatosFordFacil() { FServidor->PesquisaContatosFordFacil(); }
