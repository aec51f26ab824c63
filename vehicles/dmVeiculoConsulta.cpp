// The vehicle module's client side of the stock consultation, the vehicle search, the sale
// proposals and the incoming-order log: each calls the server module's operation of its name.
#include "util/MessageCallback.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoServer.h"

// Hands each call straight to FServidor and adds no check, conversion or stored state of its own.
// Query results come back through the TDataPacket arguments, which are taken by non-const
// reference, while the two operations that report an outcome return the server's bool unchanged.
// FServidor is dereferenced without a test, so it must be set before any of these methods is
// called.
void TdmVeiculo::ConsultaCustoVeiculo(const QString& pFiltro_Empresa, const QString& pSQL, const QString& plstLcOpcional,
                                      const QString& plstLcPacote, const QString& plstTipoFoto,
                                      const QString& pedtConMinimo, const QString& pedtConMaximo,
                                      bool pchkVeiculoSemFoto, bool pchkMostraDadosPedido, int pPar_Proposta,
                                      int pPar_Negociacao, TDataPacket& pcdsLocalCadastro,
                                      TDataPacket& pcdsLocalOpcionais) {
  FServidor->ConsultaCustoVeiculo(pFiltro_Empresa, pSQL, plstLcOpcional, plstLcPacote, plstTipoFoto, pedtConMinimo,
                                  pedtConMaximo, pchkVeiculoSemFoto, pchkMostraDadosPedido, pPar_Proposta,
                                  pPar_Negociacao, pcdsLocalCadastro, pcdsLocalOpcionais);
}

void TdmVeiculo::BuscaVeiculos(TDataPacket& pcdsCadastro, const QString& sqlVeiculo, const QString& sqlBolsa,
                               const QString& sqlPedido, const QString& sqlAvaliacao, const QString& pedtFilial,
                               const QString& pedtConMinimo, const QString& pedtConMaximo, const QString& pLstOpcional,
                               bool pcbxIncluirBolsa, bool pcbxIncluirPedido, bool pcbxIncluirAvaliacao) {
  // CallbackMensagem() is the one argument the caller does not supply: it is built for this call
  // and goes last, after the three include flags.
  FServidor->BuscaVeiculos(pcdsCadastro, sqlVeiculo, sqlBolsa, sqlPedido, sqlAvaliacao, pedtFilial, pedtConMinimo,
                           pedtConMaximo, pLstOpcional, pcbxIncluirBolsa, pcbxIncluirPedido, pcbxIncluirAvaliacao,
                           CallbackMensagem());
}

void TdmVeiculo::MontaPropostaVenda(const QString& sLcComando, const QString& pParVinculaFin,
                                    const QString& pParPropostaQuitada, TDataPacket& pcdsProposta) {
  FServidor->MontaPropostaVenda(sLcComando, pParVinculaFin, pParPropostaQuitada, pcdsProposta);
}

bool TdmVeiculo::LiberaEmissaoNotaPub(int pEmpresa, int pRevenda, int pfProposta) {
  // The server's answer is returned as it is; nothing is remembered here, so a later call asks
  // again.
  return FServidor->LiberaEmissaoNotaPub(pEmpresa, pRevenda, pfProposta);
}

bool TdmVeiculo::GravaIncomingOrder(int pEmpresa, int pRevenda, int pProposta, int pCodigoRetorno, int pIncomingOrder,
                                    const QString& pTipo, const QString& pStatus, const QString& pMensagemRetorno,
                                    const QString& pChassi, const QString& pData, const QString& pXmlEnvio,
                                    const QString& pXmlRetorno) {
  // Five ints and then seven strings go by position. Swapping two neighbours of the same type,
  // such as pXmlEnvio and pXmlRetorno, still compiles, so keep this order in step with the
  // server's declaration.
  return FServidor->GravaIncomingOrder(pEmpresa, pRevenda, pProposta, pCodigoRetorno, pIncomingOrder, pTipo, pStatus,
                                       pMensagemRetorno, pChassi, pData, pXmlEnvio, pXmlRetorno);
}
