// The NF-e event and voiding services (cancellation, correction letter, other events, number
// voiding) against the local tax authority on 127.0.0.1, with the dealership's settings in the
// application object and a Firebird database for the address lookups.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "nfe/EventosNFe.h"
#include "nfe/NfeKovoServer.h"
#include "tests/core/ConexaoTeste.h"
#include "tests/nfe_model/SefazLocalTeste.h"

namespace eventos_nfe_test {

const QString kCnpjEventos = QStringLiteral("11222333000181");
// Incremented before use, so the first note is 9001. The authority remembers notes and events for
// the whole suite, so each test needs a number not used before; Autoriza also uses it as the batch
// number.
int gNumeroEventos = 9000;

// The local authority's event address taken as the national environment's for one test.
class TAmbienteNacionalLocal {
 public:
  explicit TAmbienteNacionalLocal(const TSefazLocalTeste& Sefaz) : FAntes(TEvento::CaminhoAmbienteNacional()) {
    TEvento::CaminhoAmbienteNacional() = QStringLiteral("127.0.0.1:%1/ws/NFeRecepcaoEvento4").arg(Sefaz.Porta());
  }
  // Restoring in the destructor also covers a test left early by a failed assertion, so the
  // process-wide path does not leak into the next one.
  ~TAmbienteNacionalLocal() { TEvento::CaminhoAmbienteNacional() = FAntes; }

 private:
  QString FAntes;
};

// Tests authorise a note with Autoriza, send events for its key through Cancela, Carta or the
// service itself, and compare the reply with the file written under Emitidas. The authority is
// shared, the database and the settings are renewed by SetUp.
class EventosNFeTest : public ConexaoTeste {
 protected:
  static void SetUpTestSuite() { Sefaz = new TSefazLocalTeste(); }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
  }

  void SetUp() override {
    ConexaoTeste::SetUp();
    // The settings below need what the base prepares, and a skip or fatal failure there does not
    // stop this function by itself.
    if (IsSkipped() || HasFatalFailure()) return;
    // Some tests make the authority refuse events; this puts it back before the next one.
    Sefaz->Normal();
    apl->SetCNPJ(kCnpjEventos);
    apl->SetNfeAmbiente(2);
    apl->SetNfeCodigoUf(42);
    apl->SetVersaoNfeOrigem(QStringLiteral("4.00"));
    apl->SetNfeCertificado(QStringLiteral("1"));
    apl->SetPathCertificado(Sefaz->Certificado());
    apl->SetPasswordCertificado(Sefaz->Senha());
    apl->SetWsNfeEvento(Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")));
    // Cancellation is sent as an event, so it has the same service address as the other events.
    // Tests that need to know which setting was used change one of them.
    apl->SetWsNfeCancelamento(Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")));
    apl->SetWsNfeInutilizacao(Sefaz->Url(QStringLiteral("NFeInutilizacao4")));
    apl->SetDataProcessamento(Date());
    Emitidas = pasta.filePath(QStringLiteral("emitidas"));
    // The folder is only named here; it does not have to exist before the first accepted event.
    apl->SetPathNfeEmitida(Emitidas);
    // 'SV' is the contingency authority of the dealership; the contingency test adds the address
    // row that belongs to it.
    db->Exec(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NFE_UF_NORMAL, NFE_UF_CONTINGENCIA) values "
                            "(1, 2, 'SC', 'SV')"));
    // The row starts without service addresses or an authority code, and the tests that need them
    // fill them in.
    db->Exec(QStringLiteral("insert into GER_NFE_WEBSERVICE (WS_UF, VERSAO) values ('SC', '4.00')"));
  }

  // Works for whichever type has these members; here it serves both the signing and the
  // transmission objects, which must use the same certificate, environment and state.
  template <class T>
  void Prepara(T& o) {
    o.PathCertificado = Sefaz->Certificado();
    o.PasswordCertificado = Sefaz->Senha();
    o.SerialCertificado = QStringLiteral("1");
    o.Ambiente = 2;
    o.CodigoUF = 42;
    o.Versao = QStringLiteral("4.00");
    o.SetCnpj(kCnpjEventos);
  }
  // Signs and sends a note synchronously; returns its key and the authorisation protocol.
  QString Autoriza(QString* Protocolo) {
    QString chave;
    TAssinaNFe a;
    Prepara(a);
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = NotaAmostra(++gNumeroEventos, &chave);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE(a.Executa()) << a.Motivo().toStdString();
    TRecepcaoNFe r;
    Prepara(r);
    r.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
    // Synchronous sending brings the result in the same reply, so the protocol is available right
    // after Executa.
    r.Sincronia = QStringLiteral("1");
    r.Lote = gNumeroEventos;
    // The transmission takes the signed XML from the previous step, not the sample note.
    r.XmlNfe = a.XmlRetorno();
    EXPECT_TRUE(r.Executa());
    // Status 100 is an authorised note; the events below need one to refer to.
    EXPECT_EQ(r.Status(), QStringLiteral("100")) << r.Motivo().toStdString();
    if (Protocolo) *Protocolo = r.Protocolo();
    return chave;
  }

