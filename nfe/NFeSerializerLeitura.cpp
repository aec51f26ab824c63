// The NF-e XML reader: the reading entry of the serializer, which picks the reader by the layout
// of the document's NFe element, and the readers of layouts 4.00, 3.10 and 2.00 with their group
// readers. The layouts share one routine per rule; where a layout reads otherwise (an element it
// names apart, a group it lacks, a code table of its own) the routine is told the layout.
//
// The text is parsed with the binding layer's safe parse of outside text (no DTD, no entities,
// no network) and bound read-only through the layout's binding: looking an element up never adds
// it, and an absent element, attribute or group reads as the empty text. Numbers and dates are
// converted with a format set of the reader's own ("." as decimal separator, year-month-day
// dates), so a reading never touches the process-wide format settings nor disturbs other threads
// that use them.

#include <libxml/tree.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <cmath>

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "nfe/bindings/procNFe_v200/procNFe_v200.h"
#include "nfe/bindings/procNFe_v310/procNFe_v310.h"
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

// The first Codigos codes of the ST base mode ("0" to "6" from layout 4.00 on, "0" to "5" before);
// any other text gives Outro.
TModDetBaseCalculoICMSST ModBCST(const QString& c, TModDetBaseCalculoICMSST Outro, int Codigos) {
  static const char* const codigos[] = {"0", "1", "2", "3", "4", "5", "6"};
  for (int i = 0; i < Codigos && i < 7; ++i)
    if (c == QLatin1String(codigos[i])) return static_cast<TModDetBaseCalculoICMSST>(i);
  return Outro;
}

// ---- The generic node ----------------------------------------------------------------------
//
// The group readers reach the document by element name over the generic node of the bindings, so
// that one routine reads a rule for every layout that shares it (the 3.10 binding spells its
// accessors apart from the 2.00 and 4.00 ones). Nothing here creates an element.

using NFeGrupos::lt200;
using NFeGrupos::lt310;
using NFeGrupos::lt400;
using NFeGrupos::TLeiaute;

// The child element of that name, or null (also for a null parent).
IXMLNode Sub(const IXMLNode& Pai, const char* Tag) {
  return Pai ? Pai->GetChildNodes()->FindNode(QLatin1String(Tag)) : nullptr;
}

IXMLNode Sub(const IXMLNode& Pai, std::initializer_list<const char*> Caminho) {
  return Pai ? XMLFindPath(Pai, Caminho) : nullptr;
}

// The text of an element: its text and CDATA parts joined (a CDATA section is literal text, so
// brackets inside it stay brackets); the empty text for a null element. An element holding
// elements where a value belongs makes the reading fail.
QString Conteudo(const IXMLNode& No) {
  if (!No) return {};
  QString s;
  for (xmlNode* c = No->DOMNode()->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE)
      throw EXMLDocError(QStringLiteral("Element \"%1\" holds elements where a value belongs").arg(No->GetLocalName()));
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      s += QString::fromUtf8(reinterpret_cast<const char*>(c->content));
  }
  return s;
}

// The text of a child element, the empty text when it or the group is absent.
QString Tx(const IXMLNode& Grupo, const char* Tag) { return Conteudo(Sub(Grupo, Tag)); }
QString Tx(const IXMLNode& Grupo, std::initializer_list<const char*> Caminho) { return Conteudo(Sub(Grupo, Caminho)); }

double Nr(const IXMLNode& Grupo, const char* Tag) { return Numero(Tx(Grupo, Tag)); }

// Every child element of that name, in document order.
std::vector<IXMLNode> Todos(const IXMLNode& Pai, const char* Tag) {
  std::vector<IXMLNode> r;
  const QLatin1String nome(Tag);
  for (IXMLNode c = Sub(Pai, Tag); c; c = c->NextSibling())
    if (c->GetNodeType() == TNodeType::ntElement && c->GetLocalName() == nome) r.push_back(c);
  return r;
}

// ---- The reading state ---------------------------------------------------------------------

struct TLeitura {
  TNotaFiscalEletronica& Nota;
  TLeiaute Leiaute;
  IXMLNode Proc;  // the nfeProc
  IXMLNode Inf;   // its NFe/infNFe
  bool Atual() const { return Leiaute == lt400; }
};

// ---- Protocol ------------------------------------------------------------------------------

// Without a protocol (a bare NFe) the authorisation time stays zero: no time of reading stands
// for an authorisation.
void LeProtNFe(TLeitura& L) {
  IXMLNode inf = Sub(L.Proc, {"protNFe", "infProt"});
  TProtocolo* p = L.Nota.Protocolo();
  p->nProt = Tx(inf, "nProt");
  p->CMsg = Tx(inf, "cMsg");
  p->XMsg = Tx(inf, "xMsg");
  p->DtHrAutorizacao = DataHoraRecebimento(Tx(inf, "dhRecbto"));
}

// ---- Identification ------------------------------------------------------------------------

