/*
 * Turns a list of bound values into the message buffer and matching metadata that the engine
 * expects for a statement's parameters. SetDescribed records how the engine describes the
 * parameters. Build then picks a wire type per value, has Layout derive new metadata when those
 * types differ from the last run's, and writes the values at the resulting offsets. Layout and
 * offsets are kept between runs, so repeated statements with equal shapes skip the metadata
 * builder.
 */
#include "platform/data/FirebirdInput.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/data/FirebirdValues.h"

using namespace Firebird;
using namespace quarn_fb;

TFirebirdInput::~TFirebirdInput() { Release(); }

// Clearing FShape together with FLayout keeps the two in step: the shapes describe the layout
// held. Repeated calls do no harm.
void TFirebirdInput::Release() {
  if (FLayout) FLayout->release();
  FLayout = nullptr;
  FShape.clear();
}

// Must run before Build, which takes the parameter count and types from here. The old layout goes
// first, because it was built from the previous description.
void TFirebirdInput::SetDescribed(IMessageMetadata* Described) {
  Release();
  FDescribed = Described;
  FDesc.clear();
  if (!Described) return;
  TStatus st;
  const unsigned n = Described->getCount(&st);
  FDesc.resize(n);
  for (unsigned i = 0; i < n; ++i) {
    // The low bit of an engine type code only says "nullable"; it is stripped so that the
    // comparisons in Build match the plain SQL_ constants.
    FDesc[i].Type = Described->getType(&st, i) & ~1u;
    FDesc[i].Scale = Described->getScale(&st, i);
    FDesc[i].SubType = Described->getSubType(&st, i);
    FDesc[i].CharSet = Described->getCharSet(&st, i);
  }
}

// The layout of the shapes in FNew, from the described one.
void TFirebirdInput::Layout() {
  TStatus st;
  IMetadataBuilder* b = FDescribed->getBuilder(&st);
  struct TRel {
    IMetadataBuilder* b;
    ~TRel() { b->release(); }
  } rel{b};
  const unsigned n = Count();
  for (unsigned i = 0; i < n; ++i) {
    const TShape& s = FNew[i];
    b->setType(&st, i, s.Type);
    // Properties without a Set flag stay as the engine described them; a NULL for an integer
    // column, for instance, changes only the type's nullable bit.
    if (s.SetLength) b->setLength(&st, i, s.Length);
    if (s.SetScale) b->setScale(&st, i, s.Scale);
    if (s.SetCharSet) b->setCharSet(&st, i, s.CharSet);
  }
  // Built before the old layout is released, so a failure up to here leaves the previous layout
  // and its shapes usable.
  IMessageMetadata* layout = b->getMetadata(&st);
  Release();
  FLayout = layout;
  FShape = FNew;
  FLength = layout->getMessageLength(&st);
  FOffsets.resize(n);
  FNullOffsets.resize(n);
  for (unsigned i = 0; i < n; ++i) {
    FOffsets[i] = layout->getOffset(&st, i);
    FNullOffsets[i] = layout->getNullOffset(&st, i);
  }
}

