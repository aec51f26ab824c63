/*
 * Checks that the notes written by TNFeSerializer hold up outside the program. Notes built by
 * NotaAjuste are turned into XML with NotaToXML; the first test signs them, runs xmllint and
 * xmlsec1 over the signed text and sends one to the local authority. The other tests stay
 * in-process: one looks at referenced documents, the other goes through ICMS codes by CRT,
 * validates the result and loads it back with CarregaNotaDeXML. The local authority is one object
 * for the whole suite, created before the first test and deleted after the last, and it supplies
 * the certificate, the password and the CA file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "NotaAjusteTeste.h"
#include "SefazLocalTeste.h"
#include "nfe/NFeSerializer.h"
#include "nfe/NfeKovoServer.h"
#include "tests/nfe/ApoioXml.h"

namespace {

// Saves Xml to a file in a temporary folder, appends that path as the last argument and runs the
// program on it. Argumentos is taken by value for that reason. The process object is declared
// after the folder, so it is destroyed before the folder is removed.
bool Ferramenta(const QString& Programa, QStringList Argumentos, const QString& Xml, QString* Saida) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("nfe.xml"));
  QFile f(arq);
  f.open(QIODevice::WriteOnly);
  f.write(Xml.toUtf8());
  // Closing flushes the buffered text; the tool opens the file by name and must find the whole
  // document.
  f.close();
  Argumentos << arq;
  QProcess p;
  // Both tools report problems on standard error, so the channels are merged to bring those
  // messages into Saida.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Programa, Argumentos);
  p.waitForFinished(120000);
  *Saida = QString::fromUtf8(p.readAll()).right(2000);
  // The exit code has a meaning just for a process that ended normally, so both are tested.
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
  // Sizes from a single item to 990, the most det elements an NF-e 4.00 takes, plus one case of
  // the vehicle kind. The item counts differ from case to case, so the trace below is enough to
  // tell them apart.
  struct {
    int Itens;
    TTipoAjuste Tipo;
  } casos[] = {
      {1, TTipoAjuste::taPecas}, {3, TTipoAjuste::taPecas}, {990, TTipoAjuste::taPecas}, {2, TTipoAjuste::taVeiculos}};
  // Incremented before use: the four notes are numbered 501 to 504.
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
    // The text must begin at the NFe element with its namespace, with no XML declaration before
    // it.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">")))
        << xml.left(80).toStdString();
    // Payment code 90 means no payment, and it still needs a value, written as zero with two
    // decimals.
    EXPECT_TRUE(xml.contains(QStringLiteral("<tPag>90</tPag><vPag>0.00</vPag>")));
    // The offset -03:00 matches the 180 minutes given to AgoraNoFuso. The other cases keep the
    // fixed moment that NotaAjuste sets, so for them the expected text is a constant.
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
    // With --noout the document itself is not printed, so Saida holds just the validation
    // messages. QUARN_REFDATA is joined to the path by literal concatenation and must therefore be
    // a string literal.
    EXPECT_TRUE(Ferramenta(QStringLiteral("xmllint"),
                           {QStringLiteral("--noout"), QStringLiteral("--schema"),
                            QStringLiteral(QUARN_REFDATA "/xsd/nfe-4.00/nfe_v4.00.xsd")},
                           a.XmlRetorno(), &saida))
        << saida.toStdString();
    // The signature refers to infNFe by its Id, and without a DTD xmlsec1 does not know which
    // attribute is an identifier; --id-attr names it, else the reference cannot be resolved. The
    // CA file is what the signer's certificate is checked against.
    EXPECT_TRUE(
        Ferramenta(QStringLiteral("xmlsec1"),
                   {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Sefaz->Ca(),
                    QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe")},
                   a.XmlRetorno(), &saida))
        << saida.toStdString();
    // Just the three-item note had its issue time set to now, so it is the one that can be sent.
    if (c.Itens == 3) {
      TRecepcaoNFe r;
      r.PathCertificado = Sefaz->Certificado();
      r.PasswordCertificado = Sefaz->Senha();
      r.Versao = QStringLiteral("4.00");
      r.Ambiente = 2;
      r.CodigoUF = 42;
      r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
      // With 1 the authority answers in the same exchange, which is why the status can be read
      // right after Executa, without a receipt query.
      r.Sincronia = QStringLiteral("1");
      r.XmlNfe = a.XmlRetorno();
      ASSERT_TRUE(r.Executa());
      EXPECT_EQ(r.Status(), QStringLiteral("100")) << r.Motivo().toStdString();
      // ChaveNfe was not filled in above, so the value compared here is one that Executa put
      // there.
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
  // CNPJCPF holds either kind of number; these eleven digits must come out in a CPF element, as
  // the expected text below shows.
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

// A Simples Nacional issuer above its sublimit (CRT 2) writes the normal regime's group of each
// CST, refuses a CSOSN, and the note validates and reads back; under CRT 1 and 4 the credit of
// CSOSN 101, 201 and 900 is the one the model grants, not the item's ICMS rate and value.
TEST_F(EscritorV400Test, Crt2WritesTheCstGroupsAndTheSimplesCreditIsTheModels) {
  // Contem is a piece of the XML expected for each item. CST 41 and 50 have no group of their own
  // and are expected inside ICMS40 with their own code.
  struct {
    const char* CRT;
    const char* Codigo;
    const char* Contem;  // empty: the write fails
  } casos[] = {
      {"2", "00", "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"},
      {"2", "10", "<ICMS10><orig>0</orig><CST>10</CST>"},
      {"2", "20", "<ICMS20><orig>0</orig><CST>20</CST>"},
      {"2", "30", "<ICMS30><orig>0</orig><CST>30</CST><modBCST>4</modBCST>"},
      {"2", "40", "<ICMS40><orig>0</orig><CST>40</CST>"},
      {"2", "41", "<ICMS40><orig>0</orig><CST>41</CST>"},
      {"2", "50", "<ICMS40><orig>0</orig><CST>50</CST>"},
      {"2", "51", "<ICMS51><orig>0</orig><CST>51</CST>"},
      {"2", "60", "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet>"},
      {"2", "70", "<ICMS70><orig>0</orig><CST>70</CST>"},
      {"2", "90", "<ICMS90><orig>0</orig><CST>90</CST>"},
      {"2", "101", ""},
      {"2", "900", ""},
      {"1", "101", "<CSOSN>101</CSOSN><pCredSN>2.0000</pCredSN><vCredICMSSN>1.50</vCredICMSSN></ICMSSN101>"},
      {"1", "201", "<vICMSST>13.20</vICMSST><pCredSN>2.0000</pCredSN><vCredICMSSN>1.50</vCredICMSSN></ICMSSN201>"},
      {"4", "201", "<CSOSN>201</CSOSN>"},
      {"1", "900", "<vICMS>12.00</vICMS><modBCST>4</modBCST>"},
      {"4", "101", "<pCredSN>2.0000</pCredSN><vCredICMSSN>1.50</vCredICMSSN>"},
  };
  for (const auto& c : casos) {
    const QString codigo = QLatin1String(c.Codigo);
    SCOPED_TRACE(QStringLiteral("CRT %1, code %2").arg(QLatin1String(c.CRT), codigo).toStdString());
    auto nota = NotaAjuste(2, 950);
    nota->Emitente()->CRT = QLatin1String(c.CRT);
    // Every item gets all the fields, whatever its code, so that the writer has to choose those of
    // the group. The values differ on purpose: a credit wrongly taken from the item's rate would
    // read 12.0000 instead of 2.0000.
    for (int i = 0; i < nota->Produtos().Count(); ++i) {
      TIcms& icms = *nota->Produtos()[i]->Imposto()->ICMS();
      icms.SetCST(codigo);
      icms.modBC = miValorOperacao;
      icms.vBC = 100;
      icms.pICMS = 12;
      icms.vICMS = 12;
      icms.modBCST = msMargemValorAgregado;
      icms.vBCST = 140;
      icms.pICMSST = 18;
      icms.vICMSST = 13.2;
      icms.vBCSTRet = 50;
      icms.vICMSSTRet = 9;
      icms.pCredSN = 2;
      icms.vCredICMSSN = 1.5;
    }
    TNFeSerializer s;
    QString xml, erro;
    const bool ok = s.NotaToXML(nota.get(), xml, erro);
    if (!*c.Contem) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(erro.contains(QStringLiteral("CST de ICMS \"%1\"").arg(codigo))) << erro.toStdString();
      continue;
    }
    ASSERT_TRUE(ok) << erro.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<CRT>%1</CRT>").arg(QLatin1String(c.CRT))));
    // Two matches, one for each of the two items of the note.
    EXPECT_EQ(xml.count(QLatin1String(c.Contem)), 2) << c.Contem << "\n" << xml.toStdString();
    // The ICMSSN groups belong to the three-digit CSOSN codes: "101" must produce one, "00" must
    // not.
    EXPECT_EQ(xml.contains(QStringLiteral("<ICMSSN")), codigo.size() == 3);
    // The schema requires a signature, so the text goes through Assinado before it is validated.
    const QStringList erros = SchemaErrors(Assinado(xml, nota->ChaveDeAcesso()).toUtf8(),
                                           QStringLiteral(QUARN_REFDATA "/xsd/nfe-4.00/nfe_v4.00.xsd"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << xml.toStdString();

    TNotaFiscalEletronica lida;
    // False is the good outcome here, the reverse of NotaToXML.
    ASSERT_FALSE(CarregaNotaDeXML(xml, lida, erro)) << erro.toStdString();
    EXPECT_EQ(lida.Emitente()->CRT, QLatin1String(c.CRT));
    ASSERT_EQ(lida.Produtos().Count(), 2);
    for (int i = 0; i < 2; ++i) {
      const TIcms& k = *lida.Produtos()[i]->Imposto()->ICMS();
      EXPECT_EQ(k.CST(), codigo);
      // Each amount is compared for codes whose group carries it. For 40, 41, 50 and 51 just the
      // code itself is compared.
      if (codigo == u"101" || codigo == u"201" || codigo == u"900") {
        EXPECT_DOUBLE_EQ(k.pCredSN, 2);
        EXPECT_DOUBLE_EQ(k.vCredICMSSN, 1.5);
      }
      if (codigo == u"00" || codigo == u"20" || codigo == u"70" || codigo == u"90") {
        EXPECT_DOUBLE_EQ(k.vICMS, 12);
      }
      if (codigo == u"10" || codigo == u"30" || codigo == u"70" || codigo == u"201") {
        EXPECT_DOUBLE_EQ(k.vICMSST, 13.2);
      }
      if (codigo == u"60") {
        EXPECT_DOUBLE_EQ(k.vICMSSTRet, 9);
      }
    }
  }
}

}  // namespace
