// The NF-e 3.10 binding: every published 3.10 sample binds (a bare NFe once wrapped in an
// nfeProc, as the reader does) and reads back the values of the file, keeps its canonical form
// when bound and serialised; the signature is the real one, in the XML-DSig namespace; a received
// document is probed without creating anything and kept as received; a normal sale built through
// the classes validates against the official 3.10 schema.

#include <gtest/gtest.h>

#include <QDir>

#include "nfe/bindings/procNFe_v310/procNFe_v310.h"
#include "tests/nfe/ApoioXml.h"
#include "tests/support/AmostrasPublicadas.h"

// A namespace of its own: the binding names stay apart from the other binding tests'
// when several test files are compiled together.
namespace testeBindingNFe310 {
using namespace procNFe_v310;

namespace {

// One row per published sample. The texts are never null and an empty one carries meaning: the
// tests look at the first character, as in *a.nProt, to choose a branch.
struct Amostra310 {
  const char* arquivo;
  // "NFe" followed by the 44-digit access key. The tests cut it by position: from index 3 comes
  // the key, and at index 23 the two digits of the model.
  const char* id;
  const char* nNF;
  const char* emitente;
  // Serves twice: as the expected count of "det" and as the expected nItem of the last one, so the
  // samples must number their items up to the count.
  int itens;
  const char* cProdUltimo;
  const char* grupoICMSUltimo;  // empty: the last item has no ICMS (a service)
  const char* cstUltimo;
  const char* vNF;
  const char* nProt;  // empty: a bare NFe
  const char* digest;
  // The CNPJ or the CPF of the recipient, whichever the note carries; empty when it has neither,
  // as in the last row.
  const char* destinatario;
};

// Must hold exactly one row for each nfe310-*.xml file of the samples directory. The first test
// compares the two counts, so a sample added without a row stops it.
const Amostra310 kAmostras310[] = {
    {"nfe310-nfe-nfce-01.xml", "NFe53151158716523000119650010000001752000001754", "175", "58716523000119", 1,
     "YOMA7LIRIO", "ICMS00", "00", "10.00", "", "ZgHodfrzedxyTEhf0eDA5KWnCm0=", "60362219591"},
    {"nfe310-proc-01.xml", "NFe35150300822602000124550010009923461099234656", "992346", "00822602000124", 5,
     "B18525056", "ICMSSN101", "101", "689.91", "135150001686732", "oWFauN7opm3Q6yKVaHiEBqW3DwU=", "99999999000191"},
    {"nfe310-proc-02.xml", "NFe35120764542918000145554455880976671106213181", "588097667", "64542918000145", 1, "70006",
     "ICMS00", "00", "2799.60", "442180004896957", "RGFuZmVTaGFycA==", "22257735000138"},
    {"nfe310-proc-icmsst-01.xml", "NFe11101284613439000180550010000004881093997017", "488", "84613439000180", 2,
     "MAO 0002", "", "", "540.00", "311100000046263", "DGTa0m6/dOui5S46nfHyqifBZ1U=", "04428897000100"},
    {"nfe310-proc-manyitems-01.xml", "NFe31150713411752000197550010000005241100080620", "524", "13411752000197", 16,
     "CS007", "ICMSSN102", "102", "1767.59", "131151798976099", "B5Xs5xy4MY7FrNfxx9uyx/+RjEA=", "09967852018255"},
    {"nfe310-proc-nfce-01.xml", "NFe41170310422724000187650010000000061000005858", "6", "10422724000187", 1, "00008",
     "ICMSSN102", "102", "42.00", "141170361108204", "7bLiWdBTRp0qiOl9tUwz/vin+14=", ""},
};

// Cuts the note from the first "<NFe" to the last "</NFe>" and puts it in a new envelope. An XML
// declaration before the note is left behind, since it could not stand inside an element. The
// search minds letter case, so "<nfeProc" is not taken for the note. Without both marks the text
// comes back unchanged.
QByteArray Envelope310(const QByteArray& texto) {
  const qsizetype ini = texto.indexOf("<NFe");
  const qsizetype fim = texto.lastIndexOf("</NFe>");
  if (ini < 0 || fim < 0) return texto;
  // The 6 is the length of "</NFe>", which keeps the closing tag in the cut: with ini 38 and fim
  // 100 the length is 68, positions 38 to 105.
  return "<nfeProc versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + texto.mid(ini, fim + 6 - ini) +
         "</nfeProc>";
}

// The text every sample test binds. A row without a protocol is a bare note, which GetnfeProcData
// would refuse as a root, so it is wrapped first; the others go in as read from disk.
QByteArray Texto310(const Amostra310& a) {
  QByteArray texto = ReadFile(Refdata(QStringLiteral("samples/") + a.arquivo));
  return *a.nProt ? texto : Envelope310(texto);
}

// Reads the CST or, for the ICMSSN groups, the CSOSN of the named group. It knows just the groups
// the table uses; another name gives "?", which equals no expected code, so a new row with a new
// group fails until it is added here.
QString CstPorGrupo310(const IXMLICMS& icms, const QString& grupo) {
  if (grupo == "ICMS00") return icms->Get_ICMS00()->Get_CST();
  if (grupo == "ICMSSN101") return icms->Get_ICMSSN101()->Get_CSOSN();
  if (grupo == "ICMSSN102") return icms->Get_ICMSSN102()->Get_CSOSN();
  return "?";
}

// Each test that reads a published sample skips without them.
class BindingNFe310 : public ::testing::Test {};

}  // namespace

TEST_F(BindingNFe310, EverySampleBindsAndReadsBackTheValuesOfTheFile) {
  QUARN_PULA_SEM_AMOSTRAS();
  // Stops the test when the directory and the table differ, so that no sample goes unread
  // unnoticed.
  ASSERT_EQ(QDir(Refdata("samples")).entryList({"nfe310-*.xml"}).size(), static_cast<int>(std::size(kAmostras310)));
  for (const Amostra310& a : kAmostras310) {
    SCOPED_TRACE(a.arquivo);
    // Read-only because some samples lack elements that are read below, such as "dest" or
    // "protNFe". With the creating options those reads would add them and the comparison at the
    // end of the loop would fail.
    IXMLTNfeProc proc = GetnfeProcData(Texto310(a), XMLBindingOptions | doReadOnly);
    // Taken before the first property read, to be compared after the last one.
    const QByteArray antes = proc->GetOwnerDocument()->SaveToXML();
    IXMLInfNFe inf = proc->Get_NFe()->Get_InfNFe();
    EXPECT_EQ(inf->Get_Id(), a.id);
    EXPECT_EQ(inf->Get_Versao(), "3.10");
    EXPECT_EQ(inf->Get_Ide()->Get_NNF(), a.nNF);
    // The key holds the state (2 digits), year and month (4) and CNPJ (14) before the model, so
    // the model stands at 3 + 20 = 23. The first row gives "65", the second "55".
    EXPECT_EQ(inf->Get_Ide()->Get_Mod(), QString(a.id).mid(23, 2));
    EXPECT_EQ(inf->Get_Emit()->Get_CNPJ(), a.emitente);
    IXMLDest dest = inf->Get_Dest();
    // A note identifies the recipient by one of the two. Where both are absent the CPF read gives
    // an empty text, which matches the empty column.
    EXPECT_EQ(dest->Get_CNPJ().isEmpty() ? dest->Get_CPF() : dest->Get_CNPJ(), a.destinatario);
    // An assertion, not an expectation: the next line reads position itens - 1, which must exist.
    ASSERT_EQ(inf->Get_Det()->GetCount(), a.itens);
    IXMLDet ultimo = inf->Get_Det()->Items(a.itens - 1);
    EXPECT_EQ(ultimo->Get_NItem(), QString::number(a.itens));
    EXPECT_EQ(ultimo->Get_Prod()->Get_CProd(), a.cProdUltimo);
    // An item with goods shows its tax code in the ICMS group; a service item has no such group
    // and must show a value of ISSQN instead.
    if (*a.grupoICMSUltimo) {
      EXPECT_EQ(CstPorGrupo310(ultimo->Get_Imposto()->Get_ICMS(), a.grupoICMSUltimo), a.cstUltimo);
    } else {
      EXPECT_FALSE(ultimo->Get_Imposto()->Get_ISSQN()->Get_VISSQN().isEmpty());
    }
    EXPECT_EQ(inf->Get_Total()->Get_ICMSTot()->Get_VNF(), a.vNF);
    IXMLInfProt prot = proc->Get_ProtNFe()->Get_InfProt();
    // Runs for a bare note as well: its wrapped form has no "protNFe", the read gives an empty
    // text and the column is empty too.
    EXPECT_EQ(prot->Get_NProt(), a.nProt);
    if (*a.nProt) {
      // The protocol names the note by the key alone, so the three letters "NFe" are dropped from
      // the Id.
      EXPECT_EQ(prot->Get_ChNFe(), QString(a.id).mid(3));
    }
    // The real signature: it lives in the XML-DSig namespace.
    IXMLSignatureType_ds sig = proc->Get_NFe()->Get_Signature();
    EXPECT_EQ(sig->GetNamespaceURI(), "http://www.w3.org/2000/09/xmldsig#");
    EXPECT_EQ(sig->Get_SignedInfo()->Get_Reference()->Get_DigestValue(), a.digest);
    // The signature refers to the "infNFe" by its Id as a fragment, hence "#" before the same
    // text.
    EXPECT_EQ(sig->Get_SignedInfo()->Get_Reference()->Get_URI(), "#" + QString(a.id));
    EXPECT_FALSE(sig->Get_KeyInfo()->Get_X509Data()->Get_X509Certificate().isEmpty());
    // None of the reads above, including those of absent elements, may have changed the tree.
    EXPECT_EQ(proc->GetOwnerDocument()->SaveToXML(), antes);
  }
}

// Reads values the first test does not reach: supplementary data, service tax, totals and the
// issuer's address. Each row names a sample, a label for the trace, a reader and the expected
// text.
TEST_F(BindingNFe310, GroupsAndListsOfTheSamplesReadTheirOwnValues) {
  QUARN_PULA_SEM_AMOSTRAS();
  struct Caso {
    const char* arquivo;
    const char* oQue;
    // Returns the text by value. The bound document is a temporary of the call at the end of the
    // loop, so nothing tied to it should be handed out.
    std::function<QString(const IXMLTNfeProc&)> leitura;
    const char* esperado;
  };
  // The readers below capture this helper by reference, so it has to stay declared before them and
  // in the same scope.
  auto inf = [](const IXMLTNfeProc& p) { return p->Get_NFe()->Get_InfNFe(); };
  // Items counts from zero: Items(1) is the second "det" and Items(4) the fifth and last of
  // nfe310-proc-01.xml. The qrCode row compares 51 characters, the length of the expected text,
  // and leaves the rest of the code unread.
  const Caso casos[] = {
      {"nfe310-nfe-nfce-01.xml", "infNFeSupl/qrCode",
       [](auto& p) { return p->Get_NFe()->Get_InfNFeSupl()->Get_QrCode().left(51); },
       "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCe"},
      {"nfe310-proc-icmsst-01.xml", "ISSQN/cListServ",
       [&](auto& p) { return inf(p)->Get_Det()->Items(1)->Get_Imposto()->Get_ISSQN()->Get_CListServ(); }, "01.08"},
      {"nfe310-proc-icmsst-01.xml", "PISOutr/CST",
       [&](auto& p) { return inf(p)->Get_Det()->Items(1)->Get_Imposto()->Get_PIS()->Get_PISOutr()->Get_CST(); }, "99"},
      {"nfe310-proc-icmsst-01.xml", "ICMSTot/vDesc",
       [&](auto& p) { return inf(p)->Get_Total()->Get_ICMSTot()->Get_VDesc(); }, "50.00"},
      {"nfe310-proc-01.xml", "ICMSSN101/pCredSN",
       [&](auto& p) { return inf(p)->Get_Det()->Items(4)->Get_Imposto()->Get_ICMS()->Get_ICMSSN101()->Get_PCredSN(); },
       "2.5600"},
      {"nfe310-proc-01.xml", "emit/enderEmit/UF",
       [&](auto& p) { return inf(p)->Get_Emit()->Get_EnderEmit()->Get_UF(); }, "SP"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.arquivo) + " " + c.oQue);
    const Amostra310* a = nullptr;
    // Finds the table row of the file, because Texto310 needs its nProt to know whether to wrap.
    // One side is made a QByteArray so that the contents are compared; two plain pointers would
    // compare addresses.
    for (const Amostra310& x : kAmostras310)
      if (QByteArray(x.arquivo) == c.arquivo) a = &x;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(c.leitura(GetnfeProcData(Texto310(*a), XMLBindingOptions | doReadOnly)), c.esperado);
  }
}

