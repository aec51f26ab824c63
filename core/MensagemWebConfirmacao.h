#pragma once
// An answer the web front end delivers to a question of the application object.
#include <QJsonObject>
#include <QString>

#include "core/ResultadoSelRegistro.h"

class TMensagemWebConfirmacao {
 public:
  double id = 0;     // the question's id
  int Tipo = 0;      // the question's kind
  int Resposta = 0;  // modal result or choice
  QString Observacao;
  TResultadoSelRegistro ResultadoSelRegistro;

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  static TMensagemWebConfirmacao FromJson(const QJsonObject& o);
};
