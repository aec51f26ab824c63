// The CRM distribution of customers over the salespeople and the campaign contacts, on a small
// dealership worked out by hand: three salespeople, five customers, a calendar of working days.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general/GeralServerTeste.h"

// Runs the distribution against a real database and reads back the contact rows it writes. SetUp
// registers the salespeople, a test adds the limits, calendar, campaign or existing contacts it
// needs, and Distribui then hands customer and portfolio packets to dm. Contatos turns the stored
// rows into pairs that are compared with Esperado, so both the assignment and the numbering order
// are checked. Refusals arrive in two ways at once: an EAbort, and a text collected in
// cb.Mensagens.
class DistribuicaoContatosTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    // The base SetUp can skip or fail without leaving this method, so the return keeps the inserts
    // below from running on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 3, 2));
    // Salesperson 11 + v belongs to user 101 + v with login "vend" + v: 11 is user 101 (vend0), 12
    // is 102 (vend1), 13 is 103 (vend2). The expected pairs below hold users, while the round
    // robin lists hold salespeople.
    for (int v = 0; v < 3; ++v) {
      db->Exec("insert into GER_USUARIO (USUARIO, LOGIN) values (?, ?)", {101 + v, QString("vend%1").arg(v)});
      Vendedor(11 + v, 101 + v, 0);
    }
    db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA) values (1, 2)");
  }
  // The values are bound in column order, so ativo goes before limite although the parameters come
  // the other way round. The department is fixed at 4, which the contacts are later expected to
  // carry.
  void Vendedor(int vendedor, int usuario, int limite, const QString& ativo = "S", const QString& funcao = "V") {
    db->Exec(
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, ATIVO, NRO_CONTATOS, FUNCAO) "
        "values (1, 2, ?, ?, 4, ?, ?, ?)",
        {vendedor, usuario, ativo, limite, funcao});
  }
  // Keeps the order of the list, including duplicates; the round robin expectations depend on
  // customers being read in that order.
  static TDataPacket Clientes(const QList<int>& clientes) {
    TClientDataSet cds;
    // The field definitions have to be in place before CreateDataSet, which builds the columns
    // from them.
    cds.FieldDefs().Add("CLIENTE", ftInteger);
    cds.CreateDataSet();
    for (int c : clientes) {
      cds.Append();
      cds.FieldByName("CLIENTE")->SetAsInteger(c);
      cds.Post();
    }
    return cds.Data();
  }
  // Pairs are (salesperson, customer), the reverse of the (customer, user) pairs that Contatos
  // returns. All rows belong to dealership 1.2.
  static TDataPacket Carteira(const QList<QPair<int, int>>& vendedorCliente) {
    TClientDataSet cds;
    for (const char* n : {"EMPRESA", "REVENDA", "VENDEDOR", "CLIENTE"}) cds.FieldDefs().Add(n, ftInteger);
    cds.CreateDataSet();
    for (const auto& [v, c] : vendedorCliente) {
      cds.Append();
      cds.FieldByName("EMPRESA")->SetAsInteger(1);
      cds.FieldByName("REVENDA")->SetAsInteger(2);
      cds.FieldByName("VENDEDOR")->SetAsInteger(v);
      cds.FieldByName("CLIENTE")->SetAsInteger(c);
      cds.Post();
    }
    return cds.Data();
  }
  // Follow-up distribution of origin "C" with the given kinds, from 02/03/2026.
  void Distribui(const TDataPacket& clientes, const QString& rodizio, const TDataPacket& carteira = {},
                 bool verificaAberto = false, const QString& campanha = {}, int nroCampanha = 0,
                 const QString& destino = "A") {
    dm->DistribuiContatos(clientes, carteira, TDataPacket(), "C", "", campanha, rodizio, "", destino,
                          "'1.2.11','1.2.12','1.2.13'", "Retorno", 0, 5, 1, 2, 3, 2026, 3, nroCampanha,
                          verificaAberto, false, "02/03/2026", 0, 1, "", &cb);
  }
  // (CLIENTE, USUARIO_ENCAMINHADO) of the contacts in number order.
  QList<QPair<int, int>> Contatos() {
    // Walks the numbers 1 to the row count, so it relies on contacts being numbered from 1 without
    // gaps. With a gap, the missing number would read as {0, 0} and the highest contact would be
    // left out.
    QList<QPair<int, int>> r;
    const int n = db->Count("CAC_CONTATO");
    for (int i = 1; i <= n; ++i)
      r << qMakePair(
          db->Scalar("select CLIENTE from CAC_CONTATO where CONTATO = ?", {i}).toInt(),
          db->Scalar("select USUARIO_ENCAMINHADO from CAC_CONTATO where CONTATO = ?", {i}).toInt());
    return r;
  }
  // Writes the number directly and does not advance the number counter. A test that distributes
  // afterwards must first call BuscaProximoNumero for the numbers used here, or the new contacts
  // would start at a number already taken.
  void ContatoExistente(int contato, int cliente, int usuario, const QDateTime& data, const QString& origem = "C") {
    db->Exec(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, CLIENTE, ORIGEM, TIPO_CONTATO, "
        "SUB_TIPO_CONTATO, FORMA_CONTATO, ORIGEM_TRAFEGO, USUARIO_ENCAMINHADO) values (1, 2, ?, ?, 'A', ?, ?, '5', "
        "'1', 2, 3, ?)",
        {contato, data, cliente, origem, usuario});
  }
  // Lets a braced list be used inside EXPECT_EQ: the call's parentheses protect the commas from
  // the macro, and the list gets a concrete type to compare.
  static QList<QPair<int, int>> Esperado(std::initializer_list<QPair<int, int>> l) { return QList<QPair<int, int>>(l); }
};

