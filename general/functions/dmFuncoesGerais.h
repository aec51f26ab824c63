#pragma once
// The client half of the general functions. One instance per process (dmFuncoesGerais), created
// by the main window after the general client module: it creates its server half
// TdmFuncoesGeraisServer (the shared dmFuncoesGeraisServer), binds its client datasets to the
// server's providers by name ("cds"/"sds" -> "dsp", first occurrence, case-sensitive) and checks
// that the general-functions library accepts the database version.
//
// The sources are split by family: dmFuncoesGerais.cpp (frame, handlers, date literals, time
// zone), dmFuncoesGeraisEncaminha.cpp (forwards to the server), dmFuncoesGeraisAuditoria.cpp
// (change audit, error log), dmFuncoesGeraisSQL.cpp (SQL text and key-list routines),
// dmFuncoesGeraisAgenda.cpp (report agenda and period presets), dmFuncoesGeraisGraficos.cpp
// (grid, chart and report-page services).
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "platform/data/DataPacket.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/ReconcileError.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class QObject;
class QWidget;
class TClientDataSet;
class TcxDBGridQel;
class TcxGridDBChartView;
class TcxGridDBTableView;
class TcxGridLevel;
class TdxGridReportLink;
struct TcxCanvas;
struct TcxGridTableDataCellViewInfo;
namespace LayoutTexto {
class ILayoutTXT;
}
using ILayoutTXTPtr = std::shared_ptr<LayoutTexto::ILayoutTXT>;
class TDataSet;
class TSQLDataSetQuarn;
class TDataSource;
class IRhenovaAPI;
class TdmFuncoesGeraisServer;
class TSQLConnection;
class TNFRequest_bitributacao;
class TNFRequest_Bitrib_Oficina;
struct TServicosNFeFuncoesGerais;
class TStringList;

// Raised by the creation of dmFuncoesGerais when the general-functions library refuses the
// database version (the error box was already shown): the program ends.
class EVersaoFuncoesGeraisIncompativel : public EAbort {
 public:
  explicit EVersaoFuncoesGeraisIncompativel(QString m) : EAbort(std::move(m)) {}
};

// A change of an audited register whose audit rows could not be written: the change is refused.
class EGravaLogAlteracao : public Exception {
 public:
  using Exception::Exception;
};

enum TDateOpc { doNone, doBeginDay, doEndDay };

// Card-payment data typed in: transaction number (NSU), authorization, card brand and acquirer.
using TOnDadosPagamentoCartaoDigitado = std::function<void(const QString& pNroNSU, const QString& NroAutorizacao,
                                                           const QString& pBandeira, const QString& pAdquirente)>;

// The kinds of personal data the privacy masks know.
enum TTipoCampoAnonimizacao { tcaEndereco, tcaNomes, tcaCPF, tcaFoneCelular, tcaPlacaVeiculo, tcaChassi };

// The options of the vehicle-inventory builder (MontaSQL), by their names. The text lists
// (sPfTipoTransacao, sPfSituacoes, sPfCategoriaVeiculo, sPfCategoriaVeiculoDesconsiderar, sPfComb,
// sPfFamilia) are SQL value lists (numbers or quoted texts, comma-separated) and are checked;
// sPfModelos and sPfVeiculos are plain comma lists of values.
// The three texts of the tax-classification picker (BuscaCOD_CLASSIF_CBSIBS).
using TResultArray = std::array<QString, 3>;

struct TParametrosMontaSQL {
  int iPfSelecao = 0;      // ordering: 0 vehicle, 1 chassis, 2 entry date, 3 situation
  int iPfTipoVeiculo = 2;  // 0 new, 1 used, other both
  bool bPfSituacaoPagar = false;
  bool bPfIdentificacao = false;
  bool bPfDatasPassadas = false;  // true: as the vehicles stood on tPfDataInventario by their movements
  TDateTime tPfDataInventario = 0;
  QString sPfTipoTransacao, sPfSituacoes, sPfCategoriaVeiculo, sPfModelos;
  bool bPfOrdenar = false;
  bool bPfSituacaoPagarReferencia = false;
  bool bPfConsideraDespesas = false;
  QString sPfCategoriaVeiculoDesconsiderar, sPfOutrasMarcas, sPfVeiculos;
  bool bPfRevendaBiMarca = false;
  QString sPfMarca;
  bool bCat42 = false;  // movements of the inventory date itself do not count
  bool bPfDesconsideraServicos = false;
  QString sPfComb, sPfFamilia;
};

class TdmFuncoesGerais : public TComponent {
 public:
  explicit TdmFuncoesGerais(TComponent* AOwner = nullptr);
  ~TdmFuncoesGerais() override;

