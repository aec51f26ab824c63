/*
 * Exercises a month/year combo box and its modal month picker with real focus changes and clicks,
 * then checks the text left in the edit. A small window supplies a second line edit that takes the
 * focus away, which is what triggers the validity warning. The picker tests register a callback
 * before they open the drop-down; the callback works the dialog and copies out what it showed, and
 * the assertions run once the dialog has closed. The last tests call the placement arithmetic and
 * the picker form directly, without the combo box around them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "ControlesTeste.h"
#include "controls/FCalMes.h"
#include "controls/MesAnoEdit.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

using namespace ControlesTeste;

// initStyleOption is protected in QComboBox, so finding where the arrow is drawn takes a subclass.
class TMesAnoEditTeste : public TMesAnoEdit {
 public:
  using TMesAnoEdit::TMesAnoEdit;
  QPoint CentroDoBotao() {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Asking the style for the arrow's rectangle keeps the click on target whatever style or size
    // is in use; the point is in the widget's own coordinates, as mouseClick expects.
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this).center();
  }
};

struct TJanelaMesAno {
  // Parent of both edits, so the raw pointers below stay valid exactly as long as this widget
  // does.
  QWidget janela;
  QLineEdit* outro;
  TMesAnoEditTeste* edit;
  TJanelaMesAno() {
    auto* l = new QVBoxLayout(&janela);
    outro = new QLineEdit(&janela);
    edit = new TMesAnoEditTeste(&janela);
    edit->setObjectName("edtMesAno");
    l->addWidget(outro);
    l->addWidget(edit);
  }
  // The window must already be active, or Qt delivers no focus events. Events are processed after
  // each step so that the edit really gains the focus before it loses it.
  void entraESai() {
    edit->setFocus();
    Processa();
    outro->setFocus();
    Processa();
  }
  // Register the AoAbrir callback before calling this: the tests read the picker's outcome as soon
  // as it returns.
  void abre() {
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->CentroDoBotao());
    Processa();
  }
};

TEST(MesAnoEdit, NewControlShowsTheCurrentMonth) {
  TMesAnoEdit e;
  const QDate hoje = QDate::currentDate();
  // The month is padded to two digits, so March gives "03", while the year is written as it is.
  EXPECT_EQ(e.Text(), QString("%1/%2").arg(hoje.month(), 2, 10, QLatin1Char('0')).arg(hoje.year()));
  EXPECT_EQ(TCustomMesAnoEdit::TextoMesAno(EncodeDate(2026, 12, 5)), "12/2026");
  // Year 7, not 2007: a year below 100 is written with two digits, giving "03/07", while 2026
  // keeps all four.
  EXPECT_EQ(TCustomMesAnoEdit::TextoMesAno(EncodeDate(7, 3, 5)), "03/07");
  EXPECT_EQ(e.maxVisibleItems(), 8);
  EXPECT_EQ(e.lineEdit()->maxLength(), 255);
}

TEST(MesAnoEdit, LeavingWarnsOfATextThatIsNotAMonthOfAYear) {
  struct {
    const char* texto;
    // "7/2021" warns because the month lacks its leading zero, while "07-21" passes: a dash and a
    // two-digit year are both accepted.
    bool avisa;
  } casos[] = {{"13/2021", true}, {"7/2021", true}, {"ab/2021", true}, {"07/2021", false}, {"07-21", false}};
  for (const auto& c : casos) {
    // A new scope for each case starts the call count at zero.
    TScriptedDialogsScope dialogos;
    TJanelaMesAno j;
    ASSERT_TRUE(Ativa(j.janela));
    j.edit->SetText(c.texto);
    j.entraESai();
    if (c.avisa) {
      ASSERT_EQ(dialogos->CallCount(), 1) << c.texto;
      EXPECT_EQ(dialogos->LastCall().Text, QString("[%1] não é um Mês/Ano válido.").arg(c.texto));
      EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
      EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
    } else {
      EXPECT_EQ(dialogos->CallCount(), 0) << c.texto;
    }
    EXPECT_EQ(j.edit->Text(), c.texto);  // kept either way
  }
}

TEST(MesAnoEdit, PickerNextYearThenMarch) {
  TJanelaMesAno j;
  ASSERT_TRUE(Ativa(j.janela));
  j.edit->SetText("07/2021");
  int mudancas = 0;
  // Attached after SetText, so the count covers the picker alone. Stepping the year inside it must
  // not notify; the chosen month notifies once.
  j.edit->OnChange = [&](QObject*) { ++mudancas; };
  QString ano;
  QString legenda;
  AoAbrir<TFCalMes>([&](TFCalMes* f) {
    EXPECT_TRUE(j.edit->CalMesAtivo());
    ano = f->LblAno->text();
    legenda = f->findChild<QToolButton*>("BtnFev")->text();
    f->findChild<QToolButton*>("BtnProxAno")->click();
    f->findChild<QToolButton*>("BtnMar")->click();
  });
  j.abre();
  EXPECT_EQ(ano, "2021");
  EXPECT_EQ(legenda, "FEV");
  EXPECT_EQ(j.edit->Text(), "03/2022");
  EXPECT_FALSE(j.edit->CalMesAtivo());
  EXPECT_EQ(mudancas, 1);
}

// A two-digit year is read as written: the picker opens on the year 21 and a month chosen
// there stays in it; a year button shows the year it reaches in four digits.
TEST(MesAnoEdit, PickerOnATwoDigitYearShowsThatYear) {
  struct Caso {
    bool muda;
    const char* ano;
    const char* texto;
  };
  // One step forward from 21 reaches 22, shown as 2022, and the edit then receives that four-digit
  // form.
  for (const Caso& c : {Caso{false, "21", "03/21"}, Caso{true, "2022", "03/2022"}}) {
    TJanelaMesAno j;
    ASSERT_TRUE(Ativa(j.janela));
    j.edit->SetText("07-21");
    QString ano;
    AoAbrir<TFCalMes>([&](TFCalMes* f) {
      if (c.muda) f->findChild<QToolButton*>("BtnProxAno")->click();
      ano = f->LblAno->text();
      f->findChild<QToolButton*>("BtnMar")->click();
    });
    j.abre();
    EXPECT_EQ(ano, c.ano);
    EXPECT_EQ(j.edit->Text(), c.texto);
  }
}

TEST(MesAnoEdit, PickerOnAnInvalidTextStartsOnTodaysYear) {
  TJanelaMesAno j;
  ASSERT_TRUE(Ativa(j.janela));
  j.edit->SetText("xx/abcd");
  QString ano;
  AoAbrir<TFCalMes>([&](TFCalMes* f) {
    ano = f->LblAno->text();
    // Moves the picker's own year after the label was read, so the unchanged text proves that
    // Escape discards a step already made.
    f->findChild<QToolButton*>("BtnAnoAnt")->click();
    QTest::keyClick(f, Qt::Key_Escape);  // closes without choosing
  });
  j.abre();
  EXPECT_EQ(ano, QString::number(QDate::currentDate().year()));
  EXPECT_EQ(j.edit->Text(), "xx/abcd");
}

// In the first case x is 100 + 1 and y is 100 + 25 + 1 = 126. In the second, a picker below would
// end past 768 and one starting at 951 would end past 1024, so it goes to x = 836 and y = 568.
TEST(MesAnoEdit, PickerPositionKeepsItOnTheScreen) {
  const QRect tela(0, 0, 1024, 768);
  const QSize calMes(187, 172);
  // Below and one pixel right of the control's left edge.
  EXPECT_EQ(TCustomMesAnoEdit::PosicaoCalMes(QRect(100, 100, 80, 25), calMes, tela), QPoint(101, 126));
  // Near the bottom-right corner: above it and shifted left.
  EXPECT_EQ(TCustomMesAnoEdit::PosicaoCalMes(QRect(950, 740, 80, 25), calMes, tela), QPoint(1024 - 187 - 1, 740 - 172));
}

TEST(FCalMes, MonthButtonsAndYearButtons) {
  TFCalMes f;
  // A leap day, because the next year has none: the step to 2025 has to fall back to the 28th.
  f.VData = EncodeDate(2024, 2, 29);
  f.MostraAno();
  f.show();
  EXPECT_EQ(f.size(), QSize(187, 172));
  EXPECT_EQ(f.findChild<QToolButton*>("BtnJan")->text(), "JAN");
  EXPECT_EQ(f.findChild<QToolButton*>("BtnDez")->toolTip(), "dezembro");
  EXPECT_EQ(f.BtnAnoAnt->toolTip(), "Ano anterior");
  EXPECT_EQ(f.BtnProxAno->toolTip(), "Próximo ano");
  EXPECT_EQ(f.findChild<QToolButton*>("BtnMar")->size(), QSize(46, 46));
  f.BtnProxAno->click();
  EXPECT_EQ(f.VData, EncodeDate(2025, 2, 28));
  EXPECT_EQ(f.LblAno->text(), "2025");
  f.BtnAnoAnt->click();
  f.BtnAnoAnt->click();
  EXPECT_EQ(f.LblAno->text(), "2023");
  f.findChild<QToolButton*>("BtnNov")->click();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  // A month button accepts the dialog and sets the day to 1, whatever day was there before.
  EXPECT_EQ(f.VData, EncodeDate(2023, 11, 1));
}

// A new control starts with the current month as its text, so the empty text shows that Clear
// removes it along with the items.
TEST(MesAnoEdit, ClearEmptiesTextAndItems) {
  TMesAnoEdit e;
  e.addItems({"01/2020", "02/2020"});
  e.Clear();
  EXPECT_EQ(e.count(), 0);
  EXPECT_EQ(e.Text(), "");
}

}  // namespace
