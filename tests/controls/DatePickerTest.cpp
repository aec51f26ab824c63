/*
 * Checks a date picker made of a masked day/month/year edit, a button and a drop-down calendar.
 * The date is held as a whole day number with 0 for no date, while the edit may show text that is
 * not yet a date. Leaving the edit, Enter or VerificaData turns the text into a date or settles
 * what happens when it is invalid. Tests that need focus use TJanelaDatePicker, whose second
 * control gives the focus somewhere to go.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ControlesTeste.h"
#include "controls/DatePicker.h"
#include "controls/DropDown.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

using namespace ControlesTeste;

// A window with the picker and a second control to move the focus to.
struct TJanelaDatePicker {
  QWidget janela;
  TDatePicker* picker;
  QLineEdit* outro;
  // Counts OnChange calls. Tests set it to 0 just before the action they measure, so that calls
  // made while preparing the picker do not count.
  int mudancas = 0;
  TJanelaDatePicker() {
    auto* l = new QVBoxLayout(&janela);
    picker = new TDatePicker(&janela);
    picker->setObjectName("dtpData");
    outro = new QLineEdit(&janela);
    l->addWidget(picker);
    l->addWidget(outro);
    picker->OnChange = [this](QObject*) { ++mudancas; };
  }
  QLineEdit* edit() const { return picker->Edit(); }
  void entra() {
    picker->SetFocus();
    Processa();
  }
  void sai() {
    outro->setFocus();
    Processa();
  }
};

TEST(DatePicker, DateKeepsTheWholeDay) {
  TDatePicker p;
  // ::Date() is the global function for today, while p.Date() is the picker's own value.
  EXPECT_EQ(p.Date(), ::Date());  // today at creation
  // The fraction .75 is 18:00 on day 45000, and the picker drops it.
  p.SetDate(45000.75);
  EXPECT_EQ(p.Date(), 45000);
  EXPECT_EQ(p.Edit()->displayText(), "15/03/2023");
  EXPECT_EQ(p.Text(), "15/03/2023");
}

TEST(DatePicker, NoDateEmptiesTheEdit) {
  TDatePicker p;
  p.SetDate(0);
  EXPECT_EQ(p.Text(), "");
  // Text is empty without a date, but EditText returns the mask as it stands: ten characters,
  // blanks and slashes.
  EXPECT_EQ(p.EditText(), "  /  /    ");
  p.SetDate(45000);
  p.Clear();
  EXPECT_EQ(p.Date(), 0);
  EXPECT_EQ(p.EditText(), "  /  /    ");
}

TEST(DatePicker, WritingText) {
  TDatePicker p;
  p.SetText("10/05/2021");
  EXPECT_EQ(p.Date(), EncodeDate(2021, 5, 10));
  p.SetText("31/02/2020");  // not a date: shown, the date stays
  EXPECT_EQ(p.Date(), EncodeDate(2021, 5, 10));
  EXPECT_EQ(p.EditText(), "31/02/2020");
  p.SetText("");
  EXPECT_EQ(p.Date(), 0);
  EXPECT_EQ(p.EditText(), "  /  /    ");
}

TEST(DatePicker, LeavingWithAnInvalidTextBringsBackThePreviousDate) {
  TJanelaDatePicker j;
  ASSERT_TRUE(Ativa(j.janela));
  j.picker->SetDate(EncodeDate(2021, 5, 10));
  j.entra();
  j.picker->SetText("31/02/2020");
  // Cleared after SetText, so the count covers the restoring of the old date alone. The test asks
  // for at least one call and leaves the exact number open.
  j.mudancas = 0;
  j.sai();
  EXPECT_EQ(j.picker->Date(), EncodeDate(2021, 5, 10));
  EXPECT_EQ(j.picker->EditText(), "10/05/2021");
  EXPECT_GE(j.mudancas, 1);
}

TEST(DatePicker, TypingADateAndLeaving) {
  TJanelaDatePicker j;
  ASSERT_TRUE(Ativa(j.janela));
  j.picker->Clear();
  j.entra();
  // Typing starts at the first blank and the mask supplies the slashes, so eight digits fill the
  // whole date.
  j.edit()->setCursorPosition(0);
  Digita(j.edit(), "25122024");
  EXPECT_EQ(j.picker->EditText(), "25/12/2024");
  j.sai();
  EXPECT_EQ(j.picker->Date(), EncodeDate(2024, 12, 25));
}

TEST(DatePicker, EnterRunsTheCheckWithoutLeaving) {
  TJanelaDatePicker j;
  ASSERT_TRUE(Ativa(j.janela));
  j.picker->Clear();
  j.entra();
  j.edit()->setCursorPosition(0);
  Digita(j.edit(), "01022023");
  j.mudancas = 0;
  // Enter runs the same check as leaving. The day comes first, so 01/02/2023 is the first of
  // February.
  Tecla(j.edit(), Qt::Key_Return);
  EXPECT_EQ(j.picker->Date(), EncodeDate(2023, 2, 1));
  EXPECT_EQ(j.mudancas, 1);
  EXPECT_TRUE(j.edit()->hasFocus());
  // With Shift the key is the edit's own.
  j.picker->SetEditText("05/02/2023");
  // Shift+Enter does not run the check, so the date stays at 1 February although the edit shows
  // the fifth.
  Tecla(j.edit(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(j.picker->Date(), EncodeDate(2023, 2, 1));
}

TEST(DatePicker, ErasingEverythingAndLeavingGivesNoDate) {
  TJanelaDatePicker j;
  ASSERT_TRUE(Ativa(j.janela));
  j.picker->SetDate(EncodeDate(2021, 5, 10));
  j.entra();
  j.edit()->selectAll();
  // Only the mask is left, and that counts as no date rather than as an invalid one, so the old
  // date is not brought back.
  Tecla(j.edit(), Qt::Key_Delete);
  EXPECT_EQ(j.picker->EditText(), "  /  /    ");
  j.sai();
  EXPECT_EQ(j.picker->Date(), 0);
  EXPECT_EQ(j.picker->EditText(), "  /  /    ");
}

TEST(DatePicker, ConvertErrorHandler) {
  TJanelaDatePicker j;
  ASSERT_TRUE(Ativa(j.janela));
  TScriptedDialogsScope dialogos;
  QString recebido;
  // The handler gives the date to keep.
  j.picker->OnDateConvertError = [&](QObject* sender, const QString& texto, TDateTime& data, bool& levanta) {
    EXPECT_EQ(sender, j.picker);
    recebido = texto;
    data = EncodeDate(2000, 1, 1);
    levanta = false;
  };
  j.picker->SetDate(EncodeDate(2021, 5, 10));
  j.entra();
  j.picker->SetEditText("99/99/2021");
  j.sai();
  EXPECT_EQ(recebido, "99/99/2021");
  EXPECT_EQ(j.picker->Date(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(j.picker->EditText(), "01/01/2000");
  EXPECT_EQ(dialogos->CallCount(), 0);

  // The handler asks for the failure: no date, and the failure reaches the user.
  j.picker->OnDateConvertError = [](QObject*, const QString&, TDateTime&, bool& levanta) { levanta = true; };
  j.entra();
  j.picker->SetEditText("32/01/2021");
  // Called directly, the check lets the error reach the caller and leaves the date at 0.
  EXPECT_THROW(j.picker->VerificaData(), EConvertError);
  EXPECT_EQ(j.picker->Date(), 0);
  // The invalid text is set once more so that leaving has something to refuse; this time the error
  // ends in a dialog instead of reaching the test.
  j.picker->SetEditText("32/01/2021");
  j.sai();
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "'32/01/2021' is not a valid date");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
}

TEST(DatePicker, DoubleClickInTheEditGivesToday) {
  TJanelaDatePicker j;
  ASSERT_TRUE(Ativa(j.janela));
  j.picker->SetDate(EncodeDate(2001, 1, 1));
  QTest::mouseDClick(j.edit(), Qt::LeftButton);
  EXPECT_EQ(j.picker->Date(), ::Date());
}

TEST(DatePicker, ButtonDropsTheCalendarAndAPickSetsTheDate) {
  TJanelaDatePicker j;
  ASSERT_TRUE(Ativa(j.janela));
  j.picker->SetDate(EncodeDate(2021, 5, 10));
  int cliques = 0;
  j.picker->OnClick = [&](QObject*) { ++cliques; };
  QTest::mouseClick(j.picker->Button(), Qt::LeftButton);
  Processa();
  EXPECT_EQ(cliques, 1);
  EXPECT_TRUE(j.picker->IsDroppedDown());
  TDropDown* dd = j.picker->Calendario();
  ASSERT_TRUE(dd->isVisible());
  // The popup opens at the picker's lower left corner. Its position is global, so the picker's is
  // mapped through the window that contains it.
  EXPECT_EQ(dd->pos(), j.janela.mapToGlobal(j.picker->pos()) + QPoint(0, j.picker->height()));
  EXPECT_EQ(dd->Calendario()->selectedDate(), QDate(2021, 5, 10));

  // A double click on the title area does not close it; one on a day does, with that day.
  auto* navegacao = dd->Calendario()->findChild<QWidget*>("qt_calendar_navigationbar");
  // The object name is one Qt gives inside its calendar widget, so a Qt that named it differently
  // would stop the test here.
  ASSERT_NE(navegacao, nullptr);
  QTest::mouseDClick(navegacao, Qt::LeftButton, Qt::NoModifier, QPoint(5, navegacao->height() / 2));
  Processa();
  EXPECT_TRUE(dd->isVisible());
  auto* dias = dd->Calendario()->findChild<QTableView*>();
  ASSERT_NE(dias, nullptr);
  QModelIndex dia;
  // Starts at 1 to skip the header row and column. The grid also shows days of the neighbouring
  // months, but only their last or first days, so 20 occurs once.
  for (int l = 1; l < dias->model()->rowCount() && !dia.isValid(); ++l)
    for (int c = 1; c < dias->model()->columnCount(); ++c)
      if (dias->model()->index(l, c).data().toInt() == 20) {
        dia = dias->model()->index(l, c);
        break;
      }
  ASSERT_TRUE(dia.isValid());
  const QPoint centro = dias->visualRect(dia).center();
  QTest::mouseClick(dias->viewport(), Qt::LeftButton, Qt::NoModifier, centro);
  QTest::mouseDClick(dias->viewport(), Qt::LeftButton, Qt::NoModifier, centro);
  Processa();
  EXPECT_FALSE(dd->isVisible());
  EXPECT_FALSE(j.picker->IsDroppedDown());
  EXPECT_EQ(j.picker->Date(), EncodeDate(2021, 5, 20));
}

TEST(DatePicker, ClosingThePopupAnyWayReportsTheCalendarDate) {
  TJanelaDatePicker j;
  ASSERT_TRUE(Ativa(j.janela));
  j.picker->SetDate(0);
  QTest::mouseClick(j.picker->Button(), Qt::LeftButton);
  Processa();
  TDropDown* dd = j.picker->Calendario();
  ASSERT_TRUE(dd->isVisible());
  EXPECT_EQ(dd->Calendario()->selectedDate(), QDate::currentDate());  // no date: today
  // Selects a date without a click on a day. Closing the popup by itself has to be enough to hand
  // that date to the picker.
  dd->Calendario()->setSelectedDate(QDate(2022, 8, 9));
  dd->close();
  Processa();
  EXPECT_EQ(j.picker->Date(), EncodeDate(2022, 8, 9));
  EXPECT_FALSE(j.picker->IsDroppedDown());
}

TEST(DatePicker, EnabledGoesToEditAndButton) {
  TDatePicker p;
  p.SetEnabled(false);
  EXPECT_FALSE(p.Enabled());
  EXPECT_FALSE(p.Edit()->isEnabled());
  EXPECT_FALSE(p.Button()->isEnabled());
  p.SetEnabled(true);
  EXPECT_TRUE(p.Edit()->isEnabled());
  EXPECT_TRUE(p.Button()->isEnabled());
}

TEST(DatePicker, FormFileSettingsAtCreation) {
  TDatePicker p;
  EXPECT_EQ(p.HeaderColor(), QColor(0, 0, 128));
  EXPECT_EQ(p.FooterColor(), QColor(192, 192, 192));
  EXPECT_EQ(p.TodayColor(), QColor(255, 0, 0));
  EXPECT_TRUE(p.DayNameFont().Fonte.bold());
  EXPECT_EQ(p.SelectedDateFont().Cor, QColor(0, 0, 255));
  EXPECT_EQ(p.TodayCaption(), "\"Hoje: \"d \" de \" mmmm, yyy");
  // The inner quotation marks belong to the pattern and count towards the 26 characters.
  EXPECT_EQ(p.TodayCaption().size(), 26);
  EXPECT_FALSE(p.Checked());
  EXPECT_FALSE(p.AllowNoDate());
  EXPECT_EQ(p.size(), QSize(120, 21));
}

}  // namespace
