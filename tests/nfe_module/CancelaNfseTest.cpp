// The cancellation of a service note through the NFS-e connector library, against a local HTTPS
// provider: what the request carries, what the answer gives back, and the failures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <optional>

#include "NfeModuloTeste.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/support/CertificadoTeste.h"

namespace nfe_cancela_nfse_test {

// One certificate serves the whole suite, while each test gets its own HTTPS provider and its own
// rows for one dealership, one cancellation reason and one service note. A test sets
// provedor->Responde, calls CancelaNFSe and then reads provedor->Recebidas to see what was sent.
class CancelaNfseTest : public NfeModuloTeste {
 protected:
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    // The certificate carries the loopback address as its name, so a client that checks the host
    // can accept a server on 127.0.0.1.
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "nfse", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    // The certificate was generated inside the folder, so it goes first and the folder after it.
    s_cert.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    NfeModuloTeste::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before its objects are used. GoogleTest still calls TearDown afterwards, which
    // is why the resets there must work on members that were never filled.
    if (IsSkipped() || HasFatalFailure()) return;
    confianca.emplace(s_cert->Certificado);
    provedor = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    // CancelaNFSe receives no company or dealership, so these values have to match the rows
    // inserted below (EMPRESA 1, REVENDA 2).
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetUsuario(7);
    // The rows form a chain: the dealership points to client 900, the client to postal code
    // 88010000, and that code to municipality 4205407. A changed key has to be changed in both
    // places it appears.
    db->Exec("INSERT INTO FAT_CEP (CEP, UF, COD_MUNICIPIO) VALUES (88010000, 'SC', '4205407')");
    db->Exec(
        "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, CEP_ENTREGA) VALUES (900, 'Revenda Teste', 'J', 'SC', "
        "88010000)");
    // The issue and cancellation addresses have different paths on the same server, so the path
    // received shows which column was used. They are bound as parameters because the server's base
    // address is known only at run time.
    db->Exec(
        "INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, CNPJ, CLIENTE, NFE_CERTIFICADO, INSC_MUNICIPAL, "
        "NFE_SERVICO_URL_SAIDA, NFE_SERVICO_URL_CANCEL, NFSE_MODELO_LAYOUT, NFSE_EMPRESA_SERVICO, NFS_AEDF, "
        "USUARIO_NFSE) VALUES (1, 2, 'Revenda Teste', '11222333000181', 900, 'A1B2C3', '123456-7', ?, ?, 'ABRASF', "
        "'Prestadora Municipal', 'AEDF-99', 'prestador')",
        {provedor->Base() + QStringLiteral("/nfse/emissao"), provedor->Base() + QStringLiteral("/nfse/cancelamento")});
    db->Exec("INSERT INTO GER_MOTIVO_CAN_NFSE (CODIGO, DESCRICAO) VALUES ('2', 'Serviço não prestado')");
    // The note refers to reason 2, the row inserted just above, so its description can be found
    // when the request is built.
    InsereNotaServico(QStringLiteral("2"));
  }
  void TearDown() override {
    // The library file is a static setting that outlives the fixture. Without this line a path
    // chosen by one test would carry over to the next.
    TdmNotaFiscalEletronicaServer::DefineArquivoConectorNfse(QString());
    provedor.reset();
    confianca.reset();
    NfeModuloTeste::TearDown();
  }

  // Service note 55 series "S" of transaction "S01", counter 0, with the provider's key (its
  // characters 8-27 are "  000000000000004521") and the reason code given.
  void InsereNotaServico(const QString& Motivo) {
    db->Exec(
        "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CLIENTE, STATUS, DTA_ENTRADA_SAIDA, NFSE_CHAVE_ACESSO, NFE_PROTOCOLO_EMISSAO, "
        "NFE_JUSTIFICA_CANCEL) VALUES (1, 2, 55, 'S', 'S01', 0, 900, 'F', '2026-12-15', "
        "'4205407  000000000000004521XK9Q', 'PRT-7788', ?)",
        {Motivo});
  }

