// Numbering on a real database: the library's sequences under two connections and inside a
// rolled-back transaction, and the invoice number of a form.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <set>

#include "general/BibliotecaDinamica.h"
#include "platform/data/FirebirdDriver.h"
#include "platform/libs/ZbGeral01/ZbGeral01.h"
#include "tests/general/GeralServerTeste.h"

namespace {

const char16_t* U(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

}  // namespace

class NumeracaoTest : public GeralServerTeste {};

TEST_F(NumeracaoTest, SequenciaNovaComecaEmUmEAvancaPeloIncremento) {
  EXPECT_EQ(dm->BuscaProximoNumero(1, 1, "FAT_CLIENTE", "CLIENTE", &cb, 1), 1);
  EXPECT_EQ(dm->BuscaProximoNumero(1, 1, "FAT_CLIENTE", "CLIENTE", &cb, 1), 2);
  EXPECT_EQ(dm->BuscaProximoNumero(1, 1, "FAT_CLIENTE", "CLIENTE", &cb, 5), 3);
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'CLIENTE'").toInt(), 8);
  // Another scope is another sequence.
  EXPECT_EQ(dm->BuscaProximoNumero(1, 2, "FAT_CLIENTE", "CLIENTE", &cb, 1), 1);
  EXPECT_TRUE(cb.Mensagens.isEmpty());
}

TEST_F(NumeracaoTest, IncrementoInvalidoFalhaSemAvancar) {
  EXPECT_THROW(dm->BuscaProximoNumero(1, 1, "FAT_CLIENTE", "CLIENTE", &cb, 0), EDatabaseError);
  EXPECT_EQ(db->Count("GER_NUMERADOR"), 0);
}

TEST_F(NumeracaoTest, NumeroTiradoNaTransacaoDesfeitaVoltaAoNumerador) {
  ASSERT_EQ(dm->BuscaProximoNumero(1, 2, "GER_OPERACAO", "OPERACAO", &cb, 1), 1);
  ASSERT_TRUE(con->IniciaTransacao());
  EXPECT_EQ(dm->BuscaProximoNumeroTran(con->SQLConnection, 1, 2, "GER_OPERACAO", "OPERACAO", 1), 2);
  EXPECT_EQ(dm->BuscaProximoNumeroTran(con->SQLConnection, 1, 2, "GER_OPERACAO", "OPERACAO", 1), 3);
  ASSERT_TRUE(con->RollbackTransacao());
  // Given back: the next caller gets 2 again, nothing is skipped nor handed out twice.
  EXPECT_EQ(dm->BuscaProximoNumero(1, 2, "GER_OPERACAO", "OPERACAO", &cb, 1), 2);
  ASSERT_TRUE(con->IniciaTransacao());
  EXPECT_EQ(dm->BuscaProximoNumeroTran(con->SQLConnection, 1, 2, "GER_OPERACAO", "OPERACAO", 1), 3);
  ASSERT_TRUE(con->ComitaTransacao());
  EXPECT_EQ(dm->BuscaProximoNumero(1, 2, "GER_OPERACAO", "OPERACAO", &cb, 1), 4);
}

TEST_F(NumeracaoTest, FormaSimplesDentroDeTransacaoAbertaTambemVolta) {
  ASSERT_TRUE(con->IniciaTransacao());
  EXPECT_EQ(dm->BuscaProximoNumero(1, 2, "CAC_CONTATO", "CONTATO", &cb, 1), 1);
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(db->Count("GER_NUMERADOR"), 0);
}

TEST_F(NumeracaoTest, TransacaoVeOIncrementoQueOutraSessaoComitouESegueSemRepetir) {
  ASSERT_EQ(dm->BuscaProximoNumero(1, 2, "FIN_TITULO", "FATURA", &cb, 1), 1);
  ASSERT_TRUE(con->IniciaTransacao());
  EXPECT_EQ(dm->BuscaProximoNumeroTran(con->SQLConnection, 1, 2, "FIN_TITULO", "FATURA", 1), 2);
  // A second session trying the same sequence while the row is locked waits and then would
  // conflict; here it runs after our commit and gets the next number.
  ASSERT_TRUE(con->ComitaTransacao());
  db->Exec("update GER_NUMERADOR set PROXIMO_NUMERO = PROXIMO_NUMERO + 1 where NUMERADOR = 'FATURA'");
  EXPECT_EQ(dm->BuscaProximoNumero(1, 2, "FIN_TITULO", "FATURA", &cb, 1), 4);
  // Transactions are read committed: one that began before another session advanced the
  // sequence sees that advance and takes the number after it, never one already given.
  ASSERT_TRUE(con->IniciaTransacao());
  ASSERT_TRUE(con->ExecutaSQLInteger("select count(*) from GER_NUMERADOR") >= 0);
  db->Exec("update GER_NUMERADOR set PROXIMO_NUMERO = PROXIMO_NUMERO + 1 where NUMERADOR = 'FATURA'");
  EXPECT_EQ(dm->BuscaProximoNumeroTran(con->SQLConnection, 1, 2, "FIN_TITULO", "FATURA", 1), 6);
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'FATURA'").toInt(), 6);
}

// Two connections, each on its own thread, draw from one sequence (new at the start) at once.
TEST_F(NumeracaoTest, DuasConexoesAoMesmoTempoRecebemNumerosUnicosEConsecutivos) {
  constexpr int porConexao = 40;
  std::vector<int> numeros[2];
  QString erros[2];
  auto tira = [&](int k) {
    const QString nome = QStringLiteral("numerador_%1").arg(k);
    {
      RegisterFirebirdDriver();
      QSqlDatabase c = QSqlDatabase::addDatabase(QString::fromLatin1(kFirebirdDriverName), nome);
      c.setDatabaseName(db->Path());
      c.setUserName(db->User());
      c.setPassword(db->Password());
      if (!c.open()) {
        erros[k] = c.lastError().text();
        return;
      }
      ZbAplicacao a{1, 2, 7, u"INTERBASE", 0, 0, 2};
      DLL_AtualizaTAplicacaoGeral01(&a, U(nome), 0);
      for (int i = 0; i < porConexao; ++i) {
        const int n = DLL_BuscaProximoNumero(1, 2, u"PEC_ITEM_ESTOQUE", u"ITEM_ESTOQUE", nullptr, 1, u"INTERBASE", 0, 0);
        const QString e = QString::fromUtf16(DLL_UltimoErroGeral01());
        if (!e.isEmpty()) {
          erros[k] = e;
          break;
        }
        numeros[k].push_back(n);
      }
      c.close();
    }
    QSqlDatabase::removeDatabase(nome);
  };
  std::unique_ptr<QThread> t0(QThread::create(tira, 0)), t1(QThread::create(tira, 1));
  t0->start();
  t1->start();
  t0->wait();
  t1->wait();
  ASSERT_TRUE(erros[0].isEmpty()) << erros[0].toStdString();
  ASSERT_TRUE(erros[1].isEmpty()) << erros[1].toStdString();
  std::set<int> todos(numeros[0].begin(), numeros[0].end());
  todos.insert(numeros[1].begin(), numeros[1].end());
  ASSERT_EQ(todos.size(), size_t(2 * porConexao));
  EXPECT_EQ(*todos.begin(), 1);
  EXPECT_EQ(*todos.rbegin(), 2 * porConexao);
  for (int k = 0; k < 2; ++k)
    for (size_t i = 1; i < numeros[k].size(); ++i) EXPECT_LT(numeros[k][i - 1], numeros[k][i]);
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'ITEM_ESTOQUE'").toInt(),
            2 * porConexao + 1);
}

