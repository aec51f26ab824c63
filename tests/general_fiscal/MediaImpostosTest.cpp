// The weighted moving average of the taxes in stock: one row per item and day of the month, the
// purchase averages with the balance, exits, returns and adjustments keep them, a purchase
// returned in full on its own date is left out, states without the average are left alone; the
// check logs read back, and the opening valued from the purchases that cover the opening stock.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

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
  // One invoice of one line of item 10, on a day of December.
  void Nota(int numero, const char* tipo, int dia, double qtd, double icmsST = 0, double baseST = 0,
            double icms = 0, double fcp = 0, int operacao = 0, int original = 0) {
    NotaEm(numero, tipo, QDate(2026, 12, dia), qtd, icmsST, baseST, icms, fcp, operacao, original);
  }
  void NotaEm(int numero, const char* tipo, const QDate& data, double qtd, double icmsST = 0, double baseST = 0,
              double icms = 0, double fcp = 0, int operacao = 0, int original = 0) {
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, STATUS, DTA_ENTRADA_SAIDA, FATOPERACAO, FATOPERACAO_ORIGINAL) values (1, 2, ?, '1', ?, 0, 'F', ?, "
        "?, ?)",
        {numero, QString::fromLatin1(tipo), data, operacao == 0 ? QVariant(numero) : QVariant(operacao),
         original == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(original)});
    db->Exec(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM_TRANSACAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_ICMS_RETIDO, VAL_BASE_ICM_RETIDO, VAL_ICMS, "
        "VAL_FCP_ST) values (1, 2, ?, '1', ?, 0, 1, 1, 10, ?, ?, ?, ?, ?)",
        {numero, QString::fromLatin1(tipo), qtd, icmsST, baseST, icms, fcp});
  }
  // The lines of a check log of company 1, dealership 2 (the name's start given); empty when
  // there is no such file.
  static QStringList Log(const QString& prefixo, const char* nome) {
    QFile f(prefixo + QLatin1String(nome) + QStringLiteral("12.csv"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList linhas = QString::fromLatin1(f.readAll()).split(u'\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    return linhas;
  }
  static inline const QString kCabecalhoPorNota = QStringLiteral(
      "Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Nota;Entrada/Saída;Quantidade Saldo;Méd.ICMS;"
      "Méd.ICMS ST;Méd.Base ICMS ST;Méd.FCP;ICMS NF;ICMS ST NF;Base ICMS ST NF;FCP NF;NFs");
  static inline const QString kCabecalhoMedia = QStringLiteral(
      "Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Saldo;Vlr. Unit. ICMS OP;Vlr. Unit. ICMS ST;"
      "Vlr. Base Unit ICMS ST;Vlr. Unit FCP;NFs");
  static inline const QString kCabecalhoSaldoInic = QStringLiteral(
      "Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Nota;Entrada/Saída;Quantidade Saldo;ICMS;ICMS ST;"
      "Base ICMS ST;FCP;NFs");
  void Roda(const QString& pastaLog) {
    Servidor().BuscaMediaImpostos(1, 2, 10, DateTimeFromQDate(QDate(2026, 12, 17)),
                                  DateTimeFromQDate(QDate(2026, 12, 17)), pastaLog);
  }
  // The stored row of a day as "quantity-free values": ICMS/ICMS-ST/base/FCP.
  QString Dia(int dia) { return DiaEm(QDate(2026, 12, dia)); }
  QString DiaEm(const QDate& data) {
    QStringList t;
    for (const char* c : {"VL_UNIT_ICMS_OP_ESTOQUE", "VL_UNIT_ICMS_ST_ESTOQUE", "VL_BASE_ICMS_ST_ESTOQUE",
                          "VL_UNIT_FCP_ICMS_ST_ESTOQUE"}) {
      const QVariant v = db->Scalar(QStringLiteral("select %1 from EFD_MEDIA_MOVEL_PONDERADA where DTA_OPERACAO = ?")
                                        .arg(QLatin1String(c)),
                                    {data});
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

TEST_F(MediaImpostosTest, CheckLogsOfARun) {
  Nota(1, "E01", 5, 5, 17.5, 100, 50, 5);
  Nota(2, "S01", 6, 3);
  QTemporaryDir logs;
  ASSERT_TRUE(logs.isValid());
  // The folder without its separator: the files go into it.
  Roda(logs.path());
  const QString p = logs.path() + u'/';
  // The opening balance of the item, then the stored days: 10 at 2.00 and 5 bought at 3.50 ICMS-ST
  // give 2.50; own ICMS 5 × 10 / 15 = 3.33, base 5 × 20 / 15 = 6.67, FCP-ST 5 × 1 / 15 = 0.33.
  EXPECT_EQ(Log(p, "Log_MediaMovelPonderada"),
            (QStringList{kCabecalhoMedia, "1;2;01/12/2026;P10;10 SALDO INICIAL = ;10,00",
                         "1;2;05/12/2026;P10;10;15,00;3,33;2,50;6,67;0,33;' 1(E01 +5,00 Sld:15,00)'",
                         "1;2;06/12/2026;P10;10;12,00;3,33;2,50;6,67;0,33;' 2(S01 -3,00 Sld:12,00)'"}));
  // Per invoice: the invoice's own unit values only for the entry.
  EXPECT_EQ(Log(p, "Log_MediaMovelPonderada_PorNota"),
            (QStringList{kCabecalhoPorNota,
                         "1;2;05/12/2026;P10;10;5,00;E;15,00;3,33;2,50;6,67;0,33;10,00;3,50;20,00;1,00;"
                         "' 1(E01 +5,00 Sld:15,00)'",
                         "1;2;06/12/2026;P10;10;3,00;S;12,00;3,33;2,50;6,67;0,33;;;;;' 2(S01 -3,00 Sld:12,00)'"}));
  // No purchase-based opening: its log has its header alone.
  EXPECT_EQ(Log(p, "Log_MediaMovelPonderada_SaldoInic"), QStringList{kCabecalhoSaldoInic});
  EXPECT_EQ(QDir(logs.path()).entryList(QDir::Files).size(), 3);

  // A run that fails (a stored row the database refuses) has replaced the former logs with its
  // own, up to the failure: every movement walked, the stored days before the refused one.
  const QStringList antes = Log(p, "Log_MediaMovelPonderada_PorNota");
  db->Exec("alter table EFD_MEDIA_MOVEL_PONDERADA add constraint CK_EFD_MEDIA_TESTE check (VL_UNIT_ICMS_ST_ESTOQUE < "
           "100)");
  Nota(3, "E01", 9, 1, 5000);
  EXPECT_THROW(Roda(logs.path()), std::exception);
  const QStringList porNota = Log(p, "Log_MediaMovelPonderada_PorNota");
  ASSERT_EQ(porNota.size(), 4);
  EXPECT_EQ(porNota.mid(0, 3), antes);
  EXPECT_TRUE(porNota[3].startsWith("1;2;09/12/2026;P10;10;1,00;E;13,00;")) << porNota[3].toStdString();
  EXPECT_TRUE(porNota[3].endsWith(";' 3(E01 +1,00 Sld:13,00)'")) << porNota[3].toStdString();
  EXPECT_EQ(Log(p, "Log_MediaMovelPonderada"),
            (QStringList{kCabecalhoMedia, "1;2;01/12/2026;P10;10 SALDO INICIAL = ;10,00",
                         "1;2;05/12/2026;P10;10;15,00;3,33;2,50;6,67;0,33;' 1(E01 +5,00 Sld:15,00)'",
                         "1;2;06/12/2026;P10;10;12,00;3,33;2,50;6,67;0,33;' 2(S01 -3,00 Sld:12,00)'"}));
  EXPECT_EQ(Log(p, "Log_MediaMovelPonderada_SaldoInic"), QStringList{kCabecalhoSaldoInic});
  EXPECT_EQ(QDir(logs.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

  // A folder that cannot take the logs stops the run before anything is deleted.
  db->Exec("alter table EFD_MEDIA_MOVEL_PONDERADA drop constraint CK_EFD_MEDIA_TESTE");
  const int linhas = db->Count("EFD_MEDIA_MOVEL_PONDERADA");
  EXPECT_THROW(Roda(logs.path() + QStringLiteral("/nao/existe/")), EInOutError);
  EXPECT_EQ(db->Count("EFD_MEDIA_MOVEL_PONDERADA"), linhas);
}

TEST_F(MediaImpostosTest, OpeningFromThePurchasesThatCoverTheStock) {
  // Before December: purchases of 6 (10 November: ICMS-ST 1.00, base 5.00, own ICMS 1.00, FCP-ST
  // 0.20 a unit), 8 (20 November: 3.00, 10.00, 2.00, 0) and 4 of October that the 10 units of the
  // opening stock no longer reach; an adjustment and an exit of November are not purchases.
  NotaEm(10, "E01", QDate(2026, 10, 5), 4, 36, 36, 36, 36);
  NotaEm(12, "E01", QDate(2026, 11, 10), 6, 6, 30, 6, 1.2);
  NotaEm(11, "E01", QDate(2026, 11, 20), 8, 24, 80, 16, 0);
  NotaEm(13, "A01", QDate(2026, 11, 25), 3, 90, 90, 90, 90);
  NotaEm(14, "S01", QDate(2026, 11, 26), 1);
  Nota(1, "E01", 5, 5, 17.5, 100, 50, 5);
  // Item 20 has no movement in December: its row of 30 November stays.
  db->Exec(
      "insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, VL_UNIT_ICMS_ST_ESTOQUE) "
      "values (1, 2, 20, '2026-11-30', 7)");
  // Without a folder after the comment: the opening, and no logs.
  Servidor().BuscaMediaImpostos(1, 2, 0, DateTimeFromQDate(QDate(2026, 12, 17)), DateTimeFromQDate(QDate(2026, 12, 17)),
                                QStringLiteral("/* Abertura por compras */"));
  EXPECT_EQ(db->Scalar("select VL_UNIT_ICMS_ST_ESTOQUE from EFD_MEDIA_MOVEL_PONDERADA where ITEM_ESTOQUE = 20")
                .toDouble(),
            7);
  db->Exec("delete from EFD_MEDIA_MOVEL_PONDERADA where ITEM_ESTOQUE = 20");
  // 8 of the newest purchase, then 2 of the one before: ICMS-ST (8 × 3 + 2 × 1) / 10 = 2.60, base
  // (8 × 10 + 2 × 5) / 10 = 9.00, own ICMS (8 × 2 + 2 × 1) / 10 = 1.80, FCP-ST 2 × 0.2 / 10 = 0.04.
  // The row of 30 November stored before for the item is replaced by the opening row.
  EXPECT_EQ(DiaEm(QDate(2026, 11, 30)), "1.80/2.60/9.00/0.04");
  EXPECT_EQ(db->Scalar("select HISTORICO from EFD_MEDIA_MOVEL_PONDERADA where DTA_OPERACAO = '2026-11-30'").toString(),
            QStringLiteral("Abertura por compras (10,00 NF:11=8,00 NF:12=2,00)"));
  // Then 5 bought at 3.50: (10 × 2.6 + 5 × 3.5) / 15 = 2.90, (90 + 100) / 15 = 12.67,
  // (18 + 50) / 15 = 4.53, (0.4 + 5) / 15 = 0.36.
  EXPECT_EQ(Dia(5), "4.53/2.90/12.67/0.36");
  EXPECT_EQ(db->Count("EFD_MEDIA_MOVEL_PONDERADA"), 2);

  // With a prefix after the comment: the same rows, and the logs under that prefix.
  QTemporaryDir logs;
  ASSERT_TRUE(logs.isValid());
  const QString p = logs.path() + QStringLiteral("/compras_");
  Roda(QStringLiteral("/* Abertura por compras */ ") + p + QStringLiteral("  "));
  EXPECT_EQ(DiaEm(QDate(2026, 11, 30)), "1.80/2.60/9.00/0.04");
  EXPECT_EQ(Dia(5), "4.53/2.90/12.67/0.36");
  EXPECT_EQ(db->Count("EFD_MEDIA_MOVEL_PONDERADA"), 2);
  EXPECT_EQ(Log(p, "Log_MediaMovelPonderada_SaldoInic"),
            (QStringList{kCabecalhoSaldoInic, "1;2;20/11/2026;P10;10;8,00;E;8,00;2,00;3,00;10,00;0,00;'NF:11=8,00'",
                         "1;2;10/11/2026;P10;10;6,00;E;2,00;1,00;1,00;5,00;0,20;'NF:12=2,00'"}));
  EXPECT_EQ(Log(p, "Log_MediaMovelPonderada_PorNota"),
            (QStringList{kCabecalhoPorNota,
                         "1;2;30/11/2026;P10;10;10,00;I;10,00;1,80;2,60;9,00;0,04;;;;;"
                         "'Abertura por compras (10,00 NF:11=8,00 NF:12=2,00)'",
                         "1;2;05/12/2026;P10;10;5,00;E;15,00;4,53;2,90;12,67;0,36;10,00;3,50;20,00;1,00;"
                         "' 1(E01 +5,00 Sld:15,00)'"}));
  EXPECT_EQ(Log(p, "Log_MediaMovelPonderada"),
            (QStringList{kCabecalhoMedia, "1;2;01/12/2026;P10;10 SALDO INICIAL = ;10,00",
                         "1;2;30/11/2026;P10;10;10,00;1,80;2,60;9,00;0,04;"
                         "'Abertura por compras (10,00 NF:11=8,00 NF:12=2,00)'",
                         "1;2;05/12/2026;P10;10;15,00;4,53;2,90;12,67;0,36;' 1(E01 +5,00 Sld:15,00)'"}));
  EXPECT_EQ(QDir(logs.path()).entryList(QDir::Files).size(), 3);
}
