/*
 * Keeps rows in memory together with a log of their changes, to be written back later through a
 * provider. Opening fills the records through LoadPacket; after that each record carries a status,
 * and m_changeSeq holds the order in which records first changed. ApplyUpdates sends the changed
 * records as Delta, and Reconcile clears, reverts or rebases them by the result. What is shown is
 * a view of record pointers, built whole by BuildView or adjusted by one row in PlaceInView.
 * CheckPost guards the unique indexes and leaves its keys for RecordPosted to reuse.
 */
#include "platform/data/ClientDataSet.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <algorithm>

#include "platform/data/DataPacketXml.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/FilterExpression.h"

Q_LOGGING_CATEGORY(lcClientDataSet, "quarn.data.clientdataset", QtWarningMsg)

namespace {

// Any status other than inserted or deleted counts as a modification.
TUpdateKind KindOfStatus(TUpdateStatus s) {
  switch (s) {
    case usInserted:
      return ukInsert;
    case usDeleted:
      return ukDelete;
    default:
      return ukModify;
  }
}

// Names are trimmed and blank parts dropped, so " A; ;B" gives A and B.
QStringList SplitNames(const QString& names) {
  QStringList out;
  for (const QString& n : names.split(';', Qt::SkipEmptyParts)) {
    const QString t = n.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

}  // namespace

TClientDataSet::TClientDataSet(TComponent* owner) : TDataSet(owner) {}

TClientDataSet::~TClientDataSet() = default;

// ---------------------------------------------------------------- opening

void TClientDataSet::InternalOpen() {
  // The rows come from the first source that applies: a packet left by SetData, nothing at all for
  // CreateDataSet, then the provider. With none of them, opening raises.
  m_changeSeq.clear();
  ForgetUniqueKeys();
  if (m_pendingData) {
    // The packet is moved out before loading, so it serves one opening only: a later Open goes to
    // the provider, and the packet is freed even if loading raises.
    const std::unique_ptr<TDataPacket> p = std::move(m_pendingData);
    LoadPacket(*p);
    return;
  }
  if (m_creating) return;  // CreateDataSet: the structure of FieldDefs, no rows
  if (m_provider) {
    LoadPacket(m_provider->GetPacket(m_commandText, m_params));
    return;
  }
  throw EDatabaseError("Missing data provider or data packet");
}

void TClientDataSet::InternalClose() {
  m_changeSeq.clear();
  ForgetUniqueKeys();
  m_reconcileRow = nullptr;
}

// Takes over the structure and the rows of a packet. Rows keep their record ids and statuses, so a
// packet saved with unapplied changes brings its log back.
void TClientDataSet::LoadPacket(const TDataPacket& p) {
  FieldDefs() = p.FieldDefs;
  for (const TDataPacket::TRow& row : p.Rows) {
    TRecordData& rec = AddRecord(row.Values, row.Status, row.RecordId);
    if (row.Status == usModified) {
      // A modified row that came without old values takes its present ones as the original. The
      // resize gives both arrays the same length, because they are read by the same field number.
      rec.Original = row.OldValues.isEmpty() ? row.Values : row.OldValues;
      rec.Original.resize(rec.Values.size());
    }
    // Changes are noted in the order of the packet's rows, which becomes their order in the next
    // Delta.
    if (row.Status != usUnmodified) NoteChange(rec.Id);
  }
}

// Replaces the contents by a copy of the packet, which InternalOpen picks up from m_pendingData.
// An empty packet just leaves the dataset closed.
void TClientDataSet::SetData(const TDataPacket& data) {
  if (Active()) Close();
  if (data.IsEmpty()) return;
  m_pendingData = std::make_unique<TDataPacket>(data);
  try {
    Open();
  } catch (...) {
    // If opening fails before the packet was taken, it must not stay behind for a later Open to
    // load.
    m_pendingData.reset();
    throw;
  }
}

void TClientDataSet::CreateDataSet() {
  if (Active()) Close();
  if (FieldDefs().Count() == 0) {
    // The structure of the persistent data fields.
    for (TField* f : Fields())
      if (f->FieldKind() == fkData) {
        TFieldDef& d = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        d.Precision = f->Precision();
      }
  }
  if (FieldDefs().Count() == 0) throw EDatabaseError("Cannot create a dataset without fields");
  // Tells InternalOpen to stop before asking for rows. It has to be reset on both ways out, or the
  // next ordinary Open would skip the provider and come up empty.
  m_creating = true;
  try {
    Open();
  } catch (...) {
    m_creating = false;
    throw;
  }
  m_creating = false;
}

// The rows are dropped without being logged as deletions, so ApplyUpdates has nothing to send for
// them.
void TClientDataSet::EmptyDataSet() {
  CheckActive();
  Cancel();
  ClearRecords();
  ForgetUniqueKeys();
  m_changeSeq.clear();
  Resync();
  DataEvent(deDataSetChange);
}

// Refuses while changes are unapplied, because reading the rows again would lose them.
void TClientDataSet::Refresh() {
  CheckBrowseMode();
  if (ChangeCount() > 0) throw EDatabaseError("Must apply updates before refreshing data");
  if (!m_provider) throw EDatabaseError("Missing data provider or data packet");
  TDataSet::Refresh();
}

// ---------------------------------------------------------------- provider

void TClientDataSet::FetchParams() {
  if (!m_provider) throw EDatabaseError("Missing data provider or data packet");
  // The provider supplies the parameter list for the command; the values already set are carried
  // over to it before it replaces the old list.
  TParams fetched = m_provider->GetParams(m_commandText);
  fetched.AssignValues(m_params);
  m_params = fetched;
}

void TClientDataSet::Execute() {
  if (!m_provider) throw EDatabaseError("Missing data provider or data packet");
  m_provider->Execute(m_commandText, m_params);
}

// ---------------------------------------------------------------- change log

void TClientDataSet::SetLogChanges(bool v) { m_logChanges = v; }

// Runs after a post: it adds the record's keys to the unique key maps, then either logs the change
// or, with logging off, makes it final.
void TClientDataSet::RecordPosted(TRecordData& rec, bool /*inserted*/) {
  // The keys worked out by CheckPost hold only if the record shares the very array that was
  // checked, which the data address shows, and if there are still as many indexes as then.
  const bool checked = m_checkedValues && m_checkedValues == rec.Values.constData() &&
                       m_checkedKeys.size() == m_indexes.size();
  // Good for one post only, since another array could later get the same address.
  m_checkedValues = nullptr;
  for (size_t i = 0; i < m_indexes.size(); ++i) {
    const TIndexDef& d = m_indexes[i];
    if (!(d.Options & ixUnique)) continue;
    auto it = m_uniqueKeys.find(d.UpperName);
    // Maps not built yet are left alone, as BuildUniqueKeys will read this record with the rest.
    // The key the record had before an edit stays in the map as a stale entry, which CheckPost
    // recognises.
    if (it != m_uniqueKeys.end() && it->Built)
      it->Keys.insert(checked ? m_checkedKeys[i] : UniqueKey(d, rec.Values), rec.Id);
  }
  if (!m_logChanges) {
    rec.Status = usUnmodified;
    rec.Original.clear();
    m_changeSeq.remove(rec.Id);
    return;
  }
  // A record keeps the place of its first change, so a row inserted and then edited is still sent
  // where it was inserted.
  if (rec.Status != usUnmodified && !m_changeSeq.contains(rec.Id)) NoteChange(rec.Id);
}

void TClientDataSet::RecordDeleted(qint64 id) {
  TRecordData* rec = FindRecord(id);
  if (!rec) {  // an insertion that never reached the database: gone with its log entry
    m_changeSeq.remove(id);
    return;
  }
  // Without a log the record is removed at once. Otherwise it stays in storage, out of the view,
  // so that Delta can still send the deletion.
  if (!m_logChanges) {
    m_changeSeq.remove(id);
    RemoveRecord(id);
    return;
  }
  if (!m_changeSeq.contains(id)) NoteChange(id);
}

int TClientDataSet::ChangeCount() const {
  if (!Active()) return 0;
  int n = 0;
  for (const auto& r : Records())
    if (r->Status != usUnmodified) ++n;
  return n;
}

TUpdateStatus TClientDataSet::StatusOfCurrent() const {
  if (State() == dsInsert) return usInserted;
  TRecordData* rec = CurrentRecord();
  return rec ? rec->Status : usUnmodified;
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
  // While an update error is being handled, the status is that of the failed row, not of the
  // current record.
  if (m_reconcileRow) return m_reconcileRow->Status;
  return StatusOfCurrent();
}

// Undoes one record's change by its status: an insertion is removed, a modification gets its
// original values back, and a deletion only loses its mark, since its values are still there.
void TClientDataSet::RevertData(TRecordData& rec) {
  m_changeSeq.remove(rec.Id);
  switch (rec.Status) {
    case usInserted:
      // RemoveRecord takes the record out of storage, so rec must not be touched after this call.
      RemoveRecord(rec.Id);
      return;
    case usModified:
      rec.Values = rec.Original;
      break;
    default:
      break;
  }
  rec.Original.clear();
  rec.Status = usUnmodified;
}

void TClientDataSet::CancelUpdates() {
  if (!Active()) return;
  Cancel();
  // The ids are gathered first because RevertData removes inserted records from the list being
  // walked.
  std::vector<qint64> ids;
  for (const auto& r : Records())
    if (r->Status != usUnmodified) ids.push_back(r->Id);
  for (qint64 id : ids)
    if (TRecordData* rec = FindRecord(id)) RevertData(*rec);
  m_changeSeq.clear();
  Resync();
  DataEvent(deDataSetChange);
}

void TClientDataSet::RevertRecord() {
  CheckActive();
  Cancel();
  TRecordData* rec = CurrentRecord();
  if (!rec || rec->Status == usUnmodified) return;
  // Kept aside because RevertData may remove the record, and Resync still needs the id.
  const qint64 id = rec->Id;
  RevertData(*rec);
  Resync(id);
  DataEvent(deDataSetChange);
}

// Accepts the logged changes as the new base state without sending them to the provider. Deleted
// records are removed after the loop, so that the list does not change while it is walked.
void TClientDataSet::MergeChangeLog() {
  if (!Active()) return;
  std::vector<qint64> deleted;
  for (auto& r : Records()) {
    if (r->Status == usDeleted)
      deleted.push_back(r->Id);
    else {
      r->Status = usUnmodified;
      r->Original.clear();
    }
  }
  for (qint64 id : deleted) RemoveRecord(id);
  m_changeSeq.clear();
  Resync();
  DataEvent(deDataSetChange);
}

// Builds the part of a packet that Data and Delta share: structure, provider flags and parameters.
// Only Data asks for the fields' Required setting; Delta keeps that of the field definitions.
TDataPacket TClientDataSet::PacketHead(bool withRequired) const {
  TDataPacket p;
  p.FieldDefs = FieldDefs();
  for (TField* f : Fields())
    if (f->FieldKind() == fkData && f->FieldNo() >= 0 && f->FieldNo() < p.FieldDefs.Count()) {
      TFieldDef& d = p.FieldDefs[f->FieldNo()];
      d.ProviderFlags = f->ProviderFlags();
      if (withRequired) d.Required = f->Required();
    }
  p.Params = m_params;
  return p;
}

TDataPacket::TRow TClientDataSet::PacketRow(const TRecordData& r) {
  TDataPacket::TRow row;
  row.RecordId = r.Id;
  row.Status = r.Status;
  row.Values = r.Values;
  // Only a modified row needs both sets of values. For a deleted row, Values are already the old
  // ones, and an inserted row has none.
  if (r.Status == usModified) row.OldValues = r.Original;
  return row;
}

// Packs only the changed records, ordered by when each was first changed rather than by storage or
// index order: with sequence 1 for record 7 and 2 for record 3, record 7 goes first.
TDataPacket TClientDataSet::Delta() const {
  if (!Active()) return TDataPacket();
  TDataPacket p = PacketHead(false);
  std::vector<const TRecordData*> changed;
  for (const auto& r : Records())
    if (r->Status != usUnmodified) changed.push_back(r.get());
  std::stable_sort(changed.begin(), changed.end(), [this](const TRecordData* a, const TRecordData* b) {
    return m_changeSeq.value(a->Id, 0) < m_changeSeq.value(b->Id, 0);
  });
  for (const TRecordData* r : changed) p.Rows.push_back(PacketRow(*r));
  return p;
}

// Packs the whole storage whatever the filter or index, deleted records included with their
// status, so that LoadPacket can restore both the rows and the log.
TDataPacket TClientDataSet::Data() const {
  if (!Active()) return TDataPacket();
  TDataPacket p = PacketHead(true);
  p.Rows.reserve(Records().size());
  for (const auto& r : Records()) p.Rows.push_back(PacketRow(*r));
  return p;
}

// Sends the log to the provider and returns the number of errors. With nothing to send it returns
// 0 and neither event fires.
int TClientDataSet::ApplyUpdates(int maxErrors) {
  CheckBrowseMode();
  if (!m_provider) throw EDatabaseError("Missing data provider or data packet");
  if (ChangeCount() == 0) return 0;
  if (BeforeApplyUpdates) BeforeApplyUpdates(*this);
  int errors = 0;
  const TDataPacket results = m_provider->ApplyUpdates(Delta(), maxErrors, errors);
  Reconcile(results);
  if (AfterApplyUpdates) AfterApplyUpdates(*this);
  return errors;
}

// Brings the records in line with the provider's result, and returns true when no row came back
// with an error.
bool TClientDataSet::Reconcile(const TDataPacket& results) {
  const bool active = Active();
  // After a rollback nothing was kept in the database, so the ids listed as applied are ignored
  // and their changes stay in the log.
  if (active && !results.RolledBack) {
    // Records written leave the log.
    for (qint64 id : results.AppliedRecordIds) {
      TRecordData* rec = FindRecord(id);
      if (!rec) continue;
      m_changeSeq.remove(id);
      if (rec->Status == usDeleted) {
        RemoveRecord(id);
      } else {
        rec->Status = usUnmodified;
        rec->Original.clear();
      }
    }
  }
  for (const TDataPacket::TRow& row : results.Rows) {
    TRecordData* rec = active ? FindRecord(row.RecordId) : nullptr;
    const TUpdateKind kind = KindOfStatus(row.Status);
    // Without a handler, or if it leaves the action alone, the change is skipped and stays in the
    // log.
    TReconcileAction action = raSkip;
    if (OnReconcileError) {
      EReconcileError e(row.ErrorMessage, row.ErrorContext, row.ErrorCode);
      // Lets the handler read the failed row through the fields, including their old, current and
      // new values.
      if (active) SetPacketRowContext(&row);
      try {
        OnReconcileError(*this, e, kind, action);
      } catch (...) {
        // The context has to end here too: m_reconcileRow points into the result packet, which
        // does not outlive the failed call.
        if (active) SetPacketRowContext(nullptr);
        throw;
      }
      if (active) SetPacketRowContext(nullptr);
    }
    qCDebug(lcClientDataSet) << "reconcile" << Name() << row.RecordId << row.ErrorMessage << "action" << action;
    // Ends the handling of this and the remaining error rows, whose changes stay in the log.
    // Records already cleared above stay cleared.
    if (action == raAbort) break;
    if (!rec) continue;
    switch (action) {
      case raCancel:
        RevertData(*rec);
        break;
      case raRefresh:
        // An inserted row, or an error without database values, has nothing to refresh from, so
        // the change is simply undone.
        if (row.Status == usInserted || row.CurValues.isEmpty()) {
          RevertData(*rec);
        } else {
          // The values now in the database replace the record's.
          QVector<QVariant> base = rec->Status == usModified ? rec->Original : rec->Values;
          // Starts from the values before the change and takes over those the database reported;
          // an invalid value means the field was not reported and keeps its old one.
          for (int i = 0; i < base.size(); ++i)
            if (i < row.CurValues.size() && row.CurValues[i].isValid()) base[i] = row.CurValues[i];
          rec->Values = base;
          rec->Original.clear();
          rec->Status = usUnmodified;
          m_changeSeq.remove(rec->Id);
        }
        break;
      case raMerge:
        // The change stays, now based on the values in the database; fields this change did not
        // touch take the database's values.
        if ((rec->Status == usModified || rec->Status == usDeleted) && !row.CurValues.isEmpty()) {
          const bool modified = rec->Status == usModified;
          QVector<QVariant>& base = modified ? rec->Original : rec->Values;
          for (int i = 0; i < base.size(); ++i) {
            if (i >= row.CurValues.size() || !row.CurValues[i].isValid()) continue;
            // The comparison must come before base is overwritten. With original 10 and value 10,
            // a database value of 12 makes both 12; with original 10 and value 15, the value stays
            // 15 and the original becomes 12.
            if (modified && rec->Values.value(i) == base[i]) rec->Values[i] = row.CurValues[i];
            base[i] = row.CurValues[i];
          }
        }
        break;
      default:
        break;  // raSkip, raCorrect: the change stays in the log
    }
  }
  if (active) {
    Resync();
    DataEvent(deDataSetChange);
  }
  return results.Rows.empty();
}

// Shows a packet row in the field buffer, or ends that with a null row. At the end the current
// record is read again, unless an edit is under way whose buffer would be lost.
void TClientDataSet::SetPacketRowContext(const TDataPacket::TRow* row) {
  m_reconcileRow = row;
  if (!Active()) return;
  if (row)
    SetBufferValues(row->Values);
  else if (!InsertingOrEditing())
    ReloadBuffer();
}

// The value before the logged change: none for an insertion, the original for a modification, and
// the stored value otherwise. While an error is handled, the failed row is read instead of the
// current record.
QVariant TClientDataSet::GetOldValue(const TField* f) const {
  if (!f || f->Calculated() || f->FieldNo() < 0) return QVariant();
  const int i = f->FieldNo();
  if (m_reconcileRow) {
    switch (m_reconcileRow->Status) {
      case usInserted:
        return QVariant();
      case usModified:
        return m_reconcileRow->OldValues.value(i);
      default:
        return m_reconcileRow->Values.value(i);
    }
  }
  TRecordData* rec = CurrentRecord();
  if (State() == dsInsert || !rec) return QVariant();
  switch (rec->Status) {
    case usInserted:
      return QVariant();
    case usModified:
      return rec->Original.value(i);
    default:
      return rec->Values.value(i);
  }
}

// The value found in the database by the provider. It exists only while an update error is
// handled; at other times the result is an invalid QVariant.
QVariant TClientDataSet::GetCurValue(const TField* f) const {
  if (!f || !m_reconcileRow || f->FieldNo() < 0) return QVariant();
  return m_reconcileRow->CurValues.value(f->FieldNo());
}

QVariant TClientDataSet::GetNewValue(const TField* f) const {
  if (!f || f->Calculated() || f->FieldNo() < 0) return QVariant();
  const int i = f->FieldNo();
  if (m_reconcileRow) {
    switch (m_reconcileRow->Status) {
      case usInserted:
        return m_reconcileRow->Values.value(i);
      case usDeleted:
        return QVariant();
      default: {
        const QVariant nv = m_reconcileRow->Values.value(i);
        // Unchanged fields have no new value.
        return nv == m_reconcileRow->OldValues.value(i) ? QVariant() : nv;
      }
    }
  }
  // During an edit the buffer's value is returned even if it equals the old one.
  if (InsertingOrEditing()) return GetFieldValue(f);
  TRecordData* rec = CurrentRecord();
  if (!rec) return QVariant();
  switch (rec->Status) {
    case usDeleted:
      return QVariant();
    case usModified:
      // An invalid result means the field did not change: original 5 and value 5 give none,
      // original 5 and value 6 give 6.
      return rec->Values.value(i) == rec->Original.value(i) ? QVariant() : rec->Values.value(i);
    default:
      return rec->Values.value(i);
  }
}

// ---------------------------------------------------------------- order and filter

void TClientDataSet::SetIndexFieldNames(const QString& names) {
  // Checked before anything is assigned, so an unknown name leaves the present order in force.
  // While closed the names are not checked, and SortKeys later passes over those it cannot find.
  if (Active())
    for (const QString& n : SplitNames(names)) FieldByName(n);  // unknown names raise
  m_indexFieldNames = names;
  // Field names and a named index exclude each other: setting one clears the other.
  m_indexName.clear();
  if (Active()) {
    Resync();
    DataEvent(deDataSetChange);
  }
}

void TClientDataSet::AddIndex(const QString& name, const QString& fields, TIndexOptions options,
                              const QString& descFields, const QString& caseInsFields) {
  if (name.trimmed().isEmpty()) throw EDatabaseError("Index name missing");
  for (const TIndexDef& d : m_indexes)
    if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
      throw EDatabaseError(QString("Duplicate index name '%1'").arg(name));
  if (Active())
    for (const QString& n : SplitNames(fields)) FieldByName(n);
  m_indexes.push_back({name, fields, options, descFields, caseInsFields, name.toUpper(), {}, false, 0});
  // DeleteIndex leaves its key map behind, so a new index with the same name must not start from
  // the old keys.
  m_uniqueKeys.remove(name.toUpper());
}

void TClientDataSet::DeleteIndex(const QString& name) {
  auto it = std::find_if(m_indexes.begin(), m_indexes.end(),
                         [&](const TIndexDef& d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; });
  if (it == m_indexes.end()) throw EDatabaseError(QString("Index '%1' not found").arg(name));
  m_indexes.erase(it);
  // Removing the index in use returns the dataset to storage order.
  if (m_indexName.compare(name, Qt::CaseInsensitive) == 0) SetIndexName(QString());
}

void TClientDataSet::SetIndexName(const QString& name) {
  if (!name.isEmpty() && std::none_of(m_indexes.begin(), m_indexes.end(), [&](const TIndexDef& d) {
        return d.Name.compare(name, Qt::CaseInsensitive) == 0;
      }))
    throw EDatabaseError(QString("Index '%1' not found").arg(name));
  m_indexName = name;
  m_indexFieldNames.clear();
  if (Active()) {
    Resync();
    DataEvent(deDataSetChange);
  }
}

QStringList TClientDataSet::IndexNames() const {
  QStringList out;
  for (const TIndexDef& d : m_indexes) out << d.Name;
  return out;
}

// Resolves the order in force into fields with their direction and case rule; an empty list means
// storage order. A named index can apply a rule to all its fields by an option or to some by a
// name list, while plain field names sort ascending and mind case.
std::vector<TClientDataSet::TSortKey> TClientDataSet::SortKeys() const {
  if (m_indexName.isEmpty() && m_indexFieldNames.isEmpty()) return {};  // storage order
  std::vector<TSortKey> keys;
  QStringList names, desc, caseIns;
  bool allDesc = false, allCaseIns = false;
  if (!m_indexName.isEmpty()) {
    for (const TIndexDef& d : m_indexes)
      if (d.Name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
        names = SplitNames(d.Fields);
        desc = SplitNames(d.DescFields);
        caseIns = SplitNames(d.CaseInsFields);
        allDesc = d.Options & ixDescending;
        allCaseIns = d.Options & ixCaseInsensitive;
      }
  } else {
    names = SplitNames(m_indexFieldNames);
  }
  for (const QString& n : names) {
    TField* f = FindField(n);
    if (!f) continue;
    keys.push_back(
        {f, allDesc || desc.contains(n, Qt::CaseInsensitive), allCaseIns || caseIns.contains(n, Qt::CaseInsensitive)});
  }
  return keys;
}

void TClientDataSet::SetFilter(const QString& f) {
  if (m_filtered) {
    // Parsed before anything is replaced, so a bad expression leaves the old filter working. With
    // filtering off the text is only stored, and SetFiltered parses it later.
    auto expr = std::make_unique<TFilterExpression>(f);  // raises on a bad expression
    m_filter = f;
    m_filterExpr = std::move(expr);
    if (Active()) {
      Resync();
      DataEvent(deDataSetChange);
    }
    return;
  }
  m_filter = f;
  m_filterExpr.reset();
}

void TClientDataSet::SetFiltered(bool f) {
  if (f == m_filtered) return;
  // Comes before the flag is set: if the expression is bad, this raises and filtering stays off.
  if (f) m_filterExpr = std::make_unique<TFilterExpression>(m_filter);
  m_filtered = f;
  if (!f) m_filterExpr.reset();
  if (Active()) {
    CheckBrowseMode();
    Resync();
    if (!IsEmpty()) {
      // Filtering starts at the first record shown.
      First();
    }
    DataEvent(deDataSetChange);
  }
}

// A record must pass the expression first and then the handler, which is not called for records
// the expression rejects.
bool TClientDataSet::AcceptRecord(TRecordData& rec) {
  if (m_filterExpr) {
    auto get = [&](const QString& name) { return RecordValue(rec, FieldByName(name)); };
    if (!m_filterExpr->Evaluate(get)) return false;
  }
  if (OnFilterRecord) {
    // The handler reads the record through the fields.
    const QVector<QVariant> saved = Buffer();
    // The handler needs the record in the buffer and the dataset in browse state, so both are
    // swapped in and put back afterwards, also when it raises. Otherwise a filter run during an
    // edit would lose the edited values.
    const TDataSetState state = State();
    bool accept = true;
    try {
      SetStateSilently(dsBrowse);
      SetBufferValues(rec.Values);
      OnFilterRecord(*this, accept);
    } catch (...) {
      Buffer() = saved;
      SetStateSilently(state);
      throw;
    }
    Buffer() = saved;
    SetStateSilently(state);
    return accept;
  }
  return true;
}

// Builds the list of records shown: deleted ones left out, the filter applied, then sorted by the
// keys in force. Without keys the storage order stays.
void TClientDataSet::BuildView(std::vector<TRecordData*>& view) {
  view.clear();
  const bool filtering = m_filtered && (m_filterExpr || OnFilterRecord);
  for (auto& r : Records()) {
    if (r->Status == usDeleted) continue;
    if (filtering && !AcceptRecord(*r)) continue;
    view.push_back(r.get());
  }
  const std::vector<TSortKey> keys = SortKeys();
  if (keys.empty()) return;
  // Keys read once per record (calculated fields cost a computation each).
  std::vector<std::pair<TRecordData*, QVector<QVariant>>> rows;
  rows.reserve(view.size());
  for (TRecordData* r : view) {
    QVector<QVariant> k;
    k.reserve(static_cast<int>(keys.size()));
    for (const TSortKey& key : keys) k.append(RecordValue(*r, key.Field));
    rows.emplace_back(r, std::move(k));
  }
  // The sort is stable, so records with equal keys keep their storage order; PlaceInView relies on
  // the same rule.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    for (size_t i = 0; i < keys.size(); ++i) {
      int c = TField::CompareValues(a.second[static_cast<int>(i)], b.second[static_cast<int>(i)],
                                    keys[i].Field->DataType(), keys[i].CaseInsensitive);
      if (keys[i].Descending) c = -c;
      if (c != 0) return c < 0;
    }
    return false;
  });
  for (size_t i = 0; i < rows.size(); ++i) view[i] = rows[i].first;
}

