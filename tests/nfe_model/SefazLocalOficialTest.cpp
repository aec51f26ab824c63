// The local tax authority answers as the official service: each request the official one refuses
// is sent through the program's own connector (its service objects) and gets the official status;
// the distribution by NSU and by key, which the program never asks for, as requests built here.
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <functional>

#include "SefazLocalTeste.h"
#include "nfe/NfeKovoServer.h"

namespace {

// The company that issues the notes of these tests; it matches the issuer set by NotaAjuste.
const QString kCnpjOficial = QStringLiteral("11222333000181");
// A second company, for the cases where the certificate or the sender is not the issuer of the
// note.
const QString kOutraEmpresa = QStringLiteral("99888777000166");
// Shared by note numbers and batch numbers and always raised before use, so notes of different
// cases do not collide as duplicates. The authority runs for the whole suite and would answer 539
// to a reused number with another code.
int gNumeroOficial = 7000;

// Replaces each match, not just the first, and works on a copy, so the caller's text is unchanged.
// In the replacement text a backslash with a digit would be read as a captured group.
QString Troca(QString Texto, const char* Padrao, const QString& Por) {
  return Texto.replace(QRegularExpression(QLatin1String(Padrao)), Por);
}

// The note with each item's ICMS group replaced by a CSOSN one (Simples Nacional, CSOSN 102).
QString ComCsosn(const QString& Nfe) {
  // The lazy match ends at the first closing tag, so each item is replaced by itself; a greedy one
  // would swallow everything from the first item to the last. The totals group ICMSTot does not
  // match, because the pattern needs the bracket right after ICMS.
  return Troca(Nfe, "<ICMS>.*?</ICMS>",
               QStringLiteral("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"));
}

// The note with the amount right after Marca (in its totals) a cent higher.
QString MaisUmCentavo(QString Nfe, const char* Marca) {
  // Marca must end with the opening tag of the amount, and includes its neighbour because items
  // have tags of the same name. With the two-item sample, the text after the ICMSTot and vBC tags
  // goes from 69.70 to 69.71.
  const QString marca = QLatin1String(Marca);
  const qsizetype i = Nfe.indexOf(marca);
  EXPECT_GE(i, 0) << Marca;
  const qsizetype ini = i + marca.size(), fim = Nfe.indexOf(u'<', ini);
  const double valor = Nfe.mid(ini, fim - ini).toDouble();
  // Two fixed decimals drop the binary residue of the addition and keep the amount in the layout's
  // format.
  return Nfe.replace(ini, fim - ini, QString::number(valor + 0.01, 'f', 2));
}

// One authority process serves all tests of the suite, since starting it is slow compared with a
// request. What it has authorised stays known from one case to the next, so cases rely on new note
// numbers rather than on a clean start.
class SefazLocalOficialTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Sefaz = new TSefazLocalTeste();
    // The second certificate is issued by the CA in the authority's folder, so the authority
    // object has to exist first.
    Outra = Sefaz->CertificadoAdicional(QStringLiteral("outra"), kOutraEmpresa);
  }
  static void TearDownTestSuite() {
    // Deleting the object ends the process.
    delete Sefaz;
    Sefaz = nullptr;
  }
  // Puts the authority back in its normal mode, in case the previous test stopped halfway through
  // a special one.
  void SetUp() override { Sefaz->Normal(); }

  // Fills what the connector's service objects have in common: certificate, homologation, state
  // and company. Call it first and set the particulars afterwards, because it overwrites the
  // version, environment, CNPJ and certificate that some helpers change.
  template <class T>
  static void Prepara(T& o) {
    o.PathCertificado = Sefaz->Certificado();
    o.PasswordCertificado = Sefaz->Senha();
    o.SerialCertificado = QStringLiteral("1");
    o.Ambiente = 2;
    o.CodigoUF = 42;
    o.Versao = QStringLiteral("4.00");
    o.SetCnpj(kCnpjOficial);
  }

  // Signs and sends the note's text synchronously; its status (and protocol).
  static QString Envia(const QString& Nfe, QString* Protocolo = nullptr) {
    TAssinaNFe a;
    Prepara(a);
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = Nfe;
    // A signing failure is reported here, yet the sending goes on, so the status that follows will
    // be wrong as well.
    EXPECT_TRUE(a.Executa()) << a.Motivo().toStdString();
    TRecepcaoNFe r;
    Prepara(r);
    r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
    // Synchronous mode brings the verdict on the note in the same answer, with no receipt to query
    // later.
    r.Sincronia = QStringLiteral("1");
    r.Lote = ++gNumeroOficial;
    r.XmlNfe = a.XmlRetorno();
    // The return value is not checked, because a refusal is a normal outcome here; callers judge
    // the status.
    r.Executa();
    if (Protocolo) *Protocolo = r.Protocolo();
    return r.Status();
  }
  // A note authorised now; its key and protocol.
  static QString Autorizada(QString* Protocolo) {
    QString chave;
    // The expectation stands here so that a note that was not authorised shows up at its origin
    // and not as an odd event status later.
    EXPECT_EQ(Envia(NotaAmostra(++gNumeroOficial, &chave), Protocolo), QStringLiteral("100"));
    return chave;
  }
  // An event about the note (cancellation with its protocol, or a correction letter) sent at the
  // moment given (the current one by default), signed with the certificate given.
  static QString Evento(const char* Tipo, const QString& Chave, const QString& Protocolo, int Sequencia = 1,
                        qint64 SegundosAFrente = 0, const QString& P12 = {}, const QString& Cnpj = kCnpjOficial) {
    TEvento e;
    Prepara(e);
    // Certificate and CNPJ are separate parameters so that a case can make just one of them
    // disagree. The password stays the same, as both certificates share it.
    if (!P12.isEmpty()) e.PathCertificado = P12;
    e.SetCnpj(Cnpj);
    e.UrlEvento = Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4"));
    e.TipoEvento = QLatin1String(Tipo);
    e.ChaveNfe = Chave;
    e.Sequencia = Sequencia;
    e.FusoLocal = 3;
    // Dates count in days, so seconds are divided by 86400: 3600 moves the event one hour ahead
    // and -3600 one hour back.
    e.DtHrRequisicao = e.AgoraNoFuso() + SegundosAFrente / 86400.0;
    e.Lote = 1;
    e.Protocolo = Protocolo;
    // Code 110110 is the correction letter and takes the corrected text; the other code used here,
    // 110111, is the cancellation and takes a reason.
    e.MotivoOUCorrecao = e.TipoEvento == u"110110" ? QStringLiteral("Endereço de entrega corrigido: rua B, 20")
                                                   : QStringLiteral("Nota emitida com erro de digitação");
    e.Executa();
    return e.Status();
  }
  static QString Inutiliza(int Ano, double Inicio, double Fim) {
    TInutilizaNfe i;
    Prepara(i);
    i.urlInutilizacao = Sefaz->Url(QStringLiteral("NFeInutilizacao4"));
    i.Setano(Ano);
    i.modNF = 55;
    // The sample notes use series 3, so voiding numbers in series 9 cannot touch a number that was
    // issued.
    i.serie = 9;
    i.nNFIni = Inicio;
    i.nNFFin = Fim;
    i.xJust = QStringLiteral("Numeração pulada por falha do sistema");
    i.Executa();
    return i.Status();
  }
  // The certificate stays the one set by Prepara, so passing the other company's CNPJ makes sender
  // and certificate disagree.
  static QString Distribui(int Ambiente, const QString& Cnpj) {
    TDistribuicaoDFe d;
    Prepara(d);
    d.Versao = QStringLiteral("1.00");
    d.Ambiente = Ambiente;
    d.SetCnpj(Cnpj);
    d.urlDistribuicaoDFe = Sefaz->Url(QStringLiteral("NFeDistribuicaoDFe"));
    d.Executa();
    return d.Status();
  }
  // A distribution request of the test's own making: its group (consNSU or consChNFe) as given.
  static QString DistribuicaoPropria(const QString& Grupo) {
    // Both markers are replaced in a single call, so a percent sign inside Grupo would not be
    // taken for a marker. Grupo goes in as raw XML and must be well formed. The whole SOAP answer
    // is returned, and the caller picks the fields out of it.
    const QByteArray soap =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDistDFeInteresse "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\"><nfeDadosMsg><distDFeInt "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>42</cUFAutor>"
            "<CNPJ>%1</CNPJ>%2</distDFeInt></nfeDadosMsg></nfeDistDFeInteresse></soap12:Body></soap12:Envelope>")
            .arg(kCnpjOficial, Grupo)
            .toUtf8();
    return QString::fromUtf8(Sefaz->Envia(QStringLiteral("NFeDistribuicaoDFe"), soap));
  }

  // A pointer, so that the process starts with the suite and not during static initialisation,
  // before the Qt application exists.
  static TSefazLocalTeste* Sefaz;
  static QString Outra;
};

