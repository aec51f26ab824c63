// The reversal of a cancelled note and the automatic return of its value on embedded Firebird:
// each case a hand-made note whose rows were worked out by hand.
#include <gtest/gtest.h>

#include "tests/finance/IntegracaoFinanceiraTeste.h"

namespace {

class EstornoFinanceiroTest : public IntegracaoFinanceiraTest {
 protected:
  void CaixaAberto(int caixa, const QStringList& dias) {
    db->Exec("INSERT INTO FIN_CAIXA (EMPRESA, REVENDA, CAIXA, CAIXA_INATIVO, OPERACIONAL) VALUES (1, 1, ?, 'N', 'N')",
             {caixa});
    for (const QString& d : dias)
      db->Exec("INSERT INTO FIN_SALDO_CAIXA (EMPRESA, REVENDA, CAIXA, DTA_SALDO, DIA_ENCERRADO, VAL_SALDO) VALUES "
               "(1, 1, ?, ?, 'N', 0)",
               {caixa, d});
  }
  // A title of the note's operation written by hand.
  void Titulo(int fatOperacao, const char* tipo, const char* duplicata, double valor, int condicao,
              const char* pagarReceber = "R") {
    db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
             "FATOPERACAO, CONDICAO, EXCLUI_TITULO_NA_DEVOLUCAO, PAGAR_RECEBER, DTA_VENCIMENTO) VALUES (1, 1, ?, ?, ?, ?, "
             "?, 'EM', ?, ?, ?, 'S', ?, '2026-12-31')",
             {kNota, QString::fromLatin1(duplicata), QString::fromLatin1(tipo), kCliente, valor, kOperacaoNota,
              fatOperacao, condicao, QString::fromLatin1(pagarReceber)});
  }
  void CondicaoDevolucaoAutomatica(int condicao) {
    Condicao(condicao, "F");
    db->Exec("UPDATE FAT_CONDICAO_PAGAMENTO SET DEVOLUCAO_AUTOMATICA = 'S' WHERE CONDICAO = ?", {condicao});
    Dias(condicao, {30}, 100);
  }
  // Every table the reversal may touch, row by row.
  QString Tudo() {
    QStringList t{Estado()};
    t << Linhas("select TIPO, TITULO, DUPLICATA, CAIXA, STATUS, VAL_TITULO, PAGAR_RECEBER, DTA_CANCELAMENTO, "
                "USUARIO_OPERACAO, OPERACAO from FIN_TITULO order by 1, 2, 3, 4, 7");
    for (const char* tabela : {"FIN_HISTORICO_TITULO", "FIN_RECIBO", "FIN_DEVOLUCAO", "FIN_TITULO_ORIGEM", "GER_MENSAGEM"})
      t << QString::fromLatin1(tabela) + QStringLiteral(":") + QString::number(db->Count(tabela));
    t << Linhas("select TITULO, TITULO_PGTO, TIPO_PGTO from FIN_TITULO_PAGAMENTO order by 1, 2");
    return t.join(u';');
  }
  // A sale of 390.00: 100.00 in two receivables of 50.00, 150.00 in cash on box 1, 100.00 on a
  // card in three parcels of 32.50 (fee 2.5 %: 0.84, 0.83, 0.83), 40.00 from the proposal's
  // advance AD 1-00 of 100.00, integrated; every title has its pending gatehouse release
  // (department "O").
  void VendaComLiberacoes() {
    Nota(470, "V51", 390.00);
    Condicao(5, "F");
    Dias(5, {30, 60}, 50);
    Linha(470, 5, 1, 100.00);
    Condicao(7, "C");
    Linha(470, 7, 2, 150.00, "CAIXA", {1});
    Condicao(9, "T");
    db->Exec("INSERT INTO FIN_BANCO (EMPRESA, REVENDA, BANCO, TAXA_ADMINISTRADORA, NUMERO_DIAS_CARTAO, "
             "AREDONDAR_NA_PRIMEIRA_PARCELA, TIPO_ARREDONDAMENTO) VALUES (1, 1, 341, 2.5, 30, 'S', 'P')");
    db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, DESCONTAR_TAXA_ADMIN_PAGTO) VALUES (1, 1, 'N')");
    Linha(470, 9, 3, 100.00, "BANCO, NUMERO_PARCELAS_CARTAO", {341, 3});
    Condicao(8, "A");
    db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
             {kContato});
    db->Exec(
        "INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, "
        "PAGAR_RECEBER) VALUES (1, 1, 1, '00', 'AD', ?, 100, 'EM', 'R')",
        {kCliente});
    db->Exec(
        "INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, CONDICAO, "
        "VAL_PAGAMENTO, REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO) VALUES (1, 1, 1, 1, 1, 8, 40, 1, 1, "
        "'00', ?, 'AD')",
        {kCliente});
    Linha(470, 8, 4, 40.00, "NUMERO_PAGAMENTO", {1});
    CaixaAberto(1, {QStringLiteral("2026-12-01"), QStringLiteral("2027-02-02"), QStringLiteral("2027-02-03")});
    ASSERT_TRUE(Integra(470)) << dialogos->Texts().join("|").toStdString();
    ASSERT_EQ(Linhas("select TIPO, DUPLICATA, VAL_TITULO, VAL_TAXA_ADMINISTRATIVA, STATUS from FIN_TITULO order by 1, "
                     "2"),
              "AD,00,100.00,null,PP|CR,01,50.00,null,EM|CR,02,50.00,null,EM|CT,01,32.50,0.84,EM|CT,02,32.50,0.83,EM|"
              "CT,03,32.50,0.83,EM|CX,00,150.00,null,PT");
    ASSERT_EQ(Linhas("select TIPO, TITULO, VAL_PAGAMENTO, OPERACAO from FIN_TITULO_PAGAMENTO"), "AD,1,40.00,900");
    dialogos->Clear();
  }
  // A vehicle sale of 25000.00 (note 480) in three receivables matched to the proposal's payments:
  // CR 1234-01 20000.00 paid by the used vehicle (its payable 88-01 of 20000.00 settled against it,
  // operation 1), CR 1234-02 1500.00 a factory discount aggregated to the sale (operation 2), CR
  // 1234-03 3500.00 left to pay; each payment posted (debit and credit) on cross references 31 (CR:
  // 1.1.01 D / 1.1.02 C) and 32 (CP: 2.1.01 D / 1.1.01 C). With Numerados each condition row names
  // its proposal payment (NUMERO_PAGAMENTO 1, 2, 3).
  void VendaComTrocaEDesconto(bool Numerados) {
    Nota(480, "V51", 25000.00);
    Condicao(5, "F");
    Dias(5, {30}, 100);
    for (const auto& [contador, valor] : {std::pair{1, 20000.00}, std::pair{2, 1500.00}, std::pair{3, 3500.00}})
      Linha(480, 5, contador, valor, Numerados ? QStringLiteral("NUMERO_PAGAMENTO") : QString(),
            Numerados ? QVariantList{contador} : QVariantList{});
    db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
             {kContato});
    db->Exec(
        "INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
        "PAGAR_RECEBER) VALUES (1, 1, 88, '01', 'CP', ?, 20000, 'EM', 880, 'P')",
        {kCliente});
    db->Exec(
        "INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
        "AVALIACAO, USADO_CP_EMPRESA, USADO_CP_REVENDA, USADO_CP_TITULO, USADO_CP_DUPLICATA, USADO_CP_CLIENTE, "
        "USADO_CP_TIPO) VALUES (1, 1, 1, 1, 1, 20000, 5, 1, 1, 88, '01', ?, 'CP')",
        {kCliente});
    db->Exec(
        "INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
        "DESCONTO_AGREGADO, DES_PAGAMENTO) VALUES (1, 1, 1, 1, 2, 1500, 'S', 'Desconto de fábrica')");
    db->Exec(
        "INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO) VALUES "
        "(1, 1, 1, 1, 3, 3500)");
    db->Exec(
        "INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
        "CONTA_CREDITO) VALUES (1, 0, 1, 'CR', 'PG', 31, '1.1.01', '1.1.02')");
    db->Exec(
        "INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
        "CONTA_CREDITO) VALUES (1, 0, 2, 'CP', 'PG', 32, '2.1.01', '1.1.01')");
    ASSERT_TRUE(Integra(480)) << dialogos->Texts().join("|").toStdString();
    ASSERT_EQ(
        Linhas("select TIPO, TITULO, DUPLICATA, VAL_TITULO, STATUS from FIN_TITULO order by TIPO, TITULO, DUPLICATA"),
        "CP,88,01,20000.00,PT|CR,1234,01,20000.00,PT|CR,1234,02,1500.00,PT|CR,1234,03,3500.00,EM");
    ASSERT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_PAGAMENTO, TITULO_PGTO, OPERACAO from FIN_TITULO_PAGAMENTO "
                     "order by TIPO, TITULO, DUPLICATA"),
              "CP,88,01,20000.00,1234,1|CR,1234,01,20000.00,88,1|CR,1234,02,1500.00,null,2");
    ASSERT_EQ(Linhas("select OPERACAO, EVENTO, CONTA, NATUREZA, VALOR, HISTORICO from CTB_LANCAMENTO_INTEGRACAO order "
                     "by LANCAMENTO"),
              QStringLiteral("1,PAGTO_CP,2.1.01,D,20000.00,Título 88-01 CP cliente 500|"
                             "1,PAGTO_CP,1.1.01,C,20000.00,Título 88-01 CP cliente 500|"
                             "1,PAGTO_CR,1.1.01,D,20000.00,Título 1234-01 CR cliente 500|"
                             "1,PAGTO_CR,1.1.02,C,20000.00,Título 1234-01 CR cliente 500|"
                             "2,PAGTO_CR,1.1.01,D,1500.00,Título 1234-02 CR cliente 500|"
                             "2,PAGTO_CR,1.1.02,C,1500.00,Título 1234-02 CR cliente 500"));
  }
  // The automatic return on its own, for the note's value ValorDevolucao.
  void DevolveAutomaticamente(int fatOperacao, double valor) {
    ASSERT_TRUE(fin->CarregaInformacaoNota(1, 1, fatOperacao, QString()));
    ASSERT_TRUE(fin->CarregaCondicoesNota(1, 1, fatOperacao, QString()));
    fin->IniciaExecucao();
    fin->DataAtual = EncodeDate(2026, 12, 3);
    fin->ValorDevolucao = valor;
    fin->DataDevolucao = EncodeDate(2026, 12, 1);
    fin->NotaDevolucao = kNota;
    con->SQLConnection->StartTransaction();
    fin->GeraDevolucaoAutomaticaCancelamento(1, 1, fatOperacao, QStringLiteral("INTERBASE"), u'C', cb);
    con->SQLConnection->Commit();
  }
};

