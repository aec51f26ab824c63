/*
 * Keeps one typed call argument. Confere checks the typed setters and getters against the declared
 * type before the value is touched, so a mismatch raises and leaves the parameter as it was. FNulo
 * decides whether a getter returns the value or its empty form. JSON values and dataset readers
 * have fields of their own, while the other types share FValor.
 */
#include "core/DBXParameter.h"

#include "platform/rtl/SysUtils.h"

namespace {
const char* NomeTipo(TDBXDataType t) {
  switch (t) {
    case dbxWideString:
      return "WideString";
    case dbxInt32:
      return "Int32";
    case dbxBoolean:
      return "Boolean";
    case dbxDouble:
      return "Double";
    case dbxVariant:
      return "Variant";
    case dbxJSONValue:
      return "JSONValue";
    case dbxStream:
      return "Stream";
    case dbxTable:
      return "Table";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}
}  // namespace

void TDBXParameter::Confere(TDBXDataType tipo) const {
  if (tipo != FDataType)
    throw EDatabaseError(QStringLiteral("Parâmetro do tipo %1 lido ou gravado como %2.")
                             .arg(QLatin1String(NomeTipo(FDataType)), QLatin1String(NomeTipo(tipo))));
}

// Makes no type check, so TDBXCommand::ExecuteUpdate can empty a parameter of any type; the
// declared type and direction stay.
void TDBXParameter::SetNull() {
  FNulo = true;
  FValor = QVariant();
  FJson = QJsonValue();
  FLeitor = TDBXDataSetReader();
}

void TDBXParameter::SetWideString(const QString& v) {
  Confere(dbxWideString);
  FValor = v;
  FNulo = false;
}
QString TDBXParameter::GetWideString() const {
  Confere(dbxWideString);
  return FNulo ? QString() : FValor.toString();
}

void TDBXParameter::SetInt32(int v) {
  Confere(dbxInt32);
  FValor = v;
  FNulo = false;
}
int TDBXParameter::GetInt32() const {
  Confere(dbxInt32);
  return FNulo ? 0 : FValor.toInt();
}

void TDBXParameter::SetBoolean(bool v) {
  Confere(dbxBoolean);
  FValor = v;
  FNulo = false;
}
bool TDBXParameter::GetBoolean() const {
  Confere(dbxBoolean);
  return !FNulo && FValor.toBool();
}

void TDBXParameter::SetDouble(double v) {
  Confere(dbxDouble);
  FValor = v;
  FNulo = false;
}
double TDBXParameter::GetDouble() const {
  Confere(dbxDouble);
  return FNulo ? 0 : FValor.toDouble();
}

void TDBXParameter::SetVariant(const QVariant& v) {
  Confere(dbxVariant);
  FValor = v;
  // Even an invalid variant makes the parameter non-null; SetNull is the way back to null.
  FNulo = false;
}
QVariant TDBXParameter::GetVariant() const {
  Confere(dbxVariant);
  return FNulo ? QVariant() : FValor;
}

void TDBXParameter::SetJSONValue(const QJsonValue& v) {
  Confere(dbxJSONValue);
  FJson = v;
  // An undefined JSON value counts as null too.
  FNulo = v.isNull() || v.isUndefined();
}
QJsonValue TDBXParameter::GetJSONValue() const {
  Confere(dbxJSONValue);
  return FNulo ? QJsonValue() : FJson;
}

void TDBXParameter::SetStream(const TDBXStreamValue& v) {
  Confere(dbxStream);
  // An empty byte array is a value, not null: GetStream then returns a stream of zero bytes
  // instead of nullopt.
  FNulo = !v.has_value();
  FValor = v ? QVariant(*v) : QVariant();
}
TDBXStreamValue TDBXParameter::GetStream() const {
  Confere(dbxStream);
  if (FNulo) return std::nullopt;
  return FValor.toByteArray();
}

void TDBXParameter::SetDBXReader(const TDBXDataSetReader& v) {
  Confere(dbxTable);
  FLeitor = v;
  FNulo = false;
}
TDBXDataSetReader TDBXParameter::GetDBXReader() const {
  Confere(dbxTable);
  return FNulo ? TDBXDataSetReader() : FLeitor;
}
