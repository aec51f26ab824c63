// The CT-e distribution download of the general-functions server against the local authority:
// only the CT-es whose taker is the dealership are kept, byte for byte, with their register line
// and the CT-e NSU advanced; the replay file of the tests only when a test names it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DistribuicaoTeste.h"
#include "nfe/NfeKovoServer.h"

namespace {

// The taker of the first published sample (its toma3 "3": the recipient).
const QString kCnpjTomadorCTe = QStringLiteral("01318353000105");
// The key repeats data that the checks below look for in the tables: issuer 31626841000132, model
// 57, series 001 and number 000000781.
const QString kChaveCTe = QStringLiteral("24210231626841000132570010000007811746401259");

// The sample with another key and the taker given by toma4 (a CNPJ or a CPF).
QByteArray AmostraComTomador4(QByteArray Xml, const QByteArray& NovoNumero, const QByteArray& Documento) {
  // Replaces the tail of the key wherever it occurs: with 782, 0000007811746401259 becomes
  // 0000007821746401259. NovoNumero must have three digits, or the key changes length. A key of
  // its own is what lets the copy be stored beside the original.
  Xml.replace("0000007811746401259", "000000" + NovoNumero + "1746401259");
  // Blanks between the tags are accepted because the sample may be indented. If the pattern
  // matched nothing, the text would keep its toma3 and with it the original taker.
  static const QRegularExpression toma3(QStringLiteral("<toma3>\\s*<toma>3</toma>\\s*</toma3>"));
  QString t = QString::fromUtf8(Xml);
  // Documento is a whole element, tags included, so the same template serves a CNPJ and a CPF.
  t.replace(toma3, QStringLiteral("<toma4><toma>4</toma>%1<xNome>TOMADOR</xNome></toma4>")
                       .arg(QString::fromLatin1(Documento)));
  return t.toUtf8();
}

// A docZip's content: gzip (the system's tool), then Base64.
QByteArray ZipCTe(const QByteArray& Xml) {
  QProcess gz;
  gz.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
  gz.waitForStarted();
  gz.write(Xml);
  // Closing the input is what tells gzip that the document has ended; otherwise it would go on
  // waiting for data and waitForFinished() would run into its timeout.
  gz.closeWriteChannel();
  gz.waitForFinished();
  return gz.readAllStandardOutput().toBase64();
}

// Serves a batch of five CT-es numbered NSU 1 to 5, of which the first belongs to the dealership
// itself and the third to a sibling establishment. A test that needs another batch sends its own
// control text, beginning with distribuicao=limpa.
class DistribuicaoCTeTest : public DistribuicaoTeste {
 protected:
  void SetUp() override {
    // The batch the authority serves is made of published documents.
    QUARN_PULA_SEM_AMOSTRAS();
    FuncoesGeraisTeste::SetUp();
    // A skip or a fatal failure inside a called function ends that function alone, so both are
    // checked here before the fixture's objects are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The dealership gets the CNPJ of the sample's taker, which is what makes Tomado its own CT-e.
    PreparaRevenda(kCnpjTomadorCTe);
    if (HasFatalFailure()) return;
    apl->SetWsNfeDistribuicaoCTe(Sefaz->Url(QStringLiteral("CTeDistribuicaoDFe")));
    Tomado = LeAmostraDistribuicao("cte300-proc-01.xml");
    // toma3 "0": the sender, who has a CPF only: no taker.
    SemTomador = LeAmostraDistribuicao("cte300-proc-02.xml");
    // Taken by another establishment of the dealership's company.
    Irmao = AmostraComTomador4(Tomado, "782", "<CNPJ>01318353000296</CNPJ>");
    // Taken by a person.
    PessoaFisica = AmostraComTomador4(Tomado, "783", "<CPF>12345678909</CPF>");
    // Taken by another company.
    Outro = AmostraComTomador4(Tomado, "784", "<CNPJ>99888777000166</CNPJ>");
    // The order of the lines decides the NSUs: a.xml gets 1 and e.xml gets 5. The name c.xml
    // matters too, as the replay test opens that file in pastaDocs to load the sibling's CT-e.
    Sefaz->Controle(QStringLiteral("distribuicao=limpa\n") + Documento("procCTe_v3.00.xsd", Tomado, "a.xml") +
                    Documento("procCTe_v3.00.xsd", SemTomador, "b.xml") +
                    Documento("procCTe_v3.00.xsd", Irmao, "c.xml") +
                    Documento("procCTe_v3.00.xsd", PessoaFisica, "d.xml") +
                    Documento("procCTe_v3.00.xsd", Outro, "e.xml"));
  }
  // Runs one download for company 1, dealership 2. An Nsu of 0 goes on from the stored counter,
  // another value starts from there. The result is true even when the authority finds nothing or
  // refuses the request, so tests must look at Status as well.
  bool Baixa(QString& Status, QString& Motivo, qint64 Nsu = 0, TDBXCallback* Avisos = nullptr) {
    return Servidor().DistribuicaoCTe(1, 2, Nsu, Avisos, Status, Motivo, QString());
  }
  // Reads the counter of the same company and dealership that Baixa uses. A counter not yet
  // created is expected as a null value, which toInt() turns into 0; use isNull() where the
  // difference matters.
  QVariant NsuGravado(const char* Tabela = "FAT_CTE_DOWNLOAD") {
    return db->Scalar(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 2 and "
                                     "NUMERADOR = 'ULTIMO_NSU' and TABELA = '%1'")
                          .arg(QLatin1String(Tabela)));
  }

