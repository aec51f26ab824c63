// The accounting library's postings of internal work orders and consumption requisitions, the
// posting of the next payments and the split of an expense over cost centres, on embedded
// Firebird; values worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QSqlQuery>

#include "finance/dmIntegracaoContabil.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "platform/data/SQLConnection.h"
#include "tests/general/GeralClienteTeste.h"

namespace {

// Sets up documents whose totals are known and posts them through con, while the tests read the
// result through db. Company 1, dealership 2 and user 7 are the same in the session and in the
// calls.
class ContabilDocumentosTest : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    // After a skip or a fatal failure in the base, the objects used below may not exist. TearDown
    // still runs, and resetting the empty contabil does no harm there.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetUsuario(7);
    // The date expected for a posting that is asked for with date 0.
    apl->SetDataProcessamento(EncodeDate(2026, 12, 1));
    // Internal work order 70: parts 2 x 50.00 - 5.00 and 1 x 10.10, a service of 200.00 = 305.10.
    db->Exec("INSERT INTO OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS) VALUES (1, 2, 70)");
    db->Exec("INSERT INTO OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, QUANTIDADE, VAL_UNITARIO, "
             "VAL_DESCONTO) VALUES (1, 2, 70, 1, 2, 50.00, 5.00)");
    // No discount is given in this row, so the order's total must also work when the column was
    // not filled in.
    db->Exec("INSERT INTO OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, QUANTIDADE, VAL_UNITARIO) VALUES "
             "(1, 2, 70, 2, 1, 10.10)");
    db->Exec("INSERT INTO OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, VAL_SERVICO) VALUES (1, 2, 70, 1, 200.00)");
    // An order without parts or services: nothing to post.
    db->Exec("INSERT INTO OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS) VALUES (1, 2, 71)");
    // Requisition 33 of two contacts' rows: 3 x 12.35 + 2 x 9.99 = 57.03.
    db->Exec("INSERT INTO PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CUSTO_REPOSICAO) VALUES (1, 2, 900, 12.35)");
    db->Exec("INSERT INTO PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CUSTO_REPOSICAO) VALUES (1, 2, 901, 9.99)");
    db->Exec("INSERT INTO PEC_ROMANEIO (EMPRESA, REVENDA, CONTATO, ROMANEIO, NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE) "
             "VALUES (1, 2, 5, 33, 1, 900, 3)");
    // Both rows have entry number 1 and differ in the contact, so the requisition's total has to
    // be taken across contacts. The prices come from the dealership's item table: 37.05 + 19.98.
    db->Exec("INSERT INTO PEC_ROMANEIO (EMPRESA, REVENDA, CONTATO, ROMANEIO, NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE) "
             "VALUES (1, 2, 6, 33, 1, 901, 2)");
    // This row has dealership 0 and still serves the postings of dealership 2, while the
    // requisition's row names dealership 2 itself.
    db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'OS_INTERNA', '3.3.01.001', '1.1.06.001')");
    db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 2, 'REQUISICAO_CONSUMO', '3.3.02.001', '1.1.06.002')");
    contabil = std::make_unique<TdmIntegracaoContabil>();
    // Drops messages from the setup, so the texts a test looks at are its own.
    dialogos->Clear();
  }
  void TearDown() override {
    // Goes before the base takes down the connection that the postings ran on.
    contabil.reset();
    GeralClienteTeste::TearDown();
  }
  // Rows seen by another connection (committed ones only).
  int Linhas(const QString& Filtro) { return db->Count("CTB_LANCAMENTO_INTEGRACAO", Filtro); }

  std::unique_ptr<TdmIntegracaoContabil> contabil;
};

