// Building databases from the DDL scripts, and the per-test database fixture.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <ostream>

#include "db/DbCreate.h"
#include "tests/support/TestDatabase.h"

namespace {

// Exercises the database builder from text handling up to finished Firebird files: splitting
// scripts into statements, telling server targets from local paths, creating databases, and
// running migration scripts on tables first put back into an older shape. Results are read back
// from the system tables through separate connections, so the checks don't rest on the builder's
// own report. Named connections are opened in an inner block and removed after it, because Qt
// wants the handles gone first. The command-line tool is run as a child process and judged by exit
// code and output, and the last tests cover the per-test fixture itself.
struct SplitCase {
  const char* name;
  QString script;
  QStringList expected;
};

// GoogleTest prints the parameter through this operator when a case fails; without it the struct
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& o, const SplitCase& c) { return o << c.name; }

class SplitStatementsTest : public ::testing::TestWithParam<SplitCase> {};

// Whole lists are compared, so the order of the statements, the missing terminators and the exact
// inner spacing all count.
TEST_P(SplitStatementsTest, SplitsOnTerminatorOutsideQuotesAndComments) {
  EXPECT_EQ(TDbCreate::SplitStatements(GetParam().script), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitStatementsTest,
    ::testing::Values(
        SplitCase{"plain",
                  "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);",
                  {"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"}},
        SplitCase{"semicolon_in_string", "INSERT INTO A VALUES ('a;b');", {"INSERT INTO A VALUES ('a;b')"}},
        SplitCase{"doubled_quote", "INSERT INTO A VALUES ('it''s; ok');", {"INSERT INTO A VALUES ('it''s; ok')"}},
        SplitCase{
            "comments", "-- a; comment\nSELECT 1 /* x; y */ FROM RDB$DATABASE;", {"SELECT 1   FROM RDB$DATABASE"}},
        SplitCase{"set_term",
                  "SET TERM ^ ;\nCREATE TRIGGER T FOR A AS BEGIN NEW.X = 1; END^\nSET TERM ; ^\nSELECT 2 FROM "
                  "RDB$DATABASE;",
                  {"CREATE TRIGGER T FOR A AS BEGIN NEW.X = 1; END", "SELECT 2 FROM RDB$DATABASE"}},
        SplitCase{"commit_and_trailing",
                  "CREATE TABLE A (X INTEGER);\nCOMMIT WORK;\nSELECT 3 FROM RDB$DATABASE",
                  {"CREATE TABLE A (X INTEGER)", "SELECT 3 FROM RDB$DATABASE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A colon alone does not make a server target. "C:\dados" has a single drive letter before it and
// "./dir:x" has a slash before it, so both are local. In "servidor:C:\a.fdb" the first colon ends
// a host name and the second belongs to the drive.
TEST(DbCreate, TargetKinds) {
  EXPECT_FALSE(TDbCreate::IsServerTarget("/tmp/a.fdb"));
  EXPECT_FALSE(TDbCreate::IsServerTarget("C:\\dados\\a.fdb"));
  EXPECT_FALSE(TDbCreate::IsServerTarget("./dir:x/a.fdb"));
  EXPECT_TRUE(TDbCreate::IsServerTarget("127.0.0.1:/tmp/a.fdb"));
  EXPECT_TRUE(TDbCreate::IsServerTarget("servidor:C:\\a.fdb"));
  EXPECT_EQ(TDbCreate::FilePart("127.0.0.1:/tmp/a.fdb"), "/tmp/a.fdb");
}

TEST(DbCreate, BuildsTheSchemaAndRefusesAnExistingFile) {
  const QString path = TestDatabase::NewFilePath();
  TDbCreateOptions o;
  o.Target = path;
  QString error;
  ASSERT_TRUE(TDbCreate::Create(o, &error)) << error.toStdString();
  {
    // The connection and the query live in this block so that both are destroyed before
    // removeDatabase; Qt warns about a connection still in use otherwise, and its queries stop
    // working.
    QSqlDatabase c = TDbCreate::OpenConnection("dbcreate-test", path, "SYSDBA", "x", &error);
    ASSERT_TRUE(c.isOpen()) << error.toStdString();
    QSqlQuery q(c);
    // The system table lists the relations that really exist, so a count of 1 shows that the
    // script creating this table ran and was committed.
    ASSERT_TRUE(q.exec("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'GER_SESSAO_USUARIO'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    ASSERT_TRUE(q.exec("select VERSAO from GER_DBVERSAO where VERSAO is not null"));
    EXPECT_TRUE(q.next());
  }
  QSqlDatabase::removeDatabase("dbcreate-test");

  // The size is taken once the connection is closed, so nothing but the second Create could change
  // it. An equal size afterwards shows that the refusal came before the existing file was
  // overwritten.
  const qint64 size = QFileInfo(path).size();
  EXPECT_FALSE(TDbCreate::Create(o, &error));
  EXPECT_TRUE(error.contains("já existe")) << error.toStdString();
  EXPECT_EQ(QFileInfo(path).size(), size);
  QFile::remove(path);
}

// A dealership's database keeps forced writes (a commit waits for the disk); only the tests'
// throw-away template turns them off, and every copy of it inherits the flag.
TEST(DbCreate, ForcedWritesStayOnUnlessAskedOff) {
  // Returns -1 when the query gives no row, which matches neither 0 nor 1, so a failed read cannot
  // pass for a setting. EXPECT is used inside because the ASSERT macros return without a value and
  // would not compile in a lambda that returns an int.
  auto forcedWrites = [](const QString& path) {
    QString error;
    int value = -1;
    {
      QSqlDatabase c = TDbCreate::OpenConnection("dbcreate-fw", path, "SYSDBA", "x", &error);
      EXPECT_TRUE(c.isOpen()) << error.toStdString();
      QSqlQuery q(c);
      if (q.exec("select MON$FORCED_WRITES from MON$DATABASE") && q.next()) value = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("dbcreate-fw");
    return value;
  };
  const QString path = TestDatabase::NewFilePath();
  TDbCreateOptions o;
  o.Target = path;
  QString error;
  ASSERT_TRUE(TDbCreate::Create(o, &error)) << error.toStdString();
  EXPECT_EQ(forcedWrites(path), 1);
  QFile::remove(path);

  // This database comes from the fixture rather than from default options, so it carries the
  // setting of the template it was copied from.
  auto db = TestDatabase::Create();
  EXPECT_EQ(db->Scalar("select MON$FORCED_WRITES from MON$DATABASE").toInt(), 0);
}

// The first statement is valid and the second is not, so the failure comes when the database file
// already exists and has a table in it. Create must then remove the file, and its message must
// name both the script and the statement that failed.
TEST(DbCreate, AFailingScriptLeavesNoFileBehind) {
  const QString dir = TestDatabase::NewFilePath("-scripts");
  QDir().mkpath(dir);
  QFile f(dir + "/a.sql");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("CREATE TABLE OK_1 (X INTEGER);\nCREATE TABLE BROKEN (;\n");
  // Closing flushes the buffered text to disk; Create opens the script by its path and could
  // otherwise read an incomplete file.
  f.close();
  TDbCreateOptions o;
  o.Target = TestDatabase::NewFilePath();
  // Replaces the default schema directory, so a.sql is the only script that runs.
  o.SchemaDir = dir;
  QString error;
  EXPECT_FALSE(TDbCreate::Create(o, &error));
  EXPECT_TRUE(error.contains("a.sql")) << error.toStdString();
  EXPECT_TRUE(error.contains("CREATE TABLE BROKEN")) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(o.Target));
}

// The selectivity the optimizer reads for an index (RDB$STATISTICS; -1 when the index is missing).
double Selectividade(const QString& target, const QString& indice) {
  double valor = -1;
  QString error;
  {
    QSqlDatabase c = TDbCreate::OpenConnection("dbcreate-estatistica", target, "SYSDBA", "x", &error);
    QSqlQuery q(c);
    // A null statistic is read as 0, which keeps it apart from the -1 that stays when no row is
    // found. A misspelt index name therefore fails the test for the empty database instead of
    // passing as 0.
    q.prepare("select coalesce(RDB$STATISTICS, 0) from RDB$INDICES where RDB$INDEX_NAME = ?");
    q.addBindValue(indice);
    if (q.exec() && q.next()) valor = q.value(0).toDouble();
  }
  QSqlDatabase::removeDatabase("dbcreate-estatistica");
  return valor;
}

// Firebird does not refresh an index's selectivity as rows are inserted; it is computed when the
// index is built or when SET STATISTICS runs. A load that skipped this step would leave the value
// of the empty table, and the optimizer would plan with it.
TEST(DbCreate, DemoLoadRecomputesTheIndexStatistics) {
  // Schema only (a copy of the test template, built from the schema by TDbCreate::Create): the
  // indexes keep the value of an empty table.
  auto vazio = TestDatabase::Create();
  const double semDados = Selectividade(vazio->Path(), "PK_PEC_ITEM_ESTOQUE");
  EXPECT_DOUBLE_EQ(semDados, 0);

  // With the demo dealership (300 parts, loaded by TDbCreate::Create once for this binary) the
  // primary key is 1 / 300 selective.
  const QString demo = TestDatabase::CopyOfDemo();
  const double comDados = Selectividade(demo, "PK_PEC_ITEM_ESTOQUE");
  // Above 0 rules out both the value of an empty table and the -1 of a missing index. The upper
  // bound is 1 / 300, about 0.003333, plus a small margin for rounding; more than 300 parts would
  // still pass.
  EXPECT_GT(comDados, 0);
  EXPECT_LE(comDados, 1.0 / 300 + 1e-6);
  QFile::remove(demo);
}

// ---- The criabanco tool (built beside the test binaries) ----

struct TResultadoFerramenta {
  // The tool's exit code, or -1 when it had to be killed after the time limit.
  int codigo;
  // Standard output followed by standard error, so the order in time between the two streams is
  // not kept.
  QString saida;
};

// Runs the tool to its end and returns its exit code and output. The optional input is written to
// its standard input, and the environment can be replaced to hand over variables.
TResultadoFerramenta Executa(const QStringList& args, const QByteArray& entrada = QByteArray(),
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationDirPath() + "/criabanco", args);
  p.waitForStarted();
  if (!entrada.isEmpty()) p.write(entrada);
  // Closing the channel sends end of file; a tool that reads its input to the end would otherwise
  // wait until the time limit.
  p.closeWriteChannel();
  // A whole schema on a busy disk may take minutes; a tool still running is no result.
  if (!p.waitForFinished(600000)) {
    p.kill();
    // Waits for the killed process to be gone, since QProcess must not be destroyed while its
    // process is still running.
    p.waitForFinished();
    return {-1, QStringLiteral("criabanco did not end")};
  }
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// A database whose parts lines were keyed by the item's transaction order and the item is brought
// to the line-number key with every row kept; a database already keyed so is left as it is.
TEST(DbCreate, PartsLinesOfAnOlderDatabaseAreKeyedByTheirLineNumber) {
  auto db = TestDatabase::Create();
  // The script is read from the schema directory, so the test runs the same text that is used to
  // build a database.
  QFile f(TDbCreate::DefaultSchemaDir() + "/fat_chave_linha.sql");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString script = QString::fromUtf8(f.readAll());
  QSqlDatabase c = db->OpenConnection();
  // Each statement gets its own query, destroyed on return, so no open result stands in the way of
  // the next ALTER TABLE.
  auto exec = [&c](const QString& sql) {
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  };
  auto chave = [&db] { return db->PrimaryKey("FAT_MOVIMENTO_ITEM"); };
  const QString nova = "EMPRESA,REVENDA,NUMERO_NOTA_FISCAL,SERIE_NOTA_FISCAL,TIPO_TRANSACAO,CONTADOR,ORDEM";
  // A new database must already have the line-number key; the first run of the script below then
  // has to find nothing to do.
  ASSERT_EQ(chave(), nova);
  QString error;
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "fat_chave_linha.sql", &error)) << error.toStdString();
  EXPECT_EQ(chave(), nova);

  // The older shape: ORDEM may be empty and the key holds the transaction order and the item.
  exec("alter table FAT_MOVIMENTO_ITEM drop constraint PK_FAT_MOVIMENTO_ITEM");
  // The constraint has to be dropped first: ORDEM is part of it, and a primary key column cannot
  // accept nulls.
  exec("alter table FAT_MOVIMENTO_ITEM alter ORDEM drop not null");
  exec("alter table FAT_MOVIMENTO_ITEM add constraint PK_FAT_MOVIMENTO_ITEM primary key (EMPRESA, REVENDA, "
       "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE)");
  ASSERT_EQ(chave(), "EMPRESA,REVENDA,NUMERO_NOTA_FISCAL,SERIE_NOTA_FISCAL,TIPO_TRANSACAO,CONTADOR,ORDEM_TRANSACAO,"
                     "ITEM_ESTOQUE");
  // Note 10: two parts sharing order 7 and line 1, a line without number, line 2; note 11: its line 1.
  const struct {
    int Nota, OrdemTransacao, Item;
    double Quantidade;
    // Kept as text because it is pasted into the statement as it stands, which lets one row carry
    // the word null.
    const char* Ordem;
  } linhas[] = {{10, 7, 100, 4, "1"}, {10, 7, 200, 2.5, "1"}, {10, 8, 300, 3, "null"}, {10, 9, 400, 5, "2"},
                {11, 9, 400, 1, "1"}};
  for (const auto& l : linhas)
    exec(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                        "TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, QUANTIDADE, ORDEM) values (1, 1, %1, "
                        "'1', 'E01', 0, %2, %3, %4, %5)")
             .arg(l.Nota)
             .arg(l.OrdemTransacao)
             .arg(l.Item)
             .arg(l.Quantidade)
             .arg(QString::fromLatin1(l.Ordem)));
  // The key can only be rebuilt once every ORDEM is filled and unique within its note, so this run
  // has to renumber the rows before adding the constraint.
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "fat_chave_linha.sql", &error)) << error.toStdString();
  EXPECT_EQ(chave(), nova);
  QStringList depois;
  QSqlQuery q(c);
  ASSERT_TRUE(q.exec("select NUMERO_NOTA_FISCAL, ORDEM, ITEM_ESTOQUE, ORDEM_TRANSACAO, QUANTIDADE from "
                     "FAT_MOVIMENTO_ITEM order by 1, 2"));
  while (q.next())
    depois << QStringLiteral("%1/%2: %3 %4 %5")
                  .arg(q.value(0).toInt())
                  .arg(q.value(1).toInt())
                  .arg(q.value(2).toInt())
                  .arg(q.value(3).toInt())
                  .arg(q.value(4).toDouble());
  // Ends the read, so no open cursor holds the table while the following inserts and the next
  // script run use it.
  q.finish();
  EXPECT_EQ(depois, QStringList({"10/1: 100 7 4", "10/2: 400 9 5", "10/3: 200 7 2.5", "10/4: 300 8 3",
                                 "11/1: 400 9 1"}));
  // ORDEM is required now, and a part may stand on two lines of one note.
  QSqlQuery semOrdem(c);
  // Run directly instead of through the exec helper, which would report the expected refusal as a
  // test failure.
  EXPECT_FALSE(semOrdem.exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                             "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE) values (1, "
                             "1, 11, '1', 'E01', 0, 1, 500)"));
  exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
       "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM) values (1, 1, 11, '1', 'E01', 0, 9, 400, 2)");
  // A second run changes nothing.
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "fat_chave_linha.sql", &error)) << error.toStdString();
  EXPECT_EQ(chave(), nova);
  // Five rows from the older shape plus the one inserted after the change; the refused insert adds
  // none.
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM"), 6);
}

