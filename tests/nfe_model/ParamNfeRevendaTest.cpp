/*
 * Checks how the fiscal parameters of a dealership are loaded from the database into the
 * application object, and how they are used afterwards. The fixture builds a fresh database, an
 * application object and an open connection for each test, then inserts one company, one
 * dealership and the web service addresses of two states. The tests alter those rows by SQL where
 * needed, run the loader and read the result through the getters of the application object. One
 * test also starts the local tax authority, so that the loaded addresses and certificate are used
 * in real requests.
 */
#include <gtest/gtest.h>

#include "SefazLocalTeste.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "nfe/ParamNfeRevenda.h"
#include "platform/data/SQLConnection.h"
#include "tests/support/TestDatabase.h"
#include "util/DigitoModulo11.h"
#include "util/QelUtils.h"
#include "util/UVariaveis.h"

namespace {

// The members depend on each other: the application object needs the path and login of the
// database, and the connection is opened only after the application object holds them.
class ParamNfeRevendaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared variables outlive a test, so they are reset here and again in TearDown to keep
    // one test from influencing the next.
    UVariaveis::Reinicia();
    db = TestDatabase::Create();
    apl = std::make_unique<TAplicacao>();
    // The global is a plain pointer to the object that apl owns.
    Aplicacao = apl.get();
    apl->SetBancoDados("INTERBASE");
    apl->SetDataBase(db->Path());
    apl->SetUsuarioPadraoFirebird(false);
    apl->Segredos().UsuarioFirebird = db->User();
    apl->Segredos().SenhaFirebird = db->Password();
    apl->SetEmpresa(1);
    apl->SetRevenda(1);
    apl->SetCNPJ(QStringLiteral("11222333000181"));
    con = std::make_unique<TdmConexao>();
    // A global that is already set is left alone; ownership stays with con in either case.
    if (!dmConexao) dmConexao = con.get();
    con->AtribuiConexao();
    con->SQLConnection->Open();
    // The integration kind is written before the test body runs, so a test that wants another one
    // changes the row by UPDATE, as MiddlewareAndSatKinds does.
    db->Exec("INSERT INTO GER_EMPRESA (EMPRESA, NOME, TIPOINT_NFE) VALUES (1, 'EMPRESA', ?)", {TipoIntegracao});
    // This form works whether or not the new database already holds the state.
    db->Exec("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SC', 42) MATCHING (UF)");
    // The CNPJ is stored here with punctuation, while the application object holds bare digits.
    // The password is stored encrypted and includes a blank and an at sign, and the first test
    // expects the plain text back unchanged.
    db->Exec(
        "INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, CNPJ, UF, TIPO_UTILIZACAO_NFE, NFE_AMBIENTE, "
        "PATH_CERTIFICADO, PASSWORD_CERTIFICADO, NFE_CERTIFICADO, NFE_UF_NORMAL, NFE_UF_CONTINGENCIA, "
        "NFE_TIPO_CONTINGENCIA, NFE_TIPO_SVC, NFCE_ENDERECO, SISTEMA_SAT, USA_NFCE, WS_RECEPCAO_DPEC_PRO, "
        "WS_RECEPCAO_DPEC_HOM, LOGOMARCA, USAR_4DECIMAIS_PECAS) VALUES (1, 1, 'MATRIZ', '11.222.333/0001-81', "
        "'SC', 'LN', 1, '/cert/a1.p12', ?, '1234', 'SC', 'RS', 'S', 'SVC-RS', 'https://mw/', 0, 'S', "
        "'https://dpec/pro', 'https://dpec/hom', 'logo.png', 'S')",
        {Criptografa(QStringLiteral("s3nh@ Secreta"))});
    // Inserts one row of addresses for a state: eleven services in two environments, 22 columns.
    // Each address spells out its own prefix, state, environment and service, so reading the wrong
    // column or row gives a visibly different text. For SC with prefix sefaz, column
    // PRO_NFERECEPCAO ends in sefaz/SCPRO_NFERECEPCAO.
    auto ws = [&](const char* uf, const char* prefixo) {
      QStringList col, val;
      for (const char* s : {"NFERECEPCAO", "NFERETRECEPCAO", "NFECANCELAMENTO", "NFEINUTILIZACAO",
                            "NFECONSULTAPROTOCOLO", "NFESTATUSSERVICO", "NFEEVENTO", "CARTA_CORRECAO", "MANIFESTO_DEST",
                            "DISTRIBUICAO_NFE", "DISTRIBUICAO_CTE"}) {
        for (const char* amb : {"PRO_", "HOM_"}) {
          // Names and values are appended in the same pass, which keeps the two lists aligned by
          // position in the INSERT.
          col << QLatin1String(amb) + QLatin1String(s);
          val << QStringLiteral("'https://%1/%2%3%4'")
                     .arg(QLatin1String(prefixo), QLatin1String(uf), QLatin1String(amb), QLatin1String(s));
        }
      }
      db->Exec(QStringLiteral("INSERT INTO GER_NFE_WEBSERVICE (WS_UF, VERSAO, TIPO_SINCRONIA, %1) VALUES ('%2', "
                              "'4.00', '1', %3)")
                   .arg(col.join(u','), QLatin1String(uf), val.join(u',')));
    };
    ws("SC", "sefaz");
    // RS is the contingency state of the dealership row, so its addresses are the ones expected
    // from the SVC getters.
    ws("RS", "svc");
  }
  void TearDown() override {
    // Tear down in the reverse order of creation: the connection goes while the application object
    // and the database still exist.
    con.reset();
    apl.reset();
    db.reset();
    UVariaveis::Reinicia();
  }
  QString TipoIntegracao;
  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<TAplicacao> apl;
  std::unique_ptr<TdmConexao> con;
};

