/*
 * Keeps a control and one dataset field in step through callbacks. The data source reports changes
 * to DataEvent, which has the control show the field again and drops its pending edit. In the
 * other direction the control calls Edit, marks its text with Modified, and UpdateRecord has it
 * written; a field change raised by that write leaves the mark alone.
 */
#include "controls/FieldDataLink.h"

#include "controls/DataSource.h"

// While a source is still set, this also calls OnActiveChange and OnDataChange, so whatever those
// handlers use must outlive the link.
TFieldDataLink::~TFieldDataLink() { SetDataSource(nullptr); }

void TFieldDataLink::SetDataSource(TDataSource* source) {
  if (source == m_dataSource) return;
  if (m_dataSource) m_dataSource->RemoveLink(this);
  m_dataSource = source;
  if (m_dataSource) m_dataSource->AddLink(this);
  m_modified = false;
  if (OnActiveChange) OnActiveChange();
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::SetFieldName(const QString& name) {
  if (name == m_fieldName) return;
  m_fieldName = name;
  m_modified = false;
  if (OnDataChange) OnDataChange();
}

TDataSet* TFieldDataLink::DataSet() const {
  return m_dataSource && m_dataSource->Enabled() ? m_dataSource->DataSet() : nullptr;
}

bool TFieldDataLink::Active() const {
  TDataSet* ds = DataSet();
  return ds && ds->Active();
}

TField* TFieldDataLink::Field() const {
  // Looked up by name at each call, so no field pointer is kept across a close of the dataset.
  if (!Active() || m_fieldName.isEmpty()) return nullptr;
  return DataSet()->FindField(m_fieldName);
}

bool TFieldDataLink::CanModify() const {
  TField* f = Field();
  return f && !f->ReadOnly() && !f->Calculated() && DataSet()->CanModify();
}

bool TFieldDataLink::Editing() const {
  TDataSet* ds = DataSet();
  return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TFieldDataLink::Edit() {
  if (!Editing() && CanModify()) m_dataSource->Edit();
  return Editing();
}

void TFieldDataLink::Reset() {
  if (OnDataChange) OnDataChange();
  m_modified = false;
}

void TFieldDataLink::UpdateRecord() {
  // m_updating stops a second entry while OnUpdateData writes; if that throws, m_modified stays
  // set and the edit can be written later.
  if (!m_modified || m_updating) return;
  m_updating = true;
  try {
    if (OnUpdateData) OnUpdateData();
  } catch (...) {
    m_updating = false;
    throw;
  }
  m_updating = false;
  m_modified = false;
}

void TFieldDataLink::DataEvent(TDataEvent e, TField* f, TDataSetState anterior) {
  const TDataSetState agora = m_dataSource ? m_dataSource->State() : dsInactive;
  // Only a crossing between closed and open counts: dsInactive to dsBrowse calls it, dsBrowse to
  // dsEdit does not.
  if ((anterior == dsInactive) != (agora == dsInactive) && OnActiveChange) OnActiveChange();
  switch (e) {
    case deUpdateState:
      if (OnEditingChange) OnEditingChange();
      // A new record, or the end of an edit (posted or cancelled): show the field again.
      if (agora == dsInsert || agora == dsBrowse || agora == dsInactive) {
        if (OnDataChange) OnDataChange();
        m_modified = false;
      }
      break;
    case deFieldChange:
      if (!f || f == Field()) {
        if (OnDataChange) OnDataChange();
        if (!m_updating) m_modified = false;
      }
      break;
    default:
      if (OnDataChange) OnDataChange();
      m_modified = false;
      break;
  }
}
