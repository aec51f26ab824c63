#pragma once
// The client module of the billing area: one client dataset per provider of the in-process
// server module TdmFaturamentoServer (cdsX bound to dspX), the command datasets sdsAux, sdsBux,
// sdsAuxB and sdsCon, the in-memory lists cdsDespesaRateioCalc and cdsCamposObr2, and the
// forwarders to the server's operations. One instance per process (dmFaturamento), created by the
// main window after the connection module and the application object; it creates and owns the
// server module.
#include <functional>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariant>

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Component.h"

class EDatabaseError;
class TClientDataSet;
class TDataSet;
class TSQLConnection;
class TSQLDataSetQuarn;
class TdmFaturamentoServer;

// A register's rule by the register's name.
using TRegrasCadastro = QHash<QString, std::function<void(TDataSet&)>>;

class TdmFaturamento : public TComponent {
 public:
  // Creates the datasets and runs DataModuleCreate (the client setup). A billing library that
  // cannot be loaded makes the creation fail (EBibliotecaDinamica).
  explicit TdmFaturamento(TComponent* AOwner = nullptr);
  ~TdmFaturamento() override;

  void DataModuleCreate(TComponent* Sender);
  void SetaConexao(TComponent* apl);
  // Binds the dataset again to its provider before each open.
  void cdsPadraoBeforeOpen(TDataSet& DataSet);
  int ShowModalQuarn();

  TdmFaturamentoServer* Servidor() const { return FServidor; }
  // A dataset of the module by name (nullptr when none).
  TClientDataSet* Cds(const QString& Nome) const;
  // Whether the received document of the key (FAT_XMLNFE_RECEBIDO) concerns the session's
  // dealership: the CT-e's service taker (toma4, else by toma3) or the NF-e's recipient has its
  // CNPJ. No row: false; an empty XML: true. The XML is read as its UTF-8 bytes.
  bool CNPJ_DFeCTeValido(const QString& sPfChaveNFe);

  // ---- Forwarders ----
  int ValidarAlteracaoNotaFiscal(int pEmpresa, int pRevenda, int pNumeroNotaFiscal, int pContador,
                                 const QString& pSerie, const QString& pTipoTransacao, TSQLConnection* Conexao,
                                 QVariant& pMensagem);
  bool VerificaObrigaCamposCliente(const QString& Categoria);
  // NF-e access keys: the key's parts against the note's data, and the dealership, department and
  // expense origin of the note of a key (dmFaturamentoServerChaveNFe.cpp).
  bool ValidarChaveNFe(const QString& pChaveNFe, const QString& pUFCliente, const QString& pAnoMes,
                       const QString& pModeloNFe, const QString& pSerieNota, const QString& pNumeroNota, int pCliente,
                       QString& pMensagem);
  bool BuscaDadosNotaOrigem(const QString& pChaveNFe, QString& pRevenda, QString& pOrigem, QString& pDepto);