TEST_F(DistribuicaoContatosTest, RodizioDeTresVendedoresParaCincoClientes) {
  // The list ends with a line break, which must not count as a fourth, empty position: customer 4
  // goes back to salesperson 11 (user 101).
  Distribui(Clientes({1, 2, 3, 4, 5}), "11\n12\n13\n");
  EXPECT_EQ(Contatos(), Esperado({{1, 101}, {2, 102}, {3, 103}, {4, 101}, {5, 102}}));
  EXPECT_EQ(db->Scalar("select DES_CONTATO from CAC_CONTATO where CONTATO = 1").toString(), QString("Retorno"));
  EXPECT_EQ(db->Scalar("select ORIGEM from CAC_CONTATO where CONTATO = 1").toString(), QString("C"));
  EXPECT_EQ(db->Scalar("select DEPARTAMENTO from CAC_CONTATO where CONTATO = 1").toInt(), 4);
  EXPECT_EQ(db->Scalar("select cast(DTA_CONTATO as date) from CAC_CONTATO where CONTATO = 5").toDate(),
            QDate(2026, 3, 2));
  // Origin "C": the scheduling month is not kept; the pending-repair columns stay empty.
  EXPECT_EQ(db->Scalar("select ANO_AGENDAMENTO from CAC_CONTATO where CONTATO = 1").toInt(), 0);
  EXPECT_TRUE(db->Scalar("select CONTATO_REPARO_PEND from CAC_CONTATO where CONTATO = 1").isNull());
  EXPECT_TRUE(db->Scalar("select CAMPANHA from CAC_CONTATO where CONTATO = 1").isNull());
  EXPECT_TRUE(cb.Mensagens.isEmpty());
}

TEST_F(DistribuicaoContatosTest, ClienteComContatoAbertoNaoConsomePosicao) {
  ContatoExistente(1, 2, 103, QDateTime(QDate(2026, 2, 1), QTime(9, 0)));
  dm->BuscaProximoNumero(1, 2, "CAC_CONTATO", "CONTATO", &cb, 1);  // number 1 is taken
  Distribui(Clientes({1, 2, 3, 4, 5}), "11\n12\n13", {}, true);
  // Customer 2 keeps only his old contact, number 1. Had he used up a position, customer 3 would
  // have gone to 103 instead of 102.
  EXPECT_EQ(Contatos(), Esperado({{2, 103}, {1, 101}, {3, 102}, {4, 103}, {5, 101}}));
}

