// Forwards of the general-functions client to the salespersons of an invoice.
#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

// Passes its arguments unchanged and in the same order to FServidor and returns the answer as it
// comes. Nothing is checked here, and FServidor must already be set.
bool TdmFuncoesGerais::ExisteVendedorTipo(int Empresa, int Revenda, double NotaFiscal, const QString& Serie,
                                          const QString& TipoTransacao, int Contador, const QString& TipoVendedor,
                                          int Vendedor) {
  return FServidor->ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador, TipoVendedor,
                                       Vendedor);
}

// Unlike ExisteVendedorTipo, the server call takes one argument more than this method:
// CallbackRelatorioErro() goes in between TipoVendedor and NovoVendedor. Keep that position when
// either parameter list changes.
bool TdmFuncoesGerais::ManutencaoVendedorNota(const QString& TipoOperacao, int Empresa, int Revenda,
                                              double NotaFiscal, const QString& Serie, const QString& TipoTransacao,
                                              int Contador, int Vendedor, const QString& TipoVendedor,
                                              int NovoVendedor) {
  return FServidor->ManutencaoVendedorNota(TipoOperacao, Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador,
                                           Vendedor, TipoVendedor, CallbackRelatorioErro(), NovoVendedor);
}
