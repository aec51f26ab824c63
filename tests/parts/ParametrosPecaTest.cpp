// Parts parameter lookups: the price-policy switches, the ISS of a tax code and the promotion copy.
#include <gtest/gtest.h>

#include "platform/data/SQLConnection.h"
#include "tests/parts/PecaTeste.h"

// Exercises three kinds of parts lookup and copy directly on the PecaTeste fixture, each test
// seeding its own rows. The lookups hand back results through reference arguments, which start at
// -1 so that a value left unwritten would show. The promotion copy is checked through the rows it
// leaves, both when it succeeds and when one target in the list is bad.
TEST_F(PecaTeste, PolicySwitchesAndTheOriginPercentage) {
  double pct = -1;
  // No parameter row: neither policy, percentage 0.
  EXPECT_FALSE(peca->UtilizaPoliticaAbc(1, 2));
  EXPECT_FALSE(peca->UtilizaPoliticaOrigemPercentual(1, 2, "I", pct));
  EXPECT_EQ(pct, 0);
  db->Exec(
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, UTILIZA_POLT_DEPTO_ABC, UTILIZA_POLITICA_ORIGEM_PC_IT, "
      "PER_ORIGEM_NACIONAL_PC_IT, PER_ORIGEM_IMPORTADO_PC_IT) values (1, 2, 'S', 'S', 5, 12)");
  EXPECT_TRUE(peca->UtilizaPoliticaAbc(1, 2));
  EXPECT_TRUE(peca->UtilizaPoliticaOrigem(1, 2));
  const struct {
    const char* Origem;
    double Pct;
  } casos[] = {{"I", 12}, {"i", 5}, {"N", 5}, {"", 5}};
  // The comparison is exact and case-sensitive: only a capital "I" takes the imported 12, while
  // "i", "N" and an empty origin fall to the national 5.
  for (const auto& c : casos) {
    EXPECT_TRUE(peca->UtilizaPoliticaOrigemPercentual(1, 2, c.Origem, pct));
    EXPECT_EQ(pct, c.Pct) << c.Origem;
  }
}

TEST_F(PecaTeste, IssOfATaxCode) {
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, PCT_ISSQN) values (1, 2, 3)");
  db->Exec(
      "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, ALIQUOTA_ISSQN, BASE_ICM, "
      "BCRED_ISEN_OUT) values (1, 50, '5', 2, 100, 'I')");
  db->Exec(
      "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, ALIQUOTA_ISSQN, BASE_ICM, "
      "BCRED_ISEN_OUT) values (1, 51, '1', 2, 60, 'O')");
  const struct {
    int Codigo;
    double Aliquota, Base;
    int Operacao;
    const char* IsentoOutro;
  } casos[] = {{50, 2, 100, 5, "I"}, {51, 3, 60, 1, "O"}, {99, 3, 100, 1, "O"}};
  // Code 50 uses its own rate of 2. Code 51 also has a 2 but gets the dealership's 3, keeping its
  // own base of 60. Code 99 has no row, so it gets the dealership's rate with base 100, operation
  // 1 and "O".
  for (const auto& c : casos) {
    double aliquota = -1, base = -1;
    int operacao = -1;
    QString isento;
    peca->BuscaAliquotaISS(c.Codigo, aliquota, base, operacao, isento);
    EXPECT_EQ(aliquota, c.Aliquota) << c.Codigo;
    EXPECT_EQ(base, c.Base) << c.Codigo;
    EXPECT_EQ(operacao, c.Operacao) << c.Codigo;
    EXPECT_EQ(isento, c.IsentoOutro) << c.Codigo;
  }
}

TEST_F(PecaTeste, PromotionCopyTakesTheNextFreeNumberAndOnlyTheItemsOfTheTarget) {
  db->Exec(
      "insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DES_PROMOCAO, ATUALIZA_DEMANDA) values (1, 2, 7, "
      "'INVERNO', 'S')");
  db->Exec("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DES_PROMOCAO) values (1, 3, 7, 'OUTRA')");
  for (int item : {10, 20})
    db->Exec(
        "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PCT_PROMOCAO, PRECO_PROMOCAO) "
        "values (1, 2, 7, ?, 10, 9.9)",
        {item});
  // Dealership 3 has item 10 only; dealership 4 has both.
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 3, 10)");
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 4, 10)");
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 4, 20)");
  // The target list tolerates spaces and an empty last piece. Dealership 3 already has a promotion
  // 7, so its copy becomes 8; dealership 4 has none and keeps 7.
  EXPECT_TRUE(peca->DuplicaPromocao(1, 2, 7, " 3; 4 ;"));
  EXPECT_EQ(db->Scalar("select DES_PROMOCAO from PEC_PROMOCAO where REVENDA = 3 and PROMOCAO = 8").toString(),
            "INVERNO");
  // Item 20 is left out here because dealership 3 has no row for it, while dealership 4 receives
  // both items.
  EXPECT_EQ(db->Count("PEC_ITEM_PROMOCAO", "REVENDA = 3 and PROMOCAO = 8"), 1);
  EXPECT_EQ(db->Count("PEC_PROMOCAO", "REVENDA = 4 and PROMOCAO = 7"), 1);
  EXPECT_EQ(db->Count("PEC_ITEM_PROMOCAO", "REVENDA = 4 and PROMOCAO = 7"), 2);
  // A piece that is not a number rolls every copy back.
  const int antes = db->Count("PEC_PROMOCAO");
  // The valid target 5 stands before the bad piece, so an unchanged count shows that nothing of
  // its copy remains either.
  EXPECT_FALSE(peca->DuplicaPromocao(1, 2, 7, "5;X"));
  EXPECT_EQ(db->Count("PEC_PROMOCAO"), antes);
  EXPECT_FALSE(con->SQLConnection->InTransaction());
}
