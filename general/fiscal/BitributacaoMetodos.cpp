/*
 * Posts invoice data to the dual-taxation routes of the web API and hands the outcome back as
 * text. The posting methods add their route name and go through ExecutaRequisicao, which sends the
 * JSON with dmGeral, logs the result and turns a failure into a text, a file and a filled Error.
 * Error and FResponse are renewed by each such call, so a caller has to read Error before making
 * the next one. The balance and workshop-order operations skip that path and go straight to
 * dmGeral, while the consultation page is opened in a browser with a sign-in token.
 */
#include "general/fiscal/BitributacaoMetodos.h"

#include <QDir>
#include <QJsonDocument>
#include <QUuid>

#include "core/Aplicacao.h"
#include "general/DadosExternalLogin.h"
#include "general/UsuarioExternalLogin.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "general/fiscal/ApoioAPIFiscal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramaExterno.h"
#include "util/CustomIdHTTP.h"
#include "util/Log.h"

namespace {

// Joined between BaseAPI() and a route name with nothing added, so both slashes are needed.
const QString kRotaBitributacao = QStringLiteral("/Pecas/PecPecaDuasTributacoes/");
const QString kMsgBitributacaoNaoGravada =
    QStringLiteral("Informação da BITRIBUTAÇÃO não foi gravada\r\nPossível causa - acesso ao QUARN KOVO WEB");

}  // namespace

TBitributacaoMetodos::TBitributacaoMetodos() : Error(std::make_unique<TBitributacaoError>()) {}
TBitributacaoMetodos::~TBitributacaoMetodos() = default;

QJsonObject TBitributacaoMetodos::ToJson(bool UniversalTime) const {
  return QJsonObject{{QStringLiteral("Error"), Error ? Error->ToJson(UniversalTime) : QJsonObject()}};
}

void TBitributacaoMetodos::FromJson(const QJsonObject& o) {
  // Error is a public unique_ptr that a caller may have moved away, so it is recreated before
  // being filled. A text without "Error" hands an empty object on.
  if (!Error) Error = std::make_unique<TBitributacaoError>();
  Error->FromJson(o.value(QLatin1String("Error")).toObject());
}

// ---- Routes ----

QString TBitributacaoMetodos::GravaNotaPecPecaDuasTributacoes(const QString& PJSONEnvio) {
  return ExecutaRequisicao(kRotaBitributacao + QStringLiteral("GravaNotaPecPecaDuasTributacoes"),
                           QStringLiteral("POST"), PJSONEnvio);
}
QString TBitributacaoMetodos::ExclusaoNotaEntrada(const QString& PJSONEnvio) {
  // The route is named differently from the method; the text here is what the service receives.
  return ExecutaRequisicao(kRotaBitributacao + QStringLiteral("ExcluiNotaEntrada"), QStringLiteral("POST"),
                           PJSONEnvio);
}
QString TBitributacaoMetodos::PermiteCancelarExcluirNotaPecPecaDuasTributacoes(const QString& PJSONEnvio) {
  return ExecutaRequisicao(kRotaBitributacao + QStringLiteral("PermiteCancelarExcluirNotaPecPecaDuasTributacoes"),
                           QStringLiteral("POST"), PJSONEnvio);
}
QString TBitributacaoMetodos::CancelaNotaPecPecaDuasTributacoes(const QString& PJSONEnvio) {
  return ExecutaRequisicao(kRotaBitributacao + QStringLiteral("CancelaNotaPecPecaDuasTributacoes"),
                           QStringLiteral("POST"), PJSONEnvio);
}
QString TBitributacaoMetodos::ReprocessaNotasPendentes(const QString& PJSONEnvio) {
  // ExecutaRequisicao looks for this route name to choose how the reply is judged. If the name
  // changes in one place only, the reply is parsed as a single object instead.
  return ExecutaRequisicao(kRotaBitributacao + QStringLiteral("ReprocessaNotasPendentes"), QStringLiteral("POST"),
                           PJSONEnvio);
}
QString TBitributacaoMetodos::SelecionaNotaBiTributacoesPendetes(const QString& PJSONEnvio) {
  // The spelling of the route is part of the address sent, so it can change only together with the
  // service.
  return ExecutaRequisicao(kRotaBitributacao + QStringLiteral("SelecionaNotaBiTributacoesPendetes"),
                           QStringLiteral("POST"), PJSONEnvio);
}
QString TBitributacaoMetodos::ChamaGravaOSOfiPecaDuasTributacoes(const QString& /*PJSONEnvio*/) { return QString(); }

