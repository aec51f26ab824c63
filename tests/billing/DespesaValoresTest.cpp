// The values of the expense processes on embedded Firebird: launched in the processing month by
// department or cost centre (processes without shares by their value, with shares only through
// them, the edited process left out, the month's bounds), the budget through the origin's
// account or its cross references, the budget view of the shares, the tax retention of a
// contact's payment origins, the deductions of an allocation and the workflow document number
// on an invoice's titles.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"
#include "tests/billing/FaturamentoTeste.h"

namespace {

class DespesaValoresTest : public FaturamentoTeste {
 protected:
  void SetUp() override {
    FaturamentoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 3, 15)));
    db->Exec("insert into CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) values (1, 2, 4, 100)");
    db->Exec("insert into CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) values (1, 2, 5, 200)");
    // NRO_PROCESSO, VAL_PROCESSO, DTA_EMISSAO, SITUACAO, DEPARTAMENTO.
    const struct {
      int Processo;
      double Valor;
      const char* Emissao;
      const char* Situacao;
      int Departamento;
    } processos[] = {
        {1, 100.00, "2027-03-31", "A", 4},  // no shares: by its value, on the last day of the month
        {2, 999.00, "2027-03-05", "E", 4},  // with shares: only through them
        {3, 70.00, "2027-04-01", "P", 4},   // the next month
        {4, 80.00, "2027-03-10", "C", 4},   // not live
        {9, 50.00, "2027-03-10", "A", 4},   // the process being edited
    };
    for (const auto& p : processos)
      db->Exec(
          "insert into FAT_PROCESSO_DESPESA (EMPRESA, REVENDA, NRO_PROCESSO, VAL_PROCESSO, DTA_EMISSAO, SITUACAO, "
          "DEPARTAMENTO, ORIGEM) values (1, 2, ?, ?, ?, ?, ?, 30)",
          {p.Processo, p.Valor, QDate::fromString(QLatin1String(p.Emissao), Qt::ISODate), QLatin1String(p.Situacao),
           p.Departamento});
    db->Exec(
        "insert into FAT_PROCESSO_DESPESA_RATEIO (EMPRESA, REVENDA, NRO_PROCESSO, CENTRO_CUSTO, SEQUENCIA, "
        "ORIGEM, VAL_LANCAMENTO) values (1, 2, 2, 100, 1, 30, 100.00)");
    db->Exec(
        "insert into FAT_PROCESSO_DESPESA_RATEIO (EMPRESA, REVENDA, NRO_PROCESSO, CENTRO_CUSTO, SEQUENCIA, "
        "ORIGEM, VAL_LANCAMENTO) values (1, 2, 9, 100, 1, 30, 40.00)");
    // The budget: centre 100 is budget code 10; the origin's account 3.1.1 is code 20 and 3.1.2,
    // reached through the origin's cross reference, code 21.
    db->Exec("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, CONTA_DESPESA) values (1, 2, 30, '3.1.1')");
    db->Exec("insert into EIS_CENTROCUSTO (EMPRESA, CODIGO, CODCCUSTO) values (1, 10, 100)");
    db->Exec("insert into EIS_CONTA (EMPRESA, CODIGO, CODCONTA) values (1, 20, '3.1.1')");
    db->Exec("insert into EIS_CONTA (EMPRESA, CODIGO, CODCONTA) values (1, 21, '3.1.2')");
    db->Exec("insert into EIS_CONTA (EMPRESA, CODIGO, CODCONTA) values (1, 22, '9.9.9')");
    db->Exec(
        "insert into FAT_CODIGO_CONTABIL (EMPRESA, REVENDA, CODIGO_CONTABIL, CONTA_DEBITO) values (1, 2, 7, "
        "'3.1.2')");
    db->Exec(
        "insert into FIN_REFCRUZADA (EMPRESA, REVENDA, ORIGEM, SEQUENCIA, CONTABIL_VALOR) values (1, 2, 30, 1, 7)");
    const int orcamento[][4] = {{202703, 20, 500}, {202703, 21, 250}, {202703, 22, 1000}, {202704, 20, 800}};
    for (const auto& o : orcamento)
      db->Exec(
          "insert into EIS_PREVRESULTADO (EMPRESA, REVENDA, ANOMES, CCUSTO, CCONTAB, VALOR) values (1, 2, ?, 10, "
          "?, ?)",
          {o[0], o[1], o[2]});
  }
  void Revenda(const char* verOrcamento, const char* descontoSeparado) {
    db->Exec(
        "update or insert into GER_REVENDA (EMPRESA, REVENDA, VER_ORCAMENTO_DESPESA, INTEGRA_DESCONTO_SEPARADO) "
        "values (1, 2, ?, ?) matching (EMPRESA, REVENDA)",
        {QLatin1String(verOrcamento), QLatin1String(descontoSeparado)});
  }
};

