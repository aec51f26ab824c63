#pragma once
// The server half of the NF-e data-module pair: the SQL datasets and providers of the NF-e
// tables, the state that carries the current note's coupon and form data between calls, and the
// NF-e server operations (form and series lookup, history and access logs, the service-status
// check, generation through the NF-e database library libQuarnKovoNfeDb, transmission and its
// recording, the DANFE as Base64, the customer's e-mail lookup). One instance per process
// (dmNotaFiscalEletronicaServer), created and owned by the client module TdmNotaFiscalEletronica.
// Never shows a window: messages for the user go through cbPfMensagem as kind + "#$#" + text.
//
// The source is split by family: dmNotaFiscalEletronicaServer.cpp (frame, datasets, state, logs,
// lookups), dmNotaFiscalEletronicaServerGeracao.cpp (generation), ...ServerEnvio.cpp
// (transmission and recording), ...ServerDanfe.cpp (DANFE as Base64), ...ServerEmail.cpp
// (customer addresses).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/rtl/Component.h"

class QBuffer;
class TClientDataSet;
class TDataSet;
class TDataSetProvider;
class TDBXCallback;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;

// The request state of one transmission call (the note it addresses and what the steps learn).
struct TRequisicaoEnvioNfe {
  int Empresa = 0;
  int Revenda = 0;
  int Requisicao = 0;  // sent as the batch number
  int NroNota = 0;
  QString Serie;
  QString TipoTransacao;
  QString ChaveNfe;
  QString ChaveDpec;
  QByteArray XmlNfe;
  QByteArray XmlDpec;
  QByteArray XmlRetorno;  // the processed reply
  QString NroRecibo;
  QString Protocolo;
  QString Danfe;
  QString UrlDanfe;
  QString NumeroCfeSat;
  QString SerieCfeSat;
  QString RetornoSat;
  int Cliente = -1;
  int Contato = -1;
  bool StatusServico = false;
  bool Middleware = false;
  int Fuso = 0;
  int EsperaRetorno = 0;  // ms before the receipt query
};

class TdmNotaFiscalEletronicaServer : public TComponent {
 public:
  // Creates the datasets and providers and runs DataModuleCreate.
  explicit TdmNotaFiscalEletronicaServer(TComponent* AOwner = nullptr);
  ~TdmNotaFiscalEletronicaServer() override;

  // ---- Frame ----
  void DataModuleCreate(TComponent* Sender);
  void DataModuleDestroy(TComponent* Sender);
  // The module's copy of the standard dataset-open rule.
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  // Every field written but not used to locate the row.
  void sdsPadraoAfterOpen(TDataSet& DataSet);
  void sdsConWebServiceAfterOpen(TDataSet& DataSet);
  void sdsAutorizaDownloadXmlAfterOpen(TDataSet& DataSet);
  void sdsRequisicoesAfterOpen(TDataSet& DataSet);
  // Every SQL dataset of the module gets the connection (metadata reading off); FSQLConnection
  // := SQLConnection. Generation and transmission run on it (and in the transaction open there).
  void AtribuiConexao(TSQLConnection* SQLConnection);
  TSQLConnection* SQLConnection() const { return FSQLConnection; }
  // Empty operations: they change nothing.
  void MontaServNfeOld(bool pbPvVerificaCriado, const QString& psPbServidorNfe, QString& psLcServidores);
  void CriadmServer();
  int ShowModalQuarn();

