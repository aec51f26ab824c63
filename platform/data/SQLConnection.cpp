/*
 * Manages one named Qt database connection together with its settings and its single explicit
 * transaction. Open translates the settings into what the chosen driver expects, and the other
 * operations reach the connection by name through Database(). m_inTransaction records the explicit
 * transaction, so Commit, Rollback, Close and the destructor rely on it being kept in step with
 * the driver. Driver failures are turned into exceptions, and callbacks run around opening and
 * closing.
 */
#include "platform/data/SQLConnection.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "platform/data/FirebirdDriver.h"
#include "platform/data/SQLError.h"

Q_LOGGING_CATEGORY(lcSqlConnection, "quarn.data.connection", QtWarningMsg)

namespace {

// Both counters are shared by all instances: the first makes Qt connection names unique, the
// second gives every successful Open a number of its own. Numbers start at 1, so an OpenSerial of
// 0 means not opened yet.
std::atomic<long long> g_connectionSerial{0};
std::atomic<quint64> g_openSerial{0};

}  // namespace

// "srv/3051:/data/x.fdb" gives host srv, port 3051 and path /data/x.fdb. When the part after the
// slash is not a number, the port stays -1.
void TSQLConnection::ParseFirebirdDatabase(const QString& database, QString& host, int& port, QString& path) {
  host.clear();
  port = -1;
  path = database.trimmed();
  const int colon = path.indexOf(':');
  // Covers no colon (-1), a leading colon (0) and a drive letter (1), as in "C:\x.fdb"; the whole
  // text is then the path.
  if (colon <= 1) return;
  QString h = path.left(colon);
  if (h.contains('\\') || h.startsWith('/')) return;  // a path holding ":" further on
  path = path.mid(colon + 1);
  const int slash = h.indexOf('/');
  if (slash >= 0) {
    bool ok = false;
    const int p = h.mid(slash + 1).toInt(&ok);
    if (ok) port = p;
    h = h.left(slash);
  }
  host = h;
}

TSQLConnection::TSQLConnection(TComponent* owner) : TComponent(owner) {
  m_qtName = QString("TSQLConnection#%1").arg(++g_connectionSerial);
}

TSQLConnection::~TSQLConnection() {
  // An exception must not leave a destructor, so failures while closing are swallowed. The connect
  // and disconnect callbacks are not called here.
  try {
    if (Connected()) {
      if (m_inTransaction) Database().rollback();
      Database().close();
    }
  } catch (...) {
  }
  // Qt wants no QSqlDatabase copies left when a connection is removed; the ones used above were
  // temporaries and are already gone.
  if (QSqlDatabase::contains(m_qtName)) QSqlDatabase::removeDatabase(m_qtName);
}

QString TSQLConnection::QtDriverName() const {
  const QString d = m_driverName.trimmed().toUpper();
  if (d == "FIREBIRD" || d == "INTERBASE" || d == "FB") return QString::fromLatin1(kFirebirdDriverName);
  if (d == "ORACLE" || d == "DEVARTORACLE") return "QOCI";
  if (d == "MSSQL" || d == "DEVARTSQLSERVER" || d == "SQLSERVER") return "QODBC";
  if (d == "DB2") return "QDB2";
  // A Qt driver's own name is accepted too, provided Qt lists it in upper case, as with QSQLITE.
  if (d.startsWith('Q') && QSqlDatabase::drivers().contains(d)) return d;
  return QString();
}

bool TSQLConnection::Connected() const {
  if (!QSqlDatabase::contains(m_qtName)) return false;
  // The false matters: by default Qt would open the closed connection while it is merely being
  // asked about.
  return QSqlDatabase::database(m_qtName, false).isOpen();
}

QSqlDatabase TSQLConnection::Database() const { return QSqlDatabase::database(m_qtName, false); }

void TSQLConnection::CheckConnected() const {
  if (!Connected()) throw EDatabaseError("Connection is closed");
}

void TSQLConnection::Open() {
  if (Connected()) return;
  // Runs before the driver name and the parameters are read, so a handler can still change them.
  if (BeforeConnect) BeforeConnect(*this);
  const QString driver = QtDriverName();
  // Must come before the availability check and addDatabase, which find the driver by its
  // registered name.
  if (driver == QLatin1String(kFirebirdDriverName)) RegisterFirebirdDriver();
  if (driver.isEmpty()) throw EDatabaseError(QString("Unknown database driver '%1'").arg(m_driverName));
  if (!QSqlDatabase::isDriverAvailable(driver))
    throw EDatabaseError(
        QString("The database driver %1 for '%2' is not installed on this computer").arg(driver, m_driverName));
  // Opening again reuses the entry registered under this name, and the settings below are written
  // to it afresh.
  QSqlDatabase db = QSqlDatabase::contains(m_qtName) ? QSqlDatabase::database(m_qtName, false)
                                                     : QSqlDatabase::addDatabase(driver, m_qtName);
  if (!db.isValid()) throw EDatabaseError(QString("The database driver %1 could not be loaded").arg(driver));

  const QString database = m_params.Values("DataBase");
  db.setUserName(m_params.Values("User_Name"));
  db.setPassword(m_params.Values("Password"));
  if (driver == QLatin1String(kFirebirdDriverName)) {
    QString host, path;
    int port = -1;
    ParseFirebirdDatabase(database, host, port, path);
    // A host inside "DataBase" takes precedence over "HostName".
    if (host.isEmpty()) host = m_params.Values("HostName").trimmed();
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(path);
    QString options = QString("LOCK_TIMEOUT=%1").arg(LockTimeout());
    const QString role = m_params.Values("RoleName").trimmed();
    if (!role.isEmpty() && role.compare("RoleName", Qt::CaseInsensitive) != 0)
      options += ";ISC_DPB_SQL_ROLE_NAME=" + role;
    db.setConnectOptions(options);
  } else if (driver == "QODBC") {
    const QString host = m_params.Values("HostName");
    // A database text containing "=" is taken as a complete ODBC connection string and passed on
    // unchanged, as is one without a host.
    if (!host.isEmpty() && !database.contains('='))
      db.setDatabaseName(QString("DRIVER={SQL Server};SERVER=%1;DATABASE=%2").arg(host, database));
    else
      db.setDatabaseName(database);
  } else {
    db.setHostName(m_params.Values("HostName"));
    db.setDatabaseName(database);
  }
  if (!db.open()) {
    const QString text = ESQLError::TextOf(db.lastError());
    qCWarning(lcSqlConnection) << "connection failed:" << text;
    throw EDatabaseError(text.isEmpty() ? QString("Unable to connect to the database") : text);
  }
  m_inTransaction = false;
  // Set before AfterConnect, so that a handler preparing statements already sees the new number.
  m_openSerial = ++g_openSerial;
  if (AfterConnect) AfterConnect(*this);
}

