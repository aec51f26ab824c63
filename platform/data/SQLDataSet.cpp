#include "platform/data/SQLDataSet.h"

#include "platform/data/SQLBinding.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <cmath>

#include "platform/data/SQLConnection.h"

Q_LOGGING_CATEGORY(lcSqlDataSet, "quarn.data.sqldataset", QtWarningMsg)

namespace {

// Firebird column types as the driver reports them (the null flag removed).
enum : int {
  fbVarying = 448,
  fbText = 452,
  fbDouble = 480,
  fbFloat = 482,
  fbLong = 496,
  fbShort = 500,
  fbTimestamp = 510,
  fbBlob = 520,
  fbDFloat = 530,
  fbTime = 560,
  fbDate = 570,
  fbInt64 = 580,
  fbBoolean = 32764
};

// Characters of a text column whose length the driver gives in bytes of UTF-8 (4 per character).
int CharsOfBytes(int bytes) { return bytes > 0 && bytes % 4 == 0 ? bytes / 4 : bytes; }

TFieldDef FirebirdFieldDef(const QSqlField& f) {
  TFieldDef d;
  d.Name = f.name();
  d.Required = f.requiredStatus() == QSqlField::Required;
  const int type = f.typeID() & ~1;
  const int scale = f.precision();
  switch (type) {
    case fbVarying:
      d.DataType = ftString;
      d.Size = CharsOfBytes(f.length());
      break;
    case fbText:
      d.DataType = ftFixedChar;
      d.Size = CharsOfBytes(f.length());
      break;
    case fbShort:
    case fbLong:
    case fbInt64:
      if (scale > 0) {
        d.DataType = ftFMTBcd;
        d.Size = scale;
        d.Precision = type == fbShort ? 4 : type == fbLong ? 9 : (f.length() > 8 ? f.length() : 18);
      } else {
        d.DataType = type == fbShort ? ftSmallint : type == fbLong ? ftInteger : ftLargeint;
      }
      break;
    case fbDouble:
    case fbFloat:
    case fbDFloat:
      d.DataType = ftFloat;
      break;
    case fbTimestamp:
      d.DataType = ftTimeStamp;
      break;
    case fbDate:
      d.DataType = ftDate;
      break;
    case fbTime:
      d.DataType = ftTime;
      break;
    case fbBlob:
      d.DataType = scale > 0 ? ftMemo : ftBlob;
      break;  // a character set means a text blob
    case fbBoolean:
      d.DataType = ftBoolean;
      break;
    default:
      d.DataType = ftUnknown;
  }
  return d;
}

TFieldDef GenericFieldDef(const QSqlField& f) {
  TFieldDef d;
  d.Name = f.name();
  d.Required = f.requiredStatus() == QSqlField::Required;
  switch (f.metaType().id()) {
    case QMetaType::QString:
      d.DataType = ftString;
      d.Size = f.length() > 0 ? f.length() : 255;
      break;
    case QMetaType::Short:
    case QMetaType::UShort:
      d.DataType = ftSmallint;
      break;
    case QMetaType::Int:
    case QMetaType::UInt:
      d.DataType = ftInteger;
      break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      d.DataType = ftLargeint;
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      if (f.precision() > 0) {
        d.DataType = ftFMTBcd;
        d.Size = f.precision();
        d.Precision = f.length() > 0 ? f.length() : 18;
      } else {
        d.DataType = ftFloat;
      }
      break;
    case QMetaType::Bool:
      d.DataType = ftBoolean;
      break;
    case QMetaType::QDate:
      d.DataType = ftDate;
      break;
    case QMetaType::QTime:
      d.DataType = ftTime;
      break;
    case QMetaType::QDateTime:
      d.DataType = ftDateTime;
      break;
    case QMetaType::QByteArray:
      d.DataType = ftBlob;
      break;
    default:
      d.DataType = ftUnknown;
  }
  return d;
}

// A value read from the driver, in the field's own kind.
QVariant ReadValue(const QVariant& raw, const TFieldDef& d) {
  switch (d.DataType) {
    case ftFixedChar: {
      // The driver pads to the byte length; the column holds d.Size characters.
      QString s = raw.toString();
      int end = static_cast<int>(s.size());
      while (end > 0 && s.at(end - 1) == ' ') --end;
      s.truncate(end);
      if (d.Size > 0 && s.size() < d.Size) s = s.leftJustified(d.Size, ' ');
      return QVariant(s);
    }
    case ftBCD:
    case ftFMTBcd: {
      // The driver goes through a double that is not always the nearest one to the decimal
      // (1.15 arrives as 1.1500000000000001): the column's scale gives the exact value back.
      const double v = raw.toDouble();
      if (!std::isfinite(v)) return QVariant(v);
      return QVariant(QString::number(v, 'f', d.Size).toDouble());
    }
    case ftFloat:
    case ftCurrency:
      // A driver that hands a number over as text writes it in the "." form.
      if (raw.typeId() == QMetaType::QString) return QVariant(StrToFloat(raw.toString(), DotFormatSettings()));
      return TField::ConvertToType(raw, d.DataType);
    case ftMemo:
    case ftWideMemo:
      if (raw.typeId() == QMetaType::QByteArray) return QVariant(QString::fromUtf8(raw.toByteArray()));
      return QVariant(raw.toString());
    case ftUnknown:
      return raw;
    default:
      return TField::ConvertToType(raw, d.DataType);
  }
}

}  // namespace

