/*
 * Keeps records in memory and presents one of them at a time to fields, handlers and listeners.
 * m_records owns the records, m_view points to the visible ones in display order, m_cur indexes
 * that view, and m_buffer is the working row that fields read and write. Opening loads the
 * records, then makes the fields, the view and the buffer, in that order. Cursor moves first
 * settle a pending edit, then change m_cur and reload the buffer before notifying. Edits stay in
 * the buffer until Post checks them and copies the data part into a record.
 */
#include "platform/data/DataSet.h"

#include <algorithm>

namespace {

bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Restores a value when the scope ends (also when an event raises).
template <class T>
class TRestore {
 public:
  // The old value is copied in the initializer list, before the body overwrites the variable
  // behind the reference.
  TRestore(T& ref, T value) : m_ref(ref), m_old(ref) { m_ref = value; }
  ~TRestore() { m_ref = m_old; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& m_ref;
  T m_old;
};

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // This list holds plain pointers to fields owned by the two vectors below, so it is emptied
  // before they destroy them.
  m_fields.m_items.clear();
  m_ownedFields.clear();
  m_persistent.clear();
}

// ---------------------------------------------------------------- state

void TDataSet::CheckActive() const {
  if (m_state == dsInactive) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::SetActive(bool value) {
  if (value == Active()) return;
  if (value)
    DoOpen();
  else
    DoClose();
}

void TDataSet::DoOpen() {
  // Runs outside the try block: a handler that raises here stops the opening while the dataset is
  // still closed, with nothing to undo.
  if (BeforeOpen) BeforeOpen(*this);
  ClearRecords();
  m_modified = false;
  try {
    InternalOpen();
    CreateFieldsFromDefs();
  } catch (...) {
    // A second error from the cleanup is swallowed so that the caller receives the one that made
    // the opening fail.
    try {
      InternalClose();
    } catch (...) {
    }
    ClearRecords();
    m_state = dsInactive;
    throw;
  }
  // Set only after the records and fields exist; until here Active() is false, so a failed opening
  // never looks open.
  m_state = dsBrowse;
  BuildView(m_view);
  m_cur = m_view.empty() ? -1 : 0;
  m_bof = true;
  m_eof = m_view.empty();
  LoadBuffer();
  DataEvent(deDataSetChange);
  if (AfterOpen) AfterOpen(*this);
  // IsEmpty() is also true for a closed dataset, so nothing is fired if AfterOpen closed it again.
  if (!IsEmpty() && AfterScroll) AfterScroll(*this);
}

// A pending edit is dropped here, not posted: the state goes straight to inactive and the buffer
// is blanked. A BeforeClose handler that raises keeps the dataset open.
void TDataSet::DoClose() {
  if (BeforeClose) BeforeClose(*this);
  m_state = dsInactive;
  m_modified = false;
  InternalClose();
  ClearRecords();
  m_eof = m_bof = true;
  DataEvent(deDataSetChange);
  if (AfterClose) AfterClose(*this);
}

// Numbers the buffer slots: data fields use the index of their definition, calculated fields the
// slots after the last definition. With 3 definitions and 2 calculated fields, data uses 0 to 2,
// calculated fields 3 and 4, and the buffer has 5 slots. Other methods rely on this split when
// they compare a slot with defCount.
void TDataSet::CreateFieldsFromDefs() {
  ++m_fieldsGeneration;
  m_fields.m_items.clear();
  m_ownedFields.clear();
  const bool persistentData = std::any_of(m_persistent.begin(), m_persistent.end(),
                                          [](const std::unique_ptr<TField>& f) { return f->FieldKind() == fkData; });
  const int defCount = m_fieldDefs.Count();
  // Persistent data fields may cover just some definitions and in another order, so each is bound
  // by name. The definitions without a field still keep their slots in the buffer and in the
  // records.
  if (persistentData) {
    for (auto& p : m_persistent) {
      if (p->FieldKind() != fkData) continue;
      int i = m_fieldDefs.IndexOf(p->FieldName());
      if (i < 0) throw EDatabaseError(QString("Field '%1' not found").arg(p->FieldName()));
      p->m_fieldNo = i;
      m_fields.m_items.push_back(p.get());
    }
  } else {
    for (int i = 0; i < defCount; ++i) {
      const TFieldDef& d = m_fieldDefs[i];
      auto f = std::make_unique<TField>(this, d.Name, d.DataType, d.Size, fkData);
      f->SetPrecision(d.Precision);
      f->SetRequired(d.Required);
      f->SetProviderFlags(d.ProviderFlags);
      f->m_fieldNo = i;
      m_fields.m_items.push_back(f.get());
      m_ownedFields.push_back(std::move(f));
    }
  }
  int slot = defCount;
  for (auto& p : m_persistent) {
    if (p->FieldKind() == fkData) continue;
    p->m_fieldNo = slot++;
    m_fields.m_items.push_back(p.get());
  }
  m_buffer = QVector<QVariant>(slot);
}

// Allowed only while closed, because field numbers and the buffer size are settled at opening. The
// new field gets its slot there.
TField* TDataSet::CreateField(const QString& name, TFieldType type, int size, TFieldKind kind) {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  for (auto& p : m_persistent)
    if (p->FieldName().compare(name, Qt::CaseInsensitive) == 0)
      throw EDatabaseError(QString("Duplicate field name '%1'").arg(name));
  m_persistent.push_back(std::make_unique<TField>(this, name, type, size, kind));
  ++m_fieldsGeneration;
  // Visible right away (a closed dataset lists its persistent fields).
  m_fields.m_items.clear();
  // Destroys the default fields of the last opening, so pointers to them must not be kept across
  // this call.
  m_ownedFields.clear();
  for (auto& p : m_persistent) m_fields.m_items.push_back(p.get());
  return m_persistent.back().get();
}

void TDataSet::Edit() {
  CheckActive();
  if (InsertingOrEditing()) return;
  // There is no record to edit in an empty dataset, so the call becomes an insertion, with the
  // insert events in place of the edit ones.
  if (IsEmpty()) {
    Insert();
    return;
  }
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeEdit) BeforeEdit(*this);
  m_state = dsEdit;
  m_modified = false;
  DataEvent(deUpdateState);
  if (AfterEdit) AfterEdit(*this);
}

void TDataSet::Insert() { StartInsert(false); }

void TDataSet::Append() { StartInsert(true); }

// No record is created yet: the new row lives in the buffer until Post. m_cur stays where it was,
// which lets Cancel return to the same record by reloading the buffer.
void TDataSet::StartInsert(bool atEnd) {
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeInsert) BeforeInsert(*this);
  m_insertPos = atEnd ? -1 : m_cur;
  m_state = dsInsert;
  std::fill(m_buffer.begin(), m_buffer.end(), QVariant());
  CalculateFields();
  if (OnNewRecord) {
    try {
      // Runs in insert state so that the handler can assign default values through the fields. If
      // it raises, the insertion is undone and the current record shown again.
      OnNewRecord(*this);
    } catch (...) {
      m_state = dsBrowse;
      LoadBuffer();
      throw;
    }
  }
  // Cleared after OnNewRecord, so defaults do not count as changes. A new row the user never
  // touched is then cancelled by CheckBrowseMode instead of posted.
  m_modified = false;
  DataEvent(deUpdateState);
  if (AfterInsert) AfterInsert(*this);
}

