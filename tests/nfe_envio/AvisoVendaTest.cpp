// The vehicle sale notice of the NF-e server module: the three 700-character lines and their
// fields, the problems of missing data and the notice row, on a fresh database per test.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "nfe/dmNotaFiscalEletronica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "tests/core/ConexaoTeste.h"

namespace aviso_venda_test {

// Seventeen characters, the length a new vehicle's chassis must have. It fills positions 13 to 29
// of the detail line exactly, so no padding hides a shift.
const QString kChassiAviso = QStringLiteral("9BGKS48B0CG123456");

// Holds one complete sale that the tests vary by updating single columns. Vehicle 300 leads to
// transaction type V21 and seller 7, note 8123 leads to contact 55, and the contact leads to
// client 900 and attendant 44. The keys must agree from table to table, and with the arguments of
// Gera, for the notice to find its data.
class AvisoVendaTest : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it is tested
    // here before db and con are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // 17 December is day 351 of 2026, the extension the file name must carry. The date is fixed so
    // that the expected texts do not depend on the day of the run.
    apl->SetDataProcessamento(EncodeDate(2026, 12, 17));
    // The entry note 4567 and the entry date 2026-11-03 come back in the detail line as 000004567
    // and 03112026.
    db->Exec(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO, TIPO_TRANSACAO_NFSAIDA, "
                            "EMPRESA_VENDEDOR_VEICULO, REVENDA_VENDEDOR_VEICULO, VENDEDOR_VEICULO, "
                            "NUMERO_NOTA_NFENTRADA, DTA_ENTRADA, CHASSI, TIPO_VEICULO) values (1, 300, 'N', 'V21', 1, "
                            "2, 7, 4567, '2026-11-03', ?, 'P')"),
             {kChassiAviso});
    db->Exec(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V21', "
                            "'S', 'N')"));
    // The total 98765.43 is written twice in the file: in cents in the detail line (00009876543)
    // and without its cents in the trailer (00000098765). The date, one day before the processing
    // date, keeps the two dates of the header apart.
    db->Exec(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                            "TIPO_TRANSACAO, CONTADOR, CONTATO, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL) values (1, 2, 8123, "
                            "'1', 'V21', 0, 55, '2026-12-16', 98765.43)"));
    db->Exec(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 55, 900)"));
    // The delivery and billing addresses have different postal codes (88010000 and 88020000), so
    // the detail line shows which of the two was used. The street type is null and must leave no
    // trace before the street name.
    db->Exec(QStringLiteral(
                 "insert into FAT_CLIENTE (CLIENTE, NOME, TIPOVIA_ENTREGA, LOGRADOURO_ENTREGA, COMPLEMENTO_ENTREGA, "
                 "BAIRRO_ENTREGA, CEP_ENTREGA, MUNICIPIO_ENTREGA, UF_ENTREGA, DDD_TELEFONE, TELEFONE, FISJUR, "
                 "E_MAIL_CASA, LOGRADOURO_COBRANCA, CEP_COBRANCA, MUNICIPIO_COBRANCA, UF_COBRANCA, DDD_CELULAR, "
                 "CELULAR) values (900, ?, null, 'Rua das Flores, 10', 'casa 2', 'Centro', 88010000, 'Florianópolis', "
                 "'SC', '48', '32225555', 'F', 'cliente@exemplo.com.br', 'Rua Sete, 5', 88020000, 'Florianópolis', "
                 "'SC', '48', '999887766')"),
             {QStringLiteral("José da Silva")});
    // The CPF is stored with its punctuation, so the expected 00012345678909 covers both the
    // removal of the punctuation and the zeros on the left. The income 5432.10 becomes
    // 00000543210, in cents.
    db->Exec(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF, VAL_RENDA_MENSAL, SEXO, DTA_NASCIMENTO) "
                            "values (900, '123.456.789-09', 5432.10, 'M', '1980-04-02')"));
    db->Exec(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, COD_GM) values (1, 2, 7, "
                            "'Vendedor', '12')"));
    // User 44 of this contact is the one the problem message is addressed to, and also its sender.
    db->Exec(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, USUARIO) values (1, 2, 55, 44)"));
    db->Exec(QStringLiteral("insert into GMC_PARAMETRO (EMPRESA, REVENDA, DIR_SAIDA_CONNECT, NUMERO_DN) values (1, 2, "
                            "'/saida/gm/', '123456')"));
    // STATUS_RETORNO starts as 'OK' and ORIGEM_AVISO is left out, so a test can see the first
    // being cleared and the second being set. The factory bonus of 1500 appears as 000150000, in
    // cents.
    db->Exec(QStringLiteral("insert into GMC_AVISO_VENDA (EMPRESA, VEICULO, TRANSF_CONCESSIONARIA, TIPO_VENDA, "
                            "FORMA_PAGAMENTO, TIPO_USO, VEICULO_TROCA, BONUS_FABRICA, BONUS_GMCARD, STATUS_RETORNO) "
                            "values (1, 300, 'ABC', 1, 2, 'P', 'N', 1500, 0, 'OK')"));
    srv = std::make_unique<TdmNotaFiscalEletronicaServer>();
    srv->AtribuiConexao(con->SQLConnection);
  }
  void TearDown() override {
    // The module works on the fixture's connection, so it is destroyed before the base class takes
    // that connection down.
    srv.reset();
    ConexaoTeste::TearDown();
  }

  // Returns the text of the problems, empty when there are none; the file name and the buffer come
  // back through the two references. The time 14:25:30 is what gives AV142530 in the name and
  // 142530 in the header and trailer.
  QString Gera(QString& Nome, std::unique_ptr<QBuffer>& Arquivo) {
    return srv->GravaAvisoDeVenda(DateTimeToStr(EncodeDate(2026, 12, 17) + EncodeTime(14, 25, 30, 0)),
                                  QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("300"),
                                  QStringLiteral("8123"), QStringLiteral("0"), QStringLiteral("1"),
                                  QStringLiteral("V21"), QStringLiteral("55"), Nome, Arquivo);
  }

  std::unique_ptr<TdmNotaFiscalEletronicaServer> srv;
};

