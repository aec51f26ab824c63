// The in-memory client dataset: state machine, cursor, change log, order, filter, markers,
// packets and files.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacketXml.h"

namespace {

// ID, NOME, VALOR, DATA: a small register.
void MakeRegister(TClientDataSet& cds) {
  cds.FieldDefs().Add("ID", ftInteger, 0, true);
  cds.FieldDefs().Add("NOME", ftString, 30);
  // For this type the third argument is the number of decimals, 2, not a text width; Precision is
  // the total of digits.
  TFieldDef& v = cds.FieldDefs().Add("VALOR", ftFMTBcd, 2);
  v.Precision = 15;
  cds.FieldDefs().Add("DATA", ftDate);
  cds.CreateDataSet();
}

// Leaving out data stores a null DATA. Values can be assigned just between Append and Post, and
// Post puts the record in its place under the active order, with the cursor still on it.
void AddRow(TClientDataSet& cds, int id, const QVariant& nome, const QVariant& valor,
            const QVariant& data = QVariant()) {
  cds.Append();
  cds.FieldByName("ID")->SetAsInteger(id);
  cds.FieldByName("NOME")->SetValue(nome);
  cds.FieldByName("VALOR")->SetValue(valor);
  cds.FieldByName("DATA")->SetValue(data);
  cds.Post();
}

// Lists the IDs as the view shows them, so the active order and filter both count. The walk moves
// the cursor, and a bookmark brings it back; the validity check covers a view without a current
// record. Call it in browse state, because scrolling posts a pending edit.
QList<int> Ids(TClientDataSet& cds) {
  QList<int> out;
  const TBookmark b = cds.Bookmark();
  for (cds.First(); !cds.Eof(); cds.Next()) out << cds.FieldByName("ID")->AsInteger();
  if (cds.BookmarkValid(b)) cds.GotoBookmark(b);
  return out;
}

// Five rows, merged (no pending changes).
void FillFive(TClientDataSet& cds) {
  // The values are picked for the edge cases of the tests: rows 2 and 4 have names that differ in
  // case alone, rows 1 and 5 share a date, and row 3 has no value, row 4 no date and row 5 no
  // name.
  MakeRegister(cds);
  AddRow(cds, 1, QString::fromUtf8("Álvaro"), 10.5, QDate(2024, 1, 10));
  AddRow(cds, 2, "bruno", 2.25, QDate(2023, 12, 31));
  AddRow(cds, 3, "Carla", QVariant(), QDate(2024, 2, 29));
  AddRow(cds, 4, "Bruno", 7.0);
  AddRow(cds, 5, QVariant(), 100.0, QDate(2024, 1, 10));
  // Without the merge the five rows would count as pending inserts and every check on ChangeCount
  // would start from 5.
  cds.MergeChangeLog();
}

}  // namespace

TEST(ClientDataSet, StateMachineAndEventsInOrder) {
  TClientDataSet cds;
  QStringList log;
  // Builds a handler for one event name. The log is held by reference and the name by value, since
  // the handler outlives the call that made it.
  auto note = [&](const char* what) { return [&log, what](TDataSet&) { log << what; }; };
  cds.BeforeOpen = note("BeforeOpen");
  cds.AfterOpen = note("AfterOpen");
  cds.BeforeInsert = note("BeforeInsert");
  // A default assigned here is already visible when Append returns, and it is stored by Post like
  // a typed value.
  cds.OnNewRecord = [&](TDataSet& ds) {
    log << "OnNewRecord";
    ds.FieldByName("NOME")->SetAsString("novo");
  };
  cds.AfterInsert = note("AfterInsert");
  cds.BeforePost = note("BeforePost");
  cds.AfterPost = note("AfterPost");
  cds.BeforeEdit = note("BeforeEdit");
  cds.AfterEdit = note("AfterEdit");
  cds.BeforeCancel = note("BeforeCancel");
  cds.AfterCancel = note("AfterCancel");
  cds.BeforeDelete = note("BeforeDelete");
  cds.AfterDelete = note("AfterDelete");
  cds.BeforeClose = note("BeforeClose");
  cds.AfterClose = note("AfterClose");
  // The handlers are in place before this call because CreateDataSet opens the dataset, which puts
  // the two open events at the head of the log.
  MakeRegister(cds);
  EXPECT_EQ(cds.State(), dsBrowse);
  EXPECT_TRUE(cds.IsEmpty());
  // An empty dataset is at both ends at once, so a loop on Eof does not run.
  EXPECT_TRUE(cds.Eof());
  EXPECT_TRUE(cds.Bof());

  cds.Append();
  EXPECT_EQ(cds.State(), dsInsert);
  EXPECT_EQ(cds.FieldByName("NOME")->AsString(), "novo");
  cds.FieldByName("ID")->SetAsInteger(1);
  cds.Post();
  cds.Edit();
  EXPECT_EQ(cds.State(), dsEdit);
  cds.FieldByName("NOME")->SetAsString("outro");
  // Cancel brings back the value the record had before Edit, and it runs its own pair of events
  // instead of the post events.
  cds.Cancel();
  EXPECT_EQ(cds.FieldByName("NOME")->AsString(), "novo");
  cds.Delete();
  cds.Close();
  EXPECT_EQ(cds.State(), dsInactive);
  // The list is compared as a whole, so an event that is missing, repeated or out of place fails
  // the test. OnNewRecord falls between BeforeInsert and AfterInsert.
  EXPECT_EQ(log, QStringList({"BeforeOpen", "AfterOpen", "BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost",
                              "AfterPost", "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeDelete",
                              "AfterDelete", "BeforeClose", "AfterClose"}));
}

TEST(ClientDataSet, EditingRules) {
  TClientDataSet cds;
  MakeRegister(cds);
  AddRow(cds, 1, "a", 1.0);
  // Outside edit mode a value cannot be assigned.
  try {
    cds.FieldByName("NOME")->SetAsString("x");
    // Reached just when no exception came; FAIL then leaves the test.
    FAIL() << "assigned in browse mode";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Dataset not in edit or insert mode");
  }
  // A required field left empty stops the post, and the record stays in insert mode.
  cds.Append();
  cds.FieldByName("NOME")->SetAsString("sem id");
  try {
    cds.Post();
    FAIL() << "posted without the required field";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'ID' must have a value");
  }
  // The refused record is still being inserted, so the user could fill in the ID and post again.
  // Cancel then drops it, and the count stays at 1.
  EXPECT_EQ(cds.State(), dsInsert);
  cds.Cancel();
  EXPECT_EQ(cds.RecordCount(), 1);
  // An aborting BeforePost keeps the edit.
  cds.BeforePost = [](TDataSet&) { Abort(); };
  cds.Edit();
  cds.FieldByName("NOME")->SetAsString("b");
  // Abort raises EAbort, which passes through Post and leaves the edit with its values open.
  EXPECT_THROW(cds.Post(), EAbort);
  EXPECT_EQ(cds.State(), dsEdit);
  // The handler has to go before the next step: Next posts the pending edit itself and would be
  // aborted too.
  cds.BeforePost = nullptr;
  // Scrolling posts a pending edit.
  cds.Next();
  EXPECT_EQ(cds.State(), dsBrowse);
  // There is a single record, so Next has nowhere to go and the cursor still shows it, now with
  // the posted "b".
  EXPECT_EQ(cds.FieldByName("NOME")->AsString(), "b");
  // Empty text in a text field is NULL; Edit on an empty dataset inserts.
  cds.Edit();
  cds.FieldByName("NOME")->SetAsString("");
  EXPECT_TRUE(cds.FieldByName("NOME")->IsNull());
  cds.Cancel();
  cds.EmptyDataSet();
  // With no record to edit, Edit starts an insert. It is cancelled below so that Delete meets an
  // empty dataset in browse state, where it raises.
  cds.Edit();
  EXPECT_EQ(cds.State(), dsInsert);
  cds.Cancel();
  EXPECT_THROW(cds.Delete(), EDatabaseError);
  EXPECT_THROW(cds.FieldByName("NADA"), EDatabaseError);
  try {
    cds.FieldByName("nada");
  } catch (const EDatabaseError& e) {
    // The message repeats the name in the caller's spelling.
    EXPECT_EQ(e.Message(), "Field 'nada' not found");
  }
  EXPECT_EQ(cds.FieldByName("nome"), cds.FindField("NOME"));  // names ignore case
}

