/*
 * Builds SQL condition texts and value literals from delimited lists. The builders split their
 * input on its separators, turn the parts into numbers or quoted literals and join the resulting
 * conditions, breaking long lists into groups. A value that fits neither form ends in RecusaValor,
 * which raises, so no partial condition is returned. Field names and operators are pasted as
 * given, so they must come from the calling code and not from input.
 */
#include "util/MontaSQL.h"

#include <QRegularExpression>
#include <algorithm>

#include "platform/data/DataSetProvider.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

namespace {

[[noreturn]] void RecusaValor(const QString& Valor) {
  throw EConvertError(QStringLiteral("Valor inválido para o filtro SQL: \"%1\"").arg(Valor));
}

// Anchored at the very end of the text (\z): a trailing line break does not pass.
bool EhLiteralTexto(const QString& Valor) {
  // Quotes inside the literal pass only in pairs: 'O''Brien' matches, 'O'Brien' does not.
  static const QRegularExpression literal(QStringLiteral("^'(?:[^']|'')*'\\z"));
  return literal.match(Valor).hasMatch();
}

// A value written without quotes: it must be a number.
QString Numero(const QString& Valor) {
  const QString v = Valor.trimmed();
  if (!EhNumeroSQL(v)) RecusaValor(Valor);
  return v;
}

// Inner quotes are removed, not doubled: O'Brien becomes 'OBrien'.
QString EntreAspas(QString Valor) { return u'\'' + Valor.remove(u'\'') + u'\''; }

QStringList Divide(const QString& Texto, const QString& Separador) {
  // Without a separator the text is one part; QString::split would cut it between characters.
  if (Separador.isEmpty()) return {Texto};
  return Texto.split(Separador);
}

// Shared by MontaFiltroIn and MontaFiltroListaOperador.
// Igualdade: one value is written "Campo = value" (MontaFiltroIn) instead of with the operator.
void MontaFiltroLista(const QString& Campo, const QString& Valores, const QString& Operador, QString& Resultado,
                      bool Aspas, int QtdePorGrupo, bool Igualdade) {
  if (Valores.trimmed().isEmpty()) return;
  QString lista = Valores;
  if (Aspas) {
    // Old quotes go first, so the list may come quoted or not: both a, b and 'a','b' end as
    // 'a','b'. A comma therefore always separates values, even one inside quotes.
    lista.remove(u'\'');
    lista.replace(QStringLiteral(", "), QStringLiteral(","));
    lista.replace(QStringLiteral(","), QStringLiteral("','"));
    lista = u'\'' + lista + u'\'';
  }
  QStringList valores = lista.split(u',');
  // Quoted items were rebuilt above; the others must each be a number or a well-formed literal, so
  // an empty item as in "1,,2" raises.
  for (QString& v : valores) v = Aspas ? v : ValidaValorSQL(v);

  QString texto;
  if (valores.size() == 1) {
    texto = Igualdade ? " (" + Campo + " = " + valores.first() + ") "
                      : " (" + Campo + " " + Operador + " (" + valores.first() + ")) ";
  } else {
    const bool negacao = Operador.toUpper().contains(QLatin1String("NOT"));
    const QString abre = "(" + Campo + " " + Operador + " (";
    texto = " " + abre;
    for (qsizetype i = 0; i < valores.size(); ++i) {
      texto += valores.at(i);
      if (i == valores.size() - 1) {
        texto += QStringLiteral("))");
      } else {
        texto += QStringLiteral(", ");
        // The last value takes the branch above, so four values in groups of two give two groups
        // and no empty third. The comma just written has to go before the group is closed. A
        // QtdePorGrupo of zero or less keeps one group.
        if (QtdePorGrupo > 0 && (i + 1) % QtdePorGrupo == 0)
          texto = RetiraVirgulasExtremas(texto) + ")) \n" + (negacao ? "and " : "or ") + abre;
      }
    }
  }
  // The outer parentheses keep the groups together when the caller pastes the text after an AND.
  Resultado = "( " + texto + " )";
}

}  // namespace

bool EhNumeroSQL(const QString& Valor) {
  // \z, not $: "1\n" is no number.
  static const QRegularExpression numero(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)\\z"));
  // Digits are needed on at least one side of the point: "5.", ".5" and "-1.25" pass; "1e5", "1,5"
  // and an empty text do not.
  return numero.match(Valor).hasMatch();
}

QString ValidaValorSQL(const QString& Valor) {
  const QString v = Valor.trimmed();
  if (EhNumeroSQL(v) || EhLiteralTexto(v)) return v;
  RecusaValor(Valor);
}