void TDataSet::CheckRequiredFields() {
  for (TField* f : m_fields) {
    // Read-only fields are skipped, since SetFieldValue would refuse a value for them anyway.
    if (f->FieldKind() != fkData || !f->Required() || f->ReadOnly()) continue;
    if (IsNullValue(m_buffer.value(f->m_fieldNo)))
      throw EDatabaseError(QString("Field '%1' must have a value").arg(f->DisplayName()));
  }
}

// Checks the buffer, stores it in a new or existing record, then returns to browse state and
// places the record in the view. An error raised by the checks leaves the record and the edit
// state untouched.
void TDataSet::Post() {
  CheckActive();
  if (!InsertingOrEditing()) return;
  if (BeforePost) BeforePost(*this);
  if (!InsertingOrEditing()) return;  // the handler posted or cancelled
  const int defCount = m_fieldDefs.Count();
  QVector<QVariant> values;
  const bool inserting = m_state == dsInsert;
  TRecordData* target = inserting ? nullptr : CurrentRecord();
  if (!inserting && !target) throw EDatabaseError("Record not found");
  // The checks run again on daRetry and the values are taken from the buffer anew on each pass, so
  // corrections made by the handler are picked up.
  for (;;) {
    try {
      CheckRequiredFields();
      // Copies the slots of the definitions alone; calculated values are never stored in a record.
      values = m_buffer.mid(0, defCount);
      CheckPost(target, values);
      break;
    } catch (EDatabaseError& e) {
      if (!OnPostError) throw;
      TDataAction action = daFail;
      OnPostError(*this, e, action);
      if (action == daAbort) throw EAbort();
      if (action != daRetry) throw;
    }
  }
  const int oldPos = m_cur;
  if (inserting) {
    auto rec = std::make_unique<TRecordData>();
    rec->Id = m_nextId++;
    rec->Values = values;
    rec->Status = usInserted;
    target = rec.get();
    auto at = m_records.end();
    // Turns the view position into a storage position by finding the record shown there. With
    // m_insertPos 2, the new record goes before the one shown third; with -1 it goes to the end.
    if (m_insertPos >= 0 && m_insertPos < static_cast<int>(m_view.size())) {
      TRecordData* before = m_view[static_cast<size_t>(m_insertPos)];
      at = std::find_if(m_records.begin(), m_records.end(),
                        [before](const std::unique_ptr<TRecordData>& r) { return r.get() == before; });
    }
    // The pointer stays good after the move below, because moving a unique_ptr does not move the
    // record it owns.
    m_byId.insert(target->Id, target);
    m_records.insert(at, std::move(rec));
    RecordPosted(*target, true);
  } else {
    bool changed = false;
    for (int i = 0; i < defCount && !changed; ++i)
      if (target->Values.value(i) != values.value(i)) changed = true;
    // Posting without a real change leaves values and status alone, though RecordPosted is still
    // called.
    if (changed) {
      // The original values are saved at the first change only. Later edits keep that first copy,
      // and a record still marked usInserted stays so without one.
      if (target->Status == usUnmodified) {
        target->Original = target->Values;
        target->Status = usModified;
      }
      target->Values = values;
    }
    RecordPosted(*target, false);
  }
  m_state = dsBrowse;
  m_modified = false;
  // The view takes the one record posted (a rebuild only when the dataset cannot place it).
  const int pos = Active() ? PlaceInView(m_view, target, inserting, oldPos, m_insertPos) : kRebuildView;
  if (pos == kRebuildView) {
    Resync(target->Id);
  } else {
    // A negative position other than kRebuildView means the record has no place in the view; the
    // cursor then stays near its old index. With oldPos 4 and 4 records left, it becomes 3.
    m_cur = pos >= 0 ? pos : (m_view.empty() ? -1 : std::clamp(oldPos, 0, static_cast<int>(m_view.size()) - 1));
    m_bof = m_eof = m_view.empty();
    LoadBuffer();
  }
  DataEvent(deDataSetChange);
  if (AfterPost) AfterPost(*this);
}

