#pragma once
// The financial integration server module: turns a fiscal note into financial titles (FIN_TITULO
// receivables, payables, cash, advances, cheques and cards), settles receivables, and leaves the
// note's side effects (gatehouse releases, customer figures, proposal links). One instance per
// process, created on first use (ObtemIntegracaoFinanceiraServer) and kept until the end.
//
// The caller of IntegraFinanceiro owns the transaction: nothing here begins, commits or rolls
// back. A failed step sets Erro and sends one "mtError#$#" message naming its cause through the
// call's message callback; the result is the negation of Erro and the caller rolls back. Never
// shows a window. Every value goes into SQL as a bound parameter.
//
// Sources by family: frame and library (dmIntegracaoFinanceiraServer.cpp), shared helpers and
// dates (...Auxiliares.cpp), entry and readers (...Entrada.cpp), the condition walk
// (...Condicoes.cpp), receivables and payables (...Titulos.cpp), cash (...Caixa.cpp), advances
// and proposals (...Adiantamento.cpp), cheques, cards and settlements (...Cartao.cpp), side
// effects and lookups (...Efeitos.cpp), the reversal of a cancelled note (...Estorno.cpp)
// and the automatic return of its value (...DevolucaoAutomatica.cpp), the ICMS-ST payables
// (...Impostos.cpp), the state-tax payables (...ImpostosEstaduais.cpp). The settlement of a return note lives in NotaFiscalDevolucao.h.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TClientDataSet;
class TDataSet;
class TDataSetProvider;
class TDBXCallback;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;
struct ZbAplicacao;

// The decimal text of Valor with "0" in front up to Tamanho characters; a longer text whole.
QString CompletaZerosEsquerda(int Valor, int Tamanho);

class TdmIntegracaoFinanceiraServer : public TComponent {
 public:
  explicit TdmIntegracaoFinanceiraServer(TComponent* AOwner = nullptr);
  ~TdmIntegracaoFinanceiraServer() override;

  // ---- Frame and library ----
  void DataModuleCreate(TComponent* Sender);
  void SetaConexao(TComponent* apl);
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  void sdsPadraoAfterClose(TDataSet& DataSet);
  // Starts the finance library for the database version; pVersaoDll gets its version whatever the
  // answer. False: the library refuses the version and the module must not be used.
  bool CriadmServer(QString& pVersaoDll, bool pEhFrenteCaixa);
  bool InicializaFinanceiro();
  void DSServerModuleDestroy(TComponent* Sender);
  bool Iniciado() const { return FIniciada; }
  bool CriaAdiantamentoTEF(TSQLConnection* cPfConexao, int iPfEmpresa, int iPfRevenda, int iPfOperacao,
                           int iPfCliente, int iPfBanco, int iPfUsuario, const QString& sPfNroLote, int iPfParcelas,
                           int iPfOrigem, int iPfDepartamento, double dPfValor, const QString& sPfBancoDados,
                           const QString& sPfHistorico, const QString& tPfDataOperacao, int& iPfTitulo,
                           QString& vMensagemErro, TDBXCallback* cbPfMensagem, int iPfOrigemCartao,
                           bool PixStoneBanking, int iPfGrupo, int iPfTransacao, int iPfCondPag, double dPfTaxaAdmin);
  bool CriaAdiantamentoTitulo(TSQLConnection* pConexao, int pEmpresa, int pRevenda, int pOperacaoPagto,
                              int pNroPagamento, const QString& pBancoDados, const QString& pHistorico,
                              const QString& pTipo, int& vTitulo, QString& vDuplicata, QString& vMensagemErro,
                              TDBXCallback* cbPfMensagem);
  // One cash or bank posting of a title's payment as a "CX" title, by the finance library, inside
  // the caller's transaction on Conexao; the library's answer (a refusal went through the callback).
  bool LancaCaixaBancos(TSQLConnection* Conexao, int Empresa, int Revenda, int RevendaTitulo, int Operacao,
                        int OperacaoPagamento, int NrPagamento, const QString& BancoDados,
                        const QString& TipoIntegracao, const QString& DataLancamento, TDBXCallback* cbPfMensagem,
                        int pUsuario, double pTitulo, const QString& pDuplicata, const QString& pTipo);
  // Gives back the proposal advances a cancelled vehicle note took through its "B" conditions:
  // the payment and its receipt deleted, the advance reopened under a new operation with its
  // postings, both without the note's text from " nf: " on. A "B" condition whose payment is gone
  // releases nothing and is no failure. False, with Erro and a message naming the advance, when a
  // delete or an update failed.
  bool VerificaADCR(TSQLConnection* cPfConexao, int iPfEmpresa, int iPfRevenda, int iPfFatOperacao, int iPfOperacao);
  // Closes the module's SQL dataset of that name; EInvalidCast for a component that is not one.
  void FechaSds(const QString& pNomeSds);
  int ShowModalQuarn();

