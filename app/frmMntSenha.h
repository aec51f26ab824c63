#pragma once
// The password-change dialog "Altera Senha": asks its logic module for the policy when it shows,
// rates the new password while it is typed and hands the change to TdmSenhaFrm.TrocaSenha. The
// session password changes only once the new one is stored.

#include <QDialog>
#include <memory>

#include "app/dmSenhaFrm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmMntSenha : public QDialog {
 public:
  explicit TfrmMntSenha(QWidget* parent = nullptr);
  ~TfrmMntSenha() override;

  void FormCreate();
  void FormShow();
  void edtNovaSenhaChange();
  void btnOkClick();
  void btnCancelarClick();
  void FormClose();

  QLineEdit* edtSenhaAtual;
  QLineEdit* edtNovaSenha;
  QLineEdit* edtConfirmacao;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
  QLabel* pnlFraca;
  QLabel* pnlMedia;
  QLabel* pnlForte;
  std::unique_ptr<TPreparaSenhaResposta> PreparaSenhaResposta;
  // Whether the last OK changed the password.
  bool Alterou() const { return FAlterou; }

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  std::unique_ptr<TdmSenhaFrm> FdmSenhaFrm;
  bool FMostrado = false;
  bool FAlterou = false;
};
