// The vehicle operations of the demo dealership's branch (db/demo/vei_cadastros.sql): its approved
// proposal may be invoiced, and the expiry run releases only the ended rental reservation.
#include <gtest/gtest.h>

#include <QDateTime>

#include "db/DbCreate.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/TestDatabase.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// Runs vehicle operations on a database filled by the demo scripts instead of rows inserted by
// each test. CriaBanco replaces the base fixture's database step, and the module is created only
// after the base setup has succeeded. TearDown releases the module before the base fixture.
class VeiculoDemo : public FuncoesGeraisTeste {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override {
    auto banco = TestDatabase::Create();
    QSqlDatabase c = banco->OpenConnection();
    QString erro;
    // A failing script throws with its error text, so no test goes on with half-loaded data.
    if (!TDbCreate::RunScriptDir(c, TDbCreate::DefaultDemoDir(), &erro)) throw std::runtime_error(erro.toStdString());
    return banco;
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    modulo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoDemo, TheApprovedProposalIsPaidAndTheEndedRentalIsReleased) {
  EXPECT_TRUE(modulo->LiberaEmissaoNotaPub(1, 2, 1));
  ASSERT_EQ(db->Count("VEI_VEICULO", "EMPRESA = 1 and RESERVADO = 'S'"), 2);
  // The starting count lets the last check prove that the run added exactly one message for this
  // user, whatever the demo data already held.
  const int mensagens = db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 2");
  modulo->Servidor()->CancelaReservasVencidas(1, DateTimeToStr(Now()), "");
  // Vehicle 2001 must stay reserved while 2002 is freed and loses its contract link, which
  // accounts for both reservations counted before the run.
  EXPECT_EQ(db->Count("VEI_VEICULO", "EMPRESA = 1 and RESERVADO = 'S' and VEICULO = 2001"), 1);
  EXPECT_EQ(db->Count("VEI_VEICULO", "EMPRESA = 1 and RESERVADO = 'N' and VEICULO = 2002 and "
                                     "LOC_CONTRATO_RESERVA is null"),
            1);
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 2 and ASSUNTO = 'Vencimento de reservas de veículos'"),
            1);
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 2"), mensagens + 1);
}
