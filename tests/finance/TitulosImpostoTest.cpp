// The ICMS-ST payable of a new note on embedded Firebird: which notes owe it, the guide supplier
// of each state, the due date and the posting, worked out by hand.
#include <gtest/gtest.h>

#include "tests/finance/IntegracaoFinanceiraTeste.h"

namespace {

class TitulosImpostoTest : public IntegracaoFinanceiraTest {
 protected:
  void SetUp() override {
    IntegracaoFinanceiraTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetUFRevenda(QStringLiteral("SP"));
    // The session's dealership, of SP in its register as in the session.
    db->Exec(
        "UPDATE OR INSERT INTO GER_REVENDA (EMPRESA, REVENDA, UF) VALUES (1, 1, 'SP') MATCHING (EMPRESA, REVENDA)");
    db->Exec("INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) VALUES ('T51', 'S', 'T')");
    db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (700, 'Guia SP', 'J')");
    db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (800, 'Guia RJ', 'J')");
    db->Exec("INSERT INTO GER_ESTADO (UF, FORNEC_TIT_ICMSST_NAO_DECLAR) VALUES ('SP', 700)");
    db->Exec("INSERT INTO GER_ESTADO (UF, FORNEC_TIT_ICMSST_NAO_DECLAR) VALUES ('RJ', 800)");
    db->Exec("INSERT INTO GER_ESTADO (UF) VALUES ('MG')");
    // The guide's condition: ten days from the note's date.
    Condicao(30, "N");
    db->Exec("UPDATE FAT_CONDICAO_PAGAMENTO SET DTA_BASE_PAGAMENTO = 'E' WHERE CONDICAO = 30");
    Dias(30, {10}, 100);
    // The note's own condition writes no title: the posting of the guide's title is its only one.
    Condicao(5, "E");
    db->Exec("INSERT INTO FIN_PARAMETRO (EMPRESA, REVENDA, CALCGERA_TIT_ICMSST_NAO_DESTAC, COND_PAGTO_ICMSST_ND_GNRE, "
             "ORIGEM_PAGTO_ICMSST_ND_GNRE, COND_PAGTO_ICMSST_DF_GNRE, ORIGEM_ICMSST_DF_GNRE) VALUES (1, 1, 'S', 30, 4, "
             "30, 4)");
    db->Exec("INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
             "CONTA_CREDITO) VALUES (1, 0, 1, 'CP', 'LC', 33, '2.1.05', '1.1.01')");
  }
};

TEST_F(TitulosImpostoTest, IcmsStOfANoteGoesToTheGuideSupplierOfItsState) {
  TdmIntegracaoContabil contabil;
  const struct {
    const char* Nome;
    const char* Transacao;
    const char* Uf;
    const char* Coluna;
    const char* Parametro;
    const char* Esperado;
  } casos[] = {
      {"sale to a state with a supplier", "V51", "RJ", "VAL_ICMS_RETIDO", "",
       "800,37.45,2026-12-11,LANCAMENTO REF. AO VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : 1234 OPERACAO: %1,N,4,33,EM"},
      {"sale to a state without one", "V51", "MG", "VAL_ICMS_RETIDO", "",
       "700,37.45,2026-12-11,LANCAMENTO REF. AO VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : 1234 OPERACAO: %1,N,4,33,EM"},
      {"entry note", "E51", "RJ", "VALORST_NAO_DESTACADO", "",
       "700,37.45,2026-12-11,LANCAMENTO REF. A DIF. DE VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : 1234 OPERACAO: "
       "%1,N,4,33,EM"},
      {"transfer without the parameter", "T51", "RJ", "VAL_ICMS_RETIDO", "", ""},
      {"transfer with it", "T51", "RJ", "VAL_ICMS_RETIDO", "GERA_TITULO_TRANSF_ICMS_ST = 'S'",
       "800,37.45,2026-12-11,LANCAMENTO REF. AO VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : 1234 OPERACAO: %1,N,4,33,EM"},
      {"generation off", "V51", "RJ", "VAL_ICMS_RETIDO", "CALCGERA_TIT_ICMSST_NAO_DESTAC = 'N'", ""},
  };
  int op = 600;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    for (const char* tabela : {"FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO", "GER_PORTARIA",
                               "CTB_LANCAMENTO_INTEGRACAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_TRANSF_ICMS_ST = null, CALCGERA_TIT_ICMSST_NAO_DESTAC = 'S'");
    if (*c.Parametro) db->Exec(QStringLiteral("UPDATE FIN_PARAMETRO SET %1").arg(QLatin1String(c.Parametro)));
    Nota(++op, c.Transacao);
    db->Exec(QStringLiteral("UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = ?, %1 = 37.45").arg(QLatin1String(c.Coluna)),
             {QString::fromLatin1(c.Uf)});
    Linha(op, 5, 1, 100.00);
    dialogos->Clear();
    ASSERT_TRUE(Integra(op)) << dialogos->Texts().join("|").toStdString();
    const QString esperado = *c.Esperado ? QString::fromLatin1(c.Esperado).arg(op) : QString();
    EXPECT_EQ(Linhas("select CLIENTE, VAL_TITULO, DTA_VENCIMENTO, HISTORICO, PREVISAO, ORIGEM, REFCRUZADA, STATUS from "
                     "FIN_TITULO where HISTORICO like '%ICMS ST%'"),
              esperado);
    if (!esperado.isEmpty()) {
      // The note's condition set no installment: the guide's counter starts at 0.
      EXPECT_EQ(Titulos(QStringLiteral("TIPO = 'CP' and DUPLICATA = '00' and HISTORICO like '%ICMS ST%'")), 1);
      EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "VALOR = 37.45"), 2) << "one debit and one credit";
    }
  }
}

