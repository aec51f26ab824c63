// The generator and the layer in the forms the later binding units need, through a small unit
// generated at build time (tests/nfe/fixtures/ensaioBinding.tabela): accessors named with the
// first letter in upper case, writes that skip blank values beside writes that never skip, a
// collection element whose typed items carry attributes and their own text, a text collection
// beside an attribute, a list class of another name, and the unit's own namespace.

#include <gtest/gtest.h>

#include "nfe/bindings/ensaioBinding/ensaioBinding.h"

// A namespace of its own: the binding names stay apart from the other binding tests'
// when several test files are compiled together.
namespace testeGeradorBinding {
using namespace ensaioBinding;

namespace {
std::string Xml(const IXMLNode& node) { return node->GetXML().toStdString(); }
}  // namespace

TEST(GeradorBinding, BlankValuesAreSkippedWhereTheTableSaysSo) {
  IXMLRetDistDFeInt ret = NewretDistDFeInt();
  EXPECT_EQ(ret->GetNamespaceURI(), "http://www.portalfiscal.inf.br/cte");
  ret->Set_Versao(" \t\n");
  ret->Set_TpAmb("");
  ret->Set_CStat("  ");
  EXPECT_EQ(Xml(ret), "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\"/>");
  ret->Set_CStat(" 138 ");                 // not blank: written as given, blanks kept
  ret->Set_CStat("");                      // blank: the value stays
  ret->Set_XMotivo("");                    // this write never skips
  ret->Set_TpAmb(QString(QChar(0x00A0)));  // a no-break space is not blank
  EXPECT_EQ(Xml(ret),
            "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat> 138 </cStat><xMotivo>"
            "</xMotivo><tpAmb>\xC2\xA0</tpAmb></retDistDFeInt>");
  EXPECT_EQ(ret->Get_CStat(), " 138 ");
}

TEST(GeradorBinding, CollectionElementsWithTypedAndTextItems) {
  IXMLRetDistDFeInt ret = GetretDistDFeIntData(
      "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.00\"><cStat>138</cStat>"
      "<loteDistDFeInt><docZip NSU=\"000000000000201\" schema=\"resNFe_v1.01.xsd\">H4sIAAAA</docZip>"
      "<docZip NSU=\"000000000000202\" schema=\"procNFe_v4.00.xsd\">H4sIBBBB</docZip></loteDistDFeInt>"
      "</retDistDFeInt>",
      XMLBindingOptions | doReadOnly);
  EXPECT_EQ(ret->Get_Versao(), "1.00");
  IXMLRetDistDFeInt_loteDistDFeInt lote = ret->Get_LoteDistDFeInt();
  ASSERT_EQ(lote->GetCount(), 2);
  EXPECT_EQ(lote->Items(1)->Get_NSU(), "000000000000202");
  EXPECT_EQ(lote->Items(0)->Get_Schema(), "resNFe_v1.01.xsd");
  EXPECT_EQ(lote->Items(0)->GetText(), "H4sIAAAA");
  EXPECT_EQ(ret->Get_DocAnt()->GetCount(), 0);  // absent: an empty collection

  // A reply without documents: the collection counts 0.
  IXMLRetDistDFeInt vazio = GetretDistDFeIntData(
      "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.00\"><cStat>137</cStat></retDistDFeInt>");
  EXPECT_EQ(vazio->Get_LoteDistDFeInt()->GetCount(), 0);
  // The same root name in another namespace is not this unit's.
  EXPECT_THROW(GetretDistDFeIntData("<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"), EXMLDocError);

  IXMLRetDistDFeInt novo = NewretDistDFeInt();
  IXMLRetDistDFeInt_loteDistDFeInt_docZip doc = novo->Get_LoteDistDFeInt()->Add();
  doc->Set_NSU("1");
  doc->Set_Schema("");  // written: this attribute's write never skips
  doc->SetText("H4sI");
  IXMLDocAnt ant = novo->Get_DocAnt();
  ant->Set_TpDoc("1");
  ant->Add("chave2");
  ant->Insert(0, "chave1");
  EXPECT_EQ(ant->Items(0), "chave1");
  IXMLObsContLista obs = novo->Get_ObsCont();
  obs->Add()->Set_XTexto("nota");
  EXPECT_EQ(obs->Items(0)->Get_XTexto(), "nota");
  EXPECT_EQ(Xml(novo),
            "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\"><loteDistDFeInt><docZip NSU=\"1\" schema=\"\">"
            "H4sI</docZip></loteDistDFeInt><docAnt tpDoc=\"1\"><chave>chave1</chave><chave>chave2</chave></docAnt>"
            "<obsCont><xTexto>nota</xTexto></obsCont></retDistDFeInt>");
}

}  // namespace testeGeradorBinding
