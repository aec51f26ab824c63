// The access-key check of an incoming note, the origin of an issued note by its key, the party
// check of a received document and the stored XML of an issued note.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/billing/FaturamentoTeste.h"

namespace {

// Runs the NF-e key functions against an embedded database, through the server module and again
// through the client module fat. The fixture stores the state code, a company and a person that
// the keys below refer to, and each test adds the notes or documents it needs. Results come back
// as a Boolean plus strings passed by reference, so the tests check both, including what a failed
// call leaves in those strings. The last two tests cover the party check of stored XML and the
// writing of an issued note's XML.
const QString kChaveCnpj = QStringLiteral("42261211222333000181550010000070011000070010");
// Both keys have 44 digits and differ only in the issuer: 42 state, 2612 year and month, 14 digits
// of issuer, 55 model, 001 series, 000007001 number, then the last ten digits. The CPF 12345678909
// has 11 digits and so gets three leading zeros.
const QString kChaveCpf = QStringLiteral("42261200012345678909550010000070011000070010");

class ChaveNFeTest : public FaturamentoTeste {
 protected:
  // A skip or fatal failure in the base SetUp only returns from that function, so it is tested
  // again here before db is used.
  void SetUp() override {
    FaturamentoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // MATCHING makes the statement work whether or not the SC row already exists; its code 42 has
    // to equal the first two digits of the keys.
    db->Exec("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SC', 42) MATCHING (UF)");
    db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (10, 'Fornecedor', 'J')");
    // The tax numbers are stored with punctuation while the keys carry digits only, so a match
    // proves that the check compares them without the punctuation.
    db->Exec("INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC) VALUES (10, '11.222.333/0001-81')");
    db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (11, 'Produtor', 'F')");
    db->Exec("INSERT INTO FAT_PESSOA_FISICA (CLIENTE, CPF) VALUES (11, '123.456.789-09')");
  }
};

TEST_F(ChaveNFeTest, KeyAgreesPartByPart) {
  struct TCaso {
    const char* Nome;
    QString Chave;
    const char* UF;
    const char* AnoMes;
    const char* Serie;
    const char* Numero;
    int Cliente;
    bool Ok;
    const char* Mensagem;
  };
  // Series "1" and "001" both agree with 001 in the key, and "7001" with 000007001. Each differing
  // part adds its name and a space to the message, in the order of the key: PR and 7002 give the
  // state, then the number. The key cut to 24 digits ends inside the series and is refused with
  // the message left untouched.
  const TCaso casos[] = {
      {"a company's key", kChaveCnpj, "SC", "2612", "1", "7001", 10, true, "antes"},
      {"a person's CPF fills 14 digits", kChaveCpf, "SC", "2612", "001", "7001", 11, true, "antes"},
      {"state and number differ", kChaveCnpj, "PR", "2612", "1", "7002", 10, false, "Código da UF Número da Nota "},
      {"another issuer and month", kChaveCnpj, "SC", "2611", "1", "7001", 11, false, "Mês e Ano CNPJ/CPF "},
      {"series", kChaveCnpj, "SC", "2612", "2", "7001", 10, false, "Sére da Nota "},
      {"a short key", kChaveCnpj.left(24), "SC", "2612", "1", "7001", 10, false, "antes"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    // Reset for each case: finding "antes" afterwards shows that the call did not write to the
    // message.
    QString mensagem = QStringLiteral("antes");
    EXPECT_EQ(Servidor().ValidarChaveNFe(c.Chave, QString::fromLatin1(c.UF), QString::fromLatin1(c.AnoMes),
                                         QStringLiteral("55"), QString::fromLatin1(c.Serie),
                                         QString::fromLatin1(c.Numero), c.Cliente, mensagem),
              c.Ok);
    EXPECT_EQ(mensagem, QString::fromUtf8(c.Mensagem));
  }
}

TEST_F(ChaveNFeTest, OriginOfAnIssuedNote) {
  db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, DEPARTAMENTO, NFE_CHAVE_ACESSO) VALUES (3, 4, 7001, '1', 'E21', 0, 12, ?)",
           {kChaveCnpj});
  // The origin is not in the note itself; it is found through the note's transaction type, here
  // E21 to 7.
  db->Exec("INSERT INTO FAT_REF_TRANSACAO_ORIGEM (EMPRESA, REVENDA, TIPO_TRANSACAO_ORIGEM, ORIGEM) VALUES (3, 4, "
           "'E21', 7)");
  QString revenda, origem, depto;
  EXPECT_TRUE(Servidor().BuscaDadosNotaOrigem(kChaveCnpj, revenda, origem, depto));
  EXPECT_EQ(revenda, QStringLiteral("4"));
  EXPECT_EQ(origem, QStringLiteral("7"));
  EXPECT_EQ(depto, QStringLiteral("12"));
  QString r2, o2, d2;
  EXPECT_FALSE(Servidor().BuscaDadosNotaOrigem(kChaveCpf, r2, o2, d2));
}

