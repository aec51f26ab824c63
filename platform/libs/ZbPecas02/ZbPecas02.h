#pragma once
/*
 * libZbPecas02.so: the stock-recompute library of the parts server module, behind the fixed
 * DLL_ call interface. The program loads it on first call; its conventions (texts, result
 * buffers, the connection and session handed over by DLL_AtualizaTAplicacaoPecas02) are those of
 * ZbGeral01.h. Failures are kept for DLL_UltimoErroPecas02 and reported by the result.
 *
 * DLL_InicializaPecas02 accepts a database version from ZBPECAS02_VERSAO_BD_MINIMA on (a number
 * with "." or "," as decimal mark) and counts the session as started; DLL_FinalizaPecas02 ends it.
 * DLL_SessoesPecas02 answers how many sessions are started (the program never calls it).
 *
 * Recompute rule (DLL_AcertaEstoque for one item, DLL_AcertaEstoqueCompleto for one item or the
 * whole stock of a dealership, the latter only with pAtualizaSaldos): an item with an opening
 * balance (PEC_ESTOQUEINICIAL) for the month of the reference date (the first date of the complete
 * recompute) gets its book quantity and stock value rebuilt from it and the notes moving stock from
 * that month's first day on: lines of final notes (STATUS 'F'), an entry adding QUANTIDADE and
 * VAL_CUSTO_MEDIO, an exit taking them away; left out are subtypes P and Z, exits of subtype S,
 * returns whose original note (FATOPERACAO_ORIGINAL) is of subtype S, internal-movement notes
 * (NF_FECHA_MOV_INT), lines of a simple-shipment CFOP (SIMPLES_REMESSA_FCA), Renault orders of type
 * 480 unless without stock, and the transaction types of TRANSACOES_NAO_MOVIMENTA of PEC_PARAMETRO;
 * a negative result becomes 0 and a quantity below 0.01 takes its value along (the month close's
 * rule). An item without an opening balance for that month keeps its figures, since the posting
 * keeps PEC_ITEM_REVENDA up to date line by line. Then every balance row addressed is brought back
 * to its consistent form: a book quantity (QTD_CONTABIL)
 * below 0.01 clears the quantity, the stock values (VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET) and the
 * retained ICMS (BASE_ICMS_RETIDO, VAL_ICMS_RETIDO); a quantity with a stock value below 0.01 gets
 * 0.01 a unit. The statements run on the connection handed over, inside the transaction open
 * there. An item without a balance row is left alone. DLL_AcertaEstoqueCompleto writes into plog
 * (a text, one line per item, "ITEM_ESTOQUE;QTD_CONTABIL") the items left with a negative book
 * quantity when pMostraNegativo is set, and sends nothing through the callback.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBPECAS02_API __attribute__((visibility("default")))
#define ZBPECAS02_VERSAO_BD_MINIMA 1.0

ZBPECAS02_API bool DLL_InicializaPecas02(const char16_t* VersaoBD, int32_t ChaveSessao);
ZBPECAS02_API void DLL_AtualizaTAplicacaoPecas02(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                                 int32_t ChaveSessao);
ZBPECAS02_API bool DLL_AcertaEstoque(int32_t pEmpresa, int32_t pRevenda, int32_t pItemEstoque,
                                     ZbDateTime pDataReferencia, bool AProcessaEstoqueTerceiros, int32_t ChaveSessao);
ZBPECAS02_API bool DLL_AcertaEstoqueCompleto(int32_t pEmpresa, int32_t pRevenda, ZbDateTime pDataInicial,
                                             ZbDateTime pDataFinal, bool pMostraNegativo, bool pComprometido,
                                             bool pAtualizaSaldos, bool pAtualizaDemandas,
                                             const char16_t* pTransacoesDesconsiderar, bool pCombinadoComPisCofins,
                                             bool pVendaFutura, bool pEntregaFutura, bool pArmazem,
                                             const ZbCallback* cbPfMensagem, int32_t pItemEstoque, bool pTodoEstoque,
                                             const char16_t** plog, int32_t pSessao,
                                             bool pAtualizaEstPertenceTerceiros);
ZBPECAS02_API void DLL_FinalizaPecas02(int32_t ChaveSessao);
ZBPECAS02_API const char16_t* DLL_UltimoErroPecas02(void);
ZBPECAS02_API int32_t DLL_SessoesPecas02(void);

#ifdef __cplusplus
}
#endif
