// The NF-e services the general-functions server publishes (the NF-e library connects them) and
// the SAT sale start over them.
#include "general/functions/dmFuncoesGeraisServer.h"

#include <QDir>

#include "core/Aplicacao.h"
#include "util/Log.h"

namespace {

// Marked noreturn because the callers go straight on to use the service after their test. The
// message carries the name of the method that was called.
[[noreturn]] void SemServicosNFe(const char* Metodo) {
  throw EServicosNFeIndisponiveis(
      QString::fromUtf8("Os serviços de NF-e não estão ligados a este programa (%1).").arg(QLatin1String(Metodo)));
}

}  // namespace

// Replaces the whole set at once: a service left empty in the new set is no longer available, even
// if it was connected before.
void TdmFuncoesGeraisServer::LigaServicosNFe(TServicosNFeFuncoesGerais Servicos) { FServicosNFe = std::move(Servicos); }

// True only when these four services are all connected. IniciaVendaSat is not part of the answer;
// IniciaVendaSatNorvel tests for it itself.
bool TdmFuncoesGeraisServer::ServicosNFeLigados() const {
  return FServicosNFe.CarregaParamNfeRevenda && FServicosNFe.VerificaServidoNFeQel && FServicosNFe.CriaImprimeDanfe &&
         FServicosNFe.ConsultaNfe;
}

const TServicosNFeFuncoesGerais& TdmFuncoesGeraisServer::ServicosNFe() const { return FServicosNFe; }

// Tests its own service rather than ServicosNFeLigados, so it works even when only part of the set
// is connected. The wrappers below follow the same pattern.
void TdmFuncoesGeraisServer::CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString& pTipoNota) {
  if (!ServicosNFe().CarregaParamNfeRevenda) SemServicosNFe("CarregaParamNfeRevenda");
  ServicosNFe().CarregaParamNfeRevenda(pEmpresa, pRevenda, pTipoNota);
}

bool TdmFuncoesGeraisServer::VerificaServidoNFeQel(int pEmpresa, int pRevenda, QString& PDescrStatusNFE,
                                                   QString& PStatusNFE, bool pEmissaoNfe, const QString& pTipoNota) {
  // The exception comes before the service can touch the two status texts, so they keep the
  // caller's values.
  if (!ServicosNFe().VerificaServidoNFeQel) SemServicosNFe("VerificaServidoNFeQel");
  return ServicosNFe().VerificaServidoNFeQel(pEmpresa, pRevenda, PDescrStatusNFE, PStatusNFE, pEmissaoNfe, pTipoNota);
}

void TdmFuncoesGeraisServer::CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe,
                                              int& pTipoIntegracaoNFe, QString& pLogotipo, QString& pMarcaDagua,
                                              bool PUtiliza4DecimaisPecas) {
  // The four-decimal flag of the print is read from the dealership by the print itself.
  Q_UNUSED(PUtiliza4DecimaisPecas);
  if (!ServicosNFe().CriaImprimeDanfe) SemServicosNFe("CriaImprimeDanfe");
  // The integration type, logo and watermark go by reference, so what the service puts in them
  // reaches the caller directly.
  ServicosNFe().CriaImprimeDanfe(pEmpresa, pRevenda, pChaveNFe, pTipoIntegracaoNFe, pLogotipo, pMarcaDagua);
}

void TdmFuncoesGeraisServer::ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo,
                                         QString& pProtoco, QString& pDtHrProcessamento, TDBXCallback* cbPfMensagem,
                                         int pRequisicao) {
  Q_UNUSED(cbPfMensagem);
  Q_UNUSED(pRequisicao);
  // Neither the callback nor the request number is handed on; the answer comes back only through
  // the four output texts.
  if (!ServicosNFe().ConsultaNfe) SemServicosNFe("ConsultaNfe");
  ServicosNFe().ConsultaNfe(pChaveNFe, pStatus, pMotivo, pProtoco, pDtHrProcessamento);
}

// Unlike the wrappers above, this one does not throw for a missing service: it logs the reason and
// returns false, as it does for a missing key or an exception from the service. True means only
// that the service call returned.
bool TdmFuncoesGeraisServer::IniciaVendaSatNorvel(int pEmpresa, int pRevenda, const QString& pEstabelecimento,
                                                  const QString& pSerialPos, const QString& pCnpj,
                                                  double pIcmsBaseSAT, double pValorTotalVenda,
                                                  QString& pReferenciaClient, QString& pIdPagamento,
                                                  const QString& pGuidPOS) {
  Q_UNUSED(pEmpresa);
  Q_UNUSED(pRevenda);
  Q_UNUSED(pCnpj);  // the sale is the session dealership's
  auto registra = [](const QString& texto) {
    // Without an application object or a configured file folder, the reason is not logged and the
    // caller sees only the result.
    const QString pasta = Aplicacao ? Aplicacao->DirArquivos() : QString();
    if (!pasta.isEmpty()) GravaLogRotativo(QDir(pasta).filePath(QStringLiteral("LogVendaSAT.txt")), texto, QString());
  };
  // Without a request key, or without the service object, nothing is sent and the identifiers
  // stay as they came.
  TVendaSatNorvel venda;
  // A key given by the caller wins over the configured one. A blank pGuidPOS, spaces included,
  // falls back to the configured key; one that is not blank is passed on exactly as given, without
  // trimming.
  venda.ChaveRequisicao = pGuidPOS.trimmed().isEmpty() && Aplicacao ? Aplicacao->ChaveRequisicaoSat() : pGuidPOS;
  if (venda.ChaveRequisicao.trimmed().isEmpty()) {
    registra(QStringLiteral("Venda SAT não iniciada: sem chave de requisição (informe [CHAVE_REQUISICAO_SAT])."));
    return false;
  }
  if (!ServicosNFe().IniciaVendaSat) {
    registra(QStringLiteral("Venda SAT não iniciada: os serviços de NF-e não estão ligados a este programa."));
    return false;
  }
  venda.Estabelecimento = pEstabelecimento;
  venda.SerialPos = pSerialPos;
  venda.Cnpj = Aplicacao ? Aplicacao->CNPJ() : QString();
  venda.IcmsBase = pIcmsBaseSAT;
  venda.ValorTotalVenda = pValorTotalVenda;
  venda.UrlServico = Aplicacao ? Aplicacao->UrlNorvelClient() : QString();
  // The service fills local texts, so an exception halfway through cannot leave the caller with
  // one new identifier and one old one.
  QString referencia, pagamento, retorno;
  try {
    ServicosNFe().IniciaVendaSat(venda, referencia, pagamento, retorno);
  } catch (const std::exception& e) {
    registra(QStringLiteral("Venda SAT não iniciada: ") + QString::fromUtf8(e.what()));
    return false;
  }
  // The middleware's answer as it gave it: a middleware that could not be reached, or refused the
  // sale, leaves both empty; the caller reads the identifiers.
  if (referencia.isEmpty() || pagamento.isEmpty()) registra(QStringLiteral("Venda SAT não iniciada: ") + retorno);
  // Copied even when empty, so after a true result the caller's earlier identifiers are always
  // replaced.
  pReferenciaClient = referencia;
  pIdPagamento = pagamento;
  return true;
}
