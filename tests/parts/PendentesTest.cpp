// Pending workshop and counter items on goods receipt, on a Firebird fixture: the handover of a
// received quantity to workshop and counter waits (normal and partial entries, the commitment
// released, closed orders and attendances, the Toyota appointment stop, Cummins back-orders), the
// Volvo order binding, and through the posting of a purchase: the arrival walk with the received
// sum of earlier receipts, the handover after the lines and the exclusion of the purchase.
#include <gtest/gtest.h>

#include <QDate>

#include "general/dmGeralServer.h"
#include "platform/data/SQLConnection.h"
#include "tests/parts/PecaTeste.h"

namespace pendentes_test {

// Runs the handover of received parts against database rows and checks waits, request lines, order
// lines and stock counters afterwards. Waits move from state 3 (waiting) to 5 (arrived) or 6
// (arrived in part), and from there to 7 (handed over) or 8 (back to stock). The direct tests seed
// a wait already in state 5 and call Entrega, while the fixtures derived from PendentesPostagem
// post a purchase through Posta and let it drive the arrival and the handover. The helpers write
// to company 1, dealership 2, and the expected counters build on the stock that SetUp gives items
// 10 and 20.
class PendentesTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that method, so it must be
    // checked here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    hoje = QDate::currentDate();
    // The processing date is set to the same day as hoje, which the conclusion dates are later
    // compared with.
    apl->SetDataProcessamento(DateTimeFromQDate(hoje));
    geral = std::make_unique<TdmGeralServer>();
    QString versao;
    // The version text filled by the call is printed if the server cannot be created.
    ASSERT_TRUE(geral->CriadmServer(versao)) << versao.toStdString();
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE) values (1, 2, 'SC', 88)");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')");
    // Both items get the same stock so that a test can follow one on a workshop wait and the other
    // on a counter wait.
    for (int item : {10, 20}) {
      db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, MARCA, GRUPO) values (1, ?, ?, "
               "'X', 9)",
               {item, QStringLiteral("P%1").arg(item)});
      // 10 in stock, 5 committed to waiting customers.
      db->Exec(
          "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
          "VAL_ESTOQUE_SEM_ICMSRET, QTD_COMPROMETIDA, QTD_ALOCADA, QTD_ORCADA, QTD_NEGOCIACAO) values (1, 2, ?, 10, "
          "100, 100, 5, 0, 0, 0)",
          {item});
    }
  }
  void TearDown() override {
    // The server goes before the base fixture takes down what was set up ahead of it.
    geral.reset();
    PecaTeste::TearDown();
  }

  // A workshop contact 900 with request 1, line 1 of item 10 (unit value 12.5) on service order 70.
  void Oficina(double solicitada, double alocada, int situacaoOS = 1, int servicoExterno = 1) {
    // Quantities already allocated decide how much is seeded: with alocada 0 there is only a
    // waiting request line, otherwise also the order line and picking line that a partial entry
    // adds to.
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 2, 900, 'A', 'O')");
    db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR, ORIGEM) values (1, 2, 900, 33, 'O')");
    db->Exec(
        "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO, TIPO_SERVICO_OS) "
        "values (1, 2, 900, 1, 'MEC', 'E')");
    // The request above is of service kind 'E', so SERVICO_EXTERNO is the field that can close its
    // service while the order itself stays open.
    db->Exec(
        "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_EXTERNO) values (1, "
        "2, 70, 900, ?, ?)",
        {situacaoOS, servicoExterno});
    // State 2 marks a request line with an allocated quantity and 4 one that still waits.
    db->Exec(
        "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
        "QUANTIDADE, QTD_ALOCADA, SITUACAO, VAL_UNITARIO, VAL_DESCONTO, PER_DESCONTO, TIPO_DESCONTO) values (1, 2, "
        "900, 1, 1, 10, ?, ?, ?, 12.5, 0, 0, 'V')",
        {solicitada, alocada, alocada > 0 ? 2 : 4});
    // Both rows share entry number 4, which links the picking line to its service-order line.
    // Without an allocation neither exists, and the handover has to create the order line.
    if (alocada > 0) {
      db->Exec(
          "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
          "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, QUANTIDADE, TIPO_LANCAMENTO, SITUACAO) values (1, 2, 70, 4, 900, 1, 1, "
          "10, ?, 1, 'A')",
          {alocada});
      db->Exec(
          "insert into PEC_ROMANEIO (EMPRESA, REVENDA, CONTATO, ROMANEIO, NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, "
          "TIPO) values (1, 2, 900, 1, 4, 10, ?, 'V')",
          {alocada});
    }
  }
  // A counter wait passes 0 as service order. contador tells apart several waits of one contact
  // for the same item.
  void Espera(int contato, int item, double qtd, const char* status, int os, const char* pedido = "PED9",
              int contador = 1) {
    db->Exec(
        "insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, QUANTIDADE, PEDIDO, "
        "REVENDA_PEDIDO, STATUS_PROVIDENCIA, NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO) values (1, 2, ?, ?, ?, ?, ?, 2, "
        "?, ?, 1, 1)",
        {contato, item, contador, qtd, QString::fromLatin1(pedido), QString::fromLatin1(status), os});
  }
  // Reads one value, so it suits contacts with a single wait. Trimming removes any padding, which
  // lets the state be compared with a one-character text.
  QString Status(int contato) {
    return db->Scalar("select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE where CONTATO = ?", {contato})
        .toString()
        .trimmed();
  }
  // A column name cannot be bound as a parameter, so it is put into the text; the item is bound.
  double Rev(const char* coluna, int item = 10) {
    return db->Scalar(QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 2 and "
                                     "ITEM_ESTOQUE = ?")
                          .arg(QLatin1String(coluna)),
                      {item})
        .toDouble();
  }
  double Num(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v).toDouble(); }
  // Runs the handover in a transaction of its own. An answer of false is still committed, which
  // the Toyota appointment test needs to see the rows handled before the stop; only an exception
  // rolls back.
  bool Entrega(double recebido, bool compromete = true, const char* pedido = "PED9", int item = 10) {
    con->SQLConnection->StartTransaction();
    bool r = false;
    try {
      r = peca->AtualizaItemPendente(1, 2, item, QString::fromLatin1(pedido), recebido, compromete);
    } catch (...) {
      con->SQLConnection->Rollback();
      // The exception is passed on after the rollback, so the test fails with its cause and no
      // transaction is left open for the next statement.
      throw;
    }
    con->SQLConnection->Commit();
    return r;
  }

  QDate hoje;
  std::unique_ptr<TdmGeralServer> geral;
};

