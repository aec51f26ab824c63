// Wholesale volumes: the lines of a delivery box for the conference station, and the release of
// the conferred lines (litigation, conference quantity, committed quantity) through the parts
// client and server modules.
#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

#include "parts/FuncoesAtacado.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "tests/parts/PecaTeste.h"

namespace {

class AtacadoTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(DateTimeFromQDate(QDate(2026, 12, 17)));
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('E01', 'E')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('S01', 'S')");
    for (const auto& [item, pub, desc, emb] : {std::tuple{10, "A-100", "FILTRO DE OLEO", 12.0},
                                               std::tuple{11, "A-100S", "FILTRO SUBSTITUTO", 1.0},
                                               std::tuple{20, "B-200", "PASTILHA DE FREIO", 4.0},
                                               std::tuple{30, "C-300", "CORREIA", 1.0}})
      db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, "
               "QTD_EMBALAGEM) values (1, ?, ?, ?, ?)",
               {item, QString::fromLatin1(pub), QString::fromLatin1(desc), emb});
  }

  // An invoice line of note nota/"1"/transacao, counter 0, in conference unless told.
  void Linha(int nota, const char* transacao, int ordem, int item, double quantidade, const char* caixa,
             const char* pedido = nullptr, int revenda = 2, QVariant conferida = QVariant(),
             const char* conferencia = "S") {
    db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, CONFERENCIA, "
             "CAIXA_ENTREGA, PEDIDO, QTD_CONFERIDA) values (1, ?, ?, '1', ?, 0, ?, ?, ?, ?, ?, ?, ?, ?)",
             {revenda, nota, QString::fromLatin1(transacao), ordem, ordem, item, quantidade,
              QString::fromLatin1(conferencia), caixa ? QVariant(QString::fromLatin1(caixa)) : QVariant(),
              pedido ? QVariant(QString::fromLatin1(pedido)) : QVariant(), conferida});
  }
  void Revenda(int item, double litigio, double conferencia, double comprometida = 0) {
    db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_LITIGIO, QTD_CONFERENCIA, "
             "QTD_COMPROMETIDA) values (1, 2, ?, ?, ?, ?)",
             {item, litigio, conferencia, comprometida});
  }
  double Rev(int item, const char* coluna) {
    return db
        ->Scalar(QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 2 and ITEM_ESTOQUE = ?")
                     .arg(QLatin1String(coluna)),
                 {item})
        .toDouble();
  }
  // QTD_CONFERIDA, CONFERENCIA and DTA_CONFERENCIA of an invoice line.
  QString Nota(int nota, int ordem) {
    QSqlQuery q(con->SQLConnection->Database());
    q.prepare(QStringLiteral("select QTD_CONFERIDA, CONFERENCIA, DTA_CONFERENCIA from FAT_MOVIMENTO_ITEM where "
                             "EMPRESA = 1 and REVENDA = 2 and NUMERO_NOTA_FISCAL = ? and ORDEM = ?"));
    q.addBindValue(nota);
    q.addBindValue(ordem);
    EXPECT_TRUE(q.exec());
    if (!q.next()) return QStringLiteral("<none>");
    return QStringLiteral("%1|%2|%3")
        .arg(q.value(0).isNull() ? QStringLiteral("null") : QString::number(q.value(0).toDouble()),
             q.value(1).toString(),
             q.value(2).isNull() ? QStringLiteral("null") : q.value(2).toDate().toString(Qt::ISODate));
  }
  static TItemConferencia Item(int nota, int ordem, int item, int sub, double aConferir, double quantidade,
                               double contada, const char* conferido = "N", bool semQuantidade = false,
                               const char* pedido = "null") {
    TItemConferencia i;
    i.NumeroNotaFiscal = nota;
    i.SerieNotaFiscal = QStringLiteral("1");
    i.TipoTransacao = QStringLiteral("E01");
    i.Contador = 0;
    i.Ordem = ordem;
    i.ItemEstoque = item;
    i.ItemEstoqueSub = sub;
    i.QtdConferencia = aConferir;
    i.Quantidade = quantidade;
    i.QtdConferida = contada;
    i.Conferido = QString::fromLatin1(conferido);
    i.Conferencia = QStringLiteral("S");
    i.SemQuantidade = semQuantidade;
    i.Pedido = QString::fromLatin1(pedido);
    return i;
  }
  // Every row the release may touch.
  QStringList Estado() {
    return Linhas(QStringLiteral("FAT_MOVIMENTO_ITEM"), QStringLiteral("NUMERO_NOTA_FISCAL, ORDEM")) +
           Linhas(QStringLiteral("PEC_ITEM_REVENDA"), QStringLiteral("ITEM_ESTOQUE"));
  }
};

}  // namespace

