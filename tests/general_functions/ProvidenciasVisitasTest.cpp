// The CRM providences of e-mails and SMS, the pending-SMS list, and the sales visit planning:
// frequency, fleet size and propensity look-ups, and the moving of visits that do not fit a
// salesperson's day.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "tests/general/GeralServerTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace providencias_visitas_test {

// Keeps every row at company 1, dealership 2 and client 9, so the tests vary only contacts, users
// and dates. The helpers write straight to the tables; the tests then call either the server,
// whose messages land in cb, or the client module, whose messages appear as dialogs.
class ProvidenciasVisitasTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 3, 10));
    // User 7 is the one recorded on a providence when the call names no other user.
    apl->SetUsuario(7);
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (9, 'MARIA DA SILVA')");
  }
  // Inserts an open contact forwarded to the given salesperson. The defaults put it with user 30,
  // so tests about another capacity must pass their own user.
  void Contato(int contato, const QDateTime& data, int usuario = 30, const QString& origem = "V",
               const QVariant& frota = 1) {
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO, SITUACAO, ORIGEM, TIPO_FROTA, "
             "USUARIO_ENCAMINHADO_ORIGINAL) values (1, 2, ?, 9, ?, 'A', ?, ?, ?)",
             {contato, data, origem, frota, usuario});
  }
  // POSSIBILIDADE_FECHAR is the figure the module reads back as the purchase propensity, and it
  // ranks the visits when a day is overfull.
  void Interesse(int contato, int interesse, int possibilidade) {
    db->Exec("insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE, POSSIBILIDADE_FECHAR) values (1, 2, ?, "
             "?, ?)",
             {contato, interesse, possibilidade});
  }
  // The cast drops the time of day, so a moved visit can be compared by its date alone.
  QDate DataContato(int contato) {
    return db->Scalar("select cast(DTA_CONTATO as date) from CAC_CONTATO where CONTATO = ?", {contato}).toDate();
  }
  // A working week from Monday 02/03/2026; Saturday 07 and Sunday 08 off; Wednesday 04 a half day.
  void Semana() {
    // The calendar ends on Friday 13/03. The test of error 2442 depends on there being no later
    // day to move a visit to.
    for (int d = 2; d <= 13; ++d) {
      const QDate dia(2026, 3, d);
      QString tipo = "N";
      if (dia.dayOfWeek() >= Qt::Saturday) tipo = "F";
      if (d == 4) tipo = "1";
      db->Exec("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, ?, ?)",
               {dia, tipo});
    }
  }
  // Collects the messages of calls made directly on the server, each as a dialog type, the
  // separator #$# and the text.
  TCallbackGravador cb;
};