TEST_F(ParamNfeRevendaTest, ProductionHomologationAndSvcAddresses) {
  // With -1 for company and dealership the values still come from row (1, 1), the pair set on the
  // application object in SetUp.
  CarregaParamNfeRevenda(*apl, con->SQLConnection, -1, -1, QStringLiteral("NFe"));
  EXPECT_EQ(apl->NfeAmbiente(), 1);
  EXPECT_EQ(apl->NfeCodigoUf(), 42);
  EXPECT_EQ(apl->PasswordCertificado(), QStringLiteral("s3nh@ Secreta"));
  EXPECT_EQ(apl->NfeTipoUtilizacao(), QStringLiteral("LN"));
  EXPECT_EQ(apl->VersaoNfeOrigem(), QStringLiteral("4.00"));
  EXPECT_EQ(apl->WsNfeRecepcao(), QStringLiteral("https://sefaz/SCPRO_NFERECEPCAO"));
  EXPECT_EQ(apl->WsNfeDistribuicaoCTe(), QStringLiteral("https://sefaz/SCPRO_DISTRIBUICAO_CTE"));
  EXPECT_EQ(apl->WsRecepcaoDpec(), QStringLiteral("https://dpec/pro"));
  EXPECT_EQ(apl->WsNfeStatusServicoSVC(), QStringLiteral("https://svc/RSPRO_NFESTATUSSERVICO"));
  EXPECT_EQ(apl->TipoContingenciaSVC(), QStringLiteral("SVC-RS"));
  EXPECT_TRUE(apl->UsaNFCe());

  // A test company of the installation: homologation addresses even in production.
  apl->SetCnpjsEmpresasTeste({QStringLiteral("44555666"), QStringLiteral("11222333")});
  // The list holds the first eight digits of a CNPJ, and 11222333 begins 11222333000181, in second
  // place in the list. The row still says environment 1, so the switch to the HOM_ columns comes
  // from the list alone.
  CarregaParamNfeRevenda(*apl, con->SQLConnection, 1, 1, QStringLiteral("NFe"));
  EXPECT_EQ(apl->WsNfeRecepcao(), QStringLiteral("https://sefaz/SCHOM_NFERECEPCAO"));
  EXPECT_EQ(apl->WsRecepcaoDpec(), QStringLiteral("https://dpec/hom"));
}

// The document kind takes part in the choice, not just the company's setting: with M, an NFCe
// keeps the direct addresses while an NFe goes to the middleware.
TEST_F(ParamNfeRevendaTest, MiddlewareAndSatKinds) {
  db->Exec("UPDATE GER_EMPRESA SET TIPOINT_NFE = 'M'");
  CarregaParamNfeRevenda(*apl, con->SQLConnection, 1, 1, QStringLiteral("NFCe"));
  EXPECT_EQ(apl->NfeTipoUtilizacao(), QStringLiteral("LN"));
  EXPECT_EQ(apl->WsNfeRecepcao(), QStringLiteral("https://sefaz/SCPRO_NFERECEPCAO"));
  // The same application object is loaded again, so these expectations also catch values left from
  // the previous load. The middleware addresses are built on NFCE_ENDERECO.
  CarregaParamNfeRevenda(*apl, con->SQLConnection, 1, 1, QStringLiteral("NFe"));
  EXPECT_EQ(apl->NfeTipoUtilizacao(), QStringLiteral("MI"));
  EXPECT_EQ(apl->WsNfeRecepcao(), QStringLiteral("https://mw/NFe/Autoriza"));
  EXPECT_EQ(apl->WsNfeStatusServico(), QStringLiteral("https://mw/Norvel/Consulta_Status"));
  EXPECT_TRUE(apl->WsNfeEvento().isEmpty());
  EXPECT_TRUE(apl->TipoContingenciaNFe().isEmpty());

  // Clearing the middleware kind first lets the SAT flag decide the result.
  db->Exec("UPDATE GER_EMPRESA SET TIPOINT_NFE = NULL");
  db->Exec("UPDATE GER_REVENDA SET SISTEMA_SAT = 1");
  CarregaParamNfeRevenda(*apl, con->SQLConnection, 1, 1, QStringLiteral("CFe"));
  EXPECT_EQ(apl->NfeTipoUtilizacao(), QStringLiteral("SS"));
}

