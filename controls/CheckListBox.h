#pragma once
// A list whose items each carry a check box.
#include <QListWidget>

class TCheckListBox : public QListWidget {
 public:
  explicit TCheckListBox(QWidget* parent = nullptr);
  // Appends a checkable item.
  void AddItem(const QString& Texto, bool Marcado = false);
  bool Checked(int Index) const;
  void SetChecked(int Index, bool Marcado);
};
