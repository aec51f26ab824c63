// The module pair: creation and binding, the library's version check, the login steps, the
// date literals and the time zone.
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimeZone>
#include <atomic>
#include <future>
#include <thread>

#include "controls/DataSource.h"
#include "core/SQLDataSetQuarn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/libs/ZbFuncoesGerais01/ZbFuncoesGerais01.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "util/QelUtils.h"

using ModuloFuncoesGerais = FuncoesGeraisTeste;

TEST_F(ModuloFuncoesGerais, DatasetsBindToTheProviderTheirNameDesignates) {
  EXPECT_EQ(dmFuncoesGeraisServer, &Servidor());
  const struct {
    TClientDataSet* Ds;
    const char* Provedor;
  } casos[] = {
      {funcoes->cdsAux, "dspAux"},
      {funcoes->cdsRateio, "dspRateio"},
      {funcoes->cdsAux2, "dspAux2"},
      {funcoes->sdsAux, "dspAux"},
      {funcoes->sdsFordAux, "dspFordAux"},
      {funcoes->cdsMovtoItemSubstituido, "dspMovtoItemSubstituido"},
      // its design named the item provider; the rule binds it by its own name
      {funcoes->cdsMovtoCapaSubstituido, "dspMovtoCapaSubstituido"},
      {funcoes->cdsEnviaSMS, "dspEnviaSMS"},
      {funcoes->cdsParametrosRel, nullptr},  // in memory
      {funcoes->cdsFordFacil, "dspFordFacil"},
      {funcoes->cdsFordSEIS, "dspFordSEIS"},
  };
  for (const auto& c : casos) {
    ASSERT_NE(c.Ds, nullptr);
    if (!c.Provedor) {
      EXPECT_EQ(c.Ds->Provider(), nullptr) << c.Ds->Name().toStdString();
      continue;
    }
    ASSERT_NE(c.Ds->Provider(), nullptr) << c.Ds->Name().toStdString();
    EXPECT_EQ(c.Ds->Provider()->Name(), QString::fromLatin1(c.Provedor));
  }
  EXPECT_EQ(funcoes->sdsAux->Tecnologia(), tClientServer);
  // The server's datasets of its own (data lake, tax averages) and the data sources.
  for (const char* n : {"sdsRevendaDlk", "sdsSoldItemsDlk", "sdsNotaDlk", "SQLDataSet1", "SQLDataSet2", "SQLDataSet3"})
    EXPECT_NE(Servidor().FindComponentAs<TSQLDataSet>(QString::fromLatin1(n)), nullptr) << n;
  EXPECT_EQ(Servidor().dtsImpostos->DataSet(), Servidor().cdsImpostos);
  EXPECT_EQ(Servidor().cdsImpostos->Provider(), nullptr);
  EXPECT_EQ(funcoes->DtsCamposArquivo->DataSet(), funcoes->cdsCamposArquivo);
  // A form that changed a dataset's provider gets the one of its name back when it opens.
  funcoes->cdsAux->SetProvider(Servidor().dspRateio);
  funcoes->cdsAux->SetCommandText("select MENU, CONTADOR from GER_AGENDAMENTO");
  funcoes->cdsAux->Open();
  EXPECT_EQ(funcoes->cdsAux->Provider(), Servidor().dspAux);
}

TEST_F(ModuloFuncoesGerais, LibraryOlderThanTheDatabaseEndsTheStart) {
  funcoes.reset();
  apl->SetVersaoBD("99.1");
  EXPECT_THROW(TdmFuncoesGerais f, EVersaoFuncoesGeraisIncompativel);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Versão da DLL ZbFuncoesGerais01.dll " ZBFUNCOESGERAIS01_VERSAO
                                                         " incompatível com banco versão 99.1"));
  EXPECT_EQ(dmFuncoesGerais, nullptr);
  // The versions the library accepts.
  const struct {
    const char16_t* Versao;
    bool Aceita;
  } casos[] = {{u"1", true}, {u"24,12", true}, {u"24.13", false}, {u"0.9", false}, {u"", false}, {u"x", false}};
  for (const auto& c : casos) EXPECT_EQ(DLL_InicializaFuncoesGerais01(c.Versao, 0), c.Aceita);
}

