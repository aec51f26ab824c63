// The maker's web API for vehicles: the pricing check and the price of a sale, and the BYD
// configuration number of a VIN, with their JSON bodies.
#include <QJsonDocument>
#include <QUrl>
#include <utility>

#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "util/CustomIdHTTP.h"
#include "vehicles/dmVeiculo.h"

namespace {

// The routes are joined to the address from APIQuarnKovo as they are, so the leading slash is part
// of them.
const QString kRotaVerificaPrecificacao = QStringLiteral("/Veiculos/Precificacao/VerificaPrecificacao");
const QString kRotaBuscaPrecificacao = QStringLiteral("/Veiculos/Precificacao/BuscaPrecificacaoVeiculo");
const QString kRotaInformacaoBYD = QStringLiteral("/Fabrica/BYD/Vehicle/GetVehicleInformation");

// Dates go out in UTC with milliseconds: 09:00 local time at UTC-3 is written as 12:00:00.000Z. An
// invalid date becomes an empty text.
QString DataJsonPrecificacao(const QDateTime& d) {
  return d.isValid() ? d.toUTC().toString(Qt::ISODateWithMs) : QString();
}
QDateTime LeDataJsonPrecificacao(const QJsonValue& v) {
  // The form with milliseconds is tried first, then the plain one. Text without an offset is taken
  // by Qt as local time, and the result is converted to UTC. Null, a number or unreadable text
  // gives an invalid QDateTime, not an error.
  QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(v.toString(), Qt::ISODate);
  return d.isValid() ? d.toUTC() : QDateTime();
}

// The web calls cannot go on without the general module, so its absence is raised here with a
// message for the user instead of being met as a null pointer.
TdmGeral& GeralPrecificacao() {
  if (!dmGeral) throw Exception(QStringLiteral("O módulo geral não foi criado."));
  return *dmGeral;
}

// The pricing routes: the request's object as the body, the reply filled from the answer.
std::unique_ptr<TPrecificacaoRetornoModel> PostaPrecificacao(const QString& rota, const QJsonObject& corpo) {
  // Created before the request so that the result is never null: a caller gets either a filled
  // object or an exception.
  auto retorno = std::make_unique<TPrecificacaoRetornoModel>();
  TdmGeral& geral = GeralPrecificacao();
  const QString url = (Aplicacao ? Aplicacao->APIQuarnKovo() : QString()) + rota;
  QString resposta;
  try {
    resposta = geral.RequisicaoJSON(url, QStringLiteral("POST"),
                                    QString::fromUtf8(QJsonDocument(corpo).toJson(QJsonDocument::Compact)), true, true);
  } catch (const EIdHTTPProtocolException& e) {
    // ErrorMessage is preferred and Message stands in when it is empty. The text goes through
    // TrataRetornoQuarnKovo and is raised again as a plain Exception, so callers need not know the
    // HTTP class. Other exceptions pass unchanged.
    throw Exception(geral.TrataRetornoQuarnKovo(e.ErrorMessage().isEmpty() ? e.Message() : e.ErrorMessage()));
  }
  // An answer that is not a JSON object gives an empty object here, and FromJson then leaves the
  // members at their initial values. No exception tells the caller so.
  retorno->FromJson(QJsonDocument::fromJson(resposta.toUtf8()).object());
  return retorno;
}

}  // namespace

// ============================================================================================
// Bodies
// ============================================================================================

TVerificaPrecificacaoVeiculoModel::TVerificaPrecificacaoVeiculoModel(int pEmpresa, int pRevenda, int pCliente,
                                                                     const QString& pVeiculo, const QString& pTransacao)
    : Empresa(pEmpresa), Revenda(pRevenda), Cliente(pCliente), Veiculo(pVeiculo), Transacao(pTransacao) {}

// Neither parameter is used. The key names, capitals included, are what the route receives. The
// three ids go as JSON numbers, the vehicle and the transaction as texts.
QJsonObject TVerificaPrecificacaoVeiculoModel::ToJson(const void* /*ctx*/, bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("Empresa"), Empresa},
                     {QStringLiteral("Revenda"), Revenda},
                     {QStringLiteral("Cliente"), Cliente},
                     {QStringLiteral("Veiculo"), Veiculo},
                     {QStringLiteral("Transacao"), Transacao}};
}

TPrecificacaoVeiculoModel::TPrecificacaoVeiculoModel(int pEmpresa, int pRevenda, int pCliente, const QString& pVeiculo,
                                                     const QString& pTransacao, int pCodigoTributacao,
                                                     int pCodigoFiscal)
    : TVerificaPrecificacaoVeiculoModel(pEmpresa, pRevenda, pCliente, pVeiculo, pTransacao),
      CodigoTributacao(pCodigoTributacao),
      CodigoFiscal(pCodigoFiscal) {}

