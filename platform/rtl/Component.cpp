/*
 * Keeps owner and component list in step: each component has at most one owner, and deleting the
 * owner deletes its components.
 */
#include "platform/rtl/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : m_owner(nullptr) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  while (!m_components.empty()) {
    TComponent* c = m_components.back();
    m_components.pop_back();
    // Cleared before the delete, so the component's destructor does not call back into this list.
    c->m_owner = nullptr;
    delete c;
  }
  if (m_owner) m_owner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (TComponent* c : m_components)
    if (c->m_name.compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(m_components.begin(), m_components.end(), c);
  if (it != m_components.end()) {
    m_components.erase(it);
    c->m_owner = nullptr;
  }
}

void TComponent::InsertComponent(TComponent* c) {
  if (c->m_owner == this) return;
  // Leaves the former owner first; otherwise two owners would both delete it.
  if (c->m_owner) c->m_owner->RemoveComponent(c);
  c->m_owner = this;
  m_components.push_back(c);
}
