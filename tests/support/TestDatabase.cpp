#include "tests/support/TestDatabase.h"

#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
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
    // A folder of its own even when processes of other PID namespaces share this temporary folder
    // (the same process id can be running twice): mkdtemp never hands out an existing name.
    QByteArray modelo =
        QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("quarn-tests-%1-XXXXXX").arg(::getpid())));
    if (!::mkdtemp(modelo.data())) Fail(QStringLiteral("cannot create the test folder under %1").arg(QDir::tempPath()));
    m_path = QFile::decodeName(modelo);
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

// How the template is made; part of its name, so a template made another way is not reused.
constexpr char kTemplateKind[] = "async-writes";

// Hash of the scripts of the folders (names and contents), so that a changed script builds a new template.
void HashScripts(QCryptographicHash& h, const QString& dir) {
  const QStringList files = QDir(dir).entryList({"*.sql"}, QDir::Files, QDir::Name);
  for (const QString& f : files) {
    QFile file(QDir(dir).filePath(f));
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("cannot read schema file %1").arg(file.fileName()));
    h.addData(f.toUtf8());
    h.addData(QByteArray(1, '\0'));
    h.addData(file.readAll());
    h.addData(QByteArray(1, '\0'));
  }
}

QString ScriptsHash(const QStringList& dirs, const QByteArray& extra = {}) {
  QCryptographicHash h(QCryptographicHash::Sha1);
  h.addData(QByteArray(kTemplateKind));
  h.addData(QByteArray(1, '\0'));
  h.addData(extra);
  for (const QString& dir : dirs) {
    HashScripts(h, dir);
    h.addData(QByteArray(1, '\1'));
  }
  return QString::fromLatin1(h.result().toHex().left(16));
}

// A test database is thrown away after its test: the template (and so every copy) writes its pages
// without waiting for the disk (forced writes off), which takes most of the time out of each commit.

// A database built from the schema (and the extra script folders) once, kept in the temporary
// folder as <prefix><hash>.fdb and reused by later processes. Parallel test processes wait for the
// one building it (a lock file) and never see half a template (built under a name of its own, then
// renamed). Templates of the same prefix unused for two days go (other clones on the machine may
// still use theirs; a process holds its own link to the one it uses, see OnceTemplate).
QString BuildTemplate(const QString& prefix, const QStringList& extraDirs, const QByteArray& extraKey = {}) {
  const QString schemaDir = TDbCreate::DefaultSchemaDir();
  const QString cacheDir = QDir(QDir::tempPath()).filePath(QStringLiteral("quarn-template-%1").arg(::getuid()));
  QDir().mkpath(cacheDir);
  const QString finalPath =
      QDir(cacheDir).filePath(prefix + ScriptsHash(QStringList{schemaDir} + extraDirs, extraKey) + ".fdb");
  if (QFileInfo::exists(finalPath)) return finalPath;

  QLockFile lock(finalPath + ".lock");
  lock.setStaleLockTime(0);  // a lock is stale only when its process is gone
  if (!lock.lock()) Fail(QStringLiteral("cannot lock %1.lock").arg(finalPath));
  if (QFileInfo::exists(finalPath)) return finalPath;  // built while this process waited

  const QString tmpPath =
      QDir(cacheDir).filePath("building-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb");
  TDbCreateOptions options;
  options.Target = tmpPath;
  options.SchemaDir = schemaDir;
  options.ExtraDirs = extraDirs;
  options.Password = TDbCreate::DefaultPassword();
  options.ForcedWrites = false;  // copies thrown away after each test: no wait for the disk
  QString error;
  if (!TDbCreate::Create(options, &error)) {
    QFile::remove(tmpPath);
    Fail(QStringLiteral("cannot build the template database: %1").arg(error));
  }
  if (!QFile::rename(tmpPath, finalPath)) QFile::remove(tmpPath);  // another process won the race
  const QDateTime limit = QDateTime::currentDateTime().addDays(-2);
  const QFileInfoList old = QDir(cacheDir).entryInfoList({prefix + "*.fdb"}, QDir::Files);
  for (const QFileInfo& f : old)
    if (f.filePath() != finalPath && f.lastRead() < limit) QFile::remove(f.filePath());
  return finalPath;
}

// The template built once per process (call_once), as a link of this process's own in its
// folder (a copy where links cannot be made), so that removing the shared one harms no running
// process; or the reason it failed, raised.
template <typename Build>
QString OnceTemplate(std::once_flag& once, QString& path, QString& failure, Build build) {
  std::call_once(once, [&] {
    try {
      const QString shared = build();
      const QString own = QDir(ProcessFolder().Path()).filePath("template-" + QFileInfo(shared).fileName());
      QFile::remove(own);
      if (::link(QFile::encodeName(shared).constData(), QFile::encodeName(own).constData()) != 0 &&
          !QFile::copy(shared, own))
        Fail(QStringLiteral("cannot link or copy the template %1 to %2").arg(shared, own));
      path = own;
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
  });
  if (path.isEmpty()) Fail(failure);
  return path;
}

// This test binary, by name, size and time: a demo template serves one build of one binary (and
// every process of it), so the demo load itself runs at least once per binary and build.
QByteArray BinaryIdentity() {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  return (exe.fileName() + '|' + QString::number(exe.size()) + '|' +
          QString::number(exe.lastModified().toMSecsSinceEpoch()))
      .toUtf8();
}

std::atomic<int> g_counter{0};

}  // namespace

QString TestDatabase::ServerNotConfigured() {
  return QStringLiteral("Firebird server not configured (QUARN_FB_SERVER)");
}

QString TestDatabase::TemplatePath() {
  static std::once_flag once;
  static QString path, failure;
  return OnceTemplate(once, path, failure, [] { return BuildTemplate("schema-", {}); });
}

QString TestDatabase::DemoTemplatePath() {
  static std::once_flag once;
  static QString path, failure;
  return OnceTemplate(once, path, failure, [] {
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return BuildTemplate("demo-" + exe + "-", {TDbCreate::DefaultDemoDir()}, BinaryIdentity());
  });
}

QString TestDatabase::CopyOfDemo(const QString& file) {
  const QString tpl = DemoTemplatePath();
  const QString target = file.isEmpty() ? NewFilePath() : file;
  if (!QFile::copy(tpl, target)) Fail(QStringLiteral("cannot copy the demo database to %1").arg(target));
  ::chmod(QFile::encodeName(target).constData(), 0666);
  return target;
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

QString TestDatabase::PrimaryKey(const QString& table) {
  const QString sql = QStringLiteral(
      "select trim(G.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS K join RDB$INDEX_SEGMENTS G on G.RDB$INDEX_NAME = "
      "K.RDB$INDEX_NAME where K.RDB$RELATION_NAME = ? and K.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by "
      "G.RDB$FIELD_POSITION");
  QStringList columns;
  QSqlQuery q(AssertConnection());
  q.setForwardOnly(true);
  if (!Run(q, sql, {table})) Fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
  while (q.next()) columns << q.value(0).toString();
  return columns.join(u',');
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
