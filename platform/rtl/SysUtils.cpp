#include "platform/rtl/SysUtils.h"

#include <QLocale>
#include <QVarLengthArray>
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
  const long long ms = std::llround(v * static_cast<double>(kMSecsPerDay));
  TTimeStamp ts;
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
  if (!d.isValid()) return 0;
  return static_cast<double>(BaseDate().daysTo(d));
}

TDateTime DateTimeFromQDateTime(const QDateTime& dt) {
  if (!dt.isValid()) return 0;
  const QTime t = dt.time();
  const double frac = static_cast<double>(t.msecsSinceStartOfDay()) / static_cast<double>(kMSecsPerDay);
  return FromDaysAndTime(BaseDate().daysTo(dt.date()), frac);
}

QDate DateTimeToQDate(TDateTime v) { return BaseDate().addDays(ToTimeStamp(v).Days); }

QDateTime DateTimeToQDateTime(TDateTime v) {
  const TTimeStamp ts = ToTimeStamp(v);
  return QDateTime(BaseDate().addDays(ts.Days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.MSecs)));
}

bool IsLeapYear(int year) { return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0)); }

int DaysInAMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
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
  return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime v, int& year, int& month, int& day) { DateTimeToQDate(v).getDate(&year, &month, &day); }

void DecodeTime(TDateTime v, int& hour, int& min, int& sec, int& msec) {
  long long ms = ToTimeStamp(v).MSecs;
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

int DayOfWeek(TDateTime v) { return DateTimeToQDate(v).dayOfWeek() % 7 + 1; }

TDateTime Now() { return DateTimeFromQDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return DateTimeFromQDate(QDate::currentDate()); }
TDateTime Time() { return Frac(Now()); }

double Frac(double v) { return v - std::trunc(v); }
double Int(double v) { return std::trunc(v); }
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
long long Trunc64(double v) { return static_cast<long long>(std::trunc(v)); }
long long Round(double v) { return std::llrint(v); }  // default rounding mode: half to even

// ---- Format settings ----

TFormatSettings TFormatSettings::PtBr() { return TFormatSettings(); }

TFormatSettings& FormatSettings() {
  static TFormatSettings fs = TFormatSettings::PtBr();
  return fs;
}

const TFormatSettings& DotFormatSettings() {
  static const TFormatSettings fs = [] {
    TFormatSettings f;
    f.DecimalSeparator = '.';
    f.ThousandSeparator = ',';
    return f;
  }();
  return fs;
}

// ---- Numbers to text ----

namespace {

// A decimal number: value = 0.Digits x 10^Exp; Digits has no leading or trailing zeros and is
// empty for zero. Held in place: a number is formatted without allocating for its digits.
struct TDecimal {
  static constexpr int kMaxDigits = 40;
  bool Negative = false;
  char Digits[kMaxDigits];
  int Len = 0;
  int Exp = 0;
};

TDecimal DecimalFromChars(const char* begin, const char* end, bool negative) {
  // Text of the form d.ddde[+-]x (no sign).
  TDecimal d;
  d.Negative = negative;
  char mant[TDecimal::kMaxDigits];
  int n = 0;
  const char* p = begin;
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.' && n < TDecimal::kMaxDigits) mant[n++] = *p;
  int e = 0;
  if (p != end) {
    const char* q = p + 1;
    bool minus = false;
    if (q != end && (*q == '+' || *q == '-')) minus = *q++ == '-';
    for (; q != end && *q >= '0' && *q <= '9'; ++q) e = e * 10 + (*q - '0');
    if (minus) e = -e;
  }
  int first = 0;
  while (first < n && mant[first] == '0') ++first;
  if (first == n) return d;  // zero
  e -= first;
  int last = n;
  while (last > first && mant[last - 1] == '0') --last;
  d.Len = last - first;
  std::memcpy(d.Digits, mant + first, static_cast<size_t>(d.Len));
  d.Exp = e + 1;
  return d;
}

// The value rounded to 15 significant digits, the precision the platform formats doubles with:
// 82.30 * 0.15 (12.344999999999999 in binary) reads as 12.345 here.
TDecimal DecimalOf(double v, int precision = 15) {
  char buf[64];
  const double a = std::fabs(v);
  precision = std::clamp(precision, 1, TDecimal::kMaxDigits - 1);
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision - 1);
  return DecimalFromChars(buf, res.ptr, std::signbit(v));
}

// Rounds to `decimals` digits after the point, halves away from zero.
void RoundDecimal(TDecimal& d, int decimals) {
  if (d.Len == 0) return;
  const int keep = d.Exp + decimals;
  if (keep >= d.Len) return;
  if (keep < 0) {
    d.Len = 0;
    return;
  }
  const bool up = d.Digits[keep] >= '5';
  d.Len = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[i] == '9') {
      d.Digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.Digits[i];
    } else {
      std::memmove(d.Digits + 1, d.Digits, static_cast<size_t>(d.Len));
      d.Digits[0] = '1';
      ++d.Len;
      ++d.Exp;
    }
  }
  while (d.Len > 0 && d.Digits[d.Len - 1] == '0') --d.Len;
}

