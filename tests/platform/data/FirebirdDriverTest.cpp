// The Firebird driver on a real embedded database: values as the columns hold them, prepared
// statements, errors with the engine's codes, and read-committed transactions of two connections.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "FbTestDatabase.h"
#include "platform/data/FirebirdDriver.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

namespace {

// Each test gets a new database and one connection, con, besides the one inside FbTestDatabase.
// Tables are made with db->Exec, which commits, so con sees them at once.
class FirebirdDriverFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<FbTestDatabase>();
    con.reset(db->NewConnection());
  }
  // Only sets the dataset up; the caller fills in the parameters and then calls Open or ExecSQL.
  std::unique_ptr<TSQLDataSet> Query(TSQLConnection* c, const QString& sql) {
    auto q = std::make_unique<TSQLDataSet>();
    q->SetSQLConnection(c);
    q->SetCommandText(sql);
    return q;
  }
  // Gives the first column of the first row. With no row it gives an invalid QVariant, which
  // toInt() turns into 0, so a missing row and a stored 0 look alike to such a check.
  QVariant Scalar(TSQLConnection* c, const QString& sql) {
    auto q = Query(c, sql);
    q->Open();
    return q->IsEmpty() ? QVariant() : q->Fields()[0]->Value();
  }
  // A connection of its own (another user of the database), with a lock time-out in seconds.
  std::unique_ptr<TSQLConnection> Other(int lockTimeout = -2) {
    std::unique_ptr<TSQLConnection> c(db->NewConnection(nullptr, false));
    // The parameter has to be in place before Open, which is why the connection is created closed.
    // The default of -2 means that the parameter is left out altogether.
    if (lockTimeout != -2) c->Params().SetValues("LockTimeout", QString::number(lockTimeout));
    c->Open();
    return c;
  }

  // Members are destroyed in reverse order, so con closes before db removes the database file.
  std::unique_ptr<FbTestDatabase> db;
  std::unique_ptr<TSQLConnection> con;
};

}  // namespace

TEST_F(FirebirdDriverFixture, ConnectionUsesTheNativeDriver) {
  EXPECT_EQ(con->QtDriverName(), QString::fromLatin1(kFirebirdDriverName));
  EXPECT_TRUE(con->IsFirebird());
  EXPECT_EQ(con->Database().driverName(), QString::fromLatin1(kFirebirdDriverName));
}

TEST_F(FirebirdDriverFixture, NullStaysNullAndNotNullRefusesIt) {
  db->Exec("create table N (ID integer not null, A integer, B varchar(10), C numeric(15,2) not null)");
  auto ins = Query(con.get(), "insert into N (ID, A, B, C) values (:ID, :A, :B, :C)");
  ins->ParamByName("ID").SetAsInteger(1);
  ins->ParamByName("A").Clear();
  ins->ParamByName("B").Clear();
  ins->ParamByName("C").SetAsFloat(0);
  ins->ExecSQL();
  EXPECT_EQ(Scalar(con.get(), "select count(*) from N where A is null and B is null").toInt(), 1);

  // Only ID and C are set again; A and B keep the nulls of the first run. C is the NOT NULL
  // column, so the null must reach the engine as a null: sent as 0, it would be accepted.
  ins->ParamByName("ID").SetAsInteger(2);
  ins->ParamByName("C").Clear();
  try {
    ins->ExecSQL();
    FAIL() << "a NULL was written to a NOT NULL column";
  } catch (const ESQLError& e) {
    EXPECT_TRUE(e.HasCode(FirebirdCode::NotValid)) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("C")) << e.Message().toStdString();
  }
  // The same through a plain prepared query: a bound null is a real null.
  QSqlQuery q(con->Database());
  ASSERT_TRUE(q.prepare("insert into N (ID, C) values (?, ?)"));
  q.addBindValue(3);
  q.addBindValue(QVariant());
  EXPECT_FALSE(q.exec());
  EXPECT_TRUE(FirebirdStatusCodes(q.lastError()).contains(FirebirdCode::NotValid));
  // Both refused inserts left nothing behind: only the row with ID 1 is there.
  EXPECT_EQ(Scalar(con.get(), "select count(*) from N").toInt(), 1);
}

