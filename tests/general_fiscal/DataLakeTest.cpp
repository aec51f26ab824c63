// The data-lake export against a local HTTPS data lake (certificate made at start, verified by
// the client): the sold-items form of a parts invoice, the customers document and its sent marks
// written only after a 2xx, the refused http address, an unreachable peer and the dated log.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QSslConfiguration>
#include <optional>
#include <tuple>

#include "core/Aplicacao.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "util/CustomIdHTTP.h"

namespace {

// Runs the exports end to end: rows go into the database, a call on funcoes builds a form from
// them, the local server dlk records the request, and the test reads back the fields, the sent
// marks and the log. A send may still be running when the call returns, so AguardaEnviosDataLake
// comes before Recebidas, a table or the log is read; the library calls tested at the end post
// before they return. Status or dlk->Responde chooses the server's answer. The certificate is
// shared by the suite, while the server, the program folder and the rows belong to one test.
class DataLakeTest : public FuncoesGeraisTeste {
 protected:
  // One certificate serves the whole suite. It is issued for the loopback IP because a TLS client
  // compares the host it dials with the names in the certificate. The folder comes first, since
  // the certificate is generated into it.
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "dlk", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    // The certificate goes before the folder it was generated into, the reverse of the order of
    // creation.
    s_cert.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone. Without this
    // test the lines below would run on members that may not have been created.
    if (IsSkipped() || HasFatalFailure()) return;
    // The authorities are static, shared by the whole process, so the list is emptied before the
    // suite's certificate is added and again in TearDown.
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({s_cert->Certificado});
    // The server has to exist before the company row is written, because its address, Base(), is
    // stored there as the export's destination.
    dlk = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    // Status is read when a request arrives, not now, so a test changes the answer by assigning it
    // between two sends. The body repeats it, as in "ok-500", which lets the log be matched with
    // the reply.
    dlk->Responde = [this](const TRequisicaoWeb&) { return TRespostaWeb{Status, "ok-" + QByteArray::number(Status)}; };
    // The log marker and the log itself are looked for in the program folder, so a temporary one
    // keeps tests from seeing each other's files.
    apl->SetPastaPrograma(pasta.path());
    // The session's CNPJ ends in 181 and the dealership row's in 262, so an expectation can tell
    // which of the two a field was filled from.
    apl->SetCNPJ(QStringLiteral("11222333000181"));
    apl->SetRazaoSocial(QStringLiteral("Revenda Modelo Ltda"));
    apl->SetMarca(QStringLiteral("VW"));
    apl->SetLoginUsuario(QStringLiteral("ana"));
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME, DMN_DATALAKE, URL_DATALAKE) values (1, 'Empresa', 'modelo', ?)",
             {dlk->Base()});
    // CLIENTE 500 ties the dealership to its own customer record. The municipality sent as "ibge"
    // is reached through it: customer 500, its CEP, then COD_MUNICIPIO 3550308.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME, CNPJ, NOME_FANTASIA, MARCA, CLIENTE) values "
             "(1, 2, 'Filial', '11222333000262', 'Revenda Modelo', 'VW', 500)");
    db->Exec("insert into FAT_CEP (CEP, COD_MUNICIPIO) values ('01001000', '3550308')");
    // ENVIADO_DATALAKE is not set to 'N' here, which keeps this customer out of the pending batch;
    // the customer tests count just those they add.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_ENTREGA) values (500, 'REVENDA', 'J', '01001000')");
  }
  void TearDown() override {
    // Sends still running have to end before the server they post to is destroyed. The null test
    // covers a SetUp that stopped early.
    if (funcoes) Servidor().AguardaEnviosDataLake();
    dlk.reset();
    TCustomIdHTTP::ClearCACertificates();
    FuncoesGeraisTeste::TearDown();
  }
  // The log is written when this file exists in the program folder. Opening it for writing creates
  // it, and it can stay empty because its presence is enough.
  void LigaLog() {
    QFile cfg(pasta.path() + "/QuarnKovoDlkNfe.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  }
  // A missing file gives an empty text, which is how a test checks that nothing was logged. The
  // file name carries the current day.
  QString Log() const {
    QFile f(pasta.path() + "/QuarnKovoDlkNfe_" + QDate::currentDate().toString("yyyyMMdd") + ".log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Form encoding writes a space as '+', which QUrlQuery would keep as a plus sign, hence the
  // replacement before parsing. A real plus, as in a phone number, travels as %2B and is not
  // touched. An index beyond the last request gives an empty form instead of a crash.
  QUrlQuery Formulario(int i) const {
    QByteArray corpo = dlk->Recebidas.value(i).Corpo;
    corpo.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(corpo));
  }
  // Full decoding is needed because the JSON documents arrive percent-encoded inside a form field
  // and must be plain text before they are parsed.
  QString Campo(int i, const QString& nome) const { return Formulario(i).queryItemValue(nome, QUrl::FullyDecoded); }
  // A customer of the batch (flag "N") with a person record.
  void Cliente(int codigo, const char* nome, const char* cpf) {
    // FISJUR 'F' goes with the FAT_PESSOA_FISICA row below, which holds the document and the birth
    // date. Area code and telephone are separate columns that the export joins: 11 and 33334444
    // give "+551133334444".
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_ENTREGA, ENVIADO_DATALAKE, E_MAIL_CASA, DDD_TELEFONE, "
             "TELEFONE) values (?, ?, 'F', '01001000', 'N', 'x@exemplo.com.br', '11', '33334444')",
             {codigo, nome});
    db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, CPF, IDENTIDADE, DTA_NASCIMENTO) values (?, ?, '12345', "
             "'1980-05-17')",
             {codigo, cpf});
  }
  // A parts invoice of two lines for customer 600.
  void NotaDePecas() {
    Cliente(600, "JOSE", "12345678901");
    // The lines store operation 10, and the export reports the fiscal book code found through this
    // row, 5405, as "cfop".
    db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) values "
             "(1, 2, 10, 5405)");
    db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO) values (1, 60)");
    // Part 101 is the regular case: an eight-digit fiscal position and a numeric GTIN. Its
    // semicolon is there because the two documents of the form treat it differently.
    db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, DES_ITEM_ESTOQUE, "
             "POSICAO_FISCAL, UNIDADE_MEDIDA, COD_EAN_GTIN) values (1, 101, 'FILTRO-1', 'F.1', 'FILTRO; DE OLEO', "
             "'84212300', 'PC', '7891234567895')");
    // Part 102 holds the exceptions: a four-digit fiscal position and a text in place of a GTIN.
    db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, DES_ITEM_ESTOQUE, "
             "POSICAO_FISCAL, UNIDADE_MEDIDA, COD_EAN_GTIN) values (1, 102, 'VELA-2', 'V.2', 'VELA', '8511', 'UN', "
             "'SEM GTIN')");
    // These purchase columns supply the purchase side of the sale detail, since no entry invoice
    // is seeded for the parts.
    for (int item : {101, 102})
      db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_ULT_COMPRA, CUS_ULT_COMPRA, "
               "DTA_ULT_COMPRA) values (1, 2, ?, 4, 12.5, '2026-01-10')",
               {item});
    // The access key is left blank so that the order id has to be composed, and the header's
    // discount of 3 differs from the discounts of the lines, so the two cannot be confused.
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, DTA_PROCESSAMENTO, TIPO_NF, NFE_CHAVE_ACESSO, COD_MODELO_NF_USOFISCAL, VALDESCONTO) "
             "values (1, 2, 4321, '1', 'V01', 0, 600, '2026-12-15 10:20:30', 'S', '', '55', 3)");
    // Quantity 2, total 50 and discount 1 give two different unit prices: 25 before the discount
    // in bodyJson and 24.50 after it in the sale detail.
    db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, "
             "CODTRIBUTACAO_ITEM, CODFISCAL_OPERACAO) values (1, 2, 4321, '1', 'V01', 0, 1, 101, 1, 2, 50, 1, 60, 10)");
    // Quantity 0 tests the division: the export has to report a price for this line without
    // dividing its total of 8 by zero.
    db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, "
             "CODTRIBUTACAO_ITEM, CODFISCAL_OPERACAO) values (1, 2, 4321, '1', 'V01', 0, 2, 102, 2, 0, 8, 0, 60, 10)");
  }
  // Counts customers alone; tests of parts, dealerships and invoices count the marks in their own
  // tables.
  int Marcados() { return db->Count("FAT_CLIENTE", "ENVIADO_DATALAKE = 'S'"); }

  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificadoTeste> s_cert;
  std::unique_ptr<TServidorWebTeste> dlk;
  QTemporaryDir pasta;
  int Status = 200;
};
std::unique_ptr<QTemporaryDir> DataLakeTest::s_pasta;
std::unique_ptr<TCertificadoTeste> DataLakeTest::s_cert;

