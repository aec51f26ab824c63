// Saved screen values: the entry text built from a form's controls, its reading back, and the
// GER_DEFAULT row of the session, form and user on a real database.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "controls/CheckListBox.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/RadioGroup.h"
#include "forms/DefaultTela.h"
#include "platform/rtl/SysUtils.h"
#include "tests/core/ConexaoTeste.h"

namespace {

// The object name matters as much as the parent: it is the key under which a control's value is
// saved and found again. The parent owns the new control.
template <class T>
T* Cria(QWidget* pai, const char* nome) {
  auto* w = new T(pai);
  w->setObjectName(QString::fromLatin1(nome));
  return w;
}

// A form with one control of each saved class, a group box, a panel and a tab page.
struct TFormTeste {
  // The form is held by value and the controls are its direct or indirect children, so they are
  // deleted with it and the pointers below are valid as long as this struct lives.
  QWidget form;
  QLineEdit* edtNome;
  TEditNumero* edtValor;
  QPlainTextEdit* mmoObs;
  TRadioGroup* rgpTipo;
  QComboBox* cbxOrdem;
  QCheckBox* chkAtivo;
  QSpinBox* spnDias;
  TCheckListBox* clbLojas;
  TDatePicker* dtpInicio;
  QListWidget* lstNcm;
  QGroupBox* grpFiltro;
  QLineEdit* edtDentro;
  QWidget* pnlRodape;
  QCheckBox* chkRodape;
  QTabWidget* pgcAbas;
  QWidget* tabUm;
  QLineEdit* edtAba;
  QLineEdit* semNome;

  TFormTeste() {
    form.setObjectName("frmTeste");
    edtNome = Cria<QLineEdit>(&form, "edtNome");
    edtValor = Cria<TEditNumero>(&form, "edtValor");
    mmoObs = Cria<QPlainTextEdit>(&form, "mmoObs");
    // The radio group takes its caption before the parent, so it cannot be built by Cria and is
    // named by hand.
    rgpTipo = new TRadioGroup("Tipo", &form);
    rgpTipo->setObjectName("rgpTipo");
    rgpTipo->SetItems({"A", "B", "C"});
    cbxOrdem = Cria<QComboBox>(&form, "cbxOrdem");
    cbxOrdem->addItems({"Código", "Nome"});
    chkAtivo = Cria<QCheckBox>(&form, "chkAtivo");
    spnDias = Cria<QSpinBox>(&form, "spnDias");
    spnDias->setRange(0, 999);
    clbLojas = Cria<TCheckListBox>(&form, "clbLojas");
    clbLojas->AddItem("Loja 1");
    clbLojas->AddItem("Loja 2");
    dtpInicio = Cria<TDatePicker>(&form, "dtpInicio");
    lstNcm = Cria<QListWidget>(&form, "lstNcm");
    grpFiltro = Cria<QGroupBox>(&form, "grpFiltro");
    edtDentro = Cria<QLineEdit>(grpFiltro, "edtDentro");
    pnlRodape = Cria<QWidget>(&form, "pnlRodape");
    chkRodape = Cria<QCheckBox>(pnlRodape, "chkRodape");
    pgcAbas = Cria<QTabWidget>(&form, "pgcAbas");
    // addTab gives the page a new parent inside the tab control. edtAba therefore lies several
    // levels below the form and is reached only if the walk goes down through nested containers.
    tabUm = new QWidget();
    tabUm->setObjectName("tabUm");
    pgcAbas->addTab(tabUm, "Um");
    edtAba = Cria<QLineEdit>(tabUm, "edtAba");
    // Left without an object name on purpose of the tests: it has no key, so its text must be
    // neither saved nor overwritten.
    semNome = new QLineEdit(&form);
  }

  // The values differ from those of a newly built form, so a restore that skips a control shows up
  // as a difference.
  void Preenche() {
    edtNome->setText("JOAO");
    edtValor->setText("1.234,50");
    mmoObs->setPlainText("linha 1\nlinha 2");
    rgpTipo->SetItemIndex(2);
    cbxOrdem->setCurrentIndex(1);
    chkAtivo->setChecked(true);
    spnDias->setValue(45);
    clbLojas->SetChecked(1, true);
    dtpInicio->SetDate(EncodeDate(2020, 3, 4));
    lstNcm->addItems({"87089990", "40111000"});
    edtDentro->setText("dentro");
    chkRodape->setChecked(true);
    edtAba->setText("aba");
    semNome->setText("ignorado");
  }
};

// Each entry is name||value;; in the order in which the controls are met. Radio group and combo
// box give their zero-based index, a check list gives one entry per item, and each line of a list
// box ends in CR LF. The group box entry is taken out by the tests before they compare.
const QString kTextoPreenchido = QStringLiteral(
    "edtNome||JOAO;;edtValor||1.234,50;;mmoObs||linha 1\nlinha 2;;rgpTipo||2;;cbxOrdem||1;;chkAtivo||True;;"
    "spnDias||45;;clbLojas[0]||False;;clbLojas[1]||True;;dtpInicio||04/03/2020;;lstNcm||87089990\r\n40111000\r\n;;"
    "grpFiltro||;;edtDentro||dentro;;chkRodape||True;;edtAba||aba;;");

}  // namespace

