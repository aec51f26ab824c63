#pragma once
// Plain routines of the shared controls, kept here so the control units need neither the
// general utility unit nor the maker's utility library: month and year arithmetic, the zebra
// painting of the data grids, a character counter, accent folding, and the controls' own copy
// of the SQL Server dialect adapter.

#include <QColor>
#include <QRect>
#include <QString>
#include <functional>

#include "platform/rtl/SysUtils.h"

class QPainter;
class QWidget;
class TDataSet;

// Gregorian leap year: divisible by 4, and not by 100 unless by 400.
bool EhAnoBissexto(int Ano);
// Days of month Mes (1 to 12) of year Ano; 0 for a month outside 1 to 12.
int RetornaDiasMes(int Mes, int Ano);
// Data moved by Meses months (negative moves back), day clamped to the target month; moving
// back from a month end lands on the target month's end. Keeps the time of day.
TDateTime SomaMesesData(int Meses, TDateTime Data);
TDateTime SomaAnosData(int Anos, TDateTime Data);
// Year of Data with four digits (below 100: 50..99 -> 19xx, 0..49 -> 20xx).
int RetornaAnoQuatroDigitos(TDateTime Data);
int ContaOcorrenciasCaracter(const QString& Texto, QChar Caractere);

// Background of the even rows of the zebra grids (red 223, green 239, blue 255).
QColor CorLinhaZebrada();
// Paints one cell of a zebra grid: when RecNo is even and the cell is not selected, fills Rect
// with the zebra colour and runs DesenhoPadrao (the grid's own cell drawing) over it; returns
// true then. Odd records and selected cells are left untouched (false).
bool PintaLinhaZebrada(int RecNo, QPainter& Canvas, const QRect& Rect, bool Selecionada,
                       const std::function<void()>& DesenhoPadrao);
// The same, with the record number of DataSet's current record.
bool PintaLinhaZebrada(const TDataSet& DataSet, QPainter& Canvas, const QRect& Rect, bool Selecionada,
                       const std::function<void()>& DesenhoPadrao);

// The controls' copy of the SQL Server dialect adapter, used by the record-selection component.
// It is the general adapter except for the aggregate spacing: the blank after an aggregate name
// goes whatever follows it (" sum  (x)" becomes " SUM(x)").
QString AdaptaSQLBancoComponentes(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaAjuste);
// The price-column rewrite and its sub-select, as the general ones.
QString AjustaColunasPrecoComponentes(const QString& SQL, int Revenda, bool ForcaAjuste);
QString MontaSubSelectPrecoComponentes(const QString& Coluna, const QString& Alias, int Revenda);

// Folds the accents of Portuguese letters; any other character outside letters, digits and
// ".:;-\/[]()*,@_" becomes a blank ("Descrição" -> "Descricao", "Cód." -> "Cod.").
QString RemoveAcentosComponentes(const QString& Texto);

// The form that holds a control: the nearest widget above it that is a window of its own or the
// form inside an MDI sub-window (never the main window around the MDI forms). Null for none.
QWidget* FormDono(const QWidget* Controle);
// objectName of that form; empty when the control is not inside one.
QString NomeFormDono(const QWidget* Controle);
