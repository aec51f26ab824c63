// The DANFE wrappers and the NF-e e-mail of the client module: a missing DANFE module is
// reported, the PDF is saved by the module, and the mail reaches a local SMTP server (STARTTLS,
// login) with the XML and the DANFE PDF attached; every attempt leaves its real outcome in the
// e-mail log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "NfeModuloTeste.h"
#include "nfe/LigacaoFuncoesGerais.h"
#include "nfe/NFeUtil.h"
#include "nfe/ParamNfeRevenda.h"
#include "platform/data/SQLConnection.h"
#include "tests/support/CertificadoTeste.h"
#include "tests/support/ServidorSMTPTeste.h"
#include "util/CustomIdHTTP.h"
#include "util/QelUtils.h"

namespace nfe_email_danfe_test {

class EmailDanfeNfeTest : public NfeModuloTeste {
 protected:
  static void SetUpTestSuite() { TCertificadoSMTPSuite::Cria(); }
  static void TearDownTestSuite() { TCertificadoSMTPSuite::Libera(); }
  void SetUp() override {
    NfeModuloTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TCertificadoSMTPSuite::Confia();
    apl->SetPastaPrograma(pastaNfe.path());
    // As the shell does: the general functions publish the NF-e services (the DANFE's print
    // context among them).
    LigaNFeAsFuncoesGerais(*funcoes);
  }
  void TearDown() override {
    TCertificadoSMTPSuite::Esquece();
    NfeModuloTeste::TearDown();
  }

