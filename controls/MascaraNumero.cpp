/*
 * Text-only helpers over a mask or typed text; they share no state and do not call one another, so
 * a caller that wants the short masks expanded runs Normaliza before Limites or MaiorValor.
 */
#include "controls/MascaraNumero.h"

namespace MascaraNumero {

QString Normaliza(const QString& mascara) {
  if (mascara == QLatin1String(",0.##") || mascara == QLatin1String("0")) return QStringLiteral("############0");
  return mascara;
}

TLimites Limites(const QString& mascara) {
  QString inteira = mascara;
  QString decimal;
  qsizetype sep = mascara.indexOf(QLatin1Char('.'));
  // An absent separator (-1) and one at index 0 both fall through here, so ".00" counts as two
  // integer digits and no decimals.
  if (sep < 1) sep = mascara.indexOf(QLatin1Char(':'));
  if (sep >= 1) {
    inteira = mascara.left(sep);
    decimal = mascara.mid(sep + 1, 10);
  }
  auto digitos = [](const QString& s) {
    return static_cast<int>(s.count(QLatin1Char('#')) + s.count(QLatin1Char('0')));
  };
  return {digitos(inteira), digitos(decimal)};
}

bool TextoNumerico(const QString& texto) {
  QString t = texto.trimmed();
  if (t.isEmpty()) return false;
  t.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
  for (QChar c : t)
    if (c != QLatin1Char('-') && (c < QLatin1Char('0') || c > QLatin1Char('9'))) return false;
  return true;
}

QString MaiorValor(const QString& mascara) {
  QString m = mascara;
  // The grouping commas must go before "." becomes ",", or the decimal comma would be lost too:
  // "#,##0.00" becomes "###0.00", "###0,00", then "9999,99".
  m.remove(QLatin1Char(','));
  m.replace(QLatin1Char('.'), QLatin1Char(','));
  m.replace(QLatin1Char('#'), QLatin1Char('9'));
  m.replace(QLatin1Char('0'), QLatin1Char('9'));
  return m;
}

}  // namespace MascaraNumero
