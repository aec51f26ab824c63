// The groups after the parties, shared by the writers of layouts 3.10 and 2.00: the items with
// their product data and taxes, totals, transport, billing and payment, additional
// information, export and purchase. Where the two layouts differ the step says so.

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

using namespace NFeGrupos;

namespace {

QString Txt(long long v) { return QString::number(v); }
// Escreve throws on blank text, so a product without a barcode needs this "-" to get through; a
// value of spaces only counts as missing too.
QString Gtin(const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("-") : v; }

// Only four modes have a digit here. A mode outside them ends in the throw below, so an
// unsupported mode stops the note instead of being written as some other one.
QString DigitoModFrete(TModalidadeFrete m) {
  switch (m) {
    case pcEmitente:
      return QStringLiteral("0");
    case pcDestinatario:
      return QStringLiteral("1");
    case pcTerceito:
      return QStringLiteral("2");
    case pcSemFrete:
      return QStringLiteral("9");
    default:
      break;
  }
  throw ENFeEscrita(QStringLiteral("A modalidade do frete não existe neste leiaute."));
}

}  // namespace

// Fills one det in the order the layout demands: prod, imposto, impostoDevol, infAdProd. Det must
// be new and already attached to the note: Filho returns an existing child, so a reused det would
// mix two items, and GeraDI climbs from prod to the note's root group to read the issuer. A blank
// mandatory field makes Escreve throw, leaving the det half written.
void TNFeSerializer::GeraItem(const IXMLNode& Det, TProduto& p, int Leiaute) {
  const TLeiaute lt = static_cast<TLeiaute>(Leiaute);
  auto prod = Filho(Det, "prod");
  Escreve(prod, "cProd", p.cProd());
  Escreve(prod, "cEAN", Gtin(p.cEAN));
  Escreve(prod, "xProd", p.xProd());
  // Only an empty NCM is replaced by zeros; one made of spaces reaches Escreve as it is and
  // throws.
  Escreve(prod, "NCM", p.NCM().isEmpty() ? QStringLiteral("00000000") : p.NCM());
  // NVE can repeat, so each code gets its own node through Novo; blank entries are skipped because
  // they would leave an empty element.
  if (lt == lt310) {
    for (const QString& nve : p.NVE)
      if (!nve.trimmed().isEmpty()) Novo(prod, "NVE")->SetText(nve);
    EscreveOpcional(prod, "CEST", p.CEST);
  }
  EscreveOpcional(prod, "EXTIPI", p.EXTIPI);
  if (lt == lt200) EscreveOpcional(prod, "genero", p.genero);
  Escreve(prod, "CFOP", p.CFOP);
  Escreve(prod, "uCom", p.uCom);
  Escreve(prod, "qCom", Numero("0.0000", p.qCom));
  // Unit prices carry five decimals in 2.00 and ten in 3.10: one third is written 0.33333 or
  // 0.3333333333. vUnTrib below uses the same pattern.
  const char* const PadraoUnitario = lt == lt200 ? "0.00000" : "0.0000000000";
  Escreve(prod, "vUnCom", Numero(PadraoUnitario, p.vUnCom));
  Escreve(prod, "vProd", Numero("0.00", p.vProd));
  Escreve(prod, "cEANTrib", Gtin(p.cEANTrib));
  // The taxable unit falls back to the commercial one, which is known not to be blank here because
  // Escreve has already accepted it as uCom.
  const QString uTrib = p.uTrib.isEmpty() ? p.uCom : p.uTrib;
  Escreve(prod, "uTrib", lt == lt310 ? UnidadeTributavelExportacao(p.CFOP, p.NCM(), uTrib) : uTrib);
  Escreve(prod, "qTrib", Numero("0.0000", p.qTrib));
  Escreve(prod, "vUnTrib", Numero(PadraoUnitario, p.vUnTrib));
  // These four amounts are optional: zero and negative values leave the element out rather than
  // writing 0.00.
  if (p.vFrete > 0) Escreve(prod, "vFrete", Numero("0.00", p.vFrete));
  if (p.vSeg > 0) Escreve(prod, "vSeg", Numero("0.00", p.vSeg));
  if (p.vDesc > 0) Escreve(prod, "vDesc", Numero("0.00", p.vDesc));
  if (p.vOutro > 0) Escreve(prod, "vOutro", Numero("0.00", p.vOutro));
  Escreve(prod, "indTot", Txt(p.indTot));
  // GeraDI throws if the registration or clearance date is unset. In 3.10 it also copies the
  // issuer's CNPJ and state from the emit group already in the XML, so emit must be written before
  // the items; otherwise both are silently left out.
  if (!p.DI()->nDI.isEmpty()) GeraDI(prod, *p.DI(), lt);
  EscreveOpcional(prod, "xPed", p.xPed());
  EscreveOpcional(prod, "nItemPed", p.nItemPed);
  EscreveOpcional(prod, "nFCI", p.nFCI);
  // The vehicle is tested first, so an item holding both a chassis and a fuel code writes veicProd
  // and no comb.
  if (!p.veicProd()->chassi.isEmpty()) {
    GeraVeiculo(prod, *p.veicProd());
  } else if (!p.cProdANP.trimmed().isEmpty()) {
    // Fuel (the product group holds one specific group): the state of consumption is the
    // issuer's for an operation inside the state in 3.10, else the recipient's.
    auto comb = Filho(prod, "comb");
    Escreve(comb, "cProdANP", p.cProdANP);
    // For example, CFOP 5656 in 3.10 takes the issuer's state, while 6656, or 5656 in 2.00, takes
    // the recipient's. An empty state throws either way.
    const bool interna = lt == lt310 && p.CFOP.startsWith(u'5');
    Escreve(comb, "UFCons", interna ? FNota->Emitente()->enderEmit()->UF() : FNota->Destinatario()->enderDest()->UF());
  }

  TImposto& im = *p.Imposto();
  auto imp = Filho(Det, "imposto");
  if (im.vTotTrib > 0) Escreve(imp, "vTotTrib", Numero("0.00", im.vTotTrib));
  const TISSQN& iss = *im.ISSQN();
  // One filled ISSQN field is enough to make the item a service: with both amounts at zero, a
  // service list code alone does it. The flag then swaps ICMS and II for the ISSQN group.
  const bool servico =
      DifereDeZero(iss.vBC) || DifereDeZero(iss.vISSQN) || !iss.cListServ.isEmpty() || !iss.cSitTrib.isEmpty();
  // The issuer's regime decides how the item's code is read: CRT 1 and 4 take it as a CSOSN,
  // others as a CST. A code unknown to the chosen table throws.
  if (!servico) GeraICMS(imp, *im.ICMS(), FNota->Emitente()->CRT, lt);
  GeraIPI(imp, *im.IPI(), lt);
  // A service item carries no import tax: the layouts pair II with ICMS only.
  if (!servico) GeraII(imp, *im.II());
  if (servico) {
    auto g = Filho(imp, "ISSQN");
    Escreve(g, "vBC", Numero("0.00", iss.vBC));
    Escreve(g, "vAliq", Numero("0.00", iss.vAliq));
    Escreve(g, "vISSQN", Numero("0.00", iss.vISSQN));
    Escreve(g, "cMunFG", Numero("0000000", iss.cMunFG));
    // Mandatory once the group is open, so an item recognised as a service only by its amounts
    // throws here if it has no service code.
    Escreve(g, "cListServ", iss.cListServ);
    // An item taxed by value: layout 2.00 marks it "N" (normal) or "I" (exempt) by its tax
    // value; layout 3.10 takes its deduction (ahead of indISS, where the layout places it).
    const bool porValor = DifereDeZero(iss.vBC) || DifereDeZero(iss.vISSQN);
    if (lt == lt200) {
      // A base of 100.00 with tax of 5.00 gives "N", and the same base with no tax gives "I". With
      // both at zero the model's own code is used, and it must not be blank.
      Escreve(g, "cSitTrib",
              porValor ? (DifereDeZero(iss.vISSQN) ? QStringLiteral("N") : QStringLiteral("I")) : iss.cSitTrib);
    } else {
      if (porValor && iss.vDeducao > 0) Escreve(g, "vDeducao", Numero("0.00", iss.vDeducao));
      // Unset, the due status follows the regime: "3" (not due) under the Simples Nacional,
      // "1" (due) otherwise. The incentive indicator is required by the layout.
      Escreve(g, "indISS", Txt(iss.indISS ? iss.indISS : (FNota->Emitente()->CRT == u"1" ? 3 : 1)));
      // Anything other than 1, including an unset 0, is written as "2".
      Escreve(g, "indIncentivo", iss.indIncentivo == 1 ? QStringLiteral("1") : QStringLiteral("2"));
    }
  }
  // In these layouts a blank CST writes no PIS group at all, while CST 03 (by quantity) and
  // unknown codes throw. COFINS follows the same path.
  GeraPIS(imp, *im.Pis(), lt);
  GeraPISST(imp, *im.PisST());
  GeraCOFINS(imp, *im.Cofins(), lt);
  GeraCOFINSST(imp, *im.CofinsST());
  const TICMSUFDest& uf = *im.ICMSUFDest();
  // Only the destination rate or the poverty fund value opens this group; once open, all eight
  // fields are written, zeros included.
  if (lt == lt310 && (DifereDeZero(uf.pICMSUFDest) || DifereDeZero(uf.vFCPUFDest))) {
    auto g = Filho(imp, "ICMSUFDest");
    Escreve(g, "vBCUFDest", Numero("0.00", uf.vBCUFDest));
    Escreve(g, "pFCPUFDest", Numero("0.00", uf.pFCPUFDest));
    Escreve(g, "pICMSUFDest", Numero("0.00", uf.pICMSUFDest));
    Escreve(g, "pICMSInter", Numero("0.00", uf.pICMSInter));
    Escreve(g, "pICMSInterPart", Numero("0.00", uf.pICMSInterPart));
    Escreve(g, "vFCPUFDest", Numero("0.00", uf.vFCPUFDest));
    Escreve(g, "vICMSUFDest", Numero("0.00", uf.vICMSUFDest));
    Escreve(g, "vICMSUFRemet", Numero("0.00", uf.vICMSUFRemet));
  }
  // The tax returned with a return of goods (layout 3.10): the share returned and its IPI.
  const TImpostoDevolvido& devol = *p.ImpostoDevolvido();
  if (lt == lt310 && (DifereDeZero(devol.pDevol) || DifereDeZero(devol.vIPIDevol))) {
    auto g = Filho(Det, "impostoDevol");
    Escreve(g, "pDevol", Numero("0.00", devol.pDevol));
    // This IPI node belongs to impostoDevol. Filho searches only the direct children of the node
    // it is given, so the IPI group under imposto is not touched.
    Escreve(Filho(g, "IPI"), "vIPIDevol", Numero("0.00", devol.vIPIDevol));
  }
  if (!p.infAdProd().isEmpty()) Escreve(Det, "infAdProd", p.infAdProd());
}

