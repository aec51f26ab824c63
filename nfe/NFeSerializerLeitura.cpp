// The NF-e XML reader: the reading entry of the serializer, which picks the reader by the layout
// of the document's NFe element, and the reader of layout 4.00 with its group readers.
//
// The 4.00 reader parses the text with the binding layer's safe parse of outside text (no DTD,
// no entities, no network) and binds it read-only: looking an element up never adds it, and an
// absent element, attribute or group reads as the empty text. Numbers and dates are converted
// with a format set of the reader's own ("." as decimal separator, year-month-day dates), so a
// reading never touches the process-wide format settings.

#include <QLoggingCategory>
#include <cmath>

#include "nfe/NFeSerializer.h"
#include "nfe/bindings/procNFe_v400/procNFe_v400.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcLeituraNFe, "quarn.nfe.leitura")

using namespace procNFe_v400;

namespace {

const QString ErroMontarNota = QStringLiteral("Erro ao montar Nota");

// ---- Conversions (none of them raises) ----------------------------------------------------

const TFormatSettings& FormatoLeitura() {
  static const TFormatSettings fs = [] {
    TFormatSettings f;
    f.DecimalSeparator = u'.';
    f.ThousandSeparator = u',';
    f.DateSeparator = u'-';
    f.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    return f;
  }();
  return fs;
}

// A decimal number with "." as separator (blanks around it allowed); 0 when empty or malformed.
double Numero(const QString& Texto) {
  double v = 0;
  return TryStrToFloat(Texto, v, FormatoLeitura()) ? v : 0;
}

// A decimal whole number; Padrao when empty or malformed.
int Inteiro(const QString& Texto, int Padrao = 0) {
  int v = 0;
  return TryStrToInt(Texto, v) ? v : Padrao;
}

// Leading and trailing characters of codes 0 to 32 removed.
QString Aparado(const QString& Texto) {
  qsizetype i = 0, f = Texto.size();
  while (i < f && Texto.at(i).unicode() <= 32) ++i;
  while (f > i && Texto.at(f - 1).unicode() <= 32) --f;
  return Texto.mid(i, f - i);
}

bool Presente(const QString& Codigo) { return !Aparado(Codigo).isEmpty(); }

// Digits only, from Inicio, at least Min and at most Max of them; the value, or -1.
int Digitos(const QString& Texto, qsizetype& Pos, int Min, int Max) {
  int valor = 0, n = 0;
  while (Pos < Texto.size() && n < Max && Texto.at(Pos).unicode() >= '0' && Texto.at(Pos).unicode() <= '9') {
    valor = valor * 10 + (Texto.at(Pos).unicode() - '0');
    ++Pos;
    ++n;
  }
  return n >= Min ? valor : -1;
}

bool Separador(const QString& Texto, qsizetype& Pos, QChar c) {
  if (Pos < Texto.size() && Texto.at(Pos) == c) {
    ++Pos;
    return true;
  }
  return false;
}

// Year-month-day from Pos; false when the text does not hold a valid date there.
bool LeAnoMesDia(const QString& Texto, qsizetype& Pos, TDateTime& Data) {
  const int a = Digitos(Texto, Pos, 1, 4);
  if (a < 0 || !Separador(Texto, Pos, u'-')) return false;
  const int m = Digitos(Texto, Pos, 1, 2);
  if (m < 0 || !Separador(Texto, Pos, u'-')) return false;
  const int d = Digitos(Texto, Pos, 1, 2);
  if (d < 0) return false;
  return TryEncodeDate(a, m, d, Data);
}

// A date: year, month and day separated by "-" and nothing after the day; 0 otherwise.
TDateTime Data(const QString& Texto) {
  const QString t = Texto.trimmed();
  qsizetype p = 0;
  TDateTime d = 0;
  if (!LeAnoMesDia(t, p, d) || p != t.size()) return 0;
  return d;
}

// A date-time: the date, then (after "T" or a blank) hours:minutes[:seconds]; anything after
// the seconds (the UTC offset, a fraction) is ignored. 0 when empty or malformed.
TDateTime DataHora(const QString& Texto) {
  const QString t = Texto.trimmed();
  qsizetype p = 0;
  TDateTime d = 0;
  if (!LeAnoMesDia(t, p, d)) return 0;
  if (p == t.size()) return d;
  if (t.at(p) != u'T' && t.at(p) != u' ') return 0;
  ++p;
  const int h = Digitos(t, p, 1, 2);
  if (h < 0 || !Separador(t, p, u':')) return 0;
  const int n = Digitos(t, p, 1, 2);
  if (n < 0) return 0;
  int s = 0;
  if (Separador(t, p, u':')) {
    s = Digitos(t, p, 1, 2);
    if (s < 0) return 0;
  }
  TDateTime hora = 0;
  if (!TryEncodeTime(h, n, s, 0, hora)) return 0;
  return d + hora;
}

// The protocol's dhRecbto: day, month and year and the clock time taken from their places in
// "yyyy-mm-ddThh:nn:ss..." (the offset dropped). Zero when they do not make a valid moment: an
// absent or broken receipt time never stands for an authorisation.
TDateTime DataHoraRecebimento(const QString& Texto) {
  if (Texto.size() < 19) return 0;
  bool ok[6] = {};
  const int a = Texto.mid(0, 4).toInt(&ok[0]);
  const int m = Texto.mid(5, 2).toInt(&ok[1]);
  const int d = Texto.mid(8, 2).toInt(&ok[2]);
  const int h = Texto.mid(11, 2).toInt(&ok[3]);
  const int n = Texto.mid(14, 2).toInt(&ok[4]);
  const int s = Texto.mid(17, 2).toInt(&ok[5]);
  for (bool b : ok)
    if (!b) return 0;
  if (Texto.at(4) != u'-' || Texto.at(7) != u'-' || Texto.at(13) != u':' || Texto.at(16) != u':') return 0;
  TDateTime data = 0, hora = 0;
  if (!TryEncodeDate(a, m, d, data) || !TryEncodeTime(h, n, s, 0, hora)) return 0;
  return data + hora;
}

// ---- Code tables --------------------------------------------------------------------------

TModDetBaseCalculoICMS ModBC(const QString& c) {
  if (c == u"0") return miMargemValorAgregado;
  if (c == u"1") return miPauta;
  if (c == u"2") return miPrecoTabelado;
  return miValorOperacao;
}

TModDetBaseCalculoICMSST ModBCST(const QString& c, TModDetBaseCalculoICMSST Outro) {
  static const char* const codigos[] = {"0", "1", "2", "3", "4", "5", "6"};
  for (int i = 0; i < 7; ++i)
    if (c == QLatin1String(codigos[i])) return static_cast<TModDetBaseCalculoICMSST>(i);
  return Outro;
}

// ---- The reading state ---------------------------------------------------------------------

struct TLeitura {
  TNotaFiscalEletronica& Nota;
  IXMLTNfeProc Proc;
  IXMLTNFe NFe;
  IXMLInfNFe Inf;
};

// The child group of that tag when the document has it; null otherwise (looked up without
// creating anything, so an absent group costs nothing).
template <class T, class P>
std::shared_ptr<T> Grupo(const std::shared_ptr<P>& Pai, const char* Tag) {
  IXMLNode n = Pai->GetChildNodes()->FindNode(QLatin1String(Tag));
  return n ? XMLCast<T>(n) : nullptr;
}

// The text of a group's element, the empty text when the group is absent.
template <class G>
QString Tx(const std::shared_ptr<G>& g, QString (G::*Leitura)()) {
  return g ? ((*g).*Leitura)() : QString();
}

// ---- Protocol ------------------------------------------------------------------------------

void LeProtNFe(TLeitura& L) {
  auto inf = L.Proc->Get_protNFe()->Get_infProt();
  TProtocolo* p = L.Nota.Protocolo();
  p->nProt = inf->Get_nProt();
  p->CMsg = inf->Get_cMsg();
  p->XMsg = inf->Get_xMsg();
  p->DtHrAutorizacao = DataHoraRecebimento(inf->Get_dhRecbto());
}

// ---- Identification ------------------------------------------------------------------------

void LeIde(TLeitura& L) {
  auto ide = L.Inf->Get_ide();
  TIde* d = L.Nota.Identificacao();
  d->cUF = Inteiro(ide->Get_cUF());
  d->cNF = Numero(ide->Get_cNF());
  d->SetnatOp(ide->Get_natOp());
  d->modNF = ide->Get_mod();
  d->serie = Inteiro(ide->Get_serie());
  d->nNF = Numero(ide->Get_nNF());
  d->dhEmi = DataHora(ide->Get_dhEmi());
  d->dhSaiEnt = DataHora(ide->Get_dhSaiEnt());
  d->dtPrevEntrega = DataHora(ide->Get_dPrevEntrega());
  d->tpNF = ide->Get_tpNF() == u"1" ? tnSaida : tnEntrada;
  d->cMunFG = Inteiro(ide->Get_cMunFG());
  d->tpImp = ide->Get_tpImp() == u"1" ? tiRetrato : tiPaisagem;
  const QString tpEmis = ide->Get_tpEmis();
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
  d->cDV = Inteiro(ide->Get_cDV());
  d->tpAmb = ide->Get_tpAmb() == u"1" ? taProducao : taHomologacao;
  const QString fin = ide->Get_finNFe();
  const bool reforma = L.Nota.GeraTagsReforma;
  if (fin == u"1")
    d->finNFe = fnNormal;
  else if (fin == u"2")
    d->finNFe = fnComplementar;
  else if (fin == u"4")
    d->finNFe = fnDevolucaoRetorno;
  else if (fin == u"5")
    d->finNFe = reforma ? fnCredito : fnAjuste;
  else if (fin == u"6")
    d->finNFe = reforma ? fnDebito : fnAjuste;
  else
    d->finNFe = fnAjuste;
  const QString proc = ide->Get_procEmi();
  if (proc == u"0")
    d->procEmi = peAplicativoContribuinte;
  else if (proc == u"1")
    d->procEmi = peAvusaFisco;
  else if (proc == u"2")
    d->procEmi = peAvulsaSiteFisco;
  else
    d->procEmi = peAvulsaAplicativoFisco;
  d->verProc = ide->Get_verProc();
  auto gov = ide->Get_gCompraGov();
  if (!gov->Get_tpEnteGov().isEmpty()) {
    d->gCompraGov()->tpEnteGov = Inteiro(gov->Get_tpEnteGov());
    d->gCompraGov()->pRedutor = Numero(gov->Get_pRedutor());
    d->gCompraGov()->tpOperGov = Inteiro(gov->Get_tpOperGov());
  }
  d->dhCont = DataHora(ide->Get_dhCont());
  d->SetxJust(ide->Get_xJust());
  // An intermediary is only stated for presence codes 2, 3, 4 and 9; an empty indPres reads none.
  const QString pres = ide->Get_indPres();
  if (!pres.isEmpty() && QStringLiteral("2349").contains(pres.at(0))) {
    const int v = Inteiro(ide->Get_indIntermed());
    if (v != -1) d->indIntermed = v;
  }
  auto refs = ide->Get_NFref();
  const int n = refs->GetCount();
  for (int i = 0; i < n; ++i) {
    auto r = refs->Items(i);
    auto ref = std::make_unique<TNFref>();
    ref->refNFe = r->Get_refNFe();
    ref->refCTe = r->Get_refCTe();
    auto nf = r->Get_refNF();
    ref->RefNF()->cUF = Inteiro(nf->Get_cUF());
    ref->RefNF()->AAMM = nf->Get_AAMM();
    ref->RefNF()->CNPJ = nf->Get_CNPJ();
    ref->RefNF()->modelo = nf->Get_mod();
    ref->RefNF()->serie = Inteiro(nf->Get_serie());
    ref->RefNF()->nNF = Inteiro(nf->Get_nNF());
    auto nfp = r->Get_refNFP();
    ref->RefNFP()->cUF = Inteiro(nfp->Get_cUF());
    ref->RefNFP()->AAMM = nfp->Get_AAMM();
    const QString cnpj = nfp->Get_CNPJ();
    ref->RefNFP()->CNPJCPF = cnpj.isEmpty() ? nfp->Get_CPF() : cnpj;
    const QString ie = nfp->Get_IE();
    if (!ie.isEmpty()) ref->RefNFP()->IE = ie;
    ref->RefNFP()->modelo = nfp->Get_mod();
    ref->RefNFP()->serie = Inteiro(nfp->Get_serie());
    ref->RefNFP()->nNF = Inteiro(nfp->Get_nNF());
    auto ecf = r->Get_refECF();
    ref->RefECF()->modelo = ecf->Get_mod();
    ref->RefECF()->nECF = ecf->Get_nECF();
    ref->RefECF()->nCOO = ecf->Get_nCOO();
    const QString sig = r->Get_refNFeSig();
    if (!sig.isEmpty()) ref->RefNFeSig = sig;
    d->NFref().Add(std::move(ref));
  }
}

// ---- Parties and places --------------------------------------------------------------------

void LeEmit(TLeitura& L) {
  auto xEmit = L.Inf->Get_emit();
  TEmitente* e = L.Nota.Emitente();
  e->SetCNPJ(xEmit->Get_CNPJ());
  e->SetCPF(xEmit->Get_CPF());
  e->SetxNome(xEmit->Get_xNome());
  e->SetxFant(xEmit->Get_xFant());
  auto end = xEmit->Get_enderEmit();
  TEndereco* a = e->enderEmit();
  a->SetxLgr(end->Get_xLgr());
  a->Setnro(end->Get_nro());
  a->SetxCpl(end->Get_xCpl());
  a->SetxBairro(end->Get_xBairro());
  a->cMun = Inteiro(end->Get_cMun());
  a->SetxMun(end->Get_xMun());
  a->SetUF(end->Get_UF());
  a->CEP = Inteiro(end->Get_CEP());
  a->cPais = Inteiro(end->Get_cPais());
  a->SetxPais(end->Get_xPais());
  a->fone = end->Get_fone();
  e->IE = xEmit->Get_IE();
  e->IEST = xEmit->Get_IEST();
  e->IM = xEmit->Get_IM();
  e->CNAE = xEmit->Get_CNAE();
  e->CRT = xEmit->Get_CRT();
}

void LeDest(TLeitura& L) {
  auto dest = L.Inf->Get_dest();
  TDestinatario* d = L.Nota.Destinatario();
  const QString cnpj = dest->Get_CNPJ();
  if (!cnpj.isEmpty()) {
    d->TipoPessoa = tpPessoaJuridica;
    d->SetCNPJCPF(cnpj);
  } else {
    d->TipoPessoa = tpPessoaFisica;
    d->SetCNPJCPF(dest->Get_CPF());
  }
  d->SetxNome(dest->Get_xNome());
  auto end = dest->Get_enderDest();
  const QString modelo = L.Nota.Identificacao()->modNF;
  const bool endereco = modelo == u"55" || ((modelo == u"65" || modelo == u"59") &&
                                            !NormalizaTextoUnicode(end->Get_xLgr(), {}, false).isEmpty());
  if (!endereco) return;
  TEndereco* a = d->enderDest();
  a->SetxLgr(end->Get_xLgr());
  a->Setnro(end->Get_nro());
  a->SetxCpl(end->Get_xCpl());
  a->SetxBairro(end->Get_xBairro());
  a->cMun = Inteiro(end->Get_cMun());
  a->SetxMun(end->Get_xMun());
  a->SetUF(end->Get_UF());
  a->CEP = Inteiro(end->Get_CEP());
  a->cPais = Inteiro(end->Get_cPais());
  a->SetxPais(end->Get_xPais());
  a->fone = end->Get_fone();
  d->SetIE(dest->Get_IE());
  d->ISUF = dest->Get_ISUF();
  d->SetEmail(dest->Get_email());
}

void LeLocal(const IXMLTLocal& x, TLocal* l) {
  l->CpfCnpj = x->Get_CNPJ() + x->Get_CPF();
  l->SetNome(x->Get_xNome());
  l->SetLogradouro(x->Get_xLgr());
  l->Numero = x->Get_nro();
  l->SetComplemento(x->Get_xCpl());
  l->SetBairro(x->Get_xBairro());
  l->CodMunicipio = x->Get_cMun();
  l->SetNomeMunicipio(x->Get_xMun());
  l->UF = x->Get_UF();
  l->CEP = x->Get_CEP();
  l->CodPais = x->Get_cPais();
  l->NomePais = x->Get_xPais();
  l->Telefone = x->Get_fone();
  l->Email = x->Get_email();
  l->IE = x->Get_IE();
}

void LeRetiradaEntrega(TLeitura& L) {
  auto inf = L.Proc->Get_NFe()->Get_infNFe();
  LeLocal(inf->Get_retirada(), L.Nota.LocalRetirada());
  LeLocal(inf->Get_entrega(), L.Nota.LocalEntrega());
}

// ---- Items: ICMS ---------------------------------------------------------------------------

// The exemption pair of ICMS20, ICMS30, ICMS40 and ICMS70: taken only when the value is positive;
// ICMS40 otherwise clears the value.
template <class G>
void Desoneracao(const G& g, TIcms* icms, bool ZeraSeAusente) {
  const double v = Numero(g->Get_vICMSDeson());
  if (v > 0) {
    icms->vICMSDeson = v;
    icms->motDesICMS = g->Get_motDesICMS();
  } else if (ZeraSeAusente) {
    icms->vICMSDeson = 0;
  }
}

template <class G>
void LeST(const G& g, TIcms* icms, TModDetBaseCalculoICMSST OutroModBCST) {
  icms->modBCST = ModBCST(g->Get_modBCST(), OutroModBCST);
  icms->pMVAST = Numero(g->Get_pMVAST());
  icms->pRedBCST = Numero(g->Get_pRedBCST());
  icms->vBCST = Numero(g->Get_vBCST());
  icms->pICMSST = Numero(g->Get_pICMSST());
  icms->vICMSST = Numero(g->Get_vICMSST());
  icms->vBCFCPST = Numero(g->Get_vBCFCPST());
  icms->pFCPST = Numero(g->Get_pFCPST());
  icms->vFCPST = Numero(g->Get_vFCPST());
}

template <class G>
void LeProprio(const G& g, TIcms* icms) {
  icms->modBC = ModBC(g->Get_modBC());
  icms->vBC = Numero(g->Get_vBC());
  icms->pICMS = Numero(g->Get_pICMS());
  icms->vICMS = Numero(g->Get_vICMS());
}

template <class G>
bool Cabecalho(const G& g, TIcms* icms) {
  if (!g) return false;
  const QString cst = g->Get_CST();
  if (!Presente(cst)) return false;
  icms->orig = g->Get_orig();
  icms->SetCST(cst);
  return true;
}

template <class G>
bool CabecalhoSN(const G& g, TIcms* icms) {
  if (!g) return false;
  const QString csosn = g->Get_CSOSN();
  if (!Presente(csosn)) return false;
  icms->SetCST(csosn);
  icms->orig = g->Get_orig();
  return true;
}

template <class G>
void LeSTSimples(const G& g, TIcms* icms) {
  icms->vBCST = Numero(g->Get_vBCST());
  icms->pICMSST = Numero(g->Get_pICMSST());
  icms->vICMSST = Numero(g->Get_vICMSST());
  icms->modBC = ModBC(g->Get_modBCST());
  icms->vBCFCPST = Numero(g->Get_vBCFCPST());
  icms->pFCPST = Numero(g->Get_pFCPST());
  icms->vFCPST = Numero(g->Get_vFCPST());
}

void LeICMS(const IXMLICMS& x, TIcms* icms) {
  if (auto g = Grupo<TXMLICMS00>(x, "ICMS00"); Cabecalho(g, icms)) {
    LeProprio(g, icms);
    icms->pFCP = Numero(g->Get_pFCP());
    icms->vFCP = Numero(g->Get_vFCP());
  }
  if (auto g = Grupo<TXMLICMS10>(x, "ICMS10"); Cabecalho(g, icms)) {
    LeProprio(g, icms);
    icms->vBCFCP = Numero(g->Get_vBCFCP());
    icms->pFCP = Numero(g->Get_pFCP());
    icms->vFCP = Numero(g->Get_vFCP());
    LeST(g, icms, msValorOperacao);
  }
  if (auto g = Grupo<TXMLICMSPart>(x, "ICMSPart"); Cabecalho(g, icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Numero(g->Get_pRedBC());
    LeST(g, icms, msValorOperacao);
    icms->pBCOp = Numero(g->Get_pBCOp());
    icms->UFST = g->Get_UFST();
  }
  if (auto g = Grupo<TXMLICMS20>(x, "ICMS20"); Cabecalho(g, icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Numero(g->Get_pRedBC());
    icms->pFCP = Numero(g->Get_pFCP());
    icms->vFCP = Numero(g->Get_vFCP());
    Desoneracao(g, icms, false);
  }
  if (auto g = Grupo<TXMLICMS30>(x, "ICMS30"); Cabecalho(g, icms)) {
    LeST(g, icms, msValorOperacao);
    Desoneracao(g, icms, false);
  }
  if (auto g = Grupo<TXMLICMS40>(x, "ICMS40"); Cabecalho(g, icms)) Desoneracao(g, icms, true);
  if (auto g = Grupo<TXMLICMS51>(x, "ICMS51"); Cabecalho(g, icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Numero(g->Get_pRedBC());
    icms->pDif = Numero(g->Get_pDif());
    icms->vICMSDif = Numero(g->Get_vICMSDif());
  }
  if (auto g = Grupo<TXMLICMS60>(x, "ICMS60"); Cabecalho(g, icms)) {
    icms->vBCSTRet = Numero(g->Get_vBCSTRet());
    icms->pST = Numero(g->Get_pST());
    icms->vICMSSubstituto = Numero(g->Get_vICMSSubstituto());
    icms->vICMSSTRet = Numero(g->Get_vICMSSTRet());
    icms->pRedBCEfet = Numero(g->Get_pRedBCEfet());
    icms->vBCEfet = Numero(g->Get_vBCEfet());
    icms->pICMSEfet = Numero(g->Get_pICMSEfet());
    icms->vICMSEfet = Numero(g->Get_vICMSEfet());
  }
  if (auto g = Grupo<TXMLICMS70>(x, "ICMS70"); Cabecalho(g, icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Numero(g->Get_pRedBC());
    LeST(g, icms, msPauta);
    Desoneracao(g, icms, false);
  }
  if (auto g = Grupo<TXMLICMS90>(x, "ICMS90"); Cabecalho(g, icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Numero(g->Get_pRedBC());
    LeST(g, icms, msPauta);
  }
  if (auto g = Grupo<TXMLICMSSN101>(x, "ICMSSN101"); CabecalhoSN(g, icms)) {
    icms->pCredSN = Numero(g->Get_pCredSN());
    icms->vCredICMSSN = Numero(g->Get_vCredICMSSN());
  }
  if (auto g = Grupo<TXMLICMSSN102>(x, "ICMSSN102"); CabecalhoSN(g, icms)) {
  }
  if (auto g = Grupo<TXMLICMSSN201>(x, "ICMSSN201"); CabecalhoSN(g, icms)) {
    LeSTSimples(g, icms);
    icms->pCredSN = Numero(g->Get_pCredSN());
    icms->vCredICMSSN = Numero(g->Get_vCredICMSSN());
  }
  if (auto g = Grupo<TXMLICMSSN202>(x, "ICMSSN202"); CabecalhoSN(g, icms)) LeSTSimples(g, icms);
  if (auto g = Grupo<TXMLICMSSN500>(x, "ICMSSN500"); CabecalhoSN(g, icms)) {
    icms->vBCSTRet = Numero(g->Get_vBCSTRet());
    icms->vICMSSTRet = Numero(g->Get_vICMSSTRet());
  }
  if (auto g = Grupo<TXMLICMSSN900>(x, "ICMSSN900"); CabecalhoSN(g, icms)) {
    icms->vBC = Numero(g->Get_vBC());
    icms->pICMS = Numero(g->Get_pICMS());
    icms->vICMS = Numero(g->Get_vICMS());
    LeSTSimples(g, icms);
    icms->pCredSN = Numero(g->Get_pCredSN());
    icms->vCredICMSSN = Numero(g->Get_vCredICMSSN());
  }
  if (auto g = Grupo<TXMLICMSST>(x, "ICMSST"); Cabecalho(g, icms)) {
    icms->vBCSTRet = Numero(g->Get_vBCSTRet());
    icms->pST = Numero(g->Get_pST());
    icms->vICMSSTRet = Numero(g->Get_vICMSSTRet());
  }
}

// ---- Items: the other taxes ----------------------------------------------------------------

void LeOutrosImpostos(const IXMLDet& det, TProduto* p) {
  auto imp = det->Get_imposto();
  TImposto* t = p->Imposto();
  auto ii = Grupo<TXMLII>(imp, "II");
  t->II()->vII = Numero(Tx(ii, &TXMLII::Get_vII));
  t->II()->vDespAdu = Numero(Tx(ii, &TXMLII::Get_vDespAdu));
  auto ipi = imp->Get_IPI();  // the groups below are looked up without creating them
  if (auto g = Grupo<TXMLIPITrib>(ipi, "IPITrib"); g && Presente(g->Get_CST())) {
    t->IPI()->SetCST(g->Get_CST());
    t->IPI()->vBC = Numero(g->Get_vBC());
    t->IPI()->pIPI = Numero(g->Get_pIPI());
    t->IPI()->vIPI = Numero(g->Get_vIPI());
  }
  if (auto g = Grupo<TXMLIPINT>(ipi, "IPINT"); g && Presente(g->Get_CST())) t->IPI()->SetCST(g->Get_CST());
  auto pis = imp->Get_PIS();
  // The rate group and the "other" group carry the same values.
  auto lePis = [&](const auto& g) {
    if (!g || !Presente(g->Get_CST())) return;
    t->Pis()->CST = g->Get_CST();
    t->Pis()->vBC = Numero(g->Get_vBC());
    t->Pis()->pPIS = Numero(g->Get_pPIS());
    t->Pis()->vPIS = Numero(g->Get_vPIS());
  };
  lePis(Grupo<TXMLPISAliq>(pis, "PISAliq"));
  if (auto g = Grupo<TXMLPISNT>(pis, "PISNT"); g && Presente(g->Get_CST())) t->Pis()->CST = g->Get_CST();
  lePis(Grupo<TXMLPISOutr>(pis, "PISOutr"));
  auto pisst = Grupo<TXMLPISST>(imp, "PISST");
  t->PisST()->vBC = Numero(Tx(pisst, &TXMLPISST::Get_vBC));
  t->PisST()->pPIS = Numero(Tx(pisst, &TXMLPISST::Get_pPIS));
  t->PisST()->vPIS = Numero(Tx(pisst, &TXMLPISST::Get_vPIS));
  auto cofins = imp->Get_COFINS();
  auto leCofins = [&](const auto& g) {
    if (!g || !Presente(g->Get_CST())) return;
    t->Cofins()->CST = g->Get_CST();
    t->Cofins()->vBC = Numero(g->Get_vBC());
    t->Cofins()->pCOFINS = Numero(g->Get_pCOFINS());
    t->Cofins()->vCOFINS = Numero(g->Get_vCOFINS());
  };
  leCofins(Grupo<TXMLCOFINSAliq>(cofins, "COFINSAliq"));
  if (auto g = Grupo<TXMLCOFINSNT>(cofins, "COFINSNT"); g && Presente(g->Get_CST())) t->Cofins()->CST = g->Get_CST();
  leCofins(Grupo<TXMLCOFINSOutr>(cofins, "COFINSOutr"));
  auto cofinsst = Grupo<TXMLCOFINSST>(imp, "COFINSST");
  t->CofinsST()->vBC = Numero(Tx(cofinsst, &TXMLCOFINSST::Get_vBC));
  t->CofinsST()->pCOFINS = Numero(Tx(cofinsst, &TXMLCOFINSST::Get_pCOFINS));
  t->CofinsST()->vCOFINS = Numero(Tx(cofinsst, &TXMLCOFINSST::Get_vCOFINS));
  auto iss = Grupo<TXMLISSQN>(imp, "ISSQN");
  t->ISSQN()->vBC = Numero(Tx(iss, &TXMLISSQN::Get_vBC));
  t->ISSQN()->vAliq = Numero(Tx(iss, &TXMLISSQN::Get_vAliq));
  t->ISSQN()->vISSQN = Numero(Tx(iss, &TXMLISSQN::Get_vISSQN));
  t->ISSQN()->cMunFG = Inteiro(Tx(iss, &TXMLISSQN::Get_cMunFG));
  t->ISSQN()->cListServ = Tx(iss, &TXMLISSQN::Get_cListServ);
  t->ISSQN()->vISSRet = Numero(Tx(iss, &TXMLISSQN::Get_vISSRet));
  auto devol = Grupo<TXMLImpostoDevol>(det, "impostoDevol");
  p->ImpostoDevolvido()->pDevol = Numero(Tx(devol, &TXMLImpostoDevol::Get_pDevol));
  p->ImpostoDevolvido()->vIPIDevol = devol ? Numero(devol->Get_IPI()->Get_vIPIDevol()) : 0;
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

// ---- Items ---------------------------------------------------------------------------------

void LeProd(const IXMLProd& x, TProduto* p) {
  p->SetcProd(x->Get_cProd());
  p->cEAN = x->Get_cEAN();
  p->SetxProd(x->Get_xProd());
  p->SetNCM(x->Get_NCM());
  p->CEST = x->Get_CEST();
  p->EXTIPI = x->Get_EXTIPI();
  p->CFOP = x->Get_CFOP();
  p->uCom = x->Get_uCom();
  p->qCom = Numero(x->Get_qCom());
  p->vUnCom = Numero(x->Get_vUnCom());
  p->vProd = Numero(x->Get_vProd());
  p->cEANTrib = x->Get_cEANTrib();
  p->uTrib = x->Get_uTrib();
  p->qTrib = Numero(x->Get_qTrib());
  p->vUnTrib = Numero(x->Get_vUnTrib());
  p->vFrete = Numero(x->Get_vFrete());
  p->vSeg = Numero(x->Get_vSeg());
  p->vDesc = Numero(x->Get_vDesc());
  p->vOutro = Numero(x->Get_vOutro());
  p->indTot = Inteiro(x->Get_indTot(), 1);
  p->indBemMovelUsado = x->Get_indBemMovelUsado();
  p->SetxPed(x->Get_xPed());
  p->nItemPed = x->Get_nItemPed();
  // The import declaration: the first DI and its first addition (a DI without one fails).
  auto dis = x->Get_DI();
  if (dis->GetCount() > 0) {
    auto di = dis->Items(0);
    TDI* d = p->DI();
    d->nDI = di->Get_nDI();
    d->dDI = Data(di->Get_dDI());
    d->xLocDesemb = di->Get_xLocDesemb();
    d->UFDesemb = di->Get_UFDesemb();
    d->dDesemb = Data(di->Get_dDesemb());
    d->cExportador = di->Get_cExportador();
    auto adi = di->Get_adi()->Items(0);
    d->nAdicao = Inteiro(adi->Get_nAdicao());
    d->nSeqAdic = Inteiro(adi->Get_nSeqAdic());
    d->cFabricante = adi->Get_cFabricante();
    d->vDescDI = Numero(adi->Get_vDescDI());
  }
  auto creds = x->Get_gCred();
  if (creds->GetCount() > 0) {
    auto c = creds->Items(0);
    p->CCredPresumido = c->Get_cCredPresumido();
    p->PCredPresumido = Numero(c->Get_pCredPresumido());
    p->VCredPresumido = Numero(c->Get_vCredPresumido());
  }
  p->nFCI = x->Get_nFCI();
  auto v = Grupo<TXMLVeicProd>(x, "veicProd");
  TVeiculos* ve = p->veicProd();
  switch (Inteiro(Tx(v, &TXMLVeicProd::Get_tpOp))) {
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
  ve->chassi = Tx(v, &TXMLVeicProd::Get_chassi);
  ve->cCor = Tx(v, &TXMLVeicProd::Get_cCor);
  ve->SetxCor(Tx(v, &TXMLVeicProd::Get_xCor));
  ve->pot = Tx(v, &TXMLVeicProd::Get_pot);
  ve->CM3 = Tx(v, &TXMLVeicProd::Get_cilin);
  ve->pesoL = Tx(v, &TXMLVeicProd::Get_pesoL);
  ve->pesoB = Tx(v, &TXMLVeicProd::Get_pesoB);
  ve->nSerie = Tx(v, &TXMLVeicProd::Get_nSerie);
  ve->tpComb = Tx(v, &TXMLVeicProd::Get_tpComb);
  ve->nMotor = Tx(v, &TXMLVeicProd::Get_nMotor);
  ve->CMKG = Tx(v, &TXMLVeicProd::Get_CMT);
  ve->dist = Tx(v, &TXMLVeicProd::Get_dist);
  ve->anoMod = Inteiro(Tx(v, &TXMLVeicProd::Get_anoMod));
  ve->anoFab = Inteiro(Tx(v, &TXMLVeicProd::Get_anoFab));
  ve->tpPint = Tx(v, &TXMLVeicProd::Get_tpPint);
  ve->tpVeic = Inteiro(Tx(v, &TXMLVeicProd::Get_tpVeic));
  ve->espVeic = Inteiro(Tx(v, &TXMLVeicProd::Get_espVeic));
  ve->VIN = Tx(v, &TXMLVeicProd::Get_VIN);
  ve->condVeic = Inteiro(Tx(v, &TXMLVeicProd::Get_condVeic));
  ve->cMod = Tx(v, &TXMLVeicProd::Get_cMod);
  ve->cCorDENATRAN = Tx(v, &TXMLVeicProd::Get_cCorDENATRAN);
  ve->lota = Inteiro(Tx(v, &TXMLVeicProd::Get_lota));
  ve->tpRest = Inteiro(Tx(v, &TXMLVeicProd::Get_tpRest));
  const QString anp = Tx(Grupo<TXMLComb>(x, "comb"), &TXMLComb::Get_cProdANP);
  if (!anp.isEmpty()) p->cProdANP = anp;
}

void LeDet(TLeitura& L) {
  auto dets = L.Inf->Get_det();
  const int n = dets->GetCount();
  for (int i = 0; i < n; ++i) {
    auto det = dets->Items(i);
    auto prod = det->Get_prod();
    if (!Presente(prod->Get_cProd())) continue;
    // Built aside and handed to the note's list only once complete: a failure inside the item
    // leaves no half-read item behind.
    auto p = std::make_unique<TProduto>();
    LeProd(prod, p.get());
    LeICMS(det->Get_imposto()->Get_ICMS(), p->Imposto()->ICMS());
    LeOutrosImpostos(det, p.get());
    try {
      p->SetinfAdProd(det->Get_infAdProd());
    } catch (const Exception&) {
      p->SetinfAdProd(QString());
    }
    try {
      p->vItem = Numero(det->Get_vItem());
    } catch (const Exception&) {
      p->vItem = 0;
    }
    LeReforma(det, p.get());
    L.Nota.Produtos().Add(std::move(p));
  }
}

// ---- Totals --------------------------------------------------------------------------------

void LeTotal(TLeitura& L) {
  auto total = L.Inf->Get_total();
  auto icms = total->Get_ICMSTot();
  TTotalICMS* t = L.Nota.TotalICMS();
  t->vBC = Numero(icms->Get_vBC());
  t->vICMS = Numero(icms->Get_vICMS());
  t->vICMSDeson = Numero(icms->Get_vICMSDeson());
  t->vBCST = Numero(icms->Get_vBCST());
  t->vST = Numero(icms->Get_vST());
  t->vFCPST = Numero(icms->Get_vFCPST());
  t->vProd = Numero(icms->Get_vProd());
  t->vFCP = Numero(icms->Get_vFCP());
  t->vFrete = Numero(icms->Get_vFrete());
  t->vSeg = Numero(icms->Get_vSeg());
  t->vDesc = Numero(icms->Get_vDesc());
  t->vII = Numero(icms->Get_vII());
  t->vIPI = Numero(icms->Get_vIPI());
  t->vIPIDevol = Numero(icms->Get_vIPIDevol());
  t->vPIS = Numero(icms->Get_vPIS());
  t->vCOFINS = Numero(icms->Get_vCOFINS());
  t->vOutro = Numero(icms->Get_vOutro());
  t->vNF = Numero(icms->Get_vNF());
  auto iss = total->Get_ISSQNtot();
  TTotalISSQN* s = L.Nota.TotalISSQN();
  s->vServ = Numero(iss->Get_vServ());
  s->vBC = Numero(iss->Get_vBC());
  s->vISS = Numero(iss->Get_vISS());
  s->vPIS = Numero(iss->Get_vPIS());
  s->vCOFINS = Numero(iss->Get_vCOFINS());
  s->vISSRet = Numero(iss->Get_vISSRet());
  auto ret = total->Get_retTrib();
  TTotalRetencaoTributos* r = L.Nota.TotalRetencaoTributos();
  r->vRetPIS = Numero(ret->Get_vRetPIS());
  r->vRetCOFINS = Numero(ret->Get_vRetCOFINS());
  r->vRetCSLL = Numero(ret->Get_vRetCSLL());
  r->vBCIRRF = Numero(ret->Get_vBCIRRF());
  r->vIRRF = Numero(ret->Get_vIRRF());
  r->vBCRetPrev = Numero(ret->Get_vBCRetPrev());
  r->vRetPrev = Numero(ret->Get_vRetPrev());
  L.Nota.TotalISeletivo()->vIS = Numero(total->Get_ISTot()->Get_vIS());
}

void LeTotaisReforma(TLeitura& L) {
  auto total = L.Inf->Get_total();
  L.Nota.TotalISeletivo()->vIS = Numero(total->Get_ISTot()->Get_vIS());
  auto tot = total->Get_IBSCBSTot();
  TTotalIBSCBSTot* t = L.Nota.TotalIBSCBSTot();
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

// ---- Transport and billing -----------------------------------------------------------------

void LeTransp(TLeitura& L) {
  auto transp = L.Inf->Get_transp();
  TFrete* f = L.Nota.Frete();
  const QString mod = transp->Get_modFrete();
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
  auto tr = transp->Get_transporta();
  f->SetxNome(tr->Get_xNome());
  f->SetxEnder(tr->Get_xEnder());
  f->SetxMun(tr->Get_xMun());
  f->UF = tr->Get_UF();
  f->SetIE(tr->Get_IE());
  // The person type first: the carrier's number is filled to 14 digits for a company, 11 for a
  // person.
  const QString cnpj = tr->Get_CNPJ();
  if (!cnpj.trimmed().isEmpty()) {
    f->TipoPessoa = tpPessoaJuridica;
    f->SetCNPFCPF(cnpj);
  } else {
    f->TipoPessoa = tpPessoaFisica;
    f->SetCNPFCPF(tr->Get_CPF());
  }
  auto ret = transp->Get_retTransp();
  f->vServ = Numero(ret->Get_vServ());
  f->vBCRet = Numero(ret->Get_vBCRet());
  f->pICMSRet = Numero(ret->Get_pICMSRet());
  f->vICMSRet = Numero(ret->Get_vICMSRet());
  f->CFOP = ret->Get_CFOP();
  f->cMunFG = Inteiro(ret->Get_cMunFG());
  auto veic = transp->Get_veicTransp();
  f->placa = veic->Get_placa();
  f->UFPlaca = veic->Get_UF();
  f->RNTC = veic->Get_RNTC();
  auto vols = transp->Get_vol();
  if (vols->GetCount() > 0) {
    auto v = vols->Items(0);
    f->qVol = Inteiro(v->Get_qVol());
    f->esp = v->Get_esp();
    f->marca = v->Get_marca();
    f->nVol = v->Get_nVol();
    f->pesoL = Numero(v->Get_pesoL());
    f->pesoB = Numero(v->Get_pesoB());
  }
}

void LeCobr(TLeitura& L) {
  auto dups = L.Inf->Get_cobr()->Get_dup();
  const int n = dups->GetCount();
  for (int i = 0; i < n; ++i) {
    auto d = dups->Items(i);
    const QString nDup = d->Get_nDup();
    if (nDup.trimmed().isEmpty()) continue;
    auto t = std::make_unique<TTitulo>();
    t->nDup = nDup;
    t->dVenc = Data(d->Get_dVenc());
    t->vDup = Numero(d->Get_vDup());
    L.Nota.Titulos().Add(std::move(t));
  }
}

// ---- Additional information and purchase ---------------------------------------------------

void NovaObs(TNotaFiscalEletronica& Nota, const QString& Campo, const QString& Texto) {
  TObsCont* o = Nota.ObsCont().Add();
  o->xCampo = Campo;
  o->xTexto = Texto;
}

void LeInfAdic(TLeitura& L) {
  TNotaFiscalEletronica& N = L.Nota;
  auto adic = L.Inf->Get_infAdic();
  N.SetinfAdFisco(adic->Get_infAdFisco());
  N.SetinfCpl(adic->Get_infCpl());
  auto procs = adic->Get_procRef();
  const int np = procs->GetCount();
  for (int i = 0; i < np; ++i) {
    auto pr = procs->Items(i);
    const QString nProc = pr->Get_nProc();
    if (!nProc.isEmpty()) N.NProc = nProc;
    const QString ind = pr->Get_indProc();
    if (!ind.isEmpty()) N.IndProc = StrToInt(ind);  // not a whole number: the reading fails
    const QString ato = pr->Get_tpAto();
    if (!ato.isEmpty()) N.TpAto = ato;
  }
  N.ImpPerDesc = false;
  N.ImpValDesc = false;
  N.ImpTotDesc = false;
  N.ImpDtHrSaida = false;
  N.ImpCRT = QStringLiteral("N");
  bool propria = false;
  QString opcoes;
  auto obs = adic->Get_obsCont();
  const int no = obs->GetCount();
  if (no > 0) {
    for (int i = 0; i < no; ++i) {
      auto o = obs->Items(i);
      const QString campo = o->Get_xCampo();
      if (campo == u"OBSQEL") propria = true;
      if (campo.startsWith(u"PAG"))
        NovaObs(N, campo, o->Get_xTexto());
      else
        opcoes = o->Get_xTexto();
    }
    if (!propria) N.ImpTotDesc = true;
    if (no > 1) N.RegDpec = obs->Items(1)->Get_xTexto();
  }
  const int campos = ContaOcorrencias(opcoes, QStringLiteral(";")) + 1;
  for (int j = 1; j <= campos; ++j) {
    const QString campo = ExtraiCampo(opcoes, j, u';');
    const qsizetype igual = campo.indexOf(u'=');
    const QString chave = igual < 0 ? campo : campo.left(igual);
    QString valor;
    if (igual >= 0) {
      const qsizetype segundo = campo.indexOf(u'=', igual + 1);
      valor = campo.mid(igual + 1, segundo < 0 ? -1 : segundo - igual - 1);
    }
    const bool sim = valor == u"S";
    if (chave == u"PDESC")
      N.ImpPerDesc = sim;
    else if (chave == u"VDESC")
      N.ImpValDesc = sim;
    else if (chave == u"TDESC")
      N.ImpTotDesc = sim;
    else if (chave == u"VTRANSP")
      N.TranspBranco = valor;
    else if (chave == u"SEMIPI")
      N.NaoImpIPIItem = sim;
    else if (chave == u"IDHSAIDA")
      N.ImpDtHrSaida = sim;
    else if (chave == u"IMPCRT")
      N.ImpCRT = valor;
    else
      continue;
    NovaObs(N, chave, valor);
  }
}

void LeCompra(TLeitura& L) {
  auto compra = L.Inf->Get_compra();
  TCompra* c = L.Nota.Compra();
  c->xNEmp = compra->Get_xNEmp();
  c->SetxPed(compra->Get_xPed());
  c->xCont = compra->Get_xCont();
}

// ---- Locating the document -----------------------------------------------------------------

bool ElementoNFe(const IXMLNode& No, const char* Nome) {
  return No && No->GetNodeType() == TNodeType::ntElement && No->GetLocalName() == QLatin1String(Nome);
}

// The first element of that local name, the given one included, in document order.
IXMLNode Procura(const IXMLNode& No, const char* Nome) {
  if (!No || No->GetNodeType() != TNodeType::ntElement) return nullptr;
  if (No->GetLocalName() == QLatin1String(Nome)) return No;
  for (IXMLNode c = No->GetHasChildNodes() ? No->GetChildNodes()->Get(0) : nullptr; c; c = c->NextSibling())
    if (IXMLNode achado = Procura(c, Nome)) return achado;
  return nullptr;
}

// A 4.00 envelope of the published namespace, whatever the order or quoting of its attributes.
bool EhEnvelope400(const IXMLNode& No) {
  return ElementoNFe(No, "nfeProc") && No->GetNamespaceURI() == QLatin1String(TargetNamespace) &&
         No->GetAttribute(QStringLiteral("versao")) == u"4.00";
}

constexpr TXMLDocOptions OpcoesLeitura = XMLBindingOptions | doReadOnly;

// Binds the text: an nfeProc envelope of layout 4.00 (the root, or the first one inside another
// envelope such as XmlB2B) with its protocol; otherwise the first NFe, wrapped in an nfeProc of
// its own (so without protocol).
IXMLTNfeProc Vincula(const QString& Texto) {
  const QByteArray bytes = Texto.toUtf8();
  IXMLDocument doc = LoadXMLData(bytes);
  IXMLNode raiz = doc->GetDocumentElement();
  if (EhEnvelope400(raiz)) {
    doc->SetOptions(OpcoesLeitura);
    return GetnfeProc(doc);
  }
  IXMLNode envelope = Procura(raiz, "nfeProc");
  if (EhEnvelope400(envelope)) return GetnfeProcData(envelope->GetXML(), OpcoesLeitura);
  IXMLNode nfe = Procura(raiz, "NFe");
  if (!nfe) throw EXMLDocError(QStringLiteral("The document holds no NFe element"));
  const QByteArray envolto = QByteArrayLiteral("<nfeProc versao=\"4.00\" xmlns=\"") + TargetNamespace +
                             QByteArrayLiteral("\">") + nfe->GetXML() + QByteArrayLiteral("</nfeProc>");
  return GetnfeProcData(envolto, OpcoesLeitura);
}

}  // namespace

bool TNFeSerializer::XMLToNota(const QString& Xml, TNotaFiscalEletronica*& Nota, QString& Erro) {
  FNota = Nota;
  FErroXML.clear();
  if (!Nota) {
    FErroXML = QStringLiteral("Nenhuma nota informada para a leitura do XML.");
    Erro = FErroXML;
    return true;
  }
  try {
    const QString Versao = ExtraiTagXML(Xml, QStringLiteral("NFe"), true);
    if (Versao.contains(QStringLiteral("versao=\"3.10\"")))
      LeXmlV310(Xml);
    else if (Versao.contains(QStringLiteral("versao=\"4.00\"")))
      LeXmlV400(Xml);
    else
      LeXmlV200(Xml);
    if (Versao.contains(QStringLiteral("versao=\"1.10\""))) FNota->Versao = tv110;
  } catch (...) {
    // Nothing of a reading leaves it: whatever went wrong is its error text.
    if (FErroXML.isEmpty()) FErroXML = ErroMontarNota;
  }
  // A key is only made up from the document's data when the reading succeeded and the document
  // gave none; a key that cannot be made stays empty.
  if (FErroXML.isEmpty()) {
    try {
      FNota->GeraChave();
    } catch (const std::exception& e) {
      qCInfo(lcLeituraNFe) << "No access key for the note read:" << e.what();
    }
  }
  Erro = FErroXML;
  return !Erro.isEmpty();
}

void TNFeSerializer::LeXmlV400(const QString& Xml) {
  FNota->Versao = tv400;
  try {
    // Only the line breaks with the blank of indentation after them: blanks inside values stay.
    QString Texto = Xml;
    Texto.replace(QStringLiteral("\r\n "), QString());
    Texto.replace(QStringLiteral("nfeProcB2B"), QStringLiteral("XmlB2B"), Qt::CaseInsensitive);
    TLeitura L{*FNota, Vincula(Texto), nullptr, nullptr};
    L.NFe = L.Proc->Get_NFe();
    L.Inf = L.NFe->Get_infNFe();
    LeProtNFe(L);
    FNota->SetChaveDeAcesso(L.Inf->Get_Id().mid(3, 44));
    LeIde(L);
    LeEmit(L);
    LeDest(L);
    LeDet(L);
    LeTotal(L);
    LeTotaisReforma(L);
    LeTransp(L);
    LeCobr(L);
    LeInfAdic(L);
    LeCompra(L);
    LeRetiradaEntrega(L);
  } catch (const std::exception& e) {
    qCInfo(lcLeituraNFe) << "NF-e 4.00 reading failed:" << e.what();
    FErroXML = ErroMontarNota;
  }
}

void TNFeSerializer::LeXmlV310(const QString&) {
  FNota->Versao = tv310;
  FErroXML = QStringLiteral("O leiaute 3.10 da NF-e ainda não é lido por este programa.");
}

void TNFeSerializer::LeXmlV200(const QString& Xml) {
  FNota->Versao = tv200;
  // A text without a whole NFe element is no document of any layout.
  if (ExtraiTagXML(Xml, QStringLiteral("NFe"), true).isEmpty())
    FErroXML = ErroMontarNota;
  else
    FErroXML = QStringLiteral("O leiaute 2.00 da NF-e ainda não é lido por este programa.");
}
