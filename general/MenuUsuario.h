#pragma once
// One menu the web API released for the session user (members of the same name in JSON).
#include <QJsonObject>
#include <QString>

class TMenuUsuario {
 public:
  QString menu;
  QString menuPai;
  QString desMenu;
  QString rota;
  QString aplicacao;

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  static TMenuUsuario FromJson(const QJsonObject& o);
};