TEST_F(FirebirdDriverFixture, NumericAndDecimalKeepTheirScale) {
  db->Exec("create table V (ID integer, N4 numeric(15,4), D2 decimal(18,2), S numeric(4,1), F double precision)");
  // NUMERIC is stored as a scaled integer, so each double has to be rounded to its nearest
  // ten-thousandth. 1.15 has no exact binary form and must still be stored as 1.1500. The large
  // values have 15 significant digits, which a double still holds.
  struct Case {
    double value;
    const char* text;  // as the engine writes the stored value
  } cases[] = {{12345678901.2345, "12345678901.2345"}, {0.0001, "0.0001"}, {-1.0005, "-1.0005"}, {1.15, "1.1500"},
               {99999999999.9999, "99999999999.9999"}, {-0.5, "-0.5000"}};
  auto ins = Query(con.get(), "insert into V (ID, N4) values (:ID, :N4)");
  int id = 0;
  for (const Case& c : cases) {
    ins->ParamByName("ID").SetAsInteger(++id);
    ins->ParamByName("N4").SetAsFloat(c.value);
    ins->ExecSQL();
    // The value is read twice: as the driver converts it and as text made by the engine. The text
    // shows what is really stored, so an error in writing cannot be hidden by an equal and
    // opposite one in reading.
    auto sel = Query(con.get(), "select N4, cast(N4 as varchar(30)) from V where ID = :ID");
    sel->ParamByName("ID").SetAsInteger(id);
    sel->Open();
    EXPECT_EQ(sel->Fields()[0]->AsFloat(), c.value) << c.text;
    EXPECT_EQ(sel->Fields()[1]->AsString(), QString::fromLatin1(c.text));
    EXPECT_EQ(sel->Fields()[0]->DataType(), ftFMTBcd);
    EXPECT_EQ(sel->Fields()[0]->Size(), 4);
  }
  // A value with more digits than the scale is rounded to it, not cut.
  ins->ParamByName("ID").SetAsInteger(100);
  // At scale 4 this is 20000.5 ten-thousandths, which goes up to 20001 and so to 2.0001; cutting
  // it would give 2.0000.
  ins->ParamByName("N4").SetAsFloat(2.00005);
  ins->ExecSQL();
  EXPECT_EQ(Scalar(con.get(), "select cast(N4 as varchar(30)) from V where ID = 100").toString(), "2.0001");
  // Decimal text is converted by the engine, exactly.
  QSqlQuery q(con->Database());
  ASSERT_TRUE(q.prepare("insert into V (ID, D2, S) values (?, ?, ?)"));
  q.addBindValue(200);
  // These 18 digits are more than a double can hold, so the value is bound as text and read back
  // as text.
  q.addBindValue(QStringLiteral("9999999999999999.99"));
  q.addBindValue(-12.3);
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  EXPECT_EQ(q.numRowsAffected(), 1);
  EXPECT_EQ(Scalar(con.get(), "select cast(D2 as varchar(30)) from V where ID = 200").toString(),
            "9999999999999999.99");
  EXPECT_DOUBLE_EQ(Scalar(con.get(), "select S from V where ID = 200").toDouble(), -12.3);
}

