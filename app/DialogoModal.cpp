/*
 * Routes modal dialogs through one process-wide replaceable function, falling back to the dialog's
 * own exec() when it is empty.
 */
#include "app/DialogoModal.h"

namespace {
TRespondeDialogo& Responde() {
  static TRespondeDialogo r;
  return r;
}
}  // namespace

int ExecutaModal(QDialog& Dialogo) {
  if (Responde()) return Responde()(Dialogo);
  return Dialogo.exec();
}

TRespondeDialogo SetRespondeDialogo(TRespondeDialogo Novo) {
  TRespondeDialogo anterior = Responde();
  Responde() = std::move(Novo);
  return anterior;
}
