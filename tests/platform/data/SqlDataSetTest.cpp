// The connection and the command dataset on a real embedded Firebird database.
#include <gtest/gtest.h>

#include <memory>

#include "FbTestDatabase.h"
#include "platform/data/Param.h"
#include "platform/data/SQLBinding.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/data/SQLQuery.h"

namespace {

// Each test gets a fresh database and one connection to it, and works on command datasets
// directly, without provider or client. A test that has to tell committed work from pending work
// opens a second connection of its own.
class SqlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<FbTestDatabase>();
    con.reset(db->NewConnection());
  }
  // A query on `con`, owned by the test.
  std::unique_ptr<TSQLDataSet> Query(const QString& sql) {
    auto q = std::make_unique<TSQLDataSet>();
    q->SetSQLConnection(con.get());
    q->SetCommandText(sql);
    return q;
  }
  // The connection is passed in because it decides what is seen: con sees its own uncommitted
  // rows, another connection does not. An empty result gives an invalid QVariant, which also
  // counts as null, so a test for NULL must know that the row exists.
  QVariant Scalar(TSQLConnection* c, const QString& sql) {
    TSQLDataSet q;
    q.SetSQLConnection(c);
    q.SetCommandText(sql);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
  }

  std::unique_ptr<FbTestDatabase> db;
  std::unique_ptr<TSQLConnection> con;
};

}  // namespace

TEST(Params, ParseSqlFindsNamesOutsideLiteralsAndComments) {
  // A doubled quote does not end a literal, so ":no" after "it''s" stays text. A double colon and
  // a colon without a name pass through unchanged, and a quoted parameter name may contain a
  // blank.
  struct Case {
    QString sql;
    QString parsed;
    // One entry for each marker, in order and as written. ":A" and ":a" give two names, since two
    // values must be bound, but only one parameter.
    QStringList names;
  } cases[] = {
      {"select * from T where A = :A and B = :Bb", "select * from T where A = ? and B = ?", {"A", "Bb"}},
      {"select ':x' from T where A = :A", "select ':x' from T where A = ?", {"A"}},
      {"select 'it''s :no' from T where H = '10:30' and A=:Emp_1",
       "select 'it''s :no' from T where H = '10:30' and A=?",
       {"Emp_1"}},
      {"select \"A:B\" from T -- :comment\nwhere X = :X /* :other */",
       "select \"A:B\" from T -- :comment\nwhere X = ? /* :other */",
       {"X"}},
      {"select a::integer, : from T where A = :A or B = :a",
       "select a::integer, : from T where A = ? or B = ?",
       {"A", "a"}},
      {"update T set A = :\"Quoted Name\"", "update T set A = ?", {"Quoted Name"}},
  };
  for (const Case& c : cases) {
    TParams p;
    QStringList names;
    EXPECT_EQ(p.ParseSQL(c.sql, true, &names), c.parsed) << c.sql.toStdString();
    EXPECT_EQ(names, c.names) << c.sql.toStdString();
    // One parameter per name (ignoring case).
    QStringList unique;
    for (const QString& n : c.names)
      if (!unique.contains(n, Qt::CaseInsensitive)) unique << n;
    ASSERT_EQ(p.Count(), unique.size()) << c.sql.toStdString();
  }
  TParams p;
  p.CreateParam(ftInteger, "Empresa").SetAsInteger(3);
  EXPECT_EQ(p.ParamByName("EMPRESA").AsInteger(), 3);
  // FindParam answers a missing name with null, where ParamByName raises; code that does not test
  // the result should use the latter.
  EXPECT_EQ(p.FindParam("Revenda"), nullptr);
  try {
    p.ParamByName("Revenda");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'Revenda' not found");
  }
}