TEST_F(TitulosImpostoTest, CancelledPurchaseLeavesNoTitlePostingOpen) {
  TdmIntegracaoContabil contabil;
  // A purchase of 100.00 from a company of RJ on 30 days, with PIS 0.65, COFINS 3.00 and CSLL
  // 1.00 withheld on a base of 100.00: the supplier's payable (not posted; PCC base (100.00 -
  // 4.65) / 100.00 x 100.00 = 95.35), the ICMS-ST its supplier did not show (37.45) and the ICMS
  // paid in advance (12.30), both to the guide supplier of SP and posted through the title on
  // cross reference 33 (debit 2.1.05, credit 1.1.01); the note itself posted for 100.00.
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_ICMS_ANTEC = 'S', ORIGEM_ICMS_ANTEC = 4");
  db->Exec("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'NOTA', '1.1.04.001', '3.1.01.001')");
  db->Exec("UPDATE FAT_CLIENTE SET FISJUR = 'J' WHERE CLIENTE = ?", {kCliente});
  db->Exec(
      "INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, INCIDE_PIS_ST, INCIDE_COFINS_ST, INCIDE_CSLL) VALUES (?, 'S', "
      "'S', 'S')",
      {kCliente});
  Nota(720, "E51");
  db->Exec(
      "UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = 'RJ', VALORST_NAO_DESTACADO = 37.45, VAL_ICMS_ANTECIPADO = 12.30, "
      "VAL_BASE_PIS_SUBTRIBUTA = 100, VAL_PIS_SUBST_TRIBUTARIA = 0.65, VAL_COFINS_SUBST_TRIBUTA = 3.00, VAL_CSLL = "
      "1.00");
  Condicao(6, "F");
  Dias(6, {30}, 100);
  Linha(720, 6, 1, 100.00);
  ASSERT_TRUE(Integra(720)) << dialogos->Texts().join("|").toStdString();
  con->SQLConnection->StartTransaction();
  ASSERT_TRUE(
      contabil.IntegraContabilidade("A", con->SQLConnection, 3, 1, 1, kOperacaoNota, 0, 0, false, false, false));
  con->SQLConnection->Commit();
  ASSERT_EQ(Linhas("select CLIENTE, DUPLICATA, VAL_TITULO, BASE_PCC, REFCRUZADA from FIN_TITULO order by CLIENTE, "
                   "DUPLICATA"),
            "500,01,100.00,95.35,null|700,01,37.45,null,33|700,02,12.30,null,33");
  ASSERT_EQ(Linhas("select TIPO, CONTA, NATUREZA, VALOR from CTB_LANCAMENTO_INTEGRACAO order by LANCAMENTO"),
            "T,2.1.05,D,37.45|T,1.1.01,C,37.45|T,2.1.05,D,12.30|T,1.1.01,C,12.30|A,1.1.04.001,D,100.00|"
            "A,3.1.01.001,C,100.00");

  // The financial reversal deletes the three payables and reverses the postings of the two;
  // the accounting reversal takes the note's own.
  dialogos->Clear();
  ASSERT_TRUE(Integra(720, QStringLiteral("C"), QStringLiteral("S"), {}, EncodeDate(2026, 12, 3)))
      << dialogos->Texts().join("|").toStdString();
  con->SQLConnection->StartTransaction();
  ASSERT_TRUE(
      contabil.IntegraContabilidade("C", con->SQLConnection, 3, 1, 1, kOperacaoNota, kNota, 0, false, false, false));
  con->SQLConnection->Commit();
  EXPECT_EQ(Titulos(), 0);
  EXPECT_EQ(Linhas("select EVENTO, CONTA, NATUREZA, VALOR, DTA_LANCAMENTO, DOCUMENTO, DUPLICATA from "
                   "CTB_LANCAMENTO_INTEGRACAO where TIPO = 'C' and EVENTO = 'TITULO_CP' order by LANCAMENTO"),
            "TITULO_CP,2.1.05,C,37.45,2026-12-03,1234,01|TITULO_CP,1.1.01,D,37.45,2026-12-03,1234,01|"
            "TITULO_CP,2.1.05,C,12.30,2026-12-03,1234,02|TITULO_CP,1.1.01,D,12.30,2026-12-03,1234,02");
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO in ('A', 'T') and ESTORNADO = 'N'"), 0);
  // Every account back to 0.00, the payable account among them.
  EXPECT_EQ(Linhas("select CONTA, sum(case NATUREZA when 'D' then VALOR else -VALOR end) from "
                   "CTB_LANCAMENTO_INTEGRACAO group by CONTA order by CONTA"),
            "1.1.01,0.00|1.1.04.001,0.00|2.1.05,0.00|3.1.01.001,0.00");
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
}

