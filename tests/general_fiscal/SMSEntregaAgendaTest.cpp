// The SMS contacts of a vehicle delivery and of a workshop appointment: the letter's placeholders
// from the delivery schedule and the appointment, the delivery's next-day time, and the reminder
// written ahead of an appointment still to come.
#include <gtest/gtest.h>

#include "general/functions/dmFuncoesGeraisServer.h"
#include "tests/general/GeralServerTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace sms_entrega_agenda_test {

// Each test starts with one customer, one vehicle delivery (proposal 77) and one workshop
// appointment (contact 40), then asks the server to generate a contact and reads it back by
// number. Those generated in a test count from 1, even though the seeded contact is 40, so 1 is
// the message itself and 2 its reminder.
class SMSEntregaAgendaTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Fixes the processing date, so every expected date below is counted from 10 March 2026 and
    // not from the day of the run.
    apl->SetDataProcessamento(EncodeDate(2026, 3, 10));
    // Letter 5 serves the delivery and letter 6 the appointment; both must match the
    // CAC_TEXTO_CARTA rows below. The 24 is the reminder's lead in hours, and 10:30 the time given
    // to a delivery contact.
    db->Exec(
        "insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS, SMS_ENTREGA_VEI, SMS_ENTREGA_VEI_CARTA, "
        "SMS_AGENDA, SMS_AGENDA_CARTA, SMS_AGENDA_TEMPO, SMS_ENTREGA_HORA, PAIS_CELULAR_PADRAO, TIPO_CONTATO_SMS, "
        "SUB_TIPO_CONTATO_SMS, ORIGEM_TRAFEGO_SMS, FORMA_CONTATO_SMS) values (1, 2, 'S', 'S', 5, 'S', 6, 24, "
        "'10:30:00', 55, 3, 4, 7, 8)");
    db->Exec("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 5, ?)",
             {QString::fromUtf8("Olá <NOME CLIENTE>, seu <MODELO> será entregue por <NOME CONSULTOR>.")});
    db->Exec("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 6, ?)",
             {QString::fromUtf8("<PRIMEIRO NOME CLIENTE>, revisão em <DTA AGENDAMENTO> com <NOME CONSULTOR>.")});
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (9, 'MARIA DA SILVA')");
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (20, 'joao', ?)", {QString::fromUtf8("JOÃO PEREIRA")});
    db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'ONIX', 'ONIX LT 1.0')");
    db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, MODELO) values (1, 300, 'ONIX')");
    db->Exec("insert into VEI_AGENDA_ENTREGA (EMPRESA, REVENDA, PROPOSTA, VEICULO, USUARIO) values (1, 2, 77, 300, 20)");
    db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 11, 'CARLOS ALBERTO')");
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO) values (1, 2, 40, 9, ?)",
             {QDateTime(QDate(2026, 3, 1), QTime(9, 0))});
    // Links contact 40 to seller 11, which is how the appointment's letter finds CARLOS. The
    // delivery's letter takes its name from user 20 instead.
    db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR_AGENDADO) values (1, 2, 40, 11)");
  }
  // The false argument skips the confirmation question, so the contact is written at once.
  // Proposal 77 leads to the delivery schedule, while contatoOrigem leads to the appointment.
  bool Gera(const QString& tipo, const QString& tag, int contatoOrigem) {
    return Servidor().GeraContatoSMS(9, 0, 47, 999998888, tipo, tag, false, &cb, "", 0, contatoOrigem, 1, 2, 77, 0,
                                     "", "");
  }
  QString Texto(int contato) {
    return db->Scalar("select DES_CONTATO from CAC_CONTATO where CONTATO = ?", {contato}).toString();
  }
  QDateTime Data(int contato) {
    return db->Scalar("select DTA_CONTATO from CAC_CONTATO where CONTATO = ?", {contato}).toDateTime();
  }
  // Formats the appointment with DateTimeToStr, so the tag passed in and the text expected in the
  // letter share one format.
  static QString T(int a, int m, int d, int h, int mi) { return DateTimeToStr(EncodeDateTime(a, m, d, h, mi, 0, 0)); }
  TCallbackGravador cb;
};

