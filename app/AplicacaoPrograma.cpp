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
    if (dmGeral) {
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
