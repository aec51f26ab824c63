// The e-mail object against local servers of the test: an SMTP server (python3-aiosmtpd) with
// STARTTLS and with implicit TLS, a bare server without TLS, certificates made by the test, and a
// local HTTPS server for the web API road.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "general/functions/EmailQuarn.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/support/ServidorSMTPTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "util/CustomIdHTTP.h"

// Sends one sample message through TEmailQuarnObject and checks what arrives at servers started by
// the test. Enviar goes by SMTP; Enviar365 first asks the web API whether the mailbox uses OAuth2
// when it has a company and an address, and otherwise goes by SMTP. Two certificates are made once
// for the suite, but SetUp registers just s_local as an authority, so a server using s_estranho
// must be refused. The SMTP server leaves numbered .env and .eml files in its folder, which the
// tests read back. The authority list and the Espera hook are static, so SetUp and TearDown reset
// them around each test.
class Email : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_local = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "local", "IP:127.0.0.1"));
    s_estranho =
        std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "estranho", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    s_local.reset();
    s_estranho.reset();
    // Released last because the certificates were generated inside this folder, and QTemporaryDir
    // deletes it on destruction.
    s_pasta.reset();
  }
  void SetUp() override {
    TEmailQuarnObject::Espera = [](int) {};  // the second before connecting is not waited here
    ASSERT_TRUE(pasta.isValid());
    // The list is shared by the whole process; clearing it first keeps authorities added elsewhere
    // from making a server acceptable here.
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({s_local->Certificado});  // the dealership's trusted authority
    QFile pdf(pasta.path() + "/nota fiscal.pdf");
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    // The bytes above 0x7F make the file more than plain text, so a transfer that altered them
    // would fail the byte comparison in ConfereRecebida.
    conteudoPdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";
    pdf.write(conteudoPdf);
    // Closing flushes the data to disk; the message refers to the file by its path, so it must be
    // complete before a send.
    pdf.close();
    msg.De = "nfe@revenda.com.br";
    msg.NomeDe = QString::fromUtf8("Revenda Demonstração");
    msg.Para = {"cliente@exemplo.com.br"};
    msg.Cco = {"arquivo@revenda.com.br"};
    // Accents, "º" and a dash force the subject to be encoded in the mail header, and it is too
    // long for a single encoded word, so joining the pieces again is tested too.
    msg.Assunto = QString::fromUtf8("Nota fiscal eletrônica nº 1234 – emissão de ajuste de inventário");
    msg.Corpo = {QString::fromUtf8("Prezado cliente,"), QString::fromUtf8("segue a nota em anexo. Atenção!")};
    // The two other members stay empty, yet the received attachment must be named "nota
    // fiscal.pdf" with type application/pdf.
    msg.Anexos = {{pasta.path() + "/nota fiscal.pdf", {}, {}}};
  }
  void TearDown() override {
    TCustomIdHTTP::ClearCACertificates();
    TEmailQuarnObject::Espera = nullptr;
  }
  QString PastaServidor(const char* nome) { return pasta.path() + "/" + nome; }

  // The message the server received, checked part by part.
  void ConfereRecebida(const TServidorSMTP& srv) {
    ASSERT_EQ(srv.Mensagens(), 1);
    // One value per line: sender, each recipient, the connection type, then the login user. With
    // one Para and one Cco the user is at index 4; another recipient would shift it. value() gives
    // an empty string for a missing line instead of failing.
    const QStringList env = QString::fromUtf8(srv.Arquivo("1.env")).split('\n');
    EXPECT_EQ(env.value(0), "nfe@revenda.com.br");
    EXPECT_EQ(env.value(1), "cliente@exemplo.com.br");
    EXPECT_EQ(env.value(2), "arquivo@revenda.com.br");
    EXPECT_EQ(env.value(3), "tls");
    EXPECT_EQ(env.value(4), "usuario");
    const QByteArray eml = srv.Arquivo("1.eml");
    EXPECT_FALSE(eml.contains("arquivo@revenda.com.br")) << "Bcc stays out of the headers";
    // Read back with Python's own mail parser: subject, body and attachment.
    QProcess p;
    // Reads srv/1.eml under pasta, so a caller must have started its server on that folder. Line
    // breaks in the body become "|" so that subject, body and attachment data each take one output
    // line; the attachment's bytes go to a file instead.
    p.start(PythonServidorSMTP(),
            {"-c",
             "import sys, email, email.policy\n"
             "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
             "print(m['Subject'])\n"
             "print(m.get_body(('plain',)).get_content().strip().replace('\\r\\n', '|').replace('\\n', '|'))\n"
             "a = list(m.iter_attachments())[0]\n"
             "print(a.get_filename(), a.get_content_type())\n"
             "sys.stdout.flush()\n"
             "open(sys.argv[2], 'wb').write(a.get_content())\n",
             pasta.path() + "/srv/1.eml", pasta.path() + "/recebido.pdf"});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    EXPECT_EQ(linhas.value(0), msg.Assunto);
    EXPECT_EQ(linhas.value(1), QString::fromUtf8("Prezado cliente,|segue a nota em anexo. Atenção!"));
    EXPECT_EQ(linhas.value(2), "nota fiscal.pdf application/pdf");
    QFile recebido(pasta.path() + "/recebido.pdf");
    ASSERT_TRUE(recebido.open(QIODevice::ReadOnly));
    EXPECT_EQ(recebido.readAll(), conteudoPdf);
  }

  static std::unique_ptr<QTemporaryDir> s_pasta;
  // Pointers, because the certificates are created in SetUpTestSuite and not during static
  // initialisation.
  static std::unique_ptr<TCertificadoTeste> s_local, s_estranho;
  // Belongs to the fixture object, which gtest creates anew for each test, so the files of one
  // test do not meet those of another.
  QTemporaryDir pasta;
  QByteArray conteudoPdf;
  TMensagemEmail msg;
};
std::unique_ptr<QTemporaryDir> Email::s_pasta;
std::unique_ptr<TCertificadoTeste> Email::s_local, Email::s_estranho;

