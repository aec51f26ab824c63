// The form-to-object mapping: the row object's marked columns, and the copy between the row
// object and the bound controls of a form in both directions, with the message for a field
// that names no property.

#include <gtest/gtest.h>

#include <QDate>
#include <QWidget>

#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/QuarnEditORM.h"
#include "controls/QuarnORMBase.h"
#include "controls/QuarnTabelaORM.h"
#include "controls/cxMoedaEdit.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/controls/ControlesTeste.h"

namespace {

// Row object with properties of text, date, floating-point and integer types, so that each
// conversion can be tested. Controls find a property by its name, while the ColunaORM entries mark
// the columns that Fields() lists, here two of the seven. A Q_OBJECT class defined in a .cpp file
// needs the .moc include at the end of the file.
class TClienteTeste : public TTabela {
  Q_OBJECT
  Q_PROPERTY(QString NOME MEMBER FNome)
  Q_PROPERTY(QDate DTA_CADASTRO MEMBER FCadastro)
  Q_PROPERTY(double LIMITE MEMBER FLimite)
  Q_PROPERTY(double SALDO MEMBER FSaldo)
  Q_PROPERTY(QString SALDO_TEXTO MEMBER FSaldoTexto)
  Q_PROPERTY(int QTDE MEMBER FQtde)
  Q_PROPERTY(QString OBS MEMBER FObs)
  Q_CLASSINFO("ColunaORM", "NOME")
  Q_CLASSINFO("ColunaORM", "LIMITE")
 public:
  // Nothing to load: the tests fill the fields themselves.
  void MoveToObj() override {}

