// The accounting integration on embedded Firebird: the posting of a note on the caller's
// transaction, its reversal, and the library's version check.
#include <gtest/gtest.h>

#include <memory>

#include "finance/dmIntegracaoContabil.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "tests/general/GeralClienteTeste.h"

namespace {

// Checks that accounting entries are posted, reversed, removed and refused correctly, and that
// summarized balances follow. SetUp seeds one note under this operation number with its accounts,
// and the tests for titles, balances and payments add rows of their own. Calls go through the
// client module on the connection in con, while db reads over another connection and sees
// committed rows only, so a test must commit before it counts with db or look through con while
// the transaction is open. Refusals are read from the server's last error and from the messages
// collected in dialogos.
constexpr int kOperacao = 555;

class IntegracaoContabilTest : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // test the seeding would go on with a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec(
        "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, OPERACAO, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL, TOT_MERCADORIA, VAL_ICMS, VAL_PIS) VALUES "
        "(1, 2, 123, '1', 'S', 1, ?, '2026-12-01', 1000.00, 1000.00, 82.31, 0)",
        {kOperacao});
    // The company's default accounts; PIS has no value on the note and is not posted.
    db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'ICMS', '1.1.05.001', '1.1.04.001')");
    // After the event come the debit account and then the credit account. Dealership 0 marks the
    // company's default, which serves the note of dealership 2 as long as that dealership has no
    // rows of its own.
    db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'NOTA', '1.1.04.001', '3.1.01.001')");
    // PIS has accounts like the other events, so it is the zero value on the note, not a missing
    // account, that keeps it out of the postings.
    db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'PIS', '1.1.05.002', '2.1.03.001')");
    contabil = std::make_unique<TdmIntegracaoContabil>();
    // The constructor also enters the object in the global pointer; the version test at the end
    // relies on that pointer being null after a failed construction.
    ASSERT_EQ(dmIntegracaoContabil, contabil.get());
    dialogos->Clear();
  }
  void TearDown() override {
    // Released while the connection of the base fixture still exists.
    contabil.reset();
    GeralClienteTeste::TearDown();
  }

  // Posts with 'A' and reverses with 'C' for user 7, company 1 and dealership 2. For a reversal
  // LctoInicial carries the note number: 123 matches the seeded note, 999 is refused, and zero
  // leaves the number out of the check.
  bool Integra(const QString& Tipo, int LctoInicial = 0) {
    return contabil->IntegraContabilidade(Tipo, con->SQLConnection, 7, 1, 2, kOperacao, LctoInicial, 0, false, false,
                                          false);
  }
  // Rows seen by another connection (committed ones only).
  int Linhas(const QString& Filtro = "1 = 1") { return db->Count("CTB_LANCAMENTO_INTEGRACAO", Filtro); }

  std::unique_ptr<TdmIntegracaoContabil> contabil;
};