TEST_F(EstornoFinanceiroTest, CancelledSaleIsReversedTitleByTitle) {
  Nota(400, "V51", 250.00);
  Condicao(5, "F");
  Dias(5, {30, 60}, 50);
  Linha(400, 5, 1, 100.00);
  Condicao(7, "C");
  Linha(400, 7, 2, 80.00, "CAIXA", {1});
  Condicao(8, "D");
  Linha(400, 8, 3, 20.00, "CAIXA", {2});
  Condicao(11, "P");
  Linha(400, 11, 4, 50.00, "NUMERO_CHEQUE, DTA_VENCIMENTO_CHEQUE", {4455, QStringLiteral("2026-12-20")});
  CaixaAberto(1, {QStringLiteral("2026-12-01"), QStringLiteral("2026-12-03")});
  CaixaAberto(2, {QStringLiteral("2026-12-01"), QStringLiteral("2026-12-03")});
  ASSERT_TRUE(Integra(400)) << dialogos->Texts().join("|").toStdString();
  ASSERT_EQ(Linhas("select TIPO, count(*) from FIN_TITULO group by TIPO order by TIPO"), "CH,1|CR,2|CX,2");
  const QString dupCheque = Linhas("select DUPLICATA from FIN_TITULO where TIPO = 'CH'");
  // What hangs on the cheque: a history line, a receipt, and a payment of another title made with it.
  db->Exec("INSERT INTO FIN_HISTORICO_TITULO (EMPRESA_HISTORICO, REVENDA_HISTORICO, TITULO_HISTORICO, "
           "DUPLICATA_HISTORICO, CLIENTE_HISTORICO, TIPO_HISTORICO, SEQUENCIA, HISTORICO) VALUES (1, 1, 4455, ?, ?, "
           "'CH', 1, 'Depositado')",
           {dupCheque, kCliente});
  db->Exec("INSERT INTO FIN_RECIBO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, NRO_PAGAMENTO) VALUES (1, 1, "
           "4455, ?, 'CH', ?, 1)",
           {dupCheque, kCliente});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS) VALUES "
           "(1, 1, 9000, '01', 'CR', ?, 50, 'PT')",
           {kCliente});
  db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
           "NRO_PAGAMENTO, VAL_PAGAMENTO, EMPRESA_PGTO, REVENDA_PGTO, TITULO_PGTO, DUPLICATA_PGTO, TIPO_PGTO, "
           "CLIENTE_PGTO) VALUES (1, 1, 9000, '01', 'CR', ?, 1, 1, 50, 1, 1, 4455, ?, 'CH', ?)",
           {kCliente, dupCheque, kCliente});
  dialogos->Clear();

  // The caller's rollback takes everything back.
  const QString antes = Tudo();
  con->SQLConnection->StartTransaction();
  ASSERT_TRUE(fin->IntegraFinanceiro(con->SQLConnection, 1, 1, 400, QStringLiteral("INTERBASE"), QStringLiteral("S"),
                                     QStringLiteral("C"), DateToStr(EncodeDate(2026, 12, 3)), cb, 7, QString(),
                                     QString(), -1))
      << dialogos->Texts().join("|").toStdString();
  con->SQLConnection->Rollback();
  EXPECT_EQ(Tudo(), antes);

  ASSERT_TRUE(Integra(400, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3), 7))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, STATUS, DTA_CANCELAMENTO, DTA_ULTIMA_ALTERACAO, USUARIO_OPERACAO from "
                   "FIN_TITULO where TIPO = 'CR' and OPERACAO = 900 order by DUPLICATA"),
            "1234,01,CA,2026-12-03,2026-12-03,7|1234,02,CA,2026-12-03,2026-12-03,7");
  // Each cash posting is undone on its own cash box, whatever the letter of its condition.
  EXPECT_EQ(Linhas("select CAIXA, VAL_TITULO, PAGAR_RECEBER, STATUS, DTA_EMISSAO from FIN_TITULO where TIPO = 'CX' "
                   "order by PAGAR_RECEBER, CAIXA"),
            "1,80.00,P,PT,2026-12-03|2,20.00,P,PT,2026-12-03|1,80.00,R,PT,2026-12-01|2,20.00,R,PT,2026-12-01");
  EXPECT_EQ(Titulos("TIPO = 'CX' and PAGAR_RECEBER = 'P' and HISTORICO starting with 'Ref. Cancelamento Nota(s) "
                    "Fiscal(is): '"),
            2);
  EXPECT_EQ(Titulos("TIPO = 'CH'"), 0);
  EXPECT_EQ(db->Count("FIN_HISTORICO_TITULO"), 0);
  EXPECT_EQ(db->Count("FIN_RECIBO"), 0);
  EXPECT_EQ(Linhas("select TITULO, VAL_PAGAMENTO, TITULO_PGTO, TIPO_PGTO from FIN_TITULO_PAGAMENTO"),
            "9000,50.00,null,null");
}

