// NF-e 4.00 documents built through the binding, in the layout's order, with a placeholder
// signature written through the signature classes, validate against the official schemas (the
// package before the reform and the reform package). The "NFe" is taken out of the "nfeProc"
// as the writer does.

#include <gtest/gtest.h>

#include "nfe/bindings/procNFe_v400/procNFe_v400.h"
#include "tests/nfe/ApoioXml.h"

// A namespace of its own: the binding names stay apart from the other binding tests'
// when several test files are compiled together.
namespace testeMontagemNFe400 {
using namespace procNFe_v400;

namespace {

// Everything is text written to the XML as it stands, so decimals and trailing zeros must already
// be in the form the schema accepts. The fixtures fill the fields by position: inserting or
// reordering one shifts every value after it.
struct Item {
  QString cProd, xProd, ncm, cfop, qCom, vUnCom, vProd;
  QString cst;                      // "00", "60" or "90"
  // Read for CST 00 and 90; the CST 60 branch takes the next three fields instead, so the group
  // not used stays empty.
  QString vBC, pICMS, vICMS;        // own operation
  QString vBCSTRet, pST, vICMSRet;  // retained earlier (CST 60)
};

// The totals are given, not summed from the items: Monta copies them, so whoever changes an item
// must adjust vBC, vICMS, vProd and vNF by hand.
struct Nota {
  QString natOp, tpNF, finNFe, cfopDest;
  std::vector<Item> itens;
  QString vBC, vICMS, vProd, vNF;
  QString refNFe;  // a referenced invoice, when not empty
  QString infCpl;
};

// Mod 11 check digit of the first 43 digits of an access key.
QChar DigitoChave(const QString& chave43) {
  // Weights run from the rightmost digit: 2, 3, up to 9, then 2 again. For the key built in Monta
  // the sum is 730; 730 mod 11 is 4, so the digit is 11 - 4 = 7.
  int soma = 0, peso = 2;
  for (int i = chave43.size() - 1; i >= 0; --i) {
    soma += chave43[i].digitValue() * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  // A remainder of 0 or 1 would give 11 or 10, which do not fit in one character, so both become
  // 0.
  const int resto = soma % 11;
  return QChar('0' + ((resto < 2) ? 0 : 11 - resto));
}

// Serves the issuer only: the recipient's address has another binding type and is filled in Monta.
void Endereco(const IXMLTEnderEmi& e) {
  e->Set_xLgr("Avenida Beira-Mar Norte");
  e->Set_nro("1500");
  e->Set_xBairro("Centro");
  e->Set_cMun("4205407");
  e->Set_xMun("Florianopolis");
  e->Set_UF("SC");
  e->Set_CEP("88015700");
  e->Set_cPais("1058");
  e->Set_xPais("Brasil");
  e->Set_fone("4832220000");
}

// Fills the signature for the element whose Id is given; id comes without the "#", which is added
// for the reference URI. The digest, signature value and certificate are fixed texts, not computed
// from the document, so this covers the structure and not the cryptography.
void Assinatura(const IXMLSignatureType_ds& sig, const QString& id) {
  IXMLSignedInfoType_ds info = sig->Get_SignedInfo();
  info->Get_CanonicalizationMethod()->Set_Algorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  info->Get_SignatureMethod()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
  IXMLReferenceType_ds ref = info->Get_Reference();
  ref->Set_URI("#" + id);
  IXMLTransformsType_ds transforms = ref->Get_Transforms();
  // Transforms apply in the order listed: the signature is taken out of the content first, then
  // the result is canonicalized.
  transforms->Add()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#enveloped-signature");
  transforms->Add()->Set_Algorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  ref->Get_DigestMethod()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#sha1");
  ref->Set_DigestValue("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  sig->Get_SignatureValue()->SetText("QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUE=");
  sig->Get_KeyInfo()->Get_X509Data()->Set_X509Certificate("TUlJQ2VydGlmaWNhZG8=");
}

// Builds one document from a Nota and returns the XML of its "NFe" element alone. Nodes land in
// the order they are written, so the order of the calls below is the order of the layout; moving a
// setter can make the document invalid.
QByteArray Monta(const Nota& n) {
  IXMLTNfeProc proc = NewnfeProc();
  proc->Set_versao("4.00");
  IXMLTNFe nfe = proc->Get_NFe();
  IXMLInfNFe inf = nfe->Get_infNFe();
  const QString cnpj = "12345678000195";
  // The lengths must add up to 43: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8. The fields of ide below repeat
  // parts of it without the zero padding: serie "1" is "001" here and nNF "1234" is "000001234".
  const QString chave43 =
      "42"
      "2601" +
      cnpj +
      "55"
      "001"
      "000001234"
      "1"
      "87654321";
  const QString id = "NFe" + chave43 + DigitoChave(chave43);
  // versao goes before Id because the test compares the start of the XML as text, attribute order
  // included.
  inf->Set_versao("4.00");
  inf->Set_Id(id);

  IXMLIde ide = inf->Get_ide();
  ide->Set_cUF("42");
  ide->Set_cNF("87654321");
  ide->Set_natOp(n.natOp);
  ide->Set_mod("55");
  ide->Set_serie("1");
  ide->Set_nNF("1234");
  ide->Set_dhEmi("2026-01-15T10:30:00-03:00");
  ide->Set_tpNF(n.tpNF);
  ide->Set_idDest("1");
  ide->Set_cMunFG("4205407");
  ide->Set_tpImp("1");
  ide->Set_tpEmis("1");
  // The last character of the Id is the check digit, so cDV cannot disagree with the key.
  ide->Set_cDV(QString(id.back()));
  ide->Set_tpAmb("2");
  ide->Set_finNFe(n.finNFe);
  ide->Set_indFinal("0");
  ide->Set_indPres("9");
  ide->Set_procEmi("0");
  ide->Set_verProc("Quarn 1.0");
  // Add creates the element, so it is called only when there is a key to write.
  if (!n.refNFe.isEmpty()) ide->Get_NFref()->Add()->Set_refNFe(n.refNFe);

  IXMLEmit emitente = inf->Get_emit();
  emitente->Set_CNPJ(cnpj);
  emitente->Set_xNome("Concessionaria Exemplo Ltda");
  Endereco(emitente->Get_enderEmit());
  emitente->Set_IE("254321987");
  emitente->Set_CRT("3");

  IXMLDest dest = inf->Get_dest();
  // An adjustment note (finNFe 3) is addressed to the issuer itself, with the same CNPJ and name.
  dest->Set_CNPJ(n.finNFe == "3" ? cnpj : "98765432000198");
  dest->Set_xNome(n.finNFe == "3" ? "Concessionaria Exemplo Ltda" : "Oficina Cliente Ltda");
  IXMLTEndereco ed = dest->Get_enderDest();
  ed->Set_xLgr("Rua Felipe Schmidt");
  ed->Set_nro("200");
  ed->Set_xBairro("Centro");
  ed->Set_cMun("4205407");
  ed->Set_xMun("Florianopolis");
  ed->Set_UF("SC");
  ed->Set_CEP("88010001");
  dest->Set_indIEDest("1");
  dest->Set_IE("251234567");

  int numero = 0;
  for (const Item& it : n.itens) {
    IXMLDet det = inf->Get_det()->Add();
    // Item numbers start at 1, hence the increment before use.
    det->Set_nItem(QString::number(++numero));
    IXMLProd prod = det->Get_prod();
    prod->Set_cProd(it.cProd);
    prod->Set_cEAN("SEM GTIN");
    prod->Set_xProd(it.xProd);
    prod->Set_NCM(it.ncm);
    prod->Set_CFOP(it.cfop);
    prod->Set_uCom("UN");
    prod->Set_qCom(it.qCom);
    prod->Set_vUnCom(it.vUnCom);
    prod->Set_vProd(it.vProd);
    prod->Set_cEANTrib("SEM GTIN");
    prod->Set_uTrib("UN");
    // The taxable quantity and price repeat the commercial ones, as both units are "UN".
    prod->Set_qTrib(it.qCom);
    prod->Set_vUnTrib(it.vUnCom);
    prod->Set_indTot("1");
    IXMLImposto imposto = det->Get_imposto();
    IXMLICMS icms = imposto->Get_ICMS();
    if (it.cst == "00") {
      IXMLICMS00 g = icms->Get_ICMS00();
      g->Set_orig("0");
      g->Set_CST("00");
      g->Set_modBC("3");
      g->Set_vBC(it.vBC);
      g->Set_pICMS(it.pICMS);
      g->Set_vICMS(it.vICMS);
    } else if (it.cst == "60") {
      IXMLICMS60 g = icms->Get_ICMS60();
      g->Set_orig("0");
      g->Set_CST("60");
      g->Set_vBCSTRet(it.vBCSTRet);
      g->Set_pST(it.pST);
      g->Set_vICMSSubstituto("0.00");
      g->Set_vICMSSTRet(it.vICMSRet);
    } else {
      // Any cst other than "00" and "60" ends up here and is written as "90".
      IXMLICMS90 g = icms->Get_ICMS90();
      g->Set_orig("0");
      g->Set_CST("90");
      g->Set_modBC("3");
      g->Set_vBC(it.vBC);
      g->Set_pICMS(it.pICMS);
      g->Set_vICMS(it.vICMS);
    }
    if (n.finNFe == "3") {
      imposto->Get_PIS()->Get_PISNT()->Set_CST("08");
      imposto->Get_COFINS()->Get_COFINSNT()->Set_CST("08");
    } else {
      // The amounts stay at 0.00, like the vPIS and vCOFINS totals further down.
      IXMLPISAliq pis = imposto->Get_PIS()->Get_PISAliq();
      pis->Set_CST("01");
      pis->Set_vBC(it.vProd);
      pis->Set_pPIS("1.6500");
      pis->Set_vPIS("0.00");
      IXMLCOFINSAliq cofins = imposto->Get_COFINS()->Get_COFINSAliq();
      cofins->Set_CST("01");
      cofins->Set_vBC(it.vProd);
      cofins->Set_pCOFINS("7.6000");
      cofins->Set_vCOFINS("0.00");
    }
  }

  IXMLICMSTot tot = inf->Get_total()->Get_ICMSTot();
  tot->Set_vBC(n.vBC);
  tot->Set_vICMS(n.vICMS);
  // Pointers to the setters write the run of zero totals in layout order. The list is split in two
  // because vProd, which has a real value, sits between vFCPSTRet and vFrete.
  for (auto set : {&TXMLICMSTot::Set_vICMSDeson, &TXMLICMSTot::Set_vFCP, &TXMLICMSTot::Set_vBCST, &TXMLICMSTot::Set_vST,
                   &TXMLICMSTot::Set_vFCPST, &TXMLICMSTot::Set_vFCPSTRet})
    ((*tot).*set)("0.00");
  tot->Set_vProd(n.vProd);
  for (auto set : {&TXMLICMSTot::Set_vFrete, &TXMLICMSTot::Set_vSeg, &TXMLICMSTot::Set_vDesc, &TXMLICMSTot::Set_vII,
                   &TXMLICMSTot::Set_vIPI, &TXMLICMSTot::Set_vIPIDevol, &TXMLICMSTot::Set_vPIS,
                   &TXMLICMSTot::Set_vCOFINS, &TXMLICMSTot::Set_vOutro})
    ((*tot).*set)("0.00");
  tot->Set_vNF(n.vNF);

  inf->Get_transp()->Set_modFrete("9");
  IXMLDetPag pag = inf->Get_pag()->Get_detPag()->Add();
  // The adjustment note carries no payment, so its amount is 0.00; the others are paid in full
  // with vNF.
  pag->Set_tPag(n.finNFe == "3" ? "90" : "01");
  pag->Set_vPag(n.finNFe == "3" ? "0.00" : n.vNF);
  if (!n.infCpl.isEmpty()) inf->Get_infAdic()->Set_infCpl(n.infCpl);

  // The signature follows infNFe inside "NFe", so it is written last, with the same id as the Id
  // attribute.
  Assinatura(nfe->Get_Signature(), id);
  return nfe->GetXML();
}

// The totals follow from the two items: 91.00 + 120.00 = 211.00, and at 17% 15.47 + 20.40 = 35.87.
const Nota kVendaNormal = {"Venda de mercadoria",
                           "1",
                           "1",
                           "5102",
                           {{"PC-1001", "Filtro de oleo", "84212300", "5102", "2.0000", "45.5000000000", "91.00", "00",
                             "91.00", "17.00", "15.47", "", "", ""},
                            {"PC-1002", "Pastilha de freio", "87083090", "5102", "1.0000", "120.0000000000", "120.00",
                             "00", "120.00", "17.00", "20.40", "", "", ""}},
                           "211.00",
                           "35.87",
                           "211.00",
                           "211.00",
                           "",
                           ""};

// The tax was retained earlier, so the note's own vBC and vICMS are zero; the item holds 17% of
// 612.50, rounded to 104.13.
const Nota kRevendaST = {"Venda de mercadoria adquirida com ST",
                         "1",
                         "1",
                         "5405",
                         {{"PC-2001", "Amortecedor dianteiro", "87088000", "5405", "2.0000", "250.0000000000", "500.00",
                           "60", "", "", "", "612.50", "17.00", "104.13"}},
                         "0.00",
                         "0.00",
                         "500.00",
                         "500.00",
                         "",
                         ""};

// Only tax is moved: the product and note values are zero while the base of 830.00 at 17% gives
// 141.10. It is also the one case with a referenced key and additional text, so it covers both
// optional branches of Monta.
const Nota kAjuste = {"Ajuste de estoque - troca de ICMS-ST para ICMS normal",
                      "0",
                      "3",
                      "1949",
                      {{"PC-3001", "Correia dentada", "40103100", "1949", "10.0000", "0.0000000000", "0.00", "90",
                        "830.00", "17.00", "141.10", "", "", ""}},
                      "830.00",
                      "141.10",
                      "0.00",
                      "0.00",
                      "42260112345678000195550010000012001876543210",
                      "Credito de ICMS sobre o estoque em 01/01/2026"};

}  // namespace

TEST(MontagemNFe400, DocumentsBuiltThroughTheClassesValidateAgainstTheOfficialSchemas) {
  const QString pl009 = Refdata("xsd/nfe-4.00/nfe_v4.00.xsd");
  const QString pl010 = Refdata("xsd/nfe-4.00-reform/nfe_v4.00.xsd");
  // ASSERT ends the test here, before the missing path can turn into unrelated validation
  // failures.
  ASSERT_FALSE(pl009.isEmpty()) << "the official schemas are not where the tests read them";
  struct Caso {
    const char* nome;
    // A reference suffices, as the notes are constants that outlive the loop.
    const Nota& nota;
  };
  for (const Caso& c :
       {Caso{"normal-ICMS sale", kVendaNormal}, Caso{"ICMS-ST resale", kRevendaST}, Caso{"adjustment note", kAjuste}}) {
    SCOPED_TRACE(c.nome);
    const QByteArray xml = Monta(c.nota);
    // Taken out of "nfeProc", the "NFe" element must declare the namespace itself.
    EXPECT_TRUE(xml.startsWith("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe"));
    EXPECT_TRUE(xml.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"));
    // Joining the errors and comparing with an empty text makes a failure print the schema's
    // messages.
    EXPECT_EQ(SchemaErrors(xml, pl009).join('\n').toStdString(), "");
    EXPECT_EQ(SchemaErrors(xml, pl010).join('\n').toStdString(), "");
    // Read back through the binding, as the reader would.
    IXMLTNfeProc proc =
        GetnfeProcData("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + xml + "</nfeProc>",
                       XMLBindingOptions | doReadOnly);
    IXMLInfNFe inf = proc->Get_NFe()->Get_infNFe();
    // Compared as text, so "211.00" must come back with its decimals unchanged.
    EXPECT_EQ(inf->Get_total()->Get_ICMSTot()->Get_vNF(), c.nota.vNF);
    EXPECT_EQ(inf->Get_det()->GetCount(), static_cast<int>(c.nota.itens.size()));
    EXPECT_EQ(inf->Get_ide()->Get_finNFe(), c.nota.finNFe);
    // The two transforms added by Assinatura.
    EXPECT_EQ(proc->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_Transforms()->GetCount(), 2);
  }
  // A document out of the layout's order is refused by the schema: the binding never reorders.
  IXMLTNfeProc proc = NewnfeProc();
  IXMLIde ide = proc->Get_NFe()->Get_infNFe()->Get_ide();
  ide->Set_nNF("1");
  ide->Set_cUF("42");
  EXPECT_FALSE(SchemaErrors(proc->Get_NFe()->GetXML(), pl009).isEmpty());
}

}  // namespace testeMontagemNFe400