TEST(ClientDataSet, CursorNavigationAndBookmarks) {
  TClientDataSet cds;
  FillFive(cds);
  int scrolls = 0;
  // Counts cursor moves. The check at the end asks for more than 5 and does not fix an exact
  // number, so internal changes to how often the event fires do not break it.
  cds.AfterScroll = [&](TDataSet&) { ++scrolls; };
  EXPECT_EQ(Ids(cds), QList<int>({1, 2, 3, 4, 5}));
  cds.First();
  EXPECT_TRUE(cds.Bof());
  EXPECT_FALSE(cds.Eof());
  EXPECT_EQ(cds.RecNo(), 1);
  // Moving before the first record is no error: the cursor stays and Bof stays set. The same holds
  // for Next after the last one, further down.
  cds.Prior();
  EXPECT_TRUE(cds.Bof());
  cds.Last();
  EXPECT_EQ(cds.RecNo(), 5);
  // Last sets Eof at once, without a further Next, while First sets Bof and leaves Eof false as
  // long as there are records.
  EXPECT_TRUE(cds.Eof());
  cds.Next();
  EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), 5);
  cds.SetRecNo(3);
  EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), 3);
  const TBookmark b = cds.Bookmark();
  // MoveBy returns the distance really covered. From record 3 of 5 a move of 10 covers 2, and
  // being stopped sets Eof.
  EXPECT_EQ(cds.MoveBy(10), 2);
  EXPECT_TRUE(cds.Eof());
  cds.GotoBookmark(b);
  EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), 3);
  cds.Delete();
  EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), 4);  // the next record becomes current
  // A bookmark belongs to its record and not to the position: once record 3 is deleted the
  // bookmark is invalid, although position 3 is now taken by record 4.
  EXPECT_FALSE(cds.BookmarkValid(b));
  EXPECT_THROW(cds.GotoBookmark(b), EDatabaseError);
  EXPECT_GT(scrolls, 5);
}

TEST(ClientDataSet, LocateAndLookup) {
  TClientDataSet cds;
  FillFive(cds);
  // Each row is one search. The plain options 0 compare case and whole value, which is why "Bruno"
  // finds 4 and not the "bruno" of 2. Field names ignore case, keys are converted to the field's
  // type, and several fields are separated by semicolons.
  struct Case {
    QString fields;
    QVariantList values;
    TLocateOptions options;
    int expectedId;  // 0: not found
  } cases[] = {
      {"NOME", {"Bruno"}, 0, 4},
      {"NOME", {"BRUNO"}, loCaseInsensitive, 2},
      {"NOME", {"Car"}, loPartialKey, 3},
      {"NOME", {"car"}, loPartialKey | loCaseInsensitive, 3},
      {"NOME", {"car"}, loPartialKey, 0},
      {"nome", {QString::fromUtf8("álvaro")}, loCaseInsensitive, 1},
      {"ID", {"4"}, 0, 4},  // text key for a number field
      {"VALOR", {2.25}, 0, 2},
      {"DATA;VALOR", {QDate(2024, 1, 10), 100}, 0, 5},
      {"NOME", {QVariant()}, 0, 5},  // NULL matches NULL
      {"ID", {99}, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting on record 2 shows two things: a search that fails leaves the cursor where it was,
    // and one that succeeds also finds records before it, such as record 1.
    cds.SetRecNo(2);
    const bool found = cds.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.expectedId != 0) << c.fields.toStdString();
    EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), c.expectedId ? c.expectedId : 2) << c.fields.toStdString();
  }
  EXPECT_EQ(cds.Lookup("ID", {3}, "NOME").toString(), "Carla");
  // A lookup without a match gives an invalid QVariant and does not raise.
  EXPECT_FALSE(cds.Lookup("ID", {42}, "NOME").isValid());
  // Two fields with one value raise: the number of values must match the number of fields.
  EXPECT_THROW(cds.Locate("ID;NOME", QVariantList{1}), EDatabaseError);
}

TEST(ClientDataSet, IndexFieldNamesAndNamedIndexes) {
  TClientDataSet cds;
  FillFive(cds);
  cds.SetIndexFieldNames("NOME");
  // NULL first, then code order (upper case before lower case).
  EXPECT_EQ(Ids(cds), QList<int>({5, 4, 3, 2, 1}));
  cds.SetIndexFieldNames("DATA;ID");
  // Record 4 has no date and leads, 2 follows with 2023, 1 and 5 share a day and are split by ID,
  // and 3 closes with February.
  EXPECT_EQ(Ids(cds), QList<int>({4, 2, 1, 5, 3}));
  // The third argument names the descending fields. Descending also turns the nulls round: record
  // 3, without a value, comes last in the order checked below.
  cds.AddIndex("idxValorDesc", "VALOR", "VALOR");
  cds.AddIndex("idxNomeCi", "NOME;ID", ixCaseInsensitive);
  cds.SetIndexName("idxValorDesc");
  // A named index and a list of fields exclude each other, so choosing one clears the other.
  EXPECT_EQ(cds.IndexFieldNames(), "");
  EXPECT_EQ(Ids(cds), QList<int>({5, 1, 4, 2, 3}));
  cds.SetIndexName("idxNomeCi");
  // Without case, records 2 and 4 tie on the name and the second field, ID, decides between them.
  EXPECT_EQ(Ids(cds), QList<int>({5, 2, 4, 3, 1}));
  // A posted record moves to its place in the order and stays current.
  cds.SetIndexFieldNames("ID");
  cds.Locate("ID", 1);
  cds.Edit();
  cds.FieldByName("ID")->SetAsInteger(9);
  // Changing the ID from 1 to 9 moves the record from first to fifth place while it is being
  // posted, and the cursor goes along with it.
  cds.Post();
  EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), 9);
  EXPECT_EQ(cds.RecNo(), 5);
  EXPECT_THROW(cds.SetIndexName("nope"), EDatabaseError);
  EXPECT_THROW(cds.SetIndexFieldNames("NOPE"), EDatabaseError);
  // Names come in the order the indexes were added, and the refused calls above left nothing
  // behind.
  EXPECT_EQ(cds.IndexNames(), QStringList({"idxValorDesc", "idxNomeCi"}));
}

TEST(ClientDataSet, FilterExpressions) {
  TClientDataSet cds;
  FillFive(cds);
  // The expressions cover the grammar row by row. Comparison minds case, a star at the end of a
  // text means a prefix, dates are written day first, a doubled quote stands for one quote, and
  // brackets may surround a field name.
  struct Case {
    QString filter;
    QList<int> ids;
  } cases[] = {
      {"NOME = 'Bruno'", {4}},
      {"NOME <> 'Bruno'", {1, 2, 3}},  // NULL never compares
      {"ID > 2 AND ID <= 4", {3, 4}},
      {"ID = 1 OR ID = 5", {1, 5}},
      {"VALOR IS NULL", {3}},
      {"NOME IS NOT NULL AND NOT (ID < 3)", {3, 4}},
      {"UPPER(NOME) = 'BRUNO'", {2, 4}},
      {"NOME = 'C*'", {3}},
      {"NOME LIKE '%run%'", {2, 4}},
      {"ID IN (1, 3, 7)", {1, 3}},
      {"DATA = '10/01/2024'", {1, 5}},
      {"VALOR >= 7.0", {1, 4, 5}},
      {"[NOME] = 'bruno'", {2}},
      {"NOME = 'it''s'", {}},
  };
  // The filter is switched on before it has a text, so each SetFilter in the loop takes effect at
  // once.
  cds.SetFiltered(true);
  for (const Case& c : cases) {
    cds.SetFilter(c.filter);
    EXPECT_EQ(Ids(cds), c.ids) << c.filter.toStdString();
    // RecordCount counts the records that pass the filter, not the ones stored.
    EXPECT_EQ(cds.RecordCount(), c.ids.size()) << c.filter.toStdString();
  }
  // Records posted while filtered are filtered too.
  cds.SetFilter("VALOR > 50");
  cds.Append();
  cds.FieldByName("ID")->SetAsInteger(6);
  cds.FieldByName("VALOR")->SetAsFloat(1);
  cds.Post();
  // The new record has value 1 and fails "VALOR > 50", so it leaves the view when posted. It is
  // not lost: with the filter off there are 6 records.
  EXPECT_EQ(Ids(cds), QList<int>({5}));
  cds.SetFiltered(false);
  EXPECT_EQ(cds.RecordCount(), 6);
  EXPECT_NO_THROW(cds.SetFilter("ID = = 3"));  // not filtered: stored only
  // The text is parsed when the filter is switched on. A syntax error raises there and leaves
  // Filtered false, so the view does not end up half filtered.
  EXPECT_THROW(cds.SetFiltered(true), EDatabaseError);
  EXPECT_FALSE(cds.Filtered());
  // The event filter.
  cds.SetFilter("");
  // The handler sees each record through ds as if it were current. The text filter has to be
  // emptied first, or its bad expression would raise again.
  cds.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("ID")->AsInteger() % 2 == 0; };
  cds.SetFiltered(true);
  EXPECT_EQ(Ids(cds), QList<int>({2, 4, 6}));
}

