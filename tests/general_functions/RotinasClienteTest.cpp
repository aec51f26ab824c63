// Routines of the general-functions client: the authority code of NF-e events, the fiscal
// printer's software code, the management spreadsheet's fields, the user's group, the web-menu
// check, the customer image and link viewers and the account-sign routine.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ProgramaExternoGravador.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace rotinas_cliente_test {

// Checks client routines of the general functions against a test database that holds company 1,
// dealership 2, in state SC. Each test inserts the rows that a routine reads, calls it through
// funcoes or, for the user's group, through Servidor(), and compares the returned value. Some
// tests also look at what the dialog and program recorders kept. Those recorders and the settings
// in apl keep their state between the steps of one test, so the order of the steps matters.
class RotinasClienteTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Matching on the key makes this work whether or not the row already exists. The SC rows of
    // the authority and printer tests rely on this state.
    db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, UF, NFE_UF_NORMAL) values (1, 2, 'SC', 'SC') "
             "matching (EMPRESA, REVENDA)");
  }
  TProgramaExternoGravadorScope programas;
};

TEST_F(RotinasClienteTest, AuthorityCodeOfNFeEvents) {
  // Each column has its own value, so the answer shows which one was read. The '0' stands for no
  // code.
  db->Exec("insert into GER_NFE_WEBSERVICE (WS_UF, TIPO_AUTORIZADO, PRO_ORGAO_EVENTO, HOM_ORGAO_EVENTO, "
           "PRO_ORGAO_CCORRECAO, HOM_ORGAO_CCORRECAO) values ('SC', 'SS', '42', '43', '44', '0')");
  db->Exec("insert into GER_ESTADO (UF, ORGAO_RECEPCAO_EVENTO_NFE) values ('SC', '77')");
  struct Caso {
    int ambiente;
    const char* cartaCorrecao;
    const char* esperado;
  };
  // Environment 1 reads the PRO columns and 2 the HOM ones; a correction letter address moves the
  // choice to the CCORRECAO pair. The last case meets HOM_ORGAO_CCORRECAO = '0' and so falls back
  // to the state's 77.
  const Caso casos[] = {{1, "", "42"}, {2, "", "43"}, {1, "https://cce", "44"}, {2, "https://cce", "77"}};
  for (const Caso& c : casos) {
    apl->SetNfeAmbiente(c.ambiente);
    apl->SetWsNfeCartaCorrecao(c.cartaCorrecao);
    EXPECT_EQ(funcoes->RetornaOrgaoEventoNFe(1, 2), c.esperado) << c.ambiente << c.cartaCorrecao;
  }
  // An SVC authoriser without a code answers for the national environment.
  db->Exec("update GER_NFE_WEBSERVICE set TIPO_AUTORIZADO = 'SV', HOM_ORGAO_EVENTO = null");
  // The environment is still 2 from the last pass of the loop, so with the address cleared the
  // column consulted is HOM_ORGAO_EVENTO, which is now null.
  apl->SetWsNfeCartaCorrecao("");
  EXPECT_EQ(funcoes->RetornaOrgaoEventoNFe(1, 2), "91");
  // A dealership without a service row: the state's code.
  EXPECT_EQ(funcoes->RetornaOrgaoEventoNFe(1, 9), "77");
}

TEST_F(RotinasClienteTest, FiscalPrinterSoftwareCode) {
  EXPECT_EQ(funcoes->RetornaCodigoMD5(), "");
  db->Exec("insert into GER_DADOS_PAF_ECF (UF, CODIGO_MD5) values ('SP', 'md5-sp')");
  // With no row for SC, the row of another state is used rather than an empty code.
  EXPECT_EQ(funcoes->RetornaCodigoMD5(), "md5-sp");
  db->Exec("insert into GER_DADOS_PAF_ECF (UF, CODIGO_MD5) values ('SC', 'md5-sc')");
  // The SC row was inserted last and still wins, so the dealership's own state takes precedence
  // over the fallback.
  EXPECT_EQ(funcoes->RetornaCodigoMD5(), "md5-sc");
}

