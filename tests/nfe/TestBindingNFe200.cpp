// The NF-e 2.00 binding: every published 2.00 sample binds (a bare NFe once wrapped in an
// nfeProc) and reads back the values of the file, keeps its canonical form when bound and
// serialised; writes skip blank values except where the layout's unit writes every text; the first
// "obsCont", "obsFisco" and "deduc" through its member and every one through the child list; a normal sale built through the classes
// validates against the official 2.00 schema.

#include <gtest/gtest.h>

#include <QDir>

#include "nfe/bindings/procNFe_v200/procNFe_v200.h"
#include "tests/nfe/ApoioXml.h"
#include "tests/support/AmostrasPublicadas.h"

// A namespace of its own: the binding names stay apart from the other binding tests'
// when several test files are compiled together.
namespace testeBindingNFe200 {
using namespace procNFe_v200;

namespace {

struct Amostra200 {
  const char* arquivo;
  const char* id;
  const char* nNF;
  const char* emitente;
  const char* destinatario;
  int itens;
  const char* cProdUltimo;
  const char* cstICMSUltimo;  // ICMS00; empty: a service item
  const char* vNF;
  const char* nProt;  // empty: a bare NFe
  const char* digest;
};

const Amostra200 kAmostras200[] = {
    {"nfe200-nfe-01.xml", "NFe35101158716523000119550010000000011003000000", "1", "58716523000119", "02536490000170", 1,
     "2470BCB90", "00", "833.12", "", "i8Cwf3gx3uZV8nOQQdjnMC764tk="},
    {"nfe200-proc-01.xml", "NFe35140222257735000138552443253123071430458314", "325312307", "22257735000138",
     "64542918000145", 2, "F0003657", "00", "3742.20", "812978964386859", "RGFuZmVTaGFycA=="},
    {"nfe200-proc-icmsst-02.xml", "NFe11101284613439000180550010000004881093997017", "488", "84613439000180",
     "04428897000100", 2, "MAO 0002", "", "540.00", "311100000046263", "DGTa0m6/dOui5S46nfHyqifBZ1U="},
};

QByteArray Texto200(const Amostra200& a) {
  QByteArray texto = ReadFile(Refdata(QStringLiteral("samples/") + a.arquivo));
  if (*a.nProt) return texto;
  const qsizetype ini = texto.indexOf("<NFe");
  const qsizetype fim = texto.lastIndexOf("</NFe>");
  return "<nfeProc versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + texto.mid(ini, fim + 6 - ini) +
         "</nfeProc>";
}

// Each test that reads a published sample skips without them.
class BindingNFe200 : public ::testing::Test {};

}  // namespace

TEST_F(BindingNFe200, EverySampleBindsAndReadsBackTheValuesOfTheFile) {
  QUARN_PULA_SEM_AMOSTRAS();
  ASSERT_EQ(QDir(Refdata("samples")).entryList({"nfe200-*.xml"}).size(), static_cast<int>(std::size(kAmostras200)));
  for (const Amostra200& a : kAmostras200) {
    SCOPED_TRACE(a.arquivo);
    IXMLTNfeProc proc = GetnfeProcData(Texto200(a), XMLBindingOptions | doReadOnly);
    const QByteArray antes = proc->GetOwnerDocument()->SaveToXML();
    IXMLInfNFe inf = proc->Get_NFe()->Get_infNFe();
    EXPECT_EQ(inf->Get_Id(), a.id);
    EXPECT_EQ(inf->Get_versao(), "2.00");
    EXPECT_EQ(inf->Get_ide()->Get_nNF(), a.nNF);
    EXPECT_EQ(inf->Get_emit()->Get_CNPJ(), a.emitente);
    EXPECT_EQ(inf->Get_dest()->Get_CNPJ(), a.destinatario);
    ASSERT_EQ(inf->Get_det()->GetCount(), a.itens);
    IXMLDet ultimo = inf->Get_det()->Items(a.itens - 1);
    EXPECT_EQ(ultimo->Get_nItem(), QString::number(a.itens));
    EXPECT_EQ(ultimo->Get_prod()->Get_cProd(), a.cProdUltimo);
    if (*a.cstICMSUltimo) {
      EXPECT_EQ(ultimo->Get_imposto()->Get_ICMS()->Get_ICMS00()->Get_CST(), a.cstICMSUltimo);
    } else {
      EXPECT_EQ(ultimo->Get_imposto()->Get_ISSQN()->Get_cListServ(), "108");
    }
    EXPECT_EQ(inf->Get_total()->Get_ICMSTot()->Get_vNF(), a.vNF);
    EXPECT_EQ(proc->Get_protNFe()->Get_infProt()->Get_nProt(), a.nProt);
    if (*a.nProt) {
      EXPECT_EQ(proc->Get_protNFe()->Get_infProt()->Get_chNFe(), QString(a.id).mid(3));
    }
    IXMLSignatureType sig = proc->Get_NFe()->Get_Signature();
    EXPECT_EQ(sig->GetNamespaceURI(), "http://www.w3.org/2000/09/xmldsig#");
    EXPECT_EQ(sig->Get_SignedInfo()->Get_Reference()->Get_DigestValue(), a.digest);
    EXPECT_EQ(sig->Get_SignedInfo()->Get_Reference()->Get_URI(), "#" + QString(a.id));
    EXPECT_EQ(proc->GetOwnerDocument()->SaveToXML(), antes);
  }
}

TEST_F(BindingNFe200, BoundAndSerialisedWithoutReadsTheSampleKeepsItsCanonicalForm) {
  QUARN_PULA_SEM_AMOSTRAS();
  for (const Amostra200& a : kAmostras200) {
    SCOPED_TRACE(a.arquivo);
    const QByteArray texto = Texto200(a);
    const QByteArray esperado = CanonicalForm(LoadXMLData(texto)->GetDocumentElement());
    IXMLTNfeProc proc = GetnfeProcData(texto);
    EXPECT_EQ(CanonicalForm(GetnfeProcData(proc->GetOwnerDocument()->SaveToXML())), esperado);
  }
}

// The observations and the deductions are single members: the member gives the first element of
// its tag every time (making one, empty, where there is none), and the node's generic child list
// reaches every one of them, typed as its class.
TEST_F(BindingNFe200, EveryObservationAndDeductionIsReachable) {
  const QByteArray texto =
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><NFe><infNFe><infAdic>"
      "<obsCont xCampo=\"a\"><xTexto>1</xTexto></obsCont><obsCont xCampo=\"b\"><xTexto>2</xTexto></obsCont>"
      "<obsCont xCampo=\"c\"><xTexto>3</xTexto></obsCont>"
      "<obsFisco xCampo=\"d\"><xTexto>4</xTexto></obsFisco><obsFisco xCampo=\"e\"><xTexto>5</xTexto></obsFisco>"
      "</infAdic><cana><deduc><xDed>x</xDed><vDed>1.00</vDed></deduc><deduc><xDed>y</xDed><vDed>2.00</vDed></deduc>"
      "</cana></infNFe></NFe></nfeProc>";
  IXMLTNfeProc proc = GetnfeProcData(texto, XMLBindingOptions | doReadOnly);
  IXMLInfNFe inf = proc->Get_NFe()->Get_infNFe();
  IXMLInfAdic adic = inf->Get_infAdic();
  for (int vez = 0; vez < 2; ++vez) {
    IXMLObsCont primeira = adic->Get_obsCont();
    EXPECT_EQ(primeira->Get_xCampo(), "a");
    EXPECT_EQ(primeira->Get_xTexto(), "1");
    EXPECT_EQ(adic->Get_obsFisco()->Get_xTexto(), "4");
    EXPECT_EQ(inf->Get_cana()->Get_deduc()->Get_vDed(), "1.00");
  }
  // Every element of a tag, in document order, through the generic child list.
  auto Todos = [](const IXMLNode& pai, const QString& tag) {
    std::vector<IXMLNode> r;
    IXMLNodeList filhos = pai->GetChildNodes();
    for (int i = 0; i < filhos->GetCount(); ++i)
      if (filhos->Get(i)->GetLocalName() == tag) r.push_back(filhos->Get(i));
    return r;
  };
  const std::vector<IXMLNode> obs = Todos(adic, "obsCont");
  ASSERT_EQ(obs.size(), 3u);
  auto terceira = std::dynamic_pointer_cast<TXMLObsCont>(obs[2]);
  ASSERT_TRUE(terceira);
  EXPECT_EQ(terceira->Get_xCampo(), "c");
  EXPECT_EQ(terceira->Get_xTexto(), "3");
  const std::vector<IXMLNode> fisco = Todos(adic, "obsFisco");
  ASSERT_EQ(fisco.size(), 2u);
  ASSERT_TRUE(std::dynamic_pointer_cast<TXMLObsFisco>(fisco[1]));
  EXPECT_EQ(std::dynamic_pointer_cast<TXMLObsFisco>(fisco[1])->Get_xTexto(), "5");
  const std::vector<IXMLNode> deducoes = Todos(inf->Get_cana(), "deduc");
  ASSERT_EQ(deducoes.size(), 2u);
  ASSERT_TRUE(std::dynamic_pointer_cast<TXMLDeduc>(deducoes[1]));
  EXPECT_EQ(std::dynamic_pointer_cast<TXMLDeduc>(deducoes[1])->Get_vDed(), "2.00");

  // Written: the member makes the first element and finds it again; an empty xTexto is written
  // in obsCont and skipped in obsFisco; a second observation goes through the node itself.
  IXMLInfNFe nova = NewnfeProc()->Get_NFe()->Get_infNFe();
  IXMLInfAdic adicNova = nova->Get_infAdic();
  adicNova->Get_obsCont()->Set_xCampo("");
  adicNova->Get_obsCont()->Set_xTexto("");
  adicNova->Get_obsFisco()->Set_xTexto("");
  adicNova->Get_obsFisco()->Set_xCampo("REGDPEC");
  auto segunda = std::dynamic_pointer_cast<TXMLObsCont>(adicNova->AddChild("obsCont"));
  ASSERT_TRUE(segunda);
  segunda->Set_xTexto("dois");
  EXPECT_EQ(adicNova->Get_obsCont()->Get_xTexto(), "");
  nova->Get_cana()->Set_safra("2026");
  IXMLDeduc deduc = nova->Get_cana()->Get_deduc();  // appended, empty, after the last child
  const char* const esperado =
      "<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infAdic><obsCont xCampo=\"\"><xTexto></xTexto>"
      "</obsCont><obsFisco xCampo=\"REGDPEC\"/><obsCont><xTexto>dois</xTexto></obsCont></infAdic>"
      "<cana><safra>2026</safra><deduc/></cana></infNFe>";
  EXPECT_EQ(nova->GetXML().toStdString(), esperado);

  // A published note's observation, through the member.
  if (PastaAmostrasPublicadas().isEmpty()) return;
  IXMLTNfeProc amostra = GetnfeProcData(Texto200(kAmostras200[0]), XMLBindingOptions | doReadOnly);
  EXPECT_FALSE(amostra->Get_NFe()->Get_infNFe()->Get_infAdic()->Get_obsCont()->Get_xCampo().isEmpty());
}

TEST(BindingNFe200Regras, WritesSkipBlankValuesWhereTheUnitSaysSo) {
  IXMLTNfeProc proc = NewnfeProc();
  proc->Set_versao(" ");  // the envelope's version skips a blank
  IXMLInfNFe inf = proc->Get_NFe()->Get_infNFe();
  inf->Set_versao("");
  inf->Set_Id("\t");
  IXMLEmit emitente = inf->Get_emit();
  emitente->Set_xFant("  ");  // skipped
  emitente->Set_CNPJ(" 1 ");  // written as given
  emitente->Set_CNPJ("");     // skipped: the value stays
  emitente->Set_IE("");       // skipped
  IXMLDet det = inf->Get_det()->Add();
  det->Set_nItem("");      // this attribute's write never skips
  det->Set_infAdProd("");  // nor this text's
  EXPECT_EQ(proc->GetXML(),
            "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe><emit><CNPJ> 1 </CNPJ></emit>"
            "<det nItem=\"\"><infAdProd></infAdProd></det></infNFe></NFe></nfeProc>");
  // The protocol and the signature write every text.
  IXMLTProtNFe prot = proc->Get_protNFe();
  prot->Get_infProt()->Set_nProt("");
  proc->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Set_DigestValue("");
  EXPECT_TRUE(proc->GetXML().contains("<nProt></nProt>"));
  EXPECT_TRUE(proc->GetXML().contains("<DigestValue></DigestValue>"));
  // Blank is made of spaces and control characters only: a no-break space is a value.
  IXMLIde ide = NewnfeProc()->Get_NFe()->Get_infNFe()->Get_ide();
  ide->Set_natOp(QString(QChar(0x00A0)));
  ide->Set_xJust(QStringLiteral("\x01\x1f \r\n"));
  EXPECT_EQ(ide->GetXML(), QStringLiteral("<ide xmlns=\"http://www.portalfiscal.inf.br/nfe\"><natOp>\u00A0</natOp></ide>"));
}

TEST(BindingNFe200Regras, InsertOutOfRangeFailsAndTheRootsAreTheLayoutsOwn) {
  IXMLInfNFe inf = NewNFe()->Get_infNFe();
  inf->Get_ide()->Set_cUF("42");
  EXPECT_THROW(inf->Get_det()->Insert(2), EXMLDocError);
  EXPECT_THROW(inf->Get_det()->Insert(-2), EXMLDocError);
  EXPECT_EQ(inf->Get_det()->GetCount(), 0);
  inf->Get_det()->Insert(0)->Set_nItem("1");
  EXPECT_EQ(inf->GetXML(),
            "<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><det nItem=\"1\"/><ide><cUF>42</cUF></ide></infNFe>");
  // The bare NFe is a root of this layout's unit; an "nfeProc" is not an "NFe".
  EXPECT_NO_THROW(GetNFeData("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"));
  EXPECT_THROW(GetNFeData("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"), EXMLDocError);
}

namespace {

template <class TEndereco>
void Endereco200(const TEndereco& e) {
  e->Set_xLgr("Avenida Beira-Mar Norte");
  e->Set_nro("1500");
  e->Set_xBairro("Centro");
  e->Set_cMun("4205407");
  e->Set_xMun("Florianopolis");
  e->Set_UF("SC");
  e->Set_CEP("88015700");
  e->Set_cPais("1058");
  e->Set_xPais("Brasil");
}

void Assinatura200(const IXMLSignatureType& sig, const QString& id) {
  IXMLSignedInfoType info = sig->Get_SignedInfo();
  info->Get_CanonicalizationMethod()->Set_Algorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  info->Get_SignatureMethod()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
  IXMLReferenceType ref = info->Get_Reference();
  ref->Set_URI("#" + id);
  IXMLTransformsType transforms = ref->Get_Transforms();
  transforms->Add()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#enveloped-signature");
  transforms->Add()->Set_Algorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  ref->Get_DigestMethod()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#sha1");
  ref->Set_DigestValue("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  sig->Get_SignatureValue()->SetText("QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUE=");
  sig->Get_KeyInfo()->Get_X509Data()->Set_X509Certificate("TUlJQ2VydGlmaWNhZG8=");
}

}  // namespace

TEST_F(BindingNFe200, ANormalSaleBuiltThroughTheClassesValidatesAgainstTheOfficialSchema) {
  IXMLTNfeProc proc = NewnfeProc();
  proc->Set_versao("2.00");
  IXMLTNFe nfe = proc->Get_NFe();
  IXMLInfNFe inf = nfe->Get_infNFe();
  const QString id = "NFe42101112345678000195550010000012341876543210";
  inf->Set_versao("2.00");
  inf->Set_Id(id);
  IXMLIde ide = inf->Get_ide();
  ide->Set_cUF("42");
  ide->Set_cNF("87654321");
  ide->Set_natOp("Venda de mercadoria");
  ide->Set_indPag("0");
  ide->Set_mod("55");
  ide->Set_serie("1");
  ide->Set_nNF("1234");
  ide->Set_dEmi("2010-11-15");
  ide->Set_tpNF("1");
  ide->Set_cMunFG("4205407");
  ide->Set_tpImp("1");
  ide->Set_tpEmis("1");
  ide->Set_cDV("0");
  ide->Set_tpAmb("2");
  ide->Set_finNFe("1");
  ide->Set_procEmi("0");
  ide->Set_verProc("Quarn 1.0");
  IXMLEmit emitente = inf->Get_emit();
  emitente->Set_CNPJ("12345678000195");
  emitente->Set_xNome("Concessionaria Exemplo Ltda");
  emitente->Set_xFant("");  // blank: no element
  Endereco200(emitente->Get_enderEmit());
  emitente->Set_IE("254321987");
  emitente->Set_CRT("3");
  IXMLDest dest = inf->Get_dest();
  dest->Set_CNPJ("98765432000198");
  dest->Set_xNome("Oficina Cliente Ltda");
  Endereco200(dest->Get_enderDest());
  dest->Set_IE("251234567");
  IXMLDet det = inf->Get_det()->Add();
  det->Set_nItem("1");
  IXMLProd prod = det->Get_prod();
  prod->Set_cProd("PEC-0001");
  prod->Set_cEAN("7891234567895");
  prod->Set_xProd("Filtro de oleo");
  prod->Set_NCM("84212300");
  prod->Set_CFOP("5102");
  prod->Set_uCom("UN");
  prod->Set_qCom("2.0000");
  prod->Set_vUnCom("50.0000000000");
  prod->Set_vProd("100.00");
  prod->Set_cEANTrib("7891234567895");
  prod->Set_uTrib("UN");
  prod->Set_qTrib("2.0000");
  prod->Set_vUnTrib("50.0000000000");
  prod->Set_indTot("1");
  IXMLImposto imposto = det->Get_imposto();
  IXMLICMS00 icms = imposto->Get_ICMS()->Get_ICMS00();
  icms->Set_orig("0");
  icms->Set_CST("00");
  icms->Set_modBC("3");
  icms->Set_vBC("100.00");
  icms->Set_pICMS("17.00");
  icms->Set_vICMS("17.00");
  IXMLPISAliq pis = imposto->Get_PIS()->Get_PISAliq();
  pis->Set_CST("01");
  pis->Set_vBC("100.00");
  pis->Set_pPIS("1.65");
  pis->Set_vPIS("1.65");
  IXMLCOFINSAliq cofins = imposto->Get_COFINS()->Get_COFINSAliq();
  cofins->Set_CST("01");
  cofins->Set_vBC("100.00");
  cofins->Set_pCOFINS("7.60");
  cofins->Set_vCOFINS("7.60");
  IXMLICMSTot tot = inf->Get_total()->Get_ICMSTot();
  tot->Set_vBC("100.00");
  tot->Set_vICMS("17.00");
  tot->Set_vBCST("0.00");
  tot->Set_vST("0.00");
  tot->Set_vProd("100.00");
  tot->Set_vFrete("0.00");
  tot->Set_vSeg("0.00");
  tot->Set_vDesc("0.00");
  tot->Set_vII("0.00");
  tot->Set_vIPI("0.00");
  tot->Set_vPIS("1.65");
  tot->Set_vCOFINS("7.60");
  tot->Set_vOutro("0.00");
  tot->Set_vNF("100.00");
  inf->Get_transp()->Set_modFrete("9");
  IXMLInfAdic adic = inf->Get_infAdic();
  adic->Set_infCpl("Venda de pecas");
  // The first observation through its member, the second through the node itself.
  adic->Get_obsCont()->Set_xCampo("Pedido");
  adic->Get_obsCont()->Set_xTexto("123");
  IXMLObsCont vendedor = std::dynamic_pointer_cast<TXMLObsCont>(adic->AddChild("obsCont"));
  ASSERT_TRUE(vendedor);
  vendedor->Set_xCampo("Vendedor");
  vendedor->Set_xTexto("Ana");
  Assinatura200(nfe->Get_Signature(), id);

  const QByteArray xml = nfe->GetXML();
  EXPECT_FALSE(xml.contains("xFant"));
  EXPECT_TRUE(xml.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")) << xml.toStdString();
  EXPECT_EQ(SchemaErrors(xml, Refdata("xsd/nfe-2.00/nfe_v2.00.xsd")), QStringList());
  IXMLTNFe relido = GetNFeData(xml, XMLBindingOptions | doReadOnly);
  IXMLInfAdic adicRelida = relido->Get_infNFe()->Get_infAdic();
  EXPECT_EQ(adicRelida->Get_obsCont()->Get_xTexto(), "123");
  IXMLNodeList filhos = adicRelida->GetChildNodes();
  ASSERT_EQ(filhos->GetCount(), 3);
  EXPECT_EQ(std::dynamic_pointer_cast<TXMLObsCont>(filhos->Get(2))->Get_xTexto(), "Ana");
}

}  // namespace testeBindingNFe200
