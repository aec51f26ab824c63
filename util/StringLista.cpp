/*
 * Fills a string list from datasets, date ranges or comma-separated text, and searches, converts
 * and sorts its items. The loaders clear the list before they check their arguments, so a bad
 * argument leaves it empty and not stale. ConvAmPMa and SortInt work on a separate list and store
 * it with SetList only when complete. EncontraGrupo and ConvAmPMa both split an item at its first
 * dash.
 */
#include "util/StringLista.h"

#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLQuery.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

namespace {

QString SemBrancos(QString s) { return s.remove(u' '); }

}  // namespace

bool TStringLista::Encontra(const QString& PString, int& PIndex) const {
  PIndex = static_cast<int>(List().indexOf(PString));
  return PIndex >= 0;
}

// Blanks are removed from the item's halves but not from PString: "01 - 02" is found by "01" or
// "02", not by " 01".
bool TStringLista::EncontraGrupo(const QString& PString, int& PIndex) const {
  const QStringList& itens = List();
  for (int i = 0; i < itens.size(); ++i) {
    const QString& item = itens[i];
    const auto traco = item.indexOf(u'-');
    const bool achou = traco < 0
                           ? SemBrancos(item) == PString
                           : SemBrancos(item.left(traco)) == PString || SemBrancos(item.mid(traco + 1)) == PString;
    if (achou) {
      PIndex = i;
      return true;
    }
  }
  PIndex = -1;
  return false;
}

void TStringLista::CarregaQuery(TSQLQuery* PQuery, int PCampo) { CarregaDataSet(PQuery, PCampo); }

void TStringLista::CarregaDataSet(TDataSet* PDataSet, int PCampo) {
  Clear();
  if (!PDataSet || PCampo < 0 || PCampo >= PDataSet->FieldCount()) return;
  // One field object serves the whole loop: its value follows the dataset's current row.
  TField* campo = PDataSet->Fields()[PCampo];
  PDataSet->First();
  // The first row's value goes in before the end is tested.
  Add(campo->AsString());
  PDataSet->Next();
  int indice = -1;
  while (!PDataSet->Eof()) {
    const QString valor = campo->AsString();
    if (!Encontra(valor, indice)) Add(valor);
    PDataSet->Next();
  }
}

// With ";" as separator, a first group with rows a, b and a second with c, d, e give "a;c", "b;d"
// and "e". A value that opens a new item gets no separator in front.
void TStringLista::CarregaQueryGrupo(TSQLQuery* PQuery, int PCampo1, int PCampo2, const QString& Separador) {
  Clear();
  if (!PQuery) return;
  if (PCampo1 < 0 || PCampo1 >= PQuery->FieldCount() || PCampo2 < 0 || PCampo2 >= PQuery->FieldCount()) return;
  TField* valor = PQuery->Fields()[PCampo1];
  TField* grupo = PQuery->Fields()[PCampo2];
  // The rows of each group, groups in first-seen order.
  QStringList grupos;
  std::vector<QStringList> valores;
  for (PQuery->First(); !PQuery->Eof(); PQuery->Next()) {
    const QString g = grupo->AsString();
    // grupos and valores grow together, so one index serves both.
    auto i = grupos.indexOf(g);
    if (i < 0) {
      grupos.append(g);
      valores.emplace_back();
      i = grupos.size() - 1;
    }
    valores[static_cast<size_t>(i)].append(valor->AsString());
  }
  QStringList itens;
  for (size_t g = 0; g < valores.size(); ++g) {
    const QStringList& linhas = valores[g];
    if (g == 0) {
      for (const QString& v : linhas)
        if (!v.isEmpty()) itens.append(v);
      continue;
    }
    for (int j = 0; j < linhas.size(); ++j) {
      if (j < itens.size())
        itens[j] += Separador + linhas[j];
      else
        itens.append(linhas[j]);
    }
  }
  AddStrings(itens);
}

void TStringLista::CarregaDatasGrupo(const QString& PData1, const QString& PData2, const QString& PData3,
                                     const QString& PPeriodo) {
  Clear();
  if (PPeriodo == u"Diario") {
    const int inicio = Trunc(StrToDate(PData1));
    const int fim = Trunc(StrToDate(PData2));
    const int outro = Trunc(StrToDate(PData3));
    // Y keeps the same distance from its start as X: on the third day both are two days on.
    for (int d = inicio; d <= fim; ++d) Add(DateToStr(d) + QStringLiteral("- ") + DateToStr(outro + (d - inicio)));
    return;
  }
  // The loop compares months as text, which follows time only when the year comes first and the
  // month always has two digits.
  QString x = PData1;
  QString y = PData3;
  // A text that is not a year-month gives an empty next month: the loop ends there.
  while (!x.isEmpty() && x <= PData2) {
    Add(x + QStringLiteral("- ") + y);
    x = SomaMesesAnoMes(x, 1);
    y = SomaMesesAnoMes(y, 1);
  }
}

void TStringLista::ConvAmPMa() {
  QStringList itens = List();
  for (QString& item : itens) {
    const auto traco = item.indexOf(u'-');
    if (traco < 0) {
      item = ConverteAnoMesMesAno(item);
      continue;
    }
    const QString direita = item.mid(traco + 1);
    // The blanks after the dash are set aside and put back unchanged, so the conversion gets the
    // second half without them and "- " survives.
    qsizetype brancos = 0;
    while (brancos < direita.size() && direita[brancos].isSpace()) ++brancos;
    item = ConverteAnoMesMesAno(item.left(traco)) + u'-' + direita.left(brancos) +
           ConverteAnoMesMesAno(direita.mid(brancos));
  }
  SetList(itens);
}

void TStringLista::CarregaDeStringVirgula(const QString& PString) {
  Clear();
  QStringList pedacos = PString.split(u',', Qt::KeepEmptyParts);
  // Quotes go after the split, so they do not protect a comma: "a,b",c gives a, b and c.
  for (QString& p : pedacos) p = p.remove(u'"').trimmed();
  AddStrings(pedacos);
}

void TStringLista::SortInt() {
  if (Count() < 2) return;
  std::vector<std::pair<long long, QString>> itens;
  itens.reserve(static_cast<size_t>(Count()));
  // All items are converted before anything is stored, so a failure here cannot leave a
  // half-sorted list. The original text travels with its number, and equal values such as "07" and
  // "7" keep their order.
  for (const QString& s : List()) itens.emplace_back(StrToInt64(s.trimmed()), s);
  std::stable_sort(itens.begin(), itens.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList ordenada;
  ordenada.reserve(static_cast<qsizetype>(itens.size()));
  for (auto& i : itens) ordenada.append(std::move(i.second));
  SetList(ordenada);
}
