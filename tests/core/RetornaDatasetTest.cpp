// The main read path: query results copied into client datasets whose posts and deletes are
// applied to a table at once, by key only or by all fields; and the binding of the module's
// client datasets to the server providers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <memory>
#include <ostream>

#include "core/ClientBinding.h"
#include "core/SQLDataSetQuarn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "tests/core/ConexaoTeste.h"

namespace {

// Tests client datasets that hold a copy of a query result and write posts and deletes back to the
// table. The fixture seeds three GER_REVENDA rows; a typical test loads a copy through Consulta,
// edits it and then reads the table through db, so the stored data can be compared with what the
// copy reports. One result lives in cds at a time, and a new Consulta destroys the one before it.
// Other tests drive the module's own cdsAux, whose changes wait for an explicit ApplyUpdates, or
// check how a dataset finds its provider by name.
class RetornaDataset : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip raised in the base SetUp ends that function alone, so control still comes back here;
    // without this check the inserts would run with no usable database.
    if (IsSkipped()) return;
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 1, 'Matriz')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 2, 'Filial')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (2, 1, 'Outra')");
  }
  void TearDown() override {
    // The dataset also has con as its Owner. It is released before the base teardown, because an
    // owner that goes first frees its components and would leave this pointer to delete the
    // dataset again.
    cds.reset();
    ConexaoTeste::TearDown();
  }
  // Runs RetornaDataset into cds (which then owns the result).
  bool Consulta(const QString& sql, const QString& tabela = QString(), const QString& chave = QString()) {
    TClientDataSet* p = nullptr;
    const bool ok = con->RetornaDataset(p, sql, tabela, chave);
    // Taken over on failure too: a failed query hands back null and leaves cds empty, so check the
    // result before using cds.
    cds.reset(p);
    return ok;
  }
  // Reads the table itself, not the copy, which tells a stored change from one that lives in
  // memory.
  QString Nome(int empresa, int revenda) {
    return db->Scalar("select NOME from GER_REVENDA where EMPRESA = ? and REVENDA = ?", {empresa, revenda}).toString();
  }
  std::unique_ptr<TClientDataSet> cds;
};

TEST_F(RetornaDataset, CopiesTheRowsAndCarriesTableAndKeyMarkers) {
  ASSERT_TRUE(Consulta("select * from GER_REVENDA order by EMPRESA, REVENDA", "GER_REVENDA", "EMPRESA;REVENDA"))
      << con->GetMensagemErro().toStdString();
  EXPECT_EQ(cds->Owner(), con.get());
  EXPECT_EQ(cds->RecordCount(), 3);
  EXPECT_EQ(cds->FieldByName("NOME")->AsString(), QString("Matriz"));
  // The table name and the key list travel with the copy as the names of two aggregates, table at
  // index 0 and key at index 1. They carry text and compute nothing, hence neither active nor
  // visible.
  ASSERT_EQ(cds->Aggregates().Count(), 2);
  EXPECT_EQ(cds->Aggregates()[0].AggregateName, QString("GER_REVENDA"));
  EXPECT_EQ(cds->Aggregates()[1].AggregateName, QString("EMPRESA;REVENDA"));
  EXPECT_FALSE(cds->Aggregates()[0].Active);
  EXPECT_FALSE(cds->Aggregates()[1].Visible);
  // The key list is split at the semicolon and each field named in it gets pfInKey; NOME is not in
  // the list and stays unmarked.
  EXPECT_TRUE(cds->FieldByName("EMPRESA")->ProviderFlags() & pfInKey);
  EXPECT_TRUE(cds->FieldByName("REVENDA")->ProviderFlags() & pfInKey);
  EXPECT_FALSE(cds->FieldByName("NOME")->ProviderFlags() & pfInKey);
  EXPECT_FALSE(con->cdsConsulta->Active());
  EXPECT_TRUE(cds->OnReconcileError != nullptr);

  // The key applies to that one result only.
  ASSERT_TRUE(Consulta("select * from GER_REVENDA"));
  EXPECT_FALSE(cds->FieldByName("EMPRESA")->ProviderFlags() & pfInKey);
  // With neither table nor key no marker is added, so the count is 0 rather than two empty names.
  EXPECT_EQ(cds->Aggregates().Count(), 0);
}

