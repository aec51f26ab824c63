// Every published NF-e 4.00 sample of the reference data through the binding: each binds (a bare
// NFe once wrapped in an nfeProc, as the reader does), its groups read back the values of the
// file, every item's tax group is of its registered class, and an unmodified bound document
// serialises to the same canonical form of "infNFe" and of the signature.

#include <gtest/gtest.h>

#include <QDir>
#include <atomic>
#include <functional>
#include <thread>

#include "nfe/bindings/procNFe_v400/procNFe_v400.h"
#include "tests/nfe/ApoioXml.h"
#include "tests/support/AmostrasPublicadas.h"

// A namespace of its own: the binding names stay apart from the other binding tests'
// when several test files are compiled together.
namespace testeAmostrasNFe400 {
using namespace procNFe_v400;

namespace {

// Checks the NF-e 4.00 binding against a table of expected values, one row per published sample.
// Carrega turns a row into a bound document, wrapping the text first when the row has no protocol
// number, and the tests then read it through the typed getters. Tests that compare the document
// with its published state load it read-only or take its canonical form before reading. The
// remaining tests cover the classes of the tax groups, texts cut short and use from several
// threads.
struct Amostra {
  const char* arquivo;
  // The "NFe" prefix and the 44 digits of the access key; without the prefix it must equal the
  // protocol's chNFe.
  const char* id;
  const char* nNF;
  const char* emitente;  // CNPJ or CPF
  int itens;
  // This and the other "Ultimo" fields describe the item at position itens - 1, so a wrong count
  // would also check the wrong item.
  const char* cProdUltimo;
  const char* grupoICMSUltimo;  // empty: the last item has no ICMS
  const char* cstUltimo;        // CST or CSOSN
  const char* vNF;
  const char* nProt;  // empty: a bare NFe
  const char* digest;
  // Empty when the last item has no IBSCBS group, because reading through the absent group is
  // expected to give an empty text.
  const char* vBCIBSCBSUltimo;
  const char* vCBSUltimo;
};

// The number of rows must equal the number of nfe400-*.xml files. Values are kept as text and
// compared character by character, so "800" and "800.00" would differ.
const Amostra kAmostras[] = {
    {"nfe400-nfe-01.xml", "NFe43211105730928000145650010000002401717268120", "240", "42530613000180", 1, "teste",
     "ICMSSN102", "102", "1.00", "", "aWpBMlDjIlWUn2ALNSdwzLi2ntE=", "", ""},
    {"nfe400-nfe-nfce-icmsst-01.xml", "NFe29181033657677000156650010001654399001654399", "165439", "33657677000156", 2,
     "10029200332", "ICMS60", "60", "150.00", "", "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=", "", ""},
    {"nfe400-proc-01.xml", "NFe26180875335849000115550010000016871192213331", "1687", "75335849000115", 3, "880200",
     "ICMS40", "40", "5780.00", "126180042806970", "x7gyL3XnoxBJdNazenJGuNwqRIQ=", "", ""},
    {"nfe400-proc-02.xml", "NFe42210775277525000178550030000266631762885493", "26663", "75277525000178", 3,
     "0149000059", "ICMS00", "00", "95700.68", "342210134258589", "4dXHLKmcWrEzJxOz993PnYLInCs=", "", ""},
    {"nfe400-proc-03.xml", "NFe42220575277525000178550030000292481295366801", "29248", "75277525000178", 2, "TB3001207",
     "ICMS40", "41", "64237.04", "342220106391922", "d0nH/WkBxhWsv6P4p2+WpTOcNAc=", "", ""},
    {"nfe400-proc-04.xml", "NFe35110264542918000145553392048039911837511733", "204803991", "64542918000145", 2,
     "LCOM144514B", "", "", "3977.00", "332181142495375", "RGFuZmVTaGFycA==", "", ""},
    {"nfe400-proc-difal-01.xml", "NFe35180834128745000152550010000474641681223493", "47464", "34128745000152", 21,
     "1176", "ICMS00", "00", "175.01", "135180532184231", "cCSb3ou9tF66rnbjFbG+7jpy+IQ=", "", ""},
    {"nfe400-proc-icmsst-01.xml", "NFe35180834128745000152550010000476491552806942", "47649", "34128745000152", 16,
     "1204", "ICMS10", "10", "879.68", "135180555849149", "kiyBDSye9wNYinWvW7mz7Kws+Ik=", "", ""},
    {"nfe400-proc-icmsst-02.xml", "NFe43180906929383000163550010000000261000010301", "26", "06929383000163", 1, "11007",
     "ICMSSN202", "202", "500.00", "143180006932433", "Hwr3X8T6PR7EUzdSHZYeHpn14e4=", "", ""},
    {"nfe400-proc-manyitems-01.xml", "NFe35180834128745000152550010000476861118934859", "47686", "34128745000152", 41,
     "1146", "ICMS20", "20", "3251.92", "135180557351415", "BkVM5rYJAMEOC8AXAWTn9FwVaWg=", "", ""},
    {"nfe400-proc-nfce-01.xml", "NFe42200310845180000166550010000016291182910232", "1629", "10845180000166", 4, "1173",
     "ICMSSN102", "102", "92.00", "342200000151784", "3usUeRVacbmm1YX7mhrFM06rWcM=", "", ""},
    {"nfe400-proc-reform-01.xml", "NFe35260632409620000175550010000047611230599040", "4761", "32409620000175", 1,
     "PB.054", "ICMS00", "00", "17800.00", "135262357277973", "t7/CvrlfFw6Yzrfz8EhGiOhANa0=", "14063.25", "126.57"},
    {"nfe400-proc-reform-02.xml", "NFe35260665798589000160550010001336181560338290", "133618", "65798589000160", 1,
     "010005000507", "ICMS20", "20", "43442.75", "135262305433907", "Gdlq4ZhaQRWvOL21/7h9SRl3YNw=", "33601.10",
     "302.41"},
    {"nfe400-proc-reform-03.xml", "NFe15231207933914000154550010006643501427015088", "664350", "00127786000102", 1,
     "98007", "ICMS10", "10", "164746.81", "315230052780138", "7LucBm7aw0ntPgHh5Q79LeW6560=", "800", "101"},
    {"nfe400-proc-simples-01.xml", "NFe41170706117473000150550010000463202612756525", "46320", "06117473000150", 1,
     "01042", "ICMSSN101", "101", "84.90", "141170000487910", "+GzukUqyGg3ksWFUU/e6HsguR0A=", "", ""},
};

// The text of the samples' bare NFe inside an nfeProc, as the reader wraps it.
QByteArray Envelope(const QByteArray& texto) {
  // Whatever stands before the NFe, such as an XML declaration, is left out, since a declaration
  // is not allowed inside another element.
  const qsizetype ini = texto.indexOf("<NFe");
  const qsizetype fim = texto.lastIndexOf("</NFe>");
  if (ini < 0 || fim < 0) return texto;
  // The 6 is the length of "</NFe>": with ini 38 and fim 1000, mid takes 968 characters, from 38
  // to 1005, the closing tag included.
  return "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + texto.mid(ini, fim + 6 - ini) +
         "</nfeProc>";
}

IXMLTNfeProc Carrega(const Amostra& a, TXMLDocOptions opcoes = XMLBindingOptions) {
  QByteArray texto = ReadFile(Refdata(QStringLiteral("samples/") + a.arquivo));
  // An empty nProt marks a bare NFe. The published processed samples go to the binding untouched.
  if (!*a.nProt) texto = Envelope(texto);
  return GetnfeProcData(texto, opcoes);
}

// The CST (or CSOSN) of a group, read through the typed property of the group's own tag.
QString CstPorGrupo(const IXMLICMS& icms, const QString& grupo) {
  // The getters are wrapped in lambdas so that only the one for the requested tag runs; a map of
  // plain values would read all eight groups from the same node.
  const std::map<QString, std::function<QString()>> leitura = {
      {"ICMS00", [&] { return icms->Get_ICMS00()->Get_CST(); }},
      {"ICMS10", [&] { return icms->Get_ICMS10()->Get_CST(); }},
      {"ICMS20", [&] { return icms->Get_ICMS20()->Get_CST(); }},
      {"ICMS40", [&] { return icms->Get_ICMS40()->Get_CST(); }},
      {"ICMS60", [&] { return icms->Get_ICMS60()->Get_CST(); }},
      {"ICMSSN101", [&] { return icms->Get_ICMSSN101()->Get_CSOSN(); }},
      {"ICMSSN102", [&] { return icms->Get_ICMSSN102()->Get_CSOSN(); }},
      {"ICMSSN202", [&] { return icms->Get_ICMSSN202()->Get_CSOSN(); }},
  };
  auto it = leitura.find(grupo);
  // "?" equals no CST in the table, so a row with a group that has no entry here fails on the
  // comparison.
  return it == leitura.end() ? QStringLiteral("?") : it->second();
}

// The element children of a node (the samples are indented: blanks stand between them).
std::vector<IXMLNode> Elementos(const IXMLNode& no) {
  // Callers rely on the count and on index 0 meaning elements; with the indentation included, the
  // first child could be a text node.
  std::vector<IXMLNode> out;
  IXMLNodeList filhos = no->GetChildNodes();
  for (int i = 0; i < filhos->GetCount(); ++i)
    if (filhos->Get(i)->GetNodeType() == TNodeType::ntElement) out.push_back(filhos->Get(i));
  return out;
}

class AmostrasNFe400 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Placed in SetUp so that it comes before each test body, as they all read the reference data.
    QUARN_PULA_SEM_AMOSTRAS();
  }
};

}  // namespace

