// Forwards of the general-functions client to the server's relieved ICMS calculations, with the
// general client module's error-report callback for the server's warnings.
#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

// Passes the relieved ICMS requests on to FServidor and returns its text or number without
// rounding or checking. The three calculations add the error-report callback, which their own
// callers do not supply, so that the server can send warnings while it calculates. That callback
// sits in the middle of the server's argument list, right after the net value, so the positions
// after it differ by one from the signatures here.
QString TdmFuncoesGerais::RetornaICMSDESONERADO_NOVAFORMULA(int PCodigoClienteNFrm) {
  return FServidor->RetornaICMSDESONERADO_NOVAFORMULA(PCodigoClienteNFrm);
}

double TdmFuncoesGerais::CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString& PCodigoTransacao,
                                         double PValLiquidoItem_I, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                         bool PConsumidorFinal) {
  // Company and branch come after the callback on the server's side; a new argument must be placed
  // by the server's order, not by this signature.
  return FServidor->CalculaICMSItem(PCodigoItem, PCodigoCliente, PCodigoTransacao, PValLiquidoItem_I,
                                    CallbackRelatorioErro(), pEmpresa, pRevenda, PIndicadorPresenca, PConsumidorFinal);
}

double TdmFuncoesGerais::CalculaICMSDesoneradoVeiculo(const QString& PVeiculo, int PCodigoCliente,
                                                      const QString& PCodigoTransacao, int PCodigoTributacaoVeiculo,
                                                      double PValLiquidoVeiculo, int pEmpresa, int pRevenda,
                                                      int PIndicadorPresenca, bool PConsumidorFinal) {
  return FServidor->CalculaICMSDesoneradoVeiculo(PVeiculo, PCodigoCliente, PCodigoTransacao, PCodigoTributacaoVeiculo,
                                                 PValLiquidoVeiculo, CallbackRelatorioErro(), pEmpresa, pRevenda,
                                                 PIndicadorPresenca, PConsumidorFinal);
}

// The last argument is an amount, where the two calculations above take the final-consumer flag.
// C++ converts between bool and double silently, so a call with the wrong one would still compile.
double TdmFuncoesGerais::CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString& PCodigoTransacao,
                                                        int PCodigoTributacao, int PCodigoOperacao,
                                                        double PValLiquidoVeiculo, int pEmpresa, int pRevenda,
                                                        int PIndicadorPresenca, double PValorPisMaisValorCofins) {
  return FServidor->CalculaICMSDesoneradoDescLivre(PCodigoCliente, PCodigoTransacao, PCodigoTributacao, PCodigoOperacao,
                                                   PValLiquidoVeiculo, CallbackRelatorioErro(), pEmpresa, pRevenda,
                                                   PIndicadorPresenca, PValorPisMaisValorCofins);
}
