// Costing-formula line ranges and the vehicle expenses' cost recompute, on embedded Firebird with
// the shared vehicle calculations' library.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"
#include "tests/vehicles/VeiculoCompartilhadoTeste.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Drives the vehicle module's datasets through Append, Edit, Post and Delete, then checks the rows
// left in the database, the dialogs collected in dialogos and the text returned by UltimaChamada.
// The base fixture must be set up first, and the module is built only when that neither skipped
// nor failed. TearDown destroys the module before the base fixture goes. Dialogs are cleared after
// the module is built, so index 0 is the first message a test causes.
class VeiculoCusteio : public VeiculoCompartilhadoTeste {
 protected:
  void SetUp() override {
    VeiculoCompartilhadoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    modulo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    modulo.reset();
    VeiculoCompartilhadoTeste::TearDown();
  }
  std::unique_ptr<TdmVeiculo> modulo;
};

// Reuses the parameter when the dataset already has it and creates it as a float otherwise, so a
// repeated call just replaces the value.
void ParametroCusteio(TClientDataSet& c, const char* nome, double valor) {
  TParam* p = c.Params().FindParam(nome);
  if (!p) p = &c.Params().CreateParam(ftFloat, nome);
  p->SetAsFloat(valor);
}

}  // namespace

TEST_F(VeiculoCusteio, LineRangesAreCheckedAndNumberedOnInsertOnly) {
  db->Exec("insert into VEI_FORMULA_CUSTEIO (EMPRESA, FORMULA, DES_FORMULA) values (1, 1, 'Padrão')");
  TClientDataSet& formula = *modulo->Cds("cdsFormulaCusteio");
  ParametroCusteio(formula, "Empresa", 1);
  formula.Open();
  TClientDataSet& linha = *modulo->Cds("cdsFormulaLinha");
  linha.Open();
  ASSERT_EQ(linha.RecordCount(), 2) << "the lines of the current formula";
  linha.Last();
  TClientDataSet& faixa = *modulo->Cds("cdsFormulaLinhaPer");
  ParametroCusteio(faixa, "Empresa", 1);
  ParametroCusteio(faixa, "Formula", 1);
  ParametroCusteio(faixa, "LinhaFormula", 2);
  faixa.Open();
  // A null percentual leaves that field unset. When Post throws, the row is still pending, so the
  // caller has to Cancel it.
  auto nova = [&](const char* inicial, const char* final, const char* percentual) {
    faixa.Append();
    faixa.FieldByName("LIMITE_INICIAL")->SetAsString(inicial);
    faixa.FieldByName("LIMITE_FINAL")->SetAsString(final);
    faixa.FieldByName("BASE_REFERENCIA")->SetAsString("V");
    faixa.FieldByName("HISTORICO_PRESENTE")->SetAsString("H");
    if (percentual) faixa.FieldByName("PERCENTUAL_FORMULA")->SetAsString(percentual);
    faixa.Post();
  };
  EXPECT_THROW(nova("100", "50", "1"), EAbort);
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_EQ(dialogos->Texts()[0], "[Erro 2056] Intervalo inicial/final e/ou percentual incorretos.");
  faixa.Cancel();
  EXPECT_THROW(nova("0", "50", nullptr), EAbort);
  EXPECT_EQ(dialogos->Texts()[1], "[Erro 2079] Informe todos os campos solicitados para continuar.");
  faixa.Cancel();
  // CONTADOR is not filled in here, yet the rows get 1 and 2, so the two refused rows used up no
  // number. The second range also shows that equal limits, and a start equal to the previous end,
  // are accepted.
  nova("0", "50000", "1,5");
  nova("50000", "50000", "2");
  EXPECT_EQ(db->Count("VEI_FORMULA_LINHA_PER", "EMPRESA = 1 and FORMULA = 1 and LINHA_FORMULA = 2 and CONTADOR = 1"), 1);
  EXPECT_EQ(db->Count("VEI_FORMULA_LINHA_PER", "CONTADOR = 2 and LIMITE_INICIAL = 50000"), 1);
  // An edited range keeps its key.
  faixa.First();
  faixa.Edit();
  faixa.FieldByName("PERCENTUAL_FORMULA")->SetAsString("3");
  faixa.Post();
  // No pending change means Post itself already wrote the edit to the database.
  EXPECT_EQ(faixa.ChangeCount(), 0);
  EXPECT_EQ(db->Count("VEI_FORMULA_LINHA_PER"), 2);
  EXPECT_EQ(db->Count("VEI_FORMULA_LINHA_PER", "CONTADOR = 1 and PERCENTUAL_FORMULA = 3"), 1);
  EXPECT_EQ(dialogos->Texts().size(), 2);
}

TEST_F(VeiculoCusteio, DeletingAnExpenseRecomputesTheCostOfItsOwnVehicle) {
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, ATUALIZA_CUSTO) values (1, 2, 'S')");
  db->Exec("insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, SEQUENCIA, VAL_DESPESA_VEICULO, "
           "REVENDA_ORIGEM) values (1, 1, 1, 1, 100, 2)");
  TClientDataSet& despesas = *modulo->Cds("cdsDespesaVeic");
  // Descending order puts vehicle 3 first, so after the delete the cursor rests on vehicle 1 and
  // the two can be told apart.
  despesas.SetCommandText("select * from VEI_DESPESA_VEICULO where EMPRESA = 1 order by VEICULO desc");
  despesas.Open();
  ASSERT_EQ(despesas.RecordCount(), 2);
  ASSERT_EQ(despesas.FieldByName("VEICULO")->AsInteger(), 3);
  despesas.Delete();
  EXPECT_EQ(db->Count("VEI_DESPESA_VEICULO", "VEICULO = 3"), 0);
  const QStringList chamada = UltimaChamada().split(';');
  ASSERT_EQ(chamada.value(0), "CalculoCustoVeiculo");
  EXPECT_EQ(chamada.value(3), "3") << "the deleted expense's vehicle, not the row now current";
  // With the parameter off nothing is recomputed.
  db->Exec("update VEI_PARAMETRO set ATUALIZA_CUSTO = 'N'");
  // This edits vehicle 1's expense; a recompute would replace the 3 in the last recorded call.
  despesas.Edit();
  despesas.FieldByName("VAL_DESPESA_VEICULO")->SetAsString("150");
  despesas.Post();
  EXPECT_EQ(despesas.ChangeCount(), 0);
  EXPECT_EQ(UltimaChamada().split(';').value(3), "3");
}
