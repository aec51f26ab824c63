#include "platform/data/DataPacket.h"
#include "platform/data/DataPacketXml.h"

#include <QIODevice>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/data/DataPacketText.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"

// Writing the client-dataset XML packet (its reading: DataPacket.cpp).

namespace {

using namespace PacoteXmlTexto;

struct TTypeName {
  const char* FieldType;
  const char* SubType;  // nullptr when none
};

TTypeName PacketTypeName(TFieldType t) {
  switch (t) {
    case ftString:
      return {"string", nullptr};
    case ftFixedChar:
      return {"string", "FixedChar"};
    case ftWideString:
      return {"string.uni", nullptr};
    case ftSmallint:
      return {"i2", nullptr};
    case ftInteger:
      return {"i4", nullptr};
    case ftLargeint:
      return {"i8", nullptr};
    case ftBoolean:
      return {"boolean", nullptr};
    case ftFloat:
      return {"r8", nullptr};
    case ftCurrency:
      return {"r8", "Money"};
    case ftBCD:
      return {"fixed", nullptr};
    case ftFMTBcd:
      return {"fixedFMT", nullptr};
    case ftDate:
      return {"date", nullptr};
    case ftTime:
      return {"time", nullptr};
    case ftDateTime:
      return {"dateTime", nullptr};
    case ftTimeStamp:
      return {"SQLdateTime", nullptr};
    case ftMemo:
      return {"bin.hex", "Text"};
    case ftWideMemo:
      return {"bin.hex", "WideText"};
    case ftBlob:
      return {"bin.hex", "Binary"};
    case ftBytes:
      return {"bytes", nullptr};
    case ftUnknown:
      break;
  }
  return {"string", nullptr};
}

bool IsNullPacketValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Characters an XML document cannot hold (controls other than tab, line feed and carriage
// return, lone surrogates, U+FFFE and U+FFFF) are written in text values as _xHHHH_, and so is
// the "_" that starts a text already of that form; the reader turns every _xHHHH_ back.
bool XmlForbids(QStringView s, qsizetype i) {
  const char16_t c = s.at(i).unicode();
  if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
  if (c == 0xFFFE || c == 0xFFFF) return true;
  if (QChar::isHighSurrogate(c)) return !(i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode()));
  if (QChar::isLowSurrogate(c)) return !(i > 0 && QChar::isHighSurrogate(s.at(i - 1).unicode()));
  return false;
}

// The first character of the text that is written escaped; -1 when none is. Only controls, "_",
// surrogates and U+FFFE/U+FFFF can be.
qsizetype FirstEscapedAt(QStringView s) {
  const char16_t* p = s.utf16();
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c >= 0x20 && c != u'_' && (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE) continue;
    if (XmlForbids(s, i) || IsHexEscapeAt(s, i)) return i;
  }
  return -1;
}

// The text with its escapes (from position from, the first one escaped).
QString EscapeText(QStringView s, qsizetype from) {
  QString out = s.left(from).toString();
  for (qsizetype i = from; i < s.size(); ++i) {
    if (XmlForbids(s, i) || IsHexEscapeAt(s, i))
      out += QStringLiteral("_x") + QString::number(s.at(i).unicode(), 16).toUpper().rightJustified(4, '0') + '_';
    else
      out += s.at(i);
  }
  return out;
}

// ---- Writing the packet ----
// The text goes straight into one buffer, as libxml2's text writer wrote it: no indentation,
// an element without content closed with "/>", and in attribute values &, <, >, " and the tab,
// line feed and carriage return as references; values end at a NUL, as C strings do.

void AppendEscaped(QByteArray& out, const char* s, qsizetype n) {
  qsizetype from = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char* ref;
    switch (s[i]) {
      case '&':
        ref = "&amp;";
        break;
      case '<':
        ref = "&lt;";
        break;
      case '>':
        ref = "&gt;";
        break;
      case '"':
        ref = "&quot;";
        break;
      case '\t':
        ref = "&#9;";
        break;
      case '\n':
        ref = "&#10;";
        break;
      case '\r':
        ref = "&#13;";
        break;
      case '\0':
        out.append(s + from, i - from);
        return;
      default:
        continue;
    }
    out.append(s + from, i - from);
    out.append(ref);
    from = i + 1;
  }
  out.append(s + from, n - from);
}

