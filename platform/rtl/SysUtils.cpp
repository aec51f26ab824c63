/*
 * Converts day-count doubles, numbers and delimited lists to and from other forms, chiefly text.
 * Date-times are split by ToTimeStamp and joined by FromDaysAndTime, which share one rule for
 * values before the base date. Parsing rests on Try functions that write their result only on
 * success; the raising and default-returning versions wrap them. Overloads without a settings
 * argument read the shared set from FormatSettings, so a change to it alters how later text is
 * understood. Dates and times in text are read through a scanner whose position passes from
 * ScanDate on to ScanTime.
 */
#include "platform/rtl/SysUtils.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr long long kMSecsPerDay = 86400000LL;

const QDate& BaseDate() {
  static const QDate base(1899, 12, 30);
  return base;
}

// A date-time split into whole days from the base and milliseconds of the day, rounded to the
// millisecond the way the platform does (negative values: days before the base, time still forward).
struct TTimeStamp {
  long long Days = 0;
  long long MSecs = 0;
};

TTimeStamp ToTimeStamp(TDateTime v) {
  // The whole value is rounded before it is split, so a fraction just short of midnight carries
  // into the next day instead of giving a time of 24:00.
  const long long ms = std::llround(v * static_cast<double>(kMSecsPerDay));
  TTimeStamp ts;
  // Division truncates towards zero and the time takes the absolute value: -1.25 is -108000000 ms,
  // giving day -1 and 21600000 ms, which is 06:00 on 29/12/1899.
  ts.Days = ms / kMSecsPerDay;
  ts.MSecs = std::llabs(ms) % kMSecsPerDay;
  return ts;
}

TDateTime FromDaysAndTime(long long days, double timeFraction) {
  if (days >= 0) return static_cast<double>(days) + timeFraction;
  return static_cast<double>(days) - timeFraction;
}

[[noreturn]] void RaiseConvert(const QString& msg) { throw EConvertError(msg); }

}  // namespace

// ---- Date and time ----

TDateTime DateTimeFromQDate(const QDate& d) {
  // An invalid date becomes 0, the same value as 30/12/1899.
  if (!d.isValid()) return 0;
  return static_cast<double>(BaseDate().daysTo(d));
}

TDateTime DateTimeFromQDateTime(const QDateTime& dt) {
  if (!dt.isValid()) return 0;
  // Date and clock time are taken as dt holds them, with no time zone conversion.
  const QTime t = dt.time();
  const double frac = static_cast<double>(t.msecsSinceStartOfDay()) / static_cast<double>(kMSecsPerDay);
  return FromDaysAndTime(BaseDate().daysTo(dt.date()), frac);
}

QDate DateTimeToQDate(TDateTime v) { return BaseDate().addDays(ToTimeStamp(v).Days); }

QDateTime DateTimeToQDateTime(TDateTime v) {
  const TTimeStamp ts = ToTimeStamp(v);
  return QDateTime(BaseDate().addDays(ts.Days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.MSecs)));
}

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0)); }

int DaysInAMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A bad month answers 0 days, which also keeps the index inside the table.
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  // A day past the end of its month is refused, not carried over: 29/02/2023 fails.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
  out = DateTimeFromQDate(QDate(year, month, day));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) RaiseConvert("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  // 06:30 gives 23400000 ms, about 0.2708 of a day. The latest time accepted, 23:59:59.999, still
  // stays below 1.
  const long long ms = ((hour * 60LL + min) * 60LL + sec) * 1000LL + msec;
  out = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, min, sec, msec, r)) RaiseConvert("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, min, sec, msec);
  // The same sign rule as FromDaysAndTime; adding the time to a negative day would decode as
  // another day or hour.
  return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime v, int& year, int& month, int& day) {
  const long long days = ToTimeStamp(v).Days;
  if (days < -693593 || days > 2958465) {  // outside 01/01/0001 .. 31/12/9999
    // Outside the range the arithmetic below is meant for, QDate does the work.
    BaseDate().addDays(days).getDate(&year, &month, &day);
    return;
  }
  // The Gregorian calendar counted in 400-year eras from 01/03/0000 (the leap day ends a year).
  const long long z = days + 693899;  // days from 01/03/0000, >= 306 here
  // z is positive here, so plain division finds the era. For day 0 (30/12/1899) z is 693899, era
  // is 4 and doe is 109511.
  const long long era = z / 146097;
  const long long doe = z - era * 146097;                                 // 0 .. 146096
  // Takes out the leap days gathered so far, so that dividing by 365 gives the year within the
  // era. For day 0: (109511 - 75 + 2 - 0) / 365 = 299.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0 .. 399
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // 0 .. 365, from 1 March
  // Starting in March, five months last 153 days (31, 30, 31, 30, 31), so integer arithmetic finds
  // the month without a table. For day 0, doy 304 gives mp 9, which is December, and day 304 - 275
  // + 1 = 30.
  const long long mp = (5 * doy + 2) / 153;                               // 0 .. 11, from March
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February end a counted year that began the March before, so they need one more.
  // December 1899 needs none: 299 + 1600.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void DecodeTime(TDateTime v, int& hour, int& min, int& sec, int& msec) {
  // MSecs is not negative even for dates before the base, so the remainders below give valid clock
  // parts.
  long long ms = ToTimeStamp(v).MSecs;
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

// Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0, so Sunday gives 1,
// Monday 2 and Saturday 7.
int DayOfWeek(TDateTime v) { return DateTimeToQDate(v).dayOfWeek() % 7 + 1; }

TDateTime Now() { return DateTimeFromQDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return DateTimeFromQDate(QDate::currentDate()); }
TDateTime Time() { return Frac(Now()); }

// The sign stays with the fraction: -1.25 gives -0.25.
double Frac(double v) { return v - std::trunc(v); }
double Int(double v) { return std::trunc(v); }
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
long long Trunc64(double v) { return static_cast<long long>(std::trunc(v)); }
long long Round(double v) { return std::llrint(v); }  // default rounding mode: half to even

// ---- Format settings ----

TFormatSettings TFormatSettings::PtBr() { return TFormatSettings(); }

TFormatSettings& FormatSettings() {
  // Built on the first call and returned by reference, so what one caller changes is seen by the
  // others.
  static TFormatSettings fs = TFormatSettings::PtBr();
  return fs;
}

const TFormatSettings& DotFormatSettings() {
  static const TFormatSettings fs = [] {
    // Only the two number separators differ from the defaults; date order, names and the rest stay
    // the same.
    TFormatSettings f;
    f.DecimalSeparator = '.';
    f.ThousandSeparator = ',';
    return f;
  }();
  return fs;
}

QString IntToStr(long long v) { return QString::number(v); }

QString BoolToStr(bool v, bool useBoolStrs) {
  if (useBoolStrs) return v ? "True" : "False";
  return v ? "-1" : "0";
}

QString AnsiQuotedStr(const QString& s, QChar quote) {
  QString r = s;
  // Quotes inside are doubled before the outer pair is added; in the other order the outer pair
  // would be doubled too.
  r.replace(quote, QString(2, quote));
  return quote + r + quote;
}

QString QuotedStr(const QString& s) { return AnsiQuotedStr(s, '\''); }

QString UpperCase(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
  return r;
}

// ---- Text to numbers ----

bool TryStrToFloat(const QString& s, double& out) { return TryStrToFloat(s, out, FormatSettings()); }

// Rewrites the text in the plain "." form that std::from_chars reads whatever the locale, so "1,5"
// becomes "1.5" under the default set. Thousand separators are not accepted: "1.234,5" stops at
// the "." and fails the test that the whole text was used.
bool TryStrToFloat(const QString& s, double& out, const TFormatSettings& fs) {
  const QString t = s.trimmed();
  std::string text;
  int i = 0;
  const int n = static_cast<int>(t.size());
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    // A leading "+" is dropped because std::from_chars does not accept one there.
    if (t[i] == '-') text.push_back('-');
    ++i;
  }
  int digits = 0;
  // isDigit also accepts digits of other scripts; the limit of 128 keeps only 0 to 9, which fit
  // the cast to char.
  while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
    text.push_back(static_cast<char>(t[i++].unicode()));
    ++digits;
  }
  if (i < n && t[i] == fs.DecimalSeparator) {
    text.push_back('.');
    ++i;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
      text.push_back(static_cast<char>(t[i++].unicode()));
      ++digits;
    }
  }
  // Digits on either side of the separator count, so ",5" and "5," pass while a lone "," fails.
  if (digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    text.push_back('e');
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) text.push_back(static_cast<char>(t[i++].unicode()));
    int expDigits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
      text.push_back(static_cast<char>(t[i++].unicode()));
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // A value outside the range of double, such as "1e999", is refused instead of becoming infinite.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

double StrToFloat(const QString& s) { return StrToFloat(s, FormatSettings()); }

double StrToFloat(const QString& s, const TFormatSettings& fs) {
  double v = 0;
  if (!TryStrToFloat(s, v, fs)) RaiseConvert(QString("'%1' is not a valid floating point value").arg(s));
  return v;
}

double StrToFloatDef(const QString& s, double def) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : def;
}