TSefazLocalTeste* SefazLocalOficialTest::Sefaz = nullptr;
QString SefazLocalOficialTest::Outra;

// Each case changes one thing in an otherwise acceptable request, so the status can be put down to
// that change. The unaltered note, answered with 100, is the control case.
TEST_F(SefazLocalOficialTest, EachRequestTheOfficialServiceRefusesGetsItsStatus) {
  using TEnvio = std::function<QString()>;
  // The request is kept as a function, so nothing is sent while the table is being built; it runs
  // in the loop below, under the name of its case.
  struct TCaso {
    const char* Nome;
    TEnvio Envia;
    const char* Status;
  };
  const TCaso casos[] = {
      {"key cNF other than ide/cNF",
       [] {
         QString nfe = NotaAmostra(++gNumeroOficial);
         // Changing the field without the key leaves the old code in the key, and the two
         // disagree.
         return Envia(Troca(nfe, "<cNF>\\d+</cNF>", QStringLiteral("<cNF>99999999</cNF>")));
       },
       "502"},
      {"key year-month other than dhEmi",
       [] {
         QString chave;
         const QString nfe = NotaAmostra(++gNumeroOficial, &chave);
         // Digits 3 to 6 of the key are year and month, set here to January 2020: 2 + 4 + 37
         // digits make the 43 that NotaComChave expects. It recomputes the check digit, so the
         // date is the only mismatch.
         return Envia(NotaComChave(nfe, chave.left(2) + QStringLiteral("2001") + chave.mid(6, 37)));
       },
       "502"},
      {"same number, another cNF",
       [] {
         QString chave;
         const int numero = ++gNumeroOficial;
         const QString nfe = NotaAmostra(numero, &chave);
         EXPECT_EQ(Envia(nfe), QStringLiteral("100"));
         // Code and key are changed together; altering just one would bring the 502 of the first
         // case instead of the duplicate. The first 35 digits of the key stay and the eight of the
         // code follow, 43 in all.
         const QString outra = NotaComChave(Troca(nfe, "<cNF>\\d+</cNF>", QStringLiteral("<cNF>87654321</cNF>")),
                                            chave.left(35) + QStringLiteral("87654321"));
         return Envia(outra);
       },
       "539"},
      {"CRT 1 with a normal-regime CST group",
       [] { return Envia(Troca(NotaAmostra(++gNumeroOficial), "<CRT>\\d</CRT>", QStringLiteral("<CRT>1</CRT>"))); },
       "590"},
      {"CRT 3 with a CSOSN group",
       [] { return Envia(ComCsosn(Troca(NotaAmostra(++gNumeroOficial), "<CRT>\\d</CRT>", QStringLiteral("<CRT>3</CRT>")))); },
       "591"},
      {"CRT 2 with a CSOSN group",
       [] { return Envia(ComCsosn(Troca(NotaAmostra(++gNumeroOficial), "<CRT>\\d</CRT>", QStringLiteral("<CRT>2</CRT>")))); },
       "591"},
      {"vNF above the items' sum",
       [] {
         const QString nfe = NotaAmostra(++gNumeroOficial);
         const auto m = QRegularExpression(QStringLiteral("<vNF>(\\d+\\.\\d{2})</vNF>")).match(nfe);
         EXPECT_TRUE(m.hasMatch());
         // Ten above the real total: the sample's 69.70 becomes 79.70.
         const QString acima = QString::number(m.captured(1).toDouble() + 10, 'f', 2);
         return Envia(Troca(nfe, "<vNF>\\d+\\.\\d{2}</vNF>", QStringLiteral("<vNF>%1</vNF>").arg(acima)));
       },
       "610"},
      // The ICMS totals against the items', to the cent: a cent off is refused.
      {"ICMSTot/vBC a cent off the items' sum",
       [] { return Envia(MaisUmCentavo(NotaAmostra(++gNumeroOficial), "<ICMSTot><vBC>")); }, "531"},
      {"ICMSTot/vICMS a cent off the items' sum",
       [] { return Envia(MaisUmCentavo(NotaAmostra(++gNumeroOficial), "</vBC><vICMS>")); }, "532"},
      {"ICMSTot/vProd a cent off the items' sum",
       [] { return Envia(MaisUmCentavo(NotaAmostra(++gNumeroOficial), "</vFCPSTRet><vProd>")); }, "564"},
      {"the note's own totals", [] { return Envia(NotaAmostra(++gNumeroOficial)); }, "100"},
      {"cancellation signed by another CNPJ of the CA",
       [] {
         QString prot;
         const QString chave = Autorizada(&prot);
         // The event names the dealership, but the certificate that signs it belongs to the other
         // company.
         return Evento("110111", chave, prot, 1, 0, Outra);
       },
       "213"},
      {"cancellation by another company",
       [] {
         QString prot;
         const QString chave = Autorizada(&prot);
         // Here certificate and sender agree with each other, but the note was issued by the
         // dealership.
         return Evento("110111", chave, prot, 1, 0, Outra, kOutraEmpresa);
       },
       "574"},
      {"dhEvento after the receipt",
       [] {
         QString prot;
         // One hour ahead is beyond the tolerance. A correction letter is sent without a protocol,
         // so prot is not used further.
         return Evento("110110", Autorizada(&prot), QString(), 1, 3600);
       },
       "578"},
      {"dhEvento within the 5 minutes allowed",
       [] {
         QString prot;
         // 240 seconds is inside the 300 allowed, the counterpart of the case above.
         return Evento("110110", Autorizada(&prot), QString(), 1, 240);
       },
       "135"},
      {"dhEvento before the emission",
       [] {
         QString prot;
         // The note was issued a moment ago, so one hour back falls before its emission.
         return Evento("110110", Autorizada(&prot), QString(), 1, -3600);
       },
       "577"},
      {"CC-e of a cancelled note",
       [] {
         QString prot;
         const QString chave = Autorizada(&prot);
         // The cancellation has to succeed first, or the correction letter would be judged against
         // a valid note.
         EXPECT_EQ(Evento("110111", chave, prot), QStringLiteral("135"));
         return Evento("110110", chave, QString());
       },
       "580"},
      {"cancellation of a denied note",
       [] {
         Sefaz->Controle(QStringLiteral("modo=denega"));
         QString chave, prot;
         const QString status = Envia(NotaAmostra(++gNumeroOficial, &chave), &prot);
         // Back to normal before the cancellation and the query, so that both are answered from
         // the recorded state of the note and not from the forced mode.
         Sefaz->Normal();
         EXPECT_EQ(status, QStringLiteral("110"));
         const QString canc = Evento("110111", chave, prot);
         // Queries the note after the refused cancellation, to show that the attempt did not
         // change its state.
         TConsultaNFe q;
         Prepara(q);
         q.UrlConsultaNfe = Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4"));
         q.ChaveNfe = chave;
         q.Executa();
         EXPECT_EQ(q.Status(), QStringLiteral("110")) << "still denied, never cancelled";
         return canc;
       },
       "205"},
      {"voiding nNFIni above nNFFin", [] { return Inutiliza(QDate::currentDate().year(), 9, 5); }, "224"},
      {"voiding of a future year", [] { return Inutiliza(QDate::currentDate().year() + 1, 5, 9); }, "453"},
      {"voiding of this year", [] { return Inutiliza(QDate::currentDate().year(), 5, 9); }, "102"},
      {"distribution in production", [] { return Distribui(1, kCnpjOficial); }, "252"},
      {"distribution of another company", [] { return Distribui(2, kOutraEmpresa); }, "593"},
      // The batch holds the published samples when they are there, else nothing.
      {"distribution of the dealership", [] { return Distribui(2, kCnpjOficial); },
       PastaAmostrasPublicadas().isEmpty() ? "137" : "138"},
  };
  // The cases run in table order, and a failed expectation does not stop the ones after it.
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    EXPECT_EQ(c.Envia(), QLatin1String(c.Status));
  }
}

