/*
 * Converts conference lines between JSON text and plain objects, refusing malformed input instead
 * of guessing. Reading goes from the text to an array, then object by object through small typed
 * readers, one per kind of member. Those readers share one rule: an absent or null member gives a
 * default, and a member of another kind raises the same type of exception. Writing uses the same
 * member names, so a written list can be read back.
 */
#include "parts/ObjetosCompartilhados.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

#include "platform/rtl/SysUtils.h"

namespace {

// Does not return, so the readers can call it in a check and go on to use the value as valid.
[[noreturn]] void Falha(const QString& motivo) {
  throw Exception(QStringLiteral("Marshalling error: ") + motivo);
}

int InteiroJson(const QJsonObject& o, const char* nome, int padrao) {
  const QJsonValue v = o.value(QLatin1String(nome));
  if (v.isUndefined() || v.isNull()) return padrao;
  const double d = v.toDouble();
  if (!v.isDouble() || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
      d > std::numeric_limits<int>::max())
    Falha(QStringLiteral("o campo \"%1\" não é um número inteiro").arg(QLatin1String(nome)));
  return static_cast<int>(d);
}

double NumeroJson(const QJsonObject& o, const char* nome) {
  const QJsonValue v = o.value(QLatin1String(nome));
  if (v.isUndefined() || v.isNull()) return 0;
  // Fractions are allowed here, unlike in the integer reader.
  if (!v.isDouble() || !std::isfinite(v.toDouble()))
    Falha(QStringLiteral("o campo \"%1\" não é um número").arg(QLatin1String(nome)));
  return v.toDouble();
}

QString TextoJson(const QJsonObject& o, const char* nome) {
  const QJsonValue v = o.value(QLatin1String(nome));
  if (v.isUndefined() || v.isNull()) return QString();
  // No conversion is made: a number such as 12 in a text member is refused, not turned into "12".
  if (!v.isString()) Falha(QStringLiteral("o campo \"%1\" não é um texto").arg(QLatin1String(nome)));
  return v.toString();
}

bool LogicoJson(const QJsonObject& o, const char* nome) {
  const QJsonValue v = o.value(QLatin1String(nome));
  if (v.isUndefined() || v.isNull()) return false;
  // Accepts JSON true or false; the text "S" is refused.
  if (!v.isBool()) Falha(QStringLiteral("o campo \"%1\" não é verdadeiro ou falso").arg(QLatin1String(nome)));
  return v.toBool();
}

}  // namespace

// The member names must stay identical to those in FromJson. A name changed on one side would be
// read as missing and silently become its default.
QJsonObject TItemConferencia::ToJson() const {
  return QJsonObject{{QStringLiteral("Ordem"), Ordem},
                     {QStringLiteral("ItemEstoque"), ItemEstoque},
                     {QStringLiteral("ItemEstoqueSub"), ItemEstoqueSub},
                     {QStringLiteral("QtdConferencia"), QtdConferencia},
                     {QStringLiteral("Quantidade"), Quantidade},
                     {QStringLiteral("QtdConferida"), QtdConferida},
                     {QStringLiteral("Conferido"), Conferido},
                     {QStringLiteral("Conferencia"), Conferencia},
                     {QStringLiteral("NumeroNotaFiscal"), NumeroNotaFiscal},
                     {QStringLiteral("SerieNotaFiscal"), SerieNotaFiscal},
                     {QStringLiteral("TipoTransacao"), TipoTransacao},
                     {QStringLiteral("Contador"), Contador},
                     {QStringLiteral("Pedido"), Pedido},
                     {QStringLiteral("SemQuantidade"), SemQuantidade}};
}

TItemConferencia TItemConferencia::FromJson(const QJsonObject& o) {
  TItemConferencia i;
  i.Ordem = InteiroJson(o, "Ordem", 0);
  i.ItemEstoque = InteiroJson(o, "ItemEstoque", 0);
  i.ItemEstoqueSub = InteiroJson(o, "ItemEstoqueSub", 0);
  i.QtdConferencia = NumeroJson(o, "QtdConferencia");
  i.Quantidade = NumeroJson(o, "Quantidade");
  i.QtdConferida = NumeroJson(o, "QtdConferida");
  i.Conferido = TextoJson(o, "Conferido");
  i.Conferencia = TextoJson(o, "Conferencia");
  i.NumeroNotaFiscal = InteiroJson(o, "NumeroNotaFiscal", 0);
  i.SerieNotaFiscal = TextoJson(o, "SerieNotaFiscal");
  i.TipoTransacao = TextoJson(o, "TipoTransacao");
  i.Contador = InteiroJson(o, "Contador", 0);
  i.Pedido = TextoJson(o, "Pedido");
  i.SemQuantidade = LogicoJson(o, "SemQuantidade");
  return i;
}

TItensConferencia LeItensConferencia(const QString& Json) {
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8(), &erro);
  // Empty text fails here as bad JSON, whereas "[]" passes and gives an empty list.
  if (erro.error != QJsonParseError::NoError)
    Falha(QStringLiteral("JSON inválido na posição %1 (%2)").arg(erro.offset).arg(erro.errorString()));
  if (!doc.isArray()) Falha(QStringLiteral("o conteúdo não é uma lista de itens de conferência"));
  TItensConferencia itens;
  const QJsonArray lista = doc.array();
  for (qsizetype i = 0; i < lista.size(); ++i) {
    // The message counts elements from 1, so a bad first element is reported as 1. One bad element
    // rejects the whole list, since the exception leaves before anything is returned.
    if (!lista.at(i).isObject()) Falha(QStringLiteral("o elemento %1 da lista não é um item de conferência").arg(i + 1));
    itens.append(TItemConferencia::FromJson(lista.at(i).toObject()));
  }
  return itens;
}

QString EscreveItensConferencia(const TItensConferencia& Itens) {
  QJsonArray lista;
  for (const TItemConferencia& i : Itens) lista.append(i.ToJson());
  // Compact form has no line breaks or indentation; an empty list is written as "[]".
  return QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact));
}
