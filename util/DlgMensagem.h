#pragma once
// One dialog (warning, abort or yes/no question) that server logic hands to the web front end.
#include <QChar>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <vector>

#include "util/DlgBotao.h"

class TDlgMensagem {
 public:
  QString TextoDeConfirmacao;
  int FFuncao = -1;                             // function or menu concerned, -1 when none
  QChar IdentificadorIcone = QLatin1Char(' ');  // " " none, "!" warning or abort, "?" question
  int UsuarioAprovador = -1;                    // -1 when none
  std::vector<std::unique_ptr<TDlgBotao>> ListaDeBotoes;
  QJsonValue InformacoesComplementares;  // extra data for the front end (a copy), null when none
  int StatusCode = 0;
  QString VarResposta;  // the variable an answer will fill

  int AddBotao(std::unique_ptr<TDlgBotao> NovoBotao);
  void Limpar();
  void LimparBotoes();

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  QString ToJsonString() const;
};
