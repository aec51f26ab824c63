// The vehicle purchase payables a new note moves, on embedded Firebird: the due dates of the
// factory payables of a new vehicle sold and the bank-guarantee payable of a used one; each date
// worked out by hand on the calendar of December 2026 (the 4th a Friday).
#include <gtest/gtest.h>

#include "tests/finance/IntegracaoFinanceiraTeste.h"

namespace {

// Adds to the finance fixture one complete purchase and sale of a vehicle, which the redating has
// to follow by its keys. The used-vehicle test builds its own rows instead and leaves
// VeiculoVendido out.
class VencimentoVeiculoTest : public IntegracaoFinanceiraTest {
 protected:
  // The purchase of vehicle 1 (entry note 4000, operation 950, document of 20/11) with its two
  // payables, and its sale 800 on Friday 04/12.
  void VeiculoVendido() {
    db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO) VALUES (1, 1, 4000, '1', "
             "'E51', 1, ?, 950, 790, '2026-11-20', '2026-11-20')",
             {kCliente});
    db->Exec("INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO, TIPO_COMERCIALIZACAO, EMPRESA_NFENTRADA, "
             "REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, TIPO_TRANSACAO_NFENTRADA, "
             "CONTADOR_NFENTRADA) VALUES (1, 1, 'N', 3, 1, 1, 4000, '1', 'E51', 1)");
    // Both payables share note 4000, operation 950 and due date 01/03/2027, and differ in
    // duplicate, value and origin. A case can therefore move one and leave the other: 01 carries
    // origin 7 and 02 origin 9.
    const struct {
      const char* Duplicata;
      double Valor;
      int Origem;
    } titulos[] = {{"01", 50000, 7}, {"02", 1000, 9}};
    for (const auto& t : titulos)
      db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
               "ORIGEM, PAGAR_RECEBER, DTA_VENCIMENTO) VALUES (1, 1, 4000, ?, 'CP', ?, ?, 'EM', 950, ?, 'P', "
               "'2027-03-01')",
               {QString::fromLatin1(t.Duplicata), kCliente, t.Valor, t.Origem});
    // The sale has OPERACAO 980 but FATOPERACAO 800, and 800 is the number the test hands to
    // AtualizaVencimentoVeiculoNovo.
    db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO) VALUES (1, 1, 8000, '1', "
             "'V51', 1, ?, 980, 800, '2026-12-04', '2026-12-04')",
             {kCliente});
    // This row closes the chain from sale to payables: sale note 8000 names vehicle 1, the vehicle
    // names entry note 4000, and that note carries operation 950, which both payables bear.
    db->Exec("INSERT INTO FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) VALUES (1, 1, 8000, '1', 'V51', 1, 1, 1)");
  }
};

