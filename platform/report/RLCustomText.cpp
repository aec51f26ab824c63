/*
 * Turns the text from GetText into a draw item, after BeforePrint has had its chance to change or
 * refuse it.
 */
#include "platform/report/RLCustomText.h"

void TRLCustomText::Evaluate(std::vector<TRLDrawItem>& items, double x, double y) {
  if (!Visible()) return;
  QString text = GetText();
  bool printIt = true;
  if (BeforePrint) BeforePrint(*this, text, printIt);
  if (!printIt) return;
  TRLDrawItem item;
  item.Kind = TRLDrawItem::dkText;
  item.Rect = RectAt(x, y);
  item.Text = text;
  item.Font = Font();
  item.Flags = AlignmentFlags();
  items.push_back(item);
  if (Borders()) {
    TRLDrawItem frame;
    frame.Kind = TRLDrawItem::dkFrame;
    frame.Rect = item.Rect;
    items.push_back(frame);
  }
  // Hidden or refused elements have returned above, so this runs only after text was added.
  if (AfterPrint) AfterPrint(*this);
}
