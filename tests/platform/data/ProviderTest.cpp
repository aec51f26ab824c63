// The provider binding: packets from a command dataset, change logs written back as bound
// statements, conflicts reconciled, failed applies undone.
#include <gtest/gtest.h>

#include <memory>

#include "FbTestDatabase.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

namespace {

// Each test starts from a fresh database holding three rows of EMPRESA 1, read through the chain
// cds, dsp, sds, con. Edits collect in the change log of cds until ApplyUpdates sends them back
// down the same chain. Results are then read through `other`, a second connection, so an assertion
// sees what was committed rather than what con still holds in an open transaction.
class ProviderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<FbTestDatabase>();
    db->Exec(
        "create table CLIENTE (EMPRESA integer not null, CODIGO integer not null, NOME varchar(40), "
        "LIMITE numeric(15,2), NASC date, OBS blob sub_type text, primary key (EMPRESA, CODIGO))");
    db->Exec("insert into CLIENTE values (1, 1, 'Ana', 100.10, '2000-01-31', 'obs 1')");
    // The nulls of this row matter: the where-all test expects IS NULL conditions for LIMITE and
    // NASC from it.
    db->Exec("insert into CLIENTE values (1, 2, 'Bruno', null, null, null)");
    db->Exec(QString::fromUtf8("insert into CLIENTE values (1, 3, 'Cláudia', 12.35, '1990-06-15', null)"));
    con.reset(db->NewConnection(&owner));
    other.reset(db->NewConnection());
    // Recording starts here, before any dataset opens, so a test that compares the whole of
    // `traced` has to clear it just before the step it checks.
    con->OnTrace = [this](const QString& s) { traced << s; };
    sds = new TSQLDataSet(&owner);
    sds->SetName("sdsCliente");
    sds->SetSQLConnection(con.get());
    sds->SetCommandText("select * from CLIENTE where EMPRESA = :Empresa order by CODIGO");
    dsp = new TDataSetProvider(&owner);
    dsp->SetName("dspCliente");
    dsp->SetDataSet(sds);
    cds = new TClientDataSet(&owner);
    cds->SetName("cdsCliente");
    cds->SetProvider(dsp);
    // The client supplies the value of :Empresa. With 1 the select finds the three rows above; a
    // test that changes the command or its parameters has to rebuild or clear this list.
    cds->Params().CreateParam(ftInteger, "Empresa").SetAsInteger(1);
  }

  // The key of the table marked when the command dataset opens.
  void MarkKey() {
    // The flags are set on the fields of sds each time it opens and reach cds with the packet.
    // MarkKey therefore has to run before cds opens; on a client already open it takes effect only
    // after a Close and Open.
    sds->AfterOpen = [](TDataSet& ds) {
      // FindField lets a narrower select pass: "select CODIGO from CLIENTE" has no EMPRESA field,
      // and the handler then marks CODIGO alone.
      for (const char* k : {"EMPRESA", "CODIGO"})
        if (TField* f = ds.FindField(k)) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    };
  }

  // Returns the first column of the first row as `other` sees it. An empty result gives an invalid
  // QVariant, which toInt and toString turn into 0 and an empty string.
  QVariant Scalar(const QString& sql) {
    TSQLDataSet q;
    q.SetSQLConnection(other.get());
    q.SetCommandText(sql);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
  }

  // Searches from the newest entry backwards. The match is case sensitive, so it finds the
  // provider's statements, written in upper case, and passes over selects and the lower-case
  // statements the tests run on con themselves.
  QString LastUpdate() const {
    for (auto it = traced.rbegin(); it != traced.rend(); ++it)
      if (it->startsWith("UPDATE") || it->startsWith("DELETE") || it->startsWith("INSERT")) return *it;
    return QString();
  }

  // Members are destroyed in reverse order, so db, declared first, goes last, after both
  // connections to it.
  std::unique_ptr<FbTestDatabase> db;
  TComponent owner;
  std::unique_ptr<TSQLConnection> con;
  std::unique_ptr<TSQLConnection> other;
  TSQLDataSet* sds = nullptr;
  TDataSetProvider* dsp = nullptr;
  TClientDataSet* cds = nullptr;
  QStringList traced;
};

}  // namespace

