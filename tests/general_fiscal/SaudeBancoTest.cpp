// The database health check: the space warnings read from a table of space rows (the query
// replaced), none on Firebird's own kind, and the update service's age with its log row.
#include <gtest/gtest.h>

#include "core/Aplicacao.h"
#include "platform/rtl/DBXCallback.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

// Stands in for the user's side of the callback: it keeps each message in order of arrival and
// answers "true" to all of them, so the check can run on to its next warning. Tests that call the
// check more than once clear Textos between runs when they count one run alone.
class TAvisosSaudeBanco : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    Textos << Arg.toString();
    return TJSONValue(QStringLiteral("true"));
  }
  QStringList Textos;
};

// Feeds the health check from an ordinary table, ESPACO_TESTE, so that Oracle's space rules can be
// tried on the test database. The flow is: insert rows, inject the query, choose the database
// kind, run VerificaTablespaces and read the recorded messages. The update service's age is tested
// through GER_EMPRESA and needs none of these rows.
class SaudeBancoTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // This user number must appear later in the log row of the update warning.
    apl->SetUsuario(7);
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Empresa')");
    // A warning threshold of 10% free and a maximum database size of 1000 MB; the tests change
    // these two to switch or move the checks.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME, PCT_LIVRE_BD, TAMANHO_MAXIMO_BD) values (1, 1, 'Matriz', "
             "10, 1000)");
    db->Exec("create table ESPACO_TESTE (ORDEM integer, TABLESPACE_NAME varchar(30), AUTOEXTENSIBLE varchar(3), "
             "TAMANHO_MAXIMO numeric(15,2), TAMANHO_REAL numeric(15,2), ESPACO_OCUPADO numeric(15,2), "
             "PERCENTUAL_LIVRE numeric(15,2))");
  }
  // The free percentage is passed in and not computed from the sizes, so a row can carry whatever
  // figure its case needs.
  void Espaco(int ordem, const char* nome, const char* expande, double maximo, double real, double ocupado,
              double livre) {
    db->Exec("insert into ESPACO_TESTE values (?, ?, ?, ?, ?, ?, ?)",
             {ordem, QString::fromLatin1(nome), QString::fromLatin1(expande), maximo, real, ocupado, livre});
  }
  void InjetaConsulta() {
    // Gives a query for ORACLE alone and an empty one for other kinds. Ordering by ORDEM matters,
    // because the tests read the warnings by position.
    Servidor().ConsultaEspacoBanco = [](const QString& banco) {
      return banco == QLatin1String("ORACLE") ? QStringLiteral("select * from ESPACO_TESTE order by ORDEM") : QString();
    };
  }
  TAvisosSaudeBanco avisos;
};

TEST_F(SaudeBancoTest, SpaceRowsGiveTheirWarnings) {
  InjetaConsulta();
  apl->SetBancoDados("ORACLE");
  // 500 - 455 leaves 45 of 500 MB, which is 9%.
  Espaco(1, "DADOS", "NO", 0, 500, 455, 9);          // fixed size, 9% free: W1
  // Measured against the maximum and not the current size: 200 - 185 leaves 15 of 200 MB, which is
  // 7.5%.
  Espaco(2, "INDICES", "YES", 200, 190, 185, 7.5);   // at its maximum, 7.5% of it free: W2
  // Its 2% is far below the threshold, so silence here can only come from the growth rule.
  Espaco(3, "LIVRE", "YES", 0, 100, 50, 2);          // grows without a maximum: nothing
  Espaco(4, "EXATO", "NO", 0, 100, 90, 10);          // exactly the threshold: W1
  Espaco(5, "FOLGA", "NO", 0, 100, 10, 90);          // plenty of space: nothing (adds 10 MB)
  Servidor().VerificaTablespaces(&avisos);
  ASSERT_EQ(avisos.Textos.size(), 3) << avisos.Textos.join("\n").toStdString();
  EXPECT_EQ(avisos.Textos[0],
            QString::fromUtf8("mtWarning#$#O tamanho da tablespace <DADOS> precisará ser aumentado em breve e a mesma "
                              "não está definida como autoexpansível. Percentual de espaço livre [9.00]. Em caso de "
                              "dúvidas contate seu administrador do banco de dados."));
  EXPECT_TRUE(avisos.Textos[1].contains(QString::fromUtf8("<INDICES> precisará ser aumentado em breve e a mesma já está "
                                                          "com o seu tamanho máximo. Percentual de espaço livre [7.50]")))
      << avisos.Textos[1].toStdString();
  EXPECT_TRUE(avisos.Textos[2].contains("<EXATO>"));
  // 455 + 185 + 50 + 90 + 10 = 790 of 1000 MB: 21% free, above the threshold; of 850 MB it warns.
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 0);
  avisos.Textos.clear();
  // The three tablespace warnings come again and the total follows last: 850 - 790 leaves 60 MB,
  // and 60 / 850 is 7.06%.
  db->Exec("update GER_REVENDA set TAMANHO_MAXIMO_BD = 850");
  Servidor().VerificaTablespaces(&avisos);
  ASSERT_EQ(avisos.Textos.size(), 4);
  EXPECT_TRUE(avisos.Textos[3].contains(QString::fromUtf8("O tamanho máximo da base de dados definido em Empresas e "
                                                          "Revendas")) &&
              avisos.Textos[3].contains("[7.06]"))
      << avisos.Textos[3].toStdString();
}

