#pragma once
// The environment dialog "Ambiente": the dealerships the user may use, the processing date, the
// database and the connection. On OK it checks the stock-recount guard, updates the user's
// salesperson, department and cash desk for the new dealership and moves the session record;
// the caller then reloads the dealership's data (TfrmMenu::TrocaAmbiente).

#include <QDialog>
#include <QString>

#include "platform/rtl/SysUtils.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class TfrmMntAmbiente : public QDialog {
 public:
  explicit TfrmMntAmbiente(QWidget* parent = nullptr);

  void FormShow();
  // Checks and applies the choice when Resultado is OK; may turn it into Cancel.
  void FormClose(int& Resultado);
  // The item text of a dealership: "[" company "." dealership "] " name.
  static QString TextoItem(int Empresa, int Revenda, const QString& Nome);
  // Company and dealership read back from an item text; false when the text has no such form.
  static bool LeItem(const QString& Texto, int& Empresa, int& Revenda);
  // The dialog's result after OK or Cancel (mrOk, mrCancel).
  int ModalResult() const { return FModalResult; }

  QDateEdit* dtpData;
  QComboBox* cbxRevenda;
  QLabel* lblBanco;
  QLabel* lblLocal;
  QPushButton* btnOk;
  QPushButton* btnCancelar;

  TDateTime NovaData = 0;
  int NovaEmpresa = 0;
  int NovaRevenda = 0;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Termina(int Resultado);
  int FModalResult = 0;
  bool FMostrado = false;
};
