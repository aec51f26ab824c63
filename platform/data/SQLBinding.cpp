/*
 * Locates the positional markers of a statement and binds values to a prepared query.
 */
#include "platform/data/SQLBinding.h"

QList<int> PositionalMarkers(const QString& sql) {
  QList<int> out;
  const int n = static_cast<int>(sql.size());
  // Each skipping branch leaves i on the last character of its piece, and this loop's own step
  // moves past it: "a = ? -- ?" yields only position 4.
  for (int i = 0; i < n; ++i) {
    const QChar c = sql.at(i);
    if (c == '\'' || c == '"') {
      // Quoted text ends at the next lone quote; a doubled quote stays inside.
      for (++i; i < n; ++i) {
        if (sql.at(i) == c) {
          if (i + 1 < n && sql.at(i + 1) == c) {
            ++i;
            continue;
          }
          break;
        }
      }
    } else if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
      while (i < n && sql.at(i) != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
      i += 2;
      while (i + 1 < n && !(sql.at(i) == '*' && sql.at(i + 1) == '/')) ++i;
      ++i;
    } else if (c == '?') {
      out << i;
    }
  }
  return out;
}

bool PrepareAndBind(QSqlQuery& q, const QString& sql, const QVariantList& values) {
  if (!q.prepare(sql)) return false;
  // Values are matched to markers purely by their order in the list.
  for (const QVariant& v : values) q.addBindValue(v);
  return true;
}