// Two events have a value, ICMS with 82.31 and NOTA with 1000.00, and each gives a debit and a
// credit row, hence the four rows expected throughout.
TEST_F(IntegracaoContabilTest, PostingIsWrittenOnTheCallersTransactionAndRolledBackWithIt) {
  con->SQLConnection->StartTransaction();
  ASSERT_TRUE(Integra("A")) << contabil->Servidor()->UltimoErro().toStdString();
  EXPECT_TRUE(con->SQLConnection->InTransaction()) << "the caller's transaction stays the caller's";
  // Asked on the posting connection, which sees its own uncommitted rows; the next check asks from
  // outside and must still find none.
  EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from CTB_LANCAMENTO_INTEGRACAO"), 4) << "seen inside it";
  EXPECT_EQ(Linhas(), 0) << "nothing committed yet";
  con->SQLConnection->Rollback();
  EXPECT_EQ(Linhas(), 0);

  // Posting succeeds again because the rollback left no trace that would mark the operation as
  // already posted.
  con->SQLConnection->StartTransaction();
  ASSERT_TRUE(Integra("A"));
  con->SQLConnection->Commit();
  EXPECT_EQ(Linhas(), 4);
  EXPECT_EQ(Linhas("EVENTO = 'ICMS' and VALOR = 82.31 and NATUREZA = 'D' and CONTA = '1.1.05.001'"), 1);
  EXPECT_EQ(Linhas("EVENTO = 'ICMS' and VALOR = 82.31 and NATUREZA = 'C' and CONTA = '1.1.04.001'"), 1);
  EXPECT_EQ(Linhas("EVENTO = 'NOTA' and VALOR = 1000.00"), 2);
  EXPECT_EQ(Linhas("EVENTO = 'PIS'"), 0);
  EXPECT_EQ(Linhas("TIPO = 'A' and USUARIO = 7 and NUMERO_NOTA_FISCAL = 123 and DTA_LANCAMENTO = '2026-12-01' and "
                   "HISTORICO = 'NF 123/1 operação 555'"),
            4);
  // Debits count as plus and credits as minus: 1082.31 on each side must cancel out.
  EXPECT_EQ(db->Scalar("select sum(case NATUREZA when 'D' then VALOR else -VALOR end) from CTB_LANCAMENTO_INTEGRACAO")
                .toDouble(),
            0.0);

  // A second posting of the same operation is refused, through the message callback.
  EXPECT_FALSE(Integra("A"));
  EXPECT_TRUE(dialogos->Texts().join("|").contains(QString::fromUtf8("já está contabilizada")))
      << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas(), 4);
  // No transaction was open before the refused call, so the library had started one itself and
  // must not leave it open.
  EXPECT_FALSE(con->SQLConnection->InTransaction()) << "its own transaction was rolled back";
}

// A reversal does not delete anything. It adds 'C' rows with the nature swapped and marks the
// original 'A' rows as reversed, which is also what prevents a second reversal.
TEST_F(IntegracaoContabilTest, ReversalAddsTheOppositeRowsOnce) {
  ASSERT_TRUE(Integra("A"));
  EXPECT_EQ(Linhas(), 4) << "without a transaction of the caller's the posting commits as one";
  ASSERT_TRUE(Integra("C", 123)) << contabil->Servidor()->UltimoErro().toStdString();
  EXPECT_EQ(Linhas("TIPO = 'C'"), 4);
  EXPECT_EQ(Linhas("TIPO = 'A' and ESTORNADO = 'S'"), 4);
  // Each reversing row points at its original through LANCAMENTO_ESTORNADO. Value and account must
  // be equal and only the nature may differ, so the join has to find all four pairs.
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO C join CTB_LANCAMENTO_INTEGRACAO A on A.LANCAMENTO = "
                      "C.LANCAMENTO_ESTORNADO",
                      "C.TIPO = 'C' and A.VALOR = C.VALOR and A.CONTA = C.CONTA and A.NATUREZA <> C.NATUREZA"),
            4);
  // Grouped by account because a total over all rows would be zero even if the reversal had used
  // the wrong accounts.
  EXPECT_EQ(db->Scalar("select count(*) from (select CONTA, sum(case NATUREZA when 'D' then VALOR else -VALOR end) S "
                       "from CTB_LANCAMENTO_INTEGRACAO group by CONTA) where S <> 0")
                .toInt(),
            0)
      << "every account back to zero";
  // Nothing unreversed is left at this point, so the call fails and the count stays at 4 + 4 = 8.
  EXPECT_FALSE(Integra("C"));
  EXPECT_EQ(Linhas(), 8);
  // Reversed, the note can be posted again; another note number reverses nothing.
  ASSERT_TRUE(Integra("A"));
  EXPECT_FALSE(Integra("C", 999));
  // Only the four rows of the latest posting are open; the first four keep their reversed mark,
  // and the refused call for note 999 touched neither.
  EXPECT_EQ(Linhas("TIPO = 'A' and ESTORNADO = 'N'"), 4);
}

