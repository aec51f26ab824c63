// The rules of the NF-e reader on documents made for the case: routing by layout, envelope
// detection, clean-up of the text, key, protocol, malformed input (never thrown out of the
// reading), and the group rules that the published samples do not exercise.

#include <gtest/gtest.h>

#include "nfe/NFeSerializer.h"
#include "nfe/NotaFiscalEletronica.h"
#include "tests/nfe_reader/ApoioLeitura.h"
#include "tests/support/AmostrasPublicadas.h"

namespace {

// The parts are 35, 2405, 12345678000190, 55, 001, 000001234, 1, 00012345 and the check digit 7,
// 44 digits in all. They agree with the data that SemIdAChaveEFeitaDosDadosDaNota puts in its
// note, so changing a digit breaks that test.
const QString kChave = QStringLiteral("35240512345678000190550010000012341000123457");
// The failing readings below are all expected to leave this same text, whatever the cause.
const QString kErro = QStringLiteral("Erro ao montar Nota");

// The receipt time is a parameter so that a test can pass a missing or unreadable one. The key in
// chNFe is the one NFe() puts in the Id.
QString Protocolo(const QString& dhRecbto = QStringLiteral("2024-05-10T08:30:00-03:00")) {
  return QStringLiteral(
             "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>%1</chNFe><dhRecbto>%2</dhRecbto>"
             "<nProt>135240000000001</nProt><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
             "<cMsg>1</cMsg><xMsg>mensagem</xMsg></infProt></protNFe>")
      .arg(kChave, dhRecbto);
}

// Declares no namespace. On its own it is a bare note without one; inside Proc it takes the
// namespace of the envelope.
QString NFe(const QString& Conteudo) {
  return QStringLiteral("<NFe><infNFe versao=\"4.00\" Id=\"NFe%1\">%2</infNFe></NFe>").arg(kChave, Conteudo);
}

// An nfeProc with the given infNFe content and protocol.
QString Proc(const QString& Conteudo, const QString& Prot = Protocolo()) {
  // The envelope's default namespace covers both the note and the protocol, neither of which
  // declares its own.
  return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + NFe(Conteudo) +
         Prot + QStringLiteral("</nfeProc>");
}

// A valid item taxed by ICMS00. Extra goes inside prod, after vProd, which is where a test adds a
// group such as DI. nItem is 1 in each call, so documents with several items repeat the number.
QString Det(const QString& cProd, const QString& Extra = {}) {
  return QStringLiteral(
             "<det nItem=\"1\"><prod><cProd>%1</cProd><xProd>PECA</xProd><qCom>2.5</qCom>"
             "<vProd>150.00</vProd>%2</prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST>"
             "<modBC>3</modBC><vBC>150.00</vBC><pICMS>12.00</pICMS><vICMS>18.00</vICMS></ICMS00>"
             "</ICMS></imposto></det>")
      .arg(cProd, Extra);
}

// Reads the text on construction into a new note and keeps all three results for the checks. Tests
// that need a note already filled before the reading call CarregaNotaDeXML themselves.
struct Leitura {
  TNotaFiscalEletronica nota;
  QString erro;
  bool falhou = false;
  // CarregaNotaDeXML returns true when the reading failed, not when it succeeded.
  explicit Leitura(const QString& Xml) { falhou = CarregaNotaDeXML(Xml, nota, erro); }
};

// ---- Routing -------------------------------------------------------------------------------

struct CasoRota {
  const char* nome;
  QString texto;
  bool falha;
  QString erro;
  // The layout expected in the note afterwards, also for the texts whose reading fails.
  TVersao versao;
};

// The layout chosen is seen through nota.Versao. An empty text and a text without NFe are expected
// to give tv200 together with the error, while a 1.10 note is read without an error and keeps its
// own version.
TEST(LeituraRota, CadaLeiauteVaiAoSeuLeitor) {
  // Needed because two of the cases come from published samples; without them the whole test is
  // skipped, the made-up cases included.
  QUARN_PULA_SEM_AMOSTRAS();
  const CasoRota casos[] = {
      {"4.00 com protocolo", Proc(QString()), false, QString(), tv400},
      {"4.00 sem envelope", NFe(QString()), false, QString(), tv400},
      {"3.10", QString::fromUtf8(LeAmostra(QStringLiteral("nfe310-proc-01.xml"))), false, QString(), tv310},
      {"2.00", QString::fromUtf8(LeAmostra(QStringLiteral("nfe200-proc-01.xml"))), false, QString(), tv200},
      {"texto vazio", QString(), true, kErro, tv200},
      {"sem NFe", QStringLiteral("<cteProc versao=\"4.00\"/>"), true, kErro, tv200},
      {"1.10", QStringLiteral("<NFe><infNFe versao=\"1.10\" Id=\"NFe1\"/></NFe>"), false, QString(), tv110},
  };
  for (const CasoRota& c : casos) {
    SCOPED_TRACE(c.nome);
    Leitura l(c.texto);
    EXPECT_EQ(l.falhou, c.falha);
    EXPECT_EQ(l.erro, c.erro);
    EXPECT_EQ(l.nota.Versao, c.versao);
  }
}

TEST(LeituraRota, OLeiauteEOVersaoDoInfNFeNaoUmTextoDaNota) {
  QUARN_PULA_SEM_AMOSTRAS();
  // A 4.00 note whose observations quote another layout's version is read as 4.00, with its
  // IBS/CBS groups and the note's total after the reform taxes.
  QString amostra = QString::fromUtf8(LeAmostra(QStringLiteral("nfe400-proc-reform-01.xml")));
  const qsizetype cpl = amostra.indexOf(QStringLiteral("<infCpl>"));
  // indexOf gives -1 when the element is missing, and the insertion would then land near the start
  // of the document.
  ASSERT_GT(cpl, 0);
  // 8 is the length of the opening tag, so the sentence becomes the start of the observation's
  // text.
  amostra.insert(cpl + 8, QStringLiteral("Substitui a nota de leiaute versao=\"3.10\"; "));
  ASSERT_TRUE(amostra.contains(QStringLiteral("versao=\"3.10\"")));
  Leitura l(amostra);
  ASSERT_FALSE(l.falhou) << l.erro.toStdString();
  EXPECT_EQ(l.nota.Versao, tv400);
  // These values come from groups that belong to the 4.00 layout, so they show that the right
  // reader did the work and not just that the version was recorded.
  EXPECT_DOUBLE_EQ(l.nota.TotalIBSCBSTot()->vNFTot, 17800.00);
  EXPECT_DOUBLE_EQ(l.nota.TotalIBSCBSTot()->vIBS, 14.06);
  ASSERT_GT(l.nota.Produtos().Count(), 0);
  EXPECT_GT(l.nota.Produtos()[0]->Imposto()->IBSCBS()->vBC, 0);
  // The quoted version must also survive as plain text of the observation, quotation marks
  // included.
  EXPECT_TRUE(l.nota.infCpl().contains(QStringLiteral("versao=\"3.10\"")));

  // Without versao on infNFe the 2.00 reader reads the note, whatever its text says; the
  // envelope's version does not count either.
  Leitura semVersao(QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe>"
                                   "<infNFe Id=\"NFe%1\"><infAdic><infCpl>versao=\"4.00\"</infCpl></infAdic>"
                                   "</infNFe></NFe></nfeProc>")
                        .arg(kChave));
  EXPECT_EQ(semVersao.nota.Versao, tv200);
  // The version of the infNFe, not of the first attribute of that name.
  Leitura ordem(
      QStringLiteral("<NFe><infNFe Id=\"NFe%1\" versao=\"3.10\"><ide><nNF>77</nNF></ide></infNFe></NFe>").arg(kChave));
  ASSERT_FALSE(ordem.falhou) << ordem.erro.toStdString();
  EXPECT_EQ(ordem.nota.Versao, tv310);
  // The number shows that the content was read, beyond the version being recognised with Id in
  // front of it.
  EXPECT_EQ(ordem.nota.Identificacao()->nNF, 77);
}

