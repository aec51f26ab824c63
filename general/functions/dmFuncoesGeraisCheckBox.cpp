// Grayed data check boxes stored as unchecked while a register is edited.
#include <QWidget>

#include "controls/DBCheckBox.h"
#include "controls/DataSource.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

// Finds the check boxes at any depth under a form and writes ValueUnchecked to the field of each
// grayed one. It must run before the post, because boxes whose dataset isn't in edit or insert are
// skipped.
void TdmFuncoesGerais::AjustaCampoIndeterminado(QWidget* PForm) {
  if (!PForm) return;
  for (TDBCheckBox* caixa : PForm->findChildren<TDBCheckBox*>()) {
    if (caixa->checkState() != Qt::PartiallyChecked || !caixa->DataSource() || caixa->DataField().isEmpty()) continue;
    TDataSet* ds = caixa->DataSource()->DataSet();
    if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert)) continue;
    if (TField* f = ds->FindField(caixa->DataField())) f->SetAsString(caixa->ValueUnchecked);
  }
}
