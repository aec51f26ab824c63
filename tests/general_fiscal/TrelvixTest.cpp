// The payment hub's client against a local HTTPS hub (certificate made at start, verified by the
// client): the token, the pre-checkout order checked member by member, the signed cancellation,
// the order query, the refusals and an unreachable hub; the hub log never holds a secret.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "util/CustomIdHTTP.h"

namespace {

// Runs the payment calls against a TLS server in the same process. Each test seeds the
// dealership's addresses with that server's base address, calls the server module, then looks at
// three places: the returned text, the requests in hub->Recebidas and the day's log file. The
// certificate is shared by the suite, while the hub, the log folder and the database rows are set
// up for each test.
class TrelvixTest : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "hub", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    // The certificate object goes before the folder that holds its files.
    s_cert.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The list of accepted authorities is static and so shared by all clients in the process. It
    // is emptied first, so that the suite's certificate is the only one added.
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({s_cert->Certificado});
    // The hub must exist before the dealership row is written, since the addresses stored there
    // are built from its base address.
    hub = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    // The handler captures the fixture, so the hub has to be destroyed while the fixture is still
    // alive; TearDown does this first.
    hub->Responde = [this](const TRequisicaoWeb& r) { return Hub(r); };
    apl->SetPastaPrograma(pasta.path());
    apl->SetLoginUsuario(QStringLiteral("ana"));
    // Company 1 and dealership 2 of the session select the credentials row inserted below.
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Empresa')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME, USR_TRELVIX, PWD_TRELVIX, URL_CREDENCIAL_TRELVIX, "
             "URL_ENVIO_PAGTO_TRELVIX, URL_BUSCA_PAGTO_TRELVIX, URL_LOJA_TRELVIX) values (1, 2, 'Filial', 'cliente', "
             "'segredo-hub', ?, ?, ?, 'https://loja.exemplo/carrinho')",
             {hub->Base() + "/oauth/token", hub->Base() + "/api/precheckout", hub->Base() + "/api/orders/checkout"});
  }
  void TearDown() override {
    // Stops the hub before anything its handler uses. The pointer is empty when SetUp left early,
    // and reset does nothing then.
    hub.reset();
    // Leaves no test certificate accepted by later tests in the same process.
    TCustomIdHTTP::ClearCACertificates();
    FuncoesGeraisTeste::TearDown();
  }
  // Answers like the hub, with its checks in order. The token route wants the Basic pair and the
  // exact form body; the routes after it want the bearer token first, so a wrong token gives 401
  // even for an unknown path. Only order 1_2_55_1 exists, and other orders fall through to the
  // 404.
  TRespostaWeb Hub(const TRequisicaoWeb& r) {
    if (r.Caminho == "/oauth/token") {
      if (r.Cabecalho("Authorization") != "Basic " + QByteArray("cliente:segredo-hub").toBase64() ||
          r.Corpo != "grant_type=client_credentials")
        return {401, R"({"error":"invalid_client"})"};
      return {200, R"({"access_token":"tok-123456","token_type":"Bearer","expires_in":3600})"};
    }
    if (r.Cabecalho("Authorization") != "Bearer tok-123456") return {401, R"({"error":"token"})"};
    if (r.Caminho == "/api/precheckout") return {200, R"({"requestId":"req-9","url":"https://pagar/abc"})"};
    if (r.Caminho == "/api/orders/checkout/1_2_55_1") return {200, R"({"status":"PAID"})"};
    if (r.Caminho == "/api/sales/cancel") return {200, R"({"canceled":true})"};
    return {404, R"({"message":"Pedido não encontrado"})"};
  }
  // Reads the log of the current day from the program folder set in SetUp. A file that can't be
  // opened gives an empty text.
  QString Log() const {
    QFile f(pasta.path() + "/QuarnTrelvix_" + QDate::currentDate().toString("yyyyMMdd") + ".log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Looks for the hub password, the access token and the cancellation key. An empty log would pass
  // too, so the tests also check that expected lines are present.
  void SemSegredosNoLog() {
    const QString log = Log();
    for (const char* s : {"segredo-hub", "tok-123456", "chave-secreta"})
      EXPECT_FALSE(log.contains(QString::fromLatin1(s))) << s << "\n" << log.toStdString();
  }
  // Builds a data packet from column definitions and rows. Values are assigned by position, so
  // each row must follow the column order. With no rows the packet still carries its columns,
  // which is how an order without installments is made.
  static TDataPacket Pacote(const QList<std::pair<const char*, TFieldType>>& campos, const QList<QVariantList>& linhas) {
    TClientDataSet cds;
    // Text columns get a length of 60; the other types take none.
    for (const auto& [nome, tipo] : campos) cds.FieldDefs().Add(nome, tipo, tipo == ftString ? 60 : 0);
    cds.CreateDataSet();
    for (const QVariantList& l : linhas) {
      cds.Append();
      for (int i = 0; i < l.size(); ++i) cds.Fields()[i]->SetValue(l[i]);
      // Each row is posted before the next Append, so the packet taken at the end holds finished
      // rows.
      cds.Post();
    }
    return cds.Data();
  }
  // Service order 55 of customer 600 (billing address), seller 8, and counter attendance 70.
  void OrdemDeServico() {
    // The values are awkward on purpose of the checks: a padded name with double quotes, a postal
    // code that lost its leading zero, and a delivery address that must not be sent because
    // ENDERECO_COBRANCA is 2.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, DTA_CADASTRO, DDD_TELEFONE, TELEFONE, DDD_CELULAR, "
             "CELULAR, ENDERECO_COBRANCA, CEP_COBRANCA, LOGRADOURO_COBRANCA, MUNICIPIO_COBRANCA, UF_COBRANCA, "
             "CEP_ENTREGA, LOGRADOURO_ENTREGA) values (600, ' JOSE \"ZE\" SILVA ', 'F', '2020-03-04', '11', '33334444', "
             "'11', '988887777', 2, '1001000', ' RUA DIREITA ', 'SAO PAULO', 'SP', '2002000', 'OUTRA')");
    // The CPF has ten digits here and must reach the hub with eleven.
    db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, CPF, DTA_NASCIMENTO) values (600, '1234567890', '1980-05-17')");
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 70, 600)");
    // Order 55 reaches its customer and its seller through contact 70, the same contact that the
    // counter attendance test uses directly.
    db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 55, 70)");
    db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR) values (1, 2, 70, 8)");
    db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 8, 'CARLOS')");
  }
  // Two lines worth 51 + 9 = 60, with a discount of 1 on the first. The second description is a
  // parameter so that a test can leave it blank.
  TDataPacket Itens(const QString& segunda = "VELA") {
    return Pacote({{"COD_ITEM", ftString}, {"DES_ITEM", ftString}, {"QTDE", ftFloat}, {"VAL_UNITARIO", ftFloat},
                   {"VAL_TOTAL", ftFloat}, {"VAL_DESCONTO", ftFloat}},
                  {{"F-1", "FILTRO \"A\"", 2.0, 25.5, 51.0, 1.0}, {"V-2", segunda, 1.0, 9.0, 9.0, 0.0}});
  }
  TDataPacket Parcelas(int n = 2) {
    QList<QVariantList> l;
    // Two installments of 29.5 make 59, the 60 of the items less the discount of 1.
    for (int i = 1; i <= n; ++i) l << QVariantList{i, 29.5};
    return Pacote({{"PARCELA", ftInteger}, {"VALOR", ftFloat}}, l);
  }

  // Static, because SetUpTestSuite runs before any fixture object exists.
  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificadoTeste> s_cert;
  std::unique_ptr<TServidorWebTeste> hub;
  QTemporaryDir pasta;
};
std::unique_ptr<QTemporaryDir> TrelvixTest::s_pasta;
std::unique_ptr<TCertificadoTeste> TrelvixTest::s_cert;