  // ---- State properties (plain read and write) ----
  bool getbPbTransmitidoSEFAZ() const { return FbPbTransmitidoSEFAZ; }
  void setbPbTransmitidoSEFAZ(bool v) { FbPbTransmitidoSEFAZ = v; }
  bool getbPbFormularioEhNFe() const { return FbPbFormularioEhNFe; }
  void setbPbFormularioEhNFe(bool v) { FbPbFormularioEhNFe = v; }
  bool getbPbImprimeVlrLiquidoFCX() const { return FbPbImprimeVlrLiquidoFCX; }
  void setbPbImprimeVlrLiquidoFCX(bool v) { FbPbImprimeVlrLiquidoFCX = v; }
  bool getbPbGeraNFSeAposCupom() const { return FbPbGeraNFSeAposCupom; }
  void setbPbGeraNFSeAposCupom(bool v) { FbPbGeraNFSeAposCupom = v; }
  bool getbPbNotaCupom() const { return FbPbNotaCupom; }
  void setbPbNotaCupom(bool v) { FbPbNotaCupom = v; }
  int getiPbNumeroNotaCupom() const { return FiPbNumeroNotaCupom; }
  void setiPbNumeroNotaCupom(int v) { FiPbNumeroNotaCupom = v; }
  int getiPbCodCFONFCupom() const { return FiPbCodCFONFCupom; }
  void setiPbCodCFONFCupom(int v) { FiPbCodCFONFCupom = v; }
  QString getsPbSerieNFe() const { return FsPbSerieNFe; }
  void setsPbSerieNFe(const QString& v) { FsPbSerieNFe = v; }
  QString getsPbSerieNFeContingencia() const { return FsPbSerieNFeContingencia; }
  void setsPbSerieNFeContingencia(const QString& v) { FsPbSerieNFeContingencia = v; }
  QString getsPbFormaEmissao() const { return FsPbFormaEmissao; }
  void setsPbFormaEmissao(const QString& v) { FsPbFormaEmissao = v; }
  QString getsPbSituacaoNFe() const { return FsPbSituacaoNFe; }
  void setsPbSituacaoNFe(const QString& v) { FsPbSituacaoNFe = v; }
  QString getsPbSerieNotaCupom() const { return FsPbSerieNotaCupom; }
  void setsPbSerieNotaCupom(const QString& v) { FsPbSerieNotaCupom = v; }
  QString getsPbOSSelecIVECO() const { return FsPbOSSelecIVECO; }
  void setsPbOSSelecIVECO(const QString& v) { FsPbOSSelecIVECO = v; }

  // ---- Lookups and logs ----
  // User and password for the municipal service-note provider. The password is never logged.
  void CarregaUsuarioSenha(int PEmpresa, int PRevenda, int PUsuario, QString& PUsuarioRevenda,
                           QString& PSenhaRevenda);
  // The invoice form of an origin (-1 when none), with its NF-e flag and series in the state.
  int BuscaFormularioNotas(int PEmpresa, int PRevenda, const QString& PSaidaEntrada, const QString& POrigem,
                           TDBXCallback* cbPfMensagem);
  // One FAT_MOVIMENTO_NFE_HISTORICO line of a note (next SEQUENCIA), on FSQLConnection.
  void GravaLogNfe(int pEmpresa, int pRevenda, int pNroNota, int pContador, int pUsuario, const QString& pTipoTransacao,
                   const QString& pSerie, const QString& pChaveNfe, const QString& pObservacao);
  // Time stamps of an NF-e request in FAT_LOG_NFE, on a clone of FSQLConnection committed at once.
  void GravaLogAcesso(int Empresa, int Revenda, double Requisicao, int Evento, const QString& Tipo,
                      const QString& ChaveAcesso, const QString& Data, int Status, const QString& Motivo);
  bool ConexaoInternet(const QString& tipoComunicacao, const QString& webNfeQuarn, QString& Erro);
  // Never raises; a failed query leaves the object's status ("9..." or empty).
  void VerificaStatusServico(const QString& PVersaoNfe, const QString& PWsNfeStatusServico, int PNfeAmbiente,
                             int PNfeCodigoUf, const QString& PWsIntegracaoNfe, const QString& PCNPJ,
                             const QString& PNfeCertificado, const QString& PPathCertificado,
                             const QString& PPasswordCertificado, const QString& PNfeTipoUtilizacao, QString& vStatus,
                             QString& vMotivo);
  // The whole text of the file (true), or empty and false when it does not exist.
  bool RetornaXML(const QString& pNomeArquivo, QString& pArquivo);
  // The customer's name and NF-e addresses (";"-separated) and the first of them; false when the
  // customer has none or on any error.
  bool RetornaNomeEmailCliente(int PCliente, QString& PNomeCliente, QString& PEmails, QString& PPrimeiroEmail);

  // ---- Generation (libQuarnKovoNfeDb) ----
  // Describes the recorded note to the library in a TNfeParam block and calls it on
  // FSQLConnection (inside the caller's transaction). True when the library reports success;
  // a missing library or a failure inside it: false, status "99" and "Não foi possível gerar o
  // XML da NFe. Motivo: [...]".
  bool GeraNFeletronica(int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, int PContato,
                        const QString& PTipoTransacao, const QString& PSerie, const QString& PEntraSaida,
                        const QString& POrigem, const QString& PTipoEmissao, const QString& PMarca,
                        const QString& PTipoMarca, const QString& PBancoDados, const QString& PDataHora,
                        int PTempo_Espera_NFe, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE,
                        int PFormulario, bool PValorLiquido, bool PImpTitulosVlrProporcional,
                        const QString& PTipoPeca, const QString& PCodigoMD5, bool PUsaQuarnTef,
                        const QString& Pretransmissao, const QString& PCnpjEmpresaDesenvolvedora,
                        const QString& PResponsavelEmpresaDesenvolvedora, const QString& PEmailEmpresaDesenvolvedora,
                        const QString& PTelefoneEmpresaDesenvolvedora);
  // The library loaded by GeraNFeletronica (default: "QuarnKovoNfeDb" from the program's folder;
  // tests point it elsewhere).
  QString NomeBibliotecaNfeDb = QStringLiteral("QuarnKovoNfeDb");
  QString PastaBibliotecaNfeDb;