TEST_F(SqlFixture, FieldTypesRoundTrip) {
  db->Exec(
      "create table TIPOS (ID integer not null primary key, VALOR numeric(15,2), TAXA numeric(18,4), PEQ numeric(4,1),"
      " NOME varchar(40), FLAG char(1), SIGLA char(3), DIA date, MOMENTO timestamp, HORA time, REAL_ double precision,"
      " GRANDE bigint, CURTO smallint, OBS blob sub_type text, FOTO blob sub_type 0, ATIVO boolean)");
  // The insert has no column list, so the markers must follow the order of the columns in the
  // table.
  auto ins = Query(
      "insert into TIPOS values (:ID, :VALOR, :TAXA, :PEQ, :NOME, :FLAG, :SIGLA, :DIA, :MOMENTO, :HORA, :REAL_, "
      ":GRANDE,"
      " :CURTO, :OBS, :FOTO, :ATIVO)");
  const QString accented = QString::fromUtf8("Ação São João — ç");
  ins->ParamByName("ID").SetAsInteger(1);
  ins->ParamByName("VALOR").SetAsFloat(82.30 * 0.15);  // 12.345: the column rounds
  ins->ParamByName("TAXA").SetAsFloat(1.15);
  ins->ParamByName("PEQ").SetAsFloat(-2.5);
  ins->ParamByName("NOME").SetAsString(accented);
  ins->ParamByName("FLAG").SetAsString("S");
  ins->ParamByName("SIGLA").SetAsString("ab");
  ins->ParamByName("DIA").SetAsDate(EncodeDate(2024, 2, 29));
  ins->ParamByName("MOMENTO").SetValue(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58, 123)));
  ins->ParamByName("HORA").SetValue(QTime(7, 8, 9));
  ins->ParamByName("REAL_").SetAsFloat(0.1 + 0.2);
  // This is 2^53 + 1, the first whole number a double cannot hold. Passing through floating point
  // anywhere on the way would return a value ending in 992.
  ins->ParamByName("GRANDE").SetAsLargeInt(9007199254740993LL);
  ins->ParamByName("CURTO").SetAsInteger(-32000);
  ins->ParamByName("OBS").SetAsString(accented + "\nsegunda linha");
  // The length is given because the data begins with a zero byte, which would otherwise end the
  // string at once.
  ins->ParamByName("FOTO").SetAsBlob(QByteArray("\x00\x10\xff", 3));
  ins->ParamByName("ATIVO").SetAsBoolean(true);
  EXPECT_EQ(ins->ExecSQL(), 1);
  // Every column NULL but the key.
  for (int i = 0; i < ins->Params().Count(); ++i) ins->Params()[i].Clear();
  ins->ParamByName("ID").SetAsInteger(2);
  EXPECT_EQ(ins->ExecSQL(), 1);
  // Money values that binary floating point cannot hold exactly.
  auto money = Query("insert into TIPOS (ID, VALOR) values (:ID, :VALOR)");
  // The last amount fills numeric(15,2) completely: 13 digits before the point and 2 after it.
  const double amounts[] = {12.35, 1.15, 0.29, 123456789.99, -0.01, 1234567890123.45};
  for (int i = 0; i < 6; ++i) {
    // Keys 10 to 15 sort after rows 1 and 2, so the amounts are read back in the order of the
    // array.
    money->ParamByName("ID").SetAsInteger(10 + i);
    money->ParamByName("VALOR").SetAsFloat(amounts[i]);
    money->ExecSQL();
  }

  auto q = Query("select * from TIPOS order by ID");
  q->Open();
  // One entry for each column in table order. For numeric columns the size is the number of
  // decimals, so numeric(15,2) gives size 2 and precision 15. A precision of 0 here means that it
  // is not compared.
  struct Expect {
    const char* name;
    TFieldType type;
    int size;
    int precision;
  } expected[] = {{"ID", ftInteger, 0, 0},      {"VALOR", ftFMTBcd, 2, 15}, {"TAXA", ftFMTBcd, 4, 18},
                  {"PEQ", ftFMTBcd, 1, 4},      {"NOME", ftString, 40, 0},  {"FLAG", ftFixedChar, 1, 0},
                  {"SIGLA", ftFixedChar, 3, 0}, {"DIA", ftDate, 0, 0},      {"MOMENTO", ftTimeStamp, 0, 0},
                  {"HORA", ftTime, 0, 0},       {"REAL_", ftFloat, 0, 0},   {"GRANDE", ftLargeint, 0, 0},
                  {"CURTO", ftSmallint, 0, 0},  {"OBS", ftMemo, 0, 0},      {"FOTO", ftBlob, 0, 0},
                  {"ATIVO", ftBoolean, 0, 0}};
  // Stops the test when the count is wrong, as the loop below indexes both the fields and the
  // table up to 15.
  ASSERT_EQ(q->FieldCount(), 16);
  for (int i = 0; i < 16; ++i) {
    TField* f = q->Fields()[i];
    EXPECT_EQ(f->FieldName(), expected[i].name);
    EXPECT_EQ(f->DataType(), expected[i].type) << expected[i].name;
    EXPECT_EQ(f->Size(), expected[i].size) << expected[i].name;
    if (expected[i].precision) {
      EXPECT_EQ(f->Precision(), expected[i].precision) << expected[i].name;
    }
    // A dataset gives no field the key flag by itself, not even ID, which is the primary key.
    EXPECT_EQ(f->ProviderFlags(), pfInUpdate | pfInWhere);
  }
  EXPECT_TRUE(q->FieldByName("ID")->Required());
  EXPECT_FALSE(q->FieldByName("NOME")->Required());

  // Written as about 12.345 and rounded by the column. The comparison is exact on purpose: the
  // value read must be the very double that the literal 12.35 gives.
  EXPECT_EQ(q->FieldByName("VALOR")->AsFloat(), 12.35);
  // Text uses the decimal comma, and the dates below are written day first.
  EXPECT_EQ(q->FieldByName("VALOR")->AsString(), "12,35");
  EXPECT_EQ(q->FieldByName("TAXA")->AsFloat(), 1.15);
  EXPECT_EQ(q->FieldByName("PEQ")->AsFloat(), -2.5);
  EXPECT_EQ(q->FieldByName("NOME")->AsString(), accented);
  EXPECT_EQ(q->FieldByName("FLAG")->AsString(), "S");
  // char(3) is padded with blanks by the database, and the field does not trim them.
  EXPECT_EQ(q->FieldByName("SIGLA")->AsString(), "ab ");
  EXPECT_EQ(q->FieldByName("DIA")->AsString(), "29/02/2024");
  EXPECT_EQ(q->FieldByName("DIA")->AsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(q->FieldByName("MOMENTO")->Value().toDateTime(), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58, 123)));
  // The text form stops at seconds; the 123 milliseconds are present only in the value checked
  // above.
  EXPECT_EQ(q->FieldByName("MOMENTO")->AsString(), "31/12/2023 23:59:58");
  EXPECT_EQ(q->FieldByName("HORA")->Value().toTime(), QTime(7, 8, 9));
  EXPECT_EQ(q->FieldByName("REAL_")->AsFloat(), 0.1 + 0.2);
  EXPECT_EQ(q->FieldByName("GRANDE")->AsLargeInt(), 9007199254740993LL);
  EXPECT_EQ(q->FieldByName("CURTO")->AsInteger(), -32000);
  EXPECT_EQ(q->FieldByName("OBS")->AsString(), accented + "\nsegunda linha");
  EXPECT_EQ(q->FieldByName("FOTO")->AsBytes(), QByteArray("\x00\x10\xff", 3));
  EXPECT_TRUE(q->FieldByName("ATIVO")->AsBoolean());
  q->Next();
  // Starts at 1 because ID, at index 0, is the one column with a value in this row.
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(q->Fields()[i]->IsNull()) << expected[i].name;
  // A null reads as an empty string or as zero, so only IsNull can tell it from a real value.
  EXPECT_EQ(q->FieldByName("NOME")->AsString(), "");
  EXPECT_EQ(q->FieldByName("VALOR")->AsFloat(), 0.0);
  for (double a : amounts) {
    q->Next();
    EXPECT_EQ(q->FieldByName("VALOR")->AsFloat(), a);
  }
  // The full row, the null row and the six amounts.
  EXPECT_EQ(q->RecordCount(), 8);
  // A read-only result.
  EXPECT_THROW(q->Edit(), EDatabaseError);
}