  // Held as bytes because Tomado and Irmao are compared with the stored XML_NOTA byte for byte.
  QByteArray Tomado, SemTomador, Irmao, PessoaFisica, Outro;
};

TEST_F(DistribuicaoCTeTest, ADocZipThatCannotBeUnpackedIsRefusedByItsNsuAndTheBatchGoesOn) {
  // NSU 1 a document inflating one byte past the bound, 2 a docZip that is not Base64, 3 the CT-e
  // taken by the dealership.
  Sefaz->Controle(QStringLiteral("distribuicao=limpa\n") +
                  DocZipBruto("procCTe_v3.00.xsd", DocZipTeste(QByteArray(kLimiteXmlDescompactado + 1, '<')), "g.txt") +
                  DocZipBruto("procCTe_v3.00.xsd", "H4sI@@não é Base64", "h.txt") +
                  Documento("procCTe_v3.00.xsd", Tomado, "a.xml"));
  TAvisosDistribuicao avisos;
  QString status, motivo;
  ASSERT_TRUE(Baixa(status, motivo, 0, &avisos));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(Recebidos(), 1);
  // Needs no where clause, since the count above has just shown a single received row.
  EXPECT_EQ(db->Scalar(QStringLiteral("select XML_NOTA from FAT_XMLNFE_RECEBIDO")).toByteArray(), Tomado);
  // The counter passes the two refused documents and ends at the last NSU of the batch, so a bad
  // docZip cannot hold up later downloads.
  EXPECT_EQ(NsuGravado().toLongLong(), 3);
  ASSERT_EQ(avisos.Mensagens.size(), 2) << avisos.Mensagens.join(u'\n').toStdString();
  EXPECT_TRUE(avisos.Mensagens.at(0).startsWith(QStringLiteral("mtWarning#$#Documento de NSU 1 recusado")));
  EXPECT_TRUE(avisos.Mensagens.at(0).contains(QString::number(kLimiteXmlDescompactado)));
  EXPECT_TRUE(avisos.Mensagens.at(1).startsWith(QStringLiteral("mtWarning#$#Documento de NSU 2 recusado")));
  // Goes on from NSU 3, so the refused documents are not fetched again and the authority has
  // nothing left.
  ASSERT_TRUE(Baixa(status, motivo, 0, &avisos));
  EXPECT_EQ(status, QStringLiteral("137"));
}

// An NSU of 100000000000001 is far above 2147483647, the largest 32-bit integer, so the values are
// read with toLongLong(). Outro takes that first NSU and Tomado the next, ending in 2.
TEST_F(DistribuicaoCTeTest, FifteenDigitNsu) {
  Sefaz->Controle(QStringLiteral("distribuicao=limpa\nnsuInicial=100000000000001\n") +
                  Documento("procCTe_v3.00.xsd", Outro, "e.xml") + Documento("procCTe_v3.00.xsd", Tomado, "a.xml"));
  QString status, motivo;
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(NsuGravado().toLongLong(), 100000000000002LL);
  EXPECT_EQ(db->Scalar(QStringLiteral("select NSU from FAT_NFE_DOWNLOAD")).toLongLong(), 100000000000002LL);
  // Sends the stored 15-digit value back in a request; had it been cut on the way, the authority
  // would not answer 137.
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("137")) << motivo.toStdString();
  EXPECT_EQ(NsuGravado().toLongLong(), 100000000000002LL);
}

