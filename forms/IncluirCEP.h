#pragma once
// "Inclusão CEP": the postal-code maintenance reduced to inserting one given code (sPbCEP);
// the navigator offers only post and cancel.
#include "forms/MntCEP.h"

class TfrmIncluirCEP : public TfrmMntCEP {
 public:
  explicit TfrmIncluirCEP(QWidget* parent = nullptr, TdmFaturamento* Faturamento = nullptr);
  QString sPbCEP;
  void FormShow() override;
};
