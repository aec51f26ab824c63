#pragma once
// The server module of the parts area: the datasets and providers of the parts catalogue, the
// scratch datasets of the parts routines, the SQL Server parameter inlining of its open rule with
// the command-text cache, the profitability routines and their caches, and the posting of a parts
// invoice into stock (post, cancel, exclude) on the caller's transaction. It is the only caller of
// the stock-recompute library ZbPecas02 (loaded on first call). One instance per process
// (dmPecaServer), owned by the parts client module; runs on the main thread, never shows a window
// and is not re-entrant (the scratch datasets are shared by its operations).
//
// Sources by family: dmPecaServer.cpp (frame, datasets, open rule), dmPecaServerRentabilidade.cpp
// (minimum-price and real profitability), dmPecaServerParametros.cpp (policy switches, ISS, promotion
// copy), dmPecaServerEstoque.cpp (library calls, negative test, FCI lots, simple-billing posting,
// posting helpers), dmPecaServerTransaciona*.cpp (the posting of a parts invoice by its stages: entry
// and header, Linha, Pendentes, Situacao, Balcao, Custo; what they share in
// dmPecaServerTransacionaInterno.h),
// dmPecaServerPendentes.cpp (pending items handed over on goods receipt, Volvo order binding),
// dmPecaServerEncerramento.cpp (month close, classification entry points, the summary e-mail),
// dmPecaServerConfereEstoque.cpp (the month close's stock conference).
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TBibliotecaDinamica;
class TDBXCallback;
class TClientDataSet;
class TDataPacket;
class TComandosNota;
class TDataSet;
class TDataSetProvider;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;
struct ZbAplicacao;
struct TNotaPostagem;
struct TLinhaPostagem;

class TdmPecaServer : public TComponent {
 public:
  explicit TdmPecaServer(TComponent* AOwner = nullptr);
  ~TdmPecaServer() override;  // DataModuleDestroy

  // Names of every provider, in component order (the client makes its datasets from them).
  static QStringList NomesProvedores();

  // ---- Frame ----
  void DataModuleCreate(TComponent* Sender);
  void SetaConexao(TComponent* apl);
  // Starts the stock library for the session (its answer is kept, not acted on). A library that
  // cannot be loaded raises EBibliotecaDinamica.
  void CriadmServer();
  void DataModuleDestroy(TComponent* Sender);
  // Raises Exception when no SQL dataset of the module has that name.
  void FechaSds(const QString& pNomeSds);
  int ShowModalQuarn();
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  void sdsPadraoAfterClose(TDataSet& DataSet);
  void sdsPadraoAfterOpen(TDataSet& DataSet);
  void dspPreOCGetTableName(TDataSet& DataSet, QString& TableName);

  QString getsPbMensagemTran() const { return FsPbMensagemTran; }
  void setsPbMensagemTran(const QString& pValor) { FsPbMensagemTran = pValor; }

  TBibliotecaDinamica& BibliotecaPecas02();
  bool BibliotecaIniciada() const { return FBibliotecaIniciada; }
  bool RespostaInicializacao() const { return FRespostaInicializacao; }
  int iPvIDSessao = 0;
  TClientDataSet* cdsComandosds() const;

  // ---- Minimum-price and real profitability ----
  int CalculaRentabilidades(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente, double& VRenta,
                            double& TPrecoC, double& TValorD, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                            double dRentDesejada);
  int CalculaRentabilidadeGeral(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente, double& VRenta,
                                double& TPrecoC, double& TValorD);
  // pCds: a packet with ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, VAL_RENTABILIDADE and LUCRO.
  void CalculaRentabilidadeGeralDataset(int CodDepto, const QString& UF_Cliente, TDataPacket& pCds);
  double CalculaCustoRentabilidades(int CodItem, int CodDepto, const QString& AnoMes, int Empresa, int Revenda);
  void LimpaVarRentabilidade();
  int CalculaRentabilidadeReal(int CodItem, int CodDepto, int CodCliente, int NroContato, double PVenda,
                               const QString& UF_Cliente, const QString& TTransacao, const QString& sOrigem,
                               double dVal_IPI, double& VRenta, double& TPrecoC, double& TValorD,
                               double& VValorImpostosNC, double& bValorVendaNR, QString& SNovoCalcRent, int pEmpresa,
                               int pRevenda, int PIndicadorPresenca, double ValIcmsST, double dVal_Frete,
                               double dRentDesejada);
  // The guard of both routines: a markup whose shares reach 100 % or more cannot be computed. The
  // routines then leave the markup result 0 and keep the reason here (empty after a good call).
  const QString& MensagemRentabilidade() const { return FMensagemRentabilidade; }