TEST_F(AvisoVendaTest, NoticeOfANewVehicleHasThreeLinesOf700Characters) {
  QString nome;
  std::unique_ptr<QBuffer> arquivo;
  EXPECT_TRUE(Gera(nome, arquivo).isEmpty());
  ASSERT_TRUE(arquivo);
  // The buffer must come back rewound, so that whoever copies it reads from the first byte.
  EXPECT_EQ(arquivo->pos(), 0);
  // "AV" + time + "." + the day of the year (17 December: 351).
  EXPECT_EQ(nome, QStringLiteral("/saida/gm/AV142530.351"));
  // Each line ends in CR LF. Splitting at LF leaves the CR on the line, hence 701 for 700
  // characters, and the LF of the third line yields a fourth, empty piece.
  const QList<QByteArray> linhas = arquivo->data().split('\n');
  ASSERT_EQ(linhas.size(), 4);
  EXPECT_TRUE(linhas.last().isEmpty());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(linhas[i].endsWith('\r'));
    EXPECT_EQ(linhas[i].size(), 701) << i;
  }
  const QString cabecalho = QString::fromLatin1(linhas[0]);
  EXPECT_TRUE(cabecalho.startsWith(QStringLiteral("HDRAVD031612202617122026142530123456GMB")));
  const QString d = QString::fromLatin1(linhas[1]);
  // Positions are counted from 1 as in a record layout, while mid counts from 0: campo(13, 17)
  // reads mid(12, 17), the chassis. Decoding as Latin-1 keeps one character per byte, so positions
  // and bytes agree.
  auto campo = [&](int Inicio, int Largura) { return d.mid(Inicio - 1, Largura); };
  EXPECT_EQ(campo(1, 3), QStringLiteral("DAV"));
  EXPECT_EQ(campo(4, 9), QStringLiteral("000004567"));
  EXPECT_EQ(campo(13, 17), kChassiAviso);
  EXPECT_EQ(campo(30, 4), QStringLiteral("0012")) << "seller's maker code filled with zeros";
  // The client is stored as "José"; the accent is dropped on the way to the file.
  EXPECT_EQ(campo(39, 70).trimmed(), QStringLiteral("Jose da Silva"));
  EXPECT_EQ(campo(109, 70).trimmed(), QStringLiteral("Rua das Flores, 10 casa 2"));
  EXPECT_EQ(campo(207, 8), QStringLiteral("88010000"));
  EXPECT_EQ(campo(251, 9), QStringLiteral("032225555"));
  EXPECT_EQ(campo(261, 14), QStringLiteral("00012345678909")) << "the CPF as 14 digits";
  EXPECT_EQ(campo(276, 6), QStringLiteral("008123"));
  EXPECT_EQ(campo(290, 11), QStringLiteral("00009876543"));
  EXPECT_EQ(campo(301, 8), QStringLiteral("02041980"));
  EXPECT_EQ(campo(309, 50).trimmed(), QStringLiteral("cliente@exemplo.com.br"));
  EXPECT_EQ(campo(359, 11), QStringLiteral("00000543210"));
  EXPECT_EQ(campo(370, 1), QStringLiteral("M"));
  EXPECT_EQ(campo(472, 1), QStringLiteral("N"));
  EXPECT_EQ(campo(490, 9), QStringLiteral("000150000"));
  EXPECT_EQ(campo(578, 8), QStringLiteral("03112026"));
  const QString t = QString::fromLatin1(linhas[2]);
  EXPECT_TRUE(t.startsWith(QStringLiteral("TRLAV1425300000000030000") + QStringLiteral("00000098765")));
  // The notice waits for the maker's reply.
  EXPECT_EQ(db->Scalar(QStringLiteral("select ORIGEM_AVISO from GMC_AVISO_VENDA")).toString(), QStringLiteral("V"));
  // The row began with 'OK', so a null here proves that generating the notice cleared the old
  // reply.
  EXPECT_TRUE(db->Scalar(QStringLiteral("select STATUS_RETORNO from GMC_AVISO_VENDA")).isNull());
  EXPECT_EQ(db->Scalar(QStringLiteral("select DTA_GERACAO from GMC_AVISO_VENDA")).toDate(), QDate(2026, 12, 17));
}