TEST_F(IntegracaoContabilTest, RefusalsWriteNothing) {
  const struct {
    // Statement that spoils the seeded data for one case; null means the data stays as it is and
    // only the kind passed to Integra is wrong.
    const char* Preparo;
    const char* Tipo;
    const char* Texto;
  } casos[] = {
      {"DELETE FROM CTB_CONTA_INTEGRACAO", "A", "Contas contábeis de integração não cadastradas"},
      {"UPDATE FAT_MOVIMENTO_CAPA SET TOT_NOTA_FISCAL = 0, VAL_ICMS = 0", "A", "não tem valor a contabilizar"},
      {"UPDATE FAT_MOVIMENTO_CAPA SET OPERACAO = 1", "A", "não encontrada"},
      {"UPDATE CTB_CONTA_INTEGRACAO SET EVENTO = 'FRETE' WHERE EVENTO = 'PIS'", "A", "Evento contábil [FRETE]"},
      {nullptr, "X", "Tipo de integração contábil [X] inválido."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Texto);
    // Starts each case without postings, so that a refusal cannot come from the operation being
    // posted already.
    db->Exec("DELETE FROM CTB_LANCAMENTO_INTEGRACAO");
    if (c.Preparo) db->Exec(QString::fromUtf8(c.Preparo));
    dialogos->Clear();
    con->SQLConnection->StartTransaction();
    EXPECT_FALSE(Integra(c.Tipo));
    EXPECT_TRUE(contabil->Servidor()->UltimoErro().contains(QString::fromUtf8(c.Texto)))
        << contabil->Servidor()->UltimoErro().toStdString();
    // Counted on the same connection before the rollback; afterwards the count would be zero even
    // if the refused call had written rows.
    EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from CTB_LANCAMENTO_INTEGRACAO"), 0);
    con->SQLConnection->Rollback();
    EXPECT_GE(dialogos->CallCount(), 1) << "the refusal reaches the user";
    // Back to the seeded state.
    db->Exec("DELETE FROM CTB_CONTA_INTEGRACAO");
    // All three rows are written anew because one case deletes them and another renames PIS to
    // FRETE.
    db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'ICMS', '1.1.05.001', '1.1.04.001')");
    db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'NOTA', '1.1.04.001', '3.1.01.001')");
    db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'PIS', '1.1.05.002', '2.1.03.001')");
    // Has no WHERE on the operation, since one case changes it to 1 and the note could then no
    // longer be found by its number.
    db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET OPERACAO = ?, TOT_NOTA_FISCAL = 1000, VAL_ICMS = 82.31", {kOperacao});
  }
}

// As soon as dealership 2 has a row of its own, the company's defaults are left out altogether
// rather than merged: only ICMS is posted, giving 2 rows instead of 4.
TEST_F(IntegracaoContabilTest, DealershipAccountsTakePrecedenceAndSettingsAreKept) {
  db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 2, 'ICMS', '9.9.99.001', '9.9.99.002')");
  // Set before posting, because the number is written to LCTO_ORIGEM of the rows created
  // afterwards.
  contabil->SetiPbLctoOrigem(4321);
  EXPECT_EQ(contabil->Servidor()->GetiPbLctoOrigem(), 4321);
  ASSERT_TRUE(Integra("A"));
  EXPECT_EQ(Linhas(), 2) << "only the dealership's own events";
  EXPECT_EQ(Linhas("CONTA LIKE '9.9.99.%' and LCTO_ORIGEM = 4321"), 2);
  contabil->SetiPbLctoOrigem(0);
}

