// The NF-e services connected to the general-functions module pair: the server's NF-e methods
// and the access-key status check against the local authority.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "NorvelLocalTeste.h"
#include "SefazLocalTeste.h"
#include "nfe/LigacaoFuncoesGerais.h"
#include "nfe/NfeKovoServer.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "util/DigitoModulo11.h"
#include "util/QelUtils.h"

namespace {

// Digits-only form of the CNPJ that SetUp stores with punctuation as 11.222.333/0001-81. The
// session, the signing objects and the middleware's expected request all use this form.
const QString kCnpjLigacao = QStringLiteral("11222333000181");
// Incremented before each use, so the first note is number 701. The authority outlives a single
// test, so numbers, and the keys built from them, must not repeat within the run.
int gNumeroLigacao = 700;

// One local authority serves the whole suite, while the session values and database rows are
// written again before each test. Tests call LigaNFeAsFuncoesGerais themselves, so the unconnected
// state can be tested too.
class LigacaoFuncoesGeraisTest : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() { Sefaz = new TSefazLocalTeste(); }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
  }

  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // The base SetUp may have skipped or failed, and a return from it does not stop this one.
    // Leaving here keeps the code below from using a session or database that was not prepared.
    if (IsSkipped() || HasFatalFailure()) return;
    Sefaz->Normal();
    apl->SetCNPJ(kCnpjLigacao);
    // MATCHING makes the statement update a row that already exists and insert it otherwise, so
    // the setup does not depend on what the base fixture left in the table.
    db->Exec("UPDATE OR INSERT INTO GER_EMPRESA (EMPRESA, NOME) VALUES (1, 'EMPRESA') MATCHING (EMPRESA)");
    db->Exec("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SC', 42) MATCHING (UF)");
    db->Exec("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('RS', 43) MATCHING (UF)");
    // Dealership 1/2 ties the fixture together: UF 'SC' leads to state code 42 and to the SC
    // web-service row, and NFE_AMBIENTE 2 selects its HOM_ addresses. The certificate password is
    // stored through Criptografa, whereas Prepara hands the plain one to the services.
    db->Exec(
        "UPDATE OR INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, CNPJ, UF, TIPO_UTILIZACAO_NFE, NFE_AMBIENTE, "
        "PATH_CERTIFICADO, PASSWORD_CERTIFICADO, NFE_CERTIFICADO, NFE_UF_NORMAL, LOGOMARCA) VALUES (1, 2, 'FILIAL', "
        "'11.222.333/0001-81', 'SC', 'LN', 2, ?, ?, '1', 'SC', 'logo.png') MATCHING (EMPRESA, REVENDA)",
        {Sefaz->Certificado(), Criptografa(Sefaz->Senha())});
    // SC answers on the local authority; RS has its row without a protocol-query address.
    db->Exec(
        "INSERT INTO GER_NFE_WEBSERVICE (WS_UF, VERSAO, TIPO_SINCRONIA, HOM_NFESTATUSSERVICO, "
        "HOM_NFECONSULTAPROTOCOLO, PRO_NFECONSULTAPROTOCOLO) VALUES ('SC', '4.00', '1', ?, ?, 'https://127.0.0.1:1/')",
        {Sefaz->Url(QStringLiteral("NFeStatusServico4")), Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4"))});
    db->Exec("INSERT INTO GER_NFE_WEBSERVICE (WS_UF, VERSAO, TIPO_SINCRONIA) VALUES ('RS', '4.00', '1')");
  }

  // Signs and sends a note synchronously; returns its key.
  QString Autoriza(int Numero) {
    QString chave;
    TAssinaNFe a;
    Prepara(a);
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = NotaAmostra(Numero, &chave);
    // An EXPECT is used because gtest's ASSERT macros return without a value, which does not
    // compile in a function returning QString. After a failure the helper therefore carries on and
    // still returns the key.
    EXPECT_TRUE(a.Executa()) << a.Motivo().toStdString();
    TRecepcaoNFe r;
    Prepara(r);
    r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
    r.Sincronia = QStringLiteral("1");
    r.Lote = Numero;
    // The signed text produced by the first object is what gets sent, so signing has to run before
    // this line.
    r.XmlNfe = a.XmlRetorno();
    EXPECT_TRUE(r.Executa());
    // The final status is expected from this same call, with no later query by receipt. Tests that
    // look up the key rely on the note being authorised here.
    EXPECT_EQ(r.Status(), QStringLiteral("100")) << r.Motivo().toStdString();
    return chave;
  }
  // A template because the signing and the sending objects are filled through the same member
  // names. The values must agree with the rows of SetUp: environment 2 and state code 42 for SC.
  template <class T>
  void Prepara(T& o) {
    o.PathCertificado = Sefaz->Certificado();
    o.PasswordCertificado = Sefaz->Senha();
    o.SerialCertificado = QStringLiteral("1");
    o.Ambiente = 2;
    o.CodigoUF = 42;
    o.Versao = QStringLiteral("4.00");
    o.SetCnpj(kCnpjLigacao);
  }

  // Created before the suite's first test and deleted after its last. Between tests only its mode
  // is reset, by Normal() in SetUp.
  static TSefazLocalTeste* Sefaz;
};