TEST_F(ContabilDocumentosTest, PostingThenReversalLeavesNoOpenPosting) {
  using Chamada = std::function<bool(const QString&, int)>;
  // The lambdas bring two methods with the same argument types under one signature, so both
  // documents go through the same steps. The first argument is the operation: A posts, C reverses.
  const struct {
    const char* Nome;
    const char* Tipo;
    int Numero;
    double Valor;
    const char* Conta;
    Chamada Integra;
  } casos[] = {
      {"work order", "O", 70, 305.10, "3.3.01.001",
       [this](const QString& t, int lcto) {
         return contabil->IntegraOSInterna(con->SQLConnection, t, 1, 2, 70, 7, EncodeDate(2026, 12, 4), lcto);
       }},
      {"requisition", "R", 33, 57.03, "3.3.02.001",
       [this](const QString& t, int lcto) {
         return contabil->IntegraRequisicaoConsumo(con->SQLConnection, t, 1, 2, 33, 7, EncodeDate(2026, 12, 4), lcto);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    const QString doc = QStringLiteral("TIPO = '%1' and OPERACAO = %2").arg(QLatin1String(c.Tipo)).arg(c.Numero);
    // Both conditions are needed: a reversed posting and the rows that reverse it stay in the
    // table, and neither may count as open.
    const QString abertos = doc + QStringLiteral(" and ESTORNADO = 'N' and LANCAMENTO_ESTORNADO is null");
    ASSERT_TRUE(c.Integra(QStringLiteral("A"), 0)) << contabil->Servidor()->UltimoErro().toStdString();
    EXPECT_EQ(Linhas(abertos), 2);
    // One debit must carry the full value, the date asked for and the document number. The value
    // is written with two decimals, so 305.1 becomes 305.10 in the statement.
    EXPECT_EQ(Linhas(doc + QStringLiteral(" and NATUREZA = 'D' and CONTA = '%1' and VALOR = %2 and DTA_LANCAMENTO = "
                                          "'2026-12-04' and DOCUMENTO = %3")
                               .arg(QLatin1String(c.Conta))
                               .arg(c.Valor, 0, 'f', 2)
                               .arg(c.Numero)),
              1);
    // Posted once only.
    EXPECT_FALSE(c.Integra(QStringLiteral("A"), 0));
    EXPECT_TRUE(dialogos->Texts().join(u'|').contains(QString::fromUtf8("já está contabilizada")));
    // The refused second posting must not have added rows to the first debit and credit.
    EXPECT_EQ(Linhas(doc), 2);
    // Reversed: no open posting, the debits taken back; nothing left to reverse.
    ASSERT_TRUE(c.Integra(QStringLiteral("C"), 0)) << contabil->Servidor()->UltimoErro().toStdString();
    EXPECT_EQ(Linhas(abertos), 0);
    // A reversal adds two rows and deletes none, so the history of the document stays readable.
    EXPECT_EQ(Linhas(doc), 4);
    // Debits count as plus and credits as minus. For the work order the account has +305.10 from
    // the posting and -305.10 from the reversal, so the balance is 0.
    EXPECT_EQ(db->Scalar(QStringLiteral("select sum(case NATUREZA when 'D' then VALOR else -VALOR end) from "
                                        "CTB_LANCAMENTO_INTEGRACAO where %1 and CONTA = '%2'")
                             .arg(doc, QLatin1String(c.Conta)))
                  .toDouble(),
              0.0);
    EXPECT_FALSE(c.Integra(QStringLiteral("C"), 0));
    // It may be posted again after the reversal.
    EXPECT_TRUE(c.Integra(QStringLiteral("A"), 0));
    // The four earlier rows remain closed, and only the new debit and credit are open.
    EXPECT_EQ(Linhas(abertos), 2);
    // An operation letter other than the known ones is refused.
    EXPECT_FALSE(c.Integra(QStringLiteral("X"), 0));
  }
  // A note's posting does not read the documents' events.
  db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, OPERACAO, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL) VALUES (1, 2, 123, '1', 'S', 1, 555, '2026-12-01', "
           "100.00)");
  db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 2, 'NOTA', '1.1.04.001', '3.1.01.001')");
  // The note is found by its operation 555, not by its number 123, and its rows carry type A,
  // which keeps them apart from the O and R documents above.
  EXPECT_TRUE(contabil->IntegraContabilidade(QStringLiteral("A"), con->SQLConnection, 7, 1, 2, 555, 0, 0, false,
                                             false, false))
      << contabil->Servidor()->UltimoErro().toStdString();
  EXPECT_EQ(Linhas("TIPO = 'A' and OPERACAO = 555"), 2);
}

