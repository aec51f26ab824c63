// Grouping of the dealership grid's rows by columns: one group row per value with its rows under
// it, nested levels, expanding and collapsing one group or all, and the plain table again when no
// column groups.
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include "ControlesTeste.h"
#include "controls/DataSetModel.h"
#include "controls/DataSource.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDataController.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace {

using namespace ControlesTeste;

// Members are destroyed in reverse order of declaration, so the grid goes first and the source and
// dataset its view points at outlive it; keep that order when adding members.
struct TGradeAgrupada {
  TClientDataSet cds;
  TDataSource ds;
  TcxDBGridQel grade;
  TcxGridDBTableView* view = nullptr;

  // The dataset is complete before the grid sees it: fields first, then CreateDataSet, then the
  // rows, and only then the binding. The lower-case captions matter, since the text of a group row
  // shows them.
  TGradeAgrupada() {
    cds.FieldDefs().Add("MARCA", ftString, 20);
    cds.FieldDefs().Add("MODELO", ftString, 20);
    cds.FieldDefs().Add("ANO", ftInteger);
    cds.CreateDataSet();
    const struct {
      const char* marca;
      const char* modelo;
      int ano;
    } linhas[] = {{"VW", "GOL", 2020}, {"FORD", "KA", 2019}, {"FIAT", "UNO", 2020}, {"FORD", "RANGER", 2021},
                  {"VW", "POLO", 2020}};
    // The rows go in unsorted by brand, so the sorted groups the tests expect can only come from
    // the grouping.
    for (const auto& l : linhas) Inclui(l.marca, l.modelo, l.ano);
    ds.SetDataSet(&cds);
    grade.resize(500, 300);
    view = grade.CreateView("tvVeiculos");
    view->SetDataSource(&ds);
    for (const char* campo : {"MARCA", "MODELO", "ANO"}) {
      TcxGridDBColumn* c = view->CreateColumn();
      c->Name = QStringLiteral("col") + campo;
      c->FieldName = campo;
      c->Caption = QString(campo).toLower();
    }
  }
  void Inclui(const char* marca, const char* modelo, int ano) {
    cds.Append();
    cds.FieldByName("MARCA")->SetAsString(marca);
    cds.FieldByName("MODELO")->SetAsString(modelo);
    cds.FieldByName("ANO")->SetAsInteger(ano);
    cds.Post();
  }
  // Numbers the grouping levels in the order given: {"ANO", "MARCA"} makes ANO level 0 and MARCA
  // level 1. An empty list ends the grouping. Each name must be the field of an existing column,
  // because the column found is used directly.
  void Agrupa(std::initializer_list<const char*> campos) {
    view->BeginUpdate();
    // Every column is reset first, otherwise one left out of the new list would keep its level
    // from the previous call.
    for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->GroupIndex = -1;
    int n = 0;
    for (const char* campo : campos) view->GetColumnByFieldName(campo)->GroupIndex = n++;
    view->Changed();
    view->EndUpdate();
  }
  TcxGridDataController* dc() const { return view->DataController(); }
  // Asked of the table on each call because the model is swapped when grouping starts or ends.
  QAbstractItemModel* exibido() const { return grade.TableView()->model(); }
  // What each shown row holds: "G:<text of the group>" or the MODELO of the record.
  QStringList Linhas() const {
    QStringList r;
    for (int l = 0; l < exibido()->rowCount(); ++l) {
      // Group rows have to be tested first: their record number is -1, so the code below would
      // list them as "?".
      const int grupo = grade.GroupModel()->GrupoDaLinha(l);
      if (grupo >= 0) {
        r << "G:" + dc()->Groups(grupo).Texto;
        continue;
      }
      // The record number counts from 1 and is turned into a row of the plain model, whose
      // position differs from the shown row once groups are in between.
      const int recno = grade.RecNoDaLinha(l);
      r << (recno > 0 ? grade.Model()->Texto(grade.Model()->LinhaDoRecNo(recno), "MODELO") : QString("?"));
    }
    return r;
  }
};

