// The parts month close on a Firebird fixture: the close of 30/11 into December (opening stock,
// demand history, counters, processing date), the stock conference rebuilt by hand, the
// warehouse and future-stock quantities, the conversion month, the second close of a month, two
// dealerships with the first cancelled, the progress percentages, a cancel at every kind of
// message and a failing statement (each compared table by table with the state before), and the
// quoted list helper.
#include "core/dmConexao.h"
#include "parts/dmPeca.h"
#include "tests/parts/EncerramentoTeste.h"

namespace encerramento_test {

TEST_F(EncerramentoTeste, ClosesNovemberIntoDecember) {
  db->Exec("update PEC_ITEM_REVENDA set QTD_CONTABIL = 0 where ITEM_ESTOQUE = 40");  // no replacement cost
  // The items are classified after the commit, with the new processing date.
  QDate dataClassificacao;
  bool emTransacao = true;
  cb.Responde = [&](const QString& t) {
    if (t.startsWith("lblInfo.Caption#$#Classificando Itens")) {
      dataClassificacao = DateTimeToQDate(apl->DataProcessamento());
      emTransacao = con->SQLConnection->InTransaction();
    }
    return true;
  };
  EXPECT_EQ(Encerra(), QStringLiteral("1.2 "));
  EXPECT_EQ(dataClassificacao, QDate(2026, 12, 31));
  EXPECT_FALSE(emTransacao);
  EXPECT_FALSE(con->SQLConnection->InTransaction());

  // The dealership's processing date and the session's move to the end of December.
  EXPECT_EQ(db->Scalar("select DTA_PROCESSAMENTO from GER_REVENDA where REVENDA = 2").toDateTime(),
            QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
  EXPECT_EQ(DateTimeToQDate(apl->DataProcessamento()), QDate(2026, 12, 31));
  EXPECT_EQ(db->Scalar("select DTA_PROCESSAMENTO from GER_REVENDA where REVENDA = 3").toDateTime(),
            QDateTime(QDate(2026, 11, 30), QTime(0, 0)))
      << "another dealership is not touched";
  EXPECT_EQ(Valor("select CONTADOR_ARQUIVO_VEGA from MBB_PARAMETRO where REVENDA = 2"), 1);
  EXPECT_EQ(db->Scalar("select EH_ENCERRAMES_CONVERSAO from GER_REVENDA where REVENDA = 2").toString(), "N");

  // December's opening stock: one row per item, the figures copied, the replacement cost.
  EXPECT_EQ(Valor("select count(*) from PEC_ESTOQUEINICIAL where ANO = 2026 and MES = 12"), 7);
  EXPECT_DOUBLE_EQ(Inicial("QTD_PEDIDA", 30), 3.0);
  EXPECT_DOUBLE_EQ(Inicial("PRECO_PUBLICO", 30), 19.9);
  EXPECT_DOUBLE_EQ(Inicial("PRECO_CUSTO", 10), 21.5);
  EXPECT_DOUBLE_EQ(Inicial("PRECO_CUSTO", 20), 10.09);  // 999 / 99
  EXPECT_DOUBLE_EQ(Inicial("PRECO_CUSTO", 40), 9.9);    // no replacement cost: the item's cost
  EXPECT_EQ(Valor("select count(*) from PEC_ESTOQUEINICIAL where ANO = 2026 and MES = 11"), 5)
      << "November's opening stock stays";

  // November's demand history, and the counters reset.
  EXPECT_EQ(Valor("select count(*) from PEC_DEMANDA_HISTORICA where ANO = 2026 and MES = 11"), 7);
  QSqlQuery q(con->SQLConnection->Database());
  ASSERT_TRUE(
      q.exec("select DEMANDABALCAO, DEMANDAOFICINA, DEMANDATELEMARK, OCORRENCIAVENDAS, CLASS_ABC, CLASS_XYZ, "
             "TAXA_ESGOTAMENTO from PEC_DEMANDA_HISTORICA where EMPRESA = 1 and REVENDA = 2 and ITEM_ESTOQUE = "
             "30 and ANO = 2026 and MES = 11"));
  ASSERT_TRUE(q.next());
  QStringList demanda;
  for (int i = 0; i < 7; ++i) demanda << q.value(i).toString().trimmed();
  EXPECT_EQ(demanda, (QStringList{"31", "2", "3", "4", "B", "2", "0"}));
  EXPECT_EQ(Valor("select sum(DEMANDA_BALCAO + DEMANDA_OFICINA + DEMANDA_TELEMARK + OCORRENCIA_VENDAS + DEMANDA_MES) "
                  "from PEC_ITEM_REVENDA where REVENDA = 2"),
            0);

  // The messages, in order of the steps.
  const QStringList info = cb.DoTipo("lblInfo.Caption");
  EXPECT_EQ(
      info,
      (QStringList{"Encerrando Período.Aguarde... Emp/Rev: 1.2", "1a. parte do encerramento Executado! Emp/Rev: 1.2 ",
                   "Fazendo conferências. Aguarde... Emp/Rev: 1.2 ", "Encerramento Executado! Emp/Rev: 1.2 ",
                   "Encerramento Executado!  ", "Classificando Itens. Aguarde...Emp/Rev: 1.2",
                   "Classificação Executada!"}))
      << info.join(u'\n').toStdString();
  EXPECT_TRUE(cb.DoTipo("mtError").isEmpty()) << cb.Mensagens.join('\n').toStdString();
}

// Opening stock plus the month's movements, by hand (see the fixture's invoices).
TEST_F(EncerramentoTeste, StockConferenceRebuildsBalances) {
  ASSERT_EQ(Encerra(), QStringLiteral("1.2 "));
  struct TEsperado {
    int Item;
    double Qtd, Valor, Boutique, Orcada, Alocada, Negociacao, NegBoutique;
  };
  const TEsperado esperados[] = {
      {10, 5, 100, 0, 0, 0, 0, 0},    // no movement: the opening stock
      {20, 0, 0, 0, 0, 0, 0, 0},      // -2 worth 50 and no movement: both cleared
      {30, 10, 210, 0, 0, 0, 0, 0},   // 10/200 +4/80 -3/60 -1/20 +1/20 (return) -1/10 (480 w/o stock)
      {40, 3, 0.03, 0, 0, 0, 0, 0},   // 3 worth nothing: a hundredth a unit
      {50, 2, 30, 3, 2, 3, 1, 0.75},  // no opening row; workshop, counter and boutique figures
      {60, 0, 0, 0, 0, 0, 0, 0},      // a sale of 1 from nothing: not below zero
      {70, 6, 60, 1, 0, 0, 0, 0},     // 10/100 less the future delivery of 4/40
  };
  for (const TEsperado& e : esperados) {
    SCOPED_TRACE(e.Item);
    for (auto [tabela, le] : {std::pair{"PEC_ITEM_REVENDA", 0}, std::pair{"PEC_ESTOQUEINICIAL", 1}}) {
      SCOPED_TRACE(tabela);
      auto v = [&, le = le](const char* coluna) { return le == 0 ? Rev(coluna, e.Item) : Inicial(coluna, e.Item); };
      EXPECT_DOUBLE_EQ(v("QTD_CONTABIL"), e.Qtd);
      EXPECT_DOUBLE_EQ(v("VAL_ESTOQUE"), e.Valor);
      EXPECT_DOUBLE_EQ(v("QTD_BOUTIQUE"), e.Boutique);
      EXPECT_DOUBLE_EQ(v("QTD_ORCADA"), e.Orcada);
      EXPECT_DOUBLE_EQ(v("QTD_ALOCADA"), e.Alocada);
      EXPECT_DOUBLE_EQ(v("QTD_NEGOCIACAO"), e.Negociacao);
      EXPECT_DOUBLE_EQ(v("QTD_NEGOCIACAO_BOUTIQUE"), e.NegBoutique);
    }
  }
}

TEST_F(EncerramentoTeste, WarehouseAndFutureQuantities) {
  ASSERT_EQ(Encerra(), QStringLiteral("1.2 "));
  // Warehouse: 4 + 2 received - 1 sold for customer 500; 501 without movement keeps the copy;
  // 502's 0.004 was cleared before the copy.
  EXPECT_EQ(Linhas("PEC_ITEM_ARMAZEM", "ANO, MES, CLIENTE_ARMAZEM"),
            (QStringList{"EMPRESA=1;REVENDA=2;ITEM_ESTOQUE=60;CLIENTE_ARMAZEM=500;ANO=2026;MES=11;QUANTIDADE=4",
                         "EMPRESA=1;REVENDA=2;ITEM_ESTOQUE=60;CLIENTE_ARMAZEM=501;ANO=2026;MES=11;QUANTIDADE=7",
                         "EMPRESA=1;REVENDA=2;ITEM_ESTOQUE=60;CLIENTE_ARMAZEM=502;ANO=2026;MES=11;QUANTIDADE=0",
                         "EMPRESA=1;REVENDA=2;ITEM_ESTOQUE=60;CLIENTE_ARMAZEM=500;ANO=2026;MES=12;QUANTIDADE=5",
                         "EMPRESA=1;REVENDA=2;ITEM_ESTOQUE=60;CLIENTE_ARMAZEM=501;ANO=2026;MES=12;QUANTIDADE=7",
                         "EMPRESA=1;REVENDA=2;ITEM_ESTOQUE=60;CLIENTE_ARMAZEM=502;ANO=2026;MES=12;QUANTIDADE=0"}));
  // Future delivery of item 70: 2 + 3 billed - 4 delivered; future sale 0.005 is written as 0.
  EXPECT_DOUBLE_EQ(Rev("QTD_ENTREGA_FUTURA", 70), 1);
  EXPECT_DOUBLE_EQ(Inicial("QTD_ENTREGA_FUTURA", 70), 1);
  EXPECT_DOUBLE_EQ(Rev("QTD_VENDA_FUTURA", 70), 0);
  EXPECT_DOUBLE_EQ(Inicial("QTD_VENDA_FUTURA", 70), 0);
  EXPECT_DOUBLE_EQ(Rev("QTD_ENTREGA_FUTURA", 10), 0);
}

TEST_F(EncerramentoTeste, ConversionMonthClearsHistoryAndSkipsTheConference) {
  db->Exec("update GER_REVENDA set EH_ENCERRAMES_CONVERSAO = 'S' where REVENDA = 2");
  db->Exec(
      "insert into PEC_DEMANDA_HISTORICA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, DEMANDABALCAO) values (1, 2, "
      "10, 2026, 11, 77)");
  db->Exec(
      "insert into PEC_DEMANDA_HISTORICA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, DEMANDABALCAO) values (1, 2, "
      "10, 2026, 10, 66)");
  EXPECT_EQ(Encerra(), QStringLiteral("1.2 "));
  EXPECT_EQ(Valor("select count(*) from PEC_DEMANDA_HISTORICA where ANO = 2026 and MES = 11"), 0);
  EXPECT_EQ(Valor("select DEMANDABALCAO from PEC_DEMANDA_HISTORICA where ANO = 2026 and MES = 10"), 66);
  // No conference: the balances are the ones the dealership had, copied into December.
  EXPECT_DOUBLE_EQ(Rev("QTD_CONTABIL", 30), 99);
  EXPECT_DOUBLE_EQ(Inicial("VAL_ESTOQUE", 30), 999);
  EXPECT_FALSE(cb.DoTipo("lblInfo.Caption").contains("Fazendo conferências. Aguarde... Emp/Rev: 1.2 "));
  EXPECT_EQ(db->Scalar("select EH_ENCERRAMES_CONVERSAO from GER_REVENDA where REVENDA = 2").toString(), "N");
  EXPECT_EQ(DateTimeToQDate(apl->DataProcessamento()), QDate(2026, 12, 31));
}

TEST_F(EncerramentoTeste, SecondCloseOfTheMonthIsRefusedAndRolledBack) {
  ASSERT_EQ(Encerra(), QStringLiteral("1.2 "));
  apl->SetDataProcessamento(DateTimeFromQDate(QDate(2026, 11, 30)));
  const QStringList antes = Tabelas();
  cb.Mensagens.clear();
  EXPECT_EQ(Encerra(), QString());
  EXPECT_EQ(cb.DoTipo("mtError"),
            QStringList{QString::fromUtf8("[Erro 2053] Emp/Rev/Mes/Ano [1.2 ] [11] [2026] já possui registros na "
                                          "demanda histórica.#$#Encerramento Cancelado!")});
  EXPECT_EQ(cb.DoTipo("lblInfo.Caption").value(cb.DoTipo("lblInfo.Caption").size() - 1), "Encerramento Cancelado!  ");
  EXPECT_EQ(Tabelas(), antes);
  EXPECT_FALSE(con->SQLConnection->InTransaction());
  EXPECT_EQ(DateTimeToQDate(apl->DataProcessamento()), QDate(2026, 11, 30));
}

TEST_F(EncerramentoTeste, FirstDealershipCancelledEndsTheRun) {
  const QStringList antes = Tabelas();
  cb.Responde = [](const QString& t) { return !t.startsWith("lblInfo.Caption#$#Encerrando Período"); };
  EXPECT_EQ(Encerra("1.2\r\n1.3\n"), QString());
  EXPECT_EQ(Tabelas(), antes);
  for (const QString& t : cb.Mensagens) EXPECT_FALSE(t.contains("1.3")) << t.toStdString();
  EXPECT_EQ(cb.DoTipo("lblInfo.Caption").last(), "Encerramento Cancelado!  ");
  // Both close when nobody stops them; the second line's dealership has no items.
  cb.Responde = nullptr;
  EXPECT_EQ(Encerra("1.2\n1.3"), QStringLiteral("1.2 1.3 "));
  EXPECT_EQ(db->Scalar("select DTA_PROCESSAMENTO from GER_REVENDA where REVENDA = 3").toDateTime(),
            QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
}

TEST_F(EncerramentoTeste, LinesThatAreNotDealershipsAreSkippedOrStopTheRun) {
  EXPECT_EQ(Encerra("0.2\n1.0\n1.2"), QStringLiteral("1.2 "));
  cb.Mensagens.clear();
  EXPECT_EQ(Encerra("1.x\n1.3"), QString());
  EXPECT_EQ(cb.DoTipo("mtError"), QStringList{QString::fromUtf8("Empresa/Revenda inválida [1.x].#$#Encerramento "
                                                                "Cancelado!")});
  EXPECT_EQ(db->Scalar("select DTA_PROCESSAMENTO from GER_REVENDA where REVENDA = 3").toDateTime(),
            QDateTime(QDate(2026, 11, 30), QTime(0, 0)));
}

TEST_F(EncerramentoTeste, ProgressPercentagesRiseOnceEach) {
  for (int item = 1000; item < 1250; ++item) {
    db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, ?, ?)",
             {item, QString::number(item)});
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values (1, 2, "
        "?, 1, 1)",
        {item});
  }
  ASSERT_EQ(Encerra(), QStringLiteral("1.2 "));
  // Two runs of percentages (first part, conference), each from 0 rising one by one to 100.
  const QStringList pct = cb.DoTipo("pgbClassifica");
  QList<int> esperado;
  for (int fase = 0; fase < 2; ++fase)
    for (int p = 0; p <= 100; ++p) esperado << p;
  QList<int> recebido;
  for (const QString& p : pct) recebido << p.toInt();
  EXPECT_EQ(recebido, esperado);
}

// A false reply to any message of the close stops it: nothing of the dealership stays written.
TEST_F(EncerramentoTeste, FalseReplyCancelsAndRollsBack) {
  const QString casos[] = {
      "lblInfo.Caption#$#Encerrando Período.Aguarde... Emp/Rev: 1.2",
      "pgbClassifica#$#0",
      "pgbClassifica#$#57",
      "lblInfo.Caption#$#1a. parte do encerramento Executado! Emp/Rev: 1.2 ",
      "lblInfo.Caption#$#Fazendo conferências. Aguarde... Emp/Rev: 1.2 ",
      "pgbClassifica#$#42",
      "lblInfo.Caption#$#Encerramento Executado! Emp/Rev: 1.2 ",
  };
  for (const QString& caso : casos) {
    SCOPED_TRACE(caso.toStdString());
    const QStringList antes = Tabelas();
    int vezes = 0;
    // The conference's own percentages come after its opening message.
    bool conferencia = false;
    cb.Mensagens.clear();
    cb.Responde = [&](const QString& t) {
      if (t.startsWith("lblInfo.Caption#$#Fazendo")) conferencia = true;
      const bool fase = !caso.startsWith("pgbClassifica") || caso == "pgbClassifica#$#0" ||
                        (caso == "pgbClassifica#$#42") == conferencia;
      if (t == caso && fase && vezes++ == 0) return false;
      return true;
    };
    EXPECT_EQ(Encerra(), QString());
    EXPECT_EQ(vezes, 1);
    EXPECT_EQ(Tabelas(), antes);
    EXPECT_FALSE(con->SQLConnection->InTransaction());
    EXPECT_EQ(cb.DoTipo("lblInfo.Caption").last(), "Encerramento Cancelado!  ");
    EXPECT_FALSE(cb.Mensagens.contains("lblInfo.Caption#$#Encerramento Executado!  "));
    EXPECT_EQ(DateTimeToQDate(apl->DataProcessamento()), QDate(2026, 11, 30));
  }
}

// A statement the database refuses, guarded or not, rolls the dealership back and says why.
TEST_F(EncerramentoTeste, RefusedStatementRollsBackAndIsReported) {
  const char* gatilhos[] = {
      // an insert of the first part
      "create exception EX_TESTE 'recusado pelo teste'",
      "create trigger TG_DEMANDA for PEC_DEMANDA_HISTORICA before insert as begin exception EX_TESTE; end",
      // a final statement
      "create trigger TG_VEGA for MBB_PARAMETRO before update as begin exception EX_TESTE; end",
      // a conference update
      "create trigger TG_CONFERE for PEC_ITEM_REVENDA before update as begin if (new.ITEM_ESTOQUE = 30 and "
      "new.QTD_CONTABIL = 10) then exception EX_TESTE; end",
  };
  db->Exec(gatilhos[0]);
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    db->Exec(gatilhos[i]);
    con->SQLConnection->Close();
    con->SQLConnection->Open();
    const QStringList antes = Tabelas();
    cb.Mensagens.clear();
    EXPECT_EQ(Encerra(), QString());
    EXPECT_EQ(Tabelas(), antes);
    EXPECT_FALSE(con->SQLConnection->InTransaction());
    EXPECT_EQ(cb.DoTipo("lblInfo.Caption").last(), "Encerramento Cancelado!  ");
    if (i < 3) {
      ASSERT_EQ(cb.DoTipo("mtError").size(), 1);
      EXPECT_TRUE(cb.DoTipo("mtError").first().contains("recusado pelo teste"))
          << cb.DoTipo("mtError").first().toStdString();
    } else {
      EXPECT_TRUE(cb.Mensagens.contains("lblInfo.Caption#$#Encerramento Cancelado! Emp/Rev: 1.2 "));
    }
    db->Exec(QString::fromLatin1(gatilhos[i]).section(' ', 0, 2).replace("create", "drop"));
  }
}

