// The numbering of the series numbered as their key's highest + 1, on the schema the program
// creates (embedded): the number per key, NULL keys, deletions, the transaction it needs, the
// caller's writing through Grava, and the refusals. Two workstations at once: tests/server.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "platform/numeracao/Numeracao.h"
#include "tests/support/TestDatabase.h"

namespace {

// Runs the numbering routine against a database made anew for each test and checks the numbers it
// gives, the rows it leaves and the errors it raises. SetUp creates the database and one
// connection, a TSerieNumerada describes the series, and the two go to Previsto, Proximo or Grava.
// Proximo needs a transaction open on that connection; Previsto is called without one, and Grava
// works either way. Rows written through the connection belong to its current transaction, and
// banco's Count sees them once they are committed. One test classifies error values and needs no
// database.
class NumeracaoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    banco = TestDatabase::Create();
    con = banco->OpenConnection();
  }
  // Gatehouse releases per operation: the simplest series of the schema.
  static TSerieNumerada Portaria(int operacao) {
    // Key columns and key values are parallel lists: a column and its value share an index. The
    // first two values stay 1, so tests keep their series apart by operation alone. The last text
    // is the phrase that error messages put after "Não foi possível numerar".
    return {QStringLiteral("GER_PORTARIA"), QStringLiteral("CONTADOR"),
            {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("OPERACAO")},
            {1, 1, operacao}, QStringLiteral("a liberação da portaria")};
  }
  void InserePortaria(int operacao, int contador) {
    QSqlQuery q(con);
    // A failed ASSERT returns from this helper alone: the test is marked as failed, but the
    // calling code runs on.
    ASSERT_TRUE(q.prepare(QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR) values "
                                         "(1, 1, ?, ?)")));
    q.addBindValue(operacao);
    q.addBindValue(contador);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  }
  std::unique_ptr<TestDatabase> banco;
  // Declared after banco, so it is destroyed first: the handle goes before the database that
  // opened it.
  QSqlDatabase con;
};

TEST_F(NumeracaoTeste, EachKeyRunsFromItsOwnHighestAndADeletionGivesTheHighestRemainingPlusOne) {
  // Per operation: rows already there, the number drawn, and what the next draw gives after the
  // deletion of the highest one.
  struct Caso {
    int Operacao;
    QList<int> Existentes;
    int Esperado;
  };
  // No rows give 1; otherwise the highest counts and gaps are not filled, so {2, 9} gives 10 and
  // not 3.
  const QList<Caso> casos{{10, {}, 1}, {11, {1, 2, 3}, 4}, {12, {5}, 6}, {13, {2, 9}, 10}};
  // All rows are in place before the first draw. A lookup that ignored the key would find 9 and
  // give operation 10 the number 10 instead of 1.
  for (const Caso& c : casos)
    for (int n : c.Existentes) InserePortaria(c.Operacao, n);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Operacao);
    ASSERT_TRUE(con.transaction());
    const int n = Numeracao::Proximo(con, Portaria(c.Operacao));
    EXPECT_EQ(n, c.Esperado);
    InserePortaria(c.Operacao, n);
    // The first number has been inserted but not committed, so this draw must see the
    // transaction's own rows. The second number is never inserted: operation 13 ends with 2, 9 and
    // 10.
    EXPECT_EQ(Numeracao::Proximo(con, Portaria(c.Operacao)), c.Esperado + 1) << "the caller's own row counts";
    ASSERT_TRUE(con.commit());
  }
  banco->Exec("delete from GER_PORTARIA where OPERACAO = 13 and CONTADOR = 10");
  // With 10 deleted the highest left is 9, so 10 is given again. A stored counter would have gone
  // on to 11.
  EXPECT_EQ(Numeracao::Previsto(con, Portaria(13)), 10);
  banco->Exec("delete from GER_PORTARIA where OPERACAO = 13");
  EXPECT_EQ(Numeracao::Previsto(con, Portaria(13)), 1);
  // Eight draws over four operations leave four rows: a repeated draw reuses the row of its key.
  EXPECT_EQ(banco->Count("GER_NUMERACAO_TRAVA", "TABELA = 'GER_PORTARIA'"), 4) << "one lock row per key drawn";
  EXPECT_EQ(banco->Count("GER_NUMERADOR"), 0) << "no counter";
}

// A record that already shows a number keeps it while no row holds it; a taken, zero or negative
// one gives way to the highest plus one.
TEST_F(NumeracaoTeste, AShownNumberIsKeptWhileFree) {
  InserePortaria(20, 1);
  InserePortaria(20, 4);
  struct Caso {
    int Mostrado;
    int Esperado;
  };
  // With 1 and 4 taken, 2 is kept although it lies below the highest, and 7 is kept although it
  // skips 5 and 6. The rollback after each case leaves the same two rows for the next one.
  for (const Caso& c : {Caso{7, 7}, Caso{2, 2}, Caso{5, 5}, Caso{4, 5}, Caso{1, 5}, Caso{0, 5}, Caso{-3, 5}}) {
    SCOPED_TRACE(c.Mostrado);
    ASSERT_TRUE(con.transaction());
    EXPECT_EQ(Numeracao::Proximo(con, Portaria(20), c.Mostrado), c.Esperado);
    ASSERT_TRUE(con.rollback());
  }
}

