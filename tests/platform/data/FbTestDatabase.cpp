/*
 * Creates a throwaway database through the Firebird client API and hands out connections to it.
 * The constructor creates the file, detaches, and then opens the administrative connection that
 * Exec uses. The destructor closes that connection before it removes the file.
 */
#include "FbTestDatabase.h"

#include <ibase.h>

#include <QFile>
#include <stdexcept>

#include "platform/data/SQLConnection.h"

namespace {

QString StatusText(const ISC_STATUS* status) {
  QString text;
  char buf[512];
  // fb_interpret moves this pointer on by one message per call and returns 0 at the end, so the
  // loop gathers the whole chain of errors.
  const ISC_STATUS* p = status;
  while (fb_interpret(buf, sizeof buf, &p)) text += QString::fromLocal8Bit(buf) + " ";
  return text.trimmed();
}

}  // namespace

FbTestDatabase::FbTestDatabase() {
  if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
  m_path = m_dir.filePath("test.fdb");
  const QByteArray sql = QString("CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8")
                             .arg(m_path)
                             .toUtf8();
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  // CREATE DATABASE runs with both handles at zero; on success db comes back attached to the new
  // database and must be detached.
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr))
    throw std::runtime_error(("CREATE DATABASE failed: " + StatusText(status)).toStdString());
  isc_detach_database(status, &db);
  m_admin.reset(NewConnection());
}

FbTestDatabase::~FbTestDatabase() {
  m_admin.reset();
  QFile::remove(m_path);
}

// Without an owner the caller must delete the connection. Pass open = false to add parameters
// before it opens.
TSQLConnection* FbTestDatabase::NewConnection(TComponent* owner, bool open) const {
  auto* c = new TSQLConnection(owner);
  c->SetDriverName("Firebird");
  c->Params().Add("DataBase=" + m_path);
  c->Params().Add("User_Name=SYSDBA");
  c->Params().Add("Password=masterkey");
  if (open) c->Open();
  return c;
}

void FbTestDatabase::Exec(const QString& sql) { m_admin->ExecuteDirect(sql); }
