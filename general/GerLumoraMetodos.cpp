/*
 * Turns each loyalty operation into one web API request and its reply into a model. The overloads
 * with loose parameters fill a request model and hand it to the overload that sends it. All
 * requests pass through ChamaLumora, which needs the global dmGeral to exist.
 */
#include "general/GerLumoraMetodos.h"

#include <QJsonDocument>

#include "core/Aplicacao.h"
#include "general/dmGeral.h"

namespace {

// Text that is not a JSON object, an array included, gives an empty object, so the model read from
// it keeps its defaults, just as with an empty reply.
QJsonObject ObjetoRespostaLumora(const QString& resposta) {
  return QJsonDocument::fromJson(resposta.toUtf8()).object();
}

QString ChamaLumora(const QString& url, const QString& metodo, const QString& corpo) {
  if (!dmGeral) throw Exception(QStringLiteral("Módulo geral não criado."));
  return dmGeral->RequisicaoJSON(url, metodo, corpo, true, true);
}

}  // namespace

// The address is read once, here: a later change in Aplicacao does not reach this object. Without
// Aplicacao it stays empty and the routes have no host.
TGerLumoraMetodos::TGerLumoraMetodos() : FUrlBase(Aplicacao ? Aplicacao->APIQuarnKovo() : QString()) {}

std::unique_ptr<TLumoraConfiguracaoModel> TGerLumoraMetodos::GetConfiguracaoLumora(int PEmpresa, int PRevenda) {
  auto r = std::make_unique<TLumoraConfiguracaoModel>();
  // arg applies to the literal alone, before the base address is joined, so a % in the address is
  // left untouched. Company 1 and dealership 2 end the route in /1/2.
  const QString resposta = ChamaLumora(
      FUrlBase + QStringLiteral("/Geral/Cadastros/CadastrosLumora/ObterCadastroLumora/%1/%2").arg(PEmpresa).arg(PRevenda),
      QStringLiteral("GET"), QString());
  if (!resposta.trimmed().isEmpty()) r->FromJson(ObjetoRespostaLumora(resposta));
  return r;
}

std::unique_ptr<TClienteLumoraResult> TGerLumoraMetodos::ConsultaClienteLumora(
    const TLumoraConsultaClienteRequest& PPayload) {
  auto r = std::make_unique<TClienteLumoraResult>();
  const QString resposta =
      ChamaLumora(FUrlBase + QStringLiteral("/Lumora/ConsultaCliente"), QStringLiteral("POST"), PPayload.ToJson());
  if (!resposta.trimmed().isEmpty()) r->FromJson(ObjetoRespostaLumora(resposta));
  // The pointer is never null; callers judge the outcome by the fields, since a reply with
  // IsException true is returned and not raised.
  return r;
}

std::unique_ptr<TClienteLumoraResult> TGerLumoraMetodos::ConsultaClienteLumora(const QString& PCPF, int PEmpresa,
                                                                               int PRevenda, int PTenantId) {
  TLumoraConsultaClienteRequest req;
  req.Empresa = PEmpresa;
  req.Revenda = PRevenda;
  req.Payload.documentoFidelidade = PCPF;
  // The tenant number travels as the store code, in text form. Payload fields not set here are
  // still sent, with their defaults.
  req.Payload.codigoLoja = QString::number(PTenantId);
  req.Payload.consultaCompleta = true;
  req.Payload.retornaFinalidadesAceite = true;
  return ConsultaClienteLumora(req);
}

void TGerLumoraMetodos::CadastraClienteLumora(const TLumoraCadastraClienteRequestModel& PPayload) {
  // The reply is not read, so only an exception tells the caller of a failure.
  ChamaLumora(FUrlBase + QStringLiteral("/Lumora/CadastraCliente"), QStringLiteral("POST"), PPayload.ToJson());
}

void TGerLumoraMetodos::CadastraClienteLumora(int PEmpresa, int PRevenda, int PCliente, int PCodigoLoja) {
  TLumoraCadastraClienteRequestModel req;
  req.Empresa = PEmpresa;
  req.Revenda = PRevenda;
  req.CodigoCliente = PCliente;
  req.CodigoLoja = QString::number(PCodigoLoja);
  CadastraClienteLumora(req);
}
