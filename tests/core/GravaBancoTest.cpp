// The JSON record write: rows inserted, updated or deleted by key ("where", or the table's
// primary key read from the catalogue), through the server's own dataset or the caller's.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "tests/core/ConexaoTeste.h"
#include "util/JSONGravacao.h"

namespace {

// Checks the write of JSON records into tables against a real database. Each request goes in
// through the connection object, and the outcome is read back through the fixture's own database
// handle, so only committed rows are seen. The fixture begins with two branches of one company,
// which makes a lookup by company alone touch the wrong row. Refused requests must leave the rows,
// the transaction state and the server's auxiliary dataset as they were. The last tests call the
// JSON reader directly, without a database.
class GravaBanco : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip raised in the base SetUp only returns from that function, so without this check the
    // inserts below would go on without a prepared database.
    if (IsSkipped()) return;
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 1, 'Matriz')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 2, 'Filial')");
  }
  // Reads by the full key through the fixture's handle rather than the connection under test, so
  // uncommitted rows are not seen.
  QString Nome(int empresa, int revenda) {
    return db->Scalar("select NOME from GER_REVENDA where EMPRESA = ? and REVENDA = ?", {empresa, revenda}).toString();
  }
};

TEST_F(GravaBanco, WithoutWhereThePrimaryKeyLocatesTheRows) {
  // The key fields come back in key order, joined by commas without blanks, and the table name may
  // be given in either case.
  EXPECT_EQ(Servidor().RetornaChavePrimaria("GER_REVENDA"), QString("EMPRESA,REVENDA"));
  EXPECT_EQ(Servidor().RetornaChavePrimaria("ger_revenda"), QString("EMPRESA,REVENDA"));
  // Branch 2 exists and is updated, branch 7 does not and is inserted. That gives three rows; a
  // lookup by EMPRESA alone would also have found branch 1.
  con->GravaBanco(R"({"tabela": "GER_REVENDA", "dataset": [
      {"EMPRESA": 1, "REVENDA": 2, "NOME": "Filial Norte"},
      {"EMPRESA": 1, "REVENDA": 7, "NOME": "Nova"}]})");
  EXPECT_EQ(Nome(1, 1), QString("Matriz")) << "same company, other key: untouched";
  EXPECT_EQ(Nome(1, 2), QString("Filial Norte"));
  EXPECT_EQ(Nome(1, 7), QString("Nova"));
  EXPECT_EQ(db->Count("GER_REVENDA"), 3);
  EXPECT_FALSE(con->EmTransacao());
}

TEST_F(GravaBanco, WhereNamesTheKeyFields) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Antiga')");
  con->GravaBanco(R"({"tabela": "GER_EMPRESA", "where": "EMPRESA", "dataset": [{"EMPRESA": 1, "NOME": "Ação"}]})");
  EXPECT_EQ(db->Scalar("select NOME from GER_EMPRESA where EMPRESA = 1").toString(), QString("Ação"));
  // Still one row: the record was found by the named field and updated, not inserted a second
  // time.
  EXPECT_EQ(db->Count("GER_EMPRESA"), 1);
}

TEST_F(GravaBanco, AcaoEDeletesTheRowsFoundAndIgnoresTheOthers) {
  // Only key fields are needed to delete. The record (9, 9) matches nothing and raises no error,
  // so one of the two rows is left.
  con->GravaBanco(R"({"tabela": "GER_REVENDA", "acao": "E", "dataset": [
      {"EMPRESA": 1, "REVENDA": 2}, {"EMPRESA": 9, "REVENDA": 9}]})");
  EXPECT_EQ(db->Count("GER_REVENDA"), 1);
  EXPECT_EQ(Nome(1, 1), QString("Matriz"));
}

TEST_F(GravaBanco, ADateKeyIsBoundAsADateTime) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME, ULTIMA_ATUALIZACAO_SESSAO) values (4, 'D', '2024-03-05')");
  // The session's date format is kept for comparison, since a write that changes it to read the
  // ISO date has to restore it for the rest of the program.
  const QString antes = FormatSettings().ShortDateFormat;
  // The key is sent as year-month-day text and has to match the stored date. If it did not, row 4
  // would keep the name 'D'.
  con->GravaBanco(
      R"({"tabela": "GER_EMPRESA", "where": "ULTIMA_ATUALIZACAO_SESSAO",
          "dataset": [{"ULTIMA_ATUALIZACAO_SESSAO": "2024-03-05", "NOME": "por data"}]})");
  EXPECT_EQ(db->Scalar("select NOME from GER_EMPRESA where EMPRESA = 4").toString(), QString("por data"));
  EXPECT_EQ(FormatSettings().ShortDateFormat, antes) << "the program's date format is put back";
}