TEST(ClientDataSet, CalculatedFields) {
  TClientDataSet cds;
  // Created before the data fields are defined, yet it ends up after them, at index 2.
  cds.CreateCalcField("DOBRO", ftFloat);
  cds.FieldDefs().Add("ID", ftInteger);
  cds.FieldDefs().Add("VALOR", ftFloat);
  int calls = 0;
  // The handler runs in a state of its own, dsCalcFields, in which the calculated field accepts a
  // value although the dataset may be browsing.
  cds.OnCalcFields = [&](TDataSet& ds) {
    ++calls;
    EXPECT_EQ(ds.State(), dsCalcFields);
    ds.FieldByName("DOBRO")->SetAsFloat(ds.FieldByName("VALOR")->AsFloat() * 2);
  };
  cds.CreateDataSet();
  ASSERT_EQ(cds.FieldCount(), 3);
  EXPECT_EQ(cds.Fields()[2]->FieldName(), "DOBRO");
  EXPECT_EQ(cds.Fields()[2]->FieldKind(), fkCalculated);
  cds.Append();
  cds.FieldByName("ID")->SetAsInteger(1);
  cds.FieldByName("VALOR")->SetAsFloat(4.5);
  EXPECT_DOUBLE_EQ(cds.FieldByName("DOBRO")->AsFloat(), 9.0);  // recalculated while editing
  cds.Post();
  cds.Append();
  cds.FieldByName("ID")->SetAsInteger(2);
  cds.FieldByName("VALOR")->SetAsFloat(1);
  cds.Post();
  // The order works on the calculated value: record 2 has 2.0 and record 1 has 9.0, so record 2
  // comes first although it was added later.
  cds.SetIndexFieldNames("DOBRO");
  cds.First();
  EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), 2);
  EXPECT_DOUBLE_EQ(cds.FieldByName("DOBRO")->AsFloat(), 2.0);
  EXPECT_GT(calls, 0);
  // The change log and the packet hold data fields only.
  EXPECT_EQ(cds.Data().FieldDefs.Count(), 2);
}

// A persistent data field made internally calculated while the dataset is closed: the column of
// its name in the data is no longer read, every record shows what the calculation gives it (the
// current one and the others a grid or a lookup reads), and the packet keeps the data fields only.
// The kind of a field of an open dataset does not change.
TEST(ClientDataSet, DataFieldMadeCalculatedShowsTheCalculatedValueOfEachRecord) {
  // The source holds "N" in all three rows. A later "S" can therefore come from the calculation
  // alone and not from the stored column.
  TClientDataSet origem;
  origem.FieldDefs().Add("ID", ftInteger);
  origem.FieldDefs().Add("MARCA", ftString, 1);
  origem.CreateDataSet();
  for (int id : {1, 2, 3}) {
    origem.Append();
    origem.FieldByName("ID")->SetAsInteger(id);
    origem.FieldByName("MARCA")->SetAsString("N");  // a placeholder the calculation replaces
    origem.Post();
  }
  origem.MergeChangeLog();

  TClientDataSet cds;
  cds.CreateField("ID", ftInteger);
  // The field is created before there is data, so its kind can still be set. SetData then binds to
  // this same object instead of making a new one, and the pointer stays good, as the comparison
  // further down confirms.
  TField* marca = cds.CreateField("MARCA", ftString, 1);
  EXPECT_EQ(marca->FieldKind(), fkData);
  marca->SetFieldKind(fkInternalCalc);
  EXPECT_EQ(marca->FieldKind(), fkInternalCalc);
  // Just ID 2 gets "S", so a value carried over from the wrong record would be noticed.
  cds.OnCalcFields = [](TDataSet& ds) {
    ds.FieldByName("MARCA")->SetAsString(ds.FieldByName("ID")->AsInteger() == 2 ? "S" : "N");
  };
  cds.SetData(origem.Data());
  ASSERT_EQ(cds.RecordCount(), 3);
  ASSERT_TRUE(cds.Locate("ID", 2));
  EXPECT_EQ(cds.FieldByName("MARCA"), marca);
  EXPECT_EQ(marca->AsString(), "S");
  // The cursor is on record 2 while record 1 is looked up, so the calculation has to run for the
  // record being read and not for the current one.
  EXPECT_EQ(cds.Lookup("ID", {1}, "MARCA").toString(), "N");  // another record, read in place
  EXPECT_EQ(cds.Lookup("ID", {2}, "MARCA").toString(), "S");
  cds.Next();
  EXPECT_EQ(marca->AsString(), "N");
  EXPECT_EQ(cds.Data().FieldDefs.Count(), 2);  // the data as it came

  // With the dataset open the change raises and the kind stays as it was. It has to be closed
  // first, as below.
  EXPECT_THROW(marca->SetFieldKind(fkData), EDatabaseError);
  EXPECT_EQ(marca->FieldKind(), fkInternalCalc);
  cds.Close();
  marca->SetFieldKind(fkData);  // closed: back to the column
  cds.SetData(origem.Data());
  ASSERT_TRUE(cds.Locate("ID", 2));
  // Record 2 showed "S" while the field was calculated. As a data field it shows the stored "N"
  // again.
  EXPECT_EQ(marca->AsString(), "N");
}

// A field carries a component name of its own, apart from the column it shows.
TEST(ClientDataSet, FieldComponentNameIsApartFromTheFieldName) {
  TClientDataSet cds;
  TField* f = cds.CreateCalcField("TOTAL", ftFloat);
  EXPECT_TRUE(f->Name().isEmpty());
  f->SetName("cdsPedidoTOTAL");
  // The component name is a label of the field object. Setting it changes neither FieldName nor
  // the lookup by name.
  EXPECT_EQ(f->Name(), "cdsPedidoTOTAL");
  EXPECT_EQ(f->FieldName(), "TOTAL");
  EXPECT_EQ(cds.FindField("TOTAL"), f);
  EXPECT_EQ(cds.FindField("cdsPedidoTOTAL"), nullptr);  // fields are found by their field name
}

TEST(ClientDataSet, ChangeLogCancelMergeRevert) {
  TClientDataSet cds;
  FillFive(cds);
  EXPECT_EQ(cds.ChangeCount(), 0);
  cds.Locate("ID", 2);
  cds.Edit();
  cds.FieldByName("NOME")->SetAsString("mudou");
  cds.Post();
  EXPECT_EQ(cds.UpdateStatus(), usModified);
  // OldValue is what was read before the first change. NewValue exists just for a field that was
  // changed, which lets a caller tell which columns to update.
  EXPECT_EQ(cds.FieldByName("NOME")->OldValue().toString(), "bruno");
  EXPECT_EQ(cds.FieldByName("NOME")->NewValue().toString(), "mudou");
  EXPECT_FALSE(cds.FieldByName("ID")->NewValue().isValid());  // unchanged: no new value
  cds.Locate("ID", 3);
  cds.Delete();
  AddRow(cds, 7, "novo", 1.0);
  EXPECT_EQ(cds.UpdateStatus(), usInserted);
  // One record modified, one deleted and one inserted: each counts once.
  EXPECT_EQ(cds.ChangeCount(), 3);

  // The delta: in the order of the changes, deleted rows with the values they had.
  TDataPacket delta = cds.Delta();
  ASSERT_EQ(delta.RecordCount(), 3);
  EXPECT_EQ(delta.Rows[0].Status, usModified);
  // Index 1 is NOME, the second field defined by MakeRegister. A modified row carries the old
  // values beside the new ones, and a deleted row keeps what it had in Values.
  EXPECT_EQ(delta.Rows[0].OldValues[1].toString(), "bruno");
  EXPECT_EQ(delta.Rows[1].Status, usDeleted);
  EXPECT_EQ(delta.Rows[1].Values[1].toString(), "Carla");
  EXPECT_EQ(delta.Rows[2].Status, usInserted);

  cds.Locate("ID", 2);
  // Reverts the current record alone; the deletion of 3 and the insertion of 7 stay pending, hence
  // 2 below.
  cds.RevertRecord();
  EXPECT_EQ(cds.FieldByName("NOME")->AsString(), "bruno");
  EXPECT_EQ(cds.ChangeCount(), 2);
  cds.CancelUpdates();
  EXPECT_EQ(cds.ChangeCount(), 0);
  // CancelUpdates brings deleted record 3 back to its old place and removes inserted record 7.
  EXPECT_EQ(Ids(cds), QList<int>({1, 2, 3, 4, 5}));

  // Modified then deleted: the delta carries the values first read.
  cds.Locate("ID", 4);
  cds.Edit();
  cds.FieldByName("NOME")->SetAsString("x");
  cds.Post();
  cds.Delete();
  delta = cds.Delta();
  ASSERT_EQ(delta.RecordCount(), 1);
  // The edit and the deletion melt into one entry, a deletion with the name "Bruno". The "x" in
  // between was never outside this dataset, so it does not appear.
  EXPECT_EQ(delta.Rows[0].Status, usDeleted);
  EXPECT_EQ(delta.Rows[0].Values[1].toString(), "Bruno");
  // Merging accepts the pending changes as the new base, so the deletion of 4 can no longer be
  // cancelled.
  cds.MergeChangeLog();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(Ids(cds), QList<int>({1, 2, 3, 5}));

  // Inserted then deleted leaves nothing; without logging nothing is logged.
  AddRow(cds, 8, "y", 1.0);
  cds.Delete();
  EXPECT_EQ(cds.ChangeCount(), 0);
  // With logging off the changes go straight into the data. They cannot be cancelled afterwards
  // and Delta does not show them.
  cds.SetLogChanges(false);
  AddRow(cds, 9, "z", 1.0);
  cds.Delete();
  cds.First();
  cds.Edit();
  cds.FieldByName("NOME")->SetAsString("w");
  cds.Post();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(Ids(cds), QList<int>({1, 2, 3, 5}));
}

