// The Toyota network's order copy and reservation release on embedded Firebird.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Exercises two operations of the vehicle module for the Toyota network against a real embedded
// Firebird database: copying or adjusting an order, and releasing ended reservations. SetUp
// selects company, dealership and brand, seeds two orders and one proposal, and only then builds
// the module. The tests call the module and read the rows back as one-line texts through Pedido
// and Proposta, so a single comparison covers several columns. Messages shown to the user are
// checked through the dialog recorder, which has to be cleared before a call whose messages are
// counted.
class VeiculoToyota : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp only ends that function, so without this check the
    // inserts below would still run.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetMarca("TOYO");
    // Order 40 of company 1; company 2 holds the table's greatest number.
    db->Exec("insert into VEI_PEDIDO (EMPRESA, PEDIDO, PEDIDO_FABRICA, COR, MODELO, REVENDA_ORIGEM, TIPO_PEDIDO, "
             "ANO_FABRICACAO, ANO_MODELO, SITUACAO, ORDEM_PEDIDO, DTA_PEDIDO, CHASSI) values (1, 40, 'F-40', 'PRT', "
             "'COROLLA', 2, 1, 2026, 2026, 3, 12, '2026-02-01', 'TY40')");
    // Copies of order 40 are expected as 78, not 41: the new number follows the greatest of the
    // whole table, not that of company 1.
    db->Exec("insert into VEI_PEDIDO (EMPRESA, PEDIDO) values (2, 77)");
    db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, PEDIDO, VEICULO, SITUACAO) values (1, 2, 500, 40, "
             "9, '2')");
    modulo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  // Joins the columns with '|' and writes null as '-', because in SQL one null operand would make
  // the whole concatenation null. An order of nulls thus reads "-|-|-|-|-|-|-", while a missing
  // order gives an empty text.
  QString Pedido(int empresa, int pedido) {
    return db->Scalar("select coalesce(PEDIDO_FABRICA, '-') || '|' || coalesce(cast(SITUACAO as varchar(5)), '-') || "
                      "'|' || coalesce(cast(ORDEM_PEDIDO as varchar(5)), '-') || '|' || coalesce(COR, '-') || '|' || "
                      "coalesce(MODELO, '-') || '|' || coalesce(cast(DTA_PEDIDO as varchar(12)), '-') || '|' || "
                      "coalesce(cast(DTA_VALIDACAO as varchar(12)), '-') from VEI_PEDIDO where EMPRESA = ? and "
                      "PEDIDO = ?",
                      {empresa, pedido})
        .toString();
  }
  QString Proposta() {
    return db->Scalar("select coalesce(cast(PEDIDO as varchar(9)), '-') || '|' || coalesce(cast(VEICULO as "
                      "varchar(9)), '-') from VEI_PROPOSTA where PROPOSTA = 500")
        .toString();
  }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoToyota, MissingOrEmptyOrderNumbers) {
  EXPECT_EQ(modulo->CriaEditaPedidoToyota("", "9", true, true, "", true, true, true), 0);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  // Order 77 exists, but only under company 2, so the search from company 1 must end in the
  // message and leave that row alone.
  EXPECT_EQ(modulo->CriaEditaPedidoToyota("77", "9", true, true, "", true, true, true), 0)
      << "order 77 is another company's";
  EXPECT_EQ(dialogos->Texts(), QStringList{"Nenhum pedido encontrado com o número informado."});
  EXPECT_EQ(Pedido(2, 77), "-|-|-|-|-|-|-");
}