// Moves or inserts a single record in a view already sorted, to spare a full rebuild, and returns
// its position. It returns kRebuildView when that cannot be done, as with a filter, since the
// record may have to leave the view.
int TClientDataSet::PlaceInView(std::vector<TRecordData*>& view, TRecordData* rec, bool inserted, int oldPos,
                                int insertPos) {
  if (m_filtered && (m_filterExpr || OnFilterRecord)) return kRebuildView;
  const std::vector<TSortKey> keys = SortKeys();
  if (keys.empty()) return TDataSet::PlaceInView(view, rec, inserted, oldPos, insertPos);
  for (const TSortKey& k : keys)
    if (k.Field->FieldKind() != fkData) return kRebuildView;  // computed keys: the full sort
  const auto compare = [&](const TRecordData* a, const TRecordData* b) {
    for (const TSortKey& k : keys) {
      const int no = k.Field->FieldNo();
      int c = TField::CompareValues(a->Values.value(no), b->Values.value(no), k.Field->DataType(), k.CaseInsensitive);
      if (k.Descending) c = -c;
      if (c != 0) return c;
    }
    return 0;
  };
  const int n = static_cast<int>(view.size());
  if (!inserted) {
    // The old position is trusted only if it still holds this record.
    if (oldPos < 0 || oldPos >= n || view[static_cast<size_t>(oldPos)] != rec) return kRebuildView;
    // Comparing with the two neighbours is enough, as the rest is sorted. With keys 10, 20, 30,
    // changing 20 to 25 leaves the record in place; changing it to 35 takes it out and puts it
    // after 30.
    const bool inOrder = (oldPos == 0 || compare(view[static_cast<size_t>(oldPos - 1)], rec) <= 0) &&
                         (oldPos + 1 >= n || compare(rec, view[static_cast<size_t>(oldPos + 1)]) <= 0);
    if (inOrder) return oldPos;
    view.erase(view.begin() + oldPos);
  }
  // After the records of an equal key, as the stable sort of an append places it.
  const auto at = std::upper_bound(view.begin(), view.end(), rec,
                                   [&](const TRecordData* a, const TRecordData* b) { return compare(a, b) < 0; });
  // Worked out before the insertion, which invalidates the iterator.
  const int pos = static_cast<int>(at - view.begin());
  view.insert(at, rec);
  return pos;
}

