// The NF-e event and voiding methods of the general-functions server: forwards to nfe/EventosNFe.h
// with the application object and the shared connection.
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "nfe/EventosNFe.h"
#include "platform/data/SQLConnection.h"

namespace {

// Exposes the NF-e event, cancellation and number-voiding operations as methods of the server
// class, each passing its arguments to a free function of the same name. Results come back through
// the reference parameters and, where there is one, the bool, both handed on unchanged. The
// methods that pass the application object dereference it without a test, so it must exist before
// they are called. Three operations also receive the shared connection, which is looked up on each
// call and is null while there is no connection module.
TSQLConnection* ConexaoEventosFuncoesGerais() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

}  // namespace

// Cancels through the application settings and the shared connection. The description, protocol,
// status, XML and pDanfe are outputs, while the event type and sequence that follow them are
// inputs again, so the parameter list is not split cleanly into inputs and outputs.
bool TdmFuncoesGeraisServer::CancelaNFe(int pEmpresa, int pRevenda, const QString& pChaveAcesso,
                                        const QString& pProtocoloEmissao, const QString& pJustificativa,
                                        const QString& pWebService, const QString& pVersao, double PNrRequisicao,
                                        QString& pDescrStatusNFE, QString& pProtocoloCancel, int& pStatus,
                                        QString& pXmlCancel, int pFusoLocal, QString& pDanfe,
                                        const QString& sPfTipoEvento, int iPfSequencia) {
  // The leading :: selects the free function. Without it, the name would resolve to this member,
  // whose parameters do not begin with the application object and the connection, and the call
  // would not compile.
  return ::CancelaNFe(*Aplicacao, ConexaoEventosFuncoesGerais(), pEmpresa, pRevenda, pChaveAcesso, pProtocoloEmissao,
                      pJustificativa, pWebService, pVersao, PNrRequisicao, pDescrStatusNFE, pProtocoloCancel, pStatus,
                      pXmlCancel, pFusoLocal, pDanfe, sPfTipoEvento, iPfSequencia);
}

// Unlike the general event method, this one takes no event type, service address or CNPJ from the
// caller. The access key comes right after the sequence here, whereas the other events put the
// event type between them.
bool TdmFuncoesGeraisServer::CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso,
                                              const QString& MotivoCC, double PNrRequisicao, QString& pDescrStatus,
                                              QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                                              QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao) {
  // pXmlEvento and pXmlEnvioEvento are neighbouring outputs of the same type, so swapping them
  // would compile and hand the caller each XML under the other's name.
  return ::CartaCorrecaoNFe(*Aplicacao, pEmpresa, pRevenda, pSequencia, pChaveAcesso, MotivoCC, PNrRequisicao,
                            pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento, pFusoLocal, POrgao);
}

// The general form of an event: the caller supplies the event type, the service address and the
// CNPJ. The three event methods with pTipoEvento that follow it directly extend this same list, so
// a change to the common part has to be repeated in them.
bool TdmFuncoesGeraisServer::EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                                       const QString& pChaveAcesso, const QString& pWebService,
                                       const QString& MotivoEvento, double PNrRequisicao, QString& pDescrStatus,
                                       QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                                       QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                                       const QString& pCNPJ) {
  // No connection is passed, only the application object; the same holds for the other Evento
  // methods and for the correction letter.
  return ::EventoNFe(*Aplicacao, pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService, MotivoEvento,
                     PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento, pFusoLocal,
                     POrgao, pCNPJ);
}

// Has the parameters of EventoNFe plus sPfProtAutNFe, placed between the event reason and the
// request number. It is a string next to another string, so an argument left out or shifted may
// show up only as a type error further along the list.
bool TdmFuncoesGeraisServer::EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia,
                                                   const QString& pTipoEvento, const QString& pChaveAcesso,
                                                   const QString& pWebService, const QString& MotivoEvento,
                                                   const QString& sPfProtAutNFe, double PNrRequisicao,
                                                   QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
                                                   QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal,
                                                   const QString& POrgao, const QString& pCNPJ) {
  return ::EventoProrrogSuspICMS(*Aplicacao, pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                 MotivoEvento, sPfProtAutNFe, PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus,
                                 pXmlEvento, pXmlEnvioEvento, pFusoLocal, POrgao, pCNPJ);
}

// Adds two strings at the end of the EventoNFe list. pCNPJ and pCNPJAutorizado stand side by side
// with the same type: the first is the parameter the other events also have, the second belongs to
// this event alone, and the compiler cannot notice them being exchanged.
bool TdmFuncoesGeraisServer::EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia,
                                                   const QString& pTipoEvento, const QString& pChaveAcesso,
                                                   const QString& pWebService, const QString& MotivoEvento,
                                                   double PNrRequisicao, QString& pDescrStatus,
                                                   QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                                                   QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                                                   const QString& pCNPJ, const QString& pCNPJAutorizado,
                                                   const QString& pTpAutorizacao) {
  return ::EventoAtorInteressado(*Aplicacao, pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                 MotivoEvento, PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento,
                                 pXmlEnvioEvento, pFusoLocal, POrgao, pCNPJ, pCNPJAutorizado, pTpAutorizacao);
}

