// The incoming-order log on embedded Firebird: its own connection, its numbering and its texts.
#include <gtest/gtest.h>

#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Writes incoming-order log rows through GravaIncomingOrder of a fresh TdmVeiculo and reads them
// back through db. The module is created after the base fixture's SetUp and released before its
// TearDown, so it lives only while that fixture is up. Both tests send their rows through Grava,
// which fixes every argument but the XML and the date.
class VeiculoIncomingOrder : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure inside the base SetUp only returns from that function, so without
    // this check the module would be built with no environment behind it.
    if (IsSkipped() || HasFatalFailure()) return;
    modulo = std::make_unique<TdmVeiculo>();
  }
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  bool Grava(const QString& xml, const QString& data = QStringLiteral("10/03/2026 14:05:00")) {
    return modulo->GravaIncomingOrder(1, 2, 500, 200, 9001, "ENVIO", "OK", "Pedido aceito", "CH1", data, xml,
                                      "<retorno>ok</retorno>");
  }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoIncomingOrder, RowsAreNumberedAndStayWhenTheCallerRollsBack) {
  // Over 5000 characters with accented letters at the end, so a cut text or a wrong character set
  // would fail the comparison below.
  const QString xml = QStringLiteral("<pedido>") + QString(5000, u'x') + QStringLiteral("ção</pedido>");
  // The transaction is opened on the application's connection; rows written through it would
  // vanish with the rollback.
  dmConexao->SQLConnection->StartTransaction();
  EXPECT_TRUE(Grava(xml));
  EXPECT_TRUE(Grava("<b/>"));
  dmConexao->SQLConnection->Rollback();
  EXPECT_EQ(db->Count("VWB_LOG_INCOMING_ORDER"), 2);
  EXPECT_EQ(db->Scalar("select min(SEQUENCIA) || '-' || max(SEQUENCIA) from VWB_LOG_INCOMING_ORDER").toString(), "1-2");
  EXPECT_EQ(db->Scalar("select XML_ENVIO from VWB_LOG_INCOMING_ORDER where SEQUENCIA = 1").toString(), xml);
  EXPECT_EQ(db->Scalar("select cast(DTA_ENVIO as varchar(30)) || '|' || REVENDA || '|' || PROPOSTA || '|' || "
                       "CODIGO_RETORNO || '|' || INCOMING_ORDER || '|' || CHASSI from VWB_LOG_INCOMING_ORDER where "
                       "SEQUENCIA = 1")
                .toString(),
            "2026-03-10 14:05:00.0000|2|500|200|9001|CH1");
  // A text that is no date raises instead of answering false, and the count stays at 2.
  EXPECT_THROW(Grava("<c/>", "amanhã"), std::exception);
  EXPECT_EQ(db->Count("VWB_LOG_INCOMING_ORDER"), 2);
}

TEST_F(VeiculoIncomingOrder, AClashWithAnotherWriterTakesTheNextNumber) {
  // Another writer stores number 1 just before this insert, once.
  db->Exec("create trigger TR_LOG_CONCORRENTE for VWB_LOG_INCOMING_ORDER before insert as begin if (new.SEQUENCIA = 1 "
           "and rdb$get_context('USER_SESSION', 'OUTRO_ESCRITOR') is null) then begin rdb$set_context('USER_SESSION', "
           "'OUTRO_ESCRITOR', '1'); in autonomous transaction do insert into VWB_LOG_INCOMING_ORDER (SEQUENCIA, TIPO) "
           "values (1, 'OUTRO'); end end");
  // The trigger sets its session variable before the nested insert, so that insert does not fire
  // it again. The outer insert of 1 then meets the committed row and has to end up as 2.
  EXPECT_TRUE(Grava("<a/>"));
  EXPECT_EQ(db->Scalar("select TIPO from VWB_LOG_INCOMING_ORDER where SEQUENCIA = 2").toString(), "ENVIO");
  // A failure that is no clash answers false.
  db->Exec("create exception EX_LOG_TESTE 'recusado'");
  db->Exec("create trigger TR_LOG_FALHA for VWB_LOG_INCOMING_ORDER before insert as begin if (new.SEQUENCIA > 2) "
           "then exception EX_LOG_TESTE; end");
  // Numbers 1 and 2 are taken, so this row gets 3 and the trigger refuses it.
  EXPECT_FALSE(Grava("<b/>"));
  EXPECT_EQ(db->Count("VWB_LOG_INCOMING_ORDER"), 2);
}