// The numbering table of an older database, whose PROXIMO_NUMERO held 32 bits, is widened in place:
// its rows kept, a 15-digit NSU stored whole; a database already widened is left as it is.
TEST(DbCreate, NumberingOfAnOlderDatabaseHoldsFifteenDigits) {
  auto db = TestDatabase::Create();
  QFile f(TDbCreate::DefaultSchemaDir() + "/ger_numerador.sql");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString script = QString::fromUtf8(f.readAll());
  QSqlDatabase c = db->OpenConnection();
  auto exec = [&c](const QString& sql) {
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  };
  // Reads the column's type from the catalogue: the relation field points to its definition in
  // RDB$FIELDS through RDB$FIELD_SOURCE, and the type code is stored there.
  auto tipo = [&db] {
    return db->Scalar("select F.RDB$FIELD_TYPE from RDB$RELATION_FIELDS R join RDB$FIELDS F on F.RDB$FIELD_NAME = "
                      "R.RDB$FIELD_SOURCE where R.RDB$RELATION_NAME = 'GER_NUMERADOR' and R.RDB$FIELD_NAME = "
                      "'PROXIMO_NUMERO'")
        .toInt();
  };
  // Firebird's own type codes as they appear in RDB$FIELD_TYPE.
  const int kBigint = 16, kInteger = 8;
  ASSERT_EQ(tipo(), kBigint) << "a fresh database";
  QString error;
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ger_numerador.sql", &error)) << error.toStdString();
  EXPECT_EQ(tipo(), kBigint);

  // The older shape, with its rows.
  exec("alter table GER_NUMERADOR drop PROXIMO_NUMERO");
  exec("alter table GER_NUMERADOR add PROXIMO_NUMERO INTEGER");
  // Makes sure the column really went back to 32 bits; the script would otherwise have nothing to
  // widen and the checks below would prove little.
  ASSERT_EQ(tipo(), kInteger);
  // 2147483647 is the largest value a 32-bit column holds, so this row sits at the limit that the
  // widening has to lift, and it must come through unchanged.
  exec("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values (1, 2, 'ULTIMO_NSU', "
       "'FAT_NFE_DOWNLOAD', 2147483647)");
  exec("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values (1, 1, "
       "'FAT_XMLNFE_RECEBIDO', 'SEQUENCIA', 41)");
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ger_numerador.sql", &error)) << error.toStdString();
  EXPECT_EQ(tipo(), kBigint);
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = 'FAT_NFE_DOWNLOAD'").toLongLong(),
            2147483647LL);
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = 'SEQUENCIA'").toLongLong(), 41);
  // Fifteen digits, far beyond the 32-bit limit; the last digit 2 would show a value that had been
  // rounded on the way.
  exec("update GER_NUMERADOR set PROXIMO_NUMERO = 100000000000002 where TABELA = 'FAT_NFE_DOWNLOAD'");
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = 'FAT_NFE_DOWNLOAD'").toLongLong(),
            100000000000002LL);
  // A second run changes nothing.
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ger_numerador.sql", &error)) << error.toStdString();
  EXPECT_EQ(tipo(), kBigint);
  EXPECT_EQ(db->Count("GER_NUMERADOR"), 2);
}

