#pragma once
// Bound-statement helpers of the tax-reform and withholding routines of the general-functions
// client (general/fiscal): every row of a query by column name, on the session connection and
// inside any transaction the caller has open. Database failures raise EDatabaseError with the
// driver's text.
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace ReformaSQL {

// Every row of the query (a column asked for by a name that occurs twice gives the first one).
std::vector<QSqlRecord> Linhas(const QString& sql, const QVariantList& valores);
// The first row, or an empty record when there is none.
QSqlRecord Linha(const QString& sql, const QVariantList& valores);
// A null value stays null; any other value is read as a number.
inline double Num(const QSqlRecord& r, const QString& campo) { return r.value(campo).toDouble(); }
inline int Int(const QSqlRecord& r, const QString& campo) { return r.value(campo).toInt(); }
inline QString Txt(const QSqlRecord& r, const QString& campo) { return r.value(campo).toString().trimmed(); }
inline bool Nulo(const QSqlRecord& r, const QString& campo) { return r.isNull(campo); }

}  // namespace ReformaSQL
