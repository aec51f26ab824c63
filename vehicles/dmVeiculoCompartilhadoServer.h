/*
 * Forwards vehicle calculations, proposal steps and CRM notices to functions that dynamic
 * libraries export by name, and converts between Qt or packet types and the plain C types those
 * functions use. Numbers cross by value or by address, texts as UTF-16 pointers, and datasets as
 * packets written out as text. CriadmServer and AtribuiConexao do the set-up, and VerificaErro
 * turns a refusal noted by the library into an exception. State is split: a few fields and
 * datasets sit in the object, while the values behind the Get/Set pairs have no field here.
 */
#pragma once
// The server half of the shared vehicle calculations: the one way into the vehicle library
// (libZbVeiculoCompartilhado01, loaded on first call) and the optional car-maker CRM library
// (libZbFuncoesSalesForceChrysler01, used only when its file lies in the program's folder). One
// instance per process (dmVeiculoCompartilhadoServer), created and owned by the client module;
// other server code calls it directly. Nearly every operation forwards one call to the library
// function of its name with "DLL_" in front, its arguments in order and the session key last,
// and returns what the library returns; an operation with dates has a twin named ...Str that
// takes them as text in the process-wide format. A missing library or function raises
// EBibliotecaDinamica to the caller. Never shows a window.
#include <QString>
#include <memory>

#include "platform/data/DataPacket.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

// Declarations alone are enough because this header uses these types only through pointers,
// references and smart pointers. A source file that calls a method on one of them must include its
// real header.
class TAplicacao;
class TBibliotecaDinamica;
class TClientDataSet;
class TDataSet;
class TDataSetProvider;
class TDBXCallback;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;

// A non-const reference parameter marks a value that the call may write, so callers need a
// variable there and should set it beforehand, since its current content can be passed along too.
// A result of false or zero is an ordinary answer and differs from a refusal, which VerificaErro
// raises as an exception.
class TdmVeiculoCompartilhadoServer : public TComponent {
 public:
  // Being explicit, the constructor cannot be picked by the compiler to turn a stray component
  // pointer into a second module.
  explicit TdmVeiculoCompartilhadoServer(TComponent* AOwner = nullptr);
  // The body has to stand in a source file that sees the full definitions of TRegraAberturaPadrao
  // and TBibliotecaDinamica, because destroying the unique_ptr members deletes objects of those
  // types. An inline or defaulted destructor here would not compile for files that include only
  // this header.
  ~TdmVeiculoCompartilhadoServer() override;  // DSServerModuleDestroy

  void DataModuleCreate(TComponent* Sender);
  void DSServerModuleDestroy(TComponent* Sender);
  void sdsPadraoBeforeOpen(TDataSet& DataSet);

  // ---- Lifecycle, connection and the module's datasets ----
  // Starts the vehicle library with the session key (and the CRM library when its file exists).
  void CriadmServer();
  // Rebinds every SQL dataset to the connection, derives sPvBancoDados from its driver name and
  // hands the connection to the library.
  void AtribuiConexao(TSQLConnection* pfConexao);
  // The dataset is picked by a name given as text, here and in FechaSds, so the compiler cannot
  // tell a caller that a name is misspelt or that a member was renamed.
  void AlteraCommandText(const QString& pNomeCds, const QString& pCommandText);
  void FechaSds(const QString& pNomeSds);
  void LimpaSQLConnection();

  // ---- Vehicle and parameters ----
  bool LerVeiculo(int pfEmpresa, const QString& pfVeiculo, bool pfUtilizaFindKey);
  // Both packets travel in and out: their present content is sent to the library as text, and they
  // are replaced with what comes back. The replacement happens after the refusal check, so an
  // exception leaves the caller's packets as they were.
  bool LerVeiculoServer(int pfEmpresa, const QString& pfVeiculo, TDataPacket& pcdsVeiculo,
                        TDataPacket& pcdsFormulaLinha, bool pfUtilizaFindKey);
  // Besides returning the library's answer, this reloads cdsParametro with the parameters the
  // library now holds. Code that keeps a position or values from cdsParametro must read them again
  // after the call.
  bool LerParametro(int pfEmpresa, int pfRevenda);
  // Unlike LerParametro, this leaves cdsParametro alone and gives everything back through the
  // references. After a refusal the packets and the two integers keep their old values, whereas
  // pPis_Cofins is handed over by address and may already have been written.
  bool LerParametroServer(int pfEmpresa, int pfRevenda, TDataPacket& pcdsParametro, TDataPacket& pcdsRevenda, int& pUB,
                          int& pUF, double& pPis_Cofins);

