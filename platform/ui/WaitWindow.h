#pragma once
// The "please wait" window shown while long work runs: a small frameless box with one message.
// Without a QApplication every call does nothing, so the same code runs in tools and tests.

#include <QString>
#include <memory>

class QLabel;
class QWidget;

class TWaitWindow {
 public:
  TWaitWindow();
  ~TWaitWindow();
  TWaitWindow(const TWaitWindow&) = delete;
  TWaitWindow& operator=(const TWaitWindow&) = delete;

  void Show(const QString& text);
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