TEST_F(VencimentoVeiculoTest, PurchasePayablesOfANewVehicleSoldAreRedated) {
  VeiculoVendido();
  db->Exec("INSERT INTO VEI_TIPO_COMERCIALIZACAO (EMPRESA, TIPO_COMERCIALIZACAO) VALUES (1, 3)");
  db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA) VALUES (1, 1)");
  // Sums behind the dates: 04/12 plus 30 calendar days is 03/01. With 60 grace days the date is
  // 20/11 plus 60, 19/01, later than that 03/01. The type's 5 days give 09/12 and win over the
  // parameter's 30. Its origin list has an odd middle item, yet 7 and 9 on either side still
  // match, so both payables move.
  const struct {
    const char* Nome;
    const char* Parametro;
    const char* Tipo;
    const char* Esperado;
  } casos[] = {
      {"working days: Friday plus 2 is Tuesday", "DIAS_VENCIMENTO_VEICULO = 2, TIPO_DIAS_VENCIMENTO = 'U'", "",
       "01,2026-12-08|02,2027-03-01"},
      {"calendar days", "DIAS_VENCIMENTO_VEICULO = 30", "", "01,2027-01-03|02,2027-03-01"},
      {"grace days after the purchase document", "DIAS_VENCIMENTO_VEICULO = 30, DIAS_CARENCIA = 60", "",
       "01,2027-01-19|02,2027-03-01"},
      {"the type's origins, bound one by one", "DIAS_VENCIMENTO_VEICULO = 30",
       "DIAS_VENCIMENTO_VEICULO = 5, ORIGEM = '7, x'' or 1=1 --, 9'", "01,2026-12-09|02,2026-12-09"},
      {"no rule", "", "", "01,2027-03-01|02,2027-03-01"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    // The cases share the same rows, so each starts from 01/03/2027 again. Without the reset the
    // "no rule" case would find the date left by the case before it.
    db->Exec("UPDATE FIN_TITULO SET DTA_VENCIMENTO = '2027-03-01'");
    db->Exec("UPDATE FIN_PARAMETRO SET DIAS_VENCIMENTO_VEICULO = null, TIPO_DIAS_VENCIMENTO = null, DIAS_CARENCIA = "
             "null");
    db->Exec("UPDATE VEI_TIPO_COMERCIALIZACAO SET DIAS_VENCIMENTO_VEICULO = null, ORIGEM = null");
    // An empty text skips the update and leaves the columns null, as just cleared. A non-empty one
    // is the whole SET list, so one case can set several columns.
    if (*c.Parametro) db->Exec(QStringLiteral("UPDATE FIN_PARAMETRO SET %1").arg(QLatin1String(c.Parametro)));
    if (*c.Tipo) db->Exec(QStringLiteral("UPDATE VEI_TIPO_COMERCIALIZACAO SET %1").arg(QLatin1String(c.Tipo)));
    fin->IniciaExecucao();
    // The redating runs inside a transaction opened by the caller, and the commit comes before the
    // due dates are read back.
    con->SQLConnection->StartTransaction();
    fin->AtualizaVencimentoVeiculoNovo(1, 1, QStringLiteral("INTERBASE"), 800);
    con->SQLConnection->Commit();
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(Linhas("select DUPLICATA, DTA_VENCIMENTO from FIN_TITULO order by DUPLICATA"),
              QString::fromLatin1(c.Esperado));
  }
}

// The path here starts at the contact: proposal 8 of kContato names vehicle 2, which is used, and
// the vehicle's bank guarantee names operation 960, the operation of the two payables of title
// 5000.
TEST_F(VencimentoVeiculoTest, GuaranteePayableOfTheContactsUsedVehicleFallsDueAfterWorkingDays) {
  Nota(810);
  Condicao(5, "N");
  Dias(5, {30}, 100);
  Linha(810, 5, 1, 100.00);
  db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, DIAS_VENCTO_VEICULO_GARANTIA) VALUES (1, 1, 2)");
  db->Exec("INSERT INTO VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO) VALUES (1, 1, 8, ?, 2)", {kContato});
  db->Exec("INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) VALUES (1, 2, 'U')");
  db->Exec("INSERT INTO VEI_GARANTIA_BANCARIA (EMPRESA, REVENDA, VEICULO, OPERACAO, BANCO) VALUES (1, 1, 2, 960, 3)");
  // The first letter of the status picks the duplicate: PT becomes 01 and EM becomes 02. The two
  // rows are otherwise alike, so a different outcome can come only from these two columns.
  for (const char* s : {"PT", "EM"})
    db->Exec("INSERT INTO FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, STATUS, OPERACAO, "
             "PAGAR_RECEBER, DTA_VENCIMENTO) VALUES (1, 1, 5000, ?, 'CP', ?, 20000, ?, 960, 'P', '2027-02-01')",
             {QString::fromLatin1(*s == 'P' ? "01" : "02"), kCliente, QString::fromLatin1(s)});
  ASSERT_TRUE(Integra(810)) << dialogos->Texts().join("|").toStdString();
  // Tuesday 01/12 plus two working days; the settled payable stays as it was.
  EXPECT_EQ(Linhas("select DUPLICATA, STATUS, DTA_VENCIMENTO from FIN_TITULO where TITULO = 5000 order by DUPLICATA"),
            "01,PT,2027-02-01|02,EM,2026-12-03");
  // The receivable is counted by type, so the two CP payables inserted above do not enter the
  // count.
  EXPECT_EQ(Titulos("TIPO = 'CR'"), 1);
}

}  // namespace
