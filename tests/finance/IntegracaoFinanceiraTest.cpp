// The financial integration of a new note on embedded Firebird: one hand-made note per case, the
// rows it writes, the refusals that write nothing, and the date and letter tables.
#include <gtest/gtest.h>

#include <functional>

#include "tests/finance/IntegracaoFinanceiraTeste.h"

namespace {

// 33.33 % of 100.00 gives 33.33 for the first two parcels, and the last one takes what is left,
// 33.34, so the parcels add up to the note. The due dates count 30, 60 and 90 days from the note's
// date, 2026-12-01.
TEST_F(IntegracaoFinanceiraTest, SalesNoteInInstallmentsWritesThreeReceivablesNumberedWithTheNote) {
  Nota(100);
  Condicao(5, "F");
  Dias(5, {30, 60, 90}, 33.33);
  Linha(100, 5, 1, 100.00);
  ASSERT_TRUE(Integra(100)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, DTA_VENCIMENTO, STATUS, PAGAR_RECEBER, OPERACAO, FATOPERACAO "
                   "from FIN_TITULO where TIPO = 'CR' order by DUPLICATA"),
            "1234,01,33.33,2026-12-31,EM,R,900,100|1234,02,33.33,2027-01-30,EM,R,900,100|"
            "1234,03,33.34,2027-03-01,EM,R,900,100");
  EXPECT_EQ(Titulos(), 3);
  // The customer's figures take the note's whole 100.00, not the 33.33 of a parcel, so three
  // titles still count as one invoice.
  EXPECT_EQ(Linhas("select VAL_PRIMEIRA_FATURA, DTA_PRIMEIRA_FATURA, VAL_MAIOR_FATURA, VAL_ULTIMA_FATURA, "
                   "VAL_ULTIMA_COMPRA, DTA_ULTIMO_MOVIMENTO from FAT_CLIENTE where CLIENTE = ?",
                   {kCliente}),
            "100.00,2026-12-01,100.00,100.00,100.00,2026-12-01");
  // Each receivable also gets its own row for the gatehouse, numbered 1 to 3 within the operation
  // and carrying the parcel's value.
  EXPECT_EQ(Linhas("select OPERACAO, CONTADOR, TITULO, DUPLICATA, CLIENTE, TIPO, VAL_PAGAMENTO, SITUACAO, "
                   "REVENDA_TITULO from GER_PORTARIA order by CONTADOR"),
            "100,1,1234,01,500,CR,33.33,N,1|100,2,1234,02,500,CR,33.33,N,1|100,3,1234,03,500,CR,33.34,N,1");
  EXPECT_EQ(dialogos->CallCount(), 0);
}

// The same split as for a sale, but the transaction type E51 turns the titles into payables (CP,
// P).
TEST_F(IntegracaoFinanceiraTest, IncomingNoteInInstallmentsWritesPayablesAndNoBilledTotal) {
  Nota(101, "E51");
  Condicao(5, "F");
  Dias(5, {30, 60, 90}, 33.33);
  Linha(101, 5, 1, 100.00);
  ASSERT_TRUE(Integra(101)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, DTA_VENCIMENTO, PAGAR_RECEBER, PREVISAO from FIN_TITULO "
                   "where TIPO = 'CP' order by DUPLICATA"),
            "1234,01,33.33,2026-12-31,P,N|1234,02,33.33,2027-01-30,P,N|1234,03,33.34,2027-03-01,P,N");
  EXPECT_EQ(Titulos(), 3);
  // An incoming note moves the date of the last movement and leaves the billing figures null,
  // because nothing was sold to this client.
  EXPECT_EQ(Linhas("select VAL_ULTIMA_FATURA, VAL_ULTIMA_COMPRA, DTA_ULTIMO_MOVIMENTO from FAT_CLIENTE"),
            "null,null,2026-12-01");
  EXPECT_EQ(db->Count("GER_PORTARIA"), 0);
}

// A cash payment is settled at once: the title is written with status PT, and its issue, due and
// accounting dates are all the day of the note. Its number comes from a counter and not from the
// note, which is why the history text names the note instead.
TEST_F(IntegracaoFinanceiraTest, CashConditionOnAnOpenDayWritesOneSettledCashTitle) {
  Nota(102);
  Condicao(7, "C");
  Linha(102, 7, 1, 80.00, "CAIXA", {1});
  db->Exec("INSERT INTO FIN_CAIXA (EMPRESA, REVENDA, CAIXA, CAIXA_INATIVO, OPERACIONAL) VALUES (1, 1, 1, 'N', 'N')");
  // The posting needs a balance row for the box on the note's day that is not closed
  // (DIA_ENCERRADO 'N').
  db->Exec("INSERT INTO FIN_SALDO_CAIXA (EMPRESA, REVENDA, CAIXA, DTA_SALDO, DIA_ENCERRADO, VAL_SALDO) VALUES "
           "(1, 1, 1, '2026-12-01', 'N', 500)");
  ASSERT_TRUE(Integra(102)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, TIPO, STATUS, TIPO_COBRANCA, CAIXA, VAL_TITULO, PAGAR_RECEBER, "
                   "DTA_EMISSAO, DTA_VENCIMENTO, DTA_CONTABIL, HISTORICO from FIN_TITULO"),
            "1,00,CX,PT,C,1,80.00,R,2026-12-01,2026-12-01,2026-12-01,Ref. Nota(s) Fiscal(is): 77 Cliente: Cliente "
            "Teste");
  // The title took number 1, so the counter now stands at 2 for the next cash title.
  EXPECT_EQ(Linhas("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'LANCA_CAIXA' and TABELA = "
                   "'FIN_TITULO'"),
            "2")
      << "the number comes from the counter";
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA from GER_PORTARIA"), "CX,1,00");
}

// One cash note is tried three times against a box whose days are closed. The outcome depends on
// the user's function 270 and on whether the box is operational.
TEST_F(IntegracaoFinanceiraTest, ClosedCashDays) {
  Nota(103);
  Condicao(7, "C");
  Linha(103, 7, 1, 80.00, "CAIXA", {1});
  db->Exec("INSERT INTO FIN_CAIXA (EMPRESA, REVENDA, CAIXA, CAIXA_INATIVO, OPERACIONAL) VALUES (1, 1, 1, 'N', 'N')");
  // Closed balances before, on and after the note's day show which of them a late posting changes.
  for (const char* d : {"2026-11-30", "2026-12-01", "2026-12-02", "2026-12-03"})
    db->Exec("INSERT INTO FIN_SALDO_CAIXA (EMPRESA, REVENDA, CAIXA, DTA_SALDO, DIA_ENCERRADO, VAL_SALDO) VALUES "
             "(1, 1, 1, ?, 'S', 500)",
             {QString::fromLatin1(d)});
  // A user without function 270: closed.
  apl->SetUsuario(7);
  ASSERT_FALSE(Integra(103));
  EXPECT_EQ(dialogos->LastCall().Text,
            QStringLiteral("[Erro 2069] Operação que envolve Caixa. Caixa [1] tem que estar aberto."));
  EXPECT_EQ(Titulos(), 0);
  // Holding function 270, a non-operational cash box takes the posting and the later balances move.
  db->Exec("INSERT INTO GER_FUNCAO_USUARIO (USUARIO, FUNCAO) VALUES (8, 270)");
  apl->SetUsuario(8);
  dialogos->Clear();
  ASSERT_TRUE(Integra(103)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Titulos("TIPO = 'CX' and VAL_TITULO = 80"), 1);
  // Balances dated after the posting day take the 80.00: 500 + 80 = 580 on the 2nd and the 3rd.
  // The row of 2026-12-01 itself and the one before it stay at 500.
  EXPECT_EQ(Linhas("select DTA_SALDO, VAL_SALDO from FIN_SALDO_CAIXA order by DTA_SALDO"),
            "2026-11-30,500.00|2026-12-01,500.00|2026-12-02,580.00|2026-12-03,580.00");
  // An operational cash box stays closed even for that user: nothing is written.
  db->Exec("DELETE FROM FIN_TITULO");
  db->Exec("DELETE FROM GER_PORTARIA");
  db->Exec("UPDATE FIN_CAIXA SET OPERACIONAL = 'S'");
  dialogos->Clear();
  // The snapshot is taken after the test's own deletes and update, so the comparison covers
  // nothing but the refused run.
  const QString antes = Estado();
  ASSERT_FALSE(Integra(103));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(QStringLiteral("[Erro 2069]")));
  EXPECT_EQ(Estado(), antes);
}

