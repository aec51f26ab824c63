/*
 * Checks how the currency edit turns keys into an amount, shows and colours it, handles negatives
 * and hands operators to the calculator, and how its display properties format and parse text.
 * Tests that type work on a window with two fields, so that focus can really enter and leave the
 * edit. They activate the window, move the focus in and only then send keys. Values set by code
 * and values typed follow different rules, so both ways are tried.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "ControlesTeste.h"
#include "controls/Calculadora.h"
#include "controls/cxMoedaEdit.h"

namespace {

using namespace ControlesTeste;

// The fields are children of janela, which deletes them, so the raw pointers are valid as long as
// this struct lives.
struct TJanelaMoeda {
  QWidget janela;
  QLineEdit* outro;
  TcxMoedaEdit* edit;
  TJanelaMoeda() {
    auto* l = new QVBoxLayout(&janela);
    outro = new QLineEdit(&janela);
    edit = new TcxMoedaEdit(&janela);
    edit->setObjectName("edtValor");
    l->addWidget(outro);
    l->addWidget(edit);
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

QColor CorDoTexto(const TcxMoedaEdit& e) { return e.palette().color(QPalette::Text); }

TEST(cxMoedaEdit, NewControlShowsZero) {
  TcxMoedaEdit e;
  EXPECT_EQ(e.text(), "0,00");
  EXPECT_TRUE(e.NegativoVermelho());
  EXPECT_FALSE(e.AceitaNegativo());
  EXPECT_EQ(e.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  e.SetMostrarSimboloMoeda(true);
  EXPECT_EQ(e.text(), "R$ 0,00");
  // A negative set by code is shown although AceitaNegativo is false; that setting acts on typing
  // and on entering the field.
  e.SetValue(-1234.5);
  EXPECT_EQ(e.text(), "R$ -1.234,50");
  e.SetMostrarSimboloMoeda(false);
  EXPECT_EQ(e.text(), "-1.234,50");
  EXPECT_EQ(e.Properties().DisplayFormat, ",0.00;-,0.00");
  // A null value shows nothing, unlike zero, which shows "0,00".
  e.SetEditValue(QVariant());
  EXPECT_EQ(e.text(), "");
}

TEST(cxMoedaEdit, DigitsEnterAsCents) {
  TJanelaMoeda j;
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  QStringList vistos;
  j.edit->end(false);
  for (char c : {'1', '2', '3'}) {
    // Qt's codes for the digit keys equal the characters, so '1' converts straight to Key_1.
    Tecla(j.edit, Qt::Key(c));
    vistos << j.edit->text();
  }
  EXPECT_EQ(vistos, (QStringList{"0,01", "0,12", "1,23"}));
  Tecla(j.edit, Qt::Key_Backspace);
  EXPECT_EQ(j.edit->text(), "0,12");
  EXPECT_DOUBLE_EQ(j.edit->Value(), 0.12);
  // The digits follow the 12 cents already there: 12 and then 3456 make 123456 cents.
  Digita(j.edit, "3456");
  EXPECT_EQ(j.edit->text(), "1.234,56");
  Digita(j.edit, "ab");  // other characters are swallowed
  EXPECT_EQ(j.edit->text(), "1.234,56");
}

TEST(cxMoedaEdit, DigitOverAFullSelectionStartsFromZero) {
  TJanelaMoeda j;
  j.edit->SetValue(87.65);
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  // Without the selection the 5 would be appended, giving 876,55.
  j.edit->selectAll();
  Digita(j.edit, "5");
  EXPECT_EQ(j.edit->text(), "0,05");
}

TEST(cxMoedaEdit, MaximumLength) {
  TJanelaMoeda j;
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  j.edit->SetValue(1234567890123.45);
  // These are 15 digits, the most the field takes: a sixteenth is ignored, while Backspace still
  // drops the last one.
  ASSERT_EQ(j.edit->text(), "1.234.567.890.123,45");
  j.edit->end(false);
  Digita(j.edit, "9");
  EXPECT_EQ(j.edit->text(), "1.234.567.890.123,45");
  Tecla(j.edit, Qt::Key_Backspace);
  EXPECT_EQ(j.edit->text(), "123.456.789.012,34");
}

TEST(cxMoedaEdit, PointNegatesOnlyWhenNegativesAreAccepted) {
  for (bool aceita : {true, false}) {
    TJanelaMoeda j;
    j.edit->SetAceitaNegativo(aceita);
    ASSERT_TRUE(Ativa(j.janela));
    j.entra();
    j.edit->end(false);
    Digita(j.edit, "123.");
    EXPECT_EQ(j.edit->text(), aceita ? "-1,23" : "1,23");
    EXPECT_EQ(CorDoTexto(*j.edit), aceita ? QColor(Qt::red) : QColor(Qt::black));
  }
}

TEST(cxMoedaEdit, NegativeValueTurnsPositiveOnEntering) {
  TJanelaMoeda j;
  j.outro->setFocus();
  ASSERT_TRUE(Ativa(j.janela));
  // Set while the other field has the focus, because the sign is changed at the moment of
  // entering.
  j.edit->SetValue(-4.5);
  EXPECT_EQ(CorDoTexto(*j.edit), QColor(Qt::red));
  j.entra();
  EXPECT_DOUBLE_EQ(j.edit->Value(), 4.5);
  EXPECT_EQ(j.edit->text(), "4,50");
  EXPECT_EQ(j.edit->selectedText(), "4,50");  // auto-select
  EXPECT_EQ(CorDoTexto(*j.edit), QColor(Qt::black));

  TJanelaMoeda k;
  k.edit->SetAceitaNegativo(true);
  k.outro->setFocus();
  ASSERT_TRUE(Ativa(k.janela));
  k.edit->SetValue(-4.5);
  k.entra();
  EXPECT_DOUBLE_EQ(k.edit->Value(), -4.5);
}

TEST(cxMoedaEdit, EscapeAndDeleteGiveZero) {
  TJanelaMoeda j;
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  j.edit->SetValue(12.34);
  Tecla(j.edit, Qt::Key_Escape);
  EXPECT_EQ(j.edit->text(), "0,00");
  j.edit->SetValue(12.34);
  Tecla(j.edit, Qt::Key_Delete);
  EXPECT_EQ(j.edit->text(), "0,00");
  EXPECT_EQ(j.edit->Value(), 0);
}

TEST(cxMoedaEdit, ReadOnlyIgnoresDigits) {
  TJanelaMoeda j;
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  j.edit->SetValue(1);
  j.edit->setReadOnly(true);
  j.edit->end(false);
  Digita(j.edit, "5");
  EXPECT_EQ(j.edit->text(), "1,00");
}

TEST(cxMoedaEdit, OperatorOpensTheCalculatorWithItAsFirstKey) {
  TJanelaMoeda j;
  ASSERT_TRUE(Ativa(j.janela));
  j.entra();
  j.edit->SetValue(1.23);
  // Registered before the key is sent, since the calculator opens and closes while that key is
  // handled. The edit's 1,23, the "+" and the 2 give 3,23.
  AoAbrir<TCalculadora>([](TCalculadora* c) {
    c->Tecla('2');
    QTest::keyClick(c, Qt::Key_Return);  // "=" and OK
  });
  Tecla(j.edit, Qt::Key_Plus);
  EXPECT_EQ(j.edit->text(), "3,23");

  // 3,23 divided by 0 leaves the calculator's error text in the edit.
  AoAbrir<TCalculadora>([](TCalculadora* c) {
    c->Tecla('0');
    QTest::keyClick(c, Qt::Key_Return);
  });
  Tecla(j.edit, Qt::Key_Slash);
  EXPECT_EQ(j.edit->text(), "Error");
  // Entering again after the calculator's error starts from zero.
  ASSERT_TRUE(Ativa(j.janela));  // the window comes back after the calculator
  EXPECT_EQ(j.edit->text(), "Error");
  j.sai();
  j.entra();
  EXPECT_EQ(j.edit->text(), "0,00");

  j.edit->SetValue(5);
  // Escape abandons the calculation, and the pending "*" leaves the value alone.
  AoAbrir<TCalculadora>([](TCalculadora* c) { QTest::keyClick(c, Qt::Key_Escape); });
  Tecla(j.edit, Qt::Key_Asterisk);
  EXPECT_EQ(j.edit->text(), "5,00");
}

TEST(cxCurrencyCalcProperties, DisplayText) {
  TcxCurrencyCalcProperties p;
  EXPECT_TRUE(p.DisplayFormatAssigned);
  EXPECT_EQ(p.DisplayFormat, TcxCurrencyCalcProperties::DefaultDisplayFormat());
  EXPECT_EQ(p.GetDisplayText(QVariant()), "");
  EXPECT_EQ(p.GetDisplayText(1234.5), "R$ 1.234,50");
  // With no format the number is written plainly: decimal comma, no symbol and no padding zeros.
  p.DisplayFormat.clear();
  EXPECT_EQ(p.GetDisplayText(1234.5), "1234,5");
  p.UseThousandSeparator = true;
  EXPECT_EQ(p.GetDisplayText(1234567.25), "1.234.567,25");
  p.ScientificFormat = true;
  // Precision does not pad the mantissa: 1500 gives 1,5E+3 and not 1,5000E+3.
  p.Precision = 5;
  EXPECT_EQ(p.GetDisplayText(1500), "1,5E+3");
  EXPECT_EQ(p.GetDisplayText(0.00025), "2,5E-4");
  double v = 0;
  QString erro;
  // The way back from shown text to number: symbol and thousand points are dropped, and the comma
  // becomes the decimal point.
  EXPECT_TRUE(p.ValidateDisplayValue("R$ 1.234,50", v, erro));
  EXPECT_DOUBLE_EQ(v, 1234.5);
  EXPECT_FALSE(p.ValidateDisplayValue("12x", v, erro));
  EXPECT_FALSE(erro.isEmpty());
}

}  // namespace
