#pragma once
// The client half of the general services: the datasets every form opens, bound by name to the
// providers of the in-process server module TdmGeralServer, the connection check, the error
// report, the forwarders to the server's methods, permissions and approvals, password rules,
// dynamic dataset fields, web requests and the small general services. One instance per process
// (dmGeral), created by the main window right after the connection module.
//
// The implementation is split over several sources of this unit (dmGeral.cpp for the frame and
// the forwarders, dmGeral<Area>.cpp for each area); each area keeps its declarations in its own
// section below.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

#include "general/dmGeralCallback.h"
#include "platform/data/DataPacket.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/ReconcileError.h"

class QTimer;
class TClientDataSet;
class TDataSet;
class TDatePicker;
class TSQLConnection;
class TSQLDataSetQuarn;

// Raised by the creation of dmGeral when the maker's service libraries refuse the database
// version (the error box was already shown): the program ends.
class EVersaoBibliotecaIncompativel : public EAbort {
 public:
  explicit EVersaoBibliotecaIncompativel(QString m) : EAbort(std::move(m)) {}
};

class TdmGeralServer;
class TListaMenus;
class TDadosExternalLogin;
class NotaFiscalModel;
class QByteArray;
struct TEstadoColunaGrid;

// To whom a CRM distribution forwards a customer's contact when it follows his last contact:
// operators only, salespeople only, or either.
enum class TTipoEncaminhamento { Operador, Vendedor, Ambos };
// Whether the salesperson of the customer's last contact takes precedence over the one whose
// portfolio holds him.
enum class TPrioridadeEncaminhamento { UltimoUsuario, VendedorCadastroCliente };

class TdmGeral : public TComponent {
 public:
  explicit TdmGeral(TComponent* AOwner = nullptr);
  ~TdmGeral() override;

