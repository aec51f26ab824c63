#pragma once
// The data-aware number field: the numeric edit's mask rules on an edit bound to a field of
// the dataset behind a data source. Focused, it shows the field's value for editing; otherwise
// its display text, formatted with the mask. A key typed over the whole selected value of a
// browsing dataset replaces that value.

#include <QLineEdit>

#include "controls/EventosControles.h"
#include "controls/FieldDataLink.h"
#include "controls/FocoControle.h"

class TCalculadora;
class TDataSource;

class TDBEditNumero : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDBEditNumero(QWidget* parent = nullptr);
  ~TDBEditNumero() override;

  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }

  const QString& MascaraEdicao() const { return StMascara; }
  void SetMascaraEdicao(const QString& m) { StMascara = m; }

  // Kept for the form files; no effect.
  unsigned DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(unsigned v) { FDecimalPlaces = v; }
  bool DecimalPlacesAlwaysShown() const { return FDecimalPlacesAlwaysShown; }
  void SetDecimalPlacesAlwaysShown(bool v) { FDecimalPlacesAlwaysShown = v; }
  const QString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString& v) { FDisplayFormat = v; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double v) { FMaxValue = v; }
  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool v) { FShowButton = v; }
  double Value() const { return FValue; }
  void SetValue(double v) { FValue = v; }

  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  virtual void Change();
  virtual void DoEnter();
  virtual void DoExit();
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void DataChange();
  void UpdateData();
  bool CaractereValido(QChar c) const;
  bool EstadoEditando() const;
  void InjetaTecla(int key, Qt::KeyboardModifiers mods, const QString& texto);
  void PoeTexto(const QString& texto);
  void ExecutaCalculadora();

  QString StMascara;
  QString val_entrada;
  QString ult_texto;
  bool sem_eventos = false;
  bool limpar = false;
  bool FDecimalPlacesAlwaysShown = false;
  unsigned FDecimalPlaces = 0;
  QString FDisplayFormat;
  double FMaxValue = 0;
  bool FShowButton = false;
  bool FCtrlPressionada = false;
  int iPvQtdVezesTeclaCtrl = 0;
  double FValue = 0;
  TCalculadora* Calculadora = nullptr;
  TFieldDataLink FDataLink;
  TFocoControle m_foco;
};
