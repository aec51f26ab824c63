// The demo branch's NF-e events and downloads (db/demo/pec_nfe_eventos.sql), as the README
// describes them, against this suite's local authority (tools/dev.sh run starts its own on port
// 18443 with the published samples queued, as this one): the correction letter and the
// cancellation of an authorised note, the voiding of numbers 5 to 9, a manifestation, and the
// DF-e and CT-e batches.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include "SefazLocalTeste.h"
#include "db/DbCreate.h"
#include "nfe/EventosNFe.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/ParamNfeRevenda.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "util/QelUtils.h"

namespace {

// Incremented before each use. It also serves the note that is built just for its key, so that key
// differs from those of the notes sent.
int gNumeroEventosDemo = 9700;

// Runs on a database filled by the demo scripts instead of hand-written rows. SetUp changes in it
// just what depends on this run: the address of the authority, the certificate with its password
// and the output folder.
class EventosDemoTest : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() { Sefaz = new TSefazLocalTeste(); }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
  }
  // Replaces the database of the base fixture by one on which the demo folder's scripts have also
  // run. The failure is thrown because a function that returns a value cannot use ASSERT, and
  // without the demo rows the tests would have nothing to work on.
  std::unique_ptr<TestDatabase> CriaBanco() override {
    auto banco = TestDatabase::Create();
    QSqlDatabase c = banco->OpenConnection();
    QString erro;
    if (!TDbCreate::RunScriptDir(c, TDbCreate::DefaultDemoDir(), &erro)) throw std::runtime_error(erro.toStdString());
    return banco;
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // The base set-up may have skipped or failed without ending this function; the database and
    // session are then not to be touched.
    if (IsSkipped() || HasFatalFailure()) return;
    Sefaz->Normal();
    // The demo's addresses, pointed at this suite's authority; its certificate and folders.
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(Sefaz->Porta());
    // A column name cannot be a bound parameter, so it is put into the text, where both places
    // marked %1 receive it; the new base address is bound. Just the start of each address is
    // replaced and the service's path stays.
    for (const char* c : {"HOM_NFERECEPCAO", "HOM_NFECANCELAMENTO", "HOM_NFEINUTILIZACAO", "HOM_NFEEVENTO",
                          "HOM_CARTA_CORRECAO", "HOM_MANIFESTO_DEST", "HOM_DISTRIBUICAO_NFE", "HOM_DISTRIBUICAO_CTE"})
      db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set %1 = replace(%1, 'https://127.0.0.1:18443', ?) where "
                              "WS_UF = 'PR'")
                   .arg(QLatin1String(c)),
               {base});
    // Checked before the path is stored, since the files of the events are looked for there.
    ASSERT_TRUE(pastaDemo.isValid());
    // The table receives the password through Criptografa, while Prepara hands the plain one to
    // the request objects.
    db->Exec(QStringLiteral("update GER_REVENDA set PATH_CERTIFICADO = ?, PASSWORD_CERTIFICADO = ?, "
                            "PASTA_NFE_EMITIDA = ? where EMPRESA = 1 and REVENDA = 2"),
             {Sefaz->Certificado(), Criptografa(Sefaz->Senha()), pastaDemo.path()});
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetUFRevenda(QStringLiteral("PR"));
    apl->SetCNPJ(QStringLiteral("11222333000262"));
    // Has to come after the updates above: it copies the branch's row into the session, and a
    // later change of the row would not be seen by the calls that use the session.
    CarregaParamNfeRevenda(*apl, con->SQLConnection, 1, 2, QStringLiteral("NFe"));
  }
  template <class T>
  void Prepara(T& o) {
    o.PathCertificado = Sefaz->Certificado();
    o.PasswordCertificado = Sefaz->Senha();
    o.SerialCertificado = QStringLiteral("1");
    o.Ambiente = 2;
    o.CodigoUF = 42;
    o.Versao = QStringLiteral("4.00");
    o.SetCnpj(CnpjRevendaSefazLocal());
  }
  // Signs and sends a new note and returns its key. Protocolo receives the number of the
  // authorisation, which the cancellation must quote.
  QString Autoriza(QString& Protocolo) {
    QString chave;
    TAssinaNFe a;
    Prepara(a);
    a.TipoAssinatura = QStringLiteral("LN");
    // Issued by the branch that corrects and cancels it (the author of its events).
    a.XmlNfe = NotaEmitidaPor(NotaAmostra(++gNumeroEventosDemo), apl->CNPJ(), &chave);
    EXPECT_TRUE(a.Executa()) << a.Motivo().toStdString();
    TRecepcaoNFe r;
    Prepara(r);
    r.urlRecepcao = apl->WsNfeRecepcao();
    r.Sincronia = QStringLiteral("1");
    r.Lote = gNumeroEventosDemo;
    r.XmlNfe = a.XmlRetorno();
    EXPECT_TRUE(r.Executa());
    EXPECT_EQ(r.Status(), QStringLiteral("100")) << r.Motivo().toStdString();
    Protocolo = r.Protocolo();
    return chave;
  }
  // Number of published sample files that match the filter, or 0 when their folder is not
  // available. The tests choose what they expect from this count, so they run with or without the
  // samples.
  static int Amostras(const char* Filtro) {
    if (PastaAmostrasPublicadas().isEmpty()) return 0;
    return static_cast<int>(
        QDir(PastaAmostrasPublicadas()).entryList({QLatin1String(Filtro)}, QDir::Files).size());
  }

  static TSefazLocalTeste* Sefaz;
  QTemporaryDir pastaDemo;
};

