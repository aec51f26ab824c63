/*
 * Asks the web API for the registration data of the developer company and returns the reply as raw
 * text. PreencheSessao fills a request from the session, its JSON goes to BuscaEmpresaDesenvedora,
 * and ExecutaRequisicao posts it; the response class maps the fields of such a reply. The failures
 * end differently: an HTTP error returns an empty text with Error filled, an empty reply shows a
 * message first, and any other failure shows a message and raises EAbort. Error and FResponse
 * belong to the last call only.
 */
#include "general/fiscal/EmpresaDesenvolvedora.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QSaveFile>
#include <QUuid>

#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "general/fiscal/ApoioAPIFiscal.h"
#include "platform/ui/Dialogs.h"
#include "util/CustomIdHTTP.h"
#include "util/Log.h"

namespace {

using CamposJSON::TCampo;

// The one list behind both ToJson and FromJson, so a field added here travels both ways. It is
// built on the first call and lives until the program ends, which makes returning a reference
// valid.
const std::vector<TCampo<TRequest_RetornaEmpresaDesenvolvedora>>& CamposRequisicao() {
  using T = TRequest_RetornaEmpresaDesenvolvedora;
  static const std::vector<TCampo<T>> c{
      {"Empresa", &T::Empresa}, {"Revenda", &T::Revenda}, {"Consolidado", &T::Consolidado}, {"Vigencia", &T::Vigencia}};
  return c;
}

// The texts are the JSON keys looked up in the reply. A misspelt key raises nothing: the member
// just keeps its default.
const std::vector<TCampo<TResponse_GerEmpresaDesenvolvedora>>& CamposResposta() {
  using T = TResponse_GerEmpresaDesenvolvedora;
  static const std::vector<TCampo<T>> c{{"CnpjEmpresaDesenv", &T::CnpjEmpresaDesenv},
                                        {"RazaoSocialDesenv", &T::RazaoSocialDesenv},
                                        {"NomeFantasiaDesenv", &T::NomeFantasiaDesenv},
                                        {"InscricaoEstadualDesenv", &T::InscricaoEstadualDesenv},
                                        {"InscricaoMunicipalDesenv", &T::InscricaoMunicipalDesenv},
                                        {"EnderecoDesenv", &T::EnderecoDesenv},
                                        {"NroEnderecoDesenv", &T::NroEnderecoDesenv},
                                        {"BairroDesenv", &T::BairroDesenv},
                                        {"CidadeDesenv", &T::CidadeDesenv},
                                        {"CepDesenv", &T::CepDesenv},
                                        {"UfDesenv", &T::UfDesenv},
                                        {"ComplementoDesenv", &T::ComplementoDesenv},
                                        {"TelefoneDesenv", &T::TelefoneDesenv},
                                        {"ResponsavelTecnicoDesenv", &T::ResponsavelTecnicoDesenv},
                                        {"EmailDesenv", &T::EmailDesenv},
                                        {"VigenciaInicial", &T::VigenciaInicial},
                                        {"VigenciaFinal", &T::VigenciaFinal}};
  return c;
}

const QString kMsgVazio =
    QStringLiteral("Não foi possível localizar os dados da empresa desenvolvedora - entre em contato com o suporte");
const QString kMsgFalha =
    QStringLiteral("Erro ao encontrar API buscaEmpresaDesenvolvedora : QuarnKovo Web desatualizado ou parado.");

}  // namespace

// ---------------------------------------------------------------------------------------------

void TRequest_RetornaEmpresaDesenvolvedora::PreencheSessao() {
  // Session values replace whatever the request held, with 0 for both when there is no application
  // object. Call it before ToJson, and set any different value after it.
  Empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  Revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  Consolidado = QStringLiteral("S");
  // Today by this machine's clock, as plain text; it is not a date-time field, so UniversalTime
  // does not shift it.
  Vigencia = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QJsonObject TRequest_RetornaEmpresaDesenvolvedora::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposRequisicao(), UniversalTime);
}
void TRequest_RetornaEmpresaDesenvolvedora::FromJson(const QJsonObject& o) { CamposJSON::Le(*this, CamposRequisicao(), o); }

QJsonObject TResponse_GerEmpresaDesenvolvedora::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposResposta(), UniversalTime);
}
void TResponse_GerEmpresaDesenvolvedora::FromJson(const QJsonObject& o) { CamposJSON::Le(*this, CamposResposta(), o); }

QString TEmpresaDesenvolvedoraError::RetornaMensagemErro() const {
  return ApoioAPIFiscal::MensagemErroPtBr(*error);
}

// UniversalTime has no effect here; the error is written the same way for both values.
QJsonObject TEmpresaDesenvolvedoraError::ToJson(bool /*UniversalTime*/) const {
  return QJsonObject{{QStringLiteral("error"), ApoioAPIFiscal::ModeloErroParaJson(*error)}};
}

void TEmpresaDesenvolvedoraError::FromJson(const QJsonObject& o) {
  // A text without "error" hands an empty object to the helper instead of failing.
  ApoioAPIFiscal::ModeloErroDeJson(*error, o.value(QLatin1String("error")).toObject());
}

// ---------------------------------------------------------------------------------------------

TEmpresaDesenvolvedoraMetodos::TEmpresaDesenvolvedoraMetodos() : Error(std::make_unique<TEmpresaDesenvolvedoraError>()) {}
TEmpresaDesenvolvedoraMetodos::~TEmpresaDesenvolvedoraMetodos() = default;