// ---- Envelope, clean-up, protocol and key --------------------------------------------------

TEST(LeituraEnvelope, ProtocoloLidoQualquerQueSejaAOrdemDosAtributos) {
  QUARN_PULA_SEM_AMOSTRAS();
  const QString prot = Protocolo();
  // Everything after the opening tag is the same for all variants, so a difference in the result
  // can come from the opening alone.
  const QString corpo = NFe(QString()) + prot + QStringLiteral("</nfeProc>");
  // The variants change the order of the attributes, the kind of quotes, add an attribute before
  // them and break the line between two of them. In each the envelope has to be recognised,
  // otherwise the protocol would be lost without an error.
  const QString aberturas[] = {
      QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"),
      QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"),
      QStringLiteral("<nfeProc versao='4.00' xmlns='http://www.portalfiscal.inf.br/nfe'>"),
      QStringLiteral("<nfeProc dhConsulta=\"2024\" versao=\"4.00\"\n xmlns=\"http://www.portalfiscal.inf.br/nfe\">"),
  };
  for (const QString& abertura : aberturas) {
    SCOPED_TRACE(abertura.toStdString());
    Leitura l(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + abertura + corpo);
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    EXPECT_EQ(l.nota.Protocolo()->nProt, u"135240000000001");
    // The expected time is the clock time as written, 08:30; the -03:00 offset is not applied to
    // it.
    EXPECT_EQ(DateTimeToQDateTime(l.nota.Protocolo()->DtHrAutorizacao), QDateTime(QDate(2024, 5, 10), QTime(8, 30)));
    EXPECT_EQ(l.nota.Protocolo()->CMsg, u"1");
    EXPECT_EQ(l.nota.Protocolo()->XMsg, u"mensagem");
  }
  // The published samples of both orders.
  for (const char* arquivo : {"nfe400-proc-01.xml", "nfe400-proc-04.xml"}) {
    Leitura l(QString::fromUtf8(LeAmostra(QLatin1String(arquivo))));
    EXPECT_FALSE(l.nota.Protocolo()->nProt.isEmpty()) << arquivo;
  }
}

// Covers three forms around the same note: a wrapper with the nfeProc inside, the note alone, and
// an envelope without the namespace. The protocol is expected in the first one alone.
TEST(LeituraEnvelope, EnvelopeB2BENFeSemEnvelope) {
  // The nfeProc stands complete inside the wrapper, followed by an element that is no part of the
  // note and must not disturb the reading.
  Leitura b2b(QStringLiteral("<nfeProcB2B xmlns=\"http://www.portalfiscal.inf.br/nfe\">") + Proc(QString()) +
              QStringLiteral("<NFeB2BFin>pedido</NFeB2BFin></nfeProcB2B>"));
  ASSERT_FALSE(b2b.falhou) << b2b.erro.toStdString();
  EXPECT_EQ(b2b.nota.Protocolo()->nProt, u"135240000000001");
  EXPECT_EQ(b2b.nota.ChaveDeAcessoAtual(), kChave);

  // A bare NFe, with or without its namespace, has no protocol and no authorisation time.
  for (const QString& nfe :
       {NFe(QString()), QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">") + NFe(QString()).mid(5)}) {
    // For the second text, mid(5) cuts the five characters of the plain opening tag, which is
    // replaced by one with the namespace.
    Leitura l(nfe);
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    EXPECT_TRUE(l.nota.Protocolo()->nProt.isEmpty());
    // 0 is the value of a date that was not read.
    EXPECT_EQ(l.nota.Protocolo()->DtHrAutorizacao, 0);
    EXPECT_EQ(l.nota.ChaveDeAcessoAtual(), kChave);
  }
  // An envelope outside the published namespace is not taken for one: its NFe is read alone.
  Leitura semNs(QStringLiteral("<nfeProc versao=\"4.00\">") + NFe(QString()) + Protocolo() +
                QStringLiteral("</nfeProc>"));
  ASSERT_FALSE(semNs.falhou) << semNs.erro.toStdString();
  // The protocol is in the text but beside the NFe, so reading the note alone leaves it out,
  // without an error.
  EXPECT_TRUE(semNs.nota.Protocolo()->nProt.isEmpty());
}