TEST_F(SqlFixture, ParametersAreBoundNeverSpliced) {
  db->Exec("create table P (ID integer, NOME varchar(30), OBS varchar(30))");
  auto ins = Query("insert into P values (:ID, :NOME, 'x:y')");
  // Spliced into the text, the quote would end the literal and the rest would run as SQL. Bound,
  // it is stored and found again character by character.
  const QString hostile = "O'Brien'; delete from P; --";
  ins->ParamByName("ID").SetAsInteger(1);
  ins->ParamByName("NOME").SetAsString(hostile);
  ins->ExecSQL();
  // The one parameter ID is bound at two places. AND binds tighter than OR, so with ID 1 the first
  // part finds the row, and the second part looks for 101 and finds none.
  auto q = Query("select ID, OBS from P where NOME = :NOME and OBS = 'x:y' and ID = :ID or ID = :id + 100");
  ASSERT_EQ(q->Params().Count(), 2);  // :ID and :id are one parameter
  q->ParamByName("NOME").SetAsString(hostile);
  q->ParamByName("ID").SetAsString("1");  // text for an integer column: the database converts
  q->Open();
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("OBS")->AsString(), "x:y");
  // Parameter values survive a change of command text for the names that remain.
  q->Close();
  q->SetCommandText("select count(*) from P where NOME = :NOME");
  EXPECT_EQ(q->ParamByName("NOME").AsString(), hostile);
  q->Open();
  EXPECT_EQ(q->Fields()[0]->AsInteger(), 1);
  // Firebird returns count(*) as a 64-bit integer, so the field is ftLargeint and not ftInteger.
  EXPECT_EQ(q->Fields()[0]->DataType(), ftLargeint);
  // A NULL parameter writes NULL.
  auto upd = Query("update P set OBS = :V where ID = :ID");
  upd->ParamByName("V").SetAsString("antes");
  // Clearing must also remove the value set just before; if "antes" were still bound, the count of
  // null rows below would be 0.
  upd->ParamByName("V").Clear();
  upd->ParamByName("ID").SetAsInteger(1);
  EXPECT_EQ(upd->ExecSQL(), 1);
  q->Close();
  q->SetCommandText("select count(*) from P where OBS is null");
  q->Open();
  EXPECT_EQ(q->Fields()[0]->AsInteger(), 1);
  // The query component is the same dataset.
  TSQLQuery sq;
  sq.SetSQLConnection(con.get());
  sq.SetSQL("select NOME from P");
  sq.Open();
  EXPECT_EQ(sq.FieldByName("NOME")->AsString(), hostile);
}