TEST(ClientDataSet, DataCopiesBetweenDatasets) {
  TClientDataSet a;
  FillFive(a);
  a.Locate("ID", 1);
  a.Edit();
  a.FieldByName("VALOR")->SetAsFloat(11.75);
  a.Post();
  // The flags are set on the field object after opening, not in the definitions. Data() must still
  // pass them on, which is why the comparison below patches a copy of a's definitions first.
  a.Fields()[0]->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);

  TClientDataSet b;
  b.SetData(a.Data());
  EXPECT_TRUE(b.Active());
  EXPECT_EQ(b.FieldDefs(), [&] {
    TFieldDefs d = a.FieldDefs();
    d[0].ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
    return d;
  }());
  EXPECT_EQ(Ids(b), QList<int>({1, 2, 3, 4, 5}));
  EXPECT_EQ(b.ChangeCount(), 1);  // the change log travels with the data
  b.Locate("ID", 1);
  EXPECT_DOUBLE_EQ(b.FieldByName("VALOR")->AsFloat(), 11.75);
  // The pending change keeps both sides across the copy: 11.75 now and 10.5 before.
  EXPECT_DOUBLE_EQ(b.FieldByName("VALOR")->OldValue().toDouble(), 10.5);
  EXPECT_EQ(b.FieldByName("ID")->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
  // The copy is independent.
  b.Edit();
  b.FieldByName("NOME")->SetAsString("so no b");
  b.Post();
  a.Locate("ID", 1);
  // The name changed in b does not reach a, so the packet is not shared storage that one side
  // could alter for the other.
  EXPECT_EQ(a.FieldByName("NOME")->AsString(), QString::fromUtf8("Álvaro"));
  // An empty packet closes; a closed dataset gives an empty packet.
  b.SetData(TDataPacket());
  // Assigning an empty packet is a way of closing. Opening afterwards raises, because there is
  // nothing to take records from.
  EXPECT_FALSE(b.Active());
  EXPECT_TRUE(b.Data().IsEmpty());
  EXPECT_THROW(b.Open(), EDatabaseError);  // no provider and no packet
}

TEST(ClientDataSet, AggregatesAsNamedMarkers) {
  TClientDataSet cds;
  // Add returns the new marker for its name to be set, and a second form takes the name directly.
  // A new marker starts inactive and invisible.
  TAggregate& t = cds.Aggregates().Add();
  t.AggregateName = "GER_EMPRESA";
  cds.Aggregates().Add("EMPRESA;REVENDA");
  ASSERT_EQ(cds.Aggregates().Count(), 2);
  EXPECT_EQ(cds.Aggregates()[0].AggregateName, "GER_EMPRESA");
  EXPECT_FALSE(cds.Aggregates()[0].Active);
  EXPECT_FALSE(cds.Aggregates()[0].Visible);
  EXPECT_EQ(cds.Aggregates().Items(1).AggregateName, "EMPRESA;REVENDA");
  EXPECT_NE(cds.Aggregates().Find("ger_empresa"), nullptr);
  FillFive(cds);  // markers stay across opening
  EXPECT_EQ(cds.Aggregates().Count(), 2);
}

TEST(ClientDataSet, FieldTextAndConversions) {
  TClientDataSet cds;
  FillFive(cds);
  cds.Locate("ID", 1);
  TField* valor = cds.FieldByName("VALOR");
  TField* data = cds.FieldByName("DATA");
  // The decimal comma comes from the process format settings and not from the field. A display
  // format affects DisplayText alone and uses the same separators.
  EXPECT_EQ(valor->AsString(), "10,5");  // the process format set: decimal ","
  valor->SetDisplayFormat("#,##0.00");
  cds.Edit();
  valor->SetAsFloat(1234.5);
  EXPECT_EQ(valor->DisplayText(), "1.234,50");
  valor->SetAsString("12,35");
  EXPECT_DOUBLE_EQ(valor->AsFloat(), 12.35);
  EXPECT_THROW(valor->SetAsString("doze"), EConvertError);
  EXPECT_EQ(data->AsString(), "10/01/2024");
  // The added 0.5 is noon. The field drops it and keeps 5 March.
  data->SetAsDateTime(EncodeDate(2024, 3, 5) + 0.5);  // a date field keeps the day
  EXPECT_EQ(data->Value().toDate(), QDate(2024, 3, 5));
  data->SetAsString("31/12/2025");
  EXPECT_EQ(data->Value().toDate(), QDate(2025, 12, 31));
  TField* id = cds.FieldByName("ID");
  // Blanks around a number are accepted, while a stray letter as in "4x" raises instead of being
  // cut off.
  id->SetAsString(" 42 ");
  EXPECT_EQ(id->AsInteger(), 42);
  EXPECT_EQ(id->AsString(), "42");
  EXPECT_THROW(id->SetAsString("4x"), EConvertError);
  cds.FieldByName("NOME")->Clear();
  EXPECT_TRUE(cds.FieldByName("NOME")->IsNull());
  // A null reads as an empty text or as 0, so IsNull is what tells a missing value from a real
  // zero.
  EXPECT_EQ(cds.FieldByName("NOME")->AsString(), "");
  EXPECT_EQ(cds.FieldByName("NOME")->AsInteger(), 0);
  cds.Post();
  EXPECT_EQ(id->DisplayLabel(), "ID");
  EXPECT_EQ(id->Index(), 0);
  EXPECT_EQ(id->DataSet(), &cds);
}

// Text read as a number takes the session's format only, as StrToFloat does: with pt-BR "1.234"
// is no number ("." is the thousands separator, which is not accepted), "1234,5" is 1234.5. Both
// ways in: a text field read with AsFloat, and text written into a numeric field.
TEST(ClientDataSet, TextToNumberTakesTheSessionsFormatOnly) {
  struct TCaso {
    const char* texto;
    bool valido;
    double valor;
  };
  // Accepted are blanks at the ends, a sign, an exponent and a comma with digits on one side
  // alone. Refused are thousands points, a second comma, an unfinished exponent, digits of other
  // scripts and the word "inf".
  const TCaso ptBr[] = {
      {"1234,5", true, 1234.5}, {" -0,25 ", true, -0.25}, {"+7", true, 7},     {"1,5e3", true, 1500},
      {",5", true, 0.5},        {"12,", true, 12},        {"1.234", false, 0}, {"1.234,56", false, 0},
      {"12.35", false, 0},      {"1,2,3", false, 0},      {"-", false, 0},     {"abc", false, 0},
      {"1e", false, 0},         {"12 5", false, 0},       {"١٢", false, 0},    {"inf", false, 0},
  };
  // The same rules with the separators swapped: now "12.35" is a number and "12,35" is not, so the
  // comma is not built in.
  const TCaso ponto[] = {{"12.35", true, 12.35}, {"1234.5", true, 1234.5}, {"12,35", false, 0}, {"1,234.5", false, 0}};
  auto confere = [](const TCaso* casos, size_t n, const char* formato) {
    TClientDataSet cds;
    cds.FieldDefs().Add("TEXTO", ftString, 20);
    cds.FieldDefs().Add("VALOR", ftFloat);
    cds.CreateDataSet();
    cds.Append();
    TField* texto = cds.FieldByName("TEXTO");
    TField* valor = cds.FieldByName("VALOR");
    for (size_t i = 0; i < n; ++i) {
      const TCaso& c = casos[i];
      texto->SetAsString(QString::fromUtf8(c.texto));
      if (c.valido) {
        EXPECT_DOUBLE_EQ(texto->AsFloat(), c.valor) << formato << " '" << c.texto << "'";
        valor->SetAsString(QString::fromUtf8(c.texto));
        EXPECT_DOUBLE_EQ(valor->AsFloat(), c.valor) << formato << " '" << c.texto << "'";
      } else {
        EXPECT_THROW(texto->AsFloat(), EConvertError) << formato << " '" << c.texto << "'";
        // Puts a known 3 in the field before the refused text, so that a value left half converted
        // would show.
        valor->SetAsFloat(3);
        EXPECT_THROW(valor->SetAsString(QString::fromUtf8(c.texto)), EConvertError)
            << formato << " '" << c.texto << "'";
        EXPECT_DOUBLE_EQ(valor->AsFloat(), 3) << "a refused text leaves the value as it was";
      }
    }
    // The record serves as scratch space and is dropped without being posted.
    cds.Cancel();
  };
  // The first table holds just for a decimal comma, so the test stops here if the process was set
  // up otherwise.
  ASSERT_EQ(FormatSettings().DecimalSeparator, QChar(','));
  confere(ptBr, std::size(ptBr), "pt-BR");
  // The settings are shared by the whole process. They are saved here and put back after the
  // second table, or later tests would read and write numbers with the wrong separator.
  const TFormatSettings antes = FormatSettings();
  FormatSettings().DecimalSeparator = '.';
  FormatSettings().ThousandSeparator = ',';
  confere(ponto, std::size(ponto), "'.' session");
  FormatSettings() = antes;
}

