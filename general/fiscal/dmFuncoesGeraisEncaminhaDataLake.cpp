// Forwards of the general-functions client to the server's data-lake export.
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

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