TEST(Criabanco, CreatesRefusesAnExistingFileAndReportsBadUse) {
  // The tool is a separate build target, so its absence skips the test instead of failing it.
  if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/criabanco")) GTEST_SKIP() << "criabanco not built";
  const QString alvo = TestDatabase::NewFilePath();
  auto r = Executa({alvo});
  EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
  EXPECT_TRUE(QFileInfo::exists(alvo));
  // The creation says at once what it does, then each script as it runs, numbered out of all.
  const int scripts = TDbCreate::ScriptFiles(TDbCreate::DefaultSchemaDir()).size();
  ASSERT_GT(scripts, 1);
  EXPECT_TRUE(r.saida.startsWith(QStringLiteral("Criando o banco ") + alvo)) << r.saida.toStdString();
  EXPECT_TRUE(r.saida.contains(QStringLiteral("script 1 de %1: ").arg(scripts))) << r.saida.toStdString();
  // arg replaces both %1 markers with the same number, giving the message of the last script, the
  // one whose position equals the total.
  EXPECT_TRUE(r.saida.contains(QStringLiteral("script %1 de %1: ").arg(scripts))) << r.saida.toStdString();
  // With N scripts the text " de N: " has to occur exactly N times, so a script left out or
  // announced twice is noticed even when the first and last messages are right.
  EXPECT_EQ(r.saida.count(QStringLiteral(" de %1: ").arg(scripts)), scripts);
  const qint64 tamanho = QFileInfo(alvo).size();

  r = Executa({alvo});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(r.saida.contains("já existe")) << r.saida.toStdString();
  EXPECT_EQ(QFileInfo(alvo).size(), tamanho);

  // Exit code 2 is kept for wrong use, here no target, a --senha option and two targets, and
  // differs from the 1 given when a creation is refused.
  EXPECT_EQ(Executa({}).codigo, 2);
  EXPECT_EQ(Executa({"--senha", alvo}).codigo, 2);
  EXPECT_EQ(Executa({"a.fdb", "b.fdb"}).codigo, 2);
  QFile::remove(alvo);
}

