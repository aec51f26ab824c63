// The vehicle maintenance record and the e-commerce price of a Nissan dealership on embedded
// Firebird: the price checks against the public price of the model and colour, the fields the
// e-commerce receives, the records queued after the post, and the site-publication defaults.
#include <gtest/gtest.h>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Edits vehicle 1 through the module's maintenance datasets and checks four outcomes of a save:
// the message shown, the stored row, the audit entry and the record queued in
// NIS_ECOMMERCE_ESTOQUE. SetUp stores a complete Nissan dealership and a new vehicle whose price
// starts inside the accepted range. Abre reopens a dataset on that vehicle, while Registros and
// PrecoGravado read the results from the database, not from the dataset. Messages pile up in
// dialogos, so tests that save more than once clear it in between or expect it to stay empty.
class VeiculoManutencao : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetMarca("NISS");
    // With a minimum of 90 percent and a public price of 100000, the lowest accepted price is
    // 90000; the vehicle starts at 95000, between the two.
    for (const char* s : {
             "update or insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'NISS') matching (EMPRESA, "
             "REVENDA)",
             "insert into NIS_PARAMETRO (EMPRESA, REVENDA, UTILIZA_ECOMMERCE, PERC_MIN_PRECO_ECOMMERCE, "
             "ENVIA_PRECO_ECOMMERCE) values (1, 2, 'S', 90, 'S')",
             "insert into VEI_PARAMETRO (EMPRESA, REVENDA, SITUACAO) values (1, 2, 'TR')",
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'KICKS', 'NISS')",
             "insert into OFI_MODELO_SERVICO (EMPRESA, MODELO_SERVICO) values (1, 5)",
             "insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA, MODELO_SERVICO) values (1, 'K1', 'KICKS', 5)",
             "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, ANO_FABRICACAO, ANO_MODELO) values (1, 'CH1', 2025, "
             "2026)",
             // The public price of K1 in black for 2025/2026.
             "insert into VEI_MODELO_COR (EMPRESA, MODELO, COR, ANO_MODELO, ANO_FABRICACAO, PRECO_PUBLICO) values (1, "
             "'K1', 'PRT', 2026, 2025, 100000)",
             "insert into VEI_VEICULO (EMPRESA, VEICULO, REVENDA_ORIGEM, CHASSI, MODELO, COR, NOVO_USADO, SITUACAO, "
             "RESERVADO, DISPONIVEL_ECOMMERCE, PRECO_ECOMMERCE, POSICAO_FISCAL) values (1, 1, 2, 'CH1', 'K1', 'PRT', "
             "'N', 'E1', 'N', 'S', 95000, '87032100')",
         })
      db->Exec(s);
    modulo = std::make_unique<TdmVeiculo>();
    // Without the channel switched on, the tests that expect no record would pass for the wrong
    // reason, so the setup stops here.
    ASSERT_TRUE(modulo->UtilizaECommerceNissan());
    dialogos->Clear();
  }
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  TClientDataSet& Abre(const char* nome) {
    TClientDataSet& c = *modulo->Cds(QLatin1String(nome));
    c.Close();
    // Every dataset opened through here gets the same query, so the tests differ only in the rules
    // attached to the dataset itself.
    c.SetCommandText(QStringLiteral("select * from VEI_VEICULO where EMPRESA = 1 and VEICULO = 1"));
    c.Open();
    return c;
  }
  int Registros() { return db->Count("NIS_ECOMMERCE_ESTOQUE", "VEICULO = 1"); }
  double PrecoGravado() { return db->Scalar("select PRECO_ECOMMERCE from VEI_VEICULO where VEICULO = 1").toDouble(); }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoManutencao, PriceRulesOfTheMaintenanceRecord) {
  // Each case changes one field of the same starting row and states what the save must lead to.
  struct Caso {
    const char* nome;
    const char* campo;
    QVariant valor;
    bool aceito;
    QString mensagem;  // a text the one message expected contains, empty for none
    int registros;     // e-commerce records queued
  };
  // Both limits are inclusive: 90000 and 100000 pass without a message, while 89999 is refused.
  // Above the public price, 100000.5 only warns: the save goes through and a record is queued.
  // Colour AZL is refused because VEI_MODELO_COR holds a price for PRT only.
  const Caso casos[] = {
      {"within the range", "PRECO_ECOMMERCE", 95500.0, true, {}, 1},
      {"equal to the minimum", "PRECO_ECOMMERCE", 90000.0, true, {}, 1},
      {"equal to the public price", "PRECO_ECOMMERCE", 100000.0, true, {}, 1},
      {"above the public price", "PRECO_ECOMMERCE", 100000.5, true, "maior que o valor da Ficha Gama do veículo [100.000,00]", 1},
      {"below the minimum", "PRECO_ECOMMERCE", 89999.0, false, "menor que o valor minímo definido [90.000,00]", 0},
      {"a colour without public price", "COR", QStringLiteral("AZL"), false, "não possui Ficha Gama cadastrada", 0},
      {"a field the e-commerce does not receive", "POSICAO_FISCAL", QStringLiteral("87032200"), true, {}, 0},
  };
  for (const Caso& caso : casos) {
    // Row, queue and audit are all put back, so that the counts below belong to this case alone.
    db->Exec("update VEI_VEICULO set PRECO_ECOMMERCE = 95000, COR = 'PRT', POSICAO_FISCAL = '87032100'");
    db->Exec("delete from NIS_ECOMMERCE_ESTOQUE");
    db->Exec("delete from GER_LOG_CADASTROS_ITENS");
    db->Exec("delete from GER_LOG_CADASTROS");
    // Opened after the reset; a dataset left open would still hold the values of the case before.
    TClientDataSet& c = Abre("cdsMntVeiculo");
    dialogos->Clear();
    c.Edit();
    c.FieldByName(QLatin1String(caso.campo))->SetValue(caso.valor);
    if (caso.aceito) {
      c.Post();
      EXPECT_EQ(c.State(), dsBrowse) << caso.nome;
    } else {
      // The refusal shows its message and then raises EAbort, so the caller gets an exception that
      // carries no further text to report.
      EXPECT_THROW(c.Post(), EAbort) << caso.nome;
      EXPECT_EQ(c.State(), dsEdit) << caso.nome << ": the row stays in edit";
      // The refused row is still being edited, so it is dropped before the next case closes the
      // dataset.
      c.Cancel();
    }
    const QStringList textos = dialogos->Texts();
    if (caso.mensagem.isEmpty()) {
      EXPECT_TRUE(textos.isEmpty()) << caso.nome << ": " << textos.join(" | ").toStdString();
    } else {
      ASSERT_EQ(textos.size(), 1) << caso.nome;
      EXPECT_TRUE(textos[0].contains(caso.mensagem)) << caso.nome << ": " << textos[0].toStdString();
    }
    EXPECT_EQ(Registros(), caso.registros) << caso.nome;
    // An accepted change is audited even when the e-commerce does not receive the field; a refused
    // one leaves no audit row.
    EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'VEI_VEICULO'"), caso.aceito ? 1 : 0) << caso.nome;
    if (!caso.aceito) {
      EXPECT_DOUBLE_EQ(PrecoGravado(), 95000) << caso.nome << ": nothing applied";
    }
  }
}