TEST_F(RetornaDataset, AFailedQueryKeepsTheMessageAndLeavesNoDataset) {
  EXPECT_FALSE(Consulta("select * from NAO_EXISTE", "NAO_EXISTE", "ID"));
  EXPECT_EQ(cds, nullptr);
  EXPECT_TRUE(con->GetMensagemErro().contains("NAO_EXISTE"));
  EXPECT_FALSE(con->cdsConsulta->Active());
  // The key of the failed call is not carried over to the next result.
  ASSERT_TRUE(Consulta("select * from GER_REVENDA"));
  EXPECT_FALSE(cds->FieldByName("EMPRESA")->ProviderFlags() & pfInKey);
}

// nome becomes part of the generated test name, so it must be unique and made of letters, digits
// and underscores; chave is passed to Consulta as the key list.
struct TModo {
  const char* nome;
  const char* chave;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& o, const TModo& c) { return o << c.nome; }

// Takes WithParamInterface instead of TestWithParam, since the fixture already brings the test
// base class and a second one would clash.
class RetornaDatasetModos : public RetornaDataset, public ::testing::WithParamInterface<TModo> {};

TEST_P(RetornaDatasetModos, EditInsertAndDeleteAreAppliedAtOnce) {
  ASSERT_TRUE(Consulta("select * from GER_REVENDA order by EMPRESA, REVENDA", "GER_REVENDA", GetParam().chave));
  // Edit works on the current record, so a failed Locate has to stop the test before another row
  // is changed.
  ASSERT_TRUE(cds->Locate("EMPRESA;REVENDA", QVariantList{1, 2}));
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Filial Centro");
  cds->Post();
  // A count of 0 right after Post means the change was sent and cleared from the log with no
  // separate apply call.
  EXPECT_EQ(cds->ChangeCount(), 0) << con->GetMensagemErro().toStdString();
  EXPECT_EQ(Nome(1, 2), QString("Filial Centro"));

  cds->Append();
  cds->FieldByName("EMPRESA")->SetAsInteger(1);
  cds->FieldByName("REVENDA")->SetAsInteger(3);
  cds->FieldByName("NOME")->SetAsString("Nova");
  cds->Post();
  EXPECT_EQ(cds->ChangeCount(), 0) << con->GetMensagemErro().toStdString();
  EXPECT_EQ(Nome(1, 3), QString("Nova"));

  ASSERT_TRUE(cds->Locate("EMPRESA;REVENDA", QVariantList{2, 1}));
  cds->Delete();
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(db->Count("GER_REVENDA", "EMPRESA = 2"), 0);
  // Three seeded rows, plus (1, 3), minus (2, 1), leaves three.
  EXPECT_EQ(db->Count("GER_REVENDA"), 3);
}

INSTANTIATE_TEST_SUITE_P(Modos, RetornaDatasetModos,
                         ::testing::Values(TModo{"key_only", "EMPRESA;REVENDA"}, TModo{"all_fields", ""}),
                         [](const auto& info) { return std::string(info.param.nome); });

// With no key list the update looks for the row by its old field values. The copy still holds
// 'Matriz' while the table now has 'Outro usuário', so no row matches and the post is refused.
TEST_F(RetornaDataset, AllFieldsModeRefusesARowChangedByAnotherUser) {
  ASSERT_TRUE(Consulta("select * from GER_REVENDA order by EMPRESA, REVENDA", "GER_REVENDA"));
  db->Exec("update GER_REVENDA set NOME = 'Outro usuário' where EMPRESA = 1 and REVENDA = 1");
  // No Locate is needed: the copy is ordered and stands on its first row, (1, 1), the one just
  // changed in the table.
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Meu");
  cds->Post();
  EXPECT_EQ(cds->State(), dsEdit) << "back into edit mode";
  EXPECT_GT(cds->ChangeCount(), 0) << "the change stays in the log";
  EXPECT_FALSE(con->GetMensagemErro().isEmpty());
  EXPECT_EQ(Nome(1, 1), QString("Outro usuário"));
  cds->Cancel();
  EXPECT_EQ(cds->ChangeCount(), 0) << "cancel drops the pending change";
  // Cancel goes back to the value loaded by the query, 'Matriz', and does not fetch the newer one
  // from the table.
  EXPECT_EQ(cds->FieldByName("NOME")->AsString(), QString("Matriz"));
}