TEST_F(EstornoFinanceiroTest, ReversalDeletesPendingReleases) {
  VendaComLiberacoes();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_PAGAMENTO, SITUACAO from GER_PORTARIA order by CONTADOR"),
            "CR,1234,01,50.00,N|CR,1234,02,50.00,N|CX,1,00,150.00,N|AD,1,00,40.00,N|CT,1,01,32.50,N|"
            "CT,1,02,32.50,N|CT,1,03,32.50,N");
  // The second receivable's goods were released already: that row is history and stays.
  db->Exec("UPDATE GER_PORTARIA SET SITUACAO = 'S' WHERE TIPO = 'CR' AND DUPLICATA = '02'");
  ASSERT_TRUE(Integra(470, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2027, 2, 2)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TIPO, DUPLICATA, STATUS from FIN_TITULO where STATUS = 'CA' order by TIPO, DUPLICATA"),
            "CR,01,CA|CR,02,CA|CT,01,CA|CT,02,CA|CT,03,CA");
  EXPECT_EQ(Linhas("select VAL_TITULO, PAGAR_RECEBER from FIN_TITULO where TIPO = 'CX' order by PAGAR_RECEBER"),
            "150.00,P|150.00,R");
  // The advance's use undone: the advance open again, without payment.
  EXPECT_EQ(Linhas("select STATUS from FIN_TITULO where TIPO = 'AD'"), "EM");
  EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO"), 0);
  // No pending release of a cancelled title, of the reversed cash or of the advance's use, none for
  // the reversal's cash.
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_PAGAMENTO, SITUACAO from GER_PORTARIA"), "CR,1234,02,50.00,S");
}