TEST_F(AtacadoTeste, TheLinesOfABoxForTheConferenceStation) {
  // Box CX1: two entry lines of note 500 and one of note 400 (item B-200 listed after A-100),
  // besides an exit line, a line of another box and one of another dealership.
  Linha(500, "E01", 1, 20, 4, "CX1", "PED9");
  Linha(500, "E01", 2, 10, 10, "CX1", nullptr, 2, 10.0);
  Linha(400, "E01", 1, 20, 2.5, "CX1", "");
  Linha(600, "S01", 1, 10, 1, "CX1");
  Linha(700, "E01", 1, 30, 1, "CX2");
  Linha(800, "E01", 1, 30, 1, "CX1", nullptr, 3);
  // The fields' own texts: numbers with the session's decimal comma.
  TAtacadoUtils atacado;
  EXPECT_EQ(atacado.BuscaDadosVolume(con->SQLConnection, QStringLiteral("1.2|CX1")).toStdString(),
            std::string("500????FILTRO DE OLEO????A-100????10????12????2????10????10????S????1????E01????0????"
                           "null????S@@@@"
                           "400????PASTILHA DE FREIO????B-200????2,5????4????1????20????0????S????1????E01????0????"
                           "null????N@@@@"
                           "500????PASTILHA DE FREIO????B-200????4????4????1????20????0????S????1????E01????0????"
                           "PED9????N@@@@"));
  EXPECT_TRUE(atacado.DataSetsCriados);
  // No box number, a box without lines.
  EXPECT_EQ(atacado.BuscaDadosVolume(con->SQLConnection, QStringLiteral("1.2|")), QString());
  EXPECT_EQ(atacado.BuscaDadosVolume(con->SQLConnection, QStringLiteral("1.2")), QString());
  EXPECT_EQ(atacado.BuscaDadosVolume(con->SQLConnection, QStringLiteral("1.2|CX9")), QString());
  // Company 1, dealership 2, box 77; the box is not used.
  EXPECT_EQ(atacado.RecebeVolume(con->SQLConnection, QStringLiteral("1.2|77")), QStringLiteral("12"));
  EXPECT_EQ(atacado.RecebeVolume(con->SQLConnection, QStringLiteral("15.203|")), QStringLiteral("15203"));
  // A company or dealership that is not a number.
  for (const char* conteudo : {"X.2|CX1", "1.|CX1", "1|CX1"})
    EXPECT_THROW(atacado.BuscaDadosVolume(con->SQLConnection, QString::fromLatin1(conteudo)), EConvertError)
        << conteudo;
}

