/*
 * Holds the data of one invoice item as a tree of plain value objects rooted in TProduto, with the
 * taxes under TImposto. Callers walk down through the pointer getters and write straight into the
 * public fields; a few text and code fields go through setters that adjust the value. Nothing here
 * computes or cross-checks amounts, so totals, rates and bases have to arrive consistent. A group
 * pointer is never null, so whether a group was filled in can only be judged from its values.
 */
#pragma once
// One det item of the in-memory NF-e: product data, vehicle, fuel and import groups and the
// item's tax groups (classic taxes and the consumption-tax reform groups). Every member group
// exists from construction, held inside the object that has it (an item is one allocation, not
// one per group); lists own their entries.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/rtl/SysUtils.h"

// The order matters: the values 0 to 3 coincide with the NF-e codes for this field, so a new entry
// in the middle would shift them.
enum TModDetBaseCalculoICMS { miMargemValorAgregado, miPauta, miPrecoTabelado, miValorOperacao };
// Runs 0 to 6, again in the order of the NF-e codes. The ms prefix keeps these unscoped names from
// clashing with the mi ones above, as both lists have a Pauta.
enum TModDetBaseCalculoICMSST {
  msPrecoTabelado,
  msListaNegativa,
  msListaPositiva,
  msListaNeutra,
  msMargemValorAgregado,
  msPauta,
  msValorOperacao
};
// Here the values do not follow the NF-e codes: toOutros is 3 while the layout uses 0 for
// "others", and toVendaConcessionaria is 0 while the layout uses 1. Translate with a mapping, not
// a cast.
enum TTipoOperacaoVeic { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };

class TVeiculos {
 public:
  TTipoOperacaoVeic tpOp = toVendaConcessionaria;
  QString chassi, cCor;
  const QString& xCor() const { return FxCor; }
  void SetxCor(const QString& Valor);  // normalised
  QString pot, CM3, pesoL, pesoB, nSerie, tpComb, nMotor, CMKG, dist;
  // A number keeps no leading zeros, so code that prints a fixed-width RENAVAM has to pad it
  // again.
  double RENAVAM = 0;
  int anoMod = 0, anoFab = 0;
  QString tpPint;
  int tpVeic = 0, espVeic = 0;
  QString VIN;
  int condVeic = 0;
  QString cMod, cCorDENATRAN;
  int lota = 0, tpRest = 0;

 private:
  QString FxCor;
};

// Declaration and addition sit in the same flat object, so an item has room for one of each; a
// second would overwrite the first.
class TDI {
 public:
  QString nDI;
  TDateTime dDI = 0;
  QString xLocDesemb, UFDesemb;
  TDateTime dDesemb = 0;
  QString tpViaTransp;
  double vAFRMM = 0;
  QString tpIntermedio, CNPJ, UFTerceiro, cExportador;
  int nAdicao = 0, nSeqAdic = 0;
  QString cFabricante;
  double vDescDI = 0;
};

// Carries only ICMS bases and values; the product code and description of the fuel are cProdANP
// and descANP in TProduto.
class TCombustivel {
 public:
  double vBCICMS = 0, vICMS = 0, vBCICMSST = 0, vICMSST = 0;
};

// Hangs directly on TProduto, beside TImposto and not inside it.
class TImpostoDevolvido {
 public:
  double pDevol = 0, vIPIDevol = 0;
};

class TDFeReferenciado {
 public:
  QString ChaveAcesso;
  int NItem = 0;
};

