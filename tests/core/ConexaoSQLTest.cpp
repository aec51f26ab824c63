// Scalar queries, statements, transactions and the error log of the connection module, on a
// real embedded database; effects are checked from a second connection.

#include <gtest/gtest.h>

#include <ostream>

#include "db/DbCreate.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "tests/core/ConexaoTeste.h"
#include "util/QelUtils.h"

namespace {

// Adds two companies to the fresh database of ConexaoTeste. Throughout the tests con is the module
// under test and db a separate connection, so whatever db reads has been committed.
class ConexaoSQL : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip inside the base SetUp returns from that function alone; without this check the
    // inserts would run with a null db.
    if (IsSkipped()) return;
    // The accented name also checks that text survives the trip through the connection's character
    // set.
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Ação Veículos')");
    // The null name feeds the null_column case further down.
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (2, null)");
  }
};

TEST_F(ConexaoSQL, ScalarQueriesReadTheFirstColumnOfTheFirstRow) {
  EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from GER_EMPRESA"), 2);
  EXPECT_EQ(con->ExecutaSQLString("select NOME from GER_EMPRESA where EMPRESA = 1"), QString("Ação Veículos"));
  // RDB$DATABASE is Firebird's system table with a single row, handy for evaluating an expression.
  EXPECT_DOUBLE_EQ(con->ExecutaSQLFloat("select cast(12.35 as numeric(15,2)) from RDB$DATABASE"), 12.35);
}

// A text column holds the number as the database writes it: read in the "." form whatever the
// session's format (pt-BR here, where "1.234" would be no number at all); text that is no number
// is a failure (-1, logged) and not a wrong value.
TEST_F(ConexaoSQL, FloatOfATextColumnReadsTheDatabasesDotForm) {
  // A precondition: with "." as the session's separator the cases below would pass even if the
  // session format were used.
  ASSERT_EQ(FormatSettings().DecimalSeparator, QChar(','));
  struct TCaso {
    const char* sql;
    double esperado;
  } casos[] = {
      {"select cast('12.35' as varchar(20)) from RDB$DATABASE", 12.35},
      {"select cast('1.234' as varchar(20)) from RDB$DATABASE", 1.234},
      {"select cast(-0.5 as varchar(20)) from RDB$DATABASE", -0.5},
      {"select cast(' 7 ' as char(5)) from RDB$DATABASE", 7},
      {"select cast(1234.5678 as numeric(15,4)) || '' from RDB$DATABASE", 1234.5678},
  };
  for (const TCaso& c : casos) EXPECT_DOUBLE_EQ(con->ExecutaSQLFloat(c.sql), c.esperado) << c.sql;
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 0);
  // The comma form is the session's own, yet it must be refused: reading "12,35" as 12.35 or 12
  // would hide a value the database did not write as a number.
  EXPECT_DOUBLE_EQ(con->ExecutaSQLFloat("select cast('12,35' as varchar(20)) from RDB$DATABASE"), -1);
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 1) << "text that is no '.'-form number is logged as a failure";
}

// One query with the results expected from the integer, text and float readers, in that order.
struct TCasoEscalar {
  const char* nome;
  const char* sql;
  int inteiro;
  const char* texto;
  double real;
};

std::ostream& operator<<(std::ostream& o, const TCasoEscalar& c) { return o << c.nome; }

// The fixture derives from a plain test class, so the parameter is mixed in through the interface
// class.
class ConexaoEscalares : public ConexaoSQL, public ::testing::WithParamInterface<TCasoEscalar> {};

TEST_P(ConexaoEscalares, NullGivesZeroAndNoRowGivesMinusOne) {
  const auto& c = GetParam();
  EXPECT_EQ(con->ExecutaSQLInteger(c.sql), c.inteiro);
  // The text reader gives "" both for a null and for no row, so a caller that must tell them apart
  // needs one of the numeric readers.
  EXPECT_EQ(con->ExecutaSQLString(c.sql), QString(c.texto));
  EXPECT_DOUBLE_EQ(con->ExecutaSQLFloat(c.sql), c.real);
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 0) << "no row is not a failure";
}

