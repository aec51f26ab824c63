#pragma once
// The error a provider gave for one record of a change log, handed to the client dataset's
// reconcile event.

#include "platform/rtl/SysUtils.h"

class EReconcileError : public EDatabaseError {
 public:
  explicit EReconcileError(const QString& message, const QString& context = QString(), int errorCode = 0,
                           int previousError = 0)
      : EDatabaseError(message), m_context(context), m_errorCode(errorCode), m_previousError(previousError) {}
  int ErrorCode() const { return m_errorCode; }
  const QString& Context() const { return m_context; }
  int PreviousError() const { return m_previousError; }

 private:
  QString m_context;
  int m_errorCode;
  int m_previousError;
};