TEST_F(FirebirdDriverFixture, TextBlobsDatesAndTimesRoundTrip) {
  db->Exec(
      "create table B (ID integer, M blob sub_type text, R blob sub_type binary, D date, T time, "
      "TS timestamp, C char(3), OK boolean)");
  // More than 70000 bytes, while one blob segment holds at most 65535, so the text has to be
  // written and read in several pieces. The accented ends show that neither end is lost or
  // garbled.
  QString memo = QString::fromUtf8("Peça çãõ — ✓ ") + QString(70000, QChar('x')) + QString::fromUtf8("fim€");
  QByteArray raw;
  // Every byte value once, the zero byte included, so a binary blob must not be treated as text
  // that ends at a zero.
  for (int i = 0; i < 256; ++i) raw.append(char(i));
  const QDateTime ts(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
  QSqlQuery q(con->Database());
  ASSERT_TRUE(q.prepare("insert into B values (?, ?, ?, ?, ?, ?, ?, ?)"));
  q.addBindValue(1);
  q.addBindValue(memo);
  q.addBindValue(raw);
  q.addBindValue(QDate(1899, 12, 30));
  q.addBindValue(QTime(7, 8, 9, 10));
  q.addBindValue(ts);
  q.addBindValue(QStringLiteral("é"));
  q.addBindValue(true);
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  QSqlQuery s(con->Database());
  ASSERT_TRUE(s.exec("select M, R, D, T, TS, C, OK from B"));
  ASSERT_TRUE(s.next());
  EXPECT_EQ(s.value(0).toString(), memo);
  EXPECT_EQ(s.value(1).toByteArray(), raw);
  EXPECT_EQ(s.value(2).toDate(), QDate(1899, 12, 30));
  EXPECT_EQ(s.value(3).toTime(), QTime(7, 8, 9, 10));
  EXPECT_EQ(s.value(4).toDateTime(), ts);
  // CHAR(3) is padded to three characters, not three bytes: "é" takes two bytes in UTF-8 and still
  // gets two spaces.
  EXPECT_EQ(s.value(5).toString(), QString::fromUtf8("é  "));
  EXPECT_EQ(s.value(6).toBool(), true);
  EXPECT_FALSE(s.next());

  // The same columns through TSQLDataSet: the blob's subtype decides between ftMemo and ftBlob,
  // and Size counts characters, not the bytes reserved for them.
  auto sds = Query(con.get(), "select M, R, C from B");
  sds->Open();
  EXPECT_EQ(sds->FieldByName("M")->DataType(), ftMemo);
  EXPECT_EQ(sds->FieldByName("M")->AsString(), memo);
  EXPECT_EQ(sds->FieldByName("R")->DataType(), ftBlob);
  EXPECT_EQ(sds->FieldByName("C")->Size(), 3);
}

TEST_F(FirebirdDriverFixture, PreparedStatementIsReusedAndCountsRows) {
  db->Exec("create table P (ID integer, Q integer)");
  QSqlQuery ins(con->Database());
  ASSERT_TRUE(ins.prepare("insert into P values (?, ?)"));
  // The statement is prepared once; each round only binds new values by position and executes
  // again.
  for (int i = 1; i <= 5; ++i) {
    ins.bindValue(0, i);
    ins.bindValue(1, i * 10);
    ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
    EXPECT_EQ(ins.numRowsAffected(), 1);
  }
  QSqlQuery upd(con->Database());
  // Named and positional placeholders both work in a prepared query. The condition takes in rows
  // 1, 2 and 3, hence three affected rows.
  ASSERT_TRUE(upd.prepare("update P set Q = Q + 1 where ID <= :ID"));
  upd.bindValue(":ID", 3);
  ASSERT_TRUE(upd.exec());
  EXPECT_EQ(upd.numRowsAffected(), 3);
  QSqlQuery sel(con->Database());
  ASSERT_TRUE(sel.prepare("select Q from P where ID = ?"));
  // Each round reads one row and leaves the result there, so exec() has to drop the old result
  // before it runs with the new ID. Row 2 was updated and gives 21; row 4 was not and gives 40.
  for (int i = 1; i <= 5; ++i) {
    sel.bindValue(0, i);
    ASSERT_TRUE(sel.exec());
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(0).toInt(), i * 10 + (i <= 3 ? 1 : 0));
  }
  // A scrollable query goes back and forth.
  QSqlQuery all(con->Database());
  ASSERT_TRUE(all.exec("select ID from P order by ID"));
  ASSERT_TRUE(all.last());
  EXPECT_EQ(all.value(0).toInt(), 5);
  ASSERT_TRUE(all.first());
  EXPECT_EQ(all.value(0).toInt(), 1);
  // seek counts from zero, so position 2 is the third row.
  ASSERT_TRUE(all.seek(2));
  EXPECT_EQ(all.value(0).toInt(), 3);
  // A read that writes (a sequence) works outside a transaction too.
  db->Exec("create sequence G_P");
  // gen_id adds its step before it returns, so the new sequence gives 1 here and 2 on the next
  // call.
  EXPECT_EQ(Scalar(con.get(), "select gen_id(G_P, 1) from rdb$database").toLongLong(), 1);
  EXPECT_EQ(Scalar(con.get(), "select gen_id(G_P, 1) from rdb$database").toLongLong(), 2);
}