TEST_F(NumeracaoTest, NumeroDaNotaComecaEmUmESeparaAContingencia) {
  EXPECT_EQ(dm->BuscaNumeroNF(10, "N"), 1);
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'NUMERO_NOTA_10' and TABELA = "
                       "'FAT_MOVIMENTO_CAPA' and EMPRESA = 1 and REVENDA = 2")
                .toInt(),
            2);
  EXPECT_EQ(dm->BuscaNumeroNF(10, "N"), 2);
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'NUMERO_NOTA_10'").toInt(), 3);
  EXPECT_EQ(dm->BuscaNumeroNF(10, "S"), 1);
  EXPECT_EQ(dm->BuscaNumeroNF(10, "N"), 3);
  // Inside the caller's transaction the number is given back by its rollback.
  ASSERT_TRUE(con->IniciaTransacao());
  EXPECT_EQ(dm->BuscaNumeroNF(10, "N"), 4);
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(dm->BuscaNumeroNF(10, "N"), 4);
}

TEST_F(NumeracaoTest, PrimeiraNotaDeOutraSessaoNaoDuplicaONumero) {
  // Another session created the form's first row after this one looked: the key refuses the
  // second first row and the retry takes the next number.
  db->Exec("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values "
           "(1, 2, 'NUMERO_NOTA_11', 'FAT_MOVIMENTO_CAPA', 2)");
  EXPECT_EQ(dm->BuscaNumeroNF(11, "N"), 2);
  QString erro;
  EXPECT_FALSE(db->TryExec("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values "
                           "(1, 2, 'NUMERO_NOTA_11', 'FAT_MOVIMENTO_CAPA', 2)",
                           &erro));
}

TEST_F(NumeracaoTest, RelogioDoBancoEDataDoBanco) {
  const TDateTime agora = StrToDateTime(dm->DataHoraBD(true, false));
  EXPECT_NEAR(agora, Now(), 1.0 / 24);
  apl->SetQtdHorasDifServidor(3);
  EXPECT_NEAR(StrToDateTime(dm->DataHoraBD(true, true)) - agora, 3.0 / 24, 1.0 / 1440);
  EXPECT_EQ(StrToDate(dm->DataBD()), Date());
}
