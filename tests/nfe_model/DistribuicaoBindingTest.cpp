/*
 * Exercises the distribution-reply and summary bindings entirely in memory, without a server or a
 * database. The parsing tests hand literal XML to a Get...Data function and read it back through
 * typed getters, down to the docZip items of the batch. The building test goes the other way, from
 * setters to the text given by GetXML. Each test makes its own binding root and a constant summary
 * is the one thing shared, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "nfe/NfeKovoServer.h"
#include "nfe/bindings/resNFe_v100/resNFe_v100.h"
#include "nfe/bindings/retDistCTeInt_v100/retDistCTeInt_v100.h"
#include "nfe/bindings/retDistDFeInt_v100/retDistDFeInt_v100.h"

namespace {

// Carries a CNPJ and no CPF element; the check for an absent element at the end of the first test
// depends on that.
const QByteArray kResumo =
    "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>"
    "42210775277525000178550030000266631762885493</chNFe><CNPJ>75277525000178</CNPJ><xNome>Fornecedor</xNome>"
    "<IE>250000000</IE><dhEmi>2021-07-22T15:05:23-03:00</dhEmi><tpNF>1</tpNF><vNF>1500.00</vNF>"
    "<digVal>abc=</digVal><dhRecbto>2021-07-22T15:06:00-03:00</dhRecbto><nProt>142210000000001</nProt>"
    "<cSitNFe>1</cSitNFe></resNFe>";

TEST(DistribuicaoBindingTest, NfeReplyDocumentsAndSummary) {
  const QByteArray xml =
      "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>1</tpAmb>"
      "<verAplic>1.4.0</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo>"
      "<dhResp>2026-12-17T10:00:00-03:00</dhResp><ultNSU>000000000000002</ultNSU><maxNSU>000000000000009</maxNSU>"
      "<loteDistDFeInt><docZip NSU=\"000000000000001\" schema=\"resNFe_v1.01.xsd\">AAAA</docZip>"
      "<docZip NSU=\"000000000000002\" schema=\"procNFe_v4.00.xsd\">BBBB</docZip></loteDistDFeInt></retDistDFeInt>";
  auto r = retDistDFeInt_v100::GetretDistDFeIntData(xml, XMLBindingOptions | doReadOnly);
  EXPECT_EQ(r->Get_versao(), QStringLiteral("1.01"));
  EXPECT_EQ(r->Get_cStat(), QStringLiteral("138"));
  EXPECT_EQ(r->Get_ultNSU(), QStringLiteral("000000000000002"));
  auto lote = r->Get_loteDistDFeInt();
  // Fatal on purpose: Items(0) and Items(1) below make sense once both docZip elements have been
  // read.
  ASSERT_EQ(lote->GetCount(), 2);
  EXPECT_EQ(lote->Items(0)->Get_NSU(), QStringLiteral("000000000000001"));
  EXPECT_EQ(lote->Items(1)->Get_schema(), QStringLiteral("procNFe_v4.00.xsd"));
  // The binding hands over the docZip text as it stands in the XML; decoding and unpacking are not
  // its job.
  EXPECT_EQ(lote->Items(1)->GetText(), QStringLiteral("BBBB"));
  EXPECT_TRUE(r->Get_xMotivo() == QStringLiteral("Documento localizado"));

  auto resumo = resNFe_v100::GetresNFeData(kResumo, XMLBindingOptions | doReadOnly);
  EXPECT_EQ(resumo->Get_chNFe(), QStringLiteral("42210775277525000178550030000266631762885493"));
  // Compared as text, so the two decimals of 1500.00 must survive the reading; a number would lose
  // them.
  EXPECT_EQ(resumo->Get_vNF(), QStringLiteral("1500.00"));
  EXPECT_TRUE(resumo->Get_CPF().isEmpty()) << "an absent text element reads empty";
}

TEST(DistribuicaoBindingTest, ReplyWithoutDocumentsAndTheCteTwin) {
  const QByteArray vazio =
      "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>1</tpAmb>"
      "<cStat>137</cStat><xMotivo>Nenhum documento localizado</xMotivo></retDistDFeInt>";
  auto r = retDistDFeInt_v100::GetretDistDFeIntData(vazio, XMLBindingOptions | doReadOnly);
  // The reply has no loteDistDFeInt element, yet the getter's result is used without a null check:
  // an absent batch must read as one with zero items.
  EXPECT_EQ(r->Get_loteDistDFeInt()->GetCount(), 0);

  const QByteArray cte =
      "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.00\"><tpAmb>1</tpAmb>"
      "<cStat>138</cStat><loteDistDFeInt><docZip NSU=\"000000000000007\" schema=\"procCTe_v3.00.xsd\">CCCC</docZip>"
      "</loteDistDFeInt></retDistDFeInt>";
  // The CT-e reply has the same root element name under another XML namespace, so the function
  // name repeats and the C++ namespace alone tells which binding reads it.
  auto c = retDistCTeInt_v100::GetretDistDFeIntData(cte, XMLBindingOptions | doReadOnly);
  ASSERT_EQ(c->Get_loteDistDFeInt()->GetCount(), 1);
  EXPECT_EQ(c->Get_loteDistDFeInt()->Items(0)->Get_NSU(), QStringLiteral("000000000000007"));
}

TEST(DistribuicaoBindingTest, BuildsAReply) {
  auto r = retDistDFeInt_v100::NewretDistDFeInt();
  r->Set_versao(QStringLiteral("1.01"));
  r->Set_cStat(QStringLiteral("138"));
  // Add() creates the item inside the batch of r, which is why what is set on d afterwards shows
  // in the XML of r.
  auto d = r->Get_loteDistDFeInt()->Add();
  d->Set_NSU(QStringLiteral("000000000000003"));
  d->SetText(QStringLiteral("DDDD"));
  const QString xml = QString::fromUtf8(r->GetXML());
  // No schema was set on the item, and the expected text shows that an unset attribute is left out
  // rather than written empty.
  EXPECT_TRUE(xml.contains(QStringLiteral("<docZip NSU=\"000000000000003\">DDDD</docZip>"))) << xml.toStdString();
}

}  // namespace
