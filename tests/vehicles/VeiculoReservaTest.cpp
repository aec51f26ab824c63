// The vehicle module's reservation operations on embedded Firebird: the vehicle codes, the
// expiry of reservations with the salespeople's messages, the reservation checks and history,
// the proposal situation and the description templates.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// Runs the module's reservation, vehicle code, description and history methods on rows written by
// each test. Reservado writes vehicles whose reservation ends relative to Momento, and the expiry
// tests pass that same moment to the server object, so their results do not hang on the clock. The
// session's company 1, dealership 2 and user 7 are not set here but come from the base fixture,
// and several expected rows depend on them. Errors may surface as dialogs rather than exceptions,
// so some tests also check that no dialog text was recorded.
class VeiculoReserva : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // The base method's skip or failure does not stop this one, and the statements below need its
    // database.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("update or insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Demo') matching (EMPRESA)");
    db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'VW') matching (EMPRESA, "
             "REVENDA)");
    modulo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    // Releases the module before the base takes its environment down; after a skipped SetUp the
    // pointer is null and this does nothing.
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  // The reference belongs to the module and is good only while modulo lives.
  TdmVeiculoServer& Servidor() { return *modulo->Servidor(); }
  // A reserved vehicle of dealership 2 whose reservation ends minutes from now (negative: ended).
  void Reservado(int veiculo, int minutos, int vendedor, const QVariant& proposta = {}, const QVariant& contrato = {},
                 const char* situacao = "E1") {
    // A proposal or contract number is what makes the reservation a rental one; with both null it
    // is an ordinary reservation. The chassis and the remark carry the vehicle number, so a line
    // of a message can be traced to its row: vehicle 7 has "obs 7".
    db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, REVENDA_ORIGEM, CHASSI, SITUACAO, RESERVADO, DTA_RESERVA, "
             "DTA_FIM_RESERVA, CLIENTE_RESERVA, EMPRESA_VENDEDOR_RESERVA, REVENDA_VENDEDOR_RESERVA, VENDEDOR_RESERVA, "
             "OBSERVACAO_RESERVA, TIPO_RESERVA, LOC_PROPOSTA_RESERVA, LOC_CONTRATO_RESERVA) values (1, ?, 2, ?, ?, "
             "'S', ?, ?, 50, 1, 2, ?, ?, 1, ?, ?)",
             {veiculo, QStringLiteral("CH%1").arg(veiculo), situacao, Momento().addDays(-2), Momento().addSecs(60 * minutos),
              vendedor, QStringLiteral("obs %1").arg(veiculo), proposta, contrato});
  }
  // Early enough in the afternoon that the offsets used, from 30 minutes before to 120 after, stay
  // on the same day, which the dates in the messages rely on.
  QDateTime Momento() const { return QDateTime(QDate(2026, 3, 10), QTime(14, 0)); }
  // The server takes the moment as text and converts it back, so it has to be in the format of
  // DateTimeToStr.
  QString MomentoTexto() const { return DateTimeToStr(DateTimeFromQDateTime(Momento())); }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoReserva, VehicleCodeTakesTheCounterAndMovesItOn) {
  // The used prefix has a trailing space that must not reach the code, and the counter is filled
  // to five digits: 'U ' and 42 give U00042. The counter for new vehicles is left null on purpose
  // of the check below.
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, PREFIXO_USADO, NUMERO_USADO, PREFIXO_NOVO) values (1, 2, "
           "'U ', 42, 'N')");
  EXPECT_EQ(modulo->BuscaCodigoVeiculo("U"), "U00042");
  EXPECT_EQ(db->Scalar("select NUMERO_USADO from VEI_PARAMETRO where EMPRESA = 1 and REVENDA = 2").toInt(), 43);
  EXPECT_EQ(modulo->BuscaCodigoVeiculo("N"), "N00001") << "a null counter counts as 1";
  EXPECT_EQ(db->Scalar("select NUMERO_NOVO from VEI_PARAMETRO where EMPRESA = 1 and REVENDA = 2").toInt(), 2);
  // Called without a transaction, the method opens and closes its own.
  EXPECT_FALSE(dmConexao->EmTransacao());
  // Inside the caller's transaction the caller decides.
  dmConexao->SQLConnection->StartTransaction();
  // The number is taken, but the transaction is left open for the caller. After the rollback the
  // counter is back at 43, so the same code would be given out again.
  EXPECT_EQ(modulo->BuscaCodigoVeiculo("U"), "U00043");
  EXPECT_TRUE(dmConexao->EmTransacao());
  dmConexao->SQLConnection->Rollback();
  EXPECT_EQ(db->Scalar("select NUMERO_USADO from VEI_PARAMETRO where EMPRESA = 1 and REVENDA = 2").toInt(), 43);
  db->Exec("delete from VEI_PARAMETRO");
  // Without a parameter row there is no counter to take. The exception must not leave the method's
  // own transaction open.
  EXPECT_THROW(modulo->BuscaCodigoVeiculo("U"), std::exception);
  EXPECT_FALSE(dmConexao->EmTransacao());
}

