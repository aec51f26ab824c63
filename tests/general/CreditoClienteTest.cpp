// The customer credit check and its unbilled sales, worked by hand on a small dealership: the
// exposure and overdue amount in general and monthly mode, the own limit test before the rules
// module, the unbilled counter, workshop and budget values counted once each.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <utility>

#include "db/DbCreate.h"
#include "general/dmGeralServer.h"
#include "general/dmIntegracaoQuarnKovoGeral.h"
#include "platform/data/ClientDataSet.h"
#include "tests/general/GeralClienteTeste.h"

namespace {

class CreditoClienteTest : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 1, 15)));
    db->Exec("insert into FIN_PARAMETRO (EMPRESA, REVENDA) values (1, 2)");
  }
  void Parametro(const QString& coluna, const QString& valor) {
    db->Exec("update FIN_PARAMETRO set " + coluna + " = ? where EMPRESA = 1 and REVENDA = 2", {valor});
  }
  void Cliente(int cliente, double limite, const QVariant& bloqueio, int grupo = 0) {
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, LIMITE_CREDITO, BLOQUEIO_CREDITO, GRUPO_CLIENTE) values (?, "
             "'CLIENTE', ?, ?, ?)",
             {cliente, limite, bloqueio, grupo > 0 ? QVariant(grupo) : QVariant(QMetaType(QMetaType::Int))});
  }
  void Titulo(int titulo, int cliente, const QString& tipo, const QString& status, const QDate& vencimento,
              double valor, int empresa = 1, int revenda = 2, const QVariant& operacao = {}) {
    db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, PAGAR_RECEBER, STATUS, "
             "DTA_VENCIMENTO, VAL_TITULO, OPERACAO) values (?, ?, ?, '1', ?, ?, 'R', ?, ?, ?, ?)",
             {empresa, revenda, titulo, tipo, cliente, status, vencimento, valor,
              operacao.isValid() ? operacao : QVariant(QMetaType(QMetaType::Int))});
  }
  void Pagamento(int titulo, int cliente, const QString& tipo, int sequencia, double valor) {
    db->Exec("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
             "VAL_PAGAMENTO) values (1, 2, ?, '1', ?, ?, ?, ?)",
             {titulo, tipo, cliente, sequencia, valor});
  }
  void Condicao(int condicao, const QString& bloqueia, const QString& tipoPagto = "P") {
    db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, BLOQUEIA_CREDITO, TIPO_PAGTO) "
             "values (1, ?, 'COND', ?, ?)",
             {condicao, bloqueia, tipoPagto});
  }
  void Visita(int contato, int cliente, const QString& origem, int situacao) {
    db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO, CLIENTE_FATURAMENTO) values "
             "(1, 2, ?, ?, ?, ?)",
             {contato, origem, situacao, cliente});
  }
  void FormaPagamento(int contato, int sequencia, int condicao, double valor) {
    db->Exec("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO, VALOR, "
             "ORIGEM) values (1, 2, ?, 1, ?, ?, ?, 'P')",
             {contato, sequencia, condicao, valor});
  }
  // Two workshop visits of customer 5 and their budgets (the budget rows written by Orcamento):
  // visit 300 without an order, its valid budget 7 of requests 1 and 2 (parts of 100 and 200)
  // and a counter payment line of 250; visit 400 with order 40 (a payment line of 180), request 1
  // without a budget (2 x 50 - 10 = 90) and request 2 of its budget 8 (1 x 70).
  void VisitasComOrcamentos(const std::function<void(int Contato, int Numero)>& Orcamento) {
    Condicao(10, "S");
    Visita(300, 5, "O", 0);
    Visita(400, 5, "O", 0);
    Orcamento(300, 7);
    Orcamento(400, 8);
    db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_EXTERNO) values (1, 2, 40, "
             "400, 1)");
    const struct {
      int Contato, Solicitacao;
      QVariant Orcamento;
      double Quantidade, Unitario, Desconto;
    } pedidos[] = {{300, 1, 7, 1, 100, 0}, {300, 2, 7, 1, 200, 0}, {400, 1, QVariant(QMetaType(QMetaType::Int)), 2, 50, 10},
                   {400, 2, 8, 1, 70, 0}};
    for (const auto& p : pedidos) {
      db->Exec("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS, "
               "NRO_ORCAMENTO) values (1, 2, ?, ?, 'E', ?)",
               {p.Contato, p.Solicitacao, p.Orcamento});
      db->Exec("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
               "QUANTIDADE, VAL_UNITARIO, VAL_DESCONTO) values (1, 2, ?, ?, 1, ?, ?, ?)",
               {p.Contato, p.Solicitacao, p.Quantidade, p.Unitario, p.Desconto});
    }
    FormaPagamento(300, 1, 10, 250);
    db->Exec("insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, SEQUENCIA, CONDICAO, "
             "VALOR, ORIGEM) values (1, 2, 40, 'E', 1, 10, 180, 'P')");
  }
  // The unbilled sums of those visits under each switch: worked by hand in the comment of each row.
  void ConfereSomasDosOrcamentos() {
    const struct {
      const char *Oficina, *Orcamentos, *Todo;
      double Esperado;
    } casos[] = {
        // Workshop payments: order 40's line, its visit having request 1 without a budget.
        {"S", "N", "N", 180},
        // Budgets without order, payments: visit 300's 250; orders from budgets, payments: order 40's
        // 180 (request 2 has budget 8).
        {"N", "S", "N", 250 + 180},
        {"S", "S", "N", 180 + 250 + 180},
        // Workshop items: request 1 of visit 400 only (request 2 has its budget): 90.
        {"S", "N", "S", 90},
        // Budgets without order, items: 100 + 200 of visit 300; orders from budgets, items: 70.
        {"N", "S", "S", 300 + 70},
        {"S", "S", "S", 90 + 300 + 70},
    };
    for (const auto& c : casos) {
      Parametro("SOMAR_VENDAS_OFICINA", c.Oficina);
      Parametro("SOMAR_VENDAS_ORCAMENTOS", c.Orcamentos);
      Parametro("SOMAR_TODO_ATENDIMENTO", c.Todo);
      EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(5, 0, 0, true), c.Esperado)
          << c.Oficina << c.Orcamentos << c.Todo;
    }
  }
  int Verifica(int cliente, int status, const QString& parcelas, double& prazo, double& vencido) {
    return geral->VerificaCreditoCliente(1, 2, 0, 0, 0, cliente, status, QString(), apl->DataProcessamento(),
                                         apl->BancoDados(), prazo, vencido, parcelas, true);
  }
};