void AppendEscaped(QByteArray& out, const QByteArray& s) { AppendEscaped(out, s.constData(), s.size()); }

// Room for n more bytes at the end of out, where the next bytes are written in place; Cut then
// drops what was not used.
char* Room(QByteArray& out, qsizetype n) {
  const qsizetype size = out.size();
  out.resize(size + n);
  return out.data() + size;
}
void Cut(QByteArray& out, const char* end) { out.resize(end - out.constData()); }

// Room a text of n characters takes at most with its escapes.
constexpr qsizetype EscapedRoom(qsizetype n) { return 6 * n; }

// The UTF-8 of a text with the attribute escapes, at o (room: EscapedRoom); where it ends, or
// nullptr at a lone surrogate (Qt's own conversion decides what that becomes). Plain: the text as
// it is, nullptr as well at a character to write as _xHHHH_ (then EscapeText comes first).
template <bool Plain>
char* WriteEscaped(char* o, QStringView s) {
  const char16_t* p = s.utf16();
  const qsizetype n = s.size();
  const auto put = [&o](const char* ref, int len) {
    std::memcpy(o, ref, static_cast<size_t>(len));
    o += len;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const char32_t c = p[i];
    if (c < 0x80) {
      switch (c) {
        case u'&':
          put("&amp;", 5);
          break;
        case u'<':
          put("&lt;", 4);
          break;
        case u'>':
          put("&gt;", 4);
          break;
        case u'"':
          put("&quot;", 6);
          break;
        case u'\t':
          put("&#9;", 4);
          break;
        case u'\n':
          put("&#10;", 5);
          break;
        case u'\r':
          put("&#13;", 5);
          break;
        case 0:
          if constexpr (Plain) return nullptr;
          return o;
        case u'_':
          if constexpr (Plain)
            if (IsHexEscapeAt(s, i)) return nullptr;
          *o++ = '_';
          break;
        default:
          if constexpr (Plain)
            if (c < 0x20) return nullptr;
          *o++ = static_cast<char>(c);
      }
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
      const char32_t u = QChar::surrogateToUcs4(static_cast<char16_t>(c), p[i + 1]);
      ++i;
      *o++ = static_cast<char>(0xF0 | (u >> 18));
      *o++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (u & 0x3F));
    } else if (QChar::isSurrogate(c) || (Plain && c >= 0xFFFE)) {
      return nullptr;
    } else {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return o;
}

// The UTF-8 of a text with the attribute escapes, without a copy of the text in between.
void AppendEscaped(QByteArray& out, QStringView s) {
  const qsizetype start = out.size();
  char* const end = WriteEscaped<false>(Room(out, EscapedRoom(s.size())), s);
  if (end) {
    Cut(out, end);
    return;
  }
  out.resize(start);
  AppendEscaped(out, s.toUtf8());
}

// A text value: its escaped characters as _xHHHH_, then the attribute escapes.
void AppendText(QByteArray& out, QStringView s) {
  const qsizetype start = out.size();
  if (char* const end = WriteEscaped<true>(Room(out, EscapedRoom(s.size())), s)) {
    Cut(out, end);
    return;
  }
  out.resize(start);
  const qsizetype from = FirstEscapedAt(s);
  if (from < 0)
    AppendEscaped(out, s);  // a NUL ends the text
  else
    AppendEscaped(out, EscapeText(s, from));
}

// Room the text of a whole number or of a double takes at most.
constexpr qsizetype kIntegerRoom = 20;
constexpr qsizetype kFixedRoom = 400;  // 17 digits, 324 zeros, a sign and a point

char* WriteInteger(char* o, long long v) { return std::to_chars(o, o + kIntegerRoom, v).ptr; }

void AppendInteger(QByteArray& out, long long v) { Cut(out, WriteInteger(Room(out, kIntegerRoom), v)); }

// The shortest text that reads back as the same double, without exponent: what
// QString::number(d, 'f', QLocale::FloatingPointShortest) writes ("0" for -0). At o (room:
// kFixedRoom); where it ends.
char* WriteShortestFixed(char* o, double d) {
  if (!std::isfinite(d)) {
    const QByteArray t = QString::number(d, 'f', QLocale::FloatingPointShortest).toLatin1();
    std::memcpy(o, t.constData(), static_cast<size_t>(t.size()));
    return o + t.size();
  }
  // A whole number below 2^53 is its integer's digits (the only text of that precision or less
  // between its neighbours; "0" for -0).
  if (std::fabs(d) < 9007199254740992.0 && d == std::trunc(d)) return WriteInteger(o, static_cast<long long>(d));
  // An amount of cents below 10^13, the double nearest to it: its digits, with one or two
  // decimals. Doubles there are less than 1/256 apart, so no other text of two decimals or
  // fewer reads back as the same double.
  if (std::fabs(d) < 1e13) {
    const long long c = std::llround(d * 100);
    if (static_cast<double>(c) / 100 == d) {
      if (c < 0) *o++ = '-';
      const long long u = c < 0 ? -c : c;
      o = WriteInteger(o, u / 100);
      const int centavos = static_cast<int>(u % 100);
      *o++ = '.';
      *o++ = static_cast<char>('0' + centavos / 10);
      if (centavos % 10) *o++ = static_cast<char>('0' + centavos % 10);
      return o;
    }
  }
  char s[40];
  const auto r = std::to_chars(s, s + sizeof s, d, std::chars_format::scientific);
  const char* p = s;
  const char* const end = r.ptr;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[24];
  int n = 0;
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  int e = 0;
  if (p != end) ++p;
  bool minus = false;
  if (p != end && (*p == '+' || *p == '-')) minus = *p++ == '-';
  for (; p != end; ++p) e = e * 10 + (*p - '0');
  if (minus) e = -e;
  if (n == 1 && digits[0] == '0') {
    *o++ = '0';
    return o;
  }
  if (negative) *o++ = '-';
  // value = d0.d1d2... x 10^e
  if (e < 0) {
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', static_cast<size_t>(-e - 1));
    o += -e - 1;
    std::memcpy(o, digits, static_cast<size_t>(n));
    return o + n;
  }
  for (int i = 0; i <= e; ++i) *o++ = i < n ? digits[i] : '0';
  if (n > e + 1) {
    *o++ = '.';
    std::memcpy(o, digits + e + 1, static_cast<size_t>(n - e - 1));
    o += n - e - 1;
  }
  return o;
}

void AppendShortestFixed(QByteArray& out, double d) { Cut(out, WriteShortestFixed(Room(out, kFixedRoom), d)); }

// A date of the years 1000 to 9999 as yyyymmdd at o (room: kDateRoom); nullptr for any other.
constexpr qsizetype kDateRoom = 8;
char* WriteDate(char* o, const QDate& d) {
  int y = 0, m = 0, dd = 0;
  if (d.isValid()) d.getDate(&y, &m, &dd);
  if (y < 1000 || y > 9999) return nullptr;
  *o++ = static_cast<char>('0' + y / 1000);
  *o++ = static_cast<char>('0' + y / 100 % 10);
  *o++ = static_cast<char>('0' + y / 10 % 10);
  *o++ = static_cast<char>('0' + y % 10);
  *o++ = static_cast<char>('0' + m / 10);
  *o++ = static_cast<char>('0' + m % 10);
  *o++ = static_cast<char>('0' + dd / 10);
  *o++ = static_cast<char>('0' + dd % 10);
  return o;
}

// A value already of its field's kind is read in place; any other goes through the field's
// conversion.
void AppendValue(QByteArray& out, const QVariant& v, TFieldType t) {
  const int id = v.typeId();
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
      if (id == QMetaType::Int)
        AppendInteger(out, *static_cast<const int*>(v.constData()));
      else if (id == QMetaType::LongLong)
        AppendInteger(out, *static_cast<const qlonglong*>(v.constData()));
      else
        AppendInteger(out, TField::ConvertToType(v, ftLargeint).toLongLong());
      return;
    case ftBoolean:
      out.append(TField::ConvertToType(v, ftBoolean).toBool() ? "TRUE" : "FALSE");
      return;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      AppendShortestFixed(out, id == QMetaType::Double ? *static_cast<const double*>(v.constData())
                                                       : TField::ConvertToType(v, ftFloat).toDouble());
      return;
    case ftDate: {
      const QDate d = id == QMetaType::QDate ? *static_cast<const QDate*>(v.constData())
                                             : TField::ConvertToType(v, ftDate).toDate();
      if (char* const end = WriteDate(Room(out, kDateRoom), d)) {
        Cut(out, end);
        return;
      }
      out.resize(out.size() - kDateRoom);
      AppendEscaped(out, d.toString(kDateFormat).toUtf8());
      return;
    }
    case ftTime:
      AppendEscaped(out, TField::ConvertToType(v, ftTime).toTime().toString(kTimeFormat).toUtf8());
      return;
    case ftDateTime:
    case ftTimeStamp:
      AppendEscaped(out, TField::ConvertToType(v, ftDateTime).toDateTime().toString(kDateTimeFormat).toUtf8());
      return;
    case ftBlob:
    case ftBytes:
      out.append(TField::ConvertToType(v, ftBlob).toByteArray().toBase64());
      return;
    default:
      if (id == QMetaType::QString)
        AppendText(out, *static_cast<const QString*>(v.constData()));
      else
        AppendText(out, v.toString());
  }
}