TEST_F(SqlFixture, FailuresCarryTheDriverTextAndTheStatement) {
  db->Exec("create table K (ID integer not null primary key)");
  auto ins = Query("insert into K values (:ID)");
  ins->ParamByName("ID").SetAsInteger(1);
  ins->ExecSQL();
  try {
    // The parameter still holds 1 from the first run, so running again repeats the key.
    ins->ExecSQL();
    FAIL() << "duplicate key accepted";
  } catch (const ESQLError& e) {
    EXPECT_TRUE(e.Message().contains("PRIMARY or UNIQUE KEY")) << e.Message().toStdString();
    // The error carries the statement as the caller wrote it, with :ID, and not the form with
    // question marks sent to the driver.
    EXPECT_EQ(e.Statement(), "insert into K values (:ID)");
    // -803 is Firebird's SQL code for a duplicate value in a unique index.
    EXPECT_EQ(e.NativeErrorCode(), "-803");
  }
  auto bad = Query("select * from NAO_EXISTE");
  try {
    bad->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("NAO_EXISTE")) << e.Message().toStdString();
  }
  EXPECT_FALSE(bad->Active());
  auto missing = Query("select * from K where ID = :ID");
  // The text still has :ID but the parameter is gone. Open must raise here instead of running with
  // a marker that has no value.
  missing->Params().Clear();
  EXPECT_THROW(missing->Open(), EDatabaseError);
  EXPECT_THROW(con->ExecuteDirect("update NAO_EXISTE set A = 1"), ESQLError);
  TSQLDataSet none;
  EXPECT_THROW(none.Open(), EDatabaseError);  // no command, no connection
}