  // Outcome of one cancellation. Protocolo is both input and output, as the service reads it
  // before it writes it.
  struct TCancelamento {
    bool Ok = false;
    int Status = 0;
    QString Descricao, Protocolo, Xml, Danfe;
  };
  // Cancels with an offset of 3 hours west. An empty Tipo leaves the choice of event to the
  // service.
  TCancelamento Cancela(const QString& Chave, const QString& ProtocoloEmissao, const QString& ProtocoloCancel = {},
                        const QString& Tipo = {}) {
    TCancelamento c;
    // Has to be set before the call: the service looks at this value to decide which protocol to
    // send.
    c.Protocolo = ProtocoloCancel;
    c.Ok = CancelaNFe(*apl, con->SQLConnection, 1, 2, Chave, ProtocoloEmissao,
                      QStringLiteral("Nota emitida com erro de digitação"), QString(), QString(), 77, c.Descricao,
                      c.Protocolo, c.Status, c.Xml, 3, c.Danfe, Tipo, 0);
    return c;
  }
  // Envio is the request that was sent and Xml the reply that came back.
  struct TCarta {
    bool Ok = false;
    int Status = 0;
    QString Descricao, Protocolo, Xml, Envio;
  };
  // Sends a correction letter with a fixed text. Fuso and Orgao are parameters because the
  // date-time and the authority code are what the tests vary.
  TCarta Carta(const QString& Chave, int Sequencia, int Fuso = 3, const QString& Orgao = {}) {
    TCarta c;
    c.Ok = CartaCorrecaoNFe(*apl, 1, 2, Sequencia, Chave, QStringLiteral("Endereço de entrega: rua das Flores, 10"), 5,
                            c.Descricao, c.Protocolo, c.Status, c.Xml, c.Envio, Fuso, Orgao);
    return c;
  }
  QString Arquivo(const QString& Nome) const { return QDir(Emitidas).filePath(Nome); }
  // A file that does not open gives empty bytes, so the comparison with a real reply fails without
  // stopping the test.
  QByteArray Le(const QString& Nome) const {
    QFile f(Arquivo(Nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static TSefazLocalTeste* Sefaz;
  QString Emitidas;
};

// The definition that goes with the static member declared in the class.
TSefazLocalTeste* EventosNFeTest::Sefaz = nullptr;

// Cancels the same note twice. The first event is registered with 135 and its protocol replaces
// the "null" passed in; the second is refused with 573 and the protocol passed in stays.
TEST_F(EventosNFeTest, CancellationIsAcceptedKeepsItsReplyAndReturnsTheEventProtocol) {
  QString emissao;
  const QString chave = Autoriza(&emissao);
  // "null" is no protocol: the emission's is sent and the event's comes back in its place.
  const TCancelamento c = Cancela(chave, emissao, QStringLiteral("null"));
  ASSERT_TRUE(c.Ok) << c.Descricao.toStdString();
  EXPECT_EQ(c.Status, 135);
  EXPECT_TRUE(c.Protocolo.startsWith(QStringLiteral("142")));
  EXPECT_NE(c.Protocolo, emissao);
  EXPECT_TRUE(c.Xml.contains(QStringLiteral("<tpEvento>110111</tpEvento>"))) << "an empty type is a cancellation";
  // The file holds the same text as the returned reply, encoded as UTF-8.
  EXPECT_EQ(Le(chave + QStringLiteral("-can.xml")), c.Xml.toUtf8());
  // A given cancellation protocol is sent and kept.
  const TCancelamento outra = Cancela(chave, QStringLiteral("000"), emissao);
  // Ok tells that the authority answered, not that it accepted: this call is refused and still
  // returns true.
  EXPECT_TRUE(outra.Ok);
  EXPECT_EQ(outra.Status, 573) << "the same event twice";
  EXPECT_EQ(outra.Protocolo, emissao);
  // The addresses are the application's again.
  EXPECT_EQ(apl->WsNfeCancelamento(), Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")));
}

// The three statuses are forced on the authority, and the file is expected for 151 but not for 102
// or 539.
TEST_F(EventosNFeTest, CancellationKeepsTheFileOnlyForTheAcceptingStatuses) {
  struct TCaso {
    const char* cStat;
    bool Arquivo;
  };
  for (const TCaso& caso : {TCaso{"151", true}, TCaso{"102", false}, TCaso{"539", false}}) {
    SCOPED_TRACE(caso.cStat);
    QString emissao;
    // A new note in each pass, so a file left by an earlier case cannot be mistaken for this
    // one's.
    const QString chave = Autoriza(&emissao);
    // Set after the authorisation of this note; the control text names the status the next event
    // is to receive.
    Sefaz->Controle(QStringLiteral("recusaEvento=1\ncStatEvento=") + QString::fromLatin1(caso.cStat));
    const TCancelamento c = Cancela(chave, emissao);
    EXPECT_TRUE(c.Ok);
    EXPECT_EQ(c.Status, QString::fromLatin1(caso.cStat).toInt());
    // The comparison works both ways: a missing file fails for 151 and an existing one fails for
    // the others.
    EXPECT_EQ(QFile::exists(Arquivo(chave + QStringLiteral("-can.xml"))), caso.Arquivo);
  }
}

// The emission type inside the key decides which addresses are used, and the application's own
// ones must be back after the call whether it works or fails.
TEST_F(EventosNFeTest, ContingencyKeyUsesTheSvcAddressesAndRestoresTheNormalOnes) {
  // The second argument of Url selects the contingency twin, so the row for 'SV' leads to a
  // working service.
  db->Exec(QStringLiteral("insert into GER_NFE_WEBSERVICE (WS_UF, VERSAO, HOM_NFECANCELAMENTO, HOM_NFEEVENTO) "
                          "values ('SV', '4.00', ?, ?)"),
           {Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4"), true), Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4"), true)});
  // The normal addresses lead nowhere: only the SVC twin can answer.
  apl->SetWsNfeCancelamento(QStringLiteral("https://127.0.0.1:1/ws/NFeRecepcaoEvento4"));
  apl->SetWsNfeEvento(QStringLiteral("https://127.0.0.1:1/ws/NFeRecepcaoEvento4"));
  QString emissao;
  QString chave = Autoriza(&emissao);
  // The emission type is the 35th digit, after state 2, date 4, CNPJ 14, model 2, series 3 and
  // number 9, which add up to 34. The value 6 means an SVC contingency.
  chave[34] = u'6';
  const TCancelamento c = Cancela(chave, emissao);
  EXPECT_TRUE(c.Ok) << c.Descricao.toStdString();
  // The changed key is not the one that was authorised, so no particular status is expected. What
  // matters is that an authority answered: a failed connection gives a status beginning with 9, as
  // the second half shows.
  EXPECT_FALSE(QString::number(c.Status).startsWith(u'9')) << c.Descricao.toStdString();
  EXPECT_EQ(apl->WsNfeCancelamento(), QStringLiteral("https://127.0.0.1:1/ws/NFeRecepcaoEvento4"));
  EXPECT_EQ(apl->WsNfeEvento(), QStringLiteral("https://127.0.0.1:1/ws/NFeRecepcaoEvento4"));

  SCOPED_TRACE("a failed call restores them too");
  // Now the contingency address leads nowhere too, so the call fails while the swapped addresses
  // are in use.
  db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set HOM_NFECANCELAMENTO = 'https://127.0.0.1:1/x' where "
                          "WS_UF = 'SV'"));
  const TCancelamento f = Cancela(chave, emissao);
  EXPECT_FALSE(f.Ok);
  EXPECT_TRUE(QString::number(f.Status).startsWith(u'9'));
  // Without the restoration on the failing path, the application would keep the contingency
  // address for later events.
  EXPECT_EQ(apl->WsNfeCancelamento(), QStringLiteral("https://127.0.0.1:1/ws/NFeRecepcaoEvento4"));
}