// Elements and attributes in the order given; an element's start tag stays open for its
// attributes until content or its end comes.
class TXmlWriter {
 public:
  explicit TXmlWriter(QByteArray& out) : m_out(out) {}
  void Start(const char* name) {
    CloseStartTag();
    m_out.push_back('<');
    m_out.append(name);
    m_open.push_back(name);
    m_startOpen = true;
  }
  // The attribute's name; its value follows through the Append functions, then EndAttr.
  void BeginAttr(const char* name) {
    m_out.push_back(' ');
    AppendName(name);
    m_out.append("=\"");
  }
  void EndAttr() { m_out.push_back('"'); }
  // An attribute whose name, with its leading blank, "=" and opening quote, is given whole.
  void BeginAttrPrefix(const QByteArray& prefix) { m_out.append(prefix.constData(), prefix.size()); }
  void Attr(const char* name, const QString& value) {
    BeginAttr(name);
    AppendEscaped(m_out, value.toUtf8());
    EndAttr();
  }
  void Attr(const char* name, const char* value) {
    BeginAttr(name);
    AppendEscaped(m_out, value, static_cast<qsizetype>(std::strlen(value)));
    EndAttr();
  }
  void Attr(const char* name, long long value) {
    BeginAttr(name);
    AppendInteger(m_out, value);
    EndAttr();
  }
  void End() {
    if (m_startOpen) {
      m_out.append("/>");
      m_startOpen = false;
    } else {
      m_out.append("</");
      m_out.append(m_open.back());
      m_out.push_back('>');
    }
    m_open.pop_back();
  }
  QByteArray& Out() { return m_out; }
  // Where the text ends and whether the last start tag is still open: Rewind goes back there,
  // dropping the one element started since.
  struct TMark {
    qsizetype Size;
    bool StartOpen;
  };
  TMark Mark() const { return {m_out.size(), m_startOpen}; }
  void Rewind(const TMark& m) {
    m_out.resize(m.Size);
    m_startOpen = m.StartOpen;
    m_open.pop_back();
  }