TEST_F(GravaBanco, ANumericKeyIsBoundUnchanged) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (7, 'Sete')");
  // The key is a JSON number while NOME is a text made of the same digit, so each value has to be
  // bound by its own field's type.
  con->GravaBanco(R"({"tabela": "GER_EMPRESA", "where": "EMPRESA", "dataset": [{"EMPRESA": 7, "NOME": "7"}]})");
  EXPECT_EQ(db->Scalar("select NOME from GER_EMPRESA where EMPRESA = 7").toString(), QString("7"));
}

// One request that must be refused: the case name, the JSON sent and a piece of text the error has
// to contain.
struct TCasoRecusado {
  const char* nome;
  const char* json;
  const char* mensagem;  // part of the error text
};

std::ostream& operator<<(std::ostream& o, const TCasoRecusado& c) { return o << c.nome; }

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class GravaBancoRecusado : public GravaBanco, public ::testing::WithParamInterface<TCasoRecusado> {};

TEST_P(GravaBancoRecusado, RaisesAndWritesNothing) {
  // A try block is used instead of EXPECT_THROW because the message is checked too. FAIL leaves
  // the test at once when nothing was raised.
  try {
    con->GravaBanco(GetParam().json);
    FAIL() << "no error raised";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(GetParam().mensagem, Qt::CaseInsensitive)) << e.Message().toStdString();
  }
  // Both starting rows must keep their names, including when the first record of a request was
  // valid and only the second was refused.
  EXPECT_EQ(db->Count("GER_REVENDA"), 2);
  EXPECT_EQ(Nome(1, 1), QString("Matriz"));
  EXPECT_EQ(Nome(1, 2), QString("Filial"));
  EXPECT_FALSE(con->EmTransacao());
  // The server's auxiliary dataset has to be closed after an error too, so the next request
  // doesn't find it open.
  EXPECT_EQ(Servidor().cdsAux1->State(), dsInactive);
}

