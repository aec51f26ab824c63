// The DF-e distribution download of the general-functions server against the local authority:
// the register lines, the received documents byte for byte, the CNPJ root rule and the NSU.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DistribuicaoTeste.h"
#include "nfe/NfeKovoServer.h"

namespace {

// Runs the server's NF-e download against a local authority and checks what it leaves in the
// database. The fixture queues three documents, which the authority numbers 1 to 3 in queue order;
// a test that needs another queue empties this one and writes its own. A download adds register
// lines to FAT_NFE_DOWNLOAD, complete notes to FAT_XMLNFE_RECEBIDO and the last NSU to
// GER_NUMERADOR, where a later call with NSU 0 resumes. The last NSU therefore carries state
// between calls within a test. The unpacking of a docZip is also tested directly, without server
// or database.
const QString kCnpjDistribuicao = QStringLiteral("11222333000181");

class DistribuicaoDFeTest : public DistribuicaoTeste {
 protected:
  void SetUp() override {
    // The batch the authority serves is made of published documents.
    QUARN_PULA_SEM_AMOSTRAS();
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure inside a called function returns from that function alone, so SetUp
    // has to test for it and stop by itself.
    if (IsSkipped() || HasFatalFailure()) return;
    PreparaRevenda(kCnpjDistribuicao);
    if (HasFatalFailure()) return;
    // PreparaRevenda sets the company, the environment and the certificate but no distribution
    // address, so it is given here.
    apl->SetWsNfeDistribuicaoDFe(Sefaz->Url(QStringLiteral("NFeDistribuicaoDFe")));
    Completa = LeAmostraDistribuicao("nfe400-proc-01.xml");
    // A note of another establishment of the dealership's company (the same CNPJ root).
    Irma = LeAmostraDistribuicao("nfe400-proc-02.xml");
    static const QRegularExpression emitente(QStringLiteral("<emit>\\s*<CNPJ>([0-9]{14})"));
    // Latin-1 turns each byte into one character, so the offset found in the text is also the byte
    // offset in Irma. Decoded as UTF-8, an accented letter ahead of the match would shift it.
    const QRegularExpressionMatch m = QRegularExpression(emitente).match(QString::fromLatin1(Irma));
    ASSERT_TRUE(m.hasMatch());
    // 14 digits replace 14, so the rest of the note keeps its place. 11222333000262 shares the
    // root 11222333 with the dealership's 11222333000181 and differs in the establishment, 0002
    // against 0001.
    Irma.replace(m.capturedStart(1), 14, "11222333000262");
    // The summary has no field for the note's number or series; they stand inside its key: 42,
    // 2403, 99888777000166, 55, series 001, number 000001234, then 1, 00001234 and the digit 5.
    Resumo = QStringLiteral(
                 "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>"
                 "42240399888777000166550010000012341000012345</chNFe><CNPJ>99888777000166</CNPJ><xNome>Fornecedor "
                 "de Peças Ltda</xNome><IE>253346251</IE><dhEmi>2024-03-05T10:20:30-03:00</dhEmi><tpNF>1</tpNF>"
                 "<vNF>1500.25</vNF><digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><dhRecbto>2024-03-05T10:21:00-03:00"
                 "</dhRecbto><nProt>142240000012345</nProt><cSitNFe>1</cSitNFe></resNFe>")
                 .toUtf8();
    // The first control line empties the queue; the order of the others fixes the NSUs the tests
    // rely on: 1 the complete note, 2 the summary, 3 the sibling's note.
    Sefaz->Controle(QStringLiteral("distribuicao=limpa\n") + Documento("procNFe_v4.00.xsd", Completa, "a.xml") +
                    Documento("resNFe_v1.01.xsd", Resumo, "b.xml") + Documento("procNFe_v4.00.xsd", Irma, "c.xml"));
  }
  // Nsu 0 continues from the stored number; another value starts after that NSU. The return is
  // true for 137 (nothing new) as well as 138, so callers must check Status too.
  bool Baixa(QString& Status, QString& Motivo, qint64 Nsu = 0, TDBXCallback* Avisos = nullptr) {
    return Servidor().DistribuicaoDFe(1, 2, Nsu, Avisos, Status, Motivo, QString());
  }
  qint64 NsuGravado() {
    return db->Scalar(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 2 and "
                                     "NUMERADOR = 'ULTIMO_NSU' and TABELA = 'FAT_NFE_DOWNLOAD'"))
        .toLongLong();
  }
  // The NSUs the authority was asked for, in its log's distribution lines.
  QStringList NsusPedidos() const {
    QFile f(Sefaz->Pasta() + QStringLiteral("/sefazlocal.log"));
    QStringList r;
    if (!f.open(QIODevice::ReadOnly)) return r;
    // The digits must follow the word directly, which leaves out the CT-e lines of the same log.
    // The captures are the NSU asked for and the status answered, as in "0 138".
    static const QRegularExpression linha(QStringLiteral(" distribuição (\\d+) (\\d+)$"));
    for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n')) {
      const QRegularExpressionMatch m = linha.match(l);
      if (m.hasMatch()) r << m.captured(1) + u' ' + m.captured(2);
    }
    return r;
  }

  QByteArray Completa, Irma, Resumo;
};

