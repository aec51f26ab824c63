#pragma once
// The server half of the accounting integration: the wrappers of the accounting library
// (libZbIntegracaoContabil01), one method per library call, and the three providers the client
// module binds to. One instance per process (dmIntegracaoContabilServer), created and owned by
// the client module; other server code calls it directly. Never shows a window (messages for the
// user go through cbPfMensagem as kind + "#$#" + text).
#include <QString>
#include <memory>
#include <stdexcept>

#include "platform/rtl/Component.h"

class TDataSet;
class TDataSetProvider;
class TDBXCallback;
class TSQLConnection;
class TRegraAberturaPadrao;
class TSQLDataSet;
struct ZbAplicacao;

class TdmIntegracaoContabilServer : public TComponent {
 public:
  explicit TdmIntegracaoContabilServer(TComponent* AOwner = nullptr);
  ~TdmIntegracaoContabilServer() override;  // DSServerModuleDestroy

  void DataModuleCreate(TComponent* Sender);
  void DSServerModuleDestroy(TComponent* Sender);
  void sdsPadraoBeforeOpen(TDataSet& DataSet);

  // Starts the library for the main connection and the database version; false when the library
  // refuses the version. pVersaoDll gets the library version whatever the answer.
  bool CriadmServer(QString& pVersaoDll);
  // Nothing: the library is finalised when the module is destroyed.
  void FinalizaIntegracaoContabil01();
  // Closes the module's SQL dataset of that name (a name of no dataset does nothing).
  void FechaSds(const QString& pNomeSds);

