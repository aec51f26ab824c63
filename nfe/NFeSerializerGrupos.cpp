#include "nfe/NFeSerializerGrupos.h"

#include "nfe/NFeSerializer.h"
#include "util/QelTexto.h"

namespace NFeGrupos {

namespace {

QString Txt(long long v) { return QString::number(v); }

bool EmBranco(const QString& v) { return v.trimmed().isEmpty(); }

// The rates of the ICMS groups: two decimals up to layout 3.10, four from 4.00 on.
const char* PadraoTaxaICMS(TLeiaute Leiaute) { return Leiaute == lt400 ? "0.0000" : "0.00"; }

QString TaxaICMS(double Valor, TLeiaute Leiaute) { return Numero(PadraoTaxaICMS(Leiaute), Valor); }

// The digit of the ST base mode; msValorOperacao has none before layout 4.00 (there it is "6").
QString DigitoModBCST(TModDetBaseCalculoICMSST Modo, TLeiaute Leiaute) {
  return Modo == msValorOperacao && Leiaute != lt400 ? QString() : Txt(static_cast<int>(Modo));
}

QString ModBCSTObrigatorio(TModDetBaseCalculoICMSST Modo, const QString& CST, TLeiaute Leiaute) {
  const QString d = DigitoModBCST(Modo, Leiaute);
  if (d.isEmpty())
    throw ENFeEscrita(
        QStringLiteral("A modalidade da base de cálculo do ICMS-ST do CST %1 não existe neste leiaute.").arg(CST));
  return d;
}

// The poverty fund of the operation (layout 4.00 only), when it has a rate; ICMS00 has no base
// of its own for it.
void GeraFCP(const IXMLNode& g, const TIcms& c, TLeiaute Leiaute, bool ComBase) {
  if (Leiaute != lt400 || !(c.pFCP > 0)) return;
  if (ComBase) Escreve(g, "vBCFCP", Numero("0.00", c.vBCFCP));
  Escreve(g, "pFCP", TaxaICMS(c.pFCP, Leiaute));
  Escreve(g, "vFCP", Numero("0.00", c.vFCP));
}

// The poverty fund of the ST (layout 4.00 only), when it has a rate.
void GeraFCPST(const IXMLNode& g, const TIcms& c, TLeiaute Leiaute) {
  if (Leiaute != lt400 || !(c.pFCPST > 0)) return;
  Escreve(g, "vBCFCPST", Numero("0.00", c.vBCFCPST));
  Escreve(g, "pFCPST", TaxaICMS(c.pFCPST, Leiaute));
  Escreve(g, "vFCPST", Numero("0.00", c.vFCPST));
}

// ST part shared by ICMS10, 30, 70 and 90.
void GeraST(const IXMLNode& g, const TIcms& c, const QString& CST, TLeiaute Leiaute) {
  Escreve(g, "modBCST", ModBCSTObrigatorio(c.modBCST, CST, Leiaute));
  if (c.pMVAST > 0) Escreve(g, "pMVAST", TaxaICMS(c.pMVAST, Leiaute));
  if (c.pRedBCST > 0) Escreve(g, "pRedBCST", TaxaICMS(c.pRedBCST, Leiaute));
  Escreve(g, "vBCST", Numero("0.00", c.vBCST));
  Escreve(g, "pICMSST", TaxaICMS(c.pICMSST, Leiaute));
  Escreve(g, "vICMSST", Numero("0.00", c.vICMSST));
  GeraFCPST(g, c, Leiaute);
}

void GeraProprio(const IXMLNode& g, const TIcms& c, bool ComReducao, TLeiaute Leiaute) {
  Escreve(g, "modBC", Txt(static_cast<int>(c.modBC)));
  if (ComReducao) Escreve(g, "pRedBC", TaxaICMS(c.pRedBC, Leiaute));
  Escreve(g, "vBC", Numero("0.00", c.vBC));
  Escreve(g, "pICMS", TaxaICMS(c.pICMS, Leiaute));
  Escreve(g, "vICMS", Numero("0.00", c.vICMS));
}

// The desonerated amount and its reason, when both are set: in layouts 3.10 and 4.00 as
// vICMSDeson; in layout 2.00 only ICMS40 carries it, as vICMS (Grupo40 tells whether this group
// is ICMS40). Layout 4.00 adds whether it is deducted, when the model says.
void GeraDesoneracao(const IXMLNode& g, const TIcms& c, TLeiaute Leiaute, bool Grupo40) {
  if (c.motDesICMS.trimmed().isEmpty() || !(c.vICMSDeson > 0)) return;
  if (Leiaute == lt200 && !Grupo40) return;
  Escreve(g, Leiaute == lt200 ? "vICMS" : "vICMSDeson", Numero("0.00", c.vICMSDeson));
  Escreve(g, "motDesICMS", c.motDesICMS);
  if (Leiaute == lt400) EscreveOpcional(g, "indDeduzDeson", c.indDeduzDeson);
}

// The ST retained earlier in the chain (ICMS60, ICMSSN500): base and value always; layout 4.00
// adds the rate borne by the final consumer, the substitute's own ICMS, the retained poverty
// fund and the effective values, each when the model has them.
void GeraRetido(const IXMLNode& g, const TIcms& c, TLeiaute Leiaute) {
  Escreve(g, "vBCSTRet", Numero("0.00", c.vBCSTRet));
  if (Leiaute == lt400) {
    Escreve(g, "pST", TaxaICMS(c.pST, Leiaute));
    if (c.vICMSSubstituto > 0) Escreve(g, "vICMSSubstituto", Numero("0.00", c.vICMSSubstituto));
  }
  Escreve(g, "vICMSSTRet", Numero("0.00", c.vICMSSTRet));
  if (Leiaute != lt400) return;
  if (c.pFCPSTRet > 0) {
    Escreve(g, "vBCFCPSTRet", Numero("0.00", c.vBCFCPSTRet));
    Escreve(g, "pFCPSTRet", TaxaICMS(c.pFCPSTRet, Leiaute));
    Escreve(g, "vFCPSTRet", Numero("0.00", c.vFCPSTRet));
  }
  if (c.vBCEfet > 0) {
    Escreve(g, "pRedBCEfet", TaxaICMS(c.pRedBCEfet, Leiaute));
    Escreve(g, "vBCEfet", Numero("0.00", c.vBCEfet));
    Escreve(g, "pICMSEfet", TaxaICMS(c.pICMSEfet, Leiaute));
    Escreve(g, "vICMSEfet", Numero("0.00", c.vICMSEfet));
  }
}

void Cabecalho(const IXMLNode& g, const TIcms& c, const char* Campo, const QString& Codigo) {
  Escreve(g, "orig", c.orig.isEmpty() ? QStringLiteral("0") : c.orig);
  Escreve(g, Campo, Codigo);
}

void GeraNormal(const IXMLNode& icms, const TIcms& c, TLeiaute Leiaute) {
  const QString& cst = c.CST();
  if (cst == u"00") {
    auto g = Filho(icms, "ICMS00");
    Cabecalho(g, c, "CST", cst);
    GeraProprio(g, c, false, Leiaute);
    GeraFCP(g, c, Leiaute, false);
  } else if (cst == u"10") {
    auto g = Filho(icms, "ICMS10");
    Cabecalho(g, c, "CST", cst);
    GeraProprio(g, c, false, Leiaute);
    GeraFCP(g, c, Leiaute, true);
    GeraST(g, c, cst, Leiaute);
  } else if (cst == u"20") {
    auto g = Filho(icms, "ICMS20");
    Cabecalho(g, c, "CST", cst);
    GeraProprio(g, c, true, Leiaute);
    GeraFCP(g, c, Leiaute, true);
    GeraDesoneracao(g, c, Leiaute, false);
  } else if (cst == u"30") {
    auto g = Filho(icms, "ICMS30");
    Cabecalho(g, c, "CST", cst);
    GeraST(g, c, cst, Leiaute);
    GeraDesoneracao(g, c, Leiaute, false);
  } else if (cst == u"40" || cst == u"41" || cst == u"50") {
    auto g = Filho(icms, "ICMS40");
    Cabecalho(g, c, "CST", cst);
    GeraDesoneracao(g, c, Leiaute, true);
  } else if (cst == u"51") {
    auto g = Filho(icms, "ICMS51");
    Cabecalho(g, c, "CST", cst);
    Escreve(g, "modBC", Txt(static_cast<int>(c.modBC)));
    if (c.pRedBC > 0) Escreve(g, "pRedBC", TaxaICMS(c.pRedBC, Leiaute));
    if (c.vBC > 0) Escreve(g, "vBC", Numero("0.00", c.vBC));
    if (c.pICMS > 0) Escreve(g, "pICMS", TaxaICMS(c.pICMS, Leiaute));
    // Layout 4.00 carries the operation's ICMS and the deferred part before the value due.
    if (Leiaute == lt400) {
      if (c.vICMSOp > 0) Escreve(g, "vICMSOp", Numero("0.00", c.vICMSOp));
      if (c.pDif > 0) Escreve(g, "pDif", TaxaICMS(c.pDif, Leiaute));
      if (c.vICMSDif > 0) Escreve(g, "vICMSDif", Numero("0.00", c.vICMSDif));
    }
    if (c.vICMS > 0) Escreve(g, "vICMS", Numero("0.00", c.vICMS));
    GeraFCP(g, c, Leiaute, true);
  } else if (cst == u"60") {
    auto g = Filho(icms, "ICMS60");
    Cabecalho(g, c, "CST", cst);
    GeraRetido(g, c, Leiaute);
  } else if (cst == u"70") {
    auto g = Filho(icms, "ICMS70");
    Cabecalho(g, c, "CST", cst);
    GeraProprio(g, c, true, Leiaute);
    GeraFCP(g, c, Leiaute, true);
    GeraST(g, c, cst, Leiaute);
    GeraDesoneracao(g, c, Leiaute, false);
  } else if (cst == u"90") {
    auto g = Filho(icms, "ICMS90");
    Cabecalho(g, c, "CST", cst);
    Escreve(g, "modBC", Txt(static_cast<int>(c.modBC)));
    Escreve(g, "vBC", Numero("0.00", c.vBC));
    if (c.pRedBC > 0) Escreve(g, "pRedBC", TaxaICMS(c.pRedBC, Leiaute));
    Escreve(g, "pICMS", TaxaICMS(c.pICMS, Leiaute));
    Escreve(g, "vICMS", Numero("0.00", c.vICMS));
    GeraFCP(g, c, Leiaute, true);
    // The ST block is optional here; its mode is required once it is written.
    if (c.modBCST != msValorOperacao || DifereDeZero(c.vBCST) || DifereDeZero(c.vICMSST)) GeraST(g, c, cst, Leiaute);
    // Only layout 4.00 has the desoneration in this group.
    if (Leiaute == lt400) GeraDesoneracao(g, c, Leiaute, false);
  } else {
    throw ENFeEscrita(QStringLiteral("CST de ICMS \"%1\" desconhecido para o regime normal.").arg(cst));
  }
}

// The ST part of the Simples Nacional groups: no pMVAST and no pRedBCST.
void GeraSTSimples(const IXMLNode& g, const TIcms& c, const QString& CSOSN, TLeiaute Leiaute) {
  const QString modo = DigitoModBCST(c.modBCST, Leiaute);
  if (modo.isEmpty())
    throw ENFeEscrita(
        QStringLiteral("A modalidade da base de cálculo do ICMS-ST do CSOSN %1 não existe neste leiaute.").arg(CSOSN));
  Escreve(g, "modBCST", modo);
  Escreve(g, "vBCST", Numero("0.00", c.vBCST));
  Escreve(g, "pICMSST", TaxaICMS(c.pICMSST, Leiaute));
  Escreve(g, "vICMSST", Numero("0.00", c.vICMSST));
  GeraFCPST(g, c, Leiaute);
}

// The credit the Simples Nacional issuer grants (ICMSSN101, 201 and 900): its own rate and
// value, as the model holds them.
void GeraCredito(const IXMLNode& g, const TIcms& c, TLeiaute Leiaute) {
  Escreve(g, "pCredSN", TaxaICMS(c.pCredSN, Leiaute));
  Escreve(g, "vCredICMSSN", Numero("0.00", c.vCredICMSSN));
}

void GeraSimples(const IXMLNode& icms, const TIcms& c, TLeiaute Leiaute) {
  const QString& cso = c.CST();
  // CSOSN 203 (exempt within the Simples, with ST) joins 202 from layout 4.00 on; the earlier
  // layouts have no group for it.
  const bool st202 = cso == u"202" || (cso == u"203" && Leiaute == lt400);
  if (cso == u"101") {
    auto g = Filho(icms, "ICMSSN101");
    Cabecalho(g, c, "CSOSN", cso);
    GeraCredito(g, c, Leiaute);
  } else if (cso == u"102" || cso == u"103" || cso == u"300" || cso == u"400") {
    Cabecalho(Filho(icms, "ICMSSN102"), c, "CSOSN", cso);
  } else if (cso == u"201" || st202) {
    auto g = Filho(icms, cso == u"201" ? "ICMSSN201" : "ICMSSN202");
    Cabecalho(g, c, "CSOSN", cso);
    GeraSTSimples(g, c, cso, Leiaute);
    if (cso == u"201") GeraCredito(g, c, Leiaute);
  } else if (cso == u"500") {
    auto g = Filho(icms, "ICMSSN500");
    Cabecalho(g, c, "CSOSN", cso);
    GeraRetido(g, c, Leiaute);
  } else if (cso == u"900") {
    auto g = Filho(icms, "ICMSSN900");
    Cabecalho(g, c, "CSOSN", cso);
    // The own block travels whole (modBC, vBC, pICMS, vICMS), as the layout requires.
    if (c.vBC > 0) {
      Escreve(g, "modBC", Txt(static_cast<int>(c.modBC)));
      Escreve(g, "vBC", Numero("0.00", c.vBC));
      Escreve(g, "pICMS", TaxaICMS(c.pICMS, Leiaute));
      Escreve(g, "vICMS", Numero("0.00", c.vICMS));
    }
    const bool st = !(c.vBC > 0) || c.vBCST > 0;
    if (st) GeraSTSimples(g, c, cso, Leiaute);
    // The credit follows the ST block, and travels on its own when the note grants one.
    if (st || DifereDeZero(c.pCredSN) || DifereDeZero(c.vCredICMSSN)) GeraCredito(g, c, Leiaute);
  } else if (cso == u"203") {
    throw ENFeEscrita(QStringLiteral("CSOSN \"203\" não tem grupo de ICMS neste leiaute."));
  } else {
    throw ENFeEscrita(QStringLiteral("CSOSN \"%1\" desconhecido para o Simples Nacional.").arg(cso));
  }
}

enum TGrupoContribuicao { gcAliq, gcQtde, gcNT, gcOutr };

TGrupoContribuicao GrupoContribuicao(const QString& CST, const char* Tributo) {
  static const QStringList Aliq = {QStringLiteral("01"), QStringLiteral("02")};
  static const QStringList NT = {QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("06"),
                                 QStringLiteral("07"), QStringLiteral("08"), QStringLiteral("09")};
  if (Aliq.contains(CST)) return gcAliq;
  if (CST == u"03") return gcQtde;
  if (NT.contains(CST)) return gcNT;
  bool ok = false;
  const int n = CST.toInt(&ok);
  if (ok && CST.size() == 2 &&
      (n == 49 || (n >= 50 && n <= 56) || (n >= 60 && n <= 67) || (n >= 70 && n <= 75) || n == 98 || n == 99))
    return gcOutr;
  throw ENFeEscrita(QStringLiteral("CST de %1 \"%2\" desconhecido.").arg(QLatin1String(Tributo), CST));
}

// The rates of IPI, PIS and COFINS: two decimals up to layout 3.10, four in 4.00.
const char* PadraoAliquota(TLeiaute Leiaute) { return Leiaute == lt400 ? "0.0000" : "0.00"; }

void GeraContribuicao(const IXMLNode& Imposto, const char* Tributo, const QString& CSTInformado, double vBC,
                      double Aliquota, double Valor, TLeiaute Leiaute) {
  // Without a CST layout 4.00 writes the "other operations" code 49; layout 3.10 writes no group
  // (the item writer of 2.00, where the group is required, refuses the item first).
  if (Leiaute != lt400 && CSTInformado.trimmed().isEmpty()) return;
  const QString cst = CSTInformado.isEmpty() ? QStringLiteral("49") : CSTInformado;
  const QByteArray t(Tributo);
  const QByteArray pAliq = "p" + t, vTrib = "v" + t;
  const TGrupoContribuicao grupo = GrupoContribuicao(cst, Tributo);
  auto raiz = Filho(Imposto, Tributo);
  switch (grupo) {
    case gcAliq:
    case gcOutr: {
      auto g = Filho(raiz, (t + (grupo == gcAliq ? "Aliq" : "Outr")).constData());
      Escreve(g, "CST", cst);
      Escreve(g, "vBC", Numero("0.00", vBC));
      Escreve(g, pAliq.constData(), Numero(PadraoAliquota(Leiaute), Aliquota));
      Escreve(g, vTrib.constData(), Numero("0.00", Valor));
      break;
    }
    case gcQtde: {
      // The object model carries no quantity base: a quantity CST has no group to fill.
      throw ENFeEscrita(
          QStringLiteral("CST de %1 \"03\" (por quantidade) sem base em quantidade.").arg(QLatin1String(Tributo)));
    }
    case gcNT:
      Escreve(Filho(raiz, (t + "NT").constData()), "CST", cst);
      break;
  }
}

}  // namespace

IXMLNode Filho(const IXMLNode& Pai, const char* Tag) {
  IXMLNode n = Pai->GetChildNodes()->FindNode(QString::fromLatin1(Tag));
  return n ? n : Pai->AddChild(QString::fromLatin1(Tag));
}

IXMLNode Novo(const IXMLNode& Pai, const char* Tag) { return Pai->AddChild(QString::fromLatin1(Tag)); }

void Escreve(const IXMLNode& No, const char* Tag, const QString& Valor) {
  if (EmBranco(Valor))
    throw ENFeEscrita(QStringLiteral("O elemento obrigatório \"%1\" de \"%2\" está vazio.")
                          .arg(QLatin1String(Tag), No->GetLocalName()));
  No->SetChildValue(QString::fromLatin1(Tag), Valor);
}

void EscreveOpcional(const IXMLNode& No, const char* Tag, const QString& Valor) {
  if (!EmBranco(Valor)) No->SetChildValue(QString::fromLatin1(Tag), Valor);
}

QString Lido(const IXMLNode& No, std::initializer_list<const char*> Caminho) {
  IXMLNode n = XMLFindPath(No, Caminho);
  return n ? n->GetText() : QString();
}

QString Identificador(const QString& CNPJCPF) {
  for (QChar c : CNPJCPF)
    if (c != u'0' && !c.isSpace()) return CNPJCPF;
  return QString();
}

QString Numero(const char* Padrao, double Valor) { return TNFeSerializer::FormataNumero(QLatin1String(Padrao), Valor); }

bool DifereDeZero(double Valor) { return Valor > 0.001 || Valor < -0.001; }

void GeraNFref(const IXMLNode& Ide, const TListaObjetos<TNFref>& Referencias, TLeiaute Leiaute) {
  int i = 0;
  for (const auto& r : Referencias) {
    ++i;
    auto x = Novo(Ide, "NFref");
    bool algum = false;
    if (!EmBranco(r->refNFe)) {
      Escreve(x, "refNFe", r->refNFe);
      algum = true;
    }
    if (r->RefNF()->cUF != 0) {
      const TRefNF& f = *r->RefNF();
      auto g = Filho(x, "refNF");
      Escreve(g, "cUF", Txt(f.cUF));
      Escreve(g, "AAMM", f.AAMM);
      Escreve(g, "CNPJ", f.CNPJ);
      Escreve(g, "mod", f.modelo);
      Escreve(g, "serie", Txt(f.serie));
      Escreve(g, "nNF", Txt(f.nNF));
      algum = true;
    }
    if (r->RefNFP()->cUF != 0) {
      const TRefNFP& f = *r->RefNFP();
      auto g = Filho(x, "refNFP");
      Escreve(g, "cUF", Txt(f.cUF));
      Escreve(g, "AAMM", f.AAMM);
      Escreve(g, f.CNPJCPF.size() < 12 ? "CPF" : "CNPJ", f.CNPJCPF);
      Escreve(g, "IE", f.IE);
      Escreve(g, "mod", f.modelo);
      Escreve(g, "serie", Txt(f.serie));
      Escreve(g, "nNF", Txt(f.nNF));
      algum = true;
    }
    if (!r->RefECF()->modelo.isEmpty()) {
      auto g = Filho(x, "refECF");
      Escreve(g, "mod", r->RefECF()->modelo);
      Escreve(g, "nECF", r->RefECF()->nECF);
      Escreve(g, "nCOO", r->RefECF()->nCOO);
      algum = true;
    }
    if (Leiaute == lt400 && !r->RefNFeSig.isEmpty()) {
      Escreve(x, "refNFeSig", r->RefNFeSig);
      algum = true;
    }
    if (!algum)
      throw ENFeEscrita(
          QStringLiteral("O documento referenciado %1 não tem nenhum grupo que este leiaute escreva.").arg(i));
  }
}

void GeraEndereco(const IXMLNode& x, const TEndereco& a, TLeiaute Leiaute, bool PaisComoGuardado) {
  Escreve(x, "xLgr", a.xLgr());
  Escreve(x, "nro", a.nro());
  EscreveOpcional(x, "xCpl", a.xCpl());
  Escreve(x, "xBairro", a.xBairro());
  Escreve(x, "cMun", Txt(a.cMun));
  Escreve(x, "xMun", a.xMun());
  Escreve(x, "UF", a.UF());
  Escreve(x, "CEP", Numero("00000000", a.CEP));
  Escreve(x, "cPais", Txt(a.cPais || PaisComoGuardado ? a.cPais : 1058));
  if (Leiaute == lt200)
    EscreveOpcional(x, "xPais", a.xPais());
  else
    Escreve(x, "xPais", a.xPais().isEmpty() ? QStringLiteral("BRASIL") : a.xPais());
  EscreveOpcional(x, "fone", a.fone);
}

QString CodigoRegime(const QString& CRT, TLeiaute Leiaute) {
  if (CRT.isEmpty()) return QStringLiteral("3");
  if (CRT == u"1" || CRT == u"2" || CRT == u"3") return CRT;
  throw ENFeEscrita(QStringLiteral("O regime tributário (CRT) \"%1\" do emitente não existe no leiaute %2.")
                        .arg(CRT, Leiaute == lt200 ? QStringLiteral("2.00") : QStringLiteral("3.10")));
}

void GeraVeiculo(const IXMLNode& Prod, const TVeiculos& v, TLeiaute Leiaute) {
  const bool v400 = Leiaute == lt400;
  auto x = Filho(Prod, "veicProd");
  Escreve(x, "tpOp", Txt(v.tpOp + 1 == 4 ? 0 : v.tpOp + 1));
  Escreve(x, "chassi", v.chassi);
  Escreve(x, "cCor", v.cCor);
  Escreve(x, "xCor", v.xCor());
  Escreve(x, "pot", v.pot);
  Escreve(x, "cilin", v.CM3);
  Escreve(x, "pesoL", v.pesoL);
  Escreve(x, "pesoB", v.pesoB);
  Escreve(x, "nSerie", v.nSerie);
  Escreve(x, "tpComb", v.tpComb);
  Escreve(x, "nMotor", v.nMotor);
  Escreve(x, "CMT", v.CMKG);
  Escreve(x, "dist", v.dist);
  // Layouts 2.00 and 3.10 write the years with four digits.
  Escreve(x, "anoMod", v400 ? Txt(v.anoMod) : Numero("0000", v.anoMod));
  Escreve(x, "anoFab", v400 ? Txt(v.anoFab) : Numero("0000", v.anoFab));
  Escreve(x, "tpPint", v.tpPint);
  // Layouts 2.00 and 3.10 write the vehicle type as its plain number, 4.00 with two digits.
  Escreve(x, "tpVeic", v400 ? Numero("00", v.tpVeic) : Txt(v.tpVeic));
  Escreve(x, "espVeic", Txt(v.espVeic));
  Escreve(x, "VIN", v.VIN.isEmpty() ? QStringLiteral("N") : v.VIN);
  Escreve(x, "condVeic", Txt(v.condVeic));
  Escreve(x, "cMod", v.cMod);
  Escreve(x, "cCorDENATRAN", v.cCorDENATRAN.isEmpty() ? QStringLiteral("99") : v.cCorDENATRAN);
  Escreve(x, "lota", Txt(v.lota));
  Escreve(x, "tpRest", Txt(v.tpRest));
}

void GeraDI(const IXMLNode& Prod, const TDI& d, TLeiaute Leiaute) {
  if (d.dDI <= 0 || d.dDesemb <= 0)
    throw ENFeEscrita(
        QStringLiteral("A declaração de importação %1 não tem a data de registro ou a de desembaraço.").arg(d.nDI));
  auto x = Novo(Prod, "DI");
  Escreve(x, "nDI", d.nDI);
  Escreve(x, "dDI", TNFeSerializer::FormataData(d.dDI));
  Escreve(x, "xLocDesemb", NormalizaTextoUnicode(d.xLocDesemb, QString(), false));
  Escreve(x, "UFDesemb", d.UFDesemb);
  Escreve(x, "dDesemb", TNFeSerializer::FormataData(d.dDesemb));
  if (Leiaute != lt200) {
    Escreve(x, "tpViaTransp", d.tpViaTransp);
    if (d.tpViaTransp == u"1") Escreve(x, "vAFRMM", Numero("0.00", d.vAFRMM));
    // The import is always on the issuer's own order (intermediation "3"): the issuer's CNPJ
    // and state as written in emit, whatever the declaration holds. An issuer identified by CPF
    // has no CNPJ to write (the element is optional, an empty one is not valid).
    Escreve(x, "tpIntermedio", QStringLiteral("3"));
    const IXMLNode inf = Prod->GetParentNode() ? Prod->GetParentNode()->GetParentNode() : IXMLNode();
    if (inf) {
      EscreveOpcional(x, "CNPJ", Lido(inf, {"emit", "CNPJ"}));
      EscreveOpcional(x, "UFTerceiro", Lido(inf, {"emit", "enderEmit", "UF"}));
    }
  }
  Escreve(x, "cExportador", d.cExportador);
  auto adi = Novo(x, "adi");
  Escreve(adi, "nAdicao", Txt(d.nAdicao));
  Escreve(adi, "nSeqAdic", Txt(d.nSeqAdic));
  Escreve(adi, "cFabricante", d.cFabricante);
  if (d.vDescDI > 0) Escreve(adi, "vDescDI", Numero("0.00", d.vDescDI));
}

void GeraICMS(const IXMLNode& Imposto, const TIcms& Icms, const QString& CRT, TLeiaute Leiaute) {
  auto icms = Filho(Imposto, "ICMS");
  // Only the Simples Nacional (CRT 1) and the individual micro-entrepreneur (4) use the CSOSN;
  // the normal regime (3, and an unset CRT, written 3) and the Simples issuer above its gross
  // revenue sublimit (2) write the CST's group.
  if (CRT == u"1" || CRT == u"4")
    GeraSimples(icms, Icms, Leiaute);
  else
    GeraNormal(icms, Icms, Leiaute);
}

namespace {

const QStringList& CodigosIPITrib() {
  static const QStringList Trib = {QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("50"),
                                   QStringLiteral("99")};
  return Trib;
}

const QStringList& CodigosIPINT() {
  static const QStringList NT = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
                                 QStringLiteral("05"), QStringLiteral("51"), QStringLiteral("52"), QStringLiteral("53"),
                                 QStringLiteral("54"), QStringLiteral("55")};
  return NT;
}

}  // namespace

