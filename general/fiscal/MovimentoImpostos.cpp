/*
 * Sends one tax-calculation request and turns its outcome into a reply text, an error text or an
 * abort. Two name-to-member tables drive the JSON of the request and response classes, so reading
 * and writing share one list of fields. BuscaMovimentoImpostos stores the log path and the trace
 * switch in the object before ExecutaRequisicao runs, and the log writer depends on that path. A
 * call replaces Error, so it must be read before the next call on the same object.
 */
#include "general/fiscal/MovimentoImpostos.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "general/fiscal/ApoioAPIFiscal.h"
#include "platform/ui/Dialogs.h"
#include "util/CustomIdHTTP.h"

namespace {

using CamposJSON::TCampo;

// Pairs each JSON name with the request member that holds it, for both ToJson and FromJson. A
// member added to the class is neither sent nor read until it has a row here.
const std::vector<TCampo<TRequest_RetornaMovimentoImpostos>>& CamposRequisicao() {
  using T = TRequest_RetornaMovimentoImpostos;
  static const std::vector<TCampo<T>> c{{"Empresa", &T::Empresa},
                                        {"Revenda", &T::Revenda},
                                        {"OrigemDaTabelaImpostos", &T::OrigemDaTabelaImpostos},
                                        {"RealizaGravacao", &T::RealizaGravacao},
                                        {"Contato", &T::Contato},
                                        {"DataMovimentacao", &T::DataMovimentacao},
                                        {"CodigoCliente", &T::CodigoCliente},
                                        {"UFCliente", &T::UFCliente},
                                        {"CodMunicipioCliente", &T::CodMunicipioCliente},
                                        {"CategoriaCliente", &T::CategoriaCliente},
                                        {"VeiculoServico", &T::VeiculoServico},
                                        {"NCM", &T::NCM},
                                        {"ItemEstoque", &T::ItemEstoque},
                                        {"BaseCalculo", &T::BaseCalculo},
                                        {"TipoTransacao", &T::TipoTransacao},
                                        {"PropostaVeiculo", &T::PropostaVeiculo},
                                        {"NegociacaoVeiculo", &T::NegociacaoVeiculo},
                                        {"OrdemItem", &T::OrdemItem},
                                        {"NroOs", &T::NroOs},
                                        {"NroLancamento", &T::NroLancamento},
                                        {"NroSolicitacao", &T::NroSolicitacao},
                                        {"NroLancamentoSol", &T::NroLancamentoSol},
                                        {"NBSServico", &T::NBSServico},
                                        {"Quantidade", &T::Quantidade}};
  return c;
}

// Takes the JSON name from the member's own name: CAMPO(ValorCbs) becomes {"ValorCbs",
// &T::ValorCbs}. Renaming a response member therefore also changes the name looked for in the
// reply. It needs an alias T where it is used.
#define CAMPO(n) {#n, &T::n}
const std::vector<TCampo<TResponse_GeraMovimentoImpostos>>& CamposResposta() {
  using T = TResponse_GeraMovimentoImpostos;
  static const std::vector<TCampo<T>> c{
      CAMPO(CstCbsIbs),
      CAMPO(CodClassifIbsCbs),
      CAMPO(CstIs),
      CAMPO(CodClassTribIs),
      CAMPO(VItemRefTrib),
      CAMPO(BaseCbsIbs),
      CAMPO(AliquotaCbs),
      CAMPO(AliquotaEfetivaCbs),
      CAMPO(ValorCbs),
      CAMPO(ValorCbsIsento),
      CAMPO(AliquotaIbsEstadual),
      CAMPO(AliquotaEfetivaIbsEstadual),
      CAMPO(ValorIbsEstadual),
      CAMPO(AliquotaIbsMunicipal),
      CAMPO(AliquotaEfetivaIbsMunicipal),
      CAMPO(ValorIbsMunicipal),
      CAMPO(ValorIbsIsento),
      CAMPO(BaseIs),
      CAMPO(AliquotaIs),
      CAMPO(ValorIs),
      CAMPO(ReducaoAliquotaCbs),
      CAMPO(ReducaoAliquotaIbsMun),
      CAMPO(ReducaoAliquotaIbsEst),
      CAMPO(DiferimentoCbs),
      CAMPO(DiferimentoIbsEstadual),
      CAMPO(DiferimentoIbsMunicipal),
      CAMPO(ValorDiferimentoCbs),
      CAMPO(ValorDiferimentoIbsEstadual),
      CAMPO(ValorDiferimentoIbsMunicipal),
      CAMPO(CstReg),
      CAMPO(ClassifTribReg),
      CAMPO(AliquotaIbsUfReg),
      CAMPO(TribIbsUfReg),
      CAMPO(AliquotaIbsMunReg),
      CAMPO(TribIbsMunReg),
      CAMPO(AliquotaCbsReg),
      CAMPO(TribCbsReg),
      CAMPO(AliquotaIbsUfGov),
      CAMPO(TribIbsUfGov),
      CAMPO(AliquotaIbsMunGov),
      CAMPO(TribIbsMunGov),
      CAMPO(AliquotaCbsGov),
      CAMPO(TribCbsGov),
      CAMPO(EhSuframa),
      CAMPO(EhOrgaoPublico),
      CAMPO(ServidorPublico),
      CAMPO(TipoEnteGov),
      CAMPO(PercentualRedutorGov),
      CAMPO(TipoOperGov),
      CAMPO(EhZonaFranca),
      CAMPO(EhPessoaJuridica),
      CAMPO(EhNullGrupoIs),
      CAMPO(EhNullGrupoRegular),
      CAMPO(IdCstIs),
      CAMPO(IdCstIbsCbs),
      CAMPO(IdCstIbsCbsReg),
      CAMPO(IdReferenciaCst),
      CAMPO(CodClassifPresumido),
      CAMPO(PercentualCredPresIbs),
      CAMPO(PercentualCredPresCbs),
      CAMPO(BaseCalculoCredPresumido),
      CAMPO(ValorCredPresIbs),
      CAMPO(ValorCredPresCbs),
      CAMPO(ValorEstCredIbs),
      CAMPO(ValorEstCredCbs),
      CAMPO(LogNFChave)};
  return c;
}
#undef CAMPO

const QString kApiNaoEncontrada = QStringLiteral(
    "[Erro 3802] Erro ao encontrar API BuscaCalcularMovimentoImpostos da ROTA=/api/fiscal/tributacao : QuarnKovo Web "
    "desatualizado ou parado.\r Erro ao encontrar API BuscaCalcularMovimentoImpostos da ROTA=/api/fiscal/tributacao : "
    "QuarnKovo Web desatualizado ou parado.");
// Ends with "log: " because the log path is appended straight after it; keep this part last in any
// message built from it.
const QString kProblemasResposta = QStringLiteral(
    "[Erro 3801] Problemas no recebimento da resposta do retorno do Cálculo  dos impostos CBS / IBS/ IS! Para mais "
    "detalhes, veja no arquivo de log: ");

// A method other than GET or POST: refused before anything is sent.
class EMetodoInvalido : public Exception {
 public:
  EMetodoInvalido() : Exception(QStringLiteral("Invalid Method")) {}
};

}  // namespace

