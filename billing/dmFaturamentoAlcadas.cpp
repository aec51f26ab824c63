// Forwards of the billing client module to the expense approval by authority level.
#include "billing/dmFaturamento.h"
#include "billing/dmFaturamentoServer.h"
#include "platform/data/ClientDataSet.h"

// Each method passes its arguments to the method of the same name on FServidor and returns the
// answer unchanged, so no approval rule is decided on the client. FServidor must be set before a
// call, because it is used without a check.
QString TdmFaturamento::BuscaUsuarioPorAlcada(int PEmpresa, int pRevenda, int pCentro_Custo, double pValor,
                                              bool pValidaUsuario) {
  return FServidor->BuscaUsuarioPorAlcada(PEmpresa, pRevenda, pCentro_Custo, pValor, pValidaUsuario);
}

// The server receives what pDataset.Data() returns, not the dataset object itself.
QString TdmFaturamento::EnviaMensagemPoliticaAlcada(int pEmpresa, int pRevenda, TClientDataSet& pDataset,
                                                    int pDepartamento, int pNroProcesso, int pOrigem, double pValorOc,
                                                    bool pUsaAprovacaoCompleta) {
  return FServidor->EnviaMensagemPoliticaAlcada(pEmpresa, pRevenda, pDataset.Data(), pDepartamento, pNroProcesso,
                                                pOrigem, pValorOc, pUsaAprovacaoCompleta);
}

void TdmFaturamento::GravaAprovadores(int PEmpresa, int PRevenda, int PNroProcesso, int PCentroCusto, int PSequencia,
                                      int PUsuarioAprov, int PRevendaCC, const QString& PSituacao) {
  FServidor->GravaAprovadores(PEmpresa, PRevenda, PNroProcesso, PCentroCusto, PSequencia, PUsuarioAprov, PRevendaCC,
                              PSituacao);
}

bool TdmFaturamento::TodosUsuariosAprovaram(int PEmpresa, int PRevenda, int PRevendaCC, int PCentroCusto,
                                            int PNroProcesso, double PValLancamento) {
  return FServidor->TodosUsuariosAprovaram(PEmpresa, PRevenda, PRevendaCC, PCentroCusto, PNroProcesso,
                                           PValLancamento);
}

// The origin comes before the process number here, while EnviaMensagemPoliticaAlcada takes them
// the other way round.
QString TdmFaturamento::VerificaPercentual(int pEmpresa, int pRevenda, int pOrigem, int pNroProcesso, double pValor,
                                           double pValOrc) {
  return FServidor->VerificaPercentual(pEmpresa, pRevenda, pOrigem, pNroProcesso, pValor, pValOrc);
}
