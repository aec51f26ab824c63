/*
 * Connects Qt's SQL classes to Firebird through the engine's object interface. The driver holds
 * the attachment and at most one explicit transaction; a result holds a prepared statement, its
 * cursor and a cache of decoded rows. Outside an explicit transaction a statement runs in one of
 * its own, which for a cursor lasts until the rows are read or the cursor closes. Results register
 * with the driver, so that ending the transaction can first drain their cursors and closing can
 * release their statements before the attachment goes. Engine exceptions become QSqlError values
 * that also carry the status codes.
 */
#include "platform/data/FirebirdDriver.h"
#include "platform/data/FirebirdInput.h"
#include "platform/data/FirebirdValues.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVector>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

Q_LOGGING_CATEGORY(lcFirebird, "quarn.data.firebird", QtWarningMsg)

using namespace Firebird;
using namespace quarn_fb;

namespace {

// Marks the code list in the driver text: ErrorOf writes it and FirebirdStatusCodes searches for
// it, so both depend on this format.
constexpr const char* kCodesPrefix = "Firebird status";

// The number of the transaction an update conflict names (0: none).
qint64 ConcurrentTransaction(IStatus* status) {
  // Walks the status vector, a list of tagged arguments ended by isc_arg_end. A tag is followed by
  // one value, except isc_arg_cstring, which has a length and a pointer and so takes two steps.
  // For isc_arg_gds, isc_concurrent_transaction, isc_arg_number, 1234 the code stands at p[0], the
  // next tag at p[1], and p[2] gives 1234.
  const intptr_t* v = status->getErrors();
  for (const intptr_t* p = v; p && *p != isc_arg_end;) {
    const intptr_t arg = *p++;
    if (arg == isc_arg_gds && *p == isc_concurrent_transaction) {
      if (p[1] == isc_arg_number) return p[2];
      if (p[1] == isc_arg_string && p[2]) return QByteArray(reinterpret_cast<const char*>(p[2])).toLongLong();
    }
    p += arg == isc_arg_cstring ? 2 : 1;
  }
  return 0;
}

// Builds the error for a failed call: the engine's message as database text, the SQLCODE as native
// code, and the status codes appended to the driver text. Codes 11 and 22 give "Unable to execute
// statement (Firebird status 11 22)", which FirebirdStatusCodes reads back. For a time-out its
// code goes in front of the engine's own.
QSqlError ErrorOf(IStatus* status, const QString& what, QSqlError::ErrorType type, bool lockTimeout = false) {
  char buf[4096];
  Util()->formatStatus(buf, sizeof buf, status);
  QString text = QString::fromUtf8(buf).trimmed();
  text.replace(QLatin1String("\n-"), QLatin1String("\n"));
  const intptr_t* v = status->getErrors();
  QStringList codes;
  if (lockTimeout) {
    // The engine reports a wait that ran out as a plain update conflict: said as what it is.
    codes << QString::number(FirebirdCode::LockTimeout);
    text = QStringLiteral("lock time-out on wait transaction: the row is still locked by another transaction\n") + text;
  }
  for (const intptr_t* p = v; p && *p != isc_arg_end;) {
    const intptr_t arg = *p++;
    if (arg == isc_arg_gds) {
      codes << QString::number(static_cast<long>(*p++));
    } else if (arg == isc_arg_cstring) {
      p += 2;
    } else {
      ++p;
    }
  }
  const long sqlcode = v ? isc_sqlcode(v) : 0;
  return QSqlError(QString("%1 (%2 %3)").arg(what, QLatin1String(kCodesPrefix), codes.join(' ')), text, type,
                   QString::number(sqlcode));
}

QSqlError ErrorOf(const FbException& e, const QString& what, QSqlError::ErrorType type) {
  return ErrorOf(e.getStatus(), what, type);
}

// One column of an output message.
struct TColumn {
  unsigned Type = 0;
  int Scale = 0;
  int SubType = 0;
  unsigned CharSet = 0;
  unsigned Length = 0;
  unsigned Offset = 0;
  unsigned NullOffset = 0;
};

// Times an UPDATE or DELETE runs again after a conflict with a transaction that committed.
constexpr int kMaxRestarts = 5;

QMutex g_registerLock;
bool g_registered = false;
TFirebirdRecorder* g_recorder = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------

class TFirebirdResult : public QSqlResult {
 public:
  // Stays registered with the driver for as long as it lives, so that close and EndTransaction can
  // reach it; the destructor frees the engine objects before it leaves the list.
  explicit TFirebirdResult(const TFirebirdDriver* d) : QSqlResult(d) { d->Attach(this); }
  ~TFirebirdResult() override {
    ReleaseAll();
    if (auto* d = Drv()) d->Detach(this);
  }

  // The explicit transaction ends: an open cursor in it reads its remaining rows now.
  void TransactionEnding(ITransaction* t) {
    // A cursor cannot outlive its transaction, so the rows not yet fetched move into m_rows and
    // can still be read after a commit or rollback. Cursors in a transaction of their own are left
    // alone.
    if (!m_cursor || m_cursorTransaction != t) return;
    while (ReadRow()) {
    }
    CloseCursor();
  }

