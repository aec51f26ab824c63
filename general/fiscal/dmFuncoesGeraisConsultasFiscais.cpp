// Forwards of the general-functions client to the server's fiscal lookups.
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

// Passes fiscal, contact, contract, price, cost-centre and cheque queries to FServidor and returns
// the answers unchanged, so FServidor must be set first. Nothing is cached or checked here. Two of
// the queries also answer through reference parameters, which the server fills directly.
bool TdmFuncoesGerais::RetornaICMSSTPelaDIFAL(const QString& pUFCliente) {
  return FServidor->RetornaICMSSTPelaDIFAL(pUFCliente);
}
bool TdmFuncoesGerais::CalculaStVeiculoNovoPorDIFAL(const QString& pUFCliente) {
  return FServidor->CalculaStVeiculoNovoPorDIFAL(pUFCliente);
}
bool TdmFuncoesGerais::RetornaFCPCompoeICMSSTDIFAL(const QString& pUFCliente) {
  return FServidor->RetornaFCPCompoeICMSSTDIFAL(pUFCliente);
}
bool TdmFuncoesGerais::ExisteContatoLead(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return FServidor->ExisteContatoLead(iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}
QString TdmFuncoesGerais::RetornaContratosManutencao(const QString& pChassi) {
  return FServidor->RetornaContratosManutencao(pChassi);
}
double TdmFuncoesGerais::RetornaPrecoPublico(const QString& pValorizacao, bool pUsaPrecoMarkUp, int CodItem) {
  return FServidor->RetornaPrecoPublico(pValorizacao, pUsaPrecoMarkUp, CodItem);
}
bool TdmFuncoesGerais::VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString& pMensagemInativo) {
  return FServidor->VerificaCentroCustoInativo(pEmpresa, pRevenda, pVendedor, pMensagemInativo);
}
// The bool and the four parts come back together, and the parts are not cleared here first. Bank,
// branch and cheque number are int, so leading zeros are lost (0123 becomes 123); the account is
// text and can keep them.
bool TdmFuncoesGerais::RetornaCMC7Dividido(const QString& pCMC7, int& pBanco, int& pAgencia, int& pNroCheque,
                                           QString& pConta) {
  return FServidor->RetornaCMC7Dividido(pCMC7, pBanco, pAgencia, pNroCheque, pConta);
}
QString TdmFuncoesGerais::BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador,
                                      const QString& PSerieNota, const QString& PTipoTransacao) {
  return FServidor->BuscaOrigem(PEmpresa, PRevenda, PNumeroNota, PContador, PSerieNota, PTipoTransacao);
}
