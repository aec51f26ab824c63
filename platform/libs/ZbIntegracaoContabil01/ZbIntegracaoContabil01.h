#pragma once
/*
 * libZbIntegracaoContabil01.so: the accounting postings of notes behind the fixed DLL_ call
 * interface (C types of platform/libs/ZbGeral01/ZbTipos.h: texts UTF-16, the connection as the
 * name of the program's open Qt connection, the message callback as ZbCallback). Every call
 * takes the session key last (0 in this program).
 *
 * Versions: the library is built for database versions ZBINTEGRACAOCONTABIL01_VERSAO_BD_MINIMA
 * up to ZBINTEGRACAOCONTABIL01_VERSAO_BD_MAXIMA (GER_DBVERSAO.VERSAO read as a number, "." or ","
 * as decimal mark). DLL_InicializaIntegracaoContabil01 refuses (false) an empty or non-numeric
 * version, an older one, and a database newer than the library.
 *
 * DLL_IntegraContabilidade works on the connection it is given, inside the transaction the caller
 * holds there: it writes nothing of its own outside it, so the caller's rollback takes the
 * posting with it.
 *  - Tipo "A" posts the note of the operation (FAT_MOVIMENTO_CAPA of Empresa, Revenda, Operacao):
 *    for each event of CTB_CONTA_INTEGRACAO of the dealership (or, without rows of its own, of
 *    dealership 0 of the company) whose value on the note is above zero, one debit and one credit
 *    row in CTB_LANCAMENTO_INTEGRACAO (events: NOTA = TOT_NOTA_FISCAL, MERCADORIA =
 *    TOT_MERCADORIA, ICMS = VAL_ICMS, ICMS_RETIDO = VAL_ICMS_RETIDO, PIS = VAL_PIS, COFINS =
 *    VAL_COFINS). Dated with the note's DTA_ENTRADA_SAIDA (else the session's processing date),
 *    history "NF <number>/<series> operação <operation>". An operation with postings not yet
 *    reversed is refused (no double posting); so is a note without a value to post.
 *  - Tipo "C" reverses the postings of the operation not yet reversed (only those of note number
 *    LctoInicial when it is above zero): one row of the opposite nature per posting row, dated
 *    with the session's processing date (else the machine's), that row marked ESTORNADO "S".
 *    Nothing to reverse is refused.
 *  - Any other Tipo is refused.
 * A refusal returns false, sends "mtError#$#<text>" through the callback and keeps the text for
 * DLL_UltimoErroIntegracaoContabil01.
 *
 * DLL_LancaContabilidade posts the titles or payments of one financial operation, on the connection
 * it is given and inside the caller's transaction, as rows of TIPO "T" in CTB_LANCAMENTO_INTEGRACAO
 * (so a note's own posting and its reversal never see them): per title or payment one debit and
 * one credit row of its value, on the accounts of its accounting cross reference (CTB_REF_CRUZADA
 * of its REFCRUZADA; RefCruzada above 0 stands for every row's), EVENTO "TITULO_<type>" or
 * "PAGTO_<type>", DOCUMENTO the title number, DUPLICATA and TIPO_TITULO its key, ORIGEM "T",
 * HIS_COMPLEMENTAR the title's history, dated DataContabil (a day count above 0) or else the
 * row's DTA_CONTABIL, ANO_MES its yyyymm.
 *  - Tipo "L" and "AD": the FIN_TITULO rows of Empresa, Revenda and OPERACAO = OperacaoTitulo
 *    (only TITULO = Titulo and DUPLICATA = Duplicata when given; with both given and RefCruzada 0,
 *    a title of that number and installment without a cross reference of its own is left out
 *    when another one has one); the rows carry Operacao.
 *  - Tipo "P" (payments) and "EP" (a reversal of payments, negative values): the
 *    FIN_TITULO_PAGAMENTO rows of Empresa, Revenda and OPERACAO = Operacao.
 *  - Tipo "A": as "AD" (the advance titles of a return note's settlement).
 *  - Tipo "D" (a return under an operation of its own) and "DN" (a return under the return
 *    note's operation): the FIN_DEVOLUCAO rows of Empresa, Revenda and OPERACAO = Operacao (only
 *    TITULO = Titulo and DUPLICATA = Duplicata when given), EVENTO "DEVOL_<type>", one posting
 *    per return row (HISTORICO "Devolução <title>-<installment> <type> cliente <customer> nº
 *    <return number>"); the
 *    accounts are those of RefCruzada.
 *  A row already posted for that operation is not posted again (HISTORICO "Título <title>-<installment>
 *  <type> cliente <customer>" tells the rows apart). Refused: another Tipo, no row, a
 *  row without a cross reference or whose cross reference has no accounts.
 * DLL_EstornaLancamentosTitulo reverses what DLL_LancaContabilidade posted for one title (Empresa,
 * Revenda, Titulo, Duplicata, TipoTitulo; of customer Cliente when above 0), on the connection it is
 * given and inside the caller's transaction: its open rows of TIPO "T" (not reversed yet), of the
 * kinds Eventos names ("T" the title, "P" its payments, "D" its returns; empty: all three), of
 * financial operation Operacao only when it is above 0. One row of the opposite nature per open
 * row (TIPO "C", LANCAMENTO_ESTORNADO the row, HISTORICO "Estorno " + its history, dated
 * DataEstorno when above 0, else the session's processing date), the reversed rows marked
 * ESTORNADO "S". Answers the number of rows reversed: 0 when there is nothing open, which is no
 * refusal; -1 on a failure (through the callback and DLL_UltimoErroIntegracaoContabil01).
 * DLL_LancaContabilidadeCGI posts as DLL_LancaContabilidade and also hands the refusal text back in
 * vMensagemErro ("" when it posted).
 * DLL_AtualizaSaldoSumarizado adds Valor (rounded to cents, not negative) to the debits (Natureza
 * "D") or credits ("C") of the CTB_SALDO_SUMARIZADO row of Empresa, Revenda, AnoMes (yyyymm),
 * Conta and every analysis key (a new row when there is none), on the connection it is given and
 * inside the caller's transaction; Tipo "I" adds, "E" takes the value off again. Refused (false,
 * the text for DLL_UltimoErroIntegracaoContabil01, nothing written): another Tipo or Natureza, no
 * account, a month that is not one, and an "E" of more than the balance holds.
 * DLL_IntegraPagamentoCompostoContabil posts a payment of several titles (company: the session's),
 * on the connection it is given and inside the caller's transaction: by default the payments of
 * aOperacao as Tipo "P" of DLL_LancaContabilidade (dated aDataPagamento when above 0); aExcluir
 * deletes the operation's payment postings not reversed (refused when there are none); aEstornar
 * posts the reversing payments of aOperacaoEstorno as Tipo "EP". Both: deleted, then reversed.
 * aOrigem is not used by this library.
 * DLL_IntegraOSInterna and DLL_IntegraRequisicaoConsumo post an internal work order
 * (OFI_ORDEM_SERVICO of Empresa, Revenda, NroOs) or a consumption requisition (the PEC_ROMANEIO
 * rows of Empresa, Revenda, Romaneio) like a note, on the connection given and inside the
 * caller's transaction. Tipo "A": one debit and one credit row in CTB_LANCAMENTO_INTEGRACAO of
 * TIPO "O" (work order) or "R" (requisition), OPERACAO and DOCUMENTO the document's number, on the
 * accounts of the event "OS_INTERNA" or "REQUISICAO_CONSUMO" of CTB_CONTA_INTEGRACAO (the
 * dealership's, else dealership 0's), of the document's value to the cent: the work order's parts
 * (OFI_PECA_OS: QUANTIDADE x VAL_UNITARIO - VAL_DESCONTO) plus its services (OFI_SERVICO_OS
 * VAL_SERVICO); the requisition's QUANTIDADE x the item's CUSTO_REPOSICAO (PEC_ITEM_REVENDA).
 * Dated DataLancamento (a day count above 0), else the session's processing date; history "OS
 * interna <n>" / "Requisição de consumo <n>". Refused: a document with postings not reversed, none
 * found, no value, no accounts. Tipo "C": one row of the opposite nature per open row (LANCAMENTO
 * at least LctoInicial when it is above zero), dated as above, LANCAMENTO_ESTORNADO the row it
 * reverses, the reversed rows marked ESTORNADO "S"; nothing to reverse is refused. After "A" then
 * "C" the document has no open posting and can be posted again. Another Tipo is refused. A
 * refusal returns false and sends "mtError#$#<text>" through the callback.
 * DLL_ProcessaProximoLancamentoContabil posts the payments (as Tipo "P" of DLL_LancaContabilidade,
 * dated sDataPagamento when above 0, on the session's connection) of the operations listed in
 * sOperacao (numbers separated by ",", ";" or blanks; other elements skipped), the first
 * sQuantidade of them when it is above 0, under dealership sRevendaTitulo (sRevenda when 0) of
 * sEmpresa; payments posted before are not posted again. sOrigem is not used. A failure stops
 * the walk and goes through the callback and DLL_UltimoErroIntegracaoContabil01.
 * DLL_MontaRateioDespesa splits sValor over the distinct cost centres of the dealership's
 * departments (CTB_REL_CCUSTO_DEPTO of sEmpresa, sRevenda) in equal parts to the cent, the left
 * cents one each to the first centres, as the rows of CTB_RATEIO_DESPESA of RATEIO sRateio_Valor
 * (with sContato, sOrigem, sUsuario; 0 stays null) on the session's connection, replacing that
 * split's rows when it is asked again. Refused (false, nothing written): no split number, a value
 * not above 0, a dealership without cost centres.
 * DLL_BuscaRefCruzada answers the cross reference (CTB_REF_CRUZADA.REF_CRUZADA) of a cash box,
 * bank, origin, title kind, operation ("LC" posting, "PG" payment), charge kind and direction:
 * the dealership's rows, else the company's (dealership 0), matching pTipo and pOperacao exactly
 * and every other value or null (any); the row naming the most values wins, then the lowest
 * SEQUENCIA. vRevendaIntegracao gets its REVENDA_INTEGRACAO (pRevenda when null). None: -1, the
 * text in vMensagemErro, and through the callback when vMostraErro.
 *
 * DLL_SetbPbContaCliente / DLL_SetiPbLctoOrigem / DLL_GetiPbLctoOrigem keep two settings between
 * calls (the customer-account switch and the origin entry number); postings carry the origin
 * entry number in LCTO_ORIGEM when it is above zero.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBINTEGRACAOCONTABIL01_API __attribute__((visibility("default")))
#define ZBINTEGRACAOCONTABIL01_VERSAO "24.12.0"
#define ZBINTEGRACAOCONTABIL01_VERSAO_BD_MINIMA 1.0
#define ZBINTEGRACAOCONTABIL01_VERSAO_BD_MAXIMA 24.12

ZBINTEGRACAOCONTABIL01_API bool DLL_InicializaIntegracaoContabil01(const char16_t* Conexao, const char16_t* VersaoBD,
                                                                   int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API void DLL_VersaoIntegracaoContabil01(const char16_t** Versao);
ZBINTEGRACAOCONTABIL01_API void DLL_AtualizaTAplicacaoIntegracaoContabil01(const ZbAplicacao* Aplicacao,
                                                                           const char16_t* Conexao,
                                                                           int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API void DLL_FinalizaIntegracaoContabil01(int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API const char16_t* DLL_UltimoErroIntegracaoContabil01(void);

ZBINTEGRACAOCONTABIL01_API bool DLL_IntegraContabilidade(const char16_t* Tipo, const char16_t* Conexao, int32_t Usuario,
                                                         int32_t Empresa, int32_t Revenda, int32_t Operacao,
                                                         const ZbCallback* cbPfMensagem, int32_t LctoInicial,
                                                         double Documento, bool VlrLiquido, bool AbaterIss,
                                                         bool AbaterPCC, int32_t ChaveSessao);

ZBINTEGRACAOCONTABIL01_API bool DLL_LancaContabilidade(const char16_t* Tipo, const char16_t* Conexao, int32_t Empresa,
                                                       int32_t Revenda, int32_t Operacao, int32_t OperacaoTitulo,
                                                       int32_t Usuario, const ZbCallback* cbPfMensagem,
                                                       const char16_t* Identificador, ZbDateTime DataContabil,
                                                       int32_t LctoInicial, const char16_t* Duplicata,
                                                       int32_t RefCruzada, const char16_t* Titulo,
                                                       int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API int32_t DLL_EstornaLancamentosTitulo(const char16_t* Conexao, int32_t Empresa,
                                                                int32_t Revenda, int32_t Operacao, int32_t Titulo,
                                                                const char16_t* Duplicata, const char16_t* TipoTitulo,
                                                                int32_t Cliente, const char16_t* Eventos,
                                                                int32_t Usuario, ZbDateTime DataEstorno,
                                                                const ZbCallback* cbPfMensagem, int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API bool DLL_LancaContabilidadeCGI(const char16_t* Tipo, const char16_t* Conexao,
                                                          int32_t Empresa, int32_t Revenda, int32_t Operacao,
                                                          int32_t OperacaoTitulo, int32_t Usuario,
                                                          const char16_t** vMensagemErro,
                                                          const ZbCallback* cbPfMensagem,
                                                          const char16_t* Identificador, ZbDateTime DataContabil,
                                                          int32_t LctoInicial, const char16_t* Duplicata,
                                                          int32_t RefCruzada, const char16_t* Titulo,
                                                          int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API bool DLL_AtualizaSaldoSumarizado(const char16_t* Conexao, const char16_t* Tipo,
                                                            const char16_t* Operacao, const char16_t* TipoItem,
                                                            const char16_t* Modalidade, const char16_t* Conta,
                                                            const char16_t* Natureza, int32_t Empresa,
                                                            int32_t Revenda, int32_t AnoMes, int32_t CCusto,
                                                            int32_t Fonte, int32_t Categoria, int32_t SecaoOfi,
                                                            int32_t RevendaDivisao, double Valor,
                                                            int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API bool DLL_IntegraPagamentoCompostoContabil(int32_t aRevenda, int32_t aOperacao,
                                                                     int32_t aOrigem, bool aExcluir,
                                                                     ZbDateTime aDataPagamento, bool aEstornar,
                                                                     int32_t aOperacaoEstorno,
                                                                     const char16_t* Conexao, int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API int32_t DLL_BuscaRefCruzada(int32_t pEmpresa, int32_t pRevenda, int32_t pCaixa,
                                                       int32_t pBanco, int32_t pOrigem, const char16_t* pTipo,
                                                       const char16_t* pOperacao, const char16_t* pTipoCobranca,
                                                       int32_t* vRevendaIntegracao, const char16_t** vMensagemErro,
                                                       const ZbCallback* cbPfMensagem, bool vMostraErro,
                                                       const char16_t* pPagarReceber, int32_t ChaveSessao);

ZBINTEGRACAOCONTABIL01_API bool DLL_IntegraOSInterna(const char16_t* Conexao, const char16_t* Tipo, int32_t Empresa,
                                                     int32_t Revenda, int32_t NroOs, int32_t Usuario,
                                                     ZbDateTime DataLancamento, const ZbCallback* cbPfMensagem,
                                                     int32_t LctoInicial, int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API bool DLL_IntegraRequisicaoConsumo(const char16_t* Conexao, const char16_t* Tipo,
                                                             int32_t Empresa, int32_t Revenda, int32_t Romaneio,
                                                             int32_t Usuario, ZbDateTime DataLancamento,
                                                             const ZbCallback* cbPfMensagem, int32_t LctoInicial,
                                                             int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API void DLL_ProcessaProximoLancamentoContabil(int32_t sEmpresa, int32_t sRevenda,
                                                                      int32_t sRevendaTitulo, int32_t sOrigem,
                                                                      ZbDateTime sDataPagamento,
                                                                      const char16_t* sOperacao,
                                                                      const ZbCallback* cbPfMensagem,
                                                                      int32_t sQuantidade, int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API bool DLL_MontaRateioDespesa(int32_t sUsuario, int32_t sContato, int32_t sOrigem,
                                                       int32_t sEmpresa, int32_t sRevenda, int32_t sRateio_Valor,
                                                       double sValor, int32_t ChaveSessao);

ZBINTEGRACAOCONTABIL01_API void DLL_SetbPbContaCliente(bool pContaCliente, int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API void DLL_SetiPbLctoOrigem(int32_t pLctoOrigem, int32_t ChaveSessao);
ZBINTEGRACAOCONTABIL01_API int32_t DLL_GetiPbLctoOrigem(int32_t ChaveSessao);

#ifdef __cplusplus
}
#endif