TEST(DefaultTela, EntriesFollowTheWalkOfTheContainers) {
  TFormTeste f;
  f.Preenche();
  TDefaultTela d;
  // The first argument is the form and the second the container whose controls are read; passing
  // the form twice covers the whole window.
  d.ObjetoToDefault(&f.form, &f.form);
  // The group box is a container, not a value: it gives no entry of its own.
  QString esperado = kTextoPreenchido;
  esperado.remove(QStringLiteral("grpFiltro||;;"));
  EXPECT_EQ(d.Config, esperado);
}

TEST(DefaultTela, ValuesComeBackIntoTheControls) {
  TFormTeste origem;
  origem.Preenche();
  TDefaultTela d;
  d.ObjetoToDefault(&origem.form, &origem.form);

  TFormTeste destino;
  // A list box is replaced, not added to: this item must be gone afterwards, which the count of 2
  // shows.
  destino.lstNcm->addItem("antigo");
  destino.semNome->setText("fica");
  d.DefaultToObjeto(&destino.form, &destino.form);
  EXPECT_EQ(destino.edtNome->text(), "JOAO");
  EXPECT_EQ(destino.edtValor->text(), "1.234,50");
  EXPECT_EQ(destino.mmoObs->toPlainText(), "linha 1\nlinha 2");
  EXPECT_EQ(destino.rgpTipo->ItemIndex(), 2);
  EXPECT_EQ(destino.cbxOrdem->currentIndex(), 1);
  EXPECT_TRUE(destino.chkAtivo->isChecked());
  EXPECT_EQ(destino.spnDias->value(), 45);
  EXPECT_FALSE(destino.clbLojas->Checked(0));
  EXPECT_TRUE(destino.clbLojas->Checked(1));
  EXPECT_EQ(destino.dtpInicio->Date(), EncodeDate(2020, 3, 4));
  ASSERT_EQ(destino.lstNcm->count(), 2);
  EXPECT_EQ(destino.lstNcm->item(1)->text(), "40111000");
  EXPECT_EQ(destino.edtDentro->text(), "dentro");
  EXPECT_TRUE(destino.chkRodape->isChecked());
  EXPECT_EQ(destino.edtAba->text(), "aba");
  EXPECT_EQ(destino.semNome->text(), "fica");
}

TEST(DefaultTela, OnlyTheControlsUnderTheContainerTakePart) {
  TFormTeste f;
  f.Preenche();
  TDefaultTela d;
  d.ObjetoToDefault(&f.form, f.grpFiltro);
  EXPECT_EQ(d.Config, "edtDentro||dentro;;");
  TFormTeste vazio;
  // Cleared so that the text compared below can hold nothing from the first container.
  d.Config.clear();
  d.ObjetoToDefault(&vazio.form, vazio.pnlRodape);
  EXPECT_EQ(d.Config, "chkRodape||False;;");
}

TEST(DefaultTela, ReadingFindsTheFirstNameFollowedBySeparator) {
  // The value runs from the first "||" after the name to the next ";;", or to the end of the text
  // when there is none, as in "a||sem fim". Achou tells a missing name from a name with an empty
  // value, since both give an empty text.
  const struct {
    const char* Texto;
    const char* Nome;
    bool Achou;
    const char* Valor;
  } casos[] = {
      {"a||1;;b||2;;", "b", true, "2"},
      {"a||x;;y;;", "a", true, "x"},                                            // a value holding ";;" is cut at it
      {"a||x||y;;", "a", true, "x||y"},                                         // only the first "||" counts
      {"edtData||01/01/2020;;Data||02/02/2020;;", "Data", true, "02/02/2020"},  // not the ending of another name
      {"edtData||01/01/2020;;", "Data", false, ""},                             // only inside another name
      {"x||aData||1;;Data||2;;", "Data", true, "2"},                            // nor inside a value
      {"a||1;;", "A", false, ""},                                               // case-sensitive
      {"a||sem fim", "a", true, "sem fim"},
      {"", "a", false, ""},
  };
  for (const auto& c : casos) {
    // Starts false for each case, so a true result must have been set by the call.
    bool achou = false;
    EXPECT_EQ(TValoresTela::ValorEntrada(c.Texto, c.Nome, achou), QString::fromUtf8(c.Valor)) << c.Texto;
    EXPECT_EQ(achou, c.Achou) << c.Texto;
  }
}