TEST_F(DistribuicaoDFeTest, BatchRegistersTheDocumentsAndKeepsTheCompleteOnesAsServed) {
  QString status, motivo;
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  // The sibling's note is left out: the root flag is off.
  EXPECT_EQ(Linhas(), 2);
  // The summary gets a register line but no received document.
  EXPECT_EQ(Recebidos(), 1);
  // The stored NSU moves to the batch's end, 3, although document 3 was left out.
  EXPECT_EQ(NsuGravado(), 3);
  EXPECT_EQ(db->Scalar(QStringLiteral("select XML_NOTA from FAT_XMLNFE_RECEBIDO")).toByteArray(), Completa);
  EXPECT_EQ(db->Scalar(QStringLiteral("select CHAVE_NFE from FAT_XMLNFE_RECEBIDO")).toString(),
            QStringLiteral("26180875335849000115550010000016871192213331"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select CNPJ_DESTINATARIO from FAT_XMLNFE_RECEBIDO")).toString(),
            kCnpjDistribuicao);
  EXPECT_EQ(db->Scalar(QStringLiteral("select NFE_DOWNLOAD from FAT_NFE_DOWNLOAD where NSU = 1")).toString(),
            QStringLiteral("S"));
  // The summary: its own fields, the date-time as written, no XML.
  const QString resumo = QStringLiteral(" from FAT_NFE_DOWNLOAD where CHAVE_NFE = '42240399888777000166550010000012341000012345'");
  // Number and series come out of the key: 000001234 gives 1234 and 001 gives 1.
  EXPECT_EQ(db->Scalar(QStringLiteral("select NRO_DOCUMENTO") + resumo).toInt(), 1234);
  EXPECT_EQ(db->Scalar(QStringLiteral("select SERIE_DOCUMENTO") + resumo).toInt(), 1);
  EXPECT_DOUBLE_EQ(db->Scalar(QStringLiteral("select VAL_DOCUMENTO") + resumo).toDouble(), 1500.25);
  EXPECT_EQ(db->Scalar(QStringLiteral("select DT_EMISSAO") + resumo).toDateTime(),
            QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
  EXPECT_EQ(db->Scalar(QStringLiteral("select STATUS_DOCTO") + resumo).toString().trimmed(), QStringLiteral("1"));
  EXPECT_TRUE(db->Scalar(QStringLiteral("select NFE_DOWNLOAD") + resumo).isNull());
  EXPECT_EQ(db->Scalar(QStringLiteral("select NSU") + resumo).toInt(), 2);

  SCOPED_TRACE("nothing new: 137 stores nothing");
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("137"));
  EXPECT_EQ(Linhas(), 2);
  EXPECT_EQ(NsuGravado(), 3);

  SCOPED_TRACE("the root flag on, from the start again: the sibling's note too, nothing twice");
  db->Exec(QStringLiteral("update GER_REVENDA set DOWNLOAD_RAIZ_CNPJ = 'S'"));
  // Back at 0, the authority hands out NSUs 1 to 3 again. The first two already have their lines,
  // so the sibling's note alone is added: 2 + 1 lines and 1 + 1 received documents.
  db->Exec(QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = 0"));
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("138"));
  EXPECT_EQ(Linhas(), 3);
  EXPECT_EQ(Recebidos(), 2);
  EXPECT_EQ(db->Scalar(QStringLiteral("select XML_NOTA from FAT_XMLNFE_RECEBIDO where CNPJ_EMISSOR = "
                                      "'11222333000262'"))
                .toByteArray(),
            Irma);
}

TEST_F(DistribuicaoDFeTest, ANsuGivenStartsThereAndALowerBatchKeepsTheStoredOne) {
  db->Exec(QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values "
                          "(1, 2, 'ULTIMO_NSU', 'FAT_NFE_DOWNLOAD', 500)"));
  QString status, motivo;
  // The NSU given wins over the stored 500: the authority answers with documents 2 and 3.
  ASSERT_TRUE(Baixa(status, motivo, 1));
  EXPECT_EQ(status, QStringLiteral("138"));
  EXPECT_EQ(Linhas(), 1) << "from NSU 1: the summary only (the sibling is left out)";
  // The batch ends at 3, below 500, and the stored number must not go back.
  EXPECT_EQ(NsuGravado(), 500);
  // Without an NSU the call resumes from 500, past the end of the queue.
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("137"));
}