// One prepared statement run again and again with values of other kinds and lengths: each run
// writes its own values (the message's layout follows the values, never the previous run's).
TEST_F(FirebirdDriverFixture, PreparedStatementTakesValuesOfAnyShapeOnEachRun) {
  db->Exec("create table S (ID integer, T varchar(20), N numeric(15,2), D date, B blob sub_type text)");
  QSqlQuery ins(con->Database());
  ASSERT_TRUE(ins.prepare("insert into S values (?, ?, ?, ?, ?)"));
  struct TCaso {
    QVariant Id, T, N, D, B;
  };
  const QVariant nulo;
  // The order matters: a short text is followed by a longer one, then by nulls, then by texts
  // where numbers stood, and then by the first shape again. A length, type or null mark left from
  // the run before would spoil the next row.
  const TCaso casos[] = {
      {1, QStringLiteral("A"), 1.25, QDate(2024, 1, 31), QStringLiteral("x")},
      {2, QStringLiteral("ABCDEFGHIJ"), 10, QDate(2024, 2, 1), QStringLiteral("yy")},  // longer text, an integer
      {3, nulo, nulo, nulo, nulo},                                                      // every value NULL
      {QStringLiteral("4"), QStringLiteral("ç"), QStringLiteral("3.5"), QDateTime(QDate(2024, 3, 2), QTime(10, 0)),
       QStringLiteral("zzz")},  // texts the engine converts, a time stamp into a date
      {5, QStringLiteral("A"), 1.25, QDate(2024, 1, 31), QStringLiteral("x")},  // the first shape again
  };
  for (const TCaso& c : casos) {
    ins.bindValue(0, c.Id);
    ins.bindValue(1, c.T);
    ins.bindValue(2, c.N);
    ins.bindValue(3, c.D);
    ins.bindValue(4, c.B);
    ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
  }
  QSqlQuery sel(con->Database());
  ASSERT_TRUE(sel.exec("select ID, T, N, D, B from S order by ID"));
  // What each row must read as, with the columns joined by bars and a null as an empty part, so
  // row 3 is "3||||". In row 4 the text "3.5" has become a number and the time stamp has lost its
  // 10:00.
  const char* const esperado[] = {"1|A|1.25|2024-01-31|x", "2|ABCDEFGHIJ|10|2024-02-01|yy", "3||||",
                                  "4|ç|3.5|2024-03-02|zzz", "5|A|1.25|2024-01-31|x"};
  for (const char* linha : esperado) {
    ASSERT_TRUE(sel.next());
    QStringList v;
    for (int i = 0; i < 5; ++i)
      v << (sel.value(i).isNull()                       ? QString()
            : sel.value(i).typeId() == QMetaType::QDate ? sel.value(i).toDate().toString(Qt::ISODate)
                                                        : sel.value(i).toString());
    EXPECT_EQ(v.join(u'|'), QString::fromUtf8(linha));
  }
  EXPECT_FALSE(sel.next());
  // A value that cannot go into its column fails that run only; the next run works.
  ins.bindValue(0, 6);
  // 32 characters for a column of 20.
  ins.bindValue(1, QStringLiteral("texto longo demais para a coluna"));
  ins.bindValue(2, 1);
  ins.bindValue(3, QDate(2024, 1, 1));
  ins.bindValue(4, nulo);
  EXPECT_FALSE(ins.exec());
  // Only the text is bound again. The other four values are still those of the failed run, which
  // must leave the statement and its bindings usable.
  ins.bindValue(1, QStringLiteral("curto"));
  ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
  EXPECT_EQ(Scalar(con.get(), "select T from S where ID = 6").toString(), QStringLiteral("curto"));
}

