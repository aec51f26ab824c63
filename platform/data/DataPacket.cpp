#include "platform/data/DataPacket.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <QLocale>
#include <memory>

#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Row states of the XML packet.
constexpr int rsOriginal = 1;
constexpr int rsDeleted = 2;
constexpr int rsInserted = 4;
constexpr int rsModified = 8;

const char* kDateFormat = "yyyyMMdd";
const char* kTimeFormat = "hh:mm:sszzz";
const char* kDateTimeFormat = "yyyyMMddThh:mm:sszzz";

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

bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Characters an XML document cannot hold (controls other than tab, line feed and carriage
// return, lone surrogates, U+FFFE and U+FFFF) are written in text values as _xHHHH_, and so is
// the "_" that starts a text already of that form; the reader turns every _xHHHH_ back.
bool XmlForbids(const QString& s, int i) {
  const char16_t c = s.at(i).unicode();
  if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
  if (c == 0xFFFE || c == 0xFFFF) return true;
  if (QChar::isHighSurrogate(c)) return !(i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode()));
  if (QChar::isLowSurrogate(c)) return !(i > 0 && QChar::isHighSurrogate(s.at(i - 1).unicode()));
  return false;
}

bool IsHexEscapeAt(const QString& s, int i) {
  if (i + 7 > s.size() || s.at(i) != '_' || s.at(i + 1) != 'x' || s.at(i + 6) != '_') return false;
  for (int k = 2; k < 6; ++k) {
    const QChar c = s.at(i + k);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

QString EscapeText(const QString& s) {
  QString out;
  bool any = false;
  for (int i = 0; i < s.size(); ++i) {
    if (XmlForbids(s, i) || IsHexEscapeAt(s, i)) {
      if (!any) {
        out = s.left(i);
        any = true;
      }
      out += QStringLiteral("_x") + QString::number(s.at(i).unicode(), 16).toUpper().rightJustified(4, '0') + '_';
    } else if (any) {
      out += s.at(i);
    }
  }
  return any ? out : s;
}

QString UnescapeText(const QString& s) {
  if (!s.contains(QLatin1String("_x"))) return s;
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    if (IsHexEscapeAt(s, i)) {
      out += QChar(static_cast<char16_t>(s.mid(i + 2, 4).toUShort(nullptr, 16)));
      i += 6;
    } else {
      out += s.at(i);
    }
  }
  return out;
}

QString ValueText(const QVariant& v, TFieldType t) {
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
      return QString::number(TField::ConvertToType(v, ftLargeint).toLongLong());
    case ftBoolean:
      return TField::ConvertToType(v, ftBoolean).toBool() ? "TRUE" : "FALSE";
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
      const double d = TField::ConvertToType(v, ftFloat).toDouble();
      return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    case ftDate:
      return TField::ConvertToType(v, ftDate).toDate().toString(kDateFormat);
    case ftTime:
      return TField::ConvertToType(v, ftTime).toTime().toString(kTimeFormat);
    case ftDateTime:
    case ftTimeStamp:
      return TField::ConvertToType(v, ftDateTime).toDateTime().toString(kDateTimeFormat);
    case ftBlob:
    case ftBytes:
      return QString::fromLatin1(TField::ConvertToType(v, ftBlob).toByteArray().toBase64());
    default:
      return EscapeText(v.toString());
  }
}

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
      QTime tm = QTime::fromString(s, kTimeFormat);
      if (!tm.isValid()) tm = QTime::fromString(s, "hh:mm:ss");
      if (!tm.isValid()) throw bad();
      return QVariant(tm);
    }
    case ftDateTime:
    case ftTimeStamp: {
      QDateTime dt = QDateTime::fromString(s, kDateTimeFormat);
      if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyyMMddThh:mm:ss");
      if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyyMMdd");
      if (!dt.isValid()) throw bad();
      return QVariant(dt);
    }
    case ftBlob:
    case ftBytes:
      return QVariant(QByteArray::fromBase64(s.toLatin1()));
    default:
      return QVariant(UnescapeText(s));
  }
}

// Field names become ROW attribute names; characters XML names do not allow are written _xHHHH_.
bool IsXmlNameChar(QChar c, bool first) {
  if (c.isLetter() || c == '_') return true;
  if (first) return false;
  return c.isDigit() || c == '-' || c == '.';
}

