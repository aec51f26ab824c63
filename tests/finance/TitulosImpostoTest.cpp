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
      EXPECT_EQ(Titulos(QStringLiteral("TIPO = 'CP' and DUPLICATA = '01' and HISTORICO like '%ICMS ST%'")), 1);
      EXPECT_EQ(db->Count("CTB_LANCAMENTO_INTEGRACAO", "VALOR = 37.45"), 2) << "one debit and one credit";
    }
  }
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

}  // namespace
