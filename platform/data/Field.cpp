/*
 * Turns field values from one kind into another and moves them between callers and the dataset. A
 * field holds no value itself: reads fetch a QVariant from the dataset and convert it on the way
 * out, while the setters meet in SetValue, which converts to the field's kind before handing the
 * result to the dataset. The helpers at the top do the elementary conversions for the typed
 * getters, ConvertToType, ValueToString and CompareValues alike, so text is read by the same rules
 * in assignment and ordering. Edit masks sit above this layer, in DisplayText, EditText and
 * SetEditText.
 */
#include "platform/data/Field.h"

#include <cmath>

#include "platform/data/DataSet.h"
#include "platform/data/EditMask.h"

namespace {

bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Numbers in text are read in the session's format only ("1234,5" in pt-BR; "1.234" is refused,
// thousands separators are not accepted). Text in the "." form the database and files use is
// converted by its reader with DotFormatSettings().
double TextToFloat(const QString& s) {
  double d = 0;
  if (TryStrToFloat(s.trimmed(), d)) return d;
  throw EConvertError(QString("'%1' is not a valid floating point value").arg(s));
}

long long TextToInt(const QString& s) {
  const QString t = s.trimmed();
  bool ok = false;
  long long v = t.toLongLong(&ok);
  if (!ok) throw EConvertError(QString("'%1' is not a valid integer value").arg(s));
  return v;
}

// Surrounding spaces and case are ignored. Text outside the two lists raises instead of counting
// as false, and that includes empty text.
bool TextToBool(const QString& s) {
  const QString t = s.trimmed().toLower();
  if (t == "true" || t == "t" || t == "yes" || t == "y" || t == "1" || t == "-1" || t == "s") return true;
  if (t == "false" || t == "f" || t == "no" || t == "n" || t == "0") return false;
  throw EConvertError(QString("'%1' is not a valid boolean value").arg(s));
}

// ISO forms are tried last, so text that both the RTL parsers and ISO could read takes the RTL's
// meaning.
TDateTime TextToDateTime(const QString& s) {
  const QString t = s.trimmed();
  TDateTime d = 0;
  if (TryStrToDateTime(t, d)) return d;
  if (TryStrToDate(t, d)) return d;
  QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (iso.isValid()) return DateTimeFromQDateTime(iso);
  QDate isoDate = QDate::fromString(t, Qt::ISODate);
  if (isoDate.isValid()) return DateTimeFromQDate(isoDate);
  throw EConvertError(QString("'%1' is not a valid date and time").arg(s));
}

// Any value as a TDateTime number.
TDateTime ToDateTimeNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QDate:
      return DateTimeFromQDate(v.toDate());
    case QMetaType::QDateTime:
      return DateTimeFromQDateTime(v.toDateTime());
    case QMetaType::QTime: {
      QTime t = v.toTime();
      // A time is the elapsed fraction of a day's 86400000 ms: 18:00 is 64800000 ms and gives
      // 0.75.
      return t.msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::QString:
      return TextToDateTime(v.toString());
    default:
      return v.toDouble();
  }
}

double ToFloat(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
      return TextToFloat(v.toString());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
      return ToDateTimeNumber(v);
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    default:
      return v.toDouble();
  }
}

long long ToInt(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
      return TextToInt(v.toString());
    case QMetaType::Double:
    case QMetaType::Float:
      // Fractional numbers are rounded, while the dates below are truncated so that their time of
      // day drops out: day 45000 at 18:00 (45000.75) gives 45000.
      return Round(v.toDouble());
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
      return Trunc64(ToDateTimeNumber(v));
    default:
      return v.toLongLong();
  }
}

bool ToBool(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::QString:
      return TextToBool(v.toString());
    case QMetaType::Double:
    case QMetaType::Float:
      return v.toDouble() != 0;
    default:
      return v.toLongLong() != 0;
  }
}

