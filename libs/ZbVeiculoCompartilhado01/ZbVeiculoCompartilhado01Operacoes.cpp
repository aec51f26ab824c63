// The calculation, proposal, financing, invoicing and CRM calls and the pricing properties:
// each records what it received and answers the neutral result of the interface's rules.
#include "platform/libs/ZbGeral01/ZbComum.h"
#include "libs/ZbVeiculoCompartilhado01/ZbVeiculoCompartilhado01.h"
#include "libs/ZbVeiculoCompartilhado01/ZbVeiculoCompartilhado01Estado.h"

using zbveiculo::Estado;
using zbveiculo::Marca;
using zbveiculo::Num;
using zbveiculo::Registra;

extern "C" {

// The arguments are turned into one list and handed to Registra, which keeps them as the last call
// of the session key. The list follows the parameter order and must end with ChaveSessao, because
// Registra takes its last element as the key. Two Num entries swapped by mistake would still
// compile and show up only in the record.
const char16_t* DLL_CalculoCustoVeiculo(const char16_t* pfConexao, const char16_t* pfBancoDados,
                                        const char16_t* pfVeiculo, ZbDateTime pfDataRef, int32_t pfEmpresa,
                                        int32_t pfRevenda, int32_t pfProposta, int32_t pfNegociacao,
                                        int32_t ChaveSessao) {
  // The recorded name leaves out the DLL_ prefix of the exported function. With pfEmpresa 1,
  // pfRevenda 2, pfProposta 30, pfNegociacao 4 and key 7, the record ends in those five values, in
  // that order, after the three texts and the date.
  Registra(u"CalculoCustoVeiculo",
           {ZbTexto(pfConexao), ZbTexto(pfBancoDados), ZbTexto(pfVeiculo), Num(pfDataRef), Num(pfEmpresa),
            Num(pfRevenda), Num(pfProposta), Num(pfNegociacao), Num(ChaveSessao)});
  // The empty text still goes through ZbDevolveTexto because the interface returns a bare
  // character pointer. Handing out the buffer of the temporary QString directly would leave the
  // caller with a pointer to destroyed data.
  return ZbDevolveTexto(QString());
}

// pfCDSFormula points to a text pointer, so it can be null at two levels. It is only read: the
// caller's pointer has the same value after the call.
const char16_t* DLL_BuscaCalculoVeiculo(const char16_t* pfConexao, const char16_t** pfCDSFormula, int32_t pfEmpresa,
                                        const char16_t* pfVeiculo, double pfValVenda, int32_t ChaveSessao) {
  // The outer pointer has to be tested before it is dereferenced. A null outer pointer and a null
  // inner one both reach ZbTexto as nullptr, so the record can't tell them apart.
  Registra(u"BuscaCalculoVeiculo", {ZbTexto(pfConexao), ZbTexto(pfCDSFormula ? *pfCDSFormula : nullptr), Num(pfEmpresa),
                                    ZbTexto(pfVeiculo), Num(pfValVenda), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// Nineteen of the values arrive by pointer to double, and this body reads them without writing to
// them. They stand between the five leading arguments and the three cds texts, and the record
// keeps that order.
const char16_t* DLL_CalculaCusteio(int32_t pEmpresa, int32_t pE, int32_t pR, const char16_t* pV, const char16_t* pF,
                                   double* pControleNovo, double* pValor_PV, double* pLucroHistorico,
                                   double* pLucroPresente, double* pValorPresente, double* pPercHistoricoPV,
                                   double* pPercPresentePV, double* pPercLucroBrutoP, double* pPercLucroBrutoH,
                                   double* pPercMargemP, double* pPercMargemH, double* pPercPresente,
                                   double* pPercHistorico, double* pCustoPresente, double* pCustoHistorico,
                                   double* pMargemP, double* pMargemH, double* pLucroBrutoP, double* pLucroBrutoH,
                                   const char16_t* pcdsCusteio, const char16_t* pcdsDatas,
                                   const char16_t* pcdsLocalCadastro, int32_t ChaveSessao) {
  // Each pointer is tested on its own, so a caller may leave out some of the values and pass
  // others. A null is recorded as 0: a missing pMargemP and a pMargemP pointing to 0 give the same
  // entry. The entry is never dropped, since that would shift the position of all the later ones.
  Registra(u"CalculaCusteio", {Num(pEmpresa),
                               Num(pE),
                               Num(pR),
                               ZbTexto(pV),
                               ZbTexto(pF),
                               Num(pControleNovo ? *pControleNovo : 0),
                               Num(pValor_PV ? *pValor_PV : 0),
                               Num(pLucroHistorico ? *pLucroHistorico : 0),
                               Num(pLucroPresente ? *pLucroPresente : 0),
                               Num(pValorPresente ? *pValorPresente : 0),
                               Num(pPercHistoricoPV ? *pPercHistoricoPV : 0),
                               Num(pPercPresentePV ? *pPercPresentePV : 0),
                               Num(pPercLucroBrutoP ? *pPercLucroBrutoP : 0),
                               Num(pPercLucroBrutoH ? *pPercLucroBrutoH : 0),
                               Num(pPercMargemP ? *pPercMargemP : 0),
                               Num(pPercMargemH ? *pPercMargemH : 0),
                               Num(pPercPresente ? *pPercPresente : 0),
                               Num(pPercHistorico ? *pPercHistorico : 0),
                               Num(pCustoPresente ? *pCustoPresente : 0),
                               Num(pCustoHistorico ? *pCustoHistorico : 0),
                               Num(pMargemP ? *pMargemP : 0),
                               Num(pMargemH ? *pMargemH : 0),
                               Num(pLucroBrutoP ? *pLucroBrutoP : 0),
                               Num(pLucroBrutoH ? *pLucroBrutoH : 0),
                               ZbTexto(pcdsCusteio),
                               ZbTexto(pcdsDatas),
                               ZbTexto(pcdsLocalCadastro),
                               Num(ChaveSessao)});
  // Only the text is returned. A caller that passed 12.5 through pMargemP still finds 12.5 there
  // after the call.
  return ZbDevolveTexto(QString());
}

// The neutral result of a call that returns a number is 0, so the return value can't tell a caller
// whether 0 was calculated. The formula is recorded as plain text and is not parsed.
double DLL_CalculaBaseFinanceiro(int32_t pfEmpresa, int32_t pfRevenda, const char16_t* pfVeiculo,
                                 const char16_t* pfFormula, ZbDateTime pfDataProcessamento, int32_t ChaveSessao) {
  Registra(u"CalculaBaseFinanceiro", {Num(pfEmpresa), Num(pfRevenda), ZbTexto(pfVeiculo), ZbTexto(pfFormula),
                                      Num(pfDataProcessamento), Num(ChaveSessao)});
  return 0;
}

// Numbers, flags and dates share the Num path, which takes a double. An int32_t fits in a double
// exactly, and pfAux becomes 1 or 0.
double DLL_BuscaIncidencia(const char16_t* pfVeiculo, const char16_t* pfFormula, int32_t pfEmpresa, int32_t pfRevenda,
                           int32_t pfLinha, double pfPercentual, ZbDateTime pfDataProcessamento, bool pfAux,
                           const char16_t* pfTipo, int32_t ChaveSessao) {
  Registra(u"BuscaIncidencia",
           {ZbTexto(pfVeiculo), ZbTexto(pfFormula), Num(pfEmpresa), Num(pfRevenda), Num(pfLinha), Num(pfPercentual),
            Num(pfDataProcessamento), Num(pfAux), ZbTexto(pfTipo), Num(ChaveSessao)});
  return 0;
}

// The percentages come in a different order from DLL_CalculaCusteio: here the historic one
// precedes the present one, and the two margins precede the two gross profits. Take care when
// copying an argument list from one to the other, as they are all doubles and the compiler can't
// notice a swap.
double DLL_BuscaPercentualVariavel(int32_t pfEmpresa, int32_t pfLinhaFormula, const char16_t* pfFormula,
                                   double pfPercHistorico, double pfPercPresente, double pfPercMargemP,
                                   double pfPercMargemH, double pfPercLucroBrutoP, double pfPercLucroBrutoH,
                                   bool* pfEhVariavel, int32_t ChaveSessao) {
  // pfEhVariavel is read, not set, so the caller's flag keeps its value. A null pointer and a flag
  // that is false are both recorded as 0.
  Registra(u"BuscaPercentualVariavel",
           {Num(pfEmpresa), Num(pfLinhaFormula), ZbTexto(pfFormula), Num(pfPercHistorico), Num(pfPercPresente),
            Num(pfPercMargemP), Num(pfPercMargemH), Num(pfPercLucroBrutoP), Num(pfPercLucroBrutoH),
            Num(pfEhVariavel ? *pfEhVariavel : 0), Num(ChaveSessao)});
  return 0;
}

// This call hands data back instead of an empty text: the caller receives the content of pData as
// it came in. A caller that replaces its packet with the result therefore doesn't lose it.
const char16_t* DLL_AtualizaEstMedio(const char16_t* pData, ZbDateTime pDataProcessamento, int32_t ChaveSessao) {
  Registra(u"AtualizaEstMedio", {ZbTexto(pData), Num(pDataProcessamento), Num(ChaveSessao)});
  // pData is converted a second time for the result, so the returned text is made from the
  // argument and doesn't depend on what Registra did with its own copy.
  return ZbDevolveTexto(ZbTexto(pData));
}

// pfIncidencia is only recorded and doesn't select a different result: the answer is 0 for every
// text.
double DLL_BuscaValorNotaEntrada(int32_t pfEmpresa, int32_t pfRevenda, const char16_t* pfIncidencia,
                                 int32_t ChaveSessao) {
  Registra(u"BuscaValorNotaEntrada", {Num(pfEmpresa), Num(pfRevenda), ZbTexto(pfIncidencia), Num(ChaveSessao)});
  return 0;
}

// Takes the same argument types as DLL_BuscaValorNotaEntrada, so the two can be exchanged by
// mistake without a compile error. The name given to Registra is what tells their records apart.
double DLL_BuscaValorNotaSaida(int32_t pfEmpresa, int32_t pfRevenda, const char16_t* pfIdentificacao,
                               int32_t ChaveSessao) {
  Registra(u"BuscaValorNotaSaida", {Num(pfEmpresa), Num(pfRevenda), ZbTexto(pfIdentificacao), Num(ChaveSessao)});
  return 0;
}

// The callback is never invoked here, so a caller must not wait for a message through it during
// this call.
double DLL_CalculoValorVenda(int32_t PEmpresa, int32_t PRevenda, const char16_t* PValorCR, const char16_t* PVeiculo,
                             ZbDateTime PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                             const ZbCallback* cbPfMensagem, int32_t ChaveSessao) {
  // A callback has no text or number worth keeping, so Marca records only whether one was given.
  // The two price flags come right before it as 1 or 0, edition first and package second.
  Registra(u"CalculoValorVenda",
           {Num(PEmpresa), Num(PRevenda), ZbTexto(PValorCR), ZbTexto(PVeiculo), Num(PDataProcessamento),
            Num(PUsaPrecoEdicao), Num(PUsaPrecoPacote), Marca(cbPfMensagem != nullptr), Num(ChaveSessao)});
  return 0;
}

// Works on a packet of text, not on single fields as DLL_CalculoValorVenda does, and gives the
// packet back unchanged. PCalculaBonus has no influence on the returned text and can be seen only
// in the record.
const char16_t* DLL_CalculaVenda(const char16_t* pData, ZbDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                                 bool PUsaPrecoPacote, const ZbCallback* cbPfMensagem, bool PCalculaBonus,
                                 int32_t ChaveSessao) {
  Registra(u"CalculaVenda", {ZbTexto(pData), Num(PDataProcessamento), Num(PUsaPrecoEdicao), Num(PUsaPrecoPacote),
                             Marca(cbPfMensagem != nullptr), Num(PCalculaBonus), Num(ChaveSessao)});
  return ZbDevolveTexto(ZbTexto(pData));
}

// Follows the same echo rule as DLL_CalculaVenda, with two flags after the callback where that one
// has a single flag. PCalculaVendaDireta is recorded before PCalculaVenda, and swapping them would
// go unnoticed by the compiler.
const char16_t* DLL_CalculaVendaDiasEstoque(const char16_t* pData, ZbDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                                            bool PUsaPrecoPacote, const ZbCallback* cbPfMensagem,
                                            bool PCalculaVendaDireta, bool PCalculaVenda, int32_t ChaveSessao) {
  Registra(u"CalculaVendaDiasEstoque",
           {ZbTexto(pData), Num(PDataProcessamento), Num(PUsaPrecoEdicao), Num(PUsaPrecoPacote),
            Marca(cbPfMensagem != nullptr), Num(PCalculaVendaDireta), Num(PCalculaVenda), Num(ChaveSessao)});
  return ZbDevolveTexto(ZbTexto(pData));
}

// No model is passed, only the company number, the two price flags and the key. The call doesn't
// take a model from the key's stored properties either.
double DLL_BuscaValorCadastroModelos(int32_t PEmpresa, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                     int32_t ChaveSessao) {
  Registra(u"BuscaValorCadastroModelos", {Num(PEmpresa), Num(PUsaPrecoEdicao), Num(PUsaPrecoPacote), Num(ChaveSessao)});
  return 0;
}

// PAnoModelo is a number here, while DLL_BuscaEstoqueIntermediario takes its pfAnoModelo as text.
// That is why one goes through Num and the other through ZbTexto.
double DLL_BuscaValorEdicao(int32_t PEmpresa, const char16_t* PModelo, const char16_t* PTipoPintura,
                            const char16_t* PEdicao, int32_t PAnoModelo, int32_t ChaveSessao) {
  Registra(u"BuscaValorEdicao", {Num(PEmpresa), ZbTexto(PModelo), ZbTexto(PTipoPintura), ZbTexto(PEdicao),
                                 Num(PAnoModelo), Num(ChaveSessao)});
  return 0;
}

// The year stands before the paint type here and after it in DLL_BuscaValorEdicao. The record
// follows each function's own signature, so entries of the two can't be compared by position.
double DLL_BuscaValorPacote(int32_t PEmpresa, const char16_t* PPacote, int32_t pAnomodelo, const char16_t* pTipoPintura,
                            int32_t ChaveSessao) {
  Registra(u"BuscaValorPacote",
           {Num(PEmpresa), ZbTexto(PPacote), Num(pAnomodelo), ZbTexto(pTipoPintura), Num(ChaveSessao)});
  return 0;
}

// pfConsideraOpc is a text, not a bool, so it is recorded as it was passed and no yes or no is
// derived from it.
double DLL_SomaOpcionais(int32_t pfEmpresa, const char16_t* pfConsideraOpc, const char16_t* pfChassi,
                         int32_t ChaveSessao) {
  Registra(u"SomaOpcionais", {Num(pfEmpresa), ZbTexto(pfConsideraOpc), ZbTexto(pfChassi), Num(ChaveSessao)});
  return 0;
}

// pfValMinimo is recorded and not stored as a property: none of the price getters further down
// returns it afterwards.
const char16_t* DLL_AtualizaPrecoMinimo(const char16_t* pfConexao, const char16_t* pfBancoDados, int32_t pfEmpresa,
                                        const char16_t* pfModelo, double pfValMinimo, int32_t ChaveSessao) {
  Registra(u"AtualizaPrecoMinimo", {ZbTexto(pfConexao), ZbTexto(pfBancoDados), Num(pfEmpresa), ZbTexto(pfModelo),
                                    Num(pfValMinimo), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// The key is the only argument, so it is both the first and the last element of the list. Even
// here it can't be left out, because Registra needs it to know whose record to replace.
const char16_t* DLL_MontaClassificacaoVeiculo(int32_t ChaveSessao) {
  Registra(u"MontaClassificacaoVeiculo", {Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// Both dates are passed on as numbers and in the order given. They are neither compared nor
// swapped, so a pfData1 later than pfData2 is recorded just like that.
double DLL_BuscaValorPresente(int32_t pfEmpresa, int32_t pfIndice, double pfValor, ZbDateTime pfData1,
                              ZbDateTime pfData2, const char16_t* pfIncidencia, int32_t ChaveSessao) {
  Registra(u"BuscaValorPresente", {Num(pfEmpresa), Num(pfIndice), Num(pfValor), Num(pfData1), Num(pfData2),
                                   ZbTexto(pfIncidencia), Num(ChaveSessao)});
  return 0;
}

// This doesn't go through DLL_BuscaValorPresente, so one call leaves one record, under its own
// name. pfValor doesn't come back as the result: 1000 in pfValor still answers 0.
double DLL_CalculaValorPresente(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfIndice, const char16_t* pfIncidencia,
                                const char16_t* pfVeiculo, double pfValor, ZbDateTime pfData1, ZbDateTime pfData2,
                                int32_t ChaveSessao) {
  Registra(u"CalculaValorPresente", {Num(pfEmpresa), Num(pfRevenda), Num(pfIndice), ZbTexto(pfIncidencia),
                                     ZbTexto(pfVeiculo), Num(pfValor), Num(pfData1), Num(pfData2), Num(ChaveSessao)});
  return 0;
}

// PRetorno is an input text despite its name. Being a pointer to const characters, it can't carry
// a result back to the caller.
double DLL_CalculaRentabilidade(int32_t PEmpresa, int32_t PRevenda, const char16_t* PVeiculo, const char16_t* PRetorno,
                                ZbDateTime PDataProcessamento, int32_t ChaveSessao) {
  Registra(u"CalculaRentabilidade", {Num(PEmpresa), Num(PRevenda), ZbTexto(PVeiculo), ZbTexto(PRetorno),
                                     Num(PDataProcessamento), Num(ChaveSessao)});
  return 0;
}

// pPassouCds and cdsFormulaAlterada are recorded side by side but aren't checked against each
// other. A true flag with an empty text, or a false flag with a filled one, is kept as received.
double DLL_CalculaValorCfeLucroDesejado(int32_t PEmpresa, int32_t PRevenda, const char16_t* PVeiculo,
                                        const char16_t* PRentabilidade, const char16_t* PValorizacao,
                                        double PPercentual, ZbDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                                        bool PUsaPrecoPacote, const ZbCallback* cbPfMensagem,
                                        const char16_t* cdsFormulaAlterada, bool pPassouCds, int32_t ChaveSessao) {
  Registra(u"CalculaValorCfeLucroDesejado",
           {Num(PEmpresa), Num(PRevenda), ZbTexto(PVeiculo), ZbTexto(PRentabilidade), ZbTexto(PValorizacao),
            Num(PPercentual), Num(PDataProcessamento), Num(PUsaPrecoEdicao), Num(PUsaPrecoPacote),
            Marca(cbPfMensagem != nullptr), ZbTexto(cdsFormulaAlterada), Num(pPassouCds), Num(ChaveSessao)});
  return 0;
}

// The count of days is an int32_t, so its neutral value is an integer 0. The two dates that a
// count would need are not both here: only PDataProcessamento is passed.
int32_t DLL_CalculoDiasEstoque(int32_t PEmpresa, const char16_t* PVeiculo, ZbDateTime PDataProcessamento,
                               int32_t ChaveSessao) {
  Registra(u"CalculoDiasEstoque", {Num(PEmpresa), ZbTexto(PVeiculo), Num(PDataProcessamento), Num(ChaveSessao)});
  return 0;
}

// The filters arrive as sixteen texts, followed by two numbers, the callback, eight flags and the
// key. The dates and pfRevenda are texts here, unlike in most of the other calls, so they are
// recorded with the caller's spelling and not as numbers.
const char16_t* DLL_BuscaEstoqueIntermediario(
    const char16_t* pfConexao, const char16_t* pfBancoDados, const char16_t* pfDataRef,
    const char16_t* pfDataInicioVenda, const char16_t* pfDataFimVenda, const char16_t* pfChassi,
    const char16_t* pfCodigoVeiculo, const char16_t* pfAnoModelo, const char16_t* pfRevenda, const char16_t* pfFamilia,
    const char16_t* pfTransDevolucaoVenda, const char16_t* pfPacotes, const char16_t* pfDepartamento,
    const char16_t* pfSituacao, const char16_t* pfRevendaVendas, const char16_t* pfModelo, int32_t pfNovoUsadoTodos,
    int32_t pfConsiderarRevenda, const ZbCallback* cbPfMensagem, bool pfListarVenda, bool pfListarBonus,
    bool pfUsaPrecoEdicao, bool pfUsaPrecoPacote, bool pfAtualizaEstMedio, bool pfListarPedido, bool pCalcEstoque,
    bool pICarros, int32_t ChaveSessao) {
  // One entry per line keeps this list easy to check against the signature. The sixteen texts in a
  // row are the risky part: exchanging pfDataInicioVenda and pfDataFimVenda, for example, would
  // compile and put each date in the other's position.
  Registra(u"BuscaEstoqueIntermediario", {ZbTexto(pfConexao),
                                          ZbTexto(pfBancoDados),
                                          ZbTexto(pfDataRef),
                                          ZbTexto(pfDataInicioVenda),
                                          ZbTexto(pfDataFimVenda),
                                          ZbTexto(pfChassi),
                                          ZbTexto(pfCodigoVeiculo),
                                          ZbTexto(pfAnoModelo),
                                          ZbTexto(pfRevenda),
                                          ZbTexto(pfFamilia),
                                          ZbTexto(pfTransDevolucaoVenda),
                                          ZbTexto(pfPacotes),
                                          ZbTexto(pfDepartamento),
                                          ZbTexto(pfSituacao),
                                          ZbTexto(pfRevendaVendas),
                                          ZbTexto(pfModelo),
                                          Num(pfNovoUsadoTodos),
                                          Num(pfConsiderarRevenda),
                                          Marca(cbPfMensagem != nullptr),
                                          Num(pfListarVenda),
                                          Num(pfListarBonus),
                                          Num(pfUsaPrecoEdicao),
                                          Num(pfUsaPrecoPacote),
                                          Num(pfAtualizaEstMedio),
                                          Num(pfListarPedido),
                                          Num(pCalcEstoque),
                                          Num(pICarros),
                                          Num(ChaveSessao)});
  // An empty text is returned whatever the listing flags say, so a caller has to accept an empty
  // answer before it reads any rows from it.
  return ZbDevolveTexto(QString());
}

// The proposal and negotiation come from the arguments. Values stored earlier with DLL_SetProposta
// or DLL_SetNegociacao are neither read nor changed by this body.
const char16_t* DLL_AprovacaoGerencialProposta(const char16_t* pfConexao, const char16_t* pfBancoDados,
                                               int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
                                               int32_t pfNegociacao, int32_t pfUsuario, ZbDateTime pfDataProcessamento,
                                               int32_t pfIntegracaoFI, int32_t ChaveSessao) {
  Registra(u"AprovacaoGerencialProposta",
           {ZbTexto(pfConexao), ZbTexto(pfBancoDados), Num(pfEmpresa), Num(pfRevenda), Num(pfProposta),
            Num(pfNegociacao), Num(pfUsuario), Num(pfDataProcessamento), Num(pfIntegracaoFI), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// Has the same signature as DLL_AprovacaoGerencialProposta, so a call to the wrong one of the two
// compiles. Since both also answer an empty text, the recorded name is the only visible
// difference.
const char16_t* DLL_RejeitarNegociacao(const char16_t* pfConexao, const char16_t* pfBancoDados, int32_t pfEmpresa,
                                       int32_t pfRevenda, int32_t pfProposta, int32_t pfNegociacao, int32_t pfUsuario,
                                       ZbDateTime pfDataProcessamento, int32_t pfIntegracaoFI, int32_t ChaveSessao) {
  Registra(u"RejeitarNegociacao",
           {ZbTexto(pfConexao), ZbTexto(pfBancoDados), Num(pfEmpresa), Num(pfRevenda), Num(pfProposta),
            Num(pfNegociacao), Num(pfUsuario), Num(pfDataProcessamento), Num(pfIntegracaoFI), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// pfRevenda is the one number here that comes by pointer. It is read for the record and not
// updated, so a caller that passed 2 still has 2 afterwards, next to a result of 0.
int32_t DLL_BuscaProposta(int32_t pfEmpresa, int32_t* pfRevenda, const char16_t* pfVeiculo, int32_t pfCliente,
                          int32_t ChaveSessao) {
  Registra(u"BuscaProposta",
           {Num(pfEmpresa), Num(pfRevenda ? *pfRevenda : 0), ZbTexto(pfVeiculo), Num(pfCliente), Num(ChaveSessao)});
  return 0;
}

// Answers 0 for each proposal number, so a caller has to treat 0 as no negotiation number to go on
// with.
int32_t DLL_BuscaNegociacao(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, int32_t ChaveSessao) {
  Registra(u"BuscaNegociacao", {Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(ChaveSessao)});
  return 0;
}

// The number is the return value here, whereas DLL_BuscaProposta has pfRevenda as a pointer
// argument. The two therefore can't share one way of being called.
int32_t DLL_BuscaRevendaProposta(int32_t pfEmpresa, int32_t pfProposta, const char16_t* pfVeiculo,
                                 int32_t ChaveSessao) {
  Registra(u"BuscaRevendaProposta", {Num(pfEmpresa), Num(pfProposta), ZbTexto(pfVeiculo), Num(ChaveSessao)});
  return 0;
}

// pfConexao is passed without a pfBancoDados beside it, so the record has one leading text where
// the approval and rejection calls have two.
const char16_t* DLL_BuscaAcessoriosProposta(const char16_t* pfConexao, int32_t pfEmpresa, int32_t pfRevenda,
                                            int32_t pfProposta, int32_t pfNegociacao, int32_t ChaveSessao) {
  Registra(u"BuscaAcessoriosProposta",
           {ZbTexto(pfConexao), Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(pfNegociacao), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// There is no return value, so the call's entry in the record is what a caller can observe. The
// key's price properties are not touched by this body: a dPvPrecoPublico of 100 set before still
// reads 100.
void DLL_CongelaValoresDaProposta(const char16_t* pfChassi, int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
                                  int32_t ChaveSessao) {
  Registra(u"CongelaValoresDaProposta",
           {ZbTexto(pfChassi), Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(ChaveSessao)});
}

// The processing date is a text here and a ZbDateTime in DLL_GravaRetornoFin, so the two records
// show the date in different forms.
bool DLL_GravaDiferencaAvaliacaoSaida(const char16_t* pfBancoDados, const char16_t* pfDataProcessamento,
                                      int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, int32_t pfNegociacao,
                                      int32_t pfDifAvaliacaoSaida, int32_t ChaveSessao) {
  Registra(u"GravaDiferencaAvaliacaoSaida",
           {ZbTexto(pfBancoDados), ZbTexto(pfDataProcessamento), Num(pfEmpresa), Num(pfRevenda), Num(pfProposta),
            Num(pfNegociacao), Num(pfDifAvaliacaoSaida), Num(ChaveSessao)});
  // False is the neutral answer of a bool call. A caller that goes on only after true will stop at
  // this point.
  return false;
}

// pfSQLText and pfSQLEMessage are pointers to text pointers, but they are used only as input.
// After the false result a caller still finds its own texts there, so it can't take them as a
// statement or an error produced by this call.
bool DLL_GravaRetornoFin(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, int32_t pfNegociacao,
                         int32_t pfFinanceira, int32_t pfContaFI, const char16_t* pfDescricaoFI, double pfValorFI,
                         double pfComissao, ZbDateTime pfDataProcessamento, const char16_t** pfSQLText,
                         const char16_t** pfSQLEMessage, int32_t ChaveSessao) {
  // Both double pointers are tested before they are dereferenced, which lets a caller pass null
  // for either one. They keep their two places ahead of the key even then.
  Registra(u"GravaRetornoFin", {Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(pfNegociacao), Num(pfFinanceira),
                                Num(pfContaFI), ZbTexto(pfDescricaoFI), Num(pfValorFI), Num(pfComissao),
                                Num(pfDataProcessamento), ZbTexto(pfSQLText ? *pfSQLText : nullptr),
                                ZbTexto(pfSQLEMessage ? *pfSQLEMessage : nullptr), Num(ChaveSessao)});
  return false;
}

// The contact number comes before the proposal number. Both are int32_t, so the order in the call
// and in the list has to be checked by eye.
void DLL_AtualizaContato(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfContato, int32_t pfProposta,
                         const char16_t* pfSituacao, const char16_t* pfFormaContato, int32_t ChaveSessao) {
  Registra(u"AtualizaContato", {Num(pfEmpresa), Num(pfRevenda), Num(pfContato), Num(pfProposta), ZbTexto(pfSituacao),
                                ZbTexto(pfFormaContato), Num(ChaveSessao)});
}

// The date leads the list here, while most calls place it near the end. Subject and message come
// from the arguments: this body doesn't read or fill the Mens_Assunto and Mens_Mensagem properties
// kept for the same key.
void DLL_GravaMensagem(ZbDateTime pfDataProcessamento, int32_t pfEmpresa, int32_t pfRevenda, int32_t pfUsuarioOri,
                       int32_t pfUsuarioDes, int32_t pfProposta, const char16_t* pfAssunto, const char16_t* pfMensagem,
                       int32_t ChaveSessao) {
  Registra(u"GravaMensagem",
           {Num(pfDataProcessamento), Num(pfEmpresa), Num(pfRevenda), Num(pfUsuarioOri), Num(pfUsuarioDes),
            Num(pfProposta), ZbTexto(pfAssunto), ZbTexto(pfMensagem), Num(ChaveSessao)});
}

// The text result is empty, so no FIB proposal number can be taken from it for the later calls
// that have a pfPropostaFIB parameter.
const char16_t* DLL_IniciaVendaFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, const char16_t* pfVeiculo,
                                   double pfValor, int32_t ChaveSessao) {
  Registra(u"IniciaVendaFIB",
           {Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), ZbTexto(pfVeiculo), Num(pfValor), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// pfProposta and pfPropostaFIB are separate numbers and both are recorded, with the negotiation
// between them. Nothing checks that DLL_IniciaVendaFIB was called before for the same proposal.
const char16_t* DLL_FechaVendaFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, int32_t pfNegociacao,
                                  int32_t pfPropostaFIB, const char16_t* pfChassi, ZbDateTime pfDataProcessamento,
                                  int32_t ChaveSessao) {
  Registra(u"FechaVendaFIB", {Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(pfNegociacao), Num(pfPropostaFIB),
                              ZbTexto(pfChassi), Num(pfDataProcessamento), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// Unlike DLL_FechaVendaFIB, this takes a status and has neither a negotiation nor a date, so
// pfPropostaFIB follows pfProposta directly. pfStatus is recorded as a number without a range
// check.
const char16_t* DLL_FechaVendaConfirmadaFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta,
                                            int32_t pfPropostaFIB, int32_t pfStatus, const char16_t* pfChassi,
                                            int32_t ChaveSessao) {
  Registra(u"FechaVendaConfirmadaFIB", {Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(pfPropostaFIB),
                                        Num(pfStatus), ZbTexto(pfChassi), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// The sale is named by pfPropostaFIB alone. Passing the ordinary proposal number here compiles and
// is recorded under the wrong meaning.
const char16_t* DLL_ReabrirVendaFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfPropostaFIB, int32_t ChaveSessao) {
  Registra(u"ReabrirVendaFIB", {Num(pfEmpresa), Num(pfRevenda), Num(pfPropostaFIB), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// With pfEmpresa 1, pfRevenda 2 and key 7, the record is the name StatusFIB followed by 1, 2 and
// 7.
const char16_t* DLL_StatusFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t ChaveSessao) {
  Registra(u"StatusFIB", {Num(pfEmpresa), Num(pfRevenda), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// Returns a number where DLL_StatusFIB returns a text, and takes a proposal as well. The 0 is the
// neutral result and is not looked up from the pfStatus of an earlier call.
int32_t DLL_StatusVendaFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, int32_t ChaveSessao) {
  Registra(u"StatusVendaFIB", {Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(ChaveSessao)});
  return 0;
}

// Has the same parameters and the same empty result as DLL_StatusFIB, so the recorded name is what
// shows which of the two was called.
const char16_t* DLL_VendasAndamentoFIB(int32_t pfEmpresa, int32_t pfRevenda, int32_t ChaveSessao) {
  Registra(u"VendasAndamentoFIB", {Num(pfEmpresa), Num(pfRevenda), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// pfNota is an input and doesn't return a number. The result is a text, and it is empty for any
// note number.
const char16_t* DLL_FaturaPedido(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, int32_t pfNota,
                                 ZbDateTime pfDataProcessamento, int32_t ChaveSessao) {
  Registra(u"FaturaPedido",
           {Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(pfNota), Num(pfDataProcessamento), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// Doesn't look for an earlier DLL_FaturaPedido: the answer is the same whether or not the proposal
// was invoiced through this library. The date is absent here, so the key directly follows the
// note.
const char16_t* DLL_CancelaFaturamento(int32_t pfEmpresa, int32_t pfRevenda, int32_t pfProposta, int32_t pfNota,
                                       int32_t ChaveSessao) {
  Registra(u"CancelaFaturamento", {Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(pfNota), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

// Operacao is recorded as given and selects no branch, so an unknown or empty operation is
// accepted like any other.
void DLL_SalesAtualizaEstoque(int32_t Empresa, int32_t Revenda, const char16_t* Veiculo, const char16_t* Operacao,
                              ZbDateTime DataProcessamento, int32_t ChaveSessao) {
  Registra(u"SalesAtualizaEstoque",
           {Num(Empresa), Num(Revenda), ZbTexto(Veiculo), ZbTexto(Operacao), Num(DataProcessamento), Num(ChaveSessao)});
}

// Names the order by its proposal number, where the stock and reservation calls beside it use the
// vehicle text. The third entry of the record is therefore a number here and a text in those two.
void DLL_SalesAtualizaPedido(int32_t Empresa, int32_t Revenda, int32_t Proposta, const char16_t* Operacao,
                             int32_t ChaveSessao) {
  Registra(u"SalesAtualizaPedido", {Num(Empresa), Num(Revenda), Num(Proposta), ZbTexto(Operacao), Num(ChaveSessao)});
}

// The same as DLL_SalesAtualizaEstoque without the date, which puts the key right after Operacao.
void DLL_SalesAtualizaReserva(int32_t Empresa, int32_t Revenda, const char16_t* Veiculo, const char16_t* Operacao,
                              int32_t ChaveSessao) {
  Registra(u"SalesAtualizaReserva",
           {Num(Empresa), Num(Revenda), ZbTexto(Veiculo), ZbTexto(Operacao), Num(ChaveSessao)});
}

// The price flags come first here, before the company number, while the pricing calls above have
// them after it. The record follows suit, so its first two entries are 1 or 0.
void DLL_SalesGeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote, int32_t Empresa, int32_t Revenda,
                                     const char16_t* BancoDados, ZbDateTime DataProcessamento, int32_t ChaveSessao) {
  Registra(u"SalesGeraCargaEstoqueOnline", {Num(UsaPrecoEdicao), Num(UsaPrecoPacote), Num(Empresa), Num(Revenda),
                                            ZbTexto(BancoDados), Num(DataProcessamento), Num(ChaveSessao)});
}

// The date is a text here, unlike the ZbDateTime of the Sales calls above. The four texts stand
// together at the front and the numbers follow, so an exchange within either group would compile.
void DLL_ProcessaSalesForce(const char16_t* pDataProcessamento, const char16_t* pTipo, const char16_t* pSub_Tipo,
                            const char16_t* pVeiculo, int32_t pEmpresa, int32_t pRevenda, int32_t pProposta,
                            int32_t ChaveSessao) {
  Registra(u"ProcessaSalesForce", {ZbTexto(pDataProcessamento), ZbTexto(pTipo), ZbTexto(pSub_Tipo), ZbTexto(pVeiculo),
                                   Num(pEmpresa), Num(pRevenda), Num(pProposta), Num(ChaveSessao)});
}

// Takes no proposal number, so its record is one entry shorter than that of
// DLL_ProcessaSalesForce. Code that reads the entries by position has to look at the name first.
void DLL_ProcCanSalesForce(const char16_t* pDataProcessamento, const char16_t* pTipo, const char16_t* pSubTipo,
                           const char16_t* pVeiculo, int32_t pEmpresa, int32_t pRevenda, int32_t ChaveSessao) {
  Registra(u"ProcCanSalesForce", {ZbTexto(pDataProcessamento), ZbTexto(pTipo), ZbTexto(pSubTipo), ZbTexto(pVeiculo),
                                  Num(pEmpresa), Num(pRevenda), Num(ChaveSessao)});
}

// From here on the calls read and write the Propriedades of the key and don't use Registra, so
// they leave the last recorded call alone. A property that was never set gives an invalid
// QVariant, which toInt turns into 0. Even a read creates the state of a key that had none,
// because Estado makes it on first use.
int32_t DLL_GetiPvProposta(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("iPvProposta")).toInt();
}

// The text in the literal is the only link between this setter and its getter. A different
// spelling or case in one of them would compile, and the getter would then answer 0 for good. A
// second set for the same key replaces the first value.
void DLL_SetiPvProposta(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("iPvProposta"), Valor);
}

// The value depends on the session key: with 4 set under key 7, a read under key 8 still gives 0.
int32_t DLL_GetiPvNegociacao(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("iPvNegociacao")).toInt();
}

// The value is stored without a range check, so 0 and negative numbers are accepted. After setting
// 0, the getter answers the same as if nothing had been set.
void DLL_SetiPvNegociacao(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("iPvNegociacao"), Valor);
}

// This property is independent of the pfUsuario argument of the approval and rejection calls,
// which don't store it here.
int32_t DLL_GetiPvUsuario(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("iPvUsuario")).toInt();
}

// There is no lock around the insert. It relies on the rule that calls for one key come on one
// thread at a time.
void DLL_SetiPvUsuario(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("iPvUsuario"), Valor);
}

int32_t DLL_GetiPvIndicePagamento(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("iPvIndicePagamento")).toInt();
}

void DLL_SetiPvIndicePagamento(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("iPvIndicePagamento"), Valor);
}

// Proposta is a different entry from iPvProposta. After DLL_SetiPvProposta with 30 and no other
// set, this still returns 0.
int32_t DLL_GetProposta(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Proposta")).toInt();
}

// Changes only the Proposta entry. A caller that uses both this and iPvProposta has to set both to
// keep them equal.
void DLL_SetProposta(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Proposta"), Valor);
}

// Reads its own entry, not iPvNegociacao, and isn't reset when a new Proposta is stored. A
// negotiation of an earlier proposal stays until it is overwritten or the state is discarded.
int32_t DLL_GetNegociacao(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Negociacao")).toInt();
}

void DLL_SetNegociacao(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Negociacao"), Valor);
}

// Independent of iPvIndicePagamento in the same way, and of the pfIndice argument of the present
// value calls.
int32_t DLL_GetIndicePagamento(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("IndicePagamento")).toInt();
}

void DLL_SetIndicePagamento(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("IndicePagamento"), Valor);
}

// The Mens_ properties hold the parts of a message one by one. DLL_GravaMensagem takes its values
// as arguments, so a caller has to read these and pass them on itself.
int32_t DLL_GetMens_Proposta(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Mens_Proposta")).toInt();
}

void DLL_SetMens_Proposta(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Mens_Proposta"), Valor);
}

int32_t DLL_GetMens_UsuarioDestino(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Mens_UsuarioDestino")).toInt();
}

void DLL_SetMens_UsuarioDestino(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Mens_UsuarioDestino"), Valor);
}

// Keeps its value under a two-letter key of its own, which must not be reused for another
// property: all types of property share one hash per session key, and the later insert would win.
int32_t DLL_GetUB(int32_t ChaveSessao) { return Estado(ChaveSessao).Propriedades.value(QStringLiteral("UB")).toInt(); }

void DLL_SetUB(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("UB"), Valor);
}

int32_t DLL_GetUF(int32_t ChaveSessao) { return Estado(ChaveSessao).Propriedades.value(QStringLiteral("UF")).toInt(); }

void DLL_SetUF(int32_t Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("UF"), Valor);
}

ZbDateTime DLL_GettPvDataProcessamento(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("tPvDataProcessamento")).toDouble();
}

void DLL_SettPvDataProcessamento(ZbDateTime Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("tPvDataProcessamento"), Valor);
}

// An unset property gives an empty text after toString. The result goes through ZbDevolveTexto
// because value returns a temporary QVariant, whose text is gone at the end of the statement.
const char16_t* DLL_GetMens_Assunto(int32_t ChaveSessao) {
  return ZbDevolveTexto(Estado(ChaveSessao).Propriedades.value(QStringLiteral("Mens_Assunto")).toString());
}

// The characters are turned into a QString before they are stored. Keeping the bare pointer would
// tie the property to memory that belongs to the caller.
void DLL_SetMens_Assunto(const char16_t* Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Mens_Assunto"), ZbTexto(Valor));
}

const char16_t* DLL_GetMens_Mensagem(int32_t ChaveSessao) {
  return ZbDevolveTexto(Estado(ChaveSessao).Propriedades.value(QStringLiteral("Mens_Mensagem")).toString());
}

void DLL_SetMens_Mensagem(const char16_t* Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Mens_Mensagem"), ZbTexto(Valor));
}

// The value comes back exactly as it was set, since it is stored as a double and not rounded to
// cents. Any rounding is up to the caller.
double DLL_GetdPbValorVenda(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("dPbValorVenda")).toDouble();
}

// Setting the sale value doesn't alter the result of DLL_CalculoValorVenda, which doesn't consult
// the properties.
void DLL_SetdPbValorVenda(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("dPbValorVenda"), Valor);
}

double DLL_GetdPbValorAuxiliar(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("dPbValorAuxiliar")).toDouble();
}

void DLL_SetdPbValorAuxiliar(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("dPbValorAuxiliar"), Valor);
}

// The exported name begins with a small get, unlike the neighbours with Get. Under extern "C" the
// symbol is looked up by this exact spelling, so tidying the case would break callers that find it
// by name.
double DLL_getrPbDeflacaoPagamento(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("rPbDeflacaoPagamento")).toDouble();
}

void DLL_setrPbDeflacaoPagamento(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("rPbDeflacaoPagamento"), Valor);
}

// Separate from Preco_Publico further down: each has its own key and its own stored value.
double DLL_GetdPvPrecoPublico(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("dPvPrecoPublico")).toDouble();
}

void DLL_SetdPvPrecoPublico(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("dPvPrecoPublico"), Valor);
}

// The Ori value isn't filled from dPvPrecoPublico. After setting that one to 100 and then to 90,
// this still returns 0 unless its own setter was called.
double DLL_GetdPvPrecoPublicoOri(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("dPvPrecoPublicoOri")).toDouble();
}

// To keep a starting price, a caller has to store it here itself before or after changing
// dPvPrecoPublico. The order doesn't matter, as neither setter touches the other entry.
void DLL_SetdPvPrecoPublicoOri(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("dPvPrecoPublicoOri"), Valor);
}

double DLL_GetdPvFreteVenda(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("dPvFreteVenda")).toDouble();
}

void DLL_SetdPvFreteVenda(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("dPvFreteVenda"), Valor);
}

double DLL_GetdPvValorSeguro(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("dPvValorSeguro")).toDouble();
}

void DLL_SetdPvValorSeguro(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("dPvValorSeguro"), Valor);
}

double DLL_GetdPvValorFixo(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("dPvValorFixo")).toDouble();
}

void DLL_SetdPvValorFixo(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("dPvValorFixo"), Valor);
}

// The commission base is stored, not derived: changing the sale value, the freight or the
// insurance leaves it as it was.
double DLL_GetBaseComissaoVendedor(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("BaseComissaoVendedor")).toDouble();
}

void DLL_SetBaseComissaoVendedor(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("BaseComissaoVendedor"), Valor);
}

double DLL_GetPrecoAVista(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("PrecoAVista")).toDouble();
}

void DLL_SetPrecoAVista(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("PrecoAVista"), Valor);
}

// This entry isn't fed by DLL_CalculaBaseFinanceiro. That call returns its number to the caller,
// who would have to store it with the setter below.
double DLL_GetBase_Financeiro(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Base_Financeiro")).toDouble();
}

void DLL_SetBase_Financeiro(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Base_Financeiro"), Valor);
}

double DLL_GetPreco_Publico(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Preco_Publico")).toDouble();
}

// Writes Preco_Publico only. With dPvPrecoPublico at 100 and 90 set here, the two getters answer
// 100 and 90.
void DLL_SetPreco_Publico(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Preco_Publico"), Valor);
}

double DLL_GetPreco_PublicoOri(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Preco_PublicoOri")).toDouble();
}

void DLL_SetPreco_PublicoOri(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Preco_PublicoOri"), Valor);
}

// Freight likewise exists twice, here and as dPvFreteVenda, and so does insurance in the next
// pair. A caller must read the same one that it wrote.
double DLL_GetFrete_Venda(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Frete_Venda")).toDouble();
}

void DLL_SetFrete_Venda(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Frete_Venda"), Valor);
}

double DLL_GetValor_Seguro(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Valor_Seguro")).toDouble();
}

void DLL_SetValor_Seguro(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Valor_Seguro"), Valor);
}

// The last word of the key begins with a small letter. The lookup is case sensitive, so the
// spelling has to stay the same here and in the setter.
double DLL_GetValor_Venda_presente(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Valor_Venda_presente")).toDouble();
}

void DLL_SetValor_Venda_presente(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Valor_Venda_presente"), Valor);
}

double DLL_GetValor_Auxiliar(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Valor_Auxiliar")).toDouble();
}

void DLL_SetValor_Auxiliar(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Valor_Auxiliar"), Valor);
}

// The CV_ values form two groups, ending in H and P, and each value is stored by itself. Writing
// one group doesn't alter the other.
double DLL_GetCV_Custo_Total_H(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CV_Custo_Total_H")).toDouble();
}

void DLL_SetCV_Custo_Total_H(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CV_Custo_Total_H"), Valor);
}

double DLL_GetCV_Lucro_H(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CV_Lucro_H")).toDouble();
}

void DLL_SetCV_Lucro_H(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CV_Lucro_H"), Valor);
}

// The percentage isn't calculated from the two amounts. With CV_Custo_Total_H at 80 and CV_Lucro_H
// at 20, it reads 0 until its own setter is called.
double DLL_GetCV_Per_Lucro_H(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CV_Per_Lucro_H")).toDouble();
}

void DLL_SetCV_Per_Lucro_H(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CV_Per_Lucro_H"), Valor);
}

double DLL_GetCV_Custo_Total_P(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CV_Custo_Total_P")).toDouble();
}

void DLL_SetCV_Custo_Total_P(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CV_Custo_Total_P"), Valor);
}

double DLL_GetCV_Lucro_P(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CV_Lucro_P")).toDouble();
}

// Replaces the profit alone, so after a change the caller also has to set CV_Per_Lucro_P again, or
// the amount and the percentage no longer belong together.
void DLL_SetCV_Lucro_P(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CV_Lucro_P"), Valor);
}

double DLL_GetCV_Per_Lucro_P(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CV_Per_Lucro_P")).toDouble();
}

void DLL_SetCV_Per_Lucro_P(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CV_Per_Lucro_P"), Valor);
}

// The CVd_ keys differ from the CV_ keys by one letter and name separate entries. Mixing them up
// compiles and silently reads the other group's value, or 0.
double DLL_GetCVd_Custo_Total_H(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CVd_Custo_Total_H")).toDouble();
}

void DLL_SetCVd_Custo_Total_H(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CVd_Custo_Total_H"), Valor);
}

double DLL_GetCVd_Lucro_H(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CVd_Lucro_H")).toDouble();
}

void DLL_SetCVd_Lucro_H(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CVd_Lucro_H"), Valor);
}

// No scale is enforced: 20 and 0.2 are both stored as given, so the setter's caller and the
// getter's caller must agree on how a percentage is written.
double DLL_GetCVd_Per_Lucro_H(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CVd_Per_Lucro_H")).toDouble();
}

void DLL_SetCVd_Per_Lucro_H(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CVd_Per_Lucro_H"), Valor);
}

double DLL_GetCVd_Custo_Total_P(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CVd_Custo_Total_P")).toDouble();
}

void DLL_SetCVd_Custo_Total_P(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CVd_Custo_Total_P"), Valor);
}

double DLL_GetCVd_Lucro_P(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CVd_Lucro_P")).toDouble();
}

// A loss can be stored, since negative values pass through unchanged.
void DLL_SetCVd_Lucro_P(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CVd_Lucro_P"), Valor);
}

double DLL_GetCVd_Per_Lucro_P(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("CVd_Per_Lucro_P")).toDouble();
}

void DLL_SetCVd_Per_Lucro_P(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("CVd_Per_Lucro_P"), Valor);
}

// Holds a single number for the session key. It isn't applied to any of the prices or costs stored
// beside it.
double DLL_GetPis_Cofins(int32_t ChaveSessao) {
  return Estado(ChaveSessao).Propriedades.value(QStringLiteral("Pis_Cofins")).toDouble();
}

// As with the other setters, the value lives in the state of the key, so a state made anew after
// Descarta starts without it and the getter answers 0 again.
void DLL_SetPis_Cofins(double Valor, int32_t ChaveSessao) {
  Estado(ChaveSessao).Propriedades.insert(QStringLiteral("Pis_Cofins"), Valor);
}
}  // extern "C"