// The advance of 100 has 60 used and 10 given back through a return, which counts in its favour:
// 100 - 60 + 10 = 50. A payment of 50.00 therefore still fits, and one cent more is refused.
TEST_F(IntegracaoFinanceiraTest, AdvanceBalanceDecidesWhetherAProposalPaymentFindsIt) {
  Nota(104);
  Condicao(8, "A");
  db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
           {kContato});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS) VALUES "
           "(1, 1, 1, '00', 'AD', ?, 100, 'PP')",
           {kCliente});
  db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
           "NRO_PAGAMENTO, VAL_PAGAMENTO) VALUES (1, 1, 1, '00', 'AD', ?, 1, 1, 60)",
           {kCliente});
  db->Exec("INSERT INTO FIN_DEVOLUCAO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, VAL_DEVOLUCAO) "
           "VALUES (1, 1, 1, '00', 'AD', ?, 1, 10)",
           {kCliente});
  const struct {
    double Valor;
    bool Acha;
  } casos[] = {{50.00, true}, {50.01, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Valor);
    db->Exec("DELETE FROM VEI_PAGAMENTO");
    db->Exec("DELETE FROM FAT_OPERACAO_CONDICAO");
    // The proposal's payment names the advance by its full title key, and the note's condition
    // line points to that payment through NUMERO_PAGAMENTO 1. The search has to follow both links.
    db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, CONDICAO, "
             "VAL_PAGAMENTO, REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO) VALUES (1, 1, 1, 1, 1, 8, ?, 1, 1, "
             "'00', ?, 'AD')",
             {c.Valor, kCliente});
    Linha(104, 8, 1, c.Valor, "NUMERO_PAGAMENTO", {1});
    fin->Erro = false;
    dialogos->Clear();
    // LocalizaAdiantamento is not given the note's operation, so the note and its conditions must
    // be loaded into the module before the call.
    ASSERT_TRUE(fin->CarregaInformacaoNota(1, 1, 104, QString()));
    ASSERT_TRUE(fin->CarregaCondicoesNota(1, 1, 104, QString()));
    fin->IniciaExecucao();
    EXPECT_EQ(fin->LocalizaAdiantamento(1, 1, kContato, 8, 1, cb), c.Acha);
    EXPECT_EQ(fin->Erro, !c.Acha);
    if (c.Acha) {
      // The advance that was found is left in cdsFormaPagamento, where the settlement step picks
      // it up.
      EXPECT_EQ(TdmIntegracaoFinanceiraServer::Int(*fin->cdsFormaPagamento, "TITULO"), 1);
      EXPECT_EQ(dialogos->CallCount(), 0);
    } else {
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Text,
                QStringLiteral("[Erro 2639] Adiantamento possui saldo menor que o valor do pagamento."));
    }
  }
}

// The advance has 100 - 60 = 40 left. A payment of 40.00 uses it up and gives PT; with 39.99 one
// cent stays open and the title remains PP.
TEST_F(IntegracaoFinanceiraTest, AdvancePaymentSettlesOrPartlySettlesTheAdvance) {
  Nota(105);
  Condicao(8, "A");
  const struct {
    double Valor;
    const char* Status;
  } casos[] = {{40.00, "PT"}, {39.99, "PP"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Status);
    db->Exec("DELETE FROM FIN_TITULO");
    // The payments go as well as the title. Otherwise the second case would find the first case's
    // 40.00 already used and have no balance left.
    db->Exec("DELETE FROM FIN_TITULO_PAGAMENTO");
    db->Exec("DELETE FROM FAT_OPERACAO_CONDICAO");
    db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, "
             "PAGAR_RECEBER) VALUES (1, 1, 1, '00', 'AD', ?, 100, 'PP', 'R')",
             {kCliente});
    db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
             "NRO_PAGAMENTO, VAL_PAGAMENTO) VALUES (1, 1, 1, '00', 'AD', ?, 1, 1, 60)",
             {kCliente});
    Linha(105, 8, 1, c.Valor);
    ASSERT_TRUE(fin->CarregaInformacaoNota(1, 1, 105, QString()));
    ASSERT_TRUE(fin->CarregaCondicoesNota(1, 1, 105, QString()));
    // The dataset that LocalizaAdiantamento would fill is loaded by hand with the key of the
    // advance. RDB$DATABASE has exactly one row, so the select yields exactly one title, and 500
    // is the test's client.
    fin->CarregaCds(*fin->cdsFormaPagamento, QStringLiteral("select 1 as TITULO, '00' as DUPLICATA, 500 as CLIENTE, 1 as "
                                                            "REVENDA_TITULO from RDB$DATABASE"));
    fin->IniciaExecucao();
    // The working date is set by hand because the full integration does not run here; it becomes
    // the DTA_PAGAMENTO checked below.
    fin->DataAtual = EncodeDate(2026, 12, 1);
    con->SQLConnection->StartTransaction();
    fin->BaixaAdiantamento(1, 1, kOperacaoNota, QStringLiteral("INTERBASE"), cb, 1, 8, false);
    con->SQLConnection->Commit();
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(Linhas("select STATUS, CONDICAO_PAGAMENTO from FIN_TITULO"), QStringLiteral("%1,8").arg(c.Status));
    // The earlier payment keeps its nulls, and the new one takes the next number and sequence, 2,
    // together with the note's operation 900.
    EXPECT_EQ(Linhas("select SEQUENCIA, NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO, DTA_PAGAMENTO, TIPO_COBRANCA from "
                     "FIN_TITULO_PAGAMENTO order by NRO_PAGAMENTO"),
              QStringLiteral("1,1,60.00,null,null,null|2,2,%1,900,2026-12-01,P").arg(c.Valor, 0, 'f', 2));
  }
  // A payment beyond the balance is reported once.
  db->Exec("DELETE FROM FAT_OPERACAO_CONDICAO");
  // The second case left 100 - 60 - 39.99 = 0.01 on the advance, and cdsFormaPagamento still names
  // it, so 41.00 is far more than the balance.
  Linha(105, 8, 1, 41.00);
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 1, 105, QString()));
  fin->IniciaExecucao();
  dialogos->Clear();
  fin->BaixaAdiantamento(1, 1, kOperacaoNota, QStringLiteral("INTERBASE"), cb, 1, 8, false);
  EXPECT_TRUE(fin->Erro);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.contains(QStringLiteral("saldo"))) << dialogos->LastCall().Text.toStdString();
}

