// The CRM look-ups of the general server module: switches, the campaign and call state, the
// duplicate e-mail and telephone checks, the lead alert state, and the closing of telephone and
// post-sale contacts.
#include "tests/general/GeralServerTeste.h"

// Runs the CRM methods of the server module dm against rows written straight into the database,
// then checks the returned values or reads the rows back. Every test starts from the same
// processing date and user, while the calls and rows name EMPRESA 1 and REVENDA 2. Some state
// lives in the module and not in a table: the campaign, the current call and the flag for a call
// being answered. Closing a contact touches both sides, as it updates the contact, adds a
// CAC_PROVIDENCIA row and clears that flag.
class ConsultasCRMTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    // A skip or fatal failure in the base SetUp ends only that function, so it must be tested here
    // before apl is used.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 3, 2));
    // The user that a new CAC_PROVIDENCIA row is expected to carry.
    apl->SetUsuario(7);
  }
  // An argument left invalid is stored as a null of string type, so the column holds NULL and not
  // an empty text.
  void Cliente(int cliente, const QString& nome, const QVariant& casa, const QVariant& trabalho,
               const QVariant& tipoDependente = {}) {
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_CASA, E_MAIL_TRABALHO, TIPO_DEPENDENTE) values "
             "(?, ?, ?, ?, ?)",
             {cliente, nome, casa.isValid() ? casa : QVariant(QMetaType(QMetaType::QString)),
              trabalho.isValid() ? trabalho : QVariant(QMetaType(QMetaType::QString)),
              tipoDependente.isValid() ? tipoDependente : QVariant(QMetaType(QMetaType::QString))});
  }
  // The contact is open (SITUACAO 'A') with FORMA_CONTATO 4, the value later expected in the
  // CAC_PROVIDENCIA row written on closing.
  void ContatoTelefone(int contato, int cliente, int ddd, int telefone, const QString& origem = "T") {
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DDD_1, TELEFONE_1, ORIGEM, SITUACAO, "
             "FORMA_CONTATO) values (1, 2, ?, ?, ?, ?, ?, 'A', 4)",
             {contato, cliente, ddd, telefone, origem});
  }
};

TEST_F(ConsultasCRMTest, ChavesDoCRMSemLinhaSaoFalsas) {
  EXPECT_FALSE(dm->MostrarCampanhas());
  EXPECT_FALSE(dm->UtilizaIntegracaoCentralTelefonica());
  // The row is added after the first reads, so the next calls must query again and not repeat an
  // earlier answer.
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, MOSTRAR_CAMPANHAS, INTEGRACAO_CENTRAL_TELEFONICA) values "
           "(1, 2, 'S', 'N')");
  EXPECT_TRUE(dm->MostrarCampanhas());
  EXPECT_FALSE(dm->UtilizaIntegracaoCentralTelefonica());
}

TEST_F(ConsultasCRMTest, CampanhaELigacaoFicamNoModulo) {
  // Starts with a value so that the check shows the output argument being cleared when no campaign
  // is set.
  QString tipo = "x";
  EXPECT_EQ(dm->BuscaNroCampanha(tipo), 0);
  EXPECT_EQ(tipo, QString());
  dm->SetaNroCampanha(12, "P");
  EXPECT_EQ(dm->BuscaNroCampanha(tipo), 12);
  EXPECT_EQ(tipo, QString("P"));
  dm->SetaLigacaoTelefonica(11, 55443322);
  EXPECT_EQ(dm->GetDDDLigacaoTelefonica(), 11);
  EXPECT_EQ(dm->GetNroLigacaoTelefonica(), 55443322);
}

TEST_F(ConsultasCRMTest, ProcuraEmailSoTitularesEOutroCliente) {
  Cliente(1, "ANA", "ana@x.com", {});
  Cliente(2, "BETO", {}, "ana@x.com", "D");  // a dependant never counts
  Cliente(3, "CARLA", {}, "carla@x.com");
  EXPECT_EQ(dm->Procura_Email("ana@x.com", "", 1), QString());  // the customer itself is never found
  // Customer 9 is excluded this time, so ANA is no longer the customer asking and is found by her
  // home e-mail.
  EXPECT_EQ(dm->Procura_Email("ana@x.com", "", 9), QString("ANA"));
  // Empty home e-mail: only the work one is searched, against both columns.
  EXPECT_EQ(dm->Procura_Email("", "carla@x.com", 1), QString("CARLA"));
  EXPECT_EQ(dm->Procura_Email("nada@x.com", "carla@x.com", 1), QString("CARLA"));
  EXPECT_EQ(dm->BuscaNomeCliente(3), QString("CARLA"));
  EXPECT_EQ(dm->BuscaNomeCliente(99), QString());
}

