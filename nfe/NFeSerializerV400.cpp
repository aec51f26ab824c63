// The layout 4.00 writer of the serializer: the note as an NFe element built through the 4.00
// binding, groups in the element order of the official schema (getters append in the order
// first reached).

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "nfe/bindings/procNFe_v400/procNFe_v400.h"
#include "util/QelTexto.h"

using namespace procNFe_v400;

namespace {

QString N(const char* Padrao, double Valor) { return TNFeSerializer::FormataNumero(QLatin1String(Padrao), Valor); }
QString I(long long Valor) { return QString::number(Valor); }
// Treats anything from -0.001 to 0.001 as zero, so a rounding leftover does not open an optional
// element. A negative amount such as -1.50 counts as present.
bool DifereDeZero(double v) { return v > 0.001 || v < -0.001; }

// Depends on the order of TFinalidade, as the digit is simply the enum value plus one; unlike
// DigitoFinalidade, it refuses no value.
int CodigoFinalidade(TFinalidade f) { return static_cast<int>(f) + 1; }
// Only pcSemFrete is mapped by name; the others go out as their own enum value, so their order
// must not change.
int CodigoModFrete(TModalidadeFrete m) { return m == pcSemFrete ? 9 : static_cast<int>(m); }

// Serves both cEAN and cEANTrib, which are written even when the product has no bar code.
QString SemGtin(const QString& v) { return v.isEmpty() ? QStringLiteral("SEM GTIN") : v; }

}  // namespace

