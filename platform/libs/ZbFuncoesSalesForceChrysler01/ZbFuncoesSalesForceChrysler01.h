#pragma once
/*
 * libZbFuncoesSalesForceChrysler01.so: the notices to one car maker's CRM (stock, orders,
 * reservations, deliveries, the online stock load) behind the fixed DLL_ call interface (types of
 * platform/libs/ZbGeral01/ZbTipos.h). The program uses it only when the file lies in its folder.
 * This build sends nothing to a CRM: each notice is kept as the key's last notice,
 * "Name;arg;...;key", readable through DLL_UltimaNotificacaoSalesForceChrysler01, and
 * DLL_AtualizaTAplicacaoFuncoesSalesForceChrysler01 keeps the session values it is given.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBSFCHR_API __attribute__((visibility("default")))

ZBSFCHR_API void DLL_InicializaFuncoesSalesForceChrysler01(const char16_t* VersaoBD, int32_t ChaveSessao);
ZBSFCHR_API void DLL_FinalizaFuncoesSalesForceChrysler01(int32_t ChaveSessao);
ZBSFCHR_API int32_t DLL_SessoesFuncoesSalesForceChrysler01(void);
ZBSFCHR_API void DLL_AtualizaTAplicacaoFuncoesSalesForceChrysler01(const ZbAplicacao* Aplicacao,
                                                                   const char16_t* Conexao, const char16_t* BancoDados,
                                                                   ZbDateTime DataProcessamento, int32_t Revenda,
                                                                   int32_t ChaveSessao);
ZBSFCHR_API void DLL_SFChr_AtualizaEstoque(int32_t Empresa, int32_t Revenda, const char16_t* Veiculo,
                                           const char16_t* Operacao, int32_t ChaveSessao);
ZBSFCHR_API void DLL_SFChr_AtualizaPedido(int32_t Empresa, int32_t Revenda, int32_t Proposta, const char16_t* Operacao,
                                          int32_t ChaveSessao);
ZBSFCHR_API void DLL_SFChr_AtualizaReserva(int32_t Empresa, int32_t Revenda, int32_t Proposta, const char16_t* Veiculo,
                                           const char16_t* Operacao, int32_t ChaveSessao);
ZBSFCHR_API void DLL_SFChr_AtualizaEntrega(int32_t Empresa, int32_t Revenda, int32_t Proposta, int32_t ChaveSessao);
ZBSFCHR_API void DLL_SFChr_GeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote, int32_t Empresa,
                                                  int32_t Revenda, int32_t ChaveSessao);
ZBSFCHR_API const char16_t* DLL_UltimaNotificacaoSalesForceChrysler01(int32_t ChaveSessao);

#ifdef __cplusplus
}
#endif
