// The utility library behind the DLL_ call interface; the rules are documented in ZbUtils01.h.

#include "platform/libs/ZbUtils01/ZbUtils01.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <string>

#include "platform/ui/Dialogs.h"

namespace {

// Julian Day Number of 30/12/1899, day 0 of TDateTime.
constexpr qint64 kJdnDiaZero = 2415019;
constexpr qint64 kMsPorDia = 86400000;

// ---- Texts across the interface ----

QString LeTexto(const char16_t* p) { return p ? QString::fromUtf16(p) : QString(); }

// Each call overwrites the thread's buffer and ends the life of the previous result. The callers
// turn their arguments into QString copies first, which is why an earlier result may be passed
// back in.
const char16_t* Devolve(const QString& s) {
  thread_local std::u16string tBuffer;
  tBuffer.assign(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
  return tBuffer.c_str();
}

// ---- Date values ----

struct TDataDecodificada {
  QDate Dia;
  int Hora = 0, Minuto = 0, Segundo = 0;
};

// The upper and lower bounds keep each accepted year within the four digits that the text forms
// write.
bool AnoValido(const QDate& d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999; }

// The calendar day of a value (trunc of the value); false for NaN and out-of-range values.
bool DiaDoValor(double v, QDate& dia) {
  // The limit keeps the cast to an integer defined and is wider than the year range, which
  // AnoValido enforces afterwards: 31/12/9999 is day 2958465.
  if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return false;
  // Truncation goes towards zero, so -1.25 belongs to day -1, 29/12/1899. Rounding down would give
  // the day before.
  dia = QDate::fromJulianDay(kJdnDiaZero + static_cast<qint64>(std::trunc(v)));
  return AnoValido(dia);
}

// Day and time of a value, the time rounded to the millisecond (a rounding up to midnight
// moves to the next day) and then cut to the second.
bool Decodifica(double v, TDataDecodificada& r) {
  if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return false;
  const double dia = std::trunc(v);
  // The absolute value makes the fraction count forward on negative days too: -1.25 is 29/12/1899
  // at 06:00.
  qint64 ms = std::llround(std::fabs(v - dia) * static_cast<double>(kMsPorDia));
  qint64 diaNum = static_cast<qint64>(dia);
  // A value such as 45352.999999999 rounds to a full 86400000 ms and becomes 00:00:00 of day
  // 45353. Without the carry the hour would be 24.
  if (ms >= kMsPorDia) {
    ms -= kMsPorDia;
    ++diaNum;
  }
  r.Dia = QDate::fromJulianDay(kJdnDiaZero + diaNum);
  if (!AnoValido(r.Dia)) return false;
  // Integer division drops the milliseconds: 3723999 ms give 3723 s, that is 01:02:03.
  const qint64 seg = ms / 1000;
  r.Hora = static_cast<int>(seg / 3600);
  r.Minuto = static_cast<int>(seg / 60 % 60);
  r.Segundo = static_cast<int>(seg % 60);
  return true;
}

// The value of a day with a time fraction (0 <= fracao < 1), by the TDateTime sign rule.
double Codifica(const QDate& dia, double fracao) {
  const double d = static_cast<double>(dia.toJulianDay() - kJdnDiaZero);
  // Before day 0 the fraction is subtracted: day -1 at 06:00 is -1.25. Adding it would give -0.75,
  // which truncates to day 0.
  return d >= 0 ? d + fracao : d - fracao;
}

// The counterpart of Codifica. Together they carry the time of day across a change of sign.
double FracaoDoValor(double v) { return std::fabs(v - std::trunc(v)); }

// Works on a running month count, so year changes need no special case. For 31/01/2024 plus 1 the
// count is 2024 * 12 + 0 + 1 = 24289, which is year 2024, month 2, and the day is cut from 31 to
// 29.
QDate SomaMesesDia(const QDate& dia, qint64 meses) {
  const qint64 total = static_cast<qint64>(dia.year()) * 12 + (dia.month() - 1) + meses;
  // 12 is January of year 1 and the upper bound is December 9999. Outside them the result is an
  // invalid date, which callers must test. The check also keeps the division and remainder below
  // on positive numbers.
  if (total < 12 || total > 9999LL * 12 + 11) return QDate();
  const int ano = static_cast<int>(total / 12);
  const int mes = static_cast<int>(total % 12) + 1;
  const QDate primeiro(ano, mes, 1);
  return QDate(ano, mes, std::min(dia.day(), primeiro.daysInMonth()));
}

// Padding only lengthens: 7 becomes "07", and a longer number is not cut.
QString DoisDig(int v) { return QString::number(v).rightJustified(2, u'0'); }
QString QuatroDig(int v) { return QString::number(v).rightJustified(4, u'0'); }

QString TextoDma(const QDate& d) { return DoisDig(d.day()) + u'/' + DoisDig(d.month()) + u'/' + QuatroDig(d.year()); }

// Day-month-year text: d/m/yyyy with "/", "-" or "." and an optional time that is ignored.
bool LeDma(const QString& texto, QDate& dia) {
  // The \2 demands the same separator twice, so "1/2/2024" matches and "1/2-2024" does not. Groups
  // 5 to 7 are the optional time.
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*(\d{1,2})([/.\-])(\d{1,2})\2(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
  const auto m = re.match(texto);
  if (!m.hasMatch()) return false;
  // The time does not reach the result, but it must be a possible one: "01/02/2024 24:00" is
  // refused.
  if (m.capturedLength(5) > 0) {
    if (m.captured(5).toInt() > 23 || m.captured(6).toInt() > 59) return false;
    if (m.capturedLength(7) > 0 && m.captured(7).toInt() > 59) return false;
  }
  // The pattern only checks digits. A day that does not exist, such as 30/02/2024, gives an
  // invalid QDate and is refused by AnoValido.
  dia = QDate(m.captured(4).toInt(), m.captured(3).toInt(), m.captured(1).toInt());
  return AnoValido(dia);
}

// Year-month text "yyyymm": the month count year * 12 + month - 1.
bool LeAnoMes(const QString& texto, qint64& meses) {
  static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{4})(\d{2})\s*$)"));
  const auto m = re.match(texto);
  if (!m.hasMatch()) return false;
  const int ano = m.captured(1).toInt();
  const int mes = m.captured(2).toInt();
  // The month must be checked before the count is built, or "202413" would pass as January 2025.
  if (ano < 1 || mes < 1 || mes > 12) return false;
  meses = static_cast<qint64>(ano) * 12 + mes - 1;
  return true;
}

QString TextoAnoMes(const QDate& d) { return QuatroDig(d.year()) + DoisDig(d.month()); }

// ---- Date literals ----

enum class TBanco { Interbase, Oracle, SqlServer, Db2 };

// An empty or unknown name falls to the Interbase form, so no caller gets an error for it.
TBanco Banco(const QString& nome) {
  const QString n = nome.trimmed().toUpper();
  if (n == u"ORACLE") return TBanco::Oracle;
  if (n == u"SQLSERVER") return TBanco::SqlServer;
  if (n == u"DB2") return TBanco::Db2;
  return TBanco::Interbase;
}

QString Iso(const QDate& d) { return QuatroDig(d.year()) + u'-' + DoisDig(d.month()) + u'-' + DoisDig(d.day()); }

// Expects a date already accepted by DiaDoValor. SQL Server's style 112 takes the digits without
// separators, which is why that branch does not use Iso.
QString LiteralData(const QDate& d, TBanco banco) {
  switch (banco) {
    case TBanco::Oracle:
      return QStringLiteral("TO_DATE('%1','DD/MM/YYYY')").arg(TextoDma(d));
    case TBanco::SqlServer:
      return QStringLiteral("CONVERT(DATETIME,'%1%2%3',112)")
          .arg(QuatroDig(d.year()), DoisDig(d.month()), DoisDig(d.day()));
    case TBanco::Db2:
      return QStringLiteral("DATE('%1')").arg(Iso(d));
    case TBanco::Interbase:
      break;
  }
  return QStringLiteral("CAST('%1' AS DATE)").arg(Iso(d));
}

// Takes the decoded form, so rounding and the carry to the next day are already settled and date
// and time agree.
QString LiteralDataHora(const TDataDecodificada& v, TBanco banco) {
  const QDate& d = v.Dia;
  const QString h = DoisDig(v.Hora), n = DoisDig(v.Minuto), s = DoisDig(v.Segundo);
  switch (banco) {
    case TBanco::Oracle:
      return QStringLiteral("TO_DATE('%1 %2:%3:%4','DD/MM/YYYY HH24:MI:SS')").arg(TextoDma(d), h, n, s);
    case TBanco::SqlServer:
      return QStringLiteral("CONVERT(DATETIME,'%1T%2:%3:%4',126)").arg(Iso(d), h, n, s);
    case TBanco::Db2:
      return QStringLiteral("TIMESTAMP('%1-%2.%3.%4')").arg(Iso(d), h, n, s);
    case TBanco::Interbase:
      break;
  }
  return QStringLiteral("CAST('%1 %2:%3:%4' AS TIMESTAMP)").arg(Iso(d), h, n, s);
}

// ---- Cipher ----

std::mutex gMutexChave;
// Read and written only while gMutexChave is held.
QByteArray gChaveDefinida;  // empty: not set, the default applies

// Returns a copy, so the lock is released before any ciphering and a key change meanwhile does not
// affect a running operation. The environment is read again on each call that finds no key set.
QByteArray ChaveAtual() {
  {
    std::lock_guard<std::mutex> trava(gMutexChave);
    if (!gChaveDefinida.isEmpty()) return gChaveDefinida;
  }
  const QString env = qEnvironmentVariable("QUARN_CHAVE_CRIPT");
  if (!env.isEmpty()) return env.toUtf8();
  return QByteArrayLiteral("ZbUtils01");
}

// Bytes of tag in front of the enciphered text. Cifra and Decifra both split at this length, so
// changing it makes texts already stored unreadable.
constexpr int kTamanhoEtiqueta = 8;

// The leading zero byte keeps the tag's input apart from that of the key stream blocks, which
// starts with 1 under the same key.
QByteArray Etiqueta(const QByteArray& chave, const QByteArray& texto) {
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, chave);
  mac.addData(QByteArray(1, '\x00'));
  mac.addData(texto);
  return mac.result().left(kTamanhoEtiqueta);
}

