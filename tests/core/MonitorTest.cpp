// The SQL monitor: traced statements become time-stamped lines of "monitor.txt", driver chatter
// is dropped, and no password or key ever reaches the file.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <ostream>

#include "core/SQLMonitor.h"
#include "core/SegredosConexao.h"
#include "tests/core/ConexaoTeste.h"

namespace {

// Follows SQL statements from the connection to the monitor's text files and checks what is left
// out on the way. The line formatter is tested alone with a fixed time, then through a live
// connection whose monitor is switched on, used and switched off before the file is read. Secrets
// are sent through a failing statement, so that both the monitor file and the error table can be
// searched for them. The masking function is also called directly. Reading a file that can't be
// opened gives an empty list, which looks the same as an empty file.
QStringList LeArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// One traced line and what should become of it.
struct TCasoLinha {
  const char* nome;
  const char* entrada;
  const char* saida;  // nullptr: the line is dropped
};

std::ostream& operator<<(std::ostream& o, const TCasoLinha& c) { return o << c.nome; }

class LinhaMonitor : public ::testing::TestWithParam<TCasoLinha> {};

TEST_P(LinhaMonitor, BlanksCollapseAndDriverChatterIsDropped) {
  // The earlier entry is there to show that only the last line is rewritten or removed.
  QStringList lista{"anterior", GetParam().entrada};
  // A fixed time makes the stamp predictable, so the whole line can be compared.
  const TDateTime agora = EncodeDateTime(2024, 3, 5, 14, 30, 7, 0);
  const bool grava = FormataUltimaLinhaMonitor(lista, agora);
  if (!GetParam().saida) {
    EXPECT_FALSE(grava);
    EXPECT_EQ(lista, QStringList{"anterior"});
  } else {
    EXPECT_TRUE(grava);
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0], QString("anterior"));
    EXPECT_EQ(lista[1], DateTimeToStr(agora) + " -  " + GetParam().saida);
  }
}

// Leading blanks don't save a driver line from being dropped. "DB2X select" is kept, because the
// letters DB2 at the start are not enough without the dash that follows the driver's name.
INSTANTIATE_TEST_SUITE_P(
    Linhas, LinhaMonitor,
    ::testing::Values(TCasoLinha{"blanks", "   select  *    from   T   where  A =  1  ", "select * from T where A = 1"},
                      TCasoLinha{"oci", "OCIStmtExecute", nullptr},
                      TCasoLinha{"interbase", "  INTERBASE - isc_dsql_execute", nullptr},
                      TCasoLinha{"oledb", "OLEDB - ICommand", nullptr}, TCasoLinha{"db2", "DB2 - SQLExecute", nullptr},
                      TCasoLinha{"db2_without_dash", "DB2X select", "DB2X select"}),
    [](const auto& info) { return std::string(info.param.nome); });

class Monitor : public ConexaoTeste {
 protected:
  QString Arquivo() const { return QDir(pasta.path()).filePath("monitor.txt"); }
};

TEST_F(Monitor, TracedStatementsAreWrittenWholeToMonitorTxt) {
  EXPECT_FALSE(con->SQLMonitor1->Active());
  con->HabilitaMonitor(true);
  EXPECT_TRUE(con->SQLMonitor1->Active());
  EXPECT_EQ(con->ExecutaSQLInteger("  select   count(*)    from  GER_EMPRESA "), 0);
  EXPECT_TRUE(con->ExecutaDML("delete from   GER_EMPRESA where EMPRESA = 99"));
  const QStringList linhas = LeArquivo(Arquivo());
  // At least two, because the connection may trace statements of its own besides the two run here.
  ASSERT_GE(linhas.size(), 2);
  // Date, time, one blank, a dash and two blanks, then text that begins at once. A statement
  // broken over several lines would fail, since its second line has no stamp.
  static const QRegularExpression formato(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d -  \S.*$)");
  for (const QString& l : linhas) EXPECT_TRUE(formato.match(l).hasMatch()) << l.toStdString();
  EXPECT_TRUE(linhas.filter(" -  select count(*) from GER_EMPRESA").size() == 1) << linhas.join('\n').toStdString();
  EXPECT_TRUE(linhas.last().endsWith(" -  delete from GER_EMPRESA where EMPRESA = 99"));

  con->HabilitaMonitor(false);
  // Switching off also empties the list in memory, so old statements can't be written again when
  // the monitor is next enabled.
  EXPECT_TRUE(con->SQLMonitor1->TraceList().isEmpty());
  EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from GER_REVENDA"), 0);
  EXPECT_EQ(LeArquivo(Arquivo()), linhas) << "nothing traced once off";
}