// Keeps one file per failure: the GUID in the name prevents two failures in the same second from
// sharing a file. In the time part "nn" stands for minutes, so 14:07:09 ends the name as 140709.
// mkpath also succeeds when the folder already exists.
void TBitributacaoMetodos::GravaArquivoErro(const QString& Envio, const QString& Erro) {
  const QString pasta = QDir::currentPath() + QStringLiteral("/BitributacaoErrors");
  if (!QDir().mkpath(pasta)) throw EInOutError(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
  const QString nome = pasta + QStringLiteral("/Bitributacao-") +
                       QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') +
                       FormatDateTime(QStringLiteral("ddmmyyyyhhnnss"), Now()) + QStringLiteral(".txt");
  ApoioAPIFiscal::GravaArquivoInteiro(nome, QStringLiteral("Envio: ") + Envio + QStringLiteral("\r\nErro: ") + Erro +
                                                QStringLiteral("\r\n"));
}

QString TBitributacaoMetodos::ExecutaRequisicao(const QString& Rota, const QString& Metodo, const QString& Corpo) {
  // Both results of the previous call are dropped first, so an old reply or error code cannot be
  // taken for this call's.
  FResponse.clear();
  Error = std::make_unique<TBitributacaoError>();
  const QString url = ApoioAPIFiscal::BaseAPI() + Rota;
  // What the error file records as sent: a GET has no body worth keeping, so its route is written
  // instead.
  const QString envio = Metodo == QLatin1String("GET") ? Rota : Corpo;
  const QString log = TdmGeralServer::ArquivoLogBitributacao();
  try {
    // The two checks raise inside the try on purpose, so a wrong method or a missing module ends
    // in the general handler like a failed connection, with file, log and warning.
    if (Metodo != QLatin1String("GET") && Metodo != QLatin1String("POST"))
      throw EIdException(QStringLiteral("Invalid Method"));
    if (!dmGeral) throw EIdException(QStringLiteral("O módulo geral não foi criado."));
    const QString resposta = dmGeral->RequisicaoJSON(url, Metodo, Corpo, true, ApoioAPIFiscal::Autentica());
    // This reply is judged by its text because it is expected to open with a list, which
    // AssignFromJSON would refuse. The match covers the first entry only and needs the exact
    // spacing: [{"Codigo":1,...},{"Codigo":0,...}] is logged as not OK. Only the log wording
    // depends on it; the reply is returned either way.
    if (Rota.contains(QLatin1String("ReprocessaNotasPendentes"))) {
      GravaLogRotativo(log,
                       resposta.contains(QLatin1String("[{\"Codigo\":0,"))
                           ? QStringLiteral("ReprocessaNotasPendentes Retorno OK ")
                           : QStringLiteral("ReprocessaNotasPendentes Retorno não OK "),
                       resposta);
    } else {
      TRetornoBitributacao retorno;
      // Raises EConvertError when the reply is not a JSON object, so such a reply reaches the
      // caller as a "Código Erro:" text even though the request itself went through. Codigo starts
      // at 1, so an object without that field is logged as an error.
      retorno.AssignFromJSON(resposta);
      if (retorno.Codigo == 0)
        GravaLogRotativo(log, QStringLiteral("Retorno OK "), retorno.Mensagem);
      else
        GravaLogRotativo(log, QStringLiteral("Retorno com Erro : "), resposta);
    }
    // Set last, after the reply was read and logged; an exception in those steps leaves the
    // failure text here instead.
    FResponse = resposta;
  } catch (const EIdHTTPProtocolException& e) {
    Error->error->code = QString::number(e.ErrorCode());
    // dmGeral was tested before the request that raised this, so it can be used here. The
    // exception's own message stands in when the server sent no body or the treated body comes out
    // empty.
    const QString corpo = e.ErrorMessage().isEmpty() ? QString() : dmGeral->TrataRetornoQuarnKovo(e.ErrorMessage());
    Error->error->_message = corpo.isEmpty() ? e.Message() : corpo;
    // For status 404 and message "X" this gives "Código Erro:404X}". It is not JSON, so a caller
    // must recognise it before parsing the result.
    FResponse = QStringLiteral("Código Erro:") + Error->error->code + Error->error->_message + QLatin1Char('}');
    // Error was created in this call and its languages are still empty, so the file gets _message
    // without the status code; the log line gets both. An EInOutError from here leaves the method,
    // as the handlers below do not cover this one.
    GravaArquivoErro(envio, Error->RetornaMensagemErro());
    GravaLogRotativo(log, QStringLiteral("Erro do retorno do Envio JSON Exception 1:"), FResponse);
  } catch (const EAbort&) {
    // Caught ahead of std::exception so that an abort passes to the caller without error file, log
    // entry or warning.
    throw;
  } catch (const std::exception& e) {
    // No HTTP status exists here, so code stays empty; that is how a caller tells this case from
    // an HTTP error.
    Error->error->_message = ApoioAPIFiscal::TextoFalha(e);
    FResponse = QStringLiteral("Código Erro:") + Error->error->_message + QLatin1Char('}');
    GravaArquivoErro(envio, Error->RetornaMensagemErro());
    GravaLogRotativo(log, QStringLiteral("Erro do retorno do Envio JSON Exception 2:"), FResponse);
    MessageDlgCaption(QStringLiteral("Aviso"), kMsgBitributacaoNaoGravada, mtWarning, mbOKOnly);
  }
  return FResponse;
}

// ---- Forwards to the general module ----

bool TBitributacaoMetodos::ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                          int NroLancamento) {
  // The five forwards need dmGeral to exist, leave Error and FResponse untouched and let
  // exceptions through to the caller.
  return dmGeral->ExclusaoItemOS(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
}

bool TBitributacaoMetodos::DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                                         double Quantidade) {
  return dmGeral->DevolveItemOS(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento, Quantidade);
}