bool TryStrToInt64(const QString& s, long long& out) {
  QString t = s;
  int i = 0;
  while (i < t.size() && t[i].isSpace()) ++i;
  // Only leading blanks are dropped; a trailing one fails the digit test below, so "12 " is not a
  // number here.
  t = t.mid(i);
  bool negative = false;
  if (!t.isEmpty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t = t.mid(1);
  }
  // The prefix comes after the sign: "-$1F" and "-0x1F" both give -31. A prefix alone leaves empty
  // text, which is refused.
  int base = 10;
  if (t.startsWith('$')) {
    base = 16;
    t = t.mid(1);
  } else if (t.startsWith("0x", Qt::CaseInsensitive)) {
    base = 16;
    t = t.mid(2);
  }
  if (t.isEmpty()) return false;
  for (QChar c : t) {
    const bool ok = base == 10 ? (c >= '0' && c <= '9') : std::isxdigit(c.toLatin1()) != 0;
    if (!ok || c.unicode() >= 128) return false;
  }
  bool ok = false;
  // Read as an unsigned magnitude, because the lowest long long has no positive counterpart in
  // long long.
  const qulonglong mag = t.toULongLong(&ok, base);
  if (!ok) return false;
  if (negative) {
    if (mag > static_cast<qulonglong>(std::numeric_limits<long long>::max()) + 1ULL) return false;
    // The magnitude 9223372036854775808 is valid only with a minus sign, and is mapped directly
    // because negating it as a long long would overflow.
    out = mag == static_cast<qulonglong>(std::numeric_limits<long long>::max()) + 1ULL
              ? std::numeric_limits<long long>::min()
              : -static_cast<long long>(mag);
  } else {
    if (mag > static_cast<qulonglong>(std::numeric_limits<long long>::max())) return false;
    out = static_cast<long long>(mag);
  }
  return true;
}