// The row is searched for by EMPRESA and REVENDA alone, which still match after the other change,
// so the last writer wins and no error is reported.
TEST_F(RetornaDataset, KeyOnlyModeWritesOverAnotherUsersChange) {
  ASSERT_TRUE(Consulta("select * from GER_REVENDA order by EMPRESA, REVENDA", "GER_REVENDA", "EMPRESA;REVENDA"));
  db->Exec("update GER_REVENDA set NOME = 'Outro usuário' where EMPRESA = 1 and REVENDA = 1");
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Meu");
  cds->Post();
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(Nome(1, 1), QString("Meu"));
}

TEST_F(RetornaDataset, ADeleteOfARowAlreadyGoneIsUndone) {
  ASSERT_TRUE(Consulta("select * from GER_REVENDA order by EMPRESA, REVENDA", "GER_REVENDA", "EMPRESA;REVENDA"));
  db->Exec("delete from GER_REVENDA where EMPRESA = 1 and REVENDA = 1");
  cds->Delete();
  EXPECT_EQ(cds->ChangeCount(), 0);
  // The delete finds no row and counts as a failure, so the record returns to the copy: three
  // records here against two in the table.
  EXPECT_EQ(cds->RecordCount(), 3) << "the deletion was cancelled";
  EXPECT_FALSE(con->GetMensagemErro().isEmpty());
}

TEST_F(RetornaDataset, ATableNameThatIsNotAnIdentifierNeverReachesTheDatabase) {
  // The query does not use the table name, so loading succeeds; the name is refused later, when
  // Post tries to write.
  ASSERT_TRUE(Consulta("select * from GER_REVENDA", "GER_REVENDA where 1=1 --", "EMPRESA;REVENDA"));
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("X");
  cds->Post();
  EXPECT_EQ(cds->State(), dsEdit);
  EXPECT_TRUE(con->GetMensagemErro().contains("inválido")) << con->GetMensagemErro().toStdString();
  cds->Cancel();
  EXPECT_EQ(db->Count("GER_REVENDA", "NOME = 'X'"), 0);
}

TEST_F(RetornaDataset, WithoutATableTheCopyIsNotWrittenBack) {
  ASSERT_TRUE(Consulta("select * from GER_REVENDA order by EMPRESA, REVENDA"));
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Só na memória");
  cds->Post();
  // The post stays as one entry in the change log, and the table keeps its old name.
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ(Nome(1, 1), QString("Matriz"));
  // Nothing pending: true without calling the server (the table name is never looked at).
  cds->MergeChangeLog();
  EXPECT_TRUE(con->ApplyUpdatesMem(*cds, "nome inválido", 0, ""));
}

TEST_F(RetornaDataset, ApplyUpdatesMemSendsTheChangeLogAndMergesItOnSuccess) {
  ASSERT_TRUE(Consulta("select * from GER_REVENDA order by EMPRESA, REVENDA", "", "EMPRESA;REVENDA"));
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Um");
  cds->Post();
  cds->Next();
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Dois");
  cds->Post();
  // No table is attached to this copy, so both posts wait in the log until ApplyUpdatesMem is
  // given one.
  ASSERT_EQ(cds->ChangeCount(), 2);
  EXPECT_TRUE(con->ApplyUpdatesMem(*cds, "GER_REVENDA", 0, "EMPRESA;REVENDA"));
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(Nome(1, 1), QString("Um"));
  EXPECT_EQ(Nome(1, 2), QString("Dois"));
}

TEST_F(RetornaDataset, AConflictingUpdateThroughABoundDatasetRaisesTheReconcileError) {
  // cdsAux is bound to the server's dspAux by the binding rule.
  ASSERT_EQ(con->cdsAux->Provider(), Servidor().dspAux);
  con->cdsAux->SetCommandText("select * from GER_REVENDA where EMPRESA = 1 order by REVENDA");
  con->cdsAux->Open();
  QString mensagem;
  // Starts at a value the test does not expect, so ukModify below can only come from the handler.
  TUpdateKind tipo = ukInsert;
  int chamadas = 0;
  // The handler captures locals by reference while cdsAux belongs to the module, so it is cleared
  // before the test ends.
  con->cdsAux->OnReconcileError = [&](TClientDataSet&, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
    ++chamadas;
    mensagem = e.Message();
    tipo = k;
    a = raCancel;
  };
  db->Exec("update GER_REVENDA set NOME = 'Outro' where EMPRESA = 1 and REVENDA = 1");
  con->cdsAux->Edit();
  con->cdsAux->FieldByName("NOME")->SetAsString("Meu");
  con->cdsAux->Post();
  // The result is the number of records refused. It is still 1 although the handler answered
  // raCancel, which settles the change but does not make it succeed.
  EXPECT_EQ(con->cdsAux->ApplyUpdates(0), 1);
  EXPECT_EQ(chamadas, 1);
  EXPECT_EQ(tipo, ukModify);
  EXPECT_FALSE(mensagem.isEmpty());
  EXPECT_EQ(Nome(1, 1), QString("Outro"));
  con->cdsAux->Close();
  con->cdsAux->OnReconcileError = nullptr;
}

