#pragma once
// An answer the web front end gives to a dialog: the variable asked for and the answer.
#include <QChar>
#include <QJsonObject>
#include <QString>

class TRespostaFront {
 public:
  TRespostaFront() = default;
  TRespostaFront(QString variavel, QChar resposta) : Variavel(std::move(variavel)), Resposta(resposta) {}

  QString Variavel;
  QChar Resposta = QLatin1Char(' ');

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
};