QJsonObject TRequest_RetornaMovimentoImpostos::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposRequisicao(), UniversalTime);
}
void TRequest_RetornaMovimentoImpostos::FromJson(const QJsonObject& o) { CamposJSON::Le(*this, CamposRequisicao(), o); }

QJsonObject TResponse_GeraMovimentoImpostos::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposResposta(), UniversalTime);
}
void TResponse_GeraMovimentoImpostos::FromJson(const QJsonObject& o) { CamposJSON::Le(*this, CamposResposta(), o); }

// error is dereferenced with no null test here and in the JSON methods below. The constructor
// fills it, so code that moves the public pointer out must put a model back.
QString TMovimentoImpostosError::RetornaMensagemErro() const { return ApoioAPIFiscal::MensagemErroPtBr(*error); }

QJsonObject TMovimentoImpostosError::ToJson(bool /*UniversalTime*/) const {
  return QJsonObject{{QStringLiteral("error"), ApoioAPIFiscal::ModeloErroParaJson(*error)}};
}

void TMovimentoImpostosError::FromJson(const QJsonObject& o) {
  ApoioAPIFiscal::ModeloErroDeJson(*error, o.value(QLatin1String("error")).toObject());
}

// ---------------------------------------------------------------------------------------------

TMovimentoImpostosMetodos::TMovimentoImpostosMetodos() : Error(std::make_unique<TMovimentoImpostosError>()) {}
TMovimentoImpostosMetodos::~TMovimentoImpostosMetodos() = default;