TEST_F(NumeracaoTeste, ANullKeyValueMatchesTheRowsWhoseColumnIsNull) {
  banco->Exec("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
              "NRO_PAGAMENTO, DEPARTAMENTO) values (1, 1, 7, '00', 'AD', 5, 1, 4, null)");
  banco->Exec("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
              "NRO_PAGAMENTO, DEPARTAMENTO) values (1, 1, 7, '00', 'AD', 5, 2, 8, 3)");
  // The second value is a typed null, which must select rows whose DEPARTAMENTO is null; in SQL,
  // "= null" matches no row. That leaves the row numbered 4, hence 5 below, while DEPARTAMENTO 3
  // finds 8 and gives 9.
  TSerieNumerada s{QStringLiteral("FIN_TITULO_PAGAMENTO"), QStringLiteral("NRO_PAGAMENTO"),
                   {QStringLiteral("TITULO"), QStringLiteral("DEPARTAMENTO")}, {7, QVariant(QMetaType::fromType<int>())},
                   QStringLiteral("o pagamento")};
  EXPECT_EQ(Numeracao::Previsto(con, s), 5);
  s.Valores[1] = 3;
  EXPECT_EQ(Numeracao::Previsto(con, s), 9);
  // Column and value are added together to keep the lists the same length. The null now stands
  // between two plain values, and SEQUENCIA 1 must still reach its own column: the first row
  // matches and gives 4 + 1.
  s.Chave << QStringLiteral("SEQUENCIA");
  s.Valores << 1;
  s.Valores[1] = QVariant(QMetaType::fromType<int>());
  EXPECT_EQ(Numeracao::Previsto(con, s), 5);
}

TEST_F(NumeracaoTeste, GravaWritesInItsOwnTransactionWhenNoneIsOpenAndUndoesItWhenTheWriteFails) {
  const int n = Numeracao::Grava(con, Portaria(20), [&](int numero) { InserePortaria(20, numero); });
  EXPECT_EQ(n, 1);
  EXPECT_EQ(banco->Count("GER_PORTARIA", "OPERACAO = 20"), 1) << "committed";
  EXPECT_THROW(Numeracao::Grava(con, Portaria(20),
                                [&](int numero) {
                                  // The row is written before the throw, so the count below stays
                                  // at 1 only if Grava undoes it. The writer's exception reaches
                                  // the caller with its own type.
                                  InserePortaria(20, numero);
                                  throw std::runtime_error("falhou depois");
                                }),
               std::runtime_error);
  EXPECT_EQ(banco->Count("GER_PORTARIA", "OPERACAO = 20"), 1) << "rolled back";
  // In the caller's transaction: nothing is committed by the routine.
  ASSERT_TRUE(con.transaction());
  // The number is 2 again because the failed attempt left no row behind.
  EXPECT_EQ(Numeracao::Grava(con, Portaria(20), [&](int numero) { InserePortaria(20, numero); }), 2);
  // Still 1 although Grava has returned: its row waits for the caller's commit, and the rollback
  // below discards it.
  EXPECT_EQ(banco->Count("GER_PORTARIA", "OPERACAO = 20"), 1);
  ASSERT_TRUE(con.rollback());
  EXPECT_EQ(banco->Count("GER_PORTARIA", "OPERACAO = 20"), 1);
}

TEST_F(NumeracaoTeste, ANumberIsOnlyDrawnInsideTheWritingTransaction) {
  try {
    // No transaction was begun on con, which is the one condition this call breaks.
    Numeracao::Proximo(con, Portaria(30));
    ADD_FAILURE() << "drawn outside a transaction";
  } catch (const ENumeracao& e) {
    EXPECT_EQ(e.Mensagem(), QStringLiteral("Não foi possível numerar a liberação da portaria: a numeração não pôde ser "
                                           "lida no banco de dados."));
  }
  EXPECT_TRUE(con.transaction()) << "no transaction left open";
  con.rollback();
}

TEST_F(NumeracaoTeste, NamesThatAreNotIdentifiersAreRefusedBeforeAnySqlIsBuilt) {
  // The first three carry SQL in the table, the number column and a key column. The last has valid
  // names but one key column with no value for it.
  const QList<TSerieNumerada> ruins{
      {QStringLiteral("GER_PORTARIA; drop table X"), QStringLiteral("CONTADOR"), {}, {}, QStringLiteral("a portaria")},
      {QStringLiteral("GER_PORTARIA"), QStringLiteral("max(CONTADOR)"), {}, {}, QStringLiteral("a portaria")},
      {QStringLiteral("GER_PORTARIA"), QStringLiteral("CONTADOR"), {QStringLiteral("1=1 or EMPRESA")}, {1},
       QStringLiteral("a portaria")},
      {QStringLiteral("GER_PORTARIA"), QStringLiteral("CONTADOR"), {QStringLiteral("EMPRESA")}, {},
       QStringLiteral("a portaria")},
  };
  for (const TSerieNumerada& s : ruins) {
    SCOPED_TRACE(s.Tabela.toStdString() + " " + s.Campo.toStdString());
    EXPECT_THROW(Numeracao::Previsto(con, s), ENumeracao);
    // The writer is empty, so the refusal has to come before it would be called.
    EXPECT_THROW(Numeracao::Grava(con, s, {}), ENumeracao);
  }
}