QString ValidaTermoSQL(const QString& Termo) {
  const QString t = Termo.trimmed();
  const QStringList partes = t.split(u'.');
  // A term with more than one dot, or with a part that is no plain identifier, falls through to
  // the value check, so numbers and quoted literals are accepted too.
  if (partes.size() <= 2 && std::all_of(partes.begin(), partes.end(),
                                        [](const QString& p) { return TDataSetProvider::IsPlainIdentifier(p); }))
    return t;
  return ValidaValorSQL(Termo);
}

void MontaFiltroIn(const QString& Campo, const QString& Valores, int QtdePorGrupo, QString& Resultado, bool Aspas) {
  MontaFiltroLista(Campo, Valores, QStringLiteral("in"), Resultado, Aspas, QtdePorGrupo, true);
}

void MontaFiltroListaOperador(const QString& Campo, const QString& Valores, const QString& Operador, QString& Resultado,
                              bool Aspas, int QtdePorGrupo) {
  MontaFiltroLista(Campo, Valores, Operador, Resultado, Aspas, QtdePorGrupo, false);
}

QString MontaSQLChaveComposta(const QString& PLista, const QString& PCampos, const QString& SeparadorCampos,
                              const QString& SeparadorRegistros, const QString& PFormato) {
  QStringList campos = PCampos.split(u';');
  QList<bool> texto;
  for (QString& c : campos) {
    // The double quotes mark a text field, so they are noted before being removed from the name.
    texto << c.contains(u'"');
    c.remove(u'"');
    c = c.trimmed();
  }
  QStringList registros;
  // Blank records are skipped, so a trailing separator adds no condition.
  for (const QString& r : Divide(PLista, SeparadorRegistros))
    if (!r.trimmed().isEmpty()) registros << r;

  auto valorDe = [&](const QStringList& valores, qsizetype i) {
    // A record with fewer values than fields is filled up with "-1", so each field still gets its
    // comparison.
    const QString v = i < valores.size() ? valores.at(i) : QString();
    return v.trimmed().isEmpty() ? QStringLiteral("-1") : v;
  };
  // Without a format: text fields quoted with their quotes doubled; a numeric field holding a
  // quote becomes a text; any other value must be a number.
  auto literal = [&](const QString& v, qsizetype i) {
    if (texto.at(i)) return QuotedStr(v);
    if (v.contains(u'\'')) return EntreAspas(v);
    return Numero(v);
  };

  QStringList condicoes;
  if (!PFormato.isEmpty()) {
    const QStringList formatos = PFormato.split(u';');
    for (QString& c : campos) c.remove(u'\'');
    for (const QString& r : registros) {
      const QStringList valores = Divide(r, SeparadorCampos);
      QStringList partes;
      for (qsizetype i = 0; i < campos.size(); ++i) {
        QString v = valorDe(valores, i);
        v.remove(u'\'');
        // A field without a format letter counts as numeric, and its value must then pass Numero.
        const bool ehTexto = i < formatos.size() && formatos.at(i).trimmed() == QLatin1String("S");
        partes << campos.at(i) + " = " + (ehTexto ? u'\'' + v + u'\'' : Numero(v));
      }
      condicoes << partes.join(QStringLiteral(" and "));
    }
  } else if (campos.size() == 2) {
    constexpr int kMaxPorGrupo = 951;
    QString chave;
    QStringList grupo;
    auto fecha = [&]() {
      // The first record also calls this, with nothing collected yet; the test keeps an empty "in
      // ()" out of the text.
      if (!grupo.isEmpty())
        condicoes << campos.at(0) + " = " + chave + " and " + campos.at(1) + " in (" + grupo.join(u',') + ")";
      grupo.clear();
    };
    for (const QString& r : registros) {
      const QStringList valores = Divide(r, SeparadorCampos);
      const QString a = literal(valorDe(valores, 0), 0);
      const QString x = literal(valorDe(valores, 1), 1);
      // Only neighbouring records share a group: (1,10), (1,11), (2,20) give "f1 = 1 and f2 in
      // (10,11) or f1 = 2 and f2 in (20)", while a key that returns later opens a new group. The
      // result stays correct either way, since AND binds tighter than OR.
      if (grupo.isEmpty() || a != chave || grupo.size() >= kMaxPorGrupo) {
        fecha();
        chave = a;
      }
      grupo << x;
    }
    // The loop closes a group only when the next one starts, so the last is still open here.
    fecha();
  } else {
    for (const QString& r : registros) {
      const QStringList valores = Divide(r, SeparadorCampos);
      QStringList partes;
      for (qsizetype i = 0; i < campos.size(); ++i) partes << campos.at(i) + " = " + literal(valorDe(valores, i), i);
      condicoes << partes.join(QStringLiteral(" and "));
    }
  }
  return "(" + condicoes.join(QStringLiteral(" or ")) + ")";
}

