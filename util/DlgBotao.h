#pragma once
// A button of a dialog that server logic hands to the web front end.
#include <QChar>
#include <QJsonObject>
#include <QString>

class TDlgBotao {
 public:
  TDlgBotao() = default;
  TDlgBotao(QString texto, QChar icone, QChar posicao)
      : IdentificadorIcone(icone), PosicaoDoIcone(posicao), TextoDoBotao(std::move(texto)) {}

  QChar IdentificadorIcone = QLatin1Char(' ');
  QChar PosicaoDoIcone = QLatin1Char(' ');
  QString TextoDoBotao;
  QString Valor;

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
};
