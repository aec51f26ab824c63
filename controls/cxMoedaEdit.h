#pragma once
// Money field: shows its value with two decimals (optionally after "R$ "), takes digits the
// way a cash register does (each digit enters at the right, the last two are the cents), paints
// negative values red and can refuse negative values. "*", "+", "-" and "/" open the calculator.

#include <QLineEdit>
#include <QVariant>

#include "controls/EventosControles.h"
#include "controls/FocoControle.h"
#include "controls/cxCurrencyCalcProperties.h"

class TcxMoedaEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TcxMoedaEdit(QWidget* parent = nullptr);

  // The value (0 when the edit value is null).
  double Value() const;
  void SetValue(double v);
  // The edit value: null shows an empty text.
  const QVariant& EditValue() const { return m_editValue; }
  void SetEditValue(const QVariant& v);

  TcxCurrencyCalcProperties& Properties() { return m_properties; }
  const TcxCurrencyCalcProperties& Properties() const { return m_properties; }
  // Copies the given settings.
  void SetProperties(const TcxCurrencyCalcProperties& p);

  bool MostrarSimboloMoeda() const { return m_mostrarSimboloMoeda; }
  void SetMostrarSimboloMoeda(bool v);
  bool NegativoVermelho() const { return m_negativoVermelho; }
  void SetNegativoVermelho(bool v);
  bool AceitaNegativo() const { return m_aceitaNegativo; }
  void SetAceitaNegativo(bool v) { m_aceitaNegativo = v; }

  TQuarnTabelaORM* TabelaORM() const { return FTabelaORM; }
  void SetTabelaORM(TQuarnTabelaORM* value) { FTabelaORM = value; }
  const QString& NomeCampo() const { return FNomeCampo; }
  void SetNomeCampo(const QString& value) { FNomeCampo = value; }

  // Opens the calculator on the current value with Tecla as its first key; on OK the result
  // becomes the value.
  void AbreCalculadora(QChar Tecla);

  TNotifyEvent OnChange;  // the value changed
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void AplicaFormatos();
  void Mostra();
  void AtualizaCor();
  void DigitaCaractere(QChar c);

  TcxCurrencyCalcProperties m_properties;
  QVariant m_editValue;
  bool m_mostrarSimboloMoeda = false;
  bool m_negativoVermelho = true;
  bool m_aceitaNegativo = false;
  TQuarnTabelaORM* FTabelaORM = nullptr;
  QString FNomeCampo;
  TFocoControle m_foco;
};