// Turns the key fields of a record into one text, so that equal keys give equal texts. Each field
// starts with a separator and a null has its own mark, so null differs from empty text, while two
// nulls count as equal.
QString TClientDataSet::UniqueKey(const TIndexDef& d, const QVector<QVariant>& values) const {
  // The field numbers are looked up once and kept in the index definition until the dataset's
  // field generation changes.
  if (!d.KeyFieldsFound || d.KeyFieldsGeneration != FieldsGeneration()) {
    const QStringList caseIns = SplitNames(d.CaseInsFields);
    d.KeyFields.clear();
    for (const QString& name : SplitNames(d.Fields)) {
      const TField* f = FindField(name);
      if (!f || f->FieldNo() < 0) continue;
      d.KeyFields.emplace_back(f->FieldNo(),
                               (d.Options & ixCaseInsensitive) || caseIns.contains(name, Qt::CaseInsensitive));
    }
    d.KeyFieldsFound = true;
    d.KeyFieldsGeneration = FieldsGeneration();
  }
  QString key;
  key.reserve(static_cast<qsizetype>(d.KeyFields.size()) * 12);
  for (const auto& [fieldNo, upper] : d.KeyFields) {
    const QVariant v = values.value(fieldNo);
    key += QChar(0x1F);
    if (!v.isValid() || v.isNull()) {
      key += QChar(0x01);
      continue;
    }
    QString part;
    switch (v.typeId()) {
      case QMetaType::Double:
      case QMetaType::Float:
        // Seventeen digits tell any two different doubles apart: 0.1 is written as
        // 0.10000000000000001.
        part = QString::number(v.toDouble(), 'g', 17);
        break;
      case QMetaType::QDateTime:
        part = v.toDateTime().toString(Qt::ISODateWithMs);
        break;
      case QMetaType::QString: {
        part = v.toString();
        int end = static_cast<int>(part.size());
        while (end > 0 && part.at(end - 1) == ' ') --end;  // text compares without trailing blanks
        part.truncate(end);
        break;
      }
      case QMetaType::Int:
        if (!upper) {
          key += QString::number(v.toInt());
          continue;
        }
        part = v.toString();
        break;
      default:
        part = v.toString();
    }
    if (upper) part = part.toUpper();
    key += part;
  }
  return key;
}

