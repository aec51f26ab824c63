#pragma once
// A group of elements inside a band: its children are placed from the panel's corner, and
// hiding the panel (Visible, or PrintIt false in its BeforePrint) hides them all.

#include "platform/report/RLElement.h"

class TRLPanel : public TRLElement, public TRLContainer {
 public:
  TRLPanel(TRLContainer* parent, const QString& name);
  TRLReport* ContainerReport() const override { return Report(); }
  TRLBand* ContainerBand() override { return Band(); }
  void Evaluate(std::vector<TRLDrawItem>& items, double x, double y) override;
};
