// Invoice totals, fiscal indicators and feature flags of the general-functions pair, through the
// client's forwards, on a fresh embedded database with small seeded tables.
#include <gtest/gtest.h>

#include "general/fiscal/RegrasTotaisNota.h"
#include "core/SQLMonitor.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/Field.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace indicadores_fiscais_test {

// Seeds small tables through db, calls the forwards of funcoes and compares the answers or the
// rows they leave behind. The totalling tests share the helpers: Capa and Item write an invoice
// for company 1, dealership 2, PacoteCapa builds the matching in-memory header that TotalizaNF
// takes, and CapaCampo reads the stored header back. The lookup and flag tests insert their own
// rows and mostly pair a matching row with null, blank or absent ones, so that the fallback of
// each lookup is fixed as well as its normal answer.
class IndicadoresFiscaisTest : public FuncoesGeraisTeste {
 protected:
  // The totals start at 999 and the flag at 'X', values no expected result uses, so a header that
  // was never totalled can be told from one totalled to 0 and 'N'.
  void Capa(int numero) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, TOT_MERCADORIA, TOT_IPI, CALCULAR_IPI) values (1, 2, ?, '1', 'P21', 0, 999, 999, 'X')",
             {numero});
  }
  // The amounts are QVariant so that a case can store null. The one ordem value fills
  // ORDEM_TRANSACAO, ITEM_ESTOQUE and ORDEM, so give each line of an invoice its own.
  void Item(int numero, int contador, int ordem, QVariant total, QVariant ipi, QVariant base, QVariant icms,
            QVariant baseRet, QVariant ret) {
    db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, VAL_TOTAL_REAL_ITEM, VAL_IPI, BASE_ICMS, VAL_ICMS, "
             "VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, ORDEM) values (1, 2, ?, '1', 'P21', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {numero, contador, ordem, ordem, total, ipi, base, icms, baseRet, ret, ordem});
  }
  // The header of the invoice, as the caller holds it.
  std::unique_ptr<TClientDataSet> PacoteCapa(int numero, bool comTipo = true) {
    auto p = std::make_unique<TClientDataSet>();
    TClientDataSet& cds = *p;
    cds.FieldDefs().Add("EMPRESA", ftInteger);
    cds.FieldDefs().Add("REVENDA", ftInteger);
    cds.FieldDefs().Add("NUMERO_NOTA_FISCAL", ftInteger);
    cds.FieldDefs().Add("SERIE_NOTA_FISCAL", ftString, 5);
    // Leaving the field out altogether, not just empty, gives the packet with an incomplete key
    // that TotalizaNF must refuse.
    if (comTipo) cds.FieldDefs().Add("TIPO_TRANSACAO", ftString, 3);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("EMPRESA")->SetAsInteger(1);
    cds.FieldByName("REVENDA")->SetAsInteger(2);
    cds.FieldByName("NUMERO_NOTA_FISCAL")->SetAsInteger(numero);
    cds.FieldByName("SERIE_NOTA_FISCAL")->SetAsString("1");
    if (comTipo) cds.FieldByName("TIPO_TRANSACAO")->SetAsString("P21");
    cds.Post();
    return p;
  }
  // A column name cannot be a bound parameter, so campo is joined into the SQL text; pass only
  // literal column names. Only the header of counter 0 is read.
  QVariant CapaCampo(int numero, const QString& campo) {
    return db->Scalar("select " + campo + " from FAT_MOVIMENTO_CAPA where EMPRESA = 1 and REVENDA = 2 and "
                      "NUMERO_NOTA_FISCAL = ? and CONTADOR = 0", {numero});
  }
};