TEST_F(VeiculoReserva, ExpiredRentalReservationsAreLiftedAndTheirSalespeopleTold) {
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO) values (1, 2, 1, 'Ana', 7)");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO) values (1, 2, 2, 'Bia', 9)");
  // Marks situation V as a sold one through its LOCALIZACAO; vehicle 6 relies on this row to keep
  // its expired reservation.
  db->Exec("insert into VEI_SITUACAO (EMPRESA, SITUACAO, LOCALIZACAO) values (1, 'V', 'V')");
  Reservado(1, -10, 1, 501);           // user 7, rental proposal
  Reservado(2, -5, 1, {}, 8801);       // user 7, rental contract
  Reservado(3, -1, 2, 502);            // user 9
  Reservado(4, -30, 2);                // not a rental: lifted, no message
  Reservado(5, 0, 1, 503);             // ends exactly now: not expired, still running
  Reservado(6, -3, 2, {}, {}, "V");    // sold: keeps its reservation
  Reservado(7, 120, 2, 504);           // running
  // A pre-reservation that ended a minute earlier: the same run has to cancel it and clear its
  // salesperson.
  db->Exec("insert into VEI_PRE_RESERVA (EMPRESA, PRE_RESERVA, COD_VEICULO, SITUACAO, VENDEDOR_PRE_RESERVA, "
           "DTA_FIM_RESERVA) values (1, 1, '9', 'A', 1, ?)",
           {Momento().addSecs(-60)});
  // An empty vehicle code means all the expired reservations of the company.
  Servidor().CancelaReservasVencidas(1, MomentoTexto(), "");
  // Vehicles 1 to 4. The two emptied columns show that lifting clears the reservation's data and
  // not just its flag.
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'N' and VENDEDOR_RESERVA is null and LOC_PROPOSTA_RESERVA is null"),
            4);
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'S'"), 3);
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'S' and VEICULO in (5, 6, 7)"), 3);
  EXPECT_EQ(db->Count("VEI_PRE_RESERVA", "SITUACAO = 'C' and VENDEDOR_PRE_RESERVA is null"), 1);
  // Vehicles 1 and 2 share user 7 and so share one message; vehicle 3 gives the one to user 9. The
  // texts are read next, so a wrong count ends the test here.
  ASSERT_EQ(db->Count("GER_MENSAGEM"), 2);
  // The sender is user 7 in both, the session's user and not the salesperson, who for one of them
  // is user 9.
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_ORIGEM = 7 and ASSUNTO = 'Vencimento de reservas de veículos' and "
                                      "SITUACAO = 'N'"),
            2);
  const QString para7 = db->Scalar("select MENSAGEM from GER_MENSAGEM where USUARIO_DESTINO = 7").toString();
  const QString para9 = db->Scalar("select MENSAGEM from GER_MENSAGEM where USUARIO_DESTINO = 9").toString();
  const QString cabecalho = "TIPO\t\tCONTRATO\tVEÍCULO\t\tRESERVA\tVENCIMENTO\tOBSERVAÇÃO\n";
  EXPECT_TRUE(para7.startsWith("Vencimento de reservas de veículos de locações\n\nAs reservas de veículos a seguir "
                               "foram canceladas devido ao seu vencimento:\n\n" +
                               cabecalho));
  // Number and vehicle are padded with spaces before the tab, so 8801 and 501 take up the same
  // width.
  EXPECT_TRUE(para7.contains("Contrato\t8801              \t2                             \t"));
  EXPECT_TRUE(para7.contains("Proposta\t501               \t1                             \t"));
  // Proposal 502 is user 9's expired one and must not be told to user 7. The space after the
  // number is part of the padding.
  EXPECT_FALSE(para7.contains("Proposta\t502 "));
  EXPECT_TRUE(para9.contains("Proposta\t502               \t3"));
  // Both carry the running list: vehicles 5 and 7, without a tab before the line feed.
  for (const QString& m : {para7, para9}) {
    EXPECT_TRUE(m.contains("\n" + QString(136, '-') + "\nLista de reservas a vencer:\n\n" + cabecalho));
    EXPECT_TRUE(m.contains("Proposta\t503               \t5                             \t"));
    // Vehicle 7 ends at 16:00 and vehicle 5 at 14:00, and 7 is expected last.
    EXPECT_TRUE(m.endsWith("\t10/03/2026\tobs 7\n"));
  }
  // Unlike the running list, a line of the cancelled list has a tab before its line feed.
  EXPECT_TRUE(para7.contains("\t10/03/2026\tobs 1\t\n"));
}

