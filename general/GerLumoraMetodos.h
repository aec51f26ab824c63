#pragma once
// The customer-loyalty service's client, through routes of the maker's web API and
// TdmGeral::RequisicaoJSON (authenticated, encoding adjusted): the dealership's settings, the
// customer lookup by CPF and the registration of a customer. Transport and HTTP failures raise
// to the caller; an empty reply gives an empty result. The caller owns what is returned.
#include <QString>
#include <memory>

#include "general/GerLumoraClasses.h"

class TGerLumoraMetodos {
 public:
  TGerLumoraMetodos();  // keeps TAplicacao::APIQuarnKovo as the base address
  std::unique_ptr<TLumoraConfiguracaoModel> GetConfiguracaoLumora(int PEmpresa, int PRevenda);
  std::unique_ptr<TClienteLumoraResult> ConsultaClienteLumora(const TLumoraConsultaClienteRequest& PPayload);
  std::unique_ptr<TClienteLumoraResult> ConsultaClienteLumora(const QString& PCPF, int PEmpresa, int PRevenda,
                                                              int PTenantId);
  void CadastraClienteLumora(const TLumoraCadastraClienteRequestModel& PPayload);
  void CadastraClienteLumora(int PEmpresa, int PRevenda, int PCliente, int PCodigoLoja);

 private:
  QString FUrlBase;
};