TEST_F(ProvidenciasVisitasTest, ProvidenciaDeEmailEDeSMS) {
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 5, 9)");
  // The 0 after the client means that no user is named, so the row is recorded for the current
  // user 7. The third call below passes 12 instead.
  ASSERT_TRUE(Servidor().GravaProvidenciaEmail(1, 2, 5, 9, 0, 3, "10/03/2026 14:20", "Enviado e-mail", &cb));
  ASSERT_TRUE(Servidor().GravaProvidenciaSMS(1, 2, 5, 9, 55, 47, 999998888, 4, "11/03/2026", "Sua peça chegou", "P", &cb));
  ASSERT_TRUE(Servidor().GravaProvidenciaEmail(1, 2, 5, 9, 12, 3, "12/03/2026", "Outro", &cb));
  EXPECT_TRUE(cb.Mensagens.isEmpty());
  // Each item reads number, active/passive letter, user and forwarded user. "1A77" is providence
  // 1, A, users 7 and 7; "3A1212" shows that the user 12 passed in fills both columns. E-mails and
  // SMS share one numbering within the contact.
  EXPECT_EQ(db->Scalar("select list(PROVIDENCIA || ATIVO_PASSIVO || USUARIO || USUARIO_ENCAMINHADO, ',') from "
                       "(select * from CAC_PROVIDENCIA order by PROVIDENCIA)")
                .toString(),
            QString("1A77,2P77,3A1212"));
  // Joining with || yields null if any part is null, so the match also proves that all four
  // columns were filled.
  EXPECT_EQ(db->Scalar("select TIPO_PROVIDENCIA || SUB_TIPO_PROVIDENCIA || AGENDA_TIPO_PROV || POSSIBILIDADE_FECHAR "
                       "from CAC_PROVIDENCIA where PROVIDENCIA = 1")
                .toString(),
            QString("CNM0"));
  // The coalesce is needed because an SMS leaves AGENDA_TIPO_PROV null, which would otherwise turn
  // the whole text into null.
  EXPECT_EQ(db->Scalar("select PAIS_CELULAR_SMS || '-' || DDD_CELULAR_SMS || '-' || CELULAR_SMS || '-' || TIPO_SMS "
                       "|| '-' || coalesce(AGENDA_TIPO_PROV, 'nulo') from CAC_PROVIDENCIA where PROVIDENCIA = 2")
                .toString(),
            QString("55-47-999998888-P-nulo"));
  // The date text is read day first: "11/03/2026" is 11 March, not 3 November.
  EXPECT_EQ(db->Scalar("select DTA_PROVIDENCIA from CAC_PROVIDENCIA where PROVIDENCIA = 2").toDate(), QDate(2026, 3, 11));
}

TEST_F(ProvidenciasVisitasTest, ProvidenciaComFalhaAvisaEDevolveFalso) {
  // A text too long for the column makes the insert fail.
  EXPECT_FALSE(Servidor().GravaProvidenciaSMS(1, 2, 5, 9, 55, 47, 1, 4, "11/03/2026", QString(300, 'x'), "P", &cb));
  // A database failure is reported through the callback and a false result, without an exception
  // reaching the caller.
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_TRUE(cb.Mensagens[0].startsWith("mtError#$#Erro ao gravar o providência de SMS\r\nErro ocorrido: \r\n"));
  EXPECT_EQ(db->Count("CAC_PROVIDENCIA"), 0);
  // A text that is no date behaves differently from a refused insert: the conversion error goes
  // through to the caller.
  EXPECT_THROW(Servidor().GravaProvidenciaEmail(1, 2, 5, 9, 0, 3, "sem data", "x", &cb), EConvertError);
}