  // The fixture's note of Itens items generated: its access key (empty when the generation
  // failed) and its XML.
  QString GeraNota(int Itens, QString* Xml = nullptr) {
    InsereNota(Itens);
    nfe->AtribuiConexao(con->SQLConnection);
    QString status, descricao;
    EXPECT_TRUE(Gera(status, descricao)) << descricao.toStdString();
    if (Xml) *Xml = QString::fromUtf8(db->Scalar("select XML_NFE from FAT_MOVIMENTO_NFE").toByteArray());
    return db->Scalar("select NFE_CHAVE_ACESSO from FAT_MOVIMENTO_CAPA").toString();
  }
  // The generated note of the fixture, its XML stored as "<key>-nfe.xml" in the NF-e folder, and
  // the dealership set to mail it (with the PDF) to the local server on Porta.
  QString PreparaNotaEmitida(int Porta) {
    QString xml;
    const QString chave = GeraNota(3, &xml);
    QFile f(pastaNfe.path() + "/" + chave + "-nfe.xml");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    f.close();
    db->Exec(
        "UPDATE GER_REVENDA SET NFE_ENVIA_EMAIL = 'S', NFE_SERVIDOR_EMAIL = '127.0.0.1', NFE_PORTA_EMAIL = ?, "
        "NFE_USUARIO_EMAIL = 'usuario', NFE_SENHA_EMAIL = ?, NFE_UTILIZA_SSL_EMAIL = 'S', NFE_REQUER_TLS_EMAIL = "
        "'S', READTIMEOUT = 0, NFE_EMAIL_ENVIO = 'nfe@revenda.com.br', NFE_ASSUNTO_EMAIL = 'NF-e @NUMERO_NOTA@ de "
        "@DATA_EMISSAO@', NFE_MENSAGEM_EMAIL = 'Prezado @NOME_CLIENTE@,<@$><@#>segue a NF-e @CHAVE_NOTA@.', "
        "NFE_EMAIL_COPIA = 'copia@revenda.com.br', NFE_ENVIA_PDF = 'S'",
        {QString::number(Porta), Criptografa("segredo")});
    return chave;
  }
  // What Leitura (Python, with the received message as m) prints of a received message.
  QString LeMensagem(const QString& Arquivo, const char* Leitura) {
    QProcess p;
    p.start(
        PythonServidorSMTP(),
        {"-c",
         QStringLiteral("import sys, email, email.policy\n"
                        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n") +
             QString::fromUtf8(Leitura),
         Arquivo});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // The plain body of a received message, lines joined by "|".
  QString CorpoRecebido(const QString& Arquivo) {
    return LeMensagem(
        Arquivo, "print(m.get_body(('plain',)).get_content().strip().replace('\\r\\n', '|').replace('\\n', '|'))\n");
  }
  // The Reply-To, the subject and the attachments' names of a received message, one a line.
  QStringList CabecalhoRecebido(const QString& Arquivo) {
    return LeMensagem(Arquivo,
                      "print(m['Reply-To'])\n"
                      "print(m['Subject'])\n"
                      "for a in m.iter_attachments():\n"
                      "  print(a.get_filename())\n")
        .split('\n');
  }
  QString UltimoLog() {
    return db->Scalar("select OCORRENCIA_ENVIO from GER_LOG_ENVIO_XML order by SEQUENCIA desc rows 1").toString();
  }

};

TEST_F(EmailDanfeNfeTest, MissingDanfeModuleIsReported) {
  QTemporaryDir vazia;
  nfe->PastaModuloDanfe = vazia.path();
  EXPECT_TRUE(nfe->ImprimeDanfe("4226", TTipoIntegracaoNFe::tiSavrel, QString(), "", "", "", false, "", false))
      << "nothing to print without the XML";
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  EXPECT_FALSE(nfe->ImprimeDanfe("4226", TTipoIntegracaoNFe::tiSavrel, "<NFe/>", "", "", "", false, "", false));
  EXPECT_FALSE(nfe->UltimoErroDanfe().isEmpty());
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_TRUE(dialogos->Texts().value(0).contains(QString::fromUtf8("não impresso")))
      << dialogos->Texts().value(0).toStdString();
  QString pdf = "x";
  EXPECT_FALSE(nfe->SalvarDanfePDF("<NFe/>", "", "", "4226", pdf));
  EXPECT_TRUE(pdf.isEmpty());
}

TEST_F(EmailDanfeNfeTest, SavedPdfAndBase64ComeFromTheModule) {
  QString xml;
  const QString chave = GeraNota(2, &xml);
  ASSERT_FALSE(chave.isEmpty());
  QString pdf;
  ASSERT_TRUE(nfe->SalvarDanfePDF(xml, "", "", chave, pdf)) << nfe->UltimoErroDanfe().toStdString();
  EXPECT_TRUE(pdf.startsWith(pastaNfe.path())) << pdf.toStdString();
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5) == "%PDF-");
  // A reprint with CaminhoCGI set is saved there, and CaminhoCGI names the file.
  QTemporaryDir cgi;
  nfe->CaminhoCGI = cgi.path() + "/";
  ASSERT_TRUE(nfe->ReImprimeDanfe(chave, TTipoIntegracaoNFe::tiSavrel, xml, "", "", "", true, "", false, false, false))
      << nfe->UltimoErroDanfe().toStdString();
  EXPECT_EQ(nfe->CaminhoCGI, cgi.path() + "/" + chave + "-nfe.pdf");
  EXPECT_TRUE(QFile::exists(nfe->CaminhoCGI));
  nfe->CaminhoCGI.clear();
  QString base64;
  Srv().GeraDanfeBase64(1, 2, base64, chave, xml);
  EXPECT_TRUE(base64.startsWith("JVBERi"));
  EXPECT_TRUE(base64.section("\r\n", 0, 0).size() == 76);
  // No module: a file error, nothing half-made.
  QTemporaryDir vazia;
  apl->SetModuloDanfe("ModuloDanfeQueNaoExiste");
  EXPECT_THROW(Srv().GeraDanfeBase64(1, 2, base64, chave, xml), EInOutError);
  EXPECT_TRUE(base64.isEmpty());
}

// The TEMP variable of the process, set or removed for one test and put back after it.
class TTempDoTeste {
 public:
  TTempDoTeste() : FDefinida(qEnvironmentVariableIsSet("TEMP")), FValor(qgetenv("TEMP")) {}
  ~TTempDoTeste() {
    if (FDefinida)
      qputenv("TEMP", FValor);
    else
      qunsetenv("TEMP");
  }
  void Define(const QString& Pasta) { qputenv("TEMP", Pasta.toLocal8Bit()); }
  void Remove() { qunsetenv("TEMP"); }

