#pragma once
// Starting things outside the program: an address in the default browser, a browser window in
// application mode ("--app="), an external program with its arguments, and the wait for a program
// started here. Everything goes through one injectable service: the default one really starts the
// programs; tests install TProgramaExternoGravador (ProgramaExternoGravador.h), which records each
// call and starts nothing.
//
// Arguments always travel as a list, never as one shell command line, so no text given by a user
// or a setting is ever read by a shell.
//
// The start result follows the shell's convention the callers test: a code above 32 means the
// program was started, 32 and below is a failure code.

#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

// Start results (codes at or below 32 are failures).
inline constexpr int ResultadoInicioFalhaGeral = 0;      // nothing was started
inline constexpr int ResultadoInicioNaoEncontrado = 2;   // the program does not exist
inline constexpr int ResultadoInicioAcessoNegado = 5;    // the program is not executable
inline constexpr int ResultadoInicioSemAssociacao = 31;  // no program opens that address/file
inline constexpr int ResultadoInicioOK = 42;             // started
inline bool InicioOK(int resultado) { return resultado > 32; }

// The outcome of one start: the code above and the process identifier (0 when unknown or failed).
struct TInicioPrograma {
  int Resultado = ResultadoInicioFalhaGeral;
  qint64 Processo = 0;
  bool OK() const { return InicioOK(Resultado); }
};

// How a wait for a started program ended.
enum class TFimEspera { feTerminou, feTempoEsgotado, feDesconhecido };

class IProgramaExterno {
 public:
  virtual ~IProgramaExterno() = default;
  // Opens an address (a URL or a file) with the program the desktop associates with it.
  virtual int AbreEndereco(const QString& endereco) = 0;
  // Starts the browser program in application-window mode on the address ("--app=" + url).
  virtual TInicioPrograma IniciaNavegadorApp(const QString& navegador, const QString& url) = 0;
  // Starts a program with its arguments in the folder (empty: the current one), not waiting.
  virtual TInicioPrograma IniciaPrograma(const QString& programa, const QStringList& argumentos,
                                         const QString& pasta) = 0;
  // Waits for a program started here to end, at most msLimite milliseconds (< 0: no limit).
  virtual TFimEspera AguardaPrograma(qint64 processo, int msLimite) = 0;
  // Whether a program started here is still running.
  virtual bool ProgramaAtivo(qint64 processo) = 0;
};

// The real service.
class TProgramaExterno : public IProgramaExterno {
 public:
  int AbreEndereco(const QString& endereco) override;
  TInicioPrograma IniciaNavegadorApp(const QString& navegador, const QString& url) override;
  TInicioPrograma IniciaPrograma(const QString& programa, const QStringList& argumentos, const QString& pasta) override;
  TFimEspera AguardaPrograma(qint64 processo, int msLimite) override;
  bool ProgramaAtivo(qint64 processo) override;

  // The browser program to use for a configured name: "chrome.exe" (the name the settings carry)
  // and an empty name become the Chromium/Chrome found on the PATH; any other name is used as is.
  static QString ResolveNavegador(const QString& navegador);
};

IProgramaExterno& ProgramaExterno();
// Installs a service and returns the previous one, so a test can put it back.
std::shared_ptr<IProgramaExterno> SetProgramaExterno(std::shared_ptr<IProgramaExterno> servico);

// Short forms over the installed service.
int AbreEnderecoExterno(const QString& endereco);
TInicioPrograma IniciaNavegadorApp(const QString& navegador, const QString& url);
TInicioPrograma IniciaProgramaExterno(const QString& programa, const QStringList& argumentos,
                                      const QString& pasta = QString());
TFimEspera AguardaProgramaExterno(qint64 processo, int msLimite);

// A program started here begins with SIGTERM unblocked. The program blocks SIGTERM in its own
// threads (one watcher takes it), and a child inherits the mask of the thread that starts it: it
// would never end on a SIGTERM. Call before QProcess::start (the detached starts of
// TProgramaExterno see to it themselves).
void LiberaSinalTermoNoFilho(QProcess& Processo);
