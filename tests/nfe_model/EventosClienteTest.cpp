// The NF-e event requests of the general-functions client against the local authority: the
// receiving authority by event type and the dealership's time-zone offset.
#include <gtest/gtest.h>

#include "SefazLocalTeste.h"
#include "nfe/NfeKovoServer.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

// Used both for the session in SetUp and for the requests in Prepara, so that the two speak for
// the same company.
const QString kCnpjEventosCliente = QStringLiteral("11222333000181");
// Lives outside the fixture because the authority is shared by the tests: numbers go on rising
// from 9501 and no test repeats a note of another.
int gNumeroEventosCliente = 9500;

// Joins the session, database and client of FuncoesGeraisTeste with one authority for the suite.
// SetUp writes the settings and rows that the event calls read, and Autoriza supplies the key of a
// note the authority already knows.
class EventosClienteTest : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() { Sefaz = new TSefazLocalTeste(); }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base set-up does not end this function by itself, and the
    // objects used below may then not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    // The authority outlives each test, so what an earlier one changed in its behaviour is undone
    // first.
    Sefaz->Normal();
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetUFRevenda(QStringLiteral("SC"));
    apl->SetCNPJ(kCnpjEventosCliente);
    apl->SetNfeAmbiente(2);
    apl->SetNfeCodigoUf(42);
    apl->SetVersaoNfeOrigem(QStringLiteral("4.00"));
    apl->SetNfeCertificado(QStringLiteral("1"));
    apl->SetPathCertificado(Sefaz->Certificado());
    apl->SetPasswordCertificado(Sefaz->Senha());
    apl->SetWsNfeEvento(Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")));
    apl->SetPathNfeEmitida(pastaEventos.path());
    // UPDATE OR INSERT with MATCHING works whether or not the row is already there.
    db->Exec("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF, ORGAO_RECEPCAO_EVENTO_NFE) VALUES ('SC', 42, '42') "
             "MATCHING (UF)");
    // FUSO_HORARIO 0 stands for no offset of its own, the case in which the machine's time zone is
    // used.
    db->Exec("UPDATE OR INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, NFE_UF_NORMAL, FUSO_HORARIO) VALUES (1, 2, "
             "'FILIAL', 'SC', 0) MATCHING (EMPRESA, REVENDA)");
    // The two manifestation authorities differ, 91 for homologation and 77 for production, so a
    // result tells which column was read. The event authority is left null to force the fall back
    // to the state's 42.
    db->Exec("INSERT INTO GER_NFE_WEBSERVICE (WS_UF, VERSAO, HOM_ORGAO_MANDEST, PRO_ORGAO_MANDEST, HOM_ORGAO_EVENTO) "
             "VALUES ('SC', '4.00', '91', '77', null)");
  }
  // Signs a new sample note, sends it and returns its key. The checks are EXPECT because the
  // ASSERT macros need a function returning void; after a failure the test goes on with the key.
  QString Autoriza() {
    QString chave;
    TAssinaNFe a;
    Prepara(a);
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = NotaAmostra(++gNumeroEventosCliente, &chave);
    EXPECT_TRUE(a.Executa()) << a.Motivo().toStdString();
    TRecepcaoNFe r;
    Prepara(r);
    r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
    r.Sincronia = QStringLiteral("1");
    r.Lote = gNumeroEventosCliente;
    r.XmlNfe = a.XmlRetorno();
    EXPECT_TRUE(r.Executa());
    return chave;
  }
  // A template, since the signing and sending objects are different types that offer the same
  // members.
  template <class T>
  void Prepara(T& o) {
    o.PathCertificado = Sefaz->Certificado();
    o.PasswordCertificado = Sefaz->Senha();
    o.SerialCertificado = QStringLiteral("1");
    o.Ambiente = 2;
    o.CodigoUF = 42;
    o.Versao = QStringLiteral("4.00");
    o.SetCnpj(kCnpjEventosCliente);
  }
  static TSefazLocalTeste* Sefaz;
  // Its path is given to the session as the folder for issued notes; the folder is deleted along
  // with the fixture.
  QTemporaryDir pastaEventos;
};

TSefazLocalTeste* EventosClienteTest::Sefaz = nullptr;

