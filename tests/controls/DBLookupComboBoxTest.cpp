#include <gtest/gtest.h>

#include <QStandardItemModel>

#include "ControlesTeste.h"
#include "controls/DBLookupComboBox.h"
#include "platform/data/ClientDataSet.h"

namespace {

// Tax codes 10 and 60 with their descriptions, as a lookup's list source.
void Codigos(TClientDataSet& cds) {
  cds.FieldDefs().Add("CODIGO", ftInteger);
  cds.FieldDefs().Add("DESCRICAO", ftString, 40);
  cds.CreateDataSet();
  for (const auto& [codigo, descricao] : {std::pair{10, "TRIBUTADA"}, std::pair{60, "COBRADO POR ST"}}) {
    cds.Append();
    cds.FieldByName("CODIGO")->SetAsInteger(codigo);
    cds.FieldByName("DESCRICAO")->SetAsString(descricao);
    cds.Post();
  }
  cds.MergeChangeLog();
}

// With several list fields the closed box shows the first unless ListFieldIndex names another;
// a change of the index shows its field at once, the item and its key kept; an index outside
// the list shows the first field. One list field is shown whatever the index.
TEST(DBLookupComboBox, TheClosedBoxShowsTheListFieldAtListFieldIndex) {
  TClientDataSet cds;
  Codigos(cds);
  TDBLookupComboBox l;
  EXPECT_EQ(l.ListFieldIndex(), 0);
  l.CarregaLista(cds, "CODIGO", "CODIGO;DESCRICAO");
  ASSERT_EQ(l.model()->columnCount(), 2);
  EXPECT_EQ(l.currentText(), "");
  l.SetKeyValue(60);
  EXPECT_EQ(l.currentText(), "60");
  l.SetListFieldIndex(1);
  EXPECT_EQ(l.currentText(), "COBRADO POR ST");
  EXPECT_EQ(l.KeyValue().toInt(), 60);
  EXPECT_EQ(l.itemText(0), "TRIBUTADA");
  for (int fora : {2, -1}) {
    l.SetListFieldIndex(fora);
    EXPECT_EQ(l.ListFieldIndex(), fora);
    EXPECT_EQ(l.currentText(), "60") << fora;
  }
  // An index set before the list is loaded holds for it.
  TDBLookupComboBox d;
  d.SetListFieldIndex(1);
  d.CarregaLista(cds, "CODIGO", "CODIGO;DESCRICAO");
  d.SetKeyValue(10);
  EXPECT_EQ(d.currentText(), "TRIBUTADA");

  for (int indice : {0, 1}) {
    TDBLookupComboBox u;
    u.SetListFieldIndex(indice);
    u.CarregaLista(cds, "CODIGO", "DESCRICAO");
    EXPECT_EQ(u.model()->columnCount(), 1);
    u.SetKeyValue(10);
    EXPECT_EQ(u.currentText(), "TRIBUTADA") << indice;
    EXPECT_EQ(u.itemText(1), "COBRADO POR ST") << indice;
  }
}

}  // namespace
