// The general checks on a real database: stored sales still available, the warranty service's
// minimum completion, the days for reconditioned parts, the block of unclassified parts
// reports, the grid's text export, the picture into a blob field and the e-mail cleaning.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "controls/DBGridQel.h"
#include "controls/DataSource.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "tests/general/GeralClienteTeste.h"

// Exercises functions of the general module through the objects the base fixture sets up: db
// plants rows, geral is the module under test and dialogos records the messages it shows. The
// database tests insert their rows first and then make the call, since the answer depends on what
// is stored at that moment. The table-driven suites keep inputs and expected result together in a
// small struct and run one body per entry. The grid and picture tests work on in-memory datasets
// and a temporary folder instead. The e-mail suite needs none of this and stands outside the
// fixture.
class VerificacoesTest : public GeralClienteTeste {};

// ---- E-mail cleaning ----
struct CasoEmail {
  const char* entrada;
  const char* saida;
};
// Derives from plain TestWithParam because the cleaning is called on the class itself, without a
// module object or a database.
class EmailTest : public ::testing::TestWithParam<CasoEmail> {};
TEST_P(EmailTest, Caso) {
  EXPECT_EQ(TdmGeral::RemoveCaracterEspecialEmail(QString::fromUtf8(GetParam().entrada)), GetParam().saida);
}
// Unwanted characters are dropped, not replaced: "joão" becomes "joo", not "joao", and the blank
// inside the name goes as well as those at the ends. Upper case, dot, underscore, hyphen and @
// survive, and an empty address stays empty.
INSTANTIATE_TEST_SUITE_P(Casos, EmailTest,
                         ::testing::Values(CasoEmail{"Joao.Silva@Quarn.com.br", "Joao.Silva@Quarn.com.br"},
                                           CasoEmail{" joão silva@x.com ", "joosilva@x.com"},  // blanks, accents
                                           CasoEmail{"a_b-c@d.e", "a_b-c@d.e"},
                                           CasoEmail{"a;b,c<d>@(e)", "abcd@e"},
                                           CasoEmail{"", ""}));

// ---- Parts reports of an unclassified month ----
struct CasoClassificacao {
  // Comma-separated list. An entry is either a dealership number, taken in the session's company,
  // or a company.dealership pair such as 2.1.
  const char* revendas;
  // With "C" the month of the end date must be classified, with "B" the month after it, and with
  // "A" the list is ignored.
  const char* tipo;
  int ano, mes;         // end date (day 15)
  const char* atrasadas;  // "" when not blocked
  const char* periodo;    // " É necessário..." part for "B"
};
// Uses WithParamInterface because the fixture is already a gtest Test; TestWithParam would bring
// in a second Test base.
class ClassificacaoTest : public VerificacoesTest, public ::testing::WithParamInterface<CasoClassificacao> {};

TEST_P(ClassificacaoTest, Caso) {
  const CasoClassificacao c = GetParam();
  // These closing dates drive the cases: dealership 1.1 is closed up to December 2025, 1.2 up to
  // January 2026, 1.3 has no closing date, and 2.1, in another company, stopped in November 2025.
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (1, 1, '2025-12-31')");
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (1, 2, '2026-01-31')");
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (1, 3, null)");
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (2, 1, '2025-11-30')");
  const QString msg = geral->BloqueiaRelPecas(EncodeDate(c.ano, c.mes, 15), c.revendas, c.tipo);
  // Looks at the first character, so an empty string means the report is allowed. The return
  // matters: the comparison below would otherwise demand the full blocking text.
  if (!*c.atrasadas) {
    EXPECT_EQ(msg, "");
    return;
  }
  // Compares the whole text, so the order of the late dealerships, the comma without a blank
  // between them and the closing sentence of kind "B" are all fixed by this test.
  EXPECT_EQ(msg, QString("A classificação de itens referente ao período informado não foi realizada na(s) revenda(s) [") +
                     c.atrasadas +
                     "]. Esse processo deve ser realizado em Peças > Gerenciamento do Estoque > Planejamento > "
                     "Classificação por Freqüencia e Valor." + QString::fromUtf8(c.periodo));
}