QString AttributeName(const QString& field) {
  QString out;
  for (int i = 0; i < field.size(); ++i) {
    const QChar c = field.at(i);
    const bool escapeUnderscore = c == '_' && field.mid(i, 2) == "_x";
    if (IsXmlNameChar(c, i == 0) && !escapeUnderscore)
      out += c;
    else
      out += "_x" + QString::number(c.unicode(), 16).toUpper().rightJustified(4, '0') + "_";
  }
  return out;
}

struct TWriterDeleter {
  void operator()(xmlTextWriter* w) const { xmlFreeTextWriter(w); }
};
struct TBufferDeleter {
  void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
struct TDocDeleter {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

void Check(int rc) {
  if (rc < 0) throw EDatabaseError("Could not write the data packet");
}

void WriteAttr(xmlTextWriterPtr w, const char* name, const QString& value) {
  const QByteArray n(name);
  const QByteArray v = value.toUtf8();
  Check(xmlTextWriterWriteAttribute(w, BAD_CAST n.constData(), BAD_CAST v.constData()));
}

void WriteRow(xmlTextWriterPtr w, const TFieldDefs& defs, const QStringList& attrNames, const QVector<QVariant>& values,
              int rowState) {
  Check(xmlTextWriterStartElement(w, BAD_CAST "ROW"));
  if (rowState) WriteAttr(w, "RowState", QString::number(rowState));
  for (int i = 0; i < defs.Count(); ++i) {
    const QVariant v = values.value(i);
    if (IsNullValue(v)) continue;  // NULL: no attribute
    const QByteArray n = attrNames[i].toUtf8();
    const QByteArray text = ValueText(v, defs[i].DataType).toUtf8();
    Check(xmlTextWriterWriteAttribute(w, BAD_CAST n.constData(), BAD_CAST text.constData()));
  }
  Check(xmlTextWriterEndElement(w));
}

QString Attr(xmlNodePtr n, const char* name, bool* present = nullptr) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  if (present) *present = v != nullptr;
  if (!v) return QString();
  QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

bool Named(xmlNodePtr n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

xmlNodePtr Child(xmlNodePtr parent, const char* name) {
  for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
    if (Named(c, name)) return c;
  return nullptr;
}

}  // namespace

QByteArray TDataPacket::ToXml() const {
  std::unique_ptr<xmlBuffer, TBufferDeleter> buf(xmlBufferCreate());
  if (!buf) throw EDatabaseError("Could not write the data packet");
  std::unique_ptr<xmlTextWriter, TWriterDeleter> w(xmlNewTextWriterMemory(buf.get(), 0));
  if (!w) throw EDatabaseError("Could not write the data packet");
  xmlTextWriterPtr wr = w.get();
  Check(xmlTextWriterStartDocument(wr, "1.0", "UTF-8", "yes"));
  Check(xmlTextWriterStartElement(wr, BAD_CAST "DATAPACKET"));
  WriteAttr(wr, "Version", "2.0");
  Check(xmlTextWriterStartElement(wr, BAD_CAST "METADATA"));
  Check(xmlTextWriterStartElement(wr, BAD_CAST "FIELDS"));
  QStringList attrNames;
  for (const TFieldDef& d : FieldDefs) {
    attrNames << AttributeName(d.Name);
    const TTypeName tn = PacketTypeName(d.DataType);
    Check(xmlTextWriterStartElement(wr, BAD_CAST "FIELD"));
    WriteAttr(wr, "attrname", d.Name);
    WriteAttr(wr, "fieldtype", tn.FieldType);
    if (d.Required) WriteAttr(wr, "required", "true");
    if (tn.SubType) WriteAttr(wr, "SUBTYPE", tn.SubType);
    if (d.DataType == ftBCD || d.DataType == ftFMTBcd) {
      WriteAttr(wr, "DECIMALS", QString::number(d.Size));
      WriteAttr(wr, "WIDTH", QString::number(d.Precision));
    } else if (d.DataType == ftWideString) {
      WriteAttr(wr, "WIDTH", QString::number(d.Size * 2));  // bytes of two-byte characters
    } else if (IsStringFieldType(d.DataType) || d.DataType == ftBytes || (IsBlobFieldType(d.DataType) && d.Size > 0)) {
      WriteAttr(wr, "WIDTH", QString::number(d.Size));
    }
    if (d.ProviderFlags != DefaultProviderFlags) {
      Check(xmlTextWriterStartElement(wr, BAD_CAST "PARAM"));
      WriteAttr(wr, "Name", "PROVFLAGS");
      WriteAttr(wr, "Value", QString::number(d.ProviderFlags));
      WriteAttr(wr, "Type", "i4");
      Check(xmlTextWriterEndElement(wr));
    }
    Check(xmlTextWriterEndElement(wr));
  }
  Check(xmlTextWriterEndElement(wr));  // FIELDS
  Check(xmlTextWriterStartElement(wr, BAD_CAST "PARAMS"));
  Check(xmlTextWriterEndElement(wr));
  Check(xmlTextWriterEndElement(wr));  // METADATA
  Check(xmlTextWriterStartElement(wr, BAD_CAST "ROWDATA"));
  for (const TRow& r : Rows) {
    switch (r.Status) {
      case usUnmodified:
        WriteRow(wr, FieldDefs, attrNames, r.Values, 0);
        break;
      case usInserted:
        WriteRow(wr, FieldDefs, attrNames, r.Values, rsInserted);
        break;
      case usDeleted:
        WriteRow(wr, FieldDefs, attrNames, r.Values, rsDeleted);
        break;
      case usModified:
        WriteRow(wr, FieldDefs, attrNames, r.OldValues.isEmpty() ? r.Values : r.OldValues, rsOriginal);
        WriteRow(wr, FieldDefs, attrNames, r.Values, rsModified);
        break;
    }
  }
  Check(xmlTextWriterEndElement(wr));  // ROWDATA
  Check(xmlTextWriterEndElement(wr));  // DATAPACKET
  Check(xmlTextWriterEndDocument(wr));
  w.reset();
  QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buf.get())), xmlBufferLength(buf.get()));
  // The packet's own declaration: UTF-8 is the default and is not named.
  const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
  if (out.startsWith(decl)) out.replace(0, decl.size(), "<?xml version=\"1.0\" standalone=\"yes\"?>");
  return out;
}