// One piece of a format section.
struct TMaskToken {
  enum Kind { IntDigit, FracDigit, Point, Literal } kind;
  QChar placeholder;  // '0' or '#'
  QString text;
};

struct TMaskSection {
  std::vector<TMaskToken> tokens;
  int intPlaceholders = 0;
  int minIntDigits = 0;  // from the first '0' before the point
  int fracPlaceholders = 0;
  int minFracDigits = 0;  // up to the last '0' after the point
  bool thousands = false;
  bool hasPoint = false;
};

QStringList SplitSections(const QString& mask) {
  QStringList sections;
  QString cur;
  QChar quote;
  for (QChar c : mask) {
    if (!quote.isNull()) {
      cur += c;
      if (c == quote) quote = QChar();
    } else if (c == '\'' || c == '"') {
      quote = c;
      cur += c;
    } else if (c == ';') {
      sections << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  sections << cur;
  return sections;
}

TMaskSection ParseSection(const QString& s) {
  TMaskSection sec;
  int firstZero = -1;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == '\'' || c == '"') {
      QString lit;
      int j = i + 1;
      while (j < s.size() && s[j] != c) lit += s[j++];
      sec.tokens.push_back({TMaskToken::Literal, QChar(), lit});
      i = j;
    } else if (c == '0' || c == '#') {
      if (!sec.hasPoint) {
        if (c == '0' && firstZero < 0) firstZero = sec.intPlaceholders;
        sec.tokens.push_back({TMaskToken::IntDigit, c, QString()});
        ++sec.intPlaceholders;
      } else {
        sec.tokens.push_back({TMaskToken::FracDigit, c, QString()});
        ++sec.fracPlaceholders;
        if (c == '0') sec.minFracDigits = sec.fracPlaceholders;
      }
    } else if (c == '.') {
      if (!sec.hasPoint) {
        sec.hasPoint = true;
        sec.tokens.push_back({TMaskToken::Point, QChar(), QString()});
      }
    } else if (c == ',') {
      sec.thousands = true;
    } else {
      sec.tokens.push_back({TMaskToken::Literal, QChar(), QString(c)});
    }
  }
  sec.minIntDigits = firstZero < 0 ? 0 : sec.intPlaceholders - firstZero;
  return sec;
}

// The text of a number is put together here and made a QString once.
using TTextoNumero = QVarLengthArray<char16_t, 96>;

QString TextoDe(const TTextoNumero& t) {
  return QString(reinterpret_cast<const QChar*>(t.constData()), static_cast<qsizetype>(t.size()));
}