  // ---- Entry ----
  bool IntegraFinanceiro(TSQLConnection* Conexao, int Empresa, int Revenda, int FatOperacao, const QString& BancoDados,
                         const QString& NotaFatura, const QString& TipoIntegracao, const QString& DataProcessamento,
                         TDBXCallback* cbPfMensagem, int pUsuario, const QString& Tipo,
                         const QString& TestaCaixaAberto, int AOperacaoAnterior);
  bool CarregaInformacaoNota(int Empresa, int Revenda, int FatOperacao, const QString& Tipo);
  bool CarregaCondicoesNota(int Empresa, int Revenda, int FatOperacao, const QString& Tipo);

  // ---- Condition walk ----
  void GeraTitulosCondicoes(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, QChar TipoIntegracao,
                            TDBXCallback* cbPfMensagem, const QString& Tipo, const QString& TestaCaixaAberto,
                            int AOperacaoAnterior);
  void CarregaCondicaoDias(int Empresa);
  void CalculaValoresParcelaCartao();

  // ---- Receivables and payables ----
  void GeraTituloReceber(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, double Valor,
                         TDBXCallback* cbPfMensagem);
  void GeraTituloPagar(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, double Valor,
                       TDBXCallback* cbPfMensagem, bool ContabilizaPeloTitulo);

  // ---- Cash ----
  void LancaCaixaNota(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, QChar TipoIntegracao,
                      QChar Fonte, TDBXCallback* cbPfMensagem, int Usuario, bool ContabilizaPeloTitulo,
                      const QString& TestaCaixaAberto);
  bool VerificaCaixaInativo(int Empresa, int Revenda, QChar Tipo, QChar Fonte);
  bool VerificaCaixaAberto(int Empresa, int Revenda, const QString& BancoDados, QChar Tipo, QChar Fonte,
                           bool& CaixaNaoOperacional, TDateTime& Data);
  bool VerificaSaldoCaixaAberto(int Empresa, int Revenda, bool& CaixaNaoOperacional, TDateTime Data,
                                const QString& BancoDados, int Caixa);
  bool AtualizaSaldosCaixaPosteriores(int Empresa, int Revenda, double Valor, TDateTime Data, int Caixa);
  int CriaOperacaoFinanceira(int Empresa, int Revenda, const QString& BancoDados, int Usuario, TDateTime Data,
                             TDBXCallback* cbPfMensagem);

  // ---- Advances and proposals ----
  bool LocalizaAdiantamento(int Empresa, int Revenda, int Contato, int Condicao, int NroDias,
                            TDBXCallback* cbPfMensagem);
  void BaixaAdiantamento(int Empresa, int Revenda, int Operacao, const QString& BancoDados, TDBXCallback* cbPfMensagem,
                         int RevendaTitulo, int Condicao, bool ContabilizaPeloTitulo);
  void GeraTituloAdiantamento(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, double& Titulo,
                              QString& Duplicata, const QString& PagarReceber, TDBXCallback* cbPfMensagem,
                              bool ContabilizaPeloTitulo);
  void VinculaTitulosProposta(int Empresa, int Revenda, int Contato, int Operacao, int NotaFiscal, QChar TipoPagto,
                              TDBXCallback* cbPfMensagem);
  bool LocalizaTituloCheque(int Empresa, int Revenda, int Contato, int Tipo);
  bool CarregaTitulosProposta(int Empresa, int Revenda, int Contato);
  double retornaSaldoAd(int Empresa, int Revenda, int Operacao, int Revenda_Origem, double ValorPago,
                        double ValorTitulo);
  // Takes the row of the title Chave (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO) for the
  // rest of the call's transaction, before its balance is read and a payment or return is written
  // from it: a second note that meets it waits for the first one's transaction and then reads
  // what that one wrote. False, with Erro and a message naming the title, when the row stays held
  // past the lock time-out or cannot be taken.
  bool TomaSaldoTitulo(const QVariantList& Chave);
  // The same for the advance current in cdsFormaPagamento, of dealership Revenda_Origem (Revenda
  // when not above 0).
  bool TomaAdiantamento(int Empresa, int Revenda, int Revenda_Origem);
  // The same for every title a lookup's rows name (Sql: a select without order with the key
  // columns EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE and TIPO, bound to Valores), in key order.
  bool TomaTitulosDe(const QString& Sql, const QVariantList& Valores);
  bool VerificaProxAdiantamento(int Empresa, int Revenda, int Operacao, int Revenda_Origem, double ValorPago,
                                double ValorTitulo, double rlcSaldoTitulo);
  void VinculaPagamentoVeiculo(int Empresa, int Revenda);

