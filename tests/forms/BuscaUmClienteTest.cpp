// The find-one-customer dialog and its logic module on a real database: the customer query by
// name prefix, telephone, plate, dealer number and code, the vehicles of a customer, and the
// dialog driven by clicks (scripted message boxes).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "controls/DBGridQel.h"
#include "forms/BuscaUmCliente.h"
#include "forms/dmBuscaUmClienteFrm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/forms/ClienteTeste.h"

namespace {

// Collects the customer codes into a set, so neither row order nor a repeated customer affects a
// comparison. A null dataset gives an empty set. The walk starts at the first row and leaves the
// cursor past the last one.
std::set<int> Codigos(TClientDataSet* cds) {
  std::set<int> c;
  if (!cds) return c;
  for (cds->First(); !cds->Eof(); cds->Next()) c.insert(cds->FieldByName("CLIENTE")->AsInteger());
  return c;
}

}  // namespace

// Adds nothing to ClienteTeste; the class only gives these tests a suite name of their own.
class BuscaUmClienteTeste : public ClienteTeste {};

TEST_F(BuscaUmClienteTeste, CustomerQueryByEachCriterion) {
  TdmBuscaUmClienteFrm logica(nullptr, fat.get());
  logica.PermissaoFuncao = [](int) { return true; };
  // The fields of P stand in this order: name, telephone, customer code, plate, dealer number,
  // suppliers only, spouse mode. In the plate case MARIA alone would find customer 12, but plate
  // ABC1234 leads to 11, so the name is ignored. Suppliers only counts as a criterion even when
  // every other field is empty.
  const struct {
    const char* Caso;
    TParametrosRealizaBusca P;
    std::set<int> Esperado;
  } casos[] = {
      {"name prefix", {"JO", "", 0, "", "", false, false}, {10, 11, 14}},
      {"name prefix, not a contains", {"JOAO", "", 0, "", "", false, false}, {10}},
      {"landline", {"", "33334444", 0, "", "", false, false}, {10}},
      {"mobile", {"", "988880000", 0, "", "", false, false}, {11}},
      {"plate decides over the name", {"MARIA", "", 0, "ABC1234", "", false, false}, {11}},
      {"dealer number", {"", "", 0, "", "123", false, false}, {14}},
      {"customer code", {"", "", 12, "", "", false, false}, {12}},
      {"suppliers only, no input", {"", "", 0, "", "", true, false}, {14}},
      {"spouse mode", {"JO", "", 0, "", "", false, true}, {}},
      {"quote stays a value", {"JO' or '1'='1", "", 0, "", "", false, false}, {}},
  };
  for (const auto& c : casos) {
    std::unique_ptr<TResultadoRealizaBusca> r = logica.RealizaBuscaCliente(c.P);
    EXPECT_TRUE(r->Sucesso()) << c.Caso;
    EXPECT_EQ(Codigos(r->cdsConCliente), c.Esperado) << c.Caso;
    // The rows are also expected in the module's own cdsConCliente. Codigos rewinds before it
    // reads, so the walk just made over the result does not matter.
    EXPECT_EQ(Codigos(fat->cdsConCliente), c.Esperado) << c.Caso;
    // The callback grants every function, yet the flag is true only for an empty result: the
    // permission is reported just where a registration could follow.
    EXPECT_EQ(r->PermissaoFuncao82, c.Esperado.empty()) << c.Caso;
  }
}

// A refusal still returns a result object. It carries the message and a null dataset, so a caller
// has to check Sucesso before touching the rows.
TEST_F(BuscaUmClienteTeste, SearchWithoutInputIsRefused) {
  TdmBuscaUmClienteFrm logica(nullptr, fat.get());
  std::unique_ptr<TResultadoRealizaBusca> r = logica.RealizaBuscaCliente(TParametrosRealizaBusca{});
  EXPECT_FALSE(r->Sucesso());
  EXPECT_EQ(r->MensagemErro, QString::fromUtf8("Campo requerido não informado. [Nome do Cliente ou Telefone]"));
  EXPECT_EQ(r->cdsConCliente, nullptr);
}

TEST_F(BuscaUmClienteTeste, OracleJoinsAreWrittenInTheWhereClause) {
  TParametrosRealizaBusca p;
  p.EdtNomeCliText = "JO";
  const QString oracle = TdmBuscaUmClienteFrm::MontaSQLCliente(p, "ORACLE");
  // In Oracle the (+) marks the optional side of a join, so a customer without an FPF row is still
  // returned, as with the left join of the other databases.
  EXPECT_TRUE(oracle.contains("FPF.CLIENTE(+) = FCL.CLIENTE"));
  EXPECT_FALSE(oracle.contains("left join"));
  const QString outros = TdmBuscaUmClienteFrm::MontaSQLCliente(p, "INTERBASE");
  EXPECT_TRUE(outros.contains("left join FAT_PESSOA_FISICA"));
  EXPECT_FALSE(outros.contains("JO"));  // the value travels as a parameter
}

