/*
 * Runs the local tax authority as a child process and gives the tests what they need to talk to
 * it. The constructor starts it with a new password and waits for the line that announces its
 * port; addresses, control lines and raw requests are built on that port and on the certificates
 * in the temporary folder. Schema and signature checks and further certificates are left to
 * command line tools. The free functions write a sample note and alter its text while keeping the
 * key, its check digit and the matching fields in step.
 */
#include "SefazLocalTeste.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <stdexcept>

#include "NotaAjusteTeste.h"
#include "nfe/NFeSerializer.h"
#include "util/DigitoModulo11.h"

TSefazLocalTeste::TSefazLocalTeste() {
  // A new password for each object, handed to the authority through the environment and not among
  // its arguments.
  FSenha = QStringLiteral("Sx") + QString::number(QRandomGenerator::system()->generate64(), 36);
  FProcesso = std::make_unique<QProcess>();
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  amb.insert(QStringLiteral("SEFAZLOCAL_SENHA_CERTIFICADO"), FSenha);
  FProcesso->setProcessEnvironment(amb);
  // Standard output is read for the port, so error text is kept apart and is available for the
  // exception below.
  FProcesso->setProcessChannelMode(QProcess::SeparateChannels);
  QStringList args{QStringLiteral("--pasta"), FPasta.path(), QStringLiteral("--xsd"),
                   QStringLiteral(QUARN_REFDATA "/xsd")};
  if (!PastaAmostrasPublicadas().isEmpty()) args << QStringLiteral("--amostras") << PastaAmostrasPublicadas();
  FProcesso->start(QCoreApplication::applicationDirPath() + QStringLiteral("/sefazlocal"), args);
  if (!FProcesso->waitForStarted(10000)) throw std::runtime_error("sefazlocal did not start");
  QByteArray saida;
  // Output may arrive in pieces, so the port is read only after a full line: stopping at "PORTA
  // 41" of "PORTA 41873" would give a wrong port. The 30 seconds apply to each wait, not to the
  // whole loop. If an exception leaves the constructor, the QProcess member kills the child as it
  // is destroyed.
  while (!saida.contains('\n')) {
    if (!FProcesso->waitForReadyRead(30000))
      throw std::runtime_error(("sefazlocal: " + FProcesso->readAllStandardError()).toStdString());
    saida += FProcesso->readAllStandardOutput();
  }
  const QRegularExpression re(QStringLiteral("PORTA (\\d+)"));
  const auto m = re.match(QString::fromUtf8(saida));
  if (!m.hasMatch()) throw std::runtime_error(("sefazlocal: " + saida).toStdString());
  FPorta = static_cast<quint16>(m.captured(1).toUInt());
  // The variable belongs to the whole test process, so with several objects the last one
  // constructed decides its value.
  qputenv("QUARN_NFE_CAINFO", QFile::encodeName(Ca()));
}

TSefazLocalTeste::~TSefazLocalTeste() {
  // Asks politely first and kills after five seconds; the last wait collects the process in the
  // second case.
  FProcesso->terminate();
  if (!FProcesso->waitForFinished(5000)) FProcesso->kill();
  FProcesso->waitForFinished(5000);
}

QString TSefazLocalTeste::Url(const QString& Servico, bool Svc) const {
  // Service NFeAutorizacao4 gives the path /ws/NFeAutorizacao4, or /svc/NFeAutorizacao4 for the
  // contingency authority.
  return QStringLiteral("https://127.0.0.1:%1/%2/%3").arg(FPorta).arg(Svc ? u"svc" : u"ws", Servico);
}

