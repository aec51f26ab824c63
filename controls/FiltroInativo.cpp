/*
 * Adds to a SELECT the conditions that hide inactive rows, working on the text alone.
 * PalavrasDoTopo finds the clause keywords that belong to the statement itself, LeTabelasFrom cuts
 * the FROM list into tables and aliases, and InsereFiltroInativo asks the caller's TemColuna about
 * each table and splices the conditions in. Searching is done in an upper-cased copy while the
 * cuts are made in the original, so both must keep the same length. SQLColunaInativo supplies the
 * catalog query with which a caller can answer TemColuna.
 */
#include "controls/FiltroInativo.h"

namespace {

// Upper case character by character, so that positions in it are positions in the original.
QString Maiusculas(const QString& s) {
  QString r = s;
  // QString::toUpper may lengthen a text (ß becomes SS) and shift what follows; QChar::toUpper
  // gives one character for one.
  for (QChar& c : r) c = c.toUpper();
  return r;
}

bool EhBranco(QChar c) { return c.unicode() <= ' '; }

QString TrimLeft(const QString& s) {
  int i = 0;
  while (i < s.size() && EhBranco(s.at(i))) ++i;
  return s.mid(i);
}

QString Trim(const QString& s) {
  int i = 0, f = s.size();
  while (i < f && EhBranco(s.at(i))) ++i;
  while (f > i && EhBranco(s.at(f - 1))) --f;
  return s.mid(i, f - i);
}

// The text from 0-based position a, count characters (nothing for a negative count).
QString Copia(const QString& s, int a, int count) { return count <= 0 ? QString() : s.mid(a, count); }

QString RemovePrimeira(const QString& s, const QString& parte) {
  if (parte.isEmpty()) return s;
  const int i = s.indexOf(parte);
  if (i < 0) return s;
  return s.left(i) + s.mid(i + parte.size());
}

bool EhLetraDeNome(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '.'; }

// A keyword of the statement itself: outside quotes and parentheses, a whole word.
struct TPalavraTopo {
  QString Palavra;  // FROM, WHERE, GROUP, ORDER or UNION
  int Posicao;
};

// Walks the upper-cased text once and returns the keywords in order of position. Quoted texts and
// both kinds of SQL comment are jumped over, and nivel counts open parentheses, so words of a
// sub-select are ignored.
std::vector<TPalavraTopo> PalavrasDoTopo(const QString& U) {
  static const char* const kPalavras[] = {"FROM", "WHERE", "GROUP", "ORDER", "UNION"};
  std::vector<TPalavraTopo> r;
  int nivel = 0;
  const int n = U.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = U.at(i);
    if (c == '\'' || c == '"') {
      // A quoted text or name: a doubled quote stays inside it.
      for (++i; i < n; ++i) {
        if (U.at(i) != c) continue;
        if (i + 1 < n && U.at(i + 1) == c) {
          ++i;
          continue;
        }
        break;
      }
      continue;
    }
    if (c == '-' && i + 1 < n && U.at(i + 1) == '-') {
      while (i < n && U.at(i) != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && U.at(i + 1) == '*') {
      const int fim = U.indexOf(QLatin1String("*/"), i + 2);
      // Stops on the closing slash, which the loop's ++i then passes; an unclosed comment ends the
      // scan.
      i = fim < 0 ? n : fim + 1;
      continue;
    }
    if (c == '(') {
      ++nivel;
      continue;
    }
    if (c == ')') {
      if (nivel > 0) --nivel;
      continue;
    }
    // A keyword must start a word: XFROM and T.ORDER are passed over, because letters, digits, _,
    // $ and the dot count as part of a name.
    if (nivel > 0 || !c.isLetter() || (i > 0 && EhLetraDeNome(U.at(i - 1)))) continue;
    for (const char* p : kPalavras) {
      const QLatin1String palavra(p);
      if (!QStringView(U).mid(i).startsWith(palavra)) continue;
      const int depois = i + palavra.size();
      if (depois < n && EhLetraDeNome(U.at(depois))) continue;
      if (palavra == QLatin1String("GROUP") || palavra == QLatin1String("ORDER")) {
        // GROUP and ORDER count only as GROUP BY and ORDER BY.
        int j = depois;
        while (j < n && EhBranco(U.at(j))) ++j;
        if (!QStringView(U).mid(j).startsWith(QLatin1String("BY")) || (j + 2 < n && EhLetraDeNome(U.at(j + 2))))
          continue;
      }
      r.push_back({palavra, i});
      break;
    }
  }
  return r;
}

}  // namespace

