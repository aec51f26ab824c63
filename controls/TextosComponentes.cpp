#include "controls/TextosComponentes.h"

#include <QHash>
#include <map>

namespace TextosComponentes {
namespace {

struct TLinha {
  const char* Recurso;
  const char* Padrao;     // the built-in text
  const char* Portugues;  // its replacement
};

// Grouped as the pack owns them; several built-in texts occur in more than one group.
const TLinha kLinhas[] = {
    // Filter operators and date-range words
    {FilterOpEquals, "equals", "igual a"},
    {FilterOpLike, "like", "like (SQL)"},
    {FilterOpIn, "in", "em"},
    {FilterOpYesterday, "is yesterday", "foi ontem"},
    {FilterOpToday, "is today", "é hoje"},
    {FilterOpLast7Days, "is last 7 days", "Últimos 7 días"},
    {FilterOpNext7Days, "is next 7 days", "Próximos 7 días"},
    {FilterOpPast, "is past", "Pasado"},
    {FilterCustom, "(Custom...)", "(Filtro...)"},
    // Filter builder and custom filter dialog
    {FilterBuilderAddGroup, "Add &Group", "Agregar &Grupo"},
    {FilterBuilderRemoveRow, "&Remove Row", "&Remover Coluna"},
    {FilterDialogShowRowsWhere, "Show rows where:", "Mostrar coluna a onde:"},
    {FilterBuilderOpenCaption, "Open an existing filter", "Abrir un filtro existente"},
    {FilterBuilderDefaultFileName, "untitled.flt", "semnome.flt"},
    // Grid captions and messages
    {GridDeletingConfirmation, "Delete record?", "Apagar registo?"},
    {GridNoDataInfo, "<No data to display>", "<Não existem dados para visualizar>"},
    {GridDataLevels, "Data Levels:", "Níveis"},
    // Date words, week days and ordinal words
    {DateTomorrow, "tomorrow", "Amanha"},
    {DateSaturday, "Saturday", "Sabado"},
    {DateFirst, "first", "1"},
    {DateSecond, "second", "2"},
    {DateThird, "third", "3"},
    {DateFourth, "fourth", "4"},
    {DateFifth, "fifth", "5"},
    {DateSixth, "sixth", "6"},
    {DateSeventh, "seventh", "7"},
    {DateBom, "bom", "idm"},
    {DateEom, "eom", "fdm"},
    // Date editor buttons and messages
    {DateEditNow, "Now", "Agora"},
    {DateEditInvalidDate, "Invalid Date", "Data inválida"},
    // Menus
    {EditPopupCopy, "&Copy", "Copiar"},
    {PreviewMenuCopy, "&Copy", "&Copiar"},
    {PrintDialogHelp, "&Help", "Aj&uda"},
    {PreviewMenuHelp, "&Help", "&Ajuda"},
    // Units, header and footer texts, printers
    {UnitInches, "in", "\""},
    {PageOfPages, "Page # of Pages #", "Página # de # Página(s)"},
    {PrinterOnPort, "%s on %s", "%s em %s"},
    {PreviewFontName, " 12pt Times New Roman ", " 12pt Times New Roman "},
    {PreviewFontSample, "AaBbCcDdEeXxYyZz", "AaBbCcDdEeXxYyZz"},
    // Yes/no texts of boolean values
    {EditorTrue, "True", "Sim"},
    {EditorFalse, "False", "Não"},
    {FilterTrue, "True", "Sim"},
    {FilterFalse, "False", "Não"},
    {GridTrue, "True", "Sim"},
    {GridFalse, "False", "Não"},
    {PrintTrue, "True", "Sim"},
    {PrintFalse, "False", "Não"},
};

struct TEstado {
  QHash<QString, QString> padroes;
  QHash<QString, QString> substitutos;
  std::map<int, std::function<void()>> ouvintes;
  int proximoOuvinte = 1;
  TEstado() {
    for (const TLinha& l : kLinhas) padroes.insert(QString::fromLatin1(l.Recurso), QString::fromUtf8(l.Padrao));
  }
};

TEstado& Estado() {
  static TEstado estado;
  return estado;
}

}  // namespace

QString TextoPadrao(const QString& recurso) { return Estado().padroes.value(recurso); }

QString Texto(const QString& recurso) {
  const TEstado& e = Estado();
  auto it = e.substitutos.constFind(recurso);
  if (it != e.substitutos.constEnd()) return it.value();
  return e.padroes.value(recurso);
}

bool TemSubstituto(const QString& recurso) { return Estado().substitutos.contains(recurso); }

void Registra(const QString& recurso, const QString& texto) { Estado().substitutos.insert(recurso, texto); }

void RemoveSubstitutos() { Estado().substitutos.clear(); }

int AddOuvinteDatas(std::function<void()> ouvinte) {
  TEstado& e = Estado();
  const int id = e.proximoOuvinte++;
  e.ouvintes.emplace(id, std::move(ouvinte));
  return id;
}

void RemoveOuvinteDatas(int id) { Estado().ouvintes.erase(id); }

void RegistraTextosPortugues() {
  for (const TLinha& l : kLinhas) Registra(QString::fromLatin1(l.Recurso), QString::fromUtf8(l.Portugues));
  // Copy first: a listener may remove itself.
  const auto ouvintes = Estado().ouvintes;
  for (const auto& [id, ouvinte] : ouvintes)
    if (ouvinte) ouvinte();
}

}  // namespace TextosComponentes