TEST_F(DespesaValoresTest, LaunchedValueBudgetAndBalanceOfTheMonth) {
  double lanc = -1, orc = -1, saldo = -1;
  // By department: process 1 by its value, process 2 through its share; 3, 4 and 9 left out.
  fat->RetornaValDespesa(1, 2, 4, 30, -1, 9, lanc, orc, saldo);
  EXPECT_DOUBLE_EQ(lanc, 200.00);
  EXPECT_DOUBLE_EQ(orc, 750.00);
  EXPECT_DOUBLE_EQ(saldo, 550.00);
  // By cost centre, the same two partial totals.
  fat->RetornaValDespesa(1, 2, 0, 30, 100, 9, lanc, orc, saldo);
  EXPECT_DOUBLE_EQ(lanc, 200.00);
  EXPECT_DOUBLE_EQ(orc, 750.00);
  // The edited process is process 2: its share no longer counts, process 9's does.
  fat->RetornaValDespesa(1, 2, 0, 30, 100, 2, lanc, orc, saldo);
  EXPECT_DOUBLE_EQ(lanc, 140.00);
  // Nothing matches.
  fat->RetornaValDespesa(1, 2, 5, 99, -1, 0, lanc, orc, saldo);
  EXPECT_DOUBLE_EQ(lanc, 0);
  EXPECT_DOUBLE_EQ(orc, 0);
  EXPECT_DOUBLE_EQ(saldo, 0);
  // The next processing month: process 3 alone, April's budget.
  apl->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 4, 1)));
  fat->RetornaValDespesa(1, 2, 4, 30, -1, 0, lanc, orc, saldo);
  EXPECT_DOUBLE_EQ(lanc, 70.00);
  EXPECT_DOUBLE_EQ(orc, 800.00);
}

TEST_F(DespesaValoresTest, TheBudgetViewFollowsTheSharesOfAProcess) {
  Revenda("S", "N");
  TClientDataSet& rateio = *fat->Cds(QStringLiteral("cdsDespesaRateio"));
  rateio.Params().CreateParam(ftInteger, QStringLiteral("Empresa")).SetAsInteger(1);
  rateio.Params().CreateParam(ftInteger, QStringLiteral("Revenda")).SetAsInteger(2);
  rateio.Params().CreateParam(ftInteger, QStringLiteral("Nro_processo")).SetAsInteger(9);
  rateio.Open();
  TClientDataSet& calc = *fat->cdsDespesaRateioCalc;
  ASSERT_TRUE(calc.Active());
  ASSERT_EQ(calc.RecordCount(), rateio.RecordCount());
  ASSERT_TRUE(calc.Locate(QStringLiteral("NRO_PROCESSO;CENTRO_CUSTO"), QVariantList{9, 100}));
  // Launched in the month for centre 100 without process 9: 100 + 100; plus the row's own 40.
  EXPECT_DOUBLE_EQ(calc.FieldByName("VAL_LANCADO")->AsFloat(), 240.00);
  EXPECT_DOUBLE_EQ(calc.FieldByName("VAL_ORCADO")->AsFloat(), 750.00);
  EXPECT_DOUBLE_EQ(calc.FieldByName("VAL_SALDO")->AsFloat(), 510.00);
  EXPECT_EQ(calc.FieldByName("VAL_SALDO")->DisplayFormat(), "##0.00");

  // Without the budget columns the copy is still rebuilt, the values left null.
  Revenda("N", "N");
  fat->AtualizaDespesaRateioCalc(rateio);
  ASSERT_EQ(calc.RecordCount(), rateio.RecordCount());
  calc.First();
  EXPECT_TRUE(calc.FieldByName("VAL_LANCADO")->IsNull());
  EXPECT_TRUE(calc.FieldByName("VAL_SALDO")->IsNull());
  EXPECT_FALSE(calc.FieldByName("VAL_LANCAMENTO")->IsNull());

  // Not a client dataset: refused before the view is touched.
  const int antes = calc.RecordCount();
  EXPECT_THROW(fat->AtualizaDespesaRateioCalc(*Servidor().sdsAux), EDatabaseError);
  EXPECT_TRUE(calc.Active());
  EXPECT_EQ(calc.RecordCount(), antes);
}