TEST_F(IntegracaoContabilTest, TitlePostingHandsTheRefusalTextBack) {
  TdmIntegracaoContabilServer* srv = contabil->Servidor();
  // Starts with a text of its own, so that a call which leaves the parameter untouched is noticed.
  QString mensagem = QStringLiteral("antes");
  // Refused: an unknown kind, then an operation without titles; the text comes back.
  EXPECT_FALSE(srv->LancaContabilidadeCGI("X", con->SQLConnection, 1, 2, 901, 901, 7, mensagem, nullptr, "", "0", 0,
                                          "", 0, ""));
  EXPECT_EQ(mensagem, QString::fromUtf8("Tipo de lançamento contábil [X] inválido."));
  EXPECT_FALSE(srv->LancaContabilidadeCGI("L", con->SQLConnection, 1, 2, 901, 901, 7, mensagem, nullptr, "", "0", 0,
                                          "", 0, ""));
  EXPECT_TRUE(mensagem.contains(QString::fromUtf8("sem títulos a contabilizar"))) << mensagem.toStdString();

  // Posted: the title's two rows, and the text is cleared.
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 1, 'CR', 'LC', 41, '1.1.03.001', '3.1.01.001')");
  // REFCRUZADA 41 together with kind CR leads to the accounts inserted above. The accounting date
  // 2026-12-02 is used when the caller passes none.
  db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, OPERACAO, VAL_TITULO, "
           "DTA_CONTABIL, REFCRUZADA, HISTORICO) VALUES (1, 2, 77, '1', 'CR', 15, 901, 250.00, '2026-12-02', 41, "
           "'Venda')");
  con->SQLConnection->StartTransaction();
  EXPECT_TRUE(srv->LancaContabilidadeCGI("L", con->SQLConnection, 1, 2, 901, 901, 7, mensagem, nullptr, "", "0", 0,
                                         "", 0, ""))
      << mensagem.toStdString();
  con->SQLConnection->Commit();
  EXPECT_EQ(mensagem, QString());
  EXPECT_EQ(Linhas("EVENTO = 'TITULO_CR' and VALOR = 250.00 and TIPO = 'T'"), 2);
  EXPECT_EQ(Linhas("TIPO = 'T' and DTA_LANCAMENTO = '2026-12-02'"), 2) << "the title's own accounting date";

  // Through the client the accounting date travels as text and arrives as the same day (a time
  // of day too).
  for (const double hora : {0.0, 0.75}) {
    SCOPED_TRACE(hora);
    // Removes the earlier postings so that operation 901 can be posted again and the count covers
    // this round alone.
    db->Exec("DELETE FROM CTB_LANCAMENTO_INTEGRACAO");
    con->SQLConnection->StartTransaction();
    // A TDateTime holds the day in its whole part and the time in its fraction, so adding 0.75
    // means 18:00 on the same day. The date passed here also wins over the title's own 2026-12-02.
    EXPECT_TRUE(contabil->LancaContabilidade("L", con->SQLConnection, 1, 2, 901, 901, 7, "",
                                             EncodeDate(2026, 12, 5) + hora, 0, "", 0, ""))
        << srv->UltimoErro().toStdString();
    con->SQLConnection->Commit();
    EXPECT_EQ(Linhas("TIPO = 'T' and DTA_LANCAMENTO = '2026-12-05'"), 2);
  }
}