  // The values of the row the result stands on (null when on none).
  const QVector<QVariant>* RowValues() const { return CurrentRow(); }

  // The connection closes: every engine object of this result goes.
  void ReleaseAll() {
    // The cursor goes before the statement it came from, and m_input is told to forget the input
    // metadata before that is released. Pointers are cleared, so a second call does nothing.
    CloseCursor();
    if (m_outMeta) {
      m_outMeta->release();
      m_outMeta = nullptr;
    }
    m_input.SetDescribed(nullptr);
    if (m_inMeta) {
      m_inMeta->release();
      m_inMeta = nullptr;
    }
    if (m_stmt) {
      try {
        TStatus st;
        m_stmt->free(&st);
      } catch (const FbException&) {
        // free consumes the interface only when it succeeds; after a failure the reference is
        // still held and must be released. The same pattern recurs for cursors, transactions and
        // the attachment.
        m_stmt->release();
      }
      m_stmt = nullptr;
    }
  }

 protected:
  // A value by position goes straight into the bound values: the base class also keeps, for each
  // position, a placeholder name made as a text on every call, which this driver never reads.
  void bindValue(int pos, const QVariant& val, QSql::ParamType type) override {
    if (type != QSql::In || pos < 0) {
      QSqlResult::bindValue(pos, val, type);
      return;
    }
    QVariantList& values = boundValues();
    if (values.size() <= pos) values.resize(pos + 1);
    values[pos] = val;
  }
  using QSqlResult::bindValue;  // by placeholder name, as the base class binds it

  QVariant data(int i) override {
    const QVector<QVariant>* row = CurrentRow();
    if (!row || i < 0 || i >= row->size()) return QVariant();
    return row->at(i);
  }

  bool isNull(int i) override {
    const QVector<QVariant>* row = CurrentRow();
    if (!row || i < 0 || i >= row->size()) return true;
    return row->at(i).isNull();
  }

  bool reset(const QString& query) override {
    if (!prepare(query)) return false;
    // Direct execution passes no values, so a text with placeholders fails the count check in
    // RunStatement.
    return Execute(false);
  }

  bool prepare(const QString& query) override {
    ReleaseAll();
    ClearRows();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    auto* d = Drv();
    if (!d || !d->Attachment()) {
      setLastError(PlainError(QStringLiteral("The database connection is closed"), QSqlError::ConnectionError));
      return false;
    }
    QSqlError err;
    ITransaction* tra = d->Transaction();
    ITransaction* own = nullptr;
    if (!tra) {
      // Preparing needs a transaction. Without an explicit one, a short read-only transaction
      // serves the prepare and the catalogue lookups of ReadColumns and is committed right after;
      // the statement outlives it.
      own = d->StartOwnTransaction(true, &err);
      if (!own) {
        setLastError(err);
        return false;
      }
      tra = own;
    }
    try {
      TStatus st;
      const QByteArray sql = query.toUtf8();
      m_stmt = d->Attachment()->prepare(&st, tra, static_cast<unsigned>(sql.size()), sql.constData(), SQL_DIALECT_V6,
                                        IStatement::PREPARE_PREFETCH_METADATA);
      m_type = m_stmt->getType(&st);
      m_inMeta = m_stmt->getInputMetadata(&st);
      m_input.SetDescribed(m_inMeta);
      m_outMeta = m_stmt->getOutputMetadata(&st);
      ReadColumns(tra);
      if (own) own->commit(&st);
    } catch (const FbException& e) {
      setLastError(ErrorOf(e, QStringLiteral("Unable to prepare statement"), QSqlError::StatementError));
      ReleaseAll();
      if (own) RollbackQuietly(own);
      return false;
    }
    m_sql = query;
    // Execute uses this flag to give locking reads a read-write transaction. The search may also
    // hit a literal or a comment, which merely makes the transaction read-write.
    m_forUpdate = query.contains(QLatin1String("WITH LOCK"), Qt::CaseInsensitive) ||
                  query.contains(QLatin1String("FOR UPDATE"), Qt::CaseInsensitive);
    return true;
  }

  bool exec() override { return Execute(true); }

  bool fetch(int i) override {
    if (i < 0) return false;
    if (isForwardOnly() && i < at()) return false;
    // Reads on until row i is cached. A forward-only result drops the older row after a read:
    // after fetch(0) and fetch(1), m_rows holds row 1 alone and m_first is 1. Otherwise rows stay
    // cached, so moving back needs no engine call.
    while (m_first + static_cast<int>(m_rows.size()) <= i) {
      if (!ReadRow()) return false;
      if (isForwardOnly() && m_rows.size() > 1) {
        m_rows.erase(m_rows.begin());
        ++m_first;
      }
    }
    if (i < m_first) return false;
    setAt(i);
    return true;
  }

  bool fetchFirst() override { return fetch(0); }

  bool fetchLast() override {
    // The cursor has to be read to its end to find the last row, which caches the whole result
    // unless it is forward-only.
    while (ReadRow()) {
      if (isForwardOnly() && m_rows.size() > 1) {
        m_rows.erase(m_rows.begin());
        ++m_first;
      }
    }
    const int last = m_first + static_cast<int>(m_rows.size()) - 1;
    if (last < 0 || m_rows.empty()) return false;
    setAt(last);
    return true;
  }