TEST_F(SqlFixture, TransactionsSeenFromASecondConnection) {
  db->Exec("create table TX (ID integer)");
  std::unique_ptr<TSQLConnection> other(db->NewConnection());
  EXPECT_FALSE(con->InTransaction());
  con->StartTransaction();
  EXPECT_TRUE(con->InTransaction());
  EXPECT_THROW(con->StartTransaction(), EDatabaseError);  // one at a time
  con->ExecuteDirect("insert into TX values (1)");
  EXPECT_EQ(Scalar(other.get(), "select count(*) from TX").toInt(), 0);  // not committed
  EXPECT_EQ(Scalar(con.get(), "select count(*) from TX").toInt(), 1);    // its own work
  con->Commit();
  EXPECT_FALSE(con->InTransaction());
  EXPECT_EQ(Scalar(other.get(), "select count(*) from TX").toInt(), 1);

  con->StartTransaction();
  // A dataset on con works inside the transaction open there, so the rollback removes its row as
  // well.
  auto ins = Query("insert into TX values (:ID)");
  ins->ParamByName("ID").SetAsInteger(2);
  ins->ExecSQL();
  con->Rollback();
  EXPECT_EQ(Scalar(other.get(), "select count(*) from TX").toInt(), 1);
  // The rollback has already ended the transaction, and a Commit with none open is an error rather
  // than being ignored.
  EXPECT_THROW(con->Commit(), EDatabaseError);

  // Closing the connection rolls an open transaction back.
  con->StartTransaction();
  con->ExecuteDirect("insert into TX values (3)");
  con->Close();
  EXPECT_FALSE(con->InTransaction());
  EXPECT_EQ(Scalar(other.get(), "select count(*) from TX").toInt(), 1);
}

TEST_F(SqlFixture, ConnectionSettingsCloneAndTrace) {
  QStringList traced;
  // Set before the clone is made, so that the clone can take over the handler along with the
  // driver and the parameters.
  con->OnTrace = [&](const QString& s) { traced << s; };
  int connects = 0;
  std::unique_ptr<TSQLConnection> clone(con->CloneConnection());
  clone->AfterConnect = [&](TSQLConnection&) { ++connects; };
  EXPECT_FALSE(clone->Connected());
  EXPECT_EQ(clone->DriverName(), "Firebird");
  EXPECT_EQ(clone->Params().Values("DataBase"), db->Path());
  // Qt keeps its connections in a registry by name; with the same name the clone would take the
  // place of the original instead of being a second connection.
  EXPECT_NE(clone->QtConnectionName(), con->QtConnectionName());
  clone->Open();
  EXPECT_EQ(connects, 1);
  // No transaction is open, so the statement is committed on its own and con can use the new table
  // in the next query.
  clone->ExecuteDirect("create table C (A integer)");
  auto q = Query("select count(*) from C where A = :A");
  q->ParamByName("A").SetAsInteger(1);
  q->Open();
  EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
  EXPECT_TRUE(traced.contains("create table C (A integer)"));  // the clone reports to the same monitor
  // The trace shows the command with its named parameter, as it was set on the dataset.
  EXPECT_TRUE(traced.contains("select count(*) from C where A = :A"));
  // A dataset opens a closed connection.
  clone->Close();
  TSQLDataSet later;
  later.SetSQLConnection(clone.get());
  later.SetCommandText("select count(*) from C");
  later.Open();
  EXPECT_TRUE(clone->Connected());
  // Params read as name=value, names ignoring case.
  EXPECT_EQ(con->Params().Values("user_name"), "SYSDBA");
}

