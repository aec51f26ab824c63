#pragma once
// The JSON form of the request, reply and error classes of the fiscal web-API clients: each class
// lists its public fields once (name as it travels, member), and these templates write and read
// them. Integers and doubles travel as JSON numbers, texts as strings, Booleans as true/false and
// TDateTime as ISO 8601 date-time text ("yyyy-mm-ddThh:nn:ss.zzz", local time; with UniversalTime
// the value is taken as local time and written in UTC with "Z"). A field absent from a text, or
// of another kind that cannot be read as its own, keeps its default.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <variant>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace CamposJSON {

// A TDateTime member (a double underneath) that travels as date-time text.
struct TDataHora {
  TDateTime Valor = 0;
};

template <class T>
using TMembro = std::variant<int T::*, double T::*, bool T::*, QString T::*, TDataHora T::*>;

template <class T>
struct TCampo {
  const char* Nome;
  TMembro<T> Membro;
};

QString DataHoraParaTexto(TDateTime v, bool UniversalTime);
// False when the text is not a date-time of ISO 8601 (a date alone is accepted).
bool TextoParaDataHora(const QString& s, TDateTime& out);
int LeInteiro(const QJsonValue& v, int padrao);
double LeReal(const QJsonValue& v, double padrao);
bool LeBooleano(const QJsonValue& v, bool padrao);
QString LeTexto(const QJsonValue& v, const QString& padrao);

template <class T>
QJsonObject Escreve(const T& obj, const std::vector<TCampo<T>>& campos, bool UniversalTime = false) {
  QJsonObject o;
  for (const auto& c : campos) {
    const QString nome = QString::fromLatin1(c.Nome);
    std::visit(
        [&](auto m) {
          using V = std::remove_cvref_t<decltype(obj.*m)>;
          if constexpr (std::is_same_v<V, TDataHora>)
            o.insert(nome, DataHoraParaTexto((obj.*m).Valor, UniversalTime));
          else
            o.insert(nome, obj.*m);
        },
        c.Membro);
  }
  return o;
}

template <class T>
void Le(T& obj, const std::vector<TCampo<T>>& campos, const QJsonObject& o) {
  for (const auto& c : campos) {
    const auto it = o.constFind(QString::fromLatin1(c.Nome));
    if (it == o.constEnd()) continue;
    const QJsonValue v = *it;
    std::visit(
        [&](auto m) {
          using V = std::remove_cvref_t<decltype(obj.*m)>;
          if constexpr (std::is_same_v<V, int>)
            obj.*m = LeInteiro(v, obj.*m);
          else if constexpr (std::is_same_v<V, double>)
            obj.*m = LeReal(v, obj.*m);
          else if constexpr (std::is_same_v<V, bool>)
            obj.*m = LeBooleano(v, obj.*m);
          else if constexpr (std::is_same_v<V, QString>)
            obj.*m = LeTexto(v, obj.*m);
          else {
            TDateTime d = 0;
            if (v.isString() && TextoParaDataHora(v.toString(), d)) (obj.*m).Valor = d;
          }
        },
        c.Membro);
  }
}

// The object's text, indented or compact.
QString Texto(const QJsonObject& o, bool Ident);
// The object of a JSON text; EConvertError when the text is not a JSON object.
QJsonObject Objeto(const QString& JSON);

}  // namespace CamposJSON

// The four serializer methods every class of the fiscal clients carries, over its ToJson/FromJson.
#define CAMPOS_JSON_METODOS                                                                                  \
  QString AsJSON(bool Ident = false, bool UniversalTime = false) const {                                    \
    return CamposJSON::Texto(ToJson(UniversalTime), Ident);                                                  \
  }                                                                                                          \
  QJsonObject AsJSONObject() const { return ToJson(false); }                                                 \
  void AssignFromJSON(const QString& JSON) { FromJson(CamposJSON::Objeto(JSON)); }                           \
  void AssignFromJSON(const QJsonObject& JSON) { FromJson(JSON); }