TEST_F(DistribuicaoDFeTest, FifteenDigitNsu) {
  // The national NSUs run to 15 digits: the queue starts at 100000000000001.
  Sefaz->Controle(QStringLiteral("distribuicao=limpa\nnsuInicial=100000000000001\n") +
                  Documento("procNFe_v4.00.xsd", Completa, "a.xml") + Documento("resNFe_v1.01.xsd", Resumo, "b.xml"));
  // The authority and its log live for the whole suite, so earlier tests have left lines there;
  // the count taken now lets the final check look at this test's requests alone.
  const qsizetype antes = NsusPedidos().size();
  QString status, motivo;
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 2);
  EXPECT_EQ(Recebidos(), 1);
  // Two documents from 100000000000001 on end at 100000000000002, far beyond 32 bits, hence the
  // 64-bit reads.
  EXPECT_EQ(NsuGravado(), 100000000000002LL);
  EXPECT_EQ(db->Scalar(QStringLiteral("select NSU from FAT_NFE_DOWNLOAD where CHAVE_NFE = "
                                      "'42240399888777000166550010000012341000012345'"))
                .toLongLong(),
            100000000000002LL);
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("137")) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 2);
  EXPECT_EQ(Recebidos(), 1);
  EXPECT_EQ(NsuGravado(), 100000000000002LL);
  // What was asked: from 0, then from the batch's last NSU, whole.
  EXPECT_EQ(NsusPedidos().mid(antes), QStringList({QStringLiteral("0 138"), QStringLiteral("100000000000002 137")}));
}