 private:
  void CloseStartTag() {
    if (!m_startOpen) return;
    m_out.push_back('>');
    m_startOpen = false;
  }
  void AppendName(const char* name) { m_out.append(name); }

  QByteArray& m_out;
  std::vector<const char*> m_open;
  bool m_startOpen = false;
};

// attrPrefixes: per field definition, its attribute's text up to the value (' NAME="').
void WriteRow(TXmlWriter& w, const TFieldDefs& defs, const std::vector<QByteArray>& attrPrefixes,
              const QVector<QVariant>& values, int rowState) {
  const TXmlWriter::TMark mark = w.Mark();
  w.Start("ROW");
  try {
    if (rowState) w.Attr("RowState", static_cast<long long>(rowState));
    const int n = std::min(defs.Count(), static_cast<int>(values.size()));
    QByteArray& out = w.Out();
    for (int i = 0; i < n; ++i) {
      const QVariant& v = values.at(i);
      if (IsNullPacketValue(v)) continue;  // NULL: no attribute
      w.BeginAttrPrefix(attrPrefixes[static_cast<size_t>(i)]);
      AppendValue(out, v, defs[i].DataType);
      w.EndAttr();
    }
  } catch (...) {
    w.Rewind(mark);  // a value that does not convert: none of the row is written
    throw;
  }
  w.End();
}

