#pragma once
// The common layout of the export file choosers: the path edit with its browse button in a
// group box, OK and "Cancelar", and the save-file dialog the browse button opens.

#include <QDialog>
#include <QStringList>

class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TBuscaArquivoExportacao : public QDialog {
  Q_OBJECT
 public:
  explicit TBuscaArquivoExportacao(QWidget* parent, const QString& nomeGrupo);

  QGroupBox* gpbArquivo;
  QLineEdit* edtArquivo;
  QPushButton* btnExplora;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
  QFileDialog* sdArqTexto;

  // Filter of the save dialog in the "description|pattern|description|pattern" form.
  const QString& Filter() const { return m_filter; }
  void SetFilter(const QString& filter);
  const QString& DefaultExt() const { return m_defaultExt; }
  void SetDefaultExt(const QString& ext);

  // "a|b|c|d" -> "a (b)", "c (d)"; "*.*" stands for every file.
  static QStringList FiltroDialogo(const QString& filter);

 protected:
  // The browse button: runs the save dialog and shows the confirmed file with its path.
  virtual void btnExploraClick();

 private:
  QString m_filter;
  QString m_defaultExt;
};
