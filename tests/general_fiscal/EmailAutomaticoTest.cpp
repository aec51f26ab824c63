// The automatic mail senders against the local SMTP server (STARTTLS, certificate verified): the
// receivable-title mail of a customer's two titles as HTML with the bank link and its boleto,
// the titles marked only after an accepted send; a refused login marks nothing and tells the
// return user; the generic, payment-notice and rental senders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/ServidorSMTPTeste.h"
#include "util/QelUtils.h"

namespace {

// Each test follows one path: SetUp seeds the dealership, users and template, a TServidorSMTP
// starts under pasta/srv, ConfiguraEmail stores its port and a password, a sender runs, and the
// checks read the server's numbered files and the database. The port is known only once the server
// runs, so the server must come before ConfiguraEmail.
class EmailAutomaticoTest : public FuncoesGeraisTeste {
 protected:
  // The certificate is made once for the whole suite and shared: every server is started with
  // Atual(), while SetUp and TearDown switch the trust in it on and off around each test.
  static void SetUpTestSuite() { TCertificadoSMTPSuite::Cria(); }
  static void TearDownTestSuite() { TCertificadoSMTPSuite::Libera(); }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure inside the base SetUp only returns from that function, so it has to
    // be checked here before apl and db are used.
    if (IsSkipped() || HasFatalFailure()) return;
    TCertificadoSMTPSuite::Confia();
    // Company 1, dealership 2 and user 7 are the keys of the rows inserted below and of the titles
    // in Titulos(); change them together.
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetUsuario(7);
    // The program folder is the test's own temporary folder, which lets the title test check that
    // no boleto file stays in it.
    apl->SetPastaPrograma(pasta.path());
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME, NOME_FANTASIA) values (1, 2, 'Filial', 'Revenda Modelo')");
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, EMAIL) values (7, 'ana', 'ANA', 'ana@revenda.com.br')");
    // User 9 has no e-mail address; ConfiguraEmail names it as USUARIO_RETORNO, and the failure
    // tests look for its rows in GER_MENSAGEM.
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (9, 'retorno', 'RETORNO')");
    // The \r\n are real line ends by the time the SQL runs, and the two tags differ in case; the
    // title test relies on the line ends and the name being replaced in the HTML.
    db->Exec("insert into FIN_PARAMETRO (EMPRESA, REVENDA, EMAIL_TITULOS_ASSUNTO, EMAIL_TITULOS_CONTEUDO) values "
             "(1, 2, 'Seus títulos', 'Prezado <nome_cliente>,\r\nseguem seus títulos:\r\n<RELACAO_TITULOS>')");
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp stopped early, so this can be reached without
    // Confia having been called.
    TCertificadoSMTPSuite::Esquece();
    FuncoesGeraisTeste::TearDown();
  }
  // Fills both the general mail columns and the NFE_ ones, which the rental mail takes its subject
  // and text from. The updates have no where clause and overwrite what was there, so a test may
  // call this again to change the password midway.
  void ConfiguraEmail(int porta, const QString& senha) {
    db->Exec("update GER_REVENDA set HOST_EMAIL = '127.0.0.1', USUARIO_EMAIL = 'usuario', UTILIZA_SSL_EMAIL = 'S', REQUER_TLS_EMAIL = 'S', UTILIZA_OFFICE_365 = 'N', READTIMEOUT = 0, "
             "EMAIL_AGENDA = 'agenda@revenda.com.br', USUARIO_RETORNO = 9, NFE_SERVIDOR_EMAIL = '127.0.0.1', "
             "NFE_USUARIO_EMAIL = 'usuario', NFE_UTILIZA_SSL_EMAIL = 'S', "
             "NFE_REQUER_TLS_EMAIL = 'S', NFE_UTILIZA_OFFICE_365 = 'N', NFE_EMAIL_ENVIO = 'nfe@revenda.com.br', "
             "NFE_ASSUNTO_EMAIL = 'Recibo', NFE_MENSAGEM_EMAIL = 'Nota @numero_nota@ de @NOME_CLIENTE@<@#>Cliente "
             "@NOME_CLIENTE@'");
    // Both column groups get the same port and password. The password is stored through
    // Criptografa, not as plain text; the tests use "segredo" for a login that works and
    // "senha-errada-123" for one that is refused.
    db->Exec("update GER_REVENDA set PORT_EMAIL = ?, SENHA_EMAIL = ?, NFE_PORTA_EMAIL = ?, NFE_SENHA_EMAIL = ?",
             {porta, Criptografa(senha), porta, Criptografa(senha)});
  }
  // Customer 600: two due titles of bank 33 with link data; the first has its boleto.
  TDataPacket Titulos() {
    // No FAT_CLIENTE_EMAIL row is added for this customer, so the work address is the only one the
    // sender can find.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_TRABALHO) values (600, 'JOSE', 'jose@exemplo.com.br')");
    // The packet built below carries only the bank code 33; the name, link and instruction
    // expected in the HTML exist only in this row.
    db->Exec("insert into FIN_BANCO (EMPRESA, REVENDA, BANCO, LINKBOLETO_NOMEBANCO, LINKBOLETO_URLBANCO, "
             "LINKBOLETO_INSTRUCAO) values (1, 2, 33, 'BANCO X', 'https://banco.exemplo/boleto', 'Use o codigo')");
    // The marks are written to these rows, so they must match the packet's keys: title 500 with
    // duplicates 1 and 2, which makes Marcados() return 2 after a good send.
    for (const char* dup : {"1", "2"})
      db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE) values (1, 2, 500, ?, "
               "'CR', 600)",
               {QString::fromLatin1(dup)});
    TClientDataSet c;
    c.FieldDefs().Add("CLIENTE", ftInteger);
    c.FieldDefs().Add("NOME", ftString, 60);
    c.FieldDefs().Add("EMPRESA", ftInteger);
    c.FieldDefs().Add("REVENDA", ftInteger);
    c.FieldDefs().Add("TITULO", ftInteger);
    c.FieldDefs().Add("DUPLICATA", ftString, 10);
    c.FieldDefs().Add("DTA_VENCIMENTO", ftDate);
    c.FieldDefs().Add("VAL_TITULO", ftFloat);
    c.FieldDefs().Add("SALDO", ftFloat);
    c.FieldDefs().Add("BANCO", ftInteger);
    c.FieldDefs().Add("NOSSONUMERO", ftString, 20);
    c.FieldDefs().Add("DV_NOSSO_NUMERO", ftString, 2);
    c.FieldDefs().Add("PDF_BOLETO", ftBlob);
    c.CreateDataSet();
    for (int i = 1; i <= 2; ++i) {
      c.Append();
      c.FieldByName("CLIENTE")->SetValue(600);
      c.FieldByName("NOME")->SetValue("JOSE");
      c.FieldByName("EMPRESA")->SetValue(1);
      c.FieldByName("REVENDA")->SetValue(2);
      c.FieldByName("TITULO")->SetValue(500);
      // A duplicate number that would escape the folder if it were used as a path.
      c.FieldByName("DUPLICATA")->SetValue(i == 1 ? QStringLiteral("1") : QStringLiteral("2"));
      // The due dates come out as 21 and 22 December 2026.
      c.FieldByName("DTA_VENCIMENTO")->SetValue(QDate(2026, 12, 20 + i));
      c.FieldByName("VAL_TITULO")->SetValue(1234.5);
      // The balance equals the value in both rows, which is the case where the mail drops its
      // balance column.
      c.FieldByName("SALDO")->SetValue(1234.5);
      c.FieldByName("BANCO")->SetValue(33);
      // Gives 771 and 772; with the check digit 9 the first one appears in the mail as 771/9.
      c.FieldByName("NOSSONUMERO")->SetValue(QStringLiteral("77%1").arg(i));
      c.FieldByName("DV_NOSSO_NUMERO")->SetValue("9");
      // The second row keeps a null blob, so one mail covers both a title with a boleto and one
      // without.
      if (i == 1) c.FieldByName("PDF_BOLETO")->SetAsBytes("%PDF-1.4 boleto");
      c.Post();
    }
    return c.Data();
  }
  // Subject, From, the HTML part and the attachments' names, as Python's mail parser reads them.
  QStringList LeMensagem(const QString& arquivo) {
    // The script prints one item per line, so the list holds the subject at 0, the sender at 1,
    // the content type at 2, the attachment names at 3 (empty when there are none) and the body at
    // 4. Newlines in the body become blanks to keep it in that single entry. The HTML part is
    // preferred, so text/plain at 2 means there is no HTML.
    QProcess p;
    p.start(PythonServidorSMTP(),
            {"-c",
             "import sys, email, email.policy\n"
             "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
             "print(m['Subject'])\n"
             "print(m['From'])\n"
             "b = m.get_body(('html', 'plain'))\n"
             "print(b.get_content_type())\n"
             "print(','.join(a.get_filename() for a in m.iter_attachments()))\n"
             "print(b.get_content().replace('\\n', ' '))\n",
             arquivo});
    // ASSERT macros need a function returning void, so EXPECT is used and the method carries on
    // after a failure. Callers read the list with value(), which gives an empty string for a
    // missing entry instead of going out of bounds.
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
  }
  // A title counts only with both the flag and the send date filled in; a half-written mark is not
  // counted.
  int Marcados() { return db->Count("FIN_TITULO", "ENVIADO_EMAIL_AUTOMATICO = 'S' and DTA_ENVIO_EMAIL_AUTOMATICO is not null"); }
  // GoogleTest builds a new fixture object per test, so each one gets an empty folder and the
  // server's files start again at 1.
  QTemporaryDir pasta;
};