TEST_F(TitulosImpostoTest, ForecastTitleWithoutTheNotesForecastIsRefusedWithItsMessage) {
  TdmIntegracaoContabil contabil;
  // No origin anywhere: the title would be a forecast, and the note has none.
  db->Exec("UPDATE FIN_PARAMETRO SET ORIGEM_PAGTO_ICMSST_ND_GNRE = null");
  Nota(650);
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = 'RJ', VAL_ICMS_RETIDO = 10");
  Linha(650, 5, 1, 100.00);
  const QString antes = Estado();
  EXPECT_FALSE(Integra(650));
  EXPECT_EQ(Estado(), antes);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            QStringLiteral("É necessário informar uma origem no campo [Origem ICMS ST / NF Saída], da aba [Geração de "
                           "Títulos de ICMS ST] nos parâmetros do Financeiro"));
}

TEST_F(TitulosImpostoTest, SaleToAnotherStateWritesTheDifalSharesBesideTheIcmsSt) {
  TdmIntegracaoContabil contabil;
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_DIFAL = 'S'");
  Nota(700);
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = 'RJ', VAL_ICMS_RETIDO = 37.45, VAL_ICMS_PARTIL_UF_REM = 60, "
           "VAL_ICMS_PARTIL_UF_DEST = 40");
  Linha(700, 5, 1, 100.00);
  ASSERT_TRUE(Integra(700)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
  // The ICMS-ST to the customer's state's supplier under the note's counter as it stands (0: the
  // note's condition set no installment); the origin share to the supplier of the dealership's
  // state and the destination share to the customer's state's, each under the next free
  // installment of its supplier from 1.
  EXPECT_EQ(Linhas("select CLIENTE, DUPLICATA, VAL_TITULO, DTA_VENCIMENTO, ORIGEM, REFCRUZADA, "
                   "EXCLUI_TITULO_NA_DEVOLUCAO, HISTORICO from FIN_TITULO order by DUPLICATA, CLIENTE"),
            "800,00,37.45,2026-12-11,4,33,null,LANCAMENTO REF. AO VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : 1234 "
            "OPERACAO: 700|700,01,60.00,2026-12-11,4,33,S,LANCAMENTO REF. AO VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): "
            "1234 OPERACAO: 700|800,01,40.00,2026-12-11,4,33,S,LANCAMENTO REF. AO VALOR DE DIFAL DA(S) NOTA(S) "
            "FISCAL(IS): 1234 OPERACAO: 700");
  // Each title posted once: one debit and one credit each.
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO"), 6);
  EXPECT_EQ(Linhas("select sum(VALOR) from CTB_LANCAMENTO_INTEGRACAO where NATUREZA = 'D'"), "137.45");
}

