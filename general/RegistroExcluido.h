#pragma once
// The change audit of the registers (parts, vehicles, billing): the action and key text of a
// changed row, and the copy of a register's rows kept before a deletion is applied, so that the
// audit can still read the deleted row's values after the apply.
#include <QStringList>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

// "A" while editing, "I" while inserting, empty otherwise (nothing audited).
inline QString AcaoAuditoriaRegistro(const TDataSet& d) {
  if (d.State() == dsEdit) return QStringLiteral("A");
  if (d.State() == dsInsert) return QStringLiteral("I");
  return QString();
}

// The key text: the key fields as text joined by "-" (their first values for a deletion); a null
// or missing field leaves its place empty.
inline QString ChaveAuditoriaRegistro(TDataSet& d, const QStringList& campos, bool originais) {
  QStringList partes;
  for (const QString& nome : campos) {
    TField* f = d.FindField(nome);
    if (!f) {
      partes << QString();
      continue;
    }
    if (originais) {
      const QVariant v = f->OldValue();
      partes << (v.isValid() ? TField::ValueToString(v, f->DataType()) : f->AsString());
    } else {
      partes << f->AsString();
    }
  }
  return partes.join(u'-');
}

// Replaces Copia (owned by Dono) with a copy of Cds's rows, change log merged, on Cds's current
// row. Only the latest copy is kept; it lives until the next deletion.
//
// Without Chaves the copy stands on Cds's record number. With them it stands on the row whose key
// fields hold the current row's values: the copy holds every row, also those a filter of Cds
// hides, so the record number of a filtered view may name another row in it.
template <class TDono>
void GuardaCopiaRegistroExcluido(TClientDataSet& Cds, TClientDataSet*& Copia, TDono* Dono,
                                 const QStringList& Chaves = {}) {
  delete Copia;
  Copia = new TClientDataSet(Dono);
  Copia->SetData(Cds.Data());
  Copia->MergeChangeLog();
  QVariantList valores;
  for (const QString& nome : Chaves) {
    TField* f = Cds.FindField(nome);
    if (!f || !Copia->FindField(nome)) {
      valores.clear();
      break;
    }
    valores << f->Value();
  }
  if (!valores.isEmpty() && Copia->Locate(Chaves.join(u';'), valores)) return;
  const int registro = Cds.RecNo();
  if (registro > 0 && registro <= Copia->RecordCount()) Copia->SetRecNo(registro);
}
