#pragma once
// The application object: the session and the settings of the whole program, read by every
// module through the global Aplicacao. It is filled at start from the configuration files
// ("savrel.ini" in the program's folder, "conexao.dat" in the server folder, "senhabd.dat" and
// "memoria.txt" in the update folder) and at login from the company, dealership, user and
// parameter tables; it keeps the parameter cache behind the feature checks.
//
// Every property has a read accessor of its own name and a write accessor Set + name.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/DataStore.h"
#include "core/SegredosConexao.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/IntList.h"

class TMensagemWebPergunta;
class TMensagemWebConfirmacao;

// A property that only stores and returns its field.
#define APLICACAO_PROPRIEDADE(Tipo, Nome, Inicial)       \
 public:                                                 \
  const Tipo& Nome() const { return F##Nome; }           \
  void Set##Nome(const Tipo& Valor) { F##Nome = Valor; } \
                                                         \
 private:                                                \
  Tipo F##Nome = Inicial;                                \
                                                         \
 public:

// Brand of the session as an enumeration.
enum TMarca {
  tmNone,
  tmFiat,
  tmMercedes,
  tmGM,
  tmHyundai,
  tmNissan,
  tmToyota,
  tmAudi,
  tmJeep,
  tmChrysler,
  tmVolkswagen,
  tmBYD,
  tmCHER,
  tmCH,
  tmCAOA,
  tmCHE
};

enum TTipoMarca { ttmNone, ttmMaquinas, ttmAutomoveis, ttmCaminhoes, ttmMotos, ttmTratores, ttmPostos };

// The AGCO tables whose name depends on the brand.
enum TTipoTabela { tttTabelaDIn, tttTabelaParametro, tttTabelaXML };

// The user found by e-mail for federated sign-in (Usuario -1 when none).
struct TUsuarioAutenticacaoFederada {
  int Usuario = -1;
  QString Login;
  QString Passwd;  // left empty by BuscaUsuarioAutenticacaoFederada: the sign-in needs no password
};

class TAplicacao : public TComponent {
 public:
  // Becomes the global Aplicacao when none is set. Builds the defaults, registers the
  // Portuguese texts of the components (when the program installed them), clears
  // Desenvolvimento and URLAzure, builds the brand lists and empties the parameter cache.
  explicit TAplicacao(TComponent* owner = nullptr);
  ~TAplicacao() override;

  // The routine that puts the Portuguese texts of the grids and editors in place; the program
  // installs it before creating the application object, which runs it.
  static void DefineTextosComponentes(std::function<void()> Registra);

  // ---- Configuration files ----

  // Reads "savrel.ini" of the program's folder into LocalServidor or, when it is missing, asks
  // for the folder (TfrmLocalServidor) and writes the file. False when cancelled.
  bool AbriArqIni();
  // Reads "conexao.dat" of the server folder, then "senhabd.dat" and "memoria.txt" of the
  // update folder. False when the connection file is missing.
  bool AbriArqDat();
  bool VersaoOk() { return true; }
  // Loads the federated sign-in settings (company 1) and returns True.
  bool VersaoBDValida();

  // The program's folder (where "savrel.ini" lives): the one set, else the environment's
  // QUARN_PASTA_PROGRAMA, else the folder of the running executable.
  QString PastaPrograma() const;
  void SetPastaPrograma(const QString& v) { FPastaPrograma = v; }
  QString ArquivoIni() const;
  QString ArquivoConexao() const;
  // Files of the update folder: DirAtualizacao + name, with a "/" in between unless the
  // folder already ends with "\" or "/".
  QString ArquivoAtualizacao(const QString& Nome) const;
  // "logeis.txt" in the working folder.
  QString ArquivoLogEIS() const;

  // ---- Connection and installation ----
  // "ORACLE", "INTERBASE", "DB2" or "SQLSERVER".
  const QString& BancoDados() const { return FBancoDados; }
  void SetBancoDados(const QString& v) { FBancoDados = v; }
  const QString& DataBase() const { return FDataBase; }
  void SetDataBase(const QString& v) { FDataBase = v; }
  const QString& Espelhado() const { return FEspelhado; }
  void SetEspelhado(const QString& v) { FEspelhado = v; }
  const QString& DriverBanco() const { return FDriverBanco; }
  void SetDriverBanco(const QString& v) { FDriverBanco = v; }
  // Decoded "senhabd.dat", else the installation default (TSegredosConexao::SenhaBancoPadrao).
  const QString& SenhadoBanco() const { return FSenhadoBanco; }
  void SetSenhadoBanco(const QString& v) { FSenhadoBanco = v; }
  const QString& UsuarioOracle() const { return FUsuarioOracle; }
  void SetUsuarioOracle(const QString& v) { FUsuarioOracle = v; }
  bool UsuarioPadraoFirebird() const { return FUsuarioPadraoFirebird; }
  void SetUsuarioPadraoFirebird(bool v) { FUsuarioPadraoFirebird = v; }
  const QString& VersaoBD() const { return FVersaoBD; }
  void SetVersaoBD(const QString& v) { FVersaoBD = v; }
  int VersaoSQLServer() const { return FVersaoSQLServer; }
  void SetVersaoSQLServer(int v) { FVersaoSQLServer = v; }
  double VersaoOracle() const { return FVersaoOracle; }
  void SetVersaoOracle(double v) { FVersaoOracle = v; }

  // Passwords, keys and fixed user names of the connections (defaults overridable by the
  // environment and the configuration).
  TSegredosConexao& Segredos() { return FSegredos; }
  const TSegredosConexao& Segredos() const { return FSegredos; }

  // Folder of the run files and logs (the SQL monitor's file among them): the program's
  // folder unless the configuration names another.
  QString PastaTrabalho() const;
  void SetPastaTrabalho(const QString& v) { FPastaTrabalho = v; }

  APLICACAO_PROPRIEDADE(QString, LocalServidor, {})
  APLICACAO_PROPRIEDADE(QString, Porta, {})
  APLICACAO_PROPRIEDADE(int, TempoLock, -1)
  // CNPJ roots (eight digits) of the installation's test companies ("[CNPJS_EMPRESAS_TESTE]" of
  // the connection file, separated by commas): their production dealerships load the NF-e
  // homologation addresses. Empty when the key is absent.
  APLICACAO_PROPRIEDADE(QStringList, CnpjsEmpresasTeste, {})
  APLICACAO_PROPRIEDADE(QString, Redirecionador, QStringLiteral("N"))
  APLICACAO_PROPRIEDADE(QString, DirAtualizacao, {})
  APLICACAO_PROPRIEDADE(QString, DirAtualizacaoScript, {})
  APLICACAO_PROPRIEDADE(QString, LoginPadrao, {})
  APLICACAO_PROPRIEDADE(QString, SenhaPadrao, {})
  APLICACAO_PROPRIEDADE(QString, EditorPadrao, {})
  APLICACAO_PROPRIEDADE(QString, NavegadorPadrao, {})
  APLICACAO_PROPRIEDADE(QString, ModuloDanfe, {})
  APLICACAO_PROPRIEDADE(int, Idioma, 1)
  APLICACAO_PROPRIEDADE(bool, MonitorSQLNaAbertura, false)
  APLICACAO_PROPRIEDADE(bool, AbrirMenusWebNoDesktop, false)
  APLICACAO_PROPRIEDADE(int, PctMaxMemoriaUsada, 85)
  APLICACAO_PROPRIEDADE(QString, Desenvolvimento, {})
  APLICACAO_PROPRIEDADE(QString, URLAzure, {})
  APLICACAO_PROPRIEDADE(bool, AutenticaQuarnKovo, false)
  APLICACAO_PROPRIEDADE(QString, URL_API_QUARN, {})
  APLICACAO_PROPRIEDADE(QString, URLQuarnKovo, {})
  // URL_API_QUARN when it is not empty, else the value stored.
  QString APIQuarnKovo() const { return FURL_API_QUARN.isEmpty() ? FAPIQuarnKovo : FURL_API_QUARN; }
  void SetAPIQuarnKovo(const QString& v) { FAPIQuarnKovo = v; }
  APLICACAO_PROPRIEDADE(QString, ReleaseBD, QStringLiteral("0"))
  APLICACAO_PROPRIEDADE(QString, Conexao, {})
  APLICACAO_PROPRIEDADE(QString, IP, {})

  // ---- Session: company and dealership ----
  int Empresa() const { return FEmpresa; }
  void SetEmpresa(int v) { FEmpresa = v; }
  int Revenda() const { return FRevenda; }
  void SetRevenda(int v) { FRevenda = v; }
  int Usuario() const { return FUsuario; }
  void SetUsuario(int v) { FUsuario = v; }
  // Processing (business) date: today at creation.
  TDateTime DataProcessamento() const { return FDataProcessamento; }
  void SetDataProcessamento(TDateTime v) { FDataProcessamento = v; }
  // Hours added to the database server's clock for the session dealership.
  int QtdHorasDifServidor() const { return FQtdHorasDifServidor; }
  void SetQtdHorasDifServidor(int v) { FQtdHorasDifServidor = v; }
  // The database server's date and time as last read by the processing-date check.
  TDateTime DataDB() const { return FDataDB; }
  void SetDataDB(TDateTime v) { FDataDB = v; }

  APLICACAO_PROPRIEDADE(QString, NomeEmpresa, {})
  APLICACAO_PROPRIEDADE(QString, RazaoSocial, {})
  APLICACAO_PROPRIEDADE(QString, NomeFantasia, {})
  APLICACAO_PROPRIEDADE(QString, RevendaRodape, {})
  APLICACAO_PROPRIEDADE(QString, CNPJ, {})
  APLICACAO_PROPRIEDADE(int, ClienteRevenda, 0)
  APLICACAO_PROPRIEDADE(QString, RevendaMontadora, QStringLiteral("N"))
  // Brand code; storing it recomputes SavrelVW.
  const QString& Marca() const { return FMarca; }
  void SetMarca(const QString& v);
  APLICACAO_PROPRIEDADE(QString, TipoMarca, {})
  // VW-group dealer mode; a False value becomes True when the brand is "AUDI".
  bool SavrelVW() const { return FSavrelVW; }
  void SetSavrelVW(bool v);
  APLICACAO_PROPRIEDADE(bool, MostrarAGCO, false)
  APLICACAO_PROPRIEDADE(QString, UFRevenda, {})
  APLICACAO_PROPRIEDADE(bool, Regime_Pecas_ST, false)
  APLICACAO_PROPRIEDADE(bool, Tributa_IPI_Pecas, false)
  APLICACAO_PROPRIEDADE(bool, UsaPAFECF, false)
  APLICACAO_PROPRIEDADE(bool, Homologacao, false)
  APLICACAO_PROPRIEDADE(bool, IntegraICarros, false)
  APLICACAO_PROPRIEDADE(QString, DirArquivos, {})
  APLICACAO_PROPRIEDADE(QString, DirArquivosWeb, {})
  APLICACAO_PROPRIEDADE(QString, DirArquivosWebPadrao, QStringLiteral("DocumentosWeb\\"))
  // Export folder; storing it also sets the process-wide export folder of the grids.
  const QString& DirArquivosExportacao() const { return FDirArquivosExportacao; }
  void SetDirArquivosExportacao(const QString& v);
  APLICACAO_PROPRIEDADE(QString, Extensao_agendaProc, {})
  APLICACAO_PROPRIEDADE(bool, DownloadDocCnpjRevenda, false)
  APLICACAO_PROPRIEDADE(bool, UsaNFCe, false)
  APLICACAO_PROPRIEDADE(QString, UrlNorvelClient, {})
  // The installation's request key of a SAT sale start (a GUID in its 36-character text form,
  // "[CHAVE_REQUISICAO_SAT]" of the connection file) for callers that give none; none built in.
  APLICACAO_PROPRIEDADE(QString, ChaveRequisicaoSat, {})
  APLICACAO_PROPRIEDADE(int, SistemaSAT, 0)
  APLICACAO_PROPRIEDADE(bool, Usa_FordSEIS, false)
  APLICACAO_PROPRIEDADE(TDateTime, DataEncerramento, 0)
  APLICACAO_PROPRIEDADE(bool, Bitributacao, false)
  APLICACAO_PROPRIEDADE(QString, sPbMsgSavrelWeb, {})

  // ---- Session: user ----
  APLICACAO_PROPRIEDADE(QString, LoginUsuario, {})
  // Kept in memory only; never written to a file or a log.
  APLICACAO_PROPRIEDADE(QString, sPbSenhaUsuario, {})
  APLICACAO_PROPRIEDADE(QString, NomeUsuario, {})
  APLICACAO_PROPRIEDADE(QString, StatusUsuario, {})
  APLICACAO_PROPRIEDADE(int, GrupoUsu, 0)
  APLICACAO_PROPRIEDADE(int, Gerente, 0)
  APLICACAO_PROPRIEDADE(double, Pct_Usuario, 0)
  APLICACAO_PROPRIEDADE(double, Pct_Usuario_MO, 0)
  APLICACAO_PROPRIEDADE(double, Limite_Credito_Usu, 0)
  APLICACAO_PROPRIEDADE(int, TempoMaximo, 0)
  APLICACAO_PROPRIEDADE(TDateTime, DtaUltTrocaSenha, 0)
  APLICACAO_PROPRIEDADE(bool, UsuarioSenhaExpirada, false)
  APLICACAO_PROPRIEDADE(bool, UsuarioTrocaSenha, false)
  APLICACAO_PROPRIEDADE(QString, RamalUsuario, {})
  APLICACAO_PROPRIEDADE(QString, Modalidade, {})
  APLICACAO_PROPRIEDADE(int, VendedorUsuario, 0)
  APLICACAO_PROPRIEDADE(int, DepartamentoUsuario, 0)
  APLICACAO_PROPRIEDADE(int, MecanicoUsuario, 0)
  APLICACAO_PROPRIEDADE(int, CaixaUsuarioRevenda, -1)
  APLICACAO_PROPRIEDADE(int, ImpressoraUsuarioRomaneio, -1)
  APLICACAO_PROPRIEDADE(int, UltimoMenuChamado, 0)
  APLICACAO_PROPRIEDADE(TUsuarioAutenticacaoFederada, UsuarioAutenticacaoFederada, {})

  // ---- Federated sign-in settings (company 1) ----
  APLICACAO_PROPRIEDADE(bool, UtilizaAutenticacaoFederada, false)
  APLICACAO_PROPRIEDADE(QString, Tenand_id, {})
  APLICACAO_PROPRIEDADE(QString, Application_id, {})
  APLICACAO_PROPRIEDADE(QString, scopo, {})
  APLICACAO_PROPRIEDADE(QString, Url_Callback_Desktop, {})
  APLICACAO_PROPRIEDADE(QString, Url_Callback_Web, {})

  // ---- Price policies and other parameters ----
  APLICACAO_PROPRIEDADE(double, Politica_1, 0)
  APLICACAO_PROPRIEDADE(double, Politica_2, 0)
  APLICACAO_PROPRIEDADE(double, Politica_3, 0)
  APLICACAO_PROPRIEDADE(double, Politica_4, 0)
  APLICACAO_PROPRIEDADE(QString, Des_Politica_1, {})
  APLICACAO_PROPRIEDADE(QString, Des_Politica_2, {})
  APLICACAO_PROPRIEDADE(QString, Des_Politica_3, {})
  APLICACAO_PROPRIEDADE(QString, Des_Politica_4, {})
  APLICACAO_PROPRIEDADE(int, Politica_Atual, 0)
  APLICACAO_PROPRIEDADE(bool, Usa_Politica_Preco, false)
  APLICACAO_PROPRIEDADE(QString, Politica_Unica, {})
  APLICACAO_PROPRIEDADE(bool, Usa_Preco_Pacote, false)
  APLICACAO_PROPRIEDADE(bool, Usa_Preco_Edicao, false)
  APLICACAO_PROPRIEDADE(bool, UsaPPSoJSON, false)
  APLICACAO_PROPRIEDADE(QString, NomeLogXMLPPSo, {})
  APLICACAO_PROPRIEDADE(TDateTime, DataLembrar, 0)
  APLICACAO_PROPRIEDADE(TDateTime, DataPreAgendado, 0)
  APLICACAO_PROPRIEDADE(TDateTime, DataToleranciaPre, 0)
  APLICACAO_PROPRIEDADE(TDateTime, DataToleranciaLem, 0)
  APLICACAO_PROPRIEDADE(int, ClienteOSGarantiaFabrica, 0)

  // ---- NF-e settings of the dealership (filled by the NF-e parameter loader) ----
  APLICACAO_PROPRIEDADE(int, NfeAmbiente, 0)
  APLICACAO_PROPRIEDADE(int, NfeCodigoUf, 0)
  APLICACAO_PROPRIEDADE(QString, NfeTipoUtilizacao, {})
  APLICACAO_PROPRIEDADE(QString, NfeCertificado, {})
  APLICACAO_PROPRIEDADE(QString, PathCertificado, {})
  APLICACAO_PROPRIEDADE(QString, PasswordCertificado, {})
  APLICACAO_PROPRIEDADE(QString, PathSchemaNfe, {})
  APLICACAO_PROPRIEDADE(QString, PathNfeEmitida, {})
  APLICACAO_PROPRIEDADE(QString, WsIntegracaoNfe, {})
  APLICACAO_PROPRIEDADE(QString, WsRecepcaoDpec, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioTxtContigencia, {})
  APLICACAO_PROPRIEDADE(QString, TipoContingenciaNFe, {})
  APLICACAO_PROPRIEDADE(QString, TipoContingenciaSVC, {})
  APLICACAO_PROPRIEDADE(QString, VersaoNfeOrigem, {})
  APLICACAO_PROPRIEDADE(QString, VersaoNfeSVC, {})
  APLICACAO_PROPRIEDADE(QString, SincroniaNfeOrigem, {})
  APLICACAO_PROPRIEDADE(QString, SincroniaNfeSVC, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeRecepcao, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeRetRecepcao, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeCancelamento, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeInutilizacao, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeConsultaProtocolo, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeStatusServico, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeEvento, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeCartaCorrecao, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeManifestoDest, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeDistribuicaoDFe, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeDistribuicaoCTe, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeRecepcaoSVC, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeRetRecepcaoSVC, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeCancelamentoSVC, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeInutilizacaoSVC, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeConsultaProtocoloSVC, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeStatusServicoSVC, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeEventoSVC, {})
  APLICACAO_PROPRIEDADE(QString, WsNfeCartaCorrecaoSVC, {})

  // ---- Automatic runs and scheduling ----
  APLICACAO_PROPRIEDADE(QString, ProcessoLoginAutomatico, {})
  APLICACAO_PROPRIEDADE(QString, MenuLoginAutomatico, {})
  APLICACAO_PROPRIEDADE(bool, ELoginAutomatico, false)
  APLICACAO_PROPRIEDADE(QString, AgendCamin, {})
  APLICACAO_PROPRIEDADE(QString, AgendDest, {})
  APLICACAO_PROPRIEDADE(int, ProcessoAgenda, 0)
  APLICACAO_PROPRIEDADE(bool, FecharAposExecucao, false)

  // ---- Link to the web front end ----
  APLICACAO_PROPRIEDADE(QString, MensagemWebService, {})
  APLICACAO_PROPRIEDADE(bool, AguardandoCallback, false)
  APLICACAO_PROPRIEDADE(int, PilhaCallback, 0)
  APLICACAO_PROPRIEDADE(QString, RetornoCallback, {})
  // The question posted for the web front end, and the answer it delivered (none until then).
  APLICACAO_PROPRIEDADE(std::shared_ptr<TMensagemWebPergunta>, MensagemPergunta, nullptr)
  APLICACAO_PROPRIEDADE(std::shared_ptr<TMensagemWebConfirmacao>, MensagemWebConfirmacao, nullptr)
  // Caps every wait for a web answer, in milliseconds (0: each question's own limit).
  APLICACAO_PROPRIEDADE(int, TempoMaximoRespostaWeb, 0)

 public:
  // Runs a record selection on the web front end with the parameters of a record-selection
  // component (anything with ToJson(bool)) and returns the JSON text of its result; a selection
  // nobody answered gives {"retorno": false} with nothing selected.
  template <class TParametros>
  QString ExecutaSelRegistro(TParametros* pParametrosSelRegistro) {
    return ExecutaSelRegistroJson(pParametrosSelRegistro ? pParametrosSelRegistro->ToJson(false) : QJsonObject());
  }
  QString ExecutaSelRegistroJson(const QJsonObject& dadosSelRegistro);
  // Waits (one second at a time, 30 at most) until the front end has taken RetornoCallback.
  void VerificaCallBack();
  // The application object's message dialog: caption by kind, Portuguese button captions; the
  // text is kept in MensagemWebService. Returns the modal result.
  int ExibeMensagemDlgAplicacao(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
  // The memory report in StrMensagem and PctMemoriaUsada (NomeArquivoLog gets its default).
  void AtualizaMemoriaUsada(bool compheap);

  // ---- Screen, memory and miscellaneous state ----
  APLICACAO_PROPRIEDADE(int, PosicaoForm, 30)
  APLICACAO_PROPRIEDADE(int, Codigo_do_Cliente, 0)
  APLICACAO_PROPRIEDADE(QString, StrMensagem, {})
  APLICACAO_PROPRIEDADE(QString, NomeArquivoLog, {})
  APLICACAO_PROPRIEDADE(int, PctMemoriaUsada, 0)
  APLICACAO_PROPRIEDADE(QString, Sistema, {})
  APLICACAO_PROPRIEDADE(bool, ImprimirDireto, false)
  APLICACAO_PROPRIEDADE(bool, VisualizarOrdemCompra, false)
  APLICACAO_PROPRIEDADE(bool, ConsGerencialPecas, false)
  APLICACAO_PROPRIEDADE(bool, bPbEmiteNFCeContingencia, false)
  APLICACAO_PROPRIEDADE(QString, sPbCodigoMD5, {})
  APLICACAO_PROPRIEDADE(bool, PodeAtualizarIcone, true)
  APLICACAO_PROPRIEDADE(bool, OcultoEIS, false)
  // Brand codes of the Cherry group and of Hyundai.
  TStringList& MarcaCherry() { return FMarcaCherry; }
  const TStringList& MarcaCherry() const { return FMarcaCherry; }
  TStringList& MarcaHyundai() { return FMarcaHyundai; }
  const TStringList& MarcaHyundai() const { return FMarcaHyundai; }
  // Edition flags (dealer-network parameters, logos and icons of an edition): off in this program.
  bool MostrarParametrosVW() const { return false; }
  bool MostrarParametrosHPE() const { return false; }
  bool MostrarParametrosToyota() const { return false; }
  bool MostrarParametrosGarnola() const { return false; }

  // Menu codes every user may open (sorted); the menu-permission check skips them.
  TIntList LstMenuSempreVisivel;

  // ---- Fields kept for the modules of the dealership system that share this object ----
  // Executive information.
  APLICACAO_PROPRIEDADE(QString, ArquivoEIS, {})
  APLICACAO_PROPRIEDADE(QString, SenhaEIS, {})
  APLICACAO_PROPRIEDADE(QString, AnoMesEIS, {})
  APLICACAO_PROPRIEDADE(QString, EmpresaUsuEIS, {})
  APLICACAO_PROPRIEDADE(QString, RevendaUsuEIS, {})
  APLICACAO_PROPRIEDADE(QString, ModuloEIS, {})
  APLICACAO_PROPRIEDADE(QString, ModulosEIS, {})
  APLICACAO_PROPRIEDADE(QString, VersaoEIS, QStringLiteral("7.0"))
  APLICACAO_PROPRIEDADE(QString, EmpRevAutoEIS, {})
  APLICACAO_PROPRIEDADE(bool, LogadoEIS, false)
  APLICACAO_PROPRIEDADE(bool, ModificadoEIS, false)
  APLICACAO_PROPRIEDADE(bool, AtualizacaoDiretaEIS, false)
  APLICACAO_PROPRIEDADE(bool, ConsideraMovCCustoEIS, false)
  APLICACAO_PROPRIEDADE(int, EmpresaEIS, 0)
  APLICACAO_PROPRIEDADE(int, RevendaEIS, 0)
  APLICACAO_PROPRIEDADE(int, MesEIS, 0)
  APLICACAO_PROPRIEDADE(int, AnoEIS, 0)
  // Point of sale, fiscal printer and card terminals.
  APLICACAO_PROPRIEDADE(QString, Caixa, {})
  APLICACAO_PROPRIEDADE(QString, ControlaECF_SC, {})
  APLICACAO_PROPRIEDADE(QString, BancoPadrao, {})
  APLICACAO_PROPRIEDADE(QString, Mensagem_Cupom, {})
  APLICACAO_PROPRIEDADE(QString, TextoNFiscal, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioCupomRemoto, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioRetornoTxt, {})
  APLICACAO_PROPRIEDADE(QString, SepararNotasPecasST, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioReqHiperCard, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioRespHiperCard, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioReqGP, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioRespGP, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioReqTB, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioRespTB, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioReqSW, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioRespSW, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioBKP, {})
  APLICACAO_PROPRIEDADE(QString, sPbDirCupons, {})
  APLICACAO_PROPRIEDADE(QString, sPbNroLaudoPAFECF, {})
  APLICACAO_PROPRIEDADE(QString, DiretorioXMLCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbContatoUltimoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbNroUltimoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbTipoTranUltimoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbTipoOSUltimoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbOrigemUltimoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbFatOperacaoUltimoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbTipoNFOSUltimoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbOperacaoUltimoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbGerarCupomFiscal, {})
  APLICACAO_PROPRIEDADE(QString, sPbCupomEmitidoOK, {})
  APLICACAO_PROPRIEDADE(QString, sPbNroImpressoraFiscal, {})
  APLICACAO_PROPRIEDADE(QString, sPbNroSerieImpressoraFiscal, {})
  APLICACAO_PROPRIEDADE(QString, sPbModeloImpressoraFiscal, {})
  APLICACAO_PROPRIEDADE(QString, spbNomeArqReq9Anexo10, {})
  APLICACAO_PROPRIEDADE(QString, sPbNomeArqCriptografado, {})
  APLICACAO_PROPRIEDADE(QString, sPbContatoPV, {})
  APLICACAO_PROPRIEDADE(QString, sPbNumeroOrcamentoPV, {})
  APLICACAO_PROPRIEDADE(QString, sPbNomeArquivoCupom, {})
  APLICACAO_PROPRIEDADE(QString, sPbMensagemRegEsp, {})
  APLICACAO_PROPRIEDADE(QString, spbChavePublica, {})
  APLICACAO_PROPRIEDADE(QString, sPbChavePrivada, {})
  APLICACAO_PROPRIEDADE(QString, sPbUsaPISCOFINSVeicUsados, {})
  APLICACAO_PROPRIEDADE(QString, Host, {})
  APLICACAO_PROPRIEDADE(QString, QuarnTefPasta, {})
  APLICACAO_PROPRIEDADE(QString, QuarnTefPastaReq, {})
  APLICACAO_PROPRIEDADE(QString, PastaArquivosBlocoX, {})
  APLICACAO_PROPRIEDADE(QString, PastaArquivosBlocoXEstoq, {})
  APLICACAO_PROPRIEDADE(QString, PastaArquivosBlocoXLog, {})
  APLICACAO_PROPRIEDADE(bool, bPbEhPafECF, false)
  APLICACAO_PROPRIEDADE(bool, bPbUsaTEF, false)
  APLICACAO_PROPRIEDADE(bool, bPbUsouUsaComprovanteNaoFiscalVinculado, false)
  APLICACAO_PROPRIEDADE(bool, HomologTEF, false)
  APLICACAO_PROPRIEDADE(bool, EntraFrenteCaixa, false)
  APLICACAO_PROPRIEDADE(bool, EmiteCupomConcomitante, false)
  APLICACAO_PROPRIEDADE(bool, EhEmissaoPreVendaRedZ, false)
  APLICACAO_PROPRIEDADE(bool, ehCupomConcomitante, false)
  APLICACAO_PROPRIEDADE(bool, CondFinanc, false)
  APLICACAO_PROPRIEDADE(bool, CondFatur, false)
  APLICACAO_PROPRIEDADE(bool, CondChequePre, false)
  APLICACAO_PROPRIEDADE(bool, CondCartao, false)
  APLICACAO_PROPRIEDADE(bool, Cod_Item, false)
  APLICACAO_PROPRIEDADE(bool, Chama_Bloqueto, false)
  APLICACAO_PROPRIEDADE(bool, Hiper_Card, false)
  APLICACAO_PROPRIEDADE(bool, Rede_Padrao, false)
  APLICACAO_PROPRIEDADE(bool, Tec_Ban, false)
  APLICACAO_PROPRIEDADE(bool, Usa_ECF, false)
  APLICACAO_PROPRIEDADE(bool, Emitir_2Via_Cupom, false)
  APLICACAO_PROPRIEDADE(bool, bPbInformaMotivoRenegociacao, false)
  APLICACAO_PROPRIEDADE(bool, bPbInformalOTE, false)
  APLICACAO_PROPRIEDADE(bool, bPbDedicado, false)
  APLICACAO_PROPRIEDADE(bool, bPbDedicadoSW, false)
  APLICACAO_PROPRIEDADE(bool, bPbDiscado, false)
  APLICACAO_PROPRIEDADE(bool, bPbConsultaCheque, false)
  APLICACAO_PROPRIEDADE(bool, Servico_ICMS, false)
  APLICACAO_PROPRIEDADE(bool, UsaQuarnTef, false)
  APLICACAO_PROPRIEDADE(bool, EhPreVenda, false)
  APLICACAO_PROPRIEDADE(bool, EhNFJaEmitida, false)
  APLICACAO_PROPRIEDADE(int, Impressora, 0)
  APLICACAO_PROPRIEDADE(int, PortaECF, 0)
  APLICACAO_PROPRIEDADE(int, Qtd_cupons_TEF, 0)
  APLICACAO_PROPRIEDADE(int, Tempo_Atualizacao, 0)
  APLICACAO_PROPRIEDADE(int, Tempo_Nota, 0)
  APLICACAO_PROPRIEDADE(int, Tempo_Espera_NFe, 0)
  APLICACAO_PROPRIEDADE(int, iPbCodPdv, 0)
  APLICACAO_PROPRIEDADE(int, iPbUltTEFVinc, 0)
  APLICACAO_PROPRIEDADE(int, PosicaoPorta, 0)
  APLICACAO_PROPRIEDADE(int, CodigoPDVQRQuarn, 0)
  APLICACAO_PROPRIEDADE(int, NroPreVenda, 0)
  APLICACAO_PROPRIEDADE(double, dPbUltimoVlrNaoFiscal, 0)
  // Others.
  APLICACAO_PROPRIEDADE(bool, Interesse_Obrigatorio, false)
  APLICACAO_PROPRIEDADE(bool, Interesse_Gravado, false)
  APLICACAO_PROPRIEDADE(QString, UsuarioGWM, {})
  APLICACAO_PROPRIEDADE(QString, SenhaGWM, {})
  APLICACAO_PROPRIEDADE(QString, Calcula_ICMRet_Venda_DE, {})
  APLICACAO_PROPRIEDADE(QString, UF_do_Cliente, {})
  APLICACAO_PROPRIEDADE(int, SinalizadorGM, 0)
  APLICACAO_PROPRIEDADE(int, Nr_Contato, 0)
  APLICACAO_PROPRIEDADE(int, MemoriaPrograma, 0)
  APLICACAO_PROPRIEDADE(int, ProcessID, 0)
  APLICACAO_PROPRIEDADE(int, LogMinutos, 0)
  APLICACAO_PROPRIEDADE(double, MemoriaUtilizada, 0)

  // ---- Brand ----
  TMarca Get_Marca() const;
  // (AMarca is tmNone or the session's) and (ATipoMarca is ttmNone or the session's).
  bool Get_Marca(TMarca AMarca, TTipoMarca ATipoMarca) const;
  TTipoMarca Get_TipoMarca() const;
  bool Get_TipoMarca(TTipoMarca ATipoMarca) const;
  bool IsHyundai() const;
  QString TabelaAGCO(TTipoTabela ATipoTabela) const;
  // The trimmed CNPJ without its last 6 characters (the 8-digit root of a 14-digit CNPJ).
  static QString BuscaCnpjBase(const QString& PCNPJ);
  // A hook for the server side; nothing to do in this program.
  void AtualizaAplicacaoServer() {}

  // ---- Login: default dealership, dealership data, parameters ----
  // Failures are reported only with bLcExibeMsg: to "logeis.txt" when OcultoEIS, in pMensagem
  // with pQuarnKovo, else in a dialog.
  bool BuscaRevendaPadraoUsuarioWeb(const QString& EmpresaAutomatico, const QString& RevendaAutomatico,
                                    bool bLcExibeMsg, bool pQuarnKovo, QString& pMensagem);
  bool BuscaRevendaPadraoUsuario(const QString& EmpresaAutomatico, const QString& RevendaAutomatico, bool bLcExibeMsg);
  bool BuscaDadosRevendaWeb(bool bLcExibeMsg, bool pQuarnKovo, QString& pMensagem);
  bool BuscaDadosRevenda(bool bLcExibeMsg);
  void VerificaDataEncerramento();
  // EConvertError when the user's own policy is not a number.
  void VerificaPolitica();
  void VerificaParametrosVeiculos();
  void VerificaUsaPPSoJSON();
  bool VerificaFordSEIS();
  // True when a password-change question was asked (UsuarioTrocaSenha holds the answer).
  bool VerificaTrocaSenha();
  bool BuscaUsuarioAutenticacaoFederada(const QString& email);

  // The database server's current date and time. With FusoHorario the dealership's hour
  // difference is added; without DataBanco the date part is the processing date's, the time of
  // day the server's. Raises EDatabaseError when the clock cannot be read.
  TDateTime DataHora(bool DataBanco, bool FusoHorario);
  // The database server's date (no time part).
  TDateTime DataAtualBanco();

  // Asks the web front end to show the form of a module and waits for the answer (90 s at most,
  // the window kept alive). Without an answer (the desktop program has no front end attached)
  // the result is mrNone (0).
  int SolicitaFormularioWeb(TComponent& DataModule);

  // ---- Parameter cache and feature checks ----
  // Answers are kept 15 minutes per project (entry AProcName) or per parameter flag; the keys
  // carry neither company nor dealership. Database errors reach the caller unless stated.
  bool ProjetoAtivo_GerProjeto(const QString& AProjeto, const QString& AProcName, bool AConsideraTodasMarcas,
                               bool ALiberado, const QString& ATipo, bool ForcaValidacao);
  bool ProjetoAtivo_GerProjetos(const QString& AProjeto);
  // Also sets NomeLogXMLPPSo ("ILS_PPSVW_XML_RWIL" for an active "P537").
  bool ProjetoAtivo_StatusGerProjetos(const QString& AProjeto);
  // Empties the whole cache.
  static void RelerParametros_GERProjeto();
  // The store of an entry, or none (for inspection).
  static std::shared_ptr<IDataStore> ParametroEmCache(const QString& Grupo, const QString& Entrada);

  bool ParOfi_UtilizaGarRecall();
  bool UtilizaAgendaOnline();
  bool UtilizaGarantiaRemessaPertencenteTerceiro();  // any error gives False
  bool UtilizaGrupoEconomico();
  bool UtilizaLeadsNok();  // any error gives False
  bool UtilizaServiceBoxPSA();
  bool UtilizaReagendamentoRenault();
  // Read once for the lifetime of the object.
  bool NaoUsaContabilidade();

  // VW periodic-revision series.
  bool VeiculoValidaRevisaoSerieVW(const QString& pChassi);
  bool PeriodoValidoRevisaoSerieVW(const QString& pChassi, int pPeriodo, TDateTime pdtSolicitacao);
  QString RetornaMsgPeriodoInvalidoRevisaoSerieVW(const QString& pChassi, int pPeriodo);
  int RetornaFaixaSolicitacaoRevisaoVW(int pContato, int pSolicitacao);
  // Creates DirArquivosWeb, its "DocumentosWeb" folder and the company.dealership folder inside,
  // and returns the part relative to DirArquivosWeb ("DocumentosWeb/1.2/").
  QString VerificaDiretorioWeb();

 private:
  void AplicaLinhaConexao(const QString& Linha);
  void LeArquivosAtualizacao();
  // Start-up messages: "logeis.txt" when hidden, else an error dialog.
  void ReportaInicio(const QString& Mensagem);
  // Login messages by the reporting rule.
  void Reporta(const QString& Mensagem, bool bLcExibeMsg, bool pQuarnKovo, QString& pMensagem, TMsgDlgType Tipo);
  TDateTime LeRelogioServidor();
  bool VerificaMesProcessamento(TDateTime DataServidor) const;
  bool FlagParametroCacheado(const QString& Entrada, const QString& Comando);
  bool RegraProjeto(const QString& AProjeto, bool AConsideraTodasMarcas, bool ALiberado, const QString& ATipo,
                    bool ForcaValidacao);
  TDateTime DataVendaChassi(const QString& pChassi);

  QString FBancoDados;
  QString FDataBase;
  QString FEspelhado;
  QString FDriverBanco;
  QString FSenhadoBanco;
  QString FUsuarioOracle = QStringLiteral("Qel");
  bool FUsuarioPadraoFirebird = false;
  QString FVersaoBD;
  int FVersaoSQLServer = 0;
  double FVersaoOracle = 12;
  TSegredosConexao FSegredos = TSegredosConexao::DoAmbiente();
  QString FPastaTrabalho;
  QString FPastaPrograma;
  QString FAPIQuarnKovo;

  int FEmpresa = 0;
  int FRevenda = 0;
  int FUsuario = 0;
  TDateTime FDataProcessamento = 0;
  int FQtdHorasDifServidor = 0;
  TDateTime FDataDB = 0;
  QString FMarca;
  bool FSavrelVW = false;
  QString FDirArquivosExportacao;
  TStringList FMarcaCherry;
  TStringList FMarcaHyundai;
  bool FNaoUsaContabilidadeLido = false;
  bool FNaoUsaContabilidade = false;
};

#undef APLICACAO_PROPRIEDADE

// The one application object.
extern TAplicacao* Aplicacao;