// Asks for one document at a time, by sequence number and by key, and checks that neither form
// brings its neighbours along.
TEST_F(SefazLocalOficialTest, DistributionByNsuAndByKeyHandsThatDocumentOnly) {
  // The published samples queued at the authority's start: NSU 1 is the first, nfe400-proc-01.
  QUARN_PULA_SEM_AMOSTRAS();
  static const QRegularExpression cStat(QStringLiteral("<cStat>(\\d+)</cStat>"));
  // Captures the sequence number and the packed content of each document in the answer.
  static const QRegularExpression docZip(QStringLiteral("<docZip NSU=\"(\\d+)\"[^>]*>([^<]*)</docZip>"));
  auto documentos = [](const QString& Resposta) {
    QStringList r;
    for (auto it = docZip.globalMatch(Resposta); it.hasNext();) {
      const auto m = it.next();
      r << m.captured(1);
    }
    return r;
  };
  // A document is expected for NSU 2 alone, although the queue also holds others.
  const QString porNsu = DistribuicaoPropria(QStringLiteral("<consNSU><NSU>000000000000002</NSU></consNSU>"));
  EXPECT_EQ(cStat.match(porNsu).captured(1), QStringLiteral("138")) << porNsu.toStdString();
  EXPECT_EQ(documentos(porNsu), QStringList{QStringLiteral("000000000000002")});

  const QString chave = QStringLiteral("26180875335849000115550010000016871192213331");
  const QString porChave = DistribuicaoPropria(QStringLiteral("<consChNFe><chNFe>%1</chNFe></consChNFe>").arg(chave));
  EXPECT_EQ(cStat.match(porChave).captured(1), QStringLiteral("138")) << porChave.toStdString();
  const auto m = docZip.match(porChave);
  // Stops the test here, since the captured content is unpacked below.
  ASSERT_TRUE(m.hasMatch());
  EXPECT_EQ(documentos(porChave).size(), 1);
  // The content is compressed and in Base64, so the key can only be looked for after unpacking.
  EXPECT_TRUE(DescompactaXmlBase64(m.captured(2)).contains(QStringLiteral("<chNFe>%1</chNFe>").arg(chave)));

  SCOPED_TRACE("an NSU or a key the authority does not hold: 137");
  // Far above the number of queued samples, so no document can have this NSU.
  const QString semNsu = DistribuicaoPropria(QStringLiteral("<consNSU><NSU>000000000099999</NSU></consNSU>"));
  EXPECT_EQ(cStat.match(semNsu).captured(1), QStringLiteral("137"));
  EXPECT_FALSE(docZip.match(semNsu).hasMatch());
  const QString semChave = DistribuicaoPropria(
      QStringLiteral("<consChNFe><chNFe>42240399888777000166550010000012341000012345</chNFe></consChNFe>"));
  EXPECT_EQ(cStat.match(semChave).captured(1), QStringLiteral("137"));
}

}  // namespace