TEST_F(IndicadoresFiscaisTest, TotalizaNFSumsTheItemsOfCounterZero) {
  Capa(10);
  Item(10, 0, 1, 100.10, 5.00, 100.10, 17.02, 120.00, 3.40);
  Item(10, 0, 2, 50.00, QVariant(), 50.00, 8.50, QVariant(), QVariant());  // nulls count as 0
  Item(10, 1, 3, 1000.00, 1000.00, 1000.00, 1000.00, 1000.00, 1000.00);     // another counter: out
  Capa(11);
  Item(11, 0, 1, 10.00, 0.00, 0.00, 0.00, 0.00, 0.00);
  Capa(12);  // no items at all

  funcoes->TotalizaNF(*PacoteCapa(10));
  funcoes->TotalizaNF(*PacoteCapa(11));
  funcoes->TotalizaNF(*PacoteCapa(12));
  struct Caso {
    int nota;
    double mercadoria, base, icms, baseRet, ret, ipi;
    const char* calcula;
  };
  // Invoice 10 adds its two lines of counter 0: goods 100.10 + 50.00 = 150.10, ICMS 17.02 + 8.50 =
  // 25.52, while IPI and the retained amounts come from the first line alone. Invoice 12 has no
  // lines, yet its 999 must still be replaced by 0 and its 'X' by "N".
  const Caso casos[] = {
      {10, 150.10, 150.10, 25.52, 120.00, 3.40, 5.00, "S"},
      {11, 10.00, 0, 0, 0, 0, 0, "N"},
      {12, 0, 0, 0, 0, 0, 0, "N"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nota);
    EXPECT_DOUBLE_EQ(CapaCampo(c.nota, "TOT_MERCADORIA").toDouble(), c.mercadoria);
    EXPECT_DOUBLE_EQ(CapaCampo(c.nota, "VAL_BASE_ICMS").toDouble(), c.base);
    EXPECT_DOUBLE_EQ(CapaCampo(c.nota, "VAL_ICMS").toDouble(), c.icms);
    EXPECT_DOUBLE_EQ(CapaCampo(c.nota, "VAL_BASE_ICM_RETIDO").toDouble(), c.baseRet);
    EXPECT_DOUBLE_EQ(CapaCampo(c.nota, "VAL_ICMS_RETIDO").toDouble(), c.ret);
    EXPECT_DOUBLE_EQ(CapaCampo(c.nota, "TOT_IPI").toDouble(), c.ipi);
    EXPECT_EQ(CapaCampo(c.nota, "CALCULAR_IPI").toString(), c.calcula);
  }
  // The threshold of the IPI flag.
  EXPECT_FALSE(IndicaCalculoIPI(0));
  // The limit itself does not count: 0.001 gives no IPI, 0.0011 does.
  EXPECT_FALSE(IndicaCalculoIPI(0.001));
  EXPECT_TRUE(IndicaCalculoIPI(0.0011));
}

TEST_F(IndicadoresFiscaisTest, TotalizaNFRunsInTheCallersTransactionAndRefusesAPacketWithoutItsKey) {
  Capa(20);
  Item(20, 0, 1, 70.00, 1.00, 70.00, 11.90, 0, 0);
  dmConexao->SQLConnection->StartTransaction();
  funcoes->TotalizaNF(*PacoteCapa(20));
  // Had TotalizaNF committed on its own, the goods total of 70.00 would survive this rollback
  // instead of returning to the seeded 999.
  dmConexao->SQLConnection->Rollback();
  EXPECT_DOUBLE_EQ(CapaCampo(20, "TOT_MERCADORIA").toDouble(), 999) << "rolled back with the caller";
  EXPECT_ANY_THROW(funcoes->TotalizaNF(*PacoteCapa(20, false)));
  // The refusal must come before any write: both the total and the flag still hold their seeded
  // values.
  EXPECT_DOUBLE_EQ(CapaCampo(20, "TOT_MERCADORIA").toDouble(), 999);
  EXPECT_EQ(CapaCampo(20, "CALCULAR_IPI").toString(), "X");
}