// The steps share one form and build on each other: the date and the 45 days checked near the end
// are still those of Preenche. Changing the order of the steps changes what they prove.
TEST(DefaultTela, EdgeCasesOfRestoring) {
  TFormTeste f;
  f.Preenche();
  TDefaultTela d;
  // An empty text changes nothing but the list boxes.
  d.Config.clear();
  d.DefaultToObjeto(&f.form, &f.form);
  EXPECT_EQ(f.edtNome->text(), "JOAO");
  EXPECT_EQ(f.lstNcm->count(), 0);
  // A check list with more items keeps the extra ones; fewer items ignore extra entries.
  f.clbLojas->AddItem("Loja 3", true);
  d.Config = "clbLojas[0]||True;;clbLojas[1]||False;;";
  d.DefaultToObjeto(&f.form, &f.form);
  EXPECT_TRUE(f.clbLojas->Checked(0));
  EXPECT_FALSE(f.clbLojas->Checked(1));
  EXPECT_TRUE(f.clbLojas->Checked(2));
  // A combo saved with no selection.
  f.cbxOrdem->setCurrentIndex(-1);
  d.Config.clear();
  // The lack of a selection is saved as the number -1, which the restore hands back as an index;
  // the combo is first moved to 1 so that the return to -1 is visible.
  d.ObjetoToDefault(&f.form, &f.form);
  EXPECT_TRUE(d.Config.contains("cbxOrdem||-1;;"));
  f.cbxOrdem->setCurrentIndex(1);
  d.DefaultToObjeto(&f.form, &f.form);
  EXPECT_EQ(f.cbxOrdem->currentIndex(), -1);
  // A date that does not convert leaves the date; a date with time of day keeps it.
  d.Config = "dtpInicio||31/02/2020;;";
  d.DefaultToObjeto(&f.form, &f.form);
  EXPECT_EQ(f.dtpInicio->Date(), EncodeDate(2020, 3, 4));
  // Not an integer for a radio group: the restore stops there, the controls before it changed.
  d.Config = "edtNome||MARIA;;rgpTipo||x;;spnDias||1;;";
  EXPECT_THROW(d.DefaultToObjeto(&f.form, &f.form), EConvertError);
  EXPECT_EQ(f.edtNome->text(), "MARIA");
  EXPECT_EQ(f.spnDias->value(), 45);
}

// Adds nothing to the connection fixture; it gives these tests db and apl under a suite name of
// their own.
class DefaultTelaBanco : public ConexaoTeste {};

TEST_F(DefaultTelaBanco, SavedValuesAreWrittenAndReadBackFromTheDatabase) {
  TFormTeste f;
  f.Preenche();
  TDefaultTela d;
  // The last argument chooses the action: true stores the values, false removes the stored row, as
  // the end of this test shows.
  d.GravaDefault(&f.form, &f.form, true);
  ASSERT_EQ(db->Count("GER_DEFAULT"), 1);
  QString esperado = kTextoPreenchido;
  esperado.remove(QStringLiteral("grpFiltro||;;"));
  // The where clause spells out the whole key: company 1, branch 2 and user 7 of the session, the
  // form's object name, and counter 0.
  EXPECT_EQ(db->Scalar("select CONFIGURACAO from GER_DEFAULT where EMPRESA = 1 and REVENDA = 2 and FORMULARIO = "
                       "'frmTeste' and USUARIO = 7 and CONTADOR = 0")
                .toString(),
            esperado);

  // Saving again replaces the row.
  f.edtNome->setText("O'BRIEN");
  d.GravaDefault(&f.form, &f.form, true);
  EXPECT_EQ(db->Count("GER_DEFAULT"), 1);

  TFormTeste outro;
  // A second object with an empty Config, so what it restores can have come only from the stored
  // row.
  TDefaultTela leitor;
  leitor.RestauraDefault(&outro.form, &outro.form);
  EXPECT_EQ(outro.edtNome->text(), "O'BRIEN");
  EXPECT_EQ(outro.spnDias->value(), 45);
  EXPECT_EQ(outro.edtAba->text(), "aba");

  // Another user has no row: nothing changes.
  apl->SetUsuario(8);
  // These two checks secure the premise: there is no row for user 8 and the global session really
  // reports that user.
  ASSERT_EQ(db->Count("GER_DEFAULT", "USUARIO = 8"), 0);
  ASSERT_EQ(Aplicacao->Usuario(), 8);
  TFormTeste terceiro;
  terceiro.edtNome->setText("mantido");
  // leitor still holds the text of the former restore; the kept value shows that it is not applied
  // again when no row is found.
  leitor.RestauraDefault(&terceiro.form, &terceiro.form);
  EXPECT_EQ(terceiro.edtNome->text(), "mantido");
  // Back to user 7, whose row the removal below has to find.
  apl->SetUsuario(7);

  d.GravaDefault(&f.form, &f.form, false);
  EXPECT_EQ(db->Count("GER_DEFAULT"), 0);
  d.GravaDefault(&f.form, &f.form, false);  // nothing stored: nothing happens
}

TEST_F(DefaultTelaBanco, AnEmptyContainerStoresAnEmptyText) {
  QWidget form;
  form.setObjectName("frmVazio");
  TDefaultTela d;
  d.GravaDefault(&form, &form, true);
  // A null and an empty QString compare equal, so this line alone would also pass without a row;
  // the count that follows proves that the row exists.
  EXPECT_EQ(db->Scalar("select CONFIGURACAO from GER_DEFAULT where FORMULARIO = 'frmVazio'").toString(), QString());
  EXPECT_EQ(db->Count("GER_DEFAULT"), 1);
}
