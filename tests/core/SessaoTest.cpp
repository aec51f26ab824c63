// The user's session row: registered at login, refreshed and purged by the session timer,
// removed at exit with the rule for the dealership system's main program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <ostream>

#include "tests/core/ConexaoTeste.h"

namespace {

// Base of the session tests. Calls go through con and Servidor(), and the result is read back from
// the table through db, so a test checks the stored row and not only the state in memory.
class Sessao : public ConexaoTeste {
 protected:
  // Fixed notation without decimals keeps a long identifier free of an exponent, so the text fits
  // into SQL and can be compared by prefix. It asks con at each call and so follows a second
  // login.
  QString Id() const { return QString::number(con->RetornaIDSessaoUsuario(), 'f', 0); }
  int Linhas(const QString& where = QString()) { return db->Count("GER_SESSAO_USUARIO", where); }
  // Minutes from the database's now to the row's validity.
  double MinutosValidade(const QString& id) {
    // Counting in seconds and dividing by 60.0 keeps the fraction: 1798 seconds give 29.97
    // minutes.
    return db->Scalar("select datediff(second, current_timestamp, DTA_VALIDADE) from GER_SESSAO_USUARIO where ID = " +
                      id)
               .toDouble() /
           60.0;
  }
  // validade goes into the statement unquoted and must be an SQL expression, while programa is put
  // between quotes here.
  void InsereOutra(qint64 id, int usuario, const QString& programa,
                   const QString& validade = "dateadd(30 minute to current_timestamp)") {
    db->Exec(QString("insert into GER_SESSAO_USUARIO (ID, USUARIO, DTA_VALIDADE, NOME_APLICATIVO, EMPRESA, REVENDA) "
                     "values (%1, %2, %3, '%4', 1, 1)")
                 .arg(id)
                 .arg(usuario)
                 .arg(validade, programa));
  }
};

TEST_F(Sessao, NoRowAndNoTimerBeforeLogin) {
  EXPECT_EQ(con->RetornaIDSessaoUsuario(), -1);
  EXPECT_EQ(Servidor().IdUsuario(), -1);
  EXPECT_FALSE(Servidor().tmrSessoes->isActive());
  // 300000 ms are five minutes, so a row valid for 30 minutes sees several ticks before it would
  // expire.
  EXPECT_EQ(Servidor().tmrSessoes->interval(), 300000);
  con->RemoveSessaoAtiva();
  EXPECT_EQ(Linhas(), 0);
}

TEST_F(Sessao, LoginRegistersTheRowOfThisInstance) {
  con->IncluiSessaoUsuario(7);
  ASSERT_GT(con->RetornaIDSessaoUsuario(), 0);
  ASSERT_EQ(Linhas("ID = " + Id()), 1) << con->GetMensagemErro().toStdString();
  const QString where = "ID = " + Id();
  auto col = [&](const char* c) {
    return db->Scalar(QString("select %1 from GER_SESSAO_USUARIO where %2").arg(c, where));
  };
  EXPECT_EQ(col("USUARIO").toInt(), 7);
  EXPECT_EQ(col("NOME_APLICATIVO").toString(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  EXPECT_EQ(col("EMPRESA").toInt(), 1);
  EXPECT_EQ(col("REVENDA").toInt(), 2);
  // The identifier is the database session number, "000" and a random part below 10000.
  const QString idBanco = col("ID_BANCO").toString();
  EXPECT_FALSE(idBanco.isEmpty());
  EXPECT_EQ(idBanco, Servidor().RetornaIDBD());
  // With database session 12 and a random part of 345 the identifier is 12000345. The random part
  // has at most four digits, which bounds the length checked next.
  EXPECT_TRUE(Id().startsWith(idBanco + "000")) << Id().toStdString();
  EXPECT_LE(Id().size(), idBanco.size() + 3 + 4);
  const double minutos = MinutosValidade(Id());
  // The time left is measured a moment after login, so it can't exceed 30 minutes; the lower bound
  // allows one minute for a slow run.
  EXPECT_GT(minutos, 29.0);
  EXPECT_LE(minutos, 30.0);
  EXPECT_TRUE(Servidor().tmrSessoes->isActive());
  EXPECT_EQ(Servidor().IdUsuario(), 7);
}

TEST_F(Sessao, ASecondLoginReplacesTheFirstRow) {
  con->IncluiSessaoUsuario(7);
  const QString primeiro = Id();
  con->IncluiSessaoUsuario(8);
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(db->Scalar("select USUARIO from GER_SESSAO_USUARIO").toInt(), 8);
  // Both logins share the database session number, so a repeated random part can give the same
  // identifier, and the row found under it is then the new one.
  if (Id() != primeiro) {
    EXPECT_EQ(Linhas("ID = " + primeiro), 0);
  }
}

TEST_F(Sessao, TwoInstancesOnOneDatabaseNeverShareAnIdentifier) {
  auto outra = AbreConexao();
  // The session number leads the identifier, so it keeps the two instances apart even when their
  // random parts are equal.
  EXPECT_NE(outra->Servidor()->RetornaIDBD(), Servidor().RetornaIDBD());
  con->IncluiSessaoUsuario(7);
  outra->IncluiSessaoUsuario(7);
  EXPECT_NE(outra->RetornaIDSessaoUsuario(), con->RetornaIDSessaoUsuario());
  EXPECT_EQ(Linhas(), 2);
  outra.reset();  // exit of the other instance removes its own row only
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(Linhas("ID = " + Id()), 1);
}

struct TCasoPrincipal {
  // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
  // digits and underscores.
  const char* nome;
  int outrosProgramas;  // rows of other (non-main) programs of the same user
  int linhasPrincipal;  // rows of the main program expected to remain
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& o, const TCasoPrincipal& c) { return o << c.nome; }

class SessaoPrincipal : public Sessao, public ::testing::WithParamInterface<TCasoPrincipal> {};

// The own row carries the test program's file name, so it matches neither name inserted here. Once
// it is removed, user 7 has either no other program, and both main rows go, or one, and both stay.
TEST_P(SessaoPrincipal, TheMainProgramsRowsGoWithTheUsersLastOtherProgram) {
  con->IncluiSessaoUsuario(7);
  InsereOutra(91, 7, "QuarnKovoPrincipal");
  InsereOutra(92, 7, "QuarnKovoPrincipal");
  for (int i = 0; i < GetParam().outrosProgramas; ++i) InsereOutra(100 + i, 7, "OutroPrograma");
  InsereOutra(200, 8, "QuarnKovoPrincipal");  // another user's main program is never touched
  con->RemoveSessaoAtiva();
  EXPECT_EQ(Linhas("ID = " + Id()), 0);
  EXPECT_EQ(Linhas("USUARIO = 7 and NOME_APLICATIVO = 'QuarnKovoPrincipal'"), GetParam().linhasPrincipal);
  EXPECT_EQ(Linhas("NOME_APLICATIVO = 'OutroPrograma'"), GetParam().outrosProgramas);
  EXPECT_EQ(Linhas("USUARIO = 8"), 1);
  EXPECT_GT(con->RetornaIDSessaoUsuario(), 0) << "the identifier is kept";
}

INSTANTIATE_TEST_SUITE_P(Regra, SessaoPrincipal,
                         ::testing::Values(TCasoPrincipal{"last_other_program", 0, 0},
                                           TCasoPrincipal{"one_other_program_left", 1, 2}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Sessao, NothingIsRemovedWhileATransactionIsOpen) {
  con->IncluiSessaoUsuario(7);
  ASSERT_TRUE(con->IniciaTransacao());
  con->RemoveSessaoAtiva();
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(Linhas("ID = " + Id()), 1);
}

TEST_F(Sessao, ExitRemovesTheRow) {
  con->IncluiSessaoUsuario(7);
  ASSERT_EQ(Linhas(), 1);
  // Destroying the connection object stands for the program's exit, with no explicit removal. Id()
  // needs con, so the count afterwards covers the whole table.
  con.reset();
  EXPECT_EQ(Linhas(), 0);
}

// ---- The session timer ----

struct TCasoPurga {
  const char* nome;
  const char* ultima;  // ULTIMA_ATUALIZACAO_SESSAO of company 1 before the tick
  // True when the expired row must go and the company's stamp must move to now.
  bool purga;
};

std::ostream& operator<<(std::ostream& o, const TCasoPurga& c) { return o << c.nome; }

class SessaoTimer : public Sessao, public ::testing::WithParamInterface<TCasoPurga> {};

TEST_P(SessaoTimer, ATickPurgesAtMostOnceEveryTwentyMinutesAndRefreshesTheOwnRow) {
  db->Exec(
      QString("insert into GER_EMPRESA (EMPRESA, ULTIMA_ATUALIZACAO_SESSAO) values (1, %1)").arg(GetParam().ultima));
  con->IncluiSessaoUsuario(7);
  // The login has just given 30 minutes, so the validity is cut to 2 to make the refresh visible.
  db->Exec("update GER_SESSAO_USUARIO set DTA_VALIDADE = dateadd(2 minute to current_timestamp) where ID = " + Id());
  InsereOutra(55, 9, "Vencido", "dateadd(-1 minute to current_timestamp)");
  InsereOutra(56, 9, "Valido", "dateadd(10 minute to current_timestamp)");

  // Calling the handler directly needs neither an event loop nor a wait of five minutes.
  Servidor().tmrSessoesTimer();

  EXPECT_EQ(Linhas("ID = 55"), GetParam().purga ? 0 : 1);
  EXPECT_EQ(Linhas("ID = 56"), 1);
  EXPECT_GT(MinutosValidade(Id()), 29.0) << "own row moved forward";
  const QVariant ultima = db->Scalar("select ULTIMA_ATUALIZACAO_SESSAO from GER_EMPRESA where EMPRESA = 1");
  if (GetParam().purga) {
    // A null stamp would make datediff null and toInt 0, which would pass the 60-second check
    // below.
    ASSERT_TRUE(ultima.isValid() && !ultima.isNull());
    const int segundos = db->Scalar(
                               "select datediff(second, ULTIMA_ATUALIZACAO_SESSAO, current_timestamp) from GER_EMPRESA "
                               "where EMPRESA = 1")
                             .toInt();
    EXPECT_LE(segundos, 60) << "set to now";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Purga, SessaoTimer,
    ::testing::Values(TCasoPurga{"never_purged", "null", true},
                      TCasoPurga{"purged_an_hour_ago", "dateadd(-60 minute to current_timestamp)", true},
                      TCasoPurga{"purged_five_minutes_ago", "dateadd(-5 minute to current_timestamp)", false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Sessao, ATickWhileATransactionIsOpenChangesNothing) {
  db->Exec("insert into GER_EMPRESA (EMPRESA) values (1)");
  con->IncluiSessaoUsuario(7);
  db->Exec("update GER_SESSAO_USUARIO set DTA_VALIDADE = dateadd(2 minute to current_timestamp) where ID = " + Id());
  InsereOutra(55, 9, "Vencido", "dateadd(-1 minute to current_timestamp)");
  ASSERT_TRUE(con->IniciaTransacao());
  Servidor().tmrSessoesTimer();
  // A commit keeps whatever the tick might have written in this transaction, so the checks below
  // would show it.
  ASSERT_TRUE(con->ComitaTransacao());
  EXPECT_EQ(Linhas("ID = 55"), 1);
  // The 2 minutes set above must remain; a refresh would have given about 30.
  EXPECT_LT(MinutosValidade(Id()), 3.0);
  EXPECT_TRUE(db->Scalar("select ULTIMA_ATUALIZACAO_SESSAO from GER_EMPRESA where EMPRESA = 1").isNull());
}

TEST_F(Sessao, TheMemoryTimerRestartsItself) {
  // 150000 ms are two and a half minutes.
  EXPECT_EQ(con->tmrMemoria->interval(), 150000);
  con->tmrMemoriaTimer();
  EXPECT_TRUE(con->tmrMemoria->isActive());
  EXPECT_FALSE(con->tmrDatasnap->isActive());
}

}  // namespace