TEST_F(BuscaUmClienteTeste, VehiclesOfTheCurrentOwnerOnly) {
  TdmBuscaUmClienteFrm logica(nullptr, fat.get());
  TParametrosRetornaVeiculo p;
  p.Cliente = "11";
  std::unique_ptr<TResultadoRetornaVeiculo> r = logica.RetornaVeiculo(p);
  ASSERT_NE(r->cdsConVeiculo, nullptr);
  ASSERT_EQ(r->cdsConVeiculo->RecordCount(), 1);
  EXPECT_EQ(r->cdsConVeiculo->FieldByName("PLACA")->AsString(), "ABC1234");
  EXPECT_EQ(r->cdsConVeiculo->FieldByName("DES_MODELO")->AsString(), "GOL 1.0");
  p.Cliente = "10";
  // A customer without vehicles gets a dataset with no rows, not a null pointer. The temporary
  // result lives until the end of the statement, long enough for the count.
  EXPECT_EQ(logica.RetornaVeiculo(p)->cdsConVeiculo->RecordCount(), 0);
}

TEST_F(BuscaUmClienteTeste, DialogFindsByNameAndReturnsTheCustomer) {
  // Declared before the form, so it is destroyed after it and covers the form's whole life.
  TScriptedDialogsScope dlg;
  TfrmBuscaUmCliente f(nullptr, fat.get());
  f.show();
  EXPECT_FALSE(f.btnOk->isEnabled());
  EXPECT_TRUE(f.btnIncluiCliente->isVisible());
  // The text is typed key by key in lower case, and the field turns it into capitals before the
  // search runs.
  QTest::keyClicks(f.EdtNomeCli, "joao");
  EXPECT_EQ(f.EdtNomeCli->text(), "JOAO");
  QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
  ASSERT_TRUE(f.btnOk->isEnabled());
  EXPECT_TRUE(f.ChkExibeVeic->isEnabled());
  QTest::mouseClick(f.btnOk, Qt::LeftButton);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.CodigoSelecionado, 10);
  EXPECT_EQ(f.NomeSelecionado, "JOAO DA SILVA");
  EXPECT_EQ(f.sPbTelefone, "33334444");
  EXPECT_EQ(f.sPbDDD_Telefone, "48");
  EXPECT_EQ(f.sPbCelular, "999990000");
  EXPECT_EQ(f.sPbFax, "33335555");
  // A search that finds someone ends without any message box.
  EXPECT_EQ(dlg->CallCount(), 0);
}

TEST_F(BuscaUmClienteTeste, DialogFindsByTelephoneAndByPlate) {
  TScriptedDialogsScope dlg;
  {
    // Each block builds its own dialog, so the plate search starts with no telephone or selection
    // left from the first one.
    TfrmBuscaUmCliente f(nullptr, fat.get());
    f.show();
    QTest::keyClicks(f.edtCelularCli, "988880000");
    // Return in the telephone field starts the search by itself; the search button is not clicked
    // in this block.
    QTest::keyClick(f.edtCelularCli, Qt::Key_Return);
    QTest::mouseClick(f.btnOk, Qt::LeftButton);
    EXPECT_EQ(f.CodigoSelecionado, 11);
  }
  {
    TfrmBuscaUmCliente f(nullptr, fat.get());
    f.show();
    f.EdtPlacaVei->setText("ABC1234");
    QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
    QTest::mouseClick(f.btnOk, Qt::LeftButton);
    EXPECT_EQ(f.CodigoSelecionado, 11);
    EXPECT_EQ(f.NomeSelecionado, "JOANA PRADO");
  }
  EXPECT_EQ(dlg->CallCount(), 0);
}

TEST_F(BuscaUmClienteTeste, NameGivenByTheCallerIsSearchedOnShow) {
  TfrmBuscaUmCliente f(nullptr, fat.get());
  // NomeSelecionado works both ways: set before the show it is the name to search, and after OK it
  // holds the chosen customer's name.
  f.NomeSelecionado = "MARIA";
  f.show();
  EXPECT_EQ(f.EdtNomeCli->text(), "MARIA");
  ASSERT_TRUE(f.btnOk->isEnabled());
  QTest::mouseClick(f.btnOk, Qt::LeftButton);
  EXPECT_EQ(f.CodigoSelecionado, 12);
}

TEST_F(BuscaUmClienteTeste, NothingFoundKeepsOkDisabledAndInactiveCustomersNeverShow) {
  TScriptedDialogsScope dlg;
  TfrmBuscaUmCliente f(nullptr, fat.get());
  f.show();
  QTest::keyClicks(f.EdtNomeCli, "JOSE");
  QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
  // Asserted, not just expected, because the next line reads the last recorded call and needs one
  // to exist.
  ASSERT_EQ(dlg->CallCount(), 1);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("Nenhum registro encontrado com os parâmetros informados."));
  EXPECT_FALSE(f.btnOk->isEnabled());
  // No input at all.
  f.EdtNomeCli->clear();
  // An empty form gets the required-field message, not the nothing-found one, so the user can tell
  // the two apart.
  QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("Campo requerido não informado. [Nome do Cliente ou Telefone]"));
}

