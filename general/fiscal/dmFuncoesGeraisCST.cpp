// Forwards of the general-functions client to the server's CST and IR lookups, item tax
// parameters and ICMS-ST calculations (dmFuncoesGeraisServerCST.cpp,
// dmFuncoesGeraisServerParametrosItem.cpp), one to one.
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

// Hands each call on to FServidor and returns its result as it comes, without rounding, defaulting
// or testing anything. Where a method has non-const reference parameters, the server writes
// straight into the caller's variables. One rule lookup goes through the server's class name
// instead, so it does not touch FServidor; the other calls need that member to be set first.
// Arguments travel by position in long runs of the same type, so a parameter added or moved must
// change in the signature, the forward and the server together.
QString TdmFuncoesGerais::RetornaCSTIPI(const QString& PEmpresa, const QString& PRevenda, const QString& PTipoTransacao,
                                        const QString& PCFOP, const QString& PPessoaFisicaJurica,
                                        const QString& PComSemValorIPI, const QString& PPosicaoFiscal,
                                        const QString& PComSemBaseIPI) {
  return FServidor->RetornaCSTIPI(PEmpresa, PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica, PComSemValorIPI,
                                  PPosicaoFiscal, PComSemBaseIPI);
}

// Besides the returned text, two results come back by reference: sPfNatOperacaoCred, the eighth
// argument, and sPfNAT_REC, the tenth. An input, PComSemBasePisCofins, sits between them, so the
// outputs are not grouped at the end, and both need a QString variable at the call.
QString TdmFuncoesGerais::RetornaCSTPisCofins(const QString& PEmpresa, const QString& PRevenda,
                                              const QString& PTipoTransacao, const QString& PCFOP,
                                              const QString& PPessoaFisicaJurica,
                                              const QString& PComSemValorPisCofins, const QString& PPosicaoFiscal,
                                              QString& sPfNatOperacaoCred, const QString& PComSemBasePisCofins,
                                              QString& sPfNAT_REC) {
  return FServidor->RetornaCSTPisCofins(PEmpresa, PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica,
                                        PComSemValorPisCofins, PPosicaoFiscal, sPfNatOperacaoCred,
                                        PComSemBasePisCofins, sPfNAT_REC);
}

// Takes no company or branch: the answer depends on the base, the CFOP, the subtype and the kind
// of person passed in. The base is a number here, while RetornaCSTPisCofins receives text flags
// about value and base.
QString TdmFuncoesGerais::RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString& PCFOP,
                                                      const QString& PSubTipo, const QString& PPessoaFisJur) {
  // Called on the class and not on the FServidor object, so this lookup also works before
  // FServidor is set.
  return TdmFuncoesGeraisServer::RetornaCSTPisCofinsPorRegra(PBasePisCofins, PCFOP, PSubTipo, PPessoaFisJur);
}

double TdmFuncoesGerais::BuscaAliquotaIR(int PCliente, const QString& PTipo) {
  return FServidor->BuscaAliquotaIR(PCliente, PTipo);
}

// The first four arguments are all int (company, branch, client, taxation code) and the last four
// all text. Swapping two neighbours still compiles and would simply look up another margin.
double TdmFuncoesGerais::BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                              const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                              const QString& PItemOriginal) {
  return FServidor->BuscaPercMargemLucro(pEmpresa, pRevenda, pCliente, PCodTributacao, pTipoTransacao, pUF, PNCM,
                                         PItemOriginal);
}

// pCodCFO comes before pCodCliente and both are int, so the compiler does not notice if a caller
// turns them round.
double TdmFuncoesGerais::RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente,
                                          const QString& pUFRevenda) {
  return FServidor->RetornaAliqFCPST(pEmpresa, pRevenda, pCodCFO, pCodCliente, pUFRevenda);
}

// The answer is the four doubles at the end, bases first and then percentages, each pair with PIS
// before COFINS. They are not cleared here, so one that the server leaves unwritten keeps the
// value the caller had in it; callers should set them beforehand.
void TdmFuncoesGerais::RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString& UF,
                                                  const QString& TipoTransacao, int Cliente, int Tributacao,
                                                  const QString& TipoItem, const QString& UFForaMunicipio,
                                                  const QString& NCM, int PIndicadorPresenca, double& PBasePISRefNCM,
                                                  double& PBaseCOFINSRefNCM, double& PPctPisRefNCM,
                                                  double& PPctCofinsRefNCM) {
  FServidor->RetornaBasePisCofinsRefNCM(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, TipoItem,
                                        UFForaMunicipio, NCM, PIndicadorPresenca, PBasePISRefNCM, PBaseCOFINSRefNCM,
                                        PPctPisRefNCM, PPctCofinsRefNCM);
}