void TClientDataSet::BuildUniqueKeys(const TIndexDef& d, TUniqueKeys& u) const {
  u.Keys.clear();
  // Deleted records are left out, so their keys can be used again before the deletion is applied.
  for (const auto& r : Records())
    if (r->Status != usDeleted) u.Keys.insert(UniqueKey(d, r->Values), r->Id);
  u.Built = true;
}

// Raises a key violation if another record already holds one of the unique keys of the values
// about to be posted. A null rec stands for a new record; its id of -1 matches no entry of its
// own.
void TClientDataSet::CheckPost(const TRecordData* rec, const QVector<QVariant>& values) {
  const qint64 self = rec ? rec->Id : -1;
  m_checkedValues = nullptr;
  m_checkedKeys.assign(m_indexes.size(), QString());
  for (size_t i = 0; i < m_indexes.size(); ++i) {
    const TIndexDef& d = m_indexes[i];
    if (!(d.Options & ixUnique)) continue;
    TUniqueKeys& u = m_uniqueKeys[d.UpperName];
    const QString key = UniqueKey(d, values);
    m_checkedKeys[i] = key;
    // An entry may be stale, left by a record since edited or deleted, so a hit is checked against
    // that record's present values. If it no longer holds, the map is rebuilt and searched a
    // second time.
    for (int pass = 0; pass < 2; ++pass) {
      if (!u.Built) BuildUniqueKeys(d, u);
      const auto it = u.Keys.constFind(key);
      if (it == u.Keys.constEnd() || it.value() == self) break;
      const TRecordData* other = FindRecord(it.value());
      if (other && other->Status != usDeleted && UniqueKey(d, other->Values) == key)
        throw EDBClient(QStringLiteral("Key violation."), EDBClient::KeyViolation);
      u.Built = false;  // a stale entry: read the keys again and look once more
    }
  }
  // Set only once all indexes have passed; after a violation it stays null, and RecordPosted will
  // not reuse the keys.
  m_checkedValues = values.constData();
}