// The worked case: 6,000 open (1,500 overdue) and a 2,500 counter sale not yet billed.
TEST_F(CreditoClienteTest, GeneralModeAddsTheUnbilledCounterSaleAndBlocksAboveTheLimit) {
  Parametro("SOMAR_VENDAS_NAOREALIZADAS", "S");
  Parametro("SOMAR_VENDAS_BALCAO", "S");
  Cliente(5, 6000, 1);
  Titulo(1, 5, "CR", "EM", QDate(2027, 1, 10), 1500);
  Titulo(2, 5, "CR", "EM", QDate(2027, 2, 10), 2500);
  Titulo(3, 5, "CR", "EM", QDate(2027, 3, 10), 2000);
  Condicao(10, "S");
  Condicao(11, "N");
  Visita(100, 5, "P", 0);
  FormaPagamento(100, 1, 10, 2500);
  FormaPagamento(100, 2, 11, 800);  // a condition that does not block credit
  EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(5, 0, 0, true), 2500);
  double prazo = -1, vencido = -1;
  EXPECT_EQ(Verifica(5, 1, QString(), prazo, vencido), 14);
  EXPECT_DOUBLE_EQ(prazo, 7000);
  EXPECT_DOUBLE_EQ(vencido, 1500);
  EXPECT_EQ(ServidorGeral().ChamadasRegrasCredito(), 0);
  EXPECT_EQ(dmIntegracaoQuarnKovoGeral, nullptr);

  // Within the limit the rules module decides, made and released for the call.
  db->Exec("update FAT_CLIENTE set LIMITE_CREDITO = 8000 where CLIENTE = 5");
  EXPECT_EQ(Verifica(5, 1, QString(), prazo, vencido), 0);
  EXPECT_EQ(ServidorGeral().ChamadasRegrasCredito(), 1);
  EXPECT_EQ(dmIntegracaoQuarnKovoGeral, nullptr);
  // Blocking flag "0": the own test never blocks, the rules module still runs.
  db->Exec("update FAT_CLIENTE set LIMITE_CREDITO = 100, BLOQUEIO_CREDITO = 0 where CLIENTE = 5");
  EXPECT_EQ(Verifica(5, 1, QString(), prazo, vencido), 0);
  EXPECT_EQ(ServidorGeral().ChamadasRegrasCredito(), 2);
  // The current contact's own sale left out when asked.
  EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(5, 0, 100, false), 0);
  EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(5, 0, 100, true), 2500);
}

