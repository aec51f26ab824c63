/*
 * Holds one dialog with the buttons it owns, and converts it to JSON by asking each button for its
 * own object and nesting the results in an array.
 */
#include "util/DlgMensagem.h"

#include <QJsonArray>
#include <QJsonDocument>

// Takes ownership of the button and returns its position, 0 for the first one added.
int TDlgMensagem::AddBotao(std::unique_ptr<TDlgBotao> NovoBotao) {
  ListaDeBotoes.push_back(std::move(NovoBotao));
  return static_cast<int>(ListaDeBotoes.size()) - 1;
}

void TDlgMensagem::LimparBotoes() { ListaDeBotoes.clear(); }

void TDlgMensagem::Limpar() {
  TextoDeConfirmacao.clear();
  // -1 and the blank icon are the same "none" values a new dialog starts with.
  FFuncao = -1;
  IdentificadorIcone = QLatin1Char(' ');
  UsuarioAprovador = -1;
  LimparBotoes();
}

QJsonObject TDlgMensagem::ToJson(bool SomenteLinhaDataSet) const {
  QJsonArray botoes;
  // The array keeps the order in which the buttons were added.
  for (const auto& b : ListaDeBotoes) botoes.append(b->ToJson(SomenteLinhaDataSet));
  return QJsonObject{{QStringLiteral("TextoDeConfirmacao"), TextoDeConfirmacao},
                     {QStringLiteral("FFuncao"), FFuncao},
                     {QStringLiteral("IdentificadorIcone"), QString(IdentificadorIcone)},
                     {QStringLiteral("UsuarioAprovador"), UsuarioAprovador},
                     {QStringLiteral("ListaDeBotoes"), botoes},
                     {QStringLiteral("InformacoesComplementares"), InformacoesComplementares},
                     {QStringLiteral("StatusCode"), StatusCode},
                     {QStringLiteral("VarResposta"), VarResposta}};
}

QString TDlgMensagem::ToJsonString() const {
  return QString::fromUtf8(QJsonDocument(ToJson()).toJson(QJsonDocument::Compact));
}
