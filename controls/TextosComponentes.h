#pragma once
// Texts of the grids, editors, filter dialogs and print preview. Each resource string keeps
// its built-in (English) text; once a replacement is registered, the replacement is what is
// read wherever that resource string is used. RegistraTextosPortugues puts the Portuguese
// texts in place; the program calls it once when it starts.

#include <QString>
#include <QStringList>
#include <functional>

namespace TextosComponentes {

// Identifiers of the resource strings that the program's own code reads (every other resource
// string of the pack is in the table all the same).
inline constexpr const char* FilterOpEquals = "FilterOpEquals";
inline constexpr const char* FilterOpLike = "FilterOpLike";
inline constexpr const char* FilterOpIn = "FilterOpIn";
inline constexpr const char* FilterOpYesterday = "FilterOpYesterday";
inline constexpr const char* FilterOpToday = "FilterOpToday";
inline constexpr const char* FilterOpLast7Days = "FilterOpLast7Days";
inline constexpr const char* FilterOpNext7Days = "FilterOpNext7Days";
inline constexpr const char* FilterOpPast = "FilterOpPast";
inline constexpr const char* FilterCustom = "FilterCustom";
inline constexpr const char* FilterBuilderAddGroup = "FilterBuilderAddGroup";
inline constexpr const char* FilterBuilderRemoveRow = "FilterBuilderRemoveRow";
inline constexpr const char* FilterDialogShowRowsWhere = "FilterDialogShowRowsWhere";
inline constexpr const char* FilterBuilderOpenCaption = "FilterBuilderOpenCaption";
inline constexpr const char* FilterBuilderDefaultFileName = "FilterBuilderDefaultFileName";
inline constexpr const char* GridDeletingConfirmation = "GridDeletingConfirmation";
inline constexpr const char* GridNoDataInfo = "GridNoDataInfo";
inline constexpr const char* GridDataLevels = "GridDataLevels";
inline constexpr const char* GridFindPanelInfo = "GridFindPanelInfo";
inline constexpr const char* DateTomorrow = "DateTomorrow";
inline constexpr const char* DateSaturday = "DateSaturday";
inline constexpr const char* DateFirst = "DateFirst";
inline constexpr const char* DateSecond = "DateSecond";
inline constexpr const char* DateThird = "DateThird";
inline constexpr const char* DateFourth = "DateFourth";
inline constexpr const char* DateFifth = "DateFifth";
inline constexpr const char* DateSixth = "DateSixth";
inline constexpr const char* DateSeventh = "DateSeventh";
inline constexpr const char* DateBom = "DateBom";
inline constexpr const char* DateEom = "DateEom";
inline constexpr const char* DateEditNow = "DateEditNow";
inline constexpr const char* DateEditInvalidDate = "DateEditInvalidDate";
inline constexpr const char* EditPopupCopy = "EditPopupCopy";
inline constexpr const char* PreviewMenuCopy = "PreviewMenuCopy";
inline constexpr const char* PrintDialogHelp = "PrintDialogHelp";
inline constexpr const char* PreviewMenuHelp = "PreviewMenuHelp";
inline constexpr const char* UnitInches = "UnitInches";
inline constexpr const char* PageOfPages = "PageOfPages";
inline constexpr const char* PrinterOnPort = "PrinterOnPort";
inline constexpr const char* PreviewFontName = "PreviewFontName";
inline constexpr const char* PreviewFontSample = "PreviewFontSample";
inline constexpr const char* EditorTrue = "EditorTrue";
inline constexpr const char* EditorFalse = "EditorFalse";
inline constexpr const char* FilterTrue = "FilterTrue";
inline constexpr const char* FilterFalse = "FilterFalse";
inline constexpr const char* GridTrue = "GridTrue";
inline constexpr const char* GridFalse = "GridFalse";
inline constexpr const char* PrintTrue = "PrintTrue";
inline constexpr const char* PrintFalse = "PrintFalse";

// Every resource string of the table, in its order.
QStringList Recursos();
// Built-in text of a resource string (empty for an unknown identifier).
QString TextoPadrao(const QString& recurso);
// The registered replacement, or the built-in text when none was registered.
QString Texto(const QString& recurso);
bool TemSubstituto(const QString& recurso);
// Registers (or replaces) the replacement of one resource string.
void Registra(const QString& recurso, const QString& texto);
// Drops every replacement: the built-in texts are read again.
void RemoveSubstitutos();

// Date words of the date editors: listeners are told when they change, so that editors
// already created reload their formats. Returns an id for RemoveOuvinteDatas.
int AddOuvinteDatas(std::function<void()> ouvinte);
void RemoveOuvinteDatas(int id);

// Puts every Portuguese text in place, then tells the date-word listeners.
void RegistraTextosPortugues();

}  // namespace TextosComponentes
