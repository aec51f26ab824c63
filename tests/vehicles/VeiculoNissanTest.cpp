// The Nissan e-commerce records on embedded Firebird: the stock state of a new vehicle by its
// reservation, block and situation, the events' overrides, the order-status rows and the
// records of expiring reservations.
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Puts one vehicle into a given state, fires an e-commerce event on the module and reads the row
// it leaves in NIS_ECOMMERCE_ESTOQUE or NIS_ECOMMERCE_STATUS. Veiculo replaces the vehicle and
// Ultimo condenses the newest stock row into one text to compare. SetUp stores the brand,
// parameters, model and follow-up sheet that the records draw on, but no vehicle, so a test that
// needs one calls Veiculo first.
class VeiculoNissan : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetMarca("NISS");
    db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'NISS') matching (EMPRESA, "
             "REVENDA)");
    db->Exec("insert into NIS_PARAMETRO (EMPRESA, REVENDA, UTILIZA_ECOMMERCE, NAME_RESP_DOCUSIGN) values (1, 2, 'S', "
             "'Carla')");
    db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, SITUACAO) values (1, 2, 'TR')");
    db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'KICKS', 'NISS')");
    db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'K1', 'KICKS')");
    // Colour and years are stored here and not in the vehicle row, so the PRT, 2025 and 2026
    // checked in the records come from this sheet.
    db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, COR, ANO_FABRICACAO, ANO_MODELO) values (1, 'CH1', "
             "'PRT', 2025, 2026)");
    modulo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  // New vehicle 1 (chassis CH1), reserved until minutes from now when given.
  void Veiculo(const char* situacao, const QVariant& minutos = {}, const char* disponivel = "S",
               const QVariant& preco = {}) {
    // Leaves a single vehicle, with number 1, however often a test calls this.
    db->Exec("delete from VEI_VEICULO");
    // Without minutes the vehicle is unreserved and the end date null. With them it is reserved
    // and the end is counted from now: -5 gives a reservation that ran out five minutes ago.
    db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, REVENDA_ORIGEM, CHASSI, MODELO, NOVO_USADO, SITUACAO, "
             "RESERVADO, DTA_FIM_RESERVA, DISPONIVEL_ECOMMERCE, PRECO_ECOMMERCE) values (1, 1, 2, 'CH1', 'K1', 'N', "
             "?, ?, ?, ?, ?)",
             {situacao, minutos.isValid() ? QStringLiteral("S") : QStringLiteral("N"),
              minutos.isValid() ? QVariant(QDateTime::currentDateTime().addSecs(60 * minutos.toInt())) : QVariant(),
              disponivel, preco});
  }
  // The last stock row: TIPO, TIPO_RESERVA, DISPONIVEL, PRECO_ECOMMERCE ("null" for nulls).
  QString Ultimo() {
    // The highest sequence is the newest row. The price has no coalesce, so a null price would
    // make the whole text null; the "0.00" expected for vehicles without a price shows that zero
    // is stored.
    const QVariant t = db->Scalar(
        "select coalesce(cast(TIPO as varchar(5)), 'null') || '|' || coalesce(cast(TIPO_RESERVA as varchar(5)), "
        "'null') || '|' || coalesce(cast(DISPONIVEL as varchar(5)), 'null') || '|' || cast(PRECO_ECOMMERCE as "
        "varchar(20)) from NIS_ECOMMERCE_ESTOQUE order by SEQUENCIA_EST_ECOM desc rows 1");
    return t.toString();
  }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoNissan, TheStockStateFollowsTheReservationTheBlockAndTheSituation) {
  // A reservation ending in one minute gives reservation type 3 and not available. One that ended
  // a minute ago counts as none: type null, available 1. For a vehicle in situation TR the event
  // decides: the exclusion gives "3|99|0", while tTPENDIAT001 leaves both fields null.
  struct {
    const char* Situacao;
    QVariant Minutos;
    const char* Disponivel;
    QVariant Preco;
    TTipoRegistroECommerce Tipo;
    const char* Esperado;
  } casos[] = {
      {"E1", 1, "S", {}, tTPEManutencaoReservaInclusao, "1|3|0|0.00"},
      {"E1", -1, "S", 1234.5, tTPEManutencaoReservaInclusao, "1|null|1|1234.50"},
      {"E1", 60, "N", {}, tTPEManutencaoVeiculoAlteracaoCampos, "1|2|0|0.00"},
      {"TR", {}, "S", {}, tTPEMotoNotaExclusao, "3|99|0|0.00"},
      {"TR", {}, "S", {}, tTPENDIAT001, "2|null|null|0.00"},
      {"E1", {}, "S", {}, tTPECargaNotaVeiculoImportacao, "2|null|1|0.00"},
  };
  int linhas = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Esperado);
    Veiculo(c.Situacao, c.Minutos, c.Disponivel, c.Preco);
    modulo->InserirRegistroECommerce(c.Tipo, "1");
    // Rows are kept from case to case, so each event must add exactly one. This is an assertion
    // because Ultimo would otherwise compare the row of the previous case.
    ASSERT_EQ(db->Count("NIS_ECOMMERCE_ESTOQUE"), ++linhas);
    EXPECT_EQ(Ultimo(), c.Esperado);
  }
  // Whatever the event, every row carries the same vehicle data and waits with status P; EIM
  // receives the model code.
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_ESTOQUE", "EMPRESA = 1 and REVENDA = 2 and CHASSI = 'CH1' and VEICULO = 1 and "
                                               "STATUS_ENVIO = 'P' and EIM = 'K1' and COD_COR = 'PRT' and "
                                               "ANO_FABRICACAO = 2025 and ANO_MODELO = 2026"),
            linhas);
  // Two of the cases use the reservation event, hence two rows with its text.
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_ESTOQUE",
                      "DESC_REGISTRO = 'Quarn Kovo - Manutenção Reserva Veículos - Inclusão'"),
            2);
}

