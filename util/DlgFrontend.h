#pragma once
// The dialogs a server process wants the web front end to show, the answers the front end sent
// back, and whether the process was interrupted; serialised whole to JSON for the front end.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <vector>

#include "util/DlgMensagem.h"
#include "util/RespostaFront.h"

enum TDlgFrontInterruptType { itSemInterrupcao, itExit, itAbort };

class TDlgFrontend {
 public:
  TDlgFrontInterruptType Interrupcao = itSemInterrupcao;
  std::vector<std::unique_ptr<TDlgMensagem>> ListaDlgMsg;
  bool ErroProcesso = false;
  std::vector<std::unique_ptr<TRespostaFront>> ListaRespFront;
  QJsonValue InformacoesComplementares;

  // A warning (icon "!", status 412, button "Ok").
  void DialogoAviso(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao, int iPfFuncao,
                    const QJsonValue& oPfInformacoesComplementares = QJsonValue());
  // An abort (icon "!", status 413, button "Ok").
  void DialogoAbortar(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao, int iPfFuncao,
                      const QJsonValue& oPfInformacoesComplementares = QJsonValue());
  // A yes/no question (icon "?", status 208, buttons "Sim" and "Não") whose answer fills sPfVarResposta.
  void DialogoConfirmacao(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                          int iPfFuncao, const QString& sPfVarResposta);

  // The first interruption recorded wins.
  void AtualizarInterrupcao(TDlgFrontInterruptType NovaInterrupcao);
  bool SemInterrupcao() const { return Interrupcao == itSemInterrupcao; }
  bool InterrupcaoExit() const { return Interrupcao == itExit; }
  bool InterrupcaoAbort() const { return Interrupcao == itAbort; }

  int AddDlgMensagem(std::unique_ptr<TDlgMensagem> NovoDlgMsg);
  int AddRespostaFront(std::unique_ptr<TRespostaFront> NovaResposta);
  // The answer (one character) of the last answer to Variavel; empty when none.
  QString BuscarResposta(const QString& Variavel) const;
  // The text of dialog iPfInd (EListError when out of range).
  QString BuscarMensagem(int iPfInd) const;
  bool TemMensagem() const { return !ListaDlgMsg.empty(); }
  int TotalMsgs() const { return static_cast<int>(ListaDlgMsg.size()); }

  // No interruption, no error, no dialogs (the answers stay).
  void Limpar();
  void LimparListaDlgMsg() { ListaDlgMsg.clear(); }
  void LimparRespFront() { ListaRespFront.clear(); }

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  QString ToJsonString() const;

 private:
  TDlgMensagem& NovoDialogo(const QString& sPfMensagem, int iPfUsuario, int iPfFuncao, QChar icone, int status);
};
