#pragma once
// A named style of the dealership grids: a background colour and a tag (the chart caption
// setting travels in the tag of the chart-legend style).

#include <QString>

#include "controls/CoresQel.h"

class TcxStyle {
 public:
  explicit TcxStyle(const QString& nome = QString(), TColor cor = clDefault) : Name(nome), Color(cor) {}

  QString Name;
  TColor Color = clDefault;
  int Tag = 0;
};