void LeNFref(const IXMLNode& Ide, TIde* d) {
  for (const IXMLNode& r : Todos(Ide, "NFref")) {
    auto ref = std::make_unique<TNFref>();
    ref->refNFe = Tx(r, "refNFe");
    ref->refCTe = Tx(r, "refCTe");
    IXMLNode nf = Sub(r, "refNF");
    ref->RefNF()->cUF = Inteiro(Tx(nf, "cUF"));
    ref->RefNF()->AAMM = Tx(nf, "AAMM");
    ref->RefNF()->CNPJ = Tx(nf, "CNPJ");
    ref->RefNF()->modelo = Tx(nf, "mod");
    ref->RefNF()->serie = Inteiro(Tx(nf, "serie"));
    ref->RefNF()->nNF = Inteiro(Tx(nf, "nNF"));
    IXMLNode nfp = Sub(r, "refNFP");
    ref->RefNFP()->cUF = Inteiro(Tx(nfp, "cUF"));
    ref->RefNFP()->AAMM = Tx(nfp, "AAMM");
    const QString cnpj = Tx(nfp, "CNPJ");
    ref->RefNFP()->CNPJCPF = cnpj.isEmpty() ? Tx(nfp, "CPF") : cnpj;
    const QString ie = Tx(nfp, "IE");
    if (!ie.isEmpty()) ref->RefNFP()->IE = ie;
    ref->RefNFP()->modelo = Tx(nfp, "mod");
    ref->RefNFP()->serie = Inteiro(Tx(nfp, "serie"));
    ref->RefNFP()->nNF = Inteiro(Tx(nfp, "nNF"));
    IXMLNode ecf = Sub(r, "refECF");
    ref->RefECF()->modelo = Tx(ecf, "mod");
    ref->RefECF()->nECF = Tx(ecf, "nECF");
    ref->RefECF()->nCOO = Tx(ecf, "nCOO");
    const QString sig = Tx(r, "refNFeSig");
    if (!sig.isEmpty()) ref->RefNFeSig = sig;
    d->NFref().Add(std::move(ref));
  }
}

void LeIde(TLeitura& L) {
  IXMLNode ide = Sub(L.Inf, "ide");
  TIde* d = L.Nota.Identificacao();
  const bool v200 = L.Leiaute == lt200;
  d->cUF = Inteiro(Tx(ide, "cUF"));
  d->cNF = Nr(ide, "cNF");
  d->SetnatOp(Tx(ide, "natOp"));
  if (!L.Atual()) {
    // The payment form left ide with layout 4.00.
    const QString pag = Tx(ide, "indPag");
    d->indPag = pag == u"0" ? fpAVista : pag == u"1" ? fpAPrazo : fpOutros;
  }
  d->modNF = Tx(ide, "mod");
  d->serie = Inteiro(Tx(ide, "serie"));
  d->nNF = Nr(ide, "nNF");
  // Layout 2.00 dates its issue and departure without a time zone.
  d->dhEmi = DataHora(Tx(ide, v200 ? "dEmi" : "dhEmi"));
  d->dhSaiEnt = DataHora(Tx(ide, v200 ? "dSaiEnt" : "dhSaiEnt"));
  d->dtPrevEntrega = DataHora(Tx(ide, "dPrevEntrega"));
  d->tpNF = Tx(ide, "tpNF") == u"1" ? tnSaida : tnEntrada;
  d->cMunFG = Inteiro(Tx(ide, "cMunFG"));
  d->tpImp = Tx(ide, "tpImp") == u"1" ? tiRetrato : tiPaisagem;
  const QString tpEmis = Tx(ide, "tpEmis");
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
  d->cDV = Inteiro(Tx(ide, "cDV"));
  d->tpAmb = Tx(ide, "tpAmb") == u"1" ? taProducao : taHomologacao;
  const QString fin = Tx(ide, "finNFe");
  const bool reforma = L.Nota.GeraTagsReforma;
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
  if (proc == u"0")
    d->procEmi = peAplicativoContribuinte;
  else if (proc == u"1")
    d->procEmi = peAvusaFisco;
  else if (proc == u"2")
    d->procEmi = peAvulsaSiteFisco;
  else
    d->procEmi = peAvulsaAplicativoFisco;
  d->verProc = Tx(ide, "verProc");
  IXMLNode gov = Sub(ide, "gCompraGov");
  if (!Tx(gov, "tpEnteGov").isEmpty()) {
    d->gCompraGov()->tpEnteGov = Inteiro(Tx(gov, "tpEnteGov"));
    d->gCompraGov()->pRedutor = Nr(gov, "pRedutor");
    d->gCompraGov()->tpOperGov = Inteiro(Tx(gov, "tpOperGov"));
  }
  d->dhCont = DataHora(Tx(ide, "dhCont"));
  d->SetxJust(Tx(ide, "xJust"));
  if (L.Atual()) {
    // An intermediary is only stated for presence codes 2, 3, 4 and 9; an empty indPres reads none.
    const QString pres = Tx(ide, "indPres");
    if (!pres.isEmpty() && QStringLiteral("2349").contains(pres.at(0))) {
      const int v = Inteiro(Tx(ide, "indIntermed"));
      if (v != -1) d->indIntermed = v;
    }
  }
  LeNFref(ide, d);
}

// ---- Parties and places --------------------------------------------------------------------

void LeEndereco(const IXMLNode& End, TEndereco* a) {
  a->SetxLgr(Tx(End, "xLgr"));
  a->Setnro(Tx(End, "nro"));
  a->SetxCpl(Tx(End, "xCpl"));
  a->SetxBairro(Tx(End, "xBairro"));
  a->cMun = Inteiro(Tx(End, "cMun"));
  a->SetxMun(Tx(End, "xMun"));
  a->SetUF(Tx(End, "UF"));
  a->CEP = Inteiro(Tx(End, "CEP"));
  a->cPais = Inteiro(Tx(End, "cPais"));
  a->SetxPais(Tx(End, "xPais"));
  a->fone = Tx(End, "fone");
}