TEST_F(DistribuicaoCTeTest, BatchKeepsOnlyTheCtesTakenByTheDealership) {
  QString status, motivo;
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(Recebidos(), 1);
  // One CT-e was kept, but the counter stands at 5: documents taken by others are passed over for
  // good.
  EXPECT_EQ(NsuGravado().toInt(), 5);
  EXPECT_TRUE(NsuGravado("FAT_NFE_DOWNLOAD").isNull()) << "the NF-e NSU is not the CT-e one";
  EXPECT_EQ(db->Scalar(QStringLiteral("select XML_NOTA from FAT_XMLNFE_RECEBIDO")).toByteArray(), Tomado);
  const QString recebido = QStringLiteral(" from FAT_XMLNFE_RECEBIDO where CHAVE_NFE = '%1'").arg(kChaveCTe);
  EXPECT_EQ(db->Scalar(QStringLiteral("select CNPJ_EMISSOR") + recebido).toString(), QStringLiteral("31626841000132"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select CNPJ_DESTINATARIO") + recebido).toString(), kCnpjTomadorCTe);
  EXPECT_EQ(db->Scalar(QStringLiteral("select NUMERO_NOTA_FISCAL") + recebido).toInt(), 781);
  EXPECT_EQ(db->Scalar(QStringLiteral("select SERIE_NOTA_FISCAL") + recebido).toString().trimmed(), QStringLiteral("1"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select DTA_EMISSAO") + recebido).toDateTime(),
            QDateTime(QDate(2021, 2, 8), QTime(0, 0)));
  EXPECT_DOUBLE_EQ(db->Scalar(QStringLiteral("select VAL_NOTA") + recebido).toDouble(), 4840.42);
  const QString linha = QStringLiteral(" from FAT_NFE_DOWNLOAD where CHAVE_NFE = '%1'").arg(kChaveCTe);
  EXPECT_EQ(db->Scalar(QStringLiteral("select NRO_DOCUMENTO") + linha).toInt(), 781);
  EXPECT_EQ(db->Scalar(QStringLiteral("select SERIE_DOCUMENTO") + linha).toInt(), 1);
  EXPECT_DOUBLE_EQ(db->Scalar(QStringLiteral("select VAL_DOCUMENTO") + linha).toDouble(), 4840.42);
  // The two tables hold the issue date differently: 00:00 in FAT_XMLNFE_RECEBIDO, 03:00 of the
  // same day here.
  EXPECT_EQ(db->Scalar(QStringLiteral("select DT_EMISSAO") + linha).toDateTime(),
            QDateTime(QDate(2021, 2, 8), QTime(3, 0)));
  EXPECT_EQ(db->Scalar(QStringLiteral("select STATUS_DOCTO") + linha).toString().trimmed(), QStringLiteral("1"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select COD_MODELO_NF_USOFISCAL") + linha).toString().trimmed(),
            QStringLiteral("57"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select CNPJ_EMITENTE") + linha).toString(), QStringLiteral("31626841000132"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select NFE_DOWNLOAD") + linha).toString(), QStringLiteral("S"));
  // The row holds the NSU of its own document, 1, and not the 5 at which the batch ended.
  EXPECT_EQ(db->Scalar(QStringLiteral("select NSU") + linha).toInt(), 1);

  SCOPED_TRACE("nothing new: 137 stores nothing");
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("137"));
  EXPECT_FALSE(motivo.isEmpty());
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(NsuGravado().toInt(), 5);

  // A trace lasts to the end of its scope, so a failure from here on prints the earlier one as
  // well.
  SCOPED_TRACE("the root flag on, from the start again: the sibling's CT-e too, nothing twice");
  // With the flag on, the root of the CNPJ decides: 01318353000105 and 01318353000296 share
  // 01318353, while Outro begins with 99888777 and stays out.
  db->Exec(QStringLiteral("update GER_REVENDA set DOWNLOAD_RAIZ_CNPJ = 'S'"));
  // The sibling's CT-e has NSU 3, already behind the stored 5, so without going back to 0 it would
  // not be served again.
  db->Exec(QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = 0"));
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("138"));
  EXPECT_EQ(Linhas(), 2);
  EXPECT_EQ(Recebidos(), 2);
  // Tomado comes down a second time in this pass; its key is already stored, so it must not add a
  // row.
  EXPECT_EQ(db->Scalar(QStringLiteral("select count(*) from FAT_XMLNFE_RECEBIDO where CHAVE_NFE = '%1'").arg(kChaveCTe))
                .toInt(),
            1);
  EXPECT_EQ(db->Scalar(QStringLiteral("select CNPJ_DESTINATARIO from FAT_XMLNFE_RECEBIDO where XML_NOTA is not null "
                                      "and CHAVE_NFE <> '%1'")
                           .arg(kChaveCTe))
                .toString(),
            QStringLiteral("01318353000296"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select NSU from FAT_NFE_DOWNLOAD where CHAVE_NFE = '%1'").arg(kChaveCTe)).toInt(),
            1);
}

TEST_F(DistribuicaoCTeTest, ReplayFileOnlyWhenATestNamesIt) {
  QString status, motivo;
  // A reply of one CT-e, written over lines.
  const QString arquivo = pastaDocs.filePath(QStringLiteral("retorno.xml"));
  {
    // The inner block closes the file, and so flushes it, before the server reads it.
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.00\">\r\n<tpAmb>2</tpAmb>"
            "<cStat>138</cStat>\n<ultNSU>000000000000009</ultNSU><maxNSU>000000000000009</maxNSU>"
            "<loteDistDFeInt>\n<docZip NSU=\"000000000000009\" schema=\"procCTe_v3.00.xsd\">");
    f.write(ZipCTe(Tomado));
    f.write("</docZip>\n</loteDistDFeInt></retDistDFeInt>\n");
  }
  // The file now stands in for the service's answer. The counter shows it: the served batch would
  // leave 5, the file's docZip brings 9.
  Servidor().ArquivoRetornoTesteCTe = arquivo;
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("TESTE"));
  EXPECT_EQ(motivo, QStringLiteral("Leitura de arquivo para testes realizada a partir do [") + arquivo + u']');
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(NsuGravado().toInt(), 9);

  SCOPED_TRACE("a CT-e file named: loaded in place of each served one");
  db->Exec(QStringLiteral("update GER_REVENDA set DOWNLOAD_RAIZ_CNPJ = 'S'"));
  // The reply file still carries Tomado, but its content gives way to c.xml, so the row added is
  // the sibling's. The root flag set above is what lets that CT-e through.
  Servidor().ArquivoCTeTeste = pastaDocs.filePath(QStringLiteral("c.xml"));  // the sibling's
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("TESTE"));
  EXPECT_EQ(Linhas(), 2);
  EXPECT_EQ(db->Scalar(QStringLiteral("select XML_NOTA from FAT_XMLNFE_RECEBIDO where CNPJ_DESTINATARIO = "
                                      "'01318353000296'"))
                .toByteArray(),
            Irmao);
  Servidor().ArquivoCTeTeste.clear();

  SCOPED_TRACE("no file named: the service answers");
  Servidor().ArquivoRetornoTesteCTe.clear();
  ASSERT_TRUE(Baixa(status, motivo));
  // The authority's batch ends at NSU 5, so a request that goes on from 9 finds nothing.
  EXPECT_EQ(status, QStringLiteral("137")) << "asked after the stored NSU 9";
  EXPECT_EQ(NsuGravado().toInt(), 9);

  SCOPED_TRACE("a given NSU starts there; a batch below the stored NSU keeps it");
  // Starting from 2, the authority still has documents up to NSU 5, hence 138. As 5 is below the
  // stored 9, the counter does not move back.
  ASSERT_TRUE(Baixa(status, motivo, 2));
  EXPECT_EQ(status, QStringLiteral("138"));
  EXPECT_EQ(NsuGravado().toInt(), 9);
}

// The batch from SetUp is still waiting at the authority, so zero rows here come from the refusal
// and not from a lack of documents.
TEST_F(DistribuicaoCTeTest, ARequestOffTheLayoutIsRefusedAndStoresNothing) {
  // A CNPJ that is no number: the CT-e layout refuses the request.
  apl->SetCNPJ(QStringLiteral("ABC123"));
  QString status, motivo;
  // A refusal by the authority is still a completed call: it returns true and the reason comes in
  // status and motivo.
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("225")) << motivo.toStdString();
  EXPECT_TRUE(motivo.contains(QStringLiteral("CNPJ"))) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 0);
  EXPECT_EQ(NsuGravado().toInt(), 0);
}

}  // namespace
