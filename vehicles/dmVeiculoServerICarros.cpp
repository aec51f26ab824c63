// The vehicle module's classifieds operations: each hands its request to the classifieds
// service object on the module's connection.
#include "core/dmConexao.h"
#include "vehicles/ICarrosMetodosClass.h"
#include "vehicles/dmVeiculoServer.h"

namespace {
// Returns null while there is no connection module. The operations below pass the result on
// without testing it, so a null reaches the service as it is. The loops call this again for each
// segment instead of keeping one pointer.
TSQLConnection* ConexaoICarros() { return dmConexao ? dmConexao->SQLConnection : nullptr; }
}  // namespace

// Each pair goes password first and user name second, in the plain pair and then in the F pair.
// All four are strings, so a caller that swaps two of them still compiles.
QString TdmVeiculoServer::ICarrosServico1(int pEmpresa, int pRevenda, const QString& pPassword, const QString& pUsername, const QString& pPasswordF, const QString& pUsernameF) {
  // The service object lives on the stack for this one call, so nothing it keeps in its own
  // members carries over to the next operation.
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico1(ConexaoICarros(), pEmpresa, pRevenda, pPassword, pUsername, pPasswordF, pUsernameF);
}

void TdmVeiculoServer::ICarrosServico2(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  servico.ICarrosServico2(ConexaoICarros(), pEmpresa, pRevenda);
}

void TdmVeiculoServer::ICarrosServico3(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  // One request per segment, in the order CARRO, CAMINHAO, MOTO, on the same service object. An
  // exception in one call ends the loop: if CAMINHAO throws, CARRO has already been sent and MOTO
  // is not tried.
  for (const char* segmento : {"CARRO", "CAMINHAO", "MOTO"})
    servico.ICarrosServico3(ConexaoICarros(), pEmpresa, pRevenda, QLatin1String(segmento));
}

void TdmVeiculoServer::ICarrosServico4(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  servico.ICarrosServico4(ConexaoICarros(), pEmpresa, pRevenda);
}

void TdmVeiculoServer::ICarrosServico5(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  // The same three segments as in ICarrosServico3 and ICarrosServico6. Each method holds its own
  // copy of the list, so a segment added to one has to be added to the others too.
  for (const char* segmento : {"CARRO", "CAMINHAO", "MOTO"})
    servico.ICarrosServico5(ConexaoICarros(), pEmpresa, pRevenda, QLatin1String(segmento));
}

void TdmVeiculoServer::ICarrosServico6(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  // The loop variable is a plain C string, and QLatin1String wraps it without conversion, so
  // segment names must stay within Latin-1.
  for (const char* segmento : {"CARRO", "CAMINHAO", "MOTO"})
    servico.ICarrosServico6(ConexaoICarros(), pEmpresa, pRevenda, QLatin1String(segmento));
}

void TdmVeiculoServer::ICarrosServico7(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  servico.ICarrosServico7(ConexaoICarros(), pEmpresa, pRevenda);
}

void TdmVeiculoServer::ICarrosServico8(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  servico.ICarrosServico8(ConexaoICarros(), pEmpresa, pRevenda);
}

// The results come back through the nine double references, which go straight to the service.
// Nothing is reset here, so a price the service does not write keeps the value the caller had in
// it. The references share one type, so their order must match the service's: the first alone,
// then four for Brasil and four for UF.
void TdmVeiculoServer::ICarrosServico10(int pEmpresa, int pRevenda, int pAno, int pKm, double pVersaoID, double& pPrecoFipe, double& pPrecoFipeBrasil, double& pPrecoMaximoBrasil, double& pPrecoMinimoBrasil, double& pPrecoMedioBrasil, double& pPrecoFipeUF, double& pPrecoMaximoUF, double& pPrecoMinimoUF, double& pPrecoMedioUF) {
  TICarrosMetodosClass servico(true);
  servico.ICarrosServico10(ConexaoICarros(), pEmpresa, pRevenda, pAno, pKm, pVersaoID, pPrecoFipe, pPrecoFipeBrasil, pPrecoMaximoBrasil, pPrecoMinimoBrasil, pPrecoMedioBrasil, pPrecoFipeUF, pPrecoMaximoUF, pPrecoMinimoUF, pPrecoMedioUF);
}

void TdmVeiculoServer::ICarrosServico11(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  servico.ICarrosServico11(ConexaoICarros(), pEmpresa, pRevenda);
}