TEST_F(BindingNFe310, BoundAndSerialisedWithoutReadsTheSampleKeepsItsCanonicalForm) {
  QUARN_PULA_SEM_AMOSTRAS();
  for (const Amostra310& a : kAmostras310) {
    SCOPED_TRACE(a.arquivo);
    const QByteArray texto = Texto310(a);
    // The reference comes from a plain load that no binding has touched.
    const QByteArray esperado = CanonicalForm(LoadXMLData(texto)->GetDocumentElement());
    IXMLTNfeProc proc = GetnfeProcData(texto);
    // The saved text is bound a second time, so a loss in binding, in saving or in reading back
    // would show in the comparison.
    IXMLTNfeProc relido = GetnfeProcData(proc->GetOwnerDocument()->SaveToXML());
    EXPECT_EQ(CanonicalForm(relido), esperado);
    // Saving does not replace the loaded text: it is still the input byte for byte.
    EXPECT_EQ(proc->GetOwnerDocument()->GetLoadedXML(), texto);
  }
}

// The DF-e download keeps each received document as it came: it probes the values it needs
// without creating anything and stores the text as received, never the tree after its reads.
TEST_F(BindingNFe310, AReceivedDocumentIsProbedWithoutCreatingAndKeptAsReceived) {
  QUARN_PULA_SEM_AMOSTRAS();
  const QByteArray texto = ReadFile(Refdata("samples/nfe310-proc-nfce-01.xml"));  // an NFC-e without "dest"
  IXMLTNfeProc proc = GetnfeProcData(texto);  // the creating options of every binding
  const QByteArray antes = proc->GetOwnerDocument()->SaveToXML();
  // The path starts below the given node. A step that is not found gives null, where the property
  // getters would create the element.
  EXPECT_EQ(XMLFindPath(proc, {"NFe", "infNFe", "dest", "CNPJ"}), nullptr);
  IXMLNode emitenteNo = XMLFindPath(proc, {"NFe", "infNFe", "emit", "CNPJ"});
  ASSERT_NE(emitenteNo, nullptr);
  EXPECT_EQ(emitenteNo->GetText(), "10422724000187");
  EXPECT_EQ(XMLFindPath(proc, {"protNFe", "infProt", "chNFe"})->GetText(),
            "41170310422724000187650010000000061000005858");
  EXPECT_EQ(proc->GetOwnerDocument()->SaveToXML(), antes);  // nothing was added
  EXPECT_EQ(proc->GetOwnerDocument()->GetLoadedXML(), texto);
  // A creating read, by contrast, adds the empty "dest" the authorised note never had; the
  // received text stays as it came all the same.
  proc->Get_NFe()->Get_InfNFe()->Get_Dest()->Get_CNPJ();
  EXPECT_NE(proc->GetOwnerDocument()->SaveToXML(), antes);
  EXPECT_EQ(proc->GetOwnerDocument()->GetLoadedXML(), texto);
}

