#pragma once
// What the web API tells about the deployed web build.
#include <QJsonObject>
#include <QString>

class TInfoAplicacaoQuarnKovoWeb {
 public:
  QString versaoBuildAplicacao;  // begins with the build date, yyyymmdd

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  static TInfoAplicacaoQuarnKovoWeb FromJson(const QJsonObject& o);
};
