#pragma once
// The program's Qt application object. An exception that leaves an event handler (a timer slot,
// a click, a dialog's own event loop) stops at the event loop: it is written to the log and shown
// to the user through the error form (which also records it in GER_LOG_ERRO), or through a plain
// error box when the form cannot record it, and the program goes on running. The silent abort
// (EAbort) ends only the handler that raised it.

#include <QApplication>
#include <QIcon>
#include <QString>
#include <functional>

class TAplicacaoPrograma : public QApplication {
 public:
  TAplicacaoPrograma(int& argc, char** argv);

  bool notify(QObject* Receptor, QEvent* Evento) override;

  // Reports an exception that reached the event loop (its text, and the receiver it was sent
  // to). Never raises.
  static void TrataExcecao(const QString& Texto, const QObject* Receptor);

  // The program's window icon (the application object gives it to every window it makes).
  static QIcon IconePrograma();

  // Brazilian Portuguese for Qt's own texts (dialog buttons, context menus, calendars, file and
  // print dialogs): installs Qt's translations of pt_BR from its translations folder and makes
  // pt-BR the default locale; the file dialogs show their dates in it. False (and a log line)
  // when the translations are not installed; the locale is set all the same.
  static bool CarregaTraducoes();

  // SIGTERM ends the program with Codigo: the handler only notes the signal; a thread of its own
  // passes Registra the log line, asks every event loop to end (the program then ends as after
  // its last window) and, when the main thread has not ended the process within a few seconds
  // (held in a database call, or still starting), ends it with the same code; the database
  // undoes the transaction the process left open. Called again after the first database
  // connection (whose client library installs its own handler), the handler is put back.
  static void InstalaEncerramentoPorSinal(int Codigo, std::function<void(const QString&)> Registra);
  // Puts the handler back when InstalaEncerramentoPorSinal installed it (nothing otherwise).
  static void ReinstalaEncerramentoPorSinal();
  // True once SIGTERM arrived.
  static bool EncerramentoPedido();
};