TEST_F(EstornoFinanceiroTest, SecondReversalChangesNothing) {
  VendaComLiberacoes();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Integra(470, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2027, 2, 2), 7))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  const QString depois = Tudo() + Linhas("select TIPO, DUPLICATA, DTA_CANCELAMENTO, DTA_ULTIMA_ALTERACAO from "
                                         "FIN_TITULO order by 1, 2");
  EXPECT_TRUE(depois.contains(QStringLiteral("CR,01,2027-02-02,2027-02-02|CR,02,2027-02-02,2027-02-02")))
      << depois.toStdString();
  // Asked again a day later: True, the caller is told, no cash, gatehouse or date moves.
  ASSERT_TRUE(Integra(470, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2027, 2, 3), 8))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->Texts(), QStringList{QStringLiteral("O financeiro da nota 1234 já foi estornado.")});
  EXPECT_EQ(Tudo() + Linhas("select TIPO, DUPLICATA, DTA_CANCELAMENTO, DTA_ULTIMA_ALTERACAO from FIN_TITULO order by "
                            "1, 2"),
            depois);
  EXPECT_EQ(Titulos("TIPO = 'CX'"), 2);
}

// A vehicle sale of 25000.00 in three receivables matched to the proposal's payments: 20000.00
// paid by the used vehicle (its payable 88-01 of 20000.00 settled against it), 1500.00 a factory
// discount aggregated to the sale, 3500.00 left to pay. The integration settled the first two
// under new operations and posted each payment (debit and credit). The cancellation undoes both
// settlements, reverses their postings, reopens the used vehicle's payable and cancels the
// receivables; a payment by someone else still stops it.
TEST_F(EstornoFinanceiroTest, TradeInAndDiscountSaleIsReversed) {
  TdmIntegracaoContabil contabil;
  VendaComTrocaEDesconto(false);
  if (HasFatalFailure()) return;
  dialogos->Clear();

  // Someone else paid 0.50 of the third receivable: that stops the reversal, nothing is kept.
  db->Exec(
      "INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
      "NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO, DTA_PAGAMENTO) VALUES (1, 1, 1234, '03', 'CR', ?, 1, 1, 0.50, 999, "
      "'2026-12-02')",
      {kCliente});
  const auto contabilidade = [&] {
    return Linhas("select LANCAMENTO, TIPO, ESTORNADO from CTB_LANCAMENTO_INTEGRACAO order by LANCAMENTO");
  };
  const QString antes = Tudo() + contabilidade();
  EXPECT_FALSE(Integra(480, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3), 7));
  EXPECT_EQ(dialogos->Texts(), QStringList{QStringLiteral("O título CR 1234-03 da nota 1234 possui pagamentos: o "
                                                          "financeiro da nota não foi estornado.")});
  EXPECT_EQ(Tudo() + contabilidade(), antes);

  // Without it: the settlements undone, their postings reversed, the receivables cancelled.
  db->Exec("DELETE FROM FIN_TITULO_PAGAMENTO WHERE OPERACAO = 999");
  dialogos->Clear();
  ASSERT_TRUE(Integra(480, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3), 7))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_TITULO, STATUS, DTA_CANCELAMENTO, DTA_ULTIMA_ALTERACAO from "
                   "FIN_TITULO order by TIPO, TITULO, DUPLICATA"),
            "CP,88,01,20000.00,EM,null,2026-12-03|CR,1234,01,20000.00,CA,2026-12-03,2026-12-03|"
            "CR,1234,02,1500.00,CA,2026-12-03,2026-12-03|CR,1234,03,3500.00,CA,2026-12-03,2026-12-03");
  EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO"), 0);
  EXPECT_EQ(Linhas("select NUMERO_PAGAMENTO, TITULO from VEI_PAGAMENTO order by 1"), "1,null|2,null|3,null");
  EXPECT_EQ(Linhas("select OPERACAO, TIPO, EVENTO, CONTA, NATUREZA, VALOR, DTA_LANCAMENTO, HISTORICO, ESTORNADO from "
                   "CTB_LANCAMENTO_INTEGRACAO where TIPO = 'C' order by LANCAMENTO"),
            QStringLiteral("1,C,PAGTO_CR,1.1.01,C,20000.00,2026-12-03,Estorno Título 1234-01 CR cliente 500,N|"
                           "1,C,PAGTO_CR,1.1.02,D,20000.00,2026-12-03,Estorno Título 1234-01 CR cliente 500,N|"
                           "1,C,PAGTO_CP,2.1.01,C,20000.00,2026-12-03,Estorno Título 88-01 CP cliente 500,N|"
                           "1,C,PAGTO_CP,1.1.01,D,20000.00,2026-12-03,Estorno Título 88-01 CP cliente 500,N|"
                           "2,C,PAGTO_CR,1.1.01,C,1500.00,2026-12-03,Estorno Título 1234-02 CR cliente 500,N|"
                           "2,C,PAGTO_CR,1.1.02,D,1500.00,2026-12-03,Estorno Título 1234-02 CR cliente 500,N"));
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO = 'T' and ESTORNADO = 'S'"), 6);
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO = 'T' and ESTORNADO = 'N'"), 0);
  // Every account back at 0.00.
  EXPECT_EQ(Linhas("select CONTA, sum(case NATUREZA when 'D' then VALOR else -VALOR end) from "
                   "CTB_LANCAMENTO_INTEGRACAO group by CONTA order by CONTA"),
            "1.1.01,0.00|1.1.02,0.00|2.1.01,0.00");
}

