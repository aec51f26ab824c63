// The settlement of a return note against the titles of the note it returns, on embedded
// Firebird: each case a hand-made sale, its titles and a return note, worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "tests/finance/IntegracaoFinanceiraTeste.h"

namespace {

constexpr int kNotaDevolucao = 77;
constexpr int kOperacaoDevolucao = 910;

class LiquidacaoDevolucaoTest : public IntegracaoFinanceiraTest {
 protected:
  void SetUp() override {
    IntegracaoFinanceiraTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) VALUES ('DE1', 'E', 'D')");
  }
  // The billed sale 400 (note kNota, operation kOperacaoNota) with one item line.
  void NotaOrigem(double total = 500.00) {
    Nota(400, "V51", total);
    db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET STATUS = 'F' WHERE FATOPERACAO = 400");
    db->Exec("INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM) VALUES (1, 1, ?, '1', 'V51', 1, 1, 1, 1)",
             {kNota});
  }
  // The return note 410 of the sale 400.
  void NotaDevolucao(double total) {
    db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, FATOPERACAO_ORIGINAL, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, "
             "DTA_DOCUMENTO, TOT_NOTA_FISCAL, STATUS) VALUES (1, 1, ?, '1', 'DE1', 1, ?, ?, 410, 400, 10, 3, "
             "'2026-12-05', '2026-12-05', ?, 'F')",
             {kNotaDevolucao, kCliente, kOperacaoDevolucao, total});
  }
  // A title of the sale with its condition; Pago of it already paid.
  void Titulo(const char* tipo, const char* duplicata, double valor, int condicao, double pago = 0) {
    db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
             "FATOPERACAO, CONDICAO, PAGAR_RECEBER, DTA_VENCIMENTO) VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?, 400, ?, 'R', "
             "'2026-12-31')",
             {kNota, QString::fromLatin1(duplicata), QString::fromLatin1(tipo), kCliente, valor,
              pago > 0 ? QStringLiteral("PP") : QStringLiteral("EM"), kOperacaoNota, condicao});
    if (pago > 0)
      db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
               "NRO_PAGAMENTO, VAL_PAGAMENTO) VALUES (1, 1, ?, ?, ?, ?, 1, 1, ?)",
               {kNota, QString::fromLatin1(duplicata), QString::fromLatin1(tipo), kCliente, pago});
  }
  // A condition of the return note settled automatically.
  void CondicaoAutomatica(int condicao, const char* letra, double valor, int contador, bool cartao = false) {
    Condicao(condicao, letra);
    db->Exec("UPDATE FAT_CONDICAO_PAGAMENTO SET DEVOLUCAO_AUTOMATICA = 'S', DEVOLUCAO_AUTOMATICA_CARTAO = ?, "
             "TIPO_CARTAO = ? WHERE CONDICAO = ?",
             {cartao ? QStringLiteral("S") : QStringLiteral("N"), cartao ? QStringLiteral("C") : QString(), condicao});
    Linha(410, condicao, contador, valor);
  }
  // Every title of the sale and the used vehicle's payable: type, number, installment, status and
  // what is still owed on it (value less payments and returns).
  QString Saldos() {
    return Linhas("select T.TIPO, T.TITULO, T.DUPLICATA, T.STATUS, T.VAL_TITULO - coalesce((select sum(P.VAL_PAGAMENTO) "
                  "from FIN_TITULO_PAGAMENTO P where P.TITULO = T.TITULO and P.DUPLICATA = T.DUPLICATA and P.TIPO = "
                  "T.TIPO and P.CLIENTE = T.CLIENTE), 0) - coalesce((select sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D "
                  "where D.TITULO = T.TITULO and D.DUPLICATA = T.DUPLICATA and D.TIPO = T.TIPO and D.CLIENTE = "
                  "T.CLIENTE), 0) from FIN_TITULO T order by T.TIPO, T.TITULO, T.DUPLICATA");
  }
  // What the customer owes on the titles that stand (not cancelled).
  QString Devido() {
    return Linhas("select coalesce(sum(T.VAL_TITULO - coalesce((select sum(P.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO "
                  "P where P.TITULO = T.TITULO and P.DUPLICATA = T.DUPLICATA and P.TIPO = T.TIPO and P.CLIENTE = "
                  "T.CLIENTE), 0) - coalesce((select sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D where D.TITULO = "
                  "T.TITULO and D.DUPLICATA = T.DUPLICATA and D.TIPO = T.TIPO and D.CLIENTE = T.CLIENTE), 0)), 0) from "
                  "FIN_TITULO T where T.TIPO = 'CR' and T.STATUS <> 'CA'");
  }
  // The cross references of a vehicle sale's settlements and of their reversal by a return note:
  // 31 CR PG 1.1.01 D / 1.1.02 C, 32 CP PG 2.1.01 D / 1.1.01 C, 33 CR ES 1.1.01 D / 1.1.02 C.
  void ReferenciasDaVendaComDesconto() {
    for (const auto& [seq, tipo, operacao, ref, debito, credito] :
         {std::tuple{1, "CR", "PG", 31, "1.1.01", "1.1.02"}, std::tuple{2, "CP", "PG", 32, "2.1.01", "1.1.01"},
          std::tuple{3, "CR", "ES", 33, "1.1.01", "1.1.02"}})
      db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
               "CONTA_CREDITO) VALUES (1, 0, ?, ?, ?, ?, ?, ?)",
               {seq, QString::fromLatin1(tipo), QString::fromLatin1(operacao), ref, QString::fromLatin1(debito),
                QString::fromLatin1(credito)});
  }
  // Each account's balance (debits less credits).
  QString Contas() {
    return Linhas("select CONTA, sum(case NATUREZA when 'D' then VALOR else -VALOR end) from CTB_LANCAMENTO_INTEGRACAO "
                  "group by CONTA order by CONTA");
  }
};

