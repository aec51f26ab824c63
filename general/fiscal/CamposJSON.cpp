/*
 * Converts single values between JSON and the members of the fiscal classes, and whole objects to
 * and from text. Le passes a member's present value as padrao, so a value of the wrong kind leaves
 * the member as it was. Objeto is stricter and raises for a text it cannot use.
 */
#include "general/fiscal/CamposJSON.h"

#include <QJsonParseError>
#include <QTimeZone>

namespace CamposJSON {

QString DataHoraParaTexto(TDateTime v, bool UniversalTime) {
  QDateTime dt = DateTimeToQDateTime(v);
  if (UniversalTime) return dt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
  return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

bool TextoParaDataHora(const QString& s, TDateTime& out) {
  const QString t = s.trimmed();
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
  if (!dt.isValid()) {
    // Characters after a ten-character date make the text fail instead of being cut off.
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid() || t.size() != 10) return false;
    out = DateTimeFromQDate(d);
    return true;
  }
  // A text with a zone (or "Z") is brought to local time; one without is local time already.
  if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
  out = DateTimeFromQDateTime(dt);
  return true;
}

int LeInteiro(const QJsonValue& v, int padrao) {
  // toInt gives back its argument when the number has a fraction, so 12.7 is read as 12 and -12.7
  // as -12.
  if (v.isDouble()) return v.toInt(static_cast<int>(v.toDouble()));
  if (v.isString()) {
    bool ok = false;
    const int r = v.toString().trimmed().toInt(&ok);
    return ok ? r : padrao;
  }
  return padrao;
}

double LeReal(const QJsonValue& v, double padrao) {
  if (v.isDouble()) return v.toDouble();
  if (v.isString()) {
    bool ok = false;
    const double r = v.toString().trimmed().toDouble(&ok);  // the '.' form JSON writes
    return ok ? r : padrao;
  }
  return padrao;
}

// Unlike the number readers, this takes no substitutes: the text "true" or the number 1 leaves
// padrao.
bool LeBooleano(const QJsonValue& v, bool padrao) { return v.isBool() ? v.toBool() : padrao; }

QString LeTexto(const QJsonValue& v, const QString& padrao) {
  if (v.isString()) return v.toString();
  // Seventeen digits keep a double exact: 123 becomes "123", but 0.1 becomes
  // "0.10000000000000001".
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
  return padrao;
}

QString Texto(const QJsonObject& o, bool Ident) {
  return QString::fromUtf8(QJsonDocument(o).toJson(Ident ? QJsonDocument::Indented : QJsonDocument::Compact));
}

QJsonObject Objeto(const QString& JSON) {
  QJsonParseError erro;
  const QJsonDocument doc = QJsonDocument::fromJson(JSON.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError || !doc.isObject())
    throw EConvertError(QStringLiteral("O texto não é um objeto JSON: %1").arg(erro.errorString()));
  return doc.object();
}

}  // namespace CamposJSON
