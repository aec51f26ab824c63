#pragma once
// Modal dialogs of the shell go through ExecutaModal, so a test can answer a dialog in place of a
// user: the installed responder gets the dialog (not shown) and returns its result; without a
// responder the dialog runs its own event loop.

#include <QDialog>
#include <functional>

using TRespondeDialogo = std::function<int(QDialog&)>;

int ExecutaModal(QDialog& Dialogo);
// Installs a responder (empty: back to the real dialog) and returns the previous one.
TRespondeDialogo SetRespondeDialogo(TRespondeDialogo Responde);

// Installs a responder for the scope's lifetime.
class TRespondeDialogoScope {
 public:
  explicit TRespondeDialogoScope(TRespondeDialogo Responde) : FAnterior(SetRespondeDialogo(std::move(Responde))) {}
  ~TRespondeDialogoScope() { SetRespondeDialogo(FAnterior); }
  TRespondeDialogoScope(const TRespondeDialogoScope&) = delete;
  TRespondeDialogoScope& operator=(const TRespondeDialogoScope&) = delete;

 private:
  TRespondeDialogo FAnterior;
};