// The fee is 2.5 % of 100.00 = 2.50. Split in three it gives 0.83 each, 2.49 in all, and the
// missing cent goes to the first parcel as 0.84. The net 97.50 divides evenly into 32.50, so the
// fee alone has a remainder here. The due dates advance by the bank's 30 days per parcel.
TEST_F(IntegracaoFinanceiraTest, CardInThreeParcelsCarriesTheRemaindersOnTheFirst) {
  Nota(106);
  Condicao(9, "T");
  db->Exec("INSERT INTO FIN_BANCO (EMPRESA, REVENDA, BANCO, TAXA_ADMINISTRADORA, NUMERO_DIAS_CARTAO, "
           "AREDONDAR_NA_PRIMEIRA_PARCELA, TIPO_ARREDONDAMENTO) VALUES (1, 1, 341, 2.5, 30, 'S', 'P')");
  db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, DESCONTAR_TAXA_ADMIN_PAGTO) VALUES (1, 1, 'N')");
  Linha(106, 9, 1, 100.00, "BANCO, NUMERO_PARCELAS_CARTAO", {341, 3});
  ASSERT_TRUE(Integra(106)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, VAL_TAXA_ADMINISTRATIVA, TAXA_ADMINISTRADORA, "
                   "DTA_VENCIMENTO, BANCO from FIN_TITULO where TIPO = 'CT' order by DUPLICATA"),
            "1,01,32.50,0.84,2.50,2026-12-31,341|1,02,32.50,0.83,2.50,2027-01-30,341|"
            "1,03,32.50,0.83,2.50,2027-03-01,341");
  // The bank's rate is also copied to the note's condition line.
  EXPECT_EQ(Linhas("select TAXA_ADMINISTRADORA from FAT_OPERACAO_CONDICAO"), "2.50");
}

TEST_F(IntegracaoFinanceiraTest, PolicyTransferSplitsOnePayableByTheConditionsShares) {
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
           "ORIGEM, DTA_EMISSAO, DTA_CONTABIL, HISTORICO, FATOPERACAO) VALUES (1, 1, 555, '01', 'CP', 600, 1000, "
           "'EM', 321, 4, '2026-11-20', '2026-11-21', 'Compra de veículo', 77)");
  db->Exec("INSERT INTO FIN_POLITICA_ORIGEM (EMPRESA, REVENDA, POLITICA_COMERCIALIZACAO, ORIGEM) VALUES (1, 1, 3, 4)");
  // The range 0 to 999 covers the 45 days asked for below, so the lookup must answer condition 12.
  db->Exec("INSERT INTO FIN_POLITICA_DIAS (EMPRESA, REVENDA, POLITICA_COMERCIALIZACAO, DIAS_INICIO, DIAS_FIM, "
           "CONDICAO_PAGAMENTO) VALUES (1, 1, 3, 0, 999, 12)");
  Dias(12, {30, 60, 90}, 33.33);
  // The new due dates count from this date and not from the title's issue date: 30 days after
  // 2026-12-01 is 2026-12-31. Issue and accounting dates are carried over unchanged.
  fin->DataAtual = EncodeDate(2026, 12, 1);
  ASSERT_TRUE(fin->BuscaCondicaoPolitica(1, 1, 3, 45));
  EXPECT_EQ(fin->iPvCondicaoPolitica, 12);
  con->SQLConnection->StartTransaction();
  fin->TransfereTituloPoliticaComercializacao(1, 1, 321, 3);
  con->SQLConnection->Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Linhas("select DUPLICATA, VAL_TITULO, DTA_VENCIMENTO, DTA_EMISSAO, DTA_CONTABIL, STATUS, ORIGEM from "
                   "FIN_TITULO order by DUPLICATA"),
            "02,333.30,2026-12-31,2026-11-20,2026-11-21,EM,4|03,333.30,2027-01-30,2026-11-20,2026-11-21,EM,4|"
            "04,333.40,2027-03-01,2026-11-20,2026-11-21,EM,4");
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_TITULO, STATUS, AUTORIZACAO, HISTORICO from FIN_TITULO_ORIGEM"),
            QString::fromUtf8("555,01,1000.00,EM,N,Compra de veículo"));
  // Two open titles of the policy: nothing changes.
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
           "ORIGEM) VALUES (1, 1, 556, '01', 'CP', 600, 10, 'EM', 321, 4)");
  // Four titles exist at this point, the three parcels of the first transfer and title 556.
  const int antes = Titulos();
  fin->TransfereTituloPoliticaComercializacao(1, 1, 321, 3);
  EXPECT_EQ(Titulos(), antes);
}

// The proposal's advance was posted under operation 444. Integrating the note moves its entries
// and the title to the note's operation 900, adds the note's number to their texts, and settles
// the title with a payment of the full 200.00.
TEST_F(IntegracaoFinanceiraTest, ProposalAdvanceTakeoverMovesItsAccountingEntries) {
  Nota(107);
  Condicao(10, "B");
  db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
           {kContato});
  db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, CONDICAO, "
           "VAL_PAGAMENTO, REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO) VALUES (1, 1, 1, 1, 2, 10, 200, 1, 2, '00', "
           "?, 'AD')",
           {kCliente});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
           "HISTORICO, PAGAR_RECEBER) VALUES (1, 1, 2, '00', 'AD', ?, 200, 'EM', 444, 'Adiantamento', 'R')",
           {kCliente});
  // One debit and one credit entry, so that the test notices if just one side of the posting is
  // moved.
  for (const char* natureza : {"D", "C"})
    db->Exec("INSERT INTO CTB_LANCAMENTO_INTEGRACAO (LANCAMENTO, EMPRESA, REVENDA, OPERACAO, TIPO, EVENTO, CONTA, "
             "NATUREZA, VALOR, DTA_LANCAMENTO, DOCUMENTO, ORIGEM, HIS_COMPLEMENTAR) VALUES (next value for "
             "GEN_CTB_LANCAMENTO, 1, 1, 444, 'T', 'TITULO_AD', '1.1', ?, 200, '2026-11-10', 2, 'T', 'Adiantamento')",
             {QString::fromLatin1(natureza)});
  // NUMERO_PAGAMENTO 2 ties this condition line to the proposal's payment above, and through it to
  // advance 2.
  Linha(107, 10, 1, 200.00, "NUMERO_PAGAMENTO", {2});
  ASSERT_TRUE(Integra(107)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select OPERACAO, HIS_COMPLEMENTAR from CTB_LANCAMENTO order by NATUREZA"),
            "900,Adiantamento nf: 1234|900,Adiantamento nf: 1234");
  EXPECT_EQ(Linhas("select OPERACAO, STATUS, HISTORICO from FIN_TITULO where TIPO = 'AD'"),
            "900,PT,Adiantamento nf: 1234 Nova Operacao: 900");
  EXPECT_EQ(Linhas("select NRO_PAGAMENTO, SEQUENCIA, VAL_PAGAMENTO, OPERACAO from FIN_TITULO_PAGAMENTO"),
            "1,1,200.00,900");
  // Once more: every entry keeps one mark.
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 1, 107, QString()));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 1, 107, QString()));
  fin->VinculaTitulosProposta(1, 1, kContato, kOperacaoNota, kNota, u'B', cb);
  // The distinct select returns a single row only while both entries hold the same text, so a
  // second "nf: 1234" on either or both of them would show.
  EXPECT_EQ(Linhas("select distinct HIS_COMPLEMENTAR from CTB_LANCAMENTO"), "Adiantamento nf: 1234");
}

