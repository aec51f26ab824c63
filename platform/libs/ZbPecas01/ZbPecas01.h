#pragma once
/*
 * libZbPecas01.so: the parts library (stock quantities per area and the stock-closing
 * records), behind the fixed DLL_ call interface. The program loads it on first call; its
 * conventions (texts, result buffers, failures kept for DLL_UltimoErroPecas01, the connection
 * and session handed over by DLL_AtualizaTAplicacaoPecas01) are those of ZbGeral01.h.
 *
 * Versions: DLL_InicializaPecas01 accepts a database version from ZBPECAS01_VERSAO_BD_MINIMA on.
 *
 * Stock per area (DLL_MovimentaItemCon), table PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE,
 * AREA, DISPONIVEL, ORCADA): Opcao is the AREA ("BALCAO" or "OFICINA"), PCampo the column
 * ("DISPONIVEL" or "ORCADA"; any other name fails the call). A Quantidade other than 0 is added to
 * the column (the row is created when missing), in the transaction open on PConexao, or with
 * UsaTransacao and none open in one of its own. The result is the column's value afterwards
 * (0 when there is no row).
 *
 * Stock closing (DLL_LancaEncerramentoItem), table PEC_ENCERRAMENTO_ITEM (EMPRESA, REVENDA,
 * ITEM_ESTOQUE, ANO_MES "yyyymm", QTD_CONTABIL, VAL_ESTOQUE): for every month from the start date's
 * to the session processing date's, the row of the month is written with the item's current
 * PEC_ITEM_REVENDA book quantity and stock value. With pEncerramento false nothing is written and
 * the result only says whether the item has a stock row. False when the item has no
 * PEC_ITEM_REVENDA row (the text is kept for DLL_UltimoErroPecas01).
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBPECAS01_API __attribute__((visibility("default")))
#define ZBPECAS01_VERSAO "1.0.0"
#define ZBPECAS01_VERSAO_BD_MINIMA 1.0

ZBPECAS01_API bool DLL_InicializaPecas01(const char16_t* VersaoBD, int32_t ChaveSessao);
ZBPECAS01_API void DLL_VersaoPecas01(const char16_t** Versao);
ZBPECAS01_API void DLL_FinalizaPecas01(int32_t ChaveSessao);
ZBPECAS01_API void DLL_AtualizaTAplicacaoPecas01(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                                 int32_t ChaveSessao);
ZBPECAS01_API const char16_t* DLL_UltimoErroPecas01(void);
ZBPECAS01_API double DLL_MovimentaItemCon(const char16_t* PConexao, int32_t PEmpresa, int32_t PRevenda,
                                          int32_t Codigo_Interno, const char16_t* PCampo, const char16_t* Opcao,
                                          double Quantidade, bool UsaTransacao, int32_t ChaveSessao);
ZBPECAS01_API bool DLL_LancaEncerramentoItem(int32_t PEmpresa, int32_t PRevenda, int32_t Codigo_Interno,
                                             ZbDateTime DataInicial, int32_t ChaveSessao, bool pEncerramento);

#ifdef __cplusplus
}
#endif
