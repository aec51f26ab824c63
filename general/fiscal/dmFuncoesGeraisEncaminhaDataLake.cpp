// Forwards of the general-functions client to the server's data-lake export.
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

// Hands the data-lake requests of the client to the server object FServidor, with the arguments
// unchanged and in the same order. Nothing is validated, converted or caught on the way, so an
// exception raised by a server call reaches the caller as it is. FServidor must be set before the
// first call. The exports return nothing; only the customer search brings back a result.
void TdmFuncoesGerais::EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerieNota,
                                              const QString& pTipoTransacao, int pContato, int pContador) {
  FServidor->EnviaSoldItemsDataLake(pEmpresa, pRevenda, pNumeroNota, pSerieNota, pTipoTransacao, pContato, pContador);
}

void TdmFuncoesGerais::EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente) {
  FServidor->EnviaCustomersDataLake(pEmpresa, pRevenda, pCliente);
}

void TdmFuncoesGerais::EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque) {
  FServidor->EnviaItemEstoqueDataLake(pEmpresa, pRevenda, pItemEstoque);
}

// The period goes on as two TDateTime values; their order is not checked here, so the caller must
// pass the start first.
void TdmFuncoesGerais::EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                  TDateTime pDtaFim) {
  FServidor->EnviaSoldItemsFullDataLake(pEmpresa, pRevenda, pDtaInicio, pDtaFim);
}

void TdmFuncoesGerais::EnviaStoresDataLake(int pEmpresa, int pRevenda) {
  FServidor->EnviaStoresDataLake(pEmpresa, pRevenda);
}

void TdmFuncoesGerais::EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                       TDateTime pDtaFim) {
  FServidor->EnviaProductInventoriesDataLake(pEmpresa, pRevenda, pDtaInicio, pDtaFim);
}

void TdmFuncoesGerais::EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString& pVeiculo) {
  FServidor->EnviaVeiculoDataLake(pEmpresa, pRevenda, pVeiculo);
}

void TdmFuncoesGerais::EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico) {
  FServidor->EnviaMaoDeObraDataLake(pEmpresa, pRevenda, pServico);
}

// The server's text is returned unparsed, so telling an empty answer from a found customer is left
// to the caller.
QString TdmFuncoesGerais::BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario,
                                               const QString& pCgcEmpresa, const QString& pEnderecoWeb) {
  return FServidor->BuscaClienteDataLake(pCpf, pUsuario, pCgcEmpresa, pEnderecoWeb);
}