TSefazLocalTeste* LigacaoFuncoesGeraisTest::Sefaz = nullptr;

// Both NF-e methods raise EServicosNFeIndisponiveis until LigaNFeAsFuncoesGerais has run on the
// object. Connecting also sets the access-key status hook, checked last.
TEST_F(LigacaoFuncoesGeraisTest, NfeMethodsRaiseUntilConnected) {
  EXPECT_FALSE(Servidor().ServicosNFeLigados());
  QString d, s;
  EXPECT_THROW(funcoes->VerificaServidoNFeQel(1, 2, d, s, true, QStringLiteral("NFe")), EServicosNFeIndisponiveis);
  EXPECT_THROW(funcoes->CarregaParamNfeRevenda(1, 2, QStringLiteral("NFe")), EServicosNFeIndisponiveis);
  LigaNFeAsFuncoesGerais(*funcoes);
  EXPECT_TRUE(Servidor().ServicosNFeLigados());
  EXPECT_TRUE(funcoes->ConsultaSituacaoChaveAcesso);
}

TEST_F(LigacaoFuncoesGeraisTest, ForwardsReachTheNfeServices) {
  LigaNFeAsFuncoesGerais(*funcoes);
  // Loads the dealership's settings into the session, so it must come before the three reads
  // below. The address read back is the HOM_ one; the PRO_ column holds a different address, so
  // picking the wrong environment would show.
  funcoes->CarregaParamNfeRevenda(1, 2, QStringLiteral("NFe"));
  EXPECT_EQ(apl->NfeAmbiente(), 2);
  EXPECT_EQ(apl->NfeCodigoUf(), 42);
  EXPECT_EQ(apl->WsNfeConsultaProtocolo(), Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4")));

  QString descr, status;
  EXPECT_TRUE(funcoes->VerificaServidoNFeQel(1, 2, descr, status, true, QStringLiteral("NFe")));
  EXPECT_EQ(status, QStringLiteral("107"));

  // Starts at -1 so that the expected 0 can only have been written by the call.
  int tipo = -1;
  QString logo, marca;
  funcoes->CriaImprimeDanfe(1, 2, QString(), tipo, logo, marca, false);
  EXPECT_EQ(tipo, 0);
  EXPECT_EQ(logo, QStringLiteral("logo.png"));

  // The note is authorised first so that the query by key has something to find and can answer 100
  // with a protocol.
  const QString chave = Autoriza(++gNumeroLigacao);
  QString st, mot, prot;
  TDateTime quando = 0;
  funcoes->ConsultaNfe(chave, st, mot, prot, quando, 0);
  EXPECT_EQ(st, QStringLiteral("100")) << mot.toStdString();
  EXPECT_FALSE(prot.isEmpty());
  // Counted in days from 30 December 1899, 40000 falls in July 2009, so a time left at its initial
  // 0 fails here.
  EXPECT_GT(quando, 40000.0) << "the processing time is read back from its text";
}

// The return value is true even though nothing was started, so callers have to look at the
// identifiers. These begin as "x" and "y" to prove that the call empties them.
TEST_F(LigacaoFuncoesGeraisTest, AMiddlewareThatCannotBeReachedLeavesBothIdentifiersEmpty) {
  LigaNFeAsFuncoesGerais(*funcoes);
  QString ref = QStringLiteral("x"), pag = QStringLiteral("y");
  EXPECT_TRUE(funcoes->IniciaVendaSatNorvel(1, 2, QStringLiteral("EST"), QStringLiteral("SER"), QString(), 10, 100,
                                             ref, pag, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
  EXPECT_TRUE(ref.isEmpty());
  EXPECT_TRUE(pag.isEmpty());
}

TEST_F(LigacaoFuncoesGeraisTest, ASatPaymentStartIsAnsweredByTheMiddleware) {
  // Each instance is its own middleware process and ends with the test, so the recorded requests
  // start from none.
  TNorvelLocalTeste norvel;
  LigaNFeAsFuncoesGerais(*funcoes);
  apl->SetUrlNorvelClient(norvel.Base());
  QString ref = QStringLiteral("x"), pag = QStringLiteral("y");
  ASSERT_TRUE(funcoes->IniciaVendaSatNorvel(1, 2, QStringLiteral("EST-3"), QStringLiteral("POS-7"),
                                            QStringLiteral("99999999999999"), 12.5, 130.75, ref, pag,
                                            QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
  // 36 characters is the length of a UUID written with hyphens and without braces.
  EXPECT_EQ(ref.size(), 36) << ref.toStdString();
  EXPECT_FALSE(pag.isEmpty());
  const QJsonArray pedidos = norvel.Pedidos();
  // An ASSERT, because the lines below index the first request.
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_EQ(pedidos[0].toObject().value("Rota").toString(), QStringLiteral("/Integrador/IniciaVenda"));
  const QJsonObject venda = pedidos[0].toObject().value("Corpo").toObject();
  EXPECT_EQ(venda.value("Cnpj").toString(), kCnpjLigacao) << "the session dealership's CNPJ, not the argument";
  EXPECT_EQ(venda.value("SerialPos").toString(), QStringLiteral("POS-7"));
  EXPECT_EQ(venda.value("Estabelecimento").toString(), QStringLiteral("EST-3"));
  EXPECT_DOUBLE_EQ(venda.value("IcmsBase").toDouble(), 12.5);
  EXPECT_DOUBLE_EQ(venda.value("ValorTotalVenda").toDouble(), 130.75);
  EXPECT_EQ(venda.value("CodigoMoeda").toString(), QStringLiteral("BRL"));
  // These flags travel as the text "false". QJsonValue::toString gives an empty string for a JSON
  // boolean, so sending real booleans would fail the comparison.
  for (const char* f :
       {"HabilitarMultiplosPagamentos", "HabilitarControleAntiFraude", "EmitirCupomNFCE", "OrigemPagamento"})
    EXPECT_EQ(venda.value(QLatin1String(f)).toString(), QStringLiteral("false")) << f;

  SCOPED_TRACE("a sale the middleware refuses starts nothing: both identifiers come back empty");
  norvel.Controle(QStringLiteral("recusaVenda=S"));
  // The successful sale has overwritten both variables, so they are filled again to show that the
  // refusal clears them.
  ref = QStringLiteral("x");
  pag = QStringLiteral("y");
  EXPECT_TRUE(funcoes->IniciaVendaSatNorvel(1, 2, QStringLiteral("EST-3"), QStringLiteral("POS-7"), QString(), 1, 1,
                                             ref, pag, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
  EXPECT_TRUE(ref.isEmpty());
  EXPECT_TRUE(pag.isEmpty());
}

TEST_F(LigacaoFuncoesGeraisTest, TheNfceProbeAsksTheMiddleware) {
  TNorvelLocalTeste norvel;
  LigaNFeAsFuncoesGerais(*funcoes);
  // The middleware must already be running, since its address contains the port it reported at
  // start.
  db->Exec("UPDATE GER_REVENDA SET USA_NFCE = 'S', SISTEMA_SAT = 0, NFCE_ENDERECO = ?", {norvel.Base()});
  QString descr, status;
  EXPECT_TRUE(funcoes->VerificaServidoNFeQel(1, 2, descr, status, true, QStringLiteral("NFCe")));
  const QJsonArray pedidos = norvel.Pedidos();
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_EQ(pedidos[0].toObject().value("Rota").toString(), QStringLiteral("/NFe/Consulta"));
  // The document model sits at offset 20 of an access key, after the state (2), year and month (4)
  // and CNPJ (14). 65 is the NFC-e.
  EXPECT_EQ(pedidos[0].toObject().value("Corpo").toObject().value("ChaveAcesso").toString().mid(20, 2),
            QStringLiteral("65"));
  norvel.Controle(QStringLiteral("consulta=M9999"));
  // The middleware's own code is passed through as the status, and the probe returns false.
  EXPECT_FALSE(funcoes->VerificaServidoNFeQel(1, 2, descr, status, true, QStringLiteral("NFCe")));
  EXPECT_EQ(status, QStringLiteral("M9999"));
}

TEST_F(LigacaoFuncoesGeraisTest, AccessKeyStatusAtTheAuthority) {
  LigaNFeAsFuncoesGerais(*funcoes);
  const QString autorizada = Autoriza(++gNumeroLigacao);
  QString desconhecida;
  // This note is built only for its key and never sent, so the authority does not know it and
  // answers 217.
  NotaAmostra(++gNumeroLigacao, &desconhecida);
  // The application's own address and state code stand in for the query only.
  apl->SetWsNfeConsultaProtocolo(QStringLiteral("https://antes/"));
  apl->SetNfeCodigoUf(35);
  // Run after several outcomes, because the query's temporary settings must be undone on failure
  // as well as on success. The expected code is 42, not the 35 set above, since the probe loads
  // the dealership's settings first.
  const auto restaurado = [&] {
    EXPECT_EQ(apl->NfeCodigoUf(), 42) << "the dealership's settings, loaded by the probe, come back";
    EXPECT_EQ(apl->WsNfeConsultaProtocolo(), Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4")));
  };

  dialogos->Clear();
  EXPECT_TRUE(funcoes->ValidaChaveAcesso(1, 2, autorizada));
  // A valid key is accepted silently; a dialog appears only with a rejection.
  EXPECT_EQ(dialogos->CallCount(), 0);
  restaurado();

  EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, 2, desconhecida));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(
      QString::fromUtf8("[Erro 2647] Não foi possível validar a chave de acesso.\r\nMotivo [217] - [")))
      << dialogos->LastCall().Text.toStdString();
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  restaurado();

  // The key of a state without a protocol-query address.
  QString gaucha = QStringLiteral("43") + autorizada.mid(2, 41);
  // Changing the state from 42 to 43 alters the weighted sum, so the digit is computed again over
  // the 2 + 41 = 43 digits. The key is then well formed, and its state is the reason for the
  // rejection.
  gaucha += CalculaDigitoModulo11(gaucha, 9, false);
  EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, 2, gaucha));
  EXPECT_TRUE(dialogos->LastCall().Text.contains(QStringLiteral("Motivo [99]")));
  EXPECT_TRUE(dialogos->LastCall().Text.contains(QStringLiteral("UF de código 43")));

  // The authority out of service: the probe lets the query judge, and the query fails.
  Sefaz->Controle(QStringLiteral("modo=fora"));
  dialogos->Clear();
  EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, 2, autorizada));
  ASSERT_EQ(dialogos->CallCount(), 1);
  // The same key was accepted above, so this shows that the earlier 100 is not reported again
  // while the authority is down.
  EXPECT_FALSE(dialogos->LastCall().Text.contains(QStringLiteral("Motivo [100]")));
  restaurado();
}

TEST_F(LigacaoFuncoesGeraisTest, ProbeRefusalStopsTheCheck) {
  LigaNFeAsFuncoesGerais(*funcoes);
  const QString chave = Autoriza(++gNumeroLigacao);
  // An integration address nobody listens on fails the internet check before any query.
  db->Exec("UPDATE GER_REVENDA SET WS_INTEGRACAO_NFE = 'https://127.0.0.1:1/'");
  QString descr, status;
  EXPECT_FALSE(funcoes->VerificaServidoNFeQel(1, 2, descr, status, true, QStringLiteral("NFe")));
  EXPECT_EQ(status, QStringLiteral("9909"));
  dialogos->Clear();
  // The key is authorised, so the rejection can only come from the probe, whose 9909 is repeated
  // in the dialog.
  EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, 2, chave));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.contains(QString::fromUtf8("Motivo [9909] - [Sem acesso a internet.]")))
      << dialogos->LastCall().Text.toStdString();
}

}  // namespace