TEST_F(DataLakeTest, SoldItemsOfAPartsInvoiceGoInOneForm) {
  LigaLog();
  NotaDePecas();
  // The sixth argument is the contact, as the service test shows with 900. With 0, and none on the
  // header, the origin comes out as P.
  funcoes->EnviaSoldItemsDataLake(1, 2, 4321, "1", "V01", 0, 0);
  Servidor().AguardaEnviosDataLake();
  // This is an ASSERT because the next line indexes the list; after a failed EXPECT the test would
  // go on and read a request that is not there.
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  const TRequisicaoWeb& r = dlk->Recebidas[0];
  EXPECT_EQ(r.Metodo, "POST");
  EXPECT_EQ(r.Caminho, "/datalake/restregistra.php");
  EXPECT_TRUE(r.Cabecalho("Content-Type").startsWith("application/x-www-form-urlencoded"));
  // The items keep the order in which they were sent, so comparing the list of names checks
  // presence, absence and order at once.
  const QList<QPair<QString, QString>> itens = Formulario(0).queryItems(QUrl::FullyDecoded);
  QStringList nomes;
  for (const auto& [n, v] : itens) nomes << n;
  EXPECT_EQ(nomes, QStringList({"operacao", "company", "razao", "ibge", "dlkauto", "origem", "versao", "CNPJ",
                                "referenceDate", "dateTime", "bodyJson"}))
      << "empty fields (plate, chassis) are left out";
  EXPECT_EQ(Campo(0, "operacao"), "sold-items");
  EXPECT_EQ(Campo(0, "company"), "Revenda Modelo");
  EXPECT_EQ(Campo(0, "razao"), "Revenda Modelo Ltda");
  // The municipality comes from the dealership's own customer, 500, and not from the buyer.
  EXPECT_EQ(Campo(0, "ibge"), "3550308");
  EXPECT_EQ(Campo(0, "versao"), "5.19");
  EXPECT_EQ(Campo(0, "CNPJ"), "11222333000262");
  EXPECT_EQ(Campo(0, "origem"), "P");
  // For a single invoice the reference date is the day of the send, while the invoice's own time
  // goes into each line. The inventory export uses the end of its period instead.
  EXPECT_EQ(Campo(0, "referenceDate"), QDate::currentDate().toString("yyyy-MM-dd"));
  EXPECT_TRUE(Campo(0, "dateTime").contains(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)")));

  const QJsonArray linhas = QJsonDocument::fromJson(Campo(0, "bodyJson").toUtf8()).array();
  ASSERT_EQ(linhas.size(), 2);
  const QJsonObject a = linhas[0].toObject(), b = linhas[1].toObject();
  EXPECT_EQ(a.value("NCM").toString(), "84212300");
  EXPECT_EQ(b.value("NCM").toString(), "85") << "a four-digit NCM gives its first two digits";
  EXPECT_EQ(a.value("cfop").toString(), "5405");
  EXPECT_EQ(a.value("channel").toString(), "offline");
  EXPECT_EQ(a.value("currency").toString(), "BRL");
  EXPECT_EQ(a.value("customerCpf").toString(), "12345678901");
  // The document field depends on the kind of customer: a person gets the CPF, and the CNPJ key is
  // left out rather than sent empty.
  EXPECT_FALSE(a.contains("customerCnpj"));
  EXPECT_EQ(a.value("customerDatabaseId").toString(), "600");
  EXPECT_EQ(a.value("customerEmail").toString(), "x@exemplo.com.br");
  // The stored time goes out unchanged with a Z added: 10:20:30 stays 10:20:30, with no shift of
  // time zone.
  EXPECT_EQ(a.value("datetime").toString(), "2026-12-15T10:20:30Z");
  // This is the discount of the line. The header's 3 is reported apart, as orderDiscountValue, and
  // repeats the same amount whatever the line.
  EXPECT_EQ(a.value("discountValue").toDouble(), 1.0);
  EXPECT_EQ(a.value("division").toString(), QString::fromUtf8("concessionárias"));
  EXPECT_EQ(a.value("documentModel").toString(), "55");
  EXPECT_EQ(a.value("documentNumber").toString(), "4321");
  EXPECT_EQ(a.value("documentSerialNumber").toString(), "1");
  EXPECT_EQ(a.value("domain").toString(), "modelo");
  EXPECT_EQ(a.value("gtin").toString(), "7891234567895");
  EXPECT_FALSE(b.contains("gtin")) << "SEM GTIN is left out";
  EXPECT_EQ(a.value("orderDiscountValue").toDouble(), 3.0);
  // With a blank access key the id is built from 2026 and the invoice number padded to eleven
  // digits: 2026 and 00000004321.
  EXPECT_EQ(a.value("orderId").toString(), "202600000004321");
  // Despite the name, this is the total of the line, 50, and not the 58 that both lines add up to.
  EXPECT_EQ(a.value("orderTotalValue").toDouble(), 50.0);
  EXPECT_EQ(a.value("productCode").toString(), "FILTRO-1") << "brands other than FORD: the public code";
  EXPECT_EQ(a.value("productName").toString(), "FILTRO; DE OLEO");
  EXPECT_EQ(a.value("quantity").toDouble(), 2.0);
  EXPECT_EQ(b.value("quantity").toDouble(), 1.0) << "quantity 0 reports 1";
  EXPECT_EQ(a.value("sequenceNumber").toInt(), 1);
  EXPECT_EQ(a.value("status").toString(), "CONFIRMED");
  // Sold items take the CNPJ of the session here, while the CNPJ field of the form above is that
  // of the dealership row.
  EXPECT_EQ(a.value("storeCnpj").toString(), "11222333000181");
  EXPECT_EQ(a.value("terminalId").toString(), "7");
  EXPECT_EQ(a.value("unit").toString(), "PC");
  // 50 divided by 2. The discount is not taken off here, as it is in the sale detail further down.
  EXPECT_EQ(a.value("unitPrice").toDouble(), 25.0);

  const QJsonArray vendas = QJsonDocument::fromJson(Campo(0, "dlkauto").toUtf8()).object().value("vendas").toArray();
  ASSERT_EQ(vendas.size(), 2);
  const QJsonObject v = vendas[0].toObject();
  // The detail names a part by its GTIN. Part 102 has no valid one, so the next line expects the
  // brand, a dot and the public code.
  EXPECT_EQ(v.value("Item").toString(), "7891234567895");
  EXPECT_EQ(vendas[1].toObject().value("Item").toString(), "VW.VELA-2");
  // The semicolon becomes a space, and with the space that followed it there are two. The bodyJson
  // above keeps the semicolon.
  EXPECT_EQ(v.value("Descricao").toString(), "FILTRO  DE OLEO");
  EXPECT_EQ(v.value("Cliente").toString(), "12345678901");
  EXPECT_EQ(v.value("MunicipioCliente").toString(), "3550308");
  EXPECT_EQ(v.value("TipoVenda").toString(), "B2B");
  EXPECT_EQ(v.value("QtEntrada").toDouble(), 4.0) << "never bought: the dealership's last-purchase columns";
  EXPECT_EQ(v.value("ValUntEnt").toDouble(), 12.5);
  EXPECT_EQ(v.value("DataCompra").toString(), "2026-01-10");
  // Sold: 2 at 50.00 with 1.00 of discount, (50.00 - 1.00) / 2 = 24.50 each; the line of
  // quantity 0 gives its total, 8.00.
  EXPECT_EQ(v.value("QtSaida").toDouble(), 2.0);
  EXPECT_EQ(v.value("ValUntSai").toDouble(), 24.5);
  EXPECT_EQ(vendas[1].toObject().value("ValUntSai").toDouble(), 8.0);

  // The log is read after the wait, when the closing line has been written as well.
  const QString log = Log();
  for (const char* l : {"===== Inicio Envio Quarn DLK =====", "Empresa: [Revenda Modelo]", "Operacao: [sold-items]",
                        "Envio: [", "Retorno: ok-200", "===== Fim Envio Quarn DLK ====="})
    EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l;
  EXPECT_TRUE(log.contains("[ana ")) << "lines carry the session login";
}

// A workshop invoice of two labour lines: its sale detail carries the labour of the service
// order's vehicle, and its lines (no parts) come from the services query.
TEST_F(DataLakeTest, ServiceInvoiceGivesItsLabourLines) {
  Cliente(600, "JOSE", "12345678901");
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) values "
           "(1, 2, 20, 5933)");
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO) values (1, 90)");
  db->Exec("insert into OFI_MAODEOBRA (EMPRESA, MAODEOBRA, DES_RESUMIDA) values (1, 1010, 'TROCA; DE OLEO')");
  db->Exec("insert into OFI_MAODEOBRA (EMPRESA, MAODEOBRA, DES_RESUMIDA) values (1, 1020, 'ALINHAMENTO')");
  // The service number on an invoice line (7) differs from the labour number it leads to (1010),
  // so a test can see which of the two is exported.
  db->Exec("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 7, 1010)");
  db->Exec("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 8, 1020)");
  // The plate is found by chassis: invoice, contact 900, the contact's chassis, then this row.
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (CHASSI, EMPRESA, PLACA) values ('9BWZZZ377VT004251', 1, 'ABC1D23')");
  // Order 55 and contact 900 point at each other, here and in the next insert, so the service
  // order's vehicle can be reached from the invoice's contact.
  db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 55, 900)");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, CHASSI, NRO_OS) values "
           "(1, 2, 900, 600, 'O', '9BWZZZ377VT004251', 55)");
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CLIENTE, CONTATO, DTA_PROCESSAMENTO, TIPO_NF, NFE_CHAVE_ACESSO, COD_MODELO_NF_USOFISCAL) "
           "values (1, 2, 777, '1', 'S01', 0, 600, 900, '2026-12-16 09:00:00', 'S', '', '55')");
  int ordem = 0;
  // The second line has quantity 2 at 45.50 and a discount of 1, so unit price, total (91) and
  // discounted total (90) are three different numbers.
  for (const auto& [servico, descricao, qtd, unitario, desconto] :
       {std::tuple{7, "TROCA DE OLEO", 1.0, 80.0, 0.0}, std::tuple{8, "ALINHAMENTO", 2.0, 45.5, 1.0}})
    db->Exec("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM, SERVICO, DESCRICAO, QUANTIDADE, VAL_NOTA_UNITARIO, VAL_NOTA_TOTAL, "
             "VAL_DESCONTO, CODTRIBUTACAO_SERVICO, CODFISCAL_OPERACAO) values (1, 2, 777, '1', 'S01', 0, ?, ?, ?, ?, "
             "?, ?, ?, 90, 20)",
             {++ordem, servico, descricao, qtd, unitario, qtd * unitario, desconto});
  // The contact is given this time. Its letter is O, and together with the service lines it makes
  // the origin S.
  funcoes->EnviaSoldItemsDataLake(1, 2, 777, "1", "S01", 900, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_EQ(Campo(0, "origem"), "S");
  EXPECT_EQ(Campo(0, "placa"), "ABC1D23");
  EXPECT_EQ(Campo(0, "chassi"), "9BWZZZ377VT004251");
  const QJsonArray linhas = QJsonDocument::fromJson(Campo(0, "bodyJson").toUtf8()).array();
  ASSERT_EQ(linhas.size(), 2);
  const QJsonObject a = linhas[0].toObject(), b = linhas[1].toObject();
  // The code is the labour number found through OFI_SERVICO, not the service number 7 stored on
  // the line.
  EXPECT_EQ(a.value("productCode").toString(), "1010");
  // The name is the description typed on the invoice line, without a semicolon. The sale detail
  // below takes the labour table's text instead.
  EXPECT_EQ(a.value("productName").toString(), "TROCA DE OLEO");
  EXPECT_EQ(a.value("unit").toString(), "HR");
  EXPECT_EQ(a.value("cfop").toString(), "5933");
  EXPECT_EQ(a.value("unitPrice").toDouble(), 80.0);
  EXPECT_EQ(b.value("productCode").toString(), "1020");
  EXPECT_EQ(b.value("quantity").toDouble(), 2.0);
  EXPECT_EQ(b.value("unitPrice").toDouble(), 45.5);
  EXPECT_EQ(b.value("discountValue").toDouble(), 1.0);
  // 2 times 45.50, with the discount of 1 reported apart and not subtracted.
  EXPECT_EQ(b.value("orderTotalValue").toDouble(), 91.0);
  EXPECT_EQ(b.value("sequenceNumber").toInt(), 2);
  const QJsonArray vendas = QJsonDocument::fromJson(Campo(0, "dlkauto").toUtf8()).object().value("vendas").toArray();
  ASSERT_EQ(vendas.size(), 2);
  EXPECT_EQ(vendas[0].toObject().value("Servico").toString(), "VW.1010");
  // This text comes from OFI_MAODEOBRA: the semicolon of 'TROCA; DE OLEO' turns into a space,
  // which leaves two in a row.
  EXPECT_EQ(vendas[0].toObject().value("Descricao").toString(), "TROCA  DE OLEO");
  EXPECT_EQ(vendas[1].toObject().value("Quantidade").toDouble(), 2.0);
  // For labour the detail gives the unit price as stored. Taking off the discount, as is done for
  // parts, would have given 45.
  EXPECT_EQ(vendas[1].toObject().value("Valor").toDouble(), 45.5);
}

