// The connection module against the Firebird server (QUARN_FB_SERVER, e.g. 127.0.0.1, with
// QUARN_FB_PASSWORD): connection, transactions, error log, providers, the JSON write and the
// session identifiers. Skipped with a message when no server is configured.

#include <gtest/gtest.h>

#include <memory>

#include "platform/data/ClientDataSet.h"
#include "tests/core/ConexaoTeste.h"

namespace {

// Runs the shared connection fixture against a database made on the server. Tests act through con,
// the module under test, and check the outcome through db, whose separate connection sees only
// what has been committed. SetUp leaves two GER_REVENDA rows (1/1 and 1/2) that the dataset and
// JSON tests count on.
class Servidor : public ConexaoTeste {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override { return TestDatabase::CreateOnServer(); }
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so without this
    // check the inserts would run with no usable database.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 1, 'Matriz')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 2, 'Filial')");
  }
};

TEST_F(Servidor, TheDatabaseIsReachedThroughTheServer) {
  EXPECT_TRUE(db->OnServer());
  EXPECT_TRUE(db->Path().startsWith(db->Server() + ":"));
  EXPECT_TRUE(con->SQLConnection->Connected());
  // CURRENT_CONNECTION narrows the monitoring table to con's own attachment, and trim drops any
  // padding so the text compares exactly.
  EXPECT_EQ(con->ExecutaSQLString("select trim(MON$REMOTE_PROTOCOL) from MON$ATTACHMENTS "
                                  "where MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
            QString("TCPv4"));
}

TEST_F(Servidor, ScalarQueriesAndTransactionsAreSeenFromASecondConnection) {
  // On the empty table max() still returns one row holding null, which reads as 0; the next query
  // returns no row at all, which reads as -1.
  EXPECT_EQ(con->ExecutaSQLInteger("select max(EMPRESA) from GER_EMPRESA"), 0);
  EXPECT_EQ(con->ExecutaSQLInteger("select EMPRESA from GER_EMPRESA where EMPRESA = 1"), -1);
  ASSERT_TRUE(con->IniciaTransacao());
  ASSERT_TRUE(con->ExecutaDML("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Um')"));
  // The inserted row is still uncommitted, so db's connection counts 0 until ComitaTransacao.
  EXPECT_EQ(db->Count("GER_EMPRESA"), 0);
  ASSERT_TRUE(con->ComitaTransacao());
  EXPECT_EQ(db->Count("GER_EMPRESA"), 1);
  ASSERT_TRUE(con->IniciaTransacao());
  ASSERT_TRUE(con->ExecutaDML("delete from GER_EMPRESA"));
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(db->Count("GER_EMPRESA"), 1);
}

TEST_F(Servidor, AFailedStatementIsLoggedInTheTransactionOrOnItsOwnWithAClone) {
  ASSERT_TRUE(con->IniciaTransacao());
  EXPECT_FALSE(con->ExecutaDML("insert into NAO_EXISTE values (1)"));
  // With true the error row is written through a clone that commits by itself. The first failure's
  // row sits in con's open transaction, so db counts 1, and the rollback below removes only that
  // uncommitted row.
  EXPECT_FALSE(con->ExecutaDML("insert into NAO_EXISTE values (2)", true));
  EXPECT_TRUE(con->GetMensagemErro().contains("NAO_EXISTE"));
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 1) << "only the clone's row is committed";
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 1);
}

TEST_F(Servidor, RetornaDatasetAppliesChangesByKeyAndRefusesConflictsByAllFields) {
  TClientDataSet* p = nullptr;
  // With key fields given, the update finds its row by EMPRESA and REVENDA; Post writes at once,
  // leaving no pending change.
  ASSERT_TRUE(con->RetornaDataset(p, "select * from GER_REVENDA order by REVENDA", "GER_REVENDA", "EMPRESA;REVENDA"));
  std::unique_ptr<TClientDataSet> porChave(p);
  porChave->Edit();
  porChave->FieldByName("NOME")->SetAsString("Matriz 2");
  porChave->Post();
  EXPECT_EQ(porChave->ChangeCount(), 0);
  EXPECT_EQ(db->Scalar("select NOME from GER_REVENDA where REVENDA = 1").toString(), QString("Matriz 2"));

  p = nullptr;
  ASSERT_TRUE(con->RetornaDataset(p, "select * from GER_REVENDA order by REVENDA", "GER_REVENDA"));
  std::unique_ptr<TClientDataSet> todos(p);
  // Must come after the load: without key fields every loaded value has to match, and NOME is now
  // 'Outro' instead of 'Matriz 2', so the Post is refused and the dataset stays in edit.
  db->Exec("update GER_REVENDA set NOME = 'Outro' where REVENDA = 1");
  todos->Edit();
  todos->FieldByName("NOME")->SetAsString("Meu");
  todos->Post();
  EXPECT_EQ(todos->State(), dsEdit);
  EXPECT_EQ(db->Scalar("select NOME from GER_REVENDA where REVENDA = 1").toString(), QString("Outro"));
  todos->Cancel();
}

