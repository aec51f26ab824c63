#pragma once
// The copy of a register's rows kept before a deletion is applied, so that the change audit can
// still read the deleted row's values after the apply (the parts and vehicle registers).
#include "platform/data/ClientDataSet.h"

// Replaces Copia (owned by Dono) with a copy of Cds's rows, change log merged, on Cds's current
// row. Only the latest copy is kept; it lives until the next deletion.
template <class TDono>
void GuardaCopiaRegistroExcluido(TClientDataSet& Cds, TClientDataSet*& Copia, TDono* Dono) {
  delete Copia;
  Copia = new TClientDataSet(Dono);
  Copia->SetData(Cds.Data());
  Copia->MergeChangeLog();
  const int registro = Cds.RecNo();
  if (registro > 0 && registro <= Copia->RecordCount()) Copia->SetRecNo(registro);
}