TEST_F(AtacadoTeste, ReleasingTheLinesOfABox) {
  // Line 1: 10 to confer, 7 counted (item 10, its conference quantity lowered on substitute 11).
  // Line 2: 4 of 4 counted (item 20, conference 10.05). Line 3: nothing found of 3 (item 30).
  Linha(500, "E01", 1, 10, 10, "CX1");
  Linha(500, "E01", 2, 20, 4, "CX1");
  Linha(500, "E01", 3, 30, 3, "CX1");
  Revenda(10, 2, 0);
  Revenda(11, 0, 12);
  Revenda(20, 1, 14.05);
  Revenda(30, 0.5, 3);
  const TItensConferencia itens{Item(500, 1, 10, 11, 10, 10, 7), Item(500, 2, 20, 20, 4, 4, 4),
                                Item(500, 3, 30, 30, 3, 3, 0, "N", true)};
  peca->LiberaItensConferencia(1, 2, EscreveItensConferencia(itens), QStringLiteral("CX1"));
  EXPECT_FALSE(con->SQLConnection->InTransaction());
  // Litigation: 2 + (10 - 7) = 5; the full count adds nothing; the missing line 0.5 + 3 = 3.5.
  EXPECT_DOUBLE_EQ(Rev(10, "QTD_LITIGIO"), 5);
  EXPECT_DOUBLE_EQ(Rev(20, "QTD_LITIGIO"), 1);
  EXPECT_DOUBLE_EQ(Rev(30, "QTD_LITIGIO"), 3.5);
  // Conference: the substitute 12 - 10 = 2; 14.05 - 4 = 10.05; the missing line not released.
  EXPECT_DOUBLE_EQ(Rev(11, "QTD_CONFERENCIA"), 2);
  EXPECT_DOUBLE_EQ(Rev(10, "QTD_CONFERENCIA"), 0);
  EXPECT_DOUBLE_EQ(Rev(20, "QTD_CONFERENCIA"), 10.05);
  EXPECT_DOUBLE_EQ(Rev(30, "QTD_CONFERENCIA"), 3);
  // The counted short line adds its count (0 + 7), the full one takes it (4).
  EXPECT_EQ(Nota(500, 1), QStringLiteral("7|N|2026-12-17"));
  EXPECT_EQ(Nota(500, 2), QStringLiteral("4|N|2026-12-17"));
  EXPECT_EQ(Nota(500, 3), QStringLiteral("null|S|null"));

  // A second delivery of item 20: 10.05 lowered by 10 becomes 0 (0.05 is within 0.1); an earlier
  // partial count 2.5 of a line of 10 grows by 7.5.
  Linha(501, "E01", 1, 20, 10, "CX2", nullptr, 2, 2.5);
  peca->LiberaItensConferencia(1, 2, EscreveItensConferencia({Item(501, 1, 20, 20, 7.5, 10, 7.5, "S")}), QString());
  EXPECT_DOUBLE_EQ(Rev(20, "QTD_CONFERENCIA"), 0);
  EXPECT_DOUBLE_EQ(Rev(20, "QTD_LITIGIO"), 1);  // already conferred in part: no litigation
  EXPECT_EQ(Nota(501, 1), QStringLiteral("10|N|2026-12-17"));
}

TEST_F(AtacadoTeste, TheBoxFilterAndAReleaseSentTwice) {
  Linha(500, "E01", 1, 10, 10, "CX1");
  Linha(500, "E01", 2, 20, 4, "CX2");
  Revenda(10, 0, 20);
  Revenda(20, 0, 20);
  const QString conteudo =
      EscreveItensConferencia({Item(500, 1, 10, 10, 10, 10, 8), Item(500, 2, 20, 20, 4, 4, 3)});
  // Box CX1: the line of box CX2 is neither released nor booked.
  peca->LiberaItensConferencia(1, 2, conteudo, QStringLiteral("CX1"));
  EXPECT_EQ(Nota(500, 1), QStringLiteral("8|N|2026-12-17"));
  EXPECT_EQ(Nota(500, 2), QStringLiteral("null|S|null"));
  EXPECT_DOUBLE_EQ(Rev(10, "QTD_LITIGIO"), 2);
  EXPECT_DOUBLE_EQ(Rev(10, "QTD_CONFERENCIA"), 10);
  EXPECT_DOUBLE_EQ(Rev(20, "QTD_LITIGIO"), 0);
  EXPECT_DOUBLE_EQ(Rev(20, "QTD_CONFERENCIA"), 20);
  // The same content again, without a box: the released line stays as it was, the other goes.
  peca->LiberaItensConferencia(1, 2, conteudo, QString());
  EXPECT_EQ(Nota(500, 1), QStringLiteral("8|N|2026-12-17"));
  EXPECT_DOUBLE_EQ(Rev(10, "QTD_LITIGIO"), 2);
  EXPECT_DOUBLE_EQ(Rev(10, "QTD_CONFERENCIA"), 10);
  EXPECT_EQ(Nota(500, 2), QStringLiteral("3|N|2026-12-17"));
  EXPECT_DOUBLE_EQ(Rev(20, "QTD_LITIGIO"), 1);
  EXPECT_DOUBLE_EQ(Rev(20, "QTD_CONFERENCIA"), 16);
  // And once more: nothing changes.
  const QStringList antes = Estado();
  peca->LiberaItensConferencia(1, 2, conteudo, QString());
  EXPECT_EQ(Estado(), antes);
}