TEST_F(CreditoClienteTest, MonthlyModeStopsAtTheFirstMonthAboveTheLimit) {
  Parametro("LIMITE_CREDITO_MENSAL", "S");
  Cliente(5, 1500, 1);
  Titulo(1, 5, "CR", "EM", QDate(2027, 2, 20), 1000);
  Titulo(2, 5, "CR", "EM", QDate(2027, 3, 5), 2000);
  Titulo(3, 5, "CR", "EM", QDate(2027, 4, 5), 9000);  // April is never reached
  double prazo = 0, vencido = 0;
  EXPECT_EQ(Verifica(5, 1, "30||100\n60||100\n80||100", prazo, vencido), 14);
  EXPECT_DOUBLE_EQ(prazo, 2000);
  EXPECT_DOUBLE_EQ(vencido, 0);
  EXPECT_EQ(ServidorGeral().ChamadasRegrasCredito(), 0);
  // One month within the limit: that month's value, the rules module asked.
  EXPECT_EQ(Verifica(5, 1, "30||100", prazo, vencido), 0);
  EXPECT_DOUBLE_EQ(prazo, 1000);
  // An empty plan is general mode: everything due from today on.
  Verifica(5, 1, "  ", prazo, vencido);
  EXPECT_DOUBLE_EQ(prazo, 12000);
  // Days that are not a whole number stop the check.
  EXPECT_THROW(Verifica(5, 1, "abc||1", prazo, vencido), EConvertError);
  EXPECT_THROW(Verifica(5, 1, "30", prazo, vencido), EConvertError);
}

TEST_F(CreditoClienteTest, TypesGroupsVehicleSalesAndPartlyPaidTitles) {
  Cliente(5, 0, 1, 3);
  Cliente(6, 0, 1, 3);
  db->Exec("insert into FAT_GRUPO_CLIENTE (GRUPO_CLIENTE, LIMITE_CREDITO, BLOQUEIO_CREDITO) values (3, 50000, 1)");
  Titulo(1, 5, "CR", "EM", QDate(2027, 2, 1), 100);
  Titulo(2, 5, "CH", "EM", QDate(2027, 2, 1), 200);
  Titulo(3, 5, "BC", "EM", QDate(2027, 2, 1), 400);   // never counts
  Titulo(4, 5, "XX", "EM", QDate(2027, 2, 1), 800);   // counts only without a type switch
  Titulo(5, 6, "CR", "EM", QDate(2027, 2, 1), 1600);  // the group's other customer
  Titulo(6, 5, "CR", "PP", QDate(2026, 12, 1), 1000);
  Pagamento(6, 5, "CR", 1, 300);
  // A vehicle sale of the customer: left out of the exposure.
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM) values (1, 2, 900, 5, 'V')");
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CONTATO, CLIENTE, OPERACAO) values (1, 2, 1, '1', 'V21', 1, 900, 5, 77)");
  Titulo(7, 5, "CR", "EM", QDate(2027, 2, 1), 5000, 1, 2, 77);
  double prazo = 0, vencido = 0;
  // The customer alone (group mode off): 100 + 200 + 800 + (1000 - 300).
  Verifica(5, 1, QString(), prazo, vencido);
  EXPECT_DOUBLE_EQ(prazo, 1800);
  // Payments above the value: the partly paid title counts in full.
  Pagamento(6, 5, "CR", 2, 900);
  Verifica(5, 1, QString(), prazo, vencido);
  EXPECT_DOUBLE_EQ(prazo, 2100);
  // A cheque switch: only CF, CP and CH count.
  Parametro("CONS_LIMITECRED_CHEQUE", "S");
  Verifica(5, 1, QString(), prazo, vencido);
  EXPECT_DOUBLE_EQ(prazo, 200);
  // Group mode: the other customer's titles too, the group's limit.
  Parametro("CONS_LIMITECRED_CHEQUE", "N");
  Parametro("UTILIZAR_LIMITE_GRUPO", "S");
  EXPECT_EQ(Verifica(5, 1, QString(), prazo, vencido), 0);
  EXPECT_DOUBLE_EQ(prazo, 3700);
}