// Rows of a packet written to a device go out in blocks of about this size.
constexpr qsizetype kBlocoXmlPacote = 1 << 20;

// The packet's declaration, its METADATA and the start of ROWDATA; attrPrefixes gets the text
// before each value of a row (' NAME="'), one per field definition.
void EscreveInicioPacote(TXmlWriter& w, const TFieldDefs& FieldDefs, std::vector<QByteArray>& attrPrefixes) {
  // The packet's own declaration: UTF-8 is the default and is not named.
  w.Out().append("<?xml version=\"1.0\" standalone=\"yes\"?>\n");
  w.Start("DATAPACKET");
  w.Attr("Version", "2.0");
  w.Start("METADATA");
  w.Start("FIELDS");
  attrPrefixes.clear();
  attrPrefixes.reserve(static_cast<size_t>(FieldDefs.Count()));
  for (const TFieldDef& d : FieldDefs) {
    attrPrefixes.push_back(' ' + AttributeName(d.Name).toUtf8() + "=\"");
    const TTypeName tn = PacketTypeName(d.DataType);
    w.Start("FIELD");
    w.Attr("attrname", d.Name);
    w.Attr("fieldtype", tn.FieldType);
    if (d.Required) w.Attr("required", "true");
    if (tn.SubType) w.Attr("SUBTYPE", tn.SubType);
    if (d.DataType == ftBCD || d.DataType == ftFMTBcd) {
      w.Attr("DECIMALS", static_cast<long long>(d.Size));
      w.Attr("WIDTH", static_cast<long long>(d.Precision));
    } else if (d.DataType == ftWideString) {
      w.Attr("WIDTH", static_cast<long long>(d.Size) * 2);  // bytes of two-byte characters
    } else if (IsStringFieldType(d.DataType) || d.DataType == ftBytes || (IsBlobFieldType(d.DataType) && d.Size > 0)) {
      w.Attr("WIDTH", static_cast<long long>(d.Size));
    }
    if (d.ProviderFlags != DefaultProviderFlags) {
      w.Start("PARAM");
      w.Attr("Name", "PROVFLAGS");
      w.Attr("Value", static_cast<long long>(d.ProviderFlags));
      w.Attr("Type", "i4");
      w.End();
    }
    w.End();
  }
  w.End();  // FIELDS
  w.Start("PARAMS");
  w.End();
  w.End();  // METADATA
  w.Start("ROWDATA");
}

// The ends of ROWDATA and DATAPACKET.
void EscreveFimPacote(TXmlWriter& w) {
  w.End();  // ROWDATA
  w.End();  // DATAPACKET
  w.Out().push_back('\n');
}

// The packet's text into out; with a device, each full block of rows goes to it.
bool EscreveXmlEmBlocos(const TDataPacket& Pacote, QByteArray& out, QIODevice* Dispositivo) {
  const TFieldDefs& FieldDefs = Pacote.FieldDefs;
  const std::vector<TDataPacket::TRow>& Rows = Pacote.Rows;
  // What the block holds goes to the device; the block keeps its room for the next rows.
  const auto descarrega = [&out, Dispositivo] {
    if (!Dispositivo || out.isEmpty()) return true;
    const bool ok = Dispositivo->write(out) == out.size();
    out.resize(0);
    return ok;
  };
  TXmlWriter w(out);
  std::vector<QByteArray> attrNames;
  EscreveInicioPacote(w, FieldDefs, attrNames);
  for (const TDataPacket::TRow& r : Rows) {
    switch (r.Status) {
      case usUnmodified:
        WriteRow(w, FieldDefs, attrNames, r.Values, 0);
        break;
      case usInserted:
        WriteRow(w, FieldDefs, attrNames, r.Values, rsInserted);
        break;
      case usDeleted:
        WriteRow(w, FieldDefs, attrNames, r.Values, rsDeleted);
        break;
      case usModified:
        WriteRow(w, FieldDefs, attrNames, r.OldValues.isEmpty() ? r.Values : r.OldValues, rsOriginal);
        WriteRow(w, FieldDefs, attrNames, r.Values, rsModified);
        break;
    }
    if (Dispositivo && out.size() >= kBlocoXmlPacote && !descarrega()) return false;
  }
  EscreveFimPacote(w);
  return descarrega();
}

}  // namespace