TDataPacket TDataPacket::FromXml(const QByteArray& xml) {
  std::unique_ptr<xmlDoc, TDocDeleter> doc(xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr,
                                                         "UTF-8",
                                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw EDatabaseError("Invalid data packet: the text is not XML");
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!Named(root, "DATAPACKET")) throw EDatabaseError("Invalid data packet: DATAPACKET expected");
  xmlNodePtr fields = Child(Child(root, "METADATA"), "FIELDS");
  if (!fields) throw EDatabaseError("Invalid data packet: METADATA/FIELDS missing");
  TDataPacket p;
  QStringList attrNames;
  for (xmlNodePtr f = fields->children; f; f = f->next) {
    if (!Named(f, "FIELD")) continue;
    TFieldDef d;
    d.Name = Attr(f, "attrname");
    if (d.Name.isEmpty()) throw EDatabaseError("Invalid data packet: field without name");
    d.DataType = FieldTypeOfName(Attr(f, "fieldtype"), Attr(f, "SUBTYPE"));
    d.Required = Attr(f, "required").compare("true", Qt::CaseInsensitive) == 0;
    const int width = Attr(f, "WIDTH").toInt();
    if (d.DataType == ftBCD || d.DataType == ftFMTBcd) {
      d.Size = Attr(f, "DECIMALS").toInt();
      d.Precision = width;
    } else if (d.DataType == ftWideString) {
      d.Size = width / 2;
    } else {
      d.Size = width;
    }
    for (xmlNodePtr c = f->children; c; c = c->next)
      if (Named(c, "PARAM") && Attr(c, "Name") == "PROVFLAGS") d.ProviderFlags = Attr(c, "Value").toUInt();
    p.FieldDefs.Add(d);
    attrNames << AttributeName(d.Name);
  }
  xmlNodePtr rows = Child(root, "ROWDATA");
  const int n = p.FieldDefs.Count();
  bool pendingOriginal = false;
  for (xmlNodePtr r = rows ? rows->children : nullptr; r; r = r->next) {
    if (!Named(r, "ROW")) continue;
    QVector<QVariant> values(n);
    for (int i = 0; i < n; ++i) {
      bool present = false;
      const QByteArray an = attrNames[i].toUtf8();
      const QString s = Attr(r, an.constData(), &present);
      if (present) values[i] = ValueOfText(s, p.FieldDefs[i].DataType, p.FieldDefs[i].Name);
    }
    const int state = Attr(r, "RowState").toInt();
    if (state & rsModified) {
      if (pendingOriginal) {
        TRow& row = p.Rows.back();
        row.OldValues = row.Values;
        row.Values = values;
        row.Status = usModified;
        pendingOriginal = false;
        continue;
      }
      TRow row;
      row.Status = usModified;
      row.Values = values;
      row.OldValues = values;
      p.Rows.push_back(std::move(row));
      continue;
    }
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