// The same sale with each condition row naming its proposal payment (1, 2, 3): the integration
// links payment 1 to CR 1234-01, 2 to 1234-02, 3 to 1234-03. The cancellation (03/12) undoes the
// trade-in (CP 88-01 EM 20000.00 owed again) and the discount, cancels the three receivables and
// unlinks every proposal payment from its cancelled receivable, whichever condition row the walk
// stood on (before: only the payment of the current condition row let go, two stayed linked to
// cancelled titles). Postings: the three payments' six rows reversed by six "C" rows; 1.1.01,
// 1.1.02 and 2.1.01 back to 0.00.
TEST_F(EstornoFinanceiroTest, TradeInSaleReversalUnlinksEveryProposalPayment) {
  TdmIntegracaoContabil contabil;
  VendaComTrocaEDesconto(true);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Linhas("select NUMERO_PAGAMENTO, REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO from VEI_PAGAMENTO order "
                   "by 1"),
            "1,1,1234,01,500,CR|2,1,1234,02,500,CR|3,1,1234,03,500,CR");
  dialogos->Clear();
  ASSERT_TRUE(Integra(480, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_TITULO, STATUS from FIN_TITULO order by TIPO, TITULO, DUPLICATA"),
            "CP,88,01,20000.00,EM|CR,1234,01,20000.00,CA|CR,1234,02,1500.00,CA|CR,1234,03,3500.00,CA");
  EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO"), 0);
  EXPECT_EQ(Linhas("select NUMERO_PAGAMENTO, REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO from VEI_PAGAMENTO order "
                   "by 1"),
            "1,null,null,null,null,null|2,null,null,null,null,null|3,null,null,null,null,null");
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO = 'C'"), 6);
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO = 'T' and ESTORNADO = 'N'"), 0);
  EXPECT_EQ(Linhas("select CONTA, sum(case NATUREZA when 'D' then VALOR else -VALOR end) from "
                   "CTB_LANCAMENTO_INTEGRACAO group by CONTA order by CONTA"),
            "1.1.01,0.00|1.1.02,0.00|2.1.01,0.00");
}