// Only the chosen element is read: the whole first nfeProc, else the whole first NFe. The XML
// declaration before it (whose encoding names bytes the text no longer has), a line of text or a
// second document after it are not part of the reading, in every layout.
TEST(LeituraEnvelope, SoOElementoEscolhidoELido) {
  const QString nome = QString::fromUtf8("AUTO PEÇAS SÃO JOSÉ");
  // Each note declares the namespace itself, so it can stand alone or inside the envelope built by
  // proc.
  auto nfe = [](const char* versao, const QString& xNome) {
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"%1\" Id=\"NFe%2\">"
                          "<emit><xNome>%3</xNome></emit></infNFe></NFe>")
        .arg(QLatin1String(versao), kChave, xNome);
  };
  auto proc = [&](const char* versao, const QString& xNome) {
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"%1\">").arg(QLatin1String(versao)) +
           nfe(versao, xNome) + Protocolo() + QStringLiteral("</nfeProc>");
  };
  const QString declaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
  const struct {
    const char* versao;
    TVersao leiaute;
  } leiautes[] = {{"2.00", tv200}, {"3.10", tv310}, {"4.00", tv400}};
  for (const auto& l : leiautes) {
    for (bool envelope : {true, false}) {
      const QString doc = envelope ? proc(l.versao, nome) : nfe(l.versao, nome);
      // The second document has the same key but another issuer, so the name check further down
      // fails if the second one is read in place of the first.
      const QString outro = envelope ? proc(l.versao, QStringLiteral("OUTRA LTDA")) : nfe(l.versao, QStringLiteral("OUTRA LTDA"));
      // The declaration, the trailing line and the second document would each be a problem for a
      // parser given the whole text: content after the root element is not well-formed XML.
      const struct {
        const char* caso;
        QString texto;
      } casos[] = {
          {"sozinho", doc},
          {"depois da declaração ISO-8859-1", declaracao + doc},
          {"com uma linha de texto depois", doc + QStringLiteral("\r\nrecebido por e-mail em 10/05/2024")},
          {"com um segundo documento depois", declaracao + doc + QStringLiteral("\r\n") + outro},
      };
      for (const auto& c : casos) {
        SCOPED_TRACE(std::string(l.versao) + (envelope ? " nfeProc " : " NFe ") + c.caso);
        Leitura r(c.texto);
        ASSERT_FALSE(r.falhou) << r.erro.toStdString();
        EXPECT_EQ(r.nota.Versao, l.leiaute);
        // Besides the choice of element this pins the clean-up of the name: Ç, Ã and É come out as
        // C, A and E.
        EXPECT_EQ(r.nota.Emitente()->xNome(), u"AUTO PECAS SAO JOSE");
        EXPECT_EQ(r.nota.ChaveDeAcessoAtual(), kChave);
        // A bare note must show an empty protocol in each case, also when another document follows
        // it.
        EXPECT_EQ(r.nota.Protocolo()->nProt, envelope ? QStringLiteral("135240000000001") : QString());
      }
    }
  }
}

TEST(LeituraEnvelope, DataDoRecebimentoAusenteOuInvalidaFicaZerada) {
  // An empty text, a word, month 13, a date without a time and the day-first order. None of them
  // makes the reading fail; the date becomes 0 and the rest of the protocol is still read.
  for (const QString& dh : {QString(), QStringLiteral("ontem"), QStringLiteral("2024-13-10T08:30:00-03:00"),
                            QStringLiteral("2024-05-10"), QStringLiteral("10/05/2024 08:30:00")}) {
    SCOPED_TRACE(dh.toStdString());
    Leitura l(Proc(QString(), Protocolo(dh)));
    ASSERT_FALSE(l.falhou);
    EXPECT_EQ(l.nota.Protocolo()->DtHrAutorizacao, 0);
    EXPECT_EQ(l.nota.Protocolo()->nProt, u"135240000000001");
  }
}

TEST(LeituraLimpeza, SoASequenciaQuebraDeLinhaEBrancoSai) {
  QUARN_PULA_SEM_AMOSTRAS();
  // The published NFC-e carries 358 runs of CR, LF and a blank: names keep their blanks.
  Leitura nfce(QString::fromUtf8(LeAmostra(QStringLiteral("nfe400-proc-nfce-01.xml"))));
  ASSERT_FALSE(nfce.falhou) << nfce.erro.toStdString();
  // A clean-up that removed every blank near a break, or all blanks, would join the words of the
  // name.
  EXPECT_TRUE(nfce.nota.Emitente()->xNome().contains(u' ')) << nfce.nota.Emitente()->xNome().toStdString();
  EXPECT_EQ(nfce.nota.Produtos().Count(), 4);
  EXPECT_EQ(nfce.nota.Protocolo()->nProt, u"342200000151784");

  Leitura l(
      Proc(QStringLiteral("<emit>\r\n <xNome>AUTO PECAS\r\n SUL LTDA</xNome>\r\n</emit>"
                          "<infAdic><infCpl>linha um\rlinha dois\nfim</infCpl></infAdic>")));
  ASSERT_FALSE(l.falhou) << l.erro.toStdString();
  // CR, LF and the blank after them are removed as one sequence with nothing in their place, which
  // joins PECAS and SUL.
  EXPECT_EQ(l.nota.Emitente()->xNome(), u"AUTO PECASSUL LTDA");
  // A CR or LF standing alone is not removed but reads as one blank.
  EXPECT_EQ(l.nota.infCpl(), u"linha um linha dois fim");

  // The wrapper's name is renamed in any case of its letters, also where taking the breaks out
  // joins it; the text is not scanned again where a break was taken out (the break that joins stays).
  Leitura b2b(Proc(QStringLiteral("<infAdic><infCpl>ver NFEPROCB2B, nfeProc\r\n B2B e nfeProcB2</infCpl></infAdic>")));
  ASSERT_FALSE(b2b.falhou) << b2b.erro.toStdString();
  // The first name is replaced in capitals, the second after the removed break has joined nfeProc
  // and B2B. The third lacks the final B and stays as it is.
  EXPECT_EQ(b2b.nota.infCpl(), u"ver XmlB2B, XmlB2B e nfeProcB2");
  // Of the breaks after A, the middle CR, LF, blank is taken out. That brings the first CR next to
  // the last LF, with a blank behind; this new sequence stays. The joined CR and LF count as one
  // blank, and with the blank before B the name has two.
  Leitura duas(Proc(QStringLiteral("<emit><xNome>A\r\r\n \n B</xNome></emit>")));
  ASSERT_FALSE(duas.falhou) << duas.erro.toStdString();
  EXPECT_EQ(duas.nota.Emitente()->xNome(), u"A  B");
}