TEST_F(EmailAutomaticoTest, TheReceivableTitleMailArrivesAsHtmlWithTheLinkAndMarksTheTitles) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  ConfiguraEmail(srv.Porta(), "segredo");
  Servidor().PreparaEmailTitulosReceber(Titulos(), false, true);
  // An ASSERT, because everything below reads the files of message 1.
  ASSERT_EQ(srv.Mensagens(), 1);
  const QStringList env = QString::fromUtf8(srv.Arquivo("1.env")).split('\n');
  EXPECT_EQ(env.value(1), "jose@exemplo.com.br") << "without flagged addresses: the work address";
  const QStringList m = LeMensagem(pasta.path() + "/srv/1.eml");
  EXPECT_EQ(m.value(0), QString::fromUtf8("Seus títulos"));
  EXPECT_TRUE(m.value(1).contains("agenda@revenda.com.br")) << m.value(1).toStdString();
  EXPECT_EQ(m.value(2), "text/html");
  // The name joins the type CR, title 500 and duplicate 1.
  EXPECT_EQ(m.value(3), "CR-500-1.pdf") << "only the title with a boleto attaches one";
  const QString html = m.value(4);
  EXPECT_TRUE(html.contains("<span class=rvts1><b>JOSE</span></b>")) << html.toStdString();
  EXPECT_TRUE(html.contains(QString::fromUtf8("4 últimos dígitos do seu CPF")));
  EXPECT_TRUE(html.contains("Nome do Banco"));
  EXPECT_FALSE(html.contains(">Saldo<")) << "balances equal to the values: no balance column";
  EXPECT_TRUE(html.contains(">BANCO X</td>"));
  EXPECT_TRUE(html.contains(">771/9</td>"));
  EXPECT_TRUE(html.contains("align=\"right\">1.234,50</td>"));
  EXPECT_TRUE(html.contains("<br />https://banco.exemplo/boleto<br />Use o codigo<br />"));
  EXPECT_TRUE(html.contains("<br>seguem seus t")) << "the template's line ends become <br>";
  EXPECT_EQ(Marcados(), 2);
  // entryList does not go into subfolders, so this looks at the program folder itself and not at
  // the server's files in srv.
  EXPECT_TRUE(QDir(pasta.path()).entryList({"*.pdf"}, QDir::Files).isEmpty()) << "no boleto left behind";
}

