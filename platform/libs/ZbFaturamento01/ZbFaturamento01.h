#pragma once
/*
 * libZbFaturamento01.so: the billing library, loaded on first call by the billing server module.
 * Conventions as in ZbGeral01.h: texts in and out as NUL-terminated UTF-16, a text result points
 * into a buffer of the library (one per thread, valid until the next text-returning call), nothing
 * is thrown across the interface, and the connection crosses it as the name of the program's open
 * Qt connection.
 *
 * DLL_InicializaFaturamento01 keeps the connection and the database version for the session key;
 * it accepts a version from ZBFATURAMENTO01_VERSAO_BD_MINIMA on (read as a number with "." or ","
 * as decimal mark) and answers false for an empty, non-numeric or older one. The program does not
 * look at the answer.
 *
 * DLL_AtualizaTAplicacaoFaturamento01 hands over the session snapshot and the connection the next
 * business call works on.
 *
 * DLL_ValidarAlteracaoNotaFiscal: may the invoice (FAT_MOVIMENTO_CAPA by EMPRESA, REVENDA,
 * NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) still be changed?
 *    0  yes (message empty);
 *    1  no such invoice: "Nota fiscal não encontrada.";
 *    2  the invoice is cancelled (STATUS "C"): "Nota fiscal cancelada não pode ser alterada.";
 *    3  the invoice carries an NF-e access key: "Nota fiscal eletrônica já emitida não pode ser
 *       alterada.";
 *   -1  the check could not be made (no connection, SQL failure): the message holds the reason.
 * pMensagem receives the message (never null after the call).
 *
 * DLL_FinalizaFaturamento01 forgets what the initialization kept for the session key.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBFATURAMENTO01_API __attribute__((visibility("default")))
#define ZBFATURAMENTO01_VERSAO_BD_MINIMA 1.0

ZBFATURAMENTO01_API bool DLL_InicializaFaturamento01(const char16_t* Conexao, const char16_t* VersaoBD,
                                                     int32_t ChaveSessao);
ZBFATURAMENTO01_API void DLL_AtualizaTAplicacaoFaturamento01(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                                             int32_t ChaveSessao);
ZBFATURAMENTO01_API int32_t DLL_ValidarAlteracaoNotaFiscal(int32_t pEmpresa, int32_t pRevenda,
                                                           int32_t pNumeroNotaFiscal, int32_t pContador,
                                                           const char16_t* pSerie, const char16_t* pTipoTransacao,
                                                           const char16_t** pMensagem, int32_t ChaveSessao);
ZBFATURAMENTO01_API void DLL_FinalizaFaturamento01(int32_t ChaveSessao);

#ifdef __cplusplus
}
#endif