  // ---- Parameter lookups and promotion copy ----
  bool UtilizaPoliticaAbc(int pEmpresa, int pRevenda);
  bool UtilizaPoliticaOrigem(int pEmpresa, int pRevenda);
  bool UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca, double& pPercent);
  // ISS rate, ICMS base, operation kind and exempt/other mark of a tax code (session's company).
  void BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS, int& POperacao_fiscal,
                        QString& PIsento_Outro);
  // Copies a promotion to the dealerships of sPfSelecionados (numbers separated by ";"), in one
  // transaction of its own; False, with every copy rolled back, on any failure (also when the
  // connection is already inside a transaction).
  bool DuplicaPromocao(int iPfEmpresa, int iPfRevenda, int iPfPromocao, const QString& sPfSelecionados);

  // ---- Stock library and stock services ----
  void AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, const QString& pDataReferecia,
                     bool AProcessaEstoqueTerceiros);
  bool AcertaEstoqueCompleto(int pEmpresa, int pRevenda, const QString& pDataInicial, const QString& pDataFinal,
                             bool pMostraNegativo, bool pComprometido, bool pAtualizaSaldos, bool pAtualizaDemandas,
                             const QString& pTransacoesDesconsiderar, bool pCombinadoComPisCofins, bool pVendaFutura,
                             bool pEntregaFutura, bool pArmazem, int pItemEstoque, bool pTodoEstoque, QVariant& plog,
                             int pSessao, bool pAtualizaEstPertenceTerceiros);
  bool AcertaEstoqueCompletoC(TSQLConnection* pConexao, int pEmpresa, int pRevenda, const QString& pDataInicial,
                              const QString& pDataFinal, bool pMostraNegativo, bool pComprometido, bool pAtualizaSaldos,
                              bool pAtualizaDemandas, const QString& pTransacoesDesconsiderar,
                              bool pCombinadoComPisCofins, bool pVendaFutura, bool pEntregaFutura, bool pArmazem,
                              int pItemEstoque, bool pTodoEstoque, QVariant& plog, int pSessao,
                              bool pAtualizaEstPertenceTerceiros);
  bool ExisteQuantidadeNegativa(int Empresa, int Revenda, int Item);
  bool ExisteQuantidadeNegativa(TComandosNota& c, int Empresa, int Revenda, int Item);
  // FCI lots of a note line. Lots are keyed by the line's entry time and the code, so each code
  // of a line keeps a lot of its own; a lot created by a posting also records the note line it came
  // from (OrigemNota: EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,
  // CONTADOR, ORDEM), and cancelling or excluding that entry takes back only the lots of that line
  // (the other entries' lots of the same code stay). Without an origin, the lot of DataEntrada.
  void AtualizaFCIItem(TSQLConnection* conexao, const QString& Operacao, int Empresa, int Revenda, const QString& Tipo,
                       const QString& Subtipo, int Item, const QString& CodigosFCI, const QString& PrecosImportacao,
                       const QString& QtdesFCI, const QDateTime& DataEntrada, double Quantidade,
                       const QVariantList& OrigemNota = {});
  // The same on the statements of a posting (prepared once for all its lines).
  void AtualizaFCIItem(TComandosNota& c, const QString& Operacao, int Empresa, int Revenda, const QString& Tipo,
                       const QString& Subtipo, int Item, const QString& CodigosFCI, const QString& PrecosImportacao,
                       const QString& QtdesFCI, const QDateTime& DataEntrada, const QVariantList& OrigemNota);
  // Simple-billing invoice: raises or lowers the future-delivery or future-sale quantities.
  bool TransacionaNotaSimplesFatura(TSQLConnection* conexao, int Empresa, int Revenda, const QString& NotaFiscal,
                                    const QString& SerieNotaFiscal, const QString& Transacao, const QString& Contador,
                                    const QString& BancoDados, const QString& Dta_Processamento,
                                    const QString& EntradaSaida, const QString& PSinal);
  // Whether an invoice of that number (any series, transaction and counter) belongs to the Cummins
  // CUMPAS process; read on the connection given. A value that is not a number answers false.
  bool VerificaSeNotaCumpas(TSQLConnection* conexao, const QString& PEmpresa, const QString& PRevenda,
                            const QString& NroNota);
  // Dump of the failed posting's statements, "integrapecas.txt" in the log folder (written whole).
  // Never raises: a failure to write is logged and the posting's own error stays the one reported.
  void GravaArquivoIntegraPecas(const QString& Texto);
  QString ArquivoIntegraPecas() const;
  // Stamps the Cummins order Id as brought up to date in the ERP (session's date and time).
  void MarcaPedidoCumpasAtualizado(TSQLConnection* conexao, int Empresa, int Revenda, const QString& Id);
  // Where the dealership keeps them (CANCEL_NF_RET_PECAS_E_CONTATO = "S"), copies the contact's counter
  // lines (all, or only ItemEstoque when not -1) column for column into PEC_PECA_BALCAO_NFEMITIDA and
  // purges the copies of contacts invoiced more than 1440 days before the processing date.
  void CopiaItensBalcaoNFEmitida(TSQLConnection* conexao, int Empresa, int ItemEstoque, const QString& Contato,
                                 int Revenda);

  // ---- Counter attendances and the auto-turnover note ----
  // Cancels a counter attendance on the caller's connection and transaction: its items marked
  // 'N', the discount of its provisional document ("EP") given back, the shipping or return note
  // contact of a workshop attendance's parts cleared, its cashier entry deleted. Always true;
  // a failing statement raises.
  bool Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato);
  // Keeps the shipping data of the attendance's items in PEC_PECA_BALCAO_HISTORICO (the old rows
  // replaced), on the module's connection; without a transaction of the caller, in one of its own.
  void GuardaItensBalcao(int Empresa, int Revenda, int Contato);
  // Releases the wholesale conference lines of Conteudo (JSON) on the module's connection, in the
  // caller's transaction or one of its own (dmPecaServerAtacado.cpp; see TAtacadoUtils).
  void LiberaItensConferencia(int Empresa, int Revenda, const QString& Conteudo, const QString& NumeroCaixa);
  // Undoes the auto-turnover note of a counter attendance (series "R", number = the contact,
  // counter 0): stock back (not for Cummins), negotiated quantities released, cashier entry,
  // buy-back or back-order lines given back, the note and its operation deleted. DataOperacao is
  // the operation's date as text. False when a guarded statement failed (the others still ran);
  // reading the note raises.
  bool Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato, const QString& TipoTransacao,
                         const QString& Origem, const QString& DataOperacao, const QString& Marca);

  // ---- Purchase-order import and Nissan parts feed ----
  // Adds the lines of a read file (packet: ITEM public code, QUANTIDADE, VALOR; DESCRICAO and
  // MENSAGEM filled per row) to the order, in a transaction of its own; Nissan dealerships under
  // Nissan's order rules check the purchase block and origin and number the lines. False when an
  // error rolled every line back; the packet comes back in both cases.
  bool ImportaPedidoLayout1(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido, TDataPacket& oPfArquivo);
  // Feeds the invoice's parts with their available stock to ITC_PECAS when the dealership
  // integrates them; never raises (a failure goes to the log, the rows before it stay).
  void GravaMovPecasNissan(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerie,
                           const QString& pTransacao, int pContador);

  // ---- NCM update ----
  // Pushes the NCM rows of the packet into the parts (PEC_ITEM_ESTOQUE, grouped by company,
  // exception code and origin) and vehicles (VEI_VEICULO) filed under each code, on the module's
  // connection inside the caller's transaction. pCodSegNCMOrig, when given, is the segment the
  // parts are filed under now. The number of rows changed as text, "Nenhum registro alterado",
  // or the error followed by " - Comando: " and the statement (the updates already run stay).
  QString AtualizaNCM(const TDataPacket& pcdsNCM, const QString& pCodSegNCMOrig);

  // ---- Pending items on goods receipt ----
  // Hands the quantity received of the item on the order to the waits of OFI_PECA_PENDENTE of the
  // company, dealership, order and item in the arrived states 5 and 6: a workshop wait gets its
  // request line allocated (and its service-order and picking lines), a counter wait its counter
  // line committed, each closed in state 7, or 8 when its order or attendance is already closed;
  // bPfComprometeItemPendente releases the commitment as they are settled. False when nothing was
  // pending or a Toyota workshop appointment stopped the run. On the caller's transaction; a
  // failing statement raises to the caller.
  bool AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                            double dPfQuantidade, bool bPfComprometeItemPendente);
  // Binds the waits without an order of contacts that have the item on a purchase order to the
  // order, oldest first, while the quantity lasts. A failed update sets bPvErro; nothing raises.
  void AtualizaPedidoVolvo(int iPvCodItem, const QString& sPvPedido, double dPfQuantidade);
  // The trace of the last complete run of AtualizaItemPendente (also sent to the system log).
  const QString& RastroItemPendente() const { return FRastroPendente; }
  bool bPvErro = false;

  // ---- Posting of a parts invoice ----
  // Operacao "N" post, "C" cancel, "E" exclude. 0 success; 1 a line takes more than the item
  // has; 2 an item has a negative quantity; 3 an error (message in sPbMensagemTran). Runs on the
  // caller's transaction; never commits or rolls back.
  int Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                              const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                              const QString& BancoDados, const QString& Operacao, const QString& Dta_Processamento,
                              const QString& TipoPeca, bool AProcessaEstoqueTerceiros);
  // How many statements the last posting sent (the benchmark reports it).
  int ComandosUltimaPostagem() const { return FComandosUltimaPostagem; }


  // ---- Month close and classifications ----
  // Closes the parts month of each "company.dealership" line of sPEmpRev, in order, one
  // transaction per dealership: demand history, next month's opening and warehouse stock, the
  // stock conference, the customer classification, the summary e-mail, the demand counters reset
  // and the processing date moved to the end of the next month; after the commit the items are
  // classified again. Progress and errors go through the callback ("lblInfo.Caption",
  // "pgbClassifica", "mtError"); a false reply stops the dealership, which is rolled back. A
  // dealership not closed (cancelled, refused or failed: always rolled back, the error reported)
  // ends the run. Returns the dealerships closed, each "company.dealership ", in order.
  QString EncerraMes(const QString& sPEmpRev, TDBXCallback* cbPfMensagem);
  // The ABC/XYZ classification for a list of dealerships ("company.dealership" joined by ",").
  void ExecutaClassificacao(TDBXCallback* cbPfMensagem, const QString& pEmpresa_revenda, bool pSomenteOrdemCompra,
                            bool pExecutaRetroativo, const QString& pDataRetroativa, int pItemEstoque,
                            const QString& pModelo);
  // The customer classification of the session's dealership.
  void ExecutaClassificacaoCliente(TDBXCallback* cbPfMensagem, bool pMotrarMensagem);

  // Steps of the month close, on iPvEmpresa/iPvRevenda inside the closing transaction (reached
  // directly by the tests). The first part: demand history, negative stock cleared, next month's
  // opening and warehouse stock; sets bPvErro, bPvProcessou.
  void EncerraMesPrimeiraParte(TDBXCallback* cbPfMensagem);
  // The stock conference: balances rebuilt from the month's opening stock and movements.
  void ConfereEstoqueMes(TDBXCallback* cbPfMensagem);
  void ConfereArmazem(int AnoAtual, int MesAtual, int MesNovo, int AnoNovo);
  void ConfereEntregaFutura(int AnoAtual, int MesAtual, int MesNovo, int AnoNovo);
  void ConfereVendaFutura(int AnoAtual, int MesAtual, int MesNovo, int AnoNovo);
  void ZeraSaldosItemRevenda();
  // Campo "FORNECEDOR": the blank-separated pieces of Texto, each quoted (inner quotes doubled),
  // joined by ","; any other Campo leaves Resultado as it was.
  void MontaListaEntreAspas(const QString& Texto, const QString& Campo, QString& Resultado);
  // The month's summary e-mail of a dealership; never raises, never stops the close.
  void EnviaEmailEncerramento(int Empresa, int Revenda);
  // The text of the last summary e-mail prepared (sent or not), for the logs and the tests.
  const QStringList& UltimoEmailEncerramento() const { return FUltimoEmailEncerramento; }

  // Month-close state.
  int iPvEmpresa = 0, iPvRevenda = 0, AAno = 0, AMes = 0, NAno = 0, NMes = 0;
  TDateTime XData1 = 0, XData2 = 0, tPvDataNova = 0, tPvDataNova2 = 0;
  bool bPvProcessando = true, bPvProcessou = false;
  QString sPvFiltro_RevendaMsg, TransacoesNaoMovimenta;

  TSQLDataSet* Sds(const QString& Nome) const;

 private:
  void CriaComponentes();
  void MarcaChaves(TDataSet& DataSet, const QStringList& chaves, const QStringList& semPapel);
  void PreencheAplicacao(TSQLConnection* con);
  QString BancoDados() const;
  double PercentualDefaultPis(int empresa, int revenda);
  int PostaNota(TComandosNota& c, TNotaPostagem& n);
  int PostaLinha(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l);
  void LeConfiguracoes(TComandosNota& c, TNotaPostagem& n);
  void LeCabecalho(TComandosNota& c, TNotaPostagem& n);
  void ContatoVeiculo(TComandosNota& c, TNotaPostagem& n);
  void PendentesExclusao(TComandosNota& c, TNotaPostagem& n);
  void StatusNota(TComandosNota& c, TNotaPostagem& n);
  void FechaBalcao(TComandosNota& c, TNotaPostagem& n);
  void Recalcula(TComandosNota& c, TNotaPostagem& n);
  void ChegadaPendentes(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l);
  void AvisoDivergencia(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l);
  // The SMS to the waiting customer of an arrived item, where the dealership sends them.
  void AvisoSMS(TNotaPostagem& n, int Cliente, const QString& Descricao);
  void PendentesEntrada(TComandosNota& c, TNotaPostagem& n);
  void GarantiaRenault(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l);
  void RelinkaGarantiaRenault(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l);
  bool OrdemServicoFechada(TComandosNota& c, int Empresa, int Revenda, int Contato, int Solicitacao, int NroOS);
  bool AtualizaItemPendente(TComandosNota& c, int iPfEmpresa, int iPfRevenda, int iPfCodigoItem,
                            const QString& sPfPedido, double dPfQuantidade, bool bPfComprometeItemPendente);
  void AtualizaPedidoVolvo(TComandosNota& c, int iPvCodItem, const QString& sPvPedido, double dPfQuantidade);
  bool VerificaCopiaItensNFEmitida(TComandosNota& c, int Empresa, int Contato, int Revenda);
  void InsereCapaBoutique(TComandosNota& c, const QString& Observacao, const QString& EntradaSaida,
                          const TNotaPostagem& n);
  void InsereItemBoutique(TComandosNota& c, const TNotaPostagem& n, int Sequencia, double Quantidade, int ItemEstoque);
  // Month close: a message through the callback; a false reply stops the dealership for good.
  bool MensagemEncerramento(TDBXCallback* cb, const QString& Tipo, const QString& Texto);
  bool EncerraRevenda(TDBXCallback* cb);
  void ClassificaItensEncerramento(TDBXCallback* cbPfMensagem);
  // The customer classification of the dealership given (the month close's own dealership).
  void ExecutaClassificacaoCliente(TDBXCallback* cbPfMensagem, bool pMotrarMensagem, int Empresa, int Revenda);
  void ConfereFuturas(int AnoAtual, int MesAtual, int MesNovo, int AnoNovo, bool Entrega);
  // The transaction types of TransacoesNaoMovimenta, and the " and <campo> not in (?, ...)" text
  // that leaves them out (empty without any), their values appended to Valores.
  QStringList ListaTransacoesNaoMovimenta() const;
  QString FiltroTransacoes(const QString& Campo, QVariantList& Valores) const;
  QStringList FUltimoEmailEncerramento;

  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  std::unique_ptr<TBibliotecaDinamica> FPecas02;
  std::unique_ptr<ZbAplicacao> FAplicacaoLib;
  QString FBancoDadosLib;
  bool FBibliotecaIniciada = false;
  bool FRespostaInicializacao = false;
  QString FsPbMensagemTran;
  QString FMensagemRentabilidade;
  QString FRastroPendente;
  int FComandosUltimaPostagem = 0;
  bool FAvisouMediaImpostos = false;
  bool FAvisouSMS = false;
  // Per dataset: the text the caller gave and the text the inlining made of it, so a reopening
  // always inlines again from the caller's text.
  QHash<QString, QPair<QString, QString>> FInlinados;

 public:
  // Profitability caches (reset by LimpaVarRentabilidade or a change of company or dealership).
  double PPct_ImpostosG = -1, PPct_DespesasG = -1, PPct_MargemG = -1, Pct_PISG = -1, Pct_COFINSG = -1;
  QString PGrDescG, sPvTipoTransAnt, sPvCalculaPisCofins, sLcBcReduzida;
  int EmpresaA = -1, RevendaA = -1, iPvEmpresaRent = -1, iPvRevendaRent = -1, iPvEmpresaAntPreMin = -1,
      iPvRenvedaAntPreMin = -1, iLcCodClienteAnt = -1, iPvCodTbcRed = 0;
  bool bPvRelePrecoMinimo = true, bPvRelePrecoMinimoUF = true, bPvEhZonaFrancaManaus = false;
  double dPvPctPIS = 0, dPvPctCOFINS = 0, dPvPPct_Impostos = 0, dPvPPct_Despesas = 0, dPvPPct_Margem = 0;
  TClientDataSet* cdsPvItemEstoqueG = nullptr;
  TClientDataSet* cdsPvItemRevendaG = nullptr;
  TClientDataSet* cdsPvPreMin = nullptr;
  TClientDataSet* cdsPvPreMinUF = nullptr;
  TClientDataSet* cdsTrNF02 = nullptr;
  TClientDataSet* cdsTrNF03 = nullptr;
};

// The one parts server module (set by its constructor when none is set).
extern TdmPecaServer* dmPecaServer;
