// The data check box (checked, unchecked, grayed from the field; a click writes the field) and
// grayed boxes stored as unchecked while the register is edited.
#include <gtest/gtest.h>

#include <QWidget>

#include "controls/DBCheckBox.h"
#include "controls/DataSource.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace {

// Drives two data check boxes bound to a single in-memory row and compares their state with the
// field's value in both directions. The constructor ties both boxes to one data source: the box on
// ATIVO accepts the grayed state, the one on BLOQ does not. The parameterized test goes from field
// to box, and the plain tests go from a click or from AjustaCampoIndeterminado back to the field.
// A row has to be posted before the boxes are read.
struct TTelaCaixa {
  QWidget form;
  TClientDataSet cds;
  TDataSource fonte;
  TDBCheckBox* chkAtivo;
  TDBCheckBox* chkSemGrayed;
  TTelaCaixa() {
    cds.FieldDefs().Add("ATIVO", ftString, 1);
    cds.FieldDefs().Add("BLOQ", ftString, 1);
    cds.CreateDataSet();
    fonte.SetDataSet(&cds);
    chkAtivo = new TDBCheckBox(&form);
    chkAtivo->setObjectName("chkAtivo");
    chkAtivo->ValueChecked = "S";
    chkAtivo->ValueUnchecked = "N";
    chkAtivo->SetAllowGrayed(true);
    chkAtivo->SetDataSource(&fonte);
    chkAtivo->SetDataField("ATIVO");
    chkSemGrayed = new TDBCheckBox(&form);
    chkSemGrayed->setObjectName("chkSemGrayed");
    chkSemGrayed->ValueChecked = "S";
    chkSemGrayed->ValueUnchecked = "N";
    chkSemGrayed->SetDataSource(&fonte);
    chkSemGrayed->SetDataField("BLOQ");
  }
  // Fills ATIVO only, so BLOQ stays null in the new row, and posts, which leaves the dataset
  // browsing. The tests below start from both facts.
  void Linha(const QVariant& ativo) {
    cds.Append();
    cds.FieldByName("ATIVO")->SetValue(ativo);
    cds.Post();
  }
};

}  // namespace

// The box's state from the field's value.
struct CasoCaixa {
  const char* valor;  // nullptr: null
  Qt::CheckState comGrayed, semGrayed;
};
class CaixaDadosTest : public ::testing::TestWithParam<CasoCaixa> {};

TEST_P(CaixaDadosTest, Caso) {
  const CasoCaixa c = GetParam();
  TTelaCaixa t;
  t.cds.Append();
  t.cds.FieldByName("ATIVO")->SetValue(c.valor ? QVariant(QString(c.valor)) : QVariant());
  t.cds.FieldByName("BLOQ")->SetValue(c.valor ? QVariant(QString(c.valor)) : QVariant());
  t.cds.Post();
  EXPECT_EQ(t.chkAtivo->checkState(), c.comGrayed);
  EXPECT_EQ(t.chkSemGrayed->checkState(), c.semGrayed);
}

// A value equal to neither "S" nor "N", such as null or "X", shows as grayed where that is allowed
// and as unchecked elsewhere.
INSTANTIATE_TEST_SUITE_P(Casos, CaixaDadosTest,
                         ::testing::Values(CasoCaixa{"S", Qt::Checked, Qt::Checked},
                                           CasoCaixa{"N", Qt::Unchecked, Qt::Unchecked},
                                           CasoCaixa{nullptr, Qt::PartiallyChecked, Qt::Unchecked},
                                           CasoCaixa{"X", Qt::PartiallyChecked, Qt::Unchecked}));

TEST(CaixaDados, CliqueGravaOValorNoCampo) {
  TTelaCaixa t;
  t.Linha("N");
  // BLOQ is null here and shows as unchecked, so the first click writes "S". The click itself
  // takes the dataset from browsing to dsEdit.
  t.chkSemGrayed->click();
  EXPECT_EQ(t.cds.State(), dsEdit);
  EXPECT_EQ(t.cds.FieldByName("BLOQ")->AsString(), "S");
  t.chkSemGrayed->click();
  EXPECT_EQ(t.cds.FieldByName("BLOQ")->AsString(), "N");
}

TEST(CaixaDados, IndeterminadoGravadoComoDesmarcadoSoEmEdicao) {
  TTelaCaixa t;
  t.Linha(QVariant());
  ASSERT_EQ(t.chkAtivo->checkState(), Qt::PartiallyChecked);
  // Browsing: nothing is written.
  TdmFuncoesGerais::AjustaCampoIndeterminado(&t.form);
  EXPECT_TRUE(t.cds.FieldByName("ATIVO")->IsNull());
  t.cds.Edit();
  // The same call as before now writes, because the dataset is in edit: the grayed box stores its
  // ValueUnchecked, "N".
  TdmFuncoesGerais::AjustaCampoIndeterminado(&t.form);
  EXPECT_EQ(t.cds.FieldByName("ATIVO")->AsString(), "N");
  EXPECT_EQ(t.chkAtivo->checkState(), Qt::Unchecked);
  EXPECT_TRUE(t.cds.FieldByName("BLOQ")->IsNull());  // an unchecked box is left alone
  // A box without a field changes nothing.
  TDBCheckBox solta(&t.form);
  // Declared after t, this box is destroyed first and leaves its parent form before the form
  // deletes its remaining children.
  solta.SetAllowGrayed(true);
  solta.setCheckState(Qt::PartiallyChecked);
  TdmFuncoesGerais::AjustaCampoIndeterminado(&t.form);
  EXPECT_EQ(solta.checkState(), Qt::PartiallyChecked);
}
