/*
 * Wraps one month calendar in a pop-up. Mostra places it and marks it open; any later hide, such
 * as the one a double click on a day causes, passes through hideEvent, which reports the selected
 * date through OnFechaPopup.
 */
#include "controls/DropDown.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

TDropDown::TDropDown(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName("DropDown");
  setWindowTitle(QStringLiteral("Selecione uma data"));
  QPalette pal = palette();
  // The black background shows as a one-pixel border: the calendar sits at (1, 1) and Mostra makes
  // the pop-up two pixels larger than it each way.
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);

  m_calendario = new QCalendarWidget(this);
  m_calendario->setObjectName("Calendario");
  m_calendario->move(1, 1);
  m_calendario->resize(m_calendario->sizeHint());
  // A double click on a day (not on the title area) closes the pop-up, which reports the date.
  connect(m_calendario, &QCalendarWidget::activated, this, [this](QDate) { close(); });
}

void TDropDown::Mostra(int X, int Y, TDateTime Data) {
  const QDate dia = Data > 0 ? DateTimeToQDate(Data) : QDate::currentDate();
  m_calendario->setSelectedDate(dia);
  m_calendario->setCurrentPage(dia.year(), dia.month());
  move(X, Y);
  m_calendario->resize(m_calendario->sizeHint());
  resize(m_calendario->width() + 2, m_calendario->height() + 2);
  m_aberto = true;
  show();
  activateWindow();
  m_calendario->setFocus();
}

void TDropDown::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!m_aberto) return;
  // Cleared before the call, so a further hide event, even one caused by the handler, does not
  // report the date twice.
  m_aberto = false;
  if (OnFechaPopup) OnFechaPopup(this, DateTimeFromQDate(m_calendario->selectedDate()));
}

QPixmap TDropDown::GlifoCalendario() {
  QPixmap pix(16, 16);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 13, 12);
  p.fillRect(2, 3, 12, 3, QColor(128, 0, 0));
  p.setPen(Qt::darkGray);
  for (int y = 8; y <= 12; y += 2)
    for (int x = 3; x <= 12; x += 3) p.drawPoint(x, y);
  return pix;
}