int TDataSet::PlaceInView(std::vector<TRecordData*>& view, TRecordData* rec, bool inserted, int oldPos, int insertPos) {
  if (inserted) {
    const int at =
        insertPos >= 0 && insertPos < static_cast<int>(view.size()) ? insertPos : static_cast<int>(view.size());
    view.insert(view.begin() + at, rec);
    return at;
  }
  // An edit does not alter storage order, so the record keeps its place. The pointer comparison
  // catches a view that changed in the meantime, and then a rebuild is asked for.
  if (oldPos >= 0 && oldPos < static_cast<int>(view.size()) && view[static_cast<size_t>(oldPos)] == rec) return oldPos;
  return kRebuildView;
}

void TDataSet::Cancel() {
  if (!InsertingOrEditing()) return;
  if (BeforeCancel) BeforeCancel(*this);
  // The state must leave edit or insert before listeners are called, so they see a browsing
  // dataset with the stored values.
  m_state = dsBrowse;
  m_modified = false;
  LoadBuffer();
  DataEvent(deDataSetChange);
  if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete() {
  CheckActive();
  // The row being inserted exists only in the buffer, so deleting it amounts to cancelling.
  if (m_state == dsInsert) {
    Cancel();
    return;
  }
  if (IsEmpty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeDelete) BeforeDelete(*this);
  m_state = dsBrowse;
  m_modified = false;
  // Fetched after BeforeDelete, since the handler may have moved the cursor.
  TRecordData* rec = CurrentRecord();
  if (!rec) return;
  // The id is copied because the record may be destroyed below, after which rec can no longer be
  // read.
  const qint64 id = rec->Id;
  const int pos = m_cur;
  // A record added since loading disappears entirely. Others stay stored as usDeleted with their
  // original values: a price changed from 10 to 12 and then deleted is kept with 10.
  if (rec->Status == usInserted) {
    RemoveRecord(id);
  } else {
    if (rec->Status == usModified) rec->Values = rec->Original;
    rec->Status = usDeleted;
  }
  RecordDeleted(id);
  // The view loses the one record; the others keep their order (index and filter alike), so
  // nothing is sorted or filtered again. A record no longer stored left the view with it.
  if (FindRecord(id)) {
    // The old position is tried first; the search covers the case where RecordDeleted shifted the
    // view.
    if (pos >= 0 && pos < static_cast<int>(m_view.size()) && m_view[static_cast<size_t>(pos)]->Id == id)
      m_view.erase(m_view.begin() + pos);
    else if (const int at = ViewIndexOf(id); at >= 0)
      m_view.erase(m_view.begin() + at);
  }
  // The same index now shows the record that followed. Deleting index 4 of 5 leaves 4 records, so
  // the cursor falls back to 3.
  m_cur = m_view.empty() ? -1 : std::min(pos, static_cast<int>(m_view.size()) - 1);
  m_bof = m_view.empty();
  m_eof = m_view.empty();
  LoadBuffer();
  DataEvent(deDataSetChange);
  if (AfterDelete) AfterDelete(*this);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (!InsertingOrEditing()) return;
  // An error from Post passes to the caller, so a cursor move or insertion that starts here does
  // not go on while an edit is refused.
  if (m_modified)
    Post();
  else
    Cancel();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  // Taken before the records are cleared, because RecNo depends on m_cur.
  const int recNo = RecNo();
  const TFieldDefs before = m_fieldDefs;
  InternalClose();
  ClearRecords();
  InternalOpen();
  // Fields are remade only if the definitions differ, so field pointers held elsewhere survive an
  // ordinary refresh.
  if (!(before == m_fieldDefs)) CreateFieldsFromDefs();
  BuildView(m_view);
  // With record number 8 before and 5 records after, the index is clamped from 7 to 4.
  m_cur = m_view.empty() ? -1 : std::clamp(recNo - 1, 0, static_cast<int>(m_view.size()) - 1);
  m_bof = m_cur <= 0;
  m_eof = m_view.empty();
  LoadBuffer();
  DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------- cursor

void TDataSet::Moved(bool fireScroll) {
  // The buffer is loaded before anyone is notified, so listeners and AfterScroll read the new
  // record.
  LoadBuffer();
  DataEvent(deDataSetScroll);
  if (fireScroll && AfterScroll) AfterScroll(*this);
}

void TDataSet::First() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  m_cur = m_view.empty() ? -1 : 0;
  m_bof = true;
  m_eof = m_view.empty();
  Moved(true);
}

void TDataSet::Last() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  // An empty view gives -1, the value for no current record.
  m_cur = static_cast<int>(m_view.size()) - 1;
  m_eof = true;
  m_bof = m_view.empty();
  Moved(true);
}