TEST_F(RetornaDataset, TheModulesReconcileHandlerAsksTheReconcileDialog) {
  con->cdsAux->SetCommandText("select * from GER_REVENDA where EMPRESA = 1 order by REVENDA");
  con->cdsAux->Open();
  con->cdsAux->OnReconcileError = [this](TClientDataSet& ds, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
    con->cdsPadraoReconcileError(ds, e, k, a);
  };
  db->Exec("update GER_REVENDA set NOME = 'Outro' where EMPRESA = 1 and REVENDA = 1");
  con->cdsAux->Edit();
  con->cdsAux->FieldByName("NOME")->SetAsString("Meu");
  con->cdsAux->Post();
  // The dialog is modal: the user's answer (Cancel, so abort) is given once it shows.
  QString titulo;
  // Must be queued before ApplyUpdates, which blocks while the modal dialog is open; the dialog's
  // own event loop then runs the timer.
  QTimer::singleShot(0, [&titulo] {
    if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      titulo = dlg->objectName();
      dlg->reject();
    }
  });
  EXPECT_EQ(con->cdsAux->ApplyUpdates(0), 1);
  // titulo stays null unless the timer found a modal dialog that has an object name.
  EXPECT_FALSE(titulo.isNull()) << "the reconcile dialog was shown";
  EXPECT_EQ(con->cdsAux->ChangeCount(), 1) << "aborted: the change stays";
  EXPECT_EQ(Nome(1, 1), QString("Outro"));
  // An abort leaves the change in the log, unlike raCancel, so it is dropped here before closing.
  con->cdsAux->CancelUpdates();
  con->cdsAux->Close();
  con->cdsAux->OnReconcileError = nullptr;
}

TEST_F(RetornaDataset, PovoaColunaDatasetJoinsTheRowsOfAQueryPerRecord) {
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (3, 1, '')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (3, 2, 'A')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (3, 3, 'B')");
  TClientDataSet lista;
  lista.FieldDefs().Add("EMPRESA", ftInteger);
  lista.FieldDefs().Add("NOMES", ftString, 200);
  lista.CreateDataSet();
  // Company 1 has two names, 3 starts with an empty name, and 9 has no rows.
  for (int e : {1, 3, 9}) {
    lista.Append();
    lista.FieldByName("EMPRESA")->SetAsInteger(e);
    lista.Post();
  }
  // For each record :EMPRESA takes that record's own EMPRESA value, and the names found are joined
  // in REVENDA order.
  ASSERT_TRUE(con->PovoaColunaDataset(lista, "NOMES",
                                      "select NOME from GER_REVENDA where EMPRESA = :EMPRESA order by REVENDA", "; "))
      << con->GetMensagemErro().toStdString();
  lista.First();
  EXPECT_EQ(lista.FieldByName("NOMES")->AsString(), QString("Matriz; Filial"));
  lista.Next();
  EXPECT_EQ(lista.FieldByName("NOMES")->AsString(), QString("A; B")) << "an empty leading value leaves no separator";
  lista.Next();
  EXPECT_EQ(lista.FieldByName("NOMES")->AsString(), QString());

  EXPECT_FALSE(con->PovoaColunaDataset(lista, "NOMES", "select NOME from NAO_EXISTE where EMPRESA = :EMPRESA", ","));
  EXPECT_TRUE(con->GetMensagemErro().contains("NAO_EXISTE"));
}

// ---- Binding ----

struct TCasoVinculo {
  const char* dataset;
  const char* prefixo;
  bool ignoraCaixa;
  const char* provedor;
};

