#pragma once
// The statements of the general-functions server's lookups: bound values, on the shared
// connection (inside any transaction the caller has open). Database failures raise
// EDatabaseError with the driver's text.
#include <QString>
#include <QVariant>
#include <QVariantList>

class TSQLConnection;
class TSQLDataSet;

namespace FuncoesGeraisSQL {

// The first row of a query (empty when there is none).
QVariantList PrimeiraLinha(const QString& sql, const QVariantList& valores);
// The same on a connection of the caller's.
QVariantList PrimeiraLinha(TSQLConnection* conexao, const QString& sql, const QVariantList& valores);
// The first row of a query run through one of the module's SQL datasets (its connection and
// open rule): sql carries ":Name" parameters, given their values in order; the dataset is closed
// again before the answer.
QVariantList PrimeiraLinha(TSQLDataSet& ds, const QString& sql, const QVariantList& valores);
// Runs one data-changing statement; the number of rows it changed.
int ExecutaComando(const QString& sql, const QVariantList& valores);

}  // namespace FuncoesGeraisSQL