// Without the accounting module (nothing made it) a reversal that would leave postings open
// fails: the trade-in sale's settlements were posted (six rows), so its cancellation answers
// False naming the first such title, and every row stays as it was (the receivables "PT", "PT",
// "EM"; CP 88-01 "PT"; three payments; nothing reversed). A sale never posted (CR 1234-01 and
// 1234-02 of 50.00) is cancelled whole without it: both "CA", True, no message.
TEST_F(EstornoFinanceiroTest, WithoutTheAccountingModuleOnlyOpenPostingsStopTheReversal) {
  {
    TdmIntegracaoContabil contabil;
    VendaComTrocaEDesconto(false);
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(dmIntegracaoContabilServer, nullptr);
  const auto contabilidade = [&] {
    return Linhas("select LANCAMENTO, TIPO, ESTORNADO from CTB_LANCAMENTO_INTEGRACAO order by LANCAMENTO");
  };
  const QString antes = Tudo() + contabilidade();
  dialogos->Clear();
  EXPECT_FALSE(Integra(480, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)));
  EXPECT_EQ(dialogos->Texts(), QStringList{QStringLiteral("O título CR 1234-01 tem lançamentos contábeis em aberto e a "
                                                          "integração contábil não está disponível para estorná-los.")});
  EXPECT_EQ(Tudo() + contabilidade(), antes);

  for (const char* t : {"FIN_TITULO", "FIN_TITULO_PAGAMENTO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO",
                        "FAT_CONDICAO_DIAS", "FAT_CONDICAO_PAGAMENTO", "VEI_PROPOSTA", "VEI_PAGAMENTO"})
    db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
  Nota(460);
  Condicao(5, "F");
  Dias(5, {30, 60}, 50);
  Linha(460, 5, 1, 100.00);
  ASSERT_TRUE(Integra(460)) << dialogos->Texts().join("|").toStdString();
  dialogos->Clear();
  ASSERT_TRUE(Integra(460, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select DUPLICATA, VAL_TITULO, STATUS from FIN_TITULO order by DUPLICATA"), "01,50.00,CA|02,50.00,CA");
}

// A purchase of 5000.00 from the customer paid with letter V: its integration paid the
// customer's open receivable of 5000.00 (another operation's) under the note's operation. The
// cancellation deletes that payment and reopens the receivable; the note has no title of its own.
TEST_F(EstornoFinanceiroTest, PurchasePayingTheCustomersReceivableIsReversed) {
  Nota(490, "E51", 5000.00);
  Condicao(14, "V");
  Linha(490, 14, 1, 5000.00);
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
           "PAGAR_RECEBER, DEPARTAMENTO) VALUES (1, 1, 300, '01', 'CR', ?, 5000, 'EM', 300, 'R', 10)",
           {kCliente});
  ASSERT_TRUE(Integra(490)) << dialogos->Texts().join("|").toStdString();
  ASSERT_EQ(Linhas("select TITULO, DUPLICATA, NRO_PAGAMENTO, VAL_PAGAMENTO, DTA_PAGAMENTO, OPERACAO from "
                   "FIN_TITULO_PAGAMENTO"),
            "300,01,1,5000.00,2026-12-01,900");
  ASSERT_EQ(Linhas("select TIPO, TITULO, STATUS from FIN_TITULO"), "CR,300,PT");
  dialogos->Clear();
  ASSERT_TRUE(Integra(490, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO"), 0);
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_TITULO, STATUS, DTA_ULTIMA_ALTERACAO, DTA_CANCELAMENTO from "
                   "FIN_TITULO"),
            "CR,300,01,5000.00,EM,2026-12-03,null");
}

TEST_F(EstornoFinanceiroTest, TitleWithPaymentsStopsTheReversalAndNamesIt) {
  const struct {
    double Pago;
    bool Estorna;
  } casos[] = {{0.50, false}, {0.00, true}};
  int op = 450;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Pago);
    db->Exec("DELETE FROM FIN_TITULO");
    db->Exec("DELETE FROM FIN_TITULO_PAGAMENTO");
    db->Exec("DELETE FROM FAT_MOVIMENTO_CAPA");
    db->Exec("DELETE FROM FAT_OPERACAO_CONDICAO");
    db->Exec("DELETE FROM FAT_CONDICAO_DIAS");
    db->Exec("DELETE FROM FAT_CONDICAO_PAGAMENTO");
    db->Exec("DELETE FROM GER_PORTARIA");
    Nota(++op);
    Condicao(5, "F");
    Dias(5, {30, 60}, 50);
    Linha(op, 5, 1, 100.00);
    ASSERT_TRUE(Integra(op)) << dialogos->Texts().join("|").toStdString();
    db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
             "NRO_PAGAMENTO, VAL_PAGAMENTO) VALUES (1, 1, ?, '01', 'CR', ?, 1, 1, ?)",
             {kNota, kCliente, c.Pago});
    dialogos->Clear();
    const QString antes = Tudo();
    EXPECT_EQ(Integra(op, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)), c.Estorna);
    if (c.Estorna) {
      EXPECT_EQ(Titulos("STATUS = 'CA'"), 2);
      EXPECT_EQ(dialogos->CallCount(), 0);
    } else {
      EXPECT_EQ(Tudo(), antes);
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Text,
                QStringLiteral("O título CR 1234-01 da nota 1234 possui pagamentos: o financeiro da nota não foi "
                               "estornado."));
    }
  }
}

TEST_F(EstornoFinanceiroTest, AutomaticReturnAgainstTwoOpenTitlesNeedsNoCredit) {
  Nota(410, "V51", 400.00);
  CondicaoDevolucaoAutomatica(12);
  Linha(410, 12, 1, 400.00);
  Titulo(410, "CR", "01", 200.00, 12);
  Titulo(410, "CR", "02", 200.00, 12);
  DevolveAutomaticamente(410, 300.00);
  EXPECT_FALSE(fin->Erro) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select DUPLICATA, SEQUENCIA, NRO_DEVOLUCAO, VAL_DEVOLUCAO, DTA_DEVOLUCAO, USUARIO, HISTORICO from "
                   "FIN_DEVOLUCAO order by DUPLICATA"),
            "01,1,1,200.00,2026-12-01,3,VALOR REFERENTE DEVOLUCAO CONF NF: 1234|"
            "02,1,1,100.00,2026-12-01,3,VALOR REFERENTE DEVOLUCAO CONF NF: 1234");
  EXPECT_EQ(Linhas("select DUPLICATA, STATUS from FIN_TITULO order by DUPLICATA"), "01,DE|02,EM");
  EXPECT_EQ(Titulos(), 2);
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 0);
}

TEST_F(EstornoFinanceiroTest, AutomaticReturnCreditsWhatNoTitleTookAndAlertsTheListedUsers) {
  Nota(411, "E51", 200.00);
  CondicaoDevolucaoAutomatica(12);
  Linha(411, 12, 1, 200.00);
  Titulo(411, "CP", "01", 200.00, 12, "P");
  db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
           "NRO_PAGAMENTO, VAL_PAGAMENTO) VALUES (1, 1, ?, '01', 'CP', ?, 1, 1, 50)",
           {kNota, kCliente});
  db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, TIPO_DEVOLUCAO_AUTOMATICA, USU_ALERTA_DEVOLUCAO) VALUES (1, 1, "
           "1, '5, x, 99,6')");
  db->Exec("INSERT INTO GER_USUARIO (USUARIO, NOME) VALUES (5, 'Gerente')");
  db->Exec("INSERT INTO GER_USUARIO (USUARIO, NOME) VALUES (6, 'Financeiro')");
  DevolveAutomaticamente(411, 300.00);
  EXPECT_FALSE(fin->Erro) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select DUPLICATA, VAL_DEVOLUCAO from FIN_DEVOLUCAO"), "01,150.00");
  // One credit for the rest, as a payable of the entry note.
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, VAL_TITULO, STATUS, PAGAR_RECEBER from FIN_TITULO order by "
                   "DUPLICATA"),
            "CP,1234,01,200.00,DE,P|CP,1234,02,150.00,EM,P");
  EXPECT_EQ(Linhas("select USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, SITUACAO, cast(DTA_MENSAGEM as date) "
                   "from GER_MENSAGEM order by USUARIO_DESTINO"),
            QStringLiteral("0,5,AVISO CRÉDITO REF. DEVOLUÇÃO,FOI LANÇADO UM TÍTULO A PAGAR PARA O CLIENTE: Cliente "
                           "Teste,N,2026-12-03|0,6,AVISO CRÉDITO REF. DEVOLUÇÃO,FOI LANÇADO UM TÍTULO A PAGAR PARA O "
                           "CLIENTE: Cliente Teste,N,2026-12-03"));
}

