// Purchase-order import of a read file, with and without Nissan's order rules, and the Nissan
// parts feed of an invoice.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "tests/parts/PecaTeste.h"

namespace {

// Checks the purchase-order import and the invoice parts feed against a small seeded stock for
// company 1, dealership 2. SetUp gives each part a different reason to pass or fail, and puts one
// line on order PN1 before any import runs. Arquivo builds the packet that stands for the read
// file. The import writes its outcome back into that same packet, where Mensagens reads it, while
// Valor and Count look at what reached the database. The import tests set the brand before
// importing, since it decides whether Nissan's order rules apply.
class NissanTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the seeding would go on with a fixture that may be half built.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    db->Exec(
        "insert into NIS_PARAMETRO (EMPRESA, REVENDA, UTILIZA_RIM_NISSAN, ORIGEM_ITEM_PEDIDO, INTEGRA_SIN_PECA) "
        "values (1, 2, 'S', 'N', 'S')");
    // P10 blocked for purchase (its origin would pass), P20 from DSH, P30 and P50 from NBA, P40
    // in the catalogue only.
    for (const auto& [item, origem] : {std::pair{10, "NBA"}, std::pair{20, "DSH"}, std::pair{30, "NBA"},
                                       std::pair{40, "NBA"}, std::pair{50, "NBA"}}) {
      db->Exec(
          "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, "
          "PRECO_PUBLICO_ATUAL) values (1, ?, ?, ?, 12.5)",
          {item, QString("P%1").arg(item), QString("PECA %1").arg(item)});
      db->Exec("insert into NIS_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ORIGEM_NISSAN) values (1, ?, ?)",
               {item, QString::fromLatin1(origem)});
      // Part 40 gets no dealership row, so the import must treat it like a part that does not
      // exist. Only part 10 carries block type M. Every seeded row starts with 1 already ordered,
      // the base for the later QTD_PEDIDA sums.
      if (item != 40)
        db->Exec(
            "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_PEDIDA, QTD_NEGOCIACAO, "
            "QTD_ALOCADA, TIPO_BLOQUEIO) values (1, 2, ?, 10, 1, 2, 1, ?)",
            {item, item == 10 ? QStringLiteral("M") : QStringLiteral("N")});
    }
    db->Exec(
        "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, SITUACAO) values (1, 2, "
        "'PN1', 99, 1, '0')");
  }
  // MENSAGEM and DESCRICAO are declared but left unset, because the import fills them in. Every
  // row has the price 7.25, different from the 12.5 of the register, so a test can tell which of
  // the two reached the order.
  TDataPacket Arquivo(const QList<std::pair<const char*, double>>& linhas) {
    TClientDataSet cds;
    cds.FieldDefs().Add("ITEM", ftString, 40);
    cds.FieldDefs().Add("QUANTIDADE", ftFloat);
    cds.FieldDefs().Add("VALOR", ftFloat);
    cds.FieldDefs().Add("DESCRICAO", ftString, 100);
    cds.FieldDefs().Add("MENSAGEM", ftString, 300);
    cds.CreateDataSet();
    for (const auto& [item, qtd] : linhas) {
      cds.Append();
      cds.FieldByName("ITEM")->SetAsString(item);
      cds.FieldByName("QUANTIDADE")->SetAsFloat(qtd);
      cds.FieldByName("VALOR")->SetAsFloat(7.25);
      cds.Post();
    }
    return cds.Data();
  }
  // Joins message and description with a bar, so a refused row shows as its text followed by an
  // empty description and an accepted one as "OK|PECA 30".
  QStringList Mensagens(const TDataPacket& p) {
    TClientDataSet cds;
    cds.SetData(p);
    cds.Open();
    QStringList r;
    for (cds.First(); !cds.Eof(); cds.Next())
      r << cds.FieldByName("MENSAGEM")->AsString() + u'|' + cds.FieldByName("DESCRICAO")->AsString();
    return r;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v); }
};

}  // namespace