TEST_F(TrelvixTest, TheTokenReplyComesBackUnchangedAndItsTokenIsMaskedInTheLog) {
  // Dealership 9 of company 9 is not in the database; success shows that the session's pair was
  // used.
  EXPECT_EQ(Servidor().AutenticacaoTrelvix(9, 9),
            R"({"access_token":"tok-123456","token_type":"Bearer","expires_in":3600})")
      << "the session's dealership authenticates, whatever the arguments";
  ASSERT_EQ(hub->Recebidas.size(), 1);
  EXPECT_TRUE(hub->Recebidas[0].Cabecalho("Content-Type").startsWith("application/x-www-form-urlencoded"));
  const QString log = Log();
  for (const char* l : {"===== Autenticação Trelvix =====", "Envio: grant_type=client_credentials", "Retorno: {",
                        "===== Fim Autenticação Trelvix ====="})
    EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l << "\n" << log.toStdString();
  EXPECT_TRUE(log.contains("[ana ")) << "lines carry the session login";
  SemSegredosNoLog();
}

TEST_F(TrelvixTest, ARefusedLoginGivesTheHubsErrorBodyAndALogLineWithoutSecrets) {
  // The wrong password still contains "segredo-hub", so the check for secrets catches it as well.
  db->Exec("update GER_REVENDA set PWD_TRELVIX = 'segredo-hub-errado'");
  // An HTTP refusal raises nothing: the caller gets the body of the 401 as the result.
  EXPECT_EQ(Servidor().AutenticacaoTrelvix(1, 2), R"({"error":"invalid_client"})");
  const QString log = Log();
  EXPECT_TRUE(log.contains(QString::fromUtf8(R"(Erro ao Solicitar Autenticação Trelvix [{"error":"invalid_client"}])")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QString::fromUtf8("===== Fim Autenticação Trelvix =====")));
  SemSegredosNoLog();
}

