// The NF-e XML reader: the items' ICMS and other taxes, and the consumption-tax reform groups of
// layout 4.00.
#include "nfe/NFeSerializerLeituraInterno.h"

using namespace procNFe_v400;

namespace NFeLeitura {

// ---- Items: ICMS ---------------------------------------------------------------------------

// The exemption pair of ICMS20, ICMS30, ICMS40, ICMS70 (and ICMS90 in 4.00): taken only when the value is positive;
// ICMS40 otherwise clears the value. Layout 2.00 has no exemption value (nothing is taken).
void Desoneracao(TNo g, TIcms* icms, bool ZeraSeAusente) {
  const double v = Nr(g, "vICMSDeson");
  if (v > 0) {
    icms->vICMSDeson = v;
    icms->motDesICMS = Tx(g, "motDesICMS");
    icms->indDeduzDeson = Tx(g, "indDeduzDeson");  // from 4.00 on
  } else if (ZeraSeAusente) {
    icms->vICMSDeson = 0;
  }
}

// The ST part of a normal-regime group (the fuel-poverty fund values are 4.00's; absent before).
void LeST(TNo g, TIcms* icms, TModDetBaseCalculoICMSST OutroModBCST, int CodigosModBCST) {
  icms->modBCST = ModBCST(Tx(g, "modBCST"), OutroModBCST, CodigosModBCST);
  icms->pMVAST = Nr(g, "pMVAST");
  icms->pRedBCST = Nr(g, "pRedBCST");
  icms->vBCST = Nr(g, "vBCST");
  icms->pICMSST = Nr(g, "pICMSST");
  icms->vICMSST = Nr(g, "vICMSST");
  icms->vBCFCPST = Nr(g, "vBCFCPST");
  icms->pFCPST = Nr(g, "pFCPST");
  icms->vFCPST = Nr(g, "vFCPST");
}

// The poverty fund of the operation (4.00; ICMS00 has no base of its own for it).
void LeFCP(TNo g, TIcms* icms) {
  icms->vBCFCP = Nr(g, "vBCFCP");
  icms->pFCP = Nr(g, "pFCP");
  icms->vFCP = Nr(g, "vFCP");
}

// The ST retained earlier in the chain (ICMS60, ICMSSN500); the rate, the substitute's own ICMS
// and the retained poverty fund are 4.00's.
void LeRetido(TNo g, TIcms* icms) {
  icms->vBCSTRet = Nr(g, "vBCSTRet");
  icms->pST = Nr(g, "pST");
  icms->vICMSSubstituto = Nr(g, "vICMSSubstituto");
  icms->vICMSSTRet = Nr(g, "vICMSSTRet");
  icms->vBCFCPSTRet = Nr(g, "vBCFCPSTRet");
  icms->pFCPSTRet = Nr(g, "pFCPSTRet");
  icms->vFCPSTRet = Nr(g, "vFCPSTRet");
}

void LeProprio(TNo g, TIcms* icms) {
  icms->modBC = ModBC(Tx(g, "modBC"));
  icms->vBC = Nr(g, "vBC");
  icms->pICMS = Nr(g, "pICMS");
  icms->vICMS = Nr(g, "vICMS");
}

// The group when its CST is not blank, with the code and the origin taken; null otherwise.
TNo Cabecalho(TNo Icms, const char* Tag, TIcms* icms) {
  TNo g = Sub(Icms, Tag);
  const QString cst = Tx(g, "CST");
  if (!Presente(cst)) return nullptr;
  icms->orig = Tx(g, "orig");
  icms->SetCST(cst);
  return g;
}

// The same for a Simples Nacional group, by its CSOSN.
TNo CabecalhoSN(TNo Icms, const char* Tag, TIcms* icms) {
  TNo g = Sub(Icms, Tag);
  const QString csosn = Tx(g, "CSOSN");
  if (!Presente(csosn)) return nullptr;
  icms->SetCST(csosn);
  icms->orig = Tx(g, "orig");
  return g;
}

// The ST part of a Simples Nacional group. Its base mode goes to modBCST by the ST table, where
// the writer takes it, so that a note read and written again keeps its mode (and the group's own
// modBC, which only ICMSSN900 has, is not overwritten by it).
void LeSTSimples(TNo g, TIcms* icms, int CodigosModBCST) {
  icms->vBCST = Nr(g, "vBCST");
  icms->pICMSST = Nr(g, "pICMSST");
  icms->vICMSST = Nr(g, "vICMSST");
  icms->modBCST = ModBCST(Tx(g, "modBCST"), msPauta, CodigosModBCST);
  icms->vBCFCPST = Nr(g, "vBCFCPST");
  icms->pFCPST = Nr(g, "pFCPST");
  icms->vFCPST = Nr(g, "vFCPST");
}

// Every group whose code is not blank is read, in a fixed order (the later one wins). Layout
// 2.00 tests ICMS40 first; the partition and ST-retention groups are read from layout 4.00 on.
// Before 4.00 the ST base mode has six codes and any other reads as the list price (msPauta).
void LeICMS(TNo x, TIcms* icms, TLeiaute Leiaute) {
  const bool atual = Leiaute == lt400;
  const int codigos = atual ? 7 : 6;
  const TModDetBaseCalculoICMSST outro1030 = atual ? msValorOperacao : msPauta;
  if (Leiaute == lt200) Cabecalho(x, "ICMS40", icms);
  if (TNo g = Cabecalho(x, "ICMS00", icms)) {
    LeProprio(g, icms);
    icms->pFCP = Nr(g, "pFCP");
    icms->vFCP = Nr(g, "vFCP");
  }
  if (TNo g = Cabecalho(x, "ICMS10", icms)) {
    LeProprio(g, icms);
    LeFCP(g, icms);
    LeST(g, icms, outro1030, codigos);
  }
  if (atual)
    if (TNo g = Cabecalho(x, "ICMSPart", icms)) {
      LeProprio(g, icms);
      icms->pRedBC = Nr(g, "pRedBC");
      LeST(g, icms, msValorOperacao, codigos);
      icms->pBCOp = Nr(g, "pBCOp");
      icms->UFST = Tx(g, "UFST");
    }
  if (TNo g = Cabecalho(x, "ICMS20", icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Nr(g, "pRedBC");
    LeFCP(g, icms);
    Desoneracao(g, icms, false);
  }
  if (TNo g = Cabecalho(x, "ICMS30", icms)) {
    LeST(g, icms, outro1030, codigos);
    Desoneracao(g, icms, false);
  }
  if (Leiaute != lt200)
    if (TNo g = Cabecalho(x, "ICMS40", icms)) Desoneracao(g, icms, true);
  if (TNo g = Cabecalho(x, "ICMS51", icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Nr(g, "pRedBC");
    icms->vICMSOp = Nr(g, "vICMSOp");
    icms->pDif = Nr(g, "pDif");
    icms->vICMSDif = Nr(g, "vICMSDif");
    LeFCP(g, icms);
  }
  if (TNo g = Cabecalho(x, "ICMS60", icms)) {
    LeRetido(g, icms);
    icms->pRedBCEfet = Nr(g, "pRedBCEfet");
    icms->vBCEfet = Nr(g, "vBCEfet");
    icms->pICMSEfet = Nr(g, "pICMSEfet");
    icms->vICMSEfet = Nr(g, "vICMSEfet");
  }
  if (TNo g = Cabecalho(x, "ICMS70", icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Nr(g, "pRedBC");
    LeFCP(g, icms);
    LeST(g, icms, msPauta, codigos);
    Desoneracao(g, icms, false);
  }
  if (TNo g = Cabecalho(x, "ICMS90", icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Nr(g, "pRedBC");
    LeFCP(g, icms);
    LeST(g, icms, msPauta, codigos);
    Desoneracao(g, icms, false);
  }
  if (TNo g = CabecalhoSN(x, "ICMSSN101", icms)) {
    icms->pCredSN = Nr(g, "pCredSN");
    icms->vCredICMSSN = Nr(g, "vCredICMSSN");
  }
  CabecalhoSN(x, "ICMSSN102", icms);
  if (TNo g = CabecalhoSN(x, "ICMSSN201", icms)) {
    LeSTSimples(g, icms, codigos);
    icms->pCredSN = Nr(g, "pCredSN");
    icms->vCredICMSSN = Nr(g, "vCredICMSSN");
  }
  if (TNo g = CabecalhoSN(x, "ICMSSN202", icms)) LeSTSimples(g, icms, codigos);
  if (TNo g = CabecalhoSN(x, "ICMSSN500", icms)) LeRetido(g, icms);
  if (TNo g = CabecalhoSN(x, "ICMSSN900", icms)) {
    LeProprio(g, icms);
    LeSTSimples(g, icms, codigos);
    icms->pCredSN = Nr(g, "pCredSN");
    icms->vCredICMSSN = Nr(g, "vCredICMSSN");
  }
  if (atual)
    if (TNo g = Cabecalho(x, "ICMSST", icms)) {
      icms->vBCSTRet = Nr(g, "vBCSTRet");
      icms->pST = Nr(g, "pST");
      icms->vICMSSTRet = Nr(g, "vICMSSTRet");
    }
}

// ---- Items: the other taxes ----------------------------------------------------------------

// The groups of one contribution (PIS or COFINS): the rate and "other" groups carry the same
// values, the untaxed group only its CST; the quantity group is not read.
void LeContribuicao(TNo Grupo, const char* Aliq, const char* NT, const char* Outr, const char* Taxa,
                    const char* Valor, QString& CST, double& vBC, double& p, double& v) {
  auto le = [&](TNo g) {
    if (!Presente(Tx(g, "CST"))) return;
    CST = Tx(g, "CST");
    vBC = Nr(g, "vBC");
    p = Nr(g, Taxa);
    v = Nr(g, Valor);
  };
  le(Sub(Grupo, Aliq));
  if (TNo g = Sub(Grupo, NT); Presente(Tx(g, "CST"))) CST = Tx(g, "CST");
  le(Sub(Grupo, Outr));
}

void LeOutrosImpostos(TNo det, TProduto* p, TLeiaute Leiaute) {
  TNo imp = Sub(det, "imposto");
  TImposto* t = p->Imposto();
  TNo ii = Sub(imp, "II");
  t->II()->vII = Nr(ii, "vII");
  t->II()->vDespAdu = Nr(ii, "vDespAdu");
  TNo ipi = Sub(imp, "IPI");
  if (TNo g = Sub(ipi, "IPITrib"); Presente(Tx(g, "CST"))) {
    t->IPI()->SetCST(Tx(g, "CST"));
    t->IPI()->vBC = Nr(g, "vBC");
    t->IPI()->pIPI = Nr(g, "pIPI");
    t->IPI()->vIPI = Nr(g, "vIPI");
  }
  if (TNo g = Sub(ipi, "IPINT"); Presente(Tx(g, "CST"))) t->IPI()->SetCST(Tx(g, "CST"));
  TPIS* pis = t->Pis();
  LeContribuicao(Sub(imp, "PIS"), "PISAliq", "PISNT", "PISOutr", "pPIS", "vPIS", pis->CST, pis->vBC, pis->pPIS,
                 pis->vPIS);
  TNo pisst = Sub(imp, "PISST");
  t->PisST()->vBC = Nr(pisst, "vBC");
  t->PisST()->pPIS = Nr(pisst, "pPIS");
  t->PisST()->vPIS = Nr(pisst, "vPIS");
  TCOFINS* cof = t->Cofins();
  LeContribuicao(Sub(imp, "COFINS"), "COFINSAliq", "COFINSNT", "COFINSOutr", "pCOFINS", "vCOFINS", cof->CST, cof->vBC,
                 cof->pCOFINS, cof->vCOFINS);
  TNo cofinsst = Sub(imp, "COFINSST");
  t->CofinsST()->vBC = Nr(cofinsst, "vBC");
  t->CofinsST()->pCOFINS = Nr(cofinsst, "pCOFINS");
  t->CofinsST()->vCOFINS = Nr(cofinsst, "vCOFINS");
  TNo iss = Sub(imp, "ISSQN");
  t->ISSQN()->vBC = Nr(iss, "vBC");
  t->ISSQN()->vAliq = Nr(iss, "vAliq");
  t->ISSQN()->vISSQN = Nr(iss, "vISSQN");
  t->ISSQN()->cMunFG = Int(iss, "cMunFG");
  t->ISSQN()->cListServ = Tx(iss, "cListServ");
  if (Leiaute != lt200) t->ISSQN()->vISSRet = Nr(iss, "vISSRet");  // from 3.10 on
  TNo devol = Sub(det, "impostoDevol");
  p->ImpostoDevolvido()->pDevol = Nr(devol, "pDevol");
  p->ImpostoDevolvido()->vIPIDevol = Numero(Tx(devol, {"IPI", "vIPIDevol"}));
}

// ---- Layout 4.00 only: the consumption-tax reform groups, through the typed 4.00 binding ----

// The child group of that tag when the document has it; null otherwise.
template <class T, class P>
std::shared_ptr<T> Grupo(const std::shared_ptr<P>& Pai, const char* Tag) {
  IXMLNode n = Pai->FindChild(Tag);
  return n ? XMLCast<T>(n) : nullptr;
}

// The text of a group's element, the empty text when the group is absent.
template <class G>
QString Tx(const std::shared_ptr<G>& g, QString (G::*Leitura)()) {
  return g ? ((*g).*Leitura)() : QString();
}

// The selective tax and the IBS/CBS groups of the consumption-tax reform.
void LeReforma(const IXMLDet& det, TProduto* p) {
  auto imp = det->Get_imposto();
  TImposto* t = p->Imposto();
  auto is = Grupo<TXMLTIS>(imp, "IS");
  if (!Tx(is, &TXMLTIS::Get_cClassTribIS).isEmpty()) {
    t->ISel()->CSTIS = Tx(is, &TXMLTIS::Get_CSTIS);
    t->ISel()->CClassTribIS = Tx(is, &TXMLTIS::Get_cClassTribIS);
    t->ISel()->vBCIS = Numero(Tx(is, &TXMLTIS::Get_vBCIS));
    t->ISel()->pIS = Numero(Tx(is, &TXMLTIS::Get_pIS));
    t->ISel()->uTrib = Tx(is, &TXMLTIS::Get_uTrib);
    t->ISel()->qTrib = Numero(Tx(is, &TXMLTIS::Get_qTrib));
    t->ISel()->vIS = Numero(Tx(is, &TXMLTIS::Get_vIS));
  }
  auto ibscbs = Grupo<TXMLTTribNFe>(imp, "IBSCBS");
  if (!ibscbs) return;
  const QString cst = ibscbs->Get_CST();
  if (!Presente(cst)) return;
  auto g = ibscbs->Get_gIBSCBS();
  TTribNFe* trib = t->TribNFe();
  t->IBSCBS()->vBC = Numero(g->Get_vBC());
  t->IBSCBS()->vIBS = Numero(g->Get_vIBS());
  trib->CST = cst;
  trib->cClassTrib = ibscbs->Get_cClassTrib();
  trib->IndDoacao = ibscbs->Get_indDoacao();
  trib->vIBS = Numero(g->Get_vIBS());
  trib->vIsento = std::abs(t->IBSCBS()->vBC) < 0.001 ? p->vProd : 0;
  TIBSCBS* gi = trib->GIBSCBS();
  auto cbs = g->Get_gCBS();
  gi->CBS()->pCBS = Numero(cbs->Get_pCBS());
  gi->CBS()->vCBS = Numero(cbs->Get_vCBS());
  gi->CBS()->Red()->PRedAliqCBS = Numero(cbs->Get_gRed()->Get_pRedAliq());
  gi->CBS()->Red()->PAliqEfetCBS = Numero(cbs->Get_gRed()->Get_pAliqEfet());
  gi->CBS()->Dif()->PDifCBS = Numero(cbs->Get_gDif()->Get_pDif());
  gi->CBS()->Dif()->VDifCBS = Numero(cbs->Get_gDif()->Get_vDif());
  auto uf = g->Get_gIBSUF();
  gi->IBSUF()->pIBSUF = Numero(uf->Get_pIBSUF());
  gi->IBSUF()->vIBSUF = Numero(uf->Get_vIBSUF());
  gi->IBSUF()->Red()->pRedAliqUF = Numero(uf->Get_gRed()->Get_pRedAliq());
  gi->IBSUF()->Red()->pAliqEfetUF = Numero(uf->Get_gRed()->Get_pAliqEfet());
  gi->IBSUF()->Dif()->PDifIBSUF = Numero(uf->Get_gDif()->Get_pDif());
  gi->IBSUF()->Dif()->VDifIBSUF = Numero(uf->Get_gDif()->Get_vDif());
  auto mun = g->Get_gIBSMun();
  gi->IBSMun()->pIBSMun = Numero(mun->Get_pIBSMun());
  gi->IBSMun()->vIBSMun = Numero(mun->Get_vIBSMun());
  gi->IBSMun()->Red()->pRedAliqMun = Numero(mun->Get_gRed()->Get_pRedAliq());
  gi->IBSMun()->Red()->pAliqEfetMun = Numero(mun->Get_gRed()->Get_pAliqEfet());
  gi->IBSMun()->Dif()->pDifIBSMun = Numero(mun->Get_gDif()->Get_pDif());
  gi->IBSMun()->Dif()->vDifIBSMun = Numero(mun->Get_gDif()->Get_vDif());
  t->ISel()->CSTIS = Tx(is, &TXMLTIS::Get_CSTIS);
  t->ISel()->CClassTribIS = Tx(is, &TXMLTIS::Get_cClassTribIS);
  t->ISel()->vBCIS = Numero(Tx(is, &TXMLTIS::Get_vBCIS));
  t->ISel()->pIS = Numero(Tx(is, &TXMLTIS::Get_pIS));
  t->ISel()->vIS = Numero(Tx(is, &TXMLTIS::Get_vIS));
  auto reg = g->Get_gTribRegular();
  TTribRegular* r = t->TribRegular();
  r->CSTReg = reg->Get_CSTReg();
  r->cClassTribReg = reg->Get_cClassTribReg();
  r->pAliqEfetRegIBSUF = Numero(reg->Get_pAliqEfetRegIBSUF());
  r->vTribRegIBSUF = Numero(reg->Get_vTribRegIBSUF());
  r->pAliqEfetRegIBSMun = Numero(reg->Get_pAliqEfetRegIBSMun());
  r->vTribRegIBSMun = Numero(reg->Get_vTribRegIBSMun());
  r->pAliqEfetRegCBS = Numero(reg->Get_pAliqEfetRegCBS());
  r->vTribRegCBS = Numero(reg->Get_vTribRegCBS());
  auto gov = g->Get_gTribCompraGov();
  TTribCompraGov* c = t->TribCompraGov();
  c->pAliqIBSUF = Numero(gov->Get_pAliqIBSUF());
  c->vTribIBSUF = Numero(gov->Get_vTribIBSUF());
  c->pAliqIBSMun = Numero(gov->Get_pAliqIBSMun());
  c->vTribIBSMun = Numero(gov->Get_vTribIBSMun());
  c->pAliqCBS = Numero(gov->Get_pAliqCBS());
  c->vTribCBS = Numero(gov->Get_vTribCBS());
}

void LeTotaisReforma(TLeitura& L) {
  auto total = XMLCast<TXMLTotal>(L.Objeto(Sub(L.Inf, "total")));
  TTotalIBSCBSTot* t = L.Nota.TotalIBSCBSTot();
  if (!total) {
    // A note without totals gives 0 for every value read here, as for the other totals.
    L.Nota.TotalISeletivo()->vIS = 0;
    for (double* v : {&t->vBCIBSCBS, &t->vDif_IBSUF, &t->vDevTrib_IBSUF, &t->vIBSUF, &t->vDif_IBSMun,
                      &t->vDevTrib_IBSMun, &t->vIBSMun, &t->vIBS, &t->vDif_CBS, &t->vDevTrib_CBS, &t->vCBS,
                      &t->vNFTot})
      *v = 0;
    return;
  }
  L.Nota.TotalISeletivo()->vIS = Numero(total->Get_ISTot()->Get_vIS());
  auto tot = total->Get_IBSCBSTot();
  t->vBCIBSCBS = Numero(tot->Get_vBCIBSCBS());
  auto ibs = tot->Get_gIBS();
  auto uf = ibs->Get_gIBSUF();
  t->vDif_IBSUF = Numero(uf->Get_vDif());
  t->vDevTrib_IBSUF = Numero(uf->Get_vDevTrib());
  t->vIBSUF = Numero(uf->Get_vIBSUF());
  auto mun = ibs->Get_gIBSMun();
  t->vDif_IBSMun = Numero(mun->Get_vDif());
  t->vDevTrib_IBSMun = Numero(mun->Get_vDevTrib());
  t->vIBSMun = Numero(mun->Get_vIBSMun());
  t->vIBS = Numero(ibs->Get_vIBS());
  auto cbs = tot->Get_gCBS();
  t->vDif_CBS = Numero(cbs->Get_vDif());
  t->vDevTrib_CBS = Numero(cbs->Get_vDevTrib());
  t->vCBS = Numero(cbs->Get_vCBS());
  t->vNFTot = Numero(total->Get_vNFTot());
}

}  // namespace NFeLeitura
