/*
 * Draws a line or rectangle from the element's bounds, after the same visibility and hook checks
 * as text elements.
 */
#include "platform/report/RLDraw.h"

TRLDraw::TRLDraw(TRLContainer* parent, const QString& name, TShape shape) : TRLElement(parent, name), m_shape(shape) {}

void TRLDraw::Evaluate(std::vector<TRLDrawItem>& items, double x, double y) {
  if (!Visible()) return;
  // The hook's signature requires a text argument; whatever a handler puts in it is dropped.
  QString unused;
  bool printIt = true;
  if (BeforePrint) BeforePrint(*this, unused, printIt);
  if (!printIt) return;
  const QRectF r = RectAt(x, y);
  TRLDrawItem item;
  item.PenWidth = m_penWidth;
  switch (m_shape) {
    case dsHorizontalLine:
      item.Kind = TRLDrawItem::dkLine;
      // Centred on the height: bounds 4 high with their top at 0 put the line at y 2.
      item.Rect = QRectF(r.left(), r.center().y(), r.width(), 0);
      break;
    case dsVerticalLine:
      item.Kind = TRLDrawItem::dkLine;
      item.Rect = QRectF(r.center().x(), r.top(), 0, r.height());
      break;
    case dsRectangle:
      item.Kind = TRLDrawItem::dkFrame;
      item.Rect = r;
      break;
  }
  items.push_back(item);
  if (AfterPrint) AfterPrint(*this);
}
