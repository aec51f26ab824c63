#pragma once
// Preparing a statement with positional "?" markers and binding its values.

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Positions of the "?" markers of sql that stand outside quoted text and comments.
QList<int> PositionalMarkers(const QString& sql);

// Prepares sql on q and binds values to its markers in order. A null value is written into the
// statement as NULL instead of being bound: the Firebird driver replaces a null bound to a NOT
// NULL column by zero without a word, and the database must refuse such a row instead.
// Returns false when the driver refuses the statement (q.lastError() tells why).
bool PrepareAndBind(QSqlQuery& q, const QString& sql, const QVariantList& values);
