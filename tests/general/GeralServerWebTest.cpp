// The general server's mail, web-API and dealership-check services, reached through the client
// module: JSON calls over HTTPS to a local server whose certificate the client verifies, the HTML
// mail to a local SMTP server with the failure notice to the return user, the logo body, the NF-e
// folder checks and the picking-list printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "general/dmGeralServer.h"
#include "tests/general/WebTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "tests/support/ServidorSMTPTeste.h"
#include "util/CustomIdHTTP.h"

namespace {

// Lets the general module talk to HTTP and SMTP servers running on this machine, then checks both
// what the caller gets back and what the other side received. One certificate serves the whole
// suite; it is trusted at the start of each case and forgotten at the end, so no case inherits
// another's trust. SetUp also writes dealership 1.2 and user 9, and the cases update that
// dealership row before calling, because the services read their settings from it.
class GeralServerWebTest : public WebTeste {
 protected:
  static void SetUpTestSuite() { TCertificadoSMTPSuite::Cria(); }
  static void TearDownTestSuite() { TCertificadoSMTPSuite::Libera(); }
  void SetUp() override {
    WebTeste::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    TCertificadoSMTPSuite::Confia();
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 2, 'Filial')");
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (9, 'retorno', 'RETORNO')");
  }
  void TearDown() override {
    TCertificadoSMTPSuite::Esquece();
    WebTeste::TearDown();
  }
  // Fills the mail columns of dealership 1.2, which SetUp must already have inserted since this is
  // an update. The password is stored encrypted, and user 9 becomes the one who is told about
  // failures.
  void ConfiguraEmail(int porta, const QString& senha, const QString& ssl, const QString& tls, int leitura) {
    db->Exec(
        "update GER_REVENDA set HOST_EMAIL = '127.0.0.1', PORT_EMAIL = ?, USUARIO_EMAIL = 'usuario', SENHA_EMAIL = ?, "
        "UTILIZA_SSL_EMAIL = ?, REQUER_TLS_EMAIL = ?, UTILIZA_OFFICE_365 = 'N', READTIMEOUT = ?, "
        "EMAIL_AGENDA = 'agenda@revenda.com.br', USUARIO_RETORNO = 9 where EMPRESA = 1 and REVENDA = 2",
        {porta, Criptografa(senha), ssl, tls, leitura});
  }
  // The received message's parts as Python's mail parser reads them.
  QStringList LeMensagem(const QString& arquivo) {
    QProcess p;
    // The script prints one value per line, so callers read by index: 0 subject, 1 sender, 2 reply
    // address, 3 HTML body, 4 number of attachments. A body of several lines would shift the last
    // index.
    p.start(PythonServidorSMTP(),
            {"-c",
             "import sys, email, email.policy\n"
             "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
             "print(m['Subject'])\n"
             "print(m['From'])\n"
             "print(m['Reply-To'])\n"
             "print(m.get_body(('html',)).get_content().strip())\n"
             "print(len(list(m.iter_attachments())))\n",
             arquivo});
    EXPECT_TRUE(p.waitForFinished(20000));
    // The error output is shown on failure, otherwise a parser problem would look like empty mail
    // fields.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
  }
  // Holds the SMTP server's output, the attachment and the logo, and is removed with its contents
  // when the fixture is destroyed.
  QTemporaryDir pasta;
};

TEST_F(GeralServerWebTest, JsonCallOverHttpsWithTheCertificateVerified) {
  TServidorWebTeste https(TCertificadoSMTPSuite::Atual()->ConfiguracaoServidor());
  https.Responde = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"ok":true})"}; };
  // The body comes back as the text the server sent, without being parsed.
  EXPECT_EQ(geral->RequisicaoJSON(https.Base() + "/api/x", "POST", "{}", true, false), R"({"ok":true})");
  ASSERT_EQ(https.Recebidas.size(), 1);
  EXPECT_EQ(https.Recebidas[0].Caminho, "/api/x");
  // A server the program does not trust is refused before anything is sent.
  TCustomIdHTTP::ClearCACertificates();
  // Server and certificate are the same as in the call that worked, so only the emptied trust list
  // can explain the exception.
  EXPECT_ANY_THROW(geral->RequisicaoJSON(https.Base() + "/api/y", "POST", "{}", true, false));
  EXPECT_EQ(https.Recebidas.size(), 1);
}

TEST_F(GeralServerWebTest, TheClientsSystemLogIsTheServers) {
  // The first call goes to the server module directly and the second through the client. Both must
  // reach the same address, which ends in the sixth argument: 6, then 3.
  dmGeralServer->GravaSisLogAsync(1, 2, 7, 33, 4, 6, QStringLiteral("x"));
  geral->GravaSisLogAsync(1, 2, 7, 33, 4, 3, QStringLiteral("y"));
  ASSERT_EQ(Chamadas().size(), 2);
  EXPECT_EQ(Chamadas()[0].Caminho, "/SisLog/GravarLogAplicacaoAsync/6");
  EXPECT_EQ(Chamadas()[1].Caminho, "/SisLog/GravarLogAplicacaoAsync/3");
  EXPECT_EQ(geral->TrataRetornoQuarnKovo("\"ok\""), "ok");
}