TEST_F(AmostrasNFe400, EverySampleBindsAndReadsBackTheValuesOfTheFile) {
  const QStringList arquivos = QDir(Refdata("samples")).entryList({"nfe400-*.xml"});
  // A new sample needs its own row before this test passes again. The assertion stops here because
  // the loop below walks the table, not the folder.
  ASSERT_EQ(arquivos.size(), static_cast<int>(std::size(kAmostras)));  // no sample left out of the table
  for (const Amostra& a : kAmostras) {
    SCOPED_TRACE(a.arquivo);
    // Read through the read-only option: the document must stay as published.
    IXMLTNfeProc proc = Carrega(a, XMLBindingOptions | doReadOnly);
    // Taken before the first getter and compared again at the end of the round, so a read that
    // adds or alters a node shows up as a difference.
    const QByteArray antes = proc->GetOwnerDocument()->SaveToXML();
    IXMLInfNFe inf = proc->Get_NFe()->Get_infNFe();
    EXPECT_EQ(inf->Get_Id(), a.id);
    EXPECT_EQ(inf->Get_versao(), "4.00");
    EXPECT_EQ(inf->Get_ide()->Get_nNF(), a.nNF);
    IXMLEmit emitente = inf->Get_emit();
    // The issuer has one of the two identifiers; CPF is read only when CNPJ comes back empty.
    EXPECT_EQ(emitente->Get_CNPJ().isEmpty() ? emitente->Get_CPF() : emitente->Get_CNPJ(), a.emitente);
    // Fatal on a mismatch, because the next line indexes the list with the expected count.
    ASSERT_EQ(inf->Get_det()->GetCount(), a.itens);
    IXMLDet ultimo = inf->Get_det()->Items(a.itens - 1);
    // Items counts from 0 and nItem from 1: with 41 items, the last one is Items(40) and its nItem
    // is "41".
    EXPECT_EQ(ultimo->Get_nItem(), QString::number(a.itens));
    EXPECT_EQ(ultimo->Get_prod()->Get_cProd(), a.cProdUltimo);
    IXMLICMS icms = ultimo->Get_imposto()->Get_ICMS();
    if (*a.grupoICMSUltimo) {
      // Exactly one group is allowed under ICMS; the assertion also protects the index 0 on the
      // next line.
      ASSERT_EQ(Elementos(icms).size(), 1u);
      IXMLNode grupo = Elementos(icms)[0];
      EXPECT_EQ(grupo->GetNodeName(), a.grupoICMSUltimo);
      EXPECT_EQ(CstPorGrupo(icms, a.grupoICMSUltimo), a.cstUltimo);
    } else {
      // Looks in the child list instead of using the getter. Get_ICMS has already been called
      // above, so this also shows that a read-only document gains no ICMS element from the read.
      EXPECT_EQ(ultimo->Get_imposto()->GetChildNodes()->FindNode("ICMS"), nullptr);
    }
    IXMLTTribNFe ibscbs = ultimo->Get_imposto()->Get_IBSCBS();
    // For a sample without the group, the whole chain of getters still has to work and end in an
    // empty text.
    EXPECT_EQ(ibscbs->Get_gIBSCBS()->Get_vBC(), a.vBCIBSCBSUltimo);
    EXPECT_EQ(ibscbs->Get_gIBSCBS()->Get_gCBS()->Get_vCBS(), a.vCBSUltimo);
    EXPECT_EQ(inf->Get_total()->Get_ICMSTot()->Get_vNF(), a.vNF);
    EXPECT_EQ(proc->Get_protNFe()->Get_infProt()->Get_nProt(), a.nProt);
    if (*a.nProt) {
      // mid(3) drops "NFe": "NFe43220575..." becomes "43220575...", the form in which the protocol
      // gives the key. A bare NFe has no protocol to compare with.
      EXPECT_EQ(proc->Get_protNFe()->Get_infProt()->Get_chNFe(), QString(a.id).mid(3));
    }
    IXMLSignatureType_ds sig = proc->Get_NFe()->Get_Signature();
    EXPECT_EQ(sig->Get_SignedInfo()->Get_Reference()->Get_DigestValue(), a.digest);
    // The reference points at the Id of infNFe, which starts with "NFe", hence the "#NFe".
    EXPECT_TRUE(sig->Get_SignedInfo()->Get_Reference()->Get_URI().startsWith("#NFe"));
    EXPECT_FALSE(sig->Get_SignatureValue()->GetText().isEmpty());
    EXPECT_FALSE(sig->Get_KeyInfo()->Get_X509Data()->Get_X509Certificate().isEmpty());
    // By now present and absent groups have both been read, and the text must still be the same
    // byte for byte.
    EXPECT_EQ(proc->GetOwnerDocument()->SaveToXML(), antes);
  }
}