  // ==== Frame, connection check, error report, forwarders, small services (begin) ====
  // ---- Frame ----
  // Runs SetaConexao with the application object, then clears the web-menu cache user.
  void DataModuleCreate(TComponent* Sender);
  // Creates the one TdmGeralServer, binds every client dataset to its provider by name
  // (ignoring case) and checks the service libraries' version. A refused version shows the
  // error box and raises EVersaoBibliotecaIncompativel (the program must end).
  void SetaConexao(TComponent* apl);
  void cdsPadraoBeforeOpen(TDataSet& DataSet);
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterCacel(TDataSet& DataSet);
  void cdsPadraoAfterDelete(TDataSet& DataSet);
  void cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                               TReconcileAction& Action);
  void cdsCodigoTributacaoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                         TReconcileAction& Action);
  void cdsBuscaClienteAfterOpen(TDataSet& DataSet);
  void cdsContatosAbertosAfterOpen(TDataSet& DataSet);
  void cdsUsuarioConAfterOpen(TDataSet& DataSet);
  void cdsUsuarioConfirmacaoEntregaAfterOpen(TDataSet& DataSet);
  void cdsUsuarioAfterOpen(TDataSet& DataSet);
  // The numbering register: the maximum of the row's column (NUMERADOR) in its table (TABELA),
  // both checked against the catalogue, for the session company and dealership where the table
  // has them; at or above PROXIMO_NUMERO it shows "Número menor que o mínimo [%s] aceitável para
  // esta tabela" and aborts the post. Otherwise the row goes to GravaLogNumerador.
  void cdsMntNumeradorBeforePost(TDataSet& DataSet);
  // The change audit of the numbering register (table, key "empresa-revenda-NUMERADOR-TABELA",
  // kind "I"/"A", -1 for the session's company and dealership). Unset: nothing is audited.
  std::function<void(TDataSet& DataSet, const QString& sPfTabela, const QString& sPfChave, const QString& sPfTipo,
                     int pEmpresa, int pRevenda)>
      GravaLogNumerador;
  void FinalizaGeral01();
  int ShowModalQuarn();
  // The server half (owned by this module).
  TdmGeralServer* Servidor() const { return FServidor; }

  // ---- Connection check ----
  // Opens the shared connection (embedded Firebird first, the Firebird server second for
  // "INTERBASE"), reads the version rows, creates both message callbacks and sets the process
  // settings. False after "[Erro 2004] Não consegui conectar com o banco de dados." (no box when
  // bPbNaoMostraTela).
  bool ConexaoOK();
  // The driver choice of the connection check: opens the shared connection with the first
  // attempt's driver (for Firebird the embedded engine on the database file), else with the
  // second's (the Firebird server), and logs which engine and host the session opened on.
  // Raises the second attempt's error. Nothing to do when the connection is open.
  static void AbreConexaoBanco();
  bool bPbNaoMostraTela = false;

  // ---- Error report ----
  // Disabled; 1000 ms when a report arrives. Its tick runs tmrMensagemErroTimer.
  QTimer* tmrMensagemErro = nullptr;
  void tmrMensagemErroTimer();
  // Writes the GER_LOG_ERRO row and shows the error form modally.
  void MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL, const QString& PEmesage,
                    int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora);
  // The last report received (the kept fields), for the forms that show it again.
  QString UltimoRelatorioForm() const { return sPtForm; }
  QString UltimoRelatorioMens() const { return sPtMens; }
  QString UltimoRelatorioSQL() const { return sPtSQL; }
  QString UltimoRelatorioEmesage() const { return sPtEmesage; }
  int UltimoRelatorioUsuario() const { return iPtUsuario; }
  int UltimoRelatorioEmpresa() const { return iPtEmpresa; }
  int UltimoRelatorioRevenda() const { return iPtRevenda; }

  // ---- Forwarders to TdmGeralServer (dates travel as text in the program's format) ----
  int BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda, const QString& PTabela,
                             const QString& PCampo, int PIncremento);
  int BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                         int PIncremento);
  void IntervaloMsgTimer(int pUsuario, bool& pAbreMensagem, bool& pAbreAutoriza, bool& pAbreSolicita);
  TDateTime DataBD();
  TDateTime DataHoraBD(bool DataBanco, bool FusoHorario);
  double CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno);
  double CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote, bool pGeral);
  void CalculaCustoFidelidadeDataset(TDataPacket& pCds);
  TDataPacket BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                    const QString& PTipoProduto, TDateTime PDataEntSai);
  double DiasUteis(int Mes, int Ano);
  double DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano);
  double DiasUteis(TDateTime DataIni, TDateTime DataFim);
  double DiasUteis(TDateTime DataRef);
  int RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente, int Tributacao,
                 QChar TipoItem, const QString& UFForaMunicipio, const QString& NCM, int PIndicadorPresenca,
                 double EndClienteEmissaoNF);
  int RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                           QString& vCodBeneficioFiscal, int pCodCliente, const QString& NCM, int PIndicadorPresenca);
  int RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao, int pCodCliente,
                           const QString& NCM, int PIndicadorPresenca);
  QString RetornaCodigoCST(int PEmpresa, int PCodTributacao);
  QString RetornaSubstituicao(int PEmpresa, int PCodTributacao);
  void RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                              int Tributacao, const QString& TipoItem, const QString& UFForaMunicipio,
                              const QString& NCM, double& PctPISRefNCM, double& PctCOFINSRefNCM, double& PBasePISNCM,
                              double& PBaseCOFINSNCM);
  double ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN);
  double CalculaPrecoAcrescimo(int PEmpresa, int PRevenda, int PItemEstoque, const QString& PTipoTransacao,
                               double PValor);
  double CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao, int pCliente);
  QString SelQueryStr(const QString& pCmd);
  int SelQueryInt(const QString& pCmd);
  bool ItemTributaIPI(int PEmpresa, int CodigoInterno);
  double BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda);
  bool LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno, TDateTime pDataInicialMovimento,
                             bool pEncerramento);
  int BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento);
  void GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto, const QString& Mensagem);
  bool ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato);
  int BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem);
  int BuscaGerenteUsuario(int PUsuario);
  QString BuscaSerieNota(int CodFormulario);
  int BuscaNumeroNF(int PCodFormulario, const QString& PScan);
  int PegaCodTributacaoPeca(const QString& ItemEstoque, const QString& EntradaSaida, double& PBasePis,
                            double& PBaseCofins);
  void AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP, QString& pRamalUsuario,
                        QString& pModalidade, QString& pTipoMarca, int& pVendedorUsuario, int& pDepartamentoUsuario,
                        int& pMecanicoUsuario);
  void CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro, double PValor_Item,
                              bool PEstPecas_St, const QString& PEntradaSaida, const QString& PCalculaPisCofins,
                              double PPctPis, double PPctCofins, double PPercentPis, double PPercentCofins,
                              double& PBaseICMS, double& PAliqICMS, double& PValorICMS, double& PIsento,
                              double& POutros, double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
                              double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis, double& PValorPis,
                              double& PBaseCofins, double& PValorCofins);
  int ItemSubstituido(int codempresa, int coditem);
  int BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor);
  void SetsdsMenuAfterOpen(bool pbNulo);
  void RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres, QString& PConsFinal,
                                const QString& PUFRevenda, bool& PEhZonaFrancaManaus);
  int NroFeriados(TDateTime DataIni, TDateTime DataFim);
  bool UtilizaNovaRefCTCFOP();
  TDateTime CalculaDataValidade(int Empresa, int Revenda, int NroDias, TDateTime DataBase);
  int BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario);
  QString RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                   const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                   int PIndicadorPresenca);
  QString RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                       const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                       int PIndicadorPresenca);
  void CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                 double& pAliqICMSEFetiva, double& pValCredPresumido);
  bool ValidaFuncao(int piEmpresa, int piRevenda, int piUsuario, int piFuncao);
  double MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo, const QString& Opcao,
                       double Quantidade);
  double MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo, const QString& Opcao,
                       double Quantidade, bool UsaTransacao);
  double MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo,
                       const QString& Opcao, double Quantidade, bool UsaTransacao);
  int Desconto_Individual(int Item_Estoque, double Pct_Desconto, bool VerificarPermissaoItem, int Nro_cliente,
                          const QString& OrigemContato);
  int Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                          int Nro_cliente, int Politica, const QString& OrigemContato);
  int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao);
  int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno);
  int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao, TDateTime PData);
  void GravaContatoPosVenda(int Empresa, int Revenda, int Cliente, int Contato, int Usuario, const QString& Tipo,
                            const QString& Banco, const QString& TipoServicoOS, const QString& TipoVeiculo,
                            const QString& pChassi);
  void GravaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, int Contato, int Usuario,
                            const QString& Tipo, const QString& Banco, const QString& TipoServicoOS,
                            const QString& TipoVeiculo, const QString& pChassi);
  void AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar, int& iDiasPreAgendado,
                          int& iDiasToleranciaPre, int& iDiasToleranciaLem, bool& pBuscarDados, TDateTime& pDataLembrar,
                          TDateTime& pDataPreAgendado, TDateTime& pDataToleranciaPre, TDateTime& pDataToleranciaLem);
  void AtualizaTotalOutros(const QString& PNrContato, const QString& PNrNota, const QString& PTransacao,
                           const QString& PSerie, const QString& PBaseICMS, const QString& PValorICMS,
                           const QString& PIsento, const QString& POutros, const QString& PBaseICMSRet,
                           const QString& PValorICMSRet, const QString& PBaseICMS_Outros,
                           const QString& PValorICMS_Outros, const QString& PBasePis, const QString& PValorPis,
                           const QString& PBaseCofins, const QString& PValorCofins, const QString& PCustoComICMSRet,
                           const QString& PCustoSemICMSRet, const QString& PBaseICMSRetARecol,
                           const QString& PValorICMSRetARecol);
  QString ListaDLL();

  // ---- CRM contact distribution and campaign contacts (dmGeralContatos.cpp) ----
  void DistribuiContatos(const TDataPacket& pClientes, const TDataPacket& pcdsVenCliente,
                         const TDataPacket& pVeiculos, const QString& psLcOrigem, const QString& psLcChassi,
                         const QString& pedtSelCampanha, const QString& plstVendedorCampanha,
                         const QString& psLcDescricao, const QString& pDestino,
                         const QString& pedtSelVendedorCampanha, const QString& pedtDescricaoContatoGerado,
                         int piLcTipoRevisaoServico, int piLcTipoContato, int piLcSubTipoContato,
                         int piLcFormaContato, int piLcOrigemTrafego, int piLcAno, int piLcMes, int pCampanha,
                         bool pckbVerificarContatoAberto, bool pckbEncaminharUltimoUsuario,
                         TDateTime pDataInicialContato, TTipoEncaminhamento TipoEncaminhamento,
                         TPrioridadeEncaminhamento PrioridadeEncaminhamento, const QString& ListaDepartamentos);
  int GravaContatoCampanha(int Empresa, int Revenda, int Cliente, int Campanha, int Vendedor, const QString& Descricao,
                           const QString& Origem, int pTipoRevisaoServico, const QString& pChassi, int pTipoContato,
                           int pSubTipoContato, int Ano_Agenda, int Mes_Agenda, int pFormaContato, int pOrigemTrafego,
                           int pPeriodoRespostaQues, const QString& pQuestionarioResp,
                           const QString& pDataInicialContato, int pContatoReparoPendente,
                           int pEmpresaReparoPendente, int pRevendaReparoPendente);

  // ---- Workshop part lines and dual-taxation balances (dmGeralOficina.cpp) ----
  void SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                            const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                            int Contador, int ItemEstoque, int OrdemItemNf,
                                            double quantidadeDevolvida);
  void SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                               const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                               int Contador, int ItemEstoque, int OrdemItemNf,
                                               double quantidadeUtilizada);
  bool SubtraiQuantidadeComSaldoPecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                       const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                                       int Contador, int ItemEstoque, int OrdemItemNf,
                                                       double quantidadeUtilizada);
  bool DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento, double Quantidade);
  bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);
  bool Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                            int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                            const QString& TipoOperacao);
  bool GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao, int Nro_Lancamento,
                           int Nro_OS);
  bool PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString& Tipo, QString& contatos,
                               int Cliente);
  bool VeiculoPossuiOSInternaAberta(const QString& psTipoTransacao, const QString& psChassi, QString& sPfMsge);
  bool EncerrarOSPorSolicitacaoScania();

  // ---- Partner pages, CRM look-ups and the call screens (dmGeralParceiros.cpp) ----
  // The F&I page of kind pfTipo ("I", "S", "M", "OD", "MD") in a browser window; false with
  // pfMensagem when a setting or a value is missing (pfMonitoracao is not used).
  bool IntegracaoFIAvonale(const QString& pfTipo, const QString& pfCnpjLoja, int pfVendedor, int pfEmpresa,
                           int pfRevenda, int pfProposta, bool pfMonitoracao, QString& pfMensagem);
  QString BuscaURLAvonale(int pfEmpresa, int pfRevenda);
  double BuscaCpfVendedor(int pfEmpresa, int pfRevenda, int pfVendedor);
  bool IntegracaoItauPainelDeControle(int pfEmpresa, int pfRevenda, int pfUsuario, QString& pfMensagem);
  QString BuscaURLCrossSellItau(int pfEmpresa, int pfRevenda);
  QString BuscaURLLeadsItau(int pfEmpresa, int pfRevenda);
  // The bank's lead page with the values given (texts not empty, numbers and dates above 0).
  void IndiqueItau(int pfEmpresa, int pfRevenda, const QString& pfKovo, const QString& pfIndicadorVenda,
                   const QString& pfMomentoAtendimento, const QString& pfCNPJPDV, const QString& pfCNPJCORBAN,
                   const QString& pfRazaoSocial, const QString& pfFantasia, const QString& pfMunicipio,
                   const QString& pfUF, double pfCPF, const QString& pfNome, const QString& pfTelefone,
                   const QString& pfEmail, TDateTime pfDataNascimento, TDateTime pfDataRenovacaoSeguro,
                   const QString& pfPossuiSeguro, int pfAno, const QString& pfMarca, const QString& pfModelo,
                   const QString& pfChassi, const QString& pfPlaca);
  int BuscaStatusLeads(int Status, TDateTime DtaContato);
  bool MostrarCampanhas();
  bool UtilizaIntegracaoCentralTelefonica();
  void SetaNroCampanha(int NroCampanha, const QString& TipoCampanha);
  int BuscaNroCampanha(QString& TipoCampanha);
  void SetaLigacaoTelefonica(int DDD, int Numero);
  void FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, int Contato, int DDD, int Telefone,
                              const QString& Origem);
  // Without a connection: on the shared one.
  void FechaContatoPosVenda(int Empresa, int Revenda, int Contato, const QString& Banco, int TipoPesquisa);
  void FechaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato, const QString& Banco,
                            int TipoPesquisa);
  QString Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli);
  QString Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                            const QString& celular, int CodCli);
  QString BuscaNomeCliente(int Cliente);
  void cdsDigitroStatusAfterOpen(TDataSet& DataSet);
  // Applies the posted call at once (back to edit when refused) and, with bPbGravaTelefoneChamada,
  // writes the customer's telephone back.
  void cdsRealizaChamadaAfterPost(TDataSet& DataSet);
  // The phone write-back option of the call screens.
  bool bPbGravaTelefoneChamada = false;
  // The campaign chosen on the current screen.
  int Nro_Campanha = 0;
  QString Tipo_Campanha;

  // Properties kept by the server module.
  bool AtendeLigacao() const;
  void SetAtendeLigacao(bool v);
  int DDDLigacaoTelefonica() const;
  void SetDDDLigacaoTelefonica(int v);
  int NroLigacaoTelefonica() const;
  void SetNroLigacaoTelefonica(int v);
  bool bPbFormularioEhNFe() const;
  void SetbPbFormularioEhNFe(bool v);
  QString sPbSerieNFe() const;
  void SetsPbSerieNFe(const QString& v);
  QString sPbSerieNFeContingencia() const;
  void SetsPbSerieNFeContingencia(const QString& v);
  QString sPbDepartamentoPromocao() const;
  void SetsPbDepartamentoPromocao(const QString& v);

  // ---- Small services (bound values; a failed read raises unless told otherwise) ----
  // GER_MENU holds the menu 56950.
  bool MenuAtivo();
  // The date typed in the control (its "Tag" property alternates the message "Data da geração
  // inválida." so that two checks in a row show it once).
  bool PeriodoOK(TDatePicker& DatePicker);
  QString RetornaCNPJAPlicacao();
  QString ObterDirFotoVei(int pEmpresa);
  // A failed read counts as blocked (no discount is granted on an error).
  bool ValidaClienteBloqueadoParaDesconto(int Cliente);
  void ValidaClienteBloqueadoParaDescontoAviso(int Cliente);
  QString RetornaTipoTransacao(int pfEmpresa, int pfRevendaOrigem, int pfRevendaDestino,
                               const QString& pfTipoTransacaoOrigem);
  bool EhBaseDeProducao();
  bool UsaListag();
  bool UtilizaServicoAutomatico(int AEmpresa, int ARevenda, bool AVeiculoNovo);
  QString BuscaDirArquivo(int pfEmpresa, int pfRevenda);
  void MarcaAlteracaoEcommerce();
  QString BuscaEnviaPdfNFe();
  // Tells the web API that an entry note was cancelled or deleted here (authenticated POST of the
  // note's JSON); true when the reply holds "true", false on any failure.
  bool CancelaNotaEntradaLoteXml(const NotaFiscalModel& request);
  // The list must hold "empresa.revenda" pairs of whole numbers; anything else raises EConvertError.
  QString SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa, const QString& PCampoRevenda,
                            int Opcao);

  // ---- Datasets (owned by the module, named as the fields) ----
  TClientDataSet *cdsEmpresa, *cdsRevenda, *cdsDBVersao, *cdsDepartamento, *cdsMarca, *cdsEstado, *cdsTipoVia,
      *cdsUsuarioCon, *cdsGrupo, *cdsGrupoCon, *cdsGrupoMenu, *cdsRevendaCon, *cdsCalendario, *cdsGerente, *cdsFuncao,
      *cdsCodigoTributacao, *cdsObservacaoPadrao, *cdsImpressora, *cdsMotivo, *cdsMenu, *cdsCategoriaCli,
      *cdsLogSistema, *cdsPermissaoMenu, *cdsRomaneioUsuario, *cdsFormularios, *cdsItemGPDesconto, *cdsAprovacao,
      *cdsConRevenda, *cdsAprovacoes, *cdsConAprovacao, *cdsFuncaoUsuario, *cdsConsUsuario, *cdsRevendaAtual,
      *cdsItemEstoque, *cdsCFOP, *cdsItemRevenda, *cdsPecasPedido, *cdsContatosPen, *cdsMensagem, *cdsTolerancia,
      *cdsConCaixa, *cdsMntNumerador, *cdsUsuarioConFunc, *cdsLogErro, *cdsUsuarioRevendaCon, *cdsUsuarioMenuCon,
      *cdsLogCadastro, *cdsLogItem, *cdsDefault, *cdsConPortaria, *cdsCadDepartamento, *cdsConDepartamento,
      *cdsPermissaoMenuRev, *cdsDocumento, *cdsConCampanha, *cdsUsuarioMenu, *cdsUsuario, *cdsMntMenu, *cdsAgenda,
      *cdsConEstado, *cdsUsuarioConUsuLog, *cdsUsuarioConAlt, *cdsServidorNFe, *cdsUsuarioCon1, *cdsMotivo1,
      *cdsICMSSimplesNac, *cdsMntAprovacao, *cdsConPortariaVD, *cdsConsFornecedor, *cdslocacoes, *cdsLogReserva,
      *cdsConsultaOperacoes, *cdsCodigoTributacaoSai, *cdsCodigoTributacaoBonif, *cdsCSTCBSIBS, *cdsCSTIS;
  // Command text set by the caller before opening.
  TClientDataSet *cdsAux, *cdsConsulta, *cdsAuxMenu, *cdsConsultaLigacao, *cdsUsuarioV, *cdsConsFuncaoUsuario,
      *cdsRevendaEIS, *cdsAuxiliar, *cdsDigitroStatus, *cdsBuscaCliente, *cdsDigitroAux, *cdsRealizaChamada,
      *cdsContatosAbertos, *cdsAcessoRapido, *cdsAprovAuto, *cdsPreparaCampos, *cdsAuxLogErro,
      *cdsUsuarioConfirmacaoEntrega;
  TSQLDataSetQuarn *sdsAux, *sdsAgendaPesquisa, *sdsVerAprovacoes, *sdsDataHora, *sdsPosVenda, *sdsConPrecoCusto,
      *sdsMensagemRec, *sdsPecaSolicitada, *sdsAuxNum, *sdsEnviaMensagem, *sdsFunAux, *sdsPosVenda2, *sdsAuxLigacao,
      *sdsLogMenu, *sdsGravaPecaPendente, *sdsAAux, *sdsBAux, *sdsAuxiliar, *sdsDigitroAux, *sdsConsulta,
      *sdsDisponivel;
  // Local caches filled with data packets (no provider), and two datasets nobody opens.
  TClientDataSet *cdsPermissaoMenuA, *cdsPermissaoMenuB, *cdsPermissaoFuncao, *cdsMarcaCumpas, *cdsGrupoCumpas;
  // ==== Frame, connection check, error report, forwarders, small services (end) ====

  // ==== Registers with change audit, dealership register (begin) ====
  // The handlers of the general registers (dmGeralCadastros.cpp) and of the dealership register
  // (dmGeralRevenda.cpp). Hooked to their datasets by the constructor.
  void LigaHandlersCadastros();
  // The change audit (table, key text, kind "A"/"I"/"E", -1 for the session's company and
  // dealership); the main window points it at TdmFuncoesGerais::GravaLogAlteracao. Unset:
  // nothing is audited.
  std::function<void(TDataSet& DataSet, const QString& sPfTabela, const QString& sPfChave, const QString& sPfTipo,
                     int pEmpresa, int pRevenda)>
      GravaLogAlteracao;
  // The sister companies of a company (TdmFuncoesGerais::EmpresasDuplicacao). Unset: none.
  std::function<QList<int>(int PEmpresaOrigem)> EmpresasDuplicacao;
  // The management-information company and dealership chosen on a dealership setup screen; the
  // screen sets it while it is open. Unset (no such screen): the link is not kept up.
  std::function<bool(int& pEmpresaEIS, int& pRevendaEIS)> ParRevendaEIS;

  // The audited family: before post the audit "A"/"I" of the row; before delete the copy of the
  // rows (cdsLcDelete); after delete the apply, and the audit "E" of the copy when it succeeded.