  // ---- Customer rules of the module ----
  // False for an empty code; else whether another customer than iPfCliente holds the CPF (type
  // "F") or CNPJ (any other type), in which case "CPF/CNPJ já cadastrado para o cliente [code] name"
  // is shown as a warning.
  bool ExisteCPFCNPJ(const QString& sPfCodigo, const QString& sPfTipoPessoa, int iPfCliente);
  // The same allowing one customer and one supplier to share a CPF when asked (bPEhDPA) and the
  // user holds the right: over the holders other than iPfCliente, none answers false, a single
  // one of the other kind (CLIFOR differs from sPfCliFor's first character) answers false, any
  // other holding warns and answers true (dmFaturamentoCliente.cpp).
  bool ExisteCPFCNPJ(const QString& sPfCodigo, const QString& sPfTipoPessoa, const QString& sPfCliFor, bool bPEhDPA,
                     int iPfCliente);
  // The session user holds function 1018 (a failed read: no).
  bool GetPermiteDuplicidadeCadastroCpf();
  // The first character, upper-cased, is "C" or "F".
  static bool GetClienteFornecedor(const QString& ACliFor);
  // Expense approval by authority level, forwarded to the server (dmFaturamentoAlcadas.cpp).
  QString BuscaUsuarioPorAlcada(int PEmpresa, int pRevenda, int pCentro_Custo, double pValor, bool pValidaUsuario);
  QString EnviaMensagemPoliticaAlcada(int pEmpresa, int pRevenda, TClientDataSet& pDataset, int pDepartamento,
                                      int pNroProcesso, int pOrigem, double pValorOc, bool pUsaAprovacaoCompleta);
  void GravaAprovadores(int PEmpresa, int PRevenda, int PNroProcesso, int PCentroCusto, int PSequencia,
                        int PUsuarioAprov, int PRevendaCC, const QString& PSituacao);
  bool TodosUsuariosAprovaram(int PEmpresa, int PRevenda, int PRevendaCC, int PCentroCusto, int PNroProcesso,
                              double PValLancamento);
  QString VerificaPercentual(int pEmpresa, int pRevenda, int pOrigem, int pNroProcesso, double pValor, double pValOrc);
  // Expense values, forwarded to the server, and the budget view (dmFaturamentoDespesa.cpp).
  void RetornaValDespesa(int pEmpresa, int pRevenda, int pDepartamento, int pOrigem, int pCentroCusto, int pProcesso,
                         double& pValLanc, double& pValOrc, double& pValSaldo);
  void VerificaSeContabilizaPeloConciliador(int PEmpresa, int PRevenda, int PContato, bool& pTemRetencaoTributos,
                                            bool& pContabilizaPeloConciliador);
  double AcumularDeducoesRateioDespesa(int PEmpresa, int PRevenda, int Pcontato, bool PAcumulaValoresImpostos,
                                       bool pTemRetencaoTributos, bool PContabilizaPeloConciliador,
                                       bool PCalculaLiquido, bool PAbateISS, bool PAbatePCC, double PValorIR,
                                       double PValorINSSRet, double PValorISSRet, double PValorISSQN,
                                       double PValorPISST, double PValorCOFINSST, double PValorCSLL,
                                       double PValorDesconto);
  // Rebuilds cdsDespesaRateioCalc from the allocation rows of DataSet (a client dataset), with the
  // launched value, budget and balance of each row when the dealership shows the budget.
  void AtualizaDespesaRateioCalc(TDataSet& DataSet);
  // Writes the workflow document number on the financial titles of the invoice (nothing for an
  // incomplete key); a failed update raises with the connection's message.
  void AtualizaTitulosDocumentoZeev(int iPfEmpresa, int iPfRevenda, double fPfNumeroNotaFiscal,
                                    const QString& sPfSerieNotaFiscal, const QString& sPfTipoTransacao,
                                    int iPfContador, const QString& sPfDocumentoZeev);
  // Rebuilds cdsCamposObr2 (NOME_CAMPO, DESCRICAO_CAMPO) from the mandatory fields of the table.
  void CarregaCamposObrigatorios(const QString& Tabela);
  // ---- Billing lookups (dmFaturamentoConsultas.cpp) ----
  // Reopens cdsDadosCliente on the customer; true when it exists.
  bool BuscaCliente(int PCliente);
  // The CFPS of FAT_REF_CFPS for the session's dealership, the customer's delivery state (else
  // the dealership's), inside or outside the dealership's city and with or without services
  // (above 0.001); empty when none. PTotalMercadorias is not used.
  QString BuscaCFPS(int PCliente, double PTotalServicos, double PTotalMercadorias, const QString& PTipoTransacao);
  // The customer's valid agreements, "CONVENIO - DESCRICAO;" each (pTipo "C"; else empty).
  QString BuscaConvenio(int pEmpresa, int pRevenda, int pCliente, const QString& pTipo);
  // The operation selection statement; sLcCondicao is the caller's fragment (it begins with
  // "and"), placed before the order.
  static QString GetSelectTransacao(int iLcEmpresa, int iLcRevenda, const QString& sLcCondicao);
  // False with pErro when the customer asks for a service request and the sale has none.
  bool ValidaSolicitacaoServico(int pEmpresa, int pRevenda, int pContato, int pCliente, QString& pErro);
  // The fields of cdsAutorizaDownloadNfe (GER_NFE_AUTXML's columns and the calculated NOME).
  void PreparaCampos();

