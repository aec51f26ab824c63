/*
 * Builds a database in two stages: the Firebird client API creates, flags and drops the file, and
 * a Qt SQL connection runs the scripts. Create drives the whole job: it checks the folders,
 * creates the empty file, opens a uniquely named connection, runs each folder's scripts in order
 * and drops the file again if a step fails. Scripts pass through SplitStatements, because the
 * driver is given one statement at a time. Errors travel as a bool result plus an optional text
 * that the failing step fills in.
 */
#include "db/DbCreate.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "platform/data/FirebirdDriver.h"

// With the threshold at warning, the info and debug messages below stay silent until a logging
// rule enables them.
Q_LOGGING_CATEGORY(lcDbCreate, "quarn.db.create", QtWarningMsg)

namespace {

// Joins the messages of a status vector with " - ". Each fb_interpret call moves pv to the next
// message and returns 0 at the end, so a separate cursor is used and the caller's pointer stays
// put.
QString StatusText(const ISC_STATUS* status) {
  QStringList parts;
  const ISC_STATUS* pv = status;
  char buf[1024];
  while (fb_interpret(buf, sizeof buf, &pv) > 0) parts << QString::fromLocal8Bit(buf);
  return parts.join(" - ");
}

// Quotes a value for SQL text by doubling its apostrophes: O'Neil becomes 'O''Neil'.
QByteArray SqlLiteral(const QString& s) {
  QString q = s;
  q.replace("'", "''");
  return ("'" + q + "'").toUtf8();
}

// Callers may pass a null error when they do not want the text.
void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

// Builds the parameter block for an attach: a version byte, then entries of tag, length and value.
// The length takes a single byte, so a user name or password must not exceed 255 bytes in UTF-8.
QByteArray BuildDpb(const QString& user, const QString& password) {
  QByteArray dpb;
  dpb.append(char(isc_dpb_version1));
  auto add = [&dpb](char tag, const QByteArray& value) {
    dpb.append(tag);
    dpb.append(char(value.size()));
    dpb.append(value);
  };
  add(char(isc_dpb_user_name), user.toUtf8());
  add(char(isc_dpb_password), password.toUtf8());
  add(char(isc_dpb_lc_ctype), QByteArray("UTF8"));
  return dpb;
}

// First non-blank line of a statement, for messages.
QString FirstLine(const QString& stmt) {
  const QStringList lines = stmt.split('\n');
  for (const QString& l : lines)
    if (!l.trimmed().isEmpty()) return l.trimmed();
  return {};
}

}  // namespace

QString TDbCreate::DefaultPassword() {
  // A variable that is set but empty counts as unset.
  const QByteArray env = qgetenv("QUARN_FB_PASSWORD");
  return env.isEmpty() ? QStringLiteral("masterkey") : QString::fromUtf8(env);
}

// DefaultSchemaDir() and DefaultDemoDir(): in DbCreatePastas.cpp, generated at configure time.

bool TDbCreate::IsServerTarget(const QString& target) {
  // "host:/a.fdb" has its colon at 4 and is a server; "C:/a.fdb" has it at 1 and is local, as is a
  // name without a colon (-1). A slash before the colon, as in "/tmp/a:b.fdb", also means a local
  // path. A one-letter host is therefore read as a drive.
  const int colon = target.indexOf(':');
  if (colon <= 1) return false;  // no host, or a drive letter
  return !target.left(colon).contains('/') && !target.left(colon).contains('\\');
}

QString TDbCreate::FilePart(const QString& target) {
  return IsServerTarget(target) ? target.mid(target.indexOf(':') + 1) : target;
}