TEST_F(ProviderFixture, PacketCarriesRowsTypesAndTheFlagsAfterOpenSet) {
  MarkKey();
  cds->Open();
  EXPECT_FALSE(sds->Active());  // the provider closes its dataset again
  ASSERT_EQ(cds->RecordCount(), 3);
  EXPECT_EQ(cds->FieldByName("CODIGO")->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
  // Without a mark of its own a field has the default flags, update and where; only the two marked
  // in MarkKey add the key flag.
  EXPECT_EQ(cds->FieldByName("NOME")->ProviderFlags(), pfInUpdate | pfInWhere);
  EXPECT_EQ(cds->FieldByName("LIMITE")->DataType(), ftFMTBcd);
  EXPECT_EQ(cds->FieldByName("NOME")->Size(), 40);
  EXPECT_TRUE(cds->FieldByName("EMPRESA")->Required());
  cds->Last();
  EXPECT_EQ(cds->FieldByName("NOME")->AsString(), QString::fromUtf8("Cláudia"));
  EXPECT_EQ(cds->FieldByName("LIMITE")->AsFloat(), 12.35);
  // Parameters reach the provider's dataset.
  cds->Close();
  // No row has EMPRESA 2, so an empty result proves the new value was used; the old value 1 would
  // give three rows again.
  cds->Params().ParamByName("Empresa").SetAsInteger(2);
  cds->Open();
  EXPECT_TRUE(cds->IsEmpty());
  // Command text from the client needs the provider's permission.
  cds->Close();
  cds->SetCommandText("select CODIGO from CLIENTE");
  EXPECT_THROW(cds->Open(), EDatabaseError);
  dsp->SetOptions(poAllowCommandText);
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 3);
  EXPECT_EQ(cds->FieldCount(), 1);
  // The provider's parameter list.
  cds->Close();
  // The names stand in the order Codigo, Empresa, while the client's list held only Empresa, at
  // index 0. Finding 2 at index 1 shows that FetchParams carries values over by name and not by
  // position.
  cds->SetCommandText("select * from CLIENTE where CODIGO = :Codigo and EMPRESA = :Empresa");
  cds->FetchParams();
  ASSERT_EQ(cds->Params().Count(), 2);
  EXPECT_EQ(cds->Params()[0].Name(), "Codigo");
  EXPECT_EQ(cds->Params()[1].AsInteger(), 2);  // the value already given is kept
}

TEST_F(ProviderFixture, KeyOnlyUpdatesWriteEditsInsertsAndDeletes) {
  MarkKey();
  dsp->SetUpdateMode(upWhereKeyOnly);
  cds->Open();
  cds->Locate("CODIGO", 2);
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString(QString::fromUtf8("Bruno Ávila"));
  // The product is about 12.345, one decimal more than numeric(15,2) holds. The value must reach
  // the column rounded to 12.35, even though a binary double need not hold 12.345 exactly.
  cds->FieldByName("LIMITE")->SetAsFloat(82.30 * 0.15);
  cds->Post();
  cds->Append();
  cds->FieldByName("EMPRESA")->SetAsInteger(1);
  cds->FieldByName("CODIGO")->SetAsInteger(4);
  cds->FieldByName("NOME")->SetAsString("Novo");
  cds->FieldByName("NASC")->SetAsDateTime(EncodeDate(2001, 2, 3));
  cds->FieldByName("OBS")->SetAsString(QString::fromUtf8("memo ç"));
  cds->Post();
  cds->Locate("CODIGO", 1);
  cds->Delete();
  ASSERT_EQ(cds->ChangeCount(), 3);
  traced.clear();
  // The argument is the number of errors tolerated and the result is the number met. With none,
  // the log is emptied, as the next line checks.
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_EQ(cds->ChangeCount(), 0);
  // The whole trace is compared, so one extra statement would fail the test. UPDATE sets only the
  // two edited fields, INSERT leaves out LIMITE because the new row never gave it a value, and the
  // statements come in the order the changes were made. The key alone locates each record.
  EXPECT_EQ(traced, QStringList({"UPDATE CLIENTE SET NOME = ?, LIMITE = ? WHERE EMPRESA = ? AND CODIGO = ?",
                                 "INSERT INTO CLIENTE (EMPRESA, CODIGO, NOME, NASC, OBS) VALUES (?, ?, ?, ?, ?)",
                                 "DELETE FROM CLIENTE WHERE EMPRESA = ? AND CODIGO = ?"}));
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 2").toString(), QString::fromUtf8("Bruno Ávila"));
  EXPECT_EQ(Scalar("select LIMITE from CLIENTE where CODIGO = 2").toDouble(), 12.35);
  EXPECT_EQ(Scalar("select NASC from CLIENTE where CODIGO = 4").toDate(), QDate(2001, 2, 3));
  EXPECT_EQ(Scalar("select OBS from CLIENTE where CODIGO = 4").toString(), QString::fromUtf8("memo ç"));
  EXPECT_EQ(Scalar("select count(*) from CLIENTE where CODIGO = 1").toInt(), 0);
  // The apply must end the transaction it worked in; one left open would make the caller's next
  // StartTransaction fail.
  EXPECT_FALSE(con->InTransaction());
  // Nothing pending: nothing sent.
  traced.clear();
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_TRUE(traced.isEmpty());
}

