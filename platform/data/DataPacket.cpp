/*
 * Turns client-dataset XML into field definitions and typed rows, in two ways. FromXml parses a
 * whole text into a tree and returns a packet that keeps row states and the old values of modified
 * rows. TLeitorPacoteXml walks a file node by node: its constructor reads the metadata and stops
 * at ROWDATA, then each Proxima call hands out one current row, passing over deleted and original
 * ones. Both go through DefinicaoDeCampo, AttributeName and ValueOfText, so names, types and
 * values are read alike. Bad content raises EDatabaseError, and a file that cannot be opened
 * raises EInOutError.
 */
#include "platform/data/DataPacket.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <QFile>
#include <QHash>
#include <QLocale>
#include <cstring>
#include <memory>

#include "platform/data/DataPacketText.h"
#include "platform/data/DataPacketXml.h"
#include "platform/rtl/SysUtils.h"

// Reading the client-dataset XML packet (its writing: DataPacketWriter.cpp).

bool PacoteXmlTexto::IsHexEscapeAt(QStringView s, qsizetype i) {
  // An escape takes seven characters, "_x", four hex digits and "_", as in "_x0020_"; the length
  // test comes first so that the at() calls stay inside the text.
  if (i + 7 > s.size() || s.at(i) != '_' || s.at(i + 1) != 'x' || s.at(i + 6) != '_') return false;
  for (int k = 2; k < 6; ++k) {
    const QChar c = s.at(i + k);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

namespace {

// The characters an XML name may hold.
bool IsXmlNameChar(QChar c, bool first) {
  // Letters include accented ones, which therefore stay unescaped. Digits, "-" and "." are refused
  // only in first position.
  if (c.isLetter() || c == '_') return true;
  if (first) return false;
  return c.isDigit() || c == '-' || c == '.';
}

}  // namespace

// Maps a field name to the attribute name that carries it in a ROW: "A B" gives "A_x0020_B" and
// "1A" gives "_x0031_A". Both readers match attributes through this form, so it has to agree with
// the names the packet was written with.
QString PacoteXmlTexto::AttributeName(const QString& field) {
  QString out;
  for (int i = 0; i < field.size(); ++i) {
    const QChar c = field.at(i);
    // An underscore before "x" could be taken for the start of an escape, so it is escaped itself:
    // "A_xB" gives "A_x005F_xB".
    const bool escapeUnderscore = c == '_' && field.mid(i, 2) == "_x";
    if (IsXmlNameChar(c, i == 0) && !escapeUnderscore)
      out += c;
    else
      out += "_x" + QString::number(c.unicode(), 16).toUpper().rightJustified(4, '0') + "_";
  }
  return out;
}

namespace {

using namespace PacoteXmlTexto;

// Type names are matched exactly, subtypes ignoring case. Unsigned types share the field type of
// the signed ones of the same size, and an unknown type refuses the whole packet.
TFieldType FieldTypeOfName(const QString& type, const QString& sub) {
  if (type == "string") return sub.compare("FixedChar", Qt::CaseInsensitive) == 0 ? ftFixedChar : ftString;
  if (type == "string.uni") return ftWideString;
  if (type == "i1" || type == "i2" || type == "ui1" || type == "ui2") return ftSmallint;
  if (type == "i4" || type == "ui4") return ftInteger;
  if (type == "i8" || type == "ui8") return ftLargeint;
  if (type == "boolean") return ftBoolean;
  if (type == "r8" || type == "r4") return sub.compare("Money", Qt::CaseInsensitive) == 0 ? ftCurrency : ftFloat;
  if (type == "fixed") return ftBCD;
  if (type == "fixedFMT") return ftFMTBcd;
  if (type == "date") return ftDate;
  if (type == "time") return ftTime;
  if (type == "dateTime") return ftDateTime;
  if (type == "SQLdateTime") return ftTimeStamp;
  if (type == "bin.hex") {
    if (sub.compare("Text", Qt::CaseInsensitive) == 0) return ftMemo;
    if (sub.compare("WideText", Qt::CaseInsensitive) == 0) return ftWideMemo;
    return ftBlob;
  }
  if (type == "bytes" || type == "varbytes") return ftBytes;
  throw EDatabaseError(QString("Invalid data packet: unknown field type '%1'").arg(type));
}

// Decodes in a single pass and never rescans what it produced, so "_x005F_x0041_" gives the
// literal text "_x0041_" and not "_A".
QString UnescapeText(const QString& s) {
  if (!s.contains(QLatin1String("_x"))) return s;
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    if (IsHexEscapeAt(s, i)) {
      out += QChar(static_cast<char16_t>(s.mid(i + 2, 4).toUShort(nullptr, 16)));
      // Together with the loop's own increment this skips the seven characters of the escape.
      i += 6;
    } else {
      out += s.at(i);
    }
  }
  return out;
}

// Converts the text of an attribute that is present; callers leave the value null when it is
// absent. Empty text is therefore an empty string for text fields but an error for numbers,
// booleans, dates and times.
QVariant ValueOfText(const QString& s, TFieldType t, const QString& fieldName) {
  auto bad = [&]() {
    return EDatabaseError(QString("Invalid data packet: value '%1' of field '%2'").arg(s, fieldName));
  };
  bool ok = true;
  switch (t) {
    case ftSmallint:
    case ftInteger: {
      const int v = s.toInt(&ok);
      if (!ok) throw bad();
      return QVariant(v);
    }
    case ftLargeint: {
      const qlonglong v = s.toLongLong(&ok);
      if (!ok) throw bad();
      return QVariant(v);
    }
    case ftBoolean: {
      const QString u = s.trimmed().toUpper();
      if (u == "TRUE" || u == "1") return QVariant(true);
      if (u == "FALSE" || u == "0") return QVariant(false);
      throw bad();
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
      // The C locale keeps "." as the decimal separator whatever the user's regional settings are.
      const double v = QLocale::c().toDouble(s.trimmed(), &ok);
      if (!ok) throw bad();
      return QVariant(v);
    }
    case ftDate: {
      const QDate d = QDate::fromString(s, kDateFormat);
      if (!d.isValid()) throw bad();
      return QVariant(d);
    }
    case ftTime: {
      // The packet's own format is tried first, then plain whole seconds.
      QTime tm = QTime::fromString(s, kTimeFormat);
      if (!tm.isValid()) tm = QTime::fromString(s, "hh:mm:ss");
      if (!tm.isValid()) throw bad();
      return QVariant(tm);
    }
    case ftDateTime:
    case ftTimeStamp: {
      // Falls back from the packet's format to whole seconds and then to a bare date, so
      // "20240131" is read as midnight of that day.
      QDateTime dt = QDateTime::fromString(s, kDateTimeFormat);
      if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyyMMddThh:mm:ss");
      if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyyMMdd");
      if (!dt.isValid()) throw bad();
      return QVariant(dt);
    }
    case ftBlob:
    case ftBytes:
      // The bytes are Base64 text, even for fields whose type name is "bin.hex". The decoder skips
      // invalid characters, so this case raises no error.
      return QVariant(QByteArray::fromBase64(s.toLatin1()));
    default:
      return QVariant(UnescapeText(s));
  }
}

struct TDocDeleter {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// libxml2 returns a copy that the caller must free. An absent attribute and an empty one both give
// an empty string; only "present" tells them apart.
QString Attr(xmlNodePtr n, const char* name, bool* present = nullptr) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  if (present) *present = v != nullptr;
  if (!v) return QString();
  QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// Accepts null, so an absent root or child can be tested without a separate check.
bool Named(xmlNodePtr n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

// Looks at direct children only and returns the first match. A null parent gives null, which lets
// lookups be chained through levels that may be absent.
xmlNodePtr Child(xmlNodePtr parent, const char* name) {
  for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
    if (Named(c, name)) return c;
  return nullptr;
}

// A FIELD element's definition from its attributes (Atributo: the text of one, empty when absent).
template <class F>
TFieldDef DefinicaoDeCampo(const F& Atributo) {
  TFieldDef d;
  d.Name = Atributo("attrname");
  if (d.Name.isEmpty()) throw EDatabaseError("Invalid data packet: field without name");
  d.DataType = FieldTypeOfName(Atributo("fieldtype"), Atributo("SUBTYPE"));
  d.Required = Atributo("required").compare("true", Qt::CaseInsensitive) == 0;
  // An absent or non-numeric WIDTH gives 0.
  const int width = Atributo("WIDTH").toInt();
  if (d.DataType == ftBCD || d.DataType == ftFMTBcd) {
    // For decimals Size holds the scale and Precision the total digits: WIDTH 15 with DECIMALS 2
    // gives Precision 15 and Size 2.
    d.Size = Atributo("DECIMALS").toInt();
    d.Precision = width;
  } else if (d.DataType == ftWideString) {
    // Width is counted in bytes at two per character here, so WIDTH 40 gives Size 20.
    d.Size = width / 2;
  } else {
    d.Size = width;
  }
  return d;
}

}  // namespace

TDataPacket TDataPacket::FromXml(const QByteArray& xml) {
  // The tree is owned by the smart pointer, so it is freed on each throw below as well.
  // XML_PARSE_NONET keeps the parser from fetching anything over the network.
  std::unique_ptr<xmlDoc, TDocDeleter> doc(xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr,
                                                         "UTF-8",
                                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw EDatabaseError("Invalid data packet: the text is not XML");
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!Named(root, "DATAPACKET")) throw EDatabaseError("Invalid data packet: DATAPACKET expected");
  xmlNodePtr fields = Child(Child(root, "METADATA"), "FIELDS");
  if (!fields) throw EDatabaseError("Invalid data packet: METADATA/FIELDS missing");
  TDataPacket p;
  // Escaped attribute names, kept in step with FieldDefs: position i in both is the same field.
  QStringList attrNames;
  for (xmlNodePtr f = fields->children; f; f = f->next) {
    if (!Named(f, "FIELD")) continue;
    TFieldDef d = DefinicaoDeCampo([f](const char* Nome) { return Attr(f, Nome); });
    for (xmlNodePtr c = f->children; c; c = c->next)
      if (Named(c, "PARAM") && Attr(c, "Name") == "PROVFLAGS") d.ProviderFlags = Attr(c, "Value").toUInt();
    p.FieldDefs.Add(d);
    attrNames << AttributeName(d.Name);
  }
  // Without ROWDATA the result is a packet with definitions and no rows.
  xmlNodePtr rows = Child(root, "ROWDATA");
  const int n = p.FieldDefs.Count();
  // True while the last row stored is an original still waiting for its modified counterpart.
  bool pendingOriginal = false;
  for (xmlNodePtr r = rows ? rows->children : nullptr; r; r = r->next) {
    if (!Named(r, "ROW")) continue;
    // Values start null, and a field without an attribute in the row stays that way.
    QVector<QVariant> values(n);
    for (int i = 0; i < n; ++i) {
      bool present = false;
      const QByteArray an = attrNames[i].toUtf8();
      const QString s = Attr(r, an.constData(), &present);
      if (present) values[i] = ValueOfText(s, p.FieldDefs[i].DataType, p.FieldDefs[i].Name);
    }
    // A set of bits; without the attribute it is 0 and the row counts as unmodified.
    const int state = Attr(r, "RowState").toInt();
    // Tested before the other bits, because a modified row may complete the row already stored
    // instead of adding one.
    if (state & rsModified) {
      if (pendingOriginal) {
        TRow& row = p.Rows.back();
        // The old values must be saved before Values is replaced. An original row with NAME "A"
        // followed by a modified one with NAME "B" ends as a single row with OldValues "A" and
        // Values "B".
        row.OldValues = row.Values;
        row.Values = values;
        row.Status = usModified;
        pendingOriginal = false;
        continue;
      }
      TRow row;
      row.Status = usModified;
      row.Values = values;
      // With no original before it, the row's own values serve as the old ones, so no field shows
      // a difference.
      row.OldValues = values;
      p.Rows.push_back(std::move(row));
      continue;
    }
    // Any row that is not modified ends the wait, so an original pairs only with the ROW directly
    // after it.
    pendingOriginal = false;
    TRow row;
    row.Values = values;
    if (state & rsInserted)
      row.Status = usInserted;
    else if (state & rsDeleted)
      row.Status = usDeleted;
    else if (state & rsOriginal) {
      row.Status = usUnmodified;  // becomes modified with the row that follows
      pendingOriginal = true;
    }
    p.Rows.push_back(std::move(row));
  }
  return p;
}

// ---- A packet file read a row at a time ----

struct TLeitorPacoteXml::TDados {
  QString Nome;
  xmlTextReaderPtr Leitor = nullptr;
  TFieldDefs Defs;
  QHash<QByteArray, int> Indices;  // attribute name -> field position
  // Set once no more rows can come; Proxima then returns false without touching the reader.
  bool Fim = false;

  ~TDados() {
    if (Leitor) xmlFreeTextReader(Leitor);
  }
  [[noreturn]] void Invalido(const char* Motivo) const {
    throw EDatabaseError(QString("Invalid data packet \"%1\": %2").arg(Nome, QString::fromLatin1(Motivo)));
  }
  // The next node; false at the end of the text.
  bool Le() {
    // libxml2 answers 1 for a node, 0 at the end and a negative number on malformed text, so an
    // error in the middle of a file surfaces only when reading gets there.
    const int r = xmlTextReaderRead(Leitor);
    if (r < 0) Invalido("the text is not XML");
    return r == 1;
  }
  // Tests the node the reader stands on now, so the answer changes with each Le. Local names are
  // compared, which ignores a namespace prefix.
  bool Elemento(const char* Nome) const {
    return xmlTextReaderNodeType(Leitor) == XML_READER_TYPE_ELEMENT &&
           xmlStrcmp(xmlTextReaderConstLocalName(Leitor), BAD_CAST Nome) == 0;
  }
  bool FimDe(const char* Nome) const {
    return xmlTextReaderNodeType(Leitor) == XML_READER_TYPE_END_ELEMENT &&
           xmlStrcmp(xmlTextReaderConstLocalName(Leitor), BAD_CAST Nome) == 0;
  }
  QString Atributo(const char* Nome) const {
    xmlChar* v = xmlTextReaderGetAttribute(Leitor, BAD_CAST Nome);
    if (!v) return QString();
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
  }
};

TLeitorPacoteXml::TLeitorPacoteXml(const QString& Arquivo) : d(std::make_unique<TDados>()) {
  d->Nome = Arquivo;
  {
    // Opened only to report the system's reason when it fails; the block closes it again before
    // libxml2 opens the file itself.
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly))
      throw EInOutError(QString("Cannot open file \"%1\". %2").arg(Arquivo, f.errorString()));
  }
  // XML_PARSE_HUGE lifts libxml2's built-in size limits for large packets. If the constructor
  // throws later, the member d is still destroyed and frees the reader.
  d->Leitor = xmlReaderForFile(QFile::encodeName(Arquivo).constData(), "UTF-8",
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!d->Leitor) throw EInOutError(QString("Cannot open file \"%1\".").arg(Arquivo));
  // DATAPACKET, then METADATA/FIELDS/FIELD (with its PARAM children), up to ROWDATA.
  bool pacote = false, campos = false;
  // Depth of the FIELD element still open, or -1. With DATAPACKET at depth 0 a FIELD is at 3, and
  // its PARAM children are at 4.
  int profundidadeCampo = -1;
  while (d->Le()) {
    const int profundidade = xmlTextReaderDepth(d->Leitor);
    if (!pacote) {
      if (xmlTextReaderNodeType(d->Leitor) != XML_READER_TYPE_ELEMENT) continue;
      if (!d->Elemento("DATAPACKET")) d->Invalido("DATAPACKET expected");
      pacote = true;
      continue;
    }
    if (d->Elemento("FIELDS")) {
      campos = true;
    } else if (campos && d->Elemento("FIELD")) {
      d->Defs.Add(DefinicaoDeCampo([this](const char* Nome) { return d->Atributo(Nome); }));
      // The reader reports no end element for a self-closed FIELD, so it is marked closed at once.
      profundidadeCampo = xmlTextReaderIsEmptyElement(d->Leitor) ? -1 : profundidade;
    } else if (profundidadeCampo >= 0 && profundidade > profundidadeCampo && d->Elemento("PARAM")) {
      // The open FIELD is the last definition added, so its flags go there.
      if (d->Atributo("Name") == "PROVFLAGS")
        d->Defs[d->Defs.Count() - 1].ProviderFlags = d->Atributo("Value").toUInt();
    } else if (d->FimDe("FIELD")) {
      profundidadeCampo = -1;
    } else if (d->FimDe("FIELDS")) {
      campos = false;
    } else if (d->Elemento("ROWDATA")) {
      // A self-closed ROWDATA has no rows and no end element. Otherwise the reader stays on
      // ROWDATA, where Proxima goes on reading.
      d->Fim = xmlTextReaderIsEmptyElement(d->Leitor);
      break;
    } else if (d->FimDe("DATAPACKET")) {
      d->Fim = true;
      break;
    }
  }
  if (!pacote) d->Invalido("DATAPACKET expected");
  if (d->Defs.Count() == 0) d->Invalido("METADATA/FIELDS missing");
  // Keys are UTF-8 bytes, as the reader gives attribute names, so Proxima can look them up without
  // converting each name.
  for (int i = 0; i < d->Defs.Count(); ++i) d->Indices.insert(AttributeName(d->Defs[i].Name).toUtf8(), i);
}

// Defined here because destroying the unique_ptr needs the complete TDados.
TLeitorPacoteXml::~TLeitorPacoteXml() = default;

const TFieldDefs& TLeitorPacoteXml::Defs() const { return d->Defs; }

// The name is escaped like the keys and matched with its case; -1 means there is no such field.
int TLeitorPacoteXml::IndiceDe(const QString& Campo) const { return d->Indices.value(AttributeName(Campo).toUtf8(), -1); }

// Use Valores only when the result is true: rows passed over are written into it as well.
bool TLeitorPacoteXml::Proxima(QVector<QVariant>& Valores) {
  while (!d->Fim && d->Le()) {
    if (d->FimDe("ROWDATA") || d->FimDe("DATAPACKET")) break;
    if (!d->Elemento("ROW")) continue;
    const int n = d->Defs.Count();
    // Resizes to the field count and clears the previous row, whose values would otherwise remain
    // in fields this row leaves out.
    Valores.fill(QVariant(), n);
    int estado = 0;
    for (int a = xmlTextReaderMoveToFirstAttribute(d->Leitor); a == 1;
         a = xmlTextReaderMoveToNextAttribute(d->Leitor)) {
      const char* nome = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(d->Leitor));
      const char* valor = reinterpret_cast<const char*>(xmlTextReaderConstValue(d->Leitor));
      if (std::strcmp(nome, "RowState") == 0) {
        estado = QByteArray(valor).toInt();
        continue;
      }
      // fromRawData wraps the reader's own text without copying, which suffices for a lookup that
      // ends before the reader moves on.
      const int i = d->Indices.value(QByteArray::fromRawData(nome, static_cast<qsizetype>(std::strlen(nome))), -1);
      // Attributes that match no field are ignored.
      if (i >= 0) Valores[i] = ValueOfText(QString::fromUtf8(valor), d->Defs[i].DataType, d->Defs[i].Name);
    }
    // Returns from the attributes to their ROW element, since node type and name queries answer
    // for the reader's current position.
    xmlTextReaderMoveToElement(d->Leitor);
    // A deleted row, and the first state of a modified one (its next row is the current one).
    if ((estado & rsDeleted) || ((estado & rsOriginal) && !(estado & rsModified))) continue;
    return true;
  }
  d->Fim = true;
  return false;
}