TEST_F(Email, ReachesTheServerOverStartTLS) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", s_local.get());
  TEmailQuarnObject e;
  // UtilizaSSL with RequerTLS, and neither: STARTTLS.
  ASSERT_TRUE(e.Enviar("127.0.0.1", "usuario", "segredo", srv.Porta(), true, msg, 20, true))
      << e.MensagemErro.toStdString();
  ConfereRecebida(srv);
  EXPECT_TRUE(e.MensagemErro.isEmpty());
  TEmailQuarnObject sem;
  ASSERT_TRUE(sem.Enviar("127.0.0.1", "usuario", "segredo", srv.Porta(), false, msg, 20, false))
      << sem.MensagemErro.toStdString();
  EXPECT_EQ(srv.Mensagens(), 2);
  // A user without a password sends without logging in; a wrong password is refused.
  TEmailQuarnObject semSenha;
  // A password of blanks alone counts as no password on this road, so the login step is left out.
  ASSERT_TRUE(semSenha.Enviar("127.0.0.1", "usuario", "  ", srv.Porta(), true, msg, 20, true));
  // This is the third message the server accepted, hence 3.env; "-" stands where the login user
  // would be.
  EXPECT_EQ(QString::fromUtf8(srv.Arquivo("3.env")).split('\n').value(4), "-");
  TEmailQuarnObject errada;
  EXPECT_FALSE(errada.Enviar("127.0.0.1", "usuario", "outra", srv.Porta(), true, msg, 20, true));
  EXPECT_TRUE(errada.MensagemErro.startsWith("Erro ao enviar e-mail: ")) << errada.MensagemErro.toStdString();
  EXPECT_FALSE(errada.MensagemErro.contains("outra"));
  // The refused login adds nothing: the count stays at the two ordinary sends plus the one without
  // a login.
  EXPECT_EQ(srv.Mensagens(), 3);
}