TEST_F(VeiculoReserva, ExpiryLeavesEverythingWhenTheDatabaseLiftsAndOnlyTheVehicleGiven) {
  // With this setting the database lifts expired reservations itself, and a run for all vehicles
  // leaves these two alone.
  db->Exec("update GER_EMPRESA set CANCELA_RESERVA_BANCO = 'S' where EMPRESA = 1");
  Reservado(4, -30, 2);
  Reservado(8, -30, 2);
  Servidor().CancelaReservasVencidas(1, MomentoTexto(), "");
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'S'"), 2);
  // Naming a vehicle overrides the setting, but for that vehicle only: 8 is lifted while 4,
  // expired just as long, stays reserved.
  Servidor().CancelaReservasVencidas(1, MomentoTexto(), "8");
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'S'"), 1);
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'N' and VEICULO = 8"), 1);
  // Neither reservation has a proposal or contract, so nobody is told.
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 0);
  // A moment that is no valid date is refused with an exception instead of being read as some
  // other time.
  EXPECT_THROW(Servidor().CancelaReservasVencidas(1, "31/02/2026 xx", ""), std::exception);
}

TEST_F(VeiculoReserva, SalespeopleWithoutAUserGetOneMessageEach) {
  // Registered, but with USUARIO null, which makes the recipient 0.
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 3, 'Sem usuário')");
  Reservado(1, -10, 3, 601);
  Reservado(2, -10, 3, 602);
  Servidor().CancelaReservasVencidas(1, MomentoTexto(), "");
  // Both reservations belong to salesperson 3, yet they are not gathered into one message as
  // happens for a known user: each gives its own.
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 0"), 2);
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'N'"), 2);
}

TEST_F(VeiculoReserva, ARentalReservationOfNoRegisteredSalespersonIsListedForNoOne) {
  // The rental reservations are read with their reserving salesperson: one whose salesperson is
  // not registered is in neither list. Alone, it does not make the run lift what the database
  // lifts itself; beside one of a registered salesperson it is lifted with it and told to no one.
  db->Exec("update GER_EMPRESA set CANCELA_RESERVA_BANCO = 'S' where EMPRESA = 1");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO) values (1, 2, 1, 'Ana', 7)");
  Reservado(2, -10, 99, 702);  // expired, salesperson 99 not registered
  Reservado(3, 120, 99, 703);  // running, salesperson 99 not registered
  Servidor().CancelaReservasVencidas(1, MomentoTexto(), "");
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'S'"), 2);
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 0);

  // Now there is an expired rental reservation of a registered salesperson, and the run goes ahead
  // despite the setting. It takes vehicle 2 along, while 3 is still running.
  Reservado(1, -10, 1, 701);  // expired, Ana's
  Servidor().CancelaReservasVencidas(1, MomentoTexto(), "");
  EXPECT_EQ(db->Count("VEI_VEICULO", "RESERVADO = 'N' and VEICULO in (1, 2)"), 2);
  ASSERT_EQ(db->Count("GER_MENSAGEM"), 1);
  const QString para7 = db->Scalar("select MENSAGEM from GER_MENSAGEM where USUARIO_DESTINO = 7").toString();
  EXPECT_TRUE(para7.contains("Proposta\t701 "));
  EXPECT_FALSE(para7.contains("702"));
  EXPECT_FALSE(para7.contains("Lista de reservas a vencer")) << "the only running one is no one's";
}

