/*
 * Runs the openssl command-line tool step by step to build a short-lived set of keys and
 * certificates in one folder: a self-signed authority first, then a server and a client
 * certificate, each made as a key with a request and signed by that authority. Each signing reads
 * the ca.pem and ca.key the first step left there, and the PKCS#12 export reads the client key
 * before it is deleted. A failing step throws, so the later ones do not run and the files already
 * written stay.
 */
#include "Certificados.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

namespace {

void Executa(const QString& Pasta, const QStringList& Argumentos, const QProcessEnvironment& Ambiente = {}) {
  QProcess p;
  p.setWorkingDirectory(Pasta);
  if (!Ambiente.isEmpty()) p.setProcessEnvironment(Ambiente);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("openssl"), Argumentos);
  // A tool that cannot start, runs past 60 seconds, crashes or exits non-zero ends here; with the
  // channels merged, its error text is in what readAll returns.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error(
        ("openssl " + Argumentos.join(u' ') + ": " + QString::fromUtf8(p.readAll())).toStdString());
}

}  // namespace

TCertificadosTeste GeraCertificados(const QString& Pasta, const QString& CnpjCliente, const QString& SenhaCliente) {
  QDir().mkpath(Pasta);
  // The extensions are handed over at signing time through -extfile. The names must cover the
  // address that clients connect to, or their host check fails.
  const QString extServ = Pasta + QStringLiteral("/servidor.ext");
  {
    QFile f(extServ);
    f.open(QIODevice::WriteOnly);
    f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
  }
  const QString extCli = Pasta + QStringLiteral("/cliente.ext");
  {
    QFile f(extCli);
    f.open(QIODevice::WriteOnly);
    f.write("extendedKeyUsage=clientAuth\nkeyUsage=digitalSignature,nonRepudiation,keyEncipherment\n");
  }
  Executa(Pasta, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "3",
                  "-subj", "/C=BR/O=SEFAZ LOCAL DE TESTE/CN=AC SEFAZ LOCAL DE TESTE"});
  Executa(Pasta, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "servidor.key", "-out", "servidor.csr", "-subj",
                  "/C=BR/O=SEFAZ LOCAL DE TESTE/CN=127.0.0.1"});
  Executa(Pasta, {"x509", "-req", "-in", "servidor.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                  "servidor.pem", "-days", "3", "-extfile", extServ});
  // The CNPJ follows a colon at the end of the common name, the ICP-Brasil form.
  Executa(Pasta, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "cliente.key", "-out", "cliente.csr", "-subj",
                  "/C=BR/O=ICP-Brasil/CN=REVENDA DE TESTE:" + CnpjCliente});
  Executa(Pasta, {"x509", "-req", "-in", "cliente.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                  "cliente.pem", "-days", "3", "-extfile", extCli});
  // The password reaches openssl through its environment, never on a command line.
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  // setProcessEnvironment replaces the whole environment, so the variable is added to a copy of
  // the system's one, which keeps PATH and the rest.
  amb.insert(QStringLiteral("QUARN_SENHA_P12"), SenhaCliente);
  Executa(Pasta,
          {"pkcs12", "-export", "-in", "cliente.pem", "-inkey", "cliente.key", "-out", "cliente.p12", "-passout",
           "env:QUARN_SENHA_P12"},
          amb);
  // Only the PKCS#12 keeps the client's private key.
  QFile::remove(Pasta + QStringLiteral("/cliente.key"));
  for (const char* n : {"servidor.csr", "cliente.csr", "servidor.ext", "cliente.ext"})
    QFile::remove(Pasta + u'/' + QLatin1String(n));
  QFile::setPermissions(Pasta + QStringLiteral("/cliente.p12"), QFile::ReadOwner | QFile::WriteOwner);
  QFile::setPermissions(Pasta + QStringLiteral("/ca.key"), QFile::ReadOwner | QFile::WriteOwner);
  TCertificadosTeste c;
  c.Ca = Pasta + QStringLiteral("/ca.pem");
  c.ServidorPem = Pasta + QStringLiteral("/servidor.pem");
  c.ServidorKey = Pasta + QStringLiteral("/servidor.key");
  c.ClienteP12 = Pasta + QStringLiteral("/cliente.p12");
  c.ClientePem = Pasta + QStringLiteral("/cliente.pem");
  return c;
}