TEST_F(VeiculoManutencao, TheFirstRefusalOfTheSessionIsExplained) {
  TClientDataSet& c = Abre("cdsMntVeiculo");
  c.Edit();
  // The module is new here and nothing has been saved before, so the message must be complete on
  // the very first check. A price of 1000 is far below the minimum of 90000.
  c.FieldByName("PRECO_ECOMMERCE")->SetAsFloat(1000);
  EXPECT_THROW(c.Post(), EAbort);
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_TRUE(dialogos->Texts()[0].contains("menor que o valor minímo definido"));
  c.Cancel();
}

TEST_F(VeiculoManutencao, NoChecksNorRecordsOutsideTheNissanNewVehicles) {
  // Only the vehicle's condition changes; the dealership still uses the channel. A price of 10
  // would be refused for a new vehicle, yet here it is stored with no message and no record.
  db->Exec("update VEI_VEICULO set NOVO_USADO = 'U'");
  TClientDataSet& c = Abre("cdsMntVeiculo");
  c.Edit();
  c.FieldByName("PRECO_ECOMMERCE")->SetAsFloat(10);
  c.Post();
  EXPECT_DOUBLE_EQ(PrecoGravado(), 10);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  EXPECT_EQ(Registros(), 0);
  // A dealership that sends no prices: no check, but the change is queued.
  db->Exec("update VEI_VEICULO set NOVO_USADO = 'N'");
  // Changed while the same module is in use, and the next save already has to follow it: 20 is
  // stored although the minimum is 90000.
  db->Exec("update NIS_PARAMETRO set ENVIA_PRECO_ECOMMERCE = 'N'");
  TClientDataSet& d = Abre("cdsMntVeiculo");
  d.Edit();
  d.FieldByName("PRECO_ECOMMERCE")->SetAsFloat(20);
  d.Post();
  EXPECT_DOUBLE_EQ(PrecoGravado(), 20);
  // The first half queued nothing, so this one record comes from the second save.
  EXPECT_EQ(Registros(), 1);
}