TEST_F(ModuloFuncoesGerais, VersionCheckRecordsTheProgramAndItsVersion) {
  funcoes->VerificaVersao("2024-12-03", "SAVREL");
  EXPECT_EQ(db->Scalar("select VERSAO from GER_VERSAO_PROGRAMA where PROGRAMA = 'SAVREL' and USUARIO = 7").toString(),
            "2024-12-03");
  funcoes->VerificaVersao("2024-12-04", "SAVREL");
  EXPECT_EQ(db->Count("GER_VERSAO_PROGRAMA"), 1);
  EXPECT_EQ(db->Scalar("select VERSAO from GER_VERSAO_PROGRAMA").toString(), "2024-12-04");
  // Without a name: the running program's file name in upper case.
  funcoes->VerificaVersao("1", QString());
  EXPECT_EQ(db->Count("GER_VERSAO_PROGRAMA", "PROGRAMA = 'TEST_GENERAL_FUNCTIONS'"), 1);
  // A failure of the library reaches the caller.
  db->Exec("drop table GER_VERSAO_PROGRAMA");
  EXPECT_THROW(funcoes->VerificaVersao("1", "SAVREL"), EFuncoesGerais01);
}

// Two starts of the program by one user meet at the version check: the other start inserts the
// row in a transaction not yet committed when this one finds none to update. The row is written
// once and this start goes on (it updates the row once the other one committed).
TEST_F(ModuloFuncoesGerais, VersionCheckMeetingAnotherStartWritesTheRowOnce) {
  std::atomic<bool> inserida{false};
  std::atomic<bool> falhou{false};
  std::thread outra([&] {
    try {
      QSqlDatabase c = db->OpenConnection();
      c.transaction();
      QSqlQuery q(c);
      if (!q.exec("insert into GER_VERSAO_PROGRAMA (PROGRAMA, USUARIO, VERSAO) values ('SAVREL', 7, 'OUTRA')"))
        falhou = true;
      inserida = true;
      QThread::msleep(400);
      if (!c.commit()) falhou = true;
      c.close();
    } catch (const std::exception&) {
      falhou = true;
      inserida = true;
    }
  });
  while (!inserida) QThread::msleep(10);
  EXPECT_NO_THROW(funcoes->VerificaVersao("2024-12-05", "SAVREL"));
  outra.join();
  EXPECT_FALSE(falhou);
  EXPECT_EQ(db->Count("GER_VERSAO_PROGRAMA"), 1);
  EXPECT_EQ(db->Scalar("select VERSAO from GER_VERSAO_PROGRAMA where PROGRAMA = 'SAVREL' and USUARIO = 7").toString(),
            "2024-12-05");
}

TEST_F(ModuloFuncoesGerais, FourDecimalsFlagOfTheSessionDealership) {
  funcoes->PovoaUsa4CasasDecimais();
  EXPECT_FALSE(Servidor().bPvUtiliza4DecimaisPecas);
  db->Exec(
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, USAR_4DECIMAIS_PECAS) values (1, 2, 'S') "
      "matching (EMPRESA, REVENDA)");
  funcoes->PovoaUsa4CasasDecimais();
  EXPECT_TRUE(Servidor().bPvUtiliza4DecimaisPecas);
  apl->SetRevenda(1);  // another dealership, flag not set
  funcoes->PovoaUsa4CasasDecimais();
  EXPECT_FALSE(Servidor().bPvUtiliza4DecimaisPecas);
}

TEST_F(ModuloFuncoesGerais, DayBoundariesKeepTheValuesOwnDate) {
  const TDateTime dez = EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);
  const TDateTime dia = EncodeDate(2024, 3, 5);
  EXPECT_EQ(funcoes->DateTimeToSQLDateTime(dez, doNone), FormataDataHoraSQL("INTERBASE", dez));
  EXPECT_EQ(funcoes->DateTimeToSQLDateTime(dez, doBeginDay), FormataDataHoraSQL("INTERBASE", dia));
  EXPECT_EQ(funcoes->DateTimeToSQLDateTime(dez, doEndDay),
            FormataDataHoraSQL("INTERBASE", dia + EncodeTime(23, 59, 59, 0)));
  EXPECT_EQ(funcoes->DateTimeToSQLDateTime(dia, doEndDay),
            FormataDataHoraSQL("INTERBASE", dia + EncodeTime(23, 59, 59, 0)));
  // The literal is one the database reads as that moment.
  const QString sql =
      "select cast(" + funcoes->DateTimeToSQLDateTime(dez, doEndDay) + " as timestamp) from RDB$DATABASE";
  EXPECT_EQ(db->Scalar(sql).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
}