// A state whose authority code is '0' and whose type is 'SV' must send its events with cOrgao 90.
TEST_F(EventosNFeTest, AuthorityCodeZeroOfAnSvcStateSendsNinety) {
  apl->SetWsNfeCancelamento(QString());
  db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set HOM_ORGAO_EVENTO = '0', TIPO_AUTORIZADO = 'SV'"));
  QString emissao;
  const QString chave = Autoriza(&emissao);
  const TCancelamento c = Cancela(chave, emissao);
  EXPECT_TRUE(c.Ok) << c.Descricao.toStdString();
  EXPECT_TRUE(c.Xml.contains(QStringLiteral("<cOrgao>90</cOrgao>"))) << c.Xml.toStdString();
  // Starts with a value that is not a valid answer, so the 90 below can only have been written by
  // the function.
  QString orgao = QStringLiteral("x");
  BuscaOrgaoAutorizadorSV(con->SQLConnection, 1, 2, orgao);
  EXPECT_EQ(orgao, QStringLiteral("90"));
  // Without the type there is no code to give, and the 90 from the previous call has to be
  // cleared, not left in place.
  db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set TIPO_AUTORIZADO = null"));
  BuscaOrgaoAutorizadorSV(con->SQLConnection, 1, 2, orgao);
  EXPECT_TRUE(orgao.isEmpty());
}

