// The salespersons of an invoice: the first one is the normal one, exchanges and deletions keep
// the rules of the normal and aggregate salespersons, refusals reach the user as errors.
#include <gtest/gtest.h>

#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

class VendedorNotaTest : public FuncoesGeraisTeste {
 protected:
  bool Manutencao(const QString& operacao, int vendedor, const QString& tipo, int novo = -1) {
    return funcoes->ManutencaoVendedorNota(operacao, 1, 2, 123, "1", "V21", 1, vendedor, tipo, novo);
  }
  QString Linhas() {
    return db->Scalar("select list(X, ',') from (select VENDEDOR || coalesce(TIPO_VENDEDOR, '') X from "
                      "FAT_NOTAS_VENDEDOR where EMPRESA = 1 and REVENDA = 2 and NUMERO_NOTA_FISCAL = 123 order by "
                      "VENDEDOR)")
        .toString();
  }
};

TEST_F(VendedorNotaTest, FirstIsNormalThenAggregatesExchangeAndDelete) {
  EXPECT_TRUE(Manutencao("insert", 10, "A"));  // asked aggregate, the first is the normal one
  EXPECT_TRUE(Manutencao("INSERT", 20, "N"));
  EXPECT_TRUE(Manutencao("INSERT", 30, ""));
  EXPECT_EQ(Linhas(), "10N,20A,30A");
  EXPECT_TRUE(funcoes->ExisteVendedorTipo(1, 2, 123, "1", "V21", 1, "n", 10));
  EXPECT_FALSE(funcoes->ExisteVendedorTipo(1, 2, 123, "1", "V21", 1, "A", 10));
  EXPECT_TRUE(funcoes->ExisteVendedorTipo(1, 2, 123, "1", "V21", 1, "A", -1));
  EXPECT_FALSE(funcoes->ExisteVendedorTipo(1, 2, 124, "1", "V21", 1, "N", -1));
  EXPECT_TRUE(dialogos->Texts().isEmpty());

  // A salesperson already on the invoice.
  EXPECT_FALSE(Manutencao("INSERT", 20, "A"));
  EXPECT_FALSE(Manutencao("UPDATE", 20, "A", 30));
  ASSERT_EQ(dialogos->Texts().size(), 2);
  EXPECT_TRUE(dialogos->Texts()[0].contains("[Erro 2353]"));
  dialogos->Clear();
  // The exchange keeps the kind; without a new salesperson nothing changes.
  EXPECT_TRUE(Manutencao("UPDATE", 20, "A", 25));
  EXPECT_FALSE(Manutencao("UPDATE", 25, "A"));
  EXPECT_EQ(Linhas(), "10N,25A,30A");

  // The normal one stays while aggregates remain.
  EXPECT_FALSE(Manutencao("DELETE", 10, "N"));
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_TRUE(dialogos->Texts()[0].contains("[Erro 2354]"));
  dialogos->Clear();
  EXPECT_TRUE(Manutencao("DELETE", 25, "A"));
  EXPECT_TRUE(Manutencao("DELETE", 30, "a"));
  EXPECT_EQ(Linhas(), "10N");
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  // The last one: removed, with the notice.
  EXPECT_TRUE(Manutencao("DELETE", 10, "N"));
  EXPECT_EQ(Linhas(), "");
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_TRUE(dialogos->Texts()[0].contains("[Erro 2355]"));
  EXPECT_FALSE(Manutencao("MERGE", 10, "N"));
}

// Texts typed by the user reach the database bound: a quote in the series is only a character.
TEST_F(VendedorNotaTest, SeriesAndTransactionAreBoundValues) {
  EXPECT_TRUE(funcoes->ManutencaoVendedorNota("INSERT", 1, 2, 5, "1'--", "V21", 1, 10, "N"));
  EXPECT_EQ(db->Count("FAT_NOTAS_VENDEDOR", "SERIE_NOTA_FISCAL = ?", {QStringLiteral("1'--")}), 1);
  EXPECT_TRUE(funcoes->ExisteVendedorTipo(1, 2, 5, "1'--", "V21", 1, "N", 10));
  EXPECT_FALSE(funcoes->ExisteVendedorTipo(1, 2, 5, "x' or", "V21", 1, "N", -1));
}

}  // namespace
