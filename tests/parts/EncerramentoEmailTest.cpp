// The month close's summary e-mail, sent to a local SMTP server (STARTTLS, login): the
// dealership's identity, the installation lines and the month's SMS statistics (origin "A" only,
// within the month to the second); a dealership without a mail account, server, port or address
// sends nothing, and a mail that cannot leave never stops the close.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/parts/EncerramentoTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "tests/support/ServidorSMTPTeste.h"
#include "util/CustomIdHTTP.h"
#include "util/QelUtils.h"

namespace encerramento_test {

// Exercises the month close's summary mail against an SMTP server started by each test, then reads
// back what that server stored. The fixture adds SMS contact rows and the suite's certificate to
// the base close fixture. Conta then points dealership 1.2 at the server, which must already be
// running because its port goes into the account row. A test either runs the whole close through
// Encerra, or sets the period and calls EnviaEmailEncerramento directly. Outcomes come from the
// server's files and message count, and from the lines kept in UltimoEmailEncerramento.
class EncerramentoEmailTeste : public EncerramentoTeste {
 protected:
  static void SetUpTestSuite() { TCertificadoSMTPSuite::Cria(); }
  static void TearDownTestSuite() { TCertificadoSMTPSuite::Libera(); }
  void SetUp() override {
    EncerramentoTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    TCertificadoSMTPSuite::Confia();
    apl->SetIP(QStringLiteral("10.1.2.3"));
    db->Exec("insert into CAC_STATUS_SMS (COD_STATUS_SMS, DESCRICAO_SIMPLIFICADA) values ('1', 'Entregue')");
    db->Exec("insert into CAC_STATUS_SMS (COD_STATUS_SMS, DESCRICAO_SIMPLIFICADA) values ('2', 'Falha')");
    int contato = 1;
    // For dealership 2 in November these rows must give status 1 twice and status 2 once; the
    // other four each break one condition. An empty status is stored as null.
    for (const auto& [revenda, origem, status, envio] : {
             std::tuple{2, "A", "1", "2026-11-30 23:59:59"},  // the month's last second: counts
             std::tuple{2, "A", "1", "2026-11-01 00:00:00"},  // its first: counts
             std::tuple{2, "A", "1", "2026-12-01 00:00:00"},  // next month
             std::tuple{2, "A", "2", "2026-11-15 10:00:00"},
             std::tuple{2, "O", "1", "2026-11-15 10:00:00"},  // not an automatic contact
             std::tuple{2, "A", "", "2026-11-15 10:00:00"},   // no status yet
             std::tuple{3, "A", "1", "2026-11-15 10:00:00"},  // another dealership
         })
      db->Exec(
          "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM, STATUS_SMS, DTA_ENVIO_SMS) values (1, ?, "
          "?, ?, ?, ?)",
          {revenda, contato++, QString::fromLatin1(origem),
           *status ? QVariant(QString::fromLatin1(status)) : QVariant(QMetaType(QMetaType::QString)),
           QDateTime::fromString(QString::fromLatin1(envio), "yyyy-MM-dd HH:mm:ss")});
  }
  // GoogleTest calls this even when SetUp returned early, so Esquece can run without a preceding
  // Confia.
  void TearDown() override {
    TCertificadoSMTPSuite::Esquece();
    EncerramentoTeste::TearDown();
  }
  // The table is emptied first, so a test can call this repeatedly and leave just one account row.
  // The defaults form a complete account; a caller blanks one value to make it incomplete.
  void Conta(int porta, const QString& servidor = "127.0.0.1", const QString& endereco = "sms@revenda.com.br") {
    db->Exec("delete from CAC_PARAMETRO");
    db->Exec(
        "insert into CAC_PARAMETRO (EMPRESA, REVENDA, USUARIO_EMAIL_SMS, SENHA_EMAIL_SMS, SERVIDOR_EMAIL_SMS, "
        "PORTA_EMAIL_SMS, EMAIL_SMS) values (1, 2, 'usuario', ?, ?, ?, ?)",
        {Criptografa("segredo"), servidor, porta, endereco});
  }
  // Subject and plain body of a received message, the body's lines joined by "|".
  QStringList Recebido(const QString& arquivo) {
    // The script prints subject, sender and body on one line each, hence the joining of the body's
    // lines: a good message gives exactly three entries. If Python fails, the empty output splits
    // into a single empty entry, which the caller's size check catches.
    QProcess p;
    p.start(PythonServidorSMTP(),
            {"-c",
             "import sys, email, email.policy\n"
             "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
             "print(m['subject'])\n"
             "print(m['from'])\n"
             "print(m.get_body(('plain',)).get_content().rstrip().replace('\\r\\n', '|').replace('\\n', '|'))\n",
             arquivo});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n');
  }
  // Needed where EnviaEmailEncerramento is called without a close; tests that go through Encerra
  // do not set the period.
  void MesDeNovembro() {
    Servidor().XData1 = DateTimeFromQDate(QDate(2026, 11, 1));
    Servidor().XData2 = DateTimeFromQDate(QDate(2026, 11, 30));
  }

};

TEST_F(EncerramentoEmailTeste, SummaryReachesTheDealershipsAddress) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  Conta(srv.Porta());
  ASSERT_EQ(Encerra(), QStringLiteral("1.2 "));
  ASSERT_EQ(srv.Mensagens(), 1);
  const QStringList env = QString::fromUtf8(srv.Arquivo("1.env")).split('\n');
  EXPECT_EQ(env.value(0), "sms@revenda.com.br");
  EXPECT_EQ(env.value(1), "sms@revenda.com.br");
  EXPECT_EQ(env.value(2), "tls");
  EXPECT_EQ(env.value(3), "usuario");
  const QStringList m = Recebido(pasta.path() + "/srv/1.eml");
  // Fatal, because the entries are indexed right below.
  ASSERT_EQ(m.size(), 3) << m.join('\n').toStdString();
  EXPECT_EQ(m[0], QString::fromUtf8("Informações sobre o Quarn Kovo: Q123"));
  EXPECT_EQ(m[1], "Savrel <sms@revenda.com.br>");
  const QStringList corpo = m[2].split('|');
  const QStringList esperado{
      "CNPJ: 12.345.678/0001-95",
      QString::fromUtf8("Razão Social: Revenda Teste"),
      "Empresa/Revenda: 1.2",
      "",
      "Programa:",
      QString::fromUtf8("- Versão: 24.12"),
      "<build>",
      "",
      "Banco de Dados:",
      "- Nome: INTERBASE",
      "- Local: " + apl->DataBase(),
      QString::fromUtf8("- IP da estação: 10.1.2.3"),
      "",
      QString::fromUtf8("Driver da conexão: ") + con->SQLConnection->LibraryName(),
      "",
      QString::fromUtf8("Estatísticas das mensagens SMS:"),
  };
  // The two extra lines are the statistics, one per status found. A shorter body must stop here,
  // before the loop indexes it.
  ASSERT_EQ(corpo.size(), esperado.size() + 2) << m[2].toStdString();
  for (int i = 0; i < esperado.size(); ++i) {
    // The build date changes with each compilation, so only its format is checked.
    if (esperado[i] == "<build>")
      EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^- Data de compilação: \\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d$"))
                      .match(corpo[i])
                      .hasMatch())
          << corpo[i].toStdString();
    else
      EXPECT_EQ(corpo[i], esperado[i]);
  }
  // Sorted so that the test does not depend on the order in which the statuses are listed.
  // Entregue's 2 are the month's first and last second.
  QStringList estatisticas = corpo.mid(esperado.size());
  estatisticas.sort();
  EXPECT_EQ(estatisticas, (QStringList{"- Entregue(1): 2", "- Falha(2): 1"}));
  EXPECT_FALSE(m.join('\n').contains("segredo"));
}