 private:
  bool FDefinida;
  QByteArray FValor;
};

// The stored DANFE takes the dealership's logo from the print context the general functions
// publish, and works in the TEMP folder, or in the program's folder (the application's, not the
// executable's) when TEMP is not set; nothing is left behind in either.
TEST_F(EmailDanfeNfeTest, StoredDanfeTakesTheLogoFromThePrintContextAndWorksInTemp) {
  QString xml;
  const QString chave = GeraNota(2, &xml);
  ASSERT_FALSE(chave.isEmpty());
  QStringList pedidos;
  // The print context of the NF-e services, each request of it recorded.
  TServicosNFeFuncoesGerais servicos;
  servicos.CriaImprimeDanfe = [&](int e, int r, const QString& c, int& t, QString& l, QString& m) {
    pedidos << QStringLiteral("%1/%2/%3").arg(e).arg(r).arg(c);
    CriaImprimeDanfe(dmConexao->SQLConnection, e, r, c, t, l, m);
  };
  Servidor().LigaServicosNFe(servicos);
  TTempDoTeste temp;
  QString base64;

  QTemporaryDir pastaTemp;
  temp.Define(pastaTemp.path());
  Srv().GeraDanfeBase64(1, 2, base64, chave, xml);
  EXPECT_TRUE(base64.startsWith("JVBERi"));
  EXPECT_EQ(pedidos, QStringList{QStringLiteral("1/2/") + chave});
  EXPECT_TRUE(QDir(pastaTemp.path()).isEmpty());

  // No TEMP: the program's folder. One that cannot hold the working folder (a file) fails, named.
  temp.Remove();
  QTemporaryDir programa;
  const QString arquivo = programa.filePath("arquivo");
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  apl->SetPastaPrograma(arquivo);
  try {
    Srv().GeraDanfeBase64(1, 2, base64, chave, xml);
    ADD_FAILURE() << "the DANFE was made outside the program's folder";
  } catch (const EInOutError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(arquivo)) << e.what();
  }
  EXPECT_TRUE(base64.isEmpty());
  apl->SetPastaPrograma(programa.path());
  Srv().GeraDanfeBase64(1, 2, base64, chave, xml);
  EXPECT_TRUE(base64.startsWith("JVBERi"));
  EXPECT_EQ(QDir(programa.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"arquivo"});
  apl->SetPastaPrograma(pastaNfe.path());

  // Without the print context the DANFE is not made.
  Servidor().LigaServicosNFe(TServicosNFeFuncoesGerais{});
  EXPECT_THROW(Srv().GeraDanfeBase64(1, 2, base64, chave, xml), EServicosNFeIndisponiveis);
  EXPECT_TRUE(base64.isEmpty());
}

// CaminhoCGI names a file: the CGI itself, or the PDF a reprint left there. A reprint saves into
// that file's folder, so reprints follow one another, and the PDF saving uses the same folder.
TEST_F(EmailDanfeNfeTest, ReprintsSaveIntoTheFolderOfTheFileCaminhoCgiNames) {
  QString xml;
  const QString chave = GeraNota(2, &xml);
  ASSERT_FALSE(chave.isEmpty());
  QTemporaryDir cgi;
  const QString pdf = cgi.path() + "/" + chave + "-nfe.pdf";
  nfe->CaminhoCGI = cgi.path() + "/danfe.cgi";
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    ASSERT_TRUE(
        nfe->ReImprimeDanfe(chave, TTipoIntegracaoNFe::tiSavrel, xml, "", "", "", true, "", false, false, false))
        << nfe->UltimoErroDanfe().toStdString();
    EXPECT_EQ(nfe->CaminhoCGI, pdf);
    EXPECT_TRUE(QFile::exists(pdf));
  }
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join("|").toStdString();
  QString salvo;
  ASSERT_TRUE(nfe->SalvarDanfePDF(xml, "", "", chave, salvo)) << nfe->UltimoErroDanfe().toStdString();
  EXPECT_EQ(salvo, pdf);
  nfe->CaminhoCGI.clear();
}