QByteArray TDataPacket::ToXml() const {
  QByteArray out;
  // Room for the rows' usual size at once.
  out.reserve(256 + static_cast<qsizetype>(FieldDefs.Count()) * 64 +
              static_cast<qsizetype>(Rows.size()) * (32 + 24 * FieldDefs.Count()));
  EscreveXmlEmBlocos(*this, out, nullptr);
  return out;
}

bool EscreveXmlPacote(const TDataPacket& Pacote, QIODevice& Dispositivo) {
  QByteArray out;
  out.reserve(kBlocoXmlPacote + 64 * 1024);
  return EscreveXmlEmBlocos(Pacote, out, &Dispositivo);
}

// ---- A packet file written while its rows come ----

struct TArquivoPacoteXml::TDados {
  explicit TDados(const QString& Arquivo) : Nome(Arquivo), Arquivo(Arquivo), w(Bloco) {}
  QString Nome;
  QSaveFile Arquivo;
  QByteArray Bloco;  // the bytes not yet written
  TXmlWriter w;
  TFieldDefs Defs;
  std::vector<QByteArray> AttrNames;  // the text before each value (' NAME="')
  QString Erro;  // the first failure, raised by Conclui
  int Linhas = 0;
  bool Concluido = false;
  // The row being given value by value: its next field (-1: none) and where it starts.
  int Campo = -1;
  TXmlWriter::TMark InicioLinha{};

  void CampoLinha() {
    if (Campo < 0) throw EDatabaseError(QString("File \"%1\": no row started").arg(Nome));
  }
  // The next field's definition, or nullptr when the row has no field left.
  const TFieldDef* Proximo() {
    CampoLinha();
    return Campo < Defs.Count() ? &Defs[Campo] : nullptr;
  }
  void BeginAttr() { w.BeginAttrPrefix(AttrNames[static_cast<size_t>(Campo)]); }
  // The field's attribute written in place: its name, then room for a value of at most n bytes
  // (where it goes is returned); FimAttr closes it where the value ends.
  char* Attr(qsizetype n) {
    const QByteArray& nome = AttrNames[static_cast<size_t>(Campo)];
    char* o = Room(Bloco, nome.size() + n + 1);
    std::memcpy(o, nome.constData(), static_cast<size_t>(nome.size()));
    return o + nome.size();
  }
  void FimAttr(char* fim) {
    *fim++ = '"';
    Cut(Bloco, fim);
  }
  // A value of another kind than its field's, through the conversion of AcrescentaLinha.
  void Converte(const QVariant& v, TFieldType t) {
    if (IsNullPacketValue(v)) return;
    try {
      BeginAttr();
      AppendValue(Bloco, v, t);
      w.EndAttr();
    } catch (...) {
      w.Rewind(InicioLinha);
      Campo = -1;
      throw;
    }
  }

  void Descarrega() {
    if (Erro.isEmpty() && !Bloco.isEmpty() && Arquivo.write(Bloco) != Bloco.size())
      Erro = QString("Cannot write file \"%1\". %2").arg(Nome, Arquivo.errorString());
    Bloco.resize(0);  // the block keeps its room for the next rows
  }
};

TArquivoPacoteXml::TArquivoPacoteXml(const QString& Arquivo, const TFieldDefs& Defs)
    : d(std::make_unique<TDados>(Arquivo)) {
  d->Defs = Defs;
  d->Bloco.reserve(kBlocoXmlPacote + 64 * 1024);
  if (!d->Arquivo.open(QIODevice::WriteOnly))
    d->Erro = QString("Cannot create file \"%1\". %2").arg(Arquivo, d->Arquivo.errorString());
  EscreveInicioPacote(d->w, d->Defs, d->AttrNames);
}

TArquivoPacoteXml::~TArquivoPacoteXml() {
  // Unfinished: the temporary file goes and no file takes the name.
  if (d && !d->Concluido) d->Arquivo.cancelWriting();
}

