#pragma once
// Run-time basics the system's code is written against: date-time values, the
// process-wide format settings, number and date formatting and parsing, and the
// exception family (with the silent abort).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <stdexcept>

// The two texts are equal but for case. Case folding keeps a text's length, so texts of two
// lengths are told apart before any folding (names are looked up this way on every bind). Two
// ASCII characters are compared here (they fold as their lower-case letters); a pair with any
// other character leaves the whole comparison to Qt's folding (the Kelvin sign folds to "k").
inline bool SameText(const QString& a, const QString& b) {
  const qsizetype n = a.size();
  if (n != b.size()) return false;
  const QChar* p = a.constData();
  const QChar* q = b.constData();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = p[i].unicode(), y = q[i].unicode();
    if (x == y) continue;
    if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
    const char16_t lx = x | 0x20;
    if (lx != (y | 0x20) || lx < u'a' || lx > u'z') return false;
  }
  return true;
}

// Days since 30/12/1899; the time of day is the fraction.
using TDateTime = double;

TDateTime DateTimeFromQDate(const QDate& d);
TDateTime DateTimeFromQDateTime(const QDateTime& dt);
QDate DateTimeToQDate(TDateTime v);
QDateTime DateTimeToQDateTime(TDateTime v);
TDateTime EncodeDate(int year, int month, int day);  // raises EConvertError when invalid
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime v, int& year, int& month, int& day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
void DecodeTime(TDateTime v, int& hour, int& min, int& sec, int& msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DayOfWeek(TDateTime v);  // 1 = Sunday .. 7 = Saturday
TDateTime Now();
TDateTime Date();
TDateTime Time();
double Frac(double v);
double Int(double v);
int Trunc(double v);
long long Trunc64(double v);
// Delphi's Round: banker's rounding (half to even) of the floating-point unit.
long long Round(double v);

// The process-wide format set, filled by the main window ("dd/mm/yyyy", decimal ",").
struct TFormatSettings {
  QChar DecimalSeparator = ',';
  QChar ThousandSeparator = '.';
  QChar DateSeparator = '/';
  QChar TimeSeparator = ':';
  QString ShortDateFormat = "dd/mm/yyyy";
  QString LongTimeFormat = "hh:nn:ss";
  QString ShortTimeFormat = "hh:nn";
  QString LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  QString TimeAMString = "AM";
  QString TimePMString = "PM";
  // Names used by the mmm/mmmm and ddd/dddd tokens (months from January, days from Sunday).
  QStringList ShortMonthNames = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
  QStringList LongMonthNames = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  QStringList ShortDayNames = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  QStringList LongDayNames = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                              "quinta-feira", "sexta-feira",   "sábado"};
  // Two-digit years fall within the 100 years ending this many years after the current one.
  int TwoDigitYearCenturyWindow = 50;
  static TFormatSettings PtBr();
};
TFormatSettings& FormatSettings();  // the process-wide set
// The "." form the database, files and exchanged data (JSON, XML, settings) write numbers in
// ("1234.5"), whatever the session's format: StrToFloat(text, DotFormatSettings()).
const TFormatSettings& DotFormatSettings();

// Masks of the form "#,##0.00", "##0.00", "0.00", "0", with optional ";negative;zero" sections.
QString FormatFloat(const QString& mask, double value);
QString FormatFloat(const QString& mask, double value, const TFormatSettings& fs);
// 15 significant digits, as the platform shows doubles: 82.30 * 0.15 reads "12,345".
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& fs);
// Delphi format tokens: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm, "/" and ":"
// stand for the date and time separators, quoted text is literal.
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs);
QString DateToStr(TDateTime v);
QString TimeToStr(TDateTime v);
QString DateTimeToStr(TDateTime v);

double StrToFloat(const QString& s);  // EConvertError on bad text
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& out);
double StrToFloat(const QString& s, const TFormatSettings& fs);
bool TryStrToFloat(const QString& s, double& out, const TFormatSettings& fs);
int StrToInt(const QString& s);  // EConvertError on bad text
int StrToIntDef(const QString& s, int def);
bool TryStrToInt(const QString& s, int& out);
long long StrToInt64(const QString& s);
long long StrToInt64Def(const QString& s, long long def);
bool TryStrToInt64(const QString& s, long long& out);
// Dates in the short date format of the set (day, month and year order taken from it).
TDateTime StrToDate(const QString& s);
TDateTime StrToDateDef(const QString& s, TDateTime def);
bool TryStrToDate(const QString& s, TDateTime& out);
bool TryStrToDate(const QString& s, TDateTime& out, const TFormatSettings& fs);
TDateTime StrToDateTime(const QString& s);
TDateTime StrToDateTimeDef(const QString& s, TDateTime def);
TDateTime StrToTime(const QString& s);
bool TryStrToTime(const QString& s, TDateTime& out);
bool TryStrToTime(const QString& s, TDateTime& out, const TFormatSettings& fs);
bool TryStrToDateTime(const QString& s, TDateTime& out);
bool TryStrToDateTime(const QString& s, TDateTime& out, const TFormatSettings& fs);
QString IntToStr(long long v);
QString BoolToStr(bool v, bool useBoolStrs = false);  // "-1"/"0", or "True"/"False"
QString QuotedStr(const QString& s);                  // 'it''s'
QString UpperCase(const QString& s);                  // a..z only; accented letters as given

// Comma text of a string list: items separated by commas or blanks, double quotes group.
QStringList CommaTextToList(const QString& text);
QString ListToCommaText(const QStringList& list);
// The same rules with another delimiter and quote; a strict delimiter makes blanks part of the items.
QStringList DelimitedTextToList(const QString& text, QChar delimiter, QChar quoteChar, bool strictDelimiter);
QString ListToDelimitedText(const QStringList& list, QChar delimiter, QChar quoteChar, bool strictDelimiter);
// "abc" -> quote + abc + quote, with quotes inside doubled.
QString AnsiQuotedStr(const QString& s, QChar quote);

// ---- Exceptions ----
class Exception : public std::exception {
 public:
  explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
  const QString& Message() const { return m_message; }
  void SetMessage(const QString& m) {
    m_message = m;
    m_utf8 = m.toUtf8();
  }
  const char* what() const noexcept override { return m_utf8.constData(); }

 private:
  QString m_message;
  QByteArray m_utf8;
};

// The silent abort: stops the caller without showing anything.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  explicit EAbort(QString m) : Exception(std::move(m)) {}
};
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
class EListError : public Exception {
 public:
  using Exception::Exception;
};
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};
// An object taken as a class it is not of.
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
};
[[noreturn]] void Abort();
