// Every published NF-e sample of the reference data read into the invoice object model and the
// whole model written out field by field (every member of the note, its groups, lists and items,
// numbers with all their digits), compared with the committed dump of that sample in despejos/.
// A change of the reader that changes any field read from any sample shows here.
// QUARN_GRAVA_DESPEJOS=1 rewrites the committed dumps from the current reader (to be reviewed).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "nfe/NotaFiscalEletronica.h"
#include "tests/nfe_reader/ApoioLeitura.h"

namespace {

// Builds the dump text one line per field. FCaminho is a stack of the groups open at the moment,
// and each Campo overload turns its value into text and hands it to Linha, which puts the whole
// path in front. Calls of Abre and Fecha must pair up, or all later lines carry a wrong path.
class TDespejo {
 public:
  // Grows by whole lines, each ended by a line feed, so splitting it at line feeds gives one empty
  // element at the end. The committed files end the same way.
  QString Texto;
  void Abre(const QString& Grupo) { FCaminho.append(Grupo); }
  // Needs an open group: removeLast must not be called on an empty list, so a helper that opens a
  // group has to close it on every path through it.
  void Fecha() { FCaminho.removeLast(); }
  // The quotes make an empty text and leading or trailing blanks visible in the dump. The value is
  // not escaped, so a text holding a line feed runs over several dump lines; the comparison splits
  // both sides in the same way.
  void Campo(const char* Nome, const QString& v) { Linha(Nome, QLatin1Char('"') + v + QLatin1Char('"')); }
  // 17 significant digits are enough to tell any two different doubles apart, so even a change in
  // the last bit shows. 150.0 is written as 150, while 0.1 comes out as 0.10000000000000001.
  void Campo(const char* Nome, double v) { Linha(Nome, QString::number(v, 'g', 17)); }
  void Campo(const char* Nome, int v) { Linha(Nome, QString::number(v)); }
  // Without this overload a bool would be promoted to int and written as 1 or 0.
  void Campo(const char* Nome, bool v) { Linha(Nome, v ? QStringLiteral("true") : QStringLiteral("false")); }
  void Campo(const char* Nome, const QStringList& v) { Linha(Nome, QLatin1Char('[') + v.join(u'|') + QLatin1Char(']')); }
  // Takes scoped and unscoped enums alike and writes their number, not their name. Renaming an
  // enumerator leaves the dumps as they are; inserting one before others, where values are
  // implicit, changes them.
  template <class E>
    requires std::is_enum_v<E>
  void Campo(const char* Nome, E v) {
    Linha(Nome, QString::number(static_cast<int>(v)));
  }

