/*
 * Keeps process-wide lists of SOAP interfaces and remotable types, found by linear search.
 * Registering an existing key replaces its entry in place, so the order of first registration is
 * kept. One mutex guards both lists during each call.
 */
#include "platform/rtl/RegistroSOAP.h"

#include <mutex>

namespace {

struct TRegistrosSOAP {
  std::mutex Trava;
  std::vector<TInterfaceSOAP> Interfaces;
  std::vector<TTipoRemotavelSOAP> Tipos;
};

TRegistrosSOAP& RegistrosSOAP() {
  // Built on first use, so registration also works from static initialisers in other units.
  static TRegistrosSOAP r;
  return r;
}

}  // namespace

const TOperacaoSOAP* TInterfaceSOAP::Operacao(const QString& nome) const {
  for (const TOperacaoSOAP& o : Operacoes)
    if (o.Nome == nome) return &o;
  return nullptr;
}

void RegistroSOAP::RegistraInterface(const TInterfaceSOAP& i) {
  auto& r = RegistrosSOAP();
  std::lock_guard<std::mutex> g(r.Trava);
  for (TInterfaceSOAP& e : r.Interfaces)
    if (e.Nome == i.Nome) {
      e = i;
      return;
    }
  r.Interfaces.push_back(i);
}

// Returns a pointer into the list, used after the lock is released. A later registration can move
// or overwrite the entry, so register everything before keeping such pointers.
const TInterfaceSOAP* RegistroSOAP::Interface(const QString& nome) {
  auto& r = RegistrosSOAP();
  std::lock_guard<std::mutex> g(r.Trava);
  for (const TInterfaceSOAP& e : r.Interfaces)
    if (e.Nome == nome) return &e;
  return nullptr;
}

void RegistroSOAP::RegistraTipo(const TTipoRemotavelSOAP& t) {
  auto& r = RegistrosSOAP();
  std::lock_guard<std::mutex> g(r.Trava);
  for (TTipoRemotavelSOAP& e : r.Tipos)
    if (e.Classe == t.Classe) {
      e = t;
      return;
    }
  r.Tipos.push_back(t);
}

const TTipoRemotavelSOAP* RegistroSOAP::TipoPorClasse(const QString& classe) {
  auto& r = RegistrosSOAP();
  std::lock_guard<std::mutex> g(r.Trava);
  for (const TTipoRemotavelSOAP& e : r.Tipos)
    if (e.Classe == classe) return &e;
  return nullptr;
}

// Only the class is unique among types; if two share an XML name and namespace, the first
// registered wins.
const TTipoRemotavelSOAP* RegistroSOAP::TipoPorXML(const QString& nomeXml, const QString& ns) {
  auto& r = RegistrosSOAP();
  std::lock_guard<std::mutex> g(r.Trava);
  for (const TTipoRemotavelSOAP& e : r.Tipos)
    if (e.NomeXML == nomeXml && e.Namespace == ns) return &e;
  return nullptr;
}

QStringList RegistroSOAP::Classes() {
  auto& r = RegistrosSOAP();
  std::lock_guard<std::mutex> g(r.Trava);
  QStringList l;
  for (const TTipoRemotavelSOAP& e : r.Tipos) l << e.Classe;
  return l;
}
