#pragma once
// The borderless pop-up that holds the month calendar of the date pickers. It reports the
// calendar's date whenever it closes, whatever closed it (a pick, a click elsewhere).

#include <QWidget>
#include <functional>

#include "platform/rtl/SysUtils.h"

class QCalendarWidget;

using TFechaPopupEvent = std::function<void(QObject* Sender, TDateTime Data)>;

class TDropDown : public QWidget {
  Q_OBJECT
 public:
  explicit TDropDown(QWidget* parent = nullptr);

  QCalendarWidget* Calendario() const { return m_calendario; }
  TFechaPopupEvent OnFechaPopup;

  // Shows the pop-up with its top-left corner at screen point (X, Y) on the month of Data
  // (today when Data is 0 or negative), sized to the calendar plus its border. Not modal.
  void Mostra(int X, int Y, TDateTime Data);

  // The calendar glyph of the pickers' buttons (16 by 16).
  static QPixmap GlifoCalendario();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QCalendarWidget* m_calendario;
  bool m_aberto = false;
};
