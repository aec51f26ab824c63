// The posting of a parts invoice into stock on a Firebird fixture: a purchase raises balances,
// costs and histories by hand-computed amounts; its cancellation brings back every column the
// posting reverses, table by table; the columns a cancellation leaves changed are listed with the
// reason; exclusion of a purchase, a transfer and a counter note; refusals and a failure in the
// middle leave every table as before; the FCI lots and the simple-billing posting.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/SQLConnection.h"
#include "tests/parts/PostagemTeste.h"

namespace {

// Columns a cancellation leaves as the posting set them, each with the reason.
const QMap<QString, QStringList> kDeixadosPeloCancelamento = {
    // ORDEM_TRANSACAO counts every movement, the reversal included. The last purchase and last
    // entry (DTA_/QTD_/CUS_ULT_COMPRA, DTA_/QTD_/CUS_ULT_ENTRADA, DTA_ESTOQUE_ALTERADO) and the first
    // entry DTA_PRIM_ENTRADA are stamped by a posting and kept by its reversal (automatic sale price
    // and purchase history).
    {"PEC_ITEM_REVENDA",
     {"ORDEM_TRANSACAO", "DTA_ULT_COMPRA", "QTD_ULT_COMPRA", "CUS_ULT_COMPRA", "DTA_ULT_ENTRADA", "QTD_ULT_ENTRADA",
      "CUS_ULT_ENTRADA", "DTA_ESTOQUE_ALTERADO", "DTA_PRIM_ENTRADA"}},
    // The automatic sale price set from the purchase stays (automatic sale price).
    {"PEC_ITEM_ESTOQUE",
     {"PRECO_PUBLICO_ATUAL", "PRECO_A_VISTA", "DTA_PRECO_ATUAL", "DTA_PRECO_ANTER", "PRECO_PUBLICO_ANTER"}},
    // The cancelled note keeps its header with status C, the date and user of the cancellation and
    // its cost totals; its lines stay calculated with their transaction order (note status).
    {"FAT_MOVIMENTO_CAPA",
     {"STATUS", "DTA_CANCELAMENTO_NOTA", "USUARIO_CANCELAMENTO", "TOT_CUSTO_MEDIO", "TOT_CUSTO_MEDIO_SEM_ICMSRET"}},
    {"FAT_MOVIMENTO_ITEM", {"CALCULADO", "ORDEM_TRANSACAO", "QTD_DISPONIVEL"}},
};

}  // namespace

TEST_F(PostagemTeste, PurchaseRaisesBalancesCostsAndHistoriesByTheHandComputedAmounts) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_TRUE(Servidor().getsPbMensagemTran().isEmpty());
  const struct {
    const char* Coluna;
    int Item;
    double Esperado;
  } casos[] = {
      {"QTD_CONTABIL", 10, 9},      {"VAL_ESTOQUE", 10, 188},      {"VAL_ESTOQUE_SEM_ICMSRET", 10, 170},
      {"BASE_ICMS_RETIDO", 10, 90}, {"VAL_ICMS_RETIDO", 10, 16.2}, {"QTD_PEDIDA", 10, 6},
      {"ORDEM_TRANSACAO", 10, 4},   {"QTD_ULT_COMPRA", 10, 4},     {"CUS_ULT_COMPRA", 10, 22.5},  // (100 - 10) / 4
      {"QTD_ULT_ENTRADA", 10, 4},   {"CUS_ULT_ENTRADA", 10, 22},                                  // 88 / 4
      {"QTD_CONTABIL", 20, 3},      {"VAL_ESTOQUE", 20, 30},       {"VAL_ESTOQUE_SEM_ICMSRET", 20, 30},
      {"QTD_PEDIDA", 20, 7},        {"CUS_ULT_COMPRA", 20, 10},
  };
  for (const auto& c : casos) EXPECT_NEAR(Rev(c.Coluna, c.Item), c.Esperado, 1e-9) << c.Coluna << " " << c.Item;
  EXPECT_EQ(Valor("select DTA_PRIM_ENTRADA from PEC_ITEM_REVENDA where REVENDA = 2 and ITEM_ESTOQUE = 10").toDate(),
            hoje);
  EXPECT_EQ(Valor("select DTA_ULT_ENTRADA from PEC_ITEM_REVENDA where REVENDA = 2 and ITEM_ESTOQUE = 20").toDate(),
            hoje);
  // Automatic price of group M/1: unit cost 30 / 3 = 10, plus 25 %; item 10's group does not price.
  EXPECT_NEAR(Valor("select PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 20").toDouble(), 12.5, 1e-9);
  EXPECT_NEAR(Valor("select PRECO_PUBLICO_ANTER from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 20").toDouble(), 11, 1e-9);
  EXPECT_NEAR(Valor("select PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 10").toDouble(), 30, 1e-9);
  // The order lines: PED1 received in full, PED2 in part.
  EXPECT_EQ(Pedido("PED1"), "3/4");
  EXPECT_EQ(Pedido("PED2"), "2/3");
  // The FCI lot of the entry, with the note line it came from.
  EXPECT_EQ(
      Valor("select CODIGO_FCI || '/' || NUMERO_NOTA_FISCAL || '/' || ORDEM from PEC_ITEM_REVENDA_FCI").toString(),
      "FCI-A/1000/1");
  EXPECT_NEAR(Valor("select QTD_ENTRADA from PEC_ITEM_REVENDA_FCI").toDouble(), 4, 1e-9);
  EXPECT_NEAR(Valor("select PRC_IMPORTACAO_CI from PEC_ITEM_REVENDA_FCI").toDouble(), 10.5, 1e-9);
  // The note is final with its cost totals; its lines are calculated.
  EXPECT_EQ(Valor("select STATUS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1000").toString().trimmed(), "F");
  EXPECT_NEAR(Valor("select TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1000").toDouble(), 118,
              1e-9);
  EXPECT_NEAR(
      Valor("select TOT_CUSTO_MEDIO_SEM_ICMSRET from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1000").toDouble(),
      110, 1e-9);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "NUMERO_NOTA_FISCAL = 1000 and CALCULADO = 'F'"), 2);
  // Available quantity of the line: the line's quantity plus what the item has free afterwards (9 + 6 on order).
  EXPECT_NEAR(Valor("select QTD_DISPONIVEL from FAT_MOVIMENTO_ITEM where ORDEM = 1").toDouble(), 4 + 15, 1e-9);
}