TEST(LeituraChave, AChaveEADoIdMesmoQuandoDivergeDaIdentificacao) {
  QUARN_PULA_SEM_AMOSTRAS();
  // The published NFe carries model 65 in its key and 55 in mod.
  Leitura l(QString::fromUtf8(LeAmostra(QStringLiteral("nfe400-nfe-01.xml"))));
  ASSERT_FALSE(l.falhou);
  // After state, month and the 14 digits of the CNPJ the key says 65, while the next check finds
  // 55 in mod. The Id wins and is not rebuilt from the fields.
  EXPECT_EQ(l.nota.ChaveDeAcessoAtual(), u"43211105730928000145650010000002401717268120");
  EXPECT_EQ(l.nota.Identificacao()->modNF, u"55");
  EXPECT_EQ(l.nota.ChaveDeAcesso(), u"43211105730928000145650010000002401717268120");
}

// The key is composed from the fields: cUF 35, 2405 from dhEmi, the CNPJ, mod 55, serie padded to
// 001, nNF to 000001234, tpEmis 1 and cNF 00012345. Modulo 11 over these 43 digits gives the check
// digit 7.
TEST(LeituraChave, SemIdAChaveEFeitaDosDadosDaNota) {
  Leitura l(
      QStringLiteral("<NFe><infNFe versao=\"4.00\"><ide><cUF>35</cUF><cNF>00012345</cNF><mod>55</mod>"
                     "<serie>1</serie><nNF>1234</nNF><dhEmi>2024-05-10T08:30:00-03:00</dhEmi>"
                     "<tpEmis>1</tpEmis></ide><emit><CNPJ>12345678000190</CNPJ></emit></infNFe></NFe>"));
  ASSERT_FALSE(l.falhou) << l.erro.toStdString();
  EXPECT_EQ(l.nota.ChaveDeAcessoAtual(), kChave);
  // Without the data for one, the key stays empty and the reading still succeeds.
  Leitura vazia(QStringLiteral("<NFe><infNFe versao=\"4.00\"/></NFe>"));
  EXPECT_FALSE(vazia.falhou) << vazia.erro.toStdString();
  // An absent key is not an error, so callers must be ready for an empty one after a successful
  // reading.
  EXPECT_TRUE(vazia.nota.ChaveDeAcessoAtual().isEmpty());
}

// ---- Malformed input -----------------------------------------------------------------------

TEST(LeituraMalformada, DaOErroDaLeituraSemLancar) {
  QUARN_PULA_SEM_AMOSTRAS();
  const QString amostra = QString::fromUtf8(LeAmostra(QStringLiteral("nfe400-proc-manyitems-01.xml")));
  // versao is written before the flood of attributes, so the layout is still recognised as 4.00
  // and the failure belongs to that reader.
  QString inundado = QStringLiteral("<NFe><infNFe versao=\"4.00\"");
  // The names are all different, a0 to a199999. A repeated name would make the element ill-formed
  // and the reading would fail for that reason, not for the number of attributes.
  for (int i = 0; i < 200000; ++i) inundado += QStringLiteral(" a%1=\"1\"").arg(i);
  inundado += QStringLiteral("/></NFe>");
  // versao is the layout expected after the failure. It is tv400 unless a case says otherwise,
  // because most of the texts hold a complete NFe element whose version can be found before the
  // parsing fails.
  struct Caso {
    const char* nome;
    QString texto;
    TVersao versao = tv400;
  } casos[] = {
      // Without a whole NFe element the layout is unknown: the oldest reader takes the text.
      {"truncado", amostra.left(amostra.size() / 2), tv200},
      {"só a abertura", QStringLiteral("<NFe><infNFe versao=\"4.00\">"), tv200},
      {"truncado depois do NFe", amostra.left(amostra.indexOf(QStringLiteral("</nfeProc>")))},
      {"DOCTYPE com entidade",
       QStringLiteral("<!DOCTYPE NFe [<!ENTITY x \"XXXXXXXX\">]><NFe><infNFe versao=\"4.00\"><emit><xNome>&x;"
                      "</xNome></emit></infNFe></NFe>")},
      {"entidade externa",
       QStringLiteral("<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><NFe><infNFe versao=\"4.00\">"
                      "<emit><xNome>&x;</xNome></emit></infNFe></NFe>")},
      {"200.000 atributos num elemento", inundado},
      {"NFe só num comentário", QStringLiteral("<a><!-- <NFe versao=\"4.00\"></NFe> --></a>"), tv200},
      {"valor com elementos dentro", Proc(QStringLiteral("<ide><natOp><b>VENDA</b></natOp></ide>"))},
      {"DI sem adi", Proc(Det(QStringLiteral("A")) +
                          Det(QStringLiteral("B"), QStringLiteral("<DI><nDI>123</nDI><dDI>2024-03-15</dDI></DI>")))},
      {"indProc com ponto", Proc(QStringLiteral("<infAdic><procRef><nProc>1</nProc><indProc>1.5</indProc>"
                                                "</procRef></infAdic>"))},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TNotaFiscalEletronica nota;
    QString erro;
    // Starts as false, so if the call throws and assigns nothing, the check of falhou fails as
    // well.
    bool falhou = false;
    EXPECT_NO_THROW(falhou = CarregaNotaDeXML(c.texto, nota, erro));
    EXPECT_TRUE(falhou);
    EXPECT_EQ(erro, kErro);
    EXPECT_EQ(nota.Versao, c.versao);
    // This is the text the entity in the DOCTYPE stands for; it must not reach the note, even
    // partly read.
    EXPECT_NE(nota.Emitente()->xNome(), u"XXXXXXXX");
  }
}