  // ---- DANFE ----
  // The note's DANFE as a Base64 PDF (MIME lines of 76 characters). Raises EInOutError with the
  // reason when no PDF was made (missing or failing DANFE module); leaves no file behind.
  void GeraDanfeBase64(int Empresa, int Revenda, QString& Danfe, const QString& Chave, const QString& Xml);

  // ---- Transmission (the XML travels as its bytes, UTF-8, never re-encoded) ----
  bool EnviaNfe(int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, const QString& PTipoTransacao,
                const QString& PSerie, const QString& PSituacaoEnvio, QString& PStatusNFE, QString& PDescrStatusNFE,
                QString& PSituacaoNFE, QString& vEmailCliente, QString& vChaveNFe, QByteArray& vXMLNFe,
                TDBXCallback* cbPfMensagem, int pFuso, const QString& pPagamentosTef, const QString& pPagamentosPOS,
                const QString& pPagamentosDigitado, const QString& pCnpjDes, const QString& pResDes,
                const QString& pEmailDes, const QString& pTelDes);
  // PEmpRevReqNroNota: company, dealership, requisition and note number joined by ";".
  bool EnviaNfeServer(const QString& PEmpRevReqNroNota, const QString& PTipoTransacao, const QString& PSerie,
                      const QString& PSituacaoEnvio, const QString& PCNPJ, const QString& PNfeTipoUtilizacao,
                      const QString& PWsIntegracaoNfe, const QString& PPathSchemaNfe, int PNfeAmbiente,
                      int PNfeCodigoUf, const QString& PNfeCertificado, const QString& PPathCertificado,
                      const QString& PPasswordCertificado, const QString& PWsRecepcaoDpec,
                      const QString& PWsNferecepcao, const QString& PWsNferetrecepcao,
                      const QString& PWsNfecancelamento, const QString& PWsNfeinutilizacao,
                      const QString& PWsNfeconsultaprotocolo, const QString& PWsNfestatusservico,
                      const QString& PWsNfeevento, const QString& PWsNfeCartaCorrecao, const QString& PPathNfeEmitida,
                      QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE, QString& vEmailCliente,
                      QString& vChaveNFe, QByteArray& vXMLNFe, TDBXCallback* cbPfMensagem, int pFuso,
                      const QString& pPagamentosTef, const QString& pPagamentosPOS,
                      const QString& pPagamentosDigitado, const QString& pCnpjDes, const QString& pResDes,
                      const QString& pEmailDes, const QString& pTelDes);