TEST_F(CreditoClienteTest, AMissingCustomerHasLimitZero) {
  Titulo(1, 44, "CR", "EM", QDate(2027, 2, 1), 0.01);
  double prazo = 0, vencido = 0;
  EXPECT_EQ(Verifica(44, 1, QString(), prazo, vencido), 14);
  EXPECT_DOUBLE_EQ(prazo, 0.01);
}

// Each payment line and each item line counts once, however many orders, requests or service
// types the visit has; the requests of every budget add up.
TEST_F(CreditoClienteTest, UnbilledWorkshopAndBudgetValuesCountEachLineOnce) {
  Parametro("SOMAR_VENDAS_OFICINA", "S");
  Condicao(10, "S");
  Visita(200, 5, "O", 0);
  for (int os : {1, 2})
    db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_EXTERNO) values (1, 2, ?, "
             "200, 1)",
             {os});
  for (int s : {1, 2, 3})
    db->Exec("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values (1, "
             "2, 200, ?, ?)",
             {s, s == 3 ? "R" : "E"});
  db->Exec("insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, SEQUENCIA, CONDICAO, "
           "VALOR, ORIGEM) values (1, 2, 1, 'E', 1, 10, 300, 'P')");
  db->Exec("insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, SEQUENCIA, CONDICAO, "
           "VALOR, ORIGEM) values (1, 2, 2, 'F', 1, 10, 999, 'P')");  // franchise situation not set: inactive
  EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(5, 0, 0, true), 300);

  // Item values: parts and services of each request once.
  Parametro("SOMAR_TODO_ATENDIMENTO", "S");
  db->Exec("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, QUANTIDADE, "
           "VAL_UNITARIO, VAL_DESCONTO) values (1, 2, 200, 1, 1, 2, 50, 10)");
  db->Exec("insert into OFI_SERVICO_SOLICITADO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
           "QUANTIDADE, VAL_UNITARIO, VAL_DESCONTO) values (1, 2, 200, 3, 1, 1, 120, null)");
  EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(5, 0, 0, true), 90 + 120);

  // A valid budget without an order: the items of both of its requests.
  Parametro("SOMAR_VENDAS_OFICINA", "N");
  Parametro("SOMAR_VENDAS_ORCAMENTOS", "S");
  Visita(300, 5, "O", 0);
  db->Exec("insert into OFI_ORCAMENTO (EMPRESA, REVENDA, NRO_ORCAMENTO, CONTATO, DTA_VALIDADE) values (1, 2, 7, 300, ?)",
           {QDate(2027, 1, 20)});
  for (int s : {1, 2}) {
    db->Exec("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS, "
             "NRO_ORCAMENTO) values (1, 2, 300, ?, 'E', 7)",
             {s});
    db->Exec("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
             "QUANTIDADE, VAL_UNITARIO, VAL_DESCONTO) values (1, 2, 300, ?, 1, 1, ?, 0)",
             {s, s * 100.0});
  }
  EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(5, 0, 0, true), 300);
  // Expired: nothing.
  apl->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 1, 21)));
  EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(5, 0, 0, true), 0);
}

