#pragma once
// The binding rule of every client/server module pair: a client dataset binds to the provider of
// the server module whose name is the dataset's name with the first "cds" replaced by "dsp"
// ("cdsConsulta" -> "dspConsulta"); a command dataset (TSQLDataSetQuarn) uses "sds" in place of
// "cds" ("sdsTransacao" -> "dspTransacao"). Only the first occurrence is replaced. The binding is
// an in-process reference to the provider object. A dataset whose derived name names no provider
// of the server module is left without one.

#include <QString>

class TComponent;
class TClientDataSet;
class TDataSetProvider;

// The provider name for a dataset name: the first occurrence of prefix replaced by "dsp".
// Empty when the name does not hold the prefix.
QString BoundProviderName(const QString& dataSetName, const QString& prefix, bool ignoreCase);

// Binds one dataset ("sds" for a TSQLDataSetQuarn, "cds" for any other client dataset).
// Returns the provider bound, or nullptr.
TDataSetProvider* BindClientDataSet(TClientDataSet& dataSet, TComponent& serverModule, bool ignoreCase);

// Binds every client dataset owned by clientModule; returns how many got a provider.
int BindClientDataSets(TComponent& clientModule, TComponent& serverModule, bool ignoreCase);