TEST_F(VeiculoToyota, CopiesAndAdjustments) {
  // The fields follow the call's arguments, then the expected results. An empty situacaoOriginal
  // keeps the 3, and an empty situacaoNova gives the copy whatever situation the original ends
  // with, as in the second case, where "9" reaches both.
  struct Caso {
    const char* nome;
    const char* situacaoOriginal;
    bool limpaOrdem, copia;
    const char* situacaoNova;
    bool atualizaProposta, removeVeiculo, limpaFabrica;
    int resultado;
    QString original, novo, proposta;
  };
  // The copy starts without factory number and ORDEM_PEDIDO even when the flags are false;
  // limpaOrdem and limpaFabrica act on the original, which in the third case loses both 12 and
  // F-40.
  const Caso casos[] = {
      {"a copy only", "", false, true, "", false, false, false, 78, "F-40|3|12|PRT|COROLLA|2026-02-01|-",
       "-|3|-|PRT|COROLLA|2026-02-01|-", "40|9"},
      {"the situation of both", "9", false, true, "", false, false, false, 78, "F-40|9|12|PRT|COROLLA|2026-02-01|-",
       "-|9|-|PRT|COROLLA|2026-02-01|-", "40|9"},
      {"a copy with its own situation and the proposal moved", "9", true, true, "1", true, true, true, 78,
       "-|9|-|PRT|COROLLA|2026-02-01|-", "-|1|-|PRT|COROLLA|2026-02-01|-", "78|-"},
      {"no copy: no number taken, the proposal keeps its order and gives up its vehicle", "5", true, false, "", true,
       true, false, 0, "F-40|5|-|PRT|COROLLA|2026-02-01|-", "", "40|-"},
      {"no copy and the vehicle kept: the proposal as it was", "", false, false, "", true, false, false, 0,
       "F-40|3|12|PRT|COROLLA|2026-02-01|-", "", "40|9"},
  };
  for (const Caso& caso : casos) {
    // Removing the previous case's copy brings the greatest number back to 77, so each copying
    // case gets 78 again.
    db->Exec("delete from VEI_PEDIDO where PEDIDO > 77");
    db->Exec("update VEI_PEDIDO set PEDIDO_FABRICA = 'F-40', SITUACAO = 3, ORDEM_PEDIDO = 12 where PEDIDO = 40");
    db->Exec("update VEI_PROPOSTA set PEDIDO = 40, VEICULO = 9");
    dialogos->Clear();
    EXPECT_EQ(modulo->CriaEditaPedidoToyota("40", caso.situacaoOriginal, caso.limpaOrdem, caso.copia, caso.situacaoNova,
                                            caso.atualizaProposta, caso.removeVeiculo, caso.limpaFabrica),
              caso.resultado)
        << caso.nome;
    EXPECT_TRUE(dialogos->Texts().isEmpty()) << caso.nome;
    EXPECT_EQ(Pedido(1, 40), caso.original) << caso.nome;
    // Without a copy there is no order 78, and the expected text is empty.
    EXPECT_EQ(Pedido(1, 78), caso.novo) << caso.nome;
    EXPECT_EQ(Proposta(), caso.proposta) << caso.nome;
    EXPECT_EQ(db->Count("VEI_PROPOSTA"), 1) << caso.nome << ": no proposal is added";
    EXPECT_FALSE(dmConexao->EmTransacao()) << caso.nome;
  }
}

TEST_F(VeiculoToyota, AFailedCopyChangesNothing) {
  // The copy is refused by the database.
  db->Exec("create exception EX_PEDIDO_TESTE 'copia recusada'");
  db->Exec("create trigger TR_PEDIDO_TESTE for VEI_PEDIDO before insert as begin if (new.PEDIDO > 77) then "
           "exception EX_PEDIDO_TESTE; end");
  // The arguments ask for changes to the original and the proposal too, so the unchanged rows
  // below show that a refused insert undoes the whole operation.
  EXPECT_EQ(modulo->CriaEditaPedidoToyota("40", "9", true, true, "", true, true, true), 0);
  // Fatal on purpose: the next lines read the first text, which must exist.
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_TRUE(dialogos->Texts()[0].startsWith("O seguinte erro foi gerado durante a criação do novo pedido:\r\n"));
  EXPECT_TRUE(dialogos->Texts()[0].contains("copia recusada")) << dialogos->Texts()[0].toStdString();
  EXPECT_EQ(Pedido(1, 40), "F-40|3|12|PRT|COROLLA|2026-02-01|-");
  EXPECT_EQ(Proposta(), "40|9");
  EXPECT_EQ(db->Count("VEI_PEDIDO"), 2);
  EXPECT_FALSE(dmConexao->EmTransacao());
}