TEST_F(LiquidacaoDevolucaoTest, ConditionAboveEveryBalanceSettlesAllAndLeavesOneDifferenceTitle) {
  NotaOrigem();
  // The sale's titles: two receivables (one partly paid) and a card title.
  Condicao(5, "F");
  Linha(400, 5, 1, 200.00);
  Condicao(9, "T");
  db->Exec("UPDATE FAT_CONDICAO_PAGAMENTO SET TIPO_CARTAO = 'C' WHERE CONDICAO = 9");
  Linha(400, 9, 2, 50.00);
  Titulo("CR", "01", 100.00, 5);
  Titulo("CR", "02", 100.00, 5, 30.00);
  Titulo("CT", "01", 50.00, 9);
  // A payable of the return note's number already exists: the difference takes the next code.
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS) VALUES "
           "(1, 1, ?, '01', 'CP', ?, 10, 'EM')",
           {kNotaDevolucao, kCliente});
  NotaDevolucao(300.00);
  // The card condition first (automatic card return), then 250.00 against 100.00 + 70.00 open.
  CondicaoAutomatica(19, "T", 50.00, 1, true);
  CondicaoAutomatica(20, "F", 250.00, 2);
  Dias(20, {30}, 100);

  ASSERT_TRUE(Integra(410, QStringLiteral("D"))) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TIPO, DUPLICATA, SEQUENCIA, NRO_DEVOLUCAO, VAL_DEVOLUCAO, OPERACAO, DTA_DEVOLUCAO, USUARIO "
                   "from FIN_DEVOLUCAO order by TIPO, DUPLICATA"),
            "CR,01,1,1,100.00,910,2026-12-05,3|CR,02,1,1,70.00,910,2026-12-05,3|CT,01,1,1,50.00,null,2026-12-05,3");
  EXPECT_EQ(Linhas("select HISTORICO from FIN_DEVOLUCAO where TIPO = 'CR' and DUPLICATA = '01'"),
            "Nota Fiscal Devolução: 77\r\nDevolução efetuada no processo de devolução automática.");
  EXPECT_EQ(Linhas("select TIPO, DUPLICATA, STATUS from FIN_TITULO where TITULO = ? order by TIPO, DUPLICATA", {kNota}),
            "CR,01,DE|CR,02,DE|CT,01,DE");
  // The rest, 80.00, as one payable of the return note under the first free code.
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, PAGAR_RECEBER, TIPO_COBRANCA, AUTORIZACAO, STATUS, OPERACAO, "
                   "FATOPERACAO, CONDICAO, BANCO, CAIXA, PREVISAO, REFCRUZADA, DTA_EMISSAO, DTA_VENCIMENTO from "
                   "FIN_TITULO where TIPO = 'CP' and VAL_TITULO <> 10"),
            "77,02,80.00,P,P,S,EM,910,410,20,null,null,N,null,2026-12-05,2027-01-04");
  EXPECT_EQ(Linhas("select HISTORICO from FIN_TITULO where TIPO = 'CP' and DUPLICATA = '02'"),
            "Título gerado no processo de devolução automática da Nota Fiscal 77 operação 410.");
  // Nothing posted by title: no accounting, no operation of its own.
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO"), 0);
  EXPECT_EQ(db->Count("GER_OPERACAO"), 0);
}

TEST_F(LiquidacaoDevolucaoTest, ReturnByTitlePostsEachReturnAndTheDifference) {
  TdmIntegracaoContabil contabil;
  NotaOrigem();
  Condicao(5, "F");
  Linha(400, 5, 1, 100.00);
  Titulo("CR", "01", 100.00, 5);
  NotaDevolucao(160.00);
  CondicaoAutomatica(20, "F", 160.00, 1);
  Dias(20, {0}, 100);
  db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, INT_CONTABIL_DEV) VALUES (1, 1, 'T')");
  const struct {
    bool ComReferencias;
    bool Integra;
  } casos[] = {{false, false}, {true, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ComReferencias);
    if (c.ComReferencias) {
      db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
               "CONTA_CREDITO) VALUES (1, 0, 1, 'CR', 'DV', 41, '3.1.02', '1.1.04')");
      db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
               "CONTA_CREDITO) VALUES (1, 0, 2, 'CP', 'LC', 42, '3.1.02', '2.1.01')");
    }
    dialogos->Clear();
    const QString antes = Linhas("select count(*) from FIN_TITULO") + Linhas("select count(*) from FIN_DEVOLUCAO");
    EXPECT_EQ(Integra(410, QStringLiteral("D")), c.Integra) << dialogos->Texts().join("|").toStdString();
    if (!c.Integra) {
      // No cross reference for the difference title: a message, and the caller's rollback keeps
      // every table as it was.
      EXPECT_GE(dialogos->CallCount(), 1);
      EXPECT_EQ(Linhas("select count(*) from FIN_TITULO") + Linhas("select count(*) from FIN_DEVOLUCAO"), antes);
      continue;
    }
    EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select TIPO, VAL_DEVOLUCAO, OPERACAO from FIN_DEVOLUCAO"), "CR,100.00,910");
    EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, REFCRUZADA, REVENDA_REFCRUZADA from FIN_TITULO where "
                     "TIPO = 'CP'"),
              "77,01,60.00,42,1");
    // The return under the return note's operation and the difference title, each posted once.
    EXPECT_EQ(Linhas("select EVENTO, DOCUMENTO, DUPLICATA, NATUREZA, CONTA, VALOR from CTB_LANCAMENTO_INTEGRACAO "
                     "where OPERACAO = 910 order by EVENTO, NATUREZA"),
              "DEVOL_CR,1234,01,C,1.1.04,100.00|DEVOL_CR,1234,01,D,3.1.02,100.00|TITULO_CP,77,01,C,2.1.01,60.00|"
              "TITULO_CP,77,01,D,3.1.02,60.00");
  }
}

