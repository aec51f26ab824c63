#include "app/AplicacaoPrograma.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QStyle>
#include <QTranslator>
#include <QTreeView>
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

std::atomic<bool> gSinalRecebido{false};
std::atomic<int> gCodigoSinal{143};

bool& SinalIniciado() {
  static bool iniciado = false;
  return iniciado;
}

bool& Reportando() {
  static bool r = false;
  return r;
}

// Qt 6 asks for the file type texts of its file dialogs ("Folder", "File", "%1 File", "Drive")
// under the file icon provider's name, while Qt's Portuguese translations hold them under the file
// dialog's: they are read there.
class TTraducaoTiposArquivo : public QTranslator {
 public:
  TTraducaoTiposArquivo(const QTranslator* TraducaoQt, QObject* Pai) : QTranslator(Pai), FQt(TraducaoQt) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* Contexto, const char* Texto, const char* Desambiguacao, int n) const override {
    if (qstrcmp(Contexto, "QAbstractFileIconProvider") != 0) return QString();
    return FQt->translate("QFileDialog", Texto, Desambiguacao, n);
  }

 private:
  const QTranslator* FQt;
};

// The file dialog's modification dates in the program's locale (Qt writes them in the operating
// system's, English on a machine set up in English).
class TDatasArquivoNoLocal : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  static constexpr int ColunaData = 3;
  QVariant data(const QModelIndex& Indice, int Papel) const override {
    if (Papel == Qt::DisplayRole && Indice.column() == ColunaData)
      if (const auto* arquivos = qobject_cast<const QFileSystemModel*>(sourceModel()))
        return QLocale().toString(arquivos->lastModified(mapToSource(Indice)), QLocale::ShortFormat);
    return QIdentityProxyModel::data(Indice, Papel);
  }
};

// Gives each file dialog of the program, as it is shown, the dates of the program's locale, in a
// column wide enough for them.
class TDialogosArquivoNoLocal : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Objeto, QEvent* Evento) override {
    if (Evento->type() != QEvent::Show) return false;
    auto* dialogo = qobject_cast<QFileDialog*>(Objeto);
    if (!dialogo || dialogo->proxyModel()) return false;
    dialogo->setProxyModel(new TDatasArquivoNoLocal(dialogo));
    if (auto* detalhes = dialogo->findChild<QTreeView*>(QStringLiteral("treeView"))) {
      const QString exemplo = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
      const int largura = detalhes->fontMetrics().horizontalAdvance(exemplo) +
                          4 * detalhes->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, detalhes);
      QHeaderView* cabecalho = detalhes->header();
      if (cabecalho->count() > TDatasArquivoNoLocal::ColunaData &&
          cabecalho->sectionSize(TDatasArquivoNoLocal::ColunaData) < largura)
        cabecalho->resizeSection(TDatasArquivoNoLocal::ColunaData, largura);
    }
    return false;
  }
};

// The program's emblem, drawn at one size: a per cent sign on a rounded square.
QPixmap DesenhoIcone(int Lado) {
  QPixmap p(Lado, Lado);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const qreal l = Lado;
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0x1f, 0x5f, 0x8b));
  g.drawRoundedRect(QRectF(0.5, 0.5, l - 1, l - 1), l * 0.2, l * 0.2);
  QPen traco(Qt::white, qMax(1.5, l * 0.1), Qt::SolidLine, Qt::RoundCap);
  g.setPen(traco);
  g.setBrush(Qt::NoBrush);
  const qreal r = l * 0.12;
  g.drawEllipse(QPointF(l * 0.32, l * 0.32), r, r);
  g.drawEllipse(QPointF(l * 0.68, l * 0.68), r, r);
  g.drawLine(QPointF(l * 0.74, l * 0.22), QPointF(l * 0.26, l * 0.78));
  return p;
}

}  // namespace

TAplicacaoPrograma::TAplicacaoPrograma(int& argc, char** argv) : QApplication(argc, argv) {
  setWindowIcon(IconePrograma());
}

QIcon TAplicacaoPrograma::IconePrograma() {
  if (QFile::exists(QStringLiteral(":/Icon_1"))) return QIcon(QStringLiteral(":/Icon_1"));
  QIcon icone;
  for (int lado : {16, 22, 24, 32, 48, 64, 128}) icone.addPixmap(DesenhoIcone(lado));
  return icone;
}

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
  static const bool datas = [] {
    QCoreApplication::instance()->installEventFilter(new TDialogosArquivoNoLocal(QCoreApplication::instance()));
    return true;
  }();
  Q_UNUSED(datas);
  static bool carregou = false;
  if (carregou) return true;
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* arquivo : {"qtbase", "qt"}) {
    auto* t = new QTranslator(QCoreApplication::instance());
    if (t->load(ptBR, QString::fromLatin1(arquivo), QStringLiteral("_"), pasta) &&
        QCoreApplication::installTranslator(t)) {
      if (QLatin1String(arquivo) == QLatin1String("qtbase")) {
        carregou = true;
        QCoreApplication::installTranslator(new TTraducaoTiposArquivo(t, t));
      }
    } else {
      delete t;
    }
  }
  if (!carregou) qCWarning(lcPrograma).noquote() << "Qt's Portuguese translations not found in" << pasta;
  return carregou;
}

void TAplicacaoPrograma::InstalaEncerramentoPorSinal(int Codigo, std::function<void(const QString&)> Registra) {
  gCodigoSinal = Codigo;
  if (SinalIniciado()) return;
  // SIGTERM is blocked in this thread and in every thread started after it (the database
  // engine's among them): it never interrupts a wait of theirs, and no handler of the database
  // client takes it; the watcher below alone takes it, with sigwait.
  sigset_t termo;
  sigemptyset(&termo);
  sigaddset(&termo, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &termo, nullptr) != 0) {
    qCWarning(lcPrograma) << "SIGTERM: not blocked, the default action stays";
    return;
  }
  SinalIniciado() = true;
  std::thread([termo, Registra = std::move(Registra)] {
    int sinal = 0;
    while (sigwait(&termo, &sinal) != 0) {
    }
    gSinalRecebido = true;
    const QString linha = QStringLiteral("Sinal SIGTERM recebido: o programa será encerrado.");
    qCWarning(lcPrograma).noquote() << linha;
    try {
      if (Registra) Registra(linha);
    } catch (...) {
    }
    // Every event loop is asked to end: the program closes as after its last window (the
    // connection's close rolls back what is open, the files are closed).
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [] { QCoreApplication::exit(gCodigoSinal); }, Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // Still here: the main thread is held (a database call that does not return, or a start
    // that has not reached its event loop). The database undoes what the process left open.
    const QString forcado =
        QStringLiteral("Programa não se encerrou em 5 segundos após o sinal SIGTERM: encerrado à força.");
    qCWarning(lcPrograma).noquote() << forcado;
    try {
      if (Registra) Registra(forcado);
    } catch (...) {
    }
    std::_Exit(gCodigoSinal);
  }).detach();
}

QString TAplicacaoPrograma::LinhaEncerramentoPorSinal() {
  return QStringLiteral("Programa encerrado pelo sinal SIGTERM.");
}

bool TAplicacaoPrograma::EncerramentoPedido() { return gSinalRecebido; }
