// The NF-e XML reader: the totals, the transport and the billing of a note.
#include "nfe/NFeSerializerLeituraInterno.h"

using namespace procNFe_v400;

namespace NFeLeitura {

// ---- Totals --------------------------------------------------------------------------------

void LeTotal(TLeitura& L) {
  // A missing group needs no test here: Sub passes null on and Nr gives 0 for it, so a note
  // without ICMSTot has these totals set to zero instead of keeping earlier values.
  TNo total = Sub(L.Inf, "total");
  TNo icms = Sub(total, "ICMSTot");
  TTotalICMS* t = L.Nota.TotalICMS();
  t->vBC = Nr(icms, "vBC");
  t->vICMS = Nr(icms, "vICMS");
  // For layout 2.00 the field is not assigned at all, so it keeps what the note object already
  // held.
  if (L.Leiaute != lt200) t->vICMSDeson = Nr(icms, "vICMSDeson");  // from 3.10 on
  t->vBCST = Nr(icms, "vBCST");
  t->vST = Nr(icms, "vST");
  t->vFCPST = Nr(icms, "vFCPST");
  t->vProd = Nr(icms, "vProd");
  t->vFCP = Nr(icms, "vFCP");
  t->vFrete = Nr(icms, "vFrete");
  t->vSeg = Nr(icms, "vSeg");
  t->vDesc = Nr(icms, "vDesc");
  t->vII = Nr(icms, "vII");
  t->vIPI = Nr(icms, "vIPI");
  t->vIPIDevol = Nr(icms, "vIPIDevol");
  t->vPIS = Nr(icms, "vPIS");
  t->vCOFINS = Nr(icms, "vCOFINS");
  t->vOutro = Nr(icms, "vOutro");
  t->vNF = Nr(icms, "vNF");
  TNo iss = Sub(total, "ISSQNtot");
  TTotalISSQN* s = L.Nota.TotalISSQN();
  s->vServ = Nr(iss, "vServ");
  s->vBC = Nr(iss, "vBC");
  s->vISS = Nr(iss, "vISS");
  s->vPIS = Nr(iss, "vPIS");
  s->vCOFINS = Nr(iss, "vCOFINS");
  s->vISSRet = Nr(iss, "vISSRet");
  TNo ret = Sub(total, "retTrib");
  TTotalRetencaoTributos* r = L.Nota.TotalRetencaoTributos();
  r->vRetPIS = Nr(ret, "vRetPIS");
  r->vRetCOFINS = Nr(ret, "vRetCOFINS");
  r->vRetCSLL = Nr(ret, "vRetCSLL");
  r->vBCIRRF = Nr(ret, "vBCIRRF");
  r->vIRRF = Nr(ret, "vIRRF");
  r->vBCRetPrev = Nr(ret, "vBCRetPrev");
  r->vRetPrev = Nr(ret, "vRetPrev");
  // Nr takes a single tag, so the two-level path goes through Tx and Numero; if either element is
  // absent the text is empty and the value is 0.
  L.Nota.TotalISeletivo()->vIS = Numero(Tx(total, {"ISTot", "vIS"}));
}

// ---- Transport and billing -----------------------------------------------------------------

void LeTransp(TLeitura& L) {
  TNo transp = Sub(L.Inf, "transp");
  TFrete* f = L.Nota.Frete();
  // One table for every layout: "2" is freight by a third party in 3.10 as in the others.
  const QString mod = Tx(transp, "modFrete");
  // The comparison is exact, so "9", an absent element and a digit with blanks around it all end
  // as pcSemFrete.
  if (mod == u"0")
    f->modFrete = pcEmitente;
  else if (mod == u"1")
    f->modFrete = pcDestinatario;
  else if (mod == u"2")
    f->modFrete = pcTerceito;
  else if (mod == u"3")
    f->modFrete = pcProprioRemetente;
  else if (mod == u"4")
    f->modFrete = pcProprioDestinataio;
  else
    f->modFrete = pcSemFrete;
  TNo tr = Sub(transp, "transporta");
  f->SetxNome(Tx(tr, "xNome"));
  f->SetxEnder(Tx(tr, "xEnder"));
  f->SetxMun(Tx(tr, "xMun"));
  f->UF = Tx(tr, "UF");
  f->SetIE(Tx(tr, "IE"));
  // The person type first: the carrier's number is filled to 14 digits for a company, 11 for a
  // person.
  const QString cnpj = Tx(tr, "CNPJ");
  // A CNPJ of blanks counts as absent. Without any carrier the result is therefore tpPessoaFisica
  // with an empty number, which does not by itself mean that a person was named.
  if (!cnpj.trimmed().isEmpty()) {
    f->TipoPessoa = tpPessoaJuridica;
    f->SetCNPFCPF(cnpj);
  } else {
    f->TipoPessoa = tpPessoaFisica;
    f->SetCNPFCPF(Tx(tr, "CPF"));
  }
  TNo ret = Sub(transp, "retTransp");
  f->vServ = Nr(ret, "vServ");
  f->vBCRet = Nr(ret, "vBCRet");
  f->pICMSRet = Nr(ret, "pICMSRet");
  f->vICMSRet = Nr(ret, "vICMSRet");
  f->CFOP = Tx(ret, "CFOP");
  f->cMunFG = Int(ret, "cMunFG");
  TNo veic = Sub(transp, "veicTransp");
  f->placa = Tx(veic, "placa");
  f->UFPlaca = Tx(veic, "UF");
  f->RNTC = Tx(veic, "RNTC");
  // Only the first vol is read. When there is none, these six fields are left as they were, unlike
  // the carrier and vehicle fields above, which are overwritten with empty text.
  if (TNo v = Sub(transp, "vol")) {
    f->qVol = Int(v, "qVol");
    f->esp = Tx(v, "esp");
    f->marca = Tx(v, "marca");
    f->nVol = Tx(v, "nVol");
    f->pesoL = Nr(v, "pesoL");
    f->pesoB = Nr(v, "pesoB");
  }
}

// Appends one title for each dup that has a number and skips those whose nDup is blank. Existing
// titles are not cleared, so a second call on the same note would add them again.
void LeCobr(TLeitura& L) {
  for (TNo d : Todos(Sub(L.Inf, "cobr"), "dup")) {
    const QString nDup = Tx(d, "nDup");
    if (nDup.trimmed().isEmpty()) continue;
    // Held aside until it is filled: Tx and Nr raise when an element holds elements in place of a
    // value, and the list then receives no partial title.
    auto t = std::make_unique<TTitulo>();
    t->nDup = nDup;
    // Data accepts nothing after the day: "2024-03-15" gives that date, while
    // "2024-03-15T10:00:00" gives 0 because text remains after position 10.
    t->dVenc = Data(Tx(d, "dVenc"));
    t->vDup = Nr(d, "vDup");
    L.Nota.Titulos().Add(std::move(t));
  }
}

}  // namespace NFeLeitura
