/*
 * Keeps the named parameters of a statement and turns its named placeholders into positional ones.
 * ParseSQL rewrites the text and can create the missing parameters; values are then set on them,
 * and BindValue converts each to its declared type for the driver. A TParam holds its value and
 * its type separately, so the setters must keep the two in step. TParams stores its items in a
 * vector, so adding a parameter can invalidate pointers and references obtained earlier.
 */
#include "platform/data/Param.h"

#include "platform/data/Field.h"

namespace {

// A kind that is not listed gives ftUnknown, which SetValue reads as "leave the declared type
// alone".
TFieldType TypeOfVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
      return ftString;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
      return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
      return ftFloat;
    case QMetaType::Bool:
      return ftBoolean;
    case QMetaType::QDate:
      return ftDate;
    case QMetaType::QTime:
      return ftTime;
    case QMetaType::QDateTime:
      return ftDateTime;
    case QMetaType::QByteArray:
      return ftBlob;
    default:
      return ftUnknown;
  }
}

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

}  // namespace

void TParam::SetValue(const QVariant& v) {
  // Only the value is emptied; the declared type stays, so a parameter typed ftInteger remains so
  // while it is NULL.
  if (!v.isValid() || v.isNull()) {
    m_value = QVariant();
    return;
  }
  // The value brings its type (as assigning a variant does on the platform).
  TFieldType t = TypeOfVariant(v);
  // This replaces a type declared earlier: text set on an ftInteger parameter makes it ftString.
  if (t != ftUnknown) m_dataType = t;
  m_value = v;
}

// An undeclared type is worked out from the value for this call only; m_dataType is not changed.
QString TParam::AsString() const {
  return TField::ValueToString(m_value, m_dataType == ftUnknown ? TypeOfVariant(m_value) : m_dataType);
}

// NULL reads as 0, as it does in the other numeric getters, so a caller that must tell it from a
// real zero asks IsNull first.
int TParam::AsInteger() const {
  if (IsNull()) return 0;
  return TField::ConvertToType(m_value, ftInteger).toInt();
}

long long TParam::AsLargeInt() const {
  if (IsNull()) return 0;
  return TField::ConvertToType(m_value, ftLargeint).toLongLong();
}

double TParam::AsFloat() const {
  if (IsNull()) return 0;
  return TField::ConvertToType(m_value, ftFloat).toDouble();
}

TDateTime TParam::AsDateTime() const {
  if (IsNull()) return 0;
  QVariant v = TField::ConvertToType(m_value, ftDateTime);
  return DateTimeFromQDateTime(v.toDateTime());
}

bool TParam::AsBoolean() const {
  if (IsNull()) return false;
  return TField::ConvertToType(m_value, ftBoolean).toBool();
}

void TParam::SetAsString(const QString& v) {
  m_dataType = ftString;
  m_value = QVariant(v);
}

void TParam::SetAsInteger(int v) {
  m_dataType = ftInteger;
  m_value = QVariant(v);
}

void TParam::SetAsLargeInt(long long v) {
  m_dataType = ftLargeint;
  m_value = QVariant(static_cast<qlonglong>(v));
}

void TParam::SetAsFloat(double v) {
  m_dataType = ftFloat;
  m_value = QVariant(v);
}

// The value is held as a double just as in SetAsFloat; only the declared type differs, and it
// steers the later conversion.
void TParam::SetAsCurrency(double v) {
  m_dataType = ftCurrency;
  m_value = QVariant(v);
}

void TParam::SetAsBCD(double v) {
  m_dataType = ftFMTBcd;
  m_value = QVariant(v);
}

void TParam::SetAsDateTime(TDateTime v) {
  m_dataType = ftDateTime;
  m_value = QVariant(DateTimeToQDateTime(v));
}

void TParam::SetAsDate(TDateTime v) {
  m_dataType = ftDate;
  m_value = QVariant(DateTimeToQDate(v));
}

void TParam::SetAsTime(TDateTime v) {
  m_dataType = ftTime;
  m_value = TField::ConvertToType(QVariant(v), ftTime);
}

void TParam::SetAsBoolean(bool v) {
  m_dataType = ftBoolean;
  m_value = QVariant(v);
}

void TParam::SetAsBlob(const QByteArray& v) {
  m_dataType = ftBlob;
  m_value = QVariant(v);
}

