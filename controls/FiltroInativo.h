#pragma once
// The inactive-rows filter of the pick-lists: a SELECT gets, for every table of its FROM list
// that carries the column INATIVO_CONSULTAS, the condition coalesce(alias.INATIVO_CONSULTAS,'N')
// <> 'S'. The conditions go before the statement's own GROUP BY / ORDER BY: after its WHERE, whose
// condition is put in brackets, with AND, or as a new WHERE. Clauses inside parentheses (a
// sub-select) or quotes are not the statement's; after a UNION the last SELECT's clauses count.
// The rest of the statement stays as written.
//
// The FROM list is read as comma-separated entries of a table name, a blank and an alias, from
// the first FROM up to WHERE (else GROUP, else ORDER, else the end).

#include <QString>
#include <functional>
#include <vector>

struct TOpcoesFiltroInativo {
  int MaximoTabelas = 20;               // entries read from the FROM list; 0 for no limit
  bool SegueUnion = true;               // an entry followed by UNION goes on in the next FROM list
  QString ConectorSeguinte = " AND (";  // before the second and later conditions
};

struct TTabelaFrom {
  QString Tabela;  // as read from the upper-cased text
  QString Alias;
};

// The entries of the FROM list of S (positions found in S upper-cased).
std::vector<TTabelaFrom> LeTabelasFrom(const QString& S, const TOpcoesFiltroInativo& Opcoes);

// S with the conditions of the tables for which TemColuna (given the trimmed, upper-case table
// name) answers true; S unchanged when there is none.
QString InsereFiltroInativo(const QString& S, const std::function<bool(const QString& Tabela)>& TemColuna,
                            const TOpcoesFiltroInativo& Opcoes);

// The catalog query that returns a row when the table :TABELA has the column INATIVO_CONSULTAS,
// for a database kind or driver name: "Firebird", "DevartInterBase" (and "INTERBASE" when
// AceitaTipoBanco), "ORACLE", "DevartOracle", "MSSQL", "SQLSERVER", "DevartSQLServer". Empty for
// any other kind: no table is checked.
QString SQLColunaInativo(const QString& BancoDados, bool AceitaTipoBanco);
