#pragma once
// Internal to the NF-e service objects: typed lookup of the connector's exports and the text
// conversions of its call interface.

#include <QString>

#include "nfe/NfeKovoServer.h"
#include "platform/libs/QuarnKovoNfeCon/QuarnKovoNfeCon.h"

namespace nfechamada {

inline NfeTextoIn In(const QString& Texto) { return reinterpret_cast<NfeTextoIn>(Texto.utf16()); }
// The reply text, released.
QString Resposta(NfeTexto Texto);
// An in-out text after the call, released and cleared.
QString Saida(NfeTexto& Texto);
// A new malloc'd text for an in-out argument.
NfeTexto Copia(const QString& Texto);

// Implemented by TNfeObjeto (the library is shared by every object).
struct TAcesso : TNfeObjeto {
  static void* Endereco(const char* Nome) { return Funcao(Nome); }
};

template <class F>
F FuncaoDe(const char* Nome) {
  return reinterpret_cast<F>(TAcesso::Endereco(Nome));
}

}  // namespace nfechamada