TEST_F(DataLakeTest, EveryCompanyUsesTheDataLake) {
  // Company 1 has a row, while 0 and 99 have none, so the answer does not depend on the company
  // being registered.
  for (int empresa : {0, 1, 99}) EXPECT_TRUE(Servidor().UtilizaDataLake(empresa)) << empresa;
}

TEST_F(DataLakeTest, TestDealershipPostsAsDemonstracaoAndNoLogWithoutTheMarker) {
  NotaDePecas();
  // The word "teste" in the trading name makes the export post under a fixed company name instead
  // of the registered one.
  db->Exec("update GER_REVENDA set NOME_FANTASIA = 'Revenda teste'");
  funcoes->EnviaSoldItemsDataLake(1, 2, 4321, "1", "V01", 0, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_EQ(Campo(0, "company"), "Demonstracao");
  // LigaLog was not called, so the post went out but no log file was made.
  EXPECT_TRUE(Log().isEmpty());
  // An invoice without lines posts nothing.
  funcoes->EnviaSoldItemsDataLake(1, 2, 9999, "1", "V01", 0, 0);
  Servidor().AguardaEnviosDataLake();
  // Recebidas accumulates over the test, so a count that stays at 1 means that the second call
  // added nothing.
  EXPECT_EQ(dlk->Recebidas.size(), 1);
}

// The form's "company" is the trading name cleaned for transmission; the log names the
// dealership by its trading name as registered.
TEST_F(DataLakeTest, TheLogNamesTheDealershipByItsTradingNameAsRegistered) {
  LigaLog();
  NotaDePecas();
  // The name has accents and an ampersand. In the form the accents are dropped and "&" becomes
  // "e"; the log keeps both.
  db->Exec("update GER_REVENDA set NOME_FANTASIA = ?", {QString::fromUtf8("Revenda São José & Cia")});
  funcoes->EnviaSoldItemsDataLake(1, 2, 4321, "1", "V01", 0, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_EQ(Campo(0, "company"), "Revenda Sao Jose e Cia");
  const QString log = Log();
  // The closing bracket of the line's prefix and the line break are part of the text searched for,
  // so a cut or extended name would not match.
  EXPECT_TRUE(log.contains(QString::fromUtf8("]-> Empresa: [Revenda São José & Cia]\n"))) << log.toStdString();
}

TEST_F(DataLakeTest, CustomersAreMarkedOnlyAfterTheDataLakeTookThem) {
  LigaLog();
  Cliente(700, "ANA", "98765432100");
  Cliente(701, "BIA", "00012345678");
  Status = 500;
  funcoes->EnviaCustomersDataLake(1, 2, 0);
  Servidor().AguardaEnviosDataLake();
  // The post did arrive, so the missing marks come from the status of the answer and not from a
  // failed connection.
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_EQ(Marcados(), 0) << "a refused post marks nothing";
  EXPECT_TRUE(Log().contains("Erro ao enviar Quarn DLK: [ok-500]")) << Log().toStdString();

  // The refused send left both flags at 'N', which is all the next call needs to pick the same
  // customers up again.
  Status = 200;
  funcoes->EnviaCustomersDataLake(1, 2, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 2);
  EXPECT_EQ(Campo(1, "operacao"), "customers");
  const QJsonArray clientes = QJsonDocument::fromJson(Campo(1, "bodyJson").toUtf8()).array();
  ASSERT_EQ(clientes.size(), 2) << "the next call sends them again";
  EXPECT_EQ(Marcados(), 2);
  // The date is written together with the flag, for both customers.
  EXPECT_EQ(db->Count("FAT_CLIENTE", "DTA_ENVIADO_DATALAKE is not null"), 2);
  // The order of the customers is not assumed, so the right one is picked by its id. If it is
  // missing, the object stays empty and the expectations below fail.
  QJsonObject ana;
  for (const auto& c : clientes)
    if (c.toObject().value("databaseId").toString() == "700") ana = c.toObject();
  EXPECT_EQ(ana.value("cpf").toString(), "98765432100");
  EXPECT_EQ(ana.value("birthDate").toString(), "1980-05-17T00:00:00Z");
  EXPECT_EQ(ana.value("rg").toString(), "12345");
  // Country code, area code and number are joined. The phones and the e-mails are lists even when
  // there is one of each.
  EXPECT_EQ(ana.value("phones").toArray(), QJsonArray({"+551133334444"}));
  EXPECT_EQ(ana.value("emails").toArray(), QJsonArray({"x@exemplo.com.br"}));
  EXPECT_EQ(ana.value("addresses").toArray()[0].toObject().value("zipcode").toString(), "001001000");

  // Nothing pending: no post.
  funcoes->EnviaCustomersDataLake(1, 2, 0);
  // The wait matters most when nothing is expected: without it the count could still be 2 simply
  // because a wrong post had not arrived yet.
  Servidor().AguardaEnviosDataLake();
  EXPECT_EQ(dlk->Recebidas.size(), 2);
}

TEST_F(DataLakeTest, AnHttpAddressOrAnUnreachablePeerMarksNothing) {
  LigaLog();
  Cliente(700, "ANA", "98765432100");
  // Same host and port with another scheme, so the address itself is the reason for the refusal.
  const QString semTls = dlk->Base().replace("https://", "http://");
  // The second address is well formed but has no server expected on its port, so it fails at the
  // connection instead of at the check of the scheme.
  for (const QString& url : {semTls, QStringLiteral("https://127.0.0.1:1")}) {
    SCOPED_TRACE(url.toStdString());
    db->Exec("update GER_EMPRESA set URL_DATALAKE = ?", {url});
    // In this path a failure ends in the log and does not reach the caller. The library calls
    // tested at the end of the suite do throw.
    EXPECT_NO_THROW(funcoes->EnviaCustomersDataLake(1, 2, 0));
    Servidor().AguardaEnviosDataLake();
    EXPECT_EQ(Marcados(), 0);
  }
  EXPECT_TRUE(dlk->Recebidas.isEmpty());
  const QString log = Log();
  // One error for each of the two addresses. The closing line is counted too, since it has to be
  // written after a failure as well.
  EXPECT_EQ(log.count("Erro ao enviar Quarn DLK: ["), 2) << log.toStdString();
  EXPECT_TRUE(log.contains(QString::fromUtf8("não é HTTPS")));
  EXPECT_EQ(log.count("===== Fim Envio Quarn DLK ====="), 2);
}

// The data lake answers 307 to another HTTPS origin (trusted as well): the customers' form is not
// handed over there, nothing is marked as sent, and the log says why.
TEST_F(DataLakeTest, ARedirectOfThePostToAnotherOriginSendsNothingThereAndMarksNothing) {
  LigaLog();
  Cliente(700, "ANA", "98765432100");
  // The second server uses the same trusted certificate, so what stops the form is the change of
  // origin and not the TLS check.
  TServidorWebTeste fora(s_cert->ConfiguracaoServidor());
  fora.Responde = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "ok"}; };
  // The lambda refers to the local server fora, so the send has to finish before the test ends;
  // the wait below sees to that.
  dlk->Responde = [&fora](const TRequisicaoWeb& r) {
    // A 307 asks the client to repeat the same method and body at the new address, so following it
    // would hand the customers' data to the other server.
    TRespostaWeb w{307, ""};
    w.Cabecalhos.append({"Location", fora.Base().toUtf8() + r.Caminho});
    return w;
  };
  funcoes->EnviaCustomersDataLake(1, 2, 0);
  Servidor().AguardaEnviosDataLake();
  // One request: the original post reached the first server and was not repeated there.
  EXPECT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_TRUE(fora.Recebidas.isEmpty()) << fora.Recebidas.value(0).Corpo.toStdString();
  EXPECT_EQ(Marcados(), 0);
  const QString log = Log();
  EXPECT_TRUE(log.contains("Erro ao enviar Quarn DLK: [Redirecionamento recusado")) << log.toStdString();
  EXPECT_TRUE(log.contains(fora.Base() + "/datalake/restregistra.php")) << log.toStdString();
  // The redirect is not logged as a reply. The log holds the error with the refused destination
  // instead.
  EXPECT_FALSE(log.contains("Retorno: ")) << log.toStdString();
}