  // Tipo "A" posts the note of the operation, "C" reverses its postings (LctoInicial: only those
  // of that note number). Runs on Conexao inside the transaction the caller holds there, so the
  // caller's commit or rollback takes the posting with it; without one open, in a transaction of
  // its own, committed when the library posted and rolled back otherwise. False when the library
  // refused; its text went through cbPfMensagem and stays in UltimoErro().
  bool IntegraContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Usuario, int Empresa, int Revenda,
                            int Operacao, TDBXCallback* cbPfMensagem, int LctoInicial, double Documento,
                            bool VlrLiquido, bool AbaterIss, bool AbaterPCC);
  // The postings of the note of Operacao a reversal "C" would reverse (not reversed yet; of note
  // number LctoInicial when above 0), read on Conexao: 0 means the note has nothing to reverse.
  int LancamentosAEstornar(TSQLConnection* Conexao, int Empresa, int Revenda, int Operacao, int LctoInicial);
  // The open postings of one title that EstornaLancamentosTitulo would reverse (Eventos and
  // Operacao as there; any customer of that number, installment and type), read on Conexao
  // without the library: what a reversal made while the module is absent must not leave open.
  static int LancamentosTituloAbertos(TSQLConnection* Conexao, int Empresa, int Revenda, int Operacao, int Titulo,
                                      const QString& Duplicata, const QString& TipoTitulo, const QString& Eventos);
  // Posts the titles (Tipo "L", "AD") or the payments (Tipo "P") of a financial operation, on
  // Conexao inside the caller's transaction; DataContabil is a date text of the program's format
  // ("0" or empty: each row's own accounting date). False when the library refused (its text went
  // through cbPfMensagem).
  bool LancaContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Empresa, int Revenda, int Operacao,
                          int OperacaoTitulo, int Usuario, TDBXCallback* cbPfMensagem, const QString& Identificador,
                          const QString& DataContabil, int LctoInicial, const QString& Duplicata, int RefCruzada,
                          const QString& Titulo);
  // Reverses the open postings of one title (Cliente above 0: of that customer) that
  // LancaContabilidade made: Eventos "T" the title's, "P" its payments', "D" its returns' (empty:
  // all), of financial operation Operacao only when above 0; on Conexao inside the caller's
  // transaction, dated DataEstorno (a date text of the program's format; "" or "0": the
  // processing date). The number of rows reversed (0: nothing was open); -1 when the library
  // refused (its text went through cbPfMensagem and stays in UltimoErro()).
  int EstornaLancamentosTitulo(TSQLConnection* Conexao, int Empresa, int Revenda, int Operacao, int Titulo,
                               const QString& Duplicata, const QString& TipoTitulo, int Cliente, const QString& Eventos,
                               int Usuario, const QString& DataEstorno, TDBXCallback* cbPfMensagem);
  // As LancaContabilidade; vMensagemErro gets the library's refusal text ("" when it posted).
  bool LancaContabilidadeCGI(const QString& Tipo, TSQLConnection* Conexao, int Empresa, int Revenda, int Operacao,
                             int OperacaoTitulo, int Usuario, QString& vMensagemErro, TDBXCallback* cbPfMensagem,
                             const QString& Identificador, const QString& DataContabil, int LctoInicial,
                             const QString& Duplicata, int RefCruzada, const QString& Titulo);
  // Adds Valor to (Tipo "I") or takes it off (Tipo "E") the debits (Natureza "D") or credits ("C")
  // of the summarized balance of the month AnoMes (yyyymm), account and analysis keys, on Conexao
  // inside the caller's transaction. False when the library refused (UltimoErro() says why).
  bool AtualizaSaldoSumarizado(TSQLConnection* Conexao, const QString& Tipo, const QString& Operacao,
                               const QString& TipoItem, const QString& Modalidade, const QString& Conta,
                               const QString& Natureza, int Empresa, int Revenda, int AnoMes, int CCusto, int Fonte,
                               int Categoria, int SecaoOfi, int RevendaDivisao, double Valor);
  // Posts the payments of a payment of several titles (aOperacao); aExcluir removes their postings,
  // aEstornar posts the reversing payments of aOperacaoEstorno. On Conexao inside the caller's
  // transaction; aDataPagamento a date text of the program's format ("" or "0": each payment's
  // own accounting date). False when the library refused (UltimoErro() says why).
  bool IntegraPagamentoCompostoContabil(int aRevenda, int aOperacao, int aOrigem, bool aExcluir,
                                        const QString& aDataPagamento, bool aEstornar, int aOperacaoEstorno,
                                        TSQLConnection* Conexao);
  // Tipo "A" posts the internal work order NroOs, "C" reverses its open postings (LctoInicial above
  // 0: those from that posting on); on Conexao inside the caller's transaction, else in one of its
  // own. DataLancamento a date text of the program's format ("" or "0": the processing date).
  // False when the library refused (its text went through cbPfMensagem).
  bool IntegraOSInterna(TSQLConnection* Conexao, const QString& Tipo, int Empresa, int Revenda, int NroOs, int Usuario,
                        const QString& DataLancamento, TDBXCallback* cbPfMensagem, int LctoInicial);
  // The same for the consumption requisition Romaneio.
  bool IntegraRequisicaoConsumo(TSQLConnection* Conexao, const QString& Tipo, int Empresa, int Revenda, int Romaneio,
                                int Usuario, const QString& DataLancamento, TDBXCallback* cbPfMensagem,
                                int LctoInicial);
  // Posts the payments of the operations listed in sOperacao (the first sQuantidade when above 0)
  // on the main connection; a failure goes through cbPfMensagem and stays in UltimoErro().
  void ProcessaProximoLancamentoContabil(int sEmpresa, int sRevenda, int sRevendaTitulo, int sOrigem,
                                         const QString& sDataPagamento, const QString& sOperacao,
                                         TDBXCallback* cbPfMensagem, int sQuantidade);
  // Splits sValor over the cost centres of the dealership's departments as split sRateio_Valor,
  // on the main connection (in the caller's transaction, else in one of its own). False when the
  // library refused (UltimoErro() says why).
  bool MontaRateioDespesa(int sUsuario, int sContato, int sOrigem, int sEmpresa, int sRevenda, int sRateio_Valor,
                          double sValor);
  // The accounting cross reference of a cash box, bank, origin, title kind, operation and charge
  // kind; -1 when there is none (vMensagemErro says why; with vMostraErro it also goes through
  // cbPfMensagem). Runs on the main connection.
  int BuscaRefCruzada(int pEmpresa, int pRevenda, int pCaixa, int pBanco, int pOrigem, const QString& pTipo,
                      const QString& pOperacao, const QString& pTipoCobranca, int& vRevendaIntegracao,
                      QString& vMensagemErro, TDBXCallback* cbPfMensagem, bool vMostraErro,
                      const QString& pPagarReceber);
  void SetbPbContaCliente(bool pContaCliente);
  void SetiPbLctoOrigem(int pLctoOrigem);
  int GetiPbLctoOrigem();
  // The web-form request of this module; its answer.
  int ShowModalQuarn();
  // The text of the library's last refusal ("" after a call that succeeded).
  QString UltimoErro() const;

  int iPvIDSessao = 0;

  TSQLDataSet *sdsAuxiliar, *sdsAtualizaSum, *sdsAuxiliar2;
  TDataSetProvider *dspAuxiliar, *dspAtualizaSum, *dspAuxiliar2;

 private:
  // DLL_AtualizaTAplicacaoIntegracaoContabil01 with the session values and the connection.
  void Atualiza(TSQLConnection* Conexao);
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  std::unique_ptr<ZbAplicacao> FAplicacaoLib;
  QString FBancoDadosLib;
  bool FIniciada = false;
};

extern TdmIntegracaoContabilServer* dmIntegracaoContabilServer;

// BuscaRefCruzada of the shared server instance, for code that holds no module reference; -1
// with a text in vMensagemErro when there is no instance.
int BuscaRefCruzadaContabil(int pEmpresa, int pRevenda, int pCaixa, int pBanco, int pOrigem, const QString& pTipo,
                            const QString& pOperacao, const QString& pTipoCobranca, int& vRevendaIntegracao,
                            QString& vMensagemErro, TDBXCallback* cbPfMensagem, bool vMostraErro,
                            const QString& pPagarReceber);
