/*
 * Turns a number into the text a currency edit shows and reads such text back. A non-empty
 * DisplayFormat decides the shown text alone; the constructor sets one, so the precision,
 * scientific and thousand-separator options count only after it is emptied. Reading strips the
 * thousand separator that the general notation inserts, both taken from FormatSettings().
 */
#include "controls/cxCurrencyCalcProperties.h"

#include <cmath>

#include "platform/rtl/SysUtils.h"

TcxCurrencyCalcProperties::TcxCurrencyCalcProperties() {
  DisplayFormatAssigned = true;
  DisplayFormat = DefaultDisplayFormat();
}

QString TcxCurrencyCalcProperties::DefaultDisplayFormat() { return QStringLiteral("R$ ,0.00;-R$ ,0.00"); }

namespace {

QString InsereMilhares(const QString& inteiro, QChar separador) {
  QString sinal;
  QString digitos = inteiro;
  // The sign is set aside so that it is not counted as a digit: "-123" would otherwise become
  // "-,123".
  if (digitos.startsWith(QLatin1Char('-'))) {
    sinal = "-";
    digitos = digitos.mid(1);
  }
  QString r;
  for (qsizetype i = 0; i < digitos.size(); ++i) {
    // A separator goes where a multiple of three digits remains: "1234567" gets one before index 1
    // and index 4, giving 1,234,567.
    if (i > 0 && (digitos.size() - i) % 3 == 0) r += separador;
    r += digitos[i];
  }
  return sinal + r;
}

}  // namespace

QString TcxCurrencyCalcProperties::GetDisplayText(const QVariant& value) const {
  if (!value.isValid() || value.isNull()) return QString();
  const double v = value.toDouble();
  if (!DisplayFormat.isEmpty()) return FormatFloat(DisplayFormat, v);
  const TFormatSettings& fs = FormatSettings();
  const int precisao = Precision == 0 ? 15 : Precision;
  if (ScientificFormat) {
    // 'e' counts the digits after the point, hence one less than the significant digits. With 15,
    // 1500 gives "1.50000000000000e+03", trimmed below to "1.5E+3".
    QString t = QString::number(v, 'e', precisao - 1);  // d.ddde+XX
    const qsizetype e = t.indexOf(QLatin1Char('e'));
    QString mantissa = t.left(e);
    QString expoente = t.mid(e + 1);
    if (mantissa.contains(QLatin1Char('.'))) {
      while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
      if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
    }
    mantissa.replace(QLatin1Char('.'), fs.DecimalSeparator);
    const QChar sinal = expoente.startsWith(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char('+');
    expoente = expoente.mid(1);
    while (expoente.size() > 1 && expoente.startsWith(QLatin1Char('0'))) expoente = expoente.mid(1);
    return mantissa + "E" + sinal + expoente;
  }
  QString t = QString::number(v, 'g', precisao);
  // 'g' switches to an exponent by itself for very large or very small values; these are not
  // grouped.
  if (t.contains(QLatin1Char('e'))) {
    t.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return t.toUpper();
  }
  QString inteiro = t;
  QString fracao;
  const qsizetype ponto = t.indexOf(QLatin1Char('.'));
  if (ponto >= 0) {
    inteiro = t.left(ponto);
    fracao = t.mid(ponto + 1);
  }
  if (UseThousandSeparator) inteiro = InsereMilhares(inteiro, fs.ThousandSeparator);
  return fracao.isEmpty() ? inteiro : inteiro + fs.DecimalSeparator + fracao;
}

bool TcxCurrencyCalcProperties::ValidateDisplayValue(const QString& texto, double& valor, QString& erro) const {
  erro.clear();
  QString t = texto.trimmed();
  t.remove(QStringLiteral("R$"), Qt::CaseInsensitive);
  t.remove(FormatSettings().ThousandSeparator);
  // Removing the symbol can leave a space in front of the parenthesis: "R$ (5)" becomes "(5)"
  // here, then "-5".
  t = t.trimmed();
  if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) t = "-" + t.mid(1, t.size() - 2);
  // Blank text, or the symbol alone, is accepted as zero.
  if (t.isEmpty()) {
    valor = 0;
    return true;
  }
  if (!TryStrToFloat(t, valor)) {
    erro = QStringLiteral("'%1' is not a valid floating point value").arg(texto);
    return false;
  }
  return true;
}