// The budgets are found by their number NRO_ORCAMENTO, the column the requests name, in every sum
// that looks for a request's budget.
TEST_F(CreditoClienteTest, BudgetsAreFoundByTheirNumberInEverySum) {
  VisitasComOrcamentos([this](int contato, int numero) {
    db->Exec("insert into OFI_ORCAMENTO (EMPRESA, REVENDA, NRO_ORCAMENTO, CONTATO, DTA_VALIDADE) values (1, 2, ?, ?, "
             "?)",
             {numero, contato, QDate(2027, 1, 20)});
  });
  ConfereSomasDosOrcamentos();
}

// A database made when a budget's number was the column ORCAMENTO: the schema script widens it,
// keeping every row and the old column, and the sums find the budgets as on a new database.
TEST_F(CreditoClienteTest, AnOlderDatabaseIsWidenedToTheBudgetNumber) {
  QSqlDatabase c = db->OpenConnection();
  auto exec = [&c](const QString& sql) {
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  };
  auto chave = [this] { return db->PrimaryKey("OFI_ORCAMENTO"); };
  QFile f(TDbCreate::DefaultSchemaDir() + "/ofi_chave_orcamento.sql");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString script = QString::fromUtf8(f.readAll());
  QString erro;
  // A new database is already keyed so: nothing changes.
  ASSERT_EQ(chave(), "EMPRESA,REVENDA,NRO_ORCAMENTO");
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ofi_chave_orcamento.sql", &erro)) << erro.toStdString();
  EXPECT_EQ(chave(), "EMPRESA,REVENDA,NRO_ORCAMENTO");
  EXPECT_EQ(db->Count("RDB$RELATION_FIELDS", "RDB$RELATION_NAME = 'OFI_ORCAMENTO' and RDB$FIELD_NAME = 'ORCAMENTO'"), 0);

  // The older shape, with its budgets.
  exec("alter table OFI_ORCAMENTO drop constraint PK_OFI_ORCAMENTO");
  exec("alter table OFI_ORCAMENTO drop NRO_ORCAMENTO");
  exec("alter table OFI_ORCAMENTO add ORCAMENTO integer not null");
  exec("alter table OFI_ORCAMENTO add constraint PK_OFI_ORCAMENTO primary key (EMPRESA, REVENDA, ORCAMENTO)");
  ASSERT_EQ(chave(), "EMPRESA,REVENDA,ORCAMENTO");
  VisitasComOrcamentos([&exec](int contato, int numero) {
    exec(QStringLiteral("insert into OFI_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, CONTATO, SITUACAO, DTA_VALIDADE) "
                        "values (1, 2, %1, %2, 1, '2027-01-20')")
             .arg(numero)
             .arg(contato));
  });

  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ofi_chave_orcamento.sql", &erro)) << erro.toStdString();
  EXPECT_EQ(chave(), "EMPRESA,REVENDA,NRO_ORCAMENTO");
  for (const auto& [numero, contato] : {std::pair{7, 300}, std::pair{8, 400}})
    EXPECT_EQ(db->Scalar("select ORCAMENTO || '/' || CONTATO || '/' || SITUACAO from OFI_ORCAMENTO where EMPRESA = 1 "
                         "and REVENDA = 2 and NRO_ORCAMENTO = ?",
                         {numero})
                  .toString(),
              QString("%1/%2/1").arg(numero).arg(contato));
  // The old column is no longer required; the number is, once per dealership.
  exec("insert into OFI_ORCAMENTO (EMPRESA, REVENDA, NRO_ORCAMENTO, CONTATO) values (1, 2, 9, 500)");
  QString falha;
  EXPECT_FALSE(db->TryExec("insert into OFI_ORCAMENTO (EMPRESA, REVENDA, NRO_ORCAMENTO, CONTATO) values (1, 2, 9, 501)",
                           &falha));
  EXPECT_FALSE(db->TryExec("insert into OFI_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, CONTATO) values (1, 2, 10, 502)",
                           &falha));
  // A second run changes nothing.
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ofi_chave_orcamento.sql", &erro)) << erro.toStdString();
  EXPECT_EQ(chave(), "EMPRESA,REVENDA,NRO_ORCAMENTO");
  EXPECT_EQ(db->Count("OFI_ORCAMENTO"), 3);
  c.close();

  ConfereSomasDosOrcamentos();
}

}  // namespace