TEST_F(EmailDanfeNfeTest, MailReachesTheServerWithXmlAndPdf) {
  TServidorSMTP srv("starttls", pastaNfe.path() + "/srv", TCertificadoSMTPSuite::Atual());
  const QString chave = PreparaNotaEmitida(srv.Porta());
  ASSERT_FALSE(chave.isEmpty());
  ASSERT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br;outro@exemplo.com.br", false,
                                 false, QByteArray(), QString()))
      << nfe->UltimaOcorrenciaEmail().toStdString() << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(UltimoLog(), "E-mail enviado.");
  EXPECT_EQ(db->Scalar("select E_MAIL from GER_LOG_ENVIO_XML").toString(),
            "cliente@exemplo.com.br;outro@exemplo.com.br")
      << "the log keeps the recipients as passed";
  EXPECT_EQ(db->Scalar("select DES_OBSERVACAO from GER_NFE_HISTORICO where CHAVE_ACESSO = ?", {chave}).toString(),
            QString::fromUtf8("Destinatário(s): cliente@exemplo.com.br,outro@exemplo.com.br"));
  ASSERT_EQ(srv.Mensagens(), 1);
  const QStringList env = QString::fromUtf8(srv.Arquivo("1.env")).split('\n');
  EXPECT_EQ(env.value(1), "cliente@exemplo.com.br");
  EXPECT_EQ(env.value(2), "outro@exemplo.com.br");
  EXPECT_EQ(env.value(3), "copia@revenda.com.br");
  EXPECT_EQ(env.value(4), "tls");
  EXPECT_EQ(env.value(5), "usuario");
  QProcess p;
  p.start(PythonServidorSMTP(),
          {"-c",
           "import sys, email, email.policy\n"
           "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
           "print(m['Subject'])\n"
           "print(m.get_body(('plain',)).get_content().strip().replace('\\r\\n', '|').replace('\\n', '|'))\n"
           "for a in m.iter_attachments():\n"
           "  c = a.get_content()\n"
           "  print(a.get_filename(), a.get_content_type(), (c[:5] if isinstance(c, bytes) else "
           "c[:5].encode()).decode())\n",
           pastaNfe.path() + "/srv/1.eml"});
  ASSERT_TRUE(p.waitForFinished(20000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
  EXPECT_EQ(linhas.value(0), QString::fromUtf8("NF-e 1234 de 17/12/2026"));
  EXPECT_EQ(linhas.value(1).toStdString(),
            (QString::fromUtf8("Prezado Revenda de Veículos Teste Ltda,|segue a NF-e ") + chave + ".").toStdString());
  EXPECT_EQ(linhas.value(2), chave + "-nfe.xml application/xml <NFe ") << linhas.join("\n").toStdString();
  EXPECT_EQ(linhas.value(3), chave + "-nfe.pdf application/pdf %PDF-");
  EXPECT_FALSE(QFile::exists(pastaNfe.path() + "/" + chave + "-nfe.pdf")) << "the PDF is deleted after the call";
}

// Every mail, the note's, a correction letter's and both of the XML-and-PDF pair, asks for replies
// at the dealership's sender address. The letter's file is named with the date and the time to
// the minute.
TEST_F(EmailDanfeNfeTest, RepliesGoToTheSenderAddressAndTheLetterIsNamedToTheMinute) {
  TServidorSMTP srv("starttls", pastaNfe.path() + "/srv", TCertificadoSMTPSuite::Atual());
  const QString chave = PreparaNotaEmitida(srv.Porta());
  ASSERT_FALSE(chave.isEmpty());
  ASSERT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", false, false, QByteArray(),
                                 QString()))
      << nfe->UltimaOcorrenciaEmail().toStdString();
  ASSERT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", false, false,
                                 "<procEventoNFe>carta</procEventoNFe>", QString()))
      << nfe->UltimaOcorrenciaEmail().toStdString();
  ASSERT_TRUE(nfe->EnviaEmailNFePDF(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", "pdf@exemplo.com.br"))
      << nfe->UltimaOcorrenciaEmail().toStdString() << dialogos->Texts().join("|").toStdString();
  ASSERT_EQ(srv.Mensagens(), 4);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CabecalhoRecebido(pastaNfe.path() + QStringLiteral("/srv/%1.eml").arg(i)).value(0).toStdString(),
              "nfe@revenda.com.br");
  }
  const QStringList carta = CabecalhoRecebido(pastaNfe.path() + "/srv/2.eml");
  EXPECT_EQ(carta.value(1), QString::fromUtf8("Carta de correção - NF-e 1234 de 17/12/2026"));
  ASSERT_EQ(carta.size(), 3) << carta.join("|").toStdString();
  const QRegularExpression nome("^Carta_Correcao_[0-9]{12}_" + chave + "\\.xml$");
  EXPECT_TRUE(nome.match(carta.value(2)).hasMatch()) << carta.value(2).toStdString();
  EXPECT_TRUE(QFile::exists(pastaNfe.path() + "/" + carta.value(2))) << "the letter stays in the program folder";
}

