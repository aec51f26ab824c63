/*
 * Starts programs detached from this one, hands addresses to the desktop's opener, and polls a
 * process identifier until the process ends. A start first resolves the program to an absolute
 * path or a failure code, then checks the folder, and forks only after both pass. The identifier
 * it returns is what ProgramaAtivo and AguardaPrograma take; a failed start leaves it at 0, which
 * they refuse. Detached starts run under TSinalTermoLivre, because a child inherits the signal
 * mask of the thread that forks it. The free functions at the end forward to the installed
 * service.
 */
#include "platform/ui/ProgramaExterno.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <pthread.h>

Q_LOGGING_CATEGORY(lcProgramaExterno, "quarn.ui.programaexterno")

namespace {

std::shared_ptr<IProgramaExterno>& Servico() {
  static std::shared_ptr<IProgramaExterno> servico = std::make_shared<TProgramaExterno>();
  return servico;
}

// Where the program would be taken from, or the failure code when it cannot be started.
int LocalizaPrograma(const QString& programa, QString& caminho) {
  caminho.clear();
  if (programa.trimmed().isEmpty()) return ResultadoInicioNaoEncontrado;
  // A slash makes it a path, tested as given and not searched on the PATH.
  if (programa.contains(QLatin1Char('/'))) {
    QFileInfo info(programa);
    // Directories usually carry the execute permission too, so they are ruled out before
    // isExecutable is asked.
    if (!info.exists() || info.isDir()) return ResultadoInicioNaoEncontrado;
    if (!info.isExecutable()) return ResultadoInicioAcessoNegado;
    // Made absolute here because the child may start in another folder, where a relative path
    // would point elsewhere.
    caminho = info.absoluteFilePath();
    return ResultadoInicioOK;
  }
  // The search returns executable files alone, so a file on the PATH without that permission gives
  // ResultadoInicioNaoEncontrado, not ResultadoInicioAcessoNegado.
  caminho = QStandardPaths::findExecutable(programa);
  return caminho.isEmpty() ? ResultadoInicioNaoEncontrado : ResultadoInicioOK;
}

// A process that ended but was not yet collected still answers kill(0): read its state.
bool ProcessoZumbi(qint64 processo) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(processo));
  // With no readable state the process is not taken for a zombie, and the answer of kill stands.
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray linha = stat.readAll();
  // The command name sits in parentheses and may itself hold spaces or parentheses, so the search
  // is for the last one. In "1234 (my (app)) Z" it is at index 14, and the state letter at 16.
  const int fim = linha.lastIndexOf(')');
  return fim >= 0 && fim + 2 < linha.size() && linha.at(fim + 2) == 'Z';
}

sigset_t SinalTermo() {
  sigset_t termo;
  sigemptyset(&termo);
  sigaddset(&termo, SIGTERM);
  return termo;
}

// A detached start forks from the calling thread and runs no child modifier: the thread lets
// SIGTERM through for the instant of the start, so that the child begins with it unblocked (a
// SIGTERM in that instant takes its default action).
class TSinalTermoLivre {
 public:
  TSinalTermoLivre() {
    const sigset_t termo = SinalTermo();
    // FAntes is filled only when the call succeeds; FMudou keeps the destructor from restoring a
    // mask that was never read.
    FMudou = pthread_sigmask(SIG_UNBLOCK, &termo, &FAntes) == 0;
  }
  ~TSinalTermoLivre() {
    // Puts the whole earlier mask back, so a thread that already had SIGTERM unblocked keeps it
    // so.
    if (FMudou) pthread_sigmask(SIG_SETMASK, &FAntes, nullptr);
  }
  TSinalTermoLivre(const TSinalTermoLivre&) = delete;
  TSinalTermoLivre& operator=(const TSinalTermoLivre&) = delete;

 private:
  sigset_t FAntes;
  bool FMudou = false;
};

}  // namespace

// The signal mask survives exec, so what the child unblocks holds for the program it becomes, and
// the parent's mask is not touched. A QProcess holds one modifier: this replaces one set earlier.
void LiberaSinalTermoNoFilho(QProcess& Processo) {
  // Runs in the child between fork and exec: only async-signal-safe calls.
  Processo.setChildProcessModifier([] {
    const sigset_t termo = SinalTermo();
    pthread_sigmask(SIG_UNBLOCK, &termo, nullptr);
  });
}