TEST_F(DataLakeTest, ProductsWithCategoryAndGroupAreMarkedAfterTheirPost) {
  db->Exec("insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, DES_CATEGORIA) values (1, 3, 'FILTROS')");
  // A group is identified by brand as well as number, so the part below needs the same brand to
  // find it.
  db->Exec("insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 'VW', 4, 'MOTOR')");
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, POSICAO_FISCAL, "
           "UNIDADE_MEDIDA, COD_EAN_GTIN, MARCA, CATEGORIA, GRUPO, ENVIADO_DATALAKE) values (1, 201, 'FILTRO-9', "
           "'FILTRO DE AR', '99', 'PC', '7890000000017', 'VW', '3', 4, 'N')");
  // This part is pending like the other one, with its flag at 'N'. Having no category or group is
  // what leaves it out.
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, MARCA, "
           "ENVIADO_DATALAKE) values (1, 202, 'SEM-CAT', 'SEM CATEGORIA', 'VW', 'N')");
  // A 4xx answer has to count as a refusal just as the 500 used elsewhere does.
  Status = 422;
  funcoes->EnviaItemEstoqueDataLake(1, 2, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE", "ENVIADO_DATALAKE = 'S'"), 0);
  Status = 200;
  funcoes->EnviaItemEstoqueDataLake(1, 2, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 2);
  EXPECT_EQ(Campo(1, "operacao"), "products");
  const QJsonArray itens = QJsonDocument::fromJson(Campo(1, "bodyJson").toUtf8()).array();
  ASSERT_EQ(itens.size(), 1) << "a part without category or group is never exported";
  const QJsonObject p = itens[0].toObject();
  // Two digits are too few for an NCM, so zeros are sent. The four-digit one of the sold-items
  // test gave its first two digits instead.
  EXPECT_EQ(p.value("NCM").toString(), "00000000");
  EXPECT_EQ(p.value("categories").toArray(), QJsonArray({"FILTROS"}));
  // Products give the GTIN as a list, while sold items and inventories give it as a text.
  EXPECT_EQ(p.value("gtin").toArray(), QJsonArray({"7890000000017"}));
  EXPECT_EQ(p.value("productCode").toString(), "FILTRO-9");
  EXPECT_EQ(p.value("productBrand").toString(), "VW");
  EXPECT_EQ(p.value("storeBrand").toString(), "VW");
  // The CNPJ of the dealership row, ending in 262, where the sold items use that of the session.
  EXPECT_EQ(p.value("storeCnpj").toString(), "11222333000262");
  // One row and not two: the part that was left out is not marked either, so it stays pending.
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE", "ENVIADO_DATALAKE = 'S' and DTA_ENVIADO_DATALAKE is not null"), 1);
  // Sent: the batch has nothing left; the part's own call exports it again.
  funcoes->EnviaItemEstoqueDataLake(1, 2, 0);
  Servidor().AguardaEnviosDataLake();
  EXPECT_EQ(dlk->Recebidas.size(), 2);
  // A third argument of 0 means the pending batch. A part number exports that part whatever its
  // flag, so this one goes although it was already sent.
  funcoes->EnviaItemEstoqueDataLake(1, 2, 201);
  Servidor().AguardaEnviosDataLake();
  EXPECT_EQ(dlk->Recebidas.size(), 3);
}

