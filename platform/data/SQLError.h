#pragma once
// A statement the database refused: the message is the driver's text; the statement, the
// driver's own code (SQLCODE for Firebird) and the engine's status codes stay with the error.

#include <QList>
#include <QSqlError>

#include "platform/rtl/SysUtils.h"

class ESQLError : public EDatabaseError {
 public:
  ESQLError(const QString& driverText, const QString& statement, const QString& nativeCode = QString(),
            const QList<long>& statusCodes = {})
      : EDatabaseError(driverText),
        m_driverText(driverText),
        m_statement(statement),
        m_nativeCode(nativeCode),
        m_codes(statusCodes) {}
  // The error of a Qt SQL call: its text (the database's, else the driver's), native code and, for
  // Firebird, the engine's status codes.
  static ESQLError FromSqlError(const QSqlError& e, const QString& statement);
  // The text of a Qt SQL error as the data layer reports it.
  static QString TextOf(const QSqlError& e);

  const QString& DriverText() const { return m_driverText; }
  const QString& Statement() const { return m_statement; }
  const QString& NativeErrorCode() const { return m_nativeCode; }
  const QList<long>& StatusCodes() const { return m_codes; }
  bool HasCode(long code) const { return m_codes.contains(code); }
  // Another transaction changed the row first (the engine's "update conflicts with concurrent update").
  bool IsUpdateConflict() const;
  // The row stayed locked by another transaction for longer than the lock time-out.
  bool IsLockTimeout() const;
  // A primary or unique key refused a duplicate.
  bool IsKeyViolation() const;

 private:
  QString m_driverText;
  QString m_statement;
  QString m_nativeCode;
  QList<long> m_codes;
};