// The plain road waits a second before it connects (nothing is handed to the server before the
// wait); the Office 365 SMTP road does not wait.
TEST_F(Email, ThePlainRoadWaitsASecondBeforeConnecting) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", s_local.get());
  QList<int> esperas;
  QList<int> mensagensNaEspera;
  TEmailQuarnObject::Espera = [&](int ms) {
    esperas << ms;
    // Records how many messages the server holds at the moment of the pause; the 0 expected below
    // proves the wait comes before the delivery.
    mensagensNaEspera << srv.Mensagens();
  };
  TEmailQuarnObject e;
  ASSERT_TRUE(e.Enviar("127.0.0.1", "usuario", "segredo", srv.Porta(), true, msg, 20, true))
      << e.MensagemErro.toStdString();
  EXPECT_EQ(esperas, QList<int>({1000}));
  EXPECT_EQ(mensagensNaEspera, QList<int>({0}));
  EXPECT_EQ(srv.Mensagens(), 1);
  TEmailQuarnObject e365;
  // Company 0, dealership 0 and an empty address rule out the web API, so this send goes by SMTP.
  ASSERT_TRUE(e365.Enviar365("127.0.0.1", "usuario", "segredo", srv.Porta(), msg, 20, 0, 0, QString()))
      << e365.MensagemErro.toStdString();
  // The hook refers to local variables of this test, so it is removed while they still exist;
  // TearDown runs after they are gone.
  TEmailQuarnObject::Espera = nullptr;
  EXPECT_EQ(esperas, QList<int>({1000})) << "no pause on the Office 365 road";
  EXPECT_EQ(srv.Mensagens(), 2);
}

// The TLS settings belong to the object: a second send without UtilizaSSL keeps those of the
// first (here implicit TLS), and one with UtilizaSSL sets them anew.
TEST_F(Email, ASecondSendKeepsTheTlsSettingsOfTheFirst) {
  TServidorSMTP implicito("tls", pasta.path() + "/srv", s_local.get());
  // A folder of its own keeps this server's files and message count apart from those of the first
  // one.
  TServidorSMTP starttls("starttls", pasta.path() + "/srv2", s_local.get());
  TEmailQuarnObject e;
  // UtilizaSSL without RequerTLS selects implicit TLS.
  ASSERT_TRUE(e.Enviar("127.0.0.1", "usuario", "segredo", implicito.Porta(), true, msg, 20, false))
      << e.MensagemErro.toStdString();
  // The same object must be reused: a fresh one with both flags false would use STARTTLS, which
  // does not suit a server expecting TLS from the first byte.
  ASSERT_TRUE(e.Enviar("127.0.0.1", "usuario", "segredo", implicito.Porta(), false, msg, 20, false))
      << e.MensagemErro.toStdString();
  EXPECT_EQ(implicito.Mensagens(), 2);
  ASSERT_TRUE(e.Enviar("127.0.0.1", "usuario", "segredo", starttls.Porta(), true, msg, 20, true))
      << e.MensagemErro.toStdString();
  // Here the kept setting is STARTTLS, from the send just before, so both flags false reach this
  // server as well.
  ASSERT_TRUE(e.Enviar("127.0.0.1", "usuario", "segredo", starttls.Porta(), false, msg, 20, false))
      << e.MensagemErro.toStdString();
  EXPECT_EQ(starttls.Mensagens(), 2);
}

TEST_F(Email, ReachesTheServerOverImplicitTLS) {
  TServidorSMTP srv("tls", pasta.path() + "/srv", s_local.get());
  TEmailQuarnObject e;
  ASSERT_TRUE(e.Enviar("127.0.0.1", "usuario", "segredo", srv.Porta(), true, msg, 20, false))
      << e.MensagemErro.toStdString();
  // The same check serves both kinds of connection, since the server notes "tls" in the envelope
  // file for either.
  ConfereRecebida(srv);
}

TEST_F(Email, ServerWithAnUntrustedCertificateIsRefused) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", s_estranho.get());
  TEmailQuarnObject e;
  EXPECT_FALSE(e.Enviar("127.0.0.1", "usuario", "segredo", srv.Porta(), true, msg, 20, true));
  EXPECT_TRUE(e.MensagemErro.startsWith("Erro ao enviar e-mail: ")) << e.MensagemErro.toStdString();
  EXPECT_TRUE(e.MensagemErro.contains(QString::fromUtf8("certificado"))) << e.MensagemErro.toStdString();
  EXPECT_FALSE(e.MensagemErro.contains("segredo"));
  // The certificate is checked during the TLS handshake, before any mail command, so the server
  // has stored nothing.
  EXPECT_EQ(srv.Mensagens(), 0);
  TServidorSMTP implicito("tls", pasta.path() + "/srv2", s_estranho.get());
  TEmailQuarnObject e2;
  // Implicit TLS needs its own case because the handshake opens the connection here, while with
  // STARTTLS it follows a plain greeting; both must end in an error about the certificate.
  EXPECT_FALSE(e2.Enviar("127.0.0.1", "usuario", "segredo", implicito.Porta(), true, msg, 20, false));
  EXPECT_TRUE(e2.MensagemErro.contains(QString::fromUtf8("certificado do servidor SMTP não é confiável")))
      << e2.MensagemErro.toStdString();
  EXPECT_EQ(implicito.Mensagens(), 0);
}

