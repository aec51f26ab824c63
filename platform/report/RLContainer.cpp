/*
 * Evaluates the children in creation order, each appending to the shared list.
 */
#include "platform/report/RLContainer.h"

#include "platform/report/RLElement.h"

void TRLContainer::EvaluateControls(std::vector<TRLDrawItem>& items, double x, double y) {
  for (TRLElement* e : m_controls) e->Evaluate(items, x, y);
}
