#pragma once
// The user part of the web front end's sign-in link: login and access token.
#include <QJsonObject>
#include <QString>

class TUsuarioExternalLogin {
 public:
  virtual ~TUsuarioExternalLogin() = default;
  QString login;
  QString token;

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  void FromJson(const QJsonObject& o);
};
