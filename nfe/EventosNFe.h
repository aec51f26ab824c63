#pragma once
// The fiscal events of an authorised NF-e, NFC-e or CF-e (cancellation, correction letter,
// manifestation and the other event kinds) and the voiding of a range of unused numbers, over
// the service objects of NfeKovoServer.h and the dealership's settings loaded into the
// application object (CarregaParamNfeRevenda). The general-functions server publishes them under
// the same names (dmFuncoesGeraisServerEventos.cpp); the automatic cancellation of the NF-e
// server module calls CancelaNFe directly.
//
// Each call creates its service object and frees it. The event methods answer True when the
// service call ran (the authority answered); the outputs carry its answer, the status as an
// integer (99 when it is not a number). Nothing here writes to the database. The reply XML is
// kept as a file in the issued notes' folder when the authority accepted the event; the file
// name comes from the access key, which must be 44 digits (else no file is written): the
// cancellation's "<key>-can.xml", the correction letter's "<key><seq>-cce.xml" and every other
// event's "<key><type><seq>-eve.xml" (type the six-digit event code, seq two digits), so that no
// reply overwrites another event's, the EPEC reply "<key>01-eve.xml" of the transmission among
// them.

#include <QString>

#include "platform/rtl/SysUtils.h"

class TAplicacao;
class TSQLConnection;

// Writes Xml (its UTF-8 bytes, as received) to Pasta/Nome-Sufixo.xml, creating the folder when
// missing; a failure to write is ignored. Nome must be 44 digits, optionally followed by a
// two-digit sequence or by a six-digit event code and a two-digit sequence; any other name writes
// nothing. True when the file was written.
bool GravaXmlEventoArquivo(const QString& Pasta, const QString& Nome, const QString& Xml, const QString& Sufixo);

// The cancellation and event addresses of the dealership's contingency state (production or
// homologation by the application's environment) into WsNfeCancelamento and WsNfeEvento.
void CarregaUrlsCancelamentoSVC(TAplicacao& Aplicacao, TSQLConnection* Conexao, int pEmpresa, int pRevenda);
// "90" when the dealership's normal state is authorised by the SVC ("SV"), else empty.
void BuscaOrgaoAutorizadorSV(TSQLConnection* Conexao, int pEmpresa, int pRevenda, QString& pOrgao);

// pStatus as an integer; 99 when it is not a number.
int StatusEventoNFe(const QString& Status);

bool CancelaNFe(TAplicacao& Aplicacao, TSQLConnection* Conexao, int pEmpresa, int pRevenda,
                const QString& pChaveAcesso, const QString& pProtocoloEmissao, const QString& pJustificativa,
                const QString& pWebService, const QString& pVersao, double PNrRequisicao, QString& pDescrStatusNFE,
                QString& pProtocoloCancel, int& pStatus, QString& pXmlCancel, int pFusoLocal, QString& pDanfe,
                const QString& sPfTipoEvento, int iPfSequencia);

bool CartaCorrecaoNFe(TAplicacao& Aplicacao, int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso,
                      const QString& MotivoCC, double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento,
                      int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal,
                      const QString& POrgao);

bool EventoNFe(TAplicacao& Aplicacao, int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
               const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
               double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
               QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
               const QString& pCNPJ);

bool EventoProrrogSuspICMS(TAplicacao& Aplicacao, int pEmpresa, int pRevenda, int pSequencia,
                           const QString& pTipoEvento, const QString& pChaveAcesso, const QString& pWebService,
                           const QString& MotivoEvento, const QString& sPfProtAutNFe, double PNrRequisicao,
                           QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                           QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao, const QString& pCNPJ);

bool EventoAtorInteressado(TAplicacao& Aplicacao, int pEmpresa, int pRevenda, int pSequencia,
                           const QString& pTipoEvento, const QString& pChaveAcesso, const QString& pWebService,
                           const QString& MotivoEvento, double PNrRequisicao, QString& pDescrStatus,
                           QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                           int pFusoLocal, const QString& POrgao, const QString& pCNPJ,
                           const QString& pCNPJAutorizado, const QString& pTpAutorizacao);

bool EventoCBSIBS(TAplicacao& Aplicacao, int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                  const QString& pChaveAcesso, const QString& pOrdem, const QString& pWebService,
                  const QString& MotivoEvento, const QString& sPfProtAutNFe, double PNrRequisicao,
                  QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                  QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao, const QString& pCNPJ,
                  const QString& pUNIDADE, double pIBS, double pCBS, double pQUANTIDADE, double pCRED_IBS,
                  double pCRED_CBS, TDateTime dtPfData, double pBC, double pPCRED_IBS, double pPCRED_CBS,
                  int pCCredPres);

bool EventoECONF(TAplicacao& Aplicacao, int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                 const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                 double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
                 QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                 const QString& pCNPJ, const QString& sPfTPAG, const QString& sPfIndPag, const QString& sPfCNPJPag,
                 const QString& sPfUFPag, const QString& sPfCNPJIF, const QString& sPftBand, const QString& sPfcAut,
                 const QString& sPfCNPJReceb, const QString& sPfUFReceb, double dPfValor, TDateTime dtPfDataRec);

// The voiding of numbers pNroInicial..pNroFinal; the outputs are filled whatever the outcome.
bool InutilizaNFE(TAplicacao& Aplicacao, int pAno, int pModelo, int pSerie, const QString& pJustificativa,
                  double pNroInicial, double pNroFinal, QString& pStatus, QString& pMotivo, QString& pProtocolo,
                  QString& pXmlInutilizacao);
// The same with the state, environment, address, integration and certificate given; the layout
// version, UsaNFCe and the middleware address still come from the application object.
bool InutilizaNFEServer(TAplicacao& Aplicacao, int pAno, int pModelo, int pSerie, const QString& pJustificativa,
                        double pNroInicial, double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente,
                        const QString& pWsNfeInutilizacao, const QString& pNfeTipoUtilizacao,
                        const QString& pWsIntegracaoNfe, const QString& pCNPJ, const QString& pNfeCertificado,
                        const QString& pPathCertificado, const QString& pPasswordCertificado, QString& pStatus,
                        QString& pMotivo, QString& pProtocolo, QString& pXmlInutilizacao);
