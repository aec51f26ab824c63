/*
 * Rewrites a statement's text in a single left-to-right pass. The scanner copies quoted text,
 * comments and "::" through unchanged and looks up a parameter when it meets a lone colon. The
 * nested-SELECT test is a separate text search that neither calls nor depends on the rewriting.
 */
#include "parts/InlineParametros.h"

#include "platform/data/Param.h"

namespace {

bool CaracterNome(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

QString Literal(const QString& valor) {
  QString v = valor;
  v.replace(QLatin1String("'"), QLatin1String("''"));
  // Doubling comes before the outer quotes are added, so D'agua becomes 'D''agua' and the added
  // quotes stay single.
  return u'\'' + v + u'\'';
}

}  // namespace

QString InlineParametrosSQLServer(const QString& Texto, const TParams& Parametros, int* Inlinados) {
  QString saida;
  saida.reserve(Texto.size() + 64);
  int inlinados = 0;
  const int n = static_cast<int>(Texto.size());
  int i = 0;
  while (i < n) {
    const QChar c = Texto.at(i);
    // Quoted literal or quoted name: copied whole, a doubled quote stays inside.
    if (c == u'\'' || c == u'"') {
      int j = i + 1;
      while (j < n) {
        if (Texto.at(j) == c) {
          if (j + 1 < n && Texto.at(j + 1) == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Steps past the closing quote. With no closing quote j is already n, and the limit keeps
      // the copy inside the text.
      j = qMin(j + 1, n);
      saida += QStringView(Texto).mid(i, j - i);
      i = j;
      continue;
    }
    if (c == u'/' && i + 1 < n && Texto.at(i + 1) == u'*') {
      const int fim = Texto.indexOf(QLatin1String("*/"), i + 2);
      const int j = fim < 0 ? n : fim + 2;
      saida += QStringView(Texto).mid(i, j - i);
      i = j;
      continue;
    }
    if (c == u'-' && i + 1 < n && Texto.at(i + 1) == u'-') {
      const int fim = Texto.indexOf(u'\n', i);
      // The line break is left for the next turn, which copies it as an ordinary character.
      const int j = fim < 0 ? n : fim;
      saida += QStringView(Texto).mid(i, j - i);
      i = j;
      continue;
    }
    if (c == u':') {
      if (i + 1 < n && Texto.at(i + 1) == u':') {
        saida += QLatin1String("::");
        i += 2;
        continue;
      }
      int j = i + 1;
      while (j < n && CaracterNome(Texto.at(j))) ++j;
      const QString nome = Texto.mid(i + 1, j - i - 1);
      const TParam* p = nome.isEmpty() ? nullptr : Parametros.FindParam(nome);
      if (p && !p->IsNull() && !p->AsString().isEmpty()) {
        saida += QLatin1String("/*") + p->Name() + QLatin1String("*/") + Literal(p->AsString());
        ++inlinados;
      } else {
        saida += QStringView(Texto).mid(i, j - i);
      }
      // Scanning resumes after the reference in the source text, so the value just written is not
      // read again.
      i = j;
      continue;
    }
    saida += c;
    ++i;
  }
  if (Inlinados) *Inlinados = inlinados;
  return saida;
}

bool TemSelectAninhado(const QString& Texto) {
  const int primeiro = Texto.indexOf(QLatin1String("SELECT"), 0, Qt::CaseInsensitive);
  // The second search starts 6 characters on, the length of SELECT, so the first match is not
  // found twice.
  return primeiro >= 0 && Texto.indexOf(QLatin1String("SELECT"), primeiro + 6, Qt::CaseInsensitive) >= 0;
}