// XOR is its own inverse, so the same call enciphers and deciphers in place, given the same key
// and tag. The tag enters each block, which makes the stream depend on the text.
void AplicaFluxo(const QByteArray& chave, const QByteArray& etiqueta, QByteArray& dados) {
  QByteArray bloco;
  for (qsizetype i = 0; i < dados.size(); ++i) {
    const qsizetype pos = i % 32;
    // One HMAC-SHA-256 result serves 32 bytes: byte 40 uses block 1 at position 8.
    if (pos == 0) {
      const quint32 contador = static_cast<quint32>(i / 32);
      QByteArray entrada(1, '\x01');
      entrada += etiqueta;
      // Writes the counter with its highest byte first: 258 becomes 00 00 01 02.
      for (int b = 3; b >= 0; --b) entrada += static_cast<char>((contador >> (8 * b)) & 0xFF);
      bloco = QMessageAuthenticationCode::hash(entrada, chave, QCryptographicHash::Sha256);
    }
    dados[i] = static_cast<char>(dados[i] ^ bloco[pos]);
  }
}

QString Cifra(const QString& texto) {
  if (texto.isEmpty()) return QString();
  const QByteArray chave = ChaveAtual();
  QByteArray dados = texto.toUtf8();
  // The tag must be taken from the plain bytes, before AplicaFluxo overwrites them. Three bytes of
  // text become 11 with the tag, or 16 base64 characters.
  const QByteArray etiqueta = Etiqueta(chave, dados);
  AplicaFluxo(chave, etiqueta, dados);
  return QString::fromLatin1((etiqueta + dados).toBase64());
}

