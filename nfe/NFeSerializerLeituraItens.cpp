// The NF-e XML reader: the items of a note and their products.
#include "nfe/NFeSerializerLeituraInterno.h"

using namespace procNFe_v400;

namespace NFeLeitura {

// ---- Items ---------------------------------------------------------------------------------

void LeProd(TNo x, TProduto* p, TLeiaute Leiaute) {
  p->SetcProd(Tx(x, "cProd"));
  p->cEAN = Tx(x, "cEAN");
  p->SetxProd(Tx(x, "xProd"));
  p->SetNCM(Tx(x, "NCM"));
  if (Leiaute != lt200) p->CEST = Tx(x, "CEST");  // from 3.10 on
  p->EXTIPI = Tx(x, "EXTIPI");
  p->CFOP = Tx(x, "CFOP");
  p->uCom = Tx(x, "uCom");
  p->qCom = Nr(x, "qCom");
  p->vUnCom = Nr(x, "vUnCom");
  p->vProd = Nr(x, "vProd");
  p->cEANTrib = Tx(x, "cEANTrib");
  p->uTrib = Tx(x, "uTrib");
  p->qTrib = Nr(x, "qTrib");
  p->vUnTrib = Nr(x, "vUnTrib");
  p->vFrete = Nr(x, "vFrete");
  p->vSeg = Nr(x, "vSeg");
  p->vDesc = Nr(x, "vDesc");
  p->vOutro = Nr(x, "vOutro");
  p->indTot = Int(x, "indTot", 1);
  p->indBemMovelUsado = Tx(x, "indBemMovelUsado");
  p->SetxPed(Tx(x, "xPed"));
  p->nItemPed = Tx(x, "nItemPed");
  // The import declaration: the first DI and its first addition (a DI without one fails).
  if (TNo di = Sub(x, "DI")) {
    TDI* d = p->DI();
    d->nDI = Tx(di, "nDI");
    d->dDI = Data(Tx(di, "dDI"));
    d->xLocDesemb = Tx(di, "xLocDesemb");
    d->UFDesemb = Tx(di, "UFDesemb");
    d->dDesemb = Data(Tx(di, "dDesemb"));
    d->cExportador = Tx(di, "cExportador");
    TNo adi = Sub(di, "adi");
    if (!adi) throw EXMLDocError(QStringLiteral("An import declaration without an addition"));
    d->nAdicao = Int(adi, "nAdicao");
    d->nSeqAdic = Int(adi, "nSeqAdic");
    d->cFabricante = Tx(adi, "cFabricante");
    d->vDescDI = Nr(adi, "vDescDI");
  }
  if (TNo c = Sub(x, "gCred")) {
    p->CCredPresumido = Tx(c, "cCredPresumido");
    p->PCredPresumido = Nr(c, "pCredPresumido");
    p->VCredPresumido = Nr(c, "vCredPresumido");
  }
  p->nFCI = Tx(x, "nFCI");
  TNo v = Sub(x, "veicProd");
  TVeiculos* ve = p->veicProd();
  switch (Int(v, "tpOp")) {
    case 0:
      ve->tpOp = toOutros;
      break;
    case 1:
      ve->tpOp = toVendaConcessionaria;
      break;
    case 2:
      ve->tpOp = toFaturamentoDireto;
      break;
    case 3:
      ve->tpOp = toVendaDireta;
      break;
    default:
      break;
  }
  ve->chassi = Tx(v, "chassi");
  ve->cCor = Tx(v, "cCor");
  ve->SetxCor(Tx(v, "xCor"));
  ve->pot = Tx(v, "pot");
  ve->CM3 = Tx(v, "cilin");
  ve->pesoL = Tx(v, "pesoL");
  ve->pesoB = Tx(v, "pesoB");
  ve->nSerie = Tx(v, "nSerie");
  ve->tpComb = Tx(v, "tpComb");
  ve->nMotor = Tx(v, "nMotor");
  ve->CMKG = Tx(v, "CMT");
  ve->dist = Tx(v, "dist");
  ve->anoMod = Int(v, "anoMod");
  ve->anoFab = Int(v, "anoFab");
  ve->tpPint = Tx(v, "tpPint");
  ve->tpVeic = Int(v, "tpVeic");
  ve->espVeic = Int(v, "espVeic");
  ve->VIN = Tx(v, "VIN");
  ve->condVeic = Int(v, "condVeic");
  ve->cMod = Tx(v, "cMod");
  ve->cCorDENATRAN = Tx(v, "cCorDENATRAN");
  ve->lota = Int(v, "lota");
  ve->tpRest = Int(v, "tpRest");
  const QString anp = Tx(x, {"comb", "cProdANP"});
  if (!anp.isEmpty()) p->cProdANP = anp;
}

// Whether LeReforma has anything to read in the item: its imposto holds an IS or an IBSCBS group.
// An item of a namespace other than its infNFe's is no item of the 4.00 binding: LeReforma takes
// it all the same (and fails on it).
bool TemReforma(TNo Inf, TNo det) {
  const char* ns = det->ns && det->ns->href ? reinterpret_cast<const char*>(det->ns->href) : "";
  const char* nsInf = Inf->ns && Inf->ns->href ? reinterpret_cast<const char*>(Inf->ns->href) : "";
  if (*nsInf && strcasecmp(ns, nsInf) != 0) return true;
  TNo imp = Sub(det, "imposto");
  return Sub(imp, "IS") || Sub(imp, "IBSCBS");
}

void LeDet(TLeitura& L) {
  for (TNo det : Todos(L.Inf, "det")) {
    TNo prod = Sub(det, "prod");
    if (!Presente(Tx(prod, "cProd"))) continue;
    // Built aside and handed to the note's list only once complete: a failure inside the item
    // leaves no half-read item behind.
    auto p = std::make_unique<TProduto>();
    LeProd(prod, p.get(), L.Leiaute);
    LeICMS(Sub(det, {"imposto", "ICMS"}), p->Imposto()->ICMS(), L.Leiaute);
    LeOutrosImpostos(det, p.get(), L.Leiaute);
    try {
      p->SetinfAdProd(Tx(det, "infAdProd"));
    } catch (const Exception&) {
      p->SetinfAdProd(QString());
    }
    // The item's value is read under a guard of its own, like its information: an unreadable one
    // is 0 and the item goes on being read.
    try {
      p->vItem = Nr(det, "vItem");
    } catch (const Exception&) {
      p->vItem = 0;
    }
    if (L.Atual() && TemReforma(L.Inf, det)) LeReforma(XMLCast<TXMLDet>(L.Objeto(det)), p.get());
    L.Nota.Produtos().Add(std::move(p));
  }
}

}  // namespace NFeLeitura
