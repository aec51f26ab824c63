#pragma once
// ICMS tax-substitution (ICMS-ST) of one invoice item, and a vehicle's monthly mileage.
// Money results are rounded to cents, halves away from zero.
//
// The dealership's state (UF), which the session holds, is passed in by the caller
// (PUFRevenda): the utilities do not read the application object.

#include <QString>

#include "platform/rtl/SysUtils.h"

// The ST base, the retained ICMS and the own-operation ICMS (all start at 0) of one item, by
// the first rule that applies: average tax burden (PPctCargaTribMedia > 0); free-trade-zone
// customer; customer's state unknown or a profit margin; the double-base calculation of the
// interstate difference. PValFCP is written only by the third rule. PEhOrgaoPublico,
// PbSomaICMSSTBasePCC, PNroOS and PConsumidorFinal take no part in the calculation.
// Where the rule in force would divide by zero (no interstate rate for the average tax burden,
// or a retained rate of 100% in the double-base calculation) the ST base is 0 and the values
// derived from it follow; nothing is raised.
void CalculaICMSRetido(const QString& PPara_ICMS_Retido, double Quantidade, double Valor_IPI, double Pct_Margem_Lucro,
                       double Base_ICMS_Retido, double Valor_Total_Item, double Aliquota_ICMS, double Aliq_ICMS_Retido,
                       double ICMS_Interestadual, double& BaseF_ICMS_Retido, double& Valor_ICMS_Retido,
                       double& Valor_ICMS_Operacao_Propria, double& PValFCP, const QString& PSuframa,
                       double ValorTotalItemICMSNormal, double PPctCargaTribMedia, bool PUtilizaSuframaNordeste,
                       const QString& PSomaIPIICMSCalcST, double PctBaseICMSRetido, const QString& PUFCliente,
                       double PPctFECP, double PAliqFCPST, bool PbFCPCompoeICMSSTDIFAL, const QString& PEhOrgaoPublico,
                       bool PbSomaICMSSTBasePCC, double PValICMSComoDesconto, int PNroOS,
                       const QString& PConsumidorFinal, const QString& PUFRevenda);

// Own ICMS = rate x total; ST base = (1 + margin) x base x quantity; retained = rate x ST base
// - own ICMS. A negative retained value means no retention (the caller clears the item's ST).
void CalculaICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                         double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double& Basef_ICMS_Retido,
                         double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria);

// Average km per month since the sale: KmAtual / (days / 30), months never below 1, rounded
// half to even; 0 when KmAtual <= 0; KmAtual when there is no sale date (DataVenda <= 0).
int CalculaKmMensal(int KmAtual, TDateTime DataAtual, TDateTime DataVenda);
