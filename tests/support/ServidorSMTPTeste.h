/*
 * Runs the mail tests' SMTP server as a child process and reads back what it leaves in a folder.
 * The certificate is shared static state: Cria must come before Confia, and Atual can be passed to
 * the server's constructor, where null starts it without certificate arguments. The constructor
 * returns only once the port is known.
 */
#pragma once
// The local SMTP server of the mail tests: one run of tests/general_functions/servidor_smtp.py
// (python3-aiosmtpd) on 127.0.0.1, stopped with the object.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "tests/support/CertificadoTeste.h"
#include "tests/support/PastaTestes.h"
#include "util/CustomIdHTTP.h"

inline QString PythonServidorSMTP() {
  return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : "python3";
}

// The certificate of the local server's STARTTLS (for 127.0.0.1), made once per test suite, and the
// program's trust in it for one test.
class TCertificadoSMTPSuite {
 public:
  static void Cria() {
    // The folder comes first because the certificate is generated inside it; Libera goes in the
    // reverse order.
    Pasta() = std::make_unique<QTemporaryDir>();
    Cert() = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(Pasta()->path(), "smtp", "IP:127.0.0.1"));
  }
  static void Libera() {
    Cert().reset();
    Pasta().reset();
  }
  // Null before Cria and after Libera.
  static const TCertificadoTeste* Atual() { return Cert().get(); }
  static void Confia() {
    // Clearing first leaves this suite's certificate as the only added one. The list is static, so
    // it outlives the test until Esquece.
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({Cert()->Certificado});
  }
  static void Esquece() { TCustomIdHTTP::ClearCACertificates(); }

 private:
  static std::unique_ptr<QTemporaryDir>& Pasta() {
    static std::unique_ptr<QTemporaryDir> p;
    return p;
  }
  static std::unique_ptr<TCertificadoTeste>& Cert() {
    static std::unique_ptr<TCertificadoTeste> c;
    return c;
  }
};

class TServidorSMTP {
 public:
  TServidorSMTP(const QString& modo, const QString& pasta, const TCertificadoTeste* cert) : FPasta(pasta) {
    QStringList args{PastaTestes() + QStringLiteral("/general_functions/servidor_smtp.py"), modo, pasta};
    if (cert) args << cert->ArquivoCertificado << cert->ArquivoChave;
    FProcesso.start(PythonServidorSMTP(), args);
    if (!FProcesso.waitForStarted(10000)) throw std::runtime_error("SMTP server did not start");
    QByteArray saida;
    // Up to 200 waits of 100 ms, about 20 s, for a full first line; a process that has ended stops
    // the wait early.
    for (int i = 0; i < 200 && !saida.contains('\n'); ++i) {
      FProcesso.waitForReadyRead(100);
      saida += FProcesso.readAllStandardOutput();
      if (FProcesso.state() == QProcess::NotRunning) break;
    }
    if (!saida.startsWith("PORTA "))
      throw std::runtime_error("SMTP server failed: " + FProcesso.readAllStandardError().toStdString());
    // "PORTA " is 6 characters: "PORTA 8025\n" gives 8025.
    FPorta = saida.mid(6).trimmed().toInt();
  }
  ~TServidorSMTP() {
    // Closing the server's stdin comes before the wait; kill is the fallback after 5 s.
    FProcesso.closeWriteChannel();
    if (!FProcesso.waitForFinished(5000)) {
      FProcesso.kill();
      FProcesso.waitForFinished(2000);
    }
  }
  int Porta() const { return FPorta; }
  QByteArray Arquivo(const QString& nome) const {
    QFile f(FPasta + "/" + nome);
    // A missing file and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  int Mensagens() const { return QDir(FPasta).entryList({"*.eml"}, QDir::Files).size(); }

 private:
  QString FPasta;
  QProcess FProcesso;
  int FPorta = 0;
};
