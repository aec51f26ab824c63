/*
 * Reduces text to a limited set of characters and rates passwords. NormalizaTexto does the main
 * work: it returns ordinary text merely trimmed, and otherwise repairs a few misread letter pairs,
 * replaces each character outside the set and trims the result. LimpaTexto and
 * NormalizaTextoUnicode go through it, while RemoveAcentos has its own tables and keeps the length
 * of the text. VerificaForcaSenha adds up points from the Tem... tests.
 */
#include "util/QelTexto.h"

#include <array>
#include <cstring>

namespace {

bool EhLetraOuDigitoASCII(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Blanks and control characters at both ends go (the platform's Trim).
QString AparaBrancos(const QString& s) {
  // The two ends close in on each other, so a text of blanks alone gives an empty result. A
  // no-break space is above ' ' and stays.
  qsizetype ini = 0;
  qsizetype fim = s.size();
  while (ini < fim && s.at(ini).unicode() <= ' ') ++ini;
  while (fim > ini && s.at(fim - 1).unicode() <= ' ') --fim;
  return s.mid(ini, fim - ini);
}

// The plain letter of an accented Latin-1 letter; a null QChar when there is none.
QChar LetraSemAcento(QChar c) {
  // The two strings are paired by position and must keep the same length and order: É is at index
  // 7, where the second string has E.
  static const QString comAcento = QStringLiteral("ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜàáâãäçèéêëìíîïñòóôõöùúûü");
  static const QString semAcento = QStringLiteral("AAAAACEEEEIIIINOOOOOUUUUaaaaaceeeeiiiinooooouuuu");
  const qsizetype i = comAcento.indexOf(c);
  return i >= 0 ? semAcento.at(i) : QChar();
}

// Teste is a plain function pointer, so the lambdas passed here cannot capture anything.
bool Contem(const QString& Texto, bool (*Teste)(char16_t)) {
  for (QChar c : Texto)
    if (Teste(c.unicode())) return true;
  return false;
}

// The ASCII characters that NormalizaTexto keeps as they are whatever it is told: letters,
// digits, the blank and the signs.
bool MantidoASCII(char16_t u) {
  // Built once, on first use. The signs must match sinais in NormalizaTexto, or the short path
  // there would give another result than the full one.
  static const auto tabela = [] {
    std::array<bool, 128> t{};
    for (char16_t c = 0; c < 128; ++c)
      t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             std::strchr("\"!@#$%*()_+-=\\,.;/[]|<>:?{} ", int(c)) != nullptr;
    // strchr also finds the terminating zero of its string, which would mark character 0 as kept.
    t[0] = false;
    return t;
  }();
  return u < 128 && tabela[u];
}

}  // namespace

QString NormalizaTexto(const QString& Texto, const QString& Permitidos, bool ManterEComercial) {
  // The usual text (every character kept as it is, none beginning a pair to repair) is only
  // trimmed. The result of an empty text is an empty text, never a null one.
  if (Texto.isEmpty()) return QStringLiteral("");
  {
    // Ã (0x00C3) rules out the short path even when Permitidos has it, because it may begin one of
    // the pairs repaired below.
    bool comoEsta = true;
    for (QChar c : Texto)
      if (!MantidoASCII(c.unicode()) && (c.unicode() == 0x00C3 || !Permitidos.contains(c))) {
        comoEsta = false;
        break;
      }
    if (comoEsta) return AparaBrancos(Texto);
  }
  QString texto = Texto;
  // These pairs are what UTF-8 letters look like when read as a single-byte encoding. They must go
  // before the loop, which would handle the two halves separately: "aÃ§Ã£o" becomes "acao", not
  // "aA A o". The last pair gives Ç, which the loop turns into C unless it is permitted.
  texto.replace(QStringLiteral("Ã§"), QStringLiteral("c"));
  texto.replace(QStringLiteral("Ã£"), QStringLiteral("a"));
  texto.replace(QStringLiteral("Ãº"), QStringLiteral("u"));
  texto.replace(QStringLiteral("Ã‡"), QStringLiteral("Ç"));

  static const QString sinais = QStringLiteral("\"!@#$%*()_+-=\\,.;/[]|<>:?{} ");
  QString r;
  r.reserve(texto.size());
  for (QChar c : texto) {
    // Permitted characters are tested first, so an accented letter or an ampersand listed there
    // escapes the replacements below.
    if (EhLetraOuDigitoASCII(c) || sinais.contains(c) || Permitidos.contains(c)) {
      r += c;
    } else if (c == QLatin1Char('&')) {
      r += ManterEComercial ? QLatin1Char('&') : QLatin1Char('e');
    } else if (c == QLatin1Char('\'')) {
      r += QLatin1Char('"');
    } else if (c == QChar(0x00AA)) {  // ª
      r += QLatin1Char('a');
    } else if (c == QChar(0x00BA)) {  // º
      r += QLatin1Char('o');
    } else {
      const QChar letra = LetraSemAcento(c);
      // A character without a plain letter becomes a blank, so words on either side of a line
      // break or tab stay apart.
      r += letra.isNull() ? QLatin1Char(' ') : letra;
    }
  }
  // Trimmed last, so blanks produced by replacements at the ends go too.
  return AparaBrancos(r);
}

QString NormalizaTextoUnicode(const QString& Texto, const QString& Permitidos, bool ManterEComercial) {
  return NormalizaTexto(Texto, Permitidos, ManterEComercial);
}

// Nothing extra is permitted and the ampersand becomes "e": "Irmãos & Filhos" gives "Irmaos e
// Filhos".
QString LimpaTexto(const QString& Texto) { return NormalizaTextoUnicode(Texto, QString(), false); }

QString RemoveAcentos(const QString& Texto) {
  static const QString permitidos =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.:;-\\/[]()*,@_");
  static const QString comAcento = QStringLiteral("àáâãÀÁÂÃéêÉÊíÍóôõÓÔÕúÚçÇ");
  static const QString semAcento = QStringLiteral("aaaaAAAAeeEEiIoooOOOuUcC");
  QString r;
  r.reserve(Texto.size());
  for (QChar c : Texto) {
    // One character out for each one in, without trimming. Accented letters missing from this
    // shorter table, such as ü or ñ, become blanks.
    const qsizetype i = comAcento.indexOf(c);
    if (i >= 0)
      r += semAcento.at(i);
    else if (permitidos.contains(c))
      r += c;
    else
      r += QLatin1Char(' ');
  }
  return r;
}

bool TemCaracterEspecial(const QString& Texto) {
  static const QString especiais = QStringLiteral("!-,.@#$%¨&*()_;:?/\\]}{[=+");
  for (QChar c : Texto)
    if (especiais.contains(c)) return true;
  return false;
}

bool TemNumero(const QString& Texto) {
  return Contem(Texto, [](char16_t u) { return u >= '0' && u <= '9'; });
}

bool TemMaiuscula(const QString& Texto) {
  // ASCII capitals only: É does not count.
  return Contem(Texto, [](char16_t u) { return u >= 'A' && u <= 'Z'; });
}

bool TemMinuscula(const QString& Texto) {
  return Contem(Texto, [](char16_t u) { return u >= 'a' && u <= 'z'; });
}

int VerificaForcaSenha(const QString& Senha) {
  if (Senha.size() <= 6) return 0;
  // Seven characters give 10 points, eight or more 20, and each kind of character present adds 20.
  // "Abcdef1!" reaches 100 and returns 2; "Abcdef1" has 10 + 60 = 70 and returns 1; "abcdef12" has
  // 20 + 40 = 60 and returns 0. A password of seven can reach 90 at most, so never 2.
  int pontos = Senha.size() == 7 ? 10 : 20;
  if (TemCaracterEspecial(Senha)) pontos += 20;
  if (TemMaiuscula(Senha)) pontos += 20;
  if (TemMinuscula(Senha)) pontos += 20;
  if (TemNumero(Senha)) pontos += 20;
  if (pontos == 100) return 2;
  if (pontos > 69) return 1;
  return 0;
}
