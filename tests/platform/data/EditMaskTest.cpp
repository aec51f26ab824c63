// Edit masks: the display and edit texts a mask gives a stored value, the value an edit's text
// leaves in the field, and the input mask of the edits.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/EditMask.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A mask has three parts split by semicolons: the pattern, a flag (0 leaves the literals out of
// the stored value, 1 stores them too) and the blank shown where nothing was typed. With 0,
// "01310-100" is stored as "01310100".
const char* const kCep = "!00000\\-999;0;_";
const char* const kCgc = "00 000 000/0000-00;0;_";
const char* const kCnpj = "99\\.999\\.999\\.0000\\-00;0;_";
// The two escaped zeros are literals, not digit positions, so the seconds are fixed text. As the
// flag is 1, they are part of the value: "18:30:00".
const char* const kHorario = "!90:00:\\0\\0;1;_";

struct CasoMascara {
  const char* mascara;
  const char* valor;
  const char* exibido;
  const char* edicao;
};

// In these rows the two texts differ only for the empty value: display gives nothing, while the
// edit text gives the bare mask so that there is something to type over. An empty mask passes the
// value through unchanged.
TEST(EditMask, DisplayAndEditTextOfStoredValues) {
  const CasoMascara casos[] = {
      {kCep, "01310100", "01310-100", "01310-100"},
      {kCep, "1310100", "_1310-100", "_1310-100"},  // right-aligned: the missing digit in front
      {kCep, "", "", "_____-___"},
      {kCgc, "12345678000195", "12 345 678/0001-95", "12 345 678/0001-95"},
      {kCgc, "123456780001", "12 345 678/0001-__", "12 345 678/0001-__"},
      {kCnpj, "12345678000195", "12.345.678.0001-95", "12.345.678.0001-95"},
      {kHorario, "18:30:00", "18:30:00", "18:30:00"},
      {kHorario, "8:30:00", "_8:30:00", "_8:30:00"},
      {"(00) 0000-0000;1;*", "(11) 3333-4444", "(11) 3333-4444", "(11) 3333-4444"},
      {"", "livre", "livre", "livre"},
  };
  for (const CasoMascara& c : casos) {
    const QString m = QString::fromUtf8(c.mascara);
    EXPECT_EQ(FormatMaskText(m, QString::fromUtf8(c.valor)), QString::fromUtf8(c.exibido)) << c.mascara << " " << c.valor;
    EXPECT_EQ(FormatMaskEditText(m, QString::fromUtf8(c.valor)), QString::fromUtf8(c.edicao))
        << c.mascara << " " << c.valor;
  }
}