// The trigger's insert runs in an autonomous transaction, so its row stays when the copy's own
// insert fails. The session flag is set before it because that insert fires the same trigger
// again, and it also keeps the interference to one time.
TEST_F(VeiculoToyota, ACopyTakesANewNumberWhenAnotherWriterTookIt) {
  // Another writer inserts the number this copy reads, once, just before its insert.
  db->Exec("create trigger TR_PEDIDO_CONCORRENTE for VEI_PEDIDO before insert as begin if (new.PEDIDO = 78 and "
           "rdb$get_context('USER_SESSION', 'OUTRO_ESCRITOR') is null) then begin rdb$set_context('USER_SESSION', "
           "'OUTRO_ESCRITOR', '1'); in autonomous transaction do insert into VEI_PEDIDO (EMPRESA, PEDIDO, MODELO) "
           "values (1, 78, 'OUTRO'); end end");
  // Number 78 is taken under the copy's feet, so the copy ends as 79 with no dialog.
  EXPECT_EQ(modulo->CriaEditaPedidoToyota("40", "", false, true, "", true, false, false), 79);
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
  // The proposal follows the number finally used, and keeps vehicle 9 because removeVeiculo is
  // false.
  EXPECT_EQ(Proposta(), "79|9");
  EXPECT_EQ(Pedido(1, 79), "-|3|-|PRT|COROLLA|2026-02-01|-");
  EXPECT_EQ(db->Scalar("select MODELO from VEI_PEDIDO where EMPRESA = 1 and PEDIDO = 78").toString(), "OUTRO");
}

TEST_F(VeiculoToyota, EndedReservationsAreReleasedButNotSoldOrApproved) {
  const QDateTime passado = QDateTime::currentDateTime().addSecs(-3600);
  db->Exec("insert into VEI_SITUACAO (EMPRESA, SITUACAO, LOCALIZACAO) values (1, 'VD', 'V')");
  // All four start reserved for client 50. Vehicle 1 has simply ended, 2 is in the sold situation
  // VD, 3 gets the approved proposal below, and 4 ends an hour from now (one hour ago plus 7200
  // seconds).
  for (int v : {1, 2, 3, 4})
    db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, SITUACAO, RESERVADO, DTA_FIM_RESERVA, CLIENTE_RESERVA) "
             "values (1, ?, ?, 'S', ?, 50)",
             {v, v == 2 ? QStringLiteral("VD") : QStringLiteral("E1"),
              v == 4 ? passado.addSecs(7200) : passado});
  db->Exec("update VEI_PROPOSTA set VEICULO = 3, SITUACAO = '5'");
  db->Exec("update VEI_PEDIDO set DTA_FIM_RESERVA = ?, CLIENTE_RESERVA = 50 where PEDIDO = 40", {passado});
  // Detaches the approved proposal from order 40, whose own ended reservation is expected to be
  // released.
  db->Exec("update VEI_PROPOSTA set PEDIDO = null");
  modulo->CancelaReservaToyota(1);
  // The inner select fixes the order of the rows before list joins them; only vehicle 1 turns to
  // N.
  EXPECT_EQ(db->Scalar("select list(VEICULO || RESERVADO, ',') from (select VEICULO, RESERVADO from VEI_VEICULO "
                       "order by VEICULO)")
                .toString(),
            "1N,2S,3S,4S");
  EXPECT_TRUE(db->Scalar("select CLIENTE_RESERVA from VEI_VEICULO where VEICULO = 1").isNull());
  EXPECT_TRUE(db->Scalar("select CLIENTE_RESERVA from VEI_PEDIDO where PEDIDO = 40").isNull());
}
