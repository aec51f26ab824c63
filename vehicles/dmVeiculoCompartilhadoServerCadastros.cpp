// The shared vehicle server module: the vehicle and parameter registers.
#include "vehicles/dmVeiculoCompartilhadoServer.h"

#include "vehicles/dmVeiculoCompartilhadoServerInterno.h"

bool TdmVeiculoCompartilhadoServer::LerVeiculo(int pfEmpresa, const QString& pfVeiculo, bool pfUtilizaFindKey) {
  // The function type in angle brackets must match the library's export exactly in order, widths
  // and return type. The function is found by its name at run time, so the compiler cannot detect
  // a mismatch.
  const bool r = FLib->Funcao<bool (*)(int32_t, const char16_t*, bool, int32_t)>("DLL_LerVeiculo")(
      pfEmpresa, U16(pfVeiculo), pfUtilizaFindKey, ChaveSessao());
  VerificaErro();
  return r;
}

bool TdmVeiculoCompartilhadoServer::LerVeiculoServer(int pfEmpresa, const QString& pfVeiculo, TDataPacket& pcdsVeiculo,
                                                     TDataPacket& pcdsFormulaLinha, bool pfUtilizaFindKey) {
  // Named variables keep the outgoing texts alive, because pv and pl are still read after the
  // call.
  const QString v = PacoteTexto(pcdsVeiculo), l = PacoteTexto(pcdsFormulaLinha);
  // The library receives the addresses of these pointers and can aim them at its own result texts.
  const char16_t* pv = U16(v);
  const char16_t* pl = U16(l);
  const bool r = FLib->Funcao<bool (*)(int32_t, const char16_t*, const char16_t**, const char16_t**, bool, int32_t)>(
      "DLL_LerVeiculoServer")(pfEmpresa, U16(pfVeiculo), &pv, &pl, pfUtilizaFindKey, ChaveSessao());
  VerificaErro();
  pcdsVeiculo = TextoPacote(DeU16(pv));
  pcdsFormulaLinha = TextoPacote(DeU16(pl));
  return r;
}

bool TdmVeiculoCompartilhadoServer::LerParametro(int pfEmpresa, int pfRevenda) {
  const bool r =
      FLib->Funcao<bool (*)(int32_t, int32_t, int32_t)>("DLL_LerParametro")(pfEmpresa, pfRevenda, ChaveSessao());
  // Checked before cdsParametro is touched, so a refused read leaves the earlier parameters
  // loaded.
  VerificaErro();
  cdsParametro->Close();
  // The provider is detached so that the rows come from the packet set next and not from a
  // provider fetch.
  cdsParametro->SetProvider(nullptr);
  cdsParametro->SetData(
      TextoPacote(DeU16(FLib->Funcao<const char16_t* (*)(int32_t)>("DLL_BuscaCdsParametro")(ChaveSessao()))));
  // Loading a packet normally opens the dataset; this covers the case where it did not.
  if (!cdsParametro->Active()) cdsParametro->Open();
  return r;
}

bool TdmVeiculoCompartilhadoServer::LerParametroServer(int pfEmpresa, int pfRevenda, TDataPacket& pcdsParametro,
                                                       TDataPacket& pcdsRevenda, int& pUB, int& pUF,
                                                       double& pPis_Cofins) {
  const QString p = PacoteTexto(pcdsParametro), rv = PacoteTexto(pcdsRevenda);
  const char16_t* pp = U16(p);
  const char16_t* pr = U16(rv);
  // The integers pass through int32_t copies to give the library its fixed width, and reach the
  // caller only after the check.
  int32_t ub = pUB, uf = pUF;
  const bool r = FLib->Funcao<bool (*)(int32_t, int32_t, const char16_t**, const char16_t**, int32_t*, int32_t*,
                                       double*, int32_t)>("DLL_LerParametroServer")(pfEmpresa, pfRevenda, &pp, &pr, &ub,
                                                                                    &uf, &pPis_Cofins, ChaveSessao());
  VerificaErro();
  pUB = ub;
  pUF = uf;
  pcdsParametro = TextoPacote(DeU16(pp));
  pcdsRevenda = TextoPacote(DeU16(pr));
  return r;
}
