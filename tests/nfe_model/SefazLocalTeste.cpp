#include "SefazLocalTeste.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <stdexcept>

#include "util/DigitoModulo11.h"

TSefazLocalTeste::TSefazLocalTeste() {
  FSenha = QStringLiteral("Sx") + QString::number(QRandomGenerator::system()->generate64(), 36);
  FProcesso = std::make_unique<QProcess>();
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  amb.insert(QStringLiteral("SEFAZLOCAL_SENHA_CERTIFICADO"), FSenha);
  FProcesso->setProcessEnvironment(amb);
  FProcesso->setProcessChannelMode(QProcess::SeparateChannels);
  FProcesso->start(
      QCoreApplication::applicationDirPath() + QStringLiteral("/sefazlocal"),
      {QStringLiteral("--pasta"), FPasta.path(), QStringLiteral("--xsd"), QStringLiteral(QUARN_REFDATA "/xsd"),
       QStringLiteral("--amostras"), QStringLiteral(QUARN_REFDATA "/samples")});
  if (!FProcesso->waitForStarted(10000)) throw std::runtime_error("sefazlocal did not start");
  QByteArray saida;
  while (!saida.contains('\n')) {
    if (!FProcesso->waitForReadyRead(30000))
      throw std::runtime_error(("sefazlocal: " + FProcesso->readAllStandardError()).toStdString());
    saida += FProcesso->readAllStandardOutput();
  }
  const QRegularExpression re(QStringLiteral("PORTA (\\d+)"));
  const auto m = re.match(QString::fromUtf8(saida));
  if (!m.hasMatch()) throw std::runtime_error(("sefazlocal: " + saida).toStdString());
  FPorta = static_cast<quint16>(m.captured(1).toUInt());
  qputenv("QUARN_NFE_CAINFO", QFile::encodeName(Ca()));
}

TSefazLocalTeste::~TSefazLocalTeste() {
  FProcesso->terminate();
  if (!FProcesso->waitForFinished(5000)) FProcesso->kill();
  FProcesso->waitForFinished(5000);
}

QString TSefazLocalTeste::Url(const QString& Servico, bool Svc) const {
  return QStringLiteral("https://127.0.0.1:%1/%2/%3").arg(FPorta).arg(Svc ? u"svc" : u"ws", Servico);
}

void TSefazLocalTeste::Controle(const QString& Linhas) const {
  QProcess curl;
  curl.start(
      QStringLiteral("curl"),
      {QStringLiteral("-s"), QStringLiteral("--fail"), QStringLiteral("--cacert"), Ca(), QStringLiteral("--cert-type"),
       QStringLiteral("P12"), QStringLiteral("--cert"), Certificado() + u':' + FSenha, QStringLiteral("--data-binary"),
       QStringLiteral("@-"), QStringLiteral("https://127.0.0.1:%1/controle").arg(FPorta)});
  curl.write(Linhas.toUtf8());
  curl.closeWriteChannel();
  if (!curl.waitForFinished(20000) || curl.exitCode() != 0) throw std::runtime_error("control of sefazlocal failed");
}

namespace {

// Runs a tool of the machine on the text written to a file of its own; its exit code and output.
int FerramentaSobreTexto(const QString& Programa, QStringList Argumentos, const QString& Xml, QString* Saida) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("doc.xml"));
  QFile f(arq);
  if (!f.open(QIODevice::WriteOnly)) return -1;
  f.write(Xml.toUtf8());
  f.close();
  Argumentos << arq;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Programa, Argumentos);
  p.waitForFinished(60000);
  if (Saida) *Saida = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

bool TSefazLocalTeste::ValidaEsquema(const QString& Xml, const QString& Xsd, QString* Saida) {
  return FerramentaSobreTexto(QStringLiteral("xmllint"),
                              {QStringLiteral("--noout"), QStringLiteral("--schema"),
                               QStringLiteral(QUARN_REFDATA "/xsd/") + Xsd},
                              Xml, Saida) == 0;
}

bool TSefazLocalTeste::VerificaAssinatura(const QString& Xml, const QString& Elemento, QString* Saida) const {
  return FerramentaSobreTexto(QStringLiteral("xmlsec1"),
                              {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Ca(),
                               QStringLiteral("--id-attr:Id"),
                               QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + Elemento},
                              Xml, Saida) == 0;
}

QString NotaAmostra(int Numero, QString* Chave) {
  QFile f(QStringLiteral(QUARN_REFDATA "/samples/nfe400-proc-02.xml"));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("sample missing");
  const QString proc = QString::fromUtf8(f.readAll());
  const qsizetype ini = proc.indexOf(QStringLiteral("<NFe"));
  const qsizetype fim = proc.indexOf(QStringLiteral("</NFe>")) + 6;
  QString nfe = proc.mid(ini, fim - ini);
  nfe.remove(
      QRegularExpression(QStringLiteral("<Signature.*</Signature>"), QRegularExpression::DotMatchesEverythingOption));
  nfe.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
  const QString antiga = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(nfe).captured(1);
  const QString nNF = QString::number(Numero).rightJustified(9, u'0');
  const QString cNF = QString::number(10000000 + Numero).right(8);
  // Issued now by the test dealership (the client certificate's CNPJ), three hours west of UTC,
  // in homologation: what the authority accepts.
  const QDateTime agora = QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600);
  nfe.replace(QRegularExpression(QStringLiteral("<dhEmi>[^<]*</dhEmi>")),
              QStringLiteral("<dhEmi>%1</dhEmi>").arg(agora.toString(Qt::ISODate)));
  nfe.replace(QRegularExpression(QStringLiteral("<tpAmb>\\d</tpAmb>")), QStringLiteral("<tpAmb>2</tpAmb>"));
  nfe.replace(QRegularExpression(QStringLiteral("<emit><CNPJ>\\d{14}</CNPJ>")),
              QStringLiteral("<emit><CNPJ>%1</CNPJ>").arg(CnpjRevendaSefazLocal()));
  QString corpo = antiga.left(2) + agora.toString(QStringLiteral("yyMM")) + CnpjRevendaSefazLocal() +
                  antiga.mid(20, 5) + nNF + antiga.mid(34, 1) + cNF;
  const QString dv = CalculaDigitoModulo11(corpo, 9, false);
  const QString chave = corpo + dv;
  nfe.replace(antiga, chave);
  nfe.replace(QRegularExpression(QStringLiteral("<nNF>\\d+</nNF>")), QStringLiteral("<nNF>%1</nNF>").arg(Numero));
  nfe.replace(QRegularExpression(QStringLiteral("<cNF>\\d+</cNF>")), QStringLiteral("<cNF>%1</cNF>").arg(cNF));
  nfe.replace(QRegularExpression(QStringLiteral("<cDV>\\d</cDV>")), QStringLiteral("<cDV>%1</cDV>").arg(dv));
  if (Chave) *Chave = chave;
  return nfe;
}