TEST_F(EmailDanfeNfeTest, OutcomesThatSendNothingAreLoggedAsSuch) {
  TServidorSMTP srv("starttls", pastaNfe.path() + "/srv", TCertificadoSMTPSuite::Atual());
  const QString chave = PreparaNotaEmitida(srv.Porta());
  // No recipient: nothing sent, and the log says so.
  EXPECT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "", false, false, QByteArray(), QString()));
  EXPECT_TRUE(UltimoLog().startsWith(QString::fromUtf8("E-mail não enviado."))) << UltimoLog().toStdString();
  // The dealership does not mail its NF-e.
  db->Exec("UPDATE GER_REVENDA SET NFE_ENVIA_EMAIL = 'N'");
  EXPECT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "a@b.com", false, false, QByteArray(), QString()));
  EXPECT_EQ(UltimoLog(), QString::fromUtf8("E-mail não enviado.(Parâmentro <Envia E-Mail da NF-e> desmarcado.)"));
  // A refused login: false, the server's answer in the log, never the password, no history.
  db->Exec("UPDATE GER_REVENDA SET NFE_ENVIA_EMAIL = 'S', NFE_SENHA_EMAIL = ?", {Criptografa("senha-errada")});
  dialogos->Clear();
  EXPECT_FALSE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "a@b.com", false, false, QByteArray(), QString()));
  EXPECT_NE(UltimoLog(), "E-mail enviado.");
  EXPECT_FALSE(UltimoLog().contains("senha-errada"));
  EXPECT_EQ(dialogos->Texts().size(), 1);
  // The stored XML missing.
  QFile::remove(pastaNfe.path() + "/" + chave + "-nfe.xml");
  db->Exec("UPDATE GER_REVENDA SET NFE_SENHA_EMAIL = ?", {Criptografa("segredo")});
  EXPECT_FALSE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "a@b.com", false, false, QByteArray(), QString()));
  EXPECT_TRUE(UltimoLog().startsWith(QString::fromUtf8("Arquivo XML da NF-e não encontrado no PATH: <")));
  EXPECT_EQ(srv.Mensagens(), 0);
  EXPECT_EQ(db->Count("GER_NFE_HISTORICO"), 0);
  EXPECT_EQ(db->Count("GER_LOG_ENVIO_XML"), 4);
}

TEST_F(EmailDanfeNfeTest, CarrierInCopyAndCancelledNoteGetsItsCancellationXml) {
  TServidorSMTP srv("starttls", pastaNfe.path() + "/srv", TCertificadoSMTPSuite::Atual());
  const QString chave = PreparaNotaEmitida(srv.Porta());
  db->Exec(
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, E_MAIL_TRABALHO) VALUES (901, 'Transportes Rápidos', "
      "'frete@transportes.com.br')");
  db->Exec("INSERT INTO FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, TRANSPORTADOR) VALUES (1, 2, 77, 901)");
  db->Exec(
      "UPDATE GER_REVENDA SET ENVIA_NFE_TRANSPORTADORA = 'S', NFE_ENVIA_PDF = 'N', NFE_PORTA_EMAIL = ?, "
      "NFE_MENSAGEM_EMAIL = 'Cliente: @NOME_CLIENTE@'",
      {QString::number(srv.Porta())});
  ASSERT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", false, false, QByteArray(),
                                 QString()))
      << nfe->UltimaOcorrenciaEmail().toStdString();
  QStringList env = QString::fromUtf8(srv.Arquivo("1.env")).split('\n');
  EXPECT_EQ(env.mid(1, 3), (QStringList{"cliente@exemplo.com.br", "copia@revenda.com.br", "frete@transportes.com.br"}));
  EXPECT_EQ(
      CorpoRecebido(pastaNfe.path() + "/srv/1.eml").toStdString(),
      QString::fromUtf8("Cliente: Revenda de Veículos Teste Ltda|Transportador: Transportes Rápidos").toStdString());
  QString eml = QString::fromUtf8(srv.Arquivo("1.eml"));
  EXPECT_FALSE(eml.contains("-nfe.pdf")) << "no PDF when the dealership does not send it";

  // A cancelled note: only its cancellation XML, which must exist.
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET STATUS = 'C'");
  EXPECT_FALSE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", false, false,
                                  QByteArray(), QString()));
  EXPECT_TRUE(nfe->UltimaOcorrenciaEmail().startsWith(
      QString::fromUtf8("Arquivo XML de cancelamento da NF-e não encontrado no PATH: <")));
  QFile can(pastaNfe.path() + "/" + chave + "-can.xml");
  ASSERT_TRUE(can.open(QIODevice::WriteOnly));
  can.write("<procEventoNFe/>");
  can.close();
  ASSERT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", false, false, QByteArray(),
                                 QString()));
  ASSERT_EQ(srv.Mensagens(), 2);
  eml = QString::fromUtf8(srv.Arquivo("2.eml"));
  EXPECT_TRUE(eml.contains(chave + "-can.xml"));
  EXPECT_FALSE(eml.contains(chave + "-nfe.xml"));
}