TEST(LeituraMalformada, OQueFoiLidoAntesDaFalhaFicaEAChaveNaoEInventada) {
  // The third of four items fails: the first two stay, owned by the note.
  Leitura l(Proc(Det(QStringLiteral("A")) + Det(QStringLiteral("B")) +
                 Det(QStringLiteral("C"), QStringLiteral("<DI><nDI>1</nDI></DI>")) + Det(QStringLiteral("D"))));
  EXPECT_TRUE(l.falhou);
  EXPECT_EQ(l.erro, kErro);
  // The failing item is not in the list, nor is D after it: reading stops at the failure, and an
  // item counts once it is complete.
  ASSERT_EQ(l.nota.Produtos().Count(), 2);
  EXPECT_EQ(l.nota.Produtos()[0]->cProd(), u"A");
  EXPECT_EQ(l.nota.Produtos()[1]->cProd(), u"B");
  EXPECT_EQ(l.nota.ChaveDeAcessoAtual(), kChave);  // read from the Id before the failure

  // A document without Id whose reading fails after its identification: no key is made up from
  // the data read so far, although they would make one.
  Leitura semId(QStringLiteral("<NFe><infNFe versao=\"4.00\"><ide><cUF>35</cUF><cNF>00012345</cNF><mod>55</mod>"
                               "<serie>1</serie><nNF>1234</nNF><dhEmi>2024-05-10T08:30:00-03:00</dhEmi>"
                               "<tpEmis>1</tpEmis></ide><emit><CNPJ>12345678000190</CNPJ></emit>") +
                Det(QStringLiteral("C"), QStringLiteral("<DI><nDI>1</nDI></DI>")) + QStringLiteral("</infNFe></NFe>"));
  EXPECT_TRUE(semId.falhou);
  // Shows that the identification was read before the failure, so the empty key below is a
  // decision and not a lack of data.
  EXPECT_EQ(semId.nota.Identificacao()->nNF, 1234);
  EXPECT_TRUE(semId.nota.ChaveDeAcessoAtual().isEmpty());

  // Not well-formed: nothing read and no key made up from the empty note.
  Leitura t(QStringLiteral("<NFe><infNFe versao=\"4.00\" Id=\"NFe") + kChave + QStringLiteral("\"><ide></NFe>"));
  EXPECT_TRUE(t.falhou);
  // The Id is in the text, but the unclosed ide makes the document ill-formed, so nothing is taken
  // from it.
  EXPECT_TRUE(t.nota.ChaveDeAcessoAtual().isEmpty());
  // The version is still known, because it is found from the complete NFe element before the
  // parsing.
  EXPECT_EQ(t.nota.Versao, tv400);
}

// ---- Group rules ---------------------------------------------------------------------------

TEST(LeituraGrupos, DocumentoSemGruposLeValoresPadrao) {
  Leitura l(Proc(QString()));
  ASSERT_FALSE(l.falhou) << l.erro.toStdString();
  EXPECT_EQ(l.nota.Produtos().Count(), 0);
  EXPECT_EQ(l.nota.Frete()->modFrete, pcSemFrete);
  EXPECT_EQ(l.nota.Destinatario()->TipoPessoa, tpPessoaFisica);
  // Missing document numbers are not left empty: they are padded with zeros to their full length,
  // 11 digits for a person and 14 for the issuer's CNPJ.
  EXPECT_EQ(l.nota.Destinatario()->CNPJCPF(), u"00000000000");
  EXPECT_EQ(l.nota.Emitente()->CNPJ(), u"00000000000000");
  // A missing code does not fail the reading but takes the fallback of its table, here and for
  // procEmi below.
  EXPECT_EQ(l.nota.Identificacao()->finNFe, fnAjuste);
  EXPECT_EQ(l.nota.Identificacao()->procEmi, peAvulsaAplicativoFisco);
  EXPECT_EQ(l.nota.TotalICMS()->vNF, 0);
  EXPECT_TRUE(l.nota.ImpTotDesc == false && l.nota.ImpCRT == u"N");
}

TEST(LeituraGrupos, NotaSemTotaisZeraOsTotaisJaPreenchidos) {
  // A note that already holds totals, read from a document without a total group: every total
  // the reading takes is 0 afterwards, the reform totals as the ICMS ones; the credit totals the
  // reading never takes keep their values.
  TNotaFiscalEletronica nota;
  QString erro;
  nota.TotalICMS()->vNF = 100;
  // Kept across the reading and used again afterwards, so the reading has to fill the note's
  // totals object in place and not replace it.
  TTotalIBSCBSTot* t = nota.TotalIBSCBSTot();
  t->vNFTot = 100;
  t->vBCIBSCBS = 90;
  t->vIBSUF = 1;
  t->vDif_CBS = 2;
  t->vCBS = 3;
  t->vCredPresIBS = 4;
  nota.TotalISeletivo()->vIS = 5;
  ASSERT_FALSE(CarregaNotaDeXML(Proc(QString()), nota, erro)) << erro.toStdString();
  EXPECT_EQ(nota.TotalICMS()->vNF, 0);
  EXPECT_EQ(t->vNFTot, 0);
  EXPECT_EQ(t->vBCIBSCBS, 0);
  EXPECT_EQ(t->vIBSUF, 0);
  EXPECT_EQ(t->vDif_CBS, 0);
  EXPECT_EQ(t->vCBS, 0);
  EXPECT_EQ(nota.TotalISeletivo()->vIS, 0);
  // The one value set beforehand that survives. A caller that reuses a note must clear the credit
  // totals itself.
  EXPECT_EQ(t->vCredPresIBS, 4);
}

TEST(LeituraGrupos, OPrimeiroElementoDoNomeNoEspacoDoGrupo) {
  // A name repeated in a group reads as its first element, whatever was read before it; an
  // element of another namespace is no field of the group.
  Leitura l(Proc(
      QStringLiteral("<det nItem=\"1\"><prod><cProd>A</cProd><uTrib>U1</uTrib><xProd xmlns=\"urn:outro\">X</xProd>"
                     "<vProd>1.00</vProd><xProd>P1</xProd><uTrib>U2</uTrib><xProd>P2</xProd><qTrib>2</qTrib>"
                     "<indTot xmlns=\"urn:outro\">0</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST>"
                     "<vBC>1.00</vBC><vBC>2.00</vBC></ICMS00></ICMS></imposto><vItem>1.00</vItem></det>")));
  ASSERT_FALSE(l.falhou) << l.erro.toStdString();
  ASSERT_EQ(l.nota.Produtos().Count(), 1);
  const TProduto* p = l.nota.Produtos()[0];
  // The first xProd in the text is X, but it belongs to another namespace, so the first one that
  // counts is P1; P2 is ignored.
  EXPECT_EQ(p->xProd(), u"P1");
  // The second uTrib comes after other fields have been read and still does not replace the first.
  EXPECT_EQ(p->uTrib, u"U1");
  EXPECT_DOUBLE_EQ(p->qTrib, 2);
  EXPECT_DOUBLE_EQ(p->vProd, 1);
  // The document's one indTot, with value 0, is in another namespace, so the field is treated as
  // missing and gets 1.
  EXPECT_EQ(p->indTot, 1);
  EXPECT_DOUBLE_EQ(p->Imposto()->ICMS()->vBC, 1);
  EXPECT_DOUBLE_EQ(p->vItem, 1);
}

