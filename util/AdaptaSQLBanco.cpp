/*
 * Rewrites Oracle-style SQL text for SQL Server by searching and cutting strings, each step taking
 * the whole text and returning a new one. AdaptaSQLBancoAliases drives the sequence, and its order
 * matters: the sub-select step counts on the parentheses that the join step puts in, and the
 * concatenation step needs blanks instead of line feeds and "||" still in place. The largest part
 * lifts correlated sub-selects out of aggregate calls, hiding calls already handled behind
 * temporary markers. Positions count from 1, with 0 for not found, except where QString's own
 * indexOf is used.
 */
#include "util/AdaptaSQLBanco.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

#include "util/AjustaColunasPreco.h"
#include "util/QelUtils.h"
#include "util/TextoSQL.h"

using namespace TextoSQL;

namespace {

// Loop guards: the rewriting loops all make progress on every round; the guards only keep a
// pathological text from holding the caller.
constexpr int kLimiteVoltas = 100000;

// Ends the inside of each cast that CastConcatenacao writes; the leading blank parts it from the
// operand.
const QString kVarchar = QStringLiteral(" as varchar(1000)");

bool EhBranco(QChar c) { return c.unicode() <= 32; }

// The first word of a text: up to its first blank, or the whole text.
QString PrimeiraPalavra(const QString& Texto) {
  const int p = Posicao(" ", Texto);
  return p == 0 ? Texto : Copia(Texto, 1, p - 1);
}

// ---- Aggregate spacing: "SUM (" -> "SUM(" and the like ----

QString EspacamentoAgregados(QString sql) {
  // Each pattern ends in a blank and "(". The replacement cuts these two characters and puts "("
  // back, so " SUM (" becomes " SUM(". The leading blank or comma keeps out longer names that
  // merely end in SUM or MAX.
  static const QStringList padroes = {" SUM (", ",SUM (", " COUNT (", ",COUNT (", " MIN (",
                                      ",MIN (", " MAX (", ",MAX (",   " AVG (",   ",AVG ("};
  auto algum = [&sql]() {
    for (const QString& p : padroes)
      if (ContemMaiuscula(sql, p)) return true;
    return false;
  };
  int guarda = 0;
  while (algum() && guarda++ < kLimiteVoltas) {
    for (const QString& p : padroes) sql = SubstituiTodos(sql, p, p.left(p.size() - 2) + "(");
  }
  return sql;
}

// ---- Join conditions in parentheses ----

QString ParentesesJuncoes(QString sql) {
  QString out;
  int guarda = 0;
  while (ContemMaiuscula(sql, " ON ") && guarda++ < kLimiteVoltas) {
    // Text up to and including "ON" moves to out, and sql restarts at the blank after it, so the
    // same " ON " cannot be found again.
    const int p = PosicaoMaiuscula(" ON ", sql);
    // A blank keeps the text before "ON" apart from what follows when a condition was left as
    // it was (already parenthesised, or with nothing to close it).
    if (!out.isEmpty() && !EhBranco(out.back())) out += u' ';
    out += Apara(Copia(sql, 1, p + 3));
    sql = CopiaDesde(sql, p + 3);
    if (Apara(sql).startsWith(u'(')) continue;
    // A condition's end is known only by the clause that follows it. With none of these words
    // ahead, it is left as written.
    if (!ContemMaiuscula(sql, "LEFT ") && !ContemMaiuscula(sql, "RIGHT ") && !ContemMaiuscula(sql, "INNER ") &&
        !ContemMaiuscula(sql, "FULL ") && !ContemMaiuscula(sql, "WHERE "))
      continue;
    sql = " (" + Apara(sql);
    int e = 0;
    for (int pos : {PosicaoMaiuscula("LEFT", sql), PosicaoMaiuscula("RIGHT", sql), PosicaoMaiuscula("INNER", sql),
                    PosicaoMaiuscula("FULL", sql), PosicaoMaiuscula("WHERE", sql), Posicao(",", sql)}) {
      // The nearest stop word or comma ends the condition: "a ON x.i = y.i WHERE z" becomes "a ON
      // (x.i = y.i) WHERE z". The test above found at least one word, so e is not 0 after the
      // loop.
      if (pos > 0 && (e == 0 || pos < e)) e = pos;
    }
    out += " " + Apara(Copia(sql, 1, e - 1)) + ") ";
    sql = Apara(CopiaDesde(sql, e));
  }
  return out + sql;
}

// ---- Aggregates over correlated sub-selects ----

const std::array<QString, 5> kAgregados = {QStringLiteral("MAX"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                           QStringLiteral("MIN"), QStringLiteral("COUNT")};

// The markers are SUBSTITUIMA, SUBSTITUISU, SUBSTITUIAV, SUBSTITUIMI and SUBSTITUICO. None
// contains an aggregate name, so a marked call is no longer found, and their last two letters
// differ, so the names can be put back.
QString MarcadorAgregado(const QString& Nome) { return QStringLiteral("SUBSTITUI") + Nome.left(2); }

// The argument text of the first occurrence of the name (trimmed), empty when absent.
QString ArgumentoAgregado(const QString& W, const QString& Nome) {
  // The result runs from the name to the end of W, not just to the closing parenthesis; callers
  // find the end themselves.
  const int p = PosicaoMaiuscula(Nome, W);
  if (p == 0) return QString();
  return Apara(CopiaDesde(W, p + static_cast<int>(Nome.size())));
}

// Judges the first occurrence alone, which is why AgregadosSobreSubSelect marks a call before it
// looks for the next one.
bool AgregadoChamado(const QString& W, const QString& Nome) {
  return PosicaoMaiuscula(Nome, W) > 0 && ArgumentoAgregado(W, Nome).startsWith(u'(');
}

bool AgregadoSobreSubSelect(const QString& W, const QString& Nome) {
  if (!AgregadoChamado(W, Nome)) return false;
  const QString a = ArgumentoAgregado(W, Nome);
  const int ps = PosicaoMaiuscula("SELECT", a);
  if (ps == 0) return false;
  const int pf = Posicao(")", a);
  // A SELECT ahead of the first ")" lies inside the call. Otherwise the parentheses before it are
  // counted: "MAX(x) + (select" has one ")" and two "(", and 1 + 1 < 2 fails, so the sub-select is
  // outside; "MAX(coalesce(f(y), (select" has one and four, so it is inside.
  if (pf > 0 && ps < pf) return true;
  const QString b = Apara(Copia(a, 1, ps));
  return ContaCaracter(b, u')') + 1 < ContaCaracter(b, u'(') && !ContemMaiuscula(b, "FROM");
}

// Removes the first parenthesised group (from the first "(" to its matching ")").
QString RemovePrimeiroGrupo(const QString& Texto) {
  // Without a "(" the text comes back unchanged; if the group is never closed, everything from its
  // "(" on is dropped.
  const qsizetype ini = Texto.indexOf(u'(');
  if (ini < 0) return Texto;
  int nivel = 0;
  for (qsizetype i = ini; i < Texto.size(); ++i) {
    if (Texto.at(i) == u'(')
      ++nivel;
    else if (Texto.at(i) == u')' && --nivel == 0)
      return Texto.left(ini) + Texto.mid(i + 1);
  }
  return Texto.left(ini);
}

// The aliases of the tables read by the sub-select (at most MaxAliases; the items after those
// are read but not kept).
QStringList AliasesSubSelect(const QString& S, int MaxAliases) {
  QStringList aliases;
  const int pFrom = PosicaoMaiuscula(" FROM ", S);
  if (pFrom == 0) return aliases;
  const int pWhere = PosicaoMaiuscula(" WHERE ", S);
  const int ini = pFrom + 6;
  // The blank added at the end lets the last word be cut like the others. A table with no alias is
  // kept under its own name: "PEC_A X, PEC_B" gives X and PEC_B.
  QString f = Apara(pWhere > pFrom ? Copia(S, ini, pWhere - ini) : CopiaDesde(S, ini)) + " ";
  int guarda = 0;
  while (!Apara(f).isEmpty() && guarda++ < kLimiteVoltas) {
    const QString primeira = Maiusculas(PrimeiraPalavra(f));
    if (primeira == QLatin1String("LEFT") || primeira == QLatin1String("RIGHT") || primeira == QLatin1String("INNER") ||
        primeira == QLatin1String("FULL")) {
      // Cuts the join words and the ON condition so that the table name comes first: "left outer
      // join PEC_Y B on (A.I = B.I)" is reduced to "PEC_Y B". This relies on the parentheses that
      // ParentesesJuncoes puts round conditions.
      const int pj = PosicaoMaiuscula("JOIN", f);
      f = Apara(pj > 0 ? CopiaDesde(f, pj + 4) : CopiaDesde(f, static_cast<int>(primeira.size()) + 1));
      f = SubstituiPrimeiro(f, " ON ", " ");
      f = SubstituiPrimeiro(f, " ON(", "(");
      f = RemovePrimeiroGrupo(f);
    }
    QString alias;
    const int pb = Posicao(" ", f);
    if (pb == 0) {
      alias = f;
      f.clear();
    } else {
      alias = Copia(f, 1, pb);
      f = Apara(CopiaDesde(f, pb + 1)) + " ";
    }
    if (!Apara(f).isEmpty()) {
      const int pc = Posicao(",", f);
      if (pc > 0) {
        alias = Apara(Copia(f, 1, pc - 1));
        f = Apara(CopiaDesde(f, pc + 1)) + " ";
      } else if (Posicao(" ", f) > 0) {
        const int pb2 = Posicao(" ", f);
        alias = Apara(Copia(f, 1, pb2));
        f = Apara(CopiaDesde(f, pb2 + 1));
        const int pp = Posicao(")", f);
        const int pv = Posicao(",", f);
        if (pp > 0 && (pv == 0 || pp < pv))
          f = Apara(CopiaDesde(f, pp + 1));
        else if (pv > 0 && (pp == 0 || pv < pp))
          f = Apara(CopiaDesde(f, pv + 1));
      }
    }
    alias = Apara(alias);
    if (aliases.size() < MaxAliases && !alias.isEmpty()) aliases << alias;
  }
  return aliases;
}

// The alias of the outer query that the sub-select's conditions refer to: the first qualifier,
// read equality by equality, that is not one of the sub-select's own aliases.
QString AliasExterno(const QString& S, const QStringList& Aliases) {
  const int pWhere = PosicaoMaiuscula(" WHERE ", S);
  if (pWhere == 0) return QString();
  // With " AND " taken out, the equalities are separated by blanks. Each round reads up to the
  // next "=" plus one word after it: with P as own alias, "P.ID = E.ID" passes over P and returns
  // E.
  QString r = SubstituiTodos(Apara(CopiaDesde(S, pWhere + 7)) + " ", " AND ", " ");
  int guarda = 0;
  while (guarda++ < kLimiteVoltas) {
    const int pe = Posicao("=", r);
    if (pe == 0) break;
    QString igualdade = Copia(r, 1, pe);
    r = AparaEsquerda(CopiaDesde(r, pe + 1));
    const int pb = Posicao(" ", r);
    if (pb == 0) {
      igualdade += r;
      r.clear();
    } else {
      igualdade += Copia(r, 1, pb);
      r = CopiaDesde(r, pb + 1);
    }
    QString palavra;
    for (QChar c : igualdade) {
      if (c == u' ' || c == u'=') {
        palavra.clear();
      } else if (c == u'.') {
        const QString qualificador = Apara(palavra);
        palavra.clear();
        if (qualificador.isEmpty()) continue;
        if (!Aliases.contains(qualificador, Qt::CaseInsensitive)) return qualificador;
      } else {
        palavra += c;
      }
    }
  }
  return QString();
}

// Drops a closing "WHERE"/"AND" and any "WHERE"/"AND" word right before "GROUP".
QString ArrumaSubSelect(QString S) {
  S = Apara(S);
  int guarda = 0;
  while (guarda++ < kLimiteVoltas) {
    // Taking conditions out can leave a WHERE with nothing after it or an AND with no right side;
    // these are peeled off the end word by word.
    const qsizetype pb = S.lastIndexOf(u' ');
    const QString ultima = Maiusculas(pb < 0 ? S : S.mid(pb + 1));
    if (ultima != QLatin1String("WHERE") && ultima != QLatin1String("AND")) break;
    S = Apara(pb < 0 ? QString() : S.left(pb));
  }
  // The "Group by" that TransformaAgregado adds while conditions are still leaving can end up
  // right behind a bare WHERE. "WHERE AND GROUP" takes two rounds: AND goes first, and only then
  // does WHERE stand before GROUP.
  static const QRegularExpression antesGroup(QStringLiteral("(^|\\s)(WHERE|AND)\\s+(?=GROUP(\\s|$))"),
                                             QRegularExpression::CaseInsensitiveOption);
  guarda = 0;
  while (S.contains(antesGroup) && guarda++ < kLimiteVoltas) S.replace(antesGroup, QStringLiteral("\\1"));
  return S;
}

// Moves the sub-select of the first call of aggregate O into a derived table Tn joined to the
// outer query; the call then reads Tn.VALOR.
QString TransformaAgregado(QString W, const QString& O, int n, int MaxAliases) {
  // The caller must have checked AgregadoSobreSubSelect, so the argument holds a SELECT. With O =
  // MAX and n = 1, "MAX((select P.V from PEC_P P where P.ID = E.ID)) from PEC_E E " becomes
  // "MAX((T1.VALOR)) from PEC_E E " followed by a left outer join of "select P.ID, P.V VALOR from
  // PEC_P P" as T1 on T1.ID = E.ID.
  const QString tn = QStringLiteral("T") + QString::number(n);
  const QString a = ArgumentoAgregado(W, O);

  // 1. The sub-select, up to the ")" that closes the aggregate's argument.
  QString S = CopiaDesde(a, PosicaoMaiuscula("SELECT", a));
  {
    int abre = 0;
    int fecha = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
      // A ")" that outnumbers the "(" seen so far belongs to the enclosing text, so it ends S and
      // stays in W.
      if (S.at(i) == u'(') {
        ++abre;
      } else if (S.at(i) == u')' && ++fecha > abre) {
        S = S.left(i);
        break;
      }
    }
  }
  // Must run while S is still verbatim, since the edits below would keep it from being found in W.
  // The placeholder also records where the call stands.
  W = SubstituiPrimeiro(W, S, QStringLiteral(" PONTO_DE_SUBSTITUICAO "));

  // 2. The value expression gets the alias VALOR.
  const QString depoisSelect = Apara(CopiaDesde(S, 7));
  QString x = Copia(depoisSelect, 1, PosicaoMaiuscula(" FROM", depoisSelect));
  // With parentheses in the expression, the first FROM may belong to a nested sub-select, so the
  // balanced prefix is taken instead.
  if (x.contains(u'(')) x = PrefixoBalanceado(depoisSelect);
  if (!x.isEmpty()) S = SubstituiPrimeiro(S, x, x + " VALOR ");

  // 3. and 4. The sub-select's own aliases and the outer alias.
  const QStringList aliases = AliasesSubSelect(S, MaxAliases);
  const QString q = AliasExterno(S, aliases);

  // 5. Correlation conditions leave the WHERE for the join condition; their inner columns go
  // into the select list (and the grouping when the value is an aggregate).
  static const QStringList padroesAgregado = {
      " MAX",         " MIN",         " SUM",         " AVG",         " COUNT",       "(MAX",         "(MIN",
      "(SUM",         "(AVG",         "(COUNT",       " SUBSTITUIMA", " SUBSTITUIMI", " SUBSTITUISU", " SUBSTITUIAV",
      " SUBSTITUICO", "(SUBSTITUIMA", "(SUBSTITUIMI", "(SUBSTITUISU", "(SUBSTITUIAV", "(SUBSTITUICO"};
  // The patterns hold both names and markers, because the caller may already have marked an
  // aggregate inside this sub-select: a SUM can arrive here as SUBSTITUISU. The blank put before x
  // lets an expression that starts with the name match.
  bool valorAgregado = false;
  {
    const QString xu = Maiusculas(" " + x);
    for (const QString& p : padroesAgregado)
      if (xu.contains(p)) valorAgregado = true;
  }

  QString juncao;
  const int pWhere = PosicaoMaiuscula(" WHERE ", S);
  QString r = pWhere > 0 ? Apara(CopiaDesde(S, pWhere + 7)) + " " : QString();
  int guarda = 0;
  while (!Apara(r).isEmpty() && guarda++ < kLimiteVoltas) {
    const int pa = PosicaoMaiuscula("AND ", r);
    const bool ultima = pa == 0;
    QString c = ultima ? " " + Apara(r) : " " + Copia(r, 1, pa - 1);
    const QString resto = ultima ? QString() : CopiaDesde(r, pa + 4);

    // A condition with a nested sub-select may hold ANDs of its own, so it is stepped over by its
    // balanced prefix and stays in the WHERE.
    if (ContemMaiuscula(c, "SELECT")) {
      const QString prefixo = PrefixoBalanceado(r);
      r = prefixo.isEmpty() ? resto : AparaEsquerda(r.mid(prefixo.size()));
      continue;
    }
    // The outer alias must follow a blank or "=", so that a longer alias ending in the same
    // letters does not count.
    const bool correlacao =
        !q.isEmpty() && (c.contains(" " + q + ".") || c.contains("=" + q + ".")) && c.contains(u'=');
    if (!correlacao) {
      r = resto;
      continue;
    }

    // A condition that is not the last leaves together with its AND. Removing the last one can
    // leave a bare WHERE or AND, which ArrumaSubSelect clears.
    S = ultima ? SubstituiPrimeiro(S, c, " ") : SubstituiPrimeiro(S, Copia(r, 1, pa + 2), " ");

    const int pe = Posicao("=", c);
    const int pq = Posicao(q + ".", c);
    // k is the inner side, whichever side of "=" the outer alias is on. With q = E and tn = T1,
    // "P.ID = E.ID" gives k = "P.ID" and the join condition "T1.ID = E.ID"; a k without a
    // qualifier gets "T1." in front.
    const QString k = pe < pq ? Apara(Copia(c, 1, pe - 1)) : Apara(CopiaDesde(c, pe + 1));
    if (k.contains(u'.'))
      c = SubstituiPrimeiro(c, k, tn + k.mid(k.indexOf(u'.')));
    else if (c.contains("=" + k))
      c = SubstituiPrimeiro(c, "=" + k, "=" + tn + "." + k);
    else
      c = SubstituiPrimeiro(c, " " + k, " " + tn + "." + k);
    juncao = juncao.isEmpty() ? c : juncao + " and " + c;

    const int pd = PosicaoMaiuscula("DISTINCT", S);
    // DISTINCT must stay directly after SELECT, ahead of the new column. The limit of 12 tells
    // "select distinct x", at position 8, from "select count(distinct x)", at 14.
    if (pd > 0 && pd < 12)
      S = "select distinct " + k + "," + CopiaDesde(S, pd + 8);
    else
      S = "select " + k + (ultima ? ", " : ",") + CopiaDesde(S, 7);

    // The value is now computed per k instead of per outer row, so k must be a grouping column. A
    // second condition extends the list, as in "Group by P.A, P.B".
    if (valorAgregado) {
      if (ContemMaiuscula(S, "GROUP") && ContemMaiuscula(S, "BY"))
        S = S + ", " + k;
      else
        S = Apara(S) + " Group by " + k;
    }
    r = resto;
  }

  // 6. and 7. The derived table.
  S = ArrumaSubSelect(S);
  const QString clausula = " left outer join (" + S + ") " + tn + " on (" + juncao + ")";

  // 8. The call reads Tn.VALOR; the derived table is joined right after the outer table (after
  // its ON condition when that table is itself joined).
  const int pPonto = static_cast<int>(W.indexOf(QStringLiteral(" PONTO_DE_SUBSTITUICAO "), 0, Qt::CaseInsensitive)) + 1;
  if (pPonto == 0) return W;
  W = SubstituiPrimeiro(W, QStringLiteral(" PONTO_DE_SUBSTITUICAO "), tn + ".VALOR");
  // The outer table is looked for from the call onwards, since the FROM that names it comes after
  // the select list.
  const QString antes = Copia(W, 1, pPonto - 1);
  QString resto = CopiaDesde(W, pPonto);
  if (q.isEmpty()) return W;

  const QString qEntre = " " + q + " ";
  const qsizetype pq = resto.indexOf(qEntre, 0, Qt::CaseInsensitive);
  const QString aposQ = pq >= 0 ? resto.mid(pq + qEntre.size()) : QString();
  if (pq >= 0 && Maiusculas(AparaEsquerda(aposQ)).startsWith(QLatin1String("ON"))) {
    // The outer table is itself joined here and its ON condition has to stay next to it, so the
    // new join goes in behind the balanced "on (...)".
    const QString condicao = PrefixoBalanceado(aposQ);
    resto = resto.left(pq + qEntre.size()) + condicao + clausula + aposQ.mid(condicao.size());
  } else {
    // Only the first place that fits receives the join: a second copy would repeat Tn.
    const std::array<std::pair<QString, QString>, 3> lugares = {{
        {qEntre, qEntre + clausula},
        {" " + q + "\r", " " + q + "\r" + clausula},
        {" " + q + ",", " " + q + clausula + ","},
    }};
    for (const auto& [de, para] : lugares) {
      const QString novo = SubstituiPrimeiro(resto, de, para);
      if (novo != resto) {
        resto = novo;
        break;
      }
    }
  }
  return antes + resto;
}

// Each inner round marks calls that need no change and moves at most one sub-select out, until no
// unmarked call is left. Putting the names back lets the next pass look again, for example at a
// second sub-select in the same MAX(coalesce(...)). n runs on over all passes, so T1, T2 and so on
// stay distinct. A pass that changes nothing ends the work.
QString AgregadosSobreSubSelect(QString sql, int MaxAliases) {
  int n = 0;
  bool transformou = true;
  int passos = 0;
  while (transformou && passos++ < 1000) {
    transformou = false;
    QString w = sql;
    int voltas = 0;
    while (voltas++ < kLimiteVoltas) {
      bool algum = false;
      for (const QString& nome : kAgregados)
        if (AgregadoChamado(w, nome)) algum = true;
      if (!algum) break;
      QString o;
      for (const QString& nome : kAgregados) {
        // When several names qualify, the last in kAgregados order is taken; the others stay
        // unmarked for a later round.
        if (AgregadoSobreSubSelect(w, nome))
          o = nome;
        else if (AgregadoChamado(w, nome))
          w = SubstituiPrimeiro(w, nome, MarcadorAgregado(nome));
      }
      if (o.isEmpty()) continue;
      w = TransformaAgregado(w, o, ++n, MaxAliases);
      transformou = true;
      w = SubstituiPrimeiro(w, o, MarcadorAgregado(o));
    }
    for (const QString& nome : kAgregados) w = SubstituiTodos(w, MarcadorAgregado(nome), nome);
    sql = w;
  }
  return sql;
}

// ---- Concatenation operands cast to text ----

// Whether L, a run of words ending with ")", is one operand (a call whose argument holds blanks).
bool PreCondicaoOperandoInteiro(const QString& L) {
  // "TRIM(UPPER(A B))" passes: after its first blank comes "B))", with two ")" and no "(". A comma
  // or a UNION rules the run out.
  const int pb = Posicao(" ", L);
  const QString depois = pb == 0 ? QString() : CopiaDesde(L, pb + 1);
  const int fecha = ContaCaracter(depois, u')');
  return fecha > ContaCaracter(depois, u'(') && fecha > 1 && L.endsWith(u')') && !L.contains(u',') &&
         !ContemMaiuscula(L, "UNION");
}

// Reads from the right and fails at a blank met once the parentheses balance, as that blank lies
// outside the call. "TRIM(UPPER(A B))" passes, "x TRIM(UPPER(A B))" does not.
bool OperandoInteiro(const QString& L) {
  int abre = 0;
  int fecha = 0;
  for (qsizetype i = L.size() - 1; i >= 0; --i) {
    const QChar c = L.at(i);
    if (c == u')')
      ++fecha;
    else if (c == u'(')
      ++abre;
    else if (c == u' ' && abre == fecha && abre != 0)
      return false;
  }
  return true;
}

// Text before each "||" moves to out word by word until the left operand remains. In "select a ||
// b from t where c || d" the first round leaves a; the second starts with b, the right operand of
// the "||" already written, and ends with c; d is handled after the loop.
QString CastConcatenacao(QString sql) {
  // Without this return, the last-operand step below would cast the first word of a text that has
  // no "||".
  if (!sql.contains(QStringLiteral("||"))) return sql;
  QString out;
  int guarda = 0;
  while (sql.contains(QStringLiteral("||")) && guarda++ < kLimiteVoltas) {
    const int p = Posicao("||", sql);
    QString l = Apara(Copia(sql, 1, p - 1));
    while (l.contains(QStringLiteral("( "))) l.replace(QStringLiteral("( "), QStringLiteral("("));
    sql = Apara(CopiaDesde(sql, p + 2));

    bool testou = false;
    int guardaPalavras = 0;
    while (l.contains(u' ') && guardaPalavras++ < kLimiteVoltas) {
      if (!testou && PreCondicaoOperandoInteiro(l)) {
        testou = true;
        if (OperandoInteiro(l)) break;
      }
      const bool comecaCoalesce = Maiusculas(AparaEsquerda(l)).startsWith(QLatin1String("COALESCE"));
      if (comecaCoalesce) {
        // The arguments of a COALESCE may hold blanks, so the call moves out whole instead of
        // being cut into words.
        const QString aparado = AparaEsquerda(l);
        const QString prefixo = PrefixoBalanceado(aparado);
        if (!prefixo.isEmpty()) {
          out += prefixo;
          l = aparado.mid(prefixo.size());
          continue;
        }
      }
      const int pb = Posicao(" ", l);
      const QString w = Copia(l, 1, pb);
      const bool semAspas = comecaCoalesce ? ContaCaracter(l, u'\'') != 1 : !w.contains(u'\'');
      l = CopiaDesde(l, pb + 1);
      if (out.endsWith(QLatin1String("||")) && !ContemMaiuscula(w, "CAST") && !ContemMaiuscula(w, "CASE") && semAspas) {
        const QString palavra = w.left(w.size() - 1);
        if (palavra.endsWith(u')'))
          out += " cast(" + palavra.left(palavra.size() - 1) + kVarchar + ")) ";
        else
          out += " cast(" + palavra + kVarchar + ") ";
      } else {
        out += w;
      }
    }

    const QString lu = Maiusculas(l);
    if (l.isEmpty() || lu.contains(QLatin1String("CAST")) || (" " + lu).contains(QLatin1String(" CHAR")) ||
        (" " + lu).contains(QLatin1String(" VARCHAR"))) {
      out += l + "||";
    } else if (!l.contains(u'(')) {
      // A single quote mark means the tail of a literal with blanks: of "'a b'" the piece "'a "
      // has already gone to out, and a cast round "b'" would split the literal.
      if (ContaCaracter(l, u'\'') == 1)
        out += l + "||";
      else
        out += "cast(" + l + kVarchar + ")||";
    } else {
      const int pp = Posicao("(", l);
      out += Copia(l, 1, pp) + "cast(" + CopiaDesde(l, pp + 1) + kVarchar + ")||";
    }
  }

  // The last operand.
  if (Maiusculas(Apara(sql)).startsWith(QLatin1String("COALESCE")) || sql.startsWith(u'(')) {
    const QString prefixo = PrefixoBalanceado(sql);
    out += "cast (" + prefixo + kVarchar + ") ";
    sql = Apara(sql.mid(prefixo.size()));
  } else {
    const int pv = Posicao(",", sql);
    const QString antesVirgula = pv > 0 ? Copia(sql, 1, pv - 1) : QString();
    if (ContemMaiuscula(antesVirgula, "CAST")) {
      out += antesVirgula;
      sql = Apara(CopiaDesde(sql, pv));
    } else {
      int pb = Posicao(" ", sql);
      // With no blank, pb is set one past the end, so that pb - 1 takes in the whole text.
      if (pb == 0) pb = static_cast<int>(sql.size()) + 1;
      const int pp = Posicao(")", sql);
      if (pp > 0 && pp < pb) {
        out += "cast(" + Copia(sql, 1, pp - 1) + kVarchar + ")";
        sql = Apara(CopiaDesde(sql, pp));
      } else if (sql.startsWith(u'\'')) {
        // A literal is taken up to its next quote mark, so blanks inside it do not cut it; without
        // a closing mark the whole rest is the operand.
        const qsizetype fim = sql.indexOf(u'\'', 1);
        const QString literal = fim < 0 ? sql : sql.left(fim + 1);
        out += "cast(" + literal + kVarchar + ")";
        sql = Apara(sql.mid(literal.size()));
      } else {
        out += "cast(" + Copia(sql, 1, pb - 1) + kVarchar + ")";
        sql = Apara(CopiaDesde(sql, pb));
      }
    }
  }
  return out + sql;
}

// ---- Type and function renames ----

QString Renomeia(QString sql) {
  // The delimiters keep longer words out: " SUBSTR(" does not match " SUBSTRING(". The patterns
  // with "||" can match only while that operator is still in the text, so this runs before it is
  // turned into "+".
  static const std::array<std::pair<const char*, const char*>, 14> trocas = {{
      {" DATE ", " DATETIME "},
      {" DATE)", " DATETIME)"},
      {"CURRENT_DATE", "CURRENT_TIMESTAMP"},
      {" NUMBER ", " NUMERIC "},
      {" NUMBER)", " NUMERIC)"},
      {" NUMBER(", " NUMERIC("},
      {" SUBSTR(", " SUBSTRING( "},
      {" SUBSTR ", " SUBSTRING  "},
      {"(SUBSTR(", "(SUBSTRING("},
      {"(SUBSTR ", "(SUBSTRING "},
      {"||SUBSTR ", "||SUBSTRING "},
      {"||SUBSTR(", "||SUBSTRING("},
      {"+SUBSTR ", "+SUBSTRING "},
      {"+SUBSTR(", "+SUBSTRING("},
  }};
  for (const auto& [de, para] : trocas) sql = SubstituiTodos(sql, QString::fromLatin1(de), QString::fromLatin1(para));
  return sql;
}

}  // namespace