TEST(ClientDataSetFiles, SaveAndLoadKeepTypesWidthsNullsAndText) {
  QTemporaryDir dir;
  const QString file = dir.filePath("pacote.xml");
  TClientDataSet src;
  TFieldDefs& d = src.FieldDefs();
  d.Add("CODIGO", ftInteger, 0, true);
  d.Add("NOME", ftString, 40);
  d.Add("NOMEW", ftWideString, 12);
  d.Add("FLAG", ftFixedChar, 1);
  d.Add("PEQ", ftSmallint);
  d.Add("GRANDE", ftLargeint);
  d.Add("PRECO", ftBCD, 2).Precision = 15;
  d.Add("TAXA", ftFMTBcd, 4).Precision = 18;
  d.Add("REAL", ftFloat);
  d.Add("MOEDA", ftCurrency);
  d.Add("ATIVO", ftBoolean);
  d.Add("DIA", ftDate);
  d.Add("HORA", ftTime);
  d.Add("MOMENTO", ftDateTime);
  d.Add("CARIMBO", ftTimeStamp);
  d.Add("OBS", ftMemo);
  d.Add("FOTO", ftBlob);
  src.CreateDataSet();
  const QString accented = QString::fromUtf8("Ação & <São> \"Paulo\" 'ç' — fim");
  src.Append();
  src.FieldByName("CODIGO")->SetAsInteger(1);
  src.FieldByName("NOME")->SetAsString(accented);
  src.FieldByName("NOMEW")->SetAsString(QString::fromUtf8("Über"));
  src.FieldByName("FLAG")->SetAsString("S");
  src.FieldByName("PEQ")->SetAsInteger(-7);
  // This is 2 to the 53rd plus 1, the first whole number a double cannot hold. It comes back
  // intact just if the value does not pass through a double.
  src.FieldByName("GRANDE")->SetAsLargeInt(9007199254740993LL);
  src.FieldByName("PRECO")->SetAsFloat(12.35);
  src.FieldByName("TAXA")->SetAsFloat(0.1234);
  // The sum is not exactly 0.3 and needs 17 digits to survive, so rounding in the text would be
  // noticed.
  src.FieldByName("REAL")->SetAsFloat(0.1 + 0.2);
  src.FieldByName("MOEDA")->SetAsFloat(-1.5);
  src.FieldByName("ATIVO")->SetAsBoolean(true);
  src.FieldByName("DIA")->SetValue(QDate(2024, 2, 29));
  src.FieldByName("HORA")->SetValue(QTime(23, 59, 58, 7));
  src.FieldByName("MOMENTO")->SetValue(QDateTime(QDate(1999, 12, 31), QTime(8, 0, 1, 250)));
  src.FieldByName("CARIMBO")->SetValue(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 600)));
  src.FieldByName("OBS")->SetAsString(QString::fromUtf8("linha 1\nlinha 2\tç"));
  // The length is given because the first byte is zero and would end the text otherwise.
  src.FieldByName("FOTO")->SetAsBytes(QByteArray("\x00\x01\xff", 3));
  src.Post();
  src.Append();  // every other column NULL
  src.FieldByName("CODIGO")->SetAsInteger(2);
  src.Post();
  // Both rows become the base, and the edit that follows is then a single pending change. The file
  // must carry it as two rows of code 2: the original with RowState 1 and the changed values with
  // RowState 8.
  src.MergeChangeLog();
  src.Locate("CODIGO", 2);
  src.Edit();
  src.FieldByName("NOME")->SetAsString("alterado");
  src.Post();
  src.SaveToFile(file);

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray xml = f.readAll();
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>"));
  // Fragments of the format that readers depend on. A wide text of 12 characters declares a width
  // of 24, numbers use a point whatever the session's format, and milliseconds follow the seconds
  // without a separator, as in 01250.
  for (const char* part :
       {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>",
        "<FIELD attrname=\"CODIGO\" fieldtype=\"i4\" required=\"true\"/>",
        "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"40\"/>",
        "<FIELD attrname=\"NOMEW\" fieldtype=\"string.uni\" WIDTH=\"24\"/>",
        "<FIELD attrname=\"PRECO\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>",
        "<FIELD attrname=\"OBS\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>",
        "<FIELD attrname=\"FOTO\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>", "</FIELDS><PARAMS/></METADATA><ROWDATA>",
        "PRECO=\"12.35\"", "DIA=\"20240229\"", "MOMENTO=\"19991231T08:00:01250\"", "ATIVO=\"TRUE\"",
        "<ROW RowState=\"1\" CODIGO=\"2\"/><ROW RowState=\"8\" CODIGO=\"2\" NOME=\"alterado\"/>"})
    EXPECT_TRUE(xml.contains(part)) << part;
  // Escaped where XML needs it, accented letters as UTF-8.
  EXPECT_TRUE(xml.contains(QString::fromUtf8("NOME=\"Ação &amp; &lt;São&gt; &quot;Paulo&quot; 'ç' — fim\"").toUtf8()));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"pacote.xml"}));  // no temporary left behind
  // Deterministic: the same data writes the same bytes.
  EXPECT_EQ(src.SaveToStream(), xml);

  TClientDataSet dst;
  dst.LoadFromFile(file);
  EXPECT_EQ(dst.FieldDefs(), src.FieldDefs());
  EXPECT_EQ(dst.RecordCount(), 2);
  // The pending edit is still pending after loading, and the two rows written for it count as one
  // record.
  EXPECT_EQ(dst.ChangeCount(), 1);
  dst.Locate("CODIGO", 1);
  src.Locate("CODIGO", 1);
  for (int i = 0; i < src.FieldCount(); ++i)
    EXPECT_EQ(dst.Fields()[i]->Value(), src.Fields()[i]->Value()) << src.Fields()[i]->FieldName().toStdString();
  EXPECT_EQ(dst.FieldByName("NOME")->AsString(), accented);
  EXPECT_EQ(dst.FieldByName("PRECO")->AsFloat(), 12.35);
  dst.Locate("CODIGO", 2);
  // Starts at 1 to skip CODIGO. The columns that are null in row 2 must come back null and not as
  // 0 or as an empty text.
  for (int i = 1; i < dst.FieldCount(); ++i) {
    if (dst.Fields()[i]->FieldName() != "NOME") {
      EXPECT_TRUE(dst.Fields()[i]->IsNull()) << i;
    }
  }
  EXPECT_EQ(dst.FieldByName("NOME")->AsString(), "alterado");
  // The old name was null, so there is no valid old value although the record counts as modified.
  EXPECT_FALSE(dst.FieldByName("NOME")->OldValue().isValid());
  EXPECT_EQ(dst.UpdateStatus(), usModified);
}