TEST_F(ContabilDocumentosTest, RefusalsAndTheCallersRollbackLeaveNothing) {
  // No value, no order, a dealership without the requisition, nothing to reverse.
  EXPECT_FALSE(contabil->IntegraOSInterna(con->SQLConnection, QStringLiteral("A"), 1, 2, 71, 7, 0, 0));
  // Order 99 was never inserted, unlike 71 above, which exists but has no value.
  EXPECT_FALSE(contabil->IntegraOSInterna(con->SQLConnection, QStringLiteral("A"), 1, 2, 99, 7, 0, 0));
  EXPECT_FALSE(contabil->IntegraRequisicaoConsumo(con->SQLConnection, QStringLiteral("A"), 1, 3, 33, 7, 0, 0));
  EXPECT_FALSE(contabil->IntegraRequisicaoConsumo(con->SQLConnection, QStringLiteral("C"), 1, 2, 33, 7, 0, 0));
  // The filter is true for every row, so this counts the whole table.
  EXPECT_EQ(Linhas("1 = 1"), 0);
  // Inside the caller's transaction: its rollback takes the posting with it.
  con->SQLConnection->StartTransaction();
  // Inside an open transaction the method must leave the commit to the caller; had it committed,
  // the rows would outlive the rollback and be counted below.
  EXPECT_TRUE(contabil->IntegraOSInterna(con->SQLConnection, QStringLiteral("A"), 1, 2, 70, 7, 0, 0));
  con->SQLConnection->Rollback();
  EXPECT_EQ(Linhas("1 = 1"), 0);
  // Without a date: the processing date.
  EXPECT_TRUE(contabil->IntegraOSInterna(con->SQLConnection, QStringLiteral("A"), 1, 2, 70, 7, 0, 0));
  // Date 0 became the processing date, with the month stored as year times 100 plus month. The
  // rows are visible to the other connection, so without a caller's transaction the method commits
  // by itself.
  EXPECT_EQ(Linhas("DTA_LANCAMENTO = '2026-12-01' and ANO_MES = 202612"), 2);
}

TEST_F(ContabilDocumentosTest, NextPaymentsArePostedOncePerListedOperation) {
  // The accounts are found through cross reference 42, which the payments below carry. Dealership
  // 0 again serves the postings of dealership 2.
  db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) VALUES (1, 0, 1, 'CR', 'PG', 42, '1.1.01.001', '1.1.03.001')");
  // Operation 952 is in none of the lists, so it shows that payments not asked for stay unposted.
  const struct {
    int Titulo, Operacao;
    double Valor;
  } pagamentos[] = {{80, 950, 120.00}, {81, 951, 80.00}, {82, 952, 15.00}};
  // The values follow the order of the question marks, with the amount before the operation, which
  // differs from the order in the struct.
  for (const auto& p : pagamentos)
    db->Exec("INSERT INTO FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
             "NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO, REFCRUZADA, DTA_CONTABIL) VALUES (1, 2, ?, '1', 'CR', 15, 1, 1, "
             "?, ?, 42, '2026-12-03')",
             {p.Titulo, p.Valor, p.Operacao});
  // The first of the list only, dated as asked; an element that is no number is skipped.
  contabil->ProcessaProximoLancamentoContabil(1, 2, 0, 0, EncodeDate(2026, 12, 5), QStringLiteral("950; x, 951"), 1);
  // The last argument 1 stops after the first operation. The date passed in wins over the
  // payment's own accounting date of 3 December.
  EXPECT_EQ(Linhas("OPERACAO = 950 and DTA_LANCAMENTO = '2026-12-05'"), 2);
  EXPECT_EQ(Linhas("OPERACAO = 951"), 0);
  // All of the list; 950 is not posted twice.
  contabil->ProcessaProximoLancamentoContabil(1, 2, 2, 0, 0, QStringLiteral("950; x, 951"), 0);
  // The list is repeated in full, so an operation that is already posted has to be passed over
  // without stopping the rest.
  EXPECT_EQ(Linhas("OPERACAO = 950"), 2);
  // No date was passed, so the payment's accounting date is used.
  EXPECT_EQ(Linhas("OPERACAO = 951 and DTA_LANCAMENTO = '2026-12-03'"), 2);
  // An operation without payments: the message, nothing written.
  dialogos->Clear();
  contabil->ProcessaProximoLancamentoContabil(1, 2, 0, 0, 0, QStringLiteral("999"), 0);
  // The call returns no result, so the failure can only be read from the server object's last
  // error.
  EXPECT_FALSE(contabil->Servidor()->UltimoErro().isEmpty());
  // Two rows each for 950 and 951, and none for 952 or 999.
  EXPECT_EQ(Linhas("1 = 1"), 4);
}