  // ---- Cheques, cards and settlements ----
  void GeraTitulosChequePre(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados);
  void GeraTituloCartao(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados);
  void BaixaTituloReceberCliente(int Empresa, int Revenda, const QString& BancoDados);
  void BaixaAvaliacaoUsado(int Empresa, int Revenda, int Contato, int Operacao, const QString& BancoDados,
                           TDBXCallback* cbPfMensagem);
  void BaixaDescontoAgregado(int Empresa, int Revenda, int Contato, int Operacao, const QString& BancoDados,
                             TDBXCallback* cbPfMensagem);
  // Takes an open title (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO) for a settlement:
  // STATUS "EM" becomes "PT" (and HISTORICO the given text, when given) only while it is still
  // "EM". False when it changed no row: another note settled the title meanwhile (the update
  // waited for that note's transaction). A failure sets Erro.
  bool TomaTitulo(const QVariantList& Chave, const QVariant& Historico = QVariant());
  // Runs one settlement in the call's transaction or, outside one, in one of its own: committed
  // when Erro is not set, rolled back otherwise (and on an exception, which goes on).
  void NaTransacaoDaBaixa(const std::function<void()>& Baixa);

  // ---- Reversal of a cancelled note (...Estorno.cpp) ----
  // Undoes what the integration of the note wrote: cash postings reversed by a cash title of the
  // other direction, open titles cancelled ("CA") or deleted with what hangs on them, proposal
  // cheques moved to an operation of their own, returns and advance uses reopened. A title with
  // payments stops it with a message naming the title. Erro tells the failure.
  void EstornaFinanceiroNota(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados,
                             QChar TipoIntegracao, TDateTime Data, TDBXCallback* cbPfMensagem, int pUsuario);
  // The titles of the operation (Titulo -1: all of them) into cdsTitulosLancados, on its first row.
  // Modo "D": without titles and with the current condition's automatic return, its payments.
  bool CarregaTitulosLancados(int Empresa, int Revenda, int Operacao, int Titulo, const QString& Duplicata,
                              const QString& Tipo, const QString& Modo);
  void CancelaTitulo(int Empresa, int Revenda, const QString& BancoDados, int Usuario, int Operacao);
  // Undoes the settlements the note's own integration made without money: the trade-in payments
  // of its receivables and of the used vehicles' payables, the aggregated-discount payments (each
  // deleted with its posting, its title reopened), and a purchase's payment of the customer's
  // receivable (letter V).
  void EstornaBaixasNota(int Empresa, int Revenda, int Operacao);
  // The origin titles saved for a reversed note restored once through the automatic return; the
  // credit it writes (a title of the note's operation not among Anteriores, "TIPO;TITULO;
  // DUPLICATA;CLIENTE") carries the reversal's history, and the origin rows are deleted.
  void RestauraOrigemNota(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, double Valor,
                          const QStringList& Anteriores, TDBXCallback* cbPfMensagem);
  // Reverses the open accounting postings of a title (Eventos: "T" the title's, "P" its
  // payments', "D" its returns'; of Operacao only when above 0), dated DataAtual; a refusal fails
  // the run. Without the accounting module it fails only when such postings are open.
  void EstornaContabilTitulo(int Empresa, int Revenda, int Operacao, int Titulo, const QString& Duplicata, int Cliente,
                             const QString& Tipo, const QString& Eventos);
  // True (and the run failed, the title named) when the accounting module is absent and the title
  // has postings of Eventos (as EstornaContabilTitulo) still open; false with the module, or when
  // nothing of the title is open.
  bool FaltaContabilParaEstornar(int Empresa, int Revenda, int Operacao, int Titulo, const QString& Duplicata,
                                 const QString& Tipo, const QString& Eventos);
  // Deletes the pending ("N") gatehouse releases of the current launched title.
  void ExcluiPortariaPendente(int Empresa, int Revenda);
  // The payments of the current launched title add up to more than 0.001.
  bool TituloPossuiPagamentos(int Empresa, int Revenda);
  void ExcluiTituloLancado(int Empresa, int Revenda, const QString& BancoDados);
  // The return rows the return note of Operacao (the current row of cdsInformacaoNota) wrote:
  // deleted, their postings reversed, their titles reopened.
  void EstornaDevolucoesOperacao(int Empresa, int Revenda, const QString& BancoDados, int Operacao);
  void EstornaUsoAdiantamentos(int Empresa, int Revenda, const QString& BancoDados, int Operacao);
  void EstornaDevolucoesTitulo(int Empresa, int Revenda, const QString& BancoDados, double& Limite,
                               double& Acumulado);
  void EstornaPagamentosPorConta(int Empresa, int Revenda, const QString& BancoDados, double& Limite,
                                 double& Acumulado);
  bool DevolucaoAutomaticaAtiva(int Empresa, int Revenda);

