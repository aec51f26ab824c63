#pragma once
// The dialog that asks for the server folder when "savrel.ini" is missing: one edit field and
// OK / Cancelar. OK is enabled while the trimmed text is not empty, and closes the dialog only
// when the folder holds "conexao.dat"; otherwise it warns and stays open.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLocalServidor : public QDialog {
 public:
  explicit TfrmLocalServidor(QWidget* parent = nullptr);

  // The file the typed folder must hold.
  static QString ArquivoConexao() { return QStringLiteral("conexao.dat"); }

  void edtLocalServidorChange();
  void btnOkClick();

  QLabel* lblLocalServidor;
  QLineEdit* edtLocalServidor;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
};