void TSefazLocalTeste::Controle(const QString& Linhas) const {
  QProcess curl;
  // The lines go through standard input, and --fail turns an HTTP error into a failing exit code,
  // so a refused control raises an exception instead of passing unnoticed.
  curl.start(
      QStringLiteral("curl"),
      {QStringLiteral("-s"), QStringLiteral("--fail"), QStringLiteral("--cacert"), Ca(), QStringLiteral("--cert-type"),
       QStringLiteral("P12"), QStringLiteral("--cert"), Certificado() + u':' + FSenha, QStringLiteral("--data-binary"),
       QStringLiteral("@-"), QStringLiteral("https://127.0.0.1:%1/controle").arg(FPorta)});
  curl.write(Linhas.toUtf8());
  // Closing the channel marks the end of the body; curl would otherwise keep waiting for more.
  curl.closeWriteChannel();
  if (!curl.waitForFinished(20000) || curl.exitCode() != 0) throw std::runtime_error("control of sefazlocal failed");
}

namespace {

// Runs a tool of the machine on the text written to a file of its own; its exit code and output.
int FerramentaSobreTexto(const QString& Programa, QStringList Argumentos, const QString& Xml, QString* Saida) {
  // The folder and the file in it disappear on return, so the output has to be collected before
  // that.
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("doc.xml"));
  QFile f(arq);
  if (!f.open(QIODevice::WriteOnly)) return -1;
  f.write(Xml.toUtf8());
  f.close();
  // The document is the last argument, after the options of the tool.
  Argumentos << arq;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Programa, Argumentos);
  p.waitForFinished(60000);
  if (Saida) *Saida = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

// Works in three steps: a key with its request, a certificate signed by the authority's CA and
// valid for two days, and a P12 bundle of both. The bundle uses the same password as the main
// certificate, so Senha() opens it too. Nome becomes the file name, and repeating one overwrites
// the earlier files.
QString TSefazLocalTeste::CertificadoAdicional(const QString& Nome, const QString& Cnpj) const {
  auto openssl = [&](const QStringList& a) {
    QProcess p;
    // The relative names ca.pem and ca.key below are resolved in this folder.
    p.setWorkingDirectory(Pasta());
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("QUARN_SENHA_TESTE"), FSenha);
    p.setProcessEnvironment(amb);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), a);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
      throw std::runtime_error(("openssl: " + p.readAll()).toStdString());
  };
  openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", Nome + ".key", "-out", Nome + ".csr", "-subj",
           "/C=BR/O=ICP-Brasil/CN=OUTRA EMPRESA DE TESTE:" + Cnpj});
  openssl({"x509", "-req", "-in", Nome + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
           Nome + ".pem", "-days", "2"});
  openssl({"pkcs12", "-export", "-in", Nome + ".pem", "-inkey", Nome + ".key", "-out", Nome + ".p12", "-passout",
           "env:QUARN_SENHA_TESTE"});
  // The unencrypted key is needed only until the bundle exists.
  QFile::remove(Pasta() + u'/' + Nome + QStringLiteral(".key"));
  return Pasta() + u'/' + Nome + QStringLiteral(".p12");
}

QByteArray TSefazLocalTeste::Envia(const QString& Servico, const QByteArray& Soap) const {
  QProcess curl;
  // Unlike Controle, this does not pass --fail: an HTTP error comes back as the answer for the
  // test to examine, and only a failed transfer raises an exception.
  curl.start(QStringLiteral("curl"),
             {QStringLiteral("-s"), QStringLiteral("--cacert"), Ca(), QStringLiteral("--cert-type"), QStringLiteral("P12"),
              QStringLiteral("--cert"), Certificado() + u':' + FSenha, QStringLiteral("-H"),
              QStringLiteral("Content-Type: application/soap+xml; charset=utf-8"), QStringLiteral("--data-binary"),
              QStringLiteral("@-"), Url(Servico)});
  curl.write(Soap);
  curl.closeWriteChannel();
  if (!curl.waitForFinished(20000) || curl.exitCode() != 0) throw std::runtime_error("request to sefazlocal failed");
  return curl.readAllStandardOutput();
}

bool TSefazLocalTeste::ValidaEsquema(const QString& Xml, const QString& Xsd, QString* Saida) {
  // Xsd is relative to the schema folder of the reference data. The tool's messages go to Saida,
  // to explain a failure.
  return FerramentaSobreTexto(QStringLiteral("xmllint"),
                              {QStringLiteral("--noout"), QStringLiteral("--schema"),
                               QStringLiteral(QUARN_REFDATA "/xsd/") + Xsd},
                              Xml, Saida) == 0;
}