TEST_F(DataLakeTest, StoresPendingAreMarkedAfterTheirPostAndTheGivenOneAlwaysGoes) {
  // The kind of street is looked up and put in front of the name: TIPOVIA 1 with 'DIREITA' gives
  // "RUA DIREITA".
  db->Exec("insert into GER_TIPOVIA (TIPOVIA, DES_TIPOVIA) values (1, 'RUA')");
  // The CEP is stored with seven digits on purpose; the export pads it on the left to eight,
  // "01001000".
  db->Exec("update GER_REVENDA set ENVIADO_DATALAKE = 'N', RAZAO_SOCIAL = 'Revenda Modelo Ltda', CIDADE = 'SAO PAULO', "
           "BAIRRO = 'CENTRO', NRO_ENDERECO = '100', UF = 'SP', ENDERECO = 'DIREITA', CEP = '1001000', TIPOVIA = 1, "
           "COD_CNAE_FISCAL = '4511101', INSC_ESTADUAL = '111222333', INSC_MUNICIPAL = '998877'");
  // The dealership's e-mail and telephone come from its customer record, 500, and not from
  // GER_REVENDA.
  db->Exec("update FAT_CLIENTE set E_MAIL_TRABALHO = 'loja-sem-arroba', DDD_TELEFONE = '11', TELEFONE = '30304040' "
           "where CLIENTE = 500");
  // Dealership 3 starts out as sent, so the counts of marks below begin at 1. It has no CNAE,
  // which the last expectation of the test relies on.
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME, CNPJ, ENVIADO_DATALAKE) values (1, 3, 'Enviada', "
           "'11222333000343', 'S')");
  Status = 500;
  // The arguments are company and dealership, and dealership 0 means those pending.
  funcoes->EnviaStoresDataLake(1, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_EQ(db->Count("GER_REVENDA", "ENVIADO_DATALAKE = 'S'"), 1) << "a refused post marks nothing";
  Status = 200;
  funcoes->EnviaStoresDataLake(1, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 2);
  EXPECT_EQ(Campo(1, "operacao"), "stores");
  const QJsonArray lojas = QJsonDocument::fromJson(Campo(1, "bodyJson").toUtf8()).array();
  ASSERT_EQ(lojas.size(), 1) << "the dealership already sent stays out of the batch";
  const QJsonObject l = lojas[0].toObject();
  const QJsonObject e = l.value("addresses").toArray()[0].toObject();
  EXPECT_EQ(e.value("addressType").toString(), "billing");
  EXPECT_EQ(e.value("street").toString(), "RUA DIREITA");
  EXPECT_EQ(e.value("zipcode").toString(), "01001000");
  EXPECT_EQ(e.value("number").toString(), "100");
  EXPECT_EQ(l.value("cnae").toArray(), QJsonArray({"4511101"}));
  EXPECT_EQ(l.value("cnpj").toString(), "11222333000262");
  EXPECT_EQ(l.value("emails").toArray(), QJsonArray({"loja-sem-arroba"})) << "stores do not test e-mails";
  EXPECT_EQ(l.value("phones").toArray(), QJsonArray({"+551130304040"}));
  EXPECT_EQ(l.value("municipalRegistration").toString(), "998877");
  EXPECT_EQ(l.value("stateRegistration").toString(), "111222333");
  EXPECT_EQ(l.value("name").toString(), "Revenda Modelo Ltda");
  EXPECT_EQ(l.value("tradingName").toString(), "Revenda Modelo");
  // Just dealership 2 has both flag and date, as dealership 3 was inserted with the flag alone.
  // Counting by flag on the next line gives 2.
  EXPECT_EQ(db->Count("GER_REVENDA", "ENVIADO_DATALAKE = 'S' and DTA_ENVIADO_DATALAKE is not null"), 1);
  EXPECT_EQ(db->Count("GER_REVENDA", "ENVIADO_DATALAKE = 'S'"), 2);
  // Nothing pending: no post; the given dealership goes whatever its flag.
  funcoes->EnviaStoresDataLake(1, 0);
  Servidor().AguardaEnviosDataLake();
  EXPECT_EQ(dlk->Recebidas.size(), 2);
  funcoes->EnviaStoresDataLake(1, 3);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 3);
  // A dealership without a CNAE has no such key, not an empty list.
  EXPECT_FALSE(QJsonDocument::fromJson(Campo(2, "bodyJson").toUtf8()).array()[0].toObject().contains("cnae"));
}

TEST_F(DataLakeTest, SoldItemsOfAPeriodGoWithoutDetailAndAreNotSentTwice) {
  NotaDePecas();
  // The period export needs the transaction type registered and the header columns set below. The
  // export of a single invoice works on the same rows without them.
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V01', 'S', 'N')");
  db->Exec("update FAT_MOVIMENTO_CAPA set STATUS = 'F', CANCELAR = 'C', DTA_ENTRADA_SAIDA = '2026-12-15', "
           "ENVIADO_DATALAKE = 'N'");
  const TDateTime inicio = DateTimeFromQDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
  const TDateTime fim = DateTimeFromQDateTime(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
  // Outside the period: nothing.
  funcoes->EnviaSoldItemsFullDataLake(1, 2, inicio, inicio);
  Servidor().AguardaEnviosDataLake();
  EXPECT_TRUE(dlk->Recebidas.isEmpty());
  Status = 500;
  funcoes->EnviaSoldItemsFullDataLake(1, 2, inicio, fim);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  // The refusal leaves the header unmarked, so the same period can be asked for again and finds
  // the invoice.
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "ENVIADO_DATALAKE = 'S'"), 0);
  Status = 200;
  funcoes->EnviaSoldItemsFullDataLake(1, 2, inicio, fim);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 2) << "a refused export goes again";
  EXPECT_EQ(Campo(1, "operacao"), "sold-items");
  EXPECT_FALSE(Formulario(1).hasQueryItem("dlkauto")) << "no sale detail in the period export";
  EXPECT_FALSE(Formulario(1).hasQueryItem("origem"));
  EXPECT_EQ(QJsonDocument::fromJson(Campo(1, "bodyJson").toUtf8()).array().size(), 2);
  // The mark sits on the header, so an invoice of two lines gives one.
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "ENVIADO_DATALAKE = 'S'"), 1);
  funcoes->EnviaSoldItemsFullDataLake(1, 2, inicio, fim);
  Servidor().AguardaEnviosDataLake();
  EXPECT_EQ(dlk->Recebidas.size(), 2) << "an invoice the data lake took is not sent again";
}