QJsonObject TMovimentoImpostosMetodos::ToJson(bool UniversalTime) const {
  // Nests two levels that differ in case: "Error" here, "error" inside it. A null Error is written
  // as an empty object.
  return QJsonObject{{QStringLiteral("Error"), Error ? Error->ToJson(UniversalTime) : QJsonObject()}};
}

void TMovimentoImpostosMetodos::FromJson(const QJsonObject& o) {
  // Error is public and may have been moved away, so it is recreated before being filled.
  if (!Error) Error = std::make_unique<TMovimentoImpostosError>();
  Error->FromJson(o.value(QLatin1String("Error")).toObject());
}

QString TMovimentoImpostosMetodos::MensagemM3802() {
  return kApiNaoEncontrada + kProblemasResposta;
}
QString TMovimentoImpostosMetodos::MensagemM3802b() { return kApiNaoEncontrada; }
QString TMovimentoImpostosMetodos::MensagemM3800() {
  return QStringLiteral(
             "[Erro 3800] Não foi possível localizar os dados para calcular os Impostos CBS / IBS / IS - entre em "
             "contato com o suporte.") +
         kProblemasResposta;
}

// Appends by reading the whole log, adding two lines and writing everything back, so the cost
// grows with the file. The stamp is taken once so that both lines carry the same one.
void TMovimentoImpostosMetodos::GravaLogDuasLinhas(const QString& Rotulo, const QString& Texto) {
  const QString carimbo = FormatDateTime(QStringLiteral("ddmmyyyyhhnnss"), Now());
  QString conteudo = ApoioAPIFiscal::LeArquivo(FArquivoLog);
  // A log whose last line was left unfinished gets its line break first, so the new stamp starts a
  // line of its own.
  if (!conteudo.isEmpty() && !conteudo.endsWith(QLatin1Char('\n'))) conteudo += QLatin1Char('\n');
  conteudo += carimbo + QStringLiteral(" Envio: ") + Rotulo + QLatin1Char('\n') + carimbo + QStringLiteral(" Erro.: ") +
              Texto + QLatin1Char('\n');
  ApoioAPIFiscal::GravaArquivoInteiro(FArquivoLog, conteudo);
}

QString TMovimentoImpostosMetodos::BuscaMovimentoImpostos(const QString& PJSONEnvio, const QString& sPfFileLog) {
  FArquivoLog = sPfFileLog;
  FDepura = false;
  try {
    // Looked up on each call, so creating or deleting the file switches tracing without a restart.
    // A failure of the lookup leaves tracing off and does not stop the request.
    FDepura = QFile::exists(QDir::currentPath() + QStringLiteral("/savrelFiscal.ini"));
  } catch (...) {
    FDepura = false;
  }
  return ExecutaRequisicao(Rota(), QStringLiteral("POST"), PJSONEnvio);
}