TSefazLocalTeste* EventosDemoTest::Sefaz = nullptr;

TEST_F(EventosDemoTest, TheBranchCorrectsCancelsVoidsManifestsAndDownloads) {
  // Proves that the session was loaded from the changed row; the file checks below depend on it.
  ASSERT_EQ(apl->PathNfeEmitida(), pastaDemo.path());
  QString emissao;
  const QString chave = Autoriza(emissao);
  QString descr, prot, xml, envio;
  int status = 0;

  // These traces share the scope of the test and pile up: a failure in a late step also lists the
  // earlier ones.
  SCOPED_TRACE("the correction letter");
  ASSERT_TRUE(funcoes->CartaCorrecaoNFe(1, 2, 1, chave, QStringLiteral("Correção do complemento do endereço"), 5,
                                        descr, prot, status, xml, envio));
  EXPECT_EQ(status, 135) << descr.toStdString();
  EXPECT_TRUE(QFile::exists(QDir(pastaDemo.path()).filePath(chave + QStringLiteral("01-cce.xml"))));

  SCOPED_TRACE("the cancellation");
  QString protCancel, xmlCancel, danfe;
  // Comes after the letter because a cancelled note takes no more corrections. It quotes the
  // protocol of the authorisation that Autoriza returned.
  ASSERT_TRUE(funcoes->CancelaNFe(1, 2, chave, emissao, QStringLiteral("Nota emitida em duplicidade na filial"),
                                  QString(), QString(), 6, descr, protCancel, status, xmlCancel, danfe, QString(), 0));
  EXPECT_EQ(status, 135) << descr.toStdString();
  EXPECT_TRUE(QFile::exists(QDir(pastaDemo.path()).filePath(chave + QStringLiteral("-can.xml"))));
  EXPECT_FALSE(protCancel.isEmpty());
  // The cancellation is registered under a protocol of its own, not that of the authorisation.
  EXPECT_NE(protCancel, emissao);

  SCOPED_TRACE("the voiding of numbers 5 to 9, twice");
  QString st, motivo, protocolo, xmlInut;
  const int ano = QDate::currentDate().year();
  // The first request for the range is accepted, which is status 102.
  ASSERT_TRUE(InutilizaNFE(*apl, ano, 55, 1, QStringLiteral("Numeração pulada pela falha da impressora"), 5, 9, st,
                           motivo, protocolo, xmlInut));
  EXPECT_EQ(st, QStringLiteral("102")) << motivo.toStdString();
  // The same range again. Just the status is checked this time: 256 says that the numbers are
  // already voided.
  InutilizaNFE(*apl, ano, 55, 1, QStringLiteral("Numeração pulada pela falha da impressora"), 5, 9, st, motivo,
               protocolo, xmlInut);
  EXPECT_EQ(st, QStringLiteral("256")) << motivo.toStdString();

  SCOPED_TRACE("the awareness of another issuer's note: the national environment");
  QString alheia;
  // The XML returned is dropped and the note is never sent; all that is wanted is a key.
  // NotaEmitidaPor is not applied, so the issuer is not replaced by the branch.
  NotaAmostra(++gNumeroEventosDemo, &alheia);
  // Emptied so that the check of the authority's code cannot be met by an earlier request.
  envio.clear();
  ASSERT_TRUE(funcoes->EventoNFe(1, 2, 1, QStringLiteral("210210"), alheia, QString(), QString(), 7, descr, prot, status,
                                 xml, envio, QString()));
  EXPECT_EQ(status, 135) << descr.toStdString();
  EXPECT_TRUE(envio.contains(QStringLiteral("<cOrgao>91</cOrgao>")));

  // Without samples the authority has nothing queued and both distributions answer 137, no
  // document found, and leave the tables empty. The test then ends here, as the rest needs
  // documents.
  const int nfes = Amostras("nfe400-proc-*.xml");
  if (nfes == 0) {
    SCOPED_TRACE("without the published samples both batches start empty: nothing to store");
    ASSERT_TRUE(Servidor().DistribuicaoDFe(1, 2, 0, nullptr, st, motivo, QString()));
    EXPECT_EQ(st, QStringLiteral("137")) << motivo.toStdString();
    ASSERT_TRUE(Servidor().DistribuicaoCTe(1, 2, 0, nullptr, st, motivo, QString()));
    EXPECT_EQ(st, QStringLiteral("137")) << motivo.toStdString();
    EXPECT_EQ(db->Count(QStringLiteral("FAT_NFE_DOWNLOAD")), 0);
    EXPECT_EQ(db->Count(QStringLiteral("FAT_XMLNFE_RECEBIDO")), 0);
    return;
  }
  SCOPED_TRACE("the DF-e batch queued at the authority's start: every published NF-e 4.00 sample");
  ASSERT_TRUE(Servidor().DistribuicaoDFe(1, 2, 0, nullptr, st, motivo, QString()));
  EXPECT_EQ(st, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_GT(db->Count(QStringLiteral("FAT_NFE_DOWNLOAD")), 0);
  // The last NSU is kept in a counter row. The queue gives one NSU to each sample starting at 1,
  // so the counter ends equal to the number of files: 12 samples would leave 12.
  EXPECT_EQ(db->Scalar(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 2 and "
                                      "NUMERADOR = 'ULTIMO_NSU' and TABELA = 'FAT_NFE_DOWNLOAD'"))
                .toInt(),
            nfes);

  // Counted before the second request, to show that it adds no row.
  const int linhas = db->Count(QStringLiteral("FAT_NFE_DOWNLOAD"));
  const int recebidos = db->Count(QStringLiteral("FAT_XMLNFE_RECEBIDO"));
  EXPECT_GT(recebidos, 0);
  // Continues from the stored NSU, behind which nothing is left, hence 137 and unchanged tables.
  ASSERT_TRUE(Servidor().DistribuicaoDFe(1, 2, 0, nullptr, st, motivo, QString()));
  EXPECT_EQ(st, QStringLiteral("137")) << motivo.toStdString();
  EXPECT_EQ(db->Count(QStringLiteral("FAT_NFE_DOWNLOAD")), linhas);
  EXPECT_EQ(db->Count(QStringLiteral("FAT_XMLNFE_RECEBIDO")), recebidos);

  SCOPED_TRACE("the CT-e batch: no published CT-e is taken by the branch");
  ASSERT_TRUE(Servidor().DistribuicaoCTe(1, 2, 0, nullptr, st, motivo, QString()));
  EXPECT_EQ(st, QStringLiteral("138")) << motivo.toStdString();
  // Documents were found (138), yet the NF-e table has not grown.
  EXPECT_EQ(db->Count(QStringLiteral("FAT_NFE_DOWNLOAD")), linhas);
  // The CT-e distribution has a counter row of its own, told apart by TABELA, so its NSU does not
  // mix with that of the NF-e. It moves on even though no document was taken.
  EXPECT_EQ(db->Scalar(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 2 and "
                                      "NUMERADOR = 'ULTIMO_NSU' and TABELA = 'FAT_CTE_DOWNLOAD'"))
                .toInt(),
            Amostras("cte300-proc-*.xml"));
}