struct TCasoOficina {
  // Also becomes the test name, so it must stay unique once punctuation is replaced.
  const char* Nome;
  // Requested and already allocated on the request line, then the quantity of the wait, then the
  // quantity received.
  double Solicitada, Alocada, Pendente, Recebido;
  int SituacaoOS, ServicoExterno;
  // Expected.
  const char* Status;
  // Two values are special: an AlocadaSolicitacao of 0 means the request line keeps what it had,
  // and a negative Romaneio means there is no picking line to check.
  double AlocadaSolicitacao, NaOS, Romaneio, Comprometida, AlocadaRevenda, Orcada;
};

// Item 10 starts with 5 committed, nothing allocated or budgeted.
const TCasoOficina kCasosOficina[] = {
    // The smaller quantity is handed over: 3 received of 5 waited; 3 of 5 requested is no full request.
    {"normal, received below the wait", 5, 0, 5, 3, 1, 1, "7", 3, 3, -1, 5, 0, 3},
    // 2 of 2 waited with 3 received: the request is complete, the whole wait leaves the commitment.
    {"normal, wait below the received", 2, 0, 2, 3, 1, 1, "7", 2, 2, -1, 3, 0, 2},
    // 2 of 5 allocated is a partial entry: the order line and the picking line grow.
    {"partial, 3 + 2 completes the request", 5, 3, 2, 2, 1, 1, "7", 5, 5, 5, 3, 2, 0},
    {"partial, 3 + 1 does not", 5, 3, 2, 1, 1, 1, "7", 4, 4, 4, 5, 1, 0},
    // 5 of 5 allocated is a normal entry: a new order line; its request line is no longer waiting.
    {"normal, request already allocated", 5, 5, 2, 2, 1, 1, "7", 5, 7, 5, 3, 0, 2},
    // A closed order, or a closed service of the request's kind: the item goes back to stock.
    {"closed order", 5, 0, 5, 3, 2, 1, "8", 0, 0, -1, 2, 0, 0},
    {"closed external service", 5, 0, 5, 3, 1, 2, "8", 0, 0, -1, 2, 0, 0},
};

class PendentesOficina : public PendentesTeste, public ::testing::WithParamInterface<TCasoOficina> {};

// Each case seeds one wait in state 5 and hands over one receipt. The quantity moved is the
// smaller of wait and receipt, and whether the request line had a partial allocation decides which
// rows and counters take it.
TEST_P(PendentesOficina, HandsTheReceivedQuantityToTheWorkshopWait) {
  const TCasoOficina& k = GetParam();
  Oficina(k.Solicitada, k.Alocada, k.SituacaoOS, k.ServicoExterno);
  Espera(900, 10, k.Pendente, "5", 70);
  ASSERT_TRUE(Entrega(k.Recebido));
  EXPECT_EQ(Status(900), k.Status);
  // In the closed cases nothing is allocated, so the expected value falls back to the initial
  // allocation.
  EXPECT_NEAR(Num("select QTD_ALOCADA from OFI_PECA_SOLICITADA where CONTATO = 900"),
              k.AlocadaSolicitacao == 0 ? k.Alocada : k.AlocadaSolicitacao, 1e-9);
  // Sums over all order lines because a normal entry adds a line while a partial one enlarges it:
  // with 5 already on the order and 2 handed over, the total is 7 on two lines.
  EXPECT_NEAR(Num("select coalesce(sum(QUANTIDADE), 0) from OFI_PECA_OS where CONTATO = 900"), k.NaOS, 1e-9);
  if (k.Romaneio >= 0) {
    EXPECT_NEAR(Num("select QUANTIDADE from PEC_ROMANEIO where CONTATO = 900"), k.Romaneio, 1e-9);
  }
  // The commitment of 5 drops only when the wait is settled. In the case 3 + 2 of 5 it falls by
  // the 2 waited to 3, with 3 + 1 it stays at 5, and a closed order releases the 3 received and
  // leaves 2.
  EXPECT_NEAR(Rev("QTD_COMPROMETIDA"), k.Comprometida, 1e-9);
  // A partial entry adds its quantity to QTD_ALOCADA, a normal entry to QTD_ORCADA, so at most one
  // of the two counters moves in a case.
  EXPECT_NEAR(Rev("QTD_ALOCADA"), k.AlocadaRevenda, 1e-9);
  EXPECT_NEAR(Rev("QTD_ORCADA"), k.Orcada, 1e-9);
  // Handed over and returned to stock both conclude the wait, so either state must carry today's
  // date.
  if (QByteArray(k.Status) == "8" || QByteArray(k.Status) == "7") {
    EXPECT_EQ(db->Scalar("select DTA_CONCLUSAO from OFI_PECA_PENDENTE where CONTATO = 900").toDate(), hoje);
  }
}

