#pragma once
// The program's main window: the MDI parent that builds the run-time context at creation
// (connection module, application object, configuration, connection, client modules in their
// fixed order), logs the user in when it first shows, keeps the session's environment in its
// status bar and hosts the work form. Its fixed menu actions are reached by tag (command line and
// scheduled runs); each use is logged in ger_log_acesso_menu.
//
// Start-up never leaves a half-open window: FormCreate and FormShow answer False when the
// program must end (the message has been shown), and CodigoSaida() tells the entry point where.

#include <QMainWindow>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/ServicosLogin.h"
#include "util/IntList.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QTimer;
class TAplicacao;
class TSQLQuery;
class TdmConexao;
class TDefaultTela;
class TdmGeralBD;
class TfrmLogin;
class TDialogosAgendadosScope;
class TRespondeDialogoScope;

// How the program ended (the entry point's exit code).
enum TCodigoSaida {
  csNormal = 0,
  csConfiguracao = 1,  // a configuration file could not be read
  csConexao = 2,       // the database connection failed
  csModulo = 3,        // a module refused its service library
  csConexaoOK = 4,     // the connection check failed
  csAtualizacao = 5,   // the updater was started to replace the program
  csLogin = 6,         // the login was cancelled or refused
  // A scheduled start (/PRO= with /MEN=) that did not run its schedule to its end:
  csAgendamento = 7,       // no schedule of that menu and counter, or it could not be restored
  csExecucaoRecusada = 8,  // its run was refused before it began (another run going, a check)
  csNadaAFazer = 9,        // its run had nothing to do (nothing selected, already switched, no credit)
  csExecucaoFalhou = 10,   // its run failed (what it had begun was rolled back)
  csSemMenu = 11,          // /PRO= without /MEN=: nothing was given to run
  csSinal = 143,       // ended by SIGTERM (128 + 15, as a shell reports a process the signal ended)
};

class TfrmMenu : public QMainWindow {
 public:
  explicit TfrmMenu(QWidget* parent = nullptr);
  ~TfrmMenu() override;  // FormDestroy

  // Runs on the application object right after it is created (tests point it at their
  // folders and database; the program leaves it empty).
  static std::function<void(TAplicacao&)>& PreparaAplicacao();

  // ---- Start-up ----
  // The creation handler; False when the program must end.
  bool FormCreate();
  // The show handler (switches, login, work form, command-line run); False when the program
  // must end. Shows the window maximized when the login succeeded.
  bool FormShow();
  bool EfetuaLogin(const QString& Usuario, const QString& Senha, const QString& Empresa, const QString& Revenda);
  void CriaDMGeral();
  TCodigoSaida CodigoSaida() const { return FCodigoSaida; }
  // True once the window was closed by the program (scheduled run, action 19000, failed re-login).
  bool Encerrado() const { return FEncerrado; }
  // The program's arguments (without the program); by default the process's own.
  void SetParametros(const QStringList& p) { FParametros = p; }
  const QStringList& Parametros() const { return FParametros; }
  // The modules created by FormCreate, in their order.
  const QStringList& ModulosCriados() const { return FModulosCriados; }

  // ---- Fixed actions, MDI, update, schedule ----
  void mniItemFixoClick(QAction* Sender);
  void ExecutaMenuPorTag(int Tag);
  void mniItemVariavelClick(QAction* Sender);
  bool JaExiste(QWidget* PForm) const;
  // The exit code of a scheduled start whose form kept this situation of its run.
  static TCodigoSaida CodigoDaSituacao(const QVariant& Situacao);
  void FechaFormsMDI();
  void ExibeCorreio();
  // The mailbox window when it is open.
  QWidget* Correio() const { return FCorreio; }

