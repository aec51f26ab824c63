/*
 * Derives a provider's name from a dataset's name, looks it up in the server module and attaches
 * it. BindClientDataSets applies this to each client dataset among the client module's components
 * and counts those that got a provider.
 */
#include "core/ClientBinding.h"

#include "core/SQLDataSetQuarn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/rtl/Component.h"

QString BoundProviderName(const QString& dataSetName, const QString& prefix, bool ignoreCase) {
  const int pos = dataSetName.indexOf(prefix, 0, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
  // Returning here keeps a dataset without the prefix from being looked up under its own name.
  if (pos < 0) return QString();
  QString name = dataSetName;
  name.replace(pos, prefix.size(), QStringLiteral("dsp"));
  return name;
}

TDataSetProvider* BindClientDataSet(TClientDataSet& dataSet, TComponent& serverModule, bool ignoreCase) {
  const QString prefix = dynamic_cast<TSQLDataSetQuarn*>(&dataSet) ? QStringLiteral("sds") : QStringLiteral("cds");
  const QString providerName = BoundProviderName(dataSet.Name(), prefix, ignoreCase);
  TDataSetProvider* provider = nullptr;
  // The prefix test follows ignoreCase; the provider look-up, as every component look-up, ignores case.
  if (!providerName.isEmpty()) provider = serverModule.FindComponentAs<TDataSetProvider>(providerName);
  // Runs for nullptr too, so a provider set earlier does not survive a failed look-up.
  dataSet.SetProvider(provider);
  return provider;
}

int BindClientDataSets(TComponent& clientModule, TComponent& serverModule, bool ignoreCase) {
  int bound = 0;
  for (int i = 0; i < clientModule.ComponentCount(); ++i) {
    if (auto* cds = dynamic_cast<TClientDataSet*>(clientModule.Components(i)))
      if (BindClientDataSet(*cds, serverModule, ignoreCase)) ++bound;
  }
  return bound;
}