QJsonObject TPrecificacaoVeiculoModel::ToJson(const void* ctx, bool SomenteLinhaDataSet) const {
  // Starts from the base body and adds two keys, so a key added to the check request also reaches
  // the price request.
  QJsonObject o = TVerificaPrecificacaoVeiculoModel::ToJson(ctx, SomenteLinhaDataSet);
  o.insert(QStringLiteral("CodigoTributacao"), CodigoTributacao);
  o.insert(QStringLiteral("CodigoFiscal"), CodigoFiscal);
  return o;
}

// Uses the same four keys that FromJson reads, so an object written here can be read back. A new
// member has to be added in both places.
QJsonObject TPrecificacaoRetornoModel::ToJson(const void* /*ctx*/, bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("ClienteEmpresaGrupo"), ClienteEmpresaGrupo},
                     {QStringLiteral("ValorizacaoTransacaoPrecificacao"), ValorizacaoTransacaoPrecificacao},
                     {QStringLiteral("CalcularPrecificacao"), CalcularPrecificacao},
                     {QStringLiteral("ValorPrecificacao"), ValorPrecificacao}};
}

// The current value is passed as the default, so a missing key or a value of another type leaves
// the member alone. Qt does not convert between types here: with "ValorPrecificacao": "10" as a
// text, the old number stays.
void TPrecificacaoRetornoModel::FromJson(const QJsonObject& o) {
  ClienteEmpresaGrupo = o.value(QLatin1String("ClienteEmpresaGrupo")).toBool(ClienteEmpresaGrupo);
  ValorizacaoTransacaoPrecificacao =
      o.value(QLatin1String("ValorizacaoTransacaoPrecificacao")).toBool(ValorizacaoTransacaoPrecificacao);
  CalcularPrecificacao = o.value(QLatin1String("CalcularPrecificacao")).toBool(CalcularPrecificacao);
  ValorPrecificacao = o.value(QLatin1String("ValorPrecificacao")).toDouble(ValorPrecificacao);
}

namespace {
// The text members of the BYD configuration with their keys.
const std::pair<const char*, QString TDataInfo::*> kMembrosDataInfo[] = {
    {"configNo", &TDataInfo::ConfigNo},
    {"seriesCode", &TDataInfo::SeriesCode},
    {"seriesName", &TDataInfo::SeriesName},
    {"modelCode", &TDataInfo::ModelCode},
    {"modelName", &TDataInfo::ModelName},
    {"shapeCode", &TDataInfo::ShapeCode},
    {"inColor", &TDataInfo::InColor},
    {"outColor", &TDataInfo::OutColor},
    {"engineNo", &TDataInfo::EngineNo},
    {"batteryPackageNo", &TDataInfo::BatteryPackageNo},
    {"yearOfVin", &TDataInfo::YearOfVin},
    {"cocIssueDate", &TDataInfo::CocIssueDate},
    {"wvtaTypeApprovalNumber", &TDataInfo::WvtaTypeApprovalNumber},
    {"wvtaVariant", &TDataInfo::WvtaVariant},
    {"driveMode", &TDataInfo::DriveMode},
    {"powerBatteryCapacity", &TDataInfo::PowerBatteryCapacity},
    {"chargeDistrPlatform", &TDataInfo::ChargeDistrPlatform},
    {"rechargeMileage", &TDataInfo::RechargeMileage},
};
}  // namespace

QJsonObject TDataInfo::ToJson(const void* /*ctx*/, bool /*SomenteLinhaDataSet*/) const {
  QJsonObject o;
  // The text members go through kMembrosDataInfo, which FromJson also walks, so one new entry
  // there covers reading and writing. The order of the table has no effect, because QJsonObject
  // sorts its keys. The production date is handled apart, since it is not a QString.
  for (const auto& [chave, membro] : kMembrosDataInfo) o.insert(QLatin1String(chave), this->*membro);
  o.insert(QStringLiteral("dateOfProduction"), DataJsonPrecificacao(DateOfProduction));
  return o;
}

// A missing key keeps the member, but a key that is present overwrites it. Because toString() does
// not convert, a null or a number leaves an empty text: "yearOfVin": 7 would empty YearOfVin. In
// the same way, an unreadable production date makes the member invalid.
void TDataInfo::FromJson(const QJsonObject& o) {
  for (const auto& [chave, membro] : kMembrosDataInfo)
    if (o.contains(QLatin1String(chave))) this->*membro = o.value(QLatin1String(chave)).toString();
  if (o.contains(QLatin1String("dateOfProduction")))
    DateOfProduction = LeDataJsonPrecificacao(o.value(QLatin1String("dateOfProduction")));
}