  // Rows arrive one by one from the cursor, so the count is not known; -1 is Qt's value for that.
  int size() override { return -1; }
  int numRowsAffected() override { return m_affected; }
  QSqlRecord record() const override { return isSelect() ? m_record : QSqlRecord(); }

  void detachFromResultSet() override { CloseCursor(); }

  QVariant handle() const override { return QVariant(); }

 private:
  const TFirebirdDriver* Drv() const { return static_cast<const TFirebirdDriver*>(driver()); }

  const QVector<QVariant>* CurrentRow() const {
    // at() counts from the start of the result, m_rows from m_first: with both at 4 the row is
    // m_rows[0]. Qt's positions before the first and after the last row are negative and give
    // null.
    const int k = at() - m_first;
    if (at() < 0 || k < 0 || k >= static_cast<int>(m_rows.size())) return nullptr;
    return &m_rows[static_cast<size_t>(k)];
  }

  void ClearRows() {
    m_rows.clear();
    m_first = 0;
  }

  // For paths that already deal with another error: a failure here is swallowed, and the
  // transaction is given up either way.
  static void RollbackQuietly(ITransaction* t) {
    try {
      TStatus st;
      t->rollback(&st);
    } catch (const FbException&) {
      t->release();
    }
  }

  void ReadColumns(ITransaction* tra) {
    m_columns.clear();
    m_record.clear();
    TStatus st;
    const unsigned n = m_outMeta ? m_outMeta->getCount(&st) : 0;
    for (unsigned i = 0; i < n; ++i) {
      TColumn c;
      // The lowest bit of a type code says that the column may be NULL; it is cleared for
      // comparisons with the SQL_ constants and put back in setSqlType below.
      c.Type = m_outMeta->getType(&st, i) & ~1u;
      c.Scale = m_outMeta->getScale(&st, i);
      c.SubType = m_outMeta->getSubType(&st, i);
      c.CharSet = m_outMeta->getCharSet(&st, i);
      c.Length = m_outMeta->getLength(&st, i);
      c.Offset = m_outMeta->getOffset(&st, i);
      c.NullOffset = m_outMeta->getNullOffset(&st, i);
      m_columns.push_back(c);
      QString name = QString::fromUtf8(m_outMeta->getAlias(&st, i));
      if (name.isEmpty()) name = QString::fromUtf8(m_outMeta->getField(&st, i));
      QSqlField f(name, MetaTypeOf(c.Type, c.Scale, c.SubType), QString::fromUtf8(m_outMeta->getRelation(&st, i)));
      f.setLength(static_cast<int>(c.Length));
      // For blobs the precision serves as a marker: at least 1 for text, even when the character
      // set number is 0, and 0 for other subtypes, so a reader of the record can tell them apart.
      if (c.Type == SQL_BLOB)
        f.setPrecision(c.SubType == 1 ? static_cast<int>(qMax(1u, c.CharSet)) : 0);  // text: its character set
      else
        f.setPrecision(c.Scale < 0 ? -c.Scale : 0);
      // A NUMERIC(15, 2) column arrives as an integer with scale -2: the precision becomes 2 and
      // the length 15. For an expression without a table column no declared precision is found,
      // and the byte length stays.
      if (c.Scale < 0 && IsIntegerType(c.Type)) {
        // NUMERIC(p, s): the length is the declared precision, as the catalogue holds it.
        const int precision = Drv()->NumericPrecision(tra, QString::fromUtf8(m_outMeta->getRelation(&st, i)),
                                                      QString::fromUtf8(m_outMeta->getField(&st, i)));
        if (precision > 0) f.setLength(precision);
      }
      const bool nullable = m_outMeta->isNullable(&st, i);
      f.setRequiredStatus(nullable ? QSqlField::Optional : QSqlField::Required);
      f.setSqlType(static_cast<int>(c.Type | (nullable ? 1u : 0u)));
      m_record.append(f);
    }
    // One buffer takes the output messages in turn, so a row must be decoded before the next one
    // is fetched.
    m_outBuf.assign(m_outMeta ? m_outMeta->getMessageLength(&st) : 0, 0);
  }

  bool IsSelectType() const { return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd; }