TEST_F(DistribuicaoDFeTest, ADocZipThatCannotBeUnpackedIsRefusedByItsNsuAndTheBatchGoesOn) {
  // NSU 1 the complete note, 2 a document inflating one byte past the bound, 3 a docZip that is
  // not Base64, 4 Base64 that is not gzip, 5 a summary that inflates but is no summary, 6 the summary.
  const QByteArray grande = DocZipTeste(QByteArray(kLimiteXmlDescompactado + 1, 'x'));
  Sefaz->Controle(QStringLiteral("distribuicao=limpa\n") + Documento("procNFe_v4.00.xsd", Completa, "a.xml") +
                  DocZipBruto("procNFe_v4.00.xsd", grande, "g.txt") +
                  DocZipBruto("procNFe_v4.00.xsd", "isto não é Base64!", "h.txt") +
                  DocZipBruto("resNFe_v1.01.xsd", QByteArray("texto sem gzip").toBase64(), "i.txt") +
                  Documento("resNFe_v1.01.xsd", "<resNFe", "j.xml") + Documento("resNFe_v1.01.xsd", Resumo, "b.xml"));
  TAvisosDistribuicao avisos;
  QString status, motivo;
  ASSERT_TRUE(Baixa(status, motivo, 0, &avisos));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 2) << "the complete note and the summary";
  EXPECT_EQ(Recebidos(), 1);
  EXPECT_EQ(NsuGravado(), 6) << "the batch's NSU, so the same batch is never asked again";
  // Fatal on purpose: the loop below indexes four messages and would run out of range with fewer.
  ASSERT_EQ(avisos.Mensagens.size(), 4) << avisos.Mensagens.join(u'\n').toStdString();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(avisos.Mensagens.at(i).toStdString());
    // NSU 1 is accepted, so warning i belongs to NSU i + 2: the first to 2, the last to 5.
    EXPECT_TRUE(avisos.Mensagens.at(i).startsWith(QStringLiteral("mtWarning#$#Documento de NSU %1 recusado").arg(i + 2)));
  }
  EXPECT_TRUE(avisos.Mensagens.at(0).contains(QString::number(kLimiteXmlDescompactado)));
  ASSERT_TRUE(Baixa(status, motivo, 0, &avisos));
  EXPECT_EQ(status, QStringLiteral("137"));
  // The same callback object is passed again, so a count still at 4 means the second call sent no
  // warning.
  EXPECT_EQ(avisos.Mensagens.size(), 4);
}

TEST(DescompactaDocZipTest, InflatesUpToTheBoundAndRefusesBeyondIt) {
  const QByteArray justo(kLimiteXmlDescompactado, 'x');
  // Exactly the bound is still accepted; the first case below adds a single byte and must throw.
  EXPECT_EQ(DescompactaXmlBase64(QString::fromLatin1(DocZipTeste(justo))).size(), kLimiteXmlDescompactado);
  struct TCaso {
    const char* Nome;
    QByteArray DocZip;
  };
  // The cut gzip stays valid Base64: 16 characters decode to 12 bytes, the 10-byte gzip header and
  // 2 bytes of data, so the failure comes from a stream that never ends. Empty text is an error
  // too, not an empty document.
  const TCaso casos[] = {{"one byte past the bound", DocZipTeste(justo + 'x')},
                         {"not Base64", "isto não é Base64!"},
                         {"Base64 of no gzip", QByteArray("texto sem gzip").toBase64()},
                         {"a gzip cut short", DocZipTeste("<resNFe/>").left(16)},
                         {"empty", QByteArray()}};
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    EXPECT_THROW(DescompactaXmlBase64(QString::fromUtf8(c.DocZip)), EConvertError);
  }
}

TEST_F(DistribuicaoDFeTest, RecipientCnpjDigits) {
  // The dealership's CNPJ as its register shows it, with its mask: the received document names
  // the recipient by the 14 digits.
  apl->SetCNPJ(QStringLiteral("11.222.333/0001-81"));
  QString status, motivo;
  ASSERT_TRUE(Baixa(status, motivo));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_EQ(Recebidos(), 1);
  EXPECT_EQ(db->Scalar(QStringLiteral("select CNPJ_DESTINATARIO from FAT_XMLNFE_RECEBIDO")).toString(),
            kCnpjDistribuicao);
}

}  // namespace