// An UPDATE ... RETURNING gives the row as the update left it, as one row to read; no row
// updated gives NULLs.
TEST_F(FirebirdDriverFixture, UpdateReturningGivesTheUpdatedRow) {
  db->Exec("create table R (ID integer not null primary key, ORDEM integer)");
  db->Exec("insert into R values (1, null)");
  db->Exec("insert into R values (2, 7)");
  QSqlQuery upd(con->Database());
  ASSERT_TRUE(upd.prepare("update R set ORDEM = coalesce(ORDEM, 0) + 1 where ID = ? returning ORDEM"));
  // The pairs are the ID and the ORDEM expected back. Row 1 starts as null and gives 0 + 1 = 1,
  // row 2 gives 7 + 1 = 8, and row 1 again gives 2, since each update builds on the one before.
  for (const auto& [id, ordem] : {std::pair{1, 1}, std::pair{2, 8}, std::pair{1, 2}}) {
    upd.bindValue(0, id);
    ASSERT_TRUE(upd.exec()) << upd.lastError().text().toStdString();
    ASSERT_TRUE(upd.next());
    EXPECT_EQ(upd.value(0).toInt(), ordem) << id;
    EXPECT_FALSE(upd.next());
    EXPECT_EQ(upd.numRowsAffected(), 1);
  }
  upd.bindValue(0, 99);
  ASSERT_TRUE(upd.exec());
  // next() succeeds although no row has ID 99, so it does not tell whether anything was updated;
  // numRowsAffected() does.
  ASSERT_TRUE(upd.next());
  EXPECT_TRUE(upd.value(0).isNull());
  EXPECT_EQ(upd.numRowsAffected(), 0);
}

TEST_F(FirebirdDriverFixture, ErrorsCarryTheEngineCodesAndText) {
  db->Exec("create table K (ID integer not null primary key)");
  auto ins = Query(con.get(), "insert into K values (:ID)");
  ins->ParamByName("ID").SetAsInteger(1);
  ins->ExecSQL();
  // The parameter still holds 1, so running the same insert again repeats the key. IsKeyViolation
  // and HasCode classify the error; NativeErrorCode gives the engine's SQLCODE as text, -803 for a
  // duplicate key.
  try {
    ins->ExecSQL();
    FAIL() << "duplicate key accepted";
  } catch (const ESQLError& e) {
    EXPECT_TRUE(e.IsKeyViolation());
    EXPECT_TRUE(e.HasCode(FirebirdCode::UniqueKey));
    EXPECT_EQ(e.NativeErrorCode(), "-803");
    EXPECT_TRUE(e.Message().contains("violation of PRIMARY or UNIQUE KEY")) << e.Message().toStdString();
  }
}

TEST_F(FirebirdDriverFixture, ReadOnlyTransactionRefusesWrites) {
  db->Exec("create table R (ID integer)");
  // The argument true makes the transaction read-only: the count works, the insert is refused.
  con->StartTransaction(true);
  EXPECT_EQ(Scalar(con.get(), "select count(*) from R").toInt(), 0);
  auto ins = Query(con.get(), "insert into R values (1)");
  try {
    ins->ExecSQL();
    FAIL() << "a read-only transaction wrote";
  } catch (const ESQLError& e) {
    EXPECT_TRUE(e.HasCode(FirebirdCode::ReadOnlyTransaction)) << e.Message().toStdString();
  }
  con->Rollback();
  // The refusal belonged to the transaction, not to the statement: once it is rolled back, the
  // same dataset writes its row.
  ins->ExecSQL();
  EXPECT_EQ(Scalar(con.get(), "select count(*) from R").toInt(), 1);
}

// ---- Two connections ----

TEST_F(FirebirdDriverFixture, ReadCommittedSeesWhatAnotherConnectionCommitted) {
  db->Exec("create table S (ID integer not null primary key, QTD integer)");
  db->Exec("insert into S values (1, 10)");
  auto b = Other();
  // This transaction begins before the other connection's change. A snapshot transaction would go
  // on reading 10; read committed must show 20 after the commit, without being restarted.
  con->StartTransaction();
  EXPECT_EQ(Scalar(con.get(), "select QTD from S where ID = 1").toInt(), 10);
  b->StartTransaction();
  Query(b.get(), "update S set QTD = 20 where ID = 1")->ExecSQL();
  // The commit must come before the update below, which would otherwise wait for this row's lock.
  b->Commit();
  EXPECT_EQ(Scalar(con.get(), "select QTD from S where ID = 1").toInt(), 20);
  auto upd = Query(con.get(), "update S set QTD = QTD + 5 where ID = 1");
  // ExecSQL returns the number of rows changed. The sum starts from the committed value: 20 + 5 =
  // 25.
  EXPECT_EQ(upd->ExecSQL(), 1);
  con->Commit();
  EXPECT_EQ(Scalar(b.get(), "select QTD from S where ID = 1").toInt(), 25);
}