TEST_F(IndicadoresFiscaisTest, PresenceIndicatorAndFinalConsumerOfAContact) {
  db->Exec("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, INDICADOR_PRESENCA, CONSUMIDOR_FINAL) "
           "values (1, 2, 500, 'FAT', 9, 'N')");
  db->Exec("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, INDICADOR_PRESENCA, CONSUMIDOR_FINAL) "
           "values (1, 2, 501, 'FAT', 1, 'S')");
  struct Caso {
    int contato;
    QString origem;
    int indicador;
    bool final;
  };
  // The origin is part of the key: contact 500 has a row for FAT but none for OFI, so it gets the
  // same defaults as the unknown contact 999, indicator 0 and final consumer true.
  const Caso casos[] = {{500, "FAT", 9, false}, {501, "FAT", 1, true}, {500, "OFI", 0, true}, {999, "FAT", 0, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.contato);
    // Both variables start with values that differ from the defaults for a missing row, which
    // proves that the method writes its outputs even when it finds nothing.
    int indicador = -5;
    bool final = false;
    funcoes->RetornaIndicadorPresencaConsumidorFinal(1, 2, c.contato, c.origem, indicador, final);
    EXPECT_EQ(indicador, c.indicador);
    EXPECT_EQ(final, c.final);
  }
}

TEST_F(IndicadoresFiscaisTest, TotalIndicatorOfACfop) {
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 2, 5102, 0)");
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 2, 5405, 1)");
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO) values (1, 2, 5949)");
  // Only a stored 0 gives 0 here; null, a missing CFOP and a CFOP registered under another
  // dealership all fall back to 1.
  EXPECT_EQ(funcoes->RetornaIndTotCFOP(1, 2, 5102), 0);
  EXPECT_EQ(funcoes->RetornaIndTotCFOP(1, 2, 5405), 1);
  EXPECT_EQ(funcoes->RetornaIndTotCFOP(1, 2, 5949), 1) << "null";
  EXPECT_EQ(funcoes->RetornaIndTotCFOP(1, 2, 6102), 1) << "missing";
  EXPECT_EQ(funcoes->RetornaIndTotCFOP(1, 1, 5102), 1) << "another dealership";
}

TEST_F(IndicadoresFiscaisTest, StateOfACustomerByItsMailingAddress) {
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, UF) values (1, 2, 'SC') matching (EMPRESA, REVENDA)");
  struct Caso {
    int cliente;
    QVariant mala;
    QVariant entrega, cobranca;
    QString esperado;
  };
  // Kind 1 takes the delivery state and 2 the billing state; 3 or null goes to the dealership's
  // SC. An empty chosen state also goes straight to SC without trying the other address: customer
  // 5 has RS for billing but still gets SC. The relieved ICMS formula differs, as it reads a null
  // kind as billing.
  const Caso casos[] = {
      {1, 1, "PR", "RS", "PR"}, {2, 2, "PR", "RS", "RS"}, {3, 3, "PR", "RS", "SC"},
      {4, QVariant(), "PR", "RS", "SC"}, {5, 1, QVariant(), "RS", "SC"}, {6, 2, "PR", "", "SC"},
  };
  for (const Caso& c : casos)
    db->Exec("insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA) values (?, ?, ?, ?)",
             {c.cliente, c.mala, c.entrega, c.cobranca});
  for (const Caso& c : casos) EXPECT_EQ(funcoes->RetornaUFCliente(1, 2, c.cliente), c.esperado) << c.cliente;
  EXPECT_EQ(funcoes->RetornaUFCliente(1, 2, 77), "") << "no customer";
  // Customer 1 exists and has its own state PR, but without the dealership's row the answer is
  // still empty.
  EXPECT_EQ(funcoes->RetornaUFCliente(9, 9, 1), "") << "no dealership";
}

