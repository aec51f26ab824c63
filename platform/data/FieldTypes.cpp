/*
 * Sorts field types into five families that do not overlap and turns a type into its identifier as
 * text. The functions are plain comparisons without state; ftUnknown and ftBoolean belong to no
 * family, so code that branches on the families must handle those two itself.
 */
#include "platform/data/FieldTypes.h"

bool IsStringFieldType(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString; }

bool IsIntegerFieldType(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftLargeint; }

bool IsFloatFieldType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd; }

bool IsDateTimeFieldType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

bool IsBlobFieldType(TFieldType t) { return t == ftMemo || t == ftWideMemo || t == ftBlob || t == ftBytes; }

QString FieldTypeName(TFieldType t) {
  switch (t) {
    case ftUnknown:
      return "ftUnknown";
    case ftString:
      return "ftString";
    case ftFixedChar:
      return "ftFixedChar";
    case ftWideString:
      return "ftWideString";
    case ftSmallint:
      return "ftSmallint";
    case ftInteger:
      return "ftInteger";
    case ftLargeint:
      return "ftLargeint";
    case ftBoolean:
      return "ftBoolean";
    case ftFloat:
      return "ftFloat";
    case ftCurrency:
      return "ftCurrency";
    case ftBCD:
      return "ftBCD";
    case ftFMTBcd:
      return "ftFMTBcd";
    case ftDate:
      return "ftDate";
    case ftTime:
      return "ftTime";
    case ftDateTime:
      return "ftDateTime";
    case ftTimeStamp:
      return "ftTimeStamp";
    case ftMemo:
      return "ftMemo";
    case ftWideMemo:
      return "ftWideMemo";
    case ftBlob:
      return "ftBlob";
    case ftBytes:
      return "ftBytes";
  }
  // Reached only by a value outside the enumeration, such as a cast integer; with no default case
  // above, compilers can warn when a new type lacks its name.
  return "ftUnknown";
}
