/*
 * Flattens an NF-e document into a TDanfeNota of trimmed strings. LeNotaDanfe first finds the NFe
 * element and, in a processed document, its protocol; it then copies one infNFe group after
 * another into the result, using the small helpers for nested values, addresses and tax ids.
 * Numbers and dates stay as the text found in the XML, so formatting is left to the consumer.
 * Missing groups or elements leave their fields empty; failure to bind the XML or to find infNFe
 * is what raises an error.
 */
#include "libs/QuarnKovoNfeDanfe/DanfeNota.h"

#include <stdexcept>
#include <string>

#include "nfe/bindings/procNFe_v400/procNFe_v400.h"

namespace {

// An absent element and an empty one both come back as an empty string, so callers cannot tell
// them apart.
QString Valor(const IXMLNode& de, std::initializer_list<const char*> caminho) {
  const IXMLNode n = XMLFindPath(de, caminho);
  return n ? n->GetText().trimmed() : QString();
}

// The only element child of a choice group (ICMS00, ICMSSN102, IPITrib, ...).
IXMLNode PrimeiroFilho(const IXMLNode& de) {
  // Null is passed through so that an item without an ICMS group simply fails the caller's test.
  if (!de) return nullptr;
  const IXMLNodeList filhos = de->GetChildNodes();
  for (int i = 0; i < filhos->GetCount(); ++i) {
    IXMLNode f = filhos->Get(i);
    // Whitespace and comments between tags are child nodes too, so the first child need not be the
    // group itself.
    if (f->GetNodeType() == TNodeType::ntElement) return f;
  }
  return nullptr;
}

TDanfeEndereco Endereco(const IXMLNode& e) {
  TDanfeEndereco r;
  if (!e) return r;
  r.xLgr = Valor(e, {"xLgr"});
  r.nro = Valor(e, {"nro"});
  r.xCpl = Valor(e, {"xCpl"});
  r.xBairro = Valor(e, {"xBairro"});
  r.xMun = Valor(e, {"xMun"});
  r.UF = Valor(e, {"UF"});
  r.CEP = Valor(e, {"CEP"});
  r.fone = Valor(e, {"fone"});
  return r;
}

// Tries the three identifications in turn, an empty tag counting as absent: with only CPF filled,
// the first read gives nothing, the second is returned and idEstrangeiro is not looked up. The
// result does not say which kind it is.
QString Documento(const IXMLNode& de) {
  QString d = Valor(de, {"CNPJ"});
  if (d.isEmpty()) d = Valor(de, {"CPF"});
  if (d.isEmpty()) d = Valor(de, {"idEstrangeiro"});
  return d;
}

}  // namespace

