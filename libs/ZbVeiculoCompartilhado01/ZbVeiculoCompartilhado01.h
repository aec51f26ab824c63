/*
 * Declares the flat C surface through which a program drives one session of vehicle work: reading
 * a vehicle or the parameters, asking for costs, reference dates and bonuses, and keeping pricing
 * values between calls. No handle or object crosses it; the integer key ties the calls together,
 * so a read made with one key sets up state that later calls with the same key can draw on. A
 * session therefore runs as connection first, then the reads, then the questions that rest on
 * them, then the closing call. Results travel back in three ways: the return value, number or flag
 * pointers, and pointers to text pointers.
 */
#pragma once
/*
 * libZbVeiculoCompartilhado01.so: the shared vehicle calculations behind the fixed DLL_ call
 * interface (C types of platform/libs/ZbGeral01/ZbTipos.h: texts UTF-16, the connection as the
 * name of the program's open Qt connection, the message callback as ZbCallback, dates as
 * ZbDateTime). Data packets cross it as their client-dataset XML text; an in-out packet is a
 * pointer to such a text that the library may point at a text of its own (valid until its next
 * call on the thread). Every call takes the session key last, but for DLL_RejeitarProposta and
 * DLL_RejeitarPropostaStr, whose last argument comes after it. What the library keeps between
 * calls (connection, database kind, current vehicle, parameters, the pricing properties, the
 * command texts of the datasets) belongs to the session key it received.
 *
 * Rules of this library:
 *  - DLL_AtribuiConexaoVeiculoCompartilhado01 hands over the connection; before it the calls
 *    that read the database fail (the text is kept for DLL_UltimoErroVeiculoCompartilhado01).
 *  - DLL_LerVeiculo / DLL_LerVeiculoServer make the VEI_VEICULO row of the company and vehicle
 *    the current vehicle; false (and no current vehicle) when there is none. LerVeiculoServer
 *    also returns the vehicle row (its columns, FORMULA_CUSTEIO, PRECO_PUBLICO with the paint
 *    surcharge, its model's columns, the chassis record's ANO_FABRICACAO, ANO_MODELO, PACOTE,
 *    PORTAS, TIPO_PINTURA and EDICAO_MODELO) and the lines of its costing formula.
 *  - DLL_LerParametro / DLL_LerParametroServer read VEI_PARAMETRO (and GER_REVENDA) of the
 *    company and dealership; true when the parameter row exists. UB, UF and PIS/COFINS come
 *    back as 0.
 *  - DLL_CalculaCustoContabil: the accounting cost of the vehicle at the date, the one the
 *    vehicle inventory reads (util/CustoVeiculoSQL): on the vehicle's deciding note of the
 *    company and dealership up to the date, the movement's cost (with the expenses that compose
 *    the accounting cost when the vehicle's formula says so) plus the value adjustments up to
 *    the date; the register's VAL_CUSTO_CONTABIL when no note of the dealership reaches the date;
 *    0 for a vehicle that does not exist. PFormula and PTipo ("I", the inventory) do not change
 *    the rule.
 *  - DLL_BuscaReferencia: the reference date of a line of the vehicle's costing formula, the
 *    vehicle's date the line's REFERENCIA names ("C" DTA_FAT_FABRICA, "V" DTA_VENDA, "E"
 *    DTA_ENTRADA; any other value or an empty date: the processing date given) plus the line's
 *    DIAS_VECTO; the date given (plus nothing) when the line does not exist.
 *  - DLL_BuscaDadosBonus: the maker's bonuses (VEI_BONUS) of the company and model, of the group
 *    pfBonus when it is not empty, whose purchase and sale ranges hold pfDataCompra and
 *    pfDataVenda (date texts "dd/mm/yyyy"; a range with a null start is open, a null end is open
 *    at the end) and whose package and edition lists, when the bonus has any, hold the vehicle's.
 *    Type 1: their sum as a plain decimal with "," ("" when none applies); any other type: one
 *    record per bonus "BONUS;GRUPO_BONUS;COMUNICADO;VAL_BONUS" (two decimals, ","), joined by
 *    "§", ordered by group and bonus ("" when none applies).
 *  - The other calculation, proposal, financing and invoicing calls change nothing and answer 0,
 *    false, an empty text, the packet they were given (pData) or an empty packet; in-out
 *    arguments come back as they went.
 *  - DLL_Get<P> / DLL_Set<P> keep the pricing properties per key (0 or empty until set).
 *  - DLL_UltimaChamadaVeiculoCompartilhado01 answers the last business call of the key as
 *    "Name;arg;...;key" (numbers in C form, dates as day numbers, packets and texts as they came,
 *    a callback or object as "1" when given, "0" when not), so that a caller can see what crossed.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

// Default visibility keeps these names in the shared object's dynamic symbol table even when the
// library is built with hidden visibility. The attribute is GCC and Clang syntax and reads the
// same for the library and its callers, so no import/export switch is needed. With C linkage a
// symbol carries its bare name and no parameter types: after a change to a parameter list, a
// caller built with the old one still links and passes its arguments wrongly, so both sides must
// be rebuilt together.
#define ZBVEICULOCOMPARTILHADO01_API __attribute__((visibility("default")))

// The version goes in as UTF-16 text (a u"..." literal in C++), not as a number. The bool is the
// sign of success that the caller has to check, as C linkage offers no richer result here.
ZBVEICULOCOMPARTILHADO01_API bool DLL_InicializaVeiculoCompartilhado01(const char16_t* VersaoBD, int32_t ChaveSessao);
// Returns nothing, so a wrong connection name does not show in this call's result; it comes to
// light when a later call reads the database. Qt ties a database connection to the thread that
// created it, so keep the calls that use this key on that thread.
ZBVEICULOCOMPARTILHADO01_API void DLL_AtribuiConexaoVeiculoCompartilhado01(const char16_t* Conexao,
                                                                           int32_t ChaveSessao);
// Closes by key: pass the same number that the session's other calls used. Values to be kept, such
// as pricing properties, have to be fetched before this call.
ZBVEICULOCOMPARTILHADO01_API void DLL_FinalizaVeiculoCompartilhado01(int32_t ChaveSessao);
// The explicit void matters to C callers: before C23 an empty parameter list would declare a
// function with unchecked arguments. The count is for the library as a whole, since there is no
// key to narrow it.
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_SessoesVeiculoCompartilhado01(void);
// Takes no key, so the caller cannot choose whose error it gets. Read it straight after the call
// that failed, before other work can put a newer text in its place.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_UltimoErroVeiculoCompartilhado01(void);
// For a call with company 1, dealership 2, proposal 345 and key 7, the part after the name reads
// "1;2;345;7". Texts go in as they came, so one that itself holds ";" adds apparent fields:
// splitting on ";" suits checks with known arguments, not general parsing.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_UltimaChamadaVeiculoCompartilhado01(int32_t ChaveSessao);

// The dataset is chosen by name and both arguments are texts of the same type, so swapping them
// still compiles. The new command text is kept under the key: changing it for key 7 leaves key 8
// with its own.
ZBVEICULOCOMPARTILHADO01_API void DLL_AlteraCommandText(const char16_t* pNomeCds, const char16_t* pCommandText,
                                                        int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_FechaSds(const char16_t* pNomeSds, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_LimpaSQLConnection(int32_t ChaveSessao);
// A failed read also clears what an earlier one left. If vehicle A was read and then B is not
// found, the key has no current vehicle, not A, so test the result before making a call that
// relies on it.
ZBVEICULOCOMPARTILHADO01_API bool DLL_LerVeiculo(int32_t pfEmpresa, const char16_t* pfVeiculo, bool pfUtilizaFindKey,
                                                 int32_t ChaveSessao);
// The two packets are handed over through the addresses of the caller's own pointers. Keep a
// separate copy of any pointer that must be freed later, because the variable may point at library
// memory after the call. Copy both texts before calling the library again on this thread.
ZBVEICULOCOMPARTILHADO01_API bool DLL_LerVeiculoServer(int32_t pfEmpresa, const char16_t* pfVeiculo,
                                                       const char16_t** pcdsVeiculo, const char16_t** pcdsFormulaLinha,
                                                       bool pfUtilizaFindKey, int32_t ChaveSessao);
// Keyed by company and dealership, two adjacent integers that the compiler cannot tell apart.
// Reading (1, 2) as (2, 1) gives another dealership's parameters, or false, without any warning.
ZBVEICULOCOMPARTILHADO01_API bool DLL_LerParametro(int32_t pfEmpresa, int32_t pfRevenda, int32_t ChaveSessao);
// Has no company or dealership argument, so what the session holds under the key is all it can go
// by. Call DLL_LerParametro for the wanted dealership first, with the same key.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_BuscaCdsParametro(int32_t ChaveSessao);
// The numeric outputs differ in width: pUB and pUF point to 32-bit integers, pPis_Cofins to a
// double. Bindings written by hand in another language must keep that difference, or a write could
// run past the caller's variable. The packet pointers follow the same rule as in
// DLL_LerVeiculoServer.
ZBVEICULOCOMPARTILHADO01_API bool DLL_LerParametroServer(int32_t pfEmpresa, int32_t pfRevenda,
                                                         const char16_t** pcdsParametro, const char16_t** pcdsRevenda,
                                                         int32_t* pUB, int32_t* pUF, double* pPis_Cofins,
                                                         int32_t ChaveSessao);
// Suppose the deciding note's movement cost is 50000, its composing expenses 1200, and the
// adjustments up to the date total -700. The answer is 50500 when the vehicle's formula includes
// the expenses and 49300 when it does not. An adjustment dated after PDataProcessamento is left
// out, so the same vehicle can give different costs at different dates. A result of 0 does not by
// itself prove that the vehicle is missing, since a cost can also be 0.
ZBVEICULOCOMPARTILHADO01_API double DLL_CalculaCustoContabil(int32_t PEmpresa, int32_t PRevenda,
                                                             const char16_t* PVeiculo, const char16_t* PFormula,
                                                             ZbDateTime PDataProcessamento, const char16_t* PTipo,
                                                             int32_t ChaveSessao);
// Take a line with REFERENCIA "V" and DIAS_VECTO 30. With DTA_VENDA on day 45100 the answer is day
// 45130; with no sale date and processing day 45200 it is 45230, as the line's days are still
// added. If the line does not exist the answer is 45200. The vehicle and formula come before the
// company here, unlike in DLL_CalculaCustoContabil, and no dealership is asked for.
ZBVEICULOCOMPARTILHADO01_API ZbDateTime DLL_BuscaReferencia(const char16_t* pfVeiculo, const char16_t* pfFormula,
                                                            int32_t pfEmpresa, int32_t pfLinha,
                                                            ZbDateTime pfDataProcessamento, int32_t ChaveSessao);
// With two bonuses of 1000.25 and 250.50 in force, type 1 answers "1250,75", while another type
// answers two records with "§" between them. Split on "§" first, then on ";" into four fields; the
// comma belongs to the value. In UTF-8 "§" takes two bytes, so convert the text before searching
// it byte by byte. Handle "" before turning the sum into a number. The dates are day first:
// "01/02/2024" means 1 February.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_BuscaDadosBonus(
    const char16_t* pfVeiculo, const char16_t* pfChassi, const char16_t* pfModelo, const char16_t* pfEdicao,
    const char16_t* pfPacote, const char16_t* pfDataCompra, const char16_t* pfDataVenda, int32_t pfEmpresa,
    int32_t pfAnoFab, int32_t pfAnoMod, int32_t pfPortas, const char16_t* pfBonus, int32_t pfTipo, int32_t ChaveSessao);

// The two calls whose last argument follows the session key.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_RejeitarProposta(
    const char16_t* pfConexao, const char16_t* pfBancoDados, int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
    int32_t pfUsuario, ZbDateTime pfDataProcessamento, int32_t pfIntegracaoFI, const char16_t* pfMotivo,
    const char16_t* pfConcessionaria, const char16_t* pfFormaContato, bool pGerarProvidencia, int32_t ChaveSessao,
    const char16_t* pfAcaoRejeicao);
// C linkage allows no overloads, so the form that takes the date as text needs a name of its own.
// It is not a plain retyping of DLL_RejeitarProposta: pAgenda, a text handed over by address, is
// inserted between the date and pfIntegracaoFI and shifts what follows by one place.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_RejeitarPropostaStr(
    const char16_t* pfConexao, const char16_t* pfBancoDados, int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
    int32_t pfUsuario, const char16_t* pfDataProcessamento, const char16_t** pAgenda, int32_t pfIntegracaoFI,
    const char16_t* pfMotivo, const char16_t* pfConcessionaria, const char16_t* pfFormaContato, bool pGerarProvidencia,
    int32_t ChaveSessao, const char16_t* pfAcaoRejeicao);
// The date is a text here, not a ZbDateTime, and it is the last of five adjacent texts of one
// type, so their order goes unchecked by the compiler. The application is passed as a pointer to
// const and stays the caller's.
ZBVEICULOCOMPARTILHADO01_API void DLL_AtualizaSalesforce(int32_t iPfEmpresa, int32_t iPfRevenda,
                                                         const char16_t* sPfVeiculo, const char16_t* sPfSubTipo,
                                                         const char16_t* pMarca, const char16_t* pDataProcessamento,
                                                         const ZbAplicacao* pAplicacao, int32_t ChaveSessao);

// Calculations, proposals, financing, invoicing and CRM notices; pricing properties.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_CalculoCustoVeiculo(
    const char16_t* pfConexao, const char16_t* pfBancoDados, const char16_t* pfVeiculo, ZbDateTime pfDataRef,
    int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, int32_t pfNegociacao, int32_t ChaveSessao);
// The packet is handed over by address as the second argument, ahead of the company and vehicle,
// while the function's own text comes back as the return value. The two must be taken separately.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_BuscaCalculoVeiculo(const char16_t* pfConexao,
                                                                     const char16_t** pfCDSFormula, int32_t pfEmpresa,
                                                                     const char16_t* pfVeiculo, double pfValVenda,
                                                                     int32_t ChaveSessao);
// Nineteen double pointers stand in a row, so a swapped pair compiles silently. The order of the
// pairs is not uniform: Historico comes before Presente in pLucroHistorico and pPercHistoricoPV,
// but after it in pPercPresente and pCustoPresente, and the P/H pairs run P first. Give the
// variables a value before the call, as the arguments go in as well as out. The three packets at
// the end are plain const texts and cannot be replaced.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_CalculaCusteio(
    int32_t pEmpresa, int32_t pE, int32_t pR, const char16_t* pV, const char16_t* pF, double* pControleNovo,
    double* pValor_PV, double* pLucroHistorico, double* pLucroPresente, double* pValorPresente,
    double* pPercHistoricoPV, double* pPercPresentePV, double* pPercLucroBrutoP, double* pPercLucroBrutoH,
    double* pPercMargemP, double* pPercMargemH, double* pPercPresente, double* pPercHistorico, double* pCustoPresente,
    double* pCustoHistorico, double* pMargemP, double* pMargemH, double* pLucroBrutoP, double* pLucroBrutoH,
    const char16_t* pcdsCusteio, const char16_t* pcdsDatas, const char16_t* pcdsLocalCadastro, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_CalculaBaseFinanceiro(int32_t pfEmpresa, int32_t pfRevenda,
                                                              const char16_t* pfVeiculo, const char16_t* pfFormula,
                                                              ZbDateTime pfDataProcessamento, int32_t ChaveSessao);
// The line number picks one line of the formula, and unlike DLL_BuscaReferencia this call also
// wants the dealership, placed between company and line. Carrying an argument list over from one
// to the other without it shifts the integers.
ZBVEICULOCOMPARTILHADO01_API double DLL_BuscaIncidencia(const char16_t* pfVeiculo, const char16_t* pfFormula,
                                                        int32_t pfEmpresa, int32_t pfRevenda, int32_t pfLinha,
                                                        double pfPercentual, ZbDateTime pfDataProcessamento, bool pfAux,
                                                        const char16_t* pfTipo, int32_t ChaveSessao);
// The percentages are six adjacent doubles: Historico before Presente, then P before H in the two
// pairs that follow. pfEhVariavel is the address of the caller's bool, which should be set
// beforehand so that it can be read whatever happens in the call.
ZBVEICULOCOMPARTILHADO01_API double DLL_BuscaPercentualVariavel(int32_t pfEmpresa, int32_t pfLinhaFormula,
                                                                const char16_t* pfFormula, double pfPercHistorico,
                                                                double pfPercPresente, double pfPercMargemP,
                                                                double pfPercMargemH, double pfPercLucroBrutoP,
                                                                double pfPercLucroBrutoH, bool* pfEhVariavel,
                                                                int32_t ChaveSessao);
// The packet goes in as const text and the resulting packet is the return value, unlike the calls
// that take a pointer to a pointer. The caller's own pointer does not move, so ignoring the return
// value loses the result.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_AtualizaEstMedio(const char16_t* pData, ZbDateTime pDataProcessamento,
                                                                  int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_BuscaValorNotaEntrada(int32_t pfEmpresa, int32_t pfRevenda,
                                                              const char16_t* pfIncidencia, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_BuscaValorNotaSaida(int32_t pfEmpresa, int32_t pfRevenda,
                                                            const char16_t* pfIdentificacao, int32_t ChaveSessao);
// PValorCR is a text, although the other amounts in this interface are doubles. The price flags go
// edition first, package second, here and in the other calls that take both; two bools in the
// wrong order give no compiler message.
ZBVEICULOCOMPARTILHADO01_API double DLL_CalculoValorVenda(int32_t PEmpresa, int32_t PRevenda, const char16_t* PValorCR,
                                                          const char16_t* PVeiculo, ZbDateTime PDataProcessamento,
                                                          bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                          const ZbCallback* cbPfMensagem, int32_t ChaveSessao);
// The callback stands between the price flags and PCalculaBonus. A pointer converts to bool
// silently in C++, so moving it one place early is caught only because the bool then lands in the
// pointer's place.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_CalculaVenda(const char16_t* pData, ZbDateTime PDataProcessamento,
                                                              bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                              const ZbCallback* cbPfMensagem, bool PCalculaBonus,
                                                              int32_t ChaveSessao);
// Not a drop-in for DLL_CalculaVenda: two flags follow the callback instead of one, and the first
// concerns direct sale. The bonus flag has no counterpart here.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_CalculaVendaDiasEstoque(
    const char16_t* pData, ZbDateTime PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
    const ZbCallback* cbPfMensagem, bool PCalculaVendaDireta, bool PCalculaVenda, int32_t ChaveSessao);
// Takes no model or vehicle, so besides the company and the two flags it can go only by what the
// key holds.
ZBVEICULOCOMPARTILHADO01_API double DLL_BuscaValorCadastroModelos(int32_t PEmpresa, bool PUsaPrecoEdicao,
                                                                  bool PUsaPrecoPacote, int32_t ChaveSessao);
// The model year is the last argument before the key here, whereas DLL_BuscaValorPacote puts it
// before the paint type. The three texts in between are interchangeable to the compiler.
ZBVEICULOCOMPARTILHADO01_API double DLL_BuscaValorEdicao(int32_t PEmpresa, const char16_t* PModelo,
                                                         const char16_t* PTipoPintura, const char16_t* PEdicao,
                                                         int32_t PAnoModelo, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_BuscaValorPacote(int32_t PEmpresa, const char16_t* PPacote, int32_t pAnomodelo,
                                                         const char16_t* pTipoPintura, int32_t ChaveSessao);
// pfConsideraOpc is a text, not a bool, and the vehicle is given by chassis rather than by vehicle
// code. Both are UTF-16 texts, so passing the code in the chassis's place compiles.
ZBVEICULOCOMPARTILHADO01_API double DLL_SomaOpcionais(int32_t pfEmpresa, const char16_t* pfConsideraOpc,
                                                      const char16_t* pfChassi, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_AtualizaPrecoMinimo(const char16_t* pfConexao,
                                                                     const char16_t* pfBancoDados, int32_t pfEmpresa,
                                                                     const char16_t* pfModelo, double pfValMinimo,
                                                                     int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_MontaClassificacaoVeiculo(int32_t ChaveSessao);
// Works from a company, an index, a value and two dates. DLL_CalculaValorPresente below also takes
// the dealership and vehicle, and moves the incidence text ahead of the value.
ZBVEICULOCOMPARTILHADO01_API double DLL_BuscaValorPresente(int32_t pfEmpresa, int32_t pfIndice, double pfValor,
                                                           ZbDateTime pfData1, ZbDateTime pfData2,
                                                           const char16_t* pfIncidencia, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_CalculaValorPresente(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfIndice,
                                                             const char16_t* pfIncidencia, const char16_t* pfVeiculo,
                                                             double pfValor, ZbDateTime pfData1, ZbDateTime pfData2,
                                                             int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_CalculaRentabilidade(int32_t PEmpresa, int32_t PRevenda,
                                                             const char16_t* PVeiculo, const char16_t* PRetorno,
                                                             ZbDateTime PDataProcessamento, int32_t ChaveSessao);
// cdsFormulaAlterada is an input only: it is passed as a const text, not by the address of a
// pointer, so the caller's packet pointer stays as it was. pPassouCds goes with it as a separate
// flag, and the two have to be kept in step by the caller.
ZBVEICULOCOMPARTILHADO01_API double DLL_CalculaValorCfeLucroDesejado(
    int32_t PEmpresa, int32_t PRevenda, const char16_t* PVeiculo, const char16_t* PRentabilidade,
    const char16_t* PValorizacao, double PPercentual, ZbDateTime PDataProcessamento, bool PUsaPrecoEdicao,
    bool PUsaPrecoPacote, const ZbCallback* cbPfMensagem, const char16_t* cdsFormulaAlterada, bool pPassouCds,
    int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_CalculoDiasEstoque(int32_t PEmpresa, const char16_t* PVeiculo,
                                                            ZbDateTime PDataProcessamento, int32_t ChaveSessao);
// The filters from pfDataRef to pfModelo are texts, including the dates, the model year and the
// dealership, which are numbers or ZbDateTime in other calls. pfRevenda and pfRevendaVendas are
// separate filters several places apart. Eight bools close the list before the key; name them in
// variables at the call site, since a row of bare true and false values cannot be checked by eye
// or by the compiler.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_BuscaEstoqueIntermediario(
    const char16_t* pfConexao, const char16_t* pfBancoDados, const char16_t* pfDataRef,
    const char16_t* pfDataInicioVenda, const char16_t* pfDataFimVenda, const char16_t* pfChassi,
    const char16_t* pfCodigoVeiculo, const char16_t* pfAnoModelo, const char16_t* pfRevenda, const char16_t* pfFamilia,
    const char16_t* pfTransDevolucaoVenda, const char16_t* pfPacotes, const char16_t* pfDepartamento,
    const char16_t* pfSituacao, const char16_t* pfRevendaVendas, const char16_t* pfModelo, int32_t pfNovoUsadoTodos,
    int32_t pfConsiderarRevenda, const ZbCallback* cbPfMensagem, bool pfListarVenda, bool pfListarBonus,
    bool pfUsaPrecoEdicao, bool pfUsaPrecoPacote, bool pfAtualizaEstMedio, bool pfListarPedido, bool pCalcEstoque,
    bool pICarros, int32_t ChaveSessao);
// Its parameter list is identical to that of DLL_RejeitarNegociacao, the opposite decision. A
// wrong symbol name in a binding, or a swapped function pointer, would therefore be accepted
// without a type error.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_AprovacaoGerencialProposta(
    const char16_t* pfConexao, const char16_t* pfBancoDados, int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
    int32_t pfNegociacao, int32_t pfUsuario, ZbDateTime pfDataProcessamento, int32_t pfIntegracaoFI,
    int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_RejeitarNegociacao(const char16_t* pfConexao,
                                                                    const char16_t* pfBancoDados, int32_t pfEmpresa,
                                                                    int32_t pfRevenda, int32_t pfProposta,
                                                                    int32_t pfNegociacao, int32_t pfUsuario,
                                                                    ZbDateTime pfDataProcessamento,
                                                                    int32_t pfIntegracaoFI, int32_t ChaveSessao);
// pfRevenda is passed by address here, where the neighbouring lookups take it by value. The caller
// needs a real, initialised variable for it.
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_BuscaProposta(int32_t pfEmpresa, int32_t* pfRevenda, const char16_t* pfVeiculo,
                                                       int32_t pfCliente, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_BuscaNegociacao(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
                                                         int32_t ChaveSessao);
// Takes the company and proposal but no dealership, as that is what it is asked for. Code copied
// from DLL_BuscaNegociacao would put the dealership in the proposal's place, and both are
// integers.
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_BuscaRevendaProposta(int32_t pfEmpresa, int32_t pfProposta,
                                                              const char16_t* pfVeiculo, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_BuscaAcessoriosProposta(const char16_t* pfConexao, int32_t pfEmpresa,
                                                                         int32_t pfRevenda, int32_t pfProposta,
                                                                         int32_t pfNegociacao, int32_t ChaveSessao);
// The proposal is given by its three numbers, but the vehicle by chassis, and that text comes
// first. With a void result the caller learns nothing from the call itself.
ZBVEICULOCOMPARTILHADO01_API void DLL_CongelaValoresDaProposta(const char16_t* pfChassi, int32_t pfEmpresa,
                                                               int32_t pfRevenda, int32_t pfProposta,
                                                               int32_t ChaveSessao);
// pfDifAvaliacaoSaida is an integer: a double passed to it loses its fraction, so 1250.75 arrives
// as 1250. The date is a text, and the database is named without a connection argument beside it.
ZBVEICULOCOMPARTILHADO01_API bool DLL_GravaDiferencaAvaliacaoSaida(const char16_t* pfBancoDados,
                                                                   const char16_t* pfDataProcessamento,
                                                                   int32_t pfEmpresa, int32_t pfRevenda,
                                                                   int32_t pfProposta, int32_t pfNegociacao,
                                                                   int32_t pfDifAvaliacaoSaida, int32_t ChaveSessao);
// Two texts come back by address next to the bool result. Set both pointers before the call and
// copy what they point at before calling the library again on this thread. pfValorFI and
// pfComissao are adjacent doubles, amount first.
ZBVEICULOCOMPARTILHADO01_API bool DLL_GravaRetornoFin(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
                                                      int32_t pfNegociacao, int32_t pfFinanceira, int32_t pfContaFI,
                                                      const char16_t* pfDescricaoFI, double pfValorFI,
                                                      double pfComissao, ZbDateTime pfDataProcessamento,
                                                      const char16_t** pfSQLText, const char16_t** pfSQLEMessage,
                                                      int32_t ChaveSessao);
// The contact number comes before the proposal number, both plain integers, so a swap would
// address another record without a compiler message.
ZBVEICULOCOMPARTILHADO01_API void DLL_AtualizaContato(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfContato,
                                                      int32_t pfProposta, const char16_t* pfSituacao,
                                                      const char16_t* pfFormaContato, int32_t ChaveSessao);
// The date leads here, ahead of the company, unlike in most neighbouring calls. Five integers
// follow it in a row, with the two user numbers before the proposal.
ZBVEICULOCOMPARTILHADO01_API void DLL_GravaMensagem(ZbDateTime pfDataProcessamento, int32_t pfEmpresa,
                                                    int32_t pfRevenda, int32_t pfUsuarioOri, int32_t pfUsuarioDes,
                                                    int32_t pfProposta, const char16_t* pfAssunto,
                                                    const char16_t* pfMensagem, int32_t ChaveSessao);
// Identifies the vehicle with pfVeiculo, while the two closing calls below take pfChassi. The
// types are equal, so the compiler will not notice one being used for the other.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_IniciaVendaFIB(int32_t pfEmpresa, int32_t pfRevenda,
                                                                int32_t pfProposta, const char16_t* pfVeiculo,
                                                                double pfValor, int32_t ChaveSessao);
// The fourth and fifth integers are pfNegociacao and pfPropostaFIB. In DLL_FechaVendaConfirmadaFIB
// those places hold pfPropostaFIB and pfStatus, so an argument list moved between the two
// misplaces both numbers without a warning.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_FechaVendaFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
                                                               int32_t pfNegociacao, int32_t pfPropostaFIB,
                                                               const char16_t* pfChassi, ZbDateTime pfDataProcessamento,
                                                               int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_FechaVendaConfirmadaFIB(int32_t pfEmpresa, int32_t pfRevenda,
                                                                         int32_t pfProposta, int32_t pfPropostaFIB,
                                                                         int32_t pfStatus, const char16_t* pfChassi,
                                                                         int32_t ChaveSessao);
// The third number is pfPropostaFIB, where the other sale calls of this group have pfProposta. The
// program's own proposal number does not belong here.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_ReabrirVendaFIB(int32_t pfEmpresa, int32_t pfRevenda,
                                                                 int32_t pfPropostaFIB, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_StatusFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t ChaveSessao);
// Answers an integer for one proposal, whereas DLL_StatusFIB answers a text and takes no proposal.
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_StatusVendaFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
                                                        int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_VendasAndamentoFIB(int32_t pfEmpresa, int32_t pfRevenda,
                                                                    int32_t ChaveSessao);
// Proposal and note are adjacent integers, proposal first, in the same order as
// DLL_CancelaFaturamento, which takes no date.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_FaturaPedido(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
                                                              int32_t pfNota, ZbDateTime pfDataProcessamento,
                                                              int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_CancelaFaturamento(int32_t pfEmpresa, int32_t pfRevenda,
                                                                    int32_t pfProposta, int32_t pfNota,
                                                                    int32_t ChaveSessao);
// DLL_SalesAtualizaReserva takes the same leading arguments but no date, and
// DLL_SalesAtualizaPedido has the proposal number in the vehicle's place. All three are void, so
// they give the caller no result to test.
ZBVEICULOCOMPARTILHADO01_API void DLL_SalesAtualizaEstoque(int32_t Empresa, int32_t Revenda, const char16_t* Veiculo,
                                                           const char16_t* Operacao, ZbDateTime DataProcessamento,
                                                           int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SalesAtualizaPedido(int32_t Empresa, int32_t Revenda, int32_t Proposta,
                                                          const char16_t* Operacao, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SalesAtualizaReserva(int32_t Empresa, int32_t Revenda, const char16_t* Veiculo,
                                                           const char16_t* Operacao, int32_t ChaveSessao);
// The two price flags open the list here instead of standing near its end, ahead of the company
// and dealership. In C++ integers convert to bool silently, so calling it company first would
// compile as far as those four arguments go.
ZBVEICULOCOMPARTILHADO01_API void DLL_SalesGeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote,
                                                                  int32_t Empresa, int32_t Revenda,
                                                                  const char16_t* BancoDados,
                                                                  ZbDateTime DataProcessamento, int32_t ChaveSessao);
// The texts come first and the numbers after them, the reverse of DLL_AtualizaSalesforce.
// DLL_ProcCanSalesForce below has the same order but no proposal, so its sixth argument is
// directly followed by the key.
ZBVEICULOCOMPARTILHADO01_API void DLL_ProcessaSalesForce(const char16_t* pDataProcessamento, const char16_t* pTipo,
                                                         const char16_t* pSub_Tipo, const char16_t* pVeiculo,
                                                         int32_t pEmpresa, int32_t pRevenda, int32_t pProposta,
                                                         int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_ProcCanSalesForce(const char16_t* pDataProcessamento, const char16_t* pTipo,
                                                        const char16_t* pSubTipo, const char16_t* pVeiculo,
                                                        int32_t pEmpresa, int32_t pRevenda, int32_t ChaveSessao);
// From here on come property pairs: a getter taking the key and a setter taking the value and then
// the key. For the integer pairs both setter arguments are int32_t, so a swap compiles:
// DLL_SetiPvProposta(7, 345) stores 7 under key 345, and reading key 7 does not give 345.
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetiPvProposta(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetiPvProposta(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetiPvNegociacao(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetiPvNegociacao(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetiPvUsuario(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetiPvUsuario(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetiPvIndicePagamento(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetiPvIndicePagamento(int32_t Valor, int32_t ChaveSessao);
// Exported beside DLL_GetiPvProposta as a symbol of its own. Callers that look names up at run
// time need the exact spelling, prefix included.
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetProposta(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetProposta(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetNegociacao(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetNegociacao(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetIndicePagamento(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetIndicePagamento(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetMens_Proposta(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetMens_Proposta(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetMens_UsuarioDestino(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetMens_UsuarioDestino(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetUB(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetUB(int32_t Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API int32_t DLL_GetUF(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetUF(int32_t Valor, int32_t ChaveSessao);
// An unset date reads as 0, so a caller cannot tell from the answer alone whether the date was
// never set or was set to 0. Set it before relying on it.
ZBVEICULOCOMPARTILHADO01_API ZbDateTime DLL_GettPvDataProcessamento(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SettPvDataProcessamento(ZbDateTime Valor, int32_t ChaveSessao);
// Unset text reads as empty. This header offers no function to release a returned text, so the
// caller must not free it; copy it if it has to be kept.
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_GetMens_Assunto(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetMens_Assunto(const char16_t* Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API const char16_t* DLL_GetMens_Mensagem(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetMens_Mensagem(const char16_t* Valor, int32_t ChaveSessao);
// For the double pairs, value and key differ in type but convert to each other: swapped arguments
// compile in C and C++, and a fractional value used as the key loses its fraction.
ZBVEICULOCOMPARTILHADO01_API double DLL_GetdPbValorVenda(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetdPbValorVenda(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetdPbValorAuxiliar(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetdPbValorAuxiliar(double Valor, int32_t ChaveSessao);
// The g and s are lower case in this pair, unlike in the other properties. Symbol lookup is
// case-sensitive, so a binding that builds names from "DLL_Get" plus the property must treat this
// pair separately.
ZBVEICULOCOMPARTILHADO01_API double DLL_getrPbDeflacaoPagamento(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_setrPbDeflacaoPagamento(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetdPvPrecoPublico(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetdPvPrecoPublico(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetdPvPrecoPublicoOri(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetdPvPrecoPublicoOri(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetdPvFreteVenda(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetdPvFreteVenda(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetdPvValorSeguro(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetdPvValorSeguro(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetdPvValorFixo(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetdPvValorFixo(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetBaseComissaoVendedor(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetBaseComissaoVendedor(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetPrecoAVista(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetPrecoAVista(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetBase_Financeiro(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetBase_Financeiro(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetPreco_Publico(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetPreco_Publico(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetPreco_PublicoOri(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetPreco_PublicoOri(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetFrete_Venda(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetFrete_Venda(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetValor_Seguro(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetValor_Seguro(double Valor, int32_t ChaveSessao);
// The last word is in lower case in the symbol, unlike the capitalised parts of its neighbours,
// and run-time lookups must match that.
ZBVEICULOCOMPARTILHADO01_API double DLL_GetValor_Venda_presente(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetValor_Venda_presente(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetValor_Auxiliar(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetValor_Auxiliar(double Valor, int32_t ChaveSessao);
// The CV_ and CVd_ families below have the same six endings and the same types, so one letter
// decides which value is touched, and picking the wrong family still compiles. Within each family
// H and P are separate values with separate setters.
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCV_Custo_Total_H(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCV_Custo_Total_H(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCV_Lucro_H(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCV_Lucro_H(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCV_Per_Lucro_H(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCV_Per_Lucro_H(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCV_Custo_Total_P(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCV_Custo_Total_P(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCV_Lucro_P(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCV_Lucro_P(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCV_Per_Lucro_P(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCV_Per_Lucro_P(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCVd_Custo_Total_H(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCVd_Custo_Total_H(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCVd_Lucro_H(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCVd_Lucro_H(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCVd_Per_Lucro_H(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCVd_Per_Lucro_H(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCVd_Custo_Total_P(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCVd_Custo_Total_P(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCVd_Lucro_P(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCVd_Lucro_P(double Valor, int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API double DLL_GetCVd_Per_Lucro_P(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetCVd_Per_Lucro_P(double Valor, int32_t ChaveSessao);
// A double like pPis_Cofins in DLL_LerParametroServer, while the UB and UF properties are
// integers, so a table-driven binding cannot give the three one type.
ZBVEICULOCOMPARTILHADO01_API double DLL_GetPis_Cofins(int32_t ChaveSessao);
ZBVEICULOCOMPARTILHADO01_API void DLL_SetPis_Cofins(double Valor, int32_t ChaveSessao);

#ifdef __cplusplus
}
#endif