TEST_F(TrelvixTest, ThePreCheckoutOrderIsBuiltFromThePacketsAndTheDatabase) {
  OrdemDeServico();
  const QString r = Servidor().PreCheckoutTrelvix(1, 2, 55, "tok-123456", " ze@exemplo.com.br ", 60.0, 1.0,
                                                  Parcelas(), Itens(), "O");
  // The reply of the hub with merchantOrderId put in front. The number is company, dealership,
  // order and a sequence: 1, 2, 55 and 1.
  EXPECT_EQ(r, R"({"merchantOrderId":"1_2_55_1","requestId":"req-9","url":"https://pagar/abc"})");
  ASSERT_EQ(hub->Recebidas.size(), 1);
  const TRequisicaoWeb& req = hub->Recebidas[0];
  EXPECT_EQ(req.Caminho, "/api/precheckout");
  EXPECT_TRUE(req.Cabecalho("Content-Type").startsWith("application/json"));
  // Compared as raw text, since a parsed object no longer shows the order in which members were
  // sent.
  EXPECT_TRUE(req.Corpo.startsWith(R"({"urlReturn":"","urlShoppingCart":"https://loja.exemplo/carrinho",)"))
      << req.Corpo.toStdString();
  // Also raw text: once parsed, 60.00 and 60 are the same number, and the two decimals could not
  // be checked.
  EXPECT_TRUE(req.Corpo.contains(R"("totalAmount":60.00,"shippingAmount":0.00,"taxAmount":0.00,"discontAmount":1.00)"));
  const QJsonObject d = QJsonDocument::fromJson(req.Corpo).object();
  ASSERT_FALSE(d.isEmpty()) << req.Corpo.toStdString();
  // The eight are the three addresses, order, customer, address, credit and seller, so the totals
  // checked above are nested and not at the top level.
  EXPECT_EQ(d.keys().size(), 8);
  EXPECT_EQ(d.value("urlPaymentTimer").toString(), "https://loja.exemplo/carrinho");
  const QJsonObject o = d.value("order").toObject();
  EXPECT_EQ(o.value("merchantOrderId").toString(), "1_2_55_1");
  EXPECT_EQ(o.value("purchasedAt").toString(), QDate::currentDate().toString("yyyy-MM-dd"));
  const QJsonArray itens = o.value("itemsOrder").toArray();
  ASSERT_EQ(itens.size(), 2);
  const QJsonObject i = itens[0].toObject();
  EXPECT_EQ(i.value("code").toString(), "F-1");
  EXPECT_EQ(i.value("description").toString(), "FILTRO  A ") << "double quotes become blanks";
  EXPECT_EQ(i.value("quantity").toDouble(), 2.0);
  EXPECT_EQ(i.value("unitAmount").toDouble(), 25.5);
  // The line total is sent before the discount: 2 x 25.5 = 51, with the 1 given separately.
  EXPECT_EQ(i.value("subTotal").toDouble(), 51.0);
  EXPECT_EQ(i.value("discontAmount").toDouble(), 1.0);
  EXPECT_EQ(i.value("category").toString(), "517");
  EXPECT_EQ(i.value("sku").toString(), "CDG2345");
  const QJsonObject c = d.value("customer").toObject();
  // The customer's name is trimmed but keeps its double quotes, escaped in the JSON, unlike an
  // item description.
  EXPECT_EQ(c.value("name").toString(), R"(JOSE "ZE" SILVA)");
  // 1234567890 is filled with a zero on the left to eleven digits.
  EXPECT_EQ(c.value("cpfCnpj").toString(), "01234567890");
  EXPECT_EQ(c.value("document").toString(), "01234567890");
  EXPECT_EQ(c.value("email").toString(), "ze@exemplo.com.br");
  EXPECT_EQ(c.value("cellPhone").toString(), "11-988887777");
  EXPECT_EQ(c.value("phone").toString(), "11-33334444");
  EXPECT_EQ(c.value("idCustomer").toString(), "600");
  EXPECT_EQ(c.value("birthday").toString(), "1980-05-17");
  EXPECT_EQ(c.value("createdAt").toString(), "2020-03-04");
  const QJsonObject e = d.value("address").toArray()[0].toObject();
  EXPECT_EQ(e.value("type").toString(), "both");
  // 1001000 is filled to 01001000 and then split after the fifth digit.
  EXPECT_EQ(e.value("zipCode").toString(), "01001-000") << "the billing address when ENDERECO_COBRANCA = 2";
  EXPECT_EQ(e.value("address").toString(), "RUA DIREITA");
  EXPECT_EQ(e.value("city").toString(), "SAO PAULO");
  EXPECT_EQ(e.value("state").toString(), "SP");
  const QJsonObject cr = d.value("credit").toObject();
  EXPECT_EQ(cr.value("acceptedBrand").toArray().size(), 14);
  const QJsonArray parcelas = cr.value("installments").toArray();
  ASSERT_EQ(parcelas.size(), 2);
  EXPECT_EQ(parcelas[1].toObject().value("installment").toInt(), 2);
  EXPECT_EQ(parcelas[1].toObject().value("amount").toDouble(), 29.5);
  // The default of true makes a missing member fail, so the hub must have been sent an explicit
  // false.
  EXPECT_FALSE(parcelas[1].toObject().value("withInterest").toBool(true));
  const QJsonObject s = d.value("seller").toObject();
  EXPECT_EQ(s.value("idSeller").toString(), "8");
  EXPECT_EQ(s.value("name").toString(), "CARLOS");
  // The seeded seller has no registration date, and this fixed one is sent.
  EXPECT_EQ(s.value("createdAt").toString(), "2000-01-01");
  const QString log = Log();
  for (const char* l : {"===== Inicio Pré-Checkout Trelvix====", "NroOS: [1_2_55]", "Token: [*****]", "Dados: [{",
                        "Resposta: [{\"merchantOrderId\":\"1_2_55_1\"", "===== Fim Pré-Checkout Trelvix ====="})
    EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l;
  SemSegredosNoLog();

  // A counter attendance, no installments: "installments": [], and the sequence moved on.
  Servidor().PreCheckoutTrelvix(1, 2, 70, "tok-123456", "ze@exemplo.com.br", 9.0, 0, Parcelas(0), Itens(), "B");
  ASSERT_EQ(hub->Recebidas.size(), 2);
  const QJsonObject b = QJsonDocument::fromJson(hub->Recebidas[1].Corpo).object();
  // Same numbering with contact 70 in place of the order, and 2 because the first call used up 1.
  EXPECT_EQ(b.value("order").toObject().value("merchantOrderId").toString(), "1_2_70_2");
  EXPECT_TRUE(b.value("credit").toObject().value("installments").toArray().isEmpty());
  // Contact 70 leads to customer 600 without passing through a service order.
  EXPECT_EQ(b.value("customer").toObject().value("idCustomer").toString(), "600");
  // The log label follows the kind of document: NroOS for "O", Atendimento for "B".
  EXPECT_TRUE(Log().contains("Atendimento: [1_2_70]"));
}

TEST_F(TrelvixTest, ALineWithoutDescriptionPostsNothingAndTheSequenceStillAdvances) {
  OrdemDeServico();
  // A description of blanks counts as missing, and the error comes back as text and not as an
  // exception.
  EXPECT_EQ(Servidor().PreCheckoutTrelvix(1, 2, 55, "tok-123456", "", 60, 0, Parcelas(), Itens("  "), "O"),
            QString::fromUtf8("Erro: Peça/Serviço sem descrição informada"));
  // One bad line stops the whole order before any request is made.
  EXPECT_TRUE(hub->Recebidas.isEmpty());
  // The refusal kept its number: the next order takes the one after it.
  const QString r = Servidor().PreCheckoutTrelvix(1, 2, 55, "outro-token", "", 60, 0, Parcelas(), Itens(), "O");
  // The unknown token makes the hub answer 401, and its body is passed on without a
  // merchantOrderId in front.
  EXPECT_EQ(r, R"({"error":"token"})") << "the hub's refusal is the result";
  ASSERT_EQ(hub->Recebidas.size(), 1);
  // The number ends in 2 because the refused call above had already taken 1.
  EXPECT_EQ(QJsonDocument::fromJson(hub->Recebidas[0].Corpo).object().value("order").toObject().value(
                "merchantOrderId").toString(),
            "1_2_55_2");
  EXPECT_TRUE(Log().contains(QString::fromUtf8(R"(Erro ao Solicitar Pré-Checkout Trelvix [{"error":"token"}])")));
}

TEST_F(TrelvixTest, TheCancellationIsSignedAndPostedToTheSalesRoute) {
  const QString r = Servidor().EnviaCancelTrelvix(1, 2, "tok-123456", "chave-secreta", "1_2_55_1", "req-9");
  EXPECT_EQ(r, R"({"canceled":true})");
  ASSERT_EQ(hub->Recebidas.size(), 1);
  // The cancel address has no column of its own. It comes from the order query address, with
  // "/orders/checkout" replaced by "/sales/cancel".
  EXPECT_EQ(hub->Recebidas[0].Caminho, "/api/sales/cancel");
  // The signed text is the order number, the transaction type 6 and the key, joined without
  // separators.
  const QString assinatura = TdmFuncoesGeraisServer::CalculaSha256Hex("1_2_55_16chave-secreta");
  // Checks the server's digest against Qt's own, so the expected signature does not rest on the
  // function under test.
  EXPECT_EQ(assinatura, QString::fromLatin1(QCryptographicHash::hash("1_2_55_16chave-secreta",
                                                                     QCryptographicHash::Sha256)
                                                .toHex()));
  EXPECT_EQ(assinatura.size(), 64);
  // A change of one digit in the order number must change the signature.
  EXPECT_NE(assinatura, TdmFuncoesGeraisServer::CalculaSha256Hex("1_2_55_26chave-secreta"));
  // The whole body is compared byte for byte, which fixes the member order and keeps
  // transactionType a number without quotes.
  EXPECT_EQ(hub->Recebidas[0].Corpo, QStringLiteral(R"({"signature":"%1","requestId":"req-9","merchantOrderId":)"
                                                    R"("1_2_55_1","transactionType":6})")
                                         .arg(assinatura)
                                         .toUtf8());
  const QString log = Log();
  // The signature may be logged, while the key that went into it may not.
  EXPECT_TRUE(log.contains("Signature      : [" + assinatura + "]"));
  EXPECT_TRUE(log.contains("Token          : [*****]"));
  SemSegredosNoLog();
  // An order query address without "/orders/checkout" is used unchanged.
  db->Exec("update GER_REVENDA set URL_BUSCA_PAGTO_TRELVIX = ?", {hub->Base() + "/api/sales/cancel"});
  EXPECT_EQ(Servidor().EnviaCancelTrelvix(1, 2, "tok-123456", "chave-secreta", "1_2_55_1", "req-9"),
            R"({"canceled":true})");
}

TEST_F(TrelvixTest, TheOrderQueryGivesTheReplyOrTheHubsErrorBody) {
  // The order number is appended to the configured address as a last path segment.
  EXPECT_EQ(Servidor().BuscaPagamentoTrelvix(1, 2, 55, "tok-123456", "1_2_55_1"), R"({"status":"PAID"})");
  // The hub doesn't know 1_2_55_9, so its 404 body is the result, with no exception.
  EXPECT_EQ(Servidor().BuscaPagamentoTrelvix(1, 2, 55, "tok-123456", "1_2_55_9"),
            QString::fromUtf8(R"({"message":"Pedido não encontrado"})"));
  ASSERT_EQ(hub->Recebidas.size(), 2);
  EXPECT_EQ(hub->Recebidas[0].Metodo, "GET");
  const QString log = Log();
  EXPECT_TRUE(log.contains(QString::fromUtf8(R"(Erro ao Solicitar Get-Order Trelvix [{"message":"Pedido não encontrado"}])")));
  // The closing line is written for the failed query as well as for the good one.
  EXPECT_EQ(log.count("===== Fim Get-Order Trelvix ====="), 2);
  SemSegredosNoLog();
}

TEST_F(TrelvixTest, AnUnreachableHubRaisesAfterTheClosingLogLines) {
  // Nothing in the test listens on port 1. Changing the query address also moves the cancel call,
  // which derives its address from it.
  db->Exec("update GER_REVENDA set URL_BUSCA_PAGTO_TRELVIX = 'https://127.0.0.1:1/api/orders/checkout', "
           "URL_CREDENCIAL_TRELVIX = 'https://127.0.0.1:1/oauth/token'");
  // No reply exists to hand back, so a failed connection raises, where an HTTP error would return
  // its body.
  EXPECT_ANY_THROW(Servidor().BuscaPagamentoTrelvix(1, 2, 55, "tok-123456", "1_2_55_1"));
  EXPECT_ANY_THROW(Servidor().EnviaCancelTrelvix(1, 2, "tok-123456", "chave-secreta", "1_2_55_1", "req-9"));
  EXPECT_ANY_THROW(Servidor().AutenticacaoTrelvix(1, 2));
  const QString log = Log();
  // The token call has to be the last of the three for the log to end with its closing line.
  EXPECT_TRUE(log.trimmed().endsWith(QString::fromUtf8("===== Fim Autenticação Trelvix =====")));
  EXPECT_EQ(log.count("===== Fim Get-Order Trelvix ====="), 1);
  EXPECT_EQ(log.count("===== Fim Cancel Trelvix ====="), 1);
  SemSegredosNoLog();
}

// The hub is reached over HTTPS only: with plain http addresses (a capture server on 127.0.0.1)
// the token, pre-checkout, order-query and cancel calls each raise before any header is built;
// the peer receives nothing, and the hub log holds the refusal naming the address, the closing
// lines and no secret.
TEST_F(TrelvixTest, APlainHttpHubAddressIsRefusedBeforeAnythingIsSent) {
  // Built without a certificate configuration, so it serves plain http.
  TServidorWebTeste captura;
  // Replies with success to anything, so a call that got through would return normally and be
  // reported below.
  captura.Responde = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"access_token":"x"})"}; };
  const QString base = captura.Base();
  // The test proves nothing unless the address really is plain http, so it stops here otherwise.
  ASSERT_TRUE(base.startsWith("http://127.0.0.1:"));
  db->Exec(
      "update GER_REVENDA set URL_CREDENCIAL_TRELVIX = ?, URL_ENVIO_PAGTO_TRELVIX = ?, URL_BUSCA_PAGTO_TRELVIX = ?",
      {base + "/oauth/token", base + "/api/precheckout", base + "/api/orders/checkout"});
  OrdemDeServico();
  // Each case pairs a call with the address its refusal must name and the line that must close its
  // log block.
  struct {
    const char* Nome;
    std::function<QString()> Chama;
    QString Endereco;
    const char* Fim;
  } casos[] = {
      {"token", [this] { return Servidor().AutenticacaoTrelvix(1, 2); }, base + "/oauth/token",
       "===== Fim Autenticação Trelvix ====="},
      {"pre-checkout",
       [this] {
         return Servidor().PreCheckoutTrelvix(1, 2, 55, "tok-123456", "ze@exemplo.com.br", 60.0, 1.0, Parcelas(),
                                              Itens(), "O");
       },
       base + "/api/precheckout", "===== Fim Pré-Checkout Trelvix ====="},
      {"order query", [this] { return Servidor().BuscaPagamentoTrelvix(1, 2, 55, "tok-123456", "1_2_55_1"); },
       base + "/api/orders/checkout", "===== Fim Get-Order Trelvix ====="},
      {"cancel",
       [this] { return Servidor().EnviaCancelTrelvix(1, 2, "tok-123456", "chave-secreta", "1_2_55_1", "req-9"); },
       base + "/api/sales/cancel", "===== Fim Cancel Trelvix ====="},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    const QString recusa =
        QString::fromUtf8("Endereço do hub de pagamentos recusado: [%1] não é HTTPS.").arg(c.Endereco);
    try {
      c.Chama();
      // Reached only when the call returns, that is, when the address was accepted.
      ADD_FAILURE() << "the call went on";
    } catch (const EIdHTTPProtocolException&) {
      // An HTTP error means that a peer was contacted and replied, which is a failure even though
      // the call raised.
      ADD_FAILURE() << "an HTTP answer";
    } catch (const std::exception& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), recusa);
    }
    const QString log = Log();
    // The log grows over the four cases, so the search starts from the end to find the latest
    // refusal.
    const qsizetype linha = log.lastIndexOf(recusa);
    EXPECT_GE(linha, 0) << log.toStdString();
    // Searching from the refusal onwards ignores closing lines of earlier calls; a missing line
    // gives -1 and fails.
    EXPECT_GT(log.indexOf(QString::fromUtf8(c.Fim), linha), linha) << "the closing lines follow the refusal";
  }
  EXPECT_TRUE(captura.Recebidas.isEmpty());
  // The TLS hub stays silent too, so no call fell back to it.
  EXPECT_TRUE(hub->Recebidas.isEmpty());
  SemSegredosNoLog();
  // In clear, the Basic pair would begin with the user name and a colon.
  EXPECT_FALSE(Log().contains("cliente:")) << "no credential pair either";
}

}  // namespace