TEST_F(LiquidacaoDevolucaoTest, CancelledReturnNoteReopensItsTitles) {
  TdmIntegracaoContabil contabil;
  db->Exec(
      "INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
      "CONTA_CREDITO) VALUES (1, 0, 1, 'CR', 'DV', 41, '3.1.02', '1.1.04')");
  // Automatic return on (branch A) and off (branch P).
  for (const char* automatica : {"S", "N"}) {
    SCOPED_TRACE(automatica);
    for (const char* t : {"FIN_TITULO", "FIN_TITULO_PAGAMENTO", "FIN_DEVOLUCAO", "FAT_MOVIMENTO_CAPA",
                          "FAT_MOVIMENTO_ITEM", "FAT_OPERACAO_CONDICAO", "FAT_CONDICAO_DIAS", "FAT_CONDICAO_PAGAMENTO",
                          "FIN_PARAMETRO", "CTB_LANCAMENTO_INTEGRACAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, DEVOLUCAO_AUTOMATICA) VALUES (1, 1, ?)",
             {QString::fromLatin1(automatica)});
    // The sale: receivables of 100.00 and 100.00 (30.00 paid), a card title of 50.00.
    NotaOrigem();
    Condicao(5, "F");
    Linha(400, 5, 1, 200.00);
    Condicao(9, "T");
    db->Exec("UPDATE FAT_CONDICAO_PAGAMENTO SET TIPO_CARTAO = 'C' WHERE CONDICAO = 9");
    Linha(400, 9, 2, 50.00);
    Titulo("CR", "01", 100.00, 5);
    Titulo("CR", "02", 100.00, 5, 30.00);
    Titulo("CT", "01", 50.00, 9);
    // The return note of 300.00: 100.00 + 70.00 under its operation, the card's 50.00 without one,
    // 80.00 left as its difference payable.
    NotaDevolucao(300.00);
    CondicaoAutomatica(19, "T", 50.00, 1, true);
    CondicaoAutomatica(20, "F", 250.00, 2);
    Dias(20, {30}, 100);
    ASSERT_TRUE(Integra(410, QStringLiteral("D"))) << dialogos->Texts().join("|").toStdString();
    ASSERT_EQ(Linhas("select TIPO, DUPLICATA, VAL_DEVOLUCAO, OPERACAO from FIN_DEVOLUCAO order by TIPO, DUPLICATA"),
              "CR,01,100.00,910|CR,02,70.00,910|CT,01,50.00,null");
    ASSERT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, OPERACAO from FIN_TITULO where TIPO = 'CP'"),
              "77,01,80.00,910");
    // A costing-formula title of the sale of 100.00: 40.00 returned by this note under an
    // operation of its own and posted ("D"), 20.00 by another return note (78).
    db->Exec(
        "INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
        "FATOPERACAO, PAGAR_RECEBER, ORIGEM_FORMULA_CUSTEIO, DTA_VENCIMENTO) VALUES (1, 1, ?, '03', 'CR', ?, 100, "
        "'PP', ?, 400, 'R', 'S', '2026-12-31')",
        {kNota, kCliente, kOperacaoNota});
    db->Exec(
        "INSERT INTO FIN_DEVOLUCAO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, NRO_DEVOLUCAO, "
        "VAL_DEVOLUCAO, OPERACAO, HISTORICO, DTA_DEVOLUCAO, USUARIO) VALUES (1, 1, ?, '03', 'CR', ?, 1, 1, 40, 920, "
        "?, '2026-12-05', 3)",
        {kNota, kCliente, QStringLiteral("Nota Fiscal Devolução: 77\r\nFórmula de custeio")});
    db->Exec(
        "INSERT INTO FIN_DEVOLUCAO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, NRO_DEVOLUCAO, "
        "VAL_DEVOLUCAO, OPERACAO, HISTORICO, DTA_DEVOLUCAO, USUARIO) VALUES (1, 1, ?, '03', 'CR', ?, 2, 2, 20, 930, "
        "?, '2026-12-05', 3)",
        {kNota, kCliente, QStringLiteral("Nota Fiscal Devolução: 78\r\nFórmula de custeio")});
    con->SQLConnection->StartTransaction();
    ASSERT_TRUE(contabil.LancaContabilidade("D", con->SQLConnection, 1, 1, 920, 920, 3, "null", 0, 0, "03", 41,
                                            QString::number(kNota)));
    con->SQLConnection->Commit();

    dialogos->Clear();
    ASSERT_TRUE(Integra(410, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 8)))
        << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
    // No return row of the note is left: only the other note's.
    EXPECT_EQ(Linhas("select TIPO, DUPLICATA, VAL_DEVOLUCAO, OPERACAO from FIN_DEVOLUCAO"), "CR,03,20.00,930");
    EXPECT_EQ(Linhas("select TIPO, DUPLICATA, STATUS, DTA_ULTIMA_ALTERACAO from FIN_TITULO where TITULO = ? order by "
                     "TIPO, DUPLICATA",
                     {kNota}),
              "CR,01,EM,2026-12-08|CR,02,PP,2026-12-08|CR,03,PP,2026-12-08|CT,01,EM,2026-12-08");
    // Owed again: 100.00 + 70.00 + 50.00 + 80.00.
    EXPECT_EQ(Linhas("select sum(T.VAL_TITULO - coalesce((select sum(P.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO P "
                     "where P.TITULO = T.TITULO and P.DUPLICATA = T.DUPLICATA and P.TIPO = T.TIPO), 0) - "
                     "coalesce((select sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D where D.TITULO = T.TITULO and "
                     "D.DUPLICATA = T.DUPLICATA and D.TIPO = T.TIPO), 0)) from FIN_TITULO T where T.OPERACAO = ?",
                     {kOperacaoNota}),
              "300.00");
    // The difference payable went with the note; the formula return's posting is reversed.
    EXPECT_EQ(Titulos("TIPO = 'CP'"), 0);
    EXPECT_EQ(Linhas("select TIPO, EVENTO, CONTA, NATUREZA, VALOR, ESTORNADO, DTA_LANCAMENTO from "
                     "CTB_LANCAMENTO_INTEGRACAO order by LANCAMENTO"),
              "T,DEVOL_CR,3.1.02,D,40.00,S,2026-12-05|T,DEVOL_CR,1.1.04,C,40.00,S,2026-12-05|"
              "C,DEVOL_CR,3.1.02,C,40.00,N,2026-12-08|C,DEVOL_CR,1.1.04,D,40.00,N,2026-12-08");
  }
}