bool TDbCreate::CreateEmptyDatabase(const QString& target, const QString& user, const QString& password, int pageSize,
                                    QString* error) {
  if (target.trimmed().isEmpty()) {
    SetError(error, QStringLiteral("Nenhum banco de dados informado."));
    return false;
  }
  // Only a local path can be checked from this machine.
  if (!IsServerTarget(target) && QFileInfo::exists(target)) {
    SetError(error, QStringLiteral("O arquivo [%1] já existe; não será sobrescrito.").arg(target));
    return false;
  }
  // The statement is assembled as text, so the path, user and password must go through SqlLiteral
  // or an apostrophe would end the literal early.
  const QByteArray sql = "CREATE DATABASE " + SqlLiteral(target) + " USER " + SqlLiteral(user) + " PASSWORD " +
                         SqlLiteral(password) + " PAGE_SIZE " + QByteArray::number(pageSize) +
                         " DEFAULT CHARACTER SET UTF8";
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  // Both handles start at zero because no database exists yet; the call leaves the new attachment
  // in db. A length of 0 means the text ends at its null byte, and a nonzero result means failure.
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr)) {
    SetError(error, QStringLiteral("Não foi possível criar o banco [%1]: %2").arg(target, StatusText(status)));
    return false;
  }
  ISC_STATUS_ARRAY st2{};
  // Releases the creating attachment; the scripts run later on a connection of their own.
  isc_detach_database(st2, &db);
  qCInfo(lcDbCreate) << "database created" << target;
  return true;
}

// Firebird drops a database through an attachment to it, so this attaches first. A successful drop
// also ends the attachment; after a failed one it is still open and must be detached.
bool TDbCreate::DropDatabase(const QString& target, const QString& user, const QString& password, QString* error) {
  const QByteArray dpb = BuildDpb(user, password);
  const QByteArray name = target.toUtf8();
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData())) {
    SetError(error, QStringLiteral("Não foi possível abrir o banco [%1]: %2").arg(target, StatusText(status)));
    return false;
  }
  if (isc_drop_database(status, &db)) {
    SetError(error, QStringLiteral("Não foi possível remover o banco [%1]: %2").arg(target, StatusText(status)));
    ISC_STATUS_ARRAY st2{};
    isc_detach_database(st2, &db);
    return false;
  }
  return true;
}

// The engine applies the flag while attaching, so attaching and detaching is all the work there
// is.
bool TDbCreate::SetForcedWrites(const QString& target, const QString& user, const QString& password, bool on,
                                QString* error) {
  QByteArray dpb = BuildDpb(user, password);
  // One more entry in the block's layout: tag, length 1, then the value 1 or 0.
  dpb.append(char(isc_dpb_force_write));
  dpb.append(char(1));
  dpb.append(char(on ? 1 : 0));
  const QByteArray name = target.toUtf8();
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData())) {
    SetError(error, QStringLiteral("Não foi possível abrir o banco [%1]: %2").arg(target, StatusText(status)));
    return false;
  }
  isc_detach_database(status, &db);
  return true;
}

