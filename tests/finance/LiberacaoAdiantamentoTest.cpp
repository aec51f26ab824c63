// The release of the proposal advances a cancelled vehicle note took through its "B" conditions,
// and the cash or bank posting of a payment, on embedded Firebird; worked out by hand.
#include <gtest/gtest.h>

#include "tests/finance/IntegracaoFinanceiraTeste.h"

namespace {

// Builds on the seeded customer and note helpers, adding the advance with its payment, receipt and
// accounting entries, and a shorthand for the cancelling run.
class LiberacaoAdiantamentoTest : public IntegracaoFinanceiraTest {
 protected:
  // A vehicle sale 500 with two equal "B" conditions of 300.00, and the advance 55-00 it took.
  void NotaVeiculoComAdiantamento(bool comPagamento) {
    Nota(500, "V51", 300.00);
    // The vehicle row repeats the number, series, type and counter that Nota wrote, which is how
    // it belongs to that note.
    db->Exec("INSERT INTO FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) VALUES (1, 1, ?, '1', 'V51', 1, 1, 1)",
             {kNota});
    Condicao(40, "B");
    // Both lines carry the amount of the single advance, so a release done once per line would
    // show up as a second new operation.
    Linha(500, 40, 1, 300.00);
    Linha(500, 40, 2, 300.00);
    // The history ends in the note number and operation, the part the release is expected to cut
    // off. The title starts with operation 333, different from the note's 900, so an untouched
    // title can be told from a released one.
    db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
             "PAGAR_RECEBER, HISTORICO) VALUES (1, 1, 55, '00', 'AD', ?, 300, 'PT', 333, 'R', 'Adiantamento da "
             "proposta 8 nf: 1234 Nova Operacao: 900')",
             {kCliente});
    // Without the payment the receipt is left out too, but the title and the accounting entries
    // below are still written.
    if (comPagamento) {
      db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
               "NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO) VALUES (1, 1, 55, '00', 'AD', ?, 1, 1, 300, ?)",
               {kCliente, kOperacaoNota});
      db->Exec("INSERT INTO FIN_RECIBO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, NRO_PAGAMENTO) VALUES (1, "
               "1, 55, '00', 'AD', ?, 1)",
               {kCliente});
    }
    // A debit and a credit of 300 under the note's operation, both with the note named in the
    // complement.
    for (const char* natureza : {"D", "C"})
      db->Exec("INSERT INTO CTB_LANCAMENTO_INTEGRACAO (LANCAMENTO, EMPRESA, REVENDA, OPERACAO, TIPO, EVENTO, CONTA, "
               "NATUREZA, VALOR, DTA_LANCAMENTO, DOCUMENTO, ORIGEM, HIS_COMPLEMENTAR) VALUES (next value for "
               "GEN_CTB_LANCAMENTO, 1, 1, ?, 'T', 'PAGTO_AD', '1.1', ?, 300, '2026-12-01', 55, 'T', 'Adto 55 nf: 1234 "
               "op 900')",
               {kOperacaoNota, QString::fromLatin1(natureza)});
  }
  // Integration type C on 3 December by user 7, two days after the note's date; Integra commits
  // only if the run answers True.
  bool Cancela() {
    return Integra(500, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3), 7);
  }
};

TEST_F(LiberacaoAdiantamentoTest, CancelledVehicleNoteGivesItsAdvanceBackOnce) {
  NotaVeiculoComAdiantamento(true);
  ASSERT_TRUE(Cancela()) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(db->Count("FIN_TITULO_PAGAMENTO"), 0);
  EXPECT_EQ(db->Count("FIN_RECIBO"), 0);
  // This stops the test on any other count because the next query takes its result as one number;
  // two rows would come back joined by a bar.
  ASSERT_EQ(db->Count("GER_OPERACAO"), 1) << "two equal conditions release one advance";
  // The new operation number is not known beforehand, so it is read back and put into both
  // expected texts.
  const QString nova = Linhas("select OPERACAO from GER_OPERACAO");
  EXPECT_EQ(Linhas("select STATUS, OPERACAO, HISTORICO from FIN_TITULO where TIPO = 'AD'"),
            QStringLiteral("EM,%1,Adiantamento da proposta 8").arg(nova));
  // Still exactly two entries: they are moved to the new operation and lose the note's part of the
  // text, with no reversing pair added. Ordering by NATUREZA puts C before D.
  EXPECT_EQ(Linhas("select NATUREZA, OPERACAO, HIS_COMPLEMENTAR from CTB_LANCAMENTO_INTEGRACAO order by NATUREZA"),
            QStringLiteral("C,%1,Adto 55|D,%1,Adto 55").arg(nova));
}

