#pragma once
// The reconcile-error dialog: shows the row a provider refused and returns the action chosen.

#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/ReconcileError.h"

TReconcileAction TrataErroReconciliacao(TClientDataSet& DataSet, TUpdateKind UpdateKind,
                                        EReconcileError& ReconcileError);