bool TemGrupoIPI(const TIPI& ipi, const QString& CFOP, TLeiaute Leiaute) {
  const QString& cst = ipi.CST();
  if (Leiaute == lt400) return !cst.isEmpty() && (DifereDeZero(ipi.vIPI) || !ipi.cEnq.isEmpty());
  // Layouts 2.00 and 3.10: an item with an IPI value, an untaxed code (01-05, 51-55), the
  // unconditionally taxed exit (50) and an import with a code carry the group; a taxed code
  // 00, 49 or 99 without value does not. An import without a code has no group to write.
  const bool comCST = !cst.trimmed().isEmpty();
  const bool grupoPorCodigo = CodigosIPINT().contains(cst) || cst == u"50";
  return (comCST && ipi.vIPI != 0) || grupoPorCodigo || (comCST && CFOP.startsWith(u'3'));
}

void GeraIPI(const IXMLNode& Imposto, const TIPI& ipi, const QString& CFOP, TLeiaute Leiaute) {
  const QStringList& Trib = CodigosIPITrib();
  const QStringList& NT = CodigosIPINT();
  const QString& cst = ipi.CST();
  if (!TemGrupoIPI(ipi, CFOP, Leiaute)) return;
  if (!Trib.contains(cst) && !NT.contains(cst))
    throw ENFeEscrita(QStringLiteral("CST de IPI \"%1\" desconhecido.").arg(cst));
  auto g = Filho(Imposto, "IPI");
  EscreveOpcional(g, "clEnq", ipi.clEnq);
  EscreveOpcional(g, "CNPJProd", ipi.CNPJProd);
  EscreveOpcional(g, "cSelo", ipi.cSelo);
  // The number of seals: in layouts 2.00 and 3.10 whenever there are any, in 4.00 with a seal code.
  if (Leiaute == lt400) {
    if (!ipi.cSelo.isEmpty()) Escreve(g, "qSelo", Txt(static_cast<long long>(ipi.qSelo)));
  } else if (ipi.qSelo > 0) {
    Escreve(g, "qSelo", Numero("0", ipi.qSelo));
  }
  Escreve(g, "cEnq", ipi.cEnq.isEmpty() ? QStringLiteral("999") : ipi.cEnq);
  if (Trib.contains(cst)) {
    auto t = Filho(g, "IPITrib");
    Escreve(t, "CST", cst);
    Escreve(t, "vBC", Numero("0.00", ipi.vBC));
    Escreve(t, "pIPI", Numero(PadraoAliquota(Leiaute), ipi.pIPI));
    // Layouts 2.00 and 3.10 write the IPI of CST 99 (other exits) as zero, whatever the model holds.
    Escreve(t, "vIPI", Leiaute != lt400 && cst == u"99" ? QStringLiteral("0.00") : Numero("0.00", ipi.vIPI));
  } else {
    Escreve(Filho(g, "IPINT"), "CST", cst);
  }
}