// With no payment row there is nothing to give back: the run still answers True without a message,
// and the title keeps status PT and operation 333.
TEST_F(LiberacaoAdiantamentoTest, AdvanceWhosePaymentIsGoneReleasesNothingAndIsNoFailure) {
  NotaVeiculoComAdiantamento(false);
  ASSERT_TRUE(Cancela()) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(db->Count("GER_OPERACAO"), 0);
  EXPECT_EQ(Linhas("select STATUS, OPERACAO from FIN_TITULO where TIPO = 'AD'"), "PT,333");
}

TEST_F(LiberacaoAdiantamentoTest, FailedReleaseFailsTheCancellationWithItsMessage) {
  NotaVeiculoComAdiantamento(true);
  // The release has to delete the receipt, so a trigger that raises on that delete makes it fail
  // inside the database. The exception must exist before the trigger that names it.
  db->Exec("CREATE EXCEPTION E_RECIBO_PRESO 'recibo preso'");
  db->Exec("CREATE TRIGGER T_RECIBO_PRESO FOR FIN_RECIBO BEFORE DELETE AS BEGIN EXCEPTION E_RECIBO_PRESO; END");
  // Taken after the scenario is laid down, so equality afterwards means the failed run left no
  // trace in what Estado covers.
  const QString antes = Estado();
  EXPECT_FALSE(Cancela());
  EXPECT_EQ(Estado(), antes);
  // Stops here unless exactly one dialog was recorded, since the checks below read the last one.
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_TRUE(dialogos->LastCall().Text.contains(QStringLiteral("adiantamento 55-00")))
      << dialogos->LastCall().Text.toStdString();
}

TEST_F(LiberacaoAdiantamentoTest, PaymentGoesToTheCashOnceAsACashTitle) {
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, "
           "PAGAR_RECEBER, CAIXA) VALUES (1, 1, 70, '01', 'CR', ?, 120, 'PT', 'R', 3)",
           {kCliente});
  db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
           "NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO) VALUES (1, 1, 70, '01', 'CR', ?, 1, 1, 120, 44)",
           {kCliente});
  // The cases build on each other: payment 1 is posted, the same payment is then refused because
  // it was already posted, and payment 2 has no row at all.
  const struct {
    int NrPagamento;
    bool Lanca;
  } casos[] = {{1, true}, {1, false}, {2, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.NrPagamento);
    dialogos->Clear();
    con->SQLConnection->StartTransaction();
    // 45 is the operation the new cash title is expected to carry, and 44 is the one on the
    // payment row.
    const bool ok = fin->LancaCaixaBancos(con->SQLConnection, 1, 1, 0, 45, 44, c.NrPagamento,
                                          QStringLiteral("INTERBASE"), QStringLiteral("N"),
                                          QStringLiteral("03/12/2026"), cb, 7, 70, QStringLiteral("01"),
                                          QStringLiteral("CR"));
    // Commits even after a refusal, so a row written by a refused call would stay and be caught by
    // the final query.
    con->SQLConnection->Commit();
    EXPECT_EQ(ok, c.Lanca);
    EXPECT_EQ(dialogos->CallCount(), c.Lanca ? 0 : 1);
  }
  // The query takes in all CX titles, so a second posting would add another row after a bar. Cash
  // 3 comes from the original title, user 7 and operation 45 from the call, and 03/12/2026 is read
  // day first, giving 2026-12-03.
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, CLIENTE, VAL_TITULO, PAGAR_RECEBER, STATUS, OPERACAO, CAIXA, USUARIO, "
                   "DTA_EMISSAO from FIN_TITULO where TIPO = 'CX'"),
            QStringLiteral("70,01,%1,120.00,R,PT,45,3,7,2026-12-03").arg(kCliente));
}

}  // namespace
