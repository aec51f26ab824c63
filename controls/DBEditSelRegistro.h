#pragma once
// The data-aware lookup edit: the key typed goes into a field of the dataset behind a data
// source (typing puts a browsing dataset into edit mode), and the edit follows the field.

#include "controls/EditSelRegistro.h"
#include "controls/FieldDataLink.h"

class TDataSource;

class TDBEditSelRegistro : public TEditSelRegistro {
  Q_OBJECT
 public:
  explicit TDBEditSelRegistro(QWidget* parent = nullptr);
  ~TDBEditSelRegistro() override;

  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }

  // Raised on every change of the edit, after the lookup is loaded.
  TNotifyEvent OnChangeInterno;

  void Change();
  void DataChange();
  void UpdateData();

 protected:
  void EditChange() override { Change(); }

 private:
  TFieldDataLink FDataLink;
  bool FTextLocked = false;
  bool FDatasetLocked = false;
};
