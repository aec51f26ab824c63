/*
 * Gives the rest of the program one object through which it requests vehicle cost, price, bonus,
 * present-value and proposal operations. Read operations leave rows in public datasets that
 * callers then use directly, while calculations answer through return values, reference parameters
 * or data packets. A long run of Get/Set pairs exposes working values for which this class
 * declares no fields of its own, so they outlive a single call and are shared by whoever uses the
 * global pointer. LerParametro has to run before UB, UF and Pis_Cofins carry anything but zero,
 * and the server pointer is null until it has been assigned.
 */
#pragma once
// The client half of the shared vehicle calculations. One instance per process
// (dmVeiculoCompartilhado), created by the main window after the general functions and before the
// vehicle module: it creates the one server instance (TdmVeiculoCompartilhadoServer), binds its
// client datasets to the server's providers by name and starts the vehicle library. Its
// operations are the server's; dates cross to the server as text in the process-wide format
// (to the second), and the operations that take a message callback get the general one.
#include <QString>

#include "platform/data/DataPacket.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

// Forward declarations are enough because these types appear here just as pointers and references.
// A source file that opens a dataset or calls the server through Servidor() has to include the
// full class itself.
class TAplicacao;
class TClientDataSet;
class TDataSet;
class TSQLConnection;
class TdmVeiculoCompartilhadoServer;

// Argument order is not uniform across the methods: some start with the company, others with the
// vehicle, the connection or a flag. Many neighbouring parameters share a type, so a swapped pair
// compiles without complaint; check the declaration before adding or changing a call.
class TdmVeiculoCompartilhado : public TComponent {
 public:
  explicit TdmVeiculoCompartilhado(TComponent* AOwner = nullptr);
  ~TdmVeiculoCompartilhado() override;

  void DataModuleCreate(TComponent* Sender);
  // Gives out the server itself, not a copy, and although the method is const the pointer is not,
  // so callers can change server state through it. It is null until FServidor has been assigned.
  TdmVeiculoCompartilhadoServer* Servidor() const { return FServidor; }

  void AtribuiConexao(TSQLConnection* pfConexao);
  // Reads the vehicle into the library and into cdsVeiculo and cdsFormulaLinha (on its first
  // line of TIPO "C", else its first line).
  bool LerVeiculo(int pfEmpresa, const QString& pfVeiculo, bool pfUtilizaFindKey);
  // Reads the parameters into cdsParametro and cdsRevenda and UB, UF, Pis_Cofins.
  bool LerParametro(int pfEmpresa, int pfRevenda);
  // Company and dealership come first here and the vehicle third, the reverse of BuscaReferencia
  // and BuscaIncidencia, which start with vehicle and formula.
  double CalculaCustoContabil(int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PFormula,
                              TDateTime PDataProcessamento, const QString& PTipo);
  TDateTime BuscaReferencia(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa, int pfLinha,
                            TDateTime pfDataProcessamento);
  // The purchase and sale dates are already text here, so the caller does the formatting, unlike
  // the calls that take TDateTime. They are the sixth and seventh of seven consecutive strings,
  // and the compiler cannot notice two of them exchanged.
  QString BuscaDadosBonus(const QString& pfVeiculo, const QString& pfChassi, const QString& pfModelo,
                          const QString& pfEdicao, const QString& pfPacote, const QString& pfDataCompra,
                          const QString& pfDataVenda, int pfEmpresa, int pfAnoFab, int pfAnoMod, int pfPortas,
                          const QString& pfBonus, int pfTipo);
  // Takes the same arguments in the same order as BuscaDadosBonus, less the closing pfTipo, and
  // answers with a number instead of text. A change to the lookup keys has to be made in the three
  // bonus methods together to keep them parallel.
  double BuscaValorBonus(const QString& pfVeiculo, const QString& pfChassi, const QString& pfModelo,
                         const QString& pfEdicao, const QString& pfPacote, const QString& pfDataCompra,
                         const QString& pfDataVenda, int pfEmpresa, int pfAnoFab, int pfAnoMod, int pfPortas,
                         const QString& pfBonus);
  QString BuscaComunicadoBonus(const QString& pfVeiculo, const QString& pfChassi, const QString& pfModelo,
                               const QString& pfEdicao, const QString& pfPacote, const QString& pfDataCompra,
                               const QString& pfDataVenda, int pfEmpresa, int pfAnoFab, int pfAnoMod, int pfPortas,
                               const QString& pfBonus, int pfTipo);

