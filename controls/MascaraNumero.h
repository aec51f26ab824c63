#pragma once
// The number masks of the numeric edits ("##0.00", "###,###,##0.00", "####"): normalisation,
// the digit limits they allow while typing, the numeric text test and the largest number a mask
// can show.

#include <QString>

namespace MascaraNumero {

// ",0.##" and "0" stand for thirteen integer digits without decimals; an empty mask stays empty.
QString Normaliza(const QString& mascara);

struct TLimites {
  int Inteiros = 0;
  int Decimais = 0;
};
// Integer part: before the first "." (at position 2 or later), else before the first ":" (the
// same), else the whole mask; decimal part: at most 10 characters after that separator. The
// limits count the "#" and "0" of each part.
TLimites Limites(const QString& mascara);

// Non-empty after trimming and, without its "," and ".", only "-" and digits.
bool TextoNumerico(const QString& texto);

// The mask read as the largest number it shows: "," removed, "." turned into ",", every "#"
// and "0" into "9" ("##0.00" gives "999,99").
QString MaiorValor(const QString& mascara);

}  // namespace MascaraNumero
