#pragma once
// In-memory dataset with a change log. It is filled from a provider (SetProvider: opening asks
// the provider for a packet), from another dataset's packet (SetData), from its own field
// definitions (CreateDataSet) or from a file (LoadFromFile). Edits, insertions and deletions are
// logged with the values first read, until ApplyUpdates writes them through the provider (the
// records written leave the log), MergeChangeLog accepts them or CancelUpdates undoes them.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/data/Aggregates.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/data/Param.h"
#include "platform/data/ReconcileError.h"

class TDataSetProvider;
class TFilterExpression;

enum TIndexOption : unsigned { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
using TIndexOptions = unsigned;

enum TDataPacketFormat { dfBinary, dfXML, dfXMLUTF8 };

// An in-memory dataset refused an operation; ErrorCode is the platform's code (9729: a unique
// index refused a duplicate key, "Key violation.").
class EDBClient : public EDatabaseError {
 public:
  EDBClient(const QString& message, int errorCode) : EDatabaseError(message), m_errorCode(errorCode) {}
  int ErrorCode() const { return m_errorCode; }
  static constexpr int KeyViolation = 9729;

 private:
  int m_errorCode;
};

class TClientDataSet : public TDataSet {
 public:
  using TReconcileErrorEvent =
      std::function<void(TClientDataSet& ds, EReconcileError& e, TUpdateKind kind, TReconcileAction& action)>;
  using TFilterRecordEvent = std::function<void(TDataSet& ds, bool& accept)>;

  explicit TClientDataSet(TComponent* owner = nullptr);
  ~TClientDataSet() override;

  TReconcileErrorEvent OnReconcileError;
  TFilterRecordEvent OnFilterRecord;
  std::function<void(TClientDataSet&)> BeforeApplyUpdates, AfterApplyUpdates;

  // ---- Provider ----
  TDataSetProvider* Provider() const { return m_provider; }
  void SetProvider(TDataSetProvider* p) { m_provider = p; }
  const QString& ProviderName() const { return m_providerName; }
  void SetProviderName(const QString& n) { m_providerName = n; }
  TComponent* RemoteServer() const { return m_remoteServer; }
  void SetRemoteServer(TComponent* s) { m_remoteServer = s; }
  // Sent to the provider when opening (used when the provider allows command text).
  const QString& CommandText() const { return m_commandText; }
  void SetCommandText(const QString& t) { m_commandText = t; }
  TParams& Params() { return m_params; }
  const TParams& Params() const { return m_params; }
  // Takes the parameter list of the provider's dataset (values of the same name kept).
  void FetchParams();
  int PacketRecords() const { return m_packetRecords; }
  void SetPacketRecords(int n) { m_packetRecords = n; }
  // Runs the provider's statement with CommandText and Params.
  void Execute();

  // ---- Change log ----
  bool LogChanges() const { return m_logChanges; }
  void SetLogChanges(bool v);
  int ChangeCount() const;
  TUpdateStatus UpdateStatus() const;
  // Sends the change log to the provider and reconciles the answer; returns the number of
  // records that failed. maxErrors -1: no limit. Without a provider raises EDatabaseError.
  int ApplyUpdates(int maxErrors);
  // Takes a provider's apply answer: records applied leave the log, failed records go through
  // OnReconcileError (no handler: skip). Returns true when no record failed.
  bool Reconcile(const TDataPacket& results);
  void CancelUpdates();
  void MergeChangeLog();
  // Undoes the change of the current record.
  void RevertRecord();
  // The change log as a packet (modified, inserted and deleted records).
  TDataPacket Delta() const;

  // ---- Data ----
  // All rows with their change log and field definitions.
  TDataPacket Data() const;
  // Replaces the data and opens the dataset (an empty packet closes it).
  void SetData(const TDataPacket& data);
  // Opens an empty dataset with the structure of FieldDefs.
  void CreateDataSet();
  // Removes every record (and the change log).
  void EmptyDataSet();

  // ---- Order ----
  const QString& IndexFieldNames() const { return m_indexFieldNames; }
  // Fields separated by ";", ascending. Setting it clears IndexName.
  void SetIndexFieldNames(const QString& names);
  // An index with ixUnique refuses (EDBClient "Key violation.") a post whose key another record
  // of the dataset already has, whether or not the index is the active one.
  void AddIndex(const QString& name, const QString& fields, TIndexOptions options = 0,
                const QString& descFields = QString(), const QString& caseInsFields = QString());
  void AddIndex(const QString& name, const QString& fields, const QString& descFields) {
    AddIndex(name, fields, 0, descFields);
  }
  void DeleteIndex(const QString& name);
  const QString& IndexName() const { return m_indexName; }
  // Setting it clears IndexFieldNames; an unknown name raises EDatabaseError "Index 'X' not found".
  void SetIndexName(const QString& name);
  QStringList IndexNames() const;

  // ---- Filter ----
  // Expressions: FIELD = 'x', FIELD <> 5, <, <=, >, >=, FIELD IS [NOT] NULL, AND, OR, NOT and
  // parentheses; text compared ignoring trailing blanks. A bad expression raises EDatabaseError
  // when Filtered is set.
  const QString& Filter() const { return m_filter; }
  void SetFilter(const QString& f);
  bool Filtered() const { return m_filtered; }
  void SetFiltered(bool f);

