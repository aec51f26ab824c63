// The item writer of layouts 3.10 and 2.00: one det per item in list order, each complete with
// its product data, specific product groups and taxes before the next. Where the two layouts
// differ the step says so.

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

using namespace NFeGrupos;

namespace {

QString TxtItem(long long v) { return QString::number(v); }
QString GtinItem(const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("-") : v; }

// "O item 2 (P000002)": how a refusal names the item.
QString NomeItem(int Item, const TProduto& p) {
  return QStringLiteral("O item %1 (%2)").arg(Item).arg(p.cProd().trimmed());
}

bool Vazio(const QString& v) { return v.trimmed().isEmpty(); }

// What the item holds that these layouts have no valid form for: a new vehicle without its VIN
// (remarked or normal) or its DENATRAN colour, and in 2.00, where PIS and COFINS are required,
// an item without their CST.
void ConfereItem(const TProduto& p, int Item, int Leiaute) {
  if (!p.veicProd()->chassi.isEmpty()) {
    if (Vazio(p.veicProd()->VIN))
      throw ENFeEscrita(QStringLiteral("%1 é um veículo novo sem VIN (R remarcado, N normal).").arg(NomeItem(Item, p)));
    if (Vazio(p.veicProd()->cCorDENATRAN))
      throw ENFeEscrita(QStringLiteral("%1 é um veículo novo sem a cor DENATRAN.").arg(NomeItem(Item, p)));
  }
  if (Leiaute != lt200) return;
  if (Vazio(p.Imposto()->Pis()->CST))
    throw ENFeEscrita(QStringLiteral("%1 não tem o CST do PIS.").arg(NomeItem(Item, p)));
  if (Vazio(p.Imposto()->Cofins()->CST))
    throw ENFeEscrita(QStringLiteral("%1 não tem o CST da COFINS.").arg(NomeItem(Item, p)));
}

}  // namespace

void TNFeSerializer::GeraDetV310() { GeraDet(lt310); }

void TNFeSerializer::GeraDetV200() { GeraDet(lt200); }

void TNFeSerializer::GeraDet(int Leiaute) {
  TNotaFiscalEletronica& n = *FNota;
  if (n.Produtos().isEmpty()) throw ENFeEscrita(QStringLiteral("A nota não tem itens."));
  for (int i = 0; i < n.Produtos().Count(); ++i) {
    // The NCM is required and no code stands for a missing one.
    if (n.Produtos()[i]->NCM().trimmed().isEmpty())
      throw ENFeEscrita(QStringLiteral("%1 não tem NCM.").arg(NomeItem(i + 1, *n.Produtos()[i])));
    auto det = Novo(FInfEscrita, "det");
    det->SetAttribute(QStringLiteral("nItem"), TxtItem(i + 1));
    GeraItem(det, *n.Produtos()[i], i + 1, Leiaute);
  }
}

