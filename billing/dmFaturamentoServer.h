#pragma once
// The server module of the billing area: the SQL datasets and providers of the billing registers
// (mostly FAT_ tables, a few FIN_, OFI_, VEI_, GER_ and GMA_ ones), the read-only queries, the
// command datasets whose statement the client sends, the command cache of the module's
// dataset-open rule, and the only link to the billing library ZbFaturamento01 (loaded on first
// call). One instance per process (dmFaturamentoServer), owned by the billing client module; runs
// on the main thread, never shows a window and is not re-entrant (the auxiliary datasets are
// shared by its operations).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QDateTime>
#include <functional>
#include <memory>

#include "platform/data/DataPacket.h"

#include "platform/rtl/Component.h"

class TBibliotecaDinamica;
class TClientDataSet;
class TDataSet;
class TDataSetProvider;
class TSQLConnection;
class TSQLDataSet;
struct ZbAplicacao;

class TdmFaturamentoServer : public TComponent {
 public:
  // Creates the datasets and providers and runs DataModuleCreate (the server setup).
  explicit TdmFaturamentoServer(TComponent* AOwner = nullptr);
  ~TdmFaturamentoServer() override;  // DSServerModuleDestroy

  // Names of every provider of the module, in component order (the client module makes one
  // client dataset for each).
  static QStringList NomesProvedores();

  // ---- Frame ----
  void DataModuleCreate(TComponent* Sender);
  void SetaConexao(TComponent* apl);
  // Initialises the billing library for the current session. A library that cannot be loaded
  // raises EBibliotecaDinamica; a refusal of the library is not reported.
  void CriadmServer();
  // Finalises the billing library (failures swallowed).
  void DSServerModuleDestroy(TComponent* Sender);
  void FechaSds(const QString& pNomeSds);
  int ShowModalQuarn();

  // The module's variant of the standard dataset-open rule and its closing counterpart.
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  void sdsPadraoAfterClose(TDataSet& DataSet);
  // Every field written but not used to locate the row.
  void sdsPadraoAfterOpen(TDataSet& DataSet);

  // ---- Billing library ----
  // Asks the library whether the invoice may be changed, on Conexao; its integer and message
  // come back unchanged. Failures of the library calls propagate.
  int ValidarAlteracaoNotaFiscal(int pEmpresa, int pRevenda, int pNumeroNotaFiscal, int pContador,
                                 const QString& pSerie, const QString& pTipoTransacao, TSQLConnection* Conexao,
                                 QVariant& pMensagem);

  // ---- Stored NF-e XML (dmFaturamentoServerXmlNfe.cpp) ----
  // Stores XmlNfe (its UTF-8 bytes) as XML_NFE of the FAT_MOVIMENTO_NFE row of the note of the
  // session's company and dealership, on sdsBux. An update that matches no row is no error; any
  // failure of the statement propagates (a cancellation's XML is never lost in silence).
  void GravaXmlNfe(const QString& NumeroNota, const QString& Serie, const QString& TipoTransacao,
                   const QString& Contador, const QString& XmlNfe);
  // The same for the note of the company and dealership given (a note of another dealership).
  void GravaXmlNfe(int Empresa, int Revenda, const QString& NumeroNota, const QString& Serie,
                   const QString& TipoTransacao, const QString& Contador, const QString& XmlNfe);

  // ---- NF-e access keys (dmFaturamentoServerChaveNFe.cpp) ----
  // Whether the key agrees with the issuer's state, the year and month, the issuer's CNPJ or
  // CPF (both as 14 digits), the model, the series and the number; false with the labels of the
  // parts that disagree in pMensagem. A key too short or with a series or number that is not a
  // number: false, pMensagem unchanged. Queries on sdsAuxB and sdsAux, bound.
  bool ValidarChaveNFe(const QString& pChaveNFe, const QString& pUFCliente, const QString& pAnoMes,
                       const QString& pModeloNFe, const QString& pSerieNota, const QString& pNumeroNota, int pCliente,
                       QString& pMensagem);
  // The dealership, department and expense origin of the note of the key (any company); true
  // when one of them is known. Any failure: false, the values already set kept.
  bool BuscaDadosNotaOrigem(const QString& pChaveNFe, QString& pRevenda, QString& pOrigem, QString& pDepto);

  // ---- Customer rules ----
  // Whether customers of the type (FAT_CLIENTE.CATEGORIA kind "E", "N", "P", "L", "1", "2", "3")
  // must fill the mandatory fields, from FAT_PARAMETRO of the session's company and dealership.
  bool VerificaObrigaCamposCliente(const QString& Categoria);
  // The customer's agreements valid on the processing date (its own, or those of every
  // customer), "CONVENIO - DESCRICAO[ (Todos Fornecedores) ];" each, in order; pTipo other than
  // "C": empty (dmFaturamentoServerConsultas.cpp).
  QString BuscaConvenio(int pEmpresa, int pRevenda, int pCliente, const QString& pTipo);