TEST_F(EmailAutomaticoTest, ARefusedLoginMarksNothingAndTellsTheReturnUser) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  ConfiguraEmail(srv.Porta(), "senha-errada-123");
  Servidor().PreparaEmailTitulosReceber(Titulos(), false, false);
  EXPECT_EQ(srv.Mensagens(), 0);
  EXPECT_EQ(Marcados(), 0);
  // Exactly one row, so the Scalar below can read the text without a filter.
  ASSERT_EQ(db->Count("GER_MENSAGEM", "USUARIO_ORIGEM = 0 and USUARIO_DESTINO = 9"), 1);
  EXPECT_FALSE(db->Scalar("select MENSAGEM from GER_MENSAGEM").toString().contains("senha-errada-123"));

  // The generic sender: a refused send is a failure like a raised one, told to the return user.
  Servidor().EnviaEmailGenerico("cliente@exemplo.com.br", "Aviso", "Texto", "");
  // The count is cumulative: one message from the title mail above and one from this send.
  ASSERT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 9"), 2);
  EXPECT_EQ(db->Count("GER_MENSAGEM", QString::fromUtf8("ASSUNTO = 'Erro ao enviar e-mail de geração autom.' and "
                                                        "MENSAGEM starting with 'Ocorreu um erro ao enviar o e-mail.'")),
            1);
  // The payment notice ignores its failure; the rental sender returns it.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (800, 'FORNECEDOR')");
  // The flagged address matters: without one the payment notice sends nothing, and the check that
  // it does not throw would pass without a login being tried.
  db->Exec("insert into FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_PAGAR) values (800, 1, "
           "'f@exemplo.com.br', 'S')");
  EXPECT_NO_THROW(Servidor().EnviaEmailPagar("800", "1", "2", "10", "1", 50, "20/12/2026"));
  QString retorno;
  Servidor().EnviaEmailsLocacao("", 0, "20/12/2026", retorno, "123", "1", "JOSE");
  EXPECT_TRUE(retorno.startsWith(QString::fromUtf8("Erro ao enviar e-mail do recibo de locação.\n")));
  // Still the two messages from before, so neither the payment notice nor the rental sender wrote
  // to the return user.
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 2);
}