// Besides the protocol, this event takes pOrdem between the access key and the service address,
// and a tail of amounts after the CNPJ. pCRED_IBS and pCRED_CBS are separate values from
// pPCRED_IBS and pPCRED_CBS, despite names that differ by one letter.
bool TdmFuncoesGeraisServer::EventoCBSIBS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                                          const QString& pChaveAcesso, const QString& pOrdem,
                                          const QString& pWebService, const QString& MotivoEvento,
                                          const QString& sPfProtAutNFe, double PNrRequisicao, QString& pDescrStatus,
                                          QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                                          QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                                          const QString& pCNPJ, const QString& pUNIDADE, double pIBS, double pCBS,
                                          double pQUANTIDADE, double pCRED_IBS, double pCRED_CBS, TDateTime dtPfData,
                                          double pBC, double pPCRED_IBS, double pPCRED_CBS, int pCCredPres) {
  // Five doubles run together before the date and three after it. Their order must match the free
  // function exactly, because an exchange inside either group compiles without complaint and sends
  // wrong amounts.
  return ::EventoCBSIBS(*Aplicacao, pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pOrdem, pWebService,
                        MotivoEvento, sPfProtAutNFe, PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus,
                        pXmlEvento, pXmlEnvioEvento, pFusoLocal, POrgao, pCNPJ, pUNIDADE, pIBS, pCBS, pQUANTIDADE,
                        pCRED_IBS, pCRED_CBS, dtPfData, pBC, pPCRED_IBS, pPCRED_CBS, pCCredPres);
}

// Carries the payment data after the common event parameters: nine strings in a row, then the
// value and the date.
bool TdmFuncoesGeraisServer::EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                                         const QString& pChaveAcesso, const QString& pWebService,
                                         const QString& MotivoEvento, double PNrRequisicao, QString& pDescrStatus,
                                         QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                                         QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                                         const QString& pCNPJ, const QString& sPfTPAG, const QString& sPfIndPag,
                                         const QString& sPfCNPJPag, const QString& sPfUFPag,
                                         const QString& sPfCNPJIF, const QString& sPftBand, const QString& sPfcAut,
                                         const QString& sPfCNPJReceb, const QString& sPfUFReceb, double dPfValor,
                                         TDateTime dtPfDataRec) {
  // Those nine strings include three CNPJs and two state fields, told apart only by position. When
  // adding one, change this call, the member's declaration and the free function together.
  return ::EventoECONF(*Aplicacao, pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                       MotivoEvento, PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento,
                       pXmlEnvioEvento, pFusoLocal, POrgao, pCNPJ, sPfTPAG, sPfIndPag, sPfCNPJPag, sPfUFPag, sPfCNPJIF,
                       sPftBand, sPfcAut, sPfCNPJReceb, sPfUFReceb, dPfValor, dtPfDataRec);
}

// Voids a range of numbers, first and last given in that order as doubles. No company or
// dealership is passed, and pStatus is a text here, whereas the event methods return an int.
bool TdmFuncoesGeraisServer::InutilizaNFE(int pAno, int pModelo, int pSerie, const QString& pJustificativa,
                                          double pNroInicial, double pNroFinal, QString& pStatus, QString& pMotivo,
                                          QString& pProtocolo, QString& pXmlInutilizacao) {
  return ::InutilizaNFE(*Aplicacao, pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pStatus, pMotivo,
                        pProtocolo, pXmlInutilizacao);
}

// The variant in which the caller supplies the state code, environment, addresses, CNPJ and
// certificate data as arguments. InutilizaNFE has no such parameters and passes only the
// application object.
bool TdmFuncoesGeraisServer::InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString& pJustificativa,
                                                double pNroInicial, double pNroFinal, int pNfeCodigoUf,
                                                int pNfeAmbiente, const QString& pWsNfeInutilizacao,
                                                const QString& pNfeTipoUtilizacao, const QString& pWsIntegracaoNfe,
                                                const QString& pCNPJ, const QString& pNfeCertificado,
                                                const QString& pPathCertificado, const QString& pPasswordCertificado,
                                                QString& pStatus, QString& pMotivo, QString& pProtocolo,
                                                QString& pXmlInutilizacao) {
  // The application object is still passed along with the explicit settings, so it must exist for
  // this variant too. pNfeCodigoUf and pNfeAmbiente are adjacent ints and must keep this order.
  return ::InutilizaNFEServer(*Aplicacao, pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pNfeCodigoUf,
                              pNfeAmbiente, pWsNfeInutilizacao, pNfeTipoUtilizacao, pWsIntegracaoNfe, pCNPJ,
                              pNfeCertificado, pPathCertificado, pPasswordCertificado, pStatus, pMotivo, pProtocolo,
                              pXmlInutilizacao);
}

// Has neither a result nor an output parameter, so the caller gets no direct sign of whether
// addresses were found. It needs both the application object and the connection.
void TdmFuncoesGeraisServer::CarregaUrlsCancelamentoSVC(int pEmpresa, int pRevenda) {
  ::CarregaUrlsCancelamentoSVC(*Aplicacao, ConexaoEventosFuncoesGerais(), pEmpresa, pRevenda);
}

// Works from the connection alone and hands its answer back in pOrgao. As the application object
// is not touched here, this forward does not require it to exist.
void TdmFuncoesGeraisServer::BuscaOrgaoAutorizadorSV(int pEmpresa, int pRevenda, QString& pOrgao) {
  ::BuscaOrgaoAutorizadorSV(ConexaoEventosFuncoesGerais(), pEmpresa, pRevenda, pOrgao);
}

bool TdmFuncoesGeraisServer::GravaXmlEventoArquivo(const QString& pPasta, const QString& pNome, const QString& pXml,
                                                   const QString& pSufixo) {
  // Here the :: is vital: the member and the free function take the same arguments, so without it
  // the call would compile and the method would call itself endlessly. The suffix comes last,
  // after the XML content, not next to the file name.
  return ::GravaXmlEventoArquivo(pPasta, pNome, pXml, pSufixo);
}