// Walks the script one character at a time, gathering text in cur and tracking whether it is
// inside a quote or a comment. After "SET TERM ^ ;" the terminator is "^", so the semicolons of a
// procedure body stay in its text until "SET TERM ; ^" restores ";".
QStringList TDbCreate::SplitStatements(const QString& script) {
  QStringList out;
  QString term = ";";
  QString cur;
  enum { Normal, Single, Double, Line, Block } state = Normal;
  static const QRegularExpression setTerm(R"(^SET\s+TERM\s+(\S+)\s*$)", QRegularExpression::CaseInsensitiveOption);
  // These are dropped and not sent to the driver. The match covers the whole statement, so COMMIT
  // with anything but WORK after it is kept, and the dot option lets a SET command span lines.
  static const QRegularExpression skip(
      R"(^(COMMIT(\s+WORK)?|SET\s+(NAMES|SQL\s+DIALECT|AUTODDL)\b.*)$)",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  auto finish = [&]() {
    const QString stmt = cur.trimmed();
    // Cleared before the early returns, so the next statement starts empty whichever way this one
    // ends.
    cur.clear();
    if (stmt.isEmpty()) return;
    const auto m = setTerm.match(stmt);
    if (m.hasMatch()) {
      term = m.captured(1);
      return;
    }
    if (skip.match(stmt).hasMatch()) return;
    out << stmt;
  };
  const int n = script.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = script[i];
    // Past the end the lookahead is a null character, which matches none of the pairs tested
    // below.
    const QChar next = i + 1 < n ? script[i + 1] : QChar();
    switch (state) {
      case Normal:
        if (c == '-' && next == '-') {
          state = Line;
          ++i;
          continue;
        }
        if (c == '/' && next == '*') {
          state = Block;
          ++i;
          continue;
        }
        // The terminator may be longer than one character; the index moves by its length less one
        // because the loop adds the last step.
        if (script.mid(i, term.size()) == term) {
          finish();
          i += term.size() - 1;
          continue;
        }
        if (c == '\'') state = Single;
        if (c == '"') state = Double;
        cur += c;
        break;
      case Single:
        cur += c;
        if (c == '\'') state = Normal;  // a doubled quote re-enters at once
        break;
      case Double:
        cur += c;
        if (c == '"') state = Normal;
        break;
      case Line:
        if (c == '\n') {
          state = Normal;
          // The line break is kept so that the words before and after the comment do not run
          // together.
          cur += c;
        }
        break;
      case Block:
        if (c == '*' && next == '/') {
          state = Normal;
          ++i;
          cur += ' ';
        }
        break;
    }
  }
  // The last statement may lack a terminator.
  finish();
  return out;
}

// Returns the connection object even when opening fails, so the caller must test isOpen. The name
// stays registered until removeDatabase is called.
QSqlDatabase TDbCreate::OpenConnection(const QString& connectionName, const QString& target, const QString& user,
                                       const QString& password, QString* error) {
  // The driver has to be registered before addDatabase looks it up by name.
  RegisterFirebirdDriver();
  QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(kFirebirdDriverName), connectionName);
  if (!db.isValid()) {
    SetError(error, QStringLiteral("O driver Firebird não pôde ser carregado."));
    return db;
  }
  db.setDatabaseName(target);
  db.setUserName(user);
  db.setPassword(password);
  if (!db.open())
    SetError(error, QStringLiteral("Não foi possível conectar ao banco [%1]: %2").arg(target, db.lastError().text()));
  return db;
}

bool TDbCreate::RunScript(QSqlDatabase& db, const QString& script, const QString& fileName, QString* error) {
  // An empty script, or one with nothing but comments, gives an empty list and counts as success.
  const QStringList statements = SplitStatements(script);
  for (const QString& stmt : statements) {
    QSqlQuery q(db);
    if (!q.exec(stmt)) {
      SetError(error,
               QStringLiteral("%1: falha no comando [%2]: %3").arg(fileName, FirstLine(stmt), q.lastError().text()));
      return false;
    }
  }
  return true;
}

QStringList TDbCreate::ScriptFiles(const QString& dir) {
  // Names are compared as text, so "10.sql" comes before "2.sql" unless the numbers are padded
  // with zeros.
  return QDir(dir).entryList({"*.sql"}, QDir::Files, QDir::Name);
}

bool TDbCreate::RunScriptDir(QSqlDatabase& db, const QString& dir, QString* error,
                             const std::function<void(int, int, const QString&)>& Progress, int First, int Total) {
  QDir d(dir);
  if (!d.exists()) {
    SetError(error, QStringLiteral("A pasta de scripts [%1] não existe.").arg(dir));
    return false;
  }
  const QStringList files = ScriptFiles(dir);
  // Without a total, the last script of this folder is taken as the end: First 3 with 2 files
  // gives 4.
  if (Total <= 0) Total = First - 1 + files.size();
  int posicao = First;
  for (const QString& f : files) {
    if (Progress) Progress(posicao++, Total, f);
    QFile file(d.filePath(f));
    if (!file.open(QIODevice::ReadOnly)) {
      SetError(error, QStringLiteral("Não foi possível ler [%1].").arg(file.fileName()));
      return false;
    }
    if (!RunScript(db, QString::fromUtf8(file.readAll()), f, error)) return false;
    qCDebug(lcDbCreate) << "script run" << f;
  }
  return true;
}