// No update mode is set, so this runs in the provider's default mode, which compares all fields
// allowed in the where clause.
TEST_F(ProviderFixture, WhereAllComparesEveryFieldWithItsOriginalValue) {
  cds->Open();               // no key marked: every field locates the record
  cds->Locate("CODIGO", 2);  // LIMITE, NASC and OBS are NULL
  cds->Edit();
  cds->FieldByName("LIMITE")->SetAsFloat(5);
  cds->Post();
  traced.clear();
  EXPECT_EQ(cds->ApplyUpdates(-1), 0);
  // The condition uses LIMITE as it was read, NULL, and not the new 5. Nulls need IS NULL because
  // in SQL "LIMITE = NULL" is not true for any row and the update would miss its record.
  EXPECT_EQ(LastUpdate(),
            "UPDATE CLIENTE SET LIMITE = ? WHERE EMPRESA = ? AND CODIGO = ? AND NOME = ? AND LIMITE IS NULL "
            "AND NASC IS NULL");  // memo fields never compared
  EXPECT_EQ(Scalar("select LIMITE from CLIENTE where CODIGO = 2").toDouble(), 5.0);
  // Changed-fields mode: the key plus what changed.
  MarkKey();
  dsp->SetUpdateMode(upWhereChanged);
  // The client still holds fields without key flags from the first open; reopening fetches a
  // packet whose fields carry them.
  cds->Close();
  cds->Open();
  cds->Locate("CODIGO", 3);
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Claudia");
  cds->Post();
  EXPECT_EQ(cds->ApplyUpdates(-1), 0);
  // NOME appears twice: its new value in SET, its original value in WHERE. LIMITE and NASC did not
  // change, so another user's edit to them would not stop this update.
  EXPECT_EQ(LastUpdate(), "UPDATE CLIENTE SET NOME = ? WHERE EMPRESA = ? AND CODIGO = ? AND NOME = ?");
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 3").toString(), "Claudia");
}