void ApplySection(TTextoNumero& out, const TMaskSection& sec, const TDecimal& d, const TFormatSettings& fs) {
  // The integer digits, zero-padded on the left to the mask's minimum, and the fraction digits,
  // zero-padded on the right, read in place.
  const int rawInt = (d.Len == 0 || d.Exp <= 0) ? 0 : d.Exp;
  const int padInt = std::max(0, sec.minIntDigits - rawInt);
  const int count = rawInt + padInt;
  const auto intDigit = [&](int j) -> char16_t {
    if (j < padInt) return u'0';
    const int i = j - padInt;
    return i < d.Len ? static_cast<char16_t>(d.Digits[i]) : u'0';
  };
  const int leadZeros = d.Len == 0 ? 0 : std::max(0, -d.Exp);
  const int fromDigit = std::max(d.Exp, 0);
  const int rawFrac = d.Len == 0 ? 0 : leadZeros + std::max(0, d.Len - fromDigit);
  const int fracLen = std::max(rawFrac, sec.minFracDigits);
  const auto fracDigit = [&](int m) -> char16_t {
    if (m < leadZeros || m >= rawFrac) return u'0';
    return static_cast<char16_t>(d.Digits[fromDigit + m - leadZeros]);
  };
  const int extra = count - sec.intPlaceholders;
  const char16_t thousand = fs.ThousandSeparator.unicode();
  const auto emitDigit = [&](int j) {
    out.append(intDigit(j));
    const int remaining = count - j - 1;
    if (sec.thousands && remaining > 0 && remaining % 3 == 0) out.append(thousand);
  };
  bool intDone = sec.intPlaceholders > 0;
  const auto emitAllInt = [&]() {
    if (intDone) return;
    for (int j = 0; j < count; ++j) emitDigit(j);
    intDone = true;
  };
  int k = 0;
  int m = 0;
  for (const TMaskToken& t : sec.tokens) {
    switch (t.kind) {
      case TMaskToken::IntDigit: {
        if (k == 0)
          for (int j = 0; j < extra; ++j) emitDigit(j);
        const int j = extra + k;
        if (j >= 0) emitDigit(j);
        ++k;
        break;
      }
      case TMaskToken::Point:
        emitAllInt();
        if (fracLen > 0) out.append(fs.DecimalSeparator.unicode());
        break;
      case TMaskToken::FracDigit:
        if (m < fracLen) out.append(fracDigit(m));
        ++m;
        break;
      case TMaskToken::Literal:
        out.append(reinterpret_cast<const char16_t*>(t.text.constData()), t.text.size());
        break;
    }
  }
  emitAllInt();
}

QString FormatGeneral(const TDecimal& d, const TFormatSettings& fs) {
  if (d.Len == 0) return "0";
  QString r = d.Negative ? "-" : "";
  const QString digits = QString::fromLatin1(d.Digits, d.Len);
  const int e = d.Exp - 1;  // value = d.ddd x 10^e
  if (e >= 15 || e < -4) {
    r += digits[0];
    if (digits.size() > 1) r += fs.DecimalSeparator + digits.mid(1);
    r += 'E' + QString::number(e);
    return r;
  }
  if (d.Exp <= 0) {
    r += '0';
    r += fs.DecimalSeparator;
    r += QString(-d.Exp, '0') + digits;
    return r;
  }
  if (d.Exp >= digits.size()) return r + digits + QString(d.Exp - digits.size(), '0');
  return r + digits.left(d.Exp) + fs.DecimalSeparator + digits.mid(d.Exp);
}

}  // namespace

QString FormatFloat(const QString& mask, double value) { return FormatFloat(mask, value, FormatSettings()); }

QString FormatFloat(const QString& mask, double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (mask.isEmpty()) return FloatToStr(value, fs);

  // The sections of the last mask of this thread, parsed once: a run formats many numbers
  // through the same mask.
  struct TMascaraLida {
    QString Mask;
    TMaskSection Sections[3];  // positive, negative, zero (each falling back to the positive)
    bool NegativeSection = false;
  };
  thread_local TMascaraLida lida;
  if (lida.Mask.isEmpty() || lida.Mask != mask) {
    const QStringList sections = SplitSections(mask);
    auto sectionText = [&](int i) -> QString {
      if (i < sections.size() && !sections[i].isEmpty()) return sections[i];
      return sections[0];
    };
    for (int i = 0; i < 3; ++i) lida.Sections[i] = ParseSection(sectionText(i));
    lida.NegativeSection = sections.size() > 1 && !sections[1].isEmpty();
    lida.Mask = mask;
  }

  TDecimal d = DecimalOf(value);
  const bool negative = d.Len > 0 && d.Negative;
  bool useNegative = negative && lida.NegativeSection;
  const TMaskSection& sec = lida.Sections[useNegative ? 1 : 0];
  RoundDecimal(d, sec.fracPlaceholders);
  TTextoNumero out;
  if (d.Len == 0) {
    // Rounded to nothing: the zero section, without a sign.
    d.Negative = false;
    ApplySection(out, lida.Sections[2], d, fs);
    return TextoDe(out);
  }
  if (negative && !useNegative) out.append(u'-');
  ApplySection(out, sec, d, fs);
  return TextoDe(out);
}

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