TEST_F(ConsultasCRMTest, ProcuraTelefonesPorPares) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, DDD_TELEFONE, TELEFONE, DDD_CELULAR, CELULAR) values "
           "(5, 'DORA', '11', '33334444', '11', '999998888')");
  EXPECT_EQ(dm->Procura_Telefones("11", "33334444", "", "", 1), QString("DORA"));
  // The first pair has no area code and is passed over; the mobile pair finds DORA.
  EXPECT_EQ(dm->Procura_Telefones("", "33334444", "11", "999998888", 1), QString("DORA"));
  EXPECT_EQ(dm->Procura_Telefones("", "33334444", "", "999998888", 1), QString());  // pairs need both parts
  // DORA is customer 5, the one excluded by the last argument.
  EXPECT_EQ(dm->Procura_Telefones("11", "33334444", "", "", 5), QString());
}

TEST_F(ConsultasCRMTest, EstadoDoLeadPelasHorasDeAlerta) {
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, HORA_ALERTA_INI, HORA_ALERTA_FIM) values (1, 2, 2, 8)");
  const TDateTime agora = Now();
  // Calendar days of the range are normal working days: nothing is discounted.
  for (int d = -1; d <= 1; ++d) Dia(1, 2, DateTimeToQDate(Int(agora) + d), "N");
  const struct {
    int Status;
    double Minutos;
    int Esperado;
  } casos[] = {{1, 90, 1}, {1, 180, 2}, {2, 540, 3}, {4, 540, 4}, {4, 10, 4}};
  for (const auto& c : casos)
    EXPECT_EQ(dm->BuscaStatusLeads(c.Status, DateTimeToStr(agora - c.Minutos / 1440.0)), c.Esperado)
        << c.Status << " " << c.Minutos;
}

TEST_F(ConsultasCRMTest, FechaContatoLigacaoTelGravaProvidencia) {
  ContatoTelefone(1, 8, 11, 5551234);
  ContatoTelefone(2, 8, 11, 5551234);
  // Same customer and telephone but origin V: although its number is the highest, contact 2 is the
  // one expected to close.
  ContatoTelefone(3, 8, 11, 5551234, "V");
  // Contact 2 already has number 1, so the row added on closing must take number 2.
  db->Exec("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA) values (1, 2, 2, 1)");
  dm->SetAtendeLigacao(true);
  dm->FechaContatoLigacaoTel(1, 2, 8, 40, 11, 5551234, "Oficina");
  EXPECT_FALSE(dm->GetAtendeLigacao());
  EXPECT_EQ(db->Scalar("select SITUACAO from CAC_CONTATO where CONTATO = 2").toString(), QString("F"));
  EXPECT_FALSE(db->Scalar("select DTA_FECHAMENTO from CAC_CONTATO where CONTATO = 2").isNull());
  EXPECT_EQ(db->Scalar("select SITUACAO from CAC_CONTATO where CONTATO = 1").toString(), QString("A"));
  EXPECT_EQ(db->Count("CAC_PROVIDENCIA", "CONTATO = 2"), 2);
  EXPECT_EQ(db->Scalar("select DES_PROVIDENCIA from CAC_PROVIDENCIA where CONTATO = 2 and PROVIDENCIA = 2")
                .toString(),
            QString("Aberto contato nro. 40 na oficina."));
  // The three columns are joined to check them in one query; a null in one of them would make the
  // whole result null and fail the test.
  EXPECT_EQ(db->Scalar("select TIPO_PROVIDENCIA || SUB_TIPO_PROVIDENCIA || ATIVO_PASSIVO from CAC_PROVIDENCIA "
                       "where CONTATO = 2 and PROVIDENCIA = 2")
                .toString(),
            QString("FRP"));
  EXPECT_EQ(db->Scalar("select USUARIO from CAC_PROVIDENCIA where CONTATO = 2 and PROVIDENCIA = 2").toInt(), 7);
  EXPECT_EQ(db->Scalar("select FORMA_CONTATO from CAC_PROVIDENCIA where CONTATO = 2 and PROVIDENCIA = 2").toInt(), 4);
}