// In the "B" cases the required month is one later than the end date: dealership 1.2, closed in
// January 2026, is late because February is needed, and December 2025 rolls over to 1/2026. For
// "A" the answer is 1.1 and 1.3 although the list says 9; 2.1 is late too but belongs to another
// company. A blank list blocks nothing.
INSTANTIATE_TEST_SUITE_P(
    Casos, ClassificacaoTest,
    ::testing::Values(CasoClassificacao{"1", "C", 2026, 1, "1.1", ""},            // closed in December: behind
                      CasoClassificacao{"2", "C", 2026, 1, "", ""},               // closed the same month
                      CasoClassificacao{"1, 2", "C", 2025, 12, "", ""},
                      CasoClassificacao{"2", "B", 2026, 1, "1.2", " É necessário a classificação do período 2/2026."},
                      CasoClassificacao{"1", "B", 2025, 12, "1.1", " É necessário a classificação do período 1/2026."},
                      CasoClassificacao{"3", "C", 2026, 1, "1.3", ""},            // never classified
                      CasoClassificacao{"1.2,2.1", "C", 2026, 1, "2.1", ""},      // pairs of other companies
                      CasoClassificacao{"9", "A", 2026, 1, "1.1,1.3", ""},        // all of the session company
                      CasoClassificacao{"  ", "C", 2026, 1, "", ""}));

TEST_F(VerificacoesTest, ListaDeRevendasNaoNumericaNaoEntraNaConsulta) {
  // An entry that does not convert to a number raises EConvertError, so the caller gets an
  // exception instead of a message. The second call shows that a valid first pair does not help:
  // the part after the dot in 1.x is converted too.
  EXPECT_THROW(geral->BloqueiaRelPecas(EncodeDate(2026, 1, 1), "1) or (1=1", "C"), EConvertError);
  EXPECT_THROW(geral->BloqueiaRelPecas(EncodeDate(2026, 1, 1), "1.1,1.x", "C"), EConvertError);
}

// ---- Reconditioned parts ----
struct CasoRecon {
  const char* tipo;
  bool itemRecon;
  // Zero means the customer has no days of its own, and the dealership's value applies.
  int diasCliente;
  // 999 is the answer when the contact has no reconditioned part.
  int esperado;
};
class ReconTest : public VerificacoesTest, public ::testing::WithParamInterface<CasoRecon> {};

TEST_P(ReconTest, Caso) {
  const CasoRecon c = GetParam();
  // The two values differ on purpose: 30 or 10 in the result tells which of the two columns was
  // used.
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DIASFAT_RECON, DIASAVISO_RECON) values (1, 2, 30, 10)");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, DIASFAT_RECON) values (5, 'C', ?)", {c.diasCliente});
  const QString r = c.itemRecon ? "S" : "N";
  // This flag goes into four tables at once, with contact 77 as a number in two of them and as the
  // order text '77' in the other two. A case therefore only has to name its kind and whether the
  // part is reconditioned.
  db->Exec("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, ITEM_RECON) values (1, 2, 1, 1, 77, ?)", {r});
  db->Exec("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_RECON) values (1, 2, 77, 1, ?)", {r});
  db->Exec("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, ITEM_RECON) values (1, 2, '77', 1, ?)", {r});
  db->Exec("insert into CUM_CUMPAS_PEDIDO_ITENS (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, ITEM_RECON) values "
           "(1, 2, '77', 1, ?)", {r});
  EXPECT_EQ(geral->VerificaRecon(1, 2, 5, 77, c.tipo), c.esperado);
}

// The customer's days win over the dealership's: 45 against 30 gives 45, while 0 falls back to 30.
// Kinds O, B, P and C look at the flag and give 999 without it; A, F and X answer from the
// dealership's row even though the flag is 'N'.
INSTANTIATE_TEST_SUITE_P(Casos, ReconTest,
                         ::testing::Values(CasoRecon{"O", false, 0, 999},  // no recon part of the contact
                                           CasoRecon{"B", false, 0, 999}, CasoRecon{"P", false, 0, 999},
                                           CasoRecon{"C", false, 0, 999},
                                           CasoRecon{"O", true, 0, 30},    // the dealership's days
                                           CasoRecon{"B", true, 45, 45},   // the customer's own days
                                           CasoRecon{"A", false, 0, 10},   // notice days, recon or not
                                           CasoRecon{"F", false, 0, 30},
                                           CasoRecon{"X", false, 0, 30}));  // other kinds count as recon

// ---- Warranty service completion ----
struct CasoGarantia {
  const char* tipoServico;  // TIPO_SERVICO_OS
  // Minimum percentage of the standard time that must be worked before the booking may be closed;
  // 0 switches the check off.
  double minimo;
  // Standard time, time of the booking being closed and time already booked in OFI_CDT. The last
  // two are added and divided by the first: (1 + 0.5) / 2 gives 75 percent.
  double tpr, atual, apontado;
  const char* esperado;
};
class GarantiaTest : public VerificacoesTest, public ::testing::WithParamInterface<CasoGarantia> {};

