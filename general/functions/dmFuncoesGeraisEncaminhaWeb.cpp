// Forwards of the general-functions client to the server's web integrations and data-lake export.
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

QString TdmFuncoesGerais::BuscaPagamentoMundipagg(const QString& pOrder) {
  return FServidor->BuscaPagamentoMundipagg(pOrder);
}

bool TdmFuncoesGerais::UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda) {
  return FServidor->UsaIntegracaoSimova(iPfEmpresa, iPfRevenda);
}
