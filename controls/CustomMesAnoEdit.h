#pragma once
// A drop-down edit whose text is a month of a year, "MM/YYYY". A click on its button opens the
// month picker; leaving the field with a text that is not a month/year shows a warning (the
// text is kept).

#include <QComboBox>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "controls/EventosControles.h"
#include "controls/FocoControle.h"
#include "platform/rtl/SysUtils.h"

class TCustomMesAnoEdit : public QComboBox {
  Q_OBJECT
 public:
  explicit TCustomMesAnoEdit(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& texto);
  // Empties the text and the item list.
  void Clear();
  void SelectAll();
  bool CalMesAtivo() const { return m_calMesAtivo; }

  // "MM/YYYY" of a date (a year below 10 gets a leading "0").
  static QString TextoMesAno(TDateTime data);
  // Reads "MM/YYYY" (month from the first two characters, year from characters 4 to 7): true
  // and the first day of that month when they form a date.
  static bool LeMesAno(const QString& texto, TDateTime& data);
  // Where the picker opens: below the control, or above it when it would pass the screen's
  // bottom; shifted left when it would pass the screen's right edge.
  static QPoint PosicaoCalMes(const QRect& controleNaTela, const QSize& calMes, const QRect& tela);

  // Opens the month picker on the month of the text (today when it is not a month/year) and,
  // on OK, puts the chosen month in the text.
  void AbreCalMes();

  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void VerificaMesAno();

  bool m_calMesAtivo = false;
  TFocoControle m_foco;
};
