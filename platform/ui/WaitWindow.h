#pragma once
// The "please wait" window shown while long work runs: a small frameless box with one message.
// Without a QApplication every call does nothing, so the same code runs in tools and tests.

#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class QLabel;
class QWidget;

// A fixed look in place of the box that fits its text: the window's size, the label's place and
// size inside it and the label's font size in points.
struct TWaitWindowLayout {
  QSize Window;
  QRect Label;
  int FontSize = 0;
};

class TWaitWindow {
 public:
  TWaitWindow();
  ~TWaitWindow();
  TWaitWindow(const TWaitWindow&) = delete;
  TWaitWindow& operator=(const TWaitWindow&) = delete;

  void Show(const QString& text);
  // Shown with a fixed look, centred on the desktop.
  void Show(const QString& text, const TWaitWindowLayout& layout);
  void SetText(const QString& text);
  void Close();
  bool Visible() const;
  QString Text() const { return m_text; }
  QWidget* Widget() const { return m_widget.get(); }  // null without a QApplication

 private:
  void EnsureWidget();
  QString m_text;
  std::unique_ptr<QWidget> m_widget;
  QLabel* m_label = nullptr;
};