// The DIFAL of an entry note: both shares are the dealership's state's, under consecutive
// installments of its supplier; the customer's state's supplier only when the dealership's state
// names none.
TEST_F(TitulosImpostoTest, DifalOfAnEntryNoteGoesToTheDealershipStatesSupplier) {
  TdmIntegracaoContabil contabil;
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_DIFAL = 'S'");
  const struct {
    const char* Nome;
    int FornecedorSP;  // 0: none
    const char* Titulos;
  } casos[] = {
      {"the dealership's state names a supplier", 700,
       "700,01,60.00,LANCAMENTO REF. A DIF. DE VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): 1234 OPERACAO: 761|"
       "700,02,40.00,LANCAMENTO REF. A DIF. DE VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): 1234 OPERACAO: 761"},
      {"it names none: the destination share to the customer's state's", 0,
       "800,01,40.00,LANCAMENTO REF. A DIF. DE VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): 1234 OPERACAO: 762"},
  };
  int op = 760;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    for (const char* tabela :
         {"FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO", "CTB_LANCAMENTO_INTEGRACAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    db->Exec("UPDATE GER_ESTADO SET FORNEC_TIT_ICMSST_NAO_DECLAR = ? WHERE UF = 'SP'",
             {c.FornecedorSP ? QVariant(c.FornecedorSP) : QVariant(QMetaType(QMetaType::Int))});
    Nota(++op, "E51");
    db->Exec(
        "UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = 'RJ', VAL_ICMS_PARTIL_UF_REM = 60, VAL_ICMS_PARTIL_UF_DEST = 40");
    Linha(op, 5, 1, 100.00);
    dialogos->Clear();
    dialogos->PushAnswer(mrYes);  // the origin share without a supplier: go on without it
    ASSERT_TRUE(Integra(op)) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select CLIENTE, DUPLICATA, VAL_TITULO, HISTORICO from FIN_TITULO order by CLIENTE, DUPLICATA"),
              QString::fromLatin1(c.Titulos));
    EXPECT_EQ(dialogos->CallCount(), c.FornecedorSP ? 0 : 1) << dialogos->Texts().join("|").toStdString();
  }
}

// The cross reference of a state-tax title is looked up for the bank found for it: the member's,
// else the condition's, 0 when neither names one (the ICMS-ST guide of the same note looks up
// "no bank", -1).
TEST_F(TitulosImpostoTest, StateTaxCrossReferenceIsLookedUpForTheBankFound) {
  TdmIntegracaoContabil contabil;
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_DIFAL = 'S'");
  db->Exec(
      "INSERT INTO CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, BANCO, REF_CRUZADA, "
      "CONTA_DEBITO, CONTA_CREDITO) VALUES (1, 0, 2, 'CP', 'LC', 0, 44, '2.1.06', '1.1.01')");
  const struct {
    const char* Nome;
    int BancoDifal;  // 0: none
    const char* Titulos;
  } casos[] = {
      {"no bank anywhere", 0, "700,01,60.00,null,44|800,00,37.45,null,33|800,01,40.00,null,44"},
      {"the member's bank", 7, "700,01,60.00,7,33|800,00,37.45,null,33|800,01,40.00,7,33"},
  };
  int op = 770;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    for (const char* tabela :
         {"FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO", "CTB_LANCAMENTO_INTEGRACAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    db->Exec("UPDATE FIN_PARAMETRO SET BANCO_DIFAL = ?",
             {c.BancoDifal ? QVariant(c.BancoDifal) : QVariant(QMetaType(QMetaType::Int))});
    Nota(++op);
    db->Exec(
        "UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = 'RJ', VAL_ICMS_RETIDO = 37.45, VAL_ICMS_PARTIL_UF_REM = 60, "
        "VAL_ICMS_PARTIL_UF_DEST = 40");
    Linha(op, 5, 1, 100.00);
    dialogos->Clear();
    ASSERT_TRUE(Integra(op)) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select CLIENTE, DUPLICATA, VAL_TITULO, BANCO, REFCRUZADA from FIN_TITULO order by CLIENTE, "
                     "DUPLICATA"),
              QString::fromLatin1(c.Titulos));
  }
}