TEST_F(DataLakeTest, ProductInventoriesOfAPeriodCarryTheAvailableStockAndTheEndOfThePeriod) {
  NotaDePecas();
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V01', 'S', 'N')");
  db->Exec("update FAT_MOVIMENTO_CAPA set STATUS = 'F', CANCELAR = 'C', DTA_ENTRADA_SAIDA = '2026-12-15'");
  // Just part 101 gets a public price; it is the one reported as "price" below.
  db->Exec("update PEC_ITEM_ESTOQUE set PRECO_PUBLICO_ATUAL = 31.9 where ITEM_ESTOQUE = 101");
  // Available stock is the book quantity less the quantities held for other ends: 10 - 1 - 2 = 7,
  // with the zeros leaving it unchanged.
  db->Exec("update PEC_ITEM_REVENDA set QTD_CONTABIL = 10, QTD_NEGOCIACAO = 1, QTD_ALOCADA = 2, QTD_ORCADA = 0, "
           "QTD_LITIGIO = 0, QTD_TERCEIROS = 0, QTD_CONFERENCIA = 0, QTD_COMPROMETIDA = 0, QTD_BOUTIQUE = 0 where "
           "ITEM_ESTOQUE = 101");
  // Here 1 - 3 gives -2, which the export must not pass on as a negative stock.
  db->Exec("update PEC_ITEM_REVENDA set QTD_CONTABIL = 1, QTD_NEGOCIACAO = 3 where ITEM_ESTOQUE = 102");
  const TDateTime inicio = DateTimeFromQDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
  const TDateTime fim = DateTimeFromQDateTime(QDateTime(QDate(2026, 12, 20), QTime(0, 0)));
  funcoes->EnviaProductInventoriesDataLake(1, 2, inicio, fim);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_EQ(Campo(0, "operacao"), "product-inventories");
  EXPECT_EQ(Campo(0, "referenceDate"), "2026-12-20") << "the end of the period";
  const QJsonArray itens = QJsonDocument::fromJson(Campo(0, "bodyJson").toUtf8()).array();
  ASSERT_EQ(itens.size(), 2);
  // The two lines may come in either order, so they are told apart by product code; whatever is
  // not FILTRO-1 goes to vela.
  QJsonObject filtro, vela;
  for (const auto& i : itens)
    (i.toObject().value("productCode").toString() == "FILTRO-1" ? filtro : vela) = i.toObject();
  EXPECT_EQ(filtro.value("stock").toDouble(), 7.0);
  EXPECT_EQ(vela.value("stock").toDouble(), 0.0) << "a negative available stock reports 0";
  EXPECT_EQ(filtro.value("price").toDouble(), 31.9);
  EXPECT_EQ(filtro.value("gtin").toString(), "7891234567895");
  EXPECT_FALSE(vela.contains("gtin"));
  // Midnight shows that the time comes from the entry or exit date set above, and not from the
  // processing time of 10:20:30.
  EXPECT_EQ(filtro.value("datetime").toString(), "2026-12-15T00:00:00Z");
  EXPECT_EQ(filtro.value("currency").toString(), "BRL");
  EXPECT_EQ(filtro.value("storeCnpj").toString(), "11222333000262");
  // Both parts are marked, the one reporting 0 as well, and the date written is the end of the
  // period and not the moment of the send.
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA", "ENVIADO_DATALAKE = 'S' and DTA_ENVIADO_DATALAKE = '2026-12-20 00:00:00'"),
            2);
}

// The maker's libraries verify the peer against the process's default TLS authorities.
// The sold items of one invoice as the data lake took them: the lines of its body.
QJsonArray LinhasEnviadas(const QString& corpo) { return QJsonDocument::fromJson(corpo.toUtf8()).array(); }

// A vehicle invoice: one unit at its total; the discount carries the relieved ICMS on a sale, and
// the vehicle detail has the purchase side from the vehicle's entry invoice, the plate and the
// chassis.
TEST_F(DataLakeTest, AVehicleInvoiceGivesItsVehicleLineAndTheVehicleDetail) {
  Cliente(600, "JOSE", "12345678901");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_ENTREGA) values (700, 'MONTADORA', 'J', '01001000')");
  // The supplier's document has punctuation and a leading zero, and both are lost when it is
  // reported as a number: 1234567000189.
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (700, '01.234.567/0001-89')");
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) values "
           "(1, 2, 11, 5403)");
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO) values (1, 61)");
  // The two transaction types differ just in their subtype, N and D, which decides whether the
  // relieved ICMS is added to the discount.
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V02', 'S', 'N')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V03', 'S', 'D')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'GOL', 'GOL 1.0')");
  // The _NFENTRADA columns carry the full key of the invoice by which the vehicle came in, number
  // 900. The purchase date, value and supplier are found through them.
  db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, NOVO_USADO, POSICAO_FISCAL, COD_EAN_GTIN, "
           "EMPRESA_NFENTRADA, REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, "
           "TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA) values (1, 77, '9BWZZZ377VT004251', 'GOL', 'N', "
           "'87032310', '7890000000017', 1, 2, 900, '1', 'E01', 0)");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, PLACA) values (1, '9BWZZZ377VT004251', 'ABC1D23')");
  // This entry invoice supplies the purchase side. Its customer, 700, is the supplier, and its
  // total of 70000 differs from the sale's 85000.
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CLIENTE, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL) values (1, 2, 900, '1', 'E01', 0, 700, '2026-11-02', "
           "70000)");
  // Both invoices have a discount of 1000 and a relieved ICMS of 500. Subtype N reports 1000 + 500
  // = 1500 and subtype D just the 1000.
  const struct {
    int Numero;
    const char* Tipo;
    double Desconto;  // the line's discount as the data lake gets it
  } casos[] = {{5001, "V02", 1500}, {5002, "V03", 1000}};
  int envio = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Numero);
    // The contact takes the number of the invoice, so the two cases get separate contacts without
    // a further column in the table.
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, ?, 'V')", {c.Numero});
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, CLIENTE, CONTATO, DTA_PROCESSAMENTO, TIPO_NF, COD_MODELO_NF_USOFISCAL, "
             "TOT_NOTA_FISCAL) values (1, 2, ?, '1', ?, 0, 600, ?, '2026-12-15 10:20:30', 'S', '55', 85000)",
             {c.Numero, c.Tipo, c.Numero});
    db->Exec("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_TOTAL, VAL_DESCONTO, ICMS_DESONERADO, "
             "CODTRIBUTACAO_VEICULO, CODFISCAL_OPERACAO) values (1, 2, ?, '1', ?, 0, 1, 77, 85000, 1000, 500, 61, 11)",
             {c.Numero, c.Tipo});
    funcoes->EnviaSoldItemsDataLake(1, 2, c.Numero, "1", c.Tipo, c.Numero, 0);
    Servidor().AguardaEnviosDataLake();
    // Requests pile up over the loop, so envio is at once the number received before this case and
    // the index of its own request.
    ASSERT_EQ(dlk->Recebidas.size(), envio + 1);
    const QJsonArray linhas = LinhasEnviadas(Campo(envio, "bodyJson"));
    ASSERT_EQ(linhas.size(), 1);
    const QJsonObject l = linhas[0].toObject();
    // A vehicle is identified by its number in the stock, 77; the chassis travels as a field of
    // the form.
    EXPECT_EQ(l.value("productCode").toString(), "77");
    EXPECT_EQ(l.value("productName").toString(), "GOL 1.0");
    EXPECT_EQ(l.value("NCM").toString(), "87032310");
    EXPECT_EQ(l.value("cfop").toString(), "5403");
    EXPECT_EQ(l.value("quantity").toDouble(), 1.0);
    EXPECT_EQ(l.value("unit").toString(), "UN");
    // With one unit, price and total are the same, and the discount is not taken off either of
    // them.
    EXPECT_EQ(l.value("unitPrice").toDouble(), 85000.0);
    EXPECT_EQ(l.value("orderTotalValue").toDouble(), 85000.0);
    EXPECT_EQ(l.value("discountValue").toDouble(), c.Desconto);
    EXPECT_EQ(l.value("gtin").toString(), "7890000000017");
    EXPECT_EQ(l.value("sequenceNumber").toInt(), 1);
    EXPECT_EQ(Campo(envio, "origem"), "V");
    EXPECT_EQ(Campo(envio, "placa"), "ABC1D23");
    EXPECT_EQ(Campo(envio, "chassi"), "9BWZZZ377VT004251");
    const QJsonArray vendas =
        QJsonDocument::fromJson(Campo(envio, "dlkauto").toUtf8()).object().value("vendas").toArray();
    ASSERT_EQ(vendas.size(), 1);
    const QJsonObject v = vendas[0].toObject();
    // Eight keys are expected and the eight lines below name them, so a key added to the detail
    // makes this fail.
    EXPECT_EQ(v.keys().size(), 8);
    EXPECT_EQ(v.value("NovoUsado").toString(), "N");
    EXPECT_EQ(v.value("DataEntrada").toString(), "2026-11-02");
    EXPECT_EQ(v.value("ValorCompra").toDouble(), 70000.0);
    EXPECT_EQ(v.value("ValorVenda").toDouble(), 85000.0);
    EXPECT_EQ(v.value("Fornecedor").toString(), "1234567000189") << "the supplier's document as a number";
    // The supplier shares the CEP of the others, which is why both municipalities come out equal.
    EXPECT_EQ(v.value("MunicipioFornecedor").toString(), "3550308");
    EXPECT_EQ(v.value("Cliente").toString(), "12345678901");
    EXPECT_EQ(v.value("MunicipioCliente").toString(), "3550308");
    ++envio;
  }
}

