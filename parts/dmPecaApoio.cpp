/*
 * Gives the parts routines one way to reach the database, the user and the web API. The functions
 * that depend on a global test it first: a missing connection or general module raises an
 * exception with its own text, while a missing application falls back to a plain dialog or to a
 * route with no base address.
 */
#include "parts/dmPecaApoio.h"

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/SQLConnection.h"
#include "util/CustomIdHTTP.h"

namespace ApoioPeca {

TSQLConnection* Conexao() {
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Conexão não informada."));
  return dmConexao->SQLConnection;
}

void Mostra(const QString& Texto, TMsgDlgType Tipo) {
  if (Aplicacao)
    Aplicacao->ExibeMensagemDlgAplicacao(Texto, Tipo, MsgButtons({mbOK}));
  else
    MessageDlg(Texto, Tipo, MsgButtons({mbOK}));
}

QString SemAspas(QString Texto) { return Texto.remove(QLatin1Char('"')); }

QString Url(const QString& Rota) { return (Aplicacao ? Aplicacao->APIQuarnKovo() : QString()) + Rota; }

QString Requisicao(const QString& Url, const QString& Metodo, const QString& Corpo, bool AjustaCodificacao) {
  if (!dmGeral) throw Exception(QStringLiteral("Módulo geral não criado."));
  return dmGeral->RequisicaoJSON(Url, Metodo, Corpo, AjustaCodificacao, true);
}

QString TextoDaFalha(const std::exception& e) {
  // Tested before the general Exception, so that the body the server sent wins over the message;
  // an empty body falls back to the message.
  if (const auto* h = dynamic_cast<const EIdHTTPProtocolException*>(&e))
    return h->ErrorMessage().isEmpty() ? h->Message() : h->ErrorMessage();
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

QString Cliente(int Empresa, int Revenda) { return QString::number(Empresa) + QLatin1Char('.') + QString::number(Revenda); }

}  // namespace ApoioPeca
