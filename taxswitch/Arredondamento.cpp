#include "taxswitch/Arredondamento.h"

#include <QByteArray>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "util/QelUtils.h"

double ArredondaICMS(double Valor) { return ArredondaValor(-2, Valor); }

double ArredondaMeioPar(double Valor) {
  // The tie is judged on the decimal value, not on its binary neighbour: 434.07 / 18 is 24.115
  // in decimals but 24.11499999... in binary. Cents read at 15 significant digits (as FormatFloat
  // reads a value), then nearbyint, which follows the default mode: to nearest, ties to even.
  // Below 1e14 cents the text is in fixed form and the standard conversions give the same value
  // without building it (zero and larger values take Qt's text, which writes -0 as "0").
  const double x = Valor * 100.0;
  double centavos = 0;
  if (x != 0 && std::fabs(x) < 1e14) {
    char texto[48];
    const auto fim = std::to_chars(texto, texto + sizeof texto, x, std::chars_format::general, 15).ptr;
    std::from_chars(texto, fim, centavos);
  } else {
    centavos = std::strtod(QByteArray::number(x, 'g', 15).constData(), nullptr);
  }
  return std::nearbyint(centavos) / 100.0;
}