// A sale of 200.00 in two parcels of 100.00 that took over origin titles worth 80.00: the
// cancellation closes both parcels and leaves exactly the 80.00 owed before the note, as one
// credit receivable (duplicate 03, due on the condition's first day), whether or not the titles
// take part in the automatic return.
TEST_F(EstornoFinanceiroTest, AutomaticReturnLeavesOnlyTheOriginOpen) {
  for (const bool exclui : {false, true}) {
    SCOPED_TRACE(exclui);
    for (const char* tabela : {"FIN_TITULO", "FIN_DEVOLUCAO", "FIN_TITULO_ORIGEM", "GER_PORTARIA", "FAT_MOVIMENTO_CAPA",
                               "FAT_OPERACAO_CONDICAO", "FAT_CONDICAO_DIAS", "FAT_CONDICAO_PAGAMENTO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    Nota(420, "V51", 200.00);
    Condicao(12, "F");
    Dias(12, {30, 60}, 50);
    Linha(420, 12, 1, 200.00);
    ASSERT_TRUE(Integra(420)) << dialogos->Texts().join("|").toStdString();
    if (exclui) {
      // The titles set by hand to take part in the automatic return.
      db->Exec("UPDATE FAT_CONDICAO_PAGAMENTO SET DEVOLUCAO_AUTOMATICA = 'S' WHERE CONDICAO = 12");
      db->Exec("UPDATE FIN_TITULO SET EXCLUI_TITULO_NA_DEVOLUCAO = 'S'");
    }
    // The origin titles saved for the note are worth 80.00.
    db->Exec(
        "INSERT INTO FIN_TITULO_ORIGEM (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, FATOPERACAO, OPERACAO, "
        "VAL_TITULO) VALUES (1, 1, 77, '01', 'CR', ?, 420, ?, 80)",
        {kCliente, kOperacaoNota});
    ASSERT_EQ(Linhas("select DUPLICATA, VAL_TITULO, STATUS, DTA_VENCIMENTO from FIN_TITULO order by DUPLICATA"),
              "01,100.00,EM,2026-12-31|02,100.00,EM,2027-01-30");
    dialogos->Clear();
    ASSERT_TRUE(Integra(420, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)))
        << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, STATUS, DTA_CANCELAMENTO, DTA_EMISSAO, DTA_VENCIMENTO, "
                     "OPERACAO, HISTORICO from FIN_TITULO order by DUPLICATA"),
              QStringLiteral("1234,01,100.00,CA,2026-12-03,2026-12-01,2026-12-31,900,LANCAMENTO REF. PEDIDO: 77|"
                             "1234,02,100.00,CA,2026-12-03,2026-12-01,2027-01-30,900,LANCAMENTO REF. PEDIDO: 77|"
                             "1234,03,80.00,EM,null,2026-12-01,2026-12-31,900,Crédito Ref. Cancelamento Nota Fiscal: "
                             "1234"));
    EXPECT_EQ(Linhas("select sum(VAL_TITULO) from FIN_TITULO where STATUS in ('EM', 'PP')"), "80.00");
    EXPECT_EQ(db->Count("FIN_DEVOLUCAO"), 0);
    EXPECT_EQ(db->Count("FIN_TITULO_ORIGEM"), 0);
    EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO"), 0);
    EXPECT_EQ(db->Count("GER_PORTARIA"), 0);
    // Asked again: the credit is the reversal's own, nothing moves.
    const QString depois = Estado() + Linhas("select DUPLICATA, STATUS, HISTORICO from FIN_TITULO order by 1");
    dialogos->Clear();
    ASSERT_TRUE(Integra(420, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 4)))
        << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(dialogos->Texts(), QStringList{QStringLiteral("O financeiro da nota 1234 já foi estornado.")});
    EXPECT_EQ(Estado() + Linhas("select DUPLICATA, STATUS, HISTORICO from FIN_TITULO order by 1"), depois);
  }
}