bool TBitributacaoMetodos::Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato,
                                                                int NroOrcamento, int NroSolicitacao,
                                                                int NroLancamento, int ItemEstoque,
                                                                const QString& TipoOperacao) {
  return dmGeral->Orcamento_OperacoesNaPecPecaDuasTrib(Empresa, Revenda, Contato, NroOrcamento, NroSolicitacao,
                                                       NroLancamento, ItemEstoque, TipoOperacao);
}

void TBitributacaoMetodos::SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                                   const QString& SerieNotaFiscal,
                                                                   const QString& TipoTransacao, int Contador,
                                                                   int ItemEstoque, int OrdemItemNf,
                                                                   double quantidadeUtilizada) {
  // Takes the same invoice, item and line key as SomaQuantidadePecPecaDuasTributacoes, which
  // handles the quantity returned; a use and its return must carry the same key.
  dmGeral->SubtraiQuantidadePecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao,
                                                   Contador, ItemEstoque, OrdemItemNf, quantidadeUtilizada);
}

void TBitributacaoMetodos::SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                                const QString& SerieNotaFiscal,
                                                                const QString& TipoTransacao, int Contador,
                                                                int ItemEstoque, int OrdemItemNf,
                                                                double quantidadeDevolvida) {
  dmGeral->SomaQuantidadePecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao,
                                                Contador, ItemEstoque, OrdemItemNf, quantidadeDevolvida);
}

// ---- Consultation page ----

void TBitributacaoMetodos::AbreTelaExternaConsultaMovimentoBiTributacao(
    const TFiltrosConsultaMovimentoBiTributacao& FiltrosConsultaMovimentoBiTributacao) {
  TDadosExternalLogin dados;
  // Without an application object the page opens with company and dealership 0 and an empty login.
  dados.empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  dados.revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  dados.user = std::make_unique<TUsuarioExternalLogin>();
  dados.user->login = Aplicacao ? Aplicacao->LoginUsuario() : QString();
  dados.pathFrontend = QStringLiteral("consulta-bi-tributacao");
  // The filters travel inside the sign-in data, with their dates in local time.
  dados.data = FiltrosConsultaMovimentoBiTributacao.ToJson(false);
  const QByteArray json = QJsonDocument(dados.ToJson(false)).toJson(QJsonDocument::Compact);
  // The token follows the "#", a part of the address that a browser does not send in its page
  // request.
  const QString endereco = (Aplicacao ? Aplicacao->URLQuarnKovo() : QString()) +
                           QStringLiteral("/#/externallogin?token=") + TdmGeral::Base64MIME(json);
  IniciaNavegadorApp(QStringLiteral("chrome.exe"), endereco);
}
