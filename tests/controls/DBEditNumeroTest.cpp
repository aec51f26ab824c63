/*
 * Drives a numeric edit bound to a float field and checks both the text shown and the value that
 * reaches the dataset. The fixture builds two records and a window holding the edit and a plain
 * line edit. Tests that type activate the window and move the focus in first, since entering swaps
 * the display text for the editing text and leaving writes the value back.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "ControlesTeste.h"
#include "controls/Calculadora.h"
#include "controls/DBEditNumero.h"
#include "controls/DataSource.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

using namespace ControlesTeste;

class DBEditNumeroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cds.SetName("cdsItem");
    cds.FieldDefs().Add("CODIGO", ftInteger);
    cds.FieldDefs().Add("VALOR", ftFloat);
    cds.CreateDataSet();
    for (auto [c, v] : {std::pair{1, 1234.5}, std::pair{2, 7.25}}) {
      cds.Append();
      cds.FieldByName("CODIGO")->SetAsInteger(c);
      cds.FieldByName("VALOR")->SetAsFloat(v);
      cds.Post();
    }
    cds.MergeChangeLog();
    cds.First();
    ds.SetDataSet(&cds);
    auto* l = new QVBoxLayout(&janela);
    outro = new QLineEdit(&janela);
    edit = new TDBEditNumero(&janela);
    edit->setObjectName("edtValor");
    l->addWidget(outro);
    l->addWidget(edit);
  }
  // The mask is set before the source, so it is already there when the field's text first comes
  // in.
  void Liga(const QString& mascara) {
    edit->SetMascaraEdicao(mascara);
    edit->SetDataField("VALOR");
    edit->SetDataSource(&ds);
  }
  void entra() {
    edit->setFocus();
    Processa();
  }
  void sai() {
    outro->setFocus();
    Processa();
  }
  TClientDataSet cds;
  TDataSource ds;
  QWidget janela;
  QLineEdit* outro;
  TDBEditNumero* edit;
};

TEST_F(DBEditNumeroTest, ShowsTheFieldFormattedWithTheMask) {
  Liga("###,###,##0.00");
  // The mask becomes the field's display format once the field's text came in.
  EXPECT_EQ(cds.FieldByName("VALOR")->DisplayFormat(), "###,###,##0.00");
  // Moving away and back makes the edit read the field again, now through the display format.
  cds.Next();
  EXPECT_EQ(edit->text(), "7,25");
  cds.First();
  EXPECT_EQ(edit->text(), "1.234,50");
}

TEST_F(DBEditNumeroTest, KeyOverTheWholeValueReplacesIt) {
  Liga("###,###,##0.00");
  cds.First();
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  EXPECT_EQ(edit->text(), "1234,5");  // the field's value for editing
  EXPECT_EQ(edit->selectedText(), edit->text());
  EXPECT_EQ(cds.State(), dsBrowse);
  // Entry selected the whole text, so this key replaces 1234,5 and also moves the dataset to
  // dsEdit. The next keys are appended, giving 78,5.
  Digita(edit, "7");
  EXPECT_EQ(edit->text(), "7");
  EXPECT_EQ(cds.State(), dsEdit);
  Digita(edit, "8,5");
  sai();
  EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR")->AsFloat(), 78.5);
  EXPECT_EQ(edit->text(), "78,50");  // formatted without grouping
}

// The mask limits the digits: ##0.00 cuts 1234 to three integer digits and 12,345 to two decimals,
// and a minus after digits is dropped. Under ####, 12,3 keeps its comma but loses the 3.
TEST_F(DBEditNumeroTest, TypingFilter) {
  struct {
    const char* mascara;
    const char* digitado;
    const char* fica;
  } casos[] = {
      {"##0.00", "1234", "123"}, {"##0.00", "12,345", "12,34"}, {"##0.00", "12-3", "123"}, {"####", "12,3", "12,"}};
  for (const auto& c : casos) {
    TearDown();
    Liga(c.mascara);
    outro->setFocus();
    ASSERT_TRUE(Ativa(janela));
    entra();
    edit->selectAll();
    Tecla(edit, Qt::Key_Delete);  // clears the selected value and starts editing
    EXPECT_EQ(edit->text(), "");
    Digita(edit, c.digitado);
    EXPECT_EQ(edit->text(), c.fica) << c.mascara << " / " << c.digitado;
    // Cancelling before the focus moves keeps 1234.5 in the record for the next mask.
    cds.Cancel();
    sai();
  }
}

TEST_F(DBEditNumeroTest, LeavingWithAnInvalidNumberKeepsTheFocus) {
  TScriptedDialogsScope dialogos;
  Liga("##0.00");
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  edit->selectAll();
  Tecla(edit, Qt::Key_Delete);
  // A lone minus gets past the typing filter, so it is refused only on leaving.
  Digita(edit, "-");
  sai();
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR")->AsFloat(), 1234.5);
}

TEST_F(DBEditNumeroTest, EscapeBringsTheFieldBack) {
  Liga("##0.00");
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  // Drops the selection made on entry, so the 9 does not replace the whole value.
  edit->end(false);
  Digita(edit, "9");
  EXPECT_EQ(cds.State(), dsEdit);
  Tecla(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "1234,5");
}

TEST_F(DBEditNumeroTest, Calculator) {
  // One result on each side of the mask's limit: 999.99 fits three integer digits, 1000 needs a
  // fourth and empties the edit.
  for (double resultado : {999.99, 1000.0}) {
    TScriptedDialogsScope dialogos;
    Liga("##0.00");
    outro->setFocus();
    ASSERT_TRUE(Ativa(janela));
    entra();
    // Registered before the key that opens the calculator, because it answers in the user's place.
    AoAbrir<TCalculadora>([resultado](TCalculadora* c) {
      c->SetValue(resultado);
      c->accept();
    });
    Tecla(edit, Qt::Key_Control);
    QTest::keyClick(edit, Qt::Key_Control);
    Processa();
    ASSERT_TRUE(Ativa(janela));
    EXPECT_EQ(cds.State(), dsEdit);
    if (resultado < 1000) {
      EXPECT_EQ(edit->text(), "999,99");
      EXPECT_EQ(dialogos->CallCount(), 0);
    } else {
      EXPECT_EQ(edit->text(), "");
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Text, "Número inválido!");
    }
    cds.Cancel();
    sai();
  }
}

// The mask alone does not limit typing: without a source all five digits stay.
TEST_F(DBEditNumeroTest, WithoutDataSourceNothingIsFiltered) {
  edit->SetMascaraEdicao("##0.00");
  outro->setFocus();
  ASSERT_TRUE(Ativa(janela));
  entra();
  Digita(edit, "12345");
  EXPECT_EQ(edit->text(), "12345");
}

}  // namespace