QString TProgramaExterno::ResolveNavegador(const QString& navegador) {
  QString nome = navegador.trimmed();
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (nome.size() >= 2 && nome.startsWith(QLatin1Char('"')) && nome.endsWith(QLatin1Char('"')))
    nome = nome.mid(1, nome.size() - 2);
  if (nome.isEmpty() || nome.compare(QLatin1String("chrome.exe"), Qt::CaseInsensitive) == 0 ||
      nome.compare(QLatin1String("chrome"), Qt::CaseInsensitive) == 0) {
    // The order is the preference: the first name found on the PATH wins.
    for (const char* candidato : {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser", "chrome"}) {
      const QString achado = QStandardPaths::findExecutable(QString::fromLatin1(candidato));
      if (!achado.isEmpty()) return achado;
    }
    // With no candidate installed a name is still returned, so the later start has something to
    // look up and to log.
    return nome.isEmpty() ? QStringLiteral("chrome.exe") : nome;
  }
  if (nome.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && !nome.contains(QLatin1Char('/'))) {
    // Drops the four characters of the suffix: "firefox.exe" is searched as "firefox". If that
    // fails, the name goes on unchanged.
    const QString achado = QStandardPaths::findExecutable(nome.left(nome.size() - 4));
    if (!achado.isEmpty()) return achado;
  }
  return nome;
}

int TProgramaExterno::AbreEndereco(const QString& endereco) {
  const QString texto = endereco.trimmed();
  if (texto.isEmpty()) return ResultadoInicioNaoEncontrado;
  const QFileInfo arquivo(texto);
  // An existing file wins over reading the text as an address; fromUserInput then supplies a
  // missing scheme, such as http for a bare host name.
  const QUrl url = arquivo.exists() ? QUrl::fromLocalFile(arquivo.absoluteFilePath()) : QUrl::fromUserInput(texto);
  if (!url.isValid()) return ResultadoInicioNaoEncontrado;
  // QDesktopServices needs a QGuiApplication, so a console program takes the other route.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    bool abriu = false;
    {
      const TSinalTermoLivre sinal;  // the desktop's opener is a detached start too
      abriu = QDesktopServices::openUrl(url);
    }
    if (abriu) return ResultadoInicioOK;
    qCWarning(lcProgramaExterno) << "no program opens" << url.scheme() << "addresses";
    return ResultadoInicioSemAssociacao;
  }
  // Without a GUI application the desktop's opener is started directly.
  const TInicioPrograma inicio = IniciaPrograma(QStringLiteral("xdg-open"), {url.toString()}, QString());
  // Every failure code of the start becomes ResultadoInicioSemAssociacao. Success means that the
  // opener was started; its own outcome is not awaited.
  return inicio.OK() ? ResultadoInicioOK : ResultadoInicioSemAssociacao;
}

TInicioPrograma TProgramaExterno::IniciaNavegadorApp(const QString& navegador, const QString& url) {
  // The option and the url form one list element, so a space in the url does not split it.
  return IniciaPrograma(ResolveNavegador(navegador), {QStringLiteral("--app=") + url}, QString());
}

TInicioPrograma TProgramaExterno::IniciaPrograma(const QString& programa, const QStringList& argumentos,
                                                 const QString& pasta) {
  TInicioPrograma inicio;
  QString caminho;
  inicio.Resultado = LocalizaPrograma(programa, caminho);
  if (!inicio.OK()) {
    qCWarning(lcProgramaExterno).noquote() << "cannot start" << programa << "code" << inicio.Resultado;
    return inicio;
  }
  // A missing folder shares the code of a missing program and is found before anything is forked.
  if (!pasta.isEmpty() && !QDir(pasta).exists()) {
    inicio.Resultado = ResultadoInicioNaoEncontrado;
    return inicio;
  }
  QProcess processo;
  processo.setProgram(caminho);
  processo.setArguments(argumentos);
  if (!pasta.isEmpty()) processo.setWorkingDirectory(pasta);
  // The child reads end of file instead of sharing this program's standard input.
  processo.setStandardInputFile(QProcess::nullDevice());
  qint64 pid = 0;
  bool iniciou = false;
  {
    // The inner block ends right after the start, which restores the mask before any further work.
    const TSinalTermoLivre sinal;
    iniciou = processo.startDetached(&pid);
  }
  if (!iniciou) {
    inicio.Resultado = ResultadoInicioFalhaGeral;
    qCWarning(lcProgramaExterno).noquote() << "start of" << caminho << "failed";
    return inicio;
  }
  inicio.Resultado = ResultadoInicioOK;
  inicio.Processo = pid;
  return inicio;
}

bool TProgramaExterno::ProgramaAtivo(qint64 processo) {
  // To kill, 0 means the caller's process group and negative values mean other groups of
  // processes, so they must not reach it.
  if (processo <= 0) return false;
  // Signal 0 delivers nothing and just tests for existence. EPERM means the process exists but may
  // not be signalled by this user.
  if (::kill(static_cast<pid_t>(processo), 0) != 0) return errno == EPERM;
  return !ProcessoZumbi(processo);
}

TFimEspera TProgramaExterno::AguardaPrograma(qint64 processo, int msLimite) {
  if (processo <= 0) return TFimEspera::feDesconhecido;
  QDeadlineTimer prazo = msLimite < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msLimite);
  // Blocks the calling thread and looks about every 20 ms. The process is tested before the
  // deadline, so one that ended just in time counts as feTerminou. A limit of 0 looks once; a
  // limit of 50 expires at the look near 60 ms.
  while (ProgramaAtivo(processo)) {
    if (prazo.hasExpired()) return TFimEspera::feTempoEsgotado;
    QThread::msleep(20);
  }
  return TFimEspera::feTerminou;
}

IProgramaExterno& ProgramaExterno() { return *Servico(); }

std::shared_ptr<IProgramaExterno> SetProgramaExterno(std::shared_ptr<IProgramaExterno> servico) {
  auto anterior = Servico();
  // Null brings back a real service, so the pointer that ProgramaExterno() dereferences is always
  // set.
  Servico() = servico ? std::move(servico) : std::make_shared<TProgramaExterno>();
  return anterior;
}

int AbreEnderecoExterno(const QString& endereco) { return ProgramaExterno().AbreEndereco(endereco); }

TInicioPrograma IniciaNavegadorApp(const QString& navegador, const QString& url) {
  return ProgramaExterno().IniciaNavegadorApp(navegador, url);
}

TInicioPrograma IniciaProgramaExterno(const QString& programa, const QStringList& argumentos, const QString& pasta) {
  return ProgramaExterno().IniciaPrograma(programa, argumentos, pasta);
}

TFimEspera AguardaProgramaExterno(qint64 processo, int msLimite) {
  return ProgramaExterno().AguardaPrograma(processo, msLimite);
}