TEST_F(BuscaUmClienteTeste, BlockedCustomerIsNotReturned) {
  // Customer 10 is the one the search for JOAO finds, so the block is met only when OK is clicked.
  db->Exec("insert into FAT_CLIENTE_LGPD (EMPRESA, REVENDA, CLIENTE, DIREITO_ESQUECIMENTO) values (1, 2, 10, 'S')");
  TScriptedDialogsScope dlg;
  TfrmBuscaUmCliente f(nullptr, fat.get());
  f.Consulta_LGPD = true;
  f.show();
  QTest::keyClicks(f.EdtNomeCli, "JOAO");
  QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
  QTest::mouseClick(f.btnOk, Qt::LeftButton);
  // The dialog still closes as accepted for a blocked customer. A caller must therefore test
  // CodigoSelecionado for 0 and not rely on the dialog result alone.
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.CodigoSelecionado, 0);
  EXPECT_TRUE(f.NomeSelecionado.isEmpty());
  ASSERT_EQ(dlg->CallCount(), 1);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("Cliente Bloqueado conforme Função 832 (LGPD)."));
}

// The search has found customer 10 before the cancel, so the code 0 shows that a found row is not
// handed over unless OK is clicked.
TEST_F(BuscaUmClienteTeste, CancelClearsTheChoice) {
  TfrmBuscaUmCliente f(nullptr, fat.get());
  f.show();
  QTest::keyClicks(f.EdtNomeCli, "JOAO");
  QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
  QTest::mouseClick(f.btnCancelar, Qt::LeftButton);
  EXPECT_EQ(f.result(), QDialog::Rejected);
  EXPECT_EQ(f.CodigoSelecionado, 0);
}

TEST_F(BuscaUmClienteTeste, VehicleGridFollowsTheCheckBox) {
  TfrmBuscaUmCliente f(nullptr, fat.get());
  f.show();
  QTest::keyClicks(f.EdtNomeCli, "JOANA");
  QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
  // The box can be clicked only after a search has found someone, since it is disabled while there
  // is no result. JOANA is customer 11, whose single vehicle gives the count of 1.
  f.ChkExibeVeic->click();
  EXPECT_TRUE(f.GrdVeiculos->isVisible());
  ASSERT_NE(f.GrdVeiculos->DataSet(), nullptr);
  EXPECT_EQ(f.GrdVeiculos->DataSet()->RecordCount(), 1);
  f.ChkExibeVeic->click();
  EXPECT_FALSE(f.GrdVeiculos->isVisible());
  // Clearing takes the form back to its state before a search: without a customer, neither the
  // vehicle box nor OK can be used.
  QTest::mouseClick(f.BtnLimpar, Qt::LeftButton);
  EXPECT_FALSE(f.ChkExibeVeic->isEnabled());
  EXPECT_FALSE(f.btnOk->isEnabled());
}

TEST_F(BuscaUmClienteTeste, RegistrationIsOfferedOnlyWithBothPermissions) {
  TScriptedDialogsScope dlg;
  TfrmBuscaUmCliente f(nullptr, fat.get());
  int chamadas = 0;
  // Stands in for the quick registration. It receives the text that was searched and returns the
  // code of the new customer. The row is inserted before the return because the dialog is expected
  // to show the stored name, NOVO CLIENTE, not the typed NOVO.
  f.OnCadastroRapido = [&](const QString& nome) {
    ++chamadas;
    EXPECT_EQ(nome, "NOVO");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (50, 'NOVO CLIENTE')");
    return 50;
  };
  f.show();
  EXPECT_TRUE(f.btnIncluiCliente->isVisible());
  // Function 82 alone is not enough: the user gets an information box, and the registration is not
  // called.
  f.Logica()->PermissaoFuncao = [](int funcao) { return funcao == 82; };
  QTest::keyClicks(f.EdtNomeCli, "NOVO");
  QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
  EXPECT_EQ(chamadas, 0);
  EXPECT_EQ(dlg->LastCall().Type, mtInformation);
  f.Logica()->PermissaoFuncao = [](int) { return true; };
  // The answer is queued before the click because the question opens and is answered while the
  // click is still being handled.
  dlg->PushAnswer(mrYes);
  QTest::mouseClick(f.SpdBuscaCli, Qt::LeftButton);
  EXPECT_EQ(chamadas, 1);
  EXPECT_EQ(dlg->LastCall().Type, mtConfirmation);
  // After a registration the dialog does not close inside the search itself but leaves the closing
  // to this timer.
  ASSERT_TRUE(f.tmrFechaTela->isActive());
  EXPECT_EQ(f.tmrFechaTela->interval(), 500);
  // Called directly so that the test need not wait the 500 ms. The tick stops the timer, so it
  // cannot fire again, and accepts the dialog.
  f.tmrFechaTelaTimer();  // the timer's first tick
  EXPECT_FALSE(f.tmrFechaTela->isActive());
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.CodigoSelecionado, 50);
  EXPECT_EQ(f.NomeSelecionado, "NOVO CLIENTE");
}
