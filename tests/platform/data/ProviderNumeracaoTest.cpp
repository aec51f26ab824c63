// The provider's numbered inserts: the number an inserted record showed is drawn again through the
// numbering routine when the change log is written, so a number another workstation stored first
// is not written twice.
#include <gtest/gtest.h>

#include <memory>

#include "FbTestDatabase.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"

namespace {

// The chain under test is cds, dsp, sds, con: records are changed in cds, and ApplyUpdates passes
// its change log to the provider, which writes to FAIXA. FAIXA starts with range 1 of formula 7,
// so the next number in that series is 2.
class ProvedorNumerado : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<FbTestDatabase>();
    db->Exec(
        "create table GER_NUMERACAO_TRAVA (TABELA varchar(31) not null, CAMPO varchar(31) not null, CHAVE "
        "varchar(150) not null, DTA_TRAVA timestamp, primary key (TABELA, CAMPO, CHAVE))");
    db->Exec(
        "create table FAIXA (FORMULA integer not null, CONTADOR integer not null, LIMITE numeric(15,2), "
        "primary key (FORMULA, CONTADOR))");
    db->Exec("insert into FAIXA values (7, 1, 10)");
    con.reset(db->NewConnection(&owner));
    sds = new TSQLDataSet(&owner);
    sds->SetSQLConnection(con.get());
    sds->SetCommandText("select * from FAIXA where FORMULA = 7 order by CONTADOR");
    // The fields can be flagged only once the dataset is open. With upWhereKeyOnly, the fields
    // marked pfInKey identify the row to update, so LIMITE stays out of the condition.
    sds->AfterOpen = [](TDataSet& ds) {
      for (const char* k : {"FORMULA", "CONTADOR"})
        if (TField* f = ds.FindField(k)) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    };
    dsp = new TDataSetProvider(&owner);
    dsp->SetName("dspFaixa");
    dsp->SetDataSet(sds);
    dsp->SetUpdateMode(upWhereKeyOnly);
    // CONTADOR is numbered separately within each FORMULA.
    dsp->SetNumeracao("CONTADOR", {"FORMULA"}, QStringLiteral("a faixa da fórmula"));
    cds = new TClientDataSet(&owner);
    cds->SetProvider(dsp);
  }
  // Post only adds the record to the change log; the database sees nothing until ApplyUpdates.
  void Nova(int mostrado, double limite) {
    cds->Append();
    cds->FieldByName("FORMULA")->SetAsInteger(7);
    cds->FieldByName("CONTADOR")->SetAsInteger(mostrado);
    cds->FieldByName("LIMITE")->SetAsFloat(limite);
    cds->Post();
  }
  // Declared first and so destroyed last, after the connections to its file.
  std::unique_ptr<FbTestDatabase> db;
  TComponent owner;
  std::unique_ptr<TSQLConnection> con;
  TSQLDataSet* sds = nullptr;
  TDataSetProvider* dsp = nullptr;
  TClientDataSet* cds = nullptr;
};

TEST_F(ProvedorNumerado, AnInsertedRecordGetsItsKeysHighestPlusOneWhateverItShowed) {
  cds->Open();
  const TSerieNumerada serie{"FAIXA", "CONTADOR", {"FORMULA"}, {7}, "a faixa"};
  EXPECT_EQ(Numeracao::Previsto(con->Database(), serie), 2) << "what the new record shows";
  Nova(2, 20);
  // Meanwhile another workstation stored its range 2.
  db->Exec("insert into FAIXA values (7, 2, 99)");
  Nova(2, 30);  // a second new record that showed the same number
  // Both new records showed 2, which is taken by now. The first draws 3 and the second, counting
  // the first, draws 4. The result is the number of errors.
  ASSERT_EQ(cds->ApplyUpdates(0), 0);
  // A second connection sees only committed rows, so the check also proves that ApplyUpdates
  // committed.
  std::unique_ptr<TSQLConnection> leitura(db->NewConnection());
  TSQLDataSet q;
  q.SetSQLConnection(leitura.get());
  q.SetCommandText(
      "select list(CONTADOR || '=' || cast(LIMITE as integer), ' ') from (select * from FAIXA order by "
      "CONTADOR)");
  q.Open();
  EXPECT_EQ(q.Fields()[0]->AsString(), QStringLiteral("1=10 2=99 3=20 4=30"));
  // A modification keeps its key.
  q.Close();
  // Loads the stored rows afresh. The query sorts by CONTADOR, so Last() lands on number 4.
  cds->Close();
  cds->Open();
  cds->Last();
  cds->Edit();
  cds->FieldByName("LIMITE")->SetAsFloat(40);
  cds->Post();
  ASSERT_EQ(cds->ApplyUpdates(0), 0);
  q.Open();
  EXPECT_EQ(q.Fields()[0]->AsString(), QStringLiteral("1=10 2=99 3=20 4=40"));
}

// A shown number no row holds stays the record's number (the screen's copy keeps its key).
TEST_F(ProvedorNumerado, AFreeShownNumberIsKept) {
  cds->Open();
  // The highest number is 1 and the next would be 2, but no row holds 5, so 5 is kept and the
  // series has a gap.
  Nova(5, 50);
  ASSERT_EQ(cds->ApplyUpdates(0), 0);
  // Edited without reloading: the update looks for the key that cds still holds, 7 and 5. Had the
  // insert been stored under another number, this change would not find its row.
  cds->Edit();
  cds->FieldByName("LIMITE")->SetAsFloat(55);
  cds->Post();
  ASSERT_EQ(cds->ApplyUpdates(0), 0);
  std::unique_ptr<TSQLConnection> leitura(db->NewConnection());
  TSQLDataSet q;
  q.SetSQLConnection(leitura.get());
  q.SetCommandText(
      "select list(CONTADOR || '=' || cast(LIMITE as integer), ' ') from (select * from FAIXA order by "
      "CONTADOR)");
  q.Open();
  EXPECT_EQ(q.Fields()[0]->AsString(), QStringLiteral("1=10 5=55"));
}

}  // namespace