TEST_F(RotinasClienteTest, ManagementSpreadsheetHas171Fields) {
  TClientDataSet& cds = *funcoes->cdsPlanilhaExcel;
  EXPECT_EQ(cds.Name(), "cdsPlanilhaExcel");
  cds.CreateDataSet();
  EXPECT_EQ(cds.FieldCount(), 171);
  struct Caso {
    const char* nome;
    TFieldType tipo;
  };
  const Caso casos[] = {{"DIAS_UTEIS", ftInteger},    {"NRO_FUNCIONARIOS", ftFloat}, {"PI_VENDAS_11", ftFloat},
                        {"PI_QTDPV_13", ftInteger},   {"PE_CUSTOVCM_22", ftFloat},  {"VA_QTDIV_26", ftInteger},
                        {"VD_DESCONTOS_30", ftFloat}, {"CO_TERC_ACUM_05", ftFloat}, {"ES_CM_03", ftFloat},
                        {"ES_GIROVCM_01", ftInteger}, {"INF_VLR_09", ftFloat},      {"INF_ITE_01", ftInteger}};
  for (const Caso& c : casos) {
    TField* f = cds.FindField(c.nome);
    // Stops the test here, as the next line would dereference a null field.
    ASSERT_NE(f, nullptr) << c.nome;
    EXPECT_EQ(f->DataType(), c.tipo) << c.nome;
  }
  // The total alone would not notice one field replaced by another, so a name that must not exist
  // is checked too.
  EXPECT_EQ(cds.FindField("PE_VENDAS_14"), nullptr);
}

TEST_F(RotinasClienteTest, GroupOfAUser) {
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (30, 'g', 4)");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN) values (31, 'h')");
  EXPECT_EQ(Servidor().BuscaGrupo(30), 4);
  // A user with a null group and a user that does not exist both give 0, so a caller cannot tell
  // them apart.
  EXPECT_EQ(Servidor().BuscaGrupo(31), 0);
  EXPECT_EQ(Servidor().BuscaGrupo(32), 0);
}

TEST_F(RotinasClienteTest, WebMenuCheckWithoutTheWebFrontEnd) {
  apl->SetURLQuarnKovo(QString());
  EXPECT_FALSE(funcoes->VerificaMenuWeb(100, true, 0));
  EXPECT_EQ(programas->CallCount(), 0);
}