  // Runs the prepared statement, repeating it where needed. A pass returns or continues for one of
  // two reasons: a read-only transaction in which the statement tried to write, which happens once
  // at most because readOnly is then false, or an update conflict, at most kMaxRestarts times. The
  // loop bound covers the first run and both kinds of repeat.
  bool Execute(bool withParams) {
    CloseCursor();
    ClearRows();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_affected = -1;
    if (g_recorder) g_recorder->Statement(m_sql, withParams ? boundValues() : QVariantList());
    auto* d = Drv();
    if (!m_stmt || !d || !d->Attachment()) {
      setLastError(PlainError(QStringLiteral("The statement is not prepared"), QSqlError::StatementError));
      return false;
    }
    ITransaction* tra = d->Transaction();
    const bool own = tra == nullptr;
    bool readOnly = own && IsSelectType() && !m_forUpdate;
    int restarts = 0;
    for (int attempt = 0; attempt < 2 + kMaxRestarts; ++attempt) {
      QSqlError err;
      if (own) {
        tra = d->StartOwnTransaction(readOnly, &err);
        if (!tra) {
          setLastError(err);
          return false;
        }
      }
      try {
        RunStatement(tra, withParams);
        if (own) {
          if (m_cursor) {
            // From here on CloseCursor ends the transaction. It is handed over only after success,
            // so the catch blocks below must still roll it back themselves.
            m_ownTransaction = tra;  // committed when the rows have been read
          } else {
            TStatus st;
            tra->commit(&st);
          }
        }
        setSelect(m_cursor != nullptr || !m_rows.empty() || (IsSelectType() && !m_columns.empty()));
        setActive(true);
        return true;
      } catch (const FbException& e) {
        const qint64 other = ConcurrentTransaction(e.getStatus());
        // If the other transaction is still active, the row is still locked and a restart would
        // only wait again; if it has ended, the statement can run on the row as it is now.
        const bool timedOut = other > 0 && d->TransactionActive(other);
        const QSqlError error =
            ErrorOf(e.getStatus(), QStringLiteral("Unable to execute statement"), QSqlError::StatementError, timedOut);
        CloseCursor();
        if (own) RollbackQuietly(tra);
        if (readOnly && FirebirdStatusCodes(error).contains(FirebirdCode::ReadOnlyTransaction)) {
          // A read that writes (a procedure, a sequence): again in a read-write transaction.
          readOnly = false;
          continue;
        }
        // In an explicit transaction the restart runs in that same transaction and keeps its
        // earlier work; otherwise a new one is started for the next pass.
        if (!timedOut && restarts < kMaxRestarts && FirebirdStatusCodes(error).contains(FirebirdCode::UpdateConflict) &&
            (m_type == isc_info_sql_stmt_update || m_type == isc_info_sql_stmt_delete)) {
          // The row was changed by a transaction that committed while this statement waited for
          // it. The engine has undone the statement; read committed, it runs again on the row as
          // now committed (what a later start of the statement would have done).
          ++restarts;
          qCDebug(lcFirebird) << "statement restarted after an update conflict:" << restarts;
          continue;
        }
        setLastError(error);
        return false;
      } catch (const QSqlError& error) {
        CloseCursor();
        if (own) RollbackQuietly(tra);
        setLastError(error);
        return false;
      }
    }
    return false;
  }

  // Raises FbException (engine) or QSqlError (values that cannot be bound).
  void RunStatement(ITransaction* tra, bool withParams) {
    TStatus st;
    IMessageMetadata* inMeta = nullptr;
    std::vector<unsigned char> inBuf;
    const unsigned nIn = m_input.Count();
    const int given = withParams ? boundValueCount() : 0;
    if (nIn != static_cast<unsigned>(given))
      throw PlainError(QString("The statement has %1 parameters, %2 values were given").arg(nIn).arg(given),
                       QSqlError::StatementError);
    if (nIn > 0) inMeta = m_input.Build(boundValues(), Drv()->Attachment(), tra, inBuf);
    if (IsSelectType()) {
      m_cursor = m_stmt->openCursor(&st, tra, inMeta, inBuf.empty() ? nullptr : inBuf.data(), m_outMeta, 0);
      m_cursorTransaction = tra;
      return;
    }
    m_stmt->execute(&st, tra, inMeta, inBuf.empty() ? nullptr : inBuf.data(), m_outMeta,
                    m_outBuf.empty() ? nullptr : m_outBuf.data());
    // EXECUTE PROCEDURE and INSERT ... RETURNING deliver their single output row with the execute
    // call itself, without a cursor; it goes into the same cache that the fetch methods read.
    if (m_type == isc_info_sql_stmt_exec_procedure && !m_columns.empty()) {
      m_rows.push_back(DecodeRow(tra));
    }
    if (m_type == isc_info_sql_stmt_insert || m_type == isc_info_sql_stmt_update ||
        m_type == isc_info_sql_stmt_delete || m_type == isc_info_sql_stmt_exec_procedure) {
      m_affected = static_cast<int>(m_stmt->getAffectedRecords(&st));
    }
  }

