// The command dataset: executes its command text directly on its connection, prepared or not;
// the remote road has no remote-call connection in this program and fails at the proxy.

#include <gtest/gtest.h>

#include "core/SQLDataSetQuarn.h"
#include "tests/core/ConexaoTeste.h"

namespace {

// Runs commands through a dataset that sends its text straight to its connection, and also opens
// it as a client dataset through its provider. Tecnologia picks the road ExecSQL takes:
// tClientServer uses the connection, tDataSnap goes to the remote proxy. Failures on both roads
// reach the caller as EDatabaseError.
class SQLDataSetQuarn : public ConexaoTeste {};

TEST_F(SQLDataSetQuarn, ExecutesPreparedAndUnprepared) {
  TSQLDataSetQuarn& sds = *con->sdsTransacao;
  for (bool direto : {true, false}) {
    // Each pass inserts its own key, 1 then 2, so one count cannot be satisfied by the other pass.
    const int empresa = direto ? 1 : 2;
    sds.SetCommandText(QString("insert into GER_EMPRESA (EMPRESA, NOME) values (%1, 'x')").arg(empresa));
    EXPECT_TRUE(sds.ExecSQL(direto));
    EXPECT_EQ(db->Count("GER_EMPRESA", QString("EMPRESA = %1").arg(empresa)), 1);
  }
}

TEST_F(SQLDataSetQuarn, AFailureRaisesTheDatabasesText) {
  TSQLDataSetQuarn& sds = *con->sdsTransacao;
  sds.SetCommandText("delete from NAO_EXISTE");
  try {
    sds.ExecSQL(false);
    FAIL() << "no error raised";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("NAO_EXISTE")) << e.Message().toStdString();
  }
  // ExecSQL leaves the error to its caller and writes no log row.
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 0);
}

TEST_F(SQLDataSetQuarn, ItsParametersAreNotSent) {
  TSQLDataSetQuarn sds;
  sds.SetSQLConnection(con->SQLConnection);
  sds.SetCommandText("insert into GER_EMPRESA (EMPRESA, NOME) values (9, :NOME)");
  sds.Params().CreateParam(ftString, "NOME").SetAsString("do parametro");
  EXPECT_TRUE(sds.ExecSQL(false));
  // The parameter has a value, yet NULL is stored: values must be written into the command text
  // itself.
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 9 and NOME is null"), 1);
}

TEST_F(SQLDataSetQuarn, OpensThroughItsProviderLikeAnyClientDataset) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (4, 'Quatro')");
  TSQLDataSetQuarn& sds = *con->sdsTransacao;
  sds.SetCommandText("select NOME from GER_EMPRESA where EMPRESA = 4");
  sds.Open();
  EXPECT_EQ(sds.FieldByName("NOME")->AsString(), QString("Quatro"));
  sds.Close();
}

TEST(SQLDataSetQuarnSemBanco, ANewDatasetTakesTheDirectRoadAndTheRemoteRoadRaises) {
  TSQLDataSetQuarn sds;
  EXPECT_EQ(sds.Tecnologia(), tClientServer);
  sds.SetCommandText("delete from GER_EMPRESA");
  // Fails for want of a connection, before the table matters.
  EXPECT_THROW(sds.ExecSQL(false), EDatabaseError) << "no connection";
  sds.SetTecnologia(tDataSnap);
  try {
    sds.ExecSQL(false);
    FAIL() << "no error raised";
  } catch (const EDatabaseError& e) {
    // No remote-call connection behind a connection of this program: the proxy refuses.
    EXPECT_EQ(e.Message(), QString("Connection cannot be nil.  Make sure the connection has been opened."));
  }
}

}  // namespace