TEST_F(ParamNfeRevendaTest, SyntheticProbeKey) {
  apl->SetNfeCodigoUf(42);
  // The first twenty digits are state 42, year and month 2612, and the fourteen-digit CNPJ. Model
  // 65 follows, and the 44th digit is the modulo 11 check digit of the 43 before it.
  const QString chave = ChaveSinteticaNorvel(*apl, EncodeDate(2026, 12, 17));
  ASSERT_EQ(chave.size(), 44);
  EXPECT_EQ(chave.left(20), QStringLiteral("42261211222333000181"));
  EXPECT_EQ(chave.mid(20, 2), QStringLiteral("65"));
  EXPECT_EQ(chave.right(1), CalculaDigitoModulo11(chave.left(43), 9, false));
}

TEST_F(ParamNfeRevendaTest, ProbeAndKeyQueryAgainstTheLocalAuthority) {
  TSefazLocalTeste sefaz;
  QStringList monitor;
  // Collects the SQL traced from here on, which the end of the test searches for the password.
  con->SQLConnection->OnTrace = [&monitor](const QString& sql) { monitor << sql; };
  // Environment 2 makes the loader pick the HOM_ columns, which the next statement points at the
  // local authority.
  db->Exec("UPDATE GER_REVENDA SET NFE_AMBIENTE = 2, PATH_CERTIFICADO = ?, PASSWORD_CERTIFICADO = ?",
           {sefaz.Certificado(), Criptografa(sefaz.Senha())});
  db->Exec("UPDATE GER_NFE_WEBSERVICE SET HOM_NFESTATUSSERVICO = ?, HOM_NFECONSULTAPROTOCOLO = ? WHERE WS_UF = 'SC'",
           {sefaz.Url(QStringLiteral("NFeStatusServico4")), sefaz.Url(QStringLiteral("NFeConsultaProtocolo4"))});
  QString descr, status;
  EXPECT_TRUE(VerificaServidoNFeQel(*apl, con->SQLConnection, 1, 1, descr, status, true, QStringLiteral("NFe")));
  EXPECT_EQ(status, QStringLiteral("107"));
  EXPECT_EQ(descr, QStringLiteral("Servico em Operacao"));
  // The earlier call left 107 here; without clearing it, the check for an empty status could not
  // tell whether a query was made.
  status.clear();
  EXPECT_TRUE(VerificaServidoNFeQel(*apl, con->SQLConnection, 1, 1, descr, status, false, QStringLiteral("NFe")));
  EXPECT_TRUE(status.isEmpty()) << "no status query when not issuing";

  QString chave;
  // Only the key is used. The note is never sent, so the authority does not know it and answers
  // 217 without a protocol.
  NotaAmostra(5, &chave);
  QString st, mot, prot, dh;
  ConsultaNfe(*apl, chave, st, mot, prot, dh);
  EXPECT_EQ(st, QStringLiteral("217"));
  EXPECT_TRUE(prot.isEmpty());

  // The authority still answers in this mode, so the call returns true while the status reports
  // the service as down.
  sefaz.Controle(QStringLiteral("modo=fora"));
  EXPECT_TRUE(VerificaServidoNFeQel(*apl, con->SQLConnection, 1, 1, descr, status, true, QStringLiteral("NFe")));
  EXPECT_EQ(status, QStringLiteral("108")) << "the caller judges the status";

  SCOPED_TRACE("the SQL monitor never sees the certificate password");
  // An empty trace would let the loop below pass without checking anything.
  ASSERT_FALSE(monitor.isEmpty());
  for (const QString& linha : monitor) EXPECT_FALSE(linha.contains(sefaz.Senha())) << linha.toStdString();
}

TEST_F(ParamNfeRevendaTest, DanfePrintContext) {
  // Starting at -1 shows that the call really writes the type, since 0 is expected.
  int tipo = -1;
  QString logo, marca;
  CriaImprimeDanfe(con->SQLConnection, 1, 1, QString(), tipo, logo, marca);
  EXPECT_EQ(tipo, 0);
  EXPECT_EQ(logo, QStringLiteral("logo.png"));
  EXPECT_TRUE(marca.isEmpty());
  TImprimeDanfe d(1, 1, con->SQLConnection, QString());
  EXPECT_TRUE(d.Utiliza4DecimaisPecas());
  // Dealership 9 has no row: the object is still built, with an empty logo and the four-decimal
  // option off.
  TImprimeDanfe sem(1, 9, con->SQLConnection, QString());
  EXPECT_TRUE(sem.Logotipo().isEmpty());
  EXPECT_FALSE(sem.Utiliza4DecimaisPecas());
}

}  // namespace