// A note that does not exist is an error with a message, whereas a note with nothing to integrate
// is a success without one. Callers commit or roll back on this answer, so the two cases must stay
// apart.
TEST_F(IntegracaoFinanceiraTest, UnknownNoteIsRefusedWithOneMessage) {
  const QString antes = Estado();
  EXPECT_FALSE(Integra(999));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_TRUE(dialogos->LastCall().Text.contains(QStringLiteral("999"))) << dialogos->LastCall().Text.toStdString();
  EXPECT_EQ(Estado(), antes);
  // A note without conditions is nothing to do; an earlier failure does not decide it.
  Nota(108);
  dialogos->Clear();
  EXPECT_TRUE(Integra(108));
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(Titulos(), 0);
  // Nor one without lines of the kind asked for (services, on a note without service lines).
  Condicao(5, "F");
  Dias(5, {30}, 100);
  Linha(108, 5, 1, 100.00);
  con->SQLConnection->StartTransaction();
  // The call is made directly in order to pass "S" as the kind of line wanted. The condition line
  // would give a title, but the note has no service lines, so the answer is true and nothing is
  // written.
  EXPECT_TRUE(fin->IntegraFinanceiro(con->SQLConnection, 1, 1, 108, QStringLiteral("INTERBASE"), QStringLiteral("S"),
                                     QStringLiteral("N"), DateToStr(EncodeDate(2026, 12, 1)), cb, -1,
                                     QStringLiteral("S"), QString(), -1));
  con->SQLConnection->Commit();
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(Titulos(), 0);
  // The whole note gives its title.
  EXPECT_TRUE(Integra(108)) << dialogos->Texts().join("|").toStdString();
  // One term of 30 days at 100 % makes one title, which shows that the earlier empty result came
  // from the kind of line and not from the note.
  EXPECT_EQ(Titulos(), 1);
}

// The condition lines are ordered so that the failure comes late: the 60.00 in two parcels is
// written first, then the 40.00 in cash fails. The counter's first number is 1, and a CX title
// 1-00 of the same client already exists.
TEST_F(IntegracaoFinanceiraTest, FailedStepIsRolledBackAndNamedOnce) {
  Nota(109);
  Condicao(5, "F");
  Dias(5, {30, 60}, 50);
  Condicao(7, "C");
  Linha(109, 5, 1, 60.00);
  Linha(109, 7, 2, 40.00, "CAIXA", {1});
  db->Exec("INSERT INTO FIN_CAIXA (EMPRESA, REVENDA, CAIXA, CAIXA_INATIVO, OPERACIONAL) VALUES (1, 1, 1, 'N', 'N')");
  db->Exec("INSERT INTO FIN_SALDO_CAIXA (EMPRESA, REVENDA, CAIXA, DTA_SALDO, DIA_ENCERRADO, VAL_SALDO) VALUES "
           "(1, 1, 1, '2026-12-01', 'N', 500)");
  // The cash title's number is taken already: its insert fails after the receivables were written.
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS) VALUES "
           "(1, 1, 1, '00', 'CX', ?, 1, 'PT')",
           {kCliente});
  // The snapshot already contains the title that causes the clash, so an equal state means that
  // row survived and nothing was added.
  const QString antes = Estado();
  EXPECT_FALSE(Integra(109));
  EXPECT_EQ(Estado(), antes) << "the caller's rollback takes every row back";
  ASSERT_EQ(dialogos->CallCount(), 1) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(QStringLiteral("Falha ao gravar o título de caixa 1: ")))
      << dialogos->LastCall().Text.toStdString();
  // The text after the program's prefix comes from the database engine, so either the key's name
  // or the word for the violation is accepted, in upper or lower case.
  EXPECT_TRUE(dialogos->LastCall().Text.contains(QStringLiteral("PK_FIN_TITULO"), Qt::CaseInsensitive) ||
              dialogos->LastCall().Text.contains(QStringLiteral("violation"), Qt::CaseInsensitive))
      << "the engine's text names the cause: " << dialogos->LastCall().Text.toStdString();
}

// Each condition letter is integrated with the same setup, so the letter alone decides the result.
// N gives one receivable even though two terms are defined, while F gives one per term. C and D
// give cash, P a cheque, T and Q a card title. An empty expected text means that the run succeeds
// and writes no title.
TEST_F(IntegracaoFinanceiraTest, LetterTableDecidesTheTitleKind) {
  const struct {
    const char* Letra;
    const char* Tipos;
  } casos[] = {{"N", "CR"}, {"F", "CR|CR"}, {"C", "CX"}, {"D", "CX"}, {"P", "CH"}, {"T", "CT"},
               {"Q", "CT"}, {"A", ""},      {"E", ""},   {"G", ""},   {"O", ""},  {"S", ""},
               {"U", ""},   {"X", ""},      {"V", ""},   {"I", ""}};
  db->Exec("INSERT INTO FIN_CAIXA (EMPRESA, REVENDA, CAIXA, CAIXA_INATIVO, OPERACIONAL) VALUES (1, 1, 1, 'N', 'N')");
  db->Exec("INSERT INTO FIN_SALDO_CAIXA (EMPRESA, REVENDA, CAIXA, DTA_SALDO, DIA_ENCERRADO, VAL_SALDO) VALUES "
           "(1, 1, 1, '2026-12-01', 'N', 0)");
  int condicao = 20;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Letra);
    db->Exec("DELETE FROM FIN_TITULO");
    db->Exec("DELETE FROM FAT_MOVIMENTO_CAPA");
    db->Exec("DELETE FROM FAT_OPERACAO_CONDICAO");
    // The conditions of earlier cases are not deleted, so each case takes a new number, beginning
    // with 21. The note's operation is derived from it: 321 for the first case.
    ++condicao;
    Condicao(condicao, c.Letra);
    Dias(condicao, {30, 60}, 50);
    Nota(300 + condicao);
    // The line carries a box, a cheque number and a cheque date whatever the letter, so that the
    // cash and cheque letters find the data they need.
    Linha(300 + condicao, condicao, 1, 100.00, "CAIXA, NUMERO_CHEQUE, DTA_VENCIMENTO_CHEQUE",
          {1, 4455, QStringLiteral("2026-12-20")});
    dialogos->Clear();
    ASSERT_TRUE(Integra(300 + condicao)) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select TIPO from FIN_TITULO order by DUPLICATA"), QString::fromLatin1(c.Tipos));
  }
}