TEST_F(ProvidenciasVisitasTest, ListaDeSMSPendentesMostraContatosEProvidencias) {
  // This contact has no STATUS_SMS, which is what makes it pending.
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, DES_CONTATO, PAIS_CELULAR_SMS, "
           "DDD_CELULAR_SMS, CELULAR_SMS, TIPO_SMS, DTA_CONTATO) values (1, 2, 1, 9, 'A', 'Entrega amanha', 55, 47, "
           "999998888, 'T', ?)",
           {QDateTime(QDate(2026, 3, 11), QTime(10, 30))});
  // The filled status keeps this contact off the list, yet the providence hung on the same contact
  // below must still appear. Each row is judged by its own status.
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, DES_CONTATO, PAIS_CELULAR_SMS, "
           "DDD_CELULAR_SMS, CELULAR_SMS, TIPO_SMS, STATUS_SMS) values (1, 2, 2, 9, 'A', 'Ja enviado', 55, 47, 1, "
           "'G', 'OK')");
  ASSERT_TRUE(Servidor().GravaProvidenciaSMS(1, 2, 2, 9, 55, 47, 988887777, 4, "12/03/2026", "Lembrete", "G", &cb));
  // The query has to be set before the parameters are filled, since the four parameters checked
  // next belong to it.
  funcoes->SetSQLsdsEnviaSMS();
  TClientDataSet& cds = *funcoes->cdsEnviaSMS;
  ASSERT_EQ(cds.Params().Count(), 4);
  // Even positions take company 1 and odd ones dealership 2, so the pair is supplied twice.
  for (int i = 0; i < 4; ++i) cds.Params()[i].SetAsInteger(i % 2 == 0 ? 1 : 2);
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), 2);
  cds.First();
  // "C" marks a row that comes from a contact and "P" one from a providence. It is not the
  // contact's own ORIGEM column, which holds 'A' here.
  EXPECT_EQ(cds.FieldByName("ORIGEM")->AsString(), QString("C"));
  EXPECT_EQ(cds.FieldByName("SMS")->AsString(), QString("Entrega amanha"));
  // Country, area code and number are joined without separators: 55, 47 and 999998888 give
  // 5547999998888.
  EXPECT_EQ(cds.FieldByName("DESTINO_SMS")->AsString(), QString("5547999998888"));
  EXPECT_EQ(cds.FieldByName("CLIENTE")->AsInteger(), 9);
  EXPECT_EQ(cds.FieldByName("GRAVA")->AsString(), QString("S"));
  EXPECT_EQ(cds.FieldByName("NOME")->AsString(), QString("MARIA DA SILVA"));
  cds.Next();
  EXPECT_EQ(cds.FieldByName("ORIGEM")->AsString(), QString("P"));
  EXPECT_EQ(cds.FieldByName("DES_ORIGEM")->AsString(), QString("Providência"));
  EXPECT_EQ(cds.FieldByName("PROVIDENCIA")->AsInteger(), 1);
  EXPECT_EQ(cds.FieldByName("TIPO_SMS")->AsString(), QString("G"));
  EXPECT_EQ(cds.FieldByName("DESTINO_SMS")->AsString(), QString("5547988887777"));
}

TEST_F(ProvidenciasVisitasTest, FrequenciaFrotaEPropensao) {
  // Fleets of 1 to 5 are class 1 and of 6 to 20 class 2. The frequency rows below refer to these
  // classes, not to fleet sizes.
  db->Exec("insert into OFI_TAMANHO_FROTA (TAMANHO_FROTA, MINIMO, MAXIMO) values (1, 1, 5)");
  db->Exec("insert into OFI_TAMANHO_FROTA (TAMANHO_FROTA, MINIMO, MAXIMO) values (2, 6, 20)");
  db->Exec("insert into CAC_FREQUENCIA_VISITA (TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values (2, 3, 15)");
  db->Exec("insert into CAC_FREQUENCIA_VISITA (TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values (-1, 3, 60)");
  db->Exec("insert into CAC_FREQUENCIA_VISITA_REGIAO (REGIAO, TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values "
           "('SUL', 2, 3, 7)");
  // A fleet of 8 falls in class 2, and with propensity 3 that row says 15 days.
  EXPECT_EQ(funcoes->ObtemQtdDiasProximaVisita(1, 2, 8, 3, ""), 15);
  // With a region given, its own row wins over the general one: 7 instead of 15.
  EXPECT_EQ(funcoes->ObtemQtdDiasProximaVisita(1, 2, 8, 3, "SUL"), 7);
  EXPECT_EQ(funcoes->ObtemQtdDiasProximaVisita(1, 2, 50, 3, ""), 60);  // outside every class: class -1
  db->Exec("insert into CAC_FREQUENCIA_VISITA (TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values (1, 4, 30)");
  EXPECT_EQ(funcoes->ObtemQtdDiasProximaVisita(1, 2, -1, 4, ""), 30);  // the propensity alone
  // A fleet of 3 is class 1, which has no row for propensity 3, so the answer is 0. The class -1
  // row with 60 days serves sizes outside every class and does not stand in for a missing
  // combination.
  EXPECT_EQ(funcoes->ObtemQtdDiasProximaVisita(1, 2, 3, 3, ""), 0);

  Contato(1, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  // Client 9 owns three vehicles, two of fleet type 1 and one of type 2. Asking for type 1 through
  // contact 1 must therefore count 2, not 3.
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, TIPO_FROTA) values (1, 'A1', 1)");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, TIPO_FROTA) values (1, 'A2', 1)");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, TIPO_FROTA) values (1, 'A3', 2)");
  for (const char* c : {"A1", "A2", "A3"})
    db->Exec("insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values (?, 9, 'S')", {c});
  EXPECT_EQ(funcoes->ObtemTamanhoFrota(1, 2, 1, 1), 2);
  // A contact without interests has propensity 0 rather than an error.
  EXPECT_EQ(funcoes->ObtemPropensaoCompra(1, 2, 1), 0);
  EXPECT_FALSE(funcoes->ExisteInteresse(1, 2, 1));
  Interesse(1, 1, 2);
  Interesse(1, 2, 4);
  // Of the possibilities 2 and 4 the higher counts; they are not added up.
  EXPECT_EQ(funcoes->ObtemPropensaoCompra(1, 2, 1), 4);
  EXPECT_TRUE(funcoes->ExisteInteresse(1, 2, 1));
  EXPECT_FALSE(funcoes->ExisteProvidencia(1, 2, 1));
}

