// Forwards of the company/dealership filters and the user permissions to the server.
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

// Each method passes its arguments unchanged to the object in FServidor and returns the answer as
// it came. FServidor is used without a null test, so it must be set before any of these calls, and
// an exception from the server goes straight to the caller.
QString TdmFuncoesGerais::VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda,
                                                int iPfMenu, int iPfUsuario) {
  return FServidor->VerificaEmpresaRevenda(sPfCampo, sPfEmpresaRevenda, iPfMenu, iPfUsuario);
}

bool TdmFuncoesGerais::BuscaMenuLiberado(int PMenu, int PUsuario) { return FServidor->BuscaMenuLiberado(PMenu, PUsuario); }

QString TdmFuncoesGerais::BuscaDescricaoFuncao(int pfFuncao) { return FServidor->BuscaDescricaoFuncao(pfFuncao); }

bool TdmFuncoesGerais::PlublicaConsultaCxGrid(const QStringList& LstUsuarios, const QString& pFormulario,
                                              int PConsultaSalvar) {
  return FServidor->PlublicaConsultaCxGrid(LstUsuarios, pFormulario, PConsultaSalvar);
}