  QString FNome;
  QDate FCadastro;
  // The numeric fields need initial values, since C++ leaves them undefined otherwise; QString and
  // QDate start out empty by themselves.
  double FLimite = 0;
  double FSaldo = 0;
  QString FSaldoTexto;
  int FQtde = 0;
  QString FObs;
};

TEST(TabelaORM, ANewRowIsPendingCreationAndListsItsMarkedColumns) {
  TClienteTeste c;
  EXPECT_EQ(c.OperacaoOrm(), "C");
  EXPECT_EQ(c.Old(), nullptr);
  EXPECT_EQ(c.Fields(), QStringList({"NOME", "LIMITE"}));
  EXPECT_EQ(c.Fields(), QStringList({"NOME", "LIMITE"})) << "rebuilt, not added to, on every read";
}

// A form with one control of each bound kind on the mapping, one on a second mapping, and one
// unbound edit.
struct TFormulario {
  // Binding takes two things, a mapping and a field name. The mappings are members, so they
  // already exist when this body takes their addresses.
  TFormulario() {
    edtNome = new TQuarnEditORM(&form);
    edtNome->SetTabelaORM(&orm);
    edtNome->SetNomeCampo("nome");  // names ignore case
    dtpCadastro = new TDatePicker(&form);
    dtpCadastro->SetTabelaORM(&orm);
    dtpCadastro->SetNomeCampo("DTA_CADASTRO");
    edtLimite = new TEditNumero(&form);
    // Two fixed decimals and grouped thousands: 1234.5 is shown as "1.234,50".
    edtLimite->SetMascaraEdicao("###,###,##0.00");
    edtLimite->SetTabelaORM(&orm);
    edtLimite->SetNomeCampo("LIMITE");
    edtSaldo = new TcxMoedaEdit(&form);
    edtSaldo->SetTabelaORM(&orm);
    edtSaldo->SetNomeCampo("SALDO");
    edtOutro = new TQuarnEditORM(&form);
    // Same field name as edtNome, so only the mapping tells the two controls apart.
    edtOutro->SetTabelaORM(&outra);
    edtOutro->SetNomeCampo("NOME");
    // Has a field name but no mapping, so neither direction of the copy may touch it.
    edtSolto = new TQuarnEditORM(&form);
    edtSolto->SetNomeCampo("NOME");
  }
  QWidget form;
  TQuarnTabelaORM orm, outra;
  TQuarnEditORM* edtNome;
  TDatePicker* dtpCadastro;
  TEditNumero* edtLimite;
  TcxMoedaEdit* edtSaldo;
  TQuarnEditORM* edtOutro;
  TQuarnEditORM* edtSolto;
};

TEST(TabelaORM, AbrirCopiesTheObjectIntoItsOwnControlsOnly) {
  TScriptedDialogsScope dialogos;
  TFormulario f;
  f.edtOutro->setText("da outra");
  f.edtSolto->setText("solto");
  TClienteTeste c;
  c.FNome = "Maria";
  c.FCadastro = QDate(2024, 3, 15);
  c.FLimite = 1234.5;
  c.FSaldo = -20.25;

  // The form is scanned for controls bound to this mapping, and each takes the property its field
  // name points to.
  f.orm.Abrir(f.form, c);
  EXPECT_EQ(f.edtNome->text(), "Maria");
  EXPECT_EQ(f.dtpCadastro->Text(), "15/03/2024");
  EXPECT_EQ(f.edtLimite->Text(), "1.234,50");
  EXPECT_DOUBLE_EQ(f.edtSaldo->Value(), -20.25);
  EXPECT_EQ(f.edtOutro->text(), "da outra") << "a control of another mapping is not touched";
  EXPECT_EQ(f.edtSolto->text(), "solto");
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST(TabelaORM, SalvarCopiesTheControlsIntoTheObject) {
  TScriptedDialogsScope dialogos;
  TFormulario f;
  f.edtNome->setText("José");
  f.dtpCadastro->SetText("01/02/2023");
  // Typed without grouping and with one decimal; it must still be read as 1234.5.
  f.edtLimite->SetText("1234,5");
  f.edtSaldo->SetValue(1234.56);
  f.edtOutro->setText("não vai");
  TClienteTeste c;
  c.FNome = "antigo";

  f.orm.Salvar(f.form, c);
  EXPECT_EQ(c.FNome, "José");
  EXPECT_EQ(c.FCadastro, QDate(2023, 2, 1));
  EXPECT_DOUBLE_EQ(c.FLimite, 1234.5);
  EXPECT_DOUBLE_EQ(c.FSaldo, 1234.56);
  EXPECT_EQ(dialogos->CallCount(), 0);

  // The controls of the second mapping go to their own object.
  TClienteTeste outro;
  // Scans the same form through the other mapping, where edtOutro is the only bound control, so
  // LIMITE keeps its initial 0.
  f.outra.Salvar(f.form, outro);
  EXPECT_EQ(outro.FNome, "não vai");
  EXPECT_EQ(outro.FLimite, 0);
}

TEST(TabelaORM, ACurrencyEditShowing1234Comma56StoresTheText1234Comma56) {
  TScriptedDialogsScope dialogos;
  QWidget form;
  TQuarnTabelaORM orm;
  auto* saldo = new TcxMoedaEdit(&form);
  saldo->SetTabelaORM(&orm);
  // A text property, so the stored form of the number becomes visible: the grouping dot of
  // "1.234,56" is dropped and the decimal comma stays.
  saldo->SetNomeCampo("SALDO_TEXTO");
  saldo->SetValue(1234.56);
  ASSERT_EQ(saldo->text(), "1.234,56");
  TClienteTeste c;
  orm.Salvar(form, c);
  EXPECT_EQ(c.FSaldoTexto, "1234,56");
}

TEST(TabelaORM, AFieldThatNamesNoPropertyIsReportedOncePerControlAndCall) {
  TScriptedDialogsScope dialogos;
  TFormulario f;
  auto* errado = new TQuarnEditORM(&f.form);
  errado->SetTabelaORM(&f.orm);
  errado->SetNomeCampo("NAO_EXISTE");
  auto* data = new TDatePicker(&f.form);
  data->SetTabelaORM(&f.orm);
  data->SetNomeCampo("TAMPOUCO");
  TClienteTeste c;
  c.FNome = "Ana";

  f.orm.Abrir(f.form, c);
  // Two wrong controls give two messages, in the order the controls were created.
  ASSERT_EQ(dialogos->CallCount(), 2);
  EXPECT_EQ(dialogos->Texts(), QStringList({"Campo NAO_EXISTE da integração ORM inválido.",
                                            "Campo TAMPOUCO da integração ORM inválido."}));
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
  EXPECT_EQ(f.edtNome->text(), "Ana") << "the other controls are still handled";

  // Emptied so that the next count covers Salvar alone; the same two controls are reported again,
  // since no call remembers an earlier report.
  dialogos->Clear();
  f.edtNome->setText("Bia");
  f.orm.Salvar(f.form, c);
  EXPECT_EQ(dialogos->CallCount(), 2);
  EXPECT_EQ(c.FNome, "Bia");
}

TEST(TabelaORM, ATextThatDoesNotConvertChangesNothing) {
  TScriptedDialogsScope dialogos;
  QWidget form;
  TQuarnTabelaORM orm;
  // Created before the quantity edit and holding a valid text. Were each value written as soon as
  // it was read, FNome would already be "Novo" when "doze" fails. Finding "Antigo" afterwards
  // shows that a failed conversion leaves the whole object as it was.
  auto* nome = new TQuarnEditORM(&form);
  nome->SetTabelaORM(&orm);
  nome->SetNomeCampo("NOME");
  nome->setText("Novo");
  auto* qtde = new TQuarnEditORM(&form);
  qtde->SetTabelaORM(&orm);
  qtde->SetNomeCampo("QTDE");
  TClienteTeste c;
  c.FNome = "Antigo";
  c.FQtde = 3;

  qtde->setText("doze");
  EXPECT_THROW(orm.Salvar(form, c), EConvertError);
  EXPECT_EQ(c.FNome, "Antigo");
  EXPECT_EQ(c.FQtde, 3);

  // The same controls and object are used again, so the failed call must not have left anything
  // behind that blocks a later one.
  qtde->setText("12");
  orm.Salvar(form, c);
  EXPECT_EQ(c.FNome, "Novo");
  EXPECT_EQ(c.FQtde, 12);
  // Starts from the 12 just stored, so the 0 can only come from the empty text.
  qtde->setText("");
  orm.Salvar(form, c);
  EXPECT_EQ(c.FQtde, 0) << "an empty number is 0";
}

}  // namespace

#include "ORMTest.moc"