TEST_F(GeralServerWebTest, HtmlMailReachesTheSmtpServer) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  ConfiguraEmail(srv.Porta(), "segredo", "S", "S", 0);
  QFile anexo(pasta.path() + "/orcamento.txt");
  ASSERT_TRUE(anexo.open(QIODevice::WriteOnly));
  anexo.write("orcamento");
  anexo.close();
  // The input is untidy on purpose: a blank after the semicolon, blanks around the attachment path
  // and a name in mixed case. The checks below expect clean addresses, one attachment and "João Da
  // Silva".
  geral->EnviaEmail(QString::fromUtf8("Orçamento nº 7"), "<p>Olá</p>", "cliente@exemplo.com.br; outro@exemplo.com.br",
                    "  " + anexo.fileName() + " ", "", "copia@revenda.com.br", QString::fromUtf8("JOÃO da silva"));
  ASSERT_EQ(srv.Mensagens(), 1);
  const QStringList env = QString::fromUtf8(srv.Arquivo("1.env")).split('\n');
  EXPECT_EQ(env.value(0), "agenda@revenda.com.br");
  // The envelope lists every real recipient after the sender, so the blind copy must appear here
  // although the headers leave it out.
  EXPECT_EQ(env.mid(1, 3), QStringList({"cliente@exemplo.com.br", "outro@exemplo.com.br", "copia@revenda.com.br"}));
  const QStringList m = LeMensagem(pasta.path() + "/srv/1.eml");
  EXPECT_EQ(m.value(0), QString::fromUtf8("Orçamento nº 7"));
  EXPECT_EQ(m.value(1), QString::fromUtf8("João Da Silva <agenda@revenda.com.br>"));
  EXPECT_EQ(m.value(2), "agenda@revenda.com.br") << "the default reply address is the sender";
  EXPECT_EQ(m.value(3), "<p>Olá</p>");
  EXPECT_EQ(m.value(4), "1");
  EXPECT_FALSE(srv.Arquivo("1.eml").contains("copia@revenda.com.br")) << "blind copies stay out of the headers";
  // A message row is written when sending fails, so none may exist after a delivery.
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 0);

  // No blind copies right after a mail that had some; the reply address given is used.
  geral->EnviaEmail("B", "<p>2</p>", "cliente@exemplo.com.br", "", "vendas@revenda.com.br", "", "");
  ASSERT_EQ(srv.Mensagens(), 2);
  const QStringList env2 = QString::fromUtf8(srv.Arquivo("2.env")).split('\n');
  EXPECT_EQ(env2.value(1), "cliente@exemplo.com.br");
  // The line after the last recipient names the connection kind. With one recipient that is index
  // 2; a leftover copy would take this place and push "tls" to index 3.
  EXPECT_EQ(env2.value(2), "tls") << "no blind copy left from the mail before";
  EXPECT_EQ(LeMensagem(pasta.path() + "/srv/2.eml").value(2), "vendas@revenda.com.br");
}

TEST_F(GeralServerWebTest, ARefusedSendNotifiesTheReturnUser) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  ConfiguraEmail(srv.Porta(), "senha-errada-123", "S", "S", 5);
  // The refused login must not reach the caller as an exception. It becomes a message row from
  // user 0 to user 9, the return user set by ConfiguraEmail.
  EXPECT_NO_THROW(geral->EnviaEmail("A", "<p>1</p>", "cliente@exemplo.com.br", "", "", "", ""));
  EXPECT_EQ(srv.Mensagens(), 0);
  ASSERT_EQ(db->Count("GER_MENSAGEM", "USUARIO_ORIGEM = 0 and USUARIO_DESTINO = 9"), 1);
  EXPECT_EQ(db->Scalar("select ASSUNTO from GER_MENSAGEM").toString(), "Erro ao enviar e-mail");
  const QString texto = db->Scalar("select MENSAGEM from GER_MENSAGEM").toString();
  EXPECT_TRUE(texto.startsWith("Erro ao enviar e-mail")) << texto.toStdString();
  // The notice may describe the failure but must not carry the password that was tried.
  EXPECT_FALSE(texto.contains("senha-errada-123"));

  // Without a return user nobody is told, and still nothing escapes.
  db->Exec("update GER_REVENDA set USUARIO_RETORNO = null");
  EXPECT_NO_THROW(geral->EnviaEmail("A", "<p>1</p>", "cliente@exemplo.com.br", "", "", "", ""));
  // The one row is still that of the first attempt, so the second added nothing.
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 1);
}

