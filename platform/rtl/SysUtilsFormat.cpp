#include "platform/rtl/SysUtils.h"

// Numbers and date-times to text: FormatFloat, FloatToStr and FormatDateTime with their masks and
// format tokens.

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// The 15-digit rounding of a in [1e-5, 1e15) worked out exactly in integers: a = m x 2^e (m of 53
// bits) and, with E the decade of a (10^E <= a < 10^(E+1)) and s = 14 - E in 0..19 (0..20 while
// E is still a guess one short), a x 10^s = m x 5^s x 2^(e+s), where m x 5^s fits 100 bits and
// e+s < 0. Its whole part q holds the 15 digits; the bits shifted out, against half of 2^-(e+s),
// say which way q rounds. An exact half is left to the fixed-precision path (false), as is any
// value out of the range.
bool DecimalOfScaled(double a, bool negative, TDecimal& d) {
  if (!(a >= 1e-5 && a < 1e15)) return false;
  static constexpr std::uint64_t kPow5[] = {1ULL, 5ULL, 25ULL, 125ULL, 625ULL, 3125ULL, 15625ULL, 78125ULL,
                                            390625ULL, 1953125ULL, 9765625ULL, 48828125ULL, 244140625ULL,
                                            1220703125ULL, 6103515625ULL, 30517578125ULL, 152587890625ULL,
                                            762939453125ULL, 3814697265625ULL, 19073486328125ULL,
                                            95367431640625ULL};
  constexpr std::uint64_t kLow15 = 100000000000000ULL;  // 10^14
  constexpr std::uint64_t kTop15 = 1000000000000000ULL;  // 10^15
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  const int biased = static_cast<int>(bits >> 52);  // a is positive and normal here
  const std::uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int e = biased - 1075;
  // The decade from the binary exponent: 2^(e+52) <= a < 2^(e+53) gives E or E - 1
  // (78913 / 2^18 is log10(2) from below).
  int decade = ((e + 52) * 78913) >> 18;
  unsigned __int128 q = 0;
  unsigned __int128 rest = 0;
  int shift = 0;
  for (int tries = 0; tries < 2; ++tries) {
    const int sc = 14 - decade;
    shift = -(e + sc);
    if (sc < 0 || sc > 20 || shift <= 0 || shift >= 120) return false;
    const unsigned __int128 p = static_cast<unsigned __int128>(m) * kPow5[sc];
    q = p >> shift;
    rest = p - (q << shift);
    if (q < kTop15) break;
    ++decade;
  }
  if (q < kLow15 || q >= kTop15) return false;
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rest == half) return false;
  std::uint64_t digits = static_cast<std::uint64_t>(q) + (rest > half ? 1 : 0);
  d.Negative = negative;
  d.Exp = decade + 1;
  if (digits == kTop15) {
    d.Digits[0] = '1';
    d.Len = 1;
    ++d.Exp;
    return true;
  }
  // The 15 digits two at a time, then the trailing zeros dropped (the first digit is never 0).
  static constexpr auto kPairs = [] {
    std::array<char, 200> p{};
    for (int i = 0; i < 100; ++i) {
      p[2 * i] = static_cast<char>('0' + i / 10);
      p[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return p;
  }();
  for (int i = 13; i >= 1; i -= 2) {
    const auto pair = static_cast<unsigned>(digits % 100);
    digits /= 100;
    d.Digits[i] = kPairs[2 * pair];
    d.Digits[i + 1] = kPairs[2 * pair + 1];
  }
  d.Digits[0] = static_cast<char>('0' + digits);
  int len = 15;
  while (d.Digits[len - 1] == '0') --len;
  d.Len = len;
  return true;
}

// The 15-digit rounding read off the shortest text that reads back as the value, without the
// costly fixed-precision conversion. For a normal double a in [10^E, 10^(E+1)), half its ulp is at
// most a x 2^-53 < 10^(E+1) x 2^-53 = 0.111 x 10^(E-14), and 10^(E-14) is one unit of the 15th
// digit; the shortest text S lies within half an ulp of a, in the same decade or at the power of
// ten closing it (a power of ten between them would be shorter still). So:
// - S of at most 15 digits is a point of the 15-digit grid nearer to a than 0.111 units: the
//   nearest one, the rounding itself;
// - S of 16 or 17 digits whose 16th and 17th digits (t, 00..99) keep 12 hundredths of a unit away
//   from the half (|t - 50| >= 12) rounds to 15 digits as a does, as no half-way point lies
//   between them.
// Otherwise (a subnormal value, or a text too near a half) false: the fixed-precision path decides.
bool DecimalOfShortest(double a, bool negative, TDecimal& d) {
  if (!(a >= std::numeric_limits<double>::min() && a <= std::numeric_limits<double>::max())) return false;
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  d = DecimalFromChars(buf, res.ptr, negative);
  if (d.Len <= 15) return true;
  const int t = (d.Digits[15] - '0') * 10 + (d.Len > 16 ? d.Digits[16] - '0' : 0);
  if (t > 38 && t < 62) return false;
  RoundDecimal(d, 15 - d.Exp);
  return true;
}

// The value rounded to 15 significant digits, the precision the platform formats doubles with:
// 82.30 * 0.15 (12.344999999999999 in binary) reads as 12.345 here.
TDecimal DecimalOf(double v, int precision = 15) {
  char buf[64];
  const double a = std::fabs(v);
  if (precision == 15) {
    TDecimal d;
    if (a == 0) {
      d.Negative = std::signbit(v);
      return d;
    }
    if (DecimalOfScaled(a, std::signbit(v), d) || DecimalOfShortest(a, std::signbit(v), d)) return d;
  }
  precision = std::clamp(precision, 1, TDecimal::kMaxDigits - 1);
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision - 1);
  return DecimalFromChars(buf, res.ptr, std::signbit(v));
}