TSQLDataSet::TSQLDataSet(TComponent* owner) : TDataSet(owner) {}

TSQLDataSet::~TSQLDataSet() = default;

void TSQLDataSet::SetCommandText(const QString& text) {
  if (text == m_commandText) return;
  m_commandText = text;
  if (!m_paramCheck) return;
  const TParams old = m_params;
  m_params.Clear();
  m_params.ParseSQL(text, true);
  m_params.AssignValues(old);
}

void TSQLDataSet::SetParamCheck(bool v) {
  m_paramCheck = v;
  if (v) {
    const TParams old = m_params;
    m_params.Clear();
    m_params.ParseSQL(m_commandText, true);
    m_params.AssignValues(old);
  }
}

namespace {

// Prepares and binds a statement of a dataset; the command text's ":Name" marks become "?".
QSqlQuery PrepareStatement(TSQLConnection* connection, const QString& commandText, const TParams& params,
                           bool paramCheck) {
  if (!connection) throw EDatabaseError("No connection assigned to the dataset");
  if (!connection->Connected()) connection->Open();
  QSqlQuery q(connection->Database());
  q.setForwardOnly(true);
  QStringList names;
  QString sql = commandText;
  if (paramCheck) {
    TParams scratch;
    sql = scratch.ParseSQL(commandText, false, &names);
  }
  connection->Trace(commandText);
  QVariantList values;
  for (const QString& n : names) {
    const TParam* p = params.FindParam(n);
    if (!p) throw EDatabaseError(QString("Parameter '%1' not found").arg(n));
    values << p->BindValue();
  }
  if (!PrepareAndBind(q, sql, values)) {
    const QSqlError e = q.lastError();
    throw ESQLError::FromSqlError(e, commandText);
  }
  return q;
}

}  // namespace

void TSQLDataSet::InternalOpen() {
  if (m_commandText.trimmed().isEmpty()) throw EDatabaseError("No SQL statement available");
  QSqlQuery q = PrepareStatement(m_connection, m_commandText, m_params, m_paramCheck);
  if (!q.exec()) {
    const QSqlError e = q.lastError();
    qCDebug(lcSqlDataSet) << "open failed:" << ESQLError::TextOf(e);
    throw ESQLError::FromSqlError(e, m_commandText);
  }
  if (!q.isSelect()) throw EDatabaseError("The statement returned no result set");
  const QSqlRecord rec = q.record();
  const bool firebird = m_connection->IsFirebird();
  TFieldDefs& defs = FieldDefs();
  defs.Clear();
  for (int i = 0; i < rec.count(); ++i) {
    TFieldDef d = firebird ? FirebirdFieldDef(rec.field(i)) : GenericFieldDef(rec.field(i));
    // Two columns of one name (a join): the later one gets a number, as the platform does.
    QString name = d.Name;
    for (int k = 1; defs.IndexOf(name) >= 0; ++k) name = QString("%1_%2").arg(d.Name).arg(k);
    d.Name = name;
    defs.Add(d);
  }
  const int n = defs.Count();
  while (q.next()) {
    QVector<QVariant> values(n);
    for (int i = 0; i < n; ++i)
      if (!q.isNull(i)) values[i] = ReadValue(q.value(i), defs[i]);
    AddRecord(std::move(values));
  }
  if (q.lastError().isValid()) {
    const QSqlError e = q.lastError();
    throw ESQLError::FromSqlError(e, m_commandText);
  }
}

void TSQLDataSet::InternalClose() {}

int TSQLDataSet::ExecSQL(bool execDirect) {
  if (m_commandText.trimmed().isEmpty()) throw EDatabaseError("No SQL statement available");
  if (!m_connection) throw EDatabaseError("No connection assigned to the dataset");
  QStringList names;
  if (m_paramCheck) {
    TParams scratch;
    scratch.ParseSQL(m_commandText, false, &names);
  }
  if (execDirect && names.isEmpty()) {
    if (!m_connection->Connected()) m_connection->Open();
    m_rowsAffected = m_connection->ExecuteDirect(m_commandText);
    return m_rowsAffected;
  }
  QSqlQuery q = PrepareStatement(m_connection, m_commandText, m_params, m_paramCheck);
  if (!q.exec()) {
    const QSqlError e = q.lastError();
    throw ESQLError::FromSqlError(e, m_commandText);
  }
  // Only data statements have a count (the driver complains for the others).
  static const QStringList dml{"INSERT", "UPDATE", "DELETE", "MERGE", "EXECUTE"};
  const QString first = m_commandText.trimmed().section(QRegularExpression("\\s+"), 0, 0).toUpper();
  m_rowsAffected = dml.contains(first) ? q.numRowsAffected() : -1;
  return m_rowsAffected;
}