// Covers a second letter for a note: the number goes into nSeqEvento, and into the file name with
// two digits.
TEST_F(EventosNFeTest, CorrectionLetterOfSequenceTwoWritesItsFile) {
  apl->SetUsaNFCe(true);  // a model 55 key never goes to the middleware
  // Port 1 has no service behind it, so a letter sent to the middleware by mistake would fail
  // here.
  apl->SetUrlNorvelClient(QStringLiteral("https://127.0.0.1:1/"));
  QString emissao;
  const QString chave = Autoriza(&emissao);
  QString descr, prot, xml, envio;
  int status = 0;
  // The text has spaces at both ends and accented letters. The request below shows it trimmed and
  // without accents: "Endereço" becomes "Endereco".
  ASSERT_TRUE(CartaCorrecaoNFe(*apl, 1, 2, 2, chave, QStringLiteral("  Endereço de entrega: rua das Flores, 10  "), 5,
                               descr, prot, status, xml, envio, 3, QStringLiteral("42")))
      << descr.toStdString();
  EXPECT_EQ(status, 135) << descr.toStdString();
  // The protocol has 15 digits.
  EXPECT_EQ(prot.size(), 15);
  EXPECT_TRUE(envio.contains(QStringLiteral("<nSeqEvento>2</nSeqEvento>")));
  EXPECT_TRUE(envio.contains(QStringLiteral("<xCorrecao>Endereco de entrega: rua das Flores, 10</xCorrecao>")))
      << envio.toStdString();
  // The name is the key, "02" for the sequence and the "-cce.xml" ending.
  EXPECT_EQ(Le(chave + QStringLiteral("02-cce.xml")), xml.toUtf8());
}

