#pragma once
// The client half of the NF-e data-module pair and the entry point of the rest of the program for
// NF-e work: it creates the server module TdmNotaFiscalEletronicaServer in process, binds its
// client datasets to the server's providers (cdsX to dspX), keeps the NF-e web-service registers
// with their change audit, forwards the server's operations under the same names, and owns the
// DANFE printing and the NF-e e-mail. One instance per process (dmNotaFiscalEletronica), created
// by the main window at start.
//
// Sources: dmNotaFiscalEletronica.cpp (frame, registers, forwards), ...Envio.cpp (transmission
// forwards), ...Danfe.cpp (DANFE printing and PDF), ...Email.cpp (NF-e e-mail).
#include <QByteArray>
#include <QString>

#include "general/functions/EmailQuarn.h"
#include "nfe/ImprimeDanfe.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TClientDataSet;
class TDataSet;
class TSQLConnection;
class TdmNotaFiscalEletronicaServer;

class TdmNotaFiscalEletronica : public TComponent {
 public:
  explicit TdmNotaFiscalEletronica(TComponent* AOwner = nullptr);
  ~TdmNotaFiscalEletronica() override;

  void DataModuleCreate(TComponent* Sender);
  TdmNotaFiscalEletronicaServer* Servidor() const { return FServidor; }
  // A client dataset of the module by name (nullptr when none).
  TClientDataSet* Cds(const QString& Nome) const;

  // ---- Register handlers ----
  void cdsWebServicesAfterInsert(TDataSet& DataSet);
  void cdsWebServicesBeforePost(TDataSet& DataSet);
  void cdsWebServicesBeforeDelete(TDataSet& DataSet);
  void cdsWebServicesAfterDelete(TDataSet& DataSet);
  void cdsConWebServiceBeforePost(TDataSet& DataSet);
  void cdsConWebServiceBeforeDelete(TDataSet& DataSet);
  void cdsConWebServiceAfterDelete(TDataSet& DataSet);
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterCancel(TDataSet& DataSet);
  void cdsPadraoAfterDelete(TDataSet& DataSet);
  void cdsNfePendenteAfterOpen(TDataSet& DataSet);

  // ---- State properties (forwarded to the server's get/set pairs) ----
  bool bPbTransmitidoSEFAZ() const;
  void SetbPbTransmitidoSEFAZ(bool v);
  bool bPbFormularioEhNFe() const;
  void SetbPbFormularioEhNFe(bool v);
  bool bPbImprimeVlrLiquidoFCX() const;
  void SetbPbImprimeVlrLiquidoFCX(bool v);
  bool bPbGeraNFSeAposCupom() const;
  void SetbPbGeraNFSeAposCupom(bool v);
  bool bPbNotaCupom() const;
  void SetbPbNotaCupom(bool v);
  int iPbNumeroNotaCupom() const;
  void SetiPbNumeroNotaCupom(int v);
  int iPbCodCFONFCupom() const;
  void SetiPbCodCFONFCupom(int v);
  QString sPbSerieNFe() const;
  void SetsPbSerieNFe(const QString& v);
  QString sPbSerieNFeContingencia() const;
  void SetsPbSerieNFeContingencia(const QString& v);
  QString sPbFormaEmissao() const;
  void SetsPbFormaEmissao(const QString& v);
  QString sPbSituacaoNFe() const;
  void SetsPbSituacaoNFe(const QString& v);
  QString sPbSerieNotaCupom() const;
  void SetsPbSerieNotaCupom(const QString& v);
  QString sPbOSSelecIVECO() const;
  void SetsPbOSSelecIVECO(const QString& v);