// A repurchase invoice reports, by the edition code, the lines the brand's repurchase table ties
// to it (the substitute part when one was recorded); a GM repurchase also needs its entry invoice.
TEST_F(DataLakeTest, ARepurchaseInvoiceGivesTheLinesOfItsRepurchases) {
  NotaDePecas();
  // Invoice 800 is the entry invoice that the repurchases point to. Number 801, used further down,
  // is never inserted.
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR) values (1, 2, 800, '1', 'E01', 0)");
  // The order of the cases matters: the last one marks the invoice for the Cumpas process, and the
  // mark is not taken back.
  const struct {
    const char* Marca;
    const char* Tabela;
    const char* Linhas;  // the product codes reported
  } casos[] = {{"GM", "GMC_RECOMPRA", "F.1,V.2"},
               {"MBB", "MBB_RECOMPRA", "F.1,V.2"},
               {"CUMI", "CUM_PARTNET", "F.1,V.2"},
               {"CUMI", "CUM_CUMPAS_PEDIDO_ITENS", "F.1,V.2"}};  // a note of the Cumpas process
  int envio = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Tabela);
    apl->SetMarca(c.Marca);
    const bool gm = QString(c.Tabela) == "GMC_RECOMPRA";
    const bool cummins = QString(c.Marca) == "CUMI";
    // With this mark the lines are taken from CUM_CUMPAS_PEDIDO_ITENS. The CUM_PARTNET rows of the
    // case before are still there and are not read.
    if (QString(c.Tabela) == "CUM_CUMPAS_PEDIDO_ITENS")
      db->Exec("update FAT_MOVIMENTO_CAPA set PROCESSO_CUMMINS = 'C' where NUMERO_NOTA_FISCAL = 4321");
    // One helper hides the two table layouts. The situation is given as 'E' or 'C' and translated
    // where the table uses other letters; notaEntrada counts for the first brand alone.
    auto recompra = [&](int id, int item, const QVariant& substituto, const char* situacao, int ordem,
                        int notaEntrada) {
      // The part column gets item + id, that is 102, 557 and 104, and the substitute column the
      // real part, so F.1 and V.2 can come out in order just from the substitute. 'E' becomes N
      // for the first row and T for the second, two situations that both count.
      if (cummins)  // keyed by order and part; any of the open situations counts
        db->Exec(QString("insert into %1 (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, ITEM_SUBSTITUTO_CUMMINS, "
                         "SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, "
                         "ORDEM_NOTA_SAIDA) values (1, 2, ?, ?, ?, ?, 4321, '1', 'V01', 0, ?)")
                     .arg(c.Tabela),
                 {QString::number(id), item + id, substituto.isNull() ? QVariant(item) : substituto,
                  *situacao == 'E' ? (id == 1 ? "N" : "T") : "C", ordem});
      else
        db->Exec(QString("insert into %1 (EMPRESA, REVENDA, RECOMPRA, ITEM_ESTOQUE, ITEM_SUBSTITUTO, SITUACAO_ITEM, "
                         "NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, "
                         "ORDEM_NOTA_SAIDA) values (1, 2, ?, ?, ?, ?, 4321, '1', 'V01', 0, ?)")
                     .arg(c.Tabela),
                 {id, item, substituto, situacao, ordem});
      // The entry key is added by a second statement because just this table gets it here.
      if (gm)
        db->Exec("update GMC_RECOMPRA set NUMERO_NOTA_ENTRADA = ?, SERIE_NOTA_ENTRADA = '1', TIPO_TRANSACAO_ENTRADA "
                 "= 'E01', CONTADOR_ENTRADA = 0 where RECOMPRA = ?",
                 {notaEntrada, id});
    };
    recompra(1, 101, QVariant(), "E", 1, 800);  // the part repurchased
    // Part 555 is not registered, so the code V.2 can come from the substitute alone.
    recompra(2, 555, 102, "E", 2, 800);         // its substitute was sold
    // Same part and line as the first row, so if its situation were accepted F.1 would appear
    // twice.
    recompra(3, 101, QVariant(), "C", 1, 800);  // another situation: not a repurchase line
    funcoes->EnviaSoldItemsDataLake(1, 2, 4321, "1", "V01", 0, 0);
    Servidor().AguardaEnviosDataLake();
    ASSERT_EQ(dlk->Recebidas.size(), envio + 1);
    QStringList codigos;
    for (const QJsonValue& l : LinhasEnviadas(Campo(envio, "bodyJson")))
      codigos << l.toObject().value("productCode").toString();
    // F.1 is the edition code of the part whose public code, FILTRO-1, the ordinary sale reports.
    EXPECT_EQ(codigos.join(','), c.Linhas) << "always the edition code";
    EXPECT_FALSE(Formulario(envio).hasQueryItem("dlkauto")) << "a repurchase has no sale detail";
    ++envio;
    if (gm) {
      // Without its entry invoice a GM repurchase gives nothing: an empty document is not posted.
      db->Exec("update GMC_RECOMPRA set NUMERO_NOTA_ENTRADA = 801");
      funcoes->EnviaSoldItemsDataLake(1, 2, 4321, "1", "V01", 0, 0);
      Servidor().AguardaEnviosDataLake();
      // envio has already been advanced, so equality means that this last call posted nothing.
      EXPECT_EQ(dlk->Recebidas.size(), envio);
    }
  }
}