  // ---- Automatic return of a cancelled note's value (...DevolucaoAutomatica.cpp) ----
  // Returns ValorDevolucao against the open titles of the note that take part in the automatic
  // return, then against the titles of its vehicle proposal; what no title absorbs becomes one
  // credit for the customer (an advance or a payable for an entry note, else a receivable), worth
  // ValorDevolucao minus everything returned and credited before, with an internal alert to the
  // users the finance parameters name.
  void GeraDevolucaoAutomaticaCancelamento(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados,
                                           QChar TipoIntegracao, TDBXCallback* cbPfMensagem);
  void GravaDevolucaoTitulo(int Empresa, int Revenda, const QString& BancoDados);
  void AvisaCreditoDevolucao(int Empresa, int Revenda, const QString& BancoDados, const QString& Mensagem);

  // ---- ICMS-ST payable titles (...Impostos.cpp) ----
  // The ICMS-ST a note owes through a state collection guide: an entry note the value its
  // supplier did not show (VALORST_NAO_DESTACADO), a sale (or, with GERA_TITULO_TRANSF_ICMS_ST, a
  // transfer) the value it retained (VAL_ICMS_RETIDO), as one payable to the guide supplier of
  // GER_ESTADO, posted through the title. Failures in Erro.
  void GeraTitulosICMSSTGNRE(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados,
                             TSQLConnection* Conexao, TDBXCallback* cbPfMensagem);
  // One title for the current row of cdsInformacaoSTDif; Especie "E" entry, "S" sale.
  void GeraTituloPagarICMSST(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, double Valor,
                             TDBXCallback* cbPfMensagem, const QString& Modo, const QString& Especie);

  // ---- State-tax payable titles (...ImpostosEstaduais.cpp) ----
  // DIFAL shares, FCP, ICMS paid in advance, retained ICMS to collect and Funrural of a new note,
  // each a payable "CP" of the note's number to the state register's billing supplier, posted
  // through the title. Each answers True; failures in Erro. A DIFAL share counts as written when
  // the note's live DIFAL titles of its value are at least as many as the shares of that value up
  // to it, so a second integration writes nothing and equal shares are both written.
  enum class TImpostoEstadual { DIFAL, FCP, ICMSAntecipado, ICMSRetido, Funrural };
  bool GeraTitulosDIFAL(int Empresa, int Revenda, TDBXCallback* cbPfMensagem, TSQLConnection* Conexao,
                        const QString& BancoDados, int FatOperacao);
  bool GeraTitulosFCP(int Empresa, int Revenda, TDBXCallback* cbPfMensagem, TSQLConnection* Conexao,
                      const QString& BancoDados, int FatOperacao);
  bool GeraTitulosICMSAntecipado(int Empresa, int Revenda, TDBXCallback* cbPfMensagem, TSQLConnection* Conexao,
                                 const QString& BancoDados, int FatOperacao);
  bool GeraTitulosICMSRetido(int Empresa, int Revenda, TDBXCallback* cbPfMensagem, TSQLConnection* Conexao,
                             const QString& BancoDados, int FatOperacao);
  bool GeraTitulosFunrural(int Empresa, int Revenda, TDBXCallback* cbPfMensagem, TSQLConnection* Conexao,
                           const QString& BancoDados, int FatOperacao);
  void GeraTitulosImpostoEstadual(TImpostoEstadual Membro, int Empresa, int Revenda, TDBXCallback* cbPfMensagem,
                                  const QString& BancoDados, int FatOperacao);
  // One title for the current row of the member's dataset; OrdemValorDIFAL: how many DIFAL shares
  // of this value come up to this one (0 for the other members).
  void GeraTituloPagarImposto(TImpostoEstadual Membro, int Empresa, int Revenda, int Fornecedor,
                              const QString& Especie, TDBXCallback* cbPfMensagem, double Valor,
                              const QString& BancoDados, int FatOperacao, const QString& Historico,
                              int OrdemValorDIFAL);
  TClientDataSet* CdsImpostoEstadual(TImpostoEstadual Membro) const;