TEST_F(AtacadoTeste, EmptyAndBadContentChangeNothing) {
  Linha(500, "E01", 1, 10, 10, "CX1");
  Revenda(10, 2, 12);
  const QStringList antes = Estado();
  TAtacadoUtils atacado;
  EXPECT_EQ(atacado.LiberaItensConferencia(con->SQLConnection, 1, 2, QString(), QString()),
            QStringLiteral("Processo realizado com sucesso!"));
  EXPECT_EQ(atacado.LiberaItensConferencia(con->SQLConnection, 1, 2, QStringLiteral("[]"), QString()),
            QStringLiteral("Processo realizado com sucesso!"));
  EXPECT_EQ(Estado(), antes);
  // The first line is good each time: nothing of it may be written either.
  const QString boa = QString::fromUtf8(QJsonDocument(Item(500, 1, 10, 10, 10, 10, 7).ToJson()).toJson());
  const struct {
    QString Conteudo;
    const char* Motivo;
  } casos[] = {
      {QStringLiteral("[") + boa + QStringLiteral(", {\"Ordem\": 1"), "JSON inválido"},
      {QStringLiteral("{\"Ordem\": 1}"), "não é uma lista"},
      {QStringLiteral("[") + boa + QStringLiteral(", 5]"), "elemento 2"},
      {QStringLiteral("[") + boa + QStringLiteral(", {\"Ordem\": \"1\"}]"), "\"Ordem\""},
      {QStringLiteral("[") + boa + QStringLiteral(", {\"Ordem\": 1.5}]"), "\"Ordem\""},
      {QStringLiteral("[") + boa + QStringLiteral(", {\"QtdConferida\": \"7\"}]"), "\"QtdConferida\""},
      {QStringLiteral("[") + boa + QStringLiteral(", {\"Conferencia\": true}]"), "\"Conferencia\""},
      {QStringLiteral("[") + boa + QStringLiteral(", {\"SemQuantidade\": \"S\"}]"), "\"SemQuantidade\""},
      {QStringLiteral("texto"), "JSON inválido"},
  };
  for (const auto& k : casos) {
    try {
      peca->LiberaItensConferencia(1, 2, k.Conteudo, QString());
      ADD_FAILURE() << "accepted: " << k.Conteudo.toStdString();
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(QLatin1String("Marshalling error: "))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(k.Motivo))) << e.Message().toStdString();
    }
    EXPECT_FALSE(con->SQLConnection->InTransaction());
    EXPECT_EQ(Estado(), antes) << k.Conteudo.toStdString();
  }
}

TEST_F(AtacadoTeste, AFailedReleaseRollsBackAndTheCallersTransactionIsKept) {
  Linha(500, "E01", 1, 10, 10, "CX1");
  Linha(500, "E01", 2, 20, 4, "CX1");
  Revenda(10, 2, 12);
  Revenda(20, 0, 4);
  const QStringList antes = Estado();
  // The second line's count does not fit the column: the first line's litigation and release go
  // back with it.
  const QString falha =
      EscreveItensConferencia({Item(500, 1, 10, 10, 10, 10, 7), Item(500, 2, 20, 20, 4, 4, 1e16)});
  EXPECT_THROW(peca->LiberaItensConferencia(1, 2, falha, QString()), std::exception);
  EXPECT_FALSE(con->SQLConnection->InTransaction());
  EXPECT_EQ(Estado(), antes);
  // In the caller's transaction: it stays open, and the caller's rollback takes the release back.
  const QString boa = EscreveItensConferencia({Item(500, 1, 10, 10, 10, 10, 7)});
  con->SQLConnection->StartTransaction();
  Servidor().LiberaItensConferencia(1, 2, boa, QString());
  ASSERT_TRUE(con->SQLConnection->InTransaction());
  con->SQLConnection->Rollback();
  EXPECT_EQ(Estado(), antes);
  con->SQLConnection->StartTransaction();
  Servidor().LiberaItensConferencia(1, 2, boa, QString());
  con->SQLConnection->Commit();
  EXPECT_DOUBLE_EQ(Rev(10, "QTD_LITIGIO"), 5);
  EXPECT_DOUBLE_EQ(Rev(10, "QTD_CONFERENCIA"), 2);
}

