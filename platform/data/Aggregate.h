#pragma once
// An aggregate slot of a client dataset. The system uses them as named markers (inactive,
// invisible) that carry a table name or a key list with a dataset; the expression is kept, not
// evaluated.

#include <QString>

struct TAggregate {
  QString AggregateName;
  QString Expression;
  bool Active = false;
  bool Visible = false;
  bool operator==(const TAggregate& o) const = default;
};