// Sorts the outcome by exception type. An HTTP status error becomes text and carries on below the
// try block, while a refused method or another failure is logged, shown and ends in EAbort. An
// exception from a log write inside a handler is not caught by the sibling handlers, so it leaves
// the method before the box is shown.
QString TMovimentoImpostosMetodos::ExecutaRequisicao(const QString& Rota, const QString& Metodo,
                                                     const QString& Corpo) {
  FResponse.clear();
  Error = std::make_unique<TMovimentoImpostosError>();
  QString url = ApoioAPIFiscal::BaseAPI() + Rota;
  // Runs on the joined text, so quotes around the base do not end up in the middle of the URL.
  url.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
  const QString envio = Metodo == QLatin1String("GET") ? Rota : Corpo;
  QString resposta, textoErro;
  try {
    if (Metodo != QLatin1String("GET") && Metodo != QLatin1String("POST")) throw EMetodoInvalido();
    if (!dmGeral) throw EIdException(QStringLiteral("O módulo geral não foi criado."));
    // Tracing sits inside the try, so a trace that cannot be written is handled as a failure of
    // the call, even when it is the reply that was being traced.
    if (FDepura) GravaLogDuasLinhas(QStringLiteral("debugando JSONEnvio:"), Corpo);
    resposta = dmGeral->RequisicaoJSON(url, Metodo, Corpo, true, ApoioAPIFiscal::Autentica());
    if (FDepura) GravaLogDuasLinhas(QStringLiteral("debugando JSONRetorno:"), resposta);
  } catch (const EIdHTTPProtocolException& e) {
    auto& m = *Error->error;
    m.code = QString::number(e.ErrorCode());
    // The exception's own message stands in when there is no body. dmGeral can be used here
    // because the status error comes from the request, made after the null test.
    m._message = e.ErrorMessage().isEmpty() ? e.Message() : dmGeral->TrataRetornoQuarnKovo(e.ErrorMessage());
    GravaLogDuasLinhas(envio, QStringLiteral("Código Erro:") + m.code + m._message + QLatin1Char('}'));
    bool tratado = false;
    if (m._message.startsWith(QLatin1Char('{'))) {
      // A body that is not a JSON object is read as plain text below.
      QJsonParseError erro;
      const QJsonDocument doc = QJsonDocument::fromJson(m._message.toUtf8(), &erro);
      if (erro.error == QJsonParseError::NoError && doc.isObject()) {
        // Set for any JSON object, even one without MensagemDeErro. In that case textoErro stays
        // empty and the call ends with the 3800 box and an empty result.
        tratado = true;
        const QJsonObject o = doc.object();
        if (o.contains(QLatin1String("MensagemDeErro")))
          textoErro = o.value(QLatin1String("MensagemDeErro")).toVariant().toString() + QStringLiteral(". [Erro: ") +
                      m.code + QLatin1Char(']');
      }
    }
    // Status 404 with the message "abc" gives "[Mensagem: abc] [Erro: 404]", while status 400 with
    // {"MensagemDeErro":"abc"} gives "abc. [Erro: 400]" above.
    if (!tratado)
      textoErro = QStringLiteral("[Mensagem: ") + m._message + QStringLiteral("] [Erro: ") + m.code + QLatin1Char(']');
    FResponse = textoErro;
  } catch (const EMetodoInvalido& e) {
    Error->error->_message = e.Message();
    GravaLogDuasLinhas(envio, QStringLiteral("Código Erro:") + e.Message() + QLatin1Char('}'));
    MessageDlg(MensagemM3802b() + FArquivoLog, mtError, mbOKOnly);
    FResponse.clear();
    throw EAbort();
  } catch (const EAbort&) {
    // Stands before the general handler so that an abort raised during the request passes on
    // without a log entry or a second box.
    throw;
  } catch (const std::exception& e) {
    Error->error->_message = ApoioAPIFiscal::TextoFalha(e);
    FResponse = QStringLiteral("Código Erro:") + Error->error->_message + QLatin1Char('}');
    GravaLogDuasLinhas(envio, FResponse);
    MessageDlg(MensagemM3802() + FArquivoLog, mtError, mbOKOnly);
    throw EAbort();
  }
  // Only a request that returned normally fills resposta, so after a status error control goes on
  // to textoErro.
  if (!resposta.isEmpty()) {
    FResponse = resposta;
    return FResponse;
  }
  if (!textoErro.isEmpty()) {
    MessageDlg(textoErro, mtError, mbOKOnly);
    return textoErro;
  }
  MessageDlg(MensagemM3800() + FArquivoLog, mtError, mbOKOnly);
  return QString();
}