  // Copies one message out of m_outBuf into Qt values that no longer depend on the buffer. Numbers
  // are taken with memcpy, which avoids the alignment and aliasing rules of typed pointers into a
  // byte buffer.
  QVector<QVariant> DecodeRow(ITransaction* tra) {
    QVector<QVariant> row(static_cast<int>(m_columns.size()));
    const unsigned char* base = m_outBuf.data();
    for (size_t i = 0; i < m_columns.size(); ++i) {
      const TColumn& c = m_columns[i];
      short nullFlag = 0;
      std::memcpy(&nullFlag, base + c.NullOffset, sizeof nullFlag);
      if (nullFlag) {
        // The variant is null but keeps the column's type.
        row[static_cast<int>(i)] = QVariant(MetaTypeOf(c.Type, c.Scale, c.SubType));
        continue;
      }
      const unsigned char* p = base + c.Offset;
      QVariant v;
      switch (c.Type) {
        case SQL_VARYING: {
          unsigned short len = 0;
          std::memcpy(&len, p, sizeof len);
          const auto* s = reinterpret_cast<const char*>(p + 2);
          v = c.CharSet == kCharSetOctets ? QVariant(QByteArray(s, len)) : QVariant(QString::fromUtf8(s, len));
          break;
        }
        case SQL_TEXT: {
          const auto* s = reinterpret_cast<const char*>(p);
          if (c.CharSet == kCharSetOctets) {
            v = QByteArray(s, static_cast<qsizetype>(c.Length));
          } else {
            // Padded to the byte length: the column holds Length / 4 characters of UTF-8.
            int end = static_cast<int>(c.Length);
            while (end > 0 && s[end - 1] == ' ') --end;
            // A CHAR(5) in UTF-8 takes 20 bytes: AB arrives with 18 blanks, is cut to AB and then
            // padded to five characters again.
            QString text = QString::fromUtf8(s, end);
            const int chars = c.CharSet == kCharSetUtf8 ? static_cast<int>(c.Length / 4) : static_cast<int>(c.Length);
            if (text.size() < chars) text = text.leftJustified(chars, ' ');
            v = text;
          }
          break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
          qint64 x = 0;
          if (c.Type == SQL_SHORT) {
            qint16 y;
            std::memcpy(&y, p, 2);
            x = y;
          } else if (c.Type == SQL_LONG) {
            qint32 y;
            std::memcpy(&y, p, 4);
            x = y;
          } else {
            std::memcpy(&x, p, 8);
          }
          // The column holds a scaled integer: 12345 with scale -2 gives 123.45. 10 to the power
          // of 18 is the largest power of ten in a signed 64-bit number.
          if (c.Scale < 0 && -c.Scale <= 18)
            v = static_cast<double>(x) / static_cast<double>(kPow10[-c.Scale]);  // the nearest double
          else if (c.Type == SQL_INT64)
            v = static_cast<qlonglong>(x);
          else
            v = static_cast<int>(x);
          break;
        }
        case SQL_FLOAT: {
          float x;
          std::memcpy(&x, p, 4);
          v = static_cast<double>(x);
          break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
          double x;
          std::memcpy(&x, p, 8);
          v = x;
          break;
        }
        case SQL_TIMESTAMP: {
          ISC_TIMESTAMP x;
          std::memcpy(&x, p, sizeof x);
          v = QDateTime(DateOf(x.timestamp_date), TimeOf(x.timestamp_time));
          break;
        }
        case SQL_TYPE_DATE: {
          ISC_DATE x;
          std::memcpy(&x, p, sizeof x);
          v = DateOf(x);
          break;
        }
        case SQL_TYPE_TIME: {
          ISC_TIME x;
          std::memcpy(&x, p, sizeof x);
          v = TimeOf(x);
          break;
        }
        case SQL_BOOLEAN:
          v = *p != 0;
          break;
        case SQL_BLOB: {
          ISC_QUAD id;
          std::memcpy(&id, p, sizeof id);
          // The message holds just a blob id, which is of use only with the transaction; reading
          // the content now lets the cached row outlive it.
          const QByteArray bytes = ReadBlob(tra, id);
          v = c.SubType == 1 ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
          break;
        }
        default:
          break;
      }
      row[static_cast<int>(i)] = v;
    }
    return row;
  }

  QByteArray ReadBlob(ITransaction* tra, ISC_QUAD& id) {
    TStatus st;
    IBlob* blob = Drv()->Attachment()->openBlob(&st, tra, &id, 0, nullptr);
    QByteArray out;
    try {
      char chunk[32768];
      for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
        // RESULT_SEGMENT means the segment is longer than the chunk and its rest comes with the
        // next call; another result, such as the end of the blob, stops the loop.
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
          out.append(chunk, got);
        else
          break;
      }
      blob->close(&st);
    } catch (...) {
      blob->release();
      throw;
    }
    return out;
  }

  // Reads one more row of the open cursor into the cache; false at the end (the cursor and its
  // own transaction are then closed) or on an error (lastError set).
  bool ReadRow() {
    if (!m_cursor) return false;
    try {
      TStatus st;
      if (m_cursor->fetchNext(&st, m_outBuf.data()) == IStatus::RESULT_OK) {
        m_rows.push_back(DecodeRow(m_cursorTransaction));
        return true;
      }
      CloseCursor();
      return false;
    } catch (const FbException& e) {
      setLastError(ErrorOf(e, QStringLiteral("Could not fetch next item"), QSqlError::StatementError));
      // After a failed fetch an own transaction is rolled back instead of committed. Rows cached
      // earlier stay in m_rows.
      CloseCursor(false);
      return false;
    }
  }

  // Closes the cursor and then ends the own transaction, in that order because the cursor lives
  // inside it. May be called when nothing is open. Committing matters even for a select, which can
  // have written through a procedure or a sequence; an explicit transaction is left to the driver.
  void CloseCursor(bool commit = true) {
    if (m_cursor) {
      try {
        TStatus st;
        m_cursor->close(&st);
      } catch (const FbException&) {
        m_cursor->release();
      }
      m_cursor = nullptr;
    }
    m_cursorTransaction = nullptr;
    if (m_ownTransaction) {
      ITransaction* t = m_ownTransaction;
      m_ownTransaction = nullptr;
      if (commit) {
        try {
          TStatus st;
          t->commit(&st);
        } catch (const FbException&) {
          RollbackQuietly(t);
        }
      } else {
        RollbackQuietly(t);
      }
    }
  }

