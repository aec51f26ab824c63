#pragma once
// The data-aware check box: checked when the field holds ValueChecked, unchecked when it holds
// ValueUnchecked, and, with AllowGrayed, grayed (undetermined) for a null or any other value
// (unchecked without it). A click by the user puts the dataset in edit and writes the value of
// the new state (null for grayed).

#include <QCheckBox>
#include <QString>

#include "controls/FieldDataLink.h"

class TDataSource;

class TDBCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TDBCheckBox(QWidget* parent = nullptr);
  ~TDBCheckBox() override;

  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }

  QString ValueChecked = QStringLiteral("True");
  QString ValueUnchecked = QStringLiteral("False");
  bool AllowGrayed() const { return isTristate(); }
  void SetAllowGrayed(bool v) { setTristate(v); }
  // The box shows the field again (after ValueChecked or ValueUnchecked changed).
  void Refresh() { DataChange(); }

 protected:
  void nextCheckState() override;

 private:
  void DataChange();
  void UpdateData();

  TFieldDataLink FDataLink;
};