  // ---- Forwards ----
  void AtribuiConexao(TSQLConnection* SQLConnection);
  // With the general message callback.
  int BuscaFormularioNotas(int PEmpresa, int PRevenda, const QString& PSaidaEntrada, const QString& POrigem);
  bool ConexaoInternet(const QString& tipoComunicacao, const QString& webNfeQuarn, QString& Erro);
  bool RetornaNomeEmailCliente(int PCliente, QString& PNomeCliente, QString& PEmails, QString& PPrimeiroEmail);
  bool CancelaNFSe(QString& PDescrStatusNFE, QString& PStatusNFE, const QString& pSerieNF, const QString& pTipoTransacao,
                   int pNumeroNF, int pContador);
  // The observation's 8-bit text is taken as UTF-8.
  void GravaLogNfe(int pEmpresa, int pRevenda, int pNroNota, int pContador, int pUsuario, const QString& pTipoTransacao,
                   const QString& pSerie, const QString& pChaveNfe, const QByteArray& pObservacao);
  void GravaLogAcesso(int Empresa, int Revenda, double Requisicao, int Evento, const QString& Tipo,
                      const QString& ChaveAcesso, TDateTime Data, int Status, const QString& Motivo);
  // With the session's NF-e layout version.
  void VerificaStatusServico(const QString& PWsNfeStatusServico, int PNfeAmbiente, int PNfeCodigoUf,
                             const QString& PWsIntegracaoNfe, const QString& PCNPJ, const QString& PNfeCertificado,
                             const QString& PPathCertificado, const QString& PPasswordCertificado,
                             const QString& PNfeTipoUtilizacao, QString& vStatus, QString& vMotivo);
  // PDataHora goes as text in the session's date-time format.
  bool GeraNFeletronica(int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, int PContato,
                        const QString& PTipoTransacao, const QString& PSerie, const QString& PEntraSaida,
                        const QString& POrigem, const QString& PTipoEmissao, const QString& PMarca,
                        const QString& PTipoMarca, const QString& PBancoDados, TDateTime PDataHora,
                        int PTempo_Espera_NFe, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE,
                        int PFormulario, bool PValorLiquido, bool PImpTitulosVlrProporcional, const QString& PTipoPeca,
                        const QString& PCodigoMD5, bool PUsaQuarnTef, const QString& Pretransmissao,
                        const QString& PCnpjEmpresaDesenvolvedora, const QString& PResponsavelEmpresaDesenvolvedora,
                        const QString& PEmailEmpresaDesenvolvedora, const QString& PTelefoneEmpresaDesenvolvedora);

  // ---- Transmission (dmNotaFiscalEletronicaEnvio.cpp); the XML as its bytes ----
  bool EnviaNfe(int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, const QString& PTipoTransacao,
                const QString& PSerie, const QString& PSituacaoEnvio, QString& PStatusNFE, QString& PDescrStatusNFE,
                QString& PSituacaoNFE, QString& vEmailCliente, QString& vChaveNFe, QByteArray& vXMLNFe,
                const QString& pPagamentosTef, const QString& pPagamentosPOS, const QString& pPagamentosDigitado,
                const QString& pCnpjDes, const QString& pResDes, const QString& pEmailDes, const QString& pTelDes);
  // After a transmission: for a note that carries a vehicle and stands authorised ("A") or in
  // contingency ("C"), the server's sale notice; its file is written under the name the server
  // gives (the maker's output folder), copied from the stream in blocks of 1,024 bytes, whole or
  // not at all. A notice that cannot be written is reported through the message callback and
  // never changes the transmission's outcome. Both EnviaNfe and EnviaNfeServer run it.
  void AvisoDeVendaAposEnvio(int PEmpresa, int PRevenda, int PNroNota, const QString& PSerie,
                             const QString& PTipoTransacao, const QString& PSituacaoNFE);
  bool EnviaNfeServer(int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, const QString& PTipoTransacao,
                      const QString& PSerie, const QString& PSituacaoEnvio, const QString& PCNPJ,
                      const QString& PNfeTipoUtilizacao, const QString& PWsIntegracaoNfe, const QString& PPathSchemaNfe,
                      int PNfeAmbiente, int PNfeCodigoUf, const QString& PNfeCertificado,
                      const QString& PPathCertificado, const QString& PPasswordCertificado,
                      const QString& PWsRecepcaoDpec, const QString& PWsNferecepcao, const QString& PWsNferetrecepcao,
                      const QString& PWsNfecancelamento, const QString& PWsNfeinutilizacao,
                      const QString& PWsNfeconsultaprotocolo, const QString& PWsNfestatusservico,
                      const QString& PWsNfeevento, const QString& PWsNfeCartaCorrecao, const QString& PPathNfeEmitida,
                      QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE, QString& vEmailCliente,
                      QString& vChaveNFe, QByteArray& vXMLNFe, const QString& pPagamentosTef,
                      const QString& pPagamentosPOS, const QString& pPagamentosDigitado, const QString& pCnpjDes,
                      const QString& pResDes, const QString& pEmailDes, const QString& pTelDes);
  // The time-zone offset of the dealership (GER_REVENDA.FUSO_HORARIO, 0 when null).
  int FusoHorarioRevenda(int PEmpresa, int PRevenda);