  // ---- Costing-formula titles (...Formula.cpp) ----
  // The formula lines of the note's vehicles that ask for a title ("P" payable, "R" receivable):
  // one title per vehicle and line (the reserve fund from the note's VAL_FUNDO_RESERVA), numbered
  // after the note's other titles, posted through the title; a per-unit bonus line gives one
  // title per group of the vehicle library's bonus records. Failures in Erro.
  void GeraTitulosFormulaVeiculo(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados,
                                 TSQLConnection* Conexao, TDBXCallback* cbPfMensagem);
  // The formula lines of a direct-sale proposal's vehicle (the factory invoices the customer):
  // one title per line of a positive value that asks for one, under a new financial operation,
  // numbered by the vehicle's direct-sale invoice. True once the lines were handled (failures of a
  // title in Erro). Published for remote callers.
  bool PegaInformacaoFormulaVD(int Empresa, int Revenda, int Proposta, int Usuario, const QString& DataProcessamento,
                               const QString& BancoDados, TSQLConnection* Conexao, TDBXCallback* cbPfMensagem);
  // The title(s) of the current line of cdsInformacaoFormula (Tipo "V" a vehicle note, "D" a direct
  // sale); TrocaSinal: a negative value of a line that asks for it becomes its absolute value.
  void EscreveLinhaFormula(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados,
                           TDBXCallback* cbPfMensagem, const QString& Tipo, bool TrocaSinal);
  void GeraTituloPagarFormula(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, double Valor,
                              TDBXCallback* cbPfMensagem, const QString& Tipo, const QString& Complemento);
  void GeraTituloReceberFormula(int Empresa, int Revenda, int FatOperacao, const QString& BancoDados, double Valor,
                                TDBXCallback* cbPfMensagem, const QString& Tipo, const QString& Complemento);
  void GeraTituloFormula(bool Pagar, int Empresa, int Revenda, int FatOperacao, const QString& BancoDados,
                         double Valor, TDBXCallback* cbPfMensagem, const QString& Tipo, const QString& Complemento);
  // One group of bonus records: its value and its factory notices joined by ", ".
  struct TGrupoBonus {
    double Valor = 0;
    QString Comunicados;
  };
  // The groups of the library's bonus text (records by "§", fields by ";": 2 the group key, 3
  // the notice, 4 the value); a record without a key is a group of its own; a last group of 0 is
  // dropped.
  static std::vector<TGrupoBonus> AgrupaBonusFormula(const QString& Texto);

  // ---- Vehicle payables (...VencimentoVeiculo.cpp) ----
  // A sale's new vehicles: their open purchase payables ("CP", "AD") re-dated by the finance
  // parameters or the vehicle's commercialization type (calendar days, working days "U", a
  // commercial policy "P", never before the purchase document plus the grace days); the largest
  // only, or every one whose origin is in the type's list (stored origins bound one by one).
  void AtualizaVencimentoVeiculoNovo(int Empresa, int Revenda, const QString& BancoDados, int FatOperacao);
  // An entry note's new vehicle: INDICE and TIPO_INDICE of its first open payable.
  void AtualizaIndiceTitulosVeiculo(int Empresa, int Revenda, const QString& BancoDados, int FatOperacao);
  // The open bank-guarantee payable of a used vehicle of the contact's proposal: due after
  // DIAS_VENCTO_VEICULO_GARANTIA working days from the note's date.
  void AtualizaVencimentoGarantia(int Empresa, int Revenda, const QString& BancoDados, int Contato);
  // Data advanced until Dias working days have passed.
  TDateTime SomaDiasUteis(int Empresa, int Revenda, const QString& BancoDados, TDateTime Data, int Dias);

