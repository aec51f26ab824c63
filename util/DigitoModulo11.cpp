/*
 * Computes a modulo-11 check digit character by character, so a key may have more digits than an
 * integer type holds, and offers a separate test for digit-only text.
 */
#include "util/DigitoModulo11.h"

#include "platform/rtl/SysUtils.h"

QString CalculaDigitoModulo11(const QString& Valor, int PesoMaximo, bool RetornaResto) {
  if (PesoMaximo < 2) PesoMaximo = 2;
  int Soma = 0;
  int Peso = 2;
  for (qsizetype i = Valor.size() - 1; i >= 0; --i) {
    const QChar c = Valor.at(i);
    if (c < u'0' || c > u'9')
      throw EConvertError(QStringLiteral("'%1' (posição %2 de \"%3\") não é um dígito: o dígito verificador "
                                         "módulo 11 só é calculado sobre números.")
                              .arg(c)
                              .arg(i + 1)
                              .arg(Valor));
    Soma += (c.unicode() - u'0') * Peso;
    Peso = Peso >= PesoMaximo ? 2 : Peso + 1;
  }
  const int Resto = Soma % 11;
  // For "123" with PesoMaximo 9 the sum is 3*2 + 2*3 + 1*4 = 16, rest 5, giving "6", or "5" with
  // RetornaResto. Rests 0 and 1 would subtract to 11 and 10, which are not single digits.
  if (Resto == 0 || Resto == 1) return QStringLiteral("0");
  return QString::number(RetornaResto ? Resto : 11 - Resto);
}

bool SomenteDigitos(const QString& Texto) {
  if (Texto.isEmpty()) return false;
  for (QChar c : Texto)
    if (c < u'0' || c > u'9') return false;
  return true;
}