TEST_F(EmailAutomaticoTest, GenericPaymentNoticeAndRentalMailsReachTheServer) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  ConfiguraEmail(srv.Porta(), "segredo");
  // The order of the sends fixes the file numbers read below: 1 generic, 2 payment notice, 3
  // rental. The call for customer 801 sends nothing and takes no number.
  Servidor().EnviaEmailGenerico("cliente@exemplo.com.br", "Aviso", "Texto livre", pasta.path() + "/nao-existe.pdf");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (800, 'FORNECEDOR')");
  db->Exec("insert into FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_PAGAR) values (800, 1, "
           "'f@exemplo.com.br', 'S')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (801, 'SEM EMAIL')");
  Servidor().EnviaEmailPagar("801", "1", "2", "10", "1", 50, "20/12/2026");  // no flagged address: nothing
  Servidor().EnviaEmailPagar("800", "1", "2", "10", "1", 1500.75, "20/12/2026");
  // The rental call itself carries no address, so the recipient is set on apl beforehand.
  apl->SetAgendDest("locatario@exemplo.com.br");
  // Starts non-empty so that the check below proves a successful send clears it.
  QString retorno = "x";
  Servidor().EnviaEmailsLocacao("", 0, "20/12/2026", retorno, "123", "1", "JOSE");
  EXPECT_TRUE(retorno.isEmpty()) << retorno.toStdString();
  ASSERT_EQ(srv.Mensagens(), 3);
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 0);
  const QStringList g = LeMensagem(pasta.path() + "/srv/1.eml");
  EXPECT_EQ(g.value(0), QString::fromUtf8("E-mail Automático - Aviso"));
  EXPECT_EQ(g.value(3), "") << "a missing attachment is left out";
  const QStringList p = LeMensagem(pasta.path() + "/srv/2.eml");
  EXPECT_EQ(p.value(0), QString::fromUtf8("Pagamento de Título"));
  EXPECT_TRUE(p.value(4).contains(" Valor de 1.500,75")) << p.value(4).toStdString();
  EXPECT_TRUE(p.value(4).contains("Prezado Fornecedor FORNECEDOR, "));
  // The notice is dated three hours ahead, as the dealerships' mail readers expect it.
  const QByteArray eml = srv.Arquivo("2.eml");
  // Reads the raw file because LeMensagem does not return the date. The 6 skips the length of
  // "Date: ", and the value runs up to the carriage return that ends the header line.
  const qsizetype d = eml.indexOf("Date: ");
  const QDateTime data = QDateTime::fromString(QString::fromLatin1(eml.mid(d + 6, eml.indexOf('\r', d) - d - 6)),
                                               Qt::RFC2822Date);
  // secsTo compares moments in time, whatever the header's zone offset, so the 10800 seconds are a
  // real shift and not a zone difference. The 120 seconds allow for the time the test takes.
  EXPECT_NEAR(QDateTime::currentDateTime().secsTo(data), 3 * 3600, 120);
  const QStringList l = LeMensagem(pasta.path() + "/srv/3.eml");
  EXPECT_EQ(l.value(0), "Recibo");
  // Both placeholders are filled whatever their case, and the <@#> of the template is seen here as
  // a single blank, since LeMensagem turns newlines into blanks.
  EXPECT_TRUE(l.value(4).contains("Nota 123 de JOSE Cliente JOSE")) << l.value(4).toStdString();
}

}  // namespace

