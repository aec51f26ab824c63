#include "app/AplicacaoPrograma.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>
#include <QWidget>

#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

Q_LOGGING_CATEGORY(lcPrograma, "quarn.shell.programa")

namespace {

// The form or module the event was for: the name of the receiver's window, else its own.
QString NomeOrigem(const QObject* Receptor) {
  if (!Receptor) return QString();
  if (const auto* w = qobject_cast<const QWidget*>(Receptor)) {
    const QWidget* janela = w->window();
    if (janela && !janela->objectName().isEmpty()) return janela->objectName();
  }
  if (!Receptor->objectName().isEmpty()) return Receptor->objectName();
  return QString::fromLatin1(Receptor->metaObject()->className());
}

// The SIGTERM pipe: the handler writes one byte, the watcher thread reads it.
int gPipeSinal[2] = {-1, -1};
std::atomic<bool> gSinalRecebido{false};
std::atomic<int> gCodigoSinal{143};

bool& SinalIniciado() {
  static bool iniciado = false;
  return iniciado;
}

void AoReceberSIGTERM(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = write(gPipeSinal[1], &b, 1);
}

bool& Reportando() {
  static bool r = false;
  return r;
}

}  // namespace

TAplicacaoPrograma::TAplicacaoPrograma(int& argc, char** argv) : QApplication(argc, argv) {}

bool TAplicacaoPrograma::notify(QObject* Receptor, QEvent* Evento) {
  try {
    return QApplication::notify(Receptor, Evento);
  } catch (const EAbort&) {
    // The silent abort: the handler stops, nobody is told.
  } catch (const std::exception& e) {
    TrataExcecao(QString::fromUtf8(e.what()), Receptor);
  } catch (...) {
    TrataExcecao(QStringLiteral("Erro não identificado."), Receptor);
  }
  return false;
}

void TAplicacaoPrograma::TrataExcecao(const QString& Texto, const QObject* Receptor) {
  const QString origem = NomeOrigem(Receptor);
  qCCritical(lcPrograma).noquote() << "exception at the event loop in" << origem << ":" << Texto;
  // A report that itself raises while it is being shown is only logged.
  if (Reportando()) return;
  Reportando() = true;
  try {
    bool mostrado = false;
    // An unattended run has nobody to close the error form: the message box (logged then) only.
    const bool semUsuario = Aplicacao && !Aplicacao->ProcessoLoginAutomatico().isEmpty();
    if (dmGeral && !semUsuario) {
      try {
        const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
        const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
        const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
        const TDateTime quando = Aplicacao ? Aplicacao->DataHora(false, true) : Now();
        dmGeral->MensagemErro(origem, Texto, QString(), Texto, usuario, empresa, revenda, quando);
        mostrado = true;
      } catch (const std::exception& e) {
        qCCritical(lcPrograma).noquote() << "the error form could not record the error:" << QString::fromUtf8(e.what());
      }
    }
    if (!mostrado) MessageDlg(Texto, mtError, mbOKOnly);
  } catch (const std::exception& e) {
    qCCritical(lcPrograma).noquote() << "the error could not be shown:" << QString::fromUtf8(e.what());
  } catch (...) {
    qCCritical(lcPrograma) << "the error could not be shown";
  }
  Reportando() = false;
}

bool TAplicacaoPrograma::CarregaTraducoes() {
  const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
  QLocale::setDefault(ptBR);
  // Installed once per process.
  static bool carregou = false;
  if (carregou) return true;
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* arquivo : {"qtbase", "qt"}) {
    auto* t = new QTranslator(QCoreApplication::instance());
    if (t->load(ptBR, QString::fromLatin1(arquivo), QStringLiteral("_"), pasta) &&
        QCoreApplication::installTranslator(t)) {
      if (QLatin1String(arquivo) == QLatin1String("qtbase")) carregou = true;
    } else {
      delete t;
    }
  }
  if (!carregou) qCWarning(lcPrograma).noquote() << "Qt's Portuguese translations not found in" << pasta;
  return carregou;
}

void TAplicacaoPrograma::InstalaEncerramentoPorSinal(int Codigo, std::function<void(const QString&)> Registra) {
  gCodigoSinal = Codigo;
  if (!SinalIniciado()) {
    if (pipe2(gPipeSinal, O_CLOEXEC) != 0) {
      qCWarning(lcPrograma) << "SIGTERM: no pipe, the default action stays";
      return;
    }
    SinalIniciado() = true;
    std::thread([Registra = std::move(Registra)] {
      char b = 0;
      while (read(gPipeSinal[0], &b, 1) != 1) {
      }
      gSinalRecebido = true;
      const QString linha = QStringLiteral("Programa encerrado pelo sinal SIGTERM.");
      qCWarning(lcPrograma).noquote() << linha;
      try {
        if (Registra) Registra(linha);
      } catch (...) {
      }
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(gCodigoSinal); }, Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::seconds(5));
      std::_Exit(gCodigoSinal);
    }).detach();
  }
  ReinstalaEncerramentoPorSinal();
}

void TAplicacaoPrograma::ReinstalaEncerramentoPorSinal() {
  if (!SinalIniciado()) return;
  struct sigaction sa {};
  sa.sa_handler = AoReceberSIGTERM;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
}

bool TAplicacaoPrograma::EncerramentoPedido() { return gSinalRecebido; }
