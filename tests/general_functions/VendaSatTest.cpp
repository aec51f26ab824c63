// The SAT sale start of the general-functions pair over the NF-e services it is connected to:
// what goes to the middleware, the identifiers copied as the middleware gave them, and false only
// when no request key is known or the sale's service object cannot be made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace venda_sat_test {

// Starts SAT sales through IniciaVendaSatNorvel with a lambda in the middleware's place, then
// checks the request the lambda got, the two reference arguments and the log text. SetUp fills the
// session with an empty request key, so a test that needs the installation's key sets it first.
// The services are connected before the call, by Liga or by the test itself, except where their
// absence is the case under test. The arguments start as "x" and "y", which tells an untouched
// argument from one set to empty.
class VendaSatTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so without this
    // test the lines below would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(pasta.isValid());
    // Log() reads from this same folder, and the folder belongs to one fixture object, so no test
    // sees another's log.
    apl->SetDirArquivos(pasta.path() + QLatin1Char('/'));
    apl->SetCNPJ(QStringLiteral("11222333000181"));
    apl->SetUrlNorvelClient(QStringLiteral("http://127.0.0.1:9/norvel"));
    apl->SetChaveRequisicaoSat(QString());
  }
  // Connects a middleware that answers with the given identifiers and text.
  void Liga(bool iniciou, const QString& referencia, const QString& pagamento) {
    TServicosNFeFuncoesGerais s;
    // The strings are captured by copy because the lambda runs after Liga has returned; only the
    // fixture is reached by pointer.
    s.IniciaVendaSat = [=, this](const TVendaSatNorvel& v, QString& r, QString& p, QString& t) {
      enviada = v;
      ++chamadas;
      r = referencia;
      p = pagamento;
      // A refusal gives <NfeStatus>9500</NfeStatus>, the text looked for later in the log.
      t = QStringLiteral("<NfeStatus>%1</NfeStatus>").arg(iniciou ? 100 : 9500);
      return iniciou;
    };
    funcoes->LigaServicosNFe(s);
  }
  QString Log() {
    QFile f(QDir(pasta.path()).filePath(QStringLiteral("LogVendaSAT.txt")));
    // A log that was never written reads as empty, so the test fails on its text check.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QTemporaryDir pasta;
  TVendaSatNorvel enviada;
  int chamadas = 0;
};

TEST_F(VendaSatTest, AStartedSaleGivesBothIdentifiers) {
  Liga(true, QStringLiteral("REF-1"), QStringLiteral("PAG-1"));
  QString ref = "x", pag = "y";
  ASSERT_TRUE(funcoes->IniciaVendaSatNorvel(1, 2, "EST", "SER-9", "99999999999999", 12.5, 130.75, ref, pag,
                                            "0f8fad5b-d9cb-469f-a165-70867728950e"));
  EXPECT_EQ(ref, "REF-1");
  EXPECT_EQ(pag, "PAG-1");
  EXPECT_EQ(enviada.ChaveRequisicao, "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(enviada.Estabelecimento, "EST");
  EXPECT_EQ(enviada.SerialPos, "SER-9");
  EXPECT_EQ(enviada.Cnpj, "11222333000181") << "the session dealership's, not the argument";
  EXPECT_DOUBLE_EQ(enviada.IcmsBase, 12.5);
  EXPECT_DOUBLE_EQ(enviada.ValorTotalVenda, 130.75);
  EXPECT_EQ(enviada.UrlServico, "http://127.0.0.1:9/norvel");
}

TEST_F(VendaSatTest, TheInstallationsKeyWhenTheCallerGivesNone) {
  Liga(true, QStringLiteral("REF-2"), QStringLiteral("PAG-2"));
  QString ref = "x", pag = "y";
  EXPECT_FALSE(funcoes->IniciaVendaSatNorvel(1, 2, "EST", "SER", "", 1, 1, ref, pag, ""));
  EXPECT_EQ(chamadas, 0) << "no key: nothing sent";
  EXPECT_EQ(ref, "x") << "the arguments unchanged";
  EXPECT_EQ(pag, "y");
  EXPECT_TRUE(Log().contains("sem chave de requisição"));
  // The connection stays the same and only the session key changes, so the key alone explains the
  // different answer.
  apl->SetChaveRequisicaoSat(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
  ASSERT_TRUE(funcoes->IniciaVendaSatNorvel(1, 2, "EST", "SER", "", 1, 1, ref, pag, ""));
  EXPECT_EQ(enviada.ChaveRequisicao, "7c9e6679-7425-40de-944b-e07fc1f90ae7");
}

TEST_F(VendaSatTest, TheIdentifiersComeBackAsTheMiddlewareGaveThem) {
  // A middleware that could not be reached or refused the sale leaves them empty: the caller reads
  // the identifiers, the answer is true.
  apl->SetChaveRequisicaoSat(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
  struct Caso {
    bool iniciou;
    const char *referencia, *pagamento;
  };
  // The flag and the identifiers vary independently: {false, "REF", "PAG"} still has to answer
  // true and hand over both.
  for (const Caso& c : {Caso{false, "", ""}, Caso{true, "", ""}, Caso{true, "REF", ""}, Caso{false, "REF", "PAG"}}) {
    SCOPED_TRACE(std::string(c.referencia) + "/" + c.pagamento);
    Liga(c.iniciou, c.referencia, c.pagamento);
    QString ref = "x", pag = "y";
    EXPECT_TRUE(funcoes->IniciaVendaSatNorvel(1, 2, "EST", "SER", "", 1, 1, ref, pag, ""));
    EXPECT_EQ(ref, QLatin1String(c.referencia));
    EXPECT_EQ(pag, QLatin1String(c.pagamento));
  }
  EXPECT_TRUE(Log().contains("Venda SAT não iniciada: <NfeStatus>9500</NfeStatus>"));
}

TEST_F(VendaSatTest, AServiceObjectThatCannotBeMadeAnswersFalseAndLeavesTheArguments) {
  apl->SetChaveRequisicaoSat(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
  TServicosNFeFuncoesGerais s;
  s.IniciaVendaSat = [](const TVendaSatNorvel&, QString& r, QString& p, QString&) -> bool {
    // Both outputs are written before the throw, so "x" and "y" afterwards show that half-made
    // results do not reach the caller.
    r = QStringLiteral("meio");
    p = QStringLiteral("caminho");
    throw Exception(QStringLiteral("Objeto de venda SAT não criado."));
  };
  funcoes->LigaServicosNFe(s);
  QString ref = "x", pag = "y";
  EXPECT_FALSE(funcoes->IniciaVendaSatNorvel(1, 2, "EST", "SER", "", 1, 1, ref, pag, ""));
  EXPECT_EQ(ref, "x");
  EXPECT_EQ(pag, "y");
  EXPECT_TRUE(Log().contains("Objeto de venda SAT não criado."));
}

TEST_F(VendaSatTest, WithoutTheNfeServicesNoSaleStarts) {
  QString ref = "x", pag = "y";
  // A key is given here, so a missing key cannot be the reason for the false answer.
  EXPECT_FALSE(funcoes->IniciaVendaSatNorvel(1, 2, "EST", "SER", "", 1, 1, ref, pag, "k"));
  EXPECT_EQ(ref, "x");
  EXPECT_EQ(pag, "y");
  EXPECT_TRUE(Log().contains("não estão ligados"));
}

}  // namespace venda_sat_test
