// The settlement of a return note against the titles of the note it returns, on embedded
// Firebird: each case a hand-made sale, its titles and a return note, worked out by hand.
#include <gtest/gtest.h>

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
  void NotaOrigem() {
    Nota(400, "V51", 500.00);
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

}  // namespace