TEST_F(NumeracaoTeste, AFailureNamesWhatCouldNotBeNumberedNeverTheEngine) {
  // The name is a well-formed identifier, so it passes the name check and the failure comes from
  // the database. The message keeps the table name out; Detalhe carries it.
  const TSerieNumerada s{QStringLiteral("NAO_EXISTE"), QStringLiteral("NUMERO"), {QStringLiteral("EMPRESA")}, {1},
                         QStringLiteral("o documento de teste")};
  try {
    Numeracao::Grava(con, s, {});
    ADD_FAILURE() << "numbered a table that does not exist";
  } catch (const ENumeracao& e) {
    EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível numerar o documento de teste:")));
    EXPECT_FALSE(e.Mensagem().contains(QStringLiteral("NAO_EXISTE")));
    EXPECT_TRUE(e.Detalhe().contains(QStringLiteral("NAO_EXISTE"))) << e.Detalhe().toStdString();
  }
}

TEST(NumeracaoChave, ConflictsAreToldFromOtherFailuresByTheEngineStatus) {
  // Builds an error with the status list inside the driver text. The native code stays the same
  // unless a case passes its own, so the different answers for equal native codes come from the
  // status list.
  const auto erro = [](const QString& codigos, const QString& nativo = QStringLiteral("-803")) {
    return QSqlError(QStringLiteral("Unable to execute statement (Firebird status %1)").arg(codigos),
                     QStringLiteral("texto"), QSqlError::StatementError, nativo);
  };
  EXPECT_TRUE(Numeracao::ChaveOcupada(erro("335544665 335544838")));
  EXPECT_TRUE(Numeracao::ChaveOcupada(erro("335544336 335544451 335544878")));
  EXPECT_TRUE(Numeracao::ChaveOcupada(erro("335544510 335544336")));
  // The same error as in the line above: an exhausted wait also counts as an occupied key, but not
  // the other way round, as the next line shows.
  EXPECT_TRUE(Numeracao::EsperaEsgotada(erro("335544510 335544336")));
  EXPECT_FALSE(Numeracao::EsperaEsgotada(erro("335544336 335544451")));
  EXPECT_FALSE(Numeracao::ChaveOcupada(erro("335544347", "-625")));
  EXPECT_FALSE(Numeracao::ChaveOcupada(QSqlError()));
}

}  // namespace

namespace {

TEST_F(NumeracaoTeste, ANumberTakenByAWriterOutsideTheRoutineIsDrawnAgainAndWhatTheFailedWriteDidIsUndone) {
  // Another writer, not drawing through the routine, takes number 1 of operation 40 the moment
  // this one writes it (a trigger in an autonomous transaction).
  banco->Exec("CREATE TRIGGER TRG_TESTE_NUMERACAO FOR GER_PORTARIA BEFORE INSERT AS BEGIN "
              "IF (NEW.OPERACAO = 40 AND NEW.CONTADOR = 1 AND NEW.TITULO IS NULL) THEN "
              "IN AUTONOMOUS TRANSACTION DO INSERT INTO GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR, TITULO) "
              "VALUES (NEW.EMPRESA, NEW.REVENDA, 40, 1, 99); END");
  // Opened by the caller, so Grava has to undo the failed attempt alone and leave this transaction
  // usable for the next one.
  ASSERT_TRUE(con.transaction());
  int tentativas = 0;
  // First attempt: number 1, row 11 in operation 41, then the refusal, because the trigger has
  // just committed number 1. Second attempt: number 2 and row 12. The trigger's own insert sets
  // TITULO, so its condition is false there and it does not fire itself again.
  const int n = Numeracao::Grava(con, Portaria(40), [&](int numero) {
    ++tentativas;
    InserePortaria(41, 10 + numero);  // written before the refused row: undone with it
    QSqlQuery q(con);
    ASSERT_TRUE(q.prepare(QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR) values "
                                         "(1, 1, 40, ?)")));
    q.addBindValue(numero);
    // The refusal is expected here, so it is thrown for Grava to handle; InserePortaria would mark
    // the test as failed.
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
  });
  ASSERT_TRUE(con.commit());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(tentativas, 2);
  // The trigger's number 1 and this writer's number 2.
  EXPECT_EQ(banco->Count("GER_PORTARIA", "OPERACAO = 40"), 2);
  EXPECT_EQ(banco->Count("GER_PORTARIA", "OPERACAO = 41"), 1) << "the failed attempt's row is gone";
  EXPECT_EQ(banco->Count("GER_PORTARIA", "OPERACAO = 41 and CONTADOR = 12"), 1);
}

}  // namespace