TEST_F(ContabilDocumentosTest, ExpenseIsSplitToTheCentOverTheDepartmentsCostCentres) {
  // Three departments, two of them in cost centre 20: two centres.
  db->Exec("INSERT INTO CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) VALUES (1, 2, 1, 10)");
  db->Exec("INSERT INTO CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) VALUES (1, 2, 2, 20)");
  db->Exec("INSERT INTO CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) VALUES (1, 2, 3, 20)");
  db->Exec("INSERT INTO CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) VALUES (1, 2, 4, 30)");
  // Writes split 8 as one text, each row as centre:value:contact:origin in sequence order, so a
  // single comparison covers values, order and row count. It reads over a fresh connection and
  // therefore sees only what was committed.
  const auto rateio = [&] {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec("select CENTRO_CUSTO, VAL_RATEIO, CONTATO, ORIGEM from CTB_RATEIO_DESPESA where RATEIO = 8 "
                       "order by SEQUENCIA"));
    QStringList linhas;
    while (q.next())
      linhas << QStringLiteral("%1:%2:%3:%4")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toDouble(), 0, 'f', 2)
                    .arg(q.value(2).isNull() ? QStringLiteral("null") : q.value(2).toString(),
                         q.value(3).isNull() ? QStringLiteral("null") : q.value(3).toString());
    return linhas.join(u'|');
  };
  ASSERT_TRUE(contabil->Servidor()->MontaRateioDespesa(7, 5, 0, 1, 2, 8, 100.00))
      << contabil->Servidor()->UltimoErro().toStdString();
  // 100.00 over three centres is 33.33 each with one cent left, which goes to the first. Centre 20
  // appears once although two departments use it, and origin 0 is stored as null.
  EXPECT_EQ(rateio(), QStringLiteral("10:33.34:5:null|20:33.33:5:null|30:33.33:5:null"));
  // Asked again with another value: replaced, not added to.
  contabil->MontaRateioDespesa(7, 5, 3, 1, 2, 8, 0.05);
  // Five cents give one cent each, and the two left over go one by one to the first two centres.
  // The parts add up to 0.05 again.
  EXPECT_EQ(rateio(), QStringLiteral("10:0.02:5:3|20:0.02:5:3|30:0.01:5:3"));
  // Refused: no value, no split number, a dealership without centres.
  EXPECT_FALSE(contabil->Servidor()->MontaRateioDespesa(7, 5, 0, 1, 2, 8, 0));
  EXPECT_FALSE(contabil->Servidor()->MontaRateioDespesa(7, 5, 0, 1, 2, 0, 10));
  EXPECT_FALSE(contabil->Servidor()->MontaRateioDespesa(7, 5, 0, 1, 3, 9, 10));
  // The three rows of the last accepted split are still there, so a refused call neither deletes
  // the old split nor writes part of a new one.
  EXPECT_EQ(db->Count("CTB_RATEIO_DESPESA"), 3);
}

}  // namespace