QString FloatToStr(double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  return FormatGeneral(DecimalOf(value), fs);
}

QString IntToStr(long long v) { return QString::number(v); }

QString BoolToStr(bool v, bool useBoolStrs) {
  if (useBoolStrs) return v ? "True" : "False";
  return v ? "-1" : "0";
}

QString AnsiQuotedStr(const QString& s, QChar quote) {
  QString r = s;
  r.replace(quote, QString(2, quote));
  return quote + r + quote;
}

QString QuotedStr(const QString& s) { return AnsiQuotedStr(s, '\''); }

// ---- Dates to text ----

namespace {

QString Pad(int v, int width) { return QString::number(v).rightJustified(width, '0'); }

// out += Pad(v, width), and out += QString::number(v) with width 0, without a text in between
// (negative values take the texts themselves).
void AppendNumber(QString& out, int v, int width = 0) {
  if (v < 0) {
    out += width > 0 ? Pad(v, width) : QString::number(v);
    return;
  }
  char16_t digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int k = n; k < width; ++k) out += u'0';
  while (n > 0) out += QChar(digits[--n]);
}

void FormatDateTimeInto(QString& out, const QString& format, TDateTime value, const TFormatSettings& fs, int depth) {
  if (depth > 2) return;
  int year, month, day, hour, minute, sec, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, sec, msec);
  const int n = static_cast<int>(format.size());

  // An am/pm marker anywhere later makes hours run 1..12.
  auto ampmAhead = [&](int from) {
    for (int i = from; i < n; ++i) {
      if (format[i] == '"' || format[i] == '\'') {
        const QChar q = format[i];
        ++i;
        while (i < n && format[i] != q) ++i;
        continue;
      }
      const QString rest = format.mid(i, 5).toLower();
      if (rest.startsWith("am/pm") || rest.startsWith("a/p") || rest.startsWith("ampm")) return true;
    }
    return false;
  };

  QChar lastToken;
  int i = 0;
  while (i < n) {
    const QChar c = format[i];
    const QChar u = c.toUpper();
    auto runLength = [&]() {
      int j = i;
      while (j < n && format[j].toUpper() == u) ++j;
      return j - i;
    };
    if (c == '"' || c == '\'') {
      int j = i + 1;
      while (j < n && format[j] != c) out += format[j++];
      i = j + 1;
      continue;
    }
    if (c == '/') {
      out += fs.DateSeparator;
      ++i;
      continue;
    }
    if (c == ':') {
      out += fs.TimeSeparator;
      ++i;
      continue;
    }
    if (u == 'Y') {
      const int cnt = runLength();
      AppendNumber(out, cnt <= 2 ? year % 100 : year, cnt <= 2 ? 2 : 4);
      i += cnt;
    } else if (u == 'M') {
      const int cnt = runLength();
      if (lastToken == 'H' && cnt <= 2) {
        AppendNumber(out, minute, cnt == 1 ? 0 : 2);
      } else if (cnt == 1) {
        AppendNumber(out, month);
      } else if (cnt == 2) {
        AppendNumber(out, month, 2);
      } else if (cnt == 3) {
        out += fs.ShortMonthNames.value(month - 1);
      } else {
        out += fs.LongMonthNames.value(month - 1);
      }
      i += cnt;
    } else if (u == 'D') {
      const int cnt = runLength();
      const auto dow = [&] { return DayOfWeek(value) - 1; };
      if (cnt == 1)
        AppendNumber(out, day);
      else if (cnt == 2)
        AppendNumber(out, day, 2);
      else if (cnt == 3)
        out += fs.ShortDayNames.value(dow());
      else if (cnt == 4)
        out += fs.LongDayNames.value(dow());
      else if (cnt == 5)
        FormatDateTimeInto(out, fs.ShortDateFormat, value, fs, depth + 1);
      else
        FormatDateTimeInto(out, fs.LongDateFormat, value, fs, depth + 1);
      i += cnt;
    } else if (u == 'H') {
      const int cnt = runLength();
      int h = hour;
      if (ampmAhead(i + cnt)) {
        h = hour % 12;
        if (h == 0) h = 12;
      }
      AppendNumber(out, h, cnt == 1 ? 0 : 2);
      i += cnt;
    } else if (u == 'N') {
      const int cnt = runLength();
      AppendNumber(out, minute, cnt == 1 ? 0 : 2);
      i += cnt;
    } else if (u == 'S') {
      const int cnt = runLength();
      AppendNumber(out, sec, cnt == 1 ? 0 : 2);
      i += cnt;
    } else if (u == 'Z') {
      const int cnt = runLength();
      AppendNumber(out, msec, cnt >= 3 ? 3 : 0);
      i += cnt;
    } else if (u == 'T') {
      const int cnt = runLength();
      FormatDateTimeInto(out, cnt == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs, depth + 1);
      i += cnt;
    } else if (u == 'C') {
      FormatDateTimeInto(out, fs.ShortDateFormat, value, fs, depth + 1);
      if (ToTimeStamp(value).MSecs != 0) {
        out += ' ';
        FormatDateTimeInto(out, fs.LongTimeFormat, value, fs, depth + 1);
      }
      ++i;
    } else if (u == 'A') {
      const QString rest = format.mid(i, 5);
      if (rest.compare("am/pm", Qt::CaseInsensitive) == 0) {
        const QString t = hour < 12 ? rest.left(2) : rest.mid(3, 2);
        out += t;
        i += 5;
      } else if (rest.left(3).compare("a/p", Qt::CaseInsensitive) == 0) {
        out += hour < 12 ? rest[0] : rest[2];
        i += 3;
      } else if (rest.left(4).compare("ampm", Qt::CaseInsensitive) == 0) {
        out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
        i += 4;
      } else {
        out += c;
        ++i;
      }
    } else {
      out += c;
      ++i;
      continue;
    }
    if (c.isLetter()) lastToken = u;
  }
}

}  // namespace

