// The stock recompute of the parts library on a Firebird fixture: the book quantity and stock value
// of an item rebuilt from the opening balance of the month and the final notes that move stock
// (cancelled notes, notes of earlier months, consignment and third-party subtypes, simple-shipment
// CFOPs and the transaction types that never move stock left out); items without an opening
// balance keep theirs; the complete recompute only rebuilds when asked to update balances.
#include <gtest/gtest.h>

#include <QDate>

#include "tests/parts/PecaTeste.h"

namespace acerta_estoque_test {

class AcertaEstoqueTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    hoje = QDate::currentDate();
    apl->SetDataProcessamento(DateTimeFromQDate(hoje));
    for (const auto& [tipo, direcao, subtipo] :
         {std::tuple{"E01", "E", "N"}, std::tuple{"E02", "E", "N"}, std::tuple{"S01", "S", "N"},
          std::tuple{"P01", "E", "P"}, std::tuple{"S02", "S", "S"}, std::tuple{"D01", "E", "D"}})
      db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values (?, ?, ?)",
               {QString::fromLatin1(tipo), QString::fromLatin1(direcao), QString::fromLatin1(subtipo)});
    db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TRANSACOES_NAO_MOVIMENTA) values (1, 2, 'X99 E02')");
    db->Exec(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SIMPLES_REMESSA_FCA) values (1, 2, "
        "1949, 'S')");
    for (int item : {10, 20})
      db->Exec(
          "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values (1, 2, ?, "
          "99, 999)",
          {item});
    // Only item 10 has an opening balance this month: 5 worth 100.
    db->Exec(
        "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values "
        "(1, 2, ?, ?, 10, 5, 100)",
        {hoje.year(), hoje.month()});
    int nota = 1;
    auto mov = [&](const char* tipo, const char* status, double qtd, double custo, QDate data = {},
                   const QVariant& cfop = QVariant(QMetaType(QMetaType::Int)), int item = 10) {
      if (!data.isValid()) data = hoje;
      db->Exec(
          "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
          "CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA) values (1, 2, ?, '1', ?, 0, ?, ?, ?)",
          {nota, QString::fromLatin1(tipo), QString::fromLatin1(status), data, data});
      db->Exec(
          "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
          "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, CODFISCAL_OPERACAO, ORDEM_TRANSACAO) values "
          "(1, 2, ?, '1', ?, 0, 1, ?, ?, ?, ?, 1)",
          {nota, QString::fromLatin1(tipo), item, qtd, custo, cfop});
      ++nota;
    };
    mov("E01", "F", 4, 88);                                  // counts: +4, +88
    mov("S01", "F", 1, 22);                                  // counts: -1, -22
    mov("E01", "C", 3, 60);                                  // cancelled
    mov("E01", "A", 3, 60);                                  // not yet posted
    mov("P01", "F", 7, 70);                                  // subtype P
    mov("S02", "F", 2, 20);                                  // exit of subtype S
    mov("E01", "F", 6, 60, QDate(hoje.year(), hoje.month(), 1).addDays(-1));  // an earlier month
    mov("E01", "F", 5, 50, {}, 1949);                        // simple-shipment CFOP
    mov("E02", "F", 6, 60);                                  // a type that never moves stock
    mov("E01", "F", 4, 40, {}, QVariant(QMetaType(QMetaType::Int)), 20);  // item without opening
  }
  double Rev(const char* coluna, int item) {
    return db->Scalar(QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 2 and "
                                     "ITEM_ESTOQUE = ?")
                          .arg(QLatin1String(coluna)),
                      {item})
        .toDouble();
  }
  // Through the client module's forward, as the screens call it.
  bool Completo(bool atualizaSaldos) {
    QVariant log;
    const TDateTime dia = DateTimeFromQDate(hoje);
    return peca->AcertaEstoque(1, 2, dia, dia, false, false, atualizaSaldos, false, QString(), false, false, false,
                               false, nullptr, 0, true, log, 0, false);
  }
  QDate hoje;
};

TEST_F(AcertaEstoqueTeste, OneItemIsRebuiltFromTheMonthsOpeningAndItsFinalMovements) {
  peca->AcertaEstoque(1, 2, 10, DateTimeFromQDate(hoje), false);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 8, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 166, 1e-9);
  // The item without an opening balance keeps its figures.
  peca->AcertaEstoque(1, 2, 20, DateTimeFromQDate(hoje), false);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 20), 99, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 20), 999, 1e-9);
}

TEST_F(AcertaEstoqueTeste, MovementsThatEmptyTheStockLeaveNeitherQuantityNorValue) {
  db->Exec("update PEC_ESTOQUEINICIAL set QTD_CONTABIL = 0, VAL_ESTOQUE = 0");
  db->Exec("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 9, VAL_CUSTO_MEDIO = 200 where TIPO_TRANSACAO = 'S01'");
  peca->AcertaEstoque(1, 2, 10, DateTimeFromQDate(hoje), false);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 0, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 0, 1e-9);
}

TEST_F(AcertaEstoqueTeste, TheCompleteRecomputeRebuildsOnlyWhenAskedToUpdateBalances) {
  ASSERT_TRUE(Completo(false));
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 99, 1e-9);
  ASSERT_TRUE(Completo(true));
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 8, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 166, 1e-9);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 20), 99, 1e-9);
}

}  // namespace acerta_estoque_test
