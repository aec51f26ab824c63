#pragma once
// The data-aware number field: the numeric edit's mask rules on an edit bound to a field of
// the dataset behind a data source. Focused, it shows the field's value for editing; otherwise
// its display text, formatted with the mask. A key typed over the whole selected value of a
// browsing dataset replaces that value.

#include "controls/EditNumero.h"
#include "controls/FieldDataLink.h"

class TDataSource;

class TDBEditNumero : public TEditNumero {
  Q_OBJECT
 public:
  explicit TDBEditNumero(QWidget* parent = nullptr);
  ~TDBEditNumero() override;

  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }

  // Kept for the form files; the text comes from the field.
  void SetValue(double v) { FValue = v; }

 protected:
  void Change() override;
  void DoEnter() override;
  void DoExit() override;
  // Entering reads the field again (the whole text selected unless entered with the mouse);
  // leaving writes it, and a value the field does not take keeps the user in the edit.
  void EntraNoControle(Qt::FocusReason motivo) override;
  void SaiDoControle() override;
  void keyPressEvent(QKeyEvent* event) override;
  // The calculator's result puts the dataset in edit mode and is written as typed text.
  void AntesDoResultado() override;
  void EscreveResultado(const QString& texto) override;

 private:
  void DataChange();
  void UpdateData();
  bool CaractereValido(QChar c) const;
  bool EstadoEditando() const;
  void InjetaTecla(int key, Qt::KeyboardModifiers mods, const QString& texto);
  void PoeTexto(const QString& texto);

  QString val_entrada;
  QString ult_texto;
  bool sem_eventos = false;
  bool limpar = false;
  TFieldDataLink FDataLink;
};