void TDataSet::Next() {
  CheckBrowseMode();
  if (m_cur + 1 < static_cast<int>(m_view.size())) {
    if (BeforeScroll) BeforeScroll(*this);
    ++m_cur;
    m_bof = false;
    m_eof = false;
    Moved(true);
  } else {
    // Eof is set by the step that finds no further record, not on arrival at the last one. With 3
    // records, the third Next from the first record sets it, so a loop until Eof visits the last
    // one too.
    m_eof = true;
  }
}

void TDataSet::Prior() {
  CheckBrowseMode();
  if (m_cur > 0) {
    if (BeforeScroll) BeforeScroll(*this);
    --m_cur;
    m_bof = false;
    m_eof = false;
    Moved(true);
  } else {
    // Mirrors Next: Bof is set when a step back from the first record fails.
    m_bof = true;
  }
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  if (m_view.empty()) {
    m_bof = m_eof = true;
    return 0;
  }
  // The unclamped target decides the flags and the clamped one the move. From index 3 of 10
  // records, a distance of 20 gives target 23, moves to 9, returns 6 and sets Eof.
  const int target = m_cur + distance;
  const int clamped = std::clamp(target, 0, static_cast<int>(m_view.size()) - 1);
  const int moved = clamped - m_cur;
  if (moved != 0) {
    if (BeforeScroll) BeforeScroll(*this);
    m_cur = clamped;
    m_bof = false;
    m_eof = false;
  }
  if (target < 0) m_bof = true;
  if (target >= static_cast<int>(m_view.size())) m_eof = true;
  if (moved != 0) Moved(true);
  return moved;
}