// The way back from edit text to value. Blanks are dropped, and with flag 0 the literals too:
// "12.345.___.____-__" gives "12345". With flag 1 the literals stay only up to the last typed
// character, so "(11) 3333-44**" loses just its two asterisks. A text with nothing typed gives an
// empty value even when the mask has fixed zeros, as in "__:__:00".
TEST(EditMask, ValueOfAnEditText) {
  const struct {
    const char* mascara;
    const char* texto;
    const char* valor;
  } casos[] = {
      {kCep, "01310-100", "01310100"},
      {kCep, "01310-___", "01310"},
      {kCep, "_____-___", ""},
      {kCgc, "12 345 678/0001-95", "12345678000195"},
      {kCnpj, "12.345.678.0001-95", "12345678000195"},
      {kCnpj, "12.345.___.____-__", "12345"},
      {kHorario, "18:30:00", "18:30:00"},
      {kHorario, "_8:30:00", "8:30:00"},
      {kHorario, "__:__:00", ""},
      {"(00) 0000-0000;1;*", "(11) 3333-44**", "(11) 3333-44"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(MaskEditTextToValue(QString::fromUtf8(c.mascara), QString::fromUtf8(c.texto)), QString::fromUtf8(c.valor))
        << c.mascara << " " << c.texto;
}

TEST(EditMask, FlagsAndQtInputMask) {
  EXPECT_FALSE(MaskGetMaskSave(kCep));
  EXPECT_TRUE(MaskGetMaskSave(kHorario));
  // A mask without the flag part counts as one that stores its literals.
  EXPECT_TRUE(MaskGetMaskSave("000"));
  EXPECT_EQ(MaskGetMaskBlank(kCep), QChar(u'_'));
  EXPECT_EQ(MaskGetMaskBlank("000;0;*"), QChar(u'*'));
  // The digit codes trade places: in an edit mask 0 is a required digit and 9 an optional one, in
  // Qt it is the reverse, so "00000\-999" becomes "99999-000". Literal zeros must keep their
  // backslash, or Qt would take them for digit positions. The pair "<>", which ends case
  // conversion, becomes "!".
  const struct {
    const char* mascara;
    const char* qt;
  } casos[] = {
      {kCep, "99999-000;_"},
      {kCgc, "99 999 999/9999-99;_"},
      {kCnpj, "00.000.000.9999-99;_"},
      {kHorario, "09:99:\\0\\0;_"},
      {">LLL-0000;0;_", ">AAA-9999;_"},
      {"<>Aa\\A;1; ", "!Nn\\A; "},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(MaskToQtInputMask(c.mascara), QString::fromUtf8(c.qt)) << c.mascara;
  int sep = 0;
  EXPECT_TRUE(MaskIsTimeOfDay(kHorario, &sep));
  EXPECT_EQ(sep, 2);
  EXPECT_FALSE(MaskIsTimeOfDay("!99/99/0000;1;_"));
  EXPECT_FALSE(MaskIsTimeOfDay(kCep));
}

// Each test works on one record that is appended and not posted, so the fields can be written
// straight away. The masks are set after CreateDataSet because they belong to the field objects,
// not to the definitions. CEP holds 8 characters, just the digits without the hyphen.
class EditMaskField : public ::testing::Test {
 protected:
  void SetUp() override {
    cds.FieldDefs().Add("CEP", ftString, 8);
    cds.FieldDefs().Add("HORARIO", ftTimeStamp);
    cds.FieldDefs().Add("HORA", ftTime);
    cds.FieldDefs().Add("CEP_NUM", ftInteger);
    cds.CreateDataSet();
    cds.FieldByName("CEP")->SetEditMask(kCep);
    cds.FieldByName("HORARIO")->SetEditMask(kHorario);
    cds.FieldByName("HORA")->SetEditMask("!90:00;1;_");
    cds.FieldByName("CEP_NUM")->SetEditMask(kCep);
    cds.Append();
  }
  TClientDataSet cds;
};

TEST_F(EditMaskField, TextFieldStoresOnlyTypedCharacters) {
  TField* cep = cds.FieldByName("CEP");
  cep->SetEditText("01310-100");
  EXPECT_EQ(cep->AsString(), "01310100");
  EXPECT_EQ(cep->DisplayText(), "01310-100");
  EXPECT_EQ(cep->EditText(), "01310-100");
  // An edit left blank makes the field null instead of storing an empty string.
  cep->SetEditText("_____-___");
  EXPECT_TRUE(cep->IsNull());
  EXPECT_EQ(cep->DisplayText(), "");
  EXPECT_EQ(cep->EditText(), "_____-___");
  cep->SetAsString("1310100");
  EXPECT_EQ(cep->DisplayText(), "_1310-100");
}

TEST_F(EditMaskField, PostalCodeKeptAsNumberKeepsItsLeadingZero) {
  TField* cep = cds.FieldByName("CEP_NUM");
  // The number has seven digits for eight positions. The text field above shows "_1310-100" for
  // the same digits; a numeric field must put the lost zero back.
  cep->SetAsInteger(1310100);
  EXPECT_EQ(cep->DisplayText(), "01310-100");
  EXPECT_EQ(cep->EditText(), "01310-100");
  cep->SetEditText("80020-310");
  EXPECT_EQ(cep->AsInteger(), 80020310);
  cep->SetEditText("_____-___");
  EXPECT_TRUE(cep->IsNull());
  EXPECT_EQ(cep->EditText(), "_____-___");
}

TEST_F(EditMaskField, TimeStampShowsAndEditsItsTimeOfDay) {
  TField* h = cds.FieldByName("HORARIO");
  EXPECT_EQ(h->EditText(), "__:__:00");
  h->SetEditText("18:30:00");
  // A null stamp has no date to keep, so the typed time lands on 30 December 1899, day zero of
  // TDateTime.
  EXPECT_EQ(h->Value().toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(18, 30)));
  EXPECT_EQ(h->DisplayText(), "18:30:00");
  h->SetValue(QDateTime(QDate(2024, 5, 2), QTime(7, 5, 0)));
  EXPECT_EQ(h->EditText(), "07:05:00");
  h->SetEditText("_9:15:00");  // the date of the stamp stays
  EXPECT_EQ(h->Value().toDateTime(), QDateTime(QDate(2024, 5, 2), QTime(9, 15)));
  // An impossible time raises before anything is stored; the next check finds the earlier value
  // intact.
  EXPECT_THROW(h->SetEditText("25:61:00"), EConvertError);
  EXPECT_EQ(h->Value().toDateTime(), QDateTime(QDate(2024, 5, 2), QTime(9, 15)));
  h->SetEditText("__:__:00");
  EXPECT_TRUE(h->IsNull());

  TField* hora = cds.FieldByName("HORA");
  // The blank in front counts as a missing leading digit: "_7:45" is read as 7:45 and shown again
  // as "07:45".
  hora->SetEditText("_7:45");
  EXPECT_EQ(hora->Value().toTime(), QTime(7, 45));
  EXPECT_EQ(hora->DisplayText(), "07:45");
}

TEST_F(EditMaskField, DisplayFormatWinsOverTheMaskOnDisplay) {
  TField* h = cds.FieldByName("HORARIO");
  h->SetValue(QDateTime(QDate(2024, 5, 2), QTime(7, 5, 0)));
  // The format replaces the mask for display only; the edit text still follows the mask and shows
  // the time.
  h->SetDisplayFormat("dd/mm/yyyy");
  EXPECT_EQ(h->DisplayText(), "02/05/2024");
  EXPECT_EQ(h->EditText(), "07:05:00");
}

}  // namespace
