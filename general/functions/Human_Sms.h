#pragma once
// The SOAP client description of the outside SMS gateway: the invokable interface SmsService and
// its message types, with the gateway's wire format (document/literal SOAP, UTF-8). SMS sending
// itself goes through the general-functions library; nothing in the program obtains or calls the
// interface. RegistraHumanSms (called at program start) registers the interface and every type
// with the SOAP run time (platform/rtl/RegistroSOAP.h).
//
// Each message type keeps its members by their XML names (the C++ fields to_ and message_ of the
// gateway's description are the members "to" and "message"). Optional members are written only
// after they were set; the others are always written. A type owns what it holds: the elements
// of its arrays go with it.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/RegistroSOAP.h"

namespace Human_Sms {

// The gateway's service address (also the namespace of its types): QUARN_SMS_GATEWAY_URL, else
// the local default; its path is always "/services/soap/v1/sms".
QString EnderecoServicoSms();

enum class callbackOption { NONE, FINAL, ALL };
QString callbackOptionTexto(callbackOption o);
bool callbackOptionDeTexto(const QString& t, callbackOption& o);

// A message type of the gateway.
class TRemotavelSms : public TRemotavelSOAP {
 public:
  enum TTipoMembro { tmTexto, tmInteiro, tmInteiro64, tmInteiro8, tmDataHora, tmOpcaoCallback, tmLista };
  // Array members: the class of their items, the items' element name, and whether the items
  // stand inline in the parent (else inside an element named after the member).
  struct TMembro {
    TMembro(const char* nome, TTipoMembro tipo, bool opcional, const char* classeItem = "",
            const char* elementoItem = "", bool emLinha = false)
        : Nome(QString::fromLatin1(nome)),
          Tipo(tipo),
          Opcional(opcional),
          ClasseItem(QString::fromLatin1(classeItem)),
          ElementoItem(QString::fromLatin1(elementoItem)),
          EmLinha(emLinha) {}
    QString Nome;
    TTipoMembro Tipo = tmTexto;
    bool Opcional = false;
    QString ClasseItem;
    QString ElementoItem;
    bool EmLinha = false;
  };

  ~TRemotavelSms() override = default;
  // The class name (as registered) and the element it is written as.
  const QString& Classe() const { return FClasse; }
  const std::vector<TMembro>& Membros() const { return FMembros; }

  void Set(const QString& membro, const QVariant& valor);  // EInvalidArgument for an unknown member
  QVariant Get(const QString& membro) const;               // invalid when never set
  bool Definido(const QString& membro) const;
  // The items of an array member (created empty); setting an item marks the member as set.
  std::vector<std::unique_ptr<TRemotavelSms>>& Itens(const QString& membro);
  TRemotavelSms& NovoItem(const QString& membro);

  // The document/literal element of this object, in the gateway's namespace.
  QString ParaXML() const;
  // An element written by ParaXML read back into a new object of its registered class;
  // EConvertError for XML that is not well formed or an element of no registered class.
  static std::unique_ptr<TRemotavelSms> DeXML(const QString& xml);
  // A new object of a registered class (nullptr for an unknown class).
  static std::unique_ptr<TRemotavelSms> Cria(const QString& classe);

 protected:
  TRemotavelSms(const QString& classe, std::vector<TMembro> membros);

 private:
  friend struct TEscritaSms;
  QString FClasse;
  std::vector<TMembro> FMembros;
  std::map<QString, QVariant> FValores;
  std::map<QString, std::vector<std::unique_ptr<TRemotavelSms>>> FItens;
};

// Registers SmsService and every message type (repeating it changes nothing).
void RegistraHumanSms();

}  // namespace Human_Sms