  // ---- Side effects and lookups ----
  void AtualizaEstatisticaCliente(int Cliente, const QString& BancoDados, TDateTime Data);
  // Modo "N" links the proposal payment the current condition row finds to the title; any other
  // mode unlinks every proposal payment that names the title.
  bool VinculaPagamentoProposta(int Empresa, int Revenda, int Contato, int Operacao, double Titulo, int Cliente,
                                const QString& Condicao, const QString& Duplicata, const QString& Tipo,
                                const QString& BancoDados, double Valor, TDateTime DtaVencimento, QChar Modo,
                                TDBXCallback* cbPfMensagem);
  void MarcaTitulosBasePCC(int Empresa, int Revenda, const QString& Titulos, int Cliente, int Contato);
  static void RateiaRetencoes(double& ValorCSLL, double& ValorPIS, double& ValorCOFINS, double TotalNota, double Valor,
                              double CSLL, double PIS, double COFINS);
  void RetornaOrigemValida(int Empresa, int Revenda, const QString& Origem, QString& Resultado);
  // How a cancelled note's value goes back to the customer: 2 as an advance, else 1 (also without
  // a finance parameter row or with the column empty).
  int BuscaTipoDevolucaoAutomatica(int Empresa, int Revenda);
  void BuscaPrevisaoPagarOrigem(int Empresa, int Revenda, const QString& Origem, QString& Resultado);
  void BuscaTituloPrevisaoCliente(const QString& Cliente, QString& Resultado);
  // Forecast flag of a tax payable to Fornecedor: "S" without an origin; with one, "S" only when the
  // supplier takes forecast titles and the origin forecasts its payables.
  QString PrevisaoTituloImposto(int Empresa, int Revenda, int Fornecedor, const QString& Origem);
  // A payable "CP" of number Titulo and installment Duplicata exists (of Fornecedor with DoFornecedor,
  // of any customer without).
  bool ExisteTituloPagar(int Empresa, int Revenda, int Titulo, const QString& Duplicata, bool DoFornecedor,
                         int Fornecedor);
  // Moves ParcelasProcessadas, from where it stands, past the installments the supplier already has
  // under Titulo.
  void AvancaParcelaPagarImposto(int Empresa, int Revenda, int Titulo, int Fornecedor);
  void AvisaUsuariosFuncao(int Funcao, const QString& Assunto, const QString& Mensagem, const QString& BancoDados);

  // ---- Shared helpers: dates, lookups, gatehouse, cheque posting, sums, texts, policy ----
  bool VerificaSeClienteEspecial(int Empresa, int Cliente, int Condicao);
  static TDateTime SomaMesNaData(TDateTime pData);
  TDateTime RetornaDataSePrimeiraParcela(bool bPrimeiraParcela, TDateTime DtaEntradaSaida, int QtdDias);
  static TDateTime CalculaDataVencimento(const QString& pTipo, int pDias, TDateTime pData);
  bool VerificaDiaUtil(int pEmpresa, int pRevenda, TDateTime pData, const QString& pBancoDados);
  int ClassificaDiaCalendario(int Empresa, int Revenda, const QString& BancoDados, TDateTime Data);
  int DiasAteDiaUtil(const QString& BancoDados, TDateTime Data);
  double RetornaTaxaCobranca(int pEmpresa, int pRevenda, int pBanco, int pCliente, int pDepartamento);
  void GravaPortaria(int pEmpresa, int pRevenda, double pTitulo, int pOperacao, int pCliente, int pDepartamento,
                     const QString& pDuplicata, const QString& pNroAprovacao, const QString& pTipo,
                     const QString& pSituacao, double pValor, int pRevendaTitulo);
  int RetornaClienteFaturamentoCDC(int pEmpresa, int pRevenda, int pContato);
  int RetornaClienteFaturamentoLeasing(int pEmpresa, int pRevenda, int pContato);
  void LancaChequeContabil(int pEmpresa, int pRevenda, const QString& pBancoDados, int pUsuario, TDateTime pData,
                           TDBXCallback* cbPfMensagem);
  double SomaTitulosOrigem(int pEmpresa, int pRevenda, int pFatOperacao, int pOperacao);
  double SomaTitulosExcluiDevolucao(int pEmpresa, int pRevenda, int pFatOperacao);
  bool MontaDescricaoSinistro(int pEmpresa, int pRevenda, int pFatOperacao);
  bool MontaDescricaoVeiculo(int pEmpresa, int pRevenda, int pFatOperacao);
  bool BuscaCondicaoPolitica(int pEmpresa, int pRevenda, int pPolitica, int pDias);
  void CarregaDiasCondicaoPolitica(int pEmpresa);
  void TransfereTituloPoliticaComercializacao(int pEmpresa, int pRevenda, int pOperacao, int pPolitica);

