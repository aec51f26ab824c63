// The approval of an expense process by the dealership's authority levels: who approves which
// value band, the requests as internal messages one second apart (on the test's clock), the
// approvers recorded under their cost centre's dealership, the budget percentage of an origin.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/billing/FaturamentoTeste.h"

namespace {

class AlcadasDespesaTest : public FaturamentoTeste {
 protected:
  void SetUp() override {
    FaturamentoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Servidor().AgoraMensagem = [this] { return QDateTime(QDate(2027, 1, 15), QTime(9, 0)).addSecs(segundos); };
    Servidor().EsperaMensagem = [this](int ms) {
      EXPECT_EQ(ms, 1000);
      ++segundos;
    };
    for (int revenda : {2, 3})
      db->Exec("insert into FAT_ALCADAS (EMPRESA, REVENDA, ALCADA_1, ALCADA_2, ALCADA_3) values (1, ?, 1000, 5000, "
               "10000)",
               {revenda});
    db->Exec("insert into CAC_CARGO (EMPRESA, CARGO, DES_CARGO) values (1, 1, 'GERENTE')");
    db->Exec("insert into CAC_CARGO (EMPRESA, CARGO, DES_CARGO) values (1, 2, 'DIRETOR')");
    db->Exec("insert into CAC_CARGO (EMPRESA, CARGO, DES_CARGO, CARGO_SUBSTITUTO) values (1, 3, 'SUPERVISOR', 4)");
    const int usuarios[][2] = {{50, 1}, {51, 2}, {52, 4}, {53, 3}};
    for (const auto& u : usuarios)
      db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, CARGO) values (?, ?, 'U', ?)",
               {u[0], QStringLiteral("u%1").arg(u[0]), u[1]});
    // Two bands on centre 100 of dealership 2; the supervisor (substituted) on centre 200 of 3.
    db->Exec("insert into FAT_POLITICA_ALCADAS (EMPRESA, REVENDA, CENTRO_CUSTO, ALCADA, CARGO) values (1, 2, 100, 1, 1)");
    db->Exec("insert into FAT_POLITICA_ALCADAS (EMPRESA, REVENDA, CENTRO_CUSTO, ALCADA, CARGO) values (1, 2, 100, 2, 2)");
    db->Exec("insert into FAT_POLITICA_ALCADAS (EMPRESA, REVENDA, CENTRO_CUSTO, ALCADA, CARGO) values (1, 3, 200, 1, 3)");
    db->Exec("insert into FAT_PROCESSO_DESPESA (EMPRESA, REVENDA, NRO_PROCESSO, DESCRICAO) values (1, 2, 9, "
             "'MANUTENCAO PREDIAL')");
  }
  TClientDataSet& Rateio() {
    rateio.Close();
    rateio.FieldDefs().Clear();
    for (const char* c : {"EMPRESA", "REVENDA", "NRO_PROCESSO", "CENTRO_CUSTO", "SEQUENCIA", "REVENDA_CENTRO_CUSTO"})
      rateio.FieldDefs().Add(QLatin1String(c), ftInteger);
    rateio.FieldDefs().Add(QStringLiteral("VAL_LANCAMENTO"), ftFloat);
    rateio.CreateDataSet();
    return rateio;
  }
  void Linha(int centro, int sequencia, int revendaCC, double valor) {
    rateio.Append();
    const QVariantList v{1, 2, 9, centro, sequencia, revendaCC};
    const char* campos[] = {"EMPRESA", "REVENDA", "NRO_PROCESSO", "CENTRO_CUSTO", "SEQUENCIA", "REVENDA_CENTRO_CUSTO"};
    for (int i = 0; i < 6; ++i) rateio.FieldByName(QLatin1String(campos[i]))->SetValue(v[i]);
    rateio.FieldByName(QStringLiteral("VAL_LANCAMENTO"))->SetAsFloat(valor);
    rateio.Post();
  }
  int segundos = 0;
  TClientDataSet rateio;
};