TEST_F(DespesaValoresTest, RetentionAndTheReconcilerFromTheContactsPaymentOrigins) {
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, ORIGEM) values (1, 5, 30)");
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, ORIGEM) values (1, 6, 31)");
  db->Exec("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, TRIBUTO) values (1, 2, 31, 'N')");
  db->Exec("update FIN_ORIGEM set TRIBUTO = 'S' where ORIGEM = 30");
  db->Exec(
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO) values (1, 2, "
      "77, 1, 1, 5)");
  db->Exec(
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO) values (1, 2, "
      "78, 1, 1, 6)");
  bool retencao = true, conciliador = true;
  fat->VerificaSeContabilizaPeloConciliador(1, 2, 78, retencao, conciliador);
  EXPECT_FALSE(retencao);
  EXPECT_FALSE(conciliador);
  fat->VerificaSeContabilizaPeloConciliador(1, 2, 77, retencao, conciliador);
  EXPECT_TRUE(retencao);
  EXPECT_FALSE(conciliador);
  db->Exec(
      "insert into GER_REFERENCIA_FATOS (EMPRESA, REVENDA, OPERACAO, CAMPO_ORIGEM, ORIGEM, OPERACAO_TITULO) "
      "values (1, 2, 'LCTO_TITULO', 'VAL_TITULO', 30, 'LC')");
  fat->VerificaSeContabilizaPeloConciliador(1, 2, 77, retencao, conciliador);
  EXPECT_TRUE(retencao);
  EXPECT_TRUE(conciliador);
}

TEST_F(DespesaValoresTest, DeductionsOfAnAllocation) {
  // IR 10, INSS 20, ISS retained 30, ISSQN 40, PIS-ST 1, COFINS-ST 2, CSLL 4, discount 5.
  const struct {
    const char* Separado;
    bool Acumula, Retencao, Conciliador, Liquido, AbateISS, AbatePCC;
    double Esperado;
  } casos[] = {
      {"S", true, true, true, true, true, true, 5.0},  // retention ignores every tax
      {"N", true, true, true, true, true, true, 0.0},
      {"S", false, false, true, false, false, false, 72.0},   // reconciler: IR+INSS+ISS, PCC, discount
      {"N", false, false, true, true, true, false, 100.0},    // net: IR+INSS+ISS+ISSQN
      {"N", true, false, false, true, false, true, 62.0},     // default: taxes accumulated, less the discount
      {"N", false, false, false, false, false, false, -5.0},  // default, nothing accumulated: minus the discount
      {"S", true, false, false, false, false, false, 7.0},    // not net: PCC only
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Esperado);
    Revenda("N", c.Separado);
    EXPECT_DOUBLE_EQ(fat->AcumularDeducoesRateioDespesa(1, 2, 0, c.Acumula, c.Retencao, c.Conciliador, c.Liquido,
                                                        c.AbateISS, c.AbatePCC, 10, 20, 30, 40, 1, 2, 4, 5),
                     c.Esperado);
  }
  // No dealership row: the flag is empty.
  EXPECT_DOUBLE_EQ(
      fat->AcumularDeducoesRateioDespesa(9, 9, 0, false, true, false, false, false, false, 10, 20, 30, 40, 1, 2, 4, 5),
      0.0);
}

TEST_F(DespesaValoresTest, TheWorkflowDocumentGoesOnTheInvoicesTitles) {
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, OPERACAO) values (1, 2, 1234, '1', 'E21', 0, 555)");
  for (int titulo : {1, 2})
    db->Exec(
        "insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, OPERACAO) values (1, 2, ?, "
        "'1', 'CP', 8, ?)",
        {titulo, titulo == 1 ? 555 : 556});
  // An incomplete key does nothing.
  fat->AtualizaTitulosDocumentoZeev(1, 2, 1234, QString(), "E21", 0, "ZV-1");
  EXPECT_EQ(db->Count("FIN_TITULO", "DOCUMENTO_ZEEV is not null"), 0);
  fat->AtualizaTitulosDocumentoZeev(1, 2, 1234, "1", "E21", 0, "ZV-1");
  EXPECT_EQ(db->Scalar("select DOCUMENTO_ZEEV from FIN_TITULO where TITULO = 1").toString(), "ZV-1");
  EXPECT_TRUE(db->Scalar("select DOCUMENTO_ZEEV from FIN_TITULO where TITULO = 2").isNull());
  // No title of the invoice: no error.
  EXPECT_NO_THROW(fat->AtualizaTitulosDocumentoZeev(1, 2, 4321, "1", "E21", 0, "ZV-2"));
}

}  // namespace