 private:
  QStringList FCaminho;
  // Joins the open groups with dots and adds the field name. With det[0], Imposto and ICMS open,
  // vBC of 150 gives "det[0].Imposto.ICMS.vBC = 150"; with no group open the leading dot is left
  // out, as in "falhou = false".
  void Linha(const char* Nome, const QString& v) {
    Texto += FCaminho.join(u'.') + (FCaminho.isEmpty() ? QString() : QStringLiteral(".")) + QLatin1String(Nome) +
             QStringLiteral(" = ") + v + QLatin1Char('\n');
  }
};

// For plain data members. The member's name is also the name in the dump, so renaming a member
// changes the dump of each sample. Both macros expect a TDespejo called D in scope.
#define CAMPO_F(obj, campo) D.Campo(#campo, (obj)->campo)
// The same for members read through a getter without arguments. The parentheses are not part of
// the written name, so turning a field into a getter leaves the dumps unchanged.
#define CAMPO_G(obj, campo) D.Campo(#campo, (obj)->campo())

// The caller gives the group name, since issuer and recipient share the address type. The pointer
// is used without a check and must not be null.
void DespejaEndereco(TDespejo& D, const char* Nome, const TEndereco* e) {
  D.Abre(QLatin1String(Nome));
  CAMPO_G(e, xLgr); CAMPO_G(e, nro); CAMPO_G(e, xCpl); CAMPO_G(e, xBairro); CAMPO_F(e, cMun); CAMPO_G(e, xMun); CAMPO_G(e, UF); CAMPO_F(e, CEP); CAMPO_F(e, cPais);
  CAMPO_G(e, xPais); CAMPO_F(e, fone);
  D.Fecha();
}

// Unlike the addresses, a place of pickup or delivery may be null, and this is the one helper here
// that accepts a null pointer.
void DespejaLocal(TDespejo& D, const char* Nome, const TLocal* l) {
  D.Abre(QLatin1String(Nome));
  if (!l) {
    // Written in place of the fields, so that a missing object and an object with empty fields
    // give different dumps.
    D.Campo("ausente", true);
  } else {
    CAMPO_F(l, CpfCnpj); CAMPO_G(l, Nome); CAMPO_G(l, Logradouro); CAMPO_F(l, Numero); CAMPO_G(l, Complemento); CAMPO_G(l, Bairro); CAMPO_F(l, CodMunicipio);
    CAMPO_G(l, NomeMunicipio); CAMPO_F(l, UF); CAMPO_F(l, CEP); CAMPO_F(l, CodPais); CAMPO_F(l, NomePais); CAMPO_F(l, Telefone); CAMPO_F(l, Email); CAMPO_F(l, IE);
  }
  D.Fecha();
}

// Writes all fields of both types whichever tax they hang from: under IBSUF the municipal and CBS
// fields appear too. A rate read into the field of another tax therefore shows. The caller must
// have the group of the tax open.
void DespejaDifRed(TDespejo& D, const TDif* d, const TRed* r) {
  D.Abre(QStringLiteral("Dif"));
  CAMPO_F(d, PDifIBSUF); CAMPO_F(d, VDifIBSUF); CAMPO_F(d, pDifIBSMun); CAMPO_F(d, vDifIBSMun); CAMPO_F(d, PDifCBS); CAMPO_F(d, VDifCBS);
  D.Fecha();
  D.Abre(QStringLiteral("Red"));
  CAMPO_F(r, pRedAliqUF); CAMPO_F(r, pAliqEfetUF); CAMPO_F(r, pRedAliqMun); CAMPO_F(r, pAliqEfetMun); CAMPO_F(r, PRedAliqCBS); CAMPO_F(r, PAliqEfetCBS);
  D.Fecha();
}

// Called both from DespejaIBSCBS and directly from DespejaImposto. The open groups keep the two
// apart: Imposto.IBSCBS.TribRegular against Imposto.TribRegular.
void DespejaTribRegular(TDespejo& D, const TTribRegular* t) {
  D.Abre(QStringLiteral("TribRegular"));
  CAMPO_F(t, CSTReg); CAMPO_F(t, cClassTribReg); CAMPO_F(t, pAliqEfetRegIBSUF); CAMPO_F(t, vTribRegIBSUF); CAMPO_F(t, pAliqEfetRegIBSMun);
  CAMPO_F(t, vTribRegIBSMun); CAMPO_F(t, pAliqEfetRegCBS); CAMPO_F(t, vTribRegCBS);
  D.Fecha();
}

void DespejaTribCompraGov(TDespejo& D, const TTribCompraGov* t) {
  D.Abre(QStringLiteral("TribCompraGov"));
  CAMPO_F(t, pAliqIBSUF); CAMPO_F(t, vTribIBSUF); CAMPO_F(t, pAliqIBSMun); CAMPO_F(t, vTribIBSMun); CAMPO_F(t, pAliqCBS); CAMPO_F(t, vTribCBS);
  D.Fecha();
}

// Used twice for each item, as TribNFe.GIBSCBS and as IBSCBS, which are separate objects of the
// same type. The accessors are followed without null checks, so the whole tree below g must exist.
void DespejaIBSCBS(TDespejo& D, const char* Nome, const TIBSCBS* g) {
  D.Abre(QLatin1String(Nome));
  CAMPO_F(g, vBC); CAMPO_F(g, vIBSEstCred); CAMPO_F(g, vCBSEstCred); CAMPO_F(g, vIBS);
  D.Abre(QStringLiteral("IBSUF"));
  // DespejaDifRed runs while IBSUF is still open, which gives paths such as IBSUF.Dif.PDifIBSUF.
  // Closing the group earlier would make the three taxes' Dif and Red groups look alike.
  CAMPO_F(g->IBSUF(), pIBSUF); CAMPO_F(g->IBSUF(), vIBSUF); DespejaDifRed(D, g->IBSUF()->Dif(), g->IBSUF()->Red());
  D.Fecha();
  D.Abre(QStringLiteral("IBSMun"));
  CAMPO_F(g->IBSMun(), pIBSMun); CAMPO_F(g->IBSMun(), vIBSMun); DespejaDifRed(D, g->IBSMun()->Dif(), g->IBSMun()->Red());
  D.Fecha();
  D.Abre(QStringLiteral("CBS"));
  CAMPO_F(g->CBS(), pCBS); CAMPO_F(g->CBS(), vCBS); DespejaDifRed(D, g->CBS()->Dif(), g->CBS()->Red());
  D.Fecha();
  DespejaTribRegular(D, g->TribRegular());
  DespejaTribCompraGov(D, g->TribCompraGov());
  D.Fecha();
}

// The item has one flat ICMS object, not one for each CST group of the layout, so all fields are
// written whatever the CST is, and those the reader left alone show their initial values.
void DespejaIcms(TDespejo& D, const TIcms* i) {
  D.Abre(QStringLiteral("ICMS"));
  CAMPO_F(i, orig); CAMPO_G(i, CST); CAMPO_F(i, modBC); CAMPO_F(i, pRedBC); CAMPO_F(i, vBC); CAMPO_F(i, pICMS); CAMPO_F(i, vICMS); CAMPO_F(i, modBCST); CAMPO_F(i, pMVAST);
  CAMPO_F(i, pRedBCST); CAMPO_F(i, vBCST); CAMPO_F(i, pICMSST); CAMPO_F(i, vICMSST); CAMPO_F(i, UFST); CAMPO_F(i, pBCOp); CAMPO_F(i, vBCSTRet);
  CAMPO_F(i, vICMSSTRet); CAMPO_F(i, motDesICMS); CAMPO_F(i, indDeduzDeson); CAMPO_F(i, pCredSN); CAMPO_F(i, vCredICMSSN); CAMPO_F(i, vBCSTDest);
  CAMPO_F(i, vICMSSTDest); CAMPO_F(i, vICMSDeson); CAMPO_F(i, vICMSOp); CAMPO_F(i, pDif); CAMPO_F(i, vICMSDif); CAMPO_F(i, pST); CAMPO_F(i, vBCFCP);
  CAMPO_F(i, pFCP); CAMPO_F(i, vFCP); CAMPO_F(i, pFCPDif); CAMPO_F(i, vFCPDif); CAMPO_F(i, vFCPEfet); CAMPO_F(i, vBCFCPST); CAMPO_F(i, pFCPST); CAMPO_F(i, vFCPST);
  CAMPO_F(i, vBCFCPSTRet); CAMPO_F(i, pFCPSTRet); CAMPO_F(i, vFCPSTRet); CAMPO_F(i, pRedBCEfet); CAMPO_F(i, vBCEfet); CAMPO_F(i, pICMSEfet);
  CAMPO_F(i, vICMSEfet); CAMPO_F(i, vICMSSubstituto);
  D.Fecha();
}

// Expects the item's det group to be open and writes all taxes of that item, present in the XML or
// not. The order of the blocks fixes the order of the dump lines, so moving one changes the dumps.
void DespejaImposto(TDespejo& D, const TImposto* m) {
  D.Abre(QStringLiteral("Imposto"));
  CAMPO_F(m, vTotTrib); CAMPO_F(m, IND_GIBSCBS); CAMPO_F(m, IND_GIBSCBSMONO); CAMPO_F(m, IND_GRED); CAMPO_F(m, IND_GDIF); CAMPO_F(m, IND_GTRANSFCRED);
  CAMPO_F(m, IND_GCREDPRESIBSZFM); CAMPO_F(m, IND_GAJUSTECOMPET); CAMPO_F(m, IND_G_TRIB_REGULAR); CAMPO_F(m, IND_CRED_PRES);
  CAMPO_F(m, IND_GESTORNOCRED); CAMPO_F(m, competApur);
  DespejaIcms(D, m->ICMS());
  const TIPI* ipi = m->IPI();
  D.Abre(QStringLiteral("IPI"));
  CAMPO_F(ipi, clEnq); CAMPO_F(ipi, CNPJProd); CAMPO_F(ipi, cSelo); CAMPO_F(ipi, qSelo); CAMPO_F(ipi, cEnq); CAMPO_G(ipi, CST); CAMPO_F(ipi, vBC); CAMPO_F(ipi, pIPI);
  CAMPO_F(ipi, vIPI);
  D.Fecha();
  D.Abre(QStringLiteral("II"));
  CAMPO_F(m->II(), vBC); CAMPO_F(m->II(), vDespAdu); CAMPO_F(m->II(), vII); CAMPO_F(m->II(), vIOF);
  D.Fecha();
  D.Abre(QStringLiteral("Pis"));
  CAMPO_F(m->Pis(), CST); CAMPO_F(m->Pis(), vBC); CAMPO_F(m->Pis(), pPIS); CAMPO_F(m->Pis(), vPIS);
  D.Fecha();
  D.Abre(QStringLiteral("PisST"));
  CAMPO_F(m->PisST(), vBC); CAMPO_F(m->PisST(), pPIS); CAMPO_F(m->PisST(), vPIS); CAMPO_F(m->PisST(), indSomaPISST);
  D.Fecha();
  D.Abre(QStringLiteral("Cofins"));
  CAMPO_F(m->Cofins(), CST); CAMPO_F(m->Cofins(), vBC); CAMPO_F(m->Cofins(), pCOFINS); CAMPO_F(m->Cofins(), vCOFINS);
  D.Fecha();
  D.Abre(QStringLiteral("CofinsST"));
  CAMPO_F(m->CofinsST(), vBC); CAMPO_F(m->CofinsST(), pCOFINS); CAMPO_F(m->CofinsST(), vCOFINS); CAMPO_F(m->CofinsST(), indSomaCOFINSST);
  D.Fecha();
  const TISSQN* s = m->ISSQN();
  D.Abre(QStringLiteral("ISSQN"));
  CAMPO_F(s, vBC); CAMPO_F(s, vAliq); CAMPO_F(s, vISSQN); CAMPO_F(s, cMunFG); CAMPO_F(s, cListServ); CAMPO_F(s, cSitTrib); CAMPO_F(s, vDeducao); CAMPO_F(s, vOutro);
  CAMPO_F(s, vDescIncond); CAMPO_F(s, vDescCond); CAMPO_F(s, indISSRet); CAMPO_F(s, vISSRet); CAMPO_F(s, indISS); CAMPO_F(s, cServico); CAMPO_F(s, cMun);
  CAMPO_F(s, cPais); CAMPO_F(s, nProcesso); CAMPO_F(s, indIncentivo);
  D.Fecha();
  const TICMSUFDest* u = m->ICMSUFDest();
  D.Abre(QStringLiteral("ICMSUFDest"));
  CAMPO_F(u, vBCUFDest); CAMPO_F(u, pFCPUFDest); CAMPO_F(u, pICMSUFDest); CAMPO_F(u, pICMSInter); CAMPO_F(u, pICMSInterPart); CAMPO_F(u, vFCPUFDest);
  CAMPO_F(u, vICMSUFDest); CAMPO_F(u, vICMSUFRemet); CAMPO_F(u, vBCFCPUFDest);
  D.Fecha();
  const TIS* is = m->ISel();
  D.Abre(QStringLiteral("ISel"));
  CAMPO_F(is, CSTIS); CAMPO_F(is, CClassTribIS); CAMPO_F(is, vBCIS); CAMPO_F(is, pIS); CAMPO_F(is, pISEspec); CAMPO_F(is, uTrib); CAMPO_F(is, qTrib); CAMPO_F(is, vIS);
  D.Fecha();
  const TTribNFe* t = m->TribNFe();
  D.Abre(QStringLiteral("TribNFe"));
  CAMPO_F(t, CST); CAMPO_F(t, cClassTrib); CAMPO_F(t, IndDoacao); CAMPO_F(t, vIsento); CAMPO_F(t, vIBS);
  DespejaIBSCBS(D, "GIBSCBS", t->GIBSCBS());
  D.Fecha();
  DespejaIBSCBS(D, "IBSCBS", m->IBSCBS());
  DespejaTribRegular(D, m->TribRegular());
  DespejaTribCompraGov(D, m->TribCompraGov());
  const TCredPresOper* c = m->CredPresOper();
  D.Abre(QStringLiteral("CredPresOper"));
  CAMPO_F(c, cCredPres); CAMPO_F(c, vBCCredPres);
  // Both credits have the same type, which the braced list needs to deduce a single pair type. The
  // loop gives each its own group with the same three fields.
  for (auto [nome, cp] : {std::pair{"IBSCredPres", c->IBSCredPres()}, std::pair{"CBSCredPres", c->CBSCredPres()}}) {
    D.Abre(QLatin1String(nome));
    CAMPO_F(cp, pCredPres); CAMPO_F(cp, vCredPres); CAMPO_F(cp, vCredPresCondSus);
    D.Fecha();
  }
  // Closes CredPresOper; the next call closes Imposto, opened at the top of the function.
  D.Fecha();
  D.Fecha();
}

// Opens no group for the product itself: the caller has already opened det[n], and the plain
// fields go directly below it.
void DespejaProduto(TDespejo& D, const TProduto* p) {
  CAMPO_G(p, cProd); CAMPO_F(p, cEAN); CAMPO_F(p, cBarra); CAMPO_G(p, xProd); CAMPO_G(p, NCM); CAMPO_F(p, NVE); CAMPO_F(p, CEST); CAMPO_F(p, EXTIPI); CAMPO_F(p, genero);
  CAMPO_F(p, CFOP); CAMPO_F(p, uCom); CAMPO_F(p, qCom); CAMPO_F(p, vUnCom); CAMPO_F(p, vProd); CAMPO_F(p, cEANTrib); CAMPO_F(p, cBarraTrib); CAMPO_F(p, uTrib);
  CAMPO_F(p, qTrib); CAMPO_F(p, vUnTrib); CAMPO_F(p, vFrete); CAMPO_F(p, vSeg); CAMPO_F(p, vDesc); CAMPO_F(p, vOutro); CAMPO_F(p, indTot); CAMPO_F(p, indBemMovelUsado);
  CAMPO_G(p, xPed); CAMPO_F(p, nItemPed); CAMPO_F(p, cProdANP); CAMPO_F(p, descANP); CAMPO_F(p, nFCI); CAMPO_G(p, infAdProd); CAMPO_F(p, vItem);
  CAMPO_F(p, IndicadorEscala); CAMPO_F(p, CNPJFab); CAMPO_F(p, CodBeneficioFiscal); CAMPO_F(p, CCredPresumido); CAMPO_F(p, PCredPresumido);
  CAMPO_F(p, VCredPresumido); CAMPO_F(p, CodBenefFiscalRBC);
  const TVeiculos* v = p->veicProd();
  D.Abre(QStringLiteral("veicProd"));
  CAMPO_F(v, tpOp); CAMPO_F(v, chassi); CAMPO_F(v, cCor); CAMPO_G(v, xCor); CAMPO_F(v, pot); CAMPO_F(v, CM3); CAMPO_F(v, pesoL); CAMPO_F(v, pesoB); CAMPO_F(v, nSerie);
  CAMPO_F(v, tpComb); CAMPO_F(v, nMotor); CAMPO_F(v, CMKG); CAMPO_F(v, dist); CAMPO_F(v, RENAVAM); CAMPO_F(v, anoMod); CAMPO_F(v, anoFab); CAMPO_F(v, tpPint);
  CAMPO_F(v, tpVeic); CAMPO_F(v, espVeic); CAMPO_F(v, VIN); CAMPO_F(v, condVeic); CAMPO_F(v, cMod); CAMPO_F(v, cCorDENATRAN); CAMPO_F(v, lota); CAMPO_F(v, tpRest);
  D.Fecha();
  const TDI* di = p->DI();
  D.Abre(QStringLiteral("DI"));
  CAMPO_F(di, nDI); CAMPO_F(di, dDI); CAMPO_F(di, xLocDesemb); CAMPO_F(di, UFDesemb); CAMPO_F(di, dDesemb); CAMPO_F(di, tpViaTransp); CAMPO_F(di, vAFRMM);
  CAMPO_F(di, tpIntermedio); CAMPO_F(di, CNPJ); CAMPO_F(di, UFTerceiro); CAMPO_F(di, cExportador); CAMPO_F(di, nAdicao); CAMPO_F(di, nSeqAdic);
  CAMPO_F(di, cFabricante); CAMPO_F(di, vDescDI);
  D.Fecha();
  D.Abre(QStringLiteral("Combustivel"));
  CAMPO_F(p->Combustivel(), vBCICMS); CAMPO_F(p->Combustivel(), vICMS); CAMPO_F(p->Combustivel(), vBCICMSST);
  CAMPO_F(p->Combustivel(), vICMSST);
  D.Fecha();
  D.Abre(QStringLiteral("ImpostoDevolvido"));
  CAMPO_F(p->ImpostoDevolvido(), pDevol); CAMPO_F(p->ImpostoDevolvido(), vIPIDevol);
  D.Fecha();
  D.Abre(QStringLiteral("DFeReferenciado"));
  CAMPO_F(p->DFeReferenciado(), ChaveAcesso); CAMPO_F(p->DFeReferenciado(), NItem);
  D.Fecha();
  // Comes last but still inside det[n], so the tax lines are prefixed with the item they belong
  // to.
  DespejaImposto(D, p->Imposto());
}

// Dumps the note also when the reading failed, so a failing sample pins its error text and
// whatever was read before the failure. The sequence of statements is the file format: a
// reordering shows as a difference in each committed dump.
QString Despeja(TNotaFiscalEletronica& n, bool Falhou, const QString& Erro) {
  TDespejo D;
  D.Campo("falhou", Falhou);
  D.Campo("erro", Erro);
  CAMPO_F(&n, TimeZone); CAMPO_F(&n, Versao); D.Campo("ChaveDeAcesso", n.ChaveDeAcessoAtual());
  // The pointers taken from the note are used without checks, apart from the purchase, technical
  // contact, pickup and delivery objects, for which null is handled.
  const TIde* i = n.Identificacao();
  D.Abre(QStringLiteral("ide"));
  CAMPO_F(i, cUF); CAMPO_F(i, cNF); CAMPO_G(i, natOp); CAMPO_F(i, indPag); CAMPO_F(i, modNF); CAMPO_F(i, serie); CAMPO_F(i, nNF); CAMPO_F(i, dhEmi); CAMPO_F(i, dhSaiEnt);
  CAMPO_F(i, dtPrevEntrega); CAMPO_F(i, tpNF); CAMPO_F(i, idDest); CAMPO_F(i, cMunFG); CAMPO_F(i, tpImp); CAMPO_F(i, tpEmis); CAMPO_F(i, cDV); CAMPO_F(i, tpAmb);
  CAMPO_F(i, finNFe); CAMPO_F(i, indFinal); CAMPO_F(i, indPres); CAMPO_F(i, procEmi); CAMPO_F(i, verProc); CAMPO_F(i, dhCont); CAMPO_G(i, xJust);
  CAMPO_F(i, indIntermed); CAMPO_F(i, tpNFCredito); CAMPO_F(i, tpNFDebito);
  // These two objects get no group of their own, so their fields appear directly under ide, as in
  // ide.tpEnteGov.
  CAMPO_F(i->gCompraGov(), tpEnteGov); CAMPO_F(i->gCompraGov(), pRedutor); CAMPO_F(i->gCompraGov(), tpOperGov);
  CAMPO_F(i->gPagAntecipado(), refNFe);
  // One counter serves all the lists below and has to be set back to 0 before each of them.
  int k = 0;
  for (const auto& r : i->NFref()) {
    // Numbers the references from 0. An empty list writes nothing, so an added or lost element
    // shows as added or lost lines.
    D.Abre(QStringLiteral("NFref[%1]").arg(k++));
    CAMPO_F(r, refNFe); CAMPO_F(r, refCTe); CAMPO_F(r, RefNFeSig);
    CAMPO_F(r->RefNF(), cUF); CAMPO_F(r->RefNF(), AAMM); CAMPO_F(r->RefNF(), CNPJ); CAMPO_F(r->RefNF(), modelo); CAMPO_F(r->RefNF(), serie);
    CAMPO_F(r->RefNF(), nNF);
    // RefNF, RefNFP and RefECF are written without own groups, so cUF, AAMM, serie and nNF occur
    // twice under the same NFref path. Only their order tells them apart: RefNF first, then
    // RefNFP.
    CAMPO_F(r->RefNFP(), cUF); CAMPO_F(r->RefNFP(), AAMM); CAMPO_F(r->RefNFP(), CNPJCPF); CAMPO_F(r->RefNFP(), IE); CAMPO_F(r->RefNFP(), modelo);
    CAMPO_F(r->RefNFP(), serie); CAMPO_F(r->RefNFP(), nNF);
    CAMPO_F(r->RefECF(), modelo); CAMPO_F(r->RefECF(), nECF); CAMPO_F(r->RefECF(), nCOO);
    D.Fecha();
  }
  D.Fecha();
  const TEmitente* e = n.Emitente();
  D.Abre(QStringLiteral("emit"));
  CAMPO_G(e, CNPJ); CAMPO_G(e, CPF); CAMPO_G(e, xNome); CAMPO_G(e, xFant); CAMPO_F(e, IE); CAMPO_F(e, IEST); CAMPO_F(e, IM); CAMPO_F(e, CNAE); CAMPO_G(e, Email); CAMPO_F(e, CRT);
  DespejaEndereco(D, "enderEmit", e->enderEmit());
  D.Fecha();
  const TDestinatario* d = n.Destinatario();
  D.Abre(QStringLiteral("dest"));
  CAMPO_G(d, CNPJCPF); CAMPO_F(d, idEstrangeiro); CAMPO_F(d, TipoPessoa); CAMPO_G(d, xNome); CAMPO_F(d, indIEDest); CAMPO_G(d, IE); CAMPO_F(d, ISUF); CAMPO_F(d, IM);
  CAMPO_G(d, Email); CAMPO_F(d, TpFisProdRural);
  DespejaEndereco(D, "enderDest", d->enderDest());
  D.Fecha();
  k = 0;
  // The list elements own their products; DespejaProduto just borrows the raw pointer for the
  // call.
  for (const auto& p : n.Produtos()) {
    D.Abre(QStringLiteral("det[%1]").arg(k++));
    DespejaProduto(D, p.get());
    D.Fecha();
  }
  const TTotalICMS* t = n.TotalICMS();
  D.Abre(QStringLiteral("ICMSTot"));
  CAMPO_F(t, vBC); CAMPO_F(t, vICMS); CAMPO_F(t, vICMSDeson); CAMPO_F(t, vFCPUFDest); CAMPO_F(t, vICMSUFDest); CAMPO_F(t, vICMSUFRemet); CAMPO_F(t, vBCST);
  CAMPO_F(t, vST); CAMPO_F(t, vProd); CAMPO_F(t, vFrete); CAMPO_F(t, vSeg); CAMPO_F(t, vDesc); CAMPO_F(t, vII); CAMPO_F(t, vIPI); CAMPO_F(t, vPIS); CAMPO_F(t, vCOFINS);
  CAMPO_F(t, vOutro); CAMPO_F(t, vNF); CAMPO_F(t, vFCP); CAMPO_F(t, vFCPST); CAMPO_F(t, vFCPSTRet); CAMPO_F(t, vIPIDevol); CAMPO_F(t, vBCFCPUFDest);
  D.Fecha();
  const TTotalISSQN* s = n.TotalISSQN();
  D.Abre(QStringLiteral("ISSQNtot"));
  CAMPO_F(s, vServ); CAMPO_F(s, vBC); CAMPO_F(s, vISS); CAMPO_F(s, vPIS); CAMPO_F(s, vCOFINS); CAMPO_F(s, dCompet); CAMPO_F(s, vDeducao); CAMPO_F(s, vOutro);
  CAMPO_F(s, vDescIncond); CAMPO_F(s, vDescCond); CAMPO_F(s, vISSRet); CAMPO_F(s, cRegTrib);
  D.Fecha();
  const TTotalRetencaoTributos* r = n.TotalRetencaoTributos();
  D.Abre(QStringLiteral("retTrib"));
  CAMPO_F(r, vRetPIS); CAMPO_F(r, vRetCOFINS); CAMPO_F(r, vRetCSLL); CAMPO_F(r, vBCIRRF); CAMPO_F(r, vIRRF); CAMPO_F(r, vBCRetPrev); CAMPO_F(r, vRetPrev);
  D.Fecha();
  D.Abre(QStringLiteral("ISTot"));
  CAMPO_F(n.TotalISeletivo(), vIS);
  D.Fecha();
  const TTotalIBSCBSTot* b = n.TotalIBSCBSTot();
  D.Abre(QStringLiteral("IBSCBSTot"));
  CAMPO_F(b, vIS); CAMPO_F(b, vBCIBSCBS); CAMPO_F(b, vNFTot); CAMPO_F(b, vDif_IBSUF); CAMPO_F(b, vDevTrib_IBSUF); CAMPO_F(b, vIBSUF); CAMPO_F(b, vDif_IBSMun);
  CAMPO_F(b, vDevTrib_IBSMun); CAMPO_F(b, vIBSMun); CAMPO_F(b, vIBS); CAMPO_F(b, vCredPresIBS); CAMPO_F(b, vCredPresCondSusIBS); CAMPO_F(b, vDif_CBS);
  CAMPO_F(b, vDevTrib_CBS); CAMPO_F(b, vCBS); CAMPO_F(b, vCredPresCBS); CAMPO_F(b, vCredPresCondSusCBS); CAMPO_F(b, vIBSEstCred); CAMPO_F(b, vCBSEstCred);
  D.Fecha();
  const TFrete* f = n.Frete();
  D.Abre(QStringLiteral("transp"));
  CAMPO_F(f, modFrete); CAMPO_G(f, CNPFCPF); CAMPO_F(f, TipoPessoa); CAMPO_G(f, xNome); CAMPO_G(f, IE); CAMPO_G(f, xEnder); CAMPO_G(f, xMun); CAMPO_F(f, UF);
  CAMPO_F(f, vServ); CAMPO_F(f, vBCRet); CAMPO_F(f, pICMSRet); CAMPO_F(f, vICMSRet); CAMPO_F(f, CFOP); CAMPO_F(f, cMunFG); CAMPO_F(f, placa); CAMPO_F(f, UFPlaca);
  CAMPO_F(f, RNTC); CAMPO_F(f, qVol); CAMPO_F(f, esp); CAMPO_F(f, marca); CAMPO_F(f, nVol); CAMPO_F(f, pesoL); CAMPO_F(f, pesoB);
  D.Fecha();
  // All groups are closed at this point, so both texts are written at the root without a path.
  D.Campo("infAdFisco", n.infAdFisco());
  D.Campo("infCpl", n.infCpl());
  k = 0;
  for (const auto& o : n.ObsCont()) {
    D.Abre(QStringLiteral("obsCont[%1]").arg(k++));
    CAMPO_F(o, xCampo); CAMPO_F(o, xTexto);
    D.Fecha();
  }
  k = 0;
  for (const auto& o : n.ObsFisco()) {
    D.Abre(QStringLiteral("obsFisco[%1]").arg(k++));
    CAMPO_F(o, xCampo); CAMPO_F(o, xTexto);
    D.Fecha();
  }
  k = 0;
  for (const auto& o : n.Titulos()) {
    D.Abre(QStringLiteral("dup[%1]").arg(k++));
    CAMPO_F(o, nDup); CAMPO_F(o, dVenc); CAMPO_F(o, vDup);
    D.Fecha();
  }
  const TProtocolo* pr = n.Protocolo();
  D.Abre(QStringLiteral("protNFe"));
  CAMPO_F(pr, DtHrAutorizacao); CAMPO_F(pr, nProt); CAMPO_F(pr, CMsg); CAMPO_F(pr, XMsg);
  D.Fecha();
  // The note's own options are dumped too, because the reader sets some of them from the
  // observations in the document.
  CAMPO_F(&n, ImpPerDesc); CAMPO_F(&n, ImpValDesc); CAMPO_F(&n, ImpTotDesc); CAMPO_F(&n, ImpDtHrSaida); CAMPO_F(&n, ImpCRT); CAMPO_F(&n, NaoImpIPIItem);
  CAMPO_F(&n, PreencherXPag); CAMPO_F(&n, TranspBranco); CAMPO_F(&n, RegDpec);
  D.Abre(QStringLiteral("exporta"));
  CAMPO_F(n.Exporta(), UFEmbarq); CAMPO_F(n.Exporta(), xLocEmbarq);
  D.Fecha();
  k = 0;
  for (const auto& a : n.AutXML()) {
    D.Abre(QStringLiteral("autXML[%1]").arg(k++));
    CAMPO_G(a, CNPJCPF);
    D.Fecha();
  }
  k = 0;
  for (const auto& p : n.Pag()) {
    D.Abre(QStringLiteral("detPag[%1]").arg(k++));
    CAMPO_F(p, tPag); CAMPO_F(p, xPag); CAMPO_F(p, vPag); CAMPO_F(p, CNPJPag); CAMPO_F(p, UFPag); CAMPO_F(p, dPag);
    // The card's fields go directly into detPag[n], where CNPJ is the card's and CNPJPag the
    // payment's.
    CAMPO_F(p->card(), CNPJ); CAMPO_F(p->card(), tBand); CAMPO_F(p->card(), cAut); CAMPO_F(p->card(), tpIntegra); CAMPO_F(p->card(), CNPJReceb);
    CAMPO_F(p->card(), idTermPag);
    D.Fecha();
  }
  k = 0;
  for (const auto& a : n.InfIntermed()) {
    D.Abre(QStringLiteral("infIntermed[%1]").arg(k++));
    CAMPO_F(a, CNPJ); CAMPO_F(a, idCadIntTran);
    D.Fecha();
  }
  // These root fields are separate from the compra group below, which repeats the names xNEmp and
  // xCont from another object.
  CAMPO_F(&n, xNEmp); CAMPO_F(&n, xPedEmp); CAMPO_F(&n, xCont); CAMPO_F(&n, vTroco);
  D.Abre(QStringLiteral("compra"));
  // The purchase object may be null; the dump then holds compra.ausente in place of its three
  // fields.
  if (const TCompra* c = n.Compra()) {
    CAMPO_F(c, xNEmp); CAMPO_G(c, xPed); CAMPO_F(c, xCont);
  } else {
    D.Campo("ausente", true);
  }
  D.Fecha();
  D.Abre(QStringLiteral("infRespTec"));
  if (const TRespTec* rt = n.RespTecnico()) {
    CAMPO_F(rt, CNPJ); CAMPO_F(rt, XContato); CAMPO_F(rt, Email); CAMPO_F(rt, Fone); CAMPO_F(rt, IdCSRT); CAMPO_F(rt, CSRT);
  } else {
    D.Campo("ausente", true);
  }
  D.Fecha();
  DespejaLocal(D, "retirada", n.LocalRetirada());
  DespejaLocal(D, "entrega", n.LocalEntrega());
  // Fields that govern behaviour rather than hold document data are included as well, so a reader
  // that starts to touch one of them is noticed.
  CAMPO_F(&n, GeraIndSomaPISCOFINSST); CAMPO_F(&n, GeraCBarra); CAMPO_F(&n, GeraICMSPART); CAMPO_F(&n, NProc); CAMPO_F(&n, IndProc); CAMPO_F(&n, TpAto);
  CAMPO_F(&n, Vigencia_NT2023_004); CAMPO_F(&n, GeraTagsReforma); CAMPO_F(&n, DeveGerarTotaisCBSIBS); CAMPO_F(&n, DeveGerarTotaisEstCred);
  CAMPO_F(&n, DeveGerarTotaisIS); CAMPO_F(&n, DeveGerarIBSeCBSNosTotais); CAMPO_F(&n, EhOrgaoPublico); CAMPO_F(&n, Modalidade);
  return D.Texto;
}

#undef CAMPO_F
#undef CAMPO_G

// The macro comes from the build and must expand to a string literal, since QStringLiteral accepts
// nothing else.
QString PastaDespejos() { return QStringLiteral(QUARN_PASTA_DESPEJOS); }

// Returns bare file names in name order, without the folder. Both tests rely on this: one to build
// the dump's name, the other to compare sorted lists.
QStringList AmostrasNFe() {
  return QDir(PastaAmostras()).entryList({QStringLiteral("nfe*.xml")}, QDir::Files, QDir::Name);
}

TEST(LeituraDespejo, CadaAmostraLeIgualAoDespejoGuardado) {
  // The folder is tested first because QDir takes an empty path as the working directory and would
  // list whatever lies there.
  if (PastaAmostras().isEmpty() || AmostrasNFe().isEmpty()) GTEST_SKIP() << "no reference samples";
  // An unset or non-numeric variable gives 0, so nothing is overwritten unless the value is 1.
  const bool grava = qEnvironmentVariableIntValue("QUARN_GRAVA_DESPEJOS") == 1;
  for (const QString& arquivo : AmostrasNFe()) {
    SCOPED_TRACE(arquivo.toStdString());
    // A new note for each sample, so that no field keeps a value from the previous one.
    TNotaFiscalEletronica nota;
    QString erro;
    const bool falhou = CarregaNotaDeXML(QString::fromUtf8(LeAmostra(arquivo)), nota, erro);
    const QString obtido = Despeja(nota, falhou, erro);
    // Cuts just the last suffix: nfe400-proc-01.xml is compared with nfe400-proc-01.txt.
    QFile f(QDir(PastaDespejos()).filePath(QFileInfo(arquivo).completeBaseName() + QStringLiteral(".txt")));
    if (grava) {
      // Opened without text mode, so line feeds are stored as they are on every platform and the
      // dumps do not depend on where they were made.
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(obtido.toUtf8());
      // Nothing is compared in this mode: the run passes as long as the files can be opened.
      continue;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no committed dump " << f.fileName().toStdString();
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(u'\n');
    const QStringList linhas = obtido.split(u'\n');
    // Runs to the longer of the two, so lines missing at the end of either side are found too.
    for (qsizetype i = 0; i < std::max(esperado.size(), linhas.size()); ++i) {
      // Past its end a side counts as an empty line. With 3 expected and 5 obtained lines, the
      // fourth is compared with an empty text and fails if it holds a field.
      const QString a = i < esperado.size() ? esperado[i] : QString(), b = i < linhas.size() ? linhas[i] : QString();
      // Stops the whole test at the first differing line; later samples are not compared in that
      // run. The number counts from 1, as editors do.
      ASSERT_EQ(a.toStdString(), b.toStdString()) << "line " << i + 1;
    }
  }
}

// The dumps of samples that are no longer published would pin nothing.
TEST(LeituraDespejo, CadaDespejoTemSuaAmostra) {
  if (PastaAmostras().isEmpty() || AmostrasNFe().isEmpty()) GTEST_SKIP() << "no reference samples";
  QStringList esperados;
  // Uses the same name rule as the comparison above. The samples come in name order and differ
  // from their dumps in the suffix alone, so the two lists can be compared as they stand.
  for (const QString& a : AmostrasNFe()) esperados << QFileInfo(a).completeBaseName() + QStringLiteral(".txt");
  // Fails both for a dump without a sample and for a sample without a dump.
  EXPECT_EQ(QDir(PastaDespejos()).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name), esperados);
}

}  // namespace