std::vector<TTabelaFrom> LeTabelasFrom(const QString& S, const TOpcoesFiltroInativo& Opcoes) {
  const QString U = Maiusculas(S);
  // The statement's own FROM list: a sub-select in the column list has a FROM and a WHERE of
  // its own.
  int from = -1;
  int fimFrom = U.size();
  int onde = -1, corte = -1;
  // The list ends at the first WHERE even when a GROUP or ORDER was also found; words before the
  // first FROM are ignored.
  for (const TPalavraTopo& p : PalavrasDoTopo(U)) {
    if (p.Palavra == QLatin1String("FROM")) {
      if (from < 0) from = p.Posicao;
      continue;
    }
    if (from < 0 || p.Palavra == QLatin1String("UNION")) continue;
    if (p.Palavra == QLatin1String("WHERE")) {
      if (onde < 0) onde = p.Posicao;
    } else if (corte < 0) {
      corte = p.Posicao;
    }
  }
  if (onde >= 0)
    fimFrom = onde;
  else if (corte >= 0)
    fimFrom = corte;
  std::vector<TTabelaFrom> tabelas;
  if (from < 0) return tabelas;
  QString F = TrimLeft(Copia(U, from + 4, fimFrom - (from + 4)));
  while (!Trim(F).isEmpty() || F.contains(',')) {
    if (Opcoes.MaximoTabelas > 0 && int(tabelas.size()) >= Opcoes.MaximoTabelas) break;
    TTabelaFrom t;
    if (F.contains(',')) {
      const int branco = F.indexOf(' ');
      const int virgula = F.indexOf(',');
      // For "CLIENTES C, PEDIDOS P" the blank is at 8 and the comma at 10, giving table CLIENTES
      // and alias C; the text after the comma, "PEDIDOS P", is left for the next turn.
      t.Tabela = branco < 0 ? QString() : F.left(branco);
      t.Alias = branco < 0 ? QString() : Trim(Copia(F, branco + 1, virgula - branco - 1));
      F = TrimLeft(RemovePrimeira(F, t.Tabela));
      const int v = F.indexOf(',');
      const int u = F.indexOf(QLatin1String("UNION"));
      const int proximoFrom = F.indexOf(QLatin1String("FROM"));
      if (Opcoes.SegueUnion && u >= 0 && (v < 0 || u < v) && proximoFrom >= 0)
        F = F.mid(proximoFrom + 4);
      else
        F = v < 0 ? QString() : F.mid(v + 1);
      F = TrimLeft(F);
    } else {
      const int branco = F.indexOf(' ');
      if (branco >= 0) {
        t.Alias = Trim(F.mid(branco));
        t.Tabela = F.left(branco);
      } else {
        t.Tabela = Trim(F);
      }
      // Taking out both the name and the alias leaves at most blanks, which is what ends the loop
      // after the last entry.
      F = RemovePrimeira(RemovePrimeira(F, t.Tabela), t.Alias);
    }
    tabelas.push_back(t);
  }
  return tabelas;
}

