/*
 * Carries values across the border between Qt and the Firebird engine. One shared master interface
 * leads to the utility interface that the date and time helpers call, and it supplies the status
 * behind TStatus, through which engine failures surface as exceptions. The type and value
 * predicates sort engine codes and Qt variants into kinds, so that a caller can choose how a value
 * travels. TextOfValue gives the text form of a value, and MetaTypeOf goes from an engine type to
 * the Qt type that holds it.
 */
#pragma once
// The Firebird driver's own helpers: the engine's master interface, status objects, and the
// conversions between Qt values and the engine's messages. Used by the driver's sources only.

#include <firebird/Interface.h>
#include <ibase.h>

#include <QByteArray>
#include <QDateTime>
#include <QSqlError>
#include <QVariant>

namespace quarn_fb {

// The static is filled on the first call and reused by later ones; C++ makes that first
// initialisation thread-safe.
inline Firebird::IMaster* Master() {
  static Firebird::IMaster* master = Firebird::fb_get_master_interface();
  return master;
}

inline Firebird::IUtil* Util() { return Master()->getUtilInterface(); }

// A status object for one call sequence; calls through it raise FbException on failure.
class TStatus {
 public:
  // The wrapper is built on m_raw, so m_raw must stay declared before m_wrapper: members are
  // initialised in declaration order. Copying is barred because two owners would dispose the same
  // engine status twice.
  TStatus() : m_raw(Master()->getStatus()), m_wrapper(m_raw) {}
  ~TStatus() { m_raw->dispose(); }
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;
  // Lets a call take &status where the engine expects its status pointer; plain & therefore no
  // longer gives the address of the TStatus itself.
  Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

 private:
  Firebird::IStatus* m_raw;
  Firebird::ThrowStatusWrapper m_wrapper;
};

inline QSqlError PlainError(const QString& text, QSqlError::ErrorType type) { return QSqlError(text, text, type); }

// Firebird's date and time parts.
inline QDate DateOf(ISC_DATE d) {
  unsigned y = 0, m = 0, dd = 0;
  Util()->decodeDate(d, &y, &m, &dd);
  return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(dd));
}

inline QTime TimeOf(ISC_TIME t) {
  unsigned h = 0, m = 0, s = 0, f = 0;
  Util()->decodeTime(t, &h, &m, &s, &f);
  // The engine keeps tenths of a millisecond; the millisecond is kept, the rest dropped.
  return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(f / 10));
}

inline ISC_DATE EncodeDate(const QDate& d) {
  return Util()->encodeDate(static_cast<unsigned>(d.year()), static_cast<unsigned>(d.month()),
                            static_cast<unsigned>(d.day()));
}

// Milliseconds become tenths of a millisecond: 123 ms is passed as 1230, which TimeOf reads back
// as 123.
inline ISC_TIME EncodeTime(const QTime& t) {
  return Util()->encodeTime(static_cast<unsigned>(t.hour()), static_cast<unsigned>(t.minute()),
                            static_cast<unsigned>(t.second()), static_cast<unsigned>(t.msec()) * 10u);
}

// kPow10[n] is 10 to the power n, for n from 0 to 18. The last entry is the largest power of ten a
// qint64 can hold, so an index must be kept in that range.
inline constexpr qint64 kPow10[] = {1LL,
                         10LL,
                         100LL,
                         1000LL,
                         10000LL,
                         100000LL,
                         1000000LL,
                         10000000LL,
                         100000000LL,
                         1000000000LL,
                         10000000000LL,
                         100000000000LL,
                         1000000000000LL,
                         10000000000000LL,
                         100000000000000LL,
                         1000000000000000LL,
                         10000000000000000LL,
                         100000000000000000LL,
                         1000000000000000000LL};

// These tests compare whole type codes, so they expect a code without the nullable flag that the
// older API keeps in its lowest bit.
inline bool IsTextType(unsigned t) { return t == SQL_VARYING || t == SQL_TEXT; }
inline bool IsIntegerType(unsigned t) { return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64; }
inline bool IsFloatType(unsigned t) { return t == SQL_FLOAT || t == SQL_DOUBLE || t == SQL_D_FLOAT; }

// In Qt 6 a variant holding a null QString is not itself null, so it counts as a value here.
inline bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

inline bool IsNumericValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// Bool and the character types count as integral too, since IsNumericValue accepts them.
inline bool IsIntegralValue(const QVariant& v) {
  return IsNumericValue(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Dates and times are written in fixed year-first patterns, independent of the locale. A double
// gets 17 significant digits, enough to read back the same number: 0.1 becomes
// 0.10000000000000001. Byte arrays pass through unchanged.
inline QByteArray TextOfValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QByteArray:
      return v.toByteArray();
    case QMetaType::QDateTime:
      return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QDate:
      return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::QTime:
      return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
    case QMetaType::Double:
      return QByteArray::number(v.toDouble(), 'g', 17);
    default:
      return v.toString().toUtf8();
  }
}

// A negative scale marks an integer that stores decimals, so it maps to double: a NUMERIC(9,2)
// arrives as SQL_LONG with scale -2. Blobs of subtype 1 are text, others are bytes. An unlisted
// type gives an invalid QMetaType.
inline QMetaType MetaTypeOf(unsigned type, int scale, int subType) {
  switch (type) {
    case SQL_VARYING:
    case SQL_TEXT:
      return QMetaType::fromType<QString>();
    case SQL_SHORT:
    case SQL_LONG:
      return scale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<int>();
    case SQL_INT64:
      return scale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<qlonglong>();
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return QMetaType::fromType<double>();
    case SQL_TIMESTAMP:
      return QMetaType::fromType<QDateTime>();
    case SQL_TYPE_DATE:
      return QMetaType::fromType<QDate>();
    case SQL_TYPE_TIME:
      return QMetaType::fromType<QTime>();
    case SQL_BLOB:
      return subType == 1 ? QMetaType::fromType<QString>() : QMetaType::fromType<QByteArray>();
    case SQL_BOOLEAN:
      return QMetaType::fromType<bool>();
    default:
      return QMetaType();
  }
}

inline constexpr unsigned kCharSetOctets = 1;
inline constexpr unsigned kCharSetUtf8 = 4;

}  // namespace quarn_fb