// A free-discount invoice reports its lines as typed: a coded part by its edition code, another
// line by its own code, else its municipal service code; no unit reads "UN".
TEST_F(DataLakeTest, AFreeDiscountInvoiceGivesItsTypedLines) {
  NotaDePecas();
  // This header has what the other lacks: an access key, reported as the order id, and a second
  // discount column. The two are added, 1 + 2 = 3, for orderDiscountValue.
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CLIENTE, DTA_PROCESSAMENTO, TIPO_NF, NFE_CHAVE_ACESSO, COD_MODELO_NF_USOFISCAL, VALDESCONTO, "
           "VALDESCONTO_MO) values (1, 2, 4400, '1', 'V01', 0, 600, '2026-12-15 10:20:30', 'E', "
           "'42261211222333000262550010000044001000044000', '55', 1, 2)");
  // The helper fixes the discount at 0.5, tax code 60 and operation 10, and leaves open what
  // decides the code, unit and price of a line.
  auto linha = [this](int ordem, const char* tipo, const char* codigo, const char* descricao, const QVariant& unidade,
                      double qtd, double total, const QVariant& municipal) {
    db->Exec("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM, TIPO, CODIGO_ITEM, DESCRICAO, UNIDADE_MEDIDA, QUANTIDADE, "
             "VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, PREF_COD_MUNICIPAL, CODIGO_TRIBUTACAO, CODFISCAL_OPERACAO) values "
             "(1, 2, 4400, '1', 'V01', 0, ?, ?, ?, ?, ?, ?, ?, 0.5, ?, 60, 10)",
             {ordem, tipo, codigo, descricao, unidade, qtd, total, municipal});
  };
  // The typed code is the public code of part 101, so the line takes over that part's edition
  // code, NCM and GTIN. Its price is 30 / 2 = 15.
  linha(1, "I", "FILTRO-1", "FILTRO DE OLEO", "PC", 2, 30, QVariant());
  // No part has this code, so it is reported as typed, with zeros for the NCM and no GTIN. The
  // null unit becomes "UN".
  linha(2, "I", "SEM-CADASTRO", "PECA AVULSA", QVariant(), 3, 10, QVariant());
  // With an empty code the municipal service code, 1401, takes its place. The total of 0 checks
  // that a price of 0 is still reported.
  linha(3, "S", "", "SERVICO DE TERCEIRO", QVariant(), 1, 0, "1401");
  funcoes->EnviaSoldItemsDataLake(1, 2, 4400, "1", "V01", 0, 0);
  Servidor().AguardaEnviosDataLake();
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  const QJsonArray linhas = LinhasEnviadas(Campo(0, "bodyJson"));
  ASSERT_EQ(linhas.size(), 3);
  // A null Gtin means that the key has to be absent, which is tested apart from the value at the
  // end of the loop.
  const struct {
    const char *Codigo, *Nome, *Ncm, *Unidade;
    double Quantidade, Unitario, Total;
    const char* Gtin;
  } esperado[] = {{"F.1", "FILTRO DE OLEO", "84212300", "PC", 2, 15, 30, "7891234567895"},
                  {"SEM-CADASTRO", "PECA AVULSA", "00000000", "UN", 3, 10.0 / 3, 10, nullptr},
                  {"1401", "SERVICO DE TERCEIRO", "00000000", "UN", 1, 0, 0, nullptr}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QJsonObject l = linhas[i].toObject();
    EXPECT_EQ(l.value("productCode").toString(), esperado[i].Codigo);
    EXPECT_EQ(l.value("productName").toString(), esperado[i].Nome);
    EXPECT_EQ(l.value("NCM").toString(), esperado[i].Ncm);
    EXPECT_EQ(l.value("unit").toString(), esperado[i].Unidade);
    EXPECT_EQ(l.value("quantity").toDouble(), esperado[i].Quantidade);
    // 10 / 3 has no exact decimal form, so the price is compared within 0.001 and the others
    // exactly.
    EXPECT_NEAR(l.value("unitPrice").toDouble(), esperado[i].Unitario, 0.001);
    EXPECT_EQ(l.value("orderTotalValue").toDouble(), esperado[i].Total);
    EXPECT_EQ(l.value("discountValue").toDouble(), 0.5);
    EXPECT_EQ(l.value("orderDiscountValue").toDouble(), 3.0);
    EXPECT_EQ(l.value("sequenceNumber").toInt(), i + 1);
    EXPECT_EQ(l.value("orderId").toString(), "42261211222333000262550010000044001000044000")
        << "an entry note's access key";
    if (esperado[i].Gtin)
      EXPECT_EQ(l.value("gtin").toString(), esperado[i].Gtin);
    else
      EXPECT_FALSE(l.contains("gtin"));
  }
  EXPECT_FALSE(Formulario(0).hasQueryItem("dlkauto")) << "a free-discount invoice has no sale detail";
}

// For calls that go through the library: they post before returning, so there is no wait, and
// their failures reach the caller as exceptions. The base fixture adds the certificate to
// TCustomIdHTTP alone, so confianca extends the trust to the library for the length of one test.
class DataLakeBibliotecaTest : public DataLakeTest {
 protected:
  void SetUp() override {
    DataLakeTest::SetUp();
    // The return inside the base SetUp ends that function and not this one, so the same test is
    // needed again here.
    if (IsSkipped() || HasFatalFailure()) return;
    confianca.emplace(s_cert->Certificado);
  }
  void TearDown() override {
    // The added trust ends before the base takes down the server. On a SetUp that stopped early
    // the optional is empty and reset does nothing.
    confianca.reset();
    DataLakeTest::TearDown();
  }
  // An optional lets SetUp and TearDown decide when the trust begins and ends, instead of the
  // construction of the fixture.
  std::optional<TConfiancaTeste> confianca;
};

TEST_F(DataLakeBibliotecaTest, AVehicleAndALabourServiceReachTheDataLakeThroughTheLibrary) {
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'GOL', 'GOL 1.0')");
  db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, NOVO_USADO, POSICAO_FISCAL) values (1, 77, "
           "'9BWZZZ377VT004251', 'GOL', 'N', '87032100')");
  db->Exec("insert into OFI_MAODEOBRA (EMPRESA, MAODEOBRA, DES_RESUMIDA) values (1, 15, 'TROCA DE OLEO')");
  db->Exec("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 900, 15)");
  // The vehicle number is given as text here, while the labour service below takes a number.
  funcoes->EnviaVeiculoDataLake(1, 2, "77");
  funcoes->EnviaMaoDeObraDataLake(1, 2, 900);
  // The two requests are counted straight after the calls, in the order in which they were made.
  ASSERT_EQ(dlk->Recebidas.size(), 2);
  EXPECT_EQ(dlk->Recebidas[0].Caminho, "/datalake/restregistra.php");
  EXPECT_EQ(Campo(0, "operacao"), "vehicles");
  EXPECT_EQ(Campo(0, "tecnologia"), "CLIENTSERVER");
  EXPECT_EQ(Campo(0, "CNPJ"), "11222333000262");
  const QJsonObject v = QJsonDocument::fromJson(Campo(0, "bodyJson").toUtf8()).array()[0].toObject();
  EXPECT_EQ(v.value("chassis").toString(), "9BWZZZ377VT004251");
  EXPECT_EQ(v.value("modelDescription").toString(), "GOL 1.0");
  EXPECT_EQ(v.value("domain").toString(), "modelo");
  EXPECT_EQ(Campo(1, "operacao"), "labour-services");
  const QJsonObject m = QJsonDocument::fromJson(Campo(1, "bodyJson").toUtf8()).array()[0].toObject();
  EXPECT_EQ(m.value("description").toString(), "TROCA DE OLEO");
  // The labour number found through OFI_SERVICO, not the service number 900 that was passed in.
  EXPECT_EQ(m.value("labourCode").toString(), "15");

  // The library's failures reach the caller: an unknown vehicle, a refused post, an http address.
  EXPECT_THROW(funcoes->EnviaVeiculoDataLake(1, 2, "78"), Exception);
  Status = 500;
  // Written as a try block because EXPECT_THROW would not check the message; ADD_FAILURE covers
  // the case of no exception.
  try {
    funcoes->EnviaVeiculoDataLake(1, 2, "77");
    ADD_FAILURE() << "a refused post raises";
  } catch (const Exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "Erro ao enviar Quarn DLK: [ok-500]");
  }
  // Changing the address comes last, since later library posts in this test would be refused as
  // well.
  db->Exec("update GER_EMPRESA set URL_DATALAKE = ?", {dlk->Base().replace("https://", "http://")});
  EXPECT_THROW(funcoes->EnviaMaoDeObraDataLake(1, 2, 900), Exception);
  // Two accepted posts and the one answered with 500. The unknown vehicle and the http address
  // failed without reaching the server.
  EXPECT_EQ(dlk->Recebidas.size(), 3);
}

TEST_F(DataLakeBibliotecaTest, TheCustomerLookupGivesTheDataLakesReplyUnchanged) {
  dlk->Responde = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"nome":"JOSE","cpf":"12345678901"})"}; };
  // The address is an argument here and not read from the company row. The punctuation of the
  // document is removed before it is sent, as the "cpf" field below shows.
  EXPECT_EQ(funcoes->BuscaClienteDataLake("123.456.789-01", "ana", "11222333000181", dlk->Base()),
            R"({"nome":"JOSE","cpf":"12345678901"})");
  ASSERT_EQ(dlk->Recebidas.size(), 1);
  EXPECT_EQ(dlk->Recebidas[0].Caminho, "/datalake/restconsulta.php");
  EXPECT_EQ(Campo(0, "cpf"), "12345678901");
  EXPECT_EQ(Campo(0, "usuario"), "ana");
  EXPECT_EQ(Campo(0, "CNPJ"), "11222333000181");
  dlk->Responde = [](const TRequisicaoWeb&) { return TRespostaWeb{404, "nao encontrado"}; };
  // An answer of 404 is raised and not returned, so a caller cannot mistake its text for a
  // customer.
  EXPECT_THROW(funcoes->BuscaClienteDataLake("12345678901", "ana", "11222333000181", dlk->Base()), std::exception);
  // The http address is refused here too, although it was passed in by the caller.
  EXPECT_THROW(funcoes->BuscaClienteDataLake("12345678901", "ana", "11222333000181",
                                             dlk->Base().replace("https://", "http://")),
               std::exception);
}

}  // namespace