  // The five dates go to the server as a one-field ("DATA") packet, pD first and pDataVenda last.
  TDataPacket CalculaCusteio(int pEmpresa, int pE, int pR, const QString& pV, const QString& pF,
                             const TDataPacket& pcdsLocalCadastro, double& pControleNovo, double& pValor_PV,
                             double& pLucroHistorico, double& pLucroPresente, double& pValorPresente,
                             double& pPercHistoricoPV, double& pPercPresentePV, double& pPercLucroBrutoP,
                             double& pPercLucroBrutoH, double& pPercMargemP, double& pPercMargemH,
                             double& pPercPresente, double& pPercHistorico, double& pCustoPresente,
                             double& pCustoHistorico, double& pMargemP, double& pMargemH, double& pLucroBrutoP,
                             double& pLucroBrutoH, TDateTime pDataVenda, TDateTime pDataFim, TDateTime pDataAux,
                             TDateTime pDataRecompra, TDateTime pD, const TDataPacket& pcdsCusteio);
  // Without a dataset the packet is empty and pPassouCds false.
  double CalculaValorCfeLucroDesejado(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                      const QString& PRentabilidade, const QString& PValorizacao, double PPercentual,
                                      TDateTime PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                      TClientDataSet* cdsFormulaAlterada);
  // The three dates go as text.
  TDataPacket BuscaEstoqueIntermediario(TSQLConnection* pfConexao, const QString& pfBancoDados, TDateTime pfDataRef,
                                        TDateTime pfDataInicioVenda, TDateTime pfDataFimVenda, const QString& pfChassi,
                                        const QString& pfCodigoVeiculo, const QString& pfAnoModelo,
                                        const QString& pfRevenda, const QString& pfFamilia,
                                        const QString& pfTransDevolucaoVenda, const QString& pfPacotes,
                                        const QString& pfDepartamento, const QString& pfSituacao,
                                        const QString& pfRevendaVendas, const QString& pfModelo, int pfNovoUsadoTodos,
                                        int pfConsiderarRevenda, bool pfListarVenda, bool pfListarBonus,
                                        bool pfUsaPrecoEdicao, bool pfUsaPrecoPacote, bool pfAtualizaEstMedio,
                                        bool pfListarPedido, bool pCalcEstoque, bool pICarros);
  // Through the server's RejeitarPropostaStr with an empty agenda packet.
  QString RejeitarProposta(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa, int pfRevenda,
                           int pfProposta, int pfUsuario, TDateTime pfDataProcessamento, int pfIntegracaoFI,
                           const QString& pfMotivo, const QString& pfConcessionaria, const QString& pfFormaContato,
                           bool pGerarProvidencia, const QString& pfAcaoRejeicao);

  // The car maker's CRM: without the library file a warning, and nothing else.
  bool ExisteSalesChrysler();
  // This family takes the application and the connection explicitly, whereas the Sales operations
  // further down take neither.
  void SalesChrAtualizaEstoque(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                               const QString& pVeiculo, const QString& pOperacao, const QString& pBanco,
                               TDateTime pDataProcessamento);
  void SalesChrAtualizaPedido(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                              int pProposta, const QString& pOperacao, const QString& pBanco,
                              TDateTime pDataProcessamento);
  // The proposal number precedes the vehicle here; SalesAtualizaReserva below takes no proposal,
  // no database name and no date, so the two calls are not interchangeable.
  void SalesChrAtualizaReserva(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                               int pProposta, const QString& pVeiculo, const QString& pOperacao, const QString& pBanco,
                               TDateTime pDataProcessamento);
  void SalesChrAtualizaEntrega(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                               int pProposta, const QString& pBanco, TDateTime pDataProcessamento);
  // The two price flags come before company and dealership, unlike in most calls. Because bool and
  // int convert to each other silently, a call written as 5, 2, true, false compiles but arrives
  // as both flags true, company 1 and dealership 0.
  void SalesChrGeraCargaEstoqueOnline(TAplicacao* pAplicacao, TSQLConnection* pConexao, bool bPfUsaPrecoEdicao,
                                      bool bPfUsaPrecoPacote, int iPfEmpresa, int iPfRevenda, const QString& sPfBanco,
                                      TDateTime tPfDataProcessamento);