// The packet's text of each kind of value: escapes and UTF-8 of texts, the shortest digits of
// numbers without exponent, dates, times and bytes, and values of another type in a field.
TEST(ClientDataSetFiles, ValuesOfEveryKindWriteTheirPacketText) {
  struct TCase {
    TFieldType Type;
    QVariant Value;
    const char* Row;
  };
  // Characters that XML forbids are written as _xHHHH_. A text that already looks like such an
  // escape gets its first underscore escaped as _x005F_, so that reading stays unambiguous; the
  // incomplete "_x00" needs nothing. Numbers are written in full, without exponent, and bytes as
  // Base64.
  const TCase cases[] = {
      {ftString, QVariant(QString::fromUtf8("a&b<c>\"d'\te\nf\rg")), "<ROW V=\"a&amp;b&lt;c&gt;&quot;d'&#9;e&#10;f&#13;g\"/>"},  // escapes
      {ftString, QVariant(QString::fromUtf8("ação — \xF0\x9F\x98\x80 fim")), "<ROW V=\"a\xC3""\xA7""\xC3""\xA3""o \xE2""\x80""\x94"" \xF0""\x9F""\x98""\x80"" fim\"/>"},  // utf8
      {ftString, QVariant(QString(QChar(0xD800)) + QStringLiteral("x")), "<ROW V=\"_xD800_x\"/>"},  // lone surrogate
      {ftString, QVariant(QStringLiteral("_x0041_ e _x00")), "<ROW V=\"_x005F_x0041_ e _x00\"/>"},  // escape-like text
      {ftString, QVariant(QString(QChar(1)) + QStringLiteral("z") + QChar(0xFFFE)), "<ROW V=\"_x0001_z_xFFFE_\"/>"},  // forbidden
      {ftWideString, QVariant(QStringLiteral("R$ 1.234,56")), "<ROW V=\"R$ 1.234,56\"/>"},  // wide
      {ftFloat, QVariant(0.1 + 0.2), "<ROW V=\"0.30000000000000004\"/>"},  // 0.1+0.2
      {ftFloat, QVariant(-0.0), "<ROW V=\"0\"/>"},  // -0
      {ftFloat, QVariant(1e22), "<ROW V=\"10000000000000000000000\"/>"},  // 1e22
      {ftFloat, QVariant(1e-7), "<ROW V=\"0.0000001\"/>"},  // 1e-7
      {ftFloat, QVariant(-123456.789), "<ROW V=\"-123456.789\"/>"},  // neg
      {ftFloat, QVariant(5e-324), "<ROW V=\"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000005\"/>"},  // denormal
      {ftFloat, QVariant(1.7976931348623157e308), "<ROW V=\"179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000\"/>"},  // max
      {ftFloat, QVariant(std::nan("")), "<ROW V=\"nan\"/>"},  // nan
      {ftFloat, QVariant(-HUGE_VAL), "<ROW V=\"-inf\"/>"},  // -inf
      {ftCurrency, QVariant(12), "<ROW V=\"12\"/>"},  // int in money
      {ftBCD, QVariant(QStringLiteral("3,25")), "<ROW V=\"3.25\"/>"},  // text in bcd
      {ftInteger, QVariant(-42), "<ROW V=\"-42\"/>"},  // int
      {ftInteger, QVariant(2.5), "<ROW V=\"2\"/>"},  // 2.5 in int
      {ftLargeint, QVariant(static_cast<qlonglong>(9007199254740993LL)), "<ROW V=\"9007199254740993\"/>"},  // large
      {ftSmallint, QVariant(QStringLiteral(" 17 ")), "<ROW V=\"17\"/>"},  // text in smallint
      {ftBoolean, QVariant(true), "<ROW V=\"TRUE\"/>"},  // true
      {ftBoolean, QVariant(QStringLiteral("N")), "<ROW V=\"FALSE\"/>"},  // N
      {ftDate, QVariant(QDate(2024, 2, 29)), "<ROW V=\"20240229\"/>"},  // date
      {ftDate, QVariant(QDate(999, 1, 2)), "<ROW V=\"09990102\"/>"},  // year 999
      {ftDate, QVariant(QDate()), "<ROW V=\"\"/>"},  // invalid date
      {ftDate, QVariant(QDateTime(QDate(2021, 7, 1), QTime(13, 5))), "<ROW V=\"20210701\"/>"},  // datetime in date
      {ftTime, QVariant(QTime(7, 8, 9, 10)), "<ROW V=\"07:08:09010\"/>"},  // time
      {ftDateTime, QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 7))), "<ROW V=\"19991231T23:59:58007\"/>"},  // datetime
      {ftBlob, QVariant(QByteArray("\x00\x01\xff<", 4)), "<ROW V=\"AAH/PA==\"/>"},  // blob
  };
  for (const TCase& c : cases) {
    // The packet is put together by hand, so the value reaches the writer in the type given in the
    // table, without a dataset field converting it first.
    TDataPacket p;
    TFieldDef d;
    d.Name = "V";
    d.DataType = c.Type;
    d.Size = 10;
    p.FieldDefs.Add(d);
    TDataPacket::TRow r;
    r.Values << c.Value;
    p.Rows.push_back(r);
    const QByteArray xml = p.ToXml();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">"));
    EXPECT_TRUE(xml.endsWith("</ROWDATA></DATAPACKET>\n"));
    // The 9 is the length of "<ROWDATA>", so the slice begins right after the tag and ends before
    // the closing one.
    const qsizetype a = xml.indexOf("<ROWDATA>") + 9;
    EXPECT_EQ(xml.mid(a, xml.indexOf("</ROWDATA>") - a), QByteArray(c.Row)) << c.Row;
  }
}

TEST(ClientDataSetFiles, BadFilesRaiseAndLeaveTheDatasetAlone) {
  QTemporaryDir dir;
  TClientDataSet cds;
  FillFive(cds);
  // A file that cannot be opened raises EInOutError, while content that cannot be understood
  // raises EDatabaseError, so a caller can tell the two apart.
  EXPECT_THROW(cds.LoadFromFile(dir.filePath("nao-existe.xml")), EInOutError);
  EXPECT_EQ(cds.RecordCount(), 5);
  // In order: no XML at all, another root element, a packet without metadata, a text in an integer
  // column, and an unknown column type.
  for (const char* text : {"not xml", "<OTHER/>", "<DATAPACKET Version=\"2.0\"></DATAPACKET>",
                           "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                           "<ROWDATA><ROW A=\"x\"/></ROWDATA></DATAPACKET>",
                           "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"weird\"/></FIELDS>"
                           "</METADATA></DATAPACKET>"}) {
    EXPECT_THROW(cds.LoadFromStream(QByteArray(text)), EDatabaseError) << text;
    // The five rows are still there after each refusal, so the current data may be replaced just
    // once the new packet has been read in full.
    EXPECT_EQ(cds.RecordCount(), 5) << text;
  }
  EXPECT_THROW(cds.SaveToFile(dir.filePath("no/such/folder/x.xml")), EInOutError);
  // Field names that XML cannot take as attribute names survive too.
  TClientDataSet odd;
  // XML allows neither "$" in an attribute name nor a digit at its start. The names must come back
  // exactly as defined.
  odd.FieldDefs().Add("VALOR$TOTAL", ftInteger);
  odd.FieldDefs().Add("1A", ftString, 5);
  odd.CreateDataSet();
  odd.Append();
  odd.Fields()[0]->SetAsInteger(3);
  odd.Fields()[1]->SetAsString("x");
  odd.Post();
  TClientDataSet back;
  back.LoadFromStream(odd.SaveToStream());
  EXPECT_EQ(back.FieldDefs(), odd.FieldDefs());
  EXPECT_EQ(back.Fields()[0]->AsInteger(), 3);
  EXPECT_EQ(back.Fields()[1]->AsString(), "x");
}

TEST(ClientDataSet, PostsKeepTheActiveOrderAsAFullSortWould) {
  // Posts placed one at a time must give the order a rebuild gives, for appends, inserts and
  // edits that move a record, ascending and descending.
  TClientDataSet cds;
  MakeRegister(cds);
  // The last argument turns VALOR alone to descending. Equal values are still ordered by rising
  // ID, which makes the expected order unique.
  cds.AddIndex("idxValorDesc", "VALOR;ID", 0, "VALOR");
  cds.SetIndexName("idxValorDesc");
  // The values repeat 5 and 1, so some posts have to be placed beside an equal value.
  const double valores[] = {5, 1, 9, 5, 3, 7, 1, 8, 2, 6};
  for (int i = 0; i < 10; ++i) {
    AddRow(cds, i + 1, QString("N%1").arg(i), valores[i]);
    EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), i + 1) << "the posted record stays current";
  }
  cds.Locate("ID", 3);
  cds.Edit();
  cds.FieldByName("VALOR")->SetAsFloat(0.5);
  cds.Post();
  // Record 3 falls from 9, the highest value, to 0.5, the lowest, and so moves from the first
  // place to the tenth.
  EXPECT_EQ(cds.RecNo(), 10);
  cds.First();
  // The insert starts at the first record, but the value decides its place: 4 belongs between the
  // last 5 and the 3.
  cds.Insert();
  cds.FieldByName("ID")->SetAsInteger(11);
  cds.FieldByName("VALOR")->SetAsFloat(4);
  cds.Post();
  const QList<int> placed = Ids(cds);
  // Leaving the index and choosing it again forces a new sort. Choosing the name that is already
  // active might do nothing.
  cds.SetIndexName("");
  cds.SetIndexName("idxValorDesc");  // a full sort
  EXPECT_EQ(placed, Ids(cds));
  // By value this is 8, 7, 6, 5, 5, 4, 3, 2, 1, 1, 0.5. The ties 1 and 4, and 2 and 7, stand by
  // rising ID.
  EXPECT_EQ(placed, QList<int>({8, 6, 10, 1, 4, 11, 5, 9, 2, 7, 3}));
}

