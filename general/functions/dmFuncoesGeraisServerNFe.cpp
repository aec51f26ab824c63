// The NF-e services the general-functions server publishes; the NF-e library connects them.
#include "general/functions/dmFuncoesGeraisServer.h"

namespace {

[[noreturn]] void SemServicosNFe(const char* Metodo) {
  throw EServicosNFeIndisponiveis(
      QString::fromUtf8("Os serviços de NF-e não estão ligados a este programa (%1).").arg(QLatin1String(Metodo)));
}

}  // namespace

void TdmFuncoesGeraisServer::LigaServicosNFe(TServicosNFeFuncoesGerais Servicos) { FServicosNFe = std::move(Servicos); }

bool TdmFuncoesGeraisServer::ServicosNFeLigados() const {
  return FServicosNFe.CarregaParamNfeRevenda && FServicosNFe.VerificaServidoNFeQel && FServicosNFe.CriaImprimeDanfe &&
         FServicosNFe.ConsultaNfe;
}

const TServicosNFeFuncoesGerais& TdmFuncoesGeraisServer::ServicosNFe() const { return FServicosNFe; }

void TdmFuncoesGeraisServer::CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString& pTipoNota) {
  if (!ServicosNFe().CarregaParamNfeRevenda) SemServicosNFe("CarregaParamNfeRevenda");
  ServicosNFe().CarregaParamNfeRevenda(pEmpresa, pRevenda, pTipoNota);
}

bool TdmFuncoesGeraisServer::VerificaServidoNFeQel(int pEmpresa, int pRevenda, QString& PDescrStatusNFE,
                                                   QString& PStatusNFE, bool pEmissaoNfe, const QString& pTipoNota) {
  if (!ServicosNFe().VerificaServidoNFeQel) SemServicosNFe("VerificaServidoNFeQel");
  return ServicosNFe().VerificaServidoNFeQel(pEmpresa, pRevenda, PDescrStatusNFE, PStatusNFE, pEmissaoNfe, pTipoNota);
}

void TdmFuncoesGeraisServer::CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe,
                                              int& pTipoIntegracaoNFe, QString& pLogotipo, QString& pMarcaDagua,
                                              bool PUtiliza4DecimaisPecas) {
  // The four-decimal flag of the print is read from the dealership by the print itself.
  Q_UNUSED(PUtiliza4DecimaisPecas);
  if (!ServicosNFe().CriaImprimeDanfe) SemServicosNFe("CriaImprimeDanfe");
  ServicosNFe().CriaImprimeDanfe(pEmpresa, pRevenda, pChaveNFe, pTipoIntegracaoNFe, pLogotipo, pMarcaDagua);
}

void TdmFuncoesGeraisServer::ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo,
                                         QString& pProtoco, QString& pDtHrProcessamento, TDBXCallback* cbPfMensagem,
                                         int pRequisicao) {
  Q_UNUSED(cbPfMensagem);
  Q_UNUSED(pRequisicao);
  if (!ServicosNFe().ConsultaNfe) SemServicosNFe("ConsultaNfe");
  ServicosNFe().ConsultaNfe(pChaveNFe, pStatus, pMotivo, pProtoco, pDtHrProcessamento);
}
