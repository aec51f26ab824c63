#pragma once
// The object the web front end's sign-in link carries, Base64-encoded:
// {"empresa", "revenda", "user": {"login", "token"}, "pathFrontend", "data"}.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>

#include "general/UsuarioExternalLogin.h"

class TDadosExternalLogin {
 public:
  TDadosExternalLogin();
  virtual ~TDadosExternalLogin() = default;

  int empresa = 0;
  int revenda = 0;
  std::unique_ptr<TUsuarioExternalLogin> user;
  QString pathFrontend;
  QJsonValue data = QJsonValue::Null;  // any object, or null

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  void FromJson(const QJsonObject& o);
};