TEST_F(VeiculoReserva, ReservationHistoryRowsAndTheirUndo) {
  // The arguments are the hours added, the vehicle and a letter that selects the text of the row.
  // Company, dealership and user come from the session.
  modulo->GravaHistoricoReserva(48, "10", "R");
  EXPECT_EQ(db->Count("VEI_HISTORICO_RESERVA", "ID_HIST_RESERVA = 1 and ALTERACAO = 'Veículo Reservado ' and "
                                               "HORAS_ACRESC = 48 and EMPRESA = 1 and REVENDA = 2 and USUARIO = 7 and "
                                               "VEICULO = '10'"),
            1);
  modulo->GravaHistoricoReserva(0, "10", "Z");
  EXPECT_EQ(db->Count("VEI_HISTORICO_RESERVA", "ID_HIST_RESERVA = 2 and ALTERACAO = 'Financeiro '"), 1);
  // X writes no row but undoes one. Vehicle 11 has no history, so nothing goes, not even another
  // vehicle's row.
  modulo->GravaHistoricoReserva(0, "11", "X");
  EXPECT_EQ(db->Count("VEI_HISTORICO_RESERVA"), 2);
  // Takes back only the latest row of vehicle 10: number 2 goes and number 1 remains.
  modulo->GravaHistoricoReserva(0, "10", "X");
  EXPECT_EQ(db->Count("VEI_HISTORICO_RESERVA"), 1);
  EXPECT_EQ(db->Count("VEI_HISTORICO_RESERVA", "ID_HIST_RESERVA = 1"), 1);
  EXPECT_FALSE(dmConexao->EmTransacao());
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

TEST_F(VeiculoReserva, AHistoryNumberAnotherWriterTookFirstIsTakenAgain) {
  // Another writer of the dealership system commits the same number while this one writes.
  db->Exec("create trigger T_HIST_OUTRO for VEI_HISTORICO_RESERVA before insert as begin if (NEW.USUARIO <> 99 and "
           "not exists(select 1 from VEI_HISTORICO_RESERVA where USUARIO = 99)) then in autonomous transaction do "
           "insert into VEI_HISTORICO_RESERVA (ID_HIST_RESERVA, USUARIO, ALTERACAO) values (NEW.ID_HIST_RESERVA, 99, "
           "'outro'); end");
  // The first attempt picks number 1, the trigger commits a row with 1 for user 99, and the insert
  // collides. The next attempt finds 1 taken and uses 2. The trigger's conditions keep it from
  // firing on its own insert and from interfering a second time.
  modulo->GravaHistoricoReserva(24, "10", "A");
  EXPECT_EQ(db->Count("VEI_HISTORICO_RESERVA", "ID_HIST_RESERVA = 1 and USUARIO = 99"), 1);
  EXPECT_EQ(db->Count("VEI_HISTORICO_RESERVA",
                      "ID_HIST_RESERVA = 2 and USUARIO = 7 and ALTERACAO = 'Proposta Aprovada Gerencialmente'"),
            1);
  // The collision must stay unnoticed by the user; if a dialog did appear, its text is shown with
  // the failure.
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
}

TEST_F(VeiculoReserva, ReservationChecks) {
  // Type -1 is allowed while no permission row exists at all; a real type such as 2 needs a row
  // for that very user.
  EXPECT_TRUE(modulo->PermissaoTipoReserva(1, -1, 7));
  db->Exec("insert into VEI_TIPO_RESERVA (EMPRESA, TIPO_RESERVA) values (1, 2)");
  db->Exec("insert into VEI_TIPO_RESERVA_USUARIO (EMPRESA, TIPO_RESERVA, USUARIO) values (1, 2, 7)");
  EXPECT_TRUE(modulo->PermissaoTipoReserva(1, 2, 7));
  EXPECT_FALSE(modulo->PermissaoTipoReserva(1, 2, 8));
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 1, 'Ana')");
  // VerificaReserva is given no moment, so the end dates are set around the application's own
  // time. A minute on either side leaves room for the test to run.
  const QDateTime agora = DateTimeToQDateTime(Aplicacao->DataHora(false, true));
  db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, RESERVADO, DTA_FIM_RESERVA, EMPRESA_VENDEDOR_RESERVA, "
           "REVENDA_VENDEDOR_RESERVA, VENDEDOR_RESERVA) values (1, 1, 'S', ?, 1, 2, 1)",
           {agora.addSecs(-60)});
  db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, RESERVADO, DTA_FIM_RESERVA, EMPRESA_VENDEDOR_RESERVA, "
           "REVENDA_VENDEDOR_RESERVA, VENDEDOR_RESERVA) values (1, 2, 'S', ?, 1, 2, 1)",
           {agora.addSecs(60)});
  db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, RESERVADO, DTA_FIM_RESERVA, EMPRESA_VENDEDOR_RESERVA, "
           "REVENDA_VENDEDOR_RESERVA, VENDEDOR_RESERVA) values (1, 3, 'S', ?, 1, 2, 55)",
           {agora.addSecs(60)});
  // RESERVADO is still S here; the end date in the past is enough to count the vehicle as free,
  // without a dialog.
  EXPECT_FALSE(modulo->VerificaReserva(1, "1"));
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  EXPECT_TRUE(modulo->VerificaReserva(1, "2"));
  // The dialog texts pile up over the calls, so the first is read at index 0 and the next at index
  // 1.
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_TRUE(dialogos->Texts()[0].startsWith("Este veículo já está reservado.\r\nVendedor [Ana] Data de Fim da Reserva: "));
  // Salesperson 55 is not registered: the vehicle is reserved all the same, with an empty name in
  // the brackets.
  EXPECT_TRUE(modulo->VerificaReserva(1, "3"));
  EXPECT_TRUE(dialogos->Texts()[1].contains("Vendedor [] Data"));
  EXPECT_FALSE(modulo->VerificaReserva(1, "99"));
}