  // The index must be below the number of requests received, so the tests that read a request
  // assert the count first. A body that is not a JSON object gives an empty object, whose fields
  // all read as empty strings.
  QJsonObject Pedido(int i = 0) const { return QJsonDocument::fromJson(provedor->Recebidas.at(i).Corpo).object(); }

  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificadoTeste> s_cert;
  std::unique_ptr<TServidorWebTeste> provedor;
  std::optional<TConfiancaTeste> confianca;
};

std::unique_ptr<QTemporaryDir> CancelaNfseTest::s_pasta;
std::unique_ptr<TCertificadoTeste> CancelaNfseTest::s_cert;

TEST_F(CancelaNfseTest, TheRequestCarriesTheDealershipTheNoteAndTheReasonToTheCancellationAddress) {
  provedor->Responde = [](const TRequisicaoWeb&) {
    return TRespostaWeb{200, R"({"Cancelada":true,"Status":"100","Descricao":"Cancelamento homologado"})"};
  };
  // Both strings start with text, so the values checked below must have been written by the call.
  QString descricao = "antes", status = "antes";
  EXPECT_TRUE(nfe->CancelaNFSe(descricao, status, "S", "S01", 55, 0));
  EXPECT_EQ(status, "100");
  EXPECT_EQ(descricao, "Cancelamento homologado");
  // ASSERT rather than EXPECT, because the next lines take the first element of the list.
  ASSERT_EQ(provedor->Recebidas.size(), 1);
  const TRequisicaoWeb& r = provedor->Recebidas.at(0);
  EXPECT_EQ(r.Metodo, "POST");
  EXPECT_EQ(r.Caminho, "/nfse/cancelamento");
  EXPECT_EQ(r.Cabecalho("X-Quarn-Formato"), "QuarnNfseCancelamento/1.0");
  const QJsonObject p = Pedido();
  EXPECT_EQ(p.value("Formato").toString(), "QuarnNfseCancelamento");
  EXPECT_EQ(p.value("Municipio").toString(), "4205407");
  EXPECT_EQ(p.value("ModeloLayout").toString(), "ABRASF");
  EXPECT_EQ(p.value("EmpresaServico").toString(), "Prestadora Municipal");
  EXPECT_EQ(p.value("Certificado").toString(), "A1B2C3");
  EXPECT_EQ(p.value("Cnpj").toString(), "11222333000181");
  EXPECT_EQ(p.value("InscricaoMunicipal").toString(), "123456-7");
  EXPECT_EQ(p.value("Numero").toString(), "000000000000004521");  // characters 8-27, trimmed
  EXPECT_EQ(p.value("Serie").toString(), "S");
  EXPECT_EQ(p.value("Aedf").toString(), "AEDF-99");
  EXPECT_EQ(p.value("Usuario").toString(), "prestador");
  // The password field carries the NFS_AEDF value as well; the same column fills both Aedf and
  // Senha.
  EXPECT_EQ(p.value("Senha").toString(), "AEDF-99");
  EXPECT_EQ(p.value("Motivo").toString(), QString::fromUtf8("Serviço não prestado"));
  // Both reason texts come from the one description of reason 2, while the code itself travels
  // separately in MotivoCodigo.
  EXPECT_EQ(p.value("MotivoComplemento").toString(), QString::fromUtf8("Serviço não prestado"));
  EXPECT_EQ(p.value("MotivoCodigo").toString(), "2");
  EXPECT_EQ(p.value("Protocolo").toString(), "PRT-7788");
  EXPECT_EQ(p.value("UrlEmissao").toString(), provedor->Base() + "/nfse/emissao");
  // The note's date column has no time of day, so the request gives it as midnight, without an
  // offset.
  EXPECT_EQ(p.value("DataEmissao").toString(), "2026-12-15T00:00:00");
}

// One provider behaviour and the result it must lead to. Nome becomes part of the test's name, so
// it has to be unique in the list and hold only letters, digits or underscores.
struct TCasoCancelaNfse {
  const char* Nome;
  int Http;
  QByteArray Resposta;
  // When true, the server drops the connection, and the HTTP status and the body of the case do
  // not matter.
  bool Derruba;
  bool Esperado;
  const char* Status;
  const char* Descricao;  // start of the description
};