int TDataSet::RecNo() const {
  if (!Active() || m_cur < 0) return 0;
  // An insertion reports the position its record will take: appending to 5 records gives 6.
  if (m_state == dsInsert) return m_insertPos < 0 ? static_cast<int>(m_view.size()) + 1 : m_insertPos + 1;
  return m_cur + 1;
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  if (m_view.empty()) return;
  const int target = std::clamp(recNo - 1, 0, static_cast<int>(m_view.size()) - 1);
  // Staying on the same record fires no scroll events and leaves Bof and Eof as they were.
  if (target == m_cur) return;
  if (BeforeScroll) BeforeScroll(*this);
  m_cur = target;
  m_bof = m_eof = false;
  Moved(true);
}

int TDataSet::RecordCount() const { return Active() ? static_cast<int>(m_view.size()) : 0; }

void TDataSet::ParseLocate(const QString& fieldNames, const QVariantList& values, std::vector<TField*>& fields,
                           QVariantList& normalized) const {
  const QStringList names = fieldNames.split(';', Qt::SkipEmptyParts);
  for (const QString& n : names) fields.push_back(FieldByName(n.trimmed()));
  if (fields.empty()) throw EDatabaseError("No fields given to locate");
  normalized = values;
  // For a single field, extra values are ignored and the first is used; with several fields the
  // counts must agree.
  if (fields.size() == 1 && normalized.size() > 1) normalized = QVariantList{normalized.front()};
  if (normalized.size() != static_cast<int>(fields.size()))
    throw EDatabaseError(QString("Locate: %1 fields and %2 values").arg(fields.size()).arg(values.size()));
}

std::vector<TDataSet::TLocateKey> TDataSet::LocateKeys(const std::vector<TField*>& fields, const QVariantList& values) {
  std::vector<TLocateKey> keys(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) {
    TLocateKey& key = keys[k];
    key.Field = fields[k];
    // Points into the caller's list, which must outlive the prepared keys and stay unchanged while
    // they are used.
    key.Key = &values[static_cast<int>(k)];
    key.KeyNull = IsNullValue(*key.Key);
    const TFieldType t = key.Field->DataType();
    key.Text = IsStringFieldType(t) || t == ftMemo || t == ftWideMemo;
    if (key.Text && !key.KeyNull) key.KeyText = key.Key->toString();
  }
  return keys;
}

// Every key must match. The keys are passed as modifiable because the converted form is cached in
// them for the following records.
bool TDataSet::MatchLocate(const TRecordData& rec, std::vector<TLocateKey>& keys, TLocateOptions options) {
  for (TLocateKey& key : keys) {
    TField* f = key.Field;
    // A stored field is read in place; a calculated one is computed for the record.
    QVariant computed;
    const QVariant* value = &computed;
    if (f->m_fieldNo >= 0 && !f->Calculated()) {
      // A slot beyond the record's values leaves value on the empty variant, so it compares as
      // NULL.
      if (f->m_fieldNo < rec.Values.size()) value = &rec.Values[f->m_fieldNo];
    } else {
      computed = RecordValue(rec, f);
    }
    const QVariant& v = *value;
    if (key.KeyNull || IsNullValue(v)) {
      // NULL matches only NULL, never an empty text or a zero.
      if (key.KeyNull != IsNullValue(v)) return false;
      continue;
    }
    const TFieldType t = f->DataType();
    if (key.Text) {
      const QString a = v.toString();
      const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
      // A partial key must match the start of the text: "Ber" finds "Berlin" but not "Amber". This
      // option has no effect on fields that are not text.
      if (options & loPartialKey) {
        if (!a.startsWith(key.KeyText, cs)) return false;
      } else if (a.compare(key.KeyText, cs) != 0) {
        return false;
      }
      continue;
    }
    // The key in the field's type, converted when first compared (a key that does not convert
    // matches no record).
    if (key.Typed == 0) {
      try {
        key.TypedKey = TField::ConvertToType(*key.Key, t);
        key.Typed = 1;
      } catch (const EConvertError&) {
        key.Typed = -1;
      }
    }
    if (key.Typed < 0) return false;
    if (TField::CompareValues(v, key.TypedKey, t) != 0) return false;
  }
  return true;
}