TEST_F(AlcadasDespesaTest, BandsPickTheirPositionsAndSubstitutes) {
  struct Caso {
    int Revenda, Centro;
    double Valor;
    bool Valida;
    const char* Usuarios;
  };
  const Caso casos[] = {{2, 100, 1000, false, "50"},    {2, 100, 1000.01, false, "51"}, {2, 100, 1000, true, "50;51"},
                        {2, 100, 10000.01, false, ""},  {3, 200, 10, false, "52"},      {2, 200, 10, false, ""},
                        {4, 100, 10, true, ""}};
  for (const Caso& c : casos)
    EXPECT_EQ(fat->BuscaUsuarioPorAlcada(1, c.Revenda, c.Centro, c.Valor, c.Valida), c.Usuarios)
        << c.Revenda << "/" << c.Centro << "/" << c.Valor;
}

TEST_F(AlcadasDespesaTest, TwoCentresSendOneRequestPerApproverAndRecordThem) {
  Rateio();
  Linha(100, 1, 2, 800);
  Linha(200, 2, 3, 300.5);
  Linha(300, 3, 2, 50);  // no policy
  const QString avisos = fat->EnviaMensagemPoliticaAlcada(1, 2, rateio, 0, 9, 5, 1150.5, true);
  EXPECT_EQ(avisos, QString::fromUtf8("A revenda não possui política de alçadas cadastrada ou não possui usuários "
                                      "vínculados aos cargos informados na política de alçadas."));
  EXPECT_EQ(segundos, 2);
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 2);
  EXPECT_EQ(db->Scalar("select MENSAGEM from GER_MENSAGEM where USUARIO_DESTINO = 50").toString(),
            QString::fromUtf8("SOLICITAÇÃO: 9 - MANUTENCAO PREDIAL VALOR: 800,00"));
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 52 and USUARIO_ORIGEM = 7 and SITUACAO = 'N' and ASSUNTO = ?",
                      {QString::fromUtf8("SOLICITAÇÃO DE APROVAÇÃO DE DESPESA")}),
            1);
  // Recorded with the empty situation, as the request leaves it (not approved yet).
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_APROVADOR", "APROVADO = ''"), 2);
  // The approver of the other dealership's centre is kept under its REVENDA_CENTRO_CUSTO.
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_APROVADOR",
                      "EMPRESA = 1 and REVENDA = 2 and CENTRO_CUSTO = 200 and USUARIO_APROV = 52 and "
                      "REVENDA_CENTRO_CUSTO = 3"),
            1);

  // All approved only once each approver of the band and above approved.
  EXPECT_FALSE(fat->TodosUsuariosAprovaram(1, 2, 3, 200, 9, 300.5));
  fat->GravaAprovadores(1, 2, 9, 200, 2, 52, 3, "S");
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_APROVADOR", "USUARIO_APROV = 52"), 1);  // updated, not added
  EXPECT_TRUE(fat->TodosUsuariosAprovaram(1, 2, 3, 200, 9, 300.5));
  EXPECT_FALSE(fat->TodosUsuariosAprovaram(1, 2, 2, 100, 9, 800));  // the director of the upper band too
  fat->GravaAprovadores(1, 2, 9, 100, 1, 50, 2, "S");
  EXPECT_FALSE(fat->TodosUsuariosAprovaram(1, 2, 2, 100, 9, 800));
  fat->GravaAprovadores(1, 2, 9, 100, 1, 51, 2, "S");
  EXPECT_TRUE(fat->TodosUsuariosAprovaram(1, 2, 2, 100, 9, 800));
  EXPECT_TRUE(fat->TodosUsuariosAprovaram(1, 2, 2, 999, 9, 800));  // nobody to approve
}

