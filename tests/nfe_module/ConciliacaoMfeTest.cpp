// The CF-e/MFE payment reconciliation: the connector asks a local HTTPS stand-in of the fiscal
// middleware and the answers' identifiers reach the sale's payment lines.
#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <optional>

#include "NfeModuloTeste.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/support/CertificadoTeste.h"

namespace nfe_conciliacao_mfe_test {

// A key of 44 digits, expected unchanged in the query string of the request.
const char* const kChaveMfe = "35261211222333000181590001234560001234567890";

// A local HTTPS server plays the middleware, and the payment lines in the database are where the
// result is read. A test sets the reply with Responde, calls ConciliarCFeMFE and compares the
// lines through Linha; error messages are caught in dialogos rather than shown.
class ConciliacaoMfeTest : public NfeModuloTeste {
 protected:
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "mfe", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    // Released in the reverse order of creation, since the certificate was generated in the
    // folder.
    s_cert.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    NfeModuloTeste::SetUp();
    // The base SetUp may have skipped or failed the test, and returning from it does not stop this
    // function. TearDown runs even then, and its resets accept members that are still empty.
    if (IsSkipped() || HasFatalFailure()) return;
    confianca.emplace(s_cert->Certificado);
    integrador = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    // The configured address ends in a slash, yet the path expected later starts with a single
    // one, so the request must be joined to it without doubling the slash.
    apl->SetUrlNorvelClient(integrador->Base() + "/");
    // Sale 500 with two card payments (client references A1, A2) and another sale's A1 line.
    for (const auto& [operacao, condicao, referencia] :
         {std::tuple{500, 1, "A1"}, std::tuple{500, 2, "A2"}, std::tuple{501, 1, "A1"}})
      db->Exec("INSERT INTO FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
               "ID_REFERENCIA_CLIENT_SAT, ID_PAGAMENTO_SEFAZ_SAT, ID_FILA_SEFAZ_SAT, ID_RETORNO_SEFAZ_SAT) VALUES (1, 2, "
               "?, ?, 0, ?, 0, NULL, 0)",
               {operacao, condicao, QString(referencia)});
  }
  void TearDown() override {
    integrador.reset();
    confianca.reset();
    NfeModuloTeste::TearDown();
  }
  // Sets one fixed reply for all requests until the next call. Status and body are copied into the
  // handler, so the caller's values need not stay alive.
  void Responde(int status, const QByteArray& corpo) {
    integrador->Responde = [status, corpo](const TRequisicaoWeb&) { return TRespostaWeb{status, corpo}; };
  }
  // Payment, queue and return identifiers of a line, as "p/f/r" ("-" for null).
  QString Linha(int operacao, int condicao) {
    // COALESCE is needed on each part because joining text with NULL gives NULL for the whole. A
    // line as inserted reads "0/-/0": payment 0, queue null, return 0.
    return db
        ->Scalar("SELECT COALESCE(CAST(ID_PAGAMENTO_SEFAZ_SAT AS VARCHAR(12)), '-') || '/' || "
                 "COALESCE(CAST(ID_FILA_SEFAZ_SAT AS VARCHAR(12)), '-') || '/' || "
                 "COALESCE(CAST(ID_RETORNO_SEFAZ_SAT AS VARCHAR(12)), '-') FROM FAT_OPERACAO_CONDICAO WHERE "
                 "OPERACAO = ? AND CONDICAO = ?",
                 {operacao, condicao})
        .toString();
  }
  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificadoTeste> s_cert;
  std::unique_ptr<TServidorWebTeste> integrador;
  std::optional<TConfiancaTeste> confianca;
};

std::unique_ptr<QTemporaryDir> ConciliacaoMfeTest::s_pasta;
std::unique_ptr<TCertificadoTeste> ConciliacaoMfeTest::s_cert;