// Works in two passes: the first chooses kinds and shapes and converts integers and text, the
// second writes the buffer. Values refused in the first pass therefore throw before a blob is
// created. Values needs at least Count() entries.
IMessageMetadata* TFirebirdInput::Build(const QVariantList& Values, IAttachment* Att, ITransaction* Tra,
                                        std::vector<unsigned char>& Buffer) {
  const unsigned n = Count();
  FNew.assign(n, TShape());
  FKinds.assign(n, TKind::Null);
  FTexts.resize(n);
  FInts.assign(n, 0);
  for (unsigned i = 0; i < n; ++i) {
    const QVariant& v = Values.at(static_cast<qsizetype>(i));
    const unsigned t = FDesc[i].Type;
    const int scale = FDesc[i].Scale;
    TShape& s = FNew[i];
    TKind k;
    FTexts[i].clear();
    if (IsNullValue(v)) {
      k = TKind::Null;
      // An untyped parameter has no type to keep, so its NULL is sent as a one-byte UTF-8 varying.
      const unsigned keep = t == SQL_NULL ? SQL_VARYING : t;
      s.Type = keep | 1u;
      if (keep == SQL_VARYING && t == SQL_NULL) {
        s.SetLength = s.SetCharSet = true;
        s.Length = 1;
        s.CharSet = kCharSetUtf8;
      }
    } else if (t == SQL_BLOB) {
      k = TKind::Blob;
      FTexts[i] = (FDesc[i].SubType == 1 || v.typeId() != QMetaType::QByteArray) ? TextOfValue(v) : v.toByteArray();
      s.Type = SQL_BLOB | 1u;
    } else if (IsIntegerType(t) && IsNumericValue(v)) {
      k = TKind::Int64;
      const int digits = scale < 0 ? -scale : 0;
      // 10^18 is the largest power of ten that fits a qint64, so larger scales cannot be
      // multiplied out.
      if (digits > 18) throw PlainError(QStringLiteral("Unsupported numeric scale"), QSqlError::StatementError);
      if (IsIntegralValue(v)) {
        const qint64 x = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
        // Dividing the limit tests for overflow without causing it: with two digits, anything
        // above 92233720368547758 is refused.
        if (digits > 0 && (x > std::numeric_limits<qint64>::max() / kPow10[digits] ||
                           x < std::numeric_limits<qint64>::min() / kPow10[digits]))
          throw PlainError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation"),
                           QSqlError::StatementError);
        FInts[i] = x * kPow10[digits];
      } else {
        // With scale -2, 0.125 becomes 12.5 and is stored as 13. The 9.2e18 bound stays just below
        // 2^63, keeping llround in range.
        const double x = v.toDouble() * static_cast<double>(kPow10[digits]);
        if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
          throw PlainError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation"),
                           QSqlError::StatementError);
        FInts[i] = std::llround(x);  // to the column's scale, rounded half away from zero
      }
      s.Type = SQL_INT64 | 1u;
      s.SetLength = s.SetScale = true;
      s.Length = 8;
      s.Scale = scale < 0 ? scale : 0;
    } else if (IsFloatType(t) && IsNumericValue(v)) {
      k = TKind::Double;
      s.Type = SQL_DOUBLE | 1u;
      s.SetLength = s.SetScale = true;
      s.Length = 8;
    } else if (t == SQL_BOOLEAN && IsNumericValue(v)) {
      k = TKind::Boolean;
      s.Type = SQL_BOOLEAN | 1u;
      s.SetLength = true;
      s.Length = 1;
    } else if ((t == SQL_TIMESTAMP || t == SQL_TYPE_DATE || t == SQL_TYPE_TIME) &&
               (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate ||
                v.typeId() == QMetaType::QTime)) {
      // The type follows the value, not the column: a QDate bound to a TIMESTAMP goes as a date
      // and the engine converts it.
      k = v.typeId() == QMetaType::QDate   ? TKind::Date
          : v.typeId() == QMetaType::QTime ? TKind::Time
                                           : TKind::Timestamp;
      const unsigned kt = k == TKind::Date ? SQL_TYPE_DATE : k == TKind::Time ? SQL_TYPE_TIME : SQL_TIMESTAMP;
      s.Type = kt | 1u;
      s.SetLength = s.SetScale = true;
      s.Length = kt == SQL_TIMESTAMP ? 8 : 4;
    } else {
      // Text (and anything else): the engine converts it to the parameter's kind by its own rules.
      k = TKind::Text;
      FTexts[i] = TextOfValue(v);
      // Counted in bytes, not characters.
      if (FTexts[i].size() > 32765)
        throw PlainError(QStringLiteral("A text value is too long for a parameter"), QSqlError::StatementError);
      s.Type = SQL_VARYING | 1u;
      s.SetLength = s.SetScale = s.SetCharSet = true;
      // An empty text still declares one byte; its real length of 0 goes into the prefix.
      s.Length = static_cast<unsigned>(qMax<qsizetype>(1, FTexts[i].size()));
      s.CharSet = v.typeId() == QMetaType::QByteArray && IsTextType(t) && FDesc[i].CharSet == kCharSetOctets
                      ? kCharSetOctets
                      : kCharSetUtf8;
    }
    FKinds[i] = k;
  }
  // Text length is part of the shape, so "abc" followed by "abcd" forces a new layout.
  if (!FLayout || FNew != FShape) Layout();

  TStatus st;
  Buffer.assign(FLength, 0);
  for (unsigned i = 0; i < n; ++i) {
    unsigned char* p = Buffer.data() + FOffsets[i];
    const short nullFlag = FKinds[i] == TKind::Null ? -1 : 0;
    std::memcpy(Buffer.data() + FNullOffsets[i], &nullFlag, sizeof nullFlag);
    const QVariant& v = Values.at(static_cast<qsizetype>(i));
    switch (FKinds[i]) {
      case TKind::Null:
        break;
      case TKind::Text: {
        const auto len = static_cast<unsigned short>(FTexts[i].size());
        // A varying starts with a two-byte length, followed by its bytes: "ab" is written as 2,
        // then a and b.
        std::memcpy(p, &len, sizeof len);
        std::memcpy(p + 2, FTexts[i].constData(), len);
        break;
      }
      case TKind::Int64:
        std::memcpy(p, &FInts[i], 8);
        break;
      case TKind::Double: {
        const double x = v.toDouble();
        std::memcpy(p, &x, 8);
        break;
      }
      case TKind::Boolean:
        *p = v.toBool() ? 1 : 0;
        break;
      case TKind::Date: {
        const ISC_DATE x = EncodeDate(v.toDate());
        std::memcpy(p, &x, sizeof x);
        break;
      }
      case TKind::Time: {
        const ISC_TIME x = EncodeTime(v.toTime());
        std::memcpy(p, &x, sizeof x);
        break;
      }
      case TKind::Timestamp: {
        const QDateTime dt = v.toDateTime();
        ISC_TIMESTAMP x;
        x.timestamp_date = EncodeDate(dt.date());
        x.timestamp_time = EncodeTime(dt.time());
        std::memcpy(p, &x, sizeof x);
        break;
      }
      case TKind::Blob: {
        ISC_QUAD id{};
        // The message carries only the blob's id, which is valid in the transaction that created
        // it, so the statement must run in Tra.
        IBlob* blob = Att->createBlob(&st, Tra, &id, 0, nullptr);
        try {
          const QByteArray& bytes = FTexts[i];
          // Sent in pieces because a segment's length is limited to 16 bits: 70000 bytes go as
          // 32768, 32768 and 4464. Empty content writes no segment and gives an empty blob, not
          // NULL.
          for (qsizetype off = 0; off < bytes.size(); off += 32768) {
            const auto len = static_cast<unsigned>(qMin<qsizetype>(32768, bytes.size() - off));
            blob->putSegment(&st, len, bytes.constData() + off);
          }
          // A successful close also releases the interface, hence release() only on the failure
          // path.
          blob->close(&st);
        } catch (...) {
          blob->release();
          throw;
        }
        std::memcpy(p, &id, sizeof id);
        break;
      }
    }
  }
  for (QByteArray& t : FTexts) t.clear();  // copied into the message (or its blob)
  // Still owned by this object: the caller must not release it, and a later Build with other
  // shapes or SetDescribed drops it.
  return FLayout;
}