// An aggregate over an empty table still returns one row, holding null, so max gives 0; a filter
// that matches nothing returns no row and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConexaoEscalares,
    ::testing::Values(TCasoEscalar{"max_over_empty_table", "select max(EMPRESA) from GER_REVENDA", 0, "", 0},
                      TCasoEscalar{"null_column", "select NOME from GER_EMPRESA where EMPRESA = 2", 0, "", 0},
                      TCasoEscalar{"no_row", "select EMPRESA from GER_EMPRESA where EMPRESA = 99", -1, "", -1}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ConexaoSQL, DmlOutsideATransactionIsCommittedAtOnce) {
  EXPECT_TRUE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA, NOME) values (3, 'C')"));
  // Seen from the second connection, so the insert was committed without an explicit commit.
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 3"), 1);
  EXPECT_FALSE(con->EmTransacao());
}

TEST_F(ConexaoSQL, CommitAndRollbackAreSeenFromASecondConnection) {
  ASSERT_TRUE(con->IniciaTransacao());
  EXPECT_TRUE(con->EmTransacao());
  // The module and its server module must agree on the transaction state.
  EXPECT_TRUE(Servidor().EmTransacao());
  ASSERT_TRUE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA, NOME) values (3, 'C')"));
  EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from GER_EMPRESA"), 3) << "own transaction sees its row";
  // The same row that con just counted is still invisible from outside until the commit.
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 3"), 0);
  ASSERT_TRUE(con->ComitaTransacao());
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 3"), 1);

  // Starts from the row committed above: the delete is undone, so the row must still be there at
  // the end.
  ASSERT_TRUE(con->IniciaTransacao());
  ASSERT_TRUE(con->ExecutaDML("delete from GER_EMPRESA where EMPRESA = 3"));
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 3"), 1);
}

TEST_F(ConexaoSQL, AStatementFailingMidTransactionRollsBackEverything) {
  ASSERT_TRUE(con->IniciaTransacao());
  ASSERT_TRUE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA, NOME) values (3, 'C')"));
  // Duplicate key: the run stops and the caller rolls back.
  ASSERT_FALSE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'D')"));
  EXPECT_TRUE(con->EmTransacao()) << "a failed statement leaves the transaction to the caller";
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 3"), 0);
  // The refused duplicate must not have altered the existing row 1.
  EXPECT_EQ(db->Scalar("select NOME from GER_EMPRESA where EMPRESA = 1").toString(), QString("Ação Veículos"));
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 0) << "the log row went away with the rollback";
}

TEST_F(ConexaoSQL, TransactionMisuseFailsWithAMessage) {
  // No transaction is open yet, so both commit and rollback have to report failure.
  EXPECT_FALSE(con->ComitaTransacao());
  EXPECT_FALSE(con->GetMensagemErro().isEmpty());
  // Messages stay until replaced, so the old one is cleared before each step; otherwise it would
  // satisfy the next check by itself.
  con->SetMensagemErro(QString());
  EXPECT_FALSE(con->RollbackTransacao());
  EXPECT_FALSE(con->GetMensagemErro().isEmpty());
  ASSERT_TRUE(con->IniciaTransacao());
  con->SetMensagemErro(QString());
  EXPECT_FALSE(con->IniciaTransacao()) << "one transaction at a time";
  EXPECT_FALSE(con->GetMensagemErro().isEmpty());
  // The refused second start must leave the first transaction open and usable.
  EXPECT_TRUE(con->EmTransacao());
  EXPECT_TRUE(con->RollbackTransacao());
}

TEST_F(ConexaoSQL, TratarTransacaoActsOnlyOutsideACallersTransaction) {
  // With true the caller already owns a transaction, so "I" must not start one; with false the
  // letter is acted on.
  con->TratarTransacao("I", true);
  EXPECT_FALSE(con->EmTransacao());
  con->TratarTransacao("I", false);
  EXPECT_TRUE(con->EmTransacao());
  ASSERT_TRUE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA) values (3)"));
  con->TratarTransacao("C", true);
  EXPECT_TRUE(con->EmTransacao()) << "\"C\" with PEmTransacao true does nothing";
  // A letter other than I, C or R is ignored, and the open transaction stays as it was.
  con->TratarTransacao("X", false);
  EXPECT_TRUE(con->EmTransacao());
  con->TratarTransacao("R", false);
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 3"), 0);
  con->TratarTransacao("I", false);
  ASSERT_TRUE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA) values (4)"));
  con->TratarTransacao("C", false);
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 4"), 1);
}