QString Decifra(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return QString();
  // Characters outside ASCII are refused before the Latin-1 conversion, which would replace those
  // it cannot represent.
  for (QChar c : t)
    if (c.unicode() > 127) return QString();
  // With this option a foreign character makes decoding fail. By default Qt would skip it.
  const auto lido = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Cifra puts at least one byte after the tag, so a bare tag is not a valid form.
  if (!lido || lido.decoded.size() <= kTamanhoEtiqueta) return QString();
  const QByteArray chave = ChaveAtual();
  const QByteArray etiqueta = lido.decoded.left(kTamanhoEtiqueta);
  QByteArray dados = lido.decoded.mid(kTamanhoEtiqueta);
  AplicaFluxo(chave, etiqueta, dados);
  // The tag can only be checked after deciphering, since it covers the plain bytes. Another key or
  // an altered text gives a different one.
  if (Etiqueta(chave, dados) != etiqueta) return QString();
  QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion runs when the result is assigned to the QString, so hasError has to be asked
  // after this line.
  QString resultado = decodificador(dados);
  if (decodificador.hasError()) return QString();
  return resultado;
}

// Only the listed values are cast to the enumeration.
TMsgDlgType TipoDialogo(int32_t tipo) {
  switch (tipo) {
    case mtWarning:
    case mtError:
    case mtInformation:
    case mtConfirmation:
      return static_cast<TMsgDlgType>(tipo);
    default:
      return mtCustom;
  }
}

}  // namespace

