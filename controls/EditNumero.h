#pragma once
// Number field of the forms: accepts only what its number mask allows while the user types,
// formats the number with the mask when the user leaves it, and offers a calculator when Ctrl
// is pressed twice. Numbers use "," as decimal and "." as thousands separator.

#include <QLineEdit>

#include "controls/EventosControles.h"
#include "controls/FocoControle.h"

class TCalculadora;

class TEditNumero : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEditNumero(QWidget* parent = nullptr);
  ~TEditNumero() override;

  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment a);

  // The edit's text without leading and trailing blanks.
  QString Text() const;
  // A numeric text is shown formatted with the mask and becomes Value; a blank or non-numeric
  // text empties the edit (Value 0, no OnChange). A numeric-looking text that is not a number
  // raises EConvertError.
  void SetText(const QString& V);
  const QString& MascaraEdicao() const { return StMascara; }
  void SetMascaraEdicao(const QString& m) { StMascara = m; }
  // The number last written through Text or Value or by the formatting on leaving.
  double Value() const { return FValue; }
  void SetValue(double X);
  // The typed number read with "," or "." as decimal separator; 0 when empty or not a number.
  double ValorFloat() const;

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

  TQuarnTabelaORM* TabelaORM() const { return FTabelaORM; }
  void SetTabelaORM(TQuarnTabelaORM* value) { FTabelaORM = value; }
  const QString& NomeCampo() const { return FNomeCampo; }
  void SetNomeCampo(const QString& value) { FNomeCampo = value; }

  // True between entering and leaving: only then does the typing filter act.
  bool Editando() const { return editando; }

  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  // For the edits built on this one that keep another alignment.
  TEditNumero(QWidget* parent, Qt::Alignment alinhamento);

  virtual void Change();
  virtual void DoEnter();
  virtual void DoExit();
  // Run when the control is really entered or left (see TFocoControle): OnEnter and DoEnter,
  // OnExit and DoExit.
  virtual void EntraNoControle(Qt::FocusReason motivo);
  virtual void SaiDoControle();
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Counts the Ctrl presses (ContaCtrl), then the line edit's own handling.
  void keyPressEvent(QKeyEvent* event) override;
  // The second Ctrl press in a row opens the calculator; any other key starts the count again.
  void ContaCtrl(const QKeyEvent* event);
  // The calculator's confirmed result: AntesDoResultado runs first; then the result goes to
  // EscreveResultado when the mask's largest value holds it, otherwise "Número inválido!" is
  // shown and EscreveResultado gets an empty text (also when anything there raises).
  virtual void AntesDoResultado() {}
  virtual void EscreveResultado(const QString& texto) { SetText(texto); }

  QString StMascara;
  double FValue = 0;
  TFocoControle m_foco;

 private:
  void InjetaBackspace();
  void ExecutaCalculadora();
  void Esvazia();

  Qt::Alignment FAlignment;
  bool saindo = false;
  bool editando = false;
  bool naopassou = false;
  bool FDecimalPlacesAlwaysShown = false;
  unsigned FDecimalPlaces = 0;
  QString FDisplayFormat;
  double FMaxValue = 0;
  bool FShowButton = false;
  bool FCtrlPressionada = false;
  int iPvQtdVezesTeclaCtrl = 0;
  TCalculadora* Calculadora = nullptr;
  TQuarnTabelaORM* FTabelaORM = nullptr;
  QString FNomeCampo;
};