  // ---- State (the fields every family shares) ----
  bool Erro = false;
  bool Integrou = false;
  QChar NotaFiscalFatura;
  TDateTime DataAtual = 0;
  double ValorTotalFaturado = 0, ValorTotalNota = 0, ValorAdTroco = 0, ValorDevolucao = 0;
  bool bClienteEspecial = false;
  // Parcel counters: 32-bit, so that a condition of more than 255 parcels never repeats a
  // DUPLICATA.
  int ParcelasProcessadas = 0, ParcelasProcessadasCR = 0, ParcelasProcessadasCartao = 0, ParcelasCartao = 0;
  int ParcelasProcessadasChequePre = 0;
  double NumeroTituloCT = 0;
  double Taxa = 0;
  int NumeroDiasCartao = 30;
  QString sPvVencFixo;
  double ValorTotal = 0, ValorTotalPCC = 0;
  double tot_csll = 0, tot_pis = 0, tot_cofins = 0;
  double dPvTotalTaxaAdm = 0, dPvParcelaTaxaAdm = 0, dPvAjusteTaxaAdm = 0, dPvValorParcela = 0,
         dPvAjusteValorTitulo = 0;
  int iPvParcelaResto = 1;
  double Base_PCC_NF = 0, Base_PCC_Titulo = 0;
  QString sPvFatura;
  QString sPvTituloSeparado = QStringLiteral("N");
  QString incide_pis_st = QStringLiteral("N"), incide_cofins_st = QStringLiteral("N"),
          incide_csll = QStringLiteral("N");
  TDateTime DataDevolucao = 0;
  int NotaDevolucao = 0;
  // What the automatic return returned and credited so far.
  double TotalDevolvido = 0, CreditoDevolvido = 0;
  int iPvIDSessao = 0;
  bool bPvEhFrenteCaixa = false;
  bool bPvPCCRegimeCaixa = false;
  int iPvCondicaoPolitica = 0;
  QString sPvVeiculo;

  TSQLDataSet *sdsIntegraFinanceiro, *sdsInformacaoNota, *sdsCondicoesNota, *sdsCondicaoDias, *sdsTaxaAdministradora,
      *sdsTitulosLancados, *sdsSaldoCaixa, *sdsDevolucoes, *sdsPagamentos, *sdsVeiPagamento, *sdsFormaPagamento,
      *sdsAux, *sdsParametro, *sdsInformacaoFormula, *sdsAuxA, *sdsAuxiliar, *sdsAuxiliarA, *sdsAuxiliarB,
      *sdsInformacaoVeiculo, *sdsCondicaoDiasPolitica, *sdsPagamentoPorConta, *sdsIcmsSTDif, *sdsFCP, *sdsICMSANTEC,
      *sdsICMSRAR, *sdsFunrural;
  TDataSetProvider *dspAuxiliar, *dspAuxiliarA, *dspAuxiliarB;
  TClientDataSet *cdsInformacaoNota, *cdsCondicoesNota, *cdsCondicaoDias, *cdsTitulosLancados, *cdsPagamentos,
      *cdsFormaPagamento, *cdsDevolucoes, *cdsInformacaoFormula, *cdsCondicaoDiasPolitica, *cdsTitulosPolitica,
      *cdsPagamentoPorConta, *cdsInformacaoSTDif, *cdsInformacaoFCP, *cdsInformacaoICMSANTEC, *cdsInformacaoICMSRAR,
      *cdsInformacaoFunrural;
  // The command cache of the open rule (SDS, COMANDO).
  TClientDataSet* cdsComandosds() const;