TEST_F(VeiculoReserva, SeatingRuleAndProposalSituation) {
  // Missing rows are no error: no parameter row means no seating rule, and an unknown model has 0
  // seats.
  EXPECT_FALSE(modulo->ObrigarLotacao());
  EXPECT_EQ(modulo->Lotacao("NADA"), 0);
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, OBRIGAR_LOTACAO) values (1, 2, 'S')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, LOTACAO) values (1, 'VAN', 15)");
  EXPECT_TRUE(modulo->ObrigarLotacao());
  EXPECT_EQ(modulo->Lotacao("VAN"), 15);

  QString descricao = "anterior";
  // A proposal that does not exist is reported as open, and the text the caller passed in is
  // replaced.
  EXPECT_EQ(modulo->BuscaSituacaoProposta(1, 2, 77, descricao), "0");
  EXPECT_EQ(descricao, "Aberta");
  db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, SITUACAO, CONTATO) values (1, 2, 77, '5', 300)");
  EXPECT_EQ(modulo->BuscaSituacaoProposta(1, 2, 77, descricao), "5");
  EXPECT_EQ(descricao, "Aprovada(Fin)");
  // A cash desk row of the proposal's contact 300 takes precedence over its situation: F is
  // returned although the proposal still holds 5.
  db->Exec("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO) values (1, 2, 300, 'VEI', 'P')");
  EXPECT_EQ(modulo->BuscaSituacaoProposta(1, 2, 77, descricao), "F");
  EXPECT_EQ(descricao, "Frente Caixa");
  db->Exec("update VEI_PROPOSTA set SITUACAO = 'Q' where PROPOSTA = 77");
  // The cash desk row has to go, or it would still hide situation Q.
  db->Exec("delete from FAT_FRENTE_CAIXA");
  descricao = "igual";
  // An unknown situation is returned as it is and the description is left untouched, so a caller
  // sees whatever it had put there.
  EXPECT_EQ(modulo->BuscaSituacaoProposta(1, 2, 77, descricao), "Q");
  EXPECT_EQ(descricao, "igual");
}