TEST_F(ConsultasCRMTest, FechaContatoLigacaoTelTextosPorOrigem) {
  const struct {
    const char* Origem;
    const char* Texto;
  } casos[] = {{"P", "Aberto contato nro. 9 em peças."}, {"Veículos", "Aberto contato nro. 9 em veículos."},
                {"v", ""}, {"X", ""}, {"", ""}};
  int contato = 0;
  for (const auto& c : casos) {
    // A new contact each round, since the call closes the one it finds; its number also picks out
    // the row to read.
    ContatoTelefone(++contato, 8, 0, 777);
    dm->FechaContatoLigacaoTel(1, 2, 8, 9, 0, 777, c.Origem);
    EXPECT_EQ(db->Scalar("select coalesce(DES_PROVIDENCIA, '') from CAC_PROVIDENCIA where CONTATO = ?", {contato})
                  .toString(),
              QString(c.Texto))
        << c.Origem;
  }
}

TEST_F(ConsultasCRMTest, FechaContatoLigacaoTelSemContatoSoLimpaAtendimento) {
  ContatoTelefone(1, 8, 11, 5551234);
  dm->SetAtendeLigacao(true);
  // Area code 12 does not match the stored 11, so nothing is closed or written, yet the flag must
  // still be cleared.
  dm->FechaContatoLigacaoTel(1, 2, 8, 40, 12, 5551234, "O");  // another area code
  EXPECT_FALSE(dm->GetAtendeLigacao());
  EXPECT_EQ(db->Count("CAC_PROVIDENCIA"), 0);
  EXPECT_EQ(db->Scalar("select SITUACAO from CAC_CONTATO where CONTATO = 1").toString(), QString("A"));
}

// A providence number another user took between the read and the insert: the key refuses the
// row, the highest number is read again and the row goes in once, with the next number.
TEST_F(ConsultasCRMTest, FechaContatoLigacaoTelNumeroTomadoTentaOutraVez) {
  ContatoTelefone(1, 8, 11, 5551234);
  // The autonomous transaction commits the rival row on its own, so it survives when the module's
  // insert fails on the key. The rival row has no USUARIO, which keeps the trigger from firing its
  // own insert again, and the second try with number 2 no longer meets the condition.
  db->Exec("CREATE TRIGGER TRG_TESTE_PROV FOR CAC_PROVIDENCIA BEFORE INSERT AS BEGIN "
           "IF (NEW.PROVIDENCIA = 1 AND NEW.USUARIO IS NOT NULL) THEN "
           "IN AUTONOMOUS TRANSACTION DO INSERT INTO CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA) "
           "VALUES (NEW.EMPRESA, NEW.REVENDA, NEW.CONTATO, 1); END");
  dm->FechaContatoLigacaoTel(1, 2, 8, 40, 11, 5551234, "V");
  // Number 1 from the trigger and number 2 from the module; a retry that wrote twice would give
  // three.
  EXPECT_EQ(db->Count("CAC_PROVIDENCIA"), 2);
  EXPECT_EQ(db->Scalar("select DES_PROVIDENCIA from CAC_PROVIDENCIA where PROVIDENCIA = 2").toString(),
            QString("Aberto contato nro. 40 em veículos."));
}

TEST_F(ConsultasCRMTest, FechaContatoPosVendaConfereTipoDePesquisa) {
  db->Exec("insert into CAC_AGENDA_PESQUISA (EMPRESA, REVENDA, AGENDA_PESQUISA, TIPO_PESQUISA) values (1, 2, 3, 5)");
  // Contact 1 points to contact 2 as its post-sale contact, and contact 2 points to survey agenda
  // 3 of kind 5. The call is given contact 1 but closes contact 2.
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CONTATO_POSVENDA) values (1, 2, 1, 'A', 2)");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, AGENDA_PESQUISA) values (1, 2, 2, 'A', 3)");
  dm->FechaContatoPosVenda(nullptr, 1, 2, 1, "FIREBIRD", 6);  // another survey kind: stays open
  EXPECT_EQ(db->Scalar("select SITUACAO from CAC_CONTATO where CONTATO = 2").toString(), QString("A"));
  dm->FechaContatoPosVenda(nullptr, 1, 2, 1, "FIREBIRD", 5);
  EXPECT_EQ(db->Scalar("select SITUACAO from CAC_CONTATO where CONTATO = 2").toString(), QString("F"));
  // The closing date is the computer's current day, not the processing date set in SetUp.
  EXPECT_EQ(db->Scalar("select DTA_FECHAMENTO from CAC_CONTATO where CONTATO = 2").toDate(), QDate::currentDate());
  EXPECT_EQ(db->Scalar("select SITUACAO from CAC_CONTATO where CONTATO = 1").toString(), QString("A"));
}