TEST_F(EventosClienteTest, ManifestationInHomologationReadsItsAuthorityAndOthersTheStates) {
  const QString chave = Autoriza();
  struct TCaso {
    const char* Tipo;
    const char* Orgao;
  };
  // 210210 reads HOM_ORGAO_MANDEST; a cancellation through EventoNFe finds no event authority
  // in the row and takes the state's.
  for (const TCaso& c : {TCaso{"210210", "91"}, TCaso{"110111", "42"}}) {
    SCOPED_TRACE(c.Tipo);
    QString descr, prot, xml, envio;
    int status = 0;
    // The outcome of the call is not checked: this test is about the request, which comes back in
    // envio.
    funcoes->EventoNFe(1, 2, 1, QString::fromLatin1(c.Tipo), chave, QString(), QStringLiteral("Teste de evento"), 3,
                       descr, prot, status, xml, envio, QString());
    EXPECT_TRUE(envio.contains(QStringLiteral("<cOrgao>%1</cOrgao>").arg(QLatin1String(c.Orgao))))
        << envio.left(400).toStdString();
    // No offset of its own: the machine's bias goes into the date-time.
    int bias = 0;
    TdmFuncoesGerais::LeFusoHorarioWindows(bias);
    const int horas = bias / 60;
    // The bias is in minutes and positive west of Greenwich: 180 gives 3 hours and "-03:00", -60
    // gives "+01:00", and zero is written "+00:00".
    const QString fuso = (horas > 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                         QString::number(std::abs(horas)).rightJustified(2, u'0') + QStringLiteral(":00</dhEvento>");
    EXPECT_TRUE(envio.contains(fuso)) << envio.left(400).toStdString();
  }
  EXPECT_EQ(funcoes->OrgaoEventoNFeRevenda(1, 2, true), QStringLiteral("91"));
  // Environment 1 is production: the same row must now answer from its other column.
  apl->SetNfeAmbiente(1);
  EXPECT_EQ(funcoes->OrgaoEventoNFeRevenda(1, 2, true), QStringLiteral("77"));
}

TEST_F(EventosClienteTest, PaymentConfirmationAndTaxReformEventsCarryTheirAuthorities) {
  const QString chave = Autoriza();
  // SetUp leaves this column null; from here on the row names an event authority of its own.
  db->Exec("UPDATE GER_NFE_WEBSERVICE SET HOM_ORGAO_EVENTO = '42' WHERE WS_UF = 'SC'");
  QString descr, prot, xml, envio;
  int status = 0;
  // ECONF: the dealership's event authority.
  ASSERT_TRUE(funcoes->EventoECONF(1, 2, 1, QStringLiteral("110750"), chave, QString(), QString(), 4, descr, prot,
                                   status, xml, envio, QString(), QStringLiteral("03"), QStringLiteral("0"),
                                   QString(), QString(), QStringLiteral("11222333000181"), QStringLiteral("01"),
                                   QStringLiteral("AUT123"), QString(), QString(), 150.5, Date()))
      << descr.toStdString();
  // 135 is the authority's status for an event registered and linked to its note.
  EXPECT_EQ(status, 135) << descr.toStdString();
  EXPECT_TRUE(envio.contains(QStringLiteral("<cOrgao>42</cOrgao>"))) << envio.left(400).toStdString();
  EXPECT_TRUE(envio.contains(QStringLiteral("<vPag>150.50</vPag>")));
  // CBS/IBS: always the national environment.
  envio.clear();
  // The request text was emptied beforehand so that the checks below cannot pass on what the
  // previous event left there. This call takes the service address from its caller.
  ASSERT_TRUE(funcoes->EventoCBSIBS(1, 2, 1, QStringLiteral("211150"), chave, QStringLiteral("1"),
                                    Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")),
                                    QStringLiteral("Atualizacao de credito de IBS/CBS"), QString(), 5, descr, prot,
                                    status, xml, envio, QString(), QStringLiteral("UN"), 0, 0, 0, 12.34, 5.67, Date(),
                                    0, 0, 0, 0))
      << descr.toStdString();
  EXPECT_EQ(status, 135) << descr.toStdString();
  // The row still says 42, so 91 shows that the authority is not read from it.
  EXPECT_TRUE(envio.contains(QStringLiteral("<cOrgao>91</cOrgao>"))) << envio.left(400).toStdString();
  EXPECT_TRUE(envio.contains(QStringLiteral("<vCredIBS>12.34</vCredIBS>")));
}

}  // namespace