bool TryStrToInt(const QString& s, int& out) {
  long long v = 0;
  if (!TryStrToInt64(s, v)) return false;
  // Read in 64 bits first, so 2147483648 is refused here instead of wrapping when narrowed.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

int StrToInt(const QString& s) {
  int v = 0;
  if (!TryStrToInt(s, v)) RaiseConvert(QString("'%1' is not a valid integer value").arg(s));
  return v;
}

int StrToIntDef(const QString& s, int def) {
  int v = 0;
  return TryStrToInt(s, v) ? v : def;
}

long long StrToInt64(const QString& s) {
  long long v = 0;
  if (!TryStrToInt64(s, v)) RaiseConvert(QString("'%1' is not a valid integer value").arg(s));
  return v;
}

long long StrToInt64Def(const QString& s, long long def) {
  long long v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

// ---- Text to dates ----

namespace {

// A cursor over one text. It keeps a reference, so the text must outlive the scanner. The reading
// methods skip blanks first, which lets blanks stand between the parts of a date or time. Char and
// Word consume their match only when it is there; a failed Number may leave the position moved, so
// a caller that wants another try must set it back.
class TScanner {
 public:
  explicit TScanner(const QString& s) : m_s(s) {}
  void SkipBlanks() {
    while (m_pos < m_s.size() && m_s[m_pos] == ' ') ++m_pos;
  }
  bool AtEnd() const { return m_pos >= m_s.size(); }
  // Reads up to 4 digits (after blanks); length tells how many were read.
  bool Number(int& value, int& length) {
    SkipBlanks();
    value = 0;
    length = 0;
    while (m_pos < m_s.size() && m_s[m_pos] >= '0' && m_s[m_pos] <= '9') {
      // A fifth digit fails the read, so a longer run is not split into two numbers.
      if (length >= 4) return false;
      value = value * 10 + (m_s[m_pos].unicode() - '0');
      ++length;
      ++m_pos;
    }
    return length > 0;
  }
  bool Char(QChar c) {
    SkipBlanks();
    if (m_pos < m_s.size() && m_s[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  bool Word(const QString& w) {
    SkipBlanks();
    if (m_s.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) == 0) {
      m_pos += static_cast<int>(w.size());
      return true;
    }
    return false;
  }
  int Pos() const { return m_pos; }
  void SetPos(int p) { m_pos = p; }

 private:
  const QString& m_s;
  int m_pos = 0;
};

enum class TDateOrder { DMY, MDY, YMD };

TDateOrder OrderOf(const QString& shortDateFormat) {
  // The first day, month or year letter settles the order: "dd/mm/yyyy" is DMY, "yyyy-mm-dd" is
  // YMD. A format with none of them counts as DMY.
  for (QChar c : shortDateFormat) {
    const QChar u = c.toUpper();
    if (u == 'D') return TDateOrder::DMY;
    if (u == 'M') return TDateOrder::MDY;
    if (u == 'Y') return TDateOrder::YMD;
  }
  return TDateOrder::DMY;
}

// Reads two or three numbers and leaves the scanner just after them, so a time can follow. A
// second separator makes the third number compulsory: "12/05/" fails.
bool ScanDate(TScanner& sc, TDateTime& out, const TFormatSettings& fs) {
  int n1, n2, n3 = 0, l1, l2, l3 = 0;
  if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2)) return false;
  bool three = false;
  if (sc.Char(fs.DateSeparator)) {
    if (!sc.Number(n3, l3)) return false;
    three = true;
  }
  int y, m, d, yl;
  const int currentYear = QDate::currentDate().year();
  const TDateOrder order = OrderOf(fs.ShortDateFormat);
  // Without a year the current one is used, and yl is set to 4 to match. A year-first order then
  // reads the pair as month and day.
  if (!three) {
    y = currentYear;
    yl = 4;
    if (order == TDateOrder::MDY || order == TDateOrder::YMD) {
      m = n1;
      d = n2;
    } else {
      d = n1;
      m = n2;
    }
  } else {
    switch (order) {
      case TDateOrder::MDY:
        m = n1, d = n2, y = n3, yl = l3;
        break;
      case TDateOrder::YMD:
        y = n1, yl = l1, m = n2, d = n3;
        break;
      default:
        d = n1, m = n2, y = n3, yl = l3;
        break;
    }
    // Years of one or two digits are placed in a 100-year window. With 2024 as the current year
    // and a window of 50, centuryBase is 1974: 80 becomes 1980, while 30 first becomes 1930, falls
    // below 1974 and moves to 2030. Longer years are taken as written.
    if (yl <= 2) {
      const int centuryBase = currentYear - fs.TwoDigitYearCenturyWindow;
      y += centuryBase / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase) y += 100;
    }
  }
  // The calendar check comes last, so 31/02 scans well but is still refused.
  return TryEncodeDate(y, m, d, out);
}

bool ScanTime(TScanner& sc, TDateTime& out, const TFormatSettings& fs) {
  int h, m = 0, s = 0, ms = 0, len;
  if (!sc.Number(h, len)) return false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(m, len)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(s, len)) return false;
      if (sc.Char('.') || sc.Char(fs.DecimalSeparator)) {
        if (!sc.Number(ms, len)) return false;
      }
    }
  } else {
    // Only an hour: it must carry an am/pm marker.
    const int p = sc.Pos();
    if (!(sc.Word(fs.TimeAMString) || sc.Word(fs.TimePMString) || sc.Word("AM") || sc.Word("PM"))) return false;
    // The marker was only tested for; going back lets the code below read it again and tell
    // morning from afternoon.
    sc.SetPos(p);
  }
  const bool am = sc.Word(fs.TimeAMString) || sc.Word("AM");
  const bool pm = !am && (sc.Word(fs.TimePMString) || sc.Word("PM"));
  if (am || pm) {
    // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 8 PM becomes 20.
    // Without one, TryEncodeTime checks the 24-hour range.
    if (h == 0 || h > 12) return false;
    if (am && h == 12) h = 0;
    if (pm && h != 12) h += 12;
  }
  return TryEncodeTime(h, m, s, ms, out);
}

}  // namespace

bool TryStrToDate(const QString& s, TDateTime& out) { return TryStrToDate(s, out, FormatSettings()); }

bool TryStrToDate(const QString& s, TDateTime& out, const TFormatSettings& fs) {
  TScanner sc(s);
  TDateTime v = 0;
  if (!ScanDate(sc, v, fs)) return false;
  sc.SkipBlanks();
  // The whole text must be a date: "01/02/2024 10:00" is refused here, though TryStrToDateTime
  // takes it.
  if (!sc.AtEnd()) return false;
  out = v;
  return true;
}

TDateTime StrToDate(const QString& s) {
  TDateTime v = 0;
  if (!TryStrToDate(s, v)) RaiseConvert(QString("'%1' is not a valid date").arg(s));
  return v;
}

TDateTime StrToDateDef(const QString& s, TDateTime def) {
  TDateTime v = 0;
  return TryStrToDate(s, v) ? v : def;
}

bool TryStrToTime(const QString& s, TDateTime& out) { return TryStrToTime(s, out, FormatSettings()); }