QString AdaptaSQLBanco(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaAjuste) {
  return AdaptaSQLBancoAliases(SQL, BancoDados, Revenda, ForcaAjuste, 20);
}

QString AdaptaSQLBancoAliases(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaAjuste,
                              int MaxAliases) {
  // Runs first, so the sub-selects it inserts go through the steps below as well.
  QString sql = AjustaColunasPreco(SQL, Revenda, ForcaAjuste);
  if (Maiusculas(BancoDados) != QLatin1String("SQLSERVER")) return sql;
  sql = EspacamentoAgregados(sql);
  sql = ParentesesJuncoes(sql);
  sql = AgregadosSobreSubSelect(sql, MaxAliases);
  // CastConcatenacao splits words at the blank character alone, so line feeds must be gone before
  // it runs.
  sql.replace(u'\n', u' ');
  sql = CastConcatenacao(sql);
  sql = Renomeia(sql);
  // Comes after the casts because operands are found by "||"; a "+" could not be told from an
  // addition.
  sql.replace(QStringLiteral("||"), QStringLiteral("+"));
  return Apara(sql);
}

void AdaptaSQLBanco(const QString& SQL, const QString& BancoDados, int Revenda, QString& Resultado,
                    bool ForcaAjustePreco) {
  Resultado = AdaptaSQLBanco(SQL, BancoDados, Revenda, ForcaAjustePreco);
}