// ---------------------------------------------------------------- files

QByteArray TClientDataSet::SaveToStream(TDataPacketFormat format) {
  CheckBrowseMode();
  // The format makes no difference to the bytes: XML is written either way.
  if (format == dfBinary) qCDebug(lcClientDataSet) << "binary packets are written as XML";
  return Data().ToXml();
}

void TClientDataSet::SaveToFile(const QString& fileName, TDataPacketFormat format) {
  CheckBrowseMode();
  if (format == dfBinary) qCDebug(lcClientDataSet) << "binary packets are written as XML";
  // The text of SaveToStream, written a block at a time under a temporary name.
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly))
    throw EInOutError(QString("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
  // QSaveFile puts the new file in place only at commit, so a failed write leaves an existing file
  // as it was.
  if (!EscreveXmlPacote(Data(), f) || !f.commit())
    throw EInOutError(QString("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

// Goes through SetData, so changes saved unapplied come back as pending ones.
void TClientDataSet::LoadFromStream(const QByteArray& data) { SetData(TDataPacket::FromXml(data)); }

void TClientDataSet::LoadFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QString("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
  LoadFromStream(f.readAll());
}

// An AfterPost handler that writes each post through at once. It must be attached to a
// TClientDataSet, as the cast is not checked. If the provider reports errors, the record goes back
// into edit with its change still in the log.
void PadraoAfterPost(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  if (cds.ApplyUpdates(-1) > 0) cds.Edit();
}

void PadraoAfterDelete(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // A refused deletion is undone and the row shows again; other unapplied changes are cancelled
  // with it.
  if (cds.ApplyUpdates(-1) > 0) cds.CancelUpdates();
}

void PadraoAfterCancel(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // Cancelling an edit does not touch changes already in the log, such as one that PadraoAfterPost
  // could not write, so they are undone here.
  if (cds.ChangeCount() > 0) cds.CancelUpdates();
}