void GeraII(const IXMLNode& Imposto, const TII& ii, const QString& CFOP) {
  if (ii.vII == 0 && !CFOP.startsWith(u'3')) return;
  auto g = Filho(Imposto, "II");
  Escreve(g, "vBC", Numero("0.00", ii.vBC));
  Escreve(g, "vDespAdu", Numero("0.00", ii.vDespAdu));
  Escreve(g, "vII", Numero("0.00", ii.vII));
  Escreve(g, "vIOF", Numero("0.00", ii.vIOF));
}

void GeraPIS(const IXMLNode& Imposto, const TPIS& p, TLeiaute Leiaute) {
  GeraContribuicao(Imposto, "PIS", p.CST, p.vBC, p.pPIS, p.vPIS, Leiaute);
}

void GeraCOFINS(const IXMLNode& Imposto, const TCOFINS& c, TLeiaute Leiaute) {
  GeraContribuicao(Imposto, "COFINS", c.CST, c.vBC, c.pCOFINS, c.vCOFINS, Leiaute);
}

namespace {

void GeraContribuicaoST(const IXMLNode& Imposto, const char* Grupo, const char* Taxa, const char* Valor, double vBC,
                        double p, double v) {
  if (!DifereDeZero(vBC) && !DifereDeZero(p) && !DifereDeZero(v)) return;
  auto g = Filho(Imposto, Grupo);
  Escreve(g, "vBC", Numero("0.00", vBC));
  Escreve(g, Taxa, Numero("0.00", p));
  Escreve(g, Valor, Numero("0.00", v));
}

}  // namespace