void TNFeSerializer::GeraItem(const IXMLNode& Det, TProduto& p, int Item, int Leiaute) {
  const TLeiaute lt = static_cast<TLeiaute>(Leiaute);
  ConfereItem(p, Item, Leiaute);
  auto prod = Filho(Det, "prod");
  Escreve(prod, "cProd", p.cProd());
  Escreve(prod, "cEAN", GtinItem(p.cEAN));
  Escreve(prod, "xProd", p.xProd());
  Escreve(prod, "NCM", p.NCM());
  // The nomenclature of economic value (NVE), the medicine, weapon and export detail groups and
  // nRECOPI are not written by these layouts' writers.
  if (lt == lt310) EscreveOpcional(prod, "CEST", p.CEST);
  EscreveOpcional(prod, "EXTIPI", p.EXTIPI);
  Escreve(prod, "CFOP", p.CFOP);
  Escreve(prod, "uCom", p.uCom);
  Escreve(prod, "qCom", Numero("0.0000", p.qCom));
  const char* const PadraoUnitario = lt == lt200 ? "0.00000" : "0.0000000000";
  Escreve(prod, "vUnCom", Numero(PadraoUnitario, p.vUnCom));
  Escreve(prod, "vProd", Numero("0.00", p.vProd));
  Escreve(prod, "cEANTrib", GtinItem(p.cEANTrib));
  const QString uTrib = p.uTrib.isEmpty() ? p.uCom : p.uTrib;
  Escreve(prod, "uTrib", lt == lt310 ? UnidadeTributavelExportacao(p.CFOP, p.NCM(), uTrib) : uTrib);
  Escreve(prod, "qTrib", Numero("0.0000", p.qTrib));
  Escreve(prod, "vUnTrib", Numero(PadraoUnitario, p.vUnTrib));
  if (p.vFrete > 0) Escreve(prod, "vFrete", Numero("0.00", p.vFrete));
  if (p.vSeg > 0) Escreve(prod, "vSeg", Numero("0.00", p.vSeg));
  if (p.vDesc > 0) Escreve(prod, "vDesc", Numero("0.00", p.vDesc));
  if (p.vOutro > 0) Escreve(prod, "vOutro", Numero("0.00", p.vOutro));
  Escreve(prod, "indTot", TxtItem(p.indTot));
  const TDI& di = *p.DI();
  if (!di.nDI.isEmpty() && !di.xLocDesemb.isEmpty() && !di.UFDesemb.isEmpty()) GeraDI(prod, di, lt);
  EscreveOpcional(prod, "xPed", p.xPed());
  EscreveOpcional(prod, "nItemPed", p.nItemPed);
  EscreveOpcional(prod, "nFCI", p.nFCI);
  if (!p.veicProd()->chassi.isEmpty()) {
    GeraVeiculo(prod, *p.veicProd(), lt);
  } else if (!p.cProdANP.trimmed().isEmpty()) {
    // Fuel (the product group holds one specific group): the state of consumption is the
    // issuer's for an operation inside the state in 3.10, else the recipient's.
    auto comb = Filho(prod, "comb");
    Escreve(comb, "cProdANP", p.cProdANP);
    const bool interna = lt == lt310 && p.CFOP.startsWith(u'5');
    Escreve(comb, "UFCons", interna ? FNota->Emitente()->enderEmit()->UF() : FNota->Destinatario()->enderDest()->UF());
  }

  TImposto& im = *p.Imposto();
  // The item's approximate tax total (vTotTrib) is not written in these layouts.
  auto imp = Filho(Det, "imposto");
  const TISSQN& iss = *im.ISSQN();
  const bool servico =
      DifereDeZero(iss.vBC) || DifereDeZero(iss.vISSQN) || !iss.cListServ.isEmpty() || !iss.cSitTrib.isEmpty();
  // Layout 2.00 pairs the IPI with the ICMS only: a service item there has no place for it.
  if (servico && lt == lt200 && TemGrupoIPI(*im.IPI(), p.CFOP, lt))
    throw ENFeEscrita(QStringLiteral("%1 é um serviço (ISSQN) com IPI, que o leiaute 2.00 não comporta.")
                          .arg(NomeItem(Item, p)));
  if (!servico) GeraICMS(imp, *im.ICMS(), FNota->Emitente()->CRT, lt);
  GeraIPI(imp, *im.IPI(), p.CFOP, lt);
  // A service item carries no import tax, not even on an import: the layouts pair II with ICMS only.
  if (!servico) GeraII(imp, *im.II(), p.CFOP);
  if (servico) {
    auto g = Filho(imp, "ISSQN");
    Escreve(g, "vBC", Numero("0.00", iss.vBC));
    Escreve(g, "vAliq", Numero("0.00", iss.vAliq));
    Escreve(g, "vISSQN", Numero("0.00", iss.vISSQN));
    Escreve(g, "cMunFG", Numero("0000000", iss.cMunFG));
    Escreve(g, "cListServ", iss.cListServ);
    // An item taxed by value: layout 2.00 marks it "N" (normal) or "I" (exempt) by its tax
    // value; layout 3.10 takes its deduction (ahead of indISS, where the layout places it).
    const bool porValor = DifereDeZero(iss.vBC) || DifereDeZero(iss.vISSQN);
    if (lt == lt200) {
      Escreve(g, "cSitTrib",
              porValor ? (DifereDeZero(iss.vISSQN) ? QStringLiteral("N") : QStringLiteral("I")) : iss.cSitTrib);
    } else {
      if (porValor && iss.vDeducao > 0) Escreve(g, "vDeducao", Numero("0.00", iss.vDeducao));
      // Unset, the due status follows the regime: "3" (not due) under the Simples Nacional,
      // "1" (due) otherwise. The incentive indicator, required by the layout, is always "2" (no
      // incentive).
      Escreve(g, "indISS", TxtItem(iss.indISS ? iss.indISS : (FNota->Emitente()->CRT == u"1" ? 3 : 1)));
      Escreve(g, "indIncentivo", QStringLiteral("2"));
    }
  }
  GeraPIS(imp, *im.Pis(), lt);
  GeraPISST(imp, *im.PisST());
  GeraCOFINS(imp, *im.Cofins(), lt);
  GeraCOFINSST(imp, *im.CofinsST());
  const TICMSUFDest& uf = *im.ICMSUFDest();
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
  // No returned tax (impostoDevol) is written in either layout.
  if (!p.infAdProd().isEmpty()) Escreve(Det, "infAdProd", p.infAdProd());
}