// Eight input doubles, from Quantidade to ICMS_Interestadual, are followed by four output doubles,
// from BaseF_ICMS_Retido to PValFCP. Base_ICMS_Retido is an input and BaseF_ICMS_Retido an output,
// one letter apart. Among the later arguments some switches are bool and others text, and a bool
// converts silently to a double and back, so a shifted argument there may still compile.
void TdmFuncoesGerais::CalculaValorICMSRetido(
    const QString& PPara_ICMS_Retido, double Quantidade, double Valor_IPI, double Pct_Margem_Lucro,
    double Base_ICMS_Retido, double Valor_Total_Item, double Aliquota_ICMS, double Aliq_ICMS_Retido,
    double ICMS_Interestadual, double& BaseF_ICMS_Retido, double& Valor_ICMS_Retido,
    double& Valor_ICMS_Operacao_Propria, double& PValFCP, const QString& PSuframa, double ValTotItemICMSNormal,
    double PPctCargaTribMedia, bool PUtilizaSuframaNordeste, const QString& PSomaIPIICMSCalcST,
    double PctBaseICMSRetido, const QString& PUFCliente, double PPctFECP, double PAliqFCPST,
    bool PbFCPCompoeICMSSTDIFAL, const QString& PEhOrgaoPublico, bool PbSomaICMSSTBasePCC,
    double PValICMSComoDesconto, int PNroOS, const QString& PConsumidorFinal) {
  FServidor->CalculaValorICMSRetido(PPara_ICMS_Retido, Quantidade, Valor_IPI, Pct_Margem_Lucro, Base_ICMS_Retido,
                                    Valor_Total_Item, Aliquota_ICMS, Aliq_ICMS_Retido, ICMS_Interestadual,
                                    BaseF_ICMS_Retido, Valor_ICMS_Retido, Valor_ICMS_Operacao_Propria, PValFCP,
                                    PSuframa, ValTotItemICMSNormal, PPctCargaTribMedia, PUtilizaSuframaNordeste,
                                    PSomaIPIICMSCalcST, PctBaseICMSRetido, PUFCliente, PPctFECP, PAliqFCPST,
                                    PbFCPCompoeICMSSTDIFAL, PEhOrgaoPublico, PbSomaICMSSTBasePCC,
                                    PValICMSComoDesconto, PNroOS, PConsumidorFinal);
}

// The input order differs from CalculaValorICMSRetido: here the item total comes before the margin
// percentage, there the margin comes before the total. Arguments copied from one call to the other
// compile but exchange the two. The last three doubles are outputs.
void TdmFuncoesGerais::CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                                                double Valor_Total_Item, double Pct_Margem_Lucro,
                                                double Aliquota_ICMS_Ret, double& Basef_ICMS_Retido,
                                                double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria) {
  FServidor->CalculaValorICMSRetidoOP(quantidade, Base_ICMS_Operacao_Propria, Valor_Total_Item, Pct_Margem_Lucro,
                                      Aliquota_ICMS_Ret, Basef_ICMS_Retido, Valor_ICMS_Retido,
                                      Valor_ICMS_Operacao_Propria);
}

// pcdsSelecao is the packet the server may change; pcdsSelecionado is const and is just read. The
// seven texts from pCampoOrdem to pCampoPerDesconto stand side by side, so their order is the one
// thing that tells them apart.
void TdmFuncoesGerais::InsereSelecao(
    TDataPacket& pcdsSelecao, const TDataPacket& pcdsSelecionado, const QString& Para_ICMS_Retido,
    const QString& TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString& pValorizacao,
    const QString& SubTipoTransacao, const QString& pIpiVendaTransacao, const QString& Categoria_Pecas_ST,
    const QString& CalculaICMRetVendaDE, const QString& pUFCliente, const QString& pFisjur, const QString& pSuframa,
    const QString& pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
    double pPctCargaTribMedia, const QString& pCampoOrdem, const QString& pCampoCodigo,
    const QString& pCampoQuantidade, const QString& pCampoPreco, const QString& pCampoDesconto,
    const QString& pCampoPreco4Casas, const QString& pCampoPerDesconto, int PIndicadorPresenca,
    bool pCalculaComDifal) {
  FServidor->InsereSelecao(pcdsSelecao, pcdsSelecionado, Para_ICMS_Retido, TipoTransacao, pEnquadradoSimples, CEmpresa,
                           CRevenda, pValorizacao, SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST,
                           CalculaICMRetVendaDE, pUFCliente, pFisjur, pSuframa, pSomaIPIICMSCalcST, pUsaPrecoMarkUp,
                           pCalculaIPIValorizacao, ICMS_InterEstadual, pPctCargaTribMedia, pCampoOrdem, pCampoCodigo,
                           pCampoQuantidade, pCampoPreco, pCampoDesconto, pCampoPreco4Casas, pCampoPerDesconto,
                           PIndicadorPresenca, pCalculaComDifal);
}

// The single-item counterpart of InsereSelecao: order, item, quantity and amounts arrive as plain
// values instead of a second packet. The packet to be changed is the eighth argument here, not the
// first. From Para_ICMS_Retido to pPctCargaTribMedia both methods take the same parameters in the
// same order, so a change in that stretch normally concerns both.
void TdmFuncoesGerais::InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor, double desconto,
                                    double pctdesconto, double val_frete, TDataPacket& pcdsSelecao,
                                    const QString& Para_ICMS_Retido, const QString& TipoTransacao,
                                    bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString& pValorizacao,
                                    const QString& SubTipoTransacao, const QString& pIpiVendaTransacao,
                                    const QString& Categoria_Pecas_ST, const QString& CalculaICMRetVendaDE,
                                    const QString& pUFCliente, const QString& pFisjur, const QString& pSuframa,
                                    const QString& pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp,
                                    bool pCalculaIPIValorizacao, double ICMS_InterEstadual, double pPctCargaTribMedia,
                                    const QString& pOrdemCompraCliente, const QString& pCodItemPedidoCompra,
                                    int PIndicadorPresenca, bool pCalculaComDifal) {
  FServidor->InsereUmItem(Ordem, itemestoque, quantidade, valor, desconto, pctdesconto, val_frete, pcdsSelecao,
                          Para_ICMS_Retido, TipoTransacao, pEnquadradoSimples, CEmpresa, CRevenda, pValorizacao,
                          SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST, CalculaICMRetVendaDE, pUFCliente,
                          pFisjur, pSuframa, pSomaIPIICMSCalcST, pUsaPrecoMarkUp, pCalculaIPIValorizacao,
                          ICMS_InterEstadual, pPctCargaTribMedia, pOrdemCompraCliente, pCodItemPedidoCompra,
                          PIndicadorPresenca, pCalculaComDifal);
}