TEST_F(AvisoVendaTest, MissingOrOverlongDataGiveTheProblemsAndNoFile) {
  struct TCaso {
    const char* Nome;
    const char* Sql;
    const char* Mensagem;
  };
  // The updates are not undone between cases, so the problems add up: the third case still has the
  // long name and the missing dealer number. That is why the text is searched for its message and
  // not compared whole.
  const TCaso casos[] = {
      {"a 71-character name", "update FAT_CLIENTE set NOME = rpad('A', 71, 'B')", "Nome do cliente com mais de 70 posições."},
      {"no dealer number", "update GMC_PARAMETRO set NUMERO_DN = null", "DN da revenda não informado."},
      {"a chassis of 16", "update VEI_VEICULO set CHASSI = '9BGKS48B0CG12345'",
       "Chassi do veículo novo diferente de 17 posições."},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    db->Exec(QString::fromLatin1(c.Sql));
    // Leaves the message of the current case as the only row, since the query below expects a
    // single value.
    db->Exec(QStringLiteral("delete from GER_MENSAGEM"));
    // A name filled beforehand shows that a refused notice empties it, not merely leaves it
    // untouched.
    QString nome = QStringLiteral("antes");
    std::unique_ptr<QBuffer> arquivo;
    const QString r = Gera(nome, arquivo);
    EXPECT_FALSE(arquivo);
    EXPECT_TRUE(nome.isEmpty());
    EXPECT_TRUE(r.startsWith(QStringLiteral("Veículo: 300\n"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QString::fromUtf8(c.Mensagem) + QStringLiteral("\r\n"))) << r.toStdString();
    // The user receives the same text that the caller gets back.
    EXPECT_EQ(db->Scalar(QStringLiteral("select MENSAGEM from GER_MENSAGEM where USUARIO_DESTINO = 44 and "
                                        "USUARIO_ORIGEM = 44"))
                  .toString(),
              r);
    // The row is marked even though no file came out. Only the first case starts from null; the
    // later ones find the mark already there.
    EXPECT_EQ(db->Scalar(QStringLiteral("select ORIGEM_AVISO from GMC_AVISO_VENDA")).toString(), QStringLiteral("V"));
  }
}

TEST_F(AvisoVendaTest, UsedVehiclesAndOtherSalesGiveNothing) {
  db->Exec(QStringLiteral("update VEI_VEICULO set NOVO_USADO = 'U'"));
  QString nome;
  std::unique_ptr<QBuffer> arquivo;
  EXPECT_TRUE(Gera(nome, arquivo).isEmpty());
  EXPECT_FALSE(arquivo);
  // SetUp left the column null, so null means the notice row was not touched for a used vehicle.
  EXPECT_TRUE(db->Scalar(QStringLiteral("select ORIGEM_AVISO from GMC_AVISO_VENDA")).isNull());
  SCOPED_TRACE("without a notice row VerificaAvisoDeVenda does nothing");
  // The vehicle is made new again so that the missing notice row is the one remaining reason for
  // producing nothing.
  db->Exec(QStringLiteral("update VEI_VEICULO set NOVO_USADO = 'N'"));
  db->Exec(QStringLiteral("delete from GMC_AVISO_VENDA"));
  srv->VerificaAvisoDeVenda(QStringLiteral("300"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8123"),
                            QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("V21"), QStringLiteral("55"), nome,
                            arquivo);
  EXPECT_FALSE(arquivo);
}

TEST_F(AvisoVendaTest, AddSqlValues) {
  TdmNotaFiscalEletronicaServer& m = *srv;
  struct TCaso {
    const char* Campo;
    const char* Tipo;
    const char* Resultado;
  };
  // The comma at the end belongs to the result, ready for the next value of the list. An empty
  // text becomes NULL, a quote is doubled, and type F turns 1.234,56 into 1234.56 by dropping the
  // thousands point and changing the decimal comma.
  for (const TCaso& c : {TCaso{"", "A", "NULL,"}, TCaso{"d'Ávila", "A", "'d''Ávila',"}, TCaso{"1.234,56", "F", "1234.56,"},
                         TCaso{"42", "N", "42,"}}) {
    SCOPED_TRACE(c.Campo);
    EXPECT_EQ(m.AddSQL(QString::fromUtf8(c.Campo), QString::fromLatin1(c.Tipo)), QString::fromUtf8(c.Resultado));
  }
}

TEST_F(AvisoVendaTest, AFieldLongerThanItsWidthIsCutAndTheLineKeeps700) {
  // A city of 40 characters and a leasing number of 30: each is cut to its own width.
  db->Exec(QStringLiteral("update FAT_CLIENTE set MUNICIPIO_ENTREGA = rpad('Cidade', 40, 'X')"));
  db->Exec(QStringLiteral("update GMC_AVISO_VENDA set NUMERO_LEASING = rpad('L', 20, '9')"));
  QString nome;
  std::unique_ptr<QBuffer> arquivo;
  ASSERT_TRUE(Gera(nome, arquivo).isEmpty());
  ASSERT_TRUE(arquivo);
  const QList<QByteArray> linhas = arquivo->data().split('\n');
  ASSERT_GE(linhas.size(), 3);
  // Removes the CR that the split at LF leaves at the end.
  const QString d = QString::fromLatin1(linhas[1]).chopped(1);
  EXPECT_EQ(d.size(), 700);
  // The city takes 30 characters from position 215: the 6 of "Cidade" and 24 of the 34 added X.
  // The state right after it, at position 245, shows that the excess did not push the next fields
  // along.
  EXPECT_EQ(d.mid(214, 30), QStringLiteral("Cidade") + QString(24, u'X'));
  EXPECT_EQ(d.mid(244, 2), QStringLiteral("SC"));
}

TEST_F(AvisoVendaTest, TheClientWritesTheNoticeOfAnAuthorisedVehicleNote) {
  // The slash at the end is needed because the directory and the file name are joined as they
  // stand, as in /saida/gm/AV142530.351.
  const QString saida = pasta.filePath(QStringLiteral("connect")) + u'/';
  QDir().mkpath(saida);
  db->Exec(QStringLiteral("update GMC_PARAMETRO set DIR_SAIDA_CONNECT = ?"), {saida});
  // The client call receives the note and no vehicle, so this row is what ties note 8123 to
  // vehicle 300.
  db->Exec(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                          "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) values (1, 2, 8123, '1', 'V21', 0, 1, 300)"));
  auto cliente = std::make_unique<TdmNotaFiscalEletronica>();
  // Not authorised: nothing is generated.
  cliente->AvisoDeVendaAposEnvio(1, 2, 8123, QStringLiteral("1"), QStringLiteral("V21"), QStringLiteral("E"));
  EXPECT_TRUE(QDir(saida).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(db->Scalar(QStringLiteral("select ORIGEM_AVISO from GMC_AVISO_VENDA")).isNull());
  // The same call with situation "A" in place of "E" is the only difference from the one that
  // wrote nothing.
  cliente->AvisoDeVendaAposEnvio(1, 2, 8123, QStringLiteral("1"), QStringLiteral("V21"), QStringLiteral("A"));
  const QStringList arquivos = QDir(saida).entryList(QDir::Files);
  ASSERT_EQ(arquivos.size(), 1);
  // The time comes from the run and can only be matched as six digits, but the extension stays 351
  // because it follows the processing date set in SetUp.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^AV[0-9]{6}\\.351$")).match(arquivos.first()).hasMatch())
      << arquivos.first().toStdString();
  QFile f(saida + arquivos.first());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray conteudo = f.readAll();
  // Three lines of 700 characters plus CR LF make 2106 bytes: the line ends reach the disk
  // unchanged.
  EXPECT_EQ(conteudo.size(), 3 * 702);
  EXPECT_TRUE(conteudo.startsWith("HDRAVD03"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select ORIGEM_AVISO from GMC_AVISO_VENDA")).toString(), QStringLiteral("V"));
}

}  // namespace aviso_venda_test