TEST_F(EstornoFinanceiroTest, AdvanceUsesOfANoteWithoutTitlesAreUndone) {
  const struct {
    double Anterior;
    const char* Status;
  } casos[] = {{0.00, "EM"}, {30.00, "PP"}};
  int op = 430;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Status);
    for (const char* tabela : {"FIN_TITULO", "FIN_TITULO_PAGAMENTO", "FIN_RECIBO", "FAT_MOVIMENTO_CAPA",
                               "FAT_OPERACAO_CONDICAO", "FAT_CONDICAO_PAGAMENTO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    Nota(++op);
    Condicao(8, "A");
    Linha(op, 8, 1, 12.50);
    db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, "
             "PAGAR_RECEBER) VALUES (1, 1, 1, '00', 'AD', ?, 100, 'PP', 'R')",
             {kCliente});
    // The use of the note, with its receipt, and an earlier use of another operation.
    db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
             "NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO, REVENDA_PAGAMENTO, DTA_PAGAMENTO) VALUES (1, 1, 1, '00', 'AD', ?, "
             "2, 2, 12.50, ?, 1, '2026-12-01')",
             {kCliente, kOperacaoNota});
    db->Exec("INSERT INTO FIN_RECIBO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, NRO_PAGAMENTO) VALUES (1, 1, "
             "1, '00', 'AD', ?, 2)",
             {kCliente});
    if (c.Anterior > 0)
      db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
               "NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO, REVENDA_PAGAMENTO, DTA_PAGAMENTO) VALUES (1, 1, 1, '00', 'AD', "
               "?, 1, 1, ?, 55, 1, '2026-11-01')",
               {kCliente, c.Anterior});
    dialogos->Clear();
    ASSERT_TRUE(Integra(op, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)))
        << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select STATUS, DTA_ULTIMA_ALTERACAO from FIN_TITULO"),
              QStringLiteral("%1,2026-12-03").arg(QLatin1String(c.Status)));
    EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO", "OPERACAO = 900"), 0);
    EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO"), c.Anterior > 0 ? 1 : 0);
    EXPECT_EQ(db->Count("FIN_RECIBO"), 0);
  }
}

TEST_F(EstornoFinanceiroTest, CashTitleWithoutACashConditionOfItsBoxIsAnError) {
  Nota(440);
  Condicao(5, "F");
  Dias(5, {30}, 100);
  Linha(440, 5, 1, 100.00);
  Condicao(7, "C");
  Linha(440, 7, 2, 0.00, "CAIXA", {1});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
           "CAIXA, PAGAR_RECEBER) VALUES (1, 1, 1, '00', 'CX', ?, 100, 'PT', ?, 3, 'R')",
           {kCliente, kOperacaoNota});
  CaixaAberto(1, {QStringLiteral("2026-12-03")});
  CaixaAberto(3, {QStringLiteral("2026-12-03")});
  const QString antes = Tudo();
  EXPECT_FALSE(Integra(440, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)));
  EXPECT_EQ(Tudo(), antes);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            QStringLiteral("Título de caixa CX 1-00 da nota 1234: nenhuma condição de caixa do caixa [3] para o "
                           "estorno."));
}

TEST_F(EstornoFinanceiroTest, TheTwoPassesOfTheAutomaticReturnCreditTheCustomerOnce) {
  Nota(412, "V51", 100.00);
  CondicaoDevolucaoAutomatica(12);
  Linha(412, 12, 1, 100.00);
  Titulo(412, "CR", "01", 100.00, 12);
  // The note's vehicle proposal: its advance settled, standing for an open receivable of 150.00.
  db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
           {kContato});
  db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
           "REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO) VALUES (1, 1, 1, 1, 1, 150, 1, 60, '01', ?, 'AD')",
           {kCliente});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
           "PROPOSTA) VALUES (1, 1, 60, '01', 'AD', ?, 150, 'PT', 880, 1)",
           {kCliente});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
           "PROPOSTA, CONDICAO, EXCLUI_TITULO_NA_DEVOLUCAO) VALUES (1, 1, 60, '01', 'CR', ?, 150, 'EM', 881, 1, 12, 'S')",
           {kCliente});
  DevolveAutomaticamente(412, 300.00);
  EXPECT_FALSE(fin->Erro) << dialogos->Texts().join("|").toStdString();
  // 100.00 returned on the note's title, the 200.00 left credited by the first pass; the second
  // pass finds nothing left to return or credit.
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_DEVOLUCAO from FIN_DEVOLUCAO"), "1234,01,100.00");
  EXPECT_EQ(Linhas("select TITULO, STATUS from FIN_TITULO where TITULO = 60 order by TIPO"), "60,PT|60,EM");
  EXPECT_EQ(Linhas("select TIPO, VAL_TITULO from FIN_TITULO where TITULO <> 60 and DUPLICATA <> '01'"), "CR,200.00");
  EXPECT_EQ(Titulos(), 4);
}

TEST_F(EstornoFinanceiroTest, FailureAfterAProposalPaymentWasUnlinkedFailsTheReversal) {
  Nota(460);
  Condicao(5, "F");
  Dias(5, {30, 60}, 50);
  Linha(460, 5, 1, 100.00);
  ASSERT_TRUE(Integra(460)) << dialogos->Texts().join("|").toStdString();
  // The contact's proposal payment of 50.00 stands for the first receivable; the second one has
  // 0.50 paid.
  db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
           {kContato});
  db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
           "REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO) VALUES (1, 1, 1, 1, 1, 50, 1, ?, '01', ?, 'CR')",
           {kNota, kCliente});
  db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
           "NRO_PAGAMENTO, VAL_PAGAMENTO) VALUES (1, 1, ?, '02', 'CR', ?, 1, 1, 0.50)",
           {kNota, kCliente});
  dialogos->Clear();
  const QString antes = Tudo() + Linhas("select TITULO, DUPLICATA, TIPO from VEI_PAGAMENTO");
  // The first title is cancelled and leaves the proposal payment; the second stops the run, which
  // stays a failure and is rolled back whole.
  EXPECT_FALSE(Integra(460, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)));
  ASSERT_EQ(dialogos->CallCount(), 1) << dialogos->Texts().join("|").toStdString();
  EXPECT_TRUE(dialogos->LastCall().Text.contains(QStringLiteral("CR 1234-02")));
  EXPECT_EQ(Tudo() + Linhas("select TITULO, DUPLICATA, TIPO from VEI_PAGAMENTO"), antes);
}

}  // namespace
