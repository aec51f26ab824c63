// The CT-e 3.00 binding: every published CT-e sample binds (the bare CTe once wrapped in a
// cteProc) and reads back the values that the distribution download reads; bound and serialised
// it keeps its canonical form (the cancellation that one sample carries after the protocol
// included); the service taker is found without creating anything and the received text is
// kept as it came.

#include <gtest/gtest.h>

#include <QDir>

#include "nfe/bindings/procCTe_v300/procCTe_v300.h"
#include "tests/nfe/ApoioXml.h"
#include "tests/support/AmostrasPublicadas.h"

// A namespace of its own: the binding names stay apart from the other binding tests'
// when several test files are compiled together.
namespace testeBindingCTe300 {
using namespace procCTe_v300;

namespace {

struct AmostraCTe {
  const char* arquivo;
  const char* id;
  const char* nCT;
  const char* serie;
  const char* dhEmi;
  const char* toma;  // toma3/toma
  const char* emitente;
  const char* ieEmitente;
  const char* xNomeEmitente;
  const char* vTPrest;
  const char* tomador;  // CNPJ of the service taker (empty: a person, CPF)
  const char* nProt;    // empty: a bare CTe
  const char* digest;
};

const AmostraCTe kAmostrasCTe[] = {
    {"cte300-cte-01.xml", "CTe41171099999999999999570020000024631000000108", "2463", "2", "2017-10-07T16:28:10-03:00",
     "3", "99999999999999", "9057800426", "SUA RAZAO SOCIAL LTDA", "3334.32", "06539526000120", "",
     "f22y2duTtdNOHXoQv/uqqHROuWs="},
    {"cte300-proc-01.xml", "CTe24210231626841000132570010000007811746401259", "781", "1", "2021-02-08T03:00:00-03:00",
     "3", "31626841000132", "205015425", "R. J. T. DOS SANTOS COM E REPRESENTACOES EIRELI", "4840.42", "01318353000105",
     "324210000930048", "mFZCwxGa91HLKfAFwhroLeUy430="},
    {"cte300-proc-02.xml", "CTe41200679549135000160570260000000141828508111", "14", "26", "2020-06-22T14:20:24-03:00",
     "0", "79549135000160", "9061720119", "EMPRESA DEMONSTRACAO LTDA", "100.00", "", "141200000043917",
     "7/sh0Y78b9pOGcHRpJ3P0IW1OGo="},
};

QByteArray TextoCTe(const AmostraCTe& a) {
  QByteArray texto = ReadFile(Refdata(QStringLiteral("samples/") + a.arquivo));
  if (*a.nProt) return texto;
  const qsizetype ini = texto.indexOf("<CTe");
  const qsizetype fim = texto.lastIndexOf("</CTe>");
  return "<cteProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">" + texto.mid(ini, fim + 6 - ini) +
         "</cteProc>";
}

// The service taker's CNPJ as the download finds it: "toma4" when it names one, else the party
// that "toma3" names. Probes only: nothing is created in the document.
QString TomadorSemCriar(const IXMLNode& proc) {
  if (IXMLNode cnpj = XMLFindPath(proc, {"CTe", "infCte", "ide", "toma4", "CNPJ"}); cnpj && !cnpj->GetText().isEmpty())
    return cnpj->GetText();
  IXMLNode toma = XMLFindPath(proc, {"CTe", "infCte", "ide", "toma3", "toma"});
  if (!toma) return QString();
  static const char* const kPartes[] = {"rem", "exped", "receb", "dest"};
  const int papel = toma->GetText().toInt();
  if (papel < 0 || papel > 3) return QString();
  IXMLNode cnpj = XMLFindPath(proc, {"CTe", "infCte", kPartes[papel], "CNPJ"});
  return cnpj ? cnpj->GetText() : QString();
}

class BindingCTe300 : public ::testing::Test {
 protected:
  void SetUp() override {
    QUARN_PULA_SEM_AMOSTRAS();
  }
};

}  // namespace

TEST_F(BindingCTe300, EverySampleBindsAndReadsBackTheValuesOfTheFile) {
  ASSERT_EQ(QDir(Refdata("samples")).entryList({"cte300-*.xml"}).size(), static_cast<int>(std::size(kAmostrasCTe)));
  for (const AmostraCTe& a : kAmostrasCTe) {
    SCOPED_TRACE(a.arquivo);
    IXMLCteProc proc = GetcteProcData(TextoCTe(a), XMLBindingOptions | doReadOnly);
    const QByteArray antes = proc->GetOwnerDocument()->SaveToXML();
    IXMLInfCte inf = proc->Get_CTe()->Get_infCte();
    EXPECT_EQ(inf->Get_Id(), a.id);
    EXPECT_EQ(inf->Get_versao(), "3.00");
    IXMLIde ide = inf->Get_ide();
    EXPECT_EQ(ide->Get_mod(), "57");
    EXPECT_EQ(ide->Get_nCT(), a.nCT);
    EXPECT_EQ(ide->Get_serie(), a.serie);
    EXPECT_EQ(ide->Get_dhEmi(), a.dhEmi);
    EXPECT_EQ(ide->Get_toma3()->Get_toma(), a.toma);
    EXPECT_EQ(ide->Get_toma4()->Get_CNPJ(), "");  // absent: empty text, nothing added
    EXPECT_EQ(inf->Get_emit()->Get_CNPJ(), a.emitente);
    EXPECT_EQ(inf->Get_emit()->Get_IE(), a.ieEmitente);
    EXPECT_EQ(inf->Get_emit()->Get_xNome(), a.xNomeEmitente);
    EXPECT_EQ(inf->Get_vPrest()->Get_vTPrest(), a.vTPrest);
    EXPECT_EQ(TomadorSemCriar(proc), a.tomador);
    EXPECT_EQ(proc->Get_protCTe()->Get_infProt()->Get_nProt(), a.nProt);
    if (*a.nProt) {
      EXPECT_EQ(proc->Get_protCTe()->Get_infProt()->Get_chCTe(), QString(a.id).mid(3));
    }
    IXMLSignatureType_ds sig = proc->Get_CTe()->Get_Signature();
    EXPECT_EQ(sig->GetNamespaceURI(), "http://www.w3.org/2000/09/xmldsig#");
    EXPECT_EQ(sig->Get_SignedInfo()->Get_Reference()->Get_DigestValue(), a.digest);
    EXPECT_EQ(sig->Get_SignedInfo()->Get_Reference()->Get_URI(), "#" + QString(a.id));
    EXPECT_EQ(proc->GetOwnerDocument()->SaveToXML(), antes);
  }
}

TEST_F(BindingCTe300, GroupsAndListsOfTheSamplesReadTheirOwnValues) {
  IXMLCteProc proc = GetcteProcData(TextoCTe(kAmostrasCTe[1]), XMLBindingOptions | doReadOnly);
  IXMLInfCte inf = proc->Get_CTe()->Get_infCte();
  EXPECT_EQ(inf->Get_dest()->Get_CNPJ(), "01318353000105");
  EXPECT_EQ(inf->Get_infCTeNorm()->Get_infModal()->Get_versaoModal(), "3.00");
  EXPECT_EQ(inf->Get_infCteComp()->GetChildNodes()->GetCount(), 0);  // a normal CT-e: an empty group
  IXMLCteProc cancelado = GetcteProcData(TextoCTe(kAmostrasCTe[2]), XMLBindingOptions | doReadOnly);
  IXMLNode canc = cancelado->GetChildNodes()->FindNode("procCancCTe");
  ASSERT_NE(canc, nullptr);  // outside the unit, reachable through the node operations
  EXPECT_EQ(cancelado->Get_CTe()->Get_infCte()->Get_rem()->Get_CPF(), "09356277907");
}

TEST_F(BindingCTe300, BoundAndSerialisedWithoutReadsTheSampleKeepsItsCanonicalForm) {
  for (const AmostraCTe& a : kAmostrasCTe) {
    SCOPED_TRACE(a.arquivo);
    const QByteArray texto = TextoCTe(a);
    const QByteArray esperado = CanonicalForm(LoadXMLData(texto)->GetDocumentElement());
    IXMLCteProc proc = GetcteProcData(texto);
    const QByteArray serializado = proc->GetOwnerDocument()->SaveToXML();
    EXPECT_EQ(CanonicalForm(LoadXMLData(serializado)->GetDocumentElement()), esperado);
    if (QByteArray(a.arquivo) == "cte300-proc-02.xml") {
      EXPECT_TRUE(esperado.contains("<procCancCTe>"));
    }
  }
}

// The download probes the taker without creating, then stores the text as received: a creating
// read would add an empty "toma4" to a document whose digest covers "infCte".
TEST_F(BindingCTe300, TheTakerIsProbedWithoutCreatingAndTheTextIsKeptAsReceived) {
  const QByteArray texto = TextoCTe(kAmostrasCTe[1]);
  IXMLCteProc proc = GetcteProcData(texto);  // the creating options
  const QByteArray antes = CanonicalForm(proc->Get_CTe()->Get_infCte());
  EXPECT_EQ(TomadorSemCriar(proc), "01318353000105");
  EXPECT_EQ(CanonicalForm(proc->Get_CTe()->Get_infCte()), antes);
  EXPECT_EQ(proc->GetOwnerDocument()->GetLoadedXML(), texto);
  proc->Get_CTe()->Get_infCte()->Get_ide()->Get_toma4()->Get_CNPJ();  // a creating read
  EXPECT_NE(CanonicalForm(proc->Get_CTe()->Get_infCte()), antes);
  EXPECT_EQ(proc->GetOwnerDocument()->GetLoadedXML(), texto);
}

TEST(BindingCTe300Regras, RootsListsAndTheirLimits) {
  // A bare CTe, or a cteProc of another namespace, is not this unit's root; the namespace's letter
  // case is not compared.
  EXPECT_THROW(GetcteProcData("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"/>"), EXMLDocError);
  EXPECT_THROW(GetcteProcData("<cteProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"), EXMLDocError);
  EXPECT_NO_THROW(GetcteProcData("<cteProc xmlns=\"http://www.portalfiscal.inf.br/CTE\"/>"));
  IXMLCompl complemento =
      GetcteProcData(
          "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte><compl>"
          "<ObsCont xCampo=\"a\"><xTexto>1</xTexto></ObsCont><ObsCont xCampo=\"b\"><xTexto>2</xTexto>"
          "</ObsCont><ObsFisco xCampo=\"c\"><xTexto>3</xTexto></ObsFisco></compl></infCte></CTe></cteProc>")
          ->Get_CTe()
          ->Get_infCte()
          ->Get_compl();
  IXMLObsContList obs = complemento->Get_ObsCont();
  ASSERT_EQ(obs->GetCount(), 2);
  EXPECT_EQ(obs->Items(1)->Get_xTexto(), "2");
  EXPECT_THROW(obs->Items(2), EXMLDocError);
  EXPECT_THROW(obs->Insert(4), EXMLDocError);  // three children: 0 to 3 only
  obs->Add()->Set_xTexto("4");                 // after the ObsFisco: the last child
  EXPECT_EQ(complemento->GetChildNodes()->Get(3)->GetNodeName(), "ObsCont");
  EXPECT_EQ(obs->GetCount(), 3);
  // Every write writes what it is given, a blank value included.
  complemento->Set_xObs("");
  EXPECT_TRUE(complemento->GetXML().contains("<xObs></xObs>"));
}

}  // namespace testeBindingCTe300