std::ostream& operator<<(std::ostream& o, const TCasoVinculo& c) { return o << c.dataset; }

// Works on names alone, so these cases need no database.
class Vinculo : public ::testing::TestWithParam<TCasoVinculo> {};

// The prefix is replaced where it first occurs, even inside the name: xcdsY gives xdspY, and
// cdsAcdsB gives dspAcdsB with its second cds kept.
TEST_P(Vinculo, OnlyTheFirstPrefixIsReplaced) {
  const auto& c = GetParam();
  EXPECT_EQ(BoundProviderName(c.dataset, c.prefixo, c.ignoraCaixa), QString(c.provedor));
}

// CdsConsulta appears twice to show the flag: an exact match finds no prefix and gives an empty
// name, while ignoring case gives dspConsulta.
INSTANTIATE_TEST_SUITE_P(Nomes, Vinculo,
                         ::testing::Values(TCasoVinculo{"cdsConsulta", "cds", false, "dspConsulta"},
                                           TCasoVinculo{"sdsTransacao", "sds", false, "dspTransacao"},
                                           TCasoVinculo{"cdsAcdsB", "cds", false, "dspAcdsB"},
                                           TCasoVinculo{"xcdsY", "cds", false, "xdspY"},
                                           TCasoVinculo{"CdsConsulta", "cds", false, ""},
                                           TCasoVinculo{"CdsConsulta", "cds", true, "dspConsulta"},
                                           TCasoVinculo{"Consulta", "cds", true, ""}));

TEST_F(RetornaDataset, CriaServidorBindsTheModulesDatasetsByName) {
  EXPECT_EQ(dmConexaoServer, &Servidor());
  EXPECT_EQ(con->cdsConsulta->Provider(), Servidor().dspConsulta);
  EXPECT_EQ(con->cdsTransacao->Provider(), Servidor().dspTransacao);
  EXPECT_EQ(con->sdsTransacao->Provider(), Servidor().dspTransacao);
  EXPECT_EQ(con->cdsServidores->Provider(), nullptr);
  EXPECT_EQ(con->sdsTransacao->SQLConnection(), con->SQLConnection);
  EXPECT_EQ(con->sdsTransacao->Tecnologia(), tClientServer);
  EXPECT_TRUE(con->cdsAux->BeforeOpen != nullptr);

  // A second configuration of a closed connection makes a new server module; opening rebinds.
  con->SQLConnection->Close();
  TdmConexaoServer* primeiro = &Servidor();
  con->AtribuiConexao();
  EXPECT_NE(&Servidor(), primeiro);
  EXPECT_EQ(dmConexaoServer, &Servidor());
  // Clears the provider so that the check after Open proves a new binding and not one left from
  // before.
  con->cdsConsulta->SetProvider(nullptr);
  con->cdsConsulta->SetCommandText("select EMPRESA from GER_REVENDA");
  con->cdsConsulta->Open();
  EXPECT_EQ(con->cdsConsulta->Provider(), Servidor().dspConsulta);
  con->cdsConsulta->Close();
}

// Keeping the same server module matters because the datasets point at its providers.
TEST_F(RetornaDataset, AtribuiConexaoDoesNothingOnceConnected) {
  TdmConexaoServer* servidor = &Servidor();
  con->AtribuiConexao();
  EXPECT_EQ(&Servidor(), servidor);
}

TEST(BindClientDataSets, BindsEveryClientDatasetOfAModule) {
  // Both components own what is created on them below and free it when the test ends.
  TComponent cliente, servidor;
  auto* a = new TClientDataSet(&cliente);
  a->SetName("cdsPeca");
  auto* b = new TSQLDataSetQuarn(&cliente);
  b->SetName("sdsPeca");
  auto* c = new TClientDataSet(&cliente);
  c->SetName("cdsSemProvedor");
  auto* p = new TDataSetProvider(&servidor);
  p->SetName("dspPeca");
  // Two are bound, cdsPeca and sdsPeca, both to dspPeca; cdsSemProvedor has no matching provider
  // and is neither counted nor changed.
  EXPECT_EQ(BindClientDataSets(cliente, servidor, true), 2);
  EXPECT_EQ(a->Provider(), p);
  EXPECT_EQ(b->Provider(), p);
  EXPECT_EQ(c->Provider(), nullptr);
}

}  // namespace
