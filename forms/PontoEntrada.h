#pragma once
// "Ponto de entrada": the customization hook of a maintenance window. A plug-in library
// "customizacao_<menu>.so" in the folder "CustomizacaoDLL" of the program's folder names the
// host controls that call it when left and the buttons it offers; each call hands it the
// window's values as JSON and puts the values of its reply back into the window.
//
// The library exports, with C linkage, two functions whose JSON crosses as UTF-8 text that the
// library keeps until its next call:
//   const char* DLLListaCamposBotoes(void);
//   const char* DLLCustomizado(const char* chamada);
// It is loaded by its full path for each use and unloaded right after; a library that does not
// load, or that lacks one of the two functions, counts as one that does not load.
#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <set>

class QWidget;

class TPontoEntrada : public QDialog {
 public:
  explicit TPontoEntrada(QWidget* parent = nullptr);

  QJsonObject JsonDLL;
  QWidget* Form() const { return FForm; }
  void SetForm(QWidget* f) { FForm = f; }
  QPointer<QWidget> mForm;
  QWidget* pnlPontoEntrada;

  void DLLPontoEntrada();
  void MontaFormPontoEntrada();
  // The plug-in file of that exact name is in the plug-in folder.
  static bool ExisteDLLPontoEntrada(const QString& Arquivo);
  void CarregaDLLPontoEntrada();
  void IncluiEventosCampos(const QJsonObject& Json);
  void MontaBotoesPontoEntrada(const QJsonObject& Json);
  void ExecutaPontoEntrada(QObject* Sender);
  void ChamaDLLCustomizado(const QJsonObject& Chamada);
  void AplicaRetornoDLL(const QJsonObject& Retorno);

  // The host form's value of one control as the plug-in receives it (empty when its class is
  // not sent).
  static bool ValorControle(QWidget* w, QString& valor);
  // The folder and the file of the current menu's plug-in.
  static QString PastaPlugin();
  static QString ArquivoPlugin();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QPointer<QWidget> FForm;
  std::set<QObject*> FCamposSaida;
};