// Googletest accepts only letters, digits and underscores in these names, so each run of other
// characters becomes one underscore: "partial, 3 + 1 does not" turns into partial_3_1_does_not.
INSTANTIATE_TEST_SUITE_P(Casos, PendentesOficina, ::testing::ValuesIn(kCasosOficina),
                         [](const ::testing::TestParamInfo<TCasoOficina>& i) {
                           QString n = QString::fromLatin1(i.param.Nome);
                           n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                           return n.toStdString();
                         });

// Compares the complete new row, so a column that is filled by mistake shows up as well as one
// that is missing.
TEST_F(PendentesTeste, TheNewServiceOrderLineCarriesTheRequestLineValues) {
  Oficina(5, 0);
  Espera(900, 10, 5, "5", 70);
  ASSERT_TRUE(Entrega(3));
  // The generated entry number is left out of the comparison. Seller 33 comes from the attendance,
  // MEC from the request header, and the unit value 12.5 and discount kind V from the request
  // line.
  EXPECT_EQ(Linhas("OFI_PECA_OS", "NRO_LANCAMENTO", {"NRO_LANCAMENTO"}).join("\n").toStdString(),
            "EMPRESA=1;REVENDA=2;NRO_OS=70;CONTATO=900;NRO_SOLICITACAO=1;NRO_LANCAMENTO_SOL=1;ITEM_ESTOQUE=10;"
            "VENDEDOR=33;TIPO_SERVICO=MEC;QUANTIDADE=3;VAL_DESCONTO=0;PER_DESCONTO=0;VAL_UNITARIO=12.5;"
            "TIPO_LANCAMENTO=1;TIPO_DESCONTO=V;SITUACAO=A;INDTOT=1;ITEM_RECON=<null>;EMPRESA_REFERENCIAL_ARMAZ=<null>;"
            "REVENDA_REFERENCIAL_ARMAZ=<null>;NOTA_FISCAL_REFERENCIAL_ARMAZ=<null>;SERIE_REFERENCIAL_ARMAZ=<null>;"
            "TRANSACAO_REFERENCIAL_ARMAZ=<null>;CONTADOR_REFERENCIAL_ARMAZ=<null>;"
            "CONTATO_NF_REMESSA=<null>;CONTATO_NF_RETORNO=<null>;"
            "VAL_FRETE=<null>;VAL_SEGURO=<null>;VAL_EMBALAGEM=<null>;VAL_ENCARGOS_FINANCEIROS=<null>;"
            "VALOR_ICMS_RETIDO=<null>;VAL_IPI=<null>;VAL_ICMS_COMO_DESCONTO=<null>;"
            "KIT=<null>;QTD_DEVOLVIDA=<null>;TIPO_ATENDIMENTO=<null>");
  // The line leaves the waiting state although only 3 of its 5 units are allocated.
  EXPECT_EQ(db->Scalar("select SITUACAO from OFI_PECA_SOLICITADA").toInt(), 2);
  const QString rastro = Servidor().RastroItemPendente();
  // The trace of the run opens with the item and a rule of 42 equal signs; what follows the rule
  // is not compared.
  EXPECT_TRUE(rastro.startsWith("INICIO AtualizaItemPendente DO ITEM: [10]\r\n" + QString(42, u'=') + " "));
  EXPECT_TRUE(rastro.endsWith("FIM AtualizaItemPendente DO ITEM: [10]"));
  EXPECT_TRUE(rastro.contains("O.S NÃO POSSUI QUANTIDADE ALOCADA, ENTÃO É ENTRADA NORMAL! "));
  EXPECT_TRUE(rastro.contains("QUANTIDADE PEDIDA: [5]\r\nQUANTIDADE DA NOTA: [3]"));
}

TEST_F(PendentesTeste, CounterWaitsOpenAndFinished) {
  // Both passes use one database, so the rows are deleted and the touched counters reset before
  // each pass.
  for (const bool finalizado : {false, true}) {
    SCOPED_TRACE(finalizado ? "finished attendance" : "open attendance");
    db->Exec("delete from OFI_PECA_PENDENTE");
    db->Exec("delete from PEC_PECA_BALCAO");
    db->Exec("delete from CAC_CONTATO");
    db->Exec("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 5, QTD_NEGOCIACAO = 0");
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 2, 901, ?, 'P')",
             {finalizado ? "F" : "A"});
    db->Exec(
        "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
        "QTDE_COMPROMETIDA, COMPROMETIDO, VAL_UNITARIO) values (1, 2, 901, 1, 10, 4, 0, 'N', 10)");
    Espera(901, 10, 4, "5", 0);
    // 3 received against a wait of 4, so neither branch below has a fully covered wait.
    ASSERT_TRUE(Entrega(3));
    if (finalizado) {
      // Back to stock: the commitment of the 3 received leaves; the wait keeps the received quantity.
      EXPECT_EQ(Status(901), "8");
      EXPECT_NEAR(Num("select QUANTIDADE from OFI_PECA_PENDENTE"), 3, 1e-9);
      EXPECT_NEAR(Rev("QTD_COMPROMETIDA"), 2, 1e-9);
      EXPECT_NEAR(Rev("QTD_NEGOCIACAO"), 0, 1e-9);
      EXPECT_EQ(db->Scalar("select COMPROMETIDO from PEC_PECA_BALCAO").toString(), "N");
    } else {
      // 0 + 3 of 4 on the counter line: the commitment stays; the counter line commits 3.
      EXPECT_EQ(Status(901), "7");
      EXPECT_NEAR(Num("select QUANTIDADE from OFI_PECA_PENDENTE"), 4, 1e-9);
      EXPECT_NEAR(Rev("QTD_COMPROMETIDA"), 5, 1e-9);
      EXPECT_NEAR(Rev("QTD_NEGOCIACAO"), 3, 1e-9);
      EXPECT_EQ(db->Scalar("select COMPROMETIDO from PEC_PECA_BALCAO").toString(), "S");
      EXPECT_NEAR(Num("select QTDE_COMPROMETIDA from PEC_PECA_BALCAO"), 3, 1e-9);
      // The total is that of the whole line, 4 units at 10, not of the 3 units committed.
      EXPECT_NEAR(Num("select VAL_TOTAL from PEC_PECA_BALCAO"), 40, 1e-9);
      EXPECT_FALSE(db->Scalar("select QTDE_DISPONIVEL from PEC_PECA_BALCAO").isNull());
    }
  }
}