TEST_F(IntegracaoContabilTest, SummarizedBalancesAddAndTakeOffPerAccountAndKey) {
  // Keeps most of the key fixed and varies what the checks need: 'I' adds and 'E' takes off, on
  // the debit or the credit side given by Natureza.
  auto saldo = [&](const QString& Tipo, const QString& Natureza, int CCusto, double Valor, int AnoMes = 202612,
                   const QString& Conta = "1.1.01.001") {
    return contabil->AtualizaSaldoSumarizado(con->SQLConnection, Tipo, "LC", "P", "V", Conta, Natureza, 1, 2, AnoMes,
                                             CCusto, 3, 4, 0, 0, Valor);
  };
  con->SQLConnection->StartTransaction();
  EXPECT_TRUE(saldo("I", "D", 10, 100.00)) << contabil->Servidor()->UltimoErro().toStdString();
  EXPECT_TRUE(saldo("I", "C", 10, 40.00));
  // Takes 30 off the debit side only: 100.00 - 30.00 leaves 70.00, and the credit stays at 40.00.
  EXPECT_TRUE(saldo("E", "D", 10, 30.00));
  EXPECT_TRUE(saldo("I", "D", 11, 5.555)) << "another cost centre is a row of its own; cents rounded";
  // Refused, nothing written: kind, nature, month, no account, more taken off than the balance.
  EXPECT_FALSE(saldo("X", "D", 10, 1.00));
  EXPECT_FALSE(saldo("I", "X", 10, 1.00));
  EXPECT_FALSE(saldo("I", "D", 10, 1.00, 202613));
  EXPECT_FALSE(saldo("I", "D", 10, 1.00, 202612, " "));
  // One cent more than the 40.00 on the credit side. The 70.00 on the debit side does not help,
  // because each side is checked by itself.
  EXPECT_FALSE(saldo("E", "C", 10, 40.01));
  EXPECT_TRUE(contabil->Servidor()->UltimoErro().contains(QString::fromUtf8("não tem 40.01 a retirar")))
      << contabil->Servidor()->UltimoErro().toStdString();
  // The refused calls in between have not undone the earlier updates, which are committed together
  // here.
  con->SQLConnection->Commit();
  EXPECT_EQ(db->Count("CTB_SALDO_SUMARIZADO"), 2);
  EXPECT_EQ(db->Count("CTB_SALDO_SUMARIZADO", "CCUSTO = 10 and VAL_DEBITO = 70.00 and VAL_CREDITO = 40.00 and "
                                              "ANO_MES = 202612 and CONTA = '1.1.01.001' and OPERACAO = 'LC' and "
                                              "TIPO_ITEM = 'P' and MODALIDADE = 'V' and FONTE = 3 and CATEGORIA = 4"),
            1);
  EXPECT_EQ(db->Count("CTB_SALDO_SUMARIZADO", "CCUSTO = 11 and VAL_DEBITO = 5.56 and VAL_CREDITO = 0"), 1);

  // On the caller's transaction: its rollback takes the update with it.
  con->SQLConnection->StartTransaction();
  // Brings the credit to 100.00 inside the transaction; after the rollback it must be 40.00 again.
  EXPECT_TRUE(saldo("I", "C", 10, 60.00));
  con->SQLConnection->Rollback();
  EXPECT_EQ(db->Count("CTB_SALDO_SUMARIZADO", "CCUSTO = 10 and VAL_CREDITO = 40.00"), 1);
}

