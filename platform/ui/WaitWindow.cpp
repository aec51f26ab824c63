/*
 * Shows a frameless message box on top of other windows while the caller keeps working. The widget
 * is built on the first Show that finds a QApplication and is then reused, since Close only hides
 * it. The text is stored even when there is no widget.
 */
#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/ui/Dialogs.h"

TWaitWindow::TWaitWindow() = default;
TWaitWindow::~TWaitWindow() = default;

void TWaitWindow::EnsureWidget() {
  // A plain QCoreApplication cannot host widgets, hence the cast rather than a null test.
  if (m_widget || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  auto* frame = new QFrame(nullptr, Qt::FramelessWindowHint | Qt::Dialog | Qt::WindowStaysOnTopHint);
  frame->setObjectName("frmAguarde");
  frame->setFrameShape(QFrame::Box);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(24, 16, 24, 16);
  m_label = new QLabel(frame);
  m_label->setObjectName("lblMensagem");
  m_label->setAlignment(Qt::AlignCenter);
  m_label->setWordWrap(true);
  layout->addWidget(m_label);
  frame->setMinimumWidth(300);
  // m_widget owns the frame and the frame owns the label, so m_label must never be deleted on its
  // own.
  m_widget.reset(frame);
}

void TWaitWindow::Show(const QString& text) {
  EnsureWidget();
  SetText(text);
  if (!m_widget) return;
  m_widget->adjustSize();
  m_widget->show();
  m_widget->raise();
  ProcessMessages();
}

void TWaitWindow::Show(const QString& text, const TWaitWindowLayout& layout) {
  EnsureWidget();
  SetText(text);
  if (!m_widget) return;
  // The label keeps the place given, whatever its text.
  if (QLayout* l = m_widget->layout()) l->setEnabled(false);
  m_widget->setMinimumWidth(0);
  m_widget->setFixedSize(layout.Window);
  m_label->setGeometry(layout.Label);
  if (layout.FontSize > 0) {
    QFont f = m_label->font();
    f.setPointSize(layout.FontSize);
    m_label->setFont(f);
  }
  // Needs the fixed size set above. A 400x100 window on a 1920x1080 screen at the origin moves to
  // (959-199, 539-49) = (760, 490).
  if (QScreen* tela = QGuiApplication::primaryScreen())
    m_widget->move(tela->geometry().center() - m_widget->rect().center());
  m_widget->show();
  m_widget->raise();
  ProcessMessages();
}

void TWaitWindow::SetText(const QString& text) {
  m_text = text;
  if (!m_label) return;
  m_label->setText(text);
  // Paints at once, because a busy caller may not return to the event loop soon.
  m_label->repaint();
}

void TWaitWindow::Close() {
  if (m_widget) m_widget->hide();
}

bool TWaitWindow::Visible() const { return m_widget && m_widget->isVisible(); }
