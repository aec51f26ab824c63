#pragma once
// Writing the values of a statement's parameters into its text, as the parts server module does
// on SQL Server for statements with a nested SELECT: each ":Name" reference of a parameter that
// has a value becomes the marker "/*Name*/" followed by the value as an SQL text literal (between
// single quotes, inner quotes doubled). The text is read once, from start to end: references are
// recognised only outside quoted literals ('...' and "..."), outside comments (/* */ and --) and
// not after another colon ("::"), so a colon left in the text (a parameter without a value, a time
// literal, a value that holds a colon) never makes the reading start over. A parameter whose value
// is NULL or the empty text keeps its ":Name" reference.
#include <QString>

class TParams;

// The text with the values written in. Inlinados (when given) receives how many references were
// replaced.
QString InlineParametrosSQLServer(const QString& Texto, const TParams& Parametros, int* Inlinados = nullptr);

// The statement holds a second "SELECT" after its first one (case-insensitive).
bool TemSelectAninhado(const QString& Texto);
