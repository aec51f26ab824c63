#pragma once
// One cached parameter value of the application object's parameter cache: a text (Booleans
// kept as "T" and "F") with the time of its last change. A new store dates from 480 hours
// before its creation, so it is stale until its first SetData.
//
// The clock is the system's (Now) unless a test installs another with DefineRelogioDataStore.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/rtl/SysUtils.h"

class IDataStore {
 public:
  virtual ~IDataStore() = default;
  virtual std::shared_ptr<IDataStore> SetData(const QString& AValue) = 0;
  virtual std::shared_ptr<IDataStore> SetData(bool AValue) = 0;
  virtual QString GetDataAsString() const = 0;
  // True exactly when the text is "T".
  virtual bool GetDataAsBoolean() const = 0;
  virtual TDateTime LastChange() const = 0;
};

class TDataStore : public IDataStore, public std::enable_shared_from_this<TDataStore> {
 public:
  // Stores are shared: create them through Cria.
  static std::shared_ptr<TDataStore> Cria();

  // Store the value, set the time of the last change to now and return the store itself.
  std::shared_ptr<IDataStore> SetData(const QString& AValue) override;
  std::shared_ptr<IDataStore> SetData(bool AValue) override;
  QString GetDataAsString() const override;
  bool GetDataAsBoolean() const override;
  TDateTime LastChange() const override { return FLastChange; }

  // How long an entry answers from the cache, and how old a new store is.
  static constexpr int SegundosValidade = 900;
  static constexpr int HorasIdadeInicial = 480;

 protected:
  TDataStore();

 private:
  QVariant FData;
  TDateTime FLastChange;
};

// True while the store's value may still be used: now is not later than its last change plus
// SegundosValidade.
bool DataStoreValido(const IDataStore& Store);

// The clock of the stores (Now when none is installed). Returns the previous one.
std::function<TDateTime()> DefineRelogioDataStore(std::function<TDateTime()> Relogio);
TDateTime AgoraDataStore();
