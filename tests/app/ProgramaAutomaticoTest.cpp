// The program itself started unattended (/PRO=, as a schedule starts it), as a process of its
// own: it never waits on a box, ends with its exit code and its message in the unattended log,
// and ends within seconds on SIGTERM, even while it waits on the database server.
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
  // A scheduled start of menu 1, counter 1, with its user and password.
  void Inicia() {
    processo = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUARN_PASTA_PROGRAMA"), pasta.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    processo->setProcessEnvironment(env);
    processo->setWorkingDirectory(pasta.path());
    processo->setProcessChannelMode(QProcess::MergedChannels);
    processo->start(programa, {QStringLiteral("/PRO=1"), QStringLiteral("/USU=ADMIN"), QStringLiteral("/SEN=demo"),
                               QStringLiteral("/MEN=1")});
    ASSERT_TRUE(processo->waitForStarted(10000));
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
  EXPECT_TRUE(LogAutomatico().contains(QStringLiteral("Programa encerrado pelo sinal SIGTERM."))) << LogAutomatico().toStdString();
}

}  // namespace