TEST_F(AmostrasNFe400, GroupsAndListsReadTheirOwnValues) {
  struct Caso {
    const char* arquivo;
    // Only labels the failure message; the value itself comes from leitura.
    const char* oQue;
    std::function<QString(const IXMLInfNFe&)> leitura;
    const char* esperado;
  };
  // Shared by the readers that need the last item, which is why those capture by reference and the
  // others capture nothing. It must outlive the table below.
  auto ultimo = [](const IXMLInfNFe& inf) { return inf->Get_det()->Items(inf->Get_det()->GetCount() - 1); };
  // Item and total values of the same name are paired where they differ, so a getter bound to the
  // wrong level is caught: vIS is 150 in the last item of reform-03 and 1000 in its total, and
  // vICMSST is 6.33 in the item of icmsst-01 against a vST of 47.95.
  const Caso casos[] = {
      {"nfe400-proc-reform-03.xml", "IS/vIS", [&](auto& i) { return ultimo(i)->Get_imposto()->Get_IS()->Get_vIS(); },
       "150"},
      {"nfe400-proc-reform-03.xml", "IBSCBS/CST",
       [&](auto& i) { return ultimo(i)->Get_imposto()->Get_IBSCBS()->Get_CST(); }, "000"},
      {"nfe400-proc-reform-03.xml", "gIBSUF/pIBSUF",
       [&](auto& i) { return ultimo(i)->Get_imposto()->Get_IBSCBS()->Get_gIBSCBS()->Get_gIBSUF()->Get_pIBSUF(); }, "2"},
      {"nfe400-proc-reform-03.xml", "ISTot/vIS", [](auto& i) { return i->Get_total()->Get_ISTot()->Get_vIS(); },
       "1000"},
      {"nfe400-proc-reform-03.xml", "IBSCBSTot/vBCIBSCBS",
       [](auto& i) { return i->Get_total()->Get_IBSCBSTot()->Get_vBCIBSCBS(); }, "2000.50"},
      {"nfe400-proc-reform-01.xml", "IBSCBSTot/gIBS/gIBSUF/vIBSUF",
       [](auto& i) { return i->Get_total()->Get_IBSCBSTot()->Get_gIBS()->Get_gIBSUF()->Get_vIBSUF(); }, "14.06"},
      {"nfe400-proc-reform-01.xml", "IBSCBSTot/gCBS/vCBS",
       [](auto& i) { return i->Get_total()->Get_IBSCBSTot()->Get_gCBS()->Get_vCBS(); }, "126.57"},
      {"nfe400-proc-icmsst-01.xml", "ICMS10/vICMSST",
       [&](auto& i) { return ultimo(i)->Get_imposto()->Get_ICMS()->Get_ICMS10()->Get_vICMSST(); }, "6.33"},
      {"nfe400-proc-icmsst-01.xml", "ICMSTot/vST", [](auto& i) { return i->Get_total()->Get_ICMSTot()->Get_vST(); },
       "47.95"},
      {"nfe400-proc-difal-01.xml", "ICMSUFDest/vICMSUFDest",
       [&](auto& i) { return ultimo(i)->Get_imposto()->Get_ICMSUFDest()->Get_vICMSUFDest(); }, "1.36"},
      {"nfe400-proc-difal-01.xml", "ICMSTot/vICMSUFDest",
       [](auto& i) { return i->Get_total()->Get_ICMSTot()->Get_vICMSUFDest(); }, "16.87"},
      {"nfe400-nfe-nfce-icmsst-01.xml", "ICMS60/vBCSTRet",
       [&](auto& i) { return ultimo(i)->Get_imposto()->Get_ICMS()->Get_ICMS60()->Get_vBCSTRet(); }, "0.00"},
      {"nfe400-nfe-nfce-icmsst-01.xml", "detPag/tPag",
       [](auto& i) { return i->Get_pag()->Get_detPag()->Items(0)->Get_tPag(); }, "04"},
      {"nfe400-proc-04.xml", "ISSQN/vISSQN",
       [&](auto& i) { return ultimo(i)->Get_imposto()->Get_ISSQN()->Get_vISSQN(); }, "28.09"},
      {"nfe400-proc-04.xml", "ISSQNtot/vServ", [](auto& i) { return i->Get_total()->Get_ISSQNtot()->Get_vServ(); },
       "936.18"},
      {"nfe400-proc-manyitems-01.xml", "ICMS20/pRedBC",
       [&](auto& i) { return ultimo(i)->Get_imposto()->Get_ICMS()->Get_ICMS20()->Get_pRedBC(); }, "61.11"},
      {"nfe400-proc-manyitems-01.xml", "vol/qVol",
       [](auto& i) { return i->Get_transp()->Get_vol()->Items(0)->Get_qVol(); }, "43"},
      {"nfe400-proc-manyitems-01.xml", "dup/vDup",
       [](auto& i) { return i->Get_cobr()->Get_dup()->Items(0)->Get_vDup(); }, "3251.92"},
      {"nfe400-proc-02.xml", "DI/adi/cFabricante",
       [](auto& i) {
         // Three nested lists, each read at its first entry: item, import declaration, addition.
         return i->Get_det()->Items(0)->Get_prod()->Get_DI()->Items(0)->Get_adi()->Items(0)->Get_cFabricante();
       },
       "3771"},
      {"nfe400-proc-02.xml", "IPITrib/pIPI",
       [](auto& i) { return i->Get_det()->Items(0)->Get_imposto()->Get_IPI()->Get_IPITrib()->Get_pIPI(); }, "10.0000"},
      {"nfe400-proc-02.xml", "dest/idEstrangeiro", [](auto& i) { return i->Get_dest()->Get_idEstrangeiro(); },
       "EXTERIOR"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.arquivo) + " " + c.oQue);
    const Amostra* a = nullptr;
    // The row is needed because its nProt tells Carrega whether to wrap the text. QByteArray makes
    // this a comparison of contents; two char pointers would compare addresses.
    for (const Amostra& x : kAmostras)
      if (QByteArray(x.arquivo) == c.arquivo) a = &x;
    // A file name that is in no row stops here, before the pointer is used.
    ASSERT_NE(a, nullptr);
    IXMLTNfeProc proc = Carrega(*a, XMLBindingOptions | doReadOnly);
    EXPECT_EQ(c.leitura(proc->Get_NFe()->Get_infNFe()), c.esperado);
  }
}

