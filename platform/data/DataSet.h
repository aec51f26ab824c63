#pragma once
// Base of every dataset: the fields, the state machine (inactive, browse, edit, insert), the
// cursor over the records, and the events. The records live in memory in the base: a concrete
// dataset fills them when it opens (InternalOpen) and may keep a change log on them.

#include <QHash>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/data/Field.h"
#include "platform/data/FieldDef.h"
#include "platform/data/FieldTypes.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// Identifies a record of an open dataset (stays valid while the record exists).
using TBookmark = qint64;
constexpr TBookmark InvalidBookmark = -1;

// What changed, for views that show a dataset (grids, edits).
enum TDataEvent { deDataSetChange, deRecordChange, deDataSetScroll, deUpdateState, deFieldChange };

class TDataSet : public TComponent {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;

  // ---- Events ----
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  // A post the dataset itself refused (a required field, a unique index): the handler decides
  // with Action (daFail by default) whether the error is raised, the post abandoned silently
  // with the dataset still in edit or insert, or the post tried again.
  std::function<void(TDataSet&, EDatabaseError&, TDataAction&)> OnPostError;

  // ---- State ----
  TDataSetState State() const { return m_state; }
  bool Active() const { return m_state != dsInactive; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // True when the edit buffer holds changes not yet posted.
  bool Modified() const { return m_modified; }
  virtual bool CanModify() const { return !m_readOnly; }
  bool ReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool r) { m_readOnly = r; }

  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Posts a pending edit or insertion; raises when the dataset is closed.
  void CheckBrowseMode();
  void CheckActive() const;  // EDatabaseError "Cannot perform this operation on a closed dataset"
  // Closes and opens again, keeping the position by record number where possible.
  virtual void Refresh();