namespace {

// Another user, on a thread of its own, changes row 1 of S and holds the change until told to
// commit (or roll back); `held` is set once the change is made.
struct THolder {
  std::promise<void> held;
  std::promise<bool> release;  // true: commit, false: roll back
  std::atomic<bool> committed{false};
  std::thread thread;

  void Start(FbTestDatabase& db, int newValue) {
    auto heldFuture = held.get_future();
    thread = std::thread([this, &db, newValue] {
      // The connection is opened, used and closed on this thread, because a Qt SQL connection may
      // be used only by the thread that created it.
      std::unique_ptr<TSQLConnection> b(db.NewConnection());
      b->StartTransaction();
      TSQLDataSet upd;
      upd.SetSQLConnection(b.get());
      upd.SetCommandText(QString("update S set QTD = %1 where ID = 1").arg(newValue));
      upd.ExecSQL();
      held.set_value();
      // Blocks here with the transaction open, which keeps the row locked until Finish is called.
      const bool commit = release.get_future().get();
      if (commit) {
        // Set before the commit: the commit is what wakes the waiting update, and the test reads
        // this flag straight after that. Set afterwards, it could still read false.
        committed = true;
        b->Commit();
      } else {
        b->Rollback();
      }
    });
    heldFuture.wait();
  }
  // Has to be called before the object goes away, since destroying a std::thread that was not
  // joined ends the program.
  void Finish(bool commit) {
    release.set_value(commit);
    thread.join();
  }
};

}  // namespace

TEST_F(FirebirdDriverFixture, AnUpdateWaitsForTheLockThenReportsTheConflict) {
  db->Exec("create table S (ID integer not null primary key, QTD integer)");
  db->Exec("insert into S values (1, 10)");
  THolder b;
  b.Start(*db, 20);
  // B commits a moment after A has begun waiting.
  std::thread releaser([&b] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    b.Finish(true);
  });
  con->StartTransaction();
  auto upd = Query(con.get(), "update S set QTD = QTD + 5 where ID = 1");
  bool updated = false;
  QString message;
  // Either outcome passes, as long as the update waited. It may go through on top of B's value, or
  // the engine may report a conflict because the row changed while it waited.
  try {
    upd->ExecSQL();
    updated = true;
  } catch (const ESQLError& e) {
    EXPECT_TRUE(e.IsUpdateConflict()) << e.Message().toStdString();
    message = e.Message();
  }
  // Read before the join: afterwards B has committed in any case and the flag would prove nothing.
  const bool waitedForB = b.committed;
  releaser.join();
  EXPECT_TRUE(waitedForB) << "A's update did not wait for B's lock";
  if (updated) {
    con->Commit();
    // B's 20 plus 5. An update that had worked from the old value would leave 15 and lose B's
    // change.
    EXPECT_EQ(Scalar(con.get(), "select QTD from S where ID = 1").toInt(), 25);
  } else {
    EXPECT_TRUE(message.contains("update conflicts with concurrent update")) << message.toStdString();
    con->Rollback();
    EXPECT_EQ(Scalar(con.get(), "select QTD from S where ID = 1").toInt(), 20);
  }
}

TEST_F(FirebirdDriverFixture, AnUpdateGivesUpAfterTheLockTimeOut) {
  db->Exec("create table S (ID integer not null primary key, QTD integer)");
  db->Exec("insert into S values (1, 10)");
  // This connection waits one second for a lock, so the update gives up while B still holds the
  // row.
  auto a = Other(1);
  THolder b;
  b.Start(*db, 20);
  a->StartTransaction();
  auto upd = Query(a.get(), "update S set QTD = 30 where ID = 1");
  try {
    upd->ExecSQL();
    FAIL() << "the update went through a held lock";
  } catch (const ESQLError& e) {
    EXPECT_TRUE(e.IsLockTimeout()) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("lock time-out on wait transaction")) << e.Message().toStdString();
  }
  // B has not committed, so the wait ended by the time-out and not because the lock was released.
  EXPECT_FALSE(b.committed);
  a->Rollback();
  b.Finish(false);
  // Both sides rolled back, so the row still has its first value.
  EXPECT_EQ(Scalar(con.get(), "select QTD from S where ID = 1").toInt(), 10);
}