  // ---- Accounting cost, reference date, bonus data ----
  double CalculaCustoContabil(int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PFormula,
                              TDateTime PDataProcessamento, const QString& PTipo);
  // The date text is converted first and the work is then left to CalculaCustoContabil, so both
  // forms share one library call and one refusal check. A change to the library function's
  // signature is therefore made in the TDateTime form alone.
  double CalculaCustoContabilStr(int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PFormula,
                                 const QString& PDataProcessamento, const QString& PTipo);
  // The vehicle and formula come before the company here, while CalculaCustoContabil starts with
  // the company. pfEmpresa and pfLinha are neighbouring integers, so swapping them compiles
  // without a warning.
  TDateTime BuscaReferencia(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa, int pfLinha,
                            TDateTime pfDataProcessamento);
  // Text goes both ways: the processing date is read, and the resulting date is written, in the
  // process-wide format. A caller that parses the result with a fixed format of its own would
  // break when that setting differs.
  QString BuscaReferenciaStr(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa, int pfLinha,
                             const QString& pfDataProcessamento);
  // The purchase and sale dates are text that goes to the library unconverted, although the name
  // has no Str ending. The first seven arguments are all texts, so only their position tells them
  // apart. pfTipo decides what the returned text means: BuscaValorBonus passes 1 and expects a
  // number.
  QString BuscaDadosBonus(const QString& pfVeiculo, const QString& pfChassi, const QString& pfModelo,
                          const QString& pfEdicao, const QString& pfPacote, const QString& pfDataCompra,
                          const QString& pfDataVenda, int pfEmpresa, int pfAnoFab, int pfAnoMod, int pfPortas,
                          const QString& pfBonus, int pfTipo);
  // No library function of their own: BuscaDadosBonus with type 1 read as a number (text that is
  // not a number in the process-wide format gives 0), and with the type given.
  double BuscaValorBonus(const QString& pfVeiculo, const QString& pfChassi, const QString& pfModelo,
                         const QString& pfEdicao, const QString& pfPacote, const QString& pfDataCompra,
                         const QString& pfDataVenda, int pfEmpresa, int pfAnoFab, int pfAnoMod, int pfPortas,
                         const QString& pfBonus);
  QString BuscaComunicadoBonus(const QString& pfVeiculo, const QString& pfChassi, const QString& pfModelo,
                               const QString& pfEdicao, const QString& pfPacote, const QString& pfDataCompra,
                               const QString& pfDataVenda, int pfEmpresa, int pfAnoFab, int pfAnoMod, int pfPortas,
                               const QString& pfBonus, int pfTipo);

  // ---- Proposal rejection: the library's last argument follows the session key ----
  QString RejeitarProposta(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa, int pfRevenda,
                           int pfProposta, int pfUsuario, TDateTime pfDataProcessamento, int pfIntegracaoFI,
                           const QString& pfMotivo, const QString& pfConcessionaria, const QString& pfFormaContato,
                           bool pGerarProvidencia, const QString& pfAcaoRejeicao);
  // This form is not a plain twin of RejeitarProposta: it has an extra pAgenda between the date
  // and pfIntegracaoFI. That packet is a non-const reference, so the caller must supply a variable
  // and be ready for its content to change.
  QString RejeitarPropostaStr(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa, int pfRevenda,
                              int pfProposta, int pfUsuario, const QString& pfDataProcessamento, TDataPacket& pAgenda,
                              int pfIntegracaoFI, const QString& pfMotivo, const QString& pfConcessionaria,
                              const QString& pfFormaContato, bool pGerarProvidencia, const QString& pfAcaoRejeicao);

