/*
 * Checks the data-aware date picker: how a field's value becomes masked text, and how typed,
 * cleared, picked or invalid text goes back to the field. Editing starts the dataset's edit mode,
 * but the text is converted when the focus leaves the edit, so tests that type activate the window
 * and then use entra() and sai(). Two records in an in-memory dataset serve as data, one at
 * midnight and one with a time of day. A date of 0 stands for an empty picker, while the field
 * itself becomes null.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "ControlesTeste.h"
#include "controls/DBDatePicker.h"
#include "controls/DataSource.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

using namespace ControlesTeste;

// Holds a dataset, its data source and a window with the picker and a second edit that exists to
// take the focus away. Each test calls Liga to bind the picker to one field. Members are destroyed
// in reverse order, so the window deletes both child widgets while the data source and the dataset
// still exist.
class DBDatePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cds.SetName("cdsAgenda");
    cds.FieldDefs().Add("CODIGO", ftInteger);
    cds.FieldDefs().Add("DATA", ftDate);
    cds.FieldDefs().Add("MOMENTO", ftDateTime);
    cds.FieldDefs().Add("HORA", ftTime);
    cds.CreateDataSet();
    // The first record's MOMENTO is exactly midnight, to exercise the blank time part; the second
    // one has hours, minutes and seconds that all differ.
    Adiciona(1, EncodeDate(2021, 5, 10), EncodeDateTime(2021, 5, 10, 0, 0, 0, 0), EncodeTime(8, 30, 0, 0));
    Adiciona(2, EncodeDate(2022, 1, 31), EncodeDateTime(2022, 1, 31, 14, 5, 9, 0), EncodeTime(17, 45, 0, 0));
    cds.MergeChangeLog();
    cds.First();
    ds.SetDataSet(&cds);

    auto* l = new QVBoxLayout(&janela);
    picker = new TDBDatePicker(&janela);
    picker->setObjectName("dtpData");
    outro = new QLineEdit(&janela);
    l->addWidget(picker);
    l->addWidget(outro);
  }
  void Adiciona(int codigo, TDateTime data, TDateTime momento, TDateTime hora) {
    cds.Append();
    cds.FieldByName("CODIGO")->SetAsInteger(codigo);
    cds.FieldByName("DATA")->SetAsDateTime(data);
    cds.FieldByName("MOMENTO")->SetAsDateTime(momento);
    cds.FieldByName("HORA")->SetAsDateTime(hora);
    cds.Post();
  }
  // Kind and time format go first, so that the mask is already right when binding brings in the
  // field's value.
  void Liga(const QString& campo, TDisplayKind kind = dtkDate, TTimeFormat formato = hhmmss) {
    picker->SetKind(kind);
    picker->SetTimeFormat(formato);
    picker->SetDataField(campo);
    picker->SetDataSource(&ds);
  }
  void entra() {
    picker->Edit()->setFocus();
    Processa();
  }
  // Moving the focus to the other edit is what makes the picker convert its text and write the
  // field; Processa then runs whatever was posted meanwhile.
  void sai() {
    outro->setFocus();
    Processa();
  }

  TClientDataSet cds;
  TDataSource ds;
  QWidget janela;
  TDBDatePicker* picker;
  QLineEdit* outro;
};

TEST_F(DBDatePickerTest, ShowsTheFieldOfTheCurrentRecord) {
  Liga("DATA");
  EXPECT_EQ(picker->EditText(), "10/05/2021");
  EXPECT_EQ(picker->Date(), EncodeDate(2021, 5, 10));
  cds.Next();
  EXPECT_EQ(picker->EditText(), "31/01/2022");
  cds.Edit();
  cds.FieldByName("DATA")->Clear();
  // A null field shows the bare mask, with blanks between the separators, and not an empty string.
  EXPECT_EQ(picker->EditText(), "  /  /    ");
  EXPECT_EQ(picker->Date(), 0);
}

TEST_F(DBDatePickerTest, TypingAndLeavingWritesTheField) {
  Liga("DATA");
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  picker->Edit()->selectAll();
  // Placing the cursor also drops the selection, so typing starts at the first position. The mask
  // supplies the slashes: the digits 25122024 read as 25/12/2024.
  picker->Edit()->setCursorPosition(0);
  Digita(picker->Edit(), "25122024");
  EXPECT_EQ(cds.State(), dsEdit);  // typing puts the dataset into edit mode
  sai();
  EXPECT_EQ(cds.FieldByName("DATA")->AsDateTime(), EncodeDate(2024, 12, 25));
  cds.Post();
  EXPECT_EQ(picker->EditText(), "25/12/2024");
}

// A midnight value has no fraction of a day, so it appears without a time. Entering and leaving
// fills the blank part with 00:00:00, and the field still equals the plain date.
TEST_F(DBDatePickerTest, DateWithoutTimeGetsZeros) {
  Liga("MOMENTO", dtkDateTime, hhmmss);
  // A value at midnight is read as the date alone: the time stays blank.
  EXPECT_EQ(picker->EditText(), "10/05/2021   :  :  ");
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  sai();
  EXPECT_EQ(picker->EditText(), "10/05/2021 00:00:00");
  EXPECT_EQ(cds.FieldByName("MOMENTO")->AsDateTime(), EncodeDate(2021, 5, 10));
  // Drops any pending edit before moving on to the second record.
  cds.Cancel();
  cds.Next();
  EXPECT_EQ(picker->EditText(), "31/01/2022 14:05:09");
  // Date-times are fractions of a day, so a tolerance of 1e-8 is under one millisecond.
  EXPECT_NEAR(picker->Date(), EncodeDateTime(2022, 1, 31, 14, 5, 9, 0), 1e-8);
}

// The expected size is the length of the full text: 10 for a date, 10 + 1 + 5 = 16 with hours and
// minutes, 8 or 5 for a time alone. The drop-down button is there only for the kinds that include
// a date.
TEST_F(DBDatePickerTest, KindsMasksAndButton) {
  struct {
    TDisplayKind kind;
    TTimeFormat formato;
    const char* campo;
    const char* mostra;
    bool botao;
    int tamanho;
  } casos[] = {
      {dtkDate, hhmmss, "DATA", "10/05/2021", true, 10},
      {dtkDateTime, hhmm, "MOMENTO", "10/05/2021   :  ", true, 16},
      {dtkTime, hhmmss, "HORA", "08:30:00", false, 8},
      {dtkTime, hhmm, "HORA", "08:30", false, 5},
  };
  for (const auto& c : casos) {
    TDBDatePicker p;
    p.SetKind(c.kind);
    p.SetTimeFormat(c.formato);
    p.SetDataField(c.campo);
    p.SetDataSource(&ds);
    EXPECT_EQ(p.EditText(), c.mostra) << c.campo;
    // The picker is never shown here, so isVisible() would be false in every case; isVisibleTo()
    // tells whether the button would appear along with its parent.
    EXPECT_EQ(p.Button()->isVisibleTo(&p), c.botao) << c.campo;
    EXPECT_EQ(p.TamanhoMaximo(), c.tamanho) << c.campo;
  }
}

// The empty positions of the data-aware picker's mask show "_" (the plain picker's show blanks);
// its text reads them as blanks, as the field rules expect.
TEST_F(DBDatePickerTest, EmptyPositionsShowTheMaskBlank) {
  struct {
    TDisplayKind kind;
    TTimeFormat formato;
    const char* vazio;
    const char* texto;
  } casos[] = {
      {dtkDate, hhmmss, "__/__/____", "  /  /    "},
      {dtkDateTime, hhmmss, "__/__/____ 00:00:00", "  /  /     00:00:00"},  // blank times become zeros
      {dtkDateTime, hhmm, "__/__/____ 00:00", "  /  /     00:00"},
  };
  for (const auto& c : casos) {
    TDBDatePicker p;
    p.SetKind(c.kind);
    p.SetTimeFormat(c.formato);
    p.SetDate(0);
    // displayText() includes the mask's blank character, while EditText() gives spaces in its
    // place; each case compares both.
    EXPECT_EQ(p.Edit()->displayText(), c.vazio) << c.vazio;
    EXPECT_EQ(p.EditText(), c.texto) << c.vazio;
  }
  TDBDatePicker momento;
  momento.SetKind(dtkDateTime);
  momento.SetTimeFormat(hhmm);
  momento.SetDataField("MOMENTO");
  momento.SetDataSource(&ds);  // midnight: the time part stays empty
  // Setting an empty date by code fills the time with zeros, as in the cases above, but loading a
  // midnight value from the field leaves the time positions open.
  EXPECT_EQ(momento.Edit()->displayText(), "10/05/2021 __:__");
  TDatePicker simples;
  simples.SetDate(0);
  EXPECT_EQ(simples.Edit()->displayText(), "  /  /    ");
}

// A text counts as blank when its date part is empty, even if the time shows zeros, because the
// picker fills those in by itself. Leaving the control with such a text writes null to the field,
// not a zero date.
TEST_F(DBDatePickerTest, BlankTextsClearTheField) {
  TDBDatePicker p;
  for (const char* t : {"", "  /  /    ", "  /  /     :  :  ", "  /  /   00:00:00", "__/__/____", "  /  /     00:00"})
    EXPECT_TRUE(p.TextoEmBranco(t)) << t;
  EXPECT_FALSE(p.TextoEmBranco("10/05/2021"));
  EXPECT_FALSE(p.TextoEmBranco("  :  :  "));  // a blank time is not a blank text

  Liga("DATA");
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  picker->Edit()->selectAll();
  Tecla(picker->Edit(), Qt::Key_Delete);
  sai();
  EXPECT_TRUE(cds.FieldByName("DATA")->IsNull());
  EXPECT_EQ(picker->Date(), 0);
}

// February 31 fits the mask but is no date. By default, leaving shows the message, sets the
// picker's date to 0 and keeps the field's old value.
TEST_F(DBDatePickerTest, InvalidTextIsRaisedUnlessTheHandlerKeepsAValue) {
  Liga("DATA");
  TScriptedDialogsScope dialogos;
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  picker->SetEditText("31/02/2021");
  sai();
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "'31/02/2021' is not a valid date");
  EXPECT_EQ(picker->Date(), 0);
  EXPECT_EQ(cds.FieldByName("DATA")->AsDateTime(), EncodeDate(2021, 5, 10));  // not written

  // The handler answers through its reference parameters: data is the replacement date, and
  // levanta set to false suppresses the message. The dialog count therefore stays at 1 and
  // 02/02/2020 is shown.
  picker->OnDateConvertError = [](QObject*, const QString&, TDateTime& data, bool& levanta) {
    data = EncodeDate(2020, 2, 2);
    levanta = false;
  };
  entra();
  picker->SetEditText("31/02/2021");
  sai();
  EXPECT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(picker->EditText(), "02/02/2020");
}

// Clear() works through the bound field, so an unbound picker keeps its date. With a field,
// SetDate and Clear write at once, without waiting for the focus to leave.
TEST_F(DBDatePickerTest, ClearAndDate) {
  TDBDatePicker solto;
  solto.SetDate(EncodeDate(2020, 1, 1));
  solto.Clear();  // without a field nothing happens
  EXPECT_EQ(solto.EditText(), "01/01/2020");

  Liga("DATA");
  picker->SetDate(EncodeDate(2023, 3, 15));
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(cds.FieldByName("DATA")->AsDateTime(), EncodeDate(2023, 3, 15));
  picker->Clear();
  EXPECT_TRUE(cds.FieldByName("DATA")->IsNull());
  EXPECT_EQ(picker->EditText(), "  /  /    ");
}

TEST_F(DBDatePickerTest, PickKeepsTheTypedTime) {
  Liga("MOMENTO", dtkDateTime, hhmmss);
  cds.Next();  // 31/01/2022 14:05:09
  // The 0.99 is a time of 23:45:36 that comes along with the picked day. It has to be ignored:
  // only the day changes, and 14:05:09 stays both in the text and in the field.
  picker->FechaPopup(nullptr, EncodeDate(2022, 2, 3) + 0.99);
  EXPECT_EQ(picker->EditText(), "03/02/2022 14:05:09");
  EXPECT_FALSE(picker->IsDroppedDown());
  EXPECT_NEAR(cds.FieldByName("MOMENTO")->AsDateTime(), EncodeDateTime(2022, 2, 3, 14, 5, 9, 0), 1e-8);
}

// Getting the focus alone leaves the dataset browsing. Releasing a key starts the edit even when
// the key changes no text, as with the Right arrow.
TEST_F(DBDatePickerTest, KeyReleaseStartsEditing) {
  Liga("DATA");
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  EXPECT_EQ(cds.State(), dsBrowse);
  Tecla(picker->Edit(), Qt::Key_Right);
  EXPECT_EQ(cds.State(), dsEdit);
}

}  // namespace