QString FormatDateTime(const QString& format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs) {
  QString out;
  out.reserve(24);
  FormatDateTimeInto(out, format.isEmpty() ? QString("c") : format, value, fs, 0);
  return out;
}

QString DateToStr(TDateTime v) { return FormatDateTime(QStringLiteral("ddddd"), v); }
QString TimeToStr(TDateTime v) { return FormatDateTime("tt", v); }
QString DateTimeToStr(TDateTime v) { return FormatDateTime("c", v); }

// ---- Text to numbers ----

bool TryStrToFloat(const QString& s, double& out) { return TryStrToFloat(s, out, FormatSettings()); }

bool TryStrToFloat(const QString& s, double& out, const TFormatSettings& fs) {
  const QString t = s.trimmed();
  std::string text;
  int i = 0;
  const int n = static_cast<int>(t.size());
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') text.push_back('-');
    ++i;
  }
  int digits = 0;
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
  t = t.mid(i);
  bool negative = false;
  if (!t.isEmpty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t = t.mid(1);
  }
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
  const qulonglong mag = t.toULongLong(&ok, base);
  if (!ok) return false;
  if (negative) {
    if (mag > static_cast<qulonglong>(std::numeric_limits<long long>::max()) + 1ULL) return false;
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
  for (QChar c : shortDateFormat) {
    const QChar u = c.toUpper();
    if (u == 'D') return TDateOrder::DMY;
    if (u == 'M') return TDateOrder::MDY;
    if (u == 'Y') return TDateOrder::YMD;
  }
  return TDateOrder::DMY;
}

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
    if (yl <= 2) {
      const int centuryBase = currentYear - fs.TwoDigitYearCenturyWindow;
      y += centuryBase / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase) y += 100;
    }
  }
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
    sc.SetPos(p);
  }
  const bool am = sc.Word(fs.TimeAMString) || sc.Word("AM");
  const bool pm = !am && (sc.Word(fs.TimePMString) || sc.Word("PM"));
  if (am || pm) {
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
  if (ScanDate(sc, d, fs)) {
    sc.SkipBlanks();
    if (!sc.AtEnd() && !ScanTime(sc, t, fs)) return false;
  } else {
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
  QStringList list;
  const int n = static_cast<int>(text.size());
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
      if (p + 1 >= n) list << QString();
      do {
        ++p;
      } while (!strictDelimiter && isBlank(p));
    }
  }
  return list;
}

QString ListToDelimitedText(const QStringList& list, QChar delimiter, QChar quoteChar, bool strictDelimiter) {
  if (list.size() == 1 && list[0].isEmpty()) return QString(2, quoteChar);
  QStringList parts;
  for (const QString& s : list) {
    bool quote = false;
    for (QChar c : s) {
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