TEST_P(GarantiaTest, Caso) {
  const CasoGarantia c = GetParam();
  db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 3, ?)",
           {c.tipoServico});
  // The same type is a warranty service at another dealership of the company: not this order's.
  db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 4, 3, 'G')");
  db->Exec("insert into OFI_PARAMETRO_CDT (EMPRESA, REVENDA, PERC_MIN_TRAB_OS_GAR) values (1, 2, ?)", {c.minimo});
  db->Exec("insert into OFI_CDT (EMPRESA, REVENDA, NRO_OS, SERVICO, SEQUENCIA, HORA_REAL) values (1, 2, 10, 4, 1, ?)",
           {c.apontado});
  // Fifty hours on service 5 of the same order must stay out of the sum for service 4. If they
  // were counted, the first case would be far above its minimum of 80 and return no message.
  db->Exec("insert into OFI_CDT (EMPRESA, REVENDA, NRO_OS, SERVICO, SEQUENCIA, HORA_REAL) values (1, 2, 10, 5, 1, 50)");
  // The flag before the two empty texts asks for a dialog. It is false here, so the message only
  // comes back as the result and the dialog count below stays at zero.
  const QString r = geral->VerificaTempoServicoGarantia(1, 2, 10, 4, c.tpr, c.atual, "3", false, "", "");
  EXPECT_EQ(r, QString::fromUtf8(c.esperado));
  EXPECT_EQ(dialogos->CallCount(), 0);
}

// The comparison is strict: 75 against a minimum of 80 is refused, 75 against 75 passes. A
// standard time of zero ends the check with no message, since there is nothing to divide by.
INSTANTIATE_TEST_SUITE_P(
    Casos, GarantiaTest,
    ::testing::Values(CasoGarantia{"G", 80, 2, 0.5, 1, "Percentual mínimo de conclusão do serviço em garantia não foi "
                                                       "atingido. Parametrizado [80,00] - Concluído [75,00].\n"
                                                       "Apontamento não pode ser encerrado."},
                      CasoGarantia{"G", 75, 2, 0.5, 1, ""},  // exactly the minimum
                      CasoGarantia{"G", 80, 0, 0.5, 1, ""},  // no standard time: nothing to measure
                      CasoGarantia{"G", 0, 2, 0, 0, ""},     // no minimum
                      CasoGarantia{"N", 80, 2, 0, 0, ""},    // not a warranty service
                      CasoGarantia{"C", 80, 2, 0, 0, ""}));  // a courtesy only for one brand

// A warranty type of another dealership of the company does not make the order's service one.
TEST_F(VerificacoesTest, GarantiaPeloTipoDeServicoDaRevenda) {
  db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 4, 3, 'G')");
  db->Exec("insert into OFI_PARAMETRO_CDT (EMPRESA, REVENDA, PERC_MIN_TRAB_OS_GAR) values (1, 2, 80)");
  // Nothing is booked, so 0.5 of 2 hours is 25 percent, well under 80. The result is still empty
  // because type 3 is registered for dealership 4 and not for dealership 2.
  EXPECT_EQ(geral->VerificaTempoServicoGarantia(1, 2, 10, 4, 2, 0.5, "3", false, "", ""), "");
  // With the same minimum at dealership 4, the same times are refused there. This shows that the
  // empty answer above came from the service type and not from the figures.
  db->Exec("insert into OFI_PARAMETRO_CDT (EMPRESA, REVENDA, PERC_MIN_TRAB_OS_GAR) values (1, 4, 80)");
  EXPECT_TRUE(geral->VerificaTempoServicoGarantia(1, 4, 10, 4, 2, 0.5, "3", false, "", "").startsWith("Percentual"));
}

TEST_F(VerificacoesTest, GarantiaMostraOModeloNoAviso) {
  db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 3, 'G')");
  db->Exec("insert into OFI_PARAMETRO_CDT (EMPRESA, REVENDA, PERC_MIN_TRAB_OS_GAR) values (1, 2, 50)");
  // One of four hours is 25 percent against a minimum of 50. With the flag set, the message is
  // returned as before and also shown, and only the shown text carries the line with model and
  // labour.
  const QString r = geral->VerificaTempoServicoGarantia(1, 2, 10, 4, 4, 1, "3", true, "GOL", "TROCA");
  EXPECT_TRUE(r.startsWith("Percentual mínimo"));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("Modelo [GOL] Mão-de-obra [TROCA]\n\nPercentual mínimo"));
}

