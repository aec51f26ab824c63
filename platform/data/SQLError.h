#pragma once
// A statement the database refused: the message is the driver's text; the statement and the
// driver's own code stay with the error for logs.

#include "platform/rtl/SysUtils.h"

class ESQLError : public EDatabaseError {
 public:
  ESQLError(const QString& driverText, const QString& statement, const QString& nativeCode = QString())
      : EDatabaseError(driverText), m_driverText(driverText), m_statement(statement), m_nativeCode(nativeCode) {}
  const QString& DriverText() const { return m_driverText; }
  const QString& Statement() const { return m_statement; }
  const QString& NativeErrorCode() const { return m_nativeCode; }

 private:
  QString m_driverText;
  QString m_statement;
  QString m_nativeCode;
};