// NULL goes out as an invalid variant whatever the declared type. Otherwise the declared type
// decides: text "12" under SetDataType(ftInteger) is passed through the ftInteger conversion,
// while an undeclared type leaves the value as it is.
QVariant TParam::BindValue() const {
  if (IsNull()) return QVariant();
  if (m_dataType == ftUnknown) return m_value;
  return TField::ConvertToType(m_value, m_dataType);
}

// ---- TParams ----

int TParams::IndexOf(const QString& name) const {
  // The first match wins, so a later parameter whose name differs only in case cannot be reached
  // by name.
  for (size_t i = 0; i < m_items.size(); ++i)
    if (SameText(m_items[i].Name(), name)) return static_cast<int>(i);
  return -1;
}

TParam* TParams::FindParam(const QString& name) {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &m_items[static_cast<size_t>(i)];
}

const TParam* TParams::FindParam(const QString& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &m_items[static_cast<size_t>(i)];
}

TParam& TParams::ParamByName(const QString& name) {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError(QString("Parameter '%1' not found").arg(name));
  return *p;
}

const TParam& TParams::ParamByName(const QString& name) const {
  const TParam* p = FindParam(name);
  if (!p) throw EDatabaseError(QString("Parameter '%1' not found").arg(name));
  return *p;
}

// Appends without looking for the name; ParseSQL checks with IndexOf before it calls this. The
// returned reference holds only until the list grows or is cleared.
TParam& TParams::CreateParam(TFieldType dataType, const QString& name, TParamType paramType) {
  m_items.emplace_back(name, dataType, paramType);
  return m_items.back();
}

TParam& TParams::AddParam(const TParam& p) {
  m_items.push_back(p);
  return m_items.back();
}

void TParams::AssignValues(const TParams& source) {
  for (TParam& p : m_items) {
    const TParam* s = source.FindParam(p.Name());
    if (!s) continue;
    p.SetValue(s->Value());
    // Must follow SetValue, which takes the type from the value: a double held as ftCurrency would
    // otherwise arrive as ftFloat.
    p.SetDataType(s->DataType());
  }
}

// A single pass in which each branch copies or replaces one piece and moves i past it. "a = :Id or
// b = :id" becomes "a = ? or b = ?"; names receives Id and id, but one parameter is created
// because IndexOf ignores case. Parameters already in the list are kept.
QString TParams::ParseSQL(const QString& sql, bool doCreate, QStringList* names) {
  QString out;
  out.reserve(sql.size());
  const int n = static_cast<int>(sql.size());
  int i = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    if (c == '\'' || c == '"') {  // literal or quoted identifier, doubled quote inside
      int j = i + 1;
      while (j < n) {
        if (sql.at(j) == c) {
          if (j + 1 < n && sql.at(j + 1) == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Steps past the closing quote; for an unclosed literal j is already n, and the limit keeps
      // it there.
      j = std::min(j + 1, n);
      out += sql.mid(i, j - i);
      i = j;
    } else if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
      int j = sql.indexOf('\n', i);
      if (j < 0) j = n;
      out += sql.mid(i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
      int j = sql.indexOf("*/", i + 2);
      j = j < 0 ? n : j + 2;
      out += sql.mid(i, j - i);
      i = j;
    } else if (c == ':') {
      // Both colons are consumed together, or the second would start a placeholder of its own.
      if (i + 1 < n && sql.at(i + 1) == ':') {
        out += "::";
        i += 2;
        continue;
      }
      int j = i + 1;
      QString name;
      if (j < n && sql.at(j) == '"') {  // :"Quoted name"
        int k = sql.indexOf('"', j + 1);
        if (k > j) {
          name = sql.mid(j + 1, k - j - 1);
          j = k + 1;
        }
      } else {
        while (j < n && IsNameChar(sql.at(j))) ++j;
        name = sql.mid(i + 1, j - i - 1);
      }
      // A colon with no name after it, or with an unclosed quoted name, is kept as plain text, and
      // scanning resumes right behind it.
      if (name.isEmpty()) {
        out += c;
        ++i;
        continue;
      }
      out += '?';
      if (names) names->append(name);
      // Created without a type, so that the first value set supplies it.
      if (doCreate && IndexOf(name) < 0) CreateParam(ftUnknown, name, ptInput);
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}