extern "C" {

const char16_t* DLL_DataPSql(ZbDateTime Data, const char16_t* BancoDados) {
  const TBanco banco = Banco(LeTexto(BancoDados));
  QDate d;
  if (!DiaDoValor(Data, d)) return Devolve(QString());
  return Devolve(LiteralData(d, banco));
}

// Unlike DLL_DataPSql, which cuts the time off, this rounds it first, so a value within half a
// millisecond of midnight yields the next day.
const char16_t* DLL_DataHoraPSql(ZbDateTime DataHora, const char16_t* BancoDados) {
  const TBanco banco = Banco(LeTexto(BancoDados));
  TDataDecodificada v;
  if (!Decodifica(DataHora, v)) return Devolve(QString());
  return Devolve(LiteralDataHora(v, banco));
}

const char16_t* DLL_DataPAm(ZbDateTime Data) {
  QDate d;
  if (!DiaDoValor(Data, d)) return Devolve(QString());
  return Devolve(TextoAnoMes(d));
}

int32_t DLL_DmaPAmd(const char16_t* Texto) {
  QDate d;
  if (!LeDma(LeTexto(Texto), d)) return 0;
  // Packs the date into decimal digits: 15/03/2024 gives 20240315. A valid date is never 0, so 0
  // marks bad input.
  return d.year() * 10000 + d.month() * 100 + d.day();
}

const char16_t* DLL_AmPMesAno(const char16_t* Texto) {
  qint64 meses = 0;
  if (!LeAnoMes(LeTexto(Texto), meses)) return Devolve(QString());
  // "202403" is read as month count 24290; the remainder by 12 is 2, hence month 3, and the
  // quotient is 2024.
  return Devolve(DoisDig(static_cast<int>(meses % 12) + 1) + u'/' + QuatroDig(static_cast<int>(meses / 12)));
}

ZbDateTime DLL_SomaMes(ZbDateTime Data, int32_t Meses) {
  QDate d;
  if (!DiaDoValor(Data, d)) return 0;
  const QDate r = SomaMesesDia(d, Meses);
  if (!r.isValid()) return 0;
  // 45322.25, 31/01/2024 at 06:00, plus one month gives 45351.25, 29/02/2024 at 06:00.
  return Codifica(r, FracaoDoValor(Data));
}

ZbDateTime DLL_SomaAno(ZbDateTime Data, int32_t Anos) {
  // The product is formed in 64 bits and clamped to what DLL_SomaMes accepts. A clamped count
  // still leads outside the years 1 to 9999, so the result is 0 and not a wrapped date.
  const qint64 meses = std::clamp<qint64>(static_cast<qint64>(Anos) * 12, INT32_MIN, INT32_MAX);
  return DLL_SomaMes(Data, static_cast<int32_t>(meses));
}

const char16_t* DLL_SomaMesAnoMes(const char16_t* AnoMes, int32_t Meses) {
  qint64 meses = 0;
  if (!LeAnoMes(LeTexto(AnoMes), meses)) return Devolve(QString());
  // Day 1 exists in each month, so nothing is cut: "202411" plus 3 gives "202502".
  const QDate r = SomaMesesDia(QDate(static_cast<int>(meses / 12), static_cast<int>(meses % 12) + 1, 1), Meses);
  if (!r.isValid()) return Devolve(QString());
  return Devolve(TextoAnoMes(r));
}

int32_t DLL_DifMes(ZbDateTime Data1, ZbDateTime Data2) {
  QDate d1, d2;
  if (!DiaDoValor(Data1, d1) || !DiaDoValor(Data2, d2)) return 0;
  // 01/03/2024 against 31/12/2023 gives 12 + (3 - 12) = 3.
  return (d1.year() - d2.year()) * 12 + (d1.month() - d2.month());
}

bool DLL_IsDate(const char16_t* Texto) {
  QDate d;
  return LeDma(LeTexto(Texto), d);
}

bool DLL_IsNumber(const char16_t* Texto) {
  // "12," and ",5" pass. A lone "," fails for lack of a digit, and "1.234,56" fails because only
  // one separator is allowed.
  static const QRegularExpression re(QStringLiteral(R"(^\s*[+\-]?(?:\d+(?:[.,]\d*)?|[.,]\d+)\s*$)"));
  return re.match(LeTexto(Texto)).hasMatch();
}

int32_t DLL_NumStr(const char16_t* Texto, char16_t Caractere) {
  return static_cast<int32_t>(LeTexto(Texto).count(QChar(Caractere)));
}

const char16_t* DLL_RetiraStrings(const char16_t* Caractere, const char16_t* Texto) {
  const QString c = LeTexto(Caractere);
  QString t = LeTexto(Texto);
  if (!c.isEmpty()) t.remove(c);
  return Devolve(t);
}

int32_t DLL_Ano(ZbDateTime Data) {
  QDate d;
  return DiaDoValor(Data, d) ? d.year() : 0;
}

int32_t DLL_Mes(ZbDateTime Data) {
  QDate d;
  return DiaDoValor(Data, d) ? d.month() : 0;
}

int32_t DLL_Juliano(ZbDateTime Data) {
  QDate d;
  // Saturday 02/03/2024 has day number 2460372; plus 2 it is 2460374, which divides by 7 without
  // remainder.
  return DiaDoValor(Data, d) ? static_cast<int32_t>(d.toJulianDay() + 2) : 0;
}

int32_t DLL_DataJuliana(ZbDateTime Data) {
  QDate d;
  return DiaDoValor(Data, d) ? static_cast<int32_t>(d.toJulianDay()) : 0;
}

const char16_t* DLL_UltimoDiaStr(const char16_t* Texto) {
  QDate d;
  if (!LeDma(LeTexto(Texto), d)) return Devolve(QString());
  // Any time in the text is lost and the day is padded: "10/2/2024 08:30" gives "29/02/2024".
  return Devolve(TextoDma(QDate(d.year(), d.month(), d.daysInMonth())));
}

ZbDateTime DLL_UltimoDiaTdt(ZbDateTime Data) {
  QDate d;
  if (!DiaDoValor(Data, d)) return 0;
  // The result is midnight at the start of the last day, so later hours of that day compare
  // greater than it.
  return Codifica(QDate(d.year(), d.month(), d.daysInMonth()), 0);
}

const char16_t* DLL_PrimeiroDiaStr(const char16_t* Texto) {
  QDate d;
  if (!LeDma(LeTexto(Texto), d)) return Devolve(QString());
  return Devolve(TextoDma(QDate(d.year(), d.month(), 1)));
}

ZbDateTime DLL_PrimeiroDiaTdt(ZbDateTime Data) {
  QDate d;
  if (!DiaDoValor(Data, d)) return 0;
  return Codifica(QDate(d.year(), d.month(), 1), 0);
}

const char16_t* DLL_Cript(const char16_t* Texto) { return Devolve(Cifra(LeTexto(Texto))); }

// An empty result for a text that is not blank means it could not be deciphered, since Cifra gives
// an empty text only for an empty one.
const char16_t* DLL_DeCript(const char16_t* Texto) { return Devolve(Decifra(LeTexto(Texto))); }

int32_t DLL_MessageDlgTimmer(const char16_t* Mensagem, int32_t Tipo, uint32_t Botoes, int32_t P4, int32_t P5,
                             uint8_t P6) {
  (void)P5;
  (void)P6;
  // An exception must not leave a C function, so a failure of the dialog service is answered with
  // mrNone, as if no button had been chosen.
  try {
    return DialogService().TimedMessage(LeTexto(Mensagem), TipoDialogo(Tipo), Botoes, P4);
  } catch (const std::exception&) {
    return mrNone;
  }
}

void DLL_DefineChaveCript(const char16_t* Chave) {
  // The text is converted before the lock is taken, which keeps the locked part to the assignment.
  // Texts enciphered under the former key no longer decipher once the effective key differs.
  const QByteArray chave = LeTexto(Chave).toUtf8();
  std::lock_guard<std::mutex> trava(gMutexChave);
  gChaveDefinida = chave;
}

}  // extern "C"
