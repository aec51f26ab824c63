/*
 * Ties an element to its parent container and supplies what the concrete elements share:
 * controller lookup, bounds, font and alignment.
 */
#include "platform/report/RLElement.h"

#include "platform/report/RLBand.h"
#include "platform/report/RLReport.h"

TRLElement::TRLElement(TRLContainer* parent, const QString& name)
    : TComponent(parent->ContainerReport()), m_parent(parent) {
  SetName(name);
  // Order of construction becomes print order, since EvaluateControls walks this list.
  parent->m_controls.push_back(this);
}

TRLDataController* TRLElement::Controller() const {
  TRLBand* b = Band();
  return b ? b->Controller() : nullptr;
}

void TRLElement::SetBounds(double left, double top, double width, double height) {
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
}

QFont TRLElement::Font() const { return m_ownFont ? m_font : Report()->Font(); }

void TRLElement::SetFont(const QFont& f) {
  m_font = f;
  m_ownFont = true;
}

void TRLElement::SetFontStyle(bool bold, double pointSize) {
  // Starts from the font in effect, so its other settings carry over; after SetFont the element no
  // longer follows the report's font.
  QFont f = Font();
  f.setBold(bold);
  if (pointSize > 0) f.setPointSizeF(pointSize);
  SetFont(f);
}

int TRLElement::AlignmentFlags() const {
  switch (m_alignment) {
    case taCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case taRightJustify:
      return Qt::AlignRight | Qt::AlignVCenter;
    case taLeftJustify:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}
