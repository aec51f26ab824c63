/*
 * Builds an inventory-adjustment note in memory and, separately, dresses the written text of a
 * note with a signature of the right shape. NotaAjuste fills the header and the parties, then adds
 * the items in a loop that also sums their amounts, and writes the totals from those sums at the
 * end. Its amounts follow from the item index alone, so equal arguments give equal notes. Assinado
 * works on text, after the object has been turned into XML, and shares no state with the builder.
 */
#include "NotaAjusteTeste.h"

#include "util/QelUtils.h"

// The caller owns the returned note. Numero feeds both the note number and the random code; Itens
// of zero leaves the item loop unrun and the totals at zero.
std::unique_ptr<TNotaFiscalEletronica> NotaAjuste(int Itens, int Numero, TTipoAjuste Tipo) {
  auto n = std::make_unique<TNotaFiscalEletronica>();
  n->Versao = tv400;
  n->TimeZone = -3;
  TIde& ide = *n->Identificacao();
  ide.cUF = 42;
  // The offset keeps the code at eight digits for small numbers: note 5 gets 10000005.
  ide.cNF = 10000000 + Numero;
  ide.SetnatOp(QStringLiteral("Ajuste de estoque - ICMS-ST para ICMS normal"));
  ide.modNF = QStringLiteral("55");
  ide.serie = 1;
  ide.nNF = Numero;
  // A fixed emission date keeps the note reproducible; NotaAmostra overwrites it with the current
  // time before a note goes to the local authority.
  ide.dhEmi = EncodeDate(2026, 12, 17) + EncodeTime(9, 30, 0, 0);
  ide.tpNF = tnEntrada;
  ide.idDest = 1;
  ide.cMunFG = 4205407;
  ide.tpImp = tiRetrato;
  ide.tpEmis = feNormal;
  ide.tpAmb = taHomologacao;
  ide.finNFe = fnAjuste;
  ide.indFinal = QStringLiteral("0");
  ide.indPres = QStringLiteral("9");
  ide.verProc = QStringLiteral("QuarnKovoSavrel 1.0");
  // Issuer and recipient carry the same CNPJ, because the company issues the adjustment to itself,
  // so one address filler serves both.
  auto endereco = [](TEndereco& a) {
    a.SetxLgr(QStringLiteral("Avenida das Concessionárias"));
    a.Setnro(QStringLiteral("1500"));
    a.SetxBairro(QStringLiteral("Centro"));
    a.cMun = 4205407;
    a.SetxMun(QStringLiteral("Florianópolis"));
    a.SetUF(QStringLiteral("SC"));
    a.CEP = 88010000;
    a.cPais = 1058;
    a.SetxPais(QStringLiteral("BRASIL"));
    a.fone = QStringLiteral("4833334444");
  };
  TEmitente& e = *n->Emitente();
  e.SetCNPJ(QStringLiteral("11222333000181"));
  e.SetxNome(QStringLiteral("Revenda de Veículos Teste Ltda"));
  endereco(*e.enderEmit());
  e.IE = QStringLiteral("253346251");
  e.CRT = QStringLiteral("3");
  TDestinatario& d = *n->Destinatario();
  d.TipoPessoa = tpPessoaJuridica;
  d.SetCNPJCPF(QStringLiteral("11222333000181"));
  d.SetxNome(QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
  endereco(*d.enderDest());
  d.indIEDest = QStringLiteral("1");
  d.SetIE(QStringLiteral("253 346 251"));
  double vProd = 0, vBC = 0, vICMS = 0;
  for (int i = 1; i <= Itens; ++i) {
    TProduto* p = n->Produtos().Add();
    const bool veiculo = Tipo == TTipoAjuste::taVeiculos;
    // The index is padded to six digits: part 1 is P000001, vehicle 12 is V000012.
    p->SetcProd(QStringLiteral("%1%2").arg(veiculo ? u"V" : u"P").arg(i, 6, 10, QChar(u'0')));
    p->SetxProd(veiculo ? QStringLiteral("VEICULO NOVO MODELO %1").arg(i)
                        : QStringLiteral("PEÇA DE REPOSIÇÃO %1").arg(i));
    p->SetNCM(veiculo ? QStringLiteral("87032310") : QStringLiteral("87089990"));
    p->CFOP = QStringLiteral("1949");
    p->uCom = QStringLiteral("UN");
    // Parts vary in quantity from 1 to 7 and in price from 12.34 to 24.34. Item 1 is 2 x 13.34 =
    // 26.68 and item 2 is 3 x 14.34 = 43.02.
    p->qCom = veiculo ? 1 : (i % 7) + 1;
    p->vUnCom = veiculo ? 98765.43 : 12.34 + i % 13;
    p->vProd = ArredondaValor(-2, p->qCom * p->vUnCom);
    p->uTrib = p->uCom;
    p->qTrib = p->qCom;
    p->vUnTrib = p->vUnCom;
    p->indTot = 1;
    if (veiculo) {
      TVeiculos& v = *p->veicProd();
      v.tpOp = toOutros;
      // The fifteen fixed characters plus two digits make the seventeen of a chassis number. The
      // digits are the index modulo 100, so items 1 and 101 share a chassis.
      v.chassi = QStringLiteral("9BWZZZ377VT0042%1").arg(i % 100, 2, 10, QChar(u'0'));
      v.cCor = QStringLiteral("01");
      v.SetxCor(QStringLiteral("Branco"));
      v.pot = QStringLiteral("110");
      v.CM3 = QStringLiteral("1598");
      v.pesoL = QStringLiteral("1100.0000");
      v.pesoB = QStringLiteral("1200.0000");
      v.nSerie = QStringLiteral("123456789");
      v.tpComb = QStringLiteral("16");
      v.nMotor = QStringLiteral("MOT123456");
      v.CMKG = QStringLiteral("1.5000");
      v.dist = QStringLiteral("2600");
      v.anoMod = 2026;
      v.anoFab = 2026;
      v.tpPint = QStringLiteral("S");
      v.tpVeic = 6;
      v.espVeic = 1;
      v.VIN = QStringLiteral("N");
      v.condVeic = 1;
      v.cMod = QStringLiteral("123456");
      v.cCorDENATRAN = QStringLiteral("10");
      v.lota = 5;
      v.tpRest = 0;
    }
    TIcms& c = *p->Imposto()->ICMS();
    c.orig = QStringLiteral("0");
    c.SetCST(QStringLiteral("90"));
    c.modBC = miValorOperacao;
    c.vBC = p->vProd;
    c.pICMS = 17;
    // Tax is rounded per item before it is summed, so the total equals the sum of the printed
    // values: 4.54 for item 1 and 7.31 for item 2 give 11.85.
    c.vICMS = ArredondaValor(-2, c.vBC * 17 / 100);
    p->Imposto()->Pis()->CST = QStringLiteral("98");
    p->Imposto()->Cofins()->CST = QStringLiteral("98");
    vProd += p->vProd;
    vBC += c.vBC;
    vICMS += c.vICMS;
  }
  TTotalICMS& t = *n->TotalICMS();
  // The sums are rounded again because adding doubles leaves binary residue; the local authority
  // compares these totals with the items to the cent.
  t.vBC = ArredondaValor(-2, vBC);
  t.vICMS = ArredondaValor(-2, vICMS);
  t.vProd = ArredondaValor(-2, vProd);
  t.vNF = t.vProd;
  n->Frete()->modFrete = pcSemFrete;
  // The ampersand and the accented letters make the XML writer escape and encode this text.
  n->SetinfCpl(QStringLiteral("Crédito de ICMS do estoque em 31/03/2020 & mudança de regime (Decreto 479/2020)"));
  n->RespTecnico()->CNPJ = QStringLiteral("11222333000181");
  n->RespTecnico()->XContato = QStringLiteral("Suporte Quarn");
  n->RespTecnico()->Email = QStringLiteral("suporte@quarn.com.br");
  n->RespTecnico()->Fone = QStringLiteral("4833335555");
  return n;
}

namespace {

// The %1 takes the bare 44-digit key, since the NFe prefix is already in the reference. Digest and
// signature values only fill their places in the layout and do not verify.
const char* const AssinaturaDeTeste =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"#NFe%1\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
    "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
    "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA</X509Certificate>"
    "</X509Data></KeyInfo></Signature>";

}  // namespace

QString Assinado(const QString& Xml, const QString& Chave) {
  QString r = Xml;
  // The signature has to be the last child of NFe, so it goes right before the last closing tag.
  // Xml must contain that tag.
  const qsizetype fim = r.lastIndexOf(QStringLiteral("</NFe>"));
  r.insert(fim, QString::fromLatin1(AssinaturaDeTeste).arg(Chave));
  return r;
}