class CancelaNfseRespostaTest : public CancelaNfseTest, public ::testing::WithParamInterface<TCasoCancelaNfse> {};

TEST_P(CancelaNfseRespostaTest, TheProvidersAnswerGivesTheResultStatusAndDescription) {
  const TCasoCancelaNfse c = GetParam();
  // The handler holds its own copy of the case and does not depend on a reference staying valid.
  provedor->Responde = [c](const TRequisicaoWeb&) {
    TRespostaWeb r{c.Http, c.Resposta};
    r.Derruba = c.Derruba;
    return r;
  };
  QString descricao, status;
  EXPECT_EQ(nfe->CancelaNFSe(descricao, status, "S", "S01", 55, 0), c.Esperado);
  EXPECT_EQ(status, QString::fromUtf8(c.Status));
  EXPECT_TRUE(descricao.startsWith(QString::fromUtf8(c.Descricao))) << descricao.toStdString();
  // At least one, not exactly one: the count is left open in case the request is sent again after
  // a dropped connection.
  EXPECT_GE(provedor->Recebidas.size(), 1);
}

// The provider's own status is passed on, whether it comes as a number (100 becomes the text 100)
// or as text (E79). The connector's own codes cover the rest: 9100 for an HTTP error as well as
// for no answer, and 9300 for a body that is not JSON. A refusal with HTTP 200 still gives false.
INSTANTIATE_TEST_SUITE_P(
    Casos, CancelaNfseRespostaTest,
    ::testing::Values(
        TCasoCancelaNfse{"Confirmada", 200, R"({"Cancelada":true,"Status":100,"Descricao":"Cancelada"})", false, true,
                         "100", "Cancelada"},
        TCasoCancelaNfse{"Recusada", 200, R"({"Cancelada":false,"Status":"E79","Descricao":"Nota já cancelada"})",
                         false, false, "E79", "Nota já cancelada"},
        TCasoCancelaNfse{"ErroHttp", 500, "falha interna", false, false, "9100", "O provedor de NFS-e respondeu HTTP 500"},
        TCasoCancelaNfse{"NaoJson", 200, "<html>ok</html>", false, false, "9300", "Resposta do provedor de NFS-e inválida"},
        TCasoCancelaNfse{"SemResposta", 200, "", true, false, "9100", "O provedor de NFS-e não respondeu"}),
    [](const ::testing::TestParamInfo<TCasoCancelaNfse>& i) { return std::string(i.param.Nome); });

// The provider's reply is taken up to 16 MiB: one byte more is refused as an invalid reply
// (status 9300), the note not cancelled; at the bound it is read as usual.
TEST_F(CancelaNfseTest, AReplyPastTheBoundIsRefused) {
  const qsizetype limite = 16 * 1024 * 1024;
  for (qsizetype tamanho : {limite + 1, limite}) {
    SCOPED_TRACE(tamanho);
    provedor->Responde = [tamanho](const TRequisicaoWeb&) {
      QByteArray corpo = R"({"Cancelada":true,"Status":"100","Descricao":"ok"})";
      // JSON allows blanks after the object, so the padding changes the size and nothing else. The
      // reply stays valid, and only the bound of 16777216 bytes can cause the refusal.
      corpo += QByteArray(tamanho - corpo.size(), ' ');
      return TRespostaWeb{200, corpo};
    };
    QString descricao, status;
    const bool cancelada = nfe->CancelaNFSe(descricao, status, "S", "S01", 55, 0);
    if (tamanho == limite) {
      EXPECT_TRUE(cancelada) << descricao.toStdString();
      EXPECT_EQ(status, "100");
      continue;
    }
    EXPECT_FALSE(cancelada);
    EXPECT_EQ(status, "9300");
    EXPECT_EQ(descricao, QString::fromUtf8("Resposta do provedor de NFS-e acima de 16777216 bytes e recusada."));
  }
}