  // ---- The library's other operations and the pricing properties ----
  QString CalculoCustoVeiculo(TSQLConnection* pfConexao, const QString& pfBancoDados, const QString& pfVeiculo,
                              TDateTime pfDataRef, int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao);
  // pfCDSFormula is a reference to a pointer, so the call can make the caller's variable point to
  // another dataset. Pass a real TClientDataSet* variable, not nullptr or a temporary, and do not
  // go on using a copy of the pointer taken before the call.
  QString BuscaCalculoVeiculo(TSQLConnection* pfConexao, TClientDataSet*& pfCDSFormula, int pfEmpresa,
                              const QString& pfVeiculo, double pfValVenda);
  double CalculaBaseFinanceiro(int pfEmpresa, int pfRevenda, const QString& pfVeiculo, const QString& pfFormula,
                               TDateTime pfDataProcessamento);
  double BuscaIncidencia(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa, int pfRevenda, int pfLinha,
                         double pfPercentual, TDateTime pfDataProcessamento, bool pfAux, const QString& pfTipo);
  // Returns the percentage and reports through pfEhVariavel as a second result, which needs a bool
  // variable. The six percentages are all doubles, and the margin pair comes before the gross
  // profit pair, whereas CalculaCusteio lists gross profit first; copying the order from there
  // would exchange them unnoticed.
  double BuscaPercentualVariavel(int pfEmpresa, int pfLinhaFormula, const QString& pfFormula, double pfPercHistorico,
                                 double pfPercPresente, double pfPercMargemP, double pfPercMargemH,
                                 double pfPercLucroBrutoP, double pfPercLucroBrutoH, bool& pfEhVariavel);
  // The incoming packet is const and stays as it was; the outcome is in the returned packet, so a
  // caller that drops the return value has no updated rows to load.
  TDataPacket AtualizaEstMedio(const TDataPacket& pData, TDateTime pDataProcessamento);
  double BuscaValorNotaEntrada(int pfEmpresa, int pfRevenda, const QString& pfIncidencia);
  double BuscaValorNotaSaida(int pfEmpresa, int pfRevenda, const QString& pfIdentificacao);
  // PValorCR is text even though the result is a double, so a numeric value has to be converted
  // before the call.
  double CalculoValorVenda(int PEmpresa, int PRevenda, const QString& PValorCR, const QString& PVeiculo,
                           TDateTime PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote);
  // Here the last flag is about bonus. CalculaVendaDiasEstoque has the same first four parameters
  // but two different flags after them, so switching from one call to the other means revising the
  // flags, not just appending one.
  TDataPacket CalculaVenda(const TDataPacket& pData, TDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                           bool PUsaPrecoPacote, bool PCalculaBonus);
  TDataPacket CalculaVendaDiasEstoque(const TDataPacket& pData, TDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                                      bool PUsaPrecoPacote, bool PCalculaVendaDireta, bool PCalculaVenda);
  // The signature names no vehicle or model, so whatever else the value depends on is held state.
  // Make sure the intended vehicle is the current one before calling.
  double BuscaValorCadastroModelos(int PEmpresa, bool PUsaPrecoEdicao, bool PUsaPrecoPacote);
  // Model, paint type and edition are three strings in a row, with paint before edition.
  // BuscaValorPacote puts the paint type last, after the model year.
  double BuscaValorEdicao(int PEmpresa, const QString& PModelo, const QString& PTipoPintura, const QString& PEdicao,
                          int PAnoModelo);
  double BuscaValorPacote(int PEmpresa, const QString& PPacote, int pAnomodelo, const QString& pTipoPintura);
  // pfConsideraOpc is a string, not one of the bool switches used by the other pricing calls.
  double SomaOpcionais(int pfEmpresa, const QString& pfConsideraOpc, const QString& pfChassi);
  QString AtualizaPrecoMinimo(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa,
                              const QString& pfModelo, double pfValMinimo);
  QString MontaClassificacaoVeiculo();
  // The incidence text is the last argument here, but in CalculaValorPresente it follows the
  // index, and a dealership is inserted between company and index. Both take the value ahead of
  // the two dates.
  double BuscaValorPresente(int pfEmpresa, int pfIndice, double pfValor, TDateTime pfData1, TDateTime pfData2,
                            const QString& pfIncidencia);
  double CalculaValorPresente(int pfEmpresa, int pfRevenda, int pfIndice, const QString& pfIncidencia,
                              const QString& pfVeiculo, double pfValor, TDateTime pfData1, TDateTime pfData2);
  double CalculaRentabilidade(int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PRetorno,
                              TDateTime PDataProcessamento);
  // The result is an int, so it counts whole days; a part of a day cannot be returned.
  int CalculoDiasEstoque(int PEmpresa, const QString& PVeiculo, TDateTime PDataProcessamento);
  // Shares its exact parameter list with RejeitarNegociacao: the five integers are company,
  // dealership, proposal, negotiation and user. RejeitarProposta has no negotiation, so there the
  // user directly follows the proposal.
  QString AprovacaoGerencialProposta(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa,
                                     int pfRevenda, int pfProposta, int pfNegociacao, int pfUsuario,
                                     TDateTime pfDataProcessamento, int pfIntegracaoFI);
  QString RejeitarNegociacao(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa, int pfRevenda,
                             int pfProposta, int pfNegociacao, int pfUsuario, TDateTime pfDataProcessamento,
                             int pfIntegracaoFI);
  // pfRevenda is passed by reference and may be changed by the call. If a variable goes in as 1
  // and comes back as 2, the proposal number returned belongs with 2, and that is the value to
  // hand to BuscaNegociacao. Pass a copy when the original dealership is still needed.
  int BuscaProposta(int pfEmpresa, int& pfRevenda, const QString& pfVeiculo, int pfCliente);
  int BuscaNegociacao(int pfEmpresa, int pfRevenda, int pfProposta);
  int BuscaRevendaProposta(int pfEmpresa, int pfProposta, const QString& pfVeiculo);
  QString BuscaAcessoriosProposta(TSQLConnection* pfConexao, int pfEmpresa, int pfRevenda, int pfProposta,
                                  int pfNegociacao);
  void CongelaValoresDaProposta(const QString& pfChassi, int pfEmpresa, int pfRevenda, int pfProposta);
  // The processing date is text here, while GravaRetornoFin takes a TDateTime. The difference is
  // an int, so a double passed to it loses its fraction: 1250.75 arrives as 1250.
  bool GravaDiferencaAvaliacaoSaida(const QString& pfBancoDados, const QString& pfDataProcessamento, int pfEmpresa,
                                    int pfRevenda, int pfProposta, int pfNegociacao, int pfDifAvaliacaoSaida);
  // Besides the bool result, two strings come back through non-const references, so the caller
  // must supply two QString variables; literals or temporaries do not compile.
  bool GravaRetornoFin(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao, int pfFinanceira, int pfContaFI,
                       const QString& pfDescricaoFI, double pfValorFI, double pfComissao, TDateTime pfDataProcessamento,
                       QString& pfSQLText, QString& pfSQLEMessage);
  // Five integers in a row: the sending user precedes the receiving one, and the proposal comes
  // after both rather than straight after the dealership.
  void GravaMensagem(TDateTime pfDataProcessamento, int pfEmpresa, int pfRevenda, int pfUsuarioOri, int pfUsuarioDes,
                     int pfProposta, const QString& pfAssunto, const QString& pfMensagem);
  // The FIB calls deal with two different numbers, pfProposta and pfPropostaFIB. Starting a sale
  // and StatusVendaFIB take the first, ReabrirVendaFIB takes the second, and the two closing calls
  // take both. Both are plain integers, so using one for the other compiles and addresses the
  // wrong record.
  QString IniciaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta, const QString& pfVeiculo, double pfValor);
  QString FechaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao, int pfPropostaFIB,
                        const QString& pfChassi, TDateTime pfDataProcessamento);
  QString FechaVendaConfirmadaFIB(int pfEmpresa, int pfRevenda, int pfProposta, int pfPropostaFIB, int pfStatus,
                                  const QString& pfChassi);
  QString ReabrirVendaFIB(int pfEmpresa, int pfRevenda, int pfPropostaFIB);
  QString StatusFIB(int pfEmpresa, int pfRevenda);
  // Answers with an int for one proposal, whereas StatusFIB answers with text for a whole
  // dealership.
  int StatusVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta);
  QString VendasAndamentoFIB(int pfEmpresa, int pfRevenda);
  QString FaturaPedido(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota, TDateTime pfDataProcessamento);
  QString CancelaFaturamento(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota);
  void SalesAtualizaEstoque(int Empresa, int Revenda, const QString& Veiculo, const QString& Operacao,
                            TDateTime DataProcessamento);
  void SalesAtualizaPedido(int Empresa, int Revenda, int Proposta, const QString& Operacao);
  void SalesAtualizaReserva(int Empresa, int Revenda, const QString& Veiculo, const QString& Operacao);
  // As in the SalesChr variant, the two flags come first, so company and dealership written ahead
  // of them would be converted silently.
  void SalesGeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote, int Empresa, int Revenda,
                                   const QString& BancoDados, TDateTime DataProcessamento);
  // These getters are not const, so they cannot be called through a const reference or pointer to
  // this class, unlike Servidor(). What a setter stores stays in place for the next user of the
  // shared instance, so set the values a calculation needs right before it instead of relying on
  // earlier ones.
  int GetiPvProposta();
  void SetiPvProposta(int Valor);
  int GetiPvNegociacao();
  void SetiPvNegociacao(int Valor);
  int GetiPvUsuario();
  void SetiPvUsuario(int Valor);
  int GetiPvIndicePagamento();
  void SetiPvIndicePagamento(int Valor);
  // A separate pair from GetiPvProposta and SetiPvProposta, as are the negotiation and payment
  // index pairs below. Nothing here promises that writing one name updates the other, so read back
  // through the same name that was written.
  int GetProposta();
  void SetProposta(int Valor);
  int GetNegociacao();
  void SetNegociacao(int Valor);
  int GetIndicePagamento();
  void SetIndicePagamento(int Valor);
  int GetMens_Proposta();
  void SetMens_Proposta(int Valor);
  int GetMens_UsuarioDestino();
  void SetMens_UsuarioDestino(int Valor);
  TDateTime GettPvDataProcessamento();
  void SettPvDataProcessamento(TDateTime Valor);
  QString GetMens_Assunto();
  void SetMens_Assunto(const QString& Valor);
  QString GetMens_Mensagem();
  void SetMens_Mensagem(const QString& Valor);
  double GetdPbValorVenda();
  void SetdPbValorVenda(double Valor);
  double GetdPbValorAuxiliar();
  void SetdPbValorAuxiliar(double Valor);
  double GetrPbDeflacaoPagamento();
  void SetrPbDeflacaoPagamento(double Valor);
  double GetdPvPrecoPublico();
  void SetdPvPrecoPublico(double Valor);
  double GetdPvPrecoPublicoOri();
  void SetdPvPrecoPublicoOri(double Valor);
  double GetdPvFreteVenda();
  void SetdPvFreteVenda(double Valor);
  double GetdPvValorSeguro();
  void SetdPvValorSeguro(double Valor);
  double GetdPvValorFixo();
  void SetdPvValorFixo(double Valor);
  double GetBaseComissaoVendedor();
  void SetBaseComissaoVendedor(double Valor);
  double GetPrecoAVista();
  void SetPrecoAVista(double Valor);
  double GetBase_Financeiro();
  void SetBase_Financeiro(double Valor);
  // The public price, original public price, sale freight and insurance also exist above with a
  // dPv prefix; keep to one set within a calculation.
  double GetPreco_Publico();
  void SetPreco_Publico(double Valor);
  double GetPreco_PublicoOri();
  void SetPreco_PublicoOri(double Valor);
  double GetFrete_Venda();
  void SetFrete_Venda(double Valor);
  double GetValor_Seguro();
  void SetValor_Seguro(double Valor);
  double GetValor_Venda_presente();
  void SetValor_Venda_presente(double Valor);
  double GetValor_Auxiliar();
  void SetValor_Auxiliar(double Valor);
  // Two parallel sets of six follow, CV_ and CVd_, each with cost, profit and profit percentage in
  // an _H and a _P form. All are doubles whose names differ by a letter, so a mistyped name
  // compiles and gives a plausible figure.
  double GetCV_Custo_Total_H();
  void SetCV_Custo_Total_H(double Valor);
  double GetCV_Lucro_H();
  void SetCV_Lucro_H(double Valor);
  double GetCV_Per_Lucro_H();
  void SetCV_Per_Lucro_H(double Valor);
  double GetCV_Custo_Total_P();
  void SetCV_Custo_Total_P(double Valor);
  double GetCV_Lucro_P();
  void SetCV_Lucro_P(double Valor);
  double GetCV_Per_Lucro_P();
  void SetCV_Per_Lucro_P(double Valor);
  double GetCVd_Custo_Total_H();
  void SetCVd_Custo_Total_H(double Valor);
  double GetCVd_Lucro_H();
  void SetCVd_Lucro_H(double Valor);
  double GetCVd_Per_Lucro_H();
  void SetCVd_Per_Lucro_H(double Valor);
  double GetCVd_Custo_Total_P();
  void SetCVd_Custo_Total_P(double Valor);
  double GetCVd_Lucro_P();
  void SetCVd_Lucro_P(double Valor);
  double GetCVd_Per_Lucro_P();
  void SetCVd_Per_Lucro_P(double Valor);

  // Filled by LerParametro with what the library returns.
  int UB = 0;
  int UF = 0;
  // Starts at zero like the two integers above, so before LerParametro has run a zero cannot be
  // told from a value that was really read as zero.
  double Pis_Cofins = 0;

  // Unlike the fields above, these pointers have no initialiser, so construction must assign each
  // one before anything reads it. They are public and shared: a caller that moves, filters or
  // closes one changes it for everybody else. A dataset added here needs a name matching its
  // server provider, since the binding goes by name.
  TClientDataSet *cdsVeiculo, *cdsFormulaLinha, *cdsDespesa, *cdsIndice, *cdsValorIndice, *cdsIndice1, *cdsLinha,
      *cdsMovimento, *cdsMovimentoVeiculo, *cdsBonusOpcVei, *cdsBonus, *cdsBonusPacote, *cdsBonusOpcional,
      *cdsRetornoTotal, *cdsParametro, *cdsRevenda, *cdsRetorno, *cdsSubsidioPeriodo, *cdsAuxiliar, *cdsEdicao,
      *cdsSubsidio;

 private:
  // Binds the dataset to the server's provider of its name again before it opens.
  void VinculaAntesDeAbrir(TDataSet& DataSet);
  // Separate from VinculaAntesDeAbrir, which serves datasets in general; a change to the common
  // re-binding has to be checked here as well.
  void cdsVeiculoBeforeOpen(TDataSet& DataSet);
  // Follows the current row, so it can run many times while code loops over cdsSubsidio; keep it
  // cheap and do not move that same dataset from inside it.
  void cdsSubsidioAfterScroll(TDataSet& DataSet);
  // Loads a packet into a dataset away from its provider, then gives it the re-binding handler.
  void CarregaPacote(TClientDataSet& c, const TDataPacket& p);
  // A raw pointer, so nothing is released automatically when this object goes away. Code that can
  // run before the server exists has to test for null.
  TdmVeiculoCompartilhadoServer* FServidor = nullptr;
};

// Just a declaration; the variable is defined once in a source file. Code that runs before the
// main window creates the instance, such as the constructor of a static object, must not use it.
extern TdmVeiculoCompartilhado* dmVeiculoCompartilhado;
