/*
 * Collects small routines that turn one value into another: dates and texts through the utility
 * library, money through rounding rules, documents and fields through masks and padding, plus a
 * few helpers that touch files and processes. The library wrappers share two small converters, U16
 * and DeU16. The percentage and division routines pick their rounding by a mode letter in
 * ArredondaPorModo, and numbers that pass through text are written and read back with a point,
 * whatever the process settings say. The local tables and format settings are built once and never
 * change. DefineChaveCriptografia sets a key for the whole process, so it belongs before any text
 * is enciphered or deciphered.
 */
#include "util/QelUtils.h"

#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "platform/libs/ZbUtils01/ZbUtils01.h"
#include "platform/ui/ProgramaExterno.h"

Q_LOGGING_CATEGORY(lcQelUtils, "quarn.util.qelutils")

namespace {

// The pointer aims into the QString's own buffer, so it holds only while that string lives
// unchanged. The wrappers pass their reference parameters, which outlive the library call.
const char16_t* U16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }
// Copies the library's text into a QString at once, so no wrapper keeps the returned pointer; a
// null pointer becomes an empty text.
QString DeU16(const char16_t* p) { return p ? QString::fromUtf16(p) : QString(); }

// 10 to the power n, as the platform's IntPower: the reciprocal for a negative n.
double IntPower10(int n) {
  double r = 1.0;
  for (int i = 0; i < std::abs(n); ++i) r *= 10.0;
  return n < 0 ? 1.0 / r : r;
}

// Format settings with "." as decimal separator and no thousands, for texts we read back.
const TFormatSettings& FormatoPonto() {
  // Kept apart from the process settings, which may use a decimal comma that LeNumeroPonto could
  // not read back.
  static const TFormatSettings fs = [] {
    TFormatSettings f;
    f.DecimalSeparator = u'.';
    f.ThousandSeparator = u',';
    return f;
  }();
  return fs;
}

// Reads with "." as decimal separator in any locale. The final point left by a cut to zero
// decimals ("12.") is dropped first, and text that is not a number gives 0.
double LeNumeroPonto(QString s) {
  if (s.endsWith(u'.')) s.chop(1);
  bool ok = false;
  const double v = s.toDouble(&ok);
  return ok ? v : 0.0;
}

