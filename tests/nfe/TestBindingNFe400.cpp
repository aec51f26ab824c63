// The XML document layer and the NF-e 4.00 binding over it: creation on access, order of first
// reach, lists, namesakes, the signature in its own namespace, the errors of each failing
// operation, handle lifetime, the read-only option and hostile input.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include <libxml/tree.h>

#include "nfe/bindings/procNFe_v400/procNFe_v400.h"
#include "tests/nfe/ApoioXml.h"

// A namespace of its own: the binding names stay apart from the other binding tests'
// when several test files are compiled together.
namespace testeBindingNFe400 {
using namespace procNFe_v400;

namespace {

// The two helpers turn XML into std::string, which gtest prints as plain text when a comparison
// fails.
std::string Xml(const IXMLNode& node) { return node->GetXML().toStdString(); }
std::string B(const QByteArray& b) { return b.toStdString(); }

const QByteArray kNs = "http://www.portalfiscal.inf.br/nfe";
const QByteArray kDsig = "http://www.w3.org/2000/09/xmldsig#";

QByteArray Doc(const QByteArray& body) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body; }

// A signed NF-e as published: the signature in the XML-DSig namespace.
const QByteArray kAssinada = Doc(
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe1\">"
    "<ide><cUF>42</cUF></ide></infNFe>"
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe1\">"
    "<Transforms><Transform Algorithm=\"a\"/><Transform Algorithm=\"b\"><XPath>x1</XPath><XPath></XPath></Transform>"
    "</Transforms><DigestValue>abc=</DigestValue></Reference></SignedInfo><SignatureValue>sig</SignatureValue>"
    "</Signature></NFe><protNFe versao=\"4.00\"><infProt><nProt>1</nProt></infProt></protNFe></nfeProc>");

}  // namespace

TEST(BindingNFe400Raiz, NewnfeProcMakesTheRootWithOnlyTheDefaultNamespace) {
  IXMLTNfeProc proc = NewnfeProc();
  EXPECT_EQ(proc->GetNodeName(), "nfeProc");
  EXPECT_EQ(proc->GetNamespaceURI(), QString::fromUtf8(kNs));
  EXPECT_EQ(proc->GetOwnerDocument()->GetVersion(), "1.0");
  // Must come before the first read of versao: that read adds the attribute, empty, and the
  // element would no longer be bare.
  EXPECT_EQ(Xml(proc), std::string("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"));
  // A read of an absent attribute gives an empty text and leaves the attribute in the tree, as the
  // next line shows.
  EXPECT_EQ(proc->Get_versao(), "");
  EXPECT_TRUE(proc->HasAttribute("versao"));
  proc->Set_versao("4.00");
  EXPECT_EQ(proc->Get_versao(), "4.00");
  // Elements below the root carry no declaration of their own.
  proc->Get_NFe()->Get_infNFe()->Get_ide()->Set_cUF("42");
  // The setter call above created each element on its path; they inherit the default namespace
  // from the root, so the declaration appears once.
  EXPECT_EQ(Xml(proc),
            std::string(
                "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe><ide><cUF>42</cUF>"
                "</ide></infNFe></NFe></nfeProc>"));
}