TEST(BindingNFe310Regras, InsertOutOfRangeFailsAndNothingIsAdded) {
  IXMLTNfeProc proc = NewnfeProc();
  IXMLIde ide = proc->Get_NFe()->Get_InfNFe()->Get_Ide();
  ide->Set_CUF("42");
  IXMLNFrefList refs = ide->Get_NFref();
  // "ide" has a single child here, "cUF", so positions 0 and 1 exist. The 2 is the first one past
  // the end, and -2 and 99 lie further out.
  for (int indice : {-2, 2, 99}) {
    SCOPED_TRACE(indice);
    // Caught by hand instead of with EXPECT_THROW, to compare the message too.
    try {
      refs->Insert(indice);
      ADD_FAILURE() << "no error";
    } catch (const EXMLDocError& e) {
      EXPECT_EQ(e.Message(), "Argument out of range");
    }
  }
  EXPECT_EQ(refs->GetCount(), 0);
  // Positions count all children of "ide", not just the references. After this insert there are
  // two children, so 2, refused above, is now the place after the last.
  refs->Insert(0)->Set_RefNFe("1");  // before "cUF"
  refs->Insert(2)->Set_RefNFe("2");  // after it: the last position
  EXPECT_EQ(ide->GetXML(),
            "<ide xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFref><refNFe>1</refNFe></NFref><cUF>42</cUF>"
            "<NFref><refNFe>2</refNFe></NFref></ide>");
  // The getters create the path down to a "Transforms" without children, where 0 is the one
  // position at the end and 1 is already past it.
  EXPECT_THROW(proc->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_Transforms()->Insert(1),
               EXMLDocError);
}