// Only the fraction counts, without its sign: 1.25 and -1.25 both give 06:00.
QTime TimeOfNumber(double dt) {
  double f = std::fabs(Frac(dt));
  int ms = static_cast<int>(std::llround(f * 86400000.0));
  // Rounding to milliseconds can reach a whole day: 0.999999999 gives 86400000, which QTime treats
  // as invalid. The cap makes it 23:59:59.999.
  if (ms >= 86400000) ms = 86399999;
  return QTime::fromMSecsSinceStartOfDay(ms);
}

// Fields whose edit mask shapes the time of day of their value.
bool FieldMaskTimeOfDay(TFieldType t, const QString& mask, int* separadores) {
  // The count is written only if the field type and mask pass the first tests, so callers start it
  // at 0.
  return !mask.isEmpty() && (t == ftTime || t == ftDateTime || t == ftTimeStamp) &&
         MaskIsTimeOfDay(mask, separadores);
}

QString FieldMaskTimeText(const QVariant& v, int separadores) {
  // Expects a QDateTime or a QTime, which is why callers pass the value through ConvertValue
  // first. Hours always take two digits, so 7:05 becomes "07:05" and lines up with the mask
  // positions.
  QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
  return t.toString(separadores >= 2 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

// Fields whose text goes through the edit mask as it is: text, and whole numbers (a postal code
// kept as a number reads with its leading zeros back: "1310100" under "!00000\-999" is
// "01310-100").
bool FieldMaskByText(TFieldType t) { return IsStringFieldType(t) || IsIntegerFieldType(t); }

QString FieldMaskValueText(const TField& f) {
  QString s = f.AsString();
  // NULL must stay empty here: padding it would show a row of zeros instead of an empty or blank
  // mask. Negative numbers are left alone because zeros would land before the sign.
  if (!IsIntegerFieldType(f.DataType()) || f.IsNull() || s.startsWith(u'-')) return s;
  // Digits fill the mask's input positions: pad to their count.
  const qsizetype entradas = MaskInputPositions(f.EditMask());
  if (s.size() < entradas) s = QString(entradas - s.size(), u'0') + s;
  return s;
}

}  // namespace

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_fieldName(fieldName), m_dataType(dataType), m_size(size), m_kind(kind) {}

void TField::SetFieldKind(TFieldKind kind) {
  // Setting the kind the field already has is accepted even on an open dataset, since this test
  // precedes the check.
  if (kind == m_kind) return;
  if (m_dataSet && m_dataSet->Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  m_kind = kind;
}

// An explicit positive width wins. Otherwise a text field uses its size, or 20 when it has none,
// and other types use 10.
int TField::DisplayWidth() const {
  if (m_displayWidth > 0) return m_displayWidth;
  if (IsStringFieldType(m_dataType)) return m_size > 0 ? m_size : 20;
  return 10;
}

int TField::Index() const { return m_dataSet ? m_dataSet->Fields().IndexOf(this) : -1; }

QVariant TField::Value() const {
  if (!m_dataSet) return QVariant();
  return m_dataSet->GetFieldValue(this);
}

// The conversion runs before the dataset is called, so a value that does not convert raises and
// leaves the record untouched. Only text fields turn empty text into NULL: on an integer field ""
// reaches TextToInt and raises, so use Clear there.
void TField::SetValue(const QVariant& v) {
  if (!m_dataSet) throw EDatabaseError(QString("Field '%1' has no dataset").arg(m_fieldName));
  QVariant c;
  if (!IsNullValue(v)) {
    if (IsStringFieldType(m_dataType) && v.typeId() == QMetaType::QString && v.toString().isEmpty())
      c = QVariant();  // an empty text makes a text field NULL
    else
      c = ConvertValue(v);
  }
  m_dataSet->SetFieldValue(this, c);
}

bool TField::IsNull() const { return IsNullValue(Value()); }

QString TField::AsString() const { return ValueToString(Value(), m_dataType); }

// NULL reads as 0, as in the other numeric getters; callers that must tell it from a stored zero
// need IsNull.
int TField::AsInteger() const {
  QVariant v = Value();
  if (IsNullValue(v)) return 0;
  return static_cast<int>(ToInt(v));
}

long long TField::AsLargeInt() const {
  QVariant v = Value();
  if (IsNullValue(v)) return 0;
  return ToInt(v);
}

double TField::AsFloat() const {
  QVariant v = Value();
  if (IsNullValue(v)) return 0;
  return ToFloat(v);
}

TDateTime TField::AsDateTime() const {
  QVariant v = Value();
  if (IsNullValue(v)) return 0;
  return ToDateTimeNumber(v);
}

bool TField::AsBoolean() const {
  QVariant v = Value();
  if (IsNullValue(v)) return false;
  // Text is judged by its first non-blank character and never raises here, unlike TextToBool:
  // "Sim" is true and "abc" is false.
  if (v.typeId() == QMetaType::QString) {
    const QString t = v.toString().trimmed();
    return !t.isEmpty() && QString("YyTt1Ss").contains(t.at(0));
  }
  return ToBool(v);
}

// Values other than byte arrays give the UTF-8 bytes of their AsString text.
QByteArray TField::AsBytes() const {
  QVariant v = Value();
  if (IsNullValue(v)) return QByteArray();
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  return AsString().toUtf8();
}

QString TField::DisplayText() const {
  // The handler comes before the NULL test, so it can supply text for an empty field too. It takes
  // a non-const field, hence the cast.
  if (OnGetText) return OnGetText(const_cast<TField&>(*this));
  QVariant v = Value();
  if (IsNullValue(v)) return QString();
  // A display format beats the edit mask on numbers and dates. On other field types it is ignored
  // and control falls through to the mask.
  if (!m_displayFormat.isEmpty()) {
    if (IsFloatFieldType(m_dataType) || IsIntegerFieldType(m_dataType)) return FormatFloat(m_displayFormat, AsFloat());
    if (IsDateTimeFieldType(m_dataType)) return FormatDateTime(m_displayFormat, AsDateTime());
  }
  if (!m_editMask.isEmpty()) {
    if (FieldMaskByText(m_dataType)) return FormatMaskText(m_editMask, FieldMaskValueText(*this));
    if (int sep = 0; FieldMaskTimeOfDay(m_dataType, m_editMask, &sep))
      return FormatMaskText(m_editMask, FieldMaskTimeText(ConvertValue(v), sep));
  }
  if (m_dataType == ftBlob || m_dataType == ftBytes) return "(Blob)";
  return AsString();
}

void TField::SetAsString(const QString& s) { SetValue(QVariant(s)); }

// The display format and OnGetText play no part here, because SetEditText has to be able to read
// the text back. A NULL value reaches the mask as empty text, which gives the blank mask to type
// into.
QString TField::EditText() const {
  if (m_editMask.isEmpty()) return AsString();
  if (FieldMaskByText(m_dataType)) return FormatMaskEditText(m_editMask, FieldMaskValueText(*this));
  if (int sep = 0; FieldMaskTimeOfDay(m_dataType, m_editMask, &sep)) {
    const QVariant v = Value();
    return FormatMaskEditText(m_editMask, IsNullValue(v) ? QString() : FieldMaskTimeText(ConvertValue(v), sep));
  }
  return AsString();
}

void TField::SetEditText(const QString& s) {
  if (m_editMask.isEmpty()) {
    SetAsString(s);
    return;
  }
  if (FieldMaskByText(m_dataType)) {
    // For a whole number under "!00000\-999;0;_", the edit text "01310-100" comes back as
    // "01310100" and is stored as 1310100. FieldMaskValueText restores the leading zero when the
    // value is shown again.
    const QString valor = MaskEditTextToValue(m_editMask, s);
    if (valor.isEmpty())
      Clear();
    else
      SetAsString(valor);
    return;
  }
  int sep = 0;
  if (!FieldMaskTimeOfDay(m_dataType, m_editMask, &sep)) {
    SetAsString(s);
    return;
  }
  // The typed time of day; the date of a time stamp stays (the zero date when it had none).
  QString texto = MaskEditTextToValue(m_editMask, s).trimmed();
  if (texto.isEmpty()) {
    Clear();
    return;
  }
  // The single H accepts an hour whose first position was left blank: "_7:30" comes back with a
  // space, is trimmed to "7:30" and reads as 07:30. An unfinished entry such as "07:" is refused
  // below.
  const QTime t = QTime::fromString(texto, sep >= 2 ? QStringLiteral("H:mm:ss") : QStringLiteral("H:mm"));
  if (!t.isValid()) throw EConvertError(QString("'%1' is not a valid time").arg(texto));
  if (m_dataType == ftTime) {
    SetValue(QVariant(t));
    return;
  }
  const QVariant atual = Value();
  // 1899-12-30 is day 0 of a TDateTime, so a stamp that had no date converts to a bare fraction:
  // 06:00 gives 0.25.
  const QDate dia = IsNullValue(atual) ? QDate(1899, 12, 30) : ConvertValue(atual).toDateTime().date();
  SetValue(QVariant(QDateTime(dia, t)));
}
// These setters only wrap the value; ConvertToType then adapts it to the field, so SetAsFloat(2.7)
// on an integer field stores 3 and SetAsBoolean(true) on a text field stores "True".
void TField::SetAsInteger(int v) { SetValue(QVariant(v)); }
void TField::SetAsLargeInt(long long v) { SetValue(QVariant(static_cast<qlonglong>(v))); }
void TField::SetAsFloat(double v) { SetValue(QVariant(v)); }
void TField::SetAsBoolean(bool v) { SetValue(QVariant(v)); }
void TField::SetAsBytes(const QByteArray& v) { SetValue(QVariant(v)); }

void TField::SetAsDateTime(TDateTime v) {
  // A TDateTime number: the field's kind decides what it becomes.
  switch (m_dataType) {
    case ftDate:
      SetValue(QVariant(DateTimeToQDate(v)));
      break;
    case ftTime:
      SetValue(QVariant(TimeOfNumber(v)));
      break;
    case ftDateTime:
    case ftTimeStamp:
      SetValue(QVariant(DateTimeToQDateTime(v)));
      break;
    // Text fields need the date text made here: as a plain double, the value would be stored as
    // the digits of the number.
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
      SetValue(QVariant(DateTimeToStr(v)));
      break;
    // Other fields receive the bare number: a float field keeps 45000.75, and an integer field
    // rounds it to 45001.
    default:
      SetValue(QVariant(v));
  }
}

QVariant TField::OldValue() const { return m_dataSet ? m_dataSet->GetOldValue(this) : QVariant(); }
QVariant TField::CurValue() const { return m_dataSet ? m_dataSet->GetCurValue(this) : QVariant(); }
QVariant TField::NewValue() const { return m_dataSet ? m_dataSet->GetNewValue(this) : QVariant(); }

QVariant TField::ConvertValue(const QVariant& v) const { return ConvertToType(v, m_dataType); }

// A value already of the target kind comes back unchanged for text, date, time and byte types, so
// converting a stored value again does no harm; DisplayText, EditText and SetEditText rely on
// this.
QVariant TField::ConvertToType(const QVariant& v, TFieldType type) {
  if (IsNullValue(v)) return QVariant();
  const int id = v.typeId();
  switch (type) {
    case ftUnknown:
      return v;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
      if (id == QMetaType::QString) return v;
      if (id == QMetaType::QByteArray) return QVariant(QString::fromUtf8(v.toByteArray()));
      if (id == QMetaType::QDate) return QVariant(ValueToString(v, ftDate));
      if (id == QMetaType::QDateTime) return QVariant(ValueToString(v, ftDateTime));
      if (id == QMetaType::QTime) return QVariant(ValueToString(v, ftTime));
      // FloatToStr writes the session's decimal separator, the one TextToFloat expects; QVariant's
      // own text would use a point.
      if (id == QMetaType::Double || id == QMetaType::Float) return QVariant(FloatToStr(v.toDouble()));
      if (id == QMetaType::Bool) return QVariant(v.toBool() ? QString("True") : QString("False"));
      return QVariant(v.toString());
    case ftSmallint:
    case ftInteger:
      return QVariant(static_cast<int>(ToInt(v)));
    case ftLargeint:
      return QVariant(static_cast<qlonglong>(ToInt(v)));
    case ftBoolean:
      return QVariant(ToBool(v));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return QVariant(ToFloat(v));
    case ftDate:
      if (id == QMetaType::QDate) return v;
      if (id == QMetaType::QDateTime) return QVariant(v.toDateTime().date());
      return QVariant(DateTimeToQDate(ToDateTimeNumber(v)));
    case ftTime:
      if (id == QMetaType::QTime) return v;
      if (id == QMetaType::QDateTime) return QVariant(v.toDateTime().time());
      // Plain 24-hour times are read directly. Other text goes through the date and time parsers
      // below, and TimeOfNumber then drops the day.
      if (id == QMetaType::QString) {
        QTime t = QTime::fromString(v.toString().trimmed(), "hh:mm:ss");
        if (!t.isValid()) t = QTime::fromString(v.toString().trimmed(), "hh:mm");
        if (t.isValid()) return QVariant(t);
      }
      return QVariant(TimeOfNumber(ToDateTimeNumber(v)));
    case ftDateTime:
    case ftTimeStamp:
      if (id == QMetaType::QDateTime) return v;
      // startOfDay gives the first moment that exists on that date, which is not midnight where a
      // clock change skips it.
      if (id == QMetaType::QDate) return QVariant(v.toDate().startOfDay());
      return QVariant(DateTimeToQDateTime(ToDateTimeNumber(v)));
    case ftBlob:
    case ftBytes:
      if (id == QMetaType::QByteArray) return v;
      if (id == QMetaType::QString) return QVariant(v.toString().toUtf8());
      return QVariant(v.toByteArray());
  }
  return v;
}

// The field type picks the format, not the kind of the QVariant. Text held under a numeric type is
// returned as it is, even if it is no number, whereas text under a date type is parsed and raises
// when it does not read.
QString TField::ValueToString(const QVariant& v, TFieldType type) {
  if (IsNullValue(v)) return QString();
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
      if (v.typeId() == QMetaType::QString) return v.toString();
      return QString::number(v.toLongLong());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      if (v.typeId() == QMetaType::QString) return v.toString();
      return FloatToStr(v.toDouble());
    case ftBoolean:
      return ToBool(v) ? QString("True") : QString("False");
    case ftDate:
      return DateToStr(ToDateTimeNumber(v));
    case ftTime:
      return TimeToStr(ToDateTimeNumber(v));
    case ftDateTime:
    case ftTimeStamp:
      return DateTimeToStr(ToDateTimeNumber(v));
    case ftBlob:
    case ftBytes:
      // Latin-1 maps each byte to one character, so no byte is lost; ConvertToType instead decodes
      // bytes as UTF-8 when the target is text.
      if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
      return v.toString();
    default:
      return v.toString();
  }
}

// ---- TFields ----

TField* TFields::FindField(const QString& name) const {
  for (TField* f : m_items)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

// For fields that must exist; FindField is the variant that returns null for a missing name.
TField* TFields::FieldByName(const QString& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(QString("Field '%1' not found").arg(name));
  return f;
}

// Compares addresses, not names, and gives -1 for a field outside the list.
int TFields::IndexOf(const TField* f) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == f) return static_cast<int>(i);
  return -1;
}

int TField::CompareValues(const QVariant& a, const QVariant& b, TFieldType type, bool caseInsensitive) {
  const bool an = IsNullValue(a), bn = IsNullValue(b);
  // Two NULLs are equal, which keeps the order consistent for sorting. This test must come first,
  // since the conversions below would turn NULL into a zero or raise.
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
      // Both sides are converted first, so mixed kinds compare by value: the text "10" comes after
      // the number 9, though it would sort before "9" as text.
      return sign(ToInt(a), ToInt(b));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return sign(ToFloat(a), ToFloat(b));
    case ftBoolean:
      return sign(ToBool(a) ? 1 : 0, ToBool(b) ? 1 : 0);
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return sign(ToDateTimeNumber(a), ToDateTimeNumber(b));
    case ftBlob:
    case ftBytes:
      return sign(a.toByteArray(), b.toByteArray());
    default: {
      // The case option matters only here. The order follows Unicode values rather than the
      // language's alphabet, so "é" comes after "z".
      int c = QString::compare(a.toString(), b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
  }
}
