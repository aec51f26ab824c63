#pragma once
// How the currency edit shows its value: display and edit formats, alignment, auto-select and
// the general or scientific notation used when no display format is set.

#include <QString>
#include <QVariant>

class TcxCurrencyCalcProperties {
 public:
  TcxCurrencyCalcProperties();

  // The currency format of the process ("R$ ,0.00;-R$ ,0.00").
  static QString DefaultDisplayFormat();

  QString DisplayFormat;
  bool DisplayFormatAssigned = false;
  QString EditFormat;
  bool UseDisplayFormatWhenEditing = false;
  Qt::Alignment Alignment = Qt::AlignLeft;
  bool ImmediatePost = false;
  bool AutoSelect = true;
  bool ReadOnly = false;
  int Precision = 0;  // significant digits; 0 means 15
  bool ScientificFormat = false;
  bool UseThousandSeparator = false;

  // The text shown for a value: empty for null, else the display format applied, else the
  // general (or scientific) notation with the precision.
  QString GetDisplayText(const QVariant& value) const;
  // A displayed text read back as a number: false (and erro filled) when it is not one.
  bool ValidateDisplayValue(const QString& texto, double& valor, QString& erro) const;
};
