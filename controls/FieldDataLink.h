#pragma once
// The link of a data-aware control to one field of the dataset behind a data source: it tells
// the control when the field's data changed (show it again), when editing starts or ends, and
// asks the control to write its pending edit (UpdateData).

#include <QString>
#include <functional>

#include "platform/data/DataSet.h"

class TDataSource;

class TFieldDataLink {
 public:
  TFieldDataLink() = default;
  ~TFieldDataLink();
  TFieldDataLink(const TFieldDataLink&) = delete;
  TFieldDataLink& operator=(const TFieldDataLink&) = delete;

  TDataSource* DataSource() const { return m_dataSource; }
  void SetDataSource(TDataSource* source);
  const QString& FieldName() const { return m_fieldName; }
  void SetFieldName(const QString& name);

  TDataSet* DataSet() const;
  // The bound field while the dataset is open (nullptr otherwise).
  TField* Field() const;
  bool Active() const;
  // A field that the user may change: present, not read-only, in a dataset that can be modified.
  bool CanModify() const;
  // The dataset is being edited or inserted into.
  bool Editing() const;
  // Puts the data source into edit mode (AutoEdit); true when the dataset is then editing.
  bool Edit();
  // The control's text no longer matches the field.
  void Modified() { m_modified = true; }
  bool IsModified() const { return m_modified; }
  // Drops the pending edit and shows the field again.
  void Reset();
  // Writes the pending edit through OnUpdateData.
  void UpdateRecord();

  std::function<void()> OnDataChange;
  std::function<void()> OnUpdateData;
  std::function<void()> OnEditingChange;
  std::function<void()> OnActiveChange;

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent e, TField* f, TDataSetState anterior);

  TDataSource* m_dataSource = nullptr;
  QString m_fieldName;
  bool m_modified = false;
  bool m_updating = false;
};