// Counterpart to the partial receipt above: once the counter line is fully covered, the commitment
// of the wait goes.
TEST_F(PendentesTeste, CounterWaitCompletedReleasesTheWholeWait) {
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 2, 901, 'A', 'P')");
  db->Exec(
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
      "QTDE_COMPROMETIDA, COMPROMETIDO, VAL_UNITARIO) values (1, 2, 901, 1, 10, 4, 0, 'N', 10)");
  Espera(901, 10, 4, "5", 0);
  ASSERT_TRUE(Entrega(4));
  // 0 + 4 reaches the 4 of the counter line, so 4 of the 5 committed units leave and 1 stays.
  EXPECT_NEAR(Rev("QTD_COMPROMETIDA"), 1, 1e-9);
  // Without commitment nothing leaves it.
  db->Exec("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '5'");
  // The counter line is emptied and the wait put back to state 5 so that the same receipt finds
  // work again; otherwise the second call would have nothing to hand over.
  db->Exec("update PEC_PECA_BALCAO set QTDE_COMPROMETIDA = 0");
  // The false turns off the commitment handling, so the 1 unit left from the first call must not
  // change.
  ASSERT_TRUE(Entrega(4, false));
  EXPECT_NEAR(Rev("QTD_COMPROMETIDA"), 1, 1e-9);
}

// Two near misses are seeded: the right order in the wrong state, and the right state on another
// order. Both conditions must hold for a wait to be picked.
TEST_F(PendentesTeste, NothingPendingAnswersFalseAndWritesNothing) {
  Oficina(5, 0);
  Espera(900, 10, 5, "3", 70);  // still waiting: not arrived
  // Counter 2 keeps this row apart from the first wait of the same contact and item.
  Espera(900, 10, 5, "5", 70, "OUTRO", 2);
  // Stock, waits and request lines are compared as a whole, since a false answer alone would not
  // show a stray update.
  const QStringList antes = Linhas("PEC_ITEM_REVENDA", "ITEM_ESTOQUE") + Linhas("OFI_PECA_PENDENTE", "CONTADOR") +
                            Linhas("OFI_PECA_SOLICITADA", "CONTATO");
  EXPECT_FALSE(Entrega(3));
  EXPECT_EQ(Linhas("PEC_ITEM_REVENDA", "ITEM_ESTOQUE") + Linhas("OFI_PECA_PENDENTE", "CONTADOR") +
                Linhas("OFI_PECA_SOLICITADA", "CONTATO"),
            antes);
  EXPECT_EQ(db->Count("OFI_PECA_OS"), 0);
  // The trace stays empty because the run ends before any wait is taken up.
  EXPECT_TRUE(Servidor().RastroItemPendente().isEmpty());
}

TEST_F(PendentesTeste, AToyotaWorkshopAppointmentStopsTheRunKeepingTheRowsBefore) {
  // The stop depends on the brand, so it has to be set before the handover.
  apl->SetMarca("TOYO");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 2, 901, 'A', 'P')");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 2, 902, 'A', 'P')");
  // Contact 902 differs from 901 only by this workshop attendance with an appointment two days
  // ahead.
  db->Exec(
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, ORIGEM, DTA_AGENDAMENTO) values (1, 2, 902, 'O', ?)",
      {QDateTime(hoje.addDays(2), QTime(8, 0))});
  for (int contato : {901, 902}) {
    db->Exec(
        "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
        "QTDE_COMPROMETIDA, COMPROMETIDO, VAL_UNITARIO) values (1, 2, ?, 1, 10, 2, 0, 'N', 10)",
        {contato});
    Espera(contato, 10, 2, "5", 0);
  }
  // The 4 received would cover both waits of 2, so contact 902 is left behind because of the
  // appointment and not for lack of parts.
  EXPECT_FALSE(Entrega(4));
  // Contact 901 was handled before the stop. Its new state remains because Entrega commits even
  // when the answer is false.
  EXPECT_EQ(Status(901), "7");
  EXPECT_EQ(Status(902), "5");
  // No trace is left even though one wait was handed over, so an empty trace does not prove that
  // nothing was written.
  EXPECT_TRUE(Servidor().RastroItemPendente().isEmpty());
}