// ---- The error log ----

struct TCasoFalha {
  // Serves as the test name and as the routine name expected between brackets in the log's
  // MENSAGEM.
  const char* rotina;
  // Turns each routine's result into text, so routines with different return types can share one
  // test.
  std::function<QString(TdmConexao&, const QString&)> executa;
  const char* resultado;
};

std::ostream& operator<<(std::ostream& o, const TCasoFalha& c) { return o << c.rotina; }

class ConexaoFalhas : public ConexaoSQL, public ::testing::WithParamInterface<TCasoFalha> {};

TEST_P(ConexaoFalhas, AFailedStatementIsLoggedWithItsFieldsAndKeptAsTheMessage) {
  // A fixed past date, so the DTA_ERRO check can tell the processing date from today's.
  apl->SetDataProcessamento(EncodeDate(2024, 5, 17));
  // The uneven blanks are deliberate: the log must store the statement trimmed, with inner runs of
  // blanks reduced to one.
  const QString sql = "  select   X  from    NAO_EXISTE  ";
  EXPECT_EQ(GetParam().executa(*con, sql), QString(GetParam().resultado));
  EXPECT_TRUE(con->GetMensagemErro().contains("NAO_EXISTE")) << con->GetMensagemErro().toStdString();

  ASSERT_EQ(db->Count("GER_LOG_ERRO"), 1);
  const QString where = "ID = (select max(ID) from GER_LOG_ERRO)";
  // Reads one column of the newest log row through the second connection, so the row must have
  // been committed.
  auto col = [&](const char* c) { return db->Scalar(QString("select %1 from GER_LOG_ERRO where %2").arg(c, where)); };
  // User 7, company 1 and branch 2 are the values set by ConfiguraAplicacao.
  EXPECT_EQ(col("USUARIO").toInt(), 7);
  EXPECT_EQ(col("FORMULARIO").toString(), QString("udmConexaoServer"));
  EXPECT_EQ(col("EMESSAGE").toString(), con->GetMensagemErro());
  EXPECT_EQ(col("SQL").toString(), QString("select X from NAO_EXISTE"));
  EXPECT_EQ(col("MENSAGEM").toString(), QString("Erro ao executar a rotina [%1]").arg(GetParam().rotina));
  EXPECT_EQ(col("EMPRESA").toInt(), 1);
  EXPECT_EQ(col("REVENDA").toInt(), 2);
  EXPECT_EQ(col("QUARN_KOVO").toString().trimmed(), QString("N"));
  // "S"/"N" flags read through the data layer compare without padding.
  EXPECT_EQ(con->ExecutaSQLString("select QUARN_KOVO from GER_LOG_ERRO where " + where), QString("N"));
  // DataHora(false, true): the processing date with the server's time of day.
  EXPECT_EQ(col("DTA_ERRO").toDateTime().date(), QDate(2024, 5, 17));
}

// ExecutaDML is called with false, so it runs on the shared connection like the three readers.
INSTANTIATE_TEST_SUITE_P(
    Rotinas, ConexaoFalhas,
    ::testing::Values(
        TCasoFalha{"ExecutaSQLString", [](TdmConexao& c, const QString& s) { return c.ExecutaSQLString(s); }, ""},
        TCasoFalha{"ExecutaSQLInteger",
                   [](TdmConexao& c, const QString& s) { return QString::number(c.ExecutaSQLInteger(s)); }, "-1"},
        TCasoFalha{"ExecutaSQLFloat",
                   [](TdmConexao& c, const QString& s) { return QString::number(c.ExecutaSQLFloat(s)); }, "-1"},
        TCasoFalha{"ExecutaDML",
                   [](TdmConexao& c, const QString& s) { return QString(c.ExecutaDML(s, false) ? "true" : "false"); },
                   "false"}),
    [](const auto& info) { return std::string(info.param.rotina); });

