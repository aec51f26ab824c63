#pragma once
// The compose window of the internal mail: recipients' logins ("Para", comma-separated), subject
// and text; "&Enviar" writes one GER_MENSAGEM row per recipient through the sent list of the
// general data module and closes with OK. "&Para" opens the recipient picker; "&Abrir" and
// "&Salvar" load and save the text as a file.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TClientDataSet;

class TfrmNovaMensagem : public QDialog {
 public:
  explicit TfrmNovaMensagem(QWidget* parent = nullptr);

  QLineEdit* edtPara;
  QLineEdit* edtAssunto;
  QPlainTextEdit* mmoMensagem;
  QPushButton* btnEnviar;
  QPushButton* btnCancelar;
  QPushButton* btnSalvar;
  QPushButton* btnAbrir;
  QPushButton* btnPara;

  void FormShow();
  void btnParaClick();
  // True when the rows were written (the window then closes with OK).
  bool btnEnviarClick();
  void btnAbrirClick();
  void btnSalvarClick();
  void btnCancelarClick();
  // The file the open and save buttons use when set (tests and callers that know it).
  QString ArquivoTexto;

 protected:
  void showEvent(QShowEvent* e) override;
};
