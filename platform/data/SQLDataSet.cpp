/*
 * Runs a command text over a connection in two ways. Opening prepares a new query each time,
 * builds the field definitions from the result's columns, copies the rows into memory and drops
 * the query on return. ExecSQL instead keeps its prepared statement between runs and only binds
 * the values again. In both, ParseSQL turns the ":Name" marks into "?" and lists the names in
 * marker order; the values are then looked up in the parameter list and bound by position. Driver
 * failures are raised as ESQLError carrying the command text as the caller wrote it, not the
 * rewritten form.
 */
#include "platform/data/SQLDataSet.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <cmath>

#include "platform/data/SQLBinding.h"
#include "platform/data/SQLConnection.h"

// The warning threshold keeps the debug line of a failed open silent until the logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcSqlDataSet, "quarn.data.sqldataset", QtWarningMsg)

namespace {

// Firebird column types as the driver reports them (the null flag removed).
enum : int {
  // These values are all even: the driver's type number carries the null flag in its lowest bit,
  // so 449 and 448 are both a varying text once the bit is cleared.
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

// The driver reports a column's scale through precision(), so here that value means digits after
// the decimal point, or the character set for a blob.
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
        // Scaled numbers are stored as integers, so the digits follow from the storage: 4, 9, or
        // for the 64-bit type the reported length when it is above 8. A length of 15 is taken as
        // it is, while 8 gives 18.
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

// Used for connections that are not Firebird: with no engine type numbers to rely on, the Qt type
// of the column decides the field type.
TFieldDef GenericFieldDef(const QSqlField& f) {
  TFieldDef d;
  d.Name = f.name();
  d.Required = f.requiredStatus() == QSqlField::Required;
  switch (f.metaType().id()) {
    case QMetaType::QString:
      d.DataType = ftString;
      // A text column whose length the driver does not report gets 255, so its field never has a
      // size of zero.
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
      // Digits after the decimal point mark a decimal column, which ReadValue later rounds to that
      // scale; without them the column stays a plain float.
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
      // Trailing spaces are removed first and then put back up to the column's size: "AB" followed
      // by 18 spaces in a 5-character column becomes "AB" with 3 spaces. Text longer than the size
      // is not cut.
      if (d.Size > 0 && s.size() < d.Size) s = s.leftJustified(d.Size, ' ');
      return QVariant(s);
    }
    case ftBCD:
    case ftFMTBcd: {
      // The driver goes through a double that is not always the nearest one to the decimal
      // (1.15 arrives as 1.1500000000000001): the column's scale gives the exact value back.
      const double v = raw.toDouble();
      // Infinity and NaN have no decimal text to round through, so they pass unchanged.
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

// The statement ExecSQL prepared, with what it was prepared for.
struct TSQLDataSet::TStatement {
  QSqlQuery Query;
  QString CommandText;
  const TSQLConnection* Connection = nullptr;
  quint64 OpenSerial = 0;
  bool ParamCheck = true;
  QStringList Names;  // parameter of each "?" marker, in order
  bool DataStatement = false;
};

TSQLDataSet::TSQLDataSet(TComponent* owner) : TDataSet(owner) {}

// Defaulted here and not in the header because the unique_ptr needs the full definition of
// TStatement to destroy it.
TSQLDataSet::~TSQLDataSet() = default;

void TSQLDataSet::UnPrepare() { m_statement.reset(); }

void TSQLDataSet::SetCommandText(const QString& text) {
  // Setting the same text again keeps both the prepared statement and the parameter list, so a
  // loop may assign it on each pass at no cost.
  if (text == m_commandText) return;
  m_commandText = text;
  m_statement.reset();
  if (!m_paramCheck) return;
  // The copy is taken before Clear because the parsed list starts without the earlier values;
  // AssignValues then carries them over. With ParamCheck off the list is left as the caller filled
  // it.
  const TParams old = m_params;
  m_params.Clear();
  m_params.ParseSQL(text, true);
  m_params.AssignValues(old);
}

void TSQLDataSet::SetParamCheck(bool v) {
  if (v != m_paramCheck) m_statement.reset();
  m_paramCheck = v;
  // Switching the check on reads the parameters from the current text again, even if it was on
  // already; switching it off leaves the existing list alone.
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
  // Set before the query runs, as Qt requires. The rows are read once from first to last, so the
  // driver need not cache them.
  q.setForwardOnly(true);
  QStringList names;
  QString sql = commandText;
  if (paramCheck) {
    TParams scratch;
    sql = scratch.ParseSQL(commandText, false, &names);
  }
  connection->Trace(commandText);
  QVariantList values;
  // There is one name for each marker, so a parameter used twice in the text is bound twice. With
  // paramCheck off the list is empty, the text goes out unchanged and nothing is bound.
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
    // The loop tries numbers until a name is free: three columns called ID become ID, ID_1 and
    // ID_2.
    for (int k = 1; defs.IndexOf(name) >= 0; ++k) name = QString("%1_%2").arg(d.Name).arg(k);
    d.Name = name;
    defs.Add(d);
  }
  const int n = defs.Count();
  while (q.next()) {
    // The vector starts with invalid variants, and null columns are skipped below, so a null stays
    // distinct from zero or an empty text.
    QVector<QVariant> values(n);
    for (int i = 0; i < n; ++i)
      if (!q.isNull(i)) values[i] = ReadValue(q.value(i), defs[i]);
    AddRecord(std::move(values));
  }
  // next() returns false both at the end of the rows and on a fetch failure; only the error tells
  // them apart, and without this check a broken read would pass for a shorter result.
  if (q.lastError().isValid()) {
    const QSqlError e = q.lastError();
    throw ESQLError::FromSqlError(e, m_commandText);
  }
}

// The query was local to InternalOpen, so no cursor is left to close.
void TSQLDataSet::InternalClose() {}

int TSQLDataSet::ExecSQL(bool execDirect) {
  if (m_commandText.trimmed().isEmpty()) throw EDatabaseError("No SQL statement available");
  if (!m_connection) throw EDatabaseError("No connection assigned to the dataset");
  if (!m_connection->Connected()) m_connection->Open();
  TStatement* st = m_statement.get();
  if (!st || st->CommandText != m_commandText || st->Connection != m_connection ||
      st->OpenSerial != m_connection->OpenSerial() || st->ParamCheck != m_paramCheck) {
    // The outdated statement goes first: if the new prepare fails, nothing is held and the next
    // run starts afresh.
    m_statement.reset();
    auto fresh = std::make_unique<TStatement>();
    fresh->CommandText = m_commandText;
    fresh->Connection = m_connection;
    fresh->OpenSerial = m_connection->OpenSerial();
    fresh->ParamCheck = m_paramCheck;
    fresh->DataStatement = TSQLConnection::IsDataStatement(m_commandText);
    QString sql = m_commandText;
    if (m_paramCheck) {
      TParams scratch;
      sql = scratch.ParseSQL(m_commandText, false, &fresh->Names);
    }
    // Direct execution applies only when the text has no parameter marks; otherwise the call goes
    // on to the prepared path, where values can be bound. Nothing is kept for reuse here.
    if (execDirect && fresh->Names.isEmpty()) {
      m_rowsAffected = m_connection->ExecuteDirect(m_commandText);
      return m_rowsAffected;
    }
    m_connection->Trace(m_commandText);
    fresh->Query = QSqlQuery(m_connection->Database());
    fresh->Query.setForwardOnly(true);
    if (!fresh->Query.prepare(sql)) {
      const QSqlError e = fresh->Query.lastError();
      throw ESQLError::FromSqlError(e, m_commandText);
    }
    // Stored only after prepare succeeded, so a held statement can always be bound and run.
    m_statement = std::move(fresh);
    st = m_statement.get();
  } else if (execDirect && st->Names.isEmpty()) {
    m_rowsAffected = m_connection->ExecuteDirect(m_commandText);
    return m_rowsAffected;
  } else {
    m_connection->Trace(m_commandText);
  }
  for (int i = 0; i < st->Names.size(); ++i) {
    const TParam* p = m_params.FindParam(st->Names.at(i));
    if (!p) throw EDatabaseError(QString("Parameter '%1' not found").arg(st->Names.at(i)));
    st->Query.bindValue(i, p->BindValue());
  }
  if (!st->Query.exec()) {
    // The error is copied out first, since the reset below destroys the query that owns it.
    const QSqlError e = st->Query.lastError();
    m_statement.reset();  // prepared again on the next run
    throw ESQLError::FromSqlError(e, m_commandText);
  }
  // Only data statements have a count (the driver complains for the others).
  m_rowsAffected = st->DataStatement ? st->Query.numRowsAffected() : -1;
  st->Query.finish();  // a statement that returns rows keeps no cursor open
  return m_rowsAffected;
}
