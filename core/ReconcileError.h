#pragma once
// The reconcile-error dialog: shows the row a provider refused (the kind of change, the error,
// and per field the value being applied, the value now in the database and the value first
// read) and returns the action chosen for that record.

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/ReconcileError.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// Shows the dialog for the refused record. OK: the action selected (skip, the first one: the
// record stays in the change log and the apply goes on); Cancel or closing: abort.
TReconcileAction TrataErroReconciliacao(TClientDataSet& DataSet, TUpdateKind UpdateKind,
                                        EReconcileError& ReconcileError);

// Text of a kind of change ("Alteração", "Inclusão", "Exclusão") and of an action.
QString TextoTipoAlteracao(TUpdateKind UpdateKind);
QString TextoAcaoAjuste(TReconcileAction Action);

class TReconcileErrorForm : public QDialog {
  Q_OBJECT
 public:
  // One data field of the dataset with the texts of its values.
  struct TFieldEntry {
    TField* Field = nullptr;
    QString NewValue;  // empty for a delete
    QString OldValue;  // empty for an insert
    QString CurValue;
    QString EditValue;  // not used: the dialog offers no editing
    bool Edited = false;
  };

  // Keeps the three values and builds the form (nothing more when no dataset was given).
  TReconcileErrorForm(TClientDataSet* DataSet, TUpdateKind UpdateKind, EReconcileError* Error,
                      QWidget* parent = nullptr);
  ~TReconcileErrorForm() override;

  // The action selected in the action list (the first one, skip, unless changed).
  TReconcileAction Action() const;
  // Fills the grid from the field entries by the check boxes.
  void DisplayFieldValues();

  // Text of a field value: "<Não Modificado>" when unassigned, "(Binário)" for binary fields,
  // otherwise the value as text (a conversion failure gives its message).
  static QString GetFieldValue(TField* Field, const QVariant& Value, bool Assigned);

  const std::vector<TFieldEntry>& DataFields() const { return FDataFields; }
  int NewColIdx() const { return FNewColIdx; }
  int CurColIdx() const { return FCurColIdx; }
  int OldColIdx() const { return FOldColIdx; }

  QLabel* UpdateType;
  QPlainTextEdit* ErrorMsg;
  QTableWidget* UpdateData;
  QCheckBox* ConflictsOnly;
  QCheckBox* ChangedOnly;
  QGroupBox* ActionGroup;
  QPushButton* OK;
  QPushButton* Cancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void InitDataFields();
  void SetupGrid();
  void InitReconcileActions();

  TClientDataSet* FDataSet;
  TUpdateKind FUpdateKind;
  EReconcileError* FError;
  std::vector<TFieldEntry> FDataFields;
  bool FHasCurValues = false;
  int FNewColIdx = 0;
  int FCurColIdx = 0;
  int FOldColIdx = 0;
  std::vector<std::pair<QRadioButton*, TReconcileAction>> FActions;
};