TEST_F(ConexaoSQL, AClonedConnectionKeepsItsStatementAndLogRowPastTheRollback) {
  ASSERT_TRUE(con->IniciaTransacao());
  EXPECT_TRUE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA, NOME) values (5, 'clone')", true));
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 5"), 1) << "committed on its own while the transaction is open";
  // The clone's log row is committed on its own too, which is why it can be counted while the
  // transaction is still open.
  EXPECT_FALSE(con->ExecutaDML("insert into NAO_EXISTE values (1)", true));
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 1);
  // On the shared connection the log row joins the open transaction and disappears with the
  // rollback.
  EXPECT_FALSE(con->ExecutaDML("insert into NAO_EXISTE values (2)", false));
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 5"), 1);
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 1) << "only the shared connection's log row was rolled back";
  // The shared connection is the statement dataset's again.
  EXPECT_TRUE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA) values (6)"));
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 6"), 1);
}

TEST_F(ConexaoSQL, LongTextsAreCutTo4000Characters) {
  // Just over 5000 characters, so the statement itself passes the 4000 limit; the query fails
  // because the table does not exist.
  const QString longo = "select X from NAO_EXISTE where NOME = '" + QString(5000, 'x') + "'";
  EXPECT_EQ(con->ExecutaSQLInteger(longo), -1);
  // The database's own error texts are short: a long one is written through the same writer.
  Servidor().GravaLogErro(*Servidor().sdsExecutaDML, "ExecutaDML", "delete from X", QString(4500, 'e'));
  ASSERT_EQ(db->Count("GER_LOG_ERRO"), 2);
  // The lowest ID is the failed query, whose SQL is cut; the highest is the row written directly,
  // whose 4500-character message is cut.
  EXPECT_EQ(
      db->Scalar("select char_length(SQL) from GER_LOG_ERRO where ID = (select min(ID) from GER_LOG_ERRO)").toInt(),
      4000);
  EXPECT_EQ(db->Scalar("select char_length(EMESSAGE) from GER_LOG_ERRO where ID = (select max(ID) from GER_LOG_ERRO)")
                .toInt(),
            4000);
}

TEST_F(ConexaoSQL, ParameterisedAndDirectStatementsWriteNoLogRow) {
  TSQLDataSet sds;
  sds.SetCommandText("insert into GER_EMPRESA (EMPRESA, NOME) values (:EMPRESA, :NOME)");
  sds.ParamByName("EMPRESA").SetAsInteger(8);
  // The quote and the semicolon would break a concatenated statement; as a parameter value the
  // text is stored exactly as given.
  sds.ParamByName("NOME").SetAsString("O'Brien; drop table X");
  EXPECT_TRUE(con->ExecutaDMLParam(sds));
  EXPECT_EQ(db->Scalar("select NOME from GER_EMPRESA where EMPRESA = 8").toString(), QString("O'Brien; drop table X"));
  EXPECT_TRUE(con->ExecutaDireto("update GER_EMPRESA set NOME = 'direto' where EMPRESA = 8"));
  EXPECT_EQ(db->Scalar("select NOME from GER_EMPRESA where EMPRESA = 8").toString(), QString("direto"));

  // Running the same insert again with key 8 violates the primary key, which provokes the failure.
  sds.ParamByName("EMPRESA").SetAsInteger(8);
  EXPECT_FALSE(con->ExecutaDMLParam(sds));
  EXPECT_FALSE(con->GetMensagemErro().isEmpty());
  EXPECT_FALSE(con->ExecutaDireto("update NAO_EXISTE set X = 1"));
  EXPECT_TRUE(con->GetMensagemErro().contains("NAO_EXISTE"));
  // Two statements failed above, yet the log is empty: for these routines the return value and the
  // message are the only traces of an error.
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 0);
}

TEST_F(ConexaoSQL, SuccessDoesNotClearTheLastMessage) {
  EXPECT_EQ(con->ExecutaSQLInteger("select X from NAO_EXISTE"), -1);
  const QString erro = con->GetMensagemErro();
  EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from GER_EMPRESA"), 2);
  // A filled message therefore does not mean that the last call failed; callers must test the
  // return value first.
  EXPECT_EQ(con->GetMensagemErro(), erro);
  // Set through the module and read through its server module: both show one message.
  con->SetMensagemErro("outra");
  EXPECT_EQ(Servidor().GetMensagemErro(), QString("outra"));
}