void LeEmit(TLeitura& L) {
  IXMLNode x = Sub(L.Inf, "emit");
  TEmitente* e = L.Nota.Emitente();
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
  IXMLNode dest = Sub(L.Inf, "dest");
  TDestinatario* d = L.Nota.Destinatario();
  const QString cnpj = Tx(dest, "CNPJ");
  if (!cnpj.isEmpty()) {
    d->TipoPessoa = tpPessoaJuridica;
    d->SetCNPJCPF(cnpj);
  } else {
    d->TipoPessoa = tpPessoaFisica;
    d->SetCNPJCPF(Tx(dest, "CPF"));
  }
  d->SetxNome(Tx(dest, "xNome"));
  IXMLNode end = Sub(dest, "enderDest");
  // Layout 2.00 always has the address; from 3.10 on a consumer note (65, 59) may go without.
  const QString modelo = L.Nota.Identificacao()->modNF;
  const bool endereco =
      L.Leiaute == lt200 || modelo == u"55" ||
      ((modelo == u"65" || modelo == u"59") && !NormalizaTextoUnicode(Tx(end, "xLgr"), {}, false).isEmpty());
  if (!endereco) return;
  LeEndereco(end, d->enderDest());
  d->SetIE(Tx(dest, "IE"));
  d->ISUF = Tx(dest, "ISUF");
  d->SetEmail(Tx(dest, "email"));
}

void LeLocal(const IXMLNode& x, TLocal* l) {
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
  LeLocal(Sub(L.Inf, "retirada"), L.Nota.LocalRetirada());
  LeLocal(Sub(L.Inf, "entrega"), L.Nota.LocalEntrega());
}

// ---- Items: ICMS ---------------------------------------------------------------------------