TEST_F(ProviderFixture, ConflictRaisesTheReconcileErrorAndKeepsTheChange) {
  MarkKey();  // where all fields, the key to read the record as it is now
  cds->Open();
  cds->Locate("CODIGO", 1);
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Ana Maria");
  cds->Post();
  // Someone else changes the record underneath.
  other->ExecuteDirect("update CLIENTE set LIMITE = 999.99 where CODIGO = 1");

  struct Seen {
    QString message;
    TUpdateKind kind;
    QVariant oldNome, newNome, curNome, oldLimite, newLimite, curLimite, valueNome;
    QString dataSetName;
    TUpdateStatus status;
  } seen{};
  int calls = 0;
  // Called once for each failed record while ds stands on it. The values are copied into `seen`
  // here because CurValue is valid only during this call, as a later check confirms.
  cds->OnReconcileError = [&](TClientDataSet& ds, EReconcileError& e, TUpdateKind kind, TReconcileAction& action) {
    ++calls;
    seen = {e.Message(),
            kind,
            ds.FieldByName("NOME")->OldValue(),
            ds.FieldByName("NOME")->NewValue(),
            ds.FieldByName("NOME")->CurValue(),
            ds.FieldByName("LIMITE")->OldValue(),
            ds.FieldByName("LIMITE")->NewValue(),
            ds.FieldByName("LIMITE")->CurValue(),
            ds.FieldByName("NOME")->Value(),
            ds.Name(),
            ds.UpdateStatus()};
    action = raSkip;
  };
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(seen.message, "Record not found or changed by another user");
  EXPECT_EQ(seen.kind, ukModify);
  EXPECT_EQ(seen.dataSetName, "cdsCliente");
  EXPECT_EQ(seen.status, usModified);
  EXPECT_EQ(seen.oldNome.toString(), "Ana");
  EXPECT_EQ(seen.newNome.toString(), "Ana Maria");
  EXPECT_FALSE(seen.curNome.isValid());  // not in conflict
  // OldValue is what the client read, NewValue what it changed and CurValue what the table holds
  // now. The last two stay invalid for a field that was not edited or is not in conflict.
  EXPECT_DOUBLE_EQ(seen.oldLimite.toDouble(), 100.10);
  EXPECT_FALSE(seen.newLimite.isValid());               // not changed here
  EXPECT_DOUBLE_EQ(seen.curLimite.toDouble(), 999.99);  // the other user's value
  EXPECT_EQ(seen.valueNome.toString(), "Ana Maria");
  // Skip: the change stays in the log; the table keeps the other user's version.
  EXPECT_EQ(cds->ChangeCount(), 1);
  cds->Locate("CODIGO", 1);
  EXPECT_EQ(cds->UpdateStatus(), usModified);
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 1").toString(), "Ana");
  EXPECT_FALSE(cds->FieldByName("NOME")->CurValue().isValid());  // only while reconciling

  // Merge: the change is now based on the database's values and goes through.
  cds->OnReconcileError = [](TClientDataSet&, EReconcileError&, TUpdateKind, TReconcileAction& a) { a = raMerge; };
  other->ExecuteDirect("update CLIENTE set LIMITE = 1 where CODIGO = 1");
  // The first apply still counts an error, because the log expects LIMITE 100.10 and the table has
  // 1. raMerge only replaces the original values in the log, so the change is written by the
  // second apply, whose conditions now match.
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(cds->ApplyUpdates(-1), 0);
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 1").toString(), "Ana Maria");
  // The merged update writes NOME only, so the other user's LIMITE survives.
  EXPECT_EQ(Scalar("select LIMITE from CLIENTE where CODIGO = 1").toDouble(), 1.0);

  // Cancel and refresh.
  cds->Locate("CODIGO", 3);
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("perde");
  cds->Post();
  other->ExecuteDirect("update CLIENTE set NOME = 'Outra' where CODIGO = 3");
  // raRefresh gives up the local edit and loads the record from the table: "perde" is lost and the
  // row shows "Outra".
  cds->OnReconcileError = [](TClientDataSet&, EReconcileError&, TUpdateKind, TReconcileAction& a) { a = raRefresh; };
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(cds->FieldByName("NOME")->AsString(), "Outra");
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("de novo");
  cds->Post();
  other->ExecuteDirect("delete from CLIENTE where CODIGO = 3");
  // The record no longer exists in the table, so there is nothing to reload. raCancel returns the
  // row to its values before the edit, which were "Outra" since the refresh above.
  cds->OnReconcileError = [](TClientDataSet&, EReconcileError&, TUpdateKind, TReconcileAction& a) { a = raCancel; };
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(cds->FieldByName("NOME")->AsString(), "Outra");
}

