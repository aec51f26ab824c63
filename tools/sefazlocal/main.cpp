// sefazlocal: the local tax authority for tests and the demo.
//   sefazlocal --pasta <state folder> [--xsd <official schema folder>] [--porta N] [--amostras <folder>]
// The schemas are by default the packages installed beside the program ("schemas").
// Makes the test certificates in the state folder (the client certificate's password comes from
// the environment variable SEFAZLOCAL_SENHA_CERTIFICADO, else a random one is written to
// "cliente.senha", readable by the owner only), listens on 127.0.0.1 and prints
// "PORTA <n>" once ready. The published sample documents of --amostras feed the DF-e
// distribution (the NF-e 4.00 ones) and the CT-e distribution (the cteProc ones).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <cstdio>

#include "Certificados.h"
#include "SefazLocal.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser p;
  p.addOption({QStringLiteral("pasta"), QStringLiteral("state folder"), QStringLiteral("pasta")});
  p.addOption({QStringLiteral("xsd"), QStringLiteral("schema folder"), QStringLiteral("xsd")});
  p.addOption({QStringLiteral("porta"), QStringLiteral("port"), QStringLiteral("porta"), QStringLiteral("0")});
  p.addOption({QStringLiteral("cnpj"), QStringLiteral("client CNPJ"), QStringLiteral("cnpj"),
               QStringLiteral("11222333000181")});
  p.addOption({QStringLiteral("amostras"), QStringLiteral("sample documents"), QStringLiteral("amostras")});
  p.process(app);
  const QString pasta = QDir(p.value(QStringLiteral("pasta"))).absolutePath();
  QString xsd = p.value(QStringLiteral("xsd"));
  if (xsd.isEmpty()) xsd = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("schemas"));
  if (p.value(QStringLiteral("pasta")).isEmpty()) {
    std::fprintf(stderr, "uso: sefazlocal --pasta <pasta> [--xsd <pasta dos schemas>]\n");
    return 2;
  }
  if (!QFileInfo::exists(QDir(xsd).filePath(QStringLiteral("nfe-4.00/nfe_v4.00.xsd")))) {
    std::fprintf(stderr, "schemas oficiais não encontrados em %s\n", qPrintable(xsd));
    return 2;
  }
  QString senha = qEnvironmentVariable("SEFAZLOCAL_SENHA_CERTIFICADO");
  if (senha.isEmpty()) {
    senha = QString::number(QRandomGenerator::system()->generate64(), 36);
    QDir().mkpath(pasta);
    QFile f(pasta + QStringLiteral("/cliente.senha"));
    f.open(QIODevice::WriteOnly);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(senha.toUtf8());
  }
  TCertificadosTeste c;
  try {
    c = GeraCertificados(pasta, p.value(QStringLiteral("cnpj")), senha);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "certificados: %s\n", e.what());
    return 3;
  }
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  QFile fc(c.ServidorPem), fk(c.ServidorKey), fa(c.Ca);
  fc.open(QIODevice::ReadOnly);
  fk.open(QIODevice::ReadOnly);
  fa.open(QIODevice::ReadOnly);
  tls.setLocalCertificate(QSslCertificate(&fc, QSsl::Pem));
  tls.setPrivateKey(QSslKey(&fk, QSsl::Rsa, QSsl::Pem));
  tls.setCaCertificates(QSslCertificate::fromDevice(&fa, QSsl::Pem));
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  TSefazLocal sefaz(xsd, c.Ca, tls, pasta + QStringLiteral("/sefazlocal.log"));
  const QString amostras = p.value(QStringLiteral("amostras"));
  if (!amostras.isEmpty()) {
    const QDir dir(amostras);
    for (const QString& nome : dir.entryList({QStringLiteral("nfe400-proc-*.xml")}, QDir::Files, QDir::Name)) {
      QFile f(dir.filePath(nome));
      if (f.open(QIODevice::ReadOnly))
        sefaz.AdicionaDocumentoDistribuicao(f.readAll(), QStringLiteral("procNFe_v4.00.xsd"));
    }
    for (const QString& nome : dir.entryList({QStringLiteral("cte300-proc-*.xml")}, QDir::Files, QDir::Name)) {
      QFile f(dir.filePath(nome));
      if (f.open(QIODevice::ReadOnly))
        sefaz.AdicionaDocumentoDistribuicao(f.readAll(), QStringLiteral("procCTe_v3.00.xsd"));
    }
  }
  const quint16 porta = sefaz.Escuta(static_cast<quint16>(p.value(QStringLiteral("porta")).toUInt()));
  if (!porta) {
    std::fprintf(stderr, "não foi possível escutar em 127.0.0.1\n");
    return 4;
  }
  std::printf("PORTA %u\n", porta);
  std::fflush(stdout);
  return app.exec();
}