// One flat record serves all ICMS situations, so fields of different situations lie side by side.
// Changing the CST does not reset the others; values written for an earlier CST stay until
// overwritten.
class TIcms {
 public:
  QString orig;
  const QString& CST() const { return FCST; }
  // A CSOSN of exactly 3 characters is kept; anything else is padded to 2 ("1" -> "01").
  void SetCST(const QString& Valor);
  TModDetBaseCalculoICMS modBC = miMargemValorAgregado;
  double pRedBC = 0, vBC = 0, pICMS = 0, vICMS = 0;
  TModDetBaseCalculoICMSST modBCST = msPrecoTabelado;
  double pMVAST = 0, pRedBCST = 0, vBCST = 0, pICMSST = 0, vICMSST = 0;
  QString UFST;
  double pBCOp = 0, vBCSTRet = 0, vICMSSTRet = 0;
  QString motDesICMS, indDeduzDeson;
  double pCredSN = 0, vCredICMSSN = 0, vBCSTDest = 0, vICMSSTDest = 0, vICMSDeson = 0, vICMSOp = 0, pDif = 0,
         vICMSDif = 0, pST = 0, vBCFCP = 0, pFCP = 0, vFCP = 0, pFCPDif = 0, vFCPDif = 0, vFCPEfet = 0, vBCFCPST = 0,
         pFCPST = 0, vFCPST = 0, vBCFCPSTRet = 0, pFCPSTRet = 0, vFCPSTRet = 0, pRedBCEfet = 0, vBCEfet = 0,
         pICMSEfet = 0, vICMSEfet = 0, vICMSSubstituto = 0;

 private:
  QString FCST;
};

class TIPI {
 public:
  QString clEnq, CNPJProd, cSelo;
  double qSelo = 0;
  QString cEnq;
  const QString& CST() const { return FCST; }
  void SetCST(const QString& Valor);  // padded to 2
  double vBC = 0, pIPI = 0, vIPI = 0;

 private:
  QString FCST;
};

class TII {
 public:
  double vBC = 0, vDespAdu = 0, vII = 0, vIOF = 0;
};

class TPIS {
 public:
  // Unlike the CST of TIcms and TIPI, this is a plain field: "1" stays "1", so the caller supplies
  // both digits. The same holds for TCOFINS.
  QString CST;
  double vBC = 0, pPIS = 0, vPIS = 0;
};

class TCOFINS {
 public:
  QString CST;
  double vBC = 0, pCOFINS = 0, vCOFINS = 0;
};

class TPISST {
 public:
  double vBC = 0, pPIS = 0, vPIS = 0;
  QString indSomaPISST;
};

class TCOFINSST {
 public:
  double vBC = 0, pCOFINS = 0, vCOFINS = 0;
  QString indSomaCOFINSST;
};

class TISSQN {
 public:
  double vBC = 0, vAliq = 0, vISSQN = 0;
  int cMunFG = 0;
  QString cListServ, cSitTrib;
  double vDeducao = 0, vOutro = 0, vDescIncond = 0, vDescCond = 0;
  int indISSRet = 0;
  double vISSRet = 0;
  int indISS = 0;
  QString cServico, cMun, cPais, nProcesso;
  int indIncentivo = 0;
};

class TICMSUFDest {
 public:
  double vBCUFDest = 0, pFCPUFDest = 0, pICMSUFDest = 0, pICMSInter = 0, pICMSInterPart = 0, vFCPUFDest = 0,
         vICMSUFDest = 0, vICMSUFRemet = 0, vBCFCPUFDest = 0;
};

// Has fields for state, municipal and CBS deferral together, yet TIBSUF, TIBSMun and TCBS each own
// a separate instance. Setting PDifCBS through IBSUF()->Dif() leaves CBS()->Dif()->PDifCBS at 0,
// so write and read through the same parent. TRed works the same way.
class TDif {
 public:
  double PDifIBSUF = 0, VDifIBSUF = 0, pDifIBSMun = 0, vDifIBSMun = 0, PDifCBS = 0, VDifCBS = 0;
};

class TRed {
 public:
  double pRedAliqUF = 0, pAliqEfetUF = 0, pRedAliqMun = 0, pAliqEfetMun = 0, PRedAliqCBS = 0, PAliqEfetCBS = 0;
};

class TIBSUF {
 public:
  double pIBSUF = 0;
  TDif* Dif() const { return &FDif; }
  TRed* Red() const { return &FRed; }
  double vIBSUF = 0;

 private:
  // Mutable lets the const getters return writable pointers, here and in the other group holders.
  // A const reference to an item therefore does not protect its groups from change.
  mutable TDif FDif;
  mutable TRed FRed;
};