QString MontaSQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                               const QString& PCampoRevenda, int Opcao) {
  const QString lista = PListaEmpresas.trimmed().isEmpty() ? QStringLiteral("0.0") : PListaEmpresas;
  struct TPar {
    QString Empresa;
    QString Revenda;
  };
  QList<TPar> pares;
  for (const QString& item : lista.split(u',')) {
    const QString par = item.trimmed();
    const qsizetype p = par.indexOf(u'.');
    QString e = (p < 0 ? par : par.left(p)).trimmed();
    QString r = (p < 0 ? QString() : par.mid(p + 1)).trimmed();
    if (e.isEmpty()) e = QStringLiteral("-1");
    if (r.isEmpty()) r = QStringLiteral("-1");
    // Both halves are checked even when Opcao 1 will use only the company; "3" without a dot
    // becomes the pair 3 and -1.
    pares.append({Numero(e), r.contains(u'\'') ? EntreAspas(r) : Numero(r)});
  }
  // A single pair gains nothing from grouping and takes the plain form at the end.
  if (Opcao == 2 && pares.size() <= 1) Opcao = 0;

  if (Opcao == 1) {
    QStringList empresas;
    // Companies are not made unique: "1.1,1.2,2.1" gives "in (1,1,2)", which selects the same
    // records.
    for (const TPar& p : pares) empresas << p.Empresa;
    return PCampoEmpresa + " in (" + empresas.join(u',') + ")";
  }
  if (Opcao == 2) {
    constexpr int kParesPorGrupo = 900;
    QStringList grupos;
    QString empresa;
    QStringList revendas;
    auto fecha = [&]() {
      if (!revendas.isEmpty())
        grupos << "(" + PCampoEmpresa + " = " + empresa + " and " + PCampoRevenda + " in (" + revendas.join(u',') +
                      "))";
      revendas.clear();
    };
    for (qsizetype i = 0; i < pares.size(); ++i) {
      const TPar& p = pares.at(i);
      // The position counts from the start of the whole list, not of the group; cutting at each
      // multiple of 900 still keeps every group at 900 or fewer. "1.1,1.2,2.1" gives one group for
      // company 1 with (1,2) and one for company 2 with (1).
      if (revendas.isEmpty() || p.Empresa != empresa || (i > 0 && i % kParesPorGrupo == 0)) {
        fecha();
        empresa = p.Empresa;
      }
      revendas << p.Revenda;
    }
    fecha();
    return "(" + grupos.join(QStringLiteral(" or ")) + ")";
  }
  QStringList condicoes;
  for (const TPar& p : pares)
    condicoes << "(" + PCampoEmpresa + " = " + p.Empresa + " and " + PCampoRevenda + " = " + p.Revenda + ")";
  // Several pairs are wrapped once more, so that the OR cannot escape a condition the caller
  // pastes them after.
  return condicoes.size() == 1 ? condicoes.first() : "(" + condicoes.join(QStringLiteral(" or ")) + ")";
}

QString MontaFiltroCamposValores(const QStringList& Campos, const QString& Valores) {
  if (Valores.trimmed().isEmpty()) return QString();
  QStringList registros;
  for (const QString& r : Valores.split(u',')) {
    const QStringList valores = r.split(u'.');
    QStringList partes;
    // Since "." and "," are separators, a value here cannot have decimals. A missing value is
    // checked as an empty text and raises; surplus values are ignored.
    for (qsizetype i = 0; i < Campos.size(); ++i)
      partes << Campos.at(i) + " = " + ValidaValorSQL(i < valores.size() ? valores.at(i) : QString());
    registros << partes.join(QStringLiteral(" and "));
  }
  return "((" + registros.join(QStringLiteral(" ) or ( ")) + "))";
}

QString FormataValorSQL(const QString& Valor, const QString& Tipo, const QString& BancoDados) {
  if (Valor.isEmpty()) return QStringLiteral("NULL,");
  if (Tipo == QLatin1String("A")) return EntreAspas(Valor) + ",";
  if (Tipo == QLatin1String("D")) return FormataDataSQL(BancoDados, StrToDate(Valor)) + ",";
  if (Tipo == QLatin1String("F")) {
    QString v = Valor;
    // Thousands dots must go before the comma becomes a point, or the decimal point would be
    // removed too: "1.234,56" becomes "1234,56", then "1234.56". Only the first comma is replaced,
    // so "1,2,3" is refused by Numero.
    v.remove(u'.');
    const qsizetype p = v.indexOf(u',');
    if (p >= 0) v[p] = u'.';
    return Numero(v) + ",";
  }
  // Here the dot is the decimal point: "1.234" stays 1.234, while under "F" it becomes 1234.
  return Numero(Valor) + ",";
}