TDanfeNota LeNotaDanfe(const QByteArray& Xml) {
  IXMLNode nfe;
  IXMLNode prot;
  // Bound read-only: the authorised document is never changed by reading it.
  try {
    // A search of the raw bytes, made before any parsing, chooses between the two ways of binding.
    if (Xml.contains("nfeProc")) {
      auto proc = procNFe_v400::GetnfeProcData(Xml, XMLBindingOptions | doReadOnly);
      nfe = XMLFindPath(proc, {"NFe"});
      // Stays null when there is no protocol, and in the bare NFe branch, which leaves nProt and
      // dhRecbto empty.
      prot = XMLFindPath(proc, {"protNFe", "infProt"});
    } else {
      // A bare NFe: the binding's own root function binds "nfe", so the root is taken through
      // the document layer, read-only as well.
      IXMLDocument doc = LoadXMLData(Xml);
      doc->SetOptions(XMLBindingOptions | doReadOnly);
      nfe = doc->GetDocumentElement();
      // Any other root is dropped here and ends in the infNFe error below, which stands outside
      // the try and so keeps its own message.
      if (nfe && nfe->GetLocalName() != QLatin1String("NFe")) nfe = nullptr;
    }
  } catch (const std::exception& e) {
    // Binding errors are turned into the one exception type the header promises, with the original
    // text kept at the end.
    throw std::runtime_error(std::string("O XML não é uma NF-e 4.00: ") + e.what());
  }
  const IXMLNode inf = nfe ? XMLFindPath(nfe, {"infNFe"}) : nullptr;
  if (!inf) throw std::runtime_error("O XML não contém uma NF-e (infNFe ausente).");

  TDanfeNota n;
  n.Chave = inf->GetAttribute(QStringLiteral("Id"));
  // The Id is the key behind the letters "NFe": 47 characters become 44. The length is not tested
  // here; Monta does that before it builds a report.
  if (n.Chave.startsWith(QLatin1String("NFe"))) n.Chave = n.Chave.mid(3);
  const IXMLNode ide = XMLFindPath(inf, {"ide"});
  if (ide) {
    n.natOp = Valor(ide, {"natOp"});
    n.mod = Valor(ide, {"mod"});
    n.serie = Valor(ide, {"serie"});
    n.nNF = Valor(ide, {"nNF"});
    n.dhEmi = Valor(ide, {"dhEmi"});
    n.dhSaiEnt = Valor(ide, {"dhSaiEnt"});
    n.tpNF = Valor(ide, {"tpNF"});
    n.tpAmb = Valor(ide, {"tpAmb"});
    n.tpEmis = Valor(ide, {"tpEmis"});
  }
  if (const IXMLNode e = XMLFindPath(inf, {"emit"})) {
    n.emitCNPJ = Documento(e);
    n.emitNome = Valor(e, {"xNome"});
    n.emitFant = Valor(e, {"xFant"});
    n.emitIE = Valor(e, {"IE"});
    n.emitIEST = Valor(e, {"IEST"});
    n.emitEnder = Endereco(XMLFindPath(e, {"enderEmit"}));
  }
  if (const IXMLNode d = XMLFindPath(inf, {"dest"})) {
    n.destDoc = Documento(d);
    n.destNome = Valor(d, {"xNome"});
    n.destIE = Valor(d, {"IE"});
    n.destEnder = Endereco(XMLFindPath(d, {"enderDest"}));
  }
  // det repeats, so the children are walked one by one, which also keeps the items in document
  // order.
  const IXMLNodeList filhos = inf->GetChildNodes();
  for (int i = 0; i < filhos->GetCount(); ++i) {
    const IXMLNode det = filhos->Get(i);
    if (det->GetNodeType() != TNodeType::ntElement || det->GetLocalName() != QLatin1String("det")) continue;
    TDanfeItem it;
    const IXMLNode prod = XMLFindPath(det, {"prod"});
    it.cProd = Valor(prod, {"cProd"});
    it.xProd = Valor(prod, {"xProd"});
    it.NCM = Valor(prod, {"NCM"});
    it.CFOP = Valor(prod, {"CFOP"});
    it.uCom = Valor(prod, {"uCom"});
    it.qCom = Valor(prod, {"qCom"});
    it.vUnCom = Valor(prod, {"vUnCom"});
    it.vProd = Valor(prod, {"vProd"});
    it.vDesc = Valor(prod, {"vDesc"});
    it.infAdProd = Valor(det, {"infAdProd"});
    // The name of the group under ICMS changes with the tax situation, so its first element is
    // taken whatever it is called. Values that this kind of group does not carry stay empty.
    if (const IXMLNode icms = PrimeiroFilho(XMLFindPath(det, {"imposto", "ICMS"}))) {
      QString cst = Valor(icms, {"CST"});
      // Simples Nacional groups carry CSOSN in place of CST.
      if (cst.isEmpty()) cst = Valor(icms, {"CSOSN"});
      // Joined as text, not added: origin "0" with CST "00" gives "000", and with CSOSN "102"
      // gives "0102".
      it.CST = Valor(icms, {"orig"}) + cst;
      it.vBC = Valor(icms, {"vBC"});
      it.vICMS = Valor(icms, {"vICMS"});
      it.pICMS = Valor(icms, {"pICMS"});
      it.vBCST = Valor(icms, {"vBCST"});
      it.vICMSST = Valor(icms, {"vICMSST"});
    }
    // Only taxed IPI has IPITrib; for an untaxed item both fields stay empty.
    if (const IXMLNode ipi = XMLFindPath(det, {"imposto", "IPI", "IPITrib"})) {
      it.vIPI = Valor(ipi, {"vIPI"});
      it.pIPI = Valor(ipi, {"pIPI"});
    }
    n.Itens.push_back(std::move(it));
  }
  // The totals are taken as the document states them, never summed again from the items.
  if (const IXMLNode t = XMLFindPath(inf, {"total", "ICMSTot"})) {
    n.vBC = Valor(t, {"vBC"});
    n.vICMS = Valor(t, {"vICMS"});
    n.vBCST = Valor(t, {"vBCST"});
    n.vST = Valor(t, {"vST"});
    n.vProd = Valor(t, {"vProd"});
    n.vFrete = Valor(t, {"vFrete"});
    n.vSeg = Valor(t, {"vSeg"});
    n.vDesc = Valor(t, {"vDesc"});
    n.vOutro = Valor(t, {"vOutro"});
    n.vIPI = Valor(t, {"vIPI"});
    n.vNF = Valor(t, {"vNF"});
    n.vTotTrib = Valor(t, {"vTotTrib"});
  }
  if (const IXMLNode tr = XMLFindPath(inf, {"transp"})) {
    n.modFrete = Valor(tr, {"modFrete"});
    if (const IXMLNode ta = XMLFindPath(tr, {"transporta"})) {
      n.transpDoc = Documento(ta);
      n.transpNome = Valor(ta, {"xNome"});
      n.transpIE = Valor(ta, {"IE"});
      n.transpEnder = Valor(ta, {"xEnder"});
      n.transpMun = Valor(ta, {"xMun"});
      n.transpUF = Valor(ta, {"UF"});
    }
    // The vehicle is a sibling of transporta, so it is read outside that block and a plate is kept
    // even when no carrier is named.
    n.placa = Valor(tr, {"veicTransp", "placa"});
    n.placaUF = Valor(tr, {"veicTransp", "UF"});
    n.rntc = Valor(tr, {"veicTransp", "RNTC"});
    if (const IXMLNode v = XMLFindPath(tr, {"vol"})) {
      n.qVol = Valor(v, {"qVol"});
      n.esp = Valor(v, {"esp"});
      n.marca = Valor(v, {"marca"});
      n.nVol = Valor(v, {"nVol"});
      n.pesoL = Valor(v, {"pesoL"});
      n.pesoB = Valor(v, {"pesoB"});
    }
  }
  if (const IXMLNode c = XMLFindPath(inf, {"cobr"})) {
    n.nFat = Valor(c, {"fat", "nFat"});
    n.vOrig = Valor(c, {"fat", "vOrig"});
    n.vLiq = Valor(c, {"fat", "vLiq"});
    const IXMLNodeList cf = c->GetChildNodes();
    for (int i = 0; i < cf->GetCount(); ++i) {
      const IXMLNode d = cf->Get(i);
      if (d->GetNodeType() != TNodeType::ntElement || d->GetLocalName() != QLatin1String("dup")) continue;
      // The order must follow the declaration of TDanfeDuplicata; all three are strings, so a swap
      // would still compile.
      n.Duplicatas.push_back({Valor(d, {"nDup"}), Valor(d, {"dVenc"}), Valor(d, {"vDup"})});
    }
  }
  n.infCpl = Valor(inf, {"infAdic", "infCpl"});
  n.infAdFisco = Valor(inf, {"infAdic", "infAdFisco"});
  if (prot) {
    n.nProt = Valor(prot, {"nProt"});
    n.dhRecbto = Valor(prot, {"dhRecbto"});
  }
  return n;
}