// 260 parcels go past 255, the largest value of an 8-bit counter. A counter that wrapped there
// would hand out a duplicate already used.
TEST_F(IntegracaoFinanceiraTest, ParcelCountersNeverWrapIntoARepeatedDuplicate) {
  Nota(110);
  Condicao(5, "F");
  QList<int> dias;
  for (int i = 1; i <= 260; ++i) dias << i;
  // The share 100 / 260 = 0.3846... % has no exact decimal form, so the total of the titles is
  // checked at the end to show that no cent is lost on the way.
  Dias(5, dias, 100.0 / 260);
  Linha(110, 5, 1, 2600.00);
  ASSERT_TRUE(Integra(110)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Titulos(), 260);
  EXPECT_EQ(db->Scalar("select count(distinct DUPLICATA) from FIN_TITULO").toInt(), 260);
  // The duplicates are text: they are padded to two digits and grow to three from 100 on. Sorted
  // as text, "256" and "260" come before "99".
  EXPECT_EQ(Linhas("select DUPLICATA from FIN_TITULO where DUPLICATA in ('01', '99', '256', '260') order by 1"),
            "01|256|260|99");
  EXPECT_EQ(db->Scalar("select sum(VAL_TITULO) from FIN_TITULO").toDouble(), 2600.00);
}

// The forecast payables of a purchase of 100.00, integrated twice. The letter: the note's own
// forecast without an origin or without lines; otherwise "S" when the supplier takes forecasts or
// the note's forecast is "S", and the origin forecasts its payables; the forecast letter written is
// the note's. Parcel 1 takes the forecast duplicate "PR" unless a payable of the note's number
// already has it, whoever it was written for; later parcels and the second run take the counter.
TEST_F(IntegracaoFinanceiraTest, ForecastPayablesOfAPurchaseTakeTheForecastDuplicateOnce) {
  db->Exec(
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR, TIPO_COBRANCA) VALUES (501, 'Fornecedor Faturado', 'J', "
      "'S')");
  // Origin 7 forecasts its payables and origin 8 does not; the cases switch between them.
  db->Exec("INSERT INTO FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, GERAR_PREVISAO_PAGAR) VALUES (1, 1, 7, 'S')");
  db->Exec("INSERT INTO FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, GERAR_PREVISAO_PAGAR) VALUES (1, 1, 8, 'N')");
  db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, DUPLICATA_PREVISAO) VALUES (1, 1, 'PR')");
  // Condition 5 splits the note into two parcels of 50.00 and condition 6 keeps it whole, so the
  // cases with condition 6 show the choice for parcel 1 alone.
  Condicao(5, "F");
  Dias(5, {30, 60}, 50);
  Condicao(6, "F");
  Dias(6, {30}, 100);
  // Each case names the settings that decide the letter and the duplicate, then the titles
  // expected after each run. In the first case, run one writes PR and 02. In run two PR is taken,
  // so parcel 1 gets 01, and parcel 2 gets 03 because 02 exists too.
  const struct {
    const char* Nome;
    const char* Previsao;        // the note's PREVISAO
    int Origem;                  // the note's ORIGEM (0: none)
    bool Pecas;                  // the note has an item line
    const char* TituloPrevisao;  // the supplier's TITULO_PREVISAO
    int Faturamento;             // the note's CLIENTE_FATURAMENTO (0: none)
    int Condicao;
    const char* Duplicata;  // DUPLICATA_PREVISAO
    const char* Primeira;   // CLIENTE, DUPLICATA, PREVISAO and VAL_TITULO after the first run
    const char* Segunda;    // and after the second
  } casos[] = {
      {"two parcels of the note's supplier", "S", 7, true, "N", 0, 5, "PR", "500,02,S,50.00|500,PR,S,50.00",
       "500,01,S,50.00|500,02,S,50.00|500,03,S,50.00|500,PR,S,50.00"},
      {"billed to another supplier", "S", 7, true, "N", 501, 6, "PR", "501,PR,S,100.00",
       "501,01,S,100.00|501,PR,S,100.00"},
      {"an origin that does not forecast", "S", 8, true, "N", 0, 6, "PR", "500,01,N,100.00",
       "500,01,N,100.00|500,02,N,100.00"},
      {"a note without lines keeps its own letter", "S", 8, false, "N", 0, 6, "PR", "500,PR,S,100.00",
       "500,01,S,100.00|500,PR,S,100.00"},
      {"no origin: the note's own letter", "P", 0, true, "N", 0, 6, "PR", "500,PR,P,100.00",
       "500,01,P,100.00|500,PR,P,100.00"},
      {"a supplier that takes forecasts", "P", 7, true, "S", 0, 6, "PR", "500,PR,P,100.00",
       "500,01,P,100.00|500,PR,P,100.00"},
      {"a supplier that does not, with a letter other than S", "P", 7, true, "N", 0, 6, "PR", "500,01,N,100.00",
       "500,01,N,100.00|500,02,N,100.00"},
      {"\"nn\" is no forecast duplicate", "S", 7, true, "N", 0, 6, "nn", "500,01,S,100.00",
       "500,01,S,100.00|500,02,S,100.00"},
  };
  int op = 800;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    for (const char* tabela : {"FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "FAT_OPERACAO_CONDICAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    // Without a where clause the setting reaches both clients, 500 and 501, so it holds for the
    // note's supplier and for the one billed.
    db->Exec("UPDATE FAT_CLIENTE SET TITULO_PREVISAO = ?", {QString::fromLatin1(c.TituloPrevisao)});
    db->Exec("UPDATE FIN_PARAMETRO SET DUPLICATA_PREVISAO = ?", {QString::fromLatin1(c.Duplicata)});
    Nota(++op, "E51");
    // A 0 in the table is bound as a null integer, since a missing origin or billing client is a
    // null column and not the number 0.
    db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET PREVISAO = ?, ORIGEM = ?, CLIENTE_FATURAMENTO = ?",
             {QString::fromLatin1(c.Previsao), c.Origem ? QVariant(c.Origem) : QVariant(QMetaType(QMetaType::Int)),
              c.Faturamento ? QVariant(c.Faturamento) : QVariant(QMetaType(QMetaType::Int))});
    if (c.Pecas)
      db->Exec(
          "INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
          "TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM) VALUES (1, 1, ?, '1', 'E51', 1, 1, 1, "
          "1)",
          {kNota});
    Linha(op, c.Condicao, 1, 100.00);
    // Digits sort before letters, so the numbered duplicates are listed ahead of "PR" whatever
    // order they were written in.
    const QString titulos =
        QStringLiteral("select CLIENTE, DUPLICATA, PREVISAO, VAL_TITULO from FIN_TITULO order by DUPLICATA, CLIENTE");
    dialogos->Clear();
    ASSERT_TRUE(Integra(op)) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas(titulos), QString::fromLatin1(c.Primeira));
    // The same note is integrated again on top of the first run's titles; this is what makes the
    // forecast duplicate already taken.
    ASSERT_TRUE(Integra(op)) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas(titulos), QString::fromLatin1(c.Segunda));
    EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  }
}