TEST_F(EncerramentoEmailTeste, NothingIsSentWithoutACompleteAccount) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  MesDeNovembro();
  // No mail account row.
  Servidor().EnviaEmailEncerramento(1, 2);
  EXPECT_TRUE(Servidor().UltimoEmailEncerramento().isEmpty());
  // Each case lacks exactly one of server, port and address, while the server keeps listening and
  // would count any message that got through.
  for (const auto& [servidor, porta, endereco] :
       {std::tuple{"", srv.Porta(), "sms@revenda.com.br"}, std::tuple{"127.0.0.1", 0, "sms@revenda.com.br"},
        std::tuple{"127.0.0.1", srv.Porta(), ""}}) {
    Conta(porta, QString::fromLatin1(servidor), QString::fromLatin1(endereco));
    Servidor().EnviaEmailEncerramento(1, 2);
    EXPECT_TRUE(Servidor().UltimoEmailEncerramento().isEmpty()) << servidor << porta << endereco;
  }
  EXPECT_EQ(srv.Mensagens(), 0);
  // A complete account sends.
  Conta(srv.Porta());
  // Same server and period as above, so the account alone explains the earlier silence; the total
  // of 1 also covers those attempts.
  Servidor().EnviaEmailEncerramento(1, 2);
  EXPECT_EQ(srv.Mensagens(), 1);
}

TEST_F(EncerramentoEmailTeste, MonthWithoutSentSmsHasNoStatistics) {
  TServidorSMTP srv("starttls", pasta.path() + "/srv", TCertificadoSMTPSuite::Atual());
  Conta(srv.Porta());
  // No contact row falls in September. The mail still goes out, but ends at the blank line that
  // otherwise precedes the statistics heading.
  Servidor().XData1 = DateTimeFromQDate(QDate(2026, 9, 1));
  Servidor().XData2 = DateTimeFromQDate(QDate(2026, 9, 30));
  Servidor().EnviaEmailEncerramento(1, 2);
  ASSERT_FALSE(Servidor().UltimoEmailEncerramento().isEmpty());
  EXPECT_EQ(Servidor().UltimoEmailEncerramento().last(), "");
  for (const QString& l : Servidor().UltimoEmailEncerramento()) EXPECT_FALSE(l.startsWith(QString::fromUtf8("Estat")));
  EXPECT_EQ(srv.Mensagens(), 1);
}

TEST_F(EncerramentoEmailTeste, MailThatCannotLeaveDoesNotStopTheClose) {
  // A server that does not offer STARTTLS: nothing is sent, not even the login.
  TServidorSMTP semTls("semtls", pasta.path() + "/semtls", nullptr);
  Conta(semTls.Porta());
  EXPECT_EQ(Encerra(), QStringLiteral("1.2 "));
  // The login must not be attempted over an unencrypted connection, or the account's password
  // would travel in the clear.
  EXPECT_FALSE(QString::fromUtf8(semTls.Arquivo("sessao.log")).contains("AUTH"));
  // The fifth caption is the run's closing message, the same as in a close whose mail is not at
  // issue.
  EXPECT_EQ(cb.DoTipo("lblInfo.Caption").value(4), "Encerramento Executado!  ");
}

}  // namespace encerramento_test