TEST(Criabanco, ReadsThePasswordFromTheEnvironmentOrStdin) {
  if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/criabanco")) GTEST_SKIP() << "criabanco not built";
  // Starts from the current environment, so the tool still finds what it needs to run, and adds
  // just the password variable.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MINHA_SENHA", "uma-senha");
  const QString a = TestDatabase::NewFilePath();
  auto r = Executa({"--password-env", "MINHA_SENHA", a}, {}, env);
  EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
  // The tool prints its progress, and the password must not turn up in that output.
  EXPECT_FALSE(r.saida.contains("uma-senha"));
  const QString b = TestDatabase::NewFilePath();
  // The password arrives as a line ended by a newline, as typing it or piping it from echo would
  // send it.
  r = Executa({"--password-stdin", b}, "outra-senha\n");
  EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
  EXPECT_TRUE(QFileInfo::exists(b));
  QFile::remove(a);
  QFile::remove(b);
}

// Changes made in one copy must not show in another, and the file must disappear with its object.
// The accented name also checks that text survives the trip through bound parameters and back.
TEST(TestDatabaseFixture, EachTestGetsItsOwnCleanCopy) {
  auto a = TestDatabase::Create();
  auto b = TestDatabase::Create();
  ASSERT_NE(a->Path(), b->Path());
  a->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (?, ?)", {1, QString("Ação Ltda")});
  EXPECT_EQ(a->Count("GER_EMPRESA"), 1);
  EXPECT_EQ(a->Scalar("select NOME from GER_EMPRESA where EMPRESA = 1").toString(), QString("Ação Ltda"));
  EXPECT_EQ(b->Count("GER_EMPRESA"), 0);
  // The path is kept first, because after reset the pointer is null and can no longer be asked for
  // it.
  const QString file = a->FilePath();
  a.reset();
  EXPECT_FALSE(QFileInfo::exists(file));
}

// Without the variable the factory returns null instead of failing, which lets a caller test the
// pointer and skip.
TEST(TestDatabaseFixture, ServerVariantIsSkippedWithoutConfiguration) {
  if (qEnvironmentVariableIsSet("QUARN_FB_SERVER")) GTEST_SKIP() << "server configured";
  EXPECT_EQ(TestDatabase::CreateOnServer(), nullptr);
}

}  // namespace