TEST_F(IntegracaoContabilTest, PaymentOfSeveralTitlesIsPostedRemovedAndReversed) {
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 1, 'CR', 'PG', 42, '1.1.01.001', '1.1.03.001')");
  // Operation 950 pays titles 80 and 81 with 120.00 and 80.00. Operation 951 holds the same
  // payments with a negative sign and sequence 2, ready for the reversal.
  const struct {
    int Titulo, Sequencia, Operacao;
    double Valor;
  } pagamentos[] = {{80, 1, 950, 120.00}, {81, 1, 950, 80.00}, {80, 2, 951, -120.00}, {81, 2, 951, -80.00}};
  for (const auto& p : pagamentos)
    db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
             "NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO, REFCRUZADA, DTA_CONTABIL) VALUES (1, 2, ?, '1', 'CR', 15, ?, ?, "
             "?, ?, 42, '2026-12-03')",
             {p.Titulo, p.Sequencia, p.Sequencia, p.Valor, p.Operacao});
  // Each call gets a transaction of its own, committed only on success, so the checks made through
  // db see either the whole result or nothing.
  auto integra = [&](bool Excluir, bool Estornar, TDateTime Data = 0) {
    con->SQLConnection->StartTransaction();
    const bool ok = contabil->IntegraPagamentoCompostoContabil(2, 950, 0, Excluir, Data, Estornar, 951,
                                                               con->SQLConnection);
    if (ok)
      con->SQLConnection->Commit();
    else
      con->SQLConnection->Rollback();
    return ok;
  };
  ASSERT_TRUE(integra(false, false)) << contabil->Servidor()->UltimoErro().toStdString();
  EXPECT_EQ(Linhas("OPERACAO = 950 and EVENTO = 'PAGTO_CR' and DTA_LANCAMENTO = '2026-12-03'"), 4);
  EXPECT_EQ(Linhas("OPERACAO = 950 and VALOR = 120.00 and NATUREZA = 'D' and CONTA = '1.1.01.001'"), 1);
  // Repeating the posting is not an error here, unlike with a note: the call returns true and adds
  // no rows.
  EXPECT_TRUE(integra(false, false)) << "posted once only";
  EXPECT_EQ(Linhas("OPERACAO = 950"), 4);

  // Removed: the payment postings go; a second removal has nothing to remove.
  EXPECT_TRUE(integra(true, false));
  EXPECT_EQ(Linhas("OPERACAO = 950"), 0);
  EXPECT_FALSE(integra(true, false));
  EXPECT_TRUE(contabil->Servidor()->UltimoErro().contains(QString::fromUtf8("não tem pagamentos contabilizados")));

  // Reversed: posted again, then the reversing payments of the reversal's operation, dated as asked.
  ASSERT_TRUE(integra(false, false));
  // The date passed in replaces the payments' own 2026-12-03 for the rows of operation 951; those
  // of 950 stay in place.
  ASSERT_TRUE(integra(false, true, EncodeDate(2026, 12, 9))) << contabil->Servidor()->UltimoErro().toStdString();
  EXPECT_EQ(Linhas("OPERACAO = 950"), 4);
  EXPECT_EQ(Linhas("OPERACAO = 951 and EVENTO = 'PAGTO_CR' and DTA_LANCAMENTO = '2026-12-09'"), 4);
  // These reversing rows keep the side and carry negative values, so the debits alone add up to
  // 120 + 80 - 120 - 80 = 0. The reversal of a note swaps the nature instead.
  EXPECT_EQ(db->Scalar("select sum(case NATUREZA when 'D' then VALOR else 0 end) from CTB_LANCAMENTO_INTEGRACAO")
                .toDouble(),
            0.0)
      << "the reversal takes the debits back";
}

TEST_F(IntegracaoContabilTest, LibraryRefusesADatabaseOutsideItsVersions) {
  // The object from SetUp has to go first, otherwise the global pointer could not be expected to
  // be null below.
  contabil.reset();
  // One version below the accepted range, one above it, an empty one and one that is not a number;
  // all must be refused alike.
  for (const char* versao : {"0.9", "25.1", "", "abc"}) {
    SCOPED_TRACE(versao);
    apl->SetVersaoBD(QString::fromLatin1(versao));
    dialogos->Clear();
    // The check runs inside the constructor, so the version is set beforehand and declaring the
    // object is enough to trigger the exception.
    EXPECT_THROW(TdmIntegracaoContabil m, EVersaoIntegracaoContabilIncompativel);
    EXPECT_EQ(dmIntegracaoContabil, nullptr);
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Text,
              QStringLiteral("Versão da DLL ZbIntegracaoContabil01.dll 24.12.0 incompatível com banco versão ") +
                  QString::fromLatin1(versao));
    EXPECT_EQ(dialogos->LastCall().Type, mtError);
  }
  // A version within the range must be accepted again, which shows that the refusals above leave
  // nothing behind that blocks a later construction.
  apl->SetVersaoBD(QStringLiteral("24.12"));
  EXPECT_NO_THROW(TdmIntegracaoContabil m);
}

}  // namespace
