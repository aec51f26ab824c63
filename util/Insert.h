#pragma once
// INSERT statement builder: TInsert collects the columns and values of one row of one table;
// MontaInsert writes the statement with each value as an SQL literal in the dialect of the
// database kind, and MontaInsertParametros writes it with "?" placeholders and hands back the
// values to bind (the form to use for values that come from users or other systems).
//
// Table and column names must be plain identifiers (letters, digits, "_", "$", optionally
// qualified by one "."); MontaInsert and MontaInsertParametros refuse any other name with an
// EConvertError.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

#include "platform/rtl/SysUtils.h"

// One column value; only the value field that matches Tipo is meaningful:
// "S" text, "I" integer, "F" floating point, "D" date.
struct TInsertCampo {
  QString Campo;
  QString ValorStr;
  int ValorInt = 0;
  double ValorDbl = 0;
  TDateTime ValorDate = 0;
  QString Tipo;
};

using TInsertCampos = std::vector<TInsertCampo>;

class TInsert {
 public:
  // pBancoDados: the database kind, as for FormataDataSQL ("ORACLE", "SQLSERVER", "INTERBASE", "DB2").
  TInsert(const QString& pTabela, const QString& pBancoDados);

  void AddCampo(const QString& Campo, const QString& ValorStr);  // Tipo "S"; empty is written null
  void AddCampo(const QString& Campo, const char* ValorStr);     // Tipo "S"
  void AddCampo(const QString& Campo, int ValorInt);             // Tipo "I"
  void AddCampo(const QString& Campo, double ValorDbl);          // Tipo "F"
  // Tipo "D". (TDateTime is a double here, so the date overload has a name of its own.)
  void AddCampoData(const QString& Campo, TDateTime ValorDate);
  // A null variant adds an empty text (written null); texts go to "S", integers to "I" (beyond
  // 32 bits to "F"), floating-point numbers to "F" (decimals kept), QDate and QDateTime to "D".
  // Any other type adds nothing (logged).
  void AddCampo(const QString& Campo, const QVariant& ValorVariant);

  const QString& GetTabela() const { return Tabela; }
  const QString& GetBancoDados() const { return BancoDados; }
  const TInsertCampos& GetCampos() const { return Campos; }  // in the order added

 private:
  QString Tabela;
  QString BancoDados;
  TInsertCampos Campos;
};

// "INSERT INTO T(A, B)VALUES('x',1)".
QString MontaInsert(const TInsert& Insert);
// "INSERT INTO T(A, B)VALUES(?,?)" and, in Valores, the values in the same order (a null
// QVariant of the column's type for an empty text; dates as QDate, date-times as QDateTime).
QString MontaInsertParametros(const TInsert& Insert, QVariantList& Valores);

// One literal each, always followed by ",".
// Empty text -> "null,"; otherwise quoted with inner quotes doubled.
QString FormataInsertTexto(const QString& Valor);
// "null," when Valor equals Nulo (a null Nulo never does).
QString FormataInsertInteiro(int Valor, const QVariant& Nulo);
// Shortest decimal text with "." as decimal point, whatever the session's format.
QString FormataInsertFloat(const QVariant& Nulo, double Valor);
// 0 -> "null,"; a value without time of day -> FormataDataSQL, otherwise FormataDataHoraSQL.
QString FormataInsertData(const QString& BancoDados, TDateTime Valor);