  IStatement* m_stmt = nullptr;
  IMessageMetadata* m_inMeta = nullptr;
  TFirebirdInput m_input;  // the message of the bound values, its layout kept while their shape stays
  IMessageMetadata* m_outMeta = nullptr;
  IResultSet* m_cursor = nullptr;
  ITransaction* m_cursorTransaction = nullptr;
  // Set only while a cursor is open outside an explicit transaction; CloseCursor ends it.
  ITransaction* m_ownTransaction = nullptr;
  unsigned m_type = 0;
  bool m_forUpdate = false;
  QString m_sql;  // the text prepared, for the recorder
  int m_affected = -1;
  std::vector<TColumn> m_columns;
  std::vector<unsigned char> m_outBuf;
  std::vector<QVector<QVariant>> m_rows;
  // Position of m_rows[0] in the whole result; it grows as a forward-only result drops rows.
  int m_first = 0;
  QSqlRecord m_record;
};

// ---------------------------------------------------------------------------------------------

void SetFirebirdRecorder(TFirebirdRecorder* recorder) { g_recorder = recorder; }

// Qt takes ownership of the creator object; the flag, read under the lock, makes later calls do
// nothing.
void RegisterFirebirdDriver() {
  QMutexLocker lock(&g_registerLock);
  if (g_registered) return;
  QSqlDatabase::registerSqlDriver(QString::fromLatin1(kFirebirdDriverName), new QSqlDriverCreator<TFirebirdDriver>());
  g_registered = true;
}

// Hands out the decoded row without copying it. The pointer leads into the row cache, so it must
// not be kept past the next fetch, execute or prepare of the query; for a query of another driver
// it is null.
const QVector<QVariant>* FirebirdRowValues(const QSqlQuery& q) {
  const auto* r = dynamic_cast<const TFirebirdResult*>(q.result());
  return r ? r->RowValues() : nullptr;
}

QList<long> FirebirdStatusCodes(const QSqlError& e) {
  QList<long> out;
  const QString t = e.driverText();
  // Takes the last occurrence, as ErrorOf puts the list at the end. From "(Firebird status 11 22)"
  // the bracket is removed and 11 and 22 remain; a text without the prefix gives an empty list.
  const int at = t.lastIndexOf(QLatin1String(kCodesPrefix));
  if (at < 0) return out;
  QString rest = t.mid(at + static_cast<int>(std::strlen(kCodesPrefix)));
  rest.remove(')');
  for (const QString& part : rest.split(' ', Qt::SkipEmptyParts)) {
    bool ok = false;
    const long code = part.toLong(&ok);
    if (ok) out << code;
  }
  return out;
}

TFirebirdDriver::TFirebirdDriver(QObject* parent) : QSqlDriver(parent) {}

TFirebirdDriver::~TFirebirdDriver() { close(); }

// Named placeholders are not claimed, so Qt rewrites them to positional ones before it calls
// prepare.
bool TFirebirdDriver::hasFeature(DriverFeature f) const {
  switch (f) {
    case Transactions:
    case PreparedQueries:
    case PositionalPlaceholders:
    case Unicode:
    case BLOB:
    case LowPrecisionNumbers:
    case FinishQuery:
      return true;
    default:
      return false;
  }
}