// A key that is not 44 digits names no file: both routines refuse it before any path is built.
// Nothing is read, written (no B2B document either) or sent; the answer is false and the e-mail
// log names the refusal.
TEST_F(EmailDanfeNfeTest, AKeyThatIsNotFortyFourDigitsSendsNothing) {
  TServidorSMTP srv("starttls", pastaNfe.path() + "/srv", TCertificadoSMTPSuite::Atual());
  const QString chave = PreparaNotaEmitida(srv.Porta());
  ASSERT_FALSE(chave.isEmpty());
  db->Exec("UPDATE FAT_CLIENTE SET CONSIDERA_NFE_B2B = 'S' WHERE CLIENTE = 900");
  const QStringList antes = QDir(pastaNfe.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  const QString chaves[] = {
      "/", "..", chave.left(43), "../" + chave.left(41), chave + "/..", chave.left(43) + "x", " " + chave.left(43)};
  int logs = db->Count("GER_LOG_ENVIO_XML");
  for (const QString& c : chaves) {
    SCOPED_TRACE(c.toStdString());
    EXPECT_FALSE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", c, "cliente@exemplo.com.br", false, false, QByteArray(),
                                    QString()));
    EXPECT_EQ(UltimoLog(), QString::fromUtf8("E-mail não enviado.(Chave de acesso inválida: não tem 44 dígitos.)"));
    EXPECT_FALSE(nfe->EnviaEmailNFePDF(1, 2, 1234, 1, "1", "AJE", c, "cliente@exemplo.com.br", "pdf@exemplo.com.br"));
    EXPECT_EQ(UltimoLog(), QString::fromUtf8("E-mail não enviado.(Chave de acesso inválida: não tem 44 dígitos.)"));
    logs += 2;
    EXPECT_EQ(db->Count("GER_LOG_ENVIO_XML"), logs);
  }
  EXPECT_EQ(srv.Mensagens(), 0);
  EXPECT_EQ(db->Count("GER_NFE_HISTORICO"), 0);
  EXPECT_FALSE(QDir(apl->PastaTrabalho() + "/B2B").exists());
  EXPECT_EQ(QDir(pastaNfe.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), antes);
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join("|").toStdString();
  // The same note with its own key still goes out.
  EXPECT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", false, false, QByteArray(),
                                 QString()))
      << nfe->UltimaOcorrenciaEmail().toStdString();
  EXPECT_EQ(srv.Mensagens(), 1);
}

TEST_F(EmailDanfeNfeTest, B2BCustomerGetsTheB2BDocument) {
  TServidorSMTP srv("starttls", pastaNfe.path() + "/srv", TCertificadoSMTPSuite::Atual());
  const QString chave = PreparaNotaEmitida(srv.Porta());
  db->Exec("UPDATE FAT_CLIENTE SET CONSIDERA_NFE_B2B = 'S' WHERE CLIENTE = 900");
  db->Exec("UPDATE GER_REVENDA SET NFE_ENVIA_PDF = 'N'");
  db->Exec(
      "INSERT INTO FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, DTA_B2B_PREVISAO_ENTREGA) VALUES (1, 2, 77, "
      "'2026-12-20 14:00:00')");
  ASSERT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", false, false, QByteArray(),
                                 QString()))
      << nfe->UltimaOcorrenciaEmail().toStdString();
  QFile b2b(apl->PastaTrabalho() + "/B2B/" + chave + "-nfe.xml");
  ASSERT_TRUE(b2b.open(QIODevice::ReadOnly));
  const QString doc = QString::fromUtf8(b2b.readAll());
  EXPECT_TRUE(doc.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><nfeProcB2B><NFe "))
      << doc.left(200).toStdString();
  // The header's document date is the note's emission date (the note is issued today).
  const qsizetype dhEmi = doc.indexOf("<dhEmi>");
  ASSERT_GE(dhEmi, 0);
  const QString emissao = doc.mid(dhEmi + 7, 10);
  EXPECT_TRUE(doc.contains("<NFeB2B><iCab versao=\"1\"><fMensg></fMensg><nDoc>0</nDoc><dEmiDoc>" + emissao +
                           "</dEmiDoc><tpNF>380</tpNF><nNF>1234</nNF><serie>1</serie>"))
      << doc.right(1500).toStdString();
  EXPECT_TRUE(doc.contains("<dhPrevEntrega>2026-12-20T14:00:00</dhPrevEntrega>"));
  EXPECT_TRUE(doc.contains("<chNFe>" + chave + "</chNFe><vProd>246,90</vProd>"));
  EXPECT_EQ(doc.count("<prod><nLin>"), 3);
  EXPECT_FALSE(doc.contains("tpFornec"));
  // The stored XML is untouched.
  QFile guardado(pastaNfe.path() + "/" + chave + "-nfe.xml");
  ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
  EXPECT_TRUE(guardado.readAll().startsWith("<NFe "));
  EXPECT_TRUE(QString::fromUtf8(srv.Arquivo("1.eml")).contains(chave + "-nfe.xml"));

  QString comFornecedor;
  MontaNfeProcB2B(QString::fromUtf8(guardado.fileName().toUtf8()), true, comFornecedor, 0);
  EXPECT_TRUE(comFornecedor.isEmpty()) << "a text that holds no NF-e gives nothing";
  guardado.seek(0);
  MontaNfeProcB2B(QString::fromUtf8(guardado.readAll()), true, comFornecedor, 0);
  EXPECT_EQ(comFornecedor.count("<automotivo><tpFornec>4</tpFornec></automotivo>"), 3);
}