bool TDataSet::Locate(const QString& fieldNames, const QVariantList& values, TLocateOptions options) {
  CheckBrowseMode();
  std::vector<TField*> fields;
  QVariantList keys;
  ParseLocate(fieldNames, values, fields, keys);
  std::vector<TLocateKey> prepared = LocateKeys(fields, keys);
  // Scans from the top of the view, so the first match in display order wins. When nothing
  // matches, the cursor and its flags stay put.
  for (size_t i = 0; i < m_view.size(); ++i) {
    if (MatchLocate(*m_view[i], prepared, options)) {
      if (BeforeScroll) BeforeScroll(*this);
      m_cur = static_cast<int>(i);
      m_bof = m_eof = false;
      Moved(true);
      return true;
    }
  }
  return false;
}

bool TDataSet::Locate(const QString& fieldNames, const QVariant& value, TLocateOptions options) {
  // A list wrapped in one variant is unpacked, so it supplies one value per field instead of being
  // compared as a single value.
  if (value.typeId() == QMetaType::QVariantList) return Locate(fieldNames, value.toList(), options);
  return Locate(fieldNames, QVariantList{value}, options);
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields) {
  CheckBrowseMode();
  std::vector<TField*> fields;
  QVariantList keys;
  ParseLocate(keyFields, keyValues, fields, keys);
  std::vector<TLocateKey> prepared = LocateKeys(fields, keys);
  for (TRecordData* rec : m_view) {
    // No options are passed, so text must match in full and in the same case.
    if (!MatchLocate(*rec, prepared, 0)) continue;
    const QStringList names = resultFields.split(';', Qt::SkipEmptyParts);
    // One result field gives its bare value; several give a list in the order they were named.
    if (names.size() == 1) return RecordValue(*rec, FieldByName(names.front().trimmed()));
    QVariantList out;
    for (const QString& n : names) out.append(RecordValue(*rec, FieldByName(n.trimmed())));
    return out;
  }
  return QVariant();
}

TBookmark TDataSet::Bookmark() const {
  TRecordData* rec = CurrentRecord();
  // The bookmark is the record's id, not its position, so it still finds the record after the view
  // is reordered.
  return rec ? rec->Id : InvalidBookmark;
}

void TDataSet::GotoBookmark(TBookmark b) {
  // Done before the search, since posting a pending edit can change positions in the view.
  CheckBrowseMode();
  int i = ViewIndexOf(b);
  if (i < 0) throw EDatabaseError("Record not found");
  if (BeforeScroll) BeforeScroll(*this);
  m_cur = i;
  m_bof = m_eof = false;
  Moved(true);
}

bool TDataSet::BookmarkValid(TBookmark b) const { return b != InvalidBookmark && ViewIndexOf(b) >= 0; }

void TDataSet::EnableControls() {
  // Calls nest: two DisableControls need two EnableControls before listeners hear again. The
  // events held back in between are merged into one, and surplus calls do nothing.
  if (m_disableCount > 0 && --m_disableCount == 0 && m_pendingChange) {
    m_pendingChange = false;
    DataEvent(deDataSetChange);
  }
}

int TDataSet::AddDataEventListener(std::function<void(TDataSet&, TDataEvent, TField*)> listener) {
  const int id = m_nextListener++;
  m_listeners.emplace_back(id, std::move(listener));
  return id;
}

void TDataSet::RemoveDataEventListener(int id) {
  m_listeners.erase(
      std::remove_if(m_listeners.begin(), m_listeners.end(), [id](const auto& p) { return p.first == id; }),
      m_listeners.end());
}

void TDataSet::DataEvent(TDataEvent e, TField* f) {
  if (m_disableCount > 0) {
    m_pendingChange = true;
    return;
  }
  // Works on a copy because a listener may add or remove listeners while it runs. One removed
  // during the loop still receives this event.
  auto copy = m_listeners;
  for (auto& l : copy) l.second(*this, e, f);
}

// ---------------------------------------------------------------- values

QVariant TDataSet::GetFieldValue(const TField* f) const {
  CheckActive();
  if (!f || f->m_fieldNo < 0 || f->m_fieldNo >= m_buffer.size()) return QVariant();
  return m_buffer[f->m_fieldNo];
}