TEST_F(Servidor, GravaBancoWritesUnderOneTransaction) {
  // Row 2 exists and is updated, row 3 is inserted: 2 + 1 = 3 rows.
  con->GravaBanco(R"({"tabela": "GER_REVENDA", "dataset": [{"EMPRESA": 1, "REVENDA": 2, "NOME": "Filial 2"},
                                                           {"EMPRESA": 1, "REVENDA": 3, "NOME": "Nova"}]})");
  EXPECT_EQ(db->Count("GER_REVENDA"), 3);
  // The second row fails on COR, and the first, valid by itself, is undone with it, so the count
  // stays 3.
  EXPECT_THROW(con->GravaBanco(R"({"tabela": "GER_REVENDA", "dataset": [{"EMPRESA": 1, "REVENDA": 4, "NOME": "x"},
                                                                        {"EMPRESA": 1, "REVENDA": 5, "COR": 1}]})"),
               EDatabaseError);
  EXPECT_EQ(db->Count("GER_REVENDA"), 3);
}

TEST_F(Servidor, TwoInstancesGetDifferentSessionIdentifiers) {
  auto outra = AbreConexao();
  con->IncluiSessaoUsuario(7);
  outra->IncluiSessaoUsuario(7);
  EXPECT_NE(con->RetornaIDSessaoUsuario(), outra->RetornaIDSessaoUsuario());
  EXPECT_EQ(db->Count("GER_SESSAO_USUARIO"), 2);
  EXPECT_EQ(db->Count("GER_SESSAO_USUARIO", "ID_BANCO is not null"), 2);
  // Destroying the instance deletes its own session row and leaves con's, although both belong to
  // user 7.
  outra.reset();
  EXPECT_EQ(db->Count("GER_SESSAO_USUARIO"), 1);
}

TEST_F(Servidor, AWrongPasswordFailsToConnect) {
  TAplicacao outraApl;
  ConfiguraAplicacao(outraApl, *db);
  outraApl.Segredos().SenhaFirebird = "senha-errada";
  TAplicacao* anterior = Aplicacao;
  // The module reads its settings through this global, so it is swapped before c is made and put
  // back only after the inner block has destroyed c.
  Aplicacao = &outraApl;
  {
    TdmConexao c;
    c.AtribuiConexao();
    try {
      c.SQLConnection->Open();
      ADD_FAILURE() << "connected with a wrong password";
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(e.Message().isEmpty());
      EXPECT_FALSE(e.Message().contains("senha-errada")) << "the password is not in the message";
    }
    EXPECT_FALSE(c.SQLConnection->Connected());
    // count(*) returns a row even for an empty table, so -1 here can only mean the query did not
    // run.
    EXPECT_EQ(c.ExecutaSQLInteger("select count(*) from GER_EMPRESA"), -1);
  }
  Aplicacao = anterior;
}

TEST_F(Servidor, AMissingDatabaseOnTheServerFailsToConnect) {
  TAplicacao outraApl;
  ConfiguraAplicacao(outraApl, *db);
  // The server prefix keeps the request on the server, while nothing here creates a database at
  // the new path.
  outraApl.SetDataBase(db->Server() + ":" + TestDatabase::NewFilePath());
  TAplicacao* anterior = Aplicacao;
  Aplicacao = &outraApl;
  {
    TdmConexao c;
    c.AtribuiConexao();
    EXPECT_THROW(c.SQLConnection->Open(), EDatabaseError);
  }
  Aplicacao = anterior;
}

}  // namespace
