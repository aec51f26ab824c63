#pragma once
// The client module of the parts area: one client dataset per name of the catalogue, bound to the
// provider of the in-process server module TdmPecaServer (cdsX to dspX, first "cds" or "sds"
// replaced, case-sensitive), the command datasets of its own rules, and the forwarders to the
// server's operations. One instance per process (dmPeca), created by the main window; it creates
// and owns the server module and starts the parts library (whose answer it does not check).
#include <QString>
#include <QVariant>

#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TClientDataSet;
class TDBXCallback;
class TDataPacket;
class TDataSet;
class TSQLConnection;
class TSQLDataSetQuarn;
class TdmPecaServer;
class TEditadoPeca;

class TdmPeca : public TComponent {
 public:
  explicit TdmPeca(TComponent* AOwner = nullptr);
  ~TdmPeca() override;

  void DataModuleCreate(TComponent* Sender);
  void SetaConexao(TComponent* apl);
  void VinculaProviderBeforeOpen(TDataSet& DataSet);

  // ---- Standard handlers of the edited datasets ----
  // Applies the change log; a saved record with ID_INTEGRACAO discards that integration's stored
  // configuration; a refused apply puts the dataset back into edit with the user's values.
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterDelete(TDataSet& DataSet);
  void cdsPadraoAfterCancel(TDataSet& DataSet);
  int ShowModalQuarn();

  TdmPecaServer* Servidor() const { return FServidor; }
  TClientDataSet* Cds(const QString& Nome) const;
  // The client datasets of the module, by design name.
  static const QStringList& NomesClientes();

  QString BuscaTipoTransacao();
  QString BuscaTipoTransacaoSimulacao();

  QString sPbMensagemTran() const;
  void setsPbMensagemTran(const QString& v);

