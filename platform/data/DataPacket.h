#pragma once
// The data packet: field definitions, rows of values with their update status, and parameters.
// It is what a provider sends (Data), what a client dataset sends back (Delta), what a provider
// answers to an apply (error rows), and what SaveToFile writes as the client-dataset XML packet.

#include <QByteArray>
#include <QVariant>
#include <QVector>
#include <vector>

#include "platform/data/FieldDef.h"
#include "platform/data/Param.h"

class TDataPacket {
 public:
  struct TRow {
    // The client record the row stands for (delta and error rows); 0 when not known.
    qint64 RecordId = 0;
    TUpdateStatus Status = usUnmodified;
    // One value per field definition; NULL is an invalid QVariant. For a deleted row: the values
    // it had when read.
    QVector<QVariant> Values;
    // Modified rows: the values as first read. Empty otherwise.
    QVector<QVariant> OldValues;

    // ---- Error rows (the answer of an apply) ----
    QString ErrorMessage;
    QString ErrorContext;
    int ErrorCode = 0;
    // Values now in the database, per field: assigned only where they differ from the values
    // the change was based on; empty when the record could not be read.
    QVector<QVariant> CurValues;

    bool operator==(const TRow& o) const = default;
  };

  TFieldDefs FieldDefs;
  std::vector<TRow> Rows;
  TParams Params;

  // ---- Apply answers ----
  // Records of the delta that were written and kept (they leave the client's change log).
  QVector<qint64> AppliedRecordIds;
  // True when the apply undid every statement it ran (more errors than allowed).
  bool RolledBack = false;

  // A packet with no field definitions carries no data (the state of a never-opened dataset).
  bool IsEmpty() const { return FieldDefs.Count() == 0; }
  int RecordCount() const { return static_cast<int>(Rows.size()); }
  void Clear() { *this = TDataPacket(); }

  // The client-dataset XML data packet (UTF-8, deterministic). Error-row details are not written.
  QByteArray ToXml() const;
  // Raises EDatabaseError on text that is not such a packet.
  static TDataPacket FromXml(const QByteArray& xml);

  bool operator==(const TDataPacket& o) const = default;
};
