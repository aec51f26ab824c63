// The expense allocation shares against the invoice value and the payments of an expense
// process: each refusal shows its message and leaves the dataset in insert or edit with nothing
// pending and no row written.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/billing/FaturamentoTeste.h"

namespace {

// The tests drive datasets of the billing module by name and let Post run the module's checks.
// Invoice value, form value and percentage are members of the module rather than of the row, so a
// test sets them on fat before the Post that depends on them.
class RateioDespesaTest : public FaturamentoTeste {
 protected:
  TClientDataSet& Cds(const char* nome) { return *fat->Cds(QLatin1String(nome)); }
  // Appends a share for contact 77 and leaves it unposted, so the caller decides whether Post must
  // pass or throw. The centre number doubles as SEQUENCIA, which keeps shares of different centres
  // apart. An invalid QVariant skips the assignment, which is how a share without a value or
  // origin is made.
  void Parcela(TClientDataSet& c, int centro, const QVariant& valor, const QVariant& origem = {}) {
    c.Append();
    c.FieldByName("EMPRESA")->SetAsInteger(1);
    c.FieldByName("REVENDA")->SetAsInteger(2);
    c.FieldByName("CONTATO")->SetAsInteger(77);
    c.FieldByName("CENTRO_CUSTO")->SetAsInteger(centro);
    c.FieldByName("SEQUENCIA")->SetAsInteger(centro);
    c.FieldByName("REVENDA_CENTRO_CUSTO")->SetAsInteger(2);
    if (valor.isValid()) c.FieldByName("VAL_LANCAMENTO")->SetAsFloat(valor.toDouble());
    if (origem.isValid()) c.FieldByName("ORIGEM")->SetAsInteger(origem.toInt());
  }
  // As a member it is built before SetUp and destroyed after TearDown, so dialogs raised at any
  // point of a test can be read through it.
  TScriptedDialogsScope dlg;
};

TEST_F(RateioDespesaTest, SharesOfAContactNeverPassTheInvoiceValue) {
  fat->ValorNota = 1000.00;
  TClientDataSet& r = Cds("cdsRateioDespesa");
  r.Open();
  Parcela(r, 10, 600.00);
  r.Post();
  EXPECT_EQ(db->Count("FAT_RATEIO_DESPESA"), 1);

  // With 600.00 already stored, this makes 1000.01 against an invoice of 1000.00, one cent too
  // much. The message quotes that sum, the new share included.
  Parcela(r, 20, 400.01);
  EXPECT_THROW(r.Post(), EAbort);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("[Erro 2231] A soma dos lançamentos é maior que o valor da nota "
                                                    "fiscal.\r\nSoma dos Lançamentos: 1.000,01\r\nValor da Nota "
                                                    "Fiscal: 1.000,00"));
  EXPECT_EQ(dlg->LastCall().Type, mtError);
  EXPECT_EQ(r.State(), dsInsert);
  // The refusal comes while the row is still being inserted, so nothing has reached the change log
  // and the same row can be corrected and posted again.
  EXPECT_EQ(r.ChangeCount(), 0);
  EXPECT_EQ(db->Count("FAT_RATEIO_DESPESA"), 1);
  // Within the tolerance.
  r.FieldByName("VAL_LANCAMENTO")->SetAsFloat(400.0005);
  // 600.00 + 400.0005 is 1000.0005, only 0.0005 above the invoice value, and is accepted. No new
  // Append is needed because the refused row is still in insert.
  r.Post();
  EXPECT_EQ(db->Count("FAT_RATEIO_DESPESA"), 2);

  // Editing: the share's own old value is not counted.
  ASSERT_TRUE(r.Locate("CENTRO_CUSTO", 10));
  r.Edit();
  // 599.00 + 400.0005 is 999.0005 and fits. Were the stored 600.00 counted as well, the sum would
  // be 1599.0005 and the edit refused.
  r.FieldByName("VAL_LANCAMENTO")->SetAsFloat(599.00);
  r.Post();
  EXPECT_EQ(r.ChangeCount(), 0);
  r.Edit();
  // 700.00 + 400.0005 is 1100.0005, over the limit even without the old value; the 599 stored
  // before must survive.
  r.FieldByName("VAL_LANCAMENTO")->SetAsFloat(700.00);
  EXPECT_THROW(r.Post(), EAbort);
  r.Cancel();
  EXPECT_DOUBLE_EQ(db->Scalar("select VAL_LANCAMENTO from FAT_RATEIO_DESPESA where CENTRO_CUSTO = 10").toDouble(), 599);