class TIBSMun {
 public:
  double pIBSMun = 0;
  TDif* Dif() const { return &FDif; }
  TRed* Red() const { return &FRed; }
  double vIBSMun = 0;

 private:
  mutable TDif FDif;
  mutable TRed FRed;
};

class TCBS {
 public:
  double pCBS = 0;
  TDif* Dif() const { return &FDif; }
  TRed* Red() const { return &FRed; }
  double vCBS = 0;

 private:
  mutable TDif FDif;
  mutable TRed FRed;
};

class TTribRegular {
 public:
  QString CSTReg, cClassTribReg;
  double pAliqEfetRegIBSUF = 0, vTribRegIBSUF = 0, pAliqEfetRegIBSMun = 0, vTribRegIBSMun = 0, pAliqEfetRegCBS = 0,
         vTribRegCBS = 0;
};

class TTribCompraGov {
 public:
  double pAliqIBSUF = 0, vTribIBSUF = 0, pAliqIBSMun = 0, vTribIBSMun = 0, pAliqCBS = 0, vTribCBS = 0;
};

class TIBSCBS {
 public:
  double vBC = 0, vIBSEstCred = 0, vCBSEstCred = 0;
  TIBSUF* IBSUF() const { return &FIBSUF; }
  TIBSMun* IBSMun() const { return &FIBSMun; }
  // Stored on its own and not summed from the parts: with vIBSUF 1 and vIBSMun 2 it remains 0
  // until assigned.
  double vIBS = 0;
  TCBS* CBS() const { return &FCBS; }
  TTribRegular* TribRegular() const { return &FTribRegular; }
  TTribCompraGov* TribCompraGov() const { return &FTribCompraGov; }

 private:
  mutable TIBSUF FIBSUF;
  mutable TIBSMun FIBSMun;
  mutable TCBS FCBS;
  mutable TTribRegular FTribRegular;
  mutable TTribCompraGov FTribCompraGov;
};

// Its GIBSCBS is a different object from the one TImposto returns as IBSCBS; filling one leaves
// the other at its defaults.
class TTribNFe {
 public:
  QString CST, cClassTrib, IndDoacao;
  double vIsento = 0, vIBS = 0;
  TIBSCBS* GIBSCBS() const { return &FGIBSCBS; }

 private:
  mutable TIBSCBS FGIBSCBS;
};

class TCredPres {
 public:
  double pCredPres = 0, vCredPres = 0, vCredPresCondSus = 0;
};

// One code and one base serve both credits, while rate and amounts are kept separately for IBS and
// CBS.
class TCredPresOper {
 public:
  int cCredPres = 0;
  double vBCCredPres = 0;
  TCredPres* IBSCredPres() const { return &FIBSCredPres; }
  TCredPres* CBSCredPres() const { return &FCBSCredPres; }

 private:
  mutable TCredPres FIBSCredPres;
  mutable TCredPres FCBSCredPres;
};

class TIS {
 public:
  QString CSTIS, CClassTribIS;
  double vBCIS = 0, pIS = 0, pISEspec = 0;
  QString uTrib;
  double qTrib = 0, vIS = 0;
};

class TImposto {
 public:
  double vTotTrib = 0;
  int IND_GIBSCBS = 0, IND_GIBSCBSMONO = 0, IND_GRED = 0, IND_GDIF = 0, IND_GTRANSFCRED = 0, IND_GCREDPRESIBSZFM = 0,
      IND_GAJUSTECOMPET = 0, IND_G_TRIB_REGULAR = 0, IND_CRED_PRES = 0, IND_GESTORNOCRED = 0;
  QString competApur;
  TIcms* ICMS() const { return &FICMS; }
  TIPI* IPI() const { return &FIPI; }
  TII* II() const { return &FII; }
  TPIS* Pis() const { return &FPis; }
  TPISST* PisST() const { return &FPisST; }
  TCOFINS* Cofins() const { return &FCofins; }
  TCOFINSST* CofinsST() const { return &FCofinsST; }
  TISSQN* ISSQN() const { return &FISSQN; }
  TICMSUFDest* ICMSUFDest() const { return &FICMSUFDest; }
  TIS* ISel() const { return &FISel; }
  TTribNFe* TribNFe() const { return &FTribNFe; }
  TIBSCBS* IBSCBS() const { return &FIBSCBS; }
  // TTribRegular and TTribCompraGov exist here and again inside each TIBSCBS, with nothing keeping
  // the copies equal. A writer and a reader have to agree on which path they use.
  TTribRegular* TribRegular() const { return &FTribRegular; }
  TTribCompraGov* TribCompraGov() const { return &FTribCompraGov; }
  TCredPresOper* CredPresOper() const { return &FCredPresOper; }