bool TSefazLocalTeste::VerificaAssinatura(const QString& Xml, const QString& Elemento, QString* Saida) const {
  // The signature refers to its element by Id, and without a DTD the tool must be told which
  // attribute of which element is the identifier. Elemento is a local name in the NF-e namespace,
  // such as infNFe.
  return FerramentaSobreTexto(QStringLiteral("xmlsec1"),
                              {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Ca(),
                               QStringLiteral("--id-attr:Id"),
                               QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + Elemento},
                              Xml, Saida) == 0;
}

QString NotaAmostra(int Numero, QString* Chave) {
  auto nota = NotaAjuste(2, Numero);
  // Series 3, issued now, three hours west of UTC: what the authority accepts.
  nota->Identificacao()->serie = 3;
  nota->Identificacao()->dhEmi = TNFeSerializer::AgoraNoFuso(180);
  TNFeSerializer escritor;
  QString xml, erro;
  if (!escritor.NotaToXML(nota.get(), xml, erro)) throw std::runtime_error(("note not written: " + erro).toStdString());
  // The key is read back from the written text, where the serializer put it.
  const QString chave = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
  if (chave.isEmpty()) throw std::runtime_error("note written without its key");
  if (Chave) *Chave = chave;
  return xml;
}

namespace {

QString ChaveDaNota(const QString& Nfe) {
  return QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(Nfe).captured(1);
}

}  // namespace

// Corpo is the key without its last digit, 43 digits. Only the Id and cDV change here; the caller
// adjusts the other fields the key repeats. Use it before signing, since changing the text
// afterwards would invalidate the signature.
QString NotaComChave(QString Nfe, const QString& Corpo, QString* Chave) {
  const QString antiga = ChaveDaNota(Nfe);
  const QString dv = CalculaDigitoModulo11(Corpo, 9, false);
  Nfe.replace(QStringLiteral("Id=\"NFe%1\"").arg(antiga), QStringLiteral("Id=\"NFe%1\"").arg(Corpo + dv));
  Nfe.replace(QRegularExpression(QStringLiteral("<cDV>\\d</cDV>")), QStringLiteral("<cDV>%1</cDV>").arg(dv));
  if (Chave) *Chave = Corpo + dv;
  return Nfe;
}

QString NotaEmitidaEm(QString Nfe, const QDateTime& Quando, QString* Chave) {
  const QString chave = ChaveDaNota(Nfe);
  // Quando should carry a fixed offset from UTC, because Qt writes no offset for a plain local
  // time and the layout requires one.
  Nfe.replace(QRegularExpression(QStringLiteral("<dhEmi>[^<]*</dhEmi>")),
              QStringLiteral("<dhEmi>%1</dhEmi>").arg(Quando.toString(Qt::ISODate)));
  // Year and month sit in digits 3 to 6 of the key: an emission in December 2026 puts 2612 there.
  return NotaComChave(Nfe, chave.left(2) + Quando.toString(QStringLiteral("yyMM")) + chave.mid(6, 37), Chave);
}

QString NotaEmitidaPor(QString Nfe, const QString& Cnpj, QString* Chave) {
  const QString chave = ChaveDaNota(Nfe);
  // The pattern starts at the issuer's tag because the recipient of the sample has the same CNPJ
  // and must keep it.
  Nfe.replace(QRegularExpression(QStringLiteral("<emit><CNPJ>\\d{14}</CNPJ>")),
              QStringLiteral("<emit><CNPJ>%1</CNPJ>").arg(Cnpj));
  // The key is rebuilt as 6 + 14 + 23 = 43 digits, so Cnpj must be fourteen bare digits.
  return NotaComChave(Nfe, chave.left(6) + Cnpj + chave.mid(20, 23), Chave);
}
