/*
 * Draws an optional frame and then the children, shifted by the panel's own position, into the
 * caller's item list.
 */
#include "platform/report/RLPanel.h"

TRLPanel::TRLPanel(TRLContainer* parent, const QString& name) : TRLElement(parent, name) {}

void TRLPanel::Evaluate(std::vector<TRLDrawItem>& items, double x, double y) {
  if (!Visible()) return;
  QString unused;
  bool printIt = true;
  if (BeforePrint) BeforePrint(*this, unused, printIt);
  if (!printIt) return;
  // The frame goes in first, so the children paint over it.
  if (Borders()) {
    TRLDrawItem frame;
    frame.Kind = TRLDrawItem::dkFrame;
    frame.Rect = RectAt(x, y);
    items.push_back(frame);
  }
  EvaluateControls(items, x + Left(), y + Top());
  if (AfterPrint) AfterPrint(*this);
}
