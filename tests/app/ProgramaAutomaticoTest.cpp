// The program itself started unattended (/PRO=, as a schedule starts it), as a process of its
// own: it never waits on a box, ends with its exit code and its message in the unattended log,
// and ends within seconds on SIGTERM: through its own close, or, while it waits on a database
// server that never answers, by the forced end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "app/frmMenu.h"
#include "db/DbCreate.h"

namespace {

class ProgramaAutomatico : public ::testing::Test {
 protected:
  void SetUp() override {
    programa = QCoreApplication::applicationDirPath() + QStringLiteral("/QuarnKovoSavrel");
    if (!QFileInfo::exists(programa)) GTEST_SKIP() << "QuarnKovoSavrel not built";
    ASSERT_TRUE(pasta.isValid());
  }
  void TearDown() override {
    if (processo && processo->state() != QProcess::NotRunning) {
      processo->kill();
      processo->waitForFinished(5000);
    }
  }

  void Escreve(const QString& nome, const QString& texto) {
    QFile f(pasta.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
  }
  // The run folder with its configuration: the database on the server at 127.0.0.1 and Porta.
  void Configura(int Porta) {
    Escreve(QStringLiteral("savrel.ini"), pasta.path() + QLatin1Char('\n'));
    Escreve(QStringLiteral("conexao.dat"), QStringLiteral("[BANCODADOS]=INTERBASE\n[DATABASE]=127.0.0.1/%1:%2\n"
                                                          "[DIRATUALIZACAO]=%3/atualiza/\n")
                                               .arg(Porta)
                                               .arg(pasta.filePath(QStringLiteral("nao-existe.fdb")), pasta.path()));
  }
  // A start of the program with these parameters; without them, a scheduled start of menu 1,
  // counter 1, with its user and password.
  void Inicia(const QStringList& Parametros) {
    processo = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUARN_PASTA_PROGRAMA"), pasta.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    processo->setProcessEnvironment(env);
    processo->setWorkingDirectory(pasta.path());
    processo->setProcessChannelMode(QProcess::MergedChannels);
    processo->start(programa, Parametros);
    ASSERT_TRUE(processo->waitForStarted(10000));
  }
  void Inicia() {
    Inicia({QStringLiteral("/PRO=1"), QStringLiteral("/USU=ADMIN"), QStringLiteral("/SEN=demo"),
            QStringLiteral("/MEN=1")});
  }
  QString LogAutomatico() {
    QFile f(pasta.filePath(QStringLiteral("logsavrel.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
  // A port of this computer where nothing listens.
  static int PortaFechada() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 1;
    return s.serverPort();
  }

  QString programa;
  QTemporaryDir pasta;
  std::unique_ptr<QProcess> processo;
};

// The connection error of an unattended start goes to the unattended log and the program ends
// with the connection's exit code (a box would wait for ever: nobody is there to close it).
TEST_F(ProgramaAutomatico, ConnectionErrorIsLoggedAndTheProgramEnds) {
  Configura(PortaFechada());
  Inicia();
  const bool terminou = processo->waitForFinished(90000);
  ASSERT_TRUE(terminou) << "the unattended start is waiting: " << processo->readAll().toStdString();
  EXPECT_EQ(processo->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(processo->exitCode(), csConexao);
  EXPECT_TRUE(LogAutomatico().contains(QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados.")))
      << LogAutomatico().toStdString();
}

// SIGTERM ends an unattended start that waits on a database server that never answers, within
// seconds, with its exit code and its line in the unattended log.
TEST_F(ProgramaAutomatico, SigtermEndsAStartWaitingOnTheServer) {
  QTcpServer mudo;  // takes the connection and never answers
  ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
  Configura(mudo.serverPort());
  Inicia();
  ASSERT_TRUE(mudo.waitForNewConnection(60000)) << processo->readAll().toStdString();
  std::unique_ptr<QTcpSocket> ligacao(mudo.nextPendingConnection());
  // The program has sent its request and waits for the answer.
  ASSERT_TRUE(ligacao->waitForReadyRead(30000));
  EXPECT_EQ(processo->state(), QProcess::Running);
  QElapsedTimer t;
  t.start();
  processo->terminate();  // SIGTERM
  const bool terminou = processo->waitForFinished(30000);
  ASSERT_TRUE(terminou) << "SIGTERM did not end the program";
  EXPECT_LT(t.elapsed(), 15000);
  EXPECT_EQ(processo->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(processo->exitCode(), csSinal);
  // Held in the database call, the program could not close itself: the forced end says so.
  const QString log = LogAutomatico();
  EXPECT_TRUE(log.contains(QString::fromUtf8("Sinal SIGTERM recebido: o programa será encerrado.")))
      << log.toStdString();
  EXPECT_TRUE(
      log.contains(QString::fromUtf8("Programa não se encerrou em 5 segundos após o sinal SIGTERM: encerrado "
                                     "à força.")))
      << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Programa encerrado pelo sinal SIGTERM."))) << log.toStdString();
}

// SIGTERM at the login dialog and in the main window of a start on the demo database: the program
// ends through its own close (its event loops end, the window's modules and the connection are
// closed, what is open rolled back) and logs that end; the forced end is never needed.
TEST_F(ProgramaAutomatico, SigtermEndsTheProgramThroughItsOwnClose) {
  TDbCreateOptions o;
  o.Target = pasta.filePath(QStringLiteral("demo.fdb"));
  o.ExtraDirs << TDbCreate::DefaultDemoDir();
  o.ForcedWrites = false;
  QString erro;
  ASSERT_TRUE(TDbCreate::Create(o, &erro)) << erro.toStdString();
  Escreve(QStringLiteral("savrel.ini"), pasta.path() + QLatin1Char('\n'));
  Escreve(QStringLiteral("conexao.dat"),
          QStringLiteral("[BANCODADOS]=INTERBASE\n[DATABASE]=%1\n[DIRATUALIZACAO]=%2/\n").arg(o.Target, pasta.path()));
  struct Caso {
    const char* onde;
    QStringList parametros;
  };
  const Caso casos[] = {{"login", {}}, {"main window", {QStringLiteral("/USU=ADMIN"), QStringLiteral("/SEN=demo")}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.onde);
    QFile::remove(pasta.filePath(QStringLiteral("logsavrel.txt")));
    Inicia(c.parametros);
    // Until its first window shows (the offscreen platform says so), or a minute at most: the
    // close holds wherever the signal finds the start.
    QByteArray saida;
    QElapsedTimer espera;
    espera.start();
    while (!saida.contains("propagateSizeHints") && espera.elapsed() < 60000 && processo->state() == QProcess::Running)
      if (processo->waitForReadyRead(1000)) saida += processo->readAll();
    ASSERT_EQ(processo->state(), QProcess::Running) << saida.toStdString();
    processo->terminate();  // SIGTERM
    ASSERT_TRUE(processo->waitForFinished(30000)) << "SIGTERM did not end the program";
    EXPECT_EQ(processo->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processo->exitCode(), csSinal);
    // The signal's arrival, then the end the close itself logs once it is done.
    const QString log = LogAutomatico();
    const qsizetype chegada = log.indexOf(QString::fromUtf8("Sinal SIGTERM recebido: o programa será encerrado."));
    EXPECT_GE(chegada, 0) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("Programa encerrado pelo sinal SIGTERM."), chegada), chegada)
        << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromUtf8("encerrado à força"))) << log.toStdString();
  }
}

}  // namespace