TEST_F(ProviderFixture, FailedApplyUndoesEverythingItWrote) {
  MarkKey();
  dsp->SetUpdateMode(upWhereKeyOnly);
  cds->Open();
  cds->Locate("CODIGO", 1);
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("gravada?");
  cds->Post();
  cds->Append();
  cds->FieldByName("EMPRESA")->SetAsInteger(1);
  cds->FieldByName("CODIGO")->SetAsInteger(2);  // already in the table
  cds->Post();
  QStringList messages;
  // Only the insert is reported: the update before it succeeded and is undone without an error of
  // its own. The action is left as it came, and the changes stay in the log.
  cds->OnReconcileError = [&](TClientDataSet&, EReconcileError& e, TUpdateKind kind, TReconcileAction&) {
    messages << e.Message();
    EXPECT_EQ(kind, ukInsert);
    EXPECT_NE(e.ErrorCode(), 0);
  };
  // One error allowed zero times: nothing stays written, everything stays in the log.
  EXPECT_EQ(cds->ApplyUpdates(0), 1);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("PRIMARY or UNIQUE KEY")) << messages[0].toStdString();
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 1").toString(), "Ana");
  EXPECT_EQ(cds->ChangeCount(), 2);
  EXPECT_FALSE(con->InTransaction());

  // Inside the caller's transaction: the apply's own statements are undone, the caller's stay.
  con->StartTransaction();
  con->ExecuteDirect("insert into CLIENTE (EMPRESA, CODIGO, NOME) values (9, 9, 'do chamador')");
  EXPECT_EQ(cds->ApplyUpdates(0), 1);
  EXPECT_TRUE(con->InTransaction());
  con->Commit();
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 1").toString(), "Ana");
  EXPECT_EQ(Scalar("select count(*) from CLIENTE where EMPRESA = 9").toInt(), 1);

  // Without a limit the good record is written and leaves the log; the bad one stays.
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 1").toString(), "gravada?");
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ(cds->Delta().Rows[0].Status, usInserted);
}

// The table has a primary key, but the provider goes by the field flags, and MarkKey is not called
// here. Without a key field the delete would have no condition, so it is refused as an error of
// that record and all three rows remain.
TEST_F(ProviderFixture, KeyOnlyWithoutKeyFieldsIsRefused) {
  dsp->SetUpdateMode(upWhereKeyOnly);
  cds->Open();
  cds->First();
  cds->Delete();
  QString message;
  cds->OnReconcileError = [&](TClientDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
    message = e.Message();
  };
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(message, "Unable to find record. No key specified");
  EXPECT_EQ(Scalar("select count(*) from CLIENTE").toInt(), 3);
}