// A foreign field inside a group is passed over, as the test before shows, but a foreign det
// beside the items makes the whole reading fail.
TEST(LeituraGrupos, ItemDeOutroEspacoFazALeituraFalhar) {
  // An item of another namespace beside the note's items is no item of the layout's binding.
  Leitura l(Proc(Det(QStringLiteral("A")) +
                 QStringLiteral("<det xmlns=\"urn:outro\" nItem=\"2\"><prod><cProd>B</cProd></prod></det>")));
  EXPECT_TRUE(l.falhou);
  EXPECT_EQ(l.erro, kErro);
}

TEST(LeituraGrupos, TransportadorPessoaFisicaTemOnzeDigitos) {
  // The cases cover a full CPF, one of 10 digits that gets a leading zero, a CNPJ of blanks that
  // counts as missing so that the CPF is used, and a CNPJ of 13 digits that is padded to 14 and
  // goes before the CPF.
  struct Caso {
    QString transporta;
    TTipoPessoa tipo;
    QString numero;
  } casos[] = {
      {QStringLiteral("<CPF>12345678901</CPF>"), tpPessoaFisica, QStringLiteral("12345678901")},
      {QStringLiteral("<CPF>2345678901</CPF>"), tpPessoaFisica, QStringLiteral("02345678901")},
      {QStringLiteral("<CNPJ>   </CNPJ><CPF>12345678901</CPF>"), tpPessoaFisica, QStringLiteral("12345678901")},
      {QStringLiteral("<CNPJ>2345678000190</CNPJ><CPF>12345678901</CPF>"), tpPessoaJuridica,
       QStringLiteral("02345678000190")},
  };
  for (const Caso& c : casos) {
    Leitura l(Proc(QStringLiteral("<transp><modFrete>3</modFrete><transporta>") + c.transporta +
                   QStringLiteral("</transporta><vol><qVol>2</qVol></vol><vol><qVol>9</qVol></vol></transp>")));
    ASSERT_FALSE(l.falhou);
    EXPECT_EQ(l.nota.Frete()->TipoPessoa, c.tipo);
    EXPECT_EQ(l.nota.Frete()->CNPFCPF(), c.numero);
    EXPECT_EQ(l.nota.Frete()->modFrete, pcProprioRemetente);
    // The note has two volumes but the object holds one: the first is taken, and the quantities 2
    // and 9 are not added.
    EXPECT_EQ(l.nota.Frete()->qVol, 2);
  }
}

TEST(LeituraGrupos, ItensEmBrancoSaltadosEImpostosSobrepostos) {
  // An item with deliberately odd values: three ICMS groups at once, blanks around codes, a code
  // that is no number and a decimal comma. None of them is expected to make the reading fail.
  const QString icms = QStringLiteral(
      "<det nItem=\"3\"><prod><cProd> X1 </cProd><NCM>870899901</NCM><indTot>a</indTot></prod><imposto><ICMS>"
      "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>1.00</vBC></ICMS00>"
      "<ICMS20><orig>1</orig><CST>20</CST><modBC> 1</modBC><vBC>2.00</vBC><vICMSDeson>0</vICMSDeson>"
      "<motDesICMS>9</motDesICMS></ICMS20>"
      "<ICMS70><orig>2</orig><CST>70</CST><modBCST>8</modBCST></ICMS70></ICMS>"
      "<IPI><IPITrib><CST>5</CST><vIPI>3.00</vIPI></IPITrib></IPI>"
      "<PIS><PISQtde><CST>03</CST><vPIS>1.00</vPIS></PISQtde></PIS></imposto>"
      "<infAdProd>Ref. 10% &amp; mais</infAdProd><vItem>1,5</vItem></det>");
  Leitura l(Proc(Det(QStringLiteral("A")) + Det(QStringLiteral("   ")) + icms));
  ASSERT_FALSE(l.falhou) << l.erro.toStdString();
  // Three items go in; the middle one has a blank cProd and is left out, so index 1 is the odd
  // item.
  ASSERT_EQ(l.nota.Produtos().Count(), 2);
  const TProduto* p = l.nota.Produtos()[1];
  EXPECT_EQ(p->cProd(), u"X1");
  // Cut to the 8 digits of an NCM: the ninth digit of 870899901 is dropped.
  EXPECT_EQ(p->NCM(), u"87089990");
  // The text "a" is no number and gives 1, the same value as a missing indTot.
  EXPECT_EQ(p->indTot, 1);
  const TIcms* i = p->Imposto()->ICMS();
  // The groups are read one after another into the same object, so the last, ICMS70, decides CST
  // and orig.
  EXPECT_EQ(i->CST(), u"70");
  EXPECT_EQ(i->orig, u"2");
  EXPECT_EQ(i->modBC, miValorOperacao);
  // Code 8 does not fail the reading; it ends as msPauta.
  EXPECT_EQ(i->modBCST, msPauta);
  EXPECT_DOUBLE_EQ(i->vBC, 0);  // ICMS70 read last, its vBC absent
  EXPECT_EQ(i->vICMSDeson, 0);
  // ICMS20 had reason 9 beside an exempted amount of 0; neither the amount nor the reason remains
  // at the end.
  EXPECT_TRUE(i->motDesICMS.isEmpty());
  // A CST of one digit is padded to two.
  EXPECT_EQ(p->Imposto()->IPI()->CST(), u"05");
  EXPECT_DOUBLE_EQ(p->Imposto()->IPI()->vIPI, 3);
  // PISQtde does not fill this object, so its CST of 03 is not expected here.
  EXPECT_TRUE(p->Imposto()->Pis()->CST.isEmpty());
  // The ampersand is replaced by the word "e", and the percent sign stays.
  EXPECT_EQ(p->infAdProd(), u"Ref. 10% e mais");
  // Numbers need a decimal point. 1,5 is not read as 1.5 or 1 but as 0, without an error.
  EXPECT_EQ(p->vItem, 0);
  EXPECT_EQ(p->veicProd()->tpOp, toOutros);
}

