/*
 * Registers a band with its controller on construction and gathers its draw items when it prints:
 * visibility and BeforePrint are checked first, then the elements add theirs, then the border
 * lines follow.
 */
#include "platform/report/RLBand.h"

#include "platform/report/RLDataController.h"
#include "platform/report/RLReport.h"

TRLBand::TRLBand(TRLDataController* controller, TRLBandType type, const QString& name, double height, TRLGroup* group)
    : TComponent(controller->Report()), m_controller(controller), m_type(type), m_group(group), m_height(height) {
  SetName(name);
  // m_group is already set here, and AddBandToList reads it to choose between the group's lists
  // and the controller's.
  controller->AddBandToList(this);
}

TRLReport* TRLBand::ContainerReport() const { return m_controller->Report(); }

bool TRLBand::Evaluate(std::vector<TRLDrawItem>& items, double width) {
  if (!m_visible) return false;
  bool printIt = true;
  if (BeforePrint) BeforePrint(*this, printIt);
  if (!printIt) return false;
  EvaluateControls(items, 0, 0);
  TRLDrawItem line;
  line.Kind = TRLDrawItem::dkLine;
  if (m_borderTop) {
    line.Rect = QRectF(0, 0, width, 0);
    items.push_back(line);
  }
  if (m_borderBottom) {
    line.Rect = QRectF(0, m_height, width, 0);
    items.push_back(line);
  }
  return true;
}