TEST_F(ProviderFixture, TableNamesAndHooks) {
  // The FROM inside the parentheses belongs to the subquery, so B is passed over; the alias c is
  // not part of the name either. Below, a FROM inside a literal is skipped too, and a quoted name
  // loses its quotes.
  EXPECT_EQ(TDataSetProvider::TableNameFromSQL("select a, (select max(x) from B) from CLI_X c where 1 = 0"), "CLI_X");
  EXPECT_EQ(TDataSetProvider::TableNameFromSQL("SELECT 1 FROM\n  GER_EMPRESA WHERE 1 = 0"), "GER_EMPRESA");
  EXPECT_EQ(TDataSetProvider::TableNameFromSQL("select 'from X' from \"Quoted\""), "Quoted");
  EXPECT_EQ(TDataSetProvider::TableNameFromSQL("select 1"), "");
  for (const char* ok : {"CLIENTE", "A1", "x_y$z"}) EXPECT_TRUE(TDataSetProvider::IsPlainIdentifier(ok)) << ok;
  // The name must begin with an ASCII letter, so an empty text, a leading digit and a leading
  // underscore fail, as do blanks, semicolons and quotes inside it.
  for (const char* bad : {"", "1A", "A B", "A;DROP", "A\"", "ÇA", "_A"})
    EXPECT_FALSE(TDataSetProvider::IsPlainIdentifier(bad)) << bad;

  // The table from OnGetTableName, checked before it enters a statement.
  MarkKey();
  dsp->SetUpdateMode(upWhereKeyOnly);
  cds->Open();
  cds->First();
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("hook");
  cds->Post();
  // A table name cannot be bound as a parameter and goes into the statement as text, hence the
  // check on what the handler returns.
  dsp->OnGetTableName = [](TDataSetProvider&, TDataSet*, QString& t) { t = "CLIENTE; delete from CLIENTE"; };
  // A bad table name concerns the whole apply, so it is raised to the caller instead of going to
  // OnReconcileError; the change stays in the log.
  EXPECT_THROW(cds->ApplyUpdates(-1), EDatabaseError);
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ(Scalar("select count(*) from CLIENTE").toInt(), 3);

  // BeforeUpdateRecord sees the change and may write it itself.
  dsp->OnGetTableName = nullptr;
  QVariant seenOld, seenNew;
  dsp->BeforeUpdateRecord = [&](TDataSetProvider&, TDataSet* source, TClientDataSet* delta, TUpdateKind kind,
                                bool& applied) {
    EXPECT_EQ(source, sds);
    EXPECT_EQ(kind, ukModify);
    seenOld = delta->FieldByName("NOME")->OldValue();
    seenNew = delta->FieldByName("NOME")->NewValue();
    // This tells the provider that the record is dealt with: no UPDATE is sent, no error is
    // counted, and the change leaves the log although the table still says "Ana".
    applied = true;
  };
  EXPECT_EQ(cds->ApplyUpdates(-1), 0);
  EXPECT_EQ(seenOld.toString(), "Ana");
  EXPECT_EQ(seenNew.toString(), "hook");
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 1").toString(), "Ana");  // skipped
  EXPECT_EQ(cds->ChangeCount(), 0);
}

TEST_F(ProviderFixture, ApplyThroughAnotherProviderAndReconcileTheAnswer) {
  // A change log made on one dataset, written through a provider named for the table only.
  sds->AfterOpen = [](TDataSet& ds) { ds.FieldByName("CODIGO")->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey); };
  cds->Open();
  TClientDataSet copy;
  // The copy has the rows and their field flags but no provider, so its log must be taken out with
  // Delta and handed over explicitly.
  copy.SetData(cds->Data());
  copy.Locate("CODIGO", 3);
  copy.Edit();
  copy.FieldByName("LIMITE")->SetAsFloat(0.29);
  copy.Post();
  const TDataPacket delta = copy.Delta();

  // Declared in the order dataset, provider, client, so that each is destroyed before the one it
  // points to.
  TSQLDataSet gravaSds;
  gravaSds.SetSQLConnection(con.get());
  TDataSetProvider grava;
  grava.SetDataSet(&gravaSds);
  grava.SetOptions(poAllowCommandText);
  grava.SetUpdateMode(upWhereKeyOnly);
  TClientDataSet temp;
  temp.SetProvider(&grava);
  // This select returns no rows and serves to name the table. It has no CODIGO column, so the key
  // field of the update can come only from the flags carried in the delta.
  temp.SetCommandText("select 1 from CLIENTE where 1 = 0");
  temp.Open();
  EXPECT_TRUE(temp.IsEmpty());
  // Starts at -1 so that the 0 checked below must have been written by ApplyUpdates.
  int errors = -1;
  const TDataPacket answer = grava.ApplyUpdates(delta, 0, errors);
  EXPECT_EQ(errors, 0);
  EXPECT_TRUE(temp.Reconcile(answer));
  EXPECT_EQ(LastUpdate(), "UPDATE CLIENTE SET LIMITE = ? WHERE CODIGO = ?");
  EXPECT_EQ(Scalar("select LIMITE from CLIENTE where CODIGO = 3").toDouble(), 0.29);
  // The answer was reconciled on temp, so the copy does not know that its change was written.
  // Merging makes the edited values its base data and empties its log.
  copy.MergeChangeLog();
  EXPECT_EQ(copy.ChangeCount(), 0);
}

