/*
 * Exercises the NF-e connector classes end to end against a local tax authority that one fixture
 * starts for the whole suite. A test fills a request object through Prepara, signs a sample note
 * when it needs one, runs Executa and judges the result by its status code, by the published
 * schemas (xmllint) and by the XML signature (xmlsec1). The authority remembers authorised notes,
 * events and voided ranges between tests, so notes take fresh numbers from gNumero. Its mode is
 * reset before each test, while environment variables other than the timeout are put back by the
 * tests that change them. Log messages gather from suite start and are searched by the last test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <memory>

#include "SefazLocalTeste.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/bindings/retDistDFeInt_v100/retDistDFeInt_v100.h"
#include "platform/libs/QuarnKovoNfeCon/QuarnKovoNfeCon.h"
#include "util/QelUtils.h"

namespace {

const QString kCnpj = QStringLiteral("11222333000181");
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Every message the program logs during these tests, for the secrets check.
QMutex gMutexLog;
// Grows for the whole suite and is not cleared between tests, since the final check needs what the
// earlier ones logged. Access goes through gMutexLog because Qt may call a message handler from
// any thread.
QStringList gLog;
// The handler that was active before the suite. Captura forwards to it so messages still reach
// their usual output, and TearDownTestSuite installs it again.
QtMessageHandler gAnterior = nullptr;
void Captura(QtMsgType t, const QMessageLogContext& c, const QString& m) {
  {
    // The inner block releases the mutex before the earlier handler is called. Holding it there
    // would make other logging threads wait for that handler's output, and would run outside code
    // under a non-recursive lock.
    QMutexLocker l(&gMutexLog);
    gLog.append(m);
  }
  if (gAnterior) gAnterior(t, c, m);
}

// Last note number used. Tests take ++gNumero, so the first note is 101. Sending a number that is
// already authorised gives 204 instead of 100, so a new test must draw its number here too. The
// numbers must also stay below 900001, where VoidedRangesAreKept voids a range.
int gNumero = 100;

class ConectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Installed before the authority is created, so that messages of its start-up are captured as
    // well. TearDownTestSuite goes in reverse: the authority is deleted while capture is still on,
    // and the handler is restored last.
    gAnterior = qInstallMessageHandler(Captura);
    Sefaz = new TSefazLocalTeste();
  }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
    qInstallMessageHandler(gAnterior);
  }
  void SetUp() override {
    // The authority outlives each test, so a mode set through Controle (out of service, slow,
    // denying) would otherwise carry over into the next one. The timeout variable is cleared for
    // the same reason: UnreachableAndSlowAuthority leaves it at 10.
    Sefaz->Normal();
    qunsetenv("QUARN_NFE_TIMEOUT");
  }

  // Fills the fields shared by the request classes; a template lets it accept any class with these
  // members, whatever its base. The service address is left to the caller. Environment 2 is the
  // test environment, the one this authority accepts: 1 is answered with 252. Tests that need
  // another certificate or environment overwrite the field after this call.
  template <class T>
  void Prepara(T& o) {
    o.PathCertificado = Sefaz->Certificado();
    o.PasswordCertificado = Sefaz->Senha();
    o.SerialCertificado = QStringLiteral("1");
    o.Ambiente = 2;
    o.CodigoUF = 42;
    o.Versao = QStringLiteral("4.00");
    o.SetCnpj(kCnpj);
  }

  // Builds the sample note with the given number and returns it signed; Chave receives the note's
  // access key. A failed signature is reported with EXPECT, because ASSERT cannot be used in a
  // function that returns a value, so the caller still receives whatever XmlRetorno holds.
  QString Assinada(int Numero, QString* Chave = nullptr) {
    TAssinaNFe a;
    Prepara(a);
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = NotaAmostra(Numero, Chave);
    EXPECT_TRUE(a.Executa()) << a.Motivo().toStdString() << " " << a.Detalhe().toStdString();
    return a.XmlRetorno();
  }

  // Signs and sends a note synchronously; returns its key.
  QString Autoriza(int Numero, QString* Protocolo = nullptr) {
    QString chave;
    TRecepcaoNFe r;
    Prepara(r);
    r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
    r.Sincronia = QStringLiteral("1");
    r.Lote = Numero;
    r.XmlNfe = Assinada(Numero, &chave);
    // A true Executa means that the authority gave an answer, not that it accepted the note: a
    // duplicate or a rejection also returns true. The status is therefore checked separately, here
    // and throughout the tests.
    EXPECT_TRUE(r.Executa());
    EXPECT_EQ(r.Status(), QStringLiteral("100")) << r.Motivo().toStdString();
    if (Protocolo) *Protocolo = r.Protocolo();
    return chave;
  }

  // Writes the document to a temporary file and lets xmllint judge it; exit code 0 counts as
  // valid. Xsd is a path below the xsd folder of the reference data, such as
  // nfe-4.00/procNFe_v4.00.xsd. Both output channels are merged, so Saida receives the validator's
  // messages for the failure text.
  static bool ValidaXsd(const QString& Xml, const QString& Xsd, QString* Saida = nullptr) {
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("doc.xml"));
    QFile f(arq);
    f.open(QIODevice::WriteOnly);
    f.write(Xml.toUtf8());
    // Closing flushes the buffered text to disk; without it xmllint could read an empty or partial
    // file.
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--schema"), QStringLiteral(QUARN_REFDATA "/xsd/") + Xsd, arq});
    p.waitForFinished(60000);
    if (Saida) *Saida = QString::fromUtf8(p.readAll());
    return p.exitCode() == 0;
  }

  static bool VerificaXmlsec(const QString& Xml, const QString& Elemento, QString* Saida = nullptr) {
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("doc.xml"));
    QFile f(arq);
    f.open(QIODevice::WriteOnly);
    f.write(Xml.toUtf8());
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // No DTD is loaded, so xmlsec1 has to be told which attribute is an ID; otherwise the
    // signature's reference, such as #NFe followed by the key, finds no element. The element is
    // named as namespace, colon, local name, for example the nfe namespace with infNFe or
    // infEvento. The signer's chain must end at the authority's own CA.
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Sefaz->Ca(),
                                        QStringLiteral("--id-attr:Id"), kNs + u':' + Elemento, arq});
    p.waitForFinished(60000);
    if (Saida) *Saida = QString::fromUtf8(p.readAll());
    // The exit code means something only after a normal exit, so a crash of the tool is ruled out
    // as well.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  // A PKCS#12 of the suite's password in the authority's folder: a certificate of common name Cn
  // issued by the test authority, or self-signed (outside its chain).
  static QString CertificadoDeTeste(const QString& Nome, const QString& Cn, bool DaCadeia) {
    const QString pasta = Sefaz->Pasta();
    // Runs openssl inside the authority's folder, so the relative names ca.pem and ca.key resolve
    // there. The password travels in the child's environment and is read through env:, which keeps
    // it out of the command line.
    auto openssl = [&](const QStringList& a) {
      QProcess p;
      p.setWorkingDirectory(pasta);
      QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
      amb.insert(QStringLiteral("QUARN_SENHA_TESTE"), Sefaz->Senha());
      p.setProcessEnvironment(amb);
      p.setProcessChannelMode(QProcess::MergedChannels);
      p.start(QStringLiteral("openssl"), a);
      p.waitForFinished(60000);
      EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    };
    const QString subj = QStringLiteral("/C=BR/O=ICP-Brasil/CN=") + Cn;
    // A chain certificate takes two steps, a signing request and then its issue by the test CA;
    // the other branch makes a self-signed one in a single step. Both leave Nome.key and Nome.pem,
    // so the PKCS#12 export below serves either. Nome must differ between certificates, or the
    // files overwrite each other.
    if (DaCadeia) {
      openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", Nome + ".key", "-out", Nome + ".csr", "-subj", subj});
      openssl({"x509", "-req", "-in", Nome + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
               Nome + ".pem", "-days", "2"});
    } else {
      openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Nome + ".key", "-out", Nome + ".pem", "-days",
               "2", "-subj", subj});
    }
    openssl({"pkcs12", "-export", "-in", Nome + ".pem", "-inkey", Nome + ".key", "-out", Nome + ".p12", "-passout",
             "env:QUARN_SENHA_TESTE"});
    // The PKCS#12 file now holds the key, so the loose unencrypted copy is not left in the folder.
    QFile::remove(pasta + u'/' + Nome + QStringLiteral(".key"));
    return pasta + u'/' + Nome + QStringLiteral(".p12");
  }

  // Sends a note text signed with the given certificate (the suite's by default) through the
  // connector's synchronous authorisation; returns the status.
  QString EnviaTexto(const QString& Xml, const QString& P12 = {}, int Ambiente = 2, QString* Motivo = nullptr) {
    // Ambiente affects only the transmission below; the note's own tpAmb stays as written in Xml.
    // A caller that wants a consistent production request must change both, as the production test
    // does. An empty P12 keeps the suite's certificate.
    TAssinaNFe a;
    Prepara(a);
    if (!P12.isEmpty()) a.PathCertificado = P12;
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = Xml;
    EXPECT_TRUE(a.Executa()) << a.Motivo().toStdString() << " " << a.Detalhe().toStdString();
    TRecepcaoNFe r;
    Prepara(r);
    r.Ambiente = Ambiente;
    r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
    r.Sincronia = QStringLiteral("1");
    r.Lote = 9;
    r.XmlNfe = a.XmlRetorno();
    EXPECT_TRUE(r.Executa()) << r.Motivo().toStdString();
    // Only status 100 may come with a protocol here. A denied note also carries one, so this
    // helper suits authorised and rejected notes; denials are covered in
    // DeniedAndRejectedOnBothRoads.
    EXPECT_TRUE(r.Protocolo().isEmpty() || r.Status() == u"100") << "a rejection carries no protocol";
    QString saida;
    EXPECT_TRUE(ValidaXsd(r.XmlRetorno(), QStringLiteral("nfe-4.00/retEnviNFe_v4.00.xsd"), &saida)) << saida.toStdString();
    if (Motivo) *Motivo = r.Motivo();
    return r.Status();
  }

  // One authority for the whole suite. Its state adds up from test to test, and tests rely on that
  // within themselves, for instance when they query or cancel a note they have just authorised.
  static TSefazLocalTeste* Sefaz;
};

TSefazLocalTeste* ConectorTest::Sefaz = nullptr;

TEST_F(ConectorTest, MissingLibraryGivesThe9000Reply) {
  TNfeObjeto::DefineArquivoConector(QStringLiteral("/nonexistent/libQuarnKovoNfeCon.so"));
  TConsultaServico c;
  Prepara(c);
  c.UrlConsultaServico = Sefaz->Url(QStringLiteral("NFeStatusServico4"));
  const bool ok = c.Executa();
  // The library path is a static setting shared by all connector objects, so it is reset before
  // the checks. Left in place, the later tests would also fail to load the library.
  TNfeObjeto::DefineArquivoConector({});
  EXPECT_FALSE(ok);
  EXPECT_EQ(c.Status(), QStringLiteral("9000"));
  EXPECT_TRUE(c.Motivo().startsWith(QStringLiteral("Erro ao executar módulo [QuarnKovoNfeCon]]: ")))
      << c.Motivo().toStdString();
  EXPECT_FALSE(c.Detalhe().isEmpty());
  EXPECT_TRUE(c.XmlRetorno().isEmpty());
}

TEST_F(ConectorTest, StatusProbeAndSvcTwin) {
  TConsultaServico c;
  Prepara(c);
  c.UrlConsultaServico = Sefaz->Url(QStringLiteral("NFeStatusServico4"));
  EXPECT_TRUE(c.Executa());
  EXPECT_EQ(c.Status(), QStringLiteral("107"));
  EXPECT_TRUE(ValidaXsd(c.XmlRetorno(), QStringLiteral("nfe-4.00/retConsStatServ_v4.00.xsd")));

  // In this mode the normal service answers the status query with 108 but drops authorisation
  // requests. The second argument of Url selects the SVC twin, which the mode does not affect.
  Sefaz->Controle(QStringLiteral("modo=fora"));
  QString st, mot;
  ConsultaStatusServico(QStringLiteral("4.00"), Sefaz->Url(QStringLiteral("NFeStatusServico4")), 2, 42, {}, kCnpj, {},
                        Sefaz->Certificado(), Sefaz->Senha(), {}, st, mot);
  EXPECT_EQ(st, QStringLiteral("108"));
  ConsultaStatusServico(QStringLiteral("4.00"), Sefaz->Url(QStringLiteral("NFeStatusServico4"), true), 2, 42, {}, kCnpj,
                        {}, Sefaz->Certificado(), Sefaz->Senha(), {}, st, mot);
  EXPECT_EQ(st, QStringLiteral("107")) << "the SVC twin is up while the normal service is down";

  SCOPED_TRACE("the SVC twin authorises while the normal service drops requests");
  QString chave;
  TRecepcaoNFe r;
  Prepara(r);
  r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
  r.Sincronia = QStringLiteral("1");
  r.XmlNfe = Assinada(++gNumero, &chave);
  EXPECT_FALSE(r.Executa());
  EXPECT_EQ(r.Status(), QStringLiteral("9100"));
  // Only the address changes between the two attempts. The signed note is the same, so the dropped
  // request, reported as 9100 with Executa false, can be followed by a normal authorisation
  // without signing again.
  r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"), true);
  EXPECT_TRUE(r.Executa());
  EXPECT_EQ(r.Status(), QStringLiteral("100"));
}

TEST_F(ConectorTest, TheReplyGivesTheProcessingTimeAsYearMonthDayWithSlashes) {
  // The reply envelope itself, as the connector hands it to any caller: its processing
  // date-time is "yyyy/mm/dd hh:nn:ss", the authority's offset left out.
  QLibrary biblioteca(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libQuarnKovoNfeCon.so")));
  ASSERT_TRUE(biblioteca.load()) << biblioteca.errorString().toStdString();
  // The pointer type is taken from the header's declaration, so a changed signature there is
  // followed at compile time. The call bypasses the request classes in order to see the raw reply
  // envelope.
  const auto consulta = reinterpret_cast<decltype(&::ConsultaStatus)>(biblioteca.resolve("ConsultaStatus"));
  ASSERT_NE(consulta, nullptr);
  const QString url = Sefaz->Url(QStringLiteral("NFeStatusServico4"));
  // Kept in named variables because utf16() returns a pointer into the string's own buffer, which
  // must remain alive until the library call returns.
  const QString certificado = Sefaz->Certificado(), senha = Sefaz->Senha();
  NfeTexto resposta = nullptr;
  consulta(&resposta, u"4.00", u"", u"", 2, 42, reinterpret_cast<const char16_t*>(url.utf16()), u"1",
           reinterpret_cast<const char16_t*>(certificado.utf16()), reinterpret_cast<const char16_t*>(senha.utf16()));
  ASSERT_NE(resposta, nullptr);
  const QString envelope = QString::fromUtf16(resposta);
  // The library hands over ownership of the reply text, and it is released with free, not delete.
  // QString::fromUtf16 has already copied it, so envelope stays valid.
  std::free(resposta);
  EXPECT_TRUE(envelope.contains(QStringLiteral("<NfeCStat>107</NfeCStat>"))) << envelope.toStdString();
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("<NfeDtHrProcessamento>([^<]*)</NfeDtHrProcessamento>")).match(envelope);
  ASSERT_TRUE(m.hasMatch()) << envelope.toStdString();
  // Anchored at both ends, so nothing may precede or follow the time. 2026/01/31 09:05:00 matches,
  // while 2026-01-31T09:05:00-03:00 fails on the dashes, the T and the offset.
  const QRegularExpression forma(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
  EXPECT_TRUE(forma.match(m.captured(1)).hasMatch()) << m.captured(1).toStdString();
}

TEST_F(ConectorTest, SignatureVerifiesWithTheXmlsecTool) {
  QString chave;
  const QString assinada = Assinada(++gNumero, &chave);
  EXPECT_TRUE(assinada.contains(QStringLiteral("<X509Certificate>")));
  EXPECT_TRUE(assinada.contains(QStringLiteral("Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"")));
  EXPECT_TRUE(assinada.contains(QStringLiteral("URI=\"#NFe") + chave + u'"'));
  QString saida;
  EXPECT_TRUE(VerificaXmlsec(assinada, QStringLiteral("infNFe"), &saida)) << saida.toStdString();
  QString alterada = assinada;
  // natOp lies inside infNFe, the signed element, so changing it alters the digest while the
  // signature stays as it was. This shows that the check above can fail and is not passing for
  // every input.
  alterada.replace(QRegularExpression(QStringLiteral("<natOp>[^<]*</natOp>")), QStringLiteral("<natOp>Vendas</natOp>"));
  EXPECT_FALSE(VerificaXmlsec(alterada, QStringLiteral("infNFe")));

  SCOPED_TRACE("already signed: no connector call, the text comes back unchanged");
  // Prepara is left out on purpose: without certificate or password, any attempt to sign could not
  // succeed, so a true result shows that the signed text was passed through.
  TAssinaNFe a;
  a.XmlNfe = assinada;
  EXPECT_TRUE(a.Executa());
  EXPECT_EQ(a.XmlRetorno(), assinada);

  SCOPED_TRACE("a wrong password is a signing failure that does not show the password");
  TAssinaNFe b;
  Prepara(b);
  // The wrong password contains the real one after a prefix. If the error detail repeated the
  // password it was given, the search for the real one would find it.
  b.PasswordCertificado = QStringLiteral("errada-") + Sefaz->Senha();
  b.XmlNfe = NotaAmostra(++gNumero);
  EXPECT_FALSE(b.Executa());
  EXPECT_EQ(b.Status(), QStringLiteral("9200"));
  EXPECT_FALSE(b.Detalhe().contains(Sefaz->Senha()));
}

TEST_F(ConectorTest, SynchronousAuthorisationDuplicateAndQuery) {
  QString chave;
  TRecepcaoNFe r;
  Prepara(r);
  r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
  r.Sincronia = QStringLiteral("1");
  r.Lote = 7;
  r.XmlNfe = Assinada(++gNumero, &chave);
  ASSERT_TRUE(r.Executa()) << r.Motivo().toStdString() << r.Detalhe().toStdString();
  EXPECT_FALSE(r.XmlNfe.contains(u'\n')) << "no edit characters in the signed note";
  EXPECT_EQ(r.Status(), QStringLiteral("100"));
  EXPECT_EQ(r.Motivo(), QStringLiteral("Autorizado o uso da NF-e"));
  EXPECT_EQ(r.ChaveNfe, chave);
  EXPECT_EQ(r.Protocolo().size(), 15);
  EXPECT_TRUE(r.NroRecibo().isEmpty());
  // A lower bound is enough here: it shows that the receipt time was read from the reply and not
  // left at an early default.
  EXPECT_GT(r.DtHrRecebimento(), EncodeDate(2020, 1, 1));
  EXPECT_TRUE(r.XmlRetorno().startsWith(QStringLiteral("<retEnviNFe")));
  EXPECT_TRUE(r.XmlEnvio().startsWith(QStringLiteral("<enviNFe")));
  // The processed document: the NF-e as signed with its protocol, valid and still verifying.
  QString saida;
  EXPECT_TRUE(ValidaXsd(r.XmlCompactado, QStringLiteral("nfe-4.00/procNFe_v4.00.xsd"), &saida)) << saida.toStdString();
  EXPECT_TRUE(VerificaXmlsec(r.XmlCompactado, QStringLiteral("infNFe"), &saida)) << saida.toStdString();
  EXPECT_TRUE(ValidaXsd(r.XmlRetorno(), QStringLiteral("nfe-4.00/retEnviNFe_v4.00.xsd"), &saida))
      << saida.toStdString();

  TRecepcaoNFe dup;
  Prepara(dup);
  dup.urlRecepcao = r.urlRecepcao;
  dup.Sincronia = QStringLiteral("1");
  // The same signed text goes out again from a new object. The answer is a rejection, so Executa
  // is true, the status is 204 and the protocol of the first authorisation is not handed back as
  // if it belonged to this call.
  dup.XmlNfe = r.XmlNfe;
  EXPECT_TRUE(dup.Executa());
  EXPECT_EQ(dup.Status(), QStringLiteral("204"));
  EXPECT_TRUE(dup.Motivo().startsWith(QStringLiteral("Rejeição: Duplicidade de NF-e")));
  EXPECT_TRUE(dup.Protocolo().isEmpty());

  TConsultaNFe q;
  Prepara(q);
  q.UrlConsultaNfe = Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4"));
  q.ChaveNfe = chave;
  EXPECT_TRUE(q.Executa());
  EXPECT_EQ(q.Status(), QStringLiteral("100"));
  EXPECT_EQ(q.Protocolo(), r.Protocolo());
  EXPECT_EQ(q.ChaveNfe, chave);
  // The processed document can also be built from the signed note and a later query reply, which
  // gives a way to recover it when the original authorisation reply is not at hand.
  const QString proc = MontaNfeProc(r.XmlNfe, q.XmlRetorno());
  EXPECT_TRUE(ValidaXsd(proc, QStringLiteral("nfe-4.00/procNFe_v4.00.xsd"), &saida)) << saida.toStdString();

  QString desconhecida;
  // Called only for the key it yields; the note is never sent, so the authority does not know it.
  // The query object is reused and held a protocol from the previous call, so the empty protocol
  // below also shows that a new call clears the old result.
  NotaAmostra(++gNumero, &desconhecida);
  q.ChaveNfe = desconhecida;
  EXPECT_TRUE(q.Executa());
  EXPECT_EQ(q.Status(), QStringLiteral("217"));
  EXPECT_TRUE(q.Protocolo().isEmpty());
}

TEST_F(ConectorTest, AsynchronousBatchReceiptThenProtocol) {
  QString chave;
  TRecepcaoNFe r;
  Prepara(r);
  r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
  // With 0 the authority only takes the batch in: 103 and a receipt number. There is no protocol
  // yet, and so no processed document in XmlCompactado. The result is fetched later with the
  // receipt.
  r.Sincronia = QStringLiteral("0");
  r.XmlNfe = Assinada(++gNumero, &chave);
  ASSERT_TRUE(r.Executa());
  EXPECT_EQ(r.Status(), QStringLiteral("103"));
  EXPECT_EQ(r.NroRecibo().size(), 15);
  EXPECT_TRUE(r.Protocolo().isEmpty());
  EXPECT_TRUE(r.XmlCompactado.isEmpty());

  TRetRecepcaoNFe rr;
  Prepara(rr);
  rr.urlRetRecepcao = Sefaz->Url(QStringLiteral("NFeRetAutorizacao4"));
  rr.NroRecibo = r.NroRecibo();
  // The authority answers the first query of a receipt with 105, still in process, and the second
  // with the result. A caller must therefore repeat the query while it gets 105.
  EXPECT_TRUE(rr.Executa());
  EXPECT_EQ(rr.Status(), QStringLiteral("105"));
  EXPECT_TRUE(rr.Protocolo().isEmpty());
  EXPECT_TRUE(rr.Executa());
  EXPECT_EQ(rr.Status(), QStringLiteral("100"));
  EXPECT_EQ(rr.Protocolo().size(), 15);
  QString saida;
  EXPECT_TRUE(ValidaXsd(rr.XmlRetorno(), QStringLiteral("nfe-4.00/retConsReciNFe_v4.00.xsd"), &saida))
      << saida.toStdString();
  EXPECT_TRUE(ValidaXsd(MontaNfeProc(r.XmlNfe, rr.XmlRetorno()), QStringLiteral("nfe-4.00/procNFe_v4.00.xsd")));
}

TEST_F(ConectorTest, DeniedAndRejectedOnBothRoads) {
  // Controle takes key=value lines. Without cStat a denial gives 110 and a rejection 539;
  // alvo=recibo moves the outcome from the batch reply to the receipt query. A denied note carries
  // a protocol, a rejected one does not, and TemProtocolo holds that difference.
  struct {
    const char* Controle;
    const char* Sincronia;
    const char* Status;
    bool TemProtocolo;
  } casos[] = {
      {"modo=denega", "1", "110", true},
      {"modo=denega\ncStat=301\nxMotivo=Uso Denegado: Irregularidade fiscal do emitente", "1", "301", true},
      {"modo=denega\ncStat=302\nxMotivo=Uso Denegado: Irregularidade fiscal do destinatario\nalvo=recibo", "0", "302",
       true},
      {"modo=rejeita", "1", "539", false},
      {"modo=rejeita\ncStat=610\nxMotivo=Rejeição: Total da NF difere\nalvo=recibo", "0", "610", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Controle);
    // SetUp runs once per test, not per row, so the mode is reset here too; otherwise a cStat or
    // alvo given in one row could remain for the next.
    Sefaz->Normal();
    Sefaz->Controle(QString::fromUtf8(c.Controle));
    TRecepcaoNFe r;
    Prepara(r);
    r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
    r.Sincronia = QString::fromLatin1(c.Sincronia);
    r.XmlNfe = Assinada(++gNumero);
    ASSERT_TRUE(r.Executa());
    QString status = r.Status(), protocolo = r.Protocolo();
    // Only the rows with alvo=recibo get here. The 302 row, for example, receives 103 for the
    // batch, 105 on the first query and 302 with a protocol on the second; the last answer
    // replaces the one for the batch.
    if (r.Status() == u"103") {
      TRetRecepcaoNFe rr;
      Prepara(rr);
      rr.urlRetRecepcao = Sefaz->Url(QStringLiteral("NFeRetAutorizacao4"));
      rr.NroRecibo = r.NroRecibo();
      rr.Executa();
      EXPECT_EQ(rr.Status(), QStringLiteral("105"));
      rr.Executa();
      status = rr.Status();
      protocolo = rr.Protocolo();
    }
    EXPECT_EQ(status, QString::fromLatin1(c.Status));
    EXPECT_EQ(!protocolo.isEmpty(), c.TemProtocolo);
  }
}

TEST_F(ConectorTest, UnreachableAndSlowAuthority) {
  TConsultaServico c;
  Prepara(c);
  // Nothing is expected to listen on this loopback port, so the connection fails without touching
  // the authority. It must give the same 9100 as the timeout further down.
  c.UrlConsultaServico = QStringLiteral("https://127.0.0.1:9/ws/NFeStatusServico4");
  EXPECT_FALSE(c.Executa());
  EXPECT_EQ(c.Status(), QStringLiteral("9100"));
  EXPECT_TRUE(c.Motivo().startsWith(QStringLiteral("Não foi possível comunicar")));

  Sefaz->Controle(QStringLiteral("modo=lento\natraso=3000"));
  // The answer is held back for about three seconds: a limit of 1 gives up first, and a limit of
  // 10 waits it out. The same object serves both calls, so the variable has to be read at each
  // call and not once when the object is built.
  qputenv("QUARN_NFE_TIMEOUT", "1");
  c.UrlConsultaServico = Sefaz->Url(QStringLiteral("NFeStatusServico4"));
  EXPECT_FALSE(c.Executa());
  EXPECT_EQ(c.Status(), QStringLiteral("9100"));
  qputenv("QUARN_NFE_TIMEOUT", "10");
  EXPECT_TRUE(c.Executa()) << "a patient caller gets the slow answer";
  EXPECT_EQ(c.Status(), QStringLiteral("107"));
}

TEST_F(ConectorTest, ServerWithoutTheTrustedAuthorityIsRefused) {
  // The system bundle does not hold the suite's own CA, so the server's certificate cannot be
  // verified and the call ends as a communication failure.
  qputenv("QUARN_NFE_CAINFO", "/etc/ssl/certs/ca-certificates.crt");
  TConsultaServico c;
  Prepara(c);
  c.UrlConsultaServico = Sefaz->Url(QStringLiteral("NFeStatusServico4"));
  EXPECT_FALSE(c.Executa());
  // SetUp does not restore this variable, and later tests cannot reach the authority without it,
  // so it is put back before the last check.
  qputenv("QUARN_NFE_CAINFO", QFile::encodeName(Sefaz->Ca()));
  EXPECT_EQ(c.Status(), QStringLiteral("9100"));
}

TEST_F(ConectorTest, CancellationCorrectionLetterAndEpecEvents) {
  QString protocolo;
  const QString chave = Autoriza(++gNumero, &protocolo);
  // Builds an event with the fields common to the three types used here; the type-specific ones
  // are set by each caller. It hands out a unique_ptr, so each event is a separate object that the
  // test can inspect later.
  auto evento = [&](const char* tipo) {
    auto e = std::make_unique<TEvento>();
    Prepara(*e);
    e->UrlEvento = Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4"));
    e->TipoEvento = QString::fromLatin1(tipo);
    e->ChaveNfe = chave;
    e->Sequencia = 1;
    e->FusoLocal = 3;
    e->DtHrRequisicao = e->AgoraNoFuso();  // the instant sent, in its offset
    e->Lote = 42;
    return e;
  };
  auto cce = evento("110110");
  cce->OrgaoRecepcaoEve = QStringLiteral("42");
  // The text holds what the sent XML must not: accents are dropped, the ampersand becomes "e", and
  // CR and LF turn into one space each. That is why two spaces are expected before 123 in the
  // check below.
  cce->MotivoOUCorrecao = QStringLiteral("Correção do endereço: rua & número\r\n123");
  ASSERT_TRUE(cce->Executa()) << cce->Motivo().toStdString();
  EXPECT_EQ(cce->Status(), QStringLiteral("135"));
  EXPECT_EQ(cce->ProtocoloEvento().size(), 15);
  // The batch number is padded to 15 digits: 42 becomes 13 zeros followed by 42.
  EXPECT_TRUE(cce->XmlEnvioEvento().contains(QStringLiteral("<idLote>000000000000042</idLote>")));
  EXPECT_TRUE(cce->XmlEnvioEvento().contains(QStringLiteral("-03:00</dhEvento>")));
  EXPECT_TRUE(cce->XmlEnvioEvento().contains(QStringLiteral("<xCorrecao>Correcao do endereco: rua e numero  123")));
  QString saida;
  EXPECT_TRUE(VerificaXmlsec(cce->XmlEnvio(), QStringLiteral("infEvento"), &saida)) << saida.toStdString();
  EXPECT_TRUE(ValidaXsd(cce->XmlEnvio(), QStringLiteral("nfe-event-cce/envCCe_v1.00.xsd"), &saida))
      << saida.toStdString();

  auto canc = evento("110111");
  canc->Sequencia = 5;  // a cancellation is always sequence 1
  canc->Protocolo = protocolo;
  canc->MotivoOUCorrecao = QStringLiteral("Nota emitida em duplicidade por erro de digitação");
  ASSERT_TRUE(canc->Executa());
  EXPECT_EQ(canc->Status(), QStringLiteral("135"));
  EXPECT_TRUE(canc->XmlEnvioEvento().contains(QStringLiteral("<nSeqEvento>1</nSeqEvento>")));
  // The event Id is "ID", the 6-digit type, the 44-digit key and a 2-digit sequence, 54 characters
  // in all. The 5 assigned above would have ended it in 05.
  EXPECT_TRUE(canc->XmlEnvioEvento().contains(QStringLiteral("Id=\"ID110111") + chave + QStringLiteral("01\"")));
  EXPECT_TRUE(ValidaXsd(canc->XmlRetorno(), QStringLiteral("nfe-event-canc/retEnvEventoCancNFe_v1.00.xsd"), &saida))
      << saida.toStdString();
  // Type, key and sequence equal those of the first cancellation, so the event has the same
  // identity and is refused although it is a new object.
  auto outra = evento("110111");
  outra->Protocolo = protocolo;
  outra->MotivoOUCorrecao = canc->MotivoOUCorrecao;
  ASSERT_TRUE(outra->Executa());
  EXPECT_EQ(outra->Status(), QStringLiteral("573")) << "the same event twice";

  TConsultaNFe q;
  Prepara(q);
  q.UrlConsultaNfe = Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4"));
  q.ChaveNfe = chave;
  q.Executa();
  EXPECT_EQ(q.Status(), QStringLiteral("101"));

  SCOPED_TRACE("EPEC for a key the authority does not know yet");
  QString nova;
  // EPEC registers a note in advance, so its key has to be one the authority has not received. The
  // answer is then 136, an event registered without a linked note, where the events on the
  // authorised note gave 135.
  NotaAmostra(++gNumero, &nova);
  auto epec = evento("110140");
  epec->ChaveNfe = nova;
  epec->MotivoOUCorrecao = QStringLiteral("EPEC");
  epec->DhEmissao = Now();
  epec->TipoNota = 1;
  epec->IEEmitente = QStringLiteral("253346251");
  epec->UF = QStringLiteral("SC");
  epec->SetCpfCnpj(QStringLiteral("12345678909"));
  epec->vNF = 1234.5;
  epec->vICMS = 123.45;
  ASSERT_TRUE(epec->Executa()) << epec->Motivo().toStdString();
  EXPECT_EQ(epec->Status(), QStringLiteral("136"));
  EXPECT_TRUE(ValidaXsd(epec->XmlRetorno(), QStringLiteral("nfe-event-epec/retEnvEPEC_v1.00.xsd"), &saida))
      << saida.toStdString();
  // The values are formatted on the way out: an 11-digit document goes into CPF, 1234.5 is written
  // with two decimals, and the receiving body is 91, the national environment, instead of the
  // state's 42.
  EXPECT_TRUE(epec->XmlEnvioEvento().contains(QStringLiteral("<cOrgao>91</cOrgao>")));
  EXPECT_TRUE(epec->XmlEnvioEvento().contains(QStringLiteral("<CPF>12345678909</CPF>")));
  EXPECT_TRUE(epec->XmlEnvioEvento().contains(QStringLiteral("<vNF>1234.50</vNF>")));
}

TEST_F(ConectorTest, NumberVoidingAndDpec) {
  TInutilizaNfe i;
  Prepara(i);
  i.urlInutilizacao = Sefaz->Url(QStringLiteral("NFeInutilizacao4"));
  i.Setano(2026);
  i.modNF = 55;
  i.serie = 1;
  i.nNFIni = 1;
  i.nNFFin = 10;
  i.xJust = QStringLiteral("Numeração pulada por falha do sistema & da rede");
  // State 42, year 26, the 14-digit CNPJ, model 55, series 001, then first and last number in 9
  // digits each: 000000001 and 000000010. That makes 41 digits, with no check digit.
  EXPECT_EQ(i.ChaveDeAcesso(), QStringLiteral("4226") + kCnpj + QStringLiteral("55001000000001000000010"));
  ASSERT_TRUE(i.Executa()) << i.Motivo().toStdString();
  EXPECT_EQ(i.Status(), QStringLiteral("102"));
  EXPECT_EQ(i.Protocolo().size(), 15);
  QString saida;
  EXPECT_TRUE(ValidaXsd(i.XmlEnvio(), QStringLiteral("nfe-4.00/inutNFe_v4.00.xsd"), &saida)) << saida.toStdString();
  EXPECT_TRUE(VerificaXmlsec(i.XmlEnvio(), QStringLiteral("infInut"), &saida)) << saida.toStdString();
  EXPECT_TRUE(i.XmlInutilizacao.contains(QStringLiteral("<ProcInutNFe versao=\"4.00\"")));
  EXPECT_TRUE(i.XmlInutilizacao.contains(QStringLiteral("<nProt>") + i.Protocolo()));

  QTemporaryDir pasta;
  // A static setting that names where returned documents are written. It is cleared after the file
  // is read because the temporary folder disappears at the end of the test, and a later call must
  // not be left pointing at it.
  TRecepcaoDpec::PastaRetornos() = pasta.path();
  QString chave;
  NotaAmostra(++gNumero, &chave);
  TRecepcaoDpec d;
  Prepara(d);
  d.urlRecepcaoDpec = Sefaz->Url(QStringLiteral("SCERecepcaoRFB"));
  d.verProc = QStringLiteral("1.0.0");
  d.IEEmitente = QStringLiteral("253346251");
  d.chNFe = chave;
  d.SetCpfCnpj(QStringLiteral("11222333000181"));
  d.UF = QStringLiteral("SC");
  d.vNF = 1000;
  d.vICMS = 170;
  ASSERT_TRUE(d.Executa()) << d.Motivo().toStdString();
  EXPECT_EQ(d.Status(), QStringLiteral("124"));
  EXPECT_FALSE(d.NroRegDpec().isEmpty());
  EXPECT_GT(d.DtHrRegDpec(), EncodeDate(2020, 1, 1));
  QFile arq(pasta.filePath(QStringLiteral("Ret_DPec_") + chave + QStringLiteral(".xml")));
  ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(arq.readAll()).contains(QStringLiteral("Contingência Eletrônica")));
  TRecepcaoDpec::PastaRetornos().clear();

  SCOPED_TRACE("a key that is not 44 digits never names a file");
  TRecepcaoDpec ruim;
  Prepara(ruim);
  ruim.urlRecepcaoDpec = d.urlRecepcaoDpec;
  // The key becomes part of the file name Ret_DPec_ plus key, so separators and dots in it would
  // lead out of the folder. This case ends in an exception instead of a false result, so callers
  // have to be ready for both.
  ruim.chNFe = QStringLiteral("../../etc/x");
  EXPECT_THROW(ruim.Executa(), EInOutError);
}

TEST_F(ConectorTest, DistributionBatchByNsu) {
  QUARN_PULA_SEM_AMOSTRAS();  // the authority's queue: the published documents
  TDistribuicaoDFe d;
  Prepara(d);
  d.urlDistribuicaoDFe = Sefaz->Url(QStringLiteral("NFeDistribuicaoDFe"));
  // NSU is the authority's running number for distributed documents. Starting from 0 asks for the
  // queue from its beginning, and the reply is a batch with status 138.
  d.ultNSU = 0;
  ASSERT_TRUE(d.Executa()) << d.Motivo().toStdString();
  EXPECT_EQ(d.Status(), QStringLiteral("138"));
  QString saida;
  EXPECT_TRUE(ValidaXsd(d.XmlRetorno(), QStringLiteral("nfe-distdfe/retDistDFeInt_v1.01.xsd"), &saida))
      << saida.toStdString();
  auto ret = retDistDFeInt_v100::GetretDistDFeIntData(d.XmlRetorno().toUtf8(), XMLBindingOptions | doReadOnly);
  ASSERT_GT(ret->Get_loteDistDFeInt()->GetCount(), 10);
  auto doc = ret->Get_loteDistDFeInt()->Items(0);
  EXPECT_EQ(doc->Get_NSU(), QStringLiteral("000000000000001"));
  EXPECT_EQ(doc->Get_schema(), QStringLiteral("procNFe_v4.00.xsd"));
  // Each item carries its document compressed and Base64-encoded, so it has to be unpacked before
  // its root element can be seen.
  EXPECT_TRUE(DescompactaXmlBase64(doc->GetText()).contains(QStringLiteral("<nfeProc")));
  const QString maxNSU = ExtraiTagXML(d.XmlRetorno(), QStringLiteral("maxNSU"), false);
  // Asking again from the highest number leaves nothing newer, hence 137. A caller moves through
  // the queue by feeding the number reached back into ultNSU.
  d.ultNSU = maxNSU.toInt();
  ASSERT_TRUE(d.Executa());
  EXPECT_EQ(d.Status(), QStringLiteral("137"));

  SCOPED_TRACE("a DF-e service call without its JSON body fails with a clear reason, nothing sent");
  EXPECT_FALSE(d.ExecutaBrivo());
  EXPECT_EQ(d.Status(), QStringLiteral("9400"));
  EXPECT_TRUE(d.Motivo().contains(QStringLiteral("BRIVO"))) << d.Motivo().toStdString();
  TIniciaVendaNorvelSat sat;  // no middleware address
  EXPECT_FALSE(sat.Executa());
  EXPECT_TRUE(sat.XmlRetorno().contains(QStringLiteral("<NfeStatus>9400</NfeStatus>")));
}

// ---- The checks of the real service ----

TEST_F(ConectorTest, TheProductionEnvironmentIsRefusedOnEveryService) {
  QString protocolo;
  const QString chave = Autoriza(++gNumero, &protocolo);
  QString saida;

  TConsultaServico st;
  Prepara(st);
  st.Ambiente = 1;
  st.UrlConsultaServico = Sefaz->Url(QStringLiteral("NFeStatusServico4"));
  // The refusal is an ordinary answer from the authority, so Executa stays true for each service
  // below and only the status tells of it. The replies must still fit their schemas, and no
  // protocol may be given out.
  EXPECT_TRUE(st.Executa());
  EXPECT_EQ(st.Status(), QStringLiteral("252")) << "status";
  EXPECT_TRUE(ValidaXsd(st.XmlRetorno(), QStringLiteral("nfe-4.00/retConsStatServ_v4.00.xsd"), &saida))
      << saida.toStdString();

  QString motivo;
  QString producao = NotaAmostra(++gNumero);
  // tpAmb in the note and Ambiente in the batch are changed together, so that the two agree and
  // 252 can only come from the mismatch with the authority's own environment.
  producao.replace(QStringLiteral("<tpAmb>2</tpAmb>"), QStringLiteral("<tpAmb>1</tpAmb>"));
  EXPECT_EQ(EnviaTexto(producao, {}, 1, &motivo), QStringLiteral("252")) << "authorisation";
  EXPECT_EQ(motivo, QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento"));

  TConsultaNFe q;
  Prepara(q);
  q.Ambiente = 1;
  q.UrlConsultaNfe = Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4"));
  q.ChaveNfe = chave;
  EXPECT_TRUE(q.Executa());
  EXPECT_EQ(q.Status(), QStringLiteral("252")) << "query";
  EXPECT_TRUE(q.Protocolo().isEmpty());

  TEvento canc;
  Prepara(canc);
  canc.Ambiente = 1;
  canc.UrlEvento = Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4"));
  canc.TipoEvento = QStringLiteral("110111");
  canc.ChaveNfe = chave;
  canc.Sequencia = 1;
  canc.FusoLocal = 3;
  canc.DtHrRequisicao = canc.AgoraNoFuso();
  canc.Protocolo = protocolo;
  canc.MotivoOUCorrecao = QStringLiteral("Cancelamento pedido no ambiente de producao");
  EXPECT_TRUE(canc.Executa()) << canc.Motivo().toStdString();
  EXPECT_EQ(canc.Status(), QStringLiteral("252")) << "cancellation";
  EXPECT_TRUE(ValidaXsd(canc.XmlRetorno(), QStringLiteral("nfe-event-canc/retEnvEventoCancNFe_v1.00.xsd"), &saida))
      << saida.toStdString();

  TInutilizaNfe i;
  Prepara(i);
  i.Ambiente = 1;
  i.urlInutilizacao = Sefaz->Url(QStringLiteral("NFeInutilizacao4"));
  i.Setano(2026);
  i.modNF = 55;
  i.serie = 7;
  i.nNFIni = 1;
  i.nNFFin = 2;
  i.xJust = QStringLiteral("Inutilizacao pedida no ambiente de producao");
  EXPECT_TRUE(i.Executa()) << i.Motivo().toStdString();
  EXPECT_EQ(i.Status(), QStringLiteral("252")) << "voiding";
  EXPECT_TRUE(i.Protocolo().isEmpty());

  SCOPED_TRACE("nothing of it took effect: the note is still authorised");
  // The same query object goes back to the test environment. Had the refused cancellation been
  // registered, the answer would be 101, as it is after a real cancellation.
  q.Ambiente = 2;
  EXPECT_TRUE(q.Executa());
  EXPECT_EQ(q.Status(), QStringLiteral("100"));
}

TEST_F(ConectorTest, TheNoteItselfIsCheckedAsTheRealServiceChecksIt) {
  struct TCaso {
    const char* Nome;
    std::function<QString(QString)> Altera;
    const char* Status;
  };
  // Taken once, so all date cases are measured from the same moment. The offset is three hours
  // west, -10800 seconds.
  const QDateTime agora = QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600);
  auto dhEmi = [](const QDateTime& d) {
    // The key's year and month follow the moment of issue, as the authority checks them.
    return [d](QString x) { return NotaEmitidaEm(x, d); };
  };
  // Each change is made before signing, so the signature is good and only the content can be
  // refused. Two minutes ahead is tolerated, ten are not; 29 days back pass, 31 do not. In the UTC
  // case 15:00 UTC is written as 15:00-03:00, which is 18:00 UTC, three hours ahead. Replacing nNF
  // alone leaves the old number in the key, hence 502.
  const TCaso casos[] = {
      {"as issued now", [](QString x) { return x; }, "100"},
      {"key number differs from nNF",
       [](QString x) {
         x.replace(QRegularExpression(QStringLiteral("<nNF>(\\d+)</nNF>")), QStringLiteral("<nNF>999999</nNF>"));
         return x;
       },
       "502"},
      {"issued 10 minutes ahead of the receipt", dhEmi(agora.addSecs(600)), "703"},
      {"a machine's UTC wall clock written with -03:00",
       dhEmi(QDateTime(agora.toUTC().date(), agora.toUTC().time(), QTimeZone(-3 * 3600))), "703"},
      {"issued 2 minutes ahead (clock drift)", dhEmi(agora.addSecs(120)), "100"},
      {"issued 31 days ago", dhEmi(agora.addDays(-31)), "228"},
      {"issued 29 days ago", dhEmi(agora.addDays(-29)), "100"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    QString motivo;
    // Every row takes a new number, since several rows expect an authorisation and a repeated one
    // would be answered as a duplicate.
    EXPECT_EQ(EnviaTexto(c.Altera(NotaAmostra(++gNumero)), {}, 2, &motivo), QString::fromLatin1(c.Status))
        << motivo.toStdString();
  }
}

TEST_F(ConectorTest, TheSignerCertificateMustBeOfTheChainAndOfTheEmitter) {
  QString motivo;
  // What must agree is the CNPJ base, its first 8 digits. 99888777 differs from the issuer's
  // 11222333 and is refused with 213, while the branch 11222333000262 shares the base and may
  // sign.
  const QString outroCnpj = CertificadoDeTeste(QStringLiteral("outro"), QStringLiteral("OUTRA REVENDA:99888777000166"), true);
  EXPECT_EQ(EnviaTexto(NotaAmostra(++gNumero), outroCnpj, 2, &motivo), QStringLiteral("213")) << motivo.toStdString();
  EXPECT_EQ(motivo, QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
  const QString filial = CertificadoDeTeste(QStringLiteral("filial"), QStringLiteral("REVENDA FILIAL:11222333000262"), true);
  EXPECT_EQ(EnviaTexto(NotaAmostra(++gNumero), filial, 2, &motivo), QStringLiteral("100"))
      << "a branch of the same company signs for it: " << motivo.toStdString();
  // The common name holds the issuer's own CNPJ, so the ownership rule is met and the chain is the
  // only thing left to refuse.
  const QString foraDaCadeia =
      CertificadoDeTeste(QStringLiteral("fora"), QStringLiteral("REVENDA DE TESTE:") + kCnpj, false);
  EXPECT_EQ(EnviaTexto(NotaAmostra(++gNumero), foraDaCadeia, 2, &motivo), QStringLiteral("293")) << motivo.toStdString();
  EXPECT_EQ(motivo, QStringLiteral("Rejeição: Certificado Assinatura com erro na cadeia de certificação"));

  SCOPED_TRACE("voiding signed by another company");
  TInutilizaNfe i;
  Prepara(i);
  i.PathCertificado = outroCnpj;
  i.urlInutilizacao = Sefaz->Url(QStringLiteral("NFeInutilizacao4"));
  i.Setano(2026);
  i.modNF = 55;
  i.serie = 8;
  i.nNFIni = 1;
  i.nNFFin = 2;
  i.xJust = QStringLiteral("Inutilizacao assinada por outra empresa");
  EXPECT_TRUE(i.Executa()) << i.Motivo().toStdString();
  EXPECT_EQ(i.Status(), QStringLiteral("213"));
}

TEST_F(ConectorTest, VoidedRangesAreKept) {
  // Series 3 of the sample: an authorised number, then ranges around it.
  QString chave;
  const int usado = ++gNumero;
  EXPECT_EQ(EnviaTexto(NotaAmostra(usado, &chave)), QStringLiteral("100"));
  // Voids an inclusive range of series 3 and returns the status. The reply is validated on
  // refusals too, and the series matches the sample note's, without which the ranges and the notes
  // would not meet.
  auto inutiliza = [&](qint64 Ini, qint64 Fin, QString* Motivo = nullptr) {
    TInutilizaNfe i;
    Prepara(i);
    i.urlInutilizacao = Sefaz->Url(QStringLiteral("NFeInutilizacao4"));
    i.Setano(2026);
    i.modNF = 55;
    i.serie = 3;
    i.nNFIni = Ini;
    i.nNFFin = Fin;
    i.xJust = QStringLiteral("Numeracao pulada por falha do sistema");
    EXPECT_TRUE(i.Executa()) << i.Motivo().toStdString();
    QString saida;
    EXPECT_TRUE(ValidaXsd(i.XmlRetorno(), QStringLiteral("nfe-4.00/retInutNFe_v4.00.xsd"), &saida))
        << saida.toStdString();
    if (Motivo) *Motivo = i.Motivo();
    return i.Status();
  };
  QString motivo;
  // With usado at 150 the range is 149 to 151: one used number in the middle is enough to refuse
  // all of it.
  EXPECT_EQ(inutiliza(usado - 1, usado + 1, &motivo), QStringLiteral("241")) << "a range holding an authorised number";
  EXPECT_EQ(motivo, QStringLiteral("Rejeição: Um número da faixa já foi utilizado"));
  EXPECT_EQ(inutiliza(900001, 900010), QStringLiteral("102"));
  // Overlaps the voided range in 900005 to 900010. The next call then voids 900011 to 900020
  // without trouble, which shows that the refused request left none of its numbers voided and that
  // 900010 was the last one taken.
  EXPECT_EQ(inutiliza(900005, 900020, &motivo), QStringLiteral("256")) << "voided twice";
  EXPECT_EQ(motivo, QStringLiteral("Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ"));
  EXPECT_EQ(inutiliza(900011, 900020), QStringLiteral("102")) << "the next range";
  EXPECT_EQ(EnviaTexto(NotaAmostra(900007), {}, 2, &motivo), QStringLiteral("206")) << "a voided number sent";
  EXPECT_EQ(motivo, QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"));
}

// Last: nothing logged, traced or kept by the authority carries the certificate password, a
// private key or the PKCS#12 contents.
// A reply past the bound the connector reads (16 MiB) is refused while it arrives, as a failed
// call: a status beginning with "9" and Executa false, whether the server announces its size or
// only closes the connection. The peer is a TLS server of its own (a separate process: the
// connector's call blocks this thread) sending a well-formed status reply whose reason is padded
// one byte past the bound.
TEST_F(ConectorTest, AReplyPastTheBoundIsRefused) {
  QTemporaryDir pasta;
  const QString cert = pasta.filePath(QStringLiteral("grande.crt")),
                chave = pasta.filePath(QStringLiteral("grande.key"));
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 chave, "-out", cert, "-days", "2", "-subj", "/CN=grande", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0)
      << openssl.readAllStandardError().toStdString();
  // 16 * 1024 * 1024 is 16777216 bytes, the figure expected in the error detail. The server is
  // told to send one byte more, 16777217, the smallest body that must be refused.
  const qint64 limite = 16 * 1024 * 1024;
  // Listens on a free port and prints it, then reads each request to the end before answering. The
  // padding is the requested total minus the fixed start and end, so the body has exactly that
  // size and stays well-formed. It is sent in 64 KiB blocks and computed again for the next
  // connection. A client that hangs up midway raises an exception, and the loop goes on accepting.
  const char* servidor = R"(
import socket, ssl, sys
cert, chave, total, anuncia = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
inicio = (b'<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">'
          b'<soap:Body><nfeResultMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4">'
          b'<retConsStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><tpAmb>2</tpAmb>'
          b'<verAplic>X</verAplic><cStat>107</cStat><xMotivo>')
fim = b'</xMotivo><cUF>42</cUF></retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>'
enchimento = total - len(inicio) - len(fim)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, chave)
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept()
    try:
        t = ctx.wrap_socket(c, server_side=True)
        dados = b""
        while b"\r\n\r\n" not in dados:
            dados += t.recv(65536)
        cab, _, corpo = dados.partition(b"\r\n\r\n")
        n = 0
        for l in cab.split(b"\r\n"):
            if l.lower().startswith(b"content-length:"):
                n = int(l.split(b":")[1])
        while len(corpo) < n:
            corpo += t.recv(65536)
        t.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n" +
                  (b"Content-Length: %d\r\n" % total if anuncia else b"") + b"Connection: close\r\n\r\n" + inicio)
        bloco = b"a" * 65536
        while enchimento > 0:
            k = min(len(bloco), enchimento)
            t.sendall(bloco[:k])
            enchimento -= k
        t.sendall(fim)
        enchimento = total - len(inicio) - len(fim)
        t.close()
    except Exception:
        pass
)";
  // The trusted CA is switched to the new server's certificate for this test and put back at the
  // end, so that later calls can again verify the authority.
  const QByteArray caAntes = qgetenv("QUARN_NFE_CAINFO");
  qputenv("QUARN_NFE_CAINFO", QFile::encodeName(cert));
  for (const char* anuncia : {"1", "0"}) {
    SCOPED_TRACE(anuncia);
    QProcess peer;
    peer.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(servidor), cert, chave,
                                           QString::number(limite + 1), QLatin1String(anuncia)});
    // The port is printed after listen(), so once the line arrives the connection can be made
    // without a further wait. A server that failed to start shows its error text here.
    ASSERT_TRUE(peer.waitForReadyRead(30000)) << peer.readAllStandardError().toStdString();
    const int porta = QString::fromLatin1(peer.readLine()).trimmed().toInt();
    ASSERT_GT(porta, 0);
    TConsultaServico c;
    Prepara(c);
    c.UrlConsultaServico = QStringLiteral("https://127.0.0.1:%1/ws/NFeStatusServico4").arg(porta);
    EXPECT_FALSE(c.Executa());
    EXPECT_TRUE(c.Status().startsWith(u'9')) << c.Status().toStdString();
    // The code differs from the 9100 of a failed connection, so the test cannot pass merely
    // because the server was unreachable.
    EXPECT_EQ(c.Status(), QStringLiteral("9300"));
    EXPECT_TRUE(c.Motivo().contains(QStringLiteral("acima do limite"))) << c.Motivo().toStdString();
    EXPECT_TRUE(c.Detalhe().contains(QStringLiteral("16777216"))) << c.Detalhe().toStdString();
    // The oversized text must not be handed on: whatever XmlRetorno contains is far smaller than
    // the refused body.
    EXPECT_LT(c.XmlRetorno().size(), 1000);
    // The server loops forever and has to be stopped from here. Waiting afterwards lets the
    // process end before its QProcess object is destroyed.
    peer.kill();
    peer.waitForFinished(10000);
  }
  qputenv("QUARN_NFE_CAINFO", caAntes);
}

TEST_F(ConectorTest, ZzNoSecretInLogsOrTraces) {
  // Googletest runs tests in the order they are defined unless told to shuffle, so by now the log
  // holds the whole suite. This authorisation makes sure that signing and sending are also covered
  // when the test runs alone.
  Autoriza(++gNumero);
  QStringList textos;
  {
    QMutexLocker l(&gMutexLog);
    // Copied under the lock and searched without it, so the handler can go on recording messages
    // meanwhile.
    textos = gLog;
  }
  // With an empty list the loop below would find nothing and pass without having checked anything.
  ASSERT_FALSE(textos.isEmpty());
  QFile log(Sefaz->Pasta() + QStringLiteral("/sefazlocal.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  textos.append(QString::fromUtf8(log.readAll()));
  const QString pasta = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + QStringLiteral("/work");
  for (const QString& n : QDir(pasta).entryList({QStringLiteral("*-eve.xml")}, QDir::Files)) {
    QFile f(pasta + u'/' + n);
    if (f.open(QIODevice::ReadOnly)) textos.append(QString::fromUtf8(f.readAll()));
  }
  QFile p12(Sefaz->Certificado());
  ASSERT_TRUE(p12.open(QIODevice::ReadOnly));
  // The first 40 Base64 characters stand for the first 30 bytes of the file, enough to recognise
  // it in a text without comparing the whole content.
  const QString p12b64 = QString::fromLatin1(p12.readAll().toBase64()).left(40);
  for (const QString& t : textos) {
    // The text itself is not added to the failure message, so a match does not copy the secret
    // into the test output.
    EXPECT_FALSE(t.contains(Sefaz->Senha()));
    EXPECT_FALSE(t.contains(QStringLiteral("PRIVATE KEY")));
    EXPECT_FALSE(t.contains(p12b64));
  }
}
}  // namespace