TEST_F(VeiculoReserva, DescriptionTemplates) {
  // A place is the key itself or the key with a width, as in <COR@8@>. The width pads on the right
  // or cuts: PRATA at 8 gives three spaces more, at 3 it gives PRA.
  struct {
    const char* Chave;
    const char* Valor;
    const char* Modelo;
    const char* Resultado;
  } casos[] = {
      {"<COR>", "PRATA", "Cor: <COR> [<COR@8@>] [<COR@3@>]", "Cor: PRATA [PRATA   ] [PRA]"},
      {"<COR>", "PRATA", "sem chave", "sem chave"},
      // A sized-looking place without "digits@>" is left as it is.
      {"<COR>", "PRATA", "a <COR@x b <COR@5@>", "a <COR@x b PRATA"},
      {"<COR>", "PRATA", "fim <COR@12", "fim <COR@12"},
      {"<COR>", "AZUL", "<COR@2@><COR@6@>|", "AZAZUL  |"},
      // A value that looks like a place is not filled again.
      {"<COR>", "<COR@3@>", "[<COR@8@>]", "[<COR@3@>]"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TdmVeiculo::MontaDescricao(c.Chave, c.Valor, c.Modelo), c.Resultado) << c.Modelo;
}

// The factory options of a chassis and model as their public codes; nothing without a chassis,
// a model or a company, and a long list is cut to 144 characters.
TEST_F(VeiculoReserva, FactoryOptionsOfAChassisAsTheirPublicCodes) {
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO) values (1, 'CH9', 'GOL')");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO) values (1, 'CH8', 'POLO')");
  // Options are stored under an internal code per chassis and translated by model, so each needs a
  // row in both tables.
  for (const auto& [opcional, publico] : {std::pair{"AR", "AR-COND"}, std::pair{"DH", "DIR-HID"}}) {
    db->Exec("insert into VEI_OPCIONAL_MODELO (EMPRESA, MODELO, OPCIONAL, OPCIONAL_PUB) values (1, 'GOL', ?, ?)",
             {opcional, publico});
    db->Exec("insert into OFI_FICHA_OPCIONAL (EMPRESA, CHASSI, OPCIONAL) values (1, 'CH9', ?)", {opcional});
  }
  const QString opcionais = modulo->BuscaOpcVeiculo(1, "GOL", "CH9");
  // The order of the two codes is not fixed, so both are accepted; the separator is.
  EXPECT_TRUE(opcionais == "AR-COND / DIR-HID" || opcionais == "DIR-HID / AR-COND") << opcionais.toStdString();
  EXPECT_EQ(modulo->BuscaOpcVeiculo(5, "GOL", "CH9"), opcionais) << "the company does not restrict the rows";
  // Besides the empty arguments, two cases pair a chassis with the other one's model. Company 0
  // gives nothing, although company 5 above gave the full text.
  const struct {
    int Empresa;
    const char *Modelo, *Chassi;
  } vazios[] = {{1, "GOL", ""}, {1, "", "CH9"}, {0, "GOL", "CH9"}, {1, "POLO", "CH9"}, {1, "GOL", "CH8"}};
  for (const auto& v : vazios) EXPECT_EQ(modulo->BuscaOpcVeiculo(v.Empresa, v.Modelo, v.Chassi), QString()) << v.Chassi;
  // Thirty codes of nine characters: 30 * 9 + 29 * 3 = 357 characters, cut to 141 and "...".
  for (int i = 0; i < 30; ++i) {
    // Two digits with a leading zero keep the public codes at nine characters, OPCIONA00 to
    // OPCIONA29, on which the length worked out above depends.
    const QString op = QStringLiteral("O%1").arg(i, 2, 10, QLatin1Char('0'));
    db->Exec("insert into VEI_OPCIONAL_MODELO (EMPRESA, MODELO, OPCIONAL, OPCIONAL_PUB) values (1, 'POLO', ?, ?)",
             {op, QStringLiteral("OPCIONA%1").arg(i, 2, 10, QLatin1Char('0'))});
    db->Exec("insert into OFI_FICHA_OPCIONAL (EMPRESA, CHASSI, OPCIONAL) values (1, 'CH8', ?)", {op});
  }
  const QString longo = modulo->BuscaOpcVeiculo(1, "POLO", "CH8");
  EXPECT_EQ(longo.size(), 144);
  EXPECT_TRUE(longo.endsWith("...")) << longo.toStdString();
}