TEST_F(GeralServerWebTest, LogoBody) {
  QFile logo(pasta.path() + "/logo.jpg");
  ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
  // 100 bytes give 34 groups of three, the last one padded, and so 136 base64 characters. That is
  // past the 76 of one line exactly once, leaving 60 for the second. The bytes are no real
  // picture, so the file is encoded without being read as one.
  const QByteArray bytes(100, '\xff');
  logo.write(bytes);
  logo.close();
  db->Exec("update GER_REVENDA set LOGOMARCA = ?", {logo.fileName()});
  const QString b64 = QString::fromLatin1(bytes.toBase64());
  EXPECT_EQ(geral->RetornaLogoCorpoEmail(1, 2, "<p>x</p>"),
            "<html><body><p>x</p><h1> </h1><img src=\"data:image/jpeg;base64, " + b64.left(76) + "\r\n" + b64.mid(76) +
                "\"></body></html>");
  // Dealership 5 has no row, and the body is still built, with an empty picture.
  EXPECT_EQ(geral->RetornaLogoCorpoEmail(1, 5, "c"),
            "<html><body>c<h1> </h1><img src=\"data:image/jpeg;base64, \"></body></html>");
}

TEST_F(GeralServerWebTest, NfeFolderChecks) {
  const QString existe = pasta.path();
  const QString falta = pasta.path() + "/nao-existe";
  const struct {
    const char* usaNfe;
    QString pastaNfe, schema;
    bool dir, schemaOk;
    QString retorno;
  } casos[] = {
      {"S", existe, existe, true, true, ""},
      {"S", falta, falta, false, false, falta},
      {"N", falta, falta, true, true, ""},
      {nullptr, falta, falta, true, true, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pastaNfe.toStdString() + " " + (c.usaNfe ? c.usaNfe : "null"));
    // The null pointer in the last case becomes a database null, which must act like "N": missing
    // folders do not matter when the flag is not "S".
    db->Exec("update GER_REVENDA set USA_NFE = ?, PASTA_NFE_EMITIDA = ?, PATH_SCHEMA_NFE = ?",
             {c.usaNfe ? QVariant(QString::fromLatin1(c.usaNfe)) : QVariant(QMetaType(QMetaType::QString)), c.pastaNfe,
              c.schema});
    // The starting text shows that the parameter is overwritten in every case: with the missing
    // folder on failure, and with an empty text otherwise.
    QString p = "antes";
    EXPECT_EQ(geral->AchouDirNFe(p), c.dir);
    EXPECT_EQ(p, c.retorno);
    EXPECT_EQ(geral->AchouSchemaNfe(), c.schemaOk);
  }
}

TEST_F(GeralServerWebTest, PickingListPrinter) {
  apl->SetImpressoraUsuarioRomaneio(5);
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, LOCACAO_ZONA, LOCACAO_PRATELEIRA, "
           "LOCACAO_RUA, LOCACAO_NUMERO, LOCACAO_ESTANTE) values (1, 2, 100, 'B', 'B2', 3, 4, 5)");
  EXPECT_EQ(geral->ImpressoraRomaneio(999), 5) << "a part without a location: the user's printer";
  EXPECT_EQ(geral->ImpressoraRomaneio(100), 5) << "no range: the user's printer";
  // Shelf, number and rack ranges are wide enough to always include part 100 (B2, 4 and 5), so
  // zone and street alone decide the match.
  auto faixa = [this](int seq, const char* zi, const char* zf, int ri, int rf, int impressora) {
    db->Exec("insert into PEC_IMPRESSORA_ROMANEIO (EMPRESA, REVENDA, SEQUENCIA, ZONA_INI, ZONA_FIM, PRATELEIRA_INI, "
             "PRATELEIRA_FIM, RUA_INI, RUA_FIM, NUMERO_INI, NUMERO_FIM, ESTANTE_INI, ESTANTE_FIM, IMPRESSORA) values "
             "(1, 2, ?, ?, ?, 'A', 'Z', ?, ?, 0, 99, 0, 99, ?)",
             {seq, zi, zf, ri, rf, impressora});
  };
  faixa(1, "C", "D", 0, 99, 11);  // zone outside
  faixa(2, "A", "B", 3, 3, 12);   // matches (both ends included)
  faixa(3, "B", "B", 0, 2, 13);   // street outside
  EXPECT_EQ(geral->ImpressoraRomaneio(100), 12);
  faixa(4, "A", "Z", 0, 99, 14);  // the last matching range wins
  // Ranges 2 and 4 now both match. The walk goes on after a match, so 14 replaces 12.
  EXPECT_EQ(geral->ImpressoraRomaneio(100), 14);
  db->Exec("update PEC_IMPRESSORA_ROMANEIO set IMPRESSORA = 5 where SEQUENCIA = 2");
  // Range 4 still matches with 14, so a result of 5 shows that the walk stopped at range 2.
  EXPECT_EQ(geral->ImpressoraRomaneio(100), 5) << "the user's own printer ends the walk";
}

}  // namespace