// The recipient's awareness event (210210) has to use its own address setting and identify the
// company by its CNPJ.
TEST_F(EventosNFeTest, ManifestationUsesItsAddressAndKeepsTheAcceptedReply) {
  QString emissao;
  const QString chave = Autoriza(&emissao);
  // The ordinary event address leads nowhere, so an answer proves that the manifestation address
  // was used.
  apl->SetWsNfeEvento(QStringLiteral("https://127.0.0.1:1/ws/NFeRecepcaoEvento4"));
  // The manifestation's address is the national environment's: the event goes out to body 91.
  apl->SetWsNfeManifestoDest(Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")));
  // Has to live until the call returns, because the service compares the address with the national
  // path while it builds the event.
  const TAmbienteNacionalLocal nacional(*Sefaz);
  QString descr, prot, xml, envio;
  int status = 0;
  ASSERT_TRUE(EventoNFe(*apl, 1, 2, 1, QStringLiteral("210210"), chave, QString(), QString(), 6, descr, prot, status,
                        xml, envio, 3, QString(), QString()))
      << descr.toStdString();
  EXPECT_EQ(status, 135) << descr.toStdString();
  EXPECT_TRUE(envio.contains(QStringLiteral("<CNPJ>") + kCnpjEventos));
  EXPECT_TRUE(envio.contains(QStringLiteral("<cOrgao>91</cOrgao>")));
  // The name joins the key, the type 210210 and the sequence 01, which gives
  // "<key>21021001-eve.xml".
  EXPECT_EQ(Le(chave + QStringLiteral("21021001-eve.xml")), xml.toUtf8());
}

// Sends four manifestations with the same key and sequence. Because the type is part of the file
// name, they overwrite neither each other nor the EPEC reply already there.
TEST_F(EventosNFeTest, EachAcceptedEventKeepsItsOwnReplyBesideTheEpecOne) {
  QString emissao;
  const QString chave = Autoriza(&emissao);
  apl->SetWsNfeManifestoDest(Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")));
  const TAmbienteNacionalLocal nacional(*Sefaz);
  // The EPEC reply the transmission keeps for the note: "<key>01-eve.xml".
  ASSERT_TRUE(QDir().mkpath(Emitidas));
  // Stands for a reply saved earlier. Its content differs from the manifestation replies, so an
  // overwrite would show.
  const QByteArray epec = "<retEnvEvento><retEvento><infEvento><tpEvento>110140</tpEvento><cStat>136</cStat>"
                          "</infEvento></retEvento></retEnvEvento>";
  {
    // The inner block closes the file, so its bytes are on disk before the events are sent.
    QFile f(Arquivo(chave + QStringLiteral("01-eve.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(epec);
  }
  // Replies are kept in sending order, the same order as the list of types used to compare them.
  QStringList respostas;
  for (const char* tipo : {"210210", "210200", "210220", "210240"}) {
    SCOPED_TRACE(tipo);
    QString descr, prot, xml, envio;
    int status = 0;
    ASSERT_TRUE(EventoNFe(*apl, 1, 2, 1, QLatin1String(tipo), chave, QString(),
                          QStringLiteral("Operacao nao reconhecida pelo destinatario da nota"), 6, descr, prot, status,
                          xml, envio, 3, QString(), QString()))
        << descr.toStdString();
    EXPECT_EQ(status, 135) << descr.toStdString();
    respostas << xml;
  }
  const QStringList tipos{QStringLiteral("210210"), QStringLiteral("210200"), QStringLiteral("210220"),
                          QStringLiteral("210240")};
  // Compared after the four events, since checking each file right away would miss one overwritten
  // by a later event.
  for (int i = 0; i < tipos.size(); ++i)
    EXPECT_EQ(Le(chave + tipos[i] + QStringLiteral("01-eve.xml")), respostas[i].toUtf8()) << tipos[i].toStdString();
  EXPECT_EQ(Le(chave + QStringLiteral("01-eve.xml")), epec) << "the EPEC reply is not overwritten";
  // Four manifestations and the EPEC reply make 5 files; a sixth would mean a reply saved under an
  // extra name.
  EXPECT_EQ(QDir(Emitidas).entryList({QStringLiteral("*-eve.xml")}, QDir::Files).size(), 5);
}

// Voids numbers 5 to 9 of series 7 twice, first with the application's settings and then with the
// same settings passed as arguments. The authority answers 102 the first time and 256 the second.
TEST_F(EventosNFeTest, VoidingAnswers102AndAVoidedRangeTwiceIsRefused) {
  QString status, motivo, protocolo, xml;
  ASSERT_TRUE(InutilizaNFE(*apl, 2026, 55, 7, QStringLiteral("Numeração pulada por falha do sistema"), 5, 9, status,
                           motivo, protocolo, xml))
      << motivo.toStdString();
  EXPECT_EQ(status, QStringLiteral("102")) << motivo.toStdString();
  EXPECT_FALSE(protocolo.isEmpty());
  EXPECT_TRUE(xml.contains(QStringLiteral("ProcInutNFe")));
  // The refusal still returns true, because the authority answered; the status tells the two cases
  // apart. The variables are reused, so the 256 has to replace the earlier 102.
  ASSERT_TRUE(InutilizaNFEServer(*apl, 2026, 55, 7, QStringLiteral("Numeração pulada por falha do sistema"), 5, 9, 42,
                                 2, Sefaz->Url(QStringLiteral("NFeInutilizacao4")), QString(), QString(), kCnpjEventos,
                                 QStringLiteral("1"), Sefaz->Certificado(), Sefaz->Senha(), status, motivo, protocolo,
                                 xml));
  EXPECT_EQ(status, QStringLiteral("256"));
}

// The machine's time zone for one test, put back when it ends.
class TFusoDaMaquina {
 public:
  // Both values are read before TZ changes. The flag is kept apart from the text because an unset
  // variable and an empty one mean different things to the C library.
  explicit TFusoDaMaquina(const char* Zona) : FAntes(qgetenv("TZ")), FTinha(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", Zona);
    // Makes the C library read TZ again; changing the variable alone need not affect a process
    // that has already used local time.
    tzset();
  }
  ~TFusoDaMaquina() {
    // A variable that did not exist is removed, not set to empty, since an empty TZ would be read
    // as UTC.
    if (FTinha)
      qputenv("TZ", FAntes);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  QByteArray FAntes;
  bool FTinha;
};

// Returns the text of the first element with this name. It matches elements without attributes or
// children, and gives an empty string when there is none.
QString ElementoEvento(const QString& Xml, const char* Nome) {
  return QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(Nome))).match(Xml).captured(1);
}

// Sends a letter and a cancellation for each combination of machine zone and configured offset,
// then checks the letter's date-time.
TEST_F(EventosNFeTest, DhEventoIsNow) {
  // The event's date-time is the instant it is sent, written in the dealership's offset, whatever
  // the server's own zone: a server in UTC as one in Brasília time.
  struct TCaso {
    const char* Zona;
    // Given in hours or in minutes: 3 and 180 both mean three hours west. With 0 the expected
    // offset is that of the machine's zone.
    int Fuso;
    int OffsetEsperado;  // seconds east of UTC
  };
  // The UTC pairs show 3 and 180 giving -10800 seconds and 0 giving 0. In the São Paulo zone 0
  // gives -10800, while 4 overrides the machine and gives -14400.
  for (const TCaso& c : {TCaso{"UTC", 3, -3 * 3600}, TCaso{"UTC", 180, -3 * 3600}, TCaso{"UTC", 0, 0},
                         TCaso{"America/Sao_Paulo", 3, -3 * 3600}, TCaso{"America/Sao_Paulo", 0, -3 * 3600},
                         TCaso{"America/Sao_Paulo", 4, -4 * 3600}}) {
    SCOPED_TRACE(std::string(c.Zona) + " offset " + std::to_string(c.Fuso));
    // Created inside the loop, so the zone is put back at the end of each pass and before the next
    // one is set.
    TFusoDaMaquina zona(c.Zona);
    QString emissao;
    const QString chave = Autoriza(&emissao);
    const TCarta carta = Carta(chave, 1, c.Fuso);
    // Calls the service directly because Cancela fixes the offset at 3, and here it has to be the
    // one of the case.
    const TCancelamento canc = [&] {
      TCancelamento r;
      r.Ok = CancelaNFe(*apl, con->SQLConnection, 1, 2, chave, emissao, QStringLiteral("Nota emitida com erro de digitação"),
                        QString(), QString(), 78, r.Descricao, r.Protocolo, r.Status, r.Xml, c.Fuso, r.Danfe, QString(), 0);
      return r;
    }();
    ASSERT_TRUE(carta.Ok) << carta.Descricao.toStdString();
    EXPECT_EQ(carta.Status, 135) << carta.Descricao.toStdString();
    EXPECT_TRUE(canc.Ok) << canc.Descricao.toStdString();
    EXPECT_EQ(canc.Status, 135) << canc.Descricao.toStdString();
    const QString dh = ElementoEvento(carta.Envio, "dhEvento");
    // The ISO format reads the offset along with the time; without it the text would be taken as
    // local time and the offset check would mean nothing.
    const QDateTime lido = QDateTime::fromString(dh, Qt::ISODate);
    ASSERT_TRUE(lido.isValid()) << dh.toStdString();
    EXPECT_EQ(lido.offsetFromUtc(), c.OffsetEsperado) << dh.toStdString();
    // Compares instants, so the offset does not matter here. Two minutes allow for slow sending,
    // while a clock time written with the wrong offset would be off by an hour or more, 3600
    // seconds at least.
    EXPECT_LE(std::llabs(lido.secsTo(QDateTime::currentDateTimeUtc())), 120) << dh.toStdString();
  }
}

// Sends one event to each kind of authority and checks the code that goes out with it.
TEST_F(EventosNFeTest, SantaCatarinaLetter) {
  // A state's notes are corrected at the state's authority (cOrgao 42); only the national
  // environment's own events (its address) go out with 91.
  QString emissao;
  const QString chave = Autoriza(&emissao);
  // No authority code is passed, so the 42 has to come from the dealership's state.
  const TCarta carta = Carta(chave, 1);
  ASSERT_TRUE(carta.Ok) << carta.Descricao.toStdString();
  EXPECT_EQ(carta.Status, 135) << carta.Descricao.toStdString();
  EXPECT_EQ(ElementoEvento(carta.Envio, "cOrgao"), QStringLiteral("42"));

  SCOPED_TRACE("the awareness sent to the national environment's address: 91");
  // Created after the letter, which therefore went to the same local address while it was not yet
  // the national one.
  const TAmbienteNacionalLocal nacional(*Sefaz);
  QString alheia;
  // Used for its key alone: the note is built but not sent, like one the recipient got from
  // another issuer.
  NotaAmostra(++gNumeroEventos, &alheia);
  apl->SetWsNfeManifestoDest(Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")));
  QString descr, prot, xml, envio;
  int status = 0;
  const bool ok = EventoNFe(*apl, 1, 2, 1, QStringLiteral("210210"), alheia, QString(), QString(), 6, descr, prot,
                            status, xml, envio, 3, QString(), QString());
  ASSERT_TRUE(ok) << descr.toStdString();
  EXPECT_EQ(status, 135) << descr.toStdString();
  EXPECT_EQ(ElementoEvento(envio, "cOrgao"), QStringLiteral("91"));
}

// Checks the returned request in three ways: no placeholder left, valid against the letter's
// schema, and with a signature that verifies.
TEST_F(EventosNFeTest, SentXmlIsSigned) {
  // The request handed back is the one the authority received: signed, its version filled; a
  // caller mails it as the letter.
  QString emissao;
  const QString chave = Autoriza(&emissao);
  const TCarta carta = Carta(chave, 1);
  ASSERT_TRUE(carta.Ok) << carta.Descricao.toStdString();
  EXPECT_EQ(carta.Status, 135) << carta.Descricao.toStdString();
  // A leftover placeholder would mean that the text was copied before the version was filled in.
  EXPECT_FALSE(carta.Envio.contains(QStringLiteral("@Versao@")));
  QString saida;
  EXPECT_TRUE(TSefazLocalTeste::ValidaEsquema(carta.Envio, QStringLiteral("nfe-event-cce/envCCe_v1.00.xsd"), &saida))
      << saida.toStdString();
  // In an event the signed element is infEvento, so that is the name the verification needs to
  // find the Id.
  EXPECT_TRUE(Sefaz->VerificaAssinatura(carta.Envio, QStringLiteral("infEvento"), &saida)) << saida.toStdString();
}

// Needs neither the authority nor the database, so it is a plain test without the fixture.
TEST(EventosNFeRegrasTest, StatusTextAndEventFileNames) {
  EXPECT_EQ(StatusEventoNFe(QStringLiteral("135")), 135);
  // Text that is not a number, and empty text, both give 99, so a reply without a status cannot
  // pass for an accepted one.
  EXPECT_EQ(StatusEventoNFe(QStringLiteral("ABC")), 99);
  EXPECT_EQ(StatusEventoNFe(QString()), 99);
  QTemporaryDir dir;
  // This folder does not exist yet, so the first accepted name also shows that it is created.
  const QString pasta = dir.filePath(QStringLiteral("nova"));
  const QString chave = QStringLiteral("42261211222333000181550010000070011000070010");
  // The cases below are cut from this key, and their lengths would mean something else if it did
  // not have 44 digits.
  ASSERT_EQ(chave.size(), 44);
  struct TCaso {
    QString Nome;
    bool Grava;
  };
  // Accepted are 44 digits, or 46 with a two-digit suffix. Refused are 43, 45, and two names of 44
  // characters that are not all digits: one starting with "../" and one ending in "A".
  const TCaso casos[] = {{chave, true},
                         {chave + QStringLiteral("02"), true},
                         {chave.left(43), false},
                         {chave + u'2', false},
                         {QStringLiteral("../") + chave.left(41), false},
                         {QStringLiteral("4226121122233300018155001000007001100007001A"), false}};
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome.toStdString());
    EXPECT_EQ(GravaXmlEventoArquivo(pasta, c.Nome, QStringLiteral("<x>ção</x>"), QStringLiteral("can")), c.Grava);
    // The return value and the disk are checked separately, since a refused name must also leave
    // no file.
    EXPECT_EQ(QFile::exists(pasta + u'/' + c.Nome + QStringLiteral("-can.xml")), c.Grava);
  }
  QFile f(pasta + u'/' + chave + QStringLiteral("-can.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The letters ç and ã take two bytes each in UTF-8, so a save in a one-byte encoding would fail
  // here.
  EXPECT_EQ(f.readAll(), QByteArray("<x>\xc3\xa7\xc3\xa3o</x>")) << "the bytes of the text, UTF-8";
  // From the folder "nova", a name starting with "../" would land in this parent folder, which has
  // to stay without files.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

// Runs one table of events of different services and compares each status. The authority checks
// the detail of each event, so a missing or misplaced element shows as a status other than 135.
TEST_F(EventosNFeTest, EveryEventKindIsAnsweredAndItsDetailCheckedElementByElement) {
  QString emissao;
  const QString chave = Autoriza(&emissao);
  // A note of another issuer: the recipient's manifestations name notes this authority never saw.
  QString alheia;
  NotaAmostra(++gNumeroEventos, &alheia);
  const QString url = Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4"));
  apl->SetWsNfeManifestoDest(url);
  // Keeps the request and the reason; the protocol and the reply are not compared here.
  struct TRespostaEvento {
    bool Ok = false;
    int Status = 0;
    QString Descricao, Envio;
  };
  using TEnvio = std::function<TRespostaEvento()>;
  // Builds a call to be made later by the loop. The values are copied into the inner closure
  // because the parameters of this one no longer exist by then.
  auto evento = [&](const char* Tipo, const QString& Chave, const QString& Motivo, const QString& Orgao) {
    return TEnvio([=, this] {
      TRespostaEvento r;
      QString prot, xml;
      r.Ok = EventoNFe(*apl, 1, 2, 1, QLatin1String(Tipo), Chave, QString(), Motivo, 6, r.Descricao, prot, r.Status,
                       xml, r.Envio, 3, Orgao, QString());
      return r;
    });
  };
  // Same idea for the tax reform events. One set of quantities and values serves them all, so the
  // cases differ in the type and in Unidade.
  auto cbsIbs = [&](const char* Tipo, const QString& Unidade) {
    return TEnvio([=, this] {
      TRespostaEvento r;
      QString prot, xml;
      r.Ok = EventoCBSIBS(*apl, 1, 2, 1, QLatin1String(Tipo), chave, QStringLiteral("1"), url,
                          QStringLiteral("Evento da reforma tributaria"), emissao, 6, r.Descricao, prot, r.Status, xml,
                          r.Envio, 3, QStringLiteral("91"), QString(), Unidade, 10.5, 4.25, 2, 1.5, 0.75, Date(), 100,
                          1.5, 0.9, 1);
      return r;
    });
  };
  // A null reply is not possible here: each case carries its own call, made when the loop reaches
  // it.
  struct TCaso {
    const char* Nome;
    TEnvio Envia;
    int Status;
  };
  // Besides the accepted 135, two refusals are expected: 225 when the content breaks the layout,
  // as with 210240 without a reason, and 490 when a manifestation goes to the state (42) instead
  // of the national body (91).
  const TCaso casos[] = {
      {"confirmation", evento("210200", alheia, QString(), QStringLiteral("91")), 135},
      {"awareness", evento("210210", alheia, QString(), QStringLiteral("91")), 135},
      {"unknown operation with its reason", evento("210220", alheia, QStringLiteral("Operação desconhecida aqui"),
                                                   QStringLiteral("91")),
       135},
      {"operation not done", evento("210240", alheia, QStringLiteral("Mercadoria devolvida ao emitente"),
                                    QStringLiteral("91")),
       135},
      {"operation not done without a reason", evento("210240", chave, QString(), QStringLiteral("91")), 225},
      {"manifestation to the state", evento("210200", chave, QString(), QStringLiteral("42")), 490},
      {"an unknown event kind", evento("999999", chave, QStringLiteral("Qualquer"), QString()), 225},
      {"interested party",
       TEnvio([&] {
         // This closure and the next two hold references to the test's variables, which is sound
         // because the loop calls them before the test ends.
         TRespostaEvento r;
         QString prot, xml;
         r.Ok = EventoAtorInteressado(*apl, 1, 2, 1, QStringLiteral("110150"), chave, QString(), QString(), 6,
                                      r.Descricao, prot, r.Status, xml, r.Envio, 3, QString(), QString(),
                                      QStringLiteral("99888777000166"), QStringLiteral("1"));
         return r;
       }),
       135},
      {"ICMS suspension extension",
       TEnvio([&] {
         TRespostaEvento r;
         QString prot, xml;
         // The emission protocol is passed along, as this event refers to the authorisation of the
         // note.
         r.Ok = EventoProrrogSuspICMS(*apl, 1, 2, 1, QStringLiteral("111500"), chave, QString(),
                                      QStringLiteral("Pedido de prorrogacao"), emissao, 6, r.Descricao, prot, r.Status,
                                      xml, r.Envio, 3, QString(), QString());
         return r;
       }),
       135},
      {"payment confirmation",
       TEnvio([&] {
         TRespostaEvento r;
         QString prot, xml;
         r.Ok = EventoECONF(*apl, 1, 2, 1, QStringLiteral("110750"), chave, QString(), QString(), 6, r.Descricao, prot,
                            r.Status, xml, r.Envio, 3, QString(), QString(), QStringLiteral("99"), QStringLiteral("1"),
                            QString(), QString(), QString(), QString(), QString(), QString(), QString(), 80, Date());
         return r;
       }),
       135},
      {"settlement", cbsIbs("112110", QStringLiteral("UN")), 135},
      {"perished goods", cbsIbs("112130", QStringLiteral("UN")), 135},
      {"goods not supplied", cbsIbs("112140", QStringLiteral("UN")), 135},
      {"expected delivery", cbsIbs("112150", QStringLiteral("UN")), 135},
      {"presumed credit", cbsIbs("211110", QStringLiteral("UN")), 135},
      {"own consumption", cbsIbs("211120", QStringLiteral("UN")), 135},
      {"immobilisation", cbsIbs("211130", QStringLiteral("UN")), 135},
      {"credit update", cbsIbs("211150", QStringLiteral("UN")), 135},
      {"acceptance", cbsIbs("211128", QStringLiteral("1")), 135},
      {"acceptance with a value outside its layout", cbsIbs("212110", QStringLiteral("S")), 225},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    const TRespostaEvento r = c.Envia();
    // True is expected for the refused cases too, because it reports that an answer came; the next
    // line checks which one.
    EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
    EXPECT_EQ(r.Status, c.Status) << r.Descricao.toStdString();
  }
}

}  // namespace eventos_nfe_test