TEST_F(ModuloFuncoesGerais, TimeZoneOfTheDealershipOrTheSystems) {
  int sistema = 0;
  TdmFuncoesGerais::LeFusoHorarioWindows(sistema);
  EXPECT_EQ(sistema, -QDateTime::currentDateTime().offsetFromUtc() / 60);
  EXPECT_EQ(funcoes->RetornaFusoHorarioRevenda(), sistema) << "null counts as 0";
  db->Exec(
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, FUSO_HORARIO) values (1, 2, 0) "
      "matching (EMPRESA, REVENDA)");
  EXPECT_EQ(funcoes->RetornaFusoHorarioRevenda(), sistema) << "0: the system's";
  db->Exec("update GER_REVENDA set FUSO_HORARIO = 120 where EMPRESA = 1 and REVENDA = 2");
  EXPECT_EQ(funcoes->RetornaFusoHorarioRevenda(), 120);
  apl->SetRevenda(99);  // no row: the lookup's -1 is no offset
  EXPECT_EQ(funcoes->RetornaFusoHorarioRevenda(), sistema);
}

TEST_F(ModuloFuncoesGerais, CertificateCheckRunsOnAConnectionOfItsOwn) {
  funcoes->VerificaCertificados();
  Servidor().AguardaVerificacaoCertificados();
  EXPECT_EQ(DLL_DiasValidadeCertificado(), -1);  // no certificate settings in this database
  // With the certificate's expiry in 30 days committed, and the caller's connection in the middle
  // of a transaction that moved it to 5 days: the check reads the committed 30, which only
  // another connection sees, and the caller's transaction goes on meanwhile.
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, NFE_CERTIFICADO_VALIDADE) values (1, 2, ?) "
           "matching (EMPRESA, REVENDA)",
           {QDate::currentDate().addDays(30)});
  con->SQLConnection->StartTransaction();
  QSqlQuery q(con->SQLConnection->Database());
  ASSERT_TRUE(q.prepare("update GER_REVENDA set NFE_CERTIFICADO_VALIDADE = ? where EMPRESA = 1 and REVENDA = 2"));
  q.addBindValue(QDate::currentDate().addDays(5));
  ASSERT_TRUE(q.exec());
  funcoes->VerificaCertificados();
  Servidor().AguardaVerificacaoCertificados();
  EXPECT_EQ(DLL_DiasValidadeCertificado(), 30);
  EXPECT_TRUE(con->SQLConnection->InTransaction());
  con->SQLConnection->Rollback();
  // A second check after the first ended reads again.
  db->Exec("update GER_REVENDA set NFE_CERTIFICADO_VALIDADE = ? where EMPRESA = 1 and REVENDA = 2",
           {QDate::currentDate().addDays(12)});
  funcoes->VerificaCertificados();
  Servidor().AguardaVerificacaoCertificados();
  EXPECT_EQ(DLL_DiasValidadeCertificado(), 12);
}

// Every call checks once the former check ended; a call while one runs does nothing. The test
// holds the first check inside its thread until the second call returned, then waits for the
// checks' own end.
TEST_F(ModuloFuncoesGerais, CertificateCheckRunsOnEveryCallButNeverTwoAtOnce) {
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, NFE_CERTIFICADO_VALIDADE) values (1, 2, ?) "
           "matching (EMPRESA, REVENDA)",
           {QDate::currentDate().addDays(40)});
  std::atomic<int> verificacoes{0};
  std::promise<void> solta;
  std::shared_future<void> soltou = solta.get_future().share();
  Servidor().AntesVerificacaoCertificados = [&verificacoes, soltou] {
    ++verificacoes;
    soltou.wait();
  };
  funcoes->VerificaCertificados();
  funcoes->VerificaCertificados();  // the first one still runs
  solta.set_value();
  Servidor().AguardaVerificacaoCertificados();
  EXPECT_EQ(verificacoes.load(), 1);
  EXPECT_EQ(DLL_DiasValidadeCertificado(), 40);
  for (int dias : {7, 3}) {
    db->Exec("update GER_REVENDA set NFE_CERTIFICADO_VALIDADE = ? where EMPRESA = 1 and REVENDA = 2",
             {QDate::currentDate().addDays(dias)});
    funcoes->VerificaCertificados();
    Servidor().AguardaVerificacaoCertificados();
    EXPECT_EQ(DLL_DiasValidadeCertificado(), dias);
  }
  EXPECT_EQ(verificacoes.load(), 3);
  Servidor().AntesVerificacaoCertificados = nullptr;
}

