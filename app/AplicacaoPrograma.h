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

  // SIGTERM ends the program with Codigo. Called first thing in the program (before any thread is
  // started), it blocks the signal in every thread; a thread of its own takes it, passes Registra
  // the line of its arrival and asks every event loop to end: the program then closes as after
  // its last window (the connection's close rolls back what is open, the files are closed) and
  // logs that end itself. When the main thread has not ended the process within 5 seconds (held
  // in a database call, or still starting), that thread passes Registra a line of its own and
  // ends the process with the same code; the database undoes the transaction left open.
  static void InstalaEncerramentoPorSinal(int Codigo, std::function<void(const QString&)> Registra);
  // The line the program logs when it closed itself after SIGTERM.
  static QString LinhaEncerramentoPorSinal();
  // True once SIGTERM arrived.
  static bool EncerramentoPedido();
};