// The exemption pair of ICMS20, ICMS30, ICMS40, ICMS70 (and ICMS90 in 4.00): taken only when the value is positive;
// ICMS40 otherwise clears the value. Layout 2.00 has no exemption value (nothing is taken).
void Desoneracao(const IXMLNode& g, TIcms* icms, bool ZeraSeAusente) {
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
void LeST(const IXMLNode& g, TIcms* icms, TModDetBaseCalculoICMSST OutroModBCST, int CodigosModBCST) {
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
void LeFCP(const IXMLNode& g, TIcms* icms) {
  icms->vBCFCP = Nr(g, "vBCFCP");
  icms->pFCP = Nr(g, "pFCP");
  icms->vFCP = Nr(g, "vFCP");
}

// The ST retained earlier in the chain (ICMS60, ICMSSN500); the rate, the substitute's own ICMS
// and the retained poverty fund are 4.00's.
void LeRetido(const IXMLNode& g, TIcms* icms) {
  icms->vBCSTRet = Nr(g, "vBCSTRet");
  icms->pST = Nr(g, "pST");
  icms->vICMSSubstituto = Nr(g, "vICMSSubstituto");
  icms->vICMSSTRet = Nr(g, "vICMSSTRet");
  icms->vBCFCPSTRet = Nr(g, "vBCFCPSTRet");
  icms->pFCPSTRet = Nr(g, "pFCPSTRet");
  icms->vFCPSTRet = Nr(g, "vFCPSTRet");
}

void LeProprio(const IXMLNode& g, TIcms* icms) {
  icms->modBC = ModBC(Tx(g, "modBC"));
  icms->vBC = Nr(g, "vBC");
  icms->pICMS = Nr(g, "pICMS");
  icms->vICMS = Nr(g, "vICMS");
}

// The group when its CST is not blank, with the code and the origin taken; null otherwise.
IXMLNode Cabecalho(const IXMLNode& Icms, const char* Tag, TIcms* icms) {
  IXMLNode g = Sub(Icms, Tag);
  const QString cst = Tx(g, "CST");
  if (!Presente(cst)) return nullptr;
  icms->orig = Tx(g, "orig");
  icms->SetCST(cst);
  return g;
}

// The same for a Simples Nacional group, by its CSOSN.
IXMLNode CabecalhoSN(const IXMLNode& Icms, const char* Tag, TIcms* icms) {
  IXMLNode g = Sub(Icms, Tag);
  const QString csosn = Tx(g, "CSOSN");
  if (!Presente(csosn)) return nullptr;
  icms->SetCST(csosn);
  icms->orig = Tx(g, "orig");
  return g;
}

// The ST part of a Simples Nacional group: its base mode is kept in modBC.
void LeSTSimples(const IXMLNode& g, TIcms* icms) {
  icms->vBCST = Nr(g, "vBCST");
  icms->pICMSST = Nr(g, "pICMSST");
  icms->vICMSST = Nr(g, "vICMSST");
  icms->modBC = ModBC(Tx(g, "modBCST"));
  icms->vBCFCPST = Nr(g, "vBCFCPST");
  icms->pFCPST = Nr(g, "pFCPST");
  icms->vFCPST = Nr(g, "vFCPST");
}

// Every group whose code is not blank is read, in a fixed order (the later one wins). Layout
// 2.00 tests ICMS40 first; the partition and ST-retention groups are read from layout 4.00 on.
// Before 4.00 the ST base mode has six codes and any other reads as the list price (msPauta).
void LeICMS(const IXMLNode& x, TIcms* icms, TLeiaute Leiaute) {
  const bool atual = Leiaute == lt400;
  const int codigos = atual ? 7 : 6;
  const TModDetBaseCalculoICMSST outro1030 = atual ? msValorOperacao : msPauta;
  if (Leiaute == lt200) Cabecalho(x, "ICMS40", icms);
  if (IXMLNode g = Cabecalho(x, "ICMS00", icms)) {
    LeProprio(g, icms);
    icms->pFCP = Nr(g, "pFCP");
    icms->vFCP = Nr(g, "vFCP");
  }
  if (IXMLNode g = Cabecalho(x, "ICMS10", icms)) {
    LeProprio(g, icms);
    LeFCP(g, icms);
    LeST(g, icms, outro1030, codigos);
  }
  if (atual)
    if (IXMLNode g = Cabecalho(x, "ICMSPart", icms)) {
      LeProprio(g, icms);
      icms->pRedBC = Nr(g, "pRedBC");
      LeST(g, icms, msValorOperacao, codigos);
      icms->pBCOp = Nr(g, "pBCOp");
      icms->UFST = Tx(g, "UFST");
    }
  if (IXMLNode g = Cabecalho(x, "ICMS20", icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Nr(g, "pRedBC");
    LeFCP(g, icms);
    Desoneracao(g, icms, false);
  }
  if (IXMLNode g = Cabecalho(x, "ICMS30", icms)) {
    LeST(g, icms, outro1030, codigos);
    Desoneracao(g, icms, false);
  }
  if (Leiaute != lt200)
    if (IXMLNode g = Cabecalho(x, "ICMS40", icms)) Desoneracao(g, icms, true);
  if (IXMLNode g = Cabecalho(x, "ICMS51", icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Nr(g, "pRedBC");
    icms->vICMSOp = Nr(g, "vICMSOp");
    icms->pDif = Nr(g, "pDif");
    icms->vICMSDif = Nr(g, "vICMSDif");
    LeFCP(g, icms);
  }
  if (IXMLNode g = Cabecalho(x, "ICMS60", icms)) {
    LeRetido(g, icms);
    icms->pRedBCEfet = Nr(g, "pRedBCEfet");
    icms->vBCEfet = Nr(g, "vBCEfet");
    icms->pICMSEfet = Nr(g, "pICMSEfet");
    icms->vICMSEfet = Nr(g, "vICMSEfet");
  }
  if (IXMLNode g = Cabecalho(x, "ICMS70", icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Nr(g, "pRedBC");
    LeFCP(g, icms);
    LeST(g, icms, msPauta, codigos);
    Desoneracao(g, icms, false);
  }
  if (IXMLNode g = Cabecalho(x, "ICMS90", icms)) {
    LeProprio(g, icms);
    icms->pRedBC = Nr(g, "pRedBC");
    LeFCP(g, icms);
    LeST(g, icms, msPauta, codigos);
    Desoneracao(g, icms, false);
  }
  if (IXMLNode g = CabecalhoSN(x, "ICMSSN101", icms)) {
    icms->pCredSN = Nr(g, "pCredSN");
    icms->vCredICMSSN = Nr(g, "vCredICMSSN");
  }
  CabecalhoSN(x, "ICMSSN102", icms);
  if (IXMLNode g = CabecalhoSN(x, "ICMSSN201", icms)) {
    LeSTSimples(g, icms);
    icms->pCredSN = Nr(g, "pCredSN");
    icms->vCredICMSSN = Nr(g, "vCredICMSSN");
  }
  if (IXMLNode g = CabecalhoSN(x, "ICMSSN202", icms)) LeSTSimples(g, icms);
  if (IXMLNode g = CabecalhoSN(x, "ICMSSN500", icms)) LeRetido(g, icms);
  if (IXMLNode g = CabecalhoSN(x, "ICMSSN900", icms)) {
    icms->vBC = Nr(g, "vBC");
    icms->pICMS = Nr(g, "pICMS");
    icms->vICMS = Nr(g, "vICMS");
    LeSTSimples(g, icms);
    icms->pCredSN = Nr(g, "pCredSN");
    icms->vCredICMSSN = Nr(g, "vCredICMSSN");
  }
  if (atual)
    if (IXMLNode g = Cabecalho(x, "ICMSST", icms)) {
      icms->vBCSTRet = Nr(g, "vBCSTRet");
      icms->pST = Nr(g, "pST");
      icms->vICMSSTRet = Nr(g, "vICMSSTRet");
    }
}

// ---- Items: the other taxes ----------------------------------------------------------------

// The groups of one contribution (PIS or COFINS): the rate and "other" groups carry the same
// values, the untaxed group only its CST; the quantity group is not read.
void LeContribuicao(const IXMLNode& Grupo, const char* Aliq, const char* NT, const char* Outr, const char* Taxa,
                    const char* Valor, QString& CST, double& vBC, double& p, double& v) {
  auto le = [&](const IXMLNode& g) {
    if (!Presente(Tx(g, "CST"))) return;
    CST = Tx(g, "CST");
    vBC = Nr(g, "vBC");
    p = Nr(g, Taxa);
    v = Nr(g, Valor);
  };
  le(Sub(Grupo, Aliq));
  if (IXMLNode g = Sub(Grupo, NT); Presente(Tx(g, "CST"))) CST = Tx(g, "CST");
  le(Sub(Grupo, Outr));
}

void LeOutrosImpostos(const IXMLNode& det, TProduto* p) {
  IXMLNode imp = Sub(det, "imposto");
  TImposto* t = p->Imposto();
  IXMLNode ii = Sub(imp, "II");
  t->II()->vII = Nr(ii, "vII");
  t->II()->vDespAdu = Nr(ii, "vDespAdu");
  IXMLNode ipi = Sub(imp, "IPI");
  if (IXMLNode g = Sub(ipi, "IPITrib"); Presente(Tx(g, "CST"))) {
    t->IPI()->SetCST(Tx(g, "CST"));
    t->IPI()->vBC = Nr(g, "vBC");
    t->IPI()->pIPI = Nr(g, "pIPI");
    t->IPI()->vIPI = Nr(g, "vIPI");
  }
  if (IXMLNode g = Sub(ipi, "IPINT"); Presente(Tx(g, "CST"))) t->IPI()->SetCST(Tx(g, "CST"));
  TPIS* pis = t->Pis();
  LeContribuicao(Sub(imp, "PIS"), "PISAliq", "PISNT", "PISOutr", "pPIS", "vPIS", pis->CST, pis->vBC, pis->pPIS,
                 pis->vPIS);
  IXMLNode pisst = Sub(imp, "PISST");
  t->PisST()->vBC = Nr(pisst, "vBC");
  t->PisST()->pPIS = Nr(pisst, "pPIS");
  t->PisST()->vPIS = Nr(pisst, "vPIS");
  TCOFINS* cof = t->Cofins();
  LeContribuicao(Sub(imp, "COFINS"), "COFINSAliq", "COFINSNT", "COFINSOutr", "pCOFINS", "vCOFINS", cof->CST, cof->vBC,
                 cof->pCOFINS, cof->vCOFINS);
  IXMLNode cofinsst = Sub(imp, "COFINSST");
  t->CofinsST()->vBC = Nr(cofinsst, "vBC");
  t->CofinsST()->pCOFINS = Nr(cofinsst, "pCOFINS");
  t->CofinsST()->vCOFINS = Nr(cofinsst, "vCOFINS");
  IXMLNode iss = Sub(imp, "ISSQN");
  t->ISSQN()->vBC = Nr(iss, "vBC");
  t->ISSQN()->vAliq = Nr(iss, "vAliq");
  t->ISSQN()->vISSQN = Nr(iss, "vISSQN");
  t->ISSQN()->cMunFG = Inteiro(Tx(iss, "cMunFG"));
  t->ISSQN()->cListServ = Tx(iss, "cListServ");
  t->ISSQN()->vISSRet = Nr(iss, "vISSRet");  // from 3.10 on
  IXMLNode devol = Sub(det, "impostoDevol");
  p->ImpostoDevolvido()->pDevol = Nr(devol, "pDevol");
  p->ImpostoDevolvido()->vIPIDevol = Numero(Tx(devol, {"IPI", "vIPIDevol"}));
}

// ---- Layout 4.00 only: the consumption-tax reform groups, through the typed 4.00 binding ----

// The child group of that tag when the document has it; null otherwise.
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
  auto total = XMLCast<TXMLTotal>(Sub(L.Inf, "total"));
  if (!total) return;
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

// ---- Items ---------------------------------------------------------------------------------

void LeProd(const IXMLNode& x, TProduto* p) {
  p->SetcProd(Tx(x, "cProd"));
  p->cEAN = Tx(x, "cEAN");
  p->SetxProd(Tx(x, "xProd"));
  p->SetNCM(Tx(x, "NCM"));
  p->CEST = Tx(x, "CEST");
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
  p->indTot = Inteiro(Tx(x, "indTot"), 1);
  p->indBemMovelUsado = Tx(x, "indBemMovelUsado");
  p->SetxPed(Tx(x, "xPed"));
  p->nItemPed = Tx(x, "nItemPed");
  // The import declaration: the first DI and its first addition (a DI without one fails).
  if (IXMLNode di = Sub(x, "DI")) {
    TDI* d = p->DI();
    d->nDI = Tx(di, "nDI");
    d->dDI = Data(Tx(di, "dDI"));
    d->xLocDesemb = Tx(di, "xLocDesemb");
    d->UFDesemb = Tx(di, "UFDesemb");
    d->dDesemb = Data(Tx(di, "dDesemb"));
    d->cExportador = Tx(di, "cExportador");
    IXMLNode adi = Sub(di, "adi");
    if (!adi) throw EXMLDocError(QStringLiteral("An import declaration without an addition"));
    d->nAdicao = Inteiro(Tx(adi, "nAdicao"));
    d->nSeqAdic = Inteiro(Tx(adi, "nSeqAdic"));
    d->cFabricante = Tx(adi, "cFabricante");
    d->vDescDI = Nr(adi, "vDescDI");
  }
  if (IXMLNode c = Sub(x, "gCred")) {
    p->CCredPresumido = Tx(c, "cCredPresumido");
    p->PCredPresumido = Nr(c, "pCredPresumido");
    p->VCredPresumido = Nr(c, "vCredPresumido");
  }
  p->nFCI = Tx(x, "nFCI");
  IXMLNode v = Sub(x, "veicProd");
  TVeiculos* ve = p->veicProd();
  switch (Inteiro(Tx(v, "tpOp"))) {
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
  ve->anoMod = Inteiro(Tx(v, "anoMod"));
  ve->anoFab = Inteiro(Tx(v, "anoFab"));
  ve->tpPint = Tx(v, "tpPint");
  ve->tpVeic = Inteiro(Tx(v, "tpVeic"));
  ve->espVeic = Inteiro(Tx(v, "espVeic"));
  ve->VIN = Tx(v, "VIN");
  ve->condVeic = Inteiro(Tx(v, "condVeic"));
  ve->cMod = Tx(v, "cMod");
  ve->cCorDENATRAN = Tx(v, "cCorDENATRAN");
  ve->lota = Inteiro(Tx(v, "lota"));
  ve->tpRest = Inteiro(Tx(v, "tpRest"));
  const QString anp = Tx(x, {"comb", "cProdANP"});
  if (!anp.isEmpty()) p->cProdANP = anp;
}

void LeDet(TLeitura& L) {
  for (const IXMLNode& det : Todos(L.Inf, "det")) {
    IXMLNode prod = Sub(det, "prod");
    if (!Presente(Tx(prod, "cProd"))) continue;
    // Built aside and handed to the note's list only once complete: a failure inside the item
    // leaves no half-read item behind.
    auto p = std::make_unique<TProduto>();
    LeProd(prod, p.get());
    LeICMS(Sub(det, {"imposto", "ICMS"}), p->Imposto()->ICMS(), L.Leiaute);
    LeOutrosImpostos(det, p.get());
    try {
      p->SetinfAdProd(Tx(det, "infAdProd"));
    } catch (const Exception&) {
      p->SetinfAdProd(QString());
    }
    p->vItem = Nr(det, "vItem");
    if (L.Atual()) LeReforma(XMLCast<TXMLDet>(det), p.get());
    L.Nota.Produtos().Add(std::move(p));
  }
}

// ---- Totals --------------------------------------------------------------------------------

void LeTotal(TLeitura& L) {
  IXMLNode total = Sub(L.Inf, "total");
  IXMLNode icms = Sub(total, "ICMSTot");
  TTotalICMS* t = L.Nota.TotalICMS();
  t->vBC = Nr(icms, "vBC");
  t->vICMS = Nr(icms, "vICMS");
  t->vICMSDeson = Nr(icms, "vICMSDeson");  // from 3.10 on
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
  IXMLNode iss = Sub(total, "ISSQNtot");
  TTotalISSQN* s = L.Nota.TotalISSQN();
  s->vServ = Nr(iss, "vServ");
  s->vBC = Nr(iss, "vBC");
  s->vISS = Nr(iss, "vISS");
  s->vPIS = Nr(iss, "vPIS");
  s->vCOFINS = Nr(iss, "vCOFINS");
  s->vISSRet = Nr(iss, "vISSRet");
  IXMLNode ret = Sub(total, "retTrib");
  TTotalRetencaoTributos* r = L.Nota.TotalRetencaoTributos();
  r->vRetPIS = Nr(ret, "vRetPIS");
  r->vRetCOFINS = Nr(ret, "vRetCOFINS");
  r->vRetCSLL = Nr(ret, "vRetCSLL");
  r->vBCIRRF = Nr(ret, "vBCIRRF");
  r->vIRRF = Nr(ret, "vIRRF");
  r->vBCRetPrev = Nr(ret, "vBCRetPrev");
  r->vRetPrev = Nr(ret, "vRetPrev");
  L.Nota.TotalISeletivo()->vIS = Numero(Tx(total, {"ISTot", "vIS"}));
}

// ---- Transport and billing -----------------------------------------------------------------

void LeTransp(TLeitura& L) {
  IXMLNode transp = Sub(L.Inf, "transp");
  TFrete* f = L.Nota.Frete();
  // One table for every layout: "2" is freight by a third party in 3.10 as in the others.
  const QString mod = Tx(transp, "modFrete");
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
  IXMLNode tr = Sub(transp, "transporta");
  f->SetxNome(Tx(tr, "xNome"));
  f->SetxEnder(Tx(tr, "xEnder"));
  f->SetxMun(Tx(tr, "xMun"));
  f->UF = Tx(tr, "UF");
  f->SetIE(Tx(tr, "IE"));
  // The person type first: the carrier's number is filled to 14 digits for a company, 11 for a
  // person.
  const QString cnpj = Tx(tr, "CNPJ");
  if (!cnpj.trimmed().isEmpty()) {
    f->TipoPessoa = tpPessoaJuridica;
    f->SetCNPFCPF(cnpj);
  } else {
    f->TipoPessoa = tpPessoaFisica;
    f->SetCNPFCPF(Tx(tr, "CPF"));
  }
  IXMLNode ret = Sub(transp, "retTransp");
  f->vServ = Nr(ret, "vServ");
  f->vBCRet = Nr(ret, "vBCRet");
  f->pICMSRet = Nr(ret, "pICMSRet");
  f->vICMSRet = Nr(ret, "vICMSRet");
  f->CFOP = Tx(ret, "CFOP");
  f->cMunFG = Inteiro(Tx(ret, "cMunFG"));
  IXMLNode veic = Sub(transp, "veicTransp");
  f->placa = Tx(veic, "placa");
  f->UFPlaca = Tx(veic, "UF");
  f->RNTC = Tx(veic, "RNTC");
  if (IXMLNode v = Sub(transp, "vol")) {
    f->qVol = Inteiro(Tx(v, "qVol"));
    f->esp = Tx(v, "esp");
    f->marca = Tx(v, "marca");
    f->nVol = Tx(v, "nVol");
    f->pesoL = Nr(v, "pesoL");
    f->pesoB = Nr(v, "pesoB");
  }
}

void LeCobr(TLeitura& L) {
  for (const IXMLNode& d : Todos(Sub(L.Inf, "cobr"), "dup")) {
    const QString nDup = Tx(d, "nDup");
    if (nDup.trimmed().isEmpty()) continue;
    auto t = std::make_unique<TTitulo>();
    t->nDup = nDup;
    t->dVenc = Data(Tx(d, "dVenc"));
    t->vDup = Nr(d, "vDup");
    L.Nota.Titulos().Add(std::move(t));
  }
}

// ---- Additional information and purchase ---------------------------------------------------

void NovaObs(TNotaFiscalEletronica& Nota, const QString& Campo, const QString& Texto) {
  TObsCont* o = Nota.ObsCont().Add();
  o->xCampo = Campo;
  o->xTexto = Texto;
}

// The program's own print options ("KEY=VALUE;..." in the obsCont "OBSQEL"): each known key sets
// its option and is kept as an entry of the note's ObsCont.
void DecodificaOpcoes(TNotaFiscalEletronica& N, const QString& Opcoes) {
  const int campos = ContaOcorrencias(Opcoes, QStringLiteral(";")) + 1;
  for (int j = 1; j <= campos; ++j) {
    const QString campo = ExtraiCampo(Opcoes, j, u';');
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

void LeInfAdic(TLeitura& L) {
  TNotaFiscalEletronica& N = L.Nota;
  IXMLNode adic = Sub(L.Inf, "infAdic");
  N.SetinfAdFisco(Tx(adic, "infAdFisco"));
  N.SetinfCpl(Tx(adic, "infCpl"));
  if (L.Atual()) {
    for (const IXMLNode& pr : Todos(adic, "procRef")) {
      const QString nProc = Tx(pr, "nProc");
      if (!nProc.isEmpty()) N.NProc = nProc;
      const QString ind = Tx(pr, "indProc");
      if (!ind.isEmpty()) N.IndProc = StrToInt(ind);  // not a whole number: the reading fails
      const QString ato = Tx(pr, "tpAto");
      if (!ato.isEmpty()) N.TpAto = ato;
    }
  }
  N.ImpPerDesc = false;
  N.ImpValDesc = false;
  N.ImpTotDesc = false;
  N.ImpDtHrSaida = false;
  N.ImpCRT = QStringLiteral("N");
  const std::vector<IXMLNode> obs = Todos(adic, "obsCont");
  auto campo = [](const IXMLNode& o) { return o ? o->GetAttribute(QStringLiteral("xCampo")) : QString(); };
  QString opcoes;
  if (L.Leiaute == lt200) {
    // The first obsCont holds the options; the DPEC registration is the obsFisco so named (the
    // note's other observations for the tax authority are no registration).
    IXMLNode primeira = obs.empty() ? nullptr : obs.front();
    if (campo(primeira) != u"OBSQEL") N.ImpTotDesc = true;
    opcoes = Tx(primeira, "xTexto");
    N.RegDpec.clear();
    for (const IXMLNode& o : Todos(adic, "obsFisco"))
      if (campo(o) == u"REGDPEC") {
        N.RegDpec = Tx(o, "xTexto");
        break;
      }
  } else if (L.Leiaute == lt310) {
    // The first obsCont holds the options; the DPEC registration is the obsCont so named (the
    // payment entries the writer puts between them are no registration).
    if (!obs.empty()) {
      bool propria = campo(obs[0]) == u"OBSQEL";
      opcoes = Tx(obs[0], "xTexto");
      if (obs.size() > 1) propria = propria || campo(obs[1]) == u"OBSQEL";
      for (const IXMLNode& o : obs)
        if (campo(o) == u"REGDPEC") {
          N.RegDpec = Tx(o, "xTexto");
          break;
        }
      if (!propria) N.ImpTotDesc = true;
    }
  } else if (!obs.empty()) {
    bool propria = false;
    for (const IXMLNode& o : obs) {
      const QString c = campo(o);
      if (c == u"OBSQEL") propria = true;
      if (c.startsWith(u"PAG"))
        NovaObs(N, c, Tx(o, "xTexto"));
      else
        opcoes = Tx(o, "xTexto");
    }
    if (!propria) N.ImpTotDesc = true;
    if (obs.size() > 1) N.RegDpec = Tx(obs[1], "xTexto");
  }
  DecodificaOpcoes(N, opcoes);
}

void LeCompra(TLeitura& L) {
  IXMLNode compra = Sub(L.Inf, "compra");
  TCompra* c = L.Nota.Compra();
  c->xNEmp = Tx(compra, "xNEmp");
  c->SetxPed(Tx(compra, "xPed"));
  c->xCont = Tx(compra, "xCont");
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

constexpr TXMLDocOptions OpcoesLeitura = XMLBindingOptions | doReadOnly;

// How a layout's binding binds an nfeProc: a parsed document, or a text.
struct TLigacao {
  const char* Versao;  // the envelope version the layout takes; null: any
  IXMLNode (*Documento)(const IXMLDocument&);
  IXMLNode (*Texto)(const QByteArray&);
};

const TLigacao Ligacao400{"4.00", [](const IXMLDocument& d) -> IXMLNode { return GetnfeProc(d); },
                          [](const QByteArray& t) -> IXMLNode { return GetnfeProcData(t, OpcoesLeitura); }};
const TLigacao Ligacao310{
    nullptr, [](const IXMLDocument& d) -> IXMLNode { return procNFe_v310::GetnfeProc(d); },
    [](const QByteArray& t) -> IXMLNode { return procNFe_v310::GetnfeProcData(t, OpcoesLeitura); }};
const TLigacao Ligacao200{
    nullptr, [](const IXMLDocument& d) -> IXMLNode { return procNFe_v200::GetnfeProc(d); },
    [](const QByteArray& t) -> IXMLNode { return procNFe_v200::GetnfeProcData(t, OpcoesLeitura); }};

// An envelope of the published namespace (of the layout's version when it asks for one), whatever
// the order or quoting of its attributes.
bool EhEnvelope(const IXMLNode& No, const char* Versao) {
  return ElementoNFe(No, "nfeProc") && No->GetNamespaceURI() == QLatin1String(TargetNamespace) &&
         (!Versao || No->GetAttribute(QStringLiteral("versao")) == QLatin1String(Versao));
}

// Binds the parsed document read-only through the layout's binding: an nfeProc envelope (the
// root, or the first one inside another envelope such as XmlB2B) with its protocol; otherwise
// the first NFe, wrapped in an nfeProc of its own (so without protocol). Returns the nfeProc.
IXMLNode Vincula(const IXMLDocument& doc, const TLigacao& Ligacao, const char* VersaoEnvelope) {
  IXMLNode raiz = doc->GetDocumentElement();
  if (EhEnvelope(raiz, Ligacao.Versao)) {
    doc->SetOptions(OpcoesLeitura);
    return Ligacao.Documento(doc);
  }
  IXMLNode envelope = Procura(raiz, "nfeProc");
  if (EhEnvelope(envelope, Ligacao.Versao)) return Ligacao.Texto(envelope->GetXML());
  IXMLNode nfe = Procura(raiz, "NFe");
  if (!nfe) throw EXMLDocError(QStringLiteral("The document holds no NFe element"));
  const QByteArray envolto = QByteArrayLiteral("<nfeProc versao=\"") + VersaoEnvelope +
                             QByteArrayLiteral("\" xmlns=\"") + TargetNamespace + QByteArrayLiteral("\">") +
                             nfe->GetXML() + QByteArrayLiteral("</nfeProc>");
  return Ligacao.Texto(envolto);
}

// The first child element of that local name.
IXMLNode FilhoNFe(const IXMLNode& No, const char* Nome) {
  for (IXMLNode c = No && No->GetHasChildNodes() ? No->GetChildNodes()->Get(0) : nullptr; c; c = c->NextSibling())
    if (ElementoNFe(c, Nome)) return c;
  return nullptr;
}

// The layout of a parsed document: the versao attribute of the infNFe of the NFe the readers
// read (the envelope's, else the first NFe of the document); empty without one.
QString VersaoDoDocumento(const IXMLDocument& doc) {
  IXMLNode raiz = doc->GetDocumentElement();
  IXMLNode envelope = Procura(raiz, "nfeProc");
  IXMLNode nfe = envelope ? FilhoNFe(envelope, "NFe") : nullptr;
  if (!nfe) nfe = Procura(raiz, "NFe");
  IXMLNode inf = FilhoNFe(nfe, "infNFe");
  return inf ? inf->GetAttribute(QStringLiteral("versao")) : QString();
}

// A text that does not parse is read by nobody; the note's version is then the one named by the
// start tag of the infNFe inside its first whole NFe element, if any.
QString VersaoDoTextoMalformado(const QString& Xml) {
  static const QRegularExpression inicio(QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?infNFe[\\s/>][^>]*"));
  static const QRegularExpression versao(QStringLiteral("\\sversao\\s*=\\s*[\"']([^\"']*)[\"']"));
  const QRegularExpressionMatch tag = inicio.match(ExtraiTagXML(Xml, QStringLiteral("NFe"), true));
  if (!tag.hasMatch()) return QString();
  const QRegularExpressionMatch v = versao.match(tag.captured(0));
  return v.hasMatch() ? v.captured(1) : QString();
}

// Only the line breaks with the blank of indentation after them go: blanks inside values stay.
// The B2B wrapper is renamed so that its name is not taken for the nfeProc inside it.
QString Preparado(const QString& Xml) {
  QString Texto = Xml;
  Texto.replace(QStringLiteral("\r\n "), QString());
  Texto.replace(QStringLiteral("nfeProcB2B"), QStringLiteral("XmlB2B"), Qt::CaseInsensitive);
  return Texto;
}

// The whole reading of one layout: the envelope and its protocol, the key, then the groups.
void Le(TNotaFiscalEletronica& Nota, const IXMLDocument& Documento, TLeiaute Leiaute) {
  if (!Documento) throw EXMLDocError(QStringLiteral("The text is not a well-formed XML document"));
  const TLigacao& ligacao = Leiaute == lt400 ? Ligacao400 : Leiaute == lt310 ? Ligacao310 : Ligacao200;
  const char* versao = Leiaute == lt400 ? "4.00" : Leiaute == lt310 ? "3.10" : "2.00";
  TLeitura L{Nota, Leiaute, Vincula(Documento, ligacao, versao), nullptr};
  L.Inf = Sub(L.Proc, {"NFe", "infNFe"});
  if (!L.Inf) throw EXMLDocError(QStringLiteral("The NFe element holds no infNFe"));
  LeProtNFe(L);
  Nota.SetChaveDeAcesso(L.Inf->GetAttribute(QStringLiteral("Id")).mid(3, 44));
  LeIde(L);
  LeEmit(L);
  LeDest(L);
  LeDet(L);
  LeTotal(L);
  if (L.Atual()) LeTotaisReforma(L);
  LeTransp(L);
  LeCobr(L);
  LeInfAdic(L);
  if (L.Atual()) {
    LeCompra(L);
    LeRetiradaEntrega(L);
  }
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
    // The text is parsed once; the layout is the versao of its infNFe (none: layout 2.00).
    IXMLDocument documento;
    QString Versao;
    try {
      documento = LoadXMLData(Preparado(Xml).toUtf8());
      Versao = VersaoDoDocumento(documento);
    } catch (const EXMLDocError& e) {
      qCInfo(lcLeituraNFe) << "NF-e text not parsed:" << e.what();
      documento.reset();
      Versao = VersaoDoTextoMalformado(Xml);
    }
    if (Versao == u"3.10")
      LeXmlV310(documento);
    else if (Versao == u"4.00")
      LeXmlV400(documento);
    else
      LeXmlV200(documento);
    if (Versao == u"1.10") FNota->Versao = tv110;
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

// Each layout reader sets the note's version first (it survives a failed reading) and turns any
// failure into the one error text.
void TNFeSerializer::LeXmlV400(const std::shared_ptr<TXMLDocument>& Documento) {
  FNota->Versao = tv400;
  try {
    Le(*FNota, Documento, lt400);
  } catch (const std::exception& e) {
    qCInfo(lcLeituraNFe) << "NF-e 4.00 reading failed:" << e.what();
    FErroXML = ErroMontarNota;
  }
}

void TNFeSerializer::LeXmlV310(const std::shared_ptr<TXMLDocument>& Documento) {
  FNota->Versao = tv310;
  try {
    Le(*FNota, Documento, lt310);
  } catch (const std::exception& e) {
    qCInfo(lcLeituraNFe) << "NF-e 3.10 reading failed:" << e.what();
    FErroXML = ErroMontarNota;
  }
}

// Layout 2.00 also takes what no other reader claims (1.10 and unknown versions).
void TNFeSerializer::LeXmlV200(const std::shared_ptr<TXMLDocument>& Documento) {
  FNota->Versao = tv200;
  try {
    Le(*FNota, Documento, lt200);
  } catch (const std::exception& e) {
    qCInfo(lcLeituraNFe) << "NF-e 2.00 reading failed:" << e.what();
    FErroXML = ErroMontarNota;
  }
}
