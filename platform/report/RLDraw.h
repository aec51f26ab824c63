/*
 * Declares a drawing element whose shape decides how its bounds are used: lines run through the
 * middle, a rectangle follows the edges.
 */
#pragma once
// A line or a frame inside the element's bounds.

#include "platform/report/RLElement.h"

class TRLDraw : public TRLElement {
 public:
  enum TShape { dsHorizontalLine, dsVerticalLine, dsRectangle };
  TRLDraw(TRLContainer* parent, const QString& name, TShape shape = dsHorizontalLine);
  TShape Shape() const { return m_shape; }
  void SetShape(TShape s) { m_shape = s; }
  double PenWidth() const { return m_penWidth; }
  void SetPenWidth(double mm) { m_penWidth = mm; }
  void Evaluate(std::vector<TRLDrawItem>& items, double x, double y) override;

 private:
  TShape m_shape;
  // In millimetres, as in SetPenWidth.
  double m_penWidth = 0.2;
};