QJsonObject TEmpresaDesenvolvedoraMetodos::ToJson(bool UniversalTime) const {
  return QJsonObject{{QStringLiteral("Error"), Error ? Error->ToJson(UniversalTime) : QJsonObject()}};
}

void TEmpresaDesenvolvedoraMetodos::FromJson(const QJsonObject& o) {
  // FromJson also works after a caller has moved the public Error away.
  if (!Error) Error = std::make_unique<TEmpresaDesenvolvedoraError>();
  Error->FromJson(o.value(QLatin1String("Error")).toObject());
}

// The log goes to the system's temporary folder, while the error files go under the current
// folder.
QString TEmpresaDesenvolvedoraMetodos::ArquivoLogEmpresaDesenvolvedora() {
  return QDir::tempPath() + QStringLiteral("/LogBuscaEmpresaDesenvolvedora.txt");
}

// A caller must be ready for an empty result, after an HTTP error or an empty reply, and for
// EAbort after other failures.
QString TEmpresaDesenvolvedoraMetodos::BuscaEmpresaDesenvedora(const QString& PJSONEnvio) {
  return ExecutaRequisicao(Rota(), QStringLiteral("POST"), PJSONEnvio);
}

void TEmpresaDesenvolvedoraMetodos::GravaArquivoErro(const QString& Envio, const QString& Erro) {
  const QString pasta = QDir::currentPath() + QStringLiteral("/BuscaEmpresaDesenErrors");
  // mkpath accepts an existing folder, so this raises only when the folder cannot be made. Called
  // from a handler, that exception replaces the failure being handled and skips the log and the
  // message.
  if (!QDir().mkpath(pasta)) throw EInOutError(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
  const QString nome = pasta + QStringLiteral("/BuscaEmpresaDesen-") +
                       QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') +
                       FormatDateTime(QStringLiteral("ddmmyyyyhhnnss"), Now()) + QStringLiteral(".txt");
  ApoioAPIFiscal::GravaArquivoInteiro(nome, QStringLiteral("Envio: ") + Envio + QStringLiteral("\r\nErro: ") + Erro +
                                                QStringLiteral("\r\n"));
}

QString TEmpresaDesenvolvedoraMetodos::ExecutaRequisicao(const QString& Rota, const QString& Metodo,
                                                         const QString& Corpo) {
  // The emptiness test at the end relies on this: without it, an empty reply would return the text
  // of the previous call.
  FResponse.clear();
  Error = std::make_unique<TEmpresaDesenvolvedoraError>();
  const QString url = ApoioAPIFiscal::BaseAPI() + Rota;
  const QString envio = Metodo == QLatin1String("GET") ? Rota : Corpo;
  try {
    if (Metodo != QLatin1String("GET") && Metodo != QLatin1String("POST")) throw EIdException(QStringLiteral("Invalid Method"));
    // Raised inside the try, so a missing module is recorded, shown and turned into EAbort like a
    // connection failure.
    if (!dmGeral) throw EIdException(QStringLiteral("O módulo geral não foi criado."));
    const QString resposta = dmGeral->RequisicaoJSON(url, Metodo, Corpo, true, ApoioAPIFiscal::Autentica());
    if (!resposta.isEmpty()) FResponse = resposta;
  } catch (const EIdHTTPProtocolException& e) {
    Error->error->code = QString::number(e.ErrorCode());
    // The server's body is preferred, since it says more than the status line; the exception's
    // message is used when there is no body.
    Error->error->_message = e.ErrorMessage().isEmpty() ? e.Message() : e.ErrorMessage();
    // Status 500 with message "X" gives "Código Erro:500X}". The text goes to the file and the log
    // only; the caller finds the same parts in Error.
    const QString texto = QStringLiteral("Código Erro:") + Error->error->code + Error->error->_message + QLatin1Char('}');
    GravaArquivoErro(envio, texto);
    GravaLogRotativo(ArquivoLogEmpresaDesenvolvedora(), QStringLiteral("Erro do retorno do Envio JSON Exception 1:"), texto);
    // Returns at once, so the message for an empty reply below is not shown and the user sees no
    // dialog from here. Error's code tells the caller this case from an empty reply.
    return QString();
  } catch (const EAbort&) {
    // An abort raised during the request passes on unrecorded; the next handler would have logged
    // it and shown a message.
    throw;
  } catch (const std::exception& e) {
    Error->error->_message = ApoioAPIFiscal::TextoFalha(e);
    const QString texto = QStringLiteral("Código Erro:") + Error->error->_message + QLatin1Char('}');
    GravaArquivoErro(envio, texto);
    GravaLogRotativo(ArquivoLogEmpresaDesenvolvedora(), QStringLiteral("Erro do retorno do Envio JSON Exception 2:"), texto);
    MessageDlg(kMsgFalha, mtError, mbOKOnly);
    FResponse.clear();
    // The user has already been told, so the caller's work is ended with the silent exception
    // instead of a second error. Error keeps the failure's text, with an empty code.
    throw EAbort();
  }
  // Reached only when the request ended without an exception, so an empty FResponse here means
  // that the server answered with nothing.
  if (FResponse.isEmpty()) {
    MessageDlg(kMsgVazio, mtError, mbOKOnly);
    return QString();
  }
  return FResponse;
}
