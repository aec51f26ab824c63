#include "tests/support/TestDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "db/DbCreate.h"

namespace {

[[noreturn]] void Fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

// This process's folder for the per-test copies; removed when the process ends.
class TProcessFolder {
 public:
  TProcessFolder() {
    m_path = QDir(QDir::tempPath()).filePath(QStringLiteral("quarn-tests-%1").arg(::getpid()));
    // A killed test process leaves its folder behind; a later process with the same id starts clean.
    QDir(m_path).removeRecursively();
    QDir().mkpath(m_path);
    // The Firebird server (user firebird) must be able to reach the copies.
    ::chmod(QFile::encodeName(m_path).constData(), 0777);
  }
  ~TProcessFolder() { QDir(m_path).removeRecursively(); }
  const QString& Path() const { return m_path; }

 private:
  QString m_path;
};

TProcessFolder& ProcessFolder() {
  static TProcessFolder folder;
  return folder;
}

// Hash of the schema scripts (names and contents), so that a changed schema builds a new template.
QString SchemaHash(const QString& dir) {
  QCryptographicHash h(QCryptographicHash::Sha1);
  const QStringList files = QDir(dir).entryList({"*.sql"}, QDir::Files, QDir::Name);
  for (const QString& f : files) {
    QFile file(QDir(dir).filePath(f));
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("cannot read schema file %1").arg(file.fileName()));
    h.addData(f.toUtf8());
    h.addData(QByteArray(1, '\0'));
    h.addData(file.readAll());
    h.addData(QByteArray(1, '\0'));
  }
  return QString::fromLatin1(h.result().toHex().left(16));
}

QString BuildTemplate() {
  const QString schemaDir = TDbCreate::DefaultSchemaDir();
  const QString cacheDir = QDir(QDir::tempPath()).filePath(QStringLiteral("quarn-template-%1").arg(::getuid()));
  QDir().mkpath(cacheDir);
  const QString finalPath = QDir(cacheDir).filePath("schema-" + SchemaHash(schemaDir) + ".fdb");
  if (QFileInfo::exists(finalPath)) return finalPath;

  // Built under a name of its own, then renamed: parallel test processes never see half a template.
  const QString tmpPath =
      QDir(cacheDir).filePath("building-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb");
  TDbCreateOptions options;
  options.Target = tmpPath;
  options.SchemaDir = schemaDir;
  options.Password = TDbCreate::DefaultPassword();
  QString error;
  if (!TDbCreate::Create(options, &error)) {
    QFile::remove(tmpPath);
    Fail(QStringLiteral("cannot build the template database: %1").arg(error));
  }
  if (!QFile::rename(tmpPath, finalPath)) QFile::remove(tmpPath);  // another process won the race
  // Templates of other schemas may belong to another checkout whose tests run right now: only
  // those unused for a week go.
  const QDateTime semanaPassada = QDateTime::currentDateTime().addDays(-7);
  const QFileInfoList old = QDir(cacheDir).entryInfoList({"schema-*.fdb"}, QDir::Files);
  for (const QFileInfo& f : old)
    if (f.absoluteFilePath() != finalPath && f.lastRead() < semanaPassada) QFile::remove(f.absoluteFilePath());
  return finalPath;
}

std::atomic<int> g_counter{0};

}  // namespace

QString TestDatabase::ServerNotConfigured() {
  return QStringLiteral("Firebird server not configured (QUARN_FB_SERVER)");
}

QString TestDatabase::TemplatePath() {
  static std::once_flag once;
  static QString path;
  static QString failure;
  std::call_once(once, [] {
    try {
      path = BuildTemplate();
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
  });
  if (path.isEmpty()) Fail(failure);
  return path;
}

QString TestDatabase::NewFilePath(const QString& suffix) {
  return QDir(ProcessFolder().Path()).filePath(QStringLiteral("db-%1%2").arg(++g_counter).arg(suffix));
}

std::unique_ptr<TestDatabase> TestDatabase::Create() { return Make({}); }

std::unique_ptr<TestDatabase> TestDatabase::CreateOnServer() {
  const QString server = QString::fromLocal8Bit(qgetenv("QUARN_FB_SERVER")).trimmed();
  if (server.isEmpty()) return nullptr;
  return Make(server);
}

std::unique_ptr<TestDatabase> TestDatabase::Make(const QString& server) {
  const QString tpl = TemplatePath();
  std::unique_ptr<TestDatabase> db(new TestDatabase);
  db->m_file = NewFilePath();
  if (!QFile::copy(tpl, db->m_file)) Fail(QStringLiteral("cannot copy the template to %1").arg(db->m_file));
  ::chmod(QFile::encodeName(db->m_file).constData(), 0666);
  db->m_server = server;
  db->m_onServer = !server.isEmpty();
  db->m_target = db->m_onServer ? server + ":" + db->m_file : db->m_file;
  db->m_password = TDbCreate::DefaultPassword();
  return db;
}

TestDatabase::~TestDatabase() {
  for (const QString& name : std::as_const(m_connections)) {
    {
      QSqlDatabase c = QSqlDatabase::database(name, false);
      if (c.isOpen()) c.close();
    }
    QSqlDatabase::removeDatabase(name);
  }
  QFile::remove(m_file);
}

QSqlDatabase TestDatabase::OpenConnection() {
  const QString name = "testdb-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QString error;
  QSqlDatabase c = TDbCreate::OpenConnection(name, m_target, User(), m_password, &error);
  m_connections << name;
  if (!c.isOpen()) Fail(error);
  return c;
}

QSqlDatabase TestDatabase::AssertConnection() {
  if (m_assertConnection.isEmpty()) {
    QSqlDatabase c = OpenConnection();
    m_assertConnection = c.connectionName();
  }
  return QSqlDatabase::database(m_assertConnection, false);
}

namespace {
bool Run(QSqlQuery& q, const QString& sql, const QVariantList& binds) {
  if (binds.isEmpty()) return q.exec(sql);
  if (!q.prepare(sql)) return false;
  for (const QVariant& v : binds) q.addBindValue(v);
  return q.exec();
}
}  // namespace

QVariant TestDatabase::Scalar(const QString& sql, const QVariantList& binds) {
  QSqlDatabase c = AssertConnection();
  QVariant result;
  {
    QSqlQuery q(c);
    q.setForwardOnly(true);
    if (!Run(q, sql, binds)) Fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
    if (q.next()) result = q.value(0);
  }
  return result;
}

int TestDatabase::Count(const QString& table, const QString& where, const QVariantList& binds) {
  QString sql = "select count(*) from " + table;
  if (!where.isEmpty()) sql += " where " + where;
  return Scalar(sql, binds).toInt();
}

void TestDatabase::Exec(const QString& sql, const QVariantList& binds) {
  QString error;
  if (!TryExec(sql, &error, binds)) Fail(QStringLiteral("%1: %2").arg(sql, error));
}

bool TestDatabase::TryExec(const QString& sql, QString* error, const QVariantList& binds) {
  QSqlDatabase c = AssertConnection();
  QSqlQuery q(c);
  if (Run(q, sql, binds)) return true;
  if (error) *error = q.lastError().text();
  return false;
}
