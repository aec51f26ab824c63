#pragma once
// The server half of the general functions: its SQL datasets and providers (bound by name to the
// client module TdmFuncoesGerais), the open rule, the wrappers of the general-functions library
// (libZbFuncoesGerais01) and the lookups the client forwards to. One instance per process
// (dmFuncoesGeraisServer), created and owned by the client module; never shows a window
// (messages for the user go through cbPfMensagem as kind + "#$#" + text).
//
// The sources are split by family: dmFuncoesGeraisServer.cpp (frame, library),
// dmFuncoesGeraisServerConsultas.cpp (parameter and register lookups).
#include <QString>
#include <QStringList>
#include <QVariantList>

class QIODevice;

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/data/DataPacket.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/ReconcileError.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TClientDataSet;
class TDataSet;
class TDataSetProvider;
class TDataSource;
class TcxGridDBTableView;
class TDBXCallback;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;
struct ZbAplicacao;

// A failure reported by the general-functions library.
class EFuncoesGerais01 : public std::runtime_error {
 public:
  explicit EFuncoesGerais01(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// A card-payment sale started at the maker's fiscal middleware (the SAT sale start).
struct TVendaSatNorvel {
  QString UrlServico, ChaveRequisicao, Estabelecimento, SerialPos, Cnpj;
  double IcmsBase = 0, ValorTotalVenda = 0;
};

// The NF-e services the server publishes under their own names. They live in the NF-e library,
// a layer above this one, which fills them in when the program connects it
// (LigaNFeAsFuncoesGerais); the server reaches them through these calls only.
struct TServicosNFeFuncoesGerais {
  std::function<void(int pEmpresa, int pRevenda, const QString& pTipoNota)> CarregaParamNfeRevenda;
  std::function<bool(int pEmpresa, int pRevenda, QString& PDescrStatusNFE, QString& PStatusNFE, bool pEmissaoNfe,
                     const QString& pTipoNota)>
      VerificaServidoNFeQel;
  std::function<void(int pEmpresa, int pRevenda, const QString& pChaveNFe, int& pTipoIntegracaoNFe, QString& pLogotipo,
                     QString& pMarcaDagua)>
      CriaImprimeDanfe;
  std::function<void(const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                     QString& pDtHrProcessamento)>
      ConsultaNfe;
  // Starts the sale; true with both identifiers of the middleware, else false with its text in
  // Retorno (the identifiers then as the middleware left them).
  std::function<bool(const TVendaSatNorvel& Venda, QString& IdReferenciaClient, QString& IdPagamento,
                     QString& Retorno)>
      IniciaVendaSat;
};

// Raised by an NF-e method of the server when the NF-e services are not connected.
class EServicosNFeIndisponiveis : public std::runtime_error {
 public:
  explicit EServicosNFeIndisponiveis(const QString& m) : std::runtime_error(m.toStdString()) {}
};

class TdmFuncoesGeraisServer : public TComponent {
 public:
  // Creates the datasets and providers and runs DataModuleCreate.
  explicit TdmFuncoesGeraisServer(TComponent* AOwner = nullptr);
  ~TdmFuncoesGeraisServer() override;  // waits for the certificate check, then DSServerModuleDestroy

  // ---- Frame ----
  void DataModuleCreate(TComponent* Sender);
  // Binds every SQL dataset to the shared connection; design texts with parameters are adapted
  // once (session's dealership, forced price adjustment).
  void SetaConexao(TComponent* apl);
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  void sdsPadraoAfterOpen(TDataSet& DataSet);
  void sdsAuxAfterOpen(TDataSet& DataSet);
  void sdsEnviaSMSAfterOpen(TDataSet& DataSet);
  void sdsFordFacilAfterOpen(TDataSet& DataSet);
  // The same key fields as sdsFordFacilAfterOpen.
  void sdsFordSEISAfterOpen(TDataSet& DataSet);
  // The standard handlers of the client datasets that apply their changes (this module's
  // cdsFordFacil and cdsFordSEIS, and the client module's): after a post the change log is applied
  // at once and a refused apply puts the dataset back into edit with the change pending; after a
  // delete it is applied at once and a refused apply cancels what is pending; after a cancel what
  // is pending is cancelled; a refused row shows the reconcile dialog and takes its action.
  static void cdsPadraoAfterPost(TDataSet& DataSet);
  static void cdsPadraoAfterCancel(TDataSet& DataSet);
  static void cdsPadraoAfterDelete(TDataSet& DataSet);
  static void cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                      TReconcileAction& Action);
  // Wires the four handlers above to cds.
  static void LigaHandlersPadrao(TClientDataSet& cds);
  void DSServerModuleDestroy(TComponent* Sender);

  // ---- The general-functions library ----
  // Keeps the session key, starts the library with the database version and returns its answer
  // (false: the library refuses the database) and its version text.
  bool CriadmServer(QString& pVersaoDll);
  // Hands the library the session values and the connection, then reports program and version;
  // a failure of the library raises EFuncoesGerais01.
  void VerificaVersao(const QString& pPrograma, const QString& pVersao);
  void AtualizaVMotors(int pAvaliacao, int pIDVMotors, const QString& pJSon);
  int BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda);
  QString EnviaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, const QString& sPfProvedor,
                   TDBXCallback* cbPfMensagem);
  QString EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfProvidencia,
                              const QString& sPfProvedor, TDBXCallback* cbPfMensagem);
  // Starts the certificate check on a short-lived thread with a connection of its own (a clone
  // of the shared one, opened and closed by the thread) and returns at once. One check at a time:
  // a call while one runs does nothing; once it ended, the next call checks again. Failures stay
  // inside the thread.
  void VerificaCertificados();
  // Waits until no certificate check runs (the running one's own end). Joins nothing a later
  // call relies on: the next call still starts a check of its own.
  void AguardaVerificacaoCertificados();
  // Run on the check's thread before the library is called (tests hold a check running with it).
  std::function<void()> AntesVerificacaoCertificados;

  // ---- Special-customer classification (dmFuncoesGeraisServerClassificacao.cpp) ----
  // Each creates a TdmIntegracaoQuarnKovoFuncoesGerais for the call and returns its result;
  // BuscaNroRevisoes adds the session's database kind. Dates as text in the program's format.
  int ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, const QString& BancoDados,
                        const QString& DataProcessamento, int Opcao);
  bool TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente, int NroVeiculos, int Aquisicao,
                                   int Condicao, const QString& Marca, const QString& Modelo, const QString& Local,
                                   const QString& NovoUsado, const QString& BancoDados,
                                   const QString& DataProcessamento);
  int BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, int Empresa, const QString& DataProcessamento,
                       int& TotalRevisoes);

  // ---- Parameter and register lookups ----
  void PovoaUsa4CasasDecimais();
  bool bPvUtiliza4DecimaisPecas = false;
  // Ownership code of a vehicle at an inventory date (DataLimite "dd/mm/yyyy"): from its latest
  // closed note with a contact, entry/exit date up to the date (newest contact first): "1" when
  // the note's transaction kind is 'S' with subtype 'S'; "0" when the kind is 'E' or the subtype
  // is 'S'; else "2". Also that note's customer and person kind. Without a note: "0", 0, "".
  QString RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString& Veiculo,
                                                 const QString& DataLimite, int& pCliente, QString& pFisJur);

  // Column Atributo (a plain column name, upper-cased) of the transaction type; empty when there
  // is no row, and empty with "[Erro 2368] ..." through the callback (ExibirMsgErro) when the name is
  // not acceptable or the query fails.
  QString BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo, TDBXCallback* cbPfMensagem,
                                 bool ExibirMsgErro);
  // Frequencies of the scheduled exchanges of the session's company and dealership (the
  // arguments are not used); 0 without a row.
  int BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda);
  int BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda);
  int BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda);  // TRO_PARAMETRO for brand "TROL"
  int BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda);
  int BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda);
  // The rental form (invoice or boleto) when the contact's invoices of the type have one modality
  // and it is 'O'; else 0, also on any failure.
  int BuscaFormularioNotaLocacao(const QString& PTransacao, int PContato);
  int BuscaFormularioBloquetoLocacao(const QString& PTransacao, int PContato);
  // VWB_PARAMETRO.AUTOPART = 'S' (-1: the session's); else false with the warning when asked.
  bool AutopartLiberado(TDBXCallback* cbPfMensagem, int PEmpresa, int PRevenda, bool ExibirMensagem);
  // As BuscaAtributoTransacao, over FAT_FONTE ("[Erro 2369] ...").
  QString BuscaAtributoFonteFornecedora(int Fonte, const QString& Atributo, TDBXCallback* cbPfMensagem,
                                        bool ExibirMsgErro);
  // True when FAT_ENQUADRAMENTO_IPI has a rule for the tax code whose customer is 0 or pCodCliente.
  bool EnquadramentoIPI(int pEmpresa, int pRevenda, const QString& pTipoTransacao, int pCodigo_tribut,
                        int pCodCliente);
  // DESCONTO_<num_lote> (1 to 5) of the item's economic batch; 0 for any other number.
  double DescontoLoteEconomico(int cod_item, int num_lote);
  // Sets the customer's BOLSAO (nothing for an empty value), committed on its own; a failure is
  // rolled back and reported through the callback ("[Erro 2479] ...").
  void AtualizaClienteBolsao(int pCliente, const QString& pValor, TDBXCallback* cbPfMensagem);
  // The composite-key filter of the shared SQL builders (MontaSQLChaveComposta) for the list.
  static QString SQLChaveComposta(const QString& PLista, const QString& PCampos, const QString& SeparadorCampos,
                                  const QString& SeparadorRegistros, const QString& PFormato);
  // The condition of a list of company.dealership items split at Separador (an item without "."
  // is a dealership with an empty company): Opcao 0 "(E = e and R = r)" per item joined with
  // " or "; 1 PCampoEmpresa + " in (" + the companies + ")"; any other the companies joined with
  // ",". An empty list gives "" for 0 and the others, and PCampoEmpresa + " in ()" for 1 (which
  // the database refuses, so a caller never silently loses its filter). A part that is not a
  // number (blanks allowed) is refused with EConvertError before any text is built.
  static QString SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                   const QString& PCampoRevenda, int Opcao, const QString& Separador);
  // GRUPO of the user in GER_USUARIO (read through sdsBuscaGrupo); 0 when the user does not exist.
  int BuscaGrupo(int PUsuario);
  // The items of sPfCampo (comma list: companies "E", session dealerships "R", company.dealership
  // "ER") the user may use for the menu; unchanged for user 0 or a user of group 0.
  QString VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda, int iPfMenu,
                                 int iPfUsuario);
  // The menu is released to the user at the session's company and dealership (user 0 of group 0: always).
  bool BuscaMenuLiberado(int PMenu, int PUsuario);
  // DES_FUNCAO, or "FUNÇÃO NÃO ENCONTRADA".
  QString BuscaDescricaoFuncao(int pfFuncao);
  // Copies the session user's saved query PConsultaSalvar of the form (GER_DEFAULT) to each login
  // (one that does not exist: user 0), numbered after the login's highest, each row posted
  // through the general server's cdsDefault, which applies it at once; all or nothing (false,
  // rolled back; a row the database refuses is shown by the reconcile dialog first).
  bool PlublicaConsultaCxGrid(const QStringList& LstUsuarios, const QString& pFormulario, int PConsultaSalvar);
  // Cost of the entry invoice's line of a (used) vehicle; 0 without one.
  double BuscaValorCompraVeicUsado(const QString& pEmpresa, const QString& pVeiculo);
  // Appends the line to the text file (created when missing), the file written whole; "NULL".
  QString EscreveLogSemData(const QString& sLcArquivo, const QString& sLcErro);

  // ---- Invoice totals, fiscal indicators and feature flags ----
  // Defined in general/fiscal (dmFuncoesGeraisServerIndicadores.cpp): callers link general_fiscal.
  // Recomputes the tax totals of the invoice header of the packet's current row (EMPRESA,
  // REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO; counter 0) from its items, on
  // the shared connection inside the caller's transaction. A packet without those fields raises
  // before anything is written.
  void TotalizaNF(const TDataPacket& cdsPCapa);
  // FAT_DADO_ADICIONAL of the contact and origin; without a row: final consumer, indicator 0.
  void RetornaIndicadorPresencaConsumidorFinal(int PEmpresa, int PRevenda, int PContato, const QString& POrigem,
                                               int& PIndicadorPresenca, bool& PConsumidorFinal);
  // INDTOT of the CFOP; 1 without a row or value.
  int RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP);
  // The customer's state by ENDERECO_MALA (1 delivery, 2 billing, else the dealership's); an
  // empty state gives the dealership's; no customer or dealership row gives "".
  QString RetornaUFCliente(int Empresa, int Revenda, int Cliente);
  bool UtilizaDataLake(int PEmpresa);  // always true
  bool UtilizaTrelvix(int pEmpresa, int pRevenda);
  bool UtilizaPagarme(int pEmpresa, int pRevenda);
  bool UtilizaWebVeiculos(int pEmpresa, int pRevenda);
  bool UsaPrecoMarkUp(int pEmpresa, int pRevenda);
  bool UsaSMS(int iPfEmpresa, int iPfRevenda);

  // ---- Weighted moving average of item taxes (general/fiscal, dmFuncoesGeraisServerMediaImpostos.cpp) ----
  // For a dealership whose state uses it (GER_ESTADO.USA_MEDIA_MOVEL_PONDERADA "S"): rewrites
  // EFD_MEDIA_MOVEL_PONDERADA of the company and dealership (of the item when PitemEstoque > 0)
  // for the whole months from pDtaInicio to pDtaFim, one row per item and day with stock movements.
  // pPastaLog (empty: no logs) is the folder, or file-name prefix, of the three ";" check logs
  // "Log_MediaMovelPonderada_PorNota", "Log_MediaMovelPonderada" and
  // "Log_MediaMovelPonderada_SaldoInic" + company + dealership + ".csv", each created (replacing
  // the former file) with its header before anything is deleted and written as the run goes, so a
  // failed run leaves its own lines up to the failure; a folder that cannot take them raises
  // EInOutError before anything is deleted. A leading comment "/* label */" asks
  // for the opening values from the newest purchases before the period that cover the opening
  // stock, stored as a row dated the day before the period with the label in its history (it
  // replaces that item's row of the day; the other items keep theirs).
  // Database failures raise (after the period's rows were deleted).
  void BuscaMediaImpostos(int pEmpresa, int pRevenda, int PitemEstoque, TDateTime pDtaInicio, TDateTime pDtaFim,
                          const QString& pPastaLog);

  // ---- SMS contacts (general/fiscal, dmFuncoesGeraisServerSMS.cpp) ----
  // The customer takes SMS (the session dealership sends them and ACEITA_SMS is "S"): its
  // country code, area code and mobile number; false leaves the three as they came.
  bool SMSCliente(int iPfCliente, int& iPfCodPais, int& iPfDDD, int& iPfCelular);
  // The event kind's switch of CAC_PARAMETRO (for A, I and C then the service-order kind's).
  bool SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString& sPfTipoSMS, const QString& sPfTipoOS);
  // Records the CRM contact of origin "A" that carries the message built from the dealership's
  // letter template. The vehicle-delivery kind (T) names the proposal's model and consultant and is
  // dated the next day at SMS_ENTREGA_HORA; the workshop-appointment kind (G) names the scheduled
  // salesperson and, with SMS_AGENDA_TEMPO, adds a "Lembrete: " contact that many hours before the
  // appointment (sPfTextoTAG) when that time is still to come.
  bool GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, int iPfCelular, const QString& sPfTipoSMS,
                      const QString& sPfTextoTAG, bool bPfPerguntar, TDBXCallback* cbPfMensagem,
                      const QString& sPfTipoOS, int iPfNroOS, int iPfNroContato, int iPfEmpresaProposta,
                      int iPfRevendaProposta, int iPfPropostaProposta, int iPfTipoRevisaoServico,
                      const QString& iPfChassi, const QString& iPfCampanhaRecall);

  // ---- CRM providences, the pending-SMS list, sales visit planning (dmFuncoesGeraisServerCRM.cpp) ----
  // A providence of an e-mail (active) or an SMS (passive, with its phone and event kind) sent to
  // the customer, numbered after the contact's highest; a number another user took meanwhile is
  // read again and the row inserted once more. tPfDtaProvidencia in the session's date-time
  // format (a text that is no date raises). False after the error message of a failed insert.
  // iPfCliente is not written.
  bool GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente, int iPfUsuario,
                             int iPfFormaContato, const QString& tPfDtaProvidencia, const QString& sPfTexto,
                             TDBXCallback* cbPfMensagem);
  bool GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente, int iPfCodPais, int iPfDDD,
                           int iPfCelular, int iPfFormaContato, const QString& tPfDtaProvidencia,
                           const QString& sPfTexto, const QString& sPfTipoSMS, TDBXCallback* cbPfMensagem);
  // Gives sdsEnviaSMS its full text (with CLIENTE and GRAVA); the client opens it afterwards.
  void SetSQLsdsEnviaSMS();
  // The pending-SMS list: contacts of origin "A" and providences not yet sent (parameters
  // EMPRESA, REVENDA); completo is the text SetSQLsdsEnviaSMS gives.
  static QString TextoEnviaSMS(bool completo);
  // Days until the next visit by fleet size (-1: propensity alone) and purchase propensity, per
  // region when one is given; 0 when no frequency applies.
  int ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamTamanhoFrota,
                                int iLcParamPropensaoCompra, const QString& sPfRegiao);
  int ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato, int iLcFrota);
  int ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  // The session dealership's calendar marks the date as a half working day ("1" or "2").
  bool DiaMeioExpediente(const QString& dLcParamDataReferencia);
  // Moves the salesperson's visits that do not fit the day (QTD_VISITAS_DIA, halved on a half
  // day) to the next working days, least promising first, then walks on while days are exactly
  // full. Error 2441 (nothing changed) when the capacity cannot be read; error 2442 on any other
  // failure (visits moved before it stay moved). The last three arguments take no part.
  bool AjustaVisitas(const QString& dLcParamDataReferencia, int iLcParamUsuarioVisita, TDBXCallback* cbPfMensagem,
                     bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente, bool bLcParamNovoDia,
                     int iLcParamTamanhoSalto, int iLcParamContadorSalto);

  // ---- Periodic maintenance schedule (dmFuncoesGeraisServerPeriodicos.cpp) ----
  // Rebuilds the revision schedule of pChassi (empty: of every vehicle with a cycle year row that
  // the brand, family, model and cycle-table filters select): a new km reading (pKM_Atual > 0)
  // renews the monthly average; rows that no longer apply go, the cycle's revisions come in,
  // service orders mark them done (a resetting table re-bases dates and km), forecasts by time
  // and by km are set, and the vehicle is classified "K" or "T". The inserts and per-row updates
  // report their failure through cbPfMensagem and the run goes on; other failures raise (what
  // was done stays: no transaction of its own). Conexao, pGeral and pAtualizarDataRealizados
  // take no part (the shared connection is used).
  void CalculaPeriodicos(TSQLConnection* Conexao, const QString& pChassi, int pKM_Atual, TDBXCallback* cbPfMensagem,
                         bool pGeral, const QString& pMarca, const QString& pFamilia, const QString& pModelo,
                         const QString& pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                         bool pAtualizarDataRealizados);
  // Stamps each workshop follow-up contact with the revision type of the periodic item its order
  // performed (periodic table pCodigoTabelaPeriodico) and links the chassis's schedule rows of
  // that type to the contact; a failed update is reported and the walk goes on.
  void AtualizaTipoRevisaoContatos(TSQLConnection* Conexao, const QString& pCodigoTabelaPeriodico,
                                   TDBXCallback* cbPfMensagem);
  // Records in FOR_FORD_FACIL, once per contact and providence, the state of the recent sales
  // contacts (AP, NF, CA, FL, RB; NF and CA only with the car maker's order number), each through
  // cdsFordFacil (applied at once). A record the database refuses (after the reconcile dialog)
  // stops the search with EDatabaseError; the records applied before it stay.
  void PesquisaContatosFordFacil();
  // Runs one statement on tConexao (nullptr: the shared connection), its "?" values bound in
  // order; false with the failure kept in sPvMensagemErro.
  bool ExecutaDML(TSQLConnection* tConexao, const QString& sPfComando);
  bool ExecutaDML(TSQLConnection* tConexao, const QString& sPfComando, const QVariantList& valores);
  // The last failure of ExecutaDML.
  QString sPvMensagemErro;

  // ---- Reopening of the service order of a cancelled invoice (dmFuncoesGeraisServerReaberturaOS.cpp) ----
  // Whether the OS closed by the issued invoice of billing operation iPfFatOperacaoOri must be
  // reopened: yes when the contact has no service invoice of that OS kind yet (then only the
  // requests are given) or when the latest one is cancelled (then the OS kind, the invoice kind of
  // the OS, the contact and, for dealerships closing by request, the requests). The outputs are
  // cleared on entry; database errors raise.
  bool DeveReabrirOS(int iPfFatOperacaoOri, QString& sPfTipoOS, QString& sPfTipoNFOS, int& iPfContatoOS,
                     QString& sPfSolicitacoesOs);

  // ---- Working-day calendar, km reading check, family kind (dmFuncoesGeraisServerOficina.cpp) ----
  // The date (text in the session's format) iLcQtdDias working days (or, with bLcDiasCorridos,
  // calendar days) after the reference date, by the dealership's GER_CALENDARIO. Raises Exception
  // when the calendar holds no such date; EConvertError for a reference that is not a date.
  QString ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias, const QString& pParamDataReferencia,
                         bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos);
  // Whether the km reading of a new order of the chassis is acceptable against its previous order
  // (counter turns pNroVirada, -1 unknown); the warning goes through cbPfMensagem.
  bool KmValida(TSQLConnection* Conexao, const QString& pChassi, int pKM, TDBXCallback* cbPfMensagem,
                int pNroVirada, const QString& pDataEmissao);
  // TIPO_FAMILIA of the chassis's model family; empty when there is none.
  QString BuscaTipoFamilia(const QString& sPfChassi);

  // ---- A user's grid layouts (dmFuncoesGeraisServerGrade.cpp) ----
  // Replaces the layout row (user, unit and view name in upper case, number) by the view's
  // layout, in one transaction; a blank description is "CONFIGURAÇÃO PADRÃO".
  void GravaPadraoGrid(int pUsuario, const QString& pUnit, TcxGridDBTableView* pView, int iLcPContador,
                       const QString& sLcPDesConfiguracao);
  // Puts the stored layout of that row into the view; nothing when there is none.
  void RestauraPadraoGrid(int pUsuario, const QString& pUnit, TcxGridDBTableView* pView, int pContador);

  // ---- Sales-contact check of a month (dmFuncoesGeraisServerVerificaContatos.cpp) ----
  // True while the processing date is not past the month's sales period (from the day marked
  // ULTIMO_DIA through the normal days after it; the first of the month without a mark); past it,
  // whether an open contact of the systematic forwarded to PUsuario, with a purchase chance of 1 or
  // 2, is dated in the period or has its latest open step dated in it.
  bool VerificaContatos(int PMes, int PAno, int PUsuario, const QString& PSistematica);

  // ---- Salespersons of an invoice (dmFuncoesGeraisServerVendedorNota.cpp) ----
  // Whether the invoice has a salesperson of the kind ("A" aggregate, "N" normal or null; any
  // other kind: any), Vendedor -1 meaning any salesperson.
  bool ExisteVendedorTipo(int Empresa, int Revenda, double NotaFiscal, const QString& Serie,
                          const QString& TipoTransacao, int Contador, const QString& TipoVendedor, int Vendedor);
  // "INSERT" (the first salesperson is the normal one), "UPDATE" (Vendedor exchanged for
  // NovoVendedor) or "DELETE"; refusals go through cbPfMensagem. Never raises: false on failure.
  bool ManutencaoVendedorNota(const QString& TipoOperacao, int Empresa, int Revenda, double NotaFiscal,
                              const QString& Serie, const QString& TipoTransacao, int Contador, int Vendedor,
                              const QString& TipoVendedor, TDBXCallback* cbPfMensagem, int NovoVendedor);

  // ---- Fiscal lookups (general/fiscal, dmFuncoesGeraisServerConsultasFiscais.cpp) ----
  // GER_ESTADO flags of the state ("S"); a state without a row: false.
  bool RetornaICMSSTPelaDIFAL(const QString& pUFCliente);
  bool CalculaStVeiculoNovoPorDIFAL(const QString& pUFCliente);
  bool RetornaFCPCompoeICMSSTDIFAL(const QString& pUFCliente);
  bool ExisteContatoLead(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  // An invoice of that number (any series, transaction, counter) marked PROCESSO_CUMMINS "C".
  bool VerificaSeNotaCumpas(int PEmpresa, int PRevenda, const QString& NroNota);
  // The session dealership's maintenance contracts of the chassis in force on the processing
  // date, joined by ", ".
  QString RetornaContratosManutencao(const QString& PChassi);
  // The part's price by valuation: "G" guarantee, "M"/"R" cost, else markup (when used and
  // above 0) or public price; 0 without the item.
  double RetornaPrecoPublico(const QString& pValorizacao, bool pUsaPrecoMarkUp, int CodItem);
  // True when the salesperson's cost centre is inactive; the message is set whenever the
  // salesperson's cost centre is found.
  bool VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString& pMensagemInativo);
  void FechaSds(const QString& pNomeSds);
  // Bank, branch and cheque number of a CMC7 line (false when one is not a number) and the
  // account by the bank's layout (GER_CONFIGURACAO_CMC7; empty without one).
  bool RetornaCMC7Dividido(const QString& pCMC7, int& pBanco, int& pAgencia, int& pNroCheque, QString& pConta);
  // The origin letter of an invoice: "A" brand programme, "L" free-discount lines, else by its
  // CRM contact's origin ("P", "V", "E", "S", "O"); "P" by default.
  QString BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador, const QString& PSerieNota,
                      const QString& PTipoTransacao);
  // The public price of an item on the processing date (PEC_PRECO_HISTORICO: updated when the
  // date has a row, else inserted); false on a database error, reported through cbPfMensagem
  // unless bPfAgenda. No transaction of its own.
  bool GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco, TDBXCallback* cbPfMensagem,
                           bool bPfAgenda);

  // ---- Relieved ICMS (general/fiscal, dmFuncoesGeraisServerICMSDesonerado.cpp) ----
  // The formula of the customer's state (GER_ESTADO.ICMSDESONERADO_NOVAFORMULA; the state from the
  // delivery address when ENDERECO_MALA is 1, else the billing one, the dealership's when empty):
  // "N" no relief, "D" gross-up by CST, else proportional; "S" when the column is null, the state
  // code itself when the state has no row, "" without the customer.
  QString RetornaICMSDESONERADO_NOVAFORMULA(int PCodigoClienteNFrm);
  // The relieved ICMS of one line, two places, 0 when it has none. -1 company or dealership: the
  // session's. Read only. Gross-up ("D", A = CFOP rate plus the RJ poverty fund):
  //   CST 30/40/41/50/90: V / (1 - A/100) x A/100;
  //   CST 20/70: V x (1 - (1 - R/100) x A/100) / (1 - A/100) - V, R = PERC_RED_BASE_ICM or BASE_ICM;
  //   a rate of 100 % or more: 0 with a warning (the gross-up has no value there).
  // Proportional (A = CFOP rate): V x B / 100 x A/100 (B = BASE_ICM; vehicles 100 - BASE_ICM for a
  // reduced base), plus the PIS/COFINS the dealership excludes under the northeast SUFRAMA rules.
  // No CFOP for the situation: "[Erro 2081] ..." through cbPfMensagem and 0.
  // The part's tax code, PIS/COFINS bases and NCM come from PEC_ITEM_ESTOQUE; customer 0: the
  // session's default customer.
  double CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString& PCodigoTransacao, double PValLiquidoItem_I,
                         TDBXCallback* cbPfMensagem, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                         bool PConsumidorFinal);
  // The vehicle's tax code is PCodigoTributacaoVeiculo when above 0, else VEI_VEICULO.TRIBUTA_VEICULO.
  double CalculaICMSDesoneradoVeiculo(const QString& PVeiculo, int PCodigoCliente, const QString& PCodigoTransacao,
                                      int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo,
                                      TDBXCallback* cbPfMensagem, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                      bool PConsumidorFinal);
  // A free-description line: its tax code and CFOP are given, and so is its PIS + COFINS;
  // PIndicadorPresenca is not used.
  double CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString& PCodigoTransacao, int PCodigoTributacao,
                                        int PCodigoOperacao, double PValLiquido, TDBXCallback* cbPfMensagem,
                                        int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                        double PValorPisMaisValorCofins);

  // ---- CST and IR lookups (general/fiscal, dmFuncoesGeraisServerCST.cpp) ----
  // The IPI / PIS-COFINS CST of the dealership's tables for the operation (kind "O" falls back to
  // the rows of "F"); a one-character CST gets a leading "0"; "" when none. Values bound; an NCM
  // that is not a number raises EConvertError.
  QString RetornaCSTIPI(const QString& PEmpresa, const QString& PRevenda, const QString& PTipoTransacao,
                        const QString& PCFOP, const QString& PPessoaFisicaJurica, const QString& PComSemValorIPI,
                        const QString& PPosicaoFiscal, const QString& PComSemBaseIPI);
  QString RetornaCSTPisCofins(const QString& PEmpresa, const QString& PRevenda, const QString& PTipoTransacao,
                              const QString& PCFOP, const QString& PPessoaFisicaJurica,
                              const QString& PComSemValorPisCofins, const QString& PPosicaoFiscal,
                              QString& sPfNatOperacaoCred, const QString& PComSemBasePisCofins, QString& sPfNAT_REC);
  // The PIS/COFINS CST of an entry by the fixed CFOP rule: "50", "60", "70", "73" or "98".
  static QString RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString& PCFOP, const QString& PSubTipo,
                                             const QString& PPessoaFisJur);
  // The customer's IR withholding rate (percent) for the kind of item, else the dealership's.
  double BuscaAliquotaIR(int PCliente, const QString& PTipo);

  // ---- Item tax parameters and the delegated ICMS-ST (general/fiscal, dmFuncoesGeraisServerParametrosItem.cpp) ----
  double BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                              const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                              const QString& PItemOriginal);
  double RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente, const QString& pUFRevenda);
  void RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                  int Cliente, int Tributacao, const QString& TipoItem, const QString& UFForaMunicipio,
                                  const QString& NCM, int PIndicadorPresenca, double& PBasePISRefNCM,
                                  double& PBaseCOFINSRefNCM, double& PPctPisRefNCM, double& PPctCofinsRefNCM);
  // CalculaICMSRetido / CalculaICMSRetidoOP of the shared utilities, with the session
  // dealership's state.
  void CalculaValorICMSRetido(const QString& PPara_ICMS_Retido, double Quantidade, double Valor_IPI,
                              double Pct_Margem_Lucro, double Base_ICMS_Retido, double Valor_Total_Item,
                              double Aliquota_ICMS, double Aliq_ICMS_Retido, double ICMS_Interestadual,
                              double& BaseF_ICMS_Retido, double& Valor_ICMS_Retido,
                              double& Valor_ICMS_Operacao_Propria, double& PValFCP, const QString& PSuframa,
                              double ValorTotalItemICMSNormal, double PPctCargaTribMedia, bool PUtilizaSuframaNordeste,
                              const QString& PSomaIPIICMSCalcST, double PctBaseICMSRetido, const QString& PUFCliente,
                              double PPctFECP, double PAliqFCPST, bool PbFCPCompoeICMSSTDIFAL,
                              const QString& PEhOrgaoPublico, bool PbSomaICMSSTBasePCC, double PValICMSComoDesconto,
                              int PNroOS, const QString& PConsumidorFinal);
  void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                                double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double& Basef_ICMS_Retido,
                                double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria);

  // ---- Invoice item insertion with its taxes (general/fiscal, dmFuncoesGeraisServerInsereItem.cpp) ----
  // Adds part lines to the invoice-item packet (discount, IPI, ICMS bases, ICMS-ST with FCP, the
  // own operation's ICMS-ST, INDTOT); nothing is written to the database. A missing column or a
  // pFisjur whose third character is not a digit raises and leaves the packet as it came.
  void InsereSelecao(TDataPacket& pcdsSelecao, const TDataPacket& pcdsSelecionado, const QString& Para_ICMS_Retido,
                     const QString& TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda,
                     const QString& pValorizacao, const QString& SubTipoTransacao, const QString& pIpiVendaTransacao,
                     const QString& Categoria_Pecas_ST, const QString& CalculaICMRetVendaDE, const QString& pUFCliente,
                     const QString& pFisjur, const QString& pSuframa, const QString& pSomaIPIICMSCalcST,
                     bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
                     double pPctCargaTribMedia, const QString& pCampoOrdem, const QString& pCampoCodigo,
                     const QString& pCampoQuantidade, const QString& pCampoPreco, const QString& pCampoDesconto,
                     const QString& pCampoPreco4Casas, const QString& pCampoPerDesconto, int PIndicadorPresenca,
                     bool pCalculaComDifal);
  void InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor, double desconto, double pctdesconto,
                    double val_frete, TDataPacket& pcdsSelecao, const QString& Para_ICMS_Retido,
                    const QString& TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda,
                    const QString& pValorizacao, const QString& SubTipoTransacao, const QString& pIpiVendaTransacao,
                    const QString& Categoria_Pecas_ST, const QString& CalculaICMRetVendaDE, const QString& pUFCliente,
                    const QString& pFisjur, const QString& pSuframa, const QString& pSomaIPIICMSCalcST,
                    bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
                    double pPctCargaTribMedia, const QString& pOrdemCompraCliente, const QString& pCodItemPedidoCompra,
                    int PIndicadorPresenca, bool pCalculaComDifal);
  // The tax settings of the sale that the line routine takes (the arguments above by name).
  struct TTributosInsereItem {
    QString Para_ICMS_Retido, TipoTransacao;
    bool pEnquadradoSimples = false;
    int CEmpresa = 0, CRevenda = 0;
    QString pValorizacao, SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST, CalculaICMRetVendaDE, pUFCliente,
        pFisjur, pSuframa, pSomaIPIICMSCalcST;
    bool pUsaPrecoMarkUp = false, pCalculaIPIValorizacao = false;
    double ICMS_InterEstadual = 0, pPctCargaTribMedia = 0;
    int PIndicadorPresenca = 0;
    bool pCalculaComDifal = false;
  };
  QString sPvUFClienteAux;

  // ---- SAP credit limit and rental consistency (general/fiscal, dmFuncoesGeraisServerIntegracoes.cpp) ----
  // Writes the "LIM CRED" command (committed on a connection of its own), polls its status up to
  // twice TEMPOESPERA_SAP (45) times with EsperaSAP(500) between polls, and reads the answer
  // "LC" + customer. False on any failure; a time-out also gives the limit -1.
  bool VerificaClienteSAP(int pCliente, double& pVlrLimite, double& pVlrUtilizado, double& pVlrDisponivel,
                          int& pCodClienteFaturamento);
  // The wait between polls (tests replace it).
  std::function<void(int ms)> EsperaSAP = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  // By LOC_PARAMETRO.METODO_CONSISTE_MOV: the report of the rental invoices that disagree with
  // their contracts' billable movements as an internal message (replacing the former one), and
  // for "A" and "L" a warning through the callback.
  void ConsisteMovimentosLocacoes(TDBXCallback* cbPfMensagem);
  QString MontaRelatorioInconsistenciasLocacao();
  void GravaMensagemUsuario(int pOrigem, int pDestino, const QString& pAssunto, const QString& pMensagem, bool pLida,
                            bool pSubstitui);

  // ---- NF-e services (see TServicosNFeFuncoesGerais) ----
  // Each raises EServicosNFeIndisponiveis while the services are not connected.
  void LigaServicosNFe(TServicosNFeFuncoesGerais Servicos);
  bool ServicosNFeLigados() const;
  // Loads the NF-e settings of the company and dealership into the application object.
  void CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString& pTipoNota);
  // Loads the settings and probes the service; true when it can be used.
  bool VerificaServidoNFeQel(int pEmpresa, int pRevenda, QString& PDescrStatusNFE, QString& PStatusNFE,
                             bool pEmissaoNfe, const QString& pTipoNota);
  // The DANFE print context of the key: integration kind 0, logo and watermark file names.
  void CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe, int& pTipoIntegracaoNFe,
                        QString& pLogotipo, QString& pMarcaDagua, bool PUtiliza4DecimaisPecas);
  // The protocol of an access key at the authority; the processing date-time as text. The query
  // reports its own failures in the status and reason (nothing goes through cbPfMensagem).
  void ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                   QString& pDtHrProcessamento, TDBXCallback* cbPfMensagem, int pRequisicao);
  // Starts a card-payment sale at the middleware (TAplicacao.UrlNorvelClient) for the session
  // dealership's CNPJ (pCnpj, pEmpresa and pRevenda are not used), with the request key
  // pGuidPOS or, when empty, the installation's (TAplicacao.ChaveRequisicaoSat). True with both
  // identifiers as the middleware gave them: a middleware that could not be reached or refused the
  // sale leaves them empty (its text goes to the SAT log, LogVendaSAT.txt of the files folder).
  // False, the var arguments unchanged, only when no key is known or the sale's service object
  // cannot be made (the NF-e services not connected, or raising).
  bool IniciaVendaSatNorvel(int pEmpresa, int pRevenda, const QString& pEstabelecimento, const QString& pSerialPos,
                            const QString& pCnpj, double pIcmsBaseSAT, double pValorTotalVenda,
                            QString& pReferenciaClient, QString& pIdPagamento, const QString& pGuidPOS);

  // ---- NF-e events and number voiding (defined in nfe/, dmFuncoesGeraisServerEventos.cpp: a
  // caller links the nfe library) ----
  // Each forwards to the like-named routine of nfe/EventosNFe.h with the application object and
  // the shared connection: True when the authority answered; the status as an integer (99 when
  // not a number); the reply XML kept as a file when the event was accepted.
  bool CancelaNFe(int pEmpresa, int pRevenda, const QString& pChaveAcesso, const QString& pProtocoloEmissao,
                  const QString& pJustificativa, const QString& pWebService, const QString& pVersao,
                  double PNrRequisicao, QString& pDescrStatusNFE, QString& pProtocoloCancel, int& pStatus,
                  QString& pXmlCancel, int pFusoLocal, QString& pDanfe, const QString& sPfTipoEvento,
                  int iPfSequencia);
  bool CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso,
                        const QString& MotivoCC, double PNrRequisicao, QString& pDescrStatus,
                        QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                        int pFusoLocal, const QString& POrgao);
  bool EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                 const QString& pWebService, const QString& MotivoEvento, double PNrRequisicao, QString& pDescrStatus,
                 QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                 int pFusoLocal, const QString& POrgao, const QString& pCNPJ);
  bool EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                             const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                             const QString& sPfProtAutNFe, double PNrRequisicao, QString& pDescrStatus,
                             QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                             int pFusoLocal, const QString& POrgao, const QString& pCNPJ);
  bool EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                             const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                             double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
                             QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                             const QString& pCNPJ, const QString& pCNPJAutorizado, const QString& pTpAutorizacao);
  bool EventoCBSIBS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                    const QString& pChaveAcesso, const QString& pOrdem, const QString& pWebService,
                    const QString& MotivoEvento, const QString& sPfProtAutNFe, double PNrRequisicao,
                    QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                    QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao, const QString& pCNPJ,
                    const QString& pUNIDADE, double pIBS, double pCBS, double pQUANTIDADE, double pCRED_IBS,
                    double pCRED_CBS, TDateTime dtPfData, double pBC, double pPCRED_IBS, double pPCRED_CBS,
                    int pCCredPres);
  bool EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                   const QString& pWebService, const QString& MotivoEvento, double PNrRequisicao,
                   QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                   QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao, const QString& pCNPJ,
                   const QString& sPfTPAG, const QString& sPfIndPag, const QString& sPfCNPJPag,
                   const QString& sPfUFPag, const QString& sPfCNPJIF, const QString& sPftBand, const QString& sPfcAut,
                   const QString& sPfCNPJReceb, const QString& sPfUFReceb, double dPfValor, TDateTime dtPfDataRec);
  bool InutilizaNFE(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                    double pNroFinal, QString& pStatus, QString& pMotivo, QString& pProtocolo,
                    QString& pXmlInutilizacao);
  bool InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                          double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente, const QString& pWsNfeInutilizacao,
                          const QString& pNfeTipoUtilizacao, const QString& pWsIntegracaoNfe, const QString& pCNPJ,
                          const QString& pNfeCertificado, const QString& pPathCertificado,
                          const QString& pPasswordCertificado, QString& pStatus, QString& pMotivo,
                          QString& pProtocolo, QString& pXmlInutilizacao);
  // ---- DF-e distribution download (defined in nfe/, dmFuncoesGeraisServerDistribuicao.cpp) ----
  // One batch after the dealership's last NSU (pNSU other than 0: from there): a register line
  // per NF-e, summary or CT-e in FAT_NFE_DOWNLOAD, the complete documents' XML (their bytes) in
  // FAT_XMLNFE_RECEBIDO once per key, and the stored NSU advanced. True unless an exception
  // escapes; pStatus and pMotivo carry the service's answer. NSUs are the national service's,
  // 15 digits: 64 bits end to end.
  bool DistribuicaoDFe(int pEmpresa, int pRevenda, qint64 pNSU, TDBXCallback* cbPfMensagem, QString& pStatus,
                       QString& pMotivo, const QString& pCNPJ);
  // The reply of the NF-e distribution: pNSU receives the batch's last NSU. pRaizCnpj keeps the
  // documents of other establishments of the same CNPJ root. A document that cannot be unpacked
  // (not Base64/gzip, or past the inflation bound kLimiteXmlDescompactado) is refused with a
  // warning naming its NSU (log and cbPfMensagem); the rest of the batch goes on.
  void ProcessaRetornoDistribuicaoDFe(const QString& pXml, qint64& pNSU, const QString& pCNPJ, bool pRaizCnpj,
                                      TDBXCallback* cbPfMensagem = nullptr);
  // A docZip's content: Base64, then gzip (bounded); the document's text (UTF-8). Raises on a
  // docZip that cannot be unpacked.
  QString DescompactaDocZip(const QString& pDocZip);
  // The CT-e distribution: one batch after the stored CT-e NSU (GER_NUMERADOR "ULTIMO_NSU" of
  // "FAT_CTE_DOWNLOAD"); only the CT-es whose taker is pCNPJ (the application's CNPJ when empty)
  // or, with DOWNLOAD_RAIZ_CNPJ "S", of its CNPJ root are kept. As DistribuicaoDFe otherwise.
  bool DistribuicaoCTe(int pEmpresa, int pRevenda, qint64 pNSU, TDBXCallback* cbPfMensagem, QString& pStatus,
                       QString& pMotivo, const QString& pCNPJ);
  void ProcessaRetornoDistribuicaoCTe(const QString& pXml, qint64& pNSU, const QString& pCNPJ, bool pRaizCnpj,
                                      TDBXCallback* cbPfMensagem = nullptr);
  // Replay files of the tests (empty, the default: off). ArquivoRetornoTesteCTe replaces the CT-e
  // service's reply (status "TESTE", no call made); ArquivoCTeTeste is loaded in place of each
  // served cteProc.
  QString ArquivoRetornoTesteCTe, ArquivoCTeTeste;
  void CarregaUrlsCancelamentoSVC(int pEmpresa, int pRevenda);
  void BuscaOrgaoAutorizadorSV(int pEmpresa, int pRevenda, QString& pOrgao);
  bool GravaXmlEventoArquivo(const QString& pPasta, const QString& pNome, const QString& pXml,
                             const QString& pSufixo);

  // ---- Web integrations (dmFuncoesGeraisServerIntegracoes.cpp) ----
  // The card-payment order as the web API answers it; any failure gives its message instead.
  QString BuscaPagamentoMundipagg(const QString& pOrder);
  // SIM_PARAMETRO.USA_INTEGRACAO = 'S'; no row or a failed read: false.
  bool UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda);
  // The download filter of the DF-e and CT-e processors: true unless the session keeps
  // downloads to the dealership's own CNPJ and Cnpj is not exactly TAplicacao::CNPJ.
  bool VerificaCnpjDownloadRevenda(const QString& Cnpj);
  // Asks the web front end for this module's form; its answer (mrNone without one).
  int ShowModalQuarn();

  // ---- Data-lake export (general/fiscal, dmFuncoesGeraisServerDataLake*.cpp) ----
  // Each builds its document in the caller's thread (database errors raise there) and, when it
  // is not empty, posts it on a short-lived thread of its own that works on copies only; the
  // caller never waits and nothing is reported. The rows a document carries are marked sent
  // (ENVIADO_DATALAKE) by that thread, on a connection of its own, only after the data lake
  // answered 2xx; a failed post marks nothing, so the next call sends the rows again. The
  // data-lake address (GER_EMPRESA.URL_DATALAKE) must be https: an http address is refused
  // with the error log line.
  void EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerieNota,
                              const QString& pTipoTransacao, int pContato, int pContador);
  void EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente);
  void EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque);
  // The period exports: the sold items of the period's invoices (marked sent after a 2xx, so
  // the next call of the period leaves them out) and the parts moved in the period with their
  // available stock (reference date and mark moment: the end of the period).
  void EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  // The dealerships of the company not sent yet (pRevenda < 1) or the given one.
  void EnviaStoresDataLake(int pEmpresa, int pRevenda);
  void EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  // One vehicle or labour service through the data-lake library (libQuarnKovoDlkNFePdt.so),
  // synchronously; its failure raises EBibliotecaDinamica (library missing) or Exception.
  void EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString& pVeiculo);
  void EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico);
  // The data lake's customer record of a CPF through the general-functions library; the reply
  // text unchanged.
  QString BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario, const QString& pCgcEmpresa,
                               const QString& pEnderecoWeb);
  // Waits for the running posts (tests, destruction), processing events meanwhile.
  void AguardaEnviosDataLake();
  // The builders (public for the tests): "[" + objects + "]", empty without rows.
  void MontaJsonSoldItems(int PEmpresa, int PRevenda, int PNumeroNota, int PContato, const QString& PSerieNota,
                          const QString& PTipoTransacao, int PContador, QString& Json, QString& DetalheVenda);
  // A sent mark: an UPDATE whose parameters are the moment (when it names :MOMENTO, first), then
  // the row's key values, all bound.
  struct TMarcaDataLake {
    QString Sql;
    QVariantList Chave;
  };
  void MontaJsonCustomers(int PEmpresa, int PRevenda, int PCliente, QString& Json, QList<TMarcaDataLake>& Marcas);
  void MontaJsonProducts(int PEmpresa, int PRevenda, int PItemEstoque, QString& Json, QList<TMarcaDataLake>& Marcas);
  void MontaJsonStores(int PEmpresa, int PRevenda, QString& Json, QList<TMarcaDataLake>& Marcas);
  void MontaJsonProductInventories(int PEmpresa, int PRevenda, TDateTime PDtaInicio, TDateTime PDtaFim, QString& Json,
                                   QList<TMarcaDataLake>& Marcas);
  void MontaJsonSoldItemsPeriodo(int PEmpresa, int PRevenda, TDateTime PDtaInicio, TDateTime PDtaFim, QString& Json,
                                 QList<TMarcaDataLake>& Marcas);
  void CarregaParametrosDataLake(int PEmpresa, int PRevenda);
  // Settings of the last load.
  QString FCNPJDataLake, FFantasiaDataLake, FMarcaDataLake, FDominioDataLake, FCodigoMunicipio, FAmbienteDataLake,
      FURLDataLake, FRaizCnpjTesteDataLake;

  // ---- Payment hub (general/fiscal, dmFuncoesGeraisServerTrelvix*.cpp) ----
  // Each call is synchronous and gives the hub's reply text, or the error text of an HTTP error
  // status (the reply body for 400, 401, 403, 404 and 422; for other statuses the body, else the
  // status message); a transport failure raises after the closing lines of the hub log. The hub
  // log ("QuarnTrelvix_<yyyymmdd>.log" in the program folder) never holds the hub password, a
  // secret key or a token.
  QString AutenticacaoTrelvix(int pEmpresa, int pRevenda);
  QString EnviaCancelTrelvix(int pEmpresa, int pRevenda, const QString& pToken, const QString& pSecretKey,
                             const QString& pMerchantOrderId, const QString& pRequestId);
  QString BuscaPagamentoTrelvix(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken, const QString& pOrder);
  // The order of a service order (pTipo other than "B") or of a counter attendance ("B"), with
  // the lines (COD_ITEM, DES_ITEM, QTDE, VAL_UNITARIO, VAL_TOTAL, VAL_DESCONTO) and installments
  // (PARCELA, VALOR) packets; the reply gains "merchantOrderId" in front of its "requestId".
  QString PreCheckoutTrelvix(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                             const QString& pEmailCliente, double pValTotal, double pValDesconto,
                             const TDataPacket& pDatasetPagamentos, const TDataPacket& pDatasetItens,
                             const QString& pTipo);
  // The payment-link mail ("R" confirmation, "B" parts quote, else service order): empty when
  // sent, else the error text (also given to the dealership's USUARIO_RETORNO). pFileStr is not
  // used: the attachment is the file pAnexo.
  QString EnviaEmailTrelvix(const QString& pEmail, const QString& pUrl, const QString& pAnexo, const QString& pNroOS,
                            QIODevice* pFileStr, const QString& pTipo, const QString& pStatus);
  void CarregaParametrosTrelvix(int PEmpresa, int PRevenda);
  // SHA-256 of the text's Latin-1 bytes, 64 lower-case hexadecimal digits.
  static QString CalculaSha256Hex(const QString& Texto);
  void GravaLogTrelvix(const QString& Texto);
  QString MontaJsonItensTrelvix(const TDataPacket& pDatasetItens);
  QString MontaJsonClienteTrelvix(int pEmpresa, int pRevenda, const QString& pEmailCliente, const QString& pTipo,
                                  int pNroOs);
  QString MontaJsonPagamentoTrelvix(const TDataPacket& pDatasetPagamentos);
  QString MontaJsonVendedorTrelvix(int pEmpresa, int pRevenda, const QString& pTipo, int pNroOs);
  // Settings of the last load (GER_REVENDA); the shop page is URL_LOJA_TRELVIX.
  QString FUsernameTrelvix, FPasswordTrelvix, FUrlCredencialTrelvix, FUrlEnvioPagtoTrelvix, FUrlBuscaPagtoTrelvix,
      FUrlLojaTrelvix;
  QString sPvErroTrelvix;

  // ---- Automatic mail (general/fiscal, dmFuncoesGeraisServerEmail*.cpp) ----
  // Every sender goes through TEmailQuarnObject (TLS with the certificate verified, no login in
  // clear); a send the object refuses counts as a failure like a raised one, except for the
  // payment notice, which ignores its failures. Nothing raises to the caller apart from the
  // payment notice's queries.
  void EnviaEmailPagar(const QString& PDestinatario, const QString& pempresa, const QString& prevenda,
                       const QString& PNrotitulo, const QString& pnroduplicata, double pvalor,
                       const QString& pdatapagto);
  void EnviaEmailGenerico(const QString& sPfDestinatario, const QString& sPfAssunto, const QString& sPfCorpo,
                          const QString& sPfAnexo);
  void EnviaEmails(const QString& Anexo, const QString& Padrao);
  void EnviaEmailsNFSe(const QStringList& pMensagem);
  void EnviaEmailsLocacao(const QString& Anexo, int Recibo, const QString& DataEmissao, QString& Retorno,
                          const QString& NumeroNota, const QString& SerieNota, const QString& NomeCliente);
  void AvisaFalhaEmail(const QString& Texto, int UsuarioDestino);
  // The receivable-title mails (one per customer of the packet, HTML, boletos attached from a
  // private temporary folder and removed after the send; the titles marked only after a send
  // the server accepted) and the storage-return reminders (one per salesperson).
  void PreparaEmailTitulosReceber(const TDataPacket& pcdsPvAux, bool pEnvUsuario, bool pSenhaBoleto);
  bool ValidaDadosLinkBoleto(const TDataPacket& pcdsPvAux, int pCliente);
  // pArquivos: rows of PDF_BOLETO (blob) and PDF_NOME (the file name shown).
  bool EnviaEmailsTitulosReceber(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                                 const QString& pDestinatarios, const TDataPacket& pArquivos, bool pEnvUsuario);
  // The body template with "<NOME_VENDEDOR>" and "<RELACAO_NOTAS>" is the dealership's
  // FIN_PARAMETRO.EMAIL_ARMAZENAGEM_CONTEUDO.
  void PreparaEmailarmazenagem(const TDataPacket& pcdsPvAux);
  bool EnviaEmailsarmazenagem(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                              const QString& pDestinatarios);

  // ---- Database health (general/fiscal, dmFuncoesGeraisServerSaudeBanco.cpp) ----
  // Warnings through the callback: tablespaces or files close to full (W1, W2) and the database
  // close to the dealership's maximum size (W3), on Oracle and SQL Server; and an update service
  // that stopped fetching its scripts (W4, with a GER_LOG_ERRO row). Space-query failures raise.
  void VerificaTablespaces(TDBXCallback* cbPfMensagem);
  // The space rows' query for a database kind (TABLESPACE_NAME, AUTOEXTENSIBLE, TAMANHO_MAXIMO,
  // TAMANHO_REAL, ESPACO_OCUPADO, PERCENTUAL_LIVRE); empty: no space checks. Replaceable (tests).
  std::function<QString(const QString& BancoDados)> ConsultaEspacoBanco;

  // ---- Fiscal printer control file (dmFuncoesGeraisServerEcf.cpp) ----
  // Whether a sale may be printed on the cashier's fiscal printer: the register's serial and grand
  // total against the printer's enciphered control file ("Imp_" + last four characters of the
  // serial + ".txt" in the cashier's folder), repaired from the last Z reduction where allowed,
  // and no Z reduction on the processing date. Every refusal but a missing register row is
  // reported through cbPfMensagem ("mtWarning").
  bool ImpressoraFiscalOK(const QString& PCaixa, TDBXCallback* cbPfMensagem);
  // Rewrites the control file whole: the enciphered serial (the file's first line when present),
  // the enciphered grand total (18 digits, two decimals, no separator) and the program's
  // fiscal-application identity code.
  void AtualizaVendaBrutaEcf(const QString& PPastaArqCriptECF, const QString& PSerieECF, double PGrandeTotal);
  bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta, const QString& PConteudo,
                                const QString& PSerieOuValor, const QString& PImpressora);
  // The printer's last Z reduction of the session dealership ("0" for each value without one).
  void RetornaDadosUltimaRedZSavrel(const QString& Pimpressora, QString& PDataReducao, QString& PUltimaContadorReducaoZ,
                                    QString& PUltimaContadorCOO, QString& PUltimaContadorCRO,
                                    QString& PUltimaVendaBruta);
  // ---- CF-e/MFE payment reconciliation (defined in nfe/, dmFuncoesGeraisServerConciliacao.cpp:
  // a caller links nfe) ----
  // Asks the middleware (TAplicacao.UrlNorvelClient) for the reconciliation of the key and writes
  // each answer's payment, queue and return identifiers into the sale's payment lines of the
  // same client reference; a failure is reported ("mtError") and answers false.
  bool ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString& pChave, TDBXCallback* cbPfMensagem);

  int iPvIDSessao = 0;

  // ---- Components ----
  TSQLDataSet *sdsAux, *sdsRateio, *sdsAux2, *sdsFordAux, *sdsEnviaSMS, *sdsEmailSMS, *sdsMovtoItemSubstituido,
      *sdsMovtoCapaSubstituido, *sdsAuxiliar, *sdsAux1;
  TDataSetProvider *dspAux, *dspRateio, *dspAux2, *dspFordAux, *dspEnviaSMS, *dspEmailSMS, *dspMovtoItemSubstituido,
      *dspMovtoCapaSubstituido;
  TSQLDataSet *sdsFordFacil, *sdsFordSEIS, *sdsRevendaDlk, *sdsSoldItemsDlk, *sdsNotaDlk, *SQLDataSet1, *SQLDataSet2,
      *SQLDataSet3;
  TDataSetProvider *dspFordFacil, *dspFordSEIS, *dspDisponivel;
  TSQLDataSet *sdsDisponivel, *sdsBuscaGrupo;
  // The lead-programme records of one contact's providence (parameters Empresa, Revenda, Contato
  // and Providencia), each posted record applied at once.
  TClientDataSet *cdsFordFacil, *cdsFordSEIS;
  TClientDataSet* cdsImpostos;
  TDataSource* dtsImpostos;

 private:
  TSQLDataSet* CriaSds(const QString& nome, const QString& comando = QString());
  // The monthly km average of a reading since the sale date, on the session's processing date.
  int CalculaKmMedia(int KmAtual, TDateTime DtaVenda);
  TDataSetProvider* CriaDsp(const QString& nome, TSQLDataSet* ds, const QString& opcoes);
  // DLL_AtualizaTAplicacaoFuncoesGerais01 with the session values and the shared connection.
  void AtualizaFuncoesGerais01();
  void VerificaErro();
  void InsereItemSelecao(TClientDataSet& cds, int Ordem, int itemestoque, double quantidade, double valor,
                         double desconto, double pctdesconto, double val_frete, const QString& pOrdemCompraCliente,
                         const QString& pCodItemPedidoCompra, const TTributosInsereItem& t);
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  std::unique_ptr<ZbAplicacao> FAplicacaoLib;
  QString FBancoDadosLib;
  bool FIniciada = false;
  TServicosNFeFuncoesGerais FServicosNFe;
  const TServicosNFeFuncoesGerais& ServicosNFe() const;
  std::mutex FMutexCertificados;
  struct TEnviosDataLake;
  std::shared_ptr<TEnviosDataLake> FEnviosDataLake;
  // Starts the post of one document (operation, body, sale detail, reference date, marks).
  // MomentoMarcas 0: the moment the post starts.
  void IniciaEnvioDataLake(const QString& Operacao, const QString& Corpo, const QString& DetalheVenda,
                           TDateTime DataReferencia, const QList<TMarcaDataLake>& Marcas, int Empresa,
                           TDateTime MomentoMarcas = 0);
  QString MontaSoldItemsNota(int PEmpresa, int PRevenda, int PNumeroNota, int PContato, const QString& PSerieNota,
                             const QString& PTipoTransacao, int PContador, QString& DetalheVenda);
  std::thread FThreadCertificados;
  bool FVerificandoCertificados = false;  // under FMutexCertificados
  std::condition_variable FFimCertificados;
};

extern TdmFuncoesGeraisServer* dmFuncoesGeraisServer;
