#pragma once
// The error form: shows one error report (form or module, date and message for the user) and
// writes it to the error log GER_LOG_ERRO through dmGeral.cdsLogErro.

#include <QDialog>
#include <QString>
#include <memory>

#include "platform/rtl/SysUtils.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDataSource;

class TfrmMsgErro : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMsgErro(QWidget* parent = nullptr);
  ~TfrmMsgErro() override;

  // Writes the GER_LOG_ERRO row (QUARN_KOVO 'N'; the texts cut to their columns' sizes) and
  // fills the form. A refused row raises EDatabaseError with the database's text.
  void GravaLogErro(const QString& PForm, const QString& PMens, const QString& PSQL, const QString& PEmesage,
                    int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora);

  QLabel* IconImage;
  QLabel* lblForm;
  QLabel* lblData;
  QLabel* labFormulario;
  QLabel* labDataErro;
  QPlainTextEdit* memoLog;
  QPushButton* btnOk;
  QLabel* pnlConsulta;
  TDataSource* dtsLogErro;

 private:
  std::unique_ptr<TDataSource> FDataSource;
  TfrmMsgErro* FAnterior = nullptr;  // the form open below this one
};

// The open error form, the topmost when several are open (null when none is open).
extern TfrmMsgErro* frmMsgErro;