// Each Get_ call on a group can create its element, so optional groups are reached only inside the
// condition that decides whether they exist. Moving such a call changes the XML even if nothing is
// set on the result.
bool TNFeSerializer::GeraXmlV400() {
  FXML.clear();
  try {
    TNotaFiscalEletronica& n = *FNota;
    TIde& ide = *n.Identificacao();
    auto proc = NewnfeProc();
    FDocEscrita = proc->GetOwnerDocument()->DOMDocument();
    auto NFe = proc->Get_NFe();
    auto inf = NFe->Get_infNFe();
    inf->Set_versao(QStringLiteral("4.00"));
    inf->Set_Id(QStringLiteral("NFe") + n.ChaveDeAcesso());
    FInfEscrita = inf;

    // ide
    auto xIde = inf->Get_ide();
    xIde->Set_cUF(I(ide.cUF));
    // Keeps the last eight digits and pads with zeros: 1234567890 gives 34567890, and 42 gives
    // 00000042.
    xIde->Set_cNF(N("00000000", static_cast<double>(static_cast<long long>(ide.cNF) % 100000000)));
    xIde->Set_natOp(ide.natOp());
    xIde->Set_mod(ide.modNF);
    xIde->Set_serie(I(ide.serie));
    xIde->Set_nNF(N("##############0", ide.nNF));
    xIde->Set_dhEmi(FormataDataHoraUTC(ide.dhEmi));
    if (ide.dhSaiEnt > 0) xIde->Set_dhSaiEnt(FormataDataHoraUTC(ide.dhSaiEnt));
    xIde->Set_tpNF(I(ide.tpNF));
    xIde->Set_idDest(I(ide.idDest));
    xIde->Set_cMunFG(I(ide.cMunFG));
    // The digit is the held value plus one, here and for tpAmb below, so the order of the
    // underlying values is part of the output format.
    xIde->Set_tpImp(I(ide.tpImp + 1));
    xIde->Set_tpEmis(I(DigitoFormaEmissao(ide.tpEmis)));
    xIde->Set_cDV(I(ide.cDV));
    xIde->Set_tpAmb(I(ide.tpAmb + 1));
    xIde->Set_finNFe(I(CodigoFinalidade(ide.finNFe)));
    xIde->Set_indFinal(ide.indFinal.isEmpty() ? QStringLiteral("0") : ide.indFinal);
    xIde->Set_indPres(ide.indPres.isEmpty() ? QStringLiteral("0") : ide.indPres);
    if (ide.indIntermed > 0) xIde->Set_indIntermed(I(ide.indIntermed));
    xIde->Set_procEmi(I(ide.procEmi));
    xIde->Set_verProc(ide.verProc);
    // The moment decides for both elements: a contingency note without dhCont gets neither it nor
    // the reason, and no standard text is filled in as in the older layouts.
    if (ide.tpEmis != feNormal && ide.dhCont > 0) {
      xIde->Set_dhCont(FormataDataHoraUTC(ide.dhCont));
      xIde->Set_xJust(ide.xJust());
    }
    if (!ide.NFref().isEmpty()) GeraNFrefV400();

    // emit
    TEmitente& e = *n.Emitente();
    auto xEmit = inf->Get_emit();
    // The CNPJ wins when both are held; the CPF is used only when the CNPJ is blank.
    if (!e.CNPJ().isEmpty())
      xEmit->Set_CNPJ(e.CNPJ());
    else
      xEmit->Set_CPF(e.CPF());
    xEmit->Set_xNome(e.xNome());
    if (!e.xFant().isEmpty()) xEmit->Set_xFant(e.xFant());
    {
      TEndereco& a = *e.enderEmit();
      auto x = xEmit->Get_enderEmit();
      x->Set_xLgr(a.xLgr());
      x->Set_nro(a.nro());
      if (!a.xCpl().isEmpty()) x->Set_xCpl(a.xCpl());
      x->Set_xBairro(a.xBairro());
      x->Set_cMun(I(a.cMun));
      x->Set_xMun(a.xMun());
      x->Set_UF(a.UF());
      // The postal code is held as a number, which loses leading zeros; the pattern puts them
      // back, so 1234567 becomes 01234567.
      x->Set_CEP(N("00000000", a.CEP));
      // Code and name fall back separately, so an address outside Brazil must hold both.
      x->Set_cPais(I(a.cPais ? a.cPais : 1058));
      x->Set_xPais(a.xPais().isEmpty() ? QStringLiteral("BRASIL") : a.xPais());
      if (!a.fone.isEmpty()) x->Set_fone(a.fone);
    }
    xEmit->Set_IE(e.IE);
    if (!e.IEST.isEmpty()) xEmit->Set_IEST(e.IEST);
    // CNAE is written only together with IM; a CNAE held without a municipal registration is left
    // out.
    if (!e.IM.isEmpty()) {
      xEmit->Set_IM(e.IM);
      if (!e.CNAE.isEmpty()) xEmit->Set_CNAE(e.CNAE);
    }
    xEmit->Set_CRT(e.CRT.isEmpty() ? QStringLiteral("3") : e.CRT);

    // dest
    TDestinatario& d = *n.Destinatario();
    // Either identifier opens the group, but TipoPessoa chooses the element, not the length as in
    // the older writers. The type must therefore agree with the field that is filled in.
    if (!NFeGrupos::Identificador(d.CNPJCPF()).isEmpty() || !d.idEstrangeiro.isEmpty()) {
      auto dest = inf->Get_dest();
      if (d.TipoPessoa == tpPessoaJuridica)
        dest->Set_CNPJ(d.CNPJCPF());
      else if (d.TipoPessoa == tpPessoaFisica)
        dest->Set_CPF(d.CNPJCPF());
      else
        dest->Set_idEstrangeiro(d.idEstrangeiro);
      dest->Set_xNome(d.xNome());
      TEndereco& a = *d.enderDest();
      auto x = dest->Get_enderDest();
      x->Set_xLgr(a.xLgr());
      x->Set_nro(a.nro());
      if (!a.xCpl().isEmpty()) x->Set_xCpl(a.xCpl());
      x->Set_xBairro(a.xBairro());
      x->Set_cMun(I(a.cMun));
      x->Set_xMun(a.xMun());
      x->Set_UF(a.UF());
      // Optional here, while the emitter's postal code is always written.
      if (a.CEP) x->Set_CEP(N("00000000", a.CEP));
      x->Set_cPais(I(a.cPais ? a.cPais : 1058));
      x->Set_xPais(a.xPais().isEmpty() ? QStringLiteral("BRASIL") : a.xPais());
      if (!a.fone.isEmpty()) x->Set_fone(a.fone);
      const QString ind = d.indIEDest.isEmpty() ? QStringLiteral("9") : d.indIEDest;
      dest->Set_indIEDest(ind);
      // The registration goes out only with indicator 1. As a blank indicator becomes 9, an IE
      // held without an indicator is not written.
      if (ind == u"1" && !d.IE().isEmpty()) dest->Set_IE(d.IE());
      if (!d.ISUF.isEmpty()) dest->Set_ISUF(d.ISUF);
      if (!d.IM.isEmpty()) dest->Set_IM(d.IM);
      if (!d.Email().isEmpty()) dest->Set_email(d.Email());
    }

    NFeGrupos::GeraAutXML(inf, n.AutXML());

    // det
    auto dets = inf->Get_det();
    // Items are numbered from 1 in list order. The object returned by Add lasts until the end of
    // this statement, so GeraItemV400 may use the pointer during the call but must not keep it.
    for (int i = 0; i < n.Produtos().Count(); ++i) GeraItemV400(dets->Add().get(), *n.Produtos()[i], i + 1);

    // total
    TTotalICMS& t = *n.TotalICMS();
    // The totals are copied from the note and not summed from the items, so they must be up to
    // date before this call.
    auto tot = inf->Get_total()->Get_ICMSTot();
    tot->Set_vBC(N("0.00", t.vBC));
    tot->Set_vICMS(N("0.00", t.vICMS));
    tot->Set_vICMSDeson(N("0.00", t.vICMSDeson));
    // These three interstate totals are left out when zero; the other totals are written even as
    // 0.00.
    if (DifereDeZero(t.vFCPUFDest)) tot->Set_vFCPUFDest(N("0.00", t.vFCPUFDest));
    if (DifereDeZero(t.vICMSUFDest)) tot->Set_vICMSUFDest(N("0.00", t.vICMSUFDest));
    if (DifereDeZero(t.vICMSUFRemet)) tot->Set_vICMSUFRemet(N("0.00", t.vICMSUFRemet));
    tot->Set_vFCP(N("0.00", t.vFCP));
    tot->Set_vBCST(N("0.00", t.vBCST));
    tot->Set_vST(N("0.00", t.vST));
    tot->Set_vFCPST(N("0.00", t.vFCPST));
    tot->Set_vFCPSTRet(N("0.00", t.vFCPSTRet));
    tot->Set_vProd(N("0.00", t.vProd));
    tot->Set_vFrete(N("0.00", t.vFrete));
    tot->Set_vSeg(N("0.00", t.vSeg));
    tot->Set_vDesc(N("0.00", t.vDesc));
    tot->Set_vII(N("0.00", t.vII));
    tot->Set_vIPI(N("0.00", t.vIPI));
    tot->Set_vIPIDevol(N("0.00", t.vIPIDevol));
    tot->Set_vPIS(N("0.00", t.vPIS));
    tot->Set_vCOFINS(N("0.00", t.vCOFINS));
    tot->Set_vOutro(N("0.00", t.vOutro));
    tot->Set_vNF(N("0.00", t.vNF));

    // transp
    TFrete& f = *n.Frete();
    auto transp = inf->Get_transp();
    transp->Set_modFrete(I(CodigoModFrete(f.modFrete)));
    // A document or a name opens the carrier group. A registration, address or state held without
    // either of them is not written.
    if (!f.CNPFCPF().isEmpty() || !f.xNome().isEmpty()) {
      auto x = transp->Get_transporta();
      if (!f.CNPFCPF().isEmpty()) {
        if (f.TipoPessoa == tpPessoaJuridica)
          x->Set_CNPJ(f.CNPFCPF());
        else
          x->Set_CPF(f.CNPFCPF());
      }
      if (!f.xNome().isEmpty()) x->Set_xNome(f.xNome());
      if (!f.IE().isEmpty()) x->Set_IE(f.IE());
      if (!f.xEnder().isEmpty()) x->Set_xEnder(f.xEnder());
      if (!f.xMun().isEmpty()) x->Set_xMun(f.xMun());
      if (!f.UF.isEmpty()) x->Set_UF(f.UF);
    }
    // Only the count or the gross weight opens the volume. With qVol 0 and pesoB 12.5 it holds
    // pesoB 12.500 and no qVol, while a net weight alone writes nothing.
    if (f.qVol > 0 || DifereDeZero(f.pesoB)) {
      auto v = transp->Get_vol()->Add();
      if (f.qVol > 0) v->Set_qVol(I(f.qVol));
      if (!f.esp.isEmpty()) v->Set_esp(f.esp);
      if (!f.marca.isEmpty()) v->Set_marca(f.marca);
      if (!f.nVol.isEmpty()) v->Set_nVol(f.nVol);
      if (DifereDeZero(f.pesoL)) v->Set_pesoL(N("0.000", f.pesoL));
      if (DifereDeZero(f.pesoB)) v->Set_pesoB(N("0.000", f.pesoB));
    }

    // cobr
    if (!n.Titulos().isEmpty()) {
      auto dups = inf->Get_cobr()->Get_dup();
      for (const auto& dup : n.Titulos()) {
        auto x = dups->Add();
        x->Set_nDup(dup->nDup);
        x->Set_dVenc(FormataData(dup->dVenc));
        x->Set_vDup(N("0.00", dup->vDup));
      }
    }

    // pag: required; a note without payment carries tPag 90 and no value.
    auto pag = inf->Get_pag();
    auto detPag = pag->Get_detPag();
    if (n.Pag().isEmpty()) {
      auto x = detPag->Add();
      x->Set_tPag(QStringLiteral("90"));
      x->Set_vPag(N("0.00", 0));
    } else {
      for (const auto& p : n.Pag()) {
        auto x = detPag->Add();
        // Two digits are required, so a code held as 1 is written as 01.
        x->Set_tPag(N("00", p->tPag));
        // The description applies only to code 99 and only when the note asks for it; a blank one
        // then becomes OUTROS.
        if (p->tPag == 99 && n.PreencherXPag) x->Set_xPag(p->xPag.isEmpty() ? QStringLiteral("OUTROS") : p->xPag);
        x->Set_vPag(N("0.00", p->vPag));
      }
      // Change is written after the payments, and never for a note without payments.
      if (DifereDeZero(n.vTroco)) pag->Set_vTroco(N("0.00", n.vTroco));
    }

    // infAdic
    if (!n.infAdFisco().isEmpty() || !n.infCpl().isEmpty() || !n.ObsCont().isEmpty()) {
      auto adic = inf->Get_infAdic();
      if (!n.infAdFisco().isEmpty()) adic->Set_infAdFisco(n.infAdFisco());
      if (!n.infCpl().isEmpty()) adic->Set_infCpl(n.infCpl());
      auto obs = adic->Get_obsCont();
      for (const auto& o : n.ObsCont()) {
        auto x = obs->Add();
        x->Set_xCampo(o->xCampo);
        x->Set_xTexto(o->xTexto);
      }
    }

    NFeGrupos::GeraExporta(inf, *n.Exporta(), NFeGrupos::lt400);
    NFeGrupos::GeraCompra(inf, n);

    TRespTec& r = *n.RespTecnico();
    // The CNPJ alone decides whether the group exists; the contact, email and phone are then
    // written even if blank.
    if (!r.CNPJ.isEmpty()) {
      auto x = inf->Get_infRespTec();
      x->Set_CNPJ(r.CNPJ);
      x->Set_xContato(r.XContato);
      x->Set_email(r.Email);
      x->Set_fone(r.Fone);
    }

    // This text does not pass through AplicaMarcadores, so a "-" written as a value would stay in
    // the XML.
    FXML = QString::fromUtf8(NFe->GetXML());
  } catch (const std::exception& ex) {
    FErroXML += QStringLiteral("\n\r") + QString::fromUtf8(ex.what());
  }
  FDocEscrita = nullptr;
  FInfEscrita.reset();
  // Clearing here rather than in the catch covers messages already in FErroXML before the call
  // too, so FXML never holds text when the result is false.
  if (!FErroXML.isEmpty()) FXML.clear();
  return FErroXML.isEmpty();
}