// Appends the groups after the parties to Inf in layout order, so blocks cannot be moved freely.
// Values are taken from the note as they stand; only texts and codes are derived. An exception
// part way leaves the groups written so far in Inf, so the caller must not use that tree.
void TNFeSerializer::GeraCorpo(const IXMLNode& Inf, int Leiaute) {
  const TLeiaute lt = static_cast<TLeiaute>(Leiaute);
  TNotaFiscalEletronica& n = *FNota;
  if (n.Produtos().isEmpty()) throw ENFeEscrita(QStringLiteral("A nota não tem itens."));
  // Novo is needed because Filho would hand back the first det each time. nItem counts from 1, so
  // the product at index 0 becomes item 1.
  for (int i = 0; i < n.Produtos().Count(); ++i) {
    auto det = Novo(Inf, "det");
    det->SetAttribute(QStringLiteral("nItem"), Txt(i + 1));
    GeraItem(det, *n.Produtos()[i], Leiaute);
  }

  // total
  TTotalICMS& t = *n.TotalICMS();
  auto tot = Filho(Filho(Inf, "total"), "ICMSTot");
  Escreve(tot, "vBC", Numero("0.00", t.vBC));
  Escreve(tot, "vICMS", Numero("0.00", t.vICMS));
  if (lt == lt310) {
    Escreve(tot, "vICMSDeson", Numero("0.00", t.vICMSDeson));
    if (DifereDeZero(t.vFCPUFDest) || DifereDeZero(t.vICMSUFDest) || DifereDeZero(t.vICMSUFRemet)) {
      Escreve(tot, "vFCPUFDest", Numero("0.00", t.vFCPUFDest));
      Escreve(tot, "vICMSUFDest", Numero("0.00", t.vICMSUFDest));
      Escreve(tot, "vICMSUFRemet", Numero("0.00", t.vICMSUFRemet));
    }
  }
  Escreve(tot, "vBCST", Numero("0.00", t.vBCST));
  Escreve(tot, "vST", Numero("0.00", t.vST));
  Escreve(tot, "vProd", Numero("0.00", t.vProd));
  Escreve(tot, "vFrete", Numero("0.00", t.vFrete));
  Escreve(tot, "vSeg", Numero("0.00", t.vSeg));
  Escreve(tot, "vDesc", Numero("0.00", t.vDesc));
  Escreve(tot, "vII", Numero("0.00", t.vII));
  Escreve(tot, "vIPI", Numero("0.00", t.vIPI));
  Escreve(tot, "vPIS", Numero("0.00", t.vPIS));
  Escreve(tot, "vCOFINS", Numero("0.00", t.vCOFINS));
  Escreve(tot, "vOutro", Numero("0.00", t.vOutro));
  Escreve(tot, "vNF", Numero("0.00", t.vNF));
  // The pointer may be null, so it is tested before use. vServ is the gate: without it the other
  // service totals are not written, even if filled.
  if (n.TotalISSQN() && DifereDeZero(n.TotalISSQN()->vServ)) {
    const TTotalISSQN& s = *n.TotalISSQN();
    // Filho finds the total group made for ICMSTot, so both end up under the same parent.
    auto x = Filho(Filho(Inf, "total"), "ISSQNtot");
    Escreve(x, "vServ", Numero("0.00", s.vServ));
    if (DifereDeZero(s.vBC)) Escreve(x, "vBC", Numero("0.00", s.vBC));
    if (DifereDeZero(s.vISS)) Escreve(x, "vISS", Numero("0.00", s.vISS));
    if (DifereDeZero(s.vPIS)) Escreve(x, "vPIS", Numero("0.00", s.vPIS));
    if (DifereDeZero(s.vCOFINS)) Escreve(x, "vCOFINS", Numero("0.00", s.vCOFINS));
    if (lt == lt310) {
      Escreve(x, "dCompet", FormataData(n.Identificacao()->dhEmi));
      if (s.vDeducao > 0.001) Escreve(x, "vDeducao", Numero("0.00", s.vDeducao));
    }
  }
  if (const TTotalRetencaoTributos* r = n.TotalRetencaoTributos()) {
    // The two arrays run in parallel and in layout order; a new withholding needs an entry at the
    // same position in both and a larger bound in the loop below.
    const double v[] = {r->vRetPIS, r->vRetCOFINS, r->vRetCSLL, r->vBCIRRF, r->vIRRF, r->vBCRetPrev, r->vRetPrev};
    const char* const nomes[] = {"vRetPIS", "vRetCOFINS", "vRetCSLL", "vBCIRRF", "vIRRF", "vBCRetPrev", "vRetPrev"};
    bool algum = false;
    for (double x : v) algum = algum || DifereDeZero(x);
    // Keeps an empty retTrib from being created when the object exists but holds only zeros.
    if (algum) {
      auto x = Filho(Filho(Inf, "total"), "retTrib");
      for (int i = 0; i < 7; ++i)
        if (DifereDeZero(v[i])) Escreve(x, nomes[i], Numero("0.00", v[i]));
    }
  }

  // transp: a consumer invoice carries no transport; in layout 2.00 a note without freight
  // carries no carrier, vehicle or volumes.
  TFrete& f = *n.Frete();
  auto transp = Filho(Inf, "transp");
  const bool consumidorFrete = n.Identificacao()->modNF == u"65" || n.Identificacao()->modNF == u"59";
  // The consumer case bypasses DigitoModFrete, so a freight mode that has no digit cannot stop a
  // consumer invoice.
  const QString modFrete = consumidorFrete ? QStringLiteral("9") : DigitoModFrete(f.modFrete);
  Escreve(transp, "modFrete", modFrete);
  // In 3.10 mode "9" still lets carrier, vehicle and volumes through if the model holds them.
  if (!consumidorFrete && !(lt == lt200 && modFrete == u"9")) {
    if (!f.CNPFCPF().isEmpty() || !f.xNome().isEmpty() || !f.xEnder().isEmpty() || !f.xMun().isEmpty() ||
        !f.UF.isEmpty() || !f.IE().isEmpty()) {
      auto x = Filho(transp, "transporta");
      // A carrier of type tpOutros keeps its name and address but gets no document element.
      if (!f.CNPFCPF().isEmpty() && f.TipoPessoa != tpOutros)
        Escreve(x, f.TipoPessoa == tpPessoaFisica ? "CPF" : "CNPJ", f.CNPFCPF());
      EscreveOpcional(x, "xNome", f.xNome());
      EscreveOpcional(x, "IE", f.IE());
      EscreveOpcional(x, "xEnder", f.xEnder());
      EscreveOpcional(x, "xMun", f.xMun());
      EscreveOpcional(x, "UF", f.UF);
    }
    // The service value opens the group, and then all six fields are required: an empty CFOP
    // throws.
    if (lt == lt310 && DifereDeZero(f.vServ)) {
      auto x = Filho(transp, "retTransp");
      Escreve(x, "vServ", Numero("0.00", f.vServ));
      Escreve(x, "vBCRet", Numero("0.00", f.vBCRet));
      Escreve(x, "pICMSRet", Numero("0.00", f.pICMSRet));
      Escreve(x, "vICMSRet", Numero("0.00", f.vICMSRet));
      Escreve(x, "CFOP", f.CFOP);
      Escreve(x, "cMunFG", Numero("0000000", f.cMunFG));
    }
    if (!f.placa.trimmed().isEmpty()) {
      auto x = Filho(transp, "veicTransp");
      Escreve(x, "placa", f.placa);
      Escreve(x, "UF", f.UFPlaca);
      EscreveOpcional(x, "RNTC", f.RNTC);
    }
    if (f.qVol > 0 || !f.esp.isEmpty() || !f.marca.isEmpty() || !f.nVol.isEmpty() || f.pesoL > 0 || f.pesoB > 0) {
      auto v = Novo(transp, "vol");
      if (f.qVol > 0) Escreve(v, "qVol", Txt(f.qVol));
      EscreveOpcional(v, "esp", f.esp);
      EscreveOpcional(v, "marca", f.marca);
      EscreveOpcional(v, "nVol", f.nVol);
      if (f.pesoL > 0) Escreve(v, "pesoL", Numero("0.000", f.pesoL));
      if (f.pesoB > 0) Escreve(v, "pesoB", Numero("0.000", f.pesoB));
    }
  }

  // cobr, and the payments of layout 3.10 (required for a consumer invoice)
  if (!n.Titulos().isEmpty()) {
    auto cobr = Filho(Inf, "cobr");
    for (const auto& dup : n.Titulos()) {
      // A title without value is left out instead of becoming a 0.00 instalment.
      if (dup->vDup == 0) continue;
      auto x = Novo(cobr, "dup");
      EscreveOpcional(x, "nDup", dup->nDup);
      if (dup->dVenc > 0) Escreve(x, "dVenc", FormataData(dup->dVenc));
      Escreve(x, "vDup", Numero("0.00", dup->vDup));
    }
  }
  if (lt == lt310) {
    const bool consumidor = n.Identificacao()->modNF == u"65" || n.Identificacao()->modNF == u"59";
    // Other models may have an empty payment list and then simply get no pag.
    if (consumidor && n.Pag().isEmpty()) throw ENFeEscrita(QStringLiteral("A NFC-e não tem formas de pagamento."));
    for (const auto& p : n.Pag()) {
      auto x = Novo(Inf, "pag");
      // The accepted codes are 1 to 5, 10 to 13 and 99, so 6 or 90 stops the note. The code is
      // later padded, 1 becoming "01".
      if (p->tPag < 1 ||
          (p->tPag > 5 && p->tPag != 10 && p->tPag != 11 && p->tPag != 12 && p->tPag != 13 && p->tPag != 99))
        throw ENFeEscrita(QStringLiteral("A forma de pagamento %1 não existe no leiaute 3.10.").arg(p->tPag));
      Escreve(x, "tPag", Numero("00", p->tPag));
      Escreve(x, "vPag", Numero("0.00", p->vPag));
      if (!p->card()->CNPJ.isEmpty()) {
        auto c = Filho(x, "card");
        Escreve(c, "CNPJ", CompletaTexto(p->card()->CNPJ, 14, true, u'0'));
        Escreve(c, "tBand", Numero("00", p->card()->tBand));
        EscreveOpcional(c, "cAut", p->card()->cAut);
      }
    }
  }

  // infAdic: the observations travel as one "OBSQEL" entry of "field=text" pairs; in layout
  // 3.10 the "PAG" entries go apart, numbered by their position. The DPEC registration goes
  // into obsCont (3.10) or obsFisco (2.00).
  if (!n.infAdFisco().isEmpty() || !n.infCpl().isEmpty() || !n.ObsCont().isEmpty() || !n.ObsFisco().isEmpty() ||
      !n.RegDpec.isEmpty()) {
    auto adic = Filho(Inf, "infAdic");
    EscreveOpcional(adic, "infAdFisco", n.infAdFisco());
    EscreveOpcional(adic, "infCpl", n.infCpl());
    // Writes one observation into adic, which it captures by reference. The text is checked before
    // the node is created because Escreve would throw on a blank one.
    auto observacao = [&](const char* Grupo, const QString& Campo, const QString& Texto) {
      // xTexto cannot be empty: an observation without text is not written.
      if (Texto.trimmed().isEmpty()) return;
      auto x = Novo(adic, Grupo);
      x->SetAttribute(QStringLiteral("xCampo"), Campo);
      Escreve(x, "xTexto", Texto);
    };
    if (!n.ObsCont().isEmpty()) {
      // Two observations A and B with texts x and y become "A=x;B=y". If 3.10 filters out every
      // entry, the joined text is empty and observacao drops it.
      QStringList opcoes;
      for (const auto& o : n.ObsCont())
        if (lt == lt200 || o->xCampo != u"PAG")
          opcoes << o->xCampo + u'=' + NormalizaTextoUnicode(o->xTexto, QString(), false);
      observacao("obsCont", QStringLiteral("OBSQEL"), opcoes.join(u';'));
      // The number is the zero-based position in the whole ObsCont list, not a count of PAG
      // entries: in the list A, PAG, PAG the last two become PAG1 and PAG2.
      if (lt == lt310)
        for (int i = 0; i < n.ObsCont().Count(); ++i)
          if (n.ObsCont()[i]->xCampo == u"PAG")
            observacao("obsCont", QStringLiteral("PAG%1").arg(i),
                       NormalizaTextoUnicode(n.ObsCont()[i]->xTexto, QString(), false));
    }
    // The DPEC registration: an observation of the taxpayer after the others in 3.10, the first
    // observation for the tax authority in 2.00 (where the reader looks for it); the note's own
    // observations for the tax authority follow.
    if (!n.RegDpec.isEmpty()) observacao(lt == lt200 ? "obsFisco" : "obsCont", QStringLiteral("REGDPEC"), n.RegDpec);
    for (const auto& o : n.ObsFisco())
      if (!o->xCampo.trimmed().isEmpty()) observacao("obsFisco", o->xCampo, o->xTexto);
  }

  // The state alone decides whether the group exists; the place is then mandatory and throws if
  // blank. Both elements have different names in each layout.
  if (!n.Exporta()->UFEmbarq.isEmpty()) {
    auto x = Filho(Inf, "exporta");
    Escreve(x, lt == lt200 ? "UFEmbarq" : "UFSaidaPais", n.Exporta()->UFEmbarq);
    Escreve(x, lt == lt200 ? "xLocEmbarq" : "xLocExporta", n.Exporta()->xLocEmbarq);
  }
  if (lt == lt310) {
    // Each of the three fields falls back to Compra() on its own, so one group can mix values held
    // by the note with values from the purchase object.
    const QString xNEmp = !n.xNEmp.isEmpty() ? n.xNEmp : n.Compra()->xNEmp;
    const QString xPed = !n.xPedEmp.isEmpty() ? n.xPedEmp : n.Compra()->xPed();
    const QString xCont = !n.xCont.isEmpty() ? n.xCont : n.Compra()->xCont;
    if (!xNEmp.isEmpty() || !xPed.isEmpty() || !xCont.isEmpty()) {
      auto x = Filho(Inf, "compra");
      EscreveOpcional(x, "xNEmp", xNEmp);
      EscreveOpcional(x, "xPed", xPed);
      EscreveOpcional(x, "xCont", xCont);
    }
  }
}