TEST_F(NissanTeste, ImportUnderNissansOrderRules) {
  apl->SetMarca("NISS");
  // One row for each outcome: blocked, wrong origin, accepted, without a dealership row, accepted
  // with a fraction, and unknown code. The call returns true even though four of the six rows are
  // refused.
  TDataPacket arquivo = Arquivo({{"P10", 1}, {"P20", 1}, {"P30", 5}, {"P40", 1}, {"P50", 2.7}, {"PX", 1}});
  EXPECT_TRUE(peca->ImportaPedidoLayout1(1, 2, "PN1", arquivo));
  EXPECT_EQ(Mensagens(arquivo),
            (QStringList{"Item 10 bloqueado para compra.Não será possível incluir no pedido.\r\n|",
                         "Item 20 não é da Origem permitida para pedidos Nissan (NBA). O mesmo não sera considerado "
                         "no pedido.\r\n|",
                         "OK|PECA 30", "Item não cadastrado/movimentado na revenda.|", "OK|PECA 50",
                         "Item não cadastrado/movimentado na revenda.|"}));
  // Lines numbered after the one already in the order; the fractional quantity ordered whole.
  EXPECT_EQ(db->Count("PEC_ITEM_PEDIDO", "PEDIDO = 'PN1'"), 3);
  EXPECT_EQ(Valor("select ORDEM_ITEM_PEDIDO from PEC_ITEM_PEDIDO where ITEM_ESTOQUE = 30").toInt(), 2);
  EXPECT_EQ(Valor("select ORDEM_ITEM_PEDIDO from PEC_ITEM_PEDIDO where ITEM_ESTOQUE = 50").toInt(), 3);
  EXPECT_EQ(Valor("select STATUS_PD001 from PEC_ITEM_PEDIDO where ITEM_ESTOQUE = 50").toString(), "P");
  EXPECT_DOUBLE_EQ(Valor("select QTDE_PEDIDA from PEC_ITEM_PEDIDO where ITEM_ESTOQUE = 50").toDouble(), 2);
  EXPECT_DOUBLE_EQ(Valor("select PRECO_UNITARIO from PEC_ITEM_PEDIDO where ITEM_ESTOQUE = 50").toDouble(), 7.25);
  // The dealership's ordered quantity grows by the whole quantity, not the one in the file: 1 + 2
  // = 3 for part 50, where 2.7 would give 3.7. Part 30 goes to 1 + 5 = 6, and the blocked part 10
  // stays at 1.
  EXPECT_DOUBLE_EQ(Valor("select QTD_PEDIDA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 50").toDouble(), 3);
  EXPECT_DOUBLE_EQ(Valor("select QTD_PEDIDA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 30").toDouble(), 6);
  EXPECT_DOUBLE_EQ(Valor("select QTD_PEDIDA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 10").toDouble(), 1);
}

TEST_F(NissanTeste, ImportOutsideNissanAndItsRollback) {
  apl->SetMarca("FORD");
  TDataPacket arquivo = Arquivo({{"P10", 1}, {"P20", 3}});
  EXPECT_TRUE(peca->ImportaPedidoLayout1(1, 2, "PN1", arquivo));
  // The block on part 10 and the DSH origin of part 20 stop nothing under another brand.
  EXPECT_EQ(Mensagens(arquivo), (QStringList{"OK|PECA 10", "OK|PECA 20"}));
  EXPECT_TRUE(Valor("select STATUS_PD001 from PEC_ITEM_PEDIDO where ITEM_ESTOQUE = 10").isNull());
  EXPECT_TRUE(Valor("select ORDEM_ITEM_PEDIDO from PEC_ITEM_PEDIDO where ITEM_ESTOQUE = 10").isNull());
  // A line already on the order is refused by the database: the whole import goes back, the
  // rows handled before the error keep their messages.
  TDataPacket segundo = Arquivo({{"P30", 1}, {"P10", 1}});
  // P30 comes first so that there is work to undo when P10, ordered by the first import, fails.
  // Its order line disappears and its ordered quantity is back at 1, but its message survives
  // because it lives in the packet, not in the database.
  EXPECT_FALSE(peca->ImportaPedidoLayout1(1, 2, "PN1", segundo));
  EXPECT_EQ(Mensagens(segundo).first(), "OK|PECA 30");
  EXPECT_EQ(db->Count("PEC_ITEM_PEDIDO", "ITEM_ESTOQUE = 30"), 0);
  EXPECT_DOUBLE_EQ(Valor("select QTD_PEDIDA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 30").toDouble(), 1);
  EXPECT_FALSE(con->SQLConnection->InTransaction());
}

TEST_F(NissanTeste, InvoicedPartsAreFedWithTheirAvailableStock) {
  for (int i = 1; i <= 3; ++i)
    db->Exec(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM_TRANSACAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 700, '1', 'V01', 0, ?, ?, ?, 1)",
        {i, i, 10 * i});
  // The arguments repeat the key of the seeded invoice rows. Blocked part 10 and DSH part 20 are
  // fed too, so neither order rule filters the feed.
  peca->GravaMovPecasNissan(1, 2, 700, "1", "V01", 0);
  EXPECT_EQ(db->Count("ITC_PECAS"), 3);
  EXPECT_EQ(Valor("select list(ID_PECA || ':' || PARTNUMBER || ':' || PECA_KOVO || ':' || TIPO, ' ') from (select * "
                  "from ITC_PECAS order by ID_PECA)")
                .toString(),
            "1:P10:10:E 2:P20:20:E 3:P30:30:E");
  // 10 in stock less 2 negotiated and 1 allocated.
  EXPECT_DOUBLE_EQ(Valor("select QUANTIDADE from ITC_PECAS where ID_PECA = 1").toDouble(), 7);
  EXPECT_DOUBLE_EQ(Valor("select VAL_PECA from ITC_PECAS where ID_PECA = 1").toDouble(), 12.5);
  // Without the feed switched on nothing is written.
  db->Exec("update NIS_PARAMETRO set INTEGRA_SIN_PECA = 'N'");
  // Same invoice as before, so the switch is the only thing that differs between the two calls.
  peca->GravaMovPecasNissan(1, 2, 700, "1", "V01", 0);
  EXPECT_EQ(db->Count("ITC_PECAS"), 3);
}