  // ---- DANFE (dmNotaFiscalEletronicaDanfe.cpp) ----
  // Each reports the real outcome: false with UltimoErroDanfe() set (and a warning shown) when
  // the DANFE module is missing or failed; true when printed or saved, or when nothing was to be
  // printed (empty XML).
  bool ImprimeDanfe(const QString& PChave, TTipoIntegracaoNFe PTipoIntegracaoNFe, const QString& PXml,
                    const QString& PLogo, const QString& PMarcaDagua, const QString& PPdfDanfe, bool PImpVlrLiquido,
                    const QString& PRegimeEspecialST, bool PUtiliza4DecimaisPecas);
  bool ReImprimeDanfe(const QString& PChave, TTipoIntegracaoNFe PTipoIntegracaoNFe, const QString& PXml,
                      const QString& PLogo, const QString& PMarcaDagua, const QString& PPdfDanfe,
                      bool PImprimeMarcaReimpressao, const QString& PRegimeEspecialST, bool PUtiliza4DecimaisPecas,
                      bool PImpMarcaAguaCancelada, bool bPfIncluiICMSSTDestacNaDescrProd);
  // vArqPdf: the PDF's full name (empty when none was made).
  bool SalvarDanfePDF(const QString& PXml, const QString& PPdfDanfe, const QString& PLogo, const QString& PChaveNFe,
                      QString& vArqPdf);
  const QString& UltimoErroDanfe() const { return FErroDanfe; }
  // The folder of the DANFE module (empty: the program's folder); tests point it elsewhere.
  QString PastaModuloDanfe;

  // ---- NF-e e-mail (dmNotaFiscalEletronicaEmail.cpp) ----
  // PDestinatario: addresses separated by ";" or ",". True when the mail was sent, or when
  // nothing was to be sent; the e-mail log records the real outcome.
  bool EnviaEmailNFe(int PEmpresa, int PRevenda, int PNumeroNota, int PContador, const QString& PSerie,
                     const QString& PTransacao, const QString& PChaveNFe, const QString& PDestinatario,
                     bool PAlteraDestinatario, bool PEnviar, const QByteArray& PXmlEnvioEventoCarta,
                     const QString& PCartaPDF);
  bool EnviaEmailNFePDF(int PEmpresa, int PRevenda, int PNumeroNota, int PContador, const QString& PSerie,
                        const QString& PTransacao, const QString& PChaveNFe, const QString& PDestinatario,
                        const QString& PDestinatarioPdf);
  void GravaLogEnvioEmailXML(int pEmpresa, int pRevenda, int pNroNota, int pCliente, TDateTime pDataDocumento,
                             const QString& pSerie, const QString& pEmail, const QString& pOcorrencia);
  // The outcome text of the last e-mail call (as written to the e-mail log).
  const QString& UltimaOcorrenciaEmail() const { return FOcorrenciaEmail; }

  // ---- Datasets ----
  TClientDataSet* cdsWebServices = nullptr;
  TClientDataSet* cdsConWebService = nullptr;
  TClientDataSet* cdsServidorNFe = nullptr;
  TClientDataSet* cdsWebServicesServidor = nullptr;
  TClientDataSet* cdsRequisicoes = nullptr;
  TClientDataSet* cdsNFEletronicaCapa = nullptr;
  TClientDataSet* cdsNFEletronicaItem = nullptr;
  TClientDataSet* cdsNFeHist = nullptr;
  TClientDataSet* cdsAutorizaDownloadXml = nullptr;
  TClientDataSet* cdsStatusServidor = nullptr;
  TClientDataSet* cdsNfePendente = nullptr;
  TClientDataSet* cdsAux = nullptr;
  TClientDataSet* cdsAuxNFE = nullptr;
  TClientDataSet* cdsAux1NFE = nullptr;
  // The snapshot of a register taken before a delete, for the audit (owned by the module).
  TClientDataSet* cdsLcDelete = nullptr;
  // The mail message of the NF-e e-mail, cleared before each mail.
  TMensagemEmail IdMsg;
  // When set, reprints and PDF saving go to the folder of this path.
  QString CaminhoCGI;

 private:
  void CriaComponentes();
  void VinculaProviderBeforeOpen(TDataSet& DataSet);
  void AuditaWebService(TDataSet& DataSet, const QString& Tipo);
  void CopiaParaExclusao(TDataSet& DataSet);
  void AplicaExclusao(TDataSet& DataSet);
  // The DANFE object with the settings every call shares.
  void PreparaDanfe(TDanfe& Danfe) const;
  void PreparaImpressaoDanfe(TDanfe& d, const QString& PChave, TTipoIntegracaoNFe PTipoIntegracaoNFe,
                             const QString& PXml, const QString& PLogo, const QString& PMarcaDagua,
                             const QString& PPdfDanfe, const QString& PRegimeEspecialST,
                             bool PUtiliza4DecimaisPecas) const;
  bool FalhaDanfe(const QString& Acao, const QString& Erro);

  TdmNotaFiscalEletronicaServer* FServidor = nullptr;
  QString FErroDanfe;
  QString FOcorrenciaEmail;
};

// The one NF-e client module (set by its constructor when none is set).
extern TdmNotaFiscalEletronica* dmNotaFiscalEletronica;