TEST_F(DistribuicaoContatosTest, CarteiraDoVendedorSelecionadoPrevalece) {
  Distribui(Clientes({1, 2, 3}), "11\n12\n13", Carteira({{13, 1}}));
  // Customer 1 goes to his salesperson 13 and the round robin moves on; 2 and 3 take 12 and 13.
  EXPECT_EQ(Contatos(), Esperado({{1, 103}, {2, 102}, {3, 103}}));
}

TEST_F(DistribuicaoContatosTest, RodizioVazioParaNoClienteSemVendedor) {
  // Customer 1 is served by his portfolio salesperson 12 although the round robin is empty.
  // Customer 4 has neither, so the run aborts there and customer 5 is not reached.
  EXPECT_THROW(Distribui(Clientes({1, 4, 5}), "", Carteira({{12, 1}})), EAbort);
  // The abort does not take back the contact already written for customer 1.
  EXPECT_EQ(Contatos(), Esperado({{1, 102}}));
  // ASSERT rather than EXPECT, because the next line indexes the first message and must not run on
  // an empty list.
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_TRUE(cb.Mensagens[0].startsWith("mtError#$#O cliente 4 não possui vendedor")) << cb.Mensagens[0].toStdString();
}

TEST_F(DistribuicaoContatosTest, LimiteDiarioLevaAoProximoDiaUtil) {
  // The daily limit needs both this switch and a NRO_CONTATOS on the salesperson; SetUp leaves the
  // latter at 0.
  db->Exec("update CAC_PARAMETRO set UTILIZAR_NRO_CONTATOS = 'S'");
  db->Exec("update FAT_VENDEDOR set NRO_CONTATOS = 2 where VENDEDOR = 11");
  Dia(1, 2, QDate(2026, 3, 2), "N");
  Dia(1, 2, QDate(2026, 3, 3), "F");
  Dia(1, 2, QDate(2026, 3, 4), "N");
  // These two contacts of user 101 fill the limit of 2 on 02/03. The 3rd is marked F and is passed
  // over, so the next contact lands on the 4th.
  ContatoExistente(1, 8, 101, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  ContatoExistente(2, 9, 101, QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
  dm->BuscaProximoNumero(1, 2, "CAC_CONTATO", "CONTATO", &cb, 2);
  Distribui(Clientes({1}), "11");
  EXPECT_EQ(db->Scalar("select cast(DTA_CONTATO as date) from CAC_CONTATO where CONTATO = 3").toDate(),
            QDate(2026, 3, 4));
  // Recorded on its own for the start date, the contact also moves to the next working day.
  EXPECT_EQ(dm->GravaContatoCampanha(1, 2, 7, 0, 11, &cb, "Outro", "C", 0, "", 5, 1, 0, 0, 2, 3, 0, "", "02/03/2026",
                                     -1, -1, -1),
            4);
  // The 4th holds only contact 3 at this point, one of two allowed, so contact 4 still fits on the
  // same day.
  EXPECT_EQ(db->Scalar("select cast(DTA_CONTATO as date) from CAC_CONTATO where CONTATO = 4").toDate(),
            QDate(2026, 3, 4));
}

TEST_F(DistribuicaoContatosTest, CampanhaVencidaNaoGravaContato) {
  db->Exec(
      "insert into CAC_CAMPANHA (EMPRESA, CAMPANHA, DES_CAMPANHA, DTA_VALIDADE_INI, DTA_VALIDADE_FIM) values "
      "(1, 9, 'Revisão de verão', '2026-01-01', '2026-02-28')");
  // The campaign ended on 28/02, before the processing date 02/03. One message for two customers
  // shows that the run stops at the first.
  EXPECT_THROW(Distribui(Clientes({1, 2}), "11\n12", {}, false, "9", 9), EAbort);
  EXPECT_EQ(db->Count("CAC_CONTATO"), 0);
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0], QString("mtError#$#Data de processamento menor que a data final da campanha. Não é "
                                     "possível gravar o contato."));
}

