#pragma once
// The calculator dialog of the numeric and currency edits: digits, ",", the four operations,
// "=", clear and backspace, typed or clicked; OK gives the value shown.

#include <QDialog>

class QLineEdit;

class TCalculadora : public QDialog {
  Q_OBJECT
 public:
  explicit TCalculadora(QWidget* parent = nullptr);

  // The number shown (0 after an error).
  double Value() const;
  // Shows V as the number to start from; the next digit starts a new number.
  void SetValue(double V);
  // True after a division by zero, until cleared: the display reads "Error".
  bool Erro() const { return m_erro; }
  // One key of the calculator: "0".."9", ",", "+", "-", "*", "/", "=", "C" (clear) or
  // backspace. The numeric edits pass the key that opened the calculator this way.
  void Tecla(QChar c);
  QString Visor() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Calcula();
  void Mostra(const QString& texto);

  QLineEdit* m_visor;
  double m_acumulado = 0;
  QChar m_operacao;
  bool m_novoNumero = true;
  bool m_erro = false;
};