// ---- Stored sales ----
TEST_F(VerificacoesTest, ArmazemDescontaAsRetiradasDasTresOrigens) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (5, 'C')");
  // V21 is marked as a storing transaction and V22 is not, which is what keeps note 102 out of the
  // result.
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, ARMAZENAGEM) values ('V21', 'S')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, ARMAZENAGEM) values ('V22', 'N')");
  // The placeholders are, in order, note number, transaction, stock item and quantity sold.
  // Company 1, dealership 2, series '1', counter 1 and customer 5 stay the same for all four
  // sales.
  const char* ins = "insert into PEC_ARMAZENAGEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                    "TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, CLIENTE, DTA_VENDA, QTDE_VENDIDA) values (1, 2, ?, '1', ?, "
                    "1, ?, 5, '2026-10-01', ?)";
  db->Exec(ins, {100, "V21", 900, 10});
  db->Exec(ins, {101, "V21", 900, 3});     // wholly withdrawn
  db->Exec(ins, {102, "V22", 900, 5});     // not a storing transaction
  db->Exec(ins, {103, "V21", 901, 5});     // another item
  // These six columns name the stored sale that a withdrawal is taken from. They go at the end of
  // each column list, so their values must also be the last six: 1, 2, 100, '1', 'V21', 1 points
  // at note 100.
  const QString ref = ", EMPRESA_REFERENCIAL_ARMAZ, REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, "
                      "SERIE_REFERENCIAL_ARMAZ, TRANSACAO_REFERENCIAL_ARMAZ, CONTADOR_REFERENCIAL_ARMAZ";
  db->Exec("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE" + ref +
           ") values (1, 2, 1, 1, 900, 2, 1, 2, 100, '1', 'V21', 1)");
  // Takes all 3 units of note 101, leaving a balance of zero, and a sale with nothing left must
  // not be listed.
  db->Exec("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE" + ref +
           ") values (1, 2, 1, 2, 900, 3, 1, 2, 101, '1', 'V21', 1)");
  // Two invoices withdraw 3 units each from note 100 and differ only in number and status. The one
  // with 'F' counts and the one with 'C' does not; counting both would leave 1 instead of 4.
  for (auto [nota, status] : {std::pair{500, "F"}, std::pair{501, "C"}}) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, STATUS) values (1, 2, ?, '1', 'V10', 1, ?)",
             {nota, status});
    db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE" + ref +
                 ") values (1, 2, ?, '1', 'V10', 1, 1, 900, 1, 3, 1, 2, 100, '1', 'V21', 1)",
             {nota});
  }
  db->Exec("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, "
           "TIPO_LANCAMENTO, SITUACAO" + ref + ") values (1, 2, 1, 1, 900, 1, 1, 'R', 1, 2, 100, '1', 'V21', 1)");
  // Same as the row above except for the launch number and the status 'C', which keeps its unit
  // out of the sum.
  db->Exec("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, "
           "TIPO_LANCAMENTO, SITUACAO" + ref + ") values (1, 2, 1, 2, 900, 1, 1, 'C', 1, 2, 100, '1', 'V21', 1)");

  // The function returns the text of a query, not a quantity, so the test has to run it on the
  // connection to see the balances.
  const QString sql = geral->VerificaArmazem(77, 900, "B");
  EXPECT_EQ(sql, geral->VerificaArmazem(0, 900, "X"));  // contact and kind do not enter it
  TSQLDataSet ds;
  ds.SetSQLConnection(con->SQLConnection);
  ds.SetCommandText(sql);
  ds.Open();
  ASSERT_FALSE(ds.IsEmpty());
  EXPECT_EQ(ds.FieldByName("NUMERO_NOTA_FISCAL")->AsInteger(), 100);
  // The quantity sold is reported untouched; withdrawals are taken off in QUANTIDADE_DISP only.
  EXPECT_DOUBLE_EQ(ds.FieldByName("QUANTIDADE")->AsFloat(), 10);
  EXPECT_DOUBLE_EQ(ds.FieldByName("QUANTIDADE_DISP")->AsFloat(), 4);  // 10 - 2 - 3 - 1
  ASSERT_FALSE(ds.FieldByName("DTA_ENTRADA_SAIDA")->IsNull());
  // Reaching the end after one step proves that note 100 is the single row, so 101, 102 and 103
  // were all left out.
  ds.Next();
  EXPECT_TRUE(ds.Eof());
}