TEST_F(Monitor, SecretsNeverReachTheMonitorOrTheErrorLog) {
  apl->Segredos().SenhaRemota = "chave-remota-123";
  con->HabilitaMonitor(true);
  // The table doesn't exist, so the statement is both traced and logged as an error. It carries a
  // password in name=value form and a known key standing alone, which have to be recognised in
  // different ways.
  con->ExecutaSQLString("select 'Password=abc123;User=x', 'chave-remota-123' from NAO_EXISTE");
  const QString texto = LeArquivo(Arquivo()).join('\n');
  EXPECT_FALSE(texto.contains("abc123"));
  EXPECT_FALSE(texto.contains("chave-remota-123"));
  // Shows that the statement did reach the file; an empty file would satisfy the two checks above.
  EXPECT_TRUE(texto.contains("Password=*****"));
  const QString sql = db->Scalar("select SQL from GER_LOG_ERRO").toString();
  EXPECT_FALSE(sql.contains("abc123"));
  EXPECT_FALSE(sql.contains("chave-remota-123"));
  con->HabilitaMonitor(false);
}

TEST_F(Monitor, TheServerModulesMonitorWritesItsOwnFile) {
  // Attached to the same connection as the other monitor, so a statement run by con is traced here
  // as well.
  Servidor().SQLMonitor1->SetSQLConnection(con->SQLConnection);
  Servidor().SQLMonitor1->SetActive(true);
  EXPECT_EQ(con->ExecutaSQLInteger("select count(*) from GER_EMPRESA"), 0);
  Servidor().SQLMonitor1->SetActive(false);
  const QStringList linhas = LeArquivo(QDir(pasta.path()).filePath("Monitor0.txt"));
  ASSERT_FALSE(linhas.isEmpty());
  EXPECT_TRUE(linhas.last().endsWith(" -  select count(*) from GER_EMPRESA"));
}

TEST(MascaraSegredos, MasksPasswordValuesAndKnownSecrets) {
  TAplicacao apl;
  // The masking function takes only the text, so the application's secrets have to reach it
  // through this global pointer.
  Aplicacao = &apl;
  apl.SetSenhadoBanco("senhaDoBanco");
  // The value is masked up to the semicolon, and the pairs around it stay readable.
  EXPECT_EQ(MascaraSegredos("DataBase=x;Password=wuzhet;User_Name=sysdba"),
            QString("DataBase=x;Password=*****;User_Name=sysdba"));
  // Upper case and blanks around the equals sign are accepted and kept in the result.
  EXPECT_EQ(MascaraSegredos("PASSWORD = plovderuk"), QString("PASSWORD = *****"));
  // No "Password=" stands before these values, so they are found by comparing the text with the
  // known secrets.
  EXPECT_EQ(MascaraSegredos("conectando com senhaDoBanco e plovderuk"), QString("conectando com ***** e *****"));
  EXPECT_EQ(MascaraSegredos("select 1 from T"), QString("select 1 from T"));
}

TEST(MascaraSegredos, MasksEveryPasswordOfTheApplicationObject) {
  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetSenhaPadrao("senhaDoLogin");
  // Only the password of this login is a secret; the user name "ana" has to stay readable in the
  // text below.
  apl.SetUsuarioAutenticacaoFederada({3, "ana", "senhaFederada"});
  const QString padrao = apl.Segredos().SenhaBancoPadrao;
  // Until another password is set, the one in use is the installation default, so a single value
  // stands for both here.
  ASSERT_EQ(apl.SenhadoBanco(), padrao);
  EXPECT_EQ(MascaraSegredos("login ana/senhaDoLogin, federada senhaFederada, banco " + padrao),
            QString("login ana/*****, federada *****, banco *****"));
  apl.SetSenhadoBanco("deOutroArquivo");
  EXPECT_EQ(MascaraSegredos("banco " + padrao + " e deOutroArquivo"), QString("banco ***** e *****"))
      << "the installation default stays masked after senhabd.dat replaced it";
}

}  // namespace
