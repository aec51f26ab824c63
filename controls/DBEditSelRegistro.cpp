/*
 * Ties the key typed in a lookup edit to a dataset field. Change opens the lookup, marks the
 * record as modified, shows the description and writes the key; DataChange brings the field's key
 * back. FTextLocked keeps a key set from the field from marking the record, and FDatasetLocked
 * keeps DataChange from replacing the typed key.
 */
#include "controls/DBEditSelRegistro.h"

#include <QLineEdit>

#include "controls/DataSource.h"
#include "platform/data/ClientDataSet.h"
#include "util/UVariaveis.h"

TDBEditSelRegistro::TDBEditSelRegistro(QWidget* parent) : TEditSelRegistro(parent) {
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
}

TDBEditSelRegistro::~TDBEditSelRegistro() {
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
}

void TDBEditSelRegistro::Change() {
  // The program-wide connection settings are taken on the first change, unless the control was
  // given its own.
  if (Tecnologia().isEmpty()) {
    SetTecnologia(UVariaveis::Tecnologia);
    SetRemoteServer(UVariaveis::RemoteServer);
  }
  if (OnBeforeFind) OnBeforeFind(this);
  AbreConsulta();
  if (OnChangeInterno) OnChangeInterno(this);
  if (!FTextLocked) {
    FDatasetLocked = true;
    FDataLink.Edit();
    FDataLink.Modified();
    FDatasetLocked = false;
  }
  SetLabelTexto(QString());
  const QString texto = fEditCampo->text();
  if (!texto.isEmpty() && !FieldIndex().isEmpty() && !FieldLabel().isEmpty() && Carregada()) {
    // A numeric key drops its last character when the text is not a number: "12a" becomes "12",
    // and no description is looked up for this text.
    if (!ChaveTipoString() && !EhNumerico(texto)) {
      fEditCampo->setText(texto.left(texto.size() - 1));
      FTexto = fEditCampo->text();
      return;
    }
    MostraDescricao();
  }
  // Outside browse mode the key goes to the field at once, without waiting for the control to be
  // left.
  if (DataSource() && DataSource()->State() != dsBrowse) UpdateData();
}

void TDBEditSelRegistro::DataChange() {
  if (!fEditCampo->text().isEmpty()) AbreConsulta();
  if (FDatasetLocked) return;
  FTextLocked = true;
  // Setting the text only when it differs avoids a needless change of the edit and another lookup.
  if (TField* f = FDataLink.Field(); f && FDataLink.CanModify() && fEditCampo->text() != f->AsString()) {
    FTexto = f->AsString();
    fEditCampo->setText(FTexto);
  }
  fEditCampo->setModified(false);
  FTextLocked = false;
}

void TDBEditSelRegistro::UpdateData() {
  TField* f = FDataLink.Field();
  if (!f) return;
  if (!FDataLink.Editing()) FDataLink.Edit();
  const QString texto = fEditCampo->text();
  if (!texto.isEmpty())
    f->SetAsString(texto);
  else
    f->Clear();
  fEditCampo->setModified(true);
}