struct TCasoCummins {
  // The quantity received, followed by the back-order and selected quantities expected afterwards.
  double Recebido, Bo, Selecao;
  const char* Situacao;
};

// The back-order is 4 units in both cases. Receiving 6 clears it and selects 4, with state S;
// receiving 1 leaves 3 open, selects 1 and keeps state B.
TEST_F(PendentesTeste, ACumminsBackOrderTakesTheReceipt) {
  apl->SetMarca("CUMI");
  for (const TCasoCummins& k : {TCasoCummins{6, 0, 4, "S"}, TCasoCummins{1, 3, 1, "B"}}) {
    SCOPED_TRACE(k.Recebido);
    // Both cases run in one database, so every table the handover touches is emptied first and the
    // counters are set back.
    for (const char* t : {"OFI_PECA_PENDENTE", "OFI_ATENDIMENTO", "CAC_CONTATO", "CUM_CUMPAS_PEDIDO_ITENS",
                          "CUM_PARTNET", "PEC_PECA_BALCAO"})
      db->Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    db->Exec("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 5, QTD_NEGOCIACAO = 4");
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 2, 903, 'A', 'X')");
    // Both orders named: the CUMPAS order wins.
    db->Exec(
        "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO, PEDIDO_PARTNET, PEDIDO_CUMPAS) "
        "values (1, 2, 903, 'X', 1, 'PN1', 'C1')");
    // Both order tables get the same columns and quantities, so the one that changes shows which
    // order number was followed.
    for (const char* t : {"CUM_CUMPAS_PEDIDO_ITENS", "CUM_PARTNET"})
      db->Exec(QStringLiteral("insert into %1 (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
                              "QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, ROMANEIO) values (1, 2, "
                              "?, 10, 4, 0, 0, 'B', 55, 3)")
                   .arg(QLatin1String(t)),
               {QString::fromLatin1(QByteArray(t) == "CUM_PARTNET" ? "PN1" : "C1")});
    // A counter line for the same item, which the back-order path removes instead of committing.
    db->Exec(
        "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, "
        "2, 903, 1, 10, 4)");
    Espera(903, 10, 4, "5", 0);
    ASSERT_TRUE(Entrega(k.Recebido));
    EXPECT_NEAR(Num("select QUANTIDADE_BO from CUM_CUMPAS_PEDIDO_ITENS"), k.Bo, 1e-9);
    EXPECT_NEAR(Num("select QTD_SELECAO from CUM_CUMPAS_PEDIDO_ITENS"), k.Selecao, 1e-9);
    EXPECT_EQ(db->Scalar("select SITUACAO_ITEM from CUM_CUMPAS_PEDIDO_ITENS").toString(), k.Situacao);
    // The seeded note 55 and picking list 3 must be cleared, in the partial case too.
    EXPECT_TRUE(db->Scalar("select NUMERO_NOTA_SAIDA from CUM_CUMPAS_PEDIDO_ITENS").isNull());
    EXPECT_TRUE(db->Scalar("select ROMANEIO from CUM_CUMPAS_PEDIDO_ITENS").isNull());
    EXPECT_NEAR(Num("select QUANTIDADE_BO from CUM_PARTNET"), 4, 1e-9);  // untouched
    // The negotiated quantity stops at zero: 4 less 6 gives 0, while 4 less 1 gives 3.
    EXPECT_NEAR(Rev("QTD_NEGOCIACAO"), std::max(0.0, 4 - k.Recebido), 1e-9);
    // The commitment grows by the whole receipt, even by the part above the back-order: 5 + 6 = 11
    // in the first case.
    EXPECT_NEAR(Rev("QTD_COMPROMETIDA"), 5 + k.Recebido, 1e-9);
    EXPECT_EQ(db->Count("PEC_PECA_BALCAO"), 0);
    // No wait of the order is still open: the attendance is closed.
    EXPECT_EQ(db->Scalar("select SITUACAO from OFI_ATENDIMENTO").toInt(), 9);
  }
}

// Three units are bound to waits of 2 each. Contact 910 takes 2, the last unit still binds 911
// although it covers only half of it, and 912 gets nothing.
TEST_F(PendentesTeste, VolvoOrderBindsTheOldestWaitsOfContactsWithTheItemOnOrder) {
  // After those three come the rows that must be passed over: 913 has no purchase-order line, 914
  // is in state 2 and 915 already has an order.
  struct {
    int Contato;
    const char* Status;
    bool NaOrdem;
    const char* Pedido;
  } const esperas[] = {{910, "3", true, nullptr}, {911, "6", true, nullptr}, {912, "3", true, nullptr},
                       {913, "3", false, nullptr}, {914, "2", true, nullptr}, {915, "3", true, "JA"}};
  // Each wait is dated one day after the one before, so the order of the table is also the order
  // of age.
  int dia = 0;
  for (const auto& e : esperas) {
    db->Exec(
        "insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, QUANTIDADE, PEDIDO, "
        "STATUS_PROVIDENCIA, DTA_INCLUSAO) values (1, 2, ?, 10, 1, 2, ?, ?, ?)",
        {e.Contato, e.Pedido ? QVariant(QString::fromLatin1(e.Pedido)) : QVariant(QMetaType(QMetaType::QString)),
         QString::fromLatin1(e.Status), QDateTime(hoje.addDays(-10 + dia++), QTime(9, 0))});
    if (e.NaOrdem)
      db->Exec(
          "insert into PEC_PECA_ORDEM_COMPRA (EMPRESA, REVENDA, ORDEM_COMPRA, ITEM_ESTOQUE, CONTATO, QUANTIDADE) "
          "values (1, 2, ?, 10, ?, 2)",
          {e.Contato, e.Contato});
  }
  // The error flag is cleared first, so the check after the call speaks for this call alone.
  Servidor().bPvErro = false;
  peca->AtualizaPedidoVolvo(10, "V1", 3);
  EXPECT_FALSE(Servidor().bPvErro);
  // The seeded waits had no order dealership, so finding 2 here shows that the binding writes it
  // together with the order number.
  EXPECT_EQ(db->Scalar("select list(CONTATO, ',') from (select CONTATO from OFI_PECA_PENDENTE where PEDIDO = 'V1' "
                       "and REVENDA_PEDIDO = 2 order by CONTATO)")
                .toString(),
            "910,911");
  // The wait with its own order must keep it, even though its state and purchase-order line would
  // qualify.
  EXPECT_EQ(db->Count("OFI_PECA_PENDENTE", "PEDIDO = 'JA'"), 1);
}

