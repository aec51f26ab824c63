#pragma once
// The mail options: minutes between checks for new messages (1 to 99), kept in INTERVALO_MSG of
// the session user's GER_USUARIO row; OK is enabled by a change.
#include <QDialog>

class QPushButton;
class QSpinBox;

class TfrmOpcoesCorreio : public QDialog {
 public:
  explicit TfrmOpcoesCorreio(QWidget* parent = nullptr);
  QSpinBox* edtIntervaloMsg;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
  void FormShow();
  void edtIntervaloMsgChange();
  void btnOkClick();

 protected:
  void showEvent(QShowEvent* e) override;
};
