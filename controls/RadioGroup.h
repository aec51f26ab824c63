#pragma once
// A titled group of mutually exclusive options (one radio button per item, laid out in Columns
// columns). ItemIndex is the chosen item (-1: none); OnClick follows a choice made by the user
// or by SetItemIndex. The buttons are parts of the group, not controls of the form: they carry
// no object name of their own beyond "<group>_<index>".
#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <vector>

class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
 public:
  explicit TRadioGroup(const QString& Caption, QWidget* parent = nullptr);

  void SetItems(const QStringList& Items);
  QStringList Items() const { return FItems; }
  int Columns() const { return FColumns; }
  void SetColumns(int Columns);
  int ItemIndex() const;
  void SetItemIndex(int Index);
  QRadioButton* Botao(int Index) const;

  std::function<void()> OnClick;

 private:
  void Monta();
  QStringList FItems;
  int FColumns = 1;
  std::vector<QRadioButton*> FBotoes;
  QGridLayout* FLayout;
};
