// The numbering routine from two workstations on the server: A draws a series' number and keeps
// its row uncommitted, B draws the same key meanwhile (and waits), A commits; both rows are kept,
// with distinct numbers, each the key's highest + 1. Skipped with a message when no server is
// configured.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QUuid>
#include <atomic>
#include <thread>

#include "db/DbCreate.h"
#include "platform/numeracao/Numeracao.h"
#include "tests/support/TestDatabase.h"

namespace {

bool ExecutaNumeracaoServidor(QSqlDatabase db, const QString& sql, const QVariantList& valores, QString* erro) {
  QSqlQuery q(db);
  if (!q.prepare(sql)) {
    *erro = q.lastError().text();
    return false;
  }
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) {
    *erro = q.lastError().text();
    return false;
  }
  return true;
}

// Waits until the attachment has a statement running (B waiting on A's key): read from the
// monitoring tables, a fresh snapshot per call. Gives up after a generous bound, so a routine
// that does not wait at all lets the test go on (and its assertions judge it).
void EsperaAguardarNumeracaoServidor(TestDatabase& banco, qint64 conexao, const std::atomic<bool>& terminou) {
  for (int i = 0; i < 2000 && !terminou; ++i) {
    if (banco.Scalar(QStringLiteral("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID = ? and "
                                    "MON$STATE = 1 and MON$SQL_TEXT containing 'GER_NUMERACAO_TRAVA'"),
                     {conexao})
            .toInt() > 0)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// One series and the insert of its row with the number.
struct CasoNumeracaoServidor {
  const char* Nome;
  TSerieNumerada Serie;
  QString Insere;  // one "?" for the number
};

class NumeracaoServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    banco = TestDatabase::CreateOnServer();
    if (!banco) GTEST_SKIP() << TestDatabase::ServerNotConfigured().toStdString();
  }
  std::unique_ptr<TestDatabase> banco;
};

TEST_F(NumeracaoServidor, TwoWorkstationsDrawingTheSameKeyAtOnceBothKeepTheirRowWithDistinctNumbers) {
  banco->Exec("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR) values (1, 1, 500, 3)");
  const QList<CasoNumeracaoServidor> casos{
      {"gatehouse release per operation",
       {QStringLiteral("GER_PORTARIA"), QStringLiteral("CONTADOR"),
        {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("OPERACAO")}, {1, 1, 500},
        QStringLiteral("a liberação da portaria")},
       QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR) values (1, 1, 500, ?)")},
      // The payment number is not in the table's key: only the routine keeps two apart.
      {"payment per title",
       {QStringLiteral("FIN_TITULO_PAGAMENTO"), QStringLiteral("NRO_PAGAMENTO"),
        {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("TITULO"), QStringLiteral("DUPLICATA"),
         QStringLiteral("CLIENTE"), QStringLiteral("TIPO")},
        {1, 1, 77, QStringLiteral("00"), 9, QStringLiteral("AD")},
        QStringLiteral("o pagamento do título")},
       QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, "
                      "SEQUENCIA, NRO_PAGAMENTO) values (1, 1, 77, '00', 'AD', 9, gen_id(GEN_TESTE_NUMERACAO, 1), "
                      "?)")},
  };
  banco->Exec("create sequence GEN_TESTE_NUMERACAO");
  // Twice per series: the key's lock row made by the first draw, then already there.
  for (int rodada = 0; rodada < 2; ++rodada) {
    for (const CasoNumeracaoServidor& c : casos) {
      SCOPED_TRACE(std::string(c.Nome) + " round " + std::to_string(rodada));
      QSqlDatabase a = banco->OpenConnection();
      ASSERT_TRUE(a.transaction());
      const int numeroA = Numeracao::Proximo(a, c.Serie);
      QString erro;
      ASSERT_TRUE(ExecutaNumeracaoServidor(a, c.Insere, {numeroA}, &erro)) << erro.toStdString();

      std::atomic<qint64> conexaoB{0};
      std::atomic<bool> terminouB{false};
      int numeroB = 0;
      QString falhaB;
      std::thread b([&] {
        const QString nome = QStringLiteral("numeracao-b-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
          QString e;
          QSqlDatabase db = TDbCreate::OpenConnection(nome, banco->Path(), banco->User(), banco->Password(), &e);
          if (!db.isOpen()) {
            falhaB = e;
          } else {
            QSqlQuery id(db);
            if (id.exec(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE")) && id.next())
              conexaoB = id.value(0).toLongLong();
            try {
              numeroB = Numeracao::Grava(db, c.Serie, [&](int n) {
                QString ei;
                if (!ExecutaNumeracaoServidor(db, c.Insere, {n}, &ei)) throw std::runtime_error(ei.toStdString());
              });
            } catch (const std::exception& ex) {
              falhaB = QString::fromUtf8(ex.what());
            }
            db.close();
          }
        }
        QSqlDatabase::removeDatabase(nome);
        terminouB = true;
      });
      for (int i = 0; i < 2000 && conexaoB == 0 && !terminouB; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EsperaAguardarNumeracaoServidor(*banco, conexaoB, terminouB);
      EXPECT_FALSE(terminouB) << "B waited for A's key";
      ASSERT_TRUE(a.commit());
      b.join();
      ASSERT_TRUE(falhaB.isEmpty()) << falhaB.toStdString();
      EXPECT_EQ(numeroB, numeroA + 1);
      EXPECT_EQ(Numeracao::Previsto(a, c.Serie), numeroB + 1);
      EXPECT_EQ(banco->Count(c.Serie.Tabela, QStringLiteral("%1 in (?, ?)").arg(c.Serie.Campo), {numeroA, numeroB}),
                2);
    }
  }
  EXPECT_EQ(banco->Count("GER_PORTARIA", "OPERACAO = 500"), 5);
  EXPECT_EQ(banco->Scalar("select max(CONTADOR) from GER_PORTARIA where OPERACAO = 500").toInt(), 7);
}

TEST_F(NumeracaoServidor, AKeyHeldLongerThanTheLockTimeOutFailsWithTheProgramsOwnText) {
  const TSerieNumerada s{QStringLiteral("GER_PORTARIA"), QStringLiteral("CONTADOR"),
                         {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("OPERACAO")}, {1, 1, 600},
                         QStringLiteral("a liberação da portaria")};
  QSqlDatabase a = banco->OpenConnection();
  ASSERT_TRUE(a.transaction());
  Numeracao::Proximo(a, s);
  // B does not wait on locks at all: it meets A's key at once.
  const QString nome = QStringLiteral("numeracao-nowait");
  {
    QString e;
    QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QFIREBIRD"), nome);
    b.setDatabaseName(banco->Path());
    b.setUserName(banco->User());
    b.setPassword(banco->Password());
    b.setConnectOptions(QStringLiteral("LOCK_TIMEOUT=0"));
    ASSERT_TRUE(b.open()) << b.lastError().text().toStdString();
    try {
      Numeracao::Grava(b, s, {});
      ADD_FAILURE() << "drawn while A holds the key";
    } catch (const ENumeracao& ex) {
      EXPECT_EQ(ex.Mensagem(), QStringLiteral("Não foi possível numerar a liberação da portaria: outra gravação está "
                                              "usando a mesma numeração. Tente novamente."));
      EXPECT_FALSE(ex.Detalhe().isEmpty());
    }
    b.close();
  }
  QSqlDatabase::removeDatabase(nome);
  a.rollback();
}

}  // namespace