TEST(BindingNFe400Raiz, RootFunctionsBindOnlyTheirRootInTheNFeNamespace) {
  IXMLTNFe nfe = Newnfe();
  EXPECT_EQ(nfe->GetNodeName(), "nfe");

  // One row per root: which function is called and whether it should bind. The namespace is
  // matched without regard to letter case, while the element name is matched exactly, so "NFe"
  // does not pass for "nfe".
  struct Caso {
    const char* nome;
    QByteArray xml;
    bool proc;  // GetnfeProc, else Getnfe
    bool liga;
  };
  const Caso casos[] = {
      {"nfeProc", Doc("<nfeProc xmlns=\"" + kNs + "\"/>"), true, true},
      {"namespace in other letter case", Doc("<nfeProc xmlns=\"HTTP://www.PortalFiscal.inf.br/NFE\"/>"), true, true},
      {"nfeProc without namespace", Doc("<nfeProc/>"), true, false},
      {"nfeProc in another namespace", Doc("<nfeProc xmlns=\"urn:outro\"/>"), true, false},
      {"NFe where nfeProc is sought", Doc("<NFe xmlns=\"" + kNs + "\"/>"), true, false},
      {"NFe where nfe is sought", Doc("<NFe xmlns=\"" + kNs + "\"/>"), false, false},
      {"nfe", Doc("<nfe xmlns=\"" + kNs + "\"/>"), false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    IXMLDocument doc = LoadXMLData(c.xml);
    const QByteArray antes = doc->SaveToXML();
    try {
      if (c.proc)
        EXPECT_TRUE(GetnfeProc(doc) != nullptr);
      else
        EXPECT_TRUE(Getnfe(doc) != nullptr);
      // Each row ends either here or in the handler, and liga is checked in both, so a root
      // wrongly accepted fails just as one wrongly refused does.
      EXPECT_TRUE(c.liga);
    } catch (const EXMLDocError& e) {
      EXPECT_FALSE(c.liga);
      EXPECT_EQ(e.Message(), "Interface not supported");
      // A refusal must not have put a new root in, as happens with an empty document.
      EXPECT_EQ(doc->SaveToXML(), antes);
    }
  }
  // An empty document receives the root.
  IXMLDocument vazio = NewXMLDocument();
  EXPECT_EQ(Getnfe(vazio)->GetNodeName(), "nfe");
}

// A group is appended when it is first reached, so the caller's order of calls decides the order
// in the file. Code that writes for a schema has to follow the layout itself.
TEST(BindingNFe400Raiz, ElementsStandInTheOrderOfFirstReach) {
  IXMLTNfeProc a = NewnfeProc();
  a->Get_NFe();
  a->Get_protNFe();
  IXMLTNfeProc b = NewnfeProc();
  b->Get_protNFe();
  b->Get_NFe();
  EXPECT_EQ(a->GetChildNodes()->Get(0)->GetNodeName(), "NFe");
  EXPECT_EQ(b->GetChildNodes()->Get(0)->GetNodeName(), "protNFe");

  // The handles along the chain are temporaries; the last one is enough to keep the whole document
  // in being.
  IXMLProd prod = NewnfeProc()->Get_NFe()->Get_infNFe()->Get_det()->Add()->Get_prod();
  // Four writes that do not follow the layout, where "NVE" and "CFOP" come before the quantities.
  // The text below shows that nothing rearranges them.
  prod->Set_vProd("10.00");
  prod->Set_qCom("1");
  prod->Set_CFOP("5102");
  prod->Get_NVE()->Add("123456");
  EXPECT_EQ(Xml(prod), B("<prod xmlns=\"" + kNs +
                         "\"><vProd>10.00</vProd><qCom>1</qCom><CFOP>5102</CFOP>"
                         "<NVE>123456</NVE></prod>"));
}

TEST(BindingNFe400Propriedades, ReadCreatesEmptyAndWritesPassUnchanged) {
  IXMLInfNFe inf = NewnfeProc()->Get_NFe()->Get_infNFe();
  IXMLIde ide = inf->Get_ide();
  EXPECT_EQ(ide->Get_natOp(), "");
  // The second read finds the element the first one made, so the count stays at one.
  EXPECT_EQ(ide->Get_natOp(), "");
  EXPECT_EQ(ide->GetChildNodes()->GetCount(), 1);
  // An empty value still creates the element, in contrast to leaving the setter uncalled.
  ide->Set_nNF("");
  ide->Set_cNF(" 0.00 ");
  EXPECT_EQ(ide->Get_cNF(), " 0.00 ");
  EXPECT_EQ(Xml(ide), B("<ide xmlns=\"" + kNs + "\"><natOp></natOp><nNF></nNF><cNF> 0.00 </cNF></ide>"));
  // The characters are escaped in the serialised text alone; the property gives them back as
  // written.
  ide->Set_cNF("1 < 2 & \"3\"");
  EXPECT_EQ(ide->Get_cNF(), "1 < 2 & \"3\"");

  EXPECT_EQ(inf->Get_Id(), "");
  EXPECT_TRUE(inf->HasAttribute("Id"));
  inf->Set_Id("NFe1");
  // Writing an empty text keeps the attribute in place with an empty value; it does not remove it.
  inf->Set_Id("");
  EXPECT_TRUE(inf->HasAttribute("Id"));
  EXPECT_EQ(inf->Get_Id(), "");

  // Namesakes never meet; one class serves two tags and each reaches its own element.
  inf->Get_entrega()->Set_xLgr("Rua B");
  // Looked up by FindNode, which creates nothing, to show that reaching "entrega" did not bring
  // its twin of the same class along.
  EXPECT_EQ(inf->GetChildNodes()->FindNode("retirada"), nullptr);
  inf->Get_retirada()->Set_xLgr("Rua A");
  EXPECT_EQ(inf->Get_entrega()->Get_xLgr(), "Rua B");
  EXPECT_NE(inf->Get_entrega().get(), inf->Get_retirada().get());
  // Writes an "nNF" two levels further down. The read of the one directly under "ide" still gives
  // the empty text set earlier, so a property looks at direct children and not at descendants.
  ide->Get_NFref()->Add()->Get_refNF()->Set_nNF("7");
  EXPECT_EQ(ide->Get_nNF(), "");

  // Each parent registers its own class for "IPI".
  IXMLDet det = inf->Get_det()->Add();
  IXMLTIpi ipi = det->Get_imposto()->Get_IPI();
  IXMLIPI devol = det->Get_impostoDevol()->Get_IPI();
  // Goes up to the common base and asks at run time for the other class. Null proves that the
  // "IPI" under "imposto" was not made with the class registered under "impostoDevol".
  EXPECT_EQ(dynamic_cast<TXMLIPI*>(static_cast<TXMLNode*>(ipi.get())), nullptr);
  devol->Set_vIPIDevol("1.00");
  // The write went to the other parent's element; this one is still without children.
  EXPECT_EQ(ipi->GetChildNodes()->GetCount(), 0);

  // Direct share tags and those of the sub-groups are different elements.
  IXMLGIBSUF uf = det->Get_imposto()->Get_IBSCBS()->Get_gIBSCBS()->Get_gIBSUF();
  uf->Set_vDif("1.00");
  uf->Get_gDif()->Set_vDif("2.00");
  EXPECT_EQ(uf->Get_vDif(), "1.00");
  EXPECT_EQ(uf->Get_gDif()->Get_vDif(), "2.00");
  EXPECT_EQ(Xml(uf), B("<gIBSUF xmlns=\"" + kNs + "\"><vDif>1.00</vDif><gDif><vDif>2.00</vDif></gDif></gIBSUF>"));
  // An attribute and an element of the same name are apart.
  IXMLObsCont obs = inf->Get_infAdic()->Get_obsCont()->Add();
  obs->Set_xCampo("OBSQEL");
  obs->Set_xTexto("a=1");
  EXPECT_EQ(Xml(obs), B("<obsCont xmlns=\"" + kNs + "\" xCampo=\"OBSQEL\"><xTexto>a=1</xTexto></obsCont>"));
}

TEST(BindingNFe400Propriedades, TagsAndNamespacesMatchExactly) {
  // "total" holds two near misses: a tag differing in one letter's case and the right tag in
  // another namespace, with a 9 that must not be read.
  IXMLTNfeProc proc = GetnfeProcData(Doc("<nfeProc xmlns=\"" + kNs +
                                         "\"><NFe><infNFe><total><ISSQNTot/><ICMSTot xmlns=\"urn:outro\"><vNF>9</vNF>"
                                         "</ICMSTot></total></infNFe><Signature xmlns=\"" +
                                         kDsig +
                                         "\"><SignedInfo><Reference URI=\"#a\"/>"
                                         "<Reference URI=\"#b\"/></SignedInfo></Signature></NFe></nfeProc>"));
  IXMLTotal total = proc->Get_NFe()->Get_infNFe()->Get_total();
  // Other letter case, another namespace: neither is the property's element; a read adds one.
  EXPECT_EQ(total->Get_ISSQNtot()->Get_vServ(), "");
  EXPECT_EQ(total->Get_ICMSTot()->Get_vNF(), "");
  // The two elements that were there plus one added by each read. New ones go to the end, hence
  // positions 2 and 3 below.
  EXPECT_EQ(total->GetChildNodes()->GetCount(), 4);
  EXPECT_EQ(total->GetChildNodes()->Get(2)->GetNodeName(), "ISSQNtot");
  EXPECT_EQ(total->GetChildNodes()->Get(3)->GetNamespaceURI(), QString::fromUtf8(kNs));
  // Of two elements with the tag of a single group, the property reaches the first.
  EXPECT_EQ(proc->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_URI(), "#a");
}

TEST(BindingNFe400Listas, ListsAddInsertAndCountAmongTheOwnersChildren) {
  IXMLInfNFe inf = NewnfeProc()->Get_NFe()->Get_infNFe();
  IXMLDetList dets = inf->Get_det();
  // Asking twice gives the same list object, and asking alone creates no element: the owner stays
  // without children.
  EXPECT_EQ(dets.get(), inf->Get_det().get());
  EXPECT_EQ(dets->GetCount(), 0);
  EXPECT_EQ(inf->GetChildNodes()->GetCount(), 0);
  inf->Get_ide();
  // The children grow as ide,det then ide,det,total then ide,det,total,det, and Insert(0) puts one
  // in front of them all. The list's own index counts just the "det" elements, so they are 0, 1
  // and 2 wherever they stand.
  IXMLDet d1 = dets->Add();
  inf->Get_total();
  IXMLDet d2 = dets->Add();
  IXMLDet d0 = dets->Insert(0);
  ASSERT_EQ(dets->GetCount(), 3);
  EXPECT_EQ(dets->Items(0).get(), d0.get());
  EXPECT_EQ(dets->Items(1).get(), d1.get());
  EXPECT_EQ(dets->Items(2).get(), d2.get());
  QStringList ordem;
  for (int i = 0; i < inf->GetChildNodes()->GetCount(); ++i) ordem << inf->GetChildNodes()->Get(i)->GetNodeName();
  EXPECT_EQ(ordem.join(','), "det,ide,det,total,det");
  EXPECT_EQ(d1->Get_nItem(), "");  // a new item has no number until the caller writes it
  // Removes the item put in front, the one d0 refers to; the other two move down by one.
  dets->Delete(0);
  EXPECT_EQ(dets->GetCount(), 2);
  EXPECT_EQ(d0->GetParentNode(), nullptr);  // the handle stays valid, on the detached element
  EXPECT_EQ(d0->Get_nItem(), "");
  try {
    // A detached element can still be read, but a write would be lost with it, so it is refused
    // with a message naming the element.
    d0->Set_nItem("9");
    ADD_FAILURE() << "a write to a removed item was accepted";
  } catch (const EXMLDocError& e) {
    EXPECT_EQ(e.Message(), "The node \"det\" is no longer part of the document");
  }
  EXPECT_EQ(inf->Get_autXML()->GetCount(), 0);

  // Text lists: the NVE items read by node value, the XPath and refNFe items by text.
  IXMLProd prod = d1->Get_prod();
  prod->Get_NVE()->Add("AA0001");
  // An empty item is stored and counted, but it is not read back here: for this list Items fails
  // on an empty one, as the table of errors shows.
  prod->Get_NVE()->Add("");
  EXPECT_EQ(prod->Get_NVE()->Items(0), "AA0001");
  // This element is itself the list: its "refNFe" children are added and read directly on it.
  // Reaching it creates the element, with no items yet. Unlike the NVE list, it gives an empty
  // item back as an empty text.
  IXMLGPagAntecipado antecipado = inf->Get_ide()->Get_gPagAntecipado();
  EXPECT_EQ(antecipado->GetCount(), 0);
  antecipado->Add("chave2");
  antecipado->Insert(0, "chave1");
  antecipado->Add("");
  EXPECT_EQ(antecipado->Items(0), "chave1");
  EXPECT_EQ(antecipado->Items(1), "chave2");
  EXPECT_EQ(antecipado->Items(2), "");

  IXMLTransformsType_ds transforms =
      NewnfeProc()->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_Transforms();
  EXPECT_EQ(transforms->GetCount(), 0);
  // A "Transform" carries an attribute and is at the same time the list of its "XPath" texts.
  IXMLTransformType_ds t = transforms->Add();
  EXPECT_EQ(t->Get_Algorithm(), "");
  t->Add("x");
  EXPECT_EQ(t->Items(0), "x");
  EXPECT_EQ(transforms->Items(0).get(), t.get());
}

TEST(BindingNFe400Erros, EachFailingOperationGivesItsMessage) {
  struct Caso {
    const char* nome;
    std::function<void()> operacao;
    QString mensagem;
  };
  // "infNFe" and "infNFeSupl" are present, so the rows can walk down to them and fail at the
  // element below.
  IXMLDocument semCriacao =
      LoadXMLData(Doc("<nfeProc xmlns=\"" + kNs + "\"><NFe><infNFe/><infNFeSupl/></NFe></nfeProc>"));
  // Clears the single option that creates on access and keeps the rest. The root exists, so
  // binding it next still works.
  semCriacao->SetOptions(semCriacao->GetOptions() & ~doNodeAutoCreate);
  IXMLTNfeProc proc = GetnfeProc(semCriacao);
  const QByteArray semCriacaoAntes = semCriacao->SaveToXML();
  IXMLTNfeProc novo = NewnfeProc();
  // Gives this "infNFe" exactly one "det": Items(1) is then the first index past the end.
  IXMLProd prod = novo->Get_NFe()->Get_infNFe()->Get_det()->Add()->Get_prod();
  // The empty item that the NVE row will try to read.
  prod->Get_NVE()->Add("");
  IXMLIde ide = novo->Get_NFe()->Get_infNFe()->Get_ide();
  // Gives "ide" a child element and "gCompraGov" another, so both are groups and neither has a
  // text of its own to read or write.
  ide->Get_gCompraGov()->Set_tpEnteGov("1");
  // A comment after the text makes two child nodes, which is enough for the element not to count
  // as a single text.
  IXMLDocument misto = LoadXMLData(Doc("<nfeProc xmlns=\"" + kNs +
                                       "\"><NFe><infNFe><ide><natOp>a<!--c--></natOp>"
                                       "</ide></infNFe></NFe></nfeProc>"));
  IXMLIde ideMisto = GetnfeProc(misto)->Get_NFe()->Get_infNFe()->Get_ide();

  // The rows capture the handles by reference and share these documents. Since a failing operation
  // must change nothing, the counts they rely on still hold for later rows. A row that succeeded
  // in adding something would disturb the ones after it.
  const Caso casos[] = {
      {"absent group, no auto-creation", [&] { proc->Get_protNFe(); }, "Node \"protNFe\" not found"},
      {"absent group below, no auto-creation", [&] { proc->Get_NFe()->Get_infNFe()->Get_ide(); },
       "Node \"ide\" not found"},
      {"absent text, no auto-creation", [&] { proc->Get_NFe()->Get_infNFeSupl()->Get_qrCode(); },
       "Node \"qrCode\" not found"},
      {"absent attribute, no auto-creation", [&] { proc->Get_versao(); }, "Node \"versao\" not found"},
      {"text of a group", [&] { ide->Get_gCompraGov()->GetText(); },
       "Element \"gCompraGov\" does not contain a single text node"},
      {"text read of an element with children", [&] { novo->Get_NFe()->Get_infNFe()->GetChildValue("ide"); },
       "Element \"ide\" does not contain a single text node"},
      {"text write of an element with children", [&] { novo->Get_NFe()->Get_infNFe()->SetChildValue("ide", "x"); },
       "Element \"ide\" does not contain a single text node"},
      {"text and a comment", [&] { ideMisto->Get_natOp(); }, "Element \"natOp\" does not contain a single text node"},
      {"item beyond the count", [&] { novo->Get_NFe()->Get_infNFe()->Get_det()->Items(1); },
       "List index out of bounds (1)"},
      {"item below zero", [&] { novo->Get_NFe()->Get_infNFe()->Get_autXML()->Items(-1); },
       "List index out of bounds (-1)"},
      {"node at a position", [&] { novo->Get_NFe()->Get_infNFe()->Get_det()->GetNode(5); },
       "List index out of bounds (5)"},
      {"delete at a position", [&] { novo->Get_NFe()->Get_infNFe()->Get_det()->Delete(3); },
       "List index out of bounds (3)"},
      {"insert below -1", [&] { novo->Get_NFe()->Get_infNFe()->Get_det()->Insert(-2); }, "Argument out of range"},
      {"insert beyond the children", [&] { novo->Get_NFe()->Get_infNFe()->Get_det()->Insert(99); },
       "Argument out of range"},
      {"empty NVE item", [&] { prod->Get_NVE()->Items(0); },
       "Could not convert variant of type (Null) into type (OleStr)"},
      {"root of another name", [&] { Getnfe(novo->GetOwnerDocument()); }, "Interface not supported"},
      {"cast to another class", [&] { XMLCast<TXMLIde>(IXMLNode(novo)); }, "Interface not supported"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      c.operacao();
      ADD_FAILURE() << "no error";
    } catch (const EXMLDocError& e) {
      // The full message is compared, including the name or index inside it, as callers may show
      // it or log it.
      EXPECT_EQ(e.Message(), c.mensagem);
    }
  }
  EXPECT_EQ(semCriacao->SaveToXML(), semCriacaoAntes);  // nothing added by the failed reads
}

TEST(BindingNFe400Assinatura, TheSignatureIsReachedInTheXmlDsigNamespace) {
  IXMLDocument doc = LoadXMLData(kAssinada);
  IXMLTNfeProc proc = GetnfeProc(doc);
  IXMLSignatureType_ds sig = proc->Get_NFe()->Get_Signature();
  EXPECT_EQ(sig->GetNamespaceURI(), QString::fromUtf8(kDsig));
  IXMLReferenceType_ds ref = sig->Get_SignedInfo()->Get_Reference();
  EXPECT_EQ(ref->Get_URI(), "#NFe1");
  EXPECT_EQ(ref->Get_DigestValue(), "abc=");
  EXPECT_EQ(sig->Get_SignatureValue()->GetText(), "sig");
  ASSERT_EQ(ref->Get_Transforms()->GetCount(), 2);
  // The second transform of the sample, chosen because it has two "XPath" children, one with text
  // and one empty.
  IXMLTransformType_ds t = ref->Get_Transforms()->Items(1);
  EXPECT_EQ(t->Get_Algorithm(), "b");
  EXPECT_EQ(t->Items(0), "x1");
  EXPECT_EQ(t->Items(1), "");
  // Nothing was appended: one Signature, as before.
  int assinaturas = 0;
  IXMLNodeList filhos = proc->Get_NFe()->GetChildNodes();
  // Adds 1 for each child whose name without prefix is "Signature", whatever its namespace, so a
  // duplicate in the note's own namespace would be counted as well.
  for (int i = 0; i < filhos->GetCount(); ++i) assinaturas += filhos->Get(i)->GetLocalName() == "Signature";
  EXPECT_EQ(assinaturas, 1);
  // The document was bound with the creating options, so a read that had missed its element would
  // have added one and changed this form. The reference is loaded anew from the same text.
  EXPECT_EQ(B(CanonicalForm(doc->GetDocumentElement())),
            B(CanonicalForm(LoadXMLData(kAssinada)->GetDocumentElement())));

  // A signature written through the classes lands in the XML-DSig namespace.
  IXMLTNfeProc novo = NewnfeProc();
  novo->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_CanonicalizationMethod()->Set_Algorithm("c14n");
  // The namespace is declared once, on "Signature"; the elements below it belong to it without a
  // declaration of their own.
  EXPECT_EQ(Xml(novo->Get_NFe()),
            B("<NFe xmlns=\"" + kNs + "\"><Signature xmlns=\"" + kDsig +
              "\"><SignedInfo><CanonicalizationMethod Algorithm=\"c14n\"/></SignedInfo></Signature></NFe>"));
}

TEST(BindingNFe400Vida, EveryHandleKeepsTheDocumentAlive) {
  IXMLIde ide;
  IXMLDetList dets;
  // Watches the document without owning it, so it can tell when the last handle is gone.
  std::weak_ptr<TXMLDocument> doc;
  {
    IXMLTNfeProc proc = NewnfeProc();
    doc = proc->GetOwnerDocument();
    ide = proc->Get_NFe()->Get_infNFe()->Get_ide();
    dets = proc->Get_NFe()->Get_infNFe()->Get_det();
  }
  // The root handle ended with the block; the two handles kept outside still hold the document.
  EXPECT_FALSE(doc.expired());
  ide->Set_cUF("42");
  dets->Add()->Set_nItem("1");
  EXPECT_EQ(dets->GetCount(), 1);
  // Climbs from "ide" back to the root and down again: the ancestors are intact although no handle
  // to them is held.
  EXPECT_EQ(ide->GetOwnerDocument()->GetDocumentElement()->GetChildNodes()->Get(0)->GetNodeName(), "NFe");
  // Binding the document again makes new node objects; the old handles stay usable.
  IXMLTNfeProc outra = GetnfeProc(ide->GetOwnerDocument());
  EXPECT_NE(outra->Get_NFe()->Get_infNFe()->Get_ide().get(), ide.get());
  EXPECT_EQ(outra->Get_NFe()->Get_infNFe()->Get_ide()->Get_cUF(), "42");
  EXPECT_EQ(ide->Get_cUF(), "42");
  // All remaining handles are dropped. If the document and its nodes owned each other in a circle,
  // it would outlive them and the check below would fail.
  ide.reset();
  dets.reset();
  outra.reset();
  EXPECT_TRUE(doc.expired());
}

TEST(BindingNFe400Leitura, ReadsThroughTheReadOnlyOptionNeverChangeTheDocument) {
  IXMLTNfeProc proc = GetnfeProcData(kAssinada, XMLBindingOptions | doReadOnly);
  const QByteArray antes = proc->GetOwnerDocument()->SaveToXML();
  IXMLInfNFe inf = proc->Get_NFe()->Get_infNFe();
  EXPECT_EQ(inf->Get_ide()->Get_cUF(), "42");
  // "natOp" is absent from the sample. The read gives an empty text as in an ordinary document,
  // but adds no element.
  EXPECT_EQ(inf->Get_ide()->Get_natOp(), "");
  // Absent groups can be walked through at any depth: each step returns a usable object, so a
  // reader need not test for null on the way.
  EXPECT_EQ(inf->Get_emit()->Get_enderEmit()->Get_xLgr(), "");
  // Even for an absent group the same object comes back on each access.
  EXPECT_EQ(inf->Get_emit().get(), inf->Get_emit().get());
  EXPECT_EQ(inf->Get_det()->GetCount(), 0);
  EXPECT_EQ(inf->Get_total()->Get_ICMSTot()->Get_vNF(), "");
  EXPECT_EQ(inf->Get_cana()->Get_forDia()->GetCount(), 0);
  EXPECT_EQ(proc->Get_protNFe()->Get_infProt()->Get_xMotivo(), "");
  EXPECT_EQ(proc->Get_protNFe()->Get_infProt()->Get_nProt(), "1");
  EXPECT_EQ(proc->Get_NFe()->Get_infNFeSupl()->Get_qrCode(), "");
  EXPECT_EQ(inf->Get_versao(), "4.00");
  EXPECT_EQ(inf->Get_ide()->GetChildNodes()->FindNode("natOp"), nullptr);
  EXPECT_EQ(proc->GetOwnerDocument()->SaveToXML(), antes);
  // Four kinds of write: to an element that exists, to an attribute, to a list and into an absent
  // group.
  for (const std::function<void()>& escrita : std::initializer_list<std::function<void()>>{
           [&] { inf->Get_ide()->Set_cUF("1"); }, [&] { inf->Set_Id("x"); }, [&] { inf->Get_det()->Add(); },
           [&] { inf->Get_emit()->Set_xNome("x"); }}) {
    EXPECT_THROW(escrita(), EXMLDocError);
  }
  // Repeated after the refused writes, to show that none of them left anything half done.
  EXPECT_EQ(proc->GetOwnerDocument()->SaveToXML(), antes);

  // FindNode looks up without creating in an ordinary document too.
  IXMLTNfeProc novo = NewnfeProc();
  EXPECT_EQ(novo->GetChildNodes()->FindNode("NFe"), nullptr);
  EXPECT_EQ(novo->GetChildNodes()->GetCount(), 0);
}

TEST(BindingNFe400Entrada, HostileTextIsRefusedWithAClearError) {
  // Every level repeats the one before ten times, so lol9 stands for a thousand million copies of
  // three letters. The expected message is the one about the DOCTYPE, so the refusal does not
  // depend on how far an expansion gets.
  const QByteArray bomba =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
      "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
      "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
      "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
      "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
      "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
      "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\">&lol9;</nfeProc>";
  QByteArray grande = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe><infAdic><infCpl>";
  // 52,428,800 characters in one text, far above the 10 million that libxml2 accepts in a text
  // node by default.
  grande += QByteArray(50 * 1024 * 1024, 'x');
  grande += "</infCpl></infAdic></infNFe></NFe></nfeProc>";
  QByteArray profundo;
  // Five thousand opened elements, well past the parser's default depth. They are not closed
  // either, so the text would be malformed even with a higher limit.
  for (int i = 0; i < 5000; ++i) profundo += "<a>";
  struct Caso {
    const char* nome;
    QByteArray xml;
    QString mensagem;  // the start of the message
  };
  // Where the expected message ends after the colon, the rest is the parser's own wording, which
  // can differ between libxml2 releases, so it is left out of the comparison.
  const Caso casos[] = {
      {"DOCTYPE", Doc("<!DOCTYPE nfeProc><nfeProc/>"), "Invalid XML document: a DOCTYPE declaration is not accepted"},
      {"entity bomb", bomba, "Invalid XML document: a DOCTYPE declaration is not accepted"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><nfeProc>&e;</nfeProc>",
       "Invalid XML document: a DOCTYPE declaration is not accepted"},
      {"undeclared entity", Doc("<nfeProc>&e;</nfeProc>"), "Invalid XML document: Entity 'e' not defined"},
      {"50 MB text", grande, "Invalid XML document: "},
      {"truncated file", kAssinada.left(kAssinada.size() / 2), "Invalid XML document: "},
      {"deep nesting", profundo, "Invalid XML document: "},
      {"not XML", "NFe;42;1687", "Invalid XML document: "},
      {"empty text", "", "Invalid XML document: "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      GetnfeProcData(c.xml);
      ADD_FAILURE() << "accepted";
    } catch (const EXMLDocError& e) {
      EXPECT_TRUE(e.Message().startsWith(c.mensagem)) << e.Message().toStdString();
      // The message has to stay short: it may not carry the refused text along, which in one row
      // is 50 MB.
      EXPECT_LT(e.Message().size(), 300);
    }
  }
}

// An element with more attributes than any schema of the family has is refused before the parse
// (a flood of them would hold libxml2 for minutes); up to the limit, and attributes spread over
// elements, are read as usual, and text that only looks like attributes does not count.
TEST(BindingNFe400Entrada, AttributeFloodIsRefusedBeforeTheParse) {
  // Builds a note whose "infNFe" has the given number of attributes. They are named a0, a1 and so
  // on, since a repeated name would be an error by itself and hide the limit. The quote is a
  // parameter because XML allows both kinds.
  auto elemento = [](int Atributos, const char* Aspa = "\"") {
    QByteArray r = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe";
    for (int i = 0; i < Atributos; ++i) r += " a" + QByteArray::number(i) + "=" + Aspa + "1" + Aspa;
    return r + "/></NFe></nfeProc>";
  };
  // A real flood and the smallest count over the limit, 65; the second uses single quotes, so the
  // count has to recognise those too.
  for (const QByteArray& inundado : {elemento(200000), elemento(65, "'")}) {
    SCOPED_TRACE(inundado.size());
    try {
      LoadXMLData(inundado);
      ADD_FAILURE() << "accepted";
    } catch (const EXMLDocError& e) {
      EXPECT_EQ(e.Message(),
                QStringLiteral("Invalid XML document: an element has more than the 64 attributes accepted"));
    }
    // The binding function goes through the same check as the plain load.
    EXPECT_THROW(GetnfeProcData(inundado), EXMLDocError);
  }
  // 64 on one element (the xmlns and versao of the root counted apart, on their own element).
  EXPECT_NO_THROW(LoadXMLData(elemento(64)));
  QByteArray espalhado = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe>";
  // Two thousand attributes in the document but two on each element: the limit applies to an
  // element, not to the total.
  for (int i = 0; i < 1000; ++i) espalhado += "<infNFe a=\"1\" b=\"2\"/>";
  EXPECT_NO_THROW(LoadXMLData(espalhado + "</NFe></nfeProc>"));
  // "=" inside values, comments, CDATA and text is no attribute.
  QByteArray texto = "<nfeProc><NFe v=\"";
  // Four runs of 100 signs: in a value, a comment, a CDATA section and plain text. Each run alone
  // exceeds 64, so counting any of them would refuse the text.
  texto += QByteArray(100, '=') + "\"><!-- " + QByteArray(100, '=') + " --><![CDATA[" + QByteArray(100, '=') + "]]>" +
           QByteArray(100, '=') + "</NFe></nfeProc>";
  EXPECT_NO_THROW(LoadXMLData(texto));
}

}  // namespace testeBindingNFe400