  // A null or nearly zero value; a second share of the same centre and origin.
  fat->ValorNota = 5000;
  // The invoice value was raised to 5000 so that the sum limit cannot be what refuses the
  // following rows.
  Parcela(r, 30, QVariant());
  EXPECT_THROW(r.Post(), EAbort);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("Valor do lançamento não é válido."));
  r.FieldByName("VAL_LANCAMENTO")->SetAsFloat(0.0005);
  EXPECT_THROW(r.Post(), EAbort);
  r.Cancel();
  Parcela(r, 10, 50.0);
  // The helper would give this row sequence 10, already used by the first share. With 99 only the
  // centre and origin repeat, which is what the expected message is about.
  r.FieldByName("SEQUENCIA")->SetAsInteger(99);
  EXPECT_THROW(r.Post(), EAbort);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("Já lançado valor para este Centro de Custo/Origem."));
  r.Cancel();
  EXPECT_EQ(db->Count("FAT_RATEIO_DESPESA"), 2);
}

TEST_F(RateioDespesaTest, TheManagementShareCompletingOneHundredPercentTakesTheRest) {
  fat->ValorNota = 100.00;
  TClientDataSet& g = Cds("cdsRateioDespesaGerencial");
  g.Open();
  auto parcela = [&](int seq, double valor, double pct) {
    g.Append();
    g.FieldByName("EMPRESA")->SetAsInteger(1);
    g.FieldByName("REVENDA")->SetAsInteger(2);
    g.FieldByName("CONTATO")->SetAsInteger(77);
    g.FieldByName("SEQUENCIA")->SetAsInteger(seq);
    g.FieldByName("CENTRO_CUSTO_ORIGEM")->SetAsInteger(seq);
    // Set after Append and before every Post, since the row itself gets neither value nor
    // percentage here.
    fat->dPbValLancamento = valor;
    fat->dPbPerLancamento = pct;
    g.Post();
  };
  parcela(1, 33.33, 33.33);
  parcela(2, 33.33, 33.33);
  // 33.33 + 33.33 + 33.34 is 100 within the tolerance although not exactly in binary.
  parcela(3, 20.00, 33.34);
  // The form gave 20.00, but the last share stores what the others leave: 100.00 - 33.33 - 33.33 =
  // 33.34.
  EXPECT_DOUBLE_EQ(db->Scalar("select VAL_LANCAMENTO from FAT_RATEIO_DESPESA_GER where SEQUENCIA = 3").toDouble(),
                   33.34);
}

// Only percentages that sum to 100 exactly give the last share the rest of the invoice value; a
// sum a few ten-thousandths short leaves the value the form gave.
TEST_F(RateioDespesaTest, OnlyExactlyOneHundredPercentTakesTheRest) {
  struct TCaso {
    const char* Nome;
    std::vector<std::pair<double, double>> Parcelas;  // value the form gives, percentage
    double Ultima;                                    // value stored for the last share
  };
  // Only the first case takes the rest: 100.00 - 10.00 = 90.00 instead of the form's 20.00. The
  // next two reach 99.996 percent and the last 100.0001, so each keeps the form's value; taking
  // the rest would have stored 33.34, 40.00 and 75.00.
  const TCaso casos[] = {
      {"50 + 50", {{10.00, 50}, {20.00, 50}}, 90.00},
      {"3 x 33.332", {{33.33, 33.332}, {33.33, 33.332}, {20.00, 33.332}}, 20.00},
      {"60 + 39.996", {{60.00, 60}, {10.00, 39.996}}, 10.00},
      {"25 + 75.0001", {{25.00, 25}, {10.00, 75.0001}}, 10.00},
  };
  fat->ValorNota = 100.00;
  TClientDataSet& g = Cds("cdsRateioDespesaGerencial");
  g.Open();
  int contato = 100;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    // The dataset stays open across cases, so each case uses its own contact, 101 to 104, to keep
    // earlier percentages out of its sum.
    ++contato;
    int seq = 0;
    for (const auto& [valor, pct] : c.Parcelas) {
      g.Append();
      g.FieldByName("EMPRESA")->SetAsInteger(1);
      g.FieldByName("REVENDA")->SetAsInteger(2);
      g.FieldByName("CONTATO")->SetAsInteger(contato);
      g.FieldByName("SEQUENCIA")->SetAsInteger(++seq);
      g.FieldByName("CENTRO_CUSTO_ORIGEM")->SetAsInteger(seq);
      fat->dPbValLancamento = valor;
      fat->dPbPerLancamento = pct;
      g.Post();
    }
    // After the loop seq is the number of the last share, so this reads the row that completed the
    // case.
    EXPECT_DOUBLE_EQ(db->Scalar("select VAL_LANCAMENTO from FAT_RATEIO_DESPESA_GER where CONTATO = ? and SEQUENCIA = ?",
                                {contato, seq})
                         .toDouble(),
                     c.Ultima);
  }
}