// The CRM history of a prospect file: its contacts' providences that carry an activity code, in
// date order, each code shown by its description (an unknown code as itself).
TEST_F(VeiculoReserva, CrmHistoryOfAProspectFile) {
  // Login and name differ only in case, so the expected "ana" shows that the login's spelling is
  // used.
  db->Exec("update or insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (7, 'ana', 'ANA') matching (USUARIO)");
  db->Exec("insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, DES_FORMA_CONTATO) values (1, 3, 'TELEFONE')");
  // File 55 has two contacts, whose providences must be merged into one history; contact 82
  // belongs to another file.
  for (const auto& [ficha, contato] : {std::pair{55, 80}, std::pair{55, 81}, std::pair{56, 82}})
    db->Exec("insert into CAC_ATIVIDADE (EMPRESA, REVENDA, FICHA, CONTATO) values (1, 2, ?, ?)", {ficha, contato});
  // Contact 81's row is the earliest, so ordering by contact would fail. The row without a code
  // and the one of file 56 must both be missing from the result.
  const struct {
    int Contato, Providencia;
    const char *Data, *Codigo, *Texto;
  } providencias[] = {{80, 1, "2026-03-02", "TDR", "test drive"},
                      {81, 1, "2026-03-01", "FSB", "fatura"},
                      {80, 2, "2026-03-03", "XYZ", "outro"},
                      {80, 3, "2026-03-04", nullptr, "sem atividade"},
                      {82, 1, "2026-03-05", "NEG", "outra ficha"}};
  for (const auto& p : providencias)
    db->Exec("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, FORMA_CONTATO, "
             "DTA_PROVIDENCIA, DES_PROVIDENCIA, COD_ATIVIDADE) values (1, 2, ?, ?, 7, 3, ?, ?, ?)",
             {p.Contato, p.Providencia, p.Data, p.Texto, p.Codigo ? QVariant(p.Codigo) : QVariant()});
  // The method returns only the statement; the helper runs it and gives each row as its columns
  // joined by a bar.
  const QStringList linhas = LinhasDaConsulta(modulo->MontaSQLHistoricoVeiculo("55"));
  EXPECT_EQ(linhas.join('\n').toStdString(),
            "01/03/2026|Fatura Sem Pedido|ana|fatura|TELEFONE\n02/03/2026|Test Drive|ana|test drive|TELEFONE\n"
            "03/03/2026|XYZ|ana|outro|TELEFONE");
  // The file number arrives as text and is converted as a whole, so a leading digit is not enough.
  EXPECT_THROW(modulo->MontaSQLHistoricoVeiculo("5a"), EConvertError);
}

// Needs neither database nor module, as GravaLog is static; hence a plain TEST with a temporary
// folder.
TEST(VeiculoLog, TheLogMovesAsideOnlyPastHalfAMegabyteInWholeBlocks) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString log = pasta.filePath("LogControleVendasToyota.txt");
  // One line of the log is the 24-character time stamp, the text and the line feed.
  auto prepara = [&](qint64 tamanhoFinal, const QString& linha) {
    // The file is closed when the lambda ends, before GravaLog opens it. A failed assertion in
    // here leaves only the lambda, not the test.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Leaves room for exactly one line, so that the file has the wanted size after GravaLog has
    // added it: the line takes 24 + 14 + 1 = 39 bytes, so 499,961 are written for 500,000.
    f.write(QByteArray(tamanhoFinal - (24 + linha.toUtf8().size() + 1), 'x'));
  };
  const QString linha = "pedido copiado";
  // In blocks of 128 bytes, 500,000 is 3,906 whole blocks and a rest that does not count.
  prepara(500000, linha);
  TdmVeiculo::GravaLog(log, linha);
  EXPECT_EQ(QFileInfo(log).size(), 500000);
  EXPECT_TRUE(QFile::exists(log)) << "500,000 bytes stay";
  // 3,907 * 128 = 500,096, the first size with one more whole block. Before the line is added the
  // file is still below it, so the size that counts is the one after writing.
  prepara(500096, linha);
  TdmVeiculo::GravaLog(log, linha);
  EXPECT_FALSE(QFile::exists(log)) << "500,096 bytes (3,907 blocks) move";
  // The moved file stays in the same folder under a name of 17 digits, and it is the only text
  // file there since the log itself is gone.
  const QStringList movidos = QDir(pasta.path()).entryList({"*.txt"}, QDir::Files);
  ASSERT_EQ(movidos.size(), 1);
  EXPECT_TRUE(QRegularExpression("^\\d{17}\\.txt$").match(movidos[0]).hasMatch()) << movidos[0].toStdString();
  // A file that cannot be written is not an error.
  TdmVeiculo::GravaLog(pasta.filePath("nao/existe/log.txt"), linha);
}