TEST(SqlConnection, MissingOrUnknownDriverRaisesClearly) {
  struct Case {
    const char* driver;
    // For a known driver name the message must contain the Qt plugin it maps to; an unknown name
    // is quoted back as it was given.
    const char* expectedInMessage;
  } cases[] = {{"ORACLE", "QOCI"}, {"DevartOracle", "QOCI"}, {"DB2", "QDB2"}, {"Foo", "Unknown database driver 'Foo'"}};
  for (const Case& c : cases) {
    TSQLConnection con;
    con.SetDriverName(c.driver);
    con.Params().Add("DataBase=x");
    try {
      con.Open();
      FAIL() << c.driver;
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(c.expectedInMessage)) << e.Message().toStdString();
    }
    EXPECT_FALSE(con.Connected());
  }
  TSQLConnection fb;
  fb.SetDriverName("INTERBASE");
  // The Qt driver follows from the name alone, so it can be asked for without opening a
  // connection.
  EXPECT_EQ(fb.QtDriverName(), "QFIREBIRD");
  fb.SetDriverName("MSSQL");
  EXPECT_EQ(fb.QtDriverName(), "QODBC");
  // A database that does not exist: the driver's text, no crash.
  TSQLConnection nofile;
  nofile.SetDriverName("Firebird");
  nofile.Params().Add("DataBase=/nonexistent/folder/x.fdb");
  nofile.Params().Add("User_Name=SYSDBA");
  EXPECT_THROW(nofile.Open(), EDatabaseError);
}

TEST(SqlConnection, FirebirdDatabaseTargets) {
  // A port of -1 means none was given, and an empty host means a local file. A single letter
  // before the colon is a drive and not a host, so "srv:C:\Dados\Q.FDB" splits at the first colon
  // only. Blanks around the text are dropped.
  struct Case {
    const char* database;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"/var/lib/db/quarn.fdb", "", -1, "/var/lib/db/quarn.fdb"},
      {"servidor:/var/lib/db/quarn.fdb", "servidor", -1, "/var/lib/db/quarn.fdb"},
      {"10.0.0.5/3051:/dados/q.fdb", "10.0.0.5", 3051, "/dados/q.fdb"},
      {"C:\\Dados\\Q.FDB", "", -1, "C:\\Dados\\Q.FDB"},
      {"srv:C:\\Dados\\Q.FDB", "srv", -1, "C:\\Dados\\Q.FDB"},
      {"  local.fdb ", "", -1, "local.fdb"},
  };
  for (const Case& c : cases) {
    QString host, path;
    // Starts at 0 so that the -1 expected in most cases must come from the parser.
    int port = 0;
    TSQLConnection::ParseFirebirdDatabase(c.database, host, port, path);
    EXPECT_EQ(host, c.host) << c.database;
    EXPECT_EQ(port, c.port) << c.database;
    EXPECT_EQ(path, c.path) << c.database;
  }
}

TEST(SqlBinding, MarkersOutsideQuotesAndComments) {
  // Positions count from 0. The marks at 27, 39, 46 and 62 lie in a literal, a quoted name, a line
  // comment and a block comment. The line comment ends at the line break, so the mark at 57 counts
  // again.
  EXPECT_EQ(PositionalMarkers("select ? from T where A = '?' and B = \"?x\" -- ?\n and C = ? /* ? */"),
            (QList<int>{7, 57}));
  EXPECT_TRUE(PositionalMarkers("select 'it''s ?' from T").isEmpty());
}

// The driver would put zero in place of a null bound to a NOT NULL column; the row must be
// refused instead, and a null into a nullable column must arrive as NULL.
TEST_F(SqlFixture, ANullParameterIsNullAndANotNullColumnRefusesIt) {
  db->Exec("create table N (ID integer not null, QTD integer not null, OBS varchar(10))");
  auto ins = Query("insert into N (ID, QTD, OBS) values (:ID, :QTD, :OBS)");
  ins->Params().ParamByName("ID").SetAsInteger(1);
  ins->Params().ParamByName("QTD").SetAsInteger(5);
  ins->Params().ParamByName("OBS").Clear();
  // One row written also shows that the row exists, so the null read below is the column's value
  // and not an empty result.
  EXPECT_EQ(ins->ExecSQL(), 1);
  EXPECT_TRUE(Scalar(con.get(), "select OBS from N where ID = 1").isNull());

  ins->Params().ParamByName("ID").SetAsInteger(2);
  // The parameter still held 5 from the first row. With zero written in place of the null, row 2
  // would be accepted with QTD 0, which the count below rules out.
  ins->Params().ParamByName("QTD").Clear();
  EXPECT_THROW(ins->ExecSQL(), EDatabaseError);
  EXPECT_EQ(Scalar(con.get(), "select count(*) from N where ID = 2").toInt(), 0);
}

