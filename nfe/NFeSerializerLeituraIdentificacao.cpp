// The NF-e XML reader: the protocol, the identification, the parties and the places of a note.
#include "nfe/NFeSerializerLeituraInterno.h"

using namespace procNFe_v400;

namespace NFeLeitura {

// ---- Protocol ------------------------------------------------------------------------------

// Without a protocol (a bare NFe) the authorisation time stays zero: no time of reading stands
// for an authorisation.
void LeProtNFe(TLeitura& L) {
  // A missing protocol has no branch of its own: the four fields are assigned either way, from
  // whatever the helpers return for an absent node.
  TNo inf = Sub(L.Proc, {"protNFe", "infProt"});
  TProtocolo* p = L.Nota.Protocolo();
  p->nProt = Tx(inf, "nProt");
  p->CMsg = Tx(inf, "cMsg");
  p->XMsg = Tx(inf, "xMsg");
  p->DtHrAutorizacao = DataHoraRecebimento(Tx(inf, "dhRecbto"));
}

// ---- Identification ------------------------------------------------------------------------

void LeNFref(TNo Ide, TIde* d) {
  for (TNo r : Todos(Ide, "NFref")) {
    // One entry is built per NFref element. The kinds of reference are not told apart first: the
    // fields of all of them are read, so those the element does not carry are filled from absent
    // nodes.
    auto ref = std::make_unique<TNFref>();
    ref->refNFe = Tx(r, "refNFe");
    ref->refCTe = Tx(r, "refCTe");
    TNo nf = Sub(r, "refNF");
    ref->RefNF()->cUF = Int(nf, "cUF");
    ref->RefNF()->AAMM = Tx(nf, "AAMM");
    ref->RefNF()->CNPJ = Tx(nf, "CNPJ");
    ref->RefNF()->modelo = Tx(nf, "mod");
    ref->RefNF()->serie = Int(nf, "serie");
    ref->RefNF()->nNF = Int(nf, "nNF");
    TNo nfp = Sub(r, "refNFP");
    ref->RefNFP()->cUF = Int(nfp, "cUF");
    ref->RefNFP()->AAMM = Tx(nfp, "AAMM");
    const QString cnpj = Tx(nfp, "CNPJ");
    // The producer's CNPJ and CPF share one field; the CPF is read only when the CNPJ is empty.
    ref->RefNFP()->CNPJCPF = cnpj.isEmpty() ? Tx(nfp, "CPF") : cnpj;
    const QString ie = Tx(nfp, "IE");
    // Assigned only when there is text, as with refNFeSig below, so an absent element leaves the
    // value the new entry started with.
    if (!ie.isEmpty()) ref->RefNFP()->IE = ie;
    ref->RefNFP()->modelo = Tx(nfp, "mod");
    ref->RefNFP()->serie = Int(nfp, "serie");
    ref->RefNFP()->nNF = Int(nfp, "nNF");
    TNo ecf = Sub(r, "refECF");
    ref->RefECF()->modelo = Tx(ecf, "mod");
    ref->RefECF()->nECF = Tx(ecf, "nECF");
    ref->RefECF()->nCOO = Tx(ecf, "nCOO");
    const QString sig = Tx(r, "refNFeSig");
    if (!sig.isEmpty()) ref->RefNFeSig = sig;
    // The list takes ownership and ref is null afterwards, so every field has to be set before
    // this line.
    d->NFref().Add(std::move(ref));
  }
}

void LeIde(TLeitura& L) {
  TNo ide = Sub(L.Inf, "ide");
  TIde* d = L.Nota.Identificacao();
  const bool v200 = L.Leiaute == lt200;
  d->cUF = Int(ide, "cUF");
  d->cNF = Nr(ide, "cNF");
  d->SetnatOp(Tx(ide, "natOp"));
  if (!L.Atual()) {
    // The payment form left ide with layout 4.00.
    const QString pag = Tx(ide, "indPag");
    // Any other value, the empty text included, reads as fpOutros. In layout 4.00 the field is not
    // touched at all.
    d->indPag = pag == u"0" ? fpAVista : pag == u"1" ? fpAPrazo : fpOutros;
  }
  // LeDest reads this model back from the note to decide whether the recipient's address is taken,
  // so LeIde must run before LeDest.
  d->modNF = Tx(ide, "mod");
  d->serie = Int(ide, "serie");
  d->nNF = Nr(ide, "nNF");
  // Layout 2.00 dates its issue and departure without a time zone.
  d->dhEmi = DataHora(Tx(ide, v200 ? "dEmi" : "dhEmi"));
  d->dhSaiEnt = DataHora(Tx(ide, v200 ? "dSaiEnt" : "dhSaiEnt"));
  d->dtPrevEntrega = DataHora(Tx(ide, "dPrevEntrega"));
  // Only "1" means outgoing; a missing or unknown code reads as tnEntrada. tpImp and tpAmb work
  // the same way, so a note without tpAmb counts as taHomologacao.
  d->tpNF = Tx(ide, "tpNF") == u"1" ? tnSaida : tnEntrada;
  d->cMunFG = Int(ide, "cMunFG");
  d->tpImp = Tx(ide, "tpImp") == u"1" ? tiRetrato : tiPaisagem;
  const QString tpEmis = Tx(ide, "tpEmis");
  // There is no final else: a code not listed here, or an empty one, leaves tpEmis as it was,
  // whereas finNFe and procEmi below fall back to a fixed value.
  if (tpEmis == u"1")
    d->tpEmis = feNormal;
  else if (tpEmis == u"2")
    d->tpEmis = feContingenciaOFF;
  else if (tpEmis == u"3")
    d->tpEmis = feContingenciaSCAN;
  else if (tpEmis == u"4")
    d->tpEmis = feDPEC;
  else if (tpEmis == u"6")
    d->tpEmis = feSVCAN;
  else if (tpEmis == u"7")
    d->tpEmis = feSVCRS;
  else if (tpEmis == u"9")
    d->tpEmis = feContingenciaNFCE;
  d->cDV = Int(ide, "cDV");
  d->tpAmb = Tx(ide, "tpAmb") == u"1" ? taProducao : taHomologacao;
  const QString fin = Tx(ide, "finNFe");
  const bool reforma = L.Nota.GeraTagsReforma;
  // Codes 5 and 6 depend on the note's GeraTagsReforma, which must therefore be set before
  // reading: "5" gives fnCredito with it and fnAjuste without. A "4" in layout 2.00 fails its test
  // and also ends as fnAjuste.
  if (fin == u"1")
    d->finNFe = fnNormal;
  else if (fin == u"2")
    d->finNFe = fnComplementar;
  else if (fin == u"4" && !v200)  // layout 2.00 has no return purpose
    d->finNFe = fnDevolucaoRetorno;
  else if (fin == u"5")
    d->finNFe = reforma ? fnCredito : fnAjuste;
  else if (fin == u"6")
    d->finNFe = reforma ? fnDebito : fnAjuste;
  else
    d->finNFe = fnAjuste;
  const QString proc = Tx(ide, "procEmi");
  // The last branch takes "3" as well as an empty or unknown code.
  if (proc == u"0")
    d->procEmi = peAplicativoContribuinte;
  else if (proc == u"1")
    d->procEmi = peAvusaFisco;
  else if (proc == u"2")
    d->procEmi = peAvulsaSiteFisco;
  else
    d->procEmi = peAvulsaAplicativoFisco;
  d->verProc = Tx(ide, "verProc");
  TNo gov = Sub(ide, "gCompraGov");
  // tpEnteGov stands for the whole group: when it is empty, the three fields keep their earlier
  // values.
  if (!Tx(gov, "tpEnteGov").isEmpty()) {
    d->gCompraGov()->tpEnteGov = Int(gov, "tpEnteGov");
    d->gCompraGov()->pRedutor = Nr(gov, "pRedutor");
    d->gCompraGov()->tpOperGov = Int(gov, "tpOperGov");
  }
  d->dhCont = DataHora(Tx(ide, "dhCont"));
  d->SetxJust(Tx(ide, "xJust"));
  if (L.Atual()) {
    // An intermediary is only stated for presence codes 2, 3, 4 and 9; an empty indPres reads none.
    const QString pres = Tx(ide, "indPres");
    // The empty test must come first, because at(0) needs at least one character. Only that
    // character is compared: "2" goes on to read indIntermed, "1" does not.
    if (!pres.isEmpty() && QStringLiteral("2349").contains(pres.at(0))) {
      const int v = Int(ide, "indIntermed");
      // -1 counts as not stated and leaves the field alone; 0 is a real answer and is stored.
      if (v != -1) d->indIntermed = v;
    }
  }
  LeNFref(ide, d);
}

// ---- Parties and places --------------------------------------------------------------------

void LeEndereco(TNo End, TEndereco* a) {
  a->SetxLgr(Tx(End, "xLgr"));
  a->Setnro(Tx(End, "nro"));
  a->SetxCpl(Tx(End, "xCpl"));
  a->SetxBairro(Tx(End, "xBairro"));
  a->cMun = Int(End, "cMun");
  a->SetxMun(Tx(End, "xMun"));
  a->SetUF(Tx(End, "UF"));
  // The postal code passes through a number here, so 01001000 loses its leading zero; LeLocal
  // keeps it as text.
  a->CEP = Int(End, "CEP");
  a->cPais = Int(End, "cPais");
  a->SetxPais(Tx(End, "xPais"));
  a->fone = Tx(End, "fone");
}

void LeEmit(TLeitura& L) {
  TNo x = Sub(L.Inf, "emit");
  TEmitente* e = L.Nota.Emitente();
  // The issuer has a field for each document number, so both are set without a test; the recipient
  // has one shared field and a person type to choose.
  e->SetCNPJ(Tx(x, "CNPJ"));
  e->SetCPF(Tx(x, "CPF"));
  e->SetxNome(Tx(x, "xNome"));
  e->SetxFant(Tx(x, "xFant"));
  LeEndereco(Sub(x, "enderEmit"), e->enderEmit());
  e->IE = Tx(x, "IE");
  e->IEST = Tx(x, "IEST");
  e->IM = Tx(x, "IM");
  e->CNAE = Tx(x, "CNAE");
  e->CRT = Tx(x, "CRT");
}

void LeDest(TLeitura& L) {
  TNo dest = Sub(L.Inf, "dest");
  TDestinatario* d = L.Nota.Destinatario();
  const QString cnpj = Tx(dest, "CNPJ");
  // The CNPJ alone decides the person type. A recipient with neither number becomes tpPessoaFisica
  // with whatever the CPF read gives.
  if (!cnpj.isEmpty()) {
    d->TipoPessoa = tpPessoaJuridica;
    d->SetCNPJCPF(cnpj);
  } else {
    d->TipoPessoa = tpPessoaFisica;
    d->SetCNPJCPF(Tx(dest, "CPF"));
  }
  d->SetxNome(Tx(dest, "xNome"));
  TNo end = Sub(dest, "enderDest");
  // Layout 2.00 always has the address; from 3.10 on a consumer note (65, 59) may go without.
  const QString modelo = L.Nota.Identificacao()->modNF;
  // For example, a 4.00 note of model 65 whose street is blank after normalising gives false,
  // while model 55 gives true even with a blank street.
  const bool endereco =
      L.Leiaute == lt200 || modelo == u"55" ||
      ((modelo == u"65" || modelo == u"59") && !NormalizaTextoUnicode(Tx(end, "xLgr"), {}, false).isEmpty());
  // Leaving here skips more than the address: IE, ISUF and email also keep their earlier values.
  if (!endereco) return;
  LeEndereco(end, d->enderDest());
  d->SetIE(Tx(dest, "IE"));
  d->ISUF = Tx(dest, "ISUF");
  d->SetEmail(Tx(dest, "email"));
}

void LeLocal(TNo x, TLocal* l) {
  // Joining the two works as a choice while only one is filled: with just a CPF the first part is
  // empty and the CPF remains.
  l->CpfCnpj = Tx(x, "CNPJ") + Tx(x, "CPF");
  l->SetNome(Tx(x, "xNome"));
  l->SetLogradouro(Tx(x, "xLgr"));
  l->Numero = Tx(x, "nro");
  l->SetComplemento(Tx(x, "xCpl"));
  l->SetBairro(Tx(x, "xBairro"));
  l->CodMunicipio = Tx(x, "cMun");
  l->SetNomeMunicipio(Tx(x, "xMun"));
  l->UF = Tx(x, "UF");
  l->CEP = Tx(x, "CEP");
  l->CodPais = Tx(x, "cPais");
  l->NomePais = Tx(x, "xPais");
  l->Telefone = Tx(x, "fone");
  l->Email = Tx(x, "email");
  l->IE = Tx(x, "IE");
}

void LeRetiradaEntrega(TLeitura& L) {
  // Neither group is tested for presence, so an absent one still has every field of its place
  // assigned.
  LeLocal(Sub(L.Inf, "retirada"), L.Nota.LocalRetirada());
  LeLocal(Sub(L.Inf, "entrega"), L.Nota.LocalEntrega());
}

}  // namespace NFeLeitura