TEST_F(AtacadoTeste, TheReleaseCommitsToTheCustomersWaitingForTheOrder) {
  // Order PED1 of item 10 with customers waiting 2 (state 0) and 3 (state 5); a settled wait
  // (state 7) and one of another order do not count.
  db->Exec("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA) values (1, 2, 'PED1', 10, "
           "20)");
  db->Exec("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA) values (1, 2, 'PED2', 10, "
           "20)");
  for (const auto& [contato, qtd, status, pedido] : {std::tuple{801, 2.0, "0", "PED1"}, std::tuple{802, 3.0, "5", "PED1"},
                                                     std::tuple{803, 4.0, "7", "PED1"}, std::tuple{804, 9.0, "0", "PED2"}})
    db->Exec("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, QUANTIDADE, PEDIDO, "
             "STATUS_PROVIDENCIA) values (1, 2, ?, 10, 1, ?, ?, ?)",
             {contato, qtd, QString::fromLatin1(pedido), QString::fromLatin1(status)});
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, COMPROMETE_ITEM_PENDENTE) values (1, 2, 'N')");
  const struct {
    const char* Parametro;
    const char* Pedido;
    double Contada;
    double Comprometida;  // starting from 1
  } casos[] = {
      {"N", "PED1", 6, 1},   // the dealership does not commit
      {"S", "null", 6, 1},   // a line without an order
      {"S", "PED3", 6, 1},   // nobody waits for that order
      {"S", "PED1", 6, 5},   // 1 + 6 is more than the 5 waited for
      {"S", "PED1", 2, 3},   // 1 + 2
  };
  int nota = 900;
  for (const auto& k : casos) {
    ++nota;
    db->Exec("delete from PEC_ITEM_REVENDA");
    Revenda(10, 0, 20, 1);
    db->Exec("update PEC_PARAMETRO set COMPROMETE_ITEM_PENDENTE = ?", {QString::fromLatin1(k.Parametro)});
    Linha(nota, "E01", 1, 10, k.Contada, "CX1", k.Pedido);
    peca->LiberaItensConferencia(
        1, 2, EscreveItensConferencia({Item(nota, 1, 10, 10, k.Contada, k.Contada, k.Contada, "N", false, k.Pedido)}),
        QStringLiteral("CX1"));
    EXPECT_DOUBLE_EQ(Rev(10, "QTD_COMPROMETIDA"), k.Comprometida) << k.Parametro << " " << k.Pedido << " " << k.Contada;
    EXPECT_DOUBLE_EQ(Rev(10, "QTD_CONFERENCIA"), 20 - k.Contada);
    EXPECT_EQ(Nota(nota, 1), QStringLiteral("%1|N|2026-12-17").arg(k.Contada));
  }
}

TEST_F(AtacadoTeste, ConferenceLinesAsJson) {
  TItemConferencia i = Item(500, 3, 10, 11, 10, 12, 7.5, "N", true, "PED1");
  const TItensConferencia lidos = LeItensConferencia(EscreveItensConferencia({i, Item(501, 1, 20, 20, 1, 1, 1)}));
  ASSERT_EQ(lidos.size(), 2);
  EXPECT_EQ(lidos.at(0).ToJson(), i.ToJson());
  EXPECT_EQ(i.ToJson().keys().size(), 14);
  // Members left out keep their defaults.
  const TItensConferencia parcial = LeItensConferencia(QStringLiteral("[{\"Ordem\": 4, \"Pedido\": null}]"));
  ASSERT_EQ(parcial.size(), 1);
  EXPECT_EQ(parcial.at(0).Ordem, 4);
  EXPECT_EQ(parcial.at(0).Pedido, QString());
  EXPECT_FALSE(parcial.at(0).SemQuantidade);
  TAtacadoUtils atacado;
  atacado.BancoDados = QStringLiteral("INTERBASE");
  atacado.DataProcessamento = DateTimeFromQDate(QDate(2026, 12, 17));
  const QJsonObject o = atacado.ToJson();
  EXPECT_EQ(o.value(QStringLiteral("BancoDados")).toString(), QStringLiteral("INTERBASE"));
  EXPECT_FALSE(o.value(QStringLiteral("DataSetsCriados")).toBool());
  EXPECT_EQ(o.value(QStringLiteral("DataProcessamento")).toString(), DateTimeToStr(atacado.DataProcessamento));
}