// Deletes taken out of the view one at a time must leave the order a rebuild gives and the cursor
// on the record after the deleted one (the last when it was the last): in storage order, under
// an index, under a filter, for merged, inserted and edited records, with and without the log.
TEST(ClientDataSet, DeletesKeepTheOrderAndTheRecNoAFullRebuildGives) {
  struct TCaso {
    const char* nome;
    const char* indice;
    const char* filtro;
    bool log;
  } casos[] = {{"storage", "", "", true},
               {"index", "VALOR;ID", "", true},
               {"index_no_log", "VALOR;ID", "", false},
               {"filter", "", "VALOR >= 3", true},
               {"index_and_filter", "VALOR;ID", "VALOR >= 3", true}};
  const double valores[] = {5, 1, 9, 5, 3, 7, 1, 8, 2, 6, 4, 9};
  for (const TCaso& c : casos) {
    TClientDataSet cds;
    MakeRegister(cds);
    for (int i = 0; i < 6; ++i) AddRow(cds, i + 1, QString("N%1").arg(i), valores[i]);
    cds.MergeChangeLog();  // rows 1-6 merged, 7-12 inserted
    for (int i = 6; i < 12; ++i) AddRow(cds, i + 1, QString("N%1").arg(i), valores[i]);
    // Set after the rows are in, so the inserts of 7 to 12 are logged in each case, and the
    // setting governs the edit and the deletions that follow.
    cds.SetLogChanges(c.log);
    cds.SetIndexFieldNames(c.indice);
    if (*c.filtro) {
      cds.SetFilter(c.filtro);
      cds.SetFiltered(true);
    }
    cds.Locate("ID", 2);
    // Under the filter record 2, with value 1, is out of view. Locate then fails and leaves the
    // cursor on another record, which must not be edited.
    if (cds.FieldByName("ID")->AsInteger() == 2) {  // an edited record (filtered out or not)
      cds.Edit();
      cds.FieldByName("VALOR")->SetAsFloat(6.5);
      cds.Post();
    }
    // First, one in the middle, the last, an inserted one, then the rest from the middle.
    QList<int> alvos;
    const QList<int> antes = Ids(cds);
    // For the filter alone the view is 1, 3, 4, 5, 6, 8, 10, 11, 12, so this picks 1, 6 and 12.
    // The loop below adds 11; 9 is filtered out and 12 is already listed.
    alvos << antes.first() << antes[antes.size() / 2] << antes.last();
    for (int id : {9, 11, 12})
      if (!alvos.contains(id) && antes.contains(id)) alvos << id;
    for (int id : alvos) {
      ASSERT_TRUE(cds.Locate("ID", id)) << c.nome << " " << id;
      const int recNo = cds.RecNo();
      // The expected order is the one before the deletion minus the target, so it does not depend
      // on the code that takes the record out.
      QList<int> esperado = Ids(cds);
      const int at = esperado.indexOf(id);
      esperado.removeAt(at);
      cds.Delete();
      EXPECT_EQ(cds.RecordCount(), esperado.size()) << c.nome << " " << id;
      EXPECT_EQ(Ids(cds), esperado) << c.nome << " " << id;
      // The position stays the same and now shows the following record. Deleting the last one
      // steps back: at position 8 of 8, seven records remain and the cursor is on 7.
      const int esperadoRecNo = std::min(recNo, static_cast<int>(esperado.size()));
      EXPECT_EQ(cds.RecNo(), esperadoRecNo) << c.nome << " " << id;
      if (!esperado.isEmpty()) {
        EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), esperado[esperadoRecNo - 1]) << c.nome << " " << id;
      }
    }
    const QList<int> placed = Ids(cds);
    // Dropping order and filter and setting them again rebuilds the view from the stored rows, to
    // be compared with the one kept up by single deletions.
    cds.SetIndexFieldNames("");
    cds.SetFiltered(false);
    cds.SetIndexFieldNames(c.indice);
    cds.SetFiltered(*c.filtro != 0);  // a full rebuild
    EXPECT_EQ(placed, Ids(cds)) << c.nome;
    while (!cds.IsEmpty()) {
      const int n = cds.RecordCount();
      // Empties the dataset from the middle. With 5 records position 3 is deleted and the cursor
      // stays on 3 of 4; with 2 records position 1 goes and the cursor stays on 1.
      cds.SetRecNo((n + 1) / 2);
      cds.Delete();
      EXPECT_EQ(cds.RecordCount(), n - 1) << c.nome;
      if (n > 1) {
        EXPECT_EQ(cds.RecNo(), std::min((n + 1) / 2, n - 1)) << c.nome;
      }
    }
    EXPECT_TRUE(cds.Eof() && cds.Bof()) << c.nome;
    // Deleting merged rows leaves entries in the log. With logging off even the rows inserted
    // earlier under the log leave none.
    EXPECT_EQ(cds.ChangeCount() > 0, c.log) << c.nome;
  }
}

TEST(ClientDataSet, APostErrorHandlerDecidesWhatARefusedPostDoes) {
  TClientDataSet cds;
  MakeRegister(cds);
  cds.AddIndex("PRIMARIO", "ID", ixPrimary | ixUnique);
  AddRow(cds, 1, "Ana", 1.0);
  int chamadas = 0;
  // The answer the handler will give. It is held by reference, so each step below chooses the
  // outcome by assigning it.
  TDataAction resposta = daAbort;
  cds.OnPostError = [&](TDataSet& d, EDatabaseError& e, TDataAction& action) {
    ++chamadas;
    EXPECT_EQ(&d, &cds);
    EXPECT_EQ(e.Message(), "Key violation.");
    // The action comes in as daFail, so a handler that does nothing lets the error be raised.
    EXPECT_EQ(action, daFail);
    action = resposta;
    if (resposta == daRetry) {
      d.FieldByName("ID")->SetAsInteger(5);
      // Falls back to daFail after one retry, so that a second refusal would raise instead of
      // trying again without end.
      resposta = daFail;
    }
  };
  // Abandoned silently: still inserting, nothing stored.
  cds.Append();
  cds.FieldByName("ID")->SetAsInteger(1);
  cds.FieldByName("NOME")->SetAsString("Bia");
  // With daAbort the handler's choice reaches the caller as EAbort and not as the key error.
  EXPECT_THROW(cds.Post(), EAbort);
  EXPECT_EQ(cds.State(), dsInsert);
  EXPECT_EQ(cds.RecordCount(), 1);
  // The default raises the dataset's error.
  resposta = daFail;
  // The same record is posted again: it is still in insert state with the duplicate ID 1.
  EXPECT_THROW(cds.Post(), EDBClient);
  EXPECT_EQ(cds.State(), dsInsert);
  // Tried again with the value the handler corrected.
  resposta = daRetry;
  cds.Post();
  EXPECT_EQ(cds.State(), dsBrowse);
  EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), 5);
  EXPECT_EQ(cds.RecordCount(), 2);
  // One call for each refused post. The retried post went through with ID 5 and did not call the
  // handler a second time.
  EXPECT_EQ(chamadas, 3);
}

TEST(ClientDataSet, UniqueIndexRefusesADuplicateKey) {
  TClientDataSet cds;
  MakeRegister(cds);
  cds.AddIndex("PRIMARIO", "ID", ixPrimary | ixUnique);
  // Neither index is made the active order, so a unique index has to be enforced whether or not it
  // sorts the view.
  cds.AddIndex("NOMES", "NOME", ixUnique | ixCaseInsensitive);
  AddRow(cds, 1, "Ana", 1.0);
  AddRow(cds, 2, "Bia", 2.0);
  // Not the active index: refused all the same, and the record stays in insert state.
  cds.Append();
  cds.FieldByName("ID")->SetAsInteger(1);
  cds.FieldByName("NOME")->SetAsString("Caio");
  try {
    cds.Post();
    FAIL() << "duplicate key accepted";
  } catch (const EDBClient& e) {
    // The code lets a caller recognise a duplicate key without comparing the message text.
    EXPECT_EQ(e.ErrorCode(), EDBClient::KeyViolation);
    EXPECT_EQ(e.Message(), "Key violation.");
  }
  EXPECT_EQ(cds.State(), dsInsert);
  // The refused record can be corrected in place and posted, with no need to cancel and type it
  // again.
  cds.FieldByName("ID")->SetAsInteger(3);
  cds.Post();
  EXPECT_EQ(cds.RecordCount(), 3);
  // A case-insensitive unique index; an edit that keeps its own key is not a duplicate.
  cds.Edit();
  cds.FieldByName("NOME")->SetAsString("ANA");
  // The current record is 3. "ANA" equals the "Ana" of record 1 when case is ignored, so the edit
  // is refused.
  EXPECT_THROW(cds.Post(), EDBClient);
  cds.Cancel();
  cds.Edit();
  cds.FieldByName("VALOR")->SetAsFloat(9);
  cds.Post();
  // A key freed by a deletion or an edit can be used again.
  cds.Locate("ID", 1);
  cds.Delete();
  cds.Locate("ID", 2);
  cds.Edit();
  cds.FieldByName("NOME")->SetAsString("Beatriz");
  cds.Post();
  // Uses both freed keys at once: ID 1 from the deleted record and the name "Bia" that record 2
  // gave up. Keys that lingered in an index would refuse it.
  AddRow(cds, 1, "Bia", 4.0);
  EXPECT_EQ(cds.RecordCount(), 3);
  // Keys loaded from a packet count too.
  TClientDataSet copia;
  // Definitions and index are set up before the data arrive, so the keys of the packet have to be
  // entered when it is loaded. ID 3 exists there just as loaded data.
  copia.FieldDefs() = cds.FieldDefs();
  copia.AddIndex("PRIMARIO", "ID", ixUnique);
  copia.SetData(cds.Data());
  copia.Append();
  copia.FieldByName("ID")->SetAsInteger(3);
  EXPECT_THROW(copia.Post(), EDBClient);
}