// One token of a format section.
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
  bool plain = true;  // placeholders only, no literal text ("#,##0.00", "0.00", "0")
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
  sec.plain = std::none_of(sec.tokens.begin(), sec.tokens.end(),
                           [](const TMaskToken& t) { return t.kind == TMaskToken::Literal; });
  return sec;
}

// The text of a number is put together here and made a QString once.
using TTextoNumero = QVarLengthArray<char16_t, 96>;

QString TextoDe(const TTextoNumero& t) {
  return QString(reinterpret_cast<const QChar*>(t.constData()), static_cast<qsizetype>(t.size()));
}

// The text of d through a section, after a minus sign when `minus`.
QString ApplySection(const TMaskSection& sec, const TDecimal& d, bool minus, const TFormatSettings& fs) {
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
  const char16_t thousand = fs.ThousandSeparator.unicode();
  if (sec.plain) {
    // Placeholders only: the integer digits (one thousands separator before each group of three
    // but the first) and the fraction when there is one, written straight into the result.
    const int separators = sec.thousands && count > 0 ? (count - 1) / 3 : 0;
    QString r(static_cast<qsizetype>((minus ? 1 : 0) + count + separators + (fracLen > 0 ? 1 + fracLen : 0)),
              Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(r.data());
    if (minus) *w++ = u'-';
    for (int j = 0; j < count; ++j) {
      *w++ = intDigit(j);
      const int remaining = count - j - 1;
      if (sec.thousands && remaining > 0 && remaining % 3 == 0) *w++ = thousand;
    }
    if (fracLen > 0) {
      *w++ = fs.DecimalSeparator.unicode();
      for (int m = 0; m < fracLen; ++m) *w++ = fracDigit(m);
    }
    return r;
  }
  TTextoNumero out;
  if (minus) out.append(u'-');
  const int extra = count - sec.intPlaceholders;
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
  return TextoDe(out);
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
  if (d.Len == 0) {
    // Rounded to nothing: the zero section, without a sign.
    d.Negative = false;
    return ApplySection(lida.Sections[2], d, false, fs);
  }
  return ApplySection(sec, d, negative && !useNegative, fs);
}

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

QString FloatToStr(double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  return FormatGeneral(DecimalOf(value), fs);
}


// ---- Dates to text ----

namespace {

// The text of a date-time is put together here and made a QString once.
using TTextoData = QVarLengthArray<char16_t, 64>;

void AppendText(TTextoData& out, const QString& s) {
  out.append(reinterpret_cast<const char16_t*>(s.constData()), s.size());
}

// The digits of v, zero-padded on the left to width (a negative value as
// QString::number(v).rightJustified(width, '0') writes it).
void AppendNumber(TTextoData& out, int v, int width) {
  if (v < 0) {
    AppendText(out, QString::number(v).rightJustified(width, '0'));
    return;
  }
  char16_t digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int k = n; k < width; ++k) out.append(u'0');
  while (n > 0) out.append(digits[--n]);
}

// A date-time decoded once for all the tokens of a format and of the formats it names: the date
// when a token first needs it, the time likewise.
class TPartesData {
 public:
  explicit TPartesData(TDateTime value) : Value(value) {}
  const TPartesData& Date() const {
    if (!m_date) {
      DecodeDate(Value, Year, Month, Day);
      m_date = true;
    }
    return *this;
  }
  const TPartesData& Time() const {
    if (!m_time) {
      DecodeTime(Value, Hour, Minute, Sec, MSec);
      m_time = true;
    }
    return *this;
  }
  const TDateTime Value;
  mutable int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Sec = 0, MSec = 0;

 private:
  mutable bool m_date = false;
  mutable bool m_time = false;
};

// One step of a format read into steps.
struct TPassoData {
  enum Tipo : quint8 {
    Texto,          // literal text of the format
    SepData,        // the date separator of the settings
    SepHora,        // the time separator of the settings
    Numero,         // a field, zero-padded to Largura
    MesCurto,       // mmm
    MesLongo,       // mmmm
    DiaCurto,       // ddd
    DiaLongo,       // dddd
    AmPmDoFormato,  // am/pm, a/p: the format's own text before or after noon
    AmPmDoAjuste,   // ampm: the settings' texts
    Aninhado,       // a format of the settings (ddddd, dddddd, t, tt)
    DataEHora,      // c: the short date, then the long time when there is one
  };
  enum Campo : quint8 { Ano2, Ano4, Mes, Dia, Hora, Hora12, Minuto, Segundo, Milis };
  enum Formato : quint8 { DataCurta, DataLonga, HoraCurta, HoraLonga };
  Tipo tipo = Texto;
  quint8 campo = 0;  // Campo for Numero, Formato for Aninhado
  quint8 largura = 0;
  int inicio = 0, tamanho = 0;    // Texto; AmPmDoFormato: the text before noon
  int inicio2 = 0, tamanho2 = 0;  // AmPmDoFormato: the text after noon
};

struct TFormatoDataLido {
  QString Formato;
  QString Texto;  // the literal texts of the steps, one after another
  std::vector<TPassoData> Passos;
};

// Tokens: quoted text is literal; "/" and ":" are the separators; runs of one letter (any case)
// make a token, m after an h is minutes; an am/pm marker anywhere later makes hours run 1..12.
TFormatoDataLido LerFormatoData(const QString& format) {
  TFormatoDataLido f;
  f.Formato = format;
  const int n = static_cast<int>(format.size());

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
  auto step = [&](TPassoData::Tipo tipo, int campo = 0, int largura = 0) {
    TPassoData p;
    p.tipo = tipo;
    p.campo = static_cast<quint8>(campo);
    p.largura = static_cast<quint8>(largura);
    f.Passos.push_back(p);
  };
  auto literal = [&](QChar c) {
    if (f.Passos.empty() || f.Passos.back().tipo != TPassoData::Texto) {
      step(TPassoData::Texto);
      f.Passos.back().inicio = static_cast<int>(f.Texto.size());
    }
    f.Texto += c;
    ++f.Passos.back().tamanho;
  };
  auto ampmTexts = [&](const QString& am, const QString& pm) {
    step(TPassoData::AmPmDoFormato);
    TPassoData& p = f.Passos.back();
    p.inicio = static_cast<int>(f.Texto.size());
    p.tamanho = static_cast<int>(am.size());
    f.Texto += am;
    p.inicio2 = static_cast<int>(f.Texto.size());
    p.tamanho2 = static_cast<int>(pm.size());
    f.Texto += pm;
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
      while (j < n && format[j] != c) literal(format[j++]);
      i = j + 1;
      continue;
    }
    if (c == '/' || c == ':') {
      step(c == '/' ? TPassoData::SepData : TPassoData::SepHora);
      ++i;
      continue;
    }
    const int cnt = u == 'C' || u == 'A' ? 1 : runLength();
    if (u == 'Y') {
      step(TPassoData::Numero, cnt <= 2 ? TPassoData::Ano2 : TPassoData::Ano4, cnt <= 2 ? 2 : 4);
    } else if (u == 'M') {
      if (lastToken == 'H' && cnt <= 2)
        step(TPassoData::Numero, TPassoData::Minuto, cnt == 1 ? 0 : 2);
      else if (cnt <= 2)
        step(TPassoData::Numero, TPassoData::Mes, cnt == 1 ? 0 : 2);
      else
        step(cnt == 3 ? TPassoData::MesCurto : TPassoData::MesLongo);
    } else if (u == 'D') {
      if (cnt <= 2)
        step(TPassoData::Numero, TPassoData::Dia, cnt == 1 ? 0 : 2);
      else if (cnt <= 4)
        step(cnt == 3 ? TPassoData::DiaCurto : TPassoData::DiaLongo);
      else
        step(TPassoData::Aninhado, cnt == 5 ? TPassoData::DataCurta : TPassoData::DataLonga);
    } else if (u == 'H') {
      step(TPassoData::Numero, ampmAhead(i + cnt) ? TPassoData::Hora12 : TPassoData::Hora, cnt == 1 ? 0 : 2);
    } else if (u == 'N' || u == 'S') {
      step(TPassoData::Numero, u == 'N' ? TPassoData::Minuto : TPassoData::Segundo, cnt == 1 ? 0 : 2);
    } else if (u == 'Z') {
      step(TPassoData::Numero, TPassoData::Milis, cnt >= 3 ? 3 : 0);
    } else if (u == 'T') {
      step(TPassoData::Aninhado, cnt == 1 ? TPassoData::HoraCurta : TPassoData::HoraLonga);
    } else if (u == 'C') {
      step(TPassoData::DataEHora);
    } else if (u == 'A') {
      const QString rest = format.mid(i, 5);
      if (rest.compare("am/pm", Qt::CaseInsensitive) == 0) {
        ampmTexts(rest.left(2), rest.mid(3, 2));
        i += 5;
      } else if (rest.left(3).compare("a/p", Qt::CaseInsensitive) == 0) {
        ampmTexts(QString(rest[0]), QString(rest[2]));
        i += 3;
      } else if (rest.left(4).compare("ampm", Qt::CaseInsensitive) == 0) {
        step(TPassoData::AmPmDoAjuste);
        i += 4;
      } else {
        literal(c);
        ++i;
      }
    } else {
      literal(c);
      ++i;
      continue;
    }
    if (u != 'A') i += cnt;
    if (c.isLetter()) lastToken = u;
  }
  return f;
}