  // ---- Recording of the transmission's outcomes (the note of the current transmission call) ----
  // An empty text leaves its column unchanged.
  void AtualizaMovimentoNfe(const QString& Chave, const QString& Recibo, const QString& Protocolo,
                            const QString& Situacao, const QString& Status, const QString& Descricao,
                            const QString& NroRegDpec, double DtHrRegDpec, double Lote, const QByteArray& Xml,
                            const QString& FormaEnvio, const QByteArray& XmlDpec, const QString& UrlDanfe,
                            const QString& Danfe, const QString& NumeroCfeSat, const QString& SerieCfeSat);
  void MontaNfeProcComAssinatura(const QByteArray& Xml, const QByteArray& Retorno, QByteArray& XmlProc);
  void AtivaDpecAutomatico(const QString& UF);
  void AtualizaPagamentosSat(const QString& RetornoSat);
  void RegistraInutilizacao(const QString& Justificativa, const QString& Status, const QString& Descricao,
                            const QString& Modelo, const QString& Protocolo);
  bool SalvaXmlNaPasta(const QString& Pasta, const QString& NomeArquivo, const QByteArray& Texto);
  void SalvaXmlEvento(const QString& Pasta, const QString& Nome, const QString& Tipo, const QByteArray& Texto);
  void GravaLogBrivo(const QString& Texto);
  // ---- Automatic cancellation (dmNotaFiscalEletronicaServerCancelamento.cpp) ----
  // Cancels at the authority a note that must not stand (resend mode "E" answered 110, 205, 888
  // or 777): the service check, the status query, the cancellation attempts 4,000 ms apart
  // (through Espera; at most 7 answered refusals and 15 unanswered attempts). Once the authority
  // holds it cancelled (135, or 101 asked or answered), on FSQLConnection (inside the caller's
  // transaction, else one of its own): the stock, financial and accounting reversals (kind "C"),
  // each on a savepoint of its own, kept when it stands and undone alone when it fails (an
  // internal message for the fiscal user names it and its cause); then the cancellation marks
  // (once) and the note's XML with the cancellation's, whatever the reversals answered. Run again
  // it does only what is owed: the stock while the note is not "C"; the financial and accounting
  // reversals change nothing when done before. A failure before the authority's answer leaves an
  // internal message and changes nothing.
  void CancelaNFeErroNFSe(int pEmpresa, int pRevenda, int pNroNota, int pContato, int pFormulario,
                          const QString& pSerie, const QString& pTipoTransacao, const QString& pEntradaSaida,
                          const QString& pOrigem, QString& pParametro, TDBXCallback* cbPfMensagem, int pFuso);
  // The reversals the cancellation runs; an empty member uses the process-wide module (parts,
  // financial integration, accounting integration, billing). Each runs on the connection given,
  // inside the transaction open there; a failure raises or answers false.
  struct TServicosCancelamentoNfe {
    std::function<int(TSQLConnection* Conexao, int Empresa, int Revenda, double Nota, const QString& Serie,
                      const QString& Transacao, TDBXCallback* cb)>
        EstornaEstoque;
    std::function<bool(TSQLConnection* Conexao, int Empresa, int Revenda, int FatOperacao, const QString& NotaFatura,
                       TDBXCallback* cb)>
        EstornaFinanceiro;
    std::function<bool(TSQLConnection* Conexao, int Empresa, int Revenda, int Operacao, int Nota, TDBXCallback* cb)>
        EstornaContabilidade;
    std::function<void(int Empresa, int Revenda, const QString& Nota, const QString& Serie, const QString& Transacao,
                       const QString& Contador, const QString& Xml)>
        GravaXmlNfe;
  };
  TServicosCancelamentoNfe ServicosCancelamento;

  // ---- Service-note cancellation (dmNotaFiscalEletronicaServerNfse.cpp) ----
  // Asks the NFS-e connector library (QuarnKovoNfseCon, loaded on first call and kept loaded) to
  // cancel the service note of the application's current company and dealership with the
  // number, series, transaction type and counter given: the dealership's provider settings, the
  // provider user and password (CarregaUsuarioSenha with the session's user), the note's key
  // (characters 8-27 of NFSE_CHAVE_ACESSO), protocol and date, and the reason text of its code
  // (GER_MOTIVO_CAN_NFSE; empty without a row). The result is the connector's; PStatusNFE and
  // PDescrStatusNFE receive its status and description. A library that cannot be loaded or
  // lacks the export answers false with status "9500" and the reason in the description.
  bool CancelaNFSe(QString& PDescrStatusNFE, QString& PStatusNFE, const QString& pSerieNF,
                   const QString& pTipoTransacao, int pNumeroNF, int pContador);
  // Another file for the NFS-e connector (tests); empty: libQuarnKovoNfseCon.so beside the program.
  static void DefineArquivoConectorNfse(const QString& Arquivo);

  // ---- Vehicle sale notice (dmNotaFiscalEletronicaServerAvisoVenda.cpp) ----
  // With a GMC_AVISO_VENDA row for the company and vehicle, GravaAvisoDeVenda at the processing
  // date and the current time of day; the result text is dropped.
  void VerificaAvisoDeVenda(const QString& PVeiculo, const QString& PEmpresa, const QString& PRevenda,
                            const QString& PNroNota, const QString& PContadorNota, const QString& PSerieNota,
                            const QString& PTipoTransacao, const QString& PContato, QString& pNomeArqConn,
                            std::unique_ptr<QBuffer>& pArqConn);
  // The notice file of a new vehicle's sale (three lines of 700 characters: header, detail,
  // trailer, CR LF, Latin-1): on success pArqConn holds its bytes (position 0) and pNomeArqConn
  // DIR_SAIDA_CONNECT followed by "AVhhmmss.jjj"; with missing data no file, the problems as the
  // result and an internal message for the contact's attendant. Each field is cut to its width.
  // The notice row is marked generated, awaiting the maker's reply.
  QString GravaAvisoDeVenda(const QString& Data_Providencia, const QString& PEmpresa, const QString& PRevenda,
                            const QString& PVeiculo, const QString& PNroNota, const QString& PContadorNota,
                            const QString& PSerieNota, const QString& PTipoTransacao, const QString& PContato,
                            QString& pNomeArqConn, std::unique_ptr<QBuffer>& pArqConn);
  // One value of a VALUES or SET list followed by ",": "A" quoted (quotes doubled), "D" a date
  // and "H" a date-time as SQL literals of the database kind, "F" a decimal with "," as point, "N"
  // as it is; an empty value "NULL,".
  QString AddSQL(const QString& PCampo, const QString& PTipo);
  // Closes the module's SQL dataset of that name (no such dataset: nothing).
  void FechaSds(const QString& pNomeSds);

