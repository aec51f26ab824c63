#pragma once
// The database connection: driver chosen from the database kind, "Key=Value" settings,
// one read-committed transaction at a time, and the trace hook behind the SQL monitor.
//
// Driver names: "Firebird"/"INTERBASE"/"Interbase" -> our native Firebird driver (QFIREBIRD,
// FirebirdDriver.h); "ORACLE"/"DevartOracle" -> QOCI; "MSSQL"/"DevartSQLServer" -> QODBC;
// "DB2" -> QDB2. A driver that is not installed makes Open raise EDatabaseError naming it.
// Firebird "DataBase": "host:path", "host/port:path", or a plain path, which is opened through the
// embedded engine (no server). The character set is UTF8. "LockTimeout" (seconds, default 30) is
// how long a statement waits for a row another transaction holds; "WaitOnLocks=False" without a
// LockTimeout does not wait at all. "RoleName" other than the placeholder "RoleName" is the role.

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "platform/data/SQLConnectionParams.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TSQLConnection : public TComponent {
 public:
  explicit TSQLConnection(TComponent* owner = nullptr);
  ~TSQLConnection() override;

  // ---- Settings ----
  const QString& DriverName() const { return m_driverName; }
  void SetDriverName(const QString& n) { m_driverName = n; }
  const QString& ConnectionName() const { return m_connectionName; }
  void SetConnectionName(const QString& n) { m_connectionName = n; }
  const QString& GetDriverFunc() const { return m_getDriverFunc; }
  void SetGetDriverFunc(const QString& f) { m_getDriverFunc = f; }
  const QString& LibraryName() const { return m_libraryName; }
  void SetLibraryName(const QString& n) { m_libraryName = n; }
  const QString& VendorLib() const { return m_vendorLib; }
  void SetVendorLib(const QString& n) { m_vendorLib = n; }
  bool LoginPrompt() const { return m_loginPrompt; }
  void SetLoginPrompt(bool v) { m_loginPrompt = v; }
  bool LoadParamsOnConnect() const { return m_loadParamsOnConnect; }
  void SetLoadParamsOnConnect(bool v) { m_loadParamsOnConnect = v; }
  TSQLConnectionParams& Params() { return m_params; }
  const TSQLConnectionParams& Params() const { return m_params; }
  // Qt driver name for DriverName ("QFIREBIRD", "QOCI", ...); empty when the kind is unknown.
  QString QtDriverName() const;
  bool IsFirebird() const { return QtDriverName() == QLatin1String("QFIREBIRD"); }
  static constexpr int kDefaultLockTimeout = 30;
  // Seconds a Firebird statement waits on a locked row (0: no wait), from the settings.
  int LockTimeout() const;
  // Reads a Firebird "DataBase": "host:path", "host/port:path" or a local path (empty host: the
  // embedded engine). A single letter before ":" is a Windows drive, not a host. port -1: default.
  static void ParseFirebirdDatabase(const QString& database, QString& host, int& port, QString& path);

  // ---- Connection ----
  void Open();   // raises EDatabaseError with the driver's text on failure
  void Close();  // rolls back an open transaction
  bool Connected() const;
  void SetConnected(bool v) {
    if (v)
      Open();
    else
      Close();
  }
  std::function<void(TSQLConnection&)> AfterConnect, BeforeConnect, BeforeDisconnect, AfterDisconnect;

  // ---- Transactions (one at a time) ----
  // StartTransaction raises EDatabaseError when one is already open or the connection is closed.
  // Outside a transaction every statement runs in a short one of its own, committed at once, so
  // each sees what others committed before it. Firebird transactions are read committed (record
  // versions): a read sees what other transactions committed before it, also inside a
  // transaction; an update of a row another transaction holds waits up to LockTimeout and then
  // fails (ESQLError::IsLockTimeout), and one whose row another transaction changed and committed
  // while it waited fails with the engine's update conflict (ESQLError::IsUpdateConflict).
  // readOnly: a transaction that only reads (a write in it fails).
  void StartTransaction(bool readOnly = false);
  void Commit();
  void Rollback();
  bool InTransaction() const { return m_inTransaction; }

  // Executes a statement unprepared; returns the rows affected (-1 when not known).
  int ExecuteDirect(const QString& sql);
  // Whether sql is a data statement (INSERT, UPDATE, DELETE, MERGE, EXECUTE), the only kind
  // whose count of rows the drivers give.
  static bool IsDataStatement(const QString& sql);

  // Changes at every Open: a statement prepared under another value belongs to a closed
  // attachment and must be prepared again.
  quint64 OpenSerial() const { return m_openSerial; }

  // A new, unconnected connection with the same settings (and trace hook).
  TSQLConnection* CloneConnection(TComponent* owner = nullptr) const;

  // Called with the text of every statement this connection executes.
  std::function<void(const QString&)> OnTrace;
  void Trace(const QString& text) const {
    if (OnTrace) OnTrace(text);
  }

  // The Qt connection (unique per instance) for the datasets that use this connection.
  QSqlDatabase Database() const;
  const QString& QtConnectionName() const { return m_qtName; }

 private:
  void CheckConnected() const;

  QString m_driverName;
  QString m_connectionName;
  QString m_getDriverFunc;
  QString m_libraryName;
  QString m_vendorLib;
  bool m_loginPrompt = false;
  bool m_loadParamsOnConnect = false;
  TSQLConnectionParams m_params;
  QString m_qtName;
  bool m_inTransaction = false;
  quint64 m_openSerial = 0;
};