TEST_F(Email, ServerWithoutTLSIsRefusedBeforeAnythingIsSent) {
  TServidorSMTP srv("semtls", pasta.path() + "/srv", nullptr);
  // Both pairs ask for STARTTLS, by default or explicitly, and neither may fall back to a plain
  // connection.
  const struct { bool UtilizaSSL, RequerTLS; } casos[] = {{false, false}, {true, true}};
  for (const auto& c : casos) {
    TEmailQuarnObject e;
    EXPECT_FALSE(e.Enviar("127.0.0.1", "usuario", "segredo", srv.Porta(), c.UtilizaSSL, msg, 20, c.RequerTLS));
    EXPECT_EQ(e.MensagemErro, QString::fromUtf8("Erro ao enviar e-mail: o servidor SMTP não oferece conexão segura "
                                                "(STARTTLS); nada foi enviado sem criptografia."));
  }
  TEmailQuarnObject e365;
  EXPECT_FALSE(e365.Enviar365("127.0.0.1", "usuario", "segredo", srv.Porta(), msg, 20, 0, 0, QString()));
  const QByteArray sessao = srv.Arquivo("sessao.log");
  // Shows that the log did record the conversation; with an empty log the absence checks below
  // would pass without proving anything.
  EXPECT_TRUE(sessao.contains("EHLO")) << sessao.toStdString();
  // Upper case is used for the comparison because SMTP commands may be written in either case.
  EXPECT_FALSE(sessao.toUpper().contains("AUTH")) << sessao.toStdString();
  EXPECT_FALSE(sessao.toUpper().contains("MAIL FROM")) << sessao.toStdString();
  EXPECT_FALSE(sessao.contains("c2VncmVkbw")) << "no password, plain or in base64";
}

TEST_F(Email, WebApiRoadForOAuth2MailboxesReportsTheServersAnswer) {
  TServidorWebTeste api(s_local->ConfiguracaoServidor());
  QByteArray respostaEnvio = "{\"Sucesso\":true}";
  // The handler holds respostaEnvio by reference, so assigning a new text further down changes the
  // next reply without installing another handler.
  api.Responde = [&](const TRequisicaoWeb& r) {
    TRespostaWeb w;
    // The first route answers whether the mailbox uses OAuth2; "true" makes Enviar365 post the
    // message to the second one instead of using SMTP.
    if (r.Caminho.endsWith("/NFeUsaMicrosoftOAuth2"))
      w.Corpo = "true";
    else
      w.Corpo = respostaEnvio;
    return w;
  };
  TEmailQuarnObject e;
  // The SMTP host given is none of the servers started here, so a success has to come from the web
  // API.
  ASSERT_TRUE(e.Enviar365("smtp.invalido", "usuario", "segredo", 587, msg, 5, 1, 2, api.Base()))
      << e.MensagemErro.toStdString();
  ASSERT_EQ(api.Recebidas.size(), 2);
  EXPECT_EQ(api.Recebidas[0].Metodo, "POST");
  EXPECT_EQ(QJsonDocument::fromJson(api.Recebidas[0].Corpo).object(), (QJsonObject{{"Empresa", 1}, {"Revenda", 2}}));
  EXPECT_EQ(api.Recebidas[1].Caminho, "/Geral/EmailNFeOAuth2/EnviarEmail");
  EXPECT_TRUE(api.Recebidas[1].Cabecalho("Content-Type").startsWith("application/json"));
  const QJsonObject corpo = QJsonDocument::fromJson(api.Recebidas[1].Corpo).object();
  EXPECT_EQ(corpo["Assunto"].toString(), msg.Assunto);
  // Para and Cco travel in one field, joined by a semicolon, so the web API receives no
  // distinction between the two kinds of recipient.
  EXPECT_EQ(corpo["Destinatario"].toString(), "cliente@exemplo.com.br;arquivo@revenda.com.br");
  EXPECT_EQ(corpo["Mensagem"].toArray(), QJsonArray::fromStringList(msg.Corpo));
  // Attachments are sent as file paths, not as contents.
  EXPECT_EQ(corpo["Anexos"].toArray(), QJsonArray({pasta.path() + "/nota fiscal.pdf"}));

  // A reply that reports a failure is a failure, with the server's text.
  respostaEnvio = "{\"Sucesso\":false,\"Mensagem\":\"Caixa postal sem permissão\"}";
  TEmailQuarnObject falha;
  EXPECT_FALSE(falha.Enviar365("smtp.invalido", "usuario", "segredo", 587, msg, 5, 1, 2, api.Base()));
  EXPECT_EQ(falha.MensagemErro, QString::fromUtf8("Erro ao enviar e-mail: Caixa postal sem permissão"));

  // Without the authority the web API is not trusted: the question fails and SMTP is tried.
  TCustomIdHTTP::ClearCACertificates();
  TEmailQuarnObject desconfia;
  // A question that fails also returns false, so the reason has to be read from MensagemErro.
  EXPECT_FALSE(desconfia.RevendaUsaMicrosoftOAuth2(1, 2, api.Base()));
  EXPECT_TRUE(desconfia.MensagemErro.startsWith(QString::fromUtf8("Erro ao buscar parâmetro: ")));
}