TEST(LeituraGrupos, ValorDoItemIlegivelFicaZeroEOItemSegue) {
  // An item's value holding an element where its number belongs is read as 0, as an unreadable
  // item information is read as empty: the item and the rest of the note are still read.
  Leitura l(Proc(QStringLiteral("<det nItem=\"1\"><prod><cProd>A</cProd><vProd>150.00</vProd></prod><imposto/>"
                                "<infAdProd>A<b>B</b></infAdProd><vItem>150<b/></vItem></det>"
                                "<det nItem=\"2\"><prod><cProd>B</cProd></prod><imposto/><vItem>20.50</vItem></det>"
                                "<total><ICMSTot><vNF>170.50</vNF></ICMSTot></total>")));
  ASSERT_FALSE(l.falhou) << l.erro.toStdString();
  ASSERT_EQ(l.nota.Produtos().Count(), 2);
  EXPECT_TRUE(l.nota.Produtos()[0]->infAdProd().isEmpty());
  // This tolerance belongs to vItem and infAdProd. An element inside natOp, one of the malformed
  // cases above, fails the whole reading.
  EXPECT_EQ(l.nota.Produtos()[0]->vItem, 0);
  // The second item shows that the unreadable value did not affect what follows it.
  EXPECT_DOUBLE_EQ(l.nota.Produtos()[1]->vItem, 20.5);
  EXPECT_DOUBLE_EQ(l.nota.TotalICMS()->vNF, 170.5);
}

TEST(LeituraGrupos, ReformaIsentoQuandoABaseEZero) {
  // Pairs of a vBC element and the vIsento expected for it. A missing base and 0.0009 count as
  // zero and make the whole product value of 150 exempt; from 0.001 on nothing is exempt, so the
  // limit lies between these two.
  const char* bases[][2] = {
      {"", "150"}, {"<vBC>0.0009</vBC>", "150"}, {"<vBC>0.001</vBC>", "0"}, {"<vBC>100.00</vBC>", "0"}};
  for (const auto& b : bases) {
    Leitura l(Proc(QStringLiteral("<det nItem=\"1\"><prod><cProd>A</cProd><vProd>150.00</vProd></prod><imposto>"
                                  "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS>%1<vIBS>12.34</vIBS>"
                                  "<gCBS><pCBS>0.90</pCBS><gRed><pRedAliq>60.00</pRedAliq></gRed><vCBS>1,50</vCBS>"
                                  "</gCBS></gIBSCBS></IBSCBS></imposto></det>")
                       .arg(QLatin1String(b[0]))));
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    const TImposto* t = l.nota.Produtos()[0]->Imposto();
    EXPECT_DOUBLE_EQ(t->TribNFe()->vIsento, QByteArray(b[1]).toDouble()) << b[0];
    EXPECT_DOUBLE_EQ(t->IBSCBS()->vIBS, 12.34);
    EXPECT_DOUBLE_EQ(t->TribNFe()->vIBS, 12.34);
    // vIBS goes to IBSCBS and to TribNFe itself, but not to the GIBSCBS object below TribNFe,
    // which keeps 0.
    EXPECT_EQ(t->TribNFe()->GIBSCBS()->vIBS, 0);
    EXPECT_DOUBLE_EQ(t->TribNFe()->GIBSCBS()->CBS()->Red()->PRedAliqCBS, 60);
    // The comma in 1,50 makes the amount unreadable, and it becomes 0, while pRedAliq beside it is
    // read normally.
    EXPECT_EQ(t->TribNFe()->GIBSCBS()->CBS()->vCBS, 0);
  }
}

TEST(LeituraGrupos, ObservacoesDePagamentoEOpcoesDeImpressao) {
  Leitura l(Proc(QStringLiteral(
      "<cobr><dup><nDup>001</nDup><dVenc>2024-06-10</dVenc><vDup>10.00</vDup></dup><dup><nDup> </nDup></dup>"
      "<dup><nDup>003</nDup><dVenc>2024-06-10T00:00:00</dVenc></dup></cobr>"
      "<infAdic><obsCont xCampo=\"PAG1\"><xTexto>Pix 10,00</xTexto></obsCont>"
      "<obsCont xCampo=\"PAG2\"><xTexto>Boleto 5,00</xTexto></obsCont>"
      "<obsCont xCampo=\"OBSQEL\"><xTexto>PDESC=S;VDESC=N;TDESC=S;VTRANSP=;SEMIPI=S;IDHSAIDA=N;IMPCRT=S;</xTexto>"
      "</obsCont></infAdic>")));
  ASSERT_FALSE(l.falhou) << l.erro.toStdString();
  auto& obs = l.nota.ObsCont();
  // PAG1 and PAG2 give one entry each, and the OBSQEL text is split at the semicolons into seven
  // more, one for each key. VTRANSP has no value and still counts.
  ASSERT_EQ(obs.Count(), 9);
  EXPECT_EQ(obs[0]->xCampo, u"PAG1");
  EXPECT_EQ(obs[0]->xTexto, u"Pix 10,00");
  EXPECT_EQ(obs[1]->xCampo, u"PAG2");
  EXPECT_EQ(obs[2]->xCampo, u"PDESC");
  EXPECT_EQ(obs[8]->xCampo, u"IMPCRT");
  // The text of the second obsCont, whose xCampo here is PAG2.
  EXPECT_EQ(l.nota.RegDpec, u"Boleto 5,00");
  EXPECT_TRUE(l.nota.ImpPerDesc);
  EXPECT_FALSE(l.nota.ImpValDesc);
  EXPECT_TRUE(l.nota.ImpTotDesc);
  EXPECT_TRUE(l.nota.NaoImpIPIItem);
  EXPECT_FALSE(l.nota.ImpDtHrSaida);
  EXPECT_EQ(l.nota.ImpCRT, u"S");
  auto& titulos = l.nota.Titulos();
  // The middle dup has a blank nDup and is left out, so index 1 is number 003.
  ASSERT_EQ(titulos.Count(), 2);
  EXPECT_EQ(DateTimeToQDate(titulos[0]->dVenc), QDate(2024, 6, 10));
  EXPECT_EQ(titulos[1]->nDup, u"003");
  // A due date must be a date alone: with a time after it the value is not read and stays 0, but
  // the title is kept.
  EXPECT_EQ(titulos[1]->dVenc, 0);
}

}  // namespace