// Process 9 of dealership 3 and process 9 of dealership 2 on the same cost centre of dealership 2:
// the approvals of the one never answer for the other.
TEST_F(AlcadasDespesaTest, TheApprovalsOfAnotherDealershipsProcessDoNotCount) {
  for (int usuario : {50, 51}) fat->GravaAprovadores(1, 3, 9, 100, 1, usuario, 2, "S");
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_APROVADOR", "REVENDA = 3 and REVENDA_CENTRO_CUSTO = 2 and APROVADO = 'S'"),
            2);
  EXPECT_TRUE(fat->TodosUsuariosAprovaram(1, 3, 2, 100, 9, 800));
  EXPECT_FALSE(fat->TodosUsuariosAprovaram(1, 2, 2, 100, 9, 800));
  // Dealership 2's own approvals, recorded under it.
  for (int usuario : {50, 51}) fat->GravaAprovadores(1, 2, 9, 100, 1, usuario, 2, "S");
  EXPECT_TRUE(fat->TodosUsuariosAprovaram(1, 2, 2, 100, 9, 800));
  // The same process's approvals given on the centre of another dealership do not count either.
  EXPECT_FALSE(fat->TodosUsuariosAprovaram(1, 2, 3, 200, 9, 300.5));
}

// A value above ALCADA_3 is level 3's to approve: its approvers are found, get the request and
// must approve. A dealership without FAT_ALCADAS still has no policy: nobody to ask, nothing to
// wait for, one warning per allocation row.
TEST_F(AlcadasDespesaTest, AboveTheLastCeilingLevelThreeApproves) {
  db->Exec("insert into CAC_CARGO (EMPRESA, CARGO, DES_CARGO) values (1, 5, 'PRESIDENTE')");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, CARGO) values (54, 'u54', 'U', 5)");
  db->Exec("insert into FAT_POLITICA_ALCADAS (EMPRESA, REVENDA, CENTRO_CUSTO, ALCADA, CARGO) values (1, 2, 100, 3, 5)");
  for (bool valida : {false, true}) {
    EXPECT_EQ(fat->BuscaUsuarioPorAlcada(1, 2, 100, 10000.01, valida), "54") << valida;
    EXPECT_EQ(fat->BuscaUsuarioPorAlcada(1, 2, 100, 250000, valida), "54") << valida;
    EXPECT_EQ(fat->BuscaUsuarioPorAlcada(1, 2, 100, 10000, valida), "54") << valida;
  }
  Rateio();
  Linha(100, 1, 2, 25000);
  EXPECT_EQ(fat->EnviaMensagemPoliticaAlcada(1, 2, rateio, 0, 9, 5, 25000, true), "");
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 1);
  EXPECT_EQ(db->Scalar("select MENSAGEM from GER_MENSAGEM where USUARIO_DESTINO = 54").toString(),
            QString::fromUtf8("SOLICITAÇÃO: 9 - MANUTENCAO PREDIAL VALOR: 25.000,00"));
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_APROVADOR", "USUARIO_APROV = 54 and APROVADO = ''"), 1);
  EXPECT_FALSE(fat->TodosUsuariosAprovaram(1, 2, 2, 100, 9, 25000));
  fat->GravaAprovadores(1, 2, 9, 100, 1, 54, 2, "S");
  EXPECT_TRUE(fat->TodosUsuariosAprovaram(1, 2, 2, 100, 9, 25000));

  // Dealership 4 has no FAT_ALCADAS row.
  db->Exec("insert into FAT_POLITICA_ALCADAS (EMPRESA, REVENDA, CENTRO_CUSTO, ALCADA, CARGO) values (1, 4, 100, 3, 5)");
  EXPECT_EQ(fat->BuscaUsuarioPorAlcada(1, 4, 100, 25000, true), "");
  EXPECT_TRUE(fat->TodosUsuariosAprovaram(1, 2, 4, 100, 9, 25000));
  Rateio();
  Linha(100, 1, 4, 25000);
  Linha(100, 2, 4, 30000);
  const QString aviso = QString::fromUtf8(
      "A revenda não possui política de alçadas cadastrada ou não possui usuários vínculados aos cargos informados na "
      "política de alçadas.");
  EXPECT_EQ(fat->EnviaMensagemPoliticaAlcada(1, 2, rateio, 0, 9, 5, 55000, true), aviso + "\r\n" + aviso);
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 1);
}