// The cases fail at different stages: reading the JSON, checking that table and field names are
// plain identifiers, finding the table or its fields, and writing the row. Where a request has two
// records the first is valid, so its new name would remain if the write were not undone as a
// whole.
INSTANTIATE_TEST_SUITE_P(
    Casos, GravaBancoRecusado,
    ::testing::Values(
        TCasoRecusado{"not_json", "{tabela: GER_REVENDA", "JSON"},
        TCasoRecusado{"table_not_identifier",
                      R"({"tabela": "GER_REVENDA where 1 = 1 --", "where": "EMPRESA", "dataset": [{"EMPRESA": 1}]})",
                      "inválido"},
        TCasoRecusado{
            "field_not_identifier",
            R"({"tabela": "GER_REVENDA", "where": "EMPRESA", "dataset": [{"EMPRESA": 1, "NOME = 'x', REVENDA": 3}]})",
            "inválido"},
        TCasoRecusado{"field_missing_in_table",
                      R"({"tabela": "GER_REVENDA", "dataset": [{"EMPRESA": 1, "REVENDA": 1, "NOME": "novo"},
                                                               {"EMPRESA": 1, "REVENDA": 2, "COR": "azul"}]})",
                      "COR"},
        TCasoRecusado{"row_refused_by_database",
                      R"({"tabela": "GER_REVENDA", "dataset": [{"EMPRESA": 1, "REVENDA": 1, "NOME": "ok"},
                          {"EMPRESA": 1, "REVENDA": 2, "NOME": "12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901"}]})",
                      "GER_REVENDA"},
        TCasoRecusado{"unknown_table", R"({"tabela": "NAO_EXISTE", "dataset": [{"ID": 1}]})", "NAO_EXISTE"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(GravaBanco, ATableWithoutPrimaryKeyNeedsWhere) {
  db->Exec("create table SEM_CHAVE (X integer, Y varchar(10))");
  // With neither a primary key nor "where" there is nothing to locate rows by, so the write is
  // refused before a row is added.
  EXPECT_THROW(con->GravaBanco(R"({"tabela": "SEM_CHAVE", "dataset": [{"X": 1, "Y": "a"}]})"), EDatabaseError);
  EXPECT_EQ(db->Count("SEM_CHAVE"), 0);
  con->GravaBanco(R"({"tabela": "SEM_CHAVE", "where": "X", "dataset": [{"X": 1, "Y": "a"}]})");
  EXPECT_EQ(db->Count("SEM_CHAVE"), 1);
}

TEST_F(GravaBanco, InsideACallersTransactionTheRowsFollowItsEnd) {
  ASSERT_TRUE(con->IniciaTransacao());
  con->GravaBanco(R"({"tabela": "GER_REVENDA", "dataset": [{"EMPRESA": 5, "REVENDA": 1, "NOME": "T"}]})");
  // A transaction begun by the caller stays open; the write must neither commit it nor roll it
  // back.
  EXPECT_TRUE(con->EmTransacao());
  // The row is not committed yet, so the fixture's separate handle still counts 0. The same count
  // after the rollback shows that the row was discarded.
  EXPECT_EQ(db->Count("GER_REVENDA", "EMPRESA = 5"), 0);
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(db->Count("GER_REVENDA", "EMPRESA = 5"), 0);
}

TEST_F(GravaBanco, ADatabaseKindWithoutCatalogueQueryRaises) {
  // Changes only the kind of database the application reports; the real connection stays as it
  // was.
  apl->SetBancoDados("DB2");
  EXPECT_THROW(Servidor().RetornaChavePrimaria("GER_REVENDA"), EDatabaseError);
}

// A number the JSON brings as text is in the "." form, whatever the session's format (pt-BR):
// "1.234" is one point two three four, and text in another form is refused with nothing written.
TEST_F(GravaBanco, ANumberSentAsTextIsReadInTheDotForm) {
  // "1.234" is the telling value: under pt-BR rules the point separates thousands and it would be
  // stored as 1234.
  con->GravaBanco(R"({"tabela": "PEC_PARAMETRO", "dataset": [
      {"EMPRESA": 1, "REVENDA": 1, "VALOR_MEIO_TURNO": "12.35"},
      {"EMPRESA": 1, "REVENDA": 2, "VALOR_MEIO_TURNO": "1.234"}]})");
  auto valor = [this](int revenda) {
    return db->Scalar("select VALOR_MEIO_TURNO from PEC_PARAMETRO where EMPRESA = 1 and REVENDA = ?", {revenda})
        .toDouble();
  };
  EXPECT_DOUBLE_EQ(valor(1), 12.35);
  EXPECT_DOUBLE_EQ(valor(2), 1.234);
  try {
    // The first record is valid and would store 99.5. The second uses a decimal comma and is
    // refused, so the first must be undone and 12.35 kept.
    con->GravaBanco(R"({"tabela": "PEC_PARAMETRO", "dataset": [
        {"EMPRESA": 1, "REVENDA": 1, "VALOR_MEIO_TURNO": "99.5"},
        {"EMPRESA": 1, "REVENDA": 2, "VALOR_MEIO_TURNO": "12,35"}]})");
    // Records the failure without leaving the test, so the stored values are still checked below.
    ADD_FAILURE() << "\"12,35\" accepted";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("VALOR_MEIO_TURNO")) << e.Message().toStdString();
  }
  EXPECT_DOUBLE_EQ(valor(1), 12.35) << "the failed write rolled back";
  EXPECT_DOUBLE_EQ(valor(2), 1.234);
  EXPECT_FALSE(con->EmTransacao());
}

// ---- Through the caller's dataset ----

TEST_F(GravaBanco, ThroughTheCallersDatasetFieldsAreCopiedByName) {
  TClientDataSet destino;
  destino.SetProvider(Servidor().dspSelRegistro);
  // A client dataset keeps posted changes in its own log until they are applied. Applying them
  // after each post sends every row to the database, and the 0 means that no error is tolerated.
  destino.AfterPost = [](TDataSet& ds) { static_cast<TClientDataSet&>(ds).ApplyUpdates(0); };
  // The JSON lists the columns in another order than the table.
  con->GravaBanco(R"({"tabela": "GER_REVENDA", "dataset": [
      {"NOME": "Filial Sul", "REVENDA": 2, "EMPRESA": 1},
      {"NOME": "Terceira", "REVENDA": 3, "EMPRESA": 1}]})",
                  destino);
  EXPECT_EQ(Nome(1, 2), QString("Filial Sul"));
  EXPECT_EQ(Nome(1, 3), QString("Terceira"));
  EXPECT_EQ(db->Count("GER_REVENDA"), 3);
  EXPECT_TRUE(destino.CommandText().startsWith("select * from GER_REVENDA where "));
  // One parameter for each field of the primary key, EMPRESA and REVENDA; the values are bound and
  // not written into the command text.
  EXPECT_EQ(destino.Params().Count(), 2);
  EXPECT_FALSE(con->EmTransacao());
}