bool TDbCreate::UpdateIndexStatistics(QSqlDatabase& db, QString* error) {
  // The names are gathered first and the reading query goes out of scope before any statistics
  // statement runs.
  QStringList names;
  {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The trim removes the blanks that pad the system column, since the name is quoted below. A
    // null system flag counts as a user index.
    if (!q.exec("select trim(RDB$INDEX_NAME) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0")) {
      SetError(error, QStringLiteral("Não foi possível ler os índices: %1").arg(q.lastError().text()));
      return false;
    }
    while (q.next()) names << q.value(0).toString();
  }
  for (const QString& name : names) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    QSqlQuery q(db);
    if (!q.exec("SET STATISTICS INDEX \"" + quoted + "\"")) {
      SetError(
          error,
          QStringLiteral("Falha ao recalcular as estatísticas do índice [%1]: %2").arg(name, q.lastError().text()));
      return false;
    }
  }
  qCDebug(lcDbCreate) << "index statistics recomputed:" << names.size();
  return true;
}

bool TDbCreate::Create(const TDbCreateOptions& options, QString* error) {
  const QString password = options.Password.isEmpty() ? DefaultPassword() : options.Password;
  const QString schemaDir = options.SchemaDir.isEmpty() ? DefaultSchemaDir() : options.SchemaDir;
  QStringList dirs{schemaDir};
  dirs << options.ExtraDirs;
  // Every folder is checked before the database is created, so a wrong path leaves no file behind.
  for (const QString& dir : dirs) {
    if (!QDir(dir).exists()) {
      SetError(error, QStringLiteral("A pasta de scripts [%1] não existe.").arg(dir));
      return false;
    }
  }
  if (!CreateEmptyDatabase(options.Target, options.User, password, options.PageSize, error)) return false;
  if (!options.ForcedWrites && !SetForcedWrites(options.Target, options.User, password, false, error)) {
    // The cleanup's own error goes to a separate text so that the first failure is the one
    // reported. If the drop fails, a local file is deleted directly; a server's file cannot be
    // reached that way.
    QString ignored;
    if (!DropDatabase(options.Target, options.User, password, &ignored) && !IsServerTarget(options.Target))
      QFile::remove(options.Target);
    return false;
  }

  bool ok = true;
  // A fresh name per run keeps two creations in one process from sharing a connection.
  const QString connName = "dbcreate-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  {
    QSqlDatabase db = OpenConnection(connName, options.Target, options.User, password, error);
    ok = db.isOpen();
    int total = 0;
    // Counted over all folders up front. With 12 schema scripts and 3 demo scripts the total is
    // 15, and the demo folder starts at position 13.
    for (const QString& dir : dirs) total += ScriptFiles(dir).size();
    int primeiro = 1;
    for (int i = 0; ok && i < dirs.size(); ++i) {
      ok = RunScriptDir(db, dirs[i], error, options.Progress, primeiro, total);
      primeiro += ScriptFiles(dirs[i]).size();
    }
    // Data loaded after the schema (the demo dealership): the indexes were built on empty tables.
    if (ok && !options.ExtraDirs.isEmpty()) {
      if (options.Progress) options.Progress(0, total, QString());
      ok = UpdateIndexStatistics(db, error);
    }
    // Closed here, and the object destroyed at the end of the block, because removeDatabase
    // expects no copy in use and the drop below needs the database free.
    db.close();
  }
  QSqlDatabase::removeDatabase(connName);
  if (!ok) {
    // Nothing half-built is left behind.
    QString ignored;
    if (!DropDatabase(options.Target, options.User, password, &ignored) && !IsServerTarget(options.Target))
      QFile::remove(options.Target);
  }
  return ok;
}