// ---- Through the posting of a purchase ----

class PendentesPostagem : public PendentesTeste {
 protected:
  // Adds the parameters that make a posting look after pending items; the direct handover tests do
  // without them.
  void SetUp() override {
    PendentesTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')");
    db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, COMPROMETE_ITEM_PENDENTE) values (1, 2, 'S')");
  }
  // Writes a header and one line with a cost of 10 per unit, the same as the average of the seeded
  // stock (100 for 10 units). Status "A" is a note still to be posted, "F" one already posted.
  void Nota(int nota, double qtd, const char* pedido, int item = 10, const char* status = "A") {
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, USUARIO) values (1, 2, ?, '1', 'E01', 0, ?, ?, ?, 7)",
        {nota, QString::fromLatin1(status), hoje, hoje});
    db->Exec(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET, "
        "VAL_TOTAL_NOTA_ITEM, PEDIDO, REVENDA_PEDIDO, CONFERENCIA, ORDEM_TRANSACAO) values (1, 2, ?, '1', 'E01', 0, 1, "
        "?, ?, ?, ?, ?, ?, 2, 'N', 1)",
        {nota, item, qtd, qtd * 10, qtd * 10, qtd * 10, QString::fromLatin1(pedido)});
  }
  // An order line with an earlier receipt starts in state 2, one without in state 0.
  void PedidoLinha(const char* pedido, double pedida, double baixada, int item = 10) {
    db->Exec(
        "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, SITUACAO) "
        "values (1, 2, ?, ?, ?, ?, ?)",
        {QString::fromLatin1(pedido), item, pedida, baixada, baixada > 0 ? "2" : "0"});
  }
  // The operation is "N" to post, "C" to cancel or "E" to exclude. Zero means success and is
  // committed; any other result is rolled back, and the tests then print the server's message.
  int Posta(int nota, const char* operacao) {
    con->SQLConnection->StartTransaction();
    const int r = peca->Transaciona_Nota_Fiscal(con->SQLConnection, 1, 2, nota, "1", "E01", 0, "INTERBASE",
                                                QString::fromLatin1(operacao), DateTimeFromQDate(hoje), "null", true);
    if (r == 0)
      con->SQLConnection->Commit();
    else
      con->SQLConnection->Rollback();
    return r;
  }
  // The age in days orders the contacts. Without an origin a contact is neither workshop nor
  // counter, which keeps its wait at the arrival state.
  void Contato(int contato, int diasAtras, const QVariant& origem = QVariant(QMetaType(QMetaType::QString))) {
    db->Exec(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, ORIGEM) values (1, 2, ?, ?, 'A', "
        "?)",
        {contato, QDateTime(hoje.addDays(-diasAtras), QTime(9, 0)), origem});
  }
};