  // ---- Plumbing shared by the families ----
  // The connection of the running call (the main connection outside one).
  TSQLConnection* Conexao() const;
  // Opens ds on the call's connection with the values bound in order.
  TSQLDataSet& Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores = {});
  // Runs a statement on sdsIntegraFinanceiro; raises on a failure.
  int Executa(const QString& sql, const QVariantList& valores = {});
  // Executa guarded: a failure sets Erro, sends one message naming the cause and answers false.
  bool Grava(const QString& sql, const QVariantList& valores, const QString& Onde);
  // First column of the first row (an invalid QVariant without a row), on sdsAux.
  QVariant Escalar(const QString& sql, const QVariantList& valores = {});
  // Copies the rows of the query into cds (rebuilt with the query's fields), on its first row.
  bool CarregaCds(TClientDataSet& cds, const QString& sql, const QVariantList& valores = {});
  // Sets Erro and sends "mtError#$#" + Texto, once per run (the first failure names the cause).
  void Falha(const QString& Texto);
  // Sends "mtError#$#" + Texto through the call's callback.
  void MensagemErro(const QString& Texto);
  // Sends "mtInformation#$#" + Texto through the call's callback.
  void MensagemInformacao(const QString& Texto);
  // The next number of a numbering sequence on the main connection, in the running transaction.
  int ProximoNumero(int Empresa, int Revenda, const QString& Tabela, const QString& Campo);
  // Draws the next number of a series numbered as its key's highest + 1 (platform/numeracao) and
  // writes its row with it (valores(numero): the statement's values), in the call's transaction or,
  // outside one, in one of its own. A failure sets Erro, sends one message naming the cause (the
  // numbering's own text when the number could not be drawn) and answers 0.
  int GravaNumerado(const TSerieNumerada& Serie, const QString& sql, const std::function<QVariantList(int)>& valores,
                    const QString& Onde);
  // The same draw, raising: grava(numero) writes the row(s); ENumeracao when no number was drawn.
  int Numera(const TSerieNumerada& Serie, const std::function<void(int)>& grava);
  // An internal message on the call's connection (platform/numeracao: a moment another
  // workstation's message of the same users holds moves it a second back); raises ENumeracao.
  void GravaMensagemUsuario(const TMensagemUsuario& Mensagem);
  // The series of the finance rows: titles per company, dealership, type and customer; payments and
  // returns per title; a title's instalment codes (DUPLICATA); gatehouse releases per operation.
  static TSerieNumerada SerieTitulo(int Empresa, int Revenda, const QString& Tipo, int Cliente);
  static TSerieNumerada SeriePagamento(int Empresa, int Revenda, int Titulo, const QString& Duplicata, int Cliente,
                                       const QString& Tipo);
  static TSerieNumerada SerieDevolucao(int Empresa, int Revenda, int Titulo, const QString& Duplicata, int Cliente,
                                       const QString& Tipo);
  static TSerieNumerada SerieDuplicata(int Empresa, int Revenda, int Titulo, const QString& Tipo, int Cliente);
  static TSerieNumerada SeriePortaria(int Empresa, int Revenda, int Operacao);
  // The call's message callback.
  TDBXCallback* Callback() const { return FCallback; }
  // The callback of the operations called on their own (IntegraFinanceiro sets its own).
  void DefineCallback(TDBXCallback* cb) { FCallback = cb; }
  // The connection of the operations called on their own (IntegraFinanceiro sets its own);
  // nullptr: the main connection.
  void DefineConexao(TSQLConnection* c) { FConexao = c; }
  // Clears Erro and the failure report of the run.
  void IniciaExecucao() {
    Erro = false;
    FMensagemEnviada = false;
  }

  // Field reading of the in-memory tables (null reads as empty text and 0).
  static QString Txt(const TDataSet& ds, const char* campo);
  static double Num(const TDataSet& ds, const char* campo);
  static int Int(const TDataSet& ds, const char* campo);
  static bool Nulo(const TDataSet& ds, const char* campo);
  static TDateTime Dta(const TDataSet& ds, const char* campo);
  // The value as it is, or a typed null for an empty text.
  static QVariant ValorOuNulo(const TDataSet& ds, const char* campo);
  static QVariant NuloInt();
  static QVariant NuloTexto();
  static QVariant DataSQL(TDateTime d);
  // Two decimals, halves away from zero.
  static double Arredonda2(double v);

 private:
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  std::unique_ptr<ZbAplicacao> FAplicacaoLib;
  QString FBancoDadosLib;
  TSQLConnection* FConexao = nullptr;
  TDBXCallback* FCallback = nullptr;
  bool FIniciada = false;
  bool FMensagemEnviada = false;
  void AtualizaLib(TSQLConnection* Conexao);
};

extern TdmIntegracaoFinanceiraServer* dmIntegracaoFinanceiraServer;

// The process-wide instance, created on first use: CriadmServer runs right after creating it.
// When the library refuses the database version, the instance is not kept, "mtError#$#" with the
// text "Versão da DLL ZbFinanceiro01.dll <version> incompatível com banco versão <VersaoBD>" goes
// through cbPfMensagem and the answer is nullptr (the program goes on; a later call tries again).
TdmIntegracaoFinanceiraServer* ObtemIntegracaoFinanceiraServer(TDBXCallback* cbPfMensagem);