TEST(BindingNFe310Regras, ValuesPassUnchangedAndMembersAreNamedWithAnUpperFirstLetter) {
  IXMLTNfeProc proc = NewnfeProc();
  IXMLIde ide = proc->Get_NFe()->Get_InfNFe()->Get_Ide();
  ide->Set_NatOp(" Venda ");
  ide->Set_XJust("");  // written: no write of this layout skips a blank value
  // The blanks around the word survive the write and the read; nothing is trimmed.
  EXPECT_EQ(ide->Get_NatOp(), " Venda ");
  EXPECT_EQ(ide->GetXML(),
            "<ide xmlns=\"http://www.portalfiscal.inf.br/nfe\"><natOp> Venda </natOp><xJust></xJust></ide>");
  // The same root name in another namespace, or the published bare "NFe", is not this unit's root.
  EXPECT_THROW(GetnfeProcData("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>"), EXMLDocError);
  EXPECT_THROW(GetnfeData("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"), EXMLDocError);
}

// The envelope's root is "nfeProc" of the NF-e namespace, by local name (a prefixed root too) and
// with the namespace in any letter case; "nfe" in lower case is the writer's own root. A refused
// root leaves the document as it was; an empty document receives the root.
TEST(BindingNFe310Regras, EachRootFunctionBindsOnlyItsOwnRoot) {
  const QByteArray ns = "http://www.portalfiscal.inf.br/nfe";
  const struct {
    const char* nome;
    // Owns its bytes: several rows are joined from parts at run time, and a bare pointer into such
    // a result would be left dangling.
    QByteArray xml;
    bool envelope;  // GetnfeProc, else Getnfe
    bool liga;
  } casos[] = {
      {"nfeProc of another version", "<nfeProc xmlns=\"" + ns + "\" versao=\"4.00\"/>", true, true},
      {"prefixed nfeProc", "<n:nfeProc xmlns:n=\"" + ns + "\"/>", true, true},
      {"namespace in other letter case", "<nfeProc xmlns=\"HTTP://WWW.PORTALFISCAL.INF.BR/NFE\"/>", true, true},
      {"nfeProc without namespace", "<nfeProc/>", true, false},
      {"NFe where nfeProc is sought", "<NFe xmlns=\"" + ns + "\"/>", true, false},
      {"NFe where nfe is sought", "<NFe xmlns=\"" + ns + "\"/>", false, false},
      {"nfe", "<nfe xmlns=\"" + ns + "\"/>", false, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    IXMLDocument doc = LoadXMLData(c.xml);
    const QByteArray antes = doc->SaveToXML();
    try {
      // Both calls return different handle types, so each is converted to the base handle to give
      // the conditional a single type.
      const IXMLNode raiz = c.envelope ? IXMLNode(GetnfeProc(doc)) : IXMLNode(Getnfe(doc));
      // Reached just when the root was bound, as the handler below is when it was refused.
      // Checking liga in both places makes a wrong outcome fail in either direction.
      EXPECT_TRUE(c.liga);
      EXPECT_NE(raiz, nullptr);
    } catch (const EXMLDocError& e) {
      EXPECT_FALSE(c.liga);
      EXPECT_EQ(e.Message(), "Interface not supported");
    }
    // Compared after both outcomes: binding a root that is already there adds nothing either.
    EXPECT_EQ(doc->SaveToXML(), antes);
  }
  IXMLTNfeProc novo = GetnfeProc(NewXMLDocument());
  EXPECT_EQ(novo->GetNodeName(), "nfeProc");
  EXPECT_EQ(novo->GetNamespaceURI(), QString::fromLatin1(ns));
}

namespace {

// Check digit of an access key, modulo 11. The digits are weighted from the right with 2 to 9,
// over and over. A remainder of 0 or 1 gives 0, because 11 minus it would not fit in one digit;
// otherwise the digit is 11 minus the remainder, so 2 gives 9 and 10 gives 1.
QChar DigitoChave310(const QString& chave43) {
  int soma = 0, peso = 2;
  for (int i = chave43.size() - 1; i >= 0; --i) {
    soma += chave43[i].digitValue() * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return QChar('0' + ((resto < 2) ? 0 : 11 - resto));
}

// A template because the issuer's and the recipient's addresses are separate classes with the same
// setters. The calls follow the order of the layout, since each first write appends its element.
template <class TEndereco>
void Endereco310(const TEndereco& e) {
  e->Set_XLgr("Avenida Beira-Mar Norte");
  e->Set_Nro("1500");
  e->Set_XBairro("Centro");
  e->Set_CMun("4205407");
  e->Set_XMun("Florianopolis");
  e->Set_UF("SC");
  e->Set_CEP("88015700");
  e->Set_CPais("1058");
  e->Set_XPais("Brasil");
}

// A placeholder signature in the XML-DSig namespace, structurally what the signer writes.
void Assinatura310(const IXMLSignatureType_ds& sig, const QString& id) {
  // Only the form matters here: neither the digest nor the signature value is computed from the
  // note, so this content passes a schema check but no verification. The children are reached in
  // the order the XML-DSig schema asks for.
  IXMLSignedInfoType_ds info = sig->Get_SignedInfo();
  info->Get_CanonicalizationMethod()->Set_Algorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  info->Get_SignatureMethod()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
  IXMLReferenceType_ds ref = info->Get_Reference();
  ref->Set_URI("#" + id);
  IXMLTransformsType_ds transforms = ref->Get_Transforms();
  // Transforms apply in list order: the first takes the signature out of the signed content, the
  // second canonicalises what remains.
  transforms->Add()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#enveloped-signature");
  transforms->Add()->Set_Algorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  ref->Get_DigestMethod()->Set_Algorithm("http://www.w3.org/2000/09/xmldsig#sha1");
  ref->Set_DigestValue("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  sig->Get_SignatureValue()->SetText("QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUE=");
  sig->Get_KeyInfo()->Get_X509Data()->Set_X509Certificate("TUlJQ2VydGlmaWNhZG8=");
}

}  // namespace

// A normal sale of a part to a contributor in the same state, built through the classes in the
// layout's order, as the writer does: the "NFe" taken out of the envelope validates.
TEST_F(BindingNFe310, ANormalSaleBuiltThroughTheClassesValidatesAgainstTheOfficialSchema) {
  IXMLTNfeProc proc = NewnfeProc();
  proc->Set_Versao("3.10");
  IXMLTNFe nfe = proc->Get_NFe();
  IXMLInfNFe inf = nfe->Get_InfNFe();
  // Shared by the key and the issuer below, so the two agree.
  const QString cnpj = "12345678000195";
  // 43 digits: state 2, year and month 4, CNPJ 14, model 2, series 3, number 9, emission type 1
  // and code 8. They repeat the values written to "ide" further down, such as series "1" as 001
  // and number "1234" as 000001234; change both together.
  const QString chave43 =
      "4215"
      "01" +
      cnpj +
      "55"
      "001"
      "000001234"
      "1"
      "87654321";
  // For this key the weighted sum is 719, the remainder 4 and the digit 7. It ends the Id and is
  // written again as cDV through id.back().
  const QString id = "NFe" + chave43 + DigitoChave310(chave43);
  inf->Set_Versao("3.10");
  inf->Set_Id(id);
  IXMLIde ide = inf->Get_Ide();
  // Pairs of setter and value, run in the order listed. That order becomes the order of the
  // elements, which the schema checks as a sequence, so a row may not be moved freely.
  for (auto [set, valor] : std::initializer_list<std::pair<void (TXMLIde::*)(const QString&), QString>>{
           {&TXMLIde::Set_CUF, "42"},
           {&TXMLIde::Set_CNF, "87654321"},
           {&TXMLIde::Set_NatOp, "Venda de mercadoria"},
           {&TXMLIde::Set_IndPag, "0"},
           {&TXMLIde::Set_Mod, "55"},
           {&TXMLIde::Set_Serie, "1"},
           {&TXMLIde::Set_NNF, "1234"},
           {&TXMLIde::Set_DhEmi, "2015-01-15T10:30:00-02:00"},
           {&TXMLIde::Set_TpNF, "1"},
           {&TXMLIde::Set_IdDest, "1"},
           {&TXMLIde::Set_CMunFG, "4205407"},
           {&TXMLIde::Set_TpImp, "1"},
           {&TXMLIde::Set_TpEmis, "1"},
           {&TXMLIde::Set_CDV, QString(id.back())},
           {&TXMLIde::Set_TpAmb, "2"},
           {&TXMLIde::Set_FinNFe, "1"},
           {&TXMLIde::Set_IndFinal, "0"},
           {&TXMLIde::Set_IndPres, "1"},
           {&TXMLIde::Set_ProcEmi, "0"},
           {&TXMLIde::Set_VerProc, "Quarn 1.0"}})
    (ide.get()->*set)(valor);
  IXMLEmit emitente = inf->Get_Emit();
  emitente->Set_CNPJ(cnpj);
  emitente->Set_XNome("Concessionaria Exemplo Ltda");
  Endereco310(emitente->Get_EnderEmit());
  emitente->Set_IE("254321987");
  emitente->Set_CRT("3");
  IXMLDest dest = inf->Get_Dest();
  dest->Set_CNPJ("98765432000198");
  dest->Set_XNome("Oficina Cliente Ltda");
  // Evaluating the argument already creates "enderDest", which places it after the name and before
  // "indIEDest".
  Endereco310(dest->Get_EnderDest());
  dest->Set_IndIEDest("1");
  dest->Set_IE("251234567");
  IXMLDet det = inf->Get_Det()->Add();
  det->Set_NItem("1");
  IXMLProd prod = det->Get_Prod();
  prod->Set_CProd("PEC-0001");
  // Writes an empty element instead of leaving it out: the layout wants "cEAN" present even for a
  // product without a code.
  prod->Set_CEAN("");
  prod->Set_XProd("Filtro de oleo");
  prod->Set_NCM("84212300");
  prod->Set_CFOP("5102");
  prod->Set_UCom("UN");
  prod->Set_QCom("2.0000");
  prod->Set_VUnCom("50.0000000000");
  prod->Set_VProd("100.00");
  prod->Set_CEANTrib("");
  prod->Set_UTrib("UN");
  prod->Set_QTrib("2.0000");
  prod->Set_VUnTrib("50.0000000000");
  prod->Set_IndTot("1");
  IXMLImposto imposto = det->Get_Imposto();
  // The taxes are worked on the 100.00 of the item, 2 units at 50.00: ICMS at 17% is 17.00, PIS at
  // 1.65% is 1.65 and COFINS at 7.6% is 7.60. The totals below repeat these amounts.
  IXMLICMS00 icms = imposto->Get_ICMS()->Get_ICMS00();
  icms->Set_Orig("0");
  icms->Set_CST("00");
  icms->Set_ModBC("3");
  icms->Set_VBC("100.00");
  icms->Set_PICMS("17.00");
  icms->Set_VICMS("17.00");
  IXMLPISAliq pis = imposto->Get_PIS()->Get_PISAliq();
  pis->Set_CST("01");
  pis->Set_VBC("100.00");
  pis->Set_PPIS("1.65");
  pis->Set_VPIS("1.65");
  IXMLCOFINSAliq cofins = imposto->Get_COFINS()->Get_COFINSAliq();
  cofins->Set_CST("01");
  cofins->Set_VBC("100.00");
  cofins->Set_PCOFINS("7.60");
  cofins->Set_VCOFINS("7.60");
  IXMLICMSTot tot = inf->Get_Total()->Get_ICMSTot();
  // Again in the order of the layout. With freight, insurance, discount and other charges at zero,
  // vNF equals vProd: the three taxes are contained in the price and not added to it.
  for (auto [set, valor] : std::initializer_list<std::pair<void (TXMLICMSTot::*)(const QString&), QString>>{
           {&TXMLICMSTot::Set_VBC, "100.00"},
           {&TXMLICMSTot::Set_VICMS, "17.00"},
           {&TXMLICMSTot::Set_VICMSDeson, "0.00"},
           {&TXMLICMSTot::Set_VBCST, "0.00"},
           {&TXMLICMSTot::Set_VST, "0.00"},
           {&TXMLICMSTot::Set_VProd, "100.00"},
           {&TXMLICMSTot::Set_VFrete, "0.00"},
           {&TXMLICMSTot::Set_VSeg, "0.00"},
           {&TXMLICMSTot::Set_VDesc, "0.00"},
           {&TXMLICMSTot::Set_VII, "0.00"},
           {&TXMLICMSTot::Set_VIPI, "0.00"},
           {&TXMLICMSTot::Set_VPIS, "1.65"},
           {&TXMLICMSTot::Set_VCOFINS, "7.60"},
           {&TXMLICMSTot::Set_VOutro, "0.00"},
           {&TXMLICMSTot::Set_VNF, "100.00"}})
    (tot.get()->*set)(valor);
  inf->Get_Transp()->Set_ModFrete("9");
  inf->Get_InfAdic()->Set_InfCpl("Venda de pecas");
  // Reached last, so that "Signature" stands after "infNFe" in the note.
  Assinatura310(nfe->Get_Signature(), id);

  const QByteArray xml = nfe->GetXML();  // as the writer takes it
  EXPECT_TRUE(xml.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")) << xml.toStdString();
  // Compared with an empty list instead of tested for emptiness, so a failure prints the schema
  // errors themselves.
  EXPECT_EQ(SchemaErrors(xml, Refdata("xsd/nfe-3.10/nfe_v3.10.xsd")), QStringList());
  // Read back through the unit, read-only.
  IXMLTNfeProc relido = GetnfeProcData(Envelope310(xml), XMLBindingOptions | doReadOnly);
  EXPECT_EQ(relido->Get_NFe()->Get_InfNFe()->Get_Det()->Items(0)->Get_Imposto()->Get_ICMS()->Get_ICMS00()->Get_VICMS(),
            "17.00");
  EXPECT_EQ(relido->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_URI(), "#" + id);
}

}  // namespace testeBindingNFe310
