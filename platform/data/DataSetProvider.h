#pragma once
// Turns a command dataset into data packets and writes a client dataset's change log back to
// the database as bound INSERT, UPDATE and DELETE statements.
//
// Statements: the target table comes from OnGetTableName, else from the dataset's command text
// ("select ... from TABLE"). UPDATE sets the changed fields flagged pfInUpdate; INSERT carries
// the assigned pfInUpdate fields. The WHERE of UPDATE and DELETE depends on UpdateMode:
//   upWhereKeyOnly  the pfInKey fields (a change log without key fields is refused),
//   upWhereAll      the pfInKey fields and every pfInWhere field with the value it had when read,
//   upWhereChanged  the pfInKey fields and the changed pfInWhere fields.
// NULL is compared with IS NULL; memo and blob fields never enter a WHERE. Table and field names
// must be plain identifiers (letter first, then letters, digits, "_" or "$"); values are always
// bound. A statement that touches no row fails the record with "Record not found or changed by
// another user". Field flags are those carried by the change log (the data it was made from).
//
// Transactions: when the connection already has a transaction open, the statements of one
// ApplyUpdates run inside it, under a savepoint; otherwise they run in a transaction of their
// own. Each record runs under a savepoint of its own too, so a record that fails (its statement,
// or a BeforeUpdateRecord hook that wrote part of it) leaves nothing behind. When more records
// fail than maxErrors allows (maxErrors -1: no limit), the apply stops and every statement of it
// is undone (the savepoint, or the whole own transaction) and the answer says so (RolledBack);
// otherwise the successful statements are kept (own transaction committed). The caller's
// transaction is never committed or rolled back here. (Savepoints need Firebird; on other
// databases only the own-transaction form undoes a failed apply.)

#include <functional>

#include "platform/data/DataPacket.h"
#include "platform/data/FieldTypes.h"
#include "platform/rtl/Component.h"

class TSQLDataSet;
class TDataSet;
class TClientDataSet;

enum TProviderOption : unsigned {
  poFetchBlobsOnDemand = 1u << 0,
  poFetchDetailsOnDemand = 1u << 1,
  poIncFieldProps = 1u << 2,
  poCascadeDeletes = 1u << 3,
  poCascadeUpdates = 1u << 4,
  poReadOnly = 1u << 5,
  poAllowMultiRecordUpdates = 1u << 6,
  poDisableInserts = 1u << 7,
  poDisableEdits = 1u << 8,
  poDisableDeletes = 1u << 9,
  poNoReset = 1u << 10,
  poAutoRefresh = 1u << 11,
  poPropogateChanges = 1u << 12,
  poAllowCommandText = 1u << 13,
  poRetainServerOrder = 1u << 14,
  poUseQuoteChar = 1u << 15
};
using TProviderOptions = unsigned;

class TDataSetProvider : public TComponent {
 public:
  explicit TDataSetProvider(TComponent* owner = nullptr);
  ~TDataSetProvider() override;

  TSQLDataSet* DataSet() const { return m_dataSet; }
  void SetDataSet(TSQLDataSet* ds) { m_dataSet = ds; }
  TUpdateMode UpdateMode() const { return m_updateMode; }
  void SetUpdateMode(TUpdateMode m) { m_updateMode = m; }
  TProviderOptions Options() const { return m_options; }
  void SetOptions(TProviderOptions o) { m_options = o; }
  bool HasOption(TProviderOption o) const { return (m_options & o) != 0; }
  bool ResolveToDataSet() const { return m_resolveToDataSet; }
  void SetResolveToDataSet(bool v) { m_resolveToDataSet = v; }

  // ---- Numbered inserts ----
  // A column of the table that is numbered as its key's highest + 1 (platform/numeracao): the
  // number an inserted record carries there is what it showed; the insert draws it again through
  // the numbering routine in the apply's transaction (Numeracao::Proximo with the shown number:
  // kept while no row holds it, else the highest plus one) and writes the drawn one. Chave names the
  // record's fields that hold the series' key; Descricao says what is numbered (its failure text).
  void SetNumeracao(const QString& Campo, const QStringList& Chave, const QString& Descricao) {
    m_numCampo = Campo;
    m_numChave = Chave;
    m_numDescricao = Descricao;
  }
  const QString& CampoNumerado() const { return m_numCampo; }

  // ---- Hooks ----
  std::function<void(TDataSetProvider&, TDataSet*, QString& tableName)> OnGetTableName;
  // Called before each record is written; setting applied to true skips the generated statement.
  // deltaDs is positioned on the record, its fields giving OldValue/NewValue.
  std::function<void(TDataSetProvider&, TDataSet* source, TClientDataSet* deltaDs, TUpdateKind, bool& applied)>
      BeforeUpdateRecord;
  std::function<void(TDataSetProvider&, TDataSet* source, TClientDataSet* deltaDs, TUpdateKind)> AfterUpdateRecord;
  std::function<void(TDataSetProvider&)> AfterExecute;
  std::function<void(TDataSetProvider&)> BeforeGetRecords, AfterGetRecords;
  std::function<void(TDataSetProvider&)> BeforeApplyUpdates, AfterApplyUpdates;

  // Opens the dataset (with commandText when not empty, which needs poAllowCommandText, and with
  // the values of params), reads every row and the field flags, and closes it again.
  TDataPacket GetPacket(const QString& commandText = QString(), const TParams& params = TParams());
  // The parameters of the dataset (after setting commandText when given and allowed).
  TParams GetParams(const QString& commandText = QString());
  // Runs the dataset's statement (or commandText when given and allowed) with params; AfterExecute
  // follows. Returns the rows affected.
  int Execute(const QString& commandText = QString(), const TParams& params = TParams());
  // Writes a change log; the answer holds one row per failed record (message, code, current
  // values when they could be read), the records applied and whether all was undone.
  TDataPacket ApplyUpdates(const TDataPacket& delta, int maxErrors, int& errorCount);

  // Table that a change log is written to (OnGetTableName, else the command text).
  QString ResolveTableName();
  // Table name following FROM in a select statement; empty when none.
  static QString TableNameFromSQL(const QString& sql);
  // Letters, digits, "_" or "$", a letter first.
  static bool IsPlainIdentifier(const QString& name);

 private:
  void PrepareCommand(const QString& commandText);

  TSQLDataSet* m_dataSet = nullptr;
  TUpdateMode m_updateMode = upWhereAll;
  TProviderOptions m_options = 0;
  bool m_resolveToDataSet = false;
  QString m_numCampo;
  QStringList m_numChave;
  QString m_numDescricao;
};