QString InsereFiltroInativo(const QString& S, const std::function<bool(const QString& Tabela)>& TemColuna,
                            const TOpcoesFiltroInativo& Opcoes) {
  const QString U = Maiusculas(S);
  // Only the statement's own clauses count (not those of a sub-select or a quoted text); after
  // a UNION, those of its last SELECT.
  const std::vector<TPalavraTopo> palavras = PalavrasDoTopo(U);
  int inicioParte = 0;
  // Each UNION overwrites the start, so the last one wins and the clauses before it are skipped
  // below.
  for (const TPalavraTopo& p : palavras)
    if (p.Palavra == QLatin1String("UNION")) inicioParte = p.Posicao + 5;
  int onde = -1;
  int corte = -1;
  for (const TPalavraTopo& p : palavras) {
    if (p.Posicao < inicioParte) continue;
    // A WHERE counts only ahead of GROUP or ORDER, which keeps onde below corte; the cut of cabeca
    // further down relies on that.
    if (p.Palavra == QLatin1String("WHERE") && onde < 0 && corte < 0) onde = p.Posicao;
    if ((p.Palavra == QLatin1String("GROUP") || p.Palavra == QLatin1String("ORDER")) && corte < 0) corte = p.Posicao;
  }
  QString C = onde >= 0 ? QStringLiteral(" AND ( ") : QStringLiteral("WHERE (");
  const int inicial = C.size();

  int achadas = 0;
  for (const TTabelaFrom& t : LeTabelasFrom(S, Opcoes)) {
    const QString tabela = Trim(t.Tabela);
    if (tabela.isEmpty() || !TemColuna(tabela)) continue;
    if (achadas > 0) C += Opcoes.ConectorSeguinte;
    // The last bracket closes the one opened by the start of C or by ConectorSeguinte, so a
    // different connector must open one too. A null flag reads as 'N' and keeps the row.
    C += QStringLiteral("coalesce(%1.INATIVO_CONSULTAS,'N') <> 'S') ").arg(t.Alias.isEmpty() ? tabela : t.Alias);
    ++achadas;
  }
  // Nothing was appended, so no table has the column and the text goes back without an empty
  // bracket.
  if (C.size() <= inicial) return S;

  QString cabeca = corte >= 0 ? S.left(corte) : S;
  const QString cauda = corte >= 0 ? S.mid(corte) : QString();
  if (onde >= 0) {
    // The caller's condition in brackets, so that an OR in it cannot get round the filter.
    const QString condicao = Trim(cabeca.mid(onde + 5));
    // "WHERE A = 1 OR B = 2" becomes "WHERE (A = 1 OR B = 2)", and C follows with its AND.
    cabeca = S.left(onde + 5) + QStringLiteral(" (") + condicao + QStringLiteral(")");
    return cabeca + C + cauda;
  }
  // Keeps WHERE from sticking to the last word when the statement ends without a blank. "SELECT *
  // FROM CLIENTES C ORDER BY 1" already has one before ORDER, so C goes in there as it is.
  const bool separado = !cabeca.isEmpty() && (cabeca.endsWith(' ') || cabeca.endsWith('\n') || cabeca.endsWith('\r'));
  return cabeca + (separado || cabeca.isEmpty() ? QString() : QStringLiteral(" ")) + C + cauda;
}

// The kind is compared exactly, case included. TABELA is expected in upper case, the way Oracle
// and Firebird store unquoted names.
QString SQLColunaInativo(const QString& BancoDados, bool AceitaTipoBanco) {
  const QString b = BancoDados;
  if (b == QLatin1String("Firebird") || b == QLatin1String("DevartInterBase") ||
      (AceitaTipoBanco && b == QLatin1String("INTERBASE")))
    return QStringLiteral(
        "select r.rdb$field_name as nome_campo from rdb$relation_fields r "
        "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
        "join rdb$types t on f.rdb$field_type = t.rdb$type "
        "where r.rdb$relation_name = :TABELA and t.rdb$field_name = 'RDB$FIELD_TYPE' "
        "and r.rdb$field_name = 'INATIVO_CONSULTAS'");
  if (b == QLatin1String("ORACLE") || b == QLatin1String("DevartOracle"))
    return QStringLiteral(
        "select column_name as nome_campo from user_tab_columns "
        "where table_name = :TABELA and column_name = 'INATIVO_CONSULTAS'");
  if (b == QLatin1String("MSSQL") || b == QLatin1String("SQLSERVER") || b == QLatin1String("DevartSQLServer"))
    return QStringLiteral(
        "select column_name as nome_campo from INFORMATION_SCHEMA.COLUMNS "
        "where table_name = :TABELA and table_schema = 'dbo' and column_name = 'INATIVO_CONSULTAS'");
  return QString();
}
