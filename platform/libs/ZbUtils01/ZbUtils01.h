#pragma once
/*
 * libZbUtils01.so: date arithmetic, date literals for SQL, small text tests, the reversible
 * cipher of stored passwords and the self-closing message box, behind the fixed DLL_ call
 * interface. The program links it (it must be present at start) and reaches it only through
 * the wrappers of util/QelUtils.h.
 *
 * Calling convention (plain C):
 *  - TDateTime is a double: days since 30/12/1899, the time of day as the fraction (for a
 *    negative value the fraction still counts forward from midnight of the day trunc(value)).
 *  - Texts go in as NUL-terminated UTF-16 (const char16_t*); a null pointer counts as "".
 *  - A text result points into a buffer owned by the library, one per thread. It stays valid
 *    until the next call of a text-returning function on the same thread: copy it at once.
 *    Nothing is to be freed by the caller. Passing a previous result back in as an argument
 *    is allowed (arguments are read before the buffer is rewritten).
 *  - Booleans are C bool; integers are 32-bit.
 *  - Nothing is thrown across the interface: bad input gives a neutral result (an empty text,
 *    0, a TDateTime of 0, false).
 *
 * Texts of the library (day-month-year and the year-month forms are fixed, independent of the
 * program's format settings):
 *  - day-month-year text: "dd/mm/yyyy" on output; on input day and month of one or two digits
 *    and a four-digit year, separated by "/", "-" or "." (the same both times), optionally
 *    followed by a blank and a time "hh:nn" or "hh:nn:ss", which is ignored.
 *  - year-month text: "yyyymm" (six digits, e.g. "202403"); texts of this form compare in date
 *    order as strings. Blanks around it are ignored on input.
 *  - month-year text: "mm/yyyy".
 *  - Dates outside the years 1 to 9999 (or a NaN) count as bad input.
 *
 * Date literals for SQL, by database kind (compared trimmed and case-insensitively):
 *    kind          date only                               date and time
 *    "INTERBASE"   CAST('yyyy-mm-dd' AS DATE)              CAST('yyyy-mm-dd hh:nn:ss' AS TIMESTAMP)
 *    "ORACLE"      TO_DATE('dd/mm/yyyy','DD/MM/YYYY')      TO_DATE('dd/mm/yyyy hh:nn:ss','DD/MM/YYYY HH24:MI:SS')
 *    "SQLSERVER"   CONVERT(DATETIME,'yyyymmdd',112)        CONVERT(DATETIME,'yyyy-mm-ddThh:nn:ss',126)
 *    "DB2"         DATE('yyyy-mm-dd')                      TIMESTAMP('yyyy-mm-dd-hh.nn.ss')
 *    any other     the "INTERBASE" form (standard SQL CAST)
 *  The time is rounded to the millisecond, then the milliseconds are dropped. A bad date gives "".
 *
 * Day numbers: DLL_DataJuliana is the Julian Day Number of the date (30/12/1899 is 2415019);
 * DLL_Juliano is that number plus 2, so its remainder by 7 is 0 on Saturdays, 1 on Sundays,
 * 2 on Mondays ... 6 on Fridays.
 *
 * DLL_DifMes(Data1, Data2) counts calendar months from Data2 to Data1 (days ignored): positive
 * when Data1 lies in a later month. DLL_SomaMes / DLL_SomaAno keep the day, cut to the last day
 * of the target month when needed (31/01 + 1 month = 28/02 or 29/02), and keep the time.
 *
 * The cipher of DLL_Cript / DLL_DeCript is keyed. The key is a setting: DLL_DefineChaveCript
 * sets it for the process; until then (or after an empty key) it is the value of the
 * environment variable QUARN_CHAVE_CRIPT when set and not empty, else the built-in default
 * "ZbUtils01". The scheme: the text as UTF-8; a 64-bit tag = the first 8 bytes of
 * HMAC-SHA-256(key, 0x00 | text); a key stream of HMAC-SHA-256(key, 0x01 | tag | block
 * counter, 32 bits big-endian) blocks XORed over the text; the result is base64 of tag + enciphered bytes. Equal texts
 * under one key give equal results (the password checks compare enciphered forms), and DLL_DeCript checks the tag, so a
 * text enciphered under another key, or one that is not base64 of this form, gives "". The empty text enciphers to ""
 * and deciphers to "".
 *
 * DLL_MessageDlgTimmer shows the message through the program's dialog service
 * (platform/ui/Dialogs.h, TimedMessage): Tipo is a TMsgDlgType value (others count as
 * mtCustom), Botoes a TMsgDlgButtons bit set, P4 the seconds before the box closes by itself,
 * P5 and P6 are kept for the call interface and not used. The result is the service's answer
 * (a modal result).
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#include <uchar.h>
#endif

#define ZBUTILS01_API __attribute__((visibility("default")))

typedef double ZbDateTime;

ZBUTILS01_API const char16_t* DLL_DataPSql(ZbDateTime Data, const char16_t* BancoDados);
ZBUTILS01_API const char16_t* DLL_DataHoraPSql(ZbDateTime DataHora, const char16_t* BancoDados);
ZBUTILS01_API const char16_t* DLL_DataPAm(ZbDateTime Data);
ZBUTILS01_API int32_t DLL_DmaPAmd(const char16_t* Texto);
ZBUTILS01_API const char16_t* DLL_AmPMesAno(const char16_t* Texto);
ZBUTILS01_API ZbDateTime DLL_SomaMes(ZbDateTime Data, int32_t Meses);
ZBUTILS01_API ZbDateTime DLL_SomaAno(ZbDateTime Data, int32_t Anos);
ZBUTILS01_API const char16_t* DLL_SomaMesAnoMes(const char16_t* AnoMes, int32_t Meses);
ZBUTILS01_API int32_t DLL_DifMes(ZbDateTime Data1, ZbDateTime Data2);
ZBUTILS01_API bool DLL_IsDate(const char16_t* Texto);
// A number: optional sign, digits with at most one decimal separator ("," or "."), at least
// one digit; blanks around it are ignored.
ZBUTILS01_API bool DLL_IsNumber(const char16_t* Texto);
ZBUTILS01_API int32_t DLL_NumStr(const char16_t* Texto, char16_t Caractere);
// Removes every occurrence of Caractere (one character, or a longer text as a whole).
ZBUTILS01_API const char16_t* DLL_RetiraStrings(const char16_t* Caractere, const char16_t* Texto);
ZBUTILS01_API int32_t DLL_Ano(ZbDateTime Data);
ZBUTILS01_API int32_t DLL_Mes(ZbDateTime Data);
ZBUTILS01_API int32_t DLL_Juliano(ZbDateTime Data);
ZBUTILS01_API int32_t DLL_DataJuliana(ZbDateTime Data);
ZBUTILS01_API const char16_t* DLL_UltimoDiaStr(const char16_t* Texto);
// Last and first day of the month, without the time of day; a bad date gives 0.
ZBUTILS01_API ZbDateTime DLL_UltimoDiaTdt(ZbDateTime Data);
ZBUTILS01_API const char16_t* DLL_PrimeiroDiaStr(const char16_t* Texto);
ZBUTILS01_API ZbDateTime DLL_PrimeiroDiaTdt(ZbDateTime Data);
ZBUTILS01_API const char16_t* DLL_Cript(const char16_t* Texto);
ZBUTILS01_API const char16_t* DLL_DeCript(const char16_t* Texto);
ZBUTILS01_API int32_t DLL_MessageDlgTimmer(const char16_t* Mensagem, int32_t Tipo, uint32_t Botoes, int32_t P4,
                                           int32_t P5, uint8_t P6);

// Sets the cipher key for the process; an empty text or null goes back to the default.
ZBUTILS01_API void DLL_DefineChaveCript(const char16_t* Chave);

#ifdef __cplusplus
}
#endif