#define QUARN_CADASTRO_AUDITADO(n)          \
  void n##BeforePost(TDataSet& DataSet);   \
  void n##BeforeDelete(TDataSet& DataSet); \
  void n##AfterDelete(TDataSet& DataSet);
  QUARN_CADASTRO_AUDITADO(cdsEmpresa)
  QUARN_CADASTRO_AUDITADO(cdsRevendaAtual)
  QUARN_CADASTRO_AUDITADO(cdsDepartamento)
  QUARN_CADASTRO_AUDITADO(cdsMarca)
  QUARN_CADASTRO_AUDITADO(cdsEstado)
  QUARN_CADASTRO_AUDITADO(cdsTipoVia)
  QUARN_CADASTRO_AUDITADO(cdsCodigoTributacao)
  QUARN_CADASTRO_AUDITADO(cdsObservacaoPadrao)
  QUARN_CADASTRO_AUDITADO(cdsImpressora)
  QUARN_CADASTRO_AUDITADO(cdsMenu)
  QUARN_CADASTRO_AUDITADO(cdsICMSSimplesNac)
  QUARN_CADASTRO_AUDITADO(cdsDocumento)
#undef QUARN_CADASTRO_AUDITADO
  // The numbering register's before post is cdsMntNumeradorBeforePost (above).
  void cdsMntNumeradorBeforeDelete(TDataSet& DataSet);
  void cdsMntNumeradorAfterDelete(TDataSet& DataSet);
  void cdsEmpresaAfterScroll(TDataSet& DataSet);
  void cdsGrupoAfterScroll(TDataSet& DataSet);
  void cdsGrupoMenuBeforeOpen(TDataSet& DataSet);
  void cdsGrupoMenuAfterInsert(TDataSet& DataSet);
  void cdsDepartamentoAfterInsert(TDataSet& DataSet);
  void cdsCadDepartamentoAfterInsert(TDataSet& DataSet);
  void cdsCadDepartamentoBeforePost(TDataSet& DataSet);
  void cdsDocumentoAfterInsert(TDataSet& DataSet);
  void cdsMotivoAfterInsert(TDataSet& DataSet);
  void cdsServidorNFeAfterInsert(TDataSet& DataSet);
  void cdsRomaneioUsuarioBeforePost(TDataSet& DataSet);
  // The copy of the rows taken before the last deletion (owned by this module).
  TClientDataSet* cdsLcDelete = nullptr;

  // ---- Dealership register (dmGeralRevenda.cpp) ----
  void cdsRevendaBeforeOpen(TDataSet& DataSet);
  void cdsRevendaAfterOpen(TDataSet& DataSet);
  void cdsRevendaAfterInsert(TDataSet& DataSet);
  // CNPJ, CNPJ root of the company, chat integration, e-commerce pricing mark, then the audit.
  void cdsRevendaBeforePost(TDataSet& DataSet);
  // EIS link, apply, the one head office of the database, the copy to the sister companies.
  void cdsRevendaAfterPost(TDataSet& DataSet);
  void cdsRevendaBeforeDelete(TDataSet& DataSet);
  void cdsRevendaAfterDelete(TDataSet& DataSet);
  // Copies the dealership settings of (origin company, dealership) onto the same dealership of the
  // target company; nothing when the target has no such dealership. Failures are logged only.
  void CopiaParametrosRevenda(int PEmpresaOrigem, int PRevendaOrigem, int PEmpresaDestino);
  // The EIS mapping of the saved row (DataSet) to the chosen EIS company and dealership.
  void AtualizaVinculoRevendaEIS(TDataSet& DataSet, int pEmpresaEIS, int pRevendaEIS);
  void GravaVinculoRevendaEIS(TDataSet& DataSet, int pEmpresaEIS, int pRevendaEIS);
  // The settings copied between sister companies, in statement order.
  static const QStringList& ColunasCopiaRevenda();
  // ==== Registers with change audit, dealership register (end) ====

  // ==== Permissions, approvals, password rules, dynamic fields (begin) ====
  // Datasets of this area that no other part of the module creates (the local caches, the
  // approval key defaults). Called once by the constructor after the frame's datasets exist; a
  // later call does nothing new.
  void CriaDataSetsPermissao();

  // ---- Menu and function permissions (cached per user; an error while checking denies) ----
  // The session user may open the menu in some company and dealership.
  bool PermissaoMenu(int TagMenu);
  // ... in that company and dealership.
  bool PermissaoMenu(int TagMenu, int empresa, int revenda);
  bool PermissaoFuncao(int PUsuario, int PFuncao);
  // One GER_LOG_ACESSO_MENU row for the session; never reports a failure.
  void GravaLogAcessoMenu(int Menu);
  // " [and] <campo> in ('A','B')" for the user's allowed transaction codes, or "" when none are
  // set; raises EDatabaseError when the lists cannot be read.
  QString TransacoesPermitidasGrupoUsuario(int piUsuario, const QString& psCampoTransacao, bool pbIncluirAndNoWhere);
  bool ValidaTransacaoGrupoUsuario(int piUsuario, const QString& psTransacoes, bool pbMostratrMensagem,
                                   const QString& psComplementoMsg);

  // ---- Approvals and minimum profitability ----
  bool AutorizacaoLiberada(int pEmpresa, int pRevenda, int pAprovacao, int pCondicao, double pValor);
  bool SolicitacaoAprovada(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfFuncao, int iPfUsuario,
                           bool& bPfAguardandoAprovacao, double dPfVlrSolicitado, double dPfVlrSolicitadoMO,
                           double dPfPerSolicitado, double dPfPerSolicitadoMO, bool bPfVerificaTipoTela);
  // Raises EConvertError when no approval matches.
  int BuscaUsuarioAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int Aprovacao);
  void RentabilidadeMinAtacVarejPorUsuario(int iPfUsuario, double& dPfPerMargemMinRentAtacadoUsuario,
                                           double& dPfPerMargemMinRentVarejoUsuario);
  double RentabilidadeMinUsuarioDepartamento(int iPfUsuario, int iPfDepartamento);
  void cdsAprovacaoBeforePost(class TDataSet& DataSet);
  void cdsMntAprovacaoBeforePost(class TDataSet& DataSet);

  // ---- Password rules (passwords in their stored, enciphered form) ----
  // Counts a wrong password of the processing day; false when the user has just been blocked.
  // With Mensagem the warning is handed back there instead of being shown (the unattended login
  // writes it to its log).
  bool GravaSenhaErrada(int pfUsuario, int pfLimiteSenhas, const QString& pfUsaControleSenhas,
                        QString* Mensagem = nullptr);
  void InicializaContagemSenha(int pfUsuario);
  bool VerificaUltimasSenhas(int pfUsuario, int pfNroSenhas, const QString& pfNovaSenha);
  // Records the password in the user's history; false (the reason in dmConexao's
  // GetMensagemErro and in the log) when the database refused it.
  bool GravaHistoricoSenha(int pfUsuario, const QString& pfSenha);
  bool ValidaSenhaUsuario(int PUsuario, const QString& PSenha);

  // ---- Dynamic dataset fields ----
  // One persistent data field in MDataSet per column of the query (cdsPreparaCampos).
  void PreparaCamposSds(const QString& sPfComando, class TDataSet& MDataSet, bool pJaAberto);
  class TField* IncluiCampoInteiroCalculado(class TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
  class TField* IncluiCampoFloatCalculado(class TDataSet& MDataSet, const QString& Nome, const QString& Mascara,
                                          const QString& Rotulo, int Precisao);
  class TField* IncluiCampoStringCalculado(class TDataSet& MDataSet, const QString& Nome, const QString& Rotulo,
                                           int Tamanho);
  class TField* IncluiCampoDataCalculado(class TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
  class TField* IncluiCampoLargeIntCalculado(class TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
  // The value is LkCampoResultado of the LkMDataSet row whose LkCampoChave equals CampoChave.
  class TField* IncluiCampoStringLookUp(class TDataSet& MDataSet, class TDataSet& LkMDataSet, const QString& Nome,
                                        const QString& Rotulo, const QString& CampoChave, const QString& LkCampoChave,
                                        const QString& LkCampoResultado, int Tamanho);
  class TField* IncluiCampoDataSet(class TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
  bool EncontrouCampo(const QString& lista, const QString& Campo);

  // State read by the tests.
  int UsuarioMenuCache() const { return iPvUsuarioMenu; }
  int UsuarioFuncaoCache() const { return iPvUsuarioFuncao; }
  // ==== Permissions, approvals, password rules, dynamic fields (end) ====

  // ==== Web requests, web front end, federated sign-in (begin) ====
  // JSON calls to the maker's web API and other services (dmGeralWeb.cpp). The reply body; HTTP
  // and network failures raise to the caller. Authenticated calls take a new token for the
  // session user and go to APIQuarnKovo + "/" + the route; PMemoryRetorno receives their raw
  // reply. Traced in the SQL monitor while it is active, credentials masked.
  QString RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo, bool PAjustaCodificacao,
                         bool PAutenticaQuarnKovo, QByteArray* PMemoryRetorno = nullptr);
  QString TrataRetornoQuarnKovo(const QString& PRetorno);
  // The data-sharing log (LGPD, dmGeralLgpd.cpp): records kept per key (CriaLogLgpd opens a key;
  // AdicionaLogLgpd records nothing before any key was opened), all records of a key sent in one
  // authenticated post to APIQuarnKovo + "/GerLogLgpd/Gravar" (true once the call returned; the
  // key is released, sent or not).
  void CriaLogLgpd(int Key);
  void AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente, const QString& PProcesso,
                       const QString& PTipoDeInformacao, const QString& PInstituicao, const QString& PCnpj,
                       const QString& PJSONDadosEnviados);
  QString MontaDadosEnviadosLgpd(const QString& PNome, const QString& PEndereco, const QString& PCidade,
                                 const QString& PBairro, const QString& PUF, const QString& PCep,
                                 const QString& PTelefone);
  bool EnviaLogLgpd(int Key);
  bool LogLgpdAberto() const { return LogContainer != nullptr; }
  // The customer code the data-protection service knows for the CPF; 0 when none or on failure.
  int BuscaCodCliente(const QString& CPF);
  void GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao, int PSeveridade,
                        const QString& PDescricao);
  bool MonitorAtivo();
  void RegistraMonitor(const QString& sPfRegistro);
  // Mail and dealership checks, passed to the server's methods of the same names.
  void EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                  const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                  const QString& pNomeConsultor);
  QString RetornaLogoCorpoEmail(int pEmpresa, int pRevenda, const QString& pConteudo);
  bool AchouDirNFe(QString& pPasta);
  bool AchouSchemaNfe();
  int ImpressoraRomaneio(int Item_Estoque);
  // Web front end: sign-in link, menus served by the web, version check.
  void AbreMenuWeb(const QString& sPfMenu, const QStringList& sPfParametros = QStringList());
  void AbrirNavegador(const QString& pURL, const QString& pParametros);
  void ExecutaShell(const QString& pfComando);
  bool VerificaMenuWebEAbreNavegador(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai);
  bool MenuDisponivelWEB(int iPfMenu, int iPfMenuPai);
  bool ForcarAberturaMenuWEB(int iPfMenu);
  bool AbrirWebControleMenus();
  bool QuarnKovoWebDesatualizado();
  // The error log of the general functions (TdmFuncoesGerais::GravaLogErro: user, form, exception
  // text, SQL, message, company, dealership, product flag), which stamps the row with the session's
  // processing date; the main window points it there. Unset: the failure goes to the program's
  // log only.
  std::function<bool(int PUsuario, const QString& PFormulario, const QString& PEMessage, const QString& PSQL,
                     const QString& PMensagem, int PEmpresa, int PRevenda, const QString& pQuarnKovo)>
      GravaLogErro;
  void ConfiguracaoMicrosoftOAuth2();
  // The sign-in link: pURLBase + "/#/externallogin?token=" + the MIME Base64 of pDados's JSON,
  // after its user got the session login and a fresh access token of the web API.
  QString MontaLinkLoginExterno(const QString& pURLBase, TDadosExternalLogin& pDados);
  // A fresh access token of the web API for the session user (without the "Bearer " prefix).
  QString TokenAcessoQuarnKovo();
  static bool MenuSomenteWeb(int iPfMenu);
  // The MIME form of Base64 (CR LF after every 76 characters).
  static QString Base64MIME(const QByteArray& Dados);
  QString AplicacaoWeb() const { return sPvAplicacaoWeb; }
  TListaMenus* MenusLiberadosWeb() const { return ListaMenusQuarnKovo.get(); }
  // ==== Web requests, web front end, federated sign-in (end) ====

  // ==== Customer credit and title permission (begin) ====
  // Forwards to the server module (dmGeralCredito.cpp); the processing date travels as text.
  int VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente, int Status,
                             const QString& Tipo_Servico_OS, TDateTime DataProcessamento, const QString& BancoDados,
                             const QString& pParcelas);
  int VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente, int Status,
                             const QString& Tipo_Servico_OS, TDateTime DataProcessamento, const QString& BancoDados,
                             double& dPfTotPrazo, double& dPfTotVencido, const QString& pParcelas,
                             bool pConsideraContatoAtual);
  double BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual);
  int ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                               const QString& Tipo_Servico_os);
  int BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao, int Condicao,
                             double Valor_aprovacao);
  bool ConsultarAnaliseCreditoDeps(int piEmpresa, int piRevenda, int piCliente, double pdLimiteRequisitado,
                                   QString& psRetorno, bool pbVerificarUtilizaIntegracao);
  void GravaLimiteCredito(int piEmpresa, int piRevenda, int piCliente, bool pbVerificaUtilizaIntegracao);
  bool PermiteAlterarPorTipoDocumento(const QString& psTipoDocumento, const QString& psPagarReceber,
                                      bool pbBotaoHabilitado, bool pbManutencaoTitulo, bool pbManutencaoOutra,
                                      int piUsuario, bool& pbExistemFuncoesComplementares, QString& psMsge);
  bool BloqueiaCondicaoZerada(int pContato);
  // A new client dataset owned by the module in pDatset (MES, VALOR, SALDO), opened on the
  // server's packet.
  bool ValorTitulosAbertoMensal(class TClientDataSet*& pDatset, int pCliente, int pGrupo);
  // ==== Customer credit and title permission (end) ====

  // ==== Card and terminal payments, online payment (begin) ====
  // Payment lines of a counter attendance ("B": OFI_FORMA_PAGAMENTO, ORIGEM "P", of the contact)
  // or a workshop order ("O": OFI_FORMA_PAGAMENTO_OS, ORIGEM "G"); a terminal line has one of the
  // dealership's two POS conditions while USA_POSCONECT is "S", or a condition with a card
  // reference. Identical lines count once (dmGeralPagamentos.cpp).
  // The lines that are not terminal lines ("O": every order of the contact); 0 for another kind.
  double ValorCondicoesNaoSaoCondicoesConnect(int pEmpresa, int pRevenda, int pContato,
                                              const QString& pTipoAtendimento, const QString& pTiposervicoOS);
  // The terminal lines ("O": of order pNroOS and service kind pTipoServicoOS); another kind gives
  // pValTorTotal back.
  double ValorCondicoesPosConnect(int pEmpresa, int pRevenda, int pContato, double pValTorTotal,
                                  const QString& pTipoAtendimento, int pNroOS, const QString& pTipoServicoOS);
  // Every terminal line has its QR payment item with STATUS 3 or 5 (another kind, or a failed
  // read: false).
  bool CondicoesPosConnectPagamentoCompleto(int pEmpresa, int pRevenda, int pContato, const QString& pTipoAtendimento,
                                            const QString& pTipoServicoOS);
  bool CondicaoReferenciaPagtoCartao(int pEmpresa, int pRevenda, int pCondicao);
  // Opens the QR payment page (the web front end's "meios-de-pagamento", signed in, carrying the
  // TInicializaPagamentoQRQuarn request) through the external-program service, waits at most
  // iPbEsperaPagamentoOnline seconds for the user to finish, and answers whether it was paid:
  // with pFrenteCaixa every terminal line settled, else a QR item of the contact with STATUS 3
  // or 5. A wait that runs out unpaid is told to the user.
  bool PagamentOnline(int empresa, int revenda, int contato, int cliente, const QString& TipoAtendimento,
                      const QString& TipoServicoOS, double valorTotal, double valorCond,
                      const QString& sPfSolicitacoesOs, bool pFrenteCaixa);
  // The bound of the online payment's wait, in seconds.
  int iPbEsperaPagamentoOnline = 900;
  // The wait itself: true when the bound ran out before the user finished. The default shows a
  // box that closes itself at the bound (tests replace it).
  std::function<bool(int Segundos)> AguardaPagamentoOnline;
  // ==== Card and terminal payments, online payment (end) ====
  // ==== Skins and grid layouts (begin) ====
  // Skins are the program's named window styles (the style names of this Qt); "Padrão" is the
  // program's own look, the style it started with. The user's choice is GER_USUARIO.SKIN.
  // Applies the session user's skin (none when the column is empty).
  void VerificaSkin();
  // "Padrão": skins off. Another name: the skin of that name when the list has it (exact
  // comparison); a name missing from the list loads nothing and leaves skins on.
  void TrocaSkin(const QString& pSkin);
  // The skins, as "name=style" lines (the module keeps ownership).
  QStringList* RetornaListaSkins();
  // Loads one skin; nothing when either text is empty; a failure shows "Error loading skin ".
  void CarregaSkin(const QString& Nome, const QString& Recurso);
  bool SkinsAtivos() const { return bPvSkinsAtivos; }
  const QString& NomeSkin() const { return sPvNomeSkin; }   // "UserSkin" while skins are on
  const QString& SkinCarregado() const { return sPvSkinCarregado; }
  // The saved column layout of a data grid (GER_USUARIO_GRID) of the session user under the
  // form unit NomeUnit (upper case). The rows of one unit are kept until the next save,
  // removal or read of another unit. LeGrid lets database errors through.
  void LeGrid(const QString& NomeUnit, class TDBGridQel& XGrid);
  // Replaces the saved layout by the grid's current one; a column whose row cannot be written is
  // skipped. A blank unit saves nothing.
  void SalvaGrid(const QString& NomeUnit, class TDBGridQel& XGrid);
  // Deletes the saved layout; a failure goes to the error form and the caller goes on.
  void RemoveGrid(const QString& NomeUnit, class TDBGridQel& XGrid);
  // ==== Skins and grid layouts (end) ====

  // ==== Period export configuration (begin) ====
  // Defined in the forms library (forms/dmGeralPeriodo.cpp): they walk a screen's controls
  // with the saved-screen-values format. A period is the key company, dealership, menu, start
  // and end date; a period with STATUS "C" is ignored by saves and restores.
  // psStatus "F" (with the file pArquivo), "A", "C" or "G" (the settings of PForm's controls,
  // keeping only the newest and logging the values changed since the previous "G"); one
  // transaction. Others do nothing; "A" and "C" for a period that does not exist write nothing.
  void SalvaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                    const QString& psStatus, class QWidget* PForm, const QString& pArquivo, bool pExibeTela);
  // STATUS of the newest period of the key, cancelled ones included; empty when there is none.
  QString BuscaSituacaoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim);
  // Writes the file of the newest "F" movement of the key's "F" period into the folder (its
  // stored name without any folder part); the path written, or empty.
  QString BaixaArquivoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                              const QString& pCaminhoArquivo);
  QString BaixaArquivoPeriodo(double pdID_PERIODO_MOVIMENTACAO, const QString& pCaminhoArquivo);
  // Puts the newest "G" settings back into PForm's controls; the name of the last control looked at.
  QString CarregaConfTelaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                 TDateTime pdDataFim, class QWidget* PForm);
  // As CarregaConfTelaPeriodo, every control through ConfiguraComponente (no entry: an empty
  // value); every error is swallowed.
  void CarregaConfTelaPeriodoExt(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni, TDateTime pdDataFim,
                                 class QWidget* PForm);
  // The settings file of the newest "G" movement ("[form]", then CAMPO=CONFIGURACAO lines, line
  // breaks as "$|#", the text row as "Components"); pLimpaTabelas then deletes the period's
  // settings rows. Errors are shown in a message box.
  void GravaConfig(const QString& Arquivo, int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                   TDateTime pdDataFim, class QWidget* PForm, bool pExibeTela, bool pLimpaTabelas);
  // Loads such a file into PForm's controls; every error is swallowed.
  void CarregaConfig(const QString& Arquivo, class QWidget* PForm, bool pExibeTela);
  // The value of the entry ComponentName in Config (an entry starts the text or follows ";;").
  static QString LeValor(const QString& ComponentName, const QString& Config);
  // Applies ValorComp to one control by its class (a check-list box reads its items from Config);
  // an error leaves the control as it is.
  static void ConfiguraComponente(class QObject* Component, const QString& ValorComp, const QString& Config);
  // ==== Period export configuration (end) ====

  // ==== Text export, storage, warranty, recon, classification and note checks (begin) ====
  // The grid to a ";"-separated text file: the titles of the visible columns, then one line per
  // record of an open client dataset. The file is PDiretorio + PArquivo + "." + pExtensao (".txt"
  // without one); an empty folder asks for the whole name. The first two take the export folder.
  // It reads only the session, so windows call it without the module.
  static void GeraTexto(class TDBGridQel& grdAux, const QString& PArquivo);
  static void GeraTexto(const QString& PExtensao, class TDBGridQel& grdAux, const QString& PArquivo);
  static void GeraTexto(class TDBGridQel& grdAux, const QString& PArquivo, const QString& PDiretorio,
                        const QString& pExtensao);
  // The query (not run) of the item's stored sales of the session company and dealership still
  // available (QUANTIDADE_DISP above 0). Contato and tipo do not enter it.
  QString VerificaArmazem(int Contato, int item, const QString& tipo);
  // Empty, or the message blocking the close of a warranty service's clocking below the
  // minimum completion (first line break as a blank). A standard time of 0 blocks nothing.
  QString VerificaTempoServicoGarantia(int iPfEmpresa, int iPfRevenda, int iPfNroOS, int iPfServico, double dPfTPR,
                                       double dPfTempoAtual, const QString& sPfTipoServ, bool pPfMsg,
                                       const QString& sPfModelo, const QString& sPfMo);
  // Days allowed to return a reconditioned part (999 without one, except for tipo "A" and "F").
  int VerificaRecon(int Empresa, int Revenda, int Cliente, int Contato, const QString& tipo);
  // Empty, or the message naming the dealerships (company.dealership) whose item classification
  // of the period's month was not run. PRevendaRel: dealership codes, or company.dealership pairs.
  QString BloqueiaRelPecas(TDateTime PDataFim, const QString& PRevendaRel, const QString& PTipoRel);
  // True when a note with this number and series of the supplier exists and may not be entered
  // again (with function 456 the user is asked and may go on); the existing note's data is filled.
  bool ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada, const QString& pSerieNotaDigitada,
                                             const QString& pClienteNotaDigitada, QString& pNroNotaExistente,
                                             QString& pSerieExistente, QString& pCodFornecNotaExistente);
  // The picture resized to largura x altura (a JPEG) into the blob field of the current record (not posted).
  void ReduzImagemJPG(const QString& CaminhoArquivo, int altura, int largura, class TClientDataSet& cds,
                      const QString& NomeCampo);
  // Keeps the digits, letters A-Z (either case), "_", ".", "@" and "-".
  static QString RemoveCaracterEspecialEmail(const QString& Email);
  // ==== Text export, storage, warranty, recon, classification and note checks (end) ====

 private:
  // ==== Private state: skins and grid layouts (begin) ====
  std::unique_ptr<QStringList> sPvSkinList;
  bool bPvSkinsAtivos = false;
  QString sPvNomeSkin;
  QString sPvSkinCarregado;
  QString sPvEstiloPadrao;  // the style the program started with
  std::shared_ptr<QList<struct TEstadoColunaGrid>> cdsPvLeGrid;
  // ==== Private state: skins and grid layouts (end) ====
  // ==== Private state: frame (begin) ====
  friend TJSONValue udmGeral::TrataMensagemServidor(const TJSONValue& Arg);
  struct TLogLgpd;
  std::shared_ptr<TLogLgpd> LogContainer;  // shared: its type is complete only in dmGeralLgpd.cpp
  void CriaComponentes();
  TdmGeralServer* FServidor = nullptr;
  std::unique_ptr<QTimer> FTimerMensagemErro;
  int iPvUsuarioMenu = -1;
  int iPvUsuarioFuncao = -1;
  // iPvUsuarioAnt, iPvEmpresaAnt and iPvRevendaAnt are declared with the web state.
  QString sPtForm, sPtMens, sPtSQL, sPtEmesage;
  int iPtUsuario = 0, iPtEmpresa = 0, iPtRevenda = 0;
  QString sPvNomeUnitAnt;
  // ==== Private state: frame (end) ====

  // ==== Private state: permissions, passwords, dynamic fields (begin) ====
  // Users whose menu and function rows the caches hold (-1: none).
  // iPvUsuarioMenu and iPvUsuarioFuncao are declared with the frame state.
  // The user whose rows each menu cache holds (the caches are refreshed from each other).
  int iPvUsuarioMenuA = -1;
  int iPvUsuarioMenuB = -1;
  bool bPvHandlersAprovacao = false;
  class TClientDataSet* DataSetPermissao(const QString& nome);
  bool CarregaCacheMenu(class TClientDataSet& cache, int& donoCache, class TClientDataSet& outro, int donoOutro,
                        const QString& campos, unsigned opcoes);
  // Reads through the server's command-text provider with the values bound by name, in order.
  std::unique_ptr<class TClientDataSet> ConsultaPermissao(const QString& sql, const QVariantList& valores);
  void ListasTransacoes(int piUsuario, bool& achou, QString& permitidas);
  // ==== Private state: permissions, passwords, dynamic fields (end) ====

  // ==== Private state: registers (begin) ====
  void AuditaCadastro(TDataSet& DataSet, const QString& tabela, const QStringList& chave);
  void CopiaParaExclusao(TDataSet& DataSet);
  void AuditaExclusao(TDataSet& DataSet, const QString& tabela, const QStringList& chave);
  bool bPvAbrindoRevenda = false;
  // ==== Private state: registers (end) ====

  // ==== Private state: web (begin) ====
  void CarregaMenusLiberadosWEB(int iPfMenuPai);
  void CarregaMenusForcados();
  bool ExisteControleMenu(int pMenu);
  QString SenhaSessaoWeb();
  void AbreNavegadorApp(const QString& pNavegador, const QString& pURL);
  QString sPvAplicacaoWeb;
  std::shared_ptr<TListaMenus> ListaMenusQuarnKovo;
  int iPvEmpresaAnt = -1;
  int iPvRevendaAnt = -1;
  int iPvUsuarioAnt = -1;
  std::shared_ptr<TClientDataSet> cdsPvMenuWeb;
  int iPvUsuarioMenuWeb = -1;
  // ==== Private state: web (end) ====
};

// The one instance; set by its constructor, cleared by its destructor.
extern TdmGeral* dmGeral;