void TArquivoPacoteXml::AcrescentaLinha(const QVector<QVariant>& Valores) {
  if (d->Concluido) throw EDatabaseError(QString("File \"%1\" is already written").arg(d->Nome));
  if (d->Campo >= 0) {
    d->w.Rewind(d->InicioLinha);  // a row left unfinished is dropped
    d->Campo = -1;
  }
  WriteRow(d->w, d->Defs, d->AttrNames, Valores, 0);
  ++d->Linhas;
  if (d->Bloco.size() >= kBlocoXmlPacote) d->Descarrega();
}

void TArquivoPacoteXml::IniciaLinha() {
  if (d->Concluido) throw EDatabaseError(QString("File \"%1\" is already written").arg(d->Nome));
  if (d->Campo >= 0) d->w.Rewind(d->InicioLinha);  // a row left unfinished is dropped
  d->InicioLinha = d->w.Mark();
  d->w.Start("ROW");
  d->Campo = 0;
}

void TArquivoPacoteXml::Nulo() {
  d->CampoLinha();
  ++d->Campo;
}

void TArquivoPacoteXml::Inteiro(long long Valor) {
  if (const TFieldDef* f = d->Proximo()) {
    if (IsIntegerFieldType(f->DataType)) {
      char* o = d->Attr(kIntegerRoom);
      d->FimAttr(WriteInteger(o, Valor));
    } else {
      d->Converte(QVariant(static_cast<qlonglong>(Valor)), f->DataType);
    }
  }
  ++d->Campo;
}

void TArquivoPacoteXml::Real(double Valor) {
  if (const TFieldDef* f = d->Proximo()) {
    if (IsFloatFieldType(f->DataType)) {
      char* o = d->Attr(kFixedRoom);
      d->FimAttr(WriteShortestFixed(o, Valor));
    } else {
      d->Converte(QVariant(Valor), f->DataType);
    }
  }
  ++d->Campo;
}

void TArquivoPacoteXml::Texto(QStringView Valor) {
  if (const TFieldDef* f = d->Proximo()) {
    const TFieldType t = f->DataType;
    if (!IsStringFieldType(t) && t != ftMemo && t != ftWideMemo) {
      d->Converte(QVariant(Valor.toString()), t);
    } else {
      const qsizetype inicio = d->Bloco.size();
      if (char* const fim = WriteEscaped<true>(d->Attr(EscapedRoom(Valor.size())), Valor)) {
        d->FimAttr(fim);
      } else {
        d->Bloco.resize(inicio);
        d->BeginAttr();
        AppendText(d->Bloco, Valor);
        d->w.EndAttr();
      }
    }
  }
  ++d->Campo;
}

void TArquivoPacoteXml::Valor(const QVariant& Valor) {
  if (const TFieldDef* f = d->Proximo()) {
    char* fim = nullptr;
    if (f->DataType == ftDate && Valor.typeId() == QMetaType::QDate) {
      const qsizetype inicio = d->Bloco.size();
      fim = WriteDate(d->Attr(kDateRoom), *static_cast<const QDate*>(Valor.constData()));
      if (fim)
        d->FimAttr(fim);
      else
        d->Bloco.resize(inicio);
    }
    if (!fim) d->Converte(Valor, f->DataType);
  }
  ++d->Campo;
}

void TArquivoPacoteXml::ConcluiLinha() {
  d->CampoLinha();
  d->w.End();
  d->Campo = -1;
  ++d->Linhas;
  if (d->Bloco.size() >= kBlocoXmlPacote) d->Descarrega();
}

int TArquivoPacoteXml::Linhas() const { return d->Linhas; }

void TArquivoPacoteXml::Conclui() {
  if (d->Concluido) {
    if (!d->Erro.isEmpty()) throw EInOutError(d->Erro);
    return;
  }
  if (d->Campo >= 0) {
    d->w.Rewind(d->InicioLinha);  // a row left unfinished is dropped
    d->Campo = -1;
  }
  EscreveFimPacote(d->w);
  d->Descarrega();
  if (d->Erro.isEmpty() && !d->Arquivo.commit())
    d->Erro = QString("Cannot write file \"%1\". %2").arg(d->Nome, d->Arquivo.errorString());
  d->Concluido = true;
  if (!d->Erro.isEmpty()) {
    d->Arquivo.cancelWriting();
    throw EInOutError(d->Erro);
  }
}