TEST_F(PostagemTeste, CancellingThePurchaseBringsBackEveryReversedColumnTableByTable) {
  NotaCompra();
  const auto antes = Estado(kDeixadosPeloCancelamento);
  ASSERT_EQ(Posta(1000, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  ASSERT_EQ(Posta(1000, "E01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  // Every table, less the columns listed with their reasons and the one order line received in part.
  auto depois = Estado(kDeixadosPeloCancelamento);
  auto antesSemPED2 = antes;
  for (auto* e : {&antesSemPED2, &depois}) {
    QStringList& pedidos = (*e)["PEC_ITEM_PEDIDO"];
    pedidos.erase(std::remove_if(pedidos.begin(), pedidos.end(), [](const QString& l) { return l.contains("PED2"); }),
                  pedidos.end());
  }
  ComparaTabelas(antesSemPED2, depois);
  // The order line received in part goes back to open with what was still outstanding: its
  // reversal takes the receipt back as "ordered - received", which is 0 only for a line received in
  // full (order lines received in part keep 10 - 3 = 7).
  EXPECT_EQ(Pedido("PED2"), "0/7");
  EXPECT_TRUE(Valor("select DTA_BAIXA from PEC_ITEM_PEDIDO where PEDIDO = 'PED2'").isNull());
  // The note is cancelled by the session's user on the processing date.
  EXPECT_EQ(Valor("select STATUS || '/' || USUARIO_CANCELAMENTO from FAT_MOVIMENTO_CAPA").toString(), "C/7");
  EXPECT_EQ(Valor("select DTA_CANCELAMENTO_NOTA from FAT_MOVIMENTO_CAPA").toDate(), hoje);
  // The automatic price stays as the purchase set it.
  EXPECT_NEAR(Valor("select PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 20").toDouble(), 12.5, 1e-9);
}

TEST_F(PostagemTeste, CancellingAFutureDeliveryPurchaseBringsBackTheBucketAndTheReservations) {
  NotaCompra();
  db->Exec("update FAT_MOVIMENTO_CAPA set ENCOMENDA_ENTREGA_FUTURA = 'S' where NUMERO_NOTA_FISCAL = 1000");
  // Item 10 waits for 6 ordered for future delivery and is reserved: 2 on a workshop request, 1 on
  // a service order and 1 on a committed counter line of another contact, as its balances say.
  db->Exec(
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO) values (1, 2, 700, 1)");
  db->Exec(
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
      "QUANTIDADE, QTD_ALOCADA, SITUACAO) values (1, 2, 700, 1, 1, 10, 2, 2, 2)");
  db->Exec(
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE, TIPO_LANCAMENTO, SITUACAO) values (1, 2, 55, 1, 700, 1, 10, 1, 1, 'R')");
  db->Exec(
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
      "COMPROMETIDO, QTDE_COMPROMETIDA, CONTATO_BOUTIQUE) values (1, 2, 701, 1, 10, 1, 'S', 1, 'N')");
  db->Exec(
      "update PEC_ITEM_REVENDA set QTD_ENTREGA_FUTURA = 6, QTD_ORCADA = 2, QTD_ALOCADA = 1, QTD_NEGOCIACAO = 1, "
      "QTD_NEGOCIACAO_BOUTIQUE = 0 where REVENDA = 2 and ITEM_ESTOQUE = 10");
  db->Exec(
      "update PEC_ITEM_REVENDA set QTD_ENTREGA_FUTURA = 5, QTD_ORCADA = 0, QTD_ALOCADA = 0, QTD_NEGOCIACAO = 0, "
      "QTD_NEGOCIACAO_BOUTIQUE = 0 where REVENDA = 2 and ITEM_ESTOQUE = 20");
  const auto antes = Estado(kDeixadosPeloCancelamento);
  ASSERT_EQ(Posta(1000, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  // The goods ordered for future delivery arrived: 6 - 4 and 5 - 3.
  EXPECT_NEAR(Rev("QTD_ENTREGA_FUTURA", 10), 2, 1e-9);
  EXPECT_NEAR(Rev("QTD_ENTREGA_FUTURA", 20), 2, 1e-9);
  // The reservations are the sums of their tables after the posting as before it.
  EXPECT_NEAR(Rev("QTD_ORCADA", 10), 2, 1e-9);
  EXPECT_NEAR(Rev("QTD_ALOCADA", 10), 1, 1e-9);
  EXPECT_NEAR(Rev("QTD_NEGOCIACAO", 10), 1, 1e-9);
  ASSERT_EQ(Posta(1000, "E01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_ENTREGA_FUTURA", 10), 6, 1e-9);
  EXPECT_NEAR(Rev("QTD_ENTREGA_FUTURA", 20), 5, 1e-9);
  // Every table as before, less the listed columns and the order line received in part.
  auto depois = Estado(kDeixadosPeloCancelamento);
  auto antesSemPED2 = antes;
  for (auto* e : {&antesSemPED2, &depois}) {
    QStringList& pedidos = (*e)["PEC_ITEM_PEDIDO"];
    pedidos.erase(std::remove_if(pedidos.begin(), pedidos.end(), [](const QString& l) { return l.contains("PED2"); }),
                  pedidos.end());
  }
  ComparaTabelas(antesSemPED2, depois);
}

TEST_F(PostagemTeste, CancellingABoutiqueSaleWritesADocumentOfItsOwnAndKeepsTheSales) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  db->Exec(
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CONTATO_BOUTIQUE, SITUACAO) values (1, 2, 702, 'S', "
      "1)");
  Capa(2001, "S01", 50, 702);
  Linha(2001, "S01", 1, 10, 3, 60, 54);
  // The stock documents of the boutique are never taken back: the sale keeps its document and
  // the cancellation writes one of its own (boutique document). Everything else goes back.
  auto sem = kDeixadosPeloCancelamento;
  sem["PEC_ITEM_REVENDA"] << "DTA_SAIDA";
  auto semBoutique = [](QMap<QString, QStringList> e) {
    e.remove("PEC_BOUTIQUE_CAPA");
    e.remove("PEC_BOUTIQUE_ITEM");
    return e;
  };
  const auto antes = semBoutique(Estado(sem));
  ASSERT_EQ(Posta(2001, "S01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 6, 1e-9);
  ASSERT_EQ(db->Count("PEC_BOUTIQUE_CAPA"), 1);
  EXPECT_EQ(Valor("select ENTRADA_SAIDA || '/' || TIPO || '/' || OBSERVACAO from PEC_BOUTIQUE_CAPA").toString(),
            "S/A/VENDA DA BOUTIQUE - CONTATO: 702");
  EXPECT_NEAR(Valor("select QUANTIDADE from PEC_BOUTIQUE_ITEM").toDouble(), -3, 1e-9);
  ASSERT_EQ(Posta(2001, "S01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  ComparaTabelas(antes, semBoutique(Estado(sem)));
  ASSERT_EQ(db->Count("PEC_BOUTIQUE_CAPA"), 2);
  EXPECT_EQ(Valor("select ENTRADA_SAIDA || '/' || OBSERVACAO from PEC_BOUTIQUE_CAPA order by DOCUMENTO desc rows 1")
                .toString(),
            "E/CANCELAMENTO DE NOTA BOUTIQUE - CONTATO: 702");
  EXPECT_NEAR(Valor("select QUANTIDADE from PEC_BOUTIQUE_ITEM where DOCUMENTO = (select min(DOCUMENTO) from "
                    "PEC_BOUTIQUE_ITEM)")
                  .toDouble(),
              -3, 1e-9);
  EXPECT_NEAR(Valor("select QUANTIDADE from PEC_BOUTIQUE_ITEM where DOCUMENTO = (select max(DOCUMENTO) from "
                    "PEC_BOUTIQUE_ITEM)")
                  .toDouble(),
              3, 1e-9);
}

TEST_F(PostagemTeste, CancellingOneEntryKeepsTheFCILotsOfOtherEntriesOfTheSameCode) {
  NotaCompra();
  Capa(1001, "E01");
  Linha(1001, "E01", 1, 10, 2, 44, 40, 50, 0, {}, "FCI-A");
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  ASSERT_EQ(Posta(1001, "E01", "N"), 0);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA_FCI", "CODIGO_FCI = 'FCI-A'"), 2);
  ASSERT_EQ(Posta(1000, "E01", "C"), 0);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA_FCI", "CODIGO_FCI = 'FCI-A'"), 1);
  EXPECT_EQ(Valor("select NUMERO_NOTA_FISCAL from PEC_ITEM_REVENDA_FCI").toInt(), 1001);
}

TEST_F(PostagemTeste, CounterSaleRaisesDemandAndItsCancellationLowersItBack) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  Capa(2000, "S01", 50);
  Linha(2000, "S01", 1, 10, 2, 40, 36);
  // DTA_SAIDA is stamped by the cancellation of an exit too (purchase history).
  auto sem = kDeixadosPeloCancelamento;
  sem["PEC_ITEM_REVENDA"] << "DTA_SAIDA";
  const auto antes = Estado(sem);
  const double demanda = Rev("DEMANDA_MES", 10);
  ASSERT_EQ(Posta(2000, "S01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 7, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 148, 1e-9);
  EXPECT_NEAR(Rev("DEMANDA_MES", 10), demanda + 2, 1e-9);
  EXPECT_NEAR(Rev("DEMANDA_BALCAO", 10), 2, 1e-9);
  EXPECT_NEAR(Rev("OCORRENCIA_VENDAS", 10), 1, 1e-9);
  EXPECT_EQ(Valor("select DTA_SAIDA from PEC_ITEM_REVENDA where REVENDA = 2 and ITEM_ESTOQUE = 10").toDate(), hoje);
  ASSERT_EQ(Posta(2000, "S01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  ComparaTabelas(antes, Estado(sem));
  EXPECT_NEAR(Rev("DEMANDA_MES", 10), demanda, 1e-9);
}

// A part on two lines of one note (lines 1 and 3 of item 10): each line moves the balance by its
// own quantity and cost, both lines get the item's one transaction order, and the cancellation
// brings every table back.
TEST_F(PostagemTeste, PurchaseWithAPartOnTwoLinesPostsAndCancelsToTheCent) {
  Capa(1000, "E01");
  Linha(1000, "E01", 1, 10, 4, 88, 80, 100, 10, "PED1", {}, 40, 7.2);
  Linha(1000, "E01", 2, 20, 3, 30, 30, 30);
  Linha(1000, "E01", 3, 10, 1, 25.37, 23.11, 27, 0, {}, {}, 10, 1.81);
  const auto antes = Estado(kDeixadosPeloCancelamento);
  ASSERT_EQ(Posta(1000, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  const struct {
    const char* Coluna;
    double Esperado;
  } casos[] = {
      {"QTD_CONTABIL", 5 + 4 + 1},          {"VAL_ESTOQUE", 100 + 88 + 25.37},  {"VAL_ESTOQUE_SEM_ICMSRET", 193.11},
      {"BASE_ICMS_RETIDO", 50 + 40 + 10},   {"VAL_ICMS_RETIDO", 18.01},         {"QTD_PEDIDA", 6},
      {"ORDEM_TRANSACAO", 3 + 2},
  };
  for (const auto& c : casos) EXPECT_NEAR(Rev(c.Coluna, 10), c.Esperado, 1e-6) << c.Coluna;
  EXPECT_NEAR(Rev("QTD_CONTABIL", 20), 3, 1e-9);
  EXPECT_EQ(Pedido("PED1"), "3/4");
  EXPECT_NEAR(Valor("select TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA").toDouble(), 88 + 30 + 25.37, 1e-6);
  EXPECT_NEAR(Valor("select TOT_CUSTO_MEDIO_SEM_ICMSRET from FAT_MOVIMENTO_CAPA").toDouble(), 133.11, 1e-6);
  // Both lines of item 10 carry its order after the note; each its own available quantity (10 + 6 on order).
  QStringList linhas;
  QSqlQuery q(con->SQLConnection->Database());
  ASSERT_TRUE(q.exec("select ORDEM, ITEM_ESTOQUE, ORDEM_TRANSACAO, QTD_DISPONIVEL, CALCULADO from FAT_MOVIMENTO_ITEM "
                     "order by ORDEM"));
  while (q.next())
    linhas << QStringLiteral("%1|%2|%3|%4|%5").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt())
                  .arg(q.value(3).toDouble()).arg(q.value(4).toString().trimmed());
  q.finish();
  EXPECT_EQ(linhas, QStringList({"1|10|5|20|F", "2|20|1|16|F", "3|10|5|17|F"}));
  ASSERT_EQ(Posta(1000, "E01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  ComparaTabelas(antes, Estado(kDeixadosPeloCancelamento));
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 100, 1e-6);
  EXPECT_NEAR(Rev("VAL_ICMS_RETIDO", 10), 9, 1e-6);
}

TEST_F(PostagemTeste, SaleWithAPartOnTwoLinesPostsAndCancelsToTheCent) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  Capa(2000, "S01", 50);
  Linha(2000, "S01", 1, 10, 2, 40, 36);
  Linha(2000, "S01", 2, 10, 1, 20.01, 18.05);
  auto sem = kDeixadosPeloCancelamento;
  sem["PEC_ITEM_REVENDA"] << "DTA_SAIDA";
  const auto antes = Estado(sem);
  const double demanda = Rev("DEMANDA_MES", 10);
  ASSERT_EQ(Posta(2000, "S01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 9 - 2 - 1, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 188 - 40 - 20.01, 1e-6);
  EXPECT_NEAR(Rev("VAL_ESTOQUE_SEM_ICMSRET", 10), 170 - 36 - 18.05, 1e-6);
  EXPECT_NEAR(Rev("DEMANDA_MES", 10), demanda + 3, 1e-9);
  EXPECT_NEAR(Valor("select TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 2000").toDouble(),
              60.01, 1e-6);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "NUMERO_NOTA_FISCAL = 2000 and ORDEM_TRANSACAO = ?",
                      {Rev("ORDEM_TRANSACAO", 10)}),
            2);
  ASSERT_EQ(Posta(2000, "S01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  ComparaTabelas(antes, Estado(sem));
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 188, 1e-6);
  EXPECT_NEAR(Rev("DEMANDA_MES", 10), demanda, 1e-9);
}

TEST_F(PostagemTeste, ExcludingAPurchaseDeletesTheNoteAndTakesItsStockOut) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  ASSERT_EQ(Posta(1000, "E01", "E"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 0);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM"), 0);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA_FCI"), 0);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 5, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 100, 1e-9);
  // Item 20 had nothing before: its stock and value are gone again.
  EXPECT_NEAR(Rev("QTD_CONTABIL", 20), 0, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 20), 0, 1e-9);
}

TEST_F(PostagemTeste, ExcludingATransferAndCancellingOneWithItsOpenEntry) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  // Transfer of 3 of item 10 to dealership 3 (customer 77).
  Capa(3000, "T01", 77);
  Linha(3000, "T01", 1, 10, 3, 60, 54);
  ASSERT_EQ(Posta(3000, "T01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 6, 1e-9);
  EXPECT_NEAR(Rev("QTD_TRANSITO", 10, 3), 3, 1e-9);
  ASSERT_EQ(Posta(3000, "T01", "E"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 9, 1e-9);
  EXPECT_NEAR(Rev("QTD_TRANSITO", 10, 3), 0, 1e-9);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "NUMERO_NOTA_FISCAL = 3000"), 0);

  // A second transfer, whose entry at dealership 3 is still open: cancelling the exit removes it.
  Capa(3001, "T01", 77);
  Linha(3001, "T01", 1, 10, 1, 20, 18);
  ASSERT_EQ(Posta(3001, "T01", "N"), 0);
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, CLIENTE, NF_ORIGINAL_TRANS) values (1, 3, 3001, '1', 'T02', 0, 'A', 88, 3001)");
  db->Exec(
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, ORDEM_TRANSACAO) values (1, 3, 3001, '1', 'T02', 0, 1, 10, 1, 1)");
  ASSERT_EQ(Posta(3001, "T01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "REVENDA = 3"), 0);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "REVENDA = 3"), 0);
  EXPECT_NEAR(Rev("QTD_TRANSITO", 10, 3), 0, 1e-9);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 9, 1e-9);
}

TEST_F(PostagemTeste, ExcludingACounterNoteDeletesItsServiceAndSellerRows) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  Capa(2000, "S01", 50);
  Linha(2000, "S01", 1, 10, 2, 40, 36);
  db->Exec(
      "insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, VENDEDOR) values (1, 2, 2000, '1', 'S01', 0, 5)");
  db->Exec(
      "insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM) values (1, 2, 2000, '1', 'S01', 0, 1)");
  ASSERT_EQ(Posta(2000, "S01", "N"), 0);
  ASSERT_EQ(Posta(2000, "S01", "E"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "NUMERO_NOTA_FISCAL = 2000"), 0);
  EXPECT_EQ(db->Count("FAT_NOTAS_VENDEDOR"), 0);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_SERVICO"), 0);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 9, 1e-9);
  EXPECT_NEAR(Rev("DEMANDA_MES", 10), 0, 1e-9);
  // An excluded entry note keeps its seller and service rows (only exits delete them).
  db->Exec(
      "insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, VENDEDOR) values (1, 2, 1000, '1', 'E01', 0, 5)");
  ASSERT_EQ(Posta(1000, "E01", "E"), 0);
  EXPECT_EQ(db->Count("FAT_NOTAS_VENDEDOR"), 1);
}

TEST_F(PostagemTeste, RefusalsAndAFailureInTheMiddleLeaveEveryTableAsBefore) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  const auto apos = Estado();
  // Item 20 (the second line) has more reserved than it holds: the cancellation is refused after
  // the first line was already taken back, and that line goes back too.
  db->Exec("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 10 where REVENDA = 2 and ITEM_ESTOQUE = 20");
  const auto reservado = Estado();
  EXPECT_EQ(Posta(1000, "E01", "C"), 1);
  EXPECT_EQ(Servidor().getsPbMensagemTran(), QString::fromUtf8("Quantidade em Estoque do Item [P20] não permite "
                                                               "Cancelamento/Exclusão."));
  ComparaTabelas(reservado, ultimoEstadoNaTransacao);  // inside the caller's transaction
  ComparaTabelas(reservado, Estado());
  // A negative bucket: result 2.
  db->Exec(
      "update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 0, QTD_ORDEM = -0.001 where REVENDA = 2 and ITEM_ESTOQUE = 20");
  const auto negativo = Estado();
  EXPECT_EQ(Posta(1000, "E01", "C"), 2);
  EXPECT_EQ(Servidor().getsPbMensagemTran(), "Item [P20] possui quantidade negativa. Verificar!");
  ComparaTabelas(negativo, ultimoEstadoNaTransacao);
  db->Exec("update PEC_ITEM_REVENDA set QTD_ORDEM = 0 where REVENDA = 2 and ITEM_ESTOQUE = 20");
  ComparaTabelas(apos, Estado());

  // A statement refused on the second line of a new purchase (an FCI code too long for its lot):
  // result 3, the driver's text in the message, the statements dumped in the working folder.
  Capa(1002, "E01");
  Linha(1002, "E01", 1, 10, 1, 22, 20);
  Linha(1002, "E01", 2, 20, 1, 10, 10, 10, 0, {}, QString(60, u'X'));
  const auto antes = Estado();
  EXPECT_EQ(Posta(1002, "E01", "N"), 3);
  EXPECT_FALSE(Servidor().getsPbMensagemTran().isEmpty());
  ComparaTabelas(antes, ultimoEstadoNaTransacao);
  ComparaTabelas(antes, Estado());
  QFile dump(Servidor().ArquivoIntegraPecas());
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly)) << dump.fileName().toStdString();
  const QString texto = QString::fromUtf8(dump.readAll());
  EXPECT_TRUE(texto.startsWith("cdsTrNF01: select C.USUARIO")) << texto.left(80).toStdString();
  EXPECT_TRUE(texto.contains("\r\nsdsTrNF02: select I.ATUALIZA_DEMANDA"));
  EXPECT_TRUE(texto.contains("\r\nsdsTrNF03: "));
  // A note that does not exist is an error, not an empty posting.
  EXPECT_EQ(Posta(9999, "E01", "N"), 3);
  EXPECT_TRUE(Servidor().getsPbMensagemTran().contains("9999"));
}

TEST_F(PostagemTeste, WithoutATransactionOfItsCallerThePostingRunsInItsOwn) {
  NotaCompra();
  ASSERT_FALSE(con->SQLConnection->InTransaction());
  EXPECT_EQ(peca->Transaciona_Nota_Fiscal(con->SQLConnection, 1, 2, 1000, "1", "E01", 0, "INTERBASE", "N",
                                          DateTimeFromQDate(hoje), "null", true),
            0);
  EXPECT_FALSE(con->SQLConnection->InTransaction());
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 9, 1e-9);  // committed: seen from the fixture's connection
}

// ---- FCI lots and the simple-billing posting ----

TEST_F(PostagemTeste, FCILotsOfOneLine) {
  auto lote = [this](const char* operacao, const char* tipo, const char* subtipo, const char* codigos,
                     const char* precos, const char* qtds, const QDateTime& quando) {
    con->SQLConnection->StartTransaction();
    Servidor().AtualizaFCIItem(con->SQLConnection, operacao, 1, 2, tipo, subtipo, 10, codigos, precos, qtds, quando, 0);
    con->SQLConnection->Commit();
  };
  const QDateTime t1(hoje, QTime(10, 0)), t2(hoje, QTime(11, 0));
  auto campo = [this](const char* coluna, const char* codigo) {
    return Valor(QStringLiteral("select %1 from PEC_ITEM_REVENDA_FCI where CODIGO_FCI = ?").arg(QLatin1String(coluna)),
                 {QString::fromLatin1(codigo)})
        .toDouble();
  };
  // Two codes of one entry: a lot each (the same entry time).
  lote("N", "E", "N", "A,B", "10,5;4", "3;2", t1);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA_FCI", "DTA_ENTRADA = ?", {t1}), 2);
  EXPECT_NEAR(campo("QTD_ENTRADA", "A"), 3, 1e-9);
  EXPECT_NEAR(campo("PRC_IMPORTACAO_CI", "A"), 10.5, 1e-9);
  EXPECT_NEAR(campo("QTD_ENTRADA", "B"), 2, 1e-9);
  EXPECT_NEAR(campo("PRC_IMPORTACAO_CI", "B"), 4, 1e-9);
  // Two codes and three prices: every price 0; two codes and one price: the second is empty, 0.
  lote("N", "E", "N", "C,D", "1;2;3", "1;1", t2);
  lote("N", "E", "N", "E,F", "7", "1;1", t2);
  for (const auto& [codigo, preco] :
       {std::pair{"C", 0.0}, std::pair{"D", 0.0}, std::pair{"E", 7.0}, std::pair{"F", 0.0}})
    EXPECT_NEAR(campo("PRC_IMPORTACAO_CI", codigo), preco, 1e-9) << codigo;
  // An exit of 1.000,5 of code A and 2 of B (thousands point, decimal comma).
  lote("N", "S", "N", "A,B", "0;0", "1.000,5;2", t2);
  EXPECT_NEAR(Valor("select QTD_SAIDA from PEC_ITEM_REVENDA_FCI where CODIGO_FCI = 'A'").toDouble(), 1000.5, 1e-9);
  EXPECT_NEAR(Valor("select QTD_SAIDA from PEC_ITEM_REVENDA_FCI where CODIGO_FCI = 'B'").toDouble(), 2, 1e-9);
  // A return exit of more than the lot holds leaves it at 0, not below.
  lote("N", "S", "D", "B", "0", "5", t2);
  EXPECT_NEAR(Valor("select QTD_ENTRADA from PEC_ITEM_REVENDA_FCI where CODIGO_FCI = 'B'").toDouble(), 0, 1e-9);
  // Cancelling the entry of t1 takes back its own lots only.
  lote("C", "E", "N", "A", "0", "3", t1);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA_FCI", "CODIGO_FCI = 'A'"), 0);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA_FCI", "CODIGO_FCI = 'C'"), 1);
}

// A line without its own FCI quantities opens its lot with the line's whole quantity, to the
// thousandth of the NUMERIC(15,3) column.
TEST_F(PostagemTeste, FCILotOfALineWithoutItsOwnQuantitiesTakesTheWholeQuantity) {
  Capa(1010, "E01");
  Linha(1010, "E01", 1, 10, 1234.567, 100, 100, 0, 0, {}, "FCI-Q");
  Linha(1010, "E01", 2, 20, 12000.005, 100, 100, 0, 0, {}, "FCI-R");
  ASSERT_EQ(Posta(1010, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Valor("select QTD_ENTRADA from PEC_ITEM_REVENDA_FCI where CODIGO_FCI = 'FCI-Q'").toDouble(), 1234.567,
              1e-6);
  EXPECT_NEAR(Valor("select QTD_ENTRADA from PEC_ITEM_REVENDA_FCI where CODIGO_FCI = 'FCI-R'").toDouble(), 12000.005,
              1e-6);
}

TEST_F(PostagemTeste, SimpleBillingMovesOnlyThePendingQuantities) {
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, NF_SIMPLES_FATURA, NF_SIMPLES_FAT_SAI) values (1, 2, 4000, '1', 'S01', 0, 'F', 'S', 'S')");
  db->Exec(
      "insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE) values (1, 2, 4000, '1', 'S01', 0, 1, 'P10', 2)");
  auto posta = [this](const char* sinal) {
    return peca->TransacionaNotaSimplesFatura(con->SQLConnection, 1, 2, "4000", "1", "S01", "0", "INTERBASE",
                                              DateTimeFromQDate(hoje), "S", QString::fromLatin1(sinal));
  };
  EXPECT_TRUE(posta(" + "));
  EXPECT_NEAR(Rev("QTD_ENTREGA_FUTURA", 10), 2, 1e-9);  // both flags: only the future delivery
  EXPECT_NEAR(Rev("QTD_VENDA_FUTURA", 10), 0, 1e-9);
  db->Exec("update FAT_MOVIMENTO_DESC_LIVRE set QUANTIDADE = 3");
  EXPECT_TRUE(posta(" - "));
  EXPECT_NEAR(Rev("QTD_ENTREGA_FUTURA", 10), 0, 1e-9);  // 2 - 3 is below 0.01: 0
  // The Cummins process is asked by the number in any series: 4000 has two series, one flagged.
  EXPECT_FALSE(Servidor().VerificaSeNotaCumpas(con->SQLConnection, "1", "2", "4000"));
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, PROCESSO_CUMMINS) values (1, 2, 4000, '2', 'S01', 0, 'F', 'C')");
  EXPECT_TRUE(Servidor().VerificaSeNotaCumpas(con->SQLConnection, "1", "2", "4000"));
  EXPECT_FALSE(Servidor().VerificaSeNotaCumpas(con->SQLConnection, "1", "3", "4000")) << "another dealership";
  EXPECT_FALSE(Servidor().VerificaSeNotaCumpas(con->SQLConnection, "1", "2", "4001"));
  EXPECT_FALSE(Servidor().VerificaSeNotaCumpas(con->SQLConnection, "1", "2", "4000 or 1=1")) << "not a number";
}

TEST_F(PostagemTeste, BuyBackReturnWaitsInTheConferenceAndItsCancellationReleasesTheBuyBack) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('D01', 'S', 'D')");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 900, 'S')");
  db->Exec("update PEC_ITEM_REVENDA set QTD_CONFERENCIA = 5 where REVENDA = 2 and ITEM_ESTOQUE = 10");
  Capa(5000, "D01", 0, 900);
  Linha(5000, "D01", 1, 10, 2, 40, 36);
  db->Exec(
      "insert into GMC_RECOMPRA (EMPRESA, REVENDA, RECOMPRA, ITEM_ESTOQUE, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, "
      "SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, ORDEM_NOTA_SAIDA) values (1, 2, 1, 10, 'E', 5000, "
      "'1', 'D01', 0, 1)");
  ASSERT_EQ(Posta(5000, "D01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 7, 1e-9);
  EXPECT_NEAR(Rev("QTD_CONFERENCIA", 10), 3, 1e-9);
  EXPECT_EQ(Valor("select SITUACAO_ITEM from GMC_RECOMPRA").toString().trimmed(), "E");  // posting leaves it
  ASSERT_EQ(Posta(5000, "D01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 9, 1e-9);
  EXPECT_NEAR(Rev("QTD_CONFERENCIA", 10), 5, 1e-9);
  EXPECT_EQ(Valor("select SITUACAO_ITEM from GMC_RECOMPRA").toString().trimmed(), "C");
  EXPECT_TRUE(Valor("select NUMERO_NOTA_SAIDA from GMC_RECOMPRA").isNull());
  EXPECT_EQ(Valor("select CONTADOR_SAIDA from GMC_RECOMPRA").toInt(), 0);
}

TEST_F(PostagemTeste, CumminsOrderQuantityOfAnOrderNote) {
  NotaCompra();
  ASSERT_EQ(Posta(1000, "E01", "N"), 0);
  apl->SetMarca("CUMI");
  db->Exec(
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, NOTA_ORDEM) values "
      "('S02', 'S', 'N', 'S')");
  db->Exec("update PEC_ITEM_REVENDA set QTD_ORDEM = 5 where REVENDA = 2 and ITEM_ESTOQUE = 10");
  db->Exec(
      "insert into CUM_NF_ORDEM_ITEM (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, STATUS) values (1, 2, 901, 10, 'A')");
  Capa(6000, "S02", 50, 901);
  Linha(6000, "S02", 1, 10, 2, 40, 36);
  ASSERT_EQ(Posta(6000, "S02", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_ORDEM", 10), 3, 1e-9);
  // The cancellation closes the contact's order lines and leaves the quantity as it is.
  ASSERT_EQ(Posta(6000, "S02", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_ORDEM", 10), 3, 1e-9);
  EXPECT_EQ(Valor("select STATUS from CUM_NF_ORDEM_ITEM").toString().trimmed(), "C");
}

TEST_F(PostagemTeste, ArrivalServesTheOldestWaitsAndTellsTheirOpenersAndTheFlaggedUsers) {
  db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')");
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TIPO_AVISO_RECEBIMENTO) values (1, 2, 'T')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (50, 'OFICINA DO JOAO')");
  db->Exec("update PEC_ITEM_ESTOQUE set DES_ITEM_ESTOQUE = 'FILTRO D''OLEO' where ITEM_ESTOQUE = 10");
  for (const auto& [usuario, flag] : {std::pair{11, "S"}, std::pair{20, "S"}, std::pair{21, "N"}})
    db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, NOTIFICACAO_PECA) values (?, 1, 2, ?)",
             {usuario, QString::fromLatin1(flag)});
  // Three waits of 2 units, contacts A (801), B (802) and C (803) in date order.
  for (int i = 0; i < 3; ++i) {
    db->Exec(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, USUARIO_ABRIU, CLIENTE) values (1, 2, ?, "
        "?, ?, 50)",
        {801 + i, QDateTime(hoje.addDays(-10 + i), QTime(9, 0)), 11 + i});
    db->Exec(
        "insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, QUANTIDADE, PEDIDO, "
        "REVENDA_PEDIDO, STATUS_PROVIDENCIA) values (1, 2, ?, 10, 1, 2, 'PED3', 2, '3')",
        {801 + i});
  }
  Capa(1003, "E01");
  Linha(1003, "E01", 1, 10, 3, 66, 60, 75, 0, "PED3");
  ASSERT_EQ(Posta(1003, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(Valor("select list(trim(STATUS_PROVIDENCIA), '') from (select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE "
                  "order by CONTATO)")
                .toString(),
            "563");
  // A wholly to its opener 11 and a copy to 20; B in part to 12 and copies to 11 and 20.
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 5);
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 11"), 2);
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 21"), 0);
  EXPECT_EQ(Valor("select MENSAGEM from GER_MENSAGEM where USUARIO_DESTINO = 12").toString(),
            "ITEM [P10 - FILTRO DOLEO] DO PEDIDO [PED3] PENDENTE CONFORME CONTATO [802] EMP/REV [1/2] CLIENTE "
            "[OFICINA DO JOAO] DEU ENTRADA PARCIAL NO ESTOQUE.");
  EXPECT_EQ(Valor("select ASSUNTO from GER_MENSAGEM where USUARIO_DESTINO = 12").toString(),
            "CHEGADA PARCIAL DE ITEM PENDENTE EMP/REV: 1/2");
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 11 and ASSUNTO = 'CHEGADA DE ITEM PENDENTE EMP/REV: 1/2'"), 1);
  // The two messages to user 11 lie one second apart.
  EXPECT_EQ(Valor("select datediff(second, min(DTA_MENSAGEM), max(DTA_MENSAGEM)) from GER_MENSAGEM where "
                  "USUARIO_DESTINO = 11")
                .toInt(),
            1);
}

TEST_F(PostagemTeste, ArrivalTellsTheWaitingCustomerBySMSWhereTheDealershipSendsThem) {
  TdmFuncoesGeraisServer funcoes;
  ASSERT_EQ(dmFuncoesGeraisServer, &funcoes);
  db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')");
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TIPO_AVISO_RECEBIMENTO) values (1, 2, 'N')");
  // The dealership sends SMS, the arrival of a requested part among them, with letter 3; the
  // session's dealership is the same.
  apl->SetEmpresa(1);
  apl->SetRevenda(2);
  db->Exec(
      "insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS, SMS_PECA_REQ, SMS_PECA_REQ_CARTA, "
      "PAIS_CELULAR_PADRAO, TIPO_CONTATO_SMS, SUB_TIPO_CONTATO_SMS, ORIGEM_TRAFEGO_SMS, FORMA_CONTATO_SMS) values "
      "(1, 2, 'S', 'S', 3, 55, 4, 5, 6, 7)");
  db->Exec(
      "insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 3, 'Ola <PRIMEIRO NOME CLIENTE>, a "
      "peca <DES ITEM ESTOQUE> chegou.')");
  db->Exec("update PEC_ITEM_ESTOQUE set DES_ITEM_ESTOQUE = 'FILTRO D''OLEO' where ITEM_ESTOQUE = 10");
  // Customer 50 takes SMS on (48) 99999-1234; customer 51 does not take them; customer 52 takes
  // them but has no mobile.
  db->Exec(
      "insert into FAT_CLIENTE (CLIENTE, NOME, ACEITA_SMS, DDD_CELULAR, CELULAR) values (50, 'JOAO DA SILVA', 'S', "
      "'(48)', '99999-1234')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, ACEITA_SMS, DDD_CELULAR, CELULAR) values (51, 'ANA', 'N', '48', "
           "'988887777')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, ACEITA_SMS) values (52, 'PEDRO', 'S')");
  for (int i = 0; i < 3; ++i) {
    db->Exec(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, USUARIO_ABRIU, CLIENTE) values (1, 2, ?, "
        "?, 11, ?)",
        {801 + i, QDateTime(hoje.addDays(-10 + i), QTime(9, 0)), 50 + i});
    db->Exec(
        "insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, QUANTIDADE, PEDIDO, "
        "REVENDA_PEDIDO, STATUS_PROVIDENCIA) values (1, 2, ?, 10, 1, 1, 'PED3', 2, '3')",
        {801 + i});
  }
  Capa(1003, "E01");
  Linha(1003, "E01", 1, 10, 3, 66, 60, 75, 0, "PED3");
  ASSERT_EQ(Posta(1003, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 3);
  // One SMS contact, for customer 50 only, with the letter filled in.
  ASSERT_EQ(db->Count("CAC_CONTATO", "ORIGEM = 'A'"), 1);
  EXPECT_EQ(Valor("select CLIENTE || '/' || PAIS_CELULAR_SMS || '/' || DDD_CELULAR_SMS || '/' || CELULAR_SMS || '/' "
                  "|| TIPO_SMS || '/' || SITUACAO || '/' || ATIVO_PASSIVO || '/' || FORMA_CADASTRO from CAC_CONTATO "
                  "where ORIGEM = 'A'")
                .toString(),
            "50/55/48/999991234/P/A/P/A");
  EXPECT_EQ(Valor("select DES_CONTATO from CAC_CONTATO where ORIGEM = 'A'").toString(),
            "Ola JOAO, a peca FILTRO D'OLEO chegou.");
  EXPECT_EQ(Valor("select TIPO_CONTATO || '/' || SUB_TIPO_CONTATO || '/' || ORIGEM_TRAFEGO || '/' || FORMA_CONTATO "
                  "from CAC_CONTATO where ORIGEM = 'A'")
                .toString(),
            "4/5/6/7");
  EXPECT_TRUE(Valor("select NRO_OS from CAC_CONTATO where ORIGEM = 'A'").isNull());
  EXPECT_TRUE(Valor("select CONTATO_ORIGEM_SMS from CAC_CONTATO where ORIGEM = 'A'").isNull());

  // With the arrival's SMS switched off nothing more is written.
  db->Exec("update CAC_PARAMETRO set SMS_PECA_REQ = 'N'");
  db->Exec("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3'");
  Capa(1004, "E01");
  Linha(1004, "E01", 1, 10, 3, 66, 60, 75, 0, "PED3");
  ASSERT_EQ(Posta(1004, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(db->Count("CAC_CONTATO", "ORIGEM = 'A'"), 1);
}

TEST_F(PostagemTeste, SMSContactOfEachKind) {
  TdmFuncoesGeraisServer funcoes;
  apl->SetEmpresa(1);
  apl->SetRevenda(2);
  db->Exec(
      "insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS, SMS_ABERTURA_OS, SMS_OS_INTERNA, "
      "SMS_OS_EXTERNA, SMS_ORCAMENTO, SMS_ORCAMENTO_CARTA, PAIS_CELULAR_PADRAO) values (1, 2, 'S', 'S', 'S', 'N', "
      "'S', 8, 55)");
  // The service-order kind check: the last kind present of I, E, G, R decides.
  const struct {
    const char* Tipo;
    const char* TipoOS;
    bool Configurado;
  } casos[] = {{"A", "I", true}, {"A", "IE", false}, {"A", "", false}, {"O", "", true},
               {"P", "", false}, {"X", "", false},   {"M", "", false}};
  for (const auto& k : casos)
    EXPECT_EQ(funcoes.SMSConfigurado(1, 2, k.Tipo, k.TipoOS), k.Configurado) << k.Tipo << " " << k.TipoOS;
  // A customer that does not take SMS leaves the phone as it came.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, ACEITA_SMS, DDD_CELULAR, CELULAR) values (60, 'MARIA CLARA', "
           "'N', '11', '912345678')");
  int pais = -1, ddd = -1, celular = -1;
  EXPECT_FALSE(funcoes.SMSCliente(60, pais, ddd, celular));
  EXPECT_EQ(ddd, -1);
  db->Exec("update FAT_CLIENTE set ACEITA_SMS = 'S', PAIS_CELULAR = 351");
  EXPECT_TRUE(funcoes.SMSCliente(60, pais, ddd, celular));
  EXPECT_EQ(QString("%1/%2/%3").arg(pais).arg(ddd).arg(celular), "351/11/912345678");
  // A budget SMS without its letter: the warning and nothing written; with it, the whole name.
  EXPECT_FALSE(funcoes.GeraContatoSMS(60, 0, 11, 912345678, "O", "123", false, nullptr, "", 0, 0, 0, 0, 0, 0, "", ""));
  db->Exec("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 8, '<NOME CLIENTE>: orcamento "
           "<NRO ORCAMENTO>')");
  EXPECT_TRUE(
      funcoes.GeraContatoSMS(60, 0, 11, 912345678, "O", "123", false, nullptr, "", 0, 0, 0, 0, 0, 0, "9BW", ""));
  EXPECT_EQ(Valor("select DES_CONTATO || '/' || PAIS_CELULAR_SMS || '/' || CHASSI from CAC_CONTATO where TIPO_SMS = "
                  "'O'")
                .toString(),
            "MARIA CLARA: orcamento 123/55/9BW");
  // Mailing: the given text, no letter needed; the delivery and appointment kinds are not built.
  EXPECT_TRUE(funcoes.GeraContatoSMS(60, 1, 11, 912345678, "M", "Promocao de pneus", false, nullptr, "", 0, 0, 0, 0, 0,
                                     0, "", ""));
  EXPECT_EQ(Valor("select DES_CONTATO from CAC_CONTATO where TIPO_SMS = 'M'").toString(), "Promocao de pneus");
  const int antes = db->Count("CAC_CONTATO");
  EXPECT_FALSE(funcoes.GeraContatoSMS(60, 1, 11, 912345678, "T", "", false, nullptr, "", 0, 0, 0, 0, 0, 0, "", ""));
  EXPECT_FALSE(funcoes.GeraContatoSMS(60, 1, 11, 912345678, "G", "20/12/2026 10:00", false, nullptr, "", 0, 0, 0, 0,
                                      0, 0, "", ""));
  EXPECT_EQ(db->Count("CAC_CONTATO"), antes);
}