bool TFirebirdDriver::open(const QString& db, const QString& user, const QString& password, const QString& host,
                           int port, const QString& connOpts) {
  if (isOpen()) close();
  QString role;
  // Set back to 30 seconds at each open, so an option of an earlier connection does not linger; a
  // value that is no integer leaves it at 30. How zero and negative values act is decided in
  // TransactionParameters.
  m_lockTimeout = 30;
  for (const QString& opt : connOpts.split(';', Qt::SkipEmptyParts)) {
    const QString key = opt.section('=', 0, 0).trimmed().toUpper();
    const QString value = opt.section('=', 1).trimmed();
    if (key == QLatin1String("LOCK_TIMEOUT")) {
      bool ok = false;
      const int n = value.toInt(&ok);
      if (ok) m_lockTimeout = n;
    } else if (key == QLatin1String("ISC_DPB_SQL_ROLE_NAME")) {
      role = value;
    }
  }
  QString name = db;
  // Host srv with port 3050 gives srv/3050: in front of the database name; without a host the name
  // is used as it stands.
  if (!host.isEmpty()) name = (port > 0 ? QString("%1/%2:").arg(host).arg(port) : host + ':') + db;
  try {
    TStatus st;
    IXpbBuilder* dpb = Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    struct TRel {
      IXpbBuilder* b;
      ~TRel() { b->dispose(); }
    } rel{dpb};
    if (!user.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty()) dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
    if (!role.isEmpty()) dpb->insertString(&st, isc_dpb_sql_role_name, role.toUtf8().constData());
    // Text travels as UTF-8 in both directions, which the fromUtf8 and toUtf8 calls of this driver
    // rely on; dialect 3 makes double quotes delimit identifiers, as escapeIdentifier needs.
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    IProvider* prov = Master()->getDispatcher();
    struct TRelP {
      IProvider* p;
      ~TRelP() { p->release(); }
    } relp{prov};
    m_attachment = prov->attachDatabase(&st, name.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
  } catch (const FbException& e) {
    setLastError(ErrorOf(e, QStringLiteral("Error opening database"), QSqlError::ConnectionError));
    setOpenError(true);
    return false;
  }
  setOpen(true);
  setOpenError(false);
  return true;
}

// Takes things down from the inside out: cursors and statements, then the explicit transaction,
// which is rolled back, then the attachment they all depend on. The result objects live on without
// a statement, and executing one again reports that it is not prepared.
void TFirebirdDriver::close() {
  const QList<TFirebirdResult*> results = m_results;
  for (TFirebirdResult* r : results) r->ReleaseAll();
  if (m_transaction) {
    try {
      TStatus st;
      m_transaction->rollback(&st);
    } catch (const FbException&) {
      m_transaction->release();
    }
    m_transaction = nullptr;
  }
  if (m_attachment) {
    try {
      TStatus st;
      m_attachment->detach(&st);
    } catch (const FbException& e) {
      qCWarning(lcFirebird) << "detach failed:" << ErrorOf(e, QString(), QSqlError::ConnectionError).databaseText();
      m_attachment->release();
    }
    m_attachment = nullptr;
  }
  if (isOpen()) {
    setOpen(false);
    setOpenError(false);
  }
}

QSqlResult* TFirebirdDriver::createResult() const { return new TFirebirdResult(this); }

// Read committed with record versions: a reader gets the last committed version of a row instead
// of waiting for its writer. A time-out of 0 fails at once on a lock, and a negative one waits
// without limit.
QByteArray TFirebirdDriver::TransactionParameters(bool readOnly) const {
  QByteArray tpb;
  tpb.append(char(isc_tpb_version3));
  tpb.append(char(readOnly ? isc_tpb_read : isc_tpb_write));
  tpb.append(char(isc_tpb_read_committed));
  tpb.append(char(isc_tpb_rec_version));
  if (m_lockTimeout == 0) {
    tpb.append(char(isc_tpb_nowait));
  } else {
    tpb.append(char(isc_tpb_wait));
    if (m_lockTimeout > 0) {
      tpb.append(char(isc_tpb_lock_timeout));
      tpb.append(char(4));
      const quint32 n = static_cast<quint32>(m_lockTimeout);
      // Writes the time-out as four bytes, lowest first: 30 becomes 1E 00 00 00. The 4 appended
      // before it is the length.
      for (int k = 0; k < 4; ++k) tpb.append(char((n >> (8 * k)) & 0xFF));
    }
  }
  return tpb;
}

// The caller owns the returned transaction and must end it. It is not stored here, so it can run
// beside an explicit one. A failure gives null, with the reason in error when that pointer is set.
ITransaction* TFirebirdDriver::StartOwnTransaction(bool readOnly, QSqlError* error) const {
  if (!m_attachment) {
    if (error) *error = PlainError(QStringLiteral("The database connection is closed"), QSqlError::ConnectionError);
    return nullptr;
  }
  const QByteArray tpb = TransactionParameters(readOnly);
  try {
    TStatus st;
    return m_attachment->startTransaction(&st, static_cast<unsigned>(tpb.size()),
                                          reinterpret_cast<const unsigned char*>(tpb.constData()));
  } catch (const FbException& e) {
    if (error) *error = ErrorOf(e, QStringLiteral("Could not start transaction"), QSqlError::TransactionError);
    return nullptr;
  }
}

bool TFirebirdDriver::beginTransaction() { return BeginTransaction(false); }

bool TFirebirdDriver::BeginTransaction(bool readOnly) {
  if (!isOpen() || !m_attachment) {
    setLastError(PlainError(QStringLiteral("The database connection is closed"), QSqlError::ConnectionError));
    return false;
  }
  if (m_transaction) {
    setLastError(PlainError(QStringLiteral("A transaction is already active"), QSqlError::TransactionError));
    return false;
  }
  if (g_recorder) g_recorder->Transaction("START", readOnly);
  QSqlError err;
  m_transaction = StartOwnTransaction(readOnly, &err);
  if (!m_transaction) {
    setLastError(err);
    return false;
  }
  return true;
}

// Open cursors are drained before the engine ends the transaction they read in. After a failed
// commit m_transaction is kept, so the caller can still roll back.
bool TFirebirdDriver::EndTransaction(bool commit) {
  if (!m_transaction) {
    setLastError(PlainError(QStringLiteral("No transaction is active"), QSqlError::TransactionError));
    return false;
  }
  if (g_recorder) g_recorder->Transaction(commit ? "COMMIT" : "ROLLBACK", false);
  const QList<TFirebirdResult*> results = m_results;
  for (TFirebirdResult* r : results) r->TransactionEnding(m_transaction);
  try {
    TStatus st;
    if (commit)
      m_transaction->commit(&st);
    else
      m_transaction->rollback(&st);
    m_transaction = nullptr;
  } catch (const FbException& e) {
    setLastError(ErrorOf(
        e, commit ? QStringLiteral("Unable to commit transaction") : QStringLiteral("Unable to rollback transaction"),
        QSqlError::TransactionError));
    if (!commit) {
      // A rollback that fails still ends the transaction here.
      m_transaction->release();
      m_transaction = nullptr;
    }
    return false;
  }
  return true;
}

bool TFirebirdDriver::commitTransaction() { return EndTransaction(true); }

bool TFirebirdDriver::rollbackTransaction() { return EndTransaction(false); }

QString TFirebirdDriver::escapeIdentifier(const QString& identifier, IdentifierType) const {
  QString res = identifier;
  // T.ID becomes "T"."ID". Inner quotes are doubled before the outer ones are added, otherwise
  // those would be doubled too; a text that already starts or ends with a quote is returned as it
  // is.
  if (!identifier.isEmpty() && !identifier.startsWith('"') && !identifier.endsWith('"')) {
    res.replace('"', QLatin1String("\"\""));
    res.prepend('"').append('"');
    res.replace('.', QLatin1String("\".\""));
  }
  return res;
}

QVariant TFirebirdDriver::handle() const { return QVariant(); }

namespace {

// Runs a catalogue query of one SMALLINT/BIGINT column and gives its first row (-1: no row or NULL).
qint64 CatalogueNumber(IAttachment* att, ITransaction* tra, const QString& sql) {
  TStatus st;
  const QByteArray text = sql.toUtf8();
  IResultSet* rs = att->openCursor(&st, tra, static_cast<unsigned>(text.size()), text.constData(), SQL_DIALECT_V6,
                                   nullptr, nullptr, nullptr, nullptr, 0);
  qint64 out = -1;
  try {
    IMessageMetadata* meta = rs->getMetadata(&st);
    std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
    if (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
      short isNull = 0;
      std::memcpy(&isNull, buf.data() + meta->getNullOffset(&st, 0), sizeof isNull);
      if (!isNull) {
        const unsigned char* p = buf.data() + meta->getOffset(&st, 0);
        // The last branch below copies eight bytes, so the query's first column must be a
        // SMALLINT, INTEGER or BIGINT.
        const unsigned t = meta->getType(&st, 0) & ~1u;
        if (t == SQL_SHORT) {
          qint16 x;
          std::memcpy(&x, p, 2);
          out = x;
        } else if (t == SQL_LONG) {
          qint32 x;
          std::memcpy(&x, p, 4);
          out = x;
        } else {
          std::memcpy(&out, p, 8);
        }
      }
    }
    meta->release();
    rs->close(&st);
  } catch (...) {
    rs->release();
    throw;
  }
  return out;
}

QString SqlText(const QString& s) {
  QString q = s;
  q.replace('\'', QLatin1String("''"));
  return '\'' + q + '\'';
}

}  // namespace

int TFirebirdDriver::NumericPrecision(ITransaction* tra, const QString& relation, const QString& field) const {
  // Only a column that comes from a table can be looked up; -1 for the others makes ReadColumns
  // keep the length it has set.
  if (relation.isEmpty() || field.isEmpty() || !m_attachment) return -1;
  const QString key = relation + '.' + field;
  const auto it = m_precisions.constFind(key);
  if (it != m_precisions.constEnd()) return it.value();
  int precision = -1;
  try {
    precision = static_cast<int>(CatalogueNumber(
        m_attachment, tra,
        "SELECT B.RDB$FIELD_PRECISION FROM RDB$RELATION_FIELDS A JOIN RDB$FIELDS B ON B.RDB$FIELD_NAME = "
        "A.RDB$FIELD_SOURCE WHERE A.RDB$RELATION_NAME = " +
            SqlText(relation) + " AND A.RDB$FIELD_NAME = " + SqlText(field)));
  } catch (const FbException&) {
    precision = -1;
  }
  // A failed lookup is stored as -1 as well, so it is not repeated for the same column.
  m_precisions.insert(key, precision);
  return precision;
}

// Asks the monitoring tables in a transaction of its own, because their content is frozen at the
// first read within a transaction and the caller's could show an older state. If the question
// cannot be answered the result is false, and Execute then treats the conflict as one with a
// committed transaction.
bool TFirebirdDriver::TransactionActive(qint64 number) const {
  QSqlError err;
  ITransaction* t = StartOwnTransaction(true, &err);
  if (!t) return false;
  bool active = false;
  try {
    active =
        CatalogueNumber(m_attachment, t,
                        QString("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = %1").arg(number)) > 0;
    TStatus st;
    t->commit(&st);
  } catch (const FbException&) {
    try {
      TStatus st;
      t->rollback(&st);
    } catch (const FbException&) {
      t->release();
    }
  }
  return active;
}

void TFirebirdDriver::Attach(TFirebirdResult* r) const { m_results.append(r); }

// Must happen before a result is gone, or close and EndTransaction would call into a destroyed
// object.
void TFirebirdDriver::Detach(TFirebirdResult* r) const { m_results.removeOne(r); }