TEST_F(LiquidacaoDevolucaoTest, ConditionValuesAreSettledWhateverTheirAmount) {
  // 9999.00 is an amount like any other: the title is settled and nothing is left over.
  const struct {
    double Condicao, Titulo;
    const char* Status;
    int Diferencas;
  } casos[] = {{9999.00, 9999.00, "DE", 0}, {9999.00, 10000.00, "PP", 0}, {10000.00, 9999.00, "DE", 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Condicao);
    for (const char* t : {"FIN_TITULO", "FIN_DEVOLUCAO", "FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM",
                          "FAT_OPERACAO_CONDICAO", "FAT_CONDICAO_DIAS", "FAT_CONDICAO_PAGAMENTO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    NotaOrigem();
    Condicao(5, "N");
    Linha(400, 5, 1, c.Titulo);
    Titulo("CR", "01", c.Titulo, 5);
    NotaDevolucao(c.Condicao);
    CondicaoAutomatica(20, "N", c.Condicao, 1);
    Dias(20, {0}, 100);
    ASSERT_TRUE(Integra(410, QStringLiteral("D"))) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select VAL_DEVOLUCAO from FIN_DEVOLUCAO"), QString::number(c.Condicao < c.Titulo ? c.Condicao : c.Titulo, 'f', 2));
    EXPECT_EQ(Linhas("select STATUS from FIN_TITULO where TIPO = 'CR'"), QString::fromLatin1(c.Status));
    EXPECT_EQ(Titulos("TIPO = 'CP'"), c.Diferencas);
  }
}

// A vehicle sale of 50,000.00 in three receivables matched to the proposal's payments: CR
// 1234-01 28,500.00 left to pay, CR 1234-02 20,000.00 paid by the used vehicle (its payable CP
// 88-01 of 20,000.00 settled against it, operation 1), CR 1234-03 1,500.00 the factory discount
// aggregated to the sale (condition 6, paid under operation 2). Cross references: CR "PG" 31
// (debit 1.1.01, credit 1.1.02), CP "PG" 32 (debit 2.1.01, credit 1.1.01), CR "ES" 33 (debit
// 1.1.01, credit 1.1.02).
//   After the sale: CR 01 EM 28,500.00 owed; CR 02 PT 0.00; CR 03 PT 0.00; CP 88-01 PT 0.00.
//   Postings: op 1 PAGTO_CP 2.1.01 D / 1.1.01 C 20,000.00, PAGTO_CR 1.1.01 D / 1.1.02 C
//   20,000.00; op 2 PAGTO_CR 1.1.01 D / 1.1.02 C 1,500.00. Balances: 1.1.01 +20,000.00 -
//   20,000.00 + 1,500.00 = 1,500.00; 1.1.02 -21,500.00; 2.1.01 20,000.00.
// The return note 77 of 30,000.00 (operation 910, processing date 05/12): the discount's
// payments are reversed first (-1,500.00 on CR 03 under the new operation 3, posted "EP": 1.1.01
// D -1,500.00 / 1.1.02 C -1,500.00) and CR 03 is returned whole (1,500.00); 30,000.00 - 1,500.00
// = 28,500.00 returns CR 01 whole; CR 02 has nothing open. Nothing is left for a difference title.
//   After it: CR 01 DE 0.00; CR 02 PT 0.00; CR 03 DE 1,500.00 - (1,500.00 - 1,500.00) - 1,500.00
//   = 0.00; owed 0.00. Balances: 1.1.01 1,500.00 - 1,500.00 = 0.00; 1.1.02 -21,500.00 +
//   1,500.00 = -20,000.00; 2.1.01 20,000.00.
// The return note cancelled (08/12): both returns deleted, and the reversal of the discount's
// payments with them, its posting reversed (1.1.01 C -1,500.00, 1.1.02 D -1,500.00): CR 01 EM
// 28,500.00 owed, CR 03 PT again (paid 1,500.00 by the discount); owed 28,500.00 (before: CR 03
// reopened "EM" and 30,000.00 owed); balances back to the sale's: 1.1.01 1,500.00, 1.1.02
// -21,500.00, 2.1.01 20,000.00. A reversal written before the reversal named its return note
// (the link empty) is taken back the same way. Without the accounting module the return note
// cannot reverse the discount's posted payments: it fails and writes nothing.
TEST_F(LiquidacaoDevolucaoTest, CancellingAReturnNoteTakesBackTheReversalOfTheDiscountPayments) {
  for (const bool ligado : {true, false}) {
    SCOPED_TRACE(ligado ? "reversal linked to its return note" : "reversal written before the link");
    for (const char* t : {"FIN_TITULO", "FIN_TITULO_PAGAMENTO", "FIN_DEVOLUCAO", "FAT_MOVIMENTO_CAPA",
                          "FAT_MOVIMENTO_ITEM", "FAT_OPERACAO_CONDICAO", "FAT_CONDICAO_DIAS", "FAT_CONDICAO_PAGAMENTO",
                          "CTB_LANCAMENTO_INTEGRACAO", "CTB_REF_CRUZADA", "VEI_PROPOSTA", "VEI_PAGAMENTO",
                          "VEI_PARAMETRO", "GER_OPERACAO", "GER_NUMERADOR"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    auto contabil = std::make_unique<TdmIntegracaoContabil>();
    ReferenciasDaVendaComDesconto();
    db->Exec("INSERT INTO VEI_PARAMETRO (EMPRESA, REVENDA, DESC_AGREGADO_CON_PAG_NOVOS) VALUES (1, 1, 6)");
    NotaOrigem(50000.00);
    Condicao(5, "F");
    Dias(5, {30}, 100);
    Condicao(6, "F");
    Dias(6, {30}, 100);
    Linha(400, 5, 1, 28500.00);
    Linha(400, 5, 2, 20000.00);
    Linha(400, 6, 3, 1500.00);
    db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
             {kContato});
    db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
             "PAGAR_RECEBER) VALUES (1, 1, 88, '01', 'CP', ?, 20000, 'EM', 880, 'P')",
             {kCliente});
    db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO) "
             "VALUES (1, 1, 1, 1, 1, 28500)");
    db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
             "AVALIACAO, USADO_CP_EMPRESA, USADO_CP_REVENDA, USADO_CP_TITULO, USADO_CP_DUPLICATA, USADO_CP_CLIENTE, "
             "USADO_CP_TIPO) VALUES (1, 1, 1, 1, 2, 20000, 5, 1, 1, 88, '01', ?, 'CP')",
             {kCliente});
    db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
             "DESCONTO_AGREGADO, DES_PAGAMENTO) VALUES (1, 1, 1, 1, 3, 1500, 'S', 'Desconto de fábrica')");
    ASSERT_TRUE(Integra(400)) << dialogos->Texts().join("|").toStdString();
    ASSERT_EQ(Saldos(), "CP,88,01,PT,0.00|CR,1234,01,EM,28500.00|CR,1234,02,PT,0.00|CR,1234,03,PT,0.00");
    ASSERT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_PAGAMENTO, OPERACAO from FIN_TITULO_PAGAMENTO order by TIPO, "
                     "TITULO, DUPLICATA, SEQUENCIA"),
              "CP,88,01,20000.00,1|CR,1234,02,20000.00,1|CR,1234,03,1500.00,2");
    ASSERT_EQ(Contas(), "1.1.01,1500.00|1.1.02,-21500.00|2.1.01,20000.00");
    const QString depoisDaVenda = Saldos() + Contas();

    NotaDevolucao(30000.00);
    CondicaoAutomatica(20, "F", 30000.00, 1);
    Dias(20, {30}, 100);
    // Without the accounting module: the discount's payments are posted, so they cannot be
    // reversed; nothing is written.
    contabil.reset();
    dialogos->Clear();
    EXPECT_FALSE(Integra(410, QStringLiteral("D"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 5)));
    EXPECT_EQ(dialogos->Texts(),
              QStringList{QStringLiteral("O título CR 1234-03 tem lançamentos contábeis em aberto e a integração "
                                         "contábil não está disponível para estorná-los.")});
    EXPECT_EQ(Saldos() + Contas(), depoisDaVenda);
    EXPECT_EQ(db->Count("FIN_DEVOLUCAO"), 0);

    contabil = std::make_unique<TdmIntegracaoContabil>();
    dialogos->Clear();
    ASSERT_TRUE(Integra(410, QStringLiteral("D"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 5)))
        << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select TIPO, DUPLICATA, VAL_DEVOLUCAO, OPERACAO from FIN_DEVOLUCAO order by TIPO, DUPLICATA"),
              "CR,01,28500.00,910|CR,03,1500.00,910");
    EXPECT_EQ(Linhas("select DUPLICATA, SEQUENCIA, VAL_PAGAMENTO, OPERACAO, TIPO_TRANSACAO, LCTO_ESTORNO, "
                     "OPERACAO_DEVOLUCAO, DTA_PAGAMENTO from FIN_TITULO_PAGAMENTO where LCTO_ESTORNO = 1"),
              "03,2,-1500.00,3,EN,1,910,2026-12-05");
    EXPECT_EQ(Saldos(), "CP,88,01,PT,0.00|CR,1234,01,DE,0.00|CR,1234,02,PT,0.00|CR,1234,03,DE,0.00");
    EXPECT_EQ(Devido(), "0.00");
    EXPECT_EQ(Linhas("select OPERACAO, EVENTO, CONTA, NATUREZA, VALOR from CTB_LANCAMENTO_INTEGRACAO where OPERACAO "
                     "= 3 order by LANCAMENTO"),
              "3,PAGTO_CR,1.1.01,D,-1500.00|3,PAGTO_CR,1.1.02,C,-1500.00");
    EXPECT_EQ(Contas(), "1.1.01,0.00|1.1.02,-20000.00|2.1.01,20000.00");
    if (!ligado) db->Exec("UPDATE FIN_TITULO_PAGAMENTO SET OPERACAO_DEVOLUCAO = NULL");

    dialogos->Clear();
    ASSERT_TRUE(Integra(410, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 8)))
        << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(db->Count("FIN_DEVOLUCAO"), 0);
    EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_PAGAMENTO, OPERACAO from FIN_TITULO_PAGAMENTO order by TIPO, "
                     "TITULO, DUPLICATA, SEQUENCIA"),
              "CP,88,01,20000.00,1|CR,1234,02,20000.00,1|CR,1234,03,1500.00,2");
    EXPECT_EQ(Saldos(), "CP,88,01,PT,0.00|CR,1234,01,EM,28500.00|CR,1234,02,PT,0.00|CR,1234,03,PT,0.00");
    EXPECT_EQ(Devido(), "28500.00");
    EXPECT_EQ(Linhas("select TIPO, EVENTO, CONTA, NATUREZA, VALOR, DTA_LANCAMENTO from CTB_LANCAMENTO_INTEGRACAO "
                     "where OPERACAO = 3 and TIPO = 'C' order by LANCAMENTO"),
              "C,PAGTO_CR,1.1.01,C,-1500.00,2026-12-08|C,PAGTO_CR,1.1.02,D,-1500.00,2026-12-08");
    EXPECT_EQ(Contas(), "1.1.01,1500.00|1.1.02,-21500.00|2.1.01,20000.00");
    EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO = 'T' and ESTORNADO = 'N' and OPERACAO = 3"), 0);
  }
}