TEST_F(RotinasClienteTest, CustomerImagesOneFilePerExtension) {
  // Wrong settings: the message and true.
  EXPECT_TRUE(funcoes->VisualizaImagemCliente(5, 1));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Parâmetros de visualização de imagens incorretos."));
  EXPECT_EQ(dialogos->LastCall().Type, mtInformation);

  const QString dir = pasta.path() + "/img/";
  // Opening a QFile for writing does not create folders, so the path has to exist first.
  QDir().mkpath(dir);
  // The extensions are a comma list with a space after the comma; both must still match files.
  db->Exec("update GER_REVENDA set DIR_IMAGEM_CLIENTE = ?, DIR_IMAGEM_NOTA_FISCAL = ?, SEPARADOR_IMAGEM = '_', "
           "TERMINACAO_IMAGEM = 'jpg, pdf' where EMPRESA = 1 and REVENDA = 2",
           {dir, dir});
  db->Exec("insert into FAT_CLIENTE (CLIENTE) values (5)");
  db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (5, '123.456.789-01')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE) values (6)");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (6, '12.345.678/0001-95')");
  // A name is the document's digits padded to 14, the separator, the sequence and the extension:
  // CPF 123.456.789-01 has 11 digits and becomes 00012345678901, while the CGC already has 14. The
  // files stay empty, as only their names matter here.
  for (const char* nome : {"00012345678901_1.jpg", "00012345678901_1.pdf", "12345678000195_2.pdf"}) {
    QFile f(dir + nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  dialogos->Clear();
  EXPECT_TRUE(funcoes->VisualizaImagemCliente(5, 1));
  EXPECT_EQ(programas->Enderecos(), QStringList({dir + "00012345678901_1.jpg", dir + "00012345678901_1.pdf"}));
  programas->Clear();
  EXPECT_TRUE(funcoes->VisualizaImagemCliente(6, 2));
  EXPECT_EQ(programas->Enderecos(), QStringList({dir + "12345678000195_2.pdf"}));
  programas->Clear();
  // False means that nothing was found to show, whereas wrong settings gave true above; true
  // therefore does not prove that an image was opened.
  EXPECT_FALSE(funcoes->VisualizaImagemCliente(6, 3)) << "no file of that sequence";
  EXPECT_FALSE(funcoes->VisualizaImagemCliente(404, 1)) << "no customer";
  EXPECT_EQ(programas->CallCount(), 0);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(RotinasClienteTest, LinkViewerRunsTheBrowserWithTheLinkAsItsArgument) {
  const QString marca = pasta.path() + "/aberto.txt";
  const QString navegador = pasta.path() + "/navegador.sh";
  QFile s(navegador);
  ASSERT_TRUE(s.open(QIODevice::WriteOnly));
  // The script writes its first argument, without a line break, beside itself. It finds that
  // folder from $0, so it must be started by its full path.
  s.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/aberto.txt\"\n");
  // Closing flushes the script to disk before it is run.
  s.close();
  s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The spaces, & and ; would split or cut the link if a shell interpreted it; it has to arrive
  // whole as one argument.
  const QString link = "https://exemplo.com.br/a?b=1&c=2; rm -rf x";
  EXPECT_TRUE(funcoes->VisualizaLink(navegador, link));
  QFile m(marca);
  // The file is read as soon as the call returns, so the test relies on the program having
  // finished by then.
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(m.readAll()), link);
  EXPECT_FALSE(funcoes->VisualizaLink(pasta.path() + "/nao-existe", link));
}

TEST_F(RotinasClienteTest, AccountSignTakesTheLastSource) {
  QLineEdit edit;
  edit.setText("12,50");
  EXPECT_DOUBLE_EQ(funcoes->SnapOn_ObtemValorContaNegativa(&edit, nullptr, "1", nullptr), -12.5);
  // An amount already negative stays as it is: the result is minus the magnitude, not a change of
  // sign.
  edit.setText("-3,00");
  EXPECT_DOUBLE_EQ(funcoes->SnapOn_ObtemValorContaNegativa(&edit, nullptr, "1", nullptr), -3);
  TClientDataSet valores;
  valores.FieldDefs().Add("CODIGO", ftString, 10);
  valores.FieldDefs().Add("VALOR", ftFloat);
  valores.CreateDataSet();
  valores.Append();
  valores.FieldByName("CODIGO")->SetAsString("1.1");
  valores.FieldByName("VALOR")->SetAsFloat(40);
  valores.Post();
  // The edit still holds -3,00, but the dataset is given as well and decides: the 40 stored for
  // 1.1 becomes -40.
  EXPECT_DOUBLE_EQ(funcoes->SnapOn_ObtemValorContaNegativa(&edit, &valores, "1.1", nullptr), -40);
  // A code missing from the dataset gives 0 and does not fall back to the edit's amount.
  EXPECT_DOUBLE_EQ(funcoes->SnapOn_ObtemValorContaNegativa(&edit, &valores, "9.9", nullptr), 0) << "not found";
  EXPECT_DOUBLE_EQ(funcoes->SnapOn_ObtemValorContaNegativa(&edit, nullptr, "1.1", &valores), -40);
  // This dataset has the code but no VALOR field; the failure comes back as 0 and not as an
  // exception.
  TClientDataSet semCampo;
  semCampo.FieldDefs().Add("CODIGO", ftString, 10);
  semCampo.CreateDataSet();
  semCampo.Append();
  semCampo.FieldByName("CODIGO")->SetAsString("1.1");
  semCampo.Post();
  EXPECT_DOUBLE_EQ(funcoes->SnapOn_ObtemValorContaNegativa(&edit, nullptr, "1.1", &semCampo), 0) << "a failure";
}

}  // namespace rotinas_cliente_test
