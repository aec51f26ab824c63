#include "platform/rtl/SysUtils.h"

// Numbers and date-times to text: FormatFloat, FloatToStr and FormatDateTime with their masks and
// format tokens.

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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
      if (hour != 0 || minute != 0 || sec != 0 || msec != 0) {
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