namespace {

TEST(LeituraGrupos, IdentificacaoCodigosEReferencias) {
  // Holds codes at the edge of their tables, a government purchase group without its key field,
  // and a reference with both CNPJ and CPF. The recipient has just a name, as an NFC-e may.
  const QString ide = QStringLiteral(
      "<ide><cUF>35</cUF><cNF>00012345</cNF><natOp>Venda &amp; Remessa</natOp><mod>65</mod><serie>1</serie>"
      "<nNF>123456789</nNF><dhEmi>2024-05-10T08:30:00-03:00</dhEmi><dPrevEntrega>2024-05-12</dPrevEntrega>"
      "<tpNF>1</tpNF><tpImp>2</tpImp><tpEmis>5</tpEmis><tpAmb>2</tpAmb><finNFe>5</finNFe><procEmi>3</procEmi>"
      "<indPres>9</indPres><indIntermed>1</indIntermed>"
      "<gCompraGov><tpEnteGov></tpEnteGov><pRedutor>10.00</pRedutor></gCompraGov>"
      "<NFref><refNFe>35240512345678000190550010000012341000123457</refNFe></NFref>"
      "<NFref><refNFP><cUF>35</cUF><CNPJ>12345678000190</CNPJ><CPF>12345678901</CPF><serie>2</serie></refNFP></NFref>"
      "</ide><dest><xNome>Consumidor &amp; Cia</xNome></dest>");
  // The same document is read with the option off and on, since finNFe 5 depends on it.
  for (const bool reforma : {false, true}) {
    TNotaFiscalEletronica nota;
    nota.GeraTagsReforma = reforma;
    // Values set before the reading, to show which of them the document replaces and which it
    // leaves alone.
    nota.Identificacao()->tpEmis = feSVCAN;
    nota.Destinatario()->enderDest()->SetxLgr(QStringLiteral("RUA ANTIGA"));
    QString erro;
    ASSERT_FALSE(CarregaNotaDeXML(Proc(ide), nota, erro)) << erro.toStdString();
    const TIde* d = nota.Identificacao();
    // The field is a number, so the leading zeros of 00012345 are gone; the key has to pad it
    // again.
    EXPECT_EQ(d->cNF, 12345);
    EXPECT_EQ(d->nNF, 123456789);
    EXPECT_EQ(d->natOp(), u"Venda e Remessa");
    // A date without a time is accepted here and means midnight, unlike the receipt time of the
    // protocol.
    EXPECT_EQ(DateTimeToQDateTime(d->dtPrevEntrega), QDateTime(QDate(2024, 5, 12), QTime(0, 0)));
    EXPECT_EQ(d->dhSaiEnt, 0);
    EXPECT_EQ(d->tpNF, tnSaida);
    EXPECT_EQ(d->tpImp, tiPaisagem);
    EXPECT_EQ(d->tpEmis, feSVCAN);  // code 5 is none of the table: the value stays
    EXPECT_EQ(d->tpAmb, taHomologacao);
    // Code 5 is recognised only when GeraTagsReforma was set before the reading; otherwise it
    // takes the fallback fnAjuste.
    EXPECT_EQ(d->finNFe, reforma ? fnCredito : fnAjuste);
    EXPECT_EQ(d->procEmi, peAvulsaAplicativoFisco);
    EXPECT_EQ(d->indIntermed, 1);
    EXPECT_EQ(d->gCompraGov()->pRedutor, 0);  // ignored whole without tpEnteGov
    ASSERT_EQ(d->NFref().Count(), 2);
    EXPECT_EQ(d->NFref()[0]->refNFe, kChave);
    // With both numbers in the reference, the CNPJ is the one kept.
    EXPECT_EQ(d->NFref()[1]->RefNFP()->CNPJCPF, u"12345678000190");
    EXPECT_EQ(d->NFref()[1]->RefNFP()->serie, 2);
    // An NFC-e recipient without an address keeps the address the note had.
    const TDestinatario* dest = nota.Destinatario();
    // Without CNPJ and CPF the recipient counts as a person, with a number made of 11 zeros.
    EXPECT_EQ(dest->TipoPessoa, tpPessoaFisica);
    EXPECT_EQ(dest->CNPJCPF(), u"00000000000");
    // The ampersand is kept in the recipient's name, although natOp above turns it into "e".
    EXPECT_EQ(dest->xNome(), u"Consumidor & Cia");
    EXPECT_EQ(dest->enderDest()->xLgr(), u"RUA ANTIGA");
  }
}

// Checks how observations become print options, a register and entries of ObsCont. An observation
// with a foreign name sets ImpTotDesc and adds no entry; a document without observations leaves it
// false.
TEST(LeituraGrupos, EntradasDeObservacao) {
  struct Caso {
    const char* nome;
    QString obs;
    bool totDesc;
    // Filled in the second case alone, which is the one with two obsCont elements; the text comes
    // from the second.
    QString regDpec;
    // The number of entries expected in ObsCont. TDESC=S without a closing semicolon gives none
    // and does not set ImpTotDesc either, so the separator after the last pair matters.
    int entradas;
  } casos[] = {
      {"de outro emitente", QStringLiteral("<obsCont xCampo=\"Pedido\"><xTexto>livre</xTexto></obsCont>"), true, {}, 0},
      {"própria seguida de registro",
       QStringLiteral("<obsCont xCampo=\"OBSQEL\"><xTexto>TDESC=S</xTexto></obsCont>"
                      "<obsCont xCampo=\"DPEC\"><xTexto>351240000001</xTexto></obsCont>"),
       false, QStringLiteral("351240000001"), 0},
      {"chaves em minúsculas e valor minúsculo",
       QStringLiteral("<obsCont xCampo=\"OBSQEL\"><xTexto>pdesc=S; TDESC=S;PDESC=s=S</xTexto></obsCont>"),
       false,
       {},
       1},
      {"sem entradas", QString(), false, {}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Leitura l(Proc(QStringLiteral("<infAdic>") + c.obs + QStringLiteral("</infAdic>")));
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    EXPECT_EQ(l.nota.ImpTotDesc, c.totDesc);
    EXPECT_EQ(l.nota.RegDpec, c.regDpec);
    EXPECT_EQ(l.nota.ObsCont().Count(), c.entradas);
    // Holds for all cases: a key in small letters or a value such as s=S does not switch the
    // option on.
    EXPECT_FALSE(l.nota.ImpPerDesc);
  }
}

}  // namespace
