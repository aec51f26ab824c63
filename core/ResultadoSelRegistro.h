#pragma once
// The result of a record selection made on the web front end.
#include <QJsonObject>
#include <QString>

class TResultadoSelRegistro {
 public:
  QString listaSelecionados;
  bool retorno = false;
  QString descSelecionados;
  QString selecionados;

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  static TResultadoSelRegistro FromJson(const QJsonObject& o);
};