void GeraPISST(const IXMLNode& Imposto, const TPISST& s) {
  GeraContribuicaoST(Imposto, "PISST", "pPIS", "vPIS", s.vBC, s.pPIS, s.vPIS);
}

void GeraCOFINSST(const IXMLNode& Imposto, const TCOFINSST& s) {
  GeraContribuicaoST(Imposto, "COFINSST", "pCOFINS", "vCOFINS", s.vBC, s.pCOFINS, s.vCOFINS);
}

}  // namespace NFeGrupos

// The referenced documents of each layout's writer, inside the ide it has written; the rule is
// one for the three layouts (GeraNFref).
void TNFeSerializer::GeraNFrefV200() {
  NFeGrupos::GeraNFref(NFeGrupos::Filho(FInfEscrita, "ide"), FNota->Identificacao()->NFref(), NFeGrupos::lt200);
}

void TNFeSerializer::GeraNFrefV310() {
  NFeGrupos::GeraNFref(NFeGrupos::Filho(FInfEscrita, "ide"), FNota->Identificacao()->NFref(), NFeGrupos::lt310);
}

void TNFeSerializer::GeraNFrefV400() {
  NFeGrupos::GeraNFref(NFeGrupos::Filho(FInfEscrita, "ide"), FNota->Identificacao()->NFref(), NFeGrupos::lt400);
}
