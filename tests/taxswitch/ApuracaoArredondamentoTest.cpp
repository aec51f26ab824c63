// The two roundings of the parts run, on values that are not exact in binary.
#include <gtest/gtest.h>

#include "taxswitch/Arredondamento.h"

namespace {

struct Caso {
  double valor;
  double esperado;
};

TEST(ApuracaoArredondamento, ICMSArredondaMeiosParaCima) {
  const Caso casos[] = {
      {82.30 * 0.15, 12.35},  // 12.3449999... in binary
      {12.345, 12.35},       {0.125, 0.13},   {17.0 / 100 * 1000.00, 170.00},
      {2.675, 2.68},  // 2.67499999... in binary
      {1.005, 1.01},         {12.344, 12.34}, {0, 0},
  };
  for (const Caso& c : casos) EXPECT_DOUBLE_EQ(ArredondaICMS(c.valor), c.esperado) << c.valor;
}

TEST(ApuracaoArredondamento, CustosETotaisArredondamMeiosParaOPar) {
  const Caso casos[] = {
      {0.125, 0.12}, {0.375, 0.38}, {830.0, 830.0}, {100.0 / 3, 33.33}, {-0.125, -0.12},
      {(561.06 - 126.99) / 18, 24.12},  // 24.115 in decimals, 24.11499999... in binary
      {2.675, 2.68},                    // 2.67499999... in binary; the tie goes to the even 8
      {1.015, 1.02},                    // 1.01499999... in binary
      {24.1149, 24.11},
  };
  for (const Caso& c : casos) EXPECT_DOUBLE_EQ(ArredondaMeioPar(c.valor), c.esperado) << c.valor;
}

}  // namespace