// The formats of this thread already read, kept while there are few: a run formats many
// date-times through the same formats. Entries stay in place while a format is written (the
// formats it names are read into new ones); the set is emptied only before a new format.
std::vector<std::unique_ptr<TFormatoDataLido>>& FormatosDataLidos() {
  thread_local std::vector<std::unique_ptr<TFormatoDataLido>> lidos;
  return lidos;
}

const TFormatoDataLido& FormatoDataLido(const QString& format) {
  auto& lidos = FormatosDataLidos();
  for (const auto& l : lidos)
    if (l->Formato == format) return *l;
  lidos.push_back(std::make_unique<TFormatoDataLido>(LerFormatoData(format)));
  return *lidos.back();
}

void EscreverData(TTextoData& out, const TFormatoDataLido& f, const TPartesData& p, const TFormatSettings& fs,
                  int depth) {
  if (depth > 2) return;
  const auto nested = [&](int formato) {
    const QString& text = formato == TPassoData::DataCurta   ? fs.ShortDateFormat
                          : formato == TPassoData::DataLonga ? fs.LongDateFormat
                          : formato == TPassoData::HoraCurta ? fs.ShortTimeFormat
                                                             : fs.LongTimeFormat;
    EscreverData(out, FormatoDataLido(text), p, fs, depth + 1);
  };
  const char16_t* texto = reinterpret_cast<const char16_t*>(f.Texto.constData());
  for (const TPassoData& s : f.Passos) {
    switch (s.tipo) {
      case TPassoData::Texto:
        out.append(texto + s.inicio, s.tamanho);
        break;
      case TPassoData::SepData:
        out.append(fs.DateSeparator.unicode());
        break;
      case TPassoData::SepHora:
        out.append(fs.TimeSeparator.unicode());
        break;
      case TPassoData::Numero: {
        int v = 0;
        switch (s.campo) {
          case TPassoData::Ano2: v = p.Date().Year % 100; break;
          case TPassoData::Ano4: v = p.Date().Year; break;
          case TPassoData::Mes: v = p.Date().Month; break;
          case TPassoData::Dia: v = p.Date().Day; break;
          case TPassoData::Hora: v = p.Time().Hour; break;
          case TPassoData::Hora12:
            v = p.Time().Hour % 12;
            if (v == 0) v = 12;
            break;
          case TPassoData::Minuto: v = p.Time().Minute; break;
          case TPassoData::Segundo: v = p.Time().Sec; break;
          default: v = p.Time().MSec; break;
        }
        AppendNumber(out, v, s.largura);
        break;
      }
      case TPassoData::MesCurto:
        AppendText(out, fs.ShortMonthNames.value(p.Date().Month - 1));
        break;
      case TPassoData::MesLongo:
        AppendText(out, fs.LongMonthNames.value(p.Date().Month - 1));
        break;
      case TPassoData::DiaCurto:
        AppendText(out, fs.ShortDayNames.value(DayOfWeek(p.Value) - 1));
        break;
      case TPassoData::DiaLongo:
        AppendText(out, fs.LongDayNames.value(DayOfWeek(p.Value) - 1));
        break;
      case TPassoData::AmPmDoFormato:
        if (p.Time().Hour < 12)
          out.append(texto + s.inicio, s.tamanho);
        else
          out.append(texto + s.inicio2, s.tamanho2);
        break;
      case TPassoData::AmPmDoAjuste:
        AppendText(out, p.Time().Hour < 12 ? fs.TimeAMString : fs.TimePMString);
        break;
      case TPassoData::Aninhado:
        nested(s.campo);
        break;
      case TPassoData::DataEHora:
        nested(TPassoData::DataCurta);
        if (const TPartesData& t = p.Time(); t.Hour != 0 || t.Minute != 0 || t.Sec != 0 || t.MSec != 0) {
          out.append(u' ');
          nested(TPassoData::HoraLonga);
        }
        break;
    }
  }
}

}  // namespace

QString FormatDateTime(const QString& format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs) {
  const TPartesData p(value);
  auto& lidos = FormatosDataLidos();
  if (lidos.size() > 32) lidos.clear();
  TTextoData out;
  EscreverData(out, FormatoDataLido(format.isEmpty() ? QStringLiteral("c") : format), p, fs, 0);
  return QString(reinterpret_cast<const QChar*>(out.constData()), static_cast<qsizetype>(out.size()));
}

QString DateToStr(TDateTime v) { return FormatDateTime(QStringLiteral("ddddd"), v); }
QString TimeToStr(TDateTime v) { return FormatDateTime("tt", v); }
QString DateTimeToStr(TDateTime v) { return FormatDateTime("c", v); }
