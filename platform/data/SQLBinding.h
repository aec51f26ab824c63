#pragma once
// Preparing a statement with positional "?" markers and binding its values.

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Positions of the "?" markers of sql that stand outside quoted text and comments.
QList<int> PositionalMarkers(const QString& sql);

// Prepares sql on q and binds values to its markers in order (a null value is bound as a real
// NULL, which a NOT NULL column refuses). Returns false when the driver refuses the statement
// (q.lastError() tells why).
bool PrepareAndBind(QSqlQuery& q, const QString& sql, const QVariantList& values);
