#pragma once
/*
 * libZbCRM01.so: the CRM library, loaded on first call. Conventions as in ZbGeral01.h
 * (failures kept for DLL_UltimoErroCRM01).
 *
 * DLL_BuscaUsuarioResgateCRM01 (the user who takes over a user's CRM contacts): the
 * CAC_PARAMETRO.USUARIO_RESGATE of the company and dealership when above 0; else the user's
 * manager (GER_USUARIO.GERENTE) when above 0; else the user himself.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBCRM01_API __attribute__((visibility("default")))

ZBCRM01_API void DLL_AtualizaTAplicacaoCRM01(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                             int32_t ChaveSessao);
ZBCRM01_API const char16_t* DLL_UltimoErroCRM01(void);
ZBCRM01_API int32_t DLL_BuscaUsuarioResgateCRM01(int32_t Empresa, int32_t Revenda, int32_t Usuario,
                                                 int32_t ChaveSessao);

#ifdef __cplusplus
}
#endif
