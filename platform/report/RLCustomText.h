#pragma once
// Base of the elements that print one line of text: the text is worked out (GetText), offered
// to BeforePrint, and printed in the element's bounds with its alignment.

#include "platform/report/RLElement.h"

class TRLCustomText : public TRLElement {
 public:
  using TRLElement::TRLElement;
  // What the element prints this time, before the hook.
  virtual QString GetText() const = 0;
  void Evaluate(std::vector<TRLDrawItem>& items, double x, double y) override;
};
