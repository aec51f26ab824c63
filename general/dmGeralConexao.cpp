// The connection check of the general client module: driver choice by database kind, the two
// attempts, the message callbacks and the process settings.
#include <QLoggingCategory>
#include <QSqlDatabase>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "util/MensagemDlg.h"
#include "util/MessageCallback.h"
#include "util/UVariaveis.h"

Q_LOGGING_CATEGORY(lcGeralConexao, "quarn.general.connection")

namespace {

// Driver libraries by database kind: first and second attempt. Other kinds keep the
// application object's driver.
QString DriverDaTentativa(const QString& banco, int tentativa, const QString& atual) {
  if (banco == QLatin1String("ORACLE"))
    return tentativa == 1 ? QStringLiteral("dbexpoda40.dll") : QStringLiteral("dbxora30.dll");
  if (banco == QLatin1String("INTERBASE"))
    return tentativa == 1 ? QStringLiteral("dbexpida40.dll") : QStringLiteral("dbxint30.dll");
  if (banco == QLatin1String("SQLSERVER"))
    return tentativa == 1 ? QStringLiteral("dbexpsda40.dll") : QStringLiteral("dbxmss30.dll");
  return atual;
}

// Firebird: without a host in the configuration the first driver opens the database file
// through the embedded engine (no server) and the second through this computer's Firebird
// server. When the configuration names a host, both go through that server: the embedded
// engine would hold the file for itself and lock the server's other users out.
void AjustaAcessoFirebird(TSQLConnection& con, const QString& driver) {
  const QString alvo = con.Params().Values(QStringLiteral("DataBase"));
  QString host, caminho;
  int porta = -1;
  TSQLConnection::ParseFirebirdDatabase(alvo, host, porta, caminho);
  if (host.isEmpty()) host = con.Params().Values(QStringLiteral("HostName")).trimmed();
  if (driver == QLatin1String("dbexpida40.dll") && host.isEmpty()) {
    con.Params().SetValues(QStringLiteral("DataBase"), caminho);
    con.Params().SetValues(QStringLiteral("HostName"), QString());
  } else if (driver == QLatin1String("dbexpida40.dll") || driver == QLatin1String("dbxint30.dll")) {
    if (host.isEmpty()) host = QStringLiteral("127.0.0.1");
    const QString servidor = porta > 0 ? host + QLatin1Char('/') + QString::number(porta) : host;
    con.Params().SetValues(QStringLiteral("DataBase"), servidor + QLatin1Char(':') + caminho);
  }
}

// Which engine the session opened on, for the log.
void RegistraMotor(const TAplicacao& apl, TSQLConnection& con) {
  if (apl.BancoDados().trimmed() != QLatin1String("INTERBASE")) {
    qCInfo(lcGeralConexao).noquote() << "connection opened:" << apl.BancoDados() << "with" << apl.DriverBanco();
    return;
  }
  const QSqlDatabase db = con.Database();
  if (db.hostName().isEmpty())
    qCInfo(lcGeralConexao).noquote() << "connection opened on the embedded Firebird engine, file" << db.databaseName();
  else
    qCInfo(lcGeralConexao).noquote() << "connection opened on the Firebird server" << db.hostName()
                                     << (db.port() > 0 ? QStringLiteral("port %1").arg(db.port()) : QString())
                                     << "database" << db.databaseName();
}

// One attempt's driver, settings and opening of the shared connection.
void AbreTentativa(TAplicacao& apl, TSQLConnection& con, int tentativa) {
  apl.SetDriverBanco(DriverDaTentativa(apl.BancoDados().trimmed(), tentativa, apl.DriverBanco()));
  dmConexao->AtribuiConexao();
  if (apl.BancoDados().trimmed() == QLatin1String("INTERBASE")) AjustaAcessoFirebird(con, apl.DriverBanco());
  con.Open();
  RegistraMotor(apl, con);
}

}  // namespace

void TdmGeral::AbreConexaoBanco() {
  if (!Aplicacao || !dmConexao) throw EDatabaseError(QStringLiteral("A conexão não foi criada."));
  TSQLConnection& con = *dmConexao->SQLConnection;
  if (con.Connected()) return;
  try {
    AbreTentativa(*Aplicacao, con, 1);
    return;
  } catch (const std::exception& e) {
    qCWarning(lcGeralConexao).noquote() << "first connection attempt failed:" << QString::fromUtf8(e.what());
  }
  if (con.Connected()) con.Close();
  AbreTentativa(*Aplicacao, con, 2);
}

bool TdmGeral::ConexaoOK() {
  if (!Aplicacao || !dmConexao) {
    if (!bPbNaoMostraTela)
      ExibeMensagemDlg(QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados."), mtError, mbOKOnly);
    return false;
  }
  TAplicacao& apl = *Aplicacao;
  TSQLConnection& con = *dmConexao->SQLConnection;

  // One attempt: driver, connection settings, open, version rows, callbacks.
  auto conecta = [&](int tentativa) {
    // A connection already open (the start-up opens it by this same choice) keeps its driver.
    if (!con.Connected()) AbreTentativa(apl, con, tentativa);
    cdsDBVersao->Close();
    cdsDBVersao->Open();
    TMessageCallback::CreateCallback();
    udmGeral::TMessageCallback::CreateCallback();
  };

  try {
    conecta(1);
    if (apl.BancoDados() == QLatin1String("SQLSERVER")) {
      dmConexao->ExecutaDML(QStringLiteral("SET LANGUAGE 'Brazilian'"), false);
      const QString versao =
          dmConexao->ExecutaSQLString(QStringLiteral("select SERVERPROPERTY('productversion') VERSAO"));
      const int ponto = versao.indexOf(QLatin1Char('.'));
      if (ponto >= 0) {
        bool ok = false;
        const int maior = versao.left(ponto).trimmed().toInt(&ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(versao.left(ponto)));
        apl.SetVersaoSQLServer(maior);
      }
    }
    if (apl.BancoDados() == QLatin1String("ORACLE")) {
      const double versao =
          dmConexao->ExecutaSQLFloat(QStringLiteral("select substr(VERSION,1,2) VERSAO from v$instance"));
      if (versao > 0.005) apl.SetVersaoOracle(versao);
    }
    UVariaveis::Tecnologia.clear();
    UVariaveis::BancoDados = apl.BancoDados();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcGeralConexao).noquote() << "first connection attempt failed:" << QString::fromUtf8(e.what());
  }

  try {
    if (con.Connected()) con.Close();
    conecta(2);
    UVariaveis::BancoDados = apl.BancoDados();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcGeralConexao).noquote() << "second connection attempt failed:" << QString::fromUtf8(e.what());
  }
  if (!bPbNaoMostraTela)
    ExibeMensagemDlg(QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados."), mtError, mbOKOnly);
  return false;
}
