// Masked forms of customers' personal data for listings and exports, by the session's brand.
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGerais.h"

namespace {

// Positions count from 1; a copy past the end takes what is there.
QString LgpdCopia(const QString& s, int inicio, int quantidade) {
  // A start outside the text gives an empty string, so a short phone number leaves a gap in its
  // mask instead of failing.
  if (inicio < 1 || inicio > s.size()) return QString();
  return s.mid(inicio - 1, quantidade);
}

QString LgpdSemCaracteres(QString s, const QString& caracteres) {
  for (QChar c : caracteres) s.remove(c);
  return s;
}

bool LgpdLetraOuDigito(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

}  // namespace

// Pads on the right and never cuts; a zero or negative count returns the text unchanged.
QString TdmFuncoesGerais::AcrescentaCaracteres(const QString& Texto, int Quantidade, QChar Caractere) {
  return Quantidade > 0 ? Texto + QString(Quantidade, Caractere) : Texto;
}

// Both sides are compared in upper case, so 'a' also counts 'A'.
int TdmFuncoesGerais::ContaCaractere(QChar Caractere, const QString& Texto) {
  int n = 0;
  const QChar alvo = Caractere.toUpper();
  for (QChar c : Texto)
    if (c.toUpper() == alvo) ++n;
  return n;
}

// AUDI keeps the first word and up to three stars, MBB the first word and the last initial, other
// brands the first word alone. "MARIA SILVA" becomes "MARIA ***" for AUDI, "MARIA S." for MBB and
// "MARIA" otherwise.
QString TdmFuncoesGerais::AjustaNomeClienteLGPD(const QString& pNome, const QString& sLcMarca) {
  if (sLcMarca == QLatin1String("AUDI")) {
    const int branco = pNome.indexOf(QLatin1Char(' '));
    if (branco < 0) return pNome;
    QString r = pNome.left(branco + 1);
    for (int i = branco + 1; i < pNome.size(); ++i) {
      const QChar c = pNome[i];
      r += LgpdLetraOuDigito(c) ? QChar('*') : c;
      // Stopping at the third star drops the rest of the name, so the result does not show its
      // length. Blanks are kept and not counted: "ANA DE SOUZA" gives "ANA ** *".
      if (ContaCaractere(QLatin1Char('*'), r) >= 3) break;
    }
    return r;
  }
  int inicio = 0;
  while (inicio < pNome.size() && pNome[inicio] == QLatin1Char(' ')) ++inicio;
  int fim = pNome.indexOf(QLatin1Char(' '), inicio);
  if (fim < 0) fim = pNome.size();
  QString r = pNome.mid(inicio, fim - inicio);
  if (sLcMarca == QLatin1String("MBB")) {
    // Trailing blanks must go first, or the last blank found would have no word after it to take
    // the initial from.
    QString semFim = pNome;
    while (semFim.endsWith(QLatin1Char(' '))) semFim.chop(1);
    const int ultimo = semFim.lastIndexOf(QLatin1Char(' '));
    if (ultimo >= 0) r += QLatin1Char(' ') + semFim.mid(ultimo + 1, 1) + QLatin1Char('.');
  }
  return r;
}

// Shows the last four characters, so "ABC1D23" becomes "***1D23"; a plate of four or fewer comes
// back whole.
QString TdmFuncoesGerais::AjustaPlacaLGPD(const QString& Placa) {
  if (Placa.size() <= 4) return Placa;
  return QString(Placa.size() - 4, QLatin1Char('*')) + Placa.right(4);
}

QString TdmFuncoesGerais::RetornaAnonimizado(const QString& sPbInformacao, TTipoCampoAnonimizacao iPbTipo) {
  // Without a session the brand is empty, so no brand rule applies: names and addresses come back
  // as given, the chassis empty.
  const QString B = Aplicacao ? Aplicacao->Marca() : QString();
  const QString K = Aplicacao ? Aplicacao->TipoMarca() : QString();
  const bool vwAutomoveis = B == QLatin1String("VW") && K == QLatin1String("A");
  const bool japones = B == QLatin1String("MITS") || B == QLatin1String("SUZU") || B == QLatin1String("SUZ");
  const bool leap = B == QLatin1String("LEAP");
  const QString& s = sPbInformacao;
  switch (iPbTipo) {
    case tcaEndereco:
      return vwAutomoveis ? QString() : s;
    case tcaNomes: {
      const int branco = s.indexOf(QLatin1Char(' '));
      if (vwAutomoveis) return branco < 0 ? s : s.left(branco);
      if (leap) return branco < 0 ? s : s.left(branco + 2);
      return s;
    }
    case tcaCPF: {
      if (japones) {
        // Punctuation goes and short numbers regain their leading zeros before masking, so the
        // kept ends are the right digits: "123.456.789-01" gives "123******01".
        QString t = LgpdSemCaracteres(s, QStringLiteral(".-/"));
        if (t.size() < 11) t = t.rightJustified(11, QLatin1Char('0'));
        return t.left(3) + QString(6, QLatin1Char('*')) + t.right(2);
      }
      if (leap) {
        QString t = s;
        // The positions count punctuation too, so "123.456.789-01" becomes "123.***.789-**"; those
        // past the end are skipped.
        for (int pos : {5, 6, 7, 13, 14})
          if (pos <= t.size()) t[pos - 1] = QLatin1Char('*');
        return t;
      }
      if (vwAutomoveis) {
        const QString t = LgpdSemCaracteres(s, QStringLiteral(".-/"));
        if (t.isEmpty()) return QString();
        const int ocultos = std::max(0, static_cast<int>(t.size()) - 4);
        return FormataCNPJCPF(QString(ocultos, QLatin1Char('X')) + t.right(4));
      }
      return s;
    }
    case tcaFoneCelular: {
      // A number already ending in XX is taken as masked and comes back empty.
      if (s.isEmpty() || s.right(2) == QLatin1String("XX")) return QString();
      const QString base = s.startsWith(QLatin1Char('(')) ? s : s.mid(4);
      const QString T = LgpdSemCaracteres(base, QStringLiteral("()- "));
      if (T.isEmpty()) return QString();
      if (japones) {
        // Eight digits such as 34567890 give "XX56-78XX".
        if (T.size() == 8) return "XX" + LgpdCopia(T, 3, 2) + "-" + LgpdCopia(T, 5, 2) + "XX";
        return "XXX" + LgpdCopia(T, 4, 2) + "-" + LgpdCopia(T, 6, 2) + "XX";
      }
      if (vwAutomoveis) {
        if (T.size() == 8) return "XXXX-" + LgpdCopia(T, 5, 4);
        return "XXXXX-" + LgpdCopia(T, 6, 4);
      }
      return T;
    }
    case tcaPlacaVeiculo: {
      if (!vwAutomoveis && !leap) return s;
      const QString P = LgpdSemCaracteres(s, QStringLiteral("- "));
      const int ocultos = std::max(0, static_cast<int>(P.size()) - 4);
      return QString(ocultos, QLatin1Char('*')) + "-" + P.right(4);
    }
    case tcaChassi:
      // Two characters, twelve stars, characters 15 and 16 and a last star keep the 17 places of a
      // full chassis number.
      if (japones) return LgpdCopia(s, 1, 2) + QString(12, QLatin1Char('*')) + LgpdCopia(s, 15, 2) + "*";
      if (B == QLatin1String("VW")) return s;
      return QString();
  }
  return QString();
}