// FechaSds is given a component's name. It closes an SQL dataset of that name, throws EInvalidCast
// when the name belongs to a component of another type, and does nothing when no component has the
// name.
TEST_F(IntegracaoFinanceiraTest, FechaSdsClosesAnSqlDatasetAndRefusesAnyOtherComponent) {
  fin->sdsAux->SetSQLConnection(con->SQLConnection);
  fin->sdsAux->SetCommandText(QStringLiteral("select 1 from RDB$DATABASE"));
  // The dataset is really opened first, otherwise the inactive state checked after FechaSds would
  // prove nothing.
  fin->sdsAux->Open();
  ASSERT_TRUE(fin->sdsAux->Active());
  fin->FechaSds(QStringLiteral("sdsAux"));
  EXPECT_FALSE(fin->sdsAux->Active());
  for (const char* nome : {"cdsInformacaoNota", "dspAuxiliar"}) {
    SCOPED_TRACE(nome);
    EXPECT_THROW(fin->FechaSds(QString::fromLatin1(nome)), EInvalidCast);
  }
  EXPECT_NO_THROW(fin->FechaSds(QStringLiteral("sdsNaoExiste")));
}

// The withheld taxes are shared out by the title's part of the note's total. With a total of 0
// that part cannot be computed, so the shares are 0, while the title itself is still written with
// its 100.00.
TEST_F(IntegracaoFinanceiraTest, NoteOfTotalZeroGivesZeroShares) {
  db->Exec("UPDATE FAT_CLIENTE SET FISJUR = 'J'");
  db->Exec("INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, INCIDE_PIS_ST, INCIDE_COFINS_ST, INCIDE_CSLL) VALUES (?, 'S', "
           "'S', 'S')",
           {kCliente});
  Nota(111, "V51", 0);
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET VAL_BASE_PCC = 50, VAL_CSLL = 1, VAL_PIS_SUBST_TRIBUTARIA = 0.65");
  Condicao(5, "N");
  Linha(111, 5, 1, 100.00);
  ASSERT_TRUE(Integra(111)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select VAL_TITULO, BASE_PCC from FIN_TITULO"), "100.00,0.00");
  // The results start at -1 so that a zero afterwards shows that the function wrote it.
  double csll = -1, pis = -1, cofins = -1;
  TdmIntegracaoFinanceiraServer::RateiaRetencoes(csll, pis, cofins, 0, 250, 10, 6.5, 3);
  EXPECT_EQ(csll, 0);
  EXPECT_EQ(pis, 0);
  EXPECT_EQ(cofins, 0);
}

// The return value speaks for this call alone, and Erro for the run as a whole. With Erro already
// set the link still answers true, and it must not clear the flag, or the caller would lose the
// earlier failure.
TEST_F(IntegracaoFinanceiraTest, ProposalLinkKeepsTheCallersFailureAndAnswersItsOwn) {
  Nota(112);
  Condicao(5, "N");
  Linha(112, 5, 1, 100.00);
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 1, 112, QString()));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 1, 112, QString()));
  fin->Erro = true;
  EXPECT_TRUE(fin->VinculaPagamentoProposta(1, 1, kContato, kOperacaoNota, kNota, kCliente, "5", "01", "CR", "INTERBASE",
                                            100.00, EncodeDate(2026, 12, 1), u'N', cb));
  EXPECT_TRUE(fin->Erro) << "an earlier failure stays";
  fin->Erro = false;
  EXPECT_TRUE(fin->VinculaPagamentoProposta(1, 1, kContato, kOperacaoNota, kNota, kCliente, "5", "01", "CR", "INTERBASE",
                                            100.00, EncodeDate(2026, 12, 1), u'N', cb));
  EXPECT_FALSE(fin->Erro);
}

// A used car taken in payment settles two titles against each other: the customer's receivable 70
// and the payable 88 for the car. VEI_PAGAMENTO joins them, through its title columns and its
// USADO_CP columns.
TEST_F(IntegracaoFinanceiraTest, TradeInSettlementNeedsItsCrossReferences) {
  TdmIntegracaoContabil contabil;
  Nota(113);
  db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) VALUES (1, 1, 1, 1, ?)",
           {kContato});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO) "
           "VALUES (1, 1, 70, '01', 'CR', ?, 20000, 'EM', 900)",
           {kCliente});
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO) "
           "VALUES (1, 1, 88, '01', 'CP', ?, 20000, 'EM', 880)",
           {kCliente});
  db->Exec("INSERT INTO VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
           "REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO, AVALIACAO, USADO_CP_EMPRESA, USADO_CP_REVENDA, "
           "USADO_CP_TITULO, USADO_CP_DUPLICATA, USADO_CP_CLIENTE, USADO_CP_TIPO) VALUES (1, 1, 1, 1, 1, 20000, 1, 70, "
           "'01', ?, 'CR', 5, 1, 1, 88, '01', ?, 'CP')",
           {kCliente, kCliente});
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 1, 113, QString()));
  fin->DataAtual = EncodeDate(2026, 12, 1);
  // Without a cross reference nothing is written.
  fin->IniciaExecucao();
  con->SQLConnection->StartTransaction();
  fin->BaixaAvaliacaoUsado(1, 1, kContato, kOperacaoNota, QStringLiteral("INTERBASE"), cb);
  EXPECT_TRUE(fin->Erro);
  // The counts are read inside the open transaction, before the rollback, so zero means that the
  // method wrote nothing, not that its rows were taken back.
  EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from FIN_TITULO_PAGAMENTO"), 0);
  EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from FIN_TITULO where STATUS = 'PT'"), 0);
  con->SQLConnection->Rollback();
  // With them: two payments pointing at each other under one new operation, both titles settled.
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 1, 'CR', 'PG', 31, '1.1.01', '1.1.02')");
  // Both references are registered under REVENDA 0 and still serve the titles of REVENDA 1. The
  // receivable's payment takes reference 31 and the payable's takes 32.
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 2, 'CP', 'PG', 32, '2.1.01', '1.1.01')");
  fin->IniciaExecucao();
  con->SQLConnection->StartTransaction();
  fin->BaixaAvaliacaoUsado(1, 1, kContato, kOperacaoNota, QStringLiteral("INTERBASE"), cb);
  EXPECT_FALSE(fin->Erro) << dialogos->Texts().join("|").toStdString();
  con->SQLConnection->Commit();
  // Each payment names the other title and its payment number, CP 88 pointing to CR 70 and back,
  // and both belong to the new operation 1 rather than to the note's 900.
  EXPECT_EQ(Linhas("select TIPO, TITULO, NRO_PAGAMENTO, SEQUENCIA, VAL_PAGAMENTO, REFCRUZADA, TIPO_PGTO, TITULO_PGTO, "
                   "NRO_PAGAMENTO_PGTO, OPERACAO from FIN_TITULO_PAGAMENTO order by TIPO"),
            "CP,88,1,1,20000.00,32,CR,70,1,1|CR,70,1,1,20000.00,31,CP,88,1,1");
  EXPECT_EQ(Titulos("STATUS = 'PT'"), 2);
  EXPECT_EQ(db->Count("GER_OPERACAO", "OPERACAO = 1 and DES_OPERACAO = 'Operacao Financeira'"), 1);
  // Two payments, each with a debit and a credit account in its cross reference, make four
  // entries.
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO = 'T' and OPERACAO = 1"), 4)
      << "one posting per payment of the new operation";
}