// A reason that is not in the table does not stop the cancellation: the texts go out empty, the
// code goes as it is in the note, and the provider decides.
TEST_F(CancelaNfseTest, AReasonCodeWithoutItsRowSendsEmptyReasonTexts) {
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET NFE_JUSTIFICA_CANCEL = '9' WHERE NUMERO_NOTA_FISCAL = 55");
  provedor->Responde = [](const TRequisicaoWeb&) {
    return TRespostaWeb{200, R"({"Cancelada":true,"Status":"100","Descricao":"ok"})"};
  };
  QString descricao, status;
  EXPECT_TRUE(nfe->CancelaNFSe(descricao, status, "S", "S01", 55, 0));
  ASSERT_EQ(provedor->Recebidas.size(), 1);
  EXPECT_EQ(Pedido().value("Motivo").toString(), "");
  EXPECT_EQ(Pedido().value("MotivoComplemento").toString(), "");
  EXPECT_EQ(Pedido().value("MotivoCodigo").toString(), "9");

  // A code longer than any the reasons table holds has no row either.
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET NFE_JUSTIFICA_CANCEL = 'CODIGO-MUITO-LONGO' WHERE NUMERO_NOTA_FISCAL = 55");
  // The second call on the same note sends another request although the first was confirmed, so
  // CancelaNFSe leaves nothing behind that would block a repeat.
  EXPECT_TRUE(nfe->CancelaNFSe(descricao, status, "S", "S01", 55, 0));
  ASSERT_EQ(provedor->Recebidas.size(), 2);
  EXPECT_EQ(Pedido(1).value("Motivo").toString(), "");
  EXPECT_EQ(Pedido(1).value("MotivoCodigo").toString(), "CODIGO-MUITO-LONGO");
}

// Status 9400 keeps this refusal apart from 9100, which the case list above expects when a request
// was sent and not answered.
TEST_F(CancelaNfseTest, AnAddressThatIsNotHttpsSendsNothing) {
  db->Exec("UPDATE GER_REVENDA SET NFE_SERVICO_URL_CANCEL = ?", {"http://127.0.0.1:1/nfse/cancelamento"});
  QString descricao, status;
  EXPECT_FALSE(nfe->CancelaNFSe(descricao, status, "S", "S01", 55, 0));
  EXPECT_EQ(status, "9400");
  EXPECT_TRUE(provedor->Recebidas.isEmpty());
}

TEST_F(CancelaNfseTest, AMissingLibraryOrExportAnswersFalseWithAStatus) {
  // The path points into the suite's folder, where no such library exists. The setting is made
  // before the call because it decides which library is loaded.
  TdmNotaFiscalEletronicaServer::DefineArquivoConectorNfse(QDir(s_pasta->path()).filePath("libNaoExiste.so"));
  QString descricao = "antes", status = "antes";
  EXPECT_FALSE(Srv().CancelaNFSe(descricao, status, "S", "S01", 55, 0));
  EXPECT_EQ(status, "9500");
  EXPECT_TRUE(descricao.contains("QuarnKovoNfseCon")) << descricao.toStdString();

  // A library that loads but has no such export.
  TdmNotaFiscalEletronicaServer::DefineArquivoConectorNfse(
      QDir(QCoreApplication::applicationDirPath()).filePath("libQuarnKovoNfeCon.so"));
  // Set back to the marker text, so that the values of the first call cannot satisfy the checks on
  // the second.
  descricao = status = "antes";
  EXPECT_FALSE(Srv().CancelaNFSe(descricao, status, "S", "S01", 55, 0));
  EXPECT_EQ(status, "9500");
  // Both failures give status 9500, and only the description tells them apart: the library's name
  // when it cannot be loaded, the export's name when it is not found.
  EXPECT_TRUE(descricao.contains("CancelaNFSe")) << descricao.toStdString();
  EXPECT_TRUE(provedor->Recebidas.isEmpty());
}

}  // namespace nfe_cancela_nfse_test