namespace {

TEST_F(EmailAutomaticoTest, ThePaymentLinkMailCarriesTheLinkAndAFailureReachesTheReturnUser) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  ConfiguraEmail(srv.Porta(), "segredo");
  apl->SetNomeFantasia("Revenda Modelo");
  // An empty return means success. Nothing creates os.pdf in the folder, and the mail still goes
  // out.
  EXPECT_EQ(Servidor().EnviaEmailTrelvix("cliente@exemplo.com.br", "https://pagar/abc", pasta.path() + "/os.pdf", "55",
                                         nullptr, "O", ""),
            QString());
  ASSERT_EQ(srv.Mensagens(), 1);
  const QStringList m = LeMensagem(pasta.path() + "/srv/1.eml");
  EXPECT_EQ(m.value(0), QString::fromUtf8("Revenda Modelo - Link para pagamento de serviços"));
  EXPECT_EQ(m.value(2), "text/plain");
  EXPECT_TRUE(m.value(4).contains(QString::fromUtf8("Ordem de Serviço de número 55")));
  EXPECT_TRUE(m.value(4).contains("https://pagar/abc"));
  // Trimmed because line ends after the signature reach this string as blanks.
  EXPECT_TRUE(m.value(4).trimmed().endsWith("Revenda Modelo"));
  // Only the stored password changes; the same server keeps running, so the next send fails at the
  // login.
  ConfiguraEmail(srv.Porta(), "senha-errada-123");
  const QString erro =
      Servidor().EnviaEmailTrelvix("cliente@exemplo.com.br", "https://pagar/abc", "", "70", nullptr, "B", "");
  EXPECT_FALSE(erro.isEmpty());
  EXPECT_FALSE(erro.contains("senha-errada-123"));
  // One message in all, so the successful send before it left none.
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 9"), 1);
}

}  // namespace

// The storage-return mail through the client: one mail per salesperson with an address, the
// salesperson's name and notes in the dealership's template.
TEST_F(EmailAutomaticoTest, TheStorageReturnMailReachesTheSalespersonThroughTheClient) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  ConfiguraEmail(srv.Porta(), "segredo");
  db->Exec("update FIN_PARAMETRO set EMAIL_ARMAZENAGEM_CONTEUDO = 'Olá <NOME_VENDEDOR>,\r\n<RELACAO_NOTAS>'");
  // The address is reached through the user: salesperson 30 points to user 11, who has an e-mail,
  // while salesperson 31 has no user and so no address.
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, EMAIL) values (11, 'beto', 'BETO', 'beto@revenda.com.br')");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO) values (1, 2, 30, 'BETO', 11)");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 31, 'SEM EMAIL')");
  TClientDataSet c;
  c.FieldDefs().Add("CODVENDEDOR", ftInteger);
  c.FieldDefs().Add("VENDEDOR", ftString, 40);
  c.FieldDefs().Add("NUMERO_NOTA_FISCAL", ftInteger);
  c.FieldDefs().Add("SERIE_NOTA_FISCAL", ftString, 5);
  c.FieldDefs().Add("NOME_CLIENTE", ftString, 60);
  c.FieldDefs().Add("DTA_DEVOLUCAO", ftDate);
  c.FieldDefs().Add("TOT_NOTA_FISCAL", ftFloat);
  c.CreateDataSet();
  // Two notes for salesperson 30 and one for 31: the first pair must share one mail, and note 803
  // must appear in none.
  for (const auto& [vendedor, nome, nota] : {std::tuple{30, "BETO", 801}, std::tuple{30, "BETO", 802},
                                             std::tuple{31, "SEM EMAIL", 803}}) {
    c.Append();
    c.FieldByName("CODVENDEDOR")->SetValue(vendedor);
    c.FieldByName("VENDEDOR")->SetValue(QString::fromLatin1(nome));
    c.FieldByName("NUMERO_NOTA_FISCAL")->SetValue(nota);
    c.FieldByName("SERIE_NOTA_FISCAL")->SetValue("1");
    c.FieldByName("NOME_CLIENTE")->SetValue("JOSE");
    c.FieldByName("DTA_DEVOLUCAO")->SetValue(QDate(2026, 12, 30));
    c.FieldByName("TOT_NOTA_FISCAL")->SetValue(150.0);
    c.Post();
  }
  // Goes through the client object funcoes, where the other tests call Servidor() directly.
  funcoes->PreparaEmailArmazenagem(c.Data());
  ASSERT_EQ(srv.Mensagens(), 1) << "the salesperson without an address gets none";
  const QStringList env = QString::fromUtf8(srv.Arquivo("1.env")).split('\n');
  EXPECT_EQ(env.value(1), "beto@revenda.com.br");
  const QStringList m = LeMensagem(pasta.path() + "/srv/1.eml");
  EXPECT_EQ(m.value(0), "Verificar prazo de retornos de armazenagem");
  const QString html = m.value(4);
  EXPECT_TRUE(html.contains("<span class=rvts1><b>BETO</span></b>")) << html.toStdString();
  // Both notes in the one message show that the rows are grouped by salesperson and not sent one
  // by one.
  EXPECT_TRUE(html.contains(">801<") && html.contains(">802<")) << html.toStdString();
  EXPECT_FALSE(html.contains(">803<"));
}