// The bodies of the two routes are the JSON of their classes, each member under its field's name;
// a message without attachments sends an empty "Anexos" array.
TEST_F(Email, TheWebApiBodiesAreTheirClassesJson) {
  TEmailMicrosoft2 corpo;
  corpo.Empresa = 3;
  corpo.Revenda = 4;
  corpo.Destinatario = "a@b.com.br;c@d.com.br";
  corpo.Assunto = QString::fromUtf8("Aviso nº 1");
  corpo.Mensagem = {"linha 1", "linha 2"};
  corpo.Anexos = {"/tmp/x.pdf"};
  EXPECT_EQ(corpo.ToJson(), (QJsonObject{{"Empresa", 3},
                                         {"Revenda", 4},
                                         {"Destinatario", "a@b.com.br;c@d.com.br"},
                                         {"Assunto", QString::fromUtf8("Aviso nº 1")},
                                         {"Mensagem", QJsonArray{"linha 1", "linha 2"}},
                                         {"Anexos", QJsonArray{"/tmp/x.pdf"}}}));
  const TRevenda& revenda = corpo;
  // The qualified call picks the base version even if ToJson is virtual, giving just the two
  // members of TRevenda.
  EXPECT_EQ(revenda.TRevenda::ToJson(), (QJsonObject{{"Empresa", 3}, {"Revenda", 4}}));

  TServidorWebTeste api(s_local->ConfiguracaoServidor());
  api.Responde = [](const TRequisicaoWeb& r) {
    // The reply "{}" has no "Sucesso" member, and the send is still expected to succeed: a missing
    // member does not count as a failure.
    return TRespostaWeb{200, r.Caminho.endsWith("/NFeUsaMicrosoftOAuth2") ? QByteArray("true") : QByteArray("{}")};
  };
  msg.Anexos.clear();
  TEmailQuarnObject e;
  ASSERT_TRUE(e.Enviar365("smtp.invalido", "usuario", "segredo", 587, msg, 5, 1, 2, api.Base()))
      << e.MensagemErro.toStdString();
  ASSERT_EQ(api.Recebidas.size(), 2);
  const QJsonObject enviado = QJsonDocument::fromJson(api.Recebidas[1].Corpo).object();
  // Checked before the emptiness, because toArray() also returns an empty array for a missing or
  // null member and would hide its absence.
  ASSERT_TRUE(enviado["Anexos"].isArray());
  EXPECT_TRUE(enviado["Anexos"].toArray().isEmpty());
}