// The vehicle sale 9001 (operation 900, 01/12/2026) of 50,000.00: condition 5 in two parcels
// (CR 9001-01 and 9001-02 of 14,250.00, proposal payments 1 and 2), condition 6 the trade-in (CR
// 9001-03 of 20,000.00, proposal payment 3 with appraisal 5, settled against the used vehicle's
// payable CP 3500-01 of 20,000.00 under operation 1) and condition 7 the factory discount
// aggregated to the sale (CR 9001-04 of 1,500.00, proposal payment 4, settled under operation 2).
// Postings by cross reference (31 CR PG: 1.1.01 D / 1.1.02 C; 32 CP PG: 2.1.01 D / 1.1.01 C; 33
// CR ES: 1.1.01 D / 1.1.02 C):
//   sale:  op 1 CP 2.1.01 D 20,000 / 1.1.01 C 20,000, CR-03 1.1.01 D 20,000 / 1.1.02 C 20,000;
//          op 2 CR-04 1.1.01 D 1,500 / 1.1.02 C 1,500
//          -> 1.1.01 = -20,000 + 20,000 + 1,500 = 1,500; 1.1.02 = -21,500; 2.1.01 = 20,000.
// The return note 77 (operation 910, 05/12) of 10,000.00 under automatic return takes the
// discount back whole: payment #2 of -1,500.00 on -04 ("EN", reversal, "EP" posting on 33:
// 1.1.01 D -1,500 / 1.1.02 C -1,500), a return of 1,500.00 on -04 and of the rest, 10,000 - 1,500
// = 8,500.00, on -01 (14,250 - 8,500 = 5,750.00 left there)
//          -> 1.1.01 = 1,500 - 1,500 = 0.00; 1.1.02 = -21,500 + 1,500 = -20,000; 2.1.01 = 20,000.
// Cancelling the sale (08/12) goes through while the return note stands: the trade-in's two
// payments and the discount's own payment (#1, 1,500.00) are deleted and their postings reversed
// (op 1: 2.1.01 C 20,000 / 1.1.01 D 20,000 and 1.1.01 C 20,000 / 1.1.02 D 20,000; op 2: 1.1.01 C
// 1,500 / 1.1.02 D 1,500), CP 3500-01 is owed again (EM, 20,000.00), the four receivables are
// cancelled, the proposal payments let go; the return note's rows stay (its returns of 1,500.00
// and 8,500.00, its payment #2 of -1,500.00 and the "EP" posting)
//          -> 1.1.01 = 0 + 20,000 - 20,000 - 1,500 = -1,500; 1.1.02 = -20,000 + 20,000 + 1,500 =
//             1,500; 2.1.01 = 20,000 - 20,000 = 0.00.
// Cancelling the return note then (09/12) deletes its returns and its reversal, reverses the "EP"
// posting (1.1.01 C -1,500 / 1.1.02 D -1,500): every receivable stays cancelled, no payment is
// left and every account is back at 0.00. (Before: the sale's cancellation stopped at CR 9001-04,
// whose only row left was the return note's reversal.)
TEST_F(LiquidacaoDevolucaoTest, ASaleIsCancelledWhileTheReturnNoteThatReversedItsDiscountStands) {
  TdmIntegracaoContabil contabil;
  ReferenciasDaVendaComDesconto();
  db->Exec("INSERT INTO VEI_PARAMETRO (EMPRESA, REVENDA, DESC_AGREGADO_CON_PAG_NOVOS) VALUES (1, 1, 7)");
  constexpr int kVenda = 9001;
  db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
           "TOT_NOTA_FISCAL, CONTATO, STATUS) VALUES (1, 1, ?, '1', 'V51', 1, ?, ?, 400, 10, 3, '2026-12-01', "
           "'2026-12-01', 50000, ?, 'F')",
           {kVenda, kCliente, kOperacaoNota, kContato});
  db->Exec("INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM) VALUES (1, 1, ?, '1', 'V51', 1, 1, 1, 1)",
           {kVenda});
  Condicao(5, "F");
  Dias(5, {30, 60}, 50);
  Condicao(7, "F");
  Dias(7, {30}, 100);
  Condicao(6, "F");
  Dias(6, {30}, 100);
  Linha(400, 5, 1, 28500.00);
  Linha(400, 6, 2, 20000.00);
  Linha(400, 7, 3, 1500.00);
  db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
           {kContato});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
           "PAGAR_RECEBER) VALUES (1, 1, 3500, '01', 'CP', ?, 20000, 'EM', 880, 'P')",
           {kCliente});
  for (int numero : {1, 2})
    db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO) "
             "VALUES (1, 1, 1, 1, ?, 14250)",
             {numero});
  db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
           "AVALIACAO, USADO_CP_EMPRESA, USADO_CP_REVENDA, USADO_CP_TITULO, USADO_CP_DUPLICATA, USADO_CP_CLIENTE, "
           "USADO_CP_TIPO) VALUES (1, 1, 1, 1, 3, 20000, 5, 1, 1, 3500, '01', ?, 'CP')",
           {kCliente});
  db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
           "DESCONTO_AGREGADO, DES_PAGAMENTO) VALUES (1, 1, 1, 1, 4, 1500, 'S', 'Desconto de fábrica')");
  ASSERT_TRUE(Integra(400)) << dialogos->Texts().join("|").toStdString();
  ASSERT_EQ(Saldos(),
            "CP,3500,01,PT,0.00|CR,9001,01,EM,14250.00|CR,9001,02,EM,14250.00|CR,9001,03,PT,0.00|CR,9001,04,PT,0.00");
  ASSERT_EQ(Contas(), "1.1.01,1500.00|1.1.02,-21500.00|2.1.01,20000.00");

  NotaDevolucao(10000.00);
  CondicaoAutomatica(20, "F", 10000.00, 1);
  Dias(20, {30}, 100);
  ASSERT_TRUE(Integra(410, QStringLiteral("D"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 5)))
      << dialogos->Texts().join("|").toStdString();
  const QString pagamentosDevolucao = QStringLiteral("CR,9001,04,2,-1500.00,EN,1,910");
  const QString devolucoes = QStringLiteral("CR,01,8500.00,910|CR,04,1500.00,910");
  const auto pagamentos = [&] {
    return Linhas("select TIPO, TITULO, DUPLICATA, NRO_PAGAMENTO, VAL_PAGAMENTO, TIPO_TRANSACAO, LCTO_ESTORNO, "
                  "OPERACAO_DEVOLUCAO from FIN_TITULO_PAGAMENTO order by TIPO, TITULO, DUPLICATA, NRO_PAGAMENTO");
  };
  const auto retornos = [&] {
    return Linhas("select TIPO, DUPLICATA, VAL_DEVOLUCAO, OPERACAO from FIN_DEVOLUCAO order by TIPO, DUPLICATA");
  };
  ASSERT_EQ(retornos(), devolucoes);
  ASSERT_EQ(pagamentos(), "CP,3500,01,1,20000.00,null,null,null|CR,9001,03,1,20000.00,null,null,null|"
                          "CR,9001,04,1,1500.00,null,null,null|" +
                              pagamentosDevolucao);
  ASSERT_EQ(Saldos(),
            "CP,3500,01,PT,0.00|CR,9001,01,PP,5750.00|CR,9001,02,EM,14250.00|CR,9001,03,PT,0.00|CR,9001,04,DE,0.00");
  ASSERT_EQ(Contas(), "1.1.01,0.00|1.1.02,-20000.00|2.1.01,20000.00");

  dialogos->Clear();
  ASSERT_TRUE(Integra(400, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 8)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, STATUS, VAL_TITULO from FIN_TITULO order by TIPO, TITULO, "
                   "DUPLICATA"),
            "CP,3500,01,EM,20000.00|CR,9001,01,CA,14250.00|CR,9001,02,CA,14250.00|CR,9001,03,CA,20000.00|"
            "CR,9001,04,CA,1500.00");
  EXPECT_EQ(pagamentos(), pagamentosDevolucao) << "the return note's reversal is left to it";
  EXPECT_EQ(retornos(), devolucoes);
  EXPECT_EQ(Linhas("select NUMERO_PAGAMENTO, TITULO from VEI_PAGAMENTO order by 1"), "1,null|2,null|3,null|4,null");
  EXPECT_EQ(Devido(), "0.00");
  EXPECT_EQ(Contas(), "1.1.01,-1500.00|1.1.02,1500.00|2.1.01,0.00");
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO = 'T' and ESTORNADO = 'N'"), 2) << "the EP posting stands";

  dialogos->Clear();
  ASSERT_TRUE(Integra(410, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 9)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(db->Count("FIN_DEVOLUCAO"), 0);
  EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO"), 0);
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, STATUS from FIN_TITULO order by TIPO, TITULO, DUPLICATA"),
            "CP,3500,01,EM|CR,9001,01,CA|CR,9001,02,CA|CR,9001,03,CA|CR,9001,04,CA");
  EXPECT_EQ(Devido(), "0.00");
  EXPECT_EQ(Contas(), "1.1.01,0.00|1.1.02,0.00|2.1.01,0.00");
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO = 'T' and ESTORNADO = 'N'"), 0);
}