  // The state of the current transmission call.
  TRequisicaoEnvioNfe Requisicao;
  // How the transmission waits (ms) between polls; tests replace it so nothing is slept.
  std::function<void(int)> Espera;

  // ---- Datasets and providers ----
  TSQLDataSet* sdsWebServices = nullptr;
  TSQLDataSet* sdsServidorNfe = nullptr;
  TSQLDataSet* sdsAux = nullptr;
  TSQLDataSet* sdsWebServicesServidor = nullptr;
  TSQLDataSet* sdsRequisicoes = nullptr;
  TSQLDataSet* sdsStatusServidor = nullptr;
  TSQLDataSet* sdsAuxNFE = nullptr;
  TSQLDataSet* sdsAux1NFE = nullptr;
  TSQLDataSet* sdsNFeHist = nullptr;
  TSQLDataSet* sdsNfePendente = nullptr;
  TSQLDataSet* sdsConWebService = nullptr;
  TSQLDataSet* sdsAutorizaDownloadXml = nullptr;
  // Declared on the module's form without provider or text; no operation here uses them.
  TSQLDataSet* sdsConsultaLoc = nullptr;
  TSQLDataSet* sdsParNfe = nullptr;
  TSQLDataSet* sdsPlanoRefFCONTCon = nullptr;
  TSQLDataSet* sdsPlanoRefFCONTConNota = nullptr;
  TSQLDataSet* sdsCon = nullptr;
  TSQLDataSet* sdsConNota = nullptr;
  TSQLDataSet* sdsConsulta = nullptr;
  TSQLDataSet* sdsExecLoc = nullptr;

  TDataSetProvider* dspWebServices = nullptr;
  TDataSetProvider* dspServidorNFe = nullptr;
  TDataSetProvider* dspAux = nullptr;
  TDataSetProvider* dspWebServicesServidor = nullptr;
  TDataSetProvider* dspRequisicoes = nullptr;
  TDataSetProvider* dspStatusServidor = nullptr;
  TDataSetProvider* dspAuxNFE = nullptr;
  TDataSetProvider* dspAux1NFE = nullptr;
  TDataSetProvider* dspNFeHist = nullptr;
  TDataSetProvider* dspNfePendente = nullptr;
  TDataSetProvider* dspConWebService = nullptr;
  TDataSetProvider* dspAutorizaDownloadXml = nullptr;

  TClientDataSet* cdsAuxNFE = nullptr;

  // The connection given by AtribuiConexao (the main connection until then).
  TSQLConnection* FSQLConnection = nullptr;
  // The clone made by each GravaLogAcesso call.
  TSQLConnection* FConexaoAux = nullptr;
  // Last cancellation status.
  QString sPvStatusNFe;

 private:
  void CriaComponentes();
  TSQLDataSet* CriaSds(const char* nome, const QString& comando);
  TDataSetProvider* CriaDsp(const char* nome, TSQLDataSet* ds);
  // Standard marking, then the listed fields (where present) as locating and key.
  void MarcaChaves(TDataSet& DataSet, const QStringList& chaves);

  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  // The transmission call under way (its settings and message callback), seen by the recording
  // steps; null outside EnviaNfeServer.
  class TEnvioNfe* FEnvio = nullptr;

  bool FbPbTransmitidoSEFAZ = false;
  bool FbPbFormularioEhNFe = false;
  bool FbPbImprimeVlrLiquidoFCX = false;
  bool FbPbGeraNFSeAposCupom = false;
  bool FbPbNotaCupom = false;
  int FiPbNumeroNotaCupom = 0;
  int FiPbCodCFONFCupom = 0;
  QString FsPbSerieNFe;
  QString FsPbSerieNFeContingencia;
  QString FsPbFormaEmissao;
  QString FsPbSituacaoNFe;
  QString FsPbSerieNotaCupom;
  QString FsPbOSSelecIVECO;
};

// The one NF-e server module (set by its constructor when none is set).
extern TdmNotaFiscalEletronicaServer* dmNotaFiscalEletronicaServer;