TEST_F(ProvidenciasVisitasTest, MeioExpedienteComportaMetadeEMoveORestante) {
  Semana();
  // The half day takes half of the 5 daily visits, rounded down: 5 / 2 gives 2. Five visits are
  // booked, so 5 - 2 = 3 must move.
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, QTD_VISITAS_DIA) values (30, 'vend', 5)");
  // Five visits on the half day 04/03, propensities 5, 1, 3, 4, 2: the three least promising move.
  const int propensao[] = {5, 1, 3, 4, 2};
  // Contact numbers run one ahead of the index, so contacts 1 to 5 have propensities 5, 1, 3, 4
  // and 2. Contacts 1 and 4 rank highest and stay.
  for (int i = 0; i < 5; ++i) {
    Contato(i + 1, QDateTime(QDate(2026, 3, 4), QTime(9 + i, 0)));
    Interesse(i + 1, 1, propensao[i]);
  }
  EXPECT_TRUE(funcoes->AjustaVisitas(EncodeDate(2026, 3, 4), 30, false, false, false, 0, 0));
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(DataContato(1), QDate(2026, 3, 4));
  EXPECT_EQ(DataContato(4), QDate(2026, 3, 4));
  // Thursday is a full working day with room for 5, so the three moved visits fit and go no
  // further.
  for (int c : {2, 3, 5}) EXPECT_EQ(DataContato(c), QDate(2026, 3, 5)) << c;
}