// A database older than the module is turned down with an ordinary answer: false from
// CriadmServer, or a null pointer and one error message from ObtemIntegracaoFinanceiraServer. The
// caller decides how to go on.
TEST_F(IntegracaoFinanceiraTest, OldDatabaseVersionIsRefusedWithoutEndingTheProgram) {
  // The fixture's module is destroyed first, so the checks on the global pointer concern the
  // instances made in this test.
  fin.reset();
  apl->SetVersaoBD(QStringLiteral("0.5"));
  {
    TdmIntegracaoFinanceiraServer m;
    QString versao;
    EXPECT_FALSE(m.CriadmServer(versao, false));
    // The module reports its own version even when it refuses, so that the caller can name it in
    // the message.
    EXPECT_EQ(versao, QStringLiteral("24.12.0"));
  }
  dialogos->Clear();
  EXPECT_EQ(ObtemIntegracaoFinanceiraServer(cb), nullptr);
  EXPECT_EQ(dmIntegracaoFinanceiraServer, nullptr);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Text,
            QStringLiteral("Versão da DLL ZbFinanceiro01.dll 24.12.0 incompatível com banco versão 0.5"));
  // A database version of two parts, 24.12, is accepted by module version 24.12.0.
  apl->SetVersaoBD(QStringLiteral("24.12"));
  TdmIntegracaoFinanceiraServer* m = ObtemIntegracaoFinanceiraServer(cb);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ObtemIntegracaoFinanceiraServer(cb), m) << "one instance";
  // The caller deletes the shared instance, and its destruction resets the global pointer, so no
  // one is left with a stale address.
  delete m;
  EXPECT_EQ(dmIntegracaoFinanceiraServer, nullptr);
}

// CriaAdiantamentoTEF writes on the transaction its caller opened and does not commit it. The
// number of the new advance and any error text come back through titulo and mensagem.
TEST_F(IntegracaoFinanceiraTest, AdvanceFromTheLibraryIsWrittenOnTheCallersTransaction) {
  con->SQLConnection->StartTransaction();
  int titulo = 0;
  QString mensagem;
  ASSERT_TRUE(fin->CriaAdiantamentoTEF(con->SQLConnection, 1, 1, 900, kCliente, 341, 3, "L77", 1, 4, 10, 150.00,
                                       "INTERBASE", "Adiantamento TEF", "01/12/2026", titulo, mensagem, cb, 0, false, 0,
                                       0, 8, 2.5))
      << mensagem.toStdString();
  EXPECT_EQ(titulo, 1);
  con->SQLConnection->Rollback();
  EXPECT_EQ(Titulos(), 0) << "the caller's rollback takes it back";
  con->SQLConnection->StartTransaction();
  ASSERT_TRUE(fin->CriaAdiantamentoTEF(con->SQLConnection, 1, 1, 900, kCliente, 341, 3, "L77", 1, 4, 10, 150.00,
                                       "INTERBASE", "Adiantamento TEF", "01/12/2026", titulo, mensagem, cb, 0, false, 0,
                                       0, 8, 2.5));
  con->SQLConnection->Commit();
  // The number is 1 again after the rolled-back attempt, so the number taken was given back along
  // with the row. The date text 01/12/2026 is read day first, as 1 December.
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, TIPO, STATUS, VAL_TITULO, DTA_EMISSAO, NUMERO_LOTE_CARTAO from FIN_TITULO"),
            "1,00,AD,EM,150.00,2026-12-01,L77");
  EXPECT_EQ(db->Count("FIN_TITULO_ORIGEM", "TIPO = 'AD' and TITULO = 1"), 1);
  // An advance of value 0 is turned down with false, and the reason is returned in mensagem.
  EXPECT_FALSE(fin->CriaAdiantamentoTEF(con->SQLConnection, 1, 1, 900, kCliente, 341, 3, "", 1, 4, 10, 0, "INTERBASE",
                                        "", "01/12/2026", titulo, mensagem, cb, 0, false, 0, 0, 8, 0));
  EXPECT_FALSE(mensagem.isEmpty());
}

// ---- Case tables of the date helpers ----

TEST(IntegracaoFinanceiraDatas, CompletaZerosEsquerda) {
  // The size is a minimum width, not a limit: 7 in 3 places gives "007", but 1234 in 3 places
  // stays whole, because cutting digits would produce a wrong number.
  const struct {
    int Valor, Tamanho;
    const char* Texto;
  } casos[] = {{7, 3, "007"}, {1234, 3, "1234"}, {5, 0, "5"}, {0, 2, "00"}, {300, 2, "300"}, {1, 2, "01"}};
  for (const auto& c : casos) EXPECT_EQ(CompletaZerosEsquerda(c.Valor, c.Tamanho), QString::fromLatin1(c.Texto));
}