void TDataSet::SetFieldValue(TField* f, const QVariant& v) {
  CheckActive();
  if (!f || f->m_fieldNo < 0 || f->m_fieldNo >= m_buffer.size())
    throw EDatabaseError(QString("Field '%1' is not part of the dataset").arg(f ? f->FieldName() : QString()));
  if (f->Calculated()) {
    // Calculated values may be set while OnCalcFields runs or during an edit. They do not mark the
    // dataset as modified and raise no change event.
    if (m_state != dsCalcFields && !InsertingOrEditing())
      throw EDatabaseError(QString("Field '%1' cannot be modified").arg(f->FieldName()));
    m_buffer[f->m_fieldNo] = v;
    return;
  }
  if (!InsertingOrEditing()) throw EDatabaseError("Dataset not in edit or insert mode");
  if (f->ReadOnly()) throw EDatabaseError(QString("Field '%1' cannot be modified").arg(f->DisplayName()));
  if (f->OnValidate) {
    const QVariant old = m_buffer[f->m_fieldNo];
    // The new value is put in place first so that OnValidate reads it through the field; if the
    // handler raises, the old one returns and nothing counts as changed.
    m_buffer[f->m_fieldNo] = v;
    try {
      f->OnValidate(*f);
    } catch (...) {
      m_buffer[f->m_fieldNo] = old;
      throw;
    }
  } else {
    m_buffer[f->m_fieldNo] = v;
  }
  m_modified = true;
  FieldChanged(f);
  // Recalculated before the event, so listeners and OnChange see calculated values that match the
  // new one.
  CalculateFields();
  DataEvent(deFieldChange, f);
  if (f->OnChange) f->OnChange(*f);
}

QVariant TDataSet::GetOldValue(const TField* f) const {
  TRecordData* rec = CurrentRecord();
  if (!rec || !f || f->Calculated() || f->m_fieldNo < 0) return QVariant();
  // Original is filled at the first posted change. Before that, the stored values are the old
  // ones, as the edit in progress is still in the buffer.
  if (!rec->Original.isEmpty()) return rec->Original.value(f->m_fieldNo);
  return rec->Values.value(f->m_fieldNo);
}

QVariant TDataSet::GetCurValue(const TField*) const { return QVariant(); }

QVariant TDataSet::GetNewValue(const TField* f) const { return GetFieldValue(f); }

QVariant TDataSet::RecordValue(const TRecordData& rec, const TField* f) {
  if (!f || f->m_fieldNo < 0) return QVariant();
  if (!f->Calculated()) return rec.Values.value(f->m_fieldNo);
  // Calculated: compute it for that record in the buffer, then put the current one back.
  TRecordData* current = CurrentRecord();
  // The buffer already holds this record's calculated values. During an edit it holds unposted
  // data instead, so the value must be computed from the stored record.
  if (current == &rec && !InsertingOrEditing()) return m_buffer.value(f->m_fieldNo);
  const QVector<QVariant> saved = m_buffer;
  const TDataSetState savedState = m_state;
  const int defCount = m_fieldDefs.Count();
  // The record borrows the buffer, since OnCalcFields reads and writes through the fields. Buffer
  // and state are put back on both the normal and the failing path.
  for (int i = 0; i < m_buffer.size(); ++i) m_buffer[i] = i < defCount ? rec.Values.value(i) : QVariant();
  QVariant out;
  try {
    m_state = dsBrowse;
    CalculateFields();
    out = m_buffer.value(f->m_fieldNo);
  } catch (...) {
    m_buffer = saved;
    m_state = savedState;
    throw;
  }
  m_buffer = saved;
  m_state = savedState;
  return out;
}

void TDataSet::LoadBuffer() {
  const int defCount = m_fieldDefs.Count();
  TRecordData* rec = CurrentRecord();
  // Without a current record every slot becomes empty, and OnCalcFields is not called for a row
  // that does not exist.
  for (int i = 0; i < m_buffer.size(); ++i) m_buffer[i] = (rec && i < defCount) ? rec->Values.value(i) : QVariant();
  if (rec) CalculateFields();
}

void TDataSet::SetBufferValues(const QVector<QVariant>& values) {
  const int defCount = m_fieldDefs.Count();
  for (int i = 0; i < m_buffer.size(); ++i) m_buffer[i] = i < defCount ? values.value(i) : QVariant();
  CalculateFields();
}

void TDataSet::CalculateFields() {
  const int defCount = m_fieldDefs.Count();
  if (m_buffer.size() <= defCount || !OnCalcFields) return;
  // Cleared first, so a field the handler does not assign ends up empty instead of keeping the
  // previous record's result.
  for (int i = defCount; i < m_buffer.size(); ++i) m_buffer[i] = QVariant();
  // This state lets SetFieldValue accept calculated fields while it refuses data fields, even if
  // an edit was in progress.
  TRestore<TDataSetState> restore(m_state, dsCalcFields);
  OnCalcFields(*this);
}