  // ---- Expense approval by authority level (dmFaturamentoServerAlcadas.cpp) ----
  // The users (";"-joined) who approve pValor on the cost centre: the level whose band holds it,
  // and with pValidaUsuario every higher level too.
  QString BuscaUsuarioPorAlcada(int PEmpresa, int pRevenda, int pCentro_Custo, double pValor, bool pValidaUsuario);
  // The approval requests of a process as internal messages (one second apart); the warnings, one
  // a line.
  QString EnviaMensagemPoliticaAlcada(int pEmpresa, int pRevenda, const TDataPacket& pDataset, int pDepartamento,
                                      int pNroProcesso, int pOrigem, double pValorOc, bool pUsaAprovacaoCompleta);
  // Updates the approver's row (found by its whole key, REVENDA_CENTRO_CUSTO included) or inserts it.
  void GravaAprovadores(int PEmpresa, int PRevenda, int PNroProcesso, int PCentroCusto, int PSequencia,
                        int PUsuarioAprov, int PRevendaCC, const QString& PSituacao);
  // Every approver of the value on the cost centre of dealership PRevendaCC approved process
  // PNroProcesso of dealership PRevenda (true with none).
  bool TodosUsuariosAprovaram(int PEmpresa, int PRevenda, int PRevendaCC, int PCentroCusto, int PNroProcesso,
                              double PValLancamento);
  // "L" free, "A" alert (the origin's alert user warned), "B" blocked.
  QString VerificaPercentual(int pEmpresa, int pRevenda, int pOrigem, int pNroProcesso, double pValor, double pValOrc);
  // ---- Expense values (dmFaturamentoServerDespesa.cpp) ----
  // Launched in the processing month (live processes, pProcesso left out) for the department
  // (pCentroCusto -1) or the cost centre and the origin, the month's budget and the balance.
  void RetornaValDespesa(int pEmpresa, int pRevenda, int pDepartamento, int pOrigem, int pCentroCusto, int pProcesso,
                         double& pValLanc, double& pValOrc, double& pValSaldo);
  // Whether the contact's payment origins carry tax retention, and whether one of them is posted
  // by the reconciler (a title-posting reference).
  void VerificaSeContabilizaPeloConciliador(int PEmpresa, int PRevenda, int PContato, bool& pTemRetencaoTributos,
                                            bool& pContabilizaPeloConciliador);
  // The amount to deduct from an allocation for taxes and discount.
  double AcumularDeducoesRateioDespesa(int PEmpresa, int PRevenda, int Pcontato, bool PAcumulaValoresImpostos,
                                       bool pTemRetencaoTributos, bool PContabilizaPeloConciliador,
                                       bool PCalculaLiquido, bool PAbateISS, bool PAbatePCC, double PValorIR,
                                       double PValorINSSRet, double PValorISSRet, double PValorISSQN,
                                       double PValorPISST, double PValorCOFINSST, double PValorCSLL,
                                       double PValorDesconto);
  // The clock of the requests: the time of a message and the pause between two (tests replace them).
  std::function<QDateTime()> AgoraMensagem;
  std::function<void(int Milissegundos)> EsperaMensagem;

  // The loader of the billing library (tests point it at other files).
  TBibliotecaDinamica& BibliotecaFaturamento01();
  // The command cache of the open rule: SDS (50) and COMANDO (20000), unique index IDX_SDS.
  TClientDataSet* cdsComandosds() const { return FComandos.get(); }
  int iPvIDSessao() const { return FIDSessao; }

  TSQLDataSet* sdsAux = nullptr;
  TSQLDataSet* sdsBux = nullptr;
  TSQLDataSet* sdsAuxB = nullptr;
  TSQLDataSet* sdsAuxC = nullptr;
  TSQLDataSet* sdsConsultaLoc = nullptr;

 private:
  void CriaComponentes();
  TSQLDataSet* CriaSds(const QString& nome, const QString& comando);
  TDataSetProvider* CriaDsp(const QString& nome, TSQLDataSet* ds, const QString& opcoes);
  // Standard marking first (when padraoPrimeiro), then the keys as written, locating and key;
  // listed fields the dataset lacks are skipped; semPapel fields get no provider role.
  void MarcaChaves(TDataSet& DataSet, const QStringList& chaves, const QStringList& semPapel, bool padraoPrimeiro);
  void GuardaComando(const QString& nome, const QString& comando);
  void PreencheAplicacao();

  std::unique_ptr<TClientDataSet> FComandos;
  std::unique_ptr<TBibliotecaDinamica> FFaturamento01;
  std::unique_ptr<ZbAplicacao> FAplicacaoLib;
  QString FBancoDadosLib;
  int FIDSessao = 0;
  bool FBibliotecaIniciada = false;
};

// The one billing server module (set by its constructor when none is set).
extern TdmFaturamentoServer* dmFaturamentoServer;
