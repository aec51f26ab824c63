#include "taxswitch/Arredondamento.h"

#include <QByteArray>
#include <cmath>
#include <cstdlib>

#include "util/QelUtils.h"

double ArredondaICMS(double Valor) { return ArredondaValor(-2, Valor); }

double ArredondaMeioPar(double Valor) {
  // The tie is judged on the decimal value, not on its binary neighbour: 434.07 / 18 is 24.115
  // in decimals but 24.11499999... in binary. Cents read at 15 significant digits (as FormatFloat
  // reads a value), then nearbyint, which follows the default mode: to nearest, ties to even.
  const double centavos = std::strtod(QByteArray::number(Valor * 100.0, 'g', 15).constData(), nullptr);
  return std::nearbyint(centavos) / 100.0;
}
