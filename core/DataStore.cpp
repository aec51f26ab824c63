/*
 * Times cached values with a replaceable clock: SetData stamps the store, and DataStoreValido
 * compares that stamp with the same clock.
 */
#include "core/DataStore.h"

namespace {

std::function<TDateTime()>& Relogio() {
  static std::function<TDateTime()> relogio;
  return relogio;
}

}  // namespace

std::function<TDateTime()> DefineRelogioDataStore(std::function<TDateTime()> Novo) {
  std::function<TDateTime()> anterior = std::move(Relogio());
  Relogio() = std::move(Novo);
  return anterior;
}

TDateTime AgoraDataStore() { return Relogio() ? Relogio()() : Now(); }

// 480 hours are 20 days, far past the 900 seconds of validity.
TDataStore::TDataStore() : FData(QString()), FLastChange(AgoraDataStore() - HorasIdadeInicial / 24.0) {}

std::shared_ptr<TDataStore> TDataStore::Cria() {
  // make_shared needs a public constructor; the local type gives it one while that of TDataStore
  // stays protected.
  struct TCriavel : TDataStore {};
  return std::make_shared<TCriavel>();
}

std::shared_ptr<IDataStore> TDataStore::SetData(const QString& AValue) {
  FData = AValue;
  FLastChange = AgoraDataStore();
  return shared_from_this();
}

std::shared_ptr<IDataStore> TDataStore::SetData(bool AValue) {
  return SetData(AValue ? QStringLiteral("T") : QStringLiteral("F"));
}

QString TDataStore::GetDataAsString() const { return FData.toString(); }

bool TDataStore::GetDataAsBoolean() const { return FData.toString() == QLatin1String("T"); }

bool DataStoreValido(const IDataStore& Store) {
  // TDateTime counts days, so the seconds are divided by 86400.
  return AgoraDataStore() <= Store.LastChange() + TDataStore::SegundosValidade / 86400.0;
}