TEST_F(AmostrasNFe400, EveryItemsTaxGroupsAreOfTheirRegisteredClasses) {
  for (const Amostra& a : kAmostras) {
    SCOPED_TRACE(a.arquivo);
    // Loaded without the read-only option, so the classes are checked on an editable document.
    IXMLTNfeProc proc = Carrega(a);
    IXMLDetList dets = proc->Get_NFe()->Get_infNFe()->Get_det();
    for (int i = 0; i < dets->GetCount(); ++i) {
      IXMLImposto imposto = dets->Items(i)->Get_imposto();
      // typeid on the dereferenced node gives its class at run time. Only elements are visited, so
      // the blanks between them are not tested for a registered class.
      for (const IXMLNode& grupo : Elementos(imposto)) {
        // vTotTrib holds a plain value and no group, so it is exempt from having a class of its
        // own.
        if (grupo->GetLocalName() == "vTotTrib") continue;
        // A tax group of "imposto" is never a plain node: its parent registered its class.
        EXPECT_NE(typeid(*grupo), typeid(TXMLNode)) << grupo->GetNodeName().toStdString();
      }
      // One level further down: the loop above covers ICMS itself, this covers the group inside
      // it. An item without ICMS, such as the last one of proc-04, is passed over.
      if (IXMLNode icms = imposto->GetChildNodes()->FindNode("ICMS")) {
        // Guards the index 0 that follows.
        ASSERT_FALSE(Elementos(icms).empty());
        IXMLNode grupo = Elementos(icms)[0];
        EXPECT_NE(typeid(*grupo), typeid(TXMLNode)) << grupo->GetNodeName().toStdString();
      }
    }
  }
}