TEST_F(ProvidenciasVisitasTest, DiaCheioSegueParaOProximoECapacidadeZeroMoveTudo) {
  Semana();
  // With one visit a day, a single moved visit is enough to overfill the next day, which sets off
  // the chain checked below.
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, QTD_VISITAS_DIA) values (30, 'vend', 1)");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, QTD_VISITAS_DIA) values (31, 'zero', 0)");
  // 05/03 holds one visit (full); 06/03 three: the two least promising move over the weekend to
  // 09/03, which then sheds its least promising to 10/03.
  Contato(1, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
  Contato(2, QDateTime(QDate(2026, 3, 6), QTime(9, 0)));
  Contato(3, QDateTime(QDate(2026, 3, 6), QTime(10, 0)));
  Interesse(2, 1, 3);
  Interesse(3, 1, 1);
  // A follow-up of the same user on 06/03 is counted; its contact is then never listed itself.
  Contato(4, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
  // This follow-up makes 06/03 hold three visits against a capacity of 1, so two must go. Without
  // it only contact 3 would move, and contact 2 would stay on Friday.
  db->Exec("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA, TIPO_FROTA, "
           "USUARIO_ENCAMINHADO) values (1, 2, 4, 1, '2026-03-06', 1, 30)");
  Interesse(4, 1, 9);
  // The first day is exactly full and sheds nothing, but the run must still go on to 06/03, where
  // the surplus is.
  EXPECT_TRUE(funcoes->AjustaVisitas(EncodeDate(2026, 3, 5), 30, false, false, false, 0, 0));
  EXPECT_EQ(DataContato(1), QDate(2026, 3, 5));
  EXPECT_EQ(DataContato(2), QDate(2026, 3, 9));
  EXPECT_EQ(DataContato(3), QDate(2026, 3, 10));
  // The follow-up takes up room on its day without being moved: neither its own date nor the date
  // of its contact changes.
  EXPECT_EQ(db->Scalar("select DTA_PROVIDENCIA from CAC_PROVIDENCIA").toDate(), QDate(2026, 3, 6));
  EXPECT_EQ(DataContato(4), QDate(2026, 3, 1));

  Contato(10, QDateTime(QDate(2026, 3, 11), QTime(9, 0)), 31);
  Contato(11, QDateTime(QDate(2026, 3, 11), QTime(10, 0)), 31);
  EXPECT_TRUE(funcoes->AjustaVisitas(EncodeDate(2026, 3, 11), 31, false, false, false, 0, 0));
  // Both visits stop at 12/03, the next working day, although user 31 has capacity 0 there as
  // well.
  EXPECT_EQ(DataContato(10), QDate(2026, 3, 12));
  EXPECT_EQ(DataContato(11), QDate(2026, 3, 12));
}

TEST_F(ProvidenciasVisitasTest, Erro2441NaoMudaNadaE2442MantemOsJaMovidos) {
  Semana();
  // User 30 has no GER_USUARIO row yet, so there is no daily quantity to read and the visit must
  // keep its date.
  Contato(1, QDateTime(QDate(2026, 3, 12), QTime(9, 0)), 30);
  EXPECT_FALSE(Servidor().AjustaVisitas("12/03/2026", 30, &cb, false, false, false, 0, 0));  // no user row
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0],
            QString("mtError#$#[Erro 2441] Não foi possível obter a quantidade de visitas diárias do usuário [30]!"));
  EXPECT_EQ(DataContato(1), QDate(2026, 3, 12));

  // Capacity 1: 12/03 sheds its least promising visit (1) to 13/03 and is then exactly full;
  // 13/03 now holds two, and the calendar has no working day after it: error 2442, and the visit
  // already moved stays moved.
  cb.Mensagens.clear();
  // The user row gets the second call past error 2441, so that it can reach the calendar.
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, QTD_VISITAS_DIA) values (30, 'vend', 1)");
  Contato(2, QDateTime(QDate(2026, 3, 12), QTime(10, 0)), 30);
  Contato(3, QDateTime(QDate(2026, 3, 13), QTime(10, 0)), 30);
  Interesse(1, 1, 1);
  Interesse(2, 1, 5);
  Interesse(3, 1, 3);
  EXPECT_FALSE(Servidor().AjustaVisitas("12/03/2026", 30, &cb, false, false, false, 0, 0));
  ASSERT_EQ(cb.Mensagens.size(), 1);
  // Only the start of the message is compared; what follows the line break is left open.
  EXPECT_TRUE(cb.Mensagens[0].startsWith("mtError#$#[Erro 2442] Erro ao agendar as visitas da sistemática!\n"))
      << cb.Mensagens[0].toStdString();
  // Contacts 1 and 3 both end on 13/03, over its capacity of 1. A false result therefore does not
  // mean that the dates are as they were before the call.
  EXPECT_EQ(DataContato(1), QDate(2026, 3, 13));
  EXPECT_EQ(DataContato(2), QDate(2026, 3, 12));
  EXPECT_EQ(DataContato(3), QDate(2026, 3, 13));
}

}  // namespace providencias_visitas_test
