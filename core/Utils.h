#pragma once
// Small shared helpers of the application unit: the choice between two texts and the JSON form
// (a plain object without fields of its own).
#include <QJsonObject>
#include <QString>

class TUtils {
 public:
  // Valor1 when the condition holds, else Valor2.
  static QString IfThen(bool Condicao, const QString& Valor1, const QString& Valor2) {
    return Condicao ? Valor1 : Valor2;
  }
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
};
