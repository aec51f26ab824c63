#pragma once
// The month picker of the month/year edit: twelve month buttons and a year selector on a
// small borderless form. A month button closes it with OK; Escape closes it without.

#include <QDialog>

#include "platform/rtl/SysUtils.h"

class QLabel;
class QPushButton;
class QToolButton;

class TFCalMes : public QDialog {
  Q_OBJECT
 public:
  explicit TFCalMes(QWidget* parent = nullptr);

  // The date the form works on; after OK, the first day of the chosen month.
  TDateTime VData = 0;

  QToolButton* BtnAnoAnt;
  QToolButton* BtnProxAno;
  QLabel* LblAno;
  QToolButton* BtnMes[12];  // BtnJan .. BtnDez
  QPushButton* BtnOk;

  // Shows the year of VData as it is (called by the edit before showing the form); the year
  // buttons show the year they reach in four digits.
  void MostraAno();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void MudaAno(int anos);
  void EscolheMes(int mes);
};
