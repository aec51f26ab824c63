/*
 * Keeps the wording of the visual components in two layers: built-in English texts loaded from the
 * tables, and substitutes on top. The functions that read or change them go through Estado(),
 * whose first use loads the defaults. Texto asks the substitutes first, so the language switches
 * by filling or clearing the upper layer while the defaults stay. RegistraTextosPortugues fills
 * that layer from the third column of the same tables and then calls the listeners; Registra and
 * RemoveSubstitutos change texts without calling them.
 */
#include "controls/TextosComponentes.h"

#include <QHash>
#include <map>

#include "controls/TextosComponentesTabela.h"

namespace TextosComponentes {
namespace {

// Grouped as the pack owns them; several built-in texts occur in more than one group, each row
// being a resource string of its own.
const TLinhaTexto kLinhasFiltrosGradesEditores[] = {
    // Filter operators and date-range words of the filter rows and drop-downs
    {FilterOpEquals, "equals", "igual a"},
    {"FilterOpDoesNotEqual", "does not equal", "diferente de"},
    {"FilterOpIsLessThan", "is less than", "menor que"},
    {"FilterOpIsLessThanOrEqualTo", "is less than or equal to", "menor ou igual a"},
    {"FilterOpIsGreaterThan", "is greater than", "maior que"},
    {"FilterOpIsGreaterThanOrEqualTo", "is greater than or equal to", "maior ou igual a"},
    {FilterOpLike, "like", "like (SQL)"},
    {"FilterOpNotLike", "not like", "not like (SQL)"},
    {"FilterOpBetween", "between", "entre"},
    {"FilterOpNotBetween", "not between", "não entre"},
    {FilterOpIn, "in", "em"},
    {"FilterOpNotIn", "not in", "não em"},
    {FilterOpYesterday, "is yesterday", "foi ontem"},
    {FilterOpToday, "is today", "é hoje"},
    {"FilterOpIsTomorrow", "is tomorrow", "é amanhã"},
    {FilterOpLast7Days, "is last 7 days", "Últimos 7 días"},
    {"FilterOpIsLastWeek", "is last week", "Semana passada"},
    {"FilterOpIsLast14Days", "is last 14 days", "Últimos 14 dias"},
    {"FilterOpIsLastTwoWeeks", "is last two weeks", "Últimas duas semanas"},
    {"FilterOpIsLast30Days", "is last 30 days", "Últimos 30 dias"},
    {"FilterOpIsLastMonth", "is last month", "Mês passado"},
    {"FilterOpIsLastYear", "is last year", "Ano passado"},
    {FilterOpPast, "is past", "Pasado"},
    {"FilterOpIsThisWeek", "is this week", "Esta semana"},
    {"FilterOpIsThisMonth", "is this month", "Este mês"},
    {"FilterOpIsThisYear", "is this year", "Este ano"},
    {FilterOpNext7Days, "is next 7 days", "Próximos 7 días"},
    {"FilterOpIsNextWeek", "is next week", "Próxima semana"},
    {"FilterOpIsNext14Days", "is next 14 days", "Próximos 14 dias"},
    {"FilterOpIsNextTwoWeeks", "is next two weeks", "Próximas duas semanas"},
    {"FilterOpIsNext30Days", "is next 30 days", "Próximos 30 dias"},
    {"FilterOpIsNextMonth", "is next month", "Próximo mês"},
    {"FilterOpIsNextYear", "is next year", "Próximo ano"},
    {"FilterOpIsFuture", "is future", "Futuro"},
    {"FilterOpAnd", "and", "e"},
    {"FilterOpOr", "or", "ou"},
    {"FilterOpNot", "not", "não"},
    {"FilterOpBlank", "blank", "vazio"},
    {"FilterOpIsBlank", "is blank", "está vazio"},
    {"FilterOpIsNotBlank", "is not blank", "não está vazio"},
    {"FilterOpBeginsWith", "begins with", "começa com"},
    {"FilterOpDoesNotBeginWith", "does not begin with", "não começa com"},
    {"FilterOpEndsWith", "ends with", "termina com"},
    {"FilterOpDoesNotEndWith", "does not end with", "não termina com"},
    {"FilterOpContains", "contains", "contém"},
    {"FilterOpDoesNotContain", "does not contain", "não contém"},
    {"FilterOpAll", "(All)", "(Todos)"},
    {FilterCustom, "(Custom...)", "(Filtro...)"},
    {"FilterOpBlanks", "(Blanks)", "(Vazios)"},
    {"FilterOpNonBlanks", "(NonBlanks)", "(Não vazios)"},
    // Filter builder and custom filter dialog
    {"FilterBuilderAND", "AND", "E"},
    {"FilterBuilderOR", "OR", "OU"},
    {"FilterBuilderNOTAND", "NOT AND", "NÃO E"},
    {"FilterBuilderNOTOR", "NOT OR", "NÃO OU"},
    {"FilterBuilderFilter", "Filter", "Filtro"},
    {"FilterBuilderAddCondition", "Add &Condition", "Adicionar &Condição"},
    {FilterBuilderAddGroup, "Add &Group", "Agregar &Grupo"},
    {FilterBuilderRemoveRow, "&Remove Row", "&Remover Coluna"},
    {"FilterBuilderClearAll", "Clear &All", "Limpar &Tudo"},
    {"FilterBuilderPressTheButtonToAddANewCondition", "press the button to add a new condition",
     "clique no botão para adicionar uma nova condição"},
    {"FilterBuilderAppliesToTheFollowingConditions", "applies to the following conditions",
     "aplica-se às seguintes condições"},
    {"FilterBuilderRoot", "<root>", "<raiz>"},
    {"FilterBuilderEmpty", "<empty>", "<vazio>"},
    {"FilterBuilderCanTBuildFilterFromSource", "Can't build filter from source",
     "Não é possível montar o filtro a partir da origem"},
    {"FilterBuilderCustomFilter", "Custom Filter", "Filtro Personalizado"},
    {"FilterBuilderInvalidValue", "Invalid value", "Valor inválido"},
    {"FilterBuilderUse", "Use", "Use"},
    {"FilterBuilderToRepresentAnySingleCharacter", "to represent any single character",
     "para representar um único caractere qualquer"},
    {"FilterBuilderToRepresentAnySeriesOfCharacters", "to represent any series of characters",
     "para representar qualquer sequência de caracteres"},
    {"FilterBuilderAND2", "AND", "E"},
    {"FilterBuilderOR2", "OR", "OU"},
    {FilterDialogShowRowsWhere, "Show rows where:", "Mostrar coluna a onde:"},
    {"FilterBuilderFilterBuilder", "Filter builder", "Montador de filtro"},
    {FilterBuilderDefaultFileName, "untitled.flt", "semnome.flt"},
    {FilterBuilderOpenCaption, "Open an existing filter", "Abrir un filtro existente"},
    {"FilterBuilderSaveTheActiveFilterToFile", "Save the active filter to file", "Salvar o filtro ativo em arquivo"},
    {"FilterBuilderSaveAs", "&Save As...", "&Salvar Como..."},
    {"FilterBuilderOpen", "&Open...", "&Abrir..."},
    {"FilterBuilderApply", "&Apply", "&Aplicar"},
    {"FilterBuilderOK", "OK", "OK"},
    {"FilterBuilderCancel", "Cancel", "Cancelar"},
    {"FilterBuilderFlt", "flt", "flt"},
    {"FilterBuilderFiltersFltFlt", "Filters (*.flt)|*.flt", "Filtros (*.flt)|*.flt"},
    // Grid captions and messages
    {"GridYouCannotCreateRecursiveLevels", "You cannot create recursive levels",
     "Não é possível criar níveis recursivos"},
    {GridDeletingConfirmation, "Delete record?", "Apagar registo?"},
    {"GridDeleteAllSelectedRecords", "Delete all selected records?", "Apagar todos os registros selecionados?"},
    {GridNoDataInfo, "<No data to display>", "<Não existem dados para visualizar>"},
    {"GridClickHereToDefineAFilter", "Click here to define a filter", "Clique aqui para definir um filtro"},
    {"GridClickHereToAddANewRow", "Click here to add a new row", "Clique aqui para adicionar uma nova linha"},
    {"GridFilterIsEmpty", "<Filter is Empty>", "<Filtro vazio>"},
    {"GridCustomization", "Customization", "Personalização"},
    {"GridColumns", "Columns", "Colunas"},
    {"GridDragAColumnHeaderHereToGroupByThatColumn", "Drag a column header here to group by that column",
     "Arraste o título de uma coluna para cá para agrupar por ela"},
    {"GridApplyFilter", "Apply Filter", "Aplicar Filtro"},
    {"GridCustomize", "Customize...", "Personalizar..."},
    {"GridClickHereToShowHideMoveColumns", "Click here to show/hide/move columns",
     "Clique aqui para mostrar/ocultar/mover colunas"},
    {"GridClear", "Clear", "Limpar"},
    {GridFindPanelInfo, "Enter text to search...", "Digite o texto a procurar..."},
    {"GridBands", "Bands", "Bandas"},
    {"GridClickHereToShowHideMoveBands", "Click here to show/hide/move bands",
     "Clique aqui para mostrar/ocultar/mover bandas"},
    {"GridRows", "Rows", "Linhas"},
    {"GridCxGridDoesNotExist", "cxGrid does not exist", "cxGrid não existe"},
    {"GridComponentDoesNotExist", "Component does not exist", "O componente não existe"},
    {"GridImportError", "Import error", "Erro de importação"},
    {"GridGridViewDoesNotExist", "Grid view does not exist", "A visão da grade não existe"},
    {"GridExtLookupComboBoxRepresentsAnUltraAdvancedLo",
     "ExtLookupComboBox|Represents an ultra-advanced lookup using the QuantumGrid as its drop down control",
     "ExtLookupComboBox|Representa uma busca avançada que usa a QuantumGrid como lista de escolha"},
    {GridDataLevels, "Data Levels:", "Níveis"},
    {"GridSelectValue", "select value", "selecione o valor"},
    {"GridTheIntermediaryComponentWasNotFoundAddItToTh",
     "The intermediary component was not found.\nAdd it to the form and try again.",
     "O componente intermediário não foi encontrado."},
    // Date words, week days and ordinal words of the date editors
    {"DateToday", "today", "hoje"},
    {DateTomorrow, "tomorrow", "Amanha"},
    {"DateYesterday", "yesterday", "ontem"},
    {"DateSunday", "Sunday", "Domingo"},
    {"DateMonday", "Monday", "Segunda-feira"},
    {"DateTuesday", "Tuesday", "Terça-feira"},
    {"DateWednesday", "Wednesday", "Quarta-feira"},
    {"DateThursday", "Thursday", "Quinta-feira"},
    {"DateFriday", "Friday", "Sexta-feira"},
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
    {"DateNow", "now", "agora"},
    // Date editor buttons and messages
    {"DateEditClear", "Clear", "Limpar"},
    {"DateEditToday", "Today", "Hoje"},
    {DateEditInvalidDate, "Invalid Date", "Data inválida"},
    {DateEditNow, "Now", "Agora"},
    {"DateEditValueOutOfBounds", "Value out of bounds", "Valor fora dos limites"},
    // Context menu of the text editors
    {EditPopupCopy, "&Copy", "Copiar"},
    {"EditPopupCut", "Cu&t", "Recor&tar"},
    {"EditPopupDelete", "&Delete", "&Excluir"},
    {"EditPopupLoad", "&Load...", "&Carregar..."},
    {"EditPopupPaste", "&Paste", "Co&lar"},
    {"EditPopupSaveAs", "Save &As...", "Salvar &Como..."},
    // Report files
    {"ReportFileSave", "&Save", "&Salvar"},
    {"ReportFileSaveAs", "Save &As...", "Salvar &Como..."},
    {"ReportFileLoad", "&Load", "&Carregar"},
    {"ReportFileUnload", "U&nload", "&Descarregar"},
    {"ReportFileTitle", "T&itle...", "T&ítulo..."},
    {"ReportFileSaveReportAs", "Save Report As", "Salvar Relatório Como"},
    {"ReportFileLoadReport", "Load Report", "Carregar Relatório"},
    {"ReportFileUnloadReport", "Unload Report", "Descarregar Relatório"},
    {"ReportFileSaveReport", "Save Report", "Salvar Relatório"},
    // Buttons and commands of the printing dialogs
    {"PrintButtonOK", "OK", "OK"},
    {"PrintButtonOK2", "&OK", "&OK"},
    {"PrintButtonCancel", "Cancel", "Cancelar"},
    {"PrintButtonClose", "Close", "Fechar"},
    {"PrintButtonApply", "&Apply", "&Aplicar"},
    {PrintDialogHelp, "&Help", "Aj&uda"},
    {"PrintButtonFix", "&Fix", "&Corrigir"},
    {"PrintButtonNew", "&New...", "&Novo..."},
    {"PrintButtonIgnore", "&Ignore", "&Ignorar"},
    {"PrintButtonYes", "&Yes", "&Sim"},
    {"PrintButtonNo", "&No", "&Não"},
    {"PrintButtonEdit", "&Edit...", "&Editar..."},
    {"PrintButtonReset", "&Reset", "&Redefinir"},
    {"PrintButtonAdd", "&Add", "&Adicionar"},
    {"PrintButtonAddComposition", "Add &Composition", "Adicionar &Composição"},
    {"PrintButtonDefault", "&Default...", "&Padrão..."},
    {"PrintButtonDelete", "&Delete...", "&Excluir..."},
    {"PrintButtonDescription", "&Description...", "&Descrição..."},
    {"PrintButtonCopy", "&Copy...", "&Copiar..."},
    {"PrintButtonYesToAll", "Yes To &All", "Sim para &Todos"},
    {"PrintButtonRestoreDefaults", "&Restore Defaults", "&Restaurar Padrões"},
    {"PrintButtonRestoreOriginal", "Restore &Original", "Restaurar &Original"},
    {"PrintButtonTitleProperties", "Title Properties...", "Propriedades do Título..."},
    {"PrintButtonProperties", "P&roperties...", "P&ropriedades..."},
    {"PrintButtonNetwork", "Net&work...", "&Rede..."},
    {"PrintButtonBrowse", "&Browse...", "&Procurar..."},
    {"PrintButtonPageSetup", "Pa&ge Setup...", "Confi&gurar Página..."},
    {"PrintButtonPrintPreview", "Print Pre&view...", "&Visualizar Impressão..."},
    {"PrintButtonPreview", "Pre&view...", "&Visualizar..."},
    {"PrintButtonPrint", "Print...", "Imprimir..."},
    {"PrintButtonOptions", "&Options...", "&Opções..."},
    {"PrintButtonStyleOptions", "Style Options...", "Opções de Estilo..."},
    {"PrintButtonDefineStyles", "&Define Styles...", "&Definir Estilos..."},
    {"PrintButtonPrintStyles", "Print Styles", "Estilos de Impressão"},
    {"PrintButtonBackground", "Background", "Fundo"},
    {"PrintButtonShowToolBar", "Show &ToolBar", "Mostrar Barra de &Ferramentas"},
    {"PrintButtonDesign", "D&esign...", "&Desenhar..."},
    {"PrintButtonMoveUp", "Move &Up", "Mover para &Cima"},
    {"PrintButtonMoveDown", "Move Dow&n", "Mover para &Baixo"},
    {"PrintButtonMoreColors", "&More Colors...", "&Mais Cores..."},
    {"PrintButtonFillEffects", "&Fill Effects...", "&Efeitos de Preenchimento..."},
    {"PrintButtonNoFill", "&No Fill", "&Sem Preenchimento"},
    {"PrintButtonAutomatic", "&Automatic", "&Automático"},
    {"PrintButtonNone", "&None", "&Nenhum"},
    {"PrintButtonOtherTexture", "Other Te&xture...", "Outra Te&xtura..."},
    {"PrintButtonInvertColors", "I&nvert Colors", "I&nverter Cores"},
    {"PrintButtonSelectPicture", "Se&lect Picture...", "Se&lecionar Imagem..."},
    {"PrintButtonEditReports", "Edit Reports", "Editar Relatórios"},
    {"PrintButtonComposition", "Composition", "Composição"},
    {"PrintButtonReportTitle", "Report Title", "Título do Relatório"},
    {"PrintButtonMode", "&Mode:", "&Modo:"},
    {"PrintButtonText", "&Text", "&Texto"},
};

// Every row, in family order.
template <class F>
void ParaCadaLinha(F f) {
  // The order of the three tables is the order of Recursos(). Both the defaults and the Portuguese
  // texts are loaded through here, so a row added to a table reaches both, and a new table has to
  // be listed here to be seen by either. The spans are views, so no rows are copied.
  for (auto linhas : {LinhasFiltrosGradesEditores(), LinhasDesenhoImpressao(), LinhasVisualizacao()})
    for (const TLinhaTexto& l : linhas) f(l);
}

struct TEstado {
  // Keyed by resource name because the English text is not unique: GridClear and DateEditClear are
  // both Clear, yet can be given different substitutes.
  QHash<QString, QString> padroes;
  // Kept beside the hash because a QHash has no dependable order; this list preserves the row
  // order of the tables.
  QStringList recursos;
  // Holds an entry only where a text was registered. An absent entry, not an empty one, means that
  // the default applies.
  QHash<QString, QString> substitutos;
  // Ordered by id, and ids grow, so listeners are called in the order in which they were added.
  std::map<int, std::function<void()>> ouvintes;
  // Counts up and is not reset, so the id of a removed listener is not given to a later one.
  int proximoOuvinte = 1;
  TEstado() {
    ParaCadaLinha([this](const TLinhaTexto& l) {
      // Names are read as Latin-1 and texts as UTF-8. The accented texts need this: não is four
      // bytes in UTF-8 and would come out as four characters instead of three if read as Latin-1.
      const QString r = QString::fromLatin1(l.Recurso);
      // insert replaces, so a name standing in two rows would keep the later default and be listed
      // twice; names must be unique across the three tables.
      padroes.insert(r, QString::fromUtf8(l.Padrao));
      recursos << r;
    });
  }
};

TEstado& Estado() {
  // Built on the first call. C++ runs this initialisation once even when threads race for it, but
  // the containers have no lock, so later changes must not overlap with other calls. The
  // constructor must not reach Estado() itself, for instance through Registra: re-entering the
  // unfinished initialisation is undefined. It writes through its own this instead.
  static TEstado estado;
  return estado;
}

}  // namespace

// A view of the static array, valid for the whole run. Its length comes from the array, so rows
// can be added without keeping a count.
std::span<const TLinhaTexto> LinhasFiltrosGradesEditores() { return kLinhasFiltrosGradesEditores; }

// The names come from the tables alone: one known only through Registra is absent.
QStringList Recursos() { return Estado().recursos; }

// Ignores the substitutes: DateToday gives today even after the Portuguese texts are registered.
// An unknown name gives an empty string.
QString TextoPadrao(const QString& recurso) { return Estado().padroes.value(recurso); }

QString Texto(const QString& recurso) {
  const TEstado& e = Estado();
  // The search tells a missing substitute from an empty one, so a text registered as empty does
  // not fall back. DateToday gives today at first, hoje after RegistraTextosPortugues and today
  // again after RemoveSubstitutos; a name in neither hash gives an empty string.
  auto it = e.substitutos.constFind(recurso);
  if (it != e.substitutos.constEnd()) return it.value();
  return e.padroes.value(recurso);
}

// Tests for the entry, not for a difference: after RegistraTextosPortugues it is true for
// PrintButtonOK, although both texts are OK.
bool TemSubstituto(const QString& recurso) { return Estado().substitutos.contains(recurso); }

// The last registration for a name wins. The name is not checked against the tables, so a misspelt
// one is stored without an error and leaves the intended text as it was.
void Registra(const QString& recurso, const QString& texto) { Estado().substitutos.insert(recurso, texto); }

// The listeners stay registered but are not called, so whatever they built from the earlier texts
// stays until they next run.
void RemoveSubstitutos() { Estado().substitutos.clear(); }

// The id is the only handle for removal, so the caller must keep it. An object that the function
// captures by pointer or reference has to outlive the registration. Adding does not call the
// listener, even if substitutes are already in place; an empty function is accepted and passed
// over at call time.
int AddOuvinteDatas(std::function<void()> ouvinte) {
  TEstado& e = Estado();
  const int id = e.proximoOuvinte++;
  e.ouvintes.emplace(id, std::move(ouvinte));
  return id;
}

// An id that is unknown or already removed is ignored. During a round of calls the removal counts
// only from the next round, because the running one works on a copy: a listener removed by an
// earlier one is still called once more.
void RemoveOuvinteDatas(int id) { Estado().ouvintes.erase(id); }

// Overwrites the substitute of each resource in the tables, so a caller's own text for one of them
// has to be registered afterwards to survive. The listeners run only once the last text is in
// place, so one that reads several texts does not see a mixture of languages. A repeated call runs
// them again.
void RegistraTextosPortugues() {
  ParaCadaLinha([](const TLinhaTexto& l) { Registra(QString::fromLatin1(l.Recurso), QString::fromUtf8(l.Portugues)); });
  // Copy first: a listener may remove itself.
  const auto ouvintes = Estado().ouvintes;
  // Erasing the current entry from the live map would invalidate the iterator in use. A listener
  // added during the loop waits for the next round. An exception from a listener ends the loop
  // with the texts already registered and the later listeners uncalled.
  for (const auto& [id, ouvinte] : ouvintes)
    if (ouvinte) ouvinte();
}

}  // namespace TextosComponentes