TEST_F(ModuloFuncoesGerais, SmsWithoutProviderWarnsAndSendsNothing) {
  EXPECT_EQ(funcoes->BuscaFrequenciaSMS(1, 2), 0);
  // A dealership that sends SMS and a contact whose customer takes them.
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS) values (1, 2, 'S')");
  // The sending frequency comes from its column.
  db->Exec("update CAC_PARAMETRO set FREQUENCIA_SMS = 15");
  EXPECT_EQ(funcoes->BuscaFrequenciaSMS(1, 2), 15);
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, ACEITA_SMS, DDD_CELULAR, CELULAR) values (50, 'JOAO', 'S', "
           "'48', '999991234')");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 10, 50)");
  auto estado = [this] {
    QStringList linhas;
    for (const char* t : {"CAC_CONTATO", "CAC_PARAMETRO", "FAT_CLIENTE", "GER_MENSAGEM"}) {
      QSqlQuery q(con->SQLConnection->Database());
      EXPECT_TRUE(q.exec(QStringLiteral("select * from %1").arg(QLatin1String(t)))) << t;
      while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i) campos << q.value(i).toString();
        linhas << QLatin1String(t) + u':' + campos.join(u'|');
      }
    }
    return linhas;
  };
  const QStringList antes = estado();
  // The server's answer is empty and its caller's callback hears the warning.
  class TGravador : public TDBXCallback {
   public:
    TJSONValue Execute(const TJSONValue& Arg) override {
      Textos << Arg.toString();
      return TJSONValue(QStringLiteral("true"));
    }
    QStringList Textos;
  } gravador;
  EXPECT_EQ(Servidor().EnviaSMS(1, 2, 10, "X", &gravador), QString());
  EXPECT_EQ(gravador.Textos, QStringList{QStringLiteral("mtWarning#$#Nenhum provedor de SMS configurado.")});
  EXPECT_EQ(Servidor().EnviaSMSProvidencia(1, 2, 10, 1, "X", nullptr), QString());  // no callback: silent
  // Through the client module the warning is shown to the user.
  dialogos->Clear();
  EXPECT_EQ(funcoes->EnviaSMS(1, 2, 10, "X"), QString());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Text, QStringLiteral("Nenhum provedor de SMS configurado."));
  EXPECT_EQ(estado(), antes);
}

TEST_F(ModuloFuncoesGerais, TransactionAttributeAndLogLookups) {
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')");
  EXPECT_EQ(funcoes->BuscaAtributoTransacao("E01", "subtipo_transacao", true), "N");
  EXPECT_EQ(funcoes->BuscaAtributoTransacao("X99", "TIPO", true), "");
  dialogos->Clear();
  // A name that is not a plain column is never placed in the query.
  EXPECT_EQ(Servidor().BuscaAtributoTransacao("E01", "TIPO from RDB$DATABASE --", nullptr, true), "");
  EXPECT_EQ(Servidor().BuscaAtributoTransacao("O'K", "NAO_EXISTE", nullptr, true), "");

  const QString arquivo = pasta.path() + "/log_sem_data.txt";
  EXPECT_EQ(funcoes->EscreveLogSemData(arquivo, "primeira"), "NULL");
  EXPECT_EQ(funcoes->EscreveLogSemData(arquivo, "segunda"), "NULL");
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "primeira\nsegunda\n");
  EXPECT_DOUBLE_EQ(funcoes->BuscaValorCompraVeicUsado("1", "99"), 0);
  EXPECT_THROW(funcoes->BuscaValorCompraVeicUsado("1 or 1=1", "99"), EConvertError);
  // A value with a NUL is no number, not the number before the NUL.
  const QString comNul = QStringLiteral("1") + QChar(0) + QStringLiteral("' or '1'='1");
  EXPECT_THROW(funcoes->BuscaValorCompraVeicUsado(comNul, "99"), EConvertError);
  EXPECT_THROW(funcoes->BuscaValorCompraVeicUsado("1", comNul), EConvertError);
  EXPECT_DOUBLE_EQ(funcoes->BuscaValorCompraVeicUsado(" 1 ", " 99 "), 0);
}

// The card data typed in reach whoever set the event, in the order transaction number,
// authorization, brand and acquirer; without a handler nothing is raised.
TEST_F(ModuloFuncoesGerais, CardDataTypedInReachTheHandlerSet) {
  EXPECT_FALSE(funcoes->OnDadosPagamentoCartaoDigitado);
  QStringList recebidos;
  funcoes->OnDadosPagamentoCartaoDigitado = [&](const QString& nsu, const QString& autorizacao,
                                                const QString& bandeira, const QString& adquirente) {
    recebidos << nsu << autorizacao << bandeira << adquirente;
  };
  funcoes->OnDadosPagamentoCartaoDigitado("000123", "A1B2C3", "VISA", "REDE");
  EXPECT_EQ(recebidos, QStringList({"000123", "A1B2C3", "VISA", "REDE"}));
}