// Entries are matched to lines by client reference within the sale asked for. Z9 belongs to no
// line and is passed over without an error. Retorno arrives as text and is stored as a number, so
// "12" reads back as 12.
TEST_F(ConciliacaoMfeTest, TheAnswersIdentifiersReachThePaymentLinesOfTheirClientReference) {
  Responde(200, R"({"cStat":"100","RetornoIntegradorList":[
      {"IdReferenciaClient":"A1","IdPagamento":7001,"IdFila":31,"Retorno":"12"},
      {"IdReferenciaClient":"A2","IdPagamento":7002,"IdFila":32,"Retorno":"0"},
      {"IdReferenciaClient":"Z9","IdPagamento":7999,"IdFila":39,"Retorno":"5"}]})");
  EXPECT_TRUE(funcoes->ConciliarCFeMFE(1, 2, 500, kChaveMfe));
  ASSERT_EQ(integrador->Recebidas.size(), 1);
  EXPECT_EQ(integrador->Recebidas[0].Metodo, "GET");
  EXPECT_EQ(integrador->Recebidas[0].Caminho,
            QByteArray("/Integrador/GetRetornoConciliacaoByChaveNota?chaveAcesso=") + kChaveMfe);
  EXPECT_EQ(Linha(500, 1), "7001/31/12");
  EXPECT_EQ(Linha(500, 2), "7002/32/0");
  EXPECT_EQ(Linha(501, 1), "0/-/0");  // another sale's line of the same reference
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
}

// An empty list is a valid answer and gives true. It has no cStat either, so success does not
// depend on that field, whereas a reply with cStat and no list is a failure in the cases below.
TEST_F(ConciliacaoMfeTest, AReplyWithoutEntriesChangesNothing) {
  Responde(200, R"({"RetornoIntegradorList":[]})");
  EXPECT_TRUE(funcoes->ConciliarCFeMFE(1, 2, 500, kChaveMfe));
  EXPECT_EQ(Linha(500, 1), "0/-/0");
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

// A reply from the middleware with the error text and the state of the first payment line it must
// lead to. The second line is not part of the case, because it has to stay untouched in each one.
struct TCasoConciliacao {
  const char* Nome;
  int Status;
  QByteArray Corpo;
  const char* Detalhe;  // part of the error text
  const char* Linha1;   // line (500, 1) afterwards
};

class ConciliacaoMfeFalhaTest : public ConciliacaoMfeTest, public ::testing::WithParamInterface<TCasoConciliacao> {};

TEST_P(ConciliacaoMfeFalhaTest, TheFailureIsReportedAndAnswersFalse) {
  const TCasoConciliacao& c = GetParam();
  Responde(c.Status, c.Corpo);
  EXPECT_FALSE(funcoes->ConciliarCFeMFE(1, 2, 500, kChaveMfe));
  // Exactly one message, and ASSERT because the next lines read the first element.
  ASSERT_EQ(dialogos->Calls.size(), 1u);
  EXPECT_EQ(dialogos->Calls[0].Type, mtError);
  EXPECT_TRUE(dialogos->Calls[0].Text.startsWith("Erro ao conciliar o MFE\n")) << dialogos->Calls[0].Text.toStdString();
  EXPECT_TRUE(dialogos->Calls[0].Text.contains(QString::fromUtf8(c.Detalhe))) << dialogos->Calls[0].Text.toStdString();
  EXPECT_EQ(Linha(500, 1), c.Linha1);
  // In the non-numeric case, the second entry has a valid payment (7002) and queue (32), but
  // neither may be stored when its Retorno fails, so an entry is not applied by halves.
  EXPECT_EQ(Linha(500, 2), "0/-/0");
}

// Only the first case gets as far as updating a line. An HTTP error, a body that is not JSON and
// an object without the list are refused before anything is written; the last two share one
// message.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConciliacaoMfeFalhaTest,
    ::testing::Values(
        // The first entry's updates stay; the second's text is not a number.
        TCasoConciliacao{"RetornoNaoNumerico", 200,
                         R"({"RetornoIntegradorList":[{"IdReferenciaClient":"A1","IdPagamento":7001,"IdFila":31,)"
                         R"("Retorno":"12"},{"IdReferenciaClient":"A2","IdPagamento":7002,"IdFila":32,"Retorno":"ABC"}]})",
                         "ABC", "7001/31/12"},
        TCasoConciliacao{"ErroHttp", 503, "fora do ar", "O integrador respondeu HTTP 503.", "0/-/0"},
        TCasoConciliacao{"NaoJson", 200, "<html/>", "Resposta do integrador inválida.", "0/-/0"},
        TCasoConciliacao{"SemLista", 200, R"({"cStat":"100"})", "Resposta do integrador inválida.", "0/-/0"}),
    [](const ::testing::TestParamInfo<TCasoConciliacao>& i) { return std::string(i.param.Nome); });

}  // namespace nfe_conciliacao_mfe_test