// Shortest decimal text that reads back the same double, in fixed notation.
QString TextoCurto(double v) {
  // In fixed notation the longest text of a double stays under 330 characters, since tiny values
  // need over 300 zeros after the point, so 400 is enough.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed);
  if (r.ec != std::errc()) return QString();
  return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

// All three modes keep two decimals, but ArredondaValor wants -2 for that and the other two want
// 2. For 2.345, "A" gives 2.34 (a tie goes to the even digit), "P" 2.35 and truncation 2.34; for
// 2.355 they give 2.36, 2.36 and 2.35.
double ArredondaPorModo(const QString& Modo, double x) {
  if (Modo == u"A") return ArredondaABNT(2, 0.00001, x);
  if (Modo == u"P") return ArredondaValor(-2, x);
  return TruncaValorTexto(2, true, x);
}

// Substitution tables of the database-password file: a character of the plain table is
// written as the character at the same place of the scrambled table.
const QString& TabelaSimples() {
  // The two tables are paired by position: they must keep the same length and hold each character
  // once, or Substitui would index past the end or two characters would decode to the same one.
  // Texts already coded can be read only with the pair that wrote them.
  static const QString t = QStringLiteral(
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
  return t;
}
const QString& TabelaEmbaralhada() {
  static const QString t = QStringLiteral(
      "QE6$]+bwd4(,YPf'vZg\\CnzhWH@%{2?LG<^rqi|5!RxX};)B-.81t0D_jpVkc`ay[:SUeo> I9#s7*~uMT&/lF=\"JON3AKm");
  return t;
}

// Each character is looked up once in its original form, so a substitute is never substituted
// again. Characters missing from "de" stay as they are.
QString Substitui(const QString& texto, const QString& de, const QString& para) {
  QString r = texto;
  for (auto& c : r) {
    const auto i = de.indexOf(c);
    if (i >= 0) c = para[i];
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Utility library wrappers
// ---------------------------------------------------------------------------------------------

QString FormataDataSQL(const QString& BancoDados, TDateTime Data) { return DeU16(DLL_DataPSql(Data, U16(BancoDados))); }

// The library takes the date first and the database name second, the reverse of this signature.
QString FormataDataHoraSQL(const QString& BancoDados, TDateTime DataHora) {
  return DeU16(DLL_DataHoraPSql(DataHora, U16(BancoDados)));
}

QString ConverteDataAnoMes(TDateTime Data) { return DeU16(DLL_DataPAm(Data)); }

int ConverteDmaAmd(const QString& Texto) { return DLL_DmaPAmd(U16(Texto)); }

QString ConverteAnoMesMesAno(const QString& Texto) { return DeU16(DLL_AmPMesAno(U16(Texto))); }

TDateTime SomaMeses(TDateTime Data, int Meses) { return DLL_SomaMes(Data, Meses); }

TDateTime SomaAnos(TDateTime Data, int Anos) { return DLL_SomaAno(Data, Anos); }

QString SomaMesesAnoMes(const QString& AnoMes, int Meses) { return DeU16(DLL_SomaMesAnoMes(U16(AnoMes), Meses)); }

int CalculaDiferencaMeses(TDateTime Data1, TDateTime Data2) { return DLL_DifMes(Data1, Data2); }

bool EhData(const QString& Texto) { return DLL_IsDate(U16(Texto)); }

bool EhNumero(const QString& Texto) { return DLL_IsNumber(U16(Texto)); }

int ContaCaracter(const QString& Texto, QChar Caractere) { return DLL_NumStr(U16(Texto), Caractere.unicode()); }

QString RetiraCaracteres(const QString& Caractere, const QString& Texto) {
  return DeU16(DLL_RetiraStrings(U16(Caractere), U16(Texto)));
}

int RetornaAno(TDateTime Data) { return DLL_Ano(Data); }

int RetornaMes(TDateTime Data) { return DLL_Mes(Data); }

int RetornaJuliano(TDateTime Data) { return DLL_Juliano(Data); }

int RetornaDataJuliana(TDateTime Data) { return DLL_DataJuliana(Data); }

QString RetornaUltimoDiaTexto(const QString& Texto) { return DeU16(DLL_UltimoDiaStr(U16(Texto))); }

TDateTime RetornaUltimoDia(TDateTime Data) { return DLL_UltimoDiaTdt(Data); }

QString RetornaPrimeiroDiaTexto(const QString& Texto) { return DeU16(DLL_PrimeiroDiaStr(U16(Texto))); }

TDateTime RetornaPrimeiroDia(TDateTime Data) { return DLL_PrimeiroDiaTdt(Data); }

QString Criptografa(const QString& Texto) { return DeU16(DLL_Cript(U16(Texto))); }

QString Descriptografa(const QString& Texto) { return DeU16(DLL_DeCript(U16(Texto))); }

int ExibeMensagemTemporizada(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes, int P4, int P5,
                             std::uint8_t P6) {
  (void)P5;
  return DLL_MessageDlgTimmer(U16(Mensagem), static_cast<int32_t>(Tipo), Botoes, P4, 0, P6);
}

void DefineChaveCriptografia(const QString& Chave) { DLL_DefineChaveCript(U16(Chave)); }

// ---------------------------------------------------------------------------------------------
// Rounding and truncation
// ---------------------------------------------------------------------------------------------

double ArredondaValor(int Casas, double Valor) {
  // The power is the size of the unit kept, so decimals need a negative Casas: -2 gives p = 0.01.
  // The added p * 0.0001 is then 0.000001, enough to lift a tie before rounding: 2.345 becomes
  // 234.500001, then 235, then 2.35. The shift always goes upwards, so -2.345 becomes -234.499999
  // and ends as -2.34.
  const double p = IntPower10(Casas);
  // nearbyint rounds half to even in the default rounding mode.
  return p * std::nearbyint(Valor / p + p * 0.0001);
}

// Only the size of Casas counts here, so 2 and -2 both mean cents. The tens and above are set
// aside in i and rejoined at the end, so only the units digit and the decimals are scaled, and a
// carry still works: 9.995 gives h = 999, an odd digit, then 1000, which is 10.00.
double ArredondaABNT(int Casas, double Tolerancia, double Valor) {
  const bool negativo = Valor < 0;
  const double v = std::fabs(Valor);
  const double p = IntPower10(std::abs(Casas));
  const double e = v / 10;
  const double i = std::trunc(e);
  // The units digit and the decimals, shifted by the places kept, rounded to 9 decimals.
  double g = (e - i) * 10 * p;
  // Clears binary noise before the tie test. A half held as 100.49999999999999 would otherwise
  // give l = 49 and be cut instead of being treated as a tie.
  const double fator9 = IntPower10(-9);
  g = std::nearbyint(g / fator9) * fator9;
  double h = std::trunc(g);
  // The two digits after the last one kept: above 50 rounds up, below 50 cuts, and exactly 50 goes
  // to the tie rule.
  const double l = std::trunc((g - h) * 100);
  if (l > 50) {
    h += 1;
  } else if (l == 50) {
    // On a tie an odd last digit goes up: 2.355 gives h = 235, then 236, so 2.36.
    const long long ultimo = static_cast<long long>(std::fmod(h, 10.0));
    if (ultimo % 2 != 0) {
      h += 1;
    } else {
      // With an even last digit the value goes up only if something beyond Tolerancia follows the
      // 5. For 2.345, g10 is 2345 with no fraction, and the result is 2.34; for 2.34505, g10 is
      // 2345.05 and the result is 2.35.
      const double g10 = g * 10;
      if (g10 - std::trunc(g10) > Tolerancia) h += 1;
    }
  }
  const double r = i * 10 + h / p;
  return negativo ? -r : r;
}

double TruncaValorTexto(int Casas, bool Truncar, double Valor) {
  (void)Truncar;
  // Infinity and NaN have no decimal text to cut, so they are returned as they came.
  if (!std::isfinite(Valor)) return Valor;
  // Cutting the text avoids the error of scaling in binary: 0.29 * 100 is 28.999999999999996 and
  // would truncate to 0.28, while the text "0.29" keeps both digits.
  const QString s = TextoCurto(Valor);
  const auto sep = s.indexOf(u'.');
  // The integer part is taken from the text itself, so that a value between -1 and 0
  // keeps its sign.
  const QString inteiro = sep < 0 ? s : s.left(sep);
  // A negative Casas counts as 0; without the clamp, mid would return all the decimals instead of
  // none.
  const QString decimais = sep < 0 ? QStringLiteral("0") : s.mid(sep + 1, std::max(Casas, 0));
  return LeNumeroPonto(inteiro + u'.' + decimais);
}

double TruncaDecimais(int Casas, double Valor) {
  if (!std::isfinite(Valor)) return Valor;
  const int casas = std::max(Casas, 0);
  const double inteiro = std::trunc(Valor);
  // The extra decimal is rounded by the formatting before the cut, so a value very close to the
  // next step moves up to it: with two places, 1.9996 has the fraction "1.000" and gives 2, where
  // TruncaValorTexto gives 1.99. The sign stays with the fraction, so negative values also move
  // towards their integer part.
  const QString fracao = FormatFloat(QStringLiteral("0.") + QString(casas + 1, u'0'), Valor - inteiro, FormatoPonto());
  const auto sep = fracao.indexOf(u'.');
  const QString cortada = sep < 0 ? fracao : fracao.left(sep + 1 + casas);
  return inteiro + LeNumeroPonto(cortada);
}

double TruncaCasasDecimais(int Casas, double Valor) { return TruncaDecimais(Casas, Valor); }

double CalculaPercentualArredondado(const QString& Modo, double Percentual, double Valor) {
  if (Percentual == 0 || Valor == 0) return 0;
  return ArredondaPorModo(Modo, Valor * Percentual / 100);
}

double DivideArredondado(int Divisor, const QString& Modo, double Valor) {
  // A zero divisor gives 0 rather than infinity, so callers cannot tell it from a zero value.
  if (Valor == 0 || Divisor == 0) return 0;
  return ArredondaPorModo(Modo, Valor / Divisor);
}

double CalculaDiferencaArredondada(int Quantidade, const QString& Modo, double ValorUnitario, double Total) {
  if (Quantidade == 0 || ValorUnitario == 0 || Total == 0) return 0;
  const double d = Total - ValorUnitario * Quantidade;
  if (Modo == u"A") return ArredondaABNT(2, 0.00001, d);
  if (Modo == u"P") return ArredondaValor(-2, d);
  // Does not go through ArredondaPorModo, because that would truncate here: a difference of 0.006
  // comes out as 0.01, not 0.
  return LeNumeroPonto(FormatFloat(QStringLiteral("0.00"), d, FormatoPonto()));
}

// ---------------------------------------------------------------------------------------------
// Documents, masks and fixed-width text
// ---------------------------------------------------------------------------------------------

namespace {

// Accepts ASCII digits only, which Digito relies on; an empty text passes.
bool SoDigitos(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int Digito(QChar c) { return c.unicode() - u'0'; }

// Check digit over the digits with weights 2..9 cycling from the right.
int DigitoCNPJ(const QString& digitos) {
  // Twelve ones meet the weights 2 to 9 and then 2 to 5, a sum of 58; the remainder by 11 is 3, so
  // the digit is 8. Remainders 0 and 1 give 0, because 11 minus them would not fit in one digit.
  int soma = 0;
  int peso = 2;
  for (auto i = digitos.size() - 1; i >= 0; --i) {
    soma += Digito(digitos[i]) * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

// Check digit with weights from n + 1 down to 2 over n digits.
int DigitoCPF(const QString& digitos) {
  // The first weight follows the length, so the same routine serves both digits: 10 down to 2 over
  // nine digits, 11 down to 2 over ten.
  int soma = 0;
  int peso = static_cast<int>(digitos.size()) + 1;
  for (QChar c : digitos) soma += Digito(c) * peso--;
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

}  // namespace

bool ValidaCNPJ(const QString& CNPJ) {
  // Expects bare digits, as RetiraMascaraDocumento leaves them: a fully masked number has 18
  // characters and is refused here. Shorter texts count as having lost their leading zeros and are
  // padded.
  if (CNPJ.size() > 14) return false;
  const QString c = CNPJ.rightJustified(14, u'0');
  if (!SoDigitos(c)) return false;
  const int d1 = DigitoCNPJ(c.left(12));
  // The second digit covers the first one as calculated, not as typed; a wrong first digit fails
  // the comparison anyway.
  const int d2 = DigitoCNPJ(c.left(12) + QChar(u'0' + d1));
  return d1 == Digito(c[12]) && d2 == Digito(c[13]);
}

bool ValidaCPF(const QString& CPF, bool RejeitaZeros) {
  long long numero = 0;
  // The text goes through an integer, so missing leading zeros do not matter. Text that does not
  // convert, a masked number included, counts as 0 and is judged as eleven zeros, whose check
  // digits are also 0; RejeitaZeros then decides the result.
  if (!TryStrToInt64(CPF, numero)) numero = 0;
  if (numero < 0) return false;
  const QString c = QString::number(numero).rightJustified(11, u'0');
  if (c.size() > 11) return false;
  if (RejeitaZeros && c == u"00000000000") return false;
  // For 123456789 the sum is 210, remainder 1, digit 0; for 1234567890 it is 255, remainder 2,
  // digit 9. So 12345678909 passes.
  const int d1 = DigitoCPF(c.left(9));
  const int d2 = DigitoCPF(c.left(9) + QChar(u'0' + d1));
  return d1 == Digito(c[9]) && d2 == Digito(c[10]);
}

QString RetiraMascaraDocumento(const QString& Texto) {
  QString r = Texto;
  r.remove(u'.').remove(u'-').remove(u'/');
  return r;
}

// Pads but does not cut: a text longer than fourteen characters keeps its length.
QString CompletaCNPJ(const QString& Texto) { return RetiraMascaraDocumento(Texto).rightJustified(14, u'0'); }

QString FormataCNPJ(const QString& Texto) {
  return AplicaMascaraDireita(CompletaCNPJ(Texto), QStringLiteral("##.###.###/####-##"));
}

QString FormataCPF(const QString& Texto) {
  // Unlike FormataCNPJ this does not strip punctuation, so it needs bare digits: "123" becomes
  // "000.000.001-23".
  return AplicaMascaraDireita(Texto.rightJustified(11, u'0'), QStringLiteral("###.###.###-##"));
}

// The first placeholder found, in the order "#", "9", "0", decides how the whole mask is filled,
// and the other two then count as literals. A mask with none of them is returned as it is, without
// the text. The text is first cut to the mask's length, keeping its left part.
QString AplicaMascara(const QString& Texto, const QString& Mascara) {
  const QString t = Texto.trimmed().left(Mascara.size());
  QString r = Mascara;
  if (Mascara.contains(u'#')) {
    qsizetype j = 0;
    for (auto& c : r) {
      if (c != u'#') continue;
      c = j < t.size() ? t[j++] : QChar(u' ');
    }
    return r;
  }
  if (Mascara.contains(u'9')) {
    // The placeholders become blanks and every blank is then filled from the right, including
    // blanks that were already in the mask. "1234" in "999.999" gives "  1.234".
    r.replace(u'9', u' ');
    auto j = t.size() - 1;
    for (auto i = r.size() - 1; i >= 0 && j >= 0; --i)
      if (r[i] == u' ') r[i] = t[j--];
    return r;
  }
  if (Mascara.contains(u'0')) {
    const long long numero = StrToInt64(t);
    // Negating the lowest 64-bit integer would overflow, so the sign is turned after adding 1 and
    // the 1 is given back in unsigned arithmetic.
    const QString digitos =
        numero < 0 ? QString::number(static_cast<unsigned long long>(-(numero + 1)) + 1ULL) : QString::number(numero);
    auto j = digitos.size() - 1;
    for (auto i = r.size() - 1; i >= 0 && j >= 0; --i)
      if (r[i] == u'0') r[i] = digitos[j--];
    // The sign overwrites the first position, whatever stood there: "-42" in "000000" gives
    // "-00042".
    if (numero < 0 && !r.isEmpty()) r[0] = u'-';
    return r;
  }
  return r;
}

QString AplicaMascaraDireita(const QString& Texto, const QString& Mascara) {
  const QString t = Texto.trimmed();
  QString r = Mascara;
  // The last character goes to the last "#". Missing characters leave blanks on the left, and the
  // leftmost ones are lost when the text is longer than the mask has places.
  auto j = t.size() - 1;
  for (auto i = r.size() - 1; i >= 0; --i) {
    if (r[i] != u'#') continue;
    r[i] = j >= 0 ? t[j--] : QChar(u' ');
  }
  return r;
}

QString AlinhaTexto(const QString& Texto, int Tamanho, QChar Alinhamento) {
  const int tamanho = std::max(Tamanho, 0);
  const QChar a = Alinhamento.toUpper();
  // The text is cut before it is trimmed, so only its first Tamanho characters can appear, and
  // blanks at its ends turn into padding on the left.
  if (a == u'>' || a == u'R' || a == u'D') return Texto.left(tamanho).trimmed().rightJustified(tamanho, u' ');
  return Texto.left(tamanho).leftJustified(tamanho, u' ');
}

QString CompletaEspacosDireita(const QString& Texto, int Tamanho) {
  // Only a minimum width: a longer text is not cut, unlike in AlinhaTexto and CompletaTexto.
  return Texto.trimmed().leftJustified(std::max(Tamanho, 0), u' ');
}

QString CompletaTexto(const QString& Texto, int Tamanho, bool AEsquerda, QChar Caractere) {
  const int tamanho = std::max(Tamanho, 0);
  const QChar c = Caractere.isNull() ? QChar(u' ') : Caractere;
  const QString t = Texto.left(tamanho);
  return AEsquerda ? t.rightJustified(tamanho, c) : t.leftJustified(tamanho, c);
}

QString FormataCampoTamanho(const QString& Texto, const QString& Tipo, int Tamanho) {
  const int tamanho = std::max(Tamanho, 0);
  const QString t = Texto.left(tamanho);
  if (Tipo == u"A") return t.leftJustified(tamanho, u' ');
  // A number that is too long loses its last digits, not its first: "12345" in three places gives
  // "123". A type other than "A" or "N" gives an empty text instead of a blank field, which would
  // shift a fixed-width line.
  if (Tipo == u"N") return t.rightJustified(tamanho, u'0');
  return QString();
}

QString RetiraEspacos(const QString& Texto) {
  QString r = Texto;
  return r.remove(u' ');
}

QString RetiraEspacosDuplos(const QString& Texto, bool Aparar) {
  // One pass turns four blanks into two, so the replacement repeats until no pair is left.
  QString r = Texto;
  while (r.contains(QStringLiteral("  "))) r.replace(QStringLiteral("  "), QStringLiteral(" "));
  return Aparar ? r.trimmed() : r;
}

QString RetiraSeparadores(const QString& Texto) {
  QString r;
  r.reserve(Texto.size());
  for (QChar c : Texto)
    if (!QStringView(u"./\\-,:").contains(c)) r += c;
  return r;
}

QString RetiraVirgulasExtremas(const QString& Texto) {
  QString r = Texto.trimmed();
  if (r.startsWith(u',')) r.remove(0, 1);
  if (r.endsWith(u',')) r.chop(1);
  return r.trimmed();
}

void SubstituiOcorrencias(const QString& Procura, const QString& Substituto, QString& Texto) {
  // Replacing an empty text would insert Substituto around every character.
  if (Procura.isEmpty()) return;
  Texto.replace(Procura, Substituto, Qt::CaseSensitive);
}

int ContaOcorrencias(const QString& Texto, const QString& Procura) {
  // An empty search text would match again at the same position and the loop would never end.
  if (Procura.isEmpty()) return 0;
  int n = 0;
  qsizetype p = Texto.indexOf(Procura);
  while (p >= 0) {
    ++n;
    // Continues after the whole match, so overlapping ones are not counted: "aaaa" holds "aa"
    // twice.
    p = Texto.indexOf(Procura, p + Procura.size());
  }
  return n;
}

// Works on ASCII letters and on codes 224 to 252, whose capitals lie 32 places lower. Length and
// positions never change.
QString ConverteMaiusculas(const QString& Texto) {
  QString r = Texto;
  for (auto& c : r) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= 224 && u <= 252)) c = QChar(static_cast<char16_t>(u - 32));
  }
  return r;
}

QString ConverteCodigoNumerico(const QString& Texto) {
  // The character at position i has its two-digit code at position 2 * i of the second text, so
  // both must be extended together. "b-7" is first raised to "B-7" and gives "120357"; characters
  // outside the list are dropped.
  static const QString caracteres = QStringLiteral(" .*-/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  static const QString codigos =
      QStringLiteral("0001020304111213141516171819202122232425262728293031323334353650515253545556575859");
  QString r;
  for (QChar c : ConverteMaiusculas(Texto)) {
    const auto i = caracteres.indexOf(c);
    if (i >= 0) r += codigos.mid(i * 2, 2);
  }
  return r;
}

QString ReordenaPorMascara(const QString& Texto, const QString& Mascara) {
  QString r;
  // Each pair of mask digits is a position counted from 1: "030102" turns "ABC" into "CAB".
  // Positions outside the text are skipped, and so is an odd last character of the mask.
  for (qsizetype i = 0; i + 1 < Mascara.size(); i += 2) {
    const int pos = StrToInt(Mascara.mid(i, 2));
    if (pos >= 1 && pos <= Texto.size()) r += Texto[pos - 1];
  }
  return r;
}

QString RetornaValorOuMenosUm(const QString& Texto) { return Texto.trimmed().isEmpty() ? QStringLiteral("-1") : Texto; }

// ---------------------------------------------------------------------------------------------
// Fields and lists
// ---------------------------------------------------------------------------------------------

QString ExtraiCampo(const QString& Texto, int Indice, QChar Separador) {
  // Fields count from 1. An index out of range gives the same empty text as an empty field;
  // ContaCampos tells them apart.
  if (Indice < 1) return QString();
  const QStringList campos = Texto.split(Separador, Qt::KeepEmptyParts);
  return Indice <= campos.size() ? campos[Indice - 1] : QString();
}

QString ExtraiCampoWide(const QString& Texto, int Indice, QChar Separador) {
  return ExtraiCampo(Texto, Indice, Separador);
}

int ContaCampos(const QString& Texto, QChar Separador) { return 1 + static_cast<int>(Texto.count(Separador)); }

std::unique_ptr<TStringList> SeparaTexto(const QString& Texto, const QString& Separador) {
  auto lista = std::make_unique<TStringList>();
  if (Separador.isEmpty()) {
    if (!Texto.isEmpty()) lista->Add(Texto);
    return lista;
  }
  QStringList pedacos = Texto.split(Separador, Qt::KeepEmptyParts);
  // Only one trailing piece goes: "a;b;;" gives "a", "b" and an empty piece. An empty text gives
  // an empty list, although ContaCampos counts one field in it.
  if (!pedacos.isEmpty() && pedacos.last().isEmpty()) pedacos.removeLast();
  lista->AddStrings(pedacos);
  return lista;
}

// ---------------------------------------------------------------------------------------------
// Dates, conversions and process helpers
// ---------------------------------------------------------------------------------------------

QString RetornaDiaSemana(int Idioma, TDateTime Data) {
  static const char16_t* const portugues[] = {u"Sábado", u"Domingo", u"Segunda", u"Terça",
                                              u"Quarta", u"Quinta",  u"Sexta"};
  static const char16_t* const espanhol[] = {u"Sábado",    u"Domingo", u"Lunes",  u"Martes",
                                             u"Miércoles", u"Jueves",  u"Viernes"};
  // The remainder of a negative number is negative in C++, so 7 is added and the remainder taken
  // again to keep the index within 0 to 6.
  const int dia = ((RetornaJuliano(Data) % 7) + 7) % 7;
  if (Idioma == 1) return QString::fromUtf16(portugues[dia]);
  if (Idioma == 2) return QString::fromUtf16(espanhol[dia]);
  return QString();
}

int RetornaNumeroMes(const QString& Abreviatura) {
  static const QStringList meses = QStringLiteral("Jan Fev Mar Abr Mai Jun Jul Ago Set Out Nov Dez").split(u' ');
  const auto i = meses.indexOf(Abreviatura);
  // An unknown abbreviation gives 1, the same as "Jan". The comparison is exact, so "jan" is
  // unknown too.
  return i < 0 ? 1 : static_cast<int>(i) + 1;
}

TDateTime RetornaInicioMes(TDateTime Data) {
  int ano, mes, dia;
  DecodeDate(Data, ano, mes, dia);
  return EncodeDate(ano, mes, 1);
}

TDateTime ConverteDataHoraTexto(const QString& Texto, const QString& Formato) {
  QString t = Texto;
  t.replace(QChar(u'T'), QChar(u' '), Qt::CaseInsensitive);
  // A copy of the process settings with the asked format: the process settings stay as they are.
  TFormatSettings fs = FormatSettings();
  fs.DateSeparator = u'-';
  fs.ShortDateFormat = Formato;
  TDateTime v = 0;
  if (TryStrToDateTime(t, v, fs)) return v;
  // The caller cannot tell this fallback from a text that was read, so text that may be bad has to
  // be checked beforehand.
  return Now();
}

double ConverteTextoFloat(const QString& Texto) {
  if (Texto.isEmpty()) return 0;
  const TFormatSettings& fs = FormatSettings();
  QString t = Texto;
  // Removes the separator that is not the decimal one, taken as the thousands mark. With a decimal
  // comma "1.234,56" reads as 1234.56, but "1.5" reads as 15, so texts written with a decimal
  // point do not belong here.
  t.remove(fs.DecimalSeparator == u'.' ? QChar(u',') : QChar(u'.'));
  return StrToFloat(t);
}

QString ConverteBoolTexto(bool Valor) { return Valor ? QStringLiteral("True") : QStringLiteral("False"); }

bool ConverteTextoBool(const QString& Texto) { return Texto == u"True"; }

bool ValidaEmail(const QString& Email) {
  if (Email.isEmpty()) return true;
  const auto arroba = Email.lastIndexOf(u'@');
  if (arroba < 2) return false;
  const auto ponto = Email.indexOf(u'.', arroba + 1);
  if (ponto < 0) return false;
  return ponto - arroba - 1 >= 2 && Email.size() - ponto - 1 >= 2;
}

bool VerificaMarcaLeap(const QString& Marca, bool IncluiFiat) {
  return Marca == u"LEAP" || (IncluiFiat && Marca == u"FIAT");
}

namespace {

// Position of the start tag "<nome" followed by ">", "/" or a blank; -1 when absent.
qsizetype PosicaoInicio(const QString& xml, const QString& nome, qsizetype de = 0) {
  const QString procura = u'<' + nome;
  // Goes on past longer names that begin the same way: a search for "Nome" must not stop at
  // "<NomeFantasia>".
  for (qsizetype p = xml.indexOf(procura, de); p >= 0; p = xml.indexOf(procura, p + 1)) {
    const qsizetype depois = p + procura.size();
    if (depois >= xml.size()) return -1;
    const QChar c = xml[depois];
    if (c == u'>' || c == u'/' || c.isSpace()) return p;
  }
  return -1;
}

// Plain text search, not a parser: it takes the first start tag and the first matching end tag
// after it, without counting nested elements of the same name. The flag achou separates an element
// that is present but empty from one that is absent.
QString ExtraiElemento(const QString& xml, const QString& nome, bool inteiro, bool& achou) {
  achou = false;
  const qsizetype inicio = PosicaoInicio(xml, nome);
  if (inicio < 0) return QString();
  const qsizetype fimInicio = xml.indexOf(u'>', inicio);
  if (fimInicio < 0) return QString();
  achou = true;
  // A self-closing element counts as found, with empty content, so ExtraiTagXML does not go on to
  // the prefixed name.
  if (xml[fimInicio - 1] == u'/') return inteiro ? xml.mid(inicio, fimInicio - inicio + 1) : QString();
  const QString fechamento = QStringLiteral("</") + nome;
  qsizetype fim = -1;
  for (qsizetype p = xml.indexOf(fechamento, fimInicio); p >= 0; p = xml.indexOf(fechamento, p + 1)) {
    const qsizetype depois = p + fechamento.size();
    if (depois < xml.size() && (xml[depois] == u'>' || xml[depois].isSpace())) {
      fim = p;
      break;
    }
  }
  if (fim < 0) {
    achou = false;
    return QString();
  }
  if (!inteiro) return xml.mid(fimInicio + 1, fim - fimInicio - 1);
  const qsizetype fimFechamento = xml.indexOf(u'>', fim);
  return xml.mid(inicio, fimFechamento - inicio + 1);
}

}  // namespace

QString ExtraiTagXML(const QString& Xml, const QString& Tag, bool Variante) {
  bool achou = false;
  // Variante true returns the element with its tags, false only its content. The plain name has
  // priority over the "ns2:" one wherever they stand in the text.
  QString r = ExtraiElemento(Xml, Tag, Variante, achou);
  if (!achou) r = ExtraiElemento(Xml, QStringLiteral("ns2:") + Tag, Variante, achou);
  return r;
}

QString RetornaNomeModulo() {
  // Qt knows the path only once the application object exists; before that the Linux link to the
  // running executable is resolved.
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

namespace {

// QProcess reports a failed start without a system error number, so the likely one is worked out
// afterwards from the file itself. A file that exists and is executable leaves ENOEXEC.
unsigned CodigoErroInicio(const QString& programa) {
  const QString caminho = programa.contains(u'/') ? programa : QStandardPaths::findExecutable(programa);
  if (caminho.isEmpty()) return ENOENT;
  const QFileInfo fi(caminho);
  if (!fi.exists()) return ENOENT;
  if (fi.isDir() || !fi.isExecutable()) return EACCES;
  return ENOEXEC;
}

}  // namespace

unsigned ExecutaProgramaAguarda(const QString& Programa, const QStringList& Argumentos, int ModoJanela) {
  (void)ModoJanela;
  if (Programa.isEmpty()) return ENOENT;
  TCursorGuard ampulheta;
  // On the heap because destroying a QProcess kills a program that is still running; a local
  // object would end it on return from the timed-out wait.
  auto* processo = new QProcess();
  processo->setProgram(Programa);
  processo->setArguments(Argumentos);
  processo->setProcessChannelMode(QProcess::ForwardedChannels);
  LiberaSinalTermoNoFilho(*processo);
  processo->start();
  if (!processo->waitForStarted(-1)) {
    const unsigned codigo = CodigoErroInicio(Programa);
    qCWarning(lcQelUtils) << "could not start" << Programa << processo->errorString();
    delete processo;
    return codigo;
  }
  if (processo->waitForFinished(3600000)) {
    delete processo;
    // The program's own exit code is not looked at: 0 means that it started, not that it
    // succeeded.
    return 0;
  }
  // Still running after the wait: it goes on by itself; the object goes when it ends.
  qCWarning(lcQelUtils) << "still running after the wait:" << Programa;
  QObject::connect(processo, &QProcess::finished, processo, &QObject::deleteLater);
  if (QCoreApplication::instance()) processo->setParent(QCoreApplication::instance());
  return 0;
}

void LiberaMemoria() {
  // Hands free heap memory back to the system. The pending messages handled next can run other
  // event handlers before this returns, so callers must be ready for that.
  malloc_trim(0);
  ProcessMessages();
}

int RetornaMemoriaUsadaKB() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> campos = f.readAll().simplified().split(' ');
  if (campos.size() < 2) return 0;
  bool ok = false;
  // The second field is the resident size in pages: 2560 pages of 4096 bytes give 10240 KB. Any
  // failure to read it gives 0.
  const long long paginas = campos[1].toLongLong(&ok);
  const long pagina = sysconf(_SC_PAGESIZE);
  if (!ok || pagina <= 0) return 0;
  return static_cast<int>(paginas * pagina / 1024);
}

void ApagaArquivosExcedentes(const QString& Mascara, int QtdeManter) {
  // Wildcards work only in the file name; the folder part is taken literally and subfolders are
  // not searched.
  const QFileInfo mascara(Mascara);
  QDir pasta(mascara.path());
  QFileInfoList arquivos =
      pasta.entryInfoList({mascara.fileName()}, QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::NoSort);
  // A negative count is taken as 0, which deletes every file that matches.
  const qsizetype manter = std::max(QtdeManter, 0);
  if (arquivos.size() <= manter) return;
  // Newest first; equal times by name, so the choice does not depend on the listing.
  std::sort(arquivos.begin(), arquivos.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const QDateTime ta = a.lastModified(), tb = b.lastModified();
    if (ta != tb) return ta > tb;
    return a.fileName() > b.fileName();
  });
  for (qsizetype i = manter; i < arquivos.size(); ++i)
    if (!QFile::remove(arquivos[i].filePath())) qCWarning(lcQelUtils) << "could not delete" << arquivos[i].filePath();
}

// The same substitution as CodificaSenhaBD with the tables swapped, which makes each the inverse
// of the other.
QString DecodificaSenhaBD(const QString& Texto) { return Substitui(Texto, TabelaEmbaralhada(), TabelaSimples()); }

QString CodificaSenhaBD(const QString& Texto) { return Substitui(Texto, TabelaSimples(), TabelaEmbaralhada()); }
