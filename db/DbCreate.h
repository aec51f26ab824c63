#pragma once
// Creates a fresh Firebird database from the DDL scripts of db/schema: the database
// itself through the Firebird client (CREATE DATABASE ... DEFAULT CHARACTER SET UTF8),
// then every statement of the scripts, in file-name order, through QSqlDatabase (the
// platform's Firebird driver).
//
// A target is either a local file path (opened embedded, without a server) or
// "host:path" (created by the Firebird server on that host).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

struct TDbCreateOptions {
  QString Target;  // "/path/file.fdb" or "host:/path/file.fdb"
  QString User = "SYSDBA";
  QString Password;       // empty: TDbCreate::DefaultPassword()
  QString SchemaDir;      // empty: the schema folder of the source tree
  QStringList ExtraDirs;  // further script folders run after the schema (the demo data)
  int PageSize = 8192;
  // Off only for throw-away databases (the tests' template): every commit then skips the wait for
  // the disk. Databases that hold a dealership's data keep the engine's default (on).
  bool ForcedWrites = true;
  // Told before each script runs: its position (from 1), the number of scripts of every folder,
  // and its file name; then once more with position 0 while the index statistics are recomputed.
  std::function<void(int, int, const QString&)> Progress;
};

class TDbCreate {
 public:
  // QUARN_FB_PASSWORD from the environment, else "masterkey".
  static QString DefaultPassword();
  static QString DefaultSchemaDir();
  static QString DefaultDemoDir();

  // True when the target names a server ("host:path"); a drive letter ("C:") is a local path.
  static bool IsServerTarget(const QString& target);
  // The file part of a target ("host:/a/b.fdb" -> "/a/b.fdb").
  static QString FilePart(const QString& target);

  // Creates the empty database. Refuses a local file that already exists.
  static bool CreateEmptyDatabase(const QString& target, const QString& user, const QString& password, int pageSize,
                                  QString* error);
  // Turns the database's forced writes on or off (a flag of the database file, kept by copies).
  static bool SetForcedWrites(const QString& target, const QString& user, const QString& password, bool on,
                              QString* error);
  // Runs every *.sql file of dir (name order) on an open connection; stops at the first failure,
  // naming the file, the statement's first line and the driver's text.
  // Progress, when given, is told each script as in TDbCreateOptions (First: the position of
  // this folder's first script; Total: the number of scripts of the whole job).
  static bool RunScriptDir(QSqlDatabase& db, const QString& dir, QString* error,
                           const std::function<void(int, int, const QString&)>& Progress = {}, int First = 1,
                           int Total = 0);
  // The *.sql files of a folder, in the order RunScriptDir runs them.
  static QStringList ScriptFiles(const QString& dir);
  static bool RunScript(QSqlDatabase& db, const QString& script, const QString& fileName, QString* error);

  // Splits a script into statements: ";" (or the terminator set by SET TERM) outside
  // quotes and comments ends a statement; SET TERM and COMMIT lines are consumed here.
  static QStringList SplitStatements(const QString& script);

  // Opens a connection of the platform's Firebird driver under connectionName (UTF8).
  static QSqlDatabase OpenConnection(const QString& connectionName, const QString& target, const QString& user,
                                     const QString& password, QString* error);

  // Recomputes the selectivity of every index of the user tables (SET STATISTICS INDEX), so the
  // optimizer sees the rows loaded after the indexes were built on empty tables. Stops at the
  // first failure, naming the index.
  static bool UpdateIndexStatistics(QSqlDatabase& db, QString* error);

  // Drops a database (attaches and removes it; on a server the file is removed by the server).
  static bool DropDatabase(const QString& target, const QString& user, const QString& password, QString* error);

  // The whole job: the empty database, then the schema and the extra folders (after which the
  // index statistics are recomputed).
  // On a failure after creation the half-built file is removed (local targets).
  static bool Create(const TDbCreateOptions& options, QString* error);
};