void TSQLConnection::Close() {
  if (!Connected()) return;
  // The connection and its transaction are still usable here; a handler that commits clears the
  // flag, and the rollback below is then skipped.
  if (BeforeDisconnect) BeforeDisconnect(*this);
  QSqlDatabase db = Database();
  if (m_inTransaction) {
    db.rollback();
    m_inTransaction = false;
  }
  db.close();
  if (AfterDisconnect) AfterDisconnect(*this);
}

// A valid LockTimeout wins over WaitOnLocks: 10 with WaitOnLocks=False still waits 10 seconds.
// Empty, negative or non-numeric text falls through to WaitOnLocks and then to the default.
int TSQLConnection::LockTimeout() const {
  bool ok = false;
  const int seconds = m_params.Values("LockTimeout").trimmed().toInt(&ok);
  if (ok && seconds >= 0) return seconds;
  if (m_params.Values("WaitOnLocks").trimmed().compare("False", Qt::CaseInsensitive) == 0) return 0;
  return kDefaultLockTimeout;
}

void TSQLConnection::StartTransaction(bool readOnly) {
  CheckConnected();
  if (m_inTransaction) throw EDatabaseError("A transaction is already active");
  QSqlDatabase db = Database();
  // The native driver is called directly because Qt's transaction() has no argument to carry
  // readOnly.
  auto* fb = dynamic_cast<TFirebirdDriver*>(db.driver());
  const bool ok = fb ? fb->BeginTransaction(readOnly) : db.transaction();
  if (!ok) throw ESQLError::FromSqlError(fb ? fb->lastError() : db.lastError(), QStringLiteral("START TRANSACTION"));
  m_inTransaction = true;
}

void TSQLConnection::Commit() {
  CheckConnected();
  if (!m_inTransaction) throw EDatabaseError("No transaction is active");
  QSqlDatabase db = Database();
  if (!db.commit())
    throw ESQLError::FromSqlError(db.lastError(), QStringLiteral("COMMIT"));  // still open: the caller rolls back
  m_inTransaction = false;
}

void TSQLConnection::Rollback() {
  CheckConnected();
  if (!m_inTransaction) throw EDatabaseError("No transaction is active");
  QSqlDatabase db = Database();
  const bool ok = db.rollback();
  // Cleared even when the rollback failed, unlike in Commit, so a failed rollback does not block
  // the next StartTransaction.
  m_inTransaction = false;
  if (!ok) throw ESQLError::FromSqlError(db.lastError(), QStringLiteral("ROLLBACK"));
}

int TSQLConnection::ExecuteDirect(const QString& sql) {
  CheckConnected();
  // Traced before it runs, so a statement that fails also reaches the hook.
  Trace(sql);
  QSqlQuery q(Database());
  if (!q.exec(sql)) {
    const QSqlError e = q.lastError();
    throw ESQLError::FromSqlError(e, sql);
  }
  // Only data statements have a count (the driver complains for the others).
  return IsDataStatement(sql) ? q.numRowsAffected() : -1;
}

// Compares the first word, up to white space, ignoring case: "  update T set A = 1" matches
// UPDATE, while "CREATE TABLE T" gives false and makes ExecuteDirect return -1.
bool TSQLConnection::IsDataStatement(const QString& sql) {
  const qsizetype n = sql.size();
  qsizetype b = 0;
  while (b < n && sql.at(b).isSpace()) ++b;
  qsizetype e = b;
  while (e < n && !sql.at(e).isSpace()) ++e;
  const QStringView first = QStringView(sql).mid(b, e - b);
  for (const char* verb : {"INSERT", "UPDATE", "DELETE", "MERGE", "EXECUTE"})
    if (first.compare(QLatin1String(verb), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The constructor gives the clone its own Qt name, so its connection and transactions are separate
// from this one's. The connect and disconnect callbacks are not copied.
TSQLConnection* TSQLConnection::CloneConnection(TComponent* owner) const {
  auto* c = new TSQLConnection(owner);
  c->m_driverName = m_driverName;
  c->m_connectionName = m_connectionName;
  c->m_getDriverFunc = m_getDriverFunc;
  c->m_libraryName = m_libraryName;
  c->m_vendorLib = m_vendorLib;
  c->m_loginPrompt = m_loginPrompt;
  c->m_loadParamsOnConnect = m_loadParamsOnConnect;
  c->m_params = m_params;
  c->OnTrace = OnTrace;
  return c;
}