TEST_F(EncerramentoTeste, ClientForwardsReachTheServer) {
  // The close: the dealership's processing date moves to the end of December, told to the caller.
  EXPECT_EQ(peca->EncerraMes("1.2", &cb), QStringLiteral("1.2 "));
  EXPECT_EQ(db->Scalar("select DTA_PROCESSAMENTO from GER_REVENDA where REVENDA = 2").toDateTime(),
            QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
  EXPECT_TRUE(cb.Mensagens.contains("lblInfo.Caption#$#Encerramento Executado! Emp/Rev: 1.2 "))
      << cb.Mensagens.join(" | ").toStdString();
  // The classification run from the list stamps the dealership's close with the processing date
  // and tells the caller's callback.
  db->Exec("update PEC_PARAMETRO set DATA_ENCERRAMENTO = null");
  cb.Mensagens.clear();
  peca->ExecutaClassificacao(&cb, "1.2", false, false, 0, -1, QString());
  EXPECT_EQ(db->Scalar("select DATA_ENCERRAMENTO from PEC_PARAMETRO where REVENDA = 2").toDate(), QDate(2026, 12, 31));
  EXPECT_FALSE(cb.Mensagens.isEmpty());
  // The customers' classification moves a customer's last classification to the end of January.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, TIPOCLI, DTA_ULTIMA_CLASSIFICACAO) values (1, 'A', '1', ?)",
           {QDateTime(QDate(2026, 11, 30), QTime(0, 0))});
  peca->ExecutaClassificacaoCliente(false);
  EXPECT_EQ(db->Scalar("select DTA_ULTIMA_CLASSIFICACAO from FAT_CLIENTE where CLIENTE = 1").toDateTime(),
            QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
}

TEST_F(EncerramentoTeste, QuotedListOfSuppliers) {
  const std::pair<QString, QString> casos[] = {
      {"  X01   X02 E03 ", "'X01','X02','E03'"},
      {"X01", "'X01'"},
      {"", ""},
      {"O'K", "'O''K'"},
  };
  for (const auto& [texto, esperado] : casos) {
    QString r = "antes";
    Servidor().MontaListaEntreAspas(texto, "FORNECEDOR", r);
    EXPECT_EQ(r, esperado) << texto.toStdString();
  }
  QString r = "antes";
  Servidor().MontaListaEntreAspas("X01 X02", "TIPO", r);
  EXPECT_EQ(r, "antes");
}

}  // namespace encerramento_test
