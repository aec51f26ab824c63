#include "taxswitch/Arredondamento.h"

#include <cmath>

#include "util/QelUtils.h"

double ArredondaICMS(double Valor) { return ArredondaValor(-2, Valor); }

double ArredondaMeioPar(double Valor) {
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  return std::nearbyint(Valor * 100.0) / 100.0;
}