  // ---- The car maker's CRM ----
  // Whether the CRM library file lies in the program's folder.
  bool ExisteSalesChrysler();
  // The application comes last here, but first in the SalesChr methods below, and there is no
  // connection argument. The date exists only as text.
  void AtualizaSalesforce(int iPfEmpresa, int iPfRevenda, const QString& sPfVeiculo, const QString& sPfSubTipo,
                          const QString& pMarca, const QString& pDataProcessamento, TAplicacao* pAplicacao);
  // Each returns at once, without a message, when the CRM library file is missing.
  void SalesChrAtualizaEstoque(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                               const QString& pVeiculo, const QString& pOperacao, const QString& pBanco,
                               TDateTime pDataProcessamento);
  // The connection and the database kind are arguments of the call, so the caller chooses them
  // each time instead of relying on Conexao and sPvBancoDados.
  void SalesChrAtualizaEstoqueStr(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                                  const QString& pVeiculo, const QString& pOperacao, const QString& pBanco,
                                  const QString& pDataProcessamento);
  // An order is identified by pProposta, where the stock notice above takes a vehicle. This
  // method, SalesChrAtualizaReserva and SalesChrAtualizaEntrega take the date as text and have no
  // TDateTime form, so a caller holding a TDateTime has to format it in the process-wide format
  // first.
  void SalesChrAtualizaPedido(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                              int pProposta, const QString& pOperacao, const QString& pBanco,
                              const QString& pDataProcessamento);
  // A reservation needs both keys, the proposal number and the vehicle. pVeiculo, pOperacao and
  // pBanco are adjacent texts, so their order has to be checked by eye.
  void SalesChrAtualizaReserva(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                               int pProposta, const QString& pVeiculo, const QString& pOperacao, const QString& pBanco,
                               const QString& pDataProcessamento);
  // There is no pOperacao here, unlike the order and reservation notices, so copying one of those
  // calls means dropping that argument and not just changing the name.
  void SalesChrAtualizaEntrega(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                               int pProposta, const QString& pBanco, const QString& pDataProcessamento);
  // The two price flags stand before the company and branch. Since bool and int convert to each
  // other silently, a call written as company, branch, flag, flag still compiles and passes 1 or 0
  // as the company.
  void SalesChrGeraCargaEstoqueOnline(TAplicacao* pAplicacao, TSQLConnection* pConexao, bool bPfUsaPrecoEdicao,
                                      bool bPfUsaPrecoPacote, int iPfEmpresa, int iPfRevenda, const QString& sPfBanco,
                                      TDateTime tPfDataProcessamento);
  void SalesChrGeraCargaEstoqueOnlineStr(TAplicacao* pAplicacao, TSQLConnection* pConexao, bool bPfUsaPrecoEdicao,
                                         bool bPfUsaPrecoPacote, int iPfEmpresa, int iPfRevenda,
                                         const QString& sPfBanco, const QString& tPfDataProcessamento);