// A note issued for coupon 55: the coupon's customer (a B2B customer) is the one the mail names,
// and with the workshop's warranty transaction equal to the note's the B2B items are those of an
// automotive supplier. Without the workshop parameters of the dealership nothing is read from the
// coupon: the note's own customer, no B2B document.
TEST_F(EmailDanfeNfeTest, ANoteOfACouponIsMailedAsTheCouponsCustomer) {
  TServidorSMTP srv("starttls", pastaNfe.path() + "/srv", TCertificadoSMTPSuite::Atual());
  const QString chave = PreparaNotaEmitida(srv.Porta());
  db->Exec("UPDATE GER_REVENDA SET NFE_ENVIA_PDF = 'N'");
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET NOTA_REFERENTE_CUPOM = 'S', NUMERO_CUPOM = '55'");
  db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR, CONSIDERA_NFE_B2B) VALUES (901, 'Oficina do Cupom', 'J', "
           "'S')");
  db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CLIENTE, CONTATO, STATUS, DTA_DOCUMENTO, DEPARTAMENTO) VALUES (1, 2, 55, 'ECF', 'AJE', 1, 901, "
           "78, 'F', '2026-12-17', 5)");
  const struct {
    bool Oficina;
    const char* Nome;
    bool B2B;
  } casos[] = {{true, "Oficina do Cupom", true}, {false, "Revenda de Veículos Teste Ltda", false}};
  int enviadas = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Oficina);
    db->Exec("DELETE FROM OFI_PARAMETRO");
    if (c.Oficina) db->Exec("INSERT INTO OFI_PARAMETRO (EMPRESA, REVENDA, TIPO_TRANSACAO_ENV_GAR) VALUES (1, 2, 'AJE')");
    QFile::remove(apl->PastaTrabalho() + "/B2B/" + chave + "-nfe.xml");
    ASSERT_TRUE(nfe->EnviaEmailNFe(1, 2, 1234, 1, "1", "AJE", chave, "cliente@exemplo.com.br", false, false,
                                   QByteArray(), QString()))
        << nfe->UltimaOcorrenciaEmail().toStdString();
    ++enviadas;
    EXPECT_EQ(CorpoRecebido(pastaNfe.path() + QStringLiteral("/srv/%1.eml").arg(enviadas)).toStdString(),
              (QString::fromUtf8("Prezado ") + QString::fromUtf8(c.Nome) + ",|segue a NF-e " + chave + ".")
                  .toStdString());
    QFile b2b(apl->PastaTrabalho() + "/B2B/" + chave + "-nfe.xml");
    EXPECT_EQ(b2b.open(QIODevice::ReadOnly), c.B2B);
    if (c.B2B) {
      EXPECT_EQ(b2b.readAll().count("<automotivo><tpFornec>4</tpFornec></automotivo>"), 3);
    }
  }
}

}  // namespace nfe_email_danfe_test
