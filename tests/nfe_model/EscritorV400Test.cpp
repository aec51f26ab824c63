#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "NotaAjusteTeste.h"
#include "SefazLocalTeste.h"
#include "nfe/NFeSerializer.h"
#include "nfe/NfeKovoServer.h"

namespace {

bool Ferramenta(const QString& Programa, QStringList Argumentos, const QString& Xml, QString* Saida) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("nfe.xml"));
  QFile f(arq);
  f.open(QIODevice::WriteOnly);
  f.write(Xml.toUtf8());
  f.close();
  Argumentos << arq;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Programa, Argumentos);
  p.waitForFinished(120000);
  *Saida = QString::fromUtf8(p.readAll()).right(2000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class EscritorV400Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Sefaz = new TSefazLocalTeste(); }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
  }
  static TSefazLocalTeste* Sefaz;
};
TSefazLocalTeste* EscritorV400Test::Sefaz = nullptr;

TEST_F(EscritorV400Test, AdjustmentNotesValidateSignAndVerify) {
  struct {
    int Itens;
    TTipoAjuste Tipo;
  } casos[] = {
      {1, TTipoAjuste::taPecas}, {3, TTipoAjuste::taPecas}, {990, TTipoAjuste::taPecas}, {2, TTipoAjuste::taVeiculos}};
  int numero = 500;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Itens);
    auto nota = NotaAjuste(c.Itens, ++numero, c.Tipo);
    // The note sent to the authority is issued now (it refuses a moment of issue ahead of its
    // receipt or older than 30 days).
    if (c.Itens == 3) nota->Identificacao()->dhEmi = TNFeSerializer::AgoraNoFuso(180);
    TNFeSerializer s;
    QString xml, erro;
    ASSERT_TRUE(s.NotaToXML(nota.get(), xml, erro)) << erro.toStdString();
    EXPECT_TRUE(erro.isEmpty());
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">")))
        << xml.left(80).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<tPag>90</tPag><vPag>0.00</vPag>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<dhEmi>%1-03:00</dhEmi>")
                                 .arg(c.Itens == 3 ? TNFeSerializer::FormataDataHora(nota->Identificacao()->dhEmi)
                                                   : QStringLiteral("2026-12-17T09:30:00"))));
    EXPECT_TRUE(xml.contains(QStringLiteral("<infRespTec><CNPJ>11222333000181</CNPJ>")));
    EXPECT_EQ(xml.count(QStringLiteral("<det nItem=")), c.Itens);

    TAssinaNFe a;
    a.PathCertificado = Sefaz->Certificado();
    a.PasswordCertificado = Sefaz->Senha();
    a.XmlNfe = xml;
    ASSERT_TRUE(a.Executa()) << a.Motivo().toStdString() << a.Detalhe().toStdString();
    QString saida;
    EXPECT_TRUE(Ferramenta(QStringLiteral("xmllint"),
                           {QStringLiteral("--noout"), QStringLiteral("--schema"),
                            QStringLiteral(QUARN_REFDATA "/xsd/nfe-4.00/nfe_v4.00.xsd")},
                           a.XmlRetorno(), &saida))
        << saida.toStdString();
    EXPECT_TRUE(
        Ferramenta(QStringLiteral("xmlsec1"),
                   {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Sefaz->Ca(),
                    QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe")},
                   a.XmlRetorno(), &saida))
        << saida.toStdString();
    if (c.Itens == 3) {
      TRecepcaoNFe r;
      r.PathCertificado = Sefaz->Certificado();
      r.PasswordCertificado = Sefaz->Senha();
      r.Versao = QStringLiteral("4.00");
      r.Ambiente = 2;
      r.CodigoUF = 42;
      r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
      r.Sincronia = QStringLiteral("1");
      r.XmlNfe = a.XmlRetorno();
      ASSERT_TRUE(r.Executa());
      EXPECT_EQ(r.Status(), QStringLiteral("100")) << r.Motivo().toStdString();
      EXPECT_EQ(r.ChaveNfe, nota->ChaveDeAcesso());
    }
  }
}

TEST_F(EscritorV400Test, ReferencedDocumentsAndPredicate) {
  auto nota = NotaAjuste(1, 900);
  TNFref* r = nota->Identificacao()->NFref().Add();
  r->refNFe = QStringLiteral("42210775277525000178550030000266631762885493");
  TNFref* p = nota->Identificacao()->NFref().Add();
  p->RefNFP()->cUF = 42;
  p->RefNFP()->AAMM = QStringLiteral("2611");
  p->RefNFP()->CNPJCPF = QStringLiteral("12345678909");
  p->RefNFP()->IE = QStringLiteral("ISENTO");
  p->RefNFP()->modelo = QStringLiteral("04");
  p->RefNFP()->serie = 1;
  p->RefNFP()->nNF = 77;
  TNFeSerializer s;
  QString xml, erro;
  ASSERT_TRUE(s.NotaToXML(nota.get(), xml, erro)) << erro.toStdString();
  EXPECT_TRUE(
      xml.contains(QStringLiteral("<NFref><refNFe>42210775277525000178550030000266631762885493</refNFe></NFref>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<refNFP><cUF>42</cUF><AAMM>2611</AAMM><CPF>12345678909</CPF>")));
  EXPECT_TRUE(s.NaoEhVendaInterestadualNaoContribuinte()) << "no document being written: true";
}

}  // namespace