namespace {

// The authorisation batch of the signed notes, as the connector posts it.
QByteArray LoteAutorizacao(const QStringList& Assinadas, const char* IndSinc) {
  QString notas;
  // An XML declaration is allowed only at the start of a document, so it is cut from each note
  // before the note is placed inside the envelope. The loop variable is a copy, which leaves the
  // caller's list intact.
  for (QString n : Assinadas) notas += n.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>\\s*")));
  // The three values go in with a single call, so percent signs in the text of a note are not
  // mistaken for markers. Each batch takes a number of its own.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
             "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
             "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\"><enviNFe "
             "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>%1</idLote><indSinc>%2</indSinc>%3"
             "</enviNFe></nfeDadosMsg></soap12:Body></soap12:Envelope>")
      .arg(QString::number(++gNumeroOficial), QLatin1String(IndSinc), notas)
      .toUtf8();
}

}  // namespace

// A synchronous answer holds one protocol: a synchronous batch of two notes is refused whole, in a
// reply of the official layout; the same batch asked for a receipt is received.
TEST_F(SefazLocalOficialTest, SynchronousBatchOfTwoNotesIsRefusedWhole) {
  QStringList assinadas;
  for (int i = 0; i < 2; ++i) {
    TAssinaNFe a;
    Prepara(a);
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = NotaAmostra(++gNumeroOficial);
    ASSERT_TRUE(a.Executa()) << a.Motivo().toStdString();
    assinadas << a.XmlRetorno();
  }
  // Cuts the reply out of the SOAP envelope, including the 13 characters of its closing tag. When
  // the reply is not found the whole answer is returned, so a failed expectation prints what came
  // back.
  auto retorno = [](const QByteArray& Resposta) {
    const QString r = QString::fromUtf8(Resposta);
    const qsizetype ini = r.indexOf(QStringLiteral("<retEnviNFe"));
    const qsizetype fim = r.indexOf(QStringLiteral("</retEnviNFe>"));
    return ini < 0 || fim < 0 ? r : r.mid(ini, fim - ini + 13);
  };
  const QString sinc = retorno(Sefaz->Envia(QStringLiteral("NFeAutorizacao4"), LoteAutorizacao(assinadas, "1")));
  EXPECT_TRUE(sinc.contains(QStringLiteral("<cStat>452</cStat>"))) << sinc.toStdString();
  EXPECT_TRUE(sinc.contains(
      QStringLiteral("<xMotivo>Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e (indSinc=1)</xMotivo>")))
      << sinc.toStdString();
  // The refusal concerns the batch, so there must be no protocol for either note.
  EXPECT_FALSE(sinc.contains(QStringLiteral("<protNFe")));
  QString saida;
  // The cut text is validated as a document of its own, so the reply must declare its namespace
  // itself.
  EXPECT_TRUE(TSefazLocalTeste::ValidaEsquema(sinc, QStringLiteral("nfe-4.00/retEnviNFe_v4.00.xsd"), &saida))
      << saida.toStdString();
  // The same two signed notes go again with indSinc 0. Status 103 reports the receipt of the
  // batch, not a verdict on the notes.
  const QString assinc = retorno(Sefaz->Envia(QStringLiteral("NFeAutorizacao4"), LoteAutorizacao(assinadas, "0")));
  EXPECT_TRUE(assinc.contains(QStringLiteral("<cStat>103</cStat>"))) << assinc.toStdString();
  EXPECT_TRUE(TSefazLocalTeste::ValidaEsquema(assinc, QStringLiteral("nfe-4.00/retEnviNFe_v4.00.xsd"), &saida))
      << saida.toStdString();
}
