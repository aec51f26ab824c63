#pragma once
// The SOAP run time's two registries: the invocation registry (an invokable interface, its
// namespace, encoding, default SOAP action, invoke options and its operations with their request
// and reply elements) and the remotable-type registry (a class under its XML name and namespace,
// whether it is a literal parameter, and how to create one). Units register their types at
// program start; lookups answer nullptr for a name never registered.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct TOperacaoSOAP {
  QString Nome;          // the method
  QString Requisicao;    // request element
  QString Resposta;      // reply element
};

struct TInterfaceSOAP {
  QString Nome;
  QString Namespace;
  QString Codificacao;   // "UTF-8"
  QString AcaoSOAP;      // default SOAP action (empty: none)
  bool Documento = false;
  bool Literal = false;
  std::vector<TOperacaoSOAP> Operacoes;
  const TOperacaoSOAP* Operacao(const QString& nome) const;
};

class TRemotavelSOAP;

struct TTipoRemotavelSOAP {
  QString Classe;      // the class name
  QString NomeXML;     // the XML type name (a class name ending in "2" is registered without it)
  QString Namespace;
  bool Literal = false;  // a literal parameter (document/literal element)
  std::function<std::unique_ptr<TRemotavelSOAP>()> Cria;  // null for array and enumeration types
};

// The base of the remotable classes.
class TRemotavelSOAP {
 public:
  virtual ~TRemotavelSOAP() = default;
};

namespace RegistroSOAP {
// Registering a name again replaces its entry.
void RegistraInterface(const TInterfaceSOAP& i);
const TInterfaceSOAP* Interface(const QString& nome);
void RegistraTipo(const TTipoRemotavelSOAP& t);
const TTipoRemotavelSOAP* TipoPorClasse(const QString& classe);
const TTipoRemotavelSOAP* TipoPorXML(const QString& nomeXml, const QString& ns);
QStringList Classes();
}  // namespace RegistroSOAP