TEST(cxGridAgrupamento, OneGroupRowPerValueWithItsRows) {
  TGradeAgrupada t;
  t.Agrupa({"MARCA"});
  EXPECT_EQ(t.exibido(), t.grade.GroupModel());
  ASSERT_EQ(t.dc()->GroupCount(), 3);
  EXPECT_EQ(t.Linhas(), (QStringList{"G:FIAT", "G:FORD", "G:VW"}));  // a new group starts collapsed
  for (int g = 0; g < 3; ++g) EXPECT_FALSE(t.dc()->GetExpanded(g));
  EXPECT_EQ(t.dc()->Groups(1).Quantidade, 2);
  EXPECT_EQ(t.dc()->Groups(1).Caption, "marca");
  EXPECT_EQ(t.exibido()->index(1, 0).data().toString(), "[+] marca : FORD (2)");
  // A group row stands for no record.
  EXPECT_EQ(t.grade.RecNoDaLinha(0), -1);

  t.dc()->FullExpand();
  EXPECT_EQ(t.Linhas(), (QStringList{"G:FIAT", "UNO", "G:FORD", "KA", "RANGER", "G:VW", "GOL", "POLO"}));
  EXPECT_EQ(t.exibido()->index(2, 0).data().toString(), "[-] marca : FORD (2)");
  // Expanded, the rows are FIAT, UNO, FORD, KA, so row 3 is KA and column 2 its ANO.
  EXPECT_EQ(t.exibido()->index(3, 2).data().toString(), "2019");
  EXPECT_EQ(t.grade.TableView()->columnSpan(2, 0), 3);  // a group row spans the whole width
  EXPECT_EQ(t.grade.TableView()->columnSpan(3, 0), 1);

  t.dc()->FullCollapse();
  EXPECT_EQ(t.Linhas(), (QStringList{"G:FIAT", "G:FORD", "G:VW"}));
}

TEST(cxGridAgrupamento, NestedGroupsAndOneGroupExpandedAtATime) {
  TGradeAgrupada t;
  t.Agrupa({"ANO", "MARCA"});
  ASSERT_EQ(t.dc()->GroupCount(), 7);  // 2019 (FORD), 2020 (FIAT, VW), 2021 (FORD)
  EXPECT_EQ(t.Linhas(), (QStringList{"G:2019", "G:2020", "G:2021"}));
  // Raizes() gives the numbers of the top-level groups, here 2019, 2020 and 2021. The number is
  // needed because Groups() counts nested groups too.
  const int g2020 = t.dc()->Raizes()[1];
  // The quantity counts records (UNO, GOL and POLO), not the two groups nested below.
  EXPECT_EQ(t.dc()->Groups(g2020).Quantidade, 3);
  t.dc()->ChangeExpanding(g2020, true);
  EXPECT_EQ(t.Linhas(), (QStringList{"G:2019", "G:2020", "G:FIAT", "G:VW", "G:2021"}));
  EXPECT_EQ(t.exibido()->index(3, 0).data().toString(), "    [+] marca : VW (2)");
  // The third argument carries the change down to the nested groups, even though 2020 itself is
  // already open.
  t.dc()->ChangeExpanding(g2020, true, true);
  EXPECT_EQ(t.Linhas(), (QStringList{"G:2019", "G:2020", "G:FIAT", "UNO", "G:VW", "GOL", "POLO", "G:2021"}));
  t.dc()->ChangeExpanding(g2020, false);
  EXPECT_EQ(t.Linhas(), (QStringList{"G:2019", "G:2020", "G:2021"}));
  t.dc()->FullExpand();
  EXPECT_EQ(t.exibido()->rowCount(), 7 + 5);
}