// The client module answers both checks as its server module does, the values by reference
// included.
TEST_F(ChaveNFeTest, TheClientModuleForwardsBothKeyChecks) {
  QString mensagem = QStringLiteral("antes");
  EXPECT_FALSE(fat->ValidarChaveNFe(kChaveCnpj, QStringLiteral("PR"), QStringLiteral("2612"), QStringLiteral("55"),
                                    QStringLiteral("1"), QStringLiteral("7002"), 10, mensagem));
  EXPECT_EQ(mensagem, QString::fromUtf8("Código da UF Número da Nota "));
  mensagem = QStringLiteral("antes");
  EXPECT_TRUE(fat->ValidarChaveNFe(kChaveCpf, QStringLiteral("SC"), QStringLiteral("2612"), QStringLiteral("55"),
                                   QStringLiteral("001"), QStringLiteral("7001"), 11, mensagem));
  EXPECT_EQ(mensagem, QStringLiteral("antes"));

  // No origin is registered for E21 in this test, yet the note is still found; only the dealership
  // and department are checked.
  db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, DEPARTAMENTO, NFE_CHAVE_ACESSO) VALUES (3, 4, 7001, '1', 'E21', 0, 12, ?)",
           {kChaveCnpj});
  QString revenda, origem, depto;
  EXPECT_TRUE(fat->BuscaDadosNotaOrigem(kChaveCnpj, revenda, origem, depto));
  EXPECT_EQ(revenda, QStringLiteral("4"));
  EXPECT_EQ(depto, QStringLiteral("12"));
  QString r2, o2, d2;
  EXPECT_FALSE(fat->BuscaDadosNotaOrigem(kChaveCpf, r2, o2, d2));
  // A key without a note leaves all three outputs empty.
  EXPECT_TRUE((r2 + o2 + d2).isEmpty());
}

TEST_F(ChaveNFeTest, ReceivedDocumentConcernsTheDealership) {
  apl->SetCNPJ(QStringLiteral("11222333000181"));
  // Numbers each document one above the highest SEQUENCIA; COALESCE gives the first one 1 when the
  // table is empty.
  auto grava = [&](const char* Chave, const QByteArray& Xml) {
    db->Exec("INSERT INTO FAT_XMLNFE_RECEBIDO (SEQUENCIA, CHAVE_NFE, XML_NOTA) VALUES ((SELECT COALESCE(MAX(SEQUENCIA), "
             "0) + 1 FROM FAT_XMLNFE_RECEBIDO), ?, ?)",
             {QString::fromLatin1(Chave), Xml});
  };
  // The issuer is another company, so the acceptance rests on the recipient's CNPJ.
  grava("NFE", "<nfeProc><NFe><infNFe versao=\"4.00\"><emit><CNPJ>99888777000166</CNPJ></emit><dest>"
               "<CNPJ>11222333000181</CNPJ><xNome>Concessionária</xNome></dest></infNFe></NFe></nfeProc>");
  grava("NFEOUTRA", "<nfeProc><NFe><infNFe><dest><CNPJ>99888777000166</CNPJ></dest></infNFe></NFe></nfeProc>");
  // The value 3 in toma names the recipient as payer of the freight, so the dealership is
  // concerned although the sender is another company.
  grava("CTE3", "<cteProc><CTe><infCte versao=\"3.00\"><ide><toma3><toma>3</toma></toma3></ide><rem><CNPJ>"
                "99888777000166</CNPJ></rem><dest><CNPJ>11222333000181</CNPJ></dest></infCte></CTe></cteProc>");
  // The payer is given by its own CPF in toma4, and that decides: the dealership being the
  // recipient is not enough.
  grava("CTE4CPF", "<cteProc><CTe><infCte versao=\"3.00\"><ide><toma4><CPF>12345678909</CPF></toma4></ide><dest>"
                   "<CNPJ>11222333000181</CNPJ></dest></infCte></CTe></cteProc>");
  grava("VAZIO", QByteArray());
  struct TCaso {
    const char* Chave;
    bool Ok;
  };
  // A document stored without XML is accepted, whereas a key with no stored document is refused.
  for (const TCaso& c : {TCaso{"NFE", true}, TCaso{"NFEOUTRA", false}, TCaso{"CTE3", true}, TCaso{"CTE4CPF", false},
                         TCaso{"VAZIO", true}, TCaso{"NENHUMA", false}}) {
    SCOPED_TRACE(c.Chave);
    EXPECT_EQ(fat->CNPJ_DFeCTeValido(QString::fromLatin1(c.Chave)), c.Ok);
  }
}

TEST_F(ChaveNFeTest, StoredXmlKeepsItsBytesAndAFailureIsReported) {
  db->Exec("INSERT INTO FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR) VALUES (3, 4, 7001, '1', 'E21', 0)");
  const QString xml = QStringLiteral("<nfeProc><xNome>Concessionária São José</xNome></nfeProc>");
  Servidor().GravaXmlNfe(3, 4, QStringLiteral("7001"), QStringLiteral("1"), QStringLiteral("E21"), QStringLiteral("0"),
                         xml);
  // Compared as bytes, so the accented letters must have been stored as UTF-8.
  EXPECT_EQ(db->Scalar("SELECT XML_NFE FROM FAT_MOVIMENTO_NFE WHERE EMPRESA = 3").toByteArray(), xml.toUtf8());
  // A number that is not a number reaches the caller instead of losing the XML in silence.
  EXPECT_ANY_THROW(Servidor().GravaXmlNfe(QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("E21"),
                                          QStringLiteral("0"), xml));
}

}  // namespace
