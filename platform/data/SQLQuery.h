#pragma once
// The query component of the platform: the command dataset, its command text named SQL.

#include "platform/data/SQLDataSet.h"

class TSQLQuery : public TSQLDataSet {
 public:
  explicit TSQLQuery(TComponent* owner = nullptr) : TSQLDataSet(owner) {}
  QString SQL() const { return CommandText(); }
  void SetSQL(const QString& sql) { SetCommandText(sql); }
};