  // ---- Data-driven menu (GER_MENU) ----
  // Places the rows under Item (nullptr: the menu bar, rows without a parent) that the session
  // user may see, once each; a row with children becomes a menu whose rest loads when it opens.
  void CarregaItensMenu(QMenu* Item);
  // Adds the first child row of Item; false when it has none.
  bool CarregaPrimeiroFilho(QMenu* Item);
  void MenuPrincipalHighlighted(QMenu* Item);
  // Status panel 2: the menu number of a "MenuOpcao:" hint, else empty.
  void DisplayHint(const QString& Hint);
  // Empties the bar and loads it again for the session (after each login).
  void RecarregaMenuPrincipal();
  // Data-aware controls owned by Compo become read-only (editors) or disabled (lists, dates,
  // navigators, speed buttons but "btnFechar") when Habilita is false, and back when true.
  static void HabilitaDesabilitaCampos(QWidget* Compo, bool Habilita);
  void Abretelaprograma1Click();
  bool VerificaAtualizacao();
  void ExecutaAgenda(const QString& Menu);
  void MonitordeSQLmonitortxt1Click();
  void TrocaAmbiente();
  // The background bitmap for a screen of that width ("/Fundo800.bmp", "/Fundo1024.bmp" or
  // "/Fundo1280.bmp" after the program's folder).
  static QString ArquivoFundo(const QString& PastaPrograma, int LarguraTela);
  // The checksum file that must stand beside an update copy ("<copy>.sha256").
  static QString ArquivoVerificacao(const QString& Copia);
  // Whether the copy's SHA-256 equals the first word of its checksum file.
  static bool CopiaVerificada(const QString& Copia);

  // ---- Status bar ----
  void AtualizaBarra();
  // Panel 3 (and panel 0 unless the SQL monitor holds it) from the session as it is now: the work
  // form's runs and swaps move the session to the dealership they are for.
  void MostraSessao();
  QString Painel(int i) const;
  void SetPainel(int i, const QString& Texto);

  // ---- Work form ----
  // Shows the work form when it is an MDI child, else creates it.
  void AbreForm1();
  // "Lado a Lado": the children side by side within the area (the main window keeps its size).
  void LadoALado();
  // "Cascata": the children staggered from the area's corner, each reaching to the far corner and
  // never below its minimum size (the main window keeps its size).
  void Cascata();
  QWidget* Form1() const { return FForm1; }
  // The work form's company and dealership fields take these codes (it stays open as it is).
  void PoeAmbienteNoForm1(int Empresa, int Revenda);

  TfrmLogin* frmLogin() const { return FfrmLogin.get(); }
  // The saved screen values the forms store and restore through the main window.
  TDefaultTela* DefaultTela() const { return FDefaultTela.get(); }
  TServicosLogin& Servicos() { return FServicos; }

  // ---- Components ----
  QMdiArea* mdiArea;
  QStatusBar* barAmbiente;
  QLabel* Panels[5];
  QMenu* popMenu;
  QAction* MonitordeSQLmonitortxt1;
  QAction* Abretelaprograma1;
  QTimer* tmrIntervaloMsg;
  QTimer* tmrMonitorando;

  // ---- Fields ----
  QString sPvVersao;
  TIntList lstMenus;
  TIntList lstPossuiTodosFilhos;
  QString ProcessoLoginAutomatico;
  int iPbUltimoTagMenu = 0;
  QString Config;

 protected:
  void closeEvent(QCloseEvent* e) override;  // FormClose
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  // A status tip (a highlighted menu item's "MenuOpcao:" hint) goes to panel 2 through
  // DisplayHint; the bar's panels are never replaced by a message.
  bool event(QEvent* e) override;

 private:
  bool Encerra(TCodigoSaida Codigo);
  void CriaModulos();
  void LigaServicos();
  void PintaFundo();
  void FechaJanela();
  std::unique_ptr<TSQLQuery> LeItensMenu(int Pai, bool ComSeparadores);
  QAction* CriaItemMenu(QWidget* Destino, TSQLQuery& Linha);
  QWidget* FCorreio = nullptr;

  std::unique_ptr<TdmConexao> FConexao;
  std::unique_ptr<TAplicacao> FAplicacao;
  std::unique_ptr<TfrmLogin> FfrmLogin;
  std::unique_ptr<TDefaultTela> FDefaultTela;
  TdmGeralBD* FdmGeralBD = nullptr;
  // The client modules, freed in reverse order of creation.
  std::vector<std::function<void()>> FLiberaModulos;
  QStringList FModulosCriados;
  QStringList FParametros;
  TServicosLogin FServicos;
  QWidget* FForm1 = nullptr;
  TCodigoSaida FCodigoSaida = csNormal;
  bool FEncerrado = false;
  bool FFechando = false;
  // An unattended start (/PRO=): its boxes go to the unattended log and its windows that would
  // wait for a user are refused, from the first step of the start to the end of the program.
  std::unique_ptr<TDialogosAgendadosScope> FDialogosSemUsuario;
  std::unique_ptr<TRespondeDialogoScope> FModaisSemUsuario;
};

// The one main window (set by its constructor).
extern TfrmMenu* frmMenu;
