/*
 * Fixes the rules of the SQL text helpers: positions count from 1 with 0 for not found, and
 * searches and replacements that ignore case keep the original text's length and positions usable.
 */
#include <gtest/gtest.h>

#include "util/TextoSQL.h"

using namespace TextoSQL;

namespace {

TEST(TextoSQL, MaiusculasMantemOTamanho) {
  // Positions found in the upper text must be valid in the original.
  const QString s = QStringLiteral("straße ação ﬁm");
  EXPECT_EQ(Maiusculas(s).size(), s.size());
  EXPECT_EQ(Maiusculas(QStringLiteral("ação x")), QStringLiteral("AÇÃO X"));
  // "Ç" is the ninth character; expanding "ß" to "SS" would shift it to 10.
  EXPECT_EQ(PosicaoMaiuscula("ção", QStringLiteral("straße AÇÃO")), 9);
}

TEST(TextoSQL, PosicoesECopias) {
  EXPECT_EQ(Posicao("b", "abc"), 2);
  EXPECT_EQ(Posicao("x", "abc"), 0);
  EXPECT_EQ(Posicao("", "abc"), 0);
  EXPECT_EQ(Copia("abcdef", 2, 3), QStringLiteral("bcd"));
  // A start below 1 is moved to 1 without shortening the count, so three characters still come
  // back.
  EXPECT_EQ(Copia("abcdef", -1, 3), QStringLiteral("abc"));
  EXPECT_EQ(Copia("abcdef", 5, 10), QStringLiteral("ef"));
  EXPECT_EQ(Copia("abcdef", 7, 1), QString());
  EXPECT_EQ(Copia("abcdef", 2, -1), QString());
  EXPECT_EQ(CopiaDesde("abcdef", 4), QStringLiteral("def"));
}

TEST(TextoSQL, AparaTiraBrancosEControles) {
  EXPECT_EQ(Apara(QStringLiteral("\r\n\t x y \x01\r")), QStringLiteral("x y"));
  EXPECT_EQ(AparaEsquerda(QStringLiteral(" \r x ")), QStringLiteral("x "));
  EXPECT_EQ(Apara(QStringLiteral("  ")), QString());
}

TEST(TextoSQL, SubstituicoesIgnoramCaixaSemReler) {
  // The replacement itself contains "a.x"; searching it again would never end.
  EXPECT_EQ(SubstituiTodos("a.X and A.x", "a.x", "A.X.a.x"), QStringLiteral("A.X.a.x and A.X.a.x"));
  EXPECT_EQ(SubstituiPrimeiro("sum sum", "SUM", "MAX"), QStringLiteral("MAX sum"));
  EXPECT_EQ(SubstituiPrimeiro("abc", "", "x"), QStringLiteral("abc"));
}

TEST(TextoSQL, PrefixoBalanceado) {
  // The prefix ends where the counts of "(" and ")" first become equal above zero, here at 2 and
  // 2. Without such a point the result is empty.
  EXPECT_EQ(PrefixoBalanceado("coalesce(a, (b)) x"), QStringLiteral("coalesce(a, (b))"));
  EXPECT_EQ(PrefixoBalanceado("a) (b)"), QStringLiteral("a) ("));  // counts equal at the "("
  EXPECT_EQ(PrefixoBalanceado("(a"), QString());
  EXPECT_EQ(PrefixoBalanceado("abc"), QString());
}

}  // namespace