// The kind decides how the days are read. "S" takes them as a day of the next month, held to that
// month's end: 31 from 2027-01-15 gives 28 February, or the 29th in 2028. "C" takes a day of the
// same month, even one already past: 10 from 25 March gives 10 March. "X" adds them: 25 March plus
// 30 is 24 April.
TEST(IntegracaoFinanceiraDatas, CalculaDataVencimento) {
  const struct {
    const char* Tipo;
    int Dias;
    QDate Data, Vencimento;
  } casos[] = {
      {"S", 31, {2027, 1, 15}, {2027, 2, 28}}, {"S", 0, {2027, 1, 31}, {2027, 2, 28}},
      {"C", 10, {2027, 3, 25}, {2027, 3, 10}}, {"X", 30, {2027, 3, 25}, {2027, 4, 24}},
      {"S", 5, {2026, 12, 20}, {2027, 1, 5}},  {"S", 31, {2028, 1, 10}, {2028, 2, 29}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(DateTimeToQDate(TdmIntegracaoFinanceiraServer::CalculaDataVencimento(
                  QString::fromLatin1(c.Tipo), c.Dias, DateTimeFromQDate(c.Data))),
              c.Vencimento)
        << c.Tipo << " " << c.Dias << " " << c.Data.toString(Qt::ISODate).toStdString();
}

// The result falls in the next month, normally on the same day, and December passes into the new
// year. The January dates in the table give 1 February whatever their day, 10 or 31.
TEST(IntegracaoFinanceiraDatas, SomaMesNaData) {
  const struct {
    QDate Data, Resultado;
  } casos[] = {{{2027, 1, 31}, {2027, 2, 1}},
               {{2026, 12, 31}, {2027, 1, 31}},
               {{2027, 3, 15}, {2027, 4, 15}},
               {{2027, 1, 10}, {2027, 2, 1}}};
  for (const auto& c : casos)
    EXPECT_EQ(DateTimeToQDate(TdmIntegracaoFinanceiraServer::SomaMesNaData(DateTimeFromQDate(c.Data))), c.Resultado);
  // A day the next month lacks still gives a date of the next month.
  EXPECT_EQ(DateTimeToQDate(TdmIntegracaoFinanceiraServer::SomaMesNaData(DateTimeFromQDate({2027, 3, 31}))).month(), 4);
}

// The share is the tax times the title's value over the note's total: 6.50 * 250 / 1000 = 1.625,
// rounded to 1.63. Negative amounts round away from zero as well, to -1.63. A total or a value of
// 0 gives 0.
TEST(IntegracaoFinanceiraDatas, RateiaRetencoes) {
  const struct {
    double Total, Valor, Pis, Esperado;
  } casos[] = {{1000, 250, 6.50, 1.63}, {1000, 250, -6.50, -1.63}, {0, 250, 6.50, 0}, {1000, 0, 6.50, 0}};
  for (const auto& c : casos) {
    double csll = 0, pis = 0, cofins = 0;
    TdmIntegracaoFinanceiraServer::RateiaRetencoes(csll, pis, cofins, c.Total, c.Valor, 0, c.Pis, 0);
    EXPECT_DOUBLE_EQ(pis, c.Esperado) << c.Total << " " << c.Pis;
  }
}

// Three separate answers are checked for each date, and they need not agree. A Saturday marked "N"
// is a working day, yet its class is 2 and its shift 2 days; the same Saturday without a calendar
// row is not a working day, yet both numbers are 0.
TEST_F(IntegracaoFinanceiraTest, CalendarDecidesWorkingDaysAndShifts) {
  // 2026-12-05 is a Saturday, 2026-12-06 a Sunday, 2026-12-08 a Tuesday.
  const struct {
    QDate Data;
    const char* Tipo;  // nullptr: no calendar row
    bool Util;
    int Classe, Dias;
  } casos[] = {
      {{2026, 12, 5}, nullptr, false, 0, 0}, {{2026, 12, 5}, "N", true, 2, 2},  {{2026, 12, 8}, "2", false, 0, 0},
      {{2026, 12, 5}, "F", false, 1, 1},     {{2026, 12, 6}, "F", false, 2, 1}, {{2026, 12, 6}, "N", true, 2, 1},
      {{2026, 12, 9}, "F", false, 1, 1},     {{2026, 12, 9}, nullptr, true, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Data.toString(Qt::ISODate).toStdString() + " " + (c.Tipo ? c.Tipo : "-"));
    // Several cases share a date, so the previous row is removed first; otherwise the cases
    // without a row would still find one.
    db->Exec("DELETE FROM GER_CALENDARIO");
    if (c.Tipo)
      db->Exec("INSERT INTO GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) VALUES (1, 1, ?, ?)",
               {c.Data, QString::fromLatin1(c.Tipo)});
    const TDateTime d = DateTimeFromQDate(c.Data);
    EXPECT_EQ(fin->VerificaDiaUtil(1, 1, d, QStringLiteral("INTERBASE")), c.Util);
    EXPECT_EQ(fin->ClassificaDiaCalendario(1, 1, QStringLiteral("INTERBASE"), d), c.Classe);
    EXPECT_EQ(fin->DiasAteDiaUtil(QStringLiteral("INTERBASE"), d), c.Dias);
  }
}

// The gatehouse row stores the amount without its sign and rounded to cents, so -12.345 becomes
// 12.35. An approval number given as "null" or as an empty text is stored as null, and a title
// branch of 0 is replaced by the note's own, 1, while 3 is kept.
TEST_F(IntegracaoFinanceiraTest, GatehouseOnlyForDepartmentsThatHandOverGoods) {
  fin->IniciaExecucao();
  fin->GravaPortaria(1, 1, 5, 42, kCliente, 10, "01", "null", "CR", "N", -12.345, 0);
  fin->GravaPortaria(1, 1, 6, 42, kCliente, 10, "02", "", "CR", "N", 10, 3);
  // With this mark on the department the third call writes no row, so title 7 is missing from the
  // result.
  db->Exec("UPDATE GER_DEPARTAMENTO SET IDENTIFICACAO = 'S'");
  fin->GravaPortaria(1, 1, 7, 42, kCliente, 10, "03", "null", "CR", "N", 10, 0);
  EXPECT_EQ(Linhas("select CONTADOR, TITULO, VAL_PAGAMENTO, NRO_APROVACAO, REVENDA_TITULO from GER_PORTARIA order by 1"),
            "1,5,12.35,null,1|2,6,10.00,null,3");
}

// The value 2 alone gives kind 2. A missing row, a null and a 1 all fall back to kind 1.
TEST_F(IntegracaoFinanceiraTest, AutomaticReturnKindIsAnAdvanceOnlyWhenTheParameterSaysSo) {
  fin->IniciaExecucao();
  EXPECT_EQ(fin->BuscaTipoDevolucaoAutomatica(1, 1), 1) << "no parameter row";
  const struct {
    const char* Valor;
    int Tipo;
  } casos[] = {{"null", 1}, {"1", 1}, {"2", 2}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Valor);
    db->Exec("DELETE FROM FIN_PARAMETRO");
    // The value is put into the SQL text instead of being bound, so that "null" becomes a real SQL
    // null and not a word.
    db->Exec(QStringLiteral("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, TIPO_DEVOLUCAO_AUTOMATICA) VALUES (1, 1, %1)")
                 .arg(QLatin1String(c.Valor)));
    EXPECT_EQ(fin->BuscaTipoDevolucaoAutomatica(1, 1), c.Tipo);
  }
}

}  // namespace

// The number and the key of a payment are separate columns, and a row from elsewhere may not keep
// them equal. The next number, 1 + 1 = 2, then meets a key 2 that is already in use.
TEST_F(IntegracaoFinanceiraTest, PaymentWhoseKeyIsTakenByARowWrittenElsewhereFailsInTheProgramsOwnWords) {
  // The open receivable 1-01 of 100.00 already has a payment numbered 1 whose key (SEQUENCIA) is
  // 2, written by another system. The entry note's payment would be number 2 with key 2: refused
  // by the key, it is named in the program's words, and the rolled-back run leaves the title open.
  Nota(108, "E51");
  Condicao(8, "V");
  Linha(108, 8, 1, 100.00);
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS) VALUES (1, "
           "1, 1, '01', 'CR', ?, 100, 'EM')",
           {kCliente});
  db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
           "NRO_PAGAMENTO, VAL_PAGAMENTO) VALUES (1, 1, 1, '01', 'CR', ?, 2, 1, 10)",
           {kCliente});
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 1, 108, QString()));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 1, 108, QString()));
  fin->IniciaExecucao();
  fin->DataAtual = EncodeDate(2026, 12, 1);
  con->SQLConnection->StartTransaction();
  // The method receives neither the note nor the client, so it relies on the note and conditions
  // loaded above and on DataAtual.
  fin->BaixaTituloReceberCliente(1, 1, QStringLiteral("INTERBASE"));
  // The caller takes the run back before the checks, so the title's status and the list of
  // payments below show what remains in the database.
  con->SQLConnection->Rollback();
  EXPECT_TRUE(fin->Erro);
  ASSERT_EQ(dialogos->CallCount(), 1) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->LastCall().Text,
            QStringLiteral("Falha ao gravar o pagamento do título a receber 1-01: Não foi possível gravar o pagamento "
                           "do título 1-01 (CR): a chave da linha já pertence a outro registro do banco de dados."));
  EXPECT_EQ(Linhas("select STATUS from FIN_TITULO"), "EM");
  EXPECT_EQ(Linhas("select NRO_PAGAMENTO, SEQUENCIA from FIN_TITULO_PAGAMENTO"), "1,2");
}
