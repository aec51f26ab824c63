// The vehicle module's client side of the classifieds service: each calls the server module's
// operation of its name.
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoServer.h"

// Relays the classifieds operations to FServidor, returning its text or number unchanged and
// keeping nothing between calls. Every operation starts with pEmpresa and pRevenda, and the
// further arguments go by position. The numbers are part of the names shared with the server
// module, so one side cannot be renumbered alone. FServidor must be set before the first call,
// since it is used without a test.
QString TdmVeiculo::ICarrosServico1(int pEmpresa, int pRevenda, const QString& pPassword, const QString& pUsername, const QString& pPasswordF, const QString& pUsernameF) {
  return FServidor->ICarrosServico1(pEmpresa, pRevenda, pPassword, pUsername, pPasswordF, pUsernameF);
}

// Like the other void operations that take only these two arguments, it gives the caller no result
// through its signature.
void TdmVeiculo::ICarrosServico2(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico2(pEmpresa, pRevenda);
}

void TdmVeiculo::ICarrosServico3(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico3(pEmpresa, pRevenda);
}

void TdmVeiculo::ICarrosServico4(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico4(pEmpresa, pRevenda);
}

void TdmVeiculo::ICarrosServico5(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico5(pEmpresa, pRevenda);
}

void TdmVeiculo::ICarrosServico6(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico6(pEmpresa, pRevenda);
}

void TdmVeiculo::ICarrosServico7(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico7(pEmpresa, pRevenda);
}

void TdmVeiculo::ICarrosServico8(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico8(pEmpresa, pRevenda);
}

// The nine prices are non-const references through which the server can hand back its figures, so
// the caller must supply a variable for each. They are all double and go by position: the Brasil
// group and the UF group each run Fipe, Maximo, Minimo, Medio, and a swapped pair would compile
// unnoticed.
void TdmVeiculo::ICarrosServico10(int pEmpresa, int pRevenda, int pAno, int pKm, double pVersaoID, double& pPrecoFipe, double& pPrecoFipeBrasil, double& pPrecoMaximoBrasil, double& pPrecoMinimoBrasil, double& pPrecoMedioBrasil, double& pPrecoFipeUF, double& pPrecoMaximoUF, double& pPrecoMinimoUF, double& pPrecoMedioUF) {
  FServidor->ICarrosServico10(pEmpresa, pRevenda, pAno, pKm, pVersaoID, pPrecoFipe, pPrecoFipeBrasil, pPrecoMaximoBrasil, pPrecoMinimoBrasil, pPrecoMedioBrasil, pPrecoFipeUF, pPrecoMaximoUF, pPrecoMinimoUF, pPrecoMedioUF);
}

void TdmVeiculo::ICarrosServico11(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico11(pEmpresa, pRevenda);
}

void TdmVeiculo::ICarrosServico12(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico12(pEmpresa, pRevenda);
}

// Nine ints in a row follow pVeiculo, from pCor to pPrioridade, so the compiler cannot catch two
// of them in the wrong order.
QString TdmVeiculo::ICarrosServico13(int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1) {
  return FServidor->ICarrosServico13(pEmpresa, pRevenda, pVeiculo, pCor, pPorta, pCombustivel, pKm, PAnoModelo, pAnoProd, pVersao, pPlanID, pPrioridade, pPreco, pPrecoRevenda, pPlaca, pTexto, pOpcionais, pRecurso1);
}

QString TdmVeiculo::ICarrosServico14(int pEmpresa, int pRevenda, int pAnuncioID) {
  return FServidor->ICarrosServico14(pEmpresa, pRevenda, pAnuncioID);
}

// Takes the arguments of ICarrosServico13 plus pAnuncio, which sits between pVersao and pPlanID.
// Code copied from one call to the other has to shift the ints after it.
QString TdmVeiculo::ICarrosServico16(int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pAnuncio, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1) {
  return FServidor->ICarrosServico16(pEmpresa, pRevenda, pVeiculo, pCor, pPorta, pCombustivel, pKm, PAnoModelo, pAnoProd, pVersao, pAnuncio, pPlanID, pPrioridade, pPreco, pPrecoRevenda, pPlaca, pTexto, pOpcionais, pRecurso1);
}

// Returns an int, unlike ICarrosServico14 and ICarrosServico18, which return text for the same
// kind of key.
int TdmVeiculo::ICarrosServico17(int pEmpresa, int pRevenda, int pAnuncioID, const QString& pFoto, const QString& pTipoFoto) {
  return FServidor->ICarrosServico17(pEmpresa, pRevenda, pAnuncioID, pFoto, pTipoFoto);
}

QString TdmVeiculo::ICarrosServico18(int pEmpresa, int pRevenda, int pAnuncioID, int pImagemID) {
  return FServidor->ICarrosServico18(pEmpresa, pRevenda, pAnuncioID, pImagemID);
}

// Here pOrdem is text and comes before the advertisement id; in ICarrosServico73 it is an int and
// comes last.
QString TdmVeiculo::ICarrosServico19(int pEmpresa, int pRevenda, const QString& pOrdem, int pAnuncioID) {
  return FServidor->ICarrosServico19(pEmpresa, pRevenda, pOrdem, pAnuncioID);
}

// Here pAnuncio is text and precedes pVeiculo, whereas ICarrosServico16 takes an int after
// pVersao. pDealerPhone is a double, which holds whole numbers exactly up to 2^53, so eleven
// digits fit where an int would overflow.
QString TdmVeiculo::ICarrosServico70(int pEmpresa, int pRevenda, const QString& pAnuncio, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, int pMakeId, int pModelId, double pDealerPhone, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, const QString& pState, const QString& pTipoAnuncio, bool pRecurso1) {
  return FServidor->ICarrosServico70(pEmpresa, pRevenda, pAnuncio, pVeiculo, pCor, pPorta, pCombustivel, pKm, PAnoModelo, pAnoProd, pVersao, pPlanID, pPrioridade, pMakeId, pModelId, pDealerPhone, pPreco, pPrecoRevenda, pPlaca, pTexto, pOpcionais, pState, pTipoAnuncio, pRecurso1);
}

// From here on pAnuncioID is text, while ICarrosServico14, 17, 18 and 19 take an int, so ids of
// the two groups are not interchangeable without conversion.
QString TdmVeiculo::ICarrosServico71(int pEmpresa, int pRevenda, const QString& pAnuncioID) {
  return FServidor->ICarrosServico71(pEmpresa, pRevenda, pAnuncioID);
}

void TdmVeiculo::ICarrosServico72(int pEmpresa, int pRevenda) {
  FServidor->ICarrosServico72(pEmpresa, pRevenda);
}

// Same photo arguments as ICarrosServico17, with a text id, a position added at the end and text
// as the result.
QString TdmVeiculo::ICarrosServico73(int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pFoto, const QString& pTipoFoto, int pOrdem) {
  return FServidor->ICarrosServico73(pEmpresa, pRevenda, pAnuncioID, pFoto, pTipoFoto, pOrdem);
}

QString TdmVeiculo::ICarrosServico74(int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pImagemID) {
  return FServidor->ICarrosServico74(pEmpresa, pRevenda, pAnuncioID, pImagemID);
}