// The wait starts in state 3, so one posting has to take it through both steps. The handover comes
// after the lines because it only picks up waits that have already arrived.
TEST_F(PendentesPostagem, APurchaseHandsItsOrderToTheWorkshopWaitAfterTheLines) {
  Oficina(3, 0);
  Espera(900, 10, 3, "3", 70, "PED1");
  PedidoLinha("PED1", 4, 0);
  Nota(1000, 4, "PED1");
  ASSERT_EQ(Posta(1000, "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  // Arrived (5) on the line, then handed over (7) after the lines: the request line allocated and
  // a service-order line of 3.
  EXPECT_EQ(Status(900), "7");
  EXPECT_EQ(db->Scalar("select SITUACAO from OFI_PECA_SOLICITADA").toInt(), 2);
  EXPECT_NEAR(Num("select QTD_ALOCADA from OFI_PECA_SOLICITADA"), 3, 1e-9);
  EXPECT_NEAR(Num("select sum(QUANTIDADE) from OFI_PECA_OS where CONTATO = 900 and NRO_OS = 70"), 3, 1e-9);
  // The 4 units of the note are added to the 10 in stock, including the 3 that went to the service
  // order.
  EXPECT_NEAR(Rev("QTD_CONTABIL"), 14, 1e-9);
}

struct TCasoChegada {
  const char* Nome;
  double BaixadaAntes;  // received earlier on the order line, not taken by any wait
  const char* Estados;  // states of the waits A (2) and B (3) after a receipt of 3
};

class PendentesChegada : public PendentesPostagem, public ::testing::WithParamInterface<TCasoChegada> {};

// Two waits of 2 and 3 units compete for a receipt of 3. If it covers both together with what came
// earlier, all arrive; otherwise they are served by age.
TEST_P(PendentesChegada, TheReceivedSumOfEarlierReceiptsCoversTheRest) {
  const TCasoChegada& k = GetParam();
  // Contacts without an origin: the handover after the lines leaves their states alone.
  Contato(801, 5);
  Contato(802, 3);
  Espera(801, 10, 2, "3", 0, "PED5");
  Espera(802, 10, 3, "3", 0, "PED5");
  // The 10 ordered units are well above all receipts, so the order line itself does not limit the
  // result.
  PedidoLinha("PED5", 10, k.BaixadaAntes);
  Nota(1001, 3, "PED5");
  ASSERT_EQ(Posta(1001, "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  // The states are joined in contact order into a text such as "56", where 5 is a full arrival and
  // 6 a partial one.
  EXPECT_EQ(db->Scalar("select list(trim(STATUS_PROVIDENCIA), '') from (select STATUS_PROVIDENCIA from "
                       "OFI_PECA_PENDENTE order by CONTATO)")
                .toString()
                .toStdString(),
            k.Estados);
}

// The two waits need 5 units in all, and the receipt brings 3: an earlier 2 makes up the 5, an
// earlier 1 reaches only 4. In that last case B has 1 left plus 1 earlier, 2 of its 3.
const TCasoChegada kCasosChegada[] = {
    // 3 received of 5 waiting, the earlier 2 cover the rest: every wait arrives.
    {"earlier_receipt_covers_the_rest", 2, "55"},
    // Nothing received before: A (oldest) wholly, B in part.
    {"no_earlier_receipt", 0, "56"},
    // 1 received before is not enough: the walk; B's 3 against 1 left and 1 earlier stays partial.
    {"earlier_receipt_too_small", 1, "56"},
};
// The names already consist of lower-case letters and underscores, so they are used without
// conversion.
INSTANTIATE_TEST_SUITE_P(Casos, PendentesChegada, ::testing::ValuesIn(kCasosChegada),
                         [](const ::testing::TestParamInfo<TCasoChegada>& i) { return std::string(i.param.Nome); });

// The state after a handover is written directly instead of being produced by a posting, so the
// exclusion is tested on its own.
TEST_F(PendentesPostagem, ExcludingThePurchaseGivesBackTheWorkshopAndCounterWaits) {
  // Workshop wait of item 10 on PED1, handed over: request allocated, service-order line, state 7.
  Oficina(3, 3);
  db->Exec("update OFI_PECA_SOLICITADA set SITUACAO = 2");
  Espera(900, 10, 3, "7", 70, "PED1");
  // Counter wait of item 20 on PED2, handed over: counter line committed, state 7.
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 2, 901, 'A', 'P')");
  db->Exec(
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
      "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, 901, 1, 20, 2, 2, 'S')");
  Espera(901, 20, 2, "7", 0, "PED2");
  // The date is set on both waits so that its removal can be seen afterwards.
  db->Exec("update OFI_PECA_PENDENTE set DTA_CONCLUSAO = ?", {hoje});
  // These counters stand as the two handovers would have left them: 3 budgeted for the workshop, 2
  // in negotiation for the counter and no commitment.
  db->Exec("update PEC_ITEM_REVENDA set QTD_ORCADA = 3 where ITEM_ESTOQUE = 10");
  db->Exec("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 2 where ITEM_ESTOQUE = 20");
  db->Exec("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 0");
  // The note is already posted, which is what makes its stock something to take back.
  Nota(1002, 3, "PED1", 10, "F");
  // A second line on the same note, for the other item and order, so one exclusion has to undo
  // both kinds of wait.
  db->Exec(
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET, PEDIDO, "
      "REVENDA_PEDIDO, CONFERENCIA, ORDEM_TRANSACAO) values (1, 2, 1002, '1', 'E01', 0, 2, 20, 2, 20, 20, 'PED2', 2, 'N', "
      "2)");
  ASSERT_EQ(Posta(1002, "E"), 0) << Servidor().getsPbMensagemTran().toStdString();
  // Exclusion removes the note header itself.
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 0);
  // Workshop: the request waits again, its service-order line is gone, the wait back in state 3.
  EXPECT_EQ(db->Scalar("select SITUACAO from OFI_PECA_SOLICITADA").toInt(), 4);
  EXPECT_NEAR(Num("select QTD_ALOCADA from OFI_PECA_SOLICITADA"), 0, 1e-9);
  EXPECT_EQ(db->Count("OFI_PECA_OS"), 0);
  EXPECT_EQ(Status(900), "3");
  EXPECT_NEAR(Rev("QTD_ORCADA"), 0, 1e-9);
  // Counter: the line no longer committed, the wait back in state 3 without its conclusion date.
  EXPECT_EQ(db->Scalar("select COMPROMETIDO from PEC_PECA_BALCAO").toString(), "N");
  EXPECT_NEAR(Num("select QTDE_COMPROMETIDA from PEC_PECA_BALCAO"), 0, 1e-9);
  EXPECT_EQ(Status(901), "3");
  EXPECT_TRUE(db->Scalar("select DTA_CONCLUSAO from OFI_PECA_PENDENTE where CONTATO = 901").isNull());
  EXPECT_NEAR(Rev("QTD_NEGOCIACAO", 20), 0, 1e-9);
  // The stock of both lines is taken out.
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 7, 1e-9);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 20), 8, 1e-9);
}