// One payment row is appended and then corrected in place. Each step removes the cause of the
// previous refusal, so the next check is reached, and the final Post shows that the row stayed
// usable throughout.
TEST_F(RateioDespesaTest, ARefusedPaymentLeavesNothingPending) {
  db->Exec("insert into FAT_PROCESSO_DESPESA (EMPRESA, REVENDA, NRO_PROCESSO, CLIENTE) values (1, 2, 9, 300)");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME, REVENDA_INTEGRACAO_CONTABIL) values (1, 2, 'R', -1)");
  TClientDataSet& p = Cds("cdsProcessoDespesaPagto");
  p.Close();
  for (const char* n : {"Empresa", "Revenda", "Nro_Processo"}) {
    // A parameter the dataset does not already have is created, so the test works either way. The
    // values must be in place before Open, which selects by them.
    TParam* par = p.Params().FindParam(QLatin1String(n));
    if (!par) par = &p.Params().CreateParam(ftInteger, QLatin1String(n));
    par->SetAsInteger(QByteArray(n) == "Nro_Processo" ? 9 : (QByteArray(n) == "Empresa" ? 1 : 2));
  }
  p.Open();
  auto pagamento = [&](const char* tipo, int condicao, double pct) {
    p.Append();
    p.FieldByName("EMPRESA")->SetAsInteger(1);
    p.FieldByName("REVENDA")->SetAsInteger(2);
    p.FieldByName("NRO_PROCESSO")->SetAsInteger(9);
    p.FieldByName("TIPO_TRANSACAO")->SetAsString(tipo);
    p.FieldByName("CONDICAO")->SetAsInteger(condicao);
    p.FieldByName("NRO_DIAS")->SetAsInteger(0);
    p.FieldByName("PERCENTUAL")->SetAsFloat(pct);
  };
  // A percentage of 0.05 is treated as not filled in, although the field is not null.
  pagamento("D01", 5, 0.05);
  EXPECT_THROW(p.Post(), EAbort);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("[Erro 2385] É necessário preencher o(s) campo(s) [Percentual]."));
  // No cross reference for the dealership (the accounting dealership -1 is the session's).
  p.FieldByName("PERCENTUAL")->SetAsFloat(100);
  EXPECT_THROW(p.Post(), EAbort);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("Referência cruzada de pagamento não cadastrada."));
  EXPECT_EQ(p.State(), dsInsert);
  EXPECT_EQ(p.ChangeCount(), 0);
  db->Exec("insert into FAT_REFCRUZADA_PAGTO (EMPRESA, REVENDA, TIPO_TRANSACAO, CONDICAO) values (1, 2, 'D01', 5)");
  // An advance whose title is not an open AD title of the process's supplier.
  p.FieldByName("REVENDA_TITULO")->SetAsInteger(2);
  p.FieldByName("TITULO")->SetAsInteger(44);
  p.FieldByName("DUPLICATA")->SetAsString("1");
  EXPECT_THROW(p.Post(), EAbort);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("Título [44]-[1] não encontrado."));
  EXPECT_EQ(p.ChangeCount(), 0);
  // Supplier 300 matches the process inserted at the start, and type, status, number and
  // instalment match the advance, so the title is now found.
  db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, STATUS) values (1, 2, 44, '1', "
           "'AD', 300, 'EM')");
  p.Post();
  EXPECT_EQ(p.ChangeCount(), 0);
  EXPECT_EQ(db->Count("FAT_PROCESSO_DESPESA_PAGTO", "NRO_PROCESSO = 9 and TITULO = 44"), 1);
}

}  // namespace