// ---------------------------------------------------------------- records

void TDataSet::BuildView(std::vector<TRecordData*>& view) {
  view.clear();
  view.reserve(m_records.size());
  for (auto& r : m_records)
    if (r->Status != usDeleted) view.push_back(r.get());
}

TDataSet::TRecordData& TDataSet::AddRecord(QVector<QVariant> values, TUpdateStatus status, qint64 id) {
  auto rec = std::make_unique<TRecordData>();
  // A given id is kept if it is free. m_nextId lies above every id in use, so the lookup is needed
  // only for smaller ones. With m_nextId 5, id 9 is kept and the next becomes 10; id 3, if taken,
  // is replaced by 5.
  if (id > 0 && (id >= m_nextId || !m_byId.contains(id))) {
    rec->Id = id;
    m_nextId = std::max(m_nextId, id + 1);
  } else {
    rec->Id = m_nextId++;
  }
  // Shorter rows are padded with empty values and longer ones cut, so each added record has one
  // value per definition.
  values.resize(m_fieldDefs.Count());
  for (QVariant& v : values)
    if (v.isValid() && v.isNull()) v = QVariant();
  rec->Values = std::move(values);
  rec->Status = status;
  m_byId.insert(rec->Id, rec.get());
  m_records.push_back(std::move(rec));
  return *m_records.back();
}

void TDataSet::ClearRecords() {
  // The view and the id table go first because they point into m_records. m_nextId is not reset,
  // so newly generated ids do not repeat those of the cleared records.
  m_view.clear();
  m_byId.clear();
  m_records.clear();
  m_cur = -1;
  std::fill(m_buffer.begin(), m_buffer.end(), QVariant());
}

TDataSet::TRecordData* TDataSet::CurrentRecord() const {
  if (m_cur < 0 || m_cur >= static_cast<int>(m_view.size())) return nullptr;
  return m_view[static_cast<size_t>(m_cur)];
}

TDataSet::TRecordData* TDataSet::FindRecord(qint64 id) const { return m_byId.value(id, nullptr); }

void TDataSet::RemoveRecord(qint64 id) {
  TRecordData* rec = FindRecord(id);
  if (!rec) return;
  TRecordData* cur = CurrentRecord();
  // Ids are unique: the first match is the one (the current position is the usual place).
  if (cur == rec)
    m_view.erase(m_view.begin() + m_cur);
  else if (auto v = std::find(m_view.begin(), m_view.end(), rec); v != m_view.end())
    m_view.erase(v);
  // The view and the id table let go of the record before its owner destroys it below.
  m_byId.remove(id);
  auto r = std::find_if(m_records.begin(), m_records.end(),
                        [rec](const std::unique_ptr<TRecordData>& x) { return x.get() == rec; });
  if (r != m_records.end()) m_records.erase(r);
  // The index now shows the next record, or the last one if the end was removed; an empty view
  // gives -1.
  if (cur == rec) m_cur = std::min(m_cur, static_cast<int>(m_view.size()) - 1);
}

int TDataSet::ViewIndexOf(qint64 id) const {
  for (size_t i = 0; i < m_view.size(); ++i)
    if (m_view[i]->Id == id) return static_cast<int>(i);
  // Also the result for a record that is stored but not in the view, such as a deleted one.
  return -1;
}

void TDataSet::Resync(qint64 keepId) {
  if (!Active()) return;
  TRecordData* cur = CurrentRecord();
  // The id is read before the rebuild, because the index may point to another record afterwards.
  // Without keepId, the current record is the one to follow.
  const qint64 curId = keepId >= 0 ? keepId : (cur ? cur->Id : -1);
  const int oldPos = m_cur;
  BuildView(m_view);
  int pos = curId >= 0 ? ViewIndexOf(curId) : -1;
  if (pos < 0) pos = m_view.empty() ? -1 : std::clamp(oldPos, 0, static_cast<int>(m_view.size()) - 1);
  m_cur = pos;
  m_bof = m_eof = m_view.empty();
  // During an edit the buffer holds unposted values, which a reload would overwrite.
  if (!InsertingOrEditing()) LoadBuffer();
}
