/*
 * Reads and writes the loyalty models as JSON, driven by the field lists of the header. Reading
 * goes through the LeJsonLumora overloads, which the compiler picks by field type and which leave
 * the field alone when the JSON kind does not fit. Writing collects "name":value texts in a
 * QStringList and joins them, because a QJsonObject would sort the members by name and lose the
 * declaration order. Nested models are therefore passed around as finished JSON text.
 */
#include "general/GerLumoraClasses.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A number with a fraction is still a JSON number, but toInt answers 0 for it: 2.5 sets v to 0 and
// does not keep the former value.
void LeJsonLumora(const QJsonObject& o, const char* n, int& v) {
  const QJsonValue x = o.value(QLatin1String(n));
  if (x.isDouble()) v = x.toInt();
}
void LeJsonLumora(const QJsonObject& o, const char* n, double& v) {
  const QJsonValue x = o.value(QLatin1String(n));
  if (x.isDouble()) v = x.toDouble();
}
// Only a JSON true or false counts; 1 or "true" leaves v as it was.
void LeJsonLumora(const QJsonObject& o, const char* n, bool& v) {
  const QJsonValue x = o.value(QLatin1String(n));
  if (x.isBool()) v = x.toBool();
}
// Numbers are accepted as well, so a code sent as 41 reads as "41". A bool, null, array or object
// leaves v unchanged.
void LeJsonLumora(const QJsonObject& o, const char* n, QString& v) {
  const QJsonValue x = o.value(QLatin1String(n));
  if (x.isString()) v = x.toString();
  else if (x.isDouble()) v = x.toVariant().toString();
}

// The list is cleared first, so a missing or non-array member empties it, unlike the single
// fields, which keep their value. An element that is not an object still adds an item, with
// default fields.
template <class T>
void LeListaLumora(const QJsonObject& o, const char* n, QList<T>& l) {
  l.clear();
  for (const QJsonValue& e : o.value(QLatin1String(n)).toArray()) {
    T item;
    item.FromJson(e.toObject());
    l << item;
  }
}

template <class T>
QString ListaJsonLumora(const QList<T>& l) {
  QStringList partes;
  for (const T& e : l) partes << e.ToJson();
  return QLatin1Char('[') + partes.join(QLatin1Char(',')) + QLatin1Char(']');
}

// jsonPronto must already be valid JSON: it is inserted without quoting or escaping. Passing
// nested models through MembroJsonLumora instead would turn them into one quoted string.
QString MembroTextoLumora(const char* nome, const QString& jsonPronto) {
  return QLatin1Char('"') + QLatin1String(nome) + QStringLiteral("\":") + jsonPronto;
}

}  // namespace

QString MembroJsonLumora(const char* nome, const QJsonValue& valor) {
  // QJsonDocument takes only an array or an object at the top, so the value is wrapped in an array
  // and the brackets are cut off: [true] has 6 characters, and mid(1, 4) leaves true. Compact
  // format matters, since the indented one adds line breaks inside the brackets.
  const QByteArray a = QJsonDocument(QJsonArray{valor}).toJson(QJsonDocument::Compact);
  return MembroTextoLumora(nome, QString::fromUtf8(a.mid(1, a.size() - 2)));
}