TEST_F(SMSEntregaAgendaTest, EntregaNomeiaModeloEConsultorNoDiaSeguinte) {
  ASSERT_TRUE(Gera("T", "", 0));
  // Only the first word of each person's name is used: MARIA DA SILVA gives MARIA, and JOÃO
  // PEREIRA gives JOÃO.
  EXPECT_EQ(Texto(1), QString::fromUtf8("Olá MARIA, seu ONIX será entregue por JOÃO."));
  // Processing date 10 March plus one day, at the configured 10:30.
  EXPECT_EQ(Data(1), QDateTime(QDate(2026, 3, 11), QTime(10, 30)));
  EXPECT_EQ(db->Scalar("select TIPO_SMS from CAC_CONTATO where CONTATO = 1").toString(), QString("T"));
  EXPECT_EQ(db->Scalar("select ORIGEM from CAC_CONTATO where CONTATO = 1").toString(), QString("A"));
  EXPECT_EQ(db->Scalar("select PAIS_CELULAR_SMS from CAC_CONTATO where CONTATO = 1").toInt(), 55);
  EXPECT_TRUE(cb.Mensagens.isEmpty());
}

TEST_F(SMSEntregaAgendaTest, EntregaSemAgendaDeixaOsCamposVazios) {
  db->Exec("delete from VEI_AGENDA_ENTREGA");
  ASSERT_TRUE(Gera("T", "", 0));
  // The placeholders are replaced by nothing while the blanks around them stay, hence the two
  // spaces after "seu".
  EXPECT_EQ(Texto(1), QString::fromUtf8("Olá MARIA, seu  será entregue por ."));
}

TEST_F(SMSEntregaAgendaTest, AgendamentoFuturoGanhaOLembrete) {
  const QString agenda = T(2026, 3, 20, 14, 0);
  ASSERT_TRUE(Gera("G", agenda, 40));
  const QString texto = QString::fromUtf8("MARIA, revisão em %1 com CARLOS.").arg(agenda);
  EXPECT_EQ(Texto(1), texto);
  EXPECT_EQ(Data(1).date(), QDate(2026, 3, 10));
  EXPECT_EQ(Texto(2), "Lembrete: " + texto);
  // 20 March 14:00 less 24 hours is 19 March 14:00, still after the processing date, so a second
  // contact is written.
  EXPECT_EQ(Data(2), QDateTime(QDate(2026, 3, 19), QTime(14, 0)));
  EXPECT_EQ(db->Scalar("select CONTATO_ORIGEM_SMS from CAC_CONTATO where CONTATO = 2").toInt(), 40);
}

TEST_F(SMSEntregaAgendaTest, AgendamentoProximoNaoGanhaLembreteESemConsultorMantemAMarca) {
  db->Exec("update OFI_ATENDIMENTO set VENDEDOR_AGENDADO = null");
  // 10 March 08:00 less 24 hours falls on 9 March, before the processing date, so no reminder is
  // due.
  ASSERT_TRUE(Gera("G", T(2026, 3, 10, 8, 0), 40));
  // The seeded contact 40 has no ORIGEM, so this counts generated contacts alone.
  EXPECT_EQ(db->Count("CAC_CONTATO", "ORIGEM = 'A'"), 1);
  // Unlike the delivery's letter, a missing consultant leaves the placeholder in the text.
  EXPECT_TRUE(Texto(1).endsWith("com <NOME CONSULTOR>.")) << Texto(1).toStdString();
}

TEST_F(SMSEntregaAgendaTest, PerguntaDoAgendamentoNomeiaOTipo) {
  // The recorder answers false: nothing is written.
  EXPECT_FALSE(Servidor().GeraContatoSMS(9, 0, 47, 999998888, "G", T(2026, 3, 20, 14, 0), true, &cb, "", 0, 40, 1, 2,
                                         77, 0, "", ""));
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0], QString::fromUtf8("mtConfirmation#$#Enviar mensagem SMS [Agendamento da Oficina] ao cliente?"));
  EXPECT_EQ(db->Count("CAC_CONTATO", "ORIGEM = 'A'"), 0);
}

}  // namespace sms_entrega_agenda_test
