#pragma once
// The token reply of the maker's web API:
//   {"access_token": "...", "expires_in": 3600, "token_type": "Bearer"}
// Members are read by name; a missing member leaves its field empty (0 for expires_in).

#include <QJsonObject>
#include <QString>

class TRetornoAutenticacaoQuarnKovo {
 public:
  QString access_token;
  int expires_in = 0;
  QString token_type;

  static TRetornoAutenticacaoQuarnKovo FromJson(const QJsonObject& json);
  // Raises EConvertError when the text is not a JSON object.
  static TRetornoAutenticacaoQuarnKovo FromJsonText(const QString& texto);
  QJsonObject ToJson() const;
};
