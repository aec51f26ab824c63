// TdmFuncoesGeraisServer: the card-payment order query through the maker's web API, the Simova
// switch of a dealership and the CNPJ filter of downloaded fiscal documents.
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "general/dmGeralServer.h"
#include "util/QelHTTP.h"

// Returns text in both cases: the service's answer, or the message of the exception. The caller
// gets no exception for a failed request and has to tell the two apart by the content.
QString TdmFuncoesGeraisServer::BuscaPagamentoMundipagg(const QString& pOrder) {
  try {
    // The double slash after the route's name is the web API's own.
    const QString rota = QStringLiteral("/MundiPagg/ObterPedidoMundipagg//%1/%2/%3")
                             .arg(Aplicacao ? Aplicacao->Empresa() : 0)
                             .arg(Aplicacao ? Aplicacao->Revenda() : 0)
                             .arg(pOrder);
    // The web session's password comes first; the application's user password serves only when
    // there is no dmGeralServer.
    const QString senha = dmGeralServer ? dmGeralServer->SenhaSessaoWeb()
                                        : (Aplicacao ? Aplicacao->sPbSenhaUsuario() : QString());
    QString resposta;
    ExecutaRequisicaoAutenticada(Aplicacao ? Aplicacao->APIQuarnKovo() : QString(), rota, QStringLiteral("GET"),
                                 QString(), Aplicacao ? Aplicacao->LoginUsuario() : QString(), senha,
                                 Aplicacao ? Aplicacao->Usuario() : 0, nullptr, resposta);
    return resposta;
  } catch (const std::exception& e) {
    // The message goes through the credential mask because it is returned to the caller as an
    // ordinary result.
    return TdmGeralServer::MascaraCredenciais(QString::fromUtf8(e.what()));
  }
}

// Only a row holding exactly "S" turns the integration on. No row, a null, another value or a
// failed query all mean off.
bool TdmFuncoesGeraisServer::UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda) {
  try {
    const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
        QStringLiteral("select USA_INTEGRACAO from SIM_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
        {iPfEmpresa, iPfRevenda});
    return !l.isEmpty() && l.value(0).toString() == QLatin1String("S");
  } catch (const std::exception&) {
    return false;
  }
}

// With the option off, every document is accepted. With it on, the texts must be identical, so a
// CNPJ with punctuation does not match the same one in bare digits.
bool TdmFuncoesGeraisServer::VerificaCnpjDownloadRevenda(const QString& Cnpj) {
  if (!Aplicacao || !Aplicacao->DownloadDocCnpjRevenda()) return true;
  return Cnpj == Aplicacao->CNPJ();
}

int TdmFuncoesGeraisServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }
