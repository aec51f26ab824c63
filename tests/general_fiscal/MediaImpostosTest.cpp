// The weighted moving average of the taxes in stock: one row per item and day of the month, the
// purchase averages with the balance, exits, returns and adjustments keep them, a purchase
// returned in full on its own date is left out, states without the average are left alone.
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

class MediaImpostosTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetUFRevenda("SC");
    db->Exec("insert into GER_ESTADO (UF, USA_MEDIA_MOVEL_PONDERADA) values ('SC', 'S')");
    db->Exec("insert into GER_ESTADO (UF, USA_MEDIA_MOVEL_PONDERADA) values ('PR', 'N')");
    for (const auto& [tipo, es, sub] : {std::tuple{"E01", "E", "N"}, std::tuple{"S01", "S", "N"},
                                        std::tuple{"D01", "E", "D"}, std::tuple{"A01", "E", "A"},
                                        std::tuple{"D02", "S", "D"}})
      db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values (?, ?, ?)",
               {QString::fromLatin1(tipo), QString::fromLatin1(es), QString::fromLatin1(sub)});
    db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 10, 'P10')");
    // December opens with 10 units, whose averages are November's last row: ICMS-ST 2.00.
    db->Exec(
        "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 2, 2026, "
        "12, 10, 10)");
    db->Exec(
        "insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, "
        "VL_UNIT_ICMS_OP_ESTOQUE, VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, VL_UNIT_FCP_ICMS_ST_ESTOQUE) "
        "values (1, 2, 10, '2026-11-30', 0, 2, 0, 0)");
  }
  // One invoice of one line of item 10.
  void Nota(int numero, const char* tipo, int dia, double qtd, double icmsST = 0, double baseST = 0,
            double icms = 0, double fcp = 0, int operacao = 0, int original = 0) {
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, STATUS, DTA_ENTRADA_SAIDA, FATOPERACAO, FATOPERACAO_ORIGINAL) values (1, 2, ?, '1', ?, 0, 'F', ?, "
        "?, ?)",
        {numero, QString::fromLatin1(tipo), QDate(2026, 12, dia), operacao == 0 ? QVariant(numero) : QVariant(operacao),
         original == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(original)});
    db->Exec(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM_TRANSACAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_ICMS_RETIDO, VAL_BASE_ICM_RETIDO, VAL_ICMS, "
        "VAL_FCP_ST) values (1, 2, ?, '1', ?, 0, 1, 1, 10, ?, ?, ?, ?, ?)",
        {numero, QString::fromLatin1(tipo), qtd, icmsST, baseST, icms, fcp});
  }
  // The stored row of a day as "quantity-free values": ICMS/ICMS-ST/base/FCP.
  QString Dia(int dia) {
    QStringList t;
    for (const char* c : {"VL_UNIT_ICMS_OP_ESTOQUE", "VL_UNIT_ICMS_ST_ESTOQUE", "VL_BASE_ICMS_ST_ESTOQUE",
                          "VL_UNIT_FCP_ICMS_ST_ESTOQUE"}) {
      const QVariant v = db->Scalar(QStringLiteral("select %1 from EFD_MEDIA_MOVEL_PONDERADA where DTA_OPERACAO = ?")
                                        .arg(QLatin1String(c)),
                                    {QDate(2026, 12, dia)});
      t << (v.isValid() ? QString::number(v.toDouble(), 'f', 2) : QStringLiteral("none"));
    }
    return t.join(u'/');
  }
};

}  // namespace

TEST_F(MediaImpostosTest, DayByDayAveragesOfTheMonth) {
  // 5 bought at ICMS-ST 3.50, base 20.00, own ICMS 10.00 and FCP-ST 1.00 a unit.
  Nota(1, "E01", 5, 5, 17.5, 100, 50, 5);
  Nota(2, "S01", 6, 3);        // an exit takes the averages
  Nota(3, "D01", 7, 1, 9, 9);  // a return entry raises the balance and keeps the averages,
  Nota(4, "A01", 7, 2, 9, 9);  // and so does an adjustment on the same day: one row for both
  // A purchase returned in full on its own date: neither side counts.
  Nota(5, "E01", 8, 4, 40, 40, 0, 0, 500);
  Nota(6, "D02", 8, 4, 0, 0, 0, 0, 0, 500);
  Servidor().BuscaMediaImpostos(1, 2, 10, DateTimeFromQDate(QDate(2026, 12, 17)),
                                DateTimeFromQDate(QDate(2026, 12, 17)), QString());
  EXPECT_EQ(db->Count("EFD_MEDIA_MOVEL_PONDERADA", "DTA_OPERACAO >= '2026-12-01'"), 3);
  // (10 × 2 + 5 × 3.5) / 15 = 2.50; the others from zero: 5 × 20 / 15, 5 × 10 / 15, 5 × 1 / 15.
  EXPECT_EQ(Dia(5), "3.33/2.50/6.67/0.33");
  EXPECT_EQ(Dia(6), "3.33/2.50/6.67/0.33");
  EXPECT_EQ(Dia(7), "3.33/2.50/6.67/0.33");
  EXPECT_EQ(Dia(8), "none/none/none/none");
  const QString historico =
      db->Scalar("select HISTORICO from EFD_MEDIA_MOVEL_PONDERADA where DTA_OPERACAO = '2026-12-07'").toString();
  // Both invoices of the day, in the order they move the stock (adjustment before return).
  EXPECT_LT(historico.indexOf("4(A01 +2"), historico.indexOf("3(D01 +1")) << historico.toStdString();
  EXPECT_GE(historico.indexOf("4(A01 +2"), 0) << historico.toStdString();
  EXPECT_TRUE(historico.contains(QRegularExpression("3\\(D01 \\+1[.,]00 Sld:15[.,]00\\)$")))
      << historico.toStdString();
  // November's row is before the month and stays.
  EXPECT_EQ(db->Count("EFD_MEDIA_MOVEL_PONDERADA"), 4);
  // Run again: the month's rows are rewritten, not added.
  Servidor().BuscaMediaImpostos(1, 2, 0, DateTimeFromQDate(QDate(2026, 12, 1)), DateTimeFromQDate(QDate(2026, 12, 1)),
                                QString());
  EXPECT_EQ(db->Count("EFD_MEDIA_MOVEL_PONDERADA"), 4);
}

TEST_F(MediaImpostosTest, StatesWithoutTheAverageAndItemsWithoutOpeningStock) {
  Nota(1, "E01", 5, 5, 17.5);
  apl->SetUFRevenda("PR");
  db->Exec(
      "insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, VL_UNIT_ICMS_ST_ESTOQUE) "
      "values (1, 2, 10, '2026-12-02', 9)");
  Servidor().BuscaMediaImpostos(1, 2, 10, DateTimeFromQDate(QDate(2026, 12, 1)), DateTimeFromQDate(QDate(2026, 12, 1)),
                                QString());
  EXPECT_EQ(Dia(2), "0.00/9.00/0.00/0.00");  // nothing deleted or written
  EXPECT_EQ(Dia(5), "none/none/none/none");
  // Without opening stock the item starts from zero, even with November's averages stored.
  apl->SetUFRevenda("SC");
  db->Exec("delete from PEC_ESTOQUEINICIAL");
  Servidor().BuscaMediaImpostos(1, 2, 10, DateTimeFromQDate(QDate(2026, 12, 1)), DateTimeFromQDate(QDate(2026, 12, 1)),
                                QString());
  EXPECT_EQ(Dia(2), "none/none/none/none");
  EXPECT_EQ(Dia(5), "0.00/3.50/0.00/0.00");
}
