/*
 * Runs the norvellocal program as a child process for the lifetime of the object and controls it
 * over HTTP on the loopback address. The constructor returns only after the child has printed its
 * port, from which Base builds the addresses. Controle and Pedidos both go through Curl, and
 * failures raise runtime_error.
 */
#include "NorvelLocalTeste.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <stdexcept>

TNorvelLocalTeste::TNorvelLocalTeste() {
  FProcesso = std::make_unique<QProcess>();
  FProcesso->setProcessChannelMode(QProcess::SeparateChannels);
  FProcesso->start(QCoreApplication::applicationDirPath() + QStringLiteral("/norvellocal"), {});
  if (!FProcesso->waitForStarted(10000)) throw std::runtime_error("norvellocal did not start");
  QByteArray saida;
  // Output may arrive in pieces, so it is collected until a full line is there; otherwise the port
  // could be read cut short.
  while (!saida.contains('\n')) {
    if (!FProcesso->waitForReadyRead(30000))
      throw std::runtime_error(("norvellocal: " + FProcesso->readAllStandardError()).toStdString());
    saida += FProcesso->readAllStandardOutput();
  }
  const auto m = QRegularExpression(QStringLiteral("PORTA (\\d+)")).match(QString::fromUtf8(saida));
  if (!m.hasMatch()) throw std::runtime_error(("norvellocal: " + saida).toStdString());
  FPorta = static_cast<quint16>(m.captured(1).toUInt());
}

TNorvelLocalTeste::~TNorvelLocalTeste() {
  FProcesso->terminate();
  // A child that ignores the request to end is killed after five seconds.
  if (!FProcesso->waitForFinished(5000)) FProcesso->kill();
  FProcesso->waitForFinished(5000);
}

QString TNorvelLocalTeste::Base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPorta); }

QByteArray TNorvelLocalTeste::Curl(const QStringList& Argumentos, const QByteArray& Entrada) const {
  QProcess curl;
  // With --fail an HTTP error gives a non-zero exit code, which is checked below.
  curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--fail")} + Argumentos);
  curl.write(Entrada);
  // curl reads its "@-" body until end of input, so the channel must be closed.
  curl.closeWriteChannel();
  if (!curl.waitForFinished(20000) || curl.exitCode() != 0) throw std::runtime_error("control of norvellocal failed");
  return curl.readAllStandardOutput();
}

void TNorvelLocalTeste::Controle(const QString& Linhas) const {
  Curl({QStringLiteral("--data-binary"), QStringLiteral("@-"), Base() + QStringLiteral("controle")}, Linhas.toUtf8());
}

QJsonArray TNorvelLocalTeste::Pedidos() const {
  return QJsonDocument::fromJson(Curl({Base() + QStringLiteral("controle/pedidos")}, QByteArray()))
      .object()
      .value(QLatin1String("Pedidos"))
      .toArray();
}