TEST_F(AmostrasNFe400, SerialisingAnUnmodifiedBoundDocumentKeepsItsCanonicalForm) {
  for (const Amostra& a : kAmostras) {
    SCOPED_TRACE(a.arquivo);
    IXMLTNfeProc original = Carrega(a);
    // Both forms are taken before the items are read, so they stand for the document as it was
    // loaded.
    const QByteArray infAntes = CanonicalForm(original->Get_NFe()->Get_infNFe());
    const QByteArray sigAntes = CanonicalForm(original->Get_NFe()->Get_Signature());
    // Read every item's product and taxes through the binding, change nothing, serialise.
    IXMLDetList dets = original->Get_NFe()->Get_infNFe()->Get_det();
    for (int i = 0; i < dets->GetCount(); ++i) {
      dets->Items(i)->Get_prod()->Get_cProd();
      dets->Items(i)->Get_prod()->Get_vProd();
    }
    // Goes through text and a second parse, so the comparison covers both writing and reading
    // back. Canonical forms are compared because plain text may differ in ways that a signature
    // does not see.
    IXMLTNfeProc relido = GetnfeProcData(original->GetOwnerDocument()->SaveToXML());
    EXPECT_EQ(CanonicalForm(relido->Get_NFe()->Get_infNFe()), infAntes);
    EXPECT_EQ(CanonicalForm(relido->Get_NFe()->Get_Signature()), sigAntes);
    // Two empty results would be equal as well, so the comparison above proves nothing without
    // this check.
    EXPECT_FALSE(sigAntes.isEmpty());
    // The real signature (with or without a prefix), not an empty one made by the read.
    EXPECT_TRUE(sigAntes.contains("=\"http://www.w3.org/2000/09/xmldsig#\""));
    // Without the opening "<", the text matches both "<SignatureValue>" and a prefixed tag such as
    // "<ds:SignatureValue>".
    EXPECT_TRUE(sigAntes.contains("SignatureValue>"));
    // The NFe taken out alone (as the writer and the signer do) keeps the same canonical form.
    IXMLDocument so = LoadXMLData(original->Get_NFe()->GetXML());
    // The root here is NFe itself. Inclusive canonical form writes the namespaces in scope on the
    // top element, so the forms match only if the extracted text still carries the namespace that
    // was declared further out.
    IXMLNode infSo = so->GetDocumentElement()->GetChildNodes()->FindNode("infNFe");
    ASSERT_NE(infSo, nullptr);
    EXPECT_EQ(CanonicalForm(infSo), infAntes);
  }
}