  TClientDataSet* cdsConCliente = nullptr;
  TClientDataSet* cdsConVeiculo = nullptr;
  TClientDataSet* cdsCategoriaCliente = nullptr;
  TClientDataSet* cdsIncluiCliente = nullptr;
  TClientDataSet* cdsDespesaRateioCalc = nullptr;
  TClientDataSet* cdsCamposObr2 = nullptr;
  TSQLDataSetQuarn* sdsAux = nullptr;
  TSQLDataSetQuarn* sdsBux = nullptr;
  TSQLDataSetQuarn* sdsAuxB = nullptr;
  TSQLDataSetQuarn* sdsCon = nullptr;

  bool bPbSenhaAlterada = false;

  // ---- Register rules (dmFaturamentoCadastros.cpp) ----
  // Apply at once (back into edit when refused), cancel pending changes, apply a delete (the row
  // back when refused), the reconcile dialog.
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterCancel(TDataSet& DataSet);
  void cdsPadraoAfterDelete(TDataSet& DataSet);
  // Invoice headers and lines, cash-desk contacts (dmFaturamentoMovimento.cpp).
  void cdsMovtoCapaAfterEdit(TDataSet& DataSet);
  void cdsMovtoCapaBeforePost(TDataSet& DataSet);
  void cdsContatosFCXBeforePost(TDataSet& DataSet);
  // Accounting codes, customer insert, effective rates, download authorisations
  // (dmFaturamentoContabil.cpp).
  void cdsCodigoContabilBeforePost(TDataSet& DataSet);
  void cdsIncluiClienteBeforePost(TDataSet& DataSet);
  void cdsAliqICMSEfetivoPostError(TDataSet& DataSet, EDatabaseError& E, TDataAction& Action);
  void cdsAutorizaDownloadNfeCalcFields(TDataSet& DataSet);
  // Shared state of the forms and the rules.
  double DataEntradaSaida = 0;
  double ValorNota = 0;
  double dPbValLancamento = 0;
  double dPbPerLancamento = 0;
  QString sPbSenhaRamal;
  // The copy of the rows taken before the latest audited deletion (nullptr before the first).
  TClientDataSet* cdsLcDelete = nullptr;

 private:
  void CriaComponentes();
  void LigaRegrasCadastros();
  void AuditaPost(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);
  void AuditaExclusaoDireta(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);
  void AuditaExclusaoCopia(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);
  // Payment conditions, fiscal references and the salesperson's password (dmFaturamentoCondicao.cpp).
  void RegrasCondicaoPagto(TRegrasCadastro& aposInserir, TRegrasCadastro& antesGravar);
  void LigaRegrasCondicaoPagto();
  bool AplicaExclusaoCondicao(TDataSet& DataSet);
  void FinalizaTransacaoCondicao(bool Confirma);
  bool bPvTransacaoCondicao = false;
  void LigaRegrasMovimento();
  void LigaRegrasContabil();
  void RetomaPostagemRecusada(TClientDataSet& cds, EDatabaseError& Erro);
  // The user holds the function (GER_FUNCAO_USUARIO).
  bool UsuarioTemFuncaoFaturamento(int Usuario, int Funcao);
  // Expense allocation and payment rules (dmFaturamentoRateio.cpp).
  void LigaRegrasRateio();
  QVariant ValorRateio(const QString& sql, const QVariantList& valores);
  void NumeraRateio(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);
  void ValidaRateio(TDataSet& DataSet, const QString& Tabela, const QStringList& Grupo, const QStringList& Duplicidade,
                    bool DetalheNaMensagem);
  void cdsRateioDespesaGerencialBeforePost(TDataSet& DataSet);
  void cdsDespesaRateioBeforePost(TDataSet& DataSet);
  void cdsProcessoDespesaPagtoBeforePost(TDataSet& DataSet);
  void cdsConClienteAfterOpen(TDataSet& DataSet);

  TdmFaturamentoServer* FServidor = nullptr;
};

// The one billing client module (set by its constructor when none is set).
extern TdmFaturamento* dmFaturamento;
