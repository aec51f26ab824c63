/*
 * Turns a Qt SQL error into an exception, taking the first non-empty text, and sorts failures by
 * the engine's codes.
 */
#include "platform/data/SQLError.h"

#include "platform/data/FirebirdDriver.h"

QString ESQLError::TextOf(const QSqlError& e) {
  QString t = e.databaseText().trimmed();
  if (t.isEmpty()) t = e.driverText().trimmed();
  if (t.isEmpty()) t = e.text().trimmed();
  return t;
}

ESQLError ESQLError::FromSqlError(const QSqlError& e, const QString& statement) {
  return ESQLError(TextOf(e), statement, e.nativeErrorCode(), FirebirdStatusCodes(e));
}

bool ESQLError::IsUpdateConflict() const {
  // An error carrying both codes counts as a lock time-out only.
  return HasCode(FirebirdCode::UpdateConflict) && !HasCode(FirebirdCode::LockTimeout);
}

bool ESQLError::IsLockTimeout() const { return HasCode(FirebirdCode::LockTimeout); }

bool ESQLError::IsKeyViolation() const {
  // The SQLCODE comparison also catches errors that arrive without status codes.
  return HasCode(FirebirdCode::UniqueKey) || HasCode(FirebirdCode::NoDuplicate) || m_nativeCode == "-803";
}