bool TryStrToTime(const QString& s, TDateTime& out, const TFormatSettings& fs) {
  TScanner sc(s);
  TDateTime v = 0;
  if (!ScanTime(sc, v, fs)) return false;
  sc.SkipBlanks();
  if (!sc.AtEnd()) return false;
  out = v;
  return true;
}

TDateTime StrToTime(const QString& s) {
  TDateTime v = 0;
  if (!TryStrToTime(s, v)) RaiseConvert(QString("'%1' is not a valid time").arg(s));
  return v;
}

bool TryStrToDateTime(const QString& s, TDateTime& out) { return TryStrToDateTime(s, out, FormatSettings()); }

bool TryStrToDateTime(const QString& s, TDateTime& out, const TFormatSettings& fs) {
  TScanner sc(s);
  TDateTime d = 0;
  TDateTime t = 0;
  // A date may stand alone, which leaves the time at midnight, but whatever follows it must read
  // as a time.
  if (ScanDate(sc, d, fs)) {
    sc.SkipBlanks();
    if (!sc.AtEnd() && !ScanTime(sc, t, fs)) return false;
  } else {
    // The failed date attempt has already moved the scanner: for "10:30" it read the 10 before
    // missing the date separator. The time is read from the start and d stays 0.
    sc.SetPos(0);
    if (!ScanTime(sc, t, fs)) return false;
  }
  sc.SkipBlanks();
  if (!sc.AtEnd()) return false;
  out = d >= 0 ? d + t : d - t;
  return true;
}

TDateTime StrToDateTime(const QString& s) {
  TDateTime v = 0;
  if (!TryStrToDateTime(s, v)) RaiseConvert(QString("'%1' is not a valid date and time").arg(s));
  return v;
}

TDateTime StrToDateTimeDef(const QString& s, TDateTime def) {
  TDateTime v = 0;
  return TryStrToDateTime(s, v) ? v : def;
}

// ---- Comma text ----

QStringList DelimitedTextToList(const QString& text, QChar delimiter, QChar quoteChar, bool strictDelimiter) {
  // Unless strict, blanks separate items just as the delimiter does: with a comma and double
  // quotes, the text a, "b c" d gives three items: a, b c and d. Two delimiters in a row give an
  // empty item between them. Empty text gives an empty list.
  QStringList list;
  const int n = static_cast<int>(text.size());
  // The bounds test is part of the check, so the skipping loops can run up to the end of the text.
  auto isBlank = [&](int i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= ' '; };
  int p = 0;
  if (!strictDelimiter)
    while (isBlank(p)) ++p;
  while (p < n) {
    QString s;
    if (text[p] == quoteChar) {
      ++p;
      while (p < n) {
        if (text[p] == quoteChar) {
          // A doubled quote inside a quoted item stands for one quote character; a single one
          // closes the item. Without a closing quote, the item runs to the end of the text.
          if (p + 1 < n && text[p + 1] == quoteChar) {
            s += quoteChar;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += text[p++];
      }
    } else {
      const int start = p;
      while (p < n && text[p] != delimiter && (strictDelimiter || text[p].unicode() > ' ')) ++p;
      s = text.mid(start, p - start);
    }
    list << s;
    if (!strictDelimiter)
      while (isBlank(p)) ++p;
    if (p < n && text[p] == delimiter) {
      // A delimiter as the last character has an empty item after it, which the outer loop would
      // not reach: "a," gives "a" and an empty string.
      if (p + 1 >= n) list << QString();
      do {
        ++p;
      } while (!strictDelimiter && isBlank(p));
    }
  }
  return list;
}

QString ListToDelimitedText(const QStringList& list, QChar delimiter, QChar quoteChar, bool strictDelimiter) {
  // A single empty item is written as a pair of quotes; plain empty text would read back as a list
  // with no items.
  if (list.size() == 1 && list[0].isEmpty()) return QString(2, quoteChar);
  QStringList parts;
  for (const QString& s : list) {
    bool quote = false;
    for (QChar c : s) {
      // Quotes an item that DelimitedTextToList would otherwise split or misread. Blanks need
      // quoting only when they separate items, that is, when the delimiter is not strict.
      if (c == quoteChar || c == delimiter || c.unicode() == 0 || (!strictDelimiter && c.unicode() <= ' ')) {
        quote = true;
        break;
      }
    }
    parts << (quote ? AnsiQuotedStr(s, quoteChar) : s);
  }
  return parts.join(delimiter);
}

QStringList CommaTextToList(const QString& text) { return DelimitedTextToList(text, ',', '"', false); }

QString ListToCommaText(const QStringList& list) { return ListToDelimitedText(list, ',', '"', false); }

// ---- Exceptions ----

void Abort() { throw EAbort(); }