TEST(ClientDataSetFiles, EveryCharacterOfATextReadsBackAsWritten) {
  QTemporaryDir dir;
  const QString file = dir.filePath("controles.xml");
  TClientDataSet src;
  src.FieldDefs().Add("ID", ftInteger);
  src.FieldDefs().Add("NOME", ftString, 100);
  src.FieldDefs().Add("OBS", ftMemo);
  src.CreateDataSet();
  QStringList textos;
  // Puts each control character, zero included, between two letters, so that one dropped or
  // trimmed at an end would be noticed.
  for (char16_t c = 0; c < 0x20; ++c) textos << QString("a%1b").arg(QChar(c));
  // Beyond the control characters: DEL, two code points that XML excludes, half of a surrogate
  // pair, texts that look like the escapes themselves, and a mixture with accents and an emoji.
  textos << QString(QChar(0x7F)) << QString(QChar(0xFFFE)) << QString(QChar(0xFFFF)) << QString(QChar(0xD800))
         << QString("_x0041_ e _x00_ e __x0001_") << QString::fromUtf8("Peça \x01 \x1f fim 😀");
  QString todos;
  for (char16_t c = 1; c < 0x20; ++c) todos += QChar(c);
  textos << todos;
  for (int i = 0; i < textos.size(); ++i) {
    src.Append();
    src.FieldByName("ID")->SetAsInteger(i);
    src.FieldByName("NOME")->SetAsString(textos[i]);
    // The memo holds the text twice, so it differs from NOME and a mix-up between the two columns
    // would show.
    src.FieldByName("OBS")->SetAsString(textos[i] + textos[i]);
    src.Post();
  }
  src.SaveToFile(file);
  TClientDataSet dst;
  ASSERT_NO_THROW(dst.LoadFromFile(file));
  ASSERT_EQ(dst.RecordCount(), textos.size());
  for (dst.First(); !dst.Eof(); dst.Next()) {
    // The ID is the index into textos, so each row is compared with its own text whatever the
    // order of loading.
    const int i = dst.FieldByName("ID")->AsInteger();
    EXPECT_EQ(dst.FieldByName("NOME")->AsString(), textos[i]) << i;
    EXPECT_EQ(dst.FieldByName("OBS")->AsString(), textos[i] + textos[i]) << i;
  }
}

TEST(ClientDataSetFiles, ALargeDatasetsFileIsTheTextOfItsPacket) {
  // Several megabytes of rows: the file is written a block at a time and is the same text.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TClientDataSet cds;
  cds.FieldDefs().Add("CODIGO", ftInteger);
  cds.FieldDefs().Add("NOME", ftString, 60);
  cds.FieldDefs().Add("VALOR", ftFloat);
  cds.CreateDataSet();
  // Without the log the 40000 rows are plain data and not pending inserts.
  cds.SetLogChanges(false);
  for (int i = 0; i < 40000; ++i) {
    cds.Append();
    cds.FieldByName("CODIGO")->SetAsInteger(i);
    cds.FieldByName("NOME")->SetAsString(QStringLiteral("Peça número %1 <&\"'>").arg(i));
    // Each row whose number divides by 7 keeps a null VALOR, so rows with a missing column are
    // mixed in along the whole file.
    if (i % 7) cds.FieldByName("VALOR")->SetAsFloat(i / 3.0);
    cds.Post();
  }
  const QString file = dir.filePath("grande.xml");
  cds.SaveToFile(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray xml = f.readAll();
  EXPECT_GT(xml.size(), 3 << 20);
  // A comparison inside EXPECT_TRUE reports just true or false, whereas EXPECT_EQ would print
  // megabytes on a mismatch.
  EXPECT_TRUE(xml == cds.SaveToStream(dfXMLUTF8));
  TClientDataSet lido;
  lido.LoadFromFile(file);
  EXPECT_EQ(lido.RecordCount(), 40000);
}

TEST(ClientDataSetFiles, AFileWrittenAsItsRowsComeHasTheBytesOfSaveToFile) {
  // A dataset of every kind of column, rows enough for several blocks of the file, NULLs and
  // texts XML must escape; its SaveToFile bytes are what the row-by-row file must give.
  QTemporaryDir dir;
  TClientDataSet src;
  TFieldDefs& d = src.FieldDefs();
  d.Add("CODIGO", ftInteger, 0, true);
  d.Add("NOME", ftString, 120);
  d.Add("NOMEW", ftWideString, 12);
  d.Add("GRANDE", ftLargeint);
  d.Add("PRECO", ftBCD, 2).Precision = 15;
  d.Add("REAL", ftFloat);
  d.Add("ATIVO", ftBoolean);
  d.Add("DIA", ftDate);
  d.Add("MOMENTO", ftDateTime);
  d.Add("OBS", ftMemo);
  src.CreateDataSet();
  // AcrescentaLinha takes values and no row status, so the source rows may not be pending changes
  // if the two files are to match.
  src.SetLogChanges(false);
  for (int i = 0; i < 12000; ++i) {
    src.Append();
    src.FieldByName("CODIGO")->SetAsInteger(i);
    if (i % 7 != 3) {  // every seventh row has only its code
      src.FieldByName("NOME")->SetAsString(QString::fromUtf8("Peça \"%1\" & <São> — ").arg(i).repeated(3));
      src.FieldByName("NOMEW")->SetAsString(QString::fromUtf8("Über"));
      src.FieldByName("GRANDE")->SetAsLargeInt(9007199254740993LL - i);
      src.FieldByName("PRECO")->SetAsFloat(i / 100.0);
      src.FieldByName("REAL")->SetAsFloat(0.1 * i + 0.2);
      src.FieldByName("ATIVO")->SetAsBoolean(i % 2 == 0);
      // Each row moves one day on, so the dates cover more than 32 years with their leap days.
      src.FieldByName("DIA")->SetValue(QDate(2024, 2, 29).addDays(i));
      src.FieldByName("MOMENTO")->SetValue(QDateTime(QDate(1999, 12, 31), QTime(8, 0, 1, 250)));
      src.FieldByName("OBS")->SetAsString(QString::fromUtf8("linha 1\nlinha 2\tç"));
    }
    src.Post();
  }
  const QString esperado = dir.filePath("esperado.xml"), linhas = dir.filePath("linhas.xml");
  src.SaveToFile(esperado);
  {
    // The writer needs the column definitions up front, because the metadata stand before the rows
    // in the file. It receives the values in that same order.
    TArquivoPacoteXml arq(linhas, src.Data().FieldDefs);
    for (src.First(); !src.Eof(); src.Next()) {
      QVector<QVariant> v;
      for (int i = 0; i < src.FieldCount(); ++i) v << src.Fields()[i]->Value();
      arq.AcrescentaLinha(v);
    }
    EXPECT_EQ(arq.Linhas(), 12000);
    // All rows have been handed over, yet the final name appears just with Conclui. A reader
    // therefore never finds a partial file under it.
    EXPECT_FALSE(QFile::exists(linhas)) << "the file takes its name only when it is whole";
    arq.Conclui();
  }
  QFile a(esperado), b(linhas);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  const QByteArray bytesA = a.readAll();
  // Makes sure that the file is larger than 3 MiB, so that the comparison covers more than the
  // first block.
  ASSERT_GT(bytesA.size(), 3 << 20);
  EXPECT_TRUE(bytesA == b.readAll());
  // Two names and no third: the temporary file is gone once the writer has finished.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"esperado.xml", "linhas.xml"}));

  // An empty file is the packet of an empty dataset.
  TClientDataSet vazio;
  vazio.FieldDefs() = src.FieldDefs();
  vazio.CreateDataSet();
  {
    TArquivoPacoteXml arq(dir.filePath("vazio.xml"), vazio.Data().FieldDefs);
    // Finishing without a single row must still write the metadata and an empty row section, the
    // same bytes as for an empty dataset.
    arq.Conclui();
  }
  QFile c(dir.filePath("vazio.xml"));
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  EXPECT_TRUE(c.readAll() == vazio.SaveToStream());
}

TEST(ClientDataSetFiles, AFileWrittenAsItsRowsComeIsNeverLeftHalfWritten) {
  QTemporaryDir dir;
  TFieldDefs defs;
  defs.Add("CODIGO", ftInteger);
  {
    // Dropped before it was whole: neither the name nor a temporary file stays.
    TArquivoPacoteXml arq(dir.filePath("parcial.xml"), defs);
    // About 2 MB of text, at some 21 bytes a row. Leaving the block then destroys the writer
    // without Conclui, which must remove what it has written so far.
    for (int i = 0; i < 100000; ++i) arq.AcrescentaLinha({i});
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  // A folder that does not exist: the failure comes at Conclui, with SaveToFile's message, and again.
  TArquivoPacoteXml sem(dir.filePath("no/such/folder/x.xml"), defs);
  // The folder is missing, yet neither the constructor nor this row raises. A caller must
  // therefore reach Conclui to learn whether the file exists.
  sem.AcrescentaLinha({1});
  try {
    sem.Conclui();
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot create file")) << e.what();
  }
  // The failure is remembered: a second Conclui raises again instead of passing for success, and
  // further rows are refused with a different exception type.
  EXPECT_THROW(sem.Conclui(), EInOutError);
  EXPECT_THROW(sem.AcrescentaLinha({2}), EDatabaseError);
}
