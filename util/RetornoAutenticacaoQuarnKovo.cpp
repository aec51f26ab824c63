/*
 * Converts a token reply between JSON and its fields. FromJsonText parses the text and hands the
 * object to FromJson, which raises nothing for a missing or mistyped member; ToJson writes the
 * same three names back, with expires_in as a number.
 */
#include "util/RetornoAutenticacaoQuarnKovo.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include "platform/rtl/SysUtils.h"

TRetornoAutenticacaoQuarnKovo TRetornoAutenticacaoQuarnKovo::FromJson(const QJsonObject& json) {
  TRetornoAutenticacaoQuarnKovo r;
  r.access_token = json.value(QLatin1String("access_token")).toString();
  const QJsonValue expira = json.value(QLatin1String("expires_in"));
  // Accepts the number sent as text too: "3600" and 3600 both give 3600, and text that is not an
  // integer gives 0.
  r.expires_in = expira.isString() ? expira.toString().toInt() : expira.toInt();
  r.token_type = json.value(QLatin1String("token_type")).toString();
  return r;
}

TRetornoAutenticacaoQuarnKovo TRetornoAutenticacaoQuarnKovo::FromJsonText(const QString& texto) {
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
  // The text is not repeated in the message: it may carry a token.
  if (erro.error != QJsonParseError::NoError || !doc.isObject())
    throw EConvertError(QStringLiteral("Resposta de autenticação inválida: não é um objeto JSON"));
  return FromJson(doc.object());
}

QJsonObject TRetornoAutenticacaoQuarnKovo::ToJson() const {
  QJsonObject json;
  json.insert(QLatin1String("access_token"), access_token);
  json.insert(QLatin1String("expires_in"), expires_in);
  json.insert(QLatin1String("token_type"), token_type);
  return json;
}
