#pragma once
// Connects the data-aware controls of a form to a dataset: the controls' field links register
// here and are told of the dataset's changes; AutoEdit lets a control put the dataset into
// edit mode when the user starts typing. The dataset must outlive the source (modules outlive
// the forms that show their data).

#include <QString>
#include <functional>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/rtl/Component.h"

class TFieldDataLink;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return m_dataSet; }
  void SetDataSet(TDataSet* dataSet);
  bool AutoEdit() const { return m_autoEdit; }
  void SetAutoEdit(bool v) { m_autoEdit = v; }
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool v);
  // The dataset's state; dsInactive without an enabled dataset.
  TDataSetState State() const;
  // Puts a browsing dataset into edit mode when AutoEdit is on.
  void Edit();
  // Asks every link with a pending edit to write it into its field (before a post).
  void UpdateRecord();

  std::function<void(TDataSource&, TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnStateChange;

 private:
  friend class TFieldDataLink;
  void AddLink(TFieldDataLink* link);
  void RemoveLink(TFieldDataLink* link);
  void Evento(TDataEvent e, TField* f);
  void Notifica(TDataEvent e, TField* f);

  TDataSet* m_dataSet = nullptr;
  int m_ouvinte = 0;
  bool m_autoEdit = true;
  bool m_enabled = true;
  TDataSetState m_ultimoEstado = dsInactive;
  std::vector<TFieldDataLink*> m_links;
};
