/*
 * Opens the inherited postal-code window straight on a new row for the code in sPbCEP, which must
 * be set before FormShow runs.
 */
#include "forms/IncluirCEP.h"

#include <QTabWidget>

#include "forms/DBEdit.h"
#include "platform/data/ClientDataSet.h"

TfrmIncluirCEP::TfrmIncluirCEP(QWidget* parent, TdmFaturamento* Faturamento) : TfrmMntCEP(parent, Faturamento) {
  setObjectName(QStringLiteral("frmIncluirCEP"));
  setWindowTitle(QStringLiteral("Inclusão CEP"));
  navManutencao->SetVisibleButtons({nbPost, nbCancel});
}

void TfrmIncluirCEP::FormShow() {
  TfrmMntCEP::FormShow();
  MostraManutencao();
  pgePrincipal->setTabVisible(0, false);
  Cadastro()->Insert();
  edtCEP->setText(sPbCEP);
  // The field is written as well, because setText does not emit textEdited and so marks nothing as
  // modified.
  Cadastro()->FieldByName(QStringLiteral("CEP"))->SetAsString(sPbCEP);
  DBLookupComboBox3->setFocus();
}
