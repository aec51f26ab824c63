// Configuration of the connection for each database kind, the secrets taken from the settings,
// and a connection whose driver is not installed failing cleanly.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <ostream>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "core/dmConexaoServer.h"
#include "platform/data/SQLConnection.h"

namespace {

// One row of the table below: nome labels the test, the fields from banco to espelhado are set on
// the application object, and the rest is what the connection must hold afterwards.
struct TCasoBanco {
  // Becomes the suffix of the generated test name, so it must be unique and use only letters,
  // digits and underscores.
  const char* nome;
  const char* banco;
  const char* driverBanco;
  bool usuarioPadraoFirebird;
  const char* dataBase;
  const char* espelhado;
  const char* driverName;
  const char* libraryName;
  const char* vendorLib;
  // Compared as a whole list, so a missing, extra or reordered line fails the row.
  QStringList params;
};

// Lets the test framework print a failing row by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& o, const TCasoBanco& c) { return o << c.nome; }

// Creates the application object for each row; the connection module is created in the test body,
// once the row's settings are in place.
class AtribuiConexao : public ::testing::TestWithParam<TCasoBanco> {
 protected:
  void SetUp() override {
    apl = std::make_unique<TAplicacao>();
    Aplicacao = apl.get();
    // Settings with their installation defaults, whatever the environment says.
    apl->Segredos() = TSegredosConexao();
    // These two values are expected again in the Password and User_Name lines of the Oracle rows;
    // the DB2 and SQL Server rows share the password but keep the default user.
    apl->SetSenhadoBanco("segredo");
    apl->SetUsuarioOracle("QelOra");
  }
  void TearDown() override {
    // The connection module goes before the application object it was configured from.
    con.reset();
    apl.reset();
  }
  std::unique_ptr<TAplicacao> apl;
  std::unique_ptr<TdmConexao> con;
};

TEST_P(AtribuiConexao, SetsDriverLibrariesAndParametersInOrder) {
  const auto& c = GetParam();
  apl->SetBancoDados(c.banco);
  apl->SetDriverBanco(c.driverBanco);
  apl->SetUsuarioPadraoFirebird(c.usuarioPadraoFirebird);
  apl->SetDataBase(c.dataBase);
  apl->SetEspelhado(c.espelhado);
  con = std::make_unique<TdmConexao>();
  // Reads the settings from the global application object, so every setter above has to run first.
  con->AtribuiConexao();
  // The row with "  SQLSERVER " covers this: the blanks must neither hide the database kind nor
  // stay in the setting.
  EXPECT_EQ(apl->BancoDados(), QString(c.banco).trimmed()) << "stored back trimmed";
  EXPECT_EQ(con->SQLConnection->DriverName(), QString(c.driverName));
  EXPECT_EQ(con->SQLConnection->LibraryName(), QString(c.libraryName));
  EXPECT_EQ(con->SQLConnection->VendorLib(), QString(c.vendorLib));
  EXPECT_EQ(con->SQLConnection->Params().Lines(), c.params);
  EXPECT_FALSE(con->SQLConnection->LoginPrompt());
  // AtribuiConexao configures without connecting, which is why rows for drivers that are not
  // installed can run too.
  EXPECT_FALSE(con->SQLConnection->Connected());
  ASSERT_NE(con->Servidor(), nullptr);
  // The server module must exist by now and be the one published in the global.
  EXPECT_EQ(dmConexaoServer, con->Servidor());
}

// Lines common to both Firebird rows; the password comes last and differs by installation flag, so
// each row appends its own. LockTimeout is 30 because the fixture sets no lock time.
const QStringList kFirebird = {"EnableBCD=False",
                               "BlobSize=-1",
                               "CommitRetain=False",
                               "LocaleCode=0000",
                               "RoleName=RoleName",
                               "IsolationLevel=ReadCommited",
                               "WaitOnLocks=True",
                               "LockTimeout=30",
                               "SQLDialect=3",
                               "VendorLib=fbclient.dll",
                               "DataBase=/dados/kovo.fdb",
                               "User_Name=sysdba"};

// The driver file name chooses between variants: for ORACLE, dbexpoda40.dll gives DevartOracle,
// while dbxora30.dll gives the ORACLE driver with dbxora.dll. SQL Server data bases are split at
// the first colon: "srv:kovo:2" becomes host "srv" and data base "kovo:2", and "kovo" alone leaves
// the host empty. A mirror name adds a failover line right after DataBase. An unknown kind leaves
// driver, libraries and parameters empty.
INSTANTIATE_TEST_SUITE_P(
    Bancos, AtribuiConexao,
    ::testing::Values(
        TCasoBanco{"oracle_devart",
                   "ORACLE",
                   "dbexpoda40.dll",
                   false,
                   "orcl",
                   "",
                   "DevartOracle",
                   "dbexpoda40.dll",
                   "oci.dll",
                   {"EnableBCD=False", "BlobSize=-1", "Oracle TransIsolation=ReadCommited", "DataBase=orcl",
                    "User_Name=QelOra", "Password=segredo", "UseUnicode=True", "CharLength=1", "TrimFixedChar=True"}},
        TCasoBanco{"oracle_other",
                   "ORACLE",
                   "dbxora30.dll",
                   false,
                   "orcl",
                   "",
                   "ORACLE",
                   "dbxora.dll",
                   "OCI.DLL",
                   {"EnableBCD=False", "BlobSize=-1", "Oracle TransIsolation=ReadCommited", "DataBase=orcl",
                    "User_Name=QelOra", "Password=segredo", "UseUnicode=True", "CharLength=1", "TrimFixedChar=True"}},
        TCasoBanco{"firebird_default_install", "INTERBASE", "dbexpida40.dll", true, "/dados/kovo.fdb", "", "Firebird",
                   "dbxfb.dll", "fbclient.dll", kFirebird + QStringList{"Password=plovderuk"}},
        TCasoBanco{"firebird_other_install", "INTERBASE", "", false, "/dados/kovo.fdb", "", "Firebird", "dbxfb.dll",
                   "fbclient.dll", kFirebird + QStringList{"Password=wuzhet"}},
        TCasoBanco{"db2",
                   "DB2",
                   "",
                   false,
                   "kovo",
                   "",
                   "DB2",
                   "dbexpdb2.dll",
                   "db2cli.DLL",
                   {"EnableBCD=False", "BlobSize=-1", "LocaleCode=0000", "DB2 TransIsolation=ReadCommited",
                    "DataBase=kovo", "User_Name=Qel", "Password=segredo"}},
        TCasoBanco{
            "sqlserver_trimmed_devart",
            "  SQLSERVER ",
            "dbexpsda40.dll",
            false,
            "srv:kovo",
            "",
            "DevartSQLServer",
            "dbexpsda40.dll",
            "sqloledb.dll",
            {"EnableBCD=False", "BlobSize=-1", "HostName=srv", "DataBase=kovo", "User_Name=Qel", "Password=segredo",
             "ErrorResourceFile=", "LocaleCode=0000", "MSSQL TransIsolation=ReadCommited", "OS Authentication=False"}},
        TCasoBanco{"sqlserver_mirror_two_colons",
                   "SQLSERVER",
                   "dbxmss30.dll",
                   false,
                   "srv:kovo:2",
                   "espelho",
                   "MSSQL",
                   "dbxmss.dll",
                   "sqlncli10.dll",
                   {"EnableBCD=False", "BlobSize=-1", "HostName=srv", "DataBase=kovo:2",
                    "Custom String=FailoverPartner=espelho", "User_Name=Qel", "Password=segredo", "ErrorResourceFile=",
                    "LocaleCode=0000", "MSSQL TransIsolation=ReadCommited", "OS Authentication=False"}},
        TCasoBanco{
            "sqlserver_without_colon",
            "SQLSERVER",
            "",
            false,
            "kovo",
            "",
            "MSSQL",
            "dbxmss.dll",
            "sqlncli10.dll",
            {"EnableBCD=False", "BlobSize=-1", "HostName=", "DataBase=kovo", "User_Name=Qel", "Password=segredo",
             "ErrorResourceFile=", "LocaleCode=0000", "MSSQL TransIsolation=ReadCommited", "OS Authentication=False"}},
        TCasoBanco{"unknown_kind", "MYSQL", "", false, "x", "", "", "", "", {}}),
    [](const auto& info) { return std::string(info.param.nome); });

// "[TEMPO_LOCK]" of conexao.dat is the Firebird connection's lock time-out; absent or invalid
// (-1) it is the connection's 30 seconds, 0 means a held row is refused at once.
TEST(AtribuiConexaoTempoLock, TheLockTimeOutOfTheFirebirdConnectionComesFromTheSetting) {
  struct TCaso {
    int tempoLock;
    int esperado;
  };
  // Zero has to stay apart from -1: it is a valid setting that must reach the connection as 0, not
  // be taken for absent and replaced by 30.
  for (const TCaso& c : {TCaso{-1, 30}, TCaso{0, 0}, TCaso{15, 15}, TCaso{600, 600}}) {
    // New objects for each value, so a time-out left from the previous case cannot make the next
    // one pass.
    auto apl = std::make_unique<TAplicacao>();
    Aplicacao = apl.get();
    apl->Segredos() = TSegredosConexao();
    apl->SetBancoDados("INTERBASE");
    apl->SetDataBase("/dados/kovo.fdb");
    apl->SetTempoLock(c.tempoLock);
    auto con = std::make_unique<TdmConexao>();
    con->AtribuiConexao();
    // Checks the parameter text and, on the next line, the number the connection derives from it.
    EXPECT_EQ(con->SQLConnection->Params().Values("LockTimeout"), QString::number(c.esperado)) << c.tempoLock;
    EXPECT_EQ(con->SQLConnection->LockTimeout(), c.esperado) << c.tempoLock;
    // Module first, then the application object, then the global, so that the global does not
    // outlive what it points to.
    con.reset();
    apl.reset();
    Aplicacao = nullptr;
  }
}

TEST(Segredos, SettingsTakeTheEnvironmentsOverrides) {
  qputenv("QUARN_FB_SENHA", "outra-senha");
  qputenv("QUARN_FB_USUARIO", "ADMIN");
  qputenv("QUARN_DB_USUARIO", "usuario_db");
  qputenv("QUARN_DS_CHAVE", "chave");
  // Takes a copy of the values, so the variables can be removed right away and later tests in the
  // same process do not see them.
  const TSegredosConexao s = TSegredosConexao::DoAmbiente();
  qunsetenv("QUARN_FB_SENHA");
  qunsetenv("QUARN_FB_USUARIO");
  qunsetenv("QUARN_DB_USUARIO");
  qunsetenv("QUARN_DS_CHAVE");
  EXPECT_EQ(s.SenhaFirebird, QString("outra-senha"));
  // No variable was set for this one, so it keeps its installation default; overriding one
  // password must not touch the other.
  EXPECT_EQ(s.SenhaFirebirdPadrao, QString("plovderuk"));
  EXPECT_EQ(s.UsuarioFirebird, QString("ADMIN"));
  EXPECT_EQ(s.UsuarioBanco, QString("usuario_db"));
  EXPECT_EQ(s.ChaveCifraRemota, QString("chave"));
  EXPECT_TRUE(s.SenhaRemota.isEmpty());

  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados("INTERBASE");
  apl.Segredos() = s;
  TdmConexao con;
  con.AtribuiConexao();
  EXPECT_EQ(con.SQLConnection->Params().Values("User_Name"), QString("ADMIN"));
  // The default-installation flag is not set here, so the password comes from SenhaFirebird and
  // not from SenhaFirebirdPadrao.
  EXPECT_EQ(con.SQLConnection->Params().Values("Password"), QString("outra-senha"));
}

TEST(DriverAusente, AKindWhoseDriverIsNotInstalledFailsToConnectWithoutCrashing) {
  QString banco;
  // Picks the first kind whose Qt driver is missing on this machine: with QOCI present and QDB2
  // absent, banco becomes DB2 and SQLSERVER is not looked at.
  for (const char* b : {"ORACLE", "DB2", "SQLSERVER"}) {
    const char* driver = QString(b) == "ORACLE" ? "QOCI" : QString(b) == "DB2" ? "QDB2" : "QODBC";
    if (!QSqlDatabase::isDriverAvailable(driver)) {
      banco = b;
      break;
    }
  }
  // With all three drivers present there is nothing to provoke, so the test is skipped rather than
  // passed.
  if (banco.isEmpty()) GTEST_SKIP() << "every driver is installed";
  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados(banco);
  // The host:database form suits SQL Server, which splits it; the other kinds take it as it
  // stands. No server is reached, since the driver is missing.
  apl.SetDataBase("srv:kovo");
  TdmConexao con;
  con.AtribuiConexao();
  // Opening the connection directly raises, while the module's query below turns the same failure
  // into -1 and a message.
  EXPECT_THROW(con.SQLConnection->Open(), EDatabaseError);
  EXPECT_FALSE(con.SQLConnection->Connected());
  EXPECT_EQ(con.ExecutaSQLInteger("select 1 from GER_DBVERSAO"), -1);
  EXPECT_FALSE(con.GetMensagemErro().isEmpty());
}

}  // namespace