  // ---- Cursor ----
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return m_eof; }
  bool Bof() const { return m_bof; }
  // 1-based position in the current order; 0 when empty or closed.
  int RecNo() const;
  void SetRecNo(int recNo);
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  // fieldNames separated by ";"; values one per field (a single value may be given for one field).
  bool Locate(const QString& fieldNames, const QVariantList& values, TLocateOptions options = 0);
  bool Locate(const QString& fieldNames, const QVariant& value, TLocateOptions options = 0);
  // Value(s) of resultFields (";"-separated) of the record matching keys, without moving; NULL when none.
  QVariant Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields);

  TBookmark Bookmark() const;
  void SetBookmark(TBookmark b) { GotoBookmark(b); }
  void GotoBookmark(TBookmark b);  // EDatabaseError "Record not found" when it no longer exists
  bool BookmarkValid(TBookmark b) const;

  void DisableControls() { ++m_disableCount; }
  void EnableControls();
  bool ControlsDisabled() const { return m_disableCount > 0; }

  // Views register here to be told of changes (not called while controls are disabled;
  // EnableControls sends one deDataSetChange). Returns an id for RemoveDataEventListener.
  int AddDataEventListener(std::function<void(TDataSet&, TDataEvent, TField*)> listener);
  void RemoveDataEventListener(int id);

  // ---- Fields ----
  TFieldDefs& FieldDefs() { return m_fieldDefs; }
  const TFieldDefs& FieldDefs() const { return m_fieldDefs; }
  TFields& Fields() { return m_fields; }
  const TFields& Fields() const { return m_fields; }
  int FieldCount() const { return m_fields.Count(); }
  TField* FindField(const QString& name) const { return m_fields.FindField(name); }
  TField* FieldByName(const QString& name) const { return m_fields.FieldByName(name); }
  QVariant FieldValues(const QString& name) const { return FieldByName(name)->Value(); }
  void SetFieldValues(const QString& name, const QVariant& v) { FieldByName(name)->SetValue(v); }
  // A persistent field (kept across openings). When a dataset has persistent data fields, they
  // are its only data fields; otherwise one field per definition is created at each opening and
  // the persistent calculated fields follow them.
  TField* CreateField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
  TField* CreateCalcField(const QString& name, TFieldType type, int size = 0) {
    return CreateField(name, type, size, fkCalculated);
  }

  // ---- Used by the fields ----
  QVariant GetFieldValue(const TField* f) const;
  void SetFieldValue(TField* f, const QVariant& v);
  virtual QVariant GetOldValue(const TField* f) const;
  virtual QVariant GetCurValue(const TField* f) const;
  virtual QVariant GetNewValue(const TField* f) const;

 protected:
  struct TRecordData {
    qint64 Id = 0;
    QVector<QVariant> Values;    // one per field definition
    QVector<QVariant> Original;  // values before the first change; empty when never changed
    TUpdateStatus Status = usUnmodified;
  };

  // Fill FieldDefs and the records (AddRecord); raise EDatabaseError on failure.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() {}
  // Called after a record was posted (insert or edit) or deleted, before the view takes the
  // change (a deleted record leaves the view where it stood; the others keep their order).
  virtual void RecordPosted(TRecordData& /*rec*/, bool /*inserted*/) {}
  virtual void RecordDeleted(qint64 /*id*/) {}
  // Order and selection of the visible records; the base shows every record not deleted,
  // in storage order.
  virtual void BuildView(std::vector<TRecordData*>& view);
  // Places a record just posted in the view without rebuilding it: returns its position, or
  // kRebuildView when the whole view must be built again. oldPos is the record's position before
  // an edit; insertPos the view position an insertion was asked at (-1: at the end). The base
  // keeps storage order.
  static constexpr int kRebuildView = -2;
  virtual int PlaceInView(std::vector<TRecordData*>& view, TRecordData* rec, bool inserted, int oldPos, int insertPos);
  // Called by Post before the values are stored; rec is nullptr for an insertion. Raises to refuse.
  virtual void CheckPost(const TRecordData* /*rec*/, const QVector<QVariant>& /*values*/) {}
  // Called when a field's value changed in the edit buffer.
  virtual void FieldChanged(TField* /*f*/) {}

  // id 0 gives the record a new id; a given id is kept (packets carry the ids of their records).
  TRecordData& AddRecord(QVector<QVariant> values, TUpdateStatus status = usUnmodified, qint64 id = 0);
  void ClearRecords();
  std::vector<std::unique_ptr<TRecordData>>& Records() { return m_records; }
  const std::vector<std::unique_ptr<TRecordData>>& Records() const { return m_records; }
  TRecordData* CurrentRecord() const;
  TRecordData* FindRecord(qint64 id) const;
  void RemoveRecord(qint64 id);
  // Rebuilds the view and keeps the cursor on the record keepId (or the nearest position).
  void Resync(qint64 keepId = -1);
  // Value of a field in a stored record (calculated fields computed for it).
  QVariant RecordValue(const TRecordData& rec, const TField* f);
  void DataEvent(TDataEvent e, TField* f = nullptr);
  // Open datasets whose definitions changed use this to recreate their fields.
  void CreateFieldsFromDefs();
  void SetStateSilently(TDataSetState s) { m_state = s; }
  // Changes whenever the fields are made again (their numbers may then differ).
  quint64 FieldsGeneration() const { return m_fieldsGeneration; }
  // The current values as fields read them (data fields, then calculated fields).
  QVector<QVariant>& Buffer() { return m_buffer; }
  // Shows these data values in the buffer (calculated fields computed), without moving.
  void SetBufferValues(const QVector<QVariant>& values);
  // Shows the current record again.
  void ReloadBuffer() { LoadBuffer(); }
  bool InsertingOrEditing() const { return m_state == dsEdit || m_state == dsInsert; }

 private:
  void DoOpen();
  void DoClose();
  void LoadBuffer();
  void CalculateFields();
  // Insert and Append: a blank record in insert state, at the current record or at the end.
  void StartInsert(bool atEnd);
  void Moved(bool fireScroll);
  void CheckRequiredFields();
  int ViewIndexOf(qint64 id) const;
  // One key of a Locate or Lookup, with what every record is compared against.
  struct TLocateKey {
    TField* Field = nullptr;
    const QVariant* Key = nullptr;
    bool KeyNull = true;
    bool Text = false;  // compared as text
    QString KeyText;
    int Typed = 0;  // 0: not converted yet; 1: TypedKey holds the key in the field's type; -1: it does not convert
    QVariant TypedKey;
  };
  static std::vector<TLocateKey> LocateKeys(const std::vector<TField*>& fields, const QVariantList& values);
  bool MatchLocate(const TRecordData& rec, std::vector<TLocateKey>& keys, TLocateOptions options);
  void ParseLocate(const QString& fieldNames, const QVariantList& values, std::vector<TField*>& fields,
                   QVariantList& normalized) const;

  TDataSetState m_state = dsInactive;
  bool m_readOnly = false;
  bool m_modified = false;
  bool m_eof = true;
  bool m_bof = true;
  int m_disableCount = 0;
  bool m_pendingChange = false;
  TFieldDefs m_fieldDefs;
  TFields m_fields;
  std::vector<std::unique_ptr<TField>> m_ownedFields;  // default fields of the last opening
  std::vector<std::unique_ptr<TField>> m_persistent;   // created with CreateField
  std::vector<std::unique_ptr<TRecordData>> m_records;
  QHash<qint64, TRecordData*> m_byId;  // the records by id
  std::vector<TRecordData*> m_view;
  int m_cur = -1;              // index in m_view
  QVector<QVariant> m_buffer;  // current record: data fields then calculated fields
  int m_insertPos = -1;        // view position for an insertion (-1: at the end)
  qint64 m_nextId = 1;
  quint64 m_fieldsGeneration = 0;
  int m_nextListener = 1;
  std::vector<std::pair<int, std::function<void(TDataSet&, TDataEvent, TField*)>>> m_listeners;
};
