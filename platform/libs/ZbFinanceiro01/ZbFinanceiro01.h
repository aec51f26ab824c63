#pragma once
/*
 * libZbFinanceiro01.so: the finance library's advance titles behind the fixed DLL_ call interface
 * (C types of platform/libs/ZbGeral01/ZbTipos.h: texts UTF-16, the connection as the name of the
 * program's open Qt connection, the message callback as ZbCallback, the session key a 32-bit
 * value, 0 in this program).
 *
 * Versions: built for database versions ZBFINANCEIRO01_VERSAO_BD_MINIMA up to
 * ZBFINANCEIRO01_VERSAO_BD_MAXIMA (GER_DBVERSAO.VERSAO read as a number, "." or "," as decimal
 * mark). DLL_InicializaFinanceiro01 refuses (false) an empty or non-numeric version, an older one
 * and a database newer than the library.
 *
 * Both advance calls work on the connection they are given, inside the transaction the caller
 * holds there (the caller's rollback takes the advance with it), and write:
 *  - one FIN_TITULO of TIPO "AD", DUPLICATA "00", STATUS "EM", AUTORIZACAO "S", numbered with
 *    the customer's highest advance number + 1 (advance numbers run per customer);
 *  - its FIN_TITULO_ORIGEM row with the same key and values.
 * DLL_CriaAdiantamentoTEF: the customer, bank, user, origin, department, value, history, card
 * batch (NUMERO_LOTE_CARTAO), fee (TAXA_ADMINISTRADORA) and condition (CONDICAO_PAGAMENTO) of its
 * arguments; PAGAR_RECEBER "R", TIPO_COBRANCA "C"; dated tPfDataOperacao ("dd/mm/yyyy", an
 * optional time after a blank; the session's processing date when empty).
 * DLL_CriaAdiantamentoTitulo: an advance of the value of the payment (pOperacaoPagto,
 * pNroPagamento) of FIN_TITULO_PAGAMENTO of the company and dealership, for the customer of the
 * paid title; PAGAR_RECEBER pTipo ("R" when empty), dated with the payment's DTA_PAGAMENTO.
 * A refusal (no customer, a value of 0 or less, no such payment, a bad date) returns false, writes
 * nothing, fills the message argument, sends "mtError#$#<text>" through the callback and keeps
 * the text for DLL_UltimoErroFinanceiro01.
 * DLL_LancaCaixaBancos posts one payment to the cash or the bank, on the connection it is given
 * inside the caller's transaction: the payment NrPagamento of the title (pTitulo, pDuplicata,
 * pTipo) of dealership RevendaTitulo (Revenda when 0 or less; of operation OperacaoPagamento when
 * it is above 0) becomes one FIN_TITULO of TIPO "CX", STATUS "PT", TIPO_COBRANCA "C", of the
 * payment's value (its absolute value), PAGAR_RECEBER "R" when money comes in (a payment of a
 * receivable; a negative payment turns it) and "P" otherwise, under Operacao, with the paid
 * title's CAIXA and BANCO, the payment's customer and department, the user pUsuario, dated
 * DataLancamento ("dd/mm/yyyy"; empty: the processing date), numbered with the paid title's
 * number and the next two-digit installment of that customer's cash titles, HISTORICO
 * "Lançamento de caixa/bancos do pagamento <n> do título <title>-<installment> <type>". Refused:
 * no such payment, a payment of no value, the same payment already posted under Operacao.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBFINANCEIRO01_API __attribute__((visibility("default")))
#define ZBFINANCEIRO01_VERSAO "24.12.0"
#define ZBFINANCEIRO01_VERSAO_BD_MINIMA 1.0
#define ZBFINANCEIRO01_VERSAO_BD_MAXIMA 24.12

ZBFINANCEIRO01_API bool DLL_InicializaFinanceiro01(const char16_t* VersaoBD, int32_t ChaveSessao);
ZBFINANCEIRO01_API void DLL_VersaoFinanceiro01(const char16_t** Versao);
ZBFINANCEIRO01_API void DLL_AtualizaTAplicacaoFinanceiro01(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                                           int32_t ChaveSessao);
ZBFINANCEIRO01_API void DLL_FinalizaFinanceiro01(int32_t ChaveSessao);
ZBFINANCEIRO01_API const char16_t* DLL_UltimoErroFinanceiro01(void);

ZBFINANCEIRO01_API bool DLL_CriaAdiantamentoTEF(
    const char16_t* cPfConexao, int32_t iPfEmpresa, int32_t iPfRevenda, int32_t iPfOperacao, int32_t iPfCliente,
    int32_t iPfBanco, int32_t iPfUsuario, const char16_t* sPfNroLote, int32_t iPfParcelas, int32_t iPfOrigem,
    int32_t iPfDepartamento, double dPfValor, const char16_t* sPfBancoDados, const char16_t* sPfHistorico,
    const char16_t* tPfDataOperacao, int32_t* iPfTitulo, const char16_t** vMensagemErro, const ZbCallback* cbPfMensagem,
    int32_t ChaveSessao, int32_t iPfOrigemCartao, bool PixStoneBanking, int32_t iPfGrupo, int32_t iPfTransacao,
    int32_t iPfCondPag, double dPfTaxaAdmin);

ZBFINANCEIRO01_API bool DLL_CriaAdiantamentoTitulo(const char16_t* pConexao, int32_t pEmpresa, int32_t pRevenda,
                                                   int32_t pOperacaoPagto, int32_t pNroPagamento,
                                                   const char16_t* pBancoDados, const char16_t* pHistorico,
                                                   const char16_t* pTipo, int32_t* vTitulo,
                                                   const char16_t** vDuplicata, const char16_t** vMensagemErro,
                                                   const ZbCallback* cbPfMensagem, int32_t ChaveSessao);

ZBFINANCEIRO01_API bool DLL_LancaCaixaBancos(const char16_t* Conexao, int32_t Empresa, int32_t Revenda,
                                             int32_t RevendaTitulo, int32_t Operacao, int32_t OperacaoPagamento,
                                             int32_t NrPagamento, const char16_t* BancoDados,
                                             const char16_t* TipoIntegracao, const char16_t* DataLancamento,
                                             const ZbCallback* cbPfMensagem, int32_t pUsuario, double pTitulo,
                                             const char16_t* pDuplicata, const char16_t* pTipo, int32_t ChaveSessao);

#ifdef __cplusplus
}
#endif