QJsonObject TResponseVehicleInformation::ToJson(const void* ctx, bool SomenteLinhaDataSet) const {
  QJsonObject o{{QStringLiteral("code"), Code},       {QStringLiteral("mesg"), Mesg},
                {QStringLiteral("time"), DataJsonPrecificacao(Time)},
                {QStringLiteral("traceId"), TraceId}, {QStringLiteral("success"), Success},
                {QStringLiteral("fail"), Fail}};
  // Without data the key is left out, not written as null. FromJson treats both alike.
  if (Data) o.insert(QStringLiteral("data"), Data->ToJson(ctx, SomenteLinhaDataSet));
  return o;
}

// Members whose key is missing or of another type keep their value, so "code": 0 sent as a number
// does not change Code. Time differs: once its key is present, an unreadable text makes it
// invalid.
void TResponseVehicleInformation::FromJson(const QJsonObject& o) {
  Code = o.value(QLatin1String("code")).toString(Code);
  Mesg = o.value(QLatin1String("mesg")).toString(Mesg);
  if (o.contains(QLatin1String("time"))) Time = LeDataJsonPrecificacao(o.value(QLatin1String("time")));
  TraceId = o.value(QLatin1String("traceId")).toString(TraceId);
  Success = o.value(QLatin1String("success")).toBool(Success);
  Fail = o.value(QLatin1String("fail")).toBool(Fail);
  // Only an object creates a new TDataInfo, which replaces the earlier one. With null or no data
  // the pointer stays as it was, that is, null in a fresh response, and
  // ExecutaGetVehicleInformationBYD tests for that.
  if (o.value(QLatin1String("data")).isObject()) {
    Data = std::make_unique<TDataInfo>();
    Data->FromJson(o.value(QLatin1String("data")).toObject());
  }
}

// ============================================================================================
// Calls
// ============================================================================================

std::unique_ptr<TPrecificacaoRetornoModel> TdmVeiculo::VerificaPrecificacao(
    const TVerificaPrecificacaoVeiculoModel& request) {
  // The caller owns the result. A refused request arrives as an exception from PostaPrecificacao,
  // not as a null pointer.
  return PostaPrecificacao(kRotaVerificaPrecificacao, request.ToJson(nullptr, false));
}

std::unique_ptr<TPrecificacaoRetornoModel> TdmVeiculo::BuscaPrecificacaoVeiculo(const TPrecificacaoVeiculoModel& request) {
  // The same path as the check, with a body that also carries the tax and fiscal codes.
  return PostaPrecificacao(kRotaBuscaPrecificacao, request.ToJson(nullptr, false));
}

// Three returns are possible: the configuration number, the fixed text for a chassis that is not
// registered, or an empty text. The fixed text comes back as an ordinary result, so callers have
// to tell it apart from a number.
QString TdmVeiculo::ExecutaGetVehicleInformationBYD(const QString& pChassi, int pRevenda, int pEmpresa) {
  // The chassis is percent-encoded because it becomes part of the query string: a "&" inside it
  // turns into %26 instead of starting another parameter. The encoded form is plain ASCII, so
  // fromLatin1 loses nothing.
  const QString url = (Aplicacao ? Aplicacao->APIQuarnKovo() : QString()) + kRotaInformacaoBYD +
                      QStringLiteral("?empresa=") + QString::number(pEmpresa) + QStringLiteral("&revenda=") +
                      QString::number(pRevenda) + QStringLiteral("&vin=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(pChassi));
  // There is no try here: an HTTP error goes up as it is, without the translation
  // PostaPrecificacao makes.
  const QString resposta = GeralPrecificacao().RequisicaoJSON(url, QStringLiteral("GET"), QString(), false, true);
  // Searches the raw text before any parsing, so an answer that does not mention configNo,
  // including an empty one, counts as an unregistered chassis.
  if (!resposta.contains(QLatin1String("configNo"))) return QStringLiteral("Chassi não cadastrado na BYD");
  TResponseVehicleInformation info;
  info.FromJson(QJsonDocument::fromJson(resposta.toUtf8()).object());
  // Both conditions are needed: the answer can mention configNo without success being true, and
  // Data is null if no data object came. Either case gives an empty text.
  return info.Success && info.Data ? info.Data->ConfigNo : QString();
}
