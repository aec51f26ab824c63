/*
 * Relays a dataset's events to the registered field links and then to the source's own handlers.
 * Evento drops what arrives while the source is disabled, and Notifica hands the rest to the links
 * together with the state seen at the previous notice. SetDataSet and SetEnabled call Notifica
 * directly, so links also hear of a source being switched off.
 */
#include "controls/DataSource.h"

#include <algorithm>

#include "controls/FieldDataLink.h"

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  for (TFieldDataLink* l : std::vector<TFieldDataLink*>(m_links)) l->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == m_dataSet) return;
  if (m_dataSet) m_dataSet->RemoveDataEventListener(m_ouvinte);
  m_dataSet = dataSet;
  m_ouvinte = 0;
  if (m_dataSet)
    m_ouvinte = m_dataSet->AddDataEventListener([this](TDataSet&, TDataEvent e, TField* f) { Evento(e, f); });
  Notifica(deDataSetChange, nullptr);
}

void TDataSource::SetEnabled(bool v) {
  if (v == m_enabled) return;
  m_enabled = v;
  Notifica(deDataSetChange, nullptr);
}

TDataSetState TDataSource::State() const {
  if (!m_dataSet || !m_enabled) return dsInactive;
  return m_dataSet->State();
}

void TDataSource::Edit() {
  if (m_autoEdit && State() == dsBrowse) m_dataSet->Edit();
}

void TDataSource::UpdateRecord() {
  for (TFieldDataLink* l : std::vector<TFieldDataLink*>(m_links)) l->UpdateRecord();
}

void TDataSource::AddLink(TFieldDataLink* link) {
  if (std::find(m_links.begin(), m_links.end(), link) == m_links.end()) m_links.push_back(link);
}

void TDataSource::RemoveLink(TFieldDataLink* link) {
  m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TDataSource::Evento(TDataEvent e, TField* f) {
  if (!m_enabled) return;
  Notifica(e, f);
}

void TDataSource::Notifica(TDataEvent e, TField* f) {
  const TDataSetState anterior = m_ultimoEstado;
  m_ultimoEstado = State();
  // The copy lets links leave during the loop, and the search skips one that left before its turn.
  for (TFieldDataLink* l : std::vector<TFieldDataLink*>(m_links))
    if (std::find(m_links.begin(), m_links.end(), l) != m_links.end()) l->DataEvent(e, f, anterior);
  // A change from dsBrowse to dsEdit announced by deUpdateState runs OnStateChange but not
  // OnDataChange.
  if (m_ultimoEstado != anterior && OnStateChange) OnStateChange(*this);
  if (e != deUpdateState && OnDataChange) OnDataChange(*this, f);
}
