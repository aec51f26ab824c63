// The data-aware edit under a field's edit mask: the mask becomes the edit's input mask, the
// stored value shows with its literals, and what is typed reaches the field as the mask keeps it.
#include <gtest/gtest.h>

#include <QTest>

#include "controls/DataSource.h"
#include "forms/DBEdit.h"
#include "platform/data/ClientDataSet.h"

namespace {

class DBEditMascara : public ::testing::Test {
 protected:
  void SetUp() override {
    cds.FieldDefs().Add("CEP", ftString, 8);
    cds.FieldDefs().Add("HORARIO", ftTimeStamp);
    cds.FieldDefs().Add("NOME", ftString, 20);
    cds.CreateDataSet();
    // The 0 after the first semicolon keeps the literals out of the field: 01310100 fills its 8
    // characters exactly, while 01310-100 would need 9.
    cds.FieldByName("CEP")->SetEditMask("!00000\\-999;0;_");
    // Here the 1 keeps the literals, so the colons and the fixed 00 seconds belong to the text
    // that becomes a time: typing 1830 gives 18:30:00.
    cds.FieldByName("HORARIO")->SetEditMask("!90:00:\\0\\0;1;_");
    // HORARIO gets no value in this record, so its edit starts with blanks around the literals.
    cds.Append();
    cds.FieldByName("CEP")->SetAsString("01310100");
    cds.FieldByName("NOME")->SetAsString("ANA");
    cds.Post();
    dts.SetDataSet(&cds);
    // The edits are children of janela, which deletes them; the pointers are for access and own
    // nothing.
    for (auto [edit, campo] : {std::pair{&edCep, "CEP"}, {&edHorario, "HORARIO"}, {&edNome, "NOME"}}) {
      *edit = new TDBEdit(&janela);
      (*edit)->setObjectName(QString::fromLatin1("ed") + QString::fromLatin1(campo));
      (*edit)->SetDataSource(&dts);
      (*edit)->SetDataField(QString::fromLatin1(campo));
    }
  }
  QWidget janela;
  TClientDataSet cds;
  TDataSource dts;
  TDBEdit* edCep = nullptr;
  TDBEdit* edHorario = nullptr;
  TDBEdit* edNome = nullptr;
};

TEST_F(DBEditMascara, ShowsTheStoredValueUnderTheMask) {
  EXPECT_EQ(edCep->inputMask(), "99999-000;_");
  EXPECT_EQ(edCep->displayText(), "01310-100");
  EXPECT_EQ(edHorario->inputMask(), "09:99:\\0\\0;_");
  EXPECT_EQ(edHorario->displayText(), "__:__:00");
  EXPECT_TRUE(edNome->inputMask().isEmpty());
  EXPECT_EQ(edNome->text(), "ANA");
}

TEST_F(DBEditMascara, TypedTextReachesTheFieldWithoutTheLiterals) {
  edCep->setFocus();
  edCep->selectAll();
  QTest::keyClicks(edCep, "80020310");
  EXPECT_EQ(edCep->displayText(), "80020-310");
  edCep->UpdateRecord();
  EXPECT_EQ(cds.FieldByName("CEP")->AsString(), "80020310");

  edHorario->setFocus();
  // With a mask the cursor position decides which blanks the keys fill, so typing must start at
  // the first one.
  edHorario->home(false);
  QTest::keyClicks(edHorario, "1830");
  edHorario->UpdateRecord();
  cds.Post();
  // A time without a date falls on 30/12/1899, day zero of the Delphi date type.
  EXPECT_EQ(cds.FieldByName("HORARIO")->Value().toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(18, 30)));
  EXPECT_EQ(cds.FieldByName("HORARIO")->DisplayText(), "18:30:00");
  EXPECT_EQ(edHorario->displayText(), "18:30:00");
}

TEST_F(DBEditMascara, ClearingTheEditLeavesTheFieldNull) {
  edCep->selectAll();
  // Backspace removes the digits but the mask still shows its hyphen; the field must become null,
  // not a text made of the literal.
  QTest::keyClick(edCep, Qt::Key_Backspace);
  edCep->UpdateRecord();
  EXPECT_TRUE(cds.FieldByName("CEP")->IsNull());
  cds.Post();
  EXPECT_EQ(edCep->displayText(), "_____-___");
}

}  // namespace