TEST_F(SaudeBancoTest, NoSpaceWarningsOnFirebirdOrWithTheChecksOff) {
  InjetaConsulta();
  // With 1% free this row would warn under the fixture's threshold, so each silence below is due
  // to the setting being tried.
  Espaco(1, "DADOS", "NO", 0, 500, 495, 1);
  apl->SetBancoDados("INTERBASE");
  Servidor().VerificaTablespaces(&avisos);
  apl->SetBancoDados("ORACLE");
  // A threshold of zero turns the space checks off, even on ORACLE.
  db->Exec("update GER_REVENDA set PCT_LIVRE_BD = 0");
  Servidor().VerificaTablespaces(&avisos);
  EXPECT_TRUE(avisos.Textos.isEmpty()) << avisos.Textos.join("\n").toStdString();
  // The default query of Firebird's kind is none: the check runs without the injected one.
  Servidor().ConsultaEspacoBanco = nullptr;
  // Puts a high threshold back, so the database kind is the reason for the silence and not the
  // zero set above.
  db->Exec("update GER_REVENDA set PCT_LIVRE_BD = 50");
  apl->SetBancoDados("INTERBASE");
  EXPECT_NO_THROW(Servidor().VerificaTablespaces(&avisos));
  EXPECT_TRUE(avisos.Textos.isEmpty());
}

TEST_F(SaudeBancoTest, AnUpdateServiceTwoDaysOldWarnsAndLogs) {
  // The two ages lie on either side of two days. The younger must come first: the log is not
  // emptied between rounds, so its expected count goes from 0 to 1.
  for (const auto& [horas, aviso] : {std::pair{23, false}, std::pair{49, true}}) {
    SCOPED_TRACE(horas);
    avisos.Textos.clear();
    db->Exec("update GER_EMPRESA set ULTIMA_BUSCA_SCRIPT = dateadd(? hour to current_timestamp)", {-horas});
    Servidor().VerificaTablespaces(&avisos);
    EXPECT_EQ(avisos.Textos.size(), aviso ? 1 : 0);
    EXPECT_EQ(db->Count("GER_LOG_ERRO"), aviso ? 1 : 0);
  }
  // Textos still holds the 49-hour round; value(0) yields an empty string if nothing was recorded,
  // so the comparison fails without an index error.
  EXPECT_EQ(avisos.Textos.value(0),
            QString::fromUtf8("mtWarning#$#O serviço [Quarn - Serviço atualizador da base de dados] deve ser instalado e "
                              "precisa estar em execução no Windows da máquina servidora de aplicação!"));
  // The prefix stops just before the first accented letter, which keeps the filter in plain ASCII.
  EXPECT_EQ(db->Count("GER_LOG_ERRO", "QUARN_KOVO = 'B' and USUARIO = 7 and MENSAGEM starting with 'O servi'"), 1);
  // Never fetched: nothing.
  db->Exec("update GER_EMPRESA set ULTIMA_BUSCA_SCRIPT = null");
  avisos.Textos.clear();
  Servidor().VerificaTablespaces(&avisos);
  EXPECT_TRUE(avisos.Textos.isEmpty());
}

}  // namespace

namespace {

TEST_F(SaudeBancoTest, TheClientsCheckIsTheServers) {
  db->Exec("update GER_EMPRESA set ULTIMA_BUSCA_SCRIPT = dateadd(-3 day to current_timestamp)");
  // The client call takes no callback here, so the log row checked next is the proof that the
  // server's check ran.
  EXPECT_NO_THROW(funcoes->VerificaTablespaces());
  EXPECT_EQ(db->Count("GER_LOG_ERRO", "QUARN_KOVO = 'B'"), 1);
}

}  // namespace