// ---- Text export of a grid ----
TEST_F(VerificacoesTest, TextoDaGradeComDatasetFechadoEAberto) {
  QTemporaryDir pasta;
  TClientDataSet cds;
  // Defining the fields does not open the dataset; it stays closed until CreateDataSet further
  // down, which is what the first export needs.
  cds.FieldDefs().Add("CODIGO", ftInteger);
  cds.FieldDefs().Add("NOME", ftString, 30);
  TDataSource fonte;
  fonte.SetDataSet(&cds);
  TDBGridQel grade;
  grade.setObjectName("grdTexto");
  grade.GravarEstado = false;
  grade.SetDataSource(&fonte);
  grade.AddColumn("CODIGO", "Código");
  grade.AddColumn("NOME", "Nome");
  // This column has no matching field in the dataset. Being hidden, it must appear neither in the
  // heading nor in the rows.
  grade.AddColumn("OCULTA", "Oculta")->Visible = false;
  grade.ColumnsChanged();
  const QString dir = pasta.path() + "/";
  // Opens the file without text translation so that the \r\n line ends can be compared, and
  // decodes it with the local 8-bit encoding.
  auto le = [&](const QString& nome) {
    QFile f(dir + nome);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    return QString::fromLocal8Bit(f.readAll());
  };
  // A closed dataset still gives a file, holding the heading alone, and an empty extension becomes
  // txt. Every value is followed by a semicolon, the last one included.
  geral->GeraTexto(grade, "fechado", dir, "");
  EXPECT_EQ(le("fechado.txt"), "Código;Nome;\r\n");
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Arquivo Texto [" + dir + "fechado.txt] gerado.");

  cds.CreateDataSet();
  for (auto [c, n] : {std::pair{1, "Ana"}, std::pair{2, "Bia"}}) {
    cds.Append();
    cds.FieldByName("CODIGO")->SetAsInteger(c);
    cds.FieldByName("NOME")->SetAsString(n);
    cds.Post();
  }
  geral->GeraTexto(grade, "aberto", dir, "csv");
  EXPECT_EQ(le("aberto.csv"), "Código;Nome;\r\n1;Ana;\r\n2;Bia;\r\n");

  // The general files folder stands for the export folder.
  apl->SetDirArquivos(dir + "geral/");
  apl->SetDirArquivosExportacao(dir);
  // This overload takes the extension first and no folder, and writes to the export folder set
  // just above.
  geral->GeraTexto(QString("dat"), grade, "padrao");
  EXPECT_EQ(le("padrao.dat"), "Código;Nome;\r\n1;Ana;\r\n2;Bia;\r\n");
  // Asking for the general folder must redirect to the export folder: the file is expected
  // directly in dir, and the subfolder geral is never created here.
  geral->GeraTexto(grade, "geral", dir + "geral/", "");
  EXPECT_TRUE(QFile::exists(dir + "geral.txt"));

  // A folder that does not exist.
  dialogos->Clear();
  // The recorder was cleared first because earlier exports also showed messages; the count of one
  // belongs to this failure alone.
  geral->GeraTexto(grade, "x", dir + "nao/existe/", "");
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("O diretório para geração do arquivo"));
}

// ---- Picture into a blob field ----
TEST_F(VerificacoesTest, ImagemReduzidaNoCampoSemGravar) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath("foto.jpg");
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(arquivo, "JPG"));
  TClientDataSet cds;
  cds.FieldDefs().Add("ID", ftInteger);
  cds.FieldDefs().Add("FOTO", ftBlob);
  cds.CreateDataSet();
  // The picture file exists, so the silence comes from the empty dataset: there is no record to
  // receive the picture, and no message is shown.
  geral->ReduzImagemJPG(arquivo, 50, 80, cds, "FOTO");  // empty dataset: nothing
  EXPECT_EQ(dialogos->CallCount(), 0);
  cds.Append();
  cds.FieldByName("ID")->SetAsInteger(1);
  cds.Post();
  // With a missing file the user is told and the dataset stays in browse state, so the record is
  // not left in edit for nothing.
  geral->ReduzImagemJPG(pasta.filePath("nao.jpg"), 50, 80, cds, "FOTO");
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Arquivo não encontrado.");
  EXPECT_EQ(cds.State(), dsBrowse);
  // The sizes are height and then width: 50 and 80 give a picture 80 wide and 50 high. The 400 by
  // 300 original is stretched to that, its 4:3 proportion is not kept. The caller has to post the
  // record.
  geral->ReduzImagemJPG(arquivo, 50, 80, cds, "FOTO");
  EXPECT_EQ(cds.State(), dsEdit);  // not posted
  QImage lida;
  ASSERT_TRUE(lida.loadFromData(cds.FieldByName("FOTO")->AsBytes(), "JPG"));
  EXPECT_EQ(lida.width(), 80);
  EXPECT_EQ(lida.height(), 50);
}