  // ---- Forwarders ----
  int Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                              const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                              const QString& BancoDados, const QString& Operacao, TDateTime Dta_Processamento,
                              const QString& TipoPeca, bool AProcessaEstoqueTerceiros);
  bool TransacionaNotaSimplesFatura(TSQLConnection* conexao, int Empresa, int Revenda, const QString& NotaFiscal,
                                    const QString& SerieNotaFiscal, const QString& Transacao, const QString& Contador,
                                    const QString& BancoDados, TDateTime Dta_Processamento, const QString& EntradaSaida,
                                    const QString& PSinal);
  void AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, TDateTime pDataReferecia,
                     bool pAtualizaEstPertenceTerceiros);
  // The complete stock recompute over a period (dates passed as text). The callback is accepted
  // for the callers' sake: the stock library sends nothing through it.
  bool AcertaEstoque(int pEmpresa, int pRevenda, TDateTime pDataInicial, TDateTime pDataFinal, bool pMostraNegativo,
                     bool pComprometido, bool pAtualizaSaldos, bool pAtualizaDemandas,
                     const QString& pTransacoesDesconsiderar, bool pCombinadoComPisCofins, bool pVendaFutura,
                     bool pEntregaFutura, bool pArmazem, TDBXCallback* cbPfMensagem, int pItemEstoque,
                     bool pTodoEstoque, QVariant& pLog, int pSessao, bool pAtualizaEstPertenceTerceiros);
  bool AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                            double dPfQuantidade, bool bPfComprometeItemPendente);
  void AtualizaPedidoVolvo(int iPvCodItem, const QString& sPvPedido, double dPfQuantidade);
  bool UtilizaPoliticaAbc(int pEmpresa, int pRevenda);
  bool UtilizaPoliticaOrigem(int pEmpresa, int pRevenda);
  bool UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca, double& pPercent);
  void BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS, int& POperacao_fiscal,
                        QString& PIsento_Outro);
  bool DuplicaPromocao(int iPfEmpresa, int iPfRevenda, int iPfPromocao, const QString& sPfSelecionados);
  bool Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato);
  bool Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato, const QString& TipoTransacao,
                         const QString& Origem, const QString& DataOperacao, const QString& Marca);
  void GuardaItensBalcao(int Empresa, int Revenda, int Contato);
  void LiberaItensConferencia(int Empresa, int Revenda, const QString& Conteudo, const QString& NumeroCaixa);
  bool ImportaPedidoLayout1(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido, TDataPacket& oPfArquivo);
  void GravaMovPecasNissan(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerie,
                           const QString& pTransacao, int pContador);
  // Passes a copy of the packet.
  QString AtualizaNCM(const TDataPacket& pcdsNCM, const QString& pCodSegNCMOrig);
  int CalculaRentabilidadeReal(int CodItem, int CodDepto, int CodCliente, int NroContato, double PVenda,
                               const QString& UF_Cliente, const QString& TTransacao, const QString& sOrigem,
                               double dVal_IPI, double& VRenta, double& TPrecoC, double& TValorD,
                               double& VValorImpostosNC, double& bValorVendaNR, QString& SNovoCalcRent, int pEmpresa,
                               int pRevenda, int PIndicadorPresenca, double ValIcmsST, double dVal_Frete,
                               double dRentDesejada);
  int CalculaRentabilidades(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente, double& VRenta,
                            double& TPrecoC, double& TValorD, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                            double dRentDesejada);
  int CalculaRentabilidadeGeral(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente, double& VRenta,
                                double& TPrecoC, double& TValorD);
  void CalculaRentabilidadeGeralDataset(int CodDepto, const QString& UF_Cliente, TDataPacket& pCds);
  double CalculaCustoRentabilidades(int CodItem, int CodDepto, const QString& AnoMes, int Empresa, int Revenda);
  void LimpaVarRentabilidade();
  // Month close of the "company.dealership" lines; the dealerships closed, each "company.dealership ".
  QString EncerraMes(const QString& sPEmpRev, TDBXCallback* cbPfMensagem);
  // The retroactive date passes as text.
  void ExecutaClassificacao(TDBXCallback* cbPfMensagem, const QString& pEmpresa_revenda, bool pSomenteOrdemCompra,
                            bool pAtualizarRetroativo, TDateTime pDataRetorativa, int pCodigoItem,
                            const QString& pModelo);
  // With the general client module's error-report callback.
  void ExecutaClassificacaoCliente(bool pMostrarMensagem);

  TSQLDataSetQuarn* sdsAAux = nullptr;
  TSQLDataSetQuarn* sdsBAux = nullptr;
  TSQLDataSetQuarn* sdsAlteraItem = nullptr;

  // ==== Client routines: free-discount invoice, web calls, car-maker orders, counter (begin) ====
  // The types named below are in parts/dmPecaTipos.h.
  // -- Free-discount invoice consolidation (dmPecaDescontoLivre.cpp) --
  // Shares the header's charges over the items, recomputes PIS/COFINS of entries, computes the
  // withholdings, writes the totals into the header and spreads its discount. False when it
  // stopped at a warning (items already processed stay posted).
  bool ValidaItensDescLivre(class TDataSource* dtsNota, class TDataSource* dtsItens, class TDataSource* dtsImpostos,
                            bool GravarDados, bool ImprimeNota, int Tipo_Desconto, bool ConsNota,
                            bool UsarEstesVlrsICMSRetRecol, bool bPfCalcularTotaisDaReforma2025);
  // The department of the invoice being totalled does not retain ISS; kept between calls.
  bool bPvNaoReterISSQNDepto = false;

  // -- Warehouse system and order status (dmPecaWms.cpp) --
  bool InsereItemWMS(int iPfEmpresa, int iPfRevenda, int iPfItemEstoque, QString& sPfRetorno,
                     bool bPfVerificarUtilizaIntegracao);
  QString SituacaoPedidoWMS(int iPfEmpresa, int iPfRevenda, int iPfContato);
  void CancelaPedidoWMS(int iPfEmpresa, int iPfRevenda, int iPfContato);
  void AtualizaChaveNFWMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfNumeroNF, int iPfContador,
                          const QString& sPfSerieNF, const QString& sPfTransacao, const QString& sPfTipo);
  double ConsultaEstoqueWMS(int iPfEmpresa, int iPfRevenda, const QString& sPfItem);
  // The caller owns the model.
  class TPecPedidoModel* VerificaSituacaoPedido(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido);

  // -- Car-maker purchase-order rules (dmPecaPedidoMontadora.cpp) --
  QString ValidaLoteCompraPecasToyota();
  bool ItemEstoqueIncorporadaToyota(int iPfItemEstoque, const QString& bPfApenasDemanda);
  bool VerificaItemEstoqueIncorporadoToyota(int iPfItemEstoque);
  QString VerificaOrdemComprasTipoPedidoToyota(const class TStringList& stlPfOrdemCompra);
  bool VerificaTipoServicoFunilariaToyota(int iPfEmpresa, int iPfRevenda, int iPfContato);
  bool VerificaQtdePedidoVORToyota(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido,
                                   const QString& sPfChassi, int iPfNroOS);
  bool AtualizaItensRecebidosToyota(int iPfEmpresa, int iPfRevenda, int iPfContato);

  // -- Counter sale: scanned codes, counter lines, consignment stock (dmPecaBalcao.cpp) --
  struct TItemEstoque GetItemEstoque(const QString& cod_barra, TDataSet* dataset, int qtdEmbalagem);
  bool GravaItemBalcao(int Empresa, int Revenda, int Usuario, int Contato, int ItemEstoque, double Qtde,
                       double QtdeDisponivel, double VlrDesconto, double VlrUnitario, double VlrTotal, bool Compromete);
  bool MovimentaItensCws(const QString& sPfEmpresa, const QString& sPfRevenda, const QString& sPfContato,
                         const QString& sPsNroNfCws, const QString& sPsSerieNfCws, bool bPfCancelamento);
  // ==== Client routines: free-discount invoice, web calls, car-maker orders, counter (end) ====

  // ---- Register rules of the catalogue (dmPecaCadastros.cpp, dmPecaItemEstoque.cpp) ----
  // Assigns the register handlers to their datasets (after the standard ones).
  void LigaRegrasCadastros();
  // Audit of an edit or insert (kind from the state) and of a delete (snapshot, then apply).
  void AuditaPost(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);
  void GuardaRegistroExcluido(TDataSet& DataSet);
  void AuditaExclusao(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);
  // The code of a part laid into an edit mask; ceditado must exist.
  QString DevolveCodigoEditado(const QString& ItemPublico, const QString& Mascara);
  void cdsGrupoBeforePost(TDataSet& DataSet);
  void cdsGrupoAfterPost(TDataSet& DataSet);
  void cdsCategoriaAfterPost(TDataSet& DataSet);
  void cdsReajusteMarkUpBeforePost(TDataSet& DataSet);
  void cdsreconhistBeforeInsert(TDataSet& DataSet);
  void cdsreconhistNewRecord(TDataSet& DataSet);
  void cdsarmazemhistBeforeInsert(TDataSet& DataSet);
  void cdsarmazemhistNewRecord(TDataSet& DataSet);
  void cdsIntegracoesAfterInsert(TDataSet& DataSet);
  void cdsIntegracoesBeforePost(TDataSet& DataSet);
  void cdsIntegracoesBeforeDelete(TDataSet& DataSet);
  void cdsIntegracoesBeforeOpen(TDataSet& DataSet);
  void cdsItemEstoqueBeforePost(TDataSet& DataSet);
  void cdsItemEstoqueAfterPost(TDataSet& DataSet);
  void cdsItemEstoqueAfterInsert(TDataSet& DataSet);
  void cdsItemEstoqueAfterOpen(TDataSet& DataSet);
  void cdsItemEstoqueBeforeDelete(TDataSet& DataSet);
  void cdsItemEstoqueAfterDelete(TDataSet& DataSet);
  void cdsItemRevendaBeforePost(TDataSet& DataSet);
  void cdsItemRevendaBeforeDelete(TDataSet& DataSet);
  void cdsItemRevendaAfterDelete(TDataSet& DataSet);
  bool ControleDatasAtualizacoesEcommerce();
  bool InicializaAlertaProdutoGarnola();
  void GravaAlertaProdutoGarnola();

  TEditadoPeca* ceditado = nullptr;
  bool bPvInclusao = false;
  bool bPvAlertaNovoProduto = false;
  TClientDataSet* cdsPvGrupo = nullptr;
  TClientDataSet* cdsPvParametro = nullptr;
  QString PEmpresa, PRevenda, Pnota, Pserie, Pordem, Ptrans, Pitem;
  TClientDataSet* cdsLcDelete = nullptr;
  bool alterou_edicao = false;
  bool alterou_classificacao = false;
  bool alterou_parametros = false;
  double dPbPrecoPublicoAnter = 0;
  TDateTime dpbdatanter = 0;
  bool bPbAlertaProdutoGarnola = false;
  TClientDataSet* cdsPbItemRelacao = nullptr;

 private:
  void HistoricoAntesInserir(TDataSet& DataSet);
  void HistoricoNovoRegistro(TDataSet& DataSet, const QString& Tabela);
  void AbreGruposPeca();
  void LiberaGruposPeca();
  QString MascaraGrupo(TDataSet& Peca, const QString& Campo);
  void GravaRelacaoItem(TDataSet& Peca);
  void GravaHistoricoPreco(TDataSet& Peca);
  void CriaPrimeiroItemRevenda(TDataSet& Peca);

 private:
  void CriaComponentes();
  TdmPecaServer* FServidor = nullptr;
};

extern TdmPeca* dmPeca;