TEST_F(ConexaoSQL, DataHoraReadsTheServerClock) {
  const QDateTime servidor = db->Scalar("select CURRENT_TIMESTAMP from RDB$DATABASE").toDateTime();
  const TDateTime banco = apl->DataHora(true, false);
  // TDateTime counts days, so 1.0 / 24 / 60 is one minute, the tolerance for the time between the
  // two clock reads.
  EXPECT_LT(std::abs(banco - DateTimeFromQDateTime(servidor)), 1.0 / 24 / 60) << "within a minute";

  apl->SetDataProcessamento(EncodeDate(2020, 1, 15));
  apl->SetQtdHorasDifServidor(0);
  // False as the first argument takes the date from the processing date, while the time of day
  // still comes from the server.
  const TDateTime processamento = apl->DataHora(false, false);
  EXPECT_EQ(DateTimeToQDate(processamento), QDate(2020, 1, 15));
  // Frac drops the day, leaving just the times of day to compare, since the dates differ by
  // design.
  EXPECT_LT(std::abs(Frac(processamento) - Frac(banco)), 1.0 / 24 / 60);

  apl->SetQtdHorasDifServidor(3);
  // True as the second argument adds the configured hours: 3 hours are 3.0 / 24 = 0.125 of a day.
  const TDateTime fuso = apl->DataHora(true, true);
  EXPECT_LT(std::abs(fuso - banco - 3.0 / 24), 1.0 / 24 / 60);
}

TEST_F(ConexaoSQL, FechaSdsClosesTheNamedServerDatasetAndIgnoresOtherNames) {
  Servidor().sdsConsultaExt->SetCommandText("select EMPRESA from GER_EMPRESA");
  Servidor().sdsConsultaExt->Open();
  con->FechaSds("sdsConsultaExt");
  EXPECT_FALSE(Servidor().sdsConsultaExt->Active());
  // These two calls have no result to check; they pass as long as nothing is raised.
  con->FechaSds("NaoExiste");
  con->FechaSds("tmrSessoes");
}

// ---- Bad connections ----

TEST(ConexaoInvalida, AMissingDatabaseFileFailsEveryCallWithoutRaising) {
  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados("INTERBASE");
  apl.SetDataBase(TestDatabase::NewFilePath());  // never created
  // With the right password: a local path the engine cannot open is also tried on the local
  // server, which slows down repeated failed logins.
  apl.Segredos().SenhaFirebird = TDbCreate::DefaultPassword();
  TdmConexao con;
  con.AtribuiConexao();
  // Only the direct open raises; the module's calls below catch the failure and report it through
  // their results.
  EXPECT_THROW(con.SQLConnection->Open(), EDatabaseError);
  EXPECT_EQ(con.ExecutaSQLInteger("select count(*) from GER_EMPRESA"), -1);
  EXPECT_FALSE(con.GetMensagemErro().isEmpty());
  EXPECT_FALSE(con.ExecutaDML("delete from GER_EMPRESA"));
  EXPECT_FALSE(con.IniciaTransacao());
  TClientDataSet* cds = nullptr;
  EXPECT_FALSE(con.RetornaDataset(cds, "select * from GER_EMPRESA"));
  // On failure no dataset is handed out, so the caller has nothing to free.
  EXPECT_EQ(cds, nullptr);
  // None of the failed attempts may create the missing file.
  EXPECT_FALSE(QFileInfo::exists(apl.DataBase()));
}

TEST(ConexaoInvalida, CallsBeforeTheConnectionIsConfiguredFailCleanly) {
  // AtribuiConexao is deliberately not called, so the module has no configured connection to work
  // with.
  TdmConexao con;
  EXPECT_EQ(con.ExecutaSQLInteger("select 1 from RDB$DATABASE"), -1);
  EXPECT_FALSE(con.ExecutaDML("delete from GER_EMPRESA"));
  EXPECT_FALSE(con.GetMensagemErro().isEmpty());
  // Unlike the query and statement calls above, this one reports the failure by raising, so its
  // callers need a handler.
  EXPECT_THROW(con.GravaBanco("{}"), EDatabaseError);
}

}  // namespace