TEST_F(ProviderFixture, AFailingRecordLeavesNothingOfItsOwnBehind) {
  MarkKey();
  dsp->SetUpdateMode(upWhereKeyOnly);
  cds->Open();
  cds->First();
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("x");
  cds->Post();
  // The hook writes something of its own, then the record fails.
  dsp->BeforeUpdateRecord = [&](TDataSetProvider&, TDataSet*, TClientDataSet*, TUpdateKind, bool&) {
    con->ExecuteDirect("insert into CLIENTE (EMPRESA, CODIGO, NOME) values (7, 7, 'do gancho')");
    // An exception from the handler becomes the error of this record, with its text as the
    // message, and does not leave ApplyUpdates.
    throw EDatabaseError("recusado pelo gancho");
  };
  QString message;
  cds->OnReconcileError = [&](TClientDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
    message = e.Message();
  };
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);  // no limit: the apply itself is committed
  EXPECT_EQ(message, "recusado pelo gancho");
  EXPECT_EQ(Scalar("select count(*) from CLIENTE where EMPRESA = 7").toInt(), 0);
  EXPECT_EQ(cds->ChangeCount(), 1);
}

TEST_F(ProviderFixture, ExecuteRunsTheStatementAndCallsAfterExecute) {
  dsp->SetOptions(poAllowCommandText);
  int after = 0;
  dsp->AfterExecute = [&](TDataSetProvider& p) {
    ++after;
    // Clearing the parameters here is harmless only because the statement has already run with
    // them; the zero count below shows that p.DataSet() is sds.
    p.DataSet()->Params().Clear();
  };
  cds->SetCommandText("update CLIENTE set NOME = :Nome where CODIGO = :Codigo");
  // Removes Empresa, which this statement does not use, before its own two parameters are created.
  cds->Params().Clear();
  cds->Params().CreateParam(ftString, "Nome").SetAsString("executado");
  cds->Params().CreateParam(ftInteger, "Codigo").SetAsInteger(2);
  cds->Execute();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(sds->Params().Count(), 0);
  EXPECT_EQ(Scalar("select NOME from CLIENTE where CODIGO = 2").toString(), "executado");
}

TEST_F(ProviderFixture, WhereAllFindsATimestampHeldFinerThanItIsRead) {
  db->Exec("create table MARCA (ID integer not null, MOMENTO timestamp, HORA time, QTD integer)");
  // Tenths of a millisecond, which the dataset does not read.
  db->Exec("insert into MARCA values (1, '2024-03-01 10:20:30.1234', '08:09:10.5678', 1)");
  db->Exec("insert into MARCA values (2, '2024-03-01 10:20:30.1239', '08:09:10.5671', 1)");
  // The command is set on sds directly, so the client needs no permission for its own text. No key
  // is marked either, so MOMENTO and HORA take part in locating the record.
  sds->SetCommandText("select * from MARCA order by ID");
  cds->Params().Clear();
  cds->Open();
  for (int id : {1, 2}) {
    ASSERT_TRUE(cds->Locate("ID", id));
    // Both .1234 and .1239 are read as .123: the fourth decimal is cut, not rounded. Comparing the
    // column for plain equality with .123 would find neither row.
    EXPECT_EQ(cds->FieldByName("MOMENTO")->Value().toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 123)));
    cds->Edit();
    cds->FieldByName("QTD")->SetAsInteger(10 + id);
    cds->Post();
  }
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_EQ(Scalar("select QTD from MARCA where ID = 1").toInt(), 11);
  EXPECT_EQ(Scalar("select QTD from MARCA where ID = 2").toInt(), 12);
  // A change made meanwhile is still a change.
  db->Exec("update MARCA set MOMENTO = '2024-03-01 10:20:30.1250' where ID = 1");
  ASSERT_TRUE(cds->Locate("ID", 1));
  cds->Edit();
  cds->FieldByName("QTD")->SetAsInteger(99);
  cds->Post();
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(Scalar("select QTD from MARCA where ID = 1").toInt(), 11);
}
