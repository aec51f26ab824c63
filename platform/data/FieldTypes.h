#pragma once
// Shared enumerations of the data-access layer: field types, provider flags, dataset states,
// update kinds and statuses, reconcile actions and provider update modes.

#include <QString>

enum TFieldType {
  ftUnknown,
  ftString,
  ftFixedChar,
  ftWideString,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftFMTBcd,
  ftDate,
  ftTime,
  ftDateTime,
  ftTimeStamp,
  ftMemo,
  ftWideMemo,
  ftBlob,
  ftBytes
};

// How a field takes part in the statements a provider generates.
enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = unsigned;  // bit set of TProviderFlag
constexpr TProviderFlags DefaultProviderFlags = pfInUpdate | pfInWhere;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum TUpdateKind { ukModify, ukInsert, ukDelete };

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

// The answer of a post-error handler: raise the error, abandon silently (EAbort) or try again.
enum TDataAction { daFail, daAbort, daRetry };

enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// Field type families.
bool IsStringFieldType(TFieldType t);    // ftString, ftFixedChar, ftWideString
bool IsIntegerFieldType(TFieldType t);   // ftSmallint, ftInteger, ftLargeint
bool IsFloatFieldType(TFieldType t);     // ftFloat, ftCurrency, ftBCD, ftFMTBcd
bool IsDateTimeFieldType(TFieldType t);  // ftDate, ftTime, ftDateTime, ftTimeStamp
bool IsBlobFieldType(TFieldType t);      // ftMemo, ftWideMemo, ftBlob, ftBytes
// Name of the type as written in messages and logs ("ftString", ...).
QString FieldTypeName(TFieldType t);