TEST_F(VeiculoManutencao, ACancelledReservationIsQueuedWithoutAWatchedChange) {
  TClientDataSet& c = Abre("cdsMntVeiculo");
  // Set before the post, which reads it. POSICAO_FISCAL alone queues nothing, as the table of
  // price rules shows, so the record counted below can only come from this flag.
  modulo->bCancelamentoReserva = true;
  c.Edit();
  c.FieldByName("POSICAO_FISCAL")->SetAsString("87032300");
  c.Post();
  EXPECT_EQ(Registros(), 1);
  // The post clears the flag; if it stayed set, later saves of unwatched fields would be queued
  // too.
  EXPECT_FALSE(modulo->bCancelamentoReserva);
}

TEST_F(VeiculoManutencao, TheECommercePriceUsesTheStoredModelAndIsNotAudited) {
  TClientDataSet& c = Abre("cdsMntVeiculoECommerce");
  c.Edit();
  // The same limits apply in this dataset: 89000 is below 90000 and is refused, while 98000
  // further down lies inside the range.
  c.FieldByName("PRECO_ECOMMERCE")->SetAsFloat(89000);
  EXPECT_THROW(c.Post(), EAbort);
  ASSERT_EQ(dialogos->Texts().size(), 1);
  c.Cancel();
  dialogos->Clear();
  c.Edit();
  c.FieldByName("PRECO_ECOMMERCE")->SetAsFloat(98000);
  c.Post();
  EXPECT_DOUBLE_EQ(PrecoGravado(), 98000);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  EXPECT_EQ(Registros(), 1);
  // The same change made through cdsMntVeiculo would leave one audit row; this dataset writes
  // none.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'VEI_VEICULO'"), 0);
}

TEST_F(VeiculoManutencao, SitePublicationRowsTakeTheMaintenanceRecordsVehicle) {
  apl->SetUsuario(33);
  // Opened only to give the module a current vehicle, whose key the new site row is expected to
  // carry.
  Abre("cdsMntVeiculo");
  TClientDataSet& site = *modulo->Cds("cdsSite");
  site.Close();
  // The parameters are created while the dataset is closed, so that Open runs with them.
  site.Params().CreateParam(ftInteger, "EMPRESA").SetAsInteger(1);
  site.Params().CreateParam(ftInteger, "VEICULO").SetAsInteger(1);
  site.Open();
  site.Append();
  // These values are there right after Append, before the test sets anything; the user is the 33
  // given to apl above.
  EXPECT_EQ(site.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(site.FieldByName("VEICULO")->AsInteger(), 1);
  EXPECT_EQ(site.FieldByName("USUARIO")->AsInteger(), 33);
  EXPECT_FALSE(site.FieldByName("DATA_HORA")->IsNull());
  site.FieldByName("EXIBE_CARCLICK")->SetAsString("S");
  site.Post();
  EXPECT_EQ(db->Count("VWB_VEIC_SITECARCLICK", "EMPRESA = 1 and VEICULO = 1 and USUARIO = 33"), 1);
}

// The record of the vehicle being maintained is written as after a save even when no watched
// field changed; a Nissan dealership off the channel, or another brand, gets none.
TEST_F(VeiculoManutencao, TheMaintainedVehiclesRecordIsWrittenOnRequest) {
  // The returned reference is not needed: the dataset stays open in the module, and the call below
  // works on its current vehicle.
  Abre("cdsMntVeiculo");
  modulo->InserirEcommerceNissan();
  EXPECT_EQ(Registros(), 1);
  EXPECT_EQ(db->Scalar("select DESC_REGISTRO from NIS_ECOMMERCE_ESTOQUE where VEICULO = 1").toString(),
            QString::fromUtf8("Quarn Kovo - Manutenção de veículos - Alteração de cadastro"));
  // The request is over: a save of a field the e-commerce does not receive queues nothing.
  TClientDataSet& c = Abre("cdsMntVeiculo");
  c.Edit();
  c.FieldByName("POSICAO_FISCAL")->SetAsString("87032200");
  c.Post();
  EXPECT_EQ(Registros(), 1);
  apl->SetMarca("TOYO");
  // The channel is still on and the vehicle still open, so the brand alone keeps the count at 1.
  modulo->InserirEcommerceNissan();
  EXPECT_EQ(Registros(), 1);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}