  // ---- Calculations, proposals, financing, invoicing, CRM notices; pricing properties ----
  QString CalculoCustoVeiculo(TSQLConnection* pfConexao, const QString& pfBancoDados, const QString& pfVeiculo,
                              TDateTime pfDataRef, int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao);
  // Only pfDataRef differs from CalculoCustoVeiculo; it is converted and the call is passed on.
  // The four integers that follow are company, branch, proposal and negotiation, in that order.
  QString CalculoCustoVeiculoStr(TSQLConnection* pfConexao, const QString& pfBancoDados, const QString& pfVeiculo,
                                 const QString& pfDataRef, int pfEmpresa, int pfRevenda, int pfProposta,
                                 int pfNegociacao);
  // pfCDSFormula is a reference to a pointer because the formula goes both ways: its data is sent
  // to the library and the text that comes back is loaded through the same pointer. A null pointer
  // is accepted and sent as an empty text.
  QString BuscaCalculoVeiculo(TSQLConnection* pfConexao, TClientDataSet*& pfCDSFormula, int pfEmpresa,
                              const QString& pfVeiculo, double pfValVenda);
  // Nineteen doubles are passed by address, so the library can read their current values as well
  // as write them; initialise all of them before calling. They share one type and are told apart
  // by position alone. The three packets at the end are input only, and the changed data comes
  // back in the returned packet.
  TDataPacket CalculaCusteio(int pEmpresa, int pE, int pR, const QString& pV, const QString& pF, double& pControleNovo,
                             double& pValor_PV, double& pLucroHistorico, double& pLucroPresente, double& pValorPresente,
                             double& pPercHistoricoPV, double& pPercPresentePV, double& pPercLucroBrutoP,
                             double& pPercLucroBrutoH, double& pPercMargemP, double& pPercMargemH,
                             double& pPercPresente, double& pPercHistorico, double& pCustoPresente,
                             double& pCustoHistorico, double& pMargemP, double& pMargemH, double& pLucroBrutoP,
                             double& pLucroBrutoH, const TDataPacket& pcdsCusteio, const TDataPacket& pcdsDatas,
                             const TDataPacket& pcdsLocalCadastro);
  double CalculaBaseFinanceiro(int pfEmpresa, int pfRevenda, const QString& pfVeiculo, const QString& pfFormula,
                               TDateTime pfDataProcessamento);
  // The text form of CalculaBaseFinanceiro, to which it passes everything after converting the
  // date.
  double CalculaBaseFinanceiroStr(int pfEmpresa, int pfRevenda, const QString& pfVeiculo, const QString& pfFormula,
                                  const QString& pfDataProcessamento);
  // Vehicle and formula lead, followed by company, branch and formula line as three plain
  // integers. pfPercentual is a double, so an integer put there by mistake is converted without
  // complaint.
  double BuscaIncidencia(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa, int pfRevenda, int pfLinha,
                         double pfPercentual, TDateTime pfDataProcessamento, bool pfAux, const QString& pfTipo);
  double BuscaIncidenciaStr(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa, int pfRevenda,
                            int pfLinha, double pfPercentual, const QString& pfDataProcessamento, bool pfAux,
                            const QString& pfTipo);
  // The six percentages are matched by position, and the order inside the pairs is not uniform:
  // the first pair is Historico then Presente, while the next two put P before H. pfEhVariavel is
  // passed by address, so give it a value before the call and read it together with the result.
  double BuscaPercentualVariavel(int pfEmpresa, int pfLinhaFormula, const QString& pfFormula, double pfPercHistorico,
                                 double pfPercPresente, double pfPercMargemP, double pfPercMargemH,
                                 double pfPercLucroBrutoP, double pfPercLucroBrutoH, bool& pfEhVariavel);
  // The input packet is const and stays unchanged; the updated rows are in the returned packet. A
  // caller that ignores the result loses the update.
  TDataPacket AtualizaEstMedio(const TDataPacket& pData, TDateTime pDataProcessamento);
  TDataPacket AtualizaEstMedioStr(const TDataPacket& pData, const QString& pDataProcessamento);
  double BuscaValorNotaEntrada(int pfEmpresa, int pfRevenda, const QString& pfIncidencia);
  double BuscaValorNotaSaida(int pfEmpresa, int pfRevenda, const QString& pfIdentificacao);
  // PValorCR is a text even though the result is a number, and it stands right before PVeiculo,
  // also a text, so swapping them compiles.
  double CalculoValorVenda(int PEmpresa, int PRevenda, const QString& PValorCR, const QString& PVeiculo,
                           TDateTime PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                           TDBXCallback* cbPfMensagem);
  double CalculoValorVendaStr(int PEmpresa, int PRevenda, const QString& PValorCR, const QString& PVeiculo,
                              const QString& PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                              TDBXCallback* cbPfMensagem);
  // Works on a whole packet, where CalculoValorVenda takes one vehicle. pData is const, so the
  // calculated rows reach the caller only in the returned packet.
  TDataPacket CalculaVenda(const TDataPacket& pData, TDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                           bool PUsaPrecoPacote, TDBXCallback* cbPfMensagem, bool PCalculaBonus);
  TDataPacket CalculaVendaStr(const TDataPacket& pData, const QString& PDataProcessamento, bool PUsaPrecoEdicao,
                              bool PUsaPrecoPacote, TDBXCallback* cbPfMensagem, bool PCalculaBonus);
  // Ends in two flags where CalculaVenda ends in one, with PCalculaVendaDireta first. Neither flag
  // has a default, so moving a call from one method to the other means stating both.
  TDataPacket CalculaVendaDiasEstoque(const TDataPacket& pData, TDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                                      bool PUsaPrecoPacote, TDBXCallback* cbPfMensagem, bool PCalculaVendaDireta,
                                      bool PCalculaVenda);
  TDataPacket CalculaVendaDiasEstoqueStr(const TDataPacket& pData, const QString& PDataProcessamento,
                                         bool PUsaPrecoEdicao, bool PUsaPrecoPacote, TDBXCallback* cbPfMensagem,
                                         bool PCalculaVendaDireta, bool PCalculaVenda);
  // No argument names a vehicle or a model, so a caller cannot choose one through this call; only
  // the company and the two price flags can vary.
  double BuscaValorCadastroModelos(int PEmpresa, bool PUsaPrecoEdicao, bool PUsaPrecoPacote);
  double BuscaValorEdicao(int PEmpresa, const QString& PModelo, const QString& PTipoPintura, const QString& PEdicao,
                          int PAnoModelo);
  // The model year comes before the paint type, the reverse of BuscaValorEdicao, where the paint
  // type comes second to the model and the year is last. Check the order when copying a call
  // between the two.
  double BuscaValorPacote(int PEmpresa, const QString& PPacote, int pAnomodelo, const QString& pTipoPintura);
  // pfConsideraOpc and pfChassi are both texts, with the chassis last.
  double SomaOpcionais(int pfEmpresa, const QString& pfConsideraOpc, const QString& pfChassi);
  QString AtualizaPrecoMinimo(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa,
                              const QString& pfModelo, double pfValMinimo);
  QString MontaClassificacaoVeiculo();
  double BuscaValorPresente(int pfEmpresa, int pfIndice, double pfValor, TDateTime pfData1, TDateTime pfData2,
                            const QString& pfIncidencia);
  double BuscaValorPresenteStr(int pfEmpresa, int pfIndice, double pfValor, const QString& pfData1,
                               const QString& pfData2, const QString& pfIncidencia);
  // Takes a branch and a vehicle that BuscaValorPresente lacks, and puts pfIncidencia ahead of the
  // value instead of at the end. The two dates are of one type and follow each other, so their
  // order decides the period.
  double CalculaValorPresente(int pfEmpresa, int pfRevenda, int pfIndice, const QString& pfIncidencia,
                              const QString& pfVeiculo, double pfValor, TDateTime pfData1, TDateTime pfData2);
  double CalculaValorPresenteStr(int pfEmpresa, int pfRevenda, int pfIndice, const QString& pfIncidencia,
                                 const QString& pfVeiculo, double pfValor, const QString& pfData1,
                                 const QString& pfData2);
  double CalculaRentabilidade(int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PRetorno,
                              TDateTime PDataProcessamento);
  double CalculaRentabilidadeStr(int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PRetorno,
                                 const QString& PDataProcessamento);
  // cdsFormulaAlterada is a reference and cannot be left null, so a caller without a changed
  // formula still has to pass a packet. pPassouCds goes beside it as a separate flag and must
  // agree with what was really passed.
  double CalculaValorCfeLucroDesejado(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                      const QString& PRentabilidade, const QString& PValorizacao, double PPercentual,
                                      TDateTime PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                      TDBXCallback* cbPfMensagem, const TDataPacket& cdsFormulaAlterada,
                                      bool pPassouCds);
  double CalculaValorCfeLucroDesejadoStr(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                         const QString& PRentabilidade, const QString& PValorizacao, double PPercentual,
                                         const QString& PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                         TDBXCallback* cbPfMensagem, const TDataPacket& cdsFormulaAlterada,
                                         bool pPassouCds);
  int CalculoDiasEstoque(int PEmpresa, const QString& PVeiculo, TDateTime PDataProcessamento);
  int CalculoDiasEstoqueStr(int PEmpresa, const QString& PVeiculo, const QString& PDataProcessamento);
  // All filters are texts or integers matched by position, including three dates that go to the
  // library unconverted. Eight flags in a row close the list, so a new one should be added at the
  // same place in the declaration, the function type and the argument list together.
  TDataPacket BuscaEstoqueIntermediario(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                        const QString& pfDataRef, const QString& pfDataInicioVenda,
                                        const QString& pfDataFimVenda, const QString& pfChassi,
                                        const QString& pfCodigoVeiculo, const QString& pfAnoModelo,
                                        const QString& pfRevenda, const QString& pfFamilia,
                                        const QString& pfTransDevolucaoVenda, const QString& pfPacotes,
                                        const QString& pfDepartamento, const QString& pfSituacao,
                                        const QString& pfRevendaVendas, const QString& pfModelo, int pfNovoUsadoTodos,
                                        int pfConsiderarRevenda, TDBXCallback* cbPfMensagem, bool pfListarVenda,
                                        bool pfListarBonus, bool pfUsaPrecoEdicao, bool pfUsaPrecoPacote,
                                        bool pfAtualizaEstMedio, bool pfListarPedido, bool pCalcEstoque, bool pICarros);
  // Five integers run from company to user, with the negotiation between proposal and user;
  // pfIntegracaoFI stands apart, after the date.
  QString AprovacaoGerencialProposta(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa,
                                     int pfRevenda, int pfProposta, int pfNegociacao, int pfUsuario,
                                     TDateTime pfDataProcessamento, int pfIntegracaoFI);
  QString AprovacaoGerencialPropostaStr(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa,
                                        int pfRevenda, int pfProposta, int pfNegociacao, int pfUsuario,
                                        const QString& pfDataProcessamento, int pfIntegracaoFI);
  QString RejeitarNegociacao(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa, int pfRevenda,
                             int pfProposta, int pfNegociacao, int pfUsuario, TDateTime pfDataProcessamento,
                             int pfIntegracaoFI);
  QString RejeitarNegociacaoStr(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa, int pfRevenda,
                                int pfProposta, int pfNegociacao, int pfUsuario, const QString& pfDataProcessamento,
                                int pfIntegracaoFI);
  // pfRevenda is a non-const reference, so the branch passed in may be different afterwards. Keep
  // a copy if the original value is still needed; a literal does not compile.
  int BuscaProposta(int pfEmpresa, int& pfRevenda, const QString& pfVeiculo, int pfCliente);
  int BuscaNegociacao(int pfEmpresa, int pfRevenda, int pfProposta);
  int BuscaRevendaProposta(int pfEmpresa, int pfProposta, const QString& pfVeiculo);
  QString BuscaAcessoriosProposta(TSQLConnection* pfConexao, int pfEmpresa, int pfRevenda, int pfProposta,
                                  int pfNegociacao);
  void CongelaValoresDaProposta(const QString& pfChassi, int pfEmpresa, int pfRevenda, int pfProposta);
  // Takes its date as text although the name has no Str ending. pfDifAvaliacaoSaida is an integer,
  // so a double given there loses its fraction: 150.75 arrives as 150.
  bool GravaDiferencaAvaliacaoSaida(const QString& pfBancoDados, const QString& pfDataProcessamento, int pfEmpresa,
                                    int pfRevenda, int pfProposta, int pfNegociacao, int pfDifAvaliacaoSaida);
  // The two texts at the end are written by reference, in addition to the bool result, so the
  // caller has to keep variables for them even when it only looks at the result.
  bool GravaRetornoFin(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao, int pfFinanceira, int pfContaFI,
                       const QString& pfDescricaoFI, double pfValorFI, double pfComissao, TDateTime pfDataProcessamento,
                       QString& pfSQLText, QString& pfSQLEMessage);
  bool GravaRetornoFinStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao, int pfFinanceira,
                          int pfContaFI, const QString& pfDescricaoFI, double pfValorFI, double pfComissao,
                          const QString& pfDataProcessamento, QString& pfSQLText, QString& pfSQLEMessage);
  void AtualizaContato(int pfEmpresa, int pfRevenda, int pfContato, int pfProposta, const QString& pfSituacao,
                       const QString& pfFormaContato);
  // The sender, pfUsuarioOri, comes before the recipient, pfUsuarioDes, and both are integers
  // followed by a third, the proposal.
  void GravaMensagem(TDateTime pfDataProcessamento, int pfEmpresa, int pfRevenda, int pfUsuarioOri, int pfUsuarioDes,
                     int pfProposta, const QString& pfAssunto, const QString& pfMensagem);
  void GravaMensagemStr(const QString& pfDataProcessamento, int pfEmpresa, int pfRevenda, int pfUsuarioOri,
                        int pfUsuarioDes, int pfProposta, const QString& pfAssunto, const QString& pfMensagem);
  QString IniciaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta, const QString& pfVeiculo, double pfValor);
  QString FechaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao, int pfPropostaFIB,
                        const QString& pfChassi, TDateTime pfDataProcessamento);
  QString FechaVendaFIBStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao, int pfPropostaFIB,
                           const QString& pfChassi, const QString& pfDataProcessamento);
  // The fourth and fifth integers differ from FechaVendaFIB: there they are the negotiation and
  // pfPropostaFIB, here pfPropostaFIB and the status. Both lists start with company, branch and
  // proposal and are all integers, so a wrongly copied call compiles and sends a negotiation
  // number as pfPropostaFIB.
  QString FechaVendaConfirmadaFIB(int pfEmpresa, int pfRevenda, int pfProposta, int pfPropostaFIB, int pfStatus,
                                  const QString& pfChassi);
  // Expects pfPropostaFIB, while StatusVendaFIB below expects pfProposta. The closing methods take
  // both numbers side by side, so they are separate identifiers and must not be exchanged.
  QString ReabrirVendaFIB(int pfEmpresa, int pfRevenda, int pfPropostaFIB);
  QString StatusFIB(int pfEmpresa, int pfRevenda);
  int StatusVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta);
  QString VendasAndamentoFIB(int pfEmpresa, int pfRevenda);
  QString FaturaPedido(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota, TDateTime pfDataProcessamento);
  QString FaturaPedidoStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota, const QString& pfDataProcessamento);
  QString CancelaFaturamento(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota);
  // Takes neither an application nor a connection nor a database kind, unlike
  // SalesChrAtualizaEstoque. The two families have similar names but are not interchangeable.
  void SalesAtualizaEstoque(int Empresa, int Revenda, const QString& Veiculo, const QString& Operacao,
                            TDateTime DataProcessamento);
  void SalesAtualizaEstoqueStr(int Empresa, int Revenda, const QString& Veiculo, const QString& Operacao,
                               const QString& DataProcessamento);
  void SalesAtualizaPedido(int Empresa, int Revenda, int Proposta, const QString& Operacao);
  void SalesAtualizaReserva(int Empresa, int Revenda, const QString& Veiculo, const QString& Operacao);
  void SalesGeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote, int Empresa, int Revenda,
                                   const QString& BancoDados, TDateTime DataProcessamento);
  void SalesGeraCargaEstoqueOnlineStr(bool UsaPrecoEdicao, bool UsaPrecoPacote, int Empresa, int Revenda,
                                      const QString& BancoDados, const QString& DataProcessamento);
  // pTipo and pSub_Tipo are adjacent texts after the date, with the vehicle behind them.
  // ProcCanSalesForce takes the same list without the proposal at the end.
  void ProcessaSalesForce(const QString& pDataProcessamento, const QString& pTipo, const QString& pSub_Tipo,
                          const QString& pVeiculo, int pEmpresa, int pRevenda, int pProposta);
  void ProcCanSalesForce(const QString& pDataProcessamento, const QString& pTipo, const QString& pSubTipo,
                         const QString& pVeiculo, int pEmpresa, int pRevenda);
  // The accessors are not const, and this class has no field behind them. GetiPvProposta and
  // GetProposta are separate methods, as are GetdPvPrecoPublico and GetPreco_Publico; do not merge
  // such pairs because their names look alike, since each name stands for its own library
  // function.
  int GetiPvProposta();
  void SetiPvProposta(int Valor);
  int GetiPvNegociacao();
  void SetiPvNegociacao(int Valor);
  int GetiPvUsuario();
  void SetiPvUsuario(int Valor);
  int GetiPvIndicePagamento();
  void SetiPvIndicePagamento(int Valor);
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
  int GetUB();
  void SetUB(int Valor);
  int GetUF();
  void SetUF(int Valor);
  TDateTime GettPvDataProcessamento();
  void SettPvDataProcessamento(TDateTime Valor);
  // The text forms read and write the date in the process-wide format, so a value stored through
  // one form can be read through the other as long as that format does not change in between.
  QString GettPvDataProcessamentoStr();
  void SettPvDataProcessamentoStr(const QString& Valor);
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
  // These six pairs repeat the names of the six CV_ pairs with a single letter added, so a typing
  // slip picks the other set without any compiler error.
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
  double GetPis_Cofins();
  void SetPis_Cofins(double Valor);

  // The libraries (tests point them at other files).
  TBibliotecaDinamica& BibliotecaVeiculo() { return *FLib; }
  // The module keeps ownership of both libraries; the references must not be used after the module
  // is destroyed.
  TBibliotecaDinamica& BibliotecaChrysler() { return *FChrysler; }
  // The text of the vehicle library's last refusal.
  QString UltimoErro();

  // Null until a connection is assigned. Methods with a pfConexao argument work with the
  // connection given to them, not with this one.
  TSQLConnection* Conexao = nullptr;
  // Empty until AtribuiConexao fills it, then one of the three names that BancoDadosDoDriver
  // returns. Methods with a pfBancoDados argument take the kind from the caller instead.
  QString sPvBancoDados;
  int iPvIDSessao = 0;
  bool bPvCriouChrysler = false;

  // These pointers have no initial value here, unlike Conexao, so they must be assigned before
  // anything reads them. Every name in the list needs its own asterisk; without it the declaration
  // would ask for a whole object of a type that is only declared here.
  TSQLDataSet *sdsVeiculo, *sdsFormulaLinha, *sdsLinha, *sdsDespesa, *sdsIndice, *sdsIndice1, *sdsValorIndice,
      *sdsMovimento, *sdsMovimentoVeiculo, *sdsBonusOpcVei, *sdsBonus, *sdsBonusPacote, *sdsBonusEdicao,
      *sdsBonusRevenda, *sdsBonusOpcional, *sdsBonusOpcionalSem, *sdsRetornoTotal, *sdsRetorno, *sdsParametro,
      *sdsRevenda, *sdsSubsidio, *sdsSubsidioPeriodo, *sdsEdicao, *sdsPacote, *sdsPacoteAno, *sdsRevendaOrigem,
      *sdsProposta, *sdsAux, *sdsConsulta, *sdsExecuta, *sdsAuxiliar, *sdsConsultaLoc, *sdsEstoqueIntermediario;
  // LerParametro refills cdsParametro from a packet, so its rows are a snapshot and show later
  // database changes only after the next call. LerVeiculo does not touch cdsVeiculo; its result is
  // just the bool.
  TClientDataSet *cdsVeiculo, *cdsParametro, *cdsProposta;

 private:
  // Raises the library's refusal of the call just made, when it refused.
  void VerificaErro();
  // DLL_AtualizaTAplicacaoFuncoesSalesForceChrysler01 with the session values.
  void AtualizaChrysler(TAplicacao* pAplicacao, TSQLConnection* pConexao, const QString& pBanco,
                        TDateTime pDataProcessamento, int pRevenda);
  // Members are destroyed in reverse order, so FChrysler goes first, then FLib, and FRegra last.
  // Keep that in mind before moving a declaration or letting one of them refer to another.
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  std::unique_ptr<TBibliotecaDinamica> FLib;
  std::unique_ptr<TBibliotecaDinamica> FChrysler;
  bool FIniciada = false;
};

// Declared here and defined in a single source file. Code that uses it depends on the client
// module having created the instance already.
extern TdmVeiculoCompartilhadoServer* dmVeiculoCompartilhadoServer;

// The database kind of a connection's driver name, compared exactly: "ORACLE"/"DevartOracle"
// give "ORACLE", "Firebird"/"Interbase"/"DevartInterBase" "INTERBASE", any other "SQLSERVER".
QString BancoDadosDoDriver(const QString& DriverName);
