/*
 * Collects the dialogs a process raises and its interruption state, and serialises both together
 * with the answers received. The three Dialogo methods share one path: NovoDialogo stores a dialog
 * with the common fields, the caller completes it through the returned reference, and
 * AtualizarInterrupcao records the interruption. None of them stops the process; they return
 * normally and leave the interruption recorded for later tests.
 */
#include "util/DlgFrontend.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/rtl/SysUtils.h"

TDlgMensagem& TDlgFrontend::NovoDialogo(const QString& sPfMensagem, int iPfUsuario, int iPfFuncao, QChar icone,
                                        int status) {
  auto dlg = std::make_unique<TDlgMensagem>();
  dlg->TextoDeConfirmacao = sPfMensagem;
  dlg->FFuncao = iPfFuncao;
  dlg->UsuarioAprovador = iPfUsuario;
  dlg->IdentificadorIcone = icone;
  dlg->StatusCode = status;
  // Taken before the move empties dlg. The dialog lives on the heap, so the reference survives
  // growth of the vector, but not LimparListaDlgMsg, which destroys the dialog.
  TDlgMensagem& r = *dlg;
  AddDlgMensagem(std::move(dlg));
  return r;
}

void TDlgFrontend::DialogoAviso(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                                int iPfFuncao, const QJsonValue& oPfInformacoesComplementares) {
  TDlgMensagem& dlg = NovoDialogo(sPfMensagem, iPfUsuario, iPfFuncao, QLatin1Char('!'), 412);
  // Goes into the dialog, not into this object's member of the same name, which ToJson writes at
  // the top level.
  dlg.InformacoesComplementares = oPfInformacoesComplementares;
  dlg.AddBotao(std::make_unique<TDlgBotao>(QStringLiteral("Ok"), QLatin1Char('V'), QLatin1Char('L')));
  AtualizarInterrupcao(oPfInterrupcao);
}

void TDlgFrontend::DialogoAbortar(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                                  int iPfFuncao, const QJsonValue& oPfInformacoesComplementares) {
  TDlgMensagem& dlg = NovoDialogo(sPfMensagem, iPfUsuario, iPfFuncao, QLatin1Char('!'), 413);
  dlg.InformacoesComplementares = oPfInformacoesComplementares;
  dlg.AddBotao(std::make_unique<TDlgBotao>(QStringLiteral("Ok"), QLatin1Char('V'), QLatin1Char('L')));
  AtualizarInterrupcao(oPfInterrupcao);
}

void TDlgFrontend::DialogoConfirmacao(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                                      int iPfFuncao, const QString& sPfVarResposta) {
  TDlgMensagem& dlg = NovoDialogo(sPfMensagem, iPfUsuario, iPfFuncao, QLatin1Char('?'), 208);
  // The question does not wait for an answer: only the variable name is recorded, and the call
  // returns at once.
  dlg.VarResposta = sPfVarResposta;
  dlg.AddBotao(std::make_unique<TDlgBotao>(QStringLiteral("Sim"), QLatin1Char('U'), QLatin1Char('L')));
  dlg.AddBotao(std::make_unique<TDlgBotao>(QStringLiteral("Não"), QLatin1Char('D'), QLatin1Char('L')));
  AtualizarInterrupcao(oPfInterrupcao);
}

void TDlgFrontend::AtualizarInterrupcao(TDlgFrontInterruptType NovaInterrupcao) {
  // With itExit recorded, a later itAbort changes neither field; Limpar is what lets a new
  // interruption in.
  if (Interrupcao != itSemInterrupcao) return;
  Interrupcao = NovaInterrupcao;
  ErroProcesso = NovaInterrupcao != itSemInterrupcao;
}

int TDlgFrontend::AddDlgMensagem(std::unique_ptr<TDlgMensagem> NovoDlgMsg) {
  ListaDlgMsg.push_back(std::move(NovoDlgMsg));
  return static_cast<int>(ListaDlgMsg.size()) - 1;
}

int TDlgFrontend::AddRespostaFront(std::unique_ptr<TRespostaFront> NovaResposta) {
  ListaRespFront.push_back(std::move(NovaResposta));
  return static_cast<int>(ListaRespFront.size()) - 1;
}

QString TDlgFrontend::BuscarResposta(const QString& Variavel) const {
  // Searched from the end, so with answers "S" and then "N" to the same variable the result is
  // "N".
  for (auto it = ListaRespFront.rbegin(); it != ListaRespFront.rend(); ++it)
    if ((*it)->Variavel == Variavel) return QString((*it)->Resposta);
  return QString();
}

QString TDlgFrontend::BuscarMensagem(int iPfInd) const {
  // The test must come before the cast to size_t, which would turn -1 into a huge index.
  if (iPfInd < 0 || iPfInd >= TotalMsgs())
    throw EListError(QStringLiteral("Índice de mensagem fora dos limites (%1).").arg(iPfInd));
  return ListaDlgMsg[static_cast<size_t>(iPfInd)]->TextoDeConfirmacao;
}

void TDlgFrontend::Limpar() {
  Interrupcao = itSemInterrupcao;
  ErroProcesso = false;
  // Destroys the dialogs, so references and pointers to them end here. InformacoesComplementares
  // keeps its value.
  LimparListaDlgMsg();
}

QJsonObject TDlgFrontend::ToJson(bool SomenteLinhaDataSet) const {
  QJsonArray dialogos, respostas;
  for (const auto& d : ListaDlgMsg) dialogos.append(d->ToJson(SomenteLinhaDataSet));
  for (const auto& r : ListaRespFront) respostas.append(r->ToJson(SomenteLinhaDataSet));
  // The enum goes out as its number, 0 for itSemInterrupcao, 1 for itExit and 2 for itAbort, so
  // reordering the enum changes what the front end receives.
  return QJsonObject{{QStringLiteral("Interrupcao"), static_cast<int>(Interrupcao)},
                     {QStringLiteral("ListaDlgMsg"), dialogos},
                     {QStringLiteral("ErroProcesso"), ErroProcesso},
                     {QStringLiteral("ListaRespFront"), respostas},
                     {QStringLiteral("InformacoesComplementares"), InformacoesComplementares}};
}

QString TDlgFrontend::ToJsonString() const {
  return QString::fromUtf8(QJsonDocument(ToJson()).toJson(QJsonDocument::Compact));
}
