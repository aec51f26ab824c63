#pragma once
// A string list with exact searches, loaders from datasets and month-text helpers.

#include <QString>

#include "platform/rtl/StringList.h"

class TDataSet;
class TSQLQuery;

class TStringLista : public TStringList {
 public:
  using TStringList::TStringList;

  // Exact, case-sensitive search from the start; PIndex is the index found or -1.
  bool Encontra(const QString& PString, int& PIndex) const;
  // Items "A-B" (split at the first "-", blanks ignored): true when PString equals A or B;
  // an item without "-" matches as a whole. PIndex is the first such item or -1.
  bool EncontraGrupo(const QString& PString, int& PIndex) const;

  // Clears; when the dataset has a field number PCampo (from 0), adds its value of the first
  // row (also when there is none: an empty query leaves one empty item), then the values of the
  // following rows not yet in the list, in first-seen order.
  void CarregaQuery(TSQLQuery* PQuery, int PCampo);
  void CarregaDataSet(TDataSet* PDataSet, int PCampo);
  // Pivot: the distinct values of PCampo2 in first-seen order are the groups; item j holds the
  // PCampo1 values of the j-th row of each group joined by Separador. The first group creates
  // the items (empty values skipped); a later group longer than the list adds new items.
  void CarregaQueryGrupo(TSQLQuery* PQuery, int PCampo1, int PCampo2, const QString& Separador);
  // Lines X + "- " + Y. "Diario": X runs day by day from PData1 to PData2 and Y from PData3
  // (date texts in the session's short date format; EConvertError on a bad date). Otherwise
  // X and Y are year-month texts moved one month at a time while X <= PData2 as text.
  void CarregaDatasGrupo(const QString& PData1, const QString& PData2, const QString& PData3, const QString& PPeriodo);
  // Every item from year-month to month-year text; both halves of an "A-B" item are converted.
  void ConvAmPMa();
  // Clears and loads the comma-separated pieces, double quotes dropped, each trimmed; the last
  // piece is always added (an empty text gives one empty item).
  void CarregaDeStringVirgula(const QString& PString);
  // Ascending by the integer value of each trimmed item. An item that is not a number raises
  // EConvertError and leaves the list as it was.
  void SortInt();
};