// The same services through the general-functions client's forwards: the voiding with the
// session's settings and with settings given by the caller, and the two distributions (their NSU
// taken as a 64-bit number).
TEST_F(EventosDemoTest, TheClientsForwardsReachTheAuthority) {
  QString st, motivo, protocolo, xmlInut;
  const int ano = QDate::currentDate().year();
  // The authority is shared with the other test, so this range stays apart from the 5 to 9 used
  // there.
  ASSERT_TRUE(funcoes->InutilizaNFE(ano, 55, 1, QStringLiteral("Numeração pulada pela falha da impressora"), 20, 22,
                                    st, motivo, protocolo, xmlInut));
  EXPECT_EQ(st, QStringLiteral("102")) << motivo.toStdString();
  EXPECT_FALSE(protocolo.isEmpty());
  // Takes each setting as an argument instead of reading the session. Asking for the range just
  // voided shows that the request arrived: the refusal as already voided can come just from the
  // authority's own record.
  funcoes->InutilizaNFEServer(ano, 55, 1, QStringLiteral("Numeração pulada pela falha da impressora"), 20, 22,
                              apl->NfeCodigoUf(), apl->NfeAmbiente(), apl->WsNfeInutilizacao(),
                              apl->NfeTipoUtilizacao(), apl->WsIntegracaoNfe(), apl->CNPJ(), apl->NfeCertificado(),
                              apl->PathCertificado(), apl->PasswordCertificado(), st, motivo, protocolo, xmlInut);
  EXPECT_EQ(st, QStringLiteral("256")) << "already voided: " << motivo.toStdString();

  // The batches hold the published samples when they are there, else nothing (137).
  const QString comDocumentos = Amostras("nfe400-proc-*.xml") > 0 ? QStringLiteral("138") : QStringLiteral("137");
  // Declared as qint64 so that the call passes the NSU at its full width.
  const qint64 nsu = 0;
  ASSERT_TRUE(funcoes->DistribuicaoDFe(1, 2, nsu, st, motivo, QString()));
  EXPECT_EQ(st, comDocumentos) << motivo.toStdString();
  // Compares two yes-or-no answers: rows exist exactly when there are samples.
  EXPECT_EQ(db->Count(QStringLiteral("FAT_NFE_DOWNLOAD")) > 0, Amostras("nfe400-proc-*.xml") > 0);
  ASSERT_TRUE(funcoes->DistribuicaoCTe(1, 2, nsu, st, motivo, QString()));
  EXPECT_EQ(st, Amostras("cte300-proc-*.xml") > 0 ? QStringLiteral("138") : QStringLiteral("137"))
      << motivo.toStdString();
  // None of the calls above may have shown the user a message.
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
}

}  // namespace
