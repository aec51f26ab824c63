#include "util/AjustaColunasPreco.h"

#include <array>

#include "util/TextoSQL.h"

using namespace TextoSQL;

namespace {

struct TColunaPreco {
  const char* Coluna;
  const char* Gatilho;  // a qualified reference exists when the text holds this
  int Antecipacao;      // characters read after the first marker
};

const std::array<TColunaPreco, 4> kColunas = {{
    {"PRECO_PUBLICO_ATUAL", ".PRECO_PUBLICO_ATUAL", 100},
    {"PRECO_GARANTIA", ".PRECO_GARANTIA,", 30},
    {"PRECO_ALTERNATIVO", ".PRECO_ALTERNATIVO", 30},
    {"PRECO_A_VISTA", ".PRECO_A_VISTA", 30},
}};

// The alias of the first qualified reference: the four characters before "." + Coluna,
// trimmed, losing leading characters while a blank or "(" remains in it.
QString AliasDaReferencia(const QString& SQL, const QString& Coluna) {
  const int p = Posicao("." + Coluna, SQL);
  QString alias = Apara(Copia(SQL, p - 4, p < 5 ? p - 1 : 4));
  while (!alias.isEmpty() && (alias.contains(u' ') || alias.contains(u'('))) alias.remove(0, 1);
  return alias;
}

// The trimmed text of up to Quantidade characters right after the first Marcador; with no
// marker, from the position equal to the marker's length.
QString TextoAposMarcador(const QString& SQL, const QString& Marcador, int Quantidade) {
  const int p = Posicao(Marcador, SQL);
  return Apara(Copia(SQL, p + static_cast<int>(Marcador.size()), Quantidade));
}

}  // namespace

QString MontaSubSelectPreco(const QString& Coluna, const QString& Alias, int Revenda) {
  const QString prefixo = Alias.isEmpty() ? QStringLiteral("PEC_ITEM_ESTOQUE.") : Alias + ".";
  return QStringLiteral(
             " coalesce((select PRECO            from PEC_TABELA_PRECO_ITEM ZZY                 inner join "
             "PEC_PARAMETRO PPZ on                           (PPZ.EMPRESA = ZZY.EMPRESA                        "
             "and PPZ.REVENDA = ") +
         QString::number(Revenda) + QStringLiteral("                       and PPZ.") + Coluna +
         QStringLiteral(" = ZZY.TABELA") + QStringLiteral(")") +
         QStringLiteral("           where ZZY.EMPRESA      = ") + prefixo + QStringLiteral("EMPRESA") +
         QStringLiteral("             and ZZY.ITEM_ESTOQUE = ") + prefixo + QStringLiteral("ITEM_ESTOQUE),") + prefixo +
         Coluna + QStringLiteral(") ") + Coluna;
}

QString AjustaColunasPreco(const QString& SQLOriginal, int Revenda, bool ForcaAjuste) {
  QString sql = SQLOriginal;

  // The GROUP BY tail is kept aside and re-attached unchanged.
  QString cauda;
  {
    const QString sup = Maiusculas(sql);
    const qsizetype p = sup.lastIndexOf(QStringLiteral(" GROUP BY"));
    if (p >= 0) {
      cauda = sql.mid(p + 1);
      sql = sql.left(p + 1);
    }
  }

  const bool qualifica = sql.contains(QStringLiteral(" PEC_ITEM_ESTOQUE")) && (!sql.contains(u':') || ForcaAjuste) &&
                         !sql.contains(QStringLiteral(" PEC_TABELA_PRECO_ITEM PTP ")) &&
                         !sql.contains(QStringLiteral(" PEC_TABELA_PRECO_ITEM ZZY "));
  if (!qualifica) return sql + cauda;

  sql.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
  sql.replace(QStringLiteral("\r\n"), QStringLiteral(" "));

  auto temBrancoDuplo = [](const QString& s) {
    return ContemMaiuscula(s, "  PRECO_PUBLICO_ATUAL") || ContemMaiuscula(s, "  PRECO_GARANTIA ") ||
           ContemMaiuscula(s, "  PRECO_ALTERNATIVO ") || ContemMaiuscula(s, "  PRECO_A_VISTA ");
  };
  while (temBrancoDuplo(sql)) {
    for (const TColunaPreco& c : kColunas) {
      const QString col = QString::fromLatin1(c.Coluna);
      sql = SubstituiTodos(sql, "  " + col, " " + col);
    }
  }

  // A column name that is the alias of a parenthesised expression is not a column reference.
  for (const TColunaPreco& c : kColunas) {
    const QString col = QString::fromLatin1(c.Coluna);
    sql = SubstituiTodos(sql, ")" + col, ") " + col);
  }
  for (const TColunaPreco& c : kColunas) {
    const QString col = QString::fromLatin1(c.Coluna);
    sql = SubstituiTodos(sql, ") " + col, ") $$$" + col);
  }

  for (const TColunaPreco& c : kColunas) {
    const QString col = QString::fromLatin1(c.Coluna);
    const QString marca = col + "XXX";
    const QString marcador = " " + marca;

    // Qualified references: only the alias of the first one is handled.
    if (sql.contains(QString::fromLatin1(c.Gatilho))) {
      const QString alias = AliasDaReferencia(sql, col);
      const QString expr = MontaSubSelectPreco(col, alias, Revenda);
      if (col == QLatin1String("PRECO_GARANTIA")) {
        sql = SubstituiTodos(sql, alias + "." + col + " ", expr + "XXX ");
        sql = SubstituiTodos(sql, alias + "." + col + ",", expr + "XXX,");
      } else {
        sql = SubstituiTodos(sql, alias + "." + col, expr + "XXX");
      }
    }

    // Unqualified references, unless the name right after the first rewritten reference is the
    // column itself used as its alias.
    const QString antecipa = TextoAposMarcador(sql, marcador, c.Antecipacao);
    if ((sql.contains(" " + col + " ") || sql.contains(" " + col + ",")) && !antecipa.startsWith(col)) {
      const QString expr = MontaSubSelectPreco(col, QString(), Revenda);
      sql = SubstituiTodos(sql, " " + col + " ", expr + "XXX ");
      sql = SubstituiTodos(sql, " " + col + ",", expr + "XXX,");
    }

    // Markers: the expression keeps the column's name as alias in a select list, else loses it.
    while (sql.contains(marcador)) {
      const QString depois = TextoAposMarcador(sql, marcador, 30);
      if (depois.startsWith(u',') || Maiusculas(depois).startsWith(QLatin1String("FROM")))
        sql = SubstituiPrimeiro(sql, marca, col);
      else
        sql = SubstituiPrimeiro(sql, marca, QString());
    }
  }

  for (const TColunaPreco& c : kColunas) {
    const QString col = QString::fromLatin1(c.Coluna);
    sql = SubstituiTodos(sql, ") $$$" + col, ") " + col);
  }
  return sql + cauda;
}