  // ==== Frame ====
  void DataModuleCreate(TComponent* Sender);
  // Creates the server, binds the datasets and starts the library; a refused database version
  // shows "Versão da DLL ZbFuncoesGerais01.dll <versão> incompatível com banco versão <versão>"
  // and raises EVersaoFuncoesGeraisIncompativel.
  void SetaConexao(TComponent* apl);
  void VinculaProviderBeforeOpen(TDataSet& DataSet);
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterCancel(TDataSet& DataSet);
  void cdsPadraoAfterDelete(TDataSet& DataSet);
  void cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                               TReconcileAction& Action);
  // The SQL date-time literal of the session's database kind; doBeginDay / doEndDay give the
  // value's date at 00:00:00 / 23:59:59 (a time already in the value is dropped first).
  QString DateTimeToSQLDateTime(TDateTime ADateTime, TDateOpc AOpc);
  TdmFuncoesGeraisServer* Servidor() const { return FServidor; }

  // The dealership's time-zone difference in minutes (GER_REVENDA.FUSO_HORARIO); when it is 0,
  // null, or cannot be read, the system's own offset (minutes behind UTC, 180 for UTC-3).
  int RetornaFusoHorarioRevenda();
  static void LeFusoHorarioWindows(int& Minutos);
  // TdmGeral::VerificaMenuWebEAbreNavegador with the same arguments.
  bool VerificaMenuWeb(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai);

  // ==== Forwards to the server ====
  void PovoaUsa4CasasDecimais();
  // Salespersons of an invoice (dmFuncoesGeraisVendedorNota.cpp; messages through the error-report callback).
  bool ExisteVendedorTipo(int Empresa, int Revenda, double NotaFiscal, const QString& Serie,
                          const QString& TipoTransacao, int Contador, const QString& TipoVendedor, int Vendedor);
  bool ManutencaoVendedorNota(const QString& TipoOperacao, int Empresa, int Revenda, double NotaFiscal,
                              const QString& Serie, const QString& TipoTransacao, int Contador, int Vendedor,
                              const QString& TipoVendedor, int NovoVendedor = -1);
  // NF-e forwards (the server raises EServicosNFeIndisponiveis while they are not connected).
  void CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString& pTipoNota);
  bool VerificaServidoNFeQel(int pEmpresa, int pRevenda, QString& PDescrStatusNFE, QString& PStatusNFE,
                             bool pEmissaoNfe, const QString& pTipoNota);
  void CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe, int& pTipoIntegracaoNFe,
                        QString& pLogotipo, QString& pMarcaDagua, bool PUtiliza4DecimaisPecas);
  // The processing date-time comes back as text and is read with the program's formats (0 when
  // the authority gave none).
  void ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                   TDateTime& pDtHrProcessamento, int pRequisicao);
  // pAplicacao empty: the upper-cased file name of the running program. Library errors raise.
  void VerificaVersao(const QString& pVersao, const QString& pAplicacao);
  // DataLimite goes to the server as text in the program's date format.
  QString RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString& Veiculo,
                                                 TDateTime DataLimite, int& pCliente, QString& pFisJur);
  int BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda);
  // Web integrations and the data-lake export (dmFuncoesGeraisEncaminhaWeb.cpp).
  QString BuscaPagamentoMundipagg(const QString& pOrder);
  bool UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda);
  // Data-lake export (forwards defined in general/fiscal, dmFuncoesGeraisEncaminhaDataLake.cpp).
  void EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerieNota,
                              const QString& pTipoTransacao, int pContato, int pContador);
  void EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente);
  void EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque);
  void EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  void EnviaStoresDataLake(int pEmpresa, int pRevenda);
  void EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  void EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString& pVeiculo);
  void EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico);
  QString BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario, const QString& pCgcEmpresa,
                               const QString& pEnderecoWeb);
  // Payment hub, automatic mail and database health (forwards defined in general/fiscal,
  // dmFuncoesGeraisEncaminhaIntegracoes.cpp; dates handed over as text).
  QString AutenticacaoTrelvix(int pEmpresa, int pRevenda);
  QString EnviaCancelTrelvix(int pEmpresa, int pRevenda, const QString& pToken, const QString& pSecretKey,
                             const QString& pMerchantOrderId, const QString& pRequestId);
  QString BuscaPagamentoTrelvix(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken, const QString& pOrder);
  QString PreCheckoutTrelvix(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                             const QString& pEmailCliente, double pValTotal, double pValDesconto,
                             const TDataPacket& pDatasetPagamentos, const TDataPacket& pDatasetItens,
                             const QString& pTipo);
  QString EnviaEmailTrelvix(const QString& pEmail, const QString& pUrl, const QString& pAnexo, const QString& pNroOS,
                            const QString& pTipo, const QString& pStatus);
  void EnviaEmailPagar(const QString& PDestinatario, const QString& pempresa, const QString& prevenda,
                       const QString& PNrotitulo, const QString& pnroduplicata, double pvalor, TDateTime pdatapagto);
  void EnviaEmailGenerico(const QString& sPfDestinatario, const QString& sPfAssunto, const QString& sPfCorpo,
                          const QString& sPfAnexo);
  void EnviaEmails(const QString& Anexo, const QString& Padrao);
  void EnviaEmailsLocacao(const QString& Anexo, int Recibo, TDateTime DataEmissao, QString& Retorno,
                          const QString& NumeroNota, const QString& SerieNota, const QString& NomeCliente);
  void EnviaEmailsNFSe(const QStringList& pMensagem);
  bool EnviaEmailsTitulosReceber(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                                 const QString& pDestinatarios, const TDataPacket& pArquivos, bool pEnvUsuario);
  void PreparaEmailTitulosReceber(const TDataPacket& pcdsPvAux, bool pEnvUsuario, bool pSenhaBoleto);
  void VerificaTablespaces();
  // Special-customer classification on the given connection (dates handed over as text).
  int ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, const QString& BancoDados,
                        TDateTime DataProcessamento, int Opcao);
  bool TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente, int NroVeiculos, int Aquisicao,
                                   int Condicao, const QString& Marca, const QString& Modelo, const QString& Local,
                                   const QString& NovoUsado, const QString& BancoDados, TDateTime DataProcessamento);
  int BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, int Empresa, TDateTime DataProcessamento,
                       int& TotalRevisoes);
  void VerificaCertificados();
  // The messages of these go through the general module's error-report callback.
  QString EnviaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, const QString& sPfProvedor);
  QString EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfProvidencia,
                              const QString& sPfProvedor);
  void AtualizaVMotors(int pAvaliacao, int pIDVMotors, const QString& pJSon);
  QString BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo, bool ExibirMsgErro);
  double BuscaValorCompraVeicUsado(const QString& pEmpresa, const QString& pVeiculo);
  int BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda);
  int BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda);
  int BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda);
  int BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda);
  int BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda);
  int BuscaFormularioNotaLocacao(const QString& PTransacao, int PContato);
  int BuscaFormularioBloquetoLocacao(const QString& PTransacao, int PContato);
  // The messages of these go through the general module's error-report callback.
  bool AutopartLiberado(int PEmpresa, int PRevenda, bool ExibirMensagem);
  QString BuscaAtributoFonteFornecedora(int Fonte, const QString& Atributo, bool ExibirMsgErro);
  void AtualizaClienteBolsao(int pCliente, const QString& pValor);
  bool EnquadramentoIPI(int pEmpresa, int pRevenda, const QString& pTipoTransacao, int pCodigo_tribut,
                        int pCodCliente);
  double DescontoLoteEconomico(int cod_item, int num_lote);
  QString EscreveLogSemData(const QString& sLcArquivo, const QString& sLcErro);

  // ==== Invoice totals, fiscal indicators and feature flags (forwards) ====
  // Defined in general/fiscal (dmFuncoesGeraisIndicadores.cpp): callers link general_fiscal.
  // The server reads the first row of the dataset's data packet.
  void TotalizaNF(const TClientDataSet& cdsCapa);
  void RetornaIndicadorPresencaConsumidorFinal(int PEmpresa, int PRevenda, int PContato, const QString& POrigem,
                                               int& PIndicadorPresenca, bool& PConsumidorFinal);
  int RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP);
  QString RetornaUFCliente(int Empresa, int Revenda, int Cliente);
  bool UtilizaDataLake(int PEmpresa);
  bool UtilizaTrelvix(int pEmpresa, int pRevenda);
  bool UtilizaPagarme(int pEmpresa, int pRevenda);
  bool UtilizaWebVeiculos(int pEmpresa, int pRevenda);
  bool UsaPrecoMarkUp(int pEmpresa, int pRevenda);
  bool UsaSMS(int iPfEmpresa, int iPfRevenda);
  bool SMSCliente(int iPfCliente, int& iPfCodPais, int& iPfDDD, int& iPfCelular);
  void BuscaMediaImpostos(int pEmpresa, int pRevenda, int PitemEstoque, TDateTime pDtaInicio, TDateTime pDtaFim,
                          const QString& pPastaLog);
  bool SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString& sPfTipoSMS, const QString& sPfTipoOS);
  // Adds the error-report callback of the general client module.
  bool GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, int iPfCelular, const QString& sPfTipoSMS,
                      const QString& sPfTextoTAG, bool bPfPerguntar, const QString& sPfTipoOS, int iPfNroOS,
                      int iPfNroContato, int iPfEmpresaProposta, int iPfRevendaProposta, int iPfPropostaProposta,
                      int iPfTipoRevisaoServico, const QString& iPfChassi, const QString& iPfCampanhaRecall);

  // ==== Workshop inspection check-list and trouble-code grid (dmFuncoesGeraisOficina.cpp) ====
  // Fills cdsRelCheckListInspecao (its structure from the query) with the check-list items of the
  // kits of the order's lines whose service kind is printed; true when it has rows.
  bool GravaCheckListInspecao(int pNrOS, const QString& Impressao_Externa, const QString& Impressao_Interna,
                              const QString& Impressao_Garantia, const QString& Impressao_Revisao);
  // With bPfCriarLinhas, recreates the grid with its seven systems (TIPO_DTC, DES_TIPO_DTC,
  // DTC1..DTC6); then copies the codes of the source rows from its current row on.
  void CarregaGridDTC(TClientDataSet& dPfCdsGrid, TClientDataSet& dPfCdsFonte, bool bPfCriarLinhas);
  // True when a row of system 1, 2, 3 or 6 holds a code.
  bool VerificaDTC(TClientDataSet& dPfCdsGrid);
  // One destination row per system with a code (an emptied system's row is deleted).
  void AtualizaDTC(TClientDataSet& dPfCdsGrid, TClientDataSet& dPfCdsDestino, int iPfNroOS, int iPfNroLinha);

  // ==== CRM providences, pending SMS, visit planning (forwards; dmFuncoesGeraisCRM.cpp) ====
  // Each adds the error-report callback where the server takes one; dates travel as text.
  bool GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente, int iPfUsuario,
                             int iPfFormaContato, TDateTime tPfDtaProvidencia, const QString& sPfTexto);
  bool GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente, int iPfCodPais, int iPfDDD,
                           int iPfCelular, int iPfFormaContato, TDateTime tPfDtaProvidencia, const QString& sPfTexto,
                           const QString& sPfTipoSMS);
  // Then recreates the parameters of cdsEnviaSMS: integers EMPRESA, REVENDA, EMPRESA, REVENDA.
  void SetSQLsdsEnviaSMS();
  int ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamTamanhoFrota,
                                int iLcParamPropensaoCompra, const QString& sPfRegiao);
  int ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato, int iLcFrota);
  int ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool AjustaVisitas(TDateTime dLcParamDataReferencia, int iLcParamUsuarioVisita, bool bLcParamConsiderarSabado,
                     bool bLcParamConsiderarMeioExpediente, bool bLcParamNovoDia, int iLcParamTamanhoSalto,
                     int iLcParamContadorSalto);
  bool DiaMeioExpediente(TDateTime dLcParamDataReferencia);
  void CalculaPeriodicos(TSQLConnection* Conexao, const QString& pChassi, int pKM_Atual, bool pGeral,
                         const QString& pMarca, const QString& pFamilia, const QString& pModelo,
                         const QString& pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                         bool pAtualizarDataRealizados);
  void AtualizaTipoRevisaoContatos(TSQLConnection* Conexao, const QString& pCodigoTabelaPeriodico);
  void PesquisaContatosFordFacil();
  TDateTime ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias, TDateTime dLcParamDataReferencia,
                           bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos);
  bool VerificaContatos(int PMes, int PAno, int PUsuario, const QString& PSistematica);

  // ==== Fiscal lookups (forwards; general/fiscal, dmFuncoesGeraisConsultasFiscais.cpp) ====
  bool RetornaICMSSTPelaDIFAL(const QString& pUFCliente);
  bool CalculaStVeiculoNovoPorDIFAL(const QString& pUFCliente);
  bool RetornaFCPCompoeICMSSTDIFAL(const QString& pUFCliente);
  bool ExisteContatoLead(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  QString RetornaContratosManutencao(const QString& pChassi);
  double RetornaPrecoPublico(const QString& pValorizacao, bool pUsaPrecoMarkUp, int CodItem);
  bool VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString& pMensagemInativo);
  bool RetornaCMC7Dividido(const QString& pCMC7, int& pBanco, int& pAgencia, int& pNroCheque, QString& pConta);
  QString BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador, const QString& PSerieNota,
                      const QString& PTipoTransacao);
  // Forwarded with the client's server-message callback.
  bool GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco, bool bPfAgenda);

  // ==== Relieved ICMS (forwards with the error-report callback; general/fiscal,
  // dmFuncoesGeraisICMSDesonerado.cpp) ====
  QString RetornaICMSDESONERADO_NOVAFORMULA(int PCodigoClienteNFrm);
  double CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString& PCodigoTransacao, double PValLiquidoItem_I,
                         int pEmpresa, int pRevenda, int PIndicadorPresenca, bool PConsumidorFinal);
  double CalculaICMSDesoneradoVeiculo(const QString& PVeiculo, int PCodigoCliente, const QString& PCodigoTransacao,
                                      int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo, int pEmpresa,
                                      int pRevenda, int PIndicadorPresenca, bool PConsumidorFinal);
  double CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString& PCodigoTransacao, int PCodigoTributacao,
                                        int PCodigoOperacao, double PValLiquidoVeiculo, int pEmpresa, int pRevenda,
                                        int PIndicadorPresenca, double PValorPisMaisValorCofins);

  // ==== Parts under two tax regimes (general/fiscal, dmFuncoesGeraisDuasTributacoes.cpp) ====
  // The entries of the part still holding a balance (final entries, oldest first), with
  // ITEM_ESTOQUE_PUB and a column QuantidadeUtilizada 0; the caller owns the dataset.
  std::unique_ptr<TClientDataSet> BuscaQtdDisponivel_PecPecaDuasTributacoes(int Empresa, int Revenda,
                                                                            int pItemEstoque);
  // Links the invoice item (request, pOrdem) to the oldest entry and lowers that entry's balance
  // (not with pOpcao "E") in one update guarded by the balance; an entry that no longer holds the
  // quantity is passed over for the next. Returns the quantity used, 100000 when there is no
  // entry. pComandText, when given, is the caller's query of the candidate entries.
  double GravaFatMovimentoItemReferencia(const TNFRequest_bitributacao& sLcClasseBitTribut, int pItemEstoque,
                                         int pOrdem, double pQuantidade, TClientDataSet* cdsConsultaInvent,
                                         const QString& pComandText, const QString& pOpcao);
  void ChamaGravaNotaPecPecaDuasTributacoes(int pEmpresa, int pRevenda, double pNumeroNotaFiscal,
                                            const QString& pSerieNotaFiscal, const QString& pTipoTransacao,
                                            int pContador);
  void ChamaGravaOSPecPecaDuasTributacoes(TNFRequest_Bitrib_Oficina& sLcClasseBitTribut);
  // Links a workshop-order ("O") or budget line to an entry; an order line already linked keeps its
  // link and balance. Returns the quantity used (0: no entry).
  double GravaOficinaMaisTrib(TNFRequest_Bitrib_Oficina& sLcClasseBitTribut, int pItemEstoque, double pQuantidade);
  bool VerificaSeJaTemLancamentoNoOrcamento(int pOrcamento, int pNroLancamento, int pItemEstoque,
                                            const TNFRequest_Bitrib_Oficina& sLcClasseBitTribut);
  // "A" counter sale, "O" workshop, "P" parts (also when the type does not exist).
  QString TipoAtendimentoBitributacao(const QString& pTipoTransacao);
  // Cash closing: the counter lines of the session dealership not invoiced (SITUACAO "N") whose
  // contact is dated sPDataCaixa (the program's date text or an SQL date literal) give their
  // quantity back to their entry's balance, then are deleted, when the register sPCaixa exists.
  // A line whose give-back fails is reported and stays; one that cannot be deleted takes its
  // give-back back and is reported.
  void VerificaAtendemintosBalcaoPendentes(const QString& sPCaixa, const QString& sPDataCaixa);

  // ==== Tax reform: switches, invoice-items query, CBS/IBS/IS movement and header totals ====
  // Defined in general/fiscal (dmFuncoesGeraisReforma.cpp, dmFuncoesGeraisMovimentoImpostos.cpp):
  // callers link general_fiscal. All statements run on the session connection with bound values,
  // inside the caller's transaction; the program's decimal separator is never changed.
  // Whether the invoices must carry the reform's fields (GER_PARAM_CORINGA switches by level,
  // production or homologation by NFE_AMBIENTE, the simplified regime only when enabled).
  bool ConsiderarReformaTributaria2025();
  // The query text of one kind of invoice line ("P" parts, "L" free text, "S" services, "V"
  // vehicles; any other: ""), the same 48 columns for each kind.
  QString RetornaSQLItensDaNF(int PNumeroNota, const QString& PSerieNota, const QString& PTipoTransacao,
                              const QString& PTipoItem, int PContadorNota, int iPfEmpresa, int iPfRevenda);
  // Writes one FAT_MOVIMENTO_IMPOSTOS row per line of the invoice (API reply, or the referenced
  // invoice's row pro rata for returns, transfers received and reversals), then the header
  // totals. False with sPfMensagem (a check) or sPfMsgException (a failure: the transaction is
  // rolled back); sPfSQLInsert holds the last statement with its values.
  bool InsereMovimentoImpostos(int iPfNumeroNota, const QString& sPfSerieNota, const QString& sPfTipoTransacao,
                               const QString& sPfTipoItem, const QString& sPfOrigemDaTabelaImpostos, int iPfContato,
                               int iPfContadorNota, int iPfNumeroOs, bool bPfEhNFEletronicaServicos,
                               bool bPfFormularioEhNFe, QString& sPfMensagem, bool& bPfEmitiuNFeDePecas,
                               QString& sPfSQLInsert, QString& sPfMsgException, int iPfEmpresaDest,
                               int iPfRevendaDest, int iPfEmpresaOrig, int iPfRevendaOrig);
  QString BuscaIdMovImp();
  void RetornaUfMunicipioCategoriaCliente(int iPfCodigoCliente, int iPfEmpresaDest, int iPfRevendaDest,
                                          int iPfContato, QString& sPfUf, QString& sPfMunicipio,
                                          int& iPfCategoriaCliente, int& iPfClienteEntrega);
  // The CBS/IBS/IS calculation of one item by the fiscal web API: the reply text, or "" after
  // the "[Erro 3801] ..." box. A failure without an HTTP status raises EAbort.
  QString ChamaAPICalculoMovimentoImpostos(int PEmpresa, int PRevenda, const QString& PTipoTransacao,
                                           const QString& POrigemDaTabelaImpostos, const QString& PRealizaGravacao,
                                           int PContato, int PCodigoCliente, const QString& PVeiculoServico,
                                           int PItemEstoque, int POrdemDoItem, const QString& PNCM,
                                           double PBaseCalculo, int PPropostaVeiculo, int PNegociacaoVeiculo,
                                           int PNroOs, int PNroLancamento, int PNroSolicitacao, int PNroLancamentoSol,
                                           double PNBSServico, double dPQuantidade, const QString& sPfUf,
                                           const QString& sPfMunicipio, int iPfCategoriaCliente);
  // The dealership's file folder + "LogMovImposto-ddmmyyyy.txt".
  QString RetornaFileLogImpostos();
  // Sums the invoice's tax rows into its header with the government-purchase facts; a failure
  // rolls the transaction back and sets "[Erro 2133] Erro ao gravar a capa da nota fiscal.".
  void AtualizarImpostosNaCapaDaNF(int iPfNumeroNota, int iPfServidorPublico, int iPfTipoEnteGov, int iPfTipoOperGov,
                                   int iPfContadorNota, const QString& sPfSerieNota, const QString& sPfTipoTransacao,
                                   double dPfPercentualRedutorGov, bool bPfEhSuframa, bool bPfEhOrgaoPublico,
                                   bool bPfEhZonaFranca, QString& sPfMsgException, int iPfEmpresa, int iPfRevenda,
                                   const QString& sPfIndBemMovelUsado);
  // The GER_CST ids and the CST reference rule of an operation (nothing without a customer code
  // or any classification; the reference id is always emptied first).
  void RetornaIdTabelaGerCst(int& iPfIdCstIs, int& iPfIdCstIbsCbs, int& iPfIdCstRegular, QString& sPfIdReferenciaCst,
                             const QString& sPfTipoTransacao, const QString& sPfCodFornecedor,
                             const QString& sPfCodClassifIs, const QString& sPfCodClassifCbsIbs,
                             const QString& sPfClassTribReg);
  // "" when the typed bases and values suit the CSTs, else the first message "O CST [..] ...".
  QString ConsisteBaseECodCSTReforma(double dPfBaseCbsIbs, double dPfBaseIs, double dPfValTribCbsReg,
                                     double dPfValTribIbsMunReg, double dPfValTribIbsUfReg, const QString& sCstCbsIbs,
                                     const QString& sCstIs, const QString& sCstReg);
  int BuscaClienteTomador(int PContato);
  // The tax-classification picker over GER_CST of the tax code sPfImposto (sPfFiltroGer_CST is
  // pasted after the condition as given: callers build it from their own texts). [0] "S" when
  // another classification than sPfCOD_CLASSIF_CBSIBS_Atual was chosen, else "N"; [1] the
  // classification; [2] its first CST.
  TResultArray BuscaCOD_CLASSIF_CBSIBS(const QString& sPfImposto, const QString& sPfCOD_CLASSIF_CBSIBS_Atual,
                                       const QString& sPfFiltroGer_CST);
  // The reform values of a credit or debit note are entered by hand in the back office.
  static bool EntraComValoresRTCNaRetaguarda(const QString& sPfModadlidade, const QString& sPfTipoNotaCredDeb);
  // An advance-payment debit note (MODALIDADE "E", TIPO_NF_CREDDEB "06") of that access key.
  bool EhNDAntecipacaoPagto(int pEmpresa, int pRevenda, const QString& sPfChaveRef);

  // ==== CST and IR lookups, item tax parameters, ICMS-ST (forwards; general/fiscal,
  // dmFuncoesGeraisCST.cpp) ====
  QString RetornaCSTIPI(const QString& PEmpresa, const QString& PRevenda, const QString& PTipoTransacao,
                        const QString& PCFOP, const QString& PPessoaFisicaJurica, const QString& PComSemValorIPI,
                        const QString& PPosicaoFiscal, const QString& PComSemBaseIPI);
  QString RetornaCSTPisCofins(const QString& PEmpresa, const QString& PRevenda, const QString& PTipoTransacao,
                              const QString& PCFOP, const QString& PPessoaFisicaJurica,
                              const QString& PComSemValorPisCofins, const QString& PPosicaoFiscal,
                              QString& sPfNatOperacaoCred, const QString& PComSemBasePisCofins, QString& sPfNAT_REC);
  QString RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString& PCFOP, const QString& PSubTipo,
                                      const QString& PPessoaFisJur);
  double BuscaAliquotaIR(int PCliente, const QString& PTipo);
  double BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                              const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                              const QString& PItemOriginal);
  double RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente, const QString& pUFRevenda);
  void RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                  int Cliente, int Tributacao, const QString& TipoItem, const QString& UFForaMunicipio,
                                  const QString& NCM, int PIndicadorPresenca, double& PBasePISRefNCM,
                                  double& PBaseCOFINSRefNCM, double& PPctPisRefNCM, double& PPctCofinsRefNCM);
  void CalculaValorICMSRetido(const QString& PPara_ICMS_Retido, double Quantidade, double Valor_IPI,
                              double Pct_Margem_Lucro, double Base_ICMS_Retido, double Valor_Total_Item,
                              double Aliquota_ICMS, double Aliq_ICMS_Retido, double ICMS_Interestadual,
                              double& BaseF_ICMS_Retido, double& Valor_ICMS_Retido,
                              double& Valor_ICMS_Operacao_Propria, double& PValFCP, const QString& PSuframa,
                              double ValTotItemICMSNormal, double PPctCargaTribMedia, bool PUtilizaSuframaNordeste,
                              const QString& PSomaIPIICMSCalcST, double PctBaseICMSRetido, const QString& PUFCliente,
                              double PPctFECP, double PAliqFCPST, bool PbFCPCompoeICMSSTDIFAL,
                              const QString& PEhOrgaoPublico, bool PbSomaICMSSTBasePCC, double PValICMSComoDesconto,
                              int PNroOS, const QString& PConsumidorFinal);
  void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                                double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double& Basef_ICMS_Retido,
                                double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria);

  // The server's invoice item insertion on the packet of the caller's invoice-item dataset.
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

  // ==== IR and PCC withholding (general/fiscal, dmFuncoesGeraisRetencao.cpp) ====
  // Per line, the var arguments carry the running totals; type "T": the last line absorbs the
  // difference to the tax on the total; mode "A" rounds to cents, any other truncates.
  void CalculaIrServico(int PClienteEmissaoNFServ, int PContadorItem, int PQtdServico, const QString& PTipoCalculo,
                        double PValTotal, double& PBaseTotalIR, double& PValorIrItem, double& PValorTotalItem,
                        double& PSomatorioIRItem, double& PAliquotaIrServico, const QString& PArredondaTruncaIR);
  static void CalculaPCCServico(int iPfContadorItem, int iPfQtdServico, const QString& sPfTipoCalculo,
                                const QString& sPfArredondaTruncaPCC, double dPfValServico, double dPfPAliquota,
                                double& dPfValBaseAcumulada, double& dPfValItemAcumulado, double& dPfValItemCalculado,
                                double& dPfDiferenca);
  void CalcularIrPecas_PorItem(const QString& PEmpresa, const QString& PTipoNota, const QString& PSomaICMSRetido,
                               const QString& POrgaoPublico, int PProduto, int PCliente, double PValTotal,
                               double PValIcmsRetido, QString& Pcategoria, QString& PDescCategoria,
                               double& PBaseIRItem, double& PBaseTotalIR, double& PValorIrItem,
                               double& PSomatorioIRItem, double& PAliquotaIRItem);
  // IR of all the parts of a service order ("O"), counter sale ("B") or parts request ("R") of
  // the session's dealership: the lines in the kind's order, each run of one category taxed at
  // that category's rate. PValorIrItem is left as it was without lines, when the last run is not
  // positive or for another kind.
  void CalcularIrPecas_PorTotal(const QString& PEmpresa, const QString& PTipoNota, const QString& PTipoServicoS,
                                const QString& PSomaICMSRetido, const QString& POrgaoPublico, int PIdentificador,
                                int PCliente, double& PValorIrItem);
  // Mode "A" rounds to two decimals, anything else truncates to two.
  static double ArredondaTruncaRetencao(const QString& Modo, double Valor);

  // ==== Fiscal questions and dealership checks (general/fiscal, dmFuncoesGeraisQuestoesFiscais.cpp,
  // dmFuncoesGeraisVerificacoes.cpp) ====
  bool ClienteAptoParaDifal(int PCliente);
  // "70" gives "13", 50 to 56 and 60 to 66 give "03", others ""; a CST that is not a number raises.
  static QString RetornaNatBCCreditoPISCOFINSPorRegra(const QString& sPfCST);
  static QString DefineNumeroNota(const QString& sPfNumeroNF);
  // Spreads the invoice's freight, insurance, packaging and financial charges over the rows of
  // the dataset (posted, not applied); the difference of each goes to the first row that holds it.
  void RateioDadosAdicionais(TClientDataSet& dtsTabelaRateio, int PContato, const QString& POrigem,
                             const QString& PEmpresa, const QString& PRevenda, double PTotalPecas,
                             const QString& QuantidadeQTde);
  bool NotasOrigemValidadasSefaz(int pfEmpresa, int pfRevenda, int pfOperacao);
  // The count of payment rows of the proposal (when given, else of the contact) whose condition
  // is of the kind asked; -1 when the number is not a number or the statement fails.
  int VerificaCondPagto(const QString& sPfTipoDeConsulta, const QString& sPfNrContato, const QString& sPfNrProposta);
  bool AdiantamentoReferenciadoOK(const QString& sPfChaveRef, const QString& sPfNrContato,
                                  const QString& sPfNrProposta);
  // A note number or series holding "/", "\" or ".." opens nothing and gives false.
  bool VisualizaNota(int PCliente, const QString& Pnota, const QString& PSerie);
  void AbrePastaAnexos(int pfEmpresa, int pfRevenda, const QString& pfChassi);
  void AbrePastaDocVinculados(int PEmpresa, int PRevenda, const QString& PProposta);
  void AtualizaPedidoSalesFord(int pEmpresa, int pRevenda, int pPedido, const QString& pStatus);
  // The available value of the first open budget of the origin, department, company and
  // dealership (the supplier's when it has one; iOrcamento's when above 0) that exceeds
  // dValorSol: its value, minus the '-' and plus the '+' postings, minus the approved requested
  // materials charged to it. Sets iOrcamento to that budget; 0 (iOrcamento kept) when none.
  double VerificarValorDisponivelEmpenho(int iOrigem, int iDepartamento, int icliente, int iEmpresa, int iRevenda,
                                         double dValorSol, int& iOrcamento);
  // With "ORACLE" only: warns when the environment's NLS_LANG is not AMERICAN_AMERICA (nothing
  // is rewritten).
  void VerificaNLSLang();

  // ==== Change audit and error log ====
  // Audits the change of the current record of DataSet (kind "A", "I" or "E"; -1 company or
  // dealership: the session's) into GER_LOG_CADASTROS and GER_LOG_CADASTROS_ITENS, inside the
  // caller's transaction when there is one, else in one of its own. A row that cannot be written
  // raises EGravaLogAlteracao (its own transaction rolled back), so the change is not kept.
  void GravaLogAlteracao(TDataSet& DataSet, const QString& sPfTabela, const QString& sPfChave, const QString& sPfTipo,
                         int pEmpresa, int pRevenda);
  void GravaLogAlteracaoBeforePost(TDataSet& DataSet);
  void GravaLogAlteracaoAfterDelete(TDataSet& DataSet);
  bool GravaLogErro(int PUsuario, const QString& PFormulario, const QString& PEMessage, const QString& PSQL,
                    const QString& PMensagem, int PEmpresa, int PRevenda, const QString& pQuarnKovo);

  // ==== SQL text and key-list routines ====
  QString SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa, const QString& PCampoRevenda,
                            int Opcao, const QString& Separador);
  QString SQLChaveComposta(const QString& PLista, const QString& PCampos, const QString& SeparadorCampos,
                           const QString& SeparadorRegistros, const QString& PFormato);
  std::unique_ptr<TStringList> SeparaCamposChave(const QString& XStr, const QString& SeparadorRegistros,
                                                 bool aspasSimples, const QString& SeparadorCampos);
  QString AgrupaCamposChave(const TStringList& XStrs, const QString& separadorRegistros, bool entreAspas,
                            const QString& separadorCampos);
  static QString ReplaceString(const QString& Value, const QString& Search, const QString& Replace);
  static TDateTime StrParaData(const QString& pTexto);

  // ==== Vehicle inventory SQL and cost expressions ====
  // The selection text of the vehicle inventory (columns INDICA_PROPRIEDADE 0, the ordering and
  // break columns, CEST, identification, model, VAL_CUSTO_CONTABIL, CFOP_ENTRADA, DADOS and TIPO).
  QString MontaSQL(int iPfEmpresa, const QString& sPfRevendas, const TParametrosMontaSQL& Parametros);
  QString MontaSQL(int iPfEmpresa, int iPfRevenda, const TParametrosMontaSQL& Parametros);
  // The vehicles held for or by third parties on PDataInvVeiculo: those whose last movement at
  // the dealership up to that date (by date, type and operation) is of one of the transaction
  // types PTransaPoderTerceiros; reads what the last MontaSQL left.
  QString MontaSQLQtdVeicTerceiros(int PEmpresa, const QString& PRevenda, const QString& PTransaPoderTerceiros,
                                   TDateTime PDataInvVeiculo, const QString& PIndicaPropriedade,
                                   const QString& sPfVeiculos);
  // The transactions of the session's dealership that do not move stock, as a quoted list for an
  // IN condition ("A B" gives "'A','B'"; the items end at the first empty one).
  QString ObtemTransacoesNaoConsiderar();
  // Parts of third parties in the dealership's stock (consignment, repair, simple remittance):
  // pMostrarPT "P" lists the open balance of the entries; PBalcao adds the counter-sale exits.
  QString MontaSQLQtdPecasPertenceTerceiros(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                            const QString& pDataInicial, const QString& pDataFinal,
                                            const QString& pMostrarPT, const QString& PGrupos,
                                            const QString& PMarcas, int PPItem, int PUItem, const QString& PTabela,
                                            const QString& PAnoeMesTabela, const QString& sPfPecas, bool PBalcao);
  // The dealership's own parts with third parties: workshop remittances not returned, exits of
  // the transactions that do not move stock, transfers to third parties, a third party's warehouse.
  QString MontaSQLQtdPecasTerceiros(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                    const QString& pDataInicial, const QString& pDataFinal, const QString& PGrupos,
                                    const QString& PMarcas, const QString& PTabela, const QString& PAnoeMesTabela,
                                    int PAno, int PMes, bool PConsideraTransfTerceiros, int PPItem, int PUItem,
                                    const QString& sPfPecas);
  // The fulfilment operation's parts (pAno and pMes are not used).
  QString MontaSQLQtdFulfillment(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                 const QString& pDataInicial, const QString& pDataFinal,
                                 const QString& pTipoFulfillment, const QString& pTabela, const QString& sPfPecas,
                                 const QString& pAnoMesTabela, int pAno, int pMes, int PPItem, int PUItem);
  // "0" unless the last build asked to take the internal services off the cost.
  QString DesconsideraServicos(const QString& pEmpresa, const QString& pRevenda_Origem, const QString& pChassi);
  QString MontaSQLValorCustoHistorico(const QString& vcr_proposta, const QString& vcr_veiculo);
  QString MontaSQLValorCustoPresente(const QString& vcr_proposta, const QString& vcr_veiculo);
  QString MontaSQLValorLucroBruto(const QString& vcr_proposta, const QString& vcr_veiculo);
  QString MontaSQLValorLucroGerencial(const QString& vcr_proposta, const QString& vcr_veiculo);
  QString MontaSQLValorPresenteVenda(const QString& vcr_proposta, const QString& vcr_veiculo);

  // ==== Dealer, brand and document validators, text routines ====
  QString FaixaCEPValidos(const QString& pfEstado);
  bool ValidaMarca();
  QString ValidarNumeroDN(const QString& sNumeroDN, const QString& sDigitoDN, const QString& sMarca,
                          bool bExibeMensagem, const QString& sMsg);
  QString FormataNumeroDN(const QString& sPvNumeroDN, const QString& sPvDigitoDN, bool bFormata);
  QString ValidarFormatoAnoMes(const QString& sPfAnoMes);
  QString FormataCNPJCPF(const QString& sPfCNPJCPF);
  bool ProcuraStringEmString(const QString& pCampo, const QString& pCaracter);
  static QString RetiraZeros(const QString& Codigo);
  static QString RetiraBarras(const QString& Codigo);
  static QString RetiraEspacos(const QString& Codigo);
  static QString RetiraPontos(const QString& Codigo);
  static QString Retiratraco(const QString& Codigo);
  // The most recently factory-bought vehicle of the company still in stock that is identical to
  // pfVeiculo (model, colour, options, years, package), bought before it and not held by another
  // live proposal of the company and dealership; true with its code, false with "". A vehicle
  // code that is not a number raises EConvertError.
  bool ExisteVeiculosMaisAntigos(int pfEmpresa, int pfRevenda, int pfProposta, const QString& pfVeiculo,
                                 QString& pfVeiculoMaisAntigo);
  // 0 valid, 2 not 17 characters, 3 a forbidden character (not checked for brand kinds "Q", "T").
  int ChassiValido(const QString& chassi);
  bool ChecaCEP(int pfCep, const QString& pfEstado);
  void CalculaTempo(TDateTime PDtaInclusao, TDateTime PDtaExclusao, bool BAlteraPeriodicidade, QString& SPeriodicidade,
                    QString& SQtdPeriodicidade, TDateTime& PDtaExclusaoAlt);
  int CalculaKmMedia(TDateTime DtaVenda, int KmAtual);
  // Opens each existing image file of the customer and sequence (one per extension of the
  // dealership's TERMINACAO_IMAGEM, at most 12): true when one was opened. Wrong image settings
  // show their message and give true; a customer without a row gives false.
  bool VisualizaImagemCliente(int PCliente, int PSequencia);
  // ---- DANFE image files (dmFuncoesGeraisDanfe.cpp) ----
  // Copies the file (written whole) into the dealership's DANFE image folder
  // (GER_REVENDA.DIR_IMAGEM_NOTA_FISCAL) as customer document (14 digits) + separator + note +
  // separator + series + separator + "Danfe" + the source's extension; sPbNomeArquivo keeps the
  // name. False for an unknown customer, a missing source, a name holding "/", "\" or "..", or
  // a failed copy; without a folder the settings message and false.
  bool GravaArquivoDanfe(const QString& PArquivoOrigem, int PCliente, const QString& Pnota, const QString& PSerie);
  // Opens a file of that folder with the desktop's program (the injectable external-program
  // service); true when opened or when no name is given. Only a plain file name (no "/", "\" or
  // "..") of a .pdf, .jpg, .jpeg, .png, .bmp or .tif file that exists there is opened.
  bool VisualizaArquivoDanfe(const QString& PNomeArquivo);
  QString sPbNomeArquivo;
  // Runs the browser on the link and waits for it; true when it ran.
  bool VisualizaLink(const QString& PNavegador, const QString& PLink);
  // Minus the absolute value of the account's figure: the text of Sender when it is a line edit,
  // replaced by VALOR of the row CODIGO = sLcConta of dtsValor (the data source's dataset; 0 when
  // not found), replaced by the same in cdsValor. Any failure gives 0.
  double SnapOn_ObtemValorContaNegativa(QObject* Sender, TDataSet* dtsValor, const QString& sLcConta,
                                        TClientDataSet* cdsValor);
  // The web front end's form request for this module.
  int ShowModalQuarn();
  QString ExtraiDigito7DoNumeroDN(const QString& sPfNumeroDN);
  QString IncluiDigito7NoNumeroDN(const QString& sPfNumeroDN, const QString& sPfTabela);

  // ==== Fiscal document rules ====
  // An empty key, or one of another model than 55, is accepted; a wrong check digit shows
  // "[Erro 2647] ... Motivo [99] - [Chave de Acesso da Nota Fiscal Eletrônica inválida.]" and
  // refuses it; then the key's status at the authority through ConsultaSituacaoChaveAcesso.
  bool ValidaChaveAcesso(int pEmpresa, int pRevenda, const QString& pChaveAcesso);
  // The status query of an access key at the tax authority: true when the key is usable (status
  // 100, 150 or 124), else the status and its description. LigaServicosNFe sets it to
  // SituacaoChaveAcessoSefaz. Unset (a program without the NF-e services): the check stops after
  // the check digit.
  std::function<bool(int pEmpresa, int pRevenda, const QString& Chave, QString& Status, QString& Descricao)>
      ConsultaSituacaoChaveAcesso;
  // The key at the authority: the dealership's NF-e service must answer (VerificaServidoNFeQel,
  // "NFe", issuing); the protocol query of the key's own state (GER_NFE_WEBSERVICE of the state
  // coded in the key's first two digits, production or homologation by the environment) stands
  // in for the application's address and state code during the query (ConsultaNfe), and they
  // are put back afterwards, also after a failure. A state without a protocol-query address
  // gives status "99" and a message naming the state code.
  bool SituacaoChaveAcessoSefaz(int pEmpresa, int pRevenda, const QString& Chave, QString& Status, QString& Descricao);
  // The server's IniciaVendaSatNorvel.
  bool IniciaVendaSatNorvel(int pEmpresa, int pRevenda, const QString& pEstabelecimento, const QString& pSerialPos,
                            const QString& pCnpj, double pIcmsBaseSAT, double pValorTotalVenda,
                            QString& pReferenciaClient, QString& pIdPagamento, const QString& pGuidPOS);
  // Connects the NF-e services to the server and sets ConsultaSituacaoChaveAcesso.
  void LigaServicosNFe(const TServicosNFeFuncoesGerais& Servicos);
  QString fRetornaModeloNF(const QString& sPfSERIE_NOTA_FISCAL, const QString& sPfCOD_MODELO_NF_USOFISCAL,
                           const QString& sPfNFE_CHAVE_ACESSO, const QString& sPfNFSE_CHAVE_ACESSO,
                           const QString& sPfCFOP, double dPfTOT_servicos, const QString& sPfChamadoDe,
                           const QString& sPfVersaoLayOut);
  // The authority code of NF-e events of the dealership's NF-e state (correction-letter code
  // when a correction-letter service is set; production or homologation); empty or "0": "91"
  // for an SVC authoriser, else the session state's ORGAO_RECEPCAO_EVENTO_NFE.
  QString RetornaOrgaoEventoNFe(int Empresa, int Revenda);
  // ---- NF-e event requests (defined in nfe/, dmFuncoesGeraisEventos.cpp: a caller links nfe) ----
  // Forwards to the like-named server methods, adding the dealership's time-zone offset and the
  // receiving authority. EventoNFe: the offset of pEmpresa/pRevenda (0: the machine's bias) and,
  // for the recipient's manifestations (210200, 210210, 210220, 210240), PRO_/HOM_ORGAO_MANDEST,
  // else PRO_/HOM_ORGAO_EVENTO of the dealership's NF-e state; empty: the state's
  // ORGAO_RECEPCAO_EVENTO_NFE. EventoAtorInteressado: the manifestation authority, the caller's
  // offset. The XML texts pass unchanged (their characters, never re-encoded).
  bool EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                 const QString& pWebService, const QString& MotivoEvento, double PNrRequisicao, QString& pDescrStatus,
                 QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                 const QString& pCNPJ);
  bool EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                             const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                             double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
                             QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                             const QString& pCNPJ, const QString& pCNPJAutorizado, const QString& pTpAutorizacao);
  bool CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso,
                        const QString& MotivoCC, double PNrRequisicao, QString& pDescrStatus,
                        QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento);
  bool EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                             const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                             const QString& sPfProtAutNFe, double PNrRequisicao, QString& pDescrStatus,
                             QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                             const QString& pCNPJ);
  bool CancelaNFe(int pEmpresa, int pRevenda, const QString& pChaveAcesso, const QString& pProtocoloEmissao,
                  const QString& pJustificativa, const QString& pWebService, const QString& pVersao,
                  double PNrRequisicao, QString& pDescrStatusNFE, QString& pProtocoloCancel, int& pStatus,
                  QString& pXmlCancel, QString& pDanfe, const QString& sPfTipoEvento, int iPfSequencia);
  // The CBS/IBS events of one item: the session dealership's offset, the national environment
  // ("91") as the authority.
  bool EventoCBSIBS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                    const QString& pChaveAcesso, const QString& pOrdem, const QString& pWebService,
                    const QString& sPfMotivoEvento, const QString& sPfProtAutNFe, double PNrRequisicao,
                    QString& pDescrStatus, QString& pProtEnvioEvento, int& pStatus, QString& pXmlEvento,
                    QString& pXmlEnvioEvento, const QString& pCNPJ, const QString& pUNIDADE, double pIBS, double pCBS,
                    double pQUANTIDADE, double pCRED_IBS, double pCRED_CBS, TDateTime dtPfData, double pBC,
                    double pPCRED_IBS, double pPCRED_CBS, int pCCredPres);
  // The payment confirmation (ECONF): the session dealership's offset, the event authority of
  // pEmpresa/pRevenda (RetornaOrgaoEventoNFe).
  bool EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                   const QString& pWebService, const QString& sPfMotivoEvento, double PNrRequisicao,
                   QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                   QString& pXmlEnvioEvento, const QString& pCNPJ, const QString& sPfTPAG, const QString& sPfIndPag,
                   const QString& sPfCNPJPag, const QString& sPfUFPag, const QString& sPfCNPJIF,
                   const QString& sPftBand, const QString& sPfcAut, const QString& sPfCNPJReceb,
                   const QString& sPfUFReceb, double dPfValor, TDateTime dtPfDataRec);
  // The authority of the dealership's NF-e state for the event type (see EventoNFe).
  QString OrgaoEventoNFeRevenda(int pEmpresa, int pRevenda, bool pManifestacao);
  // CODIGO_MD5 of GER_DADOS_PAF_ECF for the session dealership's state, else of "SP", else "".
  QString RetornaCodigoMD5();
  static bool VaiParaC500(const QString& sPfModelo, const QString& sPfCFOP);
  static QString RetornaBlocoPisCofins(const QString& sPfModeloDoc, const QString& sPfCFOP);
  static bool VerificaMotivoDesoneracaoPorCST(const QString& sPCST, const QString& sPMotivoDesoneracao,
                                              QString& sPErro);
  // The interstate ICMS sharing (DIFAL) of one invoice line, on the module's connection: whether it
  // applies and its base, rates, values and shares (PBCFCP in and out: the poverty-fund base). The
  // origin of the operation's lookups is sPvTipoOS when set; iPvAnoDevolucao, when set, fixes the
  // sharing percentage; method "P" leaves its letter in sPvFormaCalcImpostosNT201503 and its
  // interstate value in dPvValICMSInterUFEnv.
  void VeSeCalcICMSOperInter(const QString& PCliente, const QString& PCodCFOP, const QString& Porigem, int PContato,
                             double PValorLiq, double PValIPI, QString& PUFCliente, bool& PCalcICMSOperInter,
                             double& PPctParilhaICMSInter, double& PAliqICMSUFDest, double& PAliqICMSUFEnvol,
                             double& PAliqICMSCombPobre, double& PValICMSPartilUFRem, double& PValICMSPartilUFDest,
                             double& PValICMSCombPobreza, double& PVBCUFDest, double& PBCFCP,
                             double& pPCT_FCP_DIFERIDO, double& pVAL_FCP_DIFERIDO, double& pVAL_FCP_EFETIVO,
                             double& pVAL_ICMS_Normal);
  // The facts of a separate delivery place (customer PCliente) of the session dealership; the
  // outputs stay as they came when the customer is not found.
  void ConfereEnderecoEntrega(const QString& PCliente, const QString& POrigem, int PContato,
                              QString& pUF_ClienteEntrega, QString& pConsumidorFinal_ClienteEntrega,
                              QString& pContribuinte_ClienteEntrega, QString& pIndicadorPresencao_ClienteEntrega);
  QString sPvTipoOS;
  int iPvAnoDevolucao = 0;
  QString sPvFormaCalcImpostosNT201503;
  double dPvValICMSInterUFEnv = 0;

  // ==== Report agenda and period presets ====
  // PGravar true: writes the GER_AGENDAMENTO row of Menu and Contador with the values of the
  // controls under PPai (a new row also gets FREQUENCIA "M", DIA_GERACAO "1", HORA_GERACAO now,
  // DIRETORIO the program's working folder and PERIODO "AU"); false: deletes it.
  void GravaAgenda(QWidget* PForm, QWidget* PPai, bool PGravar, int Contador, int Menu, const QString& Botao);
  // Puts the saved values back and sets TAplicacao.ProcessoAgenda (-1 when PROCESSO is null);
  // nothing without a row.
  void RestauraAgenda(QWidget* PForm, QWidget* PPai, int Contador, int Menu);
  // Moves the date controls under PPai from DataAnt (the last run) to today by preset Tipo
  // ("AU", "ME", "MD", "AM", "AD", "AC").
  void AtualizaDatas(QWidget* PForm, QWidget* PPai, const QString& Tipo, TDateTime DataAnt);
  void AtualizaDatas(QWidget* PForm, QWidget* PPai, const QString& Tipo, TDateTime DataAnt, TDateTime Hoje);
  void GravaConfiguracaoTela(QWidget* PForm, QWidget* PPai);
  void RestauraConfiguracaoTela(QWidget* PForm, QWidget* PPai);
  QString Config;

  // ==== Record selection and small dialogs ====
  // Shows the rows of SqlString in the record-selection form. ListaTitulos: ";"-separated titles,
  // each optionally "Title|width"; columns past the list keep their field's name. CampoChave: the
  // key fields (";"-separated, named by their titles); one key takes the column at SeleIndex.
  // TituloJanela starting with "NOTMULT": single choice, caption from its 8th character. On
  // entry SeleStList holds the keys shown checked; on a confirmation it holds the chosen keys
  // (several key fields joined by "<|>") and the result is true; a cancel leaves it (sorted).
  bool SelecionaRegistros(const QString& SqlString, const QString& CampoChave, const QString& TituloJanela,
                          const QString& ListaTitulos, int SeleIndex, TStringList* SeleStList);
  bool SelecionaRegistros(const QString& SqlString, const QString& CampoChave, const QString& TituloJanela,
                          const QString& ListaTitulos, TStringList* SeleStList);
  // The next multiple selection opens with every row checked and only confirms the current row;
  // caption ATextoJanela ("Confirme os dados" when empty). Cleared when that dialog closes.
  void ApenasConfirmaMultiSelecaoRegistros(const QString& ATextoJanela);
  // A drop-down choice among Lista (positioned on Selecao when present): true with the chosen
  // text on OK; false, Selecao unchanged, on cancel.
  bool InputComboBox(const QString& ACaption, const QString& APrompt, const QStringList& Lista, QString& Selecao);
  // The descriptions of the functions pfFuncoes (an SQL value list of codes) in a read-only grid.
  void MostraGrigFuncoes(const QString& pfFuncoes, const QString& pfCaption);
  bool ApenasConfirmaMultiSelecao() const { return FApenasConfirmaMultiSelecaoRegistros; }
  // Clears Lista and adds the parts of the trimmed Texto split at ";" (none for an empty text).
  static void SeparaItensLista(const QString& Texto, TStringList& Lista);

  // ==== Privacy masks of personal data (by the session's brand; no database) ====
  // "AUDI": the first word and "*" for the letters and digits after it, up to three; "MBB": the
  // first word and the last word's initial ("JOAO S."); other brands: the first word.
  static QString AjustaNomeClienteLGPD(const QString& pNome, const QString& sLcMarca);
  // Every character but the last four becomes "*".
  static QString AjustaPlacaLGPD(const QString& Placa);
  QString RetornaAnonimizado(const QString& sPbInformacao, TTipoCampoAnonimizacao iPbTipo);
  static QString AcrescentaCaracteres(const QString& Texto, int Quantidade, QChar Caractere);
  // Case-insensitive count of Caractere in Texto.
  static int ContaCaractere(QChar Caractere, const QString& Texto);

  // ==== Fixed-width text layouts ====
  ILayoutTXTPtr CriaLayoutTXT(const QString& Separador);
  // ";" and the twelve columns of the payroll movement file.
  ILayoutTXTPtr CriaLayoutTXTRhenova();
  // The payroll system's web-API client (general/fiscal/RhenovaAPI.h).
  std::shared_ptr<IRhenovaAPI> CriaRhenovaAPI();

  // ==== Filter description, grid export and spreadsheet cells ====
  // Refills cdsParametrosRel with one row per filled filter under PPai, labelled by the control's
  // "HelpKeyword" property (controls without one add nothing); rows in the reverse of the walk.
  void ExportaFiltro(QWidget* PForm, QWidget* PPai);
  // The visible columns and every row of the grid's active view as an Excel workbook named
  // pArquivo (written whole); opened afterwards when pAbreAuto and the user holds function 269.
  void ExportaGridExcel(const QString& pArquivo, TcxDBGridQel* pView, bool pAbreAuto);
  // (Re)creates cdsPlanilhaExcel empty, ordered by its unique "CHAVE" (WORKSHEET;CELULA).
  void CriaDatasetPlanilhaExcel();
  // One cell; a second one with the same worksheet and cell raises.
  void GravaDatasetPlanilhaExcel(const QString& PWorkSheet, const QString& PCelula, const QString& PValor,
                                 const QString& PAlinhamento, int PCor, bool PNegrito, const QString& PNomeFonte,
                                 int PTamanhoFonte, int PCorFonte, bool PBorda, bool PMerge,
                                 const QString& PVersaoPlanilha);

  // ==== Company/dealership filters and user permissions (forwards) ====
  QString VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda, int iPfMenu,
                                 int iPfUsuario);
  bool BuscaMenuLiberado(int PMenu, int PUsuario);
  QString BuscaDescricaoFuncao(int pfFuncao);
  // LstUsuarios: the checked logins, in list order.
  bool PlublicaConsultaCxGrid(const QStringList& LstUsuarios, const QString& pFormulario, int PConsultaSalvar);

  // ==== Register query texts and small lookups (dmFuncoesGeraisConsultasCadastros.cpp) ====
  // The sister companies of a master company (EMPRESAS_DESTINO of its GER_EMPRESA row when
  // EMPRESA_MASTER is 'S'), in order; a piece that is not a number gives 0.
  QList<int> EmpresasDuplicacao(int PEmpresaOrigem);
  // Pick-list query texts of the companies, dealerships and brands a user may choose for a menu
  // (a user of group 0, or user 0, sees every GER_REVENDA row).
  QString BuscaEmpresaRevendaUsuario(int PMenu, int PUsuario);
  QString BuscaEmpresaRevendaUsuarioVendedorPadrao(int PMenu, int PUsuario);
  QString BuscaRevendaUsuario(int PMenu, int PUsuario);
  QString BuscaEmpresaUsuario(int PMenu, int PUsuario);
  QString BuscaMarcaUsuario(int PMenu, int PUsuario);
  // PSelecao "N": PMarca is a comma-separated list of brands and the user is not considered.
  QString BuscaRevendaMarcaUsuario(int PMenu, int PUsuario, const QString& PMarca, const QString& PSelecao);
  // Column sPfField of the GER_CST row of the tax and classification; empty when none.
  QString BuscaStringNaGer_CST(const QString& sPfImposto, const QString& sPfCOD_CLASSIF_CBSIBS_Atual,
                               const QString& sPfField);
  // The CFOP's item value counts in the invoice total (INDTOT 1, the default).
  bool TestaSomarAoTotalNF(const QString& pCodCFO);
  bool PermissaoMenuLancamentos(int Menu, int Empresa, int Revenda, qint64 Titulo, const QString& Duplicata,
                                const QString& txtTipo, const QString& txtCaminho, const QString& txtTipoOrig);
  int BuscaProximoNroLancamento(int Contato);
  bool UtilizaSalesForceFord();
  bool UtilizaAgendaOnlineFCA();
  // The feature flags of the session's company and dealership.
  bool UtilizaPagarme();
  bool UtilizaTrelvix();
  bool UtilizaWebVeiculos();
  // The gate released every invoice of the vehicle proposal; pDtLiberacao: the expected delivery.
  bool PortariaLiberada(int pProposta, int pEmpresa, int pRevenda, TDateTime& pDtLiberacao);
  bool PortariaLiberada(int pProposta, int pEmpresa, int pRevenda);
  // The vehicle's last closed invoice is of a transaction type the new one is linked to.
  bool VerificaTransacoesVinculadas(int iPfEmpresa, const QString& sPfVeiculo, const QString& sPfTransacao,
                                    QString& sPfMensErro);
  static QString PegaDescricaoCategoria(const QString& pTipoCategPeca);
  // Field Campo (from 1) of the line, every "." removed; empty when the line has fewer fields.
  static QString BuscaValorCampo(const QString& LinhaArq, const QString& Separador, int Campo);

  // ==== Report text export ====
  // The tax values of a part under two regimes, and their texts for a detail table.
  struct TValoresDuasTributacoes {
    double QuantidadeMovto = 0, QtdPecPecaDuasTributacoes = 0, ValorICMS_Outros = 0, AliqICMS_Outros = 0,
           BaseICMS_Outros = 0, Outros = 0, Isento = 0, ValorICMS = 0, AliqICMS = 0, BaseICMS = 0, ValorICMSRet = 0,
           BaseICMSRet = 0, BasePis = 0, ValorPis = 0, BaseCofins = 0, ValorCofins = 0, CustoComICMSret = 0,
           CustoSemICMSret = 0;
  };
  struct TTextosDuasTributacoes {
    QString ValorICMS_Outros, AliqICMS_Outros, BaseICMS_Outros, Outros, Isento, ValorICMS, AliqICMS, BaseICMS,
        ValorICMSRet, BaseICMSRet, BasePis, ValorPis, BaseCofins, ValorCofins, CustoComICMSret, CustoSemICMSret;
  };
  // (Re)creates cdsCamposArquivo empty (ORDEM unique, CAMPO); before each field choice.
  void CriaDatasetCamposArquivo();
  // The user's choice of fields of dtsTabela ("QUEBRA..." not offered) into CamposTabelaMaster or
  // CamposTabelaDetalhe: the names single-quoted and joined by ",", or "Cancelou".
  void SelecionaCamposArquivo(TDataSet& dtsTabela, bool TabelaMaster, const QString& NomeTabela);
  // The chosen fields as ";" lines (ANSI, CR LF): the master header, the detail header (";" first),
  // then each master row followed by its detail rows (the loader positions the detail). The file:
  // the export folder + processing date digits + user + ".txt", else asked for.
  void GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, TDataSet* dtsTabelaDetalhe,
                           const std::function<void()>& FuncaoCarregaTabelaDetalhe);
  // Master only; CaminhoeNomeArquivo first when set; a file that cannot be created shows
  // "[Erro 2633] ..." and writes nothing.
  void GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe);
  // Master only; PedeNomeArquivo always asks for the file.
  void GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, bool PedeNomeArquivo);
  // Each value above 0 prorated to the part's quantity (two decimals), rates as they are; texts
  // "##0.00" with a point.
  static void GeraCamposParaTabelaDetalhe(const TValoresDuasTributacoes& Entrada, TTextosDuasTributacoes& Saida);
  QString CamposTabelaMaster, CamposTabelaDetalhe, CaminhoeNomeArquivo;
  std::function<void()> vGetFuncaoCarregaTabelaDetalhe;

  // ==== Grid, chart and report-page services (dmFuncoesGeraisGraficos.cpp) ====
  // The standard printed page of a grid: top margin 25000 (28000 with pFiltro4, 31000 with
  // pFiltro5), no title, company, dealership and filters at the left (pFiltro4 and pFiltro5 only
  // when filled), the title in the centre below as many empty lines, page number and date at the
  // right, the user in the footer.
  static void PadraoRelatorio(TdxGridReportLink& pLink, const QString& pTitulo, const QString& pUsuario,
                              const QString& pEmpresa, const QString& pRevenda, const QString& pFiltro1,
                              const QString& pFiltro2, const QString& pFiltro3, const QString& pFiltro4,
                              const QString& pFiltro5);
  // The standard page, then the preview: at natural size while the chart level is the one shown;
  // fit to page afterwards.
  static void ImprimeGridGrafico(TdxGridReportLink& pLink, TcxGridLevel* pLevelChart, const QString& pTitulo,
                                 const QString& pUsuario, const QString& pEmpresa, const QString& pRevenda,
                                 const QString& pFiltro1, const QString& pFiltro2, const QString& pFiltro3,
                                 const QString& pFiltro4, const QString& pFiltro5);
  // Shows pLevel and, on its chart: 0 the "_VLR" series only, 1 "_QTD", 2 "_PER", 3 all; any
  // other item leaves the series as they are.
  static void ConfiguraGrafico(TcxGridLevel* pLevel, int pItem);
  // Series pContador of pView is shown when its name contains pTipo, hidden otherwise.
  static void TipoGrafico(const QString& pTipo, int pContador, TcxGridDBChartView* pView);
  // The field of the last sorting column in column order, with AscDesc "A"/"D" and IndiceDefault
  // true; without a sorting column "" and both left as they came.
  static QString RetornarIndiceCxGridQel(QString& AscDesc, bool& IndiceDefault, const TcxGridDBTableView& Grade);
  // The expand and group buttons of a grouped listing: a button named "spdExpande" expands every
  // group of pView, one named "spdAgrupa" collapses them all; any other name (or no button or
  // view) does nothing.
  static void AgrupaExpandeGrid(QObject* pBotao, TcxGridDBTableView* pView);
  // The font colour of a stock-age cell from the days in column pColuna: below 16 black, to 30
  // gray, to 60 teal, to 90 blue, then red.
  static void CorDiasEstoque(int pColuna, const TcxGridTableDataCellViewInfo& pAViewInfo, TcxCanvas& pACanvas);
  // Shows pPanel in a fixed-size modal window captioned pCaption; afterwards the panel is hidden
  // and given back to its parent.
  static void AbreFormLegenda(const QString& pCaption, QWidget* pPanel);
  // Every data check box of PForm left grayed (undetermined), bound to a field of a dataset in
  // edit or insert, writes its ValueUnchecked into the field: an undetermined box is stored as
  // unchecked.
  static void AjustaCampoIndeterminado(QWidget* PForm);

  // ---- Fiscal printer and CF-e/MFE reconciliation (forwards with the message callback;
  // ConciliarCFeMFE defined in nfe/, dmFuncoesGeraisServerConciliacao.cpp) ----
  bool ImpressoraFiscalOK(const QString& PCaixa);
  void AtualizaVendaBrutaEcf(const QString& PPastaArqCriptECF, const QString& PSerieECF, double PGrandeTotal);
  // The date of the reduction as text.
  void RetornaDadosUltimaRedZSavrel(const QString& Pimpressora, QString& PDataReducao, QString& PUltimaContadorReducaoZ,
                                    QString& PUltimaContadorCOO, QString& PUltimaContadorCRO,
                                    QString& PUltimaVendaBruta);
  bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta, const QString& PConteudo,
                                const QString& PSerieOuValor, const QString& PImpressora);
  bool ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString& pChave);

  // ---- Forwards of the workshop, grid-layout, rental, SAP, reopening and storage-mail services ----
  bool KmValida(TSQLConnection* Conexao, const QString& pChassi, int pKM, int pNroVirada, const QString& pDataEmissao);
  QString BuscaTipoFamilia(const QString& sPfChassi);
  void RestauraPadraoGrid(int pUsuario, const QString& pUnit, TcxGridDBTableView* pView, int pContador);
  void GravaPadraoGrid(int pUsuario, const QString& pUnit, TcxGridDBTableView* pView, int iLcPContador,
                       const QString& sLcPDesConfiguracao);
  bool DeveReabrirOS(int iPfFatOperacaoOri, QString& sPfTipoOS, QString& sPfTipoNFOS, int& iPfContatoOS,
                     QString& sPfSolicitacoesOs);
  // (general/fiscal, dmFuncoesGeraisEncaminhaIntegracoes.cpp)
  void ConsisteMovimentosLocacoes();
  // While the server waits for SAP, a borderless waiting panel centred on the screen and the
  // hourglass cursor; both go when the call ends, also by an exception.
  bool VerificaClienteSAP(int pCliente, double& pVlrLimite, double& pVlrUtilizado, double& pVlrDisponivel,
                          int& pCodClienteFaturamento);
  void PreparaEmailArmazenagem(const TDataPacket& pcdsPvAux);
  // (nfe/, dmFuncoesGeraisEncaminhaNFe.cpp) The NSU of the distributions is 64-bit.
  bool InutilizaNFE(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                    double pNroFinal, QString& pStatus, QString& pMotivo, QString& pProtocolo,
                    QString& pXmlInutilizacao);
  bool InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                          double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente, const QString& pWsNfeInutilizacao,
                          const QString& pNfeTipoUtilizacao, const QString& pWsIntegracaoNfe, const QString& pCNPJ,
                          const QString& pNfeCertificado, const QString& pPathCertificado,
                          const QString& pPasswordCertificado, QString& pStatus, QString& pMotivo,
                          QString& pProtocolo, QString& pXmlInutilizacao);
  bool DistribuicaoCTe(int pEmpresa, int pRevenda, qint64 pNSU, QString& pStatus, QString& pMotivo,
                       const QString& pCNPJ);
  bool DistribuicaoDFe(int pEmpresa, int pRevenda, qint64 pNSU, QString& pStatus, QString& pMotivo,
                       const QString& pCNPJ);

  // ==== Public state ====
  bool bPbMontaSQLMostraMarca = false;
  QString sPbSQLValCustoContabil;
  // Set and raised by the payment routines that take card data typed in by the user.
  TOnDadosPagamentoCartaoDigitado OnDadosPagamentoCartaoDigitado;

  // ==== Datasets ====
  TClientDataSet *cdsCamposArquivo, *cdsAux, *cdsPlanilhaExcel, *cdsParametrosRel, *cdsRateio, *cdsFordFacil, *cdsAux2, *cdsEnviaSMS,
      *cdsEmailSMS, *cdsRelCheckListInspecao, *cdsFordSEIS, *cdsMovtoItemSubstituido, *cdsMovtoCapaSubstituido;
  TSQLDataSetQuarn *sdsAux, *sdsAux2, *sdsFordAux;
  TDataSource* DtsCamposArquivo;  // over cdsCamposArquivo

 private:
  void ColetaFiltros(QWidget* PForm, QWidget* PPai);
  void InsereParametroRel(const QString& NomeCampo, const QString& ValorCampo);
  QString NomeArquivoTextoRelatorio(bool PedeNomeArquivo);
  bool EscreveTextoRelatorio(const QString& Arquivo, TDataSet& Master, TDataSet* Detalhe,
                             const std::function<void()>& CarregaDetalhe, bool AvisaPermissao);

  bool ConsideraRegimeReforma(const QString& ENQUADRADO_NO_SIMPLES, const QString& LUCRO_PRESUMIDO,
                              int COD_REGIME_TRIBUTARIO);
  // Reads the dealership's image settings; false (with a message) when one is empty.
  bool CarregaParametrosImagem();
  // The customer's CPF + CNPJ as numbers (the one missing counts 0) in 14 digits, the name part of
  // its image and DANFE files; false for an unknown customer.
  bool DocumentoClienteImagem(int PCliente, QString& Documento);
  QString dir_imagem_cliente, dir_imagem_nota_fiscal, separador, terminacao, Cliente;
  // The user's group (the server's BuscaGrupo), for the user and dealership query texts.
  int BuscaGrupo(int PUsuario);
  void Vincula(TClientDataSet& cds);
  void AtualizaDatasPasso(QWidget* PForm, QWidget* PPai, const QString& Tipo, TDateTime DataAnt, TDateTime Hoje);
  TdmFuncoesGeraisServer* FServidor = nullptr;
  bool FApenasConfirmaMultiSelecaoRegistros = false;
  QString FTextoJanela;
  QString sPvOrdem, sPvDtaEntr, sPvDtaEntrSai, sPvTipo, sPvTipo1, sPvDados, sPvSQLValCustoContabilGoupBy;
  bool bPvConsideraDespesas = false;
  bool bPvDesconsideraServicos = false;
  int EmpresaA = -1;
  QString RevendaA = QStringLiteral("-1");
  QString sPvTransacoes_Fora;  // ObtemTransacoesNaoConsiderar for EmpresaA / RevendaA
};

extern TdmFuncoesGerais* dmFuncoesGerais;
