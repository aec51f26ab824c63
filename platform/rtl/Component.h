#pragma once
// Owned, named objects: a module owns its datasets, providers and timers by name,
// so "cdsX binds to dspX" and "close the dataset named N" are look-ups in its list.

#include <QString>
#include <vector>

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();  // frees the components it owns, last created first
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const QString& Name() const { return m_name; }
  void SetName(const QString& name) { m_name = name; }
  TComponent* Owner() const { return m_owner; }

  int ComponentCount() const { return static_cast<int>(m_components.size()); }
  TComponent* Components(int i) const { return m_components.at(static_cast<size_t>(i)); }
  // Case-insensitive, as the platform's own look-up.
  TComponent* FindComponent(const QString& name) const;
  template <class T>
  T* FindComponentAs(const QString& name) const {
    return dynamic_cast<T*>(FindComponent(name));
  }

  // Detaches a component from its owner without freeing it (the caller then owns it).
  void RemoveComponent(TComponent* c);
  void InsertComponent(TComponent* c);

 private:
  QString m_name;
  TComponent* m_owner = nullptr;
  std::vector<TComponent*> m_components;
};
