/*
 * Collects typed column values for one row and turns them into an INSERT statement, either with
 * literals or with placeholders and a list of values to bind. The AddCampo overloads tag each
 * value with a type letter, and both builders later choose the conversion by that letter. Both
 * start from Cabecalho, which checks the names, so a bad name is reported when the statement is
 * built and not when the column is added. Building does not change the TInsert, so the same row
 * can be written in both forms.
 */
#include "util/Insert.h"

#include <QDate>
#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcInsert, "quarn.util.insert")

namespace {

// Names are joined into the statement unquoted and cannot be bound as parameters, hence this
// check. "ESQ.TAB" passes; "A.B.C" and "1A" throw.
void ValidaIdentificador(const QString& Nome) {
  static const QRegularExpression identificador(
      QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(?:\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
  if (!identificador.match(Nome).hasMatch())
    throw EConvertError(QStringLiteral("Nome inválido de tabela ou coluna no INSERT: \"%1\"").arg(Nome));
}

// Returns the statement up to the open parenthesis of VALUES; the caller adds the values and
// closes it. Refusing an empty column list also guarantees the builders at least one value.
QString Cabecalho(const TInsert& Insert) {
  ValidaIdentificador(Insert.GetTabela());
  if (Insert.GetCampos().empty())
    throw EConvertError(QStringLiteral("INSERT em %1 sem colunas").arg(Insert.GetTabela()));
  QStringList nomes;
  for (const TInsertCampo& c : Insert.GetCampos()) {
    ValidaIdentificador(c.Campo);
    nomes << c.Campo;
  }
  return "INSERT INTO " + Insert.GetTabela() + "(" + nomes.join(QStringLiteral(", ")) + ")VALUES(";
}

bool SemHora(TDateTime Valor) { return Frac(Valor) == 0; }

// Compares as numbers, so a Nulo holding the text "-1" matches the value -1. A Nulo that is null
// or not numeric matches nothing.
bool IgualNulo(const QVariant& Nulo, double Valor) {
  if (!Nulo.isValid() || Nulo.isNull()) return false;
  bool ok = false;
  const double n = Nulo.toDouble(&ok);
  return ok && n == Valor;
}

}  // namespace

TInsert::TInsert(const QString& pTabela, const QString& pBancoDados) : Tabela(pTabela), BancoDados(pBancoDados) {}

void TInsert::AddCampo(const QString& Campo, const QString& ValorStr) {
  TInsertCampo c;
  c.Campo = Campo;
  c.ValorStr = ValorStr;
  c.Tipo = QStringLiteral("S");
  Campos.push_back(c);
}

// Without this overload a string literal could convert to either QString or QVariant, and the call
// would be ambiguous.
void TInsert::AddCampo(const QString& Campo, const char* ValorStr) { AddCampo(Campo, QString::fromUtf8(ValorStr)); }

void TInsert::AddCampo(const QString& Campo, int ValorInt) {
  TInsertCampo c;
  c.Campo = Campo;
  c.ValorInt = ValorInt;
  c.Tipo = QStringLiteral("I");
  Campos.push_back(c);
}

void TInsert::AddCampo(const QString& Campo, double ValorDbl) {
  TInsertCampo c;
  c.Campo = Campo;
  c.ValorDbl = ValorDbl;
  c.Tipo = QStringLiteral("F");
  Campos.push_back(c);
}

void TInsert::AddCampoData(const QString& Campo, TDateTime ValorDate) {
  TInsertCampo c;
  c.Campo = Campo;
  c.ValorDate = ValorDate;
  c.Tipo = QStringLiteral("D");
  Campos.push_back(c);
}

void TInsert::AddCampo(const QString& Campo, const QVariant& ValorVariant) {
  if (!ValorVariant.isValid() || ValorVariant.isNull()) {
    // A null of whatever type becomes an empty "S" value, which both builders write as null.
    AddCampo(Campo, QString());
    return;
  }
  switch (ValorVariant.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
      AddCampo(Campo, ValorVariant.toString());
      return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      AddCampo(Campo, ValorVariant.toInt());
      return;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      const qlonglong v = ValorVariant.toLongLong();
      // 2147483647 still fits and stays "I"; 2147483648 does not and goes to "F".
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        AddCampo(Campo, static_cast<int>(v));
      else
        AddCampo(Campo, ValorVariant.toDouble());
      return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
      AddCampo(Campo, ValorVariant.toDouble());
      return;
    case QMetaType::QDate:
      AddCampoData(Campo, DateTimeFromQDate(ValorVariant.toDate()));
      return;
    case QMetaType::QDateTime:
      AddCampoData(Campo, DateTimeFromQDateTime(ValorVariant.toDateTime()));
      return;
    // A bool, for example, ends here, and the statement is built without that column.
    default:
      qCWarning(lcInsert) << "Coluna" << Campo << "de" << Tabela << "ignorada: tipo de valor" << ValorVariant.typeName()
                          << "não tratado";
      return;
  }
}

QString FormataInsertTexto(const QString& Valor) {
  if (Valor.isEmpty()) return QStringLiteral("null,");
  return QuotedStr(Valor) + ",";
}

QString FormataInsertInteiro(int Valor, const QVariant& Nulo) {
  if (IgualNulo(Nulo, Valor)) return QStringLiteral("null,");
  return QString::number(Valor) + ",";
}

QString FormataInsertFloat(const QVariant& Nulo, double Valor) {
  if (IgualNulo(Nulo, Valor)) return QStringLiteral("null,");
  // NaN and infinity have no plain numeric literal, so they stop here instead of reaching the
  // statement as text.
  if (!std::isfinite(Valor)) throw EConvertError(QStringLiteral("Valor numérico inválido no INSERT"));
  // The shortest decimal text, always with "." as decimal point and no thousands separator.
  static const TFormatSettings ponto = [] {
    TFormatSettings fs = TFormatSettings::PtBr();
    // A decimal comma would split the value: 1,5 inside VALUES reads as two values.
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    return fs;
  }();
  return FloatToStr(Valor, ponto) + ",";
}

QString FormataInsertData(const QString& BancoDados, TDateTime Valor) {
  // Only an exact 0 counts as no date. 45000.0 is written as a date, 45000.5 as a date with the
  // time 12:00, and a date-time at exactly midnight also goes out as a date alone.
  if (Valor == 0) return QStringLiteral("null,");
  return (SemHora(Valor) ? FormataDataSQL(BancoDados, Valor) : FormataDataHoraSQL(BancoDados, Valor)) + ",";
}

QString MontaInsert(const TInsert& Insert) {
  QString sql = Cabecalho(Insert);
  QString valores;
  for (const TInsertCampo& c : Insert.GetCampos()) {
    // The null QVariant passed to the integer and float formatters matches no number, so 0 or -1
    // in a row is written as it is. Comparing with a null marker is left to direct callers of
    // those functions.
    if (c.Tipo == QLatin1String("I"))
      valores += FormataInsertInteiro(c.ValorInt, QVariant());
    else if (c.Tipo == QLatin1String("F"))
      valores += FormataInsertFloat(QVariant(), c.ValorDbl);
    else if (c.Tipo == QLatin1String("D"))
      valores += FormataInsertData(Insert.GetBancoDados(), c.ValorDate);
    else
      valores += FormataInsertTexto(c.ValorStr);
  }
  // Each formatter ends its text with a comma, so exactly one is surplus: "'x',1," becomes
  // "'x',1".
  valores.chop(1);
  return sql + valores + ")";
}

QString MontaInsertParametros(const TInsert& Insert, QVariantList& Valores) {
  // Runs before Valores is cleared, so a refused name leaves the caller's list untouched.
  QString sql = Cabecalho(Insert);
  Valores.clear();
  QStringList marcas;
  for (const TInsertCampo& c : Insert.GetCampos()) {
    // One mark per column and one value per branch below keep the placeholders and Valores in
    // step; a new type must add exactly one value too.
    marcas << QStringLiteral("?");
    if (c.Tipo == QLatin1String("I")) {
      Valores << QVariant(c.ValorInt);
    } else if (c.Tipo == QLatin1String("F")) {
      // Throwing here leaves Valores holding the columns already handled, so the list is usable
      // only after a normal return.
      if (!std::isfinite(c.ValorDbl)) throw EConvertError(QStringLiteral("Valor numérico inválido no INSERT"));
      Valores << QVariant(c.ValorDbl);
    } else if (c.Tipo == QLatin1String("D")) {
      // The null carries the QDateTime type, so whoever binds it can still tell what kind of
      // column it belongs to.
      if (c.ValorDate == 0)
        Valores << QVariant(QMetaType::fromType<QDateTime>());
      else if (SemHora(c.ValorDate))
        Valores << QVariant(DateTimeToQDate(c.ValorDate));
      else
        Valores << QVariant(DateTimeToQDateTime(c.ValorDate));
    } else {
      Valores << (c.ValorStr.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(c.ValorStr));
    }
  }
  return sql + marcas.join(u',') + ")";
}
