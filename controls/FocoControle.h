#pragma once
// Tells a control's entering and leaving apart from the focus changes of window activation:
// the first focus a control gets counts as entering, also when its window shows it; leaving
// is only a move to another control, not the window losing the focus to another window, a
// dialog or a pop-up (the control is still the focused one of its window then).

#include <QFocusEvent>

class TFocoControle {
 public:
  bool Entrou(const QFocusEvent* /*evento*/) {
    if (m_dentro) return false;
    m_dentro = true;
    return true;
  }
  bool Saiu(const QFocusEvent* evento) {
    if (!m_dentro) return false;
    if (evento->reason() == Qt::ActiveWindowFocusReason || evento->reason() == Qt::PopupFocusReason) return false;
    m_dentro = false;
    return true;
  }
  bool Dentro() const { return m_dentro; }

 private:
  bool m_dentro = false;
};
