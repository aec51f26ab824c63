#pragma once
/*
 * libZbGeral01.so: numbering, database clock, CFOP and tax-code decisions, adjustment-invoice
 * item taxes, replacement cost, internal messages and after-sales contacts, behind the fixed
 * DLL_ call interface (C types of platform/libs/ZbGeral01/ZbTipos.h). The program links the
 * functions marked [linked]; it looks the others up on first call.
 *
 * Calling convention: texts go in as NUL-terminated UTF-16 (null counts as ""); a text result
 * (also through a const char16_t** out argument) points into a buffer of the library, one per
 * thread, valid until the next text-returning call: copy it at once. Nothing is thrown across
 * the interface: a business call that fails returns its neutral value (0, -1, false, outputs
 * untouched) and leaves the failure's text for DLL_UltimoErroGeral01, which is "" after a call
 * that succeeded. Every business call works on the connection handed over by the last
 * DLL_AtualizaTAplicacaoGeral01 of the same thread (or on PConexao where it takes one), and uses
 * the company, dealership and user of that call's ZbAplicacao where it says "session".
 *
 * Versions: DLL_InicializaGeral01 accepts a database version (GER_DBVERSAO.VERSAO, read as a
 * number with "." or "," as decimal mark) from ZBGERAL01_VERSAO_BD_MINIMA on; an empty, non-numeric
 * or older version is refused (false). DLL_VersaoGeral01 gives the library's own version text.
 *
 * Numbering (GER_NUMERADOR: EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO; primary key on
 * the first four): a sequence is the row (PEmpresa, PRevenda, PCampo, PTabela). A call adds
 * PIncremento (at least 1) to PROXIMO_NUMERO and returns the value it held before; a sequence
 * without row starts at 1 (the row is inserted holding 1 + PIncremento). The increment locks the
 * row until the transaction ends, and the key refuses a second first row, so no two calls ever
 * get the same number.
 *  - DLL_BuscaProximoNumeroTran works inside the transaction the caller holds on PConexao: a
 *    rollback gives the number back. When another session holds or has changed the row since
 *    that transaction began, the call fails (the caller rolls back and may try again) instead of
 *    handing out a number twice.
 *  - DLL_BuscaProximoNumero works on the session connection: inside its open transaction when
 *    there is one (given back by its rollback), otherwise in a short transaction of its own that
 *    is committed at once and tried again (up to 50 times) when it meets another session's
 *    increment or first row of the same sequence.
 *
 * Clock: DLL_DataHoraBD gives the database server's time with DataBanco (local time otherwise),
 * plus ZbAplicacao.QtdHorasDifServidor hours with FusoHorario.
 *
 * CFOP (DLL_RetornaCFO), from FAT_TRANSACAO_CFOP (EMPRESA, REVENDA, TIPO_TRANSACAO, ABRANGENCIA,
 * TIPO_ITEM, CODIGO_TRIBUTACAO, CODFISCAL_OPERACAO):
 *  1. Destination state: UF; when empty the customer's FAT_CLIENTE.UF_ENTREGA, else FAT_CLIENTE.UF.
 *  2. ABRANGENCIA: "E" (abroad) for state "EX"; "D" (same state) when the state equals the
 *     dealership's GER_REVENDA.UF or either is unknown; "F" (other state) otherwise.
 *  3. Rows of company, dealership, transaction type and ABRANGENCIA whose TIPO_ITEM is the item
 *     kind or null and whose CODIGO_TRIBUTACAO is Tributacao or null; a row naming the tax code
 *     wins over one that does not, then one naming the item kind. Its CODFISCAL_OPERACAO is the
 *     result; -1 when no row maps the transaction. UFForaMunicipio, NCM, the presence indicator and
 *     EndClienteEmissaoNF take no part.
 *
 * Tax code for a transaction (DLL_RetornaCodTributacao):
 *  1. When NCM is not empty: the FAT_REF_NCM_COD_TRIB row of company, dealership, transaction
 *     type, NCM (as a number) within NCM_INICIAL..NCM_FINAL and COD_TRIBUTACAO_ORI = CodTributacao,
 *     whose UF is the customer's state or null and CATEGORIA the customer's category or null, with
 *     COD_TRIBUTACAO_DEST set: COD_TRIBUTACAO_DEST, benefit code COD_BENEF_FISCAL_RBC.
 *  2. Else FAT_TRANSACAO_TRIBUTACAO (EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO_ORI,
 *     CODIGO_TRIBUTACAO, COD_BENEF_FISCAL): the row for CodTributacao, else the row whose
 *     CODIGO_TRIBUTACAO_ORI is null: its CODIGO_TRIBUTACAO and COD_BENEF_FISCAL.
 *  3. Else -1 and an empty benefit code.
 *
 * Tax code of a part (DLL_PegaCodTributacaoPeca): PEC_ITEM_ESTOQUE of the session company and
 * ITEM_ESTOQUE (the text read as a number): CODIGO_TRIBUTACAO_E for "E", else CODIGO_TRIBUTACAO_S,
 * with BASE_PIS and BASE_COFINS; -1 and the outputs untouched when the part does not exist.
 *
 * Adjustment-invoice item (DLL_CalculaImpostoNFAjuste); all outputs start at 0; money is
 * rounded to cents, halves away from zero:
 *  - the tax code (GER_CODIGO_TRIBUTACAO of the session company: BASE_ICM, null = 100;
 *    OPERACAO_FISCAL; SUBSTITUICAO) and the CFOP's ALIQUOTA_ICMS (FAT_CODFISCAL_OPERACAO of the
 *    session company and dealership, 0 when missing); a missing tax code leaves everything 0;
 *  - OPERACAO_FISCAL "1": PBaseICMS = value x BASE_ICM / 100, PAliqICMS = the rate, PValorICMS =
 *    base x rate / 100, PIsento = value - base;
 *    "3": POutros = value, and with PEstPecas_St the ICMS of the other-share columns
 *    (PBaseICMS_Outros = value, PAliqICMS_Outros = rate, PValorICMS_Outros = value x rate / 100);
 *    any other: PIsento = value;
 *  - SUBSTITUICAO "S" with PMargemLucro > 0: PBaseICMSRet = value x (1 + margin / 100),
 *    PValorICMSRet = max(0, PBaseICMSRet x rate / 100 - PValorICMS);
 *  - PCalculaPisCofins "S": PBasePis = value x PPercentPis / 100 (the whole value when
 *    PPercentPis is 0), PValorPis = PBasePis x PPctPis / 100; COFINS likewise.
 *
 * Replacement cost (DLL_CalculaCustoReposicao): PEC_ITEM_REVENDA of company, dealership and item:
 * CUSTO_REPOSICAO when above 0, else VAL_ESTOQUE / QTD_CONTABIL (QTD_CONTABIL above 0) rounded to
 * cents, else 0.
 *
 * Internal message (DLL_GravaMensagem): one GER_MENSAGEM row (DTA_MENSAGEM = the database time,
 * moved back a second at a time while the same sender and addressee already have a row at that
 * time; USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO cut to 40, MENSAGEM cut to 2000, SITUACAO "N").
 *
 * After-sales contact (DLL_GravaContatoPosVenda): one CAC_CONTATO row with CONTATO the next
 * number of CAC_CONTATO/CONTATO of the company and dealership, DTA_CONTATO the database time,
 * SITUACAO "A", ATIVO_PASSIVO "A", TIPO_CONTATO "P" (after-sales), ORIGEM Tipo, CLIENTE, USUARIO,
 * CONTATO_ORIGEM = Contato, TIPO_SERVICO_OS, TIPO_VEICULO, CHASSI and DES_CONTATO
 * "CONTATO DE PÓS-VENDA". Banco is the database kind and is not stored.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBGERAL01_API __attribute__((visibility("default")))
#define ZBGERAL01_VERSAO "1.0.0"
#define ZBGERAL01_VERSAO_BD_MINIMA 1.0

// ---- [linked] ----
ZBGERAL01_API bool DLL_InicializaGeral01(const char16_t* VersaoBD, int32_t ChaveSessao);
ZBGERAL01_API void DLL_VersaoGeral01(const char16_t** Versao);
ZBGERAL01_API void DLL_FinalizaGeral01(int32_t ChaveSessao);
ZBGERAL01_API void DLL_AtualizaTAplicacaoGeral01(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                                 int32_t ChaveSessao);
ZBGERAL01_API const char16_t* DLL_UltimoErroGeral01(void);
ZBGERAL01_API int32_t DLL_BuscaProximoNumero(int32_t PEmpresa, int32_t PRevenda, const char16_t* PTabela,
                                             const char16_t* PCampo, const ZbCallback* cbPfMensagem,
                                             int32_t PIncremento, const char16_t* BancoDados,
                                             int32_t VersaoSQLServer, int32_t ChaveSessao);
ZBGERAL01_API int32_t DLL_BuscaProximoNumeroTran(const char16_t* PConexao, int32_t PEmpresa, int32_t PRevenda,
                                                 const char16_t* PTabela, const char16_t* PCampo,
                                                 int32_t PIncremento, const char16_t* BancoDados,
                                                 int32_t VersaoSQLServer, int32_t ChaveSessao);
ZBGERAL01_API ZbDateTime DLL_DataHoraBD(bool DataBanco, bool FusoHorario, int32_t ChaveSessao);
ZBGERAL01_API void DLL_GravaMensagem(int32_t UsuarioOrigem, int32_t UsuarioDestino, const char16_t* Assunto,
                                     const char16_t* Mensagem, int32_t ChaveSessao);
ZBGERAL01_API void DLL_GravaContatoPosVenda(int32_t Empresa, int32_t Revenda, int32_t Cliente, int32_t Contato,
                                            int32_t Usuario, const char16_t* Tipo, const char16_t* Banco,
                                            const char16_t* TipoServicoOS, const char16_t* TipoVeiculo,
                                            const char16_t* pChassi, int32_t ChaveSessao);

// ---- looked up on first call ----
ZBGERAL01_API int32_t DLL_RetornaCFO(int32_t Empresa, int32_t Revenda, const char16_t* UF,
                                     const char16_t* TipoTransacao, int32_t Cliente, int32_t Tributacao,
                                     const char16_t* TipoItem, const char16_t* UFForaMunicipio,
                                     const char16_t* NCM, int32_t PIndicadorPresenca,
                                     double EndClienteEmissaoNF, int32_t ChaveSessao);
ZBGERAL01_API int32_t DLL_RetornaCodTributacao(int32_t Empresa, int32_t Revenda, const char16_t* TipoTransacao,
                                               int32_t CodTributacao, const char16_t** CodigoBeneficioFiscal,
                                               int32_t pCodCliente, const char16_t* NCM,
                                               int32_t PIndicadorPresenca, int32_t ChaveSessao);
ZBGERAL01_API int32_t DLL_PegaCodTributacaoPeca(const char16_t* ItemEstoque, const char16_t* EntradaSaida,
                                                double* PBasePis, double* PBaseCofins, int32_t ChaveSessao);
ZBGERAL01_API void DLL_CalculaImpostoNFAjuste(
    int32_t PCodTributacao, int32_t PCodFiscalOperacao, double PMargemLucro, double PValor_Item, bool PEstPecas_St,
    const char16_t* PEntradaSaida, const char16_t* PCalculaPisCofins, double PPctPis, double PPctCofins,
    double PPercentPis, double PPercentCofins, double* PBaseICMS, double* PAliqICMS, double* PValorICMS,
    double* PIsento, double* POutros, double* PBaseICMSRet, double* PValorICMSRet, double* PBaseICMS_Outros,
    double* PAliqICMS_Outros, double* PValorICMS_Outros, double* PBasePis, double* PValorPis, double* PBaseCofins,
    double* PValorCofins, int32_t ChaveSessao);
ZBGERAL01_API double DLL_CalculaCustoReposicao(int32_t PEmpresa, int32_t PRevenda, int32_t Codigo_Interno,
                                               int32_t ChaveSessao);

#ifdef __cplusplus
}
#endif