TEST_F(AmostrasNFe400, CutAnywhereASampleIsRefusedOrBindsNeverCrashes) {
  const QByteArray texto = ReadFile(Refdata("samples/nfe400-proc-reform-03.xml"));
  int recusas = 0;
  // Tries the lengths 0, 37, 74 and so on, all below the full size, so the complete text is never
  // among them and the first try is an empty text.
  for (qsizetype corte = 0; corte < texto.size(); corte += 37) {
    try {
      IXMLTNfeProc proc = GetnfeProcData(texto.left(corte), XMLBindingOptions | doReadOnly);
      // Goes down to the item list inside the try, so an error raised while reading the groups is
      // judged like one raised while loading.
      proc->Get_NFe()->Get_infNFe()->Get_det()->GetCount();
    } catch (const EXMLDocError& e) {
      // These are the two refusals accepted. An exception of another type leaves the loop and
      // fails the test.
      EXPECT_TRUE(e.Message().startsWith("Invalid XML document: ") || e.Message() == "Interface not supported")
          << e.Message().toStdString();
      ++recusas;
    }
  }
  // Also fails when the sample could not be read: the text is then empty, the loop does not run
  // and the count stays 0.
  EXPECT_GT(recusas, 0);
}

TEST_F(AmostrasNFe400, DocumentsOfSeveralThreadsShareNothing) {
  // The threads only count, and the main thread judges the total after they have ended. It is
  // atomic because all four may add to it at once.
  std::atomic<int> falhas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Four threads times five rounds times 15 samples make 300 documents loaded and 300 created,
      // with the same samples in use by several threads at a time.
      for (int volta = 0; volta < 5; ++volta)
        for (const Amostra& a : kAmostras) {
          try {
            IXMLTNfeProc proc = Carrega(a, XMLBindingOptions | doReadOnly);
            if (proc->Get_NFe()->Get_infNFe()->Get_Id() != a.id) ++falhas;
            // Creating and writing a document runs next to the loading, so state shared between
            // the two would show up as a wrong or missing Id.
            IXMLTNfeProc novo = NewnfeProc();
            novo->Get_NFe()->Get_infNFe()->Set_Id(a.id);
            if (!novo->GetXML().contains(a.id)) ++falhas;
          } catch (const std::exception&) {
            // Counted here because an exception that leaves a thread's function ends the whole
            // process through std::terminate.
            ++falhas;
          }
        }
    });
  // Joined before the total is read and before the locals captured by reference go away;
  // destroying a thread that is still joinable would also end the process.
  for (auto& t : threads) t.join();
  EXPECT_EQ(falhas.load(), 0);
}

}  // namespace testeAmostrasNFe400
