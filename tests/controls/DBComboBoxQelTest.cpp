/*
 * Checks a combo box that shows one text and stores another value, first on its own and then bound
 * to a dataset field. Items and values are parallel lists, so an index found in one selects the
 * entry in the other. Changes come from code through SetValue, from keys and from the wheel, and
 * when a field is bound they go to the current record, unless the dataset refuses editing. In the
 * other direction, moving or cancelling in the dataset updates the choice shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ControlesTeste.h"
#include "controls/DBComboBoxQel.h"
#include "controls/DataSource.h"
#include "platform/data/ClientDataSet.h"

namespace {

using namespace ControlesTeste;

// "D" is at index 1 of the values, so item 1, Devedora, is shown and OnChange is raised once. A
// code missing from the list clears the choice (index -1) instead of keeping the previous one.
TEST(DBComboBoxQel, ValueSelectsByCode) {
  TDBComboBoxQel c;
  c.SetItems({"Credora", "Devedora", "Ambos"});
  c.SetValues({"C", "D", "A"});
  int mudancas = 0;
  c.OnChange = [&](QObject*) { ++mudancas; };
  c.SetValue("D");
  EXPECT_EQ(c.ItemIndex(), 1);
  EXPECT_EQ(c.currentText(), "Devedora");
  EXPECT_EQ(c.Value(), "D");
  EXPECT_EQ(mudancas, 1);
  c.SetValue("D");  // already selected: no change
  EXPECT_EQ(mudancas, 1);
  c.SetValue("d");  // codes are case-sensitive
  EXPECT_EQ(c.ItemIndex(), -1);
  c.SetValue("X");
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_EQ(c.Value(), "");
}

// The wheel over a combo without the focus leaves its choice (and gives it no focus); with the
// focus it moves the choice and raises OnChange.
TEST(DBComboBoxQel, TheWheelChangesTheChoiceOnlyWithTheFocus) {
  QWidget janela;
  auto* l = new QVBoxLayout(&janela);
  auto* outro = new QLineEdit(&janela);
  auto* c = new TDBComboBoxQel(&janela);
  l->addWidget(outro);
  l->addWidget(c);
  c->SetItems({"Credora", "Devedora", "Ambos"});
  c->SetValues({"C", "D", "A"});
  int mudancas = 0;
  c->OnChange = [&](QObject*) { ++mudancas; };
  janela.show();
  // Qt gives the keyboard focus only to widgets of the active window, so without this line the
  // focus checks below could not hold.
  QApplication::setActiveWindow(&janela);
  outro->setFocus();
  c->SetValue("C");
  // Selecting "C" by code may itself raise OnChange; the count restarts so that it covers only the
  // wheel.
  mudancas = 0;
  const auto roda = [c] {
    const QPointF p(c->width() / 2.0, c->height() / 2.0);
    // An angle of -120 is one notch towards the user, which moves the choice one entry down, from
    // C to D.
    QWheelEvent e(p, c->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(c, &e);
  };
  roda();
  EXPECT_EQ(c->Value(), "C");
  EXPECT_EQ(mudancas, 0);
  EXPECT_FALSE(c->hasFocus());
  c->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(c->hasFocus());
  roda();
  EXPECT_EQ(c->Value(), "D");
  EXPECT_EQ(mudancas, 1);
}

// When an entry's stored value is empty, SetValue falls back to its text. Value() then returns the
// same empty string as a combo with no choice, so ItemIndex() or ValorDoItem() is needed to tell
// them apart. An index outside the list, such as 7, gives an empty string.
TEST(DBComboBoxQel, EntryWithoutValueIsMatchedByItsText) {
  TDBComboBoxQel c;
  c.SetItems({"FORMULÁRIO PADRÃO LASER", "MATRICIAL", "OUTRO"});
  c.SetValues({"1", "", "3"});
  c.SetValue("MATRICIAL");
  EXPECT_EQ(c.ItemIndex(), 1);
  EXPECT_EQ(c.Value(), "");  // reading gives the (empty) stored value
  EXPECT_EQ(c.ValorDoItem(1), "MATRICIAL");
  EXPECT_EQ(c.ValorDoItem(0), "1");
  EXPECT_EQ(c.ValorDoItem(7), "");
}

TEST(DBComboBoxQel, BoundToAField) {
  TClientDataSet cds;
  cds.FieldDefs().Add("NATUREZA", ftString, 1);
  cds.CreateDataSet();
  cds.Append();
  cds.FieldByName("NATUREZA")->SetAsString("A");
  cds.Post();
  cds.Append();
  cds.FieldByName("NATUREZA")->SetAsString("D");
  cds.Post();
  cds.MergeChangeLog();
  cds.First();
  TDataSource ds;
  ds.SetDataSet(&cds);

  // Declared after the dataset and the data source, so the window and its combo are destroyed
  // before the objects they are bound to.
  QWidget janela;
  auto* c = new TDBComboBoxQel(&janela);
  c->setObjectName("cbxNatureza");
  c->SetItems({"Credora", "Devedora", "Ambos"});
  c->SetValues({"C", "D", "A"});
  c->SetDataField("NATUREZA");
  c->SetDataSource(&ds);
  EXPECT_EQ(c->currentText(), "Ambos");
  cds.Next();
  EXPECT_EQ(c->currentText(), "Devedora");

  // The user picks an entry: its code goes to the field.
  ASSERT_TRUE(Ativa(janela));
  c->setFocus();
  int cliques = 0;
  c->OnClick = [&](QObject*) { ++cliques; };
  // From Devedora (index 1) the Up key goes to Credora (index 0). The combo puts the dataset into
  // edit mode by itself, but leaves posting to the caller.
  Tecla(c, Qt::Key_Up);
  EXPECT_EQ(c->currentText(), "Credora");
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(cds.FieldByName("NATUREZA")->AsString(), "C");
  cds.Post();
  EXPECT_EQ(cliques, 1);

  // Code selects the entry and writes the field too.
  c->SetValue("A");
  EXPECT_EQ(cds.FieldByName("NATUREZA")->AsString(), "A");
  // "C" was posted above, so cancelling drops only the "A" still being edited, and the combo goes
  // back with the field.
  cds.Cancel();
  EXPECT_EQ(c->currentText(), "Credora");
}

TEST(DBComboBoxQel, ReadOnlyDatasetKeepsTheFieldsChoice) {
  TClientDataSet cds;
  cds.FieldDefs().Add("NATUREZA", ftString, 1);
  cds.CreateDataSet();
  cds.Append();
  cds.FieldByName("NATUREZA")->SetAsString("C");
  cds.Post();
  // Set only after the record is posted, since the row has to be written first.
  cds.SetReadOnly(true);
  TDataSource ds;
  ds.SetDataSet(&cds);
  TDBComboBoxQel c;
  c.SetItems({"Credora", "Devedora"});
  c.SetValues({"C", "D"});
  c.SetDataField("NATUREZA");
  c.SetDataSource(&ds);
  // The refused value must not stay on screen either: the combo goes on showing what the field
  // holds.
  c.SetValue("D");
  EXPECT_EQ(c.currentText(), "Credora");
  EXPECT_EQ(cds.FieldByName("NATUREZA")->AsString(), "C");
}

}  // namespace