TEST_F(GravaBanco, ThroughTheCallersDatasetAFieldTheTableLacksRaises) {
  TClientDataSet destino;
  destino.SetProvider(Servidor().dspSelRegistro);
  // No AfterPost handler is needed here, since the error has to come from the field COR, which the
  // table lacks.
  EXPECT_THROW(
      con->GravaBanco(R"({"tabela": "GER_REVENDA", "dataset": [{"EMPRESA": 1, "REVENDA": 1, "COR": 1}]})", destino),
      EDatabaseError);
  EXPECT_FALSE(con->EmTransacao());
}

// ---- The reader ----

TEST(LeJSONGravacao, ReadsTableActionKeyAndRows) {
  // Starts as null; the reader creates the dataset and hands it back through this reference.
  TClientDataSet* ds = nullptr;
  QString tabela, acao, where;
  LeJSONGravacao(R"({"tabela": "GER_REVENDA", "dataset": [{"EMPRESA": 1, "NOME": "S\u00e3o", "PCT": 1.5, "OK": true},
                                                         {"EMPRESA": 2, "NOME": null, "PCT": 2}]})",
                 ds, tabela, acao, where);
  // The caller owns the returned dataset, so it is put under a smart pointer before any check can
  // end the test early.
  std::unique_ptr<TClientDataSet> guarda(ds);
  EXPECT_EQ(tabela, QString("GER_REVENDA"));
  EXPECT_TRUE(acao.isEmpty());
  EXPECT_TRUE(where.isEmpty());
  ASSERT_EQ(ds->RecordCount(), 2);
  // The dataset comes back on its first row, so a caller can loop with Next straight away.
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(ds->FieldByName("EMPRESA")->DataType(), ftLargeint);
  // PCT holds 1.5 in one row and 2 in the other; the field is a float for both, so the whole
  // number must not narrow it.
  EXPECT_EQ(ds->FieldByName("PCT")->DataType(), ftFloat);
  EXPECT_EQ(ds->FieldByName("OK")->DataType(), ftBoolean);
  EXPECT_EQ(ds->FieldByName("NOME")->AsString(), QString("São"));
  // Loaded rows don't count as changes, so nothing looks pending to be applied.
  EXPECT_EQ(ds->ChangeCount(), 0);
  ds->Next();
  // An explicit null and a key the record doesn't have, here OK, both read as a null field.
  EXPECT_TRUE(ds->FieldByName("NOME")->IsNull());
  EXPECT_TRUE(ds->FieldByName("OK")->IsNull());
  EXPECT_DOUBLE_EQ(ds->FieldByName("PCT")->AsFloat(), 2.0);
}

TEST(LeJSONGravacao, KeepsLettersOutsideAscii) {
  TClientDataSet* ds = nullptr;
  QString tabela, acao, where;
  LeJSONGravacao(QString::fromUtf8(R"({"tabela": "T", "acao": "E", "where": "A,B", "dataset": [{"A": "Ação"}]})"), ds,
                 tabela, acao, where);
  std::unique_ptr<TClientDataSet> guarda(ds);
  EXPECT_EQ(acao, QString("E"));
  EXPECT_EQ(where, QString("A,B"));
  EXPECT_EQ(ds->FieldByName("A")->AsString(), QString::fromUtf8("Ação"));
}

TEST(LeJSONGravacao, RefusesWhatIsNotARequest) {
  // In turn: empty text, an array where an object is expected, a dataset that is not an array, and
  // a request without a table whose record is not an object.
  for (const char* texto : {"", "[1, 2]", "{\"tabela\": \"T\", \"dataset\": 3}", "{\"dataset\": [1]}"}) {
    TClientDataSet* ds = nullptr;
    QString tabela, acao, where;
    EXPECT_THROW(LeJSONGravacao(texto, ds, tabela, acao, where), EConvertError) << texto;
    // The output pointer stays null when the reader raises, so the caller has nothing to free.
    EXPECT_EQ(ds, nullptr);
  }
}

}  // namespace
