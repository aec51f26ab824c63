#pragma once
// A real Firebird database per test. The schema of db/schema is built once into a template
// file (kept under the temporary folder, keyed by the scripts' contents, so later test runs
// reuse it); each test gets its own copy, removed when the TestDatabase object goes away. The
// template writes without forced writes (a test database is thrown away after its test).
//
//   auto db = TestDatabase::Create();          // embedded: a local .fdb opened without a server
//   auto srv = TestDatabase::CreateOnServer(); // nullptr when QUARN_FB_SERVER is not set
//   if (!srv) GTEST_SKIP() << TestDatabase::ServerNotConfigured();
//
// Path() is what a connection is given (a file path, or "host:path" on the server).
// OpenConnection() gives a separate connection for assertions ("seen from a second
// connection"); Scalar/Exec/Count run on one such connection of the fixture's own.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TestDatabase {
 public:
  // Throw std::runtime_error with the reason when the template or the copy cannot be made.
  static std::unique_ptr<TestDatabase> Create();
  static std::unique_ptr<TestDatabase> CreateOnServer();
  // "Firebird server not configured (QUARN_FB_SERVER)"
  static QString ServerNotConfigured();
  // The template file (built on first use).
  static QString TemplatePath();
  // The demo dealership (the schema and db/demo), built once for this test binary and its
  // processes; CopyOfDemo copies it to the file (default: a NewFilePath()) and returns the path.
  // For tests that read the demo or write to their own copy; the copy is the caller's to remove.
  static QString DemoTemplatePath();
  static QString CopyOfDemo(const QString& file = {});
  // A fresh, not yet existing file path in this process's temporary test folder.
  static QString NewFilePath(const QString& suffix = ".fdb");

  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  QString Path() const { return m_target; }
  QString FilePath() const { return m_file; }
  QString User() const { return QStringLiteral("SYSDBA"); }
  QString Password() const { return m_password; }
  bool OnServer() const { return m_onServer; }
  QString Server() const { return m_server; }

  // A new, open connection on the database; closed and removed with this object.
  // Raises std::runtime_error when it cannot be opened.
  QSqlDatabase OpenConnection();

  // On the fixture's own assertion connection (each call its own committed transaction).
  // Scalar: first column of the first row; an invalid QVariant when there is no row.
  // Raise std::runtime_error on a failing statement.
  QVariant Scalar(const QString& sql, const QVariantList& binds = {});
  int Count(const QString& table, const QString& where = {}, const QVariantList& binds = {});
  // The columns of a table's primary key in their order, joined by "," (empty without a key).
  QString PrimaryKey(const QString& table);
  void Exec(const QString& sql, const QVariantList& binds = {});
  // Exec without raising: false and the driver's text.
  bool TryExec(const QString& sql, QString* error, const QVariantList& binds = {});

 private:
  TestDatabase() = default;
  static std::unique_ptr<TestDatabase> Make(const QString& server);
  QSqlDatabase AssertConnection();

  QString m_file;
  QString m_target;
  QString m_server;
  QString m_password;
  bool m_onServer = false;
  QStringList m_connections;
  QString m_assertConnection;
};