TEST_F(IndicadoresFiscaisTest, PaymentHubAndPagarmeFlags) {
  struct Caso {
    int revenda;
    QVariant usa, usr, pwd, cred, envio, busca;
    bool trelvix, pagarme;
  };
  // The hub needs the flag 'S', a user, the password and all three URLs, and a single space counts
  // as empty (dealership 12). Pagarme is the answer when flag and user are there but the rest is
  // incomplete, so the two are never true together. Without the flag or the user both are false.
  const Caso casos[] = {
      {10, "S", "u", "p", "c", "e", "b", true, false},
      {11, "S", "u", QVariant(), QVariant(), QVariant(), QVariant(), false, true},
      {12, "S", "u", "p", "c", "e", " ", false, true},
      {13, "N", "u", "p", "c", "e", "b", false, false},
      {14, "S", "", "p", "c", "e", "b", false, false},
      {15, QVariant(), "u", "p", "c", "e", "b", false, false},
  };
  for (const Caso& c : casos)
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, USA_TRELVIX, USR_TRELVIX, PWD_TRELVIX, URL_CREDENCIAL_TRELVIX, "
             "URL_ENVIO_PAGTO_TRELVIX, URL_BUSCA_PAGTO_TRELVIX) values (1, ?, ?, ?, ?, ?, ?, ?)",
             {c.revenda, c.usa, c.usr, c.pwd, c.cred, c.envio, c.busca});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.revenda);
    EXPECT_EQ(funcoes->UtilizaTrelvix(1, c.revenda), c.trelvix);
    EXPECT_EQ(funcoes->UtilizaPagarme(1, c.revenda), c.pagarme);
  }
  EXPECT_FALSE(funcoes->UtilizaTrelvix(1, 99));
  // The hub's password is only tested inside the query: never read back, so never traced.
  db->Exec("update GER_REVENDA set PWD_TRELVIX = 'segredo-do-hub' where REVENDA = 10");
  // Tracing starts after the update above, whose SQL text holds the password itself, so the trace
  // checked below covers just the two lookups.
  dmConexao->HabilitaMonitor(true);
  EXPECT_TRUE(funcoes->UtilizaTrelvix(1, 10));
  EXPECT_FALSE(funcoes->UtilizaPagarme(1, 10));
  EXPECT_FALSE(dmConexao->SQLMonitor1->TraceList().join('\n').contains("segredo-do-hub"));
  dmConexao->HabilitaMonitor(false);
  EXPECT_FALSE(funcoes->UtilizaPagarme(1, 99));
}

TEST_F(IndicadoresFiscaisTest, ParameterFlags) {
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_WEBMOTORS) values (1, 2, 'S')");
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_WEBMOTORS) values (1, 3, 'N')");
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, USA_PRECO_MARKUP) values (1, 2, 'S')");
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA) values (1, 3)");
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS) values (1, 2, 'S')");
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS) values (1, 3, 's')");
  // Dealership 3 has rows that must not count: 'N', a null and a lower-case 's', since the
  // comparison is case-sensitive. Dealership 4 has no row at all.
  for (int revenda : {2, 3, 4}) {
    SCOPED_TRACE(revenda);
    EXPECT_EQ(funcoes->UtilizaWebVeiculos(1, revenda), revenda == 2);
    EXPECT_EQ(funcoes->UsaPrecoMarkUp(1, revenda), revenda == 2);
    EXPECT_EQ(funcoes->UsaSMS(1, revenda), revenda == 2);
  }
  // No row is seeded for this flag, and even company -7 gets true.
  EXPECT_TRUE(funcoes->UtilizaDataLake(1));
  EXPECT_TRUE(funcoes->UtilizaDataLake(-7));
}

// The forms without arguments read the session's company and dealership.
TEST_F(IndicadoresFiscaisTest, SessionFormsOfTheFeatureFlags) {
  EXPECT_FALSE(funcoes->UtilizaPagarme());
  EXPECT_FALSE(funcoes->UtilizaTrelvix());
  EXPECT_FALSE(funcoes->UtilizaWebVeiculos());
  // A user without password or URLs is the incomplete hub again, so Pagarme is on and the hub off.
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, USA_TRELVIX, USR_TRELVIX) values (1, 2, 'S', 'u')");
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_WEBMOTORS) values (1, 2, 'S')");
  EXPECT_TRUE(funcoes->UtilizaPagarme());
  EXPECT_FALSE(funcoes->UtilizaTrelvix());
  EXPECT_TRUE(funcoes->UtilizaWebVeiculos());
  // Dealership 3 has no rows, so the flags must drop at once; an answer kept from the calls above
  // would fail here.
  apl->SetRevenda(3);
  EXPECT_FALSE(funcoes->UtilizaPagarme());
  EXPECT_FALSE(funcoes->UtilizaWebVeiculos());
}

}  // namespace indicadores_fiscais_test