 private:
  mutable TIcms FICMS;
  mutable TIPI FIPI;
  mutable TII FII;
  mutable TPIS FPis;
  mutable TPISST FPisST;
  mutable TCOFINS FCofins;
  mutable TCOFINSST FCofinsST;
  mutable TISSQN FISSQN;
  mutable TICMSUFDest FICMSUFDest;
  mutable TIS FISel;
  mutable TTribNFe FTribNFe;
  mutable TIBSCBS FIBSCBS;
  mutable TTribRegular FTribRegular;
  mutable TTribCompraGov FTribCompraGov;
  mutable TCredPresOper FCredPresOper;
};

class TProduto {
 public:
  TProduto();
  ~TProduto();
  // With copying deleted and no move declared, an item keeps its address for life. Group pointers
  // therefore stay valid until the item is destroyed, and containers have to hold items by
  // pointer.
  TProduto(const TProduto&) = delete;
  TProduto& operator=(const TProduto&) = delete;

  const QString& cProd() const { return FcProd; }
  void SetcProd(const QString& Valor);  // normalised, "&" -> "e"
  QString cEAN, cBarra;
  const QString& xProd() const { return FxProd; }
  void SetxProd(const QString& Valor);  // normalised, "&" -> "e"
  const QString& NCM() const { return FNCM; }
  void SetNCM(const QString& Valor);  // at most its first 8 characters
  QStringList NVE;
  QString CEST, EXTIPI, genero, CFOP, uCom;
  // Quantity, unit price and total are independent: qCom 2 and vUnCom 5 do not make vProd 10 until
  // the caller stores it.
  double qCom = 0, vUnCom = 0, vProd = 0;
  QString cEANTrib, cBarraTrib, uTrib;
  double qTrib = 0, vUnTrib = 0, vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0;
  int indTot = 0;
  QString indBemMovelUsado;
  const QString& xPed() const { return FxPed; }
  void SetxPed(const QString& Valor);  // normalised, "&" -> "e"
  QString nItemPed, cProdANP, descANP;
  TVeiculos* veicProd() const { return &FveicProd; }
  TDI* DI() const { return &FDI; }
  QString nFCI;
  TCombustivel* Combustivel() const { return &FCombustivel; }
  TImposto* Imposto() const { return &FImposto; }
  TImpostoDevolvido* ImpostoDevolvido() const { return &FImpostoDevolvido; }
  const QString& infAdProd() const { return FinfAdProd; }
  void SetinfAdProd(const QString& Valor);  // normalised with ".,%" permitted, "&" -> "e"
  double vItem = 0;
  // Starts as true, unlike the other flags and amounts, so an item that never sets it reports
  // true.
  bool IndicadorEscala = true;
  QString CNPJFab, CodBeneficioFiscal, CCredPresumido;
  double PCredPresumido = 0, VCredPresumido = 0;
  QString CodBenefFiscalRBC;
  TDFeReferenciado* DFeReferenciado() const { return &FDFeReferenciado; }

 private:
  QString FcProd, FxProd, FNCM, FxPed, FinfAdProd;
  mutable TVeiculos FveicProd;
  mutable TDI FDI;
  mutable TCombustivel FCombustivel;
  mutable TImposto FImposto;
  mutable TImpostoDevolvido FImpostoDevolvido;
  mutable TDFeReferenciado FDFeReferenciado;
};