// The wait names no order, so it can only arrive if the posting binds it to PV1 first. Were the
// arrival looked up before the binding, the wait would stay in state 3.
TEST_F(PendentesPostagem, UnderTheVolvoBrandTypeThePostingBindsWaitsWithoutAnOrder) {
  apl->SetMarca("VOLV");
  apl->SetTipoMarca("Q");
  Contato(905, 2);
  db->Exec(
      "insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, QUANTIDADE, "
      "STATUS_PROVIDENCIA, DTA_INCLUSAO) values (1, 2, 905, 10, 1, 2, '3', ?)",
      {QDateTime(hoje.addDays(-2), QTime(9, 0))});
  // The purchase-order line names contact 905; the binding needs it to connect the contact with
  // the item.
  db->Exec(
      "insert into PEC_PECA_ORDEM_COMPRA (EMPRESA, REVENDA, ORDEM_COMPRA, ITEM_ESTOQUE, CONTATO) values (1, 2, 1, "
      "10, 905)");
  PedidoLinha("PV1", 4, 0);
  Nota(1003, 4, "PV1");
  ASSERT_EQ(Posta(1003, "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  // Bound to the order, then arrived on the same line.
  EXPECT_EQ(db->Scalar("select PEDIDO from OFI_PECA_PENDENTE").toString(), "PV1");
  // It stops at 5 because the contact has no origin and the handover leaves it alone.
  EXPECT_EQ(Status(905), "5");
}

// No pending-item row is seeded here. The order line itself names contact 900 and service order
// 70, and the posting finds the request line through them.
TEST_F(PendentesPostagem, ARenaultWarrantyPartWithoutStockFollowsTheEntryAndItsCancellation) {
  apl->SetMarca("RENA");
  db->Exec("insert into REN_PARAMETRO (EMPRESA, REVENDA, NOVA_GARANTIA) values (1, 2, 'S')");
  Oficina(2, 0);
  // The flag is set on the request line, and the posted note line is expected to carry it as well.
  db->Exec("update OFI_PECA_SOLICITADA set SEM_ESTOQUE = 'S'");
  db->Exec("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, TIPO) values (1, 2, 'G1', 'G')");
  // Type 480 is stored only on this order line, so finding it on the note line shows that the
  // posting copied it.
  db->Exec(
      "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, SITUACAO, "
      "CONTATO, NRO_OS, TIPO_PEDIDO_RENAULT) values (1, 2, 'G1', 10, 2, 0, '0', 900, 70, 480)");
  Nota(1004, 2, "G1");
  ASSERT_EQ(Posta(1004, "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(db->Scalar("select TIPO_PEDIDO_RENAULT from FAT_MOVIMENTO_ITEM").toInt(), 480);
  EXPECT_EQ(db->Scalar("select SEM_ESTOQUE from FAT_MOVIMENTO_ITEM").toString(), "S");
  EXPECT_EQ(db->Scalar("select SITUACAO from OFI_PECA_SOLICITADA").toInt(), 2);
  EXPECT_NEAR(Num("select QTD_ALOCADA from OFI_PECA_SOLICITADA"), 2, 1e-9);
  // Same row as a normal workshop handover produces, apart from the quantity of 2.
  EXPECT_EQ(Linhas("OFI_PECA_OS", "NRO_LANCAMENTO", {"NRO_LANCAMENTO"}).join("\n").toStdString(),
            "EMPRESA=1;REVENDA=2;NRO_OS=70;CONTATO=900;NRO_SOLICITACAO=1;NRO_LANCAMENTO_SOL=1;ITEM_ESTOQUE=10;"
            "VENDEDOR=33;TIPO_SERVICO=MEC;QUANTIDADE=2;VAL_DESCONTO=0;PER_DESCONTO=0;VAL_UNITARIO=12.5;"
            "TIPO_LANCAMENTO=1;TIPO_DESCONTO=V;SITUACAO=A;INDTOT=1;ITEM_RECON=<null>;EMPRESA_REFERENCIAL_ARMAZ=<null>;"
            "REVENDA_REFERENCIAL_ARMAZ=<null>;NOTA_FISCAL_REFERENCIAL_ARMAZ=<null>;SERIE_REFERENCIAL_ARMAZ=<null>;"
            "TRANSACAO_REFERENCIAL_ARMAZ=<null>;CONTADOR_REFERENCIAL_ARMAZ=<null>;"
            "CONTATO_NF_REMESSA=<null>;CONTATO_NF_RETORNO=<null>;"
            "VAL_FRETE=<null>;VAL_SEGURO=<null>;VAL_EMBALAGEM=<null>;VAL_ENCARGOS_FINANCEIROS=<null>;"
            "VALOR_ICMS_RETIDO=<null>;VAL_IPI=<null>;VAL_ICMS_COMO_DESCONTO=<null>;"
            "KIT=<null>;QTD_DEVOLVIDA=<null>;TIPO_ATENDIMENTO=<null>");
  // The same note is cancelled in a second transaction, which has to undo the allocation and
  // remove the service-order line.
  ASSERT_EQ(Posta(1004, "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(db->Scalar("select SITUACAO from OFI_PECA_SOLICITADA").toInt(), 4);
  EXPECT_NEAR(Num("select QTD_ALOCADA from OFI_PECA_SOLICITADA"), 0, 1e-9);
  EXPECT_EQ(db->Count("OFI_PECA_OS"), 0);
  // Back at the initial stock: 10 + 2 on entry, less 2 on cancellation.
  EXPECT_NEAR(Rev("QTD_CONTABIL"), 10, 1e-9);
}

}  // namespace pendentes_test