// The web API redirects the message's post to another origin: the message (addresses, subject,
// text, attachments) goes nowhere else and the sending fails naming the refusal.
TEST_F(Email, WebApiRoadRefusesARedirectOfTheMessageToAnotherOrigin) {
  // Both servers use the accepted certificate, so the refusal cannot come from TLS; they differ in
  // port, which is enough to make another origin.
  TServidorWebTeste api(s_local->ConfiguracaoServidor()), fora(s_local->ConfiguracaoServidor());
  // This server would report success, so following the redirect would make Enviar365 return true
  // and fail the test.
  fora.Responde = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "{\"Sucesso\":true}"}; };
  api.Responde = [&fora](const TRequisicaoWeb& r) {
    TRespostaWeb w;
    if (r.Caminho.endsWith("/NFeUsaMicrosoftOAuth2")) {
      w.Corpo = "true";
    } else {
      // Status 307 keeps the method and the body, so a client that followed it would post the
      // whole message again to the new address.
      w.Status = 307;
      w.Cabecalhos.append({"Location", fora.Base().toUtf8() + r.Caminho});
    }
    return w;
  };
  TEmailQuarnObject e;
  EXPECT_FALSE(e.Enviar365("smtp.invalido", "usuario", "segredo", 587, msg, 5, 1, 2, api.Base()));
  EXPECT_TRUE(e.MensagemErro.startsWith(QString::fromUtf8("Erro ao enviar e-mail: Redirecionamento recusado")))
      << e.MensagemErro.toStdString();
  // The question and the redirected post, with no retry after the refusal.
  EXPECT_EQ(api.Recebidas.size(), 2);
  EXPECT_TRUE(fora.Recebidas.isEmpty());
}

TEST_F(Email, ZeroCompanyOrNoWebApiGoesStraightToSmtp) {
  TServidorWebTeste api(s_local->ConfiguracaoServidor());
  TServidorSMTP srv("starttls", pasta.path() + "/srv", s_local.get());
  TEmailQuarnObject e;
  ASSERT_TRUE(e.Enviar365("127.0.0.1", "usuario", "segredo", srv.Porta(), msg, 20, 0, 2, api.Base()))
      << e.MensagemErro.toStdString();
  ASSERT_TRUE(e.Enviar365("127.0.0.1", "usuario", "segredo", srv.Porta(), msg, 20, 1, 2, QString()));
  // Not even the OAuth2 question is asked when the company is 0 or the address is empty.
  EXPECT_TRUE(api.Recebidas.isEmpty());
  EXPECT_EQ(srv.Mensagens(), 2);
}

// The Office 365 SMTP road logs in with the user and password exactly as given: a blank password
// or a user with blanks around it is sent as it stands (and refused here), never trimmed or
// skipped as on the plain road.
TEST_F(Email, Office365SmtpRoadAlwaysLogsInAsGiven) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", s_local.get());
  const struct {
    const char *Usuario, *Senha;
    bool Aceito;
  } casos[] = {{"usuario", "segredo", true}, {"usuario", "  ", false}, {" usuario ", "segredo", false},
               {"usuario", "segredo ", false}};
  // The server numbers the messages it accepts, not the attempts, so this count gives the file
  // name: the first case is 1.env and the plain send at the end is 2.env.
  int aceitas = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.Usuario) + "/" + c.Senha);
    TEmailQuarnObject e;
    EXPECT_EQ(e.Enviar365("127.0.0.1", c.Usuario, c.Senha, srv.Porta(), msg, 20, 0, 0, QString()), c.Aceito)
        << e.MensagemErro.toStdString();
    if (c.Aceito) {
      ++aceitas;
      EXPECT_EQ(QString::fromUtf8(srv.Arquivo(QString::number(aceitas) + ".env")).split('\n').value(4), "usuario");
    } else {
      EXPECT_TRUE(e.MensagemErro.startsWith("Erro ao enviar e-mail: ")) << e.MensagemErro.toStdString();
    }
  }
  // The three refused logins must leave no message behind.
  EXPECT_EQ(srv.Mensagens(), aceitas);
  // The plain road with the same blank password sends without logging in.
  TEmailQuarnObject semLogin;
  ASSERT_TRUE(semLogin.Enviar("127.0.0.1", "usuario", "  ", srv.Porta(), true, msg, 20, true));
  EXPECT_EQ(QString::fromUtf8(srv.Arquivo(QString::number(aceitas + 1) + ".env")).split('\n').value(4), "-");
}