TEST_F(TitulosImpostoTest, GuidesNumberedWithTheNoteBesideItsInvoicedReceivableArePostedAlone) {
  TdmIntegracaoContabil contabil;
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_DIFAL = 'S'");
  // The note's own receivable 1234-01 (the note's number is the invoice's), not posted through
  // itself, and the guides 1234-01 of each supplier.
  Condicao(6, "F");
  Dias(6, {30}, 100);
  Nota(730);
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = 'RJ', VAL_ICMS_RETIDO = 37.45, VAL_ICMS_PARTIL_UF_REM = 60, "
           "VAL_ICMS_PARTIL_UF_DEST = 40");
  Linha(730, 6, 1, 100.00);
  ASSERT_TRUE(Integra(730)) << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Linhas("select TIPO, CLIENTE, DUPLICATA, VAL_TITULO, REFCRUZADA from FIN_TITULO order by TIPO, CLIENTE, "
                   "DUPLICATA"),
            QStringLiteral("CP,700,01,60.00,33|CP,800,01,37.45,33|CP,800,02,40.00,33|CR,%1,01,100.00,null").arg(kCliente));
  // Each guide posted once; the receivable not at all.
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO"), 6);
  EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "TIPO_TITULO = 'CR'"), 0);
}

TEST_F(TitulosImpostoTest, DifalSharesAreWrittenOnceEvenWhenEqual) {
  TdmIntegracaoContabil contabil;
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_DIFAL = 'S'");
  const struct {
    double Remetente, Destino;
    const char* Valores;
  } casos[] = {{50, 50, "50.00|50.00"}, {60, 40, "40.00|60.00"}, {0, 25, "25.00"}};
  int op = 710;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Valores);
    for (const char* tabela : {"FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO", "CTB_LANCAMENTO_INTEGRACAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    Nota(++op);
    db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = 'RJ', VAL_ICMS_PARTIL_UF_REM = ?, VAL_ICMS_PARTIL_UF_DEST = ?",
             {c.Remetente, c.Destino});
    Linha(op, 5, 1, 100.00);
    for (int vez = 1; vez <= 2; ++vez) {
      SCOPED_TRACE(vez);
      ASSERT_TRUE(Integra(op)) << dialogos->Texts().join("|").toStdString();
      EXPECT_EQ(Linhas("select VAL_TITULO from FIN_TITULO order by VAL_TITULO"), QString::fromLatin1(c.Valores));
    }
  }
}

// The FCP of a sale: its three values (FCP-ST, FCP and FCP-ST to collect) are three titles to the
// supplier of the customer's state under consecutive installments. Without a supplier for that
// state the user is asked once for the row, not once per value.
TEST_F(TitulosImpostoTest, FcpOfASaleWritesOneTitlePerValueAndAsksForAMissingSupplierOnce) {
  TdmIntegracaoContabil contabil;
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_FCP = 'S', GERA_TIT_PAGAR_FCPST_ARECOLHER = 'S'");
  const struct {
    const char* Nome;
    const char* Uf;
    bool Continua;
    bool Integra;
    int Perguntas;
    const char* Titulos;
  } casos[] = {
      {"a state with a supplier", "RJ", true, true, 0,
       "800,01,1.10,LANCAMENTO REF. AO VALOR FCP ST/FECOP DA(S) NOTA(S) FISCAL(IS): 1234 OPERACAO: 741|"
       "800,02,2.20,LANCAMENTO REF. AO VALOR FCP/FECOP DA(S) NOTA(S) FISCAL(IS): 1234 OPERACAO: 741|"
       "800,03,3.30,LANCAMENTO REF. AO VALOR FCP ST A RECOLHER DA(S) NOTA(S) FISCAL(IS): 1234 OPERACAO: 741"},
      {"no supplier, the user goes on", "MG", true, true, 1, ""},
      {"no supplier, the user stops", "MG", false, false, 1, ""},
  };
  int op = 740;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    for (const char* tabela :
         {"FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO", "CTB_LANCAMENTO_INTEGRACAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    Nota(++op);
    db->Exec(
        "UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = ?, VAL_FCP_ST = 1.10, VAL_ICMS_COMB_POBREZA = 2.20, "
        "VAL_FCP_ST_ARECOLHER = 3.30",
        {QString::fromLatin1(c.Uf)});
    Linha(op, 5, 1, 100.00);
    dialogos->Clear();
    dialogos->PushAnswer(c.Continua ? mrYes : mrNo);
    EXPECT_EQ(Integra(op), c.Integra) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select CLIENTE, DUPLICATA, VAL_TITULO, HISTORICO from FIN_TITULO order by DUPLICATA"),
              QString::fromLatin1(c.Titulos));
    ASSERT_EQ(dialogos->CallCount(), c.Perguntas) << dialogos->Texts().join("|").toStdString();
    if (c.Perguntas) {
      EXPECT_EQ(dialogos->LastCall().Type, mtConfirmation);
      EXPECT_TRUE(dialogos->LastCall().Text.contains(
          QString::fromUtf8("(campo \"Fornecedor Faturamento FCP\") não está definido no Cadastro de Estados para a "
                            "UF \"MG\"")))
          << dialogos->LastCall().Text.toStdString();
    }
  }
}

