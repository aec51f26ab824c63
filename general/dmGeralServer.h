#pragma once
// The server module of the general services: its providers and SQL datasets (one provider per
// register or query the general client module opens), the wrappers of the maker's general, parts
// and CRM libraries, and the general services built on them: numbering and the invoice form,
// series and number, tax codes and CFOP, costs, permissions, the working-day calendar, the login
// variables, internal messages and the error report. One instance per process, called from the
// main thread; never shows a window (messages for the user go through cbPfMensagem).
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/data/DataPacket.h"
#include "platform/data/FieldTypes.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TBibliotecaDinamica;
class TClientDataSet;
class TDataSet;
class TDataSetProvider;
class TDBXCallback;
class TField;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;
class EReconcileError;
class TStringLista;
struct ZbAplicacao;

class TdmGeralServer : public TComponent {
 public:
  // Creates the datasets and providers and runs DataModuleCreate.
  explicit TdmGeralServer(TComponent* AOwner = nullptr);
  ~TdmGeralServer() override;  // DSServerModuleDestroy

  // ---- Frame ----
  void DataModuleCreate(TComponent* Sender);
  void SetaConexao(TComponent* apl);
  // Initialises the general and parts libraries; false when either refuses the database version,
  // pVersaoDll then naming the versions.
  bool CriadmServer(QString& pVersaoDll);
  void DSServerModuleDestroy(TComponent* Sender);
  void FinalizaGeral01() {}
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  void sdsPadraoAfterClose(TDataSet& DataSet);
  void sdsPadraoAfterOpen(TDataSet& DataSet);
  void SetsdsMenuAfterOpen(bool pbNulo);
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterDelete(TDataSet& DataSet);
  void cdsPadraoAfterCacel(TDataSet& DataSet);
  void cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                               TReconcileAction& Action);
  void FechaSds(const QString& pNomeSds);
  // Run a read statement (SELECT or WITH) given as text: the first field of the first row when
  // it is not blank, else "" / -1. Any other statement is not run.
  QString SelQueryStr(const QString& pCmd);
  int SelQueryInt(const QString& pCmd);
  static bool EncontrouCampo(const QString& lista, const QString& Campo);
  QString CapitalizaPalavras(const QString& Texto);
  // Calculated fields added at run time; the client module (TdmGeral) adds its own through these.
  static TField* IncluiCampoInteiroCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
  static TField* IncluiCampoFloatCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Mascara,
                                           const QString& Rotulo, int Precisao);
  static TField* IncluiCampoStringCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo,
                                            int Tamanho);
  static TField* IncluiCampoDataCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
  static TField* IncluiCampoLargeIntCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
  // A lookup field whose value is LkCampoResultado of the LkMDataSet row whose LkCampoChave
  // equals MDataSet's CampoChave (key lists separated by ";"). The target's OnCalcFields is
  // wrapped once, so a handler of the target's owner must be in place before its first lookup
  // field is added; the module keeps the definitions for its whole life.
  TField* IncluiCampoStringLookUp(TDataSet& MDataSet, TDataSet& LkMDataSet, const QString& Nome, const QString& Rotulo,
                                  const QString& CampoChave, const QString& LkCampoChave,
                                  const QString& LkCampoResultado, int Tamanho);
  // A nested dataset travels in its owner's packet as one value: a data field of that name
  // holding the nested packet's bytes.
  static TField* IncluiCampoDataSet(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
  QString ListaDLL();
  int ShowModalQuarn();

  // ---- Accessors ----
  bool GetAtendeLigacao() const { return AtendeLigacao; }
  void SetAtendeLigacao(bool v) { AtendeLigacao = v; }
  int GetDDDLigacaoTelefonica() const { return DDDLigacaoTelefonica; }
  void SetDDDLigacaoTelefonica(int v) { DDDLigacaoTelefonica = v; }
  int GetNroLigacaoTelefonica() const { return NroLigacaoTelefonica; }
  void SetNroLigacaoTelefonica(int v) { NroLigacaoTelefonica = v; }
  bool GetbPbFormularioEhNFe() const { return bPbFormularioEhNFe; }
  void SetbPbFormularioEhNFe(bool v) { bPbFormularioEhNFe = v; }
  QString GetsPbSerieNFe() const { return sPbSerieNFe; }
  void SetsPbSerieNFe(const QString& v) { sPbSerieNFe = v; }
  QString GetsPbSerieNFeContingencia() const { return sPbSerieNFeContingencia; }
  void SetsPbSerieNFeContingencia(const QString& v) { sPbSerieNFeContingencia = v; }
  QString GetsPbDepartamentoPromocao() const { return sPbDepartamentoPromocao; }
  void SetsPbDepartamentoPromocao(const QString& v) { sPbDepartamentoPromocao = v; }

  // ---- Libraries (the loader of each; tests point them at other files) ----
  TBibliotecaDinamica& BibliotecaGeral01();
  TBibliotecaDinamica& BibliotecaPecas01();
  TBibliotecaDinamica& BibliotecaCRM01();

  // ---- Numbering, invoice form, series and number ----
  int BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                         TDBXCallback* cbPfMensagem, int PIncremento);
  int BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda, const QString& PTabela,
                             const QString& PCampo, int PIncremento);
  int BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem, TDBXCallback* cbPfMensagem);
  QString BuscaSerieNota(int CodFormulario, TDBXCallback* cbPfMensagem);
  int BuscaNumeroNF(int PCodFormulario, const QString& PScan);
  bool ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada, const QString& pSerieNotaDigitada,
                                             const QString& pClienteNotaDigitada, QString& pNroNotaExistente,
                                             QString& pSerieExistente, QString& pCodFornecNotaExistente,
                                             QString& pEmpRevenda);
  QString DataBD();
  QString DataHoraBD(bool DataBanco, bool FusoHorario);

  // ---- Tax codes, CFOP, fiscal benefits ----
  int RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente, int Tributacao,
                 const QString& TipoItem, const QString& UFForaMunicipio, const QString& NCM, int PIndicadorPresenca,
                 double EndClienteEmissaoNF);
  int RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao, int pCodCliente,
                           const QString& NCM, int PIndicadorPresenca);
  int RetornaCodTributacaoBenef(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                QString& vCodigoBeneficioFiscal, int pCodCliente, const QString& NCM,
                                int PIndicadorPresenca);
  int PegaCodTributacaoPeca(const QString& ItemEstoque, const QString& EntradaSaida, double& PBasePis,
                            double& PBaseCofins);
  void CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro, double PValor_Item,
                              bool PEstPecas_St, const QString& PEntradaSaida, const QString& PCalculaPisCofins,
                              double PPctPis, double PPctCofins, double PPercentPis, double PPercentCofins,
                              double& PBaseICMS, double& PAliqICMS, double& PValorICMS, double& PIsento,
                              double& POutros, double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
                              double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis, double& PValorPis,
                              double& PBaseCofins, double& PValorCofins);
  QString RetornaCodigoCST(int PEmpresa, int PCodTributacao);
  QString RetornaSubstituicao(int PEmpresa, int PCodTributacao);
  double BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda);
  double BuscaAliquotaFCPSTARecolher(int pEmpresa, int pRevenda, int PCFOP, const QString& PUFFornecedor);
  bool ItemTributaIPI(int PEmpresa, int CodigoInterno);
  void RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                              int Tributacao, const QString& TipoItem, const QString& UFForaMunicipio,
                              const QString& NCM, double& PctPISRefNCM, double& PctCOFINSRefNCM, double& PBasePISNCM,
                              double& PBaseCOFINSNCM);
  QString RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                   const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                   int PIndicadorPresenca);
  QString RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                       const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                       int PIndicadorPresenca);
  void CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                 double& pAliqICMSEFetiva, double& pValCredPresumido);
  bool UtilizaNovaRefCTCFOP() { return true; }

  // ---- Parts cost price ----
  double CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao, int pCliente);
  double CalculaPrecoAcrescimo(int PEmpresa, int PRevenda, int PItemEstoque, const QString& PTipoTransacao,
                               double PValor);
  // The loyalty cost of a FORD part (0 for other brands); pGeral reads through the caches of the
  // company and dealership.
  double CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote, bool pGeral);
  // Fills the cost columns of every part row of the packet (ITEM_ESTOQUE, DESCONTO_1..5).
  void CalculaCustoFidelidadeDataset(TDataPacket& pCds);
  // The replacement cost of the general library.
  double CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno);
  int ItemSubstituido(int codempresa, int coditem);
  double ArredondaUmValor(const QString& PTipoArredondamento, double PValor);

  // ---- Last purchase invoice of a product ----
  // PTipoProduto "P": a part (ITEM_ESTOQUE), anything else a vehicle (VEICULO).
  TDataPacket BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                    const QString& PTipoProduto, TDateTime PDataEntSai);
  void MontaSql(int PEmpresa, int PRevenda, const QString& PCodigoProduto, const QString& PTipoProduto,
                const QString& PTipoSql, TDateTime PDataEntSai, TDateTime PDataProcessamento);
  void FazRecursividade(int PEmpresa, int PRevenda, const QString& PCodigoProduto, const QString& PTipoProduto,
                        TDateTime PDataEntSai, TDateTime PDataProcessamento);
  void RecalculaValores();

  // ---- Users and permissions (user 0 holds every function) ----
  TDataPacket PermissaoMenuA(int pUsuario);
  // Also reloads the function cache for the user.
  TDataPacket PermissaoFuncaoA(int PUsuario);
  bool PermissaoFuncao(int PUsuario, int PFuncao);
  bool PermissaoFuncaoServer(int PUsuario, int PFuncao);
  // True when the user's financial origins must be enforced.
  bool ValidaFuncao(int iPfEmpresa, int iPfRevenda, int iPfUsuario, int iPfFuncao);
  bool ValidaSenhaUsuario(int PUsuario, const QString& PSenha);
  int BuscaGerenteUsuario(int PUsuario);
  int BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento);
  int BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor);
  int BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario);

  // ---- Login variables, agenda parameters, invoice tax totals ----
  void AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP, QString& pRamalUsuario,
                        QString& pModalidade, QString& pTipoMarca, int& pVendedorUsuario, int& pDepartamentoUsuario,
                        int& pMecanicoUsuario);
  void AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar, int& iDiasPreAgendado,
                          int& iDiasToleranciaPre, int& iDiasToleranciaLem, bool& pBuscarDados, QString& pDataLembrar,
                          QString& pDataPreAgendado, QString& pDataToleranciaPre, QString& pDataToleranciaLem,
                          TDBXCallback* cbPfMensagem);
  // Raises EDatabaseError when no invoice header matches the key.
  void AtualizaTotalOutros(const QString& PNrContato, const QString& PNrNota, const QString& PTransacao,
                           const QString& PSerie, const QString& PBaseICMS, const QString& PValorICMS,
                           const QString& PIsento, const QString& POutros, const QString& PBaseICMSRet,
                           const QString& PValorICMSRet, const QString& PBaseICMS_Outros,
                           const QString& PValorICMS_Outros, const QString& PBasePis, const QString& PValorPis,
                           const QString& PBaseCofins, const QString& PValorCofins, const QString& PCustoComICMSRet,
                           const QString& PCustoSemICMSRet, const QString& PBaseICMSRetARecol,
                           const QString& PValorICMSRetARecol);

  // ---- Working-day calendar ----
  double DiasUteisA(int Mes, int Ano, TDBXCallback* cbPfMensagem);
  double DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, TDBXCallback* cbPfMensagem);
  // The same on a dataset of the caller (its connection and open rule), for the modules that get
  // their connection from their caller. The month's ends are bound.
  static double DiasUteisEmpRev(TSQLDataSet& Consulta, int Empresa, int Revenda, int Mes, int Ano,
                                TDBXCallback* cbPfMensagem);
  double DiasUteisB(const QString& pDataIni, const QString& pDataFim);
  double DiasUteisC(const QString& DataRef);
  int NroFeriados(const QString& DataIni, const QString& DataFim);
  // The next full working day after Data's day, at Data's whole hour; EAbort when the calendar has none
  // (used by the CRM campaign contacts).
  TDateTime DiaUtilSeguinte(TDateTime Data);
  QString CalculaDataValidade(int Empresa, int Revenda, int NroDias, const QString& DataBase);

  // ---- Contact fiscal profile, ICMS and ISSQN values ----
  // Presence indicator, final-consumer flag and free-trade-zone flag of a contact (nothing happens
  // for PContato <= 0; outputs the contact does not decide keep the caller's values).
  void RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres, QString& PConsFinal,
                                const QString& PUFRevenda, bool& PEhZonaFrancaManaus);
  bool ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato);
  double CalculaICMSFSEE(const QString& PArredonda, const QString& PBCReduz, double PValor, double PAliq_ICMS,
                         int PCodtributacao, double& PValIsento, double& PValOutros, double& PValBase,
                         double& PICMS_Reduzido, bool& PSubstituicao);
  double ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN);

  // ---- Item discount check and promotions ----
  // 0 allowed; 1..9 the limit that was broken (see the implementation for the table).
  int Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                          int Nro_cliente, int Politica, const QString& OrigemContato);
  void DefinirUtilizaPrecoMarkup(int Departamento);
  bool UsaPrecoMarkup() const { return bpvUsaPrecoMarkUp; }
  // The first promotion valid on PData that prices the item (0 and PrecoPromocao unchanged: none).
  int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao, const QString& PData);

  // ---- Internal messages, approval poll, error report ----
  void IntervaloMsgTimer(int pUsuario, bool& pAbreMensagem, bool& pAbreAutoriza, bool& pAbreSolicita);
  void GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto, const QString& Mensagem);
  // Builds the error report and hands it to cbPfMensagem (which must be assigned).
  void MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL, const QString& PEmesage,
                    int PUsuario, int PEmpresa, int PRevenda, const QString& PDataHora, TDBXCallback* cbPfMensagem);
  // The after-sales CRM contact of a sale or service (Conexao is not used: the session connection is).
  void GravaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, int Contato, int Usuario,
                            const QString& Tipo, const QString& Banco, const QString& TipoServicoOS,
                            const QString& TipoVeiculo, const QString& pChassi);

  // ---- CRM contact distribution and campaign contacts ----
  // Spreads the customers of pClientes over the salespeople (portfolio, last contact's active
  // salesperson or the round robin of plstVendedorCampanha, one code a line) and records one
  // contact each (two with campaign destination "T"). Stops with EAbort at the customer where a
  // recording ends silently; the contacts recorded before stay as the caller's transaction leaves
  // them.
  void DistribuiContatos(const TDataPacket& pClientes, const TDataPacket& pcdsVenCliente,
                         const TDataPacket& pVeiculos, const QString& psLcOrigem, const QString& psLcChassi,
                         const QString& pedtSelCampanha, const QString& plstVendedorCampanha,
                         const QString& psLcDescricao, const QString& pDestino,
                         const QString& pedtSelVendedorCampanha, const QString& pedtDescricaoContatoGerado,
                         int piLcTipoRevisaoServico, int piLcTipoContato, int piLcSubTipoContato,
                         int piLcFormaContato, int piLcOrigemTrafego, int piLcAno, int piLcMes, int pCampanha,
                         bool pckbVerificarContatoAberto, bool pckbEncaminharUltimoUsuario,
                         const QString& pDataInicialContato, int pTipoEncaminhamento, int pPrioridadeEncaminhamento,
                         const QString& ListaDepartamentos, TDBXCallback* cbPfMensagem);
  // Records one CAC_CONTATO row and returns its number; EAbort (after the message, when there is
  // one) where the contact must not be recorded.
  int GravaContatoCampanha(int Empresa, int Revenda, int Cliente, int Campanha, int Vendedor,
                           TDBXCallback* cbPfMensagem, const QString& Descricao, const QString& Origem,
                           int pTipoRevisaoServico, const QString& pChassi, int pTipoContato, int pSubTipoContato,
                           int Ano_Agenda, int Mes_Agenda, int pFormaContato, int pOrigemTrafego,
                           int pPeriodoRespostaQues, const QString& pQuestionarioResp,
                           const QString& pDataInicialContato, int pContatoReparoPendente,
                           int pEmpresaReparoPendente, int pRevendaReparoPendente);

  // ---- CRM look-ups, post-sale and telephone contacts (dmGeralServerCRM.cpp) ----
  // CAC_PARAMETRO switches of the session dealership ("S"); false without a row.
  bool MostrarCampanhas();
  bool UtilizaIntegracaoCentralTelefonica();
  // The campaign chosen on screen and the switchboard call (kept while the module lives).
  void SetaNroCampanha(int NroCampanha, const QString& TipoCampanha);
  int BuscaNroCampanha(QString& TipoCampanha);
  void SetaLigacaoTelefonica(int DDD, int Numero);
  // Closes the customer's newest telephone contact (origin "T") of that number and records the
  // providence naming the new contact (Contato) the call led to; the call-answered state is cleared.
  // A providence number another user took meanwhile is read again and the row inserted once more.
  void FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, int Contato, int DDD, int Telefone,
                              const QString& Origem);
  // Closes the post-sale contact linked to Contato unless its survey schedule is of another kind.
  void FechaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato, const QString& Banco,
                            int TipoPesquisa);
  // The name of another holder customer with that e-mail / telephone; empty when none.
  QString Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli);
  QString Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                            const QString& celular, int CodCli);
  QString BuscaNomeCliente(int Cliente);
  // Alert state of a lead of status 1 or 2 by the working hours since DtaContato (1, 2 or 3);
  // any other status is returned unchanged.
  int BuscaStatusLeads(int Status, const QString& DtaContato);

  // ---- Workshop part lines and dual-taxation balances (dmGeralServerOficina.cpp) ----
  // The dual-taxation process log (the temporary folder's "LogProcessoBitributacao.txt").
  static QString ArquivoLogBitributacao();
  // Add to, or take from, QTDE_SALDO of one entry invoice line (quantity rounded to cents);
  // nothing happens, and nothing is logged, while dual taxation is off.
  void SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                            const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                            int Contador, int ItemEstoque, int OrdemItemNf,
                                            double quantidadeDevolvida);
  void SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                               const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                               int Contador, int ItemEstoque, int OrdemItemNf,
                                               double quantidadeUtilizada);
  // The same lowering in one statement guarded by QTDE_SALDO >= the quantity: false when the
  // line does not hold that much any more (nothing changed). True while dual taxation is off.
  bool SubtraiQuantidadeComSaldoPecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                       const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                                       int Contador, int ItemEstoque, int OrdemItemNf,
                                                       double quantidadeUtilizada);
  bool DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento, double Quantidade);
  bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);
  bool Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                            int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                            const QString& TipoOperacao);
  // Records a requested part as a line of the order and reserves it; false (and no line) when
  // the request line does not exist or the stock move refuses (-1).
  bool GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao, int Nro_Lancamento,
                           int Nro_OS, TDBXCallback* cbPfMensagem);
  bool PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString& Tipo, QString& contatos,
                               int Cliente);
  bool VeiculoPossuiOSInternaAberta(const QString& psTipoTransacao, const QString& psChassi, QString& sPfMsge);
  bool EncerrarOSPorSolicitacaoScania();

  // ---- Parts library calls ----
  // The quantity of column PCampo ("DISPONIVEL", "ORCADA") of area Opcao ("BALCAO", "OFICINA")
  // after moving Quantidade (0 only reads).
  double MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo,
                       const QString& Opcao, double Quantidade, bool UsaTransacao);
  // Brings the item's stock-closing records up to date from the date (text in the program's format).
  bool LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& pDataInicialMovimento,
                             bool pEncerramento);

  // ---- Customer credit (dmGeralServerCredito.cpp, dmGeralServerAnaliseCredito.cpp) ----
  // The credit-rules module's verdict, the module made for the call (DataProcessamento and
  // BancoDados passed on as given).
  int VerificaCreditoClienteA(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente, int Status,
                              const QString& Tipo_Servico_OS, const QString& DataProcessamento,
                              const QString& BancoDados, const QString& pParcelas);
  // The exposure (dPfTotPrazo) and the overdue amount (dPfTotVencido) of the customer or group
  // against its limit: 14 when above the limit (the rules module then asked only for Status 4),
  // else the rules module's code. The session's processing date and database kind are used.
  // pParcelas: one installment a line, days "||" ...; a line whose days are not a whole number
  // raises EConvertError.
  int VerificaCreditoClienteB(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente, int Status,
                              const QString& Tipo_Servico_OS, const QString& DataProcessamento,
                              const QString& BancoDados, double& dPfTotPrazo, double& dPfTotVencido,
                              const QString& pParcelas, bool pConsideraContatoAtual);
  // Open counter sales, workshop orders and valid budgets of a billing customer (or of every
  // customer of pGrupo when it is not 0), by the dealership's FIN_PARAMETRO switches.
  double BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual);
  // One MES/VALOR/SALDO row per due month of the open receivables (latest first); false, and
  // pDatset unchanged, when there is none or on a failure.
  bool ValorTitulosAbertoMensal(TDataPacket& pDatset, int pCliente, int pGrupo);
  // The maker's credit analysis (never raises: failures end in sPfRetorno and false).
  bool ConsultarAnaliseCreditoDeps(int iPfEmpresa, int iPfRevenda, int iPfCliente, double dPfLimiteRequisitado,
                                   QString& sPfRetorno, bool bPfVerificarUtilizaIntegracao);
  void GravaLimiteCredito(int piEmpresa, int piRevenda, int piCliente, bool pbVerificaUtilizaIntegracao);
  bool BloqueiaCondicaoZerada(int pContato);
  // 0 same customer or no advance condition; 1 no approval request, 2 pending, 3 refused or
  // cancelled, 4 approved.
  int ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                               const QString& Tipo_Servico_os);
  // 0 none, 1 pending, 2 refused or cancelled, 3 approved ("S" or "B"); Aprovacao its number.
  int BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao, int Condicao,
                             double Valor_aprovacao);

  // ---- Title change permission by document type (dmGeralServerTitulos.cpp) ----
  bool PermiteAlterarPorTipoDocumento(const QString& sPfTipoDocumento, const QString& sPfPagarReceber,
                                      bool bPfBotaoHabilitado, bool bPfManutencaoTitulo, bool bPfManutencaoOutra,
                                      int iPfUsuario, bool& bPfExistemFuncoesComplementares, QString& sPfMsge);

  // ---- E-mail, web-API calls, application log, dealership checks ----
  // (dmGeralServerWeb.cpp, dmGeralServerEmail.cpp)
  // One HTML mail with the session dealership's mail settings (GER_REVENDA). No failure reaches
  // the caller: a raised failure, and a send the mail object refuses, become an internal message
  // to USUARIO_RETORNO ("Erro ao enviar e-mail") when it is set.
  void EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                  const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                  const QString& pNomeConsultor);
  // "<html><body>" + content + the dealership's logo inline (Base64 JPEG) + "</body></html>".
  QString RetornaLogoCorpoEmail(int pEmpresa, int pRevenda, const QString& pConteudo);
  // A JSON call: authenticated against the maker's web API (a fresh token, APIQuarnKovo + route)
  // or straight to PUrl. HTTP and network failures raise to the caller. Traced in the SQL monitor
  // while it is active, credentials masked. PMemoryRetorno receives an authenticated call's raw reply.
  QString RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo, bool PAjustaCodificacao,
                         bool PAutenticaQuarnKovo, QByteArray* PMemoryRetorno = nullptr);
  QString TrataRetornoQuarnKovo(const QString& PRetorno);
  void GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao, int PSeveridade,
                        const QString& PDescricao);
  void RegistraMonitor(const QString& sPfRegistro);
  bool MonitorAtivo();
  bool AchouDirNFe(QString& pPasta);
  bool AchouSchemaNfe();
  int ImpressoraRomaneio(int Item_Estoque);
  // The session user's password for the web API (read once from GER_USUARIO, kept in the session).
  QString SenhaSessaoWeb();
  // Credentials never reach a trace or log line: JSON members and form fields named like a token,
  // password or secret keep their name and lose their value; so do bearer tokens and the session
  // password wherever it appears.
  static QString MascaraCredenciais(const QString& Texto);
  // Base64 in the MIME line layout (76 characters, CR LF between lines).
  static QString Base64MIME(const QByteArray& Dados);

  // ---- Components used by the services ----
  TSQLDataSet* sdsConsulta = nullptr;
  TSQLDataSet* sdsConsultaLoc = nullptr;
  TSQLDataSet* sdsConsultaLoc1 = nullptr;
  TSQLDataSet* sdsAux = nullptr;
  TSQLDataSet* sdsAAux = nullptr;
  TSQLDataSet* sdsDisponivel = nullptr;
  TSQLDataSet* sdsConPrecoCusto = nullptr;
  TSQLDataSet* sdsMenu = nullptr;
  TClientDataSet* cdsDefault = nullptr;
  TClientDataSet* cdsPermissaoMenuA = nullptr;
  TClientDataSet* cdsPermissaoFuncao = nullptr;
  TClientDataSet* cdsNota = nullptr;
  TClientDataSet* cdsItens = nullptr;
  TClientDataSet* cdsMovtoImpostos = nullptr;
  TClientDataSet* cdsValorPorNCM = nullptr;
  // The command cache of the open rule (nullptr before SetaConexao).
  TClientDataSet* cdsComandosds() const;

  // State read by the tests.
  int UsuarioFuncaoCache() const { return iPvUsuarioFuncao; }
  // Calls of the credit-rules module made by VerificaCreditoClienteA.
  int ChamadasRegrasCredito() const { return iPvChamadasRegrasCredito; }

  // A provider of the server modules, owned by Dono, over ds. Letters of opcoes: C allows the
  // client's command text, Q quotes names, K updates by key only (else by all columns).
  static TDataSetProvider* CriaProvedor(TComponent* Dono, const QString& nome, TSQLDataSet* ds, const QString& opcoes);

 private:
  struct TAberturaConsulta;
  void CriaComponentes();
  TSQLDataSet* CriaSds(const QString& nome, const QString& comando = QString());
  TDataSetProvider* CriaDsp(const QString& nome, TSQLDataSet* ds, const QString& opcoes);
  TClientDataSet* CriaCds(const QString& nome, bool comHandlers);
  void MarcaChaves(TDataSet& DataSet, const QStringList& chaves, const QStringList& semFlag, bool testaPresenca);
  // Closes ds, sets the text, binds the parameters by name (in the order given) and opens it.
  TSQLDataSet& Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores = {});
  int Executa(TSQLDataSet& ds, const QString& sql, const QVariantList& valores = {});
  TSQLConnection* Conexao() const;
  QString BancoDados() const;
  int Empresa() const;
  int Revenda() const;
  // Refreshes the libraries' session (before every business call) and raises the last failure.
  void AtualizaGeral01();
  void AtualizaPecas01();
  void VerificaErroGeral01();
  void VerificaErroPecas01();
  void PreencheAplicacao();
  double ValorMeioTurno(int pEmpresa, int pRevenda);
  std::unique_ptr<TClientDataSet> CarregaCds(const QString& sql, const QVariantList& valores);
  static double PesoDia(const QString& TipoDaData, double MeioTurno);
  // Dual-taxation helpers.
  int AtualizaSaldoPecPecaDuasTributacoes(const QString& Titulo, int Empresa, int Revenda, int NumeroNotaFiscal,
                                          const QString& SerieNotaFiscal, const QString& TipoTransacao, int Contador,
                                          int ItemEstoque, int OrdemItemNf, double Quantidade, bool Soma,
                                          bool ExigeSaldo);
  std::unique_ptr<TClientDataSet> BuscaItensOSDuasTributacoes(int Empresa, int Revenda, int Contato,
                                                              int NroSolicitacao, int NroLancamento);
  void ExcluiPecaOSMaisTrib(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);
  // CRM distribution helpers.
  int BuscaVendedorCliente(int Cliente, const QString& pedtSelVendedorCampanha, bool pckbEncaminharUltimoUsuario,
                           TClientDataSet& pcdsVenCliente, int pTipoEncaminhamento, int pPrioridadeEncaminhamento,
                           const QString& ListaDepartamentos);
  TDateTime BuscaDataDisponivelVendedor(int Vendedor, const QList<TDateTime>& Calendario, TDateTime DataInicial);
  QString RetornaDescricaoRevisao(int TipoRevisao);
  int ContaContatosDiaUsuario(int Usuario, const QString& Origem, TDateTime Dia);
  QString RetornaCodBenef(const QString& coluna, int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                          const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                          int PIndicadorPresenca);
  // The lookup fields of DataSet take their values (its wrapped OnCalcFields).
  void AtualizaCampoLookup(TDataSet& DataSet);

 private:
  // Fields of the module.
  int iPvIDSessao = 0;
  int iPvUsuarioFuncao = -1;
  int iPvChamadasRegrasCredito = 0;
  bool AtendeLigacao = false;
  int iPvNroCampanha = 0;
  QString sPvTipoCampanha;
  int DDDLigacaoTelefonica = 0;
  int NroLigacaoTelefonica = 0;
  bool bPbFormularioEhNFe = false;
  QString sPbSerieNFe;
  QString sPbSerieNFeContingencia;
  QString sPbDepartamentoPromocao;
  int EmpresaA = -1;
  int RevendaA = -1;
  std::unique_ptr<TStringLista> sPvPromocoes;
  int iPvEmpresaPromocaoAnt = -1;
  int iPvRevendaPromocaoAnt = -1;
  TDateTime tLcDataPromocaoAnt = 0;
  QString sPvDepartamentoPromocaoAnt;
  bool bpvUsaPrecoMarkUp = false;
  bool bPvEhZonaFrancaManaus = false;
  bool bPvIsentoCalculaPisCofinsZFM = false;
  bool bPvUsarPctAcrescPartilha = false;
  bool bPvDebugando = false;
  QString sPvArquivoLog;
  std::unique_ptr<TClientDataSet> cdsPvItemEstoque;
  std::unique_ptr<TClientDataSet> cdsPvForParametro;
  std::unique_ptr<TClientDataSet> cdsPvGrupoDesconto;
  std::unique_ptr<TClientDataSet> cdsNotaEntrada;
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  std::unique_ptr<TBibliotecaDinamica> FGeral01;
  std::unique_ptr<TBibliotecaDinamica> FPecas01;
  std::unique_ptr<TBibliotecaDinamica> FCRM01;
  std::unique_ptr<ZbAplicacao> FAplicacaoLib;
  QString FBancoDadosLib;
  bool FBibliotecasIniciadas = false;
  // Lookup fields added by IncluiCampoStringLookUp (shared: the type is complete only in the source).
  struct TCampoLookup;
  std::vector<std::shared_ptr<TCampoLookup>> FCamposLookup;
};

// The one general server module (set by its constructor when none is set).
extern TdmGeralServer* dmGeralServer;