// A sale of 400.00 in CR 1234-01 and 1234-02 of 200.00; the return note 77 returns 150.00 of 01
// (status "PP", posted by title on cross reference 41: 3.1.02 D / 1.1.04 C 150.00). The sale is
// cancelled (06/12): a return is no payment, so both receivables are cancelled ("CA") and the
// return row stays; owed 0.00. Then the return note is cancelled (08/12): its row is deleted and
// its posting reversed (3.1.02 C / 1.1.04 D 150.00, both accounts back to 0.00), and 01 stays
// cancelled (before: "EM", 200.00 owed on a cancelled sale).
TEST_F(LiquidacaoDevolucaoTest, ACancelledTitleStaysCancelledWhenItsReturnNoteIsCancelled) {
  TdmIntegracaoContabil contabil;
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 1, 'CR', 'DV', 41, '3.1.02', '1.1.04')");
  db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, INT_CONTABIL_DEV) VALUES (1, 1, 'T')");
  NotaOrigem(400.00);
  Condicao(5, "F");
  Dias(5, {30, 60}, 50);
  Linha(400, 5, 1, 400.00);
  ASSERT_TRUE(Integra(400)) << dialogos->Texts().join("|").toStdString();
  ASSERT_EQ(Saldos(), "CR,1234,01,EM,200.00|CR,1234,02,EM,200.00");
  NotaDevolucao(150.00);
  CondicaoAutomatica(20, "F", 150.00, 1);
  Dias(20, {30}, 100);
  ASSERT_TRUE(Integra(410, QStringLiteral("D"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 5)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select DUPLICATA, VAL_DEVOLUCAO, OPERACAO from FIN_DEVOLUCAO"), "01,150.00,910");
  EXPECT_EQ(Saldos(), "CR,1234,01,PP,50.00|CR,1234,02,EM,200.00");
  EXPECT_EQ(Devido(), "250.00");
  EXPECT_EQ(Contas(), "1.1.04,-150.00|3.1.02,150.00");

  ASSERT_TRUE(Integra(400, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 6)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select DUPLICATA, STATUS, DTA_CANCELAMENTO from FIN_TITULO order by DUPLICATA"),
            "01,CA,2026-12-06|02,CA,2026-12-06");
  EXPECT_EQ(Linhas("select DUPLICATA, VAL_DEVOLUCAO from FIN_DEVOLUCAO"), "01,150.00");
  EXPECT_EQ(Devido(), "0.00");

  dialogos->Clear();
  ASSERT_TRUE(Integra(410, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 8)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(db->Count("FIN_DEVOLUCAO"), 0);
  EXPECT_EQ(Linhas("select DUPLICATA, STATUS, DTA_ULTIMA_ALTERACAO from FIN_TITULO order by DUPLICATA"),
            "01,CA,2026-12-06|02,CA,2026-12-06");
  EXPECT_EQ(Devido(), "0.00");
  EXPECT_EQ(Linhas("select TIPO, CONTA, NATUREZA, VALOR, DTA_LANCAMENTO, ESTORNADO from CTB_LANCAMENTO_INTEGRACAO "
                   "order by LANCAMENTO"),
            "T,3.1.02,D,150.00,2026-12-05,S|T,1.1.04,C,150.00,2026-12-05,S|C,3.1.02,C,150.00,2026-12-08,N|"
            "C,1.1.04,D,150.00,2026-12-08,N");
  EXPECT_EQ(Contas(), "1.1.04,0.00|3.1.02,0.00");
}

// Two conditions of the return note 77 settled whole as difference titles, advances by the
// parameter: 100.00 and 60.00 for the customer, whose last advance is AD 5-01. Both are one advance
// of the note, AD 6, in two installments: 6-01 100.00 and 6-02 60.00 (before: 6-01 and 7-01).
TEST_F(LiquidacaoDevolucaoTest, TwoAdvanceDifferenceTitlesOfOneReturnNoteAreInstallmentsOfOneAdvance) {
  db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, TIPO_DEVOLUCAO_AUTOMATICA) VALUES (1, 1, 2)");
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS) VALUES "
           "(1, 1, 5, '01', 'AD', ?, 10, 'EM')",
           {kCliente});
  NotaOrigem();
  NotaDevolucao(160.00);
  CondicaoAutomatica(20, "P", 100.00, 1);
  Dias(20, {0}, 100);
  CondicaoAutomatica(21, "P", 60.00, 2);
  Dias(21, {0}, 100);
  ASSERT_TRUE(Integra(410, QStringLiteral("D"))) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, PAGAR_RECEBER, CONDICAO from FIN_TITULO where TIPO = 'AD' "
                   "and FATOPERACAO = 410 order by TITULO, DUPLICATA"),
            "6,01,100.00,P,20|6,02,60.00,P,21");
}

}  // namespace