// The supplier of the dealership's state is the one of the state in the register of the note's
// dealership: a register of RJ sends the Funrural and the ICMS paid in advance of a sale to MG to
// the RJ supplier, whatever state the session names; with no state in the register the user is
// asked, naming none.
TEST_F(TitulosImpostoTest, StateTaxesGoToTheSupplierOfTheStateInTheNotesDealershipRegister) {
  TdmIntegracaoContabil contabil;
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_FUNRURAL = 'S', GERA_TITULO_PAGAR_ICMS_ANTEC = 'S'");
  const struct {
    const char* Uf;  // GER_REVENDA.UF of dealership 1
    const char* Titulos;
    int Perguntas;
  } casos[] = {{"RJ", "800,01,3.25|800,02,12.50", 0}, {nullptr, "", 2}};
  int op = 750;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Uf ? c.Uf : "none");
    for (const char* tabela :
         {"FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO", "CTB_LANCAMENTO_INTEGRACAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    db->Exec("UPDATE GER_REVENDA SET UF = ? WHERE EMPRESA = 1 AND REVENDA = 1",
             {c.Uf ? QVariant(QString::fromLatin1(c.Uf)) : QVariant(QMetaType(QMetaType::QString))});
    Nota(++op);
    db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = 'MG', VAL_INSS_FUNRURAL = 12.5, VAL_ICMS_ANTECIPADO = 3.25");
    Linha(op, 5, 1, 100.00);
    dialogos->Clear();
    dialogos->PushAnswer(mrYes);
    dialogos->PushAnswer(mrYes);
    EXPECT_TRUE(Integra(op)) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Linhas("select CLIENTE, DUPLICATA, VAL_TITULO from FIN_TITULO order by DUPLICATA"),
              QString::fromLatin1(c.Titulos));
    ASSERT_EQ(dialogos->CallCount(), c.Perguntas) << dialogos->Texts().join("|").toStdString();
    for (const QString& t : dialogos->Texts()) {
      EXPECT_TRUE(t.contains(QStringLiteral("para a UF \"\""))) << t.toStdString();
    }
  }
}

TEST_F(TitulosImpostoTest, StateTaxesOfANoteWithinTheStateOrWithoutASupplier) {
  TdmIntegracaoContabil contabil;
  db->Exec("UPDATE FIN_PARAMETRO SET GERA_TITULO_PAGAR_DIFAL = 'S', GERA_TITULO_PAGAR_FUNRURAL = 'S'");
  const struct {
    const char* Nome;
    const char* Uf;
    const char* Coluna;
    bool Continua;
    bool Integra;
    int Titulos;
  } casos[] = {
      {"sale within the state", "SP", "VAL_ICMS_PARTIL_UF_DEST", true, true, 0},
      {"destination state without a supplier, the user goes on", "MG", "VAL_ICMS_PARTIL_UF_DEST", true, true, 0},
      {"destination state without a supplier, the user stops", "MG", "VAL_ICMS_PARTIL_UF_DEST", false, false, 0},
      {"Funrural to the dealership state's supplier", "MG", "VAL_INSS_FUNRURAL", true, true, 1},
  };
  int op = 730;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    for (const char* tabela : {"FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO", "CTB_LANCAMENTO_INTEGRACAO"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    Nota(++op);
    db->Exec(QStringLiteral("UPDATE FAT_MOVIMENTO_CAPA SET UF_CLIENTE = ?, %1 = 12.5").arg(QLatin1String(c.Coluna)),
             {QString::fromLatin1(c.Uf)});
    Linha(op, 5, 1, 100.00);
    dialogos->Clear();
    dialogos->PushAnswer(c.Continua ? mrYes : mrNo);
    EXPECT_EQ(Integra(op), c.Integra) << dialogos->Texts().join("|").toStdString();
    EXPECT_EQ(Titulos(), c.Titulos);
    if (QString::fromLatin1(c.Uf) == u"MG" && QString::fromLatin1(c.Coluna) != u"VAL_INSS_FUNRURAL") {
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Type, mtConfirmation);
      EXPECT_TRUE(dialogos->LastCall().Text.contains(QStringLiteral("para a UF \"MG\"")))
          << dialogos->LastCall().Text.toStdString();
    }
  }
  EXPECT_EQ(Linhas("select CLIENTE, VAL_TITULO from FIN_TITULO"), "700,12.50");
}

}  // namespace
