#pragma once
// The system's text logs. Both writers append one line and flush it (UTF-8, "\n" line ends).
//   GravaLog:         "[dd/mm/yyyy] [hh:nn:ss] : texto" (the session's short date and long time
//                     formats); returns "NULL".
//   GravaLogRotativo: "yyyy/mm/dd - hh:nn:ss:zzz : " + Texto1 + Texto2; once the file passes
//                     500,000 bytes (counted in whole 128-byte blocks) it is renamed to
//                     "Log" + yyyymmddhhnnsszzz + ".txt" in the same folder and the next line
//                     starts a new file. Old files are kept. Never raises: a failure loses the line.

#include <QString>

#include "platform/rtl/SysUtils.h"

// EInOutError when the file cannot be written.
QString GravaLog(const QString& Arquivo, const QString& Texto);
QString GravaLog(const QString& Arquivo, const QString& Texto, TDateTime Agora);

void GravaLogRotativo(const QString& Arquivo, const QString& Texto1, const QString& Texto2);
void GravaLogRotativo(const QString& Arquivo, const QString& Texto1, const QString& Texto2, TDateTime Agora);

// The size past which a rotating log is moved aside.
inline constexpr qint64 TamanhoMaximoLogRotativo = 500000;
