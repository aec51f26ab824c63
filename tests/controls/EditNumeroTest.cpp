/*
 * Drives a masked numeric edit with simulated focus changes and key presses and checks the text,
 * Value and ValorFloat that result. The window-based tests activate a small form, focus the edit
 * and type; those about formatting then move focus away, because the mask is applied on leaving
 * and not on each key. Others write Text and Value straight to an edit without a window. The
 * calculator is exercised both as the modal dialog opened by pressing Ctrl twice and on its own,
 * key by key.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "ControlesTeste.h"
#include "controls/Calculadora.h"
#include "controls/EditNumero.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

using namespace ControlesTeste;

// The second field gives focus somewhere to go, since the edit formats its text when it loses
// focus. Both children are parented to janela, so Qt deletes them with it and the raw pointers
// last as long as the struct.
struct TJanelaEditNumero {
  QWidget janela;
  TEditNumero* edit;
  QLineEdit* outro;
  explicit TJanelaEditNumero(const QString& mascara) {
    auto* l = new QVBoxLayout(&janela);
    edit = new TEditNumero(&janela);
    edit->setObjectName("edtNumero");
    edit->SetMascaraEdicao(mascara);
    outro = new QLineEdit(&janela);
    l->addWidget(edit);
    l->addWidget(outro);
  }
  void entra() {
    edit->setFocus();
    Processa();
  }
  void sai() {
    outro->setFocus();
    Processa();
  }
};

struct TCasoDigitacao {
  const char* mascara;
  const char* digitado;
  const char* fica;
};

TEST(EditNumero, TypingFilterKeepsWhatTheMaskAllows) {
  // Digits in the mask cap the typed ones: "##0.00" gives three before the comma and two after, so
  // "1234" stops at "123" and "12,345" at "12,34". A typed dot is dropped, turning "1.5" into
  // "15". A mask without decimals refuses the comma too, as does the empty mask, which sets no
  // length limit.
  const TCasoDigitacao casos[] = {
      {"##0.00", "1234", "123"},     {"##0.00", "12,345", "12,34"},
      {"##0.00", "1.5", "15"},       {"####", "12,3", "123"},
      {"####", "12345", "1234"},     {"0", "12345678901234", "1234567890123"},
      {"##0.00", "1234,5", "123,5"}, {"", "1234567,891", "1234567891"},
      {"##0.00", "a1b", "1"},        {"###,###,##0.00", "1234567891,123", "123456789,12"},
  };
  for (const auto& c : casos) {
    TJanelaEditNumero j(c.mascara);
    ASSERT_TRUE(Ativa(j.janela));
    j.entra();
    Digita(j.edit, c.digitado);
    EXPECT_EQ(j.edit->text(), c.fica) << c.mascara << " / " << c.digitado;
  }
}

TEST(EditNumero, MinusOnlyAtTheStart) {
  TJanelaEditNumero j("##0.00");
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  Digita(j.edit, "-12");
  EXPECT_EQ(j.edit->text(), "-12");
  j.edit->clear();
  // Unlike the keys refused above, a late minus makes the mask apply while the edit still has
  // focus, hence the added decimals.
  Digita(j.edit, "12-");
  // The text without its last character, written back through Text.
  EXPECT_EQ(j.edit->text(), "12,00");
}

TEST(EditNumero, LeavingFormatsWithTheMask) {
  TJanelaEditNumero j("###,###,##0.00");
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  Digita(j.edit, "1234,5");
  EXPECT_EQ(j.edit->Value(), 0);  // typing alone does not change Value
  j.sai();
  EXPECT_EQ(j.edit->text(), "1.234,50");
  EXPECT_DOUBLE_EQ(j.edit->Value(), 1234.5);
  EXPECT_DOUBLE_EQ(j.edit->ValorFloat(), 1234.5);
}

TEST(EditNumero, EnteringAGroupedValueKeepsIt) {
  TJanelaEditNumero j("###,###,##0.00");
  j.edit->SetText("1.234,56");
  EXPECT_EQ(j.edit->text(), "1.234,56");
  // Focus starts on the other field before activation, so that entra() is a real entry into the
  // edit.
  j.outro->setFocus();
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  // Entering removes the thousands dots, which the typing filter would not accept, and selects
  // everything.
  EXPECT_EQ(j.edit->text(), "1234,56");
  EXPECT_EQ(j.edit->selectedText(), "1234,56");
  Digita(j.edit, "7");  // replaces the selection
  EXPECT_EQ(j.edit->text(), "7");
  j.sai();
  EXPECT_EQ(j.edit->text(), "7,00");
  // Set while the edit has no focus; entering and leaving without typing must take the dots out
  // and put them back without altering the number.
  j.edit->SetValue(98765.4);
  j.entra();
  j.sai();
  EXPECT_EQ(j.edit->text(), "98.765,40");
  EXPECT_DOUBLE_EQ(j.edit->Value(), 98765.4);
}

TEST(EditNumero, LeavingWithTextThatIsNotANumberEmptiesTheEdit) {
  TScriptedDialogsScope dialogos;
  TJanelaEditNumero j("##0.00");
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  // A second comma gets past the typing filter, so the bad text is caught only on leaving, and
  // without a dialog.
  Digita(j.edit, "1,2,");
  EXPECT_EQ(j.edit->text(), "1,2,");
  j.sai();
  EXPECT_EQ(j.edit->text(), "");
  EXPECT_EQ(j.edit->Value(), 0);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST(EditNumero, EmptyMaskNeitherLimitsNorFormats) {
  TJanelaEditNumero j("");
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  // Seventeen digits go beyond the thirteen that the mask "0" accepts.
  Digita(j.edit, "12345678901234567");
  j.sai();
  EXPECT_EQ(j.edit->text(), "12345678901234567");
}

TEST(EditNumero, WritingTextAndValue) {
  TEditNumero e;
  int mudancas = 0;
  e.OnChange = [&](QObject*) { ++mudancas; };
  e.SetMascaraEdicao("###,###,##0.00");
  e.SetText("1.234,56");
  EXPECT_EQ(e.text(), "1.234,56");
  EXPECT_DOUBLE_EQ(e.Value(), 1234.56);
  EXPECT_DOUBLE_EQ(e.ValorFloat(), 1234.56);
  EXPECT_EQ(mudancas, 1);

  // Text that does not look numeric clears the edit quietly, whereas "1-2" further down throws.
  e.SetText("abc");
  EXPECT_EQ(e.text(), "");
  EXPECT_EQ(e.Value(), 0);
  EXPECT_EQ(mudancas, 1);  // emptied without OnChange

  e.SetMascaraEdicao("##0.00");
  e.SetValue(7.5);
  EXPECT_EQ(e.text(), "7,50");
  // 1.005 has no exact binary form, so the rounded digits are not asserted, only that Text()
  // carries no outer spaces.
  e.SetValue(1.005);
  EXPECT_EQ(e.Text(), e.text().trimmed());

  e.SetMascaraEdicao("0");
  e.SetText("42");
  EXPECT_EQ(e.text(), "42");
  // The short mask reads back widened to thirteen digit places, which is where the typing limit
  // for "0" comes from.
  EXPECT_EQ(e.MascaraEdicao(), "############0");

  // Numeric-looking texts that are not numbers reach the caller.
  EXPECT_THROW(e.SetText("1-2"), EConvertError);
  EXPECT_THROW(e.SetText("1,2,3"), EConvertError);
}

TEST(EditNumero, ValorFloatNeverFails) {
  TEditNumero e;
  struct {
    const char* texto;
    double valor;
  } casos[] = {{"", 0}, {"abc", 0}, {" 1.234,5 ", 1234.5}, {"-3,25", -3.25}, {"12", 12}, {"1,2,3", 0}};
  for (const auto& c : casos) {
    // Written with Qt's setText because SetText throws on texts such as "1,2,3", and here they
    // must reach ValorFloat as they are.
    e.setText(c.texto);
    EXPECT_DOUBLE_EQ(e.ValorFloat(), c.valor) << c.texto;
  }
  // Read the same way whatever the process's decimal separator.
  FormatSettings().DecimalSeparator = '.';
  e.setText("1.234,5");
  EXPECT_DOUBLE_EQ(e.ValorFloat(), 1234.5);
  // The setting is shared by the process, so the comma must return before later tests run. EXPECT
  // does not end the test early, so this line is still reached after a failed check.
  FormatSettings().DecimalSeparator = ',';
}

TEST(EditNumero, CalculatorAfterCtrlTwice) {
  struct {
    const char* mascara;
    double resultado;
    const char* fica;
    bool erro;
  } casos[] = {
      {"##0.00", 1000, "", true},
      {"##0.00", 999.99, "999,99", false},
      {"", 5, "12", false},  // an empty mask ignores the result
  };
  // 1000 needs four digits before the comma where the mask has room for three, so the edit is
  // emptied and an error shown; 999.99 is the largest value that fits.
  for (const auto& c : casos) {
    TScriptedDialogsScope dialogos;
    TJanelaEditNumero j(c.mascara);
    ASSERT_TRUE(Ativa(j.janela));
    j.entra();
    Digita(j.edit, "12");
    const double resultado = c.resultado;
    // Registered before the key presses because the second Ctrl opens the dialog modally, and
    // something has to close it.
    AoAbrir<TCalculadora>([resultado](TCalculadora* calc) {
      calc->SetValue(resultado);
      calc->accept();
    });
    Tecla(j.edit, Qt::Key_Control);
    Tecla(j.edit, Qt::Key_Control);
    EXPECT_EQ(j.edit->text(), c.fica) << c.mascara << " " << c.resultado;
    if (c.erro) {
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Text, "Número inválido!");
      EXPECT_EQ(dialogos->LastCall().Type, mtError);
    } else {
      EXPECT_EQ(dialogos->CallCount(), 0);
    }
  }
}

TEST(EditNumero, CalculatorCancelledOrInterrupted) {
  TJanelaEditNumero j("##0.00");
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  Digita(j.edit, "12");
  AoAbrir<TCalculadora>([](TCalculadora* calc) {
    calc->SetValue(50);
    calc->reject();
  });
  Tecla(j.edit, Qt::Key_Control);
  Tecla(j.edit, Qt::Key_Control);
  EXPECT_EQ(j.edit->text(), "12");
  // Another key between the two presses starts the count again: no calculator opens.
  Tecla(j.edit, Qt::Key_Control);
  Tecla(j.edit, Qt::Key_Shift);
  Tecla(j.edit, Qt::Key_Control);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Calculadora, KeysAndOperations) {
  TCalculadora c;
  c.SetValue(1.5);
  for (QChar k : QString("+2,25=")) c.Tecla(k);
  EXPECT_DOUBLE_EQ(c.Value(), 3.75);
  EXPECT_EQ(c.Visor(), "3,75");
  // Operations run left to right on the value already shown: 3.75 * 4 is 15, less 1 is 14.
  for (QChar k : QString("*4-1=")) c.Tecla(k);
  EXPECT_DOUBLE_EQ(c.Value(), 14);
  // Dividing by zero leaves an error state in which Value reads 0, until C clears it.
  for (QChar k : QString("/0=")) c.Tecla(k);
  EXPECT_TRUE(c.Erro());
  EXPECT_EQ(c.Visor(), "Error");
  EXPECT_EQ(c.Value(), 0);
  c.Tecla('C');
  EXPECT_FALSE(c.Erro());
  for (QChar k : QString("123\b")) c.Tecla(k);
  EXPECT_EQ(c.Visor(), "12");
}

}  // namespace