TEST_F(AlcadasDespesaTest, ADepartmentOnlyProcessGetsItsAllocationRow) {
  Rateio();
  EXPECT_EQ(fat->EnviaMensagemPoliticaAlcada(1, 2, rateio, 4, 9, -1, 700, false),
            QString::fromUtf8("O departamento [4] não possui um centro de custo associado. Informe pelo menos um "
                              "centro de custo no rateio."));
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_RATEIO"), 0);
  db->Exec("insert into CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) values (1, 2, 4, 100)");
  EXPECT_EQ(fat->EnviaMensagemPoliticaAlcada(1, 2, rateio, 4, 9, -1, 700, false), "");
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_RATEIO",
                      "CENTRO_CUSTO = 100 and SEQUENCIA = 1 and VAL_LANCAMENTO = 700 and ORIGEM is null and "
                      "REVENDA_CENTRO_CUSTO = 2"),
            1);
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 50"), 1);
  // With an authorizing user the request goes to that user alone.
  db->Exec("update FAT_PROCESSO_DESPESA set USUARIO_AUTORIZANTE = 53");
  EXPECT_EQ(fat->EnviaMensagemPoliticaAlcada(1, 2, rateio, 4, 9, -1, 700, false), "");
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 53"), 1);
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_RATEIO"), 1);
}

TEST_F(AlcadasDespesaTest, BudgetPercentageOfTheOrigin) {
  db->Exec("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PERC_ALERTA, PERC_BLOQUEIO, USUARIO_ALERTA) values (1, 2, "
           "5, 90, 80, 50)");
  db->Exec("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PERC_ALERTA, PERC_BLOQUEIO, USUARIO_ALERTA) values (1, 2, "
           "6, 50, 100, 50)");
  db->Exec("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PERC_ALERTA, PERC_BLOQUEIO, USUARIO_ALERTA) values (1, 2, "
           "7, 10, 0, 50)");
  // An origin with nobody to warn: the alert is answered, no message is sent.
  db->Exec(
      "insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PERC_ALERTA, PERC_BLOQUEIO, USUARIO_ALERTA) values (1, 2, "
      "8, 50, 100, null)");
  struct Caso {
    int Origem;
    double Valor, Orcado;
    const char* Resposta;
  };
  const Caso casos[] = {{5, 85, 100, "L"}, {5, 90.004, 100, "L"}, {5, 95, 100, "B"},
                        {6, 60, 100, "A"}, {6, 120, 100, "B"},    {6, 10, 0, "B"},
                        {7, 10, 0, "L"},   {99, 500, 100, "L"},   {8, 60, 100, "A"}};
  for (const Caso& c : casos) {
    ++segundos;
    EXPECT_EQ(fat->VerificaPercentual(1, 2, c.Origem, 9, c.Valor, c.Orcado), c.Resposta) << c.Origem << "/" << c.Valor;
  }
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 50 and ASSUNTO = 'PROCESSO DE DESPESA ULTRAPASSA O % DE ALERTA'"),
            3);
  EXPECT_EQ(db->Count("GER_MENSAGEM"), 3) << "none for the origin without a user to warn";
  EXPECT_EQ(db->Scalar("select MENSAGEM from GER_MENSAGEM where MENSAGEM containing '60,00'").toString(),
            QString::fromUtf8("SOLICITAÇÃO: 9  VALOR: 60,00  % ATINGIDO: 60,00  % ALERTA: 50,00"));
}

}  // namespace
