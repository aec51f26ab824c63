// Benchmark (not a test): a 990-item inventory-adjustment NF-e 4.00 built through the object
// model, serialised by the 4.00 writer and signed through the connector; then its signature
// verified; beside the xmlsec1 tool signing and verifying the same text.
//   bench_assinatura_nfe [--itens N] [--rodadas N]
// A throw-away certificate is made with the openssl tool in a temporary folder.

#include <libxml/parser.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "NfeConAssinatura.h"
#include "nfe/NFeSerializer.h"
#include "nfe/NfeKovoServer.h"
#include "tests/nfe_model/NotaAjusteTeste.h"

namespace {

// Runs the openssl tool inside Pasta, so the relative file names in Args are read and written
// there. The password travels in an environment variable that only this child process gets; the
// pkcs12 call names it as env:QUARN_SENHA_P12, so the two names must stay equal. A tool that
// doesn't start, runs beyond 60 seconds or exits with another code than 0 gives false.
bool Openssl(const QString& Pasta, const QStringList& Args, const QString& Senha = {}) {
  QProcess p;
  p.setWorkingDirectory(Pasta);
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  amb.insert(QStringLiteral("QUARN_SENHA_P12"), Senha);
  p.setProcessEnvironment(amb);
  p.start(QStringLiteral("openssl"), Args);
  return p.waitForFinished(60000) && p.exitCode() == 0;
}

double Ms(qint64 ns) { return ns / 1e6; }

// Takes the samples by value, so sorting doesn't disturb the caller's vector. It needs at least
// one sample. With an even count the median is the upper of the two middle ones: of 10 runs it is
// the sixth fastest.
void Relata(const char* Nome, std::vector<qint64> t) {
  std::sort(t.begin(), t.end());
  std::printf("%-44s best %8.1f ms   median %8.1f ms\n", Nome, Ms(t.front()), Ms(t[t.size() / 2]));
}

// The clock starts before the process does, so the result includes loading the program as well as
// its work. A failing exit code only prints the tool's error text; the time is returned all the
// same.
double Processo(const QString& Programa, const QStringList& Args) {
  QElapsedTimer c;
  c.start();
  QProcess p;
  p.start(Programa, Args);
  p.waitForFinished(120000);
  if (p.exitCode() != 0) std::fprintf(stderr, "%s: %s\n", qPrintable(Programa), p.readAllStandardError().constData());
  return Ms(c.nsecsElapsed());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int itens = 990, rodadas = 10;
  // Stopping one short of argc keeps argv[i + 1] valid, so an option given last without a value is
  // ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (QByteArray(argv[i]) == "--itens") itens = QByteArray(argv[i + 1]).toInt();
    if (QByteArray(argv[i]) == "--rodadas") rodadas = QByteArray(argv[i + 1]).toInt();
  }
  QTemporaryDir dir;
  const QString senha = QString::number(QRandomGenerator::system()->generate64(), 36);
  const QString d = dir.path();
  // The order matters: the second call packs the k.pem and c.pem that the first one writes, and ||
  // skips it when the first fails. The certificate is self-signed, which lets c.pem serve below as
  // the trusted root for its own signatures.
  if (!Openssl(d, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out", "c.pem", "-days", "1",
                   "-subj", "/CN=BENCH:11222333000181"}) ||
      !Openssl(
          d,
          {"pkcs12", "-export", "-in", "c.pem", "-inkey", "k.pem", "-out", "a1.p12", "-passout", "env:QUARN_SENHA_P12"},
          senha)) {
    std::fprintf(stderr, "openssl failed\n");
    return 1;
  }
  const QString p12 = d + QStringLiteral("/a1.p12");
  std::vector<qint64> tMontagem, tTotal, tVerifica;
  QString assinado;
  for (int r = 0; r < rodadas; ++r) {
    QElapsedTimer c;
    c.start();
    auto nota = NotaAjuste(itens, 1000 + r);
    TNFeSerializer s;
    QString xml, erro;
    if (!s.NotaToXML(nota.get(), xml, erro)) {
      std::fprintf(stderr, "writer: %s\n", qPrintable(erro));
      return 1;
    }
    // The clock isn't restarted here, so the total pushed after signing contains this time too.
    // With 40 ms here and 100 ms there, signing took 60 ms.
    tMontagem.push_back(c.nsecsElapsed());
    TAssinaNFe a;
    a.PathCertificado = p12;
    a.PasswordCertificado = senha;
    a.XmlNfe = xml;
    if (!a.Executa()) {
      std::fprintf(stderr, "signing: %s\n", qPrintable(a.Motivo()));
      return 1;
    }
    tTotal.push_back(c.nsecsElapsed());
    assinado = a.XmlRetorno();
  }
  const QByteArray bytes = assinado.toUtf8();
  for (int r = 0; r < rodadas; ++r) {
    QElapsedTimer c;
    c.start();
    // Parsing is inside the timed span, so the verify row covers parse plus check.
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    QString erro;
    const bool ok = nfecon::VerificaAssinaturas(doc, d + QStringLiteral("/c.pem"), erro);
    // Freed before ok is tested, so the failure exit below doesn't leak the document.
    xmlFreeDoc(doc);
    tVerifica.push_back(c.nsecsElapsed());
    if (!ok) {
      std::fprintf(stderr, "verification: %s\n", qPrintable(erro));
      return 1;
    }
  }
  std::printf("NF-e 4.00 of %d items, %lld bytes signed, %d runs\n", itens, static_cast<long long>(bytes.size()),
              rodadas);
  Relata("build + serialise", tMontagem);
  Relata("build + serialise + sign (connector)", tTotal);
  Relata("verify (libxmlsec1)", tVerifica);

  // The xmlsec1 tool on the same text: a template with the signature values emptied.
  QString modelo = assinado;
  // [^<]* stops at the next tag, so each element is emptied by itself, even when its base64 text
  // spans lines. The algorithms and references stay, and xmlsec1 computes the emptied values from
  // them.
  modelo.replace(QRegularExpression(QStringLiteral("<DigestValue>[^<]*</DigestValue>")),
                 QStringLiteral("<DigestValue></DigestValue>"));
  modelo.replace(QRegularExpression(QStringLiteral("<SignatureValue>[^<]*</SignatureValue>")),
                 QStringLiteral("<SignatureValue></SignatureValue>"));
  modelo.replace(QRegularExpression(QStringLiteral("<X509Certificate>[^<]*</X509Certificate>")),
                 QStringLiteral("<X509Certificate></X509Certificate>"));
  QFile f(d + QStringLiteral("/modelo.xml"));
  f.open(QIODevice::WriteOnly);
  f.write(modelo.toUtf8());
  f.close();
  QFile g(d + QStringLiteral("/assinado.xml"));
  g.open(QIODevice::WriteOnly);
  g.write(bytes);
  g.close();
  // No DTD is loaded, so xmlsec1 must be told that Id on infNFe, named as namespace:element, is an
  // identifier. Without it the signature's reference to that element wouldn't resolve.
  const QString id = QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe");
  std::vector<qint64> tCliSign, tCliVerify;
  for (int r = 0; r < std::min(rodadas, 5); ++r) {
    // Processo returns milliseconds while Relata expects nanoseconds, hence the factor: 12.5 ms
    // becomes 12500000.
    tCliSign.push_back(static_cast<qint64>(
        1e6 * Processo(QStringLiteral("xmlsec1"), {"--sign", "--pkcs12", d + "/a1.p12", "--pwd", senha, "--id-attr:Id",
                                                   id, "--output", d + "/cli.xml", d + "/modelo.xml"})));
    // Checks the connector's signed text, not the cli.xml written by the call above, so both
    // verify rows measure the same document.
    tCliVerify.push_back(
        static_cast<qint64>(1e6 * Processo(QStringLiteral("xmlsec1"), {"--verify", "--trusted-pem", d + "/c.pem",
                                                                       "--id-attr:Id", id, d + "/assinado.xml"})));
  }
  Relata("xmlsec1 --sign (whole process)", tCliSign);
  Relata("xmlsec1 --verify (whole process)", tCliVerify);
  return 0;
}
