/*
 * Sums the digits from the right with cycling weights and reduces the sum modulo 11.
 */
#include "util/Modulo11.h"

#include "platform/rtl/SysUtils.h"

QString CalculaDigitoModulo11(const QString& Valor, int PesoMaximo, bool RetornaResto) {
  int soma = 0;
  int peso = 2;
  for (qsizetype i = Valor.size() - 1; i >= 0; --i) {
    const QChar c = Valor.at(i);
    // QChar::isDigit also accepts digits of other scripts, hence the second test.
    if (!c.isDigit() || c.unicode() > '9')
      throw EConvertError(QStringLiteral("'%1' não é um número para o dígito módulo 11").arg(Valor));
    soma += (c.unicode() - '0') * peso;
    peso = peso >= PesoMaximo ? 2 : peso + 1;
  }
  // With PesoMaximo 9, "123" sums 3*2 + 2*3 + 1*4 = 16, rest 5, digit 6.
  const int resto = soma % 11;
  if (RetornaResto) return QString::number(resto);
  return resto < 2 ? QStringLiteral("0") : QString::number(11 - resto);
}
