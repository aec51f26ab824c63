#pragma once
// SQL dialect adapter. Every SQL text of the system is written in the Oracle dialect; this
// routine makes it fit the database in use. It always applies the price-column rewrite
// (AjustaColunasPreco) and, when the database kind is SQL Server, rewrites the text by a fixed
// sequence of textual steps: aggregate spacing, join conditions in parentheses, aggregates over
// correlated sub-selects turned into derived tables joined to the outer query, line feeds to
// blanks, "||" operands cast to text, type and function renames, "||" to "+".
//
// A pure text transformer: no parsing into a tree, no state between calls, no failure (a text
// outside the expected forms comes out rewritten as far as the patterns match).

#include <QString>

// BancoDados: "ORACLE", "SQLSERVER", "INTERBASE", "DB2" (compared with "SQLSERVER" after
// upper-casing). Revenda and ForcaAjuste are handed to the price-column rewrite.
QString AdaptaSQLBanco(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaAjuste);

// The same, keeping at most MaxAliases table aliases of a sub-select when it looks for the
// outer query's alias (AdaptaSQLBanco keeps 20; the controls' copy keeps 15).
QString AdaptaSQLBancoAliases(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaAjuste,
                              int MaxAliases);

// The form the general-functions modules expose: the adapted text in Resultado.
void AdaptaSQLBanco(const QString& SQL, const QString& BancoDados, int Revenda, QString& Resultado,
                    bool ForcaAjustePreco);
