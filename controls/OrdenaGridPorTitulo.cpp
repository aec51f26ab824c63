/*
 * Turns a click position into a column, picks the index fields for it and keeps the title marker
 * in step with the ordering.
 */
#include "controls/OrdenaGridPorTitulo.h"

#include "controls/DBGridQel.h"
#include "platform/data/ClientDataSet.h"

void OrdenaGridPorTitulo(TDBGridQel& Grid, int X, int Y) {
  auto* cds = dynamic_cast<TClientDataSet*>(Grid.DataSet());
  const TGridCoord coord = Grid.MouseCoord(X, Y);
  TColumn* alvo = coord.Y == 0 ? Grid.ColumnAt(coord.X) : nullptr;
  if (!cds || !alvo) return;
  // The markers go before the field is checked, so a click on a calculated column leaves no title
  // marked while the dataset keeps its previous order.
  for (int i = 0; i < Grid.ColumnCount(); ++i) Grid.Columns(i)->Titulo.remove(QStringLiteral("[*]"));
  TField* f = cds->FindField(alvo->FieldName);
  if (f && !f->Calculated()) {
    const QString campo = alvo->FieldName;
    if (cds->FindField(campo + "_ORD"))
      cds->SetIndexFieldNames(campo + "_ORD");
    else if (cds->FindField("_ORDEMLINHA"))
      cds->SetIndexFieldNames("_ORDEMLINHA;" + campo);
    else
      cds->SetIndexFieldNames(campo);
    alvo->Titulo += QStringLiteral("[*]");
  }
  Grid.ColumnsChanged();
}