void TdmVeiculoServer::ICarrosServico12(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  servico.ICarrosServico12(ConexaoICarros(), pEmpresa, pRevenda);
}

// Nine integers stand in a row from pCor to pPrioridade, and the compiler cannot tell two of them
// apart. A change of order here must be made in the service call as well.
QString TdmVeiculoServer::ICarrosServico13(int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico13(ConexaoICarros(), pEmpresa, pRevenda, pVeiculo, pCor, pPorta, pCombustivel, pKm, PAnoModelo, pAnoProd, pVersao, pPlanID, pPrioridade, pPreco, pPrecoRevenda, pPlaca, pTexto, pOpcionais, pRecurso1);
}

QString TdmVeiculoServer::ICarrosServico14(int pEmpresa, int pRevenda, int pAnuncioID) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico14(ConexaoICarros(), pEmpresa, pRevenda, pAnuncioID);
}

// Takes the arguments of ICarrosServico13 in the same order, with pAnuncio added between pVersao
// and pPlanID. A call copied from there without it shifts the plan and the priority by one place.
QString TdmVeiculoServer::ICarrosServico16(int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pAnuncio, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico16(ConexaoICarros(), pEmpresa, pRevenda, pVeiculo, pCor, pPorta, pCombustivel, pKm, PAnoModelo, pAnoProd, pVersao, pAnuncio, pPlanID, pPrioridade, pPreco, pPrecoRevenda, pPlaca, pTexto, pOpcionais, pRecurso1);
}

// The one operation here that returns an integer; the others return text or nothing. The number is
// the service's own, passed back unchanged.
int TdmVeiculoServer::ICarrosServico17(int pEmpresa, int pRevenda, int pAnuncioID, const QString& pFoto, const QString& pTipoFoto) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico17(ConexaoICarros(), pEmpresa, pRevenda, pAnuncioID, pFoto, pTipoFoto);
}

QString TdmVeiculoServer::ICarrosServico18(int pEmpresa, int pRevenda, int pAnuncioID, int pImagemID) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico18(ConexaoICarros(), pEmpresa, pRevenda, pAnuncioID, pImagemID);
}

// The order text comes before the ad number here, while in ICarrosServico73 the order is an
// integer and comes last.
QString TdmVeiculoServer::ICarrosServico19(int pEmpresa, int pRevenda, const QString& pOrdem, int pAnuncioID) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico19(ConexaoICarros(), pEmpresa, pRevenda, pOrdem, pAnuncioID);
}

// The ad identifier is text here and in ICarrosServico71, 73 and 74, but an integer in 14, 16, 17,
// 18 and 19, so the two groups cannot share one variable without conversion. pDealerPhone is a
// double: eleven digits such as 11987654321 are held exactly, but a leading zero is lost.
QString TdmVeiculoServer::ICarrosServico70(int pEmpresa, int pRevenda, const QString& pAnuncio, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, int pMakeId, int pModelId, double pDealerPhone, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, const QString& pState, const QString& pTipoAnuncio, bool pRecurso1) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico70(ConexaoICarros(), pEmpresa, pRevenda, pAnuncio, pVeiculo, pCor, pPorta, pCombustivel, pKm, PAnoModelo, pAnoProd, pVersao, pPlanID, pPrioridade, pMakeId, pModelId, pDealerPhone, pPreco, pPrecoRevenda, pPlaca, pTexto, pOpcionais, pState, pTipoAnuncio, pRecurso1);
}

QString TdmVeiculoServer::ICarrosServico71(int pEmpresa, int pRevenda, const QString& pAnuncioID) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico71(ConexaoICarros(), pEmpresa, pRevenda, pAnuncioID);
}

void TdmVeiculoServer::ICarrosServico72(int pEmpresa, int pRevenda) {
  TICarrosMetodosClass servico(true);
  servico.ICarrosServico72(ConexaoICarros(), pEmpresa, pRevenda);
}

QString TdmVeiculoServer::ICarrosServico73(int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pFoto, const QString& pTipoFoto, int pOrdem) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico73(ConexaoICarros(), pEmpresa, pRevenda, pAnuncioID, pFoto, pTipoFoto, pOrdem);
}

// Both identifiers are text, so a swap of ad and image compiles; ICarrosServico18 takes the same
// pair as integers.
QString TdmVeiculoServer::ICarrosServico74(int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pImagemID) {
  TICarrosMetodosClass servico(true);
  return servico.ICarrosServico74(ConexaoICarros(), pEmpresa, pRevenda, pAnuncioID, pImagemID);
}