// Fills one det element in schema order: product data first, then the taxes, then the free text.
// It reads FNota for the bar code switch and the emitter's tax regime, so FNota must be the note
// that owns the item.
void TNFeSerializer::GeraItemV400(TXMLDet* Det, TProduto& p, int Item) {
  Det->Set_nItem(I(Item));
  auto prod = Det->Get_prod();
  prod->Set_cProd(p.cProd());
  prod->Set_cEAN(SemGtin(p.cEAN));
  // Needs both the note's switch and a value; the same pair of conditions guards cBarraTrib below.
  if (FNota->GeraCBarra && !p.cBarra.isEmpty()) prod->Set_cBarra(p.cBarra);
  prod->Set_xProd(p.xProd());
  // NCM is always written, and a product without one gets eight zeros.
  prod->Set_NCM(p.NCM().isEmpty() ? QStringLiteral("00000000") : p.NCM());
  if (!p.CEST.isEmpty()) prod->Set_CEST(p.CEST);
  if (!p.EXTIPI.isEmpty()) prod->Set_EXTIPI(p.EXTIPI);
  prod->Set_CFOP(p.CFOP);
  prod->Set_uCom(p.uCom);
  prod->Set_qCom(N("0.0000", p.qCom));
  // The unit price keeps ten decimals so that quantity times price stays close to vProd, which has
  // two: one third is written as 0.3333333333.
  prod->Set_vUnCom(N("0.0000000000", p.vUnCom));
  prod->Set_vProd(N("0.00", p.vProd));
  prod->Set_cEANTrib(SemGtin(p.cEANTrib));
  if (FNota->GeraCBarra && !p.cBarraTrib.isEmpty()) prod->Set_cBarraTrib(p.cBarraTrib);
  // A blank taxable unit falls back to the commercial one first, so the export rule always
  // receives the unit that would otherwise be written.
  prod->Set_uTrib(UnidadeTributavelExportacao(p.CFOP, p.NCM(), p.uTrib.isEmpty() ? p.uCom : p.uTrib));
  prod->Set_qTrib(N("0.0000", p.qTrib));
  prod->Set_vUnTrib(N("0.0000000000", p.vUnTrib));
  // Here and in the three lines below, zero and negative amounts are left out.
  if (p.vFrete > 0) prod->Set_vFrete(N("0.00", p.vFrete));
  if (p.vSeg > 0) prod->Set_vSeg(N("0.00", p.vSeg));
  if (p.vDesc > 0) prod->Set_vDesc(N("0.00", p.vDesc));
  if (p.vOutro > 0) prod->Set_vOutro(N("0.00", p.vOutro));
  prod->Set_indTot(I(p.indTot));
  if (!p.xPed().isEmpty()) prod->Set_xPed(p.xPed());
  if (!p.nItemPed.isEmpty()) prod->Set_nItemPed(p.nItemPed);
  // The chassis number marks the product as a vehicle; other vehicle data without it is ignored.
  if (!p.veicProd()->chassi.isEmpty()) NFeGrupos::GeraVeiculo(prod, *p.veicProd(), NFeGrupos::lt400);

  TImposto& im = *p.Imposto();
  auto imp = Det->Get_imposto();
  if (im.vTotTrib > 0) imp->Set_vTotTrib(N("0.00", im.vTotTrib));
  NFeGrupos::GeraICMS(imp, *im.ICMS(), FNota->Emitente()->CRT, NFeGrupos::lt400);
  NFeGrupos::GeraIPI(imp, *im.IPI(), p.CFOP, NFeGrupos::lt400);
  NFeGrupos::GeraPIS(imp, *im.Pis(), NFeGrupos::lt400);
  NFeGrupos::GeraCOFINS(imp, *im.Cofins(), NFeGrupos::lt400);
  // This text belongs to det and comes after imposto, so it is set last and not with the product
  // data.
  if (!p.infAdProd().isEmpty()) Det->Set_infAdProd(p.infAdProd());
}