TEST(cxGridAgrupamento, AClickOnAGroupRowTogglesItAndDataRowsMoveTheRecord) {
  TGradeAgrupada t;
  t.Agrupa({"MARCA"});
  t.grade.show();
  Processa();
  QTableView* tabela = t.grade.TableView();
  // Takes the row as shown at that moment; every toggle shifts the rows below it, so each call
  // counts from the list left by the previous one.
  auto clica = [&](int linha) {
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {},
                      tabela->visualRect(tabela->model()->index(linha, 0)).center());
    Processa();
  };
  clica(1);  // FORD
  EXPECT_EQ(t.Linhas(), (QStringList{"G:FIAT", "G:FORD", "KA", "RANGER", "G:VW"}));
  clica(3);  // RANGER
  EXPECT_EQ(t.cds.FieldByName("MODELO")->AsString(), "RANGER");
  clica(4);  // a group row leaves the record where it is
  EXPECT_EQ(t.cds.FieldByName("MODELO")->AsString(), "RANGER");
  EXPECT_EQ(t.Linhas(), (QStringList{"G:FIAT", "G:FORD", "KA", "RANGER", "G:VW", "GOL", "POLO"}));
  // Closing FORD leaves VW open, so each group has its own state.
  clica(1);
  EXPECT_EQ(t.Linhas(), (QStringList{"G:FIAT", "G:FORD", "G:VW", "GOL", "POLO"}));
}

TEST(cxGridAgrupamento, GroupsKeepTheirStateWhenRowsChange) {
  TGradeAgrupada t;
  t.Agrupa({"MARCA"});
  // FORD is group 1 now but becomes group 2 once CHEVROLET comes in ahead. It must still be open
  // then, so the state has to follow the value and not the number.
  t.dc()->ChangeExpanding(1, true);  // FORD
  t.Inclui("FORD", "FIESTA", 2018);
  t.Inclui("CHEVROLET", "ONIX", 2022);
  Processa();
  // FIESTA comes after RANGER: inside a group the rows keep the dataset's order and are not sorted
  // by model.
  EXPECT_EQ(t.Linhas(), (QStringList{"G:CHEVROLET", "G:FIAT", "G:FORD", "KA", "RANGER", "FIESTA", "G:VW"}));
  t.cds.First();
  t.cds.Edit();  // VW GOL becomes a Fiat: it moves to that group
  t.cds.FieldByName("MARCA")->SetAsString("FIAT");
  t.cds.Post();
  Processa();
  ASSERT_EQ(t.dc()->GroupCount(), 4);
  // The groups are now CHEVROLET, FIAT, FORD and VW. FIAT holds UNO and GOL, and VW is left with
  // POLO.
  EXPECT_EQ(t.dc()->Groups(1).Quantidade, 2);
  EXPECT_EQ(t.dc()->Groups(3).Quantidade, 1);
}

TEST(cxGridAgrupamento, WithoutGroupingTheViewIsThePlainTable) {
  TGradeAgrupada t;
  EXPECT_EQ(t.exibido(), t.grade.Model());
  EXPECT_EQ(t.dc()->GroupCount(), 0);
  EXPECT_EQ(t.exibido()->rowCount(), 5);
  t.Agrupa({"MARCA"});
  EXPECT_EQ(t.exibido(), t.grade.GroupModel());
  t.Agrupa({});
  EXPECT_EQ(t.exibido(), t.grade.Model());
  EXPECT_EQ(t.dc()->GroupCount(), 0);
  // The span of 3 that row 0 had as a group row must be gone, or the first record would cover the
  // whole width.
  EXPECT_EQ(t.grade.TableView()->columnSpan(0, 0), 1);
  EXPECT_EQ(t.Linhas(), (QStringList{"GOL", "KA", "UNO", "RANGER", "POLO"}));
  // The record chosen in the table still moves the dataset.
  t.grade.TableView()->setCurrentIndex(t.exibido()->index(3, 1));
  EXPECT_EQ(t.cds.FieldByName("MODELO")->AsString(), "RANGER");
  t.dc()->FullExpand();  // nothing to expand
  EXPECT_EQ(t.exibido()->rowCount(), 5);
}

}  // namespace