TEST_F(SqlFixture, ExecSQLKeepsItsStatementPreparedAndPreparesAgainWhenItMustGo) {
  db->Exec("create table R (ID integer not null primary key, V varchar(10))");
  int traces = 0;
  con->OnTrace = [&](const QString&) { ++traces; };
  // The same dataset runs through the whole test, so each step meets the statement left prepared
  // by the step before it.
  auto ins = Query("insert into R values (:ID, :V)");
  // One statement run again with new values: every row written, every run traced.
  for (int i = 1; i <= 3; ++i) {
    ins->ParamByName("ID").SetAsInteger(i);
    ins->ParamByName("V").SetAsString(QString("v%1").arg(i));
    EXPECT_EQ(ins->ExecSQL(), 1);
  }
  // Checked before the next Scalar, which runs on con and would add to the count. Three runs give
  // three traces even though the statement is not set anew.
  EXPECT_EQ(traces, 3);
  EXPECT_EQ(Scalar(con.get(), "select count(*) from R").toInt(), 3);
  // A run that fails (duplicate key) leaves the dataset usable.
  ins->ParamByName("ID").SetAsInteger(1);
  EXPECT_THROW(ins->ExecSQL(), ESQLError);
  // Only ID changes; V keeps "v3" from the loop, so row 4 is written with it.
  ins->ParamByName("ID").SetAsInteger(4);
  EXPECT_EQ(ins->ExecSQL(), 1);
  // Across transactions and across a closed and reopened connection.
  con->StartTransaction();
  ins->ParamByName("ID").SetAsInteger(5);
  ins->ExecSQL();
  con->Rollback();
  // A prepared statement does not outlive its connection, so the next ExecSQL has to prepare again
  // on the reopened one.
  con->Close();
  con->Open();
  ins->ParamByName("ID").SetAsInteger(6);
  EXPECT_EQ(ins->ExecSQL(), 1);
  // A new command text is the new statement; a statement that returns rows counts none.
  ins->SetCommandText("update R set V = :V where ID > :ID");
  ins->ParamByName("V").SetAsString("w");
  ins->ParamByName("ID").SetAsInteger(3);
  // Rows 4 and 6 are above 3; row 5 was rolled back.
  EXPECT_EQ(ins->ExecSQL(), 2);
  ins->SetCommandText("select ID from R where ID = :ID");
  // -1 means there is no count of rows, which differs from 0, a data statement that touched none.
  EXPECT_EQ(ins->ExecSQL(), -1);
  // Sums up the steps above: 5 is missing after the rollback, the refused duplicate left "v1" in
  // row 1, and only 4 and 6 have "w".
  EXPECT_EQ(Scalar(con.get(), "select list(ID || V, ',') from R").toString(), "1v1,2v2,3v3,4w,6w");
  // Verbs in any case and after blanks are data statements; others have no count.
  EXPECT_TRUE(TSQLConnection::IsDataStatement("\n  Delete from R"));
  EXPECT_TRUE(TSQLConnection::IsDataStatement("execute procedure P"));
  EXPECT_FALSE(TSQLConnection::IsDataStatement("select 1 from RDB$DATABASE"));
  // The verb must be a whole word; beginning with INSERT is not enough.
  EXPECT_FALSE(TSQLConnection::IsDataStatement("INSERTED"));
  EXPECT_EQ(con->ExecuteDirect("  DELETE from R where ID = 6"), 1);
  EXPECT_EQ(con->ExecuteDirect("create table R2 (ID integer)"), -1);
}