namespace testeBindingNFe400 {

// The base node operations every interface carries beside its own: the attributes as nodes, the
// list an item belongs to, a copy outside the tree, namespace declarations and the joining of
// texts.
TEST(BindingNFe400Operacoes, TheBaseNodeOperationsOfEveryInterface) {
  IXMLTNfeProc proc = GetnfeProcData(kAssinada);
  IXMLInfNFe inf = proc->Get_NFe()->Get_infNFe();
  EXPECT_EQ(inf->GetDOMNode(), inf->DOMNode());

  // Attributes as nodes, in document order; the namespace declaration of the root is none.
  IXMLNodeList atributos = inf->GetAttributeNodes();
  // Asserted because the lines below read positions 0 and 1.
  ASSERT_EQ(atributos->GetCount(), 2);
  EXPECT_EQ(atributos->Get(0)->GetNodeName(), "versao");
  EXPECT_EQ(atributos->Get(0)->GetNodeType(), TNodeType::ntAttribute);
  EXPECT_EQ(atributos->Get(1)->GetText(), "NFe1");
  EXPECT_EQ(atributos->Get(1)->GetNodeValue(), std::optional<QString>("NFe1"));
  EXPECT_EQ(atributos->IndexOf(atributos->FindNode("Id")), 1);
  // An attribute without a prefix belongs to no namespace, even under a default one, so the empty
  // namespace finds it.
  EXPECT_EQ(atributos->FindNode("Id", ""), atributos->Get(1));
  EXPECT_EQ(atributos->FindNode("nada"), nullptr);
  EXPECT_THROW(atributos->Get(2), EXMLDocError);
  // Just versao: the xmlns beside it on the root is a declaration and not an attribute.
  EXPECT_EQ(proc->GetAttributeNodes()->GetCount(), 1);
  EXPECT_EQ(inf->Get_ide()->GetAttributeNodes()->GetCount(), 0);
  // Written through the attribute node and read through the property: both reach the same
  // attribute in the tree.
  atributos->Get(1)->SetText("NFe2 & <outra>");
  EXPECT_EQ(inf->Get_Id(), "NFe2 & <outra>");
  try {
    atributos->Get(0)->GetChildValue("x");
    ADD_FAILURE() << "an attribute gave a child";
  } catch (const EXMLDocError& e) {
    EXPECT_EQ(e.Message(), "The node \"versao\" is not an element");
  }

  // The list of an item: its parent's list, or the element-is-collection that holds it.
  IXMLDet det = inf->Get_det()->Add();
  EXPECT_EQ(det->GetCollection().get(), inf->Get_det().get());
  IXMLGPagAntecipado antecipado = inf->Get_ide()->Get_gPagAntecipado();
  antecipado->Add("chave1");
  EXPECT_EQ(antecipado->GetNode(0)->GetCollection().get(), antecipado.get());
  IXMLProd prod = det->Get_prod();
  prod->Get_NVE()->Add("AA0001");
  EXPECT_EQ(prod->Get_NVE()->GetNode(0)->GetCollection().get(), prod->Get_NVE().get());
  // A single group is not an item of a list, so there is nothing to return; the same holds for
  // "prod" and for an attribute.
  EXPECT_EQ(inf->Get_ide()->GetCollection(), nullptr);
  EXPECT_EQ(prod->GetCollection(), nullptr);
  EXPECT_EQ(atributos->Get(0)->GetCollection(), nullptr);

  // A copy outside the tree, of the original's class; deep or the element with its attributes.
  inf->Get_ide()->Set_natOp("VENDA");
  IXMLNode copia = inf->Get_ide()->CloneNode(true);
  EXPECT_EQ(Xml(copia), Xml(inf->Get_ide()));
  EXPECT_EQ(XMLCast<TXMLIde>(copia)->Get_natOp(), "VENDA");
  EXPECT_EQ(copia->GetParentNode(), nullptr);
  // The copy has no place in the document, so it can be read but not written, like an item removed
  // from a list.
  EXPECT_THROW(XMLCast<TXMLIde>(copia)->Set_natOp("x"), EXMLDocError);
  EXPECT_EQ(inf->Get_ide()->Get_natOp(), "VENDA");
  // Without the deep option the children stay out while both attributes come along. The namespace,
  // inherited from the root in the original, is declared on the copy.
  EXPECT_EQ(Xml(inf->CloneNode(false)),
            std::string("<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\" Id=\"NFe2 &amp; "
                        "&lt;outra&gt;\"/>"));
  // The cast succeeds only if the copy of the root was made with the root's class, and its nested
  // groups must be reachable through it.
  EXPECT_EQ(XMLCast<TXMLTNfeProc>(proc->CloneNode(true))->Get_protNFe()->Get_infProt()->Get_nProt(), "1");
  EXPECT_EQ(atributos->Get(0)->CloneNode(true)->GetText(), "4.00");

  // Declarations: found from below, the same twice is one, another URI for a prefix fails.
  IXMLNode nfe = proc->Get_NFe();
  nfe->DeclareNamespace("ds", QString::fromUtf8(kDsig));
  nfe->DeclareNamespace("ds", QString::fromUtf8(kDsig));
  EXPECT_EQ(inf->Get_ide()->FindNamespaceURI("ds"), QString::fromUtf8(kDsig));
  EXPECT_EQ(inf->Get_ide()->FindNamespaceDecl(QString::fromUtf8(kDsig)).get(), nfe.get());
  // The default namespace is declared on the root, so the search passes "NFe" by and returns the
  // very object of the root.
  EXPECT_EQ(inf->Get_ide()->FindNamespaceDecl(QString::fromUtf8(kNs)).get(), proc.get());
  EXPECT_EQ(inf->FindNamespaceDecl("urn:nada"), nullptr);
  EXPECT_THROW(nfe->DeclareNamespace("ds", "urn:outro"), EXMLDocError);
  // Namespaces in XML 1.0 does not allow a prefix to be bound to an empty URI.
  EXPECT_THROW(nfe->DeclareNamespace("p", ""), EXMLDocError);
  // Just the beginning is compared, since the steps above changed the content further on.
  const std::string inicio =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><infNFe";
  EXPECT_EQ(B(nfe->GetXML()).substr(0, inicio.size()), inicio);

  // Adjacent texts become one, empty ones go, in the whole subtree.
  IXMLInfAdic adic = inf->Get_infAdic();
  adic->Set_infCpl("um");
  // Linked by hand: libxml2's own insertion would join the texts itself.
  auto texto = [](xmlNode* pai, const char* t) {
    xmlNode* n = xmlNewDocText(pai->doc, reinterpret_cast<const xmlChar*>(t));
    n->parent = pai;
    n->prev = pai->last;
    if (pai->last)
      pai->last->next = n;
    else
      pai->children = n;
    pai->last = n;
  };
  // A raw pointer, valid here because the element is not removed before its last use.
  xmlNode* cpl = adic->GetChildNodes()->FindNode("infCpl")->GetDOMNode();
  // "infCpl" now holds four text nodes: "um", " dois", an empty one and " tres". One more empty
  // text goes beside the element, under "infAdic".
  texto(cpl, " dois");
  texto(cpl, "");
  texto(cpl, " tres");
  texto(adic->GetDOMNode(), "");
  // Several text nodes do not count as a single text, although they would look the same once
  // serialised.
  EXPECT_FALSE(adic->GetChildNodes()->FindNode("infCpl")->GetIsTextElement());
  // Called on the root, far above the changed elements, so the work has to reach down through all
  // levels.
  proc->Normalize();
  EXPECT_TRUE(adic->GetChildNodes()->FindNode("infCpl")->GetIsTextElement());
  EXPECT_EQ(adic->Get_infCpl(), "um dois tres");
  // The empty text beside "infCpl" is gone and the element is the one child left.
  EXPECT_EQ(adic->GetChildNodes()->GetCount(), 1);

  // Only an element takes content; a document for reading only takes none of these writes.
  IXMLTNfeProc leitura = GetnfeProcData(kAssinada, XMLBindingOptions | doReadOnly);
  IXMLNode versao = leitura->Get_NFe()->Get_infNFe()->GetAttributeNodes()->Get(0);
  EXPECT_EQ(versao->GetText(), "4.00");
  // The attribute node obeys the option as well, so it is no way round the read-only property
  // setters.
  EXPECT_THROW(versao->SetText("3.10"), EXMLDocError);
  EXPECT_THROW(leitura->Normalize(), EXMLDocError);
  EXPECT_THROW(leitura->DeclareNamespace("ds", QString::fromUtf8(kDsig)), EXMLDocError);
  // Copying stays possible in a read-only document, because the copy stands outside the tree and
  // nothing in the document changes.
  EXPECT_EQ(Xml(leitura->Get_NFe()->Get_infNFe()->Get_ide()->CloneNode(true)),
            "<ide xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cUF>42</cUF></ide>");
}

}  // namespace testeBindingNFe400