QString ObjetoJsonLumora(const QStringList& membros) {
  return QLatin1Char('{') + membros.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Both macros count on the surrounding function's names: o for the object read, m for the member
// list written. #nome makes the field's name the JSON name, so renaming a field changes what is
// exchanged with the web API.
#define LUMORA_LE(tipo, nome) LeJsonLumora(o, #nome, nome);
#define LUMORA_ESCREVE(tipo, nome) m << MembroJsonLumora(#nome, QJsonValue(nome));

void TBaseResultModel::FromJson(const QJsonObject& o) {
  LeJsonLumora(o, "Result", Result);
  LeJsonLumora(o, "Message", Message);
  LeJsonLumora(o, "IsException", IsException);
  LeJsonLumora(o, "Offline", Offline);
}

QStringList TBaseResultModel::MembrosBase() const {
  return {MembroJsonLumora("Result", Result), MembroJsonLumora("Message", Message),
          MembroJsonLumora("IsException", IsException), MembroJsonLumora("Offline", Offline)};
}

QString TBaseResultModel::ToJson() const { return ObjetoJsonLumora(MembrosBase()); }

// The base members are handled first, in both directions, so they lead the written object.
#define LUMORA_IMPL_BASE(Classe, LISTA)            \
  void Classe::FromJson(const QJsonObject& o) {    \
    TBaseResultModel::FromJson(o);                 \
    LISTA(LUMORA_LE)                               \
  }                                                \
  QString Classe::ToJson() const {                 \
    QStringList m = MembrosBase();                 \
    LISTA(LUMORA_ESCREVE)                          \
    return ObjetoJsonLumora(m);                    \
  }
// For the models without a base class: no Result, Message, IsException or Offline is read or
// written.
#define LUMORA_IMPL(Classe, LISTA)                 \
  void Classe::FromJson(const QJsonObject& o) { LISTA(LUMORA_LE) } \
  QString Classe::ToJson() const {                 \
    QStringList m;                                 \
    LISTA(LUMORA_ESCREVE)                          \
    return ObjetoJsonLumora(m);                    \
  }

// Each class must be paired here with the same list, and the same kind of macro, as in its
// declaration; a field left out of the list would be neither declared, read nor written.
LUMORA_IMPL_BASE(TTelefoneResultModel, LUMORA_TELEFONE)
LUMORA_IMPL_BASE(TEnderecoResultModel, LUMORA_ENDERECO)
LUMORA_IMPL_BASE(TRedeResultModel, LUMORA_REDE)
LUMORA_IMPL_BASE(TCampanhaOpcionalResultModel, LUMORA_CAMPANHA)
LUMORA_IMPL_BASE(TCampoCadastroResultModel, LUMORA_CAMPO)
LUMORA_IMPL(TPontosVencerResultModel, LUMORA_PONTOS)
LUMORA_IMPL(TFinalidadeResultModel, LUMORA_FINALIDADE)
LUMORA_IMPL(TLumoraConfiguracaoModel, LUMORA_CONFIGURACAO)
LUMORA_IMPL(TLumoraConsultaClientePayload, LUMORA_PAYLOAD)
LUMORA_IMPL(TLumoraCadastraClienteRequestModel, LUMORA_CADASTRO)

void TClienteLumoraResult::FromJson(const QJsonObject& o) {
  TBaseResultModel::FromJson(o);
  LUMORA_CLIENTE(LUMORA_LE)
  LeListaLumora(o, "Telefones", Telefones);
  LeListaLumora(o, "Enderecos", Enderecos);
  LeListaLumora(o, "Redes", Redes);
  LeListaLumora(o, "CampanhasOpcionais", CampanhasOpcionais);
  LeListaLumora(o, "CamposCadastro", CamposCadastro);
  LeListaLumora(o, "PontosVencer", PontosVencer);
  // Elements that are not strings become empty texts but still take their place; a number is not
  // converted here, as it would be in a QString field.
  MensagensExibir.clear();
  for (const QJsonValue& e : o.value(QLatin1String("MensagensExibir")).toArray()) MensagensExibir << e.toString();
  LeListaLumora(o, "Finalidades", Finalidades);
}

QString TClienteLumoraResult::ToJson() const {
  QStringList m = MembrosBase();
  // The lists follow the single fields. The model lists are finished JSON text, while
  // MensagensExibir holds plain strings and goes through MembroJsonLumora to be quoted and
  // escaped.
  LUMORA_CLIENTE(LUMORA_ESCREVE)
  m << MembroTextoLumora("Telefones", ListaJsonLumora(Telefones))
    << MembroTextoLumora("Enderecos", ListaJsonLumora(Enderecos)) << MembroTextoLumora("Redes", ListaJsonLumora(Redes))
    << MembroTextoLumora("CampanhasOpcionais", ListaJsonLumora(CampanhasOpcionais))
    << MembroTextoLumora("CamposCadastro", ListaJsonLumora(CamposCadastro))
    << MembroTextoLumora("PontosVencer", ListaJsonLumora(PontosVencer))
    << MembroJsonLumora("MensagensExibir", QJsonArray::fromStringList(MensagensExibir))
    << MembroTextoLumora("Finalidades", ListaJsonLumora(Finalidades));
  return ObjetoJsonLumora(m);
}

QString TLumoraConsultaClienteRequest::ToJson() const {
  return ObjetoJsonLumora({MembroTextoLumora("Payload", Payload.ToJson()), MembroJsonLumora("Empresa", Empresa),
                           MembroJsonLumora("Revenda", Revenda)});
}
