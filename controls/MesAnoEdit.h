#pragma once
// The month/year edit placed on the forms.

#include "controls/CustomMesAnoEdit.h"

class TMesAnoEdit : public TCustomMesAnoEdit {
 public:
  explicit TMesAnoEdit(QWidget* parent = nullptr) : TCustomMesAnoEdit(parent) {}
};