TEST_F(DistribuicaoContatosTest, CampanhaParaOsDoisDestinos) {
  // Destination "T" writes two contacts per customer: one for the round robin and one for the
  // salesperson set here. 13 is not in the list "11\n12", so user 103 can only come from this
  // setting.
  apl->SetVendedorUsuario(13);
  db->Exec(
      "insert into CAC_CAMPANHA (EMPRESA, CAMPANHA, DES_CAMPANHA, DTA_VALIDADE_INI, DTA_VALIDADE_FIM) values "
      "(1, 9, 'Revisão de verão', '2026-03-05', '2026-03-31')");
  Distribui(Clientes({1, 2}), "11\n12", {}, false, "9", 9, "T");
  EXPECT_EQ(Contatos(), Esperado({{1, 101}, {1, 103}, {2, 102}, {2, 103}}));
  // With a campaign the description comes from the campaign and replaces the "Retorno" passed by
  // Distribui.
  EXPECT_EQ(db->Scalar("select DES_CONTATO from CAC_CONTATO where CONTATO = 2").toString(),
            QString("Revisão de verão"));
  EXPECT_EQ(db->Scalar("select CAMPANHA from CAC_CONTATO where CONTATO = 2").toInt(), 9);
  // Not before the campaign starts.
  EXPECT_EQ(db->Scalar("select cast(DTA_CONTATO as date) from CAC_CONTATO where CONTATO = 4").toDate(),
            QDate(2026, 3, 5));
}

TEST_F(DistribuicaoContatosTest, ClassificacaoVemDoParametroDaOrigem) {
  db->Exec("update CAC_PARAMETRO set TIPO_CONTATO_CON = 44, FORMA_CONTATO_CON = 6");
  struct Caso {
    QString Origem;
    QString Tipo;
    int Forma;
  };
  // The call passes type -1 and form 0. Origin "C" replaces them with the 44 and 6 set above,
  // while "K" has no value set here and keeps what was passed.
  const Caso casos[] = {{"C", "44", 6}, {"K", "-1", 0}};
  int n = 0;
  for (const Caso& c : casos) {
    const int contato =
        dm->GravaContatoCampanha(1, 2, 7, 0, 11, &cb, "x", c.Origem, 0, "", -1, 1, 2026, 3, 0, 3, 0, "", "", 0, -1, 5);
    // The table starts empty, so the returned numbers must be 1 and then 2.
    EXPECT_EQ(contato, ++n);
    EXPECT_EQ(db->Scalar("select TIPO_CONTATO from CAC_CONTATO where CONTATO = ?", {contato}).toString(), c.Tipo);
    EXPECT_EQ(db->Scalar("select FORMA_CONTATO from CAC_CONTATO where CONTATO = ?", {contato}).toInt(), c.Forma);
    // -1 leaves the reference out, 0 is written.
    EXPECT_EQ(db->Scalar("select CONTATO_REPARO_PEND from CAC_CONTATO where CONTATO = ?", {contato}).toInt(), 0);
    // The last three arguments of the call are the contact, company and dealership of the pending
    // repair, here 0, -1 and 5.
    EXPECT_TRUE(db->Scalar("select EMPRESA_REPARO_PEND from CAC_CONTATO where CONTATO = ?", {contato}).isNull());
    EXPECT_EQ(db->Scalar("select REVENDA_REPARO_PEND from CAC_CONTATO where CONTATO = ?", {contato}).toInt(), 5);
  }
}

TEST_F(DistribuicaoContatosTest, VendedorSemDepartamentoNaRevendaNaoGrava) {
  // Salesperson 12 is user 102, whose login is vend1; the message names the login, not the
  // salesperson's number.
  db->Exec("update FAT_VENDEDOR set DEPARTAMENTO = null where VENDEDOR = 12");
  EXPECT_THROW(dm->GravaContatoCampanha(1, 2, 7, 0, 12, &cb, "x", "R", 3, "CH1", 5, 1, 2026, 3, 2, 3, 0, "", "", -1,
                                        -1, -1),
               EAbort);
  // The refusal comes before the insert, so no row is left behind.
  EXPECT_EQ(db->Count("CAC_CONTATO"), 0);
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0], QString("mtError#$#O vendedor vinculado ao usuário vend1 não está cadastrado na revenda "
                                     "1.2!\rInclua o cadastro de um vendedor para este usuário para continuar o "
                                     "encaminhamento."));
}