  // ---- Aggregates (named markers) ----
  TAggregates& Aggregates() { return m_aggregates; }
  const TAggregates& Aggregates() const { return m_aggregates; }
  bool AggregatesActive() const { return m_aggregatesActive; }
  void SetAggregatesActive(bool v) { m_aggregatesActive = v; }

  // ---- Files ----
  // The client-dataset XML packet (written whole: temporary file then rename).
  void SaveToFile(const QString& fileName, TDataPacketFormat format = dfXML);
  void LoadFromFile(const QString& fileName);
  QByteArray SaveToStream(TDataPacketFormat format = dfXML);
  void SaveToStream(QByteArray& out, TDataPacketFormat format = dfXML) { out = SaveToStream(format); }
  void LoadFromStream(const QByteArray& data);

  void Refresh() override;

  // Shows one row of a packet through the fields (values, OldValue, NewValue, CurValue) without
  // moving; nullptr shows the current record again. Used while reconciling and by provider hooks.
  void SetPacketRowContext(const TDataPacket::TRow* row);

  // ---- Reconcile values (fields' OldValue/CurValue/NewValue) ----
  QVariant GetOldValue(const TField* f) const override;
  QVariant GetCurValue(const TField* f) const override;
  QVariant GetNewValue(const TField* f) const override;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void RecordPosted(TRecordData& rec, bool inserted) override;
  void RecordDeleted(qint64 id) override;
  void BuildView(std::vector<TRecordData*>& view) override;
  int PlaceInView(std::vector<TRecordData*>& view, TRecordData* rec, bool inserted, int oldPos, int insertPos) override;
  void CheckPost(const TRecordData* rec, const QVector<QVariant>& values) override;

 private:
  struct TIndexDef {
    QString Name;
    QString Fields;
    TIndexOptions Options = 0;
    QString DescFields;
    QString CaseInsFields;
    QString UpperName;  // the name as m_uniqueKeys holds it
    // The fields of a unique key as numbers with their case rule, found once for the fields
    // of one generation.
    mutable std::vector<std::pair<int, bool>> KeyFields;
    mutable bool KeyFieldsFound = false;
    mutable quint64 KeyFieldsGeneration = 0;
  };
  struct TSortKey {
    TField* Field;
    bool Descending;
    bool CaseInsensitive;
  };
  void LoadPacket(const TDataPacket& p);
  // Delta and Data: the field definitions with the fields' provider flags (and their Required
  // with withRequired) and the params, without rows; one record as a packet row.
  TDataPacket PacketHead(bool withRequired) const;
  static TDataPacket::TRow PacketRow(const TRecordData& r);
  std::vector<TSortKey> SortKeys() const;
  bool AcceptRecord(TRecordData& rec);
  void RevertData(TRecordData& rec);
  void NoteChange(qint64 id) { m_changeSeq[id] = m_nextChange++; }
  // Key of a record in a unique index (the text compared for duplicates).
  QString UniqueKey(const TIndexDef& d, const QVector<QVariant>& values) const;
  // Keys seen of each unique index (key -> record id), built on first use; entries may be stale
  // (a record since changed or removed) and are checked against the record before they count.
  struct TUniqueKeys {
    bool Built = false;
    QHash<QString, qint64> Keys;
  };
  void BuildUniqueKeys(const TIndexDef& d, TUniqueKeys& u) const;
  void ForgetUniqueKeys() { m_uniqueKeys.clear(); }
  TUpdateStatus StatusOfCurrent() const;

  TDataSetProvider* m_provider = nullptr;
  QString m_providerName;
  TComponent* m_remoteServer = nullptr;
  QString m_commandText;
  TParams m_params;
  int m_packetRecords = -1;
  bool m_logChanges = true;
  QString m_indexFieldNames;
  QString m_indexName;
  std::vector<TIndexDef> m_indexes;
  QString m_filter;
  bool m_filtered = false;
  std::unique_ptr<TFilterExpression> m_filterExpr;
  TAggregates m_aggregates;
  bool m_aggregatesActive = false;
  std::unique_ptr<TDataPacket> m_pendingData;  // packet given by SetData / LoadFromFile
  bool m_creating = false;
  const TDataPacket::TRow* m_reconcileRow = nullptr;
  QHash<qint64, qint64> m_changeSeq;  // order in which records entered the change log
  qint64 m_nextChange = 1;
  mutable QHash<QString, TUniqueKeys> m_uniqueKeys;  // by index name (upper case)
  // The unique keys CheckPost computed for the values it was given (one per index, in the order
  // of m_indexes), taken by RecordPosted when the record holds those very values.
  std::vector<QString> m_checkedKeys;
  const void* m_checkedValues = nullptr;
};

// The standard handlers of a module's client datasets (each module's cdsPadrao... events call
// them). After a post every pending change is applied at once, with no error limit, and the
// dataset goes back into edit when any was refused; after a delete likewise, the pending changes
// cancelled when any was refused; after a cancel the pending changes, if any, are cancelled.
void PadraoAfterPost(TDataSet& DataSet);
void PadraoAfterDelete(TDataSet& DataSet);
void PadraoAfterCancel(TDataSet& DataSet);