TEST_F(VeiculoNissan, NothingForUsedVehiclesSoldOnesOtherBrandsOrADealershipOffTheChannel) {
  Veiculo("VE");
  modulo->InserirRegistroECommerce(tTPEPropostaEnvio, "1");
  // Each step lifts the previous obstacle before it sets the next, so only one reason at a time
  // can hold the record back: sold, used, channel off, other brand.
  db->Exec("update VEI_VEICULO set SITUACAO = 'E1', NOVO_USADO = 'U'");
  modulo->InserirRegistroECommerce(tTPEPropostaEnvio, "1");
  db->Exec("update VEI_VEICULO set NOVO_USADO = 'N'");
  db->Exec("update NIS_PARAMETRO set UTILIZA_ECOMMERCE = 'N'");
  modulo->InserirRegistroECommerce(tTPEPropostaEnvio, "1");
  apl->SetMarca("TOYO");
  // The channel is switched on again, which leaves the brand as the only obstacle.
  db->Exec("update NIS_PARAMETRO set UTILIZA_ECOMMERCE = 'S'");
  modulo->InserirRegistroECommerce(tTPEPropostaEnvio, "1");
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_ESTOQUE"), 0);
  // Without a parameter row the record is written.
  apl->SetMarca("NISS");
  db->Exec("delete from NIS_PARAMETRO");
  modulo->InserirRegistroECommerce(tTPEPropostaEnvio, "1");
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_ESTOQUE"), 1);
}

TEST_F(VeiculoNissan, OrderStatusRows) {
  TDadosStatus d;
  d.Status = "4";
  d.Order_ID = "ORD-9";
  d.Contato = "321";
  d.Desc_Mensagem = "Pedido aprovado";
  // NovoContato and Status_Enviado are left unset and must be stored as null and as P. The name
  // Carla is not in the data passed; it comes from the dealership's parameter row.
  modulo->InserirRegistroStatus(d);
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_STATUS", "ORDER_ID = 'ORD-9' and ORDER_STATUS = 4 and CONTATO = 321 and "
                                              "CONTATO_NOVO is null and STATUS_ENVIO = 'P' and NAME_RESP_DOCUSIGN = "
                                              "'Carla' and DESC_REGISTRO = 'Pedido aprovado'"),
            1);
  // The same structure is used again, so all other values stay as they were; a status that is
  // given replaces the P.
  d.NovoContato = "400";
  d.Status_Enviado = "E";
  modulo->InserirRegistroStatus(d);
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_STATUS", "CONTATO_NOVO = 400 and STATUS_ENVIO = 'E'"), 1);
}

TEST_F(VeiculoNissan, TheExpiryWritesTheRecordsOfTheReservationsItLifts) {
  // The reservation ended five minutes before the moment passed as now, so it is due to be lifted.
  Veiculo("E1", -5);
  modulo->CancelaReservasVencidas(1, DateTimeFromQDateTime(QDateTime::currentDateTime()), "");
  // The record already shows the vehicle as available, the state after the reservation is gone.
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_ESTOQUE", "DESC_REGISTRO = 'Quarn Kovo - Cancelamento de Reserva automatico "
                                               "através da Manutenção de Veículo' and DISPONIVEL = 1"),
            1);
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'N'"), 1);
}

TEST_F(VeiculoNissan, AFailedReadIsTakenAsEmptyAndNeverRaised) {
  // An older database without the channel column: the flag reads empty, which is not "N", and
  // the record is written.
  Veiculo("E1", -5);
  // Renaming the column makes each query that names it fail, which produces a real database error
  // without a substitute for the connection.
  db->Exec("alter table NIS_PARAMETRO alter UTILIZA_ECOMMERCE to UTILIZA_ECOMMERCE_ANTIGO");
  EXPECT_NO_THROW(modulo->InserirRegistroECommerce(tTPEPropostaEnvio, "1"));
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_ESTOQUE"), 1);
  // The vehicle cannot be read: no record, and the reservation expiry still lifts the reservation.
  db->Exec("alter table NIS_PARAMETRO alter UTILIZA_ECOMMERCE_ANTIGO to UTILIZA_ECOMMERCE");
  db->Exec("alter table VEI_VEICULO alter DISPONIVEL_ECOMMERCE to DISPONIVEL_ECOMMERCE_ANTIGO");
  EXPECT_NO_THROW(modulo->InserirRegistroECommerce(tTPEPropostaEnvio, "1"));
  // The record cannot be written this time, so the count below stays at 1, yet RESERVADO must
  // still become N: the expiry does not depend on the record.
  EXPECT_NO_THROW(modulo->CancelaReservasVencidas(1, DateTimeFromQDateTime(QDateTime::currentDateTime()), ""));
  EXPECT_EQ(db->Count("NIS_ECOMMERCE_ESTOQUE"), 1);
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'N'"), 1);
}
